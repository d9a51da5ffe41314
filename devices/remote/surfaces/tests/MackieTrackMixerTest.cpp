// The Mackie Control's and the maker's controller's strips on the real track mixer: the
// channels they address are the ones the mixer window's display filter ('dFlt' of its first
// attribute set) lets through, a change of the filter moves them without a new bank, and
// their "Fader Set" actions choose the window's view set.
#include <gtest/gtest.h>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/PKestraneBanks.h"
#include "devices/remote/surfaces/PKestraneChannelFilter.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PMackieRemoteBank.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/presets/FPresetList.h"
#include "framework/GAction.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/files/tests/TempFolder.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

void deliver() { FDependencies::getTable().flushDeferred(nullptr); }

// A studio with the track mixer "Mixer" over 13 MIDI channels of the MIDI mixer.
class TrackMixerSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        PStudio::resetGlobal();
        studio = new PStudio();
        for (uint32_t id = 1; id <= 13; ++id) {
            auto* channel = new PMidiChannel();
            channel->setChannelId(id);
            channels.push_back(channel);
            PMidiMixerDevice::instance().addMidiChannel(channel);
        }
    }
    void TearDown() override
    {
        if (remote) {
            remote->deactivatePorts(false);
            remote->release();
        }
        if (track)
            track->deactivatePorts(false);
        studio->clear();
        delete studio;
        PMidiMixerDevice::resetForTesting();
        for (PMidiChannel* channel : channels)
            channel->release();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void startTrackMixer()
    {
        track = new PTrackMixerDevice();
        studio->addDevice(track, 7);
        track->activatePorts();
        ASSERT_EQ(track->getChannelCount(), 13);
        set = track->getAttributesSet(0);
        ASSERT_NE(set, nullptr);
    }
    template <class Remote>
    Remote* connect()
    {
        auto* made = new Remote;
        remote = made;
        made->activatePorts();
        made->resetBanks();
        return made;
    }
    void setFilter(int64_t flags)
    {
        set->getAttributes(track, true)->setInt64(PTrackMixerAttributesSet::kFilterKey, flags);
        set->changed(1);
        deliver();
    }
    // The window's view sets: each a snapshot of the set with that filter.
    void storeViewSets(std::initializer_list<int64_t> filters)
    {
        for (int64_t flags : filters) {
            setFilter(flags);
            track->getPresetList()->addPreset(track->createSnapshot(set), std::to_string(flags).c_str(), true);
        }
    }
    bool perform(const char* category, const char* name)
    {
        GAction action(category, name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", &action, 0);
        const bool handled = remote->handleMessage(&message);
        deliver();
        return handled;
    }

    testing::TempFolder dir;
    PStudio* studio = nullptr;
    std::vector<PMidiChannel*> channels;
    PTrackMixerDevice* track = nullptr;
    PTrackMixerAttributesSet* set = nullptr;
    PMidiRemote* remote = nullptr;
};

// The filter flags of the window's set, the channels that pass, the shift's range.
struct FilterCase {
    int64_t flags;
    int32_t count;
    int32_t shift;
};
const FilterCase kFilters[] = {{1, 0, 0}, {16, 13, 5}, {1 | 2 | 4 | 8, 0, 0}, {16 | 1, 13, 5}};

TEST_F(TrackMixerSurfaceTest, TheMixerWindowsFilterDecidesWhichChannelsTheStripsAddress)
{
    startTrackMixer();
    auto* mackie = connect<PMackieRemote>();
    auto* bank = dynamic_cast<PMackieRemoteMixerBank*>(mackie->getCurrentBank());
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(bank->getFilter(), nullptr) << "a track mixer's bank filters";
    EXPECT_EQ(bank->getFilter()->mask, PKestraneChannelFilter::kAllChannels) << "no 'dFlt' yet";
    // 13 channels pass: the shift goes to 5; fader 1 is the first MIDI channel's volume.
    EXPECT_EQ(bank->getChannelCount(), 13);
    EXPECT_EQ(mackie->getChannelShift().getMax(), 5);
    EXPECT_EQ(mackie->getBoundValue(0), channels[0]->queryParameterKind5(1025));
    // The window shows audio channels only (bit 1): no MIDI channel passes.
    for (const FilterCase& f : kFilters) {
        setFilter(f.flags);
        EXPECT_EQ(bank->getFilter()->mask, int32_t(f.flags)) << f.flags;
        EXPECT_EQ(bank->getChannelCount(), f.count) << f.flags;
        EXPECT_EQ(mackie->getChannelShift().getMax(), f.shift) << f.flags;
        EXPECT_EQ(mackie->getBoundValue(0), f.count ? channels[0]->queryParameterKind5(1025) : nullptr) << f.flags;
        EXPECT_EQ(mackie->getCurrentBank(), bank) << "the same bank";
    }
}

TEST_F(TrackMixerSurfaceTest, TheControllersFaderSetBankFollowsTheMixerWindowsFilter)
{
    // The MIDI mixer in the studio, as its start-up hook puts it there.
    PMidiMixerDevice::startup();
    startTrackMixer();
    auto* kestrane = connect<PKestraneRemote>();
    auto* bank = dynamic_cast<PKestraneZOVMixerSetBank*>(kestrane->getCurrentBank());
    ASSERT_NE(bank, nullptr) << "\"Fader Set\" first";
    ASSERT_NE(bank->getFilter(), nullptr);
    EXPECT_EQ(bank->getFilter()->mask, PKestraneChannelFilter::kAllChannels) << "no 'dFlt' yet";
    EXPECT_NE(bank->getSetSelector(), nullptr) << "the view-set choice while active";
    EXPECT_EQ(bank->getChannelCount(), 13);
    EXPECT_EQ(kestrane->getChannelShift().getMax(), 5);
    EXPECT_EQ(kestrane->getBoundValue(0), channels[0]->queryParameterKind5(1025));
    for (const FilterCase& f : kFilters) {
        setFilter(f.flags);
        EXPECT_EQ(bank->getFilter()->mask, int32_t(f.flags)) << f.flags;
        EXPECT_EQ(bank->getChannelCount(), f.count) << f.flags;
        EXPECT_EQ(kestrane->getChannelShift().getMax(), f.shift) << f.flags;
        EXPECT_EQ(kestrane->getBoundValue(0), f.count ? channels[0]->queryParameterKind5(1025) : nullptr) << f.flags;
        EXPECT_EQ(kestrane->getCurrentBank(), bank) << "the same bank";
    }
    // Another bank lets the view-set choice go.
    kestrane->selectBankByName("Normal");
    EXPECT_EQ(bank->getSetSelector(), nullptr);
    EXPECT_EQ(bank->getChannelCount(), 0);
    // "MIDI": the MIDI mixer's channels.
    kestrane->selectBankByName("MIDI");
    ASSERT_STREQ(kestrane->getCurrentBank()->getName().text(), "MIDI");
    EXPECT_EQ(kestrane->getChannelShift().getMax(), 5);
    EXPECT_EQ(kestrane->getBoundValue(0), channels[0]->queryParameterKind5(1025));
}

// "Fader Set n" chooses the window's view set n: its filter decides the strips' channels.
TEST_F(TrackMixerSurfaceTest, TheMackiesFaderSetActionsChooseTheMixerWindowsViewSet)
{
    startTrackMixer();
    storeViewSets({1, 16, 1 | 16});
    auto* mackie = connect<PMackieRemote>();
    auto* bank = dynamic_cast<PMackieRemoteMixerBank*>(mackie->getCurrentBank());
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(bank->getSetSelector(), nullptr);
    const struct {
        const char* action;
        int32_t set;   // the view set chosen after it
        int32_t count; // channels that pass
    } actions[] = {{"Fader Set 1", 0, 0}, {"Fader Set 2", 1, 13}, {"Fader Set 0", 1, 13}, {"Fader Set 3", 2, 13},
                   {"Fader Set 1", 0, 0}, {"Fader Set", 0, 0},    {"Fader Set x", 0, 0},  {"Fader Set -1", 0, 0}};
    for (const auto& a : actions) {
        EXPECT_TRUE(perform("Mackie", a.action)) << a.action;
        EXPECT_EQ(bank->getSetSelector()->getValue(), a.set) << a.action;
        EXPECT_EQ(bank->getChannelCount(), a.count) << a.action;
        EXPECT_EQ(mackie->getBoundValue(0), a.count ? channels[0]->queryParameterKind5(1025) : nullptr) << a.action;
        EXPECT_EQ(mackie->getCurrentBank(), bank) << a.action;
    }
    // "F10" is "Fader Set 2" in either layer.
    const int32_t f10 = mackie->getControlMap()->findControlByName("F10");
    ASSERT_GE(f10, 0);
    mackie->handleControl(f10, 1);
    deliver();
    EXPECT_EQ(bank->getSetSelector()->getValue(), 1);
    EXPECT_EQ(bank->getChannelCount(), 13);
}

// The controller's "Fader Set n" from any bank goes to its "Fader Set" bank first; its
// keypad in "FaderSets" mode sends the number typed.
TEST_F(TrackMixerSurfaceTest, TheControllersFaderSetActionsGoToItsFaderSetBankAndChooseTheViewSet)
{
    startTrackMixer();
    storeViewSets({1, 16});
    auto* kestrane = connect<PKestraneRemote>();
    auto* bank = dynamic_cast<PKestraneZOVMixerSetBank*>(kestrane->getCurrentBank());
    ASSERT_NE(bank, nullptr);
    const struct {
        const char* action;
        int32_t set;
        int32_t count;
    } actions[] = {{"Fader Set 2", 1, 13}, {"Fader Set 1", 0, 0}, {"Fader Set 0", 0, 0}, {"Fader Set 2", 1, 13}};
    for (const auto& a : actions) {
        kestrane->selectBankByName("Normal");
        ASSERT_STREQ(kestrane->getCurrentBank()->getName().text(), "Normal");
        EXPECT_TRUE(perform(PKestraneRemote::kCategory, a.action)) << a.action;
        EXPECT_EQ(kestrane->getCurrentBank(), bank) << a.action << ": the \"Fader Set\" bank, whatever the number";
        ASSERT_NE(bank->getSetSelector(), nullptr);
        EXPECT_EQ(bank->getSetSelector()->getValue(), a.set) << a.action;
        EXPECT_EQ(bank->getChannelCount(), a.count) << a.action;
    }
    // "BankSets" makes the keypad choose fader sets: "#1" is the first.
    auto press = [&](uint16_t address) {
        for (uint8_t low : {uint8_t((address & 0x7E) | 1), uint8_t(address & 0x7E)}) {
            auto* event = new PMidiEvent(0xB0, uint8_t(address >> 8), low);
            kestrane->processMidiEvent(event);
            event->release();
            deliver();
        }
    };
    press(0x160A);
    EXPECT_EQ(kestrane->getMode(), 4);
    press(0x1702);
    EXPECT_EQ(bank->getSetSelector()->getValue(), 0);
    EXPECT_EQ(bank->getChannelCount(), 0);
}

}} // namespace
} // namespace lumetra::test
