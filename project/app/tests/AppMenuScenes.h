#pragma once
// What the menu tests of the program share: a run of the application in stages (each
// starts once the input the last one scripted has played), the menu bar's items by their
// title paths, a press on a title let go away from its menu, a click on the demo's audio
// event, and the pixels of an open menu.

#include "platform/raster/PixelMap.h"
#include "platform/ui/UiTestHost.h"
#include "ui/draw/UGeometry.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {
class PApplication;
class UMenu;
class UMenuItem;
class UWindow;
}

namespace lumetra::ui {
class HeadlessBackend;
class WindowServer;
} // namespace lumetra::ui

namespace lumetra::testing {

// Runs the application, calling each stage on an idle pass once `played` says the input
// scripted so far has arrived and a few passes went by; quits after the last stage.
void runStages(PApplication& application, const std::function<bool()>& played,
               const std::vector<std::function<void()>>& stages);
void runStages(PApplication& application, ui::UiTestHost& host, const std::vector<std::function<void()>>& stages);

// The give-up of a twin's wait for what it needs to see: a minute on the host's clock, however
// many passes that takes on a loaded machine.
class TwinWait {
public:
    TwinWait();
    void restart();
    // Whether the wait has lasted over a minute; the first time it has, the test fails saying
    // it waited for `what`.
    bool gaveUp(const std::string& what);

private:
    std::chrono::steady_clock::time_point since_;
    bool failed_ = false;
};

// Input for a twin's scene: scripted on the headless backend (when given), else delivered to
// the server at once.
std::function<void(const ui::HostInput&)> twinFeed(ui::WindowServer& server, ui::HeadlessBackend* script);

// Opens the project in a new program on the server, double-clicks where `target` answers
// once it answers (after a moment's rest, as a user does), and answers the picture of the
// window `opened` answers once it answers one: what a double-click opens, as the screen shows
// it. Each stage gives up after a minute: then the test fails, saying what it waited for, and
// the picture is 1 x 1.
raster::PixelMap showWindowOnDoubleClick(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                         ui::HeadlessBackend* script, const std::string& project,
                                         const std::function<std::optional<raster::Point>(PApplication&)>& target,
                                         const std::function<UWindow*()>& opened);
// The same with `clicks` clicks (1 or 2) of the primary button, answering the picture of the
// desktop's rectangle that `shown` answers once it answers one.
raster::PixelMap showAfterClicks(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                 ui::HeadlessBackend* script, const std::string& project, int clicks,
                                 const std::function<std::optional<raster::Point>(PApplication&)>& target,
                                 const std::function<std::optional<URect>()>& shown);

// The installed menu bar's item at the title path ("Edit", "Select", "All"); none.
UMenuItem* findMenuItem(const std::vector<std::string>& path);
UMenu* applicationMenu();
// The server's identity of the bar menu with that title; 0 for none.
int16_t barMenuIdentity(const std::string& title);

// A press on the bar title, moved off the menu and let go there: the menu opens with the
// states its update pass gave it and nothing is chosen.
void openMenuAndLetGo(ui::UiTestHost& host, const std::string& title);

// A user's clicks on a menu item by its title path: a click on the bar title (let go at once,
// which leaves the menu open with the states its update pass gave it), the pointer moved
// through the submenus, a click on the item. False (nothing scripted) when the path names no
// item; whether the item is enabled is the menu's to say as it opens.
bool clickMenuItem(ui::UiTestHost& host, const std::vector<std::string>& path);

// Selects the arrow tool, as the project window opens with it, and clicks the middle of
// the audio event of the active project's window.
void clickAudioEvent(ui::UiTestHost& host, PApplication* application);
// The objects selected in the active project window's event area.
size_t countSelected(PApplication* application);

// Keeps, each time the server shows its open menus, the pixels of the open pane of the bar
// menu titled `title` (cut from `screen`) in `shown`; clears the hook with a null title.
void watchOpenMenu(ui::WindowServer& server, const char* title, const std::function<raster::PixelMap()>& screen,
                   std::optional<raster::PixelMap>& shown);

} // namespace lumetra::testing
