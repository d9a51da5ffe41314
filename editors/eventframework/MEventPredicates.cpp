/*
 * Each test answers no for a null event or a missing member, context or range, except the combined
 * one, which leaves null events to its parts.
 */
#include "editors/eventframework/MEventPredicates.h"

#include "editors/timeview/PRangeSelection.h"
#include "model/MContext.h"
#include "model/MEvent.h"

namespace lumetra {

bool MMemberTestPredicate::test(MEvent* event) const { return event && member_ && (event->*member_)(); }

bool MStartsBeforePredicate::test(MEvent* event) const { return event && event->getStart() < time_; }

bool MStartsAtOrAfterPredicate::test(MEvent* event) const { return event && event->getStart() >= time_; }

bool MEndsAtOrAfterPredicate::test(MEvent* event) const
{
    return event && context_ && context_->eventEndLocal(event) >= time_;
}

bool MAllOfPredicate::test(MEvent* event) const
{
    // Null entries are skipped, so they count as a yes.
    for (const MEventPredicate* predicate : predicates_)
        if (predicate && !predicate->test(event))
            return false;
    return true;
}

bool MLanePredicate::test(MEvent* event) const
{
    return event && range_ && range_->includesTrack(laneOf(event->getVertical(), maxKey_));
}

} // namespace lumetra
