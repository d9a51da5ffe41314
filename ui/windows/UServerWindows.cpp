/*
 * Translates between UWindow and the window server: style bits become server attributes when a
 * window is made, and a window is disposed only while the server exists and still owns it.
 */
#include "ui/windows/UServerWindows.h"

#include "ui/windows/UWindow.h"

namespace lumetra {

ui::Window* newServerWindow(ui::WindowClass windowClass, uint32_t style, const URect& frame, const char* title)
{
    if (!ui::WindowServer::hasInstance())
        return nullptr;
    uint32_t attributes = 0;
    if (style & UWindow::kStyleResizable)
        attributes |= ui::kWindowResizable;
    if (style & UWindow::kStyleCloseBox)
        attributes |= ui::kWindowCloseBox;
    if (style & UWindow::kStyleZoomBox)
        attributes |= ui::kWindowZoomBox;
    if (style & UWindow::kStyleCollapseBox)
        attributes |= ui::kWindowCollapseBox;
    if (style & UWindow::kStyleFrameless)
        attributes |= ui::kWindowPlain;
    return ui::WindowServer::instance().newWindow(
        windowClass, attributes, raster::rect(frame.left, frame.top, frame.right, frame.bottom), title ? title : "");
}

void disposeServerWindow(UWindow& window)
{
    auto* native = static_cast<ui::Window*>(window.getWindowRef());
    // The pointer is looked up with owns before it is used, so a window the server has already
    // dropped, or a null reference, is left alone.
    if (native && ui::WindowServer::hasInstance() && ui::WindowServer::instance().owns(native))
        ui::WindowServer::instance().disposeWindow(native);
}

} // namespace lumetra
