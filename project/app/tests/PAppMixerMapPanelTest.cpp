// An imported mixer map's panel in the program: File > Import > "Lumetra Mixer Map..."
// installs the map as a MIDI device, the device browser's "Open Panel" shows its controls
// and text field, and a fader dragged in the panel sends its message to the hardware.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/MidiDeviceScenes.h"
#include "project/oldimport/mixmap/tests/MixmapFileWriter.h"

#include "devices/browser/PDeviceTreeController.h"
#include "devices/browser/PDeviceTreeInformer.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "framework/GCommandManager.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/GExplorerView.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/PSubMidiParameter.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "project/oldimport/mixmap/views/MixmapPanel.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class MixerMapPanel : public AppTest {
protected:
    MixerMapPanel() { folders.installProgramSkin(); }

    // File > Import > "Lumetra Mixer Map..." of the file, once the program's studio is up.
    bool importMap(dialogs::ScriptedDialogs& files, const std::string& file)
    {
        if (!PStudio::getStudio() || !PStudio::getStudio()->isActive() || !PMidiDeviceManager::get())
            return false;
        files.choose({file});
        return host.scriptMenuChoice({"File", "Import", "Lumetra Mixer Map..."});
    }
    // The first installed device, once the import installed one; none before.
    static PMidiParameterDevice* installedMap()
    {
        PMidiDeviceManager* manager = PMidiDeviceManager::get();
        return manager && manager->getDeviceCount() > 0 ? manager->getDevice(0) : nullptr;
    }
};

// The open mixer map panel; none.
MixmapPanelWindow* openPanel()
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* found = desktop ? desktop->findWindowIf(
                                   [](const UWindow* window, const void*) { return window->isA("MixmapPanelWindow"); },
                                   nullptr)
                             : nullptr;
    return static_cast<MixmapPanelWindow*>(found);
}

// The desk: a fader with its end texts, a knob showing its name, a switch and a title field
// over background 2, on port 0, channel 1, map 0.
std::string writeDesk(const std::filesystem::path& folder)
{
    oldtest::ControlRecord fader;
    fader.name = "Volume";
    fader.left = 20;
    fader.top = 40;
    fader.width = 120;
    fader.height = 16;
    fader.lowText = "Min";
    fader.highText = "Max";
    oldtest::ControlRecord knob;
    knob.type = 5;
    knob.name = "Pan";
    knob.message = {0xB0, 0x0A, 0x00, 0xFF};
    knob.left = 180;
    knob.top = 40;
    knob.width = 32;
    knob.height = 32;
    knob.flags = 0x40; // the name over it
    oldtest::ControlRecord mute;
    mute.type = 4;
    mute.name = "Mute";
    mute.message = {0xB0, 0x0B, 0x00, 0xFF};
    mute.left = 20;
    mute.top = 80;
    mute.width = 20;
    mute.height = 20;
    mute.lowText = "Off";
    mute.highText = "On";
    const oldtest::ControlRecord title = oldtest::labelRecord("Desk", 10, 10, 240, 20);
    const oldtest::Bytes bytes =
        oldtest::mixerMapFile({oldtest::controlChunk({title, fader, knob, mute}), oldtest::nameChunk({"Desk"})});
    const std::filesystem::path path = folder / "Desk.mix";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data.data()), std::streamsize(bytes.size()));
    return path.string();
}

// The desktop point of a view's local point.
raster::Point onScreen(UView* view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

 // The hardware parameter's value that the control's parameter in the node or a node below
// mirrors; -1 without one.
int32_t hardwareValueOf(const PLumetraMixmap& node, const MixmapMessageFilter& control)
{
    for (int32_t i = 0; i < node.getSubParameterCount(); ++i)
        if (PSubMidiParameter* mirror = node.getSubParameter(i);
            mirror && mirror->getFilter() == static_cast<const MidiMessageFilter*>(&control) && mirror->getTarget())
            return mirror->getTarget()->getValue()->getValue();
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (auto* child = dynamic_cast<const PLumetraMixmap*>(node.getChild(i)))
            if (const int32_t v = hardwareValueOf(*child, control); v >= 0)
                return v;
    return -1;
}

TEST_F(MixerMapPanel, TheBrowsersOpenPanelShowsTheImportedMapAndADraggedFaderSendsItsMessage)
{
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    const std::string file = writeDesk(folders.root());
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    const UKeyCode browserKey('J', 0, UKeyCode::kCommand);
    uint8_t code = 0;
    bool shift = false;
    ASSERT_TRUE(ui::keyCodeForCharacter('j', code, shift));
    PMidiParameterDevice* device = nullptr;
    PLumetraMixmap* top = nullptr;
    MixmapPanelWindow* panel = nullptr;
    MixmapMessageFilter* volume = nullptr;
    std::vector<std::string> routes;
    std::string deviceName, panelName;
    raster::PixelMap picture;
    std::vector<std::vector<uint8_t>> sent;
    int32_t valueBefore = -1, valueAfter = -1, hardwareVolume = -1;
    bool menuTaken = false;
    runSteps(*application,
             {[&] { return importMap(files, file); },
              [&] {
                  device = installedMap();
                  if (!device)
                      return false;
                  deviceName = device->getName().text();
                  top = dynamic_cast<PLumetraMixmap*>(device->getRoot());
                  EXPECT_NE(top, nullptr);
                  if (!top)
                      return true;
                  // Cmd+J, given to the device browser as Key Commands gives it.
                  GCommandManager::instance().assignKey("Devices", "Open Device Browser", browserKey);
                  host.hold(100).key(code, ui::kCommand).hold(300);
                  return true;
              },
              [&] {
                  PDeviceTreeController* unit = deviceBrowserUnit();
                  if (!top || !unit || !deviceBrowserWindow()->isShown())
                      return !top;
                  // The manager's entry open in the tree, the device's row clicked, then a
                  // secondary press on it let go on the context menu's "Open Panel".
                  GTree* tree = unit->getInformer()->getTree();
                  tree->setExpanded(tree->getRoot(), true);
                  GTreeEntry* managerEntry = tree->getRoot()->findChildFor(PMidiDeviceManager::get());
                  EXPECT_NE(managerEntry, nullptr);
                  if (!managerEntry)
                      return true;
                  tree->setExpanded(managerEntry, true);
                  GTreeViewer* viewer = unit->getExplorer()->getTreeView()->getViewer();
                  RowPosition row;
                  row.entry = managerEntry->findChildFor(device);
                  URect rect;
                  EXPECT_TRUE(row.entry && viewer->locateRow(row) && viewer->getRowRect(row, rect));
                  if (rect.isEmpty())
                      return true;
                  const raster::Point at = onScreen(viewer, rect.left + 40, rect.top + rect.getHeight() / 2);
                  host.click(at).hold(1000);
                  // The menu lists the program's commands first; the unit's "Open Panel" is
                  // its last entry. Once the menu shows, the mouse goes there and lets go.
                  host.server().setMenusShownHook([this, &menuTaken] {
                      const auto& panes = host.server().shownMenuPanes();
                      if (menuTaken || panes.empty() || panes.back().first.items.empty())
                          return;
                      menuTaken = true;
                      const ui::Rect& item = panes.back().first.items.back();
                      host.moveTo(raster::pt((item.left + item.right) / 2, (item.top + item.bottom) / 2), 100)
                          .hold(50)
                          .release(2)
                          .hold(300);
                  });
                  host.press(at, 2);
                  return true;
              },
              [&] {
                  panel = openPanel();
                  if (menuTaken)
                      host.server().setMenusShownHook(nullptr);
                  if (!top || !panel || !panel->isShown() || !panel->getInvalidArea().isEmpty())
                      return !top;
                  panelName = panel->getName().text();
                  for (int32_t i = 0; !volume && i < top->getControlCount(); ++i)
                      if (std::string(top->getControl(i)->getName().text()) == "Volume")
                          volume = top->getControl(i);
                  // Routed only now, with the panel open: the device's output to the
                  // hardware's port, as its "Test Out" menu in the device manager's window
                  // chooses it (that window's own tests click it).
                  PPortValue* ports = top->getPortValue();
                  EXPECT_NE(ports, nullptr);
                  const int32_t entry = ports ? entryShowing(ports, "Loop 1") : -1;
                  for (int32_t v = ports ? ports->getMin() : 0; ports && v <= ports->getMax(); ++v) {
                      CmStr shown;
                      ports->getStringForValue(v, shown);
                      routes.push_back(shown.text());
                  }
                  EXPECT_GE(entry, 0);
                  if (entry >= 0)
                      ports->changeValue(ports->getMin() + entry);
                  host.hold(300);
                  return true;
              },
              [&] {
                  // A new route closes the panel and opens it again where it was.
                  panel = openPanel();
                  if (!scriptPlayed(host) || !panel || !panel->isShown() || !panel->getInvalidArea().isEmpty())
                      return false;
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(panel->getWindowRef()));
                  // From the fader's left end to three quarters of its length.
                  auto* fader = volume ? dynamic_cast<USlider*>(panel->viewFor(volume)) : nullptr;
                  EXPECT_NE(fader, nullptr);
                  if (!fader)
                      return true;
                  valueBefore = fader->getValue()->getValue();
                  // The fader mirrors the hardware channel's "Volume", whose value the
                  // program knows from its default until something sends another.
                  hardwareVolume = hardwareValueOf(*top, *volume);
                  midi.pump();
                  midi.clearCaptures();
                  const int32_t y = fader->getHeight() / 2;
                  host.press(onScreen(fader, 4, y))
                      .moveTo(onScreen(fader, fader->getWidth() * 3 / 4, y), 200)
                      .hold(50)
                      .release()
                      .hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  midi.pump();
                  for (const auto& capture : midi.captured(hardware.destination))
                      sent.push_back(capture.bytes);
                  if (UValue* value = panel && volume ? panel->valueFor(volume) : nullptr)
                      valueAfter = value->getValue();
                  return true;
              }});
    application->release();
    dialogs::setBackend(nullptr);

    ASSERT_NE(top, nullptr);
    EXPECT_EQ(deviceName, "Desk");
    ASSERT_NE(panel, nullptr) << "routes offered: " << ::testing::PrintToString(routes);
    EXPECT_EQ(panelName, "Desk");
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "mixer-map-panel");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(valueBefore, hardwareVolume) << "bound to its parameter once routed, panel open before";
    EXPECT_EQ(hardwareVolume, 127);
    // Let go at three quarters of its length: the fader shows the value it was dragged to.
    EXPECT_NE(valueAfter, valueBefore);
    EXPECT_GT(valueAfter, 64);
    EXPECT_LT(valueAfter, 127);
    ASSERT_FALSE(sent.empty()) << "the drag sent nothing to the hardware";
    // Every step of the drag is the fader's controller on the map's channel; the last one
    // carries the value the fader shows.
    for (const std::vector<uint8_t>& message : sent) {
        ASSERT_EQ(message.size(), 3u);
        EXPECT_EQ(message[0], 0xB0);
        EXPECT_EQ(message[1], 0x07);
    }
    EXPECT_EQ(int32_t(sent.back()[2]), valueAfter);
}

// A map's panel left open when the program ends is open again at the next start, where it
// stood: the device file keeps the panel with its frame, and the map's node reopens it as it
// connects.
TEST_F(MixerMapPanel, APanelOpenAtTheEndIsOpenAgainAtTheNextStartWhereItStood)
{
    const std::string file = writeDesk(folders.root());
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    URect frame;
    std::string name;
    runSteps(*application,
             {[&] { return importMap(files, file); },
              [&] {
                  PMidiParameterDevice* device = installedMap();
                  if (!device)
                      return false;
                  // Opened as the device browser's "Open Panel" opens it (the case above
                  // clicks it there).
                  EXPECT_NE(PDeviceTreeController::openDevicePanel(nullptr, device->getRoot(), true), nullptr);
                  return true;
              },
              [&] {
                  MixmapPanelWindow* panel = openPanel();
                  if (!panel || !panel->isShown())
                      return false;
                  // Moved off the place a new panel takes.
                  const URect at = panel->getFrame();
                  panel->setFrame(URect(at.left + 37, at.top + 23, at.right + 37, at.bottom + 23));
                  frame = panel->getFrame();
                  name = panel->getName().text();
                  return true;
              }});
    application->release();
    dialogs::setBackend(nullptr);
    ASSERT_FALSE(name.empty()) << "the first program opened no panel";

    // The next start, on the same settings.
    endProgramState();
    startProgramState();
    auto* next = new PApplication();
    URect reopened;
    std::string reopenedName;
    int32_t panels = 0;
    runSteps(*next, {[&] {
                 // The process runs its start-up hooks once: the device manager's, which a
                 // new process runs before its studio activates the manager (which loads
                 // the file), is run again here, and the activation with it.
                 if (!PMidiDeviceManager::get()) {
                     if (!PStudio::getStudio() || !PStudio::getStudio()->isActive())
                         return false;
                     PMidiDeviceManager::startUp();
                     PMidiDeviceManager::get()->activatePorts();
                 }
                 MixmapPanelWindow* panel = openPanel();
                 if (!panel || !panel->isShown())
                     return false;
                 reopened = panel->getFrame();
                 reopenedName = panel->getName().text();
                 UDesktop::getDesktop()->findWindowIf(
                     [](const UWindow* window, const void* count) {
                         if (window->isA("MixmapPanelWindow"))
                             ++*static_cast<int32_t*>(const_cast<void*>(count));
                         return false;
                     },
                     &panels);
                 return true;
             }});
    next->release();
    PMidiDeviceManager::shutDown();

    EXPECT_EQ(reopenedName, name);
    EXPECT_EQ(reopened, frame);
    EXPECT_EQ(panels, 1);
}

} } // namespace
} // namespace lumetra::testing
