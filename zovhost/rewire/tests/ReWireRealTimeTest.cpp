// A device of another application on the threaded engine: the bus engine drives it block by
// block while the main thread plays MIDI into its input, the timer's pass moves the events
// on and the device sends records back. The audio thread allocates nothing, frees nothing,
// takes no lock, waits for nothing and makes no system call.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "engine/threads/EngineThreads.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/interapp/InterAppLibrary.h"
#include "platform/interapp/InterAppRecords.h"
#include "transport/TGTransport.h"
#include "zovhost/rewire/ZOVReWireDevice.h"
#include "zovhost/rewire/ZOVReWireInput.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace std::chrono_literals;
using namespace interapp;

// Written by the thread that runs the blocks and polled by the test's main thread.
std::atomic<int64_t> gBlocks{0};

// Counts the blocks that play.
void countBlock(void*, bool running)
{
    // Blocks of a stopped engine do not count, so waiting for a block means waiting for one that
    // plays.
    if (!running)
        return;
    // The previous value is 0 for the first playing block alone, so the thread is registered once
    // and from inside itself, as watchCallingThread needs. Relaxed order is enough because the
    // counter hands over no other data.
    if (gBlocks.fetch_add(1, std::memory_order_relaxed) == 0)
        watchCallingThread();
}

// Waits for a total, not for a number of further blocks; callers add to gBlocks themselves. The
// deadline makes a stalled engine fail the test instead of hanging it.
bool waitBlocks(int64_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (gBlocks.load() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return gBlocks.load() >= count;
}

TEST(ReWireRealTime, TheDeviceBlockTouchesNothingTheAudioThreadMustNot)
{
    // Both counters must be working, or the zeros expected at the end would prove nothing.
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    freshVirtualDeviceWorld();
    engineCallsReset();
    bsioHostReset();
    engineThreads().reset();
    setEngineHostClock(nullptr);
    audio::VirtualAudio::instance().setClockMode(audio::ClockMode::freewheel);
    TGTransport::instance().setSampleRate(44100.0f);
    ::setenv(InterAppLibrary::kEnvironmentVariable, INTERAPP_TEST_LIBRARY, 1);
    // The variable naming the test library is already set here, so the scan below finds that
    // library's devices.
    ZOVReWireDevice::resetForTesting();

    ASSERT_EQ(engineOpen(nullptr), 1) << std::hex << engineTakeErrorFlags(nullptr);
    ASSERT_TRUE(engineThreads().threadsRunning());
    ASSERT_EQ(engineAddBusClient(&countBlock, nullptr), 1);
    ASSERT_TRUE(ZOVReWireDevice::scanDevices());
    ZOVReWireDevice* synth = ZOVReWireDevice::findScanned(0);
    ASSERT_NE(synth, nullptr);
    ASSERT_TRUE(synth->activatePorts());
    // The port is looked up after activatePorts, and the block loop feeds it directly.
    ZOVReWireInput* input = synth->findInputPort(0, 1);
    ASSERT_NE(input, nullptr);
    // The test library's own entry points are reached by name. The compiler cannot check these
    // casts, so the signatures must match the library's.
    auto* script = reinterpret_cast<int32_t (*)(int32_t, const uint8_t*)>(
        ZOVReWireDevice::library().getSymbol("InterAppTestScript"));
    auto* lastInput = reinterpret_cast<int32_t (*)(int32_t, uint8_t*)>(
        ZOVReWireDevice::library().getSymbol("InterAppTestLastInput"));
    ASSERT_TRUE(script && lastInput);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_GE(engineStart(), 0);
    // Lets the start-up pass and the audio thread register itself before the counts are reset, so
    // that work done once is not charged to the blocks.
    ASSERT_TRUE(waitBlocks(50));

    resetRealTimeCounts();
    resetInterposedCounts();
    std::vector<uint8_t> seen(drive_input::kSize);
    // The call returns a running number of drives; the difference taken after the loop is what
    // this stretch used.
    const int32_t drivesFrom = lastInput(0, seen.data());
    const int64_t from = gBlocks.load();
    int64_t returned = 0;
    // Runs over at least 2000 further blocks. The round varies the message: round 17 sends status
    // 0x91, key 53, velocity 100, and even rounds send velocity 0.
    for (int32_t round = 0; gBlocks.load() < from + 2000; ++round) {
        // At once, and due soon (the timer's pass takes it on).
        PMidiEvent now(uint8_t(0x90 | (round % 16)), uint8_t(36 + round % 60), uint8_t(round % 2 ? 100 : 0));
        // Both events live on the stack for one round, so the port must have finished with them
        // when receiveEvent returns.
        now.setTime(-1.0);
        input->receiveEvent(&now);
        PMidiEvent later(0xB0, 7, uint8_t(round % 128));
        // Ten milliseconds ahead, so this event takes the pending path and needs the timer's pass,
        // unlike the one before.
        later.setTime(TGTransport::instance().getClockTime() + 0.01);
        input->receiveEvent(&later);
        uint8_t record[event_record::kSize] = {};
        // Odd rounds send back MIDI, even rounds a record to be ignored, so both kinds pass
        // through the audio thread.
        putU16(record, event_record::kType, round % 2 ? event_record::kMidi : event_record::kIgnored);
        putI32(record, event_record::kKey, 1);
        putU16(record, event_record::kStatus, 0x90);
        script(0, record);
        // Called by hand on this thread, so each round has its timer pass at a known place.
        synth->onTimer(TGTransport::instance().getClockTime());
        returned += 1;
        // One more block per round lets the device take what was scripted. Without the break, a
        // stalled engine would keep the outer loop running for good.
        if (!waitBlocks(gBlocks.load() + 1))
            break;
    }
    // Taken while the engine still runs, so that nothing done by the shutdown gets into the
    // counts.
    const RealTimeCounts counts = realTimeCounts();
    const InterposedCounts calls = interposedCounts();
    const int32_t drives = lastInput(0, seen.data()) - drivesFrom;
    // The engine stops before the ports and the client it calls are taken away; the resets follow
    // once it is closed.
    engineStop();
    synth->deactivatePorts(false);
    engineRemoveBusClient(&countBlock, nullptr);
    engineClose();
    ZOVReWireDevice::resetForTesting();
    ::unsetenv(InterAppLibrary::kEnvironmentVariable);
    engineCallsReset();
    engineThreads().reset();
    bsioHostReset();
    releaseVirtualDeviceWorld();
    audio::resetBackends();

    // The checks come after the teardown, so a failure leaves no engine running. The margin of 100
    // below 2000 allows for the block and drive counters being read at slightly different moments.
    EXPECT_GE(drives, 1900) << "the device is driven every block";
    EXPECT_GT(returned, 0);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(counts.threadAllocations, 0u) << "the audio thread allocated between blocks";
    EXPECT_EQ(counts.threadFrees, 0u) << "the audio thread freed between blocks";
    EXPECT_EQ(calls.locks, 0u);
    EXPECT_EQ(calls.waits, 0u);
    EXPECT_EQ(calls.systemCalls, 0u);
}

}} // namespace
} // namespace lumetra
