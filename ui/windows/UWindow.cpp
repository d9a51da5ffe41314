/*
 * Joins a view tree to a native window of the platform's window server and keeps the two in step.
 * Opening restores the stored size and position once, shows the native window and activates it;
 * closing stores them again, closes the attached windows and gives up the window's own reference
 * last. With a server, geometry changes go to the native window first and are read back into the
 * frame and bounds. Update events draw through a screen device made for that one pass. Calls to
 * the server are guarded by a check that it exists, so a window can also live without one.
 */
#include "ui/windows/UWindow.h"

#include <algorithm>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/ui/Toolbox.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/UScreen.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowContent.h"
#include "ui/windows/UWindowDragger.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/UWindowOwner.h"
#include "ui/windows/UWindowShape.h"

namespace lumetra {

namespace {

// While true, setPosition leaves out the step that keeps a window on the desktop; the clamp to
// platform coordinates still applies.
bool gUncheckedPlacement = false;
// Set around the native resize in setSize. A nested setSize then leaves the native size alone and
// goes straight to the layout. One flag serves all windows.
bool gResizing = false;
void (*gOnlineHelp)(const char* topic) = nullptr;
bool gCloseDuringModal = false;

// The dirty area after an update: the empty union.
const URect kEmptyUnion(30000, 30000, -30000, -30000);

// Only a cast: it does not tell whether the server still owns the window, which is why many
// callers ask owns() as well.
ui::Window* nativeOf(UWindow::WindowRef ref) { return static_cast<ui::Window*>(ref); }

URect rectOf(const raster::Rect& r) { return URect(r.left, r.top, r.right, r.bottom); }

raster::Rect platformRect(const URect& r) { return raster::rect(r.left, r.top, r.right, r.bottom); }

// ui::server() is called only after this has answered true.
bool serverUp() { return ui::WindowServer::hasInstance(); }

UController* controller() { return UController::getController(); }

// The bar whose "Window" menu lists a window attached to `parent` (or a top-level one for
// null): with per-window menu bars the parent's own when it has one, else the installed bar.
UMenuBar* windowMenuBar(const UWindow* parent)
{
    UController* c = controller();
    if (!c)
        return nullptr;
    // Only this mode looks at the parent; in the others each window is listed in the installed
    // bar.
    if (c->getMode() == UController::kWindowMenuBars && parent && parent->getMenuBar())
        return parent->getMenuBar();
    return c->getMenuBar();
}

// The desktop's rectangle, or the window's own frame while no server shows windows.
URect desktopRect()
{
    if (serverUp())
        return UDesktop::getDesktopRect();
    // A default rectangle without a server: setSize finds it empty and then leaves out the desktop
    // limit.
    return URect();
}

} // namespace

// A checked cast that also takes null, so callers can pass getFirstChild() of a window without
// children.
UWindowContent* UWindowContent::contentOf(UView* view) { return dynamic_cast<UWindowContent*>(view); }

// --- Construction -------------------------------------------------------------------------

namespace {
// A window may be made where a gone receiver (a desktop) lived: posts to it are its own.
void enterAsLiveReceiver(const UWindow* window)
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->addLiveReceiver(window);
}
} // namespace

UWindow::UWindow() : UView(), limits_(0, 0, 0, 0), stateCache_(UPhysicalDrawDevice::initStateCache())
{
    enterAsLiveReceiver(this);
}

// Makes the view side only. Until setWindowRef attaches a native window, show() and hide() answer
// false and setSize does nothing.
UWindow::UWindow(const URect& frame, uint32_t style, const char* name)
    : UView(frame, name), stateCache_(UPhysicalDrawDevice::initStateCache())
{
    enterAsLiveReceiver(this);
    init(style);
}

UWindow::UWindow(const URect& frame, const char* name, WindowRef native)
    : UView(frame, name), stateCache_(UPhysicalDrawDevice::initStateCache())
{
    // init runs before the native window is attached, because setWindowRef replaces the given
    // frame with the native content rectangle when that is not empty.
    enterAsLiveReceiver(this);
    init(0);
    if (native)
        setWindowRef(native);
}

void UWindow::init(uint32_t style)
{
    // The view constructor sets kVisible. A window starts hidden, and show() would return at once
    // if the flag were still set.
    flags_ &= ~kVisible;
    // The four edges are not a place but limits: minimum width 80, minimum height 20, maximum
    // width and height 10000. See clampedSize.
    limits_ = URect(80, 20, 10000, 10000);
    style_ = (style & kStyleResizable) ? (style | kStyleGrowBox) : style;
    if (UScheme* scheme = UScheme::getCurrentScheme())
        background_ = scheme->getBrush(13);
}

UWindow::~UWindow()
{
    // No menu keeps an entry for a window that is gone.
    if (UMenuBar* bar = windowMenuBar(parentWindow_))
        bar->removeWindowItem(this);
    // The attached windows still listed go with the window.
    std::vector<UWindow*> attached;
    // The list is emptied first and each parent link cleared before the release, so that a child
    // destroyed here does not search and change the list being walked.
    attached.swap(attached_);
    for (UWindow* window : attached) {
        window->parentWindow_ = nullptr;
        window->release();
    }
    // Only the list entry goes. A release would count down a window that is already being
    // destroyed.
    if (parentWindow_) {
        auto& list = parentWindow_->attached_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The link is cleared before removeUse, so that a call coming back from the owner meets a
    // window without an owner.
    if (owner_) {
        UWindowOwner* owner = owner_;
        owner_ = nullptr;
        owner->removeUse();
    }
    if (shape_)
        shape_->release();
    if (UController* c = controller()) {
        if (c->getActiveWindow() == this)
            c->setActiveWindow(this, false);
        c->forgetWindow(this);
    }
    // The desktop is itself a window and must not be asked to remove itself.
    if (UDesktop* desktop = UDesktop::getDesktop(); desktop && desktop != this)
        desktop->removeWindow(this);
    if (menuBar_) {
        if (UController* c = controller())
            c->forgetMenuBar(menuBar_);
        menuBar_->release();
    }
    // The native window can outlive this object, so its back pointer is reset before the memory
    // goes.
    if (native_ && serverUp() && ui::server().owns(nativeOf(native_)))
        nativeOf(native_)->setRefCon(0);
    if (screen_)
        screen_->release();
    UPhysicalDrawDevice::forgetPort(port_);
}

void UWindow::setWindowRef(WindowRef native)
{
    // Null only drops the handle; frame and bounds keep their last values.
    native_ = native;
    if (!native)
        return;
    ui::Window* w = nativeOf(native);
    // The back pointer from the native window to this object; close() and the destructor reset it
    // to 0.
    w->setRefCon(reinterpret_cast<uintptr_t>(this));
    setPort(&w->port());
    updateFrame();
    updateBounds();
}

// --- Identity -----------------------------------------------------------------------------

bool UWindow::isOfKind(const char* className) const
{
    // Matches the window's own class or that of its first child, so a plain window can also be
    // found by the class of its content.
    if (!className)
        return false;
    if (isA(className))
        return true;
    UView* first = getFirstChild();
    return first && first->isA(className);
}

bool UWindow::hasName(const char* name) const { return name && getName().compare(name) == 0; }

bool UWindow::containsScreenPoint(const UPoint& where) const
{
    // The point is compared with frame_, so it is in the frame's coordinates, not local ones. A
    // collapsed window is never hit, whatever its frame.
    return isShown() && !isCollapsed() && where.isInside(frame_);
}

void UWindow::setOwner(UWindowOwner* owner)
{
    // The owner counts its windows: one use is taken here and given back when the owner changes or
    // the window is destroyed.
    if (owner_)
        owner_->removeUse();
    owner_ = owner;
    if (owner_)
        owner_->addUse();
}

// Without an owner the answer is 0, the value that lets close() go on to the pane.
int32_t UWindow::sendToOwner(FMessage* message) { return owner_ ? owner_->handleOwnerMessage(message) : 0; }

const CmStr& UWindow::getSettingsKey() const
{
    // The first call fixes the key, and a first child added later no longer changes it. The class
    // name of the first child is used when it is window content other than a plain UBaseView,
    // otherwise the window's own. A UWindow around a UBaseView therefore stores under "UWindow".
    if (!settingsKey_.isEmpty())
        return settingsKey_;
    UView* first = getFirstChild();
    if (first && UWindowContent::contentOf(first) && std::string_view(first->getClassName()) != "UBaseView")
        settingsKey_ = first->getClassName();
    else
        settingsKey_ = getClassName();
    return settingsKey_;
}

UWindowContent* UWindow::getPaneContent() const
{
    // Only a window with exactly one child has a pane in this sense. With two children, keys and
    // closing take the window's own path.
    return getChildCount() == 1 ? UWindowContent::contentOf(getFirstChild()) : nullptr;
}

// Unlike getPaneContent, this allows further children beside the first.
UWindowContent* UWindow::getFirstPane() const { return UWindowContent::contentOf(getFirstChild()); }

// --- Open and close -----------------------------------------------------------------------

bool UWindow::show()
{
    if (!native_)
        return false;
    // An open window is not restored, announced or activated a second time.
    if (flags_ & kVisible)
        return true;
    // A window a layout restores is not activated: the layout stacks them all at its end.
    const bool applyingLayout = UWindowManager::isRestoring();
    // Stored values are applied on the first opening only; showing the window again after hide()
    // keeps the place it has. The size comes first, because setPosition uses it to decide how far
    // the window may leave the desktop. A stored object of another class fails the cast and is
    // ignored.
    if (!(state_ & kStateRestored)) {
        const CmStr& key = getSettingsKey();
        if (style_ & kStyleKeepSize) {
            if (auto* size = dynamic_cast<UPoint*>(
                    FDefaultPool::getObject(key.text(), "Size", "UPoint", settingsVersion_)))
                setSize(*size);
        }
        if (style_ & kStyleKeepPosition) {
            if (auto* where = dynamic_cast<UPoint*>(
                    FDefaultPool::getObject(key.text(), "Location", "UPoint", settingsVersion_)))
                setPosition(*where);
        }
        state_ |= kStateRestored;
    }
    // hide() left updates deferred. They are let through again only when UView::show is done.
    if (state_ & kStateUpdateDeferred) {
        UView::show();
        setUpdateDeferred(false);
    } else {
        UView::show();
    }
    // The owner hears this before the native window is shown.
    if (owner_) {
        FMessage* message = new FMessage("Before Open");
        owner_->handleOwnerMessage(message);
        message->release();
    }
    if (serverUp())
        ui::ShowHide(nativeOf(native_), true);
    updateBounds();
    updateFrame();
    UController* c = controller();
    // A window that is already the active one is not activated again, so its owner gets no second
    // "On Activate".
    if (!applyingLayout && c && c->getActiveWindow() != this)
        onWindowActivated();
    if (c && c->getMode() != UController::kWindowMenuBars && menuBar_)
        c->invalidateMenus(menuBar_);
    // Document windows and dialogs are listed in the "Window" menu while they are open.
    if (UDesktop* desktop = UDesktop::getDesktop(); desktop && desktop->getPlaneOf(this) == UDesktop::kDocumentPlane)
        if (UMenuBar* bar = windowMenuBar(parentWindow_))
            bar->addWindowItem(this);
    return true;
}

bool UWindow::hide()
{
    if (!native_)
        return false;
    if (!(flags_ & kVisible))
        return true;
    // Without this bit the next update event chooses a focus view again, as on the first opening.
    // The deferral keeps update events from drawing until show() ends it.
    state_ &= ~kStateDrawn;
    state_ |= kStateUpdateDeferred;
    if (serverUp())
        ui::ShowHide(nativeOf(native_), false);
    updateBounds();
    updateFrame();
    UView::hide();
    return true;
}

void UWindow::setCloseDuringModal(bool on) { gCloseDuringModal = on; }

bool UWindow::canCloseDuringModal() { return gCloseDuringModal; }

namespace {
// While true, collapse() takes the attached windows along in both directions.
bool gCascadeCollapse = false;
} // namespace

void UWindow::setCascadeCollapse(bool on) { gCascadeCollapse = on; }

bool UWindow::isCascadeCollapse() { return gCascadeCollapse; }

bool UWindow::canClose()
{
    if (gCloseDuringModal)
        return true;
    // Without a controller there can be no modal loop to wait for, so closing is allowed.
    UController* c = controller();
    return !(c && (c->isModalLoopRunning() || c->getModalSessionDialog()));
}

bool UWindow::requestClose()
{
    // Asks the owner, then the attached windows, then the pane, and stops at the first refusal.
    // Attached windows that have closed by then stay closed.
    if (sheet_ || !canClose())
        return false;
    if (owner_) {
        FMessage* message = new FMessage(kCloseRequestMessage);
        message->setObject("Window", this, 0);
        const int32_t answer = owner_->handleOwnerMessage(message);
        message->release();
        // Only -1 is a veto; any other answer, 0 included, lets the closing go on.
        if (answer == -1)
            return false;
    }
    while (!attached_.empty()) {
        UWindow* first = attached_.front();
        if (!first->requestClose())
            return false;
        // A window that agreed but stayed would be asked for ever.
        if (!attached_.empty() && attached_.front() == first)
            return false;
    }
    // The pane decides how its window closes. True then means that the request was passed on, not
    // that the window is gone.
    if (UWindowContent* pane = getPaneContent()) {
        pane->closeWindow();
        return true;
    }
    // The object may be destroyed when close() returns, so no member may be used after it.
    close();
    return true;
}

void UWindow::close()
{
    // Whatever happens below, the window lives until the last step.
    retain();
    FMessage* beforeClose = new FMessage("Before Close");
    beforeClose->setObject("Window", this, 0);
    // The owner hears the message first, and the pane hears the same one only if the owner
    // answered 0.
    const int32_t answer = owner_ ? owner_->handleOwnerMessage(beforeClose) : 0;
    if (answer == 0)
        if (UWindowContent* pane = getPaneContent())
            pane->handleContentMessage(beforeClose);
    beforeClose->release();

    // Stored under the same key and version that show() reads, while frame and bounds still
    // describe the open window.
    const CmStr& key = getSettingsKey();
    if (style_ & kStyleKeepSize)
        FDefaultPool::setObject(key.text(), "Size", new UPoint(getWidth(), getHeight()), settingsVersion_);
    if (style_ & kStyleKeepPosition)
        FDefaultPool::setObject(key.text(), "Location", new UPoint(frame_.left, frame_.top), settingsVersion_);

    // This gives back the parent's reference; the one taken at the top keeps the window alive.
    if (parentWindow_)
        parentWindow_->detachWindow(this);
    while (!attached_.empty()) {
        UWindow* first = attached_.front();
        // close() gives up the child's own reference and its parent's. This extra one keeps the
        // pointer valid for the comparison and a possible detach afterwards.
        first->retain();
        first->close();
        // A window whose close left it listed is taken off here, so that the loop ends.
        if (!attached_.empty() && attached_.front() == first)
            detachWindow(first);
        first->release();
    }
    // The parent link is gone by now and detachWindow has cleared the entry in the parent's bar,
    // so this covers the installed bar.
    if (UMenuBar* bar = windowMenuBar(nullptr))
        bar->removeWindowItem(this);
    FDependencies::getTable().flushDeferred(nullptr);
    onFocusLost();
    UController* c = controller();
    // An edit view inside this window must give up the focus before the controller lets the window
    // go.
    if (c && c->getEditView() && c->getEditView()->getWindow() == this)
        c->suspendFocus();
    if (c)
        c->removeWindow(this);
    else if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->removeWindow(this);
    // A message still waiting for this window would arrive after its release.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (native_ && serverUp()) {
        // The back pointer goes first, so that hiding the native window no longer leads back to
        // this object.
        nativeOf(native_)->setRefCon(0);
        ui::ShowHide(nativeOf(native_), false);
    }
    // The window's own reference, then the one taken above.
    release();
    release();
}

void UWindow::onWindowActivated()
{
    // The controller is told first, so that the owner and the views reached by activate() already
    // find the new active window there.
    if (UController* c = controller())
        c->setActiveWindow(this, true);
    activate(true);
}

void UWindow::onWindowDeactivated()
{
    if (UController* c = controller())
        c->setActiveWindow(this, false);
    activate(false);
}

bool UWindow::activate(bool active)
{
    if (owner_) {
        FMessage* message = new FMessage("On Activate");
        message->setInt("State", active ? 1 : 0);
        owner_->handleOwnerMessage(message);
        message->release();
    }
    // A copy is walked, because show() runs owner code that could attach or detach windows and so
    // change the list.
    for (UWindow* window : std::vector<UWindow*>(attached_))
        if (window->getStyle() & kStyleFollowsParent)
            active ? window->show() : window->hide();
    return UView::activate(active);
}

void UWindow::setHilite(bool hilite)
{
    if (native_ && serverUp())
        ui::HiliteWindow(nativeOf(native_), hilite);
    setFlag(kHilited, hilite);
}

void UWindow::bringToFront()
{
    // Without a collapse box, collapsing means hiding, so the window has to be shown again before
    // it can be selected.
    if (!(style_ & kStyleCollapseBox) && (state_ & kStateHiddenCollapsed))
        collapse(false);
    if (UController* c = controller())
        c->selectWindow(this);
}

bool UWindow::isActive()
{
    UController* c = controller();
    return c && c->isFrontWindow(this);
}

// --- Drawing ------------------------------------------------------------------------------

void UWindow::setUpdateDeferred(bool deferred)
{
    state_ = deferred ? (state_ | kStateUpdateDeferred) : (state_ & ~kStateUpdateDeferred);
}

void UWindow::handleUpdateEvent()
{
    if (!isShown())
        return;
    UController* c = controller();
    // The first pass after opening gives the front document window a focus view, unless it still
    // has a valid one. The state bit set in drawContent keeps this from happening at each update.
    if (!(state_ & kStateDrawn) && !(style_ & kStyleNoAutoFocus)) {
        UDesktop* desktop = UDesktop::getDesktop();
        if (desktop && desktop->getFrontDocumentWindow() == this) {
            if (!getFocusView())
                if (UView* first = findFirstFocusableView())
                    setFocusView(first);
            if (c)
                c->focusWindow(this);
        }
    }
    // Neither BeginUpdate nor the reset of invalid_ has happened yet, so the dirty area waits for
    // a later event.
    if (state_ & kStateUpdateDeferred)
        return;
    ui::Window* w = nativeOf(native_);
    const bool platform = serverUp() && ui::server().owns(w);
    URect area;
    if (platform) {
        ui::BeginUpdate(w);
        // The pass must draw into the native window's current port. When it has changed, setPort
        // also drops the screen device made for the old one.
        setPort(&w->port());
        // What the update may draw: the pending area within the visible one (the port's
        // region during the update), so that a pass with nothing pending draws nothing.
        area = rectOf(w->isUpdating() ? w->port().visibleRegion().bounds() : w->visibleRegion().bounds());
    } else {
        getLocalRect(area);
    }
    // A screen device already held is put aside for the pass and put back at its end. Meanwhile
    // getDrawDevice hands out the new one, clipped to the update area, unless a recorded device is
    // set.
    UDrawDevice* own = screen_;
    screen_ = nullptr;
    if (!area.isEmpty() && port_) {
        UScreen* device = new UScreen(this);
        screen_ = device;
        device->setClipRect(area);
        // The background is erased before any content is drawn. With kStyleNoErase and no theme
        // background this is left out, and old pixels stay wherever the content does not draw.
        if (style_ & kStyleThemeBackground) {
            UDrawPort port(this);
            UBrush dialog = background_;
            port.setBrush(dialog);
            port.eraseRect(area);
        } else if (!(style_ & kStyleNoErase)) {
            UDrawPort port(this);
            port.setBrush(background_);
            port.eraseRect(area);
        }
        drawContent(area);
        screen_ = nullptr;
        device->release();
    } else if (!area.isEmpty()) {
        // Without a port no screen device is made, but the content is still called, so views with
        // a device of their own can draw.
        drawContent(area);
    }
    screen_ = own;
    if (platform)
        ui::EndUpdate(w);
    invalid_ = kEmptyUnion;
}

void UWindow::drawContent(const URect& area)
{
    // Set before drawing, so that an update event arriving meanwhile does not repeat the
    // first-time focus step.
    state_ |= kStateDrawn;
    drawBackground(area);
    UView::draw(area);
}

void UWindow::setPort(raster::Port* port)
{
    // An unchanged port keeps the screen device and the state cache, so calling this before each
    // update costs little.
    if (port == port_)
        return;
    // The screen device drew into the old port.
    setScreenDevice(nullptr);
    UPhysicalDrawDevice::forgetPort(port_);
    port_ = port;
    stateCache_->clear();
}

void UWindow::setScreenDevice(UDrawDevice* device)
{
    // The new device is retained before the old one is released, so passing the device already
    // held does not destroy it.
    if (device)
        device->retain();
    if (screen_)
        screen_->release();
    screen_ = device;
}

UDrawDevice* UWindow::getDrawDevice(UPoint&) const
{
    // Ends the search up the parent chain: the recorded device comes first, then the screen
    // device, made on first use if there is a port. The offset stays as it came, because the
    // window's local origin is the device's own. A device answered here carries a reference for
    // the caller.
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
    // The dirty area is one enclosing rectangle: (0, 0, 10, 10) and (50, 50, 60, 60) join to (0,
    // 0, 60, 60). The native window is given each area separately.
    if (invalid_.isEmpty())
        invalid_ = area;
    else
        invalid_.join(area);
    if (native_ && serverUp() && ui::server().owns(nativeOf(native_)))
        ui::InvalWindowRect(nativeOf(native_), platformRect(area));
    return true;
}

void UWindow::validate(const URect& area)
{
    // One rectangle cannot lose a part, so it is cleared only when the area covers it wholly. With
    // (10, 10, 50, 50) dirty, validating (0, 0, 60, 60) clears it, while (0, 0, 30, 60) changes
    // nothing here.
    if (area.left <= invalid_.left && area.top <= invalid_.top && area.right >= invalid_.right &&
        area.bottom >= invalid_.bottom)
        invalid_ = URect();
    if (native_ && serverUp() && ui::server().owns(nativeOf(native_)))
        ui::ValidWindowRect(nativeOf(native_), platformRect(area));
}

// --- Shape, menus, name, messages ---------------------------------------------------------

void UWindow::setShape(UWindowShapeInterface* shape)
{
    // The new shape is referenced before the old one is released, so setting the shape already
    // held keeps it alive.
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
    // A plain shape is attached in place of the removed one. It lives only in this block, so
    // shape_ must not keep it.
    UWindowShape none;
    none.attachToWindow(this);
    shape_ = nullptr;
}

void UWindow::setMenuBar(UMenuBar* bar)
{
    // Setting the same bar again must stop here: the steps below release the old bar before they
    // retain the new one.
    if (bar == menuBar_)
        return;
    if (menuBar_) {
        menuBar_->remove();
        if (UController* c = controller())
            c->forgetMenuBar(menuBar_);
        menuBar_->release();
    }
    menuBar_ = bar;
    if (bar) {
        bar->retain();
        bar->install();
    }
}

void UWindow::setName(const char* name)
{
    UView::setName(name);
    if (native_ && serverUp() && ui::server().owns(nativeOf(native_)))
        ui::SetWTitle(nativeOf(native_), name ? name : "");
    if (UMenuBar* bar = windowMenuBar(parentWindow_))
        bar->updateWindowItem(this);
    // Hint 1 is also sent when a window is attached or detached: dependents of the desktop learn
    // that their lists of windows are out of date.
    if (UDesktop* desktop = UDesktop::getDesktop(); desktop && desktop != this)
        desktop->changed(1);
}

void UWindow::notifyOwner3()
{
    FMessage* message = new FMessage(kNotify3Message);
    sendToOwner(message);
    message->release();
}

void UWindow::notifyOwner4()
{
    FMessage* message = new FMessage(kNotify4Message);
    sendToOwner(message);
    message->release();
}

bool UWindow::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UController::kMenuCommandMessage)) {
        auto* item = dynamic_cast<UMenuItem*>(message->getObject("MenuItem"));
        // The entry must have a negative tag and this window as its target; anything else is
        // refused and does not reach the owner.
        if (item && item->getTag() < 0 && item->getTarget() == this) {
            bringToFront();
            return true;
        }
        // Another window's entry: refused.
        return false;
    }
    if (message->is("Activate")) {
        bringToFront();
        return 1;
    }
    if (message->is("closeWindow")) {
        requestClose();
        return 1;
    }
    if (message->is("ModelCompare")) {
        // Only the answer 1 ends the search; otherwise the message goes on to the owner.
        if (UWindowContent* pane = getFirstPane(); pane && pane->handleContentMessage(message) == 1)
            return 1;
    }
    // What the window does not handle itself goes to the owner's object, or to the owner directly
    // when it has no object. Without an owner the base class answers.
    if (!owner_)
        return CmObject::handleMessage(message);
    if (CmObject* object = owner_->getOwnerObject())
        return object->handleMessage(message);
    return owner_->handleOwnerMessage(message);
}

// --- Input --------------------------------------------------------------------------------

bool UWindow::onMouseDown(const UPoint& where)
{
    UController* c = controller();
    if (!c)
        return UView::onMouseDown(where);
    // The pause also guards against re-entry: a click that arrives while another is being handled
    // finds tracking paused and is not given to the views. The earlier state is put back
    // afterwards.
    const bool wasPaused = c->setMouseTrackingPaused(true);
    bool handled = false;
    if (!wasPaused) {
        // A click outside the view being edited ends the editing first, and the redrawing this
        // causes is done before any view sees the click.
        if (UView* edit = c->getEditView(); edit && edit->getWindow() == this && findViewAt(where, true) != edit) {
            c->suspendFocus();
            c->processUpdates();
        }
        if (c->getClickButton() == 4) {
            bool contextClicks = flags_ & kContextClicks;
            UView* innermost = this;
            UPoint inner = where;
            // Goes down one level at a time, so that `inner` ends up in the innermost view's
            // coordinates and the flags of each view on the way are seen. findViewAt answers the
            // view itself when no child is hit, which ends the loop. One view with kContextClicks
            // is enough to offer the click to the tree.
            for (;;) {
                UView* hit = innermost->findViewAt(inner, false);
                if (hit == innermost)
                    break;
                hit->parentToLocal(inner);
                innermost = hit;
                contextClicks = contextClicks || (hit->getFlags() & kContextClicks);
            }
            // The views come before the menu, which opens only when none of them took the click.
            handled = contextClicks && UView::onMouseDown(where);
            if (!handled)
                handled = popUpContextMenu(innermost, inner);
        } else {
            handled = UView::onMouseDown(where);
        }
    }
    c->setMouseTrackingPaused(wasPaused);
    // In a window with this style a double click ends here: the answer is that of cyclePaneAt,
    // whatever the views answered, and the dragger is not asked.
    if ((style_ & kStylePaneSwitch) && c->isDoubleClick())
        return cyclePaneAt(where);
    if (handled)
        return true;
    UWindowDragger* dragger = UWindowDragger::getInstance();
    return dragger && dragger->mouseDown(this);
}

bool UWindow::popUpContextMenu(UView* view, const UPoint&)
{
    UContextMenu menu("Popup Menu", this);
    return menu.popUp(view, true);
}

namespace {
// Mouse events go to the dragger for a window dragged by its background, and for one it
// is resizing from an edge (that resize would otherwise start and never follow the mouse).
bool forDragger(const UWindow* window)
{
    UWindowDragger* dragger = UWindowDragger::getInstance();
    return dragger && ((window->getStyle() & UWindow::kStyleDragByBackground) || dragger->isDragging(window));
}

bool draggingByBackground(const UWindow* window)
{
    UController* c = controller();
    return forDragger(window) && c && (c->getMouseButtons() & 1);
}
} // namespace

bool UWindow::onMouseUp(const UPoint& where)
{
    // The dragger hears of the release before the tracking check, so a drag ends even when the
    // views are not given the event.
    if (forDragger(this))
        UWindowDragger::getInstance()->mouseUp(this);
    UController* c = controller();
    if (!c)
        return UView::onMouseUp(where);
    const bool wasPaused = c->setMouseTrackingPaused(true);
    const bool handled = !wasPaused && UView::onMouseUp(where);
    c->setMouseTrackingPaused(wasPaused);
    return handled;
}

bool UWindow::onMouseEnter(const UPoint& where)
{
    // During such a drag the dragger is not asked about the entry. onMouseLeave answers false in
    // the same state.
    if (draggingByBackground(this))
        return true;
    UWindowDragger* dragger = UWindowDragger::getInstance();
    return dragger && dragger->mouseEnter(this, where);
}

bool UWindow::onMouseLeave(const UPoint&) { return !draggingByBackground(this); }

bool UWindow::onMouseMove(const UPoint&)
{
    UWindowDragger* dragger = UWindowDragger::getInstance();
    UController* c = controller();
    if (!c || !forDragger(this))
        return false;
    if (c->getMouseButtons()) {
        dragger->drag(this);
        return true;
    }
    // A move with no button down ends the drag, even if the release itself never reached the
    // window.
    dragger->mouseUp(this);
    return false;
}

bool UWindow::onKeyDown(const UKeyCode& key)
{
    // Help opens only with a handler set and a content title to serve as topic; otherwise F1 goes
    // on like any other key.
    if (key.virtualKey == UKeyCode::kF1 && (key.modifiers == 0 || key.modifiers == 7) && gOnlineHelp &&
        !contentTitle_.isEmpty()) {
        gOnlineHelp(contentTitle_.text());
        return true;
    }
    // A single pane gets the keys directly, without the window's own UView handling of PgUp and
    // PgDown.
    if (getPaneContent())
        return getFirstChild()->onKeyDown(key);
    return UView::onKeyDown(key);
}

bool UWindow::onKeyUp(const UKeyCode& key)
{
    if (getPaneContent())
        return getFirstChild()->onKeyUp(key);
    return UView::onKeyUp(key);
}

bool UWindow::cyclePaneAt(const UPoint& where)
{
    UView* top = findViewAt(where, false);
    // A hit on the window itself means no child is there. The class name must be exactly
    // "UBaseView"; a derived class with its own name does not count.
    if (top == this || !top || std::string_view(top->getClassName()) != "UBaseView")
        return false;
    UWindowContent* pane = UWindowContent::contentOf(top);
    if (!pane)
        return false;
    pane->activateNextPane();
    return true;
}

UView* UWindow::getFocusView() const
{
    if (!focus_)
        return nullptr;
    // focus_ is not counted, so it is only compared by address with the views in the tree. If none
    // matches, the view has left the window and the pointer is dropped.
    if (focus_ == this || findFirstDescendantIf(&UView::isSameView, focus_))
        return focus_;
    focus_ = nullptr;
    return nullptr;
}

void UWindow::setFocusView(UView* view)
{
    // A view is only remembered here; handleUpdateEvent, for one, calls the controller's
    // focusWindow itself. Null also takes the focus away from the controller if it lies in this
    // window.
    focus_ = view;
    if (view)
        return;
    UController* c = controller();
    if (c && c->getFocusView() && c->getFocusView()->getWindow() == this)
        c->suspendFocus();
}

// --- Geometry -----------------------------------------------------------------------------

void UWindow::setOnlineHelp(void (*show)(const char* topic)) { gOnlineHelp = show; }

bool UWindow::hasOnlineHelp() { return gOnlineHelp != nullptr; }

void UWindow::showOnlineHelp(const char* topic)
{
    if (gOnlineHelp)
        gOnlineHelp(topic ? topic : "");
}

void UWindow::setUncheckedPlacement(bool on) { gUncheckedPlacement = on; }

bool UWindow::isUncheckedPlacement() { return gUncheckedPlacement; }

// With the limits from init, 50 by 12000 becomes 80 by 10000.
URect UWindow::clampedSize(URect size) const
{
    // size holds (0, 0, width, height); the maximum first, so that the minimum wins.
    int32_t width = std::max(std::min(size.right, limits_.right), limits_.left);
    int32_t height = std::max(std::min(size.bottom, limits_.bottom), limits_.top);
    return URect(0, 0, width, height);
}

void UWindow::setSizeLimits(const URect& limits)
{
    limits_ = limits;
    if ((style_ & kStyleResizable) && native_ && serverUp() && ui::server().owns(nativeOf(native_))) {
        // The size counts as fixed only when both directions have equal limits. The native window
        // then loses its resizable attribute, and gets it back when later limits leave room.
        const bool fixed = limits.left == limits.right && limits.top == limits.bottom;
        ui::server().changeWindowAttributes(nativeOf(native_), fixed ? 0u : uint32_t(ui::kWindowResizable),
                                            fixed ? uint32_t(ui::kWindowResizable) : 0u);
    }
    // The current size is brought within the new limits at once.
    const URect clamped = clampedSize(URect(0, 0, getWidth(), getHeight()));
    if (clamped.right != getWidth() || clamped.bottom != getHeight())
        setSize(UPoint(clamped.right, clamped.bottom));
}

void UWindow::setSize(const UPoint& size)
{
    if (!native_)
        return;
    URect clamped = clampedSize(URect(0, 0, size.x, size.y));
    if (clamped.right == getWidth() && clamped.bottom == getHeight())
        return;
    const URect desktop = desktopRect();
    // This comes after the window's own limits and can go below its minimum: a minimum width of
    // 800 on a desktop 640 wide gives 640.
    if (!desktop.isEmpty()) {
        clamped.right = std::min(clamped.right, desktop.getWidth());
        clamped.bottom = std::min(clamped.bottom, desktop.getHeight());
    }
    // Kept from before the change, because the layout of the children compares the old bounds with
    // the new.
    const URect old = bounds_;
    if (!gResizing) {
        if (isCollapsed()) {
            // The wanted size is only noted; the native window is left alone while collapsed.
            pendingSize_ = UPoint(clamped.right, clamped.bottom);
        } else {
            gResizing = true;
            if (serverUp() && ui::server().owns(nativeOf(native_))) {
                ui::SizeWindow(nativeOf(native_), clamped.right, clamped.bottom, true);
                // The port is read again after the resize, in case the native window now draws
                // into another one.
                setPort(&nativeOf(native_)->port());
            } else {
                // Without a server window the frame is changed directly, keeping its top-left
                // corner; onResized derives the bounds from it.
                frame_.right = frame_.left + clamped.right;
                frame_.bottom = frame_.top + clamped.bottom;
            }
            gResizing = false;
        }
    }
    onResized(old);
}

void UWindow::setPosition(const UPoint& where)
{
    // Positions outside the platform's coordinates (a corrupt stored one) would overflow
    // the frame's arithmetic; the server's points are 16-bit anyway.
    const UPoint point0(std::clamp(where.x, -kPlatformCoordinateMax, kPlatformCoordinateMax),
                        std::clamp(where.y, -kPlatformCoordinateMax, kPlatformCoordinateMax));
    // Without a native window only the frame moves: no desktop check and no onMoved.
    if (!native_) {
        frame_.moveTo(point0);
        return;
    }
    UPoint point = point0;
    if (!gUncheckedPlacement) {
        URect desktop = desktopRect();
        desktop.top += kMenuBarOffset;
        URect moved = frame_;
        moved.moveTo(point);
        const int32_t width = moved.getWidth();
        const int32_t height = moved.getHeight();
        if (!(state_ & kStateHiddenCollapsed)) {
            // The window must overlap the desktop shrunk by kMinimumOnDesktop. If not, the shrunk
            // area is grown by the window's size on each side and the window moved into it, which
            // leaves the margin visible. Along x, with a margin of 20, a desktop from 0 to 1000
            // and a window 300 wide put at 1200, the grown area runs from -280 to 1280, so the
            // left edge lands at 980.
            URect inner = desktop;
            inner.inset(kMinimumOnDesktop);
            if (!inner.overlaps(moved)) {
                inner.inset(-width, -height);
                moved.moveInside(inner);
                point = UPoint(moved.left, moved.top);
            }
        } else if (!point.isInside(desktop)) {
            // A window hidden by collapsing is judged by its top-left corner alone, and without
            // the margin.
            URect outer = desktop;
            outer.inset(-width, -height);
            moved.moveInside(outer);
            point = UPoint(moved.left, moved.top);
        }
        // The corner itself may not lie left of or above the desktop, even where the overlap test
        // would allow it: with the desktop starting at 0, x = -280 becomes 0.
        point.x = std::max(point.x, desktop.left);
        point.y = std::max(point.y, desktop.top);
    }
    if (serverUp() && ui::server().owns(nativeOf(native_))) {
        ui::MoveWindow(nativeOf(native_), point.x, point.y, false);
    } else {
        frame_.moveTo(point);
    }
    updateFrame();
    onMoved();
}

void UWindow::setFrame(const URect& frame, bool invalidate)
{
    if (frame == frame_)
        return;
    // A window without a server window (drawn offscreen, or in tests) is laid out like
    // any view.
    if (!native_) {
        UView::setFrame(frame, invalidate);
        return;
    }
    // Frame and bounds can differ in size, and the difference is kept: asking for a frame 400 wide
    // when the frame is 310 and the bounds 300 wide gives a client width of 390. It is worked out
    // first, because setPosition reads the frame anew.
    const UPoint size(frame.getWidth() + getWidth() - frame_.getWidth(),
                      frame.getHeight() + getHeight() - frame_.getHeight());
    if (frame.left != frame_.left || frame.top != frame_.top)
        setPosition(UPoint(frame.left, frame.top));
    if (size.x != getWidth() || size.y != getHeight())
        setSize(size);
}

void UWindow::setStandardState(const URect& rect)
{
    standardState_ = rect;
    if (native_ && serverUp() && ui::server().owns(nativeOf(native_)))
        nativeOf(native_)->standardState = platformRect(rect);
}

void UWindow::setStandardStateToScreen()
{
    // The rectangle is that of the content, so room for the title bar is taken off at the top. A
    // desktop of (0, 0, 1000, 800) gives (2, 2 + kTitleBarHeight, 997, 797).
    URect rect = desktopRect();
    rect.inset(2);
    rect.top += kTitleBarHeight;
    rect.right -= 1;
    rect.bottom -= 1;
    setStandardState(rect);
}

void UWindow::centerOnScreen()
{
    URect rect = frame_;
    if (serverUp())
        UDesktop::centerRect(rect);
    setPosition(UPoint(rect.left, rect.top));
}

void UWindow::constrainToScreen()
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return;
    // The centre decides, so a window lying across two screens belongs to the one with its middle.
    // A centre on no screen falls back to the main one.
    const UPoint centre((frame_.left + frame_.right) / 2, (frame_.top + frame_.bottom) / 2);
    int32_t index = desktop->getScreenIndexAt(centre);
    if (index < 0)
        index = desktop->getMainScreenIndex();
    URect screen;
    if (!desktop->getScreenRect(index, screen))
        return;
    screen.top += getTitleBarHeight();
    URect moved = frame_;
    // Right and bottom come first, left and top last, so a window larger than the screen ends with
    // its top-left corner visible. On a screen from 0 to 800, a window 900 wide at 50 goes to -100
    // and then to 0.
    if (moved.right > screen.right)
        moved.offset(screen.right - moved.right, 0);
    if (moved.bottom > screen.bottom)
        moved.offset(0, screen.bottom - moved.bottom);
    if (moved.left < screen.left)
        moved.offset(screen.left - moved.left, 0);
    if (moved.top < screen.top)
        moved.offset(0, screen.top - moved.top);
    if (moved.left != frame_.left || moved.top != frame_.top)
        setPosition(UPoint(moved.left, moved.top));
}

void UWindow::updateFrame()
{
    // While the window is collapsed or has no server window, the last known frame stays.
    if (!native_ || isCollapsed() || !serverUp() || !ui::server().owns(nativeOf(native_)))
        return;
    const URect content = rectOf(nativeOf(native_)->contentRect());
    if (!content.isEmpty())
        frame_ = content;
}

void UWindow::updateBounds()
{
    // The frame's size stands in where the native window cannot be asked or is collapsed.
    bounds_ = URect(0, 0, frame_.getWidth(), frame_.getHeight());
    if (!native_ || isCollapsed() || !serverUp() || !ui::server().owns(nativeOf(native_)))
        return;
    const raster::Rect content = nativeOf(native_)->contentRect();
    bounds_ = URect(0, 0, content.right - content.left, content.bottom - content.top);
}

void UWindow::onMoved()
{
    updateFrame();
    UView::onMoved();
}

void UWindow::onResized(const URect& oldBounds)
{
    UController* c = controller();
    // Editing ends before the layout moves or resizes the view being edited.
    if (c)
        c->endEdit(this);
    updateFrame();
    updateBounds();
    // Updates are held back during the layout, so that the children's changes are drawn in one
    // pass below. If they were already deferred, that state is put back and nothing is drawn.
    const bool deferred = isUpdateDeferred();
    setUpdateDeferred(true);
    UView::onResized(oldBounds);
    setUpdateDeferred(deferred);
    if (!deferred && native_)
        handleUpdateEvent();
    if (shape_)
        shape_->windowResized(this);
    // The owner hears last, when the new geometry and the children's layout are settled, and gets
    // the bounds from before the change.
    if (owner_) {
        FMessage* message = new FMessage(kResizedMessage);
        message->setObject("Window", this, 0);
        message->setObject("OldSize", new URect(oldBounds), 1);
        owner_->handleOwnerMessage(message);
        message->release();
    }
}

// --- Collapsing and maximizing ------------------------------------------------------------

bool UWindow::isCollapsed() const
{
    // There are two kinds of collapse. With a collapse box the server holds the state; without one
    // the window is merely hidden and a state bit stands for it.
    if (style_ & kStyleCollapseBox)
        return native_ && serverUp() && ui::server().owns(nativeOf(native_)) && nativeOf(native_)->isCollapsed();
    return state_ & kStateHiddenCollapsed;
}

void UWindow::collapse(bool collapsed)
{
    // This comes before the test below, so the attached windows follow even when this window is
    // already in the wanted state.
    if (gCascadeCollapse)
        for (UWindow* window : std::vector<UWindow*>(attached_))
            window->collapse(collapsed);
    if (!native_ || isCollapsed() == collapsed)
        return;
    if (style_ & kStyleCollapseBox) {
        if ((flags_ & kVisible) && serverUp())
            ui::CollapseWindow(nativeOf(native_), collapsed);
    } else if (!collapsed) {
        // The bit must go before show(), because updateFrame and updateBounds do not ask the
        // native window while it counts as collapsed.
        state_ &= ~kStateHiddenCollapsed;
        show();
    } else {
        // onCollapsed sets the bit only afterwards, so hide() can still read the last frame from
        // the native window.
        hide();
    }
    onCollapsed(collapsed);
}

void UWindow::onCollapsed(bool collapsed)
{
    // The bit is kept clear for windows with a collapse box, whose state comes from the server.
    setStateBits(kStateHiddenCollapsed, collapsed && !(style_ & kStyleCollapseBox));
    if (collapsed) {
        state_ &= ~kStateMaximized;
        UDesktop* desktop = UDesktop::getDesktop();
        // A collapsed window must not stay the front document window, so it goes behind the
        // others.
        if (desktop && desktop->getFrontDocumentWindow() == this)
            desktop->getDocumentPlane()->sendChildToBack(this);
        return;
    }
    // The geometry was not followed while collapsed and is read again.
    updateFrame();
    updateBounds();
    // Attached windows that collapse by hiding come back with their parent, with or without the
    // cascade setting.
    if (isShown())
        for (UWindow* window : std::vector<UWindow*>(attached_))
            if (!(window->getStyle() & kStyleCollapseBox))
                window->collapse(false);
}

void UWindow::setMaximized(bool maximized)
{
    // Changes only the state and tells the owner; the geometry is not touched here. Maximized and
    // hidden-collapsed exclude each other, and onCollapsed clears the bit from the other side.
    if (maximized)
        state_ = (state_ | kStateMaximized) & ~kStateHiddenCollapsed;
    else
        state_ &= ~kStateMaximized;
    FMessage* message = new FMessage(kMaximizedMessage);
    message->setObject("Window", this, 0);
    message->setInt("state", maximized ? 1 : 0);
    sendToOwner(message);
    message->release();
}

// --- Attached windows ---------------------------------------------------------------------

void UWindow::attachWindow(UWindow* window)
{
    if (!window || window == this || window->parentWindow_ == this)
        return;
    // The old parent gives back its reference before this one takes its own, so the window must be
    // held by another reference at this point.
    if (window->parentWindow_)
        window->parentWindow_->detachWindow(window);
    if (std::find(attached_.begin(), attached_.end(), window) != attached_.end())
        return;
    // The list holds one reference for each entry, given back by detachWindow or the destructor.
    window->retain();
    attached_.push_back(window);
    window->parentWindow_ = this;
    // Listed under its parent from now on; the lists of windows hear of it.
    if (UMenuBar* bar = windowMenuBar(this)) {
        bar->removeWindowItem(window);
        bar->addWindowItem(window);
    }
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->changed(1);
}

bool UWindow::detachWindow(UWindow* window)
{
    auto at = std::find(attached_.begin(), attached_.end(), window);
    if (at == attached_.end())
        return false;
    attached_.erase(at);
    // The link goes before the menu and the desktop are told. The release comes last, since
    // removing the menu entry still needs the window.
    window->parentWindow_ = nullptr;
    if (UMenuBar* bar = windowMenuBar(this))
        bar->removeWindowItem(window);
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->changed(1);
    window->release();
    return true;
}

void UWindow::cascadeWindows(const std::vector<UWindow*>* windows, const std::vector<UWindow*>* except)
{
    const std::vector<UWindow*> list = windows ? *windows : attached_;
    if (list.empty())
        return;
    // Only the desktop's size counts here, with 100 kept free at the right and bottom.
    URect area = desktopRect();
    area = URect(0, 0, area.getWidth(), area.getHeight());
    area.right -= 100;
    area.bottom -= 100;
    UPoint at = getPosition();
    // Goes from the last window to the first, each 12 right and 24 down from the one before,
    // starting at this window's position. From (100, 100) the next place is (112, 124). If the
    // area ends at 900 and the window is 800 wide, 912 is too far and x becomes 24. Windows in
    // `except` are passed over without using up a step.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        UWindow* window = *it;
        if (except && std::find(except->begin(), except->end(), window) != except->end())
            continue;
        UPoint next(at.x + 12, at.y + 24);
        if (next.x + window->getFrame().getWidth() > area.right)
            next.x = area.left + 24;
        if (next.y + window->getFrame().getHeight() > area.bottom)
            next.y = area.top + 24;
        window->setPosition(next);
        at = next;
    }
}

void UWindow::tileWindows(int32_t, const std::vector<UWindow*>*) {}

// --- Persistence --------------------------------------------------------------------------

bool UWindow::saveAttributes(FAttributes& attributes)
{
    UPoint position = getPosition();
    attributes.storeMember("Position", &position);
    // The size is stored only for a window that can be resized, and the two states below only when
    // set.
    if (style_ & kStyleResizable) {
        UPoint size(getWidth(), getHeight());
        attributes.storeMember("Size", &size);
    }
    if (isCollapsed())
        attributes.setInt("Minimized", 1);
    if (isMaximized())
        attributes.setInt("Maximized", 1);
    // The owner's object adds its own values to the same attributes; loadAttributes reads them
    // back the same way.
    if (owner_)
        if (CmObject* object = owner_->getOwnerObject())
            object->saveAttributes(attributes);
    return true;
}

void UWindow::applyStoredState(bool collapsed, bool maximized, const UPoint* position, const UPoint* size)
{
    // Zooming and collapsing come first, because they decide whether the place below is used. A
    // window that is not shown and is maximized or hidden by collapsing keeps its geometry. A null
    // position or size leaves that part alone.
    if ((style_ & kStyleZoomBox) && maximized)
        zoom(true);
    if ((style_ & kStyleCollapseBox) && collapsed)
        collapse(true);
    if (isShown() || (!(state_ & kStateHiddenCollapsed) && !isMaximized())) {
        // Through the clamping setPosition: a place stored on a larger screen stays reachable.
        if (position)
            setPosition(*position);
        if (size && (style_ & kStyleResizable))
            setSize(*size);
    }
}

bool UWindow::loadAttributes(FAttributes& attributes)
{
    // Zero is the answer for an attribute that was not stored, since saveAttributes writes these
    // two only when they are set.
    int16_t maximized = 0;
    int16_t minimized = 0;
    attributes.getInt16("Maximized", maximized);
    attributes.getInt16("Minimized", minimized);
    UPoint position;
    UPoint size;
    const bool hasPosition = attributes.restoreMember("Position", &position);
    const bool hasSize = attributes.restoreMember("Size", &size);
    applyStoredState(minimized != 0, maximized != 0, hasPosition ? &position : nullptr, hasSize ? &size : nullptr);
    if (owner_)
        if (CmObject* object = owner_->getOwnerObject())
            object->loadAttributes(attributes);
    return true;
}

bool UWindow::writeState(FByteStream& stream)
{
    // The record is four 32-bit values followed by two 16-bit ones, in the order readState
    // expects. The first failed write stops the rest.
    return stream.writeInt32(frame_.left) && stream.writeInt32(frame_.top) && stream.writeInt32(getWidth()) &&
           stream.writeInt32(getHeight()) && stream.writeInt16(isCollapsed() ? 1 : 0) &&
           stream.writeInt16(isMaximized() ? 1 : 0);
}

bool UWindow::readState(FByteStream& stream)
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    int16_t collapsed = 0, maximized = 0;
    // A short record applies nothing: half a position would place the window by chance.
    if (!(stream.readInt32(x) && stream.readInt32(y) && stream.readInt32(width) && stream.readInt32(height) &&
          stream.readInt16(collapsed) && stream.readInt16(maximized)))
        return false;
    const UPoint position(x, y);
    const UPoint size(width, height);
    applyStoredState(collapsed != 0, maximized != 0, &position, &size);
    return true;
}

} // namespace lumetra

namespace lumetra {

void registerWindowClasses()
{
    // The stored "Size" and "Location" of windows come back from the settings file.
    FDefaultPool::allowObjectClass("UPoint");
    // A window made by name comes from the default constructor, which does not run init: it has
    // zero size limits and no background brush from the scheme.
    registerClass<UWindow>(UView::classRecord(), [] { return static_cast<CmObject*>(new UWindow); });
    registerClass<UWindowPlane>(UView::classRecord(), [] { return static_cast<CmObject*>(new UWindowPlane); });
    // Not made by name: a desktop made so would take over the process-wide one.
    registerClass<UDesktop>(UWindow::classRecord(), nullptr);
}

} // namespace lumetra
