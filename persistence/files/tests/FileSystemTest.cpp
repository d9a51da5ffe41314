/*
 * Runs the native file system against real files: creating, opening, copying, moving, renaming,
 * listing, counting, removing and querying. The fixture gives each test a temporary folder and
 * points the host's configuration, data and temporary folders into it. Operations take path
 * objects, and some of them update the path they are given, so tests check the disk and the path.
 * Two process-wide switches force rename errors and unknown entry kinds, and the fixture turns
 * both off again. Copies are watched through a progress object that can also cancel them.
 */
#include "foundation/misc/CmTime.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/files/FAutoClose.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/fsmeta/FsMeta.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

FNFileSystem& native() { return FNFileSystem::getNativeFileSystem(); }


// Test content that can be rebuilt for comparison. The first term alone repeats every 256 bytes,
// which would make all 65536-byte blocks alike; adding i / 977 shifts the values as the position
// grows, so a swapped or repeated block is noticed. For example, byte 977 is 244 instead of 243.
std::string pattern(size_t size)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 977) & 0xFF);
    return bytes;
}

// Each test keeps the host's folders inside its own temporary folder.
class NativeFileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
    }
    void TearDown() override
    {
        // Both switches act on the whole process. They are cleared here because this runs even
        // when a failed assertion ends a test early.
        fsmeta::setRenameErrorForTesting(0);
        fsmeta::setForceUnknownEntriesForTesting(false);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("TMPDIR");
    }
    // Turns a short name into an absolute path below the temporary folder. The kind is only what
    // the caller claims; nothing has to exist there.
    FNPath path(const std::string& name, int16_t kind = kPathFile) const { return FNPath((dir / name).c_str(), kind); }

    TempFolder dir;
};

TEST_F(NativeFileSystem, CreatesNestedFoldersAndAlternatesReadsAndWritesWithoutSeeking)
{
    FNPath file = path("a/b/c/take.bin");
    int32_t code = 99;
    FStream* out = native().createFile(&file, kOpenForWriting | kOpenReadWriteMask, &code);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fsmeta::folderExists((dir / "a/b/c").c_str()));
    // The stream's path is a copy of its own: the caller's count is never touched.
    auto* held = dynamic_cast<FNPath*>(static_cast<FFileStream*>(out)->getPath());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &file);
    EXPECT_EQ(held->nativePath(), file.nativePath());
    // A path on the stack must never be released to zero by someone else. A count of 1 while the
    // stream is open shows that the stream holds no reference to it.
    EXPECT_EQ(file.getRetainCount(), 1);
    EXPECT_EQ(out->write("ABCDEFGH", 8), 8);
    EXPECT_TRUE(native().closeFile(out, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(file.getRetainCount(), 1);

    // "rb+": a write, then a read that follows it, then a write again, with no seek of
    // the caller's between them.
    FStream* io = native().openFile(&file, 8);
    ASSERT_NE(io, nullptr);
    // One byte more than is ever read, and zeroed, so that the four bytes read form a proper
    // string.
    char got[5] = {};
    // The file holds ABCDEFGH. "wxyz" replaces the first four, the read continues at E and gives
    // "EFGH", and "1234" goes behind that, so the file grows to 12 bytes. C streams demand a seek
    // or flush at such a change of direction, so the stream has to take care of it.
    EXPECT_EQ(io->write("wxyz", 4), 4);
    EXPECT_EQ(io->read(got, 4), 4);
    EXPECT_STREQ(got, "EFGH");
    EXPECT_EQ(io->write("1234", 4), 4);
    EXPECT_EQ(native().getStreamSize(io), 12); // bytes still buffered count
    native().closeFile(io);
    EXPECT_EQ(readFile(dir / "a/b/c/take.bin"), "wxyzEFGH1234");

    // Without a read-write bit the file is opened for one direction only.
    struct Case {
        int32_t mode;
        bool readable;
    };
    for (const Case c : {Case{kOpenForWriting, true}, Case{8, true}, Case{4, false}, Case{1, false}}) {
        SCOPED_TRACE(c.mode);
        FStream* stream = native().createFile(&file, c.mode);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->write("xy", 2), 2);
        stream->seek(0, kSeekFromStart);
        // The write goes through in each of the four modes; the mode shows only when reading back.
        // A stream opened for one direction answers 0 bytes.
        EXPECT_EQ(stream->read(got, 2), c.readable ? 2 : 0);
        native().closeFile(stream);
    }
    FStream* reader = native().openFile(&file, kOpenForReading);
    ASSERT_NE(reader, nullptr);
    // The write is refused with 0, and the check after closing finds the bytes of the last round,
    // "xy".
    EXPECT_EQ(reader->write("zz", 2), 0);
    native().closeFile(reader);
    EXPECT_EQ(readFile(dir / "a/b/c/take.bin"), "xy");

    // A scope holder closes the stream (and so writes it out) on the way out.
    {
        FAutoClose held(native().createFile(&file, kOpenForWriting));
        ASSERT_NE(held.get(), nullptr);
        held->write("held", 4);
        // A holder without a stream must do nothing when the scope ends, since createFile can
        // answer null.
        FAutoClose none(nullptr);
    }
    EXPECT_EQ(readFile(dir / "a/b/c/take.bin"), "held");
    EXPECT_EQ(file.getRetainCount(), 1);

    // A plain path, and a relative one, are not native paths to create.
    FPath plain("x", dir.path().c_str(), kPathFile);
    EXPECT_EQ(native().createFile(&plain, 2), nullptr);
    FNPath relative("rel/x", kPathFile);
    EXPECT_FALSE(native().createFolder(&relative));
    EXPECT_EQ(native().createFile(&relative, 2), nullptr);
}

TEST_F(NativeFileSystem, CreatingOverAnExistingFileLeavesItEmptyWhetherOrNotItWas)
{
    // An empty file is a name an exclusive create reserved: it is opened in place, and
    // stays the same file; one with bytes is cut to nothing as before.
    for (const char* before : {"", "old bytes"}) {
        SCOPED_TRACE(before);
        writeFile(dir / "reserved.bin", before);
        struct stat status;
        ASSERT_EQ(::stat((dir / "reserved.bin").c_str(), &status), 0);
        // The inode number identifies the file itself and not its name. If it stays the same, the
        // file was not deleted and made anew, so a reserved name was never free in between.
        const ino_t inode = status.st_ino;
        FNPath file = path("reserved.bin");
        FStream* out = native().createFile(&file, kOpenForWriting | kOpenReadWriteMask);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(native().getStreamSize(out), 0);
        EXPECT_EQ(out->write("new", 3), 3);
        native().closeFile(out);
        EXPECT_EQ(readFile(dir / "reserved.bin"), "new");
        // Asked again after the write, because the first answer describes the file before it was
        // opened.
        ASSERT_EQ(::stat((dir / "reserved.bin").c_str(), &status), 0);
        EXPECT_EQ(status.st_ino, inode);
    }
}

TEST_F(NativeFileSystem, ErrorsMapByNameWithTheirTexts)
{
    struct Case {
        int32_t error;
        int32_t code;
        std::string text;
    };
    const std::string unexpected = "An unexpected error occurred. The system's description is: ";
    const Case cases[] = {
        {0, 0, "No error occurred."},
        {EPERM, -2006, "This operation is not allowed."},
        {EACCES, -2006, "This operation is not allowed."},
        {ENOENT, -2002, "The file/folder could not be found at this location."},
        {EIO, -2001, "A reading/writing error occurred. This disk is not working normaly."},
        {ENOSPC, -2004, "This disk is full."},
        {EROFS, -2000, "This disk is read only."},
        {ENAMETOOLONG, -2003, "This name is too long."},
        {EEXIST, -2000, unexpected + std::strerror(EEXIST)},
        {EXDEV, -2000, unexpected + std::strerror(EXDEV)},
    };
    // Several errors share a code: EPERM and EACCES both give -2006, and -2000 stands for a
    // read-only disk as well as for anything unexpected. Only the text tells those last ones
    // apart, which is why it ends in the system's own description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(FNFileSystem::errorCode(c.error), c.code);
        CmStr text;
        FNFileSystem::errorText(c.error, text);
        EXPECT_EQ(std::string(text.text()), c.text);
    }

    // The outputs of a failed open and create.
    FNPath missing = path("missing.wav");
    int32_t code = 0;
    CmStr text;
    // Failure is told by the null stream; the code and the text are extra outputs that a caller
    // may leave out.
    EXPECT_EQ(native().openFile(&missing, kOpenForReading, &code, &text), nullptr);
    EXPECT_EQ(code, -2002);
    EXPECT_STREQ(text.text(), "The file/folder could not be found at this location.");
    // 300 letters exceed the 255 bytes usually allowed for one name, so the create fails because
    // of the name and not because of the folder.
    FNPath tooLong = path(std::string(300, 'n'));
    EXPECT_EQ(native().createFile(&tooLong, kOpenForWriting, &code, &text), nullptr);
    EXPECT_EQ(code, -2003);
    dir.touch("plain");
    FNPath blocked = path("plain/inside.wav");
    EXPECT_EQ(native().createFile(&blocked, kOpenForWriting, &code, &text), nullptr);
    EXPECT_EQ(code, -2000); // a file stands where the folder should be
}

// Records what the copy tells it; can cancel at a position.
class RecordingProgress : public ProgressForwarder {
public:
    // The default of -1 means never cancel. Any other value cancels at the first position that
    // reaches it.
    explicit RecordingProgress(int32_t cancelAt = -1) : cancelAt_(cancelAt) {}
    void setText(const char* text) override { text_ = text; }
    void setPosition(int32_t value) override
    {
        // The base class gets the position first, so its own state is up to date before a cancel
        // is asked for.
        ProgressForwarder::setPosition(value);
        positions_.push_back(value);
        // The flag is there only while a copy has lent it out, hence the test for null. Setting it
        // asks the copy to stop; nothing is interrupted here.
        if (cancelAt_ >= 0 && value >= cancelAt_ && abortFlag_)
            *abortFlag_ = 1;
    }
    // Tells whether a copy's flag is still attached. After the copy it must not be, or a later
    // position could write through an old pointer.
    bool holdsFlag() const { return abortFlag_ != nullptr; }

    int32_t cancelAt_;
    std::string text_;
    std::vector<int32_t> positions_;
};

TEST_F(NativeFileSystem, CopiesInBlocksWithProgressAndCancel)
{
    const std::string bytes = pattern(200000);
    writeFile(dir / "source.wav", bytes);
    FNPath source = path("source.wav");
    FNPath target = path("copies/copy.wav");

    RecordingProgress progress;
    // On success the caller's own target path comes back, not a new object, so nothing is released
    // here.
    EXPECT_EQ(native().copyFile(&source, &target, &progress), &target);
    EXPECT_EQ(readFile(dir / "copies/copy.wav"), bytes);
    // One report at the start and one after each block of 65536 bytes. 200000 is three blocks,
    // 196608, and a rest of 3392, so the last step is shorter and ends exactly at the maximum.
    EXPECT_EQ(progress.positions_, (std::vector<int32_t>{0, 65536, 131072, 196608, 200000}));
    EXPECT_EQ(progress.getMaximum(), 200000);
    // Zero means that every start of the progress was paired with an end. The cancelled copy below
    // has to leave it the same way.
    EXPECT_EQ(progress.getNesting(), 0);
    EXPECT_EQ(progress.text_, "Copying File: source.wav");
    EXPECT_FALSE(progress.holdsFlag());

    // An existing target is left as it is.
    writeFile(dir / "copies/copy.wav", "old");
    EXPECT_EQ(native().copyFile(&source, &target, nullptr), nullptr);
    EXPECT_EQ(readFile(dir / "copies/copy.wav"), "old");

    // Cancelling removes the partly written target.
    FNPath cancelled = path("cancelled.wav");
    // Cancels on the report after the first block, when the target already exists with 65536 bytes
    // in it.
    RecordingProgress canceller(65536);
    EXPECT_EQ(native().copyFile(&source, &cancelled, &canceller), nullptr);
    EXPECT_FALSE(fsmeta::exists((dir / "cancelled.wav").c_str()));
    EXPECT_EQ(canceller.getNesting(), 0);

    // An empty source makes an empty target; the progress is not used.
    writeFile(dir / "empty.wav", "");
    FNPath empty = path("empty.wav");
    FNPath emptyCopy = path("empty-copy.wav");
    RecordingProgress unused;
    EXPECT_EQ(native().copyFile(&empty, &emptyCopy, &unused), &emptyCopy);
    EXPECT_TRUE(fsmeta::exists((dir / "empty-copy.wav").c_str()));
    // With zero bytes there is nothing to measure, so not even the starting position is reported.
    EXPECT_TRUE(unused.positions_.empty());

    // A folder on disk as target receives the file under the source's name.
    fs::create_directory(dir / "into");
    FNPath into = path("into", kPathFolder);
    // The result lies inside the folder and is therefore a new path object, which the test
    // releases. Callers have to compare the result with the target they passed to know which of
    // the two cases they have.
    FPath* placed = native().copyFile(&source, &into, nullptr);
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed, &into);
    EXPECT_STREQ(placed->getName(), "source.wav");
    EXPECT_EQ(readFile(dir / "into/source.wav"), bytes);
    placed->release();

    // Neither a folder as source nor a folder path that is not there as target.
    FNPath folderSource = path("into", kPathFolder);
    FNPath missingFolder = path("nowhere", kPathFolder);
    EXPECT_EQ(native().copyFile(&folderSource, &target, nullptr), nullptr);
    // The folder is not created for the caller. A missing one stops the copy, unlike the missing
    // parent folder of a file target above.
    EXPECT_EQ(native().copyFile(&source, &missingFolder, nullptr), nullptr);
    // A source that exists but cannot be opened leaves no target behind.
    fs::create_symlink(dir / "gone", dir / "dangling.wav");
    FNPath dangling = path("dangling.wav");
    FNPath fromDangling = path("from-dangling.wav");
    EXPECT_EQ(native().copyFile(&dangling, &fromDangling, nullptr), nullptr);
    EXPECT_FALSE(fsmeta::exists((dir / "from-dangling.wav").c_str()));
}

// A target file system whose streams hold at most a few bytes, or that reports an error
// when a stream is closed, and that records removals.
class FailingTarget : public FFileSystem {
public:
    explicit FailingTarget(bool failOnClose) : failOnClose_(failOnClose) {}
    // The stream writes into block_ and can take 1000 bytes; byte 1001 makes the write come up
    // short.
    FStream* createFile(FPath*, int32_t, int32_t*, CmStr*) override { return new FMemoryStream(block_, sizeof block_); }
    // Answers true even when it reports an error, so a copy that looks only at the result would
    // take the failure for success. The error code has to be checked as well.
    bool closeFile(FStream* stream, int32_t* errorCode, CmStr*) override
    {
        if (errorCode)
            *errorCode = failOnClose_ ? kFileErrorDiskFull : 0;
        stream->release();
        return true;
    }
    // Only counts. The number shows whether the copy cleaned up, and that it did so once.
    bool removeFile(FPath*) override
    {
        ++removed_;
        return true;
    }

    bool failOnClose_;
    int removed_ = 0;
    uint8_t block_[1000];
};

TEST_F(NativeFileSystem, CopyBetweenSystemsRemovesTheTargetAfterAWriteOrCloseError)
{
    // One byte more than the target's block can hold.
    writeFile(dir / "source.wav", pattern(1000 + 1));
    FNPath source = path("source.wav");
    FNPath target = path("elsewhere.wav");
    FailingTarget shortWrite(false);
    EXPECT_EQ(FFileSystem::copyBetween(native(), &source, shortWrite, &target, nullptr, false), nullptr);
    EXPECT_EQ(shortWrite.removed_, 1);

    // Ten bytes fit, so all writes succeed and only the close reports the error. Real disks can do
    // this too, when buffered bytes are written out at the end.
    writeFile(dir / "source.wav", pattern(10));
    FailingTarget closeError(true);
    EXPECT_EQ(FFileSystem::copyBetween(native(), &source, closeError, &target, nullptr, false), nullptr);
    EXPECT_EQ(closeError.removed_, 1);

    // The counterpart without a fault: the same copy succeeds and removes nothing, so the removals
    // above are due to the errors.
    FailingTarget fine(false);
    EXPECT_EQ(FFileSystem::copyBetween(native(), &source, fine, &target, nullptr, false), &target);
    EXPECT_EQ(fine.removed_, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fine.block_), 10), pattern(10));
}

TEST_F(NativeFileSystem, MovesAcrossVolumesByCopying)
{
    writeFile(dir / "take.wav", "audio");
    FNPath source = path("take.wav");
    FNPath target = path("moved/take.wav");
    fs::create_directory(dir / "moved");

    // The shim makes every rename fail as between two volumes.
    fsmeta::setRenameErrorForTesting(EXDEV);
    // With the last argument true, the source path follows the file, as the check of its native
    // path below shows. The copied original is gone from the old place.
    EXPECT_TRUE(native().moveFile(&source, &target, true));
    EXPECT_FALSE(fsmeta::exists((dir / "take.wav").c_str()));
    EXPECT_EQ(readFile(dir / "moved/take.wav"), "audio");
    EXPECT_EQ(source.nativePath(), dir / "moved/take.wav");

    // A folder cannot be moved by copying.
    fs::create_directory(dir / "set");
    FNPath folder = path("set", kPathFolder);
    FNPath folderTarget = path("set2", kPathFolder);
    // A refused folder move leaves the folder where it was, since copying handles single files
    // only.
    EXPECT_FALSE(native().moveFile(&folder, &folderTarget, true));
    EXPECT_TRUE(fsmeta::folderExists((dir / "set").c_str()));
    // Renames are real again from here on. The refusals that follow would otherwise prove little,
    // because a forced error could be their cause.
    fsmeta::setRenameErrorForTesting(0);

    // An existing target, or a missing source, stops the move.
    writeFile(dir / "other.wav", "other");
    FNPath other = path("other.wav");
    // The target was filled by the first move. It has to keep "audio", and the refused file stays
    // at its place for the rename further down.
    EXPECT_FALSE(native().moveFile(&other, &target, false));
    EXPECT_EQ(readFile(dir / "moved/take.wav"), "audio");
    FNPath missing = path("missing.wav");
    EXPECT_FALSE(native().moveFile(&missing, &folderTarget, false));

    // On one volume the item is renamed; without updateSource the source path stays.
    FNPath renamed = path("moved/other.wav");
    EXPECT_TRUE(native().moveFile(&other, &renamed, false));
    EXPECT_EQ(readFile(dir / "moved/other.wav"), "other");
    // With updateSource false the path object still names the old place, where no file is left.
    EXPECT_EQ(other.nativePath(), dir / "other.wav");
}

TEST_F(NativeFileSystem, RenamesNeverReplaceAndFailuresRestoreTheName)
{
    writeFile(dir / "take.wav", "take");
    writeFile(dir / "keep.wav", "keep");
    FNPath item = path("take.wav");

    // A missing item, an existing name, a name with a folder in it and an empty name.
    FNPath missing = path("missing.wav");
    EXPECT_FALSE(native().renameFile(&missing, "found.wav"));
    // The path object has to keep its old name after a failure, or it would point to an item that
    // does not exist.
    EXPECT_STREQ(missing.getName(), "missing.wav");
    for (const char* refused : {"keep.wav", "../take.wav", ""}) {
        SCOPED_TRACE(refused);
        // Three ways to be refused: the name is taken, it would lead out of the folder, or it is
        // empty. The second would otherwise act as a move.
        EXPECT_FALSE(native().renameFile(&item, refused));
        EXPECT_STREQ(item.getName(), "take.wav");
    }
    EXPECT_EQ(readFile(dir / "keep.wav"), "keep");
    EXPECT_EQ(readFile(dir / "take.wav"), "take");

    // On success the path object takes the new name, so it can be used for the item without being
    // rebuilt.
    EXPECT_TRUE(native().renameFile(&item, "Take 2.wav"));
    EXPECT_STREQ(item.getName(), "Take 2.wav");
    EXPECT_EQ(readFile(dir / "Take 2.wav"), "take");
}

// A pipe's open waits for a writer and a device's data never ends: neither the type probe
// of an item without a known extension nor a file stream opens anything but a file. Each
// call runs on a thread of its own with a bound; one that hangs is freed by a writer.
TEST_F(NativeFileSystem, PipesDevicesAndSocketsAreNeverOpened)
{
    const fs::path fifo = dir / "pipe";
    const fs::path fifoOfUnknownType = dir / "pipe.xyz";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifoOfUnknownType.c_str(), 0600), 0);
    writeFile(dir / "plain", "plain bytes");
    // Answers true when the call ends within 60 seconds. The call runs on another thread, because
    // an open that waits for the far end of a pipe cannot be called off from outside.
    const auto bounded = [&](const fs::path& item, const std::function<void()>& call) {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
            return true;
        // Opening the writing end wakes a thread that waits for a writer. O_NONBLOCK keeps this
        // open from hanging in its turn: with no reader there it fails at once.
        const int writer = ::open(item.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // The call uses the test's local variables by reference, so it has to be over before this
        // function returns.
        done.wait();
        return false;
    };
    for (const fs::path& item : {fifo, fifoOfUnknownType, fs::path("/dev/zero")}) {
        SCOPED_TRACE(item.string());
        FNPath typed(item.c_str(), kPathFile);
        const char* description = nullptr;
        EXPECT_TRUE(bounded(item, [&] { description = typed.getFileType().getDescription(); })) << "the probe hung";
        for (const char* mode : {"rb", "rb+", "wb"}) {
            auto* stream = new FFileStream(1);
            // Starts as true so that a call which never sets it fails the check below instead of
            // passing by chance.
            bool opened = true;
            EXPECT_TRUE(bounded(item, [&] { opened = stream->openNative(item.c_str(), mode); })) << mode << " hung";
            EXPECT_FALSE(opened) << mode;
            // One error for pipes and devices alike, and the same in each mode, so callers can
            // tell this refusal from a missing file.
            EXPECT_EQ(stream->getError(), ENXIO) << mode;
            stream->release();
        }
    }
    // The attempts with "wb" must not have replaced the pipe by an ordinary file.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    // A file still opens in every mode, and a folder says what it is.
    for (const char* mode : {"rb", "rb+", "wb", "wb+"}) {
        auto* stream = new FFileStream(1);
        EXPECT_TRUE(stream->openNative((dir / "plain").c_str(), mode)) << mode;
        stream->release();
    }
    auto* folderStream = new FFileStream(1);
    // Joining an empty name gives the temporary folder itself with a slash at the end.
    EXPECT_FALSE(folderStream->openNative((dir / "").c_str(), "rb"));
    EXPECT_EQ(folderStream->getError(), EISDIR);
    folderStream->release();
}

TEST_F(NativeFileSystem, ListingLeavesOutLinksAndClassifiesUnknownEntries)
{
    fs::create_directories(dir / "list/sub");
    writeFile(dir / "list/take.WAV", "12345");
    fs::create_directories(dir / "outside");
    fs::create_directory_symlink(dir / "outside", dir / "list/linkToFolder");
    fs::create_symlink(dir / "list/take.WAV", dir / "list/linkToFile");
    fs::create_symlink(dir / "nowhere", dir / "list/dangling");
    ASSERT_EQ(::mkfifo((dir / "list/pipe").c_str(), 0600), 0);

    FNPath folder = path("list", kPathFolder);
    // Two rounds over the same folder. In the second, directory entries do not say what they are,
    // as on some file systems, so each item has to be examined on its own; the listing must come
    // out the same, still without links and the pipe.
    for (bool unknown : {false, true}) {
        SCOPED_TRACE(unknown);
        fsmeta::setForceUnknownEntriesForTesting(unknown);
        FFileIterator* it = native().createIterator(&folder);
        ASSERT_NE(it, nullptr);
        std::set<std::string> names;
        while (FPath* entry = it->next()) {
            auto* e = static_cast<FNPath*>(entry);
            names.insert(e->getName());
            // The folder part ends with a slash, so a name can be put directly behind it.
            EXPECT_STREQ(e->getFolder(), (dir / "list/").c_str());
            if (std::string(e->getName()) == "take.WAV") {
                EXPECT_TRUE(e->isFile());
                EXPECT_EQ(e->getListedSize(), 5);
                // The file is called take.WAV. Its type is found whatever the case, and the type's
                // own extension is in small letters.
                EXPECT_STREQ(e->getFileType().getAltExtension(), "wav");
            } else {
                EXPECT_TRUE(e->isFolder());
            }
        }
        // A set, because the order in which a folder lists its items is not fixed.
        EXPECT_EQ(names, (std::set<std::string>{"take.WAV", "sub"}));
        EXPECT_EQ(static_cast<FNFileIterator*>(it)->getCount(), 2);
        it->release();
    }
    fsmeta::setForceUnknownEntriesForTesting(false);

    // getEntry does not advance; next answers the same entry and moves on; a clone goes
    // on by itself.
    FNFileIterator it(&folder);
    // Copied into a string, since the name is compared after the iterator has moved on. The test
    // never assumes which of the two entries comes first.
    std::string first = it.getEntry()->getName();
    EXPECT_EQ(first, it.getEntry()->getName());
    EXPECT_EQ(first, it.next()->getName());
    // Cloned while one entry is still to come. The clone has to keep that position even after the
    // original has run to its end.
    auto* copy = static_cast<FNFileIterator*>(it.clone());
    std::string second = it.next()->getName();
    EXPECT_NE(second, first);
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(second, copy->next()->getName());
    copy->release();
    it.reset();
    EXPECT_EQ(first, it.next()->getName());

    // A folder that cannot be listed gives an empty listing; a plain path no iterator.
    FNPath missing = path("missing", kPathFolder);
    FNFileIterator none(&missing);
    // A negative count marks a folder that could not be listed, as opposed to 0 for an empty one.
    // Stepping through either ends at once.
    EXPECT_LT(none.getCount(), 0);
    EXPECT_EQ(none.next(), nullptr);
    FPath plain("list", dir.path().c_str(), kPathFolder);
    EXPECT_EQ(native().createIterator(&plain), nullptr);
}

TEST_F(NativeFileSystem, ListedNamesKeepTheirEncoding)
{
    // Mac Roman holds "é" but not the Japanese name: that entry keeps its UTF-8 bytes,
    // and the whole entry text is then UTF-8.
    fs::create_directories(dir / "Caf\xc3\xa9");
    writeFile(dir / "Caf\xc3\xa9/Mix \xc3\xa9t\xc3\xa9.wav", "a");
    writeFile(dir / "Caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.wav", "b");
    FNPath folder = path("Caf\xc3\xa9", kPathFolder);
    // The folder's name fits into Mac Roman, so the path starts out in that encoding. Only an
    // entry whose name does not fit turns the whole text into UTF-8.
    EXPECT_FALSE(folder.isTextUtf8());
    FNFileIterator it(&folder);
    std::set<std::string> natives;
    while (FPath* entry = it.next()) {
        auto* e = static_cast<FNPath*>(entry);
        // 0xE6 is the first byte of the Japanese name in UTF-8 and does not occur in the other
        // name, so it tells the two entries apart.
        const bool japanese = std::string(e->getName()).find('\xe6') != std::string::npos;
        EXPECT_EQ(e->isTextUtf8(), japanese);
        natives.insert(e->nativePath());
        // A copy has to carry the encoding along with the text. Without it the same bytes would be
        // read as other letters and the file would not be found.
        FNPath kept(*e);
        EXPECT_TRUE(native().exists(&kept));
    }
    // Whichever way an entry keeps its text, the native path comes out in the bytes that are on
    // disk.
    EXPECT_EQ(natives, (std::set<std::string>{dir / "Caf\xc3\xa9/Mix \xc3\xa9t\xc3\xa9.wav",
                                              dir / "Caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.wav"}));
}

TEST_F(NativeFileSystem, CountsEntries)
{
    fs::create_directories(dir / "count/sub");
    writeFile(dir / "count/a.wav", "a");
    writeFile(dir / "count/b.wav", "b");
    writeFile(dir / "count/sub/c.wav", "c");
    // A link to a folder is not walked into, nor counted.
    fs::create_directory_symlink(dir / "count/sub", dir / "count/again");
    FNPath folder = path("count", kPathFolder);
    // The first flag goes into subfolders, the second counts folders as well. Here a.wav and b.wav
    // give 2, going down adds c.wav for 3, and counting "sub" makes 4; without going down it is
    // the two files and "sub", 3. A folder that is not there counts as 0.
    EXPECT_EQ(native().countEntries(&folder, false, false), 2);
    EXPECT_EQ(native().countEntries(&folder, true, false), 3);
    EXPECT_EQ(native().countEntries(&folder, true, true), 4);
    EXPECT_EQ(native().countEntries(&folder, false, true), 3);
    FNPath missing = path("missing", kPathFolder);
    EXPECT_EQ(native().countEntries(&missing, true, true), 0);
}

TEST_F(NativeFileSystem, RemovalNeverFollowsLinks)
{
    fs::create_directories(dir / "outside");
    writeFile(dir / "outside/precious.wav", "keep");
    fs::create_directories(dir / "project/Audio");
    writeFile(dir / "project/Audio/take.wav", "x");
    fs::create_directory_symlink(dir / "outside", dir / "project/Audio/linked");
    fs::create_symlink(dir / "outside/precious.wav", dir / "project/file-link.wav");
    fs::create_directory_symlink(dir / "outside", dir / "shortcut");

    FNPath project = path("project", kPathFolder);
    EXPECT_FALSE(native().removeFolder(&project, false)); // not empty
    // The tree contains a link to a folder and one to a file, both leading outside. The links
    // themselves are removed, and what they lead to stays, as the check of precious.wav shows.
    EXPECT_TRUE(native().removeFolder(&project, true));
    EXPECT_FALSE(fsmeta::exists((dir / "project").c_str()));
    FNPath shortcut = path("shortcut", kPathFolder);
    // The path handed in is itself a link to a folder, and the removal is recursive. Only the link
    // may go, not the contents behind it.
    EXPECT_TRUE(native().removeFolder(&shortcut, true));
    EXPECT_FALSE(fsmeta::exists((dir / "shortcut").c_str()));
    EXPECT_EQ(readFile(dir / "outside/precious.wav"), "keep");

    // removeFile takes files, links and empty folders.
    fs::create_symlink(dir / "outside", dir / "lnk");
    fs::create_directory(dir / "empty");
    // The link comes before the file it leads to, so precious.wav is still there when its own turn
    // comes.
    for (const char* name : {"lnk", "empty", "outside/precious.wav"}) {
        SCOPED_TRACE(name);
        FNPath item = path(name);
        EXPECT_TRUE(native().removeFile(&item));
        // A second removal finds nothing and has to say so.
        EXPECT_FALSE(native().removeFile(&item));
    }
}

TEST_F(NativeFileSystem, ExistenceKindsSizesAndTimes)
{
    writeFile(dir / "take.wav", "12345");
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink(dir / "folder", dir / "folder-link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    struct Case {
        const char* name;
        bool exists;
        bool folder;
    };
    const Case cases[] = {
        {"take.wav", true, false},
        {"folder", true, true},
        {"folder-link", true, true},
        {"dangling", true, false}, // an item is there: writing to it would follow it
        {"missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FNPath item = path(c.name);
        EXPECT_EQ(native().exists(&item), c.exists);
        // Existence is asked of the item itself, folder or not of what a link leads to. That is
        // why the dangling link exists and is no folder, while folder-link counts as one.
        EXPECT_EQ(native().folderExists(&item), c.folder);
        // Every path here was made as a file, so isFolder answers from the disk and not from the
        // kind given at construction.
        EXPECT_EQ(item.isFolder(), c.folder);
    }
    // folderExists takes any path object; exists only native ones.
    FPath plain("folder", (dir.path() + "/").c_str(), kPathFile);
    EXPECT_TRUE(native().folderExists(&plain));
    EXPECT_FALSE(native().exists(&plain));

    FNPath take = path("take.wav");
    EXPECT_EQ(native().getFileSize(&take), 5);
    FNPath missing = path("missing");
    // A missing file has size 0 just like an empty one; only exists tells them apart.
    EXPECT_EQ(native().getFileSize(&missing), 0);
    EXPECT_EQ(native().getFileSize64(&take), 5);
    EXPECT_EQ(native().getFileSize64(&missing), 0);
    // Past 4 GiB the whole count stays (a sparse file takes no room).
    {
        FNPath huge = path("huge.wav");
        std::ofstream(huge.nativePath()).close();
        std::filesystem::resize_file(huge.nativePath(), (int64_t(5) << 30) + 7);
        EXPECT_EQ(native().getFileSize64(&huge), (int64_t(5) << 30) + 7);
        // The short form keeps the low 32 bits: 5 GiB plus 7 is 0x140000007, of which 0x40000007
        // is left. Anything that may pass 4 GiB needs the 64-bit call.
        EXPECT_EQ(native().getFileSize(&huge), 0x40000007);
        std::filesystem::remove(huge.nativePath());
    }
    EXPECT_TRUE(native().isWritable(&take));
    EXPECT_FALSE(native().isWritable(&missing));
    EXPECT_FALSE(native().setWritable(&take, false));

    // 2021-03-04 05:06:07 local time.
    struct tm parts = {};
    // C counts years from 1900 and months from zero, so 121 and 2 mean March 2021.
    parts.tm_year = 121;
    parts.tm_mon = 2;
    parts.tm_mday = 4;
    parts.tm_hour = 5;
    parts.tm_min = 6;
    parts.tm_sec = 7;
    // Lets mktime find out whether daylight saving time applies, so the local hour stays 5 in any
    // time zone.
    parts.tm_isdst = -1;
    // The first entry is the access time, the second the modification time; both are set alike.
    const struct timespec times[2] = {{std::mktime(&parts), 0}, {std::mktime(&parts), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "take.wav").c_str(), times, 0), 0);
    CmTime modified, created;
    ASSERT_TRUE(native().getFileTimes(&take, &modified, &created));
    EXPECT_EQ(modified.getValue(), CmTime(CmDate(4, 3, 2021), 5, 6, 7).getValue());
    // The system sets the creation time itself, so the test can only ask for some value.
    EXPECT_GT(created.getValue(), 0u);
    EXPECT_FALSE(native().getFileTimes(&missing, &modified, nullptr));

    CmStr volume;
    EXPECT_TRUE(native().getVolumeName(&take, volume));
    EXPECT_FALSE(volume.isEmpty());

    char before[4096];
    // The current folder belongs to the whole process. It is noted here and put back at the end,
    // or later tests would run inside a folder of this one.
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    FNPath folder = path("folder", kPathFolder);
    EXPECT_TRUE(native().setCurrentFolder(&folder));
    EXPECT_EQ(fs::current_path(), fs::path(dir / "folder"));
    EXPECT_FALSE(native().setCurrentFolder(&missing));
    ASSERT_EQ(::chdir(before), 0);
}

TEST(NativeFileNames, MakeValidNameCutsAndReplaces)
{
    struct Case {
        std::string name;
        std::string result;
        bool changed;
    };
    // 2000 characters in all. Cut to 1024, the first six become "a_b_c_" and 1018 x's remain. A
    // name of exactly 1024 is left alone, and the answer tells whether anything was changed.
    const std::string longName = "a/b?c*" + std::string(1994, 'x');
    const Case cases[] = {
        {"Take 1.wav", "Take 1.wav", false},
        {"a/b?c*", "a_b_c_", true},
        {longName, "a_b_c_" + std::string(1018, 'x'), true},
        {std::string(1024, 'y'), std::string(1024, 'y'), false},
    };
    for (const Case& c : cases) {
        CmStr name(c.name.c_str());
        EXPECT_EQ(native().makeValidName(name), c.changed);
        EXPECT_EQ(std::string(name.text()), c.result);
    }
}

TEST(NativeFileSystemInstance, ObjectsMadeByNameOrCloneDoNotTakeOver)
{
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    // Marks the shared instance with a value that differs from the default, so a replaced or newly
    // made object would be noticed.
    system.setCreatorCode(0x4C554D45);
    CmObject* made = FClassRegistry::getRegistry().createObject("FNFileSystem");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("FFileSystem"));
    auto* clone = static_cast<FNFileSystem*>(system.clone());
    // The clone takes over the creator code and refers to the same default folder object. An
    // object made by name starts with the default code instead.
    EXPECT_EQ(&clone->getDefaultFolder(), &system.getDefaultFolder());
    EXPECT_EQ(clone->getCreatorCode(), 0x4C554D45u);
    EXPECT_EQ(static_cast<FNFileSystem*>(made)->getCreatorCode(), 0x3F3F3F3Fu);
    made->release();
    clone->release();
    // Making and releasing other instances must not change which object the program gets, nor the
    // value set in it.
    EXPECT_EQ(&FNFileSystem::getNativeFileSystem(), &system);
    EXPECT_EQ(system.getCreatorCode(), 0x4C554D45u);
    // Puts the shared instance back to its defaults in place, so the reference taken at the top
    // stays usable.
    FNFileSystem::resetNativeFileSystemForTesting();
    EXPECT_EQ(system.getCreatorCode(), 0x3F3F3F3Fu);

    // The other classes are known by name too.
    for (const char* name : {"FFileIterator", "FNFileIterator"}) {
        CmObject* object = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(object, nullptr);
        // An iterator made by name has no folder yet; it has to end at once instead of failing.
        EXPECT_EQ(static_cast<FFileIterator*>(object)->next(), nullptr);
        object->release();
    }
    // No object can be made from the base class's name, so the answer is null and callers creating
    // by name have to expect it.
    EXPECT_EQ(FClassRegistry::getRegistry().createObject("FFileSystem"), nullptr);
}

}} // namespace
} // namespace lumetra
