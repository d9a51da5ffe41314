#pragma once
// Spacing bars and stacking staves for the rest of the program: every bar of every system, a
// range after an edit, one bar measured for the automatic layout, each staff's vertical
// extent, and the staves stacked in the scrolling view.

#include "score/layout/LayoutMarkerTree.h"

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
    // Every system's bars, each line from x 0 (its staff markers' owner, else the tree's
    // system at its time).
    void spaceAllSystems(LayoutMarkerTree& tree);
    // `from`, when given, holds where the search for the bar's first column starts and
    // receives the next bar's first column. Without `resetExtents` the caller has cleared
    // the bar's chord extents (a run over many bars clears them once).
    bool measureBar(Voice* staff, Xmarker& bar, int16_t mode, bool isFirstBar, El** from = nullptr,
                    bool resetExtents = true);
    // Respaces the bars of `system` (whose first staff is `staff`) that `from` to `to`
    // touch, then the extents.
    void respaceRange(Voice* staff, GrandStaff& system, int32_t from, int32_t to);
    // The extents over the score's range, then the staves stacked (not in page mode with
    // layout mode 0).
    void relayout(int16_t layoutMode = 0);
    void measureStaffExtents(int32_t from, int32_t to);
    void addElementExtent(El* element, Voice* staff);
    void stackStaves();
    // Page mode at the layout's own distances: for each visible staff whose name stands above
    // it, the room (beyond its marker's distance) its name needs to clear every box of the row
    // above over the name's width, kept on its staff marker for the pages and the placement.
    // True when a room changed.
    bool measureNameRooms();
    // How far below `upper` the staff `lower` must stand so that no box of its elements (nor
    // its lines) comes up into one of `upper`'s over the same x: in steps of the score's unit,
    // at most 12000.
    int32_t outlineDistance(Voice& upper, Voice& lower);
    // Clears the extents of the chords of `staff` and the staves after it in its system.
    void resetChordExtents(Voice* staff, const uint32_t* staffMask, int32_t from, int32_t to);

    Score& score;
    uint8_t busy = 0;
    // The layout's spacing method (0, 1 or 2).
    int16_t method = 0;
};

// A page-mode line the layout has just made: its width shared by its bars' natural widths
// (the first bar's plus `header`, the room of a line's clef and key), room to spare equally,
// a shortfall that the bars' `slack` (the room beyond their chords' closest) covers equally,
// a line overfull beyond it in proportion; the line's width is kept. With `raggedLast`, the last of
// several lines that its bars fill less than the fill limit keeps their natural widths
// (fillsLastLine, lastLineBarWidth).
void fitLineToNaturalWidths(LayoutMarkerTree& tree, GrandStaff& system, float header, bool raggedLast = true,
                            float slack = 0.0f);

// Lays out a score built as one system (buildWholeScore): every bar measured, the lines
// filled to the line width (edit mode) or taken from the layout's stored systems (page
// mode), the staves dealt into their systems, each line's bars spaced, beamed and the staves
// stacked (edit mode) or placed by their markers (page mode). Binds the score's layout event
// first when the score has a project.
void layOutScore(Score& score);

// Once the staves are dealt into their systems: each system's start prepared (line ends,
// continuations, hidden lines, markers, braces; with `trimEnd` the elements past the last
// system's end cut), then the bar numbers, each line's bars spaced and the staves stacked
// (edit mode or an auto layout) or the shown page's end found (page mode).
// True when the page shown starts elsewhere now (the names' room moved lines of earlier pages):
// the page is to be laid out again.
bool rebuildSystems(Score& score, bool trimEnd);

} // namespace lumetra
