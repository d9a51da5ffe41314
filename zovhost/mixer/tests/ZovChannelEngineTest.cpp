// A channel's engine traffic: the whole state pushed for a mono, a stereo and a group
// channel (golden logs), volume, pan and mute only through the gain table, parameter changes
// with their encodings, stereo switching and automation playback.

#include <gtest/gtest.h>

#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using C = ZOVChannel;

// A channel in its default state with something distinct in each send and band.
void prepare(ZOVChannel& channel)
{
    // The reset has to come first: it puts sends and bands back to their defaults, so run last it
    // would wipe the three values set below.
    channel.resetChannel();
    // Each marked value sits at a non-zero index, so a send or band index that is lost or swapped
    // shows in the logs: level 20000 as "id 9 (20000, 0) #1", the pre switch as "id 11 (1, 0) #1"
    // and the band switch as "id 3 (1, 0) #2".
    channel.sends_[1].level.setValue(20000);
    channel.sends_[1].pre.setValue(1);
    channel.bands_[2].on.setValue(1);
}

// Band types 3, 1, 1, 2 (normalized × 32767: 19660, 6553, 6553, 13106, second value 1), then
// on, Q, the cubic frequency position of 100, 800, 2000 and 12000 Hz, gain 16383; the sends
// with the pre-fader switch as 1; the gain pair (centre pan) from volume, mute and pan, then
// the mute once more after dropping queued gain changes.
const char* const kMonoLog = R"(ch 3 id 4 (0, 0) #0
ch 3 id 20 (19660, 1) #0
ch 3 id 3 (0, 0) #0
ch 3 id 7 (0, 0) #0
ch 3 id 6 (131, 0) #0
ch 3 id 5 (16383, 0) #0
ch 3 id 20 (6553, 1) #1
ch 3 id 3 (0, 0) #1
ch 3 id 7 (1820, 0) #1
ch 3 id 6 (1279, 0) #1
ch 3 id 5 (16383, 0) #1
ch 3 id 20 (6553, 1) #2
ch 3 id 3 (1, 0) #2
ch 3 id 7 (1820, 0) #2
ch 3 id 6 (3247, 0) #2
ch 3 id 5 (16383, 0) #2
ch 3 id 20 (13106, 1) #3
ch 3 id 3 (0, 0) #3
ch 3 id 7 (0, 0) #3
ch 3 id 6 (19647, 0) #3
ch 3 id 5 (16383, 0) #3
ch 3 id 9 (0, 0) #0
ch 3 id 10 (0, 0) #0
ch 3 id 11 (0, 0) #0
ch 3 id 9 (20000, 0) #1
ch 3 id 10 (0, 0) #1
ch 3 id 11 (1, 0) #1
ch 3 id 9 (0, 0) #2
ch 3 id 10 (0, 0) #2
ch 3 id 11 (0, 0) #2
ch 3 id 9 (0, 0) #3
ch 3 id 10 (0, 0) #3
ch 3 id 11 (0, 0) #3
ch 3 id 12 (0, 0) #0
ch 3 id 1 (8191, 8191) #0
ch 3 id 1 (8191, 8191) #0
ch 3 id 1 (8191, 8191) #0
monitor 3 off
skip 1 1 3 0
ch 3 id 1 (8191, 8191) #0
)";

// Every engine parameter twice, to channel 4 and its partner 5; the linked pair's gains
// split left to the even channel and right to the odd one.
const char* const kStereoLog = R"(ch 4 id 4 (0, 0) #0
ch 5 id 4 (0, 0) #0
ch 4 id 20 (19660, 1) #0
ch 5 id 20 (19660, 1) #0
ch 4 id 3 (0, 0) #0
ch 5 id 3 (0, 0) #0
ch 4 id 7 (0, 0) #0
ch 5 id 7 (0, 0) #0
ch 4 id 6 (131, 0) #0
ch 5 id 6 (131, 0) #0
ch 4 id 5 (16383, 0) #0
ch 5 id 5 (16383, 0) #0
ch 4 id 20 (6553, 1) #1
ch 5 id 20 (6553, 1) #1
ch 4 id 3 (0, 0) #1
ch 5 id 3 (0, 0) #1
ch 4 id 7 (1820, 0) #1
ch 5 id 7 (1820, 0) #1
ch 4 id 6 (1279, 0) #1
ch 5 id 6 (1279, 0) #1
ch 4 id 5 (16383, 0) #1
ch 5 id 5 (16383, 0) #1
ch 4 id 20 (6553, 1) #2
ch 5 id 20 (6553, 1) #2
ch 4 id 3 (1, 0) #2
ch 5 id 3 (1, 0) #2
ch 4 id 7 (1820, 0) #2
ch 5 id 7 (1820, 0) #2
ch 4 id 6 (3247, 0) #2
ch 5 id 6 (3247, 0) #2
ch 4 id 5 (16383, 0) #2
ch 5 id 5 (16383, 0) #2
ch 4 id 20 (13106, 1) #3
ch 5 id 20 (13106, 1) #3
ch 4 id 3 (0, 0) #3
ch 5 id 3 (0, 0) #3
ch 4 id 7 (0, 0) #3
ch 5 id 7 (0, 0) #3
ch 4 id 6 (19647, 0) #3
ch 5 id 6 (19647, 0) #3
ch 4 id 5 (16383, 0) #3
ch 5 id 5 (16383, 0) #3
ch 4 id 9 (0, 0) #0
ch 5 id 9 (0, 0) #0
ch 4 id 10 (0, 0) #0
ch 5 id 10 (0, 0) #0
ch 4 id 11 (0, 0) #0
ch 5 id 11 (0, 0) #0
ch 4 id 9 (20000, 0) #1
ch 5 id 9 (20000, 0) #1
ch 4 id 10 (0, 0) #1
ch 5 id 10 (0, 0) #1
ch 4 id 11 (1, 0) #1
ch 5 id 11 (1, 0) #1
ch 4 id 9 (0, 0) #2
ch 5 id 9 (0, 0) #2
ch 4 id 10 (0, 0) #2
ch 5 id 10 (0, 0) #2
ch 4 id 11 (0, 0) #2
ch 5 id 11 (0, 0) #2
ch 4 id 9 (0, 0) #3
ch 5 id 9 (0, 0) #3
ch 4 id 10 (0, 0) #3
ch 5 id 10 (0, 0) #3
ch 4 id 11 (0, 0) #3
ch 5 id 11 (0, 0) #3
ch 4 id 12 (0, 0) #0
ch 5 id 12 (0, 0) #0
ch 4 id 1 (16384, 0) #0
ch 5 id 1 (0, 16384) #0
ch 4 id 1 (16384, 0) #0
ch 5 id 1 (0, 16384) #0
ch 4 id 1 (16384, 0) #0
ch 5 id 1 (0, 16384) #0
monitor 4 off
monitor 5 off
skip 1 1 4 0
skip 1 1 5 0
ch 4 id 1 (16384, 0) #0
ch 5 id 1 (0, 16384) #0
)";

// A group channel: bus strip 97 - 96 = 1, its partner strip 0; no monitoring.
const char* const kGroupLog = R"(strip 1 id 4 (0, 0) #0
strip 0 id 4 (0, 0) #0
strip 1 id 20 (19660, 1) #0
strip 0 id 20 (19660, 1) #0
strip 1 id 3 (0, 0) #0
strip 0 id 3 (0, 0) #0
strip 1 id 7 (0, 0) #0
strip 0 id 7 (0, 0) #0
strip 1 id 6 (131, 0) #0
strip 0 id 6 (131, 0) #0
strip 1 id 5 (16383, 0) #0
strip 0 id 5 (16383, 0) #0
strip 1 id 20 (6553, 1) #1
strip 0 id 20 (6553, 1) #1
strip 1 id 3 (0, 0) #1
strip 0 id 3 (0, 0) #1
strip 1 id 7 (1820, 0) #1
strip 0 id 7 (1820, 0) #1
strip 1 id 6 (1279, 0) #1
strip 0 id 6 (1279, 0) #1
strip 1 id 5 (16383, 0) #1
strip 0 id 5 (16383, 0) #1
strip 1 id 20 (6553, 1) #2
strip 0 id 20 (6553, 1) #2
strip 1 id 3 (1, 0) #2
strip 0 id 3 (1, 0) #2
strip 1 id 7 (1820, 0) #2
strip 0 id 7 (1820, 0) #2
strip 1 id 6 (3247, 0) #2
strip 0 id 6 (3247, 0) #2
strip 1 id 5 (16383, 0) #2
strip 0 id 5 (16383, 0) #2
strip 1 id 20 (13106, 1) #3
strip 0 id 20 (13106, 1) #3
strip 1 id 3 (0, 0) #3
strip 0 id 3 (0, 0) #3
strip 1 id 7 (0, 0) #3
strip 0 id 7 (0, 0) #3
strip 1 id 6 (19647, 0) #3
strip 0 id 6 (19647, 0) #3
strip 1 id 5 (16383, 0) #3
strip 0 id 5 (16383, 0) #3
strip 1 id 9 (0, 0) #0
strip 0 id 9 (0, 0) #0
strip 1 id 10 (0, 0) #0
strip 0 id 10 (0, 0) #0
strip 1 id 11 (0, 0) #0
strip 0 id 11 (0, 0) #0
strip 1 id 9 (20000, 0) #1
strip 0 id 9 (20000, 0) #1
strip 1 id 10 (0, 0) #1
strip 0 id 10 (0, 0) #1
strip 1 id 11 (1, 0) #1
strip 0 id 11 (1, 0) #1
strip 1 id 9 (0, 0) #2
strip 0 id 9 (0, 0) #2
strip 1 id 10 (0, 0) #2
strip 0 id 10 (0, 0) #2
strip 1 id 11 (0, 0) #2
strip 0 id 11 (0, 0) #2
strip 1 id 9 (0, 0) #3
strip 0 id 9 (0, 0) #3
strip 1 id 10 (0, 0) #3
strip 0 id 10 (0, 0) #3
strip 1 id 11 (0, 0) #3
strip 0 id 11 (0, 0) #3
strip 1 id 12 (0, 0) #0
strip 0 id 12 (0, 0) #0
strip 0 id 1 (16384, 0) #0
strip 1 id 1 (0, 16384) #0
strip 0 id 1 (16384, 0) #0
strip 1 id 1 (0, 16384) #0
strip 0 id 1 (16384, 0) #0
strip 1 id 1 (0, 16384) #0
skip 1 1 97 0
skip 1 1 96 0
strip 0 id 1 (16384, 0) #0
strip 1 id 1 (0, 16384) #0
)";

// syncEngine walks the EQ, the sends, the gains and then the monitoring, and the whole text is
// compared, so the order of the calls is pinned as well as their values. A deliberate change of
// that order means editing the three logs together.
TEST_F(ZovChannelTest, SyncPushesTheWholeStateOfMonoStereoAndGroupChannels)
{
    // The numbers pick the addressing: 3 is a lone channel, 4 leads the pair 4 and 5, and 97 is
    // from 96 upwards, where the engine is addressed by bus strip instead of by channel. The three
    // use different gain table records, so they can live side by side.
    ZOVChannel mono("Audio 1", nullptr, 3, false);
    mono.setChannelFormat(3);
    ZOVChannel stereo("Audio 5", nullptr, 4, true);
    stereo.setChannelFormat(4);
    ZOVChannel group("Group 2", nullptr, 97, false);
    group.setChannelFormat(97);
    group.setKind(ZOVChannel::kSubmixer);
    // The group was built with false for stereo and still reports stereo, which is why its log has
    // a line for each strip of the pair.
    EXPECT_TRUE(group.isStereo());
    // The first entry spells out std::pair so that the element type can be deduced; the braced
    // entries after it are converted to that type.
    for (auto [channel, golden] : {std::pair{&mono, kMonoLog}, {&stereo, kStereoLog}, {&group, kGroupLog}}) {
        prepare(*channel);
        // Building, resetting and preparing a channel may send engine calls of their own. Clearing
        // the log here leaves just the traffic of syncEngine for the comparison.
        engine.log.clear();
        channel->syncEngine();
        EXPECT_EQ(engine.joined(), golden) << channel->getName().text();
    }
}

// A user change of each engine-bound value: its id, encoding, second value and index.
TEST_F(ZovChannelTest, ParameterChangesReachTheEngineWithTheirEncodings)
{
    // Number 10 stays mono, so one change gives one line. A stereo channel would send a second
    // line to its partner and fail the size check below.
    ZOVChannel channel("Audio 1", nullptr, 10, false);
    channel.setChannelFormat(10);
    channel.resetChannel();
    struct Case {
        UValue* value;
        int32_t to;
        const char* line;
    };
    // The rows run in order on the same channel and build on each other: pre goes to 1 before it
    // goes back to 0, so the second row is a real change too. Scaled values are cut to whole
    // numbers: type 5 of 0 to 5 gives 32767, and gain 32766, its top, is stretched to 32767. Q and
    // send level go out unscaled. Pre on goes out as 32767 here, while the full push in the logs
    // above sends it as 1.
    const Case cases[] = {
        {&channel.eqBypass_, 1, "ch 10 id 4 (1, 0) #0"},
        {&channel.bands_[1].type, 5, "ch 10 id 20 (32767, 1) #1"},
        {&channel.bands_[2].type, 0, "ch 10 id 20 (0, 1) #2"},
        {&channel.bands_[3].on, 1, "ch 10 id 3 (1, 0) #3"},
        {&channel.bands_[0].gain, 32766, "ch 10 id 5 (32767, 0) #0"},
        {&channel.bands_[0].gain, 0, "ch 10 id 5 (0, 0) #0"},
        {&channel.bands_[2].q, 16000, "ch 10 id 7 (16000, 0) #2"},
        {&channel.sends_[3].level, 32767, "ch 10 id 9 (32767, 0) #3"},
        {&channel.sends_[2].pre, 1, "ch 10 id 11 (32767, 0) #2"},
        {&channel.sends_[2].pre, 0, "ch 10 id 11 (0, 0) #2"},
        {&channel.sends_[0].on, 1, "ch 10 id 10 (1, 0) #0"},
    };
    for (const Case& c : cases) {
        engine.log.clear();
        c.value->changeValue(c.to);
        // This must be an ASSERT: with an empty log the next line would read past the end of the
        // vector.
        ASSERT_EQ(engine.log.size(), 1u) << c.line;
        EXPECT_EQ(engine.log[0], c.line);
    }
    // Both summary flags follow from the rows above: band 4 was switched on, and so was send 1.
    // The first row also bypassed the EQ, and that does not take eqActive_ back to 0.
    EXPECT_EQ(channel.eqActive_.getValue(), 1);
    EXPECT_EQ(channel.fxActive_.getValue(), 1);
}

// The number sent is linear in Hz between 20 and 20000, which is the cube of the control's
// position. For 1000 Hz it is (1000 - 20) / (20000 - 20) × 32767 = 1607.2, cut to 1607; the two
// limits give exactly 0 and 32767.
TEST_F(ZovChannelTest, FrequencyGoesAsItsCubicPosition)
{
    ZOVChannel channel("Audio 1", nullptr, 0, false);
    channel.setChannelFormat(0);
    channel.resetChannel();
    for (auto [hz, expected] : {std::pair{20.0f, 0}, {20000.0f, 32767}, {1000.0f, 1607}}) {
        engine.log.clear();
        channel.bands_[1].frequency.changeFrequency(hz);
        ASSERT_EQ(engine.log.size(), 1u);
        EXPECT_EQ(engine.log[0], "ch 0 id 6 (" + std::to_string(expected) + ", 0) #1") << hz;
    }
}

// Volume, pan and mute have no engine ids: only the gain table's pair reaches the engine.
TEST_F(ZovChannelTest, VolumePanAndMuteGoThroughTheGainTable)
{
    ZOVChannel channel("Audio 1", nullptr, 6, false);
    channel.setChannelFormat(6);
    channel.resetChannel();
    // The pointer is fetched once and read again after each change, so the test relies on the
    // table updating this record in place.
    const ChannelGainRecord* record = ChannelGainTable::instance().getRecord(6);
    engine.log.clear();
    channel.volume_.changeValue(32767);
    EXPECT_EQ(record->volume, 32767);
    // The queued gain changes of channel 6 are dropped before anything new is sent. In the other
    // order, an older queued value could still land after the new one.
    EXPECT_EQ(engine.log.front(), "skip 1 1 6 0");
    channel.pan_.changeValue(0);
    EXPECT_EQ(record->pan, 0);
    channel.mute_.changeValue(1);
    // Either field counts as muted: the plain flag, or a muteState above zero.
    EXPECT_TRUE(record->muted || record->muteState > 0);
    for (const std::string& line : engine.log) {
        // rfind with position 0 is a prefix test, so the "skip" lines pass by unchecked. The
        // spaces in " id 1 " keep ids such as 10, 11 and 12 from matching.
        if (line.rfind("ch ", 0) == 0) {
            EXPECT_NE(line.find(" id 1 "), std::string::npos) << line;
        }
    }
    // Under an alternative panner the pan stays where it is.
    channel.panner_.setValue(1);
    // The record still holds the 0 written by the pan change above. With panner_ at 1 the new pan
    // of 32767 is not passed on to the table.
    channel.pan_.changeValue(32767);
    EXPECT_EQ(record->pan, 0);
}

// Whether the user is dragging is read from the edit bracket: inside beginEdit and endEdit a
// volume change leaves the held values alone, outside it clears them.
TEST_F(ZovChannelTest, AVolumeChangeClearsTheHeldMetersUnlessDragged)
{
    ZOVChannel channel("Audio 1", nullptr, 1, false);
    channel.setChannelFormat(1);
    channel.resetChannel();
    // Sets the peak, the clip light and meters 1 and 3 as held readings, and meter 0 as the
    // running one, which a volume change must leave as it is.
    auto hold = [&] {
        channel.peak_.setFloatValue(1.5f);
        channel.clip_.setValue(1);
        channel.meters_[1].setValue(30000);
        channel.meters_[3].setValue(30000);
        channel.meters_[0].setValue(20000);
    };
    hold();
    channel.volume_.beginEdit();
    channel.volume_.changeValue(20000);
    EXPECT_EQ(channel.clip_.getValue(), 1);
    EXPECT_EQ(channel.meters_[1].getValue(), 30000);
    channel.volume_.endEdit();
    // 21000 differs from the 20000 set during the drag, so this is a real change, now outside the
    // bracket. The values from hold() are still in place at this point, so one call serves both
    // halves of the test.
    channel.volume_.changeValue(21000);
    EXPECT_EQ(channel.clip_.getValue(), 0);
    EXPECT_EQ(channel.peak_.getFloatValue(), 0.0f);
    EXPECT_EQ(channel.meters_[1].getValue(), 0);
    EXPECT_EQ(channel.meters_[3].getValue(), 0);
    EXPECT_EQ(channel.meters_[0].getValue(), 20000); // the live meter is the meter pass's
}

// Switching to stereo has to reach three places: the engine's link, the gain record of the odd
// partner, and the kinds of bus that the channel offers for input and sends.
TEST_F(ZovChannelTest, StereoLinksThePairInTheEngineAndTheGainTable)
{
    ZOVChannel channel("Audio 1", nullptr, 8, false);
    channel.setChannelFormat(8);
    channel.resetChannel();
    engine.log.clear();
    channel.stereo_.changeValue(1);
    // The link has to be the first call, so that the engine already treats 8 and 9 as a pair when
    // the gains for both arrive.
    EXPECT_EQ(engine.log.front(), "link ch 8 on");
    EXPECT_TRUE(ChannelGainTable::instance().getRecord(9)->linked);
    EXPECT_EQ(channel.inputBus_.getKind(), ZOVBusValue::kStereoInput);
    EXPECT_EQ(channel.sends_[0].bus.getKind(), ZOVBusValue::kSendByOutput);
    engine.log.clear();
    // From here a change made once on channel 8 is sent to 8 and then to 9 with the same values.
    channel.eqBypass_.changeValue(1);
    EXPECT_EQ(engine.joined(), "ch 8 id 4 (1, 0) #0\nch 9 id 4 (1, 0) #0\n");
    channel.stereo_.changeValue(0);
    EXPECT_FALSE(ChannelGainTable::instance().getRecord(9)->linked);

    // For a group the link names the strip, 100 - 96 = 4. The switch is made through setStereo
    // directly instead of through the stereo_ value.
    ZOVChannel group("Group 1", nullptr, 100, false);
    group.setChannelFormat(100);
    engine.log.clear();
    group.setStereo(true);
    EXPECT_EQ(engine.log.front(), "link strip 4 on");
}

// playAutomation takes a tag, a time in seconds and a value from 0 to 1. The value is encoded as
// for a user change, and the time becomes a sample position at the current sample rate.
TEST_F(ZovChannelTest, AutomationPlaysAtItsSamplePositionUnlessTheUserHoldsTheValue)
{
    ZOVChannel::setSampleRate(48000.0);
    ZOVChannel channel("Audio 1", nullptr, 2, false);
    channel.setChannelFormat(2);
    channel.resetChannel();
    engine.log.clear();
    // At 48000 Hz, 0.5 s is sample 24000 and 1.0 s is sample 48000; time 0 is logged without a
    // position. Gain 0.5 gives 16383, while frequency 0.5 is cubed first: 0.125 × 32767 = 4095.9,
    // cut to 4095.
    channel.playAutomation(C::kTagSendLevel0 + 1, 0.5, 1.0);
    channel.playAutomation(C::kTagBandGain0 + 2, 1.0, 0.5);
    channel.playAutomation(C::kTagBandFreq0, 0.0, 0.5);
    EXPECT_EQ(engine.joined(), "ch 2 id 9 (32767, 0) #1 @24000\n"
                               "ch 2 id 5 (16383, 0) #2 @48000\n"
                               "ch 2 id 6 (4095, 0) #0\n");
    engine.log.clear();
    // An open edit bracket means that the user holds the gain, so the automation event inside it
    // is dropped instead of pulling the control away.
    channel.bands_[2].gain.beginEdit();
    channel.playAutomation(C::kTagBandGain0 + 2, 1.0, 0.25);
    channel.bands_[2].gain.endEdit();
    // The front-rear pan and the panner tag 1066 are accepted but cause no engine call.
    channel.playAutomation(C::kTagPanFrontRear, 1.0, 0.25);
    channel.playAutomation(1066, 1.0, 0.25);
    EXPECT_TRUE(engine.log.empty()) << engine.joined();

    // Volume has no engine id, so its automation is left in the gain table as a pending value: 1.0
    // becomes 32767.
    channel.playAutomation(C::kTagVolume, 0.25, 1.0);
    EXPECT_EQ(ChannelGainTable::instance().getRecord(2)->pendingVolume, 32767);
    // The sample rate is static and shared by the channels, so 48000 left in place would shift the
    // automation positions of tests that run later in the same process.
    ZOVChannel::setSampleRate(44100.0);
}

}} // namespace
} // namespace lumetra::testing
