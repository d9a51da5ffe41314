// The bus engine over the fake driver: switching on and catching up, overloads, aligning
// and chasing a start, clients, the bus map, gains, rebuilding and render modes.

#include <gtest/gtest.h>

#include "engine/EngineMemory.h"
#include "engine/bsio/SkarnTap.h"
#include "engine/bus/tests/EngineFixture.h"
#include "engine/runtime/EngineRuntime.h"
#include "persistence/files/tests/TempFolder.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using BusEngineTest = EngineTest;

// A mixing worker that runs the pass when woken, unless it is stalled.
class TestWorker : public MixWorker {
public:
    void wake() override
    {
        ++wakes;
        if (!stalled)
            busEngine()->renderOnWorker();
    }
    bool stalled = false;
    int32_t wakes = 0;
};

class TestSync : public ExternalSync {
public:
    bool active() const override { return true; }
    void advanceBlock() override { ++blocks; }
    int32_t position() const override { return reference; }
    void reset() override { ++resets; }
    int32_t reference = 0;
    int32_t blocks = 0;
    int32_t resets = 0;
};

TEST_F(BusEngineTest, SwitchingOnPlaysOneAndAHalfSecondsOfSilenceFirst)
{
    struct Case {
        double rate;
        int32_t block;
        int32_t silent;
    } cases[] = {{48000, 256, 281}, {44100, 64, 1033}, {44100, 2048, 32}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rate);
        SCOPED_TRACE(k.block);
        build(0, k.rate, k.block);
        bus().setRenderHook(&fillMain);
        EXPECT_EQ(silentBlocks(5000), k.silent);
        EXPECT_FALSE(bus().catchingUp());
        EXPECT_TRUE(engineTakePendingReport());
        EXPECT_FALSE(blockSilent()); // and it stays rendering
        EXPECT_FALSE(engineTakePendingReport());
        // Off and on again: the same once more.
        bus().setOn(false);
        EXPECT_TRUE(blockSilent());
        bus().setOn(true);
        EXPECT_EQ(silentBlocks(5000), k.silent);
        engineDestroy();
    }
}

TEST_F(BusEngineTest, AnOverloadSkipsWhatWasMissedPlusTwoBlocks)
{
    one.config().directProcess = false;
    build(2);
    TestWorker worker;
    bus().setMixWorker(&worker);
    bus().setRenderHook(&fillMain);
    silentBlocks(5000);
    const int32_t f = 256;
    ASSERT_FALSE(blockSilent());
    ASSERT_EQ(bus().outstandingPasses(), 0);

    worker.stalled = true;
    one.runBlocks(1); // handed over, never run
    EXPECT_EQ(bus().outstandingPasses(), 1);
    const int32_t expected = bus().expectedPosition();
    const int32_t rendered = bus().renderedPosition();
    one.runBlocks(1); // the pass is still pending: late, then the overload
    EXPECT_TRUE(bus().late());
    EXPECT_TRUE(bus().catchingUp());
    EXPECT_EQ(bus().skip(), expected - rendered + 2 * f);
    EXPECT_EQ(bus().catchUpBlocks(), 281);
    EXPECT_TRUE(engineTakePendingReport());
    worker.stalled = false;
    // The catch-up runs out (one block of it has passed), then rendering resumes.
    EXPECT_EQ(silentBlocks(5000), 280);
    EXPECT_EQ(bus().skip(), 0);
}

TEST_F(BusEngineTest, AStartIsAlignedToItsHostTime)
{
    build(2);
    silentBlocks(5000);
    const EngineBitSet set = all();
    ASSERT_TRUE(pool().locate(48000, set));
    const double duration = 1e9 * 256 / 48000;
    const double startTime = double(one.nextBlock()) * duration - 20e6; // 20 ms before the next block
    ASSERT_TRUE(pool().start(nullptr, set, startTime));
    EXPECT_FALSE(pool().advancing());
    one.runBlocks(1);
    // 20 ms is 960 frames: the start lands on its frame, not one short of it.
    const int32_t e = int32_t(std::lround((host().blockHostTime() - startTime) * 48000 * 1e-9));
    EXPECT_EQ(e, 960);
    EXPECT_EQ(pool().rawPosition(), 48000 + e);
    EXPECT_EQ(pool().publishedPosition(), 48000 + e);
    EXPECT_TRUE(pool().advancing());
    EXPECT_EQ(host().syncPoint().songPosition, 48000.0);
    one.runBlocks(1);
    EXPECT_EQ(pool().rawPosition(), 48000 + e + 256);
    // Without a host time the position advances from the start on.
    pool().stop(set, false);
    ASSERT_TRUE(pool().locate(0, set));
    ASSERT_TRUE(pool().start(nullptr, set, 0));
    one.runBlocks(2);
    EXPECT_EQ(pool().rawPosition(), 512);
}

// A start given with its frame on the device's own line lands on that frame, whatever the
// block's host time says (the clock's line may have moved since the frame was taken), when
// it is the start the frame was given for (its time within a microsecond); any other start,
// or a driver that tells no frame of its own, is placed by its host time. Only the frames'
// low 32 bits count, as a JACK server's frames wrap there and two counts of them may have
// unwrapped differently.
TEST_F(BusEngineTest, AStartGivenOnTheDevicesFrameLineLandsOnThatFrame)
{
    struct Case {
        const char* name;
        uint64_t origin;  // the device frame of block 0; 0 for a driver that tells none
        double keyOffset; // ns between the time the frame was given for and the start's
        bool acrossWrap;  // the start frame before 2^32, the block after, counted a wrap apart
        int32_t expected; // frames past the cue at the start block
    } cases[] = {
        {"the frame's own start", 1000000, 0, false, 955},
        {"999 ns off", 1000000, 999, false, 955},
        {"1000 ns off", 1000000, 1000, false, 960},
        {"1001 ns off", 1000000, 1001, false, 960},
        {"across the wrap", 1, 0, true, 955},
        {"no device frame", 0, 0, false, 960},
    };
    constexpr uint64_t kWrap = uint64_t(1) << 32;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        one.config().deviceFrameOrigin = k.origin;
        build(2);
        silentBlocks(5000);
        const EngineBitSet set = all();
        ASSERT_TRUE(pool().locate(48000, set));
        const double duration = 1e9 * 256 / 48000;
        const int64_t block = one.nextBlock();
        if (k.acrossWrap)
            one.config().deviceFrameOrigin = kWrap + 500 - uint64_t(block) * 256;
        // The host time says 960 frames before the block, the frame 955.
        const double startTime = double(block) * duration - 20e6;
        const uint64_t blockFrame = one.config().deviceFrameOrigin + uint64_t(block) * 256;
        bus().setStartFrame(startTime + k.keyOffset, blockFrame - 955 + (k.acrossWrap ? kWrap : 0));
        ASSERT_TRUE(pool().start(nullptr, set, startTime));
        one.runBlocks(1);
        EXPECT_EQ(pool().rawPosition(), 48000 + k.expected);
        EXPECT_EQ(host().syncPoint().songPosition, 48000.0);
        one.runBlocks(1);
        EXPECT_EQ(pool().rawPosition(), 48000 + k.expected + 256);
        engineDestroy();
    }
}

// A start that comes while a block is under way, after the block looked for a start to
// align: that block plays on as stopped, and only the next one, which aligns the start,
// begins the channels (behind their delay), so no channel plays a block ahead of its time.
// The hook holds its block until another thread has started the pool (bounded).
struct MidBlockStart {
    static void hook(BusEngine*)
    {
        if (!armed.exchange(false))
            return;
        inBlock.store(true);
        for (SpinBound bound(3000); !done.load() && bound.more();) {
        }
    }
    static inline std::atomic<bool> armed{false};
    static inline std::atomic<bool> inBlock{false};
    static inline std::atomic<bool> done{false};
};

TEST_F(BusEngineTest, AStartDuringABlockBeginsTheChannelsWithTheBlockThatAlignsIt)
{
    build(2);
    testing::TempFolder folder;
    const std::string path = folder / "tone.raw";
    testing::writeFile(path, std::string(960000, '\x10'));
    PlayRequest r;
    r.channel = 0;
    r.path = keep(path);
    r.start = 48000;
    r.length = 480000;
    r.kind = 2;
    script.push_back(r);
    silentBlocks(5000);
    const EngineBitSet set = all();
    ASSERT_TRUE(pool().locate(48000, set));
    pool().clusters().service();
    PlaybackChannel* channel = pool().channel(0);
    const double duration = 1e9 * 256 / 48000;
    const double startTime = double(one.nextBlock() + 1) * duration + 10e6; // ahead: a chase that waits
    bool started = false;
    MidBlockStart::armed = true;
    bus().setInstrumentHook(&MidBlockStart::hook);
    std::thread starter([&] {
        for (SpinBound bound(3000); !MidBlockStart::inBlock.load() && bound.more();) {
        }
        started = pool().start(nullptr, set, startTime);
        MidBlockStart::done = true;
    });
    one.runBlocks(1);
    starter.join();
    bus().setInstrumentHook(nullptr);
    ASSERT_TRUE(started);
    EXPECT_TRUE(pool().isRunning());
    EXPECT_FALSE(channel->playing.load()) << "a channel played before its start was aligned";
    EXPECT_EQ(pool().rawPosition(), 48000) << "the position moved before the alignment";

    one.runBlocks(1);
    const int32_t e = int32_t((host().blockHostTime() - startTime) * 48000 * 1e-9);
    EXPECT_LT(e, 0);
    EXPECT_EQ(pool().rawPosition(), 48000 + e);
    EXPECT_EQ(host().syncPoint().songPosition, 48000.0);
    EXPECT_TRUE(channel->playing.load());
    pool().stop(set, false);
}

// The link hears where the engine stands: after a locate the cue, once it plays its position.
TEST_F(BusEngineTest, TheHeardPositionIsTheCueUntilTheStart)
{
    build(2);
    silentBlocks(5000);
    const EngineBitSet set = all();
    ASSERT_TRUE(pool().locate(300000, set));
    EXPECT_EQ(pool().heardPosition(), 300000.0);
    ASSERT_TRUE(pool().start(nullptr, set, 0));
    one.runBlocks(2);
    EXPECT_EQ(pool().heardPosition(), pool().position());
    EXPECT_GT(pool().heardPosition(), 300000.0);
    pool().stop(set, false);
    EXPECT_EQ(pool().heardPosition(), pool().position());
}

TEST_F(BusEngineTest, AStartIsChasedWithin200000SamplesOfTheCuePosition)
{
    build(2);
    silentBlocks(5000);
    TestSync sync;
    struct Case {
        bool link;
        int32_t offset;
        bool chased;
    } cases[] = {
        {true, 200000, true},   {true, -200000, true},   {true, 200001, false},  {true, -200001, false},
        {false, 200000, true},  {false, -200000, true},  {false, 200001, false}, {false, -200001, false},
        {true, 0, true},
    };
    const int32_t cue = 500000;
    const EngineBitSet set = all();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.link ? "link" : "external sync");
        SCOPED_TRACE(k.offset);
        pool().stop(set, false);
        ASSERT_TRUE(pool().locate(cue, set));
        SkarnTap* tap = host().skarnTap();
        ASSERT_NE(tap, nullptr);
        tap->setLinkStateForTest(k.link, cue + k.offset); // the locate is the link's own
        sync.reference = cue + k.offset;
        bus().setExternalSync(k.link ? nullptr : &sync);
        const int32_t resets = sync.resets;
        ASSERT_TRUE(pool().start(nullptr, set, 1.0));
        one.runBlocks(1);
        if (k.chased) {
            EXPECT_EQ(pool().rawPosition(), cue + k.offset);
            EXPECT_EQ(bus().expectedPosition(), cue + k.offset + 256);
            EXPECT_EQ(host().syncPoint().songPosition, double(cue + k.offset));
        } else {
            EXPECT_EQ(pool().rawPosition(), k.link ? cue + 256 : cue + k.offset);
            EXPECT_EQ(sync.resets, resets + (k.link ? 0 : 1));
        }
        EXPECT_TRUE(pool().advancing());
        bus().setExternalSync(nullptr);
    }
}

// Each client is called once every block, stopped or playing, and told which.
TEST_F(BusEngineTest, ClientsAreCalledEveryBlockUpTo31AndToldWhetherPlaybackRuns)
{
    build(1);
    bus().setRenderMode(-1);
    silentBlocks(5000);
    static int32_t calls[32];
    static int32_t playing[32];
    std::fill(std::begin(calls), std::end(calls), 0);
    std::fill(std::begin(playing), std::end(playing), 0);
    auto client = [](void* context, bool running) {
        ++calls[reinterpret_cast<intptr_t>(context)];
        playing[reinterpret_cast<intptr_t>(context)] += running ? 1 : 0;
    };
    for (intptr_t i = 0; i < 31; ++i)
        ASSERT_TRUE(bus().addClient(client, reinterpret_cast<void*>(i)));
    EXPECT_FALSE(bus().addClient(client, reinterpret_cast<void*>(31)));
    EXPECT_EQ(bus().clientCount(), 31);
    one.runBlocks(1);
    EXPECT_EQ(calls[0], 1) << "stopped";
    EXPECT_EQ(playing[0], 0);
    pool().locate(0, all());
    pool().start(nullptr, all(), 0);
    one.runBlocks(2);
    EXPECT_EQ(calls[0], 3);
    EXPECT_EQ(playing[0], 2);
    EXPECT_EQ(calls[30], 3);
    EXPECT_EQ(playing[30], 2);
    EXPECT_FALSE(bus().removeClient(client, reinterpret_cast<void*>(40)));
    EXPECT_TRUE(bus().removeClient(client, reinterpret_cast<void*>(3)));
    EXPECT_EQ(bus().clientCount(), 30);
    one.runBlocks(1);
    EXPECT_EQ(calls[3], 3);
    EXPECT_EQ(calls[4], 4);
    EXPECT_EQ(calls[30], 4);
    EXPECT_EQ(calls[31], 0);
    EXPECT_TRUE(bus().addClient(client, reinterpret_cast<void*>(31)));
}

TEST_F(BusEngineTest, TheBusMapCoversOutputsAndExternalBusses)
{
    one.config().outputs = 6;
    build(1);
    const int32_t channels[] = {0, 1, 0, 1, 2, 3};
    ASSERT_TRUE(host().setActiveChannels(channels, 2, 4));
    ASSERT_EQ(bus().activeOutputs(), 4);
    BufferSet* main = bus().mainSet();
    BufferSet* second = bus().outputSet(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bus().outputSet(2), nullptr);
    EXPECT_EQ(bus().busBuffer(0), main->channels[0]);
    EXPECT_EQ(bus().busBuffer(1), main->channels[1]);
    EXPECT_EQ(bus().busBuffer(2), second->channels[0]);
    EXPECT_EQ(bus().busBuffer(3), second->channels[1]);
    EXPECT_EQ(bus().busBuffer(4), main->channels[0]);   // beyond the active outputs
    EXPECT_EQ(bus().busBuffer(127), main->channels[1]);
    EXPECT_EQ(bus().busBuffer(130), second->channels[0]); // no external bus 2: output 2 mod 4
    ExternalBus* a = bus().createExternalBus(nullptr);
    ExternalBus* b = bus().createExternalBus(nullptr);
    ExternalBus* c = bus().createExternalBus(nullptr);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(bus().externalBusIndex(c), 130);
    EXPECT_EQ(bus().busBuffer(130), c);
    EXPECT_EQ(bus().externalBusIndex(main->channels[0]), -1);
    EXPECT_EQ(bus().busBuffer(128 + 1024), nullptr);
    EXPECT_EQ(bus().busBuffer(-1), nullptr);
    // A deleted bus frees its slot, which the next creation takes.
    float own[256] = {};
    bus().deleteExternalBus(b);
    ExternalBus* d = bus().createExternalBus(own);
    EXPECT_EQ(bus().externalBusIndex(d), 129);
    EXPECT_EQ(d->data, own);
    bus().deleteExternalBusOf(own);
    EXPECT_EQ(bus().busBuffer(129), main->channels[1]); // output 1 mod 4
    // 1024 at most.
    int32_t made = 0;
    while (bus().createExternalBus(nullptr))
        ++made;
    EXPECT_EQ(bus().externalBusCount(), 1024);
    EXPECT_EQ(made, 1024 - 2);
    // Send busses reach an output set.
    bus().setBusOutput(3, 2);
    bus().setBusOutput(8, 2); // no such bus: ignored
    bus().setBusOutput(0, 4); // no such output: ignored
}

TEST_F(BusEngineTest, UnityGainIsTheIntegerScaleOfExactlyOne)
{
    build(1);
    bus().setMainGains(1.0, 0.5);
    EXPECT_EQ(bus().gains().targetGains[0].load(), 2147483648.0f);
    EXPECT_EQ(bus().gains().targetGains[1].load(), float(2147483647.0 * 0.5));
    bus().setMainGains(0.9999999, 1.0);
    EXPECT_EQ(bus().gains().targetGains[0].load(), float(2147483647.0 * 0.9999999));
}

TEST_F(BusEngineTest, AFailedRebuildLeavesTheEngineSuspended)
{
    build(2);
    bus().setRenderHook(&fillMain);
    silentBlocks(5000);
    engineErrorFlags().clear();
    engineFailAllocationsAfter(0);
    EXPECT_FALSE(bus().rebuildBuffers());
    engineFailAllocationsAfter(-1);
    engineClearOutOfMemory();
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorOutOfMemory, kEngineErrorOutOfMemory);
    EXPECT_TRUE(bus().suspended());
    EXPECT_FALSE(bus().buffersReady());
    EXPECT_TRUE(blockSilent()); // suspended: nothing is rendered, nothing is touched
    EXPECT_EQ(bus().busBuffer(0), nullptr);
    // A good rebuild keeps the suspension it found; resuming renders again.
    EXPECT_TRUE(bus().rebuildBuffers());
    EXPECT_TRUE(bus().suspended());
    bus().setSuspended(false);
    EXPECT_FALSE(blockSilent());
}

// A pass may be running on the mixing worker when the engine is switched off: the switch
// waits for it before it resets the gains and counters that pass reads.
struct GatedHook {
    static int32_t hook(uint8_t*, uint8_t*, void*, int32_t, int32_t)
    {
        entered.store(true);
        while (!open.load())
            std::this_thread::yield();
        return 0;
    }
    static inline std::atomic<bool> entered{false};
    static inline std::atomic<bool> open{false};
};

TEST_F(BusEngineTest, SwitchingOffWaitsForThePassUnderWay)
{
    build(1);
    silentBlocks(5000);
    GatedHook::entered = false;
    GatedHook::open = false;
    bus().setOutputHook(&GatedHook::hook, nullptr, 0);
    std::thread worker([] { busEngine()->renderPass(); });
    while (!GatedHook::entered.load())
        std::this_thread::yield();
    std::atomic<bool> off{false};
    std::thread switcher([&] {
        bus().setOn(false);
        off.store(true);
    });
    bool offDuringPass = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until && !offDuringPass)
        offDuringPass = off.load();
    GatedHook::open = true;
    worker.join();
    switcher.join();
    EXPECT_FALSE(offDuringPass);
    EXPECT_FALSE(bus().isOn());
    bus().setOutputHook(nullptr, nullptr, 0);
    // A pass that starts after the switch finds the engine off and leaves the hook alone.
    GatedHook::entered = false;
    bus().setOutputHook(&GatedHook::hook, nullptr, 0);
    bus().renderPass();
    EXPECT_FALSE(GatedHook::entered.load());
    bus().setOutputHook(nullptr, nullptr, 0);
}

TEST_F(BusEngineTest, RenderModeZeroIsRefused)
{
    build(1);
    EXPECT_FALSE(bus().setRenderMode(0));
    EXPECT_TRUE(bus().isOn());
    void (*driver)() = nullptr;
    EXPECT_TRUE(bus().setRenderMode(1, &driver));
    EXPECT_NE(driver, nullptr);
    EXPECT_TRUE(bus().isOn());
    EXPECT_TRUE(bus().setRenderMode(-1));
    EXPECT_TRUE(bus().setRenderMode(-2));
}

TEST_F(BusEngineTest, RenderTimeIsTheAverageOfEightBlocks)
{
    build(1);
    silentBlocks(5000);
    // Every reading of the clock moves it on by 10 µs: each pass takes 10 µs.
    setEngineHostClock(&steppingClock);
    one.runBlocks(16); // at least one whole window of eight
    EXPECT_EQ(bus().averageRenderTime(), 10);
    setEngineHostClock(&clock); // passes take no time from now on
    one.runBlocks(16);
    EXPECT_EQ(bus().averageRenderTime(), 0);
}

// An outside transport that counts the device's periods, read by the blocks.
struct OutsideTransport {
    bool rolling = true;
    bool readable = true;
    int64_t frame = 0;
    static bool read(void* context, EngineOutsideFrame& now) noexcept
    {
        auto* self = static_cast<OutsideTransport*>(context);
        uint64_t device = 0;
        if (!self->readable || !bsioHost().blockDeviceFrame(&device))
            return false;
        now.rolling = self->rolling;
        now.deviceFrame = uint32_t(device);
        now.frame = self->frame;
        return true;
    }
};

// Following the device's frames with an outside transport, the song keeps the distance to the
// transport's frame it settled at, block by block: a stall's left-out periods are skipped; a
// late period whose device frame is already the next one (so the stall looks a period longer,
// and the next period shows no frame gone by) is mended in that same block, not a period on;
// a move of the transport by up to a second either way is followed at once, one farther is
// not; a transport that stops settles afresh when it rolls again.
TEST_F(BusEngineTest, AnOutsideTransportsFrameKeepsTheSongOnItsDistanceBlockByBlock)
{
    constexpr int64_t f = 256;
    one.config().deviceFrameOrigin = 1000000;
    build(2);
    silentBlocks(5000);
    ASSERT_TRUE(pool().locate(48000, all()));
    pool().startNow(nullptr, all());
    one.runBlocks(2);
    ASSERT_TRUE(pool().advancing());
    bus().setFollowDeviceFrames(true);
    OutsideTransport outside;
    outside.frame = 5000000;
    bus().setOutsideFrames(&OutsideTransport::read, &outside);
    // One block whose device frame is `periods` on from the last one's and whose transport
    // frame moved by `frames`; answers the transport's distance to the song after it.
    auto block = [&](int64_t periods, int64_t frames) {
        one.config().deviceFrameOrigin += uint64_t((periods - 1) * f);
        outside.frame += frames;
        one.runBlocks(1);
        return outside.frame - int64_t(pool().rawPosition());
    };
    auto settle = [&] {
        int64_t distance = 0;
        for (int i = 0; i < 3; ++i)
            distance = block(1, f);
        return distance;
    };
    const int64_t distance = settle();
    struct Step {
        const char* name;
        int64_t periods; // the device's frames on
        int64_t frames;  // the transport's on
    };
    for (const Step& step : {Step{"a steady period", 1, f}, Step{"six periods left out", 7, 7 * f},
                             Step{"a late period a period early", 8, 7 * f}, Step{"and the next one", 0, f},
                             Step{"steady again", 1, f}, Step{"a device frame a period late", 1, 2 * f},
                             Step{"a period late again", 2, 0}}) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(block(step.periods, step.frames), distance);
    }
    // Unread (being written) or read in another period: that block keeps the song as it is.
    outside.readable = false;
    int32_t at = pool().rawPosition();
    block(1, f + 100);
    EXPECT_EQ(pool().rawPosition(), at + f);
    outside.readable = true;
    EXPECT_EQ(block(1, f), distance) << "mended in the next block read";

    struct Move {
        int64_t frames; // the transport's move on top of a period
        bool followed;
    };
    for (const Move move : {Move{47999, true}, Move{48000, true}, Move{48001, false}, Move{-47999, true},
                            Move{-48000, true}, Move{-48001, false}}) {
        SCOPED_TRACE(move.frames);
        outside.rolling = false;
        block(1, f);
        outside.rolling = true;
        const int64_t settled = settle();
        at = pool().rawPosition();
        const int64_t after = block(1, f + move.frames);
        EXPECT_EQ(after, move.followed ? settled : settled + move.frames);
        EXPECT_EQ(pool().rawPosition(), at + f + (move.followed ? move.frames : 0));
    }
    // Stopped, then rolling from elsewhere: the new distance is kept, the song not moved.
    outside.rolling = false;
    block(1, f);
    outside.rolling = true;
    outside.frame += 12345;
    at = pool().rawPosition();
    const int64_t moved = settle();
    EXPECT_EQ(pool().rawPosition(), at + 3 * f);
    EXPECT_EQ(block(1, f), moved);
    bus().setOutsideFrames(nullptr, nullptr);
}

TEST_F(BusEngineTest, TheEngineFollowsTheChannelPoolPosition)
{
    build(2);
    silentBlocks(5000);
    pool().locate(1000, all());
    EXPECT_EQ(pool().cuePosition(), 1000);
    pool().startNow(nullptr, all());
    one.runBlocks(3);
    EXPECT_TRUE(pool().running());
    EXPECT_GE(pool().position(), 1000.0);
    const int32_t at = pool().rawPosition();
    one.runBlocks(1);
    EXPECT_EQ(pool().rawPosition(), at + 256);
    pool().stop(all(), false);
    one.runBlocks(1);
    EXPECT_EQ(pool().rawPosition(), at + 256);
}

}} // namespace
} // namespace lumetra
