/*
 * Ties marks to ticks, chords and pixels on a staff line, and changes them through the score
 * mode's commands. A position goes from x to tick and back: tickUnder finds the tick, tickX gives
 * its place, and the difference is stored as an offset relative to staffSize. Attached marks live
 * as a record on a note's event, free marks as events of their own, and the inserting, moving and
 * deleting paths each branch on that.
 */
#include "score/symbols/SymbolPlacement.h"

#include "score/data/ScAttrib.h"
#include "score/data/ScAttribCommands.h"
#include "score/elements/Chord.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

namespace lumetra::symbols {

int16_t staffSize(const Voice* staff)
{
    // A null staff and one without its own dims both fall back to the current ones.
    const ScDimInfo* dims = staff && staff->dims ? staff->dims : ScDimInfo::current();
    return dims->dims[ScDimInfo::kSpaceUnit];
}

Chord* chordBefore(El* element)
{
    for (El* e = element ? element->prev : nullptr; e && !e->isListEnd(); e = e->prev)
        if (e->getKind() == kElChord && !(e->flags & Chord::kPlaceholder))
            return static_cast<Chord*>(e);
    return nullptr;
}

int32_t tickX(Voice& staff, int32_t tick) { return int32_t(std::lround(xAtTick(ScoreRef(&staff), &staff, tick, false))); }

Chord* chordUnder(Voice& staff, int32_t x)
{
    // Never under 4, even where the scaled unit is 0. With a unit of 5 the reach is 20, so a chord
    // from 100 to 140 takes an x from 80 to 159.
    const int32_t reach = 4 * std::max<int32_t>(staff.scaledUnit(), 1);
    for (El* e = staff.next; e && !e->isListEnd(); e = e->next) {
        if (e->getKind() != kElChord || (e->flags & Chord::kPlaceholder))
            continue;
        auto* chord = static_cast<Chord*>(e);
        ScRect r;
        if (!(chord->chordFlags & Chord::kNoteChord) || !chord->getBounds(r, 1))
            continue;
        if (x >= r.left - reach && x < r.right + reach)
            return chord;
    }
    return nullptr;
}

bool tickUnder(Voice& staff, int32_t x, int32_t& tick)
{
    // Beyond the line's ends no tick is shown.
    if (x < 0 || x > staff.length)
        return false;
    const int32_t at = tickAtX(ScoreRef(&staff), &staff, x, false);
    // The end tick itself is refused, so a mark cannot land on the tick where the line stops.
    if (at == 0x7FFFFFFF || at >= staff.end)
        return false;
    // An x in the line's header can give a tick before its start: 1900 on a line starting at 1920
    // becomes 1920.
    tick = std::max(at, staff.time);
    return true;
}

bool insertMark(ScEventInserter& inserter, Chord* chord, int32_t tick)
{
    if (chord) {
        El* note = chord->next;
        // Without a note directly after the chord that has an event, nothing is inserted; there is
        // no falling back to the tick.
        if (!note || !note->isKindOf(kElNote) || !note->hasEvent())
            return false;
        return insertScoreEvent(inserter, chord->time, 0, note->getEventRef()).getEvent() != nullptr;
    }
    return insertScoreEvent(inserter, tick, 0, nullptr).getEvent() != nullptr;
}

void replaceRecord(El& mark, Score& score, ScAttrib* copy, const char* description)
{
    MCommand* command = mark.eventRef && score.mode ? mark.eventRef->makeReplaceDataCommand(copy) : nullptr;
    // Released after the command was built from it and before the early return, so the caller's
    // reference is used up on either path.
    copy->release();
    if (!command)
        return;
    ScMask update;
    update.kind = ScMask::kMoved;
    update.score = &score;
    update.element = ScElementRef::of(&mark);
    if (Voice* staff = mark.getStaff())
        update.setStaff(staff->trackIndex);
    update.from = update.to = mark.time;
    score.mode->postUpdate(update);
    score.mode->performCommand(command, description);
    score.mode->postUpdate(update);
}

void moveMark(El& mark, Score& score, ScAttrib* copy, ScCoord& coord, int32_t dx, int32_t dy, bool attached)
{
    Voice* staff = mark.getStaff();
    if (!staff || !score.mode || !mark.eventRef) {
        // This path must release the copy too, as replaceRecord is not reached.
        copy->release();
        return;
    }
    const int16_t size = staffSize(staff);
    if (dy != 0) {
        coord.offsetAbsolute(0.0f, size, float(dy));
        coord.flags &= int16_t(~ScCoord::kAutoVertical);
    }
    int32_t tick = 0;
    const int32_t newX = int32_t(mark.x) + dx;
    // When the new x has no tick, the horizontal part of the move is dropped and only dy takes
    // effect.
    if (dx != 0 && !attached && tickUnder(*staff, newX, tick)) {
        coord.flags = 0;
        // Dropped at x 130 where the tick is drawn at 120, the mark keeps the remaining 10 as its
        // offset.
        coord.setRelativeX(size, float(newX - tickX(*staff, tick)));
        // Within the same tick the event stays where it is and only the record changes.
        if (tick != mark.time)
            if (MCommand* move = mark.eventRef->makeMoveCommand(tick, 0))
                score.mode->performCommand(move, "Move Event");
    }
    replaceRecord(mark, score, copy, "Move Event");
}

void deleteMark(El& mark, Score& score, bool attached)
{
    if (!attached) {
        mark.deleteEvent(score);
        return;
    }
    // Never the note itself: only the record it carries.
    if (!mark.eventRef || !mark.eventRef->getAttached() || !score.mode)
        return;
    // The test for a positive count keeps it from going below zero.
    if (Chord* chord = chordBefore(&mark); chord && chord->symbolCount > 0)
        --chord->symbolCount;
    if (MCommand* remove = mark.eventRef->makeRemoveDataCommand(mark.eventRef->getAttached()))
        score.mode->performCommand(remove, "Delete Event");
    // The element is only flagged and stays in its list, so callers walking the list can still
    // step past it.
    mark.flags |= El::kDeleted;
    score.cleanupPending = 1;
}

} // namespace lumetra::symbols
