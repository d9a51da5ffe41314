// The pool window: its frame, style, title and content, the pool it shows, the start-up
// defaults and key commands, the pool's window maker, the title after saving an untitled
// library, the question before a modified library's window closes, and selecting items and
// regions in the open window's tree.

#include "project/pool/PPoolWindow.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GEditController.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/pool/PPoolController.h"
#include "project/pool/tests/PoolTestSupport.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowOwner.h"
#include "ui/windows/UMenu.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "ui/windows/UDocWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Ref;
namespace fs = std::filesystem;

// The least an MRoot needs from its owner: no path, a fixed name and callbacks that do nothing.
// The name equals the one the tests pass to MRoot itself, so a title with "Song" in it does not
// tell which of the two was used.
class SongDocument : public MRootOwner {
public:
    void rootActivated(MRoot*) override {}
    void rootDeactivated(MRoot*) override {}
    void rootLengthChanged(MRoot*) override {}
    FNPath* getDocumentPath() override { return nullptr; }
    const char* getDocumentName() const override { return "Song"; }
    void setDocumentName(const char*) override {}
    void documentRenamed() override {}
};

// Adds scripted file dialogs and a list of open windows to the pool fixture. A test that closes a
// window itself must also take it off the list, or TearDown closes it a second time.
class PoolWindowTest : public testing::PoolPartTest {
protected:
    void SetUp() override
    {
        PoolPartTest::SetUp();
        dialogs::setBackend(&files);
        // A size or place stored by an earlier test would replace the default frame that the first
        // test measures.
        FDefaultPool::removeSection(PPoolWindow::kSection, PPoolWindow::kSectionVersion);
    }
    void TearDown() override
    {
        // Windows go first, while the pool they show and the scripted dialogs still exist; the
        // base TearDown releases the pool.
        for (UWindow* window : opened)
            window->close();
        opened.clear();
        dialogs::setBackend(nullptr);
        FDefaultPool::removeSection(PPoolWindow::kSection, PPoolWindow::kSectionVersion);
        PoolPartTest::TearDown();
    }
    UWindow* openPool(PPool* of)
    {
        UWindow* window = of->openWindow(0);
        // Asking again for a pool that already has a window returns that same window, so it is
        // listed once and closed once. A null result is passed on to the test and not listed.
        if (window && std::find(opened.begin(), opened.end(), window) == opened.end())
            opened.push_back(window);
        return window;
    }
    // Sends a command straight to the window's pool controller, without a menu or key press. The
    // result is the controller's answer; the saving test expects 1 for a command that was carried
    // out.
    int32_t perform(UWindow* window, const char* category, const char* name)
    {
        auto* action = new GAction(category, name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 1);
        return offerMessage(PPoolWindow::getPoolController(window), &message);
    }
    dialogs::ScriptedDialogs files;
    std::vector<UWindow*> opened;
};

TEST_F(PoolWindowTest, TheWindowShowsItsPoolInItsFrameWithItsStyleAndTitle)
{
    makeLibrary();
    UWindow* window = openPool(pool);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isA("PPoolWindow"));
    EXPECT_EQ(window->getStyle(), 0x438FFu);
    // 70, 40, 925, 440, moved onto the screen below its menu bar.
    EXPECT_EQ(window->getFrame().getWidth(), 855);
    // The frame's corners give the size: 925 - 70 = 855 wide and 440 - 40 = 400 high.
    EXPECT_EQ(window->getFrame().getHeight(), 400);
    EXPECT_EQ(window->getFrame().left, 70);
    // Only a lower bound, since keeping clear of the menu bar may push the window down; the left
    // edge stays exact.
    EXPECT_GE(window->getFrame().top, 40);
    EXPECT_STREQ(window->getContentTitle().text(), "pool");
    EXPECT_STREQ(window->getSettingsKey().text(), "PoolWindow");
    // The library has not been saved to a file yet, so there is no file name to put in the title.
    EXPECT_STREQ(window->getName().text(), "Library - Untitled");
    EXPECT_EQ(PPoolWindow::getPool(window), pool);
    PPoolController* unit = PPoolWindow::getPoolController(window);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->getTreeView(), nullptr);
    EXPECT_EQ(unit->getTreeView()->getWindow(), window);
    std::vector<UView*> children;
    window->getChildren(children);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back()->getSizeMode(), 0xF00);

    EXPECT_EQ(pool->findWindow(), window) << "the window answers for its pool";
    EXPECT_EQ(openPool(pool), window) << "a second request brings the same window";
    // A null window is allowed and has no pool.
    EXPECT_EQ(PPoolWindow::getPool(nullptr), nullptr);
}

TEST_F(PoolWindowTest, AProjectPoolIsTitledByItsProjectAndTwoPoolsGetTwoWindows)
{
    // Declared before the root, so it is destroyed after it and the root never outlives its owner.
    SongDocument document;
    Ref<MRoot> root(new MRoot(&document, "Song"));
    makeLibrary();
    UWindow* library = openPool(pool);
    UWindow* project = openPool(root->getPool());
    ASSERT_NE(project, nullptr);
    EXPECT_NE(project, library);
    EXPECT_STREQ(project->getName().text(), "Pool - Song");
    EXPECT_EQ(PPoolWindow::getPool(project), root->getPool());
    // The root is released when this test body ends, before TearDown runs, so its window has to be
    // closed here and taken off the list.
    project->close();
    opened.erase(std::find(opened.begin(), opened.end(), project));
}

TEST_F(PoolWindowTest, TheStartUpHookWritesMissingDefaultsAndRegistersTheKeyCommands)
{
    // No window is opened in this test: the hook alone must fill the section that SetUp emptied.
    ASSERT_TRUE(PPoolWindow::initWindowDefaults());
    FDefaults* section = FDefaultPool::getSection(PPoolWindow::kSection, PPoolWindow::kSectionVersion, false);
    ASSERT_NE(section, nullptr);
    auto* size = dynamic_cast<UPoint*>(section->getObject("Size", "UPoint"));
    auto* place = dynamic_cast<UPoint*>(section->getObject("Location", "UPoint"));
    ASSERT_TRUE(size && place);
    EXPECT_EQ(*size, UPoint(855, 400));
    EXPECT_EQ(*place, UPoint(70, 40));
    // A stored size stays.
    section->setObject("Size", new UPoint(600, 300));
    // The second call finds 600 by 300 already stored and must not put 855 by 400 back.
    ASSERT_TRUE(PPoolWindow::initWindowDefaults());
    EXPECT_EQ(*dynamic_cast<UPoint*>(section->getObject("Size", "UPoint")), UPoint(600, 300));
    // Each command is looked up by category and exact name, and a missing one is named in the
    // failure text.
    for (const char* name : {"Import Medium", "New Version", "Converter", "Conform Files", "Check Files",
                             "Remove Missing Files", "Create Folder", "Empty Trash", "Remove Unused Media",
                             "Prepare Archive", "Insert into Project at Origin", "Insert into Project at Cursor",
                             "Insert into Project at Timecode Position", "Select In Project", "Find",
                             "Set Record Folder", "Reconstruct"})
        EXPECT_NE(GCommandManager::instance().getCommand("Media", name), nullptr) << name;
}

TEST_F(PoolWindowTest, SavingAnUntitledLibraryRetitlesItsWindow)
{
    makeLibrary();
    clip("Library/Audio/take.wav", 100);
    UWindow* window = openPool(pool);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->getName().text(), "Library - Untitled");
    // The dialog's answer is queued before the command runs, because the command asks for the file
    // while it is being performed.
    files.choose({folder / "Library/Drums.npl"});
    EXPECT_EQ(perform(window, "File", "Save Pool"), 1);
    EXPECT_TRUE(fs::exists(folder / "Library/Drums.npl"));
    // The title takes the file's name without its extension: "Drums.npl" gives "Drums".
    EXPECT_STREQ(window->getName().text(), "Library - Drums");
}

// Calls canClose directly rather than closing the window, so one window can go through every
// answer in turn. The order matters: the answers that save nothing come first and leave the
// library modified, so the next call has to ask again.
TEST_F(PoolWindowTest, AModifiedLibraryAsksBeforeItsWindowCloses)
{
    makeLibrary();
    clip("Library/Audio/take.wav", 100);
    UWindow* window = openPool(pool);
    PPoolController* unit = PPoolWindow::getPoolController(window);
    ASSERT_NE(unit, nullptr);
    // The question depends on this state, so the test stops here if filling the library did not
    // mark it as modified.
    ASSERT_TRUE(pool->isModified());

    host.answerNextAlert("Cancel");
    EXPECT_FALSE(unit->canClose());
    ASSERT_EQ(host.alerts().records().size(), 1u);
    EXPECT_EQ(host.alerts().records()[0].request.message, "Do you want to save this library?");
    EXPECT_EQ(host.alerts().records()[0].request.buttons,
              (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));

    host.answerNextAlert("Save");
    // Saving needs a file name, and here the file dialog is cancelled. The "Save" answer then has
    // nothing to write to, and the window must stay open.
    files.cancel();
    EXPECT_FALSE(unit->canClose()) << "a failed save keeps the window";
    EXPECT_FALSE(fs::exists(folder / "Library/Kept.npl"));

    host.answerNextAlert("Don't Save");
    EXPECT_TRUE(unit->canClose());
    // Declining to save lets the window close but does not clear the modified state, which is why
    // the following call asks once more.
    EXPECT_TRUE(pool->isModified()) << "nothing saved";

    host.answerNextAlert("Save");
    files.choose({folder / "Library/Kept.npl"});
    EXPECT_TRUE(unit->canClose());
    EXPECT_TRUE(fs::exists(folder / "Library/Kept.npl"));
    EXPECT_STREQ(window->getName().text(), "Library - Kept");
    EXPECT_FALSE(pool->isModified());
    EXPECT_TRUE(unit->canClose()) << "a saved library closes without a word";
    // Five calls to canClose but four questions: the last call found the library saved.
    EXPECT_EQ(host.alerts().records().size(), 4u);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The application's menus as the program builds them: items whose targets are commands.
class PoolContextMenuTest : public PoolWindowTest {
protected:
    // Tags start at 100 in each menu, so they repeat from menu to menu; a menu's second item has
    // 101. The commands of all menus go into one list in the order they are made, and tests find a
    // command by its index there.
    UMenu* menuOf(const char* title, std::initializer_list<std::pair<const char*, const char*>> commands)
    {
        auto* menu = new UMenu(title);
        int32_t tag = 100;
        for (const auto& [category, name] : commands) {
            auto* command = new GCommand(category, name, static_cast<const char*>(nullptr));
            made.push_back(command);
            menu->appendItem(name, tag++, command);
        }
        return menu;
    }
    void TearDown() override
    {
        // The bar's items point at the commands, so the bar is taken away before the commands are
        // deleted.
        WindowTest::controller->setMenuBar(nullptr);
        PoolWindowTest::TearDown();
        for (GCommand* command : made)
            delete command;
    }
    // Flattens a menu to text so that a whole tree compares in one step. A sub-menu's items follow
    // its title in braces, at any depth: "Tools" with two items becomes "Tools { Converter Prepare
    // Archive }".
    static std::vector<std::string> titles(UMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->countItems(); ++i) {
            UMenuItem* item = menu->getItem(i);
            std::string title = item->getTitle();
            if (UMenu* sub = item->getSubMenu()) {
                title += " {";
                for (const std::string& inner : titles(sub))
                    title += " " + inner;
                title += " }";
            }
            out.push_back(title);
        }
        return out;
    }
    std::vector<GCommand*> made;
};

// The items of the "Pool" menu come over unfiltered, sub-menu included. From each other menu only
// the commands the pool offers are kept, and their number decides the form: none leaves no trace,
// one becomes a single item titled "Menu - Item", and several become a sub-menu.
TEST_F(PoolContextMenuTest, ThePoolMenuWholeThenTheOfferedCommandsOfTheOthers)
{
    makeLibrary();
    clip("Library/Audio/take.wav", 100);
    auto* window = static_cast<PPoolWindow*>(openPool(pool));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->buildContextMenu(), nullptr) << "no application menu bar";

    auto* bar = new UMenuBar();
    UMenu* poolMenu = menuOf("Pool", {{"Pool", "Own"}});
    poolMenu->appendSubMenu("More", menuOf("More", {{"Pool", "Inner"}}));
    bar->addMenu(poolMenu);
    bar->addMenu(menuOf("File", {{"File", "Import Audiofile"}, {"Media", "Import Medium"}}));
    // One kept (a command the pool does not know and a disabled "Empty Trash" go):
    // "Media - Check Files".
    bar->addMenu(menuOf("Media", {{"Media", "Defragment"}, {"Media", "Check Files"}, {"Media", "Empty Trash"}}));
    // Two kept: a sub-menu titled like the menu.
    bar->addMenu(menuOf("Tools", {{"Media", "Converter"}, {"Zoom", "Zoom In"}, {"Media", "Prepare Archive"}}));
    // Edit commands never; a sub-menu is filtered into the menu without a separator.
    UMenu* edit = menuOf("Edit", {{"Edit", "Undo"}});
    // Only "Remove Unused Media" is kept of these two, so the result has the single item "Deep -
    // Remove Unused Media" and no sub-menu.
    edit->appendSubMenu("Deep", menuOf("Deep", {{"Media", "New Version"}, {"Media", "Remove Unused Media"}}));
    bar->addMenu(edit);
    // Nothing here is a media command, so this menu does not appear in the expected list at all.
    bar->addMenu(menuOf("Project", {{"Project", "Add Track"}}));
    ASSERT_TRUE(WindowTest::controller->setMenuBar(bar));
    bar->release(); // the controller keeps its own reference

    UMenu* menu = window->buildContextMenu();
    ASSERT_NE(menu, nullptr);
    // The separator's title is the menu's own; compare around it.
    std::vector<std::string> got = titles(menu);
    // The category decides, not the menu: the File menu's media command stays.
    EXPECT_EQ(got, (std::vector<std::string>{"Own", "More { Inner }", "~-~", "File - Import Medium",
                                             "Media - Check Files", "Tools { Converter Prepare Archive }",
                                             "Deep - Remove Unused Media"}));
    ASSERT_EQ(got.size(), 7u);
    // The commands were made in the order Own, Inner, Import Audiofile, Import Medium, Defragment,
    // Check Files, which puts "Check Files" at index 5. In the built menu it is item 4, because
    // the separator counts as an item.
    EXPECT_EQ(menu->getItem(4)->getTarget(), made[5]) << "the item keeps its command";
    // The tag is carried over from the source menu, where "Check Files" came second after
    // "Defragment" with 100.
    EXPECT_EQ(menu->getItem(4)->getTag(), 101);
    // The built menu belongs to the caller, who has to release it.
    menu->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Lists one level only; a sub-menu appears by its title. A null menu gives an empty list, so a
// missing menu fails the comparison instead of crashing the test.
std::vector<std::string> itemTitles(UMenu* menu)
{
    std::vector<std::string> out;
    for (int32_t i = 0; menu && i < menu->countItems(); ++i)
        out.push_back(menu->getItem(i)->getTitle());
    return out;
}

TEST_F(PoolWindowTest, InMenuModeOneEachKindOfPoolGetsItsOwnMenuBar)
{
    makeLibrary();
    UWindow* plain = openPool(pool);
    EXPECT_EQ(plain->getMenuBar(), nullptr) << "mode 0 shares the application's bar";
    // The window has to go before the mode changes. With it still open, the next openPool would
    // return this one, which has no bar of its own.
    plain->close();
    opened.clear();

    WindowTest::controller->setMenuMode(1);
    UWindow* library = openPool(pool);
    SongDocument document;
    Ref<MRoot> root(new MRoot(&document, "Song"));
    UWindow* project = openPool(root->getPool());
    // The mode counts when a window is opened. Both windows keep their bars after it is set back,
    // as the checks below show.
    WindowTest::controller->setMenuMode(0);
    ASSERT_NE(library->getMenuBar(), nullptr);
    ASSERT_NE(project->getMenuBar(), nullptr);
    const std::string sep = "~-~";
    // The entries both kinds of pool share. A library has "Save Pool..." above them where a
    // project pool has "Export Pool...", and only the project pool adds "Set Pool Record Folder"
    // below them.
    const std::vector<std::string> tail = {"Find Missing Files...", "Remove Missing Files", "Reconstruct",
                                           "Convert Files...", "Conform Files...", "Extract Audio from Videofile",
                                           sep, "Create Folder", "Empty Trash", "Remove Unused Media",
                                           "Prepare Archive..."};
    std::vector<std::string> libraryFile = {"Import Medium...", "Import Pool...", "Save Pool...", sep};
    libraryFile.insert(libraryFile.end(), tail.begin(), tail.end());
    libraryFile.insert(libraryFile.end(), {sep, "Close"});
    std::vector<std::string> projectFile = {"Import Medium...", "Import Pool...", "Export Pool...", sep};
    projectFile.insert(projectFile.end(), tail.begin(), tail.end());
    projectFile.insert(projectFile.end(), {"Set Pool Record Folder", sep, "Close"});
    EXPECT_EQ(itemTitles(library->getMenuBar()->getMenu(0)), libraryFile);
    EXPECT_EQ(itemTitles(project->getMenuBar()->getMenu(0)), projectFile);

    const std::vector<std::string> libraryEdit = {"Undo", "Redo", sep, "Delete", sep, "Freeze Edits...",
                                                  "Update Origin", "New Version", "Find in Pool..."};
    EXPECT_EQ(itemTitles(library->getMenuBar()->getMenu(1)), libraryEdit);
    UMenu* projectEdit = project->getMenuBar()->getMenu(1);
    EXPECT_EQ(itemTitles(projectEdit),
              (std::vector<std::string>{"Undo", "Redo", sep, "Delete", sep, "Freeze Edits...", "Update Origin",
                                        "New Version", "Insert into Project", "Select in Project", "Find in Pool..."}));
    EXPECT_EQ(projectEdit->getItem(0)->getTag(), 8);
    EXPECT_EQ(projectEdit->getItem(1)->getTag(), 9);
    // Item 8 is "Insert into Project", counting the two separators; the library's Edit menu has no
    // such entry.
    EXPECT_EQ(itemTitles(projectEdit->getItem(8)->getSubMenu()),
              (std::vector<std::string>{"At Timecode Position...", "At Cursor", "At Origin"}));
    // The item's title is the short "At Origin", so the command behind it is checked by its full
    // name.
    auto* insertAtOrigin = dynamic_cast<GCommand*>(projectEdit->getItem(8)->getSubMenu()->getItem(2)->getTarget());
    ASSERT_NE(insertAtOrigin, nullptr);
    EXPECT_STREQ(insertAtOrigin->getName().text(), "Insert into Project at Origin");
    // As with any project pool in these tests, the window must close before the local root is
    // released.
    project->close();
    opened.erase(std::find(opened.begin(), opened.end(), project));
}

// Two folders deep, collapsed: a clip "Take" with two regions and a clip "Other" beside it;
// a clip "Loose" at the root.
class PoolSelectTest : public PoolWindowTest {
protected:
    // Builds the tree top down, since each entry needs its parent to exist. Entries inserted with
    // a null object are the folders; region entries hang below the entry of their clip.
    void SetUp() override
    {
        PoolWindowTest::SetUp();
        makeLibrary();
        loose = clip("Library/Audio/Loose.wav", 300);
        GTree* tree = pool->getTree();
        ASSERT_NE(tree, nullptr);
        outer = tree->insertEntry(tree->getRoot(), nullptr, "Session");
        inner = tree->insertEntry(outer, nullptr, "Takes");
        take = clip("Library/Audio/Take.wav", 2000, inner);
        other = clip("Library/Audio/Other.wav", 500, inner);
        // A marker takes a start and a length: this one covers 400 frames from frame 100, and the
        // chorus 300 frames from 600. The selection cases below rely on these numbers.
        verse = new MRegionMarker(100.0, 400.0, "Verse");
        chorus = new MRegionMarker(600.0, 300.0, "Chorus");
        test::addEventTo(take, verse);
        test::addEventTo(take, chorus);
        verseEntry = tree->insertEntry(entryOf(take), new PRegionClip(take, verse), "Verse");
        chorusEntry = tree->insertEntry(entryOf(take), new PRegionClip(take, chorus), "Chorus");
        // Starts collapsed, so an entry found open later was opened by the code under test.
        tree->setAllExpanded(false);
    }
    GTreeViewer* viewer(UWindow* window) { return PPoolWindow::getPoolController(window)->getTreeViewer(); }
    // The titles of the selected entries in tree order.
    std::vector<std::string> selectedTitles(UWindow* window)
    {
        std::vector<std::string> titles;
        GTreeViewer* shown = viewer(window);
        // Names every entry the fixture makes, in tree order. The result therefore does not depend
        // on the order in which items were selected: asking for "Other" and then "Loose" still
        // reads "Loose.wav", "Other.wav".
        const std::pair<GTreeEntry*, const char*> rows[] = {
            {entryOf(loose), "Loose.wav"}, {outer, "Session"}, {inner, "Takes"}, {entryOf(take), "Take.wav"},
            {verseEntry, "Verse"}, {chorusEntry, "Chorus"}, {entryOf(other), "Other.wav"}};
        for (const auto& [entry, title] : rows)
            if (shown->isSelected(entry))
                titles.emplace_back(title);
        return titles;
    }
    static bool expanded(GTreeEntry* entry) { return entry->hasFlag(GTreeEntry::kExpanded); }

    PAudioClip* loose = nullptr;
    PAudioClip* take = nullptr;
    PAudioClip* other = nullptr;
    MRegionMarker* verse = nullptr;
    MRegionMarker* chorus = nullptr;
    GTreeEntry* outer = nullptr;
    GTreeEntry* inner = nullptr;
    GTreeEntry* verseEntry = nullptr;
    GTreeEntry* chorusEntry = nullptr;
};

TEST_F(PoolSelectTest, ItemsAndEqualRegionsBecomeTheSelectionWithTheirFoldersOpened)
{
    CmLinkedList none;
    // The list is empty as well, but that is not the reason for false: the "nothing" case below
    // passes an empty list with a window open and gets true.
    EXPECT_FALSE(pool->selectInWindow(none)) << "no window shows the pool";
    UWindow* window = openPool(pool);
    ASSERT_NE(window, nullptr);
    pool->getTree()->setAllExpanded(false);

    // The editor hands over region clips of its own making: equal ones select the pool's.
    Ref<PRegionClip> verseCopy(new PRegionClip(take, verse));
    // Made without the marker but over the same clip, start and length, so it must count as equal
    // to "Verse". The next one is 399 frames long and must not.
    Ref<PRegionClip> sameFrames(new PRegionClip(take, nullptr, 100, 400));
    Ref<PRegionClip> otherFrames(new PRegionClip(take, nullptr, 100, 399));
    // The marker's range ends at 100 + 400 = 500, exactly the length of "Other.wav", so the clip
    // is the only thing that differs.
    Ref<PRegionClip> ofOtherClip(new PRegionClip(other, verse));
    struct Case {
        const char* what;
        std::vector<CmObject*> items;
        std::vector<std::string> selected;
    };
    // The cases share one window and run in this order, so each also checks that the earlier
    // selection is replaced. "One frame short" follows a case that selected "Verse" and must end
    // with nothing selected.
    const std::vector<Case> cases = {
        {"two clips", {other, loose}, {"Loose.wav", "Other.wav"}},
        {"a clip, not its regions", {take}, {"Take.wav"}},
        {"an equal region", {verseCopy.get()}, {"Verse"}},
        {"a range of the region's frames", {sameFrames.get()}, {"Verse"}},
        {"one frame short", {otherFrames.get()}, {}},
        {"the region over another clip", {ofOtherClip.get()}, {}},
        {"the pool's own region and a clip", {chorusEntry->getDataObject(), other}, {"Chorus", "Other.wav"}},
        {"a clip twice", {loose, loose}, {"Loose.wav"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        pool->getTree()->setAllExpanded(false);
        CmLinkedList items;
        // The list must not own what it holds: the clips belong to the pool and the region copies
        // to their Refs, and both are used again in later cases.
        items.setOwnershipMode(CmContainer::kModeNone);
        for (CmObject* item : c.items)
            items.add(item);
        // True means a window took the request, not that something matched; the cases that select
        // nothing return true too.
        EXPECT_TRUE(pool->selectInWindow(items)) << c.what;
        EXPECT_EQ(selectedTitles(window), c.selected) << c.what;
    }

    pool->getTree()->setAllExpanded(false);
    CmLinkedList regions;
    regions.setOwnershipMode(CmContainer::kModeNone);
    regions.add(verseCopy.get());
    ASSERT_TRUE(pool->selectInWindow(regions));
    EXPECT_TRUE(expanded(outer) && expanded(inner) && expanded(entryOf(take))) << "every folder above opens";
    // Only the entries above the region are opened, not the selected entry itself.
    EXPECT_FALSE(expanded(verseEntry));
    EXPECT_TRUE(viewer(window)->isSelected(verseEntry));
}

TEST_F(PoolSelectTest, AWindowWithoutATreeSelectsNothing)
{
    CmLinkedList items;
    items.setOwnershipMode(CmContainer::kModeNone);
    items.add(loose);
    EXPECT_FALSE(PPoolWindow::selectItems(nullptr, items));
    auto* plain = new UDocWindow(URect(10, 10, 200, 200), 0, "Plain");
    // A window that is not a pool window is refused in the same way as a null one.
    EXPECT_FALSE(PPoolWindow::selectItems(plain, items));
    plain->release();
    // Without the hook the pool answers false even with its window open.
    UWindow* window = openPool(pool);
    ASSERT_NE(window, nullptr);
    // The hooks are static and shared by all pools, so the originals are kept and put back. The
    // check in between is an EXPECT, which does not leave the test on failure, so the restoring
    // call is still reached.
    PPoolHooks saved = PPool::getHooks();
    PPoolHooks bare = saved;
    bare.selectInWindow = nullptr;
    PPool::setHooks(bare);
    EXPECT_FALSE(pool->selectInWindow(items));
    PPool::setHooks(saved);
    // The same list and window succeed once the hook is back, so the missing hook alone caused the
    // refusal.
    EXPECT_TRUE(pool->selectInWindow(items));
    EXPECT_TRUE(viewer(window)->isSelected(entryOf(loose)));
}

}} // namespace
} // namespace lumetra
