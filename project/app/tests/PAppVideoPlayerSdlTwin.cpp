// The video player's window on SDL2: the movie imported on the demo and Devices > "Video"
// show the movie's first frame in the host window as the headless server shows it and as
// the headless app test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/VideoImportScenes.h"
#include "project/app/tests/VideoPlayerScenes.h"

#include "framework/GAction.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/tracks/video/QTVideoPlayer.h"
#include "project/tracks/video/QTVideoWindow.h"
#include "project/tracks/video/VideoMovie.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Drives a whole program start, the import and the opening of the window inside showTheWindow, and
// hands that function to expectDemoTwinShowsGolden for comparison with the golden. The preparation
// callback has to store the movie's path here first, because showTheWindow is given the project's
// path but no movie. The stages run in order, import, menu action, picture, with empty ones
// between that leave the program passes to react.
std::string gMovie;

void perform(const char* category, const char* name)
{
    auto* action = new GAction(category, name);
    action->perform();
    action->release();
}

raster::PixelMap showTheWindow(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                               const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    const auto player = [] { return QTVideoPlayer::getInstance(); };
    runStages(*application, [] { return true; },
              {[&] {
                   files.choose({gMovie});
                   perform("File", "Import Videofile");
               },
               [&] {}, [&] {}, [&] { perform("Devices", "Video"); }, [&] {}, [&] {}, [&] {},
               [&] {
                   // Player and window are looked up here and may be missing; shown then stays
                   // empty and no picture is taken.
                   QTVideoWindow* window = player() ? player()->getWindow() : nullptr;
                   EXPECT_TRUE(window && window->isShown() && player()->getMovie()->getShownFrame() == 0);
                   server.flush();
                   if (window)
                       shown = videoWindowShot(screen(), window);
               }});
    application->release();
    // files lives on this function's stack, so the dialogs have to let go of its address before
    // the return.
    dialogs::setBackend(nullptr);
    endProgramState();
    // Without a picture a 1 by 1 map stands in, so the caller still gets an image to compare.
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppVideoPlayerSdlTwin, TheWindowShowsTheMoviesFirstFrameInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTheWindow, kVideoWindowAtStartGolden,
                              [](const std::filesystem::path& folder, const std::string&) {
                                  gMovie = makeImportMovie(folder);
                                  return !gMovie.empty();
                              });
}

}} // namespace
} // namespace lumetra::testing
