/*
 * Checks how FNPath numbers a name that is already taken, where it places the standard folders and
 * how it writes a folder relative to a base. The tests work on a real temporary folder, since the
 * numbering depends on what the disk holds. The standard folder test steers FNPath through
 * process-wide environment variables and the relative path test through a static base folder, so
 * both clear their settings at the end.
 */
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::TempFolder;

std::string uniqueName(const TempFolder& dir, const std::string& name, int16_t kind = kPathFile)
{
    FNPath p((dir / name).c_str(), kind);
    // An empty name would leave only the folder and a slash in the joined path, so folder and name
    // are set apart.
    if (name.empty()) {
        p.setFolder(dir.path().c_str());
        p.setName("");
    }
    EXPECT_TRUE(p.makeUniqueName());
    return p.getName();
}

TEST(UniqueName, NumbersAfterTheSiblings)
{
    struct Case {
        std::vector<std::string> siblings;
        const char* name;
        const char* result;
    };
    // The number is one above the highest among siblings with the same stem: Take-07, Take-08 and
    // take-12 give Take-13. Letter case and extension do not matter, while Other-50 has another
    // stem. Two digits are the least width, so 99 goes on to 100. An empty name counts as
    // Untitled.
    const Case cases[] = {
        {{}, "Take.wav", "Take.wav"},
        {{"Take.wav"}, "Take.wav", "Take-01.wav"},
        {{"Untitled"}, "Untitled", "Untitled-01"},
        {{"Take-07.wav"}, "Take-07.wav", "Take-08.wav"},
        // Take-08 is taken too: one scan finds the highest number among the Take siblings.
        {{"Take-07.wav", "Take-08.wav", "take-12.aif", "Other-50.wav"}, "Take-07.wav", "Take-13.wav"},
        {{"Mix-99.wav"}, "Mix-99.wav", "Mix-100.wav"},
        {{"Mix-99.wav", "Mix-100.wav"}, "Mix-99.wav", "Mix-101.wav"},
        {{"Untitled"}, "", "Untitled-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        for (const std::string& s : c.siblings)
            dir.touch(s);
        EXPECT_EQ(uniqueName(dir, c.name), c.result);
    }
}

TEST(UniqueName, ExistingItemsThatCannotBeReadAreNotFree)
{
    TempFolder dir;
    dir.touch("Take.wav");
    ::chmod((dir / "Take.wav").c_str(), 0);
    // A dangling link is an existing item as well: writing there would follow it.
    std::filesystem::create_symlink(dir / "nowhere", dir / "Link.wav");
    // Opening the first file or following the second one's link could report both names as free;
    // the entry in the folder is what counts.
    EXPECT_EQ(uniqueName(dir, "Take.wav"), "Take-01.wav");
    EXPECT_EQ(uniqueName(dir, "Link.wav"), "Link-01.wav");
}

TEST(UniqueName, FolderPathsTestFolders)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "Set");
    EXPECT_EQ(uniqueName(dir, "Set", kPathFolder), "Set-01");
}

TEST(StandardFolders, LocationsComeFromTheXdgFolders)
{
    // Made before TMPDIR changes, because TempFolder finds its parent through temp_directory_path,
    // which reads that variable.
    TempFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("TMPDIR", dir.path().c_str(), 1);

    FNPath prefs("Settings", FNPath::kPreferencesFolder, kPathFile, nullptr, false);
    // Missing and not created: false, with the folder set so far.
    EXPECT_FALSE(prefs.setLocation(FNPath::kPreferencesFolder, nullptr, false));
    EXPECT_EQ(std::string(prefs.getFolder()), dir / "config/Lumetra/");
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));
    FNPath created("Settings", FNPath::kPreferencesFolder, kPathFile, "Keys", true);
    EXPECT_EQ(std::string(created.getFolder()), dir / "config/Lumetra/Keys/");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "config/Lumetra/Keys"));

    FNPath support("x", 0, kPathFile, nullptr, false);
    EXPECT_TRUE(support.setLocation(FNPath::kSupportFolder, nullptr, true));
    EXPECT_EQ(std::string(support.getFolder()), dir / "data/Lumetra/");

    FNPath temp("cache", FNPath::kTemporaryFolder, kPathFolder, nullptr, true);
    const std::string tempFolder = dir / ("lumetra-" + std::to_string(::getuid()));
    EXPECT_EQ(std::string(temp.getFolder()), tempFolder + "/");
    struct stat st;
    ASSERT_EQ(::stat(tempFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    FNPath root("x", FNPath::kRootFolder, kPathFile, nullptr, false);
    EXPECT_STREQ(root.getFolder(), "/");

    // An unknown code keeps the folder; an empty folder cannot be created.
    FNPath other("x", kPathFile);
    other.setFolder("");
    EXPECT_FALSE(other.setLocation(5, nullptr, true));

    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("TMPDIR");
}

TEST(RelativeFolderText, MakeRelativePathAgainstTheBase)
{
    TempFolder dir;
    FNPath probe("x", kPathFile);
    CmStr none;
    EXPECT_FALSE(probe.makeRelativePath(none)); // no base set
    std::filesystem::create_directories(dir / "a/b");
    const FNPath base((dir / "a/b").c_str(), kPathFolder);
    FNPath::setRelativeBaseFolder(&base);
    struct Case {
        std::string folder;
        const char* text;
    };
    // The tilde stands for the base a/b, not for the home folder. Inside the base the rest follows
    // it, as c/ does; outside, the step up is written as ../, so a/x/ becomes ../x/.
    const Case cases[] = {
        {dir / "a/b/", "~/"},
        {dir / "a/b/c/", "~/c/"},
        {dir / "a/", "../"},
        {dir / "a/x/", "../x/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        FNPath p("t.wav", kPathFile);
        p.setFolder(c.folder.c_str());
        CmStr out;
        EXPECT_TRUE(p.makeRelativePath(out));
        EXPECT_STREQ(out.text(), c.text);
    }
    // The base is static and outlives the test; clearing it restores the state the first check
    // above relies on.
    FNPath::setRelativeBaseFolder(nullptr);
}

}} // namespace
} // namespace lumetra
