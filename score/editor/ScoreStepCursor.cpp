/*
 * Keeps a list of ticks that show a step cursor and turns each into a pixel rectangle on demand.
 * Toggling changes only this list and answers the area to redraw; the painting is left to draw,
 * which asks for the rectangles again. A tick without a place on the score stays listed and gives
 * an empty rectangle.
 */
#include "score/editor/ScoreStepCursor.h"

#include <algorithm>

#include "score/model/Score.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

URect ScoreStepCursor::rectAt(Score& score, int32_t tick)
{
    // The range is half open: with 0 to 1920 shown, tick 1920 already has no cursor.
    if (tick < score.shownStart || tick >= score.shownEnd)
        return URect();
    Voice* staff = score.staffForTick(tick);
    if (!staff)
        return URect();
    // The columns are shared by every staff of the line, so one staff gives the x.
    const int32_t x = staff->staffToDeviceX(mapTickToX(ScoreRef(&score), tick, staff));
    Voice* first = staff->systemFirst ? staff->systemFirst : staff;
    Voice* last = staff->systemLast ? staff->systemLast : staff;
    // The start values are crossed, so top stays greater than bottom when no staff of the line is
    // visible.
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (Voice* s = first; s; s = s->nextStaff) {
        if (s->isVisible()) {
            int32_t lineBottom = 0;
            const int32_t lineTop = s->staffTop(lineBottom);
            top = std::min(top, s->staffToDeviceY(lineTop));
            bottom = std::max(bottom, s->staffToDeviceY(lineBottom));
        }
        // Tested after the staff was measured, so that the last one counts too, and also when it
        // is hidden.
        if (s == last)
            break;
    }
    if (top > bottom)
        return URect();
    // The bottom line itself is inside the cursor.
    return URect(x - kWidth / 2, top, x - kWidth / 2 + kWidth, bottom + 1);
}

URect ScoreStepCursor::toggle(Score& score, int32_t tick)
{
    const auto at = std::find(ticks_.begin(), ticks_.end(), tick);
    if (at != ticks_.end())
        ticks_.erase(at);
    else
        ticks_.push_back(tick);
    return rectAt(score, tick);
}

URect ScoreStepCursor::show(Score& score, int32_t tick, bool on)
{
    // Toggling only on a difference keeps a repeated show from taking the cursor away.
    return shownAt(tick) == on ? URect() : toggle(score, tick);
}

bool ScoreStepCursor::shownAt(int32_t tick) const { return std::find(ticks_.begin(), ticks_.end(), tick) != ticks_.end(); }

void ScoreStepCursor::draw(Score& score, UDrawDevice& device, const URect& update) const
{
    if (ticks_.empty())
        return;
    device.setBrush(UBrush(currentControlScheme().getPen(kPen).color));
    for (const int32_t tick : ticks_) {
        URect rect = rectAt(score, tick);
        if (rect.intersect(update))
            device.fillRect(rect);
    }
}

} // namespace lumetra
