#include "ui/windows/UPopupWindow.h"

#include "foundation/object/FClass.h"
#include "ui/windows/UController.h"
#include "ui/windows/UServerWindows.h"

namespace lumetra {

UPopupWindow::UPopupWindow(const URect& frame, uint32_t flags, const char* title)
    : UWindow(frame, flags | kStyleFrameless, title)
{
    setWindowRef(newServerWindow(ui::WindowClass::overlay, getStyle(), frame, title));
    if (UController* controller = UController::getController())
        controller->addPopupWindow(this);
    updateFrame();
    updateBounds();
}

UPopupWindow::~UPopupWindow()
{
    onDetached(nullptr);
    disposeServerWindow(*this);
}

void registerPopupWindowClass() { registerClass<UPopupWindow>(UWindow::classRecord(), nullptr); }

} // namespace lumetra
