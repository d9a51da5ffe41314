// The old song import on SDL2: File > Import > "Lumetra Song..." over the demo shows the new
// project's window in the host window as the headless server does, and as the app test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/OldSongImportScenes.h"
#include "project/app/tests/VideoImportScenes.h"

#include "framework/GAction.h"
#include "platform/dialogs/FileDialogs.h"
#include "foundation/messaging/FMessenger.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/oldimport/views/LumetraArrangeSelectPanel.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The scenes are handed over as plain functions with a fixed parameter list, so the paths reach
// them through these two globals. Each test's preparing lambda sets both, and they have to be set
// before its scene runs.
std::string gSong;
std::string gProjectFolder;

// Runs the program once on the given server and returns the part of the host screen that holds the
// imported project's window.
raster::PixelMap showTheSong(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                             const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    // Lives on the stack while the dialogs hold a pointer to it, so the backend is set back to
    // null before the function returns.
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    // Stages here never wait for a condition; the empty ones only give the program further turns
    // before the picture is taken.
    runStages(*application, [] { return true; },
              {[&] {
                   // The answers are used in the order they are queued: first the song, then the
                   // project folder.
                   files.choose({gSong});
                   files.choose({gProjectFolder});
                   auto* action = new GAction("File", "Import Lumetra Song");
                   action->perform();
                   action->release();
               },
               [&] {}, [&] {}, [&] {},
               [&] {
                   // Pending drawing has to reach the host window before the screen is read.
                   server.flush();
                   shown = importedWindowShot(screen());
               }});
    application->release();
    dialogs::setBackend(nullptr);
    endProgramState();
    // If the last stage took no picture, a single pixel is returned, so the empty optional is
    // never read.
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppOldSongImportSdlTwin, TheImportedProjectShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTheSong, kOldSongGolden, [](const std::filesystem::path& folder, const std::string&) {
        gSong = writeOldSong(folder);
        gProjectFolder = (folder / "Imported").string();
        std::filesystem::create_directories(gProjectFolder);
        return true;
    });
}

// Performs the menu's command from the loop: the panel's own loop then runs the next stages.
class ImportTheSong final : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        auto* action = new GAction("File", "Import Lumetra Song");
        action->perform();
        action->release();
        return true;
    }
};

raster::PixelMap showThePanel(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                              const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // The posted message refers to this object, so it has to stay alive until the loop has
    // delivered it.
    ImportTheSong importer;
    std::optional<raster::PixelMap> shown;
    TwinWait wait;
    // Looked up anew on each call, as the panel exists only while it is open; any other modal
    // dialog, or none, gives null.
    const auto panel = [] { return dynamic_cast<LumetraArrangeSelectPanel*>(UDesktop::getDesktop()->getModalDialog()); };
    bool waiting = false;
    // Lets stages pass freely until the import is posted. From then on the panel must be shown
    // with nothing left to redraw, or the wait must have run out.
    auto ready = [&] {
        return !waiting || (panel() && panel()->isShown() && panel()->getInvalidArea().isEmpty()) ||
               wait.gaveUp("the arrangement selection panel");
    };
    runStages(*application, ready,
              {[&] {
                   files.choose({gSong});
                   files.choose({gProjectFolder});
                   // Posted, not performed here: the command does not return while the panel is
                   // open, and closing the panel is the next stage's work.
                   FMessenger::getMessenger()->post(&importer, new FMessage("import"));
                   wait.restart();
                   waiting = true;
               },
               [&] {
                   // Cleared first, since after the close there is no panel and the last stage
                   // would otherwise wait until the time ran out.
                   waiting = false;
                   LumetraArrangeSelectPanel* shownPanel = panel();
                   // Reached without a panel when the wait gave up; the picture then stays unset.
                   if (!shownPanel)
                       return;
                   server.flush();
                   const auto* window = static_cast<const ui::Window*>(shownPanel->getWindowRef());
                   const raster::Rect frame = window->structureRect();
                   shown = croppedPicture(screen(), frame.left, frame.top, frame.width(), frame.height());
                   shownPanel->close(); // as Cancel: nothing is imported
               },
               [&] {}});
    application->release();
    dialogs::setBackend(nullptr);
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppOldSongImportSdlTwin, TheArrangementPanelShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showThePanel, kArrangementPanelGolden, [](const std::filesystem::path& folder,
                                                                         const std::string&) {
        // This song holds two arrangements, which is what makes the import ask with the panel.
        gSong = writeTwoArrangementSong(folder);
        gProjectFolder = (folder / "Chosen").string();
        std::filesystem::create_directories(gProjectFolder);
        return true;
    });
}

}} // namespace
} // namespace lumetra::testing
