#include "score/model/ElVisitor.h"

#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <algorithm>

namespace lumetra {

bool ElVisitor::isDone(El* element) { return element->isListEnd() || element->time > workEnd; }

namespace {

// One staff: the elements in [start, end], then the header.
bool walkStaff(ElVisitor& v, Voice* staff, int32_t start, int32_t end)
{
    v.staff = staff;
    if (!v.staffSelected(staff->trackIndex) || !v.beginStaff(staff, staff->trackIndex))
        return true;
    v.workEnd = end;
    El* e = staff->next;
    if (start >= 0)
        while (e && !e->isListEnd() && e->time < start)
            e = e->next;
    for (v.current = e; v.current && !v.isDone(v.current); v.current = v.current->next) {
        const int16_t r = v.filter(v.current);
        if (r < 0)
            return false;
        if (r > 0 && !v.current->accept(v))
            return false;
        if (v.callAfter && !v.afterElement(v.current))
            return false;
    }
    const int16_t r = v.filter(staff);
    if (r < 0 || (r > 0 && !staff->accept(v)))
        return false;
    return v.endStaff(staff);
}

} // namespace

bool traverse(Score& score, ElVisitor& v)
{
    int32_t start = std::max(v.rangeStart, score.shownStart);
    int32_t end = std::min(v.rangeEnd, score.shownEnd);
    Voice* staff = nullptr;
    if (start < 0) {
        end = kScoreNoTime;
        for (staff = score.firstStaff; staff; staff = staff->nextStaff)
            if (!walkStaff(v, staff, start, end))
                return false;
        return true;
    }
    staff = score.staffAt(start);
    if (!staff)
        return true;
    if (score.unbroken) {
        for (; staff; staff = staff->nextStaff) {
            if (staff != score.firstStaff && (staff->flags & Voice::kLaterSystem))
                break;
            if (!walkStaff(v, staff, start, end))
                return false;
        }
        return true;
    }
    for (; staff && staff->time < end; staff = staff->nextStaff) {
        if (staff->end <= start)
            continue;
        const int32_t from = std::max(start, staff->time);
        const int32_t to = std::min(end, staff->end);
        if (!walkStaff(v, staff, from, to))
            return false;
    }
    return true;
}

bool forEachEvent(Score& score, EventFunctor& functor)
{
    for (int16_t track = 0; score.context && track < score.context->trackCount(); ++track)
        for (ScoreEventIterator it(score.context, track); it.isValid(); it.next())
            if (!functor.apply(it.event(), it.currentPart()))
                return false;
    for (MDataNode* node : functor.extra)
        for (int32_t i = 0; node && i < node->getEventCount(); ++i)
            if (MEvent* event = node->getEvent(i); event && !functor.apply(event, nullptr))
                return false;
    return true;
}

bool DeselectEventFunctor::apply(MEvent* event, const MContext*)
{
    event->setSelected(false);
    return true;
}

int16_t PurgeDeletedVisitor::filter(El* element)
{
    if (!(element->flags & El::kDeleted) || element->isListEnd())
        return 0;
    // The loop goes on from the predecessor, so the element after this one is not skipped.
    current = element->prev;
    element->unlinkAndDelete();
    ++purged;
    return 0;
}

int16_t FindSelectedVisitor::filter(El* element)
{
    const Voice* current = score ? score->currentStaff : nullptr;
    if (!current || !staff || staff->trackIndex != current->trackIndex ||
        staff->positionInSystem != current->positionInSystem)
        return 0;
    if (element->isListEnd() || !element->isSelected() || !element->isVisible() || element->isHidden())
        return 0;
    found = element;
    return last ? int16_t(0) : int16_t(-1);
}

int16_t ClearMovingVisitor::filter(El* element)
{
    element->clearMoving();
    return 0;
}

bool ClearMovingVisitor::beginStaff(Voice* staff, int16_t)
{
    staff->clearMoving();
    return true;
}

int16_t DeselectAllVisitor::filter(El* element)
{
    if (element->isSelected() && (!notesOnly || element->isKindOf(kElNote))) {
        element->flags &= ~El::kSelected;
        if (ScEventRef* ref = element->getEventRef(); ref && ref->getEvent())
            ref->getEvent()->setSelected(false);
    }
    return 0;
}

bool DeselectAllVisitor::beginStaff(Voice* staff, int16_t)
{
    if (!notesOnly)
        staff->flags &= ~El::kSelected;
    return true;
}

int16_t EventSearchVisitor::filter(El* element)
{
    const ScEventRef* own = element->getEventRef();
    if (own && own->equals(ref)) {
        found = element;
        return -1;
    }
    return 0;
}

} // namespace lumetra
