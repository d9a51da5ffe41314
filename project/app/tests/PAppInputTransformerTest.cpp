// "Input Transformer..." as a user reaches it in the project window: a click on the name of
// the demo's imported MIDI track selects it; the MIDI menu opens that track's transformer,
// whose "Active 1" switch a click turns on.
#include "project/app/tests/AppFixture.h"

#include "editors/eventframework/MEventController.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/ui/PInputTransformerWindow.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/BoundControl.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using InputTransformerWindow = AppTest;


// The demo's imported MIDI track, selected by a click on its name in its row.
MMidiTrackEvent* selectImportedTrack(ui::UiTestHost& host, PApplication& application)
{
    // Returns the track even when no row of the list belonged to it and nothing was clicked. A
    // result other than null therefore doesn't prove a selection, and the first test checks
    // isSelected() in its next step.
    PArrangement* document = activeProjectOf(application);
    MMidiPartEvent* part = findMidiPart(document);
    if (!part)
        return nullptr;
    MMidiTrackEvent* track = nullptr;
    // The cast gives null if the node's owner is not a MIDI track; the row loop below then doesn't
    // run.
    for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
        if (each->getNode() && each->getNode() == part->getParentNode())
            track = dynamic_cast<MMidiTrackEvent*>(each);
    PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
    PTrackControlList* list = unit ? unit->getControlList() : nullptr;
    // Rows without controls are passed over. The click goes to the control bound to the track's
    // "name" value, found through the track's controller, so it doesn't depend on where the name
    // is placed in the row.
    for (int32_t row = 0; track && list && row < list->countRows(); ++row)
        if (PTrackControls* controls = list->getControls(row); controls && controls->getTrackEvent() == track)
            host.click(centreOf(controlBoundTo(controls, MEventController::of(track)->findValue("name"))))
                .hold(300);
    return track;
}

TEST_F(InputTransformerWindow, TheMidiMenuOpensTheSelectedTracksTransformerWhoseSwitchesTurnItOn)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiTrackEvent* track = nullptr;
    PInputTransformerWindow* window = nullptr;
    std::optional<raster::PixelMap> shot;
    // The starting values are the opposite of what is expected, as is -1 for rows: a step that
    // never ran fails its check instead of passing by chance.
    bool selected = false, opened = false, activeBefore = true, activeAfter = false;
    std::string title;
    int32_t rows = -1;
    // These steps return nothing, so they cannot ask to be run again as the bool steps of other
    // tests do. Each action and the reading of its effect are therefore in separate steps, with a
    // hold where the menu needs time.
    const std::vector<std::function<void()>> steps = {
        [&] {
            track = selectImportedTrack(host, *application);
            ASSERT_NE(track, nullptr);
        },
        [&] {
            selected = track->isSelected();
            opened = host.scriptMenuChoice({"MIDI", "Input Transformer..."});
        },
        // The menu's command runs once its release is taken; the window draws after it.
        [&] { host.hold(500); },
        [&] {
            // The transformer is reached through the track's channel, and the window is looked up
            // by it. This proves that the menu opened the window for the selected track and not
            // for another one.
            InputTransformer* transformer = track->getMidiTrack()->getChannel()->getInputTransformer();
            window = PInputTransformerWindow::findFor(transformer);
            ASSERT_NE(window, nullptr);
            title = window->getName().text();
            rows = window->getFilterList()->getMatrix()->getRowCount();
            activeBefore = transformer->isActive();
            // Taken before the click, so the picture shows "Active 1" still off, the state in
            // which the SDL twin takes its own.
            shot.emplace(cropped(host.server().composite(), onDesktop(*window)));
            host.click(centreOf(window->controlOf(LeInputTransformer::kActiveTag))).hold(300);
        },
        [&] { activeAfter = track->getMidiTrack()->getChannel()->getInputTransformer()->isActive(); },
    };
    // EXPECT and not ASSERT, so that the release below is reached even when the run fails.
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    EXPECT_TRUE(selected) << "the click did not select the track";
    EXPECT_TRUE(opened) << "\"Input Transformer...\" was not enabled";
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(title, std::string("Input Transformer: ") + track->getName());
    EXPECT_EQ(rows, 0) << "a new module has no conditions";
    EXPECT_FALSE(activeBefore);
    EXPECT_TRUE(activeAfter);
    // The picture is missing if the window was not found, and dereferencing the empty optional
    // would be undefined.
    ASSERT_TRUE(shot.has_value());
    expectGolden(*shot, LUMETRA_APP_TEST_DATA, "input-transformer-window");
}

// A program started after another in the same process still finds the MIDI menu's commands
// (the setup's start-up hook runs once a process): "Input Transformer..." opens the window.
TEST_F(InputTransformerWindow, ASecondProgramInTheProcessOpensTheTransformerFromTheMidiMenu)
{
    PApplication* first = startOnTheDemo();
    ASSERT_NE(first, nullptr);
    // The first program does nothing of its own here. It only has to start and run, so that the
    // once-a-process hook has already been used up when the second one starts.
    runApplication(*first, 3, [] {});
    first->release();
    // Between two programs, as between two tests: the project list and defaults go.
    endProgramState();
    startProgramState();
    const std::string project = makeDemoProject(folders.root() / "second");
    ASSERT_FALSE(project.empty());
    // The second program is set up by hand on a project in a folder of its own, named "second";
    // the startup list is set before the program runs.
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MMidiTrackEvent* track = nullptr;
    bool opened = false, found = false;
    const std::vector<std::function<void()>> steps = {
        [&] { track = selectImportedTrack(host, *application); },
        [&] { opened = host.scriptMenuChoice({"MIDI", "Input Transformer..."}); },
        [&] { host.hold(500); },
        [&] {
            // A missing track leaves found false instead of being dereferenced; the ASSERT after
            // the run then names that as the cause.
            found = track && PInputTransformerWindow::findFor(
                                 track->getMidiTrack()->getChannel()->getInputTransformer()) != nullptr;
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    application->release();
    ASSERT_NE(track, nullptr);
    // The two checks separate the possible failures: opened tells whether the menu took the
    // choice, found whether the command then produced a window for this track's transformer.
    EXPECT_TRUE(opened) << "the second program's MIDI menu lost \"Input Transformer...\"";
    EXPECT_TRUE(found) << "the second program opened no transformer window";
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
