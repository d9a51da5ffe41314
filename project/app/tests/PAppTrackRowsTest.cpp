// The track list of the program's project window as a user works with it: the demo project
// opened with the program's own skin, each row's controls (name, mute, solo, record, monitor,
// lock) on the headless window server, driven by real clicks, double-clicks and keys: a click
// on mute silences the track in the mixdown, a double-click on the name edits it, and a track
// added through the menu gets its row.
#include "project/app/tests/AppFixture.h"

#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"
#include "editors/eventframework/MEventController.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControlMemory.h"
#include "ui/controls/UUpDownBox.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "editors/timeview/PTimeEditController.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/PAutomation.h"
#include "devices/core/PDeviceNode.h"
#include "platform/ui/WindowServer.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "platform/raster/Png.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/model/PTrackList.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/controls/UControl.h"
#include "ui/controls/tests/BoundControl.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UWindowOwner.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// The controls of the row, as the window shows them.
PTrackControls* rowControls(PArrangeController* unit, int32_t row)
{
    PTrackControlList* list = unit ? unit->getControlList() : nullptr;
    return list ? list->getControls(row) : nullptr;
}

// The row's control of the track controller's value of that name; none.
UControl* rowControl(PArrangeController* unit, int32_t row, const char* name)
{
    PTrackControls* controls = rowControls(unit, row);
    MEventController* controller = controls ? MEventController::of(controls->getTrackEvent()) : nullptr;
    return controller ? controlBoundTo(controls, controller->findValue(name)) : nullptr;
}

// The key code of a letter, for the shortcuts.
// The time editor behind the project window.
PTimeEditController* editorOf(PArrangement* document)
{
    UWindow* window = projectWindowOf(document);
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    CmObject* object = owner ? owner->getOwnerObject() : nullptr;
    return object && object->isA("PTimeEditController") ? static_cast<PTimeEditController*>(object) : nullptr;
}

// A column of the row's free background right of the 5 pixels at its left edge, where the
// lower edge neither covers a control nor lies under one; -1 without one.
int32_t freeColumnOf(PTrackControlList* column, PTrackControls* row)
{
    const int32_t bottom = row->getFrame().bottom;
    for (int32_t x = 6; x < row->getWidth(); ++x) {
        UView* edge = column->findViewAt(UPoint(x, bottom - 6), true);
        UView* low = column->findViewAt(UPoint(x, bottom - 2), true);
        if (edge && !edge->isA("UControl") && low && !low->isA("UControl"))
            return x;
    }
    return -1;
}

class TrackRows : public AppTest {
protected:
    TrackRows() { folders.installProgramSkin(); }

    // The demo project open in the program; `act` runs once its window stands, with the
    // program's own loop serving the input the host plays.
    void withDemoWindow(const std::function<void(PArrangement*, PArrangeController*)>& act)
    {
        project = makeDemoProject(folders.root() / "demo");
        ASSERT_FALSE(project.empty());
        auto* application = new PApplication();
        application->setStartupProjects({project});
        stepThroughTheProgramsLoop();
        runApplication(*application, 5, [&] {
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            ASSERT_NE(document, nullptr);
            PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            ASSERT_NE(unit, nullptr);
            ASSERT_TRUE(host.runUntilIdle());
            act(document, unit);
        });
        host.setStep([] {});
        application->release();
    }
    void play() { ASSERT_TRUE(host.runUntilIdle()); }
    // The window's rows of track controls as the desktop shows them.
    raster::PixelMap rowsAsShown(PArrangeController* unit)
    {
        // The pointer away from the rows, so that no help tag shows over them.
        host.moveTo(raster::pt(1200, 780));
        play();
        host.server().flush();
        const PTrackControlList* list = unit->getControlList();
        UPoint origin(0, 0);
        list->localToGlobal(origin);
        // Down to the last row's bottom, or to where the list's scroll view cuts it.
        const int32_t last = list->countRows() - 1;
        int32_t height = last >= 0 && rowControls(unit, last) ? rowControls(unit, last)->getFrame().bottom : 0;
        if (const UView* shown = list->getParent())
            height = std::min(height, shown->getHeight());
        return croppedPicture(host.server().composite(), origin.x, origin.y, list->getWidth(), height);
    }
    // The loudest sample of the demo's first three seconds (its sine lies at 1.0 s) as the
    // project file holds it, rendered by the command line's mixdown export.
    double mixdownPeak(const std::string& name)
    {
        const fs::path out = folders.root() / (name + ".wav");
        EXPECT_EQ(runCommand(demoCliCommand(folders.root() / "demo") + "export-mixdown " + quoted(fs::path(project)) + " " +
                             quoted(out) + " --to 3 >/dev/null 2>&1"),
                  0);
        return peakOf(out);
    }

    std::string project;
};

TEST_F(TrackRows, EveryRowOfTheDemoShowsItsTracksControls)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        const std::vector<std::string> names{"Audio 01", "MIDI 01", "Notes"};
        ASSERT_EQ(projectWindowRows(document).size(), names.size());
        int32_t previousBottom = -1;
        for (int32_t row = 0; row < int32_t(names.size()); ++row) {
            SCOPED_TRACE(row);
            PTrackControls* controls = rowControls(unit, row);
            ASSERT_NE(controls, nullptr);
            EXPECT_STREQ(controls->getClassName(), row == 0 ? "PAudioTrackControls" : "PTrackControls");
            // Each control stands for its track's value, the name shows the track's.
            for (const char* name : {"name", "mute", "solo", "recordEnable", "monitor", "locked"})
                EXPECT_NE(rowControl(unit, row, name), nullptr) << name;
            auto* edit = dynamic_cast<UTextEdit*>(rowControl(unit, row, "name"));
            ASSERT_NE(edit, nullptr);
            CmStr shown;
            edit->getText(shown);
            EXPECT_STREQ(shown.text(), names[size_t(row)].c_str());
            // Rows stand one below the other, each as high as its entry.
            const URect frame = controls->getFrame();
            EXPECT_EQ(frame.getHeight(), unit->getTrackList()->getEntry(row)->getHeight());
            if (previousBottom >= 0) {
                EXPECT_EQ(frame.top, previousBottom);
            }
            previousBottom = frame.bottom;
        }
        // The rows' picture below stands where the window shows the control list.
        const PTrackControlList* list = unit->getControlList();
        UPoint origin(0, 0);
        list->localToGlobal(origin);
        EXPECT_EQ(origin.x, kDemoRowsLeft);
        EXPECT_EQ(origin.y, kDemoRowsTop);
        EXPECT_EQ(list->getWidth(), kDemoRowsWidth);
        EXPECT_EQ(previousBottom, kDemoRowsHeight);
    });
}

TEST_F(TrackRows, AClickOnMuteSilencesTheTrackInTheMixdownAndAnotherBringsItBack)
{
    withDemoWindow([&](PArrangement*, PArrangeController* unit) {
        const double heard = mixdownPeak("before");
        EXPECT_GT(heard, 0.1) << "the demo's sine sounds";
        struct Step {
            int32_t muted;
            bool sounds;
        };
        for (const Step& step : {Step{1, false}, Step{0, true}}) {
            SCOPED_TRACE(step.muted);
            UControl* mute = rowControl(unit, 0, "mute");
            ASSERT_NE(mute, nullptr);
            host.click(centreOf(mute));
            play();
            EXPECT_EQ(mute->getValue()->getValue(), step.muted);
            MEventController* controller = MEventController::of(rowControls(unit, 0)->getTrackEvent());
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->findValue("mute")->getValue(), step.muted);
            // Saved as the user saves; the export reads the file.
            host.key(keyOf('s'), ui::kCommand);
            play();
            const double peak = mixdownPeak(std::to_string(step.muted));
            if (step.sounds)
                EXPECT_NEAR(peak, heard, 0.001);
            else
                EXPECT_EQ(peak, 0.0);
        }
        // A MIDI row's mute and solo are its track's own switch.
        auto* midi = dynamic_cast<SoloMuteSwitch*>(rowControls(unit, 1)->getTrackEvent()->getTrack());
        ASSERT_NE(midi, nullptr);
        struct Click {
            const char* name;
            int32_t mute, solo;
        };
        for (const Click& click : {Click{"mute", 1, 0}, Click{"mute", 0, 0}, Click{"solo", 0, 1}, Click{"solo", 0, 0}}) {
            UControl* control = rowControl(unit, 1, click.name);
            ASSERT_NE(control, nullptr) << click.name;
            host.click(centreOf(control));
            play();
            EXPECT_EQ(midi->isMute(), click.mute) << click.name;
            EXPECT_EQ(midi->isSolo(), click.solo) << click.name;
        }
    });
}

TEST_F(TrackRows, ADoubleClickOnTheNameEditsItAndReturnRenamesTheTrackAsOneUndoStep)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        auto* edit = dynamic_cast<UTextEdit*>(rowControl(unit, 1, "name"));
        ASSERT_NE(edit, nullptr);
        // One click on the name selects the row; it does not open the field.
        host.click(centreOf(edit));
        play();
        EXPECT_FALSE(edit->isEditing());
        host.doubleClick(centreOf(edit));
        play();
        ASSERT_TRUE(edit->isEditing());
        // The field holds the whole name: what is typed replaces it.
        host.type("Bass\r");
        play();
        EXPECT_FALSE(edit->isEditing());
        EXPECT_EQ(projectWindowRows(document)[1], "Track 2: MIDI \"Bass\"");
        CmStr shown;
        edit->getText(shown);
        EXPECT_STREQ(shown.text(), "Bass");
        // Undo gives the old name back, in the track and in its row.
        GAction* done = document->getRoot()->getActionProcessor()->getUndoAction();
        ASSERT_NE(done, nullptr);
        EXPECT_STREQ(done->getDescription().text(), "Set Track Name");
        host.key(keyOf('z'), ui::kCommand);
        play();
        EXPECT_EQ(projectWindowRows(document)[1], "Track 2: MIDI \"MIDI 01\"");
        edit->getText(shown);
        EXPECT_STREQ(shown.text(), "MIDI 01");
    });
}

TEST_F(TrackRows, ClicksSelectRowsWithShiftAndCommandAndADoubleClickBelowAddsATrack)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        PTrackList* list = unit->getTrackList();
        auto selection = [&] {
            std::vector<bool> selected;
            for (int32_t i = 0; i < list->getEntryCount(); ++i)
                selected.push_back(list->getEntry(i)->isSelected());
            return selected;
        };
        auto nameOf = [&](int32_t row) { return rowControl(unit, row, "name"); };
        list->deselectAll();
        using Rows = std::vector<bool>;
        struct Click {
            const char* what;
            int32_t row;
            uint8_t key; // held around the click; 0 none
            bool onMute;
            Rows selected;
        } const clicks[] = {
            {"a plain click selects the row alone", 1, 0, false, {false, true, false}},
            {"Shift adds the rows up to it", 2, ui::kKeyShift, false, {false, true, true}},
            {"Command takes one away", 1, ui::kKeyCommand, false, {false, false, true}},
            {"Command adds one", 0, ui::kKeyCommand, false, {true, false, true}},
            {"a switch leaves the selection as it is", 1, 0, true, {true, false, true}},
            {"a plain click on a selected row keeps it alone", 2, 0, false, {false, false, true}},
        };
        for (const Click& click : clicks) {
            SCOPED_TRACE(click.what);
            UControl* target = click.onMute ? rowControl(unit, click.row, "mute") : nameOf(click.row);
            ASSERT_NE(target, nullptr);
            if (click.key)
                host.keyDown(click.key);
            host.click(centreOf(target));
            if (click.key)
                host.keyUp(click.key);
            play();
            EXPECT_EQ(selection(), click.selected);
        }
        EXPECT_EQ(rowControl(unit, 1, "mute")->getValue()->getValue(), 1);
        // Below the rows: a double click adds a track of the selected one's kind.
        PTrackControlList* column = unit->getControlList();
        UPoint below(20, rowControls(unit, 2)->getFrame().bottom + 10);
        column->localToGlobal(below);
        host.doubleClick(raster::pt(below.x, below.y));
        play();
        const std::vector<std::string> rows = projectWindowRows(document);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[3].rfind("Track 4: MIDI ", 0), 0u) << rows[3];
        EXPECT_NE(rowControl(unit, 3, "mute"), nullptr);
    });
}

TEST_F(TrackRows, AddTrackMidiFromTheMenuGivesANewRowWithItsControls)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        // The new track goes after the selected one, the first, and is selected alone.
        ASSERT_TRUE(unit->getTrackList()->getEntry(0)->isSelected());
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Add Track", "MIDI"}));
        play();
        const std::vector<std::string> rows = projectWindowRows(document);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[1].rfind("Track 2: MIDI ", 0), 0u) << rows[1];
        EXPECT_FALSE(unit->getTrackList()->getEntry(0)->isSelected());
        EXPECT_TRUE(unit->getTrackList()->getEntry(1)->isSelected());
        for (const char* name : {"name", "mute", "solo", "recordEnable", "monitor", "locked"})
            EXPECT_NE(rowControl(unit, 1, name), nullptr) << name;
        UControl* mute = rowControl(unit, 1, "mute");
        ASSERT_NE(mute, nullptr);
        host.click(centreOf(mute));
        play();
        EXPECT_EQ(mute->getValue()->getValue(), 1);
        auto* added = dynamic_cast<SoloMuteSwitch*>(rowControls(unit, 1)->getTrackEvent()->getTrack());
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->isMute(), 1);
        expectGolden(rowsAsShown(unit), LUMETRA_APP_TEST_DATA, "track-rows-after-add-midi");
    });
}

TEST_F(TrackRows, EveryTrackKindTheMenuAddsGetsARowWithItsControls)
{
    struct Kind {
        const char* item;
        const char* row;                 // how projectWindowRows names it
        std::vector<const char*> values; // what its row's controls are bound to
    };
    const std::vector<Kind> kinds = {
        {"Audio", "Audio", {"name", "mute", "solo", "recordEnable", "monitor", "locked"}},
        {"MIDI", "MIDI", {"name", "mute", "solo", "recordEnable", "monitor", "locked"}},
        {"Folder", "Folder", {"name", "folderOpen", "mute", "solo", "recordEnable", "monitor", "locked"}},
        {"Marker", "Marker", {}},
        {"Group Channel", "Group Channel", {"name", "showAutomation", "readEnable", "writeEnable"}},
    };
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        // With the last row selected each new track goes to the end, and is the one selected.
        PTrackControlList* column = unit->getControlList();
        PTrackControls* last = rowControls(unit, 2);
        const int32_t x = freeColumnOf(column, last);
        ASSERT_GE(x, 0) << "no free background in the row";
        UPoint free(x, last->getFrame().bottom - 6);
        column->localToGlobal(free);
        host.click(raster::pt(free.x, free.y));
        play();
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(kind.item);
            const size_t before = projectWindowRows(document).size();
            ASSERT_TRUE(host.chooseMenuItem({"Project", "Add Track", kind.item}));
            play();
            const std::vector<std::string> rows = projectWindowRows(document);
            ASSERT_EQ(rows.size(), before + 1);
            const auto row = int32_t(before);
            EXPECT_EQ(rows.back().rfind("Track " + std::to_string(row + 1) + ": " + kind.row + " ", 0), 0u)
                << rows.back();
            PTrackControls* controls = rowControls(unit, row);
            ASSERT_NE(controls, nullptr);
            EXPECT_GT(controls->getChildCount(), 0);
            for (const char* name : kind.values)
                EXPECT_NE(rowControl(unit, row, name), nullptr) << name;
            // Its mute, where it has one, mutes it.
            if (UControl* mute = rowControl(unit, row, "mute")) {
                host.click(centreOf(mute));
                play();
                EXPECT_EQ(mute->getValue()->getValue(), 1);
                EXPECT_EQ(MEventController::of(controls->getTrackEvent())->findValue("mute")->getValue(), 1);
            }
        }
        expectGolden(rowsAsShown(unit), LUMETRA_APP_TEST_DATA, "track-rows-of-every-kind");
    });
}

// The audio track's automation shown from its row's context menu: the lane's row below it
// has its controls, bound to the lane's controller, and clicks on them act on the lane.
TEST_F(TrackRows, AShownLaneHasItsControlsAndTheirClicksActOnTheLane)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        PTrackControls* audio = rowControls(unit, 0);
        ASSERT_NE(audio, nullptr);
        MTrackEvent* track = audio->getTrackEvent();
        ASSERT_NE(track->getAutomation(), nullptr);
        ASSERT_FALSE(track->getAutomation()->isExpanded());
        // A secondary press on the row's free part, let go on the menu's third entry
        // ("Select All Events", "Duplicate Track", "Show Automation").
        UPoint at(audio->getWidth() - 20, audio->getHeight() / 2);
        audio->localToGlobal(at);
        host.press(raster::pt(at.x, at.y), 2)
            .moveTo(raster::pt(at.x + 20, at.y + 2 * ui::kMenuItemHeight + ui::kMenuItemHeight / 2), 100)
            .hold(50)
            .release(2);
        play();
        ASSERT_TRUE(track->getAutomation()->isExpanded());
        const std::vector<std::string> rows = projectWindowRows(document);
        ASSERT_EQ(rows.size(), 4u);
        PTrackControls* controls = rowControls(unit, 1);
        ASSERT_NE(controls, nullptr);
        auto* lane = dynamic_cast<MAutomationTrackEvent*>(controls->getTrackEvent());
        ASSERT_NE(lane, nullptr) << "the lane's row follows its track's";
        ASSERT_NE(lane->getAutomationTrack(), nullptr);
        for (const char* name : {"muteAutomation", "readEnable", "writeEnable", "selectParameter", "parameter"})
            EXPECT_NE(rowControl(unit, 1, name), nullptr) << name;
        // The pop-up names the lane's parameter, the slider stands for the channel's value.
        CmStr parameter;
        rowControl(unit, 1, "selectParameter")->getValue()->getString(parameter);
        CmStr expected;
        ASSERT_TRUE(lane->getDevice()->getParameterName(lane->getTag(), expected));
        EXPECT_STREQ(parameter.text(), expected.text());
        EXPECT_EQ(rowControl(unit, 1, "parameter")->getValue(), lane->getDevice()->queryParameterKind5(lane->getTag()));

        PAutomation& automation = lane->getAutomationTrack()->getAutomation();
        struct Click {
            const char* name;
            bool read, writing, muted;
        };
        const bool readAtStart = automation.isReadOn();
        for (const Click& click : {Click{"readEnable", !readAtStart, false, false},
                                   Click{"writeEnable", !readAtStart, true, false},
                                   Click{"muteAutomation", !readAtStart, true, true},
                                   Click{"muteAutomation", !readAtStart, true, false},
                                   Click{"readEnable", readAtStart, true, false}}) {
            SCOPED_TRACE(click.name);
            UControl* control = rowControl(unit, 1, click.name);
            ASSERT_NE(control, nullptr);
            host.click(centreOf(control));
            play();
            EXPECT_EQ(automation.isReadOn(), click.read);
            EXPECT_EQ(automation.getWriteValue()->getValue() != 0, click.writing);
            EXPECT_EQ(lane->isMuted(), click.muted);
        }
        expectGolden(rowsAsShown(unit), LUMETRA_APP_TEST_DATA, "track-rows-with-a-lane");
    });
}

TEST_F(TrackRows, DraggingTheThirdTracksControlsAboveTheFirstMovesItThere)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        const std::vector<std::string> before = projectWindowRows(document);
        ASSERT_EQ(before.size(), 3u);
        UControl* name = rowControl(unit, 2, "name");
        PTrackControls* first = rowControls(unit, 0);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(first, nullptr);
        // Over the upper part of the first row: the track goes before it.
        UPoint onFirst(first->getWidth() / 2, 4);
        first->localToGlobal(onFirst);
        host.drag(centreOf(name), raster::pt(onFirst.x, onFirst.y), 12, 600);
        play();
        const std::vector<std::string> after = projectWindowRows(document);
        ASSERT_EQ(after.size(), 3u);
        // Each row line names its track after its place: compare what follows the number.
        auto kind = [](const std::string& row) { return row.substr(row.find(':')); };
        EXPECT_EQ(kind(after[0]), kind(before[2]));
        EXPECT_EQ(kind(after[1]), kind(before[0]));
        EXPECT_EQ(kind(after[2]), kind(before[1]));
        GAction* action = document->getRoot()->getActionProcessor()->getUndoAction();
        EXPECT_EQ(std::string(action ? action->getDescription().text() : ""), "Move Selected Tracks");
        // The window after the drop: the moved track's row on top and selected, no drag
        // picture left over the column.
        host.moveTo(raster::pt(1200, 780));
        play();
        host.server().flush();
        const raster::PixelMap& desktop = host.server().composite();
        raster::PixelMap shot = croppedPicture(desktop, 0, 0, desktop.width(), desktop.height());
        maskRecordLine(shot);
        expectGolden(shot, LUMETRA_APP_TEST_DATA, "track-dragged-above-the-first");
        // Ctrl+Z: the tracks are where they were.
        uint8_t z = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter('z', z, shift));
        host.key(z, ui::kCommand);
        play();
        EXPECT_EQ(projectWindowRows(document), before);
    });
}

// The pictures a row drag shows, drawn over the column of the program's window: the thin
// line where the tracks cannot go, the bar where they would go (an outer line around an
// inner one), the arrow into a folder.
TEST_F(TrackRows, TheDragPicturesDrawInTheSchemesColoursOverTheColumn)
{
    withDemoWindow([&](PArrangement*, PArrangeController* unit) {
        PTrackControlList* column = unit->getControlList();
        UWindow* window = column->getWindow();
        ASSERT_NE(window, nullptr);
        UScheme* scheme = UScheme::getCurrentScheme();
        ASSERT_NE(scheme, nullptr);
        auto pack = [](const UColor& c) {
            return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
        };
        const uint32_t neutral = pack(scheme->getColor(12)), edge = pack(scheme->getColor(15)),
                       inner = pack(scheme->getColor(17));
        host.moveTo(raster::pt(1200, 780));
        play();
        UPoint origin(0, 0);
        column->localToWindow(origin);
        // Each 20 pixels high, about its middle, one below the other over the column's width.
        using Image = PTrackControlList::DragImage;
        const Image images[] = {Image::kNeutral, Image::kInsertion, Image::kIntoFolder};
        {
            UDrawPort port(window);
            for (int32_t i = 0; i < 3; ++i)
                PTrackControlList::drawDragImage(
                    port, URect(origin.x, origin.y + 20 * i, origin.x + column->getWidth(), origin.y + 20 * i + 20),
                    images[i]);
        }
        host.server().flush();
        UPoint global(0, 0);
        column->localToGlobal(global);
        const raster::PixelMap& desktop = host.server().composite();
        auto at = [&](int32_t x, int32_t y) { return desktop.color(global.x + x, global.y + y).packed(); };
        // The line: rows 9 and 10.
        EXPECT_EQ(at(3, 9), neutral);
        EXPECT_EQ(at(3, 10), neutral);
        EXPECT_NE(at(3, 11), neutral);
        EXPECT_NE(at(3, 8), neutral);
        // The bar: rows 28 to 31, its inner rows 29 and 30 inset by one across.
        EXPECT_EQ(at(0, 29), edge);
        EXPECT_EQ(at(3, 28), edge);
        EXPECT_EQ(at(3, 29), inner);
        EXPECT_EQ(at(3, 30), inner);
        EXPECT_EQ(at(3, 31), edge);
        // The arrow: its shaft at the middle row 50 from the column's middle to 15 pixels
        // from its left, none beyond.
        EXPECT_EQ(at(column->getWidth() / 2 - 2, 50), edge);
        EXPECT_EQ(at(16, 50), edge);
        EXPECT_NE(at(column->getWidth() / 2 + 4, 50), edge);
        expectGolden(croppedPicture(desktop, global.x, global.y, column->getWidth(), 60), LUMETRA_APP_TEST_DATA,
                     "track-drag-pictures");
    });
}

// The column's own context menu: below the rows it offers a track of each kind, "Add
// Multiple Tracks..." and the project's enabled track commands; over a row it first
// selects the row. A secondary press below the rows, let go on the MIDI item, adds a MIDI
// track.
TEST_F(TrackRows, TheColumnsContextMenuAddsATrackOfEachKindAndSelectsTheRowUnderIt)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        PTrackControlList* column = unit->getControlList();
        PTrackList* list = unit->getTrackList();
        const int32_t rows = list->getEntryCount();
        const int32_t below = rowControls(unit, rows - 1)->getFrame().bottom + 10;
        std::vector<std::string> kinds;
        for (int32_t i = 0; i < FComponentManager::countComponents("Track Class"); ++i)
            kinds.emplace_back(FComponentManager::getComponentName("Track Class", i));
        ASSERT_FALSE(kinds.empty());
        // The titles the column adds for a press at the point.
        auto titlesAt = [&](const UPoint& where) {
            auto* menu = new UContextMenu(nullptr, column);
            auto* message = new FMessage(UContextMenu::kContextMenuMessage);
            message->setObject("ContextMenu", menu, 0);
            message->setObject("Where", new UPoint(where), 1);
            EXPECT_EQ(offerMessage(column, message), 2) << "the views around add theirs";
            message->release();
            std::vector<std::string> titles;
            for (int32_t i = 0; i < menu->getMenu()->countItems(); ++i) {
                UMenuItem* item = menu->getMenu()->getItem(i);
                titles.emplace_back(item->isSeparator() ? "-" : item->getTitle());
            }
            menu->release();
            return titles;
        };
        list->deselectAll();
        std::vector<std::string> expected;
        for (const std::string& kind : kinds)
            expected.push_back("Add " + kind + " Track");
        expected.emplace_back("-");
        expected.emplace_back("Add Multiple Tracks...");
        std::vector<std::string> shown = titlesAt(UPoint(20, below));
        ASSERT_GE(shown.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + long(expected.size())), expected);
        // Over the second row, not selected: it becomes the one selected, and the selected
        // tracks can be removed.
        shown = titlesAt(UPoint(20, rowControls(unit, 1)->getFrame().top + 4));
        EXPECT_TRUE(list->getEntry(1)->isSelected());
        EXPECT_FALSE(list->getEntry(0)->isSelected());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "Remove Selected Tracks"), shown.end());

        const auto midi = std::find(kinds.begin(), kinds.end(), "MIDI");
        ASSERT_NE(midi, kinds.end());
        UPoint at(20, below);
        column->localToGlobal(at);
        const int32_t item = int32_t(midi - kinds.begin());
        host.press(raster::pt(at.x, at.y), 2)
            .moveTo(raster::pt(at.x + 20, at.y + item * ui::kMenuItemHeight + ui::kMenuItemHeight / 2), 100)
            .hold(50)
            .release(2);
        play();
        const std::vector<std::string> after = projectWindowRows(document);
        ASSERT_EQ(int32_t(after.size()), rows + 1);
        EXPECT_NE(after.back().find("MIDI"), std::string::npos) << after.back();
    });
}

TEST_F(TrackRows, TheLowerEdgeOfARowDragsItsHeightAndOnePixelHigherMovesTheTrack)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        PTrackList* list = unit->getTrackList();
        const std::vector<std::string> before = projectWindowRows(document);
        PTrackControls* first = rowControls(unit, 0);
        ASSERT_NE(first, nullptr);
        const int32_t height = list->getEntry(0)->getHeight();
        // A column of the row's free background, right of the 5 pixels at its left edge.
        PTrackControlList* column = unit->getControlList();
        const int32_t rowBottom = first->getFrame().bottom;
        int32_t x = 6;
        while (x < first->getWidth()) {
            UView* under = column->findViewAt(UPoint(x, rowBottom - 6), true);
            if (under && !under->isA("UControl") && !column->findViewAt(UPoint(x, rowBottom - 2), true)->isA("UControl"))
                break;
            ++x;
        }
        ASSERT_LT(x, first->getWidth()) << "no free background in the row";
        // While the edge is dragged the column stands 20 rows higher than it needs, so that
        // the growing rows stay drawn; then it is as high as its rows need, or its scroll view.
        UScale* scale = list->getScale();
        ASSERT_NE(scale, nullptr);
        const int32_t spare = scale->getDefaultSize();
        auto needed = [&] { return std::max(column->lowestBottom() + spare, column->getScrollView()->getHeight()); };
        struct HeightProbe : CmObject {
            std::function<void()> heard;
            void update(CmObject*, int32_t) override { heard(); }
        } probe;
        std::vector<int32_t> beyondNeeded;
        probe.heard = [&] {
            if (list->isHeightDragging())
                beyondNeeded.push_back(column->getHeight() - needed());
        };
        scale->addDependent(&probe);
        // The lowest 5 pixels: the edge.
        UPoint edge(x, rowBottom - 2);
        column->localToGlobal(edge);
        host.drag(raster::pt(edge.x, edge.y), raster::pt(edge.x, edge.y + 30), 10, 500);
        play();
        scale->removeDependent(&probe);
        ASSERT_FALSE(beyondNeeded.empty()) << "the rows' scale never changed during the drag";
        for (int32_t beyond : beyondNeeded)
            EXPECT_EQ(beyond, PTrackList::kHeightDragRows * spare);
        EXPECT_FALSE(list->isHeightDragging());
        EXPECT_EQ(column->getHeight(), needed());
        const int32_t dragged = rowBottom - 2 - first->getFrame().top + 30;
        PTrackListEntry* entry = list->getEntry(0);
        const int32_t wanted = list->isSnapped() ? (dragged + 8) / 17 * 17 + 2 : dragged;
        EXPECT_EQ(entry->getHeight(), std::clamp(wanted, entry->getMinHeight(), entry->getMaxHeight()));
        EXPECT_NE(entry->getHeight(), height);
        EXPECT_EQ(projectWindowRows(document), before) << "the edge moved the track";
        // One pixel higher is the row itself: the drag moves the track below the next one.
        first = rowControls(unit, 0);
        UPoint above(x, first->getFrame().bottom - 6);
        column->localToGlobal(above);
        PTrackControls* second = rowControls(unit, 1);
        UPoint onSecond(x, second->getFrame().bottom - 8);
        column->localToGlobal(onSecond);
        host.drag(raster::pt(above.x, above.y), raster::pt(onSecond.x, onSecond.y), 10, 500);
        play();
        const std::vector<std::string> after = projectWindowRows(document);
        ASSERT_EQ(after.size(), 3u);
        auto kind = [](const std::string& row) { return row.substr(row.find(':')); };
        EXPECT_EQ(kind(after[0]), kind(before[1]));
        EXPECT_EQ(kind(after[1]), kind(before[0]));
    });
}

// Whenever the rows are laid out anew with no track selected, the first one is: the demo
// project, saved with none selected, opens with its first track selected. Command+click
// takes the selection from the one selected row and leaves none; a track added then goes to
// the end and is the only one selected, though the rows' rebuild on the way found none.
TEST_F(TrackRows, TheRowsSelectTheFirstTrackWhenTheyAreBuiltWithNoneSelected)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        PTrackList* list = unit->getTrackList();
        auto selected = [&] {
            std::vector<bool> rows;
            for (int32_t i = 0; i < list->getEntryCount(); ++i)
                rows.push_back(list->getEntry(i)->isSelected());
            return rows;
        };
        EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));
        PTrackControlList* column = unit->getControlList();
        PTrackControls* first = rowControls(unit, 0);
        const int32_t x = freeColumnOf(column, first);
        ASSERT_GE(x, 0) << "no free background in the row";
        UPoint free(x, first->getFrame().bottom - 6);
        column->localToGlobal(free);
        host.keyDown(ui::kKeyCommand).click(raster::pt(free.x, free.y)).keyUp(ui::kKeyCommand);
        play();
        EXPECT_EQ(selected(), (std::vector<bool>{false, false, false}));
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Add Track", "MIDI"}));
        play();
        const std::vector<std::string> rows = projectWindowRows(document);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[3].rfind("Track 4: MIDI ", 0), 0u) << rows[3];
        EXPECT_EQ(selected(), (std::vector<bool>{false, false, false, true}));
    });
}

// The pointer over a row's lowest 5 pixels, more than 5 pixels from its left edge, shows
// the numbered resize cursor (as a skin gives it); anywhere else the arrow. Each move is
// played by the program's own loop, whose quiet passes follow the mouse.
TEST_F(TrackRows, TheLowerEdgeOfARowShowsTheResizeCursorWithinItsBounds)
{
    project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    UCursor* resize = UCursor::createStandard();
    UCursor::setThemeCursor(PTrackControlList::kResizeCursor, resize);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    struct Case {
        int32_t dx, dy; // from the free column and the row's bottom
        bool resizing;
    };
    // dx = -1 stands for the row's left edge + 5 (the last pixel left out), -2 for + 6.
    const std::vector<Case> cases = {{0, -7, false}, {0, -6, false}, {0, -5, true},  {0, -1, true},
                                     {0, 0, false},  {-1, -2, false}, {-2, -2, true}};
    PTrackControlList* column = nullptr;
    PTrackControls* first = nullptr;
    int32_t x = -1;
    std::vector<std::string> wrong;
    size_t next = 0;
    auto moveToCase = [&] {
        const Case& c = cases[next];
        const int32_t left = first->getFrame().left;
        UPoint at(c.dx == -1 ? left + 5 : c.dx == -2 ? left + 6 : x, first->getFrame().bottom + c.dy);
        column->localToGlobal(at);
        // From the middle of the row, so that each point is reached by a move of its own.
        host.moveTo(centreOf(first)).hold(50).moveTo(raster::pt(at.x, at.y)).hold(50);
    };
    auto check = [&] {
        const bool shown = UController::getController()->getCursor() == resize;
        if (shown != cases[next].resizing)
            wrong.push_back(std::to_string(cases[next].dx) + ", " + std::to_string(cases[next].dy));
        ++next;
    };
    std::vector<std::function<void()>> steps = {[&] {
        PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(
            projectWindowOf(dynamic_cast<PArrangement*>(application->getActiveDocument())));
        ASSERT_NE(unit, nullptr);
        column = unit->getControlList();
        first = rowControls(unit, 0);
        ASSERT_NE(first, nullptr);
        x = freeColumnOf(column, first);
        ASSERT_GE(x, 0) << "no free background in the row";
        moveToCase();
    }};
    for (size_t i = 1; i < cases.size(); ++i)
        steps.emplace_back([&] {
            if (x < 0)
                return;
            check();
            moveToCase();
        });
    bool arrowBack = false;
    steps.emplace_back([&] {
        if (x < 0)
            return;
        check();
        host.moveTo(centreOf(first)).hold(50);
    });
    steps.emplace_back([&] { arrowBack = UController::getController()->getCursor() != resize; });
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    application->release();
    UCursor::setThemeCursor(PTrackControlList::kResizeCursor, nullptr);
    resize->release();
    EXPECT_EQ(next, cases.size());
    EXPECT_TRUE(wrong.empty()) << "wrong cursor at (dx, dy): " << ::testing::PrintToString(wrong);
    EXPECT_TRUE(arrowBack) << "off the edge the arrow comes back";
}

// The project window's editor hears that a height drag tracks (and not that tracks are
// dragged) while the edge follows the mouse, and that tracks are dragged while a row is;
// both end with their drags.
TEST_F(TrackRows, TheWindowsEditorIsToldWhileAHeightDragOrATrackDragRuns)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        PTimeEditController* editor = editorOf(document);
        ASSERT_NE(editor, nullptr);
        PTrackList* list = unit->getTrackList();
        PTrackControlList* column = unit->getControlList();
        PTrackControls* first = rowControls(unit, 0);
        const int32_t x = freeColumnOf(column, first);
        ASSERT_GE(x, 0) << "no free background in the row";
        struct Probe : CmObject {
            std::function<void()> heard;
            void update(CmObject*, int32_t) override { heard(); }
        } probe;
        struct Seen {
            int heard = 0, tracking = 0, dragging = 0;
        } seen;
        probe.heard = [&] {
            ++seen.heard;
            seen.tracking += editor->isZooming() ? 1 : 0;
            seen.dragging += editor->isDragging() ? 1 : 0;
        };
        // The rows' scale changes with each step of a height drag.
        UScale* scale = list->getScale();
        scale->addDependent(&probe);
        UPoint edge(x, first->getFrame().bottom - 2);
        column->localToGlobal(edge);
        host.drag(raster::pt(edge.x, edge.y), raster::pt(edge.x, edge.y + 30), 10, 500);
        play();
        scale->removeDependent(&probe);
        ASSERT_GT(seen.heard, 0) << "the rows' scale never changed";
        // The last change, laying the rows out once the mouse lets go, follows the end.
        EXPECT_EQ(seen.tracking, seen.heard - 1);
        EXPECT_EQ(seen.dragging, 0);
        EXPECT_FALSE(editor->isZooming());

        // The drop's command is performed while the track drag still runs.
        seen = Seen{};
        GActionProcessor* processor = document->getRoot()->getActionProcessor();
        processor->addDependent(&probe);
        PTrackControls* third = rowControls(unit, 2);
        UPoint onFirst(first->getWidth() / 2, 4);
        first->localToGlobal(onFirst);
        UControl* name = rowControl(unit, 2, "name");
        ASSERT_NE(third, nullptr);
        ASSERT_NE(name, nullptr);
        host.drag(centreOf(name), raster::pt(onFirst.x, onFirst.y), 12, 600);
        play();
        processor->removeDependent(&probe);
        ASSERT_GT(seen.heard, 0) << "no move was performed";
        EXPECT_EQ(seen.dragging, seen.heard);
        EXPECT_EQ(seen.tracking, 0);
        EXPECT_FALSE(editor->isDragging());
    });
}

// The first view of the class in the tree under the view, depth first; none.
template <class View>
View* findInTree(UView* view)
{
    if (auto* found = dynamic_cast<View*>(view))
        return found;
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        if (View* found = findInTree<View>(child))
            return found;
    return nullptr;
}

// The button under the rows' scroll bar opens the track zoom menu: "Zoom Tracks 2 Rows"
// gives every row two rows, "Snap Track Heights" switches the snapping off, and the menu
// then lists the track-count zooms first.
TEST_F(TrackRows, TheZoomMenuUnderTheScrollBarSetsTheRowsHeights)
{
    withDemoWindow([&](PArrangement* document, PArrangeController* unit) {
        PTrackList* list = unit->getTrackList();
        auto* memory = findInTree<PTrackControlMemory>(projectWindowOf(document));
        ASSERT_NE(memory, nullptr);
        ASSERT_EQ(memory->getTrackList(), list);
        // Pressed, the button pops the menu up at the view's lower left corner (raised to
        // stand whole on the screen); let go on the item's middle.
        auto choose = [&](int32_t tag) {
            UMenu* menu = memory->createMenu();
            int32_t number = 0;
            for (int32_t i = 0; i < menu->countItems() && number == 0; ++i)
                if (!menu->getItem(i)->isSeparator() && menu->getItem(i)->getTag() == tag)
                    number = i + 1;
            ASSERT_GT(number, 0) << tag;
            // Where the server shows the pane, measured as the pop-up measures it.
            UPoint corner(0, memory->getHeight());
            memory->localToGlobal(corner);
            menu->install(-1);
            ui::Menu* shown = host.server().menu(menu->getIdentity());
            ASSERT_NE(shown, nullptr);
            const ui::MenuPane measured = host.server().menuPane(*shown, raster::pt(corner.x, corner.y));
            URect screen;
            UDesktop* desktop = UDesktop::getDesktop();
            desktop->getScreenRect(desktop->getScreenIndexAt(corner), screen);
            const UPoint at = UMenu::placePopUp(corner, screen, measured.frame.bottom - measured.frame.top);
            const ui::MenuPane pane = host.server().menuPane(*shown, raster::pt(at.x, at.y - 1));
            const raster::Rect item = pane.items[size_t(number - 1)];
            menu->remove();
            menu->release();
            host.press(centreOf(static_cast<UView*>(memory->getButton())))
                .moveTo(raster::pt(item.left + 20, (item.top + item.bottom) / 2), 100)
                .hold(50)
                .release();
            play();
        };
        const bool snapped = list->isSnapped();
        choose(1235);

        ASSERT_GT(list->getEntryCount(), 1);
        for (int32_t i = 0; i < list->getEntryCount(); ++i)
            EXPECT_EQ(list->getEntry(i)->getRows(), 2) << i;
        const int32_t twoRows = rowControls(unit, 0)->getHeight();
        for (int32_t i = 1; i < list->getEntryCount(); ++i)
            EXPECT_EQ(rowControls(unit, i)->getHeight(), twoRows) << "the rows show it";
        choose(PTrackControlMemory::kSnapTag);
        EXPECT_EQ(list->isSnapped(), !snapped);
        UMenu* menu = memory->createMenu();
        EXPECT_EQ(menu->getItem(0)->getTag(), list->isSnapped() ? 1234 : 1242);
        menu->release();
        choose(1234);
        for (int32_t i = 0; i < list->getEntryCount(); ++i)
            EXPECT_EQ(list->getEntry(i)->getRows(), 1) << i;
        EXPECT_LT(rowControls(unit, 0)->getHeight(), twoRows) << "the rows follow the zoom";
    });
}

}} // namespace
} // namespace lumetra::testing
