#include "ui/windows/UPopupWindow.h"

#include "foundation/object/FClass.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UController.h"

namespace lumetra {

UPopupWindow::UPopupWindow(const URect& frame, uint32_t style, const char* name) : UWindow(frame, style, name)
{
    if (ui::WindowServer::hasInstance())
        setWindowRef(ui::WindowServer::instance().newWindow(
            ui::WindowClass::overlay, ui::kWindowPlain, raster::rect(frame.left, frame.top, frame.right, frame.bottom),
            name ? name : ""));
    if (UController* controller = UController::getController())
        controller->addPopupWindow(this);
    updateFrame();
    updateBounds();
}

UPopupWindow::~UPopupWindow()
{
    onDetached(nullptr);
    auto* native = static_cast<ui::Window*>(getWindowRef());
    if (native && ui::WindowServer::hasInstance() && ui::WindowServer::instance().owns(native))
        ui::WindowServer::instance().disposeWindow(native);
}

void registerPopupWindowClasses()
{
    registerClass<UPopupWindow>(UWindow::classRecord(), &createDefaultInstance<UPopupWindow>);
}

} // namespace lumetra
