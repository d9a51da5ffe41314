// A preset applied to project events: each event of a part evaluated and, by the preset's
// function, removed, transformed, duplicated, copied, moved or selected, every change
// collected as a command of the run's transaction.
#include "midi/data/MMidiEvent.h"
#include "midi/logical/LogicalPreset.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

// A bit tested by mask in the gathered flags: an action answering 3 (1 and 2) ends the list as 2
// does, while 1 lets it go on.
constexpr int32_t kStop = 2;

// Takes over the caller's command. Without a transaction the command is released at once, so
// callers can pass a fresh one unchecked.
void add(logicalPreset& preset, MCommand* command)
{
    if (preset.transaction)
        preset.transaction->addCommand(command);
    else
        command->release();
}

} // namespace

// Has to run before apply(), which reads the transaction and the context filled here. The locators
// are read once, so one run measures all its events against the same range; distributeContext()
// comes last, when every field is set.
void logicalPreset::prepare(MEditTransaction* editTransaction, MDataNode* sourceNode, MContext* editContext,
                            MDataNode* destinationNode)
{
    transaction = editTransaction;
    context.reserved1 = 0;
    context.editContext = editContext;
    context.sourceNode = sourceNode;
    context.destinationNode = destinationNode;
    destinationCount = 0;
    const TTimeDomain musical = gTransport().getMusicalDomain();
    context.leftLocator = TTime(musical, gTransport().getLeftLocator()).getValue();
    context.rightLocator = TTime(musical, gTransport().getRightLocator()).getValue();
    distributeContext();
}

int32_t logicalPreset::runActions(leEventRef& event)
{
    int32_t flags = 0;
    CmArray& list = actions();
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* action = dynamic_cast<leActionBase*>(list.at(i));
        if (!action)
            continue;
        // Flags add up over the list, so the answer tells what any of the actions reported,
        // including the one that stopped it.
        flags |= action->apply(event, context);
        if (flags & kStop)
            break;
    }
    return flags;
}

int32_t logicalPreset::apply(leEventRef& event)
{
    if (!balanced || busy)
        return 0;
    MEvent* target = event.midiEvent ? static_cast<MEvent*>(event.midiEvent) : event.otherEvent;
    if (!target)
        return 0;
    int32_t match = 0;
    leEvaluateConditions(*this, event, 0, match);
    const int32_t code = function->getValue();
    // Two functions also act on events that fail the conditions: 6 deselects them, so that only
    // matches stay selected, and 3 removes them while the matches are transformed below.
    if (!match) {
        if (code == 6 && event.midiEvent)
            event.midiEvent->setSelected(false);
        else if (code == 3)
            add(*this, new MRemoveCommand(target, context.sourceNode));
        return 0;
    }
    int32_t flags = 0;
    switch (code) {
    case 0:
        add(*this, new MRemoveCommand(target, context.sourceNode));
        return 0;
    case 1:
    case 2:
    case 3:
        // Taken before the actions run, so that they work from the length the event had at the
        // start.
        context.eventLength = target->getLength();
        // Only MIDI events are duplicated; the copy keeps the state before the actions.
        if (code == 2 && event.midiEvent && actions().getCount() > 0)
            add(*this, new MInsertCommand(static_cast<MEvent*>(target->clone()), context.sourceNode));
        flags = runActions(event);
        break;
    case 4: {
        if (!context.destinationNode)
            return 0;
        // The actions change the clone, so the source event stays as it is; the insert command
        // then receives the changed clone.
        auto* copy = static_cast<MEvent*>(target->clone());
        context.eventLength = copy->getLength();
        leEventRef ref;
        if (auto* midi = dynamic_cast<MMidiEvent*>(copy))
            ref.midiEvent = midi;
        else
            ref.otherEvent = copy;
        flags = runActions(ref);
        add(*this, new MInsertCommand(copy, context.destinationNode));
        ++destinationCount;
        break;
    }
    case 5:
        if (!context.destinationNode)
            return 0;
        context.eventLength = target->getLength();
        flags = runActions(event);
        add(*this, new MMoveCommand(target, context.sourceNode, context.destinationNode, target->getStart(), 0));
        ++destinationCount;
        break;
    case 6:
        // Selection is set on the event directly, without a command or any action.
        if (event.midiEvent) {
            event.midiEvent->setSelected(true);
            if (context.sourceNode)
                context.sourceNode->eventChanged(target, false);
        }
        break;
    default: break;
    }
    return flags;
}

} // namespace lumetra
