// Event dispatch of the controller: native events to windows, views, menus and the
// application; keys through their chain; focus navigation; the wheel; Apple events.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Toolbox.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// Takes native events one at a time into a shared record and routes them to windows, views, the
// menu bar or the application. waitAndDispatch sleeps for as long as nextSleepTicks allows, then
// dispatchEvent switches on the kind of event in the record. A mouse press is first offered to
// handleMouseDownEvent, which deals with the menu bar and window frames and leaves content clicks
// to the views. Keys are translated to the program's own codes and offered along a chain that ends
// at the application's menu keys. A nested update pass writes the same record, so its fields
// describe the current event only until such a pass runs.
ui::EventRecord gEvent;
int32_t (*gPreferencesHook)() = nullptr;
bool (*gBusyHook)() = nullptr;
// Set by noteHandedOver and cleared by takeHandedOver. It is a flag and not a count, so several
// notes before one take are seen as one.
std::atomic<bool> gHandedOver{false};

// Program virtual key, native key code.
struct KeyPair {
    uint8_t program;
    uint8_t native;
};
// Searched by native code in virtualKeyOf. Program codes without a pair, such as 3 or 8, cannot
// result from a native key here.
constexpr KeyPair kVirtualKeys[] = {
    {1, 0x33},  {2, 0x30},  {4, 0x24},  {5, 0x71},  {6, 0x35},  {7, 0x31},  {9, 0x77},  {10, 0x73},
    {11, 0x7B}, {12, 0x7E}, {13, 0x7C}, {14, 0x7D}, {15, 0x74}, {16, 0x79}, {18, 0x69}, {19, 0x4C},
    {21, 0x72}, {22, 0x75}, {24, 0x52}, {25, 0x53}, {26, 0x54}, {27, 0x55}, {28, 0x56}, {29, 0x57},
    {30, 0x58}, {31, 0x59}, {32, 0x5B}, {33, 0x5C}, {34, 0x43}, {35, 0x45}, {37, 0x4E}, {38, 0x41},
    {39, 0x4B}, {40, 0x7A}, {41, 0x78}, {42, 0x63}, {43, 0x76}, {44, 0x60}, {45, 0x61}, {46, 0x62},
    {47, 0x64}, {48, 0x65}, {49, 0x6D}, {50, 0x67}, {51, 0x6F}, {52, 0x47}, {57, 0x51},
};
// Catches a pair lost or added by accident; a deliberate change to the table must change this
// number too.
static_assert(sizeof(kVirtualKeys) / sizeof(kVirtualKeys[0]) == 47);

UPoint pointOf(const raster::Point& p) { return UPoint(p.h, p.v); }

ui::Window* nativeOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

} // namespace

// Hands out the record itself, not a copy: processUpdates writes an update event through this
// reference before it calls dispatchEvent.
ui::EventRecord& UController::getEventRecord() { return gEvent; }

void UController::setPreferencesHook(int32_t (*hook)()) { gPreferencesHook = hook; }

// While the hook returns true, nextSleepTicks keeps to the short sleep. Null removes the hook.
void UController::setBusyHook(bool (*hook)()) { gBusyHook = hook; }

// The release store pairs with the acquire in takeHandedOver, so whatever the noting thread wrote
// before this call is visible to the thread that takes the flag.
void UController::noteHandedOver() { gHandedOver.store(true, std::memory_order_release); }

// Reads and clears in one atomic step; with a separate load and store, a note arriving between the
// two would be wiped out unseen.
bool UController::takeHandedOver() { return gHandedOver.exchange(false, std::memory_order_acq_rel); }

// Picks how long the loop may sleep, in ticks of a sixtieth of a second. Recent input, a follow-up
// or the busy hook give the short sleep at once; otherwise the quiet sleep is cut down to the
// nearest timer or requested pass. The result does not go below kBusySleepTicks.
uint32_t UController::nextSleepTicks(uint32_t now)
{
    // 0xFFFFFFFF marks a time that was not recorded and must not count as recent. The unsigned
    // subtraction stays right when the tick counter wraps.
    auto lately = [now](uint32_t tick) { return tick != 0xFFFFFFFFu && now - tick < kQuietAfterTicks; };
    const bool inputLately = lately(lastEventTime_) || lately(lastMouseMove_);
    // Work another thread handed over was served by the pass that woke for it; what that
    // work asked of the views (a refresh on their idle time) comes with the next pass.
    const bool followUp = std::exchange(followUp_, false);
    if (inputLately || followUp || (gBusyHook && gBusyHook()))
        return kBusySleepTicks;
    uint32_t sleep = kQuietSleepTicks;
    const uint32_t nowMs = uint32_t(getMilliseconds());
    for (const UTimer* timer : timers_) {
        const uint32_t since = nowMs - timer->getLastFiring();
        // The comparison comes first because the unsigned subtraction would wrap to a huge wait
        // for an overdue timer. With a period of 100 and 130 ms elapsed, the timer is due in 0 ms.
        const uint32_t dueMs = since >= timer->getPeriod() ? 0 : timer->getPeriod() - since;
        // Rounded up: a timer is served by the first pass at or after its time.
        sleep = std::min(sleep, uint32_t((uint64_t(dueMs) * 60 + 999) / 1000));
    }
    if (passWanted_) {
        // The signed difference keeps the order right across a wrap of the tick counter; a moment
        // already past comes out negative.
        const int32_t left = int32_t(passWantedAt_ - now);
        // The request is used up only once its time has come. While time is left it stays, since
        // an event may end the sleep early and the rest must still be waited for.
        if (left <= 0)
            passWanted_ = false;
        sleep = std::min(sleep, uint32_t(std::max(left, 0)));
    }
    // An overdue timer or pass brings the sleep down to 0; this lower limit keeps the loop from
    // spinning without a pause.
    return std::max(sleep, kBusySleepTicks);
}

// Asks for a pass of the loop after the given time, which nextSleepTicks then takes into account.
// A negative time counts as 0, and without a window server there is no clock to measure by, so the
// call does nothing.
void UController::wantPassWithin(int32_t ms)
{
    if (!ui::WindowServer::hasInstance())
        return;
    // Rounded up: the pass comes at or after the time asked for.
    const uint32_t at = ui::server().backend().clock().ticks() + uint32_t((int64_t(std::max(ms, 0)) * 60 + 999) / 1000);
    // Of several requests the earliest wins: with one standing for tick 500, asking for 520
    // changes nothing, while 480 replaces it.
    if (!passWanted_ || int32_t(at - passWantedAt_) < 0)
        passWantedAt_ = at;
    passWanted_ = true;
}

void UController::waitAndDispatch()
{
    if (ui::WindowServer::hasInstance()) {
        // The time passed in comes from the same clock wantPassWithin uses, so the two tick values
        // can be subtracted.
        ui::WaitNextEvent(ui::everyEvent, &gEvent, nextSleepTicks(ui::server().backend().clock().ticks()));
    } else {
        // Nothing to wait for: a null event, so the idle pass runs.
        gEvent = ui::EventRecord{};
        // Repeating the last known modifiers makes nullEventModifiers find no difference, so no
        // key presses or releases are made up.
        gEvent.modifiers = lastNullModifiers_;
    }
    dispatchEvent();
}

uint32_t UController::translateModifiers(uint16_t native) { return ui::translateModifiers(native); }

// Linear search from native to program code, for example 0x24 to 4 and 0x7B to 11. 0 means the key
// has no program code.
uint8_t UController::virtualKeyOf(uint8_t nativeKeyCode)
{
    for (const KeyPair& pair : kVirtualKeys)
        if (pair.native == nativeKeyCode)
            return pair.program;
    return 0;
}

// Splits a key message into a character and a program key code. False means that neither was found
// and the key has nothing to offer a handler.
bool UController::translateKey(uintptr_t message, int8_t& character, uint8_t& virtualKey)
{
    const uint8_t low = uint8_t(message & ui::charCodeMask);
    const uint8_t keyCode = uint8_t((message & ui::keyCodeMask) >> 8);
    // The key's character on the keyboard layout, without modifiers. Text the layout
    // table does not know (a key without a key code) keeps the character it came with.
    const uint8_t translated = ui::keyTranslate(keyCode);
    character = int8_t(translated ? translated : low);
    virtualKey = virtualKeyOf(keyCode);
    // Keypad digits and the point are told by their virtual key alone; with the character left in,
    // they would look like the same keys of the main block.
    if ((virtualKey >= UKeyCode::kPad0 && virtualKey <= UKeyCode::kPad9) || virtualKey == UKeyCode::kPadPoint)
        character = 0;
    return character != 0 || virtualKey != 0;
}

// Turns modifier changes between two null events into key presses and releases. A modifier pressed
// and released between the same two null events leaves no trace.
void UController::nullEventModifiers(uint16_t modifiers)
{
    struct Watched {
        uint16_t bit;
        uint8_t key;
    };
    // Control is not followed.
    constexpr Watched watched[] = {{ui::shiftKey, UKeyCode::kShiftKey},
                                   {ui::optionKey, UKeyCode::kOptionKey},
                                   {ui::cmdKey, UKeyCode::kCommandKey}};
    const uint16_t previous = lastNullModifiers_;
    // Stored before any handler runs, so a null event dispatched from inside a handler does not
    // report the same change again.
    lastNullModifiers_ = modifiers;
    for (const Watched& w : watched) {
        if ((previous & w.bit) == (modifiers & w.bit))
            continue;
        const UKeyCode key(0, w.key, 0);
        if (modifiers & w.bit)
            keyDown(key);
        else
            keyUp(key);
    }
}

void UController::keyEvent(bool down)
{
    // Clearing every bit first makes the stored modifiers exactly those of this event; setting
    // alone would leave released keys standing.
    setModifierBits(0xFFFFFFFFu, false);
    setModifierBits(translateModifiers(gEvent.modifiers), true);
    int8_t character = 0;
    uint8_t virtualKey = 0;
    if (!translateKey(gEvent.message, character, virtualKey))
        return;
    const UKeyCode key(character, virtualKey, uint8_t(lastModifiers_));
    if (down)
        keyDown(key);
    else
        keyUp(key);
}

// Routes the event in the shared record. The result is true for every kind of event, including
// those ignored here, so it does not tell whether anything handled it.
bool UController::dispatchEvent()
{
    const ui::EventRecord& e = gEvent;
    // Copied out of the shared record, so the position holds even if a handler starts a pass that
    // overwrites the record.
    const UPoint where = pointOf(e.where);
    // Null events are left out: they arrive on every idle pass, and counting them as input would
    // keep nextSleepTicks at its short sleep for good.
    if (e.what != ui::nullEvent)
        lastEventTime_ = e.when;
    switch (e.what) {
    case ui::nullEvent:
        nullEventModifiers(e.modifiers);
        idle();
        break;
    case ui::mouseDown: {
        setModifierBits(0xFFFFFFFFu, false);
        setModifierBits(translateModifiers(e.modifiers), true);
        // The centre of the click square for isDoubleClick and waitForDrag, so it must be set
        // before a handler can call either.
        mouseDown_ = where;
        if (!handleMouseDownEvent()) {
            // 4 stands for a control-click and 1 for a plain one. It is set before mouseDown so
            // that getMouseButtons answers correctly inside the handler, even after Control has
            // been let go.
            clickButton_ = (e.modifiers & ui::controlKey) ? 4 : 1;
            mouseDown(where);
        }
        break;
    }
    case ui::mouseUp: {
        setModifierBits(0xFFFFFFFFu, false);
        setModifierBits(translateModifiers(e.modifiers), true);
        clickButton_ = 0;
        mouseUp(where);
        break;
    }
    case ui::keyDown:
    case ui::autoKey:
        keyEvent(true);
        break;
    case ui::keyUp:
        keyEvent(false);
        break;
    case ui::updateEvt:
        if (UWindow* window = desktop_->findWindowByRef(reinterpret_cast<void*>(e.message))) {
            // The deferral is lifted before the update is handled, not after.
            window->setUpdateDeferred(false);
            window->handleUpdateEvent();
        }
        break;
    case ui::activateEvt: {
        // For activate and update events the message field carries the native window; one that
        // belongs to no window of the desktop is ignored.
        UWindow* window = desktop_->findWindowByRef(reinterpret_cast<void*>(e.message));
        if (!window)
            break;
        if (!(e.modifiers & ui::activeFlag)) {
            window->onWindowDeactivated();
            break;
        }
        // Other kinds of window are not brought to the front by an activate event and get no
        // activation call.
        if (!window->isA("UDocWindow") && !window->isA("UDialog"))
            break;
        UWindow* front = desktop_->getFrontDocumentWindow();
        // The former front window is unhighlighted, loses its focus and is deactivated before the
        // new one comes forward; once bringToFront has run, the desktop's front window is no
        // longer the one to notify.
        if (front != window) {
            if (front) {
                if (ui::WindowServer::hasInstance() && front->getWindowRef())
                    ui::HiliteWindow(nativeOf(front), false);
                front->onFocusLost();
                front->onWindowDeactivated();
            }
            if (ui::WindowServer::hasInstance() && window->getWindowRef()) {
                ui::BringToFront(nativeOf(window));
                ui::HiliteWindow(nativeOf(window), true);
            }
            desktop_->bringToFront(window);
        }
        window->onWindowActivated();
        break;
    }
    case ui::osEvt: {
        // The same event kind reports both directions: with the flag the program comes to the
        // front, without it the program goes to the back.
        const bool resume = (e.message & ui::resumeFlag) != 0;
        inFront_ = resume;
        setApplicationActive(resume);
        if (ui::WindowServer::hasInstance())
            ui::HiliteMenu(0);
        break;
    }
    case ui::kHighLevelEvent:
        if (ui::WindowServer::hasInstance())
            ui::AEProcessAppleEvent(&e);
        break;
    default:
        break;
    }
    return true;
}

// Deals with presses on the menu bar and window frames. True means the press is used up; false
// lets dispatchEvent pass it to mouseDown as an ordinary click.
bool UController::handleMouseDownEvent()
{
    resetDoubleClick();
    if (!ui::WindowServer::hasInstance())
        return false;
    const ui::EventRecord& e = gEvent;
    ui::WindowRef native = nullptr;
    const int16_t part = ui::FindWindow(e.where, &native);
    // Checked before the modal test below, so the menu bar stays reachable while a modal dialog is
    // open.
    if (part == ui::inMenuBar) {
        hideToolTip();
        if (menuBar_)
            menuBar_->update();
        const int32_t choice = ui::MenuSelect(e.where);
        // The choice packs menu and item into one number; menu 0 means that the mouse was released
        // without choosing anything.
        if (ui::menuIdOf(choice) != 0) {
            // Takes the highlight off the menu title before the command runs, so it does not stay
            // lit during a long command.
            ui::HiliteMenu(0);
            if (menuBar_)
                menuBar_->handleMenuSelect(ui::menuIdOf(choice), ui::menuItemOf(choice));
        }
        return true;
    }
    UWindow* window = desktop_->findWindowByRef(native);
    UWindow* modal = desktop_->getModalDialog();
    // With a modal dialog open, a press on any other window is swallowed, as is one on a native
    // window the desktop does not know.
    if (modal && modal != window)
        return true;
    switch (part) {
    case ui::inGoAway:
        // Tracking lasts until the button is released and yields true only if that happens inside
        // the box, so a press can still be taken back.
        if (ui::TrackGoAway(native, e.where) && window)
            window->requestClose();
        return true;
    case ui::inDrag:
        if (window)
            handleDragWindow(window);
        return true;
    case ui::inGrow:
        // Without style bit 0x01 the window does not grow, and the press on its corner counts as
        // an ordinary click in the content.
        if (window && (window->getStyle() & 0x01)) {
            handleGrowWindow(window);
            return true;
        }
        return false;
    case ui::inZoomIn:
    case ui::inZoomOut:
        if (ui::TrackBox(native, e.where, part) && window && (window->getStyle() & 0x04))
            handleZoomWindow(window, part == ui::inZoomIn);
        return true;
    case ui::inContent:
        return false;
    default:
        return true;
    }
}

void UController::handleDragWindow(UWindow* window)
{
    if (!window || !window->getWindowRef())
        return;
    // The drag limits lie 4 pixels inside the desktop on each side, so that part of the window
    // stays within reach.
    const ui::Rect bounds = raster::insetRect(ui::GetGrayRgn().bounds(), 4, 4);
    ui::DragWindow(nativeOf(window), gEvent.where, &bounds);
    window->updateFrame();
    window->onMoved();
}

void UController::handleGrowWindow(UWindow* window)
{
    if (!window || !window->getWindowRef())
        return;
    // Taken before tracking starts, because onResized needs the bounds from before the change.
    const URect old = window->getBounds();
    const ui::Rect desktop = ui::server().desktopRect();
    // For GrowWindow this is no area on screen but a pair of size limits: at least 80 wide and 20
    // high, at most the size of the desktop.
    const ui::Rect limits = raster::rect(80, 20, desktop.right - desktop.left, desktop.bottom - desktop.top);
    const int32_t size = ui::GrowWindow(nativeOf(window), gEvent.where, &limits);
    // Zero means the size did not change. Otherwise the low word is the width and the high word
    // the height: 0x012C0190 gives 400 by 300.
    if (size)
        ui::SizeWindow(nativeOf(window), size & 0xFFFF, (size >> 16) & 0xFFFF, true);
    window->updateFrame();
    static_cast<UView*>(window)->onResized(old);
}

void UController::handleZoomWindow(UWindow* window, bool zoomIn)
{
    if (!window || !window->getWindowRef())
        return;
    const URect old = window->getBounds();
    ui::ZoomWindowIdeal(nativeOf(window), zoomIn ? ui::inZoomIn : ui::inZoomOut);
    window->updateFrame();
    static_cast<UView*>(window)->onResized(old);
}

// --- Keys -------------------------------------------------------------------------------------

bool UController::keyDown(const UKeyCode& key)
{
    UKeyCode copy = key;
    if (focus_ && focus_->onKeyDown(copy))
        return true;
    copy = key;
    if (handleNavigationKey(copy))
        return true;
    if (UWindow* modal = desktop_->getModalDialog()) {
        copy = key;
        if (modal->onKeyDown(copy))
            return true;
    }
    // Inside a modal loop or session the key goes no further.
    if (modalLoopRunning_ || modalSession_)
        return true;
    if (UWindow* front = desktop_->getFrontDocumentWindow()) {
        copy = key;
        if (front->onKeyDown(copy))
            return true;
    }
    if (UWindow* fullScreen = desktop_->getFrontFullScreenWindow()) {
        copy = key;
        if (fullScreen->onKeyDown(copy))
            return true;
    }
    if (!application_)
        return false;
    copy = key;
    return application_->handleMenuKey(copy);
}

// A shorter chain than for keyDown: a release goes to the focus view and then to the front
// document window, and starts neither navigation nor menu commands.
bool UController::keyUp(const UKeyCode& key)
{
    UKeyCode copy = key;
    if (focus_ && focus_->onKeyUp(copy))
        return true;
    copy = key;
    if (UWindow* front = desktop_->getFrontDocumentWindow())
        return front->onKeyUp(copy);
    return false;
}

bool UController::handleNavigationKey(const UKeyCode& key)
{
    // Shift is missing from this test on purpose of the Tab case below, where it reverses the
    // direction.
    if (key.modifiers & (UKeyCode::kOption | UKeyCode::kCommand | UKeyCode::kControl))
        return false;
    const uint8_t vk = key.virtualKey;
    // While text is edited, the edit view's parent is offered these keys first. If it declines,
    // Tab still moves the focus, and the other four fall through to false and go on along the key
    // chain.
    if (focus_ && focus_ == editView_ &&
        (vk == UKeyCode::kTab || vk == UKeyCode::kUp || vk == UKeyCode::kDown || vk == UKeyCode::kPageUp ||
         vk == UKeyCode::kPageDown)) {
        if (UView* parent = editView_->getParent()) {
            UKeyCode copy = key;
            if (parent->onKeyDown(copy))
                return true;
        }
    }
    switch (vk) {
    case UKeyCode::kLeft: return moveFocus(false, true);
    case UKeyCode::kRight: return moveFocus(true, true);
    case UKeyCode::kTab: return moveFocus(!(key.modifiers & UKeyCode::kShift), false);
    default: return false;
    }
}

// Moves the focus to the next or previous view that can take it and returns whether it moved.
// Arrow keys act only between controls under the same parent, while Tab searches the whole window.
bool UController::moveFocus(bool forward, bool arrowsOnly)
{
    if (!focus_) {
        UWindow* window = desktop_->getModalDialog();
        if (!window)
            window = desktop_->getFrontDocumentWindow();
        // Arrow keys move an existing focus but do not create one. Tab does, and takes the first
        // view whichever direction was asked for.
        if (!window || arrowsOnly)
            return false;
        UView* first = window->findFirstDescendantIf(&UView::canFocusNow, nullptr);
        if (!first)
            return false;
        setFocusView(first);
        return true;
    }
    if (arrowsOnly && !focus_->isA("UControl"))
        return false;
    UWindow* window = focus_->getWindow();
    if (!window)
        return false;
    UView* view = focus_;
    UView* parent = view->getParent();
    UView* found = nullptr;
    // Looks past the current view inside its parent, then past that parent inside its own parent,
    // and so on up. Arrow keys stop after the first level.
    while (parent) {
        found = forward ? parent->findNextDescendantIf(view, &UView::canFocusNow, nullptr)
                        : parent->findDescendantBeforeIf(view, &UView::canFocusNow, nullptr);
        if (found || arrowsOnly)
            break;
        view = parent;
        parent = parent->getParent();
    }
    // Nothing lies further in this direction, so the search wraps round. From the last field of a
    // panel at the window's end, Tab goes to the first of the window and the right arrow to the
    // first of the panel.
    if (!found) {
        UView* scope = arrowsOnly ? focus_->getParent() : window;
        if (scope)
            found = forward ? scope->findFirstDescendantIf(&UView::canFocusNow, nullptr)
                            : scope->findLastDescendantIf(&UView::canFocusNow, nullptr);
    }
    // Wrapping can lead back to the view that already has the focus, when it is the only
    // candidate; that is no move.
    if (!found || found == focus_)
        return false;
    setFocusView(found);
    return true;
}

bool UController::handleEditMenuItem(int16_t menuIdentity, int32_t item)
{
    if (!editView_ || !menuBar_)
        return false;
    UMenu* menu = menuBar_->findMenuByIdentity(menuIdentity);
    UMenuItem* entry = menu ? menu->getItemByNumber(item) : nullptr;
    // Only items tagged 8 to 15 are sent to the edit view; 7 or 16 gives false.
    if (!entry || entry->getTag() < 8 || entry->getTag() > 15)
        return false;
    FMessage* message = new FMessage(kMenuCommandMessage);
    message->setInt("Tag", entry->getTag());
    const bool handled = editView_->handleMessage(message);
    message->release();
    return handled;
}

int32_t UController::handleCarbonEvent(uint32_t eventClass, uint32_t eventKind, const ui::WheelEvent& event)
{
    // Anything but this one pair of class and kind is declined; the pair is treated as a turn of
    // the wheel.
    if (eventClass != ui::fourCharCode("mous") || eventKind != 10)
        return kEventNotHandled;
    FMessage* message = new FMessage("Wheel");
    message->setInt("Distance", event.delta);
    message->setInt("Axis", event.axis); // 1: sideways, positive to the left
    // The view being edited has the first say, wherever the mouse is.
    if (!(editView_ && editView_->handleMessage(message))) {
        const UPoint where = pointOf(event.where);
        UWindow* window = desktop_->findWindowByRef(event.window);
        if (!window)
            window = desktop_->findWindowAt(where);
        if (window) {
            UPoint local = where;
            window->globalToLocal(local);
            // Starts at the view under the mouse and climbs through its parents until one takes
            // the message, so a view that does not scroll passes the wheel to what contains it.
            for (UView* view = window->findViewAt(local, true); view; view = view->getParent())
                if (view->handleMessage(message))
                    break;
        }
    }
    message->release();
    // Counts as handled even if no view took the message.
    return 0;
}

// Waits until the given key is released. Other events taken from the queue meanwhile are not
// dispatched, and they land in a local record that leaves the shared one alone. False means only
// that the input ran out.
bool UController::waitForEvent(const UKeyCode& key)
{
    if (!ui::WindowServer::hasInstance())
        return true;
    ui::WindowServer& server = ui::server();
    for (;;) {
        ui::EventRecord event;
        const bool got = ui::WaitNextEvent(ui::everyEvent, &event, 2);
        if (got && event.what == ui::keyUp) {
            int8_t character = 0;
            uint8_t virtualKey = 0;
            // A release that cannot be translated ends the wait too, since it cannot be told apart
            // from the one awaited.
            if (!translateKey(event.message, character, virtualKey) || virtualKey == key.virtualKey)
                return true;
            continue;
        }
        // A script that has run out can release nothing any more.
        if (!got && server.backend().inputExhausted())
            return false;
        processUpdates();
    }
}

// --- Apple events -----------------------------------------------------------------------------

int16_t UController::installAppleEventHandlers()
{
    ui::WindowServer& server = ui::server();
    using Handler = int16_t (UController::*)(const ui::AppleEvent&);
    struct Entry {
        uint32_t id;
        Handler handler;
    };
    const Entry entries[] = {
        {ui::fourCharCode("pref"), &UController::handlePreferencesEvent},
        {ui::fourCharCode("oapp"), &UController::handleOpenApplication},
        {ui::kAEOpenDocuments, &UController::handleOpenDocuments},
        {ui::fourCharCode("pdoc"), &UController::handlePrintDocuments},
        {ui::kAEQuitApplication, &UController::handleQuitEvent},
        {ui::kAEConfiguration, &UController::handleConfigurationEvent},
    };
    for (const Entry& entry : entries) {
        // Copied because the stored lambda outlives the local table. The lambda also holds this,
        // so the controller must live as long as the handlers are installed.
        const Handler handler = entry.handler;
        server.installAppleEventHandler(ui::kCoreEventClass, entry.id,
                                        [this, handler](const ui::AppleEvent& event) { return (this->*handler)(event); });
    }
    return 0;
}

int16_t UController::handlePreferencesEvent(const ui::AppleEvent&)
{
    if (!gPreferencesHook)
        return kAppleEventNotHandled;
    gPreferencesHook();
    return 0;
}

int16_t UController::handleOpenApplication(const ui::AppleEvent&) { return 0; }

// Collects the paths in pendingFiles_ and passes them to the application. While there is no
// application they stay there, and later events add to the same list.
int16_t UController::handleOpenDocuments(const ui::AppleEvent& event)
{
    if (event.paths.empty())
        return kAppleEventNotHandled;
    for (const std::string& path : event.paths) {
        // An item that cannot be read ends the walk.
        if (path.empty())
            break;
        if (!pendingFiles_) {
            pendingFiles_ = new CmLinkedList;
            // The list owns its paths, so releasing it also disposes of them.
            pendingFiles_->setOwnershipMode(CmContainer::kModeOwned);
        }
        pendingFiles_->addLast(new FNPath(path.c_str(), kPathFile));
    }
    if (application_ && pendingFiles_) {
        CmLinkedList* files = pendingFiles_;
        // Detached before the call, so an open event arriving while the application is opening
        // files starts a new list and does not add to the one in use.
        pendingFiles_ = nullptr;
        application_->openFiles(files);
        files->release();
    }
    return 0;
}

int16_t UController::handlePrintDocuments(const ui::AppleEvent&) { return 0; }

int16_t UController::handleQuitEvent(const ui::AppleEvent&)
{
    // Before the loop runs there is no application to ask yet: the request stands, and
    // the loop asks the application once it runs.
    if (application_ && !application_->canQuit())
        return kUserCanceled;
    quit();
    return 0;
}

int16_t UController::handleConfigurationEvent(const ui::AppleEvent&)
{
    // The desktop and the colour space have nothing to redo for a new screen layout; the
    // shared back buffer takes the new desktop's size.
    UOffscreen::rebuildBackBuffer();
    return 0;
}

} // namespace lumetra
