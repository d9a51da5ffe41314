#include "ui/windows/UWindow.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScreen.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowShape.h"

namespace lumetra {

UWindow::UWindow(const URect& frame, const char* name, WindowRef native)
    : UView(frame, name), native_(native), stateCache_(UPhysicalDrawDevice::initStateCache())
{
}

UWindow::~UWindow()
{
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->removeWindow(this);
    if (shape_)
        shape_->release();
    if (screen_)
        screen_->release();
    UPhysicalDrawDevice::forgetPort(port_);
}

void UWindow::setPort(raster::Port* port)
{
    if (port == port_)
        return;
    // The screen device drew into the old port.
    setScreenDevice(nullptr);
    UPhysicalDrawDevice::forgetPort(port_);
    port_ = port;
    stateCache_->clear();
}

void UWindow::setShape(UWindowShapeInterface* shape)
{
    if (shape) {
        shape->addRef();
        if (shape_)
            shape_->release();
        shape_ = shape;
        shape->attachToWindow(this);
        return;
    }
    if (!shape_)
        return;
    shape_->release();
    UWindowShape none;
    none.attachToWindow(this);
    shape_ = nullptr;
}

void UWindow::setUpdateDeferred(bool deferred)
{
    state_ = deferred ? (state_ | kStateUpdateDeferred) : (state_ & ~kStateUpdateDeferred);
}

UView* UWindow::getFocusView() const
{
    return focus_ && findFirstDescendantIf(&UView::isSameView, focus_) ? focus_ : nullptr;
}

void UWindow::setFocusView(UView* view)
{
    focus_ = view;
    if (view)
        return;
    UController* controller = UController::getController();
    if (controller && controller->getFocusView() && controller->getFocusView()->getWindow() == this)
        controller->suspendFocus();
}

void UWindow::setScreenDevice(UDrawDevice* device)
{
    if (device)
        device->retain();
    if (screen_)
        screen_->release();
    screen_ = device;
}

UDrawDevice* UWindow::getDrawDevice(UPoint&) const
{
    if (UDrawDevice* recorded = getRecordedDevice()) {
        recorded->retain();
        return recorded;
    }
    if (!screen_ && port_)
        screen_ = new UScreen(this);
    if (screen_)
        screen_->retain();
    return screen_;
}

bool UWindow::invalidate(const URect& area)
{
    // A rect join takes empty rects into account, so an empty area adds nothing here and
    // the first area replaces the empty one.
    if (area.isEmpty())
        return true;
    if (invalid_.isEmpty())
        invalid_ = area;
    else
        invalid_.join(area);
    return true;
}

void UWindow::validate(const URect& area)
{
    if (area.left <= invalid_.left && area.top <= invalid_.top && area.right >= invalid_.right &&
        area.bottom >= invalid_.bottom)
        invalid_ = URect();
}

bool UWindow::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    if (!controller || controller->getClickButton() != 4)
        return UView::onMouseDown(where);
    bool contextClicks = flags_ & kContextClicks;
    UView* innermost = this;
    UPoint inner = where;
    for (;;) {
        UView* hit = innermost->findViewAt(inner, false);
        if (hit == innermost)
            break;
        hit->parentToLocal(inner);
        innermost = hit;
        contextClicks = contextClicks || (hit->getFlags() & kContextClicks);
    }
    if (contextClicks && UView::onMouseDown(where))
        return true;
    return popUpContextMenu(innermost, inner);
}

// Context menus come with their own classes; until then a window offers none.
bool UWindow::popUpContextMenu(UView*, const UPoint&) { return false; }

void UWindow::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    if (shape_)
        shape_->windowResized(this);
}

bool UWindow::requestClose()
{
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->removeWindow(this);
    return true;
}

void registerWindowClasses() { registerClass<UWindow>(UView::classRecord(), nullptr); }

} // namespace lumetra
