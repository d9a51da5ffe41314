/*
 * Runs the engine's worker threads for real, with a recording scheduler in place of the system's,
 * and checks how they start, work, pause and stop. The tests share the engineThreads() singleton,
 * so the fixture resets it on both sides of each test. They follow the threads through pass
 * counters and exit results, and where the timing of a stop matters they hold a thread at a known
 * point with a condition variable. Tests that publish a ChannelPool stop the threads before they
 * withdraw and destroy it.
 */
#include "engine/channels/ChannelPool.h"
#include "engine/streaming/DiskIo.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/ThreadPolicy.h"
#include "platform/posix/PosixScheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace std::chrono_literals;

// Every stop must end well inside the old limit of 2 s a thread.
constexpr auto kStopWatchdog = 6000ms;
constexpr int32_t kWaitMs = 5000;

class EngineThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Threads and policies are cleared before the recorder goes in, so its list starts with
        // this test's own changes.
        engineThreads().reset();
        resetThreadPolicies();
        posix::setScheduler(&scheduler);
    }
    // The scheduler is a member of the fixture and is destroyed after this method, so the
    // platform's pointer to it has to be cleared here, once the threads have been reset.
    void TearDown() override
    {
        engineThreads().reset();
        posix::setScheduler(nullptr);
        resetThreadPolicies();
    }
    // Stops the threads under the watchdog; false when the stop did not end in time.
    static bool stopWithin(std::chrono::milliseconds limit)
    {
        // launch::async forces a thread of its own. A deferred task would not start under
        // wait_for, which would then answer deferred and not ready.
        auto stopped = std::async(std::launch::async, [] { engineThreads().stopEngineThreads(); });
        return stopped.wait_for(limit) == std::future_status::ready;
    }
    posix::RecordingScheduler scheduler;
};

TEST_F(EngineThreadsTest, ThreadsRunTheirLoopsAndEndWithTheirResults)
{
    EngineThreads& threads = engineThreads();
    threads.createEngineLocks();
    ASSERT_TRUE(threads.startEngineThreads());
    // Level 1 is what a reset leaves, and it allows handing blocks to the render worker.
    EXPECT_EQ(threads.audioPriority(), 1);
    EXPECT_TRUE(threads.handOffAllowed());

    // The housekeeping thread wakes on its own; the disk thread when woken.
    EXPECT_TRUE(threads.waitPasses(EngineThreads::kHousekeeping, 2, kWaitMs));
    // Read before the wake-up: a count taken afterwards might already include the pass, and before
    // + 1 would then wait for one that nobody asked for.
    const uint64_t before = threads.passes(EngineThreads::kDisk);
    threads.wakeDiskThread();
    EXPECT_TRUE(threads.waitPasses(EngineThreads::kDisk, before + 1, kWaitMs));
    // One block on the render worker, with no bus engine to render.
    threads.startRenderOnWorker();
    threads.waitRenderOnWorker();
    // One start and one wait make exactly one pass, so the check is for equality; the housekeeping
    // count grows by itself and can only be given a lower bound.
    EXPECT_EQ(threads.passes(EngineThreads::kRender), 1u);

    ASSERT_TRUE(stopWithin(kStopWatchdog));
    EXPECT_TRUE(threads.quitting());
    EXPECT_FALSE(threads.threadsRunning());
    // The three loops return different numbers, so a result stored for the wrong thread would
    // show.
    EXPECT_EQ(threads.exitResult(EngineThreads::kHousekeeping), 22);
    EXPECT_EQ(threads.exitResult(EngineThreads::kDisk), 33);
    EXPECT_EQ(threads.exitResult(EngineThreads::kRender), 44);
    // Nothing to lock or wait for after a stop: the calls pass.
    threads.lockDisk();
    threads.unlockDisk();
    threads.startRenderOnWorker();
    threads.waitRenderOnWorker();
}

TEST_F(EngineThreadsTest, PriorityLevelsAreBoundedAndLevelThreeRendersInTheCallback)
{
    EngineThreads& threads = engineThreads();
    for (int32_t level : {0, 1, 2, 4}) {
        EXPECT_TRUE(threads.setAudioPriority(level));
        EXPECT_TRUE(threads.handOffAllowed()) << level;
    }
    EXPECT_TRUE(threads.setAudioPriority(3));
    EXPECT_FALSE(threads.handOffAllowed());
    // Taken after level 3 was accepted. The refused levels 5 and -1 must change neither the level
    // nor this counter, on which a changed policy would show.
    const uint32_t generation = threads.policyGeneration();
    EXPECT_FALSE(threads.setAudioPriority(5));
    EXPECT_FALSE(threads.setAudioPriority(-1));
    EXPECT_EQ(threads.audioPriority(), 3);
    EXPECT_EQ(threads.policyGeneration(), generation);
    EXPECT_FALSE(threads.handOffAllowed());
}

TEST_F(EngineThreadsTest, TheRenderWorkerTakesANewLevelBeforeItsNextBlock)
{
    EngineThreads& threads = engineThreads();
    ASSERT_TRUE(threads.startEngineThreads());
    // This first block makes sure the worker is up and has run under the starting level before the
    // level changes.
    threads.startRenderOnWorker();
    threads.waitRenderOnWorker();
    ASSERT_TRUE(threads.setAudioPriority(0));
    // The worker was already waiting for the next block: it applies the level after it.
    threads.startRenderOnWorker();
    threads.waitRenderOnWorker();
    threads.startRenderOnWorker();
    threads.waitRenderOnWorker();
    // 40 is the priority that applyAudioLevelPolicy gives level 0 without an offset; level 1 would
    // give 47. The search compares parameters only, so it does not matter where in the record the
    // change stands.
    bool sawLevel0 = false;
    for (const auto& change : scheduler.changes())
        sawLevel0 |= change.parameters == posix::SchedulingParameters{posix::SchedulingPolicy::roundRobin, 40};
    EXPECT_TRUE(sawLevel0);
    ASSERT_TRUE(stopWithin(kStopWatchdog));
}

// A file access that holds the disk lock until the test lets it go.
class HeldOpen : public DiskIo {
public:
    // Two locks are involved. The disk lock stays held through the whole wait, while the wait on
    // the condition variable lets go of the inner mutex, so the test thread can take it to see
    // inside and set released.
    int32_t open(const char*, int32_t*) override
    {
        engineThreads().lockDisk();
        {
            std::unique_lock<std::mutex> guard(lock);
            inside = true;
            changed.notify_all();
            changed.wait(guard, [&] { return released; });
        }
        engineThreads().unlockDisk();
        return 1;
    }
    int32_t read(int32_t, int64_t, void*, int32_t, int32_t* transferred) override
    {
        *transferred = 0;
        return 0;
    }
    int32_t write(int32_t, int64_t, const void*, int32_t) override { return 0; }
    int32_t close(int32_t) override { return 0; }

    // Guards inside and released. The one condition variable serves both directions: the file
    // access announces itself with it and is let go with it.
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    bool released = false;
};

// If the stop destroyed the locks too early, the held open would come back to unlock a lock that
// is gone. The test parks the disk thread inside open, begins the stop on another thread, sees
// that it has not finished, then releases the file access.
TEST_F(EngineThreadsTest, StoppingWhileTheDiskThreadHoldsTheDiskLockWaitsForItBeforeDestroyingTheLocks)
{
    ChannelPool pool;
    ChannelPool::Setup setup;
    setup.channels = 1;
    setup.buffers = 16;
    setup.bufferSize = 4096;
    ASSERT_TRUE(pool.create(setup));
    HeldOpen io;
    pool.clusters().setDiskIo(&io);
    setChannelPool(&pool);
    // Queued disk work reaches the disk thread through this handler.
    pool.clusters().setWakeHandler([](void*) { engineThreads().wakeDiskThread(); }, nullptr);

    EngineThreads& threads = engineThreads();
    threads.createEngineLocks();
    ASSERT_TRUE(threads.startEngineThreads());
    // The call returns before the file access is done: HeldOpen::open blocks until this same
    // thread sets released further down.
    DiskFile* file = pool.files().open("/held/open", 0, kDiskModeRead, false);
    ASSERT_NE(file, nullptr);
    {
        std::unique_lock<std::mutex> guard(io.lock);
        // The predicate covers the case where the disk thread got inside before this wait began;
        // its notification would otherwise be missed.
        ASSERT_TRUE(io.changed.wait_for(guard, 5s, [&] { return io.inside; }));
    }
    // The stop cannot run on the test thread. It waits for the disk thread, which waits for
    // released, and only the test thread sets that.
    auto stopped = std::async(std::launch::async, [] { engineThreads().stopEngineThreads(); });
    // The stop has begun (the quit flag is up) while the disk thread still holds the lock.
    while (!threads.quitting())
        std::this_thread::yield();
    // A wait of 0 ms is a poll: it reads the state without giving the stop more time.
    EXPECT_EQ(stopped.wait_for(0ms), std::future_status::timeout);
    {
        std::lock_guard<std::mutex> guard(io.lock);
        // Set under the mutex so that the change cannot fall between the waiting thread's look at
        // released and its going to sleep.
        io.released = true;
    }
    io.changed.notify_all();
    ASSERT_EQ(stopped.wait_for(kStopWatchdog), std::future_status::ready);
    EXPECT_EQ(threads.exitResult(EngineThreads::kDisk), 33);

    // The handler and the global pointer are withdrawn before the pool goes. io is declared after
    // pool and dies first, so the pool is destroyed explicitly while its DiskIo still exists.
    pool.clusters().setWakeHandler(nullptr, nullptr);
    setChannelPool(nullptr);
    pool.clusters().service();
    pool.destroy();
}

struct CountingHousekeeping : AutomationSink {
    void advance(int32_t) override {}
    void housekeeping() override { passes.fetch_add(1); }
    // Atomic because the housekeeping thread adds to it while the test thread reads it.
    std::atomic<int32_t> passes{0};
};

TEST_F(EngineThreadsTest, HousekeepingSkipsItsPassWhilePaused)
{
    CountingHousekeeping automation;
    ChannelPool pool;
    pool.setAutomation(&automation);
    ChannelPool::Setup setup;
    setup.channels = 2;
    setup.buffers = 16;
    setup.bufferSize = 4096;
    ASSERT_TRUE(pool.create(setup));
    setChannelPool(&pool);
    EngineThreads& threads = engineThreads();
    threads.createEngineLocks();
    // Paused before the threads start, so no early pass can slip in and spoil the check for zero.
    threads.pauseHousekeeping();
    EXPECT_TRUE(threads.housekeepingPaused());
    ASSERT_TRUE(threads.startEngineThreads());
    // The thread keeps waking, but the pool's pass does not run.
    EXPECT_TRUE(threads.waitPasses(EngineThreads::kHousekeeping, 2, kWaitMs));
    // Two counters are compared: waitPasses has seen the thread's own wake-ups go by, while this
    // one counts the calls that reached the pool's automation.
    EXPECT_EQ(automation.passes.load(), 0);
    threads.resumeHousekeeping();
    EXPECT_FALSE(threads.housekeepingPaused());
    const uint64_t seen = threads.passes(EngineThreads::kHousekeeping);
    // Two more passes, not one: a wake-up that had already found the pause in force may still
    // finish as the first. The second begins after the resume.
    EXPECT_TRUE(threads.waitPasses(EngineThreads::kHousekeeping, seen + 2, kWaitMs));
    EXPECT_GE(automation.passes.load(), 1);
    // The housekeeping thread must have ended before the pool it works on is withdrawn and
    // destroyed.
    ASSERT_TRUE(stopWithin(kStopWatchdog));
    setChannelPool(nullptr);
    pool.destroy();
}

TEST_F(EngineThreadsTest, ProcessorCountCanBeForcedForTests)
{
    EngineThreads& threads = engineThreads();
    threads.setProcessorCountOverride(1);
    EXPECT_FALSE(threads.hasSeveralProcessors());
    threads.setProcessorCountOverride(2);
    EXPECT_TRUE(threads.hasSeveralProcessors());
    // An override of 0 returns to the machine's real count, of which a test can only expect at
    // least 1.
    threads.setProcessorCountOverride(0);
    EXPECT_GE(threads.processorCount(), 1);
    // No bus engine: no block in progress, the wait ends at once.
    threads.waitBlockDone();
}

}} // namespace
} // namespace lumetra
