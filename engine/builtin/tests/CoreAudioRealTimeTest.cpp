// The built-in driver's I/O procedure under the allocation and lock guard: transfers,
// hand-offs, the queue, overloads (the driver thread's boost among them) and silence
// allocate nothing, lock nothing, wait for nothing and make no system call.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace audio;

std::atomic<int32_t> gBlocks{0};
std::atomic<bool> gSlowHost{false};
BsioTime* quietHost(BsioTime* time, int32_t, int32_t) {
    gBlocks.fetch_add(1);
    // A slow host lets the queue fill up (the spin neither locks nor allocates).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(gSlowHost ? 20 : 0);
    while (std::chrono::steady_clock::now() < until) {
    }
    return time;
}
int32_t quietMessage(int32_t selector, int32_t, void*, double*) { return selector == kBsioSupportsTimeInfo; }

class DriverRealTime : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        freshVirtualDeviceWorld();
        gBlocks = 0;
        gSlowHost = false;
    }
    void TearDown() override { releaseVirtualDeviceWorld(); }
};

TEST_P(DriverRealTime, TheIoProcedureNeitherAllocatesNorLocks) {
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    VirtualAudio& va = VirtualAudio::instance();
    const DeviceID device = va.devices().front();
    va.setGenerator(device, 0, Generator::sine(440));
    CADeviceList& list = CADeviceList::instance();
    ASSERT_EQ(list.driverCount(), 1);
    ASSERT_EQ(list.selectDriver(0), 0);
    CoreAudioDriver& driver = CoreAudioDriver::instance();
    BsioDriverInfo info;
    ASSERT_EQ(driver.init(&info), kBsioOK);
    const bool queue = GetParam();
    uint8_t flag = queue ? 1 : 0;
    ASSERT_EQ(driver.future(kBuiltInSelectQueueMode, &flag), kBsioSuccess);
    BsioBufferInfo infos[4] = {{1, 0, {}}, {1, 1, {}}, {0, 0, {}}, {0, 1, {}}};
    BsioCallbacks callbacks;
    callbacks.bufferSwitchTimeInfo = &quietHost;
    callbacks.bsioMessage = &quietMessage;
    ASSERT_EQ(driver.createBuffers(infos, 4, 256, &callbacks), kBsioOK);
    ASSERT_EQ(driver.start(), kBsioOK);
    // In queue mode the cycles wait for the driver thread, except for a few while the
    // host is slow, which overload the queue.
    auto drain = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (driver.queued() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    };
    va.runCycles(2, {device});  // the thread's first wake-ups
    drain();

    resetRealTimeCounts();
    resetInterposedCounts();
    for (int32_t i = 0; i < 800; ++i) {
        gSlowHost = queue && i >= 100 && i < 103;  // one overload: 256 blocks skipped
        va.runCycles(1, {device});
        if (!gSlowHost) drain();
    }
    const RealTimeCounts counts = realTimeCounts();
    const InterposedCounts calls = interposedCounts();
    EXPECT_EQ(calls.locks, 0u);
    EXPECT_EQ(calls.waits, 0u);
    EXPECT_EQ(calls.systemCalls, 0u);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_GT(gBlocks.load(), 200);
    EXPECT_EQ(driver.stop(), kBsioOK);
}

INSTANTIATE_TEST_SUITE_P(Modes, DriverRealTime, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Queue" : "Direct"; });

}} // namespace
} // namespace lumetra
