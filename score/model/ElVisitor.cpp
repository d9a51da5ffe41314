/*
 * Walks a score in three ways: traverse takes the elements staff by staff, forEachEvent takes the
 * events of the tracks, and forEachSelectedRun takes runs of selected chords. During a traversal
 * the walk keeps its position in the visitor itself (staff, current, workEnd), and the hooks read
 * it or even change it. Visitors that override filter do their whole work there and answer 0 or a
 * negative value, so accept is not reached for them; the others act in their visit operations.
 * Searches leave their result in a field for the caller, and several visitors borrow the caller's
 * ScoreAction and rewrite its staff and code as they go.
 */
#include "score/model/ElVisitor.h"

#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <algorithm>

namespace lumetra {

// The end is inclusive: with workEnd 3840 an element at 3840 is still walked and one at 3841 stops
// the staff. Stopping at the first later element relies on the list being sorted by time.
bool ElVisitor::isDone(El* element) { return element->isListEnd() || element->time > workEnd; }

namespace {

// One staff: the elements in [start, end], then the header.
bool walkStaff(ElVisitor& v, Voice* staff, int32_t start, int32_t end)
{
    v.staff = staff;
    // True here means "go on with the next staff": a masked staff or one refused by beginStaff is
    // skipped without filter or endStaff being called, and the traversal is not ended.
    if (!v.staffSelected(staff->trackIndex) || !v.beginStaff(staff, staff->trackIndex))
        return true;
    // Set after beginStaff, so a value that beginStaff puts into workEnd does not last.
    v.workEnd = end;
    El* e = staff->next;
    if (start >= 0)
        while (e && !e->isListEnd() && e->time < start)
            e = e->next;
    // The step reads v.current again after the hooks, so a filter may redirect the walk by
    // changing current. PurgeDeletedVisitor depends on this when it frees the element it was
    // given.
    for (v.current = e; v.current && !v.isDone(v.current); v.current = v.current->next) {
        const int16_t r = v.filter(v.current);
        if (r < 0)
            return false;
        if (r > 0 && !v.current->accept(v))
            return false;
        if (v.callAfter && !v.afterElement(v.current))
            return false;
    }
    // The header passes through the same filter as the elements, after them, so every filter
    // override must expect a Voice as well.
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
    // A negative start lifts both limits: the end computed above is dropped and every staff is
    // walked from its first element to its list end.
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
            // An unbroken score is walked only up to the first staff flagged as belonging to a
            // later system; the first staff is exempt from that test.
            if (staff != score.firstStaff && (staff->flags & Voice::kLaterSystem))
                break;
            if (!walkStaff(v, staff, start, end))
                return false;
        }
        return true;
    }
    // The loop ends at the first staff that starts at or after the end, so it needs staves linked
    // in the time order of their systems.
    for (; staff && staff->time < end; staff = staff->nextStaff) {
        if (staff->end <= start)
            continue;
        // The range is cut to what the staff holds. For a range of 1000 to 5000, a staff holding 0
        // to 1920 is walked from 1000 to 1920, and one holding 3840 to 5760 from 3840 to 5000.
        const int32_t from = std::max(start, staff->time);
        const int32_t to = std::min(end, staff->end);
        if (!walkStaff(v, staff, from, to))
            return false;
    }
    return true;
}

bool forEachEvent(Score& score, EventFunctor& functor)
{
    // Without a context no track is walked, but the extra containers still are.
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
    if (element->isListEnd() || !element->isSelected() || !element->isVisible() || element->isHidden() ||
        isContinuationNote(element))
        return 0;
    found = element;
    // With `last` the walk goes on and each later match overwrites found; otherwise the negative
    // answer stops at the first.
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
    if (!element->isSelected() || (notesOnly && !element->isKindOf(kElNote)))
        return 0;
    if (score && !element->isHidden()) {
        score->setSelected(element, staff, false, true, false);
    } else {
        // Selection calls leave a hidden element alone; it still loses its selection here.
        element->flags &= ~El::kSelected;
        if (ScEventRef* ref = element->getEventRef())
            ref->setSelected(false);
    }
    return 0;
}

bool DeselectAllVisitor::beginStaff(Voice* s, int16_t)
{
    if (!notesOnly && s->isSelected()) {
        // The header is told too; it does not count itself on its staff.
        if (score)
            score->setSelected(s, nullptr, false, true, false);
        else
            s->flags &= ~El::kSelected;
    }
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

CollectSelectedVisitor::~CollectSelectedVisitor()
{
    // The deletions wait for the destructor, so the lists are not changed while they are being
    // walked. The action must therefore outlive the visitor, and its staff and element are put
    // back afterwards because the caller still uses it.
    const ScElementRef saved = action.element;
    Voice* savedStaff = action.staff;
    for (El* e : collected) {
        action.staff = e->getStaff();
        action.deleteElement(e, redraw);
    }
    action.staff = savedStaff;
    action.element = saved;
}

int16_t CollectSelectedVisitor::filter(El* element)
{
    if (element->isListEnd() || (element->flags & El::kDeleted))
        return 0;
    // Tested before the element can be collected, so the follower is never one of those about to
    // be deleted. It may lie on a later staff than the first collected element.
    if (!collected.empty() && !follower && !element->isSelected() &&
        element->getKind() == collected.front()->getKind())
        follower = element;
    if (!element->isSelected() || !element->isVisible() || element->isHidden() || !element->hasEvent())
        return 0;
    if ((element->flags & El::kPurge) && element->eventRef)
        return 0;
    if (std::find(collected.begin(), collected.end(), element) == collected.end())
        collected.push_back(element);
    return 0;
}

bool FirstSelectedNoteVisitor::visitNote(El* element)
{
    if (!element->isSelected())
        return true;
    found = element;
    return false;
}

bool ToggleInRectVisitor::beginStaff(Voice* s, int16_t)
{
    if (!s->isVisible())
        return false;
    // hitTest compares against the action's staff rectangle, so the hit rectangle has to be
    // converted for each staff before its elements are filtered. A false answer merely skips the
    // staff.
    action.staff = s;
    action.staffHitRect = s->rectToStaff(action.hitRect);
    ScRect bounds;
    return s->getBounds(bounds, 1) && bounds.intersects(action.staffHitRect);
}

int16_t ToggleInRectVisitor::filter(El* element)
{
    if (element->isListEnd() || (element->flags & El::kDeleted))
        return 0;
    if (El* hit = element->hitTest(action)) {
        score->setSelected(hit, staff, !hit->isSelected());
        ++toggled;
    }
    return 0;
}

int16_t SelectKindFromVisitor::filter(El* element)
{
    if (staff != inStaff || element->isListEnd() || element->time < fromTick || (element->flags & El::kDeleted))
        return 0;
    if (element->getKind() == kind)
        score->setSelected(element, staff, true);
    // Tested after the selection, so an element that has the kind and also supports 18 is still
    // selected before the walk ends.
    return element->supports(18) ? int16_t(-1) : int16_t(0);
}

int16_t ApplyToKindVisitor::filter(El* element)
{
    if (!edited || element == edited || element->isListEnd() || (element->flags & El::kDeleted) ||
        element->getKind() != edited->getKind())
        return 0;
    const bool take = mode == kSameTick ? element->time == edited->time : score->elementInSelectionRange(element);
    if (take) {
        // Code and staff are set anew for each element, since handleAction receives the action by
        // non-const reference and may change it.
        action.code = 9;
        action.staff = staff;
        element->handleAction(action);
    }
    return 0;
}

bool ActionToSelectedVisitor::beginStaff(Voice* s, int16_t)
{
    if (s->isSelected() && s->isVisible() && !s->isMoving()) {
        action.staff = dropStaff;
        action.code = code;
        s->handleAction(action);
        // The walk offers the header to filter after its elements; the Moving mark keeps it from
        // receiving the action a second time there.
        s->markMoving();
    }
    return true;
}

int16_t ActionToSelectedVisitor::filter(El* element)
{
    // The Moving test also covers an element that was relinked further along and is met again: it
    // has had its action already. The marks outlast this walk, and ClearMovingVisitor removes
    // them.
    if (element->isListEnd() || (element->flags & El::kDeleted) || !element->isSelected() || element->isHidden() ||
        !element->isVisible() || element->isMoving())
        return 0;
    Voice* own = element->getStaff();
    Voice* target = correspondingHeader(own ? own : staff, startStaff, dropStaff);
    const bool otherNumber = target && own && target->trackIndex != own->trackIndex;
    action.staff = target;
    action.code = code;
    // For a move (code 3) dragged from track 0 to track 1, an element of track 2 that corresponds
    // to track 3 gets code 4 instead, and its original is deleted below. Spacing (code 10) is
    // passed on unchanged, and so is everything that stays on its track number.
    const bool becomesCopy = !element->supports(17) && otherNumber && code != 10;
    if (becomesCopy)
        action.code = 4;
    element->handleAction(action);
    element->markMoving();
    if (code == 4) {
        score->setSelected(element, own, false);
    } else if (code == 3 && becomesCopy) {
        // The copy in the other staff stands for it now. A moving element refuses deletion,
        // and this one was just marked: it stops moving to go.
        element->clearMoving();
        action.deleteElement(element, false);
    }
    // Restored so that the next element and the caller find the drag's own staff and code.
    action.staff = dropStaff;
    action.code = code;
    return 0;
}

bool SpacerResetVisitor::visitSpacer(El* element)
{
    element->flags &= ~uint32_t(0x8000);
    return true;
}

bool MovedNoteStaffVisitor::visitNote(El* element)
{
    const auto* note = dynamic_cast<const Note*>(element);
    if (note && note->staffMove != 0) {
        // Two staves are recorded for one note: the one whose list holds it and the one its own
        // staff pointer names.
        if (staff)
            record.setStaff(staff->trackIndex);
        if (note->staff)
            record.setStaff(note->staff->trackIndex);
    }
    return true;
}

bool SelectMatchingFunctor::apply(MEvent* event, const MContext* part)
{
    // Events of the extra containers come without a part and are passed over, as are other tracks;
    // true keeps the walk going.
    if (!part || !score || !score->context || score->context->trackIndexOfContext(part) != track)
        return true;
    if (ScoreContext::eventStart(*part, event) < fromTick)
        return true;
    const ScEventRef ref(event, const_cast<MContext*>(part));
    if (ref.getKind() != kind)
        return true;
    if (kind == 1) {
        const auto* note = dynamic_cast<const MMidiNote*>(event);
        if (!note || note->getKey() != pitch)
            return true;
    }
    // The event is selected and counted even when no element in the walked range shows it.
    event->setSelected(true);
    ++selected;
    // The visitor keeps only a reference to ref, so ref must live as long as the search. Just the
    // first element that shows the event is found.
    EventSearchVisitor search(score, ref);
    traverse(*score, search);
    if (search.found)
        score->setSelected(search.found, search.found->getStaff(), true);
    return true;
}

SamePitchTest::SamePitchTest(const El* note)
{
    const auto* n = dynamic_cast<const Note*>(note);
    // A pitch of -1 stands for "no note given" and makes test refuse every element.
    pitch = n ? n->pitch() : -1;
}

bool SamePitchTest::test(El* element)
{
    if (element->getKind() != kElNote || isContinuationNote(element))
        return false;
    const auto* note = dynamic_cast<const Note*>(element);
    return note && pitch >= 0 && note->pitch() == pitch;
}

namespace {

// Whether a chord's block, or the element right after the chord, is selected; and whether one
// of its notes is.
void chordSelection(const Chord& chord, bool& qualifies, bool& selectedNote)
{
    qualifies = chord.next && !chord.next->isListEnd() && chord.next->isSelected();
    selectedNote = false;
    chord.forEachMember([&](El* member) {
        if (member->isSelected()) {
            qualifies = true;
            // A selected continuation note keeps the chord in a run but does not count as a
            // selected note, so alone it does not get the run reported.
            if (member->getKind() == kElNote && !isContinuationNote(member))
                selectedNote = true;
        }
    });
}

} // namespace

bool forEachSelectedRun(Score& score, RunFunctor& functor)
{
    for (Voice* s = score.firstStaff; s; s = s->nextStaff) {
        if (s != score.firstStaff && (s->flags & Voice::kLaterSystem))
            break;
        Chord* first = nullptr;
        Chord* last = nullptr;
        bool withNote = false;
        auto flush = [&]() {
            bool go = true;
            if (first && withNote) {
                // The length reaches from the start of the first chord to the end of the last:
                // chords at 960 and 1920, the last 480 long with a trailing offset of 20, give
                // 1920 + 480 - 20 - 960 = 1420.
                const int32_t length = last->time + last->duration - last->trailingOffset - first->time;
                go = functor.apply(first, last, first->time, length);
            }
            // Reset even when the run was not reported, so the next qualifying chord starts
            // afresh.
            first = last = nullptr;
            withNote = false;
            return go;
        };
        bool staffGoesOn = true;
        for (El* e = s->next; e && !e->isListEnd() && staffGoesOn; e = e->next) {
            // Other elements and placeholder chords neither extend nor break a run; only a chord
            // that does not qualify closes it.
            if (e->getKind() != kElChord && e->getKind() != kElGraceChord)
                continue;
            auto* chord = dynamic_cast<Chord*>(e);
            if (!chord || chord->isPlaceholder())
                continue;
            bool qualifies = false, selectedNote = false;
            chordSelection(*chord, qualifies, selectedNote);
            if (!qualifies) {
                staffGoesOn = flush();
                continue;
            }
            if (!first)
                first = chord;
            last = chord;
            withNote = withNote || selectedNote;
        }
        // A run that reaches the end of the staff has no chord after it to close it, so it is
        // flushed here, unless the functor has already ended the staff. Its answer no longer
        // matters, as the next staff is walked either way.
        if (staffGoesOn)
            flush();
    }
    return true;
}

} // namespace lumetra
