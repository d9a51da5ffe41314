// The offline render through the whole engine over the fake driver: what it produces with
// and without a writer, the ways it ends early, the engine it leaves behind, the piece
// sizes when upsampling, and the pre-rendered block the driver plays.

#include <gtest/gtest.h>

#include "engine/bus/tests/EngineFixture.h"
#include "engine/offline/OfflineRender.h"
#include "engine/streaming/tests/FailingReads.h"
#include "persistence/files/tests/TempFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;

// Keeps what it is given, buffer by buffer; fails at the given call when asked to.
class MemoryWriter : public RenderWriter {
public:
    bool write(int32_t channel, const void* data, int32_t bytes) override
    {
        ++calls;
        if (failAt == calls)
            return false;
        auto& out = channel ? right : left;
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + bytes);
        pieces.push_back(bytes);
        return true;
    }
    void end() override { ++ends; }
    std::vector<uint8_t> left, right;
    std::vector<int32_t> pieces;
    int32_t calls = 0;
    int32_t failAt = 0;
    int32_t ends = 0;
};

class CountingProgress : public RenderProgress {
public:
    void begin() override { ++begins; }
    bool block(int32_t position) override
    {
        positions.push_back(position);
        return stopAt < 0 || int32_t(positions.size()) <= stopAt;
    }
    void end() override { ++ends; }
    std::vector<int32_t> positions;
    int32_t begins = 0, ends = 0;
    int32_t stopAt = -1; // blocks let through; -1 every one
};

class OfflineRenderTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        one.config().outputType = kBsioInt16MSB;
        build(kChannels, kRate, kBlock);
        memory.assign(size_t(kFrames) * 2, 0x10);
        for (int32_t c = 0; c < kChannels; ++c) {
            PlayRequest r;
            r.channel = c;
            r.length = kFrames;
            r.kind = 2;
            r.memory = memory.data();
            script.push_back(r);
        }
        silentBlocks(5000); // past the switch-on catch-up
    }
    void TearDown() override
    {
        setOfflineRenderEngine(nullptr);
        EngineTest::TearDown();
    }
    OfflineRenderRequest request(int32_t start, int32_t end)
    {
        OfflineRenderRequest r;
        r.start = start;
        r.end = end;
        r.engineRate = kRate;
        r.outputRate = kRate;
        r.writer = &writer;
        r.progress = &progress;
        return r;
    }
    // The engine as real-time playback needs it.
    void expectRestored(int32_t cue)
    {
        EXPECT_TRUE(bus().isOn());
        EXPECT_EQ(bus().offlineRender.load(), 0);
        EXPECT_EQ(pool().offlineRender.load(), 0);
        EXPECT_EQ(pool().cuePosition(), cue);
        EXPECT_EQ(pool().state(), kPoolCued);
        EXPECT_FALSE(bus().prerenderedBlockPending());
        EXPECT_EQ(writer.ends, 1);
        EXPECT_EQ(progress.begins, 1);
        EXPECT_EQ(progress.ends, 1);
        // And it plays again.
        bus().setRenderHook(&fillMain);
        EXPECT_LT(silentBlocks(5000), 5000);
        bus().setRenderHook(nullptr);
    }

    static constexpr int32_t kChannels = 4;
    static constexpr int32_t kFrames = 10 * kRate;
    std::vector<uint8_t> memory;
    MemoryWriter writer;
    CountingProgress progress;
};

TEST_F(OfflineRenderTest, WithoutAWriterTheMixIsComputedAndThrownAway)
{
    ASSERT_TRUE(pool().locate(12345, all()));
    OfflineRenderRequest r = request(0, 3 * kRate);
    r.writer = nullptr;
    const int32_t blocks = (3 * kRate + kBlock - 1) / kBlock; // the last block passes the end
    EXPECT_EQ(renderOffline(r), blocks * kBlock);
    ASSERT_EQ(progress.positions.size(), size_t(blocks));
    for (int32_t b = 0; b < blocks; ++b)
        ASSERT_EQ(progress.positions[size_t(b)], b * kBlock);
    writer.ends = 1; // there was none
    expectRestored(12345);
}

TEST_F(OfflineRenderTest, AWriterGetsEveryFrameInThePiecesOfItsFormat)
{
    bus().setRenderHook(&fillMain); // a quarter of full scale on both sides
    struct Case {
        int32_t bytes;
        bool mono, interleaved;
        SampleByteOrder order;
        std::vector<uint8_t> frame; // the first buffer's bytes of one frame
        bool split;
    } cases[] = {
        {2, false, false, SampleByteOrder::Msb, {0x20, 0x00}, true},
        {2, false, true, SampleByteOrder::Lsb, {0x00, 0x20, 0x00, 0x20}, false},
        {3, true, false, SampleByteOrder::Msb, {0x40, 0x00, 0x00}, false}, // both sides summed
        {1, false, false, SampleByteOrder::Msb, {0x20}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes);
        writer = MemoryWriter{};
        progress = CountingProgress{};
        OfflineRenderRequest r = request(0, 2 * kRate);
        r.bytesPerSample = k.bytes;
        r.mono = k.mono;
        r.interleaved = k.interleaved;
        r.order = k.order;
        const int32_t frames = (2 * kRate + kBlock - 1) / kBlock * kBlock;
        ASSERT_EQ(renderOffline(r), frames);
        const size_t frameBytes = k.frame.size();
        ASSERT_EQ(writer.left.size(), size_t(frames) * frameBytes);
        EXPECT_EQ(writer.right.size(), k.split ? writer.left.size() : 0u);
        for (size_t i = 0; i < writer.left.size(); ++i)
            ASSERT_EQ(writer.left[i], k.frame[i % frameBytes]) << i;
        for (size_t i = 0; i < writer.right.size(); ++i)
            ASSERT_EQ(writer.right[i], k.frame[i % frameBytes]) << i;
        // Pieces of whole blocks, at most 256 block sizes of bytes each.
        for (int32_t piece : writer.pieces)
            EXPECT_LE(piece, 256 * kBlock);
        expectRestored(0);
        bus().setRenderHook(&fillMain);
    }
}

TEST_F(OfflineRenderTest, TheChannelsPlayIntoTheRender)
{
    // Four channels of the same constant from memory, from their first frame on: each
    // side carries their sum from the first block, with no disk shortage.
    engineTakeDiskShortage();
    OfflineRenderRequest r = request(kRate, 3 * kRate);
    r.bytesPerSample = 4;
    r.order = SampleByteOrder::Lsb;
    ASSERT_GT(renderOffline(r), 0);
    ASSERT_FALSE(writer.left.empty());
    std::vector<float> samples(writer.left.size() / 4);
    std::memcpy(samples.data(), writer.left.data(), writer.left.size());
    const float expected = samples[0];
    EXPECT_GT(expected, 0.0f);
    size_t differing = 0;
    for (float v : samples)
        differing += v != expected;
    EXPECT_EQ(differing, 0u) << expected;
    EXPECT_EQ(writer.right.size(), writer.left.size());
    EXPECT_FALSE(engineTakeDiskShortage());
    expectRestored(0);
}

TEST_F(OfflineRenderTest, ARenderPastThePrefetchSchedulesWhileTheHousekeepingThreadIsPaused)
{
    // As with the engine's threads: the pause holds the pool, so that no housekeeping step
    // but the render's own can run. One-second pieces make the render schedule as it goes.
    struct PausingEngine : OfflineRenderEngine {
        void pauseHousekeeping() override { pool().pauseHousekeeping(); }
        void resumeHousekeeping() override { pool().resumeHousekeeping(); }
        void waitDiskIdle(ChannelPool&) override {}
    } pausing;
    setOfflineRenderEngine(&pausing);
    script.clear();
    for (int32_t c = 0; c < kChannels; ++c)
        for (int32_t second = 0; second < 9; ++second) {
            PlayRequest r;
            r.channel = c;
            r.start = second * kRate;
            r.offset = second * kRate;
            r.length = kRate;
            r.kind = 2;
            r.memory = memory.data();
            script.push_back(r);
        }
    OfflineRenderRequest r = request(0, 9 * kRate);
    r.bytesPerSample = 4;
    r.order = SampleByteOrder::Lsb;
    // In whole blocks: the last one reaches past the end.
    const int32_t blocks = (9 * kRate + kBlock - 1) / kBlock;
    ASSERT_EQ(renderOffline(r), blocks * kBlock);
    ASSERT_EQ(writer.left.size(), size_t(blocks * kBlock) * 4);
    std::vector<float> samples(size_t(9 * kRate));
    std::memcpy(samples.data(), writer.left.data(), samples.size() * 4);
    size_t differing = 0;
    for (float v : samples)
        differing += v != samples[0];
    EXPECT_GT(samples[0], 0.0f);
    EXPECT_EQ(differing, 0u) << "every piece plays, the last as the first";
    EXPECT_FALSE(pool().housekeepingPaused());
    EXPECT_EQ(pool().holdCount(), 0);
    setOfflineRenderEngine(nullptr);
    expectRestored(0);
}

TEST_F(OfflineRenderTest, AProgressAnsweringFalseOnTheFirstBlockReturnsZero)
{
    ASSERT_TRUE(pool().locate(777, all()));
    progress.stopAt = 0;
    EXPECT_EQ(renderOffline(request(0, 5 * kRate)), 0);
    EXPECT_EQ(progress.positions.size(), 1u);
    EXPECT_TRUE(writer.left.empty());
    expectRestored(777);
}

TEST_F(OfflineRenderTest, AStopLaterKeepsWhatWasRenderedAndWritesIt)
{
    progress.stopAt = 10;
    EXPECT_EQ(renderOffline(request(0, 5 * kRate)), 10 * kBlock);
    EXPECT_EQ(writer.left.size(), size_t(10 * kBlock) * 2); // the writer has every frame counted
    expectRestored(0);
}

TEST_F(OfflineRenderTest, AWriterFailureReturnsMinusThree)
{
    for (int32_t failAt : {1, 2, 3}) {
        SCOPED_TRACE(failAt);
        writer = MemoryWriter{};
        progress = CountingProgress{};
        writer.failAt = failAt; // the left, the right buffer of the first piece, then the second piece
        EXPECT_EQ(renderOffline(request(0, 5 * kRate)), kRenderWriteFailed);
        expectRestored(0);
    }
}

TEST_F(OfflineRenderTest, ChannelsThatCannotBePrefetchedReturnMinusTwo)
{
    // A disk that never serves: file channels never get their data.
    struct StalledDisk : OfflineRenderEngine {
        void pauseHousekeeping() override { ++pauses; }
        void resumeHousekeeping() override { ++resumes; }
        void waitDiskIdle(ChannelPool&) override {}
        int32_t pauses = 0, resumes = 0;
    } stalled;
    setOfflineRenderEngine(&stalled);
    script.clear();
    PlayRequest r;
    r.channel = 0;
    r.length = kFrames;
    r.kind = 2;
    r.path = keep("/nonexistent/never-read.raw");
    script.push_back(r);
    EXPECT_EQ(renderOffline(request(0, kRate)), kRenderNotReady);
    EXPECT_EQ(stalled.pauses, 1);
    EXPECT_EQ(stalled.resumes, 1);
    setOfflineRenderEngine(nullptr);
    pool().clusters().service();
    expectRestored(0);
}

// A channel's file that stops reading, or a second file that does not open, while the render
// is under way would be mixed as silence: the render fails instead, the disk queue names the
// file, and the engine is left as after any render. Both files are longer than the disk
// cache, so they are read as the render goes.
TEST_F(OfflineRenderTest, AFileThatFailsToReadOrOpenDuringTheRenderFailsIt)
{
    testing::TempFolder folder;
    const std::string first = folder / "first.raw", second = folder / "second.raw";
    const std::string tone(size_t(4 * kRate) * 2, '\x11');
    testing::writeFile(first, tone);
    testing::writeFile(second, tone);
    struct Case {
        const char* what;
        int32_t goodReads;   // of the first file; -1: none fail
        bool secondMissing;  // the second file, played from 4 s on, is gone
        int32_t error;       // 0: the render succeeds
        bool secondNamed;
    } cases[] = {
        {"every file reads", -1, false, 0, false},
        {"the first file fails after its cued reads", 6, false, EIO, false},
        {"the second file does not open", -1, true, ENOENT, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        writer = MemoryWriter{};
        progress = CountingProgress{};
        if (k.secondMissing)
            std::filesystem::remove(second);
        testing::FailingReads disk("first.raw", k.goodReads < 0 ? INT32_MAX : k.goodReads);
        pool().clusters().setDiskIo(&disk);
        script.clear();
        for (int32_t part = 0; part < 2; ++part) {
            PlayRequest r;
            r.channel = 0;
            r.start = part * 4 * kRate;
            r.length = 4 * kRate;
            r.kind = 2;
            r.bits = 16;
            r.path = keep(part ? second : first);
            script.push_back(r);
        }
        const uint32_t failedBefore = pool().clusters().failedReads();
        const int32_t produced = renderOffline(request(0, 8 * kRate));
        pool().clusters().service();
        pool().clusters().setDiskIo(&engineDiskIo());
        if (k.error == 0) {
            EXPECT_GE(produced, 8 * kRate);
            EXPECT_EQ(pool().clusters().failedReads(), failedBefore);
        } else {
            EXPECT_EQ(produced, kRenderReadFailed);
            int32_t error = 0;
            EXPECT_EQ(pool().clusters().lastFailedRead(&error), k.secondNamed ? second : first);
            EXPECT_EQ(error, k.error);
        }
        expectRestored(0);
        testing::writeFile(second, tone);
    }
}

TEST_F(OfflineRenderTest, UpsamplingUsesPiecesThatFitTheOutputBuffer)
{
    const OfflineRenderChunk c = offlineUpsamplingChunk(512, 44100, 48000, 2, false, false);
    EXPECT_EQ(c.frames, 2267); // trunc(2048 x 48000 x 1.01 / 44100 + 16)
    EXPECT_EQ(c.bufferBytes, 2267 * 4);
    EXPECT_EQ(offlineUpsamplingChunk(512, 44100, 48000, 3, true, false).bufferBytes, 2267 * 3);
    EXPECT_EQ(offlineUpsamplingChunk(512, 44100, 48000, 4, false, true).bufferBytes, 2267 * 16);

    // Every upsampled frame lands inside the output buffer (the sanitizer watches), for
    // ratios up to the resampler's limit.
    bus().setRenderHook(&fillMain);
    for (uint32_t outRate : {48000u, 96000u, 192000u, 2205000u}) {
        SCOPED_TRACE(outRate);
        for (bool interleaved : {false, true}) {
            writer = MemoryWriter{};
            progress = CountingProgress{};
            OfflineRenderRequest r = request(0, kRate / 2);
            r.outputRate = outRate;
            r.interleaved = interleaved;
            const int32_t produced = renderOffline(r);
            const int32_t rendered = (kRate / 2 + kBlock - 1) / kBlock * kBlock;
            EXPECT_NEAR(double(produced), double(rendered) * outRate / kRate, double(outRate) / kRate + 2);
            const int32_t frameBytes = interleaved ? 4 : 2;
            EXPECT_EQ(writer.left.size(), size_t(produced) * size_t(frameBytes));
            const OfflineRenderChunk chunk = offlineUpsamplingChunk(kBlock, kRate, outRate, 2, false, interleaved);
            for (int32_t piece : writer.pieces)
                EXPECT_LE(piece / frameBytes, chunk.frames);
            // The quarter-scale level comes through the interpolation.
            EXPECT_EQ(writer.left[size_t(frameBytes) * 100], 0x20);
            expectRestored(0);
            bus().setRenderHook(&fillMain);
        }
    }
}

TEST_F(OfflineRenderTest, OutputsThatCannotBeAllocatedReturnMinusOneBeforeAnythingChanges)
{
    ASSERT_TRUE(pool().locate(4242, all()));
    engineFailAllocationsAfter(0);
    EXPECT_EQ(renderOffline(request(0, kRate)), kRenderNoBuffers);
    engineFailAllocationsAfter(-1);
    EXPECT_EQ(progress.begins, 0);
    EXPECT_EQ(writer.ends, 0);
    EXPECT_EQ(pool().cuePosition(), 4242);
    EXPECT_TRUE(bus().isOn());
}

TEST_F(OfflineRenderTest, TheTapPlaysEachWrittenBlockOnTheMainOutputs)
{
    // The driver plays a published block instead of the mix.
    std::vector<uint8_t> left(kBlock * 2), right(kBlock * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = uint8_t(i);
        right[i] = uint8_t(255 - i);
    }
    bus().publishPrerenderedBlock(left.data(), right.data(), int32_t(left.size()));
    EXPECT_TRUE(bus().prerenderedBlockPending());
    const int32_t half = int32_t(one.nextBlock() & 1);
    one.runBlocks(1);
    EXPECT_FALSE(bus().prerenderedBlockPending()); // played once
    EXPECT_EQ(std::memcmp(one.buffer(false, 0, half), left.data(), left.size()), 0);
    EXPECT_EQ(std::memcmp(one.buffer(false, 1, half), right.data(), right.size()), 0);
    // A shorter block leaves the rest of the output silent.
    bus().publishPrerenderedBlock(left.data(), right.data(), 10);
    const int32_t next = int32_t(one.nextBlock() & 1);
    one.runBlocks(1);
    EXPECT_EQ(std::memcmp(one.buffer(false, 0, next), left.data(), 10), 0);
    EXPECT_EQ(one.buffer(false, 0, next)[10], 0);

    // A render with the tap leaves no block pending behind it.
    OfflineRenderRequest r = request(0, kRate);
    r.tap = true;
    EXPECT_EQ(renderOffline(r), (kRate + kBlock - 1) / kBlock * kBlock);
    expectRestored(0);
}

}} // namespace
} // namespace lumetra
