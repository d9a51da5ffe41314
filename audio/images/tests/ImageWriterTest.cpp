// The waveform of a take while it records: sample decoding, the pending buffer's bounds,
// the writer's ring and its laps, growth of the image's blocks, finishing from the file,
// and the feeding thread against the main thread's transfers.
#include "audio/images/AudioImageWriter.h"

#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <random>
#include <thread>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

std::vector<uint8_t> bigEndian16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int16_t sample : samples) {
        bytes.push_back(uint8_t(uint16_t(sample) >> 8));
        bytes.push_back(uint8_t(uint16_t(sample)));
    }
    return bytes;
}

std::vector<uint8_t> valuesOf(AudioImage& image)
{
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < image.getValueCount(); ++i) {
        const uint8_t* value = image.valueAt(i);
        out.push_back(value ? value[0] : 0xEE);
        out.push_back(value ? value[1] : 0xEE);
    }
    return out;
}

// One frame per value, so each sample gives its own value bytes.
TEST(ImageWriter, SamplesAreReadAsTheirFormatSays)
{
    const auto f32 = [](float x, bool big) {
        const auto u = std::bit_cast<uint32_t>(x);
        return big ? std::vector<uint8_t>{uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)}
                   : std::vector<uint8_t>{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    };
    const struct {
        const char* what;
        AudioImageSampleFormat format;
        std::vector<uint8_t> sample;
        uint8_t positive, negative;
    } cases[] = {
        {"16 big", {1, 16, true, false}, {0x40, 0x00}, 0x80, 0},
        {"16 little", {1, 16, false, false}, {0x00, 0x40}, 0x80, 0},
        {"16 at 127", {1, 16, true, false}, {0x00, 0x7F}, 0, 0},
        {"16 at 128", {1, 16, true, false}, {0x00, 0x80}, 1, 0},
        {"16 at most", {1, 16, true, false}, {0x7F, 0xFF}, 255, 0},
        {"16 at least counts as 32767", {1, 16, true, false}, {0x80, 0x00}, 0, 255},
        {"16 at -128", {1, 16, true, false}, {0xFF, 0x80}, 0, 1},
        {"24 big: bytes 0 and 1", {1, 24, true, false}, {0x12, 0x34, 0xFF}, 0x24, 0},
        {"24 little: bytes 2 and 1", {1, 24, false, false}, {0xFF, 0x34, 0x12}, 0x24, 0},
        {"24 negative", {1, 24, true, false}, {0xC0, 0x00, 0x00}, 0, 0x80},
        {"8 bits read as 0", {1, 8, true, false}, {0x7F}, 0, 0},
        {"32-bit integers read as 0", {1, 32, true, false}, {0x7F, 0xFF, 0xFF, 0xFF}, 0, 0},
        {"float above 1.0", {1, 32, true, true}, f32(1.5f, true), 255, 0},
        {"float 1.0", {1, 32, true, true}, f32(1.0f, true), 255, 0},
        {"float 0.5", {1, 32, true, true}, f32(0.5f, true), 127, 0},
        {"float -0.5 little", {1, 32, false, true}, f32(-0.5f, false), 0, 127},
        {"float -1.5", {1, 32, true, true}, f32(-1.5f, true), 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioImagePeakState peaks(1);
        uint8_t out[2] = {0xEE, 0xEE};
        EXPECT_EQ(AudioImageWriter::computePeaks(c.sample.data(), 1, c.format, out, peaks, 1), 1);
        EXPECT_EQ(out[0], c.positive);
        EXPECT_EQ(out[1], c.negative);
    }
}

// A block may span calls: its accumulators carry over, in every channel.
TEST(ImageWriter, ABlockSpanningCallsGivesTheValuesOfOneCall)
{
    const AudioImageSampleFormat stereo{2, 16, true, false};
    std::vector<int16_t> samples(2 * 512);
    std::mt19937 random(7);
    for (int16_t& s : samples)
        s = int16_t(random());
    const std::vector<uint8_t> bytes = bigEndian16(samples);
    uint8_t whole[8] = {}, parts[8] = {};
    AudioImagePeakState one(2), split(2);
    EXPECT_EQ(AudioImageWriter::computePeaks(bytes.data(), 512, stereo, whole, one, 256), 2);
    int32_t blocks = 0;
    uint8_t* out = parts;
    int32_t done = 0;
    for (const int32_t frames : {1, 254, 1, 100, 156}) {
        const int32_t n = AudioImageWriter::computePeaks(bytes.data() + 4 * done, frames, stereo, out, split, 256);
        out += 4 * n;
        blocks += n;
        done += frames;
    }
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(std::vector<uint8_t>(whole, whole + 8), std::vector<uint8_t>(parts, parts + 8));
    // The same as the values built from a file.
    uint8_t built[8];
    AudioImage::peaksOf(samples.data(), 256, 2, built);
    AudioImage::peaksOf(samples.data() + 512, 256, 2, built + 4);
    EXPECT_EQ(std::vector<uint8_t>(whole, whole + 8), std::vector<uint8_t>(built, built + 8));
}

// 2,048 bytes hold 1,024 blocks of one channel or 512 of two; the block that passes them
// fails the buffer and adds nothing, and the writer that takes it fails.
TEST(ImageWriter, ThePendingBufferFailsPastItsCapacity)
{
    const struct {
        int32_t channels;
        int32_t frames;
        bool fits;
    } cases[] = {
        {2, 131071, true}, {2, 131072, true}, {2, 131073, false},
        {1, 262143, true}, {1, 262144, true}, {1, 262145, false},
        {4, 65536, true},  {4, 65537, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.frames << " frames");
        AudioImagePendingPeaks pending({c.channels, 16, true, false});
        const std::vector<uint8_t> block(size_t(2 * c.channels * 256), 0x10);
        int32_t fed = 0;
        bool accepted = true;
        while (fed < c.frames && accepted) {
            const int32_t frames = std::min(256, c.frames - fed);
            accepted = pending.add(block.data(), frames);
            fed += frames;
        }
        EXPECT_EQ(accepted, c.fits);
        EXPECT_EQ(pending.hasFailed(), !c.fits);
        EXPECT_LE(pending.getLength(), AudioImagePendingPeaks::kCapacity);
        EXPECT_EQ(pending.getLength(), uint32_t(2 * c.channels * ((c.fits ? c.frames : c.frames - 1) / 256)));

        Ref<AudioMemoryStream> stream(memoryAudio(c.channels, {}));
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        AudioImageWriter writer(*image);
        writer.reset();
        writer.takePending(pending);
        EXPECT_EQ(writer.hasFailed(), !c.fits);
        EXPECT_EQ(pending.getFrames(), 0) << "taken or not, the buffer is cleared";
        EXPECT_FALSE(pending.hasFailed());
        if (c.fits) {
            writer.transfer();
            EXPECT_EQ(writer.getFramesCovered(), int64_t(c.frames) / 256 * 256);
        }
    }
}

// Feeds the samples in blocks of the given sizes (transferring after each when asked),
// finishes, and compares with the image built from the stream.
struct Take {
    const char* what;
    int32_t channels;
    int64_t frames;
    int32_t pendingFrames; // fed to the pending buffer first
    bool transferEach;
};

void recordAndCompare(const Take& take)
{
    SCOPED_TRACE(take.what);
    std::vector<int16_t> samples(size_t(take.frames * take.channels));
    std::mt19937 random(uint32_t(take.frames));
    for (int16_t& s : samples)
        s = int16_t(random());
    const std::vector<uint8_t> bytes = bigEndian16(samples);
    Ref<AudioMemoryStream> stream(memoryAudio(take.channels, samples));
    Ref<AudioImage> expected(new AudioImage(stream.get(), nullptr, false));
    ASSERT_TRUE(expected->build(0, 0));

    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    AudioImagePendingPeaks pending(AudioImageSampleFormat::of(*stream));
    AudioImageWriter writer(*image);
    const int32_t frameBytes = 2 * take.channels;
    int64_t fed = 0;
    while (fed < take.pendingFrames) {
        const int32_t frames = int32_t(std::min<int64_t>(300, take.pendingFrames - fed));
        ASSERT_TRUE(pending.add(bytes.data() + fed * frameBytes, frames));
        fed += frames;
    }
    writer.reset();
    writer.takePending(pending);
    while (fed < take.frames) {
        const int32_t frames = int32_t(std::min<int64_t>(333, take.frames - fed));
        ASSERT_TRUE(writer.append(bytes.data() + fed * frameBytes, frames));
        fed += frames;
        if (take.transferEach)
            writer.transfer();
    }
    writer.transfer();
    EXPECT_EQ(writer.getFramesCovered(), take.frames / 256 * 256);
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(image->getValueCount(), expected->getValueCount());
    EXPECT_EQ(valuesOf(*image), valuesOf(*expected));
}

TEST(ImageWriter, AFinishedTakeHoldsTheValuesBuiltFromItsFile)
{
    const Take takes[] = {
        {"shorter than one block", 1, 255, 0, false},
        {"one block", 1, 256, 0, false},
        {"a whole number of blocks, all moved", 2, 4 * 256, 0, true},
        {"an incomplete last block", 2, 1000, 0, true},
        {"through the pending buffer, its block completed by the writer", 2, 3000, 700, true},
        {"transferred only at the end", 1, 50000, 0, false},
    };
    for (const Take& take : takes)
        recordAndCompare(take);
    // Nothing fed: nothing to finish.
    Ref<AudioMemoryStream> stream(memoryAudio(1, {}));
    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    AudioImageWriter writer(*image);
    writer.reset();
    EXPECT_FALSE(writer.finish());
}

// The ring holds 8,192 blocks a channel; a main thread that moves nothing for a lap makes
// the writer fail at the block that would start the ring again, while one that keeps up
// lets it run over the lap end.
TEST(ImageWriter, AMissedLapFailsTheWriterAndAFollowedOneCrossesTheLapEnd)
{
    const std::vector<int16_t> block = blocksOf({1000});
    const std::vector<uint8_t> bytes = bigEndian16(block);
    Ref<AudioMemoryStream> stream(memoryAudio(1, {}));
    {
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        AudioImageWriter writer(*image);
        writer.reset();
        int32_t accepted = 0;
        while (writer.append(bytes.data(), 256))
            ++accepted;
        EXPECT_EQ(accepted, 8189) << "the next block's values and two of slack no longer fit";
        EXPECT_TRUE(writer.hasFailed());
        EXPECT_FALSE(writer.append(bytes.data(), 256)) << "failed for good";
        writer.transfer();
        EXPECT_EQ(image->getValueCount(), 0) << "a failed writer moves nothing";
        EXPECT_FALSE(writer.finish());
    }
    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    AudioImageWriter writer(*image);
    writer.reset();
    for (int32_t i = 0; i < 20000; ++i) {
        ASSERT_TRUE(writer.append(bytes.data(), 256)) << i;
        if (i % 1000 == 999)
            writer.transfer();
    }
    writer.transfer();
    ASSERT_EQ(image->getValueCount(), 20000);
    const std::vector<uint8_t> values = valuesOf(*image);
    for (int32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(values[size_t(2 * i)], 1000 >> 7) << i;
}

// Blocks grow in steps of 32,768 bytes a channel: the values' bytes rounded to a step
// (up from a third of a step) plus one step.
TEST(ImageWriter, TheImageGrowsInStepsAheadOfTheValues)
{
    const struct {
        int32_t channels;
        int64_t frames;
        std::vector<int32_t> blocks;
    } cases[] = {
        {1, 0, {32768}},
        {1, 5461 * 256, {32768}},     // 10,922 bytes: a third of a step less 2
        {1, 5461 * 256 + 1, {65536}}, // 10,924 bytes: rounded up
        {2, 0, {65536}},
        {2, 5461 * 256, {65536}},
        {2, 5461 * 256 + 1, {131072}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.frames << " frames");
        Ref<AudioMemoryStream> stream(memoryAudio(c.channels, {}));
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        EXPECT_TRUE(image->reserveForGrowth(c.frames, 32768));
        std::vector<int32_t> sizes;
        for (int32_t i = 0; i < image->getBlockCount(); ++i)
            sizes.push_back(image->getBlockSize(i));
        EXPECT_EQ(sizes, c.blocks);
    }
    // Growing adds what the blocks lack, at least one step; enough room adds nothing.
    Ref<AudioMemoryStream> stream(memoryAudio(1, {}));
    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    image->reserveForGrowth(0, 32768);
    image->reserveForGrowth(5461 * 256 + 1, 32768);
    ASSERT_EQ(image->getBlockCount(), 2);
    EXPECT_EQ(image->getBlockSize(1), 32768);
    image->reserveForGrowth(100, 32768);
    EXPECT_EQ(image->getBlockCount(), 2);
}

// Ten minutes of stereo in 256-frame blocks, fed inside a real-time section while the main
// thread transfers at random moments: nothing allocates or locks on the feeding side, and
// the image holds the values the file's build would give.
TEST(ImageWriter, FeedingAgainstTransfersKeepsEveryValue)
{
    constexpr int32_t kChannels = 2;
    constexpr int64_t kFrames = 600LL * 44100 / 256 * 256;
    constexpr int32_t kBlock = 256;
    Ref<AudioMemoryStream> stream(memoryAudio(kChannels, {}));
    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    AudioImageWriter writer(*image);
    writer.reset();
    // The samples of block b follow from b, so both sides can make them.
    const auto makeBlock = [](int64_t b, int16_t* out) {
        uint32_t x = uint32_t(b) * 2654435761u + 1;
        for (int32_t i = 0; i < kBlock * kChannels; ++i) {
            x = x * 1664525u + 1013904223u;
            out[i] = int16_t(x >> 16);
        }
    };
    std::atomic<bool> done{false};
    std::atomic<bool> ok{true};
    std::atomic<int64_t> moved{0}; // frames the main thread has moved
    resetRealTimeCounts();
    std::thread feeder([&] {
        std::vector<int16_t> samples(size_t(kBlock * kChannels));
        std::vector<uint8_t> bytes(samples.size() * 2);
        RealTimeSection section;
        for (int64_t b = 0; b < kFrames / kBlock && ok.load(std::memory_order_relaxed); ++b) {
            makeBlock(b, samples.data());
            for (size_t i = 0; i < samples.size(); ++i) {
                bytes[2 * i] = uint8_t(uint16_t(samples[i]) >> 8);
                bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]));
            }
            if (!writer.append(bytes.data(), kBlock))
                ok.store(false);
            // Keeps the ring from outrunning the main thread by more than half a lap: the
            // test's pacing, not the writer's.
            RealTimeExemption pacing;
            while (writer.getPosition() - moved.load(std::memory_order_acquire) > 4096 * kBlock && !writer.hasFailed())
                std::this_thread::yield();
        }
        done.store(true, std::memory_order_release);
    });
    std::mt19937 random(11);
    while (!done.load(std::memory_order_acquire)) {
        writer.transfer();
        moved.store(writer.getFramesCovered(), std::memory_order_release);
        for (uint32_t pause = random() % 8; pause > 0; --pause)
            std::this_thread::yield();
    }
    feeder.join();
    writer.transfer();
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    ASSERT_TRUE(ok.load());
    EXPECT_FALSE(writer.hasFailed());
    ASSERT_EQ(image->getValueCount(), kFrames / kBlock * kChannels);
    std::vector<int16_t> samples(size_t(kBlock * kChannels));
    uint8_t built[2 * kChannels];
    AudioImageCursor cursor(*image);
    for (int64_t b = 0; b < kFrames / kBlock; ++b) {
        makeBlock(b, samples.data());
        AudioImage::peaksOf(samples.data(), kBlock, kChannels, built);
        const uint8_t* value = cursor.valuePtr(b * kChannels);
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(std::memcmp(value, built, sizeof built), 0) << "block " << b;
    }
}

}} // namespace
} // namespace lumetra::test
