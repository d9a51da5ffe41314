// File > Import > "Videofile..." on the demo project: the chosen movie goes into the pool
// with its info line, and its clip onto a new video track at the cursor, which the project
// window shows as its last row; a second movie finds that track and makes no other.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/VideoImportScenes.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "foundation/text/CmStr.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "editors/tracklist/PTrackViewList.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class VideoImport : public AppTest {
protected:
    VideoImport() { folders.installProgramSkin(); }
};

// The video events of the project's tracks, in track order.
std::vector<MVideoEvent*> videoEventsOf(MRoot* root)
{
    std::vector<MVideoEvent*> events;
    MDataNode* list = root ? root->getNode() : nullptr;
    MAccessor* tracks = list ? list->createAccessor(MAccessor::kRead) : nullptr;
    while (MEvent* track = tracks ? tracks->next() : nullptr) {
        MDataNode* node = track->isA("MVideoTrackEvent") ? track->getNode() : nullptr;
        MAccessor* inside = node ? node->createAccessor(MAccessor::kRead) : nullptr;
        while (MEvent* event = inside ? inside->next() : nullptr)
            if (auto* video = dynamic_cast<MVideoEvent*>(event))
                events.push_back(video);
        if (inside)
            inside->release();
    }
    if (tracks)
        tracks->release();
    return events;
}

TEST_F(VideoImport, TheMenuImportsAMovieOntoANewVideoTrackAtTheCursor)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::string movie = makeImportMovie(folders.root());
    ASSERT_FALSE(movie.empty()) << "ffmpeg made no movie";
    const std::filesystem::path second = folders.root() / "Clouds Again.mov";
    std::filesystem::copy_file(movie, second);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    std::vector<std::string> before, rows, again;
    std::vector<std::string> infos;
    size_t events = 0, eventsAgain = 0;
    double start = -1.0, length = -1.0;
    URect shown, part;
    double partSeconds = 0.0;
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(host.runUntilIdle());
        before = projectWindowRows(document);

        files.choose({movie});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Videofile..."}));
        ASSERT_TRUE(host.runUntilIdle());
        rows = projectWindowRows(document);
        PPool* pool = document->getRoot()->getPool();
        for (int32_t i = 0; i < pool->countMedia("PVideoClip"); ++i) {
            CmStr text;
            pool->getMediaAt(i, "PVideoClip")->getInfoText(text);
            infos.emplace_back(text.text());
        }
        const std::vector<MVideoEvent*> placed = videoEventsOf(document->getRoot());
        events = placed.size();
        PTrackViewList* list = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document))->getTrackViewList();
        if (!placed.empty()) {
            start = placed[0]->getStart();
            length = placed[0]->getLength();
            shown = onDesktop(list, placed[0]);
        }
        // Against the demo's MIDI part: the event is as wide as two seconds are there.
        MMidiPartEvent* midi = findMidiPart(document);
        part = onDesktop(list, midi);
        partSeconds = MContext(document->getRoot(), midi->getParentNode()).eventLengthToGlobal(midi);
        host.moveTo(raster::pt(1200, 780)); // no help tag over the window
        ASSERT_TRUE(host.runUntilIdle());
        // The row's thumbnails are decoded and drawn.
        ASSERT_TRUE(runUntilThumbnailsDrawn(host));
        host.server().flush();
        expectGolden(importedWindowShot(host.server().composite()), LUMETRA_APP_TEST_DATA, kVideoImportGolden);

        // Another movie: onto the same track.
        files.choose({second.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Videofile..."}));
        ASSERT_TRUE(host.runUntilIdle());
        again = projectWindowRows(document);
        eventsAgain = videoEventsOf(document->getRoot()).size();
    });
    host.setStep([] {});
    application->release();
    dialogs::setBackend(nullptr);

    ASSERT_FALSE(files.requests().empty());
    EXPECT_EQ(files.requests()[0].title, "Import Video");
    ASSERT_EQ(rows.size(), before.size() + 1);
    // The track list numbers the names of the tracks a drop makes.
    EXPECT_EQ(rows.back(), "Track " + std::to_string(rows.size()) + ": Video \"Video 01\"");
    EXPECT_EQ(infos, std::vector<std::string>{kImportedMovieInfo});
    EXPECT_EQ(events, 1u);
    EXPECT_DOUBLE_EQ(start, 0.0); // the cursor of the demo as it opens
    EXPECT_NEAR(length, 2.0, 1e-9);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.left, part.left);
    ASSERT_GT(partSeconds, 0.0);
    EXPECT_NEAR(shown.getWidth(), part.getWidth() * 2.0 / partSeconds, 1.0);
    EXPECT_EQ(again, rows);
    EXPECT_EQ(eventsAgain, 2u);
}

// Project > Add Track > "Video": the "Track Class" component makes the project's one video
// track, named "Video", below the selected track; asked again, the project keeps it alone and says so.
TEST_F(VideoImport, TheAddTrackMenuMakesTheOneVideoTrack)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    std::vector<std::string> before, rows, again;
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(host.runUntilIdle());
        before = projectWindowRows(document);
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Add Track", "Video"}));
        ASSERT_TRUE(host.runUntilIdle());
        rows = projectWindowRows(document);
        alerts.press("OK");
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Add Track", "Video"}));
        ASSERT_TRUE(host.runUntilIdle());
        again = projectWindowRows(document);
    });
    host.setStep([] {});
    application->release();
    dialogs::setAlertBackend(nullptr);

    ASSERT_EQ(rows.size(), before.size() + 1);
    // Below the selected track, the demo's first.
    EXPECT_EQ(rows[1], "Track 2: Video \"Video\"") << ::testing::PrintToString(rows);
    EXPECT_EQ(again, rows);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "This project already contains a video track!");
}

}} // namespace
} // namespace lumetra::testing
