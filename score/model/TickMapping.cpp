/*
 * Converts between ticks and x positions on one staff line. Both directions run through
 * mapPosition, which asks findSyncBracket for the two columns around the value and interpolates
 * between them. The columns' x comes from columnX in both directions, so a tick and its x agree.
 * The pixel functions first turn a device pixel into a staff x and then search by x. Nothing is
 * kept between calls: a search walks the columns from the staff's first chord.
 */
#include "score/model/TickMapping.h"

#include "score/elements/Chord.h"
#include "score/model/Score.h"
#include "score/model/ScoreTime.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

bool hasNoteOrVisibleRest(const Chord& chord)
{
    // The element directly after the chord decides alone; a rest with bit 0x8000 set does not
    // count.
    const El* n = chord.next;
    if (!n)
        return false;
    if (n->getKind() == kElNote)
        return true;
    return n->getKind() == kElRest && !(n->flags & 0x8000);
}

Chord* nextChordOf(El* e)
{
    for (; e && !e->isListEnd(); e = e->next)
        if (e->isKindOf(kElChord) && !(e->flags & Chord::kPlaceholder))
            return static_cast<Chord*>(e);
    return nullptr;
}

// Mode 0 maps a tick to x, mode 1 an x to a tick.
int32_t mapPosition(const ScoreRef& ref, int32_t value, Voice* staff, int16_t mode)
{
    SyncBracket b;
    const int32_t found = findSyncBracket(ref, value, staff, b, mode);
    // Interpolates only while the value lies before the right edge; at or past it the edge itself
    // is the answer, as it is for a value before the first column, where there is no left edge.
    // With x 100 to 140 and ticks 480 to 960, tick 600 gives 100 + 120 * 40 / 480 = 110.
    if (found == 3 && (mode == 1 ? b.x1 > value : b.t1 > value)) {
        if (mode == 0)
            return b.t1 == b.t0 ? b.x0
                                : int32_t(b.x0 + double(value - b.t0) * double(b.x1 - b.x0) / double(b.t1 - b.t0));
        return b.x1 == b.x0 ? b.t0 : int32_t(b.t0 + double(value - b.x0) * double(b.t1 - b.t0) / double(b.x1 - b.x0));
    }
    return mode == 1 ? b.t1 : b.x1;
}

} // namespace

ScoreRef::ScoreRef(Voice* staff) : score_(staff ? staff->score : nullptr) {}

ScoreRef::ScoreRef(El* element) : score_(element ? element->getScore() : nullptr) {}

Chord* columnX(const ScoreRef&, Chord* chord, int32_t& x)
{
    Chord* lastVisible = nullptr;
    for (El* c = chord; c; c = static_cast<Chord*>(c)->nextSimultaneous) {
        auto* k = static_cast<Chord*>(c);
        if (hasNoteOrVisibleRest(*k)) {
            x = int32_t(k->x);
            return k;
        }
        if (!k->staff || k->staff->isVisible())
            lastVisible = k;
    }
    if (!lastVisible)
        lastVisible = chord;
    // x stays 0 when no measure symbol with a box precedes the chord.
    x = 0;
    for (El* e = lastVisible->prev; e && !e->isListEnd(); e = e->prev) {
        ScRect box;
        if (e->isMeasureSymbol() && e->getBounds(box, 1) && !box.isEmpty()) {
            x = box.right + 2 * int32_t(scoreUnit());
            break;
        }
    }
    return lastVisible;
}

int32_t findSyncBracket(const ScoreRef& ref, int32_t value, Voice* staff, SyncBracket& bracket, int16_t mode)
{
    Chord* prev = nullptr;
    Chord* stop = nullptr;
    int32_t x1 = 0;
    for (Chord* c = nextChordOf(staff->next); c; c = static_cast<Chord*>(c->nextColumn)) {
        stop = c;
        if (!c->next || c->next->isListEnd())
            break;
        if (c->duration == 0) {
            if (!c->nextColumn)
                break;
            continue;
        }
        if (c->time >= staff->end)
            break;
        if (mode == 1) {
            columnX(ref, c, x1);
            if (value <= x1)
                break;
        } else if (value <= c->time) {
            break;
        }
        // prev is thus the last column strictly before the value; a column exactly at the value
        // becomes the right edge, and mapPosition returns that edge unchanged.
        prev = c;
        if (!c->nextColumn) {
            stop = nullptr;
            break;
        }
    }
    if (!prev || (stop && stop != prev && stop->time < staff->end)) {
        if (!stop)
            return 1;
        if (mode == 0)
            columnX(ref, stop, x1);
        bracket.x1 = int16_t(x1);
        bracket.t1 = stop->time;
    } else {
        // The walk ran to the staff's end: the bar line after the last column closes it.
        El* barLine = prev->next;
        while (barLine && !barLine->isListEnd() && barLine->getKind() != kElMeasure)
            barLine = barLine->next;
        if (!barLine || barLine->isListEnd())
            return 1;
        bracket.x1 = int16_t(barLine->x);
        bracket.t1 = barLine->time;
        stop = nullptr;
    }
    if (!prev || prev == stop)
        return 1;
    int32_t x0 = 0;
    const Chord* used = columnX(ref, prev, x0);
    bracket.x0 = int16_t(x0);
    bracket.t0 = used->time;
    return 3;
}

int32_t mapTickToX(const ScoreRef& ref, int32_t tick, Voice* staff) { return mapPosition(ref, tick, staff, 0); }

int32_t mapXToTick(const ScoreRef& ref, int32_t x, Voice* staff) { return mapPosition(ref, x, staff, 1); }

bool columnAtPixel(const ScoreRef& ref, Voice* staff, int32_t deviceX, int32_t& x, int32_t& tick)
{
    // The pixel covers the staff x from `from` to `last`. With zoomNum 1, zoomDen 4 and the staff
    // at x 0, pixel 10 covers 40 to 43, so a column at 41 is hit although the pixel's left edge
    // lies before it.
    const int32_t from = staff->deviceToStaffX(deviceX);
    const int32_t last = std::max(from, staff->deviceToStaffX(deviceX + 1) - 1);
    SyncBracket b;
    if (last <= from || findSyncBracket(ref, last, staff, b, 1) != 3 || b.x0 < from || b.x0 > last)
        return false;
    x = b.x0;
    tick = b.t0;
    return true;
}

int32_t tickAtPixel(const ScoreRef& ref, Voice* staff, int32_t deviceX)
{
    int32_t x = 0, tick = 0;
    if (columnAtPixel(ref, staff, deviceX, x, tick))
        return tick;
    return mapXToTick(ref, staff->deviceToStaffX(deviceX), staff);
}

int32_t tickAtX(const ScoreRef& ref, Voice* staff, double x, bool fromElement)
{
    if (fromElement || !staff)
        return kScoreNoTime;
    const int32_t tick = mapXToTick(ref, int32_t(x), staff);
    // The staff's end tick is exclusive, but the closing bar line can map to it, so the result is
    // held one tick below.
    return tick == kScoreNoTime ? tick : std::min(tick, staff->end - 1);
}

double xAtTick(const ScoreRef& ref, Voice* staff, int32_t tick, bool fromElement)
{
    if (fromElement || !staff)
        return 0.0;
    return double(mapTickToX(ref, tick, staff));
}

} // namespace lumetra
