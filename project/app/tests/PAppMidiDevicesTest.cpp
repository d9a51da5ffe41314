// The installed MIDI devices on the real application: the file "Midi Devices" in the
// settings folder is read when the studio activates at start and written back when it
// deactivates at quit, the Devices menu lists the device manager, and the device browser,
// opened by a key the user gives it in Key Commands, shows each installed device with its
// channel nodes.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/MidiDeviceScenes.h"

#include "devices/core/PMidiEvent.h"
#include "devices/browser/PDeviceTreeController.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GCommandEditor.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"
#include "framework/UValueProxy.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "editors/eventframework/MEventController.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "ui/controls/UControl.h"
#include "model/MTrackEvent.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "devices/midi/views/PMidiDeviceSetupWindow.h"
#include "devices/midi/editors/PAddMidiPresets.h"
#include "devices/midi/editors/PMidiPresetEditor.h"
#include "devices/midi/editors/PPresetBankEditor.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "midi/io/PMidiRomBank.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UOptionMenu.h"
#include "devices/core/PPresetBank.h"
#include "midi/devicemanager/PSoundScript.h"
#include "platform/dialogs/TextPrompt.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UDialog.h"
#include "midi/io/PMidiParameterDevice.h"
#include "persistence/archives/SettingsFile.h"
#include "project/app/PApplication.h"
#include "devices/browser/PPresetChoice.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "project/trackpanels/PMidiPresetChoice.h"
#include "project/trackpanels/PMidiTrackController.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A file that cannot be opened reads as an empty string, the same as an empty file, so a caller
// comparing contents has to know that one side is not empty. Binary mode keeps the bytes as they
// are on disk.
std::string bytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class AppMidiDevices : public AppTest {};

// Writes a device file, lets the program start and quit, and compares the file's bytes before and
// after. What the running program knew is copied into locals, because the manager and the studio
// are looked at during the run and the checks come after the release.
TEST_F(AppMidiDevices, TheInstalledDevicesComeFromTheirFileAndGoBackToItOnQuit)
{
    const std::string path = settingsFilePath(PMidiDeviceManager::kFileName, FProgramType::kBrevantBin);
    ASSERT_FALSE(path.empty());
    auto* application = new PApplication();
    // The file is written before the run starts, so that the studio finds it when it activates.
    // The returned contents must not be empty, or the last comparison could pass with two missing
    // files.
    const std::string stored = writeSynthDevices();
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(MidiFilterRegistry::get()->getFilterCount(), 112);

    // The counts start at -1, a value no real count has, so a callback that did not run or stopped
    // early shows up as a failed expectation.
    int32_t devices = -1, outputs = -1;
    bool listed = false;
    runApplication(*application, 3, [&] {
        PMidiDeviceManager* manager = PMidiDeviceManager::get();
        ASSERT_NE(manager, nullptr);
        devices = manager->getDeviceCount();
        outputs = devices > 0 ? manager->getDevice(0)->getNumOutputs() : -1;
        PStudio* studio = PStudio::getStudio();
        ASSERT_NE(studio, nullptr);
        // The panel makers are asked by index until one carries the name; once `listed` is true
        // the `||` skips the remaining lookups.
        for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i) {
            CmStr name;
            listed = listed || (studio->getPanelMakerName(i, name) && name.compare("MIDI Device Manager") == 0);
        }
    });
    application->release();
    EXPECT_EQ(devices, 1);
    EXPECT_EQ(outputs, 1);
    EXPECT_TRUE(listed);
    // Compared after the release, since quitting is what writes the file. Byte equality also
    // covers the order and the format of what is stored, not just the devices.
    EXPECT_EQ(bytesOf(path), stored) << "written back as it was read";
}

// The F3 key of the host keyboard.
constexpr uint8_t kKeyF3 = 0x63;

// The menu entry of a value's menu (counted from its first) that shows the text; -1 for none.
TEST_F(AppMidiDevices, TheMixerStripsOutputMenuSendsAMidiTrackToAnInstalledDeviceOnTheChannelChosen)
{
    // Follows one routing from end to end: the stored device goes to a loopback port, the track
    // goes to the device by way of the mixer's menus, and a note from a second loopback has to
    // come out at the first on the chosen channel.
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    // The two loopbacks have separate parts: `hardware` records what the device sends out, and
    // `keyboard` is the source the test plays its note from. It is the first one that carries the
    // name "Loop 1" used for the routing.
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    const midi::VirtualMidi::Loopback keyboard = midi.addLoopback();
    // One device whose root sends to the system interface's "Loop 1".
    ASSERT_FALSE(writeSynthDevices([](PMidiParameterDevice& synth) {
                     synth.getRoot()->getRouting().initDevicePort("MIDI System", "Loop 1");
                     synth.getRoot()->getRouting().index = -1;
                 }).empty());

    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    // Results are gathered here while the program runs and checked after its release. The starting
    // values all differ from the expected ones, so a callback cut short by an ASSERT cannot look
    // like a success.
    bool deviceRouted = false, trackRouted = false;
    std::string shownPort;
    int32_t chosenChannel = -2;
    std::vector<std::vector<uint8_t>> heard;
    std::optional<raster::PixelMap> menuShown;
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        PMidiDeviceManager* manager = PMidiDeviceManager::get();
        PStudio* studio = PStudio::getStudio();
        ASSERT_NE(document, nullptr);
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(studio, nullptr);
        ASSERT_EQ(manager->getDeviceCount(), 1);
        PMidiParameterDevice* device = manager->getDevice(0);
        PDevice* system = studio->findDeviceByName("MIDI System");
        // A missing interface and a missing port both end as a null socket, so the one check below
        // covers the two cases.
        PPort* socket = system ? system->findInput("Loop 1") : nullptr;
        ASSERT_NE(socket, nullptr);
        deviceRouted = device->getOutput(0)->isConnectedTo(socket);
        PMidiChannel* channel = midiChannelOf(document);
        ASSERT_NE(channel, nullptr);
        ASSERT_TRUE(host.runUntilIdle());

        // F3: the mixer's strip of the track's channel has the output and channel menus.
        host.key(kKeyF3);
        ASSERT_TRUE(host.runUntilIdle());
        PTrackMixerDevice* mixer = PTrackMixerDevice::get();
        auto* mixerWindow = mixer && mixer->getMixerWindow() ? dynamic_cast<UView*>(mixer->getMixerWindow()->getWindowObject())
                                                             : nullptr;
        ASSERT_NE(mixerWindow, nullptr) << "F3 opens the mixer";
        // The control is found by the value it shows: `controlOf` gets the channel's own value
        // object, so this has to be the very object the strip was built on and not another one
        // with equal contents.
        UValue* ports = &channel->getOutputValue();
        UValue* channels = channel->getValue("channel");
        ASSERT_NE(channels, nullptr);
        UControl* outputMenu = controlOf(mixerWindow, ports);
        UControl* channelMenu = controlOf(mixerWindow, channels);
        ASSERT_NE(outputMenu, nullptr) << "the MIDI strip's output menu";
        ASSERT_NE(channelMenu, nullptr) << "the MIDI strip's channel menu";
        EXPECT_STREQ(outputMenu->getClassName(), "PPortMenu");

        // The output menu offers the device's port with the hardware behind it.
        // (The proxy's rows are its port value's.)
        auto* rows = dynamic_cast<PPortValue*>(channel->getOutputValue().getTarget());
        ASSERT_NE(rows, nullptr);
        const int32_t portEntry = entryShowing(rows, "Synth (Loop 1)");

        // The entry has to be above 0, not just found: entry 0 is "Not Connected", and choosing it
        // would leave the track without a device.
        ASSERT_GT(portEntry, 0) << "the output menu lists the installed device";
        // The menu as it first shows, over the mixer window and the rows below it (it hangs
        // past the window's bottom edge).
        UPoint corner(0, 0);
        // `localToGlobal` changes the point in place from the window's own coordinates to the
        // screen's, which is what the crop from the composite needs.
        mixerWindow->localToGlobal(corner);
        host.server().setMenusShownHook([&] {
            // The hook can run several times while a menu is open; the first picture is kept,
            // taken before the scripted mouse has moved on to an entry.
            if (!menuShown)
                menuShown = croppedPicture(host.server().composite(), corner.x, corner.y, mixerWindow->getWidth(),
                                           mixerWindow->getHeight() + 60);
        });
        ASSERT_TRUE(scriptOptionMenuChoice(host, outputMenu, ports, portEntry));
        ASSERT_TRUE(host.runUntilIdle());
        // The hook refers to locals of this callback, such as `corner`, so it has to be taken off
        // before the callback returns.
        host.server().setMenusShownHook(nullptr);
        // Deferred change notices are delivered now, so that the connection and the port's text
        // are read after everything depending on the choice has been told of it.
        FDependencies::getTable().flushDeferred(nullptr);
        trackRouted = channel->getChannelOutput()->isConnectedTo(device->getInput(0));
        CmStr shown;
        ports->getString(shown);
        // The closed menu shows the bare device name, "Synth", while its entry in the open list
        // reads "Synth (Loop 1)". The two texts are therefore checked separately.
        shownPort = shown.text();
        // Channel 3: the menu lists "Any" before channel 1.
        ASSERT_TRUE(scriptOptionMenuChoice(host, channelMenu, channels, 2 - channels->getMin()));
        // Channel values count from 0, so channel 3 is value 2, and the menu entry is its distance
        // from the minimum. With "Any" as the value -1, the entry is 2 - (-1) = 3, behind "Any",
        // channel 1 and channel 2.
        ASSERT_TRUE(host.runUntilIdle());
        chosenChannel = channels->getValue();

        // With the track monitoring, a key played on the keyboard goes through the track to
        // the device and on to its hardware, on the track's channel.
        UWindow* window = projectWindowOf(document);
        PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(window);
        ASSERT_NE(unit, nullptr);
        UControl* monitor = nullptr;
        // The first three rows are searched for the track that plays on the channel routed above.
        // The monitor switch has to belong to that track, or the injected note would not take the
        // route under test.
        for (int32_t row = 0; unit->getControlList() && row < 3 && !monitor; ++row) {
            PTrackControls* controls = unit->getControlList()->getControls(row);
            auto* track = controls ? dynamic_cast<MMidiTrackEvent*>(controls->getTrackEvent()) : nullptr;
            MEventController* controller = track && track->getMidiTrack() && track->getMidiTrack()->getChannel() == channel
                                               ? MEventController::of(track)
                                               : nullptr;
            monitor = controller ? controlOf(controls, controller->findValue("monitor")) : nullptr;
        }
        ASSERT_NE(monitor, nullptr) << "the track's row has its monitor switch";
        host.click(centreOf(monitor));
        ASSERT_TRUE(host.runUntilIdle());
        // Whatever the menu choices sent to the port is dropped here, because the check at the end
        // expects the note to be the one message captured.
        midi.clearCaptures();
        // A note-on for key 60 at velocity 100 on channel 1. The low four bits of the status byte
        // are the channel, so after passing the track on channel 3 it has to arrive as 0x92 with
        // the same two data bytes.
        const uint8_t key[] = {0x90, 60, 100};
        midi.inject(keyboard.source, midi::currentHostTime(), key, sizeof key);
        // Pumped before and after the idle run: the first lets the injected note in, the second
        // hands on what the program sent while it was working.
        midi.pump();
        ASSERT_TRUE(host.runUntilIdle());
        midi.pump();
        for (const auto& capture : midi.captured(hardware.destination))
            heard.push_back(capture.bytes);
    });
    application->release();
    EXPECT_TRUE(deviceRouted) << "the stored routing connects the device's output";
    EXPECT_TRUE(trackRouted) << "the chosen entry connects the track to the device";
    EXPECT_EQ(shownPort, "Synth");
    EXPECT_EQ(chosenChannel, 2);
    // The whole list is compared, so a second copy of the note, or the note passed on unchanged on
    // channel 1, fails as well.
    EXPECT_EQ(heard, (std::vector<std::vector<uint8_t>>{{0x92, 60, 100}}));
    // ASSERT rather than EXPECT, because the next statement dereferences the optional.
    ASSERT_TRUE(menuShown.has_value()) << "the output menu never opened";
    // The track's strip's menu: "Not Connected", the device with its hardware, the interface's ports.
    expectGolden(*menuShown, LUMETRA_APP_TEST_DATA, "midi-strip-output-menu-open");
}

// Kept outside the test because the panel opener is a plain function and cannot capture a local.
// The value outlives a test, so the test sets it to 0 before it starts.
int32_t gSetupRequests = 0;

// Stands in for the opener of the setup window: it counts the request and returns null, so no
// window comes up.
UView* countSetupRequest(PMidiDeviceManager&)
{
    ++gSetupRequests;
    return nullptr;
}

TEST_F(AppMidiDevices, TheDevicesMenusDeviceManagerAsksTheManagerForItsSetupWindow)
{
    folders.installProgramSkin();
    auto* application = new PApplication();
    gSetupRequests = 0;
    // The program's own opener comes back afterwards: later programs of the process open
    // the setup window with it.
    const PMidiDeviceManager::PanelOpener opener = PMidiDeviceManager::setPanelOpener(&countSetupRequest);
    // A step that returns false is run again later, and one that returns true hands over to the
    // next. Input is therefore scripted right before a step returns true; scripted any earlier, it
    // would be sent again at each retry.
    runSteps(*application, {[&] {
                                if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                                    return false;
                                return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
                            },
                            [&] { return gSetupRequests > 0; }});
    application->release();
    // Put back after the release, so that the counting opener covers the whole life of this
    // application, including its quit.
    PMidiDeviceManager::setPanelOpener(opener);
    // The second step ends as soon as the count is above 0; this check is the one that catches a
    // menu choice handled twice.
    EXPECT_EQ(gSetupRequests, 1);
}

// Goes through the key editor the way a user does: category, command, key entry, Assign, closing
// the dialog, and then the new shortcut itself. Each click waits until the program shows the
// effect of the one before, because the next list or button depends on it.
TEST_F(AppMidiDevices, AKeyGivenInKeyCommandsOpensTheDeviceBrowserOverTheInstalledDevice)
{
    folders.installProgramSkin();
    auto* application = new PApplication();
    ASSERT_FALSE(writeSynthDevices().empty());
    uint8_t code = 0;
    bool shift = false;
    // The same key in two forms: `code` is the host key that gets pressed, and `browserKey` is the
    // program's description of it, used for lookups and for comparing the text shown.
    ASSERT_TRUE(ui::keyCodeForCharacter('j', code, shift));
    const UKeyCode browserKey('J', 0, UKeyCode::kCommand);
    GCommandEditorView* keys = nullptr;
    // A row still at -1 after its lookup means the name was not listed. That has been reported by
    // then, and the later steps return true at once, so the run ends instead of waiting for a
    // click that was not made.
    int32_t devicesRow = -1, browserRow = -1;
    bool listed = false, keyWasFree = false, shown = false;
    std::vector<std::string> rows;
    raster::PixelMap picture;
    runSteps(*application,
             {[&] {
                  if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                      return false;
                  listed = !host.menuPoints({"Devices", "MIDI Device Manager"}, true).empty();
                  std::vector<GKeyCommand*> taken;
                  // Asked before the editor opens: a key that already belonged to another command
                  // would make the later key press prove nothing about the new assignment.
                  keyWasFree = !GCommandManager::instance().findAssignmentByKey(browserKey, taken);
                  return host.scriptMenuChoice({"File", "Key Commands..."});
              },
              [&] {
                  // The editor's categories list "Devices", whose commands list the browser's.
                  auto* editor = dynamic_cast<GCommandEditor*>(UDesktop::getDesktop()->getModalDialog());
                  // Kept for the following steps, which use it while the dialog is open. The step
                  // that closes the dialog is the last to need it.
                  keys = editor ? editor->getEditorView() : nullptr;
                  if (!keys)
                      return false;
                  devicesRow = rowOf(*keys->getCategoriesList(), "Devices");
                  EXPECT_GE(devicesRow, 0);
                  if (devicesRow >= 0)
                      host.click(centreOfRow(*keys->getCategoriesList(), devicesRow)).hold(300);
                  return true;
              },
              [&] {
                  if (devicesRow < 0)
                      return true;
                  // The command list follows the chosen category, so "Open Device Browser" is
                  // looked up after the click on the category has taken effect.
                  if (keys->getCategoryRow() != devicesRow)
                      return false;
                  browserRow = rowOf(*keys->getCommandsList(), "Open Device Browser");
                  EXPECT_GE(browserRow, 0);
                  if (browserRow >= 0)
                      host.click(centreOfRow(*keys->getCommandsList(), browserRow)).hold(300);
                  return true;
              },
              [&] {
                  if (browserRow < 0)
                      return true;
                  if (keys->getCommandRow() != browserRow)
                      return false;
                  // The click gives the entry the keyboard; the key is pressed after a pause, so
                  // it is recorded by the entry as text and not run as a shortcut.
                  host.click(centreOf(keys->getKeyEntry())).hold(200).key(code, ui::kCommand).hold(300);
                  return true;
              },
              [&] {
                  if (browserRow < 0)
                      return true;
                  // The entry shows the key as the editor names it.
                  if (keys->getEntryKey().getText(true) != browserKey.getText(true))
                      return false;
                  // Assign is clicked once the entry shows the key. An earlier click would find
                  // the entry without it.
                  host.click(centreOf(keys->getButton(GCommandEditorView::kTagAssign))).hold(300);
                  return true;
              },
              [&] {
                  if (browserRow < 0)
                      return true;
                  auto* editor = dynamic_cast<GCommandEditor*>(UDesktop::getDesktop()->getModalDialog());
                  // The command's keys list the assigned one.
                  const std::vector<std::string> given = keys->keyTexts();
                  // The key has to be in the command's list before the dialog is closed, since
                  // closing it takes the view that is being read with it.
                  if (!editor || std::find(given.begin(), given.end(), browserKey.getText(true)) == given.end())
                      return false;
                  host.click(centreOf(editor->getButton(1))).hold(300);
                  return true;
              },
              [&] {
                  // A modal dialog keeps the keyboard to itself, so the shortcut waits until the
                  // dialog has gone.
                  if (UDesktop::getDesktop()->getModalDialog())
                      return false;
                  host.hold(100).key(code, ui::kCommand).hold(300);
                  return true;
              },
              [&] {
                  PDeviceTreeController* unit = deviceBrowserUnit();
                  if (!unit || !deviceBrowserWindow()->isShown())
                      return false;
                  // Index 0 is the one device written to the file above. The result is kept and
                  // checked after the run, together with the rows.
                  shown = showInstalledDevice(unit, PMidiDeviceManager::get(), 0);
                  return true;
              },
              [&] {
                  UWindow* window = deviceBrowserWindow();
                  // The rows and the picture are both taken once nothing is left to redraw, so
                  // that they show the same state of the browser.
                  if (!window || !window->getInvalidArea().isEmpty())
                      return false;
                  rows = deviceBrowserRows(deviceBrowserUnit());
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
                  return true;
              }});
    application->release();
    EXPECT_TRUE(listed) << "the Devices menu offers the device manager";
    EXPECT_TRUE(keyWasFree);
    EXPECT_TRUE(shown) << "the browser lists the manager, its device and the device's root";
    std::vector<std::string> channels;
    // The names run from "Channel 1" to "Channel 16", one for each MIDI channel, and the order of
    // the rows counts as well.
    for (int32_t channel = 1; channel <= 16; ++channel)
        channels.push_back("Channel " + std::to_string(channel));
    EXPECT_EQ(rows, channels);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "midi-device-browser");
}

// Searches depth first: the root itself, then each child with everything below it, so the first
// match in drawing-tree order wins. A null root gives null, because the cast fails and the list of
// children stays empty.
template <class T> T* findViewOf(UView* root)
{
    if (auto* found = dynamic_cast<T*>(root))
        return found;
    std::vector<UView*> children;
    if (root)
        root->getChildren(children);
    for (UView* child : children)
        if (T* found = findViewOf<T>(child))
            return found;
    return nullptr;
}

// Once the setup window shows: its controller, and a click on its "Add Device".
bool clickAddDevice(ui::UiTestHost& host, PMidiDeviceSetupController*& controller)
{
    // Returns false without touching `controller` or the mouse while the window is not up, which
    // lets a step simply return this result and be asked again.
    UWindow* window = setupWindow();
    if (!window || !window->isShown())
        return false;
    // The window's owner object is taken to be the setup controller without a runtime check; this
    // holds for the window `setupWindow` returns and not for windows in general.
    controller = static_cast<PMidiDeviceSetupController*>(window->getOwner()->getOwnerObject());
    host.click(centreOf(controlOf(window, controller->getValue("addDevice")))).hold(300);
    return true;
}

// The dialog "Add Midi Device": the row of the text clicked, then OK; false while it is not open.
bool chooseInAddDialog(ui::UiTestHost& host, const char* rowText, std::vector<std::string>* rows = nullptr)
{
    UModalDialog* dialog = nullptr;
    UStringList* list = modalDialogList(dialog);
    if (!list)
        return false;
    // The rows are gathered in the same pass that clicks, after the check for an open dialog, so a
    // caller that polls gets each text once.
    for (int32_t row = 0; rows && row < list->getCount(); ++row)
        rows->push_back(list->getItem(row).text());
    const int32_t row = rowOf(*list, rowText);
    // EXPECT is needed here because ASSERT returns no value and this function has to return a
    // bool.
    EXPECT_GE(row, 0) << rowText;
    host.click(centreOfRow(*list, row)).hold(200);
    // The pause after the row's click lets the list take the selection before the dialog is
    // accepted with it.
    host.click(centreOf(dialog->getDefaultButton())).hold(300);
    return true;
}

// Adds a device from a script, renames it in its row and opens the manager a second time. The
// window ends in the state that the SDL twin builds, which is why the two can share a golden.
TEST_F(AppMidiDevices, TheDeviceManagerAddsADeviceFromAPatchNameScriptOfTheUsersFolder)
{
    folders.installProgramSkin();
    auto* application = new PApplication();
    UWindow* window = nullptr;
    PMidiDeviceSetupController* controller = nullptr;
    std::vector<std::string> scriptRows, deviceRows;
    raster::PixelMap picture;
    int32_t opened = 0, banks = 0, firstBankPresets = 0;
    std::string firstBank;
    runSteps(*application,
             {[&] {
                  if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                      return false;
                  // The script is in place before the setup window is asked for, so the dialog
                  // that "Add Device" opens can list it.
                  EXPECT_TRUE(writeSynthScript());
                  return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
              },
              [&] {
                  const bool clicked = clickAddDevice(host, controller);
                  // Remembered so that the last step can tell whether the second menu choice led
                  // back to this same window.
                  window = setupWindow();
                  return clicked;
              },
              [&] { return chooseInAddDialog(host, "Synth 9 (ACME)", &scriptRows); },
              [&] {
                  // The dialog has to be closed and the device installed: the double click goes to
                  // row 0 of the device list, which does not exist before that.
                  if (UDesktop::getDesktop()->getModalDialog() || PMidiDeviceManager::get()->getDeviceCount() < 1)
                      return false;
                  // The row's text edited in place renames the device.
                  host.hold(300).doubleClick(centreOfRow(*controller->getDeviceList(), 0)).hold(600);
                  // The return at the end of the text finishes the edit in the row; without it the
                  // new name would still be sitting in the edit field.
                  host.type("Lead\r").hold(300);
                  return true;
              },
              [&] {
                  // The name is read from the device and not from the row, which shows that the
                  // edit reached the data.
                  if (PMidiDeviceManager::get()->getDevice(0)->getName().compare("Lead") != 0)
                      return false;
                  // A second choice brings the open window forward instead of another.
                  return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
              },
              [&] {
                  if (!window->getInvalidArea().isEmpty())
                      return false;
                  // Comparing the pointers tells a window brought forward from a second one opened
                  // in its place.
                  opened = setupWindow() == window ? 1 : 0;
                  PMidiParameterDevice* device = PMidiDeviceManager::get()->getDevice(0);
                  banks = device->getBankCount();
                  firstBank = device->getBank(0)->getName().text();
                  firstBankPresets = device->getBank(0)->getPresetCount();
                  for (int32_t row = 0; row < controller->getDeviceList()->getCount(); ++row)
                      deviceRows.push_back(controller->getDeviceList()->getItem(row).text());
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
                  return true;
              }});
    application->release();
    // "Define New..." comes before the scripts, so with a single script in the folder the dialog
    // has exactly two rows.
    EXPECT_EQ(scriptRows, (std::vector<std::string>{"Define New...", "Synth 9 (ACME)"}));
    EXPECT_EQ(deviceRows, (std::vector<std::string>{"Lead"}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(banks, 2);
    EXPECT_EQ(firstBank, "Voices");
    // The bank counts one preset more than the script names in it, because "Off" is put in front
    // of "Piano" and "Strings".
    EXPECT_EQ(firstBankPresets, 3) << "Off, Piano, Strings";
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "midi-device-manager-window");
}

// The letter's key code, for the shortcuts.
uint8_t letterKey(char letter)
{
    // The shift state the lookup reports is dropped, so callers pass the lower-case letter. For a
    // character without a key the failure is recorded and 0 is returned.
    uint8_t code = 0;
    bool shift = false;
    EXPECT_TRUE(ui::keyCodeForCharacter(uint8_t(letter), code, shift)) << letter;
    return code;
}

// A device setup file from someone else whose channel node lists itself among its children:
// MIDI Device Manager > Import..., a click on the file in the program's file dialog and OK
// neither crash the program nor offer or install anything; a sound file imported the same
// way afterwards is offered and installed.
TEST_F(AppMidiDevices, ImportingASetupFileWhoseNodesMakeACycleInstallsNothing)
{
    // The file with the cycle and the ordinary one take the same path through the same dialogs.
    // The second import is what gives the first its meaning: it shows that the clicks do reach the
    // import, so nothing being offered is the file's doing.
    folders.installProgramSkin();
    // The file dialog starts in the home folder: the test's own.
    const char* home = std::getenv("HOME");
    // Copied into a string of its own, because the pointer from `getenv` need not stay valid once
    // `setenv` changes the variable.
    const std::optional<std::string> savedHome = home ? std::optional<std::string>(home) : std::nullopt;
    const std::filesystem::path setups = folders.root() / "home";
    std::filesystem::create_directories(setups);
    ::setenv("HOME", setups.c_str(), 1);
    // Builds a setup file with three nested objects: the device, its root node with ID 2, and a
    // channel node with ID 3. The argument goes inside the channel node, so the two files differ
    // in that one place.
    const auto setupOf = [](const char* firstChannelChildren) {
        return std::string("<MidiDevices>\n<list name=\"Devices\" type=\"obj\">\n"
                           "<obj class=\"PMidiParameterDevice\" ID=\"1\"><string name=\"Name\" value=\"Synth\"/>\n"
                           "<list name=\"Children\" type=\"obj\"><obj class=\"PMidiDeviceNode\" ID=\"2\">\n"
                           "<string name=\"Name\" value=\"Synth\"/><list name=\"Children\" type=\"obj\">\n"
                           "<obj class=\"PMidiDeviceNode\" ID=\"3\"><string name=\"Name\" value=\"Channel 1\"/>") +
               firstChannelChildren +
               "<int name=\"DefChannel\" value=\"0\"/><int name=\"IsChannelNode\" value=\"1\"/></obj>\n"
               "</list></obj></list></obj></list></MidiDevices>\n";
    };
    // The extra list refers to ID 3 from inside the object with ID 3, which makes the channel node
    // its own child. The temporary stream is closed at the end of the statement, so the file is
    // complete before the program starts.
    std::ofstream(setups / "cycle.xml") << setupOf("<list name=\"Children\" type=\"obj\"><obj ID=\"3\"/></list>");
    std::ofstream(setups / "sound.xml") << setupOf("");
    // The steps below work on the running `UFileDialog`, so the program's own dialogs have to be
    // the ones in use. The backend is reset after the run.
    installToolkitFileDialogs();
    auto* application = new PApplication();
    PMidiDeviceSetupController* controller = nullptr;
    std::vector<std::string> listedFiles;
    int32_t afterCycle = -1;
    bool offeredAfterCycle = false;
    std::vector<std::string> offered;
    std::vector<std::string> installed;
    // Import..., then a click on the file's row in the file dialog and one on OK.
    const auto importThrough = [&](const char* name) -> std::vector<AppStep> {
        // These steps are built before the program runs, while `controller` is still null, so it
        // is captured by reference and read when a step runs. The name is captured by value,
        // because the parameter is gone by then.
        return {[&] {
                    host.click(centreOf(controlOf(setupWindow(), controller->getValue("importSetup")))).hold(300);
                    return true;
                },
                [&, name] {
                    // Both conditions are needed: a running dialog may not have been drawn yet,
                    // and a click on it would come too early.
                    UFileDialog* dialog = UFileDialog::getRunning();
                    if (!dialog || !(dialog->getState() & UWindow::kStateDrawn))
                        return false;
                    UFileEntryList* list = dialog->getList();
                    // This step can run several times before the file shows up, so the list is
                    // emptied on each pass and ends up holding what the last pass saw.
                    listedFiles.clear();
                    int32_t row = -1;
                    for (size_t i = 0; i < list->getEntries().size(); ++i) {
                        listedFiles.push_back(list->getEntries()[i].name);
                        if (list->getEntries()[i].name == name)
                            row = int32_t(i);
                    }
                    if (row < 0)
                        return false;
                    // Rows scrolled off the top are subtracted before the row is turned into a
                    // height. With row 1 and top row 0 the point lies one and a half row heights
                    // down, in the middle of the second row.
                    UPoint at(20, (row - list->getTopRow()) * UFileEntryList::kRowHeight + UFileEntryList::kRowHeight / 2);
                    list->localToGlobal(at);
                    host.click(raster::pt(at.x, at.y)).hold(300);
                    host.click(centreOf(dialog->getDefaultButton())).hold(300);
                    return true;
                },
                [&] { return UFileDialog::getRunning() == nullptr; }};
    };
    std::vector<AppStep> steps = {[&] {
                                      if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                                          return false;
                                      return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
                                  },
                                  [&] {
                                      UWindow* window = setupWindow();
                                      if (!window || !window->isShown())
                                          return false;
                                      // Fetched here without a click, unlike in `clickAddDevice`,
                                      // because this test goes on to the import button.
                                      controller = static_cast<PMidiDeviceSetupController*>(
                                          window->getOwner()->getOwnerObject());
                                      return true;
                                  }};
    for (AppStep& step : importThrough("cycle.xml"))
        steps.push_back(step);
    // The import reads the file as the file dialog closes, and would put up its list of devices
    // at once: none came up in the idle passes after, and nothing was installed.
    steps.push_back([&, passes = 0]() mutable {
        // The flag only ever goes from false to true, so a dialog seen in any one of the passes
        // counts, even if it has closed again by the last.
        offeredAfterCycle = offeredAfterCycle || UDesktop::getDesktop()->getModalDialog() != nullptr;
        // `passes` lives in the step's own closure and keeps its value between runs. The first 19
        // runs return false, and the 20th reads the device count and ends the wait.
        if (++passes < 20)
            return false;
        afterCycle = PMidiDeviceManager::get()->getDeviceCount();
        return true;
    });
    for (AppStep& step : importThrough("sound.xml"))
        steps.push_back(step);
    steps.push_back([&] {
        UModalDialog* dialog = nullptr;
        UStringList* list = modalDialogList(dialog);
        if (!list)
            return false;
        // Filled in the pass that also accepts the dialog, so the names are gathered once.
        for (int32_t row = 0; row < list->getCount(); ++row)
            offered.push_back(list->getItem(row).text());
        host.click(centreOfRow(*list, rowOf(*list, "Synth"))).hold(200);
        host.click(centreOf(dialog->getDefaultButton())).hold(300);
        return true;
    });
    // The devices are installed when the dialog closes, so the device list is read in a step after
    // this one.
    steps.push_back([&] { return UDesktop::getDesktop()->getModalDialog() == nullptr; });
    steps.push_back([&] {
        for (int32_t row = 0; row < controller->getDeviceList()->getCount(); ++row)
            installed.push_back(controller->getDeviceList()->getItem(row).text());
        return true;
    });
    runSteps(*application, steps);
    application->release();
    dialogs::setBackend(nullptr);
    // A variable that was not set before is removed again instead of being left empty, since the
    // two are different to whoever reads it next. Later tests in the process see the home folder
    // they would have had.
    if (savedHome)
        ::setenv("HOME", savedHome->c_str(), 1);
    else
        ::unsetenv("HOME");
    // Holds what the second import saw, as each pass clears the list. Both files are there, so the
    // first import left its own file in place.
    EXPECT_EQ(listedFiles, (std::vector<std::string>{"cycle.xml", "sound.xml"}));
    EXPECT_FALSE(offeredAfterCycle) << "the file with the cycle offered devices";
    // The three checks belong together: the cycle offers no dialog and leaves the count at 0, and
    // the ordinary file then brings exactly one "Synth" into a list that is still empty.
    EXPECT_EQ(afterCycle, 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"Synth"}));
    EXPECT_EQ(installed, (std::vector<std::string>{"Synth"}));
}

// Leads a track to a scripted device and picks a program by its name. The inspector's preset
// control has to change from numbers to names on the way, and the port has to receive the bank and
// program of the name picked.
TEST_F(AppMidiDevices, AMidiTrackSentToAScriptedDeviceChoosesItsProgramByNameInTheInspector)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PMidiDeviceSetupController* setup = nullptr;
    PArrangeController* unit = nullptr;
    MMidiTrackEvent* track = nullptr;
    PMidiTrackController* inspected = nullptr;
    int32_t modeBefore = -1, modeAfter = -1;
    std::vector<std::string> offered;
    std::vector<std::vector<uint8_t>> sent;
    runSteps(*application,
             {[&] {
                  auto* document = activeProjectOf(*application);
                  // Everything later steps rely on is awaited here in one place: the active
                  // studio, the loaded project and its window.
                  if (!PStudio::getStudio() || !PStudio::getStudio()->isActive() || !document ||
                      !projectWindowOf(document))
                      return false;
                  // Strings is program 6 of bank 1 (MSB 0, LSB 1) in the script's notation.
                  const std::filesystem::path scripts =
                      std::filesystem::path(PSoundScriptManager::getScriptFolder().nativePath()) / "Acme";
                  // The script goes into a subfolder; one lying directly in the script folder
                  // makes the program ask for a device name, which this test has no answer for.
                  std::filesystem::create_directories(scripts);
                  std::ofstream(scripts / "synth.txt")
                      << "[lumetra parse file]\n[parser version 1]\n[device manufacturer]acme\n"
                         "[device name]Synth 9\n[script name]Synth 9\n[define patchnames]\n"
                         "[mode1]Voices\n[p1,0,0,0]Piano\n[p1,5,0,1]Strings\n[end]\n";
                  return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
              },
              [&] { return clickAddDevice(host, setup); },
              [&] { return chooseInAddDialog(host, "Synth 9 (ACME)"); },
              [&] {
                  if (UDesktop::getDesktop()->getModalDialog() || PMidiDeviceManager::get()->getDeviceCount() < 1)
                      return false;
                  // The device's output goes to the hardware's port (the setup window's output
                  // menu is the device manager's own test).
                  PDevice* system = PStudio::getStudio()->findDeviceByName("MIDI System");
                  PPort* socket = system ? system->findInput("Loop 1") : nullptr;
                  // The step returns a bool, so ASSERT cannot be used; the pointer is tested again
                  // before it is used.
                  EXPECT_NE(socket, nullptr);
                  if (socket)
                      PMidiDeviceManager::get()->getDevice(0)->getOutput(0)->connect(socket);
                  // A click on the MIDI track's name selects it, Alt+I shows its inspector.
                  auto* document = activeProjectOf(*application);
                  // The project can have several tracks, so the right one is recognised by its
                  // channel, the one `midiChannelOf` gives for this document.
                  PMidiChannel* channel = midiChannelOf(document);
                  for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
                      if (auto* midiTrack = dynamic_cast<MMidiTrackEvent*>(each);
                          midiTrack && midiTrack->getMidiTrack() && midiTrack->getMidiTrack()->getChannel() == channel)
                          track = midiTrack;
                  unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
                  EXPECT_NE(track, nullptr);
                  EXPECT_NE(unit, nullptr);
                  if (!track || !unit)
                      return true;
                  PTrackControlList* rows = unit->getControlList();
                  // The track's row is found through its event instead of by a fixed number, so
                  // the order of the rows in the project does not matter.
                  for (int32_t row = 0; rows && row < rows->countRows(); ++row)
                      if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == track)
                          host.click(centreOf(controlOf(controls, MEventController::of(track)->findValue("name"))));
                  host.hold(200).key(letterKey('i'), ui::kOption).hold(300);
                  return true;
              },
              [&] {
                  PInspectorInfoView* inspector = unit ? unit->getInspector() : nullptr;
                  // Waits for three things: an inspector, the inspector showing this track, and
                  // the earlier input having been played. New input on top of unplayed input would
                  // mix the two.
                  if (!inspector || inspector->getObject() != track || !scriptPlayed(host))
                      return false;
                  inspected = dynamic_cast<PMidiTrackController*>(MEventController::of(track));
                  EXPECT_NE(inspected, nullptr);
                  UValue* output = inspected ? inspected->getValue("output") : nullptr;
                  // The inspector's "output" value is a proxy. Its target is the port value whose
                  // entries can be searched, while the proxy itself is what the control on the
                  // screen is bound to, so the choice below is made with the proxy.
                  auto* ports = output ? dynamic_cast<PPortValue*>(static_cast<UValueProxy*>(output)->getTarget()) : nullptr;
                  const int32_t entry = ports ? entryShowing(ports, "Synth 9 (Loop 1)") : -1;
                  EXPECT_GE(entry, 0) << "the output menu lists the scripted device";
                  // Read before the output is changed, to have the state without a device for the
                  // comparison at the end.
                  if (auto* choice = findViewOf<PMidiPresetChoice>(inspector))
                      modeBefore = choice->getMode();
                  if (entry >= 0) {
                      EXPECT_TRUE(scriptOptionMenuChoice(host, controlOf(inspector, output), output, entry));
                  }
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Channel 3 (the menu lists "Any" first): the device's node for it has the bank.
                  UValue* channels = inspected->getValue("channel");
                  // As in the mixer test, the entry is the value's distance from the minimum:
                  // value 2 is channel 3.
                  EXPECT_TRUE(scriptOptionMenuChoice(host, controlOf(unit->getInspector(), channels), channels,
                                                     2 - channels->getMin()));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // The preset control follows the track's output through change notices; the
                  // deferred ones are delivered before its mode is read.
                  FDependencies::getTable().flushDeferred(nullptr);
                  PInspectorInfoView* inspector = unit->getInspector();
                  // Looked up again in the inspector instead of being kept from the earlier step,
                  // since output and channel have both changed in between.
                  auto* choice = findViewOf<PMidiPresetChoice>(inspector);
                  if (!choice)
                      return true;
                  modeAfter = choice->getMode();
                  auto* names = dynamic_cast<PPresetChoice*>(choice->getFirstChild());
                  // The bank comes from the node the track now plays to, so its names are those of
                  // the device on the chosen channel and not those of the script file.
                  PDeviceNode* device = track->getMidiTrack()->getPresetTarget(0);
                  PPresetBank* bank = device ? device->getPresetBank(0) : nullptr;
                  if (!names || !bank)
                      return true;
                  int32_t marked = -1;
                  // The test builds a menu of its own from the same bank with the program's own
                  // function. It supplies the titles to check and the layout from which the
                  // position of an entry is worked out.
                  UMenu* menu = PPresetChoice::buildPresetMenu(bank, -1, marked);
                  for (int32_t i = 0; i < menu->countItems(); ++i)
                      offered.push_back(menu->getItem(i)->getTitle());
                  midi.pump();
                  // Pumping first brings out what the output and channel choices still had
                  // waiting; clearing afterwards makes the program change the start of what is
                  // captured.
                  midi.clearCaptures();
                  // The bottom left corner of the control in its own coordinates, turned into a
                  // screen position for the pop-up to be measured from.
                  UPoint anchor(0, names->getHeight());
                  names->localToGlobal(anchor);
                  const URect box = onDesktop(*names);
                  // The press goes to the middle of the control, and the entry chosen is the last
                  // one: with three titles that is index 2, "Strings".
                  EXPECT_TRUE(scriptPopUpChoice(host, UPoint(box.left + box.getWidth() / 2, box.top + box.getHeight() / 2),
                                                anchor, menu,
                                                int32_t(offered.size()) - 1));
                  // Released after the choice has been scripted, because the positions of the
                  // entries are taken from this menu.
                  menu->release();
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Captures are read after the input has been played and the MIDI traffic pumped;
                  // before that the list could still be short or empty.
                  midi.pump();
                  for (const auto& capture : midi.captured(hardware.destination))
                      sent.push_back(capture.bytes);
                  return true;
              }});
    application->release();
    EXPECT_EQ(modeBefore, PMidiPresetChoice::kNumbers) << "no patch names before the device";
    EXPECT_EQ(modeAfter, PMidiPresetChoice::kPatchNames) << "the device's names once the track goes to it";
    EXPECT_EQ(offered, (std::vector<std::string>{"Off", "Piano", "Strings"}));
    // Makes sure that three messages exist before the next check builds a range from them.
    ASSERT_GE(sent.size(), 3u);
    // The low four bits, 2, are channel 3. Controller 0 carries the high part of the bank, 0, and
    // controller 32 the low part, 1; the program change with 5 follows. These are the numbers of
    // "[p1,5,0,1]Strings". The bank has to come first, as it takes effect with the next program
    // change. Messages after these three are not looked at.
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(sent.begin(), sent.begin() + 3),
              (std::vector<std::vector<uint8_t>>{{0xB2, 0, 0}, {0xB2, 32, 1}, {0xC2, 5}}));
}

// Adds devices in three ways that each ask for a name, then exports the result and imports one
// device back. The answers to the prompts are queued beforehand and used up in order, so they have
// to match the order in which the rows are chosen further down.
TEST_F(AppMidiDevices, AddingADeviceAsksForANameForNewDefinitionsAndTopFolderScripts)
{
    folders.installProgramSkin();
    dialogs::ScriptedTextPrompts prompts;
    // The prompts and the file dialogs are locals of this test that the program reaches through a
    // pointer, so both backends are reset before the test returns.
    dialogs::setTextPromptBackend(&prompts);
    prompts.accept(); // the top folder's script offers its device name
    prompts.type(""); // an empty name for a new definition adds nothing
    prompts.type("Module");
    auto* application = new PApplication();
    PMidiDeviceSetupController* controller = nullptr;
    std::vector<std::string> deviceRows, emptyBank, importRows;
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    // Clicks "Add Device", then the row of the text in the dialog and OK.
    auto addThrough = [&](const char* rowText) -> std::vector<AppStep> {
        // One round of "Add Device" as three steps. The last one waits for every modal dialog to
        // be gone, so that the next round finds the button free to be clicked.
        return {[&] {
                    host.click(centreOf(controlOf(setupWindow(), controller->getValue("addDevice")))).hold(300);
                    return true;
                },
                [&, rowText] { return chooseInAddDialog(host, rowText); },
                [&] { return UDesktop::getDesktop()->getModalDialog() == nullptr; }};
    };
    std::vector<AppStep> steps = {[&] {
                                      if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                                          return false;
                                      // Written directly into the script folder and not into a
                                      // subfolder, which is what makes the program ask for a name
                                      // here. The temporary stream closes the file before the menu
                                      // choice is made.
                                      std::ofstream(std::filesystem::path(
                                                        PSoundScriptManager::getScriptFolder().nativePath()) /
                                                    "top.txt")
                                          << "[device name]Top Box\n[script name]Top\n[define patchnames]\n"
                                             "[p1,3,-1]Organ\n[end]\n";
                                      return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
                                  },
                                  [&] {
                                      UWindow* window = setupWindow();
                                      if (!window || !window->isShown())
                                          return false;
                                      controller = static_cast<PMidiDeviceSetupController*>(
                                          window->getOwner()->getOwnerObject());
                                      return true;
                                  }};
    // The three rounds meet the queued answers one by one: "Top Box" is accepted as offered, the
    // first new definition gets an empty name, and the second gets "Module".
    for (const char* row : {"Top Box", "Define New...", "Define New..."})
        for (AppStep& step : addThrough(row))
            steps.push_back(step);
    // Export the two devices, then import "Module" back beside them.
    const std::string setupFile = (folders.root() / "setup.xml").string();
    // One answer for the export and one for the import, both naming the same file, so what is read
    // back is what was just written.
    files.choose({setupFile});
    files.choose({setupFile});
    steps.push_back([&] {
        host.click(centreOf(controlOf(setupWindow(), controller->getValue("exportSetup")))).hold(300);
        return true;
    });
    steps.push_back([&] {
        // The import waits until the file exists, because the export happens some time after the
        // click that asks for it.
        if (!std::filesystem::exists(setupFile))
            return false;
        host.click(centreOf(controlOf(setupWindow(), controller->getValue("importSetup")))).hold(300);
        return true;
    });
    steps.push_back([&] {
        UModalDialog* dialog = nullptr;
        UStringList* list = modalDialogList(dialog);
        if (!list)
            return false;
        for (int32_t row = 0; row < list->getCount(); ++row)
            importRows.push_back(list->getItem(row).text());
        // "Module" is already installed at this point, so importing it again also tries out how a
        // name that is taken is handled.
        host.click(centreOfRow(*list, rowOf(*list, "Module"))).hold(200);
        host.click(centreOf(dialog->getDefaultButton())).hold(300);
        return true;
    });
    steps.push_back([&] { return UDesktop::getDesktop()->getModalDialog() == nullptr; });
    steps.push_back([&] {
        for (int32_t row = 0; row < controller->getDeviceList()->getCount(); ++row)
            deviceRows.push_back(controller->getDeviceList()->getItem(row).text());
        // Index 1 is the device defined by hand, behind "Top Box". Its first bank shows what a new
        // definition starts with.
        if (PMidiParameterDevice* module = PMidiDeviceManager::get()->getDevice(1))
            for (int32_t i = 0; i < module->getBank(0)->getPresetCount(); ++i)
                emptyBank.push_back(module->getBank(0)->getPresetName(i));
        return true;
    });
    runSteps(*application, steps);
    application->release();
    dialogs::setTextPromptBackend(nullptr);
    dialogs::setBackend(nullptr);
    EXPECT_EQ(importRows, (std::vector<std::string>{"Module", "Top Box"})) << "sorted";
    // Three rows and not four, because the empty name added nothing. The imported device gets a
    // number after its name, as "Module" is still there.
    EXPECT_EQ(deviceRows, (std::vector<std::string>{"Top Box", "Module", "Module 2"}));
    // Guards the two lookups by index that follow.
    ASSERT_GE(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].title, "Export Midi Device Setup");
    EXPECT_EQ(files.requests()[1].title, "Import Midi Device Setup");
    // Runs the `xmllint` tool, which has to be installed where the test runs. An exit status of 0
    // means the exported file is well-formed XML.
    EXPECT_EQ(std::system(("xmllint --noout '" + setupFile + "'").c_str()), 0);
    EXPECT_EQ(emptyBank, (std::vector<std::string>{"Off"}));
    // An exact count, which guards the lookups below and shows that the import did not ask for a
    // name of its own.
    ASSERT_EQ(prompts.requests().size(), 3u);
    EXPECT_EQ(prompts.requests()[0].defaultText, "Top Box");
    EXPECT_EQ(prompts.requests()[0].title, "Type In Midi Device Name");
    EXPECT_EQ(prompts.requests()[1].defaultText, "");
    EXPECT_EQ(prompts.pending(), 0u);
}

// The patch bank editor of the setup window's "Patch Banks" page; none.
PPresetBankEditController* bankEditorOf(PMidiDeviceSetupController* controller)
{
    // Goes from the page to its first child, the edit frame, and from there to the unit inside.
    // Any link missing on the way gives null, which the steps take to mean that the page is not
    // built yet.
    UView* page = controller ? controller->getPatchBanksPage() : nullptr;
    std::vector<UView*> children;
    if (page)
        page->getChildren(children);
    auto* frame = children.empty() ? nullptr : dynamic_cast<GEditFrame*>(children.front());
    return frame ? dynamic_cast<PPresetBankEditController*>(frame->getUnit()) : nullptr;
}

// The centre of the tree's row on the screen.
raster::Point centreOfTreeRow(GTreeViewer* viewer, int32_t row)
{
    // The row's top is in the viewer's own coordinates, so half a row height is added there and
    // the point is then moved to the screen. The row has to be visible, which means its parents
    // have been expanded.
    UPoint at(40, viewer->getRowTop(row) + GTreeViewer::kRowHeight / 2);
    viewer->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// Takes one new device through the whole editor: presets added as a range, a second bank, the
// switch to the assignment page and back, and an edit with its undo. The pages are rebuilt as they
// are switched, so pointers into them are fetched anew after a switch.
TEST_F(AppMidiDevices, ThePatchBankEditorAddsPresetsThroughTheDialogAndABankBringsTheAssignmentPage)
{
    folders.installProgramSkin();
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    prompts.type("Module");
    auto* application = new PApplication();
    PMidiDeviceSetupController* controller = nullptr;
    PPresetBankEditController* editor = nullptr;
    GTreeViewer* viewer = nullptr;
    PAddMidiPresetsDialog* dialog = nullptr;
    std::vector<std::string> presets, pagesBefore, pagesAfter, editorRows;
    bool undoEnabledAtFirst = true, patchBanksGone = false, undoEnabledAfterEdit = false;
    std::string typedValue, valueAfterUndo;
    int32_t assignmentViews = 0;
    raster::PixelMap picture;
    auto pageTitles = [&] {
        std::vector<std::string> titles;
        // The page switch has no count here; the buttons are read by index until one comes back
        // null.
        for (int32_t i = 0; controller->getPageSwitch()->getButton(i); ++i)
            titles.push_back(controller->getPageSwitch()->getButton(i)->getName().text());
        return titles;
    };
    auto expandTree = [&] {
        // Opens the root and the first bank, which fixes the numbering of the rows the clicks rely
        // on: the root is row 0, the bank row 1, and its presets start at row 2.
        GTree* tree = viewer->getTree();
        tree->setExpanded(tree->getRoot(), true);
        if (GTreeEntry* bank = tree->getRoot()->getFirstChild())
            tree->setExpanded(bank, true);
        viewer->invalidateAll();
    };
    runSteps(*application,
             {[&] {
                  if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                      return false;
                  return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
              },
              [&] { return clickAddDevice(host, controller); },
              [&] { return chooseInAddDialog(host, "Define New..."); },
              [&] {
                  editor = bankEditorOf(controller);
                  // The dialog for the new device has to be closed and the editor built; either
                  // may come first.
                  if (UDesktop::getDesktop()->getModalDialog() || !editor)
                      return false;
                  pagesBefore = pageTitles();
                  auto* tree = dynamic_cast<GTreeView*>(editor->getInformer()->getTreeView());
                  viewer = tree ? tree->getViewer() : nullptr;
                  if (!viewer)
                      return false;
                  expandTree();
                  // The bank's row, then "Add Multiple Presets" from the "Commands" menu.
                  host.hold(200).click(centreOfTreeRow(viewer, 1)).hold(300);
                  return true;
              },
              [&] {
                  auto* commands = dynamic_cast<UOptionMenu*>(editor->getCommandsMenu());
                  auto* value = commands ? dynamic_cast<UMenuValue*>(commands->getValue()) : nullptr;
                  // Returns false until the menu has a value of the expected kind, so the step is
                  // tried again instead of clicking on something not ready.
                  return value && scriptOptionMenuChoice(host, commands, value->getMenu(), 4);
              },
              [&] {
                  dialog = dynamic_cast<PAddMidiPresetsDialog*>(UDesktop::getDesktop()->getModalDialog());
                  // The matrix is checked along with the dialog, as the cell to click is found
                  // through it.
                  if (!dialog || !dialog->isShown() || !dialog->getController()->getMatrixView())
                      return false;
                  // The range cell of the first row, typed in place.
                  UMatrixView* matrix = dialog->getController()->getMatrixView();
                  URect cell;
                  if (!matrix->getCellRect(3, 0, cell))
                      return false;
                  // The cell's rectangle belongs to the matrix's client view, so the point is
                  // converted through that view and not through the matrix around it.
                  UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                  matrix->getMatrixClient()->localToGlobal(at);
                  host.click(raster::pt(at.x, at.y)).hold(300);
                  host.type("0-3\r").hold(300);
                  return true;
              },
              [&] {
                  // The return ends the edit, and OK is clicked once the controller holds the new
                  // range. Clicked sooner, the dialog would work with the old one.
                  if (dialog->getController()->getRangeText(0) != "0-3")
                      return false;
                  host.click(centreOf(controlOf(dialog, dialog->getController()->getValue("ok")))).hold(300);
                  return true;
              },
              [&] {
                  if (UDesktop::getDesktop()->getModalDialog())
                      return false;
                  // The range "0-3" includes both ends, so it adds four presets, "Preset 0" to
                  // "Preset 3", behind the "Off" the bank already has.
                  PPresetBank* bank = PMidiDeviceManager::get()->getDevice(0)->getBank(0);
                  for (int32_t i = 0; i < bank->getPresetCount(); ++i)
                      presets.push_back(bank->getPresetName(i));
                  // "Create Bank": a second bank brings the "Bank Assignment" button.
                  auto* commands = dynamic_cast<UOptionMenu*>(editor->getCommandsMenu());
                  return scriptOptionMenuChoice(host, commands, dynamic_cast<UMenuValue*>(commands->getValue())->getMenu(), 0);
              },
              [&] {
                  // The bank and the page button are both awaited, because the button appears in
                  // answer to the new bank.
                  if (PMidiDeviceManager::get()->getDevice(0)->getBankCount() < 2 || pageTitles().size() < 2)
                      return false;
                  pagesAfter = pageTitles();
                  // The "Bank Assignment" page: the channels' bank menus.
                  host.hold(200).click(centreOf(controller->getPageSwitch()->getButton(1))).hold(300);
                  return true;
              },
              [&] {
                  UView* page = controller->getBankAssignmentPage();
                  if (!page)
                      return false;
                  std::vector<UView*> views;
                  page->getChildren(views);
                  // Counted while the assignment page is up. Its children are the bank menus, one
                  // for each of the 16 channels.
                  assignmentViews = int32_t(views.size());
                  // With the other page showing, the patch bank page is gone, and `editor` and
                  // `viewer` from the earlier steps must not be used any more.
                  patchBanksGone = controller->getPatchBanksPage() == nullptr;
                  host.hold(200).click(centreOf(controller->getPageSwitch()->getButton(0))).hold(300);
                  return true;
              },
              [&] {
                  // Fetched anew, since the page has been built again. The step waits until the
                  // assignment page has gone too, so the clicks cannot land on it.
                  editor = bankEditorOf(controller);
                  auto* tree = editor ? dynamic_cast<GTreeView*>(editor->getInformer()->getTreeView()) : nullptr;
                  viewer = tree ? tree->getViewer() : nullptr;
                  if (!viewer || controller->getBankAssignmentPage())
                      return false;
                  // The tree belongs to the new page, so it is expanded again before its rows are
                  // counted. Row 5 is then "Preset 2": 0 the root, 1 the bank, 2 "Off", 3 "Preset
                  // 0", 4 "Preset 1".
                  expandTree();
                  // "Preset 2" (below the root, the bank and its "Off", "Preset 0" and "Preset 1").
                  host.hold(200).click(centreOfTreeRow(viewer, 5)).hold(300);
                  return true;
              },
              [&] {
                  auto* presetEditor = dynamic_cast<PMidiPresetController*>(editor->getPresetEditor());
                  if (!presetEditor || !presetEditor->getMatrixView())
                      return false;
                  // Read before anything is typed: adding the presets and the bank must not have
                  // left something for this Undo.
                  undoEnabledAtFirst = editor->getUndoValue()->isEnabled();
                  // The cells are put one after another, row by row with four to a row, so the
                  // eight expected texts are two rows, the second of them empty.
                  for (int32_t row = 0; row < presetEditor->getMatrixView()->getRowCount(); ++row)
                      for (int32_t column = 0; column < 4; ++column)
                          editorRows.push_back(
                              static_cast<PMidiPresetDef*>(presetEditor->getMatrixView()->getMatrixDef())->getCellText(column, row));
                  // The program typed in place, above its range.
                  UMatrixView* matrix = presetEditor->getMatrixView();
                  URect cell;
                  // The first number is the column and the second the row, so this is the cell
                  // beside the message's name, the one that shows "2".
                  if (!matrix->getCellRect(1, 0, cell))
                      return false;
                  UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                  matrix->getMatrixClient()->localToGlobal(at);
                  host.click(raster::pt(at.x, at.y)).hold(300);
                  host.type("200\r").hold(300);
                  return true;
              },
              [&] {
                  auto* presetEditor = dynamic_cast<PMidiPresetController*>(editor->getPresetEditor());
                  auto* definition = static_cast<PMidiPresetDef*>(presetEditor->getMatrixView()->getMatrixDef());
                  // The cell still shows "2" until the typed value has been taken. Any other text
                  // ends the wait, so an unexpected result reaches the check at the end.
                  if (definition->getCellText(1, 0) == "2")
                      return false;
                  typedValue = definition->getCellText(1, 0);
                  undoEnabledAfterEdit = editor->getUndoValue()->isEnabled();
                  // Undo is clicked as a control of the setup window, found by the editor's value
                  // for it.
                  host.click(centreOf(controlOf(setupWindow(), editor->getUndoValue()))).hold(300);
                  return true;
              },
              [&] {
                  auto* presetEditor = dynamic_cast<PMidiPresetController*>(editor->getPresetEditor());
                  auto* definition = static_cast<PMidiPresetDef*>(presetEditor->getMatrixView()->getMatrixDef());
                  // The Undo button turning itself off again is the sign that the step back has
                  // been made, so the cell is read after that.
                  if (editor->getUndoValue()->isEnabled())
                      return false;
                  valueAfterUndo = definition->getCellText(1, 0);
                  return true;
              },
              [&] {
                  UWindow* window = setupWindow();
                  if (!window->getInvalidArea().isEmpty())
                      return false;
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
                  return true;
              }});
    application->release();
    dialogs::setTextPromptBackend(nullptr);
    EXPECT_EQ(pagesBefore, (std::vector<std::string>{"Patch Banks"}));
    EXPECT_EQ(pagesAfter, (std::vector<std::string>{"Patch Banks", "Bank Assignment"}));
    EXPECT_EQ(presets, (std::vector<std::string>{"Off", "Preset 0", "Preset 1", "Preset 2", "Preset 3"}));
    // In the message column "C0 2" is a program change, status 0xC0, with the program number 2
    // that "Preset 2" was given.
    EXPECT_EQ(editorRows, (std::vector<std::string>{"Program Change", "2", "0 - 127", "C0 2 ", "", "", "", ""}));
    EXPECT_FALSE(undoEnabledAtFirst);
    EXPECT_EQ(typedValue, "127") << "a typed value above the range is stored as the maximum";
    EXPECT_TRUE(undoEnabledAfterEdit);
    EXPECT_EQ(valueAfterUndo, "2") << "Undo restores the preset's message";
    EXPECT_EQ(assignmentViews, 16) << "one bank menu per channel";
    EXPECT_TRUE(patchBanksGone);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "midi-patch-bank-editor");
}

// In the "Add Multiple Presets" dialog a click on a row's message cell pops up the table of
// message kinds at the cell's foot, which tracks the mouse by itself; the mouse moved onto
// the third kind and a click there make that kind the row's message.
TEST_F(AppMidiDevices, AMessageCellPopsUpTheTableOfMessageKindsAndAClickedKindIsTheRowsMessage)
{
    // Gets to the dialog as the test above does, then works on the message cell. The position of
    // the kind to click is worked out from the cell and the row height, because the pop-up is not
    // reached through a pointer.
    folders.installProgramSkin();
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    prompts.type("Module");
    auto* application = new PApplication();
    PMidiDeviceSetupController* controller = nullptr;
    PPresetBankEditController* editor = nullptr;
    GTreeViewer* viewer = nullptr;
    PAddMidiPresetsDialog* dialog = nullptr;
    std::string before, after, third;
    int32_t popUpsLeft = 0;
    raster::PixelMap picture;
    // The first row's message, as its cell shows it.
    const auto messageOf = [](PAddMidiPresetsDialog* shown) {
        // Column 0 of row 0 is the message. The text comes from the matrix's definition, so it can
        // be read again after the pop-up without a look at the pixels.
        return static_cast<PAddMidiPresetsDef*>(shown->getController()->getMatrixView()->getMatrixDef())->getCellText(0, 0);
    };
    runSteps(*application,
             {[&] {
                  if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                      return false;
                  return host.scriptMenuChoice({"Devices", "MIDI Device Manager"});
              },
              [&] { return clickAddDevice(host, controller); },
              [&] { return chooseInAddDialog(host, "Define New..."); },
              [&] {
                  editor = bankEditorOf(controller);
                  if (UDesktop::getDesktop()->getModalDialog() || !editor)
                      return false;
                  auto* tree = dynamic_cast<GTreeView*>(editor->getInformer()->getTreeView());
                  viewer = tree ? tree->getViewer() : nullptr;
                  if (!viewer)
                      return false;
                  GTree* bankTree = viewer->getTree();
                  // Opening the root is enough here: the bank is row 1, and its presets are not
                  // needed.
                  bankTree->setExpanded(bankTree->getRoot(), true);
                  viewer->invalidateAll();
                  host.hold(200).click(centreOfTreeRow(viewer, 1)).hold(300);
                  return true;
              },
              [&] {
                  auto* commands = dynamic_cast<UOptionMenu*>(editor->getCommandsMenu());
                  auto* value = commands ? dynamic_cast<UMenuValue*>(commands->getValue()) : nullptr;
                  return value && scriptOptionMenuChoice(host, commands, value->getMenu(), 4);
              },
              [&] {
                  dialog = dynamic_cast<PAddMidiPresetsDialog*>(UDesktop::getDesktop()->getModalDialog());
                  if (!dialog || !dialog->isShown() || !dialog->getController()->getMatrixView())
                      return false;
                  UMatrixView* matrix = dialog->getController()->getMatrixView();
                  URect cell;
                  if (!matrix->getCellRect(0, 0, cell))
                      return false;
                  // Noted before the click, as the next step recognises the choice by the text
                  // having changed.
                  before = messageOf(dialog);
                  // The kinds the table offers, in its order: those of at most one main value
                  // and two values.
                  std::vector<std::string> kinds;
                  // The table is not asked for its rows; the test repeats its selection from the
                  // manager's filters in their order. The count and order of `kinds` have to agree
                  // with the table, or the click below meets another kind than `third`.
                  PMidiDeviceManager* manager = PMidiDeviceManager::get();
                  for (int32_t i = 0; manager && i < manager->getFilterCount(); ++i)
                      if (MidiStandardMessageFilter* filter = manager->getFilter(i);
                          filter && filter->getMainValueCount() < 2 && filter->getValueCount() < 3)
                          kinds.emplace_back(filter->getName().text());
                  // Index 2 is read next, so at least three kinds have to be there.
                  if (kinds.size() < 3)
                      return false;
                  third = kinds[2];
                  UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                  // The lower left corner of the cell, where the pop-up's top left corner comes to
                  // lie; the rows are measured down from it.
                  UPoint foot(cell.left, cell.bottom);
                  UView* client = matrix->getMatrixClient() ? static_cast<UView*>(matrix->getMatrixClient()) : matrix;
                  client->localToGlobal(at);
                  client->localToGlobal(foot);
                  // The table's rows under the pop-up's top left corner, as tall as the scheme's.
                  const int32_t rowHeight = matrix->getScheme()->getMetric(7);
                  // The middle of the third row: two full rows and a half below the foot. With a
                  // row height of 16, for example, that is 32 + 8 = 40 pixels down.
                  const raster::Point kind = raster::pt(foot.x + 50, foot.y + 2 * rowHeight + rowHeight / 2);
                  // The press opens the pop-up and ends above it before any kind lit; the
                  // tracking goes on until the click on a kind.
                  host.click(raster::pt(at.x, at.y)).hold(200).moveTo(kind, 200).hold(200).click(kind).hold(300);
                  return true;
              },
              [&] {
                  // The played script is tested first, so the text is compared after the last
                  // click has been handled and not halfway through the tracking.
                  if (!scriptPlayed(host) || messageOf(dialog) == before)
                      return false;
                  after = messageOf(dialog);
                  return true;
              },
              [&] {
                  // The dialog drawn again where the pop-up was, and no pop-up left.
                  if (!dialog->getInvalidArea().isEmpty())
                      return false;
                  // The pop-up has no title, so visible windows with an empty title are counted.
                  // The count is taken after the click on a kind is over, when none should remain.
                  for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
                      if (info.visible && info.title.empty())
                          ++popUpsLeft;
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(dialog->getWindowRef()));
                  // The dialog is accepted after its picture has been taken, which lets the
                  // program leave the modal loop before it is released.
                  host.click(centreOf(controlOf(dialog, dialog->getController()->getValue("ok")))).hold(300);
                  return true;
              }});
    application->release();
    dialogs::setTextPromptBackend(nullptr);
    EXPECT_FALSE(third.empty());
    // The row must not start out with the third kind; if it did, the last comparison could hold
    // without any click having worked.
    EXPECT_NE(before, third);
    EXPECT_EQ(after, third);
    EXPECT_EQ(popUpsLeft, 0) << "the click that picked the kind reached the table below and opened it again";
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "preset-message-kind-chosen");
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
