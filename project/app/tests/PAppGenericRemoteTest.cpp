// Remotes as a user sets them up in Devices > Device Setup..., "Add/Remove".
// A generic remote: the "Generic Remote" class and Add, its row, its page's MIDI ports set
// to the virtual "Loop 1", Apply and OK. A surface on that loopback then moves the demo's
// audio track's fader in the mixer (F3), and dragging that fader with the mouse sends the
// surface its new position.
// Its own windows: Devices > "Generic Remote" opens the status window, whose "Setup" switch
// opens "Generic Remote Setup"; the switch and the setup window's close box close it, and
// the places both windows are dragged to are the ones kept in the settings.
// A Mackie Control: the "Mackie Control" class and Add, its page's ports on "Loop 1" in and
// "Loop 2" out, Apply and OK; a scripted surface answers the model query, moves fader 1 and
// turns V-pot 2, and the track mixer shows the moved fader while the surface hears its
// meter modes, the ring and the LCD's value row.
// The eight-fader surface: the "Tascam US-428" class and Add, its ports on the loopbacks; a
// scripted surface moves fader 1 in the first bank and presses "Bank Right", and the program
// lights both bank keys; the track mixer shows the moved fader.
// The maker's controller: the "Brevant Kestrane" class and Add, its ports on the loopbacks;
// a scripted surface turns dial 1 (the audio track's pan in the first bank) and presses "#1"
// in "Jump" mode, which goes to the left locator; the display shows the value row, and the
// transport panel shows the position.
// A joystick: the "Joystick" class and Add; on its page the X axis given the audio track's
// volume and the Y axis its pan by clicks on the menus its cells pop up, then OK; an SDL
// virtual stick moves both on the program's own idle passes, and unplugged it leaves them
// where they are.
#include "project/app/tests/AppFixture.h"

#include <functional>
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/core/PStudio.h"
#include "devices/remote/PJoystickDevice.h"
#include "devices/remote/views/PJoystickSetupView.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PUS428Remote.h"
#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "devices/remote/views/PUniBankEntryListView.h"
#include "devices/remote/views/PUniCtrlEntryListView.h"
#include "devices/remote/views/PUniRemoteWindows.h"
#include "devices/remote/views/tests/MenuItemHeight.h"
#include "devices/ui/PPortValue.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"
#include "platform/midi/MidiServices.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/joystick/tests/VirtualStick.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The centre of a rect in the view's frame coordinates (its border included: where a tab
// strip lies), on the desktop.
raster::Point centreOfFramed(const UView& view, URect rect)
{
    UPoint centre(view.getFrame().left + (rect.left + rect.right) / 2, view.getFrame().top + (rect.top + rect.bottom) / 2);
    if (const UView* parent = view.getParent())
        parent->localToGlobal(centre);
    return raster::pt(centre.x, centre.y);
}

// A point of the list's row on the desktop, found as the list itself finds cells.
bool rowPoint(UStringList* list, int32_t wanted, raster::Point& out)
{
    for (int32_t y = 0; y < list->getHeight(); ++y) {
        int32_t column = -1, row = -1;
        if (list->findCell(UPoint(20, y), column, row) && row == wanted) {
            UPoint at(20, y + 4);
            list->localToGlobal(at);
            out = raster::pt(at.x, at.y);
            return true;
        }
    }
    return false;
}

int32_t rowOf(UStringList* list, const char* text)
{
    for (int32_t row = 0; row < list->getCount(); ++row)
        if (std::string(list->getItem(row).text()) == text)
            return row;
    return -1;
}

// The mixer's key, as the platform numbers it.
constexpr uint8_t kKeyF3 = 0x63;

raster::Point onDesktop(const UView& view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

template <class Kind>
Kind* viewOf(UView* root)
{
    if (auto* found = dynamic_cast<Kind*>(root))
        return found;
    std::vector<UView*> children;
    if (root)
        root->getChildren(children);
    for (UView* child : children)
        if (Kind* found = viewOf<Kind>(child))
            return found;
    return nullptr;
}

UValue* audioTrackParameter(int32_t tag)
{
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    PDeviceNode* channel = mixer ? mixer->getChannel(0) : nullptr;
    return channel ? channel->queryParameterKind5(tag) : nullptr;
}

UValue* audioTrackFader() { return audioTrackParameter(1025); }

// Devices > Device Setup..., its "Add/Remove" tab, the class's row and Add: the steps up to
// the new device in the studio, found by the class's name.
template <class Device>
void addThroughDeviceSetup(ui::UiTestHost& host, std::vector<AppStep>& steps, const char* className,
                           PStudioSetupDialog*& setup, Device*& device)
{
    steps.push_back([&host] { return host.scriptMenuChoice({"Devices", "Device Setup..."}); });
    steps.push_back([&host, &setup] {
        setup = PStudioSetupDialog::getOpenDialog();
        if (!setup || !setup->isShown())
            return false;
        host.click(centreOfFramed(*setup->getPanes(), setup->getPanes()->getTabRect(1)));
        return true;
    });
    steps.push_back([&setup] { return setup->getPanes()->getActivePane() == 1; });
    steps.push_back([&host, &setup, className] {
        UStringList* classes = setup->getClassList();
        const int32_t row = rowOf(classes, className);
        if (row < 0) {
            ADD_FAILURE() << "no \"" << className << "\" among the device classes";
            host.key(ui::kKeyEscape);
            return true;
        }
        raster::Point at;
        if (!rowPoint(classes, row, at))
            return false;
        host.click(at).hold(100).click(centreOf(*setup->getAddButton()));
        return true;
    });
    steps.push_back([&device, className] {
        device = dynamic_cast<Device*>(PStudio::getStudio()->findDeviceByName(className));
        return device != nullptr;
    });
}

// The dialog's OK, and the steps wait until it is gone.
void confirmDeviceSetup(ui::UiTestHost& host, std::vector<AppStep>& steps, PStudioSetupDialog*& setup)
{
    steps.push_back([&host, &setup] {
        host.click(centreOf(*setup->getDefaultButton()));
        return true;
    });
    steps.push_back([] { return UDesktop::getDesktop()->getModalDialog() == nullptr; });
}

// The centre of a rect of the server's, on the desktop.
raster::Point centreOfRect(const raster::Rect& rect)
{
    return raster::pt(rect.left + rect.width() / 2, rect.top + rect.height() / 2);
}

ui::Window* nativeOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

UPoint storedLocation(const char* key)
{
    auto* point = dynamic_cast<UPoint*>(FDefaultPool::getObject(PUniRemote::kSettingsSection, key, "UPoint", 0));
    return point ? *point : UPoint(-1, -1);
}

TEST_F(AppTest, AGenericRemotesStatusWindowOpensItsSetupWindowAndBothKeepTheirPlaces)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    PUniRemote::statusWindowLocation() = UPoint(50, 50);
    PUniRemote::setupWindowLocation() = UPoint(50, 50);

    auto* application = new PApplication();
    application->setStartupProjects({project});
    PStudioSetupDialog* setup = nullptr;
    PUniRemote* remote = nullptr;
    UWindow* status = nullptr;
    PUniRemoteStatusWindow* statusWindow = nullptr;
    PUniRemoteSetupWindow* first = nullptr;
    std::string statusTitle, setupTitle;
    URect statusFrame, setupFrame, panelFrame;
    int32_t switchWithSetup = -1, switchAfterSwitch = -1, switchAfterCloseBox = -1, setupWindows = 0;
    bool firstClosedBySwitch = false, reopenedIsNew = false, statusClosedByMenu = false;
    UPoint statusMovedTo, setupMovedTo, statusStored(-1, -1), setupStored(-1, -1);
    raster::PixelMap statusPicture, setupPicture;
    // The shown windows of the server with the setup window's title.
    auto setupWindowCount = [&] {
        int32_t count = 0;
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            count += info.visible && info.title == "Generic Remote Setup" ? 1 : 0;
        return count;
    };
    std::vector<Step> steps;
    addThroughDeviceSetup(host, steps, PUniRemote::kDeviceClass, setup, remote);
    confirmDeviceSetup(host, steps, setup);
    steps.insert(steps.end(), {
        [&] { return host.scriptMenuChoice({"Devices", PUniRemote::kDeviceClass}); },
        [&] {
            status = remote->getStatusWindow();
            statusWindow = dynamic_cast<PUniRemoteStatusWindow*>(status);
            if (!statusWindow || !status->isShown() || !status->getInvalidArea().isEmpty())
                return false;
            statusTitle = status->getName().text();
            statusFrame = status->getFrame();
            host.server().flush();
            statusPicture = host.server().captureWindow(nativeOf(status));
            host.click(centreOf(*statusWindow->getSetupButton()));
            return true;
        },
        [&] {
            first = PUniRemoteSetupWindow::getOpen();
            if (!first || !first->isShown() || !first->getInvalidArea().isEmpty())
                return false;
            setupTitle = first->getName().text();
            setupFrame = first->getFrame();
            panelFrame = first->getPanel() ? first->getPanel()->getFrame() : URect();
            switchWithSetup = statusWindow->getSetupSwitch()->getValue();
            setupWindows = setupWindowCount();
            // The switch again: off, the setup window goes.
            host.click(centreOf(*statusWindow->getSetupButton()));
            return true;
        },
        [&] {
            if (PUniRemoteSetupWindow::getOpen())
                return false;
            firstClosedBySwitch = remote->getSetupWindow() == nullptr;
            switchAfterSwitch = statusWindow->getSetupSwitch()->getValue();
            host.click(centreOf(*statusWindow->getSetupButton()));
            return true;
        },
        [&] {
            PUniRemoteSetupWindow* again = PUniRemoteSetupWindow::getOpen();
            if (!again || !again->isShown())
                return false;
            reopenedIsNew = remote->getSetupWindow() == again;
            // Its title bar dragged 200 to the right and 30 down, grabbed right of the status
            // panel, which floats over it at the same place (and would over its close box).
            const raster::Rect bar = nativeOf(again)->titleBarRect();
            const raster::Point from = raster::pt(bar.left + 200, bar.top + bar.height() / 2);
            host.drag(from, raster::pt(from.h + 200, from.v + 30), 6, 150).hold(100);
            return true;
        },
        [&] {
            PUniRemoteSetupWindow* again = PUniRemoteSetupWindow::getOpen();
            if (host.backend().pendingInput() != 0 || !again || again->getPosition().x == setupFrame.left)
                return false;
            setupMovedTo = again->getPosition();
            // Drawn here, clear of the status panel.
            if (!again->getInvalidArea().isEmpty())
                return false;
            host.server().flush();
            setupPicture = host.server().captureWindow(nativeOf(again));
            host.click(centreOfRect(nativeOf(again)->closeBoxRect()));
            return true;
        },
        [&] {
            if (PUniRemoteSetupWindow::getOpen())
                return false;
            switchAfterCloseBox = statusWindow->getSetupSwitch()->getValue();
            const raster::Rect bar = nativeOf(status)->titleBarRect();
            const raster::Point from = centreOfRect(bar);
            host.drag(from, raster::pt(from.h + 100, from.v + 60), 6, 150).hold(100);
            return true;
        },
        [&] {
            if (host.backend().pendingInput() != 0 || status->getPosition().x == statusFrame.left)
                return false;
            statusMovedTo = status->getPosition();
            return host.scriptMenuChoice({"Devices", PUniRemote::kDeviceClass});
        },
        [&] {
            if (remote->getStatusWindow())
                return false;
            statusClosedByMenu = true;
            // What quitting stores first: the studio's devices with their settings.
            PStudio::getStudio()->saveSetup();
            statusStored = storedLocation("Status Window Location");
            setupStored = storedLocation("Setup Window Location");
            return true;
        },
    });
    runSteps(*application, steps);
    application->release();
    ASSERT_NE(statusWindow, nullptr) << "Devices > \"Generic Remote\" opened no status window";
    EXPECT_EQ(statusTitle, "Generic Remote");
    EXPECT_EQ(statusFrame, URect(50, 50, 50 + PUniRemoteStatusWindow::kWidth, 50 + PUniRemoteStatusWindow::kHeight));
    ASSERT_NE(first, nullptr) << "the switch opened no setup window";
    EXPECT_EQ(setupTitle, "Generic Remote Setup");
    EXPECT_EQ(setupFrame.left, 50);
    EXPECT_EQ(setupFrame.top, 50);
    EXPECT_EQ(setupFrame.getWidth(), panelFrame.getWidth()) << "the window takes the page's size";
    EXPECT_EQ(setupFrame.getHeight(), panelFrame.getHeight());
    EXPECT_EQ(switchWithSetup, 1);
    EXPECT_EQ(setupWindows, 1);
    EXPECT_TRUE(firstClosedBySwitch);
    EXPECT_EQ(switchAfterSwitch, 0);
    EXPECT_TRUE(reopenedIsNew);
    EXPECT_EQ(switchAfterCloseBox, 0) << "closing the setup window turns the switch off";
    EXPECT_EQ(setupMovedTo, UPoint(setupFrame.left + 200, setupFrame.top + 30));
    EXPECT_EQ(statusMovedTo, UPoint(statusFrame.left + 100, statusFrame.top + 60));
    EXPECT_TRUE(statusClosedByMenu) << "the Devices menu's item closes the open status window";
    // Quitting saves where both were left.
    EXPECT_EQ(statusStored, statusMovedTo);
    EXPECT_EQ(setupStored, setupMovedTo);
    expectGolden(statusPicture, LUMETRA_APP_TEST_DATA, "generic-remote-status");
    expectGolden(setupPicture, LUMETRA_APP_TEST_DATA, "generic-remote-setup-window");
}

TEST_F(AppTest, AMackieControlAddedInTheDeviceSetupMovesTheTrackMixerAndAnswersOnItsLcd)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    // The surface's messages come in on the first; the program's go out on the second (a
    // loopback gives back what it is sent).
    const midi::VirtualMidi::Loopback in = midi.addLoopback();
    const midi::VirtualMidi::Loopback out = midi.addLoopback();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PStudioSetupDialog* setup = nullptr;
    PMackieRemote* mackie = nullptr;
    UValue* fader = nullptr;
    UValue* pan = nullptr;
    int32_t faderBefore = -1, faderMoved = -1, faderMin = 0, faderMax = 0, panBefore = -1;
    std::vector<std::vector<uint8_t>> modes, turned;
    std::string valueRow;
    int32_t panMin = 0, panMax = 0, panAfter = -1;
    raster::PixelMap mixerPicture;
    auto heard = [&] {
        midi.pump();
        std::vector<std::vector<uint8_t>> messages;
        for (const auto& capture : midi.captured(out.destination))
            messages.push_back(capture.bytes);
        midi.clearCaptures();
        return messages;
    };
    auto send = [&](std::vector<uint8_t> bytes) {
        midi.inject(in.source, midi::currentHostTime(), bytes.data(), bytes.size());
        midi.pump();
    };
    std::vector<Step> steps;
    addThroughDeviceSetup(host, steps, PMackieRemote::kDeviceClass, setup, mackie);
    steps.insert(steps.end(), {
        [&] {
            UStringList* devices = setup->getDeviceList();
            const int32_t row = rowOf(devices, PMackieRemote::kDeviceClass);
            raster::Point at;
            if (row < 0 || !rowPoint(devices, row, at))
                return false;
            host.click(at).hold(100);
            return true;
        },
        [&] {
            if (setup->getShownDevice() != mackie)
                return false;
            host.click(centreOfFramed(*setup->getPanes(), setup->getPanes()->getTabRect(0)));
            return true;
        },
        [&] {
            PMidiSetupView* ports = setup->getPage() ? viewOf<PMidiSetupView>(setup->getPage()) : nullptr;
            if (!ports || setup->getPanes()->getActivePane() != 0 || setup->getShownDevice() != mackie)
                return false;
            EXPECT_EQ(viewOf<PUniCtrlEntryListView>(setup->getPage()), nullptr) << "a fixed map offers no control table";
            EXPECT_TRUE(choosePort(ports->getInputValue(), "Loop 1"));
            EXPECT_TRUE(choosePort(ports->getOutputValue(), "Loop 2"));
            return true;
        },
        [&] {
            if (!setup->getInvalidArea().isEmpty())
                return false;
            host.click(centreOf(*setup->getApplyButton())).hold(100).click(centreOf(*setup->getDefaultButton()));
            return true;
        },
        [&] {
            if (UDesktop::getDesktop()->getModalDialog())
                return false;
            EXPECT_TRUE(mackie->getInputPort()->isConnected());
            EXPECT_TRUE(mackie->getOutputPort()->isConnected());
            PTrackMixerDevice* mixer = PTrackMixerDevice::get();
            EXPECT_NE(mixer, nullptr);
            EXPECT_GE(mixer ? mixer->getChannelCount() : 0, 2) << "the demo's audio and MIDI channels";
            if (!mixer || mixer->getChannelCount() < 2)
                return true;
            fader = mixer->getChannel(0)->queryParameterKind5(1025);
            pan = mixer->getChannel(1)->queryParameterKind5(1026);
            EXPECT_NE(fader, nullptr);
            EXPECT_NE(pan, nullptr);
            const std::vector<std::vector<uint8_t>> greeting = heard();
            EXPECT_NE(std::find(greeting.begin(), greeting.end(),
                                std::vector<uint8_t>{0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0x00, 0xF7}),
                      greeting.end())
                << "the connection query after Apply";
            // The time code display: all ten characters at first, from position 9 down.
            std::vector<uint8_t> positions;
            for (const auto& m : greeting)
                if (m.size() == 3 && m[0] == 0xBF && m[1] >= 0x40 && m[1] <= 0x49)
                    positions.push_back(m[1]);
            EXPECT_GE(positions.size(), 10u);
            if (positions.size() >= 10) {
                EXPECT_EQ(std::vector<uint8_t>(positions.begin(), positions.begin() + 10),
                          (std::vector<uint8_t>{0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}));
            }
            // The surface answers: model 15.
            send({0xF0, 0x00, 0x00, 0x66, 0x15, 0x1B, 0x00, 0xF7});
            return true;
        },
        [&] {
            if (!fader || !pan)
                return true;
            if (mackie->getModel() != 0x15)
                return false;
            modes = heard();
            faderBefore = fader->getValue();
            faderMin = fader->getMin();
            faderMax = fader->getMax();
            send({0xE0, 0x00, 0x40}); // fader 1 to 8192 of 16383
            return true;
        },
        [&] {
            if (!fader || !pan)
                return true;
            if (fader->getValue() == faderBefore)
                return false;
            faderMoved = fader->getValue();
            heard();
            panBefore = pan->getValue();
            panMin = pan->getMin();
            panMax = pan->getMax();
            send({0xB0, 0x11, 0x3F}); // V-pot 2, 63 steps up: the most one message turns
            return true;
        },
        [&] {
            if (!fader || !pan)
                return true;
            if (pan->getValue() == panBefore)
                return false;
            // The idle pass that follows flushes the LCD.
            turned = heard();
            if (turned.empty())
                return false;
            panAfter = pan->getValue();
            valueRow = mackie->getRow(0);
            host.key(kKeyF3);
            return true;
        },
        [&] {
            UWindow* window = UDesktop::getDesktop()->getFrontDocumentWindow();
            auto* slider = window && fader ? dynamic_cast<USlider*>(controlOf(window, fader)) : nullptr;
            if (fader && (!slider || slider->getWidth() == 0 || !window->getInvalidArea().isEmpty()))
                return false;
            host.server().flush();
            if (window) {
                mixerPicture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
                maskInputBusMenus(mixerPicture, window);
            }
            return true;
        },
    });
    runSteps(*application, steps);
    application->release();
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(pan, nullptr);
    std::vector<std::vector<uint8_t>> expectedModes;
    for (uint8_t channel = 0; channel < 8; ++channel)
        expectedModes.push_back({0xF0, 0x00, 0x00, 0x66, 0x15, 0x20, channel, 0x01, 0xF7});
    EXPECT_EQ(modes, expectedModes) << "the meter modes, under the reported model";
    // 8192 of 16383 steps on the fader's range.
    const int64_t faderRange = int64_t(faderMax) - faderMin + 1;
    EXPECT_EQ(faderMoved, faderMin + int32_t(8192 * faderRange / 16384));
    // 63 steps of the V-pot's 127 on the pan's range, its ring in mode 1 and the LCD's
    // upper line switched to the dials' values, under model 15.
    const int64_t panRange = int64_t(panMax) - panMin + 1;
    const int64_t factor = panRange < 127 ? 1 : panRange / 127;
    EXPECT_EQ(panAfter, std::min<int64_t>(panMax, panBefore + 63 * factor));
    auto ringOf = [&](int32_t v) {
        const int32_t scaled = int32_t((int64_t(v) - panMin) * 127 / panRange);
        return uint8_t(0x10 | ((1 + scaled * 11 / 128) & 0x0F));
    };
    const uint8_t ring = ringOf(panAfter);
    ASSERT_NE(ring, ringOf(panBefore)) << "the turn moves the ring";
    ASSERT_FALSE(turned.empty());
    EXPECT_NE(std::find(turned.begin(), turned.end(), std::vector<uint8_t>{0xB0, 0x31, ring}), turned.end())
        << "the ring of strip 2";
    std::vector<uint8_t> lcdLine{0xF0, 0x00, 0x00, 0x66, 0x15, 0x12, 0x00};
    lcdLine.insert(lcdLine.end(), valueRow.begin(), valueRow.end());
    lcdLine.push_back(0xF7);
    EXPECT_EQ(turned.back(), lcdLine) << "the value row on the upper line";
    ASSERT_EQ(valueRow.size(), 55u);
    CmStr panText;
    pan->getString(panText);
    std::string cell = panText.text();
    cell = std::string(cell.size() < 6 ? 6 - cell.size() : 0, ' ') + cell.substr(0, 6);
    EXPECT_EQ(valueRow.substr(7, 6), cell) << "strip 2's cell, right-aligned";
    expectGolden(mixerPicture, LUMETRA_APP_TEST_DATA, "mackie-remote-mixer");
}

// A surface remote added through Devices > Device Setup..., its ports on "Loop 1" in and
// "Loop 2" out, Apply and OK: the steps up to the dialog gone.
template <class Remote>
void connectThroughDeviceSetup(ui::UiTestHost& host, std::vector<AppStep>& steps, const char* className,
                               PStudioSetupDialog*& setup, Remote*& remote)
{
    addThroughDeviceSetup(host, steps, className, setup, remote);
    steps.insert(steps.end(), {
        [&host, &setup, className] {
            UStringList* devices = setup->getDeviceList();
            const int32_t row = rowOf(devices, className);
            raster::Point at;
            if (row < 0 || !rowPoint(devices, row, at))
                return false;
            host.click(at).hold(100);
            return true;
        },
        [&host, &setup, &remote] {
            if (setup->getShownDevice() != remote)
                return false;
            host.click(centreOfFramed(*setup->getPanes(), setup->getPanes()->getTabRect(0)));
            return true;
        },
        [&setup, &remote] {
            PMidiSetupView* ports = setup->getPage() ? viewOf<PMidiSetupView>(setup->getPage()) : nullptr;
            if (!ports || setup->getPanes()->getActivePane() != 0 || setup->getShownDevice() != remote)
                return false;
            EXPECT_EQ(viewOf<PUniCtrlEntryListView>(setup->getPage()), nullptr) << "a fixed map offers no control table";
            EXPECT_TRUE(choosePort(ports->getInputValue(), "Loop 1"));
            EXPECT_TRUE(choosePort(ports->getOutputValue(), "Loop 2"));
            return true;
        },
        [&host, &setup] {
            if (!setup->getInvalidArea().isEmpty())
                return false;
            host.click(centreOf(*setup->getApplyButton())).hold(100).click(centreOf(*setup->getDefaultButton()));
            return true;
        },
        [] { return UDesktop::getDesktop()->getModalDialog() == nullptr; },
    });
}

// What the program sent on "Loop 2" since the last call, and the surface's script on "Loop 1".
struct ScriptedSurface {
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback in = midi.addLoopback();
    const midi::VirtualMidi::Loopback out = midi.addLoopback();
    std::vector<std::vector<uint8_t>> heard()
    {
        midi.pump();
        std::vector<std::vector<uint8_t>> messages;
        for (const auto& capture : midi.captured(out.destination))
            messages.push_back(capture.bytes);
        midi.clearCaptures();
        return messages;
    }
    void send(std::vector<uint8_t> bytes)
    {
        midi.inject(in.source, midi::currentHostTime(), bytes.data(), bytes.size());
        midi.pump();
    }
};

bool contains(const std::vector<std::vector<uint8_t>>& messages, const std::vector<uint8_t>& wanted)
{
    return std::find(messages.begin(), messages.end(), wanted) != messages.end();
}

// A Mackie Control the studio restores at the next start is bound as one added by hand: the
// surface's greeting answered, its fader moves the track mixer with no Reset pressed.
TEST_F(AppTest, AMackieControlRestoredAtTheNextStartMovesTheTrackMixerWithoutAReset)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    ScriptedSurface surface;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PStudioSetupDialog* setup = nullptr;
    PMackieRemote* mackie = nullptr;
    std::vector<Step> steps;
    connectThroughDeviceSetup(host, steps, PMackieRemote::kDeviceClass, setup, mackie);
    runSteps(*application, steps);
    application->release();
    ASSERT_NE(mackie, nullptr);
    surface.heard();

    // The next start over the settings the first saved.
    application = new PApplication();
    application->setStartupProjects({project});
    PMackieRemote* restored = nullptr;
    UValue* fader = nullptr;
    int32_t faderBefore = -1, faderMoved = -1, faderMin = 0, faderMax = 0;
    std::vector<std::vector<uint8_t>> greeting, answered;
    runSteps(*application, {
        [&] {
            restored = dynamic_cast<PMackieRemote*>(PStudio::getStudio()->findDeviceByName(PMackieRemote::kDeviceClass));
            PTrackMixerDevice* mixer = PTrackMixerDevice::get();
            if (!restored || !restored->getInputPort()->isConnected() || !mixer || mixer->getChannelCount() < 1)
                return false;
            fader = mixer->getChannel(0)->queryParameterKind5(1025);
            greeting = surface.heard();
            surface.send({0xF0, 0x00, 0x00, 0x66, 0x15, 0x1B, 0x00, 0xF7}); // model 15
            return fader != nullptr;
        },
        [&] {
            if (restored->getModel() != 0x15)
                return false;
            answered = surface.heard();
            faderBefore = fader->getValue();
            faderMin = fader->getMin();
            faderMax = fader->getMax();
            surface.send({0xE0, 0x00, 0x40}); // fader 1 to 8192 of 16383
            return true;
        },
        [&] {
            if (fader->getValue() == faderBefore)
                return false;
            faderMoved = fader->getValue();
            return true;
        },
    });
    application->release();
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(contains(greeting, {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0x00, 0xF7})) << "the connection query";
    // Bound: the reported model gets the meter modes, as after Apply.
    EXPECT_TRUE(contains(answered, {0xF0, 0x00, 0x00, 0x66, 0x15, 0x20, 0x00, 0x01, 0xF7}));
    const int64_t faderRange = int64_t(faderMax) - faderMin + 1;
    EXPECT_EQ(faderMoved, faderMin + int32_t(8192 * faderRange / 16384));
}

TEST_F(AppTest, TheEightFaderSurfaceAddedInTheDeviceSetupMovesAFaderAndLightsItsBankKeys)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    ScriptedSurface surface;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PStudioSetupDialog* setup = nullptr;
    PUS428Remote* us428 = nullptr;
    UValue* fader = nullptr;
    int32_t faderMin = 0, faderMax = 0, faderBefore = -1, faderMoved = -1;
    std::vector<std::vector<uint8_t>> greeting, banked;
    raster::PixelMap mixerPicture;
    std::vector<Step> steps;
    connectThroughDeviceSetup(host, steps, PUS428Remote::kDeviceClass, setup, us428);
    steps.insert(steps.end(), {
        [&] {
            EXPECT_TRUE(us428->getInputPort()->isConnected());
            EXPECT_TRUE(us428->getOutputPort()->isConnected());
            // The demo's audio track is the first "ZOV Mixer" channel.
            fader = audioTrackFader();
            if (!fader)
                return false;
            greeting = surface.heard();
            faderMin = fader->getMin();
            faderMax = fader->getMax();
            faderBefore = fader->getValue();
            surface.send({0xBF, 64, 40}); // fader 1
            return true;
        },
        [&] {
            if (fader->getValue() == faderBefore || us428->getFaderMemory(0).getValue() != 40)
                return false;
            faderMoved = fader->getValue();
            surface.heard();
            surface.send({0xBF, 17, 127}); // "Bank Right"
            surface.send({0xBF, 17, 0});
            return true;
        },
        [&] {
            if (us428->getBankValue()->getValue() != 1)
                return false;
            banked = surface.heard();
            host.key(kKeyF3);
            return true;
        },
        [&] {
            UWindow* window = UDesktop::getDesktop()->getFrontDocumentWindow();
            auto* slider = window ? dynamic_cast<USlider*>(controlOf(window, fader)) : nullptr;
            if (!slider || slider->getWidth() == 0 || !window->getInvalidArea().isEmpty())
                return false;
            host.server().flush();
            mixerPicture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
            maskInputBusMenus(mixerPicture, window);
            return true;
        },
    });
    runSteps(*application, steps);
    ASSERT_NE(us428, nullptr);
    ASSERT_NE(fader, nullptr);
    const bool bothLit = us428->isLightOn(us428->getControlMap()->findControlByName("Bank Left LED")) &&
                         us428->isLightOn(us428->getControlMap()->findControlByName("Bank Right LED"));
    application->release();
    // The connection: "EQ Lo" and "Bank Right" lit, "Bank Left" dark (never lit, not sent).
    EXPECT_TRUE(contains(greeting, {0xF0, 0x4E, 0x00, 0x12, 0x0C, 0x7F, 0xF7}));
    EXPECT_TRUE(contains(greeting, {0xF0, 0x4E, 0x00, 0x12, 0x08, 0x7F, 0xF7}));
    EXPECT_FALSE(contains(greeting, {0xF0, 0x4E, 0x00, 0x12, 0x07, 0x00, 0xF7}));
    // 40 of the control's 128 steps on the fader's range.
    EXPECT_EQ(faderMoved, faderMin + int32_t(40 * (int64_t(faderMax) - faderMin + 1) / 128));
    // The second bank: the left bank key lights, the right one stays lit.
    EXPECT_EQ(banked, (std::vector<std::vector<uint8_t>>{{0xF0, 0x4E, 0x00, 0x12, 0x07, 0x7F, 0xF7}}));
    EXPECT_TRUE(bothLit);
    expectGolden(mixerPicture, LUMETRA_APP_TEST_DATA, "us428-remote-mixer");
}

TEST_F(AppTest, TheMakersControllerAddedInTheDeviceSetupTurnsPanAndJumpsToTheLeftLocator)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    ScriptedSurface surface;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PStudioSetupDialog* setup = nullptr;
    PKestraneRemote* kestrane = nullptr;
    UValue* pan = nullptr;
    int32_t panMin = 0, panBefore = -1, panAfter = -1;
    double before = -1, after = -1, left = -1;
    std::vector<std::vector<uint8_t>> greeting, turned;
    std::string valueRow;
    raster::PixelMap transportPicture;
    std::vector<Step> steps;
    connectThroughDeviceSetup(host, steps, PKestraneRemote::kDeviceClass, setup, kestrane);
    steps.insert(steps.end(), {
        [&] {
            EXPECT_TRUE(kestrane->getInputPort()->isConnected());
            EXPECT_TRUE(kestrane->getOutputPort()->isConnected());
            PTrackMixerDevice* mixer = PTrackMixerDevice::get();
            pan = mixer && mixer->getChannelCount() > 0 ? mixer->getChannel(0)->queryParameterKind5(1026) : nullptr;
            if (!pan)
                return false;
            greeting = surface.heard();
            panMin = pan->getMin();
            panBefore = pan->getValue();
            // The locators apart from the song position.
            TransportDevice::getTransportDevice()->setLocators(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 4.0));
            before = gTransport().getPositionSeconds();
            surface.send({0xB0, 10, 0x00}); // dial 1: 32
            surface.send({0xB0, 42, 0x20});
            return true;
        },
        [&] {
            if (pan->getValue() == panBefore)
                return false;
            panAfter = pan->getValue();
            turned = surface.heard();
            valueRow = kestrane->getRow(0);
            surface.send({0xB0, 0x17, 0x03}); // "#1" pressed and released
            surface.send({0xB0, 0x17, 0x02});
            return true;
        },
        [&] {
            if (gTransport().getPositionSeconds() == before)
                return false;
            after = gTransport().getPositionSeconds();
            left = gTransport().getLeftLocator().getValue();
            host.key(0x78); // F2: the transport panel
            return true;
        },
        [&] {
            TransportWindow* panel = findTransportWindow();
            if (!panel || !panel->isShown() || !panel->getInvalidArea().isEmpty() || !activityMetersDark(panel))
                return false;
            // The panel's pixels on the desktop, as its SDL2 twin takes them, once the
            // surface's traffic has left its activity meters.
            host.server().flush();
            transportPicture = panelPicture(panel, host.server().composite());
            return true;
        },
    });
    runSteps(*application, steps);
    ASSERT_NE(kestrane, nullptr);
    ASSERT_NE(pan, nullptr);
    application->release();
    // The connection: contrast 64 with touch sense 127, brightness 4.
    EXPECT_TRUE(contains(greeting, {0xF0, 0x39, 0x48, 0x08, 64, 127, uint8_t((0x39 + 0x48 + 0x08 + 64 + 127) & 0x7F), 0xF7}));
    EXPECT_TRUE(contains(greeting, {0xF0, 0x39, 0x48, 0x0C, 4, uint8_t((0x39 + 0x48 + 0x0C + 4) & 0x7F), 0xF7}));
    // Dial 1 turned the first strip's pan, the audio track's (the first track), from the
    // centre down to near its left end.
    EXPECT_LT(panAfter, panBefore);
    EXPECT_GT(panAfter, panMin);
    // The upper line now shows the value row: its message starts at position 1.
    ASSERT_EQ(valueRow.size(), 40u);
    bool upperLine = false;
    for (const auto& m : turned)
        upperLine = upperLine || (m.size() > 6 && m[0] == 0xF0 && m[1] == 0x39 && m[3] == 0x01 && m[4] >= 1 && m[4] <= 40);
    EXPECT_TRUE(upperLine) << "the display follows the turn";
    EXPECT_DOUBLE_EQ(after, left);
    EXPECT_DOUBLE_EQ(left, 2.0);
    expectGolden(transportPicture, LUMETRA_APP_TEST_DATA, "kestrane-remote-transport");
}

// A press at `pressAt` that pops the menu up at `at` and a release over its entry, where the
// server shows the menu: one taller than the screen goes up against the menu bar.
bool scriptTallPopUpChoice(ui::UiTestHost& host, const UPoint& pressAt, const UPoint& at, UMenu* menu, int32_t entry)
{
    if (!menu || entry < 0)
        return false;
    menu->install(-1);
    ui::MenuPane pane;
    if (const ui::Menu* shown = host.server().menu(menu->getIdentity())) {
        const ui::MenuPane measured = host.server().menuPane(*shown, raster::pt(at.x, at.y));
        URect screen;
        UDesktop::getDesktop()->getScreenRect(UDesktop::getDesktop()->getScreenIndexAt(at), screen);
        const UPoint top = UMenu::placePopUp(at, screen, measured.frame.bottom - measured.frame.top);
        pane = host.server().menuPane(*shown, raster::pt(at.x, top.y));
    }
    menu->remove();
    if (size_t(entry) >= pane.items.size())
        return false;
    const ui::Rect& item = pane.items[size_t(entry)];
    // The server shows the pane a pixel above the point.
    const raster::Point point = raster::pt(at.x + 20, (item.top + item.bottom) / 2 - 1);
    host.press(raster::pt(pressAt.x, pressAt.y)).moveTo(point, 100).hold(50).release();
    return true;
}

TEST_F(AppTest, AJoystickAddedInTheDeviceSetupMovesTheAudioTracksVolumeAndPan)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    joystick::testing::useDummyDrivers();
    // The test's own hold on SDL's joysticks, so that its stick outlives the device's reader.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    std::optional<joystick::testing::VirtualStick> stick;

    auto* application = new PApplication();
    application->setStartupProjects({project});
    PStudioSetupDialog* setup = nullptr;
    PJoystickDevice* device = nullptr;
    UValue* volume = nullptr;
    UValue* pan = nullptr;
    struct Position {
        int16_t x, y;
    };
    const std::vector<Position> positions = {{-32768, -32768}, {0, 0}, {32767, 32767}, {-16384, 16384}};
    std::vector<std::pair<int32_t, int32_t>> followed;
    bool wasActive = false;
    std::string statusWithStick, statusUnplugged;
    std::pair<int32_t, int32_t> leftAfterUnplug;
    std::vector<Step> steps;
    addThroughDeviceSetup(host, steps, PJoystickDevice::kDeviceClass, setup, device);
    // The "Devices" tab and the joystick's row show its page.
    PJoystickSetupView* page = nullptr;
    raster::PixelMap pagePicture;
    steps.insert(steps.end(), {
        [&] {
            host.click(centreOfFramed(*setup->getPanes(), setup->getPanes()->getTabRect(0)));
            return true;
        },
        [&] {
            if (setup->getPanes()->getActivePane() != 0)
                return false;
            const int32_t row = rowOf(setup->getDeviceList(), device->getName().text());
            raster::Point at;
            if (row < 0 || !rowPoint(setup->getDeviceList(), row, at))
                return false;
            host.click(at).hold(200);
            return true;
        },
        [&] {
            page = dynamic_cast<PJoystickSetupView*>(setup->getPage());
            // The demo's audio track in the mixer (the project may still be opening).
            volume = audioTrackParameter(1025);
            pan = audioTrackParameter(1026);
            return scriptPlayed(host) && page && volume && pan;
        },
    });
    // Each axis's device, channel and value chosen from the menus its cells pop up: the
    // mixer, the audio track's channel, and its volume (X) or pan (Y).
    const auto choose = [&](int32_t row, int32_t column, const std::function<int32_t(UMenu&)>& entryOf) {
        steps.push_back([&, row, column, entryOf] {
            if (!scriptPlayed(host))
                return false;
            UMatrixView* table = page->getTable();
            auto* targets = static_cast<PJoystickTargetsDef*>(table->getMatrixDef());
            URect cell;
            UMenu* menu = targets->makeMenu(column, row);
            if (!menu || !table->getCellRect(column, row, cell)) {
                if (menu)
                    menu->release();
                return false;
            }
            const int32_t entry = entryOf(*menu);
            UPoint corner(cell.left, cell.top), centre((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
            table->getMatrixClient()->localToGlobal(corner);
            table->getMatrixClient()->localToGlobal(centre);
            EXPECT_GE(entry, 0) << "row " << row << " column " << column;
            const bool scripted = entry >= 0 && scriptTallPopUpChoice(host, centre, corner, menu, entry);
            menu->release();
            host.hold(200);
            return scripted;
        });
    };
    const auto titled = [](const std::string& title) {
        return [title](UMenu& menu) {
            for (int32_t i = 0; i < menu.countItems(); ++i)
                if (menu.getItem(i)->getTitle() == title)
                    return i;
            return -1;
        };
    };
    // A parameter's entry by the name its channel gives it.
    const auto parameter = [titled](int32_t tag) {
        return [titled, tag](UMenu& menu) {
            PDeviceNode* channel = ZOVMixerDevice::get() ? ZOVMixerDevice::get()->getChannel(0) : nullptr;
            CmStr name;
            if (!channel || !channel->getParameterName(tag, name))
                return -1;
            return titled(name.text())(menu);
        };
    };
    for (int32_t row : {0, 1}) {
        choose(row, PJoystickTargetsDef::kDevice, [&](UMenu& menu) {
            return titled(ZOVMixerDevice::get() ? ZOVMixerDevice::get()->getName().text() : "")(menu);
        });
        // The channels follow "Device": the audio track's is the mixer's first.
        choose(row, PJoystickTargetsDef::kChannel, [](UMenu&) { return 1; });
        choose(row, PJoystickTargetsDef::kValue, parameter(row == 0 ? 1025 : 1026));
    }
    steps.push_back([&] {
        if (!scriptPlayed(host) || device->getXFader().getValue() != volume || device->getYFader().getValue() != pan)
            return false;
        host.server().flush();
        pagePicture = host.server().captureWindow(static_cast<ui::Window*>(setup->getWindowRef()));
        return true;
    });
    confirmDeviceSetup(host, steps, setup);
    steps.insert(steps.end(), {
        [&] {
            wasActive = device->isActive();
            stick.emplace();
            EXPECT_TRUE(stick->isPluggedIn()) << SDL_GetError();
            return true;
        },
    });
    // Each position is read on one of the program's next passes.
    int passes = 0;
    for (const Position& position : positions) {
        steps.push_back([&, position] {
            if (stick)
                stick->move(position.x, position.y);
            passes = 0;
            return true;
        });
        steps.push_back([&] {
            if (++passes < 3)
                return false;
            if (volume && pan)
                followed.emplace_back(volume->getValue(), pan->getValue());
            return true;
        });
    }
    steps.insert(steps.end(), {
        [&] {
            statusWithStick = device->getStatusText();
            stick->unplug();
            passes = 0;
            return true;
        },
        [&] {
            if (std::string(device->getStatusText()) != PJoystickDevice::kStatusNoJoystick)
                return false;
            statusUnplugged = device->getStatusText();
            // A few passes more, in case the unplugged stick still moved something.
            return ++passes > 3;
        },
        [&] {
            leftAfterUnplug = {volume->getValue(), pan->getValue()};
            return true;
        },
    });
    runSteps(*application, steps);
    application->release();
    stick.reset();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    EXPECT_TRUE(wasActive) << "the device added is active at once";
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(pan, nullptr);
    // The stick's ends are the values' ends (0..32767 both); between them the faders' 0..127
    // steps: the centre is step 64 of 127, -16384 step 32 and 16384 step 95, truncated onto
    // the values.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {16512, 16512}, {32767, 32767}, {8256, 24510}};
    EXPECT_EQ(followed, expected);
    EXPECT_NE(statusWithStick, PJoystickDevice::kStatusNoJoystick);
    EXPECT_FALSE(statusWithStick.empty());
    EXPECT_EQ(statusUnplugged, PJoystickDevice::kStatusNoJoystick);
    EXPECT_EQ(leftAfterUnplug, expected.back()) << "unplugged, the stick moves nothing";
    expectGolden(pagePicture, LUMETRA_APP_TEST_DATA, "joystick-setup-page");
}

TEST_F(AppTest, AGenericRemoteAddedInTheDeviceSetupMovesTheMixerAndHearsItsFader)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback loop = midi.addLoopback();
    // The surface's description: its first fader receives and transmits controller 7.
    const std::filesystem::path description = folders.root() / "surface.xml";
    std::ofstream(description, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r"
           "<ctrltable name=\"Surface\">\r<ctrl><name>Fader 1</name><stat>176</stat><chan>0</chan><addr>7</addr>"
           "<max>127</max><flags>3</flags></ctrl>\r</ctrltable>\r<bank name=\"Mixer\">\r<entry ctrl=\"Fader 1\">\r"
           "<value><device>ZOV Mixer</device><chan>0</chan><tag>1025</tag><flags>0</flags></value>\r</entry>\r"
           "</bank>\r</remotedescription>\r";
    FDefaultPool::setObject(PUniRemote::kSettingsSection, "RemoteScript",
                            new FNPath(description.c_str(), kPathFile), 0);

    auto* application = new PApplication();
    application->setStartupProjects({project});
    PStudioSetupDialog* setup = nullptr;
    PUniRemote* remote = nullptr;
    UValue* fader = nullptr;
    int32_t before = -1, moved = -1, dragged = -1, faderMin = 0, faderMax = 0;
    std::vector<std::vector<uint8_t>> heard;
    raster::PixelMap picture, mixerPicture;
    USlider* slider = nullptr;
    PUniCtrlEntryListView* controls = nullptr;
    PUniBankEntryListView* banks = nullptr;
    CmStr addedName, addedStatus;
    std::vector<std::string> bankRow;
    int32_t assignedChannel = -100, assignedTag = -100;
    // Presses on the bank table's cell and lets go over the menu's item with the title, where
    // the window server lays the pane out at the cell (a long menu is kept on the screen).
    auto chooseInBankCell = [&](int32_t column, int32_t row, const std::string& title) {
        UMenu* menu = banks->getDefinition()->makeMenu(column, row);
        int32_t entry = -1;
        for (int32_t i = 0; menu && i < menu->countItems() && entry < 0; ++i)
            if (menu->getItem(i)->getTitle() == title)
                entry = i;
        UMatrixClient* client = banks->getTable()->getMatrixClient();
        URect cell;
        EXPECT_TRUE(client->getCellRect(column, row, cell));
        const raster::Point corner = onDesktop(*client, cell.left, cell.top);
        std::optional<raster::Point> over;
        if (menu && entry >= 0) {
            menu->install(-1);
            if (const ui::Menu* shown = host.server().menu(menu->getIdentity())) {
                const ui::MenuPane pane = host.server().menuPane(*shown, corner);
                const raster::Rect& item = pane.items[size_t(entry)];
                over = raster::pt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            }
            menu->remove();
        }
        if (menu)
            menu->release();
        if (!over) {
            ADD_FAILURE() << "no \"" << title << "\" in the menu of column " << column;
            return false;
        }
        host.press(raster::pt(corner.h + 2, corner.v + 2)).moveTo(*over, 100).hold(50).release();
        return true;
    };
    auto bankEntry = [&] {
        return dynamic_cast<const PUniRemoteBankValueEntry*>(remote->getCurrentBank()->getEntry(1, -1));
    };
    dialogs::ScriptedDialogs files;
    const std::filesystem::path exported = folders.root() / "exported.xml";
    std::vector<Step> steps;
    addThroughDeviceSetup(host, steps, PUniRemote::kDeviceClass, setup, remote);
    steps.insert(steps.end(), {
        [&] {
            // Its row in the devices list, then its page on the "Setup" tab.
            UStringList* devices = setup->getDeviceList();
            const int32_t row = rowOf(devices, PUniRemote::kDeviceClass);
            raster::Point at;
            if (row < 0 || !rowPoint(devices, row, at))
                return false;
            host.click(at).hold(100);
            return true;
        },
        [&] {
            // The page grows the dialog, which may move it up to stay on the screen.
            if (setup->getShownDevice() != remote)
                return false;
            host.click(centreOfFramed(*setup->getPanes(), setup->getPanes()->getTabRect(0)));
            return true;
        },
        [&] {
            PMidiSetupView* ports = setup->getPage() ? viewOf<PMidiSetupView>(setup->getPage()) : nullptr;
            if (!ports || setup->getPanes()->getActivePane() != 0 || setup->getShownDevice() != remote)
                return false;
            // The two port menus' choices, as the menus offer them.
            EXPECT_TRUE(choosePort(ports->getInputValue(), "Loop 1"));
            EXPECT_TRUE(choosePort(ports->getOutputValue(), "Loop 1"));
            return true;
        },
        [&] {
            // The page's control table below the ports: "Add" appends "Untitled".
            controls = viewOf<PUniCtrlEntryListView>(setup->getPage());
            if (!controls) {
                ADD_FAILURE() << "the remote's page has no control table";
                return true;
            }
            host.click(centreOf(*controls->getButton(PUniCtrlEntryListView::kAddTag)));
            return true;
        },
        [&] {
            if (!controls)
                return true;
            if (remote->getControlMap()->getControlCount() != 2 || !setup->getInvalidArea().isEmpty())
                return false;
            // The new row's status cell, and its menu's "Ctrl-NRPN" (the seventh kind).
            UMatrixClient* client = controls->getTable()->getMatrixClient();
            URect cell;
            EXPECT_TRUE(client->getCellRect(PUniCtrlEntryListDef::kStatus, 1, cell));
            const int32_t itemHeight = menuItemHeight(host, controls->getDefinition()->makeMenu(PUniCtrlEntryListDef::kStatus, 1));
            const raster::Point press = onDesktop(*client, cell.left + 2, cell.top + 2);
            host.press(press).moveTo(raster::pt(press.h + 20, press.v - 2 + 6 * itemHeight + 4), 100).hold(50).release();
            return true;
        },
        [&] {
            if (!controls)
                return true;
            const PUniRemoteControlEntry* added = remote->getControlMap()->getControl(1);
            if (added->status == 176)
                return false;
            added->getStatusText(addedStatus);
            addedName = added->name;
            // Its address: a click opens the field, 133 typed and Return.
            UMatrixClient* client = controls->getTable()->getMatrixClient();
            URect cell;
            EXPECT_TRUE(client->getCellRect(PUniCtrlEntryListDef::kAddress, 1, cell));
            host.click(onDesktop(*client, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2))
                .hold(100)
                .type("133")
                .key(ui::kKeyReturn);
            return true;
        },
        [&] {
            if (!controls)
                return true;
            if (remote->getControlMap()->getControl(1)->address != 133)
                return false;
            // "Export" through the file dialog.
            dialogs::setBackend(&files);
            files.choose({exported.string()});
            host.click(centreOf(*controls->getButton(PUniCtrlEntryListView::kExportTag)));
            return true;
        },
        [&] {
            if (controls && !std::filesystem::exists(exported))
                return false;
            dialogs::setBackend(nullptr);
            // The bank table below: the new control's row goes to the audio track's channel
            // (the demo's mixer has that one).
            banks = viewOf<PUniBankEntryListView>(setup->getPage());
            if (!banks) {
                ADD_FAILURE() << "the remote's page has no bank table";
                return true;
            }
            chooseInBankCell(PUniBankEntryListDef::kDevice, 1, "ZOV Mixer");
            return true;
        },
        [&] {
            if (!banks)
                return true;
            if (!bankEntry() || !setup->getInvalidArea().isEmpty())
                return false;
            // A new entry starts on channel 0: "Device" first, so that the channel chosen
            // next is seen to arrive.
            chooseInBankCell(PUniBankEntryListDef::kChannel, 1, "Device");
            return true;
        },
        [&] {
            if (!banks)
                return true;
            if (bankEntry()->channel != PUniRemoteBankValueEntry::kDeviceItself || !setup->getInvalidArea().isEmpty())
                return false;
            EXPECT_STREQ(banks->getDefinition()->getCellText(PUniBankEntryListDef::kChannel, 1).text(), "Device");
            ZOVMixerDevice* mixer = ZOVMixerDevice::get();
            PDeviceNode* channel = mixer ? mixer->getChannel(0) : nullptr;
            EXPECT_NE(channel, nullptr) << "the demo's mixer has the audio track's channel";
            if (channel)
                chooseInBankCell(PUniBankEntryListDef::kChannel, 1, channel->getName().text());
            return true;
        },
        [&] {
            if (!banks)
                return true;
            if (bankEntry()->channel != 0 || !setup->getInvalidArea().isEmpty())
                return false;
            CmStr volumeName;
            ZOVMixerDevice::get()->getChannel(0)->getParameterName(1025, volumeName);
            chooseInBankCell(PUniBankEntryListDef::kValue, 1, volumeName.text());
            return true;
        },
        [&] {
            if (banks && bankEntry()->tag != 1025)
                return false;
            if (banks) {
                assignedChannel = bankEntry()->channel;
                assignedTag = bankEntry()->tag;
                for (int32_t column = 0; column < PUniBankEntryListDef::kColumnCount; ++column)
                    bankRow.emplace_back(banks->getDefinition()->getCellText(column, 1).text());
            }
            return true;
        },
        [&] {
            if (!setup->getInvalidArea().isEmpty())
                return false;
            host.server().flush();
            picture = host.server().captureWindow(static_cast<ui::Window*>(setup->getWindowRef()));
            host.click(centreOf(*setup->getApplyButton())).hold(100).click(centreOf(*setup->getDefaultButton()));
            return true;
        },
        [&] {
            if (UDesktop::getDesktop()->getModalDialog())
                return false;
            fader = audioTrackFader();
            EXPECT_NE(fader, nullptr);
            EXPECT_TRUE(remote->getInputPort()->isConnected());
            EXPECT_TRUE(remote->getOutputPort()->isConnected());
            if (!fader)
                return true;
            before = fader->getValue();
            faderMin = fader->getMin();
            faderMax = fader->getMax();
            const uint8_t message[] = {0xB0, 0x07, 0x64};
            midi.inject(loop.source, midi::currentHostTime(), message, sizeof message);
            midi.pump();
            return true;
        },
        [&] {
            if (fader && fader->getValue() == before)
                return false;
            if (!fader)
                return true;
            moved = fader->getValue();
            host.key(kKeyF3);
            return true;
        },
        [&] {
            // The mixer drawn, with the audio channel's fader.
            UWindow* window = UDesktop::getDesktop()->getFrontDocumentWindow();
            slider = window ? dynamic_cast<USlider*>(controlOf(window, fader)) : nullptr;
            if (!slider || slider->getWidth() == 0 || !window->getInvalidArea().isEmpty())
                return false;
            host.server().flush();
            mixerPicture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
            midi.pump();
            midi.clearCaptures();
            // The thumb's centre, then a third of the travel below it.
            URect thumb;
            slider->getThumbRect(thumb, slider->getShownPosition());
            const int32_t x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
            const int32_t down = std::max<int32_t>(1, (slider->getHeight() - y) / 3);
            host.drag(onDesktop(*slider, x, y), onDesktop(*slider, x, y + down), 8, 200).hold(100);
            return true;
        },
        [&] {
            // The drag plays over later passes (the fader tracks it in a loop of its own).
            if (host.backend().pendingInput() != 0 || fader->getValue() == moved)
                return false;
            FDependencies::getTable().flushDeferred(nullptr);
            midi.pump();
            heard.clear();
            for (const auto& capture : midi.captured(loop.destination))
                heard.push_back(capture.bytes);
            if (heard.empty())
                return false;
            dragged = fader->getValue();
            return true;
        },
    });
    runSteps(*application, steps);
    application->release();
    ASSERT_NE(fader, nullptr); // the application is gone: only what the steps kept is read
    // 100 of 127 on the fader's range: min + 100 * (range) / 128.
    const int64_t range = int64_t(faderMax) - faderMin + 1;
    EXPECT_EQ(moved, faderMin + int32_t(100 * range / 128)) << "B0 07 64 moved the audio track's fader";
    EXPECT_NE(moved, before);
    EXPECT_LT(dragged, moved) << "the fader was dragged down";
    ASSERT_FALSE(heard.empty()) << "the dragged fader told the surface";
    const uint8_t expected = uint8_t((int64_t(dragged) - faderMin) * 128 / range);
    EXPECT_EQ(heard.back(), (std::vector<uint8_t>{0xB0, 0x07, expected}));
    ASSERT_NE(controls, nullptr);
    EXPECT_STREQ(addedName.text(), "Untitled");
    EXPECT_STREQ(addedStatus.text(), "Ctrl-NRPN") << "the status cell's menu chose the seventh kind";
    ASSERT_NE(banks, nullptr);
    ASSERT_EQ(bankRow.size(), size_t(PUniBankEntryListDef::kColumnCount));
    EXPECT_EQ(bankRow[0], "Untitled");
    EXPECT_EQ(bankRow[1], "ZOV Mixer");
    EXPECT_EQ(assignedChannel, 0) << "the audio track's channel";
    EXPECT_EQ(assignedTag, 1025) << "its volume";
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].title, "Export Generic Remote");
    const std::filesystem::path goldenPath = std::filesystem::path(LUMETRA_APP_TEST_DATA) / "generic-remote-export.xml";
    // As the pictures' goldens: LUMETRA_UPDATE_GOLDEN=1 writes it anew.
    if (std::getenv("LUMETRA_UPDATE_GOLDEN") && std::filesystem::exists(exported))
        std::filesystem::copy_file(exported, goldenPath, std::filesystem::copy_options::overwrite_existing);
    std::ifstream written(exported, std::ios::binary), golden(goldenPath, std::ios::binary);
    ASSERT_TRUE(golden.good()) << "no golden description";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), std::string(std::istreambuf_iterator<char>(golden), {}))
        << "the exported description";
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "generic-remote-setup");
    expectGolden(mixerPicture, LUMETRA_APP_TEST_DATA, "generic-remote-mixer");
}

}} // namespace
} // namespace lumetra::testing
