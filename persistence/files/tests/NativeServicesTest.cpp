#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FSettingsAccess.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FFileWalker.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/UFileSelector.h"
#include "platform/dialogs/Alerts.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/fsmeta/FsMeta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

FNFileSystem& native() { return FNFileSystem::getNativeFileSystem(); }

// Every item below a folder, relative to it ("a/b/" for folders).
std::set<std::string> itemsBelow(const std::string& folder)
{
    // A missing folder and an empty one both give an empty set. A test that expects nothing below
    // a folder therefore has to check separately that the folder itself is still there.
    std::set<std::string> items;
    if (!fs::exists(folder))
        return items;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string relative = fs::relative(e.path(), folder).string();
        items.insert(e.is_directory() ? relative + "/" : relative);
    }
    return items;
}

std::vector<std::string> pathsOf(CmContainer& list)
{
    std::vector<std::string> out;
    // The caller owns the iterator and deletes it after the loop. Elements are cast without a
    // check, so the list may hold nothing but FNPath objects.
    CmIterator* it = list.newIterator();
    while (CmObject* element = it->next())
        out.push_back(static_cast<FNPath*>(element)->nativePath());
    delete it;
    return out;
}

// Shared setup for the tests here. The folder and the scripted dialogs are members, so they
// outlive TearDown, which unhooks the dialog backend before the object it points to is destroyed.
class NativeServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        dialogs::setBackend(&scripted);
    }
    void TearDown() override
    {
        // Settings, volumes and fork stores are installed from locals of a test body, which are
        // gone by now. Clearing the hooks here also covers a test that left early through a failed
        // ASSERT, because TearDown still runs then.
        dialogs::setBackend(nullptr);
        FSettingsAccess::install(nullptr);
        fsmeta::setVolumesForTesting(nullptr);
        fsmeta::setForkStore(nullptr);
        FNFileSystem::setRunLoopStep(nullptr);
        FNFileSystem::resetNativeFileSystemForTesting();
        FNFileSystem::getDialogFolder() = FNPath(kPathFolder);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("TMPDIR");
    }
    FNPath path(const std::string& name, int16_t kind = kPathFile) const { return FNPath((dir / name).c_str(), kind); }

    TempFolder dir;
    dialogs::ScriptedDialogs scripted;
};

// The walk's order, worked out from the listings themselves: a folder's entries, then its
// sub-folders' walks, the one listed last first.
void expectedWalk(const FNPath& folder, std::vector<std::string>& out)
{
    // Sub-folders are collected while listing and visited only afterwards, so all entries of a
    // folder come before anything deeper. If R lists S1, S2, S3, the walks that follow are S3, S2,
    // S1.
    std::vector<FNPath> subfolders;
    FNFileIterator listing(const_cast<FNPath*>(&folder));
    while (FPath* entry = listing.next()) {
        out.push_back(static_cast<FNPath*>(entry)->nativePath());
        if (entry->isFolder())
            subfolders.emplace_back(*static_cast<FNPath*>(entry));
    }
    for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub)
        expectedWalk(*sub, out);
}

TEST_F(NativeServices, WalksDepthFirstListingTheLastSubfolderFirst)
{
    for (const char* file : {"R/a", "R/b", "R/S1/x", "R/S2/y", "R/S2/T/z", "R/S3/w", "elsewhere/hidden"})
        writeFile(dir / file, "1");
    fs::create_symlink(dir / "elsewhere", dir / "R/link");
    FNPath root = path("R", kPathFolder);
    std::vector<std::string> expected;
    expectedWalk(root, expected);
    // Six files (a, b, x, y, z, w) and four folders (S1, S2, T, S3) make ten; R itself and the
    // link are not counted. The fixed number matters because the expected order comes from the
    // file system's own listings, and two equally empty walks would otherwise agree.
    ASSERT_EQ(expected.size(), 10u);

    FFileWalker walker(new FNPath(root));
    std::vector<std::string> walked;
    while (FPath* entry = walker.next())
        walked.push_back(static_cast<FNPath*>(entry)->nativePath());
    EXPECT_EQ(walked, expected);
    // The link is neither answered nor followed.
    for (const std::string& item : walked)
        EXPECT_EQ(item.find("link"), std::string::npos) << item;

    // After a reset the same walker must start over and answer all ten entries again, not just
    // report its end.
    walker.reset();
    int32_t again = 0;
    while (walker.next())
        ++again;
    EXPECT_EQ(again, 10);
}

TEST_F(NativeServices, RemovesEmptySubfoldersButKeepsThePathToAFile)
{
    for (const char* folder : {"A/e1/e2", "A/e3", "B/keep/deeper/empty", "B/gone/x"})
        fs::create_directories(dir / folder);
    writeFile(dir / "B/keep/deeper/file.txt", "f");
    FNPath a = path("A", kPathFolder), b = path("B", kPathFolder);
    // e1 becomes empty only once e2 is gone, so the sweep has to work from the bottom up. The
    // result tells whether the folder ended up empty: true for A, false for B, where file.txt
    // keeps its two parent folders alive. The folder passed in is never removed itself.
    EXPECT_TRUE(native().removeEmptySubfolders(&a));
    EXPECT_EQ(itemsBelow(dir / "A"), std::set<std::string>{});
    EXPECT_TRUE(fs::is_directory(dir / "A"));
    EXPECT_TRUE(native().isFolderEmpty(&a));
    EXPECT_FALSE(native().removeEmptySubfolders(&b));
    EXPECT_EQ(itemsBelow(dir / "B"), (std::set<std::string>{"keep/", "keep/deeper/", "keep/deeper/file.txt"}));
    EXPECT_FALSE(native().isFolderEmpty(&b));
}

// The exclusive copy: the same bytes at sizes around its slices, never over an existing
// file, and nothing left behind when cancelled or when the source is no plain file.
TEST_F(NativeServices, CopiesExclusivelyWithoutEverOverwriting)
{
    constexpr size_t kSlice = size_t(8) << 20;
    for (size_t size : {size_t(0), size_t(1), size_t(65535), kSlice - 1, kSlice, kSlice + 1}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // Since 131 is odd, the pattern runs through all 256 byte values before repeating (7, 138,
        // 13, ...). Bytes that are lost or shifted by less than 256 places therefore show up in
        // the comparison.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char(i * 131 + 7);
        writeFile(dir / "source.bin", bytes);
        // The copy from the previous size must go first, since an exclusive copy refuses an
        // existing target. On the first pass there is nothing to remove, which fs::remove accepts.
        fs::remove(dir / "copy.bin");
        FNPath from = path("source.bin", kPathFile), to = path("copy.bin", kPathFile);
        ProgressForwarder progress;
        ASSERT_TRUE(native().copyFileExclusive(&from, &to, &progress));
        EXPECT_EQ(readFile(dir / "copy.bin"), bytes);
        EXPECT_EQ(progress.getNesting(), 0) << "begun and ended";
    }
    // An existing target stays as it is.
    writeFile(dir / "taken.bin", "mine");
    FNPath from = path("source.bin", kPathFile), taken = path("taken.bin", kPathFile);
    EXPECT_FALSE(native().copyFileExclusive(&from, &taken, nullptr));
    EXPECT_EQ(readFile(dir / "taken.bin"), "mine");
    // A folder or a missing file is no source; a cancelled copy removes its target.
    fs::create_directories(dir / "folder");
    // The folder is deliberately given the file kind, so the refusal has to come from what is on
    // disk and not from the kind the path claims. out.bin is the shared target of all the failing
    // copies, so it must not exist after any of them.
    FNPath folder = path("folder", kPathFile), missing = path("missing.bin", kPathFile), out = path("out.bin", kPathFile);
    EXPECT_FALSE(native().copyFileExclusive(&folder, &out, nullptr));
    EXPECT_FALSE(native().copyFileExclusive(&missing, &out, nullptr));
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
    struct Cancelling : ProgressForwarder {
        void setPosition(int32_t value) override
        {
            // The value is passed on first, then the abort flag is raised at the first position
            // above zero. A report of 0 lets the copy carry on, so the cancel falls after the
            // start. The source is still the last one of the loop, 8388609 bytes long.
            ProgressForwarder::setPosition(value);
            if (value > 0 && abortFlag_)
                *abortFlag_ = 1;
        }
    } cancelling;
    EXPECT_FALSE(native().copyFileExclusive(&from, &out, &cancelling));
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
    // removeEmptyFolders is the sub-folder sweep.
    fs::create_directories(dir / "sweep/a/b");
    FNPath sweep = path("sweep", kPathFolder);
    EXPECT_TRUE(native().removeEmptyFolders(&sweep));
    EXPECT_TRUE(native().isFolderEmpty(&sweep));
}

TEST_F(NativeServices, FormatsSizes)
{
    // Units 1, 2 and 4 force Bytes, KB and MB, while 0 picks by size: 1000 stays in Bytes, 1234 /
    // 1024 gives 1.205 KB, and 3145728 / 1024 / 1024 gives 3.000 MB. KB and MB divide by 1024, but
    // the byte rows only set a point before the last three digits, so 1536 reads 1.536. An empty
    // file yields no text.
    struct Case {
        int64_t bytes;
        int32_t unit;
        const char* text; // null: no text
    } cases[] = {
        {1536, 2, "1.500 KB"},       {1536, 1, "1.536 Bytes"},   {0, 2, nullptr},
        {3145728, 0, "3.000 MB"},    {3145728, 2, "3072.000 KB"}, {3145728, 4, "3.000 MB"},
        {1234, 0, "1.205 KB"},       {1000, 0, "1.000 Bytes"},
    };
    for (const Case& c : cases) {
        const std::string name = dir / ("size-" + std::to_string(c.bytes));
        // The temporary stream creates the file, or empties the one left by an earlier case of the
        // same size, before resize_file gets the name. Nothing is written to it, so closing it at
        // the end of the statement leaves the new size alone.
        fs::resize_file((std::ofstream(name), name), uintmax_t(c.bytes));
        FNPath file(name.c_str(), kPathFile);
        // The preset text shows that a refused call leaves the caller's string as it was.
        CmStr text("untouched");
        EXPECT_EQ(native().formatSize(&file, text, c.unit), c.text != nullptr) << c.bytes << " unit " << c.unit;
        EXPECT_STREQ(text.text(), c.text ? c.text : "untouched") << c.bytes << " unit " << c.unit;
    }
    FNPath missing = path("missing");
    CmStr text;
    EXPECT_FALSE(native().formatSize(&missing, text, 0));
}

TEST_F(NativeServices, CopiesFolderContentsToADepthAndFolderStructures)
{
    // Each file holds its own relative path as its content, so reading a copy back shows that the
    // right file arrived there.
    for (const char* file : {"src/top.txt", "src/one/mid.txt", "src/one/two/low.txt"})
        writeFile(dir / file, file);
    FNPath source = path("src", kPathFolder);
    // Depth counts the folder levels below the source: 0 copies only its direct files, 1 adds one/
    // with its files but not one/two/, and -1 goes all the way down.
    struct Case {
        int32_t depth;
        std::set<std::string> items;
    } cases[] = {
        {0, {"top.txt"}},
        {1, {"top.txt", "one/", "one/mid.txt"}},
        {-1, {"top.txt", "one/", "one/mid.txt", "one/two/", "one/two/low.txt"}},
    };
    for (const Case& c : cases) {
        const std::string name = "copy" + std::to_string(c.depth);
        fs::create_directories(dir / name);
        FNPath target = path(name, kPathFolder);
        native().copyFolderContents(&source, &target, c.depth);
        EXPECT_EQ(itemsBelow(dir / name), c.items) << c.depth;
    }
    EXPECT_EQ(readFile(dir / "copy-1/one/two/low.txt"), "src/one/two/low.txt");

    // The target does not exist yet, so the call has to create it. Only folders are repeated;
    // top.txt, mid.txt and low.txt must not appear.
    FNPath shape = path("shape", kPathFolder);
    EXPECT_TRUE(native().copyFolderStructure(&source, &shape));
    EXPECT_EQ(itemsBelow(dir / "shape"), (std::set<std::string>{"one/", "one/two/"}));
    // A target inside the source is not copied into itself.
    FNPath within = path("src/one/mirror", kPathFolder);
    EXPECT_TRUE(native().copyFolderStructure(&source, &within));
    EXPECT_EQ(itemsBelow(dir / "src/one/mirror"), (std::set<std::string>{"one/", "one/two/"}));
}

TEST_F(NativeServices, FindsItemsByNameFolderByFolder)
{
    for (const char* file : {"tree/take.wav", "tree/a/take.wav", "tree/a/b/take.wav", "tree/c/other.wav"})
        writeFile(dir / file, "x");
    // The step hook is a lambda without captures, so the counter is static to be reachable from
    // it. It is set to zero separately because a static keeps its value if the test runs more than
    // once in a process.
    static int steps;
    steps = 0;
    FNFileSystem::setRunLoopStep([] { ++steps; });
    CmLinkedList found;
    found.setOwnershipMode(CmContainer::kModeOwned);
    FNPath tree = path("tree", kPathFolder);
    native().findByName("take.wav", &tree, found);
    std::vector<std::string> paths = pathsOf(found);
    // Sorting takes the search order out of the comparison; only the set of hits counts here. The
    // four steps below stand for tree, a, b and c.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "tree/a/b/take.wav", dir / "tree/a/take.wav", dir / "tree/take.wav"}));
    EXPECT_EQ(steps, 4); // one per folder searched
}

TEST_F(NativeServices, MovesToTheTrashAndRetypes)
{
    writeFile(dir / "junk.txt", "junk");
    writeFile(dir / "again/junk.txt", "second");
    FNPath junk = path("junk.txt"), second = path("again/junk.txt");
    EXPECT_TRUE(native().moveToTrash(&junk));
    EXPECT_TRUE(native().moveToTrash(&second));
    EXPECT_FALSE(fs::exists(dir / "junk.txt"));
    EXPECT_EQ(readFile(dir / "data/Trash/files/junk.txt"), "junk");
    // Both files are called junk.txt, so the second one gets a numbered name in the trash and the
    // first one's content survives. The trash sits under data because SetUp points XDG_DATA_HOME
    // there.
    EXPECT_EQ(readFile(dir / "data/Trash/files/junk.txt.2"), "second");
    const std::string info = readFile(dir / "data/Trash/info/junk.txt.trashinfo");
    // rfind with position 0 tests only the beginning of the text. The deletion time differs on
    // every run, so the comparison stops just before it.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (dir / "junk.txt") + "\nDeletionDate=", 0), 0u) << info;
    FNPath missing = path("missing");
    EXPECT_FALSE(native().moveToTrash(&missing));

    writeFile(dir / "sound.aif", "data");
    FNPath sound = path("sound.aif");
    // Retyping swaps the extension on disk and in the path object passed in, so sound names the
    // renamed file afterwards.
    EXPECT_TRUE(native().retypeFile(&sound, FFileType("Wave File", "WAVE", "wav")));
    EXPECT_STREQ(sound.getName(), "sound.wav");
    EXPECT_EQ(readFile(dir / "sound.wav"), "data");
    EXPECT_FALSE(fs::exists(dir / "sound.aif"));
}

TEST_F(NativeServices, ListsVolumesByKind)
{
    const std::vector<fsmeta::Volume> volumes = {{"/", fsmeta::VolumeKind::local},
                                                 {dir / "stick", fsmeta::VolumeKind::removable},
                                                 {dir / "share", fsmeta::VolumeKind::network}};
    fsmeta::setVolumesForTesting(&volumes);
    // The mask is a sum of kind bits: 2 for local, 4 for removable, 32 for network. 62 is 2 + 4 +
    // 8 + 16 + 32 and so lists every volume, while 8 matches none of the three and leaves the list
    // empty.
    struct Case {
        int32_t mask;
        std::vector<std::string> roots;
    } cases[] = {
        {62, {"/", dir / "stick", dir / "share"}},
        {2, {"/"}},
        {4 | 32, {dir / "stick", dir / "share"}},
        {8, {}},
    };
    for (const Case& c : cases) {
        CmLinkedList roots;
        roots.setOwnershipMode(CmContainer::kModeOwned);
        native().listVolumes(roots, c.mask);
        EXPECT_EQ(pathsOf(roots), c.roots) << c.mask;
    }
    // All three paths lie below "/", so the kind has to come from the deepest root that contains
    // the path: stick gives 4, share gives 32, and x falls back to 2. None of these items exists
    // on disk yet.
    FNPath onStick = path("stick/take.wav"), onShare = path("share/x"), local = path("x");
    EXPECT_EQ(native().getVolumeKind(&onStick), 4);
    EXPECT_EQ(native().getVolumeKind(&onShare), 32);
    EXPECT_EQ(native().getVolumeKind(&local), 2);
    EXPECT_STREQ(native().getVolumeKindName(8), "Compact Disc");
    EXPECT_STREQ(native().getVolumeKindName(32), "Network Drive");
    EXPECT_EQ(native().getVolumeKindName(16), nullptr);

    fs::create_directories(dir / "stick");
    // Built from a kind mask instead of a folder, the walker covers the volumes of that kind, here
    // just stick. Counting the hits also shows that the song is not answered twice.
    FFileWalker walker(4);
    writeFile(dir / "stick/song.wav", "s");
    int32_t seen = 0;
    while (FPath* entry = walker.next())
        seen += std::string(entry->getName()) == "song.wav";
    EXPECT_EQ(seen, 1);

    // The root folder is "/" even for a path on the removable volume. The caller receives a
    // reference and has to release it.
    FPath* root = native().getRootFolder(&onStick);
    EXPECT_STREQ(root->fullPath().text(), "/");
    root->release();
    // The second value starts at 99 so that the check for 0 proves it was written.
    uint64_t freeBytes = 0, second = 99;
    FNPath here(dir.path().c_str(), kPathFolder);
    EXPECT_TRUE(native().getVolumeSpace(&here, freeBytes, &second));
    EXPECT_GT(freeBytes, 0u);
    EXPECT_EQ(second, 0u);
    FNPath nowhere("/no/such/volume/here", kPathFile);
    // On failure the free space is still overwritten, with 2147483647, the largest signed 32-bit
    // value. A caller has to go by the return value, since the number alone looks like plenty of
    // room. The second output may be null.
    EXPECT_FALSE(native().getVolumeSpace(&nowhere, freeBytes, nullptr));
    EXPECT_EQ(freeBytes, 2147483647u);
}

TEST_F(NativeServices, ResolvesLinkChains)
{
    writeFile(dir / "real/file.txt", "r");
    fs::create_symlink(dir / "real/file.txt", dir / "first");
    fs::create_symlink(dir / "first", dir / "second");
    FNPath link = path("second");
    EXPECT_TRUE(native().resolveAlias(&link));
    // The chain second, first, real/file.txt is followed to its end. The comparison uses the
    // canonical path because the temporary folder may itself be reached through a link. For a
    // plain file the answer is false, as there is nothing to resolve.
    EXPECT_EQ(link.nativePath(), fs::canonical(dir / "real/file.txt").string());
    FNPath plain = path("real/file.txt");
    EXPECT_FALSE(native().resolveAlias(&plain));
}

// Raises the abort flag once the reported position reaches cancelAt. A negative cancelAt, the
// default, never cancels, so the same object can serve a full copy first and a cancelled one
// later.
class CancellingProgress : public ProgressForwarder {
public:
    void setPosition(int32_t value) override
    {
        ProgressForwarder::setPosition(value);
        if (cancelAt >= 0 && value >= cancelAt && abortFlag_)
            *abortFlag_ = 1;
    }
    int32_t cancelAt = -1;
};

TEST_F(NativeServices, CopiesResourceForksInBlocks)
{
    fsmeta::MemoryForkStore forks;
    fsmeta::setForkStore(&forks);
    writeFile(dir / "a", "data");
    writeFile(dir / "b", "");
    FNPath a = path("a"), b = path("b"), c = path("c");
    // 200000 is no multiple of 65536: three such blocks make 196608 and leave 3392 bytes. The full
    // copy therefore cannot consist of whole 64 KB blocks alone.
    std::vector<uint8_t>& fork = forks.fork(a.nativePath());
    for (int i = 0; i < 200000; ++i)
        fork.push_back(uint8_t(i * 7));

    CancellingProgress progress;
    EXPECT_TRUE(native().copyResourceFork(&a, &b, &progress));
    EXPECT_EQ(forks.fork(b.nativePath()), fork);
    EXPECT_EQ(progress.getMaximum(), 200000);
    EXPECT_EQ(progress.getPosition(), 200000);
    EXPECT_EQ(progress.getNesting(), 0);

    progress.cancelAt = 65536;
    EXPECT_FALSE(native().copyResourceFork(&a, &b, &progress));
    // The store now fails halfway through the 200000 bytes, and the copy must report that even
    // without a progress object. The limit is lifted again with -1 before the remaining copies.
    forks.failAfter(100000);
    EXPECT_FALSE(native().copyResourceFork(&a, &b, nullptr));
    forks.failAfter(-1);
    // A target that cannot take a fork: nothing to do.
    EXPECT_TRUE(native().copyResourceFork(&a, &c, nullptr));
    // The native copy carries the fork along.
    FPath* copied = native().copyFile(&a, &c, nullptr);
    // copyFile answers the very target object it was given, not a new one, so there is nothing to
    // release here.
    EXPECT_EQ(copied, &c);
    EXPECT_EQ(forks.fork(c.nativePath()), fork);
}

TEST_F(NativeServices, FolderDialogsCreateOrRefuseWhatWasChosen)
{
    FNPath start = path("start", kPathFolder);
    scripted.choose({dir / "not-there"});
    // chooseFolder refuses a folder that does not exist, whereas chooseOrCreateFolder below makes
    // it, including the missing parent. A successful choice also moves the starting path to the
    // chosen folder.
    EXPECT_EQ(native().chooseFolder("Pick", &start), nullptr);
    EXPECT_EQ(scripted.requests().back().mode, dialogs::DialogMode::chooseFolder);
    EXPECT_EQ(scripted.requests().back().startFolder, dir / "start");

    scripted.choose({dir / "made/here"});
    FPath* chosen = native().chooseOrCreateFolder("Make", &start);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(fs::is_directory(dir / "made/here"));
    EXPECT_EQ(static_cast<FNPath*>(chosen)->nativePath(), dir / "made/here");
    EXPECT_EQ(start.nativePath(), dir / "made/here");
    chosen->release();

    // Without a starting path the default folder starts the dialog and follows it.
    native().getDefaultFolder() = path("made", kPathFolder);
    scripted.choose({dir / "made/here"});
    chosen = native().chooseFolder("Pick", nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(scripted.requests().back().startFolder, dir / "made");
    EXPECT_EQ(native().getDefaultFolder().nativePath(), dir / "made/here");
    chosen->release();

    scripted.cancel();
    EXPECT_EQ(native().chooseOrCreateFolder("Make", &start), nullptr);
}

// The part of the settings store that remembered folders use, kept in memory.
class MemorySettings : public FSettingsAccess {
public:
    bool setString(const char* section, const char* name, const char* text) override
    {
        entries[{section, name}] = text;
        return true;
    }
    // The pointer returned refers to text inside the map, so it is good only until that entry is
    // set again. An unknown name gives null, which is how a type without a remembered folder is
    // told apart.
    const char* getString(const char* section, const char* name) override
    {
        auto it = entries.find({section, name});
        return it == entries.end() ? nullptr : it->second.c_str();
    }
    void addLoadHook(void (*)()) override {}
    void addSaveHook(void (*)()) override {}

    // Looking up a key that is not there adds an empty entry, after which getString answers an
    // empty text instead of null for it. Ask only for keys that should have been stored already.
    std::string remembered(const std::string& key) { return entries[{"Default Paths", key}]; }

    std::map<std::pair<std::string, std::string>, std::string> entries;
};

TEST_F(NativeServices, FileDialogsWithoutAStartRememberTheFolderOfTheirType)
{
    MemorySettings settings;
    FSettingsAccess::install(&settings);
    const std::string key = "Default Path for \".wav\" Files";
    // The folder is stored without its trailing slash. This has to happen before the first dialog,
    // which is expected to start there.
    FNPath(((dir / "sounds") + "/").c_str(), kPathFolder).storeAsDefault(key.c_str());
    ASSERT_EQ(settings.remembered(key), dir / "sounds");

    CmLinkedList types;
    // The types live on the stack, so the list must not own them; no owning mode is set here,
    // unlike in the tests that add types made with new.
    FFileType aiff("AIFF File", "AIFF", "aif"), wav("Wave File", "WAVE", "wav");
    types.add(&aiff);
    types.add(&wav);
    scripted.choose({dir / "x/y/take.wav"});
    // Index 1 selects the wave type, and with no starting path its extension decides which
    // remembered folder opens. Choosing x/y/take.wav then updates both the entry for .wav and the
    // common dialog folder to x/y.
    FPath* chosen = native().chooseFile("Open", &types, 1, nullptr, nullptr, 0, 0);
    ASSERT_NE(chosen, nullptr);
    chosen->release();
    EXPECT_EQ(scripted.requests().back().startFolder, dir / "sounds");
    EXPECT_EQ(settings.remembered(key), dir / "x/y");
    EXPECT_EQ(FNFileSystem::getDialogFolder().nativePath(), dir / "x/y");

    // A type without a remembered folder starts in the dialog folder; the next wave
    // dialog starts where the last one ended.
    scripted.choose({dir / "a/b/loop.aif"});
    chosen = native().chooseSaveFile("Save", &types, 0, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(chosen, nullptr);
    chosen->release();
    EXPECT_EQ(scripted.requests().back().startFolder, dir / "x/y");
    EXPECT_EQ(settings.remembered("Default Path for \".aif\" Files"), dir / "a/b");
    scripted.cancel();
    EXPECT_EQ(native().chooseFile("Open", &types, 1, nullptr, nullptr, 0, 0), nullptr);
    // The save in between ended in a/b, yet this dialog still starts in x/y, because folders are
    // remembered per extension.
    EXPECT_EQ(scripted.requests().back().startFolder, dir / "x/y");
    // With a starting path nothing is remembered.
    FNPath start = path("given", kPathFolder);
    scripted.choose({dir / "elsewhere/take.wav"});
    chosen = native().chooseFile("Open", &types, 1, &start, nullptr, 0, 0);
    ASSERT_NE(chosen, nullptr);
    chosen->release();
    EXPECT_EQ(settings.remembered(key), dir / "x/y");
}

TEST_F(NativeServices, FileDialogsAnswerTheirChoiceAndMoveTheStart)
{
    CmLinkedList types;
    types.setOwnershipMode(CmContainer::kModeOwned);
    types.add(new FFileType("AIFF File", "AIFF", "aif", "aiff"));
    types.add(new FFileType("Wave File", "WAVE", "wav"));

    FNPath start = path("in/", kPathFolder);
    scripted.choose({dir / "x/y/take.wav"});
    FPath* chosen = native().chooseFile("Open", &types, 1, &start, nullptr, 0, 7);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(static_cast<FNPath*>(chosen)->nativePath(), dir / "x/y/take.wav");
    chosen->release();
    // The starting path becomes the folder of the chosen file, not the file itself, and so serves
    // as the start of the next dialog.
    EXPECT_EQ(start.nativePath(), dir / "x/y");
    // This refers to an element of the recorded list, so it is read completely before another
    // dialog adds a request.
    const dialogs::DialogRequest& request = scripted.requests().back();
    EXPECT_EQ(request.mode, dialogs::DialogMode::openFile);
    EXPECT_EQ(request.title, "Open");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"aif", "aiff"}));
    EXPECT_EQ(request.filters[1].description, "Wave File");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.option, 7);
    EXPECT_FALSE(request.hasExtension);
    // The list handed in no longer owns its types.
    EXPECT_EQ(types.getOwnershipMode(), CmContainer::kModeNone);
    // The dialog call switched the list's ownership off. It is switched on again after each call
    // that takes the list, so that the types made with new are still freed with it.
    types.setOwnershipMode(CmContainer::kModeOwned);

    scripted.choose({dir / "m/1.wav", dir / "m/2.wav"});
    CmLinkedList result;
    result.setOwnershipMode(CmContainer::kModeOwned);
    EXPECT_EQ(native().chooseFiles("Several", result, &types, 0, &start, nullptr, 0, 0), 2);
    EXPECT_EQ(pathsOf(result), (std::vector<std::string>{dir / "m/1.wav", dir / "m/2.wav"}));
    types.setOwnershipMode(CmContainer::kModeOwned);

    FNPath proposal = path("out/mix.aif");
    CmString extension("extra");
    int16_t chosenType = -1;
    // The second argument is the type picked in the dialog. It differs from the initial index 0,
    // so chosenType can become 1 only by taking over the user's pick.
    scripted.choose({dir / "out/mix.wav"}, 1);
    chosen = native().chooseSaveFile("Save", &types, 0, &proposal, &chosenType, &extension, 3, 0);
    ASSERT_NE(chosen, nullptr);
    chosen->release();
    EXPECT_EQ(chosenType, 1);
    // The proposed name hides its extension.
    EXPECT_EQ(scripted.requests().back().startName, "mix");
    EXPECT_EQ(scripted.requests().back().startFolder, dir / "out");
    EXPECT_TRUE(scripted.requests().back().hasExtension);
    EXPECT_EQ(scripted.requests().back().extensionValue, 3);
    types.setOwnershipMode(CmContainer::kModeOwned);

    scripted.cancel();
    // The single-type variants build their own filter list, which is why exactly one filter is
    // recorded and the types list plays no part.
    EXPECT_EQ(native().chooseFileOfType("Open", FFileType("Wave File", "WAVE", "wav"), &start, nullptr, 0), nullptr);
    EXPECT_EQ(scripted.requests().back().filters.size(), 1u);
    scripted.choose({dir / "s/new.wav"});
    chosen = native().chooseSaveFileOfType("Save", FFileType("Wave File", "WAVE", "wav"), &start, nullptr, 0, 0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(static_cast<FNPath*>(chosen)->nativePath(), dir / "s/new.wav");
    chosen->release();
}

TEST_F(NativeServices, SavedNamesWithoutExtensionTakeTheChosenTypesAndAskBeforeReplacing)
{
    CmLinkedList types;
    types.setOwnershipMode(CmContainer::kModeOwned);
    types.add(new FFileType("AIFF File", "AIFF", "aif"));
    types.add(new FFileType("Wave File", "WAVE", "wav"));
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);

    struct Case {
        const char* typed;
        int16_t flag;
        bool exists;      // the completed name is taken already
        int32_t answer;   // the replace question's button (0: not asked)
        const char* kept; // null: nothing chosen
    };
    const Case cases[] = {
        {"mix", 1, false, 0, "mix.wav"},
        {"mix.aif", 1, false, 0, "mix.aif"}, // an extension of its own stays
        {"mix", 0, false, 0, "mix"},          // the flag clear: taken as typed
        {"taken", 1, true, 1, "taken.wav"},  // "Replace"
        {"taken", 1, true, 2, nullptr},      // "Cancel"
    };
    const std::string save = dir / "save";
    std::filesystem::create_directories(save);
    std::ofstream(save + "/taken.wav") << "x";
    for (const Case& c : cases) {
        // The flag is static and shared by all selectors, so each case sets it and the test puts
        // it back to 1 at the end.
        UFileSelector::setHideFileExtension(c.flag);
        alerts.clear();
        // An answer is queued only where the question is expected. Together with the count of
        // records below, this shows that a free name or a complete one is accepted without asking.
        if (c.answer)
            alerts.answer(c.answer);
        // The pick of type 1 overrides the selector's initial type 0, so "mix" becomes mix.wav and
        // not mix.aif. For "taken" the name is completed first and then looked up, so the question
        // names taken.wav although no extension was typed.
        scripted.choose({save + "/" + c.typed}, 1);
        UFileSelector selector(UFileSelector::kSaveFile, "Save", &types, 0, nullptr);
        const int32_t count = selector.run();
        if (!c.kept) {
            EXPECT_EQ(count, 0) << c.typed;
        } else {
            ASSERT_EQ(count, 1) << c.typed;
            EXPECT_EQ(selector.getPath(0)->nativePath(), save + "/" + c.kept) << c.typed;
        }
        ASSERT_EQ(alerts.records().size(), c.answer ? 1u : 0u) << c.typed;
        if (c.answer) {
            EXPECT_EQ(alerts.records()[0].request.message, "Do you want to replace taken.wav?");
        }
    }
    UFileSelector::setHideFileExtension(1);
    // The alert backend is a local of this test and TearDown does not reset it, so it is taken out
    // here.
    dialogs::setAlertBackend(nullptr);
}

}} // namespace
} // namespace lumetra
