#pragma once
// The event controller: the one object that runs the application's event loop on the
// main thread. It waits for the window server's events and dispatches them to windows,
// views, menus and the application; runs the idle pass (idle views, idle receivers with
// message 1000, deferred releases, posted messages and deferred notifications); performs
// the quit sequence; and answers the keyboard, mouse, timing and folder questions of the
// rest of the program. One controller exists at a time, reachable through getController.
//
// Without a window server (views tested on their own) the input questions answer the
// state set through the test setters, and waiting does not wait.
//
// Threads: addIdleReceiver, removeIdleReceiver and releaseLater may be called from any
// thread; getMilliseconds and delayMilliseconds too. The idle pass holds the idle-receiver
// lock while it sends message 1000; a receiver that queues a release takes the release
// lock inside it. That is the one order: idle-receiver lock, then release lock.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/FIdleReceivers.h"
#include "foundation/object/CmObject.h"
#include "foundation/threads/FLock.h"
#include "persistence/files/FPath.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

class CmLinkedList;
class FApplicationHost;
class FMessage;
class UApplication;
class UColorSpace;
class UCursor;
class UDesktop;
class UMenuBar;
class UTimer;
class UView;
class UWindow;

namespace ui {
struct AppleEvent;
struct EventRecord;
struct WheelEvent;
} // namespace ui

class UController : public CmObject {
    LUMETRA_DECLARE_CLASS(UController, CmObject)
public:
    // Mode 0: one menu bar for the application; 1: document windows carry their own.
    static constexpr uint32_t kGlobalMenuBar = 0;
    static constexpr uint32_t kWindowMenuBars = 1;
    // Message identifiers of the toolkit.
    static constexpr uint32_t kIdleMessage = FIdleReceivers::kIdleMessage;
    static constexpr uint32_t kTimerMessage = 1001;
    static constexpr uint32_t kMenuCommandMessage = 1002;
    static constexpr uint32_t kMenuEnableMessage = 1003;
    static constexpr uint32_t kCommandLineMessage = 1004;
    // Alerts for exceptions of unknown kinds shown per run at most.
    static constexpr int32_t kMaxUnknownExceptionAlerts = 5;
    // Platform statuses.
    static constexpr int32_t kEventNotHandled = -9874;
    static constexpr int16_t kUserCanceled = -128;
    static constexpr int16_t kAppleEventNotHandled = -1708;

    // Becomes the process-wide controller and runs the platform start-up; a failed
    // start-up leaves the quit flag set.
    explicit UController(uint32_t mode = kGlobalMenuBar);
    UController(const UController&) = delete;
    UController& operator=(const UController&) = delete;
    // Runs the shut-down hooks, takes out and releases the menu bar, undoes the start-up.
    ~UController() override;

    static UController* getController();
    uint32_t getMode() const { return mode_; }

    // --- Start-up and the run loop ----------------------------------------------------------
    bool startUp();
    bool shutDown();
    // The run loop; returns when the application quits.
    void run(UApplication* application);
    // One step: wait, dispatch, posted messages, deferred notifications, queued menu
    // bars, under the exception guard. True while no quit is requested.
    bool runOnce();
    // A request: the loop still asks the application and closes the windows.
    void quit() { quitRequested_ = true; }
    // False when no controller exists.
    static bool isQuitRequested();
    // True while the desktop closes every window for a quit.
    static bool isInQuit();
    bool hasPendingEvents();
    bool runOnceIfPending();
    void flushEvents();
    static void setFlushEventsBlocked(bool blocked);
    static bool isFlushEventsBlocked();
    // The parts of a step that the application's host operations perform.
    void waitAndDispatch();
    // How long the loop's next wait may sleep, in ticks: the short sleep while input came
    // or the mouse moved within the last second, after work another thread handed over, or
    // while the busy hook answers true; else the long sleep, cut short to the next timer
    // that falls due and to the pass an idle receiver asked for (wantPassWithin).
    // Whatever other threads post or defer for the loop wakes it early
    // (foundation/messaging/FLoopWake.h), and so does the mouse moving.
    static constexpr uint32_t kBusySleepTicks = 2;
    static constexpr uint32_t kQuietSleepTicks = 30;
    static constexpr uint32_t kQuietAfterTicks = 60;
    uint32_t nextSleepTicks(uint32_t now);
    // Whether the program has work that wants the loop's passes at the short sleep's rate
    // (the transport playing, say); the application installs it. Null: none.
    static void setBusyHook(bool (*hook)());
    // An idle receiver's wish for a pass no later than that many ms from now (a blink's
    // next phase, say); the earliest wish holds until its time has come.
    void wantPassWithin(int32_t ms);
    // Any thread: work was handed over to the loop (its wake-up calls this).
    static void noteHandedOver();
    // Whether work was handed over since the last call (the idle pass asks).
    static bool takeHandedOver();
    void updateQueuedMenuBars();
    // Posted messages, then deferred change notifications.
    static void deliverPostedMessages();

    // --- The idle pass ----------------------------------------------------------------------
    bool idle();
    // Sets the idle guard; answers its previous value.
    bool blockIdle(bool block);
    // Any thread. Receivers are not retained.
    void addIdleReceiver(CmObject* receiver);
    void removeIdleReceiver(CmObject* receiver);
    int32_t countIdleReceivers();
    void registerIdleView(UView* view, bool idle);
    bool isIdleView(const UView* view) const;
    // Any thread: takes over the caller's reference and releases it on the main thread
    // in a later idle pass (or after the loop).
    void releaseLater(CmObject* object);
    int32_t countReleasesWaiting();

    // --- Views, menus, the application -----------------------------------------------------
    // Clears the view wherever the controller points at it.
    void forgetView(UView* view);
    // Takes over the caller's reference; an installed bar is taken out (and released).
    bool setMenuBar(UMenuBar* bar);
    UMenuBar* getMenuBar() const { return menuBar_; }
    // Queues the bar (the installed one for null) for an update after the next event.
    void invalidateMenus(UMenuBar* bar = nullptr);
    // A bar that goes away leaves the update queue.
    void forgetMenuBar(UMenuBar* bar);
    UApplication* getApplication() const { return application_; }
    // "Notification" with a "Text" shows it in a note alert.
    bool handleMessage(FMessage* message) override;
    UDesktop* getDesktop() const { return desktop_; }

    // --- Window registration (each answers true) ----------------------------------------------
    // Plane 4; the pop-up windows are deactivated first (unless the window is one) and the
    // front document window loses its highlight and focus.
    bool addDocumentWindow(UWindow* window);
    // Plane 4, the pop-up windows left as they are.
    bool addDialogWindow(UWindow* window);
    bool addFullScreenWindow(UWindow* window);
    bool addPanel(UWindow* window);
    bool addPopupWindow(UWindow* window);
    // Takes the window out of its plane and, unless the program quits, activates the
    // plane's new front window.
    bool removeWindow(UWindow* window);
    // Brings a window to the front and activates it (modal dialogs are left alone).
    void selectWindow(UWindow* window);
    // Pop-up and full-screen windows are ignored; false clears the active window.
    void setActiveWindow(UWindow* window, bool active);
    UWindow* getActiveWindow() const { return activeWindow_; }
    bool isFrontWindow(UWindow* window) const;
    void deactivatePopupWindows();
    // A window that goes away is forgotten wherever the controller points at it.
    void forgetWindow(UWindow* window);

    // --- Focus ---------------------------------------------------------------------------------
    // Nothing for no view or a view outside any window; otherwise the view's window
    // remembers it and gets the focus.
    void setFocusView(UView* view);
    UView* getFocusView() const { return focus_; }
    void focusWindow(UWindow* window);
    void suspendFocus();
    void resumeFocus();
    UView* getEditView() const { return editView_; }
    // Clearing it also clears the focus and the remembered focus where they were the edit
    // view.
    void setEditView(UView* view);
    // The edit view (in the window, when one is given) loses the focus and ends editing.
    void endEdit(UWindow* window);

    // --- Modal loops and sessions ---------------------------------------------------------------
    // A nested loop until endModal; loops nest.
    bool runModal(UWindow* dialog);
    void endModal(UWindow* dialog);
    bool beginModalSession(UWindow* dialog);
    void endModalSession(UWindow* dialog);
    bool isModalLoopRunning() const { return modalLoopRunning_; }
    void setModalLoopRunning(bool running) { modalLoopRunning_ = running; }
    UWindow* getModalSessionDialog() const { return modalSession_; }
    void setModalSessionDialog(UWindow* dialog) { modalSession_ = dialog; }

    // --- Application in front -------------------------------------------------------------------
    void setApplicationActive(bool active);
    static bool isApplicationActive();
    bool isApplicationInFront() const { return inFront_; }

    // --- Mouse routing and mouse-over tracking ------------------------------------------------
    // A click in window content (global point); clicks outside a modal dialog or session
    // are swallowed. Always true when swallowed.
    bool mouseDown(const UPoint& where);
    // The release reaches the window under the point even while a modal dialog is up.
    bool mouseUp(const UPoint& where);
    // Re-evaluates the mouse-over view at a global point; always true.
    bool updateMouseOver(const UPoint& where);
    // Answers the previous value; resuming re-evaluates the mouse-over view at once.
    bool setMouseTrackingPaused(bool paused);
    bool isTrackingPaused() const { return trackingPaused_; }
    void setTrackingPaused(bool paused) { trackingPaused_ = paused; }
    UView* getMouseOverView() const { return mouseOver_; }
    void setMouseOverView(UView* view) { mouseOver_ = view; }
    static bool areToolTipsEnabled();
    static void setToolTipsEnabled(bool enabled);
    // Tool tips follow the mouse through this hook (none until tool tips exist): the
    // window and the point in window coordinates.
    static void setToolTipTracker(void (*track)(UWindow* window, const UPoint& where));
    // The busy flag: while it is set the watch shows, the mouse changes neither the
    // mouse-over view nor the cursor, and setCursor refuses every change. Forcing it
    // through the controller, when there is one, shows the watch (setBusyCursor).
    static void setBusyCursorForced(bool forced);
    static bool isBusyCursorForced();

    // --- Cursor --------------------------------------------------------------------------------
    UView* getCursorOwner() const { return cursorOwner_; }
    // Makes a cursor the one in force for an owner (a view, the desktop or none), taking
    // over the caller's reference in every case. Null sets the arrow; reapplyCursor()
    // shows the cursor in force again. While the desktop owns the cursor, views cannot
    // replace it; a cursor without handle answers false and changes nothing.
    bool setCursor(UCursor* cursor, UView* owner);
    UCursor* getCursor() const { return cursor_; }
    // The re-apply value: no cursor is ever at this address.
    static UCursor* reapplyCursor();
    // Shows the watch (on) or the cursor in force again (off); nothing when unchanged.
    void setBusyCursor(bool on);
    void showCursor();
    void hideCursor();
    // The window server's busy-cursor service (installed by startUp, removed by shutDown).
    static void installBusyCursorBackend(bool install);
    // Arrow cursors asked for since the controller was made (a cursor set to none).
    int32_t getArrowCursorCount() const { return arrowCursors_; }

    // --- Event dispatch ---------------------------------------------------------------------
    // The event record every wait fills.
    static ui::EventRecord& getEventRecord();
    // Dispatches the event record; always true.
    bool dispatchEvent();
    bool handleMouseDownEvent();
    void handleGrowWindow(UWindow* window);
    void handleDragWindow(UWindow* window);
    void handleZoomWindow(UWindow* window, bool zoomIn);
    static uint32_t translateModifiers(uint16_t native);
    // False when the message yields neither a character nor a virtual key.
    static bool translateKey(uintptr_t message, int8_t& character, uint8_t& virtualKey);
    // The program's virtual key of a native key code; 0 when none.
    static uint8_t virtualKeyOf(uint8_t nativeKeyCode);
    bool keyDown(const UKeyCode& key);
    bool keyUp(const UKeyCode& key);
    bool handleNavigationKey(const UKeyCode& key);
    bool moveFocus(bool forward, bool arrowsOnly);
    bool handleEditMenuItem(int16_t menuIdentity, int32_t item);
    // The wheel ('mous', 10); other events answer kEventNotHandled.
    int32_t handleCarbonEvent(uint32_t eventClass, uint32_t eventKind, const ui::WheelEvent& event);
    // Waits until the key (or any key that translates to nothing) is released.
    bool waitForEvent(const UKeyCode& key);
    int16_t installAppleEventHandlers();
    int16_t handlePreferencesEvent(const ui::AppleEvent& event);
    int16_t handleOpenApplication(const ui::AppleEvent& event);
    int16_t handleOpenDocuments(const ui::AppleEvent& event);
    int16_t handlePrintDocuments(const ui::AppleEvent& event);
    int16_t handleQuitEvent(const ui::AppleEvent& event);
    int16_t handleConfigurationEvent(const ui::AppleEvent& event);
    // Files that arrived before the loop ran; null when none.
    CmLinkedList* getPendingFiles() const { return pendingFiles_; }
    // What the 'pref' event executes (the framework fills it).
    static void setPreferencesHook(int32_t (*hook)());

    // --- Keyboard and buttons -----------------------------------------------------------------
    // Reads the keyboard (left-hand keys only); the bits become the last modifiers.
    uint32_t getModifiers();
    uint32_t getLastModifiers() const { return lastModifiers_; }
    void setModifierBits(uint32_t mask, bool on);
    // "Shift", "Command", "Option", "Control" in this order, joined by "+"; one shared
    // buffer that the next call overwrites.
    static const char* modifiersToText(uint32_t bits);
    // "Shift" 1, "Alt"/"Option" 2, "Ctrl"/"Command" 4, "Meta"/"Super"/"Control" 8, with case.
    static uint32_t textToModifiers(const char* text);
    // The stored forms of the edit modifier file: as above, with "none" for no modifier
    // (the shared buffer again), and reading "none" or any other text as 0.
    static const char* getModifierText(uint32_t bits) { return bits ? modifiersToText(bits) : "none"; }
    static uint32_t parseModifierText(const char* text) { return textToModifiers(text); }
    int32_t getMouseButtons();
    int32_t stillDown();
    int32_t getClickButton() const { return clickButton_; }
    // Menu mode 1: windows that can carry a menu bar of their own do (and show no context
    // menu in its place); 0, the default, shares the application's bar.
    int32_t getMenuMode() const { return menuMode_; }
    void setMenuMode(int32_t mode) { menuMode_ = mode; }
    void setClickButton(int32_t button) { clickButton_ = button; }
    bool isDoubleClick();
    void resetDoubleClick() { doubleClick_ = -1; }
    bool waitForDrag();
    bool isUserCancel();
    // In milliseconds; 0 drags as soon as the mouse leaves the click square.
    void setDragDelay(int32_t ms) { dragDelay_ = ms; }
    int32_t getDragDelay() const { return dragDelay_; }
    // Tool tips hide through this hook (none until tool tips exist).
    static void setToolTipHider(void (*hide)());
    static void hideToolTip();
    static void setToolTipDelay(int32_t ms);
    static int32_t getToolTipDelay();

    // --- Mouse position ------------------------------------------------------------------------
    void getMousePosition(UPoint& where);
    void getMouseDownPosition(UPoint& where) const { where = mouseDown_; }
    void moveCursorTo(const UPoint& where);

    // --- Time ----------------------------------------------------------------------------------
    // Ticks × 1000 / 60: steps of 16 or 17.
    static int32_t getMilliseconds();
    // ms × 60 / 1000 ticks, truncated: under 17 ms no wait.
    static void delayMilliseconds(int32_t ms);
    static void waitUntil(int32_t ms);
    uint32_t getLastEventTime() const { return lastEventTime_; }
    // One update pass for long operations, at most one per 10 ms.
    bool processUpdates();
    int32_t getUpdateCount() const { return updates_; }
    // A timer serving `receiver` every `interval` ms with message 1001, kept until the
    // caller hands it to releaseTimer (or destroyTimer, or the timer's stop), which
    // destroys it at once; the controller destroys those left when it goes.
    UTimer* createTimer(CmObject* receiver, int32_t value, int32_t interval);
    void releaseTimer(UTimer* timer);
    void destroyTimer(UTimer* timer) { releaseTimer(timer); }
    void sendTimerMessage(UTimer* timer);

    // --- Names, language and folders ------------------------------------------------------------
    static const char* getAppName();
    static void setAppName(const char* name);
    const CmStr& getBundleName() const { return bundleName_; }
    const FNPath& getBundleContentsFolder() const { return contents_; }
    const FNPath& getUserSupportFolder() const { return support_; }
    const FNPath& getTemporaryFolder() const { return temporary_; }
    const FNPath& getPreferencesFolder() const { return preferences_; }
    const FNPath& getUnsetFolder() const { return unset_; }
    int32_t getLanguage() const { return language_; }
    bool isLocalized() const { return language_ != 0; }

    // The platform's folder look-up: the native folder of a code ('asup', 'dlib', 'pref',
    // 'utmp', 'temp') in a domain, empty when there is none. Replaceable for tests.
    static constexpr int32_t kUserDomain = -32763;
    static constexpr int32_t kLocalDomain = -32765;
    using FolderFinder = std::string (*)(int32_t domain, uint32_t code);
    static void setFolderFinder(FolderFinder finder);
    static std::string findFolder(int32_t domain, uint32_t code);
    // Looks the folders up again (start-up does it once).
    void findFolders();

    // --- Without a window server -------------------------------------------------------------
    void setMouseButtons(int32_t buttons) { mouseButtons_ = buttons; }
    void setModifiers(uint32_t modifiers) { lastModifiers_ = modifiers; }
    void setMousePosition(const UPoint& where) { mouse_ = where; }

    // Unknown-exception alerts shown in this run.
    static int32_t getUnknownExceptionAlertCount();

private:
    class StepHost;
    FApplicationHost& stepHost();
    void drainReleases();
    void serveIdleReceivers();
    void keyEvent(bool down);
    void nullEventModifiers(uint16_t modifiers);

    bool quitRequested_ = false;
    bool modalLoopRunning_ = false;
    bool inFront_ = true;
    bool trackingPaused_ = false;
    bool idleGuard_ = false;
    uint32_t lastModifiers_ = 0;
    uint32_t mode_;
    UMenuBar* menuBar_ = nullptr;
    UView* focus_ = nullptr;
    UView* rememberedFocus_ = nullptr;
    UApplication* application_ = nullptr;
    UView* editView_ = nullptr;
    UWindow* modalSession_ = nullptr;
    UWindow* activeWindow_ = nullptr;
    int32_t arrowCursors_ = 0;
    CmLinkedList* idleViews_;
    FIdleReceivers idleReceivers_;
    FRecursiveLock releaseLock_{"FRecursiveLock"};
    std::vector<CmObject*> releases_;
    UPoint lastMouse_;
    bool mouseKnown_ = false;
    UView* mouseOver_ = nullptr;
    std::vector<UMenuBar*> menuBarsToUpdate_;
    UCursor* cursor_ = nullptr;
    UView* cursorOwner_ = nullptr;
    int32_t language_ = 0;
    int32_t lastUpdatePass_ = 0;
    UDesktop* desktop_ = nullptr;
    UColorSpace* colorSpace_ = nullptr;
    CmLinkedList* pendingFiles_ = nullptr;
    StepHost* stepHost_ = nullptr;

    // Input state (4.103).
    int32_t clickButton_ = 0;
    int32_t menuMode_ = 0;
    int32_t mouseButtons_ = 0;
    UPoint mouse_;
    UPoint mouseDown_;
    int16_t doubleClick_ = -1;
    uint32_t lastEventTime_ = 0xFFFFFFFFu;
    bool followUp_ = false; // the pass served work handed over
    uint32_t lastMouseMove_ = 0xFFFFFFFFu;
    bool passWanted_ = false;
    uint32_t passWantedAt_ = 0; // ticks
    int32_t dragDelay_ = 0;
    uint16_t lastNullModifiers_ = 0;
    int32_t updates_ = 0;
    std::vector<UTimer*> timers_;

    CmStr bundleName_;
    FNPath contents_{kPathFolder};
    FNPath support_{kPathFolder};
    FNPath temporary_{kPathFolder};
    FNPath preferences_{kPathFolder};
    FNPath unset_{kPathFolder};
    bool startedUp_ = false;
};

} // namespace lumetra
