// The automation queue: its window, what a flush applies, when volume and other events
// are applied, cancelling, the feeder, and the claim between the engine threads.

#include <gtest/gtest.h>

#include "engine/automation/AutomationQueue.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/tests/FakeBus.h"
#include "engine/tests/support/FakeTimeline.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct Applied {
    bool bus;
    bool isFloat;
    int32_t strip, parameter, index;
    float value1, value2;
    bool operator==(const Applied&) const = default;
};

// Records every setter call; also checks that no two threads are inside a setter at once.
class RecordingTarget : public AutomationTarget {
public:
    void setChannelParameter(int32_t c, int32_t p, int32_t v1, int32_t v2, int32_t i) override
    {
        note({false, false, c, p, i, float(v1), float(v2)});
    }
    void setChannelParameterFloat(int32_t c, int32_t p, float v1, float v2, int32_t i) override
    {
        note({false, true, c, p, i, v1, v2});
    }
    void setBusStripParameter(int32_t s, int32_t p, int32_t v1, int32_t v2, int32_t i) override
    {
        note({true, false, s, p, i, float(v1), float(v2)});
    }
    void setBusStripParameterFloat(int32_t s, int32_t p, float v1, float v2, int32_t i) override
    {
        note({true, true, s, p, i, v1, v2});
    }
    void note(const Applied& a)
    {
        if (inside.fetch_add(1) != 0)
            overlaps.fetch_add(1);
        if (queue) {
            EXPECT_TRUE(queue->applyingEvent());
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            applied.push_back(a);
        }
        inside.fetch_sub(1);
    }
    std::vector<Applied> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(applied, {});
    }

    AutomationQueue* queue = nullptr;
    std::mutex mutex;
    std::vector<Applied> applied;
    std::atomic<int32_t> inside{0};
    std::atomic<int32_t> overlaps{0};
};

Applied volume(int32_t channel, int32_t value) { return {false, false, channel, 1, 0, float(value), float(value)}; }
Applied eq(int32_t channel, int32_t value) { return {false, false, channel, 5, 2, float(value), 0}; }

class AutomationQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        queue.setTarget(&target);
        target.queue = &queue;
        queue.setFeeder(&feed, this);
    }
    static int32_t feed(int32_t from, int32_t to, void* context)
    {
        auto* self = static_cast<AutomationQueueTest*>(context);
        self->requests.emplace_back(from, to);
        return self->feederAnswer;
    }
    void queueVolume(int32_t time, int32_t channel, int32_t value) { queue.queue(1, time, channel, 0, value, value); }
    void queueEq(int32_t time, int32_t channel, int32_t value) { queue.queue(5, time, channel, 2, value, 0); }

    FakeTimeline timeline;
    AutomationQueue queue{timeline, false};
    RecordingTarget target;
    std::vector<std::pair<int32_t, int32_t>> requests;
    int32_t feederAnswer = 1;
};

TEST_F(AutomationQueueTest, TheWindowIsTheLatencyAndTheLookAheadAtLeastThreeBlocksMore)
{
    struct Case {
        double rate;
        int32_t latency, block;
        double lookAheadMs;
        int32_t window;
    } cases[] = {
        {44100, 512, 512, 1100, 512 + 48510}, // the lower bound does not apply
        {48000, 256, 256, 1100, 256 + 52800},
        {44100, 512, 512, 34.8, 512 + 1534}, // 1534 below three blocks: the bound holds
        {44100, 512, 512, 34.83, 512 + 1536}, // exactly three blocks
        {44100, 512, 512, 34.86, 512 + 1537},
        {22050, 0, 2048, 1100, 24255}, // above the 6144 of three blocks
    };
    EXPECT_EQ(queue.window(), 512 + 48510); // computed at construction
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lookAheadMs);
        timeline.rate = k.rate;
        timeline.latency = k.latency;
        timeline.block = k.block;
        queue.lookAheadMs = k.lookAheadMs;
        queue.flush(0); // computed again on every flush
        EXPECT_EQ(queue.window(), std::max(k.window, k.latency + 3 * k.block));
    }
}

TEST_F(AutomationQueueTest, AFlushAtAThousandAppliesEverythingUpTo999VolumeFirst)
{
    queueEq(500, 2, 11);
    queueVolume(999, 3, 22);
    queueVolume(1000, 3, 33);
    queueEq(999, 2, 44);
    queueVolume(-20, 4, 55);
    // A flush empties what was queued before it: these go after.
    queue.flush(1000);
    EXPECT_TRUE(target.take().empty());
    EXPECT_EQ(queue.queueTime(), 1000);
    EXPECT_EQ(queue.fetchPosition(), 1000 + queue.window()); // the feeder was asked at once

    // Events the feeder delivers during the flush's fetch are applied by the flush itself.
    struct Delivering {
        static int32_t feed(int32_t, int32_t, void* context)
        {
            auto* q = static_cast<AutomationQueue*>(context);
            q->queue(5, 500, 2, 2, 11, 0);
            q->queue(1, 999, 3, 0, 22, 22);
            q->queue(1, 1000, 3, 0, 33, 33);
            q->queue(5, 999, 2, 2, 44, 0);
            q->queue(1, -20, 4, 0, 55, 55);
            return 1;
        }
    };
    queue.setFeeder(&Delivering::feed, &queue);
    queue.flush(1000);
    EXPECT_EQ(target.take(), (std::vector<Applied>{volume(4, 55), volume(3, 22), eq(2, 11), eq(2, 44)}));
    EXPECT_EQ(queue.queueTime(), 1000);
    EXPECT_EQ(queue.queuedVolumeEvents(), 1);
    // The event at 1000 is due at the first advance.
    timeline.run = true;
    queue.advance(1);
    EXPECT_EQ(target.take(), (std::vector<Applied>{volume(3, 33)}));
}

TEST_F(AutomationQueueTest, VolumeFollowsTheBlocksAndTheRestTheHousekeepingStep)
{
    queue.flush(0);
    timeline.run = true;
    queueVolume(700, 1, 5);
    queueEq(700, 1, 6);
    queue.advance(512);
    EXPECT_TRUE(target.take().empty()); // queue time 512
    queue.advance(512);
    EXPECT_EQ(target.take(), (std::vector<Applied>{volume(1, 5)})); // 1024: the volume event only
    queue.advance(512);
    EXPECT_TRUE(target.take().empty());
    queue.fetch(false);
    EXPECT_EQ(target.take(), (std::vector<Applied>{eq(1, 6)}));
    // Offline both lists are applied per block.
    timeline.isOffline = true;
    queueVolume(1600, 1, 7);
    queueEq(1600, 1, 8);
    queue.advance(512);
    EXPECT_EQ(target.take(), (std::vector<Applied>{volume(1, 7), eq(1, 8)}));
    // The queue time is held back with the channels.
    queue.holdBack(1000);
    EXPECT_EQ(queue.queueTime(), 4 * 512 - 1000);
}

TEST_F(AutomationQueueTest, NothingIsDueBeforeTheFirstFlush)
{
    timeline.run = true;
    queueVolume(0, 1, 5);
    queueEq(0, 1, 6);
    queue.advance(512);
    queue.fetch(true);
    EXPECT_TRUE(target.take().empty());
    EXPECT_EQ(queue.queueTime(), AutomationQueue::kFarFuture);
    EXPECT_TRUE(requests.empty());
}

TEST_F(AutomationQueueTest, CancelledEventsAreRemovedWhenDueWithoutAnySetter)
{
    queue.flush(0);
    timeline.run = true;
    queueVolume(100, 3, 1);
    queueVolume(200, 3, 2);
    queueVolume(150, 4, 3);
    queue.queue(1, 160, 3, 1, 4, 4); // another index
    queueEq(170, 3, 5);               // another parameter
    queue.cancel(1, 0, 3, 0);          // a clear flag cancels nothing
    queue.cancel(1, 1, 3, 0);
    queue.advance(1000);
    queue.fetch(false);
    EXPECT_EQ(target.take(), (std::vector<Applied>{volume(4, 3), Applied{false, false, 3, 1, 1, 4, 4}, eq(3, 5)}));
    EXPECT_EQ(queue.queuedVolumeEvents(), 0);
    EXPECT_EQ(queue.queuedOtherEvents(), 0);
    // Cancelling reaches only what was queued: a later event of the same kind applies.
    queueVolume(1500, 3, 9);
    queue.advance(1000);
    EXPECT_EQ(target.take(), (std::vector<Applied>{volume(3, 9)}));
}

TEST_F(AutomationQueueTest, BusStripTargetsAndFloatValuesReachTheirSetters)
{
    queue.flush(0);
    timeline.run = true;
    queue.queue(1, 10, 501, 0, 1, 2);           // the last playback channel
    queue.queue(1, 10, 502, 0, 3, 4);           // bus strip 0
    queue.queueFloat(1, 10, 757, 0, 0.5f, 0.25f); // bus strip 255
    queue.queueFloat(1, 10, 7, 0, 0.75f, 1.0f);
    queue.advance(100);
    EXPECT_EQ(target.take(), (std::vector<Applied>{{false, false, 501, 1, 0, 1, 2},
                                                   {true, false, 0, 1, 0, 3, 4},
                                                   {true, true, 255, 1, 0, 0.5f, 0.25f},
                                                   {false, true, 7, 1, 0, 0.75f, 1.0f}}));
}

TEST_F(AutomationQueueTest, TheFeederIsAskedWindowByWindowAndAZeroAnswerIsAskedAgain)
{
    feederAnswer = 0;
    timeline.cue = 5000;
    queue.flush(AutomationQueue::kCuePosition);
    EXPECT_EQ(queue.queueTime(), 5000);
    const int32_t w = queue.window();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::make_pair(5000, 5000 + w));
    for (int32_t i = 0; i < 3; ++i)
        queue.fetch(true);
    EXPECT_EQ(queue.fetchPosition(), 5000); // never moves
    EXPECT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests.back(), std::make_pair(5000, 5000 + w));
    // Without force nothing happens while the pool is stopped.
    queue.fetch(false);
    EXPECT_EQ(requests.size(), 4u);

    feederAnswer = 1;
    timeline.run = true;
    timeline.play = 5000;
    queue.fetch(false);
    EXPECT_EQ(queue.fetchPosition(), 5000 + w);
    // Due when the fetch position is at most the play position plus the window.
    timeline.play = 5000 - 1;
    queue.fetch(false);
    EXPECT_EQ(queue.fetchPosition(), 5000 + w);
    timeline.play = 5000;
    queue.fetch(false);
    EXPECT_EQ(queue.fetchPosition(), 5000 + 2 * w);
    // Offline the render position is the reference.
    timeline.isOffline = true;
    timeline.render = 5000 + 2 * w;
    queue.fetch(false);
    EXPECT_EQ(queue.fetchPosition(), 5000 + 3 * w);
    EXPECT_EQ(requests.back(), std::make_pair(5000 + 2 * w, 5000 + 3 * w));
}

TEST_F(AutomationQueueTest, AFullRecordPoolDropsTheEvent)
{
    queue.flush(0);
    for (int32_t i = 0; i < queue.capacity(); ++i)
        ASSERT_TRUE(queue.queue(5, i, 1, 0, i, 0));
    EXPECT_FALSE(queue.queue(1, 0, 1, 0, 0, 0));
    EXPECT_EQ(queue.queuedOtherEvents(), queue.capacity());
    // Applying gives the records back.
    timeline.run = true;
    queue.advance(queue.capacity());
    queue.fetch(false);
    EXPECT_EQ(queue.queuedOtherEvents(), 0);
    EXPECT_TRUE(queue.queue(1, 0, 1, 0, 0, 0));
}

TEST_F(AutomationQueueTest, EqualTimesKeepTheirArrivalOrder)
{
    queue.flush(0);
    timeline.run = true;
    queueVolume(300, 1, 1);
    queueVolume(100, 1, 2);
    queueVolume(300, 1, 3);
    queueVolume(200, 1, 4);
    queueVolume(100, 1, 5);
    queue.advance(1000);
    EXPECT_EQ(target.take(),
              (std::vector<Applied>{volume(1, 2), volume(1, 5), volume(1, 4), volume(1, 1), volume(1, 3)}));
}

// The audio thread advances block by block while the housekeeping thread fetches (its
// feeder queueing the next window) and an application thread queues: no setter runs on
// two threads at once, no advance is lost, and every event is applied exactly once.
TEST_F(AutomationQueueTest, TwoEngineThreadsClaimingTheQueueAtOnce)
{
    constexpr int32_t kBlock = 64;
    constexpr int32_t kBlocks = 4000;
    struct Feeder {
        static int32_t feed(int32_t from, int32_t to, void* context)
        {
            auto* q = static_cast<AutomationQueue*>(context);
            for (int32_t t = (from + 96) / 97 * 97; t < to; t += 97) {
                q->queue(1, t, 1, 0, t, t);
                q->queue(5, t, 1, 2, t, 0);
            }
            return 1;
        }
    };
    timeline.block = kBlock;
    timeline.latency = 0;
    queue.lookAheadMs = 10;
    queue.setFeeder(&Feeder::feed, &queue);
    queue.flush(0);
    target.take();
    timeline.run = true;
    const int32_t start = queue.queueTime();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int32_t b = 0; b < kBlocks; ++b) {
            queue.advance(kBlock);
            timeline.play.fetch_add(kBlock);
        }
        done = true;
    });
    std::thread housekeeping([&] {
        while (!done)
            queue.fetch(false);
    });
    std::atomic<int32_t> appQueued{0};
    std::thread application([&] {
        for (int32_t i = 0; i < 2000 && !done; ++i)
            if (queue.queueFloat(20, i * 50, 1, 0, 1.0f, 2.0f))
                appQueued.fetch_add(1);
    });
    audio.join();
    housekeeping.join();
    application.join();
    queue.advance(0); // catches up what arrived during the last fetch
    EXPECT_EQ(queue.queueTime(), start + kBlocks * kBlock);
    EXPECT_EQ(queue.pendingAdvance(), 0);
    // Every event stamped at or before the queue time has been applied once, volume events
    // in time order.
    const int32_t delivered = queue.fetchPosition(); // the final fetch applies before it asks again
    queue.fetch(true);
    const std::vector<Applied> applied = target.take();
    EXPECT_EQ(target.overlaps.load(), 0);
    int32_t volumes = 0, last = -1, others = 0, fromApp = 0;
    for (const Applied& a : applied) {
        if (a.parameter == 1) {
            EXPECT_GT(int32_t(a.value1), last);
            last = int32_t(a.value1);
            ++volumes;
        } else if (a.parameter == 20) {
            ++fromApp;
        } else {
            ++others;
        }
    }
    const int32_t end = queue.queueTime();
    int32_t due = 0;
    for (int32_t t = 0; t <= end && t < delivered; t += 97)
        ++due;
    EXPECT_EQ(volumes, due);
    EXPECT_EQ(others, due);
    int32_t appDue = 0;
    for (int32_t i = 0; i < appQueued.load(); ++i)
        if (i * 50 <= end)
            ++appDue;
    EXPECT_EQ(fromApp, appDue);
}


// Volume automation on the audio thread reaches a real strip through its setters. While
// another thread writes the strip, the event is refused and waits at the head of the list
// (the events after it keep their order); the next block applies them.
TEST_F(AutomationQueueTest, AnEventForAStripAnotherThreadWritesWaitsForTheNextBlock)
{
    struct BlockingOwner : StripOwner {
        std::atomic<bool> inside{false}, release{false};
        ChannelStrip* stripAt(int32_t) override { return nullptr; }
        void monitorGainsChanged(int32_t, int32_t, int32_t, float, float) override
        {
            inside = true;
            while (!release.load())
                std::this_thread::yield();
        }
        void updateLatency(bool) override {}
    } owner;
    FakeBus bus;
    ChannelStrip strip(bus, &owner);
    struct StripTarget : RecordingTarget {
        ChannelStrip* strip = nullptr;
        void setChannelParameter(int32_t c, int32_t p, int32_t v1, int32_t v2, int32_t i) override
        {
            RecordingTarget::setChannelParameter(c, p, v1, v2, i);
            strip->setIntParameter(p, v1, v2, i);
        }
    } stripTarget;
    stripTarget.strip = &strip;
    queue.setTarget(&stripTarget);
    queue.flush(0);
    timeline.run = true;
    queue.queue(1, 100, 0, 0, 8192, 8192);
    queue.queue(1, 200, 0, 0, 16384, 16384);

    std::thread writer([&] { strip.setGains(0.25f, 0.25f); });
    while (!owner.inside.load())
        std::this_thread::yield();
    queue.advance(512);
    EXPECT_EQ(stripTarget.take().size(), 1u) << "the first event was tried, the second not";
    EXPECT_EQ(queue.queuedVolumeEvents(), 2);
    owner.release = true;
    writer.join();
    float left = 0, right = 0;
    strip.getParameter(1, &left, &right, 0);
    EXPECT_EQ(left, 0.25f) << "the refused event changed nothing";

    queue.advance(512);
    EXPECT_EQ(stripTarget.take(), (std::vector<Applied>{volume(0, 8192), volume(0, 16384)}));
    EXPECT_EQ(queue.queuedVolumeEvents(), 0);
    strip.getParameter(1, &left, &right, 0);
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 1.0f);
}

}} // namespace
} // namespace lumetra
