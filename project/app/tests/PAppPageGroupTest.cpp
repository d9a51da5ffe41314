// Page groups on the real application: a surface's page-group bank over the track mixer
// follows the channel the user selects in the mixer window with the arrow keys; a MIDI
// channel shows "Not available" on the name row of the group that edits audio channels.
#include "project/app/tests/AppFixture.h"

#include "devices/remote/PPageGroupRemoteBank.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/tests/PageGroupDisplay.h"
#include "foundation/messaging/FDependencies.h"
#include "midi/tracks/PMidiChannel.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace {

// Everything happens inside one run of the application: a display surface is put together by hand,
// a key opens the mixer, and Right is pressed until both an audio and a MIDI channel have been
// selected. After a press the host runs until idle and deferred messages are flushed, so the
// surface's rows are compared only once the change has reached them. The mixer's selection value
// links the parts: the keys move it, the page group follows it and the checks look up the channel
// by it.
constexpr uint8_t kMixerKey = 0x63;

// Adds width spaces and cuts at width, so the result is exactly width characters long:
// padded("EQ's", 21) is 4 characters and 17 spaces, while a longer name loses its end.
std::string padded(const std::string& text, size_t width) { return (text + std::string(width, ' ')).substr(0, width); }

TEST_F(AppTest, APageGroupOverTheTrackMixerFollowsTheChannelChosenWithTheMixerWindowsArrowKeys)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    stepThroughTheProgramsLoop();
    // A failed ASSERT_ macro returns from this lambda only, not from the test, so the release
    // after runApplication is still reached.
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        PMidiChannel* midi = midiChannelOf(document);
        ASSERT_NE(midi, nullptr);
        ASSERT_TRUE(host.runUntilIdle());

        // The surface: "EQ's" edits the selected channel's volume on every dial.
        auto* surface = new test::DisplayRemote("Surface", 55);
        surface->activatePorts();
        surface->resetBanks();
        test::addDialControls(surface->getControlMap());
        auto* bank = new PPageGroupRemoteBank(surface, surface->getControlMap());
        bank->setName("Surface Pages");
        for (const char* device : {"Mixer", "Surface", "Mixer"})
            bank->addDevice(device);
        for (const char* layer : {"Page Up", "Page Down", "EQ's", "EQ'sVolume"})
            bank->addLayer(layer);
        for (int32_t dial = 0; dial < 8; ++dial)
            bank->addDialEntries("EQ'sVolume", dial, ZOVChannel::kTagVolume, PUniRemoteBankValueEntry::kSelectedChannel,
                                 PPageGroupBank::kSelectionDevice, 0);
        auto* group = new PRemoteSelChanPageGroup("EQ's", kUniformCellLayout, 0, 3);
        group->unavailableClass = "PMidiChannel";
        // The page is tied to its dial entries by name, so this text must match the one given to
        // addLayer and addDialEntries.
        group->addPage("EQ'sVolume");
        bank->addPageGroup(group);
        bank->setCurrentGroup(0);
        surface->addBank(bank);
        bank->release();
        surface->selectBank(surface->getBankCount() - 1);

        // F3 opens the mixer; its arrow keys move the selection along the strips.
        host.key(kMixerKey);
        ASSERT_TRUE(host.runUntilIdle());
        PTrackMixerDevice* mixer = PTrackMixerDevice::get();
        ASSERT_NE(mixer, nullptr);
        ASSERT_NE(mixer->getMixerWindow(), nullptr) << "F3 opens the mixer";
        UValue* selection = mixer->queryParameterKind5(PMixerDevice::kSelectedTag);
        ASSERT_NE(selection, nullptr);
        const int32_t midiIndex = [&] {
            for (int32_t i = 0; i < mixer->getChannelCount(); ++i)
                if (mixer->getChannel(i) == midi)
                    return i;
            return -1;
        }();
        ASSERT_GE(midiIndex, 0) << "the track mixer lists the MIDI track's channel";

        bool sawAudio = false;
        bool sawMidi = false;
        // One press per channel at most, ending early when both kinds were seen; the two checks
        // after the loop catch a walk that missed one.
        for (int32_t press = 0; press < mixer->getChannelCount() && !(sawAudio && sawMidi); ++press) {
            host.key(ui::kKeyRight);
            ASSERT_TRUE(host.runUntilIdle());
            FDependencies::getTable().flushDeferred(nullptr);
            PDeviceNode* selected = mixer->getChannel(selection->getValue());
            ASSERT_NE(selected, nullptr);
            SCOPED_TRACE(selected->getName().text());
            if (selected == midi) {
                sawMidi = true;
                EXPECT_EQ(surface->rows[3], padded("Not available", 55));
                const std::string title = std::string(selected->getName().text()) + " (MIDI)";
                // The three fields fill the 55 columns: 21 for the group, 24 for the channel and
                // 10 for "Page:01/01".
                EXPECT_EQ(surface->rows[2], padded("EQ's", 21) + padded(title, 24) + "Page:01/01");
            } else if (dynamic_cast<ZOVChannel*>(selected)) {
                sawAudio = true;
                EXPECT_EQ(surface->rows[2], padded("EQ's", 21) + padded(selected->getName().text(), 24) + "Page:01/01");
                EXPECT_NE(surface->rows[3], std::string(55, ' ')) << "the dials' parameter names";
                EXPECT_EQ(surface->rows[3].find("Not available"), std::string::npos);
                // Pointers are compared, so the dial must be bound to the selected channel's own
                // volume parameter; another parameter with an equal value would fail.
                EXPECT_EQ(surface->valueForControl("Dial1"), selected->queryParameterKind5(ZOVChannel::kTagVolume));
            }
        }
        EXPECT_TRUE(sawAudio);
        EXPECT_TRUE(sawMidi);
        // The ports are shut down while the surface still exists, before the test gives up its
        // reference.
        surface->deactivatePorts(false);
        surface->release();
    });
    application->release();
}

} // namespace
} // namespace lumetra::testing
