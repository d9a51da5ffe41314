#include "engine/bsio/BsioSampleConverters.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/tests/support/BsioTestFixture.h"

#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST_F(BsioTest, InitReadsTheDriverAndCreatesTheDefaultBuffers)
{
    one.config().inputLatency = 0;
    one.config().outputLatency = 0;
    openOne(false);
    BsioHost& h = host();
    EXPECT_EQ(h.blockSize(), 512);
    EXPECT_EQ(h.blockFrames(), 512u);
    EXPECT_EQ(h.subBlocks(), 1);
    // 44100, 48000, 88200 and 96000 of the twelve probe rates.
    EXPECT_EQ(h.supportedRates(), 0x8u | 0x10u | 0x40u | 0x80u);
    EXPECT_EQ(one.calls(FakeBsioCall::CanSampleRate), 12);
    // Latencies below 1 become one block (input) and two blocks (output).
    EXPECT_EQ(h.inputLatency(), 512);
    EXPECT_EQ(h.outputLatency(), 1024);
    EXPECT_TRUE(h.outputReadySupported());
    EXPECT_EQ(h.activeInputs(), 2);
    EXPECT_EQ(h.activeOutputs(), 2);
    EXPECT_TRUE(one.hasBuffers());
    ASSERT_NE(one.callbacks(), nullptr);
    EXPECT_EQ(one.callbacks()->bufferSwitchTimeInfo, &bsioBufferSwitchTimeInfo);
    EXPECT_STREQ(h.driverInfo().name, "Fake One");
    EXPECT_EQ(h.directMonitorSupport(), 1);
    EXPECT_DOUBLE_EQ(h.blockDuration(), 1e9 * 512 / 44100);
}

TEST_F(BsioTest, DriverShapesThatAreRefusedOrClamped)
{
    // One output is not enough.
    one.config().outputs = 1;
    EXPECT_FALSE(host().loadDriver("Fake One", "", false));
    EXPECT_FALSE(host().loaded());
    EXPECT_GE(one.calls(FakeBsioCall::Exit), 1);

    // Counts above 128 are cut to 128.
    one.config().outputs = 300;
    one.config().inputs = 200;
    EXPECT_TRUE(host().loadDriver("Fake One", "", false));
    EXPECT_EQ(host().driverInputs(), 128);
    EXPECT_EQ(host().driverOutputs(), 128);

    // No input channels: no active inputs.
    one.config().inputs = 0;
    EXPECT_TRUE(host().loadDriver("Fake One", "", false));
    EXPECT_EQ(host().activeInputs(), 0);
}

TEST_F(BsioTest, ImplausibleDriverRatesRunAt44100)
{
    for (double rate : {0.0, 5000.0, 1000000.0, 2000000.0}) {
        SCOPED_TRACE(rate);
        one.config().sampleRate = rate;
        openOne(false);
        EXPECT_EQ(host().sampleRate(), 44100.0);
        EXPECT_EQ(host().wholeSampleRate(), 44100);
    }
    one.config().sampleRate = 48000;
    engineErrorFlags().clear();
    openOne(false);
    EXPECT_EQ(host().wholeSampleRate(), 48000);
    EXPECT_EQ(host().sampleRateFloat(), 48000.0f);
    EXPECT_EQ(engineSampleRate(), 48000.0); // the strips' EQ designs follow
    EXPECT_TRUE(engineErrorFlags().peek() & kEngineErrorSampleRateChanged);
    EXPECT_DOUBLE_EQ(host().blockDuration(), 1e9 * 512 / 48000);

    // Out-of-range rates and the current rate change nothing but the block duration.
    engineErrorFlags().clear();
    host().setSampleRate(5000);
    host().setSampleRate(1000000);
    host().setSampleRate(48000);
    EXPECT_EQ(host().wholeSampleRate(), 48000);
    EXPECT_EQ(engineErrorFlags().peek(), 0u);
}

TEST_F(BsioTest, EverySampleTypeGivesItsRecordOrFailsBufferCreation)
{
    struct Row {
        BsioSampleType type;
        int16_t container, bits, shift;
        int32_t code;
        bool littleEndian;
    };
    const Row accepted[] = {
        {0, 16, 16, 0, 3, false},   {1, 24, 24, 0, 2, false},   {2, 32, 32, 0, 1, false},
        {3, 32, 33, 0, 4, false},   {8, 32, 16, 16, 12, false}, {9, 32, 24, 14, 11, false},
        {10, 32, 24, 12, 10, false}, {11, 32, 24, 8, 9, false},  {16, 16, 16, 0, 17, true},
        {17, 24, 24, 0, 16, true},  {18, 32, 32, 0, 15, true},  {24, 32, 16, 16, 21, true},
        {25, 32, 24, 14, 20, true}, {26, 32, 24, 12, 19, true}, {27, 32, 24, 8, 18, true},
    };
    for (BsioSampleType type = 0; type <= 30; ++type) {
        SCOPED_TRACE(type);
        const Row* row = nullptr;
        for (const Row& r : accepted)
            if (r.type == type)
                row = &r;
        one.config().outputTypes = {kBsioFloat32MSB, type};
        const bool ok = host().loadDriver("Fake One", "", false);
        EXPECT_EQ(ok, row != nullptr);
        EXPECT_EQ(host().loaded(), row != nullptr);
        if (!row)
            continue;
        const BsioChannelRecord& r = host().outputRecord(1);
        EXPECT_EQ(r.containerBits, row->container);
        EXPECT_EQ(r.sampleBits, row->bits);
        EXPECT_EQ(r.shift, row->shift);
        EXPECT_EQ(r.formatCode, row->code);
        EXPECT_EQ(bool(r.littleEndian), row->littleEndian);
    }
}

TEST_F(BsioTest, UnknownNameBringsTheOldDriverBack)
{
    openOne(true);
    ASSERT_TRUE(host().started());
    EXPECT_FALSE(host().loadDriver("No Such Driver", "Fake One", false));
    EXPECT_TRUE(host().loaded());
    EXPECT_TRUE(host().started()); // it was running, so it runs again
    EXPECT_STREQ(host().driverInfo().name, "Fake One");
    char message[124];
    host().getErrorMessage(message);
    EXPECT_STREQ(message, "The BSIO Driver No Such Driver could not be loaded.");

    // A name longer than the message field is cut, and the field stays terminated.
    const std::string longName(300, 'x');
    EXPECT_FALSE(host().loadDriver(longName.c_str(), "", false));
    host().getErrorMessage(message);
    EXPECT_EQ(std::strlen(message), 123u);
    EXPECT_EQ(std::string(message).rfind("The BSIO Driver xxx", 0), 0u);
}

TEST_F(BsioTest, NamesCompareOnTheirFirst32Characters)
{
    FakeBsioDriver longOne("A driver whose name is longer than thirty-two");
    list.add(&longOne);
    EXPECT_TRUE(host().loadDriver("A driver whose name is longer than 32 characters", "", false));
    EXPECT_EQ(list.selected(), &longOne);
    // The stored name is cut to the field and terminated.
    EXPECT_EQ(std::strlen(host().driverInfo().name), 31u);
    host().exit(); // before the local driver goes
}

TEST_F(BsioTest, FailingDriverFallsBackAndKeepsItsMessage)
{
    two.failCall(FakeBsioCall::Init);
    two.config().initErrorText = "Two is broken";
    EXPECT_FALSE(host().loadDriver("Fake Two", "Fake One", true));
    EXPECT_EQ(list.selected(), &one);
    EXPECT_TRUE(host().loaded());
    EXPECT_TRUE(host().started());
    EXPECT_STREQ(host().driverInfo().name, "Fake Two");
    EXPECT_STREQ(host().driverInfo().errorMessage, "Two is broken");
    EXPECT_TRUE(engineErrorFlags().peek() & kEngineErrorDriver);
    EXPECT_FALSE(engineErrorFlags().peek() & kEngineErrorDriverAndFallback);

    // Both failing: 0x300 and nothing loaded.
    engineErrorFlags().clear();
    one.failCall(FakeBsioCall::Init);
    EXPECT_FALSE(host().loadDriver("Fake Two", "Fake One", true));
    EXPECT_FALSE(host().loaded());
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorNoDriver, uint32_t(kEngineErrorNoDriver));
}

TEST_F(BsioTest, RestartRulesAndStartFailure)
{
    // A failed start with a fallback loads the fallback instead.
    two.failCall(FakeBsioCall::Start, 1);
    EXPECT_FALSE(host().loadDriver("Fake Two", "Fake One", true));
    EXPECT_EQ(list.selected(), &one);
    EXPECT_TRUE(host().started());

    // Without a fallback the load succeeds, the start failure stands in the message.
    engineErrorFlags().clear();
    host().stop();
    two.failCall(FakeBsioCall::Start, 1);
    EXPECT_TRUE(host().loadDriver("Fake Two", "", true));
    EXPECT_TRUE(host().loaded());
    EXPECT_FALSE(host().started());
    EXPECT_STREQ(host().driverInfo().errorMessage, "The BSIO driver could not be Started!");
    EXPECT_TRUE(engineErrorFlags().peek() & kEngineErrorDriver);

    // With a bus engine the driver always restarts, and the engine comes back on.
    FakeBusEngine engine;
    host().setBusEngine(&engine);
    engine.on = true;
    EXPECT_TRUE(host().loadDriver("Fake One", "", false));
    EXPECT_TRUE(host().started());
    EXPECT_TRUE(engine.on);
    EXPECT_GE(engine.rebuilds, 1); // first load with a bus engine rebuilds its buffers
    const int32_t rebuilds = engine.rebuilds;
    EXPECT_TRUE(host().loadDriver("Fake One", "", false));
    EXPECT_EQ(engine.rebuilds, rebuilds); // same block size: no rebuild
    one.config().preferredBlock = 256;
    EXPECT_TRUE(host().loadDriver("Fake One", "", false));
    EXPECT_EQ(engine.rebuilds, rebuilds + 1);
    host().setBusEngine(nullptr);
}

TEST_F(BsioTest, SuspendAndResume)
{
    openOne(true);
    EXPECT_TRUE(host().suspend());
    EXPECT_FALSE(host().started());
    EXPECT_FALSE(host().suspend());
    EXPECT_TRUE(host().resume());
    EXPECT_TRUE(host().started());
    host().stop();
    EXPECT_FALSE(host().resume()); // a plain stop forgets that it ran
}

TEST_F(BsioTest, MessagesAndRateCallback)
{
    openOne(true);
    struct Case {
        int32_t selector, value, answer;
        uint32_t bits;
        bool report;
    };
    const Case cases[] = {
        {1, 2, 1, 0, false},  {1, 3, 1, 0, false},  {1, 4, 0, 0, false},   {1, 5, 1, 0, false},
        {1, 6, 1, 0, false},  {1, 7, 1, 0, false},  {1, 8, 1, 0, false},   {1, 9, 0, 0, false},
        {1, 10, 1, 0, false}, {1, 15, 1, 0, false}, {1, 16, 0, 0, false},  {2, 0, 2, 0, false},
        {3, 0, 1, 0x800, false}, {4, 0, 0, 0, false}, {5, 0, 0, 0x1000, false}, {6, 0, 0, 0, false},
        {7, 0, 1, 0, false},  {8, 0, 1, 0, false},  {9, 0, 0, 0, false},   {14, 0, 0, 0, false},
        {15, 0, 1, 0, true},  {0, 0, 0, 0, false},  {16, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selector << "/" << c.value);
        engineErrorFlags().clear();
        engineTakePendingReport();
        EXPECT_EQ(one.sendMessage(c.selector, c.value), c.answer);
        EXPECT_EQ(engineErrorFlags().peek(), c.bits);
        EXPECT_EQ(engineTakePendingReport(), c.report);
    }
    // Latencies changed: read again.
    one.config().outputLatency = 700;
    one.sendMessage(kBsioLatenciesChanged);
    EXPECT_EQ(host().outputLatency(), 700);

    engineErrorFlags().clear();
    one.injectRateChange(48000);
    EXPECT_EQ(engineErrorFlags().peek(), uint32_t(kEngineErrorSampleRateChanged));
    EXPECT_EQ(host().wholeSampleRate(), 44100); // the callback only reports
}

TEST_F(BsioTest, SampleFormatCodes)
{
    const struct {
        int32_t code;
        bool ok;
        int32_t format;
        uint32_t bits;
    } cases[] = {{1, true, 1, 32}, {2, true, 2, 24}, {3, true, 3, 16}, {4, true, 4, 33}, {0, false, 3, 16}, {5, false, 3, 16}};
    for (const auto& c : cases) {
        EXPECT_EQ(host().setSampleFormat(c.code), c.ok) << c.code;
        EXPECT_EQ(host().engineSampleFormat(), c.format);
        EXPECT_EQ(host().formatBits(), c.bits);
    }
}

TEST_F(BsioTest, ActiveChannelSelection)
{
    EXPECT_FALSE(host().setActiveChannels(nullptr, 0, 2)); // not loaded
    one.config().inputs = 4;
    one.config().outputs = 6;
    openOne(true);
    const int32_t tooMany[] = {0, 1, 2, 3, 4};
    EXPECT_FALSE(host().setActiveChannels(tooMany, 5, 0));

    const int32_t channels[] = {3, 2, 5, 4, 1, 0};
    ASSERT_TRUE(host().setActiveChannels(channels, 2, 4));
    EXPECT_EQ(host().activeInputs(), 2);
    EXPECT_EQ(host().activeOutputs(), 4);
    EXPECT_EQ(host().inputRecord(0).channel, 3);
    EXPECT_EQ(host().inputRecord(1).listIndex, 1);
    EXPECT_EQ(host().outputChannel(0), 5);
    EXPECT_EQ(host().outputChannel(7), 7); // outside the active count: the index itself
    EXPECT_TRUE(host().started());        // it was running

    char name[32];
    bool active = false;
    EXPECT_TRUE(host().getChannelName(1, 5, name, &active));
    EXPECT_STREQ(name, "Out 6");
    EXPECT_TRUE(active);
    EXPECT_TRUE(host().getChannelName(0, 1, name, &active));
    EXPECT_FALSE(active);
    EXPECT_FALSE(host().getChannelName(1, 6, name, &active));
    EXPECT_STREQ(name, "");

    // A set the driver refuses falls back to the defaults and reports the failure.
    one.config().outputTypes = {kBsioFloat32MSB, kBsioFloat32MSB, kBsioFloat32MSB, kBsioFloat32LSB};
    const int32_t refused[] = {0, 1, 0, 3};
    EXPECT_FALSE(host().setActiveChannels(refused, 2, 2));
    EXPECT_TRUE(host().loaded());
    EXPECT_EQ(host().activeOutputs(), 2);
    EXPECT_EQ(host().outputChannel(1), 1);
}

TEST_F(BsioTest, InputsReachTheDriverOnlyWhileWanted)
{
    one.config().inputs = 4;
    host().setInputsWanted(false);
    openOne(true);
    // Chosen, but not handed to the driver: a playback-only device opens no capture.
    EXPECT_EQ(host().activeInputs(), 2);
    EXPECT_FALSE(host().inputsOpen());
    EXPECT_EQ(one.buffer(true, 0, 0), nullptr);
    ASSERT_NE(one.buffer(false, 1, 0), nullptr);
    EXPECT_EQ(host().inputBufferByIndex(0), nullptr);
    one.runBlocks(2);

    // A channel's input choice survives the inputs coming and going.
    ASSERT_TRUE(host().setChannelInput(5, 0));
    FakeChannelPool pool;
    pool.isRunning = true;
    host().setChannelPool(&pool);
    one.resetCalls();
    ASSERT_TRUE(host().setInputsWanted(true));
    EXPECT_TRUE(host().inputsOpen());
    EXPECT_TRUE(host().started()) << "a running driver runs on";
    EXPECT_EQ(one.calls(FakeBsioCall::Stop), 1);
    EXPECT_EQ(one.calls(FakeBsioCall::Start), 1);
    EXPECT_EQ(pool.stops, 0) << "the channels play on";
    EXPECT_EQ(host().channelInput(5), 0);
    EXPECT_EQ(host().channelInput(4), 0);
    EXPECT_EQ(host().channelInput(3), 1);
    ASSERT_NE(one.buffer(true, 1, 0), nullptr);
    EXPECT_EQ(one.buffer(true, 2, 0), nullptr) << "only the chosen inputs";
    one.runBlocks(1, [](FakeBsioDriver& d, int32_t half, int64_t) {
        auto* in = d.buffer(true, 0, half);
        for (int32_t n = 0; n < 4 * d.blockSize(); ++n)
            in[n] = 0;
        in[0] = 0x3f; // 0.5, most significant byte first
    });
    ASSERT_NE(host().inputBuffer(5), nullptr);

    // The same wish again changes nothing; giving them up closes them.
    one.resetCalls();
    EXPECT_TRUE(host().setInputsWanted(true));
    EXPECT_EQ(one.calls(FakeBsioCall::CreateBuffers), 0);
    EXPECT_TRUE(host().setInputsWanted(false));
    EXPECT_FALSE(host().inputsOpen());
    EXPECT_EQ(one.buffer(true, 0, 0), nullptr);
    EXPECT_EQ(host().inputBuffer(5), nullptr);
    EXPECT_EQ(host().channelInput(5), 0);
    EXPECT_TRUE(host().started());

    // A device that refuses to start with its inputs runs on without them.
    one.failCall(FakeBsioCall::Start, 1);
    engineErrorFlags().clear();
    EXPECT_FALSE(host().setInputsWanted(true));
    EXPECT_FALSE(host().inputsWanted());
    EXPECT_FALSE(host().inputsOpen());
    EXPECT_TRUE(host().started());
    ASSERT_NE(one.buffer(false, 0, 0), nullptr);
    EXPECT_EQ(pool.stops, 0);

    // A stopped driver stays stopped; a device without inputs has nothing to open.
    host().stop();
    ASSERT_TRUE(host().setInputsWanted(true));
    EXPECT_TRUE(host().inputsOpen());
    EXPECT_FALSE(host().started());
    host().setChannelPool(nullptr);
}

TEST_F(BsioTest, AllocationFailureFailsInitialisation)
{
    engineFailAllocationsAfter(1);
    EXPECT_FALSE(host().loadDriver("Fake One", "", false));
    EXPECT_FALSE(host().loaded());
    EXPECT_TRUE(engineOutOfMemory());
}

TEST_F(BsioTest, RateChecksAndChanges)
{
    openOne(false);
    int32_t rate = 0;
    EXPECT_EQ(host().checkSampleRate(&rate, false), host().supportedRates());
    EXPECT_EQ(rate, 44100);
    const int32_t asked = one.calls(FakeBsioCall::GetSampleRate);
    // Within the second before the next check the driver is not asked again.
    one.config().sampleRate = 48000;
    host().checkSampleRate(&rate, false);
    EXPECT_EQ(one.calls(FakeBsioCall::GetSampleRate), asked);
    // The adopt flag asks at once and hands back the driver's rate.
    host().checkSampleRate(&rate, true);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(one.calls(FakeBsioCall::GetSampleRate), asked + 1);

    one.config().sampleRate = 44100;
    engineErrorFlags().clear();
    EXPECT_TRUE(host().changeSampleRate(96000));
    EXPECT_EQ(host().wholeSampleRate(), 96000);
    EXPECT_TRUE(engineErrorFlags().peek() & kEngineErrorSampleRateChanged);
    EXPECT_FALSE(host().changeSampleRate(12345)); // the driver refuses
    EXPECT_EQ(host().wholeSampleRate(), 96000);
    EXPECT_EQ(engineSampleRate(), 96000.0);
}


// A device stepped by its owner delivers no block while the change runs: the change must
// not wait for one, and the driver's latencies at the new rate arrive with the next block.
TEST_F(BsioTest, ARateChangeOnARunningDriverTakesItsLatenciesAtTheNextBlockWithoutWaiting)
{
    one.config().inputLatency = 100;
    one.config().outputLatency = 200;
    FakeChannelPool pool;
    host().setChannelPool(&pool);
    openOne(true);
    one.runBlocks(1);
    ASSERT_EQ(host().outputLatency(), 200);
    const uint32_t before = host().samplesSinceStart();
    const int32_t latencyReads = one.calls(FakeBsioCall::GetLatencies);
    EXPECT_TRUE(host().changeSampleRate(48000));
    EXPECT_EQ(host().samplesSinceStart(), before);
    EXPECT_EQ(host().wholeSampleRate(), 48000);
    EXPECT_EQ(pool.rateChanges, 1);
    // One read at the change itself, none after a wait.
    EXPECT_EQ(one.calls(FakeBsioCall::GetLatencies), latencyReads + 1);
    // The device tells its latencies at the new rate once it runs at it.
    one.config().inputLatency = 110;
    one.config().outputLatency = 220;
    EXPECT_EQ(host().outputLatency(), 200);
    one.runBlocks(1);
    EXPECT_EQ(host().inputLatency(), 110);
    EXPECT_EQ(host().outputLatency(), 220);
    // Once: later blocks do not ask the driver again.
    const int32_t afterBlock = one.calls(FakeBsioCall::GetLatencies);
    one.runBlocks(3);
    EXPECT_EQ(one.calls(FakeBsioCall::GetLatencies), afterBlock);
    host().stop();
    host().setChannelPool(nullptr);
}
TEST_F(BsioTest, InputsAreConvertedOncePerHalfOnDemand)
{
    one.config().inputTypes = {kBsioInt16LSB, kBsioInt32MSB};
    openOne(true);
    host().setSampleFormat(kEngineFormatFloat);
    const uint64_t before = host().inputConversions();
    int32_t reads = 0;
    for (int32_t block = 0; block < 4; ++block) {
        one.runBlocks(1, [](FakeBsioDriver& d, int32_t half, int64_t) {
            uint8_t* in0 = d.buffer(true, 0, half);
            uint8_t* in1 = d.buffer(true, 1, half);
            for (int32_t n = 0; n < d.blockSize(); ++n) {
                in0[2 * n] = 0xFF; // 16383, least significant byte first
                in0[2 * n + 1] = 0x3F;
                in1[4 * n] = 0xC0; // -2^30, most significant byte first
                in1[4 * n + 1] = in1[4 * n + 2] = in1[4 * n + 3] = 0;
            }
        });
        for (int32_t k = 0; k < 3; ++k) {
            const float* a = reinterpret_cast<const float*>(host().inputBufferByIndex(0));
            const float* b = reinterpret_cast<const float*>(host().inputBuffer(1)); // channel 1 -> input 1
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(a[0], 16383.0f / 32768.0f);
            EXPECT_EQ(b[7], -0.5f);
            ++reads;
        }
    }
    EXPECT_EQ(reads, 12);
    EXPECT_EQ(host().inputConversions() - before, 8u); // two inputs, once per block each
    EXPECT_EQ(host().inputBufferByIndex(2), nullptr);
}

TEST_F(BsioTest, HostTimeMapsToSamplePositions)
{
    openOne(true);
    FakeChannelPool pool;
    host().setChannelPool(&pool);
    one.runBlocks(3); // block 2: position 1024, time 2 x 512 / 44100 s
    const double blockTime = double(uint64_t(2.0 * 1e9 * 512 / 44100));
    EXPECT_EQ(host().blockHostTime(), blockTime);
    pool.poolPosition = 10000;
    EXPECT_NEAR(host().hostTimeToSamples(blockTime + 1e9), 10000 + 44100, 1e-6);

    // A pending start counts from the start time.
    FakeBusEngine engine;
    engine.startPending = true;
    engine.startTime = blockTime + 5e8;
    host().setBusEngine(&engine);
    EXPECT_NEAR(host().hostTimeToSamples(blockTime + 1e9), 10000 + 22050, 1e-6);

    // While running: from the sync point.
    pool.isRunning = true;
    host().setSyncPoint(blockTime, 500);
    EXPECT_NEAR(host().syncDevicePosition(), 1024, 1e-9);
    EXPECT_NEAR(host().hostTimeToSamples(blockTime + 1e9), 500 + 44100, 1e-6);
    host().setBusEngine(nullptr);
    host().setChannelPool(nullptr);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST_F(BsioTest, EachProbeRateHasItsBit)
{
    const double rates[12] = {11025, 22050, 32000, 44100, 48000, 64000, 88200, 96000, 176400, 192000, 352800, 384000};
    for (int32_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(rates[k]);
        one.config().acceptedRates = {rates[k], 44100};
        openOne(false);
        EXPECT_EQ(host().supportedRates(), (1u << k) | 0x8u);
    }
}

int32_t countHook(uint8_t* left, uint8_t* right, void* context, int32_t frames, int32_t containerBits)
{
    auto* calls = static_cast<int32_t*>(context);
    ++*calls;
    std::memset(left, 1, size_t(frames) * size_t(containerBits / 8));
    std::memset(right, 2, size_t(frames) * size_t(containerBits / 8));
    return 1;
}

TEST_F(BsioTest, OutputHookAndPairTargets)
{
    one.config().outputs = 4;
    one.config().outputTypes = {kBsioInt24MSB, kBsioInt24MSB, kBsioInt24MSB, kBsioInt16LSB};
    openOne(true);
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorOutputLayout, 0u); // outputs 0 and 1 match
    const int32_t channels[] = {0, 1, 2, 3};
    ASSERT_TRUE(host().setActiveChannels(channels, 0, 4));
    // Output 3 cannot be written in output 2's layout: it stays silent, and the engine says so.
    EXPECT_TRUE(engineErrorFlags().peek() & kEngineErrorOutputLayout);
    int32_t calls = 0;
    host().runOutputHook(&countHook, &calls, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host().outputBuffer(0)[3 * 511 + 2], 1);
    EXPECT_EQ(host().outputBuffer(1)[0], 2);
    host().runOutputHook(&countHook, &calls, 3); // no pair starts at the last output
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host().outputBlockBytes(0), 512 * 3);

    const OutputPairTarget main = host().outputPairTarget(0);
    EXPECT_EQ(main.containerBits, 24);
    EXPECT_NE(main.buffers[1], nullptr);
    // A pair whose second output is laid out differently is not overrun.
    const OutputPairTarget mixed = host().outputPairTarget(2);
    EXPECT_NE(mixed.buffers[0], nullptr);
    EXPECT_EQ(mixed.buffers[1], nullptr);
    EXPECT_EQ(host().outputPairTarget(4).buffers[0], nullptr);
}

}} // namespace
} // namespace lumetra
