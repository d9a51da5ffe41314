#include "persistence/files/FSafeSave.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FFileStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace lumetra {
namespace {

namespace fs = std::filesystem;

bool writeNew(FFileStream& stream) { return stream.write("new", 3) == 3; }

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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

} // namespace
} // namespace lumetra
