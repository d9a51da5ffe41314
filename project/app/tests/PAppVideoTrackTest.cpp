// The video track's row on the demo project: a movie imported by File > Import >
// "Videofile..." shows its frames as thumbnails once the worker has decoded the visible
// cells, and grey boxes after "Show Video Thumbnails" is switched off under "Event
// Display" > "Video".
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/VideoImportScenes.h"

#include "editors/tracklist/PTrackViewList.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/tracks/video/PVideoTrackView.h"
#include "project/tracks/video/VideoCache.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>


namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class VideoTrackRow : public AppTest {
protected:
    VideoTrackRow() { folders.installProgramSkin(); }
};

TEST_F(VideoTrackRow, AnImportedMovieShowsItsFramesAndGreyBoxesWithThumbnailsOff)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::string movie = makeImportMovie(folders.root());
    ASSERT_FALSE(movie.empty()) << "ffmpeg made no movie";
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    startOwnDeck();
    stepThroughTheProgramsLoop();
    int32_t cached = 0, cachedAfterOff = -1;
    bool preferenceFound = false;
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(host.runUntilIdle());
        files.choose({movie});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Videofile..."}));
        ASSERT_TRUE(host.runUntilIdle());
        host.type("hhhhhhhhhhhh"); // zoomed in: the two seconds span many cells
        host.moveTo(raster::pt(1200, 780)); // no help tag over the window
        ASSERT_TRUE(host.runUntilIdle());
        // The worker decodes what the row asked for; the frames come back and are drawn.
        ASSERT_TRUE(runUntilThumbnailsDrawn(host));
        cached = VideoCache::getInstance()->getImageCount();
        host.server().flush();
        expectGolden(importedWindowShot(host.server().composite()), LUMETRA_APP_TEST_DATA,
                     "video-track-row-with-thumbnails");

        // As the preferences dialog applies an edit of the check box.
        const char* path[] = {"Event Display", "Video", "Show Video Thumbnails", nullptr};
        auto* preference = dynamic_cast<GPreferenceValue*>(GPreferenceManager::getInstance()->getPreference(path));
        preferenceFound = preference != nullptr;
        ASSERT_NE(preference, nullptr);
        preference->prepareEditValue();
        preference->getEditValue()->setValue(0);
        preference->apply();
        preference->closeEditor();
        cachedAfterOff = VideoCache::getInstance()->getImageCount();
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        expectGolden(importedWindowShot(host.server().composite()), LUMETRA_APP_TEST_DATA,
                     "video-track-row-thumbnails-off");
        preference->prepareEditValue();
        preference->getEditValue()->setValue(1);
        preference->apply();
        preference->closeEditor();
    });
    host.setStep([] {});
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_TRUE(preferenceFound);
    EXPECT_GT(cached, 3) << "the visible cells were decoded";
    EXPECT_EQ(cachedAfterOff, 0) << "switching thumbnails off empties the cache";
    EXPECT_TRUE(PVideoTrackView::isShowThumbnails());
}

}} // namespace
} // namespace lumetra::testing
