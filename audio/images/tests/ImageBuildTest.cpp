/*
 * Builds images from small synthetic streams and compares their value bytes with peaks worked out
 * by hand. A value is a positive and a negative byte for one channel of one 256-frame block, each
 * the sample's magnitude shifted right by 7, so 0x100 gives 2 and 0x400 gives 8. On that basis the
 * tests follow an image through sizing, full and partial builds, edits, range copies, failure,
 * loading and progress. The progress receiver, the dialog permission and the dialog backend are
 * shared by all images, so the last test puts them back before it ends.
 */
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "persistence/files/ProgressForwarder.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

// Reads the values in storage order: with several channels, the values of one block come one after
// another before the next block starts.
std::vector<std::pair<int, int>> valuesOf(AudioImage& image)
{
    std::vector<std::pair<int, int>> out;
    for (int32_t i = 0; i < image.getValueCount(); ++i) {
        const uint8_t* value = image.valueAt(i);
        out.emplace_back(value[0], value[1]);
    }
    return out;
}

// Only a shape: a length and channels, no frames.
class ShapeStream : public AudioStream {
public:
    // The length is only reported, so a test can claim some 274 billion frames with no memory
    // behind them.
    ShapeStream(int32_t channels, int64_t length) : channels_(channels), length_(length) {}
    bool create() override { return false; }
    bool openInMode(int32_t) override { return false; }
    bool close() override { return true; }
    int64_t readFrames(int64_t, void*) override { return -1; }
    int64_t writeFrames(int64_t, const void*) override { return -1; }
    int64_t setPosition(int64_t) override { return -1; }
    int64_t getPosition() override { return 0; }
    int32_t getNumChannels() override { return channels_; }
    int64_t getLength() override { return length_; }

private:
    int32_t channels_;
    int64_t length_;
};

TEST(ImageBuild, ValueBytesThatDoNotFit32BitsAreRefused)
{
    // 1,073,741,823 values of two bytes are the most that fit: 2,147,483,646 bytes.
    constexpr int64_t kMostFrames = 1073741823LL * 256;
    // The size is 2 bytes x channels x blocks, rounded up to whole blocks: 1,000 stereo frames are
    // 4 blocks, so 16 bytes. One frame past kMostFrames opens another block and gives
    // 2,147,483,648 bytes, one more than an int32_t holds. The two-week row comes to 208,372,500
    // blocks of 16 bytes, 3,333,960,000 in all.
    const struct {
        int32_t channels;
        int64_t frames;
        int32_t bytes;
    } rows[] = {
        {1, 0, 0},
        {1, 1, 2},
        {1, 256, 2},
        {1, 257, 4},
        {2, 1000, 16},
        {1, kMostFrames, 2147483646},
        {1, kMostFrames - 255, 2147483646},
        {1, kMostFrames + 1, -1},
        {2, kMostFrames, -1},
        {8, 44100LL * 3600 * 24 * 14, -1}, // two weeks of 8 channels
    };
    for (const auto& row : rows) {
        Ref<ShapeStream> stream(new ShapeStream(row.channels, row.frames));
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        // A count of -1 stands for the stream's own length, so both calls must agree.
        EXPECT_EQ(image->bytesForFrames(-1), row.bytes) << row.channels << "/" << row.frames;
        EXPECT_EQ(image->bytesForFrames(row.frames), row.bytes);
    }
    Ref<ShapeStream> huge(new ShapeStream(1, kMostFrames + 1));
    Ref<AudioImage> image(new AudioImage(huge.get(), nullptr, false));
    // A refusal must leave the image empty and still incomplete, so that nobody reads values that
    // were never allocated.
    EXPECT_EQ(image->allocateValues(-1), 0) << "refused, not wrapped";
    EXPECT_EQ(image->getValueCount(), 0);
    EXPECT_TRUE(image->isIncomplete());
}

// The shift by 7 drops magnitudes below 128: 128 gives 1 and 127 gives 0, with the same limits on
// the negative side. -32768 has to count as 32767, because 32768 >> 7 is 256 and would not fit the
// byte.
TEST(ImageBuild, EachBlockKeepsItsLargestPeaksInEightBits)
{
    // One block per case; the last one is cut short (1,000 frames give 4 blocks).
    const struct {
        int16_t sample;
        int positive, negative;
    } rows[] = {
        {32767, 255, 0}, {128, 1, 0}, {127, 0, 0}, {-32768, 0, 255}, {-32767, 0, 255},
        {-129, 0, 1},    {-128, 0, 1}, {-127, 0, 0}, {0, 0, 0},
    };
    for (const auto& row : rows) {
        // The last block has 232 frames and must report its peak like a full one; the two silent
        // blocks between show that no peak carries over into the next block.
        Ref<AudioMemoryStream> stream(memoryAudio(1, blocksOf({row.sample, 0, 0, row.sample}, 1000)));
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        ASSERT_TRUE(image->build(0, 0));
        const std::vector<std::pair<int, int>> expected = {
            {row.positive, row.negative}, {0, 0}, {0, 0}, {row.positive, row.negative}};
        EXPECT_EQ(valuesOf(*image), expected) << row.sample;
        EXPECT_FALSE(image->isIncomplete());
        // The comparison is with the whole flag word: the values are new and unsaved, and neither
        // the building nor the failed flag may remain.
        EXPECT_EQ(image->getFlags(), uint32_t(AudioImage::kChanged));
    }
}

TEST(ImageBuild, PeaksOfEveryChannelCountAndBlockLengthFindTheExtremeSample)
{
    // One extreme sample per channel, at a frame that moves through the block, so that any
    // slot of the vector loop and of its tail is where the peak hides.
    for (const int32_t channels : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16}) {
        // The lengths lie on both sides of multiples of four and eight and of the full block, so
        // that loops working in groups also run with leftovers or with nothing but leftovers.
        for (const int64_t frames : {1, 3, 4, 5, 8, 9, 255, 256}) {
            std::vector<int16_t> samples(size_t(frames * channels), 0);
            std::vector<uint8_t> expected(size_t(channels) * 2);
            for (int32_t c = 0; c < channels; ++c) {
                // The two positions can meet: channel 1 with 4 frames gets 8 % 4 and 4 % 4, both
                // 0. The positive sample then stands alone and the expected negative peak is 0.
                const int64_t high = (c * 5 + 3) % frames;
                const int64_t low = (c * 3 + 1) % frames;
                // The step of 500 exceeds 128, so each channel has its own byte (7, 11, 15 and so
                // on) and a mix-up of channels shows. The largest, 8,500 for channel 15, still
                // fits 16 bits.
                const auto peak = int16_t(1000 + 500 * c);
                samples[size_t(high * channels + c)] = peak;
                if (low != high)
                    samples[size_t(low * channels + c)] = int16_t(c == 0 ? -32768 : -peak);
                expected[size_t(2 * c)] = uint8_t(peak >> 7);
                expected[size_t(2 * c + 1)] = low == high ? 0 : uint8_t((c == 0 ? 32767 : peak) >> 7);
            }
            // The two extra bytes are left out of the comparison; the last must keep its 0xEE,
            // which shows a write running past the end.
            std::vector<uint8_t> peaks(expected.size() + 2, 0xEE);
            AudioImage::peaksOf(samples.data(), frames, channels, peaks.data());
            EXPECT_EQ(std::vector<uint8_t>(peaks.begin(), peaks.end() - 2), expected) << channels << "/" << frames;
            EXPECT_EQ(peaks.back(), 0xEE) << "nothing past the channels";
        }
    }
}

TEST(ImageBuild, ChannelsInterleaveAndBothSignsCountWithinABlock)
{
    // Stereo: left rises to 0x4000 and falls to -0x1000; right stays at -0x0080.
    std::vector<int16_t> samples;
    // Left has one extreme each in block 0 (frame 10), block 1 (frame 300) and block 78 (frame
    // 20000), so each expected byte can be traced to one sample.
    for (int frame = 0; frame < 512 + 20000; ++frame) {
        samples.push_back(int16_t(frame == 10 ? 0x4000 : frame == 300 ? -0x1000 : frame == 20000 ? 0x0100 : 0));
        samples.push_back(-0x0080);
    }
    Ref<AudioMemoryStream> stream(memoryAudio(2, samples));
    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    ASSERT_TRUE(image->build(0, 0));
    ASSERT_EQ(image->getValueCount(), 2 * 81); // ceil(20512 / 256) blocks, over two reads
    // The index is block x channels + channel: 0 is left in block 0 (0x4000 >> 7 = 0x80), 1 is
    // right in block 0, and 2 is left in block 1 (0x1000 >> 7 = 0x20).
    EXPECT_EQ(image->valueAt(0)[0], 0x80);
    EXPECT_EQ(image->valueAt(1)[1], 1);
    EXPECT_EQ(image->valueAt(2)[1], 0x20);
    EXPECT_EQ(image->valueAt(2 * (20000 / 256))[0], 2) << "a block of the second read";
}

TEST(ImageBuild, ARangeRecomputesOnlyTheBlocksThatCoverIt)
{
    Ref<AudioMemoryStream> stream(memoryAudio(1, blocksOf({0x100, 0x200, 0x300, 0x400})));
    // A range touches the blocks from its first frame to its last: frames 255 and 256 lie in
    // blocks 0 and 1, and 257 frames from 256 end at frame 512, the first of block 2.
    const struct {
        int64_t start, count;
        std::vector<int> recomputed;
    } rows[] = {
        {300, 100, {1}},    {100, 50, {0}},       {255, 2, {0, 1}}, {256, 256, {1}},
        {256, 257, {1, 2}}, {768, 0, {3}}, // no count: to the end
    };
    for (const auto& row : rows) {
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        ASSERT_TRUE(image->build(row.start, row.count)) << "without values: the whole stream";
        ASSERT_EQ(image->getValueCount(), 4);
        // No block here builds to 0xEE, since the true peaks are 2, 4, 6 and 8, so a byte that
        // still reads 0xEE was not recomputed.
        for (int32_t i = 0; i < 4; ++i)
            image->valueAt(i)[0] = 0xEE;
        ASSERT_TRUE(image->build(row.start, row.count));
        std::vector<int> changed;
        for (int32_t i = 0; i < 4; ++i)
            if (image->valueAt(i)[0] != 0xEE) {
                changed.push_back(i);
                EXPECT_EQ(image->valueAt(i)[0], (i + 1) * 2);
            }
        EXPECT_EQ(changed, row.recomputed) << row.start << "/" << row.count;
    }
}

TEST(ImageBuild, EditsMoveTheValuesByWholeBlocks)
{
    // 4 blocks; an insert at frame 256 (the original blocks 1 to 3 move up).
    const std::vector<int16_t> before = blocksOf({0x100, 0x200, 0x300, 0x400});
    // The count is rounded to the nearest block, halves upwards: 127 gives 0, 128 gives 1 and 384
    // gives 2. Values behind the insert are moved, not recomputed, so 4, 6 and 8 reappear
    // unchanged even where the new block boundaries cut the old blocks in two.
    const struct {
        int64_t inserted;
        std::vector<int> firsts; // the positive peaks after the update
    } rows[] = {
        {128, {2, 0x7F00 >> 7, 4, 6, 8}}, // half a block and more counts as one
        {127, {2, 4, 6, 8}},              // less counts as none
        {256, {2, 0x7F00 >> 7, 4, 6, 8}},
        {384, {2, 0x7F00 >> 7, 0x7F00 >> 7, 4, 6, 8}},
    };
    for (const auto& row : rows) {
        Ref<AudioMemoryStream> stream(memoryAudio(1, before));
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        ASSERT_TRUE(image->build(0, 0));
        // The audio as it is after the insert: the new frames are loud.
        std::vector<int16_t> after(before.begin(), before.begin() + 256);
        after.insert(after.end(), size_t(row.inserted), 0x7F00);
        after.insert(after.end(), before.begin() + 256, before.end());
        Ref<AudioMemoryStream> edited(memoryAudio(1, after));
        // The image must see the edited audio before the update, because the peaks of the opened
        // blocks, 0x7F00 >> 7 = 254, are read from it.
        image->setStream(edited.get());
        ASSERT_TRUE(image->updateForEdit(256, row.inserted)) << row.inserted;
        std::vector<int> firsts;
        for (const auto& value : valuesOf(*image))
            firsts.push_back(value.first);
        EXPECT_EQ(firsts, row.firsts) << row.inserted;
    }
}

TEST(ImageBuild, RemovalsCloseTheGapAndKeepWhatLiesBeforeIt)
{
    // Removals round like inserts: 383 frames are one block and 384 are two, taken out from the
    // block at the position onwards.
    const struct {
        int64_t position, removed;
        std::vector<int> firsts;
    } rows[] = {
        {256, 256, {2, 6, 8}},
        {256, 383, {2, 6, 8}}, // rounds to one block
        {256, 384, {2, 8}},    // and this to two
        {256, 100000, {2}}, // more than there is: everything after the edit point goes
        {0, 100000, {}},
    };
    for (const auto& row : rows) {
        Ref<AudioMemoryStream> stream(memoryAudio(1, blocksOf({0x100, 0x200, 0x300, 0x400})));
        Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
        ASSERT_TRUE(image->build(0, 0));
        // The build has set kChanged; clearing it lets the last check show that the edit sets it
        // again.
        image->setFlags(AudioImage::kChanged, false);
        // This shortens the stream at its end instead of cutting out the middle, so its samples do
        // not match the edit. Recomputing after 256 frames would give 2, 4, 6; the expected 2, 6,
        // 8 can only come from moving the values. The length is held at 0 when more is removed
        // than exists.
        ASSERT_TRUE(stream->setLength(std::max<int64_t>(0, 1024 - row.removed)));
        ASSERT_TRUE(image->updateForEdit(row.position, -row.removed));
        std::vector<int> firsts;
        for (const auto& value : valuesOf(*image))
            firsts.push_back(value.first);
        EXPECT_EQ(firsts, row.firsts) << row.position << "-" << row.removed;
        EXPECT_TRUE(image->getFlags() & AudioImage::kChanged);
    }
}

TEST(ImageBuild, ARangeCopyTakesTheBlocksOfItsPart)
{
    Ref<AudioMemoryStream> source(memoryAudio(1, blocksOf({0x100, 0x200, 0x300, 0x400})));
    Ref<AudioImage> whole(new AudioImage(source.get(), nullptr, false));
    ASSERT_TRUE(whole->build(0, 0));
    // The part's own audio is silent, so peaks other than zero must have been copied from the
    // source image.
    Ref<AudioMemoryStream> part(memoryAudio(1, std::vector<int16_t>(512, 0)));
    // Frame 300 lies in block 1, and 512 frames are two blocks, so the copy takes the values 4 and
    // 6 of blocks 1 and 2.
    Ref<AudioImage> copy(new AudioImage(part.get(), *whole, 300, 512));
    EXPECT_EQ(valuesOf(*copy), (std::vector<std::pair<int, int>>{{4, 0}, {6, 0}}));
    EXPECT_EQ(copy->getFlags(), uint32_t(AudioImage::kChanged));
    EXPECT_EQ(copy->getImagePath(), nullptr);
    // Frame 768 starts the last block, so one value is left of the two that the length asks for.
    Ref<AudioImage> pastTheEnd(new AudioImage(part.get(), *whole, 768, 512));
    EXPECT_EQ(valuesOf(*pastTheEnd), (std::vector<std::pair<int, int>>{{8, 0}})) << "stops where the source ends";
}

TEST(ImageBuild, FailuresAreFlaggedAndACancelledBuildDropsItsValues)
{
    testing::TempFolder folder;
    Ref<FNPath> missingPath(new FNPath((folder / "gone.wav").c_str(), kPathFile));
    Ref<AudioFile> missing(new AudioFile(missingPath.get()));
    Ref<AudioImage> cannotOpen(new AudioImage(missing.get(), nullptr, false));
    EXPECT_FALSE(cannotOpen->build(0, 0));
    EXPECT_EQ(cannotOpen->getFlags(), uint32_t(AudioImage::kBuildFailed));

    Ref<AudioMemoryStream> stream(memoryAudio(1, std::vector<int16_t>(40000, 0x100)));
    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    ASSERT_TRUE(image->build(0, 0));
    // The request is made before the build starts, and the image already holds a full set of
    // values; those must go too, so that old peaks do not pass for the result.
    image->requestCancel(true);
    EXPECT_FALSE(image->build(0, 0));
    EXPECT_EQ(image->getValueCount(), 0);
    EXPECT_EQ(image->getFlags() & (AudioImage::kBuildFailed | AudioImage::kBuilding), uint32_t(AudioImage::kBuildFailed));
    // The request is withdrawn before the retry, which then succeeds on the same image.
    image->requestCancel(false);
    EXPECT_TRUE(image->build(0, 0));
}

TEST(ImageBuild, CompletingLoadsACurrentFileElseBuildsAndSaves)
{
    testing::TempFolder folder;
    writeAudio(folder / "P/Audio/take.wav", 1, blocksOf({0x100, 0x200}));
    Ref<FNPath> audioPath(new FNPath((folder / "P/Audio/take.wav").c_str(), kPathFile));
    Ref<AudioFile> stream(new AudioFile(audioPath.get()));
    Ref<FNPath> imagePath(new FNPath((folder / "P/Images/take.peak").c_str(), kPathFile));
    std::filesystem::create_directories(folder / "P/Images");

    stream->setRecording(true);
    Ref<AudioImage> recording(new AudioImage(stream.get(), imagePath.get(), false));
    EXPECT_FALSE(recording->ensureComplete());
    EXPECT_EQ(recording->getFlags(), 0u) << "a recording's image is left alone";
    stream->setRecording(false);

    Ref<AudioImage> built(new AudioImage(stream.get(), imagePath.get(), false));
    ASSERT_TRUE(built->ensureComplete());
    EXPECT_TRUE(std::filesystem::exists(imagePath->nativePath())) << "built and saved";
    // A build would give 0x100 >> 7 = 2 here, so 0x55 in a later image proves that the file was
    // read.
    built->valueAt(0)[0] = 0x55; // a value only the file could bring back
    ASSERT_TRUE(built->saveImageFile());
    // Equal modification times are the limit case and must still count as current.
    std::filesystem::last_write_time(imagePath->nativePath(), std::filesystem::last_write_time(audioPath->nativePath()));

    Ref<AudioImage> loaded(new AudioImage(stream.get(), imagePath.get(), false));
    // The flag marks the values as being in the file, so that completing tries to load before it
    // builds.
    loaded->setFlags(AudioImage::kInFile, true);
    ASSERT_TRUE(loaded->ensureComplete());
    EXPECT_EQ(loaded->valueAt(0)[0], 0x55) << "loaded, not built";
    EXPECT_TRUE(loaded->ensureComplete()) << "complete already";
}

// Records the calls and passes begin and setPosition on to the base class, whose nesting and
// maximum the test reads afterwards.
class RecordingProgress : public ProgressForwarder {
public:
    void begin() override
    {
        ProgressForwarder::begin();
        ++begun;
    }
    void setText(const char* text) override { this->text = text; }
    void setPosition(int32_t value) override
    {
        ProgressForwarder::setPosition(value);
        positions.push_back(value);
    }
    int begun = 0;
    std::string text;
    std::vector<int32_t> positions;
};

TEST(ImageBuild, ProgressGoesToTheReceiverOrToADialogOnlyForLongForegroundBuilds)
{
    RecordingProgress receiver;
    AudioImage::setProgressReceiver(&receiver);
    Ref<AudioMemoryStream> small(memoryAudio(1, std::vector<int16_t>(20000, 1)));
    Ref<AudioImage> image(new AudioImage(small.get(), nullptr, false));
    ASSERT_TRUE(image->build(0, 0));
    // The receiver is a local object and would also take the progress of the builds below, so it
    // is detached before the dialogs are tried.
    AudioImage::setProgressReceiver(nullptr);
    EXPECT_EQ(receiver.begun, 1);
    EXPECT_EQ(receiver.getNesting(), 0) << "ended";
    EXPECT_EQ(receiver.text, "Update Image");
    EXPECT_EQ(receiver.getMaximum(), 20000);
    // Positions count frames: the start, the end of a first read of 16,384 and the end of the
    // remaining 3,616.
    EXPECT_EQ(receiver.positions, (std::vector<int32_t>{0, 16384, 20000}));

    dialogs::ScriptedProgress dialogs;
    dialogs::setProgressBackend(&dialogs);
    AudioImage::setProgressDialogsAllowed(true);
    // 16-bit mono: 1,000,000 frames are 2,000,000 bytes, the most without a dialog.
    const struct {
        int64_t frames;
        bool allowed, noDialog, shown;
    } rows[] = {
        {1000000, true, false, false},
        {1000001, true, false, true},
        {1000001, false, false, false},
        {1000001, true, true, false}, // the worker's builds
    };
    for (const auto& row : rows) {
        // The records are cleared for each row, so that the count below belongs to this build
        // alone.
        dialogs.clear();
        AudioImage::setProgressDialogsAllowed(row.allowed);
        Ref<AudioMemoryStream> stream(memoryAudio(1, std::vector<int16_t>(size_t(row.frames), 1)));
        Ref<AudioImage> big(new AudioImage(stream.get(), nullptr, false));
        ASSERT_TRUE(big->build(0, 0, row.noDialog));
        ASSERT_EQ(dialogs.records().size(), row.shown ? 1u : 0u) << row.frames;
        EXPECT_EQ(dialogs.open(), 0u);
        if (row.shown) {
            EXPECT_EQ(dialogs.records()[0].request.title, "Update Image");
            // A memory stream has no file name, which leaves the quotes empty.
            EXPECT_EQ(dialogs.records()[0].texts, std::vector<std::string>{"Updating Image on \"\""});
            EXPECT_DOUBLE_EQ(dialogs.records()[0].fractions.back(), 1.0);
        }
    }
    testing::TempFolder folder;
    writeAudio(folder / "Take é.wav", 1, std::vector<int16_t>(1000001, 1));
    Ref<FNPath> path(new FNPath((folder / "Take é.wav").c_str(), kPathFile));
    Ref<AudioFile> named(new AudioFile(path.get()));
    dialogs.clear();
    AudioImage::setProgressDialogsAllowed(true);
    Ref<AudioImage> image2(new AudioImage(named.get(), nullptr, false));
    ASSERT_TRUE(image2->build(0, 0));
    ASSERT_EQ(dialogs.records().size(), 1u);
    // Searching backwards from position 0 makes this a test of how the text starts. It stops
    // before the accented letter, so the letter's encoding in the dialog is left open.
    EXPECT_EQ(dialogs.records()[0].texts.front().rfind("Updating Image on \"Take ", 0), 0u);
    AudioImage::setProgressDialogsAllowed(false);
    // The backend is a local object, so its pointer must not outlive the test.
    dialogs::setProgressBackend(nullptr);
}

}} // namespace
} // namespace lumetra
