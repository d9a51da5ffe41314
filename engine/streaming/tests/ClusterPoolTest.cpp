#include <gtest/gtest.h>

#include "engine/EngineMemory.h"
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

TEST(ClusterPool, CollectGivesBackConsumedClustersAndCancelsQueuedOnes)
{
    ClusterPool pool;
    ASSERT_TRUE(pool.create(2, 16, 1024));
    Cluster* played = pool.take(true);
    Cluster* queued = pool.take(true);
    Cluster* kept = pool.take(true);
    played->state = CLUSTER_LOADED;
    played->flags |= kClusterConsumed;
    queued->state = CLUSTER_INQUEUE;
    queued->flags |= kClusterConsumed;
    kept->state = CLUSTER_LOADED;
    pool.collect();
    EXPECT_EQ(played->state, CLUSTER_EMPTY);
    EXPECT_EQ(queued->state, CLUSTER_INQUEUE);
    EXPECT_TRUE(queued->flags & kClusterCancelled);
    EXPECT_EQ(kept->state, CLUSTER_LOADED);

    // cancelChannel: states 1 to 4 go back, queued and reading ones are marked.
    kept->channel = 3;
    queued->channel = 3;
    queued->flags = 0;
    pool.cancelChannel(3);
    EXPECT_EQ(kept->state, CLUSTER_EMPTY);
    EXPECT_TRUE(queued->flags & kClusterCancelled);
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
