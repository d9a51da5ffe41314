#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "foundation/messaging/FMessenger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace lumetra {
namespace {

using namespace lumetra::test;
using Column = std::vector<std::pair<int, int>>;

// Memory audio that counts how often it is opened.
class CountingStream : public AudioMemoryStream {
public:
    bool openInMode(int32_t mode) override
    {
        ++opens;
        return AudioMemoryStream::openInMode(mode);
    }
    int opens = 0;
};

CountingStream* countingAudio(int32_t channels, const std::vector<int16_t>& samples)
{
    auto* stream = new CountingStream;
    stream->setNumChannels(channels);
    stream->setBitsPerSample(16);
    std::vector<uint8_t> bytes;
    for (int16_t sample : samples) {
        bytes.push_back(uint8_t(uint16_t(sample) >> 8));
        bytes.push_back(uint8_t(uint16_t(sample)));
    }
    stream->writeFrames(int64_t(samples.size()) / channels, bytes.data());
    stream->setPosition(0);
    return stream;
}

// An owner whose image of the stream is built.
PAudioImage* builtOwner(AudioStream* stream)
{
    auto* owner = new PAudioImage(stream, nullptr, 0);
    EXPECT_TRUE(owner->getImage()->build(0, 0));
    return owner;
}

std::vector<Column> columnsOf(const std::vector<uint8_t>& bytes, int32_t channels)
{
    std::vector<Column> out;
    for (size_t at = 0; at + size_t(channels) * 2 <= bytes.size(); at += size_t(channels) * 2) {
        Column column;
        for (int32_t c = 0; c < channels; ++c)
            column.emplace_back(bytes[at + size_t(2 * c)], bytes[at + size_t(2 * c + 1)]);
        out.push_back(column);
    }
    return out;
}

// Block b of a mono stream peaks at 2·(b + 1) (positive) and b (negative).
std::vector<int16_t> risingBlocks(int blocks)
{
    std::vector<int16_t> samples;
    for (int b = 0; b < blocks; ++b)
        for (int f = 0; f < 256; ++f)
            samples.push_back(int16_t(f == 0 ? (b + 1) * 256 : f == 1 ? -b * 128 : 0));
    return samples;
}

TEST(ImageColumns, ColumnsStartAtEvenBlocksAndTakeTheNearestOrTheLargestValues)
{
    Ref<AudioMemoryStream> stream(memoryAudio(1, risingBlocks(16)));
    Ref<PAudioImage> owner(builtOwner(stream.get()));
    std::vector<uint8_t> bytes(3 * 2);
    // 1,000 frames per pixel: s = 3.9 blocks, w = 2. Column 1 starts at 3.9, so at block 2.
    owner->sampleColumns(bytes.data(), 0, 3, 1000.0, true);
    EXPECT_EQ(columnsOf(bytes, 1), (std::vector<Column>{{{6, 2}}, {{10, 4}}, {{18, 8}}})); // blocks 2, 4, 8
    owner->sampleColumns(bytes.data(), 0, 3, 1000.0, false);
    // The largest over k blocks from the even start: k = (int)(p - i + 0.5) with p advanced.
    EXPECT_EQ(columnsOf(bytes, 1), (std::vector<Column>{{{8, 3}}, {{16, 7}}, {{24, 11}}}));
    // Past the last value everything reads as 0.
    owner->sampleColumns(bytes.data(), 5, 3, 1000.0, true);
    EXPECT_EQ(columnsOf(bytes, 1)[2], (Column{{0, 0}}));
}

// A stereo stream that only says how long it is.
class SizedStream : public AudioMemoryStream {
public:
    explicit SizedStream(int64_t frames) : frames_(frames)
    {
        setNumChannels(2);
        setBitsPerSample(16);
    }
    int64_t getLength() override { return frames_; }

private:
    int64_t frames_;
};

// The largest values read one by one, as a column defines them, against the columns read a
// block's bytes at a time: over an image grown in many small blocks (some ending between the
// two channels' values), columns straddling the blocks and running past the last value.
TEST(ImageColumns, TheLargestValuesAreTheSameAcrossTheImagesBlocks)
{
    constexpr int64_t kValuesPerChannel = 3001;
    Ref<SizedStream> stream(new SizedStream(kValuesPerChannel * 256));
    Ref<PAudioImage> owner(new PAudioImage(stream.get(), nullptr, 0));
    AudioImage* image = owner->getImage();
    std::vector<uint8_t> chunk;
    for (int64_t v = 0; v < 2 * kValuesPerChannel;) {
        const int64_t n = std::min<int64_t>(2 * kValuesPerChannel - v, 1 + (v * 7) % 91);
        chunk.clear();
        for (int64_t i = v; i < v + n; ++i) {
            chunk.push_back(uint8_t((i * 37) % 251));
            chunk.push_back(uint8_t((i * 53) % 241));
        }
        ASSERT_TRUE(image->reserveForGrowth((v + n) / 2 * 256, 8));
        ASSERT_TRUE(image->appendValues(chunk.data(), uint32_t(chunk.size())));
        v += n;
    }
    ASSERT_GT(image->getBlockCount(), 50);
    for (const double fpp : {256.0, 1000.0, 4096.0, 65536.0}) {
        const int32_t count = 60;
        for (const double start : {-3.0, 0.0, 7.0, double(kValuesPerChannel * 256) / fpp - 20}) {
            std::vector<uint8_t> bytes(size_t(count) * 4, 0xEE);
            owner->sampleColumns(bytes.data(), start, count, fpp, false);
            const double step = fpp / 256.0;
            double position = start * fpp / 256.0;
            for (int32_t column = 0; column < count; ++column) {
                const auto block = int64_t(position);
                position += step;
                const int64_t first = block / 2 * 4;
                // Left of the audio a column is silent.
                const auto blocks = block < 0 ? 0 : int64_t(position - double(first / 2) + 0.5);
                for (int32_t c = 0; c < 2; ++c) {
                    uint8_t positive = 0, negative = 0;
                    for (int64_t t = 0; t < blocks; ++t) {
                        const int64_t index = first + c + 2 * t;
                        if (index >= image->getValueCount())
                            break;
                        const uint8_t* value = image->valueAt(index);
                        positive = std::max(positive, value[0]);
                        negative = std::max(negative, value[1]);
                    }
                    ASSERT_EQ(bytes[size_t(column * 4 + 2 * c)], positive) << fpp << " " << start << " " << column;
                    ASSERT_EQ(bytes[size_t(column * 4 + 2 * c + 1)], negative) << fpp << " " << start << " " << column;
                }
            }
        }
    }
}

TEST(ImageColumns, ChannelsBeyondEightAreLeftOut)
{
    const struct {
        int32_t channels, columnBytes;
    } rows[] = {{1, 2}, {2, 4}, {7, 14}, {8, 16}, {9, 16}, {12, 16}};
    for (const auto& row : rows) {
        std::vector<int16_t> samples;
        for (int f = 0; f < 600; ++f)
            for (int c = 0; c < row.channels; ++c)
                samples.push_back(int16_t((c + 1) * 1024));
        Ref<AudioMemoryStream> stream(memoryAudio(row.channels, samples));
        Ref<PAudioImage> owner(builtOwner(stream.get()));
        ASSERT_EQ(owner->getColumnBytes(), row.columnBytes) << row.channels;
        // One spare column: nothing may be written past the columns asked for.
        std::vector<uint8_t> bytes(size_t(row.columnBytes) * 3, 0xEE);
        ASSERT_TRUE(owner->getColumnValues(bytes.data(), 0, 2, 256.0));
        ASSERT_TRUE(owner->readColumnsFromAudio(bytes.data(), 0, 2, 100.0));
        const std::vector<Column> columns = columnsOf(bytes, row.columnBytes / 2);
        for (int32_t c = 0; c < row.columnBytes / 2; ++c)
            EXPECT_EQ(columns[0][size_t(c)], std::make_pair((c + 1) * 8, 0)) << row.channels << "/" << c;
        EXPECT_EQ(columns[2][0], std::make_pair(0xEE, 0xEE));
    }
}

TEST(ImageColumns, TheAudioIsReadOnlyBelowTheImagesZoom)
{
    std::vector<int16_t> samples = risingBlocks(64);
    samples[300] = 0x3F80; // in the second 100-frame column of block 1
    samples[301] = -0x3F80;
    Ref<CountingStream> stream(countingAudio(1, samples));
    Ref<PAudioImage> owner(builtOwner(stream.get()));
    const int opensAfterBuild = stream->opens;
    std::vector<uint8_t> bytes(100 * 2);
    const struct {
        double framesPerPixel;
        bool readsAudio;
    } rows[] = {{1.0, true}, {100.0, true}, {255.0, true}, {256.0, false}, {257.0, false}, {1000.0, false}};
    for (const auto& row : rows) {
        const int before = stream->opens;
        ASSERT_TRUE(owner->getColumnValues(bytes.data(), 0, 100, row.framesPerPixel)) << row.framesPerPixel;
        EXPECT_EQ(stream->opens > before, row.readsAudio) << row.framesPerPixel;
    }
    EXPECT_GT(stream->opens, opensAfterBuild);
    // From the audio: each column's own frames, the peaks as the image keeps them.
    ASSERT_TRUE(owner->getColumnValues(bytes.data(), 0, 100, 100.0));
    const std::vector<Column> columns = columnsOf(bytes, 1);
    EXPECT_EQ(columns[0], (Column{{2, 0}}));    // frames 0-99: block 0's two samples
    EXPECT_EQ(columns[1], (Column{{0, 0}}));    // frames 100-199: silence
    EXPECT_EQ(columns[2], (Column{{4, 1}}));    // frames 200-299: block 1 starts at 256
    EXPECT_EQ(columns[3], (Column{{0x7F, 0x7F}})); // frames 300-399
    EXPECT_FALSE(owner->getColumnValues(bytes.data(), 0, 100, 0.5)) << "below one frame per pixel";
    // The same zoom given as frames over columns.
    ASSERT_TRUE(owner->getColumnValuesForFrames(bytes.data(), 300, 10000, 100));
    EXPECT_EQ(columnsOf(bytes, 1)[0], (Column{{0x7F, 0x7F}}));
}

TEST(ImageColumns, ValuesAreReadyOnlyWhenNoJobIsDueAndMissingOnesAreAskedFor)
{
    Ref<AudioMemoryStream> stream(memoryAudio(1, risingBlocks(4)));
    std::vector<uint8_t> bytes(4 * 2);
    Ref<PAudioImage> built(builtOwner(stream.get()));
    EXPECT_TRUE(built->prepareValues());
    built->setBusy(true);
    EXPECT_FALSE(built->prepareValues()) << "a job is queued or running";
    EXPECT_FALSE(built->getColumnValues(bytes.data(), 0, 4, 256.0));
    built->setBusy(false);
    built->getImage()->setFlags(AudioImage::kBuilding, true);
    EXPECT_FALSE(built->prepareValues()) << "a build runs";
    built->getImage()->setFlags(AudioImage::kBuilding, false);

    Ref<PAudioImage> failed(new PAudioImage(stream.get(), nullptr, 0));
    failed->getImage()->setFlags(AudioImage::kBuildFailed, true);
    EXPECT_FALSE(failed->prepareValues());
    EXPECT_TRUE(failed->getPostedWork().empty()) << "a failed build waits for a retry";

    Ref<PAudioImage> missing(new PAudioImage(stream.get(), nullptr, 0));
    EXPECT_FALSE(missing->getColumnValues(bytes.data(), 0, 4, 256.0));
    EXPECT_TRUE(missing->isBusy());
    EXPECT_FALSE(missing->getColumnValues(bytes.data(), 0, 4, 256.0));
    EXPECT_EQ(missing->getPostedWork(), std::vector<int32_t>{PAudioImage::kEnsureComplete}) << "asked for once";
    FMessenger::getMessenger()->cancelPosted(missing.get(), nullptr);

    stream->setRecording(true);
    EXPECT_FALSE(built->getColumnValues(bytes.data(), 0, 4, 256.0)) << "a recording without its writer";
    built->setRecordingBuilder(true);
    EXPECT_TRUE(built->getColumnValues(bytes.data(), 0, 4, 256.0)) << "the values so far";
    EXPECT_FALSE(built->readColumnsFromAudio(bytes.data(), 0, 4, 100.0));
    stream->setRecording(false);
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

using namespace lumetra::test;

// Outlines and crossfades ask for the column before the first and after the last.
TEST(ImageColumnsFromAudio, ColumnsBesideTheAudioFileAreSilent)
{
    const std::string path = ::testing::TempDir() + "image-columns/beside.wav";
    writeAudio(path, 1, std::vector<int16_t>(1000, 16384));
    Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
    Ref<AudioFile> file(new AudioFile(where.get()));
    ASSERT_EQ(file->getLength(), 1000);
    Ref<PAudioImage> owner(new PAudioImage(file.get(), nullptr, 0));
    ASSERT_TRUE(owner->getImage()->build(0, 0));
    // 100 frames per pixel: pixels -1 and 10 lie beside the audio, 0 and 9 inside.
    std::vector<uint8_t> bytes(12 * 2, 0xEE);
    ASSERT_TRUE(owner->readColumnsFromAudio(bytes.data(), -1, 12, 100.0));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[2 * 10], 128);
    EXPECT_EQ(bytes[2 * 11], 0);
    EXPECT_EQ(bytes[2 * 11 + 1], 0);
}

} // namespace
} // namespace lumetra
