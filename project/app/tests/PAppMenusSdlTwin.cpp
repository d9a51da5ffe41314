// The program's Edit menu on SDL2: opened on the demo project by a press on its title, it
// shows in the host window the pixels of the headless golden (Ctrl and Alt shortcuts, what
// cannot be done greyed).
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"

#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs the program on `server`, presses on the Edit title once the project window is up,
// moves off the menu, keeps the open pane after a few showings and lets go.
raster::PixelMap showEditMenu(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script,
                              const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    // Scripted input long after the scene keeps the headless menu tracking going while the
    // scene feeds its moves one at a time (an empty script lets the menu go).
    if (script)
        script->script(twinInput(ui::HostInput::Kind::mouseMove, raster::pt(640, 700), 1000000));
    std::optional<raster::PixelMap> shown;
    bool pressing = false;
    int shows = 0;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    runStages(*application, [&] { return !pressing; },
              {[&] {
                   const int16_t id = barMenuIdentity("Edit");
                   ASSERT_NE(id, 0);
                   const ui::Rect t = server.menuTitleRect(id);
                   const ui::Rect pane = server.barMenuPane(id).frame;
                   const raster::Point onTitle = raster::pt((t.left + t.right) / 2, (t.top + t.bottom) / 2);
                   const raster::Point away = raster::pt(pane.right + 200, pane.bottom + 40);
                   server.setMenusShownHook([&, pane, away] {
                       ++shows;
                       const uint32_t now = server.backend().clock().ticks();
                       if (shows == 1) {
                           feed(twinInput(ui::HostInput::Kind::mouseMove, away, now + 1));
                       } else if (shows == 4) {
                           // A few showings later the move has reached the server on either backend.
                           const raster::PixelMap all = screen();
                           raster::PixelMap cut(pane.width(), pane.height(), 32);
                           raster::copyBits(all, cut, pane, cut.bounds(), raster::CopyMode::SrcCopy);
                           shown = std::move(cut);
                           feed(twinInput(ui::HostInput::Kind::buttonUp, away, now + 1));
                           pressing = false;
                       }
                   });
                   pressing = true;
                   const uint32_t now = server.backend().clock().ticks();
                   feed(twinInput(ui::HostInput::Kind::mouseMove, onTitle, now + 1));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, onTitle, now + 2));
               },
               [&] { server.setMenusShownHook(nullptr); }});
    application->release();
    endProgramState();
    EXPECT_GE(shows, 4) << "the menu never stayed open";
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppMenusSdlTwin, TheOpenEditMenuShowsInTheHostWindowAsTheGolden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    AppFolders folders;
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script) {
        return showEditMenu(server, screen, script, project);
    });
    expectGolden(twin.headlessCapture(), LUMETRA_APP_TEST_DATA, "edit-menu-nothing-selected");
    expectGolden(twin.hostCapture(), LUMETRA_APP_TEST_DATA, "edit-menu-nothing-selected");
}

}} // namespace
} // namespace lumetra::testing
