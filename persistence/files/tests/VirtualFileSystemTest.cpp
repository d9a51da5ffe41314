#include "persistence/files/FVFileSystem.h"

#include "foundation/object/FInitializer.h"
#include "persistence/archives/FResourceArchive.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

std::string readAll(FFileSystem& system, FPath& path)
{
    FStream* stream = system.openFile(&path, kOpenForReading);
    if (!stream)
        return "<none>";
    std::string out(4096, 0);
    const int64_t got = stream->read(out.data(), int64_t(out.size()));
    out.resize(size_t(got > 0 ? got : 0));
    system.closeFile(stream);
    return out;
}

std::set<std::string> listing(FFileSystem& system, FPath& folder)
{
    std::set<std::string> names;
    FFileIterator* it = system.createIterator(&folder);
    if (!it)
        return {"<none>"};
    it->reset();
    while (FPath* entry = it->next())
        EXPECT_TRUE(names.insert(entry->fullPath().text()).second) << "listed twice: " << entry->fullPath().text();
    it->release();
    return names;
}

class VirtualFileSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FInitializer::runAll(); }
    void SetUp() override
    {
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        writeFile(dir / "A/B/x/y.png", "png bytes");
        writeFile(dir / "A/B/top.txt", "top");
        fs::create_directories(dir / "A/B/empty");
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    FNPath native(const std::string& name, int16_t kind = kPathFile) const { return FNPath((dir / name).c_str(), kind); }

    TempFolder dir;
};

TEST_F(VirtualFileSystem, MapsTheRootFolderAndBack)
{
    FNPath folder = native("A/B", kPathFolder);
    FVFileSystem vfs(&folder, false);
    ASSERT_TRUE(vfs.isValid());
    FPath root("/", "", kPathFolder);
    FPath* mappedRoot = vfs.mapPath(&root);
    EXPECT_STREQ(mappedRoot->fullPath().text(), (dir / "A/B").c_str());
    EXPECT_TRUE(mappedRoot->isFolder());
    mappedRoot->release();

    FPath file("y.png", "/x/");
    FPath* mapped = vfs.mapPath(&file);
    EXPECT_STREQ(mapped->fullPath().text(), (dir / "A/B/x/y.png").c_str());
    FPath* back = vfs.unmapPath(mapped);
    EXPECT_STREQ(back->getFolder(), "/x/");
    EXPECT_STREQ(back->getName(), "y.png");
    EXPECT_TRUE(back->isFile());
    back->release();
    mapped->release();
    EXPECT_EQ(readAll(vfs, file), "png bytes");

    // No part may climb out of the root or stand still in it.
    for (FPath escape : {FPath("secret", "/../"), FPath("y.png", "/x/../x/"), FPath("..", "/"), FPath("y", "/./")}) {
        EXPECT_EQ(vfs.mapPath(&escape), nullptr) << escape.fullPath().text();
        EXPECT_FALSE(vfs.exists(&escape)) << escape.fullPath().text();
        EXPECT_EQ(vfs.openFile(&escape, kOpenForReading), nullptr) << escape.fullPath().text();
    }
}

TEST_F(VirtualFileSystem, AReadOnlyOneRefusesEveryChange)
{
    FNPath folder = native("A/B", kPathFolder);
    FVFileSystem vfs(&folder, true);
    FPath top("top.txt", "/"), other("other.txt", "/"), sub("sub", "/", kPathFolder), x("x", "/", kPathFolder);
    EXPECT_EQ(vfs.createFile(&other, kOpenForWriting), nullptr);
    EXPECT_FALSE(vfs.removeFile(&top));
    EXPECT_FALSE(vfs.renameFile(&top, "renamed.txt"));
    EXPECT_FALSE(vfs.moveFile(&top, &other, false));
    EXPECT_EQ(vfs.copyFile(&top, &other, nullptr), nullptr);
    EXPECT_FALSE(vfs.createFolder(&sub));
    EXPECT_FALSE(vfs.removeFolder(&x, true));
    EXPECT_EQ(vfs.chooseOrCreateFolder("t", &x), nullptr);
    EXPECT_EQ(vfs.chooseFolder("t", &x), nullptr);
    // Reading still works, and the disk is as it was.
    EXPECT_TRUE(vfs.exists(&top));
    EXPECT_EQ(readAll(vfs, top), "top");
    EXPECT_EQ(std::set<std::string>({"top.txt", "x", "empty"}),
              [&] {
                  std::set<std::string> names;
                  for (const auto& e : fs::directory_iterator(dir / "A/B"))
                      names.insert(e.path().filename().string());
                  return names;
              }());

    FVFileSystem writable(&folder, false);
    FPath* copied = writable.copyFile(&top, &other, nullptr);
    EXPECT_EQ(copied, &other);
    EXPECT_TRUE(writable.renameFile(&other, "renamed.txt"));
    EXPECT_TRUE(fs::exists(dir / "A/B/renamed.txt"));
    EXPECT_TRUE(writable.createFolder(&sub));
    EXPECT_TRUE(fs::is_directory(dir / "A/B/sub"));
}

TEST_F(VirtualFileSystem, ListsEveryEntryOnceAsVirtualPaths)
{
    FNPath folder = native("A/B", kPathFolder);
    FVFileSystem vfs(&folder, false);
    FPath root("/", "", kPathFolder);
    EXPECT_EQ(listing(vfs, root), (std::set<std::string>{"/top.txt", "/x", "/empty"}));
    FPath x("x", "/", kPathFolder);
    EXPECT_EQ(listing(vfs, x), (std::set<std::string>{"/x/y.png"}));
    FNPath nativeFolder = native("A/B", kPathFolder);
    for (bool folders : {false, true})
        EXPECT_EQ(vfs.countEntries(&root, folders, true),
                  FNFileSystem::getNativeFileSystem().countEntries(&nativeFolder, folders, true));
    FPath missing("nowhere", "/", kPathFolder);
    EXPECT_EQ(vfs.createIterator(&missing), nullptr);
}

TEST_F(VirtualFileSystem, MountsAResourceArchiveByItsType)
{
    FNPath source = native("A/B", kPathFolder);
    FNPath file = native("skin.brf");
    {
        FResourceArchive maker(file);
        ASSERT_TRUE(maker.createFromFolder(&source, FResourceArchive::kIncludeSubfolders, nullptr));
    }
    FVFileSystem vfs(&file, true);
    ASSERT_TRUE(vfs.isValid());
    FPath image("y.png", "/x/");
    EXPECT_EQ(readAll(vfs, image), "png bytes");
    FPath root("/", "", kPathFolder);
    EXPECT_EQ(listing(vfs, root), (std::set<std::string>{"/top.txt", "/x", "/empty"}));

    // A file of a type no handler takes, or one the handler cannot open.
    FNPath text = native("A/B/top.txt");
    EXPECT_FALSE(FVFileSystem(&text, true).isValid());
    writeFile(dir / "broken.brf", "Brevant Resource File\r\nnothing more");
    FNPath broken = native("broken.brf");
    EXPECT_FALSE(FVFileSystem(&broken, true).isValid());
    FVFileSystem none;
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.exists(&root));
}

}} // namespace
} // namespace lumetra
