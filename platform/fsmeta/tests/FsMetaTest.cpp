#include "platform/fsmeta/FsMeta.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::fsmeta {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

struct Scratch {
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "lumetra-fsmeta-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

std::map<std::string, EntryType> listing(const std::string& folder)
{
    std::map<std::string, EntryType> out;
    FolderListing list;
    EXPECT_TRUE(list.open(folder.c_str()));
    for (int32_t i = 0; i < list.count(); ++i)
        out.emplace(std::string(list.name(i)), list.type(i));
    return out;
}

TEST(FsMeta, ClassifiesWithoutFollowingLinks)
{
    Scratch s;
    fs::create_directory(s.path + "/sub");
    std::ofstream(s.path + "/file") << "x";
    fs::create_directory_symlink(s.path + "/sub", s.path + "/linkToFolder");
    fs::create_symlink(s.path + "/missing", s.path + "/dangling");

    EXPECT_EQ(itemKind((s.path + "/file").c_str()), ItemKind::file);
    EXPECT_EQ(itemKind((s.path + "/sub").c_str()), ItemKind::folder);
    EXPECT_EQ(itemKind((s.path + "/linkToFolder").c_str()), ItemKind::link);
    EXPECT_TRUE(exists((s.path + "/dangling").c_str()));
    EXPECT_FALSE(folderExists((s.path + "/linkToFolder").c_str()));
    EXPECT_FALSE(exists((s.path + "/nothing").c_str()));
    EXPECT_FALSE(exists(""));

    const std::map<std::string, EntryType> expected = {
        {"sub", EntryType::folder},
        {"file", EntryType::file},
        {"linkToFolder", EntryType::link},
        {"dangling", EntryType::link},
    };
    EXPECT_EQ(listing(s.path), expected);
    // Entries the directory reports as unknown are classified the same way.
    setForceUnknownEntriesForTesting(true);
    EXPECT_EQ(listing(s.path), expected);
    setForceUnknownEntriesForTesting(false);
    FolderListing none;
    EXPECT_FALSE(none.open((s.path + "/nothing").c_str()));
    EXPECT_EQ(none.count(), 0);
}

TEST(FsMeta, StatusRenameAndRemovalNeverFollowLinks)
{
    Scratch s;
    fs::create_directory(s.path + "/outside");
    std::ofstream(s.path + "/outside/keep") << "precious";
    fs::create_directories(s.path + "/tree/sub");
    std::ofstream(s.path + "/tree/sub/f") << "x";
    fs::create_directory_symlink(s.path + "/outside", s.path + "/tree/link");
    fs::create_directory_symlink(s.path + "/outside", s.path + "/linkedTree");

    ItemStatus status;
    ASSERT_TRUE(itemStatus((s.path + "/outside/keep").c_str(), status, false));
    EXPECT_EQ(status.kind, ItemKind::file);
    EXPECT_EQ(status.size, 8);
    ASSERT_TRUE(itemStatus((s.path + "/linkedTree").c_str(), status, false));
    EXPECT_EQ(status.kind, ItemKind::link);
    ASSERT_TRUE(itemStatus((s.path + "/linkedTree").c_str(), status, true));
    EXPECT_EQ(status.kind, ItemKind::folder);
    EXPECT_TRUE(folderExists((s.path + "/linkedTree").c_str(), true));
    EXPECT_FALSE(folderExists((s.path + "/linkedTree").c_str()));
    EXPECT_FALSE(itemStatus((s.path + "/none").c_str(), status, true));
    EXPECT_EQ(status.kind, ItemKind::missing);

    // Renames never replace; an injected error stands for a rename between volumes.
    std::ofstream(s.path + "/a") << "a";
    std::ofstream(s.path + "/b") << "b";
    EXPECT_EQ(renameItem((s.path + "/a").c_str(), (s.path + "/b").c_str()), EEXIST);
    setRenameErrorForTesting(EXDEV);
    EXPECT_EQ(renameItem((s.path + "/a").c_str(), (s.path + "/c").c_str()), EXDEV);
    setRenameErrorForTesting(0);
    EXPECT_EQ(renameItem((s.path + "/a").c_str(), (s.path + "/c").c_str()), 0);
    EXPECT_EQ(renameItem((s.path + "/a").c_str(), (s.path + "/d").c_str()), ENOENT);

    // The tree goes with the link inside it, but what the link points to stays; a link
    // given as the tree loses only itself.
    EXPECT_TRUE(removeTree((s.path + "/tree/").c_str()));
    EXPECT_FALSE(exists((s.path + "/tree").c_str()));
    EXPECT_TRUE(removeTree((s.path + "/linkedTree").c_str()));
    EXPECT_FALSE(exists((s.path + "/linkedTree").c_str()));
    EXPECT_TRUE(exists((s.path + "/outside/keep").c_str()));
    EXPECT_FALSE(removeTree((s.path + "/none").c_str()));

    EXPECT_EQ(makeFolder((s.path + "/m").c_str(), 0777), 0);
    EXPECT_EQ(makeFolder((s.path + "/m").c_str(), 0777), EEXIST);
    EXPECT_EQ(makeFolder((s.path + "/x/y").c_str(), 0777), ENOENT);
    EXPECT_EQ(removeItem((s.path + "/m").c_str()), 0);

    std::string volume;
    EXPECT_TRUE(volumeName(s.path.c_str(), volume));
    EXPECT_FALSE(volume.empty());
    EXPECT_FALSE(volumeName((s.path + "/none").c_str(), volume));
}

TEST(FsMeta, CreatesNestedFoldersAndReadsPrefixes)
{
    Scratch s;
    const std::string deep = s.path + "/a/b/c/";
    EXPECT_TRUE(createFolders(deep.c_str()));
    EXPECT_TRUE(folderExists((s.path + "/a/b/c").c_str()));
    EXPECT_TRUE(createFolders(deep.c_str())); // already there
    std::ofstream(s.path + "/a/f") << "hello";
    EXPECT_FALSE(createFolders((s.path + "/a/f/g").c_str())); // a file in the way
    EXPECT_FALSE(createFolders(""));

    char buffer[3];
    EXPECT_EQ(readPrefix((s.path + "/a/f").c_str(), buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "hel");
    EXPECT_EQ(readPrefix((s.path + "/none").c_str(), buffer, sizeof buffer), -1);
}

TEST(FsMeta, XdgFoldersAndAPrivateTemporaryFolder)
{
    Scratch s;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("XDG_CONFIG_HOME", (s.path + "/cfg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", s.path.c_str(), 1);
    EXPECT_EQ(configHome(), s.path + "/cfg");
    EXPECT_EQ(dataHome(), s.path + "/.local/share");

    ::setenv("TMPDIR", s.path.c_str(), 1);
    const std::string mine = s.path + "/lumetra-" + std::to_string(::getuid());
    // A folder left open to others is closed before use.
    ::mkdir(mine.c_str(), 0777);
    ::chmod(mine.c_str(), 0777);
    EXPECT_EQ(privateTempFolder(), mine);
    struct stat st;
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link planted under the name is refused.
    fs::remove(mine);
    fs::create_directory_symlink(s.path, mine);
    EXPECT_EQ(privateTempFolder(), "");

    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("TMPDIR");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_FALSE(executableFolder().empty());
}

// Whatever already holds the private temporary folder's name and is not this user's own
// real folder is refused, and left as it was.
TEST(FsMeta, APrivateTemporaryFolderNameTakenBeforeIsRefused)
{
    Scratch s;
    ::setenv("TMPDIR", s.path.c_str(), 1);
    const std::string mine = s.path + "/lumetra-" + std::to_string(::getuid());
    const std::string elsewhere = s.path + "/elsewhere";
    fs::create_directory(elsewhere);

    // A link to a folder of our own: files put there would land where the link points.
    fs::create_directory_symlink(elsewhere, mine);
    EXPECT_EQ(privateTempFolder(), "");
    EXPECT_TRUE(fs::is_symlink(mine));
    fs::remove(mine);
    // A link that points nowhere yet.
    fs::create_directory_symlink(s.path + "/not-yet", mine);
    EXPECT_EQ(privateTempFolder(), "");
    EXPECT_FALSE(fs::exists(s.path + "/not-yet"));
    fs::remove(mine);
    // A file under the name.
    std::ofstream(mine) << "x";
    EXPECT_EQ(privateTempFolder(), "");
    fs::remove(mine);
    // Another user's folder: only a superuser can make one to try.
    if (::geteuid() == 0) {
        fs::create_directory(mine);
        ASSERT_EQ(::chown(mine.c_str(), ::getuid() + 4242, ::getgid()), 0);
        ::chmod(mine.c_str(), 0777);
        EXPECT_EQ(privateTempFolder(), "");
        struct stat st;
        ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0777u); // not touched
        fs::remove(mine);
    }
    // Once the name is free the folder is made, closed to everyone else.
    EXPECT_EQ(privateTempFolder(), mine);
    struct stat st;
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unsetenv("TMPDIR");
}

}} // namespace
} // namespace lumetra::fsmeta
