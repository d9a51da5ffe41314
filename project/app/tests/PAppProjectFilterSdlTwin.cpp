// The text project filter on SDL2: the demo exported through File > Export and imported again
// through File > Import shows the demo's track rows in the new project's window in the host
// window as the headless server does, and as the app test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/ProjectFilterScenes.h"

#include "framework/GAction.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "framework/GApplicationHooks.h"
#include "project/app/PApplication.h"
#include "project/projectfilter/PProjectFilterHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::string gDescription;
std::string gProjectFolder;

void perform(const char* category, const char* name)
{
    auto* action = new GAction(category, name);
    action->perform();
    action->release();
}

raster::PixelMap exportAndImport(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                                 const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PProjectFilterHandler::registerHandler();
    std::optional<raster::PixelMap> shown;
    GDocument* demo = nullptr;
    // The import ends over idle passes: the last stage waits for its project in front.
    bool importing = false;
    TwinWait wait;
    const auto arrived = [&] {
        return !importing || application->getActiveDocument() != demo || wait.gaveUp("the imported project");
    };
    runStages(*application, arrived,
              {[&] {
                   demo = application->getActiveDocument();
                   files.choose({gDescription});
                   perform("Export", "Text Project");
               },
               [&] {
                   // A working folder of its own for each backend's run.
                   static int run = 0;
                   const std::string folder = gProjectFolder + std::to_string(++run);
                   std::filesystem::create_directories(folder);
                   files.choose({gDescription});
                   files.choose({folder});
                   perform("Import", "Text Project");
                   importing = true;
                   wait.restart();
               },
               [&] {
                   server.flush();
                   // The rows are the new project's, in front of the demo's window.
                   GDocument* imported = application->getActiveDocument();
                   EXPECT_NE(imported, nullptr);
                   EXPECT_NE(imported, demo);
                   shown = demoTrackRows(screen());
               }});
    application->release();
    dialogs::setBackend(nullptr);
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppProjectFilterSdlTwin, TheImportedDemoShowsItsTrackRowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&exportAndImport, "demo-track-rows", [](const std::filesystem::path& folder, const std::string&) {
        gDescription = (folder / "Demo.ltp").string();
        gProjectFolder = (folder / "Imported").string();
        // Once for both runs: the second program finds the classes the first one's scan
        // registered.
        return installTextProjectFilter(std::getenv("LUMETRA_CONTENTS"));
    });
    removeTextProjectFilter();
}

}} // namespace
} // namespace lumetra::testing
