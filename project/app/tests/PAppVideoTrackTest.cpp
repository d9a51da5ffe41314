// The video track's row on the demo project: a movie imported by File > Import >
// "Videofile..." shows its frames as thumbnails once the worker has decoded the visible
// cells, and grey boxes after "Show Video Thumbnails" is switched off under "Event
// Display" > "Video".
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/VideoImportScenes.h"

#include "audio/clips/video/MVideoEvent.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/UDesktop.h"
#include "foundation/containers/CmLinkedList.h"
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

#include <memory>
#include <optional>


namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Exercises an imported video event and its track through the places that show them: the row's
// thumbnails, the info line, the row's controls and the inspector. The first test does its work in
// one callback given to runApplication; the others pass a list of steps to
// runApplicationWhenDrawn, in which one step sends input and a later one reads its effect, so
// their order matters. Pointers found in one step are kept in locals for the following ones.
// Results are copied into locals as well, because the expectations run after the application has
// been released.
class VideoTrackRow : public AppTest {
protected:
    VideoTrackRow() { folders.installProgramSkin(); }
    // The tests also detach the dialogs themselves; this covers one that leaves early through an
    // ASSERT, and it runs while files still exists.
    ~VideoTrackRow() override { dialogs::setBackend(nullptr); }
    // The program on the demo with a movie made beside it; the file dialogs choose what the
    // test scripts.
    PApplication* startWithAMovie()
    {
        // The callback stores the movie's path in the member for the import step, and returns
        // false when no movie was made. Callers check the returned application for null before
        // they use it.
        PApplication* application = startOnTheDemo([this](const std::filesystem::path& folder, const std::string&) {
            movie = makeImportMovie(folder);
            return !movie.empty();
        });
        dialogs::setBackend(&files);
        return application;
    }
    std::string movie;
    dialogs::ScriptedDialogs files;
};

// The events on the project's video tracks.
std::vector<MEvent*> eventsOfVideoTracks(MRoot* root)
{
    std::vector<MEvent*> events;
    MAccessor* tracks = root->getNode()->createAccessor(MAccessor::kRead);
    while (MEvent* track = tracks ? tracks->next() : nullptr) {
        // Tracks of other kinds get a null accessor, which makes the inner loop end at once and
        // leaves nothing to release. The events collected are plain pointers into the project; the
        // vector does not own them.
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

// The event image of the video track's row, and the track's first event.
PVideoEventImage* videoImageOf(MVideoTrackEvent* track)
{
    CmLinkedList views;
    // Views are collected by class name from the desktop, which is what the static_cast below
    // relies on. The row is then picked by its track, and without a match the function returns
    // null.
    UDesktop::getDesktop()->collectViews("PVideoTrackView", views);
    std::unique_ptr<CmIterator> it(views.newIterator());
    for (CmObject* object = it->next(); object; object = it->next())
        if (auto* view = static_cast<PVideoTrackView*>(object); view->getTrackEvent() == track)
            return view->getVideoImage();
    return nullptr;
}

MEvent* firstEventOf(MTrackEvent* track)
{
    // First in the accessor's order, and null for a track without events. The accessor is given
    // back before the event is returned, so the pointer relies on the project keeping the event.
    MAccessor* inside = track->getNode()->createAccessor(MAccessor::kRead);
    MEvent* first = inside ? inside->next() : nullptr;
    if (inside)
        inside->release();
    return first;
}

TEST_F(VideoTrackRow, AnImportedMovieShowsItsFramesAndGreyBoxesWithThumbnailsOff)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::string movie = makeImportMovie(folders.root());
    ASSERT_FALSE(movie.empty()) << "ffmpeg made no movie";
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    // The values to begin with fail their checks, 0 against more than 3 and -1 against 0, so a
    // callback that stops early at an ASSERT cannot look like success.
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
        // The edit goes through the preference's own cycle: prepareEditValue comes before the
        // value is changed, apply puts the change into force, and closeEditor ends the edit.
        preference->prepareEditValue();
        preference->getEditValue()->setValue(0);
        preference->apply();
        preference->closeEditor();
        // Read before the program runs on, so the cache has to be emptied during apply itself and
        // not at a later redraw.
        cachedAfterOff = VideoCache::getInstance()->getImageCount();
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        expectGolden(importedWindowShot(host.server().composite()), LUMETRA_APP_TEST_DATA,
                     "video-track-row-thumbnails-off");
        // Thumbnails go back on because the switch is read through a static function and would
        // otherwise stay off for tests that run later in the same process.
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
    PApplication* application = startWithAMovie();
    ASSERT_NE(application, nullptr);
    PArrangeController* controller = nullptr;
    MVideoEvent* event = nullptr;
    size_t fieldCount = 0;
    bool selected = false;
    bool locked = false;
    std::string undone;
    // Gives an empty list unless the whole chain is there: a time editor, its info line attached
    // to a parent, and content of class PEventInfoView. A caller can therefore test the size
    // before it indexes.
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
            // Keeps the last event found on the video tracks; the cast gives null if that one is
            // not an MVideoEvent, which the check below catches.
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
            // Index 4 is the fifth field, and the size check above guards it. The menu choice
            // passes the lock's present value along with the entry wanted, 1, which is the one
            // that locks the position.
            auto* lock = dynamic_cast<UControl*>(fields[4]);
            ASSERT_NE(lock, nullptr);
            ASSERT_TRUE(scriptOptionMenuChoice(host, lock, lock->getValue(), 1));
        },
        [&] {
            locked = event->hasFlag(MEvent::kPositionLocked);
            // The action next in line for undo names the edit. An empty history gives a null
            // action and so an empty text, which fails the comparison with "Lock Event" in place
            // of crashing.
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

// The video track's row shows the skin's "VideoTrackControls": a click on its lock switch
// locks the track and a second unlocks it, a double-click on its name edits it and Return
// renames the track as one undo step; a click on the name selects the track and Alt+I shows
// its inspector, whose lock switch locks it too.
TEST_F(VideoTrackRow, TheRowsLockAndNameAndItsInspectorEditTheVideoTrack)
{
    PApplication* application = startWithAMovie();
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    PArrangeController* unit = nullptr;
    MVideoTrackEvent* track = nullptr;
    PTrackControls* controls = nullptr;
    UControl* lock = nullptr;
    UTextEdit* name = nullptr;
    // Takes 1 after the first click and 0 after the second. Comparing the whole vector also
    // catches a step that never ran, since its entry would be missing.
    std::vector<int> lockedAfterClicks;
    std::string renamed, undone, inspectorName;
    bool editing = false, inspectorShown = false, lockedFromInspector = false;
    std::optional<raster::PixelMap> row;
    PVideoEventImage* image = nullptr;
    // Both start at 0 and idAfter falls back to 0 without an image, so a step that could not find
    // the image fails the check that the two differ.
    int32_t idBefore = 0, idAfter = 0;
    const std::vector<std::function<void()>> steps = {
        [&] {
            files.choose({movie});
            ASSERT_TRUE(host.scriptMenuChoice({"File", "Import", "Videofile..."}));
        },
        [&] {
            document = activeProjectOf(*application);
            unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            ASSERT_NE(unit, nullptr);
            PTrackControlList* rows = unit->getControlList();
            ASSERT_NE(rows, nullptr);
            for (int32_t at = 0; at < rows->countRows(); ++at)
                if (PTrackControls* each = rows->getControls(at); each && each->getTrackEvent()->isA("MVideoTrackEvent")) {
                    controls = each;
                    track = static_cast<MVideoTrackEvent*>(each->getTrackEvent());
                }
            ASSERT_NE(controls, nullptr) << "the video track's row has no controls";
            MEventController* controller = MEventController::of(track);
            ASSERT_NE(controller, nullptr);
            // Controls are found through the track's own values, not by position, so the skin may
            // arrange them freely. The inspector step asks for the same values, "locked" and
            // "name", and finds its own controls for them.
            lock = controlOf(controls, controller->findValue("locked"));
            name = dynamic_cast<UTextEdit*>(controlOf(controls, controller->findValue("name")));
            ASSERT_NE(lock, nullptr) << "the row's lock switch";
            ASSERT_NE(name, nullptr) << "the row's name";
            host.moveTo(raster::pt(1200, 780));
        },
        [&] {
            // A failed ASSERT ends the step it is in and not the test, so later steps check the
            // pointers they need before they go on.
            if (!lock || !name)
                return;
            host.server().flush();
            UPoint corner(0, 0);
            controls->localToGlobal(corner);
            // Cut out before the first click, while the track is unlocked and has its original
            // name. The comparison waits until the program is released.
            row = croppedPicture(host.server().composite(), corner.x, corner.y, controls->getWidth(),
                                 controls->getHeight());
            host.click(centreOf(lock));
        },
        [&] {
            if (!lock || !name)
                return;
            // Reports the click sent by the step before; the next click follows here and is read
            // one step later.
            lockedAfterClicks.push_back(track->isLocked() ? 1 : 0);
            host.click(centreOf(lock));
        },
        [&] {
            if (!lock || !name)
                return;
            lockedAfterClicks.push_back(track->isLocked() ? 1 : 0);
            host.doubleClick(centreOf(name));
        },
        [&] {
            if (!lock || !name)
                return;
            editing = name->isEditing();
            host.type("Picture\r");
        },
        [&] {
            if (!lock || !name)
                return;
            renamed = track->getName() ? track->getName() : "";
            GAction* action = document->getRoot()->getActionProcessor()->getUndoAction();
            undone = action ? action->getDescription().text() : "";
            host.click(centreOf(name));
        },
        [&] {
            if (name)
                host.key(keyOf('i'), ui::kOption).hold(200);
        },
        [&] {
            if (!lock || !name)
                return;
            PInspectorInfoView* inspector = unit->getInspector();
            ASSERT_NE(inspector, nullptr) << "Alt+I shows the inspector";
            inspectorShown = inspector->getObject() == track;
            MEventController* controller = MEventController::of(track);
            if (auto* shownName = dynamic_cast<UTextEdit*>(controlOf(inspector, controller->findValue("name")))) {
                CmStr text;
                shownName->getText(text);
                inspectorName = text.text() ? text.text() : "";
            }
            // The second click in the row left the track unlocked, so one click here must lock it;
            // the result is read from the track, not from the control.
            UControl* inspectorLock = controlOf(inspector, controller->findValue("locked"));
            ASSERT_NE(inspectorLock, nullptr) << "the inspector's lock";
            host.click(centreOf(inspectorLock));
        },
        [&] {
            if (!track)
                return;
            lockedFromInspector = track->isLocked();
            // Zoomed in, a horizontal wheel turn over the row scrolls it: the row asks the
            // cache for the cells that came into view under a new client id.
            host.type("hhhhhhhhhhhh");
        },
        [&] {
            if (!track)
                return;
            image = videoImageOf(track);
            ASSERT_NE(image, nullptr);
            idBefore = image->getClientId();
            // Measured after the zoom of the step before, as the event's place has changed with
            // it. The wheel turns 40 pixels right of the event's left edge at half its height: for
            // an event starting at x 100 and reaching from y 200 to 240, that is the point (140,
            // 220).
            const URect shown = onDesktop(unit->getTrackViewList(), firstEventOf(track));
            host.wheel(raster::pt(shown.left + 40, (shown.top + shown.bottom) / 2), -4, 1).hold(200);
        },
        [&] { idAfter = image ? image->getClientId() : 0; },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_EQ(lockedAfterClicks, (std::vector<int>{1, 0}));
    EXPECT_TRUE(editing) << "a double-click on the name opens it";
    EXPECT_EQ(renamed, "Picture");
    EXPECT_EQ(undone, "Rename Video Track");
    EXPECT_TRUE(inspectorShown);
    EXPECT_EQ(inspectorName, "Picture");
    EXPECT_TRUE(lockedFromInspector);
    EXPECT_NE(idAfter, idBefore) << "scrolling the row did not renew its cache client";
    ASSERT_TRUE(row.has_value());
    expectGolden(*row, LUMETRA_APP_TEST_DATA, "video-track-row-controls");
}

}} // namespace
} // namespace lumetra::testing
