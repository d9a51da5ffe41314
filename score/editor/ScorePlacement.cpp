/*
 * Lays a score out in one row per staff, with horizontal position proportional to time. placeScore
 * sets each staff's frame and its elements' x through placedX; placedExtent then reads the bounds
 * it stored, so it has to run afterwards.
 */
#include "score/editor/ScorePlacement.h"

#include <algorithm>

#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

namespace lumetra {

using M = ScorePlacementMetrics;

int32_t placedX(const Score& score, int32_t tick)
{
    // Ticks before the shown start are held at the header's right edge. The 64-bit type keeps the
    // product below from overflowing.
    const int64_t ticks = std::max<int64_t>(0, int64_t(tick) - score.shownStart);
    return M::kHeaderWidth + int32_t(ticks * M::kUnitsPerWhole / M::kTicksPerWhole);
}

void placeScore(Score& score)
{
    const int32_t length = placedX(score, score.rangeEnd) + M::kChordAfterBar + M::kTrailing;
    int32_t row = 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff, ++row) {
        staff->x = float(M::kStaffLeft);
        staff->y = float(M::kFirstStaffTop + M::kStaffDistance * row);
        // The cap keeps the length within int16_t, whose largest value is 32767.
        staff->length = int16_t(std::min(length, 32000));
        staff->bounds = ScRect{0, int32_t(staff->y) - 40, M::kStaffLeft + staff->length, int32_t(staff->y) + 136};
        // Until the first chord a clef or key at the start belongs to the staff's header (the
        // opening bar line comes before them in the list); a later one stands at its time.
        bool header = true;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            const int16_t kind = e->getKind();
            if ((kind == kElClef || kind == kElKey) && header && e->time <= score.shownStart) {
                e->x = float(kind == kElClef ? M::kClefX : M::kKeyX);
                continue;
            }
            if (kind == kElMeasure) {
                e->x = float(placedX(score, e->time));
            } else if (kind == kElChord || kind == kElGraceChord) {
                header = false;
                // Chords stand to the right of a bar line at the same tick, and a clef or key
                // change half that distance to its left.
                e->x = float(placedX(score, e->time) + M::kChordAfterBar);
            } else if (kind == kElClef || kind == kElKey) {
                e->x = float(placedX(score, e->time) - M::kChordAfterBar / 2);
            }
        }
    }
}

void placedExtent(const Score& score, int32_t& right, int32_t& bottom)
{
    // A score without staves yields 0 for both.
    right = 0;
    bottom = 0;
    for (const Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        right = std::max(right, staff->bounds.right);
        bottom = std::max(bottom, staff->bounds.bottom + M::kStaffDistance / 4);
    }
}

} // namespace lumetra
