/*
 * Makes one mark at a staff position and, if wanted, shows its element at once. The constructors
 * settle staff, tick and place; create then picks the event to work on, stores the mark through
 * insertScoreEvent and builds the element from the reference that comes back. What is stored is up
 * to the subclass, whose makeAttribute and makeEvent are reached through the createData and
 * createEvent overrides.
 */
#include "score/model/ScoreEventInsert.h"

#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScoreSeams.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"

namespace lumetra {

namespace {

constexpr int kLayerShift = 26;

} // namespace

ScoreEventInsert::ScoreEventInsert(Voice* staff, int16_t kind, int32_t tick, int16_t x, int16_t y, bool onChord,
                                   int16_t layer)
    : ScoreEventInsert(staff, kind, tick, ScPoint{x, y}, onChord, layer)
{
}

ScoreEventInsert::ScoreEventInsert(Voice* staff, int16_t kind, int32_t tick, ScPoint at, bool onChord, int16_t layer)
    : staff(staff), kind(kind), tick(tick), position(at), onChord(onChord), layer(layer)
{
    // The parameter hides the member of the same name, hence this->tick. Without a staff there is
    // nothing to map x on, so the tick stays negative.
    if (this->tick < 0 && staff)
        this->tick = mapXToTick(ScoreRef(staff), at.x, staff);
}

ScoreEventInsert::ScoreEventInsert(Voice* staff, const El& like, int32_t tick, ScPoint at)
    : ScoreEventInsert(staff, like.getKind(), tick, at, like.hasVoiceBoundFlag(),
                       int16_t((like.flags & El::kLayerMask) >> kLayerShift))
{
}

MEvent* ScoreEventInsert::makeEvent() { return newScoreEvent(); }

ScAttrib* ScoreEventInsert::createData(const ScEventRef& ref)
{
    // makeAttribute takes a pointer it may write through; the copy keeps such changes away from
    // the caller's const reference.
    ScEventRef copy(ref);
    return makeAttribute(&copy);
}

Chord* ScoreEventInsert::chordAtX(Voice& staff, int32_t x)
{
    for (El* e = staff.next; e && !e->isListEnd(); e = e->next) {
        if (e->getKind() != kElChord || (e->flags & Chord::kPlaceholder))
            continue;
        auto* chord = static_cast<Chord*>(e);
        ScRect r;
        // The right edge is excluded: of two chords spanning 30 to 40 and 40 to 50, x = 40 finds
        // the second.
        if ((chord->chordFlags & Chord::kNoteChord) && chord->getBounds(r, 1) && x >= r.left && x < r.right)
            return chord;
    }
    return nullptr;
}

El* ScoreEventInsert::firstUntiedNote(Chord& chord)
{
    // Stops at the first element that is not a note, so only the notes directly following the
    // chord are considered.
    for (El* e = chord.next; e && !e->isListEnd() && e->isKindOf(kElNote); e = e->next)
        if (!isContinuationNote(e) && e->hasEvent() && e->getEventRef())
            return e;
    return nullptr;
}

El* ScoreEventInsert::create(ScEventRef* ref)
{
    // Cleared before any early return, so made() cannot report the event of a previous call.
    made_ = ScEventRef();
    Score* score = staff ? staff->score : nullptr;
    if (!score || tick == kScoreNoTime)
        return nullptr;
    // A mark of a chord is a record on the event of the chord's first note of its own.
    if (onChord && !ref) {
        Chord* chord = chordAtX(*staff, position.x);
        El* note = chord ? firstUntiedNote(*chord) : nullptr;
        if (!note)
            return nullptr;
        ref = note->getEventRef();
        // The note's start replaces the requested tick, and the member keeps it after the call.
        tick = ref->getStartTicks();
    }
    made_ = insertScoreEvent(*this, tick, layer, ref);
    // With insertElement off the event exists although null is returned; made() tells this from a
    // failure.
    if (!made_.getEvent() || !insertElement)
        return nullptr;
    // The record the event got is the one its element shows.
    ScEventRef shown(made_);
    El* element = insertEvent(score, staff, &shown);
    if (element && score->mode) {
        ScMask update;
        update.kind = ScMask::kMoved;
        update.score = score;
        update.element = ScElementRef::of(element);
        update.setStaff(staff->trackIndex);
        update.from = update.to = element->time;
        score->mode->postUpdate(update);
    }
    return element;
}

} // namespace lumetra
