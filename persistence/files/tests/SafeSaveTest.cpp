/*
 * Drives saveFileSafely against real files in a throwaway folder and checks the disk afterwards,
 * not just the returned flag. A save takes a body that writes the new bytes to a stream, and
 * FSafeSaveResult reports how it went. The bytes go to a temporary beside the target first, which
 * then takes the target's place, so tests list the folder afterwards to catch a leftover. The last
 * test builds such leftovers by hand and checks which of them a save clears away.
 */
#include "persistence/files/FSafeSave.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FFileStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

bool writeNew(FFileStream& stream) { return stream.write("new", 3) == 3; }

// A file that cannot be opened gives an empty string, so a missing target shows up as a failed
// comparison with "new" or "old" and not as an exception.
std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sorted because directory_iterator promises no order. It skips only the . and .. entries, so a
// hidden temporary left behind appears in the list and breaks the comparison.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SafeSave, KeepsPermissionBitsAndLinks)
{
    testing::TempFolder folder;
    const fs::path real = fs::path(folder.path()) / "real.lpr";
    const fs::path link = fs::path(folder.path()) / "link.lpr";
    std::ofstream(real) << "old";
    ::chmod(real.c_str(), 0640);
    // The link text is relative and resolves against the folder holding the link, not the working
    // directory. A save that replaced the link itself would leave real.lpr with "old".
    fs::create_symlink("real.lpr", link);
    FSafeSaveResult result;
    ASSERT_TRUE(saveFileSafely(link.string(), writeNew, FSafeSaveMode::replace, &result)) << result.text;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
    struct stat status;
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_TRUE(result.targetExisted);
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"link.lpr", "real.lpr"}));
}

TEST(SafeSave, AFailingBodyLeavesTheOldFileAndNoTemporary)
{
    testing::TempFolder folder;
    const fs::path file = fs::path(folder.path()) / "file";
    std::ofstream(file) << "old";
    FSafeSaveResult result;
    // Writes one byte and then always returns false, so the save fails with data already handed to
    // the stream.
    EXPECT_FALSE(saveFileSafely(file.string(), [](FFileStream& s) { return s.write("x", 1) == 1 && false; },
                                FSafeSaveMode::replace, &result));
    EXPECT_EQ(result.text, "The data could not be written.");
    EXPECT_FALSE(result.replaceFailed);
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"file"}));
    // Create-only never replaces.
    EXPECT_FALSE(saveFileSafely(file.string(), writeNew, FSafeSaveMode::createOnly, &result));
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"file"}));
}

TEST(SafeSave, AWrittenFileThatCannotTakeTheTargetsPlaceSaysSo)
{
    testing::TempFolder folder;
    const fs::path target = fs::path(folder.path()) / "busy";
    std::ofstream(target) << "old";
    // While the new file is written the target becomes a folder with something in it,
    // which no file can replace.
    auto body = [&](FFileStream& stream) {
        // The target is an ordinary file when the save starts and changes only once the body runs,
        // so a check made at the start cannot catch it; the failure has to come from the replacing
        // step.
        fs::remove(target);
        fs::create_directory(target);
        std::ofstream(target / "inside") << "kept";
        return writeNew(stream);
    };
    FSafeSaveResult result;
    EXPECT_FALSE(saveFileSafely(target.string(), body, FSafeSaveMode::replace, &result));
    EXPECT_TRUE(result.replaceFailed) << result.text;
    EXPECT_EQ(result.text.rfind("The file could not be replaced", 0), 0u) << result.text;
    EXPECT_EQ(contents(target / "inside"), "kept");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"busy"}));
}

TEST(SafeSave, NamesUpToTheLongestAFolderHolds)
{
    testing::TempFolder folder;
    // The temporary name is cut so that it fits beside the longest names.
    for (size_t length : {size_t(254), size_t(255)}) {
        // A temporary adds 18 bytes to the name: two dots, twelve digits and .tmp. With a limit of
        // 255 bytes, 237 bytes of the name fit, so names of 254 and 255 must both be cut.
        const fs::path file = fs::path(folder.path()) / std::string(length, 'n');
        FSafeSaveResult result;
        EXPECT_TRUE(saveFileSafely(file.string(), writeNew, FSafeSaveMode::replace, &result)) << length << result.text;
        EXPECT_EQ(contents(file), "new");
    }
    const fs::path tooLong = fs::path(folder.path()) / std::string(256, 'n');
    FSafeSaveResult result;
    EXPECT_FALSE(saveFileSafely(tooLong.string(), writeNew, FSafeSaveMode::replace, &result));
    EXPECT_NE(result.error, 0);
    EXPECT_EQ(entries(folder.path()).size(), 2u);
}

TEST(SafeSave, TemporaryNamesAreRecognised)
{
    // Accepted is a dot, a name of at least one character, a dot, twelve hexadecimal digits and
    // .tmp. The refused ones each break one part: no leading dot, eleven digits, the letter g, .tm
    // at the end, an empty name between the dots, and no name at all.
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".Song.lpr.0123456789ab.tmp", true}, {"Song.lpr.0123456789ab.tmp", false}, {".Song.lpr.0123456789a.tmp", false},
        {".Song.lpr.0123456789ag.tmp", false}, {".Song.lpr.0123456789ab.tm", false}, {".a.0123456789ab.tmp", true}, {"..0123456789ab.tmp", false},
        {".0123456789ab.tmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeSaveTemporaryName(c.name), c.temporary) << c.name;
}

// A save through a link writes the file it names; one onto a folder, a device node or a
// pipe, or through a link onto one of them, is refused and leaves it as it was.
TEST(SafeSave, OnlyFilesAreReplaced)
{
    testing::TempFolder folder;
    const fs::path base(folder.path());
    std::ofstream(base / "real") << "old";
    fs::create_directory(base / "folder");
    // Opening a pipe write-only blocks until a reader comes, and none does here, so a save that
    // opened it that way would hang rather than fail.
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0644), 0);
    fs::create_symlink("real", base / "to-real");
    fs::create_symlink("folder", base / "to-folder");
    fs::create_symlink("fifo", base / "to-fifo");
    fs::create_symlink("/dev/full", base / "to-device");
    const struct {
        fs::path target;
        bool saved;
    } cases[] = {
        {base / "to-real", true}, {base / "folder", false},   {base / "to-folder", false}, {base / "fifo", false},
        {base / "to-fifo", false}, {"/dev/full", false},       {base / "to-device", false},
    };
    struct stat device;
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    const std::vector<std::string> before = entries(base);
    for (const auto& c : cases) {
        FSafeSaveResult result;
        EXPECT_EQ(saveFileSafely(c.target.string(), writeNew, FSafeSaveMode::replace, &result), c.saved)
            << c.target << " " << result.text;
        EXPECT_EQ(result.error != 0, !c.saved) << c.target;
    }
    EXPECT_EQ(contents(base / "real"), "new");
    EXPECT_TRUE(fs::is_symlink(base / "to-real"));
    EXPECT_TRUE(fs::is_directory(base / "folder"));
    EXPECT_TRUE(fs::is_empty(base / "folder"));
    EXPECT_TRUE(fs::is_fifo(base / "fifo"));
    struct stat after;
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, device.st_rdev);
    // A new node for the same device would keep st_rdev but get another inode number, hence both
    // checks.
    EXPECT_EQ(after.st_ino, device.st_ino) << "/dev/full was replaced";
    EXPECT_EQ(entries(base), before) << "no temporary is left";
}

// A temporary of the target older than this process and open nowhere is what a killed
// save left; it goes. Newer ones, open ones and those of other targets stay.
TEST(SafeSave, StaleTemporariesOfTheTargetAreRemoved)
{
    testing::TempFolder folder;
    const fs::path base(folder.path());
    auto age = [](const fs::path& file, time_t seconds) {
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec += seconds;
        times[1] = times[0];
        return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
    };
    // Names at, below and above the longest a temporary holds whole (237 bytes).
    for (const size_t length : {size_t(4), size_t(236), size_t(237), size_t(238), size_t(255)}) {
        // The x marks the end of the name. At 237 it is still in kept; at 238 the cut leaves 237
        // times s and drops it, and at 255 eighteen bytes go.
        const std::string name = std::string(length - 1, 's') + "x";
        const std::string kept = name.substr(0, std::min(length, size_t(237)));
        const fs::path target = base / name;
        const fs::path stale = base / ("." + kept + ".0123456789ab.tmp");
        const fs::path fresh = base / ("." + kept + ".00000000000f.tmp");
        const fs::path open = base / ("." + kept + ".aaaaaaaaaaaa.tmp");
        const fs::path other = base / ".other.0123456789ab.tmp";
        // Twelve characters like a real one, but x, y and z are no hexadecimal digits, so it is
        // not taken for a temporary.
        const fs::path notOurs = base / ("." + kept + ".012345678xyz.tmp");
        for (const fs::path& file : {stale, fresh, open, other, notOurs}) {
            std::ofstream(file) << "partial";
            ASSERT_TRUE(age(file, file == fresh ? 3600 : -3600)) << file;
        }
        // The descriptor belongs to this very process, so files held open by the saver itself
        // count as in use too.
        const int held = ::open(open.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        FSafeSaveResult result;
        EXPECT_TRUE(saveFileSafely(target.string(), writeNew, FSafeSaveMode::replace, &result)) << result.text;
        ::close(held);
        EXPECT_FALSE(fs::exists(stale)) << length;
        for (const fs::path& file : {fresh, open, other, notOurs})
            EXPECT_TRUE(fs::exists(file)) << length << " " << file;
        // Closed now, the held one goes on the next call.
        EXPECT_EQ(removeStaleTemporaries(target.string()), 1) << length;
        EXPECT_FALSE(fs::exists(open));
        // The names for 238 and 255 are cut to the same 237 bytes and so share their temporaries;
        // each round must leave the folder empty for the next.
        for (const fs::path& file : {target, fresh, other, notOurs})
            fs::remove(file);
        EXPECT_TRUE(fs::is_empty(base)) << length;
    }
}

}} // namespace
} // namespace lumetra
