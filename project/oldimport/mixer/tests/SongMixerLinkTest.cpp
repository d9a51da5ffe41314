// The link between an old song's mixer setup and the ZOV mixer: made only with a mixer,
// installed by the library's registration, and reading what the mixer's own readers read.

#include <gtest/gtest.h>

#include <memory>

#include "persistence/archives/FLegacyArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/PSongMixer.h"
#include "project/oldimport/mixer/PSongMixerLink.h"
#include "ui/controls/UValue.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {
namespace {

// Leaves starting the mixer to each test, so one can first check what happens without it.
// TearDown() shuts it down even after a failed assertion.
class SongMixerLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ChannelGainTable::resetForTesting(); }
    void TearDown() override
    {
        ZOVMixerDevice::shutdown();
        ChannelGainTable::resetForTesting();
    }
};

TEST_F(SongMixerLinkTest, TheRegistrationInstallsALinkThatNeedsTheMixer)
{
    // Nothing in this test registers the maker, so it must have been installed before the test
    // runs.
    ASSERT_EQ(PSongMixer::getMaker(), &makeSongMixerLink);
    EXPECT_EQ(makeSongMixerLink(), nullptr) << "no mixer, no link: its blocks are missing";
    ASSERT_TRUE(ZOVMixerDevice::startup());
    // Only this second call can succeed, as the maker looks for the mixer each time it is called.
    std::unique_ptr<PSongMixer> link(makeSongMixerLink());
    ASSERT_NE(link, nullptr);
    link->setImporting(true);
    EXPECT_TRUE(ZOVMixerDevice::get()->isImporting());
    link->setImporting(false);
    EXPECT_FALSE(ZOVMixerDevice::get()->isImporting());
}

TEST_F(SongMixerLinkTest, TheSwitchGoesToTheEndsOfTheMixersValue)
{
    ASSERT_TRUE(ZOVMixerDevice::startup());
    std::unique_ptr<PSongMixer> link(makeSongMixerLink());
    // The link ignores a missing value, so there would be nothing to compare.
    UValue* value = ZOVMixerDevice::get()->queryParameterKind5(PSongMixer::kMixerSwitchTag);
    if (!value)
        GTEST_SKIP() << "the mixer answers no value for its switch";
    link->setMixerSwitch(true);
    EXPECT_EQ(value->getValue(), value->getMax());
    link->setMixerSwitch(false);
    EXPECT_EQ(value->getValue(), value->getMin());
}

TEST_F(SongMixerLinkTest, AChannelStateCutShortFailsTheRead)
{
    ASSERT_TRUE(ZOVMixerDevice::startup());
    std::unique_ptr<PSongMixer> link(makeSongMixerLink());
    // No bytes at all, less than one 32-bit word, and two words with a byte over.
    for (const size_t length : {size_t(0), size_t(3), size_t(9)}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(length, 0x11);
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        stream.byteOrder = 1;
        FLegacyArchive archive(&stream, false);
        // The null track sends the read to a scratch channel, which must report the failure too.
        EXPECT_FALSE(link->readChannelState(archive, nullptr)) << "a scratch channel";
        EXPECT_FALSE(link->readGroupPartner(archive, nullptr));
    }
}

// The null root is refused before a track is made or the archive is touched, so the position stays
// at 0.
TEST_F(SongMixerLinkTest, AGroupChannelWithoutARootReadsNothing)
{
    ASSERT_TRUE(ZOVMixerDevice::startup());
    std::unique_ptr<PSongMixer> link(makeSongMixerLink());
    std::vector<uint8_t> bytes(64, 0);
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    stream.byteOrder = 1;
    FLegacyArchive archive(&stream, false);
    EXPECT_EQ(link->readGroupChannel(archive, nullptr, 96), nullptr);
    EXPECT_EQ(stream.tell(), 0);
}

} // namespace
} // namespace lumetra
