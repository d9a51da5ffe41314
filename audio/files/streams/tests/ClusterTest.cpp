/*
 * Exercises an AudioCluster, which presents pieces of audio streams and stretches of silence as
 * one continuous run of frames. The fixture starts the audio formats and supplies a temporary
 * folder; tests write ramp files there, wrap them in clusters, join them with insertRange (a null
 * source means silence), and check the frames, positions and segment fields that come back. Some
 * tests set segment fields directly to create states the edit calls do not produce. Clusters from
 * the helpers and from copyRange or createNumberedSibling belong to the caller and are released by
 * it, while inserted streams stay usable after their source cluster is released. The store fixture
 * adds round trips through a binary archive and an attribute tree.
 */
#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "support/ClusterTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {

namespace testing {
// A kind of audio file: counted by getAudioFileAt, not by countAudioFiles.
class DerivedAudioFile : public AudioFile {
    LUMETRA_DECLARE_CLASS(DerivedAudioFile, AudioFile)
public:
    using AudioFile::AudioFile;
};
} // namespace testing

namespace {

using namespace lumetra::testing;
namespace fs = std::filesystem;

class ClusterTest : public ::testing::Test {
protected:
    // Runs before each test body, so the formats are started before the first audio file is
    // created or opened.
    void SetUp() override { startFormats(); }

    // The file number picks the ramp: rampSample(file, frame) gives the expected value, so a frame
    // shows which file it came from. The caller releases the cluster.
    AudioCluster* cluster(const std::string& name, int32_t file, int64_t frames)
    {
        return rampCluster(folder / name, file, frames);
    }
    // Frames read at a position, with the read's answer.
    static std::vector<int16_t> readAt(AudioCluster& c, int64_t position, int64_t count, int64_t& answered)
    {
        // Prefilled with -1 so that frames the read leaves untouched differ from silence, which is
        // 0.
        std::vector<int16_t> frames(size_t(count), -1);
        EXPECT_TRUE(c.openInMode(kAudioOpenRead));
        c.setPosition(position);
        answered = c.readFrames(count, frames.data());
        // Closing leaves the cluster's position alone, which lets callers check getPosition()
        // after this helper returns.
        EXPECT_TRUE(c.close());
        return frames;
    }

    TempFolder folder;
};

// A range may lie partly or wholly outside the cluster. Missing frames come back as silence, count
// as read, and still advance the position.
TEST_F(ClusterTest, ReadsBeforeTheStartAndPastTheEndFillWithSilence)
{
    AudioCluster* c = cluster("a.wav", 0, 1000);
    int64_t answered = 0;
    // Covers -50..49: fifty silent frames, then ramp frames 0..49. The position ends at -50 + 100
    // = 50.
    std::vector<int16_t> frames = readAt(*c, -50, 100, answered);
    EXPECT_EQ(answered, 100);
    EXPECT_EQ(c->getPosition(), 50);
    std::vector<int16_t> expected(50, 0);
    const std::vector<int16_t> ramp = rampOf(0, 1000);
    expected.insert(expected.end(), ramp.begin(), ramp.begin() + 50);
    EXPECT_EQ(frames, expected);

    // Entirely before frame 0: silence only.
    frames = readAt(*c, -200, 100, answered);
    EXPECT_EQ(answered, 100);
    EXPECT_EQ(c->getPosition(), -100);
    EXPECT_EQ(frames, std::vector<int16_t>(100, 0));

    // Frames 950..999 exist and the other fifty are silence. The position goes on to 1050, past
    // the length of 1000, rather than stopping at the end.
    frames = readAt(*c, 950, 100, answered);
    EXPECT_EQ(answered, 100);
    expected.assign(ramp.begin() + 950, ramp.end());
    expected.resize(100, 0);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(c->getPosition(), 1050);
    c->release();
}

TEST_F(ClusterTest, AShortLastFileCutsItsSegmentAndAnswersOnlyItsFrames)
{
    AudioCluster* c = cluster("a.wav", 0, 1000);
    AudioCluster* other = cluster("b.wav", 1, 300);
    ASSERT_TRUE(c->insertRange(1000, 300, other));
    // The last segment claims more than its file holds.
    c->getSegmentAt(1)->storeLength(500);
    int64_t answered = 0;
    std::vector<int16_t> frames = readAt(*c, 900, 600, answered);
    EXPECT_EQ(answered, 400);
    EXPECT_EQ(c->getSegmentAt(1)->getLength(), 300);
    EXPECT_EQ(c->getLength(), 1300);
    EXPECT_EQ(frames[399], rampSample(1, 299));
    EXPECT_EQ(frames[400], -1); // nothing written after the data
    other->release();
    c->release();
}

// Here the shortfall lies in the middle: segment 0 claims 1200 frames of a 1000-frame file, and
// the read of 900..1299 needs sound from segment 1 after the missing 200. A shortened answer could
// not describe that, so the read answers -1 and the position stays at 900.
TEST_F(ClusterTest, AShortFileBeforeTheLastSegmentFailsWithoutMoving)
{
    AudioCluster* c = cluster("a.wav", 0, 1000);
    AudioCluster* other = cluster("b.wav", 1, 1000);
    ASSERT_TRUE(c->insertRange(1000, 1000, other));
    c->getSegmentAt(0)->storeLength(1200);
    // storeLength does not shift the segments that follow, so the next start is moved by hand. The
    // segments then still join without a gap, and the short file is the only thing wrong.
    c->getSegmentAt(1)->setStart(1200);
    int64_t answered = 0;
    readAt(*c, 900, 400, answered);
    EXPECT_EQ(answered, -1);
    EXPECT_EQ(c->getPosition(), 900);
    other->release();
    c->release();
}

// Silence depends on the sample type: unsigned 8-bit audio rests at 0x80, so filling with zero
// bytes would give full negative level instead.
TEST_F(ClusterTest, EightBitUnsignedSilenceIsTheMidByte)
{
    AudioFile* file = audioFileAt(folder / "u8.wav");
    file->setNumChannels(1);
    file->setBitsPerSample(8);
    file->setSampleType(kSampleUnsigned);
    ASSERT_TRUE(file->create());
    const std::vector<uint8_t> data(100, 0x10);
    ASSERT_EQ(file->writeFrames(100, data.data()), 100);
    ASSERT_TRUE(file->close());
    // The cluster keeps the file alive by itself, so the local reference can be dropped at once.
    AudioCluster c(file);
    file->release();
    ASSERT_EQ(c.getSampleType(), kSampleUnsigned);
    // Splits the file's 100 frames around the silence: file data at 0..49, silence at 50..69, file
    // data again at 70..119. The cluster is now 120 frames long.
    ASSERT_TRUE(c.insertRange(50, 20, nullptr));
    // Starts as zeros, so each 0x80 found later must have been written by the read.
    std::vector<uint8_t> frames(40, 0);
    ASSERT_TRUE(c.openInMode(kAudioOpenRead));
    c.setPosition(-10);
    ASSERT_EQ(c.readFrames(40, frames.data()), 40);
    c.setPosition(110);
    std::vector<uint8_t> tail(20, 0);
    ASSERT_EQ(c.readFrames(20, tail.data()), 20);
    ASSERT_TRUE(c.close());
    std::vector<uint8_t> expected(10, 0x80);
    expected.resize(40, 0x10);
    EXPECT_EQ(frames, expected);
    // Frames 110..119 are file data, 120.. past the end.
    expected.assign(10, 0x10);
    expected.resize(20, 0x80);
    EXPECT_EQ(tail, expected);
}

// A cluster has one format, that of its first file, and other substreams are converted as they are
// read. Unsigned 8-bit becomes signed 16-bit by subtracting 0x80 and multiplying by 256: 0x81
// gives 0x100, 0x7f gives -0x100 and 0xff gives 0x7f00.
TEST_F(ClusterTest, SubstreamsOfAnotherFormatArriveInTheFirstFilesFormat)
{
    AudioCluster* c = cluster("a.wav", 0, 100);
    AudioFile* file = audioFileAt(folder / "u8.wav");
    file->setNumChannels(1);
    file->setBitsPerSample(8);
    file->setSampleType(kSampleUnsigned);
    ASSERT_TRUE(file->create());
    const std::vector<uint8_t> data{0x80, 0x81, 0x7f, 0xff};
    ASSERT_EQ(file->writeFrames(4, data.data()), 4);
    ASSERT_TRUE(file->close());
    AudioCluster eight(file);
    file->release();
    ASSERT_TRUE(c->insertRange(100, 4, &eight));
    std::vector<int16_t> frames = readAll(*c);
    ASSERT_EQ(frames.size(), 104u);
    EXPECT_EQ(std::vector<int16_t>(frames.begin() + 100, frames.end()),
              (std::vector<int16_t>{0, 0x100, -0x100, 0x7f00}));
    c->release();
}

// Writing needs a direct match between cluster positions and file frames, which holds only for a
// single segment that starts at the file's frame 0. The test records in that state, then breaks
// the match in two ways.
TEST_F(ClusterTest, WritesOnlyWhileOneSegmentOverTheFirstFile)
{
    auto* path = new FNPath((folder / "rec.wav").c_str(), kPathFile);
    AudioCluster c(path);
    path->release();
    ASSERT_TRUE(c.create());
    EXPECT_FALSE(c.create()); // already open
    c.setRecording(true);
    EXPECT_TRUE(c.isRecording());
    const std::vector<int16_t> ramp = rampOf(4, 200);
    ASSERT_EQ(c.writeFrames(200, ramp.data()), 200);
    EXPECT_EQ(c.getLength(), 200);
    c.setRecording(false);
    EXPECT_FALSE(c.isRecording());
    // Once recording has ended, the segment must cover exactly what the file holds, or the new
    // frames would be out of reach or the segment would run past the file.
    EXPECT_EQ(c.getSegmentAt(0)->getLength(), c.getSingleAudioFile()->getLength());
    EXPECT_TRUE(c.close());
    EXPECT_EQ(readAll(c), ramp);
    EXPECT_TRUE(c.isWholeFile());
    EXPECT_FALSE(c.isReadOnly());

    // Two segments: no writes, no length, read-only.
    ASSERT_TRUE(c.insertRange(100, 10, nullptr));
    c.setPosition(0);
    EXPECT_EQ(c.writeFrames(10, ramp.data()), -1);
    EXPECT_FALSE(c.setLength(5));
    EXPECT_TRUE(c.isReadOnly());
    EXPECT_FALSE(c.isWholeFile());

    // One segment that no longer starts at the file's frame 0 maps positions differently.
    ASSERT_TRUE(c.removeRange(100, 10));
    // Removing the silence let the two file pieces join again; cutting the first ten frames then
    // leaves one segment with offset 10, so cluster position 0 is file frame 10.
    ASSERT_TRUE(c.removeRange(0, 10));
    ASSERT_EQ(c.countSegments(), 1);
    // Opened for writing, so the -1 that follows comes from the shifted segment and not from a
    // closed file.
    ASSERT_TRUE(c.openInMode(kAudioOpenReadWrite));
    EXPECT_EQ(c.writeFrames(10, ramp.data()), -1);
    EXPECT_TRUE(c.close());
}

// isValid() can change the cluster: a single segment that is too long is cut to its file, here
// from 1500 to 1000 frames. With several segments a cut would open a gap before the next one, so
// the cluster is reported invalid instead.
TEST_F(ClusterTest, ValidityRepairsASingleSegmentAndRefusesSeveralPastTheirFiles)
{
    AudioCluster* c = cluster("a.wav", 0, 1000);
    c->getSegmentAt(0)->storeLength(1500);
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(c->getLength(), 1000);
    c->getSegmentAt(0)->setOffset(1000);
    EXPECT_FALSE(c->isValid()); // nothing of the file is left
    // Offset and length are both put back, so the next part starts from a sound cluster.
    c->getSegmentAt(0)->setOffset(0);
    c->getSegmentAt(0)->storeLength(1000);

    ASSERT_TRUE(c->insertRange(1000, 10, nullptr));
    // One frame past the end of the file is enough to fail. The following start moves to 1001 as
    // well, so no gap can be the cause.
    c->getSegmentAt(0)->storeLength(1001);
    c->getSegmentAt(1)->setStart(1001);
    EXPECT_FALSE(c->isValid());
    EXPECT_FALSE(c->fixSegmentsOfFile(0));
    c->getSegmentAt(0)->storeLength(1000);
    c->getSegmentAt(1)->setStart(1000);
    EXPECT_TRUE(c->isValid());
    EXPECT_TRUE(c->fixSegmentsOfFile(0));
    // Silence adds no substream, so index 0 is the only file and index 1 is refused.
    EXPECT_FALSE(c->fixSegmentsOfFile(1));

    // A missing file makes the cluster invalid.
    fs::remove(folder / "a.wav");
    AudioCluster* missing = cluster("b.wav", 1, 10);
    fs::remove(folder / "b.wav");
    auto* path = new FNPath((folder / "gone.wav").c_str(), kPathFile);
    AudioCluster gone(path);
    path->release();
    EXPECT_FALSE(gone.isValid());
    missing->release();
    c->release();
}

TEST_F(ClusterTest, QueriesSkipSilenceAndCountFilesByClass)
{
    // A static initialiser runs once per process, so repeating the test in the same run does not
    // register the class twice.
    static const bool registered = [] {
        registerClass<DerivedAudioFile>(AudioFile::classRecord(), nullptr);
        return true;
    }();
    (void)registered;
    AudioCluster* c = cluster("a.wav", 0, 100);
    ASSERT_TRUE(c->insertRange(0, 10, nullptr));
    // The layout is now silence 0..9, file 10..59, silence 60..69, file 70..119. A search that
    // lands in silence moves on to the next segment with a stream: position 0 finds the one at 10,
    // and position 60 finds the one at 70.
    ASSERT_TRUE(c->insertRange(60, 10, nullptr));
    AClusterSegment* first = c->findSegment(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getStart(), 10);
    EXPECT_EQ(c->findSegment(5), first);
    EXPECT_EQ(c->findSegment(59), first);
    AClusterSegment* second = c->findSegment(60);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getStart(), 70);
    EXPECT_EQ(c->nextSegment(first), second);
    EXPECT_EQ(c->nextSegment(second), nullptr);
    EXPECT_EQ(c->nextSegment(nullptr), nullptr);
    // Position 120 is the first one past the end, so nothing follows it.
    EXPECT_EQ(c->findSegment(120), nullptr);

    AClusterSegmentsByStart found;
    // Unlike findSegment, collecting keeps the silent segments: those at 0, 10 and 60 are touched,
    // and the one at 70 is not.
    c->collectSegments(found, 5, 65);
    ASSERT_EQ(found.getCount(), 3);
    EXPECT_EQ(found.at(0)->getStart(), 0);
    EXPECT_EQ(found.at(2)->getStart(), 60);

    writeRampFile(folder / "d.wav", 2, 10)->release();
    auto* path = new FNPath((folder / "d.wav").c_str(), kPathFile);
    auto* derived = new DerivedAudioFile(path);
    path->release();
    AudioCluster derivedCluster(derived);
    derived->release();
    auto* memory = new AudioMemoryStream();
    std::vector<int16_t> samples(10, 7);
    memory->writeFrames(10, samples.data());
    AudioCluster memoryCluster(memory);
    memory->release();
    ASSERT_TRUE(c->insertRange(0, 10, &derivedCluster));
    ASSERT_TRUE(c->insertRange(0, 10, &memoryCluster));
    // The three substreams are the first file, the derived file and the memory stream.
    // countAudioFiles takes only the exact AudioFile class and finds one; getAudioFileAt also
    // accepts derived classes and so has two entries. A loop bounded by the count would therefore
    // miss the derived file.
    EXPECT_EQ(c->countSubstreams(), 3);
    EXPECT_EQ(c->countAudioFiles(), 1);
    EXPECT_EQ(c->getAudioFileAt(0), c->getFirstSubstream());
    EXPECT_EQ(c->getAudioFileAt(1), derived);
    EXPECT_EQ(c->getAudioFileAt(2), nullptr);
    c->release();
}

// With the last argument false, two streams over the same file match; with true, both segments
// must use the very same stream object. isEqual accepts separate objects for one file, and answers
// false for null or for an object that is not a cluster.
TEST_F(ClusterTest, CompareRangeWithAndWithoutExactSubstreams)
{
    AudioCluster* a = cluster("a.wav", 0, 1000);
    // The same file through another AudioFile object: equal, but not the same stream.
    auto* path = new FNPath((folder / "a.wav").c_str(), kPathFile);
    AudioCluster b(path);
    path->release();
    EXPECT_TRUE(a->compareRange(b, 0, 1000, false));
    EXPECT_FALSE(a->compareRange(b, 0, 1000, true));
    EXPECT_TRUE(a->isEqual(&b));
    EXPECT_FALSE(a->isEqual(a->getFirstSubstream()));
    EXPECT_FALSE(a->isEqual(nullptr));

    // The copy shares the original's stream object, so the exact comparisons below can succeed.
    AudioCluster* copy = a->copyRange(0, 1000);
    ASSERT_TRUE(copy->removeRange(100, 50));
    // The copy is now silent at 100..149. Comparing 0..99 matches, one frame more does not, and
    // 140..159 fails on its first ten frames. From 150 on, both clusters again use the same file
    // frames.
    ASSERT_TRUE(copy->insertRange(100, 50, nullptr));
    EXPECT_TRUE(a->compareRange(*copy, 0, 100, true));
    EXPECT_FALSE(a->compareRange(*copy, 0, 101, true));
    EXPECT_FALSE(a->compareRange(*copy, 140, 20, true));
    EXPECT_TRUE(a->compareRange(*copy, 150, 850, true));
    EXPECT_TRUE(a->compareRange(*copy, -500, 600, true)); // [0, 100)
    EXPECT_TRUE(a->compareRange(*copy, -500, 400, true)); // nothing left
    EXPECT_FALSE(a->isEqual(copy));
    copy->release();
    a->release();
}

// Event times are in seconds and count from the start of the requested range, not from the
// cluster's frame 0. Each event plays its source from an offset and is clipped to the range;
// silence yields no event.
TEST_F(ClusterTest, CollectEventsMakesOneSegmentPerPieceWithSound)
{
    AudioCluster* c = cluster("a.wav", 0, 1000);
    AudioCluster* other = cluster("b.wav", 1, 1000);
    // Inserting past the end fills 1000..1199 with a silent segment, which is why the second
    // file's segment has index 2.
    ASSERT_TRUE(c->insertRange(1200, 100, other));
    CmIDLinkedList events;
    // The range is 500..1499. The first file supplies 500..999, placed at 0 with offset 500. The
    // second file's piece at 1200..1299 is placed at 1200 - 500 = 700 and ends at 800.
    c->collectEvents(events, 500, 1000);
    EXPECT_EQ(events.getOwnershipMode(), CmContainer::kModeShared);
    ASSERT_EQ(events.getCount(), 2);
    auto* first = static_cast<PAudioSegment*>(events.at(0));
    auto* second = static_cast<PAudioSegment*>(events.at(1));
    const double rate = 44100.0;
    EXPECT_EQ(first->getSourceStream(), c->getFirstSubstream());
    EXPECT_DOUBLE_EQ(first->getStart(), 0.0);
    EXPECT_DOUBLE_EQ(first->getOffset(), 500 / rate);
    EXPECT_DOUBLE_EQ(first->getEnd(), 500 / rate);
    EXPECT_EQ(second->getSourceStream(), c->getSegmentAt(2)->getStream());
    EXPECT_DOUBLE_EQ(second->getStart(), 700 / rate);
    EXPECT_DOUBLE_EQ(second->getOffset(), 0.0);
    EXPECT_DOUBLE_EQ(second->getEnd(), 800 / rate);
    // The list holds the only reference, so the events go away with it and the test releases none
    // of them.
    EXPECT_EQ(first->getRetainCount(), 1);
    EXPECT_FLOAT_EQ(first->getGain(), 1.0f);

    // A range that begins before frame 0 has its first sound later in the range.
    CmIDLinkedList early;
    // The range is -100..49, so cluster frame 0 sounds 100 frames into it. The start moves, while
    // the source offset stays 0 rather than going negative.
    c->collectEvents(early, -100, 150);
    ASSERT_EQ(early.getCount(), 1);
    auto* only = static_cast<PAudioSegment*>(early.at(0));
    EXPECT_DOUBLE_EQ(only->getStart(), 100 / rate);
    EXPECT_DOUBLE_EQ(only->getOffset(), 0.0);
    EXPECT_DOUBLE_EQ(only->getEnd(), 150 / rate);

    CmIDLinkedList silent;
    c->collectEvents(silent, 1000, 200);
    EXPECT_EQ(silent.getCount(), 0);
    other->release();
    c->release();
}

// --- Files that drop out ----------------------------------------------------------------

TEST_F(ClusterTest, AFreshSiblingThatNoSegmentUsesIsRemovedFromDisk)
{
    // Both passes use the same names, so the sibling left from one pass has to be gone before the
    // next, or Take4 would be taken.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keepUnused" : "released");
        AudioCluster* c = cluster("Take3.wav", 0, 1000);
        AudioCluster* sibling = c->createNumberedSibling(nullptr);
        ASSERT_NE(sibling, nullptr);
        // Copied to a string because the sibling is released before the file's presence is
        // checked.
        const std::string siblingPath = sibling->getPath()->fullPath().text();
        EXPECT_EQ(siblingPath, folder / "Take4.wav");
        const std::vector<int16_t> ramp = rampOf(5, 100);
        // A new sibling comes back already open for writing, so no openInMode is needed.
        ASSERT_EQ(sibling->writeFrames(100, ramp.data()), 100);
        ASSERT_TRUE(sibling->close());
        ASSERT_TRUE(c->replaceRange(100, 100, sibling));
        sibling->release();
        ASSERT_TRUE(fs::exists(siblingPath));
        ASSERT_EQ(c->countSubstreams(), 2);

        c->setKeepUnused(keep);
        // Takes away the only segment that uses the sibling's file. The file stays in the
        // substream list until releaseUnused() drops it, and it is deleted then unless keepUnused
        // was set beforehand.
        ASSERT_TRUE(c->removeRange(100, 100));
        c->releaseUnused();
        EXPECT_EQ(fs::exists(siblingPath), keep);
        EXPECT_EQ(c->countSubstreams(), keep ? 2 : 1);
        c->release();
        EXPECT_TRUE(fs::exists(folder / "Take3.wav"));
        fs::remove(siblingPath);
    }
}

// Deletion depends on who created the file, not only on whether it is used. Both inserted files
// end up unused, yet only the one made by createNumberedSibling disappears.
TEST_F(ClusterTest, DestroyingAClusterRemovesItsUnusedFreshFileButNeverOnesItDidNotMake)
{
    AudioCluster* c = cluster("Take1.wav", 0, 1000);
    AudioCluster* made = c->createNumberedSibling(nullptr);
    ASSERT_NE(made, nullptr);
    const std::string madePath = made->getPath()->fullPath().text();
    const std::vector<int16_t> ramp = rampOf(5, 10);
    ASSERT_EQ(made->writeFrames(10, ramp.data()), 10);
    ASSERT_TRUE(made->close());
    // A file on disk that this program's objects did not create.
    AudioCluster* existing = cluster("Other.wav", 1, 1000);
    ASSERT_TRUE(c->insertRange(0, 10, made));
    ASSERT_TRUE(c->insertRange(0, 10, existing));
    made->release();
    existing->release();
    ASSERT_TRUE(c->removeRange(0, 20));
    // Removing segments alone does not shrink the substream list. The cluster still holds all
    // three files, so the clean-up happens in its final release below.
    ASSERT_EQ(c->countSubstreams(), 3);
    c->release();
    EXPECT_FALSE(fs::exists(madePath));
    EXPECT_TRUE(fs::exists(folder / "Other.wav"));
    EXPECT_TRUE(fs::exists(folder / "Take1.wav"));
}

// A name is split into a stem and its trailing digits. The new number is one above the highest
// among substreams with the same stem: Take3 beside Take5 gives Take6, while Drum9 has another
// stem and does not count. Without trailing digits the number is 1. More than nine digits are
// treated as part of the stem, so T1234567890 gets a 1 appended.
TEST_F(ClusterTest, NumberedSiblingsTakeTheNextFreeNumberOfTheirStem)
{
    struct Case {
        const char* name;
        const char* other; // a substream beside it, or null
        const char* expected;
    };
    const Case cases[] = {
        {"Take3", "Take5", "Take6.wav"},
        {"Take7", "Take5", "Take8.wav"},
        {"Take", nullptr, "Take1.wav"},
        {"Mix.v2", nullptr, "Mix.v3.wav"},
        {"T12345678", nullptr, "T12345679.wav"},     // eight digits
        {"T999999999", nullptr, "T1000000000.wav"},  // nine digits: the limit
        {"T1234567890", nullptr, "T12345678901.wav"}, // ten digits stay in the stem
        {"Take3", "Drum9", "Take4.wav"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A folder for each case keeps files of earlier cases from occupying a number.
        TempFolder here;
        AudioCluster* c = rampCluster(here / (std::string(each.name) + ".wav"), 0, 10);
        if (each.other) {
            AudioCluster* other = rampCluster(here / (std::string(each.other) + ".wav"), 1, 10);
            ASSERT_TRUE(c->insertRange(10, 10, other));
            other->release();
        }
        AudioCluster* sibling = c->createNumberedSibling(nullptr);
        ASSERT_NE(sibling, nullptr);
        EXPECT_STREQ(sibling->getPath()->getName(), each.expected);
        EXPECT_TRUE(fs::exists(here / each.expected));
        AudioFile* file = sibling->getSingleAudioFile();
        EXPECT_EQ(file->getBitsPerSample(), 16);
        EXPECT_EQ(file->getNumChannels(), 1);
        // The file already exists on disk with its format set, but it holds no frames yet.
        EXPECT_EQ(sibling->getLength(), 0);
        sibling->release();
        c->release();
    }
}

// Creating a file through a symbolic link would create or overwrite whatever the link points at. A
// link under the wanted name must therefore count as taken, even a dangling one, which an
// existence check that follows links reports as absent.
TEST_F(ClusterTest, ANumberedSiblingNeverWritesThroughALinkUnderItsName)
{
    AudioCluster* c = cluster("Take3.wav", 0, 10);
    TempFolder outside;
    const std::string target = outside / "victim.wav";
    writeRampFile(outside / "kept.wav", 1, 10)->release();
    const std::string kept = readFile(outside / "kept.wav");
    struct Case {
        const char* name;
        std::string linkTo; // what a link under the next name points at
    };
    for (const Case& each : {Case{"a dangling link", target}, Case{"a link to a file", outside / "kept.wav"}}) {
        SCOPED_TRACE(each.name);
        TempFolder into;
        fs::create_symlink(each.linkTo, into / "Take4.wav");
        auto* where = new FNPath(into.path().c_str(), kPathFolder);
        AudioCluster* sibling = c->createNumberedSibling(where);
        where->release();
        ASSERT_NE(sibling, nullptr);
        const std::string made = sibling->getPath()->fullPath().text();
        EXPECT_NE(made, into / "Take4.wav");
        EXPECT_EQ(fs::path(made).parent_path(), fs::path(into.path()));
        // symlink_status looks at the entry itself; plain status would follow a link and could
        // report a regular file elsewhere.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
        sibling->release();
        // The dangling link's target must not have come into being, the linked file must keep its
        // bytes, and the link itself must stay in place.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(readFile(outside / "kept.wav"), kept);
        EXPECT_TRUE(fs::is_symlink(into / "Take4.wav"));
    }
    c->release();
}

// The target folder can differ from the cluster's own. If the numbered name is taken there,
// another name is found instead of failing or overwriting; a path that is not a folder gives null.
TEST_F(ClusterTest, NumberedSiblingsInAFolderAndBesideAnExistingFile)
{
    AudioCluster* c = cluster("Take3.wav", 0, 10);
    TempFolder other;
    // A file of the next name exists already in the folder: a unique name is found.
    writeRampFile(other / "Take4.wav", 1, 10)->release();
    auto* into = new FNPath(other.path().c_str(), kPathFolder);
    AudioCluster* sibling = c->createNumberedSibling(into);
    into->release();
    ASSERT_NE(sibling, nullptr);
    const std::string made = sibling->getPath()->fullPath().text();
    EXPECT_EQ(fs::path(made).parent_path(), fs::path(other.path()));
    EXPECT_NE(made, other / "Take4.wav");
    EXPECT_TRUE(fs::exists(made));
    sibling->release();

    auto* file = new FNPath((folder / "x.wav").c_str(), kPathFile);
    EXPECT_EQ(c->createNumberedSibling(file), nullptr); // not a folder
    file->release();
    AudioCluster empty;
    EXPECT_EQ(empty.createNumberedSibling(nullptr), nullptr); // no path
    c->release();
}

// --- Stored forms -----------------------------------------------------------------------

class ClusterStoreTest : public ClusterTest {
protected:
    // Three segments over two files and silence.
    AudioCluster* sample()
    {
        AudioCluster* c = cluster("a.wav", 0, 1000);
        AudioCluster* other = cluster("b.wav", 1, 1000);
        EXPECT_TRUE(c->insertRange(500, 200, other));
        // The inserts split what they land in: a.wav at 0..99, silence at 100..149, a.wav at
        // 150..549, b.wav at 550..749 and a.wav at 750..1249. Tests that alter segments by index
        // rely on this order, in which index 1 is the silence.
        EXPECT_TRUE(c->insertRange(100, 50, nullptr));
        other->release();
        return c;
    }
    // Returns the archive form as bytes, so a test can damage the cluster first and load the
    // result separately.
    static std::vector<uint8_t> archived(CmObject* object)
    {
        auto* memory = new FMemoryStream();
        {
            // The inner scope ends the archive before the stream is measured and read back.
            FBinaryArchive archive(memory, true);
            EXPECT_TRUE(archive.writeObject(object, true));
        }
        std::vector<uint8_t> bytes(size_t(memory->getSize()));
        // Writing leaves the stream at its end, so without this the read would find nothing.
        memory->rewind();
        memory->read(bytes.data(), int64_t(bytes.size()));
        memory->release();
        return bytes;
    }
    // Returns an object the caller releases, or null when loading is refused.
    static CmObject* restored(const std::vector<uint8_t>& bytes, const char* expected)
    {
        auto* memory = new FMemoryStream();
        memory->write(bytes.data(), int64_t(bytes.size()));
        memory->rewind();
        // Names the cluster's class and those stored inside it, down to lists and paths. The list
        // is declared before the archive because the archive is given only its address and must
        // not outlive it.
        const FClassAllowList allowed{"AudioCluster", "AClusterSegment", "AudioFile", "AudioMemoryStream",
                                      "CmLinkedList", "FNPath", "FPath"};
        CmObject* object = nullptr;
        {
            FBinaryArchive archive(memory, false);
            archive.setClassFilter(&allowed);
            object = archive.readObject(expected, false);
        }
        memory->release();
        return object;
    }
};

// Both stored forms must give back the same segments and the same frames. The loaded substreams
// are new objects, so equality here rests on the material and not on shared streams.
TEST_F(ClusterStoreTest, ArchiveAndAttributeFormsRestoreTheSameMaterial)
{
    AudioCluster* c = sample();
    const std::vector<int16_t> frames = readAll(*c);
    CmObject* object = restored(archived(c), "AudioCluster");
    ASSERT_NE(object, nullptr);
    auto* back = static_cast<AudioCluster*>(object);
    EXPECT_EQ(back->countSegments(), c->countSegments());
    EXPECT_EQ(back->countSubstreams(), 2);
    EXPECT_TRUE(keepsInvariant(*back));
    EXPECT_TRUE(back->isEqual(c));
    EXPECT_EQ(readAll(*back), frames);
    back->release();

    auto* tree = new FAttributes();
    ASSERT_TRUE(c->saveAttributes(*tree));
    AudioCluster loaded;
    ASSERT_TRUE(loaded.loadAttributes(*tree));
    EXPECT_EQ(loaded.countSegments(), c->countSegments());
    EXPECT_TRUE(keepsInvariant(loaded));
    EXPECT_EQ(readAll(loaded), frames);
    tree->release();
    c->release();
}

// Loading must reject segments that do not run from frame 0 without gap or overlap, or whose
// numbers are out of range. Each case spoils one value in an otherwise good cluster and tries both
// stored forms.
TEST_F(ClusterStoreTest, StoredSegmentsThatBreakTheClusterAreRefused)
{
    struct Case {
        const char* name;
        void (*damage)(AudioCluster&);
    };
    const Case cases[] = {
        {"negative offset", [](AudioCluster& c) { c.getSegmentAt(0)->setOffset(-1); }},
        {"negative length", [](AudioCluster& c) { c.getSegmentAt(1)->storeLength(-5); }},
        {"a gap", [](AudioCluster& c) { c.getSegmentAt(2)->setStart(c.getSegmentAt(2)->getStart() + 1); }},
        {"an overlap", [](AudioCluster& c) { c.getSegmentAt(1)->setStart(c.getSegmentAt(1)->getStart() - 1); }},
        {"not from frame 0", [](AudioCluster& c) { c.getSegmentAt(0)->setStart(3); }},
        {"start + length overflows",
         [](AudioCluster& c) {
             // The last segment starts at 750, so its end, 750 + INT64_MAX - 1, does not fit in an
             // int64_t. A check that simply added the two would overflow before it could compare.
             AClusterSegment* last = c.getSegmentAt(c.countSegments() - 1);
             last->storeLength(INT64_MAX - 1);
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        AudioCluster* c = sample();
        each.damage(*c);
        EXPECT_EQ(restored(archived(c), "AudioCluster"), nullptr);
        auto* tree = new FAttributes();
        // Saving writes the damaged values as they are; it is the load that has to notice them.
        c->saveAttributes(*tree);
        AudioCluster loaded;
        EXPECT_FALSE(loaded.loadAttributes(*tree));
        // A refused load leaves no segments behind, so the cluster is not half filled.
        EXPECT_EQ(loaded.countSegments(), 0);
        tree->release();
        c->release();
    }
}

// setStream bypasses the substream list, so segment 1 refers to a stream the stored cluster does
// not list. Both forms must refuse it instead of loading a segment without its sound.
TEST_F(ClusterStoreTest, ASegmentOverAStreamOutsideTheListFailsToLoad)
{
    AudioCluster* c = sample();
    AudioCluster* stranger = cluster("s.wav", 2, 10);
    c->getSegmentAt(1)->setStream(stranger->getFirstSubstream());
    EXPECT_EQ(restored(archived(c), "AudioCluster"), nullptr);
    auto* tree = new FAttributes();
    c->saveAttributes(*tree);
    AudioCluster loaded;
    EXPECT_FALSE(loaded.loadAttributes(*tree));
    tree->release();
    // The foreign stream is taken out of the segment while its own cluster still holds it, before
    // either cluster is released.
    c->getSegmentAt(1)->setStream(nullptr);
    stranger->release();
    c->release();
}

// An absent number must fail the load, not pass as 0, which would be a valid offset or start.
TEST_F(ClusterStoreTest, ASegmentMissingANumberFailsToLoad)
{
    for (const char* missing : {"Offset", "Length", "Start"}) {
        SCOPED_TRACE(missing);
        // The numbers are offset 1, start 2 and length 3, all different, so a mix-up between
        // fields would show. With no stream, no "Stream" entry is saved.
        AClusterSegment segment(nullptr, 1, 2, 3);
        auto* tree = new FAttributes();
        segment.saveAttributes(*tree);
        EXPECT_FALSE(tree->contains("Stream"));
        tree->removeAll();
        segment.saveAttributes(*tree);
        // Saved again without the one number.
        auto* partial = new FAttributes();
        for (const char* name : {"Offset", "Length", "Start"})
            if (std::string(name) != missing)
                partial->setInt(name, tree->getInt(name));
        AClusterSegment loaded;
        EXPECT_FALSE(loaded.loadAttributes(*partial));
        // The complete tree does load, also without a stream, so the failure above is due to the
        // missing number alone.
        AClusterSegment whole;
        EXPECT_TRUE(whole.loadAttributes(*tree));
        EXPECT_EQ(whole.getOffset(), 1);
        EXPECT_EQ(whole.getStart(), 2);
        EXPECT_EQ(whole.getLength(), 3);
        partial->release();
        tree->release();
    }
}

} // namespace
} // namespace lumetra
