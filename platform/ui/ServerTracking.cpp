// The window tracking loops: the title-bar boxes, dragging and growing. Each polls the
// button and the pointer until the button is released, showing its feedback as it goes.
#include "platform/ui/WindowServer.h"

#include <algorithm>
#include <optional>

namespace lumetra::ui {

namespace {

// The pixels an outline's frame covers: its four one-pixel edges.
template <typename Mark>
void markEdges(const Rect& r, Mark mark)
{
    // Right and bottom are exclusive: a rectangle from 0 to 10 both ways marks rows 0 and 9 and
    // columns 0 and 9.
    mark(raster::rect(r.left, r.top, r.right, r.top + 1));
    mark(raster::rect(r.left, r.bottom - 1, r.right, r.bottom));
    mark(raster::rect(r.left, r.top, r.left + 1, r.bottom));
    mark(raster::rect(r.right - 1, r.top, r.right, r.bottom));
}

// Shows `next` in place of the outline `shown` (none: takes it away). Only the edges of the
// old outline and the new one are drawn again, not the desktop.
template <typename Mark>
void moveOutline(std::optional<Rect>& shown, const std::optional<Rect>& next, Mark mark)
{
    // A pointer at rest gives the same outline on each pass, so nothing is marked again.
    if (next == shown)
        return;
    if (shown)
        markEdges(*shown, mark);
    if (next)
        markEdges(*next, mark);
    shown = next;
}

} // namespace

// The press loop shared by trackGoAway and trackBox. The box shows as pressed only while the
// pointer is over it, and `inside` ends as the answer.
void WindowServer::trackPress(const Rect& box, raster::Point start, bool& inside)
{
    inside = box.contains(start.h, start.v);
    for (;;) {
        pressedBox_ = inside ? std::optional<Rect>(box) : std::nullopt;
        markDirty(box);
        if (!stillDown())
            break;
        const raster::Point p = mouse();
        inside = box.contains(p.h, p.v);
    }
    // The place at the end of the press decides: sliding off the box and letting go there gives
    // false, sliding back on first gives true.
    inside = box.contains(mouse_.h, mouse_.v);
    pressedBox_.reset();
    markDirty(box);
    flush();
}

bool WindowServer::trackGoAway(Window* window, raster::Point start)
{
    // A window without a close box has an empty rectangle here, and the press is not tracked.
    if (!owns(window) || window->closeBoxRect().isEmpty())
        return false;
    bool inside = false;
    trackPress(window->closeBoxRect(), start, inside);
    return inside;
}

bool WindowServer::trackBox(Window* window, raster::Point start, int16_t part)
{
    if (!owns(window))
        return false;
    // Any part other than inCollapseBox is tracked as the zoom box.
    const Rect box = part == inCollapseBox ? window->collapseBoxRect() : window->zoomBoxRect();
    if (box.isEmpty())
        return false;
    bool inside = false;
    trackPress(box, start, inside);
    return inside;
}

void WindowServer::dragWindow(Window* window, raster::Point start, const Rect& bounds)
{
    if (!owns(window))
        return;
    // Read before the loop, so letting go of Command during the drag does not change the outcome.
    const bool keepBehind = (modifiers() & cmdKey) != 0;
    auto clampTo = [&](raster::Point p) {
        // Empty bounds mean no limit. They must also not reach std::clamp, which needs its low end
        // no greater than its high end.
        if (bounds.isEmpty())
            return p;
        return raster::pt(std::clamp<int>(p.h, bounds.left, bounds.right - 1),
                          std::clamp<int>(p.v, bounds.top, bounds.bottom - 1));
    };
    // The start is clamped like each later point, so a press outside the bounds begins with a zero
    // offset and the outline does not jump.
    const raster::Point from = clampTo(start);
    raster::Point to = from;
    const Rect s = window->structureRect();
    auto mark = [this](const Rect& r) { markDirty(r); };
    for (;;) {
        // Offset from the frame as it was at the press, not from the last outline, so the steps
        // never add up.
        Rect outline = raster::offsetRect(s, to.h - from.h, to.v - from.v);
        // An outline that overlaps the menu bar is pushed down to its lower edge: with the bar
        // ending at 20 and the outline's top at 12, it moves down 8. One wholly to the left or
        // right of the bar may go higher.
        if (outline.top < menuBarRect().bottom && outline.right > menuBarRect().left && outline.left < menuBarRect().right)
            outline = raster::offsetRect(outline, 0, menuBarRect().bottom - outline.top);
        moveOutline(outline_, outline, mark);
        if (!stillDown())
            break;
        to = clampTo(mouse());
    }
    to = clampTo(mouse_);
    moveOutline(outline_, std::nullopt, mark);
    // A title bar under the menu bar could not be grabbed again: the window stops below it.
    const Rect moved = raster::offsetRect(s, to.h - from.h, to.v - from.v);
    // The same correction as for the outline, applied to the pointer's travel, so the window lands
    // where the outline last stood.
    const Rect bar = menuBarRect();
    if (moved.top < bar.bottom && moved.right > bar.left && moved.left < bar.right)
        to.v = int16_t(to.v + bar.bottom - moved.top);
    // A plain click on the title bar moves nothing but still selects the window below, unless
    // Command was held.
    if (to != from)
        moveWindow(window, window->content_.left + to.h - from.h, window->content_.top + to.v - from.v);
    if (!keepBehind)
        selectWindow(window);
    flush();
}

int32_t WindowServer::growWindow(Window* window, raster::Point start, const Rect& limits)
{
    if (!owns(window))
        return 0;
    const Rect c = window->content_;
    // `limits` is not a place: left and top are the least width and height, right and bottom the
    // greatest. The minimum is at least 1 and the maximum at least the minimum, as std::clamp
    // requires. A 200-wide content dragged 50 to the right with a right limit of 220 gives 220.
    auto sizeAt = [&](raster::Point p) {
        const int minW = std::max<int>(1, limits.left), minH = std::max<int>(1, limits.top);
        const int maxW = std::max<int>(minW, limits.right), maxH = std::max<int>(minH, limits.bottom);
        return std::pair<int, int>{std::clamp(c.width() + p.h - start.h, minW, maxW),
                                   std::clamp(c.height() + p.v - start.v, minH, maxH)};
    };
    std::pair<int, int> size{c.width(), c.height()};
    auto mark = [this](const Rect& r) { markDirty(r); };
    for (;;) {
        // The outline is the whole frame: a plain window is just its content, others add the title
        // bar above and a one-pixel border.
        moveOutline(outline_,
                    window->has(kWindowPlain)
                        ? raster::rect(c.left, c.top, c.left + size.first, c.top + size.second)
                        : raster::rect(c.left - 1, c.top - kTitleBarHeight, c.left + size.first + 1, c.top + size.second + 1),
                    mark);
        if (!stillDown())
            break;
        size = sizeAt(mouse());
    }
    size = sizeAt(mouse_);
    moveOutline(outline_, std::nullopt, mark);
    flush();
    // Zero says the size did not change. The window itself is not resized here; the caller applies
    // the answer.
    if (size.first == c.width() && size.second == c.height())
        return 0;
    // Height in the high word, width in the low one: 300 wide by 200 high is 200 * 65536 + 300 =
    // 13107500.
    return int32_t(uint32_t(size.second) << 16 | uint32_t(size.first));
}

} // namespace lumetra::ui
