#pragma once
// Where the score window shows its staves and elements until the page layout and the bar
// spacing place them: one staff below the other at a fixed distance, each staff's clef and
// key at its start and every chord and bar line at its time, so many units per tick.

#include <cstdint>

namespace lumetra {

class Score;

struct ScorePlacementMetrics {
    // Score units (16 at zoom 1/4 make four pixels).
    static constexpr int32_t kStaffLeft = 40;
    static constexpr int32_t kFirstStaffTop = 160;
    static constexpr int32_t kStaffDistance = 320;
    static constexpr int32_t kClefX = 12;
    static constexpr int32_t kKeyX = 90;
    static constexpr int32_t kHeaderWidth = 200;
    // A chord stands this far right of a bar line at the same tick.
    static constexpr int32_t kChordAfterBar = 40;
    static constexpr int32_t kTrailing = 80;
    // Units per 1,920 ticks (a whole note).
    static constexpr int32_t kUnitsPerWhole = 800;
    static constexpr int32_t kTicksPerWhole = 1920;
};

// Places the built staves of the score and its elements; the score's extent in score units.
void placeScore(Score& score);
// The rectangle the placed staves take, in score units (right and bottom).
void placedExtent(const Score& score, int32_t& right, int32_t& bottom);
// The x in a staff's own units of a tick of the shown range.
int32_t placedX(const Score& score, int32_t tick);

} // namespace lumetra
