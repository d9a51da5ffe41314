// Building the engine, and the channel pool inside it: the channel count, bus strips, the
// transport's states and the housekeeping step.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/EngineMemory.h"
#include "engine/bus/tests/EngineFixture.h"
#include "engine/channels/Recorder.h"
#include "engine/runtime/EngineRuntime.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using EngineLifecycle = EngineTest;

TEST_F(EngineLifecycle, WithoutADriverTheEngineIsNotBuilt)
{
    // The drivers are offered but none is loaded, and none can be initialised.
    one.failCall(FakeBsioCall::Init);
    EXPECT_FALSE(engineCreate(4, 64, 4096));
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorNoDriver, kEngineErrorNoDriver);
    EXPECT_EQ(channelPool(), nullptr);
    EXPECT_EQ(busEngine(), nullptr);
    EXPECT_EQ(eventRecordPool(), nullptr);
}

TEST_F(EngineLifecycle, CreateAndDestroyLeaveNothingBehind)
{
    const int32_t before = liveRecords();
    build(8);
    EXPECT_EQ(pool().channelCount(), 8);
    EXPECT_EQ(pool().records()->capacity(), 512);
    EXPECT_EQ(eventRecordPool(), pool().records());
    EXPECT_TRUE(bus().isOn());
    EXPECT_TRUE(host().started());
    EXPECT_NE(pool().channel(7)->strip, nullptr);
    EXPECT_EQ(pool().channel(7)->strip->index, 7);
    engineDestroy();
    EXPECT_EQ(channelPool(), nullptr);
    EXPECT_EQ(busEngine(), nullptr);
    EXPECT_EQ(eventRecordPool(), nullptr);
    EXPECT_EQ(audioRecorder(), nullptr);
    EXPECT_FALSE(host().loaded());
    EXPECT_EQ(liveRecords(), before);
    // An empty pool is built too, and takes its first channels later.
    openOne(false);
    ASSERT_TRUE(engineCreate(0, 64, 4096));
    EXPECT_EQ(pool().channelCount(), 0);
    EXPECT_EQ(pool().records(), nullptr);
    ASSERT_TRUE(pool().addChannels(3));
    EXPECT_EQ(pool().channelCount(), 3);
    EXPECT_EQ(pool().records()->capacity(), 512);
}

TEST_F(EngineLifecycle, AnAllocationFailureAnywhereLeavesNothingBuilt)
{
    openOne(false);
    // Fail the n-th engine allocation, for n from the first until creation succeeds.
    bool built = false;
    for (int64_t n = 0; !built && n < 100000; n = n < 40 ? n + 1 : n * 3 / 2) {
        SCOPED_TRACE(n);
        engineErrorFlags().clear();
        engineFailAllocationsAfter(n);
        built = engineCreate(4, 64, 4096);
        engineFailAllocationsAfter(-1);
        if (built)
            break;
        EXPECT_NE(engineErrorFlags().peek() & (kEngineErrorOutOfMemory | kEngineErrorDriver), 0u);
        EXPECT_EQ(channelPool(), nullptr);
        EXPECT_EQ(busEngine(), nullptr);
        EXPECT_FALSE(engineOutOfMemory());
    }
    ASSERT_TRUE(built);
    EXPECT_EQ(pool().channelCount(), 4);
}

TEST_F(EngineLifecycle, TheChannelCountIsCutAt502)
{
    build(500, 48000, 256, 16, 4096);
    EXPECT_TRUE(pool().addChannels(10));
    EXPECT_EQ(pool().channelCount(), 502);
    EXPECT_TRUE(pool().allocatedSet.test(501));
    EXPECT_FALSE(pool().addChannels(1));
    EXPECT_FALSE(pool().addChannels(0));
    EXPECT_EQ(pool().records()->capacity(), 4096);
    pool().removeChannels(1);
    EXPECT_EQ(pool().channelCount(), 501);
    EXPECT_FALSE(pool().allocatedSet.test(501));
    pool().removeChannels(600); // more than there are: all of them
    EXPECT_EQ(pool().channelCount(), 0);
    EXPECT_FALSE(pool().allocatedSet.any());
    pool().removeChannels(0);
    ASSERT_TRUE(pool().addChannels(2));
    EXPECT_EQ(pool().channelCount(), 2);
    EXPECT_EQ(pool().records()->capacity(), 512);
    EXPECT_TRUE(bus().isOn()); // the change put the bus engine back as it was
}

TEST_F(EngineLifecycle, AFailedGrowthRollsBackToTheOldCount)
{
    build(4);
    testing::TempFolder folder;
    const std::string path = folder / "tone.raw";
    testing::writeFile(path, std::string(200000, '\x10'));
    bool grown = false;
    for (int64_t n = 0; !grown && n < 100000; n = n < 30 ? n + 1 : n * 3 / 2) {
        SCOPED_TRACE(n);
        engineFailAllocationsAfter(n);
        grown = pool().addChannels(6);
        engineFailAllocationsAfter(-1);
        if (grown)
            break;
        EXPECT_EQ(pool().channelCount(), 4);
        EXPECT_FALSE(pool().allocatedSet.test(4));
        EXPECT_EQ(pool().records()->capacity(), 512);
        EXPECT_EQ(pool().records()->channels(), 4);
        EXPECT_EQ(pool().clusters().channels(), 4);
        EXPECT_FALSE(engineOutOfMemory());
        EXPECT_TRUE(bus().isOn());
    }
    ASSERT_TRUE(grown);
    EXPECT_EQ(pool().channelCount(), 10);
    EXPECT_EQ(pool().records()->channels(), 10);
    // The grown pool plays.
    script = {};
    for (int32_t c = 0; c < 10; ++c) {
        PlayRequest r;
        r.channel = c;
        r.path = keep(path);
        r.length = 90000;
        r.kind = 2;
        script.push_back(r);
    }
    EXPECT_TRUE(pool().locate(0, all()));
    EXPECT_TRUE(pool().start(nullptr, all(), 0));
    EXPECT_NE(pool().channel(9)->firstCluster, nullptr);
}

TEST_F(EngineLifecycle, BusStripsAreNumberedFrom502AndRenumberedOnInsertAndRemove)
{
    build(2);
    ASSERT_TRUE(pool().addBusStrip(-1));
    ASSERT_TRUE(pool().addBusStrip(-1));
    ChannelStrip* first = pool().busStrip(0);
    ChannelStrip* second = pool().busStrip(1);
    EXPECT_EQ(first->index, 502);
    EXPECT_EQ(second->index, 503);
    // Inserting at 0 moves every strip up.
    ASSERT_TRUE(pool().addBusStrip(0));
    EXPECT_EQ(pool().busStrip(0)->index, 502);
    EXPECT_EQ(first->index, 503);
    EXPECT_EQ(second->index, 504);
    EXPECT_EQ(pool().stripAt(504), second);
    // Each strip has its own input bus, numbered as an external bus.
    EXPECT_NE(pool().busStripBus(1), pool().busStripBus(2));
    EXPECT_GE(pool().busStripBusIndex(1), 128);
    EXPECT_EQ(bus().busBuffer(pool().busStripBusIndex(1)), pool().busStripBus(1));
    EXPECT_EQ(pool().busStripBus(3), nullptr);
    EXPECT_EQ(pool().busStripBusIndex(-1), 0);
    // Out of range.
    EXPECT_FALSE(pool().addBusStrip(5));
    EXPECT_FALSE(pool().addBusStrip(-2));
    EXPECT_FALSE(pool().removeBusStrip(3));
    // Removing the first moves the rest down.
    const int32_t busses = bus().externalBusCount();
    ASSERT_TRUE(pool().removeBusStrip(0));
    EXPECT_EQ(first->index, 502);
    EXPECT_EQ(second->index, 503);
    EXPECT_EQ(bus().externalBusCount(), busses - 1);
    ASSERT_TRUE(pool().removeBusStrip(-1));
    EXPECT_EQ(pool().busStripCount(), 1);
    pool().linkBusStripPair(1, true); // rounds down to the pair 0-1
    EXPECT_TRUE(first->linked);
}

TEST_F(EngineLifecycle, TheBusStripLimitIs256)
{
    build(1);
    for (int32_t i = 0; i < 255; ++i)
        ASSERT_TRUE(pool().addBusStrip(-1)) << i;
    EXPECT_TRUE(pool().addBusStrip(-1));
    EXPECT_EQ(pool().busStripCount(), 256);
    EXPECT_EQ(pool().busStrip(255)->index, 757);
    EXPECT_FALSE(pool().addBusStrip(-1));
    EXPECT_FALSE(pool().addBusStrip(0));
    ASSERT_TRUE(pool().removeBusStrip(0));
    // A strip that can get no input bus is refused.
    while (bus().createExternalBus(nullptr)) {
    }
    EXPECT_FALSE(pool().addBusStrip(-1));
    EXPECT_EQ(pool().busStripCount(), 255);
}

TEST_F(EngineLifecycle, TheTransportMovesOnlyAlongItsStates)
{
    build(2);
    const EngineBitSet set = all();
    auto toIdle = [&] { pool().stop(set, true); };
    auto toCued = [&] {
        toIdle();
        pool().locate(0, set);
    };
    auto toRunning = [&] {
        toCued();
        pool().start(nullptr, set, 0);
    };
    struct Case {
        const char* name;
        std::function<void()> reach;
        std::function<bool()> op;
        bool answer;
        int32_t after;
    } cases[] = {
        {"start while idle", toIdle, [&] { return pool().start(nullptr, set, 0); }, false, kPoolIdle},
        {"start while cued", toCued, [&] { return pool().start(nullptr, set, 0); }, true, kPoolRunning},
        {"start while running", toRunning, [&] { return pool().start(nullptr, set, 0); }, false, kPoolRunning},
        {"stop while idle", toIdle, [&] { return pool().stop(set, false); }, true, kPoolIdle},
        {"stop while cued", toCued, [&] { return pool().stop(set, false); }, true, kPoolCued},
        {"forced stop while cued", toCued, [&] { return pool().stop(set, true); }, true, kPoolIdle},
        {"stop while running", toRunning, [&] { return pool().stop(set, false); }, true, kPoolIdle},
        {"locate while idle", toIdle, [&] { return pool().locate(100, set); }, true, kPoolCued},
        {"locate while running", toRunning, [&] { return pool().locate(100, set); }, true, kPoolCued},
        {"housekeeping while idle", toIdle, [&] { pool().housekeeping(); return true; }, true, kPoolIdle},
        {"housekeeping while cued", toCued, [&] { pool().housekeeping(); return true; }, true, kPoolCued},
        {"housekeeping while running", toRunning, [&] { pool().housekeeping(); return true; }, true, kPoolRunning},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.reach();
        EXPECT_EQ(k.op(), k.answer);
        EXPECT_EQ(pool().state(), k.after);
        EXPECT_EQ(pool().holdCount(), 0);
    }
    // A start answers the cue position; a locate stops the position advancing.
    toCued();
    pool().locate(4800, set);
    int32_t at = -1;
    ASSERT_TRUE(pool().start(&at, set, 0));
    EXPECT_EQ(at, 4800);
    EXPECT_TRUE(pool().activeSet.test(1));
    pool().stop(set, false);
    EXPECT_FALSE(pool().activeSet.test(1));
    EXPECT_TRUE(pool().serviceSet.test(1));
}

TEST_F(EngineLifecycle, HousekeepingWorksOnlyWhenItHoldsThePoolAlone)
{
    build(3);
    testing::TempFolder folder;
    const std::string path = folder / "tone.raw";
    testing::writeFile(path, std::string(960000, '\x10'));
    for (int32_t c = 0; c < 3; ++c) {
        PlayRequest r;
        r.channel = c;
        r.path = keep(path);
        r.length = 480000;
        r.kind = 2;
        script.push_back(r);
    }
    ASSERT_TRUE(pool().locate(0, all()));
    pool().clusters().service();
    PlaybackChannel* c0 = pool().channel(0);
    PlaybackChannel* c1 = pool().channel(1);
    PlaybackChannel* c2 = pool().channel(2);
    const int32_t base = c1->nextSegmentPos;
    ASSERT_EQ(c0->nextSegmentPos, base);
    ASSERT_EQ(c2->nextSegmentPos, base);
    // Channels 0 and 2 one cluster ahead of channel 1.
    c0->scheduleNext();
    c2->scheduleNext();
    const int32_t step = c0->nextSegmentPos - base;
    ASSERT_GT(step, 0);
    ASSERT_EQ(c2->nextSegmentPos, base + step);
    pool().clusters().service();

    // A second hold keeps it out.
    pool().hold();
    pool().housekeeping(base + step + 1);
    EXPECT_EQ(c1->nextSegmentPos, base);
    pool().release();

    // Three fills (one per channel) below base + step + 1: channel 1 first as the one
    // furthest behind, then the tie of all three goes to channel 0, then to channel 1.
    pool().housekeeping(base + step + 1);
    EXPECT_EQ(c1->nextSegmentPos, base + 2 * step);
    EXPECT_EQ(c0->nextSegmentPos, base + 2 * step);
    EXPECT_EQ(c2->nextSegmentPos, base + step);
    EXPECT_EQ(pool().state(), kPoolCued);
    EXPECT_EQ(pool().holdCount(), 0);

    // With the default horizon (cue position + preload) it fills on, unless reads wait.
    pool().clusters().service();
    pool().housekeeping();
    EXPECT_GT(c2->nextSegmentPos, base + step);
    const int32_t waiting = c2->nextSegmentPos;
    pool().housekeeping(); // the reads are still queued: nothing more
    EXPECT_EQ(c2->nextSegmentPos, waiting);
}

TEST_F(EngineLifecycle, ChannelsWithoutARecorderFileCannotRecord)
{
    build(2);
    EngineBitSet set = all();
    EXPECT_FALSE(pool().armChannels(true, set));
    int32_t at = -1;
    pool().setRecording(true, set, &at);
    EXPECT_FALSE(set.any()); // the caller's set is the recording set
    EXPECT_EQ(at, -1);
    EXPECT_EQ(pool().holdCount(), 0);
}

TEST_F(EngineLifecycle, PauseAndChangeHoldThePool)
{
    build(2);
    pool().pauseHousekeeping();
    EXPECT_TRUE(pool().housekeepingPaused());
    EXPECT_EQ(pool().holdCount(), 1);
    pool().resumeHousekeeping();
    EXPECT_EQ(pool().holdCount(), 0);
    pool().release(); // never below 0
    EXPECT_EQ(pool().holdCount(), 0);
    pool().beginChange();
    EXPECT_FALSE(bus().isOn());
    pool().endChange();
    EXPECT_TRUE(bus().isOn());
    EXPECT_EQ(pool().configureDiskQueue(40, 8192), 1);
    EXPECT_EQ(pool().clusters().bufferSize(), 8192);
}

// Engine memory is zeroed and aligned for vector loads at every size, from the heap below
// the mapped sizes and mapped from the system from 64 KiB on (one below, at, one above),
// every byte writable; freeing each leaves nothing behind (the sanitizers tell).
TEST(EngineMemory, BlocksAreZeroedAndAlignedOnBothSidesOfTheMappedSize)
{
    constexpr size_t kMapped = size_t(64) << 10;
    for (const size_t size : {size_t(1), size_t(63), size_t(64), size_t(65), kMapped - 1, kMapped, kMapped + 1,
                              size_t(3) << 20}) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 2; ++round) { // the second from memory the first gave back
            auto* p = static_cast<uint8_t*>(engineAlloc(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
            size_t nonZero = 0;
            for (size_t i = 0; i < size; ++i)
                nonZero += p[i] != 0;
            EXPECT_EQ(nonZero, 0u);
            std::memset(p, 0xA5, size);
            engineFree(p);
        }
    }
    engineFree(nullptr);
}

}} // namespace
} // namespace lumetra
