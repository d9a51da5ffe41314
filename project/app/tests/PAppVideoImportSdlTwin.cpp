// The video import on SDL2: File > Import > "Videofile..." on the demo shows the new video
// track in the host window as the headless server does, and as the headless app test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/VideoImportScenes.h"

#include "framework/GAction.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::string gMovie;

raster::PixelMap showTheImport(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                               const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    runStages(*application, [] { return true; },
              {[&] {
                   files.choose({gMovie});
                   auto* action = new GAction("File", "Import Videofile");
                   action->perform();
                   action->release();
               },
               // The info line and the rows follow on the idle passes after the import, the
               // thumbnails once the worker has decoded them.
               [&] {}, [&] {}, [&] { waitForVideoWorker(); }, [&] {}, [&] { waitForVideoWorker(); }, [&] {}, [&] {},
               [&] {
                   server.flush();
                   shown = importedWindowShot(screen());
               }});
    application->release();
    dialogs::setBackend(nullptr);
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppVideoImportSdlTwin, TheNewVideoTrackShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTheImport, kVideoImportGolden,
                              [](const std::filesystem::path& folder, const std::string&) {
                                  gMovie = makeImportMovie(folder);
                                  return !gMovie.empty();
                              });
}

}} // namespace
} // namespace lumetra::testing
