#pragma once
// The step input's cursor: a two-pixel line through the line of staves that holds the step
// position. Drawing it at a tick twice takes it away again, so a move is an erase at the old
// tick and a draw at the new one. Its place is worked out from the laid-out columns each time
// the view draws, so a rebuilt or respaced score carries it along.

#include <cstdint>
#include <vector>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class Score;
class UDrawDevice;

class ScoreStepCursor {
public:
    static constexpr int32_t kWidth = 2;
    // The scheme pen it is drawn with (the work area's).
    static constexpr int32_t kPen = 18;

    // The cursor's rectangle in view pixels: at the tick's x between the columns around it,
    // from the top line of the line's first shown staff to the bottom line of its last.
    // Empty when the tick lies outside the shown range or no shown staff holds it.
    static URect rectAt(Score& score, int32_t tick);

    // Draws the cursor at the tick, or takes it away when it is drawn there; answers the
    // rectangle to redraw (empty while the tick has no place on the score: a cursor there
    // is drawn once the score shows its tick).
    URect toggle(Score& score, int32_t tick);
    // Shows or hides the cursor at the tick whatever it was; the rectangle to redraw, empty
    // when nothing changed.
    URect show(Score& score, int32_t tick, bool on);
    bool shownAt(int32_t tick) const;
    const std::vector<int32_t>& shownTicks() const { return ticks_; }
    void clear() { ticks_.clear(); }

    void draw(Score& score, UDrawDevice& device, const URect& update) const;

private:
    std::vector<int32_t> ticks_;
};

} // namespace lumetra
