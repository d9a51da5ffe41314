// The JACK driver's own panel as a user reaches it: Devices > Device Setup..., the audio
// deck's page, "Control Panel", the three boxes clicked and OK; the transport's settings
// hold what the boxes showed. The UI test host has no JACK server: a virtual card named as
// the JACK driver is stands in for it, since the panel belongs to the driver's name.
#include "project/app/tests/AppFixture.h"

#include "devices/ui/PStudioSetupDialog.h"
#include "engine/EngineCalls.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/midi/MidiServices.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDeckHooks.h"
#include "zovhost/deck/ZOVJackPanel.h"
#include "zovhost/deck/ZOVJackTransport.h"
#include "zovhost/deck/ZOVSetupView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::string transportText(const char* key)
{
    auto* text = dynamic_cast<CmString*>(FDefaultPool::getObject(ZOVJackTransport::kSection, key, "CmString", 0));
    return text ? text->text() : "<none>";
}

int32_t transportSetting(const char* key)
{
    int32_t value = -1;
    FDefaultPool::lookupInt(ZOVJackTransport::kSection, key, value);
    return value;
}

class AppJackPanel : public AppTest {
protected:
    // The card goes with the case, as one unplugged: a later case's program would find it.
    ~AppJackPanel() override
    {
        if (card_)
            audio::VirtualAudio::instance().removeDevice(card_);
    }

    PApplication* start()
    {
        card_ = audio::VirtualAudio::instance().addDevice(audio::VirtualDeviceSpec::stereo(ZOVJackPanel::kDriverName));
        FDefaultPool::setObject(ZOVDeck::kDeviceName, "BsioDriver", new CmString(ZOVJackPanel::kDriverName), 0);
        auto* application = new PApplication();
        return application;
    }

    audio::DeviceID card_ = 0;
};

TEST_F(AppJackPanel, TheDeviceSetupOpensTheJackPanelAndOkStoresItsBoxes)
{
    PApplication* application = start();
    PStudioSetupDialog* setup = nullptr;
    ZOVSetupView* page = nullptr;
    ZOVJackPanel* panel = nullptr;
    std::string driver;
    bool offered = false;
    raster::PixelMap picture;
    std::string followed, followedAfterUntick;
    int32_t drive = -1, timebase = -1;
    std::vector<int32_t> shownAgain;
    // Past the page, a step runs only where the page offered the panel.
    auto whenOffered = [&offered](Step step) -> Step { return [&offered, step] { return !offered || step(); }; };
    // The panel open and drawn; null until then.
    auto shownPanel = [] {
        auto* shown = dynamic_cast<ZOVJackPanel*>(UDesktop::getDesktop()->getModalDialog());
        return shown && shown->isShown() && shown->getInvalidArea().isEmpty() ? shown : nullptr;
    };
    auto backAtSetup = [&] { return UDesktop::getDesktop()->getModalDialog() == setup; };
    std::vector<Step> steps = {
        [&] { return host.scriptMenuChoice({"Devices", "Device Setup..."}); },
        [&] {
            setup = PStudioSetupDialog::getOpenDialog();
            if (!setup || !setup->isShown())
                return false;
            page = dynamic_cast<ZOVSetupView*>(setup->getPage());
            if (!page) {
                ADD_FAILURE() << "the setup shows no audio system page first";
                host.key(ui::kKeyEscape);
                return true;
            }
            char name[33] = {};
            if (engineGetCurrentDriverName(name))
                driver = name;
            UView* button = page->getControl(ZOVSetupView::kControlPanelTag);
            offered = button && (button->getFlags() & UView::kDisabled) == 0;
            if (offered)
                host.click(centreOf(*button));
            else
                host.key(ui::kKeyEscape);
            return true;
        },
        whenOffered([&] {
            panel = shownPanel();
            if (!panel)
                return false;
            // Unset: not following, driving, not timebase master. Follow and timebase
            // ticked, drive unticked.
            for (int32_t tag : {ZOVJackPanel::kFollowTag, ZOVJackPanel::kDriveTag, ZOVJackPanel::kTimebaseTag})
                host.hold(100).click(boxOf(*panel->getControl(tag))).hold(100);
            return true;
        }),
        whenOffered([&] {
            // Clicks play over later passes (a box tracks its press in a loop of its own).
            if (panel->getValue(ZOVJackPanel::kFollowTag)->getValue() != 1 ||
                panel->getValue(ZOVJackPanel::kDriveTag)->getValue() != 0 ||
                panel->getValue(ZOVJackPanel::kTimebaseTag)->getValue() != 1 || !panel->getInvalidArea().isEmpty())
                return false;
            host.server().flush();
            picture = host.server().captureWindow(static_cast<ui::Window*>(panel->getWindowRef()));
            host.hold(100).click(centreOf(*panel->getDefaultButton())).hold(100);
            return true;
        }),
        whenOffered([&] {
            if (!backAtSetup())
                return false;
            followed = transportText("TimecodeSource");
            drive = transportSetting(ZOVJackTransport::kDriveKey);
            timebase = transportSetting(ZOVJackTransport::kTimebaseKey);
            // Again: the panel shows what is stored; Follow unticked and OK.
            host.click(centreOf(*page->getControl(ZOVSetupView::kControlPanelTag)));
            return true;
        }),
        whenOffered([&] {
            ZOVJackPanel* again = shownPanel();
            if (!again)
                return false;
            if (shownAgain.empty())
                for (int32_t tag : {ZOVJackPanel::kFollowTag, ZOVJackPanel::kDriveTag, ZOVJackPanel::kTimebaseTag})
                    shownAgain.push_back(again->getValue(tag)->getValue());
            host.hold(100).click(boxOf(*again->getControl(ZOVJackPanel::kFollowTag))).hold(100);
            host.click(centreOf(*again->getDefaultButton())).hold(100);
            return true;
        }),
        whenOffered([&] {
            if (!backAtSetup())
                return false;
            followedAfterUntick = transportText("TimecodeSource");
            host.key(ui::kKeyEscape);
            return true;
        }),
        [&] { return PStudioSetupDialog::getOpenDialog() == nullptr; },
    };
    runSteps(*application, steps);
    application->release();

    EXPECT_EQ(driver, ZOVJackPanel::kDriverName);
    ASSERT_TRUE(offered) << "\"Control Panel\" is disabled for the JACK driver";
    EXPECT_EQ(followed, ZOVDeck::kDeviceName);
    EXPECT_EQ(drive, 0);
    EXPECT_EQ(timebase, 1);
    EXPECT_EQ(shownAgain, (std::vector<int32_t>{1, 0, 1})) << "the panel shows what is stored";
    EXPECT_EQ(followedAfterUntick, "None");
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "jack-control-panel");
}

TEST_F(AppJackPanel, TheMidiPortsThatFollowTheAudioToJackCloseOnTheMachinesMidiFirst)
{
    // A cable plugged in before the start: the program opens its source, then moves its MIDI
    // ports to JACK with the audio.
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback cable = midi.addLoopback();
    PApplication* application = start();
    std::string driver;
    runSteps(*application, {[&] {
        char name[33] = {};
        if (engineGetCurrentDriverName(name))
            driver = name;
        // What comes in on the cable now reaches none of the sockets the move closed.
        const uint8_t note[3] = {0x90, 60, 100};
        midi.inject(cable.source, midi::currentHostTime(), note, sizeof note);
        midi.pump();
        return true;
    }});
    application->release();
    EXPECT_EQ(driver, ZOVJackPanel::kDriverName);
}

}} // namespace
} // namespace lumetra::testing
