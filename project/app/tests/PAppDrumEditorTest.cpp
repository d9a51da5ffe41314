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
#include "framework/editors/GToolButton.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPendingConnections.h"
#include "devices/ui/PPortValue.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"
#include "midi/setup/PDrumMapFiles.h"
#include "midi/setup/PMidiValues.h"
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

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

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
    MDataNode* node = part->getNode();
    auto* viewer = openDrumEditors().front().unit->getDrumViewer();
    int32_t pitch = -1;
    for (int32_t e = 0; e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e));
            note && (pitch < 0 || viewer->rowOfPitch(note->getKey()) < viewer->rowOfPitch(pitch)))
            pitch = note->getKey();
    return pitch;
}

// The centre of a table's cell on the screen.
raster::Point cellCentre(UMatrixView* table, int32_t column, int32_t row)
{
    URect cell;
    EXPECT_TRUE(table->getCellRect(column, row, cell));
    // The cell is in the rows' own coordinates.
    UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    table->getMatrixClient()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

class DrumEditorInTheProgram : public AppTest {
protected:
    PApplication* startOnTheDrumDemo()
    {
        return startOnTheDemo([](const std::filesystem::path& folder, const std::string& project) {
            return assignDemoDrumMap(folder, project);
        });
    }
    static UWindow* modal() { return UDesktop::getDesktop()->getModalDialog(); }
    static bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }
    // The step that runs MIDI > "Drummap Setup..." once the project window is drawn.
    AppStep openTheSetupFromTheMidiMenu(PApplication* application)
    {
        return [this, application] {
            PArrangement* document = activeProjectOf(*application);
            if (!document || !scriptPlayed(host) || !drawn(projectWindowOf(document)))
                return false;
            EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Drummap Setup..."}));
            return true;
        };
    }
    // The drum map setup of the modal dialog once it is drawn and the input played; none
    // before.
    PDrumMapPanelController* drawnSetup()
    {
        UWindow* dialog = modal();
        if (!drawn(dialog) || !scriptPlayed(host))
            return nullptr;
        UWindowOwner* owner = dialog->getOwner();
        auto* setup = owner ? dynamic_cast<PDrumMapPanelController*>(owner->getOwnerObject()) : nullptr;
        EXPECT_NE(setup, nullptr) << "the modal dialog is the drum map setup";
        return setup;
    }
    void clickOk(PDrumMapPanelController* setup)
    {
        if (UControl* ok = controlOf(modal(), setup->findValue("ok", 0)))
            host.click(centreOf(*ok)).hold(300);
    }
    // A press on the table's channel cell of the row and a release over the menu's entry.
    void chooseChannel(UMatrixView* table, int32_t row, int32_t entry)
    {
        URect cell;
        EXPECT_TRUE(table->getCellRect(PDefaultDrumMapDef::kChannel, row, cell));
        UPoint corner(cell.left, cell.bottom);
        table->getMatrixClient()->localToGlobal(corner);
        auto* channels = new PMidiChannelValue();
        UMenu* menu = UOptionMenu::buildValueMenu(channels, nullptr);
        const raster::Point at = cellCentre(table, PDefaultDrumMapDef::kChannel, row);
        EXPECT_TRUE(scriptPopUpChoice(host, UPoint(at.h, at.v), corner, menu, entry));
        menu->release();
        channels->release();
        host.hold(200);
    }
};

TEST_F(DrumEditorInTheProgram, ADoubleClickOpensTheDrumEditorWhoseStrokeToolEntersANoteThatUndoTakesBack)
{
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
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
    auto history = [&] { return part->getRoot()->getActionProcessor(); };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProjectOf(*application);
                     part = importedMidiPart(document);
                     const URect shown = partOnDesktop(document, part);
                     if (!part || shown.isEmpty())
                         return false;
                     EXPECT_TRUE(openKeyEditors().empty());
                     host.hold(300).doubleClick(centreOf(shown)).hold(600);
                     return true;
                 },
                 [&] {
                     std::vector<OpenDrumEditor> editors = openDrumEditors();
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
                     if (!viewer || !viewer->getDrumMap())
                         return true;
                     // The list shows the map's 128 sounds with their names, in its order.
                     UMatrixView* list = editor.unit->getList();
                     EXPECT_EQ(list ? list->getRowCount() : 0, PDrumMap::kSoundCount);
                     auto* definition = list ? dynamic_cast<PDefaultDrumMapDef*>(list->getMatrixDef()) : nullptr;
                     CmStr name;
                     EXPECT_TRUE(definition && definition->cellText(PDefaultDrumMapDef::kInstrument, 0, name));
                     EXPECT_STRNE(name.text(), "") << "row 0 is a named sound";
                     // Every note is a diamond in the row of its pitch, centred on its start.
                     MEditContext* context = viewer->currentContext();
                     EXPECT_EQ(context ? context->getEvent() : nullptr, part);
                     MDataNode* node = part->getNode();
                     for (int32_t e = 0; context && e < node->getEventCount(); ++e)
                         if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e))) {
                             URect square;
                             EXPECT_TRUE(viewer->getEventRect(note, context, square));
                             EXPECT_EQ(square.getHeight(), 20);
                             EXPECT_EQ(square.top, 20 * viewer->rowOfPitch(note->getKey()));
                             int32_t shown = -1;
                             viewer->yToValue(square.top + square.getHeight() / 2, shown);
                             EXPECT_EQ(shown, note->getKey());
                         }
                     // The topmost row with a note is in view; the wheel brings the others up.
                     URect visible;
                     viewer->getVisibleRect(visible);
                     EXPECT_LT(PDrumViewer::rowTop(viewer->rowOfPitch(lowestNote(part)), viewer->rowHeight()),
                               visible.bottom);
                     scrolledFrom = visible.top;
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
                     if (!played() || visible.top == scrolledFrom || !editor.window->getInvalidArea().isEmpty())
                         return false;
                     // From the list's top down: the tool bar's read-outs follow the pointer.
                     const URect frame = editor.window->getFrame();
                     const URect shown(frame.left, onDesktop(*editor.unit->getList()).top, frame.right, frame.bottom);
                     expectGolden(cropped(host.server().composite(), shown), LUMETRA_APP_TEST_DATA,
                                  "drum-editor-demo-part");
                     // The stroke tool from the tool bar.
                     strokeButton = toolButtonOf(editor.window, "PStrokeTool");
                     EXPECT_NE(strokeButton, nullptr) << "the tool bar offers the stroke tool";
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
                     GTool* tool = viewer->getTool();
                     EXPECT_TRUE(tool && std::string(tool->getIdentifier()) == "Stroke Tool");
                     // A click on no note in the third row the display shows.
                     URect visible;
                     viewer->getVisibleRect(visible);
                     row = PDrumViewer::rowAt(visible.top, viewer->rowHeight()) + 2;
                     pitch = viewer->pitchAtRow(row);
                     notesBefore = rowNotes(part, pitch).size();
                     entries = history()->countUndoActions();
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
                     const std::vector<MMidiNote*> notes = rowNotes(part, pitch);
                     EXPECT_EQ(notes.size(), notesBefore + 1) << "one note entered in the row";
                     EXPECT_EQ(editor.unit->getSelectedRow(), row) << "the press selected its row in the list";
                     EXPECT_EQ(history()->countUndoActions(), entries + 1);
                     GAction* last = history()->getUndoAction();
                     EXPECT_STREQ(last ? last->getDescription().text() : "", "Insert Notes");
                     return true;
                 },
                 [&] {
                     // The Edit menu names the step it undoes.
                     if (strokeButton) {
                         EXPECT_TRUE(host.scriptMenuChoice({"Edit", "Undo Insert Notes"}));
                     }
                     return true;
                 },
                 [&] {
                     if (!strokeButton)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(rowNotes(part, pitch).size(), notesBefore) << "undo took the note back";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The MIDI menu's "Drummap Setup..." opens the setup on the project's maps without a track:
// "Assign" is disabled; "New Map" adds "Empty Map" of 128 sounds to the pool, listed and
// current, with its row open for a name typed at once, and OK closes the setup with the map
// kept.
TEST_F(DrumEditorInTheProgram, TheMidiMenusDrummapSetupListsTheMapsAndNewMapAddsAnEmptyOne)
{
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
                     if (!pool)
                         return true;
                     // The menu is scripted once the project window is up and drawn.
                     UWindow* window = projectWindowOf(document);
                     if (!played() || !drawn(window))
                         return false;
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
                     if (!setup)
                         return true;
                     const std::vector<std::string> titles = visibleWindowTitles(host);
                     EXPECT_NE(std::find(titles.begin(), titles.end(), "Drummap Setup"), titles.end());
                     EXPECT_EQ(setup->getMapList()->getCount(), mapsBefore);
                     EXPECT_EQ(setup->getSoundTable()->getRowCount(), PDrumMap::kSoundCount);
                     EXPECT_FALSE(setup->findValue("assign", 0)->isEnabled()) << "no track to assign to";
                     UControl* assign = controlOf(dialog, setup->findValue("assign", 0));
                     EXPECT_TRUE(assign && !assign->isEnabled());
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
                     if (!played() || pool->countMaps() == mapsBefore)
                         return false;
                     EXPECT_EQ(pool->countMaps(), mapsBefore + 1);
                     PDrumMap* made = pool->getMapAt(pool->countMaps());
                     EXPECT_STREQ(made->getName(), "Empty Map");
                     EXPECT_EQ(setup->getCurrentMap(), made) << "the new map is current";
                     EXPECT_EQ(setup->getMapList()->getCount(), mapsBefore + 1);
                     EXPECT_EQ(setup->getMapList()->getSelection(), mapsBefore);
                     EXPECT_NE(setup->getMapList()->getCellEditor(), nullptr) << "the new row opens for renaming";
                     host.type("Rock\r").hold(200);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_STREQ(pool->getMapAt(pool->countMaps())->getName(), "Rock") << "typed at once, it names the map";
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
    PApplication* application = startOnTheDrumDemo();
    ASSERT_NE(application, nullptr);
    OpenDrumEditor editor;
    MMidiTrack* track = nullptr;
    PDrumMapValue* choice = nullptr;
    UControl* menu = nullptr;
    PDrumMapPanelController* setup = nullptr;
    auto played = [&] { return scriptPlayed(host); };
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
                     if (!menu || !track || !track->getDrumMap())
                         return true;
                     EXPECT_EQ(choice->getValue(), choice->getPool()->positionOfDrumMap(track->getDrumMap()));
                     EXPECT_GT(choice->getValue(), 0);
                     EXPECT_EQ(columns(), 9);
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, 0));
                     return true;
                 },
                 [&] {
                     if (!menu)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(track->getDrumMap(), nullptr) << "\"No Drummap\" took the map off";
                     EXPECT_EQ(editor.unit->getTrackDrumMap(), nullptr);
                     EXPECT_EQ(choice->getValue(), 0);
                     EXPECT_EQ(columns(), 4) << "the GM names in the sound list's columns";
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
                     EXPECT_EQ(choice->getValue(), 0) << "the choice stays as it was";
                     if (!setup)
                         return true;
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
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPanelController* setup = nullptr;
    PPort* loop = nullptr;
    std::vector<std::vector<uint8_t>> heard;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProjectOf(*application);
                     if (!document || !played() || !drawn(projectWindowOf(document)))
                         return false;
                     PDevice* system = PStudio::getStudio()->findDeviceByName("MIDI System");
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
                     for (int32_t v = 0; output && v <= output->getMax() && entry < 0; ++v) {
                         CmStr shown;
                         output->getStringForValue(v, shown);
                         if (std::string(shown.text()) == "Loop 1")
                             entry = v - output->getMin();
                     }
                     EXPECT_GT(entry, 0) << "the menu lists the interface's port";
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
                     EXPECT_TRUE(device && device->getDefaultOutput()->isConnectedTo(loop))
                         << "the chosen port is the standard port";
                     midi.clearCaptures();
                     host.press(cellCentre(setup->getSoundTable(), PDefaultDrumMapDef::kPlay, 0)).hold(200).release().hold(200);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     midi.pump();
                     heard.clear();
                     for (const auto& capture : midi.captured(hardware.destination))
                         heard.push_back(capture.bytes);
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
                     FDefaults* settings = FDefaultPool::getSection(PDrumMapPanelController::kSettingsSection,
                                                                    PDrumMapPanelController::kSettingsVersion, false);
                     EXPECT_NE(settings, nullptr);
                     if (settings) {
                         EXPECT_STREQ(settings->getString(PDrumMapPanelController::kStandardDeviceKey), "MIDI System");
                         EXPECT_STREQ(settings->getString(PDrumMapPanelController::kStandardPortKey), "Loop 1");
                     }
                     EXPECT_EQ(PStudio::getStudio()->findDeviceOfClass("PDrumMapSetupDevice"), nullptr)
                         << "the setup's device leaves the studio with it";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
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
    auto sound = [&](int32_t pitch) { return map->getSoundForNote(pitch, PDrumMap::kModePitch); };
    // The cell of the first row (the GM map's bass drum, 36) clicked and the text typed.
    auto edit = [&](int32_t column, const char* text) {
        host.click(cellCentre(setup->getSoundTable(), column, 0)).hold(200).type(text).hold(200);
    };
    runSteps(*application,
             {
                 openTheSetupFromTheMidiMenu(application),
                 [&] {
                     UWindow* dialog = modal();
                     setup = drawnSetup();
                     if (!setup)
                         return false;
                     map = setup->getCurrentMap();
                     EXPECT_TRUE(map && map->getPitchAtRow(0) == 36);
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
                     EXPECT_STREQ(sound(38)->name.text(), "Acoustic Snare") << "only the clicked row";
                     edit(PDefaultDrumMapDef::kINote, "38\r");
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     if (!played())
                         return false;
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
                     EXPECT_EQ(map->getPitchAtRow(0), 41) << "the dragged row is on top";
                     EXPECT_EQ(map->getPitchAtRow(1), 36);
                     EXPECT_EQ(map->getPitchAtRow(5), 40) << "the rows above it moved down by one";
                     EXPECT_EQ(setup->getSoundTable()->getFirstSelectedRow(), 0) << "the selection moved with it";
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
    std::string project;
    PApplication* application = startOnTheDemo([&](const std::filesystem::path& folder, const std::string& made) {
        project = made;
        return assignDemoDrumMap(folder, made);
    });
    ASSERT_NE(application, nullptr);
    int32_t chosen = -1;
    int32_t maps = 0;
    CmStr chosenName;
    // Double-clicks the imported part; true once asked.
    auto openTheEditor = [&] {
        PArrangement* document = activeProjectOf(*application);
        MMidiPartEvent* part = importedMidiPart(document);
        const URect shown = partOnDesktop(document, part);
        if (!part || shown.isEmpty())
            return false;
        host.hold(300).doubleClick(centreOf(shown)).hold(600);
        return true;
    };
    auto drawnEditor = [&]() -> MDrumEditController* {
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
                     maps = choice->getPool()->countDrumMaps();
                     EXPECT_GE(maps, 2) << "the new project's map and the one lumetra-cli loaded";
                     const int32_t loaded = choice->getPool()->positionOfDrumMap(track->getDrumMap());
                     chosen = loaded == 1 ? 2 : 1;
                     EXPECT_TRUE(scriptOptionMenuChoice(host, menu, choice, chosen));
                     return true;
                 },
                 [&] {
                     if (chosen < 0)
                         return true;
                     if (!scriptPlayed(host))
                         return false;
                     PDrumMap* map = choice->getPool()->getDrumMapAt(chosen);
                     EXPECT_EQ(track->getDrumMap(), map) << "the choice gave the track the map";
                     if (map)
                         chosenName = map->getName();
                     return host.scriptMenuChoice({"File", "Save"});
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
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
    startProgramState();
    application = new PApplication();
    application->setStartupProjects({project});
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
                     PDrumMap* map = value->getPool()->getDrumMapAt(chosen);
                     EXPECT_TRUE(map && reopened->getDrumMap() == map) << "the track keeps the chosen map";
                     EXPECT_STREQ(map ? map->getName() : "", chosenName.text());
                     EXPECT_EQ(value->getValue(), chosen) << "the editor's choice shows it";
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
    const std::string file = (folders.root() / "Remote.drm").string();
    {
        PDrumMap* map = PDrumMap::makeGMMap();
        map->setName("Remote Kit");
        PortReference missing;
        missing.initDevicePort("Missing Synth", "In 1");
        ASSERT_TRUE(map->addPort(missing));
        PDrumMapEntry sound = *map->getSoundForNote(36, PDrumMap::kModePitch);
        sound.portIndex = map->getPortCount() - 1;
        map->setSound(36, sound);
        std::string error;
        ASSERT_TRUE(writeDrumMapFile(*map, file, error)) << error;
        map->release();
    }
    dialogs::ScriptedDialogs files;
    dialogs::DialogBackend& previous = dialogs::backend();
    dialogs::setBackend(&files);
    PDrumMapPanelController* setup = nullptr;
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
                     files.choose({file});
                     host.click(centreOf(*load)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     auto* asking = dynamic_cast<PPendingConnectionsDialog*>(modal());
                     if (!played() || !drawn(asking))
                         return false;
                     pending = asking->getDefinition()->getRowCount();
                     host.key(ui::kKeyEscape).hold(300);
                     return true;
                 },
                 [&] {
                     if (!setup)
                         return true;
                     UWindow* dialog = modal();
                     if (!played() || !dialog || dialog->isA("PPendingConnectionsDialog") || !drawn(dialog))
                         return false;
                     PDrumMap* current = setup->getCurrentMap();
                     EXPECT_STREQ(current ? current->getName() : "", "Remote Kit") << "the loaded map is current";
                     const PDrumMapEntry* sound = current ? current->getSoundForNote(36, PDrumMap::kModePitch) : nullptr;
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
    dialogs::setBackend(&previous);
    EXPECT_EQ(pending, 1) << "the missing port is the one connection to resolve";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The setup's channel cell pops up the channel menu at its lower left: a channel chosen goes
// to the clicked row only, from "ANY" (the event's own channel) to 16.
TEST_F(DrumEditorInTheProgram, TheSetupsChannelMenuSetsTheClickedRowsChannel)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PDrumMapPanelController* setup = nullptr;
    PDrumMap* map = nullptr;
    auto played = [&] { return scriptPlayed(host); };
    auto channelOf = [&](int32_t row) { return map->getSoundForNote(map->getPitchAtRow(row), PDrumMap::kModePitch)->channel; };
    auto choose = [&](int32_t row, int32_t entry) { chooseChannel(setup->getSoundTable(), row, entry); };
    runSteps(*application,
             {
                 openTheSetupFromTheMidiMenu(application),
                 [&] {
                     setup = drawnSetup();
                     if (!setup)
                         return false;
                     map = setup->getCurrentMap();
                     EXPECT_NE(map, nullptr);
                     if (!map)
                         return true;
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
                     EXPECT_EQ(channelOf(1), 4) << "the row clicked before kept its channel";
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
                     EXPECT_TRUE(definition && definition->cellText(PDefaultDrumMapDef::kChannel, 0, shown));
                     EXPECT_STREQ(shown.text(), "16") << "the cell shows the chosen channel";
                     clickOk(setup);
                     return true;
                 },
                 [&] { return !map || (played() && !modal()); },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
