/*
 * Changes tempo and signature events by swapping: each run writes the command's value into the
 * event and keeps what the event held before. Running a command again therefore restores the
 * earlier state, which is how undo works. All changes go through one helper that opens the node's
 * write accessor, applies the change, announces it and releases the accessor. Without an event or
 * accessor, nothing is swapped and the changed flag is cleared.
 */
#include "model/commands/MTempoCommand.h"

#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MCommandSupport.h"

#include <algorithm>

namespace lumetra {

namespace {

// Unchecked cast; it holds because the tempo commands' constructors accept only a MTempoEvent.
MTempoEvent* tempoEvent(MEvent* event) { return static_cast<MTempoEvent*>(event); }

// Runs the change under a write accessor of the node; none: no change, no undo step.
template <class Change>
void underWriteAccessor(MCommand& command, MEvent* event, MDataNode* node, Change change)
{
    // A null event is caught before the node is touched, so a default-constructed command ends
    // here as well.
    MAccessor* accessor = event ? commands::writeAccessor(node) : nullptr;
    if (!accessor) {
        command.setFlag(MCommand::kChanged, false);
        return;
    }
    // The node hears of the change while the accessor is still held, so the event already has its
    // new value when the release recalculates.
    change(*accessor);
    node->eventChanged(event, false);
    // Releasing the accessor recalculates and publishes the map.
    accessor->release();
}

} // namespace

// ---- MSetTempoCommand

MSetTempoCommand::MSetTempoCommand(MTempoEvent* event, MDataNode* node, float tempo)
    : MEventCommand(event, node), tempo_(tempo)
{
}

void MSetTempoCommand::execute()
{
    underWriteAccessor(*this, event_, node_, [this](MAccessor&) {
        MTempoEvent* event = tempoEvent(event_);
        // The old value has to be read before the event is written. An event at 120 and a command
        // holding 90 end as 90 and 120, and the next run turns them back.
        const float old = event->getTempo();
        event->setSecondsPerBeat(MTempoEvent::bpmToSecondsPerBeat(tempo_));
        tempo_ = old;
    });
}

// ---- MTempoTypeCommand

MTempoTypeCommand::MTempoTypeCommand(MTempoEvent* event, MDataNode* node, int32_t type)
    : MEventCommand(event, node), type_(type)
{
}

void MTempoTypeCommand::execute()
{
    underWriteAccessor(*this, event_, node_, [this](MAccessor&) {
        MTempoEvent* event = tempoEvent(event_);
        const int32_t old = event->getType();
        event->setType(type_);
        type_ = old;
    });
}

// ---- MTimeSignatureCommand

namespace {

// Slots 0 to 2 hold the sub-numerators and slot 3 the flags; execute writes them back by the same
// positions.
MTimeSignatureCommand::Extra extraOf(const MTimeSignatureEvent* event)
{
    return {{event->getSubNumerator(0), event->getSubNumerator(1), event->getSubNumerator(2),
             event->getSignatureFlags()}};
}

bool sameExtra(const MTimeSignatureCommand::Extra& a, const MTimeSignatureCommand::Extra& b)
{
    return std::equal(std::begin(a.values), std::end(a.values), std::begin(b.values));
}

} // namespace

MTimeSignatureCommand::MTimeSignatureCommand(MTimeSignatureEvent* event, MDataNode* node, int16_t numerator,
                                             int16_t denominator, const Extra* extra)
    : MEventCommand(event, node), numerator_(numerator), denominator_(denominator)
{
    // Extra values equal to the event's own are dropped, and execute then leaves those fields
    // alone. Without an event there is nothing to compare with, so they are kept.
    if (extra && !(event && sameExtra(*extra, extraOf(event))))
        extra_ = new Extra(*extra);
}

// The extra values are copied deeply, because each command deletes its own and swaps them
// independently.
MTimeSignatureCommand::MTimeSignatureCommand(const MTimeSignatureCommand& other)
    : MEventCommand(other), numerator_(other.numerator_), denominator_(other.denominator_),
      extra_(other.extra_ ? new Extra(*other.extra_) : nullptr)
{
}

MTimeSignatureCommand::~MTimeSignatureCommand() { delete extra_; }

void MTimeSignatureCommand::execute()
{
    underWriteAccessor(*this, event_, node_, [this](MAccessor& accessor) {
        auto* event = static_cast<MTimeSignatureEvent*>(event_);
        const int16_t oldNumerator = event->getNumerator();
        const int16_t oldDenominator = event->getDenominator();
        // A signature track's accessor makes the change itself, as later signatures depend on it;
        // with another accessor only this event is set.
        if (auto* signatures = dynamic_cast<MSignatureTrackAccessor*>(&accessor))
            signatures->changeSignature(event, numerator_, denominator_);
        else
            event->setSignature(numerator_, denominator_);
        if (extra_) {
            const Extra old = extraOf(event);
            for (int32_t i = 0; i < 3; ++i)
                event->setSubNumerator(i, extra_->values[i]);
            event->setSignatureFlags(extra_->values[3]);
            *extra_ = old;
        }
        // Stored last, since the new numbers are needed until the event has taken them. From 4/4
        // with a command of 3/4, the event ends at 3/4 and the command at 4/4.
        numerator_ = oldNumerator;
        denominator_ = oldDenominator;
    });
}

// The parent record is that of MCommand, matching the class declarations, although the C++ base is
// MEventCommand.
void registerTempoCommandClasses()
{
    registerClass<MSetTempoCommand>(MCommand::classRecord(), &createDefaultInstance<MSetTempoCommand>);
    registerClass<MTempoTypeCommand>(MCommand::classRecord(), &createDefaultInstance<MTempoTypeCommand>);
    registerClass<MTimeSignatureCommand>(MCommand::classRecord(), &createDefaultInstance<MTimeSignatureCommand>);
}

} // namespace lumetra
