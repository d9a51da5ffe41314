// JACK's transport inside the process thread: reading it every period, holding its starts for
// a follower, answering the timebase callback as master from the published maps and locating
// JACK ahead of a master's cycle wraps, neither allocate nor lock. The
// device's process thread is watched from its first period on, so every allocation and free
// on it counts (the transport read, the timebase answer and the server library's own work
// for them), and the answer runs in a real-time section that counts locks.

#include <gtest/gtest.h>

#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "platform/audio/JackAudio.h"
#include "platform/audio/tests/JackTestServer.h"
#include "zovhost/deck/ZOVJackTransport.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using audio::testing::JackTestServer;

struct Watched {
    std::atomic<uint64_t> periods{0};
};

// The device's own period: from its first call the thread is watched.
audio::Status watchingProc(audio::DeviceID, const audio::TimeStamp*, const audio::BufferList*, const audio::TimeStamp*,
                           audio::BufferList*, const audio::TimeStamp*, void* data)
{
    auto* watched = static_cast<Watched*>(data);
    if (watched->periods.load(std::memory_order_relaxed) == 0)
        watchCallingThread();
    watched->periods.fetch_add(1, std::memory_order_release);
    return audio::kNoError;
}

// Waits (a poll, bounded) until the condition holds.
template <typename Condition>
bool waitFor(Condition condition, double seconds = 10.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // a poll
    }
    return true;
}

TEST(JackTransportRealTime, ReadingHoldingAnsweringAndJumpingACycleNeitherAllocateNorLock)
{
    ASSERT_TRUE(realTimeGuardCounts());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    audio::JackAudioOptions options;
    options.serverName = server.name();
    options.connectPorts = false;
    audio::JackAudio jack(options);
    ASSERT_TRUE(jack.present());
    Watched watched;
    ASSERT_EQ(jack.deviceAddIOProc(jack.device(), &watchingProc, &watched), audio::kNoError);
    ASSERT_EQ(jack.deviceStart(jack.device(), &watchingProc), audio::kNoError);
    ZOVJackTransport& link = ZOVJackTransport::instance();
    link.publishMaps();
    ASSERT_TRUE(jack.setTimebase(&link));
    jack_client_t* other = server.openClient("other");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(jack_activate(other), 0);
    ASSERT_TRUE(waitFor([&] { return watched.periods.load() >= 8; }));
    resetRealTimeCounts();

    // Another client rolls, relocates while rolling and stops the transport; each step is
    // seen in the device's published reading, and the master's bars reach the other client.
    // The device holds the start and the locate, as for a follower, until its hold for the
    // frame: the sync callback runs in the process thread too.
    jack.holdStarts(true);
    auto holdFor = [&](uint64_t frame) {
        EXPECT_TRUE(waitFor([&] { return jack.transportState().starting; }));
        const audio::JackTransportState state = jack.transportState();
        jack.holdStart(state.graphFrame + 8 * state.period, frame);
    };
    const uint64_t from = watched.periods.load();
    jack_transport_locate(other, 48000);
    jack_transport_start(other);
    holdFor(48000);
    EXPECT_TRUE(waitFor([&] { return jack.transportState().rolling; }));
    jack_position_t position{};
    EXPECT_TRUE(waitFor([&] {
        return jack_transport_query(other, &position) == JackTransportRolling && (position.valid & JackPositionBBT);
    }));
    // 1 s at 120 BPM in 4/4 is bar 1, beat 3.
    EXPECT_EQ(position.bar, 1);
    EXPECT_GE(position.beat, 3);
    jack_transport_locate(other, 96000 * 2);
    holdFor(96000 * 2);
    EXPECT_TRUE(waitFor([&] { return jack.transportState().rolling && jack.transportState().frame >= 96000 * 2; }));
    // A master's cycle of 0.2 s from there: the device locates JACK from the process thread
    // ahead of each wrap.
    jack.holdStarts(false);
    jack.setCycleJump(96000 * 2, 96000 * 2 + 9600);
    EXPECT_TRUE(waitFor([&] { return jack.cycleJumps() >= 2; }));
    jack.setCycleJump(0, 0);
    jack_transport_stop(other);
    EXPECT_TRUE(waitFor([&] { return !jack.transportState().rolling; }));
    EXPECT_TRUE(waitFor([&] { return watched.periods.load() >= from + 64; }));

    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.threadAllocations, 0u);
    EXPECT_EQ(counts.threadFrees, 0u);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.violations, 0u);
    ::lumetra::audio::testing::closeTestClient(other);
    jack.setTimebase(nullptr);
    jack.deviceStop(jack.device(), &watchingProc);
    jack.deviceRemoveIOProc(jack.device(), &watchingProc);
}

}} // namespace
} // namespace lumetra
