#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "foundation/messaging/FMessenger.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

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

// A stream that only says how long it is.
class SizedStream : public AudioMemoryStream {
public:
    explicit SizedStream(int64_t frames, int32_t channels = 2) : frames_(frames)
    {
        setNumChannels(channels);
        setBitsPerSample(16);
    }
    int64_t getLength() override { return frames_; }

private:
    int64_t frames_;
};

// The largest values read one by one, as a column defines them, against the columns read a
// block's bytes at a time, over columns straddling the image's blocks and running past the
// last value; also from the given blocks on.
void expectLargestValues(PAudioImage* owner, int32_t n, int64_t valuesPerChannel, const char* what,
                         const std::vector<double>& fromBlocks = {})
{
    AudioImage* image = owner->getImage();
    const int32_t channels = std::min(n, 8);
    for (const double fpp : {256.0, 1000.0, 4096.0, 65536.0}) {
        const int32_t count = 60;
        std::vector<double> starts = {-3.0, 0.0, 7.0, double(valuesPerChannel * 256) / fpp - 20};
        for (const double block : fromBlocks)
            starts.push_back(block * 256.0 / fpp);
        for (const double start : starts) {
            // One spare column: nothing may be written past the columns asked for.
            std::vector<uint8_t> bytes(size_t(count + 1) * size_t(channels) * 2, 0xEE);
            owner->sampleColumns(bytes.data(), start, count, fpp, false);
            const double step = fpp / 256.0;
            double position = start * fpp / 256.0;
            for (int32_t column = 0; column < count; ++column) {
                const auto block = int64_t(position);
                position += step;
                const int64_t first = (block * n) / (2 * n) * 2 * n;
                // Left of the audio a column is silent.
                const auto blocks = block < 0 ? 0 : int64_t(position - double(first / n) + 0.5);
                for (int32_t c = 0; c < channels; ++c) {
                    uint8_t positive = 0, negative = 0;
                    for (int64_t t = 0; t < blocks; ++t) {
                        const int64_t index = first + c + n * t;
                        if (index >= image->getValueCount())
                            break;
                        const uint8_t* value = image->valueAt(index);
                        positive = std::max(positive, value[0]);
                        negative = std::max(negative, value[1]);
                    }
                    const size_t at = size_t(column * channels + c) * 2;
                    ASSERT_EQ(bytes[at], positive) << what << ", " << fpp << " " << start << " " << column;
                    ASSERT_EQ(bytes[at + 1], negative) << what << ", " << fpp << " " << start << " " << column;
                }
            }
            EXPECT_EQ(bytes[size_t(count * channels) * 2], 0xEE) << what;
        }
    }
}

// Over images grown in many small blocks, for one, two, three, eight and nine channels (the
// ninth left out of the columns).
TEST(ImageColumns, TheLargestValuesAreTheSameAcrossTheImagesBlocks)
{
    constexpr int64_t kValuesPerChannel = 3001;
    for (const int32_t n : {1, 2, 3, 8, 9}) {
        Ref<SizedStream> stream(new SizedStream(kValuesPerChannel * 256, n));
        Ref<PAudioImage> owner(new PAudioImage(stream.get(), nullptr, 0));
        AudioImage* image = owner->getImage();
        std::vector<uint8_t> chunk;
        for (int64_t v = 0; v < n * kValuesPerChannel;) {
            const int64_t count = std::min<int64_t>(n * kValuesPerChannel - v, 1 + (v * 7) % 91);
            chunk.clear();
            for (int64_t i = v; i < v + count; ++i) {
                chunk.push_back(uint8_t((i * 37) % 251));
                chunk.push_back(uint8_t((i * 53) % 241));
            }
            ASSERT_TRUE(image->reserveForGrowth((v + count) / n * 256, 8));
            ASSERT_TRUE(image->appendValues(chunk.data(), uint32_t(chunk.size())));
            v += count;
        }
        ASSERT_GT(image->getBlockCount(), 50);
        expectLargestValues(owner.get(), n, kValuesPerChannel, (std::to_string(n) + " channels").c_str());
    }
}

// A loaded image's blocks hold 32,768 values: with three channels the frame at the first
// block's end has its values in both blocks.
TEST(ImageColumns, TheLargestValuesAreTheSameWhereALoadedBlockSplitsAFrame)
{
    constexpr int64_t kValuesPerChannel = 11000;
    // The audio is a file only by its path: the image file is current for it.
    class PlacedStream : public SizedStream {
    public:
        PlacedStream(int64_t frames, FNPath* path) : SizedStream(frames, 3), path_(path) {}
        FPath* getPath() const override { return path_; }

    private:
        FNPath* path_;
    };
    testing::TempFolder folder;
    folder.touch("split.wav");
    Ref<FNPath> audioPath(new FNPath((folder / "split.wav").c_str(), kPathFile));
    Ref<PlacedStream> stream(new PlacedStream(kValuesPerChannel * 256, audioPath.get()));
    Ref<FNPath> path(new FNPath((folder / "split.peak").c_str(), kPathFile));
    {
        Ref<AudioImage> made(new AudioImage(stream.get(), path.get(), false));
        std::vector<uint8_t> values;
        for (int64_t i = 0; i < 3 * kValuesPerChannel; ++i)
            values.insert(values.end(), {uint8_t((i * 37) % 251), uint8_t((i * 53) % 241)});
        ASSERT_TRUE(made->reserveForGrowth(kValuesPerChannel * 256, 256));
        ASSERT_TRUE(made->appendValues(values.data(), uint32_t(values.size())));
        ASSERT_TRUE(made->saveImageFile());
    }
    Ref<PAudioImage> owner(new PAudioImage(stream.get(), new AudioImage(stream.get(), path.get(), true)));
    ASSERT_EQ(owner->getImage()->getValueCount(), 3 * kValuesPerChannel);
    ASSERT_GT(owner->getImage()->getBlockCount(), 1);
    // Frame 10922 has two of its values in the first block and one in the next.
    expectLargestValues(owner.get(), 3, kValuesPerChannel, "loaded", {10900.0, 10915.0, 10921.0, 10922.0});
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

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

// Outlines and crossfades ask for the column before the first and after the last.
TEST(ImageColumnsFromAudio, ColumnsBesideTheAudioFileAreSilent)
{
    // A folder of the case's own: shards of this program run side by side.
    const ::lumetra::testing::TempFolder folder;
    const std::string path = folder / "beside.wav";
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

}} // namespace
} // namespace lumetra
