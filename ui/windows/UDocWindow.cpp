/*
 * Creates document windows on the window server and keeps the desktop's document plane in step
 * with activation. The constructor settles on a usable frame, makes the server window and then
 * reports to the controller. Later activation moves the window to the front of its plane and
 * focuses it, and destruction detaches before it disposes of the server window.
 */
#include "ui/windows/UDocWindow.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UServerWindows.h"

namespace lumetra {

namespace {

URect frameOrDefault(const URect& frame)
{
    // A frame empty in either direction is replaced whole: 0, 0, 0, 300 becomes 50, 50, 500, 400,
    // and nothing of the caller's position is kept.
    if (frame.getWidth() > 0 && frame.getHeight() > 0)
        return frame;
    return URect(UDocWindow::kDefaultLeft, UDocWindow::kDefaultTop, UDocWindow::kDefaultRight,
                 UDocWindow::kDefaultBottom);
}

// Plain windows are the server's frameless class (all content); overlays its overlay
// class; the rest document windows with the boxes of the style.
ui::Window* newDocumentServerWindow(uint32_t style, const URect& frame, const char* name)
{
    // Tested first, so a style with both bits set makes a frameless window, not an overlay.
    if (style & UWindow::kStyleFrameless)
        return newServerWindow(ui::WindowClass::document, UWindow::kStyleFrameless, frame, name);
    if (style & UDocWindow::kStyleOverlay)
        return newServerWindow(ui::WindowClass::overlay, 0, frame, name);
    return newServerWindow(ui::WindowClass::document, style, frame, name);
}

} // namespace

UDocWindow::UDocWindow(const URect& frame, uint32_t style, const char* name)
    : UWindow(frameOrDefault(frame), style, name)
{
    setStandardStateToScreen();
    // Attached before the updates and the controller's listing, so that they find a window with a
    // server window behind it.
    setWindowRef(newDocumentServerWindow(getStyle(), getFrame(), name));
    updateFrame();
    updateBounds();
    if (UController* controller = UController::getController())
        controller->addDocumentWindow(this);
    if (!(getStyle() & kStyleNoSchemeBackground))
        setWindowBackground(this, kBackgroundBrush);
}

UDocWindow::~UDocWindow()
{
    onDetached(nullptr);
    disposeServerWindow(*this);
}

void UDocWindow::onWindowActivated()
{
    UDesktop* desktop = UDesktop::getDesktop();
    // A window already in front skips the reordering and does not ask for the focus again.
    if (desktop && desktop->getFrontDocumentWindow() != this) {
        desktop->getDocumentPlane()->bringChildToFront(this);
        if (UController* controller = UController::getController())
            controller->focusWindow(this);
    }
    UWindow::onWindowActivated();
}

void UDocWindow::onWindowDeactivated() { UWindow::onWindowDeactivated(); }

bool UDocWindow::getFrameMargins(URect& out)
{
    out = URect(2, 25, 2, 2);
    return true;
}

void registerDocWindowClass() { registerClass<UDocWindow>(UWindow::classRecord(), &createDefaultInstance<UDocWindow>); }

} // namespace lumetra
