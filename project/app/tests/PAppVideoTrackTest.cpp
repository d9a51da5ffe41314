// The video track's row on the demo project: a movie imported by File > Import >
// "Videofile..." shows its frames as thumbnails once the worker has decoded the visible
// cells, and grey boxes after "Show Video Thumbnails" is switched off under "Event
// Display" > "Video".
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/VideoImportScenes.h"

#include "audio/clips/video/MVideoEvent.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/tracks/video/PVideoTrackView.h"
#include "project/tracks/video/VideoCache.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>


namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class VideoTrackRow : public AppTest {
protected:
    VideoTrackRow() { folders.installProgramSkin(); }
};

// The events on the project's video tracks.
std::vector<MEvent*> eventsOfVideoTracks(MRoot* root)
{
    std::vector<MEvent*> events;
    MAccessor* tracks = root->getNode()->createAccessor(MAccessor::kRead);
    while (MEvent* track = tracks ? tracks->next() : nullptr) {
        MAccessor* inside = track->isA("MVideoTrackEvent") ? track->getNode()->createAccessor(MAccessor::kRead) : nullptr;
        while (MEvent* event = inside ? inside->next() : nullptr)
            events.push_back(event);
        if (inside)
            inside->release();
    }
    if (tracks)
        tracks->release();
    return events;
}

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

// A click selects the imported video event; the info line shows its five fields, and the
// lock chosen in the fifth locks the event as one undo step.
TEST_F(VideoTrackRow, TheInfoLineEditsTheSelectedVideoEvent)
{
    std::string movie;
    PApplication* application = startOnTheDemo([&](const std::filesystem::path& folder, const std::string&) {
        movie = makeImportMovie(folder);
        return !movie.empty();
    });
    ASSERT_NE(application, nullptr);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    PArrangeController* controller = nullptr;
    MVideoEvent* event = nullptr;
    size_t fieldCount = 0;
    bool selected = false;
    bool locked = false;
    std::string undone;
    const auto fieldsShown = [&] {
        auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
        auto* line = editor ? dynamic_cast<PSelectionInfoView*>(editor->getInfoView()) : nullptr;
        UView* content = line && line->getParent() ? line->getContent() : nullptr;
        std::vector<UView*> fields;
        if (content && content->isA("PEventInfoView"))
            content->getChildren(fields);
        return fields;
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            files.choose({movie});
            ASSERT_TRUE(host.scriptMenuChoice({"File", "Import", "Videofile..."}));
        },
        [&] { host.type("hhhhhh"); }, // wide enough to click
        [&] {
            PArrangement* document = activeProjectOf(*application);
            controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            ASSERT_NE(controller, nullptr);
            for (MEvent* each : eventsOfVideoTracks(document->getRoot()))
                event = dynamic_cast<MVideoEvent*>(each);
            ASSERT_NE(event, nullptr);
            host.click(centreOf(onDesktop(controller->getTrackViewList(), event))).hold(300);
        },
        [&] {
            selected = event->isSelected();
            const std::vector<UView*> fields = fieldsShown();
            fieldCount = fields.size();
            ASSERT_EQ(fields.size(), 5u);
            auto* lock = dynamic_cast<UControl*>(fields[4]);
            ASSERT_NE(lock, nullptr);
            ASSERT_TRUE(scriptOptionMenuChoice(host, lock, lock->getValue(), 1));
        },
        [&] {
            locked = event->hasFlag(MEvent::kPositionLocked);
            GAction* action = activeProjectOf(*application)->getRoot()->getActionProcessor()->getUndoAction();
            undone = action ? action->getDescription().text() : "";
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_TRUE(selected) << "the click did not select the video event";
    EXPECT_EQ(fieldCount, 5u);
    EXPECT_TRUE(locked) << "the lock's first entry locks the position";
    EXPECT_EQ(undone, "Lock Event");
}

}} // namespace
} // namespace lumetra::testing
