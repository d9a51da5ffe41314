#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "engine/EngineStatus.h"
#include "engine/channels/tests/ChannelTestSupport.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kBlock = 256;

class Channels : public ::testing::Test {
protected:
    void SetUp() override { build(4, 64, 4096); }
    void TearDown() override
    {
        pool.clusters().service();
        pool.destroy();
    }

    void build(int32_t channels, int32_t buffers, int32_t bufferSize)
    {
        engineTakeDiskShortage();
        pool.destroy();
        ChannelPool::Setup setup;
        setup.channels = channels;
        setup.buffers = buffers;
        setup.bufferSize = bufferSize;
        setup.sampleRate = 44100.0;
        setup.blockSize = kBlock;
        setup.outputLatency = 0;
        pool.setStrip(&strip);
        pool.setRecorder(&recorder);
        pool.setInputMonitor(&monitor);
        pool.setAutomation(&automation);
        ASSERT_TRUE(pool.create(setup));
        feeder.pool = &pool;
        pool.setFeeder(&ScriptedFeeder::feed);
    }

    // A 16-bit mono file whose sample n holds n (mod 32768), `frames` long, behind a
    // header of `header` bytes.
    std::string file16(int32_t frames, int32_t header = 0)
    {
        std::string bytes(size_t(header), '\x55');
        for (int32_t n = 0; n < frames; ++n) {
            const uint16_t v = uint16_t(n & 0x7fff);
            bytes.push_back(char(v >> 8));
            bytes.push_back(char(v & 0xff));
        }
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string path = folder / ("f" + std::to_string(files++) + ".raw");
#pragma GCC diagnostic pop
        testing::writeFile(path, bytes);
        return path;
    }

    PlayRequest fileRequest(int32_t channel, const std::string& path, int32_t start, int32_t length,
                            int32_t kind = 2, int32_t header = 0)
    {
        PlayRequest r;
        r.path = feeder.keep(path);
        r.channel = channel;
        r.start = start;
        r.length = length;
        r.kind = kind;
        r.bits = 16;
        r.dataOffset = header;
        return r;
    }

    // The 16-bit big-endian sample at the cluster's read pointer plus `frame`.
    static int32_t sampleAt(const Cluster* c, int32_t frame)
    {
        const uint8_t* p = c->readPtr + frame * 2;
        return p[0] << 8 | p[1];
    }

    int32_t chainLength(const PlaybackChannel* c) const
    {
        int32_t n = 0;
        for (const Cluster* k = c->firstCluster; k && k != &silenceCluster(); k = k->next)
            ++n;
        return n;
    }

    void playFrom(int32_t position)
    {
        EngineBitSet set(pool.channelCount());
        for (int32_t i = 0; i < pool.channelCount(); ++i)
            set.set(i);
        pool.locate(position, set);
        pool.clusters().service();
        ASSERT_TRUE(pool.start(nullptr, set, 0));
    }

    testing::TempFolder folder;
    int32_t files = 0;
    RecordingStrip strip;
    CountingAutomation automation;
    FakeRecorder recorder;
    FakeInputMonitor monitor;
    ScriptedFeeder feeder;
    ChannelPool pool;
};

TEST_F(Channels, ACueSchedulesAQuarterSecondInAtMostTwentyClusters)
{
    struct Case {
        int32_t bufferSize;
        int32_t buffers;
        int32_t clusters;
    } cases[] = {
        {4096, 64, 6},  // 2048 frames each: 6 reach 11025
        {512, 64, 20},  // 256 frames each: 44 would be needed, 20 are made
        {512, 16, 14},  // 16 buffered, 2 for recording: the free ones run out first
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bufferSize);
        build(1, k.buffers, k.bufferSize);
        feeder.requests = {fileRequest(0, file16(44100), 0, 44100)};
        PlaybackChannel* c = pool.channel(0);
        EXPECT_EQ(c->cue(0), 1);
        EXPECT_EQ(chainLength(c), k.clusters);
        EXPECT_EQ(c->cuePos, 0);
        EXPECT_TRUE(c->cued);
        EXPECT_EQ(c->reservedClusters, 0);
        pool.clusters().service();
    }
}

TEST_F(Channels, ChannelTimingsFollowTheSampleRate)
{
    for (double rate : {44100.0, 48000.0, 44100.5, 22050.75}) {
        SCOPED_TRACE(rate);
        ChannelPool other;
        ChannelPool::Setup setup;
        setup.channels = 1;
        setup.buffers = 16;
        setup.bufferSize = 512;
        setup.sampleRate = rate;
        other.setStrip(&strip);
        ASSERT_TRUE(other.create(setup));
        EXPECT_EQ(other.channel(0)->aheadThreshold, int32_t(2 * rate) & ~1);
        EXPECT_EQ(other.channel(0)->aheadThreshold % 2, 0);
        EXPECT_EQ(other.channel(0)->lookAhead, int32_t(4 * rate));
        EXPECT_EQ(other.current(0), &silenceCluster());
        EXPECT_EQ(other.channel(0)->tag, fourcc("ATrk"));
    }
}

TEST_F(Channels, ReadsStartOnABlockBoundaryAndPlayFromPastTheLeadIn)
{
    // The data begins 100 bytes into the file: the read starts at 0 and the cluster plays
    // from 100 bytes into its buffer.
    feeder.requests = {fileRequest(0, file16(20000, 100), 0, 20000, 2, 100)};
    PlaybackChannel* c = pool.channel(0);
    c->cue(0);
    pool.clusters().service();
    Cluster* head = c->firstCluster;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->filePos, 0);
    EXPECT_EQ(head->readPtr, head->buffer + 100);
    EXPECT_EQ(head->transferBytes, 4096);
    // 3996 bytes fit behind the lead-in: 1998 frames.
    EXPECT_EQ(head->length, 1998);
    EXPECT_EQ(head->bytesLeft, 3996);
    EXPECT_EQ(head->state, CLUSTER_LOADED);
    EXPECT_EQ(sampleAt(head, 0), 0);
    EXPECT_EQ(sampleAt(head, 1997), 1997);
    // The next one starts where this one ended, at byte 4096: on a boundary.
    Cluster* second = head->next;
    EXPECT_EQ(second->startPos, 1998);
    EXPECT_EQ(second->filePos, 4096);
    EXPECT_EQ(second->readPtr, second->buffer);
    EXPECT_EQ(second->length, 2048);
    EXPECT_EQ(sampleAt(second, 0), 1998);
    EXPECT_EQ(c->loadedEnd, c->lastCluster.load()->startPos + c->lastCluster.load()->length);
}

TEST_F(Channels, AShortRequestIsReadInWholeBlocks)
{
    // 300 frames from frame 10: 600 bytes from byte 20, read as 1024 bytes from 0.
    PlayRequest r = fileRequest(0, file16(1000), 0, 300);
    r.offset = 10;
    feeder.requests = {r};
    PlaybackChannel* c = pool.channel(0);
    c->cue(0);
    pool.clusters().service();
    Cluster* head = c->firstCluster;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->filePos, 0);
    EXPECT_EQ(head->transferBytes, 1024);
    EXPECT_EQ(head->length, 300);
    EXPECT_EQ(sampleAt(head, 0), 10);
    EXPECT_EQ(sampleAt(head, 299), 309);
    EXPECT_EQ(c->nextSegmentPos, kNoMoreAudio); // nothing after the request
}

TEST_F(Channels, AFileCutShortPlaysSilenceAfterItsEnd)
{
    // The request claims 3000 frames; the file has 1000.
    feeder.requests = {fileRequest(0, file16(1000), 0, 3000)};
    PlaybackChannel* c = pool.channel(0);
    std::vector<Cluster*> all;
    c->cue(0);
    for (Cluster* k = pool.clusters().firstBuffered(); k; k = k->poolNext)
        std::fill(k->buffer, k->buffer + k->bufferSize, uint8_t(0x77));
    pool.clusters().service();
    Cluster* head = c->firstCluster;
    EXPECT_EQ(pool.clusters().status(), 0u);
    EXPECT_EQ(sampleAt(head, 999), 999);
    for (int32_t f = 1000; f < head->length; ++f)
        ASSERT_EQ(sampleAt(head, f), 0) << f;
    for (Cluster* k = head->next; k != &silenceCluster(); k = k->next)
        for (int32_t f = 0; f < k->length; ++f)
            ASSERT_EQ(sampleAt(k, f), 0) << f;
}

TEST_F(Channels, ASourceOfTheOtherWidthPlaysAsSilenceForItsLength)
{
    // A stereo file on a single channel, and a mono file on a pair master.
    feeder.requests = {fileRequest(0, file16(5000), 0, 2000, 4), fileRequest(2, file16(5000), 0, 2000, 2)};
    pool.channel(2)->setStereoPair(true);
    pool.channel(3)->setStereoPair(true);
    for (int32_t index : {0, 2}) {
        SCOPED_TRACE(index);
        PlaybackChannel* c = pool.channel(index);
        c->cue(0);
        Cluster* head = c->firstCluster;
        ASSERT_NE(head, nullptr);
        EXPECT_FALSE(head->hasBuffer());
        EXPECT_EQ(head->startPos, 0);
        EXPECT_EQ(head->length, 2000);
        EXPECT_EQ(head->readPtr, nullptr);
        EXPECT_EQ(c->openFile, nullptr);
    }
    EXPECT_EQ(pool.channel(3)->nextSegmentPos, kNoMoreAudio); // the slave follows its master
}

TEST_F(Channels, ABrokenChainReportsOneShortageAndRestartsTheChannel)
{
    feeder.requests = {fileRequest(0, file16(40000), 0, 40000)};
    PlaybackChannel* c = pool.channel(0);
    c->cue(0);
    pool.clusters().service();
    EXPECT_FALSE(engineTakeDiskShortage());
    c->lastCluster.load()->markConsumed(); // played out before its successor came
    EXPECT_EQ(c->scheduleOne(), kNoMoreAudio);
    EXPECT_TRUE(c->refillPending);
    EXPECT_TRUE(engineTakeDiskShortage());
    EXPECT_FALSE(engineTakeDiskShortage());
    pool.clusters().service();
    EXPECT_FALSE(engineTakeDiskShortage());
}

TEST_F(Channels, ALoadedClusterOfAChannelThatRanOutIsGivenBackAndTheChannelRefills)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000), fileRequest(1, file16(60000), 0, 60000)};
    playFrom(0);
    pool.clusters().service();
    auto loadedOf = [&](int32_t channel) {
        int32_t n = 0;
        for (const Cluster* k = pool.clusters().firstBuffered(); k; k = k->poolNext)
            n += k->state == CLUSTER_LOADED && k->channel == channel;
        return n;
    };
    ASSERT_GT(loadedOf(0), 0);
    ASSERT_GT(loadedOf(1), 0);
    // Nothing starves: the collection leaves every loaded cluster alone.
    pool.clusters().collect();
    EXPECT_FALSE(pool.channel(0)->refillPending);
    EXPECT_FALSE(engineTakeDiskShortage());
    // Channel 0 plays the silence placeholder while its clusters are loaded.
    pool.setCurrent(0, &silenceCluster());
    pool.clusters().collect();
    EXPECT_TRUE(pool.channel(0)->refillPending);
    EXPECT_FALSE(pool.channel(1)->refillPending);
    EXPECT_TRUE(engineTakeDiskShortage());
    EXPECT_EQ(loadedOf(0), 0);
    EXPECT_GT(loadedOf(1), 0);
}

TEST_F(Channels, AMemoryStreamIsPlayedInPlace)
{
    std::vector<uint8_t> memory(4000);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = uint8_t(i);
    uint32_t state = 0;
    PlayRequest r;
    r.channel = 0;
    r.start = 100;
    r.length = 1000;
    r.kind = 2;
    r.bits = 16;
    r.memory = memory.data();
    r.memoryState = &state;
    r.releaseMemory = 1;
    r.dataOffset = 8;
    feeder.requests = {r};
    PlaybackChannel* c = pool.channel(0);
    c->cue(300); // inside the request: 800 frames from frame 200
    Cluster* head = c->firstCluster;
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->memoryBased);
    EXPECT_EQ(head->state, CLUSTER_LOADED);
    EXPECT_EQ(head->readPtr, memory.data() + 8 + 400);
    EXPECT_EQ(head->length, 800);
    EXPECT_EQ(c->loadedEnd, 1100);
    pool.clusters().give(head);
    EXPECT_EQ(state & 1u, 1u);
}

TEST_F(Channels, ALateStartTrimsTheHeadToTheSample)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
    playFrom(0);
    PlaybackChannel* c = pool.channel(0);
    pool.setPosition(1000);
    c->recue(0);
    // Re-cued 8 blocks past the play position, with urgent disk requests.
    const int32_t target = 1000 + 8 * kBlock;
    EXPECT_EQ(c->cuePos, target);
    EXPECT_TRUE(c->waitForStart);
    EXPECT_TRUE(c->installed);
    pool.clusters().service();

    // The block after the stop renders its tail and moves the streams on by a block.
    strip.renders[0] = 0;
    pool.processChannels(kBlock);
    EXPECT_EQ(strip.fades[0], 1);
    Cluster* head = c->firstCluster;
    const int32_t start = head->startPos;
    EXPECT_EQ(start, target + kBlock);
    EXPECT_EQ(sampleAt(head, 0), start);

    // Before the head's start nothing plays.
    pool.setPosition(start - 10);
    pool.processChannels(kBlock);
    EXPECT_EQ(strip.renders[0], 0);
    EXPECT_FALSE(c->playing);

    // 37 samples past it: the head starts there, its data 37 frames in.
    pool.setPosition(start + 37);
    const int32_t lengthBefore = head->length;
    pool.processChannels(kBlock);
    EXPECT_TRUE(c->playing);
    EXPECT_FALSE(c->waitForStart);
    EXPECT_EQ(strip.renders[0], 1);
    EXPECT_EQ(head->startPos, start + 37);
    EXPECT_EQ(head->length, lengthBefore - 37);
    EXPECT_EQ(sampleAt(head, 0), start + 37);
    EXPECT_EQ(pool.holdCount(), 0);
}

TEST_F(Channels, ALateStartPastTheHeadMovesToTheClusterThatHoldsThePosition)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
    playFrom(0);
    PlaybackChannel* c = pool.channel(0);
    c->recue(0);
    pool.clusters().service();
    pool.processChannels(kBlock);
    Cluster* head = c->firstCluster;
    const int32_t now = head->startPos + head->length + 5;
    pool.setPosition(now);
    pool.processChannels(kBlock);
    EXPECT_TRUE(head->flags & kClusterConsumed);
    EXPECT_EQ(c->firstCluster, head->next);
    EXPECT_EQ(pool.current(0), head->next);
    EXPECT_EQ(sampleAt(c->firstCluster, 0), now);
    // While the housekeeping holds the pool, the trim waits.
    c->recue(0);
    pool.clusters().service();
    pool.processChannels(kBlock);
    pool.setPosition(c->firstCluster.load()->startPos + 3);
    pool.hold();
    pool.processChannels(kBlock);
    EXPECT_FALSE(c->playing);
    pool.release();
    pool.processChannels(kBlock);
    EXPECT_TRUE(c->playing);
}

TEST_F(Channels, LinkingAndUnlinkingAPair)
{
    PlaybackChannel* master = pool.channel(2);
    PlaybackChannel* slave = pool.channel(3);
    master->setStereoPair(true);
    slave->setStereoPair(true);
    EXPECT_TRUE(master->stereoPair);
    EXPECT_FALSE(master->pairSlave);
    EXPECT_TRUE(slave->pairSlave);
    EXPECT_FALSE(pool.serviceSet.test(3));
    EXPECT_FALSE(slave->refillPending);
    EXPECT_TRUE(master->refillPending);
    EXPECT_TRUE(strip.pairFlag[3]);
    // A slave does nothing by itself.
    EXPECT_EQ(slave->cue(0), 1);
    EXPECT_FALSE(slave->cued);

    slave->setStereoPair(false);
    EXPECT_FALSE(slave->stereoPair);
    EXPECT_FALSE(slave->pairSlave);
    EXPECT_TRUE(slave->refillPending); // its own refill
    EXPECT_FALSE(strip.pairFlag[3]);
}

TEST_F(Channels, PrefetchedEndStopsAtTheFirstClusterNotYetLoaded)
{
    feeder.requests = {fileRequest(0, file16(40000), 0, 40000)};
    PlaybackChannel* c = pool.channel(0);
    c->cue(0);
    EXPECT_EQ(c->prefetchedEnd(), 0); // nothing read yet
    pool.clusters().service();
    EXPECT_EQ(c->prefetchedEnd(), c->lastCluster.load()->startPos + c->lastCluster.load()->length);

    // Monitoring and armed channels answer "no more audio".
    c->setMonitor(true);
    EXPECT_EQ(c->prefetchedEnd(), kNoMoreAudio);
    c->setMonitor(false);
    EXPECT_EQ(c->inputMode, kInputPlay);
    EXPECT_EQ(pool.channel(1)->setRecordArm(true), 1);
    EXPECT_EQ(pool.channel(1)->inputMode, kInputArmed);
    EXPECT_EQ(pool.channel(1)->prefetchedEnd(), kNoMoreAudio);
    EXPECT_EQ(pool.channel(1)->setRecordArm(false), 1);
    EXPECT_EQ(pool.channel(1)->inputMode, kInputPlay);
}

TEST_F(Channels, InputModesChangeOnlyWhenTheirServicesAgree)
{
    PlaybackChannel* c = pool.channel(0);
    monitor.refuse = true;
    EXPECT_EQ(c->setMonitor(true), 0);
    EXPECT_EQ(c->inputMode, kInputPlay);
    monitor.refuse = false;
    EXPECT_EQ(c->setMonitor(true), 1);
    EXPECT_EQ(c->inputMode, kInputMonitor);
    EXPECT_TRUE(monitor.bits[0]);
    EXPECT_EQ(monitor.routed.back(), 0);
    EXPECT_EQ(c->setRecordArm(true), 1);
    EXPECT_EQ(c->inputMode, kInputMonitorArmed);
    EXPECT_EQ(c->setMonitor(false), 1);
    EXPECT_EQ(c->inputMode, kInputArmed);

    recorder.withFile = false;
    EXPECT_EQ(pool.channel(1)->setRecordArm(true), 0);
    EXPECT_EQ(pool.channel(1)->inputMode, kInputPlay);
}

TEST_F(Channels, HousekeepingKeepsTheRunningChannelsSupplied)
{
    feeder.requests = {fileRequest(0, file16(300000), 0, 300000), fileRequest(1, file16(300000), 0, 300000)};
    playFrom(0);
    const int32_t before0 = pool.channel(0)->nextSegmentPos;
    const int32_t before1 = pool.channel(1)->nextSegmentPos;
    pool.housekeeping();
    EXPECT_GT(pool.channel(0)->nextSegmentPos, before0);
    EXPECT_GT(pool.channel(1)->nextSegmentPos, before1);
    EXPECT_EQ(pool.state(), kPoolRunning);
    // Behind a busy disk queue nothing is scheduled.
    const int32_t now0 = pool.channel(0)->nextSegmentPos;
    pool.housekeeping();
    EXPECT_EQ(pool.channel(0)->nextSegmentPos, now0);
    pool.clusters().service();
    pool.housekeeping();
    EXPECT_GT(pool.channel(0)->nextSegmentPos, now0);
}

TEST_F(Channels, ProcessingAdvancesTheAutomationAndStopsAtTheAbortFlag)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000), fileRequest(1, file16(60000), 0, 60000)};
    playFrom(0);
    pool.processChannels(kBlock);
    EXPECT_EQ(automation.advances, 1);
    EXPECT_EQ(strip.renders[0], 1);
    EXPECT_EQ(strip.renders[1], 1);
    pool.abort = 1;
    Cluster* current1 = pool.current(1);
    const int32_t left = current1->framesLeft;
    pool.processChannels(kBlock);
    EXPECT_EQ(automation.advances, 2);
    EXPECT_EQ(strip.renders[0], 2);
    EXPECT_EQ(strip.renders[1], 1);                 // only advanced
    EXPECT_EQ(current1->framesLeft, left - kBlock); // by one block
    pool.abort = 0;

    // Skipping past a cluster's end marks it consumed and moves to the next.
    Cluster* c0 = pool.current(0);
    pool.skipSamples(c0->framesLeft + 10, 0);
    EXPECT_TRUE(c0->flags & kClusterConsumed);
    EXPECT_EQ(pool.current(0), c0->next);
    EXPECT_EQ(pool.current(0)->framesLeft, pool.current(0)->length - 10);
    EXPECT_EQ(automation.advances, 3);
}

TEST_F(Channels, ABlockThatStartsWhileAStopIsUnderWayLeavesTheChannelsAlone)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
    playFrom(0);
    pool.processChannels(kBlock);
    ASSERT_EQ(strip.renders[0], 1);
    Cluster* current = pool.current(0);
    const int32_t left = current->framesLeft;
    // The stop's own thread changes the channels from here on: the block neither renders
    // nor advances them.
    pool.setState(kPoolStopping);
    pool.processChannels(kBlock);
    EXPECT_EQ(strip.renders[0], 1);
    EXPECT_EQ(automation.advances, 1);
    EXPECT_EQ(pool.current(0), current);
    EXPECT_EQ(current->framesLeft, left);
    pool.setState(kPoolRunning);
    pool.processChannels(kBlock);
    EXPECT_EQ(strip.renders[0], 2);
}

// The housekeeping thread's step may be inside the feeder when a stop comes: it waits for the
// step before it empties the event list the step walks.
struct GatedFeed {
    static int32_t feed(int32_t from, int32_t to, uint32_t channel)
    {
        entered.store(true);
        while (!open.load())
            std::this_thread::yield();
        return ScriptedFeeder::feed(from, to, channel);
    }
    static inline std::atomic<bool> entered{false};
    static inline std::atomic<bool> open{false};
};

TEST_F(Channels, StopsWaitForTheHousekeepingStepUnderWay)
{
    struct Case {
        const char* name;
        void (*stop)(ChannelPool& pool);
    } cases[] = {
        {"a stop of every channel",
         [](ChannelPool& pool) {
             EngineBitSet all(pool.channelCount());
             for (int32_t i = 0; i < pool.channelCount(); ++i)
                 all.set(i);
             pool.stop(all, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
        pool.setFeeder(&ScriptedFeeder::feed);
        playFrom(0);
        GatedFeed::entered = false;
        GatedFeed::open = false;
        pool.setFeeder(&GatedFeed::feed);
        std::thread housekeeper([&] { pool.housekeeping(); });
        while (!GatedFeed::entered.load())
            std::this_thread::yield();
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            c.stop(pool);
            stopped.store(true);
        });
        // The stop holds the pool, then finds the step: while the step is held in the
        // feeder, the stop must not get through.
        const auto held = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pool.holdCount() < 2 && !stopped.load() && std::chrono::steady_clock::now() < held)
            std::this_thread::yield();
        bool stoppedDuringStep = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until && !stoppedDuringStep)
            stoppedDuringStep = stopped.load();
        GatedFeed::open = true;
        housekeeper.join();
        stopper.join();
        EXPECT_FALSE(stoppedDuringStep);
        EXPECT_TRUE(stopped.load());
        EXPECT_EQ(pool.holdCount(), 0);
        EXPECT_FALSE(pool.channel(0)->cued);
        EXPECT_EQ(pool.channel(0)->events.count(), 0);
        EXPECT_EQ(pool.records()->freeCount(), pool.records()->capacity());
        pool.stopAll(true);
        pool.clusters().service();
    }
    pool.setFeeder(&ScriptedFeeder::feed);
}

// The disk thread's report that a channel's file could not be opened, while a step is inside
// the feeder, neither waits for the step (a holder of the channels may be waiting for the disk
// thread) nor changes the lists the step walks: the next step stops the channel.
TEST_F(Channels, AFailedOpenReportedDuringAStepIsLeftToTheNextStep)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
    pool.setFeeder(&ScriptedFeeder::feed);
    playFrom(0);
    GatedFeed::entered = false;
    GatedFeed::open = false;
    pool.setFeeder(&GatedFeed::feed);
    std::thread housekeeper([&] { pool.housekeeping(); });
    while (!GatedFeed::entered.load())
        std::this_thread::yield();
    const int32_t events = pool.channel(0)->events.count();
    pool.channelFileFailed(0); // returns with the step still held in the feeder
    EXPECT_TRUE(pool.channel(0)->cued);
    EXPECT_EQ(pool.channel(0)->events.count(), events);
    EXPECT_TRUE(pool.fileFailuresPending());
    GatedFeed::open = true;
    housekeeper.join();
    pool.setFeeder(&ScriptedFeeder::feed);
    pool.housekeeping();
    EXPECT_FALSE(pool.fileFailuresPending());
    EXPECT_FALSE(pool.channel(0)->cued);
    EXPECT_FALSE(pool.activeSet.test(0));
    EXPECT_EQ(pool.channel(0)->events.count(), 0);
    EXPECT_EQ(pool.holdCount(), 0);
    pool.stopAll(true);
    pool.clusters().service();
    EXPECT_EQ(pool.records()->freeCount(), pool.records()->capacity());
}

// However long a step stays in the feeder (here longer than the 3 s after which a holder once
// went ahead regardless), a stop and a request handed in from another thread wait for it:
// going ahead would change the list the step is walking.
TEST_F(Channels, AStepThatStaysInTheFeederHoldsEveryChangeBackUntilItEnds)
{
    struct Case {
        const char* name;
        void (*change)(ChannelPool& pool, const PlayRequest& request);
    } cases[] = {
        {"a stop of every channel",
         [](ChannelPool& pool, const PlayRequest&) {
             EngineBitSet all(pool.channelCount());
             for (int32_t i = 0; i < pool.channelCount(); ++i)
                 all.set(i);
             pool.stop(all, true);
         }},
        {"a play request from another thread",
         [](ChannelPool& pool, const PlayRequest& request) { pool.queuePlayRequest(0, request); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
        pool.setFeeder(&ScriptedFeeder::feed);
        playFrom(0);
        const PlayRequest later = fileRequest(0, file16(4000), 300000, 4000);
        GatedFeed::entered = false;
        GatedFeed::open = false;
        pool.setFeeder(&GatedFeed::feed);
        std::thread housekeeper([&] { pool.housekeeping(); });
        while (!GatedFeed::entered.load())
            std::this_thread::yield();
        std::atomic<bool> changed{false};
        std::thread changer([&] {
            c.change(pool, later);
            changed.store(true);
        });
        const auto held = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pool.holdCount() < 2 && !changed.load() && std::chrono::steady_clock::now() < held)
            std::this_thread::yield();
        // Watched for longer than the old limit: the change is still waiting at the end.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
        bool changedDuringStep = false;
        while (std::chrono::steady_clock::now() < until && !changedDuringStep) {
            changedDuringStep = changed.load();
            std::this_thread::yield();
        }
        GatedFeed::open = true;
        housekeeper.join();
        changer.join();
        EXPECT_FALSE(changedDuringStep);
        EXPECT_TRUE(changed.load());
        EXPECT_EQ(pool.holdCount(), 0);
        const ChannelEventList& list = pool.channel(0)->events;
        int32_t backward = 0;
        for (const PlayEvent* e = list.tail()->previous; e && e != list.head(); e = e->previous)
            ++backward;
        EXPECT_EQ(backward, list.count());
        pool.stopAll(true);
        pool.clusters().service();
        EXPECT_EQ(pool.records()->freeCount(), pool.records()->capacity());
    }
    pool.setFeeder(&ScriptedFeeder::feed);
}

// A feeder asked inside a step that cannot answer without waiting (its lock's holder may be
// waiting for the step) says it is busy: the channel keeps wanting its material, which the
// next step asks for again, where an empty answer ends the channel's audio.
struct BusyOnceFeed {
    static int32_t feed(int32_t from, int32_t to, uint32_t channel)
    {
        insideStep.store(ChannelPool::inHousekeepingStep());
        if (busyAnswers.load() > 0) {
            busyAnswers.fetch_sub(1);
            return kFeederBusy;
        }
        return ScriptedFeeder::feed(from, to, channel);
    }
    static inline std::atomic<int32_t> busyAnswers{0};
    static inline std::atomic<bool> insideStep{false};
};

TEST_F(Channels, AFeederBusyInAStepIsAskedAgainByTheNextStep)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 20000), fileRequest(0, file16(60000), 20000, 40000)};
    pool.setFeeder(&ScriptedFeeder::feed);
    playFrom(0);
    pool.clusters().service();
    PlaybackChannel* c = pool.channel(0);
    const int32_t before = c->nextSegmentPos;
    ASSERT_LT(before, kNoMoreAudio);
    // The lists hold what the cue asked for; the next step's question finds the feeder busy.
    c->events.reset();
    c->events.endPosition = before;
    BusyOnceFeed::busyAnswers = 1;
    pool.setFeeder(&BusyOnceFeed::feed);
    pool.housekeeping();
    EXPECT_TRUE(BusyOnceFeed::insideStep.load());
    EXPECT_EQ(c->nextSegmentPos, before) << "a busy feeder must not end the channel";
    pool.clusters().service();
    pool.housekeeping();
    EXPECT_GT(c->nextSegmentPos, before);
    EXPECT_LT(c->nextSegmentPos, kNoMoreAudio);
    EXPECT_FALSE(ChannelPool::inHousekeepingStep());
    pool.setFeeder(&ScriptedFeeder::feed);
    pool.stopAll(true);
    pool.clusters().service();
}

// An offline render steps the paused pool itself. A thread that holds the pool out of step
// (the application changing a channel) found no step when it came and may be changing the
// lists: the render's step waits until it lets go.
TEST_F(Channels, APausedPoolsStepWaitsForAHolderOutOfStep)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
    pool.setFeeder(&ScriptedFeeder::feed);
    EngineBitSet all(pool.channelCount());
    for (int32_t i = 0; i < pool.channelCount(); ++i)
        all.set(i);
    pool.locate(0, all);
    pool.pauseHousekeeping();
    std::atomic<bool> stepped{false};
    std::thread render;
    bool steppedWhileHeld = false;
    {
        const ChannelPool::OutOfStepHold held = pool.holdOutOfStep();
        render = std::thread([&] {
            pool.pausedHousekeeping(2 * 44100);
            stepped.store(true);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until && !steppedWhileHeld)
            steppedWhileHeld = stepped.load();
    }
    render.join();
    EXPECT_FALSE(steppedWhileHeld);
    EXPECT_TRUE(stepped.load());
    pool.resumeHousekeeping();
    EXPECT_EQ(pool.holdCount(), 0);
    pool.stopAll(true);
    pool.clusters().service();
}

// Walked both ways, the event list of each of the first `channels` channels is one chain
// that holds as many events as it counts.
void expectWholeLists(ChannelPool& pool, int32_t channels)
{
    for (int32_t c = 0; c < channels; ++c) {
        const ChannelEventList& list = pool.channel(c)->events;
        int32_t forward = 0, backward = 0;
        for (const PlayEvent* e = list.first(); e && e != list.tail(); e = e->next)
            ++forward;
        for (const PlayEvent* e = list.tail()->previous; e && e != list.head(); e = e->previous)
            ++backward;
        EXPECT_EQ(forward, list.count()) << "channel " << c;
        EXPECT_EQ(backward, list.count()) << "channel " << c;
    }
}

// The housekeeping thread schedules and takes ended events off the lists while the
// application thread changes a channel's latency (which cues it again) and hands in play
// requests, and the disk thread serves the queue and reports a file that failed: each holds
// the pool out of the step, so no list is walked while another thread changes it. Run under
// ThreadSanitizer as well.
TEST_F(Channels, SchedulingAndChangesOnThreeThreadsLeaveEveryListWhole)
{
    std::vector<PlayRequest> requests;
    for (int32_t k = 0; k < 40; ++k) {
        requests.push_back(fileRequest(0, file16(4000), k * 4000, 4000));
        requests.push_back(fileRequest(1, file16(4000), k * 4000, 4000));
    }
    feeder.requests = requests;
    playFrom(0);
    constexpr int32_t kRounds = 300;
    std::atomic<bool> done{false};
    std::thread housekeeper([&] {
        while (!done.load())
            pool.housekeeping();
    });
    std::thread disk([&] {
        for (int32_t i = 0; !done.load(); ++i) {
            pool.clusters().service();
            if (i % 50 == 49)
                pool.channelFileFailed(1);
            std::this_thread::yield();
        }
    });
    int dummy = 0;
    auto* effect = reinterpret_cast<ZovEffectRecord*>(&dummy);
    for (int32_t i = 0; i < kRounds; ++i) {
        {
            const ChannelPool::OutOfStepHold held = pool.holdOutOfStep();
            pool.channel(0)->setInsert(0, i % 2 ? nullptr : effect);
        }
        EXPECT_TRUE(pool.queuePlayRequest(0, fileRequest(0, file16(4000), 160000 + i * 4000, 4000)));
    }
    done.store(true);
    housekeeper.join();
    disk.join();
    EXPECT_EQ(pool.holdCount(), 0);
    expectWholeLists(pool, 2);
    pool.stopAll(true);
    pool.clusters().service();
    EXPECT_EQ(pool.records()->freeCount(), pool.records()->capacity());
}

// Counts the channel stops under way at once (a stop snaps the gains first and clears the
// EQ histories last): two at a time are two threads changing the channels together.
class OverlapStrip : public RecordingStrip {
public:
    void snapGains(int32_t) override
    {
        if (inside.fetch_add(1) != 0)
            overlaps.fetch_add(1);
        std::this_thread::yield(); // a wider stretch for another thread to come in
    }
    void clearEqHistories(int32_t) override { inside.fetch_sub(1); }
    std::atomic<int32_t> inside{0};
    std::atomic<int32_t> overlaps{0};
};

// Locates, starts and stops on the application's thread while a disk thread serves the queue
// and reports the file of channel 1, which does not open, after each of its cues, and the
// housekeeping thread steps. The disk thread never stops that channel beside a transport
// operation (it only tries to hold the channels, and a holder stops it as it lets go), and
// neither waits for the other: the operations wait for the disk thread's completions. Every
// list stays one chain, every record and file slot comes back, and the failed channel ends
// stopped. Run under ThreadSanitizer as well.
TEST_F(Channels, TransportWhileTheDiskThreadStopsAChannelWhoseFileFailedNeverOverlapsNorDeadlocks)
{
    OverlapStrip overlap;
    pool.setStrip(&overlap);
    std::vector<PlayRequest> requests;
    const std::string missing = folder / "missing.raw";
    for (int32_t k = 0; k < 20; ++k) {
        requests.push_back(fileRequest(0, file16(3000), k * 3000, 3000));
        requests.push_back(fileRequest(1, missing, k * 3000, 3000));
        requests.push_back(fileRequest(2, file16(3000), k * 3000, 3000));
    }
    feeder.requests = requests;
    EngineBitSet all(pool.channelCount());
    for (int32_t i = 0; i < pool.channelCount(); ++i)
        all.set(i);
    // A disk thread of its own serves the queue: the transport's waits wait for it.
    pool.synchronousDisk.store(false);
    pool.clusters().setWakeHandler([](void*) {}, nullptr);
    std::atomic<bool> done{false};
    std::thread disk([&] {
        while (!done.load()) {
            pool.clusters().service();
            std::this_thread::yield();
        }
    });
    std::thread housekeeper([&] {
        while (!done.load())
            pool.housekeeping();
    });
    const uint32_t failedBefore = pool.clusters().failedReads();
    constexpr int32_t kRounds = 300;
    for (int32_t round = 0; round < kRounds; ++round) {
        pool.locate((round % 10) * 3000, all);
        pool.start(nullptr, all, 0);
        pool.stop(all, round % 2 == 0);
    }
    pool.locate(0, all);
    ASSERT_TRUE(pool.clusters().waitEmpty());
    done.store(true);
    disk.join();
    housekeeper.join();
    pool.clusters().setWakeHandler(nullptr, nullptr);
    pool.synchronousDisk.store(true);

    EXPECT_EQ(overlap.overlaps.load(), 0) << "the disk thread stopped a channel beside a transport operation";
    EXPECT_GT(pool.clusters().failedReads(), failedBefore) << "the missing file's opens failed";
    EXPECT_EQ(pool.holdCount(), 0);
    // The last failure was seen by a holder or a step, or is seen by the next one.
    pool.housekeeping();
    EXPECT_FALSE(pool.fileFailuresPending());
    const PlaybackChannel* failed = pool.channel(1);
    EXPECT_FALSE(failed->cued);
    EXPECT_EQ(failed->openFile, nullptr);
    EXPECT_FALSE(pool.activeSet.test(1));
    EXPECT_TRUE(pool.channel(0)->cued);
    expectWholeLists(pool, 3);
    pool.stopAll(true);
    pool.clusters().service();
    EXPECT_EQ(pool.records()->freeCount(), pool.records()->capacity());
    EXPECT_EQ(pool.files().countInState(kDiskFileFree), pool.files().slots()) << "a file slot was lost or taken twice";
    pool.setStrip(&strip);
}

// Locates, starts, stops and play requests on the application's thread while the
// housekeeping thread steps without a pause, scheduling from the lists and taking ended
// events off them: each change waits for the step under way, so every list stays one chain
// and every record comes back. Run under ThreadSanitizer as well.
TEST_F(Channels, TransportAndRequestsWhileTheHousekeepingStepsLeaveEveryListWhole)
{
    std::vector<PlayRequest> requests;
    for (int32_t k = 0; k < 20; ++k)
        for (int32_t channel = 0; channel < 2; ++channel)
            requests.push_back(fileRequest(channel, file16(3000), k * 3000, 3000));
    feeder.requests = requests;
    const PlayRequest late = fileRequest(1, file16(3000), 90000, 3000);
    EngineBitSet all(pool.channelCount());
    for (int32_t i = 0; i < pool.channelCount(); ++i)
        all.set(i);
    std::atomic<bool> done{false};
    std::thread housekeeper([&] {
        while (!done.load())
            pool.housekeeping();
    });
    for (int32_t round = 0; round < 200; ++round) {
        pool.locate((round % 10) * 3000, all);
        pool.clusters().service();
        pool.start(nullptr, all, 0);
        EXPECT_TRUE(pool.queuePlayRequest(1, late));
        pool.clusters().service();
        pool.stop(all, round % 2 == 0);
    }
    done.store(true);
    housekeeper.join();
    EXPECT_EQ(pool.holdCount(), 0);
    expectWholeLists(pool, 2);
    pool.stopAll(true);
    pool.clusters().service();
    EXPECT_EQ(pool.records()->freeCount(), pool.records()->capacity());
}

TEST_F(Channels, ADelayPutsSilenceInFrontOfTheCurrentCluster)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
    playFrom(0);
    pool.processChannels(kBlock);
    Cluster* current = pool.current(0);
    pool.delaySamples(100);
    Cluster* delay = pool.current(0);
    ASSERT_NE(delay, current);
    EXPECT_EQ(delay->next, current);
    EXPECT_EQ(delay->framesLeft, 100);
    EXPECT_FALSE(delay->hasBuffer());
    // Skipping exactly the delay reaches the cluster it was put in front of.
    pool.skipSamples(100, 0);
    EXPECT_EQ(pool.current(0), current);
    // The delay cluster is the channel's own and never goes to the pool.
    pool.clusters().give(delay);
    EXPECT_EQ(delay->state, CLUSTER_EMPTY);
    EXPECT_EQ(pool.clusters().freeBufferless(), pool.clusters().countInState(CLUSTER_EMPTY) -
                                                    pool.clusters().freeBuffered() -
                                                    pool.clusters().playReserved());
}

TEST_F(Channels, StoppingAStartedChannelRendersItsTailOnce)
{
    feeder.requests = {fileRequest(0, file16(60000), 0, 60000)};
    playFrom(0);
    pool.processChannels(kBlock);
    EngineBitSet one(4);
    one.set(0);
    pool.stop(one, true);
    EXPECT_TRUE(pool.channel(0)->tailPending);
    EXPECT_EQ(pool.current(0), &silenceCluster());
    pool.processChannels(kBlock);
    pool.processChannels(kBlock);
    EXPECT_EQ(strip.stoppedRenders[0], 2);
    EXPECT_EQ(strip.fades[0], 1);
    EXPECT_EQ(pool.channel(0)->reservedClusters, 2);
    pool.clusters().service();
    EXPECT_EQ(pool.files().countInState(kDiskFileFree), pool.files().slots());
}

TEST_F(Channels, AFileThatCannotBeOpenedStopsItsChannel)
{
    feeder.requests = {fileRequest(0, folder / "missing.raw", 0, 40000)};
    PlaybackChannel* c = pool.channel(0);
    pool.activeSet.set(0);
    c->cue(0);
    EXPECT_TRUE(c->cued);
    pool.clusters().service();
    EXPECT_FALSE(c->cued);
    EXPECT_FALSE(pool.activeSet.test(0));
    EXPECT_TRUE(pool.serviceSet.test(0));
    EXPECT_EQ(c->openFile, nullptr);
    pool.housekeeping();
    EXPECT_EQ(engineErrorFlags().take() & kDiskStatusOpen, kDiskStatusOpen);
}

TEST_F(Channels, RoutingGoesToTheStripAndAnInsertWithLatencyCuesAgain)
{
    PlaybackChannel* c = pool.channel(1);
    c->setOutputPair(4, 5);
    EXPECT_EQ(c->getOutput(), 4);
    EXPECT_EQ(monitor.routed.back(), 1);
    c->routeSend(2, 7);
    EXPECT_EQ(strip.sendTarget[1][2], 7);
    c->resetRouting();
    EXPECT_EQ(strip.sendTarget[1][2], -1);
    EXPECT_EQ(c->getOutput(), 0);
    c->resetEq();
    EXPECT_EQ(strip.eqResets[1], 1);

    // With latency compensation a cue covers the strip's latency; a new insert that
    // changes it cues the channel again, at the position it was asked for.
    feeder.requests = {fileRequest(1, file16(40000), 0, 40000)};
    pool.latencyCompensation = 1;
    c->cue(1000);
    EXPECT_EQ(c->cuePos, 1000);
    static ZovEffectRecord* const kEffect = reinterpret_cast<ZovEffectRecord*>(uintptr_t(0x10));
    c->setInsert(0, kEffect);
    EXPECT_EQ(c->cuePos, 1064);
    EXPECT_EQ(c->requestedCuePos, 1000);
    pool.latencyCompensation = 0;
    pool.clusters().service();
}

}} // namespace
} // namespace lumetra
