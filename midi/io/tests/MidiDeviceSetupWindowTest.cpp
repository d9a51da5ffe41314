// A track connecting to an installed device whose output goes nowhere opens the device's
// setup window "<name> Setup" on the headless server: its port menu and one bank menu per
// channel; a second connection brings the same window forward, and a routed device opens
// none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The desktop's windows of the title, over every plane.
std::vector<UWindow*> windowsOf(const char* title)
{
    std::vector<UWindow*> found;
    // No desktop gives an empty list, so a count of 0 also covers the case where no window system
    // is up.
    if (UDesktop* desktop = UDesktop::getDesktop())
        for (int32_t plane = UDesktop::kPopUpPlane; plane <= UDesktop::kDocumentPlane; ++plane)
            for (UWindow* window : desktop->getWindows(plane))
                if (window->getName().compare(title) == 0)
                    found.push_back(window);
    return found;
}

int32_t windowsTitled(const char* title) { return int32_t(windowsOf(title).size()); }

UWindow* windowTitled(const char* title)
{
    // When several windows share the title, the first one in plane order wins.
    const std::vector<UWindow*> found = windowsOf(title);
    return found.empty() ? nullptr : found.front();
}

// Holds an active studio, a manager and two outputs that act as tracks. Tests add devices to the
// manager and connect the tracks to them.
class MidiDeviceSetupWindow : public WindowTest {
protected:
    MidiDeviceSetupWindow() : studio(new PStudio()), manager(new PMidiDeviceManager) { studio->activate(); }
    ~MidiDeviceSetupWindow() override
    {
        // Looks the title up again after each close instead of walking a list, so no pointer to a
        // closed window is used. The loop ends only because a closed window leaves the desktop's
        // lists.
        while (UWindow* window = windowTitled("Synth Setup"))
            window->close();
        // The outputs are members and outlive this body, so their connections to the devices'
        // inputs are dropped before the manager is released.
        track.disconnectAll();
        other.disconnectAll();
        manager->release();
        studio->deactivate();
        studio->clear();
        delete studio;
    }
    PStudio* studio;
    PMidiDeviceManager* manager;
    PMidiOutput track{nullptr, "Track"};
    PMidiOutput other{nullptr, "Other"};
};

TEST_F(MidiDeviceSetupWindow, AnUnconnectedOutputOpensOneSetupWindowWithThePortAndBankMenus)
{
    // The golden image at the end contains text, so the test stops here unless the fixed test font
    // is in use.
    ASSERT_TRUE(raster::testFontMode());
    PMidiParameterDevice* device = sixteenChannels("Synth");
    ASSERT_TRUE(manager->addDevice(device));
    // Adding the device opens nothing; the window waits for the first connection to its input.
    EXPECT_EQ(windowsTitled("Synth Setup"), 0);
    ASSERT_TRUE(track.connect(device->getInput(0)));
    ASSERT_EQ(windowsTitled("Synth Setup"), 1);
    // A different output connects to the same input, so this is a new connection and not a repeat
    // of the first.
    ASSERT_TRUE(other.connect(device->getInput(0)));
    EXPECT_EQ(windowsTitled("Synth Setup"), 1) << "the open window comes forward";
    EXPECT_EQ(UDesktop::getDesktop()->getFrontPanel(), windowTitled("Synth Setup"));

    // Let pending window work run and reach the server before the capture, or the image could miss
    // drawing still in the queue.
    run();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(windowTitled("Synth Setup")->getWindowRef());
    ASSERT_NE(shown, nullptr);
    expectGolden(host.server().captureWindow(shown), LUMETRA_MIDI_IO_TEST_DATA, "device-setup-window", 0);
}

TEST_F(MidiDeviceSetupWindow, ADeviceWhoseOutputIsRoutedOpensNone)
{
    auto* hardware = new PMidiInput(nullptr, "Hardware");
    PMidiParameterDevice* device = sixteenChannels("Synth");
    ASSERT_TRUE(manager->addDevice(device));
    // Routed before the track connects, because the output's state is looked at during that
    // connection.
    ASSERT_TRUE(device->getOutput(0)->connect(hardware));
    ASSERT_TRUE(track.connect(device->getInput(0)));
    EXPECT_EQ(windowsTitled("Synth Setup"), 0);
    // Undo the route before releasing the input, so the device's output does not keep a connection
    // to it.
    device->getOutput(0)->disconnectAll();
    hardware->release();
}

// What the setup window's controller answers of its class, as the window's owner.
class SetupController : public CmObject, public UWindowOwner {
public:
    bool isA(const char* name) const override
    {
        return std::string(name) == "PMidiDeviceSetupController" || CmObject::isA(name);
    }
    int32_t handleOwnerMessage(FMessage*) override { return 0; }
};

// The opener is a plain function that receives only the manager, so the owner and the call count
// reach it through these globals.
SetupController* gController = nullptr;
int32_t gOpened = 0;

// Opens a panel "MIDI Devices" owned by the controller, as the setup window's maker would.
UView* openSetupWindow(PMidiDeviceManager&)
{
    ++gOpened;
    auto* window = new lumetra::UPanel(URect(100, 100, 300, 200), UWindow::kStyleCloseBox, "MIDI Devices");
    window->setOwner(gController);
    window->show();
    return window;
}

TEST_F(MidiDeviceSetupWindow, TheManagersSetupWindowComesFromItsOpenerAndAnOpenOneComesToTheFront)
{
    EXPECT_EQ(manager->createView(PMidiDeviceManager::kSetupWindowKind), nullptr) << "no opener: none";
    SetupController controller;
    gController = &controller;
    gOpened = 0;
    PMidiDeviceManager::setPanelOpener(&openSetupWindow);
    // Other kinds give null even with an opener set, and the count of 0 below shows that the
    // opener was not called.
    for (int32_t kind : {0, 101, 999, 1001})
        EXPECT_EQ(manager->createView(kind), nullptr) << kind;
    EXPECT_EQ(gOpened, 0);
    UView* opened = manager->createView(PMidiDeviceManager::kSetupWindowKind);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened, windowTitled("MIDI Devices"));
    // Another panel takes the front first; otherwise the setup window would already be there and
    // the later check would prove nothing.
    auto* other = new lumetra::UPanel(URect(150, 150, 350, 250), UWindow::kStyleCloseBox, "Other");
    other->show();
    ASSERT_EQ(UDesktop::getDesktop()->getFrontPanel(), other);
    // A second request brings the open window forward and makes none.
    EXPECT_EQ(manager->createView(PMidiDeviceManager::kSetupWindowKind), nullptr);
    // The null result above means an open window was found, so null from createView does not by
    // itself mean failure. The opener's count stays at 1.
    EXPECT_EQ(gOpened, 1);
    EXPECT_EQ(windowsTitled("MIDI Devices"), 1);
    EXPECT_EQ(UDesktop::getDesktop()->getFrontPanel(), opened);
    // The opener is static and would carry over into later tests.
    PMidiDeviceManager::setPanelOpener(nullptr);
    other->close();
    // The controller lives on this test's stack, so the window lets go of it before closing. The
    // fixture closes only windows titled "Synth Setup", so both panels are closed here.
    static_cast<UWindow*>(opened)->setOwner(nullptr);
    static_cast<UWindow*>(opened)->close();
    gController = nullptr;
}

}} // namespace
} // namespace lumetra::testing
