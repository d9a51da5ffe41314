/*
 * Turns backend input into an event queue and keeps the stack of windows with their visible and
 * update regions. Input arrives through deliver, which updates the mouse, button and key state and
 * queues records; take hands them out, with activates first and updates last. Calls that change
 * the stack or a frame end in restack, which works out what each window shows and what needs
 * drawing. queueLock_ guards the event queue and the high-level events, and an atomic pointer
 * names the installed server so that other threads can wake it.
 */
#include "platform/ui/WindowServer.h"

#include "platform/ui/HeadlessBackend.h"
#include "platform/textcodec/TextCodec.h"
#include "platform/ui/KeyCodes.h"

#include "platform/ui/ServerDialogs.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

namespace lumetra::ui {

namespace {

std::atomic<WindowServer*> installedServer{nullptr};
// Wakes other threads are giving the installed server: a server taken out waits for them.
std::atomic<int> wakesInFlight{0};

void awaitWakesInFlight()
{
    while (wakesInFlight.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}
// The signal handler does nothing but set this flag; pumpInput later turns it into a quit on the
// event loop, where locks and allocation are allowed.
std::atomic<bool> terminationAsked{false};

void onTermination(int) { terminationAsked.store(true); }

// Relies on the modifier key codes forming one unbroken range; caps lock is tested on its own in
// deliver.
bool isModifierKey(uint8_t code) { return code >= kKeyRightCommand && code <= kKeyRightControl; }

} // namespace

WindowServer::WindowServer(std::unique_ptr<Backend> backend) : backend_(std::move(backend)), cursor_(arrowCursor())
{
    for (const raster::GraphicsDevice& d : backend_->screens())
        devices_.add(d);
    for (const raster::GraphicsDevice& d : devices_.devices())
        gray_.unite(d.bounds);
    mouse_ = raster::pt(mainScreenRect().left + mainScreenRect().width() / 2,
                        mainScreenRect().top + mainScreenRect().height() / 2);
    markAllDirty();
    updateHostTitle();
}

namespace {

// Timed code reads the clock the installed server stamps its input with (a headless
// server's virtual one), unless a test gave a clock of its own.
void followClockOf(WindowServer* server)
{
    if (server && &tickClock() == &hostTickClock())
        setTickClock(&server->backend().clock());
}

// Lets go of the clock only when it is this server's, so a clock that a test set stays in force,
// and ticks are not read from a backend that is going away.
void dropClockOf(WindowServer* server)
{
    if (server && &tickClock() == &server->backend().clock() && &tickClock() != &hostTickClock())
        setTickClock(nullptr);
}

} // namespace

WindowServer::~WindowServer()
{
    WindowServer* self = this;
    // Clears the pointer only if this server is the installed one; another server in its place
    // stays. The wait that follows keeps the members alive until a wake on another thread is done
    // with them.
    if (installedServer.compare_exchange_strong(self, nullptr, std::memory_order_seq_cst))
        dropClockOf(this);
    awaitWakesInFlight();
}

WindowServer& WindowServer::instance()
{
    if (WindowServer* s = installedServer.load(std::memory_order_acquire))
        return *s;
    // Made on first use and never destroyed, like every process-wide service. On a real
    // display the server's own alert box and progress window answer the services.
    static WindowServer* made = [] {
        auto* s = new WindowServer(makeDefaultBackend());
        if (std::strcmp(s->backend().name(), "headless") != 0)
            installServerDialogs(*s);
        return s;
    }();
    // Another server may have been installed while this one was being made. It then stays, and the
    // load below answers it.
    WindowServer* expected = nullptr;
    installedServer.compare_exchange_strong(expected, made);
    return *installedServer.load(std::memory_order_acquire);
}

// Does not take ownership. The previous server has to be alive still, because its clock is looked
// at here. Its clock is dropped before the new one is followed, since followClockOf acts only
// while the host clock is in force.
void WindowServer::setInstance(WindowServer* server)
{
    WindowServer* before = installedServer.exchange(server, std::memory_order_seq_cst);
    if (before != server) {
        dropClockOf(before);
        followClockOf(server);
    }
    awaitWakesInFlight();
}

// The count goes up before the pointer is read, while setInstance swaps the pointer before it
// reads the count. So either this thread sees the new pointer, or the other one sees the count and
// waits until the wake is over. Weaker memory ordering would break that.
void WindowServer::wakeInstalled()
{
    wakesInFlight.fetch_add(1, std::memory_order_seq_cst);
    if (WindowServer* server = installedServer.load(std::memory_order_seq_cst))
        server->wake();
    wakesInFlight.fetch_sub(1, std::memory_order_seq_cst);
}

bool WindowServer::hasInstance() { return installedServer.load(std::memory_order_acquire) != nullptr; }

void WindowServer::quitOnTerminationSignal()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // sa_flags stays zero, without SA_RESTART, so a blocking system call that the signal
    // interrupts ends early instead of resuming.
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

void WindowServer::pumpInput()
{
    // The exchange makes one quit out of however many signals came since the last pump. Calls that
    // pump the backend directly, such as eventAvail and mouse, leave the flag for the next
    // waitNextEvent or getNextEvent.
    if (terminationAsked.exchange(false)) {
        HostInput in;
        in.kind = HostInput::Kind::quit;
        deliver(in);
    }
    backend_->pump(*this);
}

// --- screens

Rect WindowServer::mainScreenRect() const
{
    const raster::GraphicsDevice* main = devices_.mainDevice();
    return main ? main->bounds : Rect{};
}

Rect WindowServer::menuBarRect() const
{
    const Rect s = mainScreenRect();
    return raster::rect(s.left, s.top, s.right, s.top + kMenuBarHeight);
}

// Windows keep their content rects; restack works out anew what the changed screens show of them,
// and the program learns of it through the high-level event.
void WindowServer::screensChanged()
{
    devices_.clear();
    gray_.clear();
    for (const raster::GraphicsDevice& d : backend_->screens())
        devices_.add(d);
    for (const raster::GraphicsDevice& d : devices_.devices())
        gray_.unite(d.bounds);
    desktop_.reset();
    restack();
    postAppleEvent(AppleEvent{kCoreEventClass, kAEConfiguration, {}});
}

// --- windows

int WindowServer::layerRank(const Window* w) const { return int(w->windowClass()); }

// order_ runs front to back with higher layers first. For a document and the order modal, A, B,
// front puts it before A and back puts it after B. The window must not be in the list already.
void WindowServer::insertInOrder(Window* window, bool front)
{
    const int rank = layerRank(window);
    auto at = order_.begin();
    while (at != order_.end() && (front ? layerRank(*at) > rank : layerRank(*at) >= rank))
        ++at;
    order_.insert(at, window);
}

// Compares addresses and does not look inside the window, so calls that begin with this test do
// nothing for null or for a window already disposed of.
bool WindowServer::owns(const Window* window) const
{
    return window && std::find(order_.begin(), order_.end(), window) != order_.end();
}

// The server keeps ownership, and the pointer is good until disposeWindow. The window comes to the
// front of its layer but is not activated; that takes selectWindow.
Window* WindowServer::newWindow(WindowClass windowClass, uint32_t attributes, const Rect& content, std::string title,
                                bool visible)
{
    auto w = std::make_unique<Window>(*this, windowClass, attributes, content);
    w->title_ = std::move(title);
    // Gives a zoom in that comes before any zoom out a frame to return to.
    w->userState = content;
    Window* raw = w.get();
    owned_.push_back(std::move(w));
    insertInOrder(raw, true);
    // Until the window is shown, nothing of it is visible.
    raw->port().setVisibleRegion(Region());
    if (visible)
        showWindow(raw);
    return raw;
}

// Hides the window while it is still in the list, so that the next one is activated and the area
// redrawn. Hiding may post a deactivate event for it, which is why the activates are purged
// afterwards. The memory goes last.
void WindowServer::disposeWindow(Window* window)
{
    if (!owns(window))
        return;
    if (window->visible_)
        hideWindow(window);
    order_.erase(std::find(order_.begin(), order_.end(), window));
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        // Events naming the window would name freed memory.
        std::erase_if(queue_, [&](const Queued& q) {
            return (q.record.what == updateEvt || q.record.what == activateEvt) &&
                   q.record.message == reinterpret_cast<uintptr_t>(window);
        });
    }
    std::erase_if(activates_, [&](const EventRecord& e) { return e.message == reinterpret_cast<uintptr_t>(window); });
    // hideWindow has cleared this for a visible window; a window selected while hidden is still
    // active here.
    if (active_ == window)
        active_ = nullptr;
    std::erase_if(owned_, [&](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

Window* WindowServer::frontWindow() const
{
    for (Window* w : order_)
        if (w->visible_)
            return w;
    return nullptr;
}

// Floating and overlay windows are passed over because they do not take activation.
Window* WindowServer::frontNonFloatingWindow() const
{
    for (Window* w : order_)
        if (w->visible_ && (w->windowClass() == WindowClass::document || w->windowClass() == WindowClass::modal))
            return w;
    return nullptr;
}

void WindowServer::showWindow(Window* window)
{
    if (!owns(window) || window->visible_)
        return;
    window->visible_ = true;
    restack();
}

void WindowServer::hideWindow(Window* window)
{
    if (!owns(window) || !window->visible_)
        return;
    // Cleared before the search below, so that frontNonFloatingWindow cannot answer the window
    // being hidden. The deactivate is posted ahead of the next window's activate.
    window->visible_ = false;
    markDirty(window->structureRect());
    restack();
    if (window == active_) {
        window->hilited_ = false;
        postActivate(window, false);
        active_ = nullptr;
        if (Window* next = frontNonFloatingWindow()) {
            active_ = next;
            hiliteWindow(next, true);
            postActivate(next, true);
        }
    }
}

// Activates have a list of their own that take looks at before the main queue, so they overtake
// input that is already waiting.
void WindowServer::postActivate(Window* window, bool on)
{
    EventRecord e = stamp(activateEvt, reinterpret_cast<uintptr_t>(window));
    e.modifiers = uint16_t(on ? (e.modifiers | activeFlag) : (e.modifiers & ~activeFlag));
    activates_.push_back(e);
}

// A floating or overlay window just comes forward within its layer, and the active document or
// modal window stays active. Otherwise the old window's deactivate is posted before the new one's
// activate.
void WindowServer::selectWindow(Window* window)
{
    if (!owns(window))
        return;
    bringToFront(window);
    const WindowClass c = window->windowClass();
    if (c != WindowClass::document && c != WindowClass::modal)
        return;
    if (window == active_)
        return;
    if (active_) {
        hiliteWindow(active_, false);
        postActivate(active_, false);
    }
    active_ = window;
    hiliteWindow(window, true);
    postActivate(window, true);
}

void WindowServer::bringToFront(Window* window)
{
    if (!owns(window))
        return;
    order_.erase(std::find(order_.begin(), order_.end(), window));
    insertInOrder(window, true);
    restack();
}

// Goes directly behind the given window only if both are in the same layer. With null, or a window
// of another layer, it goes to the back of its own layer, so the layers stay in order.
void WindowServer::sendBehind(Window* window, Window* behind)
{
    if (!owns(window) || window == behind)
        return;
    order_.erase(std::find(order_.begin(), order_.end(), window));
    if (behind && owns(behind) && layerRank(behind) == layerRank(window))
        order_.insert(std::find(order_.begin(), order_.end(), behind) + 1, window);
    else
        insertInOrder(window, false);
    restack();
}

void WindowServer::hiliteWindow(Window* window, bool on)
{
    if (!owns(window) || window->hilited_ == on)
        return;
    window->hilited_ = on;
    markDirty(window->structureRect());
}

void WindowServer::setTitle(Window* window, std::string title)
{
    if (!owns(window))
        return;
    window->title_ = std::move(title);
    markDirty(window->titleBarRect());
    updateHostTitle();
}

// Follows the frontmost visible document, converting its title to UTF-8 byte by byte. restack
// calls this each time, so an unchanged title is not sent to the backend again.
void WindowServer::updateHostTitle()
{
    const Window* front = nullptr;
    for (const Window* w : order_)
        if (w->visible_ && w->windowClass() == WindowClass::document) {
            front = w;
            break;
        }
    std::string title;
    if (front)
        for (unsigned char c : front->title_)
            textcodec::appendUtf8(textcodec::macRomanToUnicode(c), title);
    else
        title = kHostTitleWithoutDocument;
    if (title == hostTitle_)
        return;
    hostTitle_ = std::move(title);
    backend_->setTitle(hostTitle_);
}

void WindowServer::moveWindow(Window* window, int h, int v)
{
    if (!owns(window))
        return;
    // Both the old and the new place are marked, here and after the change. The window's regions
    // are local, so its pixels move along and only parts that newly come into view need an update.
    markDirty(window->structureRect());
    const Rect c = window->content_;
    window->content_ = raster::rect(h, v, h + c.width(), v + c.height());
    markDirty(window->structureRect());
    restack();
}

// The size is held to what a pixel map can take. This replaces the world, so restack has to follow
// to give the new port its visible region and to add the newly shown area to the update region.
void WindowServer::sizeWindow(Window* window, int width, int height)
{
    if (!owns(window))
        return;
    width = std::clamp(width, 0, int(raster::PixelMap::kMaxExtent));
    height = std::clamp(height, 0, int(raster::PixelMap::kMaxExtent));
    markDirty(window->structureRect());
    const Rect c = window->content_;
    window->content_ = raster::rect(c.left, c.top, c.left + width, c.top + height);
    window->resizeWorld(width, height);
    // What was waiting to be drawn beyond the new edge no longer exists.
    window->update_ = window->update_.intersected(raster::rect(0, 0, width, height));
    markDirty(window->structureRect());
    restack();
}

void WindowServer::changeWindowAttributes(Window* window, uint32_t set, uint32_t clear)
{
    if (!owns(window))
        return;
    markDirty(window->structureRect());
    // A bit given in both set and clear ends up clear.
    window->attributes_ = (window->attributes_ | set) & ~clear;
    markDirty(window->structureRect());
}

void WindowServer::collapseWindow(Window* window, bool collapse)
{
    if (!owns(window) || window->collapsed_ == collapse)
        return;
    markDirty(window->structureRect());
    window->collapsed_ = collapse;
    markDirty(window->structureRect());
    restack();
}

// Any part other than inZoomOut zooms in, back to the frame saved by the last zoom out.
void WindowServer::zoomWindow(Window* window, int16_t part)
{
    if (!owns(window))
        return;
    Rect target;
    if (part == inZoomOut) {
        window->userState = window->content_;
        target = window->standardState;
        if (target.isEmpty()) {
            const Rect s = mainScreenRect();
            // Leaves a pixel at the sides and bottom for the border, and room for the title bar
            // below the menu bar.
            target = raster::rect(s.left + 1, s.top + kMenuBarHeight + kTitleBarHeight, s.right - 1, s.bottom - 1);
        }
        window->zoomed_ = true;
    } else {
        target = window->userState;
        window->zoomed_ = false;
    }
    moveWindow(window, target.left, target.top);
    sizeWindow(window, target.width(), target.height());
}

// Recomputes the visible regions from scratch and has to run after a change of order, visibility,
// frame or screens. If a window that hid the right 50 pixels of a 200-pixel-wide one moves away,
// the local strip from 150 to 200 was not visible before and joins the update region.
void WindowServer::restack()
{
    // Front to back: each window sees what the menu bar and the windows before it leave.
    Region covered(menuBarRect());
    for (Window* w : order_) {
        Region vis;
        // Worked out in global coordinates, then shifted to local ones by the content's origin. A
        // collapsed window shows no content, though its title bar still covers what lies behind.
        if (w->visible_ && !w->collapsed_)
            vis = gray_.intersected(w->content_).subtracted(covered).offset(-w->content_.left, -w->content_.top);
        // What just came into view has to be drawn again.
        const Region exposed = vis.subtracted(w->visRgn_);
        if (!exposed.isEmpty())
            w->update_.unite(exposed);
        w->visRgn_ = vis;
        // Between beginUpdate and endUpdate drawing stays limited to the area being updated, even
        // if the stack changes meanwhile.
        w->port().setVisibleRegion(w->updating_ ? vis.intersected(w->savedVisible_) : vis);
        if (w->visible_)
            covered.unite(w->structureRect());
    }
    markAllDirty();
    updateHostTitle();
}

// --- update regions

void WindowServer::invalidate(Window* window, const Rect& r)
{
    // Clipped to the backing pixels. Covered areas may be added too; take reports an update only
    // where the region meets the visible one.
    if (owns(window))
        window->update_.unite(raster::sect(r, window->pixels().bounds()));
}

void WindowServer::invalidate(Window* window, const Region& r)
{
    if (owns(window))
        window->update_.unite(r.intersected(window->pixels().bounds()));
}

void WindowServer::validate(Window* window, const Rect& r)
{
    if (owns(window))
        window->update_ = window->update_.subtracted(r);
}

void WindowServer::beginUpdate(Window* window)
{
    if (!owns(window) || window->updating_)
        return;
    window->updating_ = true;
    // The update area as it stands now; drawing is limited to it until endUpdate.
    window->savedVisible_ = window->update_.intersected(window->visRgn_);
    window->port().setVisibleRegion(window->savedVisible_);
    // Cleared now and not in endUpdate, so that what is invalidated while the program draws is
    // kept for the next update. Covered parts are dropped as well, and restack adds them again
    // once they come into view.
    window->update_.clear();
}

void WindowServer::endUpdate(Window* window)
{
    if (!owns(window) || !window->updating_)
        return;
    window->updating_ = false;
    // Moved to global coordinates to mark the screen area, which has to happen before the saved
    // region is cleared.
    markDirty(window->savedVisible_.offset(window->content_.left, window->content_.top).bounds());
    window->savedVisible_.clear();
    window->port().setVisibleRegion(window->visRgn_);
}

// The menu bar wins over any window below it; then the frontmost visible window containing the
// point answers. The window pointer may be null when just the part is wanted.
int16_t WindowServer::findWindow(raster::Point where, Window** window) const
{
    if (window)
        *window = nullptr;
    if (menuBarRect().contains(where.h, where.v))
        return inMenuBar;
    for (Window* w : order_) {
        if (!w->visible_)
            continue;
        const int16_t part = w->partAt(where.h, where.v);
        if (part >= 0) {
            if (window)
                *window = w;
            return part;
        }
    }
    return gray_.contains(where.h, where.v) ? inDesk : inNoWindow;
}

// --- events

EventRecord WindowServer::stamp(uint16_t what, uintptr_t message) const
{
    EventRecord e;
    e.what = what;
    e.message = message;
    e.when = backend_->clock().ticks();
    e.where = mouse_;
    e.modifiers = modifiers();
    return e;
}

void WindowServer::queue(const EventRecord& record, bool stampOnTake)
{
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(Queued{record, std::nullopt, stampOnTake, nullptr});
}

// The mouse and modifiers are left for take to fill in, so a posted event carries their state at
// the time it is read. The wake ends a backend wait that is under way.
void WindowServer::postEvent(uint16_t what, uintptr_t message)
{
    EventRecord e;
    e.what = what;
    e.message = message;
    e.when = backend_->clock().ticks();
    queue(e, true);
    backend_->wake();
}

void WindowServer::postAppleEvent(AppleEvent event)
{
    EventRecord e;
    e.what = kHighLevelEvent;
    e.message = event.eventClass;
    // The record has no field for the event ID, so its halves travel in the point: 0x12345678
    // becomes 0x1234 and 0x5678.
    e.where = raster::Point{int16_t(event.eventId >> 16), int16_t(event.eventId & 0xFFFF)};
    e.when = backend_->clock().ticks();
    {
        // The content and its queue record are added under one lock, so that both lists keep the
        // same order; processAppleEvent relies on it to pair them.
        std::lock_guard<std::mutex> lock(queueLock_);
        appleEvents_.push_back(std::move(event));
        queue_.push_back(Queued{e, std::nullopt, false, nullptr});
    }
    backend_->wake();
}

// Arguments starting with a dash are skipped until a bare "--", after which they count as paths:
// "-x a -- -b" opens a and -b. Without any path no event is posted.
void WindowServer::postCommandLineDocuments(int argc, const char* const* argv)
{
    AppleEvent ae{kCoreEventClass, kAEOpenDocuments, {}};
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg.empty() || (!optionsEnd && arg[0] == '-'))
            continue;
        ae.paths.push_back(arg);
    }
    if (!ae.paths.empty())
        postAppleEvent(std::move(ae));
}

uint16_t WindowServer::modifiers() const
{
    uint16_t m = 0;
    if (isKeyDown(keys_, kKeyCommand) || isKeyDown(keys_, kKeyRightCommand))
        m |= cmdKey;
    if (isKeyDown(keys_, kKeyShift) || isKeyDown(keys_, kKeyRightShift))
        m |= shiftKey;
    if (isKeyDown(keys_, kKeyOption) || isKeyDown(keys_, kKeyRightOption))
        m |= optionKey;
    if (isKeyDown(keys_, kKeyControl) || isKeyDown(keys_, kKeyRightControl))
        m |= controlKey;
    if (isKeyDown(keys_, kKeyCapsLock))
        m |= alphaLock;
    // The bit is set while the button is up, not while it is down.
    if (!buttonDown_)
        m |= btnState;
    return m;
}

// Looks for activates, then the queue in order, then windows that need an update. With remove
// false it only peeks: queued records stay, and wheel and drag steps are passed over without
// running.
bool WindowServer::take(uint16_t mask, EventRecord& event, bool remove)
{
    if ((mask & activMask) && !activates_.empty()) {
        event = activates_.front();
        if (remove)
            activates_.pop_front();
        return true;
    }
    std::optional<WheelEvent> wheel;
    std::shared_ptr<ForeignDragStep> step;
    bool found = false;
    {
        // The lock covers just the search. The handlers run after it is released, because they may
        // post events, which takes the same non-recursive lock.
        std::lock_guard<std::mutex> lock(queueLock_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->drag) {
                // Drags from elsewhere go to the drag handlers inside the wait, in their place;
                // not while the program tracks one of its own.
                if (remove && !dragging_) {
                    step = it->drag;
                    it = queue_.erase(it);
                    break;
                }
                ++it;
                continue;
            }
            if (it->wheel) {
                // The wheel goes to its handler inside the wait, in its place in the queue.
                if (remove && wheelHandler_ && !wheel) {
                    wheel = it->wheel;
                    it = queue_.erase(it);
                    break;
                }
                ++it;
                continue;
            }
            if (mask & eventMaskOf(it->record.what)) {
                event = it->record;
                if (it->stampOnTake) {
                    event.where = mouse_;
                    event.modifiers = modifiers();
                }
                if (remove) {
                    queue_.erase(it);
                    if (event.what == mouseDown)
                        lastPress_ = event.where;
                }
                found = true;
                break;
            }
            ++it;
        }
    }
    if (wheel) {
        wheelHandler_(*wheel);
        // Starts over from the activates, since the handler may have changed the queue, the
        // windows or both.
        return take(mask, event, remove);
    }
    if (step) {
        runForeignStep(*step);
        return take(mask, event, remove);
    }
    if (found)
        return true;
    // Updates are not queued but derived from the regions, so the same window is reported again
    // until beginUpdate or validate empties its visible update area.
    if (mask & updateMask)
        for (Window* w : order_)
            if (w->visible_ && !w->updating_ && !w->update_.intersected(w->visRgn_).isEmpty()) {
                if (w->serverDraw_) {
                    beginUpdate(w);
                    w->serverDraw_();
                    endUpdate(w);
                    continue;
                }
                event = stamp(updateEvt, reinterpret_cast<uintptr_t>(w));
                return true;
            }
    return false;
}

bool WindowServer::waitNextEvent(uint16_t mask, EventRecord& event, uint32_t sleepTicks)
{
    // Taken before the input is pumped, so that what the pump brings counts as a change.
    const raster::Point mouseBefore = mouse_;
    const uint16_t modifiersBefore = modifiers();
    flush();
    pumpInput();
    // sleepTicks has to stay below 2^31: with 0xFFFFFFFF the signed difference is -1 and the wait
    // ends at once. Zero makes a single pass.
    const uint32_t deadline = backend_->clock().ticks() + sleepTicks;
    // Where the mask takes mouse-moved events (osMask), a moved mouse or a changed
    // modifier key ends the wait with a null event, so that what follows them (the cursor,
    // mouse-over, modifier keys alone) does not wait for a long sleep to end.
    const bool moves = (mask & osMask) != 0;
    for (;;) {
        // Asked before the deadline, so an event that is already there is returned even with no
        // time to sleep.
        if (take(mask, event, true))
            return true;
        if (int32_t(deadline - backend_->clock().ticks()) <= 0 ||
            (moves && (mouse_ != mouseBefore || modifiers() != modifiersBefore)) ||
            woken_.exchange(false, std::memory_order_acq_rel))
            break;
        backend_->waitUntil(*this, deadline);
        pumpInput();
        flush();
    }
    event = stamp(nullEvent, 0);
    return false;
}

void WindowServer::wake()
{
    // The flag is set before the backend is woken, so that the waiting loop finds it. If nobody
    // waits it stays set and ends the next wait that finds no event.
    woken_.store(true, std::memory_order_release);
    backend_->wake();
}

bool WindowServer::getNextEvent(uint16_t mask, EventRecord& event)
{
    flush();
    pumpInput();
    if (take(mask, event, true))
        return true;
    event = stamp(nullEvent, 0);
    return false;
}

bool WindowServer::eventAvail(uint16_t mask, EventRecord& event)
{
    // Though nothing is removed, this pump can change the mouse and key state, and a mask with
    // updates draws the windows the server draws itself.
    backend_->pump(*this);
    if (take(mask, event, false))
        return true;
    event = stamp(nullEvent, 0);
    return false;
}

void WindowServer::flushEvents(uint16_t mask, uint16_t stopMask)
{
    backend_->pump(*this);
    std::lock_guard<std::mutex> lock(queueLock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        // Wheel and drag steps get no bit, so they neither stop the flush nor are removed by it.
        const uint16_t bit = it->isStep() ? 0 : eventMaskOf(it->record.what);
        if (bit & stopMask)
            break;
        if (bit & mask) {
            // The content goes together with its record; otherwise later high-level events would
            // be paired with the wrong content.
            if (it->record.what == kHighLevelEvent && !appleEvents_.empty())
                appleEvents_.pop_front();
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
}

bool WindowServer::button()
{
    flush();
    if (buttonRead_)
        buttonRead_();
    backend_->poll(*this, buttonDown_);
    return buttonDown_;
}

bool WindowServer::stillDown()
{
    flush();
    if (buttonRead_)
        buttonRead_();
    backend_->poll(*this, buttonDown_);
    if (!buttonDown_)
        return false;
    // The button may have gone up and down again since the press. It then reads as down, but the
    // queued events show that it is no longer the same press.
    std::lock_guard<std::mutex> lock(queueLock_);
    for (const Queued& q : queue_)
        if (!q.isStep() && (q.record.what == mouseUp || q.record.what == mouseDown))
            return false;
    return true;
}

raster::Point WindowServer::mouse()
{
    backend_->pump(*this);
    return mouse_;
}

KeyMap WindowServer::keys()
{
    backend_->pump(*this);
    return keys_;
}

// Looks for Escape or Command-period without removing it, so the answer stays true until the key
// event is taken or flushed.
bool WindowServer::checkUserCancel()
{
    backend_->pump(*this);
    std::lock_guard<std::mutex> lock(queueLock_);
    for (const Queued& q : queue_) {
        if (q.isStep() || (q.record.what != keyDown && q.record.what != autoKey))
            continue;
        if (keyCodeOf(q.record) == kKeyEscape || (charCodeOf(q.record) == '.' && (q.record.modifiers & cmdKey)))
            return true;
    }
    return false;
}

raster::Point WindowServer::clampToDesktop(raster::Point p) const
{
    const Rect d = desktopRect();
    if (d.isEmpty())
        return p;
    // Right and bottom edges are exclusive: on a desktop from 0 to 1024 the largest h is 1023.
    return raster::pt(std::clamp<int>(p.h, d.left, d.right - 1), std::clamp<int>(p.v, d.top, d.bottom - 1));
}

// The state is changed before an event is stamped, so the record already shows the new mouse
// place, button and keys.
void WindowServer::deliver(const HostInput& in)
{
    using K = HostInput::Kind;
    switch (in.kind) {
    case K::mouseMove:
        mouse_ = clampToDesktop(in.where);
        break;
    case K::buttonDown: {
        mouse_ = clampToDesktop(in.where);
        // One button at a time: a second press while one is held is ignored, and a release counts
        // only for the button that went down.
        if (buttonDown_ || (in.value != 1 && in.value != 2))
            break;
        buttonDown_ = true;
        secondary_ = in.value == 2;
        EventRecord e = stamp(mouseDown, 0);
        // The secondary button reaches the program as a control-click, on the release as well.
        if (secondary_)
            e.modifiers |= controlKey;
        queue(e, false);
        break;
    }
    case K::buttonUp: {
        mouse_ = clampToDesktop(in.where);
        if (!buttonDown_ || (in.value != 1 && in.value != 2) || (in.value == 2) != secondary_)
            break;
        buttonDown_ = false;
        EventRecord e = stamp(mouseUp, 0);
        if (secondary_)
            e.modifiers |= controlKey;
        queue(e, false);
        break;
    }
    case K::keyDown:
    case K::autoKey:
    case K::keyUp: {
        // The key map has room for codes below 128; a key-down with a higher code still queues its
        // event.
        if (in.keyCode < 128)
            setKeyDown(keys_, in.keyCode, in.kind != K::keyUp);
        if (isModifierKey(in.keyCode) || in.keyCode == kKeyCapsLock)
            break; // modifier keys alone show in the modifiers, not as key events
        const uint16_t what = in.kind == K::keyDown ? keyDown : in.kind == K::keyUp ? keyUp : autoKey;
        // The character is in the low byte and the key code in the next: character 0x41 on key
        // 0x02 gives 0x0241. An input with no key code sends 0 there.
        queue(stamp(what, uintptr_t(in.character) | uintptr_t(in.keyCode == kNoKeyCode ? 0 : in.keyCode) << 8), false);
        break;
    }
    case K::text: {
        // Text that arrived without a key of its own (an input method): one key-down per
        // character the application's encoding can hold.
        size_t pos = 0;
        char32_t cp = 0;
        while (pos < in.text.size() && textcodec::nextUtf8(in.text, pos, cp)) {
            unsigned char c = 0;
            if (!textcodec::unicodeToMacRoman(cp, c))
                continue;
            uint8_t code = 0;
            bool shift = false;
            if (!keyCodeForCharacter(c, code, shift))
                code = 0;
            // These key-downs have no key-up, and the map of held keys does not change.
            queue(stamp(keyDown, uintptr_t(c) | uintptr_t(code) << 8), false);
        }
        break;
    }
    case K::wheel: {
        WheelEvent w;
        w.where = mouse_ = clampToDesktop(in.where);
        w.delta = in.value;
        w.axis = in.axis;
        w.modifiers = modifiers();
        Window* under = nullptr;
        // The window is settled when the wheel input arrives, not when the handler gets to it.
        findWindow(w.where, &under);
        w.window = under;
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.push_back(Queued{EventRecord{}, w, false, nullptr});
        break;
    }
    case K::quit:
        quitRequested_ = true;
        postAppleEvent(AppleEvent{kCoreEventClass, kAEQuitApplication, {}});
        break;
    case K::openDocuments:
        postAppleEvent(AppleEvent{kCoreEventClass, kAEOpenDocuments, in.paths});
        break;
    case K::drop: {
        // Files from elsewhere: one item per file, entering, dropped and gone at one place.
        auto enter = std::make_shared<ForeignDragStep>();
        enter->kind = ForeignDragStep::Kind::enter;
        enter->where = in.where;
        // The flavor data is the bytes of the path, with no terminating zero.
        for (const std::string& path : in.paths)
            enter->items.push_back(DragItem{0, {DragFlavor{kFlavorTypeFile, 0, {path.begin(), path.end()}, false}}});
        auto drop = std::make_shared<ForeignDragStep>();
        drop->kind = ForeignDragStep::Kind::drop;
        drop->where = in.where;
        // Both steps go in under one lock, so nothing can be queued between entering and dropping.
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.push_back(Queued{EventRecord{}, std::nullopt, false, enter});
        queue_.push_back(Queued{EventRecord{}, std::nullopt, false, drop});
        break;
    }
    case K::foreignDrag:
        if (in.drag) {
            std::lock_guard<std::mutex> lock(queueLock_);
            queue_.push_back(Queued{EventRecord{}, std::nullopt, false, in.drag});
        }
        break;
    case K::displayChanged:
        screensChanged();
        break;
    case K::activate:
        // The top byte tells the kind of event, and resumeFlag is set when the input's value is
        // not zero.
        queue(stamp(osEvt, uintptr_t(suspendResumeMessage) << 24 | (in.value ? resumeFlag : 0)), false);
        break;
    }
}

// --- high-level events and drops

void WindowServer::installAppleEventHandler(uint32_t eventClass, uint32_t eventId, AppleEventHandler handler)
{
    // A second handler for the same class and ID replaces the first.
    appleHandlers_[{eventClass, eventId}] = std::move(handler);
}

void WindowServer::removeAppleEventHandler(uint32_t eventClass, uint32_t eventId)
{
    appleHandlers_.erase({eventClass, eventId});
}

// Has to be called once for each high-level record taken, in order, because it uses the oldest
// content in the list and not the record's own fields.
int16_t WindowServer::processAppleEvent(const EventRecord& event)
{
    if (event.what != kHighLevelEvent)
        return errAEEventNotHandled;
    AppleEvent ae;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (appleEvents_.empty())
            return errAEEventNotHandled;
        ae = std::move(appleEvents_.front());
        // Removed even if no handler is found, which keeps the list in step with the queue. The
        // handler runs without the lock, so it can post events itself.
        appleEvents_.pop_front();
    }
    auto it = appleHandlers_.find({ae.eventClass, ae.eventId});
    if (it == appleHandlers_.end())
        return errAEEventNotHandled;
    return it->second(ae);
}

} // namespace lumetra::ui
