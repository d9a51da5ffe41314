/*
 * Exercises the video file object from path to archive: how the path's type picks a handler, how
 * opens are counted, when the movie's information is read, and how it is stored and restored. Many
 * tests use paths under /nowhere, since kind, handler and equality need no file on disk. Those
 * that measure start from shared movies, one with 50 frames at 25 a second and one with 30 at
 * 29.97. Querying a closed file opens it, reads the information and closes it again, so several
 * tests query first to fill the fields they then save.
 */
#include "audio/files/video/tests/VideoTestSupport.h"
#include "platform/movie/Movie.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FByteStream.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>

namespace lumetra {
namespace {

using namespace video_testing;

// The presence switch is static and outlives a test, so SetUp turns it on again for each one.
class VideoFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startVideo();
        QuickTimeFileHandler::setPresentForTesting(true);
    }
};

TEST_F(VideoFileTest, KindFollowsThePathsFileTypeInMatchingOrder)
{
    const struct {
        const char* name;
        int32_t kind;
    } cases[] = {
        {"a.mov", VideoFile::kQuickTime}, {"a.dv", VideoFile::kDV},     {"a.avi", VideoFile::kAVI},
        {"a.mpg", VideoFile::kMPEG},      {"a.mpeg", VideoFile::kMPEG}, {"a.movie", VideoFile::kNoHandler},
        {"a.qt", VideoFile::kNoHandler},  {"a.wav", VideoFile::kNoHandler},
    };
    for (const auto& c : cases) {
        // The file doesn't exist: the kind comes from the name alone. "a.movie" must find no
        // handler although it begins like "a.mov", so the extension has to match as a whole.
        VideoFile* file = videoFileOf(std::string("/nowhere/") + c.name);
        EXPECT_EQ(file->getKind(), c.kind) << c.name;
        EXPECT_EQ(file->getHandler() != nullptr, c.kind != VideoFile::kNoHandler) << c.name;
        EXPECT_EQ(file->isValid(), c.kind != VideoFile::kNoHandler) << c.name;
        file->release();
    }
    // Both arrays are indexed by kind, from 0 for QuickTime to 3 for MPEG, and must stay in that
    // order.
    const char* descriptions[] = {"QuickTime Video File", "DV Video File", "AVI Video File", "MPEG Video File"};
    const char* mimes[] = {"video/quicktime", "video/quicktime-dv", "video/x-msvideo", "video/mpeg"};
    for (int32_t kind = -1; kind <= 4; ++kind) {
        const FFileType* type = VideoFile::getVideoFileType(kind);
        // The loop runs one step past each end. If -1 or 4 had a type, this assertion would stop
        // the test before the arrays were read out of range.
        ASSERT_EQ(type != nullptr, kind >= 0 && kind <= 3) << kind;
        if (type) {
            EXPECT_STREQ(type->getDescription(), descriptions[kind]);
            EXPECT_STREQ(type->getMimeType(), mimes[kind]);
            EXPECT_NE(FFileType::findType(type->getExtension()), nullptr) << "registered: " << descriptions[kind];
        }
    }
}

TEST_F(VideoFileTest, WithoutAHandlerNothingOpensAndQueriesAnswerZero)
{
    VideoFile* file = videoFileOf("/nowhere/clip.movie");
    EXPECT_FALSE(file->open());
    EXPECT_EQ(file->getOpenCount(), 0);
    EXPECT_EQ(file->getFrameCount(), 0);
    EXPECT_EQ(file->getRate(), 0.0f);
    // The rectangle starts with distinct values because, without a handler, getSize must leave it
    // untouched; one starting at zero couldn't show that.
    VideoRect size{1, 2, 3, 4};
    file->getSize(size);
    EXPECT_EQ(size.left, 1);
    EXPECT_EQ(size.bottom, 4);
    EXPECT_EQ(file->createStream(0), nullptr);
    file->release();

    // A file made without any path has no handler either and must answer in the same way.
    auto* empty = new VideoFile();
    EXPECT_FALSE(empty->open());
    EXPECT_EQ(empty->getFrameCount(), 0);
    empty->release();
}

TEST_F(VideoFileTest, InformationIsReadOnceAndTheRateIs30UntilKnown)
{
    ASSERT_FALSE(h264Movie().empty());
    VideoFile* file = videoFileOf(h264Movie());
    EXPECT_FALSE(file->isInfoKnown());
    // This first query does the reading. The count, rate and size are all known afterwards, which
    // is why isInfoKnown changes between the two checks.
    EXPECT_EQ(file->getFrameCount(), 50);
    EXPECT_TRUE(file->isInfoKnown());
    EXPECT_FLOAT_EQ(file->getRate(), 25.0f);
    VideoRect size;
    file->getSize(size);
    EXPECT_EQ(size.getWidth(), 160);
    EXPECT_EQ(size.getHeight(), 120);
    EXPECT_EQ(file->getOpenCount(), 0) << "the query closes what it opened";
    file->release();

    ASSERT_FALSE(mjpegMovie().empty());
    VideoFile* ntsc = videoFileOf(mjpegMovie());
    EXPECT_EQ(ntsc->getKind(), VideoFile::kAVI);
    EXPECT_EQ(ntsc->getFrameCount(), 30);
    // The NTSC rate is 30000/1001, about 29.97003, hence a tolerance in place of an exact
    // comparison.
    EXPECT_NEAR(ntsc->getRate(), 29.97f, 0.001f);
    ntsc->release();

    // A movie that cannot be opened keeps the rate it was made with.
    VideoFile* missing = videoFileOf("/nowhere/missing.mov");
    // The name ends in .mov, so there is a handler and a default rate of 30; only the reading
    // fails, and the information stays unknown.
    EXPECT_FLOAT_EQ(missing->getRate(), 30.0f);
    EXPECT_EQ(missing->getFrameCount(), 0);
    EXPECT_FALSE(missing->isInfoKnown());
    auto* handler = static_cast<QuickTimeFileHandler*>(missing->getHandler());
    EXPECT_FALSE(handler->getLastError().empty());
    missing->release();
}

TEST_F(VideoFileTest, NestedOpensOpenTheMovieOnce)
{
    ASSERT_FALSE(h264Movie().empty());
    VideoFile* file = videoFileOf(h264Movie());
    auto* handler = static_cast<QuickTimeFileHandler*>(file->getHandler());
    ASSERT_TRUE(file->open());
    // The pointer identifies the opened movie, so comparing it later shows whether a nested open
    // made another one.
    movie::Movie* first = handler->getMovie();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(file->open());
    EXPECT_EQ(file->getOpenCount(), 2);
    EXPECT_EQ(handler->getMovie(), first) << "the second open does not reopen";
    file->close();
    // Only the close that brings the count from 1 to 0 takes the movie away from the handler; this
    // one went from 2 to 1.
    EXPECT_EQ(handler->getMovie(), first);
    file->close();
    EXPECT_EQ(handler->getMovie(), nullptr);
    EXPECT_EQ(file->getOpenCount(), 0);
    file->close(); // an extra close does nothing
    EXPECT_EQ(file->getOpenCount(), 0);
    file->release();
}

// Measuring a movie opens it, its pictures open it again: the packets are read once while
// the file stays the same, and again once it changed.
TEST_F(VideoFileTest, AMovieIsReadOnceWhileItsFileIsTheSame)
{
    ASSERT_FALSE(h264Movie().empty());
    ASSERT_FALSE(mjpegMovie().empty());
    // The test replaces and deletes this file, so it works on a copy; the shared movie is needed
    // by other tests.
    const std::string path = (std::filesystem::path(h264Movie()).parent_path() / "changing.mov").string();
    std::filesystem::copy_file(h264Movie(), path, std::filesystem::copy_options::overwrite_existing);
    VideoFile* file = videoFileOf(path);
    auto* handler = static_cast<QuickTimeFileHandler*>(file->getHandler());
    EXPECT_EQ(file->getFrameCount(), 50) << "measured, and closed again";
    ASSERT_TRUE(file->open());
    movie::Movie* first = handler->getMovie();
    ASSERT_NE(first, nullptr);
    file->close();
    // A closed file shows no movie, yet the handler still keeps it, as the next open returns the
    // same object.
    EXPECT_EQ(handler->getMovie(), nullptr);
    ASSERT_TRUE(file->open());
    EXPECT_EQ(handler->getMovie(), first) << "the same file is not read again";
    file->close();
    // Another movie in its place (an MJPEG one of 30 frames): read anew.
    std::filesystem::remove(path);
    // The new content is an AVI movie under a .mov name: the name still selects the handler, but
    // the frames come from the content, so the count goes from 50 to 30.
    std::filesystem::copy_file(mjpegMovie(), path);
    ASSERT_TRUE(file->open());
    ASSERT_NE(handler->getMovie(), nullptr);
    EXPECT_EQ(handler->getMovie()->frameCount(0), 30);
    file->close();
    // Gone: nothing opens.
    std::filesystem::remove(path);
    // The movie kept from the last open must not stand in for a file that no longer exists.
    EXPECT_FALSE(file->open());
    file->release();
}

TEST_F(VideoFileTest, WithoutTheMediaLibrariesNothingOpens)
{
    ASSERT_FALSE(h264Movie().empty());
    // The movie itself can be opened, so the failures below come from this switch alone. It is
    // turned on again at the end because it applies to the whole process.
    QuickTimeFileHandler::setPresentForTesting(false);
    VideoFile* file = videoFileOf(h264Movie());
    EXPECT_FALSE(file->open());
    EXPECT_EQ(file->getFrameCount(), 0);
    file->release();
    QuickTimeFileHandler::setPresentForTesting(true);
}

TEST_F(VideoFileTest, SetPathIsRefusedWhileOpenAndKeepsAHandlerOfTheSameType)
{
    ASSERT_FALSE(h264Movie().empty());
    VideoFile* file = videoFileOf(h264Movie());
    VideoFileHandler* handler = file->getHandler();
    FNPath* other = pathOf("/nowhere/other.mov");
    ASSERT_TRUE(file->open());
    // A refused change must leave the old path in place, which the next line checks by identity.
    EXPECT_FALSE(file->setPath(other));
    EXPECT_NE(file->getPath(), other);
    file->close();

    EXPECT_TRUE(file->setPath(other));
    EXPECT_EQ(file->getPath(), other);
    EXPECT_EQ(file->getHandler(), handler) << "same type: the handler stays";

    FNPath* avi = pathOf("/nowhere/other.avi");
    // The type changes from QuickTime to AVI, so the file needs a handler for the new kind, unlike
    // the change from one .mov to another above.
    EXPECT_TRUE(file->setPath(avi));
    EXPECT_NE(file->getHandler(), nullptr);
    EXPECT_EQ(file->getKind(), VideoFile::kAVI);

    FNPath* sgi = pathOf("/nowhere/other.movie");
    EXPECT_TRUE(file->setPath(sgi));
    EXPECT_EQ(file->getHandler(), nullptr) << "no video type: no handler";
    other->release();
    avi->release();
    sgi->release();
    file->release();
}

TEST_F(VideoFileTest, FilesAreEqualOnlyOnTheVeryPathObject)
{
    FNPath* path = pathOf("/nowhere/a.mov");
    auto* a = new VideoFile(path);
    auto* b = new VideoFile(path);
    VideoFile* c = videoFileOf("/nowhere/a.mov");
    // Both files were given the same path object, which is what equality looks at; the same text
    // in a second object is not enough.
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c)) << "an equal but distinct path object";
    // An object of another class is unequal, even the very path the file was made with.
    EXPECT_FALSE(a->isEqual(path));
    EXPECT_FALSE(a->isEqual(nullptr));
    a->release();
    b->release();
    c->release();
    path->release();
}

// A view of the file: what range it was told of, and with which hint.
class RangeWatcher : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        ++notes;
        this->hint = hint;
        // The range is read inside the notification because the file empties it right afterwards.
        // The cast relies on the watcher being attached to video files only.
        told = static_cast<VideoFile*>(sender)->getChangedFrames(first, last);
    }
    int notes = 0;
    int32_t hint = 0;
    bool told = false;
    int32_t first = -1;
    int32_t last = -1;
};

TEST_F(VideoFileTest, ChangedFramesGiveTheirRangeUntilTheNotification)
{
    VideoFile* file = videoFileOf("/nowhere/a.mov");
    RangeWatcher watcher;
    file->addDependent(&watcher);
    int32_t first = -1;
    int32_t last = -1;
    EXPECT_FALSE(file->getChangedFrames(first, last));
    // The range grows to take in each frame: 7 to 7, then 3 to 7, and the repeated 7 changes
    // nothing.
    for (int32_t frame : {7, 3, 7}) {
        FMessage message("ImageChanged");
        message.setInt("Frame", frame);
        EXPECT_TRUE(file->handleMessage(&message));
    }
    ASSERT_TRUE(file->getChangedFrames(first, last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 7);
    // "Frame" is the name of the argument, not of a message the file knows, so it must be left
    // unhandled.
    FMessage other("Frame");
    EXPECT_FALSE(file->handleMessage(&other));
    EXPECT_EQ(watcher.notes, 0) << "the notification is deferred";
    // Deferred notifications wait in the table until flushed; the three changes have been merged
    // into one by then.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(watcher.notes, 1) << "three changes, one notification";
    EXPECT_EQ(watcher.hint, 1);
    EXPECT_TRUE(watcher.told);
    EXPECT_EQ(watcher.first, 3);
    EXPECT_EQ(watcher.last, 7);
    EXPECT_FALSE(file->getChangedFrames(first, last)) << "emptied after the notification";
    // The watcher lives on the stack, so it is detached before the test returns.
    file->removeDependent(&watcher);
    file->release();
}

// The stored fields after the path record: int32 frames, float rate, int32 width, height.
std::vector<uint8_t> storedFields(int32_t frames, float rate, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t value) {
        // The highest byte goes first: 50 becomes 00 00 00 32.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(value >> shift));
    };
    uint32_t rateBits = 0;
    // The float's bits are copied, not its value converted: 25.0 becomes 41 C8 00 00, where a cast
    // would give 25.
    std::memcpy(&rateBits, &rate, 4);
    put(uint32_t(frames));
    put(rateBits);
    put(uint32_t(width));
    put(uint32_t(height));
    return bytes;
}

TEST_F(VideoFileTest, ArchiveStoresPathFramesRateAndSizeBigEndian)
{
    ASSERT_FALSE(h264Movie().empty());
    VideoFile* file = videoFileOf(h264Movie());
    // Besides checking the count, this query measures the movie; the fields written below depend
    // on it.
    ASSERT_EQ(file->getFrameCount(), 50);
    auto* memory = new FMemoryStream();
    {
        // The inner scope ends the archive before the memory stream is rewound and read.
        FBinaryArchive out(memory, true);
        ASSERT_TRUE(out.writeObject(file, false));
    }
    memory->rewind();
    std::vector<uint8_t> bytes(size_t(memory->getSize()));
    memory->read(bytes.data(), int64_t(bytes.size()));
    const std::vector<uint8_t> fields = storedFields(50, 25.0f, 160, 120);
    // The fields are searched for as a run of 16 bytes because the path record before them has no
    // fixed length.
    auto at = std::search(bytes.begin(), bytes.end(), fields.begin(), fields.end());
    ASSERT_NE(at, bytes.end());
    memory->rewind();
    {
        FBinaryArchive in(memory, false);
        auto* restored = static_cast<VideoFile*>(in.readObject("VideoFile", false));
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->getKind(), VideoFile::kQuickTime);
        EXPECT_EQ(restored->getFrameCount(), 50);
        EXPECT_FLOAT_EQ(restored->getRate(), 25.0f);
        VideoRect size;
        restored->getSize(size);
        EXPECT_EQ(size.getWidth(), 160);
        EXPECT_EQ(size.getHeight(), 120);
        restored->release();
    }

    // Sizes and counts no movie can have are refused; the limits themselves are read.
    const struct {
        int32_t frames, width, height;
        bool ok;
    } cases[] = {
        {0, 0, 0, true},     {-1, 160, 120, false},   {50, -1, 120, false},          {50, 160, -1, false},
        {50, 16384, 16384, true}, {50, 16385, 120, false}, {50, 160, 16385, false}, {50, 16383, 1, true},
    };
    const size_t offset = size_t(at - bytes.begin());
    for (const auto& c : cases) {
        // Each case patches a fresh copy at the same offset. The replacement is also 16 bytes
        // long, so the path record and everything else stay valid and only the fields can cause a
        // refusal.
        std::vector<uint8_t> changed = bytes;
        const std::vector<uint8_t> replaced = storedFields(c.frames, 25.0f, c.width, c.height);
        std::copy(replaced.begin(), replaced.end(), changed.begin() + std::ptrdiff_t(offset));
        auto* stream = new FMemoryStream();
        stream->write(changed.data(), int64_t(changed.size()));
        stream->rewind();
        FBinaryArchive in(stream, false);
        CmObject* restored = in.readObject("VideoFile", false);
        EXPECT_EQ(restored != nullptr, c.ok) << c.frames << " frames, " << c.width << " x " << c.height;
        if (restored)
            restored->release();
        stream->release();
    }
    memory->release();
    file->release();
}

TEST_F(VideoFileTest, AttributesKeepPathFrameCountRateAndSize)
{
    ASSERT_FALSE(h264Movie().empty());
    VideoFile* file = videoFileOf(h264Movie());
    // The information has to be read before saving, so that the attributes hold the measured
    // values.
    ASSERT_EQ(file->getFrameCount(), 50);
    auto* attributes = new FAttributes;
    ASSERT_TRUE(file->saveAttributes(*attributes));
    int64_t count = 0;
    EXPECT_TRUE(attributes->getInt64("FrameCount", count));
    EXPECT_EQ(count, 50);
    EXPECT_NE(attributes->getObject("Path", "FNPath"), nullptr);
    EXPECT_NE(attributes->getAttributes("Size"), nullptr);

    auto* restored = new VideoFile();
    EXPECT_TRUE(restored->loadAttributes(*attributes));
    // The kind is not among the values checked above; the restored file gets it from the type of
    // its path.
    EXPECT_EQ(restored->getKind(), VideoFile::kQuickTime);
    EXPECT_EQ(restored->getFrameCount(), 50);
    EXPECT_FLOAT_EQ(restored->getRate(), 25.0f);
    restored->release();

    auto* pathless = new FAttributes;
    auto* empty = new VideoFile();
    // Saving without a path succeeds and simply leaves the entry out, but loading the result
    // fails, so a successful save doesn't promise a successful load.
    EXPECT_TRUE(empty->saveAttributes(*pathless));
    EXPECT_EQ(pathless->getObject("Path"), nullptr);
    auto* again = new VideoFile();
    EXPECT_FALSE(again->loadAttributes(*pathless)) << "loading needs a path";
    again->release();
    empty->release();
    pathless->release();
    attributes->release();
    file->release();
}

} // namespace
} // namespace lumetra
