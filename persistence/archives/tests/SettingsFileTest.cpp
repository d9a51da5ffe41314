/*
 * Exercises saving and loading settings files through callbacks that are handed an FStream,
 * checking both the returned result and what is left on disk. The fixture gives each test its own
 * folder with one file holding "old", so a kept file and a replaced one are told apart by content.
 * After a save, the tests also look for leftover files in that folder, since a save has to clean
 * up after itself whether it succeeds or is refused.
 */
#include "persistence/streams/FStream.h"
#include "persistence/archives/SettingsFile.h"

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class SettingsFileTest : public ::testing::Test {
protected:
    SettingsFileTest()
    {
        // LUMETRA_TEST_TMP moves the parent folder elsewhere; without it the folders go under
        // /tmp.
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        std::filesystem::path parent = base ? base : "/tmp";
        std::filesystem::create_directories(parent);
        std::string pattern = (parent / "settings-file-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the mutable string, and it
        // creates the folder under a name not yet in use.
        root = ::mkdtemp(pattern.data());
        target = (root / "file.bin").string();
        // The unnamed stream is destroyed at the end of this statement, so "old" is flushed and
        // the file closed before a test body runs.
        std::ofstream(target) << "old";
    }
    ~SettingsFileTest() override
    {
        // With an error_code, remove_all reports failure without throwing a filesystem error out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string contents() const
    {
        std::ifstream in(target);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Whatever besides the target the folder holds (temporary files left behind).
    std::vector<std::string> strays() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.path().string() != target)
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path root;
    std::string target;
};

// The writer succeeds only if all three bytes are accepted; the string's terminator is not
// written.
bool writeNew(FStream& stream) { return stream.write("new", 3) == 3; }

TEST_F(SettingsFileTest, ASuccessfulWriteReplacesTheFile)
{
    std::string reason = "unchanged";
    EXPECT_TRUE(saveSettingsFile(target, writeNew, &reason));
    EXPECT_EQ(contents(), "new");
    EXPECT_TRUE(strays().empty());
}

TEST_F(SettingsFileTest, OnlyTheUserMayReadAPrivateFile)
{
    // The settings store may hold a proxy's password: an old file readable by others is
    // narrowed, a new one starts so. Other files keep what they had.
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    const std::string fresh = (root / "fresh.bin").string();
    // The loop covers both cases: target exists with 0644, while fresh does not exist before the
    // save.
    for (const std::string& file : {target, fresh}) {
        ASSERT_TRUE(saveSettingsFile(file, writeNew, nullptr, true));
        EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600)) << file;
    }
    // The private save left 0600, so the wider mode is set again to show that a plain save
    // preserves it.
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    ASSERT_TRUE(saveSettingsFile(target, writeNew));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0644));
}

TEST_F(SettingsFileTest, AFailureKeepsTheOldFileAndSaysWhy)
{
    std::string reason;
    EXPECT_FALSE(saveSettingsFile(target, [](FStream&) { return false; }, &reason));
    EXPECT_EQ(contents(), "old");
    EXPECT_EQ(reason, "The data could not be written.");
    EXPECT_TRUE(strays().empty());

    // Emptied so that the message from the first failure can't satisfy the check below.
    reason.clear();
    EXPECT_FALSE(saveSettingsFile("", writeNew, &reason));
    EXPECT_FALSE(reason.empty());
}

TEST_F(SettingsFileTest, AFolderInTheFilesPlaceIsRefusedAndKept)
{
    // The file has to go first, because a folder can't be created while a regular file holds that
    // path.
    std::filesystem::remove(target);
    std::filesystem::create_directories(target);
    std::string reason;
    EXPECT_FALSE(saveSettingsFile(target, writeNew, &reason));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(reason.rfind("The file could not be created: ", 0), 0u) << reason;
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_TRUE(strays().empty());
}

TEST_F(SettingsFileTest, ANewFileNeverReplacesAnExistingOne)
{
    EXPECT_FALSE(saveNewFile(target, writeNew));
    EXPECT_EQ(contents(), "old");
    EXPECT_TRUE(strays().empty());
    const std::string fresh = (root / "fresh.bin").string();
    EXPECT_TRUE(saveNewFile(fresh, writeNew));
    EXPECT_EQ(std::filesystem::file_size(fresh), 3u);
}


// A reader sees every byte of the file and its true end, whatever the file's size against
// the blocks it is read in; a missing file or a folder is never handed to it.
TEST_F(SettingsFileTest, AReaderSeesTheWholeFileAndItsEnd)
{
    constexpr int64_t kBlock = 65536;
    // The sizes straddle the block boundary: empty, one byte, one below, exact, one above, and
    // 196613 bytes, which is three full blocks and a short fourth.
    for (const int64_t size : {int64_t(0), int64_t(1), kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 5}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // The i / 251 term keeps blocks from looking alike: i * 7 alone repeats every 256 bytes,
        // but here byte 0 is 0 and byte 65536 is 5, so a repeated or swapped block shows up.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + i / 251);
        ASSERT_TRUE(saveSettingsFile(target, [&](FStream& stream) {
            return stream.write(bytes.data(), size) == size;
        }));
        std::vector<uint8_t> read;
        int64_t end = -1;
        ASSERT_TRUE(loadSettingsFile(target, [&](FStream& stream) {
            end = stream.seek(0, kSeekFromEnd);
            // Finding the end moved the position there, so it must go back before the bytes are
            // read.
            stream.seek(0, kSeekFromStart);
            // One byte more than expected is requested, then the buffer shrinks to the count
            // actually read, so surplus data would make the comparison fail.
            read.resize(size_t(size) + 1);
            read.resize(size_t(stream.read(read.data(), size + 1)));
            return true;
        }));
        EXPECT_EQ(end, size);
        EXPECT_TRUE(read == bytes);
    }
    // Returns true so that the refusals below must come from loadSettingsFile itself and not from
    // the reader's answer.
    const auto never = [](FStream&) {
        ADD_FAILURE() << "handed to the reader";
        return true;
    };
    EXPECT_FALSE(loadSettingsFile((root / "missing.bin").string(), never));
    std::filesystem::create_directories(root / "folder.bin");
    EXPECT_FALSE(loadSettingsFile((root / "folder.bin").string(), never));
    // The target is a readable file here, so false can only be the reader's own result passed on.
    EXPECT_FALSE(loadSettingsFile(target, [](FStream&) { return false; }));
}

}} // namespace
} // namespace lumetra
