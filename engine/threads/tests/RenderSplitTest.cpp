#include "engine/channels/ChannelPool.h"
#include "engine/channels/tests/ChannelTestSupport.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/MixKernel.h"
#include "engine/mixing/tests/FakeBus.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"
#include "platform/posix/PosixScheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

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
        // Every block pays: these cases are about how a split block goes, unit by unit.
        renderSplit().setWorkThreshold(0);
        renderSplit().setPublishEvery(1);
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
        EXPECT_EQ(renderSplit().lastParts(), 2);
        EXPECT_EQ(renderSplit().lastPartFrames(0), c.first);
        EXPECT_EQ(renderSplit().lastPartFrames(1), c.second);
    }
    // Three frames or fewer: one render, no split.
    ASSERT_TRUE(process(3));
    for (int32_t i = 0; i < kChannels; ++i) {
        ASSERT_EQ(strip.count[size_t(i)], 1);
        EXPECT_EQ(strip.renders[size_t(i)][0].frames, 3);
    }
}

// With more processors a block goes in one part a processor, each at least 64 frames long
// and starting on a whole cache line of samples: every channel renders each part once, in
// order, the parts joining up to the block.
TEST_F(Split, BlocksGoInOnePartAProcessorOfAtLeastSixtyFourFrames)
{
    const struct {
        int32_t processors, frames, parts;
    } cases[] = {{4, 127, 2}, {4, 128, 2}, {4, 129, 2}, {4, 191, 2}, {4, 192, 3}, {4, 193, 3},
                 {4, 255, 3}, {4, 256, 4}, {4, 257, 4}, {4, 4096, 4}, {16, 511, 7}, {16, 512, 8},
                 {16, 513, 8}, {16, 1023, 15}, {16, 1024, 16}, {16, 4096, 16}, {3, 512, 3},
                 {15, 4096, 15}, {17, 4096, 16}, {17, 1025, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, " << c.frames << " frames");
        renderSplit().setChannelSplit(false);
        engineThreads().setProcessorCountOverride(c.processors);
        ASSERT_TRUE(renderSplit().setChannelSplit(true));
        // At most sixteen sides, the rendering thread one of them.
        ASSERT_EQ(renderSplit().workers(), std::min(c.processors, SplitLane::kMaxParts) - 1);
        ASSERT_TRUE(process(c.frames));
        ASSERT_EQ(renderSplit().lastParts(), c.parts);
        for (int32_t i = 0; i < kChannels; ++i) {
            ASSERT_EQ(strip.count[size_t(i)], c.parts) << "channel " << i;
            int32_t at = 0;
            for (int32_t p = 0; p < std::min(c.parts, HalvesStrip::kMax); ++p) {
                const HalvesStrip::Render& r = strip.renders[size_t(i)][size_t(p)];
                EXPECT_EQ(r.offset, at) << "part " << p;
                EXPECT_EQ(r.offset % 16, 0) << "part " << p;
                EXPECT_GE(r.frames, RenderSplit::kMinPartFrames - 16) << "part " << p;
                EXPECT_EQ(r.frames, renderSplit().lastPartFrames(p));
                at += r.frames;
            }
            if (c.parts <= HalvesStrip::kMax) {
                EXPECT_EQ(at, c.frames);
            }
            EXPECT_EQ(strip.offset[size_t(i)], 0) << "offset left behind";
        }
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

// Each part marks its progress every `every` units and at its end, and the part after it
// waits for those marks only: a mark left out of the end of the units (a count one below,
// at or one above a multiple of `every`, or fewer units than it) would leave the next part
// waiting until the pass's end never came. A stereo pair is one unit of two indices, so
// part 0's marks may fall one past the grid. Nobody follows the last part: it marks its end
// only.
TEST_F(Split, ProgressIsMarkedEveryFewUnitsAndAtTheEndOfEveryPart)
{
    static std::mutex lock;
    static std::vector<std::pair<int32_t, int32_t>> marks; // part, index
    RenderSplit::setWaitHook([](RenderSplit::WaitStep at, const std::atomic<uint32_t>* word, uint32_t value) {
        if (at != RenderSplit::WaitStep::stored)
            return;
        for (int32_t p = 0; p < SplitLane::kMaxParts; ++p)
            if (word == &renderSplit().channels.progress[p].done) {
                std::lock_guard<std::mutex> guard(lock);
                marks.emplace_back(p, int32_t(value & ((1u << SplitLane::kCountBits) - 1)));
            }
    });
    const struct {
        int32_t every;
        bool pair; // channels 2 and 3 a stereo pair
        std::vector<int32_t> first, middle; // part 0's marks, part 1's
    } cases[] = {
        {1, false, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {2, false, {2, 4, 6}, {2, 4, 6}},
        {3, false, {3, 6}, {3, 6}},
        {5, false, {5, 6}, {5, 6}},
        {6, false, {6}, {6}},
        {7, false, {6}, {6}},
        {RenderSplit::kMaxPublishEvery, false, {6}, {6}},
        {3, true, {4, 6}, {3, 6}}, // part 0 marks past the pair
        {2, true, {2, 4, 6}, {2, 4, 6}},
    };
    renderSplit().setChannelSplit(false);
    engineThreads().setProcessorCountOverride(3);
    ASSERT_TRUE(renderSplit().setChannelSplit(true));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "every " << c.every << (c.pair ? ", a pair" : ""));
        pool.channel(2)->setStereoPair(c.pair);
        pool.channel(3)->setStereoPair(c.pair);
        renderSplit().setPublishEvery(c.every);
        {
            std::lock_guard<std::mutex> guard(lock);
            marks.clear();
        }
        ASSERT_TRUE(process(512)) << "a part waited for a mark that never came";
        ASSERT_EQ(renderSplit().lastParts(), 3);
        std::vector<int32_t> got[3];
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const auto& [part, index] : marks)
                got[part].push_back(index);
        }
        EXPECT_EQ(got[0], c.first);
        EXPECT_EQ(got[1], c.middle);
        EXPECT_EQ(got[2], std::vector<int32_t>{kChannels});
        for (int32_t i = 0; i < kChannels; ++i)
            EXPECT_EQ(strip.count[size_t(i)], c.pair && i == 3 ? 0 : 3) << i;
    }
    RenderSplit::setWaitHook(nullptr);
}

// The units between the marks take about a hand-off: from the block's work over its units
// and parts, rounded up, within 1 and the most.
TEST(SplitProgress, TheUnitsBetweenMarksFollowTheMeasuredWork)
{
    constexpr int64_t kShares = 64 * 4; // 64 units in 4 parts
    constexpr int64_t kOne = RenderSplit::kHandOffNs * kShares; // a unit's part takes a hand-off
    constexpr int32_t kMost = RenderSplit::kMaxPublishEvery;
    const struct {
        int64_t work;
        int32_t every;
    } cases[] = {
        {0, 1},          {-5, 1},         {kOne + 1, 1},  {kOne, 1},      {kOne - 1, 2},
        {kOne / 2, 2},   {kOne / 2 - 1, 3}, {kOne / kMost + 1, kMost}, {kOne / kMost, kMost},
        {kOne / kMost - 1, kMost}, {1, kMost}, {INT64_MAX / 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderSplit::publishEvery(c.work, 64, 4), c.every) << c.work;
    EXPECT_EQ(RenderSplit::publishEvery(kOne, 0, 4), 1);
    EXPECT_EQ(RenderSplit::publishEvery(kOne, 64, 0), 1);
    EXPECT_EQ(RenderSplit::publishEvery(kOne, SplitLane::kMax, SplitLane::kMaxParts), kMost);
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
    char state = '?';
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!slept && std::chrono::steady_clock::now() < deadline) {
        const pid_t caller = held.callerTid.load();
        state = caller ? threadState(caller) : '?';
        slept = held.holding.load() && done.wait_for(0s) != std::future_status::ready && state == 'S';
        if (!slept)
            std::this_thread::yield();
    }
    EXPECT_EQ(held.holding.load(), 1u) << "the worker took channel 0's second half";
    EXPECT_TRUE(slept) << "the caller spun while the worker held its half (its state: " << state << ")";
    held.release.store(1);
    held.release.notify_all();
    ASSERT_EQ(done.wait_for(2s), std::future_status::ready);
    renderSplit().setCallerHook(nullptr);
    pool.setStrip(&strip);
    for (int32_t i = 0; i < kChannels; ++i)
        EXPECT_EQ(held.count[size_t(i)], 2) << i;
}

std::vector<pid_t> splitWorkerThreads();

// Waits, bounded, for `ok`; false when it never held.
template <class Ok>
bool within(std::chrono::steady_clock::duration bound, Ok ok)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!ok()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The rendering thread stores part 0's progress; before it looks for a sleeper to wake,
// the worker sees that value, renders up to it and goes to sleep on that very value for
// the next units. The late look must not use up the wake of that sleep (its wake comes
// before the sleep begins): the next progress has to wake the worker, or the pass never
// ends. The transport stands, so every wait sleeps at once.
TEST_F(Split, AWakeLookedForLateStillLeavesTheNextProgressToWakeTheWorker)
{
    static std::atomic<int32_t> step{0};
    static std::atomic<pid_t> worker{0};
    static std::atomic<bool> forced{true};
    step = 0;
    worker = 0;
    forced = true;
    ASSERT_FALSE(pool.isRunning());
    // One block first, then the worker asleep, waiting for the block under test.
    ASSERT_TRUE(process(512));
    const std::vector<pid_t> workers = splitWorkerThreads();
    ASSERT_EQ(workers.size(), 1u);
    ASSERT_TRUE(within(10s, [&workers] { return threadState(workers[0]) == 'S'; }));
    RenderSplit::setWaitHook([](RenderSplit::WaitStep at, const std::atomic<uint32_t>* word, uint32_t value) {
        std::atomic<uint32_t>& watched = renderSplit().channels.progress[0].done;
        if (word != &watched || (value & ((1u << SplitLane::kCountBits) - 1)) != 2)
            return;
        constexpr auto kBound = 10s; // only a loaded machine comes near it
        if (at == RenderSplit::WaitStep::stored && step == 0) {
            // Channels 0 and 1 are done on part 0: the worker may go on, up to its next
            // sleep. If it slept on an earlier value, only a wake moves it, and a wake may
            // come before its sleep: wake it until it gets there.
            step = 1;
            forced = forced && within(kBound, [&watched] {
                         watched.notify_all();
                         return step.load() == 2;
                     });
        } else if (at == RenderSplit::WaitStep::sleeping && worker == 0) {
            // The worker may see the value before the step above marks it stored.
            worker = gettid();
            forced = forced && within(kBound, [] { return step.load() == 1; });
            step = 2;
            forced = forced && within(kBound, [] { return step.load() == 3; });
        } else if (at == RenderSplit::WaitStep::looked && step == 2) {
            // The look is over: the worker sleeps before any more progress is stored.
            step = 3;
            forced = forced && within(kBound, [] { return threadState(worker.load()) == 'S'; });
        }
    });
    strip.clear();
    auto done = std::async(std::launch::async, [&] { pool.processChannels(512); });
    const bool ended = done.wait_for(35s) == std::future_status::ready;
    if (!ended)
        renderSplit().channels.progress[0].done.notify_all(); // frees the lost sleeper
    done.wait();
    RenderSplit::setWaitHook(nullptr);
    EXPECT_EQ(step.load(), 3) << "the interleaving was not reached";
    EXPECT_TRUE(forced.load()) << "a step of the interleaving timed out";
    EXPECT_TRUE(ended) << "the worker slept through the progress after the late look";
    for (int32_t i = 0; i < kChannels; ++i)
        EXPECT_EQ(strip.count[size_t(i)], 2) << i;
}

// A worker that the scheduler starts late first looks for a pass after the rendering thread
// offered one: that pass is still offered to it (it took it for one already seen, and left
// the block to the rendering thread alone).
TEST_F(Split, AWorkerThatStartsAfterThePassWasOfferedTakesItsPart)
{
    static std::atomic<bool> started{false}, go{false};
    static HalvesStrip* watched = nullptr;
    static bool workerWasFirst = false;
    started = false;
    go = false;
    watched = &strip;
    workerWasFirst = false;
    renderSplit().setChannelSplit(false);
    RenderSplit::setWaitHook([](RenderSplit::WaitStep at, const std::atomic<uint32_t>*, uint32_t) {
        if (at != RenderSplit::WaitStep::starting)
            return;
        started = true;
        within(10s, [] { return go.load(); });
    });
    ASSERT_TRUE(renderSplit().setChannelSplit(true));
    ASSERT_TRUE(within(10s, [] { return started.load(); }));
    // The pass is offered before part 0's first unit; the worker starts once part 0 is four
    // units ahead, more than the lag the worker's part keeps behind it.
    renderSplit().setCallerHook([](int32_t channel) {
        if (channel != 3)
            return;
        go = true;
        workerWasFirst = within(10s, [] { return std::atomic_ref<int32_t>(watched->count[0]).load() == 2; });
    });
    const bool ended = process(512);
    renderSplit().setCallerHook(nullptr);
    RenderSplit::setWaitHook(nullptr);
    go = true;
    ASSERT_TRUE(ended);
    EXPECT_TRUE(workerWasFirst) << "the late worker took the offered pass for one it had seen";
    for (int32_t i = 0; i < kChannels; ++i)
        EXPECT_EQ(strip.count[size_t(i)], 2) << i;
}

TEST_F(Split, OneProcessorRefusesTheSplitAndStartsNoThread)
{
    renderSplit().setChannelSplit(false);
    EXPECT_EQ(renderSplit().workers(), 0);
    engineThreads().setProcessorCountOverride(1);
    EXPECT_FALSE(renderSplit().setChannelSplit(true));
    EXPECT_FALSE(renderSplit().channelSplitOn());
    EXPECT_EQ(renderSplit().workers(), 0);
    // Without the split a block renders in one piece.
    ASSERT_TRUE(process(512));
    EXPECT_EQ(strip.count[0], 1);
}

// Switched on and straight off again, the split workers may not yet have looked at the hand-off
// word when the split stops them: each must still see the stop and end.
TEST_F(Split, TheSplitSwitchedOffAsSoonAsItIsOnEndsEveryWorker)
{
    renderSplit().setChannelSplit(false);
    engineThreads().setProcessorCountOverride(16);
    std::atomic<int32_t> done{0};
    auto cycles = std::async(std::launch::async, [&done] {
        for (int32_t i = 0; i < 200; ++i) {
            if (!renderSplit().setChannelSplit(true))
                return false;
            renderSplit().setChannelSplit(false);
            done.fetch_add(1, std::memory_order_relaxed);
        }
        return true;
    });
    // A hang is a cycle that never ends; a loaded machine only makes each cycle's sixteen
    // thread starts and joins slow, so the bound is on progress, not on the whole loop.
    for (int32_t before = -1; cycles.wait_for(20s) != std::future_status::ready;) {
        const int32_t now = done.load(std::memory_order_relaxed);
        if (now == before) {
            // The stop waits for that worker for ever: end the program rather than hang.
            std::fprintf(stderr, "a split worker missed the split's stop (after %d cycles)\n", now);
            std::_Exit(1);
        }
        before = now;
    }
    EXPECT_TRUE(cycles.get());
    EXPECT_EQ(renderSplit().workers(), 0);
    ASSERT_TRUE(renderSplit().setChannelSplit(true));
}

// The lane's measured work against the threshold: the split starts at it, not one below,
// and, once on, ends below three quarters of it, not at them.
TEST(SplitWork, TheSplitStartsAtTheThresholdAndEndsBelowThreeQuartersOfIt)
{
    constexpr int64_t kThreshold = 400000;
    auto settled = [](SplitWork& work, int64_t ns) {
        for (int32_t i = 0; i < 400; ++i)
            work.noteAlone(ns);
        EXPECT_EQ(work.estimate(), ns) << "a steady work settles on its value";
    };
    const struct {
        int64_t before, now;
        bool pays;
    } cases[] = {
        {0, kThreshold - 1, false},          {0, kThreshold, true},
        {0, kThreshold + 1, true},           {kThreshold, kThreshold * 3 / 4, true},
        {kThreshold, kThreshold * 3 / 4 - 1, false}, {kThreshold, kThreshold * 3 / 4 + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.now));
        SplitWork work;
        if (c.before > 0) {
            settled(work, c.before);
            ASSERT_TRUE(work.pays(kThreshold));
        }
        settled(work, c.now);
        EXPECT_EQ(work.pays(kThreshold), c.pays);
    }
    SplitWork none;
    EXPECT_TRUE(none.pays(0)) << "a threshold of 0 splits every block";
}

// A block alone measures its wall time, which a preemption stretches far past its work:
// one such block among steady ones starts no split, while work that really grew counts
// from its second block.
TEST(SplitWork, OneStretchedBlockStartsNoSplitButWorkThatGrewDoes)
{
    constexpr int64_t kThreshold = 400000, kSteady = 100000;
    SplitWork work;
    for (int32_t i = 0; i < 400; ++i)
        work.noteAlone(kSteady);
    work.noteAlone(10 * kThreshold);
    EXPECT_EQ(work.estimate(), kSteady) << "the stretched block counted";
    EXPECT_FALSE(work.pays(kThreshold));
    work.noteAlone(kSteady);
    EXPECT_EQ(work.estimate(), kSteady);
    work.noteAlone(8 * kThreshold);
    work.noteAlone(8 * kThreshold);
    EXPECT_GE(work.estimate(), kThreshold);
    EXPECT_TRUE(work.pays(kThreshold)) << "work that grew for two blocks did not start the split";
}

// Split blocks that take as long as the blocks alone did stop the split for a hold that
// doubles each time; split blocks that are quicker keep it.
TEST(SplitWork, ASplitThatDoesNotPayAsMeasuredHoldsOffAndTriesAgainLater)
{
    constexpr int64_t kThreshold = 400000, kAlone = 500000;
    const struct {
        int64_t wall;
        bool kept;
    } cases[] = {{kAlone - 1, true}, {kAlone, false}, {kAlone + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wall);
        SplitWork work;
        for (int32_t i = 0; i < 400; ++i)
            work.noteAlone(kAlone);
        ASSERT_TRUE(work.pays(kThreshold));
        // The trial: its blocks, then the verdict.
        for (int32_t i = 0; i < SplitWork::kTrialBlocks; ++i) {
            work.noteSplit(kAlone, c.wall);
            if (i + 1 < SplitWork::kTrialBlocks) {
                ASSERT_TRUE(work.pays(kThreshold)) << "still on trial after " << i + 1;
            }
        }
        EXPECT_EQ(work.pays(kThreshold), c.kept);
        if (c.kept)
            continue;
        EXPECT_EQ(work.holding(), SplitWork::kFirstHold);
        for (int32_t i = 0; i < SplitWork::kFirstHold; ++i)
            ASSERT_FALSE(work.pays(kThreshold)) << i;
        EXPECT_TRUE(work.pays(kThreshold)) << "tried again after the hold";
        for (int32_t i = 0; i < SplitWork::kTrialBlocks; ++i)
            work.noteSplit(kAlone, c.wall);
        EXPECT_FALSE(work.pays(kThreshold));
        EXPECT_EQ(work.holding(), 2 * SplitWork::kFirstHold) << "the second hold is twice the first";
    }
}

TEST_F(Split, BlocksWhoseWorkDoesNotPayRenderAloneAndAreMeasured)
{
    renderSplit().setWorkThreshold(RenderSplit::kWorkThresholdNs);
    renderSplit().channels.work.reset();
    for (int32_t block = 0; block < 3; ++block) {
        ASSERT_TRUE(process(512));
        for (int32_t i = 0; i < kChannels; ++i)
            ASSERT_EQ(strip.count[size_t(i)], 1) << "six idle strips are far below the threshold";
    }
    EXPECT_GT(renderSplit().channels.work.estimate(), 0) << "the alone blocks were timed";
    EXPECT_LT(renderSplit().channels.work.estimate(), RenderSplit::kWorkThresholdNs);
    // The block's threshold reached, the units' parts still weigh too little: alone.
    renderSplit().setWorkThreshold(renderSplit().channels.work.estimate());
    ASSERT_TRUE(process(512));
    EXPECT_EQ(strip.count[0], 1) << "a part of a unit's work below its move split";
    // Both reached (six units in two parts), the next block splits.
    const int64_t work = renderSplit().channels.work.estimate();
    renderSplit().setWorkThreshold(work);
    renderSplit().setUnitPartThreshold(work / (kChannels * 2));
    ASSERT_TRUE(process(512));
    EXPECT_EQ(strip.count[0], 2);
}

// A block splits once its work reaches the block's threshold and its units' parts' share,
// whichever is more: at the threshold, not one below it.
TEST(SplitWork, ABlockSplitsFromTheLargerOfItsThresholdAndItsUnitsPartsShare)
{
    constexpr int64_t kBlock = RenderSplit::kWorkThresholdNs;
    constexpr int64_t kPart = RenderSplit::kUnitPartThresholdNs;
    const struct {
        int32_t units, parts;
        int64_t threshold;
    } cases[] = {
        {0, 4, kBlock},
        {1, 2, kBlock},
        {int32_t(kBlock / kPart / 2), 2, kBlock},     // the share just below the block's
        {int32_t(kBlock / kPart / 2) + 1, 2, (kBlock / kPart / 2 + 1) * kPart * 2},
        {64, 4, 64 * 4 * kPart},
        {SplitLane::kMax, SplitLane::kMaxParts, int64_t(SplitLane::kMax) * SplitLane::kMaxParts * kPart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, " << c.parts << " parts");
        const int64_t threshold = RenderSplit::blockThreshold(kBlock, kPart, c.units, c.parts);
        ASSERT_EQ(threshold, c.threshold);
        for (const int64_t work : {threshold - 1, threshold, threshold + 1}) {
            SplitWork split;
            for (int32_t i = 0; i < 1000 && split.estimate() != work; ++i)
                split.noteAlone(work);
            ASSERT_EQ(split.estimate(), work);
            EXPECT_EQ(split.pays(threshold), work >= threshold) << work;
        }
    }
    // A block's threshold of 0 splits every block, whatever its units.
    EXPECT_EQ(RenderSplit::blockThreshold(0, kPart, 64, 4), 0);
    EXPECT_EQ(RenderSplit::blockThreshold(-1, kPart, 64, 4), 0);
}

// The split workers' threads.
std::vector<pid_t> splitWorkerThreads()
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t tid = pid_t(std::stol(entry.path().filename().string()));
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "SplitWorker")
            found.push_back(tid);
    }
    return found;
}

// While the transport stands no hand-off spins: over many split blocks no wait spins and
// the worker sleeps between them (it is woken, and its wake-ups are counted). Blocks whose
// work does not pay for the split wake the worker not once.
TEST_F(Split, WhileTheTransportStandsNothingSpinsAndUnpaidBlocksWakeNoWorker)
{
    // The fixture's channels monitor with the pool stopped.
    ASSERT_FALSE(pool.isRunning());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<pid_t> workers;
    while (workers.size() < 1 && std::chrono::steady_clock::now() < deadline)
        workers = splitWorkerThreads();
    ASSERT_EQ(workers.size(), 1u);
    // Asleep, a worker has counted all it did: a wake makes it runnable at once.
    auto asleep = [&] {
        for (const pid_t worker : workers) {
            char state = '?';
            while (state != 'S' && std::chrono::steady_clock::now() < deadline) {
                state = threadState(worker);
                std::this_thread::yield();
            }
            if (state != 'S')
                return false;
        }
        return true;
    };
    ASSERT_TRUE(process(512));
    EXPECT_FALSE(RenderSplit::handOffsSpin());
    EXPECT_EQ(strip.count[0], 2) << "the block still split";
    // Every wait the worker begins from here on sees the standing transport (one it began
    // before the first block may have spun).
    ASSERT_TRUE(asleep());
    constexpr int32_t kBlocks = 200;
    const uint64_t spun = RenderSplit::spunWaits(), woken = RenderSplit::workerWakeUps();
    for (int32_t block = 0; block < kBlocks; ++block)
        ASSERT_TRUE(process(512)) << block;
    ASSERT_TRUE(asleep());
    EXPECT_EQ(RenderSplit::spunWaits(), spun) << "a hand-off spun while the transport stood";
    EXPECT_GT(RenderSplit::workerWakeUps(), woken) << "the worker never slept between the split blocks";

    renderSplit().setWorkThreshold(RenderSplit::kWorkThresholdNs);
    renderSplit().channels.work.reset();
    const uint64_t before = RenderSplit::workerWakeUps();
    for (int32_t block = 0; block < kBlocks; ++block) {
        ASSERT_TRUE(process(512)) << block;
        ASSERT_EQ(strip.count[0], 1) << "six idle strips are far below the threshold";
    }
    EXPECT_TRUE(asleep());
    EXPECT_EQ(RenderSplit::workerWakeUps(), before) << "a block rendered alone woke the worker";
    EXPECT_EQ(RenderSplit::spunWaits(), spun);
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


// ---------------------------------------------------------------- real strips

// A mix of real channel strips over a fake bus engine: every channel plays its own memory
// stream through gains, EQ, sends and one of three output pairs, and every fourth pair of
// channels is a stereo pair. Both halves of a split block must add up to what the one-thread
// render gives, sample for sample: each output frame gets the strips' contributions in
// channel order either way (and the one-thread render mixes runs of four-band strips in
// groups).
class StripMix {
public:
    static constexpr int32_t kBlock = int32_t(FakeBus::kBlock);
    static constexpr int32_t kSettle = 2; // blocks the strips' first ramps take
    static constexpr int32_t kBlocks = 6;
    static constexpr int32_t kFrames = (kSettle + kBlocks + 1) * kBlock;

    // With `solo`, only that channel (and its partner) plays; `exporting` renders as an
    // export does.
    explicit StripMix(int32_t channels, int32_t solo = -1, bool exporting = false) : channels_(channels)
    {
        pool.offlineRender = exporting ? 1 : 0;
        for (int32_t b = 0; b < 8; ++b) {
            bus.levels[b] = 0.25f + 0.125f * float(b % 3);
            bus.slotOn[b] = true;
        }
        ChannelPool::Setup setup;
        setup.channels = channels;
        setup.buffers = 4 * channels;
        setup.bufferSize = 4096;
        setup.blockSize = kBlock;
        setup.bus = &bus;
        created = pool.create(setup);
        if (!created)
            return;
        feeder.pool = &pool;
        memory.resize(size_t(channels));
        for (int32_t i = 0; i < channels; ++i) {
            const bool pair = i % 8 < 2 && channels > 2;
            if (pair)
                pool.channel(i)->setStereoPair(true);
            if ((pair && i % 2 == 1) || (solo >= 0 && i != solo))
                continue; // the slave plays through its master
            const int32_t sides = pair ? 2 : 1;
            std::vector<uint8_t>& bytes = memory[size_t(i)];
            bytes = channelSound(i, sides);
            PlayRequest r;
            r.channel = i;
            r.length = kFrames;
            r.kind = pair ? 3 : 2;
            r.bits = 16;
            r.memory = bytes.data();
            feeder.requests.push_back(r);
        }
        for (int32_t i = 0; i < channels; ++i) {
            ChannelStrip* s = pool.channel(i)->strip;
            s->setGains(0.2f + 0.03f * float(i % 11), 0.7f - 0.02f * float(i % 13));
            if (i % 3 == 0)
                s->setOutputs(2 + 2 * ((i / 3) % 2), 3 + 2 * ((i / 3) % 2));
            if (i % 4 == 1) {
                s->setParameter(3, 1.0f, 0.0f, i % 4); // a band on
                s->setParameter(5, 3.0f, 0.0f, i % 4); // with gain
            }
            if (i % 8 >= 3 && i % 8 <= 6) // runs of four-band strips: the one-thread render groups them
                for (int32_t b = 0; b < 4; ++b) {
                    s->setParameter(3, 1.0f, 0.0f, b);
                    s->setParameter(5, 1.0f + 0.5f * float(b), 0.0f, b);
                }
            if (i % 5 == 2) {
                s->setParameter(9, 0.5f, 0.0f, i % 8); // send level
                s->setParameter(10, 1.0f, 0.0f, i % 8); // send on
            }
        }
        pool.setFeeder(&ScriptedFeeder::feed);
        pool.locate(0, pool.allocatedSet);
        pool.clusters().service();
        started = pool.start(nullptr, pool.allocatedSet, 0);
    }

    // The outputs and sends of every block from `firstKept` on, which is the first block
    // the split may take (after the settling ones unless asked); `stopping` stops at the
    // first block after them, so that it fades out there. At block `moved`, every third
    // strip's gains, a send's level and an EQ band's gain move.
    std::vector<float> render(bool split, int32_t stopping = -1, int32_t firstKept = kSettle, int32_t moved = -1)
    {
        std::vector<float> mixed;
        for (int32_t block = 0; block < kSettle + kBlocks; ++block) {
            if (block == moved)
                for (int32_t i = 0; i < channels_; i += 3) {
                    ChannelStrip* s = pool.channel(i)->strip;
                    s->setGains(0.5f - 0.01f * float(i % 7), 0.3f + 0.02f * float(i % 5));
                    s->setParameter(9, 0.25f, 0.0f, i % 8);
                    s->setParameter(5, 2.0f, 0.0f, i % 4);
                }
            if (block == kSettle && stopping >= 0) {
                const ChannelStrip& s = *pool.channel(stopping)->strip;
                stoppedFrom[0] = s.lastOutL;
                stoppedFrom[1] = s.lastOutR;
                pool.stopChannel(stopping);
            }
            for (int32_t k = 0; k < FakeBus::kOutputs; ++k)
                bus.busBuffer(k)->clear(true);
            for (int32_t k = 0; k < 8; ++k)
                bus.sendChannel(k)->clear(true);
            pool.twoProcessor.store(split && block >= firstKept ? 1 : 0);
            const uint64_t passes = RenderSplit::splitPasses();
            pool.processChannels(kBlock);
            splitBlocks.push_back(RenderSplit::splitPasses() != passes);
            pool.advancePosition(kBlock);
            if (block < firstKept)
                continue;
            for (int32_t k = 0; k < FakeBus::kOutputs; ++k)
                mixed.insert(mixed.end(), bus.busBuffer(k)->data, bus.busBuffer(k)->data + kBlock);
            for (int32_t k = 0; k < 8; ++k)
                mixed.insert(mixed.end(), bus.sendChannel(k)->data, bus.sendChannel(k)->data + kBlock);
        }
        return mixed;
    }

    FakeBus bus;
    ChannelPool pool;
    ScriptedFeeder feeder;
    // The stream each mix gives channel `i`, with `sides` channels: made once, copied into
    // each mix (the rounds of a test make many mixes of the same sounds).
    static const std::vector<uint8_t>& channelSound(int32_t i, int32_t sides)
    {
        static std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> made;
        std::vector<uint8_t>& bytes = made[{i, sides}];
        if (!bytes.empty())
            return bytes;
        bytes.resize(size_t(kFrames) * size_t(sides) * 2);
        for (int32_t f = 0; f < kFrames; ++f)
            for (int32_t c = 0; c < sides; ++c) {
                const double w = 0.001 + 0.0013 * i + 0.0005 * c;
                const auto v = uint16_t(int16_t(std::lround(9000.0 * std::sin(w * f) + 40.0 * ((f * (i + 3)) % 7))));
                const size_t at = (size_t(f) * size_t(sides) + size_t(c)) * 2;
                bytes[at] = uint8_t(v >> 8);
                bytes[at + 1] = uint8_t(v);
            }
        return bytes;
    }
    std::vector<std::vector<uint8_t>> memory;
    bool created = false;
    bool started = false;
    float stoppedFrom[2] = {}; // the stopping channel's last output values
    std::vector<bool> splitBlocks; // per block rendered: whether it went split

private:
    int32_t channels_;
};

// Where two mixes first differ, as "buffer b frame f: x against y", or empty.
std::string firstDifference(const std::vector<float>& got, const std::vector<float>& want)
{
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0) {
            const size_t buffer = i / size_t(StripMix::kBlock);
            return "buffer " + std::to_string(buffer % 14) + " of block " + std::to_string(buffer / 14) + ", frame " +
                   std::to_string(i % size_t(StripMix::kBlock)) + ": " + std::to_string(got[i]) + " against " +
                   std::to_string(want[i]);
        }
    return {};
}

// Channels and processors.
class RealStripSplit : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {
protected:
    void SetUp() override
    {
        engineThreads().reset();
        renderSplit().reset();
        engineThreads().setProcessorCountOverride(GetParam().second);
        renderSplit().setWorkThreshold(0);
    }
    void TearDown() override
    {
        renderSplit().setChannelSplit(false);
        renderSplit().reset();
        setChannelPool(nullptr);
        engineThreads().reset();
    }
};

TEST_P(RealStripSplit, TheSplitMixEqualsTheOneThreadMixSampleForSample)
{
    const auto [channels, processors] = GetParam();
    std::vector<float> reference;
    {
        StripMix mix(channels);
        ASSERT_TRUE(mix.created && mix.started);
        reference = mix.render(false);
        int32_t groupable = 0;
        for (int32_t i = 0; i < channels; ++i)
            groupable += groupableSends(*mix.pool.channel(i)->strip, StripMix::kBlock) >= 0 ? 1 : 0;
        EXPECT_GE(groupable, channels >= 16 ? 4 : 0) << "too few strips run four bands for a group";
    }
    bool heard = false;
    for (float v : reference)
        heard = heard || v != 0.0f;
    ASSERT_TRUE(heard) << "the one-thread mix is silent";
    // One processor refuses the split: the blocks then go as the reference did.
    ASSERT_EQ(renderSplit().setChannelSplit(true), processors > 1);
    for (int32_t round = 0; round < 50; ++round) {
        // Progress marked every 1 to 8 units (0: as the measured work gives it), over unit
        // counts on, one below and one above a multiple of that.
        renderSplit().setPublishEvery(round % (RenderSplit::kMaxPublishEvery + 1));
        StripMix mix(channels);
        ASSERT_TRUE(mix.created && mix.started);
        setChannelPool(&mix.pool);
        const std::vector<float> split = mix.render(true);
        setChannelPool(nullptr);
        const std::string difference = firstDifference(split, reference);
        ASSERT_TRUE(difference.empty()) << channels << " channels, " << processors << " processors, round " << round
                                        << " (progress every " << round % (RenderSplit::kMaxPublishEvery + 1)
                                        << "): " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(ChannelsAndProcessors, RealStripSplit,
                         ::testing::Values(std::pair{2, 2}, std::pair{16, 2}, std::pair{64, 1}, std::pair{64, 2},
                                           std::pair{64, 4}, std::pair{64, 16}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "channels" + std::to_string(info.param.second) +
                                    "processors";
                         });

// An export splits no block in which a strip's gains, sends or EQ ramp (a ramp spans the
// strip's whole mix call): the first one, where the sends and bands ramp in, and the one
// where faders, a send and a band move render alone. A moved fader's ramp ends on its
// target, and a strip whose band and send moved together ramps both in that block, so from
// the block after the move every block splits again. The mix equals the one-processor
// render's from the first block on.
TEST_P(RealStripSplit, AnExportsSplitMixWithMovingFadersEqualsTheOneThreadMix)
{
    const auto [channels, processors] = GetParam();
    constexpr int32_t kMoved = StripMix::kSettle + 2;
    std::vector<float> reference;
    {
        StripMix mix(channels, -1, true);
        ASSERT_TRUE(mix.created && mix.started);
        reference = mix.render(false, -1, 0, kMoved);
    }
    ASSERT_EQ(renderSplit().setChannelSplit(true), processors > 1);
    for (int32_t round = 0; round < 20; ++round) {
        StripMix mix(channels, -1, true);
        ASSERT_TRUE(mix.created && mix.started);
        setChannelPool(&mix.pool);
        const std::vector<float> split = mix.render(true, -1, 0, kMoved);
        setChannelPool(nullptr);
        ASSERT_EQ(mix.splitBlocks.size(), size_t(StripMix::kSettle + StripMix::kBlocks));
        if (processors > 1) {
            EXPECT_FALSE(mix.splitBlocks[0]) << "the block the sends and bands ramp in split";
            EXPECT_FALSE(mix.splitBlocks[kMoved]) << "the block the faders moved in split";
            for (size_t b = kMoved + 1; b < mix.splitBlocks.size(); ++b)
                EXPECT_TRUE(mix.splitBlocks[b]) << "block " << b << " after the faders' ramp went unsplit";
        }
        const std::string difference = firstDifference(split, reference);
        ASSERT_TRUE(difference.empty()) << channels << " channels, " << processors << " processors, round " << round
                                        << ": " << difference;
    }
}

// A channel that stops fades from its own last contribution to its outputs, the same
// whether the channels before it play or not (it faded from the outputs' running mix, which
// held every channel before it), and an export renders the block of its fade alone (split,
// each part fell over its own frames). The channel stops near the end, then in the middle
// (a pair's second channel); every channel moves its gains, a send and a band on the block
// before, whose ramps all end in that block.
TEST_P(RealStripSplit, AStoppingChannelFadesFromItsOwnLastValues)
{
    const auto [channels, processors] = GetParam();
    if (channels < 16)
        GTEST_SKIP() << "too few channels to stop one in the middle";
    for (const int32_t stopping : {channels - 3, channels / 2 + 1}) {
        float own[2] = {};
        {
            // A pair plays through its first channel.
            StripMix alone(channels, stopping % 8 < 2 ? stopping & ~1 : stopping, true);
            ASSERT_TRUE(alone.created && alone.started);
            alone.render(false, stopping, 0, StripMix::kSettle - 1);
            own[0] = alone.stoppedFrom[0];
            own[1] = alone.stoppedFrom[1];
        }
        ASSERT_TRUE(own[0] != 0.0f && own[1] != 0.0f) << "channel " << stopping << " has no fade";
        std::vector<float> reference;
        float stoppedFrom[2] = {};
        {
            StripMix mix(channels, -1, true);
            ASSERT_TRUE(mix.created && mix.started);
            reference = mix.render(false, stopping, 0, StripMix::kSettle - 1);
            stoppedFrom[0] = mix.stoppedFrom[0];
            stoppedFrom[1] = mix.stoppedFrom[1];
        }
        EXPECT_EQ(stoppedFrom[0], own[0]) << "channel " << stopping;
        EXPECT_EQ(stoppedFrom[1], own[1]) << "channel " << stopping;
        ASSERT_EQ(renderSplit().setChannelSplit(true), processors > 1);
        for (int32_t round = 0; round < 10; ++round) {
            StripMix mix(channels, -1, true);
            ASSERT_TRUE(mix.created && mix.started);
            setChannelPool(&mix.pool);
            const std::vector<float> split = mix.render(true, stopping, 0, StripMix::kSettle - 1);
            setChannelPool(nullptr);
            EXPECT_EQ(mix.stoppedFrom[0], stoppedFrom[0]);
            EXPECT_EQ(mix.stoppedFrom[1], stoppedFrom[1]);
            if (processors > 1) {
                for (size_t b = StripMix::kSettle + 1; b < mix.splitBlocks.size(); ++b)
                    EXPECT_TRUE(mix.splitBlocks[b]) << "block " << b << " after the fade went unsplit";
                EXPECT_EQ(renderSplit().lastParts(), std::min(processors, StripMix::kBlock / RenderSplit::kMinPartFrames));
            }
            const std::string difference = firstDifference(split, reference);
            ASSERT_TRUE(difference.empty()) << "channel " << stopping << " stopping, " << processors
                                            << " processors, round " << round << ": " << difference;
        }
        renderSplit().setChannelSplit(false);
    }
}

// Playback splits the blocks around a stop, the fade's too (which then falls over the first
// part): the values a stopping channel fades from, as a split block's last part leaves
// them, are its own last contribution, as the one-thread render of the channel alone
// leaves it.
TEST_P(RealStripSplit, APlaybackSplitLeavesAStoppingChannelItsOwnLastValues)
{
    const auto [channels, processors] = GetParam();
    if (channels < 16 || processors < 2)
        GTEST_SKIP() << "too few channels to stop one in the middle, or no split";
    for (const int32_t stopping : {channels - 3, channels / 2 + 1}) {
        // Block 0 ramps the sends and bands in; blocks 1 on split.
        StripMix alone(channels, stopping % 8 < 2 ? stopping & ~1 : stopping);
        ASSERT_TRUE(alone.created && alone.started);
        alone.render(false, stopping, 1);
        ASSERT_TRUE(alone.stoppedFrom[0] != 0.0f && alone.stoppedFrom[1] != 0.0f)
            << "channel " << stopping << " has no fade";
        ASSERT_TRUE(renderSplit().setChannelSplit(true));
        StripMix mix(channels);
        ASSERT_TRUE(mix.created && mix.started);
        setChannelPool(&mix.pool);
        mix.render(true, stopping, 1);
        setChannelPool(nullptr);
        renderSplit().setChannelSplit(false);
        ASSERT_GT(mix.splitBlocks.size(), size_t(StripMix::kSettle));
        EXPECT_TRUE(mix.splitBlocks[StripMix::kSettle - 1]) << "the block before the stop went unsplit";
        EXPECT_TRUE(mix.splitBlocks[StripMix::kSettle]) << "the fade's block went unsplit";
        EXPECT_EQ(mix.stoppedFrom[0], alone.stoppedFrom[0]) << "channel " << stopping;
        EXPECT_EQ(mix.stoppedFrom[1], alone.stoppedFrom[1]) << "channel " << stopping;
    }
}

// A stopping channel's fade adds into the outputs between the strips before it and those
// after it, though the strips before it wait in the one-thread render's group (channels
// 3-6 run four bands; 5 stops and fades between 3, 4 and 6). Each playing channel rendered
// alone gives its own terms (a term added to silence is the term); the fade ramps from
// channel 5's own last contribution, as channel 5 alone leaves it. The full mix must be the
// sum of the terms in channel order, as the definition adds them.
TEST(GroupedStrips, AStoppingChannelsFadeAddsAfterTheStripsBeforeIt)
{
    engineThreads().reset();
    renderSplit().reset();
    constexpr int32_t kChannels = 8, kStopping = 5;
    StripMix whole(kChannels);
    ASSERT_TRUE(whole.created && whole.started);
    const std::vector<float> full = whole.render(false, kStopping);
    StripMix alone(kChannels, kStopping);
    ASSERT_TRUE(alone.created && alone.started);
    alone.render(false, kStopping);
    // The terms in channel order: the pair 0-1, 2, 3, 4, the fade, 6, 7.
    std::vector<std::vector<float>> terms;
    for (int32_t k : {0, 2, 3, 4, -1, 6, 7}) {
        if (k < 0) {
            std::vector<float> fade(full.size(), 0.0f);
            constexpr int32_t kFade = 512; // the stop fade's length, at most the block
            for (int32_t side = 0; side < 2; ++side) {
                const float last = alone.stoppedFrom[side];
                const float step = last / float(kFade);
                for (int32_t i = 0; i < kFade; ++i)
                    fade[size_t(side * StripMix::kBlock + i)] = last - float(i) * step;
            }
            terms.push_back(std::move(fade));
            continue;
        }
        StripMix mix(kChannels, k);
        ASSERT_TRUE(mix.created && mix.started);
        terms.push_back(mix.render(false));
    }
    ASSERT_TRUE(alone.stoppedFrom[0] != 0.0f && alone.stoppedFrom[1] != 0.0f) << "channel 5 has nothing to fade";
    std::vector<float> want(full.size());
    bool orderShows = false;
    for (size_t i = 0; i < full.size(); ++i) {
        float sum = 0.0f, unflushed = 0.0f;
        for (const std::vector<float>& t : terms)
            sum += t[i];
        // Channels 3 and 4 after the fade: what their group would give unflushed.
        for (size_t k : {0, 1, 4, 2, 3, 5, 6})
            unflushed += terms[k][i];
        want[i] = sum;
        orderShows = orderShows || unflushed != sum;
    }
    ASSERT_TRUE(orderShows) << "the data cannot tell the orders apart";
    EXPECT_EQ(firstDifference(full, want), "");
}

}} // namespace
} // namespace lumetra
