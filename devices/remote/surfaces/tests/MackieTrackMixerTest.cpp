// The Mackie Control's and the maker's controller's strips on the real track mixer: the
// channels they address are the ones the mixer window's display filter ('dFlt' of its first
// attribute set) lets through, and a change of the filter moves them without a new bank.
#include <gtest/gtest.h>

#include "devices/core/PStudio.h"
#include "devices/remote/surfaces/PKestraneBanks.h"
#include "devices/remote/surfaces/PKestraneChannelFilter.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PMackieRemoteBank.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/files/tests/TempFolder.h"

#include <cstdlib>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

void deliver() { FDependencies::getTable().flushDeferred(nullptr); }

TEST(MackieTrackMixerTest, TheMixerWindowsFilterDecidesWhichChannelsTheStripsAddress)
{
    testing::TempFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    FDefaultPool::resetForTesting();
    PMidiMixerDevice::resetForTesting();
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    std::vector<PMidiChannel*> channels;
    for (uint32_t id = 1; id <= 13; ++id) {
        auto* channel = new PMidiChannel();
        channel->setChannelId(id);
        channels.push_back(channel);
        PMidiMixerDevice::instance().addMidiChannel(channel);
    }
    auto* track = new PTrackMixerDevice();
    studio->addDevice(track, 7);
    track->activatePorts();
    ASSERT_EQ(track->getChannelCount(), 13);
    auto* mackie = new PMackieRemote;
    mackie->activatePorts();
    mackie->resetBanks();
    auto* bank = dynamic_cast<PMackieRemoteMixerBank*>(mackie->getCurrentBank());
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(bank->getFilter(), nullptr) << "a track mixer's bank filters";
    EXPECT_EQ(bank->getFilter()->mask, PKestraneChannelFilter::kAllChannels) << "no 'dFlt' yet";
    // 13 channels pass: the shift goes to 5; fader 1 is the first MIDI channel's volume.
    EXPECT_EQ(bank->getChannelCount(), 13);
    EXPECT_EQ(mackie->getChannelShift().getMax(), 5);
    EXPECT_EQ(mackie->getBoundValue(0), channels[0]->queryParameterKind5(1025));
    // The window shows audio channels only (bit 1): no MIDI channel passes.
    PTrackMixerAttributesSet* set = track->getAttributesSet(0);
    ASSERT_NE(set, nullptr);
    const struct {
        int64_t flags;
        int32_t count;
        int32_t shift;
    } filters[] = {{1, 0, 0}, {16, 13, 5}, {1 | 2 | 4 | 8, 0, 0}, {16 | 1, 13, 5}};
    for (const auto& f : filters) {
        set->getAttributes(track, true)->setInt64(PTrackMixerAttributesSet::kFilterKey, f.flags);
        set->changed(1);
        deliver();
        EXPECT_EQ(bank->getFilter()->mask, int32_t(f.flags)) << f.flags;
        EXPECT_EQ(bank->getChannelCount(), f.count) << f.flags;
        EXPECT_EQ(mackie->getChannelShift().getMax(), f.shift) << f.flags;
        EXPECT_EQ(mackie->getBoundValue(0), f.count ? channels[0]->queryParameterKind5(1025) : nullptr) << f.flags;
        EXPECT_EQ(mackie->getCurrentBank(), bank) << "the same bank";
    }
    mackie->deactivatePorts(false);
    mackie->release();
    track->deactivatePorts(false);
    studio->clear();
    delete studio;
    PMidiMixerDevice::resetForTesting();
    for (PMidiChannel* channel : channels)
        channel->release();
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(MackieTrackMixerTest, TheControllersFaderSetBankFollowsTheMixerWindowsFilter)
{
    testing::TempFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    FDefaultPool::resetForTesting();
    PMidiMixerDevice::resetForTesting();
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    std::vector<PMidiChannel*> channels;
    for (uint32_t id = 1; id <= 13; ++id) {
        auto* channel = new PMidiChannel();
        channel->setChannelId(id);
        channels.push_back(channel);
        PMidiMixerDevice::instance().addMidiChannel(channel);
    }
    // The MIDI mixer in the studio, as its start-up hook puts it there.
    PMidiMixerDevice::startup();
    auto* track = new PTrackMixerDevice();
    studio->addDevice(track, 7);
    track->activatePorts();
    auto* kestrane = new PKestraneRemote;
    kestrane->activatePorts();
    kestrane->resetBanks();
    auto* bank = dynamic_cast<PKestraneZOVMixerSetBank*>(kestrane->getCurrentBank());
    ASSERT_NE(bank, nullptr) << "\"Fader Set\" first";
    ASSERT_NE(bank->getFilter(), nullptr);
    EXPECT_EQ(bank->getFilter()->mask, PKestraneChannelFilter::kAllChannels) << "no 'dFlt' yet";
    EXPECT_NE(bank->getSetSelector(), nullptr) << "the view-set choice while active";
    EXPECT_EQ(bank->getChannelCount(), 13);
    EXPECT_EQ(kestrane->getChannelShift().getMax(), 5);
    EXPECT_EQ(kestrane->getBoundValue(0), channels[0]->queryParameterKind5(1025));
    PTrackMixerAttributesSet* set = track->getAttributesSet(0);
    ASSERT_NE(set, nullptr);
    const struct {
        int64_t flags;
        int32_t count;
        int32_t shift;
    } filters[] = {{1, 0, 0}, {16, 13, 5}, {1 | 2 | 4 | 8, 0, 0}, {16 | 1, 13, 5}};
    for (const auto& f : filters) {
        set->getAttributes(track, true)->setInt64(PTrackMixerAttributesSet::kFilterKey, f.flags);
        set->changed(1);
        deliver();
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
    kestrane->deactivatePorts(false);
    kestrane->release();
    track->deactivatePorts(false);
    studio->clear();
    delete studio;
    PMidiMixerDevice::resetForTesting();
    for (PMidiChannel* channel : channels)
        channel->release();
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

}} // namespace
} // namespace lumetra::test
