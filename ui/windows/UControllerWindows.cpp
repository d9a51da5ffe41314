// The controller's window side: registering windows in the desktop's planes, the active
// window, the keyboard focus, the modal loops and sessions, and the application going to
// the background and back.

#include "platform/ui/Toolbox.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

ui::Window* nativeOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

bool hasNative(UWindow* window)
{
    // The server is only asked once it is known to exist, and a reference it does not own counts
    // as no native window, so nativeOf is used behind this check.
    return window && window->getWindowRef() && ui::WindowServer::hasInstance() &&
           ui::server().owns(nativeOf(window));
}

// The plane a window of this kind lives in; -1 for none.
int32_t planeOfKind(const UWindow* window)
{
    // Tested top to bottom; document windows and dialogs share one plane, and a kind that is not
    // listed yields -1, which removeWindow takes to mean no successor.
    if (window->isA("UDocWindow") || window->isA("UDialog"))
        return UDesktop::kDocumentPlane;
    if (window->isA("UPanel"))
        return UDesktop::kFloatingPlane;
    if (window->isA("UFullScreenWindow"))
        return UDesktop::kFullScreenPlane;
    if (window->isA("UPopupWindow"))
        return UDesktop::kPopUpPlane;
    return -1;
}

} // namespace

// --- Registration -------------------------------------------------------------------------

namespace {
// The front document window loses its highlight and focus to the window that comes to the
// front of the plane, which is highlighted.
bool addToFront(UDesktop* desktop, UWindow* window, int32_t plane)
{
    if (!window)
        return false;
    // The front window is looked up before the new one is added, since afterwards the lookup could
    // find the new one. It is the front document window even when the new window goes to the
    // full-screen plane.
    if (UWindow* front = desktop->getFrontDocumentWindow()) {
        UController::hideToolTip();
        front->setHilite(false);
        front->onFocusLost();
    }
    desktop->addWindow(window, plane);
    window->setHilite(true);
    return true;
}
} // namespace

bool UController::addDocumentWindow(UWindow* window)
{
    if (window && !window->isA("UPopupWindow"))
        deactivatePopupWindows();
    return addToFront(desktop_, window, UDesktop::kDocumentPlane);
}

bool UController::addDialogWindow(UWindow* window) { return addToFront(desktop_, window, UDesktop::kDocumentPlane); }

bool UController::addFullScreenWindow(UWindow* window)
{
    return addToFront(desktop_, window, UDesktop::kFullScreenPlane);
}

bool UController::addPanel(UWindow* window)
{
    // Unlike addToFront, this takes neither highlight nor focus from the front document window.
    desktop_->addWindow(window, UDesktop::kFloatingPlane);
    return window != nullptr;
}

bool UController::addPopupWindow(UWindow* window)
{
    desktop_->addWindow(window, UDesktop::kPopUpPlane);
    return window != nullptr;
}

bool UController::removeWindow(UWindow* window)
{
    if (!window)
        return false;
    if (!window->isA("UPopupWindow"))
        deactivatePopupWindows();
    const int32_t plane = planeOfKind(window);
    window->onFocusLost();
    if (plane >= 0)
        desktop_->getPlane(plane)->removeChild(window);
    // A window of no known kind may still have been put somewhere by hand.
    desktop_->removeWindow(window);
    // During a quit no successor is highlighted or activated. Otherwise the first window left in
    // the same plane steps up, and one that is already active is highlighted without a second
    // activation.
    if (isInQuit() || plane < 0)
        return true;
    if (UWindow* front = desktop_->getPlane(plane)->getFirstWindow()) {
        front->setHilite(true);
        if (front != activeWindow_)
            front->onWindowActivated();
    }
    return true;
}

void UController::selectWindow(UWindow* window)
{
    // A modal dialog is left alone, unless it is a sheet among the document windows.
    const bool inDocumentPlane = window && desktop_->getPlaneOf(window) == UDesktop::kDocumentPlane;
    if (!window || (window->isA("UModalDialog") && !inDocumentPlane))
        return;
    if (window->isA("UPanel")) {
        UWindow* front = desktop_->getFrontPanel();
        if (front != window) {
            if (front)
                front->onFocusLost();
            if (hasNative(window))
                ui::BringToFront(nativeOf(window));
            desktop_->getPanelPlane()->bringChildToFront(window);
        }
    } else if (window->isA("UDocWindow") || window->isA("UDialog") || inDocumentPlane) {
        // The old front window is deactivated before the new one is activated, because
        // setActiveWindow clears activeWindow_ on any deactivation. The native order and the
        // plane's order are changed together to keep them in step.
        UWindow* front = desktop_->getFrontDocumentWindow();
        if (front != window) {
            if (front) {
                if (hasNative(front))
                    ui::HiliteWindow(nativeOf(front), false);
                front->onFocusLost();
                front->onWindowDeactivated();
            }
            if (hasNative(window)) {
                ui::BringToFront(nativeOf(window));
                ui::HiliteWindow(nativeOf(window), true);
            }
            desktop_->getDocumentPlane()->bringChildToFront(window);
            window->onWindowActivated();
        } else if (window != activeWindow_) {
            window->onWindowActivated();
        }
    }
    window->handleUpdateEvent();
    if (!(window->getStyle() & UWindow::kStyleNoAutoFocus))
        focusWindow(window);
}

void UController::setActiveWindow(UWindow* window, bool active)
{
    // Pop-up and full-screen windows neither take nor clear activeWindow_ here.
    if (window && (window->isA("UPopupWindow") || window->isA("UFullScreenWindow")))
        return;
    // Any other deactivation clears the field, whichever window is passed, so a late one from the
    // old window would wipe out the new active window.
    if (!active) {
        activeWindow_ = nullptr;
        return;
    }
    activeWindow_ = window;
    // A window without automatic focus comes forward without taking it.
    if (window && !(window->getStyle() & UWindow::kStyleNoAutoFocus))
        focusWindow(window);
}

bool UController::isFrontWindow(UWindow* window) const
{
    // While runModal is looping every window counts as front, even a null one.
    if (modalLoopRunning_)
        return true;
    if (!window)
        return false;
    if (window->isA("UPanel"))
        return desktop_->getFrontPanel() == window;
    if (window->isA("UFullScreenWindow"))
        return desktop_->getFrontFullScreenWindow() == window;
    return desktop_->getFrontDocumentWindow() == window;
}

void UController::deactivatePopupWindows()
{
    for (UWindow* window : desktop_->getWindows(UDesktop::kPopUpPlane)) {
        // A handler may take other pop-ups down with it, so each is looked up in the plane before
        // it is called.
        if (!desktop_->getPopupPlane()->containsWindow(window))
            continue;
        // One that closes when it loses activation closes itself here.
        window->onWindowDeactivated();
    }
}

void UController::forgetWindow(UWindow* window)
{
    if (activeWindow_ == window)
        activeWindow_ = nullptr;
    if (modalSession_ == window)
        modalSession_ = nullptr;
    forgetView(window);
}

// --- Focus --------------------------------------------------------------------------------

void UController::setFocusView(UView* view)
{
    if (!view)
        return;
    UWindow* window = view->getWindow();
    if (window) {
        // Stored in the window first, since focusWindow reads the view back from it. During a
        // layout restore focusWindow returns early, so the view is remembered there but the focus
        // does not move.
        window->setFocusView(view);
        focusWindow(window);
        return;
    }
    // A view outside any window (a view tested on its own) takes the focus directly.
    if (view == focus_)
        return;
    if (UView* old = focus_) {
        focus_ = nullptr;
        old->onFocusLost();
    }
    focus_ = view;
    view->onFocusGained();
}

void UController::focusWindow(UWindow* window)
{
    // While a layout restores its windows the focus stays where it is.
    if (!window || UWindowManager::isRestoring())
        return;
    // The window is told even if its focus view already has the focus, and before that view is
    // read, so a choice made in the handler counts.
    window->onFocusGained();
    UView* view = window->getFocusView();
    // A null view goes on: the old view still loses the focus and focus_ ends up null.
    if (view == focus_ && view)
        return;
    UView* old = focus_;
    if (old) {
        focus_ = nullptr;
        if (old->getWindow()) {
            if (!old->isUpdateDeferred())
                old->drawFocusFrame(false);
            old->onFocusLost();
        }
    }
    if (!view)
        return;
    focus_ = view;
    view->onFocusGained();
    if (!view->isUpdateDeferred())
        view->drawFocusFrame(true);
}

void UController::suspendFocus()
{
    UView* old = focus_;
    // Stored even when null, so resumeFocus cannot bring back a view from an earlier suspension.
    rememberedFocus_ = old;
    if (!old)
        return;
    // Cleared first: the window's forgetting its focus view asks the controller again.
    focus_ = nullptr;
    if (UWindow* window = old->getWindow()) {
        window->setFocusView(nullptr);
        old->drawFocusFrame(false);
        old->onFocusLost();
    }
}

void UController::resumeFocus()
{
    focus_ = rememberedFocus_;
    if (focus_ && focus_->isShown()) {
        focus_->onFocusGained();
        focus_->drawFocusFrame(true);
    }
}

void UController::setEditView(UView* view)
{
    UView* previous = editView_;
    editView_ = view;
    // Only clearing the edit view goes further: focus and remembered focus pointing at it are
    // dropped without onFocusLost, so resumeFocus cannot return to it. Swapping in another view
    // leaves both alone.
    if (view || !previous)
        return;
    if (focus_ == previous)
        focus_ = nullptr;
    if (rememberedFocus_ == previous)
        rememberedFocus_ = nullptr;
}

void UController::endEdit(UWindow* window)
{
    if (!editView_ || (window && editView_->getWindow() != window))
        return;
    UView* edit = editView_;
    edit->onFocusLost();
    editView_ = nullptr;
}

// --- Modal loops --------------------------------------------------------------------------

namespace {
void unhiliteForModal(UController& c, UDesktop* desktop)
{
    if (UWindow* front = desktop->getFrontDocumentWindow()) {
        front->setHilite(false);
        front->onFocusLost();
    }
    c.setCursor(nullptr, nullptr);
    if (UWindow* panel = desktop->getFrontPanel())
        panel->setHilite(false);
}

void rehiliteAfterModal(UController& c, UDesktop* desktop)
{
    // Undoes unhiliteForModal. setActiveWindow also hands back the focus, unless the window's
    // style declines it.
    if (UWindow* front = desktop->getFrontDocumentWindow()) {
        front->setHilite(true);
        c.setActiveWindow(front, true);
    }
    if (UWindow* panel = desktop->getFrontPanel())
        panel->setHilite(true);
}
} // namespace

bool UController::runModal(UWindow* dialog)
{
    // A pause left on would make mouseDown swallow the clicks meant for the dialog.
    setMouseTrackingPaused(false);
    hideToolTip();
    unhiliteForModal(*this, desktop_);
    if (dialog && menuBar_)
        menuBar_->setBlocked(true);
    // Loops nest through this copy. endModal clears the one shared flag, which ends the inner
    // loop; putting back true afterwards lets the outer loop go on, and only the outermost run
    // unblocks the menu bar.
    const bool outer = modalLoopRunning_;
    if (dialog) {
        desktop_->addWindow(dialog, UDesktop::kModalPlane);
        dialog->show();
    }
    UPoint where;
    getMousePosition(where);
    updateMouseOver(where);
    modalLoopRunning_ = true;
    if (dialog)
        focusWindow(dialog);
    // A quit request waits until the loop has ended.
    while (modalLoopRunning_)
        runOnce();
    if (dialog) {
        hideToolTip();
        dialog->onFocusLost();
        desktop_->getModalPlane()->removeChild(dialog);
    }
    modalLoopRunning_ = outer;
    if (!outer && dialog && menuBar_)
        menuBar_->setBlocked(false);
    rehiliteAfterModal(*this, desktop_);
    return true;
}

void UController::endModal(UWindow* dialog)
{
    // This only clears the flag; runModal leaves its loop once the current runOnce returns and
    // then removes the dialog itself.
    modalLoopRunning_ = false;
    if (dialog && dialog == activeWindow_)
        activeWindow_ = nullptr;
}

// Unlike runModal this does not loop: it returns at once, and until endModalSession the set
// modalSession_ makes mouseDown and mouseUp ignore other windows and updateMouseOver do nothing.
bool UController::beginModalSession(UWindow* dialog)
{
    desktop_->addWindow(dialog, UDesktop::kModalPlane);
    modalSession_ = dialog;
    setMouseTrackingPaused(false);
    hideToolTip();
    setCursor(nullptr, nullptr);
    if (dialog && menuBar_)
        menuBar_->setBlocked(true);
    UPoint where;
    getMousePosition(where);
    updateMouseOver(where);
    return true;
}

void UController::endModalSession(UWindow* dialog)
{
    // Cleared first, or the updateMouseOver call at the end would return without doing anything.
    modalSession_ = nullptr;
    if (dialog) {
        hideToolTip();
        dialog->onFocusLost();
    }
    // A session ended inside a running modal loop leaves the menu bar blocked for that loop.
    if (menuBar_ && !modalLoopRunning_)
        menuBar_->setBlocked(false);
    if (UWindow* front = desktop_->getFrontDocumentWindow()) {
        front->setHilite(true);
        setActiveWindow(front, true);
    }
    if (dialog)
        desktop_->getModalPlane()->removeChild(dialog);
    UPoint where;
    getMousePosition(where);
    updateMouseOver(where);
}

// --- Application in front -----------------------------------------------------------------

void UController::setApplicationActive(bool active)
{
    UApplication* application = application_ ? application_ : UApplication::getApplication();
    if (!application)
        return;
    // On a switch in either direction the view holding the mouse gets a leave and a release, so a
    // press under way is ended even if the real release goes to another application. The point (0,
    // 0) is a filler, not the mouse position.
    if (mouseOver_) {
        mouseOver_->onMouseLeave(UPoint(0, 0));
        mouseOver_->onMouseUp(UPoint(0, 0));
    }
    // Set before the calls below, so code they run sees the new state through isApplicationActive.
    inFront_ = active;
    application->setActive(active);
    if (active)
        resumeFocus();
    else
        suspendFocus();
}

bool UController::isApplicationActive()
{
    UController* c = getController();
    return c && c->inFront_;
}

} // namespace lumetra
