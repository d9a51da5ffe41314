#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/streaming/ClusterPool.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Every buffered cluster in one of the pool's counted states adds up to the whole.
void expectCountsAddUp(const ClusterPool& pool)
{
    EXPECT_EQ(pool.countInState(CLUSTER_EMPTY) - pool.freeBufferless(), pool.freeBuffered() + pool.playReserved());
    EXPECT_EQ(pool.countInState(CLUSTER_RECORD), pool.recordReserved());
}

TEST(ClusterPool, SizingKeepsSixteenClustersAndThreeAChannel)
{
    struct Case {
        int32_t channels;
        int32_t buffers;
        int32_t buffered;
        int32_t perChannel;
    } cases[] = {{4, 8, 16, 3}, {100, 8, 300, 3}, {0, 8, 16, 3}, {4, 64, 64, 16}, {4, 68, 68, 16}, {4, 60, 60, 15},
                 {5, 15, 16, 3}, {5, 16, 16, 3}, {5, 20, 20, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.buffers << " buffers");
        ClusterPool pool;
        ASSERT_TRUE(pool.create(c.channels, c.buffers, 1024));
        EXPECT_EQ(pool.bufferedCount(), c.buffered);
        EXPECT_EQ(pool.perChannel(), c.perChannel);
        EXPECT_EQ(pool.freeBufferless(), 2008);
        EXPECT_EQ(pool.recordReserved(), 2);
        EXPECT_EQ(pool.freeBuffered(), c.buffered - 2);
        expectCountsAddUp(pool);
    }
}

TEST(ClusterPool, TakeAndGiveFollowTheReservationsInOrder)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(4, 16, 1024));
    EXPECT_EQ(pool.freeBuffered(), 14);
    Cluster* a = pool.take(true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state, CLUSTER_PLAYING);
    EXPECT_EQ(a->readPtr, a->buffer);
    EXPECT_EQ(pool.freeBuffered(), 13);

    // A play reservation takes free clusters, and what it misses waits for given-back ones.
    pool.reserveForPlay(12);
    EXPECT_EQ(pool.freeBuffered(), 1);
    EXPECT_EQ(pool.playReserved(), 12);
    pool.reserveForPlay(3);
    EXPECT_EQ(pool.playReserved(), 13);
    EXPECT_EQ(pool.playShortfall(), 2);
    EXPECT_EQ(pool.take(true), nullptr);
    pool.give(a);
    EXPECT_EQ(pool.playShortfall(), 1);
    EXPECT_EQ(pool.playReserved(), 14);
    // Giving back reservations cancels the shortfall first.
    pool.reserveForPlay(-3);
    EXPECT_EQ(pool.playShortfall(), 0);
    EXPECT_EQ(pool.playReserved(), 12);
    EXPECT_EQ(pool.freeBuffered(), 2);
    pool.reserveForPlay(-100);
    EXPECT_EQ(pool.playReserved(), 0);
    EXPECT_EQ(pool.freeBuffered(), 14);

    // A pending record reservation comes before a play one.
    pool.reserveForPlay(14);
    pool.reserveForPlay(1);
    EXPECT_EQ(pool.reserveForRecording(1), 3); // 2 held, and no free one: 1 pending
    EXPECT_EQ(pool.recordPending(), 1);
    pool.reserveForPlay(-1); // the play shortfall goes, the record one stays
    Cluster* b = pool.takeForRecording();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, CLUSTER_RECORDING);
    EXPECT_FALSE(b->takenFromFree);
    pool.reserveForPlay(-14);
    Cluster* c = pool.take(true);
    pool.give(c);
    EXPECT_EQ(c->state, CLUSTER_RECORD);
    EXPECT_EQ(pool.recordPending(), 0);
    expectCountsAddUp(pool);

    // Bufferless clusters are simply free again.
    Cluster* silent = pool.take(false);
    ASSERT_NE(silent, nullptr);
    EXPECT_FALSE(silent->hasBuffer());
    EXPECT_EQ(pool.freeBufferless(), 2007);
    pool.give(silent);
    EXPECT_EQ(pool.freeBufferless(), 2008);
}

TEST(ClusterPool, RecordReservationsGrowAndShrinkBackToTheBase)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(2, 16, 1024));
    EXPECT_EQ(pool.reserveForRecording(3), 5);
    EXPECT_EQ(pool.recordReserved(), 5);
    EXPECT_EQ(pool.reserveForRecording(-1), 4);
    EXPECT_EQ(pool.reserveForRecording(0), 2); // back to the base reserve
    EXPECT_EQ(pool.reserveForRecording(-5), 2); // never below the base by a negative count
    EXPECT_EQ(pool.freeBuffered(), 14);
    // Taken from the free ones when the reserve is empty.
    pool.takeForRecording();
    pool.takeForRecording();
    Cluster* extra = pool.takeForRecording();
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->takenFromFree);
    expectCountsAddUp(pool);
}

// A client whose transport and starved channels a test sets, counting what it is asked.
class Channels : public ClusterPoolClient {
public:
    void channelLoaded(int32_t, int32_t) override {}
    void channelFileFailed(int32_t) override {}
    bool transportRunning() const override { return running; }
    bool channelStarved(int32_t channel) const override
    {
        ++starvedAsked;
        return starved.count(channel) != 0;
    }
    bool anyChannelStarved() const override { return !starved.empty(); }
    void channelNeedsRefill(int32_t channel) override { refills.push_back(channel); }

    bool running = true;
    std::set<int32_t> starved;
    std::vector<int32_t> refills;
    mutable int32_t starvedAsked = 0;
};

TEST(ClusterPool, CollectGivesBackWhatWasMarkedConsumedByItsState)
{
    enum Outcome { kGiven, kCancelled, kKept };
    struct Case {
        bool buffered;
        int32_t state;
        bool marked;
        Outcome outcome;
    } cases[] = {
        {true, CLUSTER_PLAYING, true, kGiven},         {true, CLUSTER_LOADED, true, kGiven},
        {true, CLUSTER_INQUEUE, true, kCancelled},     {true, CLUSTER_READING, true, kCancelled},
        {true, CLUSTER_RECORD, true, kKept},           {true, CLUSTER_RECORDING, true, kKept},
        {true, CLUSTER_RECORDINQUEUE, true, kKept},    {true, CLUSTER_WRITING, true, kKept},
        {true, CLUSTER_LOADED, false, kKept},          {true, CLUSTER_PLAYING, false, kKept},
        {false, CLUSTER_PLAYING, true, kGiven},        {false, CLUSTER_PLAYING, false, kKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.buffered ? "buffered " : "bufferless ") << clusterStateName(c.state)
                                          << (c.marked ? " marked" : " unmarked"));
        ClusterPool pool;
        ASSERT_TRUE(pool.create(2, 16, 1024));
        Cluster* k = pool.take(c.buffered);
        ASSERT_NE(k, nullptr);
        k->state = c.state;
        k->channel = 1;
        if (c.marked)
            k->markConsumed();
        const int32_t freeBefore = c.buffered ? pool.freeBuffered() : pool.freeBufferless();
        pool.collect();
        const int32_t freeAfter = c.buffered ? pool.freeBuffered() : pool.freeBufferless();
        EXPECT_EQ(k->state, c.outcome == kGiven ? int32_t(CLUSTER_EMPTY) : c.state);
        EXPECT_EQ(freeAfter, freeBefore + (c.outcome == kGiven ? 1 : 0));
        EXPECT_EQ((k->flags & kClusterCancelled) != 0, c.outcome == kCancelled);
        if (c.outcome == kCancelled) {
            // The disk thread's completion hands a cancelled cluster back.
            pool.readCompleted(k);
            EXPECT_EQ(k->state, CLUSTER_EMPTY);
            EXPECT_EQ(pool.freeBuffered(), freeBefore + 1);
        }
        // Collected once: a second collection finds nothing more to give back.
        pool.collect();
        EXPECT_EQ(c.buffered ? pool.freeBuffered() : pool.freeBufferless(),
                  freeBefore + (c.outcome == kKept ? 0 : 1));
    }

    // cancelChannel: states 1 to 4 go back, queued and reading ones are marked.
    ClusterPool pool;
    ASSERT_TRUE(pool.create(2, 16, 1024));
    Cluster* kept = pool.take(true);
    Cluster* queued = pool.take(true);
    kept->state = CLUSTER_LOADED;
    kept->channel = 3;
    queued->state = CLUSTER_INQUEUE;
    queued->channel = 3;
    pool.cancelChannel(3);
    EXPECT_EQ(kept->state, CLUSTER_EMPTY);
    EXPECT_TRUE(queued->flags & kClusterCancelled);
}

TEST(ClusterPool, GiveBacksFillTheReservationsInThePoolsOrderWhateverOrderTheyWereMarkedIn)
{
    // 14 buffered clusters taken, 3 record and 4 play reservations waiting: of the marked
    // clusters the first three in the pool become the record reserve, the next four the
    // play reserve, the rest free.
    const std::vector<int32_t> orders[] = {
        {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
        {1, 3, 5, 7, 9, 11, 13, 0, 2, 4, 6, 8, 10, 12},
        {9, 2, 13, 0, 7, 4, 11, 6, 1, 12, 3, 8, 10, 5},
    };
    for (const std::vector<int32_t>& order : orders) {
        SCOPED_TRACE(::testing::Message() << "first marked " << order[0]);
        ClusterPool pool;
        ASSERT_TRUE(pool.create(2, 16, 1024));
        std::vector<Cluster*> taken;
        while (Cluster* k = pool.take(true))
            taken.push_back(k);
        ASSERT_EQ(taken.size(), 14u);
        std::sort(taken.begin(), taken.end(), [](const Cluster* a, const Cluster* b) { return a->poolOrder < b->poolOrder; });
        EXPECT_EQ(pool.reserveForRecording(3), 5); // all 3 pending
        pool.reserveForPlay(4);
        ASSERT_EQ(pool.playShortfall(), 4);
        for (int32_t i : order)
            taken[size_t(i)]->markConsumed();
        pool.collect();
        for (size_t i = 0; i < taken.size(); ++i)
            EXPECT_EQ(taken[i]->state, i < 3 ? CLUSTER_RECORD : CLUSTER_EMPTY) << i;
        EXPECT_EQ(pool.recordPending(), 0);
        EXPECT_EQ(pool.recordReserved(), 5);
        EXPECT_EQ(pool.playShortfall(), 0);
        EXPECT_EQ(pool.playReserved(), 4);
        EXPECT_EQ(pool.freeBuffered(), 7);
        expectCountsAddUp(pool);
    }
}

TEST(ClusterPool, ARecordReservationAndATakeForRecordingCollectFirst)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(2, 16, 1024));
    std::vector<Cluster*> taken;
    while (Cluster* k = pool.take(true))
        taken.push_back(k);
    // A reservation finds no free cluster, and the marked one fills it.
    taken[4]->markConsumed();
    EXPECT_EQ(pool.reserveForRecording(1), 3);
    EXPECT_EQ(taken[4]->state, CLUSTER_RECORD);
    EXPECT_EQ(pool.recordPending(), 0);
    // With the reserve used up, a take for recording collects and takes the freed one.
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_NE(pool.takeForRecording(), nullptr);
    EXPECT_EQ(pool.takeForRecording(), nullptr);
    taken[9]->markConsumed();
    Cluster* fromFree = pool.takeForRecording();
    EXPECT_EQ(fromFree, taken[9]);
    ASSERT_NE(fromFree, nullptr);
    EXPECT_TRUE(fromFree->takenFromFree);
    EXPECT_EQ(pool.freeBuffered(), 0);
}

TEST(ClusterPool, AClusterMarkedTwiceOrGivenBackMeanwhileIsCollectedOnce)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(2, 16, 1024));
    const int32_t freeAtStart = pool.freeBuffered();
    Cluster* twice = pool.take(true);
    twice->markConsumed();
    twice->markConsumed();
    pool.collect();
    EXPECT_EQ(twice->state, CLUSTER_EMPTY);
    EXPECT_EQ(pool.freeBuffered(), freeAtStart);

    // Given back by a cancel while listed: the collection has nothing more to give.
    Cluster* cancelled = pool.take(true);
    cancelled->channel = 7;
    cancelled->markConsumed();
    pool.cancelChannel(7);
    EXPECT_EQ(pool.freeBuffered(), freeAtStart);
    pool.collect();
    EXPECT_EQ(pool.freeBuffered(), freeAtStart);
    expectCountsAddUp(pool);

    // Given back and taken again while listed: the new use is left alone, and marked
    // again (before or after that collection) it is given back once.
    for (bool markedAgainFirst : {false, true}) {
        SCOPED_TRACE(markedAgainFirst);
        Cluster* reused = pool.take(true);
        reused->markConsumed();
        pool.give(reused);
        std::vector<Cluster*> others;
        Cluster* k = nullptr;
        while ((k = pool.take(true)) && k != reused)
            others.push_back(k);
        ASSERT_EQ(k, reused);
        if (!markedAgainFirst) {
            pool.collect();
            EXPECT_EQ(reused->state, CLUSTER_PLAYING);
        }
        const int32_t freeBefore = pool.freeBuffered();
        reused->markConsumed();
        pool.collect();
        EXPECT_EQ(reused->state, CLUSTER_EMPTY);
        EXPECT_EQ(pool.freeBuffered(), freeBefore + 1);
        for (Cluster* o : others)
            pool.give(o);
        EXPECT_EQ(pool.freeBuffered(), freeAtStart);
    }
}

TEST(ClusterPool, MarkedClustersOutliveAResizeAndARecreation)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(2, 16, 1024));
    for (int32_t i = 0; i < 5; ++i)
        pool.take(true)->markConsumed();
    pool.take(false)->markConsumed();
    // The marked ones are destroyed or made free: nothing is left to collect.
    ASSERT_EQ(pool.resize(20, 2048), 1);
    pool.collect();
    EXPECT_EQ(pool.freeBuffered(), 18);
    EXPECT_EQ(pool.freeBufferless(), 2007);
    expectCountsAddUp(pool);
    pool.take(true)->markConsumed();
    ASSERT_TRUE(pool.create(2, 16, 1024));
    pool.collect();
    EXPECT_EQ(pool.freeBuffered(), 14);
    EXPECT_EQ(pool.freeBufferless(), 2008);
    // Clusters marked after the recreation are collected as usual.
    pool.take(false)->markConsumed();
    pool.collect();
    EXPECT_EQ(pool.freeBufferless(), 2008);
}

TEST(ClusterPool, LateClustersOfStarvedChannelsAreLookedForOnlyWhileAChannelStarves)
{
    struct Case {
        const char* name;
        bool running;
        std::set<int32_t> starved;
        int32_t state;
        int32_t channel;
        bool memory;
        int32_t flags;
        bool given;
    } cases[] = {
        {"loaded, its channel starved", true, {3}, CLUSTER_LOADED, 3, false, 0, true},
        {"loaded, another channel starved", true, {4}, CLUSTER_LOADED, 3, false, 0, false},
        {"loaded, no channel starved", true, {}, CLUSTER_LOADED, 3, false, 0, false},
        {"transport stopped", false, {3}, CLUSTER_LOADED, 3, false, 0, false},
        {"memory based", true, {3}, CLUSTER_LOADED, 3, true, 0, false},
        {"cancelled", true, {3}, CLUSTER_LOADED, 3, false, kClusterCancelled, false},
        {"still queued", true, {3}, CLUSTER_INQUEUE, 3, false, 0, false},
        {"no channel", true, {3}, CLUSTER_LOADED, -1, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engineTakeDiskShortage();
        Channels client;
        client.running = c.running;
        client.starved = c.starved;
        ClusterPool pool;
        pool.setClient(&client);
        ASSERT_TRUE(pool.create(2, 16, 1024));
        Cluster* k = pool.take(true);
        k->state = c.state;
        k->channel = c.channel;
        k->memoryBased = c.memory;
        k->flags = c.flags;
        pool.collect();
        EXPECT_EQ(k->state, c.given ? int32_t(CLUSTER_EMPTY) : c.state);
        EXPECT_EQ(client.refills, c.given ? std::vector<int32_t>{3} : std::vector<int32_t>{});
        EXPECT_EQ(engineTakeDiskShortage(), c.given);
        // No cluster is asked about unless some channel starves while the transport runs.
        if (c.starved.empty() || !c.running) {
            EXPECT_EQ(client.starvedAsked, 0);
        }
        pool.setClient(nullptr);
    }

    // A read that comes in after a collection found its channel starved is still caught.
    Channels client;
    client.starved = {2};
    ClusterPool pool;
    pool.setClient(&client);
    ASSERT_TRUE(pool.create(2, 16, 1024));
    Cluster* late = pool.take(true);
    late->state = CLUSTER_READING;
    late->channel = 2;
    pool.collect();
    EXPECT_EQ(late->state, CLUSTER_READING);
    late->state = CLUSTER_LOADED;
    pool.collect();
    EXPECT_EQ(late->state, CLUSTER_EMPTY);
    EXPECT_EQ(client.refills, std::vector<int32_t>{2});
    engineTakeDiskShortage();
    pool.setClient(nullptr);
}

TEST(ClusterPool, ClustersMarkedWhileTheCollectionRunsAreCollectedByTheNextOne)
{
    // Four threads mark clusters as the render split's workers would, while this one
    // collects without pause: each marks half its clusters, waits for a collection after
    // every thread got there, and marks the rest. One collection after they are done
    // leaves nothing out and gives nothing back twice.
    ClusterPool pool;
    ASSERT_TRUE(pool.create(4, 16, 1024));
    const int32_t freeBuffered = pool.freeBuffered();
    std::vector<Cluster*> taken;
    while (Cluster* k = pool.take(false))
        taken.push_back(k);
    while (Cluster* k = pool.take(true))
        taken.push_back(k);
    constexpr int32_t kMarkers = 4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::latch start(kMarkers + 1);
    std::atomic<int32_t> halfway{0};
    std::atomic<int32_t> collectedAfterHalfway{0};
    std::atomic<int32_t> done{0};
    std::vector<std::thread> markers;
    for (int32_t m = 0; m < kMarkers; ++m) {
        markers.emplace_back([&, m] {
            start.arrive_and_wait();
            const size_t half = taken.size() / 2;
            for (size_t i = size_t(m); i < half; i += kMarkers)
                taken[i]->markConsumed();
            halfway.fetch_add(1);
            while (collectedAfterHalfway.load() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            for (size_t i = half + size_t(m); i < taken.size(); i += kMarkers)
                taken[i]->markConsumed();
            done.fetch_add(1);
        });
    }
    start.arrive_and_wait();
    while (done.load() < kMarkers && std::chrono::steady_clock::now() < deadline) {
        const bool allHalfway = halfway.load() == kMarkers;
        pool.collect();
        if (allHalfway)
            collectedAfterHalfway.fetch_add(1);
    }
    for (std::thread& t : markers)
        t.join();
    ASSERT_GT(collectedAfterHalfway.load(), 0) << "no collection ran between the halves";
    pool.collect();
    for (const Cluster* k : taken)
        ASSERT_EQ(k->state, CLUSTER_EMPTY);
    EXPECT_EQ(pool.freeBufferless(), ClusterPool::kBufferless);
    EXPECT_EQ(pool.freeBuffered(), freeBuffered);
    expectCountsAddUp(pool);
}

TEST(ClusterPool, ResizeRebuildsAtTheNewSizeAndFallsBackWhenMemoryRunsOut)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(4, 20, 1024));
    EXPECT_EQ(pool.resize(20, 1024), 1); // unchanged
    EXPECT_EQ(pool.resize(8, 1024), 1);  // only the surplus goes, never below 16
    EXPECT_EQ(pool.bufferedCount(), 16);
    EXPECT_EQ(pool.resize(40, 2048), 1);
    EXPECT_EQ(pool.bufferedCount(), 40);
    EXPECT_EQ(pool.bufferSize(), 2048);
    EXPECT_EQ(pool.perChannel(), 10);
    EXPECT_EQ(pool.recordReserved(), 2);
    expectCountsAddUp(pool);

    // No memory for buffers of the new size: the old size and count come back.
    for (int32_t size : {4096, 2049}) {
        SCOPED_TRACE(size);
        engineFailAllocationsLargerThan(2048);
        EXPECT_EQ(pool.resize(60, size), 0);
        engineFailAllocationsLargerThan(0);
        engineClearOutOfMemory();
        EXPECT_EQ(pool.bufferSize(), 2048);
        EXPECT_EQ(pool.bufferedCount(), 40);
        EXPECT_EQ(pool.freeBuffered(), 38);
        for (Cluster* c = pool.firstBuffered(); c; c = c->poolNext)
            ASSERT_EQ(c->bufferSize, 2048);
    }
}

TEST(ClusterPool, GrowingForChannelsIsUndoneWhenItCannotGiveThreeAChannel)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(4, 16, 1024));
    EXPECT_EQ(pool.perChannel(), 4);
    EXPECT_EQ(pool.growForChannels(2), 1);
    EXPECT_EQ(pool.bufferedCount(), 24);
    EXPECT_EQ(pool.channels(), 6);

    // Each cluster takes three allocations (record, buffer, request). Two more clusters of
    // the eight wanted still give 8 channels three each: the growth stands.
    engineFailAllocationsAfter(2 * 3);
    EXPECT_EQ(pool.growForChannels(2), 1);
    engineFailAllocationsAfter(-1);
    engineClearOutOfMemory();
    EXPECT_EQ(pool.bufferedCount(), 26);
    EXPECT_EQ(pool.channels(), 8);

    // For 2 more channels 30 are needed: with one more there are fewer than 3 × 10, and
    // the growth is undone.
    const int32_t freeBefore = pool.freeBuffered();
    engineFailAllocationsAfter(3);
    EXPECT_EQ(pool.growForChannels(2), 0);
    engineFailAllocationsAfter(-1);
    engineClearOutOfMemory();
    EXPECT_EQ(pool.bufferedCount(), 26);
    EXPECT_EQ(pool.freeBuffered(), freeBefore);
    EXPECT_EQ(pool.channels(), 8);
    expectCountsAddUp(pool);

    pool.shrinkForChannels(6); // keeps max(4 × 2, 16)
    EXPECT_EQ(pool.bufferedCount(), 16);
    EXPECT_EQ(pool.channels(), 2);
}

TEST(ClusterPool, FramesAndBytes)
{
    struct Case {
        int64_t frames;
        int32_t bits;
        int32_t channels;
        int64_t bytes;
    } cases[] = {{100, 16, 1, 200}, {100, 16, 2, 400}, {100, 24, 2, 600}, {100, 32, 1, 400},
                 {100, 8, 2, 200},  {100, 12, 1, 100}, {0, 24, 1, 0},     {0x7fffffff, 32, 2, 0x7fffffffLL * 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits " << c.channels);
        EXPECT_EQ(framesToBytes(c.frames, c.bits, c.channels), c.bytes);
        EXPECT_EQ(bytesToFrames(c.bytes, c.bits, c.channels), c.frames);
    }
    EXPECT_EQ(bytesToFrames(601, 24, 2), 100); // partial frames are cut off
    for (int32_t kind = 0; kind < kPlayKindCount; ++kind)
        EXPECT_EQ(channelsOfKind(kind), (kind == 3 || kind == 4 || kind == 6 || kind == 8) ? 2 : 1) << kind;

    Cluster& silence = silenceCluster();
    EXPECT_EQ(silence.next, &silence);
    EXPECT_EQ(silence.length, 0x7fffffff);
    EXPECT_EQ(silence.framesLeft, 0x7fffffff);
    EXPECT_EQ(silence.endless, 1);
}

TEST(ClusterPool, DestroyingFreesEveryRecord)
{
    const int32_t before = liveRecords();
    {
        ClusterPool pool;
        ASSERT_TRUE(pool.create(3, 16, 512));
        EXPECT_GT(liveRecords(), before + 2008);
    }
    EXPECT_EQ(liveRecords(), before);
}

}} // namespace
} // namespace lumetra
