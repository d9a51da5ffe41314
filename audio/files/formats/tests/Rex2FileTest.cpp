// REX2 loops through the REX library's test double (rex2.so beside this program).
#include "audio/files/formats/AIFFFileHandler.h"
#include "audio/files/formats/AiffRexData.h"
#include "audio/files/formats/REX2FileHandler.h"
#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/files/FFileType.h"
#include "platform/rex/RexLibrary.h"
#include "platform/rex/tests/double/Rex2DoubleFormat.h"
#include "support/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;
using rex::RexDoubleLoop;
using rex::RexDoubleSlice;
using rex::rexDoubleSample;
// Builds loop files for the REX library's test double, opens them through AudioFile, and checks
// frames, lengths, slice records, previews, limits and conversion against values worked out here.
// A test describes a loop in memory, the fixture writes it to a temporary folder, and the handler
// decodes it through the library named "rex2". Decoded audio is compared with a model rebuilt from
// the same description, so a changed layout must be changed in both. Library state outlives a
// single test, so it is reset before and after each one.
template <class T>
using Ref = FReleasedPtr<T>;

class Rex2FileTest : public ::testing::Test {
protected:
    // Naming the library here and not just once matters: two tests switch to a name that does not
    // exist, and TearDown resets the library without restoring the name.
    void SetUp() override
    {
        startFormats();
        REX2FileHandler::resetLibraryForTesting();
        rex::setLibraryNameForTesting("rex2");
    }
    void TearDown() override { REX2FileHandler::resetLibraryForTesting(); }

    // Returns the path of the file written. A second call with the same name replaces the content,
    // which the table tests use by writing one name in every pass, so a file must be closed before
    // its name is written again.
    std::string write(const RexDoubleLoop& loop, const std::string& name = "Schlagzeug-Übung.rx2")
    {
        const std::string bytes = rex::makeRexDoubleFile(loop);
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the path is returned and opened.
        std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return folder / name;
    }
    // The standard loop: slices of 1000, 2000 and 500 frames, one quarter (15360 ticks) apart. At
    // 44100 each slice is followed by 11025 silent frames, so the file is 3500 + 3 * 11025 = 36575
    // frames long, the number most tests compare with.
    static RexDoubleLoop threeSlices(uint16_t channels = 1)
    {
        RexDoubleLoop loop;
        loop.channels = channels;
        loop.sourceTempo = 96500;
        loop.slices = {{0, 1000, 0}, {15360, 2000, 0}, {30720, 500, 0}};
        return loop;
    }
    // What the file's frames must be: the slices, each followed by the gap.
    static std::vector<float> expected(const RexDoubleLoop& loop, int64_t frames)
    {
        const int32_t channels = loop.channels;
        // A quarter of a second in whole frames, rounded down: 11025 at 44100.
        const int64_t gap = int64_t(0.25 * loop.rate);
        std::vector<float> out;
        for (size_t s = 0; s < loop.slices.size(); ++s) {
            for (int32_t i = 0; i < loop.slices[s].frames; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    out.push_back(rexDoubleSample(int32_t(s), i, c));
            out.insert(out.end(), size_t(gap * channels), 0.0f);
        }
        // Cuts or pads to the length asked for. A read that stops early compares with a shortened
        // model, and a loop that lost its later slices compares with one padded by zeros.
        out.resize(size_t(frames * channels), 0.0f);
        return out;
    }
    // Reads from the current position to the given count in chunks, the last one shortened: 36575
    // frames by 100 end with a read of 75. A short read fails the expectation at once.
    static std::vector<float> readAll(AudioFile& file, int64_t frames, int64_t chunk)
    {
        const int32_t channels = file.getNumChannels();
        // Filled with 99 and not 0, so a frame that a read counts but never writes cannot pass for
        // silence.
        std::vector<float> out(size_t(frames * channels), 99.0f);
        for (int64_t at = 0; at < frames; at += chunk) {
            const int64_t n = std::min(chunk, frames - at);
            EXPECT_EQ(file.readFrames(n, out.data() + at * channels), n);
        }
        return out;
    }
    // GoogleTest builds a new fixture for each test, so every test has its own folder and names
    // cannot clash between tests.
    TempFolder folder;
};

TEST_F(Rex2FileTest, ThreeSlicesReadAsOneFileWithAQuarterSecondAfterEach)
{
    Ref<AudioFile> file(audioFileAt(write(threeSlices())));
    ASSERT_TRUE(file->getHandler() && file->getHandler()->isA("REX2FileHandler"));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    EXPECT_EQ(file->getLength(), 36575);
    EXPECT_EQ(file->getNumChannels(), 1);
    EXPECT_EQ(file->getBitsPerSample(), 32);
    EXPECT_EQ(file->getSampleType(), kSampleFloat);
    EXPECT_EQ(file->getBytesPerFrame(), 4);
    EXPECT_EQ(file->isBigEndian(), 1);
    EXPECT_TRUE(file->isReadOnly());
    EXPECT_TRUE(file->getHandler()->getEncoderFlag());
    EXPECT_FALSE(file->openInMode(kAudioOpenReadWrite));
    // The cast is unchecked: it relies on this attribute name holding an AiffRexData, and the
    // assertion below only rules out null.
    auto* slices = static_cast<AiffRexData*>(file->getObjectAttribute("RexAttribute"));
    ASSERT_NE(slices, nullptr);
    // The record holds the source tempo, given in thousandths of a beat per minute: 96500 becomes
    // 96.5. The loop's playing tempo is a separate field.
    EXPECT_EQ(slices->tempo, 96.5);
    EXPECT_EQ(slices->ticksPerQuarter, 15360);
    ASSERT_EQ(slices->getSliceCount(), 3);
    // Starts count the gaps: 1000 + 11025 = 12025, then 12025 + 2000 + 11025 = 25050. The lengths
    // below leave the gaps out.
    const uint32_t starts[] = {0, 12025, 25050};
    const uint32_t lengths[] = {1000, 2000, 500};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slices->slices[size_t(i)].start, starts[i]);
        EXPECT_EQ(slices->slices[size_t(i)].length, lengths[i]);
        // Positions stay in ticks as the loop gives them, unlike start and length, which are
        // frames.
        EXPECT_EQ(slices->slices[size_t(i)].position, 15360.0 * i);
    }

    // 100 frames at a time: slice 0 first (no leading gap), then its 11025 zeros, and so
    // on to the end, where a read answers 0 and the position stays.
    EXPECT_EQ(readAll(*file, 36575, 100), expected(threeSlices(), 36575));
    std::vector<float> untouched(100, 99.0f);
    EXPECT_EQ(file->readFrames(100, untouched.data()), 0);
    EXPECT_EQ(untouched, std::vector<float>(100, 99.0f));
    EXPECT_EQ(file->getPosition(), 36575);
    // At the end, asking for the current position succeeds, while going back to the start is
    // refused with -1.
    EXPECT_EQ(file->setPosition(36575), 36575);
    EXPECT_EQ(file->setPosition(0), -1);
    EXPECT_EQ(file->getHandler()->writeFrames(1, nullptr), -1);
    EXPECT_FALSE(file->getHandler()->openWrite());
    file->close();
}

TEST_F(Rex2FileTest, AReadThatReachesTheEndAnswersWhatWasLeftAndThenZero)
{
    // First reads that leave 3, 2, 1 and 0 frames: a read of 2 gets what is left, at most
    // 2, and then 0 for good.
    const struct {
        int64_t first, second, third;
    } cases[] = {
        {36572, 2, 1},
        {36573, 2, 0},
        {36574, 1, 0},
        {36575, 0, 0},
    };
    // Two channels, so frame offsets into the buffer are doubled; a mix-up of frames and samples
    // would show at the end of the file.
    const RexDoubleLoop loop = threeSlices(2);
    const std::vector<float> all = expected(loop, 36575);
    for (const auto& c : cases) {
        Ref<AudioFile> file(audioFileAt(write(loop, "end.rx2")));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        std::vector<float> out(size_t(2 * 36575), 99.0f);
        ASSERT_EQ(file->readFrames(c.first, out.data()), c.first);
        EXPECT_EQ(file->readFrames(2, out.data() + 2 * c.first), c.second) << c.first;
        EXPECT_EQ(file->readFrames(2, out.data() + 2 * (c.first + c.second)), c.third) << c.first;
        // Aimed at the start of the buffer on purpose: if this read wrote anything, the comparison
        // with the whole file below would fail.
        EXPECT_EQ(file->readFrames(2, out.data()), 0) << c.first;
        EXPECT_EQ(file->getPosition(), 36575) << c.first;
        EXPECT_EQ(out, all) << c.first;
        file->close();
    }
}

TEST_F(Rex2FileTest, AReopenGoesOnWhereTheLastReadStoppedAndStereoInterleaves)
{
    const RexDoubleLoop loop = threeSlices(2);
    Ref<AudioFile> file(audioFileAt(write(loop)));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    EXPECT_EQ(file->getBytesPerFrame(), 8);
    std::vector<float> first(2 * 1500);
    // Stops inside the first gap: 1000 frames of slice 0 and 500 of its 11025 zeros.
    ASSERT_EQ(file->readFrames(1500, first.data()), 1500);
    file->close();
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    std::vector<float> rest(2 * 20000);
    ASSERT_EQ(file->readFrames(20000, rest.data()), 20000);
    first.insert(first.end(), rest.begin(), rest.end());
    // The two reads join without a seam: position 1500 survived the close. Together they cover
    // slice 1, which starts at 12025, and end in the gap after it.
    EXPECT_EQ(first, expected(loop, 21500));
    EXPECT_EQ(file->getPosition(), 21500);
    file->close();
}

TEST_F(Rex2FileTest, TheLoopLengthIsTheTicksAtTheLoopsTempo)
{
    // Frames are ticks / 15360 * 60000 / tempo * rate, rounded down. For the third row that is one
    // quarter at 120, half a second, 22050 frames. The source tempo differs between rows to show
    // that it plays no part, and a tempo of zero or less gives 0.
    struct Case {
        int32_t ticks, tempo, sourceTempo;
        uint32_t rate;
        int64_t frames;
    } cases[] = {
        {61440, 120000, 90000, 44100, 88200}, // four quarters at 120: two seconds
        {61440, 60000, 120000, 48000, 192000},
        {15360, 120000, 120000, 44100, 22050},
        {1, 120000, 120000, 44100, 1},       // 1.43 frames
        {1, 240000, 120000, 44100, 0},       // 0.72 frames: below one
        {61440, 0, 120000, 44100, 0},        // no tempo
        {61440, -120000, 120000, 44100, 0},
    };
    for (const Case& c : cases) {
        RexDoubleLoop loop = threeSlices();
        loop.ppqLength = c.ticks;
        loop.tempo = c.tempo;
        loop.sourceTempo = c.sourceTempo;
        loop.rate = c.rate;
        Ref<AudioFile> file(audioFileAt(write(loop, "len.rx2")));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        EXPECT_EQ(file->getHandler()->getRexPreviewLength(), c.frames) << c.ticks << " at " << c.tempo;
        file->close();
    }
}

TEST_F(Rex2FileTest, ASliceThatFailsEndsTheAudioAndOneFailingAtOpenEndsTheList)
{
    RexDoubleLoop loop = threeSlices();
    loop.slices[1].flags = rex::kRexDoubleRenderFails;
    Ref<AudioFile> file(audioFileAt(write(loop, "render.rx2")));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    // The length comes from the slice list made at open, so a slice that fails only when rendered
    // does not shorten it.
    EXPECT_EQ(file->getLength(), 36575);
    RexDoubleLoop only = threeSlices();
    only.slices.resize(1);
    // Reads still answer their full count after the failure. From frame 12025, where slice 1 would
    // start, everything is zero, slice 2 included, so the model keeps slice 0 alone and pads the
    // rest.
    EXPECT_EQ(readAll(*file, 36575, 4096), expected(only, 36575));
    file->close();

    // Information that fails while reading does the same.
    loop.slices[1].flags = rex::kRexDoubleSliceInfoFails;
    Ref<AudioFile> info(audioFileAt(write(loop, "info.rx2")));
    ASSERT_TRUE(info->openInMode(kAudioOpenRead));
    EXPECT_EQ(readAll(*info, 36575, 4096), expected(only, 36575));
    info->close();

    // A count above the slices the library can describe: the list stops where it fails.
    loop = threeSlices();
    loop.sliceCount = 5;
    Ref<AudioFile> claims(audioFileAt(write(loop, "claims.rx2")));
    ASSERT_TRUE(claims->openInMode(kAudioOpenRead));
    EXPECT_EQ(claims->getLength(), 36575);
    EXPECT_EQ(static_cast<AiffRexData*>(claims->getObjectAttribute("RexAttribute"))->getSliceCount(), 3);
    claims->close();
}

TEST_F(Rex2FileTest, WhatTheLibraryAnswersIsBoundedBeforeItIsUsed)
{
    // Answers only whether the loop opens, and closes it again, so the same file name can be used
    // for the next case.
    auto opens = [this](const RexDoubleLoop& loop) {
        Ref<AudioFile> file(audioFileAt(write(loop, "bounds.rx2")));
        const bool opened = file->openInMode(kAudioOpenRead);
        if (opened)
            file->close();
        return opened;
    };
    struct Case {
        const char* what;
        uint16_t channels;
        uint32_t rate;
        bool opens;
    } formats[] = {
        {"no channel", 0, 44100, false}, {"one", 1, 44100, true},   {"two", 2, 44100, true},
        {"three", 3, 44100, false},      {"rate 0", 1, 0, false},   {"rate 1", 1, 1, true},
        {"384000", 1, 384000, true},     {"384001", 1, 384001, false},
    };
    for (const Case& c : formats) {
        RexDoubleLoop loop = threeSlices();
        loop.channels = c.channels;
        loop.rate = c.rate;
        EXPECT_EQ(opens(loop), c.opens) << c.what;
    }
    RexDoubleLoop loop = threeSlices();
    // The limit itself is allowed; one frame more, or a negative count, refuses the whole loop
    // instead of dropping the slice.
    loop.slices[1].frames = REX2FileHandler::kMaxSliceFrames;
    EXPECT_TRUE(opens(loop));
    loop.slices[1].frames = REX2FileHandler::kMaxSliceFrames + 1;
    EXPECT_FALSE(opens(loop));
    loop.slices[1].frames = -1;
    EXPECT_FALSE(opens(loop));

    // The last slice must start within 2^31 frames and the loop end there too.
    const int64_t perSlice = REX2FileHandler::kMaxSliceFrames + 11025;
    // Rounded down, so this many slices still end within INT32_MAX and one more goes past it.
    const int64_t fit = (int64_t(INT32_MAX)) / perSlice;
    loop = threeSlices();
    // All slices share tick 0. That does not matter here, since the frame layout follows from
    // lengths and gaps and not from tick positions.
    loop.slices.assign(size_t(fit), RexDoubleSlice{0, REX2FileHandler::kMaxSliceFrames, 0});
    EXPECT_TRUE(opens(loop));
    loop.slices.push_back({0, REX2FileHandler::kMaxSliceFrames, 0});
    EXPECT_FALSE(opens(loop));

    loop = threeSlices();
    // Only the claimed count is raised; the loop still describes three slices. At the limit the
    // list simply ends after the third, but a claim above it is refused outright.
    loop.sliceCount = REX2FileHandler::kMaxSlices;
    EXPECT_TRUE(opens(loop));
    loop.sliceCount = REX2FileHandler::kMaxSlices + 1;
    EXPECT_FALSE(opens(loop));
}

TEST_F(Rex2FileTest, FilesTheLibraryRefusesOrThatAreTooLargeDoNotOpen)
{
    RexDoubleLoop failing = threeSlices();
    failing.options = rex::kRexDoubleInfoFails;
    const std::string paths[] = {write(failing, "noinfo.rx2"), write(RexDoubleLoop{}, "empty-list.rx2")};
    Ref<AudioFile> noInfo(audioFileAt(paths[0]));
    EXPECT_FALSE(noInfo->openInMode(kAudioOpenRead));
    EXPECT_FALSE(noInfo->getHandler()->hasRexData());
    // No slices: a loop of no frames, which opens.
    Ref<AudioFile> none(audioFileAt(paths[1]));
    ASSERT_TRUE(none->openInMode(kAudioOpenRead));
    EXPECT_EQ(none->getLength(), 0);
    none->close();

    for (const char* bytes : {"", "junk that is no loop"}) {
        std::ofstream(folder / "junk.rx2", std::ios::binary) << bytes;
        Ref<AudioFile> junk(audioFileAt(folder / "junk.rx2"));
        EXPECT_FALSE(junk->openInMode(kAudioOpenRead)) << '"' << bytes << '"';
    }
    // One byte over 256 MB is refused before it is read (the file is sparse).
    const std::string huge = write(threeSlices(), "huge.rx2");
    std::filesystem::resize_file(huge, uint64_t(REX2FileHandler::kMaxFileBytes) + 1);
    Ref<AudioFile> big(audioFileAt(huge));
    EXPECT_FALSE(big->openInMode(kAudioOpenRead));
}

TEST_F(Rex2FileTest, WithoutTheLibraryNothingOpens)
{
    // Repeats the fixture's order, reset and then name, so that the missing library is what the
    // next open looks for.
    REX2FileHandler::resetLibraryForTesting();
    rex::setLibraryNameForTesting("rex2-not-installed");
    Ref<AudioFile> file(audioFileAt(write(threeSlices())));
    EXPECT_FALSE(file->openInMode(kAudioOpenRead));
    EXPECT_EQ(rex::calls(), nullptr);
    AudioFileHandler* handler = file->getHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->hasRexData());
    EXPECT_FALSE(handler->startRexPreview());
    EXPECT_EQ(handler->getRexPreviewLength(), 0);
    float sample = 5.0f;
    EXPECT_EQ(handler->readFrames(1, &sample), 0);
    // A handler with nothing decoded has no position and answers -1, while its reads and preview
    // length answer 0.
    EXPECT_EQ(handler->getPosition(), -1);
}

TEST_F(Rex2FileTest, PreviewsPassThroughAndAMonoLoopLeavesTheSecondBufferAlone)
{
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        Ref<AudioFile> file(audioFileAt(write(threeSlices(channels), "preview.rx2")));
        AudioFileHandler* handler = file->getHandler();
        EXPECT_FALSE(handler->startRexPreview()); // nothing decoded yet
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        // The fill value 7 marks samples the preview never wrote.
        std::vector<float> left(1200, 7.0f), right(1200, 7.0f);
        float* buffers[2] = {left.data(), right.data()};
        EXPECT_FALSE(handler->renderRexPreview(1200, buffers)); // not started
        ASSERT_TRUE(handler->startRexPreview());
        ASSERT_TRUE(handler->renderRexPreview(1200, buffers));
        EXPECT_EQ(left[999], rexDoubleSample(0, 999, 0));
        // In the preview, slice 1 follows slice 0 directly at frame 1000. The quarter-second gap
        // belongs to the file's frames only.
        EXPECT_EQ(left[1000], rexDoubleSample(1, 0, 0));
        EXPECT_EQ(right[5], channels == 2 ? rexDoubleSample(0, 5, 1) : 7.0f);
        EXPECT_TRUE(handler->stopRexPreview());
        // A stop succeeds only while a preview is running, so the second one answers false.
        EXPECT_FALSE(handler->stopRexPreview());
        file->close();
    }
}

TEST_F(Rex2FileTest, ALoopBecomesARexFileWithItsFormatAndSlices)
{
    Ref<AudioFile> file(audioFileAt(write(threeSlices(2))));
    // A null path gives no file.
    EXPECT_EQ(file->getHandler()->createRexFile(nullptr), nullptr);
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    Ref<FNPath> path(new FNPath((folder / "Übung.wav").c_str(), kPathFile));
    Ref<AudioFile> converted(file->getHandler()->createRexFile(path.get()));
    ASSERT_TRUE(converted);
    auto* convertedPath = dynamic_cast<FNPath*>(converted->getPath());
    ASSERT_TRUE(convertedPath);
    // The extension of the path passed in is replaced, so the .wav name becomes .rex.
    EXPECT_EQ(std::filesystem::path(convertedPath->nativePath()).filename(), "Übung.rex");
    EXPECT_STREQ(converted->getFileType().getExtension(), "rex");
    EXPECT_EQ(converted->getHandler()->getClassName(), std::string("AIFFFileHandler"));
    EXPECT_EQ(converted->getStoredNumChannels(), 2);
    EXPECT_EQ(converted->getStoredBitsPerSample(), 32);
    EXPECT_EQ(converted->getStoredSampleType(), kSampleFloat);
    auto* ours = static_cast<AiffRexData*>(file->getObjectAttribute("RexAttribute"));
    auto* theirs = static_cast<AiffRexData*>(converted->getObjectAttribute("RexAttribute"));
    ASSERT_TRUE(theirs);
    // The new file gets its own record with equal content, not a pointer shared with the source.
    EXPECT_NE(theirs, ours);
    EXPECT_TRUE(theirs->equals(*ours));
    // Without the slice record there is nothing to convert.
    file->removeAttribute("RexAttribute");
    Ref<FNPath> again(new FNPath((folder / "again.wav").c_str(), kPathFile));
    EXPECT_EQ(file->getHandler()->createRexFile(again.get()), nullptr);
    file->close();
}

TEST_F(Rex2FileTest, AnAiffRexFilesPreviewsReachTheRex2HandlerAndItsHeaderStays)
{
    const std::string aif = folder / "loop.aif";
    {
        Ref<AudioFile> made(audioFileAt(aif));
        // The record and the format are set before create(), and the frames are written after it.
        auto* slices = new AiffRexData(1);
        slices->tempo = 120.0;
        slices->ticksPerQuarter = 15360;
        slices->addSlice({0, 1000, 0});
        made->setObjectAttribute("RexAttribute", slices);
        made->setNumChannels(1);
        made->setBitsPerSample(16);
        ASSERT_TRUE(made->create());
        // A constant 100, so the samples checked in the preview further down can only come from
        // the decoded loop and not from this audio.
        std::vector<int16_t> frames(1000, 100);
        ASSERT_EQ(made->writeFrames(1000, frames.data()), 1000);
        ASSERT_TRUE(made->close());
    }
    {
        Ref<AudioFile> file(audioFileAt(aif));
        ASSERT_TRUE(file->getHandler()->isA("AIFFFileHandler"));
        ASSERT_TRUE(file->getHandler()->hasRexData());
        // Far more than the 1000 frames stored in the AIFF: the preview length is measured on the
        // decoded loop.
        EXPECT_EQ(file->getHandler()->getRexPreviewLength(), 88200); // the double's 120 bpm bar
        std::vector<float> left(10), right(10, 3.0f);
        float* buffers[2] = {left.data(), right.data()};
        ASSERT_TRUE(file->getHandler()->startRexPreview());
        ASSERT_TRUE(file->getHandler()->renderRexPreview(10, buffers));
        EXPECT_EQ(left[3], rexDoubleSample(0, 3, 0));
        EXPECT_EQ(right[3], 3.0f);
        // The AIFF header describes the file, not the decoded loop.
        EXPECT_EQ(file->getBitsPerSample(), 16);
        EXPECT_EQ(file->getSampleType(), kSampleSigned);
        EXPECT_EQ(file->getLength(), 1000);
    }
    // Without the library an AIFF REX file still opens; only its previews are missing. (A
    // loop is freed by the library that made it, so the handler above went first.)
    REX2FileHandler::resetLibraryForTesting();
    rex::setLibraryNameForTesting("rex2-not-installed");
    Ref<AudioFile> plain(audioFileAt(aif));
    EXPECT_FALSE(plain->getHandler()->hasRexData());
    EXPECT_FALSE(plain->getHandler()->startRexPreview());
    EXPECT_EQ(plain->getLength(), 1000);
}

TEST_F(Rex2FileTest, TheTypeIsRegisteredReadableAndEncodedAfterTheAiffTypes)
{
    const FFileType* type = REX2FileHandler::getFileType();
    EXPECT_STREQ(type->getDescription(), "REX 2 File");
    EXPECT_EQ(type->getMacType(), 0x52455832u); // 'REX2'
    EXPECT_STREQ(type->getExtension(), "rx2");
    EXPECT_STREQ(type->getMimeType(), "audio/x-rx2");
    const std::vector<AMetaHandler>& registry = AMetaHandler::registry();
    // Both start at -1, meaning not found.
    int32_t aiff = -1, rex2 = -1;
    for (size_t i = 0; i < registry.size(); ++i) {
        if (std::string(registry[i].fileType.getDescription()) == "REX File")
            aiff = int32_t(i);
        if (registry[i].fileType.getMacType() == type->getMacType()) {
            rex2 = int32_t(i);
            EXPECT_EQ(registry[i].flags, 10);
            EXPECT_EQ(registry[i].probe, nullptr);
        }
    }
    // Needed before the next check: with the AIFF type missing, aiff + 1 would be 0 and would
    // match a REX2 type registered first.
    ASSERT_GE(aiff, 0);
    EXPECT_EQ(rex2, aiff + 1);
}

}} // namespace
} // namespace lumetra
