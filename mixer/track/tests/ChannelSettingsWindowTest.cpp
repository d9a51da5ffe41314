// The channel settings window over two audio channels and a channel of another class:
// its parts side by side, following the selection with the same containers or rebuilt
// ones, the meter client counted once, the arrow keys, the edit actions only while the
// channel is selected, and the context menu's file items.
#include <gtest/gtest.h>

#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/track/PTrackEffectWindow.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/tests/TrackMixerScene.h"
#include "mixer/ui/PChannelView.h"
#include "persistence/files/FPath.h"
#include "platform/ui/KeyCodes.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Settings = ::lumetra::PTrackEffectWindow;

// Counts the windows that asked for channel meters.
class MeteredMixer : public PMixerDevice {
public:
    MeteredMixer() : PMixerDevice("ZOV Mixer") {}
    // Adds one for on and takes one off for off, so clients is a balance: a window that asked
    // twice without giving back would leave 2 instead of 1.
    void setChannelMetering(bool on) override { clients += on ? 1 : -1; }
    int32_t clients = 0;
};

// A studio with one mixer and three channels, two of class ZOVChannel and one plain PMixerChannel.
// Each test opens the window itself and stores it in window, from where the destructor closes it.
class ChannelSettingsWindowTest : public WindowTest {
protected:
    // The static tables are reset and the skin is loaded before a device or channel exists. The
    // track mixer is started last, when there is a mixer to give it as a member.
    ChannelSettingsWindowTest()
    {
        ChannelGainTable::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
        studio = new PStudio();
        mixer = new MeteredMixer();
        // The fixture's own reference, given back on release in the destructor, keeps the mixer
        // alive for removeMember and past the deletion of the studio.
        mixer->retain();
        studio->addDevice(mixer, 7);
        guitar = add(new ZOVChannel("Guitar", mixer, 0, false), 1);
        piano = add(new ZOVChannel("Piano", mixer, 1, true), 2);
        other = add(new PMixerChannel("Other", mixer, 0), 3);
        PTrackMixerDevice::startup();
        PTrackMixerDevice::get()->addMember(mixer);
    }
    ~ChannelSettingsWindowTest() override
    {
        // Closed while its channel and mixer still live; settle then delivers what the closing
        // posted. A test that closes the window itself has to null the pointer.
        if (window)
            window->close();
        settle();
        // Fetched before the reset because it is still needed after it, to drop the member and to
        // be released.
        PTrackMixerDevice* track = PTrackMixerDevice::get();
        PTrackMixerDevice::resetForTesting();
        track->removeMember(mixer);
        delete studio;
        track->release();
        mixer->release();
        ChannelGainTable::resetForTesting();
    }
    template <class Channel>
    Channel* add(Channel* channel, uint32_t id)
    {
        // The id goes in before the insertion, which places the channel by it.
        channel->setChannelId(id);
        mixer->insertChannelSorted(channel);
        return channel;
    }
    void settle()
    {
        // Delivered messages can cause new work for the window, so it runs once more after them.
        run();
        drainMessages();
        run();
    }
    std::vector<UView*> parts() const
    {
        // Left to right as the window lays them out. Tests compare the pointers, so a rebuilt
        // container shows up as a different entry.
        return {window->getContainer(Settings::kCommonType), window->getChannelView(),
                window->getContainer(Settings::kInsertsType), window->getContainer(Settings::kEqType),
                window->getContainer(Settings::kSendsType)};
    }
    int32_t answer(const char* name, uint32_t id)
    {
        // The id decides what happens: 2001 asks whether the window takes the action, 2000 carries
        // it out.
        FMessage message(id);
        message.setObject("Action", new GAction("Edit", name), 1);
        return offerMessage(window, &message);
    }

    LogEngine engine;
    PStudio* studio = nullptr;
    MeteredMixer* mixer = nullptr;
    ZOVChannel* guitar = nullptr;
    ZOVChannel* piano = nullptr;
    PMixerChannel* other = nullptr;
    Settings* window = nullptr;
};

TEST_F(ChannelSettingsWindowTest, AnAudioChannelShowsFivePartsSideBySide)
{
    window = dynamic_cast<Settings*>(guitar->createView(0));
    ASSERT_NE(window, nullptr);
    settle();
    EXPECT_EQ(window->getStyle(), Settings::kStyle);
    EXPECT_STREQ(window->getName().text(), "ZOV Channel Settings - Guitar");
    EXPECT_EQ(guitar->getSettingsWindow(), window);
    EXPECT_EQ(guitar->createView(0), window) << "an open window comes to the front";
    // The right edge of the part before. Each part has to start exactly there, which rules out
    // gaps and overlaps, and after the loop x is the sum of the widths that the window's own width
    // must match.
    int32_t x = 0;
    for (UView* part : parts()) {
        ASSERT_NE(part, nullptr);
        EXPECT_GT(part->getFrame().getWidth(), 0);
        EXPECT_EQ(part->getFrame().left, x);
        x = part->getFrame().right;
    }
    EXPECT_EQ(window->getBounds().getWidth(), x);
    EXPECT_EQ(window->getBounds().getHeight(), window->getContainer(Settings::kCommonType)->getFrame().getHeight());
    EXPECT_EQ(mixer->clients, 1);
}

TEST_F(ChannelSettingsWindowTest, TheSelectionMovesTheWindowKeepingOrRebuildingItsContainers)
{
    window = dynamic_cast<Settings*>(guitar->createView(0));
    ASSERT_NE(window, nullptr);
    // Kept from before the first move, to tell containers that were reused from ones that were
    // rebuilt.
    const std::vector<UView*> before = parts();
    mixer->selectChannel(piano);
    EXPECT_EQ(window->getChannel(), piano);
    EXPECT_EQ(parts(), before) << "same kind: the same containers";
    EXPECT_EQ(guitar->getSettingsWindow(), nullptr);
    EXPECT_EQ(piano->getSettingsWindow(), window);
    EXPECT_STREQ(window->getName().text(), "ZOV Channel Settings - Piano");
    EXPECT_EQ(mixer->clients, 1) << "the window is one meter client however often it moves";

    // A plain PMixerChannel has no insert or send parts: their containers still exist but are 0
    // wide. It takes no meter client either, so the count falls from 1 to 0 and returns to 1 with
    // guitar.
    mixer->selectChannel(other);
    EXPECT_EQ(window->getChannel(), other);
    EXPECT_NE(window->getContainer(Settings::kCommonType), before[0]) << "another kind: built anew";
    EXPECT_EQ(window->getContainer(Settings::kInsertsType)->getFrame().getWidth(), 0);
    EXPECT_EQ(window->getContainer(Settings::kSendsType)->getFrame().getWidth(), 0);
    EXPECT_EQ(mixer->clients, 0);
    mixer->selectChannel(guitar);
    EXPECT_EQ(mixer->clients, 1);
    window->close();
    // Nulled so that the destructor does not close the window a second time.
    window = nullptr;
    settle();
    EXPECT_EQ(mixer->clients, 0);
    EXPECT_EQ(guitar->getSettingsWindow(), nullptr);
    // Closing also leaves its mark in the channel's stored window position, whose mode now reads
    // as closed.
    PWindowPlace place;
    int32_t mode = 0;
    guitar->getWindowPosition(place, mode);
    EXPECT_EQ(mode, PMixerChannel::kClosedWindowMode);
}

TEST_F(ChannelSettingsWindowTest, ArrowsStepTheMixersSelectionAndTheWindowFollows)
{
    window = dynamic_cast<Settings*>(guitar->createView(0));
    ASSERT_NE(window, nullptr);
    // The list is in id order (a ZOV channel's id carries its kind in the top byte).
    auto at = [&](int32_t index) { return dynamic_cast<PMixerChannel*>(mixer->getChannel(index)); };
    // Guitar need not be first in the list, so the walk starts from a known place.
    mixer->selectChannel(at(0));
    settle();
    struct Step {
        uint8_t key;
        int32_t expected;
    };
    // The steps build on each other: from 0 to 1, 2, 1 and back to 0. With three channels, 2 is
    // the last index, so the walk touches both ends without stepping past them.
    for (const Step& step : {Step{ui::kKeyRight, 1}, Step{ui::kKeyRight, 2}, Step{ui::kKeyLeft, 1},
                             Step{ui::kKeyLeft, 0}}) {
        host.key(step.key);
        settle();
        EXPECT_EQ(mixer->getParameterInt(PMixerDevice::kSelectedTag), step.expected) << int(step.key);
        EXPECT_EQ(window->getChannel(), at(step.expected)) << int(step.key);
    }
    // False hands the key back as not handled.
    UKeyCode up;
    up.virtualKey = UKeyCode::kUp;
    EXPECT_FALSE(window->onKeyDown(up)) << "other keys are not the window's";
}

TEST_F(ChannelSettingsWindowTest, EditActionsActOnlyWhileTheChannelIsSelected)
{
    window = dynamic_cast<Settings*>(guitar->createView(0));
    ASSERT_NE(window, nullptr);
    // Going by way of piano makes the selection of guitar a real change, whatever was selected
    // when the window opened.
    mixer->selectChannel(piano);
    mixer->selectChannel(guitar);
    struct Case {
        const char* name;
        int32_t tag;
    };
    // Asking leaves the value alone, the first 2000 flips it and the second flips it back, so each
    // case ends where it began and the next one starts from an unchanged channel.
    for (const Case& c : {Case{"Solo", 1028}, Case{"Mute", 1027}}) {
        const int32_t before = guitar->getParameterInt(c.tag);
        EXPECT_EQ(answer(c.name, 2001), 1) << c.name;
        EXPECT_EQ(guitar->getParameterInt(c.tag), before) << "asking does not act";
        EXPECT_EQ(answer(c.name, 2000), 1) << c.name;
        EXPECT_NE(guitar->getParameterInt(c.tag), before) << c.name;
        answer(c.name, 2000);
        EXPECT_EQ(guitar->getParameterInt(c.tag), before) << c.name;
    }
    // Not selected (shift adds another, then the other alone is selected): left alone.
    guitar->queryParameterKind5(PMixerChannel::kSelectedTag)->setValue(0);
    // Read after the selection was cleared, so only the action that follows could make a
    // difference. What the window answers is left open here; just the value counts.
    const int32_t solo = guitar->getParameterInt(1028);
    answer("Solo", 2000);
    EXPECT_EQ(guitar->getParameterInt(1028), solo);
}

TEST_F(ChannelSettingsWindowTest, TheContextMenuOffersFileItemsOnlyForAudioChannels)
{
    window = dynamic_cast<Settings*>(guitar->createView(0));
    ASSERT_NE(window, nullptr);
    {
        UContextMenu menu;
        FMessage message(UContextMenu::kContextMenuMessage);
        message.setObject("ContextMenu", &menu, 0);
        window->handleMessage(&message);
        // Four pairs with a separator between each pair.
        EXPECT_EQ(menu.countItems(), 11);
    }
    // Set on the window directly, without the mixer's selection. The message is still reported as
    // handled although the menu stays empty.
    window->setChannel(other);
    UContextMenu menu;
    FMessage message(UContextMenu::kContextMenuMessage);
    message.setObject("ContextMenu", &menu, 0);
    EXPECT_TRUE(window->handleMessage(&message));
    EXPECT_EQ(menu.countItems(), 0);
}

}} // namespace
} // namespace lumetra::testing
