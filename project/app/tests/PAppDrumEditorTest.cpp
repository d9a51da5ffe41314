// The drum editor as a user reaches it in the program: on the demo whose MIDI track got a drum
// map from lumetra-cli, a double-click on the part opens the drum editor on the map's rows;
// a click with the stroke tool enters one note in the clicked row, and undo takes it back.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DrumEditorScenes.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "editors/midi/MDrumEditController.h"
#include "editors/midi/PDrumMapDefs.h"
#include "editors/midi/PDrumMapValue.h"
#include "editors/midi/PDrumViewer.h"
#include "editors/midi/PMidiEditTools.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GToolButton.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PortReference.h"
#include "devices/ui/PPendingConnections.h"
#include "devices/ui/PPortValue.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"
#include "midi/setup/PDrumMapFiles.h"
#include "midi/setup/PMidiValues.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "editors/midi/PMidiStepInput.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "foundation/presets/FPresetList.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/document/PAddTracks.h"
#include "project/trackpanels/PMidiTrackController.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MTrack.h"
#include "project/document/PDrumMapPool.h"
#include "project/document/dialogs/PDrumMapPanel.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UStringList.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowOwner.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/USeparatorView.h"
#include "editors/timeview/PTimeEditController.h"

#include <gtest/gtest.h>

#include <cmath>


#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Gathers the part's notes of one pitch by walking its node and casting each event, so events that
// are not notes drop out. A null part, or one without a node, gives an empty list. The pointers
// still belong to the node, so the tests count first and call this again after an edit or an undo
// instead of keeping an older list. A row may hold notes from the start, which is why callers
// compare with a count taken before the click.
std::vector<MMidiNote*> rowNotes(MEvent* part, int32_t pitch)
{
    std::vector<MMidiNote*> found;
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)); note && note->getKey() == pitch)
            found.push_back(note);
    return found;
}

// The pitch of the part's note in the topmost row of the display.
int32_t lowestNote(MEvent* part)
{
    // Needs a part that is not null and an open drum editor, since it takes the first editor's
    // viewer without a check. The viewer is needed because a pitch has its row from the drum map's
    // order, not from its own height.
    MDataNode* node = part->getNode();
    auto* viewer = openDrumEditors().front().unit->getDrumViewer();
    int32_t pitch = -1;
    // A smaller row is higher on the display, so the smallest row wins. The test for a pitch below
    // zero takes the first note without asking for the row of -1. With note 38 in row 3 and note
    // 36 in row 0, 38 is taken first and then replaced by 36. A part without notes leaves -1.
    for (int32_t e = 0; e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e));
            note && (pitch < 0 || viewer->rowOfPitch(note->getKey()) < viewer->rowOfPitch(pitch)))
            pitch = note->getKey();
    return pitch;
}

// The messages the loopback's destination got so far, delivered first.
std::vector<std::vector<uint8_t>> heardOn(midi::EndpointRef destination)
{
    // Pumping first delivers what is still queued, so a message sent just before the call is
    // counted too. The result is what was captured up to now, so a test clears the captures right
    // before its press, or earlier traffic would be mixed into the answer. Steps call this
    // repeatedly until enough messages are there.
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    midi.pump();
    std::vector<std::vector<uint8_t>> heard;
    for (const auto& capture : midi.captured(destination))
        heard.push_back(capture.bytes);
    return heard;
}

// The centre of a table's cell on the screen.
raster::Point cellCentre(UMatrixView* table, int32_t column, int32_t row)
{
    // The check is an EXPECT because a gtest ASSERT can't be used in a function that returns a
    // value; with a failed lookup the function still goes on and returns a point.
    URect cell;
    EXPECT_TRUE(table->getCellRect(column, row, cell));
    // The cell is in the rows' own coordinates.
    UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    // The conversion changes the point in place and goes through the table's matrix client, whose
    // coordinates the cell has. Converting through the table itself would mix two coordinate
    // systems.
    table->getMatrixClient()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// Fixture with the polled steps and gestures the tests below share. A step that returns false is
// called again later and one that returns true hands over to the next, so a step checks what it
// waits for before it scripts input; input scripted before a false return would be repeated. When
// something needed was not found, a test leaves or sets a pointer to null and its later steps
// return true at once, so the run still comes to its end.
class DrumEditorInTheProgram : public AppTest {
protected:
    PApplication* startOnTheDrumDemo()
    {
        // The function handed over gets the demo's folder and project path and assigns the drum
        // map there. Tests that need a track with a map start here; those that want the project as
        // it was made call startOnTheDemo without a function. Callers check the result for null
        // and release it at their end.
        return startOnTheDemo([](const std::filesystem::path& folder, const std::string& project) {
            return assignDemoDrumMap(folder, project);
        });
    }
    // Null when no dialog runs, which the closing steps use as their sign that the dialog has
    // gone.
    static UWindow* modal() { return UDesktop::getDesktop()->getModalDialog(); }
    // An empty invalid area means no repaint is pending, so positions and pixels taken now belong
    // to the finished picture. A null window counts as not drawn, which lets callers pass the
    // result of a failed lookup or cast straight in.
    static bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }
    // The step that runs MIDI > "Drummap Setup..." once the project window is drawn.
    AppStep openTheSetupFromTheMidiMenu(PApplication* application)
    {
        // The application pointer is captured by value because the step runs after this function
        // has returned; a reference to the parameter would dangle by then.
        return [this, application] {
            PArrangement* document = activeProjectOf(*application);
            // Three things are waited for: an active project, a script that has played out, and a
            // project window without pending repaints. The call is repeated until they hold
            // together, and the menu choice is scripted once.
            if (!document || !scriptPlayed(host) || !drawn(projectWindowOf(document)))
                return false;
            // The choice is only put into the script here. The dialog comes up later, so the step
            // after this one polls for it with drawnSetup or openedSetup.
            EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Drummap Setup..."}));
            return true;
        };
    }
    // The drum map setup of the modal dialog once it is drawn and the input played; none
    // before.
    PDrumMapPanelController* drawnSetup()
    {
        // Returns null while there is no modal dialog, while it still has to be drawn or while
        // input is being played, so a step can use it as its waiting condition. Call it where the
        // setup is the dialog to expect: another drawn modal dialog fails the expectation below.
        UWindow* dialog = modal();
        if (!drawn(dialog) || !scriptPlayed(host))
            return nullptr;
        // The window is not the controller itself: the way leads from the window to its owner and
        // from there to the owner's object, which is then cast to the setup's class. A window
        // without an owner gives null instead of a crash.
        UWindowOwner* owner = dialog->getOwner();
        auto* setup = owner ? dynamic_cast<PDrumMapPanelController*>(owner->getOwnerObject()) : nullptr;
        EXPECT_NE(setup, nullptr) << "the modal dialog is the drum map setup";
        return setup;
    }
    // The step that double-clicks the imported MIDI part once the project window shows it.
    AppStep doubleClickTheImportedPart(PApplication* application)
    {
        // Captures the pointer by value, so the step stays bound to the application it was made
        // for. Tests that start a second application in the same body use their own lambda, which
        // reads the current pointer by reference.
        return [application, this] {
            PArrangement* document = activeProjectOf(*application);
            MMidiPartEvent* part = importedMidiPart(document);
            // An empty rectangle means the part is not on the screen yet, so the step asks again.
            // The rectangle is taken in the same call that clicks, which keeps a late layout from
            // leaving the click in an old place.
            const URect shown = partOnDesktop(document, part);
            if (!part || shown.isEmpty())
                return false;
            // The holds belong to the script: scriptPlayed in the next step does not answer true
            // until the last one has passed, so the editor has that time to open.
            host.hold(300).doubleClick(centreOf(shown)).hold(600);
            return true;
        };
    }
    // The drum editor once it is open and drawn and the input played.
    bool drawnEditor(OpenDrumEditor& editor)
    {
        // Looks at the first open editor and leaves the caller's variable untouched until it
        // returns true. The tests using it have one drum editor open, so the first is the one
        // meant.
        const std::vector<OpenDrumEditor> editors = openDrumEditors();
        if (!scriptPlayed(host) || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
            return false;
        editor = editors.front();
        return true;
    }
    // The drawn setup and its current map (expected to exist); false before it is drawn.
    bool openedSetup(PDrumMapPanelController*& setup, PDrumMap*& map)
    {
        // Both results are written through references into the test's own variables, which later
        // steps then read. The setup is null while waiting. True with a null map is possible,
        // after a failed expectation, so steps test the map and not just the return value.
        setup = drawnSetup();
        if (!setup)
            return false;
        map = setup->getCurrentMap();
        EXPECT_NE(map, nullptr);
        return true;
    }
    // The last step of a setup test: done once the setup closed (at once without a map).
    AppStep setupClosed(PDrumMap* const& map)
    {
        // The map is taken by reference because it is still null when the list of steps is built;
        // a copied pointer would stay null and the step would count as done at once. The argument
        // therefore has to be a variable of the test that lives through the run, not a temporary.
        return [this, &map] { return !map || (scriptPlayed(host) && !modal()); };
    }
    // How many display rows' sounds fail the test.
    template <class Test>
    static int32_t rowsFailing(Test&& test)
    {
        // Counts instead of expecting per row, so a failing test prints one number and not up to
        // 128 messages. The negated result adds 1 for a row that fails and 0 for one that passes:
        // if three rows miss the change, the answer is 3, and 0 means the change reached the whole
        // map.
        int32_t failing = 0;
        for (int32_t row = 0; row < PDrumMap::kSoundCount; ++row)
            failing += !test(row);
        return failing;
    }
    // Clicks in the list's scroll bar track near its right (or left) end, past the thumb,
    // until it has paged to that end.
    void pageTheList(const OpenDrumEditor& editor, bool toRight)
    {
        // The position is computed once, on the desktop. With a bar from x 100 to 300 the clicks
        // go to 276 for the right end and to 124 for the left one, halfway down the bar.
        const URect bar = onDesktop(*editor.unit->getListScrollBar());
        const raster::Point track = raster::pt(toRight ? bar.right - 24 : bar.left + 24, (bar.top + bar.bottom) / 2);
        // The clicks repeat on the same spot, as one click pages by a part of the way. Reaching
        // the end is not checked here; the tests read the scroll value or find the wanted cell
        // afterwards.
        for (int i = 0; i < 4; ++i)
            host.click(track).hold(100);
    }
    void clickOk(PDrumMapPanelController* setup)
    {
        // The button is looked up in the modal window by the setup's own value, so the setup has
        // to be the dialog on top when this is called. The click is only scripted; the step that
        // follows waits for the dialog to go.
        if (UControl* ok = controlOf(modal(), setup->findValue("ok", 0)))
            host.click(centreOf(*ok)).hold(300);
    }
    // A press on the table's cell and a release over the entry of the menu that pops up at
    // the cell's lower left, with Command held when asked.
    void chooseFromCell(UMatrixView* table, int32_t column, int32_t row, UMenu* menu, int32_t entry, bool command)
    {
        // The cell's lower left corner is where the menu is expected to open, so it is computed
        // along with the press point at the cell's centre. Both are turned into screen
        // coordinates, the corner here and the centre in cellCentre.
        URect cell;
        EXPECT_TRUE(table->getCellRect(column, row, cell));
        UPoint corner(cell.left, cell.bottom);
        table->getMatrixClient()->localToGlobal(corner);
        const raster::Point at = cellCentre(table, column, row);
        // Command goes down before the press and up after the release over the entry, so the whole
        // gesture is made with it. Without the matching keyUp the key would stay down for the
        // input scripted later.
        if (command)
            host.keyDown(ui::kKeyCommand);
        // The entry counts from 0 within the menu passed in. That menu is the caller's own, built
        // with the entries the cell is expected to show, and serves to find where the entry will
        // lie; the one that opens on the screen belongs to the program.
        EXPECT_TRUE(scriptPopUpChoice(host, UPoint(at.h, at.v), corner, menu, entry));
        if (command)
            host.keyUp(ui::kKeyCommand);
        host.hold(200);
    }
    void chooseChannel(UMatrixView* table, int32_t row, int32_t entry, bool command = false)
    {
        // Entry 0 is "ANY", stored as -1, and entry n is stored as n - 1: entry 5 is shown as
        // channel 5 and stored as 4, entry 16 is stored as 15.
        auto* channels = new PMidiChannelValue();
        UMenu* menu = UOptionMenu::buildValueMenu(channels, nullptr);
        chooseFromCell(table, PDefaultDrumMapDef::kChannel, row, menu, entry, command);
        // The menu and the value were made here, so they are released here, the menu first because
        // it was built from the value. Both go as soon as the gesture is scripted, before it is
        // played.
        menu->release();
        channels->release();
    }
    // The port menu as the output cell shows it; false without an entry of that text.
    bool chooseOutput(UMatrixView* table, int32_t row, const char* text, bool command = false)
    {
        // Builds the same kind of port value for an output of its own, so the entries can be read
        // by text before the cell's menu opens. The order of the ports is not known to the test,
        // so it asks by name.
        auto* stand = new PMidiOutput(nullptr, "Stand-in");
        auto* ports = new PDrumPortValue(stand, "PMidiEvent", 8);
        int32_t entry = -1;
        // The search stops at the first entry with that text. Values need not begin at 0, so the
        // menu index is the distance from the minimum: with a minimum of -1, a port at value 1
        // would be entry 2.
        for (int32_t v = ports->getMin(); v <= ports->getMax() && entry < 0; ++v) {
            CmStr shown;
            ports->getStringForValue(v, shown);
            if (std::string(shown.text()) == text)
                entry = v - ports->getMin();
        }
        // Without a match no menu is built and nothing is scripted, and the function returns
        // false. Callers wrap the call in EXPECT_TRUE, so a port the menu does not list fails
        // there and not in a later check.
        UMenu* menu = entry >= 0 ? UOptionMenu::buildValueMenu(ports, nullptr) : nullptr;
        if (menu) {
            chooseFromCell(table, PDefaultDrumMapDef::kOutput, row, menu, entry, command);
            menu->release();
        }
        // The port value was made on top of the output, so it is released before the output is.
        ports->release();
        stand->release();
        return entry >= 0;
    }
    // The quantize presets' menu as the cell shows it.
    void chooseQuantize(UMatrixView* table, PDrumMap* map, int32_t row, int32_t entry, bool command = false)
    {
        // A row is a place in the display order and not a pitch, so the sound is found in two
        // steps: row to pitch, then pitch to sound. The menu is made from that sound's own
        // quantize, and the entry is the preset's index in it.
        MQuantizePresetValue* value =
            MQuantizePresetValue::make(map->getSoundForNote(map->getPitchAtRow(row), PDrumMap::kModePitch)->quantize.get(), false);
        UMenu* menu = value->createMenu();
        chooseFromCell(table, PDefaultDrumMapDef::kQuantize, row, menu, entry, command);
        menu->release();
        value->release();
    }
};

// One gesture leads to the next through the variables declared in front of the steps. The viewer
// and the stroke button act as gates: when either was not found, the steps behind it return true
// without doing anything, and the failed expectation remains as the result.
TEST_F(DrumEditorInTheProgram, ADoubleClickOpensTheDrumEditorWhoseStrokeToolEntersANoteThatUndoTakesBack)
{
    PApplication* application = startOnTheDrumDemo();
    // Leaves the test here, because the steps and the release at the end use the pointer without
    // another check.
    ASSERT_NE(application, nullptr);
    // The steps are lambdas that run after one another and may be called many times, so whatever
    // one finds for the next has to live out here, where they capture it by reference.
    MMidiPartEvent* part = nullptr;
    OpenDrumEditor editor;
    PDrumViewer* viewer = nullptr;
    GToolButton* strokeButton = nullptr;
    int32_t row = -1;
    int32_t pitch = -1;
    size_t notesBefore = 0;
    int32_t entries = 0;
    int32_t scrolledFrom = 0;
    auto played = [&] { return scriptPlayed(host); };
    // Reads the part at the time of the call, so it may be used once the first step has found the
    // part.
    auto history = [&] { return part->getRoot()->getActionProcessor(); };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProjectOf(*application);
                     part = importedMidiPart(document);
                     const URect shown = partOnDesktop(document, part);
                     if (!part || shown.isEmpty())
                         return false;
                     // No key editor may be open beforehand; otherwise the check after the
                     // double-click could not tell which editor the gesture opened.
                     EXPECT_TRUE(openKeyEditors().empty());
                     host.hold(300).doubleClick(centreOf(shown)).hold(600);
                     return true;
                 },
                 [&] {
                     std::vector<OpenDrumEditor> editors = openDrumEditors();
                     // The editor has to be open and drawn before its list and note positions are
                     // read. The window exists earlier than its finished layout, so finding an
                     // editor alone is not enough.
                     if (!played() || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
                         return false;
                     EXPECT_EQ(editors.size(), 1u);
                     EXPECT_TRUE(openKeyEditors().empty()) << "a drum-map track opens the drum editor";
                     editor = editors.front();
                     CmStr title;
                     editor.unit->getTitle(title);
                     EXPECT_EQ(std::string(title.text()), std::string("Drum Editor: ") + part->getName());
                     viewer = editor.unit->getDrumViewer();
                     MMidiTrack* track = viewer ? viewer->getCurrentTrack() : nullptr;
                     EXPECT_TRUE(track && track->getDrumMap()) << "lumetra-cli gave the track its map";
                     EXPECT_TRUE(track && viewer->getDrumMap() == track->getDrumMap())
                         << "the display shows the track's map";
                     // Without a viewer or a map the remaining checks have nothing to look at. The
                     // next step tests the same condition and passes through in the same way, so
                     // the stroke button stays null for the rest.
                     if (!viewer || !viewer->getDrumMap())
                         return true;
                     // The list shows the map's 128 sounds with their names, in its order.
                     UMatrixView* list = editor.unit->getList();
                     // A missing list counts as 0 rows, so the comparison fails with a message
                     // instead of using a null pointer.
                     EXPECT_EQ(list ? list->getRowCount() : 0, PDrumMap::kSoundCount);
                     auto* definition = list ? dynamic_cast<PDefaultDrumMapDef*>(list->getMatrixDef()) : nullptr;
                     CmStr name;
                     EXPECT_TRUE(definition && definition->cellText(PDefaultDrumMapDef::kInstrument, 0, name));
                     EXPECT_STRNE(name.text(), "") << "row 0 is a named sound";
                     // Every note is a diamond in the row of its pitch, centred on its start.
                     MEditContext* context = viewer->currentContext();
                     // The display has to work on the double-clicked part itself, since the note
                     // rectangles below are asked for in this context.
                     EXPECT_EQ(context ? context->getEvent() : nullptr, part);
                     MDataNode* node = part->getNode();
                     // Goes through the whole node, not just the notes in view, because the
                     // rectangles are in the viewer's own coordinates and do not depend on
                     // scrolling.
                     for (int32_t e = 0; context && e < node->getEventCount(); ++e)
                         if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e))) {
                             URect square;
                             EXPECT_TRUE(viewer->getEventRect(note, context, square));
                             EXPECT_EQ(square.getHeight(), 20);
                             // Rows are 20 pixels high and stack from 0: a note in row 3 has its
                             // top at 60 and its bottom at 80.
                             EXPECT_EQ(square.top, 20 * viewer->rowOfPitch(note->getKey()));
                             int32_t shown = -1;
                             // The way back: the middle of the square has to give the note's pitch
                             // again. For row 3 that is y = 60 + 10 = 70, which lies well within
                             // the row, so a rounding difference at an edge can't decide the
                             // result.
                             viewer->yToValue(square.top + square.getHeight() / 2, shown);
                             EXPECT_EQ(shown, note->getKey());
                         }
                     // The topmost row with a note is in view; the wheel brings the others up.
                     URect visible;
                     viewer->getVisibleRect(visible);
                     // The row's top has to lie above the lower edge of what is visible; this is
                     // what the editor's own scrolling to the notes must achieve before the wheel
                     // is turned.
                     EXPECT_LT(PDrumViewer::rowTop(viewer->rowOfPitch(lowestNote(part)), viewer->rowHeight()),
                               visible.bottom);
                     // Kept so that the next step can tell a display that has scrolled from one
                     // that has not moved yet.
                     scrolledFrom = visible.top;
                     // The middle of the visible area is a point that is surely over the notes,
                     // wherever the display is scrolled to. It is in the viewer's coordinates
                     // until localToGlobal changes it in place.
                     UPoint middle((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
                     viewer->localToGlobal(middle);
                     host.wheel(raster::pt(middle.x, middle.y), -3).hold(300);
                     return true;
                 },
                 [&] {
                     if (!viewer || !viewer->getDrumMap())
                         return true;
                     URect visible;
                     viewer->getVisibleRect(visible);
                     // A played script does not yet prove that the display followed. The step also
                     // waits for a top other than the one remembered and for the repaint, since
                     // the golden comparison after it would otherwise catch an old or half-drawn
                     // picture.
                     if (!played() || visible.top == scrolledFrom || !editor.window->getInvalidArea().isEmpty())
                         return false;
                     // The composite is cut down to the shown part of the editor, so the rest of
                     // the desktop does not take part in the comparison. The picture depends on
                     // the three wheel clicks above; scrolling by another amount needs another
                     // golden.
                     expectGolden(cropped(host.server().composite(), shownPartOf(editor)), LUMETRA_APP_TEST_DATA,
                                  "drum-editor-demo-part");
                     // The stroke tool from the tool bar.
                     strokeButton = toolButtonOf(editor.window, "PStrokeTool");
                     EXPECT_NE(strokeButton, nullptr) << "the tool bar offers the stroke tool";
                     // The null button is what the remaining steps test, so they fall through from
                     // here.
                     if (!strokeButton)
                         return true;
                     host.click(centreOf(*strokeButton)).hold(200);
                     return true;
                 },
                 [&] {
                     if (!strokeButton)
                         return true;
                     if (!played())
                         return false;
                     // The tool is read back from the viewer, not from the button, because the
                     // click below is handled by the tool the display holds.
                     GTool* tool = viewer->getTool();
                     EXPECT_TRUE(tool && std::string(tool->getIdentifier()) == "Stroke Tool");
                     // A click on no note in the third row the display shows.
                     URect visible;
                     viewer->getVisibleRect(visible);
                     // The topmost visible row may be cut off, so the test goes two further down.
                     // With the visible area starting at 60 and rows of 20, the top is row 3 and
                     // the clicked row is 5.
                     row = PDrumViewer::rowAt(visible.top, viewer->rowHeight()) + 2;
                     pitch = viewer->pitchAtRow(row);
                     // The row's notes and the undo steps are counted before the click, so the
                     // later checks compare differences and don't depend on what the demo holds.
                     notesBefore = rowNotes(part, pitch).size();
                     entries = history()->countUndoActions();
                     // The height is the row's exact centre, a third of the visible width from the
                     // left. Both are viewer coordinates, so the point has to be converted before
                     // the host can click there.
                     UPoint at(visible.left + visible.getWidth() / 3, PDrumViewer::rowCentre(row, viewer->rowHeight()));
                     viewer->localToGlobal(at);
                     host.click(raster::pt(at.x, at.y)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!strokeButton)
                         return true;
                     if (!played())
                         return false;
                     // Read afresh from the part, as the list from before the click does not hold
                     // the new note.
                     const std::vector<MMidiNote*> notes = rowNotes(part, pitch);
                     EXPECT_EQ(notes.size(), notesBefore + 1) << "one note entered in the row";
                     EXPECT_EQ(editor.unit->getSelectedRow(), row) << "the press selected its row in the list";
                     // One click must add one undo step. If the selection of the row were recorded
                     // as well, the count would rise by 2 and the undo below would not take back
                     // the note at its first call.
                     EXPECT_EQ(history()->countUndoActions(), entries + 1);
                     GAction* last = history()->getUndoAction();
                     EXPECT_STREQ(last ? last->getDescription().text() : "", "Insert Notes");
                     return true;
                 },
                 [&] {
                     // The Edit menu names the step it undoes.
                     if (strokeButton) {
                         // The menu entry is "Undo" followed by the description checked in the
                         // step before, so a change of that wording has to be made in both places.
                         // The step does not wait; the next one does.
                         EXPECT_TRUE(host.scriptMenuChoice({"Edit", "Undo Insert Notes"}));
                     }
                     return true;
                 },
                 [&] {
                     if (!strokeButton)
                         return true;
                     if (!played())
                         return false;
                     // Compared with the count from before the click, so notes the row had from
                     // the start may stay.
                     EXPECT_EQ(rowNotes(part, pitch).size(), notesBefore) << "undo took the note back";
                     return true;
                 },
             });
    // The exit code is read before the release, because the application may go with it.
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The MIDI menu's "Drummap Setup..." opens the setup on the project's maps without a track:
// "Assign" is disabled; "New Map" adds "Empty Map" of 128 sounds to the pool, listed and
// current, with its row open for a name typed at once, and OK closes the setup with the map
// kept.
TEST_F(DrumEditorInTheProgram, TheMidiMenusDrummapSetupListsTheMapsAndNewMapAddsAnEmptyOne)
{
    // Started without an assigning function, so no track gets a map through lumetra-cli. The test
    // needs the pool as the project made it.
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPool* pool = nullptr;
    PDrumMapPanelController* setup = nullptr;
    int32_t mapsBefore = 0;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProjectOf(*application);
                     MRoot* root = document ? document->getRoot() : nullptr;
                     pool = root ? dynamic_cast<PDrumMapPool*>(root->getAttributes().getObject(PArrangement::kDrumMapsKey))
                                 : nullptr;
                     EXPECT_NE(pool, nullptr) << "the project has its drum map pool";
                     // The pool stays null for the rest of the run, and the steps below use that
                     // as their sign to do nothing.
                     if (!pool)
                         return true;
                     // The menu is scripted once the project window is up and drawn.
                     UWindow* window = projectWindowOf(document);
                     if (!played() || !drawn(window))
                         return false;
                     // Counted before the setup opens. The later checks are written relative to
                     // this number, so they hold for a project that starts with more than one map.
                     mapsBefore = pool->countMaps();
                     EXPECT_GT(mapsBefore, 0) << "a new project's GM map";
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Drummap Setup..."}));
                     return true;
                 },
                 [&] {
                     if (!pool)
                         return true;
                     UWindow* dialog = modal();
                     if (!drawn(dialog) || !played())
                         return false;
                     UWindowOwner* owner = dialog->getOwner();
                     setup = owner ? dynamic_cast<PDrumMapPanelController*>(owner->getOwnerObject()) : nullptr;
                     EXPECT_NE(setup, nullptr) << "the drum map setup runs";
                     // A modal dialog that is not the setup has been reported by the expectation
                     // above; returning true lets the run go on through the steps that test for
                     // null.
                     if (!setup)
                         return true;
                     const std::vector<std::string> titles = visibleWindowTitles(host);
                     EXPECT_NE(std::find(titles.begin(), titles.end(), "Drummap Setup"), titles.end());
                     EXPECT_EQ(setup->getMapList()->getCount(), mapsBefore);
                     EXPECT_EQ(setup->getSoundTable()->getRowCount(), PDrumMap::kSoundCount);
                     // The value is checked here and the button that shows it right after, because
                     // a disabled value alone does not prove that the control on the screen
                     // follows it.
                     EXPECT_FALSE(setup->findValue("assign", 0)->isEnabled()) << "no track to assign to";
                     UControl* assign = controlOf(dialog, setup->findValue("assign", 0));
                     EXPECT_TRUE(assign && !assign->isEnabled());
                     // Taken before "New Map" is clicked, so the golden shows the setup as it
                     // opens. It is cut to the dialog's frame, which keeps the project window
                     // behind it out of the comparison.
                     expectGolden(cropped(host.server().composite(), dialog->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "drum-map-setup-demo");
                     UControl* newMap = controlOf(dialog, setup->findValue("newMap", 0));
                     EXPECT_NE(newMap, nullptr);
                     if (newMap)
                         host.click(centreOf(*newMap)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     // Waits for the number of maps to change as well as for the script. The exact
                     // count is checked afterwards, so two maps from one click would be noticed.
                     if (!played() || pool->countMaps() == mapsBefore)
                         return false;
                     EXPECT_EQ(pool->countMaps(), mapsBefore + 1);
                     // The pool counts its maps from 1 and the list its rows from 0. With one map
                     // before the click, the new one is getMapAt(2) in the pool and row 1 in the
                     // list, which is the old count again.
                     PDrumMap* made = pool->getMapAt(pool->countMaps());
                     EXPECT_STREQ(made->getName(), "Empty Map");
                     EXPECT_EQ(setup->getCurrentMap(), made) << "the new map is current";
                     EXPECT_EQ(setup->getMapList()->getCount(), mapsBefore + 1);
                     EXPECT_EQ(setup->getMapList()->getSelection(), mapsBefore);
                     EXPECT_NE(setup->getMapList()->getCellEditor(), nullptr) << "the new row opens for renaming";
                     // Typed without a click first: the text reaches the map only if the new row's
                     // cell editor is open and has the keyboard. The return at the end closes the
                     // entry.
                     host.type("Rock\r").hold(200);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_STREQ(pool->getMapAt(pool->countMaps())->getName(), "Rock") << "typed at once, it names the map";
                     // The name is checked in the pool and in the list, since the list shows its
                     // own text and could lag behind the map.
                     EXPECT_STREQ(setup->getMapList()->getItem(mapsBefore).text(), "Rock");
                     UControl* ok = controlOf(modal(), setup->findValue("ok", 0));
                     EXPECT_NE(ok, nullptr);
                     if (ok)
                         host.click(centreOf(*ok)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     // Both conditions are needed: the dialog has to have gone, and the input has
                     // to have been played out before the pool is read.
                     if (!played() || modal())
                         return false;
                     EXPECT_EQ(pool->countMaps(), mapsBefore + 1) << "the map stays after the setup closes";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The editor's drum map choice under the list: "No Drummap" takes the map off the track and
// the list shows the GM names in its four columns; "Drummap Setup..." opens the setup for the
// track, whose "Assign" (enabled, as there is a track) gives the track the current map and
// closes it; the editor follows with the map's nine columns.
TEST_F(DrumEditorInTheProgram, TheEditorsDrumMapChoiceTakesTheMapOffAndItsSetupAssignsOne)
{
    // The drum demo is needed here, because the test begins by taking off a map the track already
    // has.
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    OpenDrumEditor editor;
    MMidiTrack* track = nullptr;
    PDrumMapValue* choice = nullptr;
    UControl* menu = nullptr;
    PDrumMapPanelController* setup = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    // Asks the list again at each call, as the columns change with the track's map. It may be used
    // once the second step has set the editor.
    auto columns = [&] { return editor.unit->getList()->getColumnList()->countColumns(); };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProjectOf(*application);
                     MMidiPartEvent* part = importedMidiPart(document);
                     const URect shown = partOnDesktop(document, part);
                     if (!part || shown.isEmpty())
                         return false;
                     host.hold(300).doubleClick(centreOf(shown)).hold(600);
                     return true;
                 },
                 [&] {
                     std::vector<OpenDrumEditor> editors = openDrumEditors();
                     if (!played() || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
                         return false;
                     editor = editors.front();
                     track = editor.unit->getDrumViewer()->getCurrentTrack();
                     choice = dynamic_cast<PDrumMapValue*>(editor.unit->getValue("drumMap"));
                     EXPECT_NE(choice, nullptr) << "the project has a pool";
                     menu = choice ? controlOf(editor.window, choice) : nullptr;
                     EXPECT_NE(menu, nullptr) << "the choice is on screen under the list";
                     EXPECT_TRUE(track && track->getDrumMap());
                     // The menu control is the gate for the steps that follow, so it has to be
                     // valid before a choice is scripted on it.
                     if (!menu || !track || !track->getDrumMap())
                         return true;
                     // The choice's value is the position of the track's map in the pool, counted
                     // from 1, with 0 for a track without one. A track on the pool's second map
                     // therefore shows 2.
                     EXPECT_EQ(choice->getValue(), choice->getPool()->positionOfDrumMap(track->getDrumMap()));
                     EXPECT_GT(choice->getValue(), 0);
                     EXPECT_EQ(columns(), 9);
                     // Entry 0 is "No Drummap", in line with the value 0 that the next step
                     // expects.
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, 0));
                     return true;
                 },
                 [&] {
                     if (!menu)
                         return true;
                     if (!played())
                         return false;
                     // The track, the editor and the choice are asked one by one, since each could
                     // keep the old map while the others have changed.
                     EXPECT_EQ(track->getDrumMap(), nullptr) << "\"No Drummap\" took the map off";
                     EXPECT_EQ(editor.unit->getTrackDrumMap(), nullptr);
                     EXPECT_EQ(choice->getValue(), 0);
                     EXPECT_EQ(columns(), 4) << "the GM names in the sound list's columns";
                     // The largest value is the last entry, "Drummap Setup...". It is a command
                     // and not a map, so the choice must not keep it as its value.
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, choice->getMax()));
                     return true;
                 },
                 [&] {
                     if (!menu)
                         return true;
                     UWindow* dialog = modal();
                     if (!dialog || !dialog->isShown() || !dialog->getInvalidArea().isEmpty() || !played())
                         return false;
                     UWindowOwner* owner = dialog->getOwner();
                     setup = owner ? dynamic_cast<PDrumMapPanelController*>(owner->getOwnerObject()) : nullptr;
                     EXPECT_NE(setup, nullptr) << "\"Drummap Setup...\" opened the setup";
                     // Opening the setup must leave the track as it is; the choice would show
                     // something other than 0 if the command entry had been taken for a map.
                     EXPECT_EQ(choice->getValue(), 0) << "the choice stays as it was";
                     if (!setup)
                         return true;
                     // Here the setup was opened from an editor, so it knows a track to assign to.
                     // Opened from the MIDI menu, the same button is disabled.
                     EXPECT_TRUE(setup->findValue("assign", 0)->isEnabled()) << "opened for the track";
                     UControl* assign = controlOf(dialog, setup->findValue("assign", 0));
                     EXPECT_TRUE(assign && assign->isEnabled());
                     if (assign)
                         host.click(centreOf(*assign)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played() || modal())
                         return false;
                     // Pool positions start at 1, so this is the first map. The track had none
                     // when the setup opened, and the test expects the setup to have had the first
                     // one as its current map.
                     PDrumMap* first = choice->getPool()->getDrumMapAt(1);
                     EXPECT_EQ(track->getDrumMap(), first) << "Assign gave the track the current map";
                     EXPECT_EQ(editor.unit->getTrackDrumMap(), first);
                     EXPECT_EQ(choice->getValue(), 1);
                     EXPECT_EQ(columns(), 9);
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The setup auditions through the standard port chosen in its "output" menu: a click on a
// row's first cell plays the row's sound (the GM map's first row is the bass drum, 36, on
// channel 10) on the interface's port, ended by velocity 0 when the button comes up; the
// port is kept for the next setup.
TEST_F(DrumEditorInTheProgram, TheSetupsFirstColumnPlaysTheRowsSoundOnTheStandardPortItKeeps)
{
    // The loopback is added before the application is made, so its port is there by the time the
    // first step looks for it in the studio.
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPanelController* setup = nullptr;
    PPort* loop = nullptr;
    // Filled by a step and compared after the run, so it has to live outside the steps.
    std::vector<std::vector<uint8_t>> heard;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProjectOf(*application);
                     if (!document || !played() || !drawn(projectWindowOf(document)))
                         return false;
                     PDevice* system = PStudio::getStudio()->findDeviceByName("MIDI System");
                     // The port is an input from the studio's point of view: it takes the events
                     // the program sends out. The setup's default output is later checked to be
                     // connected to it.
                     loop = system ? system->findInput("Loop 1") : nullptr;
                     EXPECT_NE(loop, nullptr) << "the interface's port of the loopback";
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Drummap Setup..."}));
                     return true;
                 },
                 [&] {
                     UWindow* dialog = modal();
                     if (!drawn(dialog) || !played())
                         return false;
                     UWindowOwner* owner = dialog->getOwner();
                     setup = owner ? dynamic_cast<PDrumMapPanelController*>(owner->getOwnerObject()) : nullptr;
                     EXPECT_NE(setup, nullptr);
                     auto* output = setup ? dynamic_cast<PPortValue*>(setup->findValue("output", 0)) : nullptr;
                     UControl* menu = output ? controlOf(dialog, output) : nullptr;
                     EXPECT_NE(menu, nullptr) << "the setup shows its output menu";
                     int32_t entry = -1;
                     // The menu's entry is looked up by its text. Its index is the value less the
                     // minimum, and it has to be above 0 for the test to go on.
                     for (int32_t v = 0; output && v <= output->getMax() && entry < 0; ++v) {
                         CmStr shown;
                         output->getStringForValue(v, shown);
                         if (std::string(shown.text()) == "Loop 1")
                             entry = v - output->getMin();
                     }
                     EXPECT_GT(entry, 0) << "the menu lists the interface's port";
                     // If the port can't be chosen, the test has to end the modal dialog itself,
                     // since the steps that would click OK are skipped once the setup is null.
                     if (!menu || entry <= 0 || !loop) {
                         setup = nullptr;
                         if (dialog)
                             UController::getController()->endModal(dialog);
                         return true;
                     }
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, output, entry));
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
                     PDrumMapSetupDevice* device = setup->getSetupDevice();
                     // Checks the connection itself and not the menu's text, so the sound played
                     // next is known to go to the loopback.
                     EXPECT_TRUE(device && device->getDefaultOutput()->isConnectedTo(loop))
                         << "the chosen port is the standard port";
                     // Clearing comes right before the press, so that what was sent earlier does
                     // not count towards the two messages awaited next.
                     midi.clearCaptures();
                     // Press and release are separate here because each sends its own message: the
                     // press starts the sound and the release ends it. A gap of 200 lies between
                     // them.
                     host.press(cellCentre(setup->getSoundTable(), PDefaultDrumMapDef::kPlay, 0)).hold(200).release().hold(200);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     // Fetched again at each poll until both messages have arrived. They may come
                     // in after the script has been played, so the script alone is not a
                     // sufficient sign.
                     heard = heardOn(hardware.destination);
                     if (!played() || heard.size() < 2)
                         return false;
                     UControl* ok = controlOf(modal(), setup->findValue("ok", 0));
                     EXPECT_NE(ok, nullptr);
                     if (ok)
                         host.click(centreOf(*ok)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played() || modal())
                         return false;
                     // The settings are read after the dialog has closed, as the kept port is
                     // meant for the next setup. Device and port are stored as names, so they can
                     // be found again when the order of the ports differs.
                     FDefaults* settings = FDefaultPool::getSection(PDrumMapPanelController::kSettingsSection,
                                                                    PDrumMapPanelController::kSettingsVersion, false);
                     EXPECT_NE(settings, nullptr);
                     if (settings) {
                         EXPECT_STREQ(settings->getString(PDrumMapPanelController::kStandardDeviceKey), "MIDI System");
                         EXPECT_STREQ(settings->getString(PDrumMapPanelController::kStandardPortKey), "Loop 1");
                     }
                     // The setup plays through a device of its own. If it stayed in the studio,
                     // the next setup would find one already there.
                     EXPECT_EQ(PStudio::getStudio()->findDeviceOfClass("PDrumMapSetupDevice"), nullptr)
                         << "the setup's device leaves the studio with it";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    // The first byte is note-on, 0x90, with channel index 9 in the low bits: 0x90 + 9 = 0x99,
    // which is channel 10. Then come the note 36 and the velocity, 100 for the press and 0 for the
    // release. The comparison is of the whole list, so order and number count as well as the
    // bytes.
    EXPECT_EQ(heard, (std::vector<std::vector<uint8_t>>{{0x99, 36, 100}, {0x99, 36, 0}}));
}

// The setup's table edits the sounds in place: a click on the instrument opens its name for
// typing, on the I-note or O-note the note; a typed I-note another sound had is given that
// sound's old one, so input notes stay unique. A row's pitch cell dragged up moves the row.
TEST_F(DrumEditorInTheProgram, TheSetupsCellsRenameASoundSetItsNotesAndDragItsRow)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPanelController* setup = nullptr;
    PDrumMap* map = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    // Finds the sound by its pitch, which is its fixed identity: changing the input or output
    // note, or moving the row, does not change which sound sound(36) means. Looked up anew for
    // each check, so it does not depend on a pointer from before an edit.
    auto sound = [&](int32_t pitch) { return map->getSoundForNote(pitch, PDrumMap::kModePitch); };
    // The cell of the first row (the GM map's bass drum, 36) clicked and the text typed.
    auto edit = [&](int32_t column, const char* text) {
        // The click opens the cell and the text goes to the open entry; the return in the text
        // closes it. The row is fixed at 0, so this is valid as long as the bass drum is the first
        // row, that is, before the drag.
        host.click(cellCentre(setup->getSoundTable(), column, 0)).hold(200).type(text).hold(200);
    };
    runSteps(*application,
             {
                 openTheSetupFromTheMidiMenu(application),
                 [&] {
                     // Kept apart from the setup, so that the branch below can still end the
                     // dialog after setting the setup to null.
                     UWindow* dialog = modal();
                     setup = drawnSetup();
                     if (!setup)
                         return false;
                     map = setup->getCurrentMap();
                     EXPECT_TRUE(map && map->getPitchAtRow(0) == 36);
                     // The notes and rows expected further down rest on 36 being on top. With
                     // another map the test ends the dialog and skips its steps instead of editing
                     // some other sound.
                     if (!map || map->getPitchAtRow(0) != 36) {
                         setup = nullptr;
                         UController::getController()->endModal(dialog);
                         return true;
                     }
                     edit(PDefaultDrumMapDef::kInstrument, "Kick\r");
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_STREQ(sound(36)->name.text(), "Kick");
                     // A second sound is read so that an edit which went to more rows than the
                     // clicked one would be seen.
                     EXPECT_STREQ(sound(38)->name.text(), "Acoustic Snare") << "only the clicked row";
                     edit(PDefaultDrumMapDef::kINote, "38\r");
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
                     // The two input notes change places. Before the edit sound 36 listens to 36
                     // and sound 38 to 38; typing 38 for the first gives it 38 and hands its old
                     // 36 to the other, so no input note stands for two sounds.
                     EXPECT_EQ(sound(36)->inote, 38);
                     EXPECT_EQ(sound(38)->inote, 36) << "the snare takes the bass drum's old input note";
                     edit(PDefaultDrumMapDef::kONote, "40\r");
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
                     // Output notes are a separate field, so typing 40 here must not set off
                     // another exchange of input notes.
                     EXPECT_EQ(sound(36)->onote, 40);
                     EXPECT_EQ(sound(36)->inote, 38) << "the output note leaves the input note";
                     // Row 5's pitch cell dragged to the top row.
                     EXPECT_EQ(map->getPitchAtRow(5), 41);
                     host.drag(cellCentre(setup->getSoundTable(), PDefaultDrumMapDef::kPitch, 5),
                               cellCentre(setup->getSoundTable(), PDefaultDrumMapDef::kPitch, 0), 8, 200)
                         .hold(200);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
                     // Moving row 5 to row 0 shifts what was in rows 0 to 4 down by one: 36 goes
                     // from row 0 to 1 and 40 from row 4 to 5, while rows below 5 are not touched.
                     // The expectations take the two ends of that range.
                     EXPECT_EQ(map->getPitchAtRow(0), 41) << "the dragged row is on top";
                     EXPECT_EQ(map->getPitchAtRow(1), 36);
                     EXPECT_EQ(map->getPitchAtRow(5), 40) << "the rows above it moved down by one";
                     EXPECT_EQ(setup->getSoundTable()->getFirstSelectedRow(), 0) << "the selection moved with it";
                     // Clicked after the checks, since the step that follows ends the test once
                     // the dialog has gone.
                     clickOk(setup);
                     return true;
                 },
                 [&] { return !setup || (played() && !modal()); },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The map the user gives the track in the editor is the track's when the project, saved from
// the File menu, is opened again: the same pool position (not the map lumetra-cli loaded,
// nor a copy the save added), and the reopened editor shows it.
TEST_F(DrumEditorInTheProgram, ASavedProjectReopensWithTheMapTheEditorGaveTheTrack)
{
    // The path is taken from the function below while the demo is being made, because the second
    // half of the test opens the same project again.
    std::string project;
    PApplication* application = startOnTheDemo([&](const std::filesystem::path& folder, const std::string& made) {
        project = made;
        return assignDemoDrumMap(folder, made);
    });
    ASSERT_NE(application, nullptr);
    // Stays at -1 until a choice was made; the later steps and the assertion between the two runs
    // use it as their sign.
    int32_t chosen = -1;
    int32_t maps = 0;
    CmStr chosenName;
    // Double-clicks the imported part; true once asked.
    auto openTheEditor = [&] {
        // Reads the application through the captured reference. The variable is set to a second
        // application further down, and the same lambda then works on that one, which a pointer
        // copied into the step would not do.
        PArrangement* document = activeProjectOf(*application);
        MMidiPartEvent* part = importedMidiPart(document);
        const URect shown = partOnDesktop(document, part);
        if (!part || shown.isEmpty())
            return false;
        host.hold(300).doubleClick(centreOf(shown)).hold(600);
        return true;
    };
    auto drawnEditor = [&]() -> MDrumEditController* {
        // Returns the editor's controller once it can be used and null before that. Within this
        // test the name hides the fixture's method, which fills an OpenDrumEditor instead.
        std::vector<OpenDrumEditor> editors = openDrumEditors();
        if (!scriptPlayed(host) || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
            return nullptr;
        return editors.front().unit;
    };
    OpenDrumEditor editor;
    PDrumMapValue* choice = nullptr;
    MMidiTrack* track = nullptr;
    runSteps(*application,
             {
                 openTheEditor,
                 [&] {
                     if (!drawnEditor())
                         return false;
                     editor = openDrumEditors().front();
                     track = editor.unit->getDrumViewer()->getCurrentTrack();
                     choice = dynamic_cast<PDrumMapValue*>(editor.unit->getValue("drumMap"));
                     UControl* menu = choice ? controlOf(editor.window, choice) : nullptr;
                     EXPECT_TRUE(menu && track && track->getDrumMap());
                     if (!menu || !track || !track->getDrumMap())
                         return true;
                     // The number of maps is kept for the comparison after reopening, where a copy
                     // added by the save would show as one more.
                     maps = choice->getPool()->countDrumMaps();
                     EXPECT_GE(maps, 2) << "the new project's map and the one lumetra-cli loaded";
                     // Picks a map other than the one lumetra-cli gave the track: position 2 if
                     // that was at 1, otherwise 1. If the same map were chosen again, a project
                     // that had ignored the editor's choice would still pass. At least two maps
                     // are needed for this.
                     const int32_t loaded = choice->getPool()->positionOfDrumMap(track->getDrumMap());
                     chosen = loaded == 1 ? 2 : 1;
                     // The pool position serves directly as the entry, as entry 0 is "No Drummap"
                     // and the maps follow from 1.
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, chosen));
                     return true;
                 },
                 [&] {
                     if (chosen < 0)
                         return true;
                     if (!scriptPlayed(host))
                         return false;
                     // The map's position and name are what the second run compares with. The
                     // pointer is of no use there, because the whole program state is ended in
                     // between.
                     PDrumMap* map = choice->getPool()->getDrumMapAt(chosen);
                     EXPECT_EQ(track->getDrumMap(), map) << "the choice gave the track the map";
                     if (map)
                         chosenName = map->getName();
                     // The result of the scripted menu choice is the step's own result, so a
                     // choice that could not be scripted is tried again at the next poll.
                     return host.scriptMenuChoice({"File", "Save"});
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     // The document has no unsaved changes once the file is written. This is
                     // checked before the program ends, so a failed save shows here and not as a
                     // wrong map after reopening.
                     PArrangement* document = activeProjectOf(*application);
                     EXPECT_TRUE(document && !document->needsSave()) << "File > Save wrote the project";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    // Stops before the second run if no map was chosen, since the reopened project would then have
    // nothing to be compared with.
    ASSERT_GT(chosen, 0);

    // As a new start of the program on the saved project.
    endProgramState();
    // The order matters: the first application is released, its program state ended and a new one
    // started before the second application is made. What the second run shows can then come from
    // the saved file and not from objects left over.
    startProgramState();
    application = new PApplication();
    application->setStartupProjects({project});
    // Set by the step that reaches the reopened editor. The expectation after the run reads it, so
    // a run that ended early can't pass for lack of checks.
    bool shown = false;
    runSteps(*application,
             {
                 openTheEditor,
                 [&] {
                     MDrumEditController* unit = drawnEditor();
                     if (!unit)
                         return false;
                     shown = true;
                     MMidiTrack* reopened = unit->getDrumViewer()->getCurrentTrack();
                     auto* value = dynamic_cast<PDrumMapValue*>(unit->getValue("drumMap"));
                     EXPECT_TRUE(reopened && value);
                     if (!reopened || !value)
                         return true;
                     EXPECT_EQ(value->getPool()->countDrumMaps(), maps) << "the save kept each map once";
                     // The same position has to hold the same map: the name is compared as well,
                     // because a position alone would also match if the maps had changed places.
                     PDrumMap* map = value->getPool()->getDrumMapAt(chosen);
                     EXPECT_TRUE(map && reopened->getDrumMap() == map) << "the track keeps the chosen map";
                     EXPECT_STREQ(map ? map->getName() : "", chosenName.text());
                     EXPECT_EQ(value->getValue(), chosen) << "the editor's choice shows it";
                     // The choice and the display take the map by separate ways, so the viewer is
                     // asked too.
                     EXPECT_EQ(unit->getDrumViewer()->getDrumMap(), map);
                     return true;
                 },
             });
    EXPECT_TRUE(shown) << "the reopened project's part opened the drum editor";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Loading a map whose sound plays through a port this studio lacks: the setup asks the user
// to resolve it (the pending connections dialog lists the missing port) before the loaded
// map, current in the setup, is kept with its output named.
TEST_F(DrumEditorInTheProgram, LoadingAMapThatNamesAMissingPortAsksForItsConnection)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    // The file is written into the test's own folder and goes through the normal map file format,
    // so the setup loads it the way it would load a user's file.
    const std::string file = (folders.root() / "Remote.drm").string();
    {
        PDrumMap* map = PDrumMap::makeGMMap();
        map->setName("Remote Kit");
        // A reference is just a pair of names here, so a port that this studio does not have can
        // be described and added to the map.
        PortReference missing;
        missing.initDevicePort("Missing Synth", "In 1");
        ASSERT_TRUE(map->addPort(missing));
        // The sound is copied, changed and set again. The added port is the last one, so its index
        // is the count less one: with the default port and this one the count is 2 and the index
        // 1.
        PDrumMapEntry sound = *map->getSoundForNote(36, PDrumMap::kModePitch);
        sound.portIndex = map->getPortCount() - 1;
        map->setSound(36, sound);
        std::string error;
        ASSERT_TRUE(writeDrumMapFile(*map, file, error)) << error;
        // The map in memory is released once written, so the setup can get it from the file alone.
        map->release();
    }
    // Replaces the platform's file dialog for this test. The object is a local, so the former
    // backend is kept and set again after the run; left in place, the backend would point to an
    // object that no longer exists.
    dialogs::ScriptedDialogs files;
    dialogs::DialogBackend& previous = dialogs::backend();
    dialogs::setBackend(&files);
    PDrumMapPanelController* setup = nullptr;
    // Stays at -1 if the pending connections dialog is never reached, which the final comparison
    // with 1 then reports.
    int32_t pending = -1;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 openTheSetupFromTheMidiMenu(application),
                 [&] {
                     setup = drawnSetup();
                     if (!setup)
                         return false;
                     UControl* load = controlOf(modal(), setup->findValue("load", 0));
                     EXPECT_NE(load, nullptr);
                     if (!load)
                         return true;
                     // The answer is prepared before the button is clicked, as the file dialog
                     // asks for it as soon as the click is handled.
                     files.choose({file});
                     host.click(centreOf(*load)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     // The cast gives null both without a dialog and while the setup is still the
                     // modal one, and drawn takes null as not ready. The step thus waits until the
                     // pending connections dialog itself is up.
                     auto* asking = dynamic_cast<PPendingConnectionsDialog*>(modal());
                     if (!played() || !drawn(asking))
                         return false;
                     // The rows are counted while the dialog is open, since Escape closes it.
                     // Leaving with Escape means the port is not resolved, and the map must be
                     // kept all the same.
                     pending = asking->getDefinition()->getRowCount();
                     host.key(ui::kKeyEscape).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     // The setup becomes the modal dialog again after the other one has closed.
                     // The class test keeps the step from taking the still open pending
                     // connections dialog for it.
                     UWindow* dialog = modal();
                     if (!played() || !dialog || dialog->isA("PPendingConnectionsDialog") || !drawn(dialog))
                         return false;
                     PDrumMap* current = setup->getCurrentMap();
                     EXPECT_STREQ(current ? current->getName() : "", "Remote Kit") << "the loaded map is current";
                     const PDrumMapEntry* sound = current ? current->getSoundForNote(36, PDrumMap::kModePitch) : nullptr;
                     // Follows the sound's port index to the reference in the map. With no map or
                     // no sound it falls back to an empty reference, so the next expectation fails
                     // on the text instead of the lookup crashing.
                     const PortReference kept = current && sound ? current->getPortReference(sound->portIndex) : PortReference();
                     EXPECT_STREQ(kept.portName.text() ? kept.portName.text() : "", "In 1") << "the output stays named";
                     UControl* ok = controlOf(dialog, setup->findValue("ok", 0));
                     EXPECT_NE(ok, nullptr);
                     if (ok)
                         host.click(centreOf(*ok)).hold(300);
                     return true;
                 },
                 [&] { return !setup || (played() && !modal()); },
             });
    // Set back right after the run and before the expectations, so the scripted backend does not
    // outlive this point whatever they find.
    dialogs::setBackend(&previous);
    EXPECT_EQ(pending, 1) << "the missing port is the one connection to resolve";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The setup's channel cell pops up the channel menu at its lower left: a channel chosen goes
// to the clicked row only, from "ANY" (the event's own channel) to 16.
TEST_F(DrumEditorInTheProgram, TheSetupsChannelMenuSetsTheClickedRowsChannelAndWithCommandEverySounds)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPanelController* setup = nullptr;
    PDrumMap* map = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    // Goes from row to pitch to sound and reads the stored channel, which is one less than the
    // number shown; "ANY" is -1. Looked up at each call, so it gives the value after the edit.
    auto channelOf = [&](int32_t row) { return map->getSoundForNote(map->getPitchAtRow(row), PDrumMap::kModePitch)->channel; };
    auto choose = [&](int32_t row, int32_t entry, bool command = false) {
        chooseChannel(setup->getSoundTable(), row, entry, command);
    };
    runSteps(*application,
             {
                 openTheSetupFromTheMidiMenu(application),
                 [&] {
                     if (!openedSetup(setup, map))
                         return false;
                     if (!map)
                         return true;
                     // The rows to be clicked start at the same default, and the last row is
                     // looked at as a sample of the others, so a later difference can be put down
                     // to the menu.
                     for (int32_t row : {0, 1, PDrumMap::kSoundCount - 1})
                         EXPECT_EQ(channelOf(row), PDrumMapEntry::kNewSoundChannel);
                     // Entries run from "ANY" (-1) up: entry 5 is channel 5 (stored 4).
                     choose(1, 5);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // The neighbours on both sides are read because a click that landed one row
                     // off would show up in one of them.
                     EXPECT_EQ(channelOf(1), 4) << "the clicked row took channel 5";
                     EXPECT_EQ(channelOf(0), PDrumMapEntry::kNewSoundChannel) << "the row above kept its channel";
                     EXPECT_EQ(channelOf(2), PDrumMapEntry::kNewSoundChannel) << "the row below kept its channel";
                     // The menu's first and last entries: "ANY" (-1) and channel 16 (15).
                     choose(2, 0);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(channelOf(2), -1) << "\"ANY\" keeps the event's channel";
                     // An earlier choice must survive a later one in another row, which also shows
                     // that the second menu did not write to the first row.
                     EXPECT_EQ(channelOf(1), 4) << "the row clicked before kept its channel";
                     // The last entry: 16 is stored as 15, and the cell must read "16" again.
                     choose(0, 16);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(channelOf(0), 15);
                     EXPECT_EQ(channelOf(2), -1);
                     CmStr shown;
                     auto* definition = dynamic_cast<PDrumMapDef*>(setup->getSoundTable()->getMatrixDef());
                     // The text comes from the table's definition, which is what the cell draws,
                     // so this covers the way back from the stored 15 to the number a user reads.
                     EXPECT_TRUE(definition && definition->cellText(PDefaultDrumMapDef::kChannel, 0, shown));
                     EXPECT_STREQ(shown.text(), "16") << "the cell shows the chosen channel";
                     // Command held: every sound takes channel 7 (entry 7), the selection stays.
                     choose(3, 7, true);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // Entry 7 is stored as 6. Rows 0, 1 and 2 held 15, 4 and -1 from the earlier
                     // choices, so they show that a channel set by hand is replaced too.
                     EXPECT_EQ(rowsFailing([&](int32_t row) { return channelOf(row) == 6; }), 0)
                         << "every sound took channel 7";
                     UMatrixView* table = setup->getSoundTable();
                     // Row 0 was the last one clicked without Command, so it must still be the
                     // selected row after the Command-click on row 3.
                     EXPECT_EQ(table->getFirstSelectedRow(), 0) << "the Command-click left the selection";
                     EXPECT_FALSE(table->isRowSelected(3));
                     clickOk(setup);
                     return true;
                 },
                 setupClosed(map),
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Transport > Locate Selection with a note clicked in the drum editor locates the transport to
// the note's start (the part's last note, after the song position).
TEST_F(DrumEditorInTheProgram, LocateSelectionMovesTheTransportToTheClickedNotesStart)
{
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    OpenDrumEditor editor;
    MMidiNote* clicked = nullptr;
    // Counts the polls that found no note in view and ends the search at 40, so a display that
    // does not scroll can't keep the test waiting for ever.
    int wheeled = 0;
    double expected = -1.0, located = -1.0;
    runSteps(*application,
             {
                 doubleClickTheImportedPart(application),
                 [&] {
                     if (!drawnEditor(editor))
                         return false;
                     PDrumViewer* viewer = editor.unit->getDrumViewer();
                     MEditContext* context = viewer->currentContext();
                     // The part's node is reached through the editor's context, so the notes
                     // searched are those of the part the editor works on.
                     MDataNode* node = context && context->getPartEvent() ? context->getPartEvent()->getNode() : nullptr;
                     // The last note of a row the editor shows; it starts after the song position.
                     URect visible, shown;
                     viewer->getVisibleRect(visible);
                     // There is no break, so a later match replaces an earlier one and the last
                     // note in view remains. Notes that start at 0 are passed over, as locating to
                     // them might not move the transport.
                     for (int32_t e = 0; node && e < node->getEventCount(); ++e)
                         if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)); note && note->getStart() > 0.0) {
                             URect square;
                             const bool got = viewer->getEventRect(note, context, square);
                             // The whole diamond has to be inside the visible area, so that the
                             // click at its centre surely lands on it.
                             if (got && visible.contains(square)) {
                                 clicked = note;
                                 shown = square;
                             }
                         }
                     if (!clicked) {
                         // Its rows brought into view with the wheel, as a user scrolls to them.
                         EXPECT_LT(++wheeled, 40) << "the editor shows none of the notes after the first";
                         if (wheeled >= 40)
                             return true;
                         UPoint middle((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
                         viewer->localToGlobal(middle);
                         // A new turn of the wheel is scripted when the one before has been
                         // played, otherwise the turns would pile up and scroll past the notes.
                         if (scriptPlayed(host))
                             host.wheel(raster::pt(middle.x, middle.y), -3).hold(300);
                         return false;
                     }
                     // The note's start is relative to its part; the context turns it into the
                     // project's time, which is what the transport's position is compared with.
                     expected = context->eventStartToGlobal(clicked);
                     // If the transport already stood at the note, the last step would be
                     // satisfied without any locating.
                     EXPECT_GT(expected, TGTransport::instance().getPositionSeconds());
                     UPoint at((shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2);
                     viewer->localToGlobal(at);
                     // The click selects the note, and the menu command in the next step then
                     // works on that selection.
                     host.click(raster::pt(at.x, at.y)).hold(400);
                     return true;
                 },
                 [&] { return scriptPlayed(host) && host.scriptMenuChoice({"Transport", "Locate Selection"}); },
                 // The transport locates on its own thread: the step waits for the position.
                 [&] {
                     // Stored outside the step so the last value can be compared again after the
                     // run. The small tolerance takes up rounding in the conversions between time
                     // domains.
                     located = TGTransport::instance().getPositionSeconds();
                     return scriptPlayed(host) && std::abs(located - expected) <= 1e-6;
                 },
             });
    application->release();
    EXPECT_NEAR(located, expected, 1e-6);
}

// The bar between the drum editor's list and its notes widens the list (its column titles and
// scroll bar with it) and moves the notes and the ruler over them alike, down to a list of
// 180 pixels; the list's scroll bar brings the channel column into view, whose menu sets
// the clicked sound's channel.
TEST_F(DrumEditorInTheProgram, TheListsBarWidensItAndItsScrollBarBringsTheChannelCellWhoseMenuSetsTheSound)
{
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    OpenDrumEditor editor;
    UMatrixView* list = nullptr;
    PDrumMap* map = nullptr;
    // The positions from before the first drag. The later checks compare with these and not with
    // the step before, so an error of one pixel can't add up unseen.
    int32_t width = 0, notesLeft = 0, inset = 0, row = 0;
    auto played = [&] { return scriptPlayed(host); };
    // The viewer itself is larger than what is shown and moves when scrolled, so the left edge of
    // its scroll view is taken as the place where the notes begin.
    auto notes = [&] { return onDesktop(*MMidiEditController::scrollViewOf(editor.unit->getDrumViewer())); };
    auto insetNow = [&] { return editor.unit->getTimeEditController()->getLeftInset(); };
    // Drags the bar sideways by dx and checks what moved with it, after the drag.
    auto dragBar = [&](int32_t dx) {
        // The bar is found anew for each drag because it has moved with the last one. The vertical
        // position stays the same, so the drag is purely sideways.
        const raster::Point from = centreOf(*editor.unit->getListSeparator());
        host.drag(from, raster::pt(from.h + dx, from.v), 6, 200).hold(200);
    };
    auto expectWidth = [&](int32_t expected) {
        // One number describes the whole layout: from a list of 240 to one of 340 the difference
        // is 100, and the left edge of the notes and the ruler's inset must both have grown by
        // 100.
        const int32_t moved = expected - width;
        EXPECT_EQ(list->getWidth(), expected);
        EXPECT_EQ(editor.unit->getListHeader()->getWidth(), expected) << "the column titles go with the list";
        EXPECT_EQ(notes().left, notesLeft + moved) << "the notes begin at the bar";
        EXPECT_EQ(insetNow(), inset + moved) << "the ruler and the time scroll bar moved with the notes";
        // The scroll bar reaches under the dividing bar too, so its width is the list's plus the
        // bar's thickness.
        EXPECT_EQ(editor.unit->getListScrollBar()->getWidth(), expected + USeparatorView::getThickness());
    };
    runSteps(*application,
             {
                 doubleClickTheImportedPart(application),
                 [&] {
                     if (!drawnEditor(editor))
                         return false;
                     list = editor.unit->getList();
                     map = editor.unit->getTrackDrumMap();
                     EXPECT_NE(map, nullptr);
                     EXPECT_NE(editor.unit->getListSeparator(), nullptr);
                     EXPECT_NE(editor.unit->getListHeader(), nullptr);
                     EXPECT_NE(editor.unit->getListScrollBar(), nullptr);
                     if (!map || !editor.unit->getListSeparator() || !editor.unit->getListHeader() ||
                         !editor.unit->getListScrollBar())
                         return true;
                     width = list->getWidth();
                     notesLeft = notes().left;
                     inset = insetNow();
                     const URect bar = onDesktop(*editor.unit->getListSeparator());
                     EXPECT_EQ(bar.left, onDesktop(*list).right) << "the bar follows the list";
                     EXPECT_LE(bar.right, notesLeft) << "the notes begin after the bar";
                     // Makes sure there is something to scroll. With columns that fit into the
                     // list, the scroll bar part of this test would have no meaning.
                     EXPECT_GT(list->getColumnList()->getTotalWidth(), width) << "the nine columns are wider than the list";
                     dragBar(100);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // After the check, the next drag goes by the list's current width: with a
                     // least width of 180, a list of 340 needs 181 - 340 = -159 to stop one pixel
                     // above the limit.
                     expectWidth(width + 100);
                     // Back to one pixel above the least width, then to it, then past it.
                     dragBar(MDrumEditController::kListMinimumWidth + 1 - list->getWidth());
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     expectWidth(MDrumEditController::kListMinimumWidth + 1);
                     // One pixel from 181 brings the list exactly to its least width, which still
                     // has to be allowed.
                     dragBar(-1);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     expectWidth(MDrumEditController::kListMinimumWidth);
                     // The same drag once more, now from the limit itself: the width must stay at
                     // 180, and notes and ruler must not move either.
                     dragBar(-1);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     expectWidth(MDrumEditController::kListMinimumWidth);
                     // Paging is done at the least width, where the channel column is furthest
                     // from being visible.
                     pageTheList(editor, true);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     UValue* scroll = list->getHScrollValue();
                     // Checked along with the comparison below: if there were nothing to scroll,
                     // value and maximum would both be 0 and the equality alone would hold.
                     EXPECT_GT(scroll->getValue(), 0);
                     EXPECT_EQ(scroll->getValue(), scroll->getMax()) << "the bar pages to the last column";
                     URect cell;
                     // A cell has its rectangle whether it is in view or not, so its middle is
                     // converted to the desktop and tested against the list's own area.
                     EXPECT_TRUE(list->getCellRect(PDefaultDrumMapDef::kChannel, 0, cell));
                     UPoint middle((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                     list->getMatrixClient()->localToGlobal(middle);
                     EXPECT_TRUE(onDesktop(*list).pointInside(middle)) << "the channel column came into view";
                     // The second row the list shows, to channel 3 (entry 3: "ANY" is the first).
                     row = 1;
                     EXPECT_EQ(map->getSoundForNote(map->getPitchAtRow(row), PDrumMap::kModePitch)->channel,
                               PDrumMapEntry::kNewSoundChannel);
                     // Entry 3 is stored as 2, since "ANY" takes entry 0. This is the same cell
                     // menu as in the setup, used here from the editor's list.
                     chooseChannel(list, row, 3);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(map->getSoundForNote(map->getPitchAtRow(row), PDrumMap::kModePitch)->channel, 2);
                     EXPECT_EQ(map->getSoundForNote(map->getPitchAtRow(row + 1), PDrumMap::kModePitch)->channel,
                               PDrumMapEntry::kNewSoundChannel) << "only the clicked row";
                     // A plain click on a cell selects its row, in contrast to the click with
                     // Command.
                     EXPECT_EQ(list->getFirstSelectedRow(), row) << "the click selected its row";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The setup's quantize cell pops up the quantize presets: the chosen one goes to the clicked
// row's sound, the first entry and the last alike; with Command held to every sound.
TEST_F(DrumEditorInTheProgram, TheSetupsQuantizeMenuGivesAPresetToTheClickedRowAndWithCommandToEverySound)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPanelController* setup = nullptr;
    PDrumMap* map = nullptr;
    FPresetList* presets = MMidiQuantize::getPresetList();
    ASSERT_NE(presets, nullptr);
    const int32_t count = presets->getPresetCount();
    // With three or more presets the first, the middle and the last are different ones: for three
    // they are 0, 1 and 2. With fewer, two of the choices would be the same preset.
    ASSERT_GE(count, 3) << "the factory presets";
    auto played = [&] { return scriptPlayed(host); };
    auto quantizeOf = [&](int32_t row) {
        return map->getSoundForNote(map->getPitchAtRow(row), PDrumMap::kModePitch)->quantize.get();
    };
    // Compares by content, because the sound holds a quantize of its own and not the preset's
    // object.
    auto isPreset = [&](int32_t row, int32_t preset) {
        FShared* object = presets->getPresetObject(preset);
        const bool equal = object && quantizeOf(row)->isEqual(object);
        // A file-based list hands out an object the caller has to release, while the others keep
        // theirs. The release comes after the comparison that still uses the object.
        if (object && presets->isFileBased())
            object->release();
        return equal;
    };
    // The row's sound holds the preset; the rows either side do not.
    auto expectOnly = [&](int32_t row, int32_t preset) {
        // The neighbours are tested for not having the preset, which catches a choice made one row
        // off as well as one that went to the whole map. A row of -1 is skipped; the rows used are
        // far from the lower end.
        EXPECT_TRUE(isPreset(row, preset)) << row;
        for (int32_t other : {row - 1, row + 1}) {
            if (other >= 0) {
                EXPECT_FALSE(isPreset(other, preset)) << other;
            }
        }
    };
    // Row and menu entry of one choice, so that a step can make it and the next one can check it
    // from the same data.
    struct Choice {
        int32_t row;
        int32_t entry;
    };
    // A middle entry, the first and the last, each on a row of its own.
    const Choice choices[] = {{1, count / 2}, {3, 0}, {5, count - 1}};
    // Checks the choice before (none for the first), then makes the choice; the last one
    // made with Command held gives every sound the middle preset.
    auto checkAndChoose = [&](int32_t step) -> AppStep {
        // The step number is captured by value, since the parameter is gone when the step runs;
        // the rest are variables of the test and are captured by reference. Step 0 makes the first
        // choice, step 1 checks it and makes the second, and step 3 checks the third and makes the
        // one with Command.
        return [&, step] {
            // Only step 0 waits for the setup to open. The others find setup and map already set
            // and must not look them up again.
            if (step == 0 && !openedSetup(setup, map))
                return false;
            if (!map)
                return true;
            if (!played())
                return false;
            if (step > 0) {
                const Choice& made = choices[step - 1];
                // The choice made one step earlier is checked here, because its menu input was
                // still to be played when that step returned.
                expectOnly(made.row, made.entry);
                CmStr shown, name;
                auto* definition = dynamic_cast<PDrumMapDef*>(setup->getSoundTable()->getMatrixDef());
                EXPECT_TRUE(definition && definition->cellText(PDefaultDrumMapDef::kQuantize, made.row, shown));
                quantizeOf(made.row)->getName(name);
                // Compares the drawn text with the name the sound's own quantize gives, so the
                // test does not need to know the presets' names.
                EXPECT_STREQ(shown.text(), name.text()) << "the cell shows the sound's quantize";
            }
            if (step < int32_t(std::size(choices)))
                chooseQuantize(setup->getSoundTable(), map, choices[step].row, choices[step].entry);
            else
                chooseQuantize(setup->getSoundTable(), map, 7, count / 2, true);
            return true;
        };
    };
    runSteps(*application,
             {
                 openTheSetupFromTheMidiMenu(application),
                 checkAndChoose(0),
                 checkAndChoose(1),
                 checkAndChoose(2),
                 checkAndChoose(3),
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // Rows 3 and 5 held the first and the last preset until now, so they show
                     // that the choice with Command replaces what was set before.
                     EXPECT_EQ(rowsFailing([&](int32_t row) { return isPreset(row, count / 2); }), 0)
                         << "every sound took the preset";
                     EXPECT_FALSE(setup->getSoundTable()->isRowSelected(7)) << "the Command-click left the selection";
                     clickOk(setup);
                     return true;
                 },
                 setupClosed(map),
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The setup's output cell pops up the studio's ports: "Loop 1" routes the clicked row's sound
// there and the cell names it; "Default" takes it back, and the entry no sound uses goes;
// with Command held every sound takes the port.
TEST_F(DrumEditorInTheProgram, TheSetupsOutputMenuRoutesTheClickedRowAndWithCommandEverySound)
{
    // The loopback comes before the application, so the output menu can already list its port when
    // the setup opens.
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    midi.addLoopback(); // "Loop 1"
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPanelController* setup = nullptr;
    PDrumMap* map = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    auto portOf = [&](int32_t row) { return map->getSoundForNote(map->getPitchAtRow(row), PDrumMap::kModePitch)->portIndex; };
    // Returns the text the output cell shows, with an empty string where the definition gives no
    // text, so the comparison fails readably.
    auto shownOutput = [&](int32_t row) {
        CmStr shown;
        auto* definition = dynamic_cast<PDrumMapDef*>(setup->getSoundTable()->getMatrixDef());
        EXPECT_TRUE(definition && definition->cellText(PDefaultDrumMapDef::kOutput, row, shown));
        return std::string(shown.text() ? shown.text() : "");
    };
    runSteps(*application,
             {
                 openTheSetupFromTheMidiMenu(application),
                 [&] {
                     if (!openedSetup(setup, map))
                         return false;
                     // With a null map the condition ends before the menu is scripted, and the
                     // expectation records the failure.
                     EXPECT_TRUE(map && chooseOutput(setup->getSoundTable(), 2, "Loop 1")) << "the menu lists the loopback";
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // Index 0 is the default output, and choosing a port adds it at index 1,
                     // which makes 2 entries. The clicked sound refers to the port by that index.
                     EXPECT_EQ(map->getPortCount(), 2);
                     EXPECT_EQ(portOf(2), 1);
                     // The index says nothing about what it stands for, so the reference behind it
                     // is compared by device and port name.
                     EXPECT_TRUE(map->getPortReference(1).isSameDevicePort(
                         [] { PortReference r; r.initDevicePort("MIDI System", "Loop 1"); return r; }()));
                     EXPECT_EQ(shownOutput(2), "Loop 1");
                     EXPECT_EQ(portOf(1), 0);
                     EXPECT_EQ(shownOutput(3), "Default");
                     EXPECT_TRUE(chooseOutput(setup->getSoundTable(), 2, "Default"));
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(portOf(2), 0);
                     // The list of ports shrinks again once the last sound has left the entry. If
                     // it did not, the loopback would be added to a longer list below and the
                     // indexes expected there would differ.
                     EXPECT_EQ(map->getPortCount(), 1) << "no sound uses the loopback any more";
                     EXPECT_EQ(shownOutput(2), "Default");
                     EXPECT_TRUE(chooseOutput(setup->getSoundTable(), 4, "Loop 1", true));
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // The whole map shares the one entry at index 1, so the count below is 2 and
                     // not one entry per sound.
                     EXPECT_EQ(rowsFailing([&](int32_t row) { return portOf(row) == 1; }), 0)
                         << "every sound goes to the loopback";
                     EXPECT_EQ(map->getPortCount(), 2);
                     EXPECT_FALSE(setup->getSoundTable()->isRowSelected(4)) << "the Command-click left the selection";
                     clickOk(setup);
                     return true;
                 },
                 setupClosed(map),
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The drum editor's tool bar shows its insert length in place of the length snap: choosing
// "1/4 Note" there makes an Option-click with the select tool enter a note of a quarter.
TEST_F(DrumEditorInTheProgram, TheToolBarsInsertLengthIsTheLengthOfTheNoteAnOptionClickEnters)
{
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    OpenDrumEditor editor;
    UValue* length = nullptr;
    MMidiPartEvent* part = nullptr;
    int32_t chosen = -1, pitch = -1;
    size_t before = 0;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 doubleClickTheImportedPart(application),
                 [&] {
                     if (!drawnEditor(editor))
                         return false;
                     part = importedMidiPart(activeProjectOf(*application));
                     length = editor.unit->getValue("insertLength");
                     UControl* menu = length ? controlOf(editor.window, length) : nullptr;
                     EXPECT_NE(menu, nullptr) << "the tool bar shows the insert length";
                     // Both values exist in the editor, and the one that matters for this display
                     // has to be the one with a control on the screen. No control for the length
                     // snap is the expected result here.
                     EXPECT_EQ(controlOf(editor.window, editor.unit->getValue("lengthSnap")), nullptr)
                         << "and not the length snap, which the display does not insert by";
                     // Searches the menu by text. Without the value the loop does not run at all
                     // and the chosen value stays at -1, which the expectation below reports.
                     for (int32_t v = length ? length->getMin() : 0; length && v <= length->getMax() && chosen < 0; ++v) {
                         CmStr text;
                         length->getStringForValue(v, text);
                         if (std::string(text.text()) == "1/4 Note")
                             chosen = v;
                     }
                     EXPECT_GT(chosen, 0) << "the menu offers a quarter";
                     if (!menu || chosen <= 0) {
                         // The null length makes the following steps pass through, because without
                         // the quarter there is nothing to measure.
                         length = nullptr;
                         return true;
                     }
                     // The menu wants an index from 0, so the minimum is taken off the value.
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, length, chosen - length->getMin()));
                     return true;
                 },
                 [&] {
                     if (!length)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(length->getValue(), chosen);
                     PDrumViewer* viewer = editor.unit->getDrumViewer();
                     // Choosing in the tool bar has to reach the display's own setting, as this is
                     // what the inserted note is measured by.
                     EXPECT_TRUE(viewer->getLengthSnap() && viewer->getLengthSnap()->getSetting() == chosen)
                         << "the display inserts by it";
                     // An Option-click on no note, right of the demo's notes, in the second row shown.
                     URect visible;
                     viewer->getVisibleRect(visible);
                     // One row below the topmost, which may be cut off by the edge. A top at 60
                     // with rows of 20 gives row 3, so the click goes to row 4.
                     const int32_t row = PDrumViewer::rowAt(visible.top, viewer->rowHeight()) + 1;
                     pitch = viewer->pitchAtRow(row);
                     before = rowNotes(part, pitch).size();
                     // Two thirds of the visible width, to the right of the demo's notes. This
                     // matters later: the new note is recognised as the one that starts last.
                     UPoint at(visible.left + visible.getWidth() * 2 / 3, PDrumViewer::rowCentre(row, viewer->rowHeight()));
                     viewer->localToGlobal(at);
                     // Option is held around the click alone. With it the select tool enters a
                     // note, so the tool need not be changed.
                     host.keyDown(ui::kKeyOption).click(raster::pt(at.x, at.y)).keyUp(ui::kKeyOption).hold(200);
                     return true;
                 },
                 [&] {
                     if (!length)
                         return true;
                     if (!played())
                         return false;
                     const std::vector<MMidiNote*> notes = rowNotes(part, pitch);
                     EXPECT_EQ(notes.size(), before + 1) << "one note entered in the row";
                     // The search for the new note needs exactly one more than before; this also
                     // makes sure that the list is not empty when its last element is taken.
                     if (notes.size() == before + 1) {
                         const MMidiNote* entered = notes.back();
                         // The order of the node's events is not relied on: the note with the
                         // latest start is the new one, as the click lay to the right of the
                         // others.
                         for (const MMidiNote* note : notes)
                             if (note->getStart() > entered->getStart())
                                 entered = note;
                         // Compared with what the snap gives for the chosen setting, so the test
                         // does not repeat the length of a quarter as a number of its own.
                         EXPECT_DOUBLE_EQ(entered->getLength(), PMidiLengthSnap::getSnapLength(chosen)) << "a quarter";
                     }
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// In the drum editor's list, the output cell (paged into view) routes the row's sound to the
// loopback; a press on the row's first cell plays the sound there, on the sound's channel at
// the insert velocity, and the release ends it.
TEST_F(DrumEditorInTheProgram, TheListsOutputCellRoutesASoundWhoseFirstCellPlaysItThere)
{
    // One end of the loopback is enough here: what the program sends to its port arrives at the
    // destination, where the captures are read.
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    OpenDrumEditor editor;
    PDrumMap* map = nullptr;
    constexpr int32_t kRow = 1;
    std::vector<std::vector<uint8_t>> heard;
    auto played = [&] { return scriptPlayed(host); };
    // Looked up at each call, as the sound is changed by the output cell between one use and the
    // next.
    auto sound = [&] { return map->getSoundForNote(map->getPitchAtRow(kRow), PDrumMap::kModePitch); };
    runSteps(*application,
             {
                 doubleClickTheImportedPart(application),
                 [&] {
                     if (!drawnEditor(editor))
                         return false;
                     map = editor.unit->getTrackDrumMap();
                     EXPECT_NE(map, nullptr);
                     // The output column lies to the right of what the list shows, so it has to be
                     // paged into view before its cell can be clicked.
                     if (map)
                         pageTheList(editor, true);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_TRUE(chooseOutput(editor.unit->getList(), kRow, "Loop 1"));
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // Follows the index to the named port, which proves the routing whatever
                     // index the map gave it.
                     EXPECT_TRUE(map->getPortReference(sound()->portIndex).isSameDevicePort(
                         [] { PortReference r; r.initDevicePort("MIDI System", "Loop 1"); return r; }()));
                     // The play cell is the first column and went out of view when the list was
                     // paged to the right, so the list goes back.
                     pageTheList(editor, false);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     if (!played())
                         return false;
                     // The press below aims at the first column, so the list has to be fully back
                     // at its left end.
                     EXPECT_EQ(editor.unit->getList()->getHScrollValue()->getValue(), 0);
                     // The captures are cleared at the last moment before the press, so the first
                     // message found afterwards is the press itself.
                     midi.clearCaptures();
                     host.press(cellCentre(editor.unit->getList(), PDefaultDrumMapDef::kPlay, kRow)).hold(200).release().hold(300);
                     return true;
                 },
                 [&] {
                     if (!map)
                         return true;
                     // Polled until press and release have both arrived, as delivery may come
                     // after the end of the script.
                     heard = heardOn(hardware.destination);
                     if (!played() || heard.size() < 2)
                         return false;
                     // Note-on with the sound's channel in the low four bits: a stored channel of
                     // 9 gives 0x90 | 9 = 0x99. The editor plays at its display's insert velocity,
                     // which is therefore read and not written as a number.
                     const auto status = uint8_t(0x90 | (sound()->channel & 0x0F));
                     const int32_t velocity = editor.unit->getDrumViewer()->getInsertVelocity();
                     EXPECT_EQ(heard[0], (std::vector<uint8_t>{status, sound()->onote, uint8_t(velocity)}));
                     EXPECT_EQ(heard[1].size(), 3u);
                     if (heard[1].size() == 3) {
                         EXPECT_EQ(heard[1][1], sound()->onote);
                         // A note may be ended in two ways in MIDI and both are accepted: clearing
                         // the 0x10 bit turns 0x99 into 0x89, a note-off, or the note-on is sent
                         // again with velocity 0. The size is checked first so that the bytes can
                         // be read.
                         EXPECT_TRUE((heard[1][0] == (status & 0xEF)) || (heard[1][0] == status && heard[1][2] == 0))
                             << "the release ends the note";
                     }
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The map chosen in the track's inspector (Alt+I on the selected track): "No Drummap" takes
// it off, a pool map gives it to the track, "Drummap Setup..." opens the setup for the track;
// the drum editor then opens on that map, and the saved project reopens with it, the
// inspector's choice showing it.
TEST_F(DrumEditorInTheProgram, TheInspectorsDrumMapMenuGivesTheTrackAMapTheEditorAndTheReopenedProjectShow)
{
    std::string project;
    PApplication* application = startOnTheDemo([&](const std::filesystem::path& folder, const std::string& made) {
        // Remembered for the second half, where the same file is opened by a new application.
        project = made;
        return assignDemoDrumMap(folder, made);
    });
    ASSERT_NE(application, nullptr);
    MMidiTrackEvent* track = nullptr;
    PDrumMapValue* choice = nullptr;
    UControl* menu = nullptr;
    int32_t chosen = -1, maps = 0;
    CmStr chosenName;
    PDrumMap* map = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    // Starts from the current application at each call, so the helper works in both runs and does
    // not keep a window of the first.
    auto unitOf = [&] { return PProjectWindowFactory::arrangeControllerOf(projectWindowOf(activeProjectOf(*application))); };
    // The demo's track that lumetra-cli gave a map (the one with the imported part).
    auto mappedTrack = [&]() -> MMidiTrackEvent* {
        // Takes the first MIDI track that has a map, and null if there is none. It is used again
        // after reopening, where finding one shows that a map was saved with the track.
        PArrangement* document = activeProjectOf(*application);
        for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
            if (auto* midi = dynamic_cast<MMidiTrackEvent*>(each); midi && midi->getMidiTrack() && midi->getMidiTrack()->getDrumMap())
                return midi;
        return nullptr;
    };
    // A click on the track's name in its row selects it; Alt+I shows its inspector.
    auto showTheInspector = [&](MMidiTrackEvent* shown) {
        // The row is found by the track it controls and not by its number, so the order of the
        // track list does not matter. The click goes to the control of the track's name.
        PTrackControlList* rows = unitOf()->getControlList();
        for (int32_t row = 0; row < rows->countRows(); ++row)
            if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == shown)
                host.click(centreOf(controlOf(controls, MEventController::of(shown)->findValue("name")))).hold(200);
        uint8_t code = 0;
        bool shift = false;
        // The host presses key codes, not characters, so the code for the letter is looked up
        // first. The key is then pressed with Option, shown as Alt elsewhere.
        EXPECT_TRUE(ui::keyCodeForCharacter(uint8_t('i'), code, shift));
        host.key(code, ui::kOption).hold(200);
    };
    auto inspectorsChoice = [&](MMidiTrackEvent* shown) -> PDrumMapValue* {
        // Gives null unless the inspector is there and shows just this track, so a menu left from
        // another selection is not taken for it. The value itself comes from the track's
        // controller.
        PInspectorInfoView* inspector = unitOf()->getInspector();
        if (!inspector || inspector->getObject() != shown)
            return nullptr;
        auto* controller = dynamic_cast<PMidiTrackController*>(MEventController::of(shown));
        return controller ? dynamic_cast<PDrumMapValue*>(controller->getValue("drumMap")) : nullptr;
    };
    runSteps(*application,
             {
                 [&] {
                     track = mappedTrack();
                     EXPECT_NE(track, nullptr) << "lumetra-cli gave the imported track a map";
                     if (track)
                         showTheInspector(track);
                     return true;
                 },
                 [&] {
                     if (!track)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_TRUE(track->isSelected());
                     choice = inspectorsChoice(track);
                     // The control is looked up inside the inspector, so the drum map menu of
                     // another view can't be meant. It is also the gate for the steps that follow.
                     menu = choice ? controlOf(unitOf()->getInspector(), choice) : nullptr;
                     EXPECT_NE(menu, nullptr) << "Alt+I shows the inspector with its drum map menu";
                     if (!menu)
                         return true;
                     maps = choice->getPool()->countDrumMaps();
                     EXPECT_GE(maps, 2) << "the new project's map and the one lumetra-cli loaded";
                     // As in the editor's test, the other of the first two maps is chosen, so that
                     // the result can't be mistaken for the map lumetra-cli gave. The choice goes
                     // through "No Drummap" first, which shows that both changes reach the track.
                     const int32_t loaded = choice->getPool()->positionOfDrumMap(track->getMidiTrack()->getDrumMap());
                     EXPECT_EQ(choice->getValue(), loaded) << "the menu shows the track's map";
                     chosen = loaded == 1 ? 2 : 1;
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, 0));
                     return true;
                 },
                 [&] {
                     if (!menu)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(track->getMidiTrack()->getDrumMap(), nullptr) << "\"No Drummap\" took the map off";
                     EXPECT_EQ(choice->getValue(), 0);
                     // Maps follow the "No Drummap" entry from 1, so the pool position is again
                     // the entry to choose.
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, chosen));
                     return true;
                 },
                 [&] {
                     if (!menu)
                         return true;
                     if (!played())
                         return false;
                     map = choice->getPool()->getDrumMapAt(chosen);
                     EXPECT_NE(map, nullptr);
                     EXPECT_EQ(track->getMidiTrack()->getDrumMap(), map) << "the menu gave the track the map";
                     EXPECT_EQ(choice->getValue(), chosen);
                     // The name is kept for the second run, where the map is another object read
                     // from the file.
                     if (map)
                         chosenName = map->getName();
                     // Its last entry opens the setup for the track.
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, choice->getMax() - choice->getMin()));
                     return true;
                 },
                 [&] {
                     if (!menu)
                         return true;
                     PDrumMapPanelController* setup = drawnSetup();
                     if (!setup)
                         return false;
                     UControl* assign = controlOf(modal(), setup->findValue("assign", 0));
                     EXPECT_TRUE(assign && assign->isEnabled()) << "opened with the track: Assign can give it a map";
                     EXPECT_EQ(choice->getValue(), chosen) << "the choice stays as it was";
                     // The setup is left with OK and without "Assign", so the track must keep the
                     // map chosen in the inspector. The editor opened afterwards shows whether it
                     // did.
                     clickOk(setup);
                     return true;
                 },
                 [&] { return !menu || (played() && !modal()); },
                 doubleClickTheImportedPart(application),
                 [&] {
                     OpenDrumEditor editor;
                     if (!drawnEditor(editor))
                         return false;
                     // The inspector and the editor have to speak of the same track, otherwise
                     // equal maps would prove nothing.
                     EXPECT_EQ(editor.unit->getDrumViewer()->getCurrentTrack(), track->getMidiTrack());
                     EXPECT_EQ(editor.unit->getTrackDrumMap(), map) << "the editor opens on the inspector's map";
                     EXPECT_EQ(editor.unit->getDrumViewer()->getDrumMap(), map);
                     auto* shown = dynamic_cast<PDrumMapValue*>(editor.unit->getValue("drumMap"));
                     // The editor has a choice of its own, apart from the inspector's; the two
                     // must agree although the change was made in only one of them.
                     EXPECT_TRUE(shown && shown->getValue() == chosen) << "the editor's choice shows it";
                     EXPECT_EQ(editor.unit->getList()->getColumnList()->countColumns(), 9);
                     // The names shown without a map can't be chosen now, and still read.
                     UValue* source = editor.unit->getValue("noteNameSource");
                     // Cast to the option menu because the text it draws is wanted, not the value
                     // behind it.
                     auto* sourceMenu = dynamic_cast<UOptionMenu*>(controlOf(editor.window, source));
                     EXPECT_TRUE(sourceMenu && !source->isEnabled());
                     CmStr sourceText;
                     if (sourceMenu)
                         sourceMenu->getShownText(sourceText);
                     EXPECT_STREQ(sourceText.text(), "GM Default") << "the disabled choice shows its text";
                     return host.scriptMenuChoice({"File", "Save"});
                 },
                 [&] {
                     if (!played())
                         return false;
                     // Read once the save has been played; an unsaved document here explains a
                     // wrong map after reopening.
                     PArrangement* document = activeProjectOf(*application);
                     EXPECT_TRUE(document && !document->needsSave()) << "File > Save wrote the project";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    ASSERT_GT(chosen, 0);

    // As a new start of the program on the saved project.
    endProgramState();
    // The former state has been ended and a fresh one is started before the new application is
    // made, so maps and selection are read from the project again.
    startProgramState();
    application = new PApplication();
    application->setStartupProjects({project});
    bool reopened = false;
    runSteps(*application,
             {
                 [&] {
                     track = mappedTrack();
                     EXPECT_NE(track, nullptr) << "the reopened track has a map";
                     if (track)
                         showTheInspector(track);
                     return true;
                 },
                 [&] {
                     if (!track)
                         return true;
                     if (!played())
                         return false;
                     // Marks that the second run came as far as the inspector, which the
                     // expectation at the end demands.
                     reopened = true;
                     PDrumMapValue* shown = inspectorsChoice(track);
                     EXPECT_NE(shown, nullptr) << "Alt+I shows the reopened track's inspector";
                     if (!shown)
                         return true;
                     // An equal count means that saving and loading neither lost a map nor added
                     // the track's map a second time.
                     EXPECT_EQ(shown->getPool()->countDrumMaps(), maps) << "the save kept each map once";
                     PDrumMap* kept = shown->getPool()->getDrumMapAt(chosen);
                     EXPECT_TRUE(kept && track->getMidiTrack()->getDrumMap() == kept) << "the track keeps the chosen map";
                     EXPECT_STREQ(kept ? kept->getName() : "", chosenName.text());
                     EXPECT_EQ(shown->getValue(), chosen) << "the inspector's menu shows it";
                     return true;
                 },
             });
    EXPECT_TRUE(reopened);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// With the tool bar's "Step Input" a key on a keyboard of the virtual MIDI backend enters
// its sound at the step position: as long as the sound's own quantize step (the snare's, set
// to eighths, against the program's sixteenths), and the position moves on by that step.
TEST_F(DrumEditorInTheProgram, StepInputEntersTheKeysSoundForItsOwnStepAndMovesOnByIt)
{
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    // The loopback's source end serves as the keyboard: bytes injected there come in as if a key
    // had been played.
    const midi::VirtualMidi::Loopback keyboard = midi.addLoopback();
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    constexpr int32_t kSnare = 38;
    // An eighth of 240 makes a quarter of 480 ticks, and a sixteenth, the program's step here,
    // 120.
    constexpr double kEighth = 240.0; // ticks
    OpenDrumEditor editor;
    MMidiPartEvent* part = nullptr;
    MEditContext* context = nullptr;
    UControl* stepButton = nullptr;
    double startTicks = -1.0;
    size_t snaresBefore = 0;
    auto played = [&] { return scriptPlayed(host); };
    // Gives the step position in ticks, going through seconds because that is what the context
    // converts from. Without a step position the answer is -1, which can't be mistaken for a place
    // in the project.
    auto stepTicks = [&] {
        TTime at;
        return editor.unit->getStepPosition(at) ? context->secondsToPPQ(at.convertInto(gSecondsDomain)) : -1.0;
    };
    runSteps(*application,
             {
                 doubleClickTheImportedPart(application),
                 [&] {
                     if (!drawnEditor(editor))
                         return false;
                     part = importedMidiPart(activeProjectOf(*application));
                     context = editor.unit->getCurrentContext();
                     PDrumMap* map = editor.unit->getTrackDrumMap();
                     stepButton = controlOf(editor.window, editor.unit->getValue("stepInput"));
                     EXPECT_TRUE(part && context && map);
                     EXPECT_NE(stepButton, nullptr) << "the tool bar's \"Step Input\"";
                     if (!part || !context || !map || !stepButton)
                         return true;
                     // The sound is copied, given its own grid and set back into the map. This is
                     // done in the map directly, as the menu for it has a test of its own.
                     PDrumMapEntry snare = *map->getSoundForNote(kSnare, PDrumMap::kModePitch);
                     snare.quantize.set(MGridQuantize(3, MGridQuantize::kStraight));
                     map->setSound(kSnare, snare);
                     host.click(centreOf(*stepButton)).hold(200);
                     return true;
                 },
                 [&] {
                     if (!stepButton)
                         return true;
                     if (!played())
                         return false;
                     PMidiStepInput* step = editor.unit->getStepInput();
                     EXPECT_TRUE(step && step->isActive());
                     if (!step || !step->isActive())
                         return true;
                     // The position is taken after step input has become active and before a key
                     // is played; the start of the note and the new position are measured from it.
                     // A value below 0 makes the last step pass through.
                     startTicks = stepTicks();
                     EXPECT_GE(startTicks, 0.0);
                     // The program's grid steps otherwise.
                     MMidiQuantize* grid = PMidiSetup::get().getQuantize();
                     const MSignatureBarProvider bars(*context->getRoot()->getSignatureMap());
                     // The distance between the grid's neighbours around the position is the
                     // program's step. It must not be 240, or the length and the advance checked
                     // later could have come from the program's grid and not from the snare's.
                     EXPECT_TRUE(grid && grid->quantize(startTicks, bars, MMidiQuantize::kUpper) -
                                                 grid->quantize(startTicks, bars, MMidiQuantize::kLower) != kEighth);
                     // Counted before the key, as the demo may already have snares.
                     snaresBefore = rowNotes(part, kSnare).size();
                     for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{0x99, kSnare, 100}, std::vector<uint8_t>{0x89, kSnare, 64}})
                         midi.inject(keyboard.source, midi::currentHostTime(), bytes.data(), bytes.size());
                     // Delivers the two messages. The key's note-on on channel 10 comes first,
                     // 0x99, then its note-off, 0x89, so a whole key stroke is played.
                     midi.pump();
                     return true;
                 },
                 [&] {
                     if (startTicks < 0.0)
                         return true;
                     std::vector<MMidiNote*> snares = rowNotes(part, kSnare);
                     // The note may be entered some time after the messages are delivered, so the
                     // step waits for one more snare than before.
                     if (snares.size() <= snaresBefore)
                         return false;
                     // Searched by its place and not taken from the end of the list, because other
                     // snares may lie before or after the step position.
                     MMidiNote* entered = nullptr;
                     for (MMidiNote* note : snares)
                         if (std::abs(context->secondsToPPQ(context->eventStartToGlobal(note)) - startTicks) < 1e-6)
                             entered = note;
                     EXPECT_NE(entered, nullptr) << "the snare at the step position";
                     if (entered) {
                         EXPECT_NEAR(context->secondsToPPQ(context->eventEndToGlobal(entered)) - startTicks, kEighth, 1e-6);
                     }
                     // From a position at tick 480 the next one would be 720. The note's length
                     // and the advance are checked apart, as each could still use the program's
                     // step.
                     EXPECT_NEAR(stepTicks() - startTicks, kEighth, 1e-6) << "one of the snare's steps on";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Each tool of the drum editor's tool bar, chosen by a click, shows its icon on the chosen
// face: a chosen button drawn as a blank face tells the user nothing of the tool it holds.
TEST_F(DrumEditorInTheProgram, EveryToolChosenOnTheToolBarShowsItsIconOnTheChosenFace)
{
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    // These names are what toolButtonOf searches the tool bar for, and the same strings name the
    // tool in a failure message.
    const std::vector<const char*> tools{"GSelectTool", "PStrokeTool", "PEraseTool",
                                         "PZoomTool",   "PMuteTool",   "PTimeCurveTool"};
    // The steps only record what they see. The judging comes after the application has been
    // released, so that a failure for one tool does not keep the others from being tried.
    struct Seen {
        bool found = false, chosen = false;
        int32_t drawn = 0; // the chosen button's icon pixels
    };
    // Has its full size from the start, since the steps write to it by index.
    std::vector<Seen> seen(tools.size());
    OpenDrumEditor editor;
    // The tool in hand, passed from the step that clicks to the one that looks; together with the
    // button it is overwritten for the next tool.
    size_t at = 0;
    GToolButton* button = nullptr;
    // The list is built by hand because its length depends on the number of tools. Its lambdas
    // refer to the variables above, which have to live until the run is over.
    std::vector<AppStep> steps{[&] {
                                   PArrangement* document = activeProjectOf(*application);
                                   MMidiPartEvent* part = importedMidiPart(document);
                                   const URect shown = partOnDesktop(document, part);
                                   if (!part || shown.isEmpty() || !scriptPlayed(host))
                                       return false;
                                   host.hold(300).doubleClick(centreOf(shown)).hold(600);
                                   return true;
                               },
                               [&] {
                                   std::vector<OpenDrumEditor> editors = openDrumEditors();
                                   if (!scriptPlayed(host) || editors.empty() ||
                                       !editors.front().window->getInvalidArea().isEmpty())
                                       return false;
                                   editor = editors.front();
                                   return true;
                               }};
    // Adds two steps per tool, a click and then a look, in this order. With 6 tools that makes 12
    // steps after the two that open the editor.
    for (size_t i = 0; i < tools.size(); ++i) {
        // The index is captured by value: the loop has ended when the step runs, and a reference
        // would no longer have a variable to refer to.
        steps.push_back([&, i] {
            at = i;
            button = toolButtonOf(editor.window, tools[i]);
            seen[i].found = button != nullptr;
            // After the click the pointer is moved well away, so the button is looked at without
            // the pointer over it. A button that was not found gets no click, and the step after
            // this one does nothing.
            if (button)
                host.click(centreOf(button)).hold(200).moveTo(raster::pt(1200, 780), 50);
            return true;
        });
        steps.push_back([&] {
            if (!button)
                return true;
            // The tool's change repaints the button, so the picture is taken once no repaint is
            // pending in the editor.
            if (!scriptPlayed(host) || !editor.window->getInvalidArea().isEmpty())
                return false;
            Seen& one = seen[at];
            // A chosen button has its largest value. This is recorded apart from the picture, so a
            // click that failed can be told from an icon that was not drawn.
            one.chosen = button->getIntValue() == button->getMax();
            // The drawing has to be flushed to the server before the composite is read, or the
            // picture could still show the former face.
            host.server().flush();
            // The inside, clear of the bevel.
            URect inside = onDesktop(*button);
            inside.inset(3, 3);
            const raster::PixelMap picture = cropped(host.server().composite(), inside);
            // The icon's ink: the dark pixels on the light face, the option button's corner
            // triangle left out.
            const int corner = 6;
            int32_t drawn = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const raster::Rgb c = picture.color(x, y);
                    // The colour parts have 16 bits, so shifting by 8 brings each to 0 to 255 and
                    // the sum to 0 to 765.
                    const int light = (c.red >> 8) + (c.green >> 8) + (c.blue >> 8);
                    // Below 300 means an average under 100: three parts of 80 make 240 and count,
                    // three of 110 make 330 and do not. The square of 6 pixels at the lower right
                    // is left out, as its triangle would count as ink even on a face without an
                    // icon.
                    if (light < 3 * 100 && !(x >= picture.width() - corner && y >= picture.height() - corner))
                        ++drawn;
                }
            one.drawn = drawn;
            return true;
        });
    }
    // Run from the finished list; the exit code is not compared in this test, as the records below
    // carry its result.
    runSteps(*application, steps);
    application->release();
    for (size_t i = 0; i < tools.size(); ++i) {
        // Puts the tool's name into the messages of the checks below, which are otherwise the same
        // for the six tools.
        SCOPED_TRACE(tools[i]);
        // Ends the test at the first tool without a button, since its other two records then hold
        // just their starting values.
        ASSERT_TRUE(seen[i].found) << "the tool bar has no button of the tool";
        EXPECT_TRUE(seen[i].chosen) << "a click did not choose the tool";
        // A face without an icon has next to no dark pixels once bevel and corner are left out, so
        // a small minimum is enough and the exact shape of the icon does not matter.
        EXPECT_GE(seen[i].drawn, 20) << "the chosen button shows a blank face";
    }
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
