// The MIDI functions' "Logical Preset": the current logical preset run over the parts the
// functions hand it, only their selected events unless the run takes all or the preset
// selects (it visits every event to deselect the others).
#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/logical/LogicalPreset.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/commands/MInsertCommand.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"

#include <vector>

namespace lumetra {

namespace {

// Copies and extracted events of a part go into a new part over the same span of the same
// track, added to the project only when the run put something there.
MMidiPartEvent* makeDestinationPart(const MMidiPartEvent& source)
{
    auto* part = new MMidiPartEvent(source.getName(), source.getNode() ? source.getNode()->getDomain()
                                                                      : gTransport().getMusicalDomain());
    part->setStart(source.getStart());
    part->setLength(source.getLength());
    return part;
}

} // namespace

void applyLogicalPreset(MidiFunctionScope* scope)
{
    // The end of a run: the transaction goes with the caller.
    logicalPreset*& slot = leCurrentPreset();
    // Whether this run gave up its unbalanced preset: its later parts stay as they are.
    static bool givenUp = false;
    static bool running = false;
    if (!scope) {
        if (slot)
            slot->transaction = nullptr;
        givenUp = false;
        running = false;
        return;
    }
    const bool first = !running;
    running = true;
    if (givenUp)
        return;
    if (!slot && first)
        leMakeDefaultPreset(slot);
    if (!slot)
        return;
    if (!slot->balanced) {
        slot->release();
        slot = nullptr;
        givenUp = true;
        return;
    }
    logicalPreset& preset = *slot;
    MDataNode* node = scope->node();
    if (!node || !scope->isReadable())
        return;
    const int32_t code = preset.function->getValue();
    MMidiPartEvent* destination = nullptr;
    MDataNode* trackNode = scope->context().getTrackNode();
    if ((code == 4 || code == 5) && trackNode)
        destination = makeDestinationPart(scope->part());
    preset.prepare(&scope->transaction(), node, &scope->context(), destination ? destination->getNode() : nullptr);
    // The commands run after the walk, so the node's events stand still meanwhile.
    std::vector<MEvent*> events;
    for (int32_t i = 0; i < node->getEventCount(); ++i)
        if (MEvent* event = node->getEvent(i))
            if (code == 6 || scope->considers(event))
                events.push_back(event);
    for (MEvent* event : events) {
        leEventRef ref;
        if (auto* midi = dynamic_cast<MMidiEvent*>(event))
            ref.midiEvent = midi;
        else
            ref.otherEvent = event;
        preset.apply(ref);
    }
    if (destination) {
        if (preset.destinationCount > 0)
            scope->transaction().addCommand(new MInsertCommand(destination, trackNode));
        else
            destination->release();
    }
}

} // namespace lumetra
