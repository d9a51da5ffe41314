#pragma once
// Spacing bars and stacking staves for the rest of the program: every bar of every system, a
// range after an edit, one bar measured for the automatic layout, each staff's vertical
// extent, and the staves stacked in the scrolling view.

#include "score/layout/Xmarker.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class El;
class Score;
class Voice;

class ScoreRespacer {
public:
    static constexpr int16_t kExtentTop = 32000;
    static constexpr int16_t kExtentBottom = -32000;

    explicit ScoreRespacer(Score& score) : score(score) {}

    // `count` bars from `firstBar` of the grand staff that `staff` begins.
    bool spaceBars(Voice* staff, Xmarker* firstBar, int32_t count, bool firstIsStart);
    // Every system's bars: `systems` holds one grand staff per system (its first staff and
    // its bars), as the layout keeps them.
    void spaceAllSystems(std::vector<GrandStaff>& systems);
    // `from`, when given, holds where the search for the bar's first column starts and
    // receives the next bar's first column.
    bool measureBar(Voice* staff, Xmarker& bar, int16_t mode, bool isFirstBar, El** from = nullptr);
    // Respaces the bars of `system` that `from` to `to` touch, then the extents.
    void respaceRange(GrandStaff& system, int32_t from, int32_t to);
    // The extents over the score's range, then the staves stacked (not in page mode with
    // layout mode 0).
    void relayout(int16_t layoutMode = 0);
    void measureStaffExtents(int32_t from, int32_t to);
    void addElementExtent(El* element, Voice* staff);
    void stackStaves();
    // Clears the extents of the chords of `staff` and the staves after it in its system.
    void resetChordExtents(Voice* staff, const uint32_t* staffMask, int32_t from, int32_t to);

    Score& score;
    uint8_t busy = 0;
    // The layout's spacing method (0, 1 or 2).
    int16_t method = 0;
};

// Until the page layout breaks the score into lines: one grand staff per system whose bars
// are the bar map's over the system's staves (from the first staff's start to its end).
std::vector<GrandStaff> systemBars(Score& score);
// The systems' bars at their natural widths one after another from x 0, each staff of a
// system as long as its bars, then spaced, beamed and stacked.
void spaceAtNaturalWidths(Score& score, std::vector<GrandStaff>& systems);

} // namespace lumetra
