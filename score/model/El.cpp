/*
 * Keeps score elements in doubly linked lists ordered by time and, at equal times, by getOrder(),
 * and carries edits from an element to the event it shows. An element finds its staff and score by
 * walking back through its list, so most operations need it to be linked. Event edits run as
 * commands through the score's mode and then post an update record that names the element. Deleted
 * elements are therefore only flagged, and stay linked until a later clean-up or advance() takes
 * them out. Selection and deletion reach the other elements of the same event through
 * forEachOfEvent() and forEachSegment().
 */
#include "score/model/El.h"

#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/commands/MInsertCommand.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/commands/MMoveCommand.h"
#include "score/elements/Chord.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Quantize.h"
#include "score/elements/SysName.h"
#include "score/elements/ScTextEl.h"
#include "score/elements/TimeSign.h"
#include "score/elements/Tuplet.h"
#include "score/layout/LayoutElements.h"
#include "score/model/ElVisitor.h"
#include "score/model/Score.h"
#include "score/model/ScTimeMap.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <vector>

namespace lumetra {

// ---- kinds

namespace {

// Each row holds a kind, up to two further kinds it also counts as, with 0 for an unused slot, and
// its name. The lookup does not follow chains, so a row must list its indirect bases too:
// MarkerEvent names both kElSysName and kElScGrafic.
const ElKindRow kKinds[] = {
    {kElNote, {0, 0}, "Note"},
    {kElRest, {0, 0}, "Rest"},
    {kElChord, {0, 0}, "Chord"},
    {kElSyncGroup, {0, 0}, "SyncGroup"},
    {kElMeasure, {0, 0}, "Measure"},
    {kElTimeSign, {0, 0}, "TimeSign"},
    {kElQuantize, {0, 0}, "Quantize"},
    {kElScTextEl, {0, 0}, "ScTextEl"},
    {kElSysName, {kElScGrafic, 0}, "SysName"},
    {kElScGrafic, {0, 0}, "ScGrafic"},
    {kElHideEl, {0, 0}, "HideEl"},
    {kElSpacer, {0, 0}, "Spacer"},
    {kElGrouping, {0, 0}, "Grouping"},
    {kElOctaveSym, {0, 0}, "OctaveSym"},
    {kElTuplet, {0, 0}, "Tuplet"},
    {kElNecklen, {0, 0}, "Necklen"},
    {kElVoice, {0, 0}, "Voice"},
    {kElEnding, {0, 0}, "Ending"},
    {kElBrace, {0, 0}, "Brace"},
    {kElKey, {0, 0}, "Key"},
    {kElClef, {0, 0}, "Clef"},
    {kElGraceChord, {kElChord, 0}, "GraceChord"},
    {kElGraceNecklen, {kElNecklen, 0}, "GraceNecklen"},
    {kElArpeggio, {0, 0}, "ScArpeggio"},
    {kElTriller, {0, 0}, "Triller"},
    {kElVoiceEnd, {kElVoice, 0}, "VoiceEnd"},
    {kElRehearsal, {0, 0}, "Rehearsal"},
    {kElChangeClef, {kElClef, 0}, "ChangeClef"},
    {kElBarnum, {0, 0}, "Barnum"},
    {kElSplitMultiRest, {0, 0}, "SplitMultiRest"},
    {kElScTime, {0, 0}, "ScTime"},
    {kElNoteOff, {0, 0}, "NoteOff"},
    {kElSysSep, {0, 0}, "SysSep"},
    {kElLoBarOff, {0, 0}, "LoBarOff"},
    {kElNewSlur, {0, 0}, "NewSlur"},
    {kElCutflag, {0, 0}, "Cutflag"},
    {kElDamperPedal, {0, 0}, "DamperPedal"},
    {kElGraphicNoteChord, {kElChord, 0}, "GraphicNoteChord"},
    {kElHiddenVoice, {0, 0}, "HiddenVoice"},
    {kElMarkerEvent, {kElSysName, kElScGrafic}, "MarkerEvent"},
    {kElScMultiElPlaceholder, {0, 0}, "ScMultiElPlaceholder"},
    {kElLoStartEl, {0, 0}, "LoStartEl"},
    {kElInsertList, {0, 0}, "InsertList"},
    {kElScoreLine, {0, 0}, "ScoreLine"},
    {kElScCresc, {0, 0}, "ScCresc"},
    {kElScBeamLine, {0, 0}, "ScBeamLine"},
    {kElScTupletLine, {0, 0}, "ScTupletLine"},
    {kElBezierBrace, {kElBrace, 0}, "BezierBrace"},
    {kElBracketBrace, {kElBrace, 0}, "BracketBrace"},
    {kElScGlobalText, {kElScTextEl, 0}, "ScGlobalText"},
};

} // namespace

const ElKindRow* elKindTable(int32_t& count)
{
    count = int32_t(sizeof kKinds / sizeof kKinds[0]);
    return kKinds;
}

// Searches the table from the front; a kind without a row gives null, which callers must check.
const ElKindRow* elKindRow(int16_t kind)
{
    for (const ElKindRow& row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// The relation runs one way: kElChangeClef counts as kElClef, but kElClef does not count as
// kElChangeClef. kElClist matches nothing, not even itself, which is why it is tested before
// equality.
bool elKindIsKindOf(int16_t own, int16_t asked)
{
    if (own == kElClist || asked == kElClist)
        return false;
    if (own == asked)
        return true;
    const ElKindRow* row = elKindRow(own);
    return row && (row->also[0] == asked || row->also[1] == asked);
}

// Dispatches on the exact kind, so a grace chord reaches visitGraceChord() and not visitChord().
// The visitor's answer is passed through; a kind without a case, such as kElBrace, gives false and
// no visit.
bool elVisitByKind(ElVisitor& v, El* e, int16_t kind)
{
    switch (kind) {
    case kElNote: return v.visitNote(e);
    case kElRest: return v.visitRest(e);
    case kElChord: return v.visitChord(e);
    case kElSyncGroup: return v.visitSyncGroup(e);
    case kElMeasure: return v.visitMeasure(e);
    case kElTimeSign: return v.visitTimeSign(e);
    case kElQuantize: return v.visitQuantize(e);
    case kElScTextEl: return v.visitScTextEl(e);
    case kElSysName: return v.visitSysName(e);
    case kElScGrafic: return v.visitScGrafic(e);
    case kElHideEl: return v.visitHideEl(e);
    case kElSpacer: return v.visitSpacer(e);
    case kElGrouping: return v.visitGrouping(e);
    case kElOctaveSym: return v.visitOctaveSym(e);
    case kElTuplet: return v.visitTuplet(e);
    case kElNecklen: return v.visitNecklen(e);
    case kElVoice: return v.visitVoice(e);
    case kElEnding: return v.visitEnding(e);
    case kElKey: return v.visitKey(e);
    case kElClef: return v.visitClef(e);
    case kElGraceChord: return v.visitGraceChord(e);
    case kElGraceNecklen: return v.visitGraceNecklen(e);
    case kElArpeggio: return v.visitArpeggio(e);
    case kElTriller: return v.visitTriller(e);
    case kElVoiceEnd: return v.visitVoiceEnd(e);
    case kElRehearsal: return v.visitRehearsal(e);
    case kElChangeClef: return v.visitChangeClef(e);
    case kElBarnum: return v.visitBarnum(e);
    case kElSplitMultiRest: return v.visitSplitMultiRest(e);
    case kElScTime: return v.visitScTime(e);
    case kElNoteOff: return v.visitNoteOff(e);
    case kElSysSep: return v.visitSysSep(e);
    case kElLoBarOff: return v.visitLoBarOff(e);
    case kElNewSlur: return v.visitNewSlur(e);
    case kElCutflag: return v.visitCutflag(e);
    case kElDamperPedal: return v.visitDamperPedal(e);
    case kElGraphicNoteChord: return v.visitGraphicNoteChord(e);
    case kElHiddenVoice: return v.visitHiddenVoice(e);
    case kElMarkerEvent: return v.visitMarkerEvent(e);
    case kElScMultiElPlaceholder: return v.visitScMultiElPlaceholder(e);
    case kElLoStartEl: return v.visitLoStartEl(e);
    case kElInsertList: return v.visitInsertList(e);
    case kElScoreLine: return v.visitScoreLine(e);
    case kElScCresc: return v.visitScCresc(e);
    case kElScBeamLine: return v.visitScBeamLine(e);
    case kElScTupletLine: return v.visitScTupletLine(e);
    case kElBezierBrace: return v.visitBezierBrace(e);
    case kElBracketBrace: return v.visitBracketBrace(e);
    case kElScGlobalText: return v.visitScGlobalText(e);
    default: return false;
    }
}

// ---- El

El::El(const ScEventRef* ref)
{
    // The element owns its own copy of the reference and takes over the selection state the
    // reference has at this moment.
    if (ref) {
        eventRef = new ScEventRef(*ref);
        if (eventRef->isSelected())
            flags |= kSelected;
    }
}

// The reference is copied deeply because each destructor deletes its own. The links are left out,
// so the copy does not claim a place in the original's list.
El::El(const El& other)
    : CmObject(other), time(other.time), x(other.x), y(other.y), flags(other.flags),
      eventRef(other.eventRef ? new ScEventRef(*other.eventRef) : nullptr)
{
}

// Does not repair the neighbours' links: a linked element has to go through unlinkAndDelete().
// Both links are set to a marker value rather than null.
El::~El()
{
    next = reinterpret_cast<El*>(kDeadLink);
    prev = reinterpret_cast<El*>(kDeadLink);
    delete eventRef;
}

uint16_t El::getBounds(ScRect& out, int16_t)
{
    // The default for elements without an extent: the answer 0 makes hitTest(), getOrigin() and
    // the other callers treat the element as having no bounds.
    out = ScRect::empty();
    return 0;
}

// Gives one rectangle, the bounds grown by one score unit on each side, or none for a hidden
// element. An override may fill at most 16, the size of the arrays that hitTest() and
// drawSelection() pass.
int16_t El::getSelectionRects(const ScRect& bounds, ScRect out[])
{
    if (isHidden())
        return 0;
    const int32_t unit = scoreUnit();
    out[0] = bounds;
    out[0].inset(-unit, -unit);
    return 1;
}

// Steps through a list while dropping elements flagged kPurge. The successor is read first because
// this element may be deleted here; the caller must go on with the returned pointer only.
El* El::advance()
{
    El* following = next;
    if (flags & kPurge)
        unlinkAndDelete();
    return following;
}

// The anchor must not be null, and this element must not be linked elsewhere: its old links are
// overwritten without telling the old neighbours.
void El::insertAfter(El* anchor)
{
    El* follower = anchor->next;
    next = follower;
    prev = anchor;
    if (follower)
        follower->prev = this;
    anchor->next = this;
}

void El::insertBefore(El* position)
{
    El* before = position->prev;
    prev = before;
    next = position;
    position->prev = this;
    if (before)
        before->next = this;
}

// Clearing the own links makes a second call do nothing.
void El::unlink()
{
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    next = prev = nullptr;
}

// Unlinking has to come first, since the destructor overwrites next and prev.
void El::unlinkAndDelete()
{
    unlink();
    delete this;
}

// Returns the element to insert before. It goes back to the first element at or after the time,
// then past those at the same time whose order is not higher. With times 0, 480 (order 2), 480
// (order 5) and 960, a new element of order 2 at 480 goes before the one of order 5, so equals
// keep their order of arrival. The last element is never passed, even if it is earlier.
El* El::findInsertPos(El* start, int32_t at) const
{
    El* e = start;
    while (e->prev && e->prev->time >= at)
        e = e->prev;
    while (e->next && e->time < at)
        e = e->next;
    const int16_t order = getOrder();
    while (e->next && e->time == at && e->getOrder() <= order)
        e = e->next;
    return e;
}

// The same search kept inside one staff: it does not go back past the staff's voice element nor
// forward past the list end, so the result is always a place within the staff. A voice passed as
// start is skipped, which needs it to have a successor.
El* El::findInsertPosInStaff(El* start, int32_t at) const
{
    El* e = start->isKind(kElVoice) ? start->next : start;
    while (e->prev && !e->prev->isKind(kElVoice) && e->prev->time >= at)
        e = e->prev;
    while (!e->isListEnd() && e->time < at)
        e = e->next;
    const int16_t order = getOrder();
    while (!e->isListEnd() && e->time == at && e->getOrder() <= order)
        e = e->next;
    return e;
}

// The element must be out of its old list, because insertBefore() overwrites the links.
void El::insertAt(El* start, int32_t at, bool staffBounded)
{
    time = at;
    insertBefore(staffBounded ? findInsertPosInStaff(start, at) : findInsertPos(start, at));
}

// Uses the given time only to find the place and leaves the element's own time alone, so the
// caller sets that beforehand, as moveEvent() does.
void El::insertInStaff(Voice* staff, int32_t at)
{
    insertBefore(findInsertPosInStaff(staff, at));
    // An element placed right after a chord's last member at the chord's time joins its block.
    for (El* e = prev; e && !e->isListEnd(); e = e->prev)
        if (e->isKind(kElChord)) {
            auto* chord = dynamic_cast<Chord*>(e);
            // attachAnchor marks the last member of the chord's block. If that was the new
            // element's predecessor, the block now ends at the new element.
            if (chord && chord->time == time && chord->attachAnchor && chord->attachAnchor == prev)
                chord->attachAnchor = this;
            // Only the nearest chord before the element can have its block end here.
            break;
        }
}

void El::reposition()
{
    // Measure symbols and list ends hold their place whatever their time says.
    if (isMeasureSymbol() || isListEnd())
        return;
    const bool afterPrev = !prev || prev->isListEnd() || prev->time < time ||
                           (prev->time == time && prev->getOrder() <= getOrder());
    // Elements of one order at one tick keep the order they have among themselves.
    const bool beforeNext = !next || next->isListEnd() || next->time > time ||
                            (next->time == time && next->getOrder() >= getOrder());
    if (afterPrev && beforeNext)
        return;
    // The old predecessor is the starting point of the search and must be read before unlink()
    // clears it.
    El* from = prev;
    unlink();
    insertBefore(findInsertPosInStaff(from, time));
}

void El::moveToStaff(Voice* staff, int32_t at)
{
    time = at;
    Score* score = staff ? staff->score : nullptr;
    // A staff covers its start but not its end: with a range of 0 to 3840, a time of 3840 belongs
    // to the staff at the same position in another system. If none is found, the given staff is
    // kept. An unbroken score skips this search.
    if (score && !score->unbroken && (at < staff->time || at >= staff->end))
        if (Voice* other = score->findStaffAt(at, staff->positionInSystem))
            staff = other;
    if (staff)
        insertAt(staff, at, false);
}

// Walks back, starting with the element itself, until something knows the staff. A chord with a
// staff pointer shortens the walk; placeholder chords are passed over. In an insert list the
// answer is the list's owner, which may be null.
Voice* El::getStaff()
{
    for (El* e = this; e; e = e->prev) {
        if (e->isKind(kElChord) && !(e->flags & Chord::kPlaceholder))
            if (Voice* staff = static_cast<Chord*>(e)->staff)
                return staff;
        if (e->isKind(kElVoice))
            return static_cast<Voice*>(e);
        if (e->isKind(kElInsertList))
            return static_cast<InsertList*>(e)->owner;
    }
    return nullptr;
}

Score* El::getScore()
{
    // The staff walk, which also stops at a layout start holding the score.
    for (El* e = this; e; e = e->prev) {
        if (e->isKind(kElChord) && !(e->flags & Chord::kPlaceholder))
            if (Voice* staff = static_cast<Chord*>(e)->staff)
                return staff->score;
        if (e->isKind(kElVoice))
            return static_cast<Voice*>(e)->score;
        if (e->isKind(kElLoStartEl))
            return static_cast<LoStartEl*>(e)->score;
        if (e->isKind(kElInsertList))
            return static_cast<InsertList*>(e)->owner ? static_cast<InsertList*>(e)->owner->score : nullptr;
    }
    return nullptr;
}

// Sets the time and, for voice-bound elements, rounds it to the quantum in force. It reads the
// neighbours, so the element must still be linked at its old place.
void El::snapTime(int32_t at)
{
    time = at;
    if (!isVoiceBound())
        return;
    El* governing = nullptr;
    // A move to a later time can cross several quantize elements; the last one at or before the
    // new time wins. If there is none ahead, the nearest one behind the element is used.
    for (El* e = next; e && !e->isListEnd() && e->time <= at; e = e->next)
        if (e->getKind() == kElQuantize)
            governing = e;
    if (!governing)
        for (El* e = prev; e && !e->isListEnd(); e = e->prev)
            if (e->getKind() == kElQuantize) {
                governing = e;
                break;
            }
    const int32_t q = governing ? governing->getQuantum() : 0;
    // Rounds to the nearest multiple, halves upwards: with a quantum of 120, 170 becomes 120 and
    // 180 becomes 240. A quantum of 0 leaves the time as given.
    if (q > 0)
        time = q * ((at + q / 2) / q);
}

// While there is an event, its flag decides and not the element's, so that elements showing the
// same event agree. The element's own flag counts only without an event.
bool El::isMoving() const
{
    if (const ScEventRef* ref = getEventRef(); ref && ref->getEvent())
        return (ref->getEvent()->getFlags() & 0x8000) != 0;
    return (flags & kMoving) != 0;
}

// Sets both flags, so isMoving() still answers true if the reference loses its event.
void El::markMoving()
{
    flags |= kMoving;
    if (ScEventRef* ref = getEventRef(); ref && ref->getEvent())
        ref->getEvent()->setFlag(0x8000, true);
}

void El::clearMoving()
{
    flags &= ~kMoving;
    if (ScEventRef* ref = getEventRef(); ref && ref->getEvent())
        ref->getEvent()->setFlag(0x8000, false);
}

El* El::hitTest(ScoreAction& action)
{
    if (isHidden())
        return nullptr;
    // handleAction() can settle the test itself by returning an element as an integer. Both 0 and
    // -1 lead on to the rectangle test.
    if (const intptr_t handled = handleAction(action); handled != 0 && handled != -1)
        return reinterpret_cast<El*>(handled);
    ScRect bounds;
    if (!getBounds(bounds, 1))
        return nullptr;
    ScRect rects[16];
    const int16_t count = getSelectionRects(bounds, rects);
    // Goes from the last rectangle to the first, so a later one wins where they overlap; its index
    // is left in the action.
    for (int16_t i = int16_t(count - 1); i >= 0; --i)
        if (rects[i].intersects(action.staffHitRect)) {
            action.hitIndex = i;
            return this;
        }
    return nullptr;
}

// Needs an event, its node and a score with a mode; otherwise it returns false with nothing
// changed. The element itself stays linked, flagged kDeleted, and the score is told that a
// clean-up is due.
bool El::deleteEvent(Score& score)
{
    ScEventRef* ref = getEventRef();
    MEvent* event = ref ? ref->getEvent() : nullptr;
    MDataNode* node = ref ? ref->containerNode() : nullptr;
    if (!event || !node || !score.mode)
        return false;
    // From here on ScoreAction::deleteElement() refuses this element, since it tests isMoving().
    markMoving();
    flags |= kDeleted;
    score.cleanupPending = 1;
    score.mode->performCommand(new MRemoveCommand(event, node), "Delete Event");
    ScMask update;
    update.kind = ScMask::kDeleted;
    update.score = &score;
    update.element = ScElementRef::of(this);
    if (Voice* staff = getStaff())
        update.setStaff(staff->trackIndex);
    update.from = update.to = time;
    score.mode->postUpdate(update);
    return true;
}

bool El::getOrigin(ScPoint& out)
{
    ScRect r;
    if (!getBounds(r, 1))
        return false;
    out = {r.left, r.top};
    return true;
}

// Draws nothing itself: it invalidates the device area of each selection rectangle, and answers
// whether there was one.
bool El::drawSelection()
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    ScRect bounds;
    if (!score || !score->mode || !getBounds(bounds, 1))
        return false;
    ScRect rects[16];
    const int16_t count = getSelectionRects(bounds, rects);
    for (int16_t i = 0; i < count; ++i)
        score->mode->invalidate(staff->rectToDevice(rects[i]));
    return count > 0;
}

uint16_t El::getBoundsPair(ScRect& r, ScRect& full, int16_t mode)
{
    const uint16_t answer = getBounds(r, mode);
    // A hidden element keeps its position but collapses to zero size, and the answer is 0 whatever
    // getBounds() said.
    if (isHidden()) {
        r.right = r.left;
        r.bottom = r.top;
        full = r;
        return 0;
    }
    // An answer of 2 means the rectangle for this mode is not the full one, which is then fetched
    // with mode 1.
    if (answer == 2)
        getBounds(full, 1);
    else
        full = r;
    return answer;
}

int16_t El::getSpanWidth()
{
    ScRect r;
    return getBounds(r, 0) ? int16_t(r.right - r.left) : int16_t(0);
}

bool El::getStaffBounds(ScRect& r, bool grow)
{
    Voice* staff = getStaff();
    if (!staff || !getBounds(r, 1))
        return false;
    r = staff->offsetByHeader(r);
    if (grow)
        r.inset(-3, -3);
    if (getKind() == kElScTextEl)
        r.right += 6;
    return true;
}

// Like getStaffBounds(), but with a margin that scales with the score: a unit of 2 adds 16 on each
// side. Without a score the global unit is used.
bool El::getPageBounds(ScRect& r)
{
    Voice* staff = getStaff();
    if (!staff || !getBounds(r, 1))
        return false;
    r = staff->offsetByHeader(r);
    const int32_t unit = staff->score ? staff->score->unitCopy : scoreUnit();
    r.inset(-8 * unit, -8 * unit);
    if (getKind() == kElScTextEl)
        r.right += 6 * int32_t(scoreUnit());
    return true;
}

void El::addStaffBounds(ScRect& acc)
{
    ScRect r;
    if (!getStaffBounds(r, false))
        return;
    r.inset(-4, -4);
    // A left edge of kEmpty marks an accumulator that holds nothing yet, so the first rectangle
    // replaces it instead of being merged with the marker.
    if (acc.left == ScRect::kEmpty) {
        acc = r;
        return;
    }
    acc = {std::min(acc.left, r.left), std::min(acc.top, r.top), std::max(acc.right, r.right),
           std::max(acc.bottom, r.bottom)};
}

// Walks all the way back to the staff's voice element instead of stopping at the first mismatch,
// because elements of other events may stand between those of this one.
El* El::firstOfEvent()
{
    const ScEventRef* ref = getEventRef();
    if (!ref)
        return this;
    SameEventTest same(ref);
    El* first = this;
    for (El* e = prev; e && !e->isKind(kElVoice); e = e->prev)
        if (same.test(e))
            first = e;
    return first;
}

// Visits the elements of the event within this one staff, in list order. An element without a
// reference visits just itself.
void El::forEachOfEvent(const std::function<void(El*)>& visit)
{
    const ScEventRef* ref = getEventRef();
    if (!ref) {
        visit(this);
        return;
    }
    // The reference is this element's: copy it, a visit may delete the element.
    const ScEventRef shown(*ref);
    SameEventTest same(&shown);
    for (El* e = firstOfEvent(); e && !e->isListEnd();) {
        // Read before the visit, which may delete the visited element; it must not delete the
        // following one.
        El* following = e->next;
        if (same.test(e))
            visit(e);
        e = following;
    }
}

// Reaches further than forEachOfEvent(): it covers every staff of the score with the same track
// index, so an event continued in the next system is found there too. It is narrower in taking
// only elements of this element's kind that are not flagged deleted.
void El::forEachSegment(const std::function<void(El*)>& visit)
{
    const ScEventRef* ref = getEventRef();
    Voice* own = getStaff();
    Score* score = own ? own->score : nullptr;
    if (!ref || !score) {
        visit(this);
        return;
    }
    const ScEventRef shown(*ref);
    SameEventTest same(&shown);
    const int16_t kind = getKind();
    // Collected first: a visit may change the lists.
    std::vector<El*> found;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff) {
        if (line->trackIndex != own->trackIndex)
            continue;
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kind && !(e->flags & kDeleted) && same.test(e))
                found.push_back(e);
    }
    // The visit may relink elements but must not delete one that is still to come in the collected
    // list.
    for (El* e : found)
        visit(e);
}

namespace {
// Selecting one element of an event selects its partners, whose own selection would start
// the same walk again.
bool gSyncingSelection = false;

// Codes 7 and 15 select, 8 and 16 deselect, the latter of each pair through selectQuiet(); other
// codes do nothing. Hidden elements and those without a score are passed over.
void applySelectionCode(int16_t code, El* e)
{
    Voice* staff = e->getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (e->isHidden() || !score)
        return;
    switch (code) {
    case 7: score->setSelected(e, staff, true, true, true); break;
    case 8: score->setSelected(e, staff, false, true, true); break;
    case 15: score->selectQuiet(e, true); break;
    case 16: score->selectQuiet(e, false); break;
    default: break;
    }
}
} // namespace

// Applies the code to the event's elements in the same staff. A nested call, started by one of
// those selections, returns at once through the shared flag.
void El::syncSelectionOfEvent(int16_t code, El* el, Voice*)
{
    if (gSyncingSelection || !el)
        return;
    gSyncingSelection = true;
    el->forEachOfEvent([code](El* e) { applySelectionCode(code, e); });
    gSyncingSelection = false;
}

// The counterpart across staves of the same track, sharing the flag with syncSelectionOfEvent(),
// so neither can start the other.
void El::standardEdit(int16_t code, El* el)
{
    if (gSyncingSelection || !el)
        return;
    gSyncingSelection = true;
    el->forEachSegment([code](El* e) { applySelectionCode(code, e); });
    gSyncingSelection = false;
}

// Deletes the event behind the elements flagged kPurge. The first marked one removes the event;
// the others only post a record. With A, B and C marked and B passed in, B and C post records, C
// is retired, then A deletes the event and is retired. B is not retired here, as the caller still
// holds it.
El* El::deleteEventElements(El* el)
{
    if (!el)
        return el;
    std::vector<El*> marked;
    el->forEachOfEvent([&marked](El* e) {
        if (e->flags & kPurge)
            marked.push_back(e);
    });
    if (marked.empty())
        return el;
    El* first = marked.front();
    Voice* staff = first->getStaff();
    Score* score = staff ? staff->score : nullptr;
    // The records posted name the elements: they leave their lists at the score's clean-up,
    // not while a record may still point at them.
    auto retire = [score](El* e) {
        e->flags |= kDeleted | kHidden;
        if (score)
            score->cleanupPending = 1;
    };
    for (size_t i = 1; i < marked.size(); ++i) {
        El* e = marked[i];
        if (score && score->mode) {
            ScMask update;
            update.kind = ScMask::kDeleted;
            update.score = score;
            update.element = ScElementRef::of(e);
            update.from = update.to = e->time;
            if (Voice* own = e->getStaff())
                update.setStaff(own->trackIndex);
            score->mode->postUpdate(update);
        }
        if (e != el)
            retire(e);
    }
    if (score)
        first->deleteEvent(*score);
    if (first != el)
        retire(first);
    return el;
}

// Moves the event to the exact time but shows the element at the snapped one: with a quantum of
// 120, a move to 170 puts the event at 170 and the element at 120. Whatever is missing is found
// before the command runs, so false means nothing was moved.
bool El::moveEvent(Voice* staff, int32_t at)
{
    Score* score = staff ? staff->score : getScore();
    const ScEventRef* ref = getEventRef();
    const MContext* part = score && score->context && ref ? score->context->contextOf(*ref) : nullptr;
    if (!score || !score->mode || !part || !staff)
        return false;
    MCommand* command = ScEventRef(ref->getEvent(), const_cast<MContext*>(part)).makeMoveCommand(at, -1);
    if (!command)
        return false;
    score->mode->performCommand(command, "Move Event");
    // Has to precede unlink(), because snapTime() finds the quantum through the element's
    // neighbours.
    snapTime(at);
    // Snapping can round to before the shown start of the score; the element is held at that
    // start.
    time = std::max(time, score->shownStart);
    unlink();
    insertInStaff(staff, time);
    ScMask update;
    update.kind = ScMask::kMoved;
    update.score = score;
    update.element = ScElementRef::of(this);
    update.setStaff(staff->trackIndex);
    update.from = update.to = time;
    score->mode->postUpdate(update);
    return true;
}

bool ScoreAction::deleteElement(El* el, bool redraw)
{
    if (!el || el->isMoving())
        return false;
    const int16_t saved = code;
    // The element sees the delete request as code 2. The action's own code is put back right
    // after, so the caller can go on using the action.
    code = 2;
    const intptr_t answer = el->handleAction(*this);
    code = saved;
    // An answer of 0 means the element was not deleted, and it keeps its flags and selection.
    if (answer == 0)
        return false;
    if (redraw && el->isSelected() && score)
        score->setSelected(el, el->getStaff(), false);
    for (El* e = el->prev; e && !e->isListEnd(); e = e->prev)
        if (e->getKind() == kElChord || e->getKind() == kElGraceChord) {
            // If the chord's block ended at this element, it now ends at the predecessor, so that
            // the anchor does not point at a deleted element.
            if (auto* chord = dynamic_cast<Chord*>(e); chord && chord->attachAnchor == el)
                chord->attachAnchor = el->prev;
            break;
        }
    el->flags |= El::kDeleted | El::kHidden;
    return true;
}

bool InsertList::accept(ElVisitor& visitor) { return visitor.visitInsertList(this); }

bool Chord::accept(ElVisitor& visitor) { return visitor.visitChord(this); }

bool Note::accept(ElVisitor& visitor) { return visitor.visitNote(this); }

// Answers -1 for a note without a reference.
int32_t Note::pitch() const { return eventRef ? eventRef->getPitch() : -1; }

void registerScoreElementClasses()
{
    // Base classes are registered before the classes that name their record. El has no factory, so
    // no default instance of it can be created by class. These bases are separate from the kind
    // table: SysName is registered directly under El, yet elKindIsKindOf() counts it as
    // kElScGrafic.
    registerClass<El>(CmObject::classRecord(), nullptr, 0);
    registerClass<InsertList>(El::classRecord(), &createDefaultInstance<InsertList>, 0);
    registerClass<Chord>(El::classRecord(), &createDefaultInstance<Chord>, 0);
    registerClass<GraceChord>(Chord::classRecord(), &createDefaultInstance<GraceChord>, 0);
    registerClass<GraphicNoteChord>(Chord::classRecord(), &createDefaultInstance<GraphicNoteChord>, 0);
    registerClass<Note>(El::classRecord(), &createDefaultInstance<Note>, 0);
    registerClass<Rest>(El::classRecord(), &createDefaultInstance<Rest>, 0);
    registerClass<Measure>(El::classRecord(), &createDefaultInstance<Measure>, 0);
    registerClass<Clef>(El::classRecord(), &createDefaultInstance<Clef>, 0);
    registerClass<ChangeClef>(Clef::classRecord(), &createDefaultInstance<ChangeClef>, 0);
    registerClass<Key>(El::classRecord(), &createDefaultInstance<Key>, 0);
    registerClass<Quantize>(El::classRecord(), &createDefaultInstance<Quantize>, 0);
    registerClass<SysName>(El::classRecord(), &createDefaultInstance<SysName>, 0);
    registerClass<ScTextEl>(El::classRecord(), &createDefaultInstance<ScTextEl>, 0);
    registerClass<Tuplet>(El::classRecord(), &createDefaultInstance<Tuplet>, 0);
    registerClass<TimeSign>(El::classRecord(), &createDefaultInstance<TimeSign>, 0);
    registerClass<Voice>(El::classRecord(), &createDefaultInstance<Voice>, 0);
    registerClass<VoiceEnd>(Voice::classRecord(), &createDefaultInstance<VoiceEnd>, 0);
    registerClass<ScTime>(El::classRecord(), &createDefaultInstance<ScTime>, 0);
}

} // namespace lumetra
