/*
 * Runs two devices at once in the clock modes that call I/O procedures without runCycles, and
 * checks that both deliver blocks and fall silent once stopped. The test waits on each Counter
 * until five calls are counted, stops the device, then sets a flag that the procedure looks at on
 * every call. The test runs once per clock mode.
 */
#include "platform/audio/VirtualAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/audio/PropertyAccess.h"

namespace lumetra::audio {
namespace { namespace LUMETRA_UNIT {

struct Counter {
    std::mutex mutex;
    std::condition_variable changed;
    int32_t calls = 0;
    // Atomic because the test sets it without taking the mutex, while the procedure may read it
    // from another thread.
    std::atomic<bool> stopped{false};
    std::atomic<bool> calledAfterStop{false};
};

Status countingProc(DeviceID, const TimeStamp* now, const BufferList*, const TimeStamp*, BufferList*,
                    const TimeStamp*, void* client) {
    auto* counter = static_cast<Counter*>(client);
    if (counter->stopped.load()) counter->calledAfterStop = true;
    EXPECT_NE(now->hostTime, 0u);
    std::lock_guard lock(counter->mutex);
    ++counter->calls;
    counter->changed.notify_all();
    return kNoError;
}

class VirtualAudioThreadTest : public ::testing::TestWithParam<ClockMode> {
protected:
    void SetUp() override {
        resetBackends();
        VirtualAudio::instance().reset();
    }
    void TearDown() override { VirtualAudio::instance().reset(); }
};

TEST_P(VirtualAudioThreadTest, EachDeviceRunsOnItsOwnThreadUntilStopped) {
    VirtualAudio& va = VirtualAudio::instance();
    va.setClockMode(GetParam());
    // In these modes the backend sets the pace, so stepping by hand is refused.
    EXPECT_FALSE(va.runCycles(1, va.devices()));
    DeviceID a = va.devices().at(0);
    DeviceID b = va.addDevice(VirtualDeviceSpec::stereo("B"));
    for (DeviceID d : {a, b}) ASSERT_EQ(writeDeviceValue(d, false, kDeviceBufferFrameSize, uint32_t{32}), kNoError);
    Counter ca, cb;
    ASSERT_EQ(deviceAddIOProc(a, countingProc, &ca), kNoError);
    ASSERT_EQ(deviceAddIOProc(b, countingProc, &cb), kNoError);
    ASSERT_EQ(deviceStart(a, countingProc), kNoError);
    ASSERT_EQ(deviceStart(b, countingProc), kNoError);
    for (Counter* c : {&ca, &cb}) {
        std::unique_lock lock(c->mutex);
        // The limit turns a device that never runs into a failed test instead of a hang.
        EXPECT_TRUE(c->changed.wait_for(lock, std::chrono::seconds(20), [&] { return c->calls >= 5; }));
    }
    ASSERT_EQ(deviceStop(a, countingProc), kNoError);
    // Set only after deviceStop has returned; set any earlier, a cycle still in progress would be
    // counted as a late call.
    ca.stopped = true;
    ASSERT_EQ(deviceStop(b, countingProc), kNoError);
    cb.stopped = true;
    EXPECT_FALSE(va.isRunning(a));
    // Stopping waits for a cycle in progress: nothing is called after stop returned.
    ASSERT_EQ(deviceRemoveIOProc(a, countingProc), kNoError);
    ASSERT_EQ(deviceRemoveIOProc(b, countingProc), kNoError);
    EXPECT_FALSE(ca.calledAfterStop);
    EXPECT_FALSE(cb.calledAfterStop);
    EXPECT_GE(va.cycles(a), 5u);
}

INSTANTIATE_TEST_SUITE_P(Clocks, VirtualAudioThreadTest, ::testing::Values(ClockMode::threaded, ClockMode::freewheel));

}} // namespace
} // namespace lumetra::audio
