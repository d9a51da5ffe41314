/*
 * Sends sync, MIDI and data round simulated link rings and checks what every station's transport
 * makes of them. In the ring tests a user action on one station goes out as words on its output,
 * travels station by station, and comes back as requests that start, stop or locate the others.
 * The fixture counts allocations, frees and locks on the audio path, and the counts must still be
 * zero when a test ends. The last test leaves the simulated ring and runs the same coding inside
 * the engine's own block path, with a fake driver looping output to input.
 */
#include "engine/EngineCalls.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/SkarnTap.h"
#include "engine/tests/support/BsioTestFixture.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/SkarnStations.h"
#include "foundation/object/RealTimeGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace skarn_test;

// Brackets each ring test with the real-time counters, so a test that passes on behaviour still
// fails if the tap allocated, freed or locked while coding a block.
class SkarnRingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With counting inactive the zeros expected in TearDown would prove nothing, so the test
        // stops here.
        ASSERT_TRUE(realTimeGuardCounts());
        resetRealTimeCounts();
    }
    void TearDown() override
    {
        const RealTimeCounts counts = realTimeCounts();
        EXPECT_EQ(counts.allocations, 0u) << "the tap allocated on the audio thread";
        EXPECT_EQ(counts.frees, 0u);
        EXPECT_EQ(counts.violations, 0u) << "the tap locked on the audio thread";
    }

    // Three stopped stations; then the first locates to `at` and starts, and the others follow.
    void startThreeAt(Ring& ring, double at)
    {
        ring.run(kSecond);
        ring[0].locate(at);
        ring.run(kSecond * 2);
        // A stopped station stays where it is when the new place is within 5000 samples, so `at`
        // must lie further than that from where the stations stand.
        for (size_t i = 0; i < 3; ++i)
            ASSERT_EQ(ring[i].position, at) << "station " << i << " follows the locate";
        ring[0].start();
        // runUntil answers the number of blocks it took; a negative answer means the condition was
        // not met within the limit.
        ASSERT_GE(ring.runUntil(kSecond * 3, [&] { return ring[1].running && ring[2].running; }), 0);
        // The extra time lets the followers settle into the chase before a test disturbs it.
        ring.run(kSecond * 2);
    }
};

TEST_F(SkarnRingTest, OthersStartWhenOneStartsAndChaseItsPosition)
{
    Ring ring({10, 20, 30});
    ring.run(kSecond);
    ring[0].locate(441000);
    ring.run(kSecond * 2);
    ring[0].start();
    // The next station hears the start at once; the one after it hears it from the next, whose
    // following sync waits 0.8 s after the command it took.
    const int32_t second = ring.runUntil(kSecond, [&] { return ring[1].running; });
    ASSERT_GE(second, 0);
    EXPECT_LE(second * kFrames, int32_t(0.5 * kRate));
    const int32_t third = ring.runUntil(kSecond * 2, [&] { return ring[2].running; });
    ASSERT_GE(third, 0);
    // The second wait began where the first ended, so the sum is the time since the start. At most
    // 0.5 s for the first hop and 0.8 s until the next sync make 1.3 s, which leaves 0.2 s of
    // slack.
    EXPECT_LE((second + third) * kFrames, int32_t(1.5 * kRate));
    ring.run(kSecond * 3);
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Running stations are compared with a tolerance of two samples; the stopped ones in the
        // tests below must agree exactly.
        EXPECT_NEAR(ring[i].position, ring[0].position, 2.0);
        EXPECT_EQ(ring[i].starts, 1);
        EXPECT_EQ(ring[i].stops, 0);
    }
    EXPECT_EQ(ring[0].requestsSeen, 0u) << "the starting station takes no command";
}

TEST_F(SkarnRingTest, StoppingOneStopsAndRelocatesTheOthers)
{
    Ring ring({10, 20, 30});
    startThreeAt(ring, 441000);
    // userStop also locates after stopping, unlike the plain stop() used in the next test, so the
    // others have both a stop and a new position to take over.
    ring[0].userStop();
    ASSERT_GE(ring.runUntil(kSecond * 3, [&] { return !ring[1].running && !ring[2].running; }), 0);
    ring.run(kSecond * 3);
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ring[i].running);
        EXPECT_EQ(ring[i].position, ring[0].position);
    }
    EXPECT_FALSE(ring[0].running);
}

// A stop without a locate after it travels too: the others stop where it stopped.
TEST_F(SkarnRingTest, AStopAloneStopsTheOthersWhereItStopped)
{
    // Station 0 is the one that started the ring and station 2 is a follower; a stop must travel
    // from either.
    for (size_t stopping : {size_t(0), size_t(2)}) {
        SCOPED_TRACE(stopping);
        Ring ring({10, 20, 30});
        startThreeAt(ring, 441000);
        ring[stopping].stop();
        ASSERT_GE(ring.runUntil(kSecond * 3, [&] { return !ring[0].running && !ring[1].running && !ring[2].running; }), 0);
        ring.run(kSecond * 3);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(ring[i].running);
            EXPECT_EQ(ring[i].position, ring[stopping].position);
        }
    }
}

TEST_F(SkarnRingTest, AFollowerOutOfStepFiveDecisionsInARowStopsRelocatesAndRestarts)
{
    // One block is one decision here. With 4, three blocks run out of step and the station is put
    // back before it is stopped; with 5, four blocks run out of step and the next one brings the
    // stop.
    for (int32_t decisions : {4, 5}) {
        SCOPED_TRACE(decisions);
        Ring ring({10, 20, 30});
        startThreeAt(ring, 441000);
        ASSERT_EQ(ring[1].stops, 0);
        // The shift is made on the station's position directly, without a user action, so nothing
        // is announced on the link and only the comparison with the incoming sync can reveal it.
        ring[1].position += 6000;
        ring.run(decisions - 1);
        EXPECT_TRUE(ring[1].running);
        EXPECT_EQ(ring[1].stops, 0);
        if (decisions == 4) {
            ring[1].position -= 6000; // back in step before the fifth
            ring.run(kSecond * 2);
            EXPECT_EQ(ring[1].stops, 0);
            continue;
        }
        ring.run(1);
        EXPECT_EQ(ring[1].stops, 1);
        // The stop comes with a locate in the same sequence; without it the restart would begin
        // from the wrong place again.
        EXPECT_EQ(ring[1].requestsSeen & (kSkarnRequestStop | kSkarnRequestLocate),
                  kSkarnRequestStop | kSkarnRequestLocate);
        // The rest of the ring is still playing, so the station is started again without any user
        // action.
        ASSERT_GE(ring.runUntil(kSecond * 2, [&] { return ring[1].running; }), 0);
        ring.run(kSecond);
        EXPECT_EQ(ring[1].starts, 2);
        EXPECT_NEAR(ring[1].position, ring[0].position, 2.0);
        // One station's correction must stay its own: neither the station before it nor the one
        // after it may be stopped by it.
        EXPECT_EQ(ring[0].stops, 0);
        EXPECT_EQ(ring[2].stops, 0);
    }
}

TEST_F(SkarnRingTest, StoppedStationsWithin5000SamplesStayWhereTheyAre)
{
    // The limit is inclusive: from 100000, a locate to 105000 leaves the other station alone and
    // one to 105001 moves it.
    struct Case {
        double apart;
        bool relocated;
    } cases[] = {{4999, false}, {5000, false}, {5001, true}, {0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.apart);
        Ring ring({10, 20});
        ring.run(kSecond);
        ring[1].locate(100000);
        ring.run(kSecond * 3);
        // The first locate is far enough away to be followed, which puts both stations at the same
        // place before the distance under test is applied.
        ASSERT_EQ(ring[0].position, 100000);
        ring[0].locate(100000 + k.apart);
        ring.run(kSecond * 3);
        EXPECT_EQ(ring[1].position, k.relocated ? 100000 + k.apart : 100000);
        EXPECT_FALSE(ring[1].running);
    }
}

TEST_F(SkarnRingTest, AMidiPacketGoesRoundOnceAndIsDroppedByItsSender)
{
    Ring ring({10, 20, 30});
    ring.run(4);
    const uint8_t bytes[4] = {0x90, 60, 100, 1};
    ASSERT_TRUE(ring[0].channel.queueMidi(88200, bytes, 0, true));
    ring.run(kSecond);
    // By now the MIDI packet has finished its round, so this count is the baseline for telling
    // whether it is still being passed on.
    const uint32_t sentAfterOneSecond = ring[0].channel.recordsSent() + ring[1].channel.recordsSent();
    ring.run(kSecond);
    // The packet does come back to station 0 from station 2; its sender must drop it without
    // delivering it.
    EXPECT_EQ(ring[0].midiReceived, 0);
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ring[i].midiReceived, 1);
        EXPECT_EQ(ring[i].midiTime, 88200.0);
        EXPECT_TRUE(ring[i].midiFlag);
        EXPECT_EQ(std::memcmp(ring[i].midiBytes, bytes, 4), 0);
    }
    // Only sync packets went on in the second second (two each).
    EXPECT_EQ(ring[0].channel.recordsSent() + ring[1].channel.recordsSent(), sentAfterOneSecond + 4);
}

TEST_F(SkarnRingTest, AStationHearingOnlyItselfTakesNoCommand)
{
    // With a single station the ring closes on itself: its output is its own input.
    Ring ring({10});
    ring.run(kSecond);
    ring[0].locate(50000);
    ring.run(kSecond);
    ring[0].start();
    ring.run(kSecond * 3);
    ring[0].userStop();
    ring.run(kSecond * 3);
    EXPECT_EQ(ring[0].requestsSeen, 0u);
    // Proves that packets did arrive, so the absence of requests above means they were ignored and
    // not that the link was silent.
    EXPECT_GT(ring[0].channel.packetsReceived(), 10u);
}

TEST_F(SkarnRingTest, WithoutSyncTheLinkCarriesOnlyMidiAndData)
{
    Ring ring({10, 20});
    // Both directions are switched off on both stations: following what comes in and sending sync
    // out.
    for (size_t i = 0; i < 2; ++i) {
        ring[i].channel.setFollowSync(false);
        ring[i].tap.setSyncSending(false);
    }
    ring[0].locate(200000);
    ring[0].start();
    ring.run(kSecond * 2);
    // Neither the locate nor the start may put a record on the wire, which leaves the MIDI below
    // as the only traffic.
    EXPECT_EQ(ring[0].channel.recordsSent(), 0u);
    EXPECT_FALSE(ring[1].running);
    const uint8_t bytes[4] = {0xC0, 5, 0, 0};
    ASSERT_TRUE(ring[0].channel.queueMidi(-1, bytes, 0, false));
    ring.run(4);
    EXPECT_EQ(ring[1].midiReceived, 1);
    EXPECT_EQ(ring[1].midiTime, -1.0);
    EXPECT_EQ(ring[1].requestsSeen, 0u);
}

TEST_F(SkarnRingTest, TheEngineNoticesOfTheTapsOwnRequestsAreNotAnnounced)
{
    Ring ring({10, 20});
    ring.run(kSecond);
    // 10000 lies beyond the 5000 samples a stopped station tolerates, so the follower has to
    // locate as well as start.
    ring[0].locate(10000);
    ring[0].start();
    ring.run(kSecond * 2);
    ASSERT_TRUE(ring[1].running);
    // The follower started on the tap's request: it did not become the transmitter.
    const SkarnTap::State s = ring[1].tap.state();
    // If the follower took its own start for a user's, it would announce it and two stations would
    // claim to lead.
    EXPECT_FALSE(s.transmitLocal);
    EXPECT_FALSE(s.startRequested);
    EXPECT_FALSE(s.selfStart);
    EXPECT_EQ(s.locateTarget, -1.0);
    EXPECT_TRUE(ring[0].tap.state().transmitLocal);
}

// Data packets reach the data callback; the packet's length decides, up to the largest.
TEST_F(SkarnRingTest, DataPacketsReachTheDataCallbackWhole)
{
    // The callback is a plain function pointer and its lambda can capture nothing, so the results
    // go through static storage.
    static std::array<uint8_t, kSkarnReceiveBytes> copy;
    static uint32_t copied;
    Ring ring({10, 20});
    copied = 0;
    ring[1].tap.setDataCallback(
        [](const uint8_t* packet, void*) {
            // The length is read with memcpy because the packet is only a byte pointer with no
            // promised alignment.
            uint32_t n = 0;
            std::memcpy(&n, packet + kSkarnLengthOffset, 4);
            // The 32 bytes in front are the packet's header; the payload of n bytes follows it
            // directly.
            std::memcpy(copy.data(), packet, 32 + n);
            copied = n;
        },
        nullptr);
    static std::array<uint8_t, kSkarnMaxDataBytes> data;
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13);
    {
        // The exemption ends with this scope, so the blocks run afterwards are counted in full.
        RealTimeExemption exempt; // queued from the main thread
        ASSERT_TRUE(ring[0].channel.queueData(data.data(), kSkarnMaxDataBytes, 284, 7, -1));
    }
    ring.run(kSecond * 4); // 130,816 bits
    ASSERT_EQ(copied, uint32_t(kSkarnMaxDataBytes));
    EXPECT_EQ(std::memcmp(copy.data() + 32, data.data(), data.size()), 0);
}

// The engine's own block path runs the tap on the chosen float channels: a packet sent on
// the link output comes back on its input (a cable from one to the other).
TEST_F(BsioTest, TheBlockPathCodesTheLinkOnItsFloatChannels)
{
    // This test uses the driver fixture, which does not look at the counters, so it checks them
    // itself.
    ASSERT_TRUE(realTimeGuardCounts());
    static int32_t received;
    static uint32_t command;
    received = 0;
    openOne(true);
    engineSkarnSetDataCallback(
        [](const uint8_t* packet, void*) {
            ++received;
            std::memcpy(&command, packet + kSkarnCommandOffset, 4);
        },
        nullptr);
    engineSkarnSetInputChannel(1);
    engineSkarnSetOutputChannel(1);
    engineSkarnSetSyncSending(true);
    engineSkarnSetFollowSync(true);
    engineSkarnEnable(true);
    const uint8_t payload[128] = {1, 2, 3};
    ASSERT_TRUE(engineSkarnSendData(payload, 128, 284, 0x1234, -1));
    // Loading, enabling and queueing lie before this reset, so only the 40 blocks below are
    // measured.
    resetRealTimeCounts();
    const int32_t bytes = one.blockSize() * 4;
    // The copy runs before each block is delivered. The other half holds what the previous block
    // put out, so the cable has a delay of one block.
    one.runBlocks(40, [bytes](FakeBsioDriver& d, int32_t half, int64_t) {
        std::memcpy(d.buffer(true, 1, half), d.buffer(false, 1, half ^ 1), size_t(bytes));
    });
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(command, 284u);
    // The link bit of a float word is bit 8 of its 32-bit integer: 2^-23 of full scale.
    const uint8_t* out = one.buffer(false, 1, host().currentHalf());
    bool onlyLinkValues = true;
    for (int32_t f = 0; f < one.blockSize(); ++f) {
        uint32_t raw = 0;
        std::memcpy(&raw, out + 4 * f, 4);
        // The channel's words are stored most significant byte first and are swapped before being
        // read as floats. The link bit then reads 256 / 2^31 = 2^-23.
        raw = __builtin_bswap32(raw);
        float v = 0;
        std::memcpy(&v, &raw, 4);
        onlyLinkValues = onlyLinkValues && (v == 0.0f || v == std::ldexp(1.0f, -23));
    }
    EXPECT_TRUE(onlyLinkValues);
    // The station hears only its own sync packets and asks nothing of the transport.
    EXPECT_EQ(engineErrorFlags().peek() & (kSkarnRequestStart | kSkarnRequestStop | kSkarnRequestLocate), 0u);
    // These settings belong to the engine and not to the fixture, so they are undone here for the
    // tests that follow.
    engineSkarnEnable(false);
    engineSkarnSetDataCallback(nullptr, nullptr);
}

}} // namespace
} // namespace lumetra
