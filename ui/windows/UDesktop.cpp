/*
 * Keeps the program's windows in a fixed number of planes, each a front-to-back list, and builds
 * searches, closing, message broadcasts and screen geometry on top of them. Most searches pass
 * through walk(), which visits plane 0 first and each plane from its front window back. Screen
 * questions read the window server's device list afresh, apart from the cached screens_ and
 * frame_, which countScreens() and updateFrame() renew. The planes hold plain pointers and take no
 * reference when a window is added, so a window has to be removed before it goes away.
 */
#include "ui/windows/UDesktop.h"

#include <algorithm>

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "platform/ui/Toolbox.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

// Set by the constructor, so the desktop built last is the current one until setDesktop() names
// another.
UDesktop* gDesktop = nullptr;

URect rectOf(const raster::Rect& r) { return URect(r.left, r.top, r.right, r.bottom); }

bool serverUp() { return ui::WindowServer::hasInstance(); }

// The active screens in device-list order, with whether each is the main device.
std::vector<std::pair<URect, bool>> activeScreens()
{
    std::vector<std::pair<URect, bool>> screens;
    if (!serverUp())
        return screens;
    const raster::DeviceList& list = ui::server().devices();
    const raster::GraphicsDevice* main = list.mainDevice();
    // The devices are taken by reference because the main one is recognised by its address; a copy
    // would never compare equal.
    for (const raster::GraphicsDevice& device : list.devices())
        if (device.isScreen && device.isActive)
            screens.emplace_back(rectOf(device.bounds), &device == main);
    return screens;
}

// Walks the planes front to back; the visitor answers true to stop.
template <typename Visit>
UWindow* walk(const UDesktop& desktop, Visit visit)
{
    // getWindows() returns a copy of the list, so a visitor may reorder or remove windows without
    // upsetting the loop. It must not destroy one still to be visited, as the copy would keep the
    // dead pointer.
    for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
        for (UWindow* window : desktop.getWindows(p))
            if (visit(window))
                return window;
    return nullptr;
}

// The window itself decides whether it shows the model: the question goes out as a message, and
// handleMessage()'s result is the answer, 1 for yes and 0 for no.
int32_t askModelCompare(UWindow* window, const char* attribute, CmObject* models)
{
    FMessage* message = new FMessage("ModelCompare");
    message->setObject(attribute, models, 0);
    const int32_t answer = window->handleMessage(message) ? 1 : 0;
    message->release();
    return answer;
}

} // namespace

// --- Planes -------------------------------------------------------------------------------

UWindowPlane::UWindowPlane(const URect& frame) : UView(frame, nullptr) {}

// Index 0 is the front, so a new window starts in front of its plane. Null, views that are not
// windows and windows already listed are refused, which keeps every entry unique.
bool UWindowPlane::addChild(UView* child)
{
    auto* window = dynamic_cast<UWindow*>(child);
    if (!window || containsWindow(window))
        return false;
    windows_.insert(windows_.begin(), window);
    return true;
}

// Only unlinks the window and releases nothing. False means it was not in this plane, which lets
// removeWindow() simply try them all.
bool UWindowPlane::removeChild(UView* child)
{
    auto at = std::find(windows_.begin(), windows_.end(), child);
    if (at == windows_.end())
        return false;
    windows_.erase(at);
    return true;
}

bool UWindowPlane::bringChildToFront(UView* child)
{
    auto at = std::find(windows_.begin(), windows_.end(), child);
    if (at == windows_.end())
        return false;
    // The rotation moves one window and keeps the order of the others: with A B C, bringing C
    // forward gives C A B.
    std::rotate(windows_.begin(), at, at + 1);
    return true;
}

bool UWindowPlane::sendChildToBack(UView* child)
{
    auto at = std::find(windows_.begin(), windows_.end(), child);
    if (at == windows_.end())
        return false;
    // The mirror image of bringing forward: with A B C, sending A back gives B C A.
    std::rotate(at, at + 1, windows_.end());
    return true;
}

bool UWindowPlane::containsWindow(const UWindow* window) const
{
    return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

// --- The desktop --------------------------------------------------------------------------

UDesktop::UDesktop() : UWindow(URect(), 0u, nullptr)
{
    countScreens();
    // Must be set before the planes are created below, since each takes it as its own frame.
    frame_ = getDesktopRect();
    UWindow::updateBounds();
    gDesktop = this;
    for (int32_t p = 0; p < kPlaneCount; ++p) {
        // The view tree takes over the plane's first reference.
        UView::addChild(new UWindowPlane(frame_));
    }
}

UDesktop::~UDesktop()
{
    // The desktop is never closed like a window, so what was posted to it and not yet
    // delivered goes with it here; a later post to it is reported and dropped. The
    // application's end has cleared the messenger by now, but what it holds would reach
    // the next program's first pass.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->removeLiveReceiver(this);
    else
        FMessenger::cancelProcessPosted(this);
    if (overlay_)
        overlay_->release();
    // Another desktop may have become the current one in the meantime; its pointer is left alone.
    if (gDesktop == this)
        gDesktop = nullptr;
}

// The wrapper is made on the first request and kept for later ones. The desktop holds the
// reference and the caller only borrows it; a later call may release it and build another, so it
// should be asked for each time.
UWindow* UDesktop::getOverlayWindow()
{
    if (!ui::WindowServer::hasInstance())
        return nullptr;
    ui::Window* native = ui::server().desktopOverlay();
    // Another server's, or the screens changed and the overlay has a new world.
    if (overlay_ && (overlay_->getWindowRef() != native || overlay_->getPort() != &native->port())) {
        overlay_->release();
        overlay_ = nullptr;
    }
    if (!overlay_) {
        // The server keeps the overlay out of its window list, so the frame is given here.
        const ui::Rect r = native->contentRect();
        overlay_ = new UWindow(URect(r.left, r.top, r.right, r.bottom), "Desktop Overlay", native);
    }
    return overlay_;
}

bool UDesktop::onDragOver(const UPoint&, UDragPack* drag)
{
    // Asking for the first file keeps it, and the drop brings the others as paths too.
    return drag && drag->getItemAs(0, "FNPath") != nullptr;
}

bool UDesktop::onDrop(const UPoint&, UDragPack* drag)
{
    // Without an application there is nobody to open the files, so the drop is refused before
    // anything is built.
    UApplication* application = UApplication::getApplication();
    if (!drag || !application)
        return false;
    auto* files = new CmLinkedList;
    // The list owns its elements because they are clones made for it alone, separate from the
    // objects the drag hands out.
    files->setOwnershipMode(CmContainer::kModeOwned);
    // Items that cannot be given as a path are skipped, so a mixed drag still opens its files.
    for (int32_t i = 0; i < drag->getItemCount(); ++i)
        if (CmObject* path = drag->getItemAs(i, "FNPath"))
            files->addLast(path->clone());
    // An empty list never reaches the application, and the drop is then reported as not taken.
    const bool opened = !files->isEmpty() && application->openFiles(files);
    files->release();
    return opened;
}

UDesktop* UDesktop::getDesktop() { return gDesktop; }

void UDesktop::setDesktop(UDesktop* desktop) { gDesktop = desktop; }

// Plane numbers are the order in which the constructor added the planes, so plane 2 is two steps
// from the first child. The cast is unchecked: the desktop's first kPlaneCount children must stay
// planes.
UWindowPlane* UDesktop::getPlane(int32_t plane) const
{
    if (plane < 0 || plane >= kPlaneCount)
        return nullptr;
    UView* child = getFirstChild();
    for (int32_t i = 0; child && i < plane; ++i)
        child = getChildAfter(child);
    return static_cast<UWindowPlane*>(child);
}

void UDesktop::addWindow(UWindow* window, int32_t plane)
{
    // Bad arguments are turned away before the removal below, so such a call leaves the window
    // where it was.
    if (!window || window == this || plane < 0 || plane >= kPlaneCount)
        return;
    // Taking it out of every plane first keeps a window in one plane at a time. Adding it again to
    // its own plane brings it to the front.
    removeWindow(window);
    getPlane(plane)->addChild(window);
}

void UDesktop::removeWindow(UWindow* window)
{
    for (int32_t p = 0; p < kPlaneCount; ++p)
        getPlane(p)->removeChild(window);
}

int32_t UDesktop::getPlaneOf(const UWindow* window) const
{
    for (int32_t p = 0; p < kPlaneCount; ++p)
        if (getPlane(p)->containsWindow(window))
            return p;
    return -1;
}

std::vector<UWindow*> UDesktop::getWindows(int32_t plane) const
{
    UWindowPlane* p = getPlane(plane);
    return p ? p->getWindows() : std::vector<UWindow*>();
}

void UDesktop::bringToFront(UWindow* window)
{
    // A window in no plane gives -1, for which getPlane() returns null, so nothing happens.
    if (UWindowPlane* plane = getPlane(getPlaneOf(window)))
        plane->bringChildToFront(window);
}

// --- Searches -----------------------------------------------------------------------------

UWindow* UDesktop::findWindowIf(WindowTest test, const void* argument) const
{
    // The test is a plain function without captures; whatever it compares against travels through
    // `argument`.
    return walk(*this, [&](UWindow* w) { return test(w, argument); });
}

UWindow* UDesktop::findWindowByRef(const void* native) const
{
    // Null is stopped here because some windows have no server window, and none of them is what a
    // caller with no reference is looking for.
    if (!native)
        return nullptr;
    return findWindowIf([](const UWindow* w, const void* ref) { return w->isWindowRef(ref); }, native);
}

UWindow* UDesktop::findWindowAt(const UPoint& where) const
{
    // Windows without a server window (drawn elsewhere, or in tests) are found by their
    // frames where the server has no window.
    const auto byFrame = [&] {
        // Windows that do have a server window are left out: for those the server's own answer
        // counts.
        return walk(*this, [&](UWindow* w) { return !w->getWindowRef() && w->containsScreenPoint(where); });
    };
    if (!serverUp())
        return byFrame();
    raster::Point point;
    where.toPlatformPoint(point);
    ui::WindowRef native = nullptr;
    const int16_t part = ui::FindWindow(point, &native);
    // A point in the menu bar belongs to no window, even if a frame reaches beneath it.
    if (part == ui::inMenuBar)
        return nullptr;
    if (part < ui::inSysWindow || !native)
        return byFrame();
    // This can still be null, when the server's window belongs to none in the planes.
    return findWindowByRef(native);
}

UWindow* UDesktop::findWindowByOwner(const UWindowOwner* owner) const
{
    // A null owner finds the frontmost window that has no owner.
    return walk(*this, [&](UWindow* w) { return w->getOwner() == owner; });
}

UWindow* UDesktop::findWindowByKey(const char* key) const
{
    return walk(*this, [&](UWindow* w) { return key && w->getSettingsKey().compare(key) == 0; });
}

UWindow* UDesktop::findWindowByName(const char* name) const
{
    return findWindowIf([](const UWindow* w, const void* n) { return w->hasName(static_cast<const char*>(n)); },
                        name);
}

UWindow* UDesktop::findWindowForModel(const char* className, CmObject* model) const
{
    // Without a model the class alone decides, and no window is sent a message.
    if (!model)
        return findWindowIf(
            [](const UWindow* w, const void* kind) { return w->isOfKind(static_cast<const char*>(kind)); },
            className);
    return walk(*this, [&](UWindow* w) {
        // The class is tested first, so only windows of the wanted kind get the message. A null
        // class name admits all of them.
        return (!className || w->isOfKind(className)) && askModelCompare(w, "Model", model) == 1;
    });
}

UWindow* UDesktop::findWindowsForModel(const char* className, CmObject* models) const
{
    // Unlike findWindowForModel(), this has no shortcut for null: the windows are asked even then.
    return walk(*this, [&](UWindow* w) {
        return (!className || w->isOfKind(className)) && askModelCompare(w, "Models", models) == 1;
    });
}

// Matches are appended front to back after whatever `result` already holds. The visitor's constant
// false keeps the walk going to the last window.
void UDesktop::collectWindowsForModels(const char* className, std::vector<UWindow*>& result, CmObject* models) const
{
    walk(*this, [&](UWindow* w) {
        if ((!className || w->isOfKind(className)) && askModelCompare(w, "Models", models) == 1)
            result.push_back(w);
        return false;
    });
}

void UDesktop::collectWindows(const char* className, std::vector<UWindow*>& result) const
{
    walk(*this, [&](UWindow* w) {
        if (!className || w->isA(className))
            result.push_back(w);
        return false;
    });
}

void UDesktop::collectViews(const char* className, CmContainer& into)
{
    walk(*this, [&](UWindow* w) {
        w->collectViews(className, into);
        return false;
    });
}

// --- Closing ------------------------------------------------------------------------------

bool UDesktop::closeAllWindows()
{
    // Asked before any window is touched, so a refusal leaves them all open.
    if (!UWindow::canClose())
        return false;
    for (int32_t p = 0; p < kPlaneCount; ++p) {
        UWindowPlane* plane = getPlane(p);
        // The front window is fetched anew each time, because closing one may take others out of
        // the plane or reorder it.
        while (UWindow* first = plane->getFirstWindow()) {
            first->close();
            // A close that left the window in its plane would loop for ever.
            if (plane->getFirstWindow() == first)
                plane->removeChild(first);
        }
    }
    return true;
}

// Each round searches again from the front, since a close may change the planes. The limit on
// rounds ends the loop even if a window stays in place after close(). True means that close() was
// called at least once, not that a window has gone.
bool UDesktop::closeWindowsOfKind(const char* className)
{
    bool closed = false;
    for (int32_t n = 0; n < kMaxKindClosings; ++n) {
        UWindow* window = findWindowIf(
            [](const UWindow* w, const void* kind) { return w->isOfKind(static_cast<const char*>(kind)); }, className);
        if (!window)
            break;
        window->close();
        closed = true;
    }
    return closed;
}

// --- Screens ------------------------------------------------------------------------------

int32_t UDesktop::countScreens()
{
    screens_ = int32_t(activeScreens().size());
    return screens_;
}

// The index counts active screens only, in the order getScreenRect() uses. Without a main screen
// it is 0.
int32_t UDesktop::getMainScreenIndex() const
{
    const auto screens = activeScreens();
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].second)
            return int32_t(i);
    return 0;
}

bool UDesktop::getScreenRect(int32_t index, URect& out) const
{
    const auto screens = activeScreens();
    // An index without a screen gives the whole desktop's frame, so the result is true in every
    // case and `out` is always filled.
    if (index < 0 || size_t(index) >= screens.size()) {
        out = frame_;
        return true;
    }
    out = screens[index].first;
    // The menu bar is cut off the main screen only: with a bar 20 high, a top of 0 becomes 20.
    if (screens[index].second)
        out.top += ui::GetMBarHeight();
    return true;
}

int32_t UDesktop::getScreenIndexAt(const UPoint& where) const
{
    // Uses the cached count, so countScreens() has to run after a change of screens before this
    // answer can follow it.
    if (screens_ < 2)
        return 0;
    const auto screens = activeScreens();
    for (size_t i = 0; i < screens.size(); ++i) {
        URect r = screens[i].first;
        if (screens[i].second)
            r.top += ui::GetMBarHeight();
        // A point in the menu bar lies outside the trimmed main screen and ends at the 0 below,
        // unless another screen contains it.
        if (where.isInside(r))
            return int32_t(i);
    }
    return 0;
}

const URect& UDesktop::getDesktopRect()
{
    // One rectangle is reused for every call, so the returned reference changes with the next one;
    // copy it to keep the value. It is never deleted and stays valid until the program ends.
    static URect* rect = new URect;
    *rect = serverUp() ? rectOf(ui::GetGrayRgn().bounds()) : URect();
    return *rect;
}

const URect& UDesktop::getAvailableRect()
{
    static URect* rect = new URect;
    *rect = URect();
    if (serverUp()) {
        *rect = rectOf(ui::server().mainScreenRect());
        rect->top += ui::GetMBarHeight();
    }
    return *rect;
}

void UDesktop::centerRect(URect& rect)
{
    if (activeScreens().size() < 2) {
        rect.center(getAvailableRect());
        // Centring something taller than the screen puts its top too high: 800 high between 20 and
        // 768 starts at -6. Shifting it to the margin keeps the upper left corner in view at the
        // expense of the far edges.
        if (rect.top < kCenterMargin)
            rect.offset(0, kCenterMargin - rect.top);
        if (rect.left < kCenterMargin)
            rect.offset(kCenterMargin - rect.left, 0);
        return;
    }
    URect main;
    if (UDesktop* desktop = getDesktop())
        desktop->getScreenRect(desktop->getMainScreenIndex(), main);
    else
        main = getAvailableRect();
    rect.center(main);
}

// Moves the rectangle onto the screen it overlaps most and never resizes it.
void UDesktop::constrainRect(URect& rect)
{
    // Used when the rectangle touches no screen, since only an overlap larger than 0 replaces it.
    // On a tie the earlier screen stays.
    URect onto = getAvailableRect();
    int64_t most = 0;
    for (const auto& [screen, isMain] : activeScreens()) {
        URect area = screen;
        if (isMain)
            area.top += ui::GetMBarHeight();
        URect shared = area;
        // intersect() narrows `shared` to the common part, which is why it works on a copy and
        // `area` stays whole. The area is computed in 64 bits so that large sides cannot overflow.
        const int64_t size = shared.intersect(rect) ? int64_t(shared.getWidth()) * shared.getHeight() : 0;
        if (size > most) {
            most = size;
            onto = area;
        }
    }
    // The far edges first, so that the near ones win for a rectangle larger than the screen.
    if (rect.right > onto.right)
        rect.offset(onto.right - rect.right, 0);
    if (rect.bottom > onto.bottom)
        rect.offset(0, onto.bottom - rect.bottom);
    // For a screen from 0 to 1000 and a rectangle from 100 to 1300, the right edge first shifts it
    // to -200..1000, then this brings it to 0..1200.
    if (rect.left < onto.left)
        rect.offset(onto.left - rect.left, 0);
    if (rect.top < onto.top)
        rect.offset(0, onto.top - rect.top);
}

// getScreenRect() falls back on this cached copy, so it needs renewing when the screens change.
void UDesktop::updateFrame() { frame_ = getDesktopRect(); }

// --- Arrangement and messages -------------------------------------------------------------

void UDesktop::cascadeWindows(const std::vector<UWindow*>* windows, const std::vector<UWindow*>* except)
{
    const std::vector<UWindow*> documents = getWindows(kDocumentPlane);
    // The qualified name matters: without it the function would call itself. The local list must
    // live until the call returns, because only its address is passed.
    UWindow::cascadeWindows(windows ? windows : &documents, except);
}

void UDesktop::tileWindows(int32_t direction, const std::vector<UWindow*>* windows)
{
    // A null list is passed on as it is; no plane is filled in here, unlike in cascadeWindows().
    UWindow::tileWindows(direction, windows);
}

// Every window gets the message whatever the others answer, and the result is true even with no
// windows. addWindow() refuses the desktop itself, so the broadcast cannot come back here through
// a plane.
bool UDesktop::handleMessage(FMessage* message)
{
    walk(*this, [&](UWindow* w) {
        w->handleMessage(message);
        return false;
    });
    return true;
}

} // namespace lumetra
