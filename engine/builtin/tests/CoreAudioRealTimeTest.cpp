// The built-in driver's I/O procedure under the allocation and lock guard: transfers,
// hand-offs, the queue, overloads (the driver thread's boost among them) and silence
// allocate nothing, lock nothing, wait for nothing and make no system call.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "platform/audio/VirtualAudio.h"
#include "foundation/object/RealTimeGuard.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// The system-call counter hands each call's arguments on as the caller passed them, the
// sixth (from the caller's stack) among them, and counts futex waits and wakes apart from
// other calls.
TEST(SystemCallCounter, EachCallReachesTheKernelAsPassedAndIsCounted) {
    std::atomic<uint32_t> word{1};
    uint32_t* address = reinterpret_cast<uint32_t*>(&word);
    const long pid = long(::getpid());
    struct Case {
        const char* what;
        int arguments;
        long a[6];
        long result;
        int error;
        uint64_t waits, wakes, calls;
    };
    const long at = long(reinterpret_cast<uintptr_t>(address));
    const Case cases[] = {
        {"getpid, no argument", 0, {}, pid, 0, 0, 0, 1},
        {"a wait on a word of another value", 4, {at, FUTEX_WAIT_PRIVATE, 0, 0}, -1, EAGAIN, 1, 0, 0},
        {"a wake of any waiter, six arguments", 6, {at, FUTEX_WAKE_BITSET_PRIVATE, 1, 0, 0, long(FUTEX_BITSET_MATCH_ANY)},
         0, 0, 0, 1, 0},
        {"a wake of none, the sixth 0", 6, {at, FUTEX_WAKE_BITSET_PRIVATE, 1, 0, 0, 0}, -1, EINVAL, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetInterposedCounts();
        long result = 0;
        int error = 0;
        {
            RealTimeSection section;
            errno = 0;
            switch (c.arguments) {
            case 0: result = ::syscall(SYS_getpid); break;
            case 4: result = ::syscall(SYS_futex, c.a[0], c.a[1], c.a[2], c.a[3]); break;
            default: result = ::syscall(SYS_futex, c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]); break;
            }
            error = errno;
        }
        const InterposedCounts counted = interposedCounts();
        EXPECT_EQ(result, c.result);
        if (c.result < 0) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(counted.waits, c.waits);
        EXPECT_EQ(counted.wakes, c.wakes);
        EXPECT_EQ(counted.systemCalls, c.calls);
    }
    resetInterposedCounts();
}

}} // namespace
} // namespace lumetra
