#include "engine/channels/ChannelPool.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"
#include "platform/posix/PosixScheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <future>
#include <thread>

#include <unistd.h>

namespace lumetra {
namespace {

using namespace std::chrono_literals;

// Records every render per channel: the offset the strip had and the frames. A channel's
// two halves are ordered by the split, so per-channel entries need no lock.
class HalvesStrip : public PlaybackStrip {
public:
    static constexpr int32_t kMax = 8;
    struct Render {
        int32_t offset;
        int32_t frames;
    };
    void render(int32_t channel, int32_t frames) override
    {
        std::atomic_ref<int32_t> n(count[size_t(channel)]);
        const int32_t at = n.load();
        if (at < kMax)
            renders[size_t(channel)][size_t(at)] = {offset[size_t(channel)], frames};
        n.store(at + 1);
    }
    void renderStopped(int32_t, int32_t, bool) override {}
    void setInputMode(int32_t, bool) override {}
    void setPairFlag(int32_t, bool) override {}
    bool rendersPair(int32_t) const override { return true; }
    void setBlockOffset(int32_t channel, int32_t o) override { offset[size_t(channel)] = o; }
    void setCurrentGains(int32_t, float) override {}
    void snapGains(int32_t) override {}
    void clearEqHistories(int32_t) override {}
    int32_t latency(int32_t) const override { return 0; }
    void levels(int32_t, float* l, float* r) const override { *l = *r = 0; }
    void outputs(int32_t, int32_t* l, int32_t* r) const override { *l = 0, *r = 1; }
    void setOutputs(int32_t, int32_t, int32_t) override {}
    void routeSend(int32_t, int32_t, int32_t) override {}
    void resetRouting(int32_t) override {}
    void resetEq(int32_t) override {}
    void setInsert(int32_t, int32_t, ZovEffectRecord*) override {}

    void clear()
    {
        count.fill(0);
        offset.fill(0);
    }
    std::array<int32_t, ChannelPool::kMaxChannels> count{}, offset{};
    std::array<std::array<Render, kMax>, ChannelPool::kMaxChannels> renders{};
};

class Monitors : public ChannelInputMonitor {
public:
    bool setMonitorBit(int32_t, bool) override { return true; }
    void setMonitorRouting(int32_t, float, float, int32_t, int32_t) override {}
};

class Split : public ::testing::Test {
protected:
    void SetUp() override
    {
        engineThreads().reset();
        renderSplit().reset();
        posix::setScheduler(&scheduler);
        ChannelPool::Setup setup;
        setup.channels = kChannels;
        setup.buffers = 32;
        setup.bufferSize = 4096;
        pool.setStrip(&strip);
        pool.setInputMonitor(&monitors);
        ASSERT_TRUE(pool.create(setup));
        // Monitoring channels render every block, whatever the transport does.
        for (int32_t i = 0; i < kChannels; ++i)
            ASSERT_EQ(pool.channel(i)->setMonitor(true), 1);
        setChannelPool(&pool);
        engineThreads().setProcessorCountOverride(2);
        ASSERT_TRUE(renderSplit().setChannelSplit(true));
        EXPECT_EQ(pool.twoProcessor.load(), 1);
    }
    void TearDown() override
    {
        renderSplit().setChannelSplit(false);
        renderSplit().reset();
        setChannelPool(nullptr);
        pool.destroy();
        engineThreads().reset();
        posix::setScheduler(nullptr);
    }
    // One block through the pool, under a watchdog; false when it did not end.
    bool process(int32_t frames)
    {
        strip.clear();
        auto done = std::async(std::launch::async, [&] { pool.processChannels(frames); });
        return done.wait_for(2000ms) == std::future_status::ready;
    }

    static constexpr int32_t kChannels = 6;
    posix::RecordingScheduler scheduler;
    HalvesStrip strip;
    Monitors monitors;
    ChannelPool pool;
};

TEST_F(Split, BlocksOfMoreThanThreeFramesAreRenderedInTwoHalves)
{
    const struct {
        int32_t frames, first, second;
    } cases[] = {{4, 2, 2}, {5, 2, 3}, {256, 128, 128}, {513, 256, 257}};
    for (const auto& c : cases) {
        ASSERT_TRUE(process(c.frames)) << c.frames;
        for (int32_t i = 0; i < kChannels; ++i) {
            ASSERT_EQ(strip.count[size_t(i)], 2) << c.frames << " channel " << i;
            EXPECT_EQ(strip.renders[size_t(i)][0].offset, 0);
            EXPECT_EQ(strip.renders[size_t(i)][0].frames, c.first);
            EXPECT_EQ(strip.renders[size_t(i)][1].offset, c.first);
            EXPECT_EQ(strip.renders[size_t(i)][1].frames, c.second);
            EXPECT_EQ(strip.offset[size_t(i)], 0) << "offset left behind";
        }
        EXPECT_EQ(renderSplit().lastFirstHalf(), c.first);
        EXPECT_EQ(renderSplit().lastSecondHalf(), c.second);
    }
    // Three frames or fewer: one render, no split.
    ASSERT_TRUE(process(3));
    for (int32_t i = 0; i < kChannels; ++i) {
        ASSERT_EQ(strip.count[size_t(i)], 1);
        EXPECT_EQ(strip.renders[size_t(i)][0].frames, 3);
    }
}

TEST_F(Split, AStereoPairIsOneUnitInBothHalves)
{
    pool.channel(2)->setStereoPair(true);
    pool.channel(3)->setStereoPair(true);
    ASSERT_TRUE(process(513));
    ASSERT_EQ(strip.count[2], 2);
    EXPECT_EQ(strip.renders[2][0].frames, 256);
    EXPECT_EQ(strip.renders[2][1].offset, 256);
    EXPECT_EQ(strip.renders[2][1].frames, 257);
    EXPECT_EQ(strip.count[3], 0) << "the slave renders through its master";
    EXPECT_EQ(strip.count[4], 2);
}

TEST_F(Split, AnAbortMidPassEndsBothSidesWithoutWaitingForUnreachedChannels)
{
    static ChannelPool* aborting = nullptr;
    aborting = &pool;
    renderSplit().setCallerHook([](int32_t channel) {
        if (channel == 1)
            aborting->abort.store(1);
    });
    ASSERT_TRUE(process(512)) << "the worker waited for a channel the caller never reached";
    // The worker stops its pass at the abort: channels before it may miss their second half.
    EXPECT_GE(strip.count[0], 1);
    EXPECT_LE(strip.count[0], 2);
    EXPECT_GE(strip.count[1], 1);
    EXPECT_LE(strip.count[1], 2);
    // Channels past the abort got no render at all.
    for (int32_t i = 2; i < kChannels; ++i)
        EXPECT_EQ(strip.count[size_t(i)], 0) << i;
    renderSplit().setCallerHook(nullptr);
    pool.abort.store(0);
    // The next block splits normally again.
    ASSERT_TRUE(process(512));
    for (int32_t i = 0; i < kChannels; ++i)
        EXPECT_EQ(strip.count[size_t(i)], 2) << i;
}

TEST_F(Split, TheWorkerRendersSecondHalvesWhileTheCallerIsStillOnFirstOnes)
{
    static HalvesStrip* watched = nullptr;
    static bool workerWasFirst = false;
    watched = &strip;
    workerWasFirst = false;
    // After its fourth first half the caller waits (bounded) for the worker to finish
    // channel 0, which only the worker can do before the caller's own second halves.
    renderSplit().setCallerHook([](int32_t channel) {
        if (channel != 3)
            return;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::atomic_ref<int32_t>(watched->count[0]).load() == 2) {
                workerWasFirst = true;
                return;
            }
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(process(512));
    renderSplit().setCallerHook(nullptr);
    EXPECT_TRUE(workerWasFirst);
    for (int32_t i = 0; i < kChannels; ++i)
        EXPECT_EQ(strip.count[size_t(i)], 2) << i;
}

// Holds the second half of channel 0 on the worker until the test lets it go.
class HoldingStrip : public HalvesStrip {
public:
    void render(int32_t channel, int32_t frames) override
    {
        if (channel == 0 && offset[0] != 0 && gettid() != callerTid.load()) {
            holding.store(1);
            holding.notify_all();
            while (release.load() == 0)
                release.wait(0);
        }
        HalvesStrip::render(channel, frames);
    }
    std::atomic<pid_t> callerTid{0};
    std::atomic<uint32_t> holding{0}, release{0};
};

// The scheduler's view of a thread: 'R' running or runnable, 'S' asleep, ...
char threadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

TEST_F(Split, TheCallerSleepsWhileTheWorkerStillHoldsASecondHalf)
{
    static HoldingStrip* holding = nullptr;
    HoldingStrip held;
    holding = &held;
    pool.setStrip(&held);
    // Before its last first half the caller waits (bounded) until the worker is inside
    // channel 0's second half, so that the caller's end of the pass waits for the worker.
    renderSplit().setCallerHook([](int32_t channel) {
        holding->callerTid.store(gettid());
        if (channel != kChannels - 2)
            return;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (holding->holding.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    held.clear();
    auto done = std::async(std::launch::async, [&] { pool.processChannels(512); });
    // The caller, done with everything but the held half, goes to sleep instead of spinning.
    bool slept = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!slept && std::chrono::steady_clock::now() < deadline) {
        const pid_t caller = held.callerTid.load();
        slept = held.holding.load() && caller && done.wait_for(0s) != std::future_status::ready &&
                threadState(caller) == 'S';
        if (!slept)
            std::this_thread::yield();
    }
    EXPECT_EQ(held.holding.load(), 1u) << "the worker took channel 0's second half";
    EXPECT_TRUE(slept) << "the caller spun while the worker held its half";
    held.release.store(1);
    held.release.notify_all();
    ASSERT_EQ(done.wait_for(2s), std::future_status::ready);
    renderSplit().setCallerHook(nullptr);
    pool.setStrip(&strip);
    for (int32_t i = 0; i < kChannels; ++i)
        EXPECT_EQ(held.count[size_t(i)], 2) << i;
}

TEST_F(Split, OneProcessorRefusesTheSplitAndStartsNoThread)
{
    renderSplit().setChannelSplit(false);
    EXPECT_FALSE(renderSplit().channelWorker.running());
    engineThreads().setProcessorCountOverride(1);
    EXPECT_FALSE(renderSplit().setChannelSplit(true));
    EXPECT_FALSE(renderSplit().channelSplitOn());
    EXPECT_FALSE(renderSplit().channelWorker.running());
    EXPECT_FALSE(renderSplit().stripWorker.running());
    // Without the split a block renders in one piece.
    ASSERT_TRUE(process(512));
    EXPECT_EQ(strip.count[0], 1);
}

TEST_F(Split, TheWorkerFollowsTheAudioLevelOneStepBelow)
{
    ASSERT_TRUE(process(64));
    // The worker applies the level before its first wait, whenever it gets to run.
    auto found = [&] {
        for (const auto& change : scheduler.changes())
            if (change.parameters == posix::SchedulingParameters{posix::SchedulingPolicy::roundRobin, 46})
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!found() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(found()) << "level 1 with offset -1 is round-robin 46";
}

} // namespace
} // namespace lumetra
