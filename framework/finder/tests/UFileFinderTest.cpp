// The file finder over a temporary tree: names by pattern with and without case, links
// never listed, an empty name listing everything, the search folder remembered and a
// cancelled chooser returning to all volumes, and the volumes a type search walks.
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "ui/controls/UMatrixView.h"
#include "framework/finder/UFileFinder.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/fsmeta/FsMeta.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "persistence/streams/FFileStream.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// Gives each test its own tree of four files and two folders, plus one link to a file and one to a
// folder.
class FileFinder : public AppTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    FileFinder()
    {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        tree = folders.root() / "Tree";
        fs::create_directories(tree / "Loops" / "Ältere");
        std::ofstream(tree / "Kick Drum.wav") << "kick";
        std::ofstream(tree / "snare.wav") << "snare";
        std::ofstream(tree / "Loops" / "drum loop.aif") << "loop";
        std::ofstream(tree / "Loops" / "Ältere" / "Trommel.txt") << "x";
        // Both link names contain "drum", so a search that listed links would show them in the
        // tests below.
        fs::create_symlink(tree / "Kick Drum.wav", tree / "link drum.wav");
        fs::create_directory_symlink(tree / "Loops", tree / "drum folder link");
    }
    // One test installs a pointer to a list on its own stack. Clearing it here works even when a
    // failed ASSERT leaves that test early.
    ~FileFinder() override { fsmeta::setVolumesForTesting(nullptr); }

    // The names found by a search for the text in the tree.
    std::set<std::string> find(const char* text, bool caseSensitive)
    {
        auto* filter = new CmFileNameFilter(text);
        filter->setSearchFolder(new FNPath(tree.c_str(), kPathFolder));
        filter->getCaseValue()->setValue(caseSensitive ? 1 : 0);
        // Turns the text and the case setting into the match pattern, so it has to come after
        // setValue() and before search().
        filter->applyOptions(nullptr, false);
        auto* finder = new UFileFinder(filter);
        finder->search(filter);
        // A set makes the comparison independent of the order of the walk, but it would also hide
        // a name found twice.
        std::set<std::string> names;
        // The names are copied out before the finder, and with it the results, is released.
        for (int32_t i = 0; i < finder->countResults(); ++i)
            names.insert(static_cast<FNPath*>(finder->getResult(i))->getName());
        finder->release();
        return names;
    }

    fs::path tree;
    TestApplication app;
};

TEST_F(FileFinder, FindsNamesByPatternAndNeverLinks)
{
    // "Drum" becomes "*Drum*". Ignoring case it fits both files; with case the small d of "drum
    // loop.aif" rules that one out.
    EXPECT_EQ(find("Drum", false), (std::set<std::string>{"Kick Drum.wav", "drum loop.aif"}));
    EXPECT_EQ(find("Drum", true), (std::set<std::string>{"Kick Drum.wav"}));
    // Names are in the application's encoding: "\x80" is the capital A with diaeresis.
    EXPECT_EQ(find("", false), (std::set<std::string>{"Kick Drum.wav", "snare.wav", "Loops", "drum loop.aif",
                                                      "\x80ltere", "Trommel.txt"}));
    // Typed wildcards keep their meaning inside the stars.
    EXPECT_EQ(find("?.wav", false), (std::set<std::string>{"Kick Drum.wav", "snare.wav"}));
    // Ignoring case does not make the bytes \x8A and \x80 equal, so the folder is not found here,
    // while \x80 itself finds it on the next line.
    EXPECT_EQ(find("\x8A", false), (std::set<std::string>{}));
    EXPECT_EQ(find("\x80", true), (std::set<std::string>{"\x80ltere"}));
}

TEST_F(FileFinder, PatternIsTheNameBetweenStars)
{
    CmFileNameFilter filter("Drum");
    filter.applyOptions(nullptr, false);
    EXPECT_STREQ(filter.getMatcher().getPattern().text(), "*Drum*");
    EXPECT_FALSE(filter.getMatcher().isCaseSensitive());
    // A null name counts as an empty one, and the pattern is then a single star, not two.
    CmFileNameFilter empty(nullptr);
    empty.applyOptions(nullptr, false);
    EXPECT_STREQ(empty.getMatcher().getPattern().text(), "*");
    // Only paths are accepted.
    CmString text("Drum");
    // The text would fit the pattern, so the refusal comes from the object's type alone.
    EXPECT_FALSE(filter.accept(&text));
}

TEST_F(FileFinder, SearchFolderIsRememberedAndACancelledChooserShowsAll)
{
    {
        // This filter exists only to leave its folder behind in the defaults. The second filter is
        // never given one, so a folder found there must have been remembered.
        auto* filter = new CmFileNameFilter("x");
        filter->setSearchFolder(new FNPath(tree.c_str(), kPathFolder));
        filter->release();
    }
    auto* filter = new CmFileNameFilter("x");
    UView* options = filter->createOptionsView();
    ASSERT_NE(filter->getSearchFolder(), nullptr);
    CmStr full;
    filter->getSearchFolder()->getFullPath(full);
    EXPECT_STREQ(filter->getFolderLabel()->getName().text(), full.text());
    // The chooser runs unscripted: the headless answer is Cancel.
    UView* button = nullptr;
    // The loop runs to the end, so it picks the last text button among the direct children.
    for (UView* child = options->getFirstChild(); child; child = options->getChildAfter(child))
        if (auto* text = dynamic_cast<UTextButton*>(child))
            button = text;
    ASSERT_NE(button, nullptr);
    // The chooser opens and is answered inside this call, so its effect can be checked on the next
    // line.
    static_cast<UTextButton*>(button)->getValue()->changeValue(1);
    EXPECT_EQ(filter->getSearchFolder(), nullptr);
    EXPECT_STREQ(filter->getFolderLabel()->getName().text(), "All");
    FNPath remembered(kPathFolder);
    // Passes when no folder is stored any more or when the stored one does not exist; either way
    // no usable folder is left behind.
    EXPECT_FALSE(remembered.loadDefault(CmFileNameFilter::kBasePathKey) &&
                 FNFileSystem::getNativeFileSystem().folderExists(&remembered));
    options->release();
    filter->release();
}

TEST_F(FileFinder, TypeSearchWalksHardDisksOnlyAndNameSearchEveryVolume)
{
    fs::create_directories(folders.root() / "Net" / "share");
    // Lies outside the tree, on the volume declared as network below, so finding it proves that
    // this volume was entered.
    std::ofstream(folders.root() / "Net" / "share" / "far.wav") << "far";
    const std::vector<fsmeta::Volume> volumes = {{tree.string(), fsmeta::VolumeKind::local},
                                                 {(folders.root() / "Net").string(), fsmeta::VolumeKind::network}};
    // Only the address is handed over, so the list has to stay alive during the searches that
    // follow.
    fsmeta::setVolumesForTesting(&volumes);

    // A type filter that notes every candidate shows which volumes the walk entered.
    struct Noting : CmFileTypeFilter {
        bool accept(CmObject* object) override
        {
            // Notes the name and refuses the object, so the walk passes over all candidates while
            // the result list stays empty.
            seen.insert(static_cast<FNPath*>(object)->getName());
            return false;
        }
        std::set<std::string> seen;
    };
    auto* types = new Noting;
    auto* byType = new UFileFinder(types);
    byType->search(types);
    // The first check shows that the local volume was walked at all; without it the missing
    // "far.wav" would prove nothing.
    EXPECT_TRUE(types->seen.count("snare.wav"));
    EXPECT_FALSE(types->seen.count("far.wav"));
    EXPECT_EQ(byType->countResults(), 0);
    // Releasing the finder lets go of the filter too, so the noted names are read before this.
    byType->release();

    // The program's own wave type, as listed folders type their items.
    const FFileType wave("Wave File", "WAVE", "wav", "wav", "audio/wav");
    auto* waves = new CmFileTypeFilter(nullptr);
    waves->addType(&wave);
    byType = new UFileFinder(waves);
    byType->search(waves);
    std::set<std::string> names;
    for (int32_t i = 0; i < byType->countResults(); ++i)
        names.insert(static_cast<FNPath*>(byType->getResult(i))->getName());
    // "drum loop.aif" lies on the same volume but has another type, and "link drum.wav" is a link,
    // so two names remain.
    EXPECT_EQ(names, (std::set<std::string>{"Kick Drum.wav", "snare.wav"}));
    byType->release();

    // Built from a text, the finder brings its own name filter. No folder is set, so the search
    // goes over the volumes.
    auto* byName = new UFileFinder("far");
    CmObjectFilter* filter = byName->getFilter(0);
    filter->applyOptions(nullptr, false);
    byName->search(filter);
    // Asserted, not just expected, because the next line reads result 0.
    ASSERT_EQ(byName->countResults(), 1);
    EXPECT_STREQ(static_cast<FNPath*>(byName->getResult(0))->getName(), "far.wav");
    byName->release();
}

TEST_F(FileFinder, WindowShowsThreeColumnsAndTheFoldersItEnters)
{
    auto* filter = new CmFileNameFilter("drum");
    filter->setSearchFolder(new FNPath(tree.c_str(), kPathFolder));
    auto* finder = new UFileFinder(filter);
    UFinderWindow* window = finder->openWindow("Find File", UFinder::kOpenStatusLine);
    UFinderView* view = window->getFinderView();
    UColumnList* columns = view->getTable()->getColumnList();
    ASSERT_EQ(columns->countColumns(), 3);
    int32_t left = 0, right = 0;
    ASSERT_TRUE(columns->getColumnExtent(2, left, right));
    // The columns are 150, 300 and 100 wide, so the third runs from 450 to 550.
    EXPECT_EQ(left, 450);
    EXPECT_EQ(right, 550);
    EXPECT_TRUE(view->getTable()->getStyle() & 8);
    view->pressStart();
    // Without the threaded flag the search is over when pressStart() returns, so no run loop is
    // needed. The two are "Kick Drum.wav" and "drum loop.aif".
    EXPECT_EQ(finder->countResults(), 2);
    EXPECT_STREQ(view->getStatusLabel()->getName().text(), "2 file(s) found");
    // The window is closed first, while the test still holds its own count on the finder that the
    // view uses.
    window->close();
    finder->release();
}

// Records the texts a cell draws, with their rectangles and alignment.
class RecordingPort : public UDrawPort {
public:
    struct Text {
        std::string text;
        URect rect;
        int32_t flags;
    };
    void drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t) override
    {
        // The text is copied into a std::string, since the caller's buffer need not last beyond
        // the call.
        texts.push_back({text, rect, flags});
    }
    std::vector<Text> texts;
};

TEST_F(FileFinder, CellsShowNameFolderAndWholeSizeRightAligned)
{
    // 3221225477 bytes is more than a signed 32-bit number can hold (2147483647), and the odd 5
    // would be lost if the size were rounded to larger units.
    std::filesystem::resize_file(tree / "Kick Drum.wav", (int64_t(3) << 30) + 5);
    auto* filter = new CmFileNameFilter("Kick");
    filter->setSearchFolder(new FNPath(tree.c_str(), kPathFolder));
    auto* finder = new UFileFinder(filter);
    UFinderWindow* window = finder->openWindow("Find File", 0);
    UFinderView* view = window->getFinderView();
    view->pressStart();
    ASSERT_EQ(finder->countResults(), 1);
    UMatrixDef* def = view->getTable()->getMatrixDef();
    RecordingPort port;
    const URect cell(150, 0, 450, 16);
    EXPECT_TRUE(def->drawCell(&port, URect(0, 0, 150, 16), 0, 0));
    EXPECT_TRUE(def->drawCell(&port, cell, 1, 0));
    EXPECT_TRUE(def->drawCell(&port, URect(0, 0, 10, 16), 2, 0));
    // There are columns 0 to 2 and one row, so column 3 and row 1 are refused. The count of three
    // texts below shows that neither drew anything.
    EXPECT_FALSE(def->drawCell(&port, cell, 3, 0));
    EXPECT_FALSE(def->drawCell(&port, cell, 0, 1));
    ASSERT_EQ(port.texts.size(), 3u);
    EXPECT_EQ(port.texts[0].text, "Kick Drum.wav");
    // The text is set in by 3 on the left and right: a cell from 0 to 150 gives 3 to 147.
    EXPECT_EQ(port.texts[0].rect, URect(3, 0, 147, 16));
    CmStr folder;
    static_cast<FNPath*>(finder->getResult(0))->copyFolder(folder);
    EXPECT_EQ(port.texts[1].text, folder.text());
    EXPECT_EQ(port.texts[1].rect, URect(153, 0, 447, 16));
    // The size column's own extent, whatever rectangle came; the whole byte count.
    char size[64];
    // The expected text comes from the same formatter, so this checks the number passed on and not
    // how it is written.
    formatFileSize(double((int64_t(3) << 30) + 5), size, sizeof size);
    EXPECT_EQ(port.texts[2].text, size);
    // The cell was passed as 0 to 10, yet the text lies 3 inside the column's 450 to 550.
    EXPECT_EQ(port.texts[2].rect, URect(453, 0, 547, 16));
    EXPECT_EQ(port.texts[2].flags, 2);
    EXPECT_EQ(port.texts[0].flags, 1);
    window->close();
    finder->release();
}

// Notes what the status line shows whenever a candidate is tested.
class StatusNotingFilter : public CmFileNameFilter {
public:
    explicit StatusNotingFilter(const char* name) : CmFileNameFilter(name) {}
    bool accept(CmObject* object) override
    {
        // The label stays null until the test has opened the window, so calls before that note
        // nothing.
        if (label)
            shown.insert(label->getName().text());
        // The base class still decides, so noting the status does not change what is found.
        return CmFileNameFilter::accept(object);
    }
    ULabel* label = nullptr;
    std::set<std::string> shown;
};

TEST_F(FileFinder, StatusLineShowsEachFolderEntered)
{
    auto* filter = new StatusNotingFilter("");
    filter->setSearchFolder(new FNPath(tree.c_str(), kPathFolder));
    auto* finder = new UFileFinder(filter);
    UFinderWindow* window = finder->openWindow("Find File", UFinder::kOpenStatusLine);
    // Has to be set before Start is pressed, for the whole search runs inside pressStart().
    filter->label = window->getFinderView()->getStatusLabel();
    window->getFinderView()->pressStart();
    CmStr loops, older;
    FNPath(tree.c_str(), kPathFolder).getFullPath(loops);
    // Both expected paths grow from the tree's full path: first "/Loops" is added, then
    // "/\x80ltere" after that.
    loops += "/Loops";
    older = loops + "/\x80ltere";
    // A folder is noted only when something inside it is tested. "drum loop.aif" sees to that for
    // Loops, and "Trommel.txt" for the folder within it.
    EXPECT_TRUE(filter->shown.count(loops.text())) << loops.text();
    EXPECT_TRUE(filter->shown.count(older.text())) << older.text();
    window->close();
    finder->release();
}

TEST_F(FileFinder, ThreadedSearchShowsTheFoldersItEntersAndItsCount)
{
    auto* filter = new CmFileNameFilter("drum");
    filter->setSearchFolder(new FNPath(tree.c_str(), kPathFolder));
    auto* finder = new UFileFinder(filter);
    UFinderWindow* window = finder->openWindow("Find File", UFinder::kOpenThreaded | UFinder::kOpenStatusLine);
    UFinderView* view = window->getFinderView();
    view->pressStart();
    // pressStart() only starts the thread here, so the main loop has to run until the search is
    // over. The limit turns a search that never ends into a failed test instead of a hang.
    for (int pass = 0; pass < 100000 && view->isRunning(); ++pass)
        UController::getController()->runOnce();
    // Asserted because the counts below mean nothing while the thread may still add results.
    ASSERT_FALSE(view->isRunning());
    EXPECT_EQ(finder->countResults(), 2);
    // The table keeps its own row count, which the view sets on the main thread; it has to agree
    // with the finder once the search is over.
    EXPECT_EQ(view->getTable()->getRowCount(), 2);
    EXPECT_STREQ(view->getStatusLabel()->getName().text(), "2 file(s) found");
    // The name field is enabled again once the search is over.
    EXPECT_TRUE(view->isStartEnabled());
    window->close();
    finder->release();
}

}} // namespace
} // namespace lumetra::testing
