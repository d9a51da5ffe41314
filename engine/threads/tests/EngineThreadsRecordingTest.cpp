// The whole engine with its threads: the test thread is the driver's, handing every block
// to the render worker; the recorder fills buffers there, the disk thread writes them and
// the housekeeping thread runs beside it. The take on disk must be the input, unbroken.

#include "engine/EngineLifecycle.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/Recorder.h"
#include "engine/tests/support/BsioTestFixture.h"
#include "engine/threads/EngineThreads.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kBlock = 256;

class ThreadedEngine : public BsioTest {
protected:
    void SetUp() override
    {
        BsioTest::SetUp();
        engineThreads().reset();
    }
    void TearDown() override
    {
        engineDestroy();
        engineThreads().reset();
        BsioTest::TearDown();
    }
    // One block whose input 0 holds the running frame count (16-bit little-endian).
    void block()
    {
        one.runBlocks(1, [&](FakeBsioDriver& d, int32_t half, int64_t) {
            uint8_t* in = d.buffer(true, 0, half);
            for (int32_t n = 0; n < kBlock; ++n) {
                const uint16_t v = uint16_t(frames++ & 0x7fff);
                in[2 * n] = uint8_t(v);
                in[2 * n + 1] = uint8_t(v >> 8);
            }
        });
    }
    // Blocks come here as fast as the processor runs, far faster than a sound card's clock,
    // so the disk side is given its turn after each one: the full buffers go to the disk
    // thread, which writes them, and come back for the next blocks. Without this a busy
    // machine can starve the disk thread of the time a real block period gives it.
    void settleDisk()
    {
        Recorder& recorder = *audioRecorder();
        recorder.serviceDisk();
        engineThreads().wakeDiskThread();
        channelPool()->clusters().waitEmpty();
        recorder.serviceDisk();
    }
    int64_t frames = 0;
};

TEST_F(ThreadedEngine, ATakeRecordedThroughTheThreadsIsTheInputUnbroken)
{
    one.config().sampleRate = 48000;
    one.config().preferredBlock = kBlock;
    one.config().inputType = kBsioInt16LSB;
    one.config().directProcess = true; // the callback waits for its pass: it renders it itself
    openOne(false);
    host().setSampleFormat(3);
    ASSERT_TRUE(engineCreate(2, 64, 8192)) << std::hex << engineErrorFlags().peek();
    ASSERT_TRUE(engineThreads().threadsRunning());
    ChannelPool& pool = *channelPool();
    Recorder& recorder = *audioRecorder();
    auto bus = [] () -> BusEngine& { return *busEngine(); };

    testing::TempFolder folder;
    const std::string path = folder / "take.raw";
    testing::writeFile(path, "");
    ASSERT_TRUE(recorder.setFile(path.c_str(), 0, 0));
    EngineBitSet set(pool.channelCount());
    set.set(0);
    pool.locate(0, set);
    pool.startNow(nullptr, set);
    // Past the bus engine's switch-on catch-up.
    for (int32_t i = 0; i < 400; ++i)
        block();
    pool.setRecording(true, set, nullptr);
    ASSERT_TRUE(recorder.isRecording(0));
    for (int32_t i = 0; i < 600; ++i) {
        block();
        settleDisk();
    }
    EXPECT_EQ(engineThreads().passes(EngineThreads::kRender), 0u)
        << "a callback that waits for its pass gains nothing from handing it over";
    EngineBitSet none(pool.channelCount());
    none.set(0);
    pool.setRecording(false, none, nullptr);
    EXPECT_FALSE(recorder.isRecording(0));
    EXPECT_FALSE(recorder.shortage());

    const std::string bytes = testing::readFile(path);
    ASSERT_GE(bytes.size(), size_t(500 * kBlock * 2))
        << "the disk thread wrote the take; errors " << std::hex << engineErrorFlags().peek() << " disk "
        << pool.clusters().lastError() << " render passes " << std::dec
        << engineThreads().passes(EngineThreads::kRender) << " disk passes "
        << engineThreads().passes(EngineThreads::kDisk) << " start " << recorder.takeStart() << " blocks "
        << bus().blockCounter() << " outstanding " << bus().outstandingPasses();
    ASSERT_EQ(bytes.size() % 2, 0u);
    // Big-endian words, each one more than the last.
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t breaks = 0;
    uint16_t previous = uint16_t(d[0] << 8 | d[1]);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const uint16_t v = uint16_t(d[i] << 8 | d[i + 1]);
        breaks += v != ((previous + 1) & 0x7fff);
        previous = v;
    }
    EXPECT_EQ(breaks, 0);
}

}} // namespace
} // namespace lumetra
