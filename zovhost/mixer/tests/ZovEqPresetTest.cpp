// EQ presets: equality, the stored form with its band limit, attribute lists shorter than
// four bands, the channel's current preset following its bands and a recall; and the
// channel's ports, which take audio segments only.

#include <gtest/gtest.h>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace {

TEST(ZovEqPresetTest, PresetsAreEqualExactlyWhenAllTwentyFieldsAre)
{
    ZOVEqPreset a;
    ZOVEqPreset b;
    EXPECT_TRUE(a.isEqual(&b));
    b.bands[3].q = 1;
    EXPECT_FALSE(a.isEqual(&b));
    ZOVEqPreset c(b);
    EXPECT_TRUE(c.isEqual(&b));
    UIntValue other;
    EXPECT_FALSE(a.isEqual(&other));
    EXPECT_FALSE(a.isEqual(nullptr));
    // The defaults, with a flat gain.
    EXPECT_EQ(a.bands[0], (ZOVEqPreset::Band{3, 0, 16383, 100, 0}));
    EXPECT_EQ(a.bands[3], (ZOVEqPreset::Band{2, 0, 16383, 12000, 0}));
}

TEST(ZovEqPresetTest, AStoredPresetReadsBackAndMoreThanFourBandsAreCut)
{
    ZOVEqPreset source;
    source.bands[1] = {4, 1, 20000, 440, 999};
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(source.write(archive));
    }
    EXPECT_EQ(stream.getSize(), 4 + 4 * 5 * 4);
    stream.rewind();
    ZOVEqPreset copy;
    {
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(copy.read(archive));
    }
    EXPECT_TRUE(copy.isEqual(&source));

    // Six bands said: four are taken, the stream stays after the fourth.
    FMemoryStream six;
    {
        FBinaryArchive archive(&six, true);
        six.writeInt32(6);
        for (int32_t i = 0; i < 6 * 5; ++i)
            six.writeInt32(i);
    }
    six.rewind();
    ZOVEqPreset cut;
    FBinaryArchive archive(&six, false);
    ASSERT_TRUE(cut.read(archive));
    EXPECT_EQ(cut.bands[0], (ZOVEqPreset::Band{1, 0, 2, 3, 4})); // on, type, gain, freq, Q stored
    EXPECT_EQ(cut.bands[3].q, 19);
    EXPECT_EQ(six.tell(), 4 + 4 * 5 * 4);

    // A band cut short keeps its fields.
    FMemoryStream shortStream;
    shortStream.writeInt32(1);
    shortStream.writeInt32(1);
    shortStream.writeInt32(5);
    shortStream.rewind();
    ZOVEqPreset partial;
    FBinaryArchive shortArchive(&shortStream, false);
    partial.read(shortArchive);
    EXPECT_EQ(partial.bands[0], (ZOVEqPreset::Band{5, 1, 16383, 100, 0}));
}

TEST(ZovEqPresetTest, AttributesWithTwoBandsLeaveTheOtherTwo)
{
    ZOVEqPreset source;
    source.bands[0].gain = 100;
    source.bands[1].frequency = 900;
    source.bands[2].on = 1;
    FAttributes attributes;
    ASSERT_TRUE(source.saveAttributes(attributes));
    ZOVEqPreset all;
    ASSERT_TRUE(all.loadAttributes(attributes));
    EXPECT_TRUE(all.isEqual(&source));

    FAttributes two;
    for (int32_t b = 0; b < 2; ++b) {
        auto* band = new FAttributes();
        band->setInt("Enable", 1);
        band->setInt("Type", 5);
        band->setInt("Q", 7);
        two.appendAttributes("Band", band);
    }
    ZOVEqPreset partial;
    ASSERT_TRUE(partial.loadAttributes(two));
    EXPECT_EQ(partial.bands[0], (ZOVEqPreset::Band{5, 1, 16383, 100, 7}));
    EXPECT_EQ(partial.bands[1], (ZOVEqPreset::Band{5, 1, 16383, 800, 7}));
    EXPECT_TRUE(partial.bands[2] == ZOVEqPreset().bands[2]);
    EXPECT_TRUE(partial.bands[3] == ZOVEqPreset().bands[3]);
}

class ZovChannelEqPresetTest : public ZovChannelTest {};

TEST_F(ZovChannelEqPresetTest, TheCurrentPresetFollowsTheBandsAndARecallSetsThem)
{
    ZOVChannel channel("Audio", nullptr, 2, false);
    channel.resetChannel();
    const ZOVEqPreset defaults;
    EXPECT_TRUE(channel.getEqPreset().isEqual(&defaults));
    channel.bands_[1].gain.changeValue(20000);
    channel.bands_[2].on.changeValue(1);
    EXPECT_EQ(channel.getEqPreset().bands[1].gain, 20000);
    EXPECT_EQ(channel.getEqPreset().bands[2].on, 1);

    ZOVEqPreset recalled;
    recalled.bands[0] = {0, 1, 10000, 250, 5000}; // a type 0 is a peak band
    channel.applyEqPreset(recalled);
    EXPECT_EQ(channel.bands_[0].type.getValue(), ZOVChannel::kPeak);
    EXPECT_EQ(channel.bands_[0].on.getValue(), 1);
    EXPECT_EQ(channel.bands_[0].gain.getValue(), 10000);
    EXPECT_EQ(int32_t(channel.bands_[0].frequency.getFrequency() + 0.5f), 250);
    EXPECT_EQ(channel.bands_[0].q.getValue(), 5000);
    EXPECT_EQ(channel.bands_[2].on.getValue(), 0);
    EXPECT_EQ(channel.getEqPreset().bands[0].type, ZOVChannel::kPeak);
}

TEST_F(ZovChannelEqPresetTest, ChannelPortsTakeAudioSegmentsOnly)
{
    ZOVChannel channel("Audio", nullptr, 0, false);
    ASSERT_NE(channel.getInputPort(), nullptr);
    ASSERT_NE(channel.getOutputPort(), nullptr);
    for (PPort* port : {static_cast<PPort*>(channel.getInputPort()), static_cast<PPort*>(channel.getOutputPort())}) {
        EXPECT_TRUE(port->acceptsEventClass("PAudioSegment"));
        EXPECT_FALSE(port->acceptsEventClass("PMidiEvent"));
        EXPECT_FALSE(port->acceptsEventClass(nullptr));
    }
    EXPECT_STREQ(channel.getInputPort()->getPortName().text(), "Input");
    EXPECT_STREQ(channel.getOutputPort()->getPortName().text(), "Output");
    EXPECT_EQ(channel.getInputPort()->queryWith(0), 0) << "no deck, no receiving port";
}

} // namespace
} // namespace lumetra::testing
