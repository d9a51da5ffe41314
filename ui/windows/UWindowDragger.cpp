#include "ui/windows/UWindowDragger.h"

#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <algorithm>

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

bool collapsed(const UWindow* window) { return window->isMaximized(); }
} // namespace

UWindowDragger::UWindowDragger() { gDragger = this; }

UWindowDragger::~UWindowDragger()
{
    if (gDragger == this)
        gDragger = nullptr;
}

UWindowDragger* UWindowDragger::getInstance() { return gDragger; }

void UWindowDragger::zoneAt(const UPoint& where, int32_t width, int32_t height, int32_t& hx, int32_t& hy)
{
    hx = where.x < kEdgeDistance ? -1 : (where.x > width - kEdgeDistance ? 1 : 0);
    hy = where.y < kEdgeDistance ? -1 : (where.y > height - kEdgeDistance ? 1 : 0);
}

int32_t UWindowDragger::cursorFor(int32_t hx, int32_t hy)
{
    if (hx != 0 && hy != 0)
        return hx == hy ? kCursorMainDiagonal : kCursorOtherDiagonal;
    if (hx != 0)
        return kCursorHorizontal;
    if (hy != 0)
        return kCursorVertical;
    return 0;
}

bool UWindowDragger::resizesAtEdges(const UWindow* window)
{
    const uint32_t style = window->getStyle();
    return (style & UWindow::kStyleFrameless) && (style & UWindow::kStyleResizable) && !collapsed(window);
}

bool UWindowDragger::setZoneCursor(UWindow* window, int32_t hx, int32_t hy)
{
    const int32_t number = cursorFor(hx, hy);
    if (number == 0)
        return false;
    window->setCursor(UCursor::getThemeCursor(number));
    return true;
}

bool UWindowDragger::hover(UWindow* window, const UPoint& where)
{
    if (!window || !resizesAtEdges(window))
        return false;
    int32_t hx = 0;
    int32_t hy = 0;
    zoneAt(where, window->getFrame().getWidth(), window->getFrame().getHeight(), hx, hy);
    return setZoneCursor(window, hx, hy);
}

bool UWindowDragger::mouseDown(UWindow* window)
{
    // A release that reached no window (over the menu bar) left the last move open.
    moving_ = false;
    window_ = nullptr;
    UController* controller = UController::getController();
    if (!window || !controller || controller->getClickButton() != 1)
        return false;
    // Where the click was, not where the mouse has gone since the press was queued.
    UPoint press;
    controller->getMouseDownPosition(press);
    if (resizesAtEdges(window)) {
        UPoint local = press;
        window->globalToLocal(local);
        int32_t hx = 0;
        int32_t hy = 0;
        zoneAt(local, window->getFrame().getWidth(), window->getFrame().getHeight(), hx, hy);
        if ((hx != 0 || hy != 0) && trackFrom(window, hx, hy, press))
            return true;
    }
    if ((window->getStyle() & UWindow::kStyleDragByBackground) && !collapsed(window)) {
        moveFrom(window, press);
        return true;
    }
    return false;
}

void UWindowDragger::beginMove(UWindow* window) { moveFrom(window, mouseNow()); }

void UWindowDragger::moveFrom(UWindow* window, const UPoint& mouse)
{
    grabOffset_ = UPoint::subtract(window->getPosition(), mouse);
    window_ = window;
    moving_ = true;
}

void UWindowDragger::drag(UWindow* window)
{
    if (!moving_ || !window || window != window_)
        return;
    UPoint mouse = mouseNow();
    const URect& desktop = UDesktop::getDesktopRect();
    if (!desktop.isEmpty()) {
        mouse.x = std::clamp(mouse.x, desktop.left, desktop.right);
        mouse.y = std::clamp(mouse.y, desktop.top, desktop.bottom);
    }
    UWindow::setUncheckedPlacement(true);
    window->setPosition(UPoint(mouse.x + grabOffset_.x, mouse.y + grabOffset_.y));
    UWindow::setUncheckedPlacement(false);
}

void UWindowDragger::endMove(UWindow*)
{
    moving_ = false;
    window_ = nullptr;
}

bool UWindowDragger::trackResize(UWindow* window, int32_t hx, int32_t hy)
{
    return trackFrom(window, hx, hy, mouseNow());
}

bool UWindowDragger::trackFrom(UWindow* window, int32_t hx, int32_t hy, const UPoint& origin)
{
    if (!window || (hx == 0 && hy == 0))
        return false;
    UController* controller = UController::getController();
    if (!controller)
        return false;
    const URect start = window->getFrame();
    URect limits; // minimum width, minimum height, maximum width, maximum height
    window->getSizeLimits(limits);
    UPoint last = origin;
    while (controller->stillDown()) {
        const UPoint mouse = mouseNow();
        if (mouse == last)
            continue;
        const int32_t dx = mouse.x - origin.x;
        const int32_t dy = mouse.y - origin.y;
        URect frame = start;
        if (hx < 0)
            frame.left = start.left + dx;
        else if (hx > 0)
            frame.right = start.right + dx;
        if (hy < 0)
            frame.top = start.top + dy;
        else if (hy > 0)
            frame.bottom = start.bottom + dy;
        // The limits move the dragged edge and keep the opposite one.
        const auto limit = [](int32_t& low, int32_t& high, bool lowDragged, int32_t minimum, int32_t maximum) {
            const int32_t size = high - low;
            int32_t wanted = size;
            if (size < minimum)
                wanted = minimum;
            else if (maximum > 0 && size > maximum)
                wanted = maximum;
            if (wanted == size)
                return;
            if (lowDragged)
                low = high - wanted;
            else
                high = low + wanted;
        };
        if (hx != 0)
            limit(frame.left, frame.right, hx < 0, limits.left, limits.right);
        if (hy != 0)
            limit(frame.top, frame.bottom, hy < 0, limits.top, limits.bottom);
        window->setFrame(frame, true);
        last = mouse;
        controller->processUpdates();
        setZoneCursor(window, hx, hy);
    }
    window->setCursor(nullptr);
    return true;
}

} // namespace lumetra
