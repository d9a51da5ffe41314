#include "ui/windows/UWindowDragger.h"

#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
UWindowDragger* gDragger = nullptr;

UPoint mouseNow()
{
    UPoint where;
    if (UController* c = UController::getController())
        c->getMousePosition(where);
    return where;
}

bool primaryDown()
{
    UController* c = UController::getController();
    return c && c->getClickButton() == 1;
}
} // namespace

UWindowDragger::UWindowDragger() { gDragger = this; }

UWindowDragger::~UWindowDragger()
{
    if (gDragger == this)
        gDragger = nullptr;
}

UWindowDragger* UWindowDragger::getInstance() { return gDragger; }

uint32_t UWindowDragger::edgesAt(const UPoint& where, int32_t width, int32_t height)
{
    // Five pixels on each side of an edge: columns -5 to 4 for the left edge, width - 5 to
    // width + 4 for the right one.
    const auto near = [](int32_t value, int32_t edge) { return value >= edge - kEdgeDistance && value < edge + kEdgeDistance; };
    const bool alongX = where.x >= -kEdgeDistance && where.x < width + kEdgeDistance;
    const bool alongY = where.y >= -kEdgeDistance && where.y < height + kEdgeDistance;
    uint32_t edges = 0;
    if (alongY && near(where.x, 0))
        edges |= kLeft;
    if (alongY && near(where.x, width))
        edges |= kRight;
    if (alongX && near(where.y, 0))
        edges |= kTop;
    if (alongX && near(where.y, height))
        edges |= kBottom;
    return edges;
}

bool UWindowDragger::resizesAtEdges(const UWindow* window)
{
    const uint32_t style = window->getStyle();
    return (style & UWindow::kStyleFrameless) && (style & UWindow::kStyleResizable) && !window->isMaximized();
}

bool UWindowDragger::mouseEnter(UWindow* window, const UPoint& where)
{
    if (!window || !resizesAtEdges(window))
        return false;
    return edgesAt(where, window->getWidth(), window->getHeight()) != 0;
}

bool UWindowDragger::mouseDown(UWindow* window)
{
    // A release that reached no window (over the menu bar) left the last drag open.
    window_ = nullptr;
    edges_ = 0;
    if (!window || !primaryDown())
        return false;
    // Where the click was, not where the mouse has gone since: the offset is the click's.
    UPoint mouse;
    UController::getController()->getMouseDownPosition(mouse);
    if (resizesAtEdges(window)) {
        UPoint local = mouse;
        window->globalToLocal(local);
        if (const uint32_t edges = edgesAt(local, window->getWidth(), window->getHeight())) {
            window_ = window;
            edges_ = edges;
            start_ = mouse;
            startFrame_ = window->getFrame();
            return true;
        }
    }
    if ((window->getStyle() & UWindow::kStyleDragByBackground) && !window->isMaximized()) {
        window_ = window;
        edges_ = 0;
        offset_ = UPoint::subtract(window->getPosition(), mouse);
        return true;
    }
    return false;
}

void UWindowDragger::drag(UWindow* window)
{
    if (!window || window != window_)
        return;
    const UPoint mouse = mouseNow();
    UWindow::setUncheckedPlacement(true);
    if (edges_ == 0) {
        window->setPosition(UPoint(mouse.x + offset_.x, mouse.y + offset_.y));
    } else {
        const int32_t dx = mouse.x - start_.x;
        const int32_t dy = mouse.y - start_.y;
        URect frame = startFrame_;
        if (edges_ & kLeft)
            frame.left += dx;
        if (edges_ & kRight)
            frame.right += dx;
        if (edges_ & kTop)
            frame.top += dy;
        if (edges_ & kBottom)
            frame.bottom += dy;
        // A resize never turns the window inside out; the size limits do the rest.
        if (frame.right < frame.left + 1)
            (edges_ & kLeft) ? frame.left = frame.right - 1 : frame.right = frame.left + 1;
        if (frame.bottom < frame.top + 1)
            (edges_ & kTop) ? frame.top = frame.bottom - 1 : frame.bottom = frame.top + 1;
        window->setFrame(frame, true);
    }
    UWindow::setUncheckedPlacement(false);
}

void UWindowDragger::mouseUp(UWindow* window)
{
    if (window == window_) {
        window_ = nullptr;
        edges_ = 0;
    }
}

} // namespace lumetra
