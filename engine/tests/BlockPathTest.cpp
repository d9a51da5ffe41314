#include "engine/bsio/BsioSampleConverters.h"
#include "engine/output/OutputConversion.h"
#include "engine/tests/support/BsioTestFixture.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/ByteOrder.h"
#include "foundation/object/RealTimeGuard.h"

#include <cmath>
#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

bool allZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

using BlockPathTest = BsioTest;

TEST_F(BlockPathTest, OutputsAreZeroedDuringTheFirstEighthOfASecond)
{
    FakeBusEngine engine; // renders nothing, so only the block path clears
    host().setBusEngine(&engine);
    openOne(true);
    const size_t bytes = 512 * 4;
    int32_t zeroedBlocks = 0;
    for (int32_t block = 0; block < 20; ++block) {
        for (int32_t ch = 0; ch < 2; ++ch)
            for (int32_t half = 0; half < 2; ++half)
                std::memset(one.buffer(false, ch, half), 0x55, bytes);
        one.runBlocks(1);
        const int32_t other = int32_t(host().currentHalf()) ^ 1;
        if (allZero(one.buffer(false, 0, other), bytes) && allZero(one.buffer(false, 1, other), bytes))
            ++zeroedBlocks;
        else
            EXPECT_GE(block, 11);
    }
    // 5512 frames: blocks starting at 0 .. 5120 are cleared, the 12th (5632) is not.
    EXPECT_EQ(zeroedBlocks, 11);
    EXPECT_EQ(engine.blocks, 20);
    EXPECT_EQ(engine.directBlocks, 20);
    EXPECT_EQ(host().samplesSinceStart(), 20u * 512u);
    EXPECT_EQ(host().blockCounter(), 20u);
    host().setBusEngine(nullptr);
}

TEST_F(BlockPathTest, OnlyBackwardJumpsAreReported)
{
    openOne(true);
    one.runBlocks(1);
    // The first block after a start is not a jump.
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorPositionJump, 0u);
    one.runBlocks(3);
    one.skipBlocks(1); // a dropped block
    one.runBlocks(2);
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorPositionJump, 0u);
    EXPECT_FALSE(engineTakePendingReport());

    one.skipBlocks(-3); // the position steps back
    one.runBlocks(1);
    EXPECT_TRUE(engineErrorFlags().peek() & kEngineErrorPositionJump);
    EXPECT_TRUE(engineTakePendingReport());
    EXPECT_EQ(host().previousPosition(), host().blockPosition());

    // A restart at a later position takes new references without a report.
    engineErrorFlags().clear();
    host().stop();
    host().start();
    one.skipBlocks(40);
    one.runBlocks(2);
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorPositionJump, 0u);
    EXPECT_EQ(host().blockCounter(), 42u); // block position / block frames, then one more
}

TEST_F(BlockPathTest, JumpWhileRunningReanchorsTheSyncPoint)
{
    FakeChannelPool pool;
    pool.isRunning = true;
    pool.poolPosition = 100000;
    host().setChannelPool(&pool);
    openOne(true);
    one.runBlocks(5);
    host().setSyncPoint(host().blockHostTime(), 99488);
    one.skipBlocks(-4);
    one.runBlocks(1); // position 1 x 512
    EXPECT_DOUBLE_EQ(host().syncDevicePosition(), 512 - ((100000 + 512) - 99488));
    host().setChannelPool(nullptr);
}

// Writes the block number into every frame of outputs 0 and 1 (in whatever buffer the
// host hands out).
void stampOutputs(void*, bool)
{
    BsioHost& h = bsioHost();
    static uint32_t stamp = 0;
    ++stamp;
    for (int32_t o = 0; o < 2; ++o) {
        uint8_t* out = h.outputBuffer(o);
        for (uint32_t n = 0; n < h.blockFrames(); ++n)
            storeBE32(out + 4 * n, stamp);
    }
}

TEST_F(BlockPathTest, BufferCopyModeDelaysTheOutputsByOneBlock)
{
    FakeBusEngine engine;
    engine.render = &stampOutputs;
    host().setBusEngine(&engine);
    one.config().outputLatency = 600;
    openOne(true);
    host().setBufferCopyMode(true);
    EXPECT_EQ(host().outputLatency(), 600);
    // Past the first eighth of a second, so that nothing clears the halves.
    one.runBlocks(12);
    uint32_t previous = 0;
    for (int32_t block = 0; block < 4; ++block) {
        one.runBlocks(1);
        ASSERT_TRUE(host().outputsCopied());
        const uint8_t* driverHalf = one.buffer(false, 0, int32_t(host().currentHalf()));
        const uint32_t rendered = loadBE32(host().outputBuffer(0));
        if (previous) {
            EXPECT_EQ(loadBE32(driverHalf), previous); // last block's render reaches the driver now
        }
        previous = rendered;
    }
    EXPECT_EQ(host().outputLatency(), 600 + 512);
    EXPECT_EQ(engine.directBlocks, 0); // the render is no longer direct
    host().setBusEngine(nullptr);
}

TEST_F(BlockPathTest, WithoutEngineOutputsAreSilentAndOutputReadyRunsEveryBlock)
{
    openOne(true);
    one.resetCalls();
    one.runBlocks(30, [](FakeBsioDriver& d, int32_t half, int64_t) {
        std::memset(d.buffer(false, 0, half), 0x7F, size_t(d.blockSize()) * 4);
    });
    EXPECT_EQ(one.calls(FakeBsioCall::OutputReady), 30);
    EXPECT_TRUE(allZero(one.buffer(false, 0, 0), 512 * 4));
    EXPECT_TRUE(allZero(one.buffer(false, 0, 1), 512 * 4));

    // A driver that does not answer OutputReady at initialisation is not called.
    one.config().outputReady = false;
    openOne(true);
    one.resetCalls();
    one.runBlocks(3);
    EXPECT_EQ(one.calls(FakeBsioCall::OutputReady), 0);
}

TEST_F(BlockPathTest, StoppedHostIgnoresBlocksAndFailedPositionsReadZero)
{
    openOne(false);
    host().bufferSwitch(0, 1);
    EXPECT_EQ(host().blockCounter(), 0u);
    EXPECT_EQ(host().samplesSinceStart(), 0u);

    one.config().timeInfo = false; // blocks through bufferSwitch and GetSamplePosition
    openOne(true);
    one.runBlocks(3);
    EXPECT_EQ(host().blockPosition(), 1024.0);
    one.failCall(FakeBsioCall::GetSamplePosition, 1);
    one.runBlocks(1);
    EXPECT_EQ(host().blockPosition(), 0.0);
    EXPECT_EQ(host().blockHostTime(), 0.0);
}

class RecordingReader : public BsioTimeCodeReader {
public:
    bool reading() const override { return on; }
    void stopReading() override { on = false; }
    void takeTimeCode(const BsioTimeCode* tc) override { samples = bsioWideToDouble(tc->timeCodeSamples); }
    bool on = false;
    double samples = -1;
};

TEST_F(BlockPathTest, TimeCodeReachesTheReaderWhileReading)
{
    RecordingReader reader;
    reader.on = true;
    host().setTimeCodeReader(&reader);
    openOne(true);
    EXPECT_FALSE(reader.on); // initialisation switches reading off
    one.setTimeCode(123456, kBsioTcValid | kBsioTcRunning);
    one.runBlocks(1);
    EXPECT_EQ(reader.samples, -1);
    reader.on = true;
    one.runBlocks(1);
    EXPECT_EQ(reader.samples, 123456);
    host().setTimeCodeReader(nullptr);
}

// The block time runs through the period tracker (smoothing is on by default). The fake
// clock starts far from zero, as a real one does: the tracker learns from the first block.
class SmoothedBlockTime : public BsioTest {
protected:
    void SetUp() override
    {
        BsioTest::SetUp();
        one.config().timeOrigin = 7.25e14;
        openOne(true);
        learn();
    }
    // 80 stamps to learn after the first, one more to start tracking.
    void learn() { one.runBlocks(82); }
    void restart()
    {
        host().stop();
        host().start();
        learn();
    }
    double nominal() { return one.config().timeOrigin + double(one.nextBlock() - 1) * period; }
    double smoothed() { return host().blockHostTime() - nominal(); }

    const double period = 1e9 * 512 / 44100;
};

TEST_F(SmoothedBlockTime, ASteadyClockPassesUnchanged)
{
    one.runBlocks(20);
    EXPECT_NEAR(smoothed(), 0.0, 2.0); // the fake's stamps are whole nanoseconds
}

// A stamp half a period late or early moves the block time by only 1 % of a period; a
// jitter of under 2 % of a period is taken out entirely.
TEST_F(SmoothedBlockTime, LateEarlyAndJitteredStampsAreSmoothed)
{
    struct Case {
        const char* name;
        double shift;    // of one stamp, in periods
        double expected; // the smoothed time's offset, in periods
    };
    for (const Case c : {Case{"half a period late", 0.5, 0.01}, Case{"half a period early", -0.5, -0.01},
                         Case{"slightly late", 0.019, 0.0}, Case{"slightly early", -0.019, 0.0}}) {
        restart();
        one.shiftNextTime(c.shift * period);
        one.runBlocks(1);
        EXPECT_NEAR(smoothed(), c.expected * period, 2.0) << c.name;
        EXPECT_NEAR(host().blockPosition(), double(one.nextBlock() - 1) * 512, 0.0) << c.name;
    }

    // Stamps jittering by up to +-15 % of a period around a steady clock.
    const double jitter[] = {0.15, -0.1, 0.05, -0.15, 0.12, -0.03, 0.08, -0.12};
    double worst = 0;
    for (int32_t k = 0; k < 64; ++k) {
        const double shift = jitter[k % 8] * period;
        one.shiftNextTime(shift);
        one.runBlocks(1);
        const double off = std::fabs(smoothed());
        worst = off > worst ? off : worst;
    }
    EXPECT_LT(worst, 0.05 * period); // the raw stamps were up to 15 % off
}

TEST_F(SmoothedBlockTime, AStampFarOffTheTrackRestartsLearningAndPassesThrough)
{
    one.shiftNextTime(2.5 * period);
    one.runBlocks(1);
    EXPECT_NEAR(smoothed(), 2.5 * period, 2.0);
    // Learning again: the stamps pass through as they are.
    one.shiftNextTime(0.3 * period);
    one.runBlocks(1);
    EXPECT_NEAR(smoothed(), 0.3 * period, 2.0);
    // A restart of the driver learns anew from its first block.
    one.skipBlocks(1000);
    restart();
    one.shiftNextTime(0.5 * period);
    one.runBlocks(1);
    EXPECT_NEAR(smoothed(), 0.01 * period, 2.0);
}

// Stamps the driver gives on the device's clock line pass as they are, however far off a
// period's step they lie (a stall of the program leaps, a late period comes a period early);
// off-line stamps after them are learnt afresh, and then smoothed again.
TEST_F(SmoothedBlockTime, StampsOnTheDevicesClockLinePassAsTheyAre)
{
    one.config().timeOnLine = true;
    for (const double shift : {0.5, -0.5, 0.019, 0.15, -0.12, 20.0, -1.0, 1.0, 0.0}) {
        one.shiftNextTime(shift * period);
        one.runBlocks(1);
        EXPECT_NEAR(smoothed(), shift * period, 2.0) << shift << " periods";
    }
    one.config().timeOnLine = false;
    one.shiftNextTime(0.5 * period);
    one.runBlocks(1);
    EXPECT_NEAR(smoothed(), 0.5 * period, 2.0) << "learning again, the first off-line stamp passes";
    learn();
    one.shiftNextTime(0.5 * period);
    one.runBlocks(1);
    EXPECT_NEAR(smoothed(), 0.01 * period, 2.0) << "learnt, an off-line stamp is smoothed again";
}

TEST_F(SmoothedBlockTime, SwitchedOffTheStampsPassThrough)
{
    host().setTimeSmoothing(false);
    one.shiftNextTime(0.5 * period);
    one.runBlocks(1);
    EXPECT_NEAR(smoothed(), 0.5 * period, 2.0);
}

// Converts the main set into the driver outputs the way the render pass does, so that
// the guard sees the whole block path.
struct GuardedRender {
    BusOutputGains gains;
    float left[2048] = {};
    float right[2048] = {};
};

void renderThroughConversion(void* context, bool)
{
    auto* r = static_cast<GuardedRender*>(context);
    BsioHost& h = bsioHost();
    const uint8_t* in = h.inputBufferByIndex(0);
    const int32_t frames = int32_t(h.blockFrames());
    for (int32_t n = 0; n < frames; ++n) {
        float x;
        std::memcpy(&x, in + 4 * n, 4);
        r->left[n] = x;
        r->right[n] = -x;
    }
    convertOutputs(r->gains, 0, h.outputPairTarget(0), r->left, r->right, frames);
}

TEST_F(BlockPathTest, TheBlockPathNeitherAllocatesNorLocks)
{
    ASSERT_TRUE(realTimeGuardCounts());

    GuardedRender render;
    FakeBusEngine engine;
    engine.render = &renderThroughConversion;
    engine.renderContext = &render;
    host().setBusEngine(&engine);
    one.config().inputTypes = {kBsioInt24LSB, kBsioInt32MSB16};
    one.config().outputTypes = {kBsioInt24MSB, kBsioInt24MSB};
    openOne(true);
    host().setSampleFormat(kEngineFormatFloat);
    host().setBufferCopyMode(true);
    resetRealTimeCounts();
    one.runBlocks(200, [](FakeBsioDriver& d, int32_t half, int64_t block) {
        uint8_t* in = d.buffer(true, 0, half);
        for (int32_t n = 0; n < d.blockSize(); ++n) {
            const int32_t v = int32_t((block * 7919 + n * 31) % 1000000) - 500000;
            in[3 * n] = uint8_t(v);
            in[3 * n + 1] = uint8_t(v >> 8);
            in[3 * n + 2] = uint8_t(v >> 16);
        }
    });
    EXPECT_EQ(engine.blocks, 200);
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_GT(render.gains.takePeak(0, false), 0.0f);
    host().setBusEngine(nullptr);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

volatile float gDenormalProduct = 1.0f;
void multiplyDenormal(void*, bool)
{
    volatile float tiny = 1e-30f;
    gDenormalProduct = tiny * 1e-10f; // a denormal unless flushed to zero
}

TEST_F(BlockPathTest, DenormalsAreFlushedOnTheBlockPathOnly)
{
    FakeBusEngine engine;
    engine.render = &multiplyDenormal;
    host().setBusEngine(&engine);
    openOne(true);
    one.runBlocks(1);
#if defined(__SSE__)
    EXPECT_EQ(gDenormalProduct, 0.0f);
#endif
    volatile float tiny = 1e-30f;
    EXPECT_NE(tiny * 1e-10f, 0.0f); // the test thread keeps its own setting
    host().setBusEngine(nullptr);
}

}} // namespace
} // namespace lumetra
