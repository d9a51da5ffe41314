#include "ui/windows/UDocWindow.h"

#include "foundation/object/FClass.h"
#include "ui/windows/UController.h"
#include "ui/windows/UServerWindows.h"

namespace lumetra {

UDocWindow::UDocWindow(const URect& frame, uint32_t style, const char* name) : UWindow(frame, style, name)
{
    setWindowRef(newServerWindow(ui::WindowClass::document, getStyle(), frame, name));
    if (UController* controller = UController::getController())
        controller->addDocumentWindow(this);
    updateFrame();
    updateBounds();
}

UDocWindow::~UDocWindow()
{
    onDetached(nullptr);
    disposeServerWindow(*this);
}

void registerDocWindowClass() { registerClass<UDocWindow>(UWindow::classRecord(), nullptr); }

} // namespace lumetra
