// The video track's thumbnails on SDL2: an imported movie's frames on the zoomed-in demo, and
// the grey boxes with thumbnails switched off, in the host window as the headless server
// shows them and as the headless app test's goldens.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/VideoImportScenes.h"

#include "framework/GAction.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/tracks/video/PVideoTrackView.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::string gMovie;
bool gThumbnailsOff = false;

// As the preferences dialog applies an edit of the check box. The preference is filed in the
// first program's preferences only (start-up hooks run once a process): the second run of
// the twin switches as the preference's callback does.
void setThumbnails(bool on)
{
    const char* path[] = {"Event Display", "Video", "Show Video Thumbnails", nullptr};
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    auto* preference = manager ? dynamic_cast<GPreferenceValue*>(manager->getPreference(path)) : nullptr;
    if (!preference) {
        PVideoTrackView::setShowThumbnails(on);
        return;
    }
    preference->prepareEditValue();
    preference->getEditValue()->setValue(on ? 1 : 0);
    preference->apply();
    preference->closeEditor();
}

raster::PixelMap showTheRow(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                            const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    // The frames decoded, announced and drawn, and a redraw the editor put off after the
    // zoom come within these passes (each stage's quiet passes move both runs' clocks on).
    const std::function<void()> settle = [] { waitForVideoWorker(); };
    std::vector<std::function<void()>> stages = {[&] {
                   files.choose({gMovie});
                   auto* action = new GAction("File", "Import Videofile");
                   action->perform();
                   action->release();
               },
               [&] {},
               [&] {
                   for (int step = 0; step < 12; ++step) { // as the Zoom In key, twelve times
                       auto* zoom = new GAction("Zoom", "Zoom In");
                       zoom->perform();
                       zoom->release();
                   }
               },
               };
    for (int pass = 0; pass < 3; ++pass)
        stages.push_back(settle);
    stages.push_back([&] {
        if (gThumbnailsOff)
            setThumbnails(false);
    });
    stages.push_back([] {});
    stages.push_back([&] {
        server.flush();
        shown = importedWindowShot(screen());
        setThumbnails(true);
    });
    runStages(*application, [] { return true; }, stages);
    application->release();
    dialogs::setBackend(nullptr);
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

bool prepareMovie(const std::filesystem::path& folder, const std::string&)
{
    gMovie = makeImportMovie(folder);
    return !gMovie.empty();
}

TEST(PAppVideoTrackSdlTwin, TheThumbnailsShowInTheHostWindowAsTheGolden)
{
    gThumbnailsOff = false;
    expectDemoTwinShowsGolden(&showTheRow, "video-track-row-with-thumbnails", &prepareMovie);
}

TEST(PAppVideoTrackSdlTwin, TheGreyBoxesShowInTheHostWindowAsTheGolden)
{
    gThumbnailsOff = true;
    expectDemoTwinShowsGolden(&showTheRow, "video-track-row-thumbnails-off", &prepareMovie);
}

}} // namespace
} // namespace lumetra::testing
