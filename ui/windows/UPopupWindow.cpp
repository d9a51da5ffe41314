/*
 * Builds a window backed by an overlay window of the server, gives it the scheme's background
 * brush and enters it with the controller; the destructor disposes of the server window. Server,
 * scheme and controller are each optional, and a missing one only skips its step.
 */
#include "ui/windows/UPopupWindow.h"

#include "foundation/object/FClass.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

URect usable(const URect& frame) { return frame.getWidth() == 0 || frame.getHeight() == 0 ? URect(50, 50, 100, 100) : frame; }

} // namespace

UPopupWindow::UPopupWindow(const URect& frame, uint32_t style, const char* name) : UWindow(usable(frame), style, name)
{
    const URect at = usable(frame);
    if (ui::WindowServer::hasInstance())
        setWindowRef(ui::WindowServer::instance().newWindow(
            ui::WindowClass::overlay, ui::kWindowPlain, raster::rect(at.left, at.top, at.right, at.bottom),
            name ? name : ""));
    if (UScheme* scheme = UScheme::getCurrentScheme())
        setBackgroundBrush(scheme->getBrush(kBackgroundBrush));
    if (UController* controller = UController::getController())
        controller->addPopupWindow(this);
    updateFrame();
    updateBounds();
}

UPopupWindow::~UPopupWindow()
{
    // Detaching comes first, while the server window still exists; the owns test then keeps a
    // window the server has already dropped from being disposed again.
    onDetached(nullptr);
    auto* native = static_cast<ui::Window*>(getWindowRef());
    if (native && ui::WindowServer::hasInstance() && ui::WindowServer::instance().owns(native))
        ui::WindowServer::instance().disposeWindow(native);
}

void UPopupWindow::onWindowDeactivated()
{
    // Nothing is touched after close on this path, and the base handling is skipped.
    if (getState() & kStateCloseOnDeactivate)
        close();
    else
        UWindow::onWindowDeactivated();
}

void registerPopupWindowClasses()
{
    registerClass<UPopupWindow>(UWindow::classRecord(), &createDefaultInstance<UPopupWindow>);
}

} // namespace lumetra
