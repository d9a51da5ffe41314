/*
 * Turns the margin of a view into resize handles for its window. A local point is reduced to zone
 * bits, which pick the cursor on mouse enter and the edges to move on mouse down. The mouse down
 * handler keeps control until the button is released, setting the window's frame and letting
 * updates run as the mouse moves.
 */
#include "ui/windows/USizingBorder.h"

#include "foundation/object/FClass.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

USizingBorder::~USizingBorder() = default;

uint32_t USizingBorder::zonesAt(const UPoint& where) const
{
    const int32_t w = getFrame().getWidth(), h = getFrame().getHeight();
    uint32_t zones = 0;
    // With the zone 5 wide and a width of 100, x from 0 to 4 is left and 96 and up is right; 95 is
    // neither. A corner sets one bit from each pair.
    if (where.x < kZone)
        zones |= kLeft;
    else if (where.x > w - kZone)
        zones |= kRight;
    if (where.y < kZone)
        zones |= kTop;
    else if (where.y > h - kZone)
        zones |= kBottom;
    return zones;
}

int32_t USizingBorder::cursorFor(uint32_t zones)
{
    const bool side = zones & (kLeft | kRight);
    const bool end = zones & (kTop | kBottom);
    if (side && end)
        return ((zones & kLeft) && (zones & kTop)) || ((zones & kRight) && (zones & kBottom)) ? kDiagonalDownCursor
                                                                                            : kDiagonalUpCursor;
    if (side)
        return kHorizontalCursor;
    if (end)
        return kVerticalCursor;
    return -1;
}

bool USizingBorder::onMouseEnter(const UPoint& where)
{
    const int32_t cursor = cursorFor(zonesAt(where));
    if (cursor < 0)
        return false;
    setCursor(UCursor::getThemeCursor(cursor));
    return true;
}

bool USizingBorder::onMouseDown(const UPoint& where)
{
    UWindow* window = getWindow();
    UController* controller = UController::getController();
    const uint32_t zones = zonesAt(where);
    if (!window || !window->isInWindow() || !controller || zones == 0)
        return false;
    const URect start = window->getFrame();
    URect limits;
    window->getSizeLimits(limits);
    // The limits arrive packed in a rectangle: the minimum in left and top, the maximum in right
    // and bottom.
    const int32_t minWidth = limits.left, minHeight = limits.top, maxWidth = limits.right, maxHeight = limits.bottom;
    UPoint origin, last;
    controller->getMousePosition(origin);
    last = origin;
    // Updates handled inside the loop can run other code, so both objects are held until it ends.
    retain();
    window->retain();
    while (controller->stillDown()) {
        UPoint mouse;
        controller->getMousePosition(mouse);
        if (mouse == last) {
            controller->processUpdates();
            continue;
        }
        // Every pass measures from the press and applies the whole distance to the starting frame,
        // so a pass cut off by the limits leaves no error for the next one.
        const int32_t dx = mouse.x - origin.x, dy = mouse.y - origin.y;
        URect r = start;
        if (zones & kLeft)
            r.left = start.left + dx;
        else if (zones & kRight)
            r.right = start.right + dx;
        if (zones & kTop)
            r.top = start.top + dy;
        else if (zones & kBottom)
            r.bottom = start.bottom + dy;
        // The edge being dragged gives way to the limits; the opposite one stays.
        auto limitWidth = [&](int32_t width) {
            if (zones & kLeft)
                r.left = r.right - width;
            else
                r.right = r.left + width;
        };
        auto limitHeight = [&](int32_t height) {
            if (zones & kTop)
                r.top = r.bottom - height;
            else
                r.bottom = r.top + height;
        };
        // Dragging the left edge of a window from 100 to 300 by 80 gives a width of 120; with a
        // minimum of 150 the left edge goes back to 150 and the right stays at 300.
        if (r.getWidth() < minWidth)
            limitWidth(minWidth);
        else if (r.getWidth() > maxWidth)
            limitWidth(maxWidth);
        if (r.getHeight() < minHeight)
            limitHeight(minHeight);
        else if (r.getHeight() > maxHeight)
            limitHeight(maxHeight);
        window->setFrame(r, true);
        last = mouse;
        controller->processUpdates();
    }
    window->release();
    release();
    return true;
}

void registerSizingBorderClasses()
{
    registerClass<USizingBorder>(UView::classRecord(), &createDefaultInstance<USizingBorder>);
}

} // namespace lumetra
