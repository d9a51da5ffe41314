#pragma once
// The in-process window server: it owns the screens, the windows and their stacking, the
// event queue, the menu bar and its menus, the cursor, the clipboard and the help tag,
// and it composites the desktop that its backend shows.
//
// The program pulls events (waitNextEvent, getNextEvent) and polls the input state
// (button, stillDown, mouse, keys); every one of these pumps the backend first, so the
// host's input keeps arriving inside the program's own tracking loops. The server's
// tracking loops (menus, close, zoom and collapse boxes, dragging and growing windows)
// run on the same calls.
//
// Threads: everything runs on the thread that owns the server, except postEvent,
// postAppleEvent and wake, which any thread may call.

#include "platform/raster/Graphics.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Drag.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::ui {

inline constexpr int kMenuBarHeight = 22;
inline constexpr int kMenuItemHeight = 18;
inline constexpr int kMenuSeparatorHeight = 8;

// A wheel turn, handed to the wheel handler inside the event wait.
struct WheelEvent {
    raster::Point where{}; // global
    int32_t delta = 0;     // positive away from the user (up, or left for the horizontal axis)
    int32_t axis = 0;      // 0 vertical, 1 horizontal
    uint16_t modifiers = 0;
    Window* window = nullptr; // the window under the pointer, or null
};

// A high-level event with its parameters.
struct AppleEvent {
    uint32_t eventClass = 0;
    uint32_t eventId = 0;
    std::vector<std::string> paths; // 'odoc': the documents, native paths
};

constexpr uint32_t fourCharCode(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}
inline constexpr uint32_t kCoreEventClass = fourCharCode("aevt");
inline constexpr uint32_t kAEOpenDocuments = fourCharCode("odoc");
inline constexpr uint32_t kAEQuitApplication = fourCharCode("quit");
inline constexpr uint32_t kAEConfiguration = fourCharCode("cnfg");
inline constexpr int16_t errAEEventNotHandled = -1708;

// Where a menu's items lie when it is open.
struct MenuPane {
    int16_t menuId = 0;
    Rect frame;                 // global, the whole pane
    std::vector<Rect> items;    // global, one per item (item n at index n - 1)
};

// Measures and draws the entries of open menus in the look of the program above the
// server, which installs it; without one (or when it declines) the server draws its own.
class MenuPainter {
public:
    virtual ~MenuPainter() = default;
    // The width and height of item `number` of the menu; false leaves the menu to the server.
    virtual bool measureItem(const Menu& menu, int number, int& width, int& height) = 0;
    // Draws the item into its row (global coordinates of the port).
    virtual void drawItem(raster::Port& port, const Menu& menu, int number, const Rect& row, bool hilited) = 0;
};

class WindowServer {
public:
    explicit WindowServer(std::unique_ptr<Backend> backend);
    ~WindowServer();
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

    // The process-wide server: the one set, or on first use a server over the backend
    // that makeDefaultBackend chooses. setInstance(null) forgets the one set.
    static WindowServer& instance();
    static void setInstance(WindowServer* server);
    static bool hasInstance();
    // Wakes the installed server's wait, if one is installed; any thread may call it, and a
    // server being taken out or destroyed waits for the wakes under way.
    static void wakeInstalled();
    // From now on SIGTERM asks the program to quit ('quit' event), as closing the host
    // window does. (The SDL2 backend gets this from SDL as well.)
    static void quitOnTerminationSignal();

    Backend& backend() { return *backend_; }
    TickClock& clock() { return backend_->clock(); }

    // --- screens
    const raster::DeviceList& devices() const { return devices_; }
    // The union of the screens (the menu strip included).
    const Region& grayRegion() const { return gray_; }
    Rect desktopRect() const { return gray_.bounds(); }
    Rect mainScreenRect() const;
    Rect menuBarRect() const;
    // Re-reads the screens from the backend and posts the configuration event.
    void screensChanged();

    // --- windows
    Window* newWindow(WindowClass windowClass, uint32_t attributes, const Rect& content, std::string title,
                      bool visible = false);
    void disposeWindow(Window* window);
    // Front to back, every window, shown or not.
    const std::vector<Window*>& windows() const { return order_; }
    bool owns(const Window* window) const;
    // The front visible window (of any class), the front visible document or modal window.
    Window* frontWindow() const;
    Window* frontNonFloatingWindow() const;

    void showWindow(Window* window);
    void hideWindow(Window* window);
    // Brings the window to the front of its layer; a document or modal window becomes the
    // active one (the one before it gets a deactivate event, it an activate event).
    void selectWindow(Window* window);
    void bringToFront(Window* window);
    // Puts the window behind `behind` (null: to the back of its layer).
    void sendBehind(Window* window, Window* behind);
    void hiliteWindow(Window* window, bool on);
    void setTitle(Window* window, std::string title);
    // The host window's title: the front visible document window's, or the program's
    // name while none shows (UTF-8; window titles are of the application's encoding).
    static constexpr const char* kHostTitleWithoutDocument = "Lumetra";
    const std::string& hostTitle() const { return hostTitle_; }
    // Moves the content's top-left corner to a global point.
    void moveWindow(Window* window, int h, int v);
    void sizeWindow(Window* window, int width, int height);
    void collapseWindow(Window* window, bool collapse);
    // Sets, then clears attribute bits (the grow box comes and goes with kWindowResizable).
    void changeWindowAttributes(Window* window, uint32_t set, uint32_t clear);
    // Zooms out to the standard state (inZoomOut) or back in (inZoomIn).
    void zoomWindow(Window* window, int16_t part);

    // Update regions (local coordinates).
    void invalidate(Window* window, const Rect& r);
    void invalidate(Window* window, const Region& r);
    void validate(Window* window, const Rect& r);
    void beginUpdate(Window* window);
    void endUpdate(Window* window);

    // The part under a global point and its window (null over the desktop and menu bar).
    int16_t findWindow(raster::Point where, Window** window) const;

    // --- tracking loops (each runs until the button is released)
    bool trackGoAway(Window* window, raster::Point start);
    bool trackBox(Window* window, raster::Point start, int16_t part);
    // Drags the window's outline; the pointer stays within `bounds` (global). Moves the
    // window to where it was released; a window that is not in front comes to the front
    // unless Command was held.
    void dragWindow(Window* window, raster::Point start, const Rect& bounds);
    // Tracks the grow box; answers the new size (height << 16 | width) or 0 when unchanged.
    // `limits`: left, top the minimum width and height, right, bottom the maximum.
    int32_t growWindow(Window* window, raster::Point start, const Rect& limits);

    // --- events
    // Waits up to the sleep for an event of the mask; a wake (below) ends the wait early
    // with a null event, and so do a moved mouse and a changed modifier key where the mask
    // has osMask.
    bool waitNextEvent(uint16_t mask, EventRecord& event, uint32_t sleepTicks);
    // Any thread: ends the current or the next wait, for work handed to the event loop.
    void wake();
    bool getNextEvent(uint16_t mask, EventRecord& event);
    // Like getNextEvent but leaves the event in the queue.
    bool eventAvail(uint16_t mask, EventRecord& event);
    // Removes the queued events of the mask, up to the first of stopMask.
    void flushEvents(uint16_t mask, uint16_t stopMask = 0);
    // Any thread: queues an event (where and modifiers are the input state's when taken).
    void postEvent(uint16_t what, uintptr_t message);
    void postAppleEvent(AppleEvent event);
    // The documents named on the command line (the arguments that are not options, after
    // the program's name) as one 'odoc' event; nothing when there are none.
    void postCommandLineDocuments(int argc, const char* const* argv);

    bool button();
    // True while the button pressed at the last mouse down is still down.
    bool stillDown();
    bool waitMouseUp() { return stillDown(); }
    raster::Point mouse();
    // Where the pointer stands, without taking in new input first.
    raster::Point lastMouse() const { return mouse_; }
    KeyMap keys();
    // The native modifier bits of the keyboard and button now.
    uint16_t modifiers() const;
    uint32_t doubleClickTicks() const { return doubleClickTicks_; }
    void setDoubleClickTicks(uint32_t ticks) { doubleClickTicks_ = ticks; }
    // Whether Command-period or Escape waits in the queue.
    bool checkUserCancel();

    void setWheelHandler(std::function<void(const WheelEvent&)> handler) { wheelHandler_ = std::move(handler); }
    using AppleEventHandler = std::function<int16_t(const AppleEvent&)>;
    void installAppleEventHandler(uint32_t eventClass, uint32_t eventId, AppleEventHandler handler);
    void removeAppleEventHandler(uint32_t eventClass, uint32_t eventId);
    // Calls the handler of the high-level event just taken; errAEEventNotHandled without one.
    int16_t processAppleEvent(const EventRecord& event);

    // --- drag and drop (platform/ui/Drag.h)
    // The program's handlers for every drag over its windows and the desktop; an empty
    // function removes one. Drags from other programs (files dropped on the host window)
    // reach them inside the event wait, in their place in the queue.
    void installDragTrackingHandler(DragTrackingHandler handler);
    void installDragReceiveHandler(DragReceiveHandler handler);
    // Runs a drag of the program's own until the button is released: the tracking
    // handler hears every window the mouse enters, moves in and leaves, the drag's drawing
    // handler draws the outline (`region`, global, placed by the mouse's travel from
    // `start`). Answers the receive handler's answer for the drop (kDragNoErr when it was
    // taken), kDragUserCanceled when Escape or Command-period ended the drag.
    int16_t trackDrag(Drag& drag, raster::Point start, const Rect& region);
    bool isDragging() const { return dragging_ != nullptr || foreign_ != nullptr; }
    // Steps of drags from other programs wait in the queue.
    bool hasQueuedDragSteps() const;
    // What the receive handler answered for the last drop from another program.
    int16_t lastForeignDropResult() const { return lastForeignDrop_; }
    // A plain window over the whole desktop, in front of everything and never hit: what
    // is drawn on it is combined with the desktop by exclusive or (white leaves the
    // desktop as it is), so an outline drawn twice is gone.
    Window* desktopOverlay();

    // --- menus
    Menu* newMenu(int16_t id, std::string title);
    void disposeMenu(Menu* menu);
    Menu* menu(int16_t id) const;
    // Puts a menu into the bar before `beforeId` (0: at the end); -1 keeps it out of the
    // bar, for sub-menus and pop-ups.
    void insertMenu(Menu* menu, int16_t beforeId);
    void deleteMenu(int16_t id);
    void clearMenuBar();
    const std::vector<int16_t>& menuBar() const { return bar_; }
    void drawMenuBar() { markAllDirty(); }
    void hiliteMenu(int16_t id);
    Rect menuTitleRect(int16_t id) const;
    // Where a menu opens with its top-left corner at `topLeft`, kept on the screen.
    MenuPane menuPane(const Menu& menu, raster::Point topLeft) const;
    // The pane of a bar menu as MenuSelect opens it.
    MenuPane barMenuPane(int16_t id) const;
    // The pane of a sub-menu opened from item `item` of `parent`.
    MenuPane subMenuPane(const MenuPane& parent, int item) const;
    int32_t menuSelect(raster::Point start);
    // The enabled item of an enabled bar menu (or of a sub-menu opened from one) whose
    // command key is the character, letters in either case: its choice, with its bar
    // menu's title highlighted; 0 for none.
    int32_t menuKey(uint8_t character);
    // Opens the menu with item `popUpItem` at (left, top) and tracks it.
    int32_t popUpMenuSelect(Menu* menu, int top, int left, int popUpItem);
    // Not owned; null draws the server's own entries.
    void setMenuPainter(MenuPainter* painter) { painter_ = painter; }
    MenuPainter* menuPainter() const { return painter_; }
    // Called each time tracking has drawn the open menus (tests capture the screen there).
    void setMenusShownHook(std::function<void()> hook) { menusShown_ = std::move(hook); }
    // Called each time a tracking loop reads the button (button, stillDown): a test on a
    // backend that takes input at once gives a drag its moves and release there, one by one.
    void setButtonReadHook(std::function<void()> hook) { buttonRead_ = std::move(hook); }
    // The menus tracking shows, outermost first, each with its hilited item (0: none).
    const std::vector<std::pair<MenuPane, int>>& shownMenuPanes() const { return openPanes_; }

    // --- cursor, clipboard, help tag
    void setCursor(const Cursor& cursor);
    const Cursor& cursor() const { return cursor_; }
    void hideCursor();
    void showCursor();
    bool cursorShown() const { return cursorHidden_ == 0; }
    bool moveCursorTo(raster::Point where);
    void clearScrap();
    void putScrapText(const std::string& text); // application encoding
    // The clipboard's text in the application's encoding (characters it cannot hold are
    // left out); nothing when the clipboard holds no text, or more UTF-8 than
    // kMaxScrapBytes (another program's data, passed over rather than cut).
    std::optional<std::string> scrapText();
    static constexpr size_t kMaxScrapBytes = size_t(16) << 20;
    void showHelpTag(std::string text, const Rect& hotRect);
    void hideHelpTag();
    bool helpTagShown() const { return helpTag_.has_value(); }
    // The shown tag's text and hot rect; empty and null rect when none shows.
    std::string helpTagText() const { return helpTag_ ? helpTag_->text : std::string(); }
    Rect helpTagRect() const { return helpTag_ ? helpTag_->hot : Rect{}; }

    // --- compositing
    // Composites what changed and shows it.
    void flush();
    // The whole desktop as it shows now.
    const raster::PixelMap& composite();
    // The desktop with the cursor over it, as the user sees it: a copy of the composite
    // with the shown cursor at the mouse minus its hot spot (mask set: black for data 1,
    // white for 0; mask clear and data 1: the pixel inverted).
    raster::PixelMap compositeWithCursor();
    // A copy of the window's structure (frame and content) as it shows on the desktop.
    raster::PixelMap captureWindow(const Window* window);
    // A copy of the window's content area, as large as that area: where the window reaches
    // past the desktop, the map stays blank, so a content point is the map's point wherever
    // the window stands (the structure capture is cut to the desktop and loses its origin).
    raster::PixelMap captureContent(const Window* window);
    bool writeDesktopPng(const std::string& path, std::string* error = nullptr);
    bool writeWindowPng(const Window* window, const std::string& path, std::string* error = nullptr);

    // --- for backends
    void deliver(const HostInput& input);
    // Left true once the host asked the program to end (closed window, signal).
    bool quitRequested() const { return quitRequested_; }

private:
    struct Queued {
        EventRecord record;
        std::optional<WheelEvent> wheel;
        bool stampOnTake = false; // posted from another thread: where and modifiers when taken
        std::shared_ptr<ForeignDragStep> drag; // a step of a drag from another program
        // Not an event: handled inside the wait in its place in the queue.
        bool isStep() const { return wheel || drag; }
    };
    struct HelpTag {
        std::string text;
        Rect hot;
    };

    int layerRank(const Window* w) const;
    void insertInOrder(Window* window, bool front);
    void restack();
    void updateHostTitle();
    void pumpInput();
    void markDirty(const Rect& desktopArea);
    void markAllDirty();
    void queue(const EventRecord& record, bool stampOnTake);
    void postActivate(Window* window, bool on);
    EventRecord stamp(uint16_t what, uintptr_t message) const;
    bool take(uint16_t mask, EventRecord& event, bool remove);
    void drawDesktop(raster::Port& port, const Rect& area);
    void drawFrame(raster::Port& port, const Window& w);
    void drawMenuBarInto(raster::Port& port);
    void drawMenuPane(raster::Port& port, const MenuPane& pane, int hilitedItem);
    void drawOverlays(raster::Port& port);
    void ensureDesktop();
    // Tracks the press at `from` (taken at startTick) through the menus until its release
    // chooses, or, after a quick click on a title, until the next click does.
    int32_t trackMenus(std::vector<MenuPane> panes, bool fromBar, raster::Point from, int32_t startTick);
    void trackPress(const Rect& box, raster::Point start, bool& inside);
    raster::Point clampToDesktop(raster::Point p) const;
    Window* dragWindowAt(raster::Point where) const;
    void dragTrack(DragTrackingMessage message, Window* window, Drag& drag);
    void dragMoveTo(Drag& drag, raster::Point where, Window*& current, bool& entered);
    void runForeignStep(ForeignDragStep& step);
    void endForeignDrag();

    std::unique_ptr<Backend> backend_;
    raster::DeviceList devices_;
    Region gray_;
    std::vector<std::unique_ptr<Window>> owned_;
    std::vector<Window*> order_; // front to back
    std::string hostTitle_;      // as the backend was last told

    mutable std::mutex queueLock_;
    std::atomic<bool> woken_{false};
    std::deque<Queued> queue_;
    std::deque<AppleEvent> appleEvents_;
    std::deque<EventRecord> activates_;
    Window* active_ = nullptr;

    raster::Point mouse_{};

    // Where the last press taken from the queue happened.

    raster::Point lastPress_{};
    bool buttonDown_ = false;
    bool secondary_ = false;
    bool releasedSinceDown_ = true;
    KeyMap keys_{};
    uint32_t doubleClickTicks_ = 30;
    bool quitRequested_ = false;

    std::function<void(const WheelEvent&)> wheelHandler_;
    std::map<std::pair<uint32_t, uint32_t>, AppleEventHandler> appleHandlers_;

    std::map<int16_t, std::unique_ptr<Menu>> menus_;
    std::vector<int16_t> bar_;
    int16_t hilitedMenu_ = 0;
    std::vector<std::pair<MenuPane, int>> openPanes_; // shown while tracking, with the hilited item
    MenuPainter* painter_ = nullptr;
    std::function<void()> menusShown_;
    std::function<void()> buttonRead_;

    Cursor cursor_;
    int cursorHidden_ = 0;
    std::optional<std::string> scrap_;
    std::optional<HelpTag> helpTag_;
    std::optional<Rect> outline_;       // the outline a drag or grow shows (global)
    std::optional<Rect> pressedBox_;    // a title-bar box held down (global)

    DragTrackingHandler dragTracking_;
    DragReceiveHandler dragReceive_;
    Drag* dragging_ = nullptr;        // the program's own drag while it is tracked
    std::unique_ptr<Drag> foreign_;   // a drag from another program inside the desktop
    Window* foreignWindow_ = nullptr;
    bool foreignEntered_ = false;
    int16_t lastForeignDrop_ = 0;
    std::unique_ptr<Window> overlay_;

    std::unique_ptr<raster::GWorld> desktop_;
    Region dirty_;
    Region presented_; // changed since the last present
};

// The backend the environment asks for: LUMETRA_UI_BACKEND=sdl or headless; otherwise SDL2
// when a display is present and headless when not.
std::unique_ptr<Backend> makeDefaultBackend();

} // namespace lumetra::ui
