// The channel gain table: the pan laws' exact numbers, the unity snap of immediate changes,
// linked pairs, bus strips and the channel range.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "devices/audio/VolumeTable.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// One gain pair as the engine received it. Direct calls are stored with time 0, and the target is
// a strip number when strip is set, otherwise a channel.
struct Sent {
    bool queued;
    bool strip;
    int32_t time;
    int32_t target;
    int32_t left;
    int32_t right;
    bool operator==(const Sent&) const = default;
};

// Lets a failed comparison print the message in words instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << (s.queued ? "queued " : "now ") << (s.strip ? "strip " : "channel ") << s.target << " @" << s.time
               << " (" << s.left << ", " << s.right << ")";
}

// Stores the four gain calls in one list in the order they arrive, so the tests can check the kind
// of call, its target and its order together.
class GainEngine : public testing::RecordingEngine {
public:
    std::vector<Sent> sent;
    void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot) override
    {
        EXPECT_EQ(id, 1);
        EXPECT_EQ(slot, 0);
        sent.push_back({false, false, 0, index, a, b});
    }
    void engineSetBusStripParameter(int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot) override
    {
        EXPECT_EQ(id, 1);
        EXPECT_EQ(slot, 0);
        sent.push_back({false, true, 0, strip, a, b});
    }
    bool engineQueueChannelParameter(int32_t time, int32_t channel, int32_t id, int32_t a, int32_t b,
                                     int32_t) override
    {
        EXPECT_EQ(id, 1);
        sent.push_back({true, false, time, channel, a, b});
        return true;
    }
    bool engineQueueBusStripParameter(int32_t time, int32_t strip, int32_t id, int32_t a, int32_t b,
                                      int32_t) override
    {
        EXPECT_EQ(id, 1);
        sent.push_back({true, true, time, strip, a, b});
        return true;
    }
};

class ChannelGainTableTest : public ::testing::Test {
protected:
    // The table is a single object shared by the whole process, so it is reset before each test
    // and again afterwards for whatever runs next.
    void SetUp() override { ChannelGainTable::resetForTesting(); }
    void TearDown() override { ChannelGainTable::resetForTesting(); }
    ChannelGainTable& table() { return ChannelGainTable::instance(); }
    GainEngine engine;
};

// A fader and pan position (law 2, off centre) whose left gain comes out as `target`.
bool findLeftGain(int32_t target, int32_t& volume, int32_t& pan)
{
    // The pan range leaves out the centre and hard right zones, where the left gain does not
    // follow the pan. The fader has to go above 0x6500 because at unity the left gain reaches
    // 16125 at most here, short of targets such as 16500. The first match wins; on failure both
    // outputs are left one past their ranges.
    for (volume = 0x6400; volume <= 0x6A00; ++volume)
        for (pan = 0x4101; pan < 0x7E00; ++pan)
            if (ChannelGainTable::instance().computeGains(volume, pan, 2).left == target)
                return true;
    return false;
}

// Repeats the snap with its numbers written out, so a changed constant in the table makes the
// tests fail.
int32_t snapped(int32_t gain) { return gain >= 16000 && gain <= 16767 ? 16384 : gain; }

TEST_F(ChannelGainTableTest, AFreshRecordSendsTheLawsCentreGain)
{
    const struct {
        int32_t law;
        bool variant;
        int32_t gain;
    } cases[] = {
        {0, false, 8191},                                    // 1073709056 >> 17
        {1, false, int32_t(0.7079f * 1073709056.0f) >> 16}, // single-precision product
        {1, true, ((1073709056 >> 1) + (1073709056 >> 2)) >> 16},
        {2, false, 16384}, // 16383 snaps to unity
    };
    // The records are untouched, so fader and pan hold their initial values, unity and centre.
    // Resetting in each round keeps the law and variant of one case out of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.law);
        ChannelGainTable::resetForTesting();
        table().setPanLaw(c.law);
        table().setCentreVariant(c.variant);
        engine.sent.clear();
        // Channel 3 is odd but not linked, so a single message with both sides is expected.
        table().applyNow(3);
        ASSERT_EQ(engine.sent.size(), 1u);
        EXPECT_EQ(engine.sent[0], (Sent{false, false, 0, 3, c.gain, c.gain}));
    }
    // The last case left law 2 in place, but the law is passed in anyway. The bare result is
    // 16383; the 16384 above comes from the snap in applyNow.
    EXPECT_EQ(table().computeGains(0x6500, 0x3FFF, 2), (ChannelGains{16383, 16383}));
}

TEST_F(ChannelGainTableTest, APanLawOutsideItsRangeIsKeptAsZero)
{
    for (int32_t law : {-1, 3}) {
        // Law 2 is set first so that the 0 read back must come from the rejected value, not from
        // the initial state.
        table().setPanLaw(2);
        table().setPanLaw(law);
        EXPECT_EQ(table().getPanLaw(), 0);
    }
}

TEST_F(ChannelGainTableTest, PanZonesAtTheirEdges)
{
    const float g = faderToGain(0x6500);
    // The hard zones scale by 16383 and the sloped ones by 32767 with a shift of 16, hence two
    // separate base numbers.
    const int32_t full = int32_t(16383.0 * double(g));
    const int32_t a = int32_t(32767.0 * double(g));
    const struct {
        int32_t pan;
        ChannelGains law0;
    } cases[] = {
        {0xFF, {full, 0}},
        {0x100, {((32767 - 0x100) * a) >> 16, (0x100 * a) >> 16}},
        {0x3EFF, {((32767 - 0x3EFF) * a) >> 16, (0x3EFF * a) >> 16}},
        {0x3F00, {8191, 8191}},
        {0x4100, {8191, 8191}},
        {0x4101, {((32767 - 0x4101) * a) >> 16, (0x4101 * a) >> 16}},
        {0x7DFF, {((32767 - 0x7DFF) * a) >> 16, (0x7DFF * a) >> 16}},
        {0x7E00, {0, full}},
    };
    // The cases come in neighbouring pairs, one on each side of every zone border. For example,
    // 0xFF is still fully left while 0x100 already lets a little through on the right.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        EXPECT_EQ(table().computeGains(0x6500, c.pan, 0), c.law0);
    }
}

TEST_F(ChannelGainTableTest, LawOneAndTwoCurvesOffCentre)
{
    const int32_t a = int32_t(32767.0 * double(faderToGain(0x6500)));
    // Law 1 below and from the half-way point.
    const double x = 0x2000 / 32767.0;
    // Here x is about 0.25, so the factors are about 0.854 on the left and 0.354 on the right,
    // each cut to an integer before the product.
    EXPECT_EQ(table().computeGains(0x6500, 0x2000, 1),
              (ChannelGains{(int32_t(32767 * (1 - 0.5842 * x)) * a) >> 16, (int32_t(32767 * (1.4158 * x)) * a) >> 16}));
    // Pan 0x6000 lies above half-way, where the curve is mirrored: y is the distance from the
    // right end, again about 0.25.
    const double y = 1.0 - 0x6000 / 32767.0;
    EXPECT_EQ(table().computeGains(0x6500, 0x6000, 1),
              (ChannelGains{(int32_t(32767 * (1.4158 * y)) * a) >> 16, (int32_t(32767 * (1 - 0.5842 * y)) * a) >> 16}));
    // Law 2 is a balance: the far side keeps full gain.
    EXPECT_EQ(table().computeGains(0x6500, 0x2000, 2), (ChannelGains{(32767 * a) >> 16, (2 * 0x2000 * a) >> 16}));
    EXPECT_EQ(table().computeGains(0x6500, 0x6000, 2),
              (ChannelGains{(2 * a * (32767 - 0x6000)) >> 16, (32767 * a) >> 16}));
    // The loudest fader position stays inside 32 bits.
    EXPECT_EQ(table().computeGains(0x7FFF, 0x4101, 2).right, (32767 * 65534) >> 16);
}

TEST_F(ChannelGainTableTest, OnlyImmediateChangesSnapToUnity)
{
    table().setLinked(10, false);
    // The values are the two ends of the snap zone, one inside it, and the nearest neighbour
    // outside each end.
    for (int32_t target : {15999, 16000, 16500, 16767, 16768}) {
        SCOPED_TRACE(target);
        int32_t volume = 0;
        int32_t pan = 0;
        ASSERT_TRUE(findLeftGain(target, volume, pan));
        const ChannelGains gains = table().computeGains(volume, pan, 2);
        // The record must use the law that the search used, or the position found would give
        // another gain.
        table().setPanLaw(2);
        table().setPan(-1, 10, pan);
        // setPan has already sent a pair with the old volume, so the list is cleared before the
        // two messages under test.
        engine.sent.clear();
        table().setVolume(-1, 10, volume);
        // The same volume is sent a second time for a sample time, so the two messages differ in
        // nothing but the snap.
        table().setVolume(4800, 10, volume);
        ASSERT_EQ(engine.sent.size(), 2u);
        // The right side is snapped on its own, since its gain may fall inside the zone or outside
        // it regardless of the left.
        EXPECT_EQ(engine.sent[0], (Sent{false, false, 0, 10, snapped(target), snapped(gains.right)}));
        EXPECT_EQ(engine.sent[1], (Sent{true, false, 4800, 10, target, gains.right}));
    }
}

TEST_F(ChannelGainTableTest, ScheduledChangesUsePendingValuesAndTimeZeroIsNow)
{
    // Setting a pan for a later time sends a pair straight to the queue, with the pending pan and
    // the stored volume, as no volume is pending.
    table().setPan(1000, 4, 0x50); // pending hard left, the stored pan stays at the centre
    EXPECT_EQ(table().getRecord(4)->pan, 0x3FFF);
    EXPECT_EQ(table().getRecord(4)->pendingPan, 0x50);
    const int32_t full = int32_t(16383.0 * double(faderToGain(0x6500)));
    ASSERT_EQ(engine.sent.size(), 1u);
    EXPECT_EQ(engine.sent[0], (Sent{true, false, 1000, 4, full, 0}));
    engine.sent.clear();
    // Time 0 still takes the pending pan, yet the message goes out as a direct call.
    table().applyAt(0, 4);
    EXPECT_EQ(engine.sent.at(0), (Sent{false, false, 0, 4, full, 0}));
    engine.sent.clear();
    table().applyNow(4); // the pending values are not used now
    EXPECT_EQ(engine.sent.at(0), (Sent{false, false, 0, 4, 8191, 8191}));
}

TEST_F(ChannelGainTableTest, MuteStatesNowAndLater)
{
    // An immediate mute sets the flag as well as the state, and the channel gets a pair of zeros.
    table().setMuteState(-1, 2, 1);
    EXPECT_TRUE(table().isMuted(2));
    EXPECT_EQ(engine.sent.back(), (Sent{false, false, 0, 2, 0, 0}));
    table().setMuteState(500, 2, 0); // timed unmute: the flag stays, the state decides
    EXPECT_TRUE(table().isMuted(2));
    EXPECT_EQ(engine.sent.back(), (Sent{true, false, 500, 2, 8191, 8191}));
    // The flag has been true since the first step, so following it gives silence again.
    table().setMuteState(600, 2, -1); // follow the flag
    EXPECT_EQ(engine.sent.back(), (Sent{true, false, 600, 2, 0, 0}));
    // setChannel clears the flag but leaves the mute state at -1, so the next timed change follows
    // the cleared flag and sounds.
    table().setChannel(2, 0x6500, 0x3FFF, false);
    EXPECT_FALSE(table().isMuted(2));
    table().setMuteState(700, 2, -1);
    EXPECT_EQ(engine.sent.back(), (Sent{true, false, 700, 2, 8191, 8191}));
    // A state of 3 is stored as 1 and mutes, although the flag is now false.
    table().setMuteState(800, 2, 3);
    EXPECT_EQ(engine.sent.back(), (Sent{true, false, 800, 2, 0, 0}));
}

TEST_F(ChannelGainTableTest, ALinkedPairSplitsItsGainsAndUsesTheBalanceLaw)
{
    // The link is set through the odd channel to show that either half reaches both records, and
    // that linking alone sends nothing.
    table().setLinked(5, true);
    EXPECT_TRUE(table().getRecord(4)->linked);
    EXPECT_TRUE(table().getRecord(5)->linked);
    EXPECT_TRUE(engine.sent.empty());
    // The odd channel's own values, law 2 although the mixer uses law 0.
    table().setPan(-1, 5, 0x6000);
    table().setVolume(-1, 5, 0x6500);
    const ChannelGains gains = table().computeGains(0x6500, 0x6000, 2);
    // Each of the two changes sends one message per half, so entries 2 and 3 belong to the volume
    // change.
    ASSERT_EQ(engine.sent.size(), 4u);
    EXPECT_EQ(engine.sent[2], (Sent{false, false, 0, 4, gains.left, 0}));
    // The near side is 16383 before the snap, hence 16384 here, while the left gain of 8190 lies
    // outside the zone and is sent unchanged.
    EXPECT_EQ(engine.sent[3], (Sent{false, false, 0, 5, 0, 16384}));
    // The odd channel answers its even partner's mute.
    table().setMuteState(-1, 4, 1);
    EXPECT_TRUE(table().isMuted(5));
    table().setMuteState(-1, 4, 0);
    // Muting the odd half sets its own flag, which stays hidden behind the even partner's answer
    // until the link is removed below.
    table().setMuteState(-1, 5, 1);
    EXPECT_FALSE(table().isMuted(5));
    table().setLinked(4, false);
    EXPECT_TRUE(table().isMuted(5));
}

TEST_F(ChannelGainTableTest, BusStripsAndTheChannelRange)
{
    // These are the last mixer channel, the first strip and the last strip; channel 351 becomes
    // strip 351 - 96 = 255.
    const std::tuple<int32_t, bool, int32_t> cases[] = {{95, false, 95}, {96, true, 0}, {351, true, 255}};
    for (const auto& [channel, strip, target] : cases) {
        SCOPED_TRACE(channel);
        engine.sent.clear();
        table().setVolume(-1, channel, 0x6500);
        // The direct and the queued call each subtract the strip offset, so both routes are
        // checked for every channel.
        table().setVolume(64, channel, 0x6500);
        ASSERT_EQ(engine.sent.size(), 2u);
        EXPECT_EQ(engine.sent[0], (Sent{false, strip, 0, target, 8191, 8191}));
        EXPECT_EQ(engine.sent[1], (Sent{true, strip, 64, target, 8191, 8191}));
    }
    engine.sent.clear();
    // The nearest invalid channel at each end goes through every setter and applyNow. Nothing may
    // reach the engine, and the queries answer false and null.
    for (int32_t channel : {-1, 352}) {
        table().setVolume(-1, channel, 0);
        table().setPan(10, channel, 0);
        table().setMuteState(-1, channel, 1);
        table().setChannel(channel, 0, 0, true);
        table().setLinked(channel, true);
        table().applyNow(channel);
        EXPECT_FALSE(table().isMuted(channel));
        EXPECT_EQ(table().getRecord(channel), nullptr);
    }
    EXPECT_TRUE(engine.sent.empty());
}

TEST_F(ChannelGainTableTest, ResetRestoresEveryRecord)
{
    // These calls move the stored and pending values, the mute flag and the link away from their
    // initial values, so the checks below cannot pass by chance.
    table().setChannel(7, 0x100, 0x200, true);
    table().setPan(99, 7, 0x300);
    table().setLinked(7, true);
    table().setPanLaw(1);
    table().reset();
    const ChannelGainRecord* record = table().getRecord(7);
    EXPECT_EQ(record->volume, 0x6500);
    EXPECT_EQ(record->pan, 0x3FFF);
    EXPECT_EQ(record->pendingVolume, -1);
    EXPECT_EQ(record->pendingPan, -1);
    // A default record would have index 0, so 7 shows that reset() numbers the records again.
    EXPECT_EQ(record->index, 7);
    EXPECT_FALSE(record->muted);
    EXPECT_FALSE(record->linked);
    EXPECT_EQ(record->muteState, -1);
    EXPECT_EQ(table().getPanLaw(), 1); // the mixer's setting is not the table's to reset
}

}} // namespace
} // namespace lumetra
