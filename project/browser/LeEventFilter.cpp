/*
 * Turns prototype events into a logical editor condition list once, in the constructor, and then
 * runs each event given to accept through that list.
 */
#include "project/browser/LeEventFilter.h"

#include "foundation/containers/CmArray.h"
#include "midi/data/MMidiEvent.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LogicalPreset.h"

namespace lumetra {

LeEventFilter::LeEventFilter(const std::vector<MEvent*>& prototypes, bool byType, bool byChannel)
    : preset_(leBuildSelectionFilter(prototypes, byType, byChannel)),
      condition_(leSelectionFilterScript(prototypes, byType, byChannel).text())
{
    // Only MIDI events have a channel: without this a project's other events would read as
    // channel 0 and pass a "Channel = 0" term.
    CmArray& conditions = preset_->conditions();
    for (int32_t i = 0; i < conditions.getCount(); ++i) {
        if (!dynamic_cast<leChannelTarget*>(conditions.at(i)))
            continue;
        // Both insertions go in at i, the second ahead of the first, so a channel term C becomes
        // Type, And, C. C now sits at i + 2; skipping to it keeps the loop from meeting it again
        // and inserting without end.
        conditions.insertAt(i, new leToken(kLeAnd));
        conditions.insertAt(i, new leTypesTarget(kLeEqual, "MMidiEvent"));
        i += 2;
    }
    preset_->distributeContext();
    preset_->updateKindHint();
}

LeEventFilter::~LeEventFilter() { preset_->release(); }

bool LeEventFilter::accept(MEvent* event)
{
    if (!event)
        return false;
    leEventRef ref;
    if (auto* midi = dynamic_cast<MMidiEvent*>(event))
        ref.midiEvent = midi;
    else
        ref.otherEvent = event;
    int32_t result = 0;
    leEvaluateConditions(*preset_, ref, 0, result);
    return result != 0;
}

} // namespace lumetra
