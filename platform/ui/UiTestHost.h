#pragma once
// The UI test host: a window server over the headless backend, installed as the
// process-wide server for the test's life, with a timeline of user input that plays
// through the real routing (the event loop given to it, by default a DesktopRouting).
//
// Timeline actions are placed at the timeline's cursor, which starts at the clock when
// the host is made (or when it last ran) and moves on by what each action takes: a click
// lasts 2 ticks, hold(ms) waits, drag spreads its moves over its time. Times are in
// milliseconds and become ticks (60 per second) as getMilliseconds counts them.
//
// While the host lives, the alert and progress services answer from its scripts, the
// tick clock is the backend's virtual one and the raster core draws with the test font.

#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "platform/ui/DesktopRouting.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::ui {

class UiTestHost {
public:
    UiTestHost();
    ~UiTestHost();
    UiTestHost(const UiTestHost&) = delete;
    UiTestHost& operator=(const UiTestHost&) = delete;

    WindowServer& server() { return *server_; }
    HeadlessBackend& backend() { return *backend_; }
    DesktopRouting& routing() { return routing_; }
    dialogs::ScriptedAlerts& alerts() { return alerts_; }
    dialogs::ScriptedProgress& progress() { return progress_; }

    // What one pass of the program's event loop is; the default steps the routing.
    void setStep(std::function<void()> step) { step_ = std::move(step); }

    // --- the timeline (button 1 primary, 2 secondary)
    UiTestHost& press(raster::Point where, int button = 1);
    UiTestHost& release(int button = 1);
    UiTestHost& moveTo(raster::Point where, int atMs = 0);
    // A move by (dx, dy) from wherever the pointer is when it plays (after a warp: from the
    // warp); the release that follows lets go there.
    UiTestHost& moveBy(int dx, int dy, int atMs = 0);
    UiTestHost& click(raster::Point where, int button = 1);
    UiTestHost& doubleClick(raster::Point where);
    UiTestHost& drag(raster::Point from, raster::Point to, int steps, int ms);
    UiTestHost& wheel(raster::Point where, int delta, int axis = 0);
    // A key press and release with the program's modifier bits held around it; the
    // character is the one the key types (with shift when kShift is given).
    UiTestHost& key(uint8_t keyCode, uint32_t modifiers = 0);
    // Holds or lets go of a key (a modifier key, for instance) until told otherwise.
    UiTestHost& keyDown(uint8_t keyCode);
    UiTestHost& keyUp(uint8_t keyCode);
    // Types text of the application's encoding, one key per character ("\r" is Return).
    UiTestHost& type(std::string_view text);
    UiTestHost& hold(int ms);
    // A drag from another program: it enters at a point with its items (item references
    // are given in order from 1), moves, and ends with a drop or by leaving (a cancel).
    // Each step reaches the program's drag handlers inside its event wait.
    UiTestHost& foreignDragEnter(raster::Point where, std::vector<DragItem> items);
    UiTestHost& foreignDragMove(raster::Point where, int atMs = 0);
    UiTestHost& foreignDrop(raster::Point where);
    UiTestHost& foreignDragLeave();
    // Files dropped on the host window, as the SDL2 backend delivers them.
    UiTestHost& dropFiles(raster::Point where, std::vector<std::string> paths);
    // The cursor's time in ticks.
    uint32_t cursorTick() const { return cursor_; }

    // --- running
    // Steps the loop until the timeline has played, no event waits and no window needs
    // an update; false when that took more than `maxTicks` of virtual time.
    bool runUntilIdle(uint32_t maxTicks = 60 * 60);
    void runTicks(uint32_t ticks);

    // --- conveniences over the timeline
    // Scripts the clicks that pick a menu item by its title path ("File", "Open…") and
    // runs until idle; false when the path names no enabled item.
    bool chooseMenuItem(const std::vector<std::string>& path);
    // Where those clicks land: the bar title's centre, then each item's centre as the menus
    // will open; empty when the path names no item (with enabledOnly, no enabled item, as
    // the last update pass left them).
    std::vector<raster::Point> menuPoints(const std::vector<std::string>& path, bool enabledOnly = false) const;
    // Only scripts them, for a program that runs its own loop; false (and nothing scripted)
    // when the path names no enabled item.
    bool scriptMenuChoice(const std::vector<std::string>& path);
    void answerNextAlert(int32_t button, bool checked = false) { alerts_.answer(button, checked); }
    void answerNextAlert(std::string_view buttonText) { alerts_.press(buttonText); }

    struct WindowInfo {
        Window* window;
        std::string title;
        WindowClass plane;
        Rect frame; // global content rect
        bool visible;
        bool hilited;
    };
    // Front to back.
    std::vector<WindowInfo> listWindows() const;

    // Writes a PNG into the test artifacts folder (build/<tree>/test-artifacts) and
    // answers its path; empty when it could not be written.
    std::string captureDesktop(const std::string& name);
    std::string captureWindow(const Window* window, const std::string& name);
    static std::string artifactsFolder();

private:
    void at(uint32_t tick, HostInput input);
    void syncCursor();

    HeadlessBackend* backend_;
    std::unique_ptr<WindowServer> server_;
    DesktopRouting routing_;
    std::function<void()> step_;
    dialogs::ScriptedAlerts alerts_;
    dialogs::ScriptedProgress progress_;
    uint32_t cursor_ = 0;
    raster::Point pointer_{};
    bool pointerRelative_ = false;
    bool savedTestFont_ = false;
};

} // namespace lumetra::ui
