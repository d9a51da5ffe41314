// The controller's mouse routing: clicks into window content, their releases, and the one
// mouse-over view that claims the mouse between clicks.

#include "ui/windows/UController.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/ui/Toolbox.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
bool gToolTipsEnabled = true;
bool gBusyCursorForced = false;
// The platform's watch among the standard cursors.
constexpr int kWatchCursor = 4;
void (*gToolTipTracker)(UWindow*, const UPoint&) = nullptr;

// The busy-cursor service of the window server: the outermost showing forces the watch,
// its restore puts back the flag it found.
class ServerBusyCursor : public dialogs::BusyCursorBackend {
public:
    void show() override
    {
        // Calls nest: show, show, restore, restore takes depth_ through 1, 2, 1, 0, and only the
        // first and last step touch the flag. If the flag was already set, before_ is true and the
        // last restore leaves it set.
        if (depth_++ == 0) {
            before_ = UController::isBusyCursorForced();
            UController::setBusyCursorForced(true);
        }
    }
    void restore() override
    {
        // depth_ is tested before it is decremented, so a restore without a matching show changes
        // nothing.
        if (depth_ > 0 && --depth_ == 0)
            UController::setBusyCursorForced(before_);
    }

private:
    int32_t depth_ = 0;
    bool before_ = false;
};

void trackToolTip(UWindow* window, const UPoint& where)
{
    if (gToolTipsEnabled && gToolTipTracker && window->isActive())
        gToolTipTracker(window, where);
}
} // namespace

bool UController::areToolTipsEnabled() { return gToolTipsEnabled; }

void UController::setToolTipsEnabled(bool enabled) { gToolTipsEnabled = enabled; }

void UController::setToolTipTracker(void (*track)(UWindow*, const UPoint&)) { gToolTipTracker = track; }

void UController::setBusyCursorForced(bool forced)
{
    if (UController* controller = getController())
        controller->setBusyCursor(forced);
    else
        gBusyCursorForced = forced;
}

bool UController::isBusyCursorForced() { return gBusyCursorForced; }

void UController::setBusyCursor(bool on)
{
    if (on == isBusyCursorForced())
        return;
    gBusyCursorForced = on;
    // The flag is stored first, so updateMouseOver goes quiet even where no window server exists
    // to show the watch.
    if (!ui::WindowServer::hasInstance())
        return;
    if (on)
        ui::SetCursor(ui::standardCursor(kWatchCursor));
    else
        ui::SetCursor(cursor_ && cursor_->hasHandle() ? *cursor_->getHandle() : ui::arrowCursor());
}

void UController::installBusyCursorBackend(bool install)
{
    // Static, because the dialogs keep a pointer to it after this call. Removal happens only while
    // that pointer is still the installed one, so another backend is left in place.
    static ServerBusyCursor backend;
    if (install)
        dialogs::setBusyCursorBackend(&backend);
    else if (&dialogs::busyCursorBackend() == &backend)
        dialogs::setBusyCursorBackend(nullptr);
}

bool UController::setMouseTrackingPaused(bool paused)
{
    const bool previous = trackingPaused_;
    trackingPaused_ = paused;
    // Moves were dropped during the pause, so the view under the mouse is worked out afresh. The
    // flag is already clear here, since updateMouseOver returns at once while it is set.
    if (previous && !paused) {
        UPoint where;
        getMousePosition(where);
        updateMouseOver(where);
    }
    return previous;
}

bool UController::mouseDown(const UPoint& where)
{
    mouseDown_ = where;
    if (trackingPaused_)
        return true;
    hideToolTip();
    UWindow* window = desktop_->findWindowAt(where);
    UWindow* modal = desktop_->getModalDialog();
    // A click outside the modal dialog or session window is swallowed: true is returned and no
    // window sees it.
    if (!window || (modal && modal != window) || (modalSession_ && modalSession_ != window))
        return true;
    // A window with a sheet over it waits for the sheet, which comes to the front.
    if (UWindow* sheet = window->getSheet()) {
        sheet->bringToFront();
        return true;
    }
    if (!window->isActive())
        window->bringToFront();
    UPoint local = where;
    window->globalToLocal(local);
    return window->onMouseDown(local);
}

bool UController::mouseUp(const UPoint& where)
{
    if (trackingPaused_)
        return true;
    // The window under the mouse now gets the release, which need not be the one that took the
    // click.
    UWindow* window = desktop_->findWindowAt(where);
    // A modal dialog does not keep the release from the window under the mouse; a
    // modal session does.
    if (!window || (modalSession_ && modalSession_ != window))
        return true;
    UPoint local = where;
    window->globalToLocal(local);
    return window->onMouseUp(local);
}

bool UController::updateMouseOver(const UPoint& where)
{
    if (trackingPaused_ || gBusyCursorForced || modalSession_)
        return true;
    // While a modal dialog is up it is the only window considered, even with the mouse outside it,
    // so a view of another window gets its leave below.
    UWindow* window = desktop_->getModalDialog();
    if (!window)
        window = desktop_->findWindowAt(where);
    if (UView* over = mouseOver_; over && over->isShown()) {
        UPoint local = where;
        over->globalToLocal(local);
        URect visible;
        const bool inside = over->getVisibleRect(visible) && local.isInside(visible);
        if (inside && over->getWindow() == window) {
            UPoint inWindow = where;
            window->globalToLocal(inWindow);
            trackToolTip(window, inWindow);
            // A view that declines the move stays in mouseOver_, but the search below runs and may
            // give the mouse to another.
            if (over->onMouseMove(local))
                return true;
        } else {
            hideToolTip();
            if (!over->onMouseLeave(local) && over->onMouseMove(local))
                return true; // it keeps the mouse while it drags
            if (cursorOwner_ == over)
                setCursor(nullptr, nullptr);
            mouseOver_ = nullptr;
        }
    }
    if (!window || (window->getFlags() & UView::kDisabled))
        return true;
    UPoint local = where;
    window->globalToLocal(local);
    trackToolTip(window, local);
    if (window->onMouseEnter(local)) {
        mouseOver_ = window;
        return true;
    }
    UView* current = window;
    std::vector<UView*> children;
    for (;;) {
        UView* descend = nullptr;
        current->getChildren(children);
        // Later children are tried first. A leaf that declines lets its siblings have a turn; a
        // child with children of its own ends this level, and the search never comes back to the
        // siblings before it. A disabled child is skipped with all it contains.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            UView* child = *it;
            UPoint inChild = where;
            child->globalToLocal(inChild);
            if (!child->containsPoint(inChild) || (child->getFlags() & UView::kDisabled))
                continue;
            if (child->onMouseEnter(inChild)) {
                mouseOver_ = child;
                return true;
            }
            if (child->getChildCount() > 0) {
                descend = child;
                break;
            }
        }
        if (!descend)
            break;
        current = descend;
    }
    // Nothing claimed the mouse, so the cursor is reset, except on the last column and row: in a
    // window 200 wide, x from 0 to 198 passes and 199 leaves the cursor alone.
    if (local.x >= 0 && local.y >= 0 && local.x < window->getWidth() - 1 && local.y < window->getHeight() - 1)
        setCursor(nullptr, nullptr);
    return true;
}

} // namespace lumetra
