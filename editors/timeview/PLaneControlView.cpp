/*
 * Draws a lane's header and turns mouse presses on it into lane actions for the time edit
 * controller. A press activates the unit; a double-click opens the lane in its own window or, with
 * the option key, cuts it; a press that moves far enough becomes a drag with a sprite marking the
 * drop place. Actions that rearrange lanes are posted, because they can destroy the header while
 * its own mouse handler is still running.
 */
#include "editors/timeview/PLaneControlView.h"

#include <cstdlib>

#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// What the drag sprite shows: the line over the own lane or the band over another one.
struct DragMark {
    int32_t color = PLaneControlView::kOwnLaneColor;
    int32_t thickness = PLaneControlView::kOwnLaneLine;
};

void paintDragMark(UDrawPort& port, USprite& sprite)
{
    // The user data is the address of the mark in dragLane, read at each paint, so a changed
    // colour or thickness shows at the next draw. The mark has to outlive the sprite.
    const auto* mark = reinterpret_cast<const DragMark*>(sprite.getUserData());
    const URect& r = sprite.getRect();
    const int32_t middle = r.top + r.getHeight() / 2;
    port.setBrushColor(mark->color);
    // The bottom is the top plus the thickness, so odd values are not rounded away: middle 105 and
    // thickness 3 fill 104 to 107.
    port.fillRect(URect(r.left, middle - mark->thickness / 2, r.right, middle - mark->thickness / 2 + mark->thickness));
}

FMessage* laneAction(const char* name, PEditUnitController* unit)
{
    // The caller gets the one reference: it is released after a direct offer and left to the
    // messenger after a post.
    auto* message = new FMessage(kActionPerform);
    message->setObject("Action", new GAction("Edit", name), 1);
    message->setObject("Controller", unit, 2);
    return message;
}

} // namespace

PLaneControlView::PLaneControlView(const URect& rect, PEditUnitController* unit)
    : UView(rect, "LaneHeader"), unit_(unit), active_(unit && unit->isActiveUnit())
{
}

void PLaneControlView::setActive(bool on)
{
    active_ = on;
    invalidateAll();
}

void PLaneControlView::draw(const URect& area)
{
    {
        // The inner block ends this port before the base class draws with its own.
        UDrawPort port(this);
        URect local;
        getLocalRect(local);
        port.setBrushColor(0);
        port.fillRect(local);
        // Drawn after the fill, which would otherwise cover the frame.
        if (active_) {
            UPen pen(kActiveFrameColor);
            pen.width = kActiveFrameWidth;
            port.setPen(pen);
            port.frameRect(local);
        }
    }
    UView::draw(area);
}

bool PLaneControlView::onMouseDown(const UPoint& where)
{
    UController* application = UController::getController();
    if (!unit_ || !application)
        return UView::onMouseDown(where);
    // Read before activate(), so the keys are those held at the click.
    const uint32_t modifiers = application->getModifiers();
    // What the click performs at once may take the lane away with this header.
    retain();
    unit_->activate();
    GEditController* controller = unit_->getController();
    // With shift held, a double-click is treated like a single press and can start a drag.
    if (application->isDoubleClick() && !(modifiers & UKeyCode::kShift)) {
        if (controller) {
            if (modifiers & UKeyCode::kOption) {
                // Cutting destroys this header: the controller does it on a later pass.
                FMessenger::getMessenger()->post(controller, laneAction("Cut EditLane", unit_));
            } else {
                FMessage* message = laneAction("OwnWindow", unit_);
                // Runs at once and may remove this header from its parent; the reference taken
                // above keeps the object valid until the end.
                offerMessage(controller, message);
                message->release();
            }
        }
    } else {
        const UPoint start = where;
        // Waits to see whether the press becomes a drag: moving more than kDragSlop on either axis
        // starts it, releasing the button ends the wait. Events go on being handled through
        // runOnce meanwhile.
        while (getMouseButtons()) {
            UPoint mouse;
            getMousePosition(mouse);
            if (std::abs(mouse.x - start.x) > kDragSlop || std::abs(mouse.y - start.y) > kDragSlop) {
                dragLane(where);
                break;
            }
            if (!application->runOnce())
                break;
        }
    }
    // No parent means the action took the header out of its window, so the base handler is left
    // out. This is checked before release(), which may delete the object.
    const bool handled = getParent() ? UView::onMouseDown(where) : true;
    release();
    return handled;
}

void PLaneControlView::dragLane(const UPoint& where)
{
    auto* controller = unit_->getTimeEditController();
    UWindow* window = getWindow();
    UController* application = UController::getController();
    if (!controller || !window || !application)
        return;
    UView* container = controller->getLaneContainer();
    if (!container)
        return;
    const int32_t own = controller->laneIndexOf(unit_);
    // The container's corner in window coordinates. The sprite is drawn on the window, while lanes
    // are looked up in the container, so each mark position adds this offset.
    UPoint origin;
    container->localToWindow(origin);
    const int32_t width = container->getWidth();
    DragMark mark;
    auto markRect = [&](int32_t y) {
        // Centres the sprite on y at its full height: a height of 9 at y 50 gives 46 to 55.
        return URect(origin.x, y - kDragSpriteHeight / 2, origin.x + width, y - kDragSpriteHeight / 2 + kDragSpriteHeight);
    };
    // Where the mark goes for a point of the container, and over which lane.
    auto target = [&](const UPoint& inContainer, int32_t& index) {
        UView* lane = controller->laneAt(inContainer, index);
        // Over its own lane or none, the thin line follows the pointer, showing that a release
        // here moves nothing.
        if (!lane || index == own) {
            mark = DragMark{kOwnLaneColor, kOwnLaneLine};
            return origin.y + inContainer.y;
        }
        mark = DragMark{kOtherLaneColor, kOtherLaneBand};
        // The band sits where the lane would land. With own index 2, lane 0 is marked at its top
        // edge and lane 4 at its bottom edge.
        return origin.y + (index < own ? lane->getFrame().top : lane->getFrame().bottom);
    };
    UPoint mouse = where;
    // Header coordinates reach the container by way of the window, here and for each later mouse
    // position.
    localToWindow(mouse);
    container->windowToLocal(mouse);
    int32_t index = -1;
    int32_t y = target(mouse, index);
    const URect first = markRect(y);
    USprite* sprite =
        new USprite(first, int32_t(0), &paintDragMark, first.topLeft(), reinterpret_cast<uintptr_t>(&mark));
    URect visible;
    window->getLocalRect(visible);
    {
        UDrawPort port(window);
        sprite->show(port, visible);
    }
    while (getMouseButtons()) {
        if (!application->runOnce())
            break;
        getMousePosition(mouse);
        localToWindow(mouse);
        container->windowToLocal(mouse);
        // Besides the place, this call updates index and the mark that the sprite paints.
        const int32_t next = target(mouse, index);
        if (next == y)
            continue;
        y = next;
        UDrawPort port(window);
        // The mark may change with the place: drawn again from its new rect.
        sprite->hide(port);
        sprite->setPosition(markRect(y).topLeft());
        sprite->show(port, visible);
    }
    {
        UDrawPort port(window);
        // Taken off the window before the sprite is released and the mark goes out of scope.
        sprite->hide(port);
    }
    sprite->release();
    // Released outside the lanes or on the lane itself: nothing to move.
    if (index < 0 || index == own)
        return;
    FMessage* message = laneAction("Move EditLane", unit_);
    message->setInt("NewIndex", index);
    // Carried out on a later pass, when the mouse handler that called this has finished with the
    // header.
    FMessenger::getMessenger()->post(controller, message);
}

void registerLaneControlClasses()
{
    registerClass<PLaneControlView>(UView::classRecord(), &createDefaultInstance<PLaneControlView>);
}

} // namespace lumetra
