/*
 * Holds a window's geometry and its backing pixels. The frame, title bar and boxes are computed
 * from the content rect, attributes and collapsed state on each call, so they cannot go stale, and
 * partAt tests a point against them. The server changes the private state directly and has to call
 * resizeWorld when the content size changes.
 */
#include "platform/ui/Window.h"

#include "platform/raster/CopyBits.h"

#include <algorithm>

namespace lumetra::ui {

Window::Window(WindowServer& server, WindowClass windowClass, uint32_t attributes, const Rect& content)
    : server_(server), class_(windowClass), attributes_(attributes), content_(content)
{
    resizeWorld(content.width(), content.height());
}

// Keeps the overlap at the top left: going from 300x200 to 200x250 keeps 200x200 and leaves the
// rest white. The port's state and clip carry over but its visible region does not, so the server
// sets that again. References to the old port die with the old world.
void Window::resizeWorld(int width, int height)
{
    // A world is at least one pixel, so that a port always has a map under it.
    auto world = std::make_unique<raster::GWorld>(std::max(1, width), std::max(1, height), 32);
    world->pixelMap().clear(0xFF); // opaque white until the program draws
    if (world_) {
        const Rect keep = raster::sect(world_->pixelMap().bounds(), world->pixelMap().bounds());
        raster::copyBits(world_->pixelMap(), world->pixelMap(), keep, keep, raster::CopyMode::SrcCopy);
        world->port().setState(world_->port().state());
        world->port().setClip(world_->port().clip());
    }
    world_ = std::move(world);
}

Rect Window::structureRect() const
{
    if (has(kWindowPlain))
        return collapsed_ ? Rect{} : content_;
    if (collapsed_)
        return titleBarRect();
    // Content (100, 100) to (300, 200) gives a structure of (99, 80) to (301, 201).
    return raster::rect(content_.left - 1, content_.top - kTitleBarHeight, content_.right + 1, content_.bottom + 1);
}

Rect Window::titleBarRect() const
{
    if (has(kWindowPlain))
        return Rect{};
    return raster::rect(content_.left - 1, content_.top - kTitleBarHeight, content_.right + 1, content_.top);
}

namespace {
Rect box(int left, int top) { return raster::rect(left, top, left + 12, top + 12); }
} // namespace

Rect Window::closeBoxRect() const
{
    if (!has(kWindowCloseBox) || has(kWindowPlain))
        return Rect{};
    return box(content_.left + 6, content_.top - 16);
}

Rect Window::zoomBoxRect() const
{
    if (!has(kWindowZoomBox) || has(kWindowPlain))
        return Rect{};
    return box(content_.right - 18, content_.top - 16);
}

Rect Window::collapseBoxRect() const
{
    if (!has(kWindowCollapseBox) || has(kWindowPlain))
        return Rect{};
    // Takes the zoom box's place when there is none, else sits 12 pixels to its left.
    return box(content_.right - (has(kWindowZoomBox) ? 36 : 18), content_.top - 16);
}

Rect Window::growBoxRect() const
{
    if (!has(kWindowResizable) || collapsed_)
        return Rect{};
    return raster::rect(content_.right - kGrowBoxSize, content_.bottom - kGrowBoxSize, content_.right, content_.bottom);
}

// Order matters: the boxes lie inside the title bar and the grow box inside the content, so the
// smaller area is tested first.
int16_t Window::partAt(int h, int v) const
{
    if (!structureRect().contains(h, v))
        return -1;
    if (has(kWindowPlain))
        return inContent;
    if (titleBarRect().contains(h, v)) {
        if (closeBoxRect().contains(h, v))
            return inGoAway;
        if (zoomBoxRect().contains(h, v))
            return zoomed_ ? inZoomIn : inZoomOut;
        if (collapseBoxRect().contains(h, v))
            return inCollapseBox;
        return inDrag;
    }
    if (growBoxRect().contains(h, v))
        return inGrow;
    if (content_.contains(h, v))
        return inContent;
    return inDrag; // the border
}

} // namespace lumetra::ui
