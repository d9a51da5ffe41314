// The new-project panel and the missing-files panel on temporary folder trees: template
// folders in order, standard folders made, file types, OK and Cancel, a new project from a
// template through the panel; relocation by folder, by locating one file, with type
// inheritance, alerts, progress above 30 rows, and the panel closing when nothing is left.
#include "project/app/tests/AppFixture.h"

#include "framework/trees/FNPathMapper.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/app/PMissingFilesPanel.h"
#include "project/app/PRowList.h"
#include "project/app/PTemplatePanel.h"
#include "project/document/PArrangement.h"
#include "model/PPool.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// Both panels work on real files under the fixture's root, while the platform's file dialogs are
// replaced by a scripted backend and, for missing files, relocation by a function that records its
// calls. Here touch lays out the trees and press sends a panel a button's tag; the tests then read
// rows, alerts, dialog requests and recorded relocations. A dialog's answer is set with
// files.choose or files.cancel before the action that opens the dialog. The fixtures install these
// global hooks and remove them again, so one test's hooks do not reach the next.
void touch(const fs::path& path, const std::string& bytes = "x")
{
    // An ofstream does not create folders, so the parents come first. This is also how
    // "Sub.lpr/inner.lpr" yields a folder with a template's extension.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Stands in for a click on a button: the panel's update gets a value carrying the button's tag,
// with no event loop involved. The value lives only for the call.
void press(UModalDialog& dialog, int32_t tag)
{
    auto* value = new UValue();
    value->setTag(tag);
    dialog.update(value, 0);
    value->release();
}

// Adds scripted file dialogs to the application fixture. The backend is a pointer to a member, so
// it is valid only as long as the fixture.
class AppPanels : public AppTest {
protected:
    AppPanels() { dialogs::setBackend(&files); }
    ~AppPanels() override
    {
        // The destructor's body runs before the members are destroyed, so the pointer is cleared
        // while files still exists.
        dialogs::setBackend(nullptr);
        // MissingFiles sets this hook. Its own destructor runs before this one, so the application
        // is released there while the hook is still in place.
        PMissingFilesPanel::setRelocate(nullptr);
    }
    fs::path config() const { return folders.root() / "config" / "Lumetra"; }
    fs::path data() const { return folders.root() / "data" / "Lumetra"; }
    dialogs::ScriptedDialogs files;
};

// --- Templates ----------------------------------------------------------------------------------

TEST_F(AppPanels, TemplatesComeFromTheBundleThenTheSettingsThenTheDataFolder)
{
    // Built before the folders are removed, so anything its construction made there is gone and
    // the is_directory checks below can only be met by the panel.
    auto* application = new PApplication();
    // The standard folders do not exist yet: the panel makes them.
    fs::remove_all(config());
    fs::remove_all(data());
    touch(folders.contents() / "templates" / "Basic.lpr");
    // Neither a file with another extension nor a folder ending in .lpr may be listed, and the
    // file inside that folder must not appear either.
    touch(folders.contents() / "templates" / "notes.txt");
    touch(folders.contents() / "templates" / "Sub.lpr" / "inner.lpr"); // a folder
    auto* panel = new POpenTemplatePanel();
    EXPECT_TRUE(fs::is_directory(config()));
    EXPECT_TRUE(fs::is_directory(data()));
    const std::vector<std::string> folderList = PTemplateList::templateFolders();
    ASSERT_EQ(folderList.size(), 3u);
    // The comparison is made on normalised text, so a doubled separator or a "." element makes no
    // difference. No link is followed.
    EXPECT_EQ(fs::path(folderList[0]).lexically_normal(), (folders.contents() / "templates").lexically_normal());
    EXPECT_EQ(fs::path(folderList[1]).lexically_normal().parent_path().filename(), "Lumetra");
    EXPECT_EQ(fs::path(folderList[1]).lexically_normal(), (config() / "templates").lexically_normal());
    EXPECT_EQ(fs::path(folderList[2]).lexically_normal(), (data() / "templates").lexically_normal());
    EXPECT_EQ(panel->getTemplateList()->getList()->getRows(), (std::vector<std::string>{"Empty", "Basic"}));
    EXPECT_TRUE(panel->getTemplateList()->getList()->isSelected(0));
    EXPECT_STREQ(panel->getName().text(), "New Project");
    panel->release();

    // The same name in the bundle and in the data folder: twice, the bundle's first.
    touch(data() / "templates" / "Basic.lpr");
    touch(config() / "templates" / "Mine.lpr");
    panel = new POpenTemplatePanel();
    PRowList* list = panel->getTemplateList()->getList();
    EXPECT_EQ(list->getRows(), (std::vector<std::string>{"Empty", "Basic", "Mine", "Basic"}));
    // The rows are 0 "Empty", 1 the bundle's "Basic", 2 "Mine" and 3 the data folder's "Basic".
    // The two "Basic" rows read alike, so only the path tells which one was chosen.
    list->selectRow(3);
    FNPath* chosen = panel->getSelectedTemplate();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(fs::path(chosen->nativePath()).lexically_normal(), (data() / "templates" / "Basic.lpr").lexically_normal());
    // A path that getSelectedTemplate returns is released by the caller. For "Empty" and for no
    // selection it is null, with nothing to release.
    chosen->release();
    list->selectRow(0);
    EXPECT_EQ(panel->getSelectedTemplate(), nullptr);
    list->selectRow(-1);
    EXPECT_EQ(panel->getSelectedTemplate(), nullptr);
    panel->release();
    application->release();
}

TEST_F(AppPanels, OkLeavesTheChoiceAndCancelCreatesNothing)
{
    auto* application = new PApplication();
    auto* panel = new POpenTemplatePanel();
    // The panel counts as cancelled from the start; of the three tags pressed here only OK changes
    // that.
    EXPECT_TRUE(panel->isCancelled());
    press(*panel, 7); // another tag: nothing
    EXPECT_TRUE(panel->isCancelled());
    press(*panel, UModalDialog::kCancelTag);
    EXPECT_TRUE(panel->isCancelled());
    press(*panel, UModalDialog::kOkTag);
    EXPECT_FALSE(panel->isCancelled());
    // Null means an empty project here, not a cancelled panel, so isCancelled has to be asked to
    // tell the two apart.
    EXPECT_EQ(panel->getSelectedTemplate(), nullptr); // "Empty"
    panel->release();
    application->release();
}

TEST_F(AppPanels, TheMouseOverTheListLetsTheArrowKeysMoveTheSelection)
{
    auto* application = new PApplication();
    touch(folders.contents() / "templates" / "One.lpr");
    touch(folders.contents() / "templates" / "Two.lpr");
    auto* panel = new POpenTemplatePanel();
    PTemplateList* templates = panel->getTemplateList();
    // The focus is taken away first, so that only the mouse entering can explain the list having
    // it afterwards.
    panel->setFocusView(nullptr);
    templates->onMouseEnter(UPoint(5, 5));
    ASSERT_EQ(panel->getFocusView(), templates->getList());
    const UKeyCode down(0, UKeyCode::kDown, 0), up(0, UKeyCode::kUp, 0);
    std::vector<int32_t> rows;
    for (const UKeyCode& key : {down, down, down, up})
        if (panel->getFocusView()->onKeyDown(key))
            rows.push_back(templates->getList()->getFirstSelected());
    // With "Empty", "One" and "Two" the selection starts at row 0. Down gives 1, then 2; the third
    // Down stays on the last row but still counts as handled, since a row is recorded for it; Up
    // gives 1.
    EXPECT_EQ(rows, (std::vector<int32_t>{1, 2, 2, 1}));
    panel->release();
    application->release();
}

TEST_F(AppPanels, ANewProjectStartsFromTheTemplateChosenInThePanel)
{
    const std::string demo = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(demo.empty());
    // copy_file does not create folders. The copy's name decides the row text: "Band" becomes row
    // 1, below "Empty".
    fs::create_directories(data() / "templates");
    fs::copy_file(demo, data() / "templates" / "Band.lpr");
    const fs::path projectFolder = folders.root() / "New Song";
    fs::create_directories(projectFolder);
    auto* application = new PApplication();
    // The results are copied into these locals and compared after the application has been
    // released, when the document may no longer be touched.
    std::vector<std::string> lines;
    std::string title;
    bool cancelledGivesNone = false;
    runApplication(*application, 3, [&] {
        // Where the panel will stand: a probe of the same size, centred the same way.
        auto* probe = new POpenTemplatePanel();
        // newProject returns only when its panel is done, so the input must be queued before the
        // call and the positions must come from another panel.
        const UPoint origin = probe->getPosition();
        // The frames are relative to the panel, so the clicks add its position to them.
        const URect listFrame = probe->getTemplateList()->getFrame();
        // The middle of row n lies n * rowHeight + rowHeight / 2 below the list's top: with a
        // height of 16, row 1 is hit at 24.
        const int32_t rowHeight = probe->getTemplateList()->getList()->rowHeight();
        UControl* ok = probe->getDefaultButton();
        const URect okFrame = ok->getFrame();
        probe->release();
        // Esc cancels the first run.
        host.key(ui::kKeyEscape);
        cancelledGivesNone = application->newProject(false) == nullptr;
        // Then: the "Band" row, OK, and the project folder.
        host.click(raster::pt(origin.x + listFrame.left + 20, origin.y + listFrame.top + rowHeight + rowHeight / 2));
        host.click(raster::pt(origin.x + okFrame.left + 10, origin.y + okFrame.top + 10));
        files.choose({projectFolder.string()});
        PArrangement* created = application->newProject(false);
        ASSERT_NE(created, nullptr);
        lines = projectWindowRows(created);
        if (UWindow* window = projectWindowOf(created))
            title = window->getName().text();
    });
    application->release();
    EXPECT_TRUE(cancelledGivesNone);
    EXPECT_EQ(lines, (std::vector<std::string>{"Track 1: Audio \"Audio 01\"", "Track 2: MIDI \"MIDI 01\"",
                                                "Track 3: MIDI \"Notes\""}));
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. Without a window the title stays empty and the check fails.
    EXPECT_EQ(title.rfind("Lumetra Kiv Project - ", 0), 0u) << title;
}

// A new empty project has nothing to play as a selection: the Transport menu greys "Play
// Selection Range" (the select tool and no selection), while "Locate Next Event" stays.
TEST_F(AppPanels, AnEmptyProjectGreysPlaySelectionRange)
{
    const fs::path projectFolder = folders.root() / "Empty Song";
    fs::create_directories(projectFolder);
    auto* application = new PApplication();
    PArrangement* created = nullptr;
    std::vector<raster::Point> play, playItem, locate;
    // A step returns true when it is finished and false to be tried again later. That lets the
    // second step wait for the window and the third for the queued input.
    runSteps(*application,
             {
                 [&] {
                     auto* probe = new POpenTemplatePanel();
                     const UPoint origin = probe->getPosition();
                     const URect listFrame = probe->getTemplateList()->getFrame();
                     const int32_t rowHeight = probe->getTemplateList()->getList()->rowHeight();
                     const URect okFrame = probe->getDefaultButton()->getFrame();
                     probe->release();
                     // The "Empty" row, OK, and the project folder.
                     host.click(raster::pt(origin.x + listFrame.left + 20, origin.y + listFrame.top + rowHeight / 2));
                     host.click(raster::pt(origin.x + okFrame.left + 10, origin.y + okFrame.top + 10));
                     files.choose({projectFolder.string()});
                     created = application->newProject(false);
                     EXPECT_NE(created, nullptr);
                     return true;
                 },
                 [&] {
                     // The window must exist and have nothing left to redraw before its rows are
                     // read and its menu is used.
                     if (!created || !projectWindowOf(created) || !projectWindowOf(created)->getInvalidArea().isEmpty())
                         return false;
                     EXPECT_TRUE(projectWindowRows(created).empty());
                     playItem = host.menuPoints({"Transport", "Play Selection Range"});
                     // With no such item there is nothing to click; the step ends here and the
                     // playItem check after the run reports it.
                     if (playItem.empty())
                         return true;
                     // The user opens the Transport menu (its items are enabled as it opens)
                     // and closes it again.
                     host.click(playItem.front()).hold(300).key(ui::kKeyEscape).hold(200);
                     return true;
                 },
                 [&] {
                     // The click, the pauses and Esc are only queued by the step before, so the
                     // menu's state is read once they have been played.
                     if (!scriptPlayed(host))
                         return false;
                     play = host.menuPoints({"Transport", "Play Selection Range"}, true);
                     locate = host.menuPoints({"Transport", "Locate Next Event"}, true);
                     return true;
                 },
             });
    application->release();
    // The three checks depend on each other. This one shows that the item exists, so an empty play
    // means greyed and not absent, and locate shows that the search for enabled items does find
    // something.
    EXPECT_FALSE(playItem.empty()) << "the Transport menu has no \"Play Selection Range\"";
    EXPECT_TRUE(play.empty()) << "\"Play Selection Range\" is enabled with nothing to play";
    EXPECT_FALSE(locate.empty()) << "\"Locate Next Event\" answers 1 always";
}

// --- Missing files ----------------------------------------------------------------------------

struct Relocation {
    // Text copies, because the path objects passed to the hook belong to its caller and may be
    // gone when a test reads the record.
    std::string from, to;
    // Whether the new path had a valid file type when the hook was called.
    bool typed;
};
// The hook is a plain function pointer and carries no context, so its record and its answer are
// globals, reset in the MissingFiles constructor.
std::vector<Relocation> gRelocations;
bool gAccept = true;

// Takes the place of the real relocation: it notes both paths, leaves the pool alone and answers
// gAccept. The type is read from the path as the panel hands it over, so a type set by the panel
// beforehand shows up.
bool recordRelocation(PPool*, FNPath* oldPath, FNPath* newPath)
{
    FFileType type(newPath->getFileType());
    gRelocations.push_back({oldPath->nativePath(), newPath->nativePath(), type.isValid()});
    return gAccept;
}

// Starts each test with an empty record and an accepting hook, and has the application and its
// scheme ready before a panel is built.
class MissingFiles : public AppPanels {
protected:
    MissingFiles()
    {
        gRelocations.clear();
        gAccept = true;
        PMissingFilesPanel::setRelocate(&recordRelocation);
        application = new PApplication();
        // The program's scheme, as the start-up installs it.
        application->createScheme();
        UScheme::initSchemes();
    }
    ~MissingFiles() override { application->release(); }
    // Adds one row per path in the given order. The paths need not exist on disk, and the caller
    // releases the panel.
    PMissingFilesPanel* panelFor(const std::vector<fs::path>& missing)
    {
        auto* panel = new PMissingFilesPanel(PMissingFilesPanel::kFrame, nullptr);
        for (const fs::path& path : missing)
            panel->addMissingFile(FNPath(path.c_str(), kPathFile));
        return panel;
    }
    PApplication* application;
};

TEST_F(MissingFiles, ThePanelShowsItsTitleRowsAndButtons)
{
    PMissingFilesPanel* panel = panelFor({"/old/kick.aif", "/old/snare.aif"});
    EXPECT_STREQ(panel->getName().text(), "Resolve Missing Files");
    EXPECT_EQ(panel->getList()->getRows(), (std::vector<std::string>{"/old/kick.aif", "/old/snare.aif"}));
    std::vector<std::pair<std::string, int32_t>> buttons;
    std::vector<UView*> children;
    panel->getChildren(children);
    // The buttons are gathered in child order, so the comparison fixes their order as well as
    // their names and tags.
    for (UView* child : children)
        if (auto* control = dynamic_cast<UControl*>(child))
            buttons.emplace_back(control->getName().text(), control->getTag());
    EXPECT_EQ(buttons, (std::vector<std::pair<std::string, int32_t>>{
                           {"Search", 2002}, {"Folder", 2001}, {"Locate", 2000}, {"Close", 1999}}));
    EXPECT_EQ(panel->getDefaultButton()->getTag(), 1999);
    URect limits;
    panel->getSizeLimits(limits);
    UScheme* scheme = panel->getScheme();
    // Style 211 is resizable, so it has the grow box (0x800), whose width adds metric 6.
    ASSERT_TRUE(panel->getStyle() & UWindow::kStyleGrowBox);
    // The first number is 400 + 48 + 15 = 463. The next check reaches the same 463 from the
    // scheme's metrics, so a changed metric is noticed there.
    EXPECT_EQ(limits, URect(5 * 80 + 6 * 8 + 15, 200, 5000, 8000));
    EXPECT_EQ(5 * scheme->getMetric(2) + 6 * scheme->getMetric(0) + scheme->getMetric(6), 463);
    EXPECT_NE(PPool::getHooks().locateMissingFiles, nullptr);
    panel->release();
}

TEST_F(MissingFiles, AFolderResolvesNamesWithoutRegardToCaseAndThePanelCloses)
{
    const fs::path folder = folders.root() / "found";
    // Differs from the missing name in case only; other.aif is there as a file that must not be
    // taken.
    touch(folder / "Kick.AIF");
    touch(folder / "other.aif");
    PMissingFilesPanel* panel = panelFor({"/old/kick.aif"});
    files.choose({folder.string()});
    press(*panel, PMissingFilesPanel::kFolder);
    ASSERT_EQ(gRelocations.size(), 1u);
    EXPECT_EQ(gRelocations[0].from, "/old/kick.aif");
    // The new path keeps the spelling found on disk, not that of the missing file.
    EXPECT_EQ(fs::path(gRelocations[0].to).filename(), "Kick.AIF");
    EXPECT_EQ(panel->countMissing(), 0);
    // Closing does not end the panel's life here: the test still holds its reference and releases
    // it at the end.
    EXPECT_TRUE(panel->isClosed());
    EXPECT_EQ(files.requests().back().title, "Select folder with file: kick.aif");
    // The folder is remembered for the next dialog.
    PMissingFilesPanel* next = panelFor({"/old/hat.aif"});
    // A cancelled dialog is enough, since the request with its title and start folder is recorded
    // all the same.
    files.cancel();
    press(*next, PMissingFilesPanel::kLocate);
    EXPECT_EQ(fs::path(files.requests().back().startFolder).lexically_normal(), folder.lexically_normal());
    EXPECT_EQ(files.requests().back().title, "Locate File: hat.aif");
    next->release();
    panel->release();
}

TEST_F(MissingFiles, LocatingOneOfTenRelocatesEveryOtherFoundTheSameWay)
{
    const fs::path moved = folders.root() / "moved" / "Audio";
    std::vector<fs::path> missing;
    for (char c = 'a'; c < 'a' + 10; ++c) {
        // Gives a.wav to j.wav in the old folder. All but j.wav are also created in the new one,
        // so j.wav is the row that must remain.
        missing.push_back(fs::path("/gone/Audio") / (std::string(1, c) + ".wav"));
        if (c != 'j')
            touch(moved / (std::string(1, c) + ".wav"));
    }
    PMissingFilesPanel* panel = panelFor(missing);
    // Row 2 is c.wav, counting a.wav as row 0.
    panel->getList()->selectRow(2);
    files.choose({(moved / "c.wav").string()});
    press(*panel, PMissingFilesPanel::kLocate);
    // c first, then the others that exist under their names, from the last row up.
    ASSERT_EQ(gRelocations.size(), 9u);
    EXPECT_EQ(gRelocations[0].from, "/gone/Audio/c.wav");
    // Coming up from the last row, j.wav is met first but has no file and causes no call, so i.wav
    // is the second record. In this direction a removed row does not shift the ones still to be
    // visited.
    EXPECT_EQ(fs::path(gRelocations[1].to).filename(), "i.wav");
    EXPECT_EQ(panel->getList()->getRows(), (std::vector<std::string>{"/gone/Audio/j.wav"}));
    EXPECT_FALSE(panel->isClosed());
    panel->release();
}

TEST_F(MissingFiles, UnopenableAndRefusedFilesKeepTheirRowWithTheirAlert)
{
    const fs::path folder = folders.root() / "found";
    touch(folder / "kick.aif");
    PMissingFilesPanel* panel = panelFor({"/old/kick.aif", "/old/snare.aif"});
    // This file is never created, so the first alert is about opening it.
    files.choose({(folder / "nothing-here.aif").string()});
    press(*panel, PMissingFilesPanel::kLocate);
    // From here the hook refuses. The next file does exist, so the second alert can only come from
    // the refusal.
    gAccept = false;
    files.choose({(folder / "kick.aif").string()});
    press(*panel, PMissingFilesPanel::kLocate);
    ASSERT_EQ(host.alerts().records().size(), 2u);
    EXPECT_EQ(host.alerts().records()[0].request.message, "Error: Can not open file!");
    EXPECT_EQ(host.alerts().records()[1].request.message, "Error: Invalid or unsupported file!");
    EXPECT_EQ(host.alerts().records()[1].request.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(panel->countMissing(), 2);
    // A cancelled dialog changes nothing and says nothing.
    files.cancel();
    press(*panel, PMissingFilesPanel::kLocate);
    // Still the two alerts from before, so the cancelled dialog added none.
    EXPECT_EQ(host.alerts().records().size(), 2u);
    panel->release();
}

TEST_F(MissingFiles, AFileWithoutATypeTakesTheMissingFilesType)
{
    const fs::path folder = folders.root() / "found";
    // Neither the name nor the content gives a type, so a valid type in the record must have come
    // from kick.wav.
    touch(folder / "kick", "no recognisable content");
    PMissingFilesPanel* panel = panelFor({"/old/kick.wav"});
    files.choose({(folder / "kick").string()});
    press(*panel, PMissingFilesPanel::kLocate);
    ASSERT_EQ(gRelocations.size(), 1u);
    EXPECT_TRUE(gRelocations[0].typed);
    panel->release();
}

TEST_F(MissingFiles, SearchWithNoRowSelectedLooksForTheFirstRow)
{
    PMissingFilesPanel* panel = panelFor({"/old/kick.aif", "/old/snare.aif"});
    // Row -1 clears the selection, and the request is then expected to name row 0, kick.aif.
    panel->getList()->selectRow(-1);
    files.cancel();
    press(*panel, PMissingFilesPanel::kSearch);
    // Stops the test on an empty list, because calling back() on one is undefined.
    ASSERT_FALSE(files.requests().empty());
    EXPECT_EQ(files.requests().back().title, "Search for File");
    EXPECT_EQ(files.requests().back().startName, "kick.aif");
    panel->release();
}

TEST_F(MissingFiles, AProgressDisplayAccompaniesMoreThanThirtyRows)
{
    const fs::path empty = folders.root() / "empty";
    fs::create_directories(empty);
    // The two counts lie on either side of the limit: 30 rows show no progress, 31 do.
    for (int32_t rows : {30, 31}) {
        // Clears the records of the pass before, so that the count below belongs to this pass
        // alone.
        host.progress().clear();
        std::vector<fs::path> missing;
        for (int32_t i = 0; i < rows; ++i)
            missing.push_back("/old/take" + std::to_string(i) + ".wav");
        PMissingFilesPanel* panel = panelFor(missing);
        FNPath folder(empty.c_str(), kPathFolder);
        // The folder is empty, so no row can be resolved: the whole list is walked and the missing
        // count stays at rows.
        panel->applyMapper(FNPathMapper(&folder));
        ASSERT_EQ(host.progress().records().size(), rows > 30 ? 1u : 0u) << rows;
        if (rows > 30) {
            EXPECT_EQ(host.progress().records()[0].request.title, "Resolve Missing Files");
            // One fraction is reported per row, resolved or not, which makes 31 here.
            EXPECT_EQ(host.progress().records()[0].fractions.size(), size_t(rows));
            EXPECT_TRUE(host.progress().records()[0].ended);
        }
        EXPECT_EQ(panel->countMissing(), rows);
        panel->release();
    }
}

}} // namespace
} // namespace lumetra::testing
