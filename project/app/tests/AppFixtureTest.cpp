// The fixture's demo project, made once a process: each later case gets, at the same path, the
// files a fresh making gives, with their times, and nothing an earlier case wrote.
#include "project/app/tests/AppFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lumetra::testing {
namespace {

namespace fs = std::filesystem;

// Every entry below the folder, by its path there, with its modification time.
std::map<std::string, fs::file_time_type> timesBelow(const fs::path& folder)
{
    std::map<std::string, fs::file_time_type> times;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        times[fs::relative(entry.path(), folder).string()] = entry.last_write_time();
    return times;
}

// A folder of the test's own beside the cases' folders, for copies made aside.
class Aside {
public:
    Aside()
    {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        const fs::path parent = base && *base ? base : "/tmp";
        fs::create_directories(parent);
        std::string pattern = (parent / "aside-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    ~Aside()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A copy of the tree here, its times kept; its path.
    fs::path keep(const fs::path& tree, const std::string& name) const
    {
        EXPECT_EQ(runCommand("cp -a " + quoted(tree) + " " + quoted(folder_ / name)), 0);
        return folder_ / name;
    }

    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// The plug-in scans' shared caches filled, as a run's first making fills them.
// The plug-in scans' caches of this test alone: the tree's tests share one cache folder, which
// other test processes write while this one runs, and what a making finds there is one of its
// inputs.
class PrivateScanCaches {
public:
    PrivateScanCaches()
    {
        if (const char* caches = std::getenv("XDG_CACHE_HOME"))
            shared_ = caches;
        ::setenv("XDG_CACHE_HOME", (aside_.folder() / "cache").c_str(), 1);
    }
    ~PrivateScanCaches()
    {
        if (shared_)
            ::setenv("XDG_CACHE_HOME", shared_->c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
    }

private:
    Aside aside_;
    std::optional<std::string> shared_;
};

void fillScanCaches()
{
    const AppFolders folders;
    ASSERT_FALSE(makeFreshDemoProject(folders.root() / "filling").empty());
}

// What `diff -r` finds between two trees; empty when they hold the same files, byte for byte.
std::string differences(const fs::path& a, const fs::path& b)
{
    return commandOutput("diff -r " + quoted(a) + " " + quoted(b) + " 2>&1");
}

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The fixture's folder lies where the earlier case's did, emptied; the demo made there before
// comes back as that making left it (the project, its audio and MIDI inputs, the settings it
// wrote and every time), without what the earlier case changed, added or removed; a fresh
// making at the same path gives the same files byte for byte.
TEST(AppFixtureDemo, ALaterCaseGetsWhatAFreshMakingGivesAtTheSamePathAndNothingAnEarlierCaseWrote)
{
    const PrivateScanCaches caches;
    fillScanCaches();
    const Aside aside;
    fs::path root, made, restored;
    std::map<std::string, fs::file_time_type> madeTimes;
    {
        const AppFolders first;
        root = first.root();
        const fs::path demo = root / "fixture-demo";
        ASSERT_EQ(makeDemoProject(demo), (demo / "Demo" / "Demo.lpr").string());
        for (const char* input : {"sine.wav", "bar.mid", "Demo/Demo.lpr"})
            EXPECT_TRUE(fs::is_regular_file(demo / input)) << input;
        made = aside.keep(demo, "made");
        madeTimes = timesBelow(demo);
        // What a case does to its demo and its folders.
        write(demo / "Demo" / "Demo.lpr", "changed");
        fs::remove(demo / "sine.wav");
        write(demo / "Demo" / "Audio" / "take.wav", "take");
        write(demo / "config" / "Lumetra" / "left.txt", "left");
        write(root / "config" / "Lumetra" / "Defaults.xml", "left");
        write(root / "tmp" / "left", "left");
    }
    {
        const AppFolders second;
        ASSERT_EQ(second.root(), root);
        EXPECT_FALSE(fs::exists(root / "fixture-demo"));
        EXPECT_FALSE(fs::exists(root / "config" / "Lumetra"));
        EXPECT_FALSE(fs::exists(root / "tmp" / "left"));
        const fs::path demo = root / "fixture-demo";
        const int makings = demoMakings();
        ASSERT_EQ(makeDemoProject(demo), (demo / "Demo" / "Demo.lpr").string());
        EXPECT_EQ(demoMakings(), makings) << "the demo was made again, not given from the first making";
        EXPECT_EQ(differences(demo, made), "");
        EXPECT_EQ(timesBelow(demo), madeTimes);
        EXPECT_EQ(fs::last_write_time(demo), fs::last_write_time(made));
        restored = aside.keep(demo, "restored");
    }
    {
        const AppFolders third;
        ASSERT_EQ(third.root(), root);
        // With the program's skin, which the command-line program does not read: a making
        // gives the same files with it and without, so a case that installs it first may get
        // the demo that one without it made.
        third.installProgramSkin();
        const fs::path demo = root / "fixture-demo";
        const int makings = demoMakings();
        ASSERT_EQ(makeFreshDemoProject(demo), (demo / "Demo" / "Demo.lpr").string());
        EXPECT_EQ(demoMakings(), makings + 1);
        EXPECT_EQ(differences(demo, restored), "") << "a fresh making differs from the copy a later case gets";
    }
}

// What the program would make otherwise is made by it: over files the folder holds already,
// in another environment, with other bundle contents, in another folder, over empty scan
// caches; the kept demo is given again once the inputs are those it was made from.
TEST(AppFixtureDemo, AMakingFromOtherInputsRunsTheProgram)
{
    const PrivateScanCaches caches;
    fillScanCaches();
    const std::string kept = "fixture-kept";
    {
        const AppFolders folders;
        ASSERT_FALSE(makeDemoProject(folders.root() / kept).empty());
    }
    const struct Case {
        const char* what;
        std::function<fs::path(const AppFolders& folders)> prepare;
        bool made;
    } cases[] = {
        {"the kept inputs", [&](const AppFolders& f) { return f.root() / kept; }, false},
        {"a folder that holds a file already",
         [&](const AppFolders& f) {
             write(f.root() / kept / "notes.txt", "mine");
             return f.root() / kept;
         },
         true},
        {"an empty folder made already",
         [&](const AppFolders& f) {
             fs::create_directories(f.root() / kept);
             return f.root() / kept;
         },
         true},
        {"another variable in the environment",
         [&](const AppFolders& f) {
             ::setenv("LUMETRA_FIXTURE_DEMO_MARK", "1", 1);
             return f.root() / kept;
         },
         true},
        {"the program's skin in the bundle's contents",
         [&](const AppFolders& f) {
             f.installProgramSkin();
             return f.root() / kept;
         },
         false},
        {"another skin in the bundle's contents",
         [&](const AppFolders& f) {
             write(f.contents() / "Resources" / "skin.brf", "another skin");
             return f.root() / kept;
         },
         true},
        {"another file in the bundle's contents",
         [&](const AppFolders& f) {
             write(f.contents() / "Components" / "filter.txt", "filter");
             return f.root() / kept;
         },
         true},
        {"another folder", [&](const AppFolders& f) { return f.root() / (kept + "-other"); }, true},
        {"the kept inputs again", [&](const AppFolders& f) { return f.root() / kept; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AppFolders folders;
        const fs::path folder = c.prepare(folders);
        const int makings = demoMakings();
        EXPECT_EQ(makeDemoProject(folder), (folder / "Demo" / "Demo.lpr").string());
        EXPECT_EQ(demoMakings(), makings + (c.made ? 1 : 0));
        ::unsetenv("LUMETRA_FIXTURE_DEMO_MARK");
    }

    // A making that fills the scan caches wrote what one over them does not (the plug-ins'
    // ids): the next case's is made again, over the filled caches, and given to the one after.
    SCOPED_TRACE("empty scan caches");
    const PrivateScanCaches empty;
    for (const bool made : {true, true, false}) {
        const AppFolders folders;
        const int makings = demoMakings();
        EXPECT_FALSE(makeDemoProject(folders.root() / kept).empty());
        EXPECT_EQ(demoMakings(), makings + (made ? 1 : 0));
    }
}

// A folder alive beside another takes the next place; a place given back is the next folder's,
// emptied of what a case that ended without its destructor left there.
TEST(AppFixtureDemo, FoldersAliveTogetherTakePlacesOfTheirOwnAndAFreedPlaceIsTakenAgain)
{
    auto a = std::make_unique<AppFolders>();
    auto b = std::make_unique<AppFolders>();
    const fs::path first = a->root(), second = b->root();
    EXPECT_NE(first, second);
    a.reset();
    EXPECT_FALSE(fs::exists(first));
    write(first / "left" / "file", "left");
    {
        const AppFolders c;
        EXPECT_EQ(c.root(), first);
        EXPECT_FALSE(fs::exists(first / "left"));
        EXPECT_TRUE(fs::is_directory(c.root() / "config"));
        EXPECT_TRUE(fs::is_directory(second));
    }
    b.reset();
    const AppFolders d;
    EXPECT_EQ(d.root(), first);
}

} // namespace
} // namespace lumetra::testing
