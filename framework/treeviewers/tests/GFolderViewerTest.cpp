// The folder viewer following its tree viewer: rows and geometry, opening folders, the
// editor's moves from cell to cell, and the rebuild that keeps the selection.
#include "framework/treeviewers/GFolderViewer.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GModel.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "framework/trees/GTreeInformer.h"
#include "platform/dialogs/BusyCursor.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Root
//   Songs      (folder): Verse, Chorus, Bridge (folders)
//   Loops      (folder): Kick (data)
struct FolderFixture {
    // The options go straight to the informer; a test passes kNoRenaming here to get title cells
    // that cannot be edited. The folder viewer is made last because it follows the tree viewer.
    explicit FolderFixture(int32_t options = 0)
    {
        tree = new GTree("Root");
        informer = new GTreeInformer(tree, options);
        // From here the informer's hold keeps the tree, and with it all the entries below, alive.
        tree->release();
        root = tree->getRoot();
        songs = tree->addEntry(root, "Songs");
        verse = tree->addEntry(songs, "Verse");
        chorus = tree->addEntry(songs, "Chorus");
        bridge = tree->addEntry(songs, "Bridge");
        loops = tree->addEntry(root, "Loops");
        model = new GModel("Kick");
        kick = tree->insertEntry(loops, model, "Kick");
        // The entry comes with the folder flag set. Without this line Kick would open like Loops
        // does, and the tests that need a data row would fail.
        kick->clearFlags(GTreeEntry::kFolder);
        treeViewer = new GTreeViewer(URect(0, 0, 200, 400), informer, 0x1);
        folder = new GFolderViewer(URect(0, 0, 300, 400), treeViewer);
    }
    // Released from the follower back to what it follows: folder viewer, tree viewer, informer.
    // The model goes last, as the tree's entry for Kick refers to it.
    ~FolderFixture()
    {
        folder->release();
        treeViewer->release();
        informer->release();
        model->release();
    }
    // The listed names in row order, joined by bars, such as "Verse|Chorus|Bridge". It goes
    // through getRowCount and locateRow, so it shows what the viewer lists and not what the tree
    // holds.
    std::string rows()
    {
        std::string out;
        for (int32_t i = 0; i < folder->getRowCount(); ++i) {
            RowPosition position;
            position.index = i;
            folder->locateRow(position);
            CmStr name;
            tree->getEntryName(position.entry, name);
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            out += (out.empty() ? "" : "|") + std::string(name.text());
#pragma GCC diagnostic pop
        }
        return out;
    }
    // Null when the index is no row.
    GTreeEntry* row(int32_t index)
    {
        RowPosition position;
        position.index = index;
        return folder->locateRow(position) ? position.entry : nullptr;
    }
    // Not held by the fixture itself; the informer keeps it.
    GTree* tree;
    GTreeInformer* informer;
    GTreeEntry *root, *songs, *verse, *chorus, *bridge, *loops, *kick;
    GModel* model;
    GTreeViewer* treeViewer;
    GFolderViewer* folder;
};

// Hides the entries named in `hidden`; gives a key only when asked to, and counts its
// answers so that a lookup from the kept rows shows as none.
class HidingInformer : public GTreeInformer {
public:
    explicit HidingInformer(GTree* tree) : GTreeInformer(tree) {}
    // Counts each question, so a test can tell rows that were kept from rows that were walked
    // again.
    bool isVisible(GTreeEntry* entry) override
    {
        ++asked;
        const char* name = entry ? entry->getOwnName() : nullptr;
        // Bars around the name make the match whole: "|C|" hides C but not an entry whose name
        // merely contains a C. A missing entry or name counts as visible.
        return !name || hidden.find("|" + std::string(name) + "|") == std::string::npos;
    }
    // The result says whether the key may be relied on; the key is written either way. A test that
    // changes the hidden names while keyed is true has to change the key as well, or the viewer
    // has no sign that its rows are out of date.
    bool getVisibilityKey(uint64_t& key) override
    {
        key = key_;
        return keyed;
    }
    std::string hidden = "";
    // Set by hand by the tests; nothing here ties it to the hidden names.
    uint64_t key_ = 0;
    bool keyed = true;
    int32_t asked = 0;
};

// Takes one viewer through a chain of changes, each building on the last: entries added, moved and
// removed, then visibility with and without a key, then another folder. After each one the rows
// must match a fresh walk.
TEST(GFolderViewerTest, TheKeptRowsFollowEveryChangeOfTheTreeAndOfTheInformersKey)
{
    auto* tree = new GTree("Root");
    auto* informer = new HidingInformer(tree);
    tree->release();
    GTreeEntry* folder = tree->addEntry(tree->getRoot(), "Folder");
    for (const char* name : {"A", "B", "C", "D"})
        tree->addEntry(folder, name);
    GTreeEntry* other = tree->addEntry(tree->getRoot(), "Other");
    auto* treeViewer = new GTreeViewer(URect(0, 0, 200, 400), informer, 0x1);
    auto* viewer = new GFolderViewer(URect(0, 0, 300, 400), treeViewer);
    // The folder viewer has no folder of its own to set; it lists the one opened in the tree
    // viewer.
    treeViewer->selectEntry(folder, false, false);
    // Each row by index and back by entry, against a walk of the informer's rows.
    auto rows = [&] {
        std::string byIndex, walked;
        // No upper bound on purpose: the loop ends at the first index that is no row, and the row
        // count is then checked against what was found.
        for (int32_t i = 0;; ++i) {
            RowPosition position;
            position.index = i;
            if (!viewer->locateRow(position))
                break;
            RowPosition back;
            back.entry = position.entry;
            EXPECT_TRUE(viewer->locateRow(back));
            EXPECT_EQ(back.index, i);
            byIndex += position.entry->getOwnName();
        }
        // Every name is one letter, so the length of the string is the number of rows.
        EXPECT_EQ(int32_t(byIndex.size()), viewer->getRowCount());
        // The iterator belongs to the caller, who deletes it, and the loop below allows for
        // getting none.
        GTreeIterator* it = viewer->newRowIterator();
        while (GTreeEntry* entry = it ? it->next() : nullptr)
            walked += entry->getOwnName();
        delete it;
        EXPECT_EQ(byIndex, walked);
        return byIndex;
    };
    EXPECT_EQ(rows(), "ABCD");
    informer->asked = 0;
    EXPECT_EQ(rows(), "ABCD");
    // Four entries, one question each from the iterator. The five lookups by index, the four by
    // entry and the row count add nothing, since the call before left the rows kept.
    EXPECT_EQ(informer->asked, 4) << "only the check walk asks the informer again";

    GTreeEntry* e = tree->addEntry(folder, "E");
    EXPECT_EQ(rows(), "ABCDE");
    // Finds a child of the folder by name, hidden or not; null when there is none. Needed because
    // the first four entries were added without keeping their pointers.
    auto named = [&](const char* name) {
        for (GTreeEntry* c = folder->getFirstChild(); c; c = c->getNextSibling())
            if (std::string(c->getOwnName()) == name)
                return c;
        return static_cast<GTreeEntry*>(nullptr);
    };
    GTreeEntry* b = named("B");
    // B goes to another parent but stays in the tree, so its pointer remains good for the lookup
    // further down.
    ASSERT_TRUE(tree->moveEntry(b, other));
    EXPECT_EQ(rows(), "ACDE");
    // Out and back in: the same entry, now the last row.
    GTreeEntry* a = named("A");
    ASSERT_TRUE(tree->moveEntry(a, other));
    // After both moves the folder has the same four entries as before, and only the order differs:
    // ACDE becomes CDEA. Comparing the number of children would miss it.
    ASSERT_TRUE(tree->moveEntry(a, folder));
    EXPECT_EQ(rows(), "CDEA");
    // The pointer e must not be used after this, unlike b, which was only moved.
    ASSERT_TRUE(tree->removeEntry(e));
    EXPECT_EQ(rows(), "CDA");
    RowPosition gone;
    gone.entry = b;
    EXPECT_FALSE(viewer->locateRow(gone)) << "an entry moved away is no row";

    // Visibility: a new key reads the rows again; without a key every lookup walks.
    informer->hidden = "|C|";
    // The key changes together with the hidden names; that is what tells the viewer to read its
    // rows again.
    informer->key_ = 1;
    EXPECT_EQ(rows(), "DA");
    // With no key to compare, the two changes of the hidden names below must show at once although
    // key_ stays 1.
    informer->keyed = false;
    informer->hidden = "";
    EXPECT_EQ(rows(), "CDA");
    informer->hidden = "|D|";
    EXPECT_EQ(rows(), "CA");
    // Back to the key the rows were last kept under: they are read again all the same.
    informer->keyed = true;
    // The key is 1 again, and the rows kept under 1 were "DA". Since then C has come back and D is
    // hidden, so reusing them would give "DA" where "CA" is right.
    EXPECT_EQ(rows(), "CA");

    // The index bounds: -1 and the row count are no rows, 0 and count - 1 are.
    const int32_t count = viewer->getRowCount();
    // Two rows are left, C and A, so the indexes tried are -1, 0, 1 and 2.
    for (const auto& [index, found] : std::vector<std::pair<int32_t, bool>>{{-1, false}, {0, true}, {count - 1, true}, {count, false}}) {
        RowPosition position;
        position.index = index;
        EXPECT_EQ(viewer->locateRow(position), found) << "row " << index;
    }
    // Another folder opened in the tree viewer is listed at once.
    treeViewer->selectEntry(other, false, false);
    // Only B is here: A was moved in as well but went back to its folder.
    EXPECT_EQ(rows(), "B");
    viewer->release();
    treeViewer->release();
    informer->release();
}

// A span of rows, clamped at both ends, the same from the kept rows and from a walk; the kept
// rows answer without asking the informer.
TEST(GFolderViewerTest, ASpanOfRowsIsClampedToTheRowsAndTheSameKeptOrWalked)
{
    auto* tree = new GTree("Root");
    auto* informer = new HidingInformer(tree);
    tree->release();
    GTreeEntry* folder = tree->addEntry(tree->getRoot(), "Folder");
    for (const char* name : {"A", "B", "C", "D", "E"})
        tree->addEntry(folder, name);
    // Hidden before the viewers are made. The rows are A, B, D and E at 0 to 3, so a span counts
    // visible rows and not children.
    informer->hidden = "|C|";
    auto* treeViewer = new GTreeViewer(URect(0, 0, 200, 400), informer, 0x1);
    auto* viewer = new GFolderViewer(URect(0, 0, 300, 400), treeViewer);
    treeViewer->selectEntry(folder, false, false);
    ASSERT_EQ(viewer->getRowCount(), 4);
    const int32_t count = 4;
    // Both ends are included, so 1..2 is "BD", passing over the hidden C. A span partly outside is
    // cut to the rows: -1..1 gives "AB" and 2..4 gives "DE". One wholly outside, or with its last
    // before its first, is empty. The largest int32_t as last catches code that adds 1 to it
    // before clamping.
    struct Case {
        int32_t first, last;
        const char* rows;
    } cases[] = {{-1, 1, "AB"},          {0, 0, "A"},          {1, 2, "BD"},
                 {count - 1, count - 1, "E"}, {count - 2, count, "DE"}, {count, count + 3, ""},
                 {2, 1, ""},            {-5, -1, ""},         {0, std::numeric_limits<int32_t>::max(), "ABDE"}};
    // The same table runs twice, as keeping rows may change the cost of an answer but not the
    // answer.
    for (const bool keyed : {true, false}) {
        informer->keyed = keyed;
        viewer->getRowCount(); // the rows kept, when the informer gives a key
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(keyed ? "kept " : "walked ") + std::to_string(c.first) + ".." + std::to_string(c.last));
            informer->asked = 0;
            // Starts with a leftover entry: the names can match only if collectRows empties the
            // list first, also for the empty spans.
            std::vector<GTreeEntry*> out{folder};
            viewer->collectRows(c.first, c.last, out);
            std::string names;
            for (GTreeEntry* entry : out)
                names += entry->getOwnName();
            EXPECT_EQ(names, c.rows);
            if (keyed) {
                // Holds because the row count above was asked for before the counter went back to
                // 0; the first reading of the rows does ask.
                EXPECT_EQ(informer->asked, 0);
            }
        }
    }
    viewer->release();
    treeViewer->release();
    informer->release();
}

// A key press with no character, only a named key and its modifiers.
UKeyCode key(uint8_t named, uint8_t mods = 0) { return UKeyCode(0, named, mods); }

// Follows the viewer from no folder to Songs to Loops. Opening a folder makes its first child
// current but selects nothing.
TEST(GFolderViewerTest, ItListsTheFolderOpenInTheTreeViewer)
{
    FolderFixture f;
    EXPECT_EQ(f.folder->getTreeFlags() & GTreeViewerBase::kMultiple, GTreeViewerBase::kMultiple);
    EXPECT_TRUE(f.folder->getViewerFlags() & GFolderViewer::kFullRowHighlight);
    EXPECT_EQ(f.folder->getRowCount(), 0) << "nothing open yet";
    URect content;
    // With no folder shown there is no size to give, so the call reports false.
    EXPECT_FALSE(f.folder->getContentSize(content));
    f.treeViewer->selectEntry(f.songs, false, false);
    EXPECT_EQ(f.folder->getShownFolder(), f.songs);
    EXPECT_EQ(f.rows(), "Verse|Chorus|Bridge");
    EXPECT_EQ(f.folder->getCurrentEntry(), f.verse) << "the first child is current";
    ASSERT_TRUE(f.folder->getContentSize(content));
    // Three rows of 16 and 12 more: 60.
    EXPECT_EQ(content.getHeight(), 16 * 3 + 12);
    // Another folder: the selection goes, its first child is current.
    f.folder->getSelection()->add(f.chorus);
    f.treeViewer->selectEntry(f.loops, false, false);
    EXPECT_EQ(f.rows(), "Kick");
    // Chorus was selected just before the switch, so a selection carried over to Loops would have
    // size 1.
    EXPECT_EQ(f.folder->getSelection()->getSize(), 0);
    EXPECT_EQ(f.folder->getCurrentEntry(), f.kick);
}

// Rows are 16 high, so y 15 is still row 0 and 16 is row 1. Above the rows the result follows
// division that cuts toward zero: -15 gives 0, and only from -16 on is it -1.
TEST(GFolderViewerTest, RowGeometryAtItsBounds)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    struct Case {
        int32_t y;
        int32_t row;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {31, 1}, {32, 2}, {-15, 0}, {-16, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(f.folder->getRowAt(c.y), c.row) << "y " << c.y;
    EXPECT_EQ(f.folder->getRowTop(2), 32);
    RowPosition position;
    position.index = 1;
    ASSERT_TRUE(f.folder->locateRow(position));
    URect rect;
    f.folder->getRowRect(position, rect);
    // The row starts 6 in from the left even with no columns.
    EXPECT_EQ(rect.left, 6);
    EXPECT_EQ(rect.top, 16);
    EXPECT_EQ(rect.bottom, 32);
    // With columns the title cell starts 6 right of the title column's left edge.
    auto* columns = new UColumnList;
    columns->addColumn(40, "Kind", 20, UColumn::kShown);
    columns->addColumn(120, "Name", 20, UColumn::kShown);
    // The numbers run against the order on screen: Kind stands first but has number 1, and Name
    // stands second with number 0, the title's number. The row rect must go by the number.
    columns->getColumnAt(0)->setNumber(1);
    columns->getColumnAt(1)->setNumber(0);
    f.folder->setColumnList(columns);
    // The viewer has the list by now, and it must still be there for the call below.
    columns->release();
    f.folder->getRowRect(position, rect);
    // Name begins after the 40 of Kind, so the cell runs from 40 + 6 = 46 to 40 + 120 = 160.
    EXPECT_EQ(rect.left, 46);
    EXPECT_EQ(rect.right, 160);
}

// A double click in the contents acts on the tree viewer, and the folder viewer then changes by
// following it.
TEST(GFolderViewerTest, ADoubleClickedFolderOpensInTheTreeViewerAndExpandsItsParent)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    // Collapsed again after it was selected, so that the expansion checked below can only come
    // from the double click.
    f.tree->setExpanded(f.songs, false);
    ASSERT_FALSE(f.songs->hasFlag(GTreeEntry::kExpanded));
    // y is 20, and 20 / 16 gives row 1.
    f.folder->click(UPoint(60, 16 + 4), 0, true); // Chorus, on its title
    EXPECT_TRUE(f.songs->hasFlag(GTreeEntry::kExpanded));
    EXPECT_EQ(f.treeViewer->getOpenEntry(), f.chorus);
    EXPECT_EQ(f.folder->getShownFolder(), f.chorus);
    // Chorus has no children, so the viewer now shows an open but empty folder.
    EXPECT_EQ(f.folder->getRowCount(), 0);
}

// The icon takes the first 20 pixels of the title cell, from 6 to 26. A click there selects; one
// past it selects and starts the rename in the same click.
TEST(GFolderViewerTest, AClickOnATitleOutsideItsIconRenamesAtOnce)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    // x is 9, inside the icon, and y is 20, which is row 1.
    f.folder->click(UPoint(6 + 3, 16 + 4), 0, false); // on the icon: selects only
    EXPECT_TRUE(f.folder->isSelected(f.chorus));
    EXPECT_EQ(f.folder->getEditControl(), nullptr);
    // x is 28, two past the icon's end at 26, and y is 36, which is row 2.
    f.folder->click(UPoint(6 + 20 + 2, 32 + 4), 0, false); // Bridge's title, just past the icon
    EXPECT_TRUE(f.folder->isSelected(f.bridge));
    EXPECT_EQ(f.folder->getEditMode(), GTreeViewerBase::kEditRename);
    EXPECT_EQ(f.folder->getEditedEntry(), f.bridge);
    // A click below the last row changes nothing but closing the editor.
    f.folder->click(UPoint(40, 16 * 10), 0, false);
    EXPECT_EQ(f.folder->getEditControl(), nullptr);
    EXPECT_TRUE(f.folder->isSelected(f.bridge));
}

// With no column list each row has a single cell, so Tab goes from row to row, and the rows wrap:
// after Bridge comes Verse, and with Shift before Verse comes Bridge.
TEST(GFolderViewerTest, TabFromTheLastCellWrapsAndPageUpMovesNothing)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    f.folder->selectEntry(f.bridge, false, false);
    // Starts the editor on the current entry; the keys below are handled only while one is open.
    f.folder->openCurrent();
    ASSERT_EQ(f.folder->getEditedEntry(), f.bridge);
    ASSERT_NE(f.folder->getEditControl(), nullptr);
    EXPECT_TRUE(f.folder->onKeyDown(key(UKeyCode::kTab)));
    EXPECT_EQ(f.folder->getEditedEntry(), f.verse) << "the first row's cell";
    EXPECT_EQ(f.folder->getCurrentEntry(), f.verse);
    EXPECT_NE(f.folder->getEditControl(), nullptr);
    EXPECT_TRUE(f.folder->onKeyDown(key(UKeyCode::kTab, UKeyCode::kShift)));
    EXPECT_EQ(f.folder->getEditedEntry(), f.bridge) << "backward from the first row: the last";
    // Up takes the editor along, from Bridge to Chorus, and leaves it open for the next key.
    EXPECT_TRUE(f.folder->onKeyDown(key(UKeyCode::kUp)));
    EXPECT_EQ(f.folder->getEditedEntry(), f.chorus);
    // The key counts as handled although it moves nothing; it ends the edit and leaves Chorus
    // current.
    EXPECT_TRUE(f.folder->onKeyDown(key(UKeyCode::kPageUp)));
    EXPECT_EQ(f.folder->getEditControl(), nullptr) << "the edit ends";
    EXPECT_EQ(f.folder->getCurrentEntry(), f.chorus) << "and nothing moves";
    // Without an editor Tab is left to others.
    EXPECT_FALSE(f.folder->onKeyDown(key(UKeyCode::kTab)));
}

TEST(GFolderViewerTest, ATabSearchWithNoEditableCellEndsAfterOneRound)
{
    // No title may be renamed and there are no other columns, so no cell can take an editor and
    // the search for the next one has nothing to find.
    FolderFixture f(GTreeInformer::kNoRenaming);
    f.treeViewer->selectEntry(f.songs, false, false);
    f.folder->selectEntry(f.chorus, false, false);
    // Put in by hand, since no cell here would open an editor, and Tab is handled only when one is
    // open.
    f.folder->startEditControl(new UControl(URect(0, 0, 10, 10), nullptr, nullptr), URect(), -1);
    // The search must notice that it is back at its start; one that only looked for the next
    // editable cell would run for ever.
    EXPECT_TRUE(f.folder->onKeyDown(key(UKeyCode::kTab)));
    EXPECT_EQ(f.folder->getEditControl(), nullptr);
    EXPECT_EQ(f.folder->getCurrentEntry(), f.chorus) << "one full round ends where it began";
}

// Two columns over the rows Verse, Chorus, Bridge. The steps go from Chorus to its second cell, on
// to Bridge's first, and back again to Chorus's second.
TEST(GFolderViewerTest, LeftAndRightStepThroughTheColumnsAndWrapIntoUpAndDown)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    auto* columns = new UColumnList;
    columns->addColumn(100, "Name", 20, UColumn::kShown);
    columns->addColumn(60, "Kind", 20, UColumn::kShown);
    // The edited column below is given by this number; the first column is left at 0.
    columns->getColumnAt(1)->setNumber(1);
    f.folder->setColumnList(columns);
    columns->release();
    f.folder->selectEntry(f.chorus, false, false);
    // False steps right and true steps left.
    f.folder->stepHorizontally(false);
    EXPECT_EQ(f.folder->getEditedColumn(), 1);
    EXPECT_EQ(f.folder->getCurrentEntry(), f.chorus);
    f.folder->stepHorizontally(false); // past the last: the first, one row down
    EXPECT_EQ(f.folder->getEditedColumn(), 0);
    EXPECT_EQ(f.folder->getCurrentEntry(), f.bridge);
    // The reverse of the step before, so it must end on the very cell that step left.
    f.folder->stepHorizontally(true); // before the first: the last, one row up
    EXPECT_EQ(f.folder->getEditedColumn(), 1);
    EXPECT_EQ(f.folder->getCurrentEntry(), f.chorus);
}

// A rebuild comes as two notices around the change. At the first the old entries are still there
// and the current row can be noted; at the second the new ones are in place and the row is found
// again.
TEST(GFolderViewerTest, ARebuildRestoresTheCurrentRowAndSelectsIt)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    f.folder->selectEntry(f.chorus, false, false);
    ASSERT_EQ(f.folder->getCurrentEntry(), f.chorus);
    // The flag marks the first of the two notices: it is set before it, and cleared again before
    // the second.
    f.songs->setFlags(GTreeEntry::kAboutToRefresh);
    f.folder->update(f.songs, GTreeInformer::kHintRefetched);
    // The children are rebuilt: new entries with the same names.
    while (GTreeEntry* child = f.songs->getFirstChild())
        f.tree->removeEntry(child);
    // The old entries are gone, so f.verse, f.chorus and f.bridge must not be used from here on;
    // the new Chorus gets a variable of its own.
    f.tree->addEntry(f.songs, "Verse");
    GTreeEntry* chorus = f.tree->addEntry(f.songs, "Chorus");
    f.tree->addEntry(f.songs, "Bridge");
    f.songs->clearFlags(GTreeEntry::kAboutToRefresh);
    // Sent only after all three children are back, as the row to restore must exist by then.
    f.folder->update(f.songs, GTreeInformer::kHintRedrawNow | GTreeInformer::kHintRefetched);
    // Chorus is row 1 before and after the rebuild, and the pointer compared is the new entry's.
    EXPECT_EQ(f.folder->getCurrentEntry(), chorus) << "found again by its row";
    EXPECT_TRUE(f.folder->isSelected(chorus));
    EXPECT_EQ(f.folder->getSelection()->getSize(), 1);
}

TEST(GFolderViewerTest, SelectAllSelectsEveryRow)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    f.folder->selectAll(true);
    EXPECT_EQ(f.folder->getSelection()->getSize(), 3);
    // Nothing is being dragged, so the drop target falls back to the folder itself and not to one
    // of the selected rows.
    EXPECT_EQ(f.folder->getDropTarget(), f.songs) << "without a target: the shown folder";
}

// A row below the page is scrolled to its top, a row above it to its bottom, and a row fully in
// view moves nothing. The call returns whether it scrolled.
TEST(GFolderViewerTest, ScrollingARowToThePageEdge)
{
    // Forty folders under Many, listed in a folder view of a few rows.
    auto* tree = new GTree("Root");
    auto* informer = new GTreeInformer(tree);
    tree->release();
    GTreeEntry* many = tree->addEntry(tree->getRoot(), "Many");
    for (int i = 0; i < 40; ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        tree->addEntry(many, ("F" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
    auto* explorer = new GExplorerView(URect(0, 0, 400, 120), informer, nullptr, false, 0, 16);
    explorer->getTreeView()->getViewer()->selectEntry(many, false, false);
    GFolderViewer* folder = explorer->getFolderView()->getViewer();
    ASSERT_EQ(folder->getRowCount(), 40);
    // Out of a window nothing sizes the viewer to its rows; a window would.
    folder->sizeToContent();
    // Comes after the sizing above, since the scroll range depends on the viewer's height.
    explorer->getFolderView()->updateScrollBars();
    URect visible;
    ASSERT_TRUE(folder->getVisibleRect(visible));
    // The height of the page is read and not written as a number, because the view's own parts
    // decide how much of the 120 is left.
    const int32_t V = visible.getHeight();
    // More than three rows must fit, so that the steps below have rows inside, cut off by and
    // beyond the page.
    ASSERT_GT(V, 3 * 16);
    // With V at 100, say, 100 / 16 is 6 and the last full row is 5, from 80 to 96; row 6 is the
    // one cut off.
    const int32_t lastShown = (visible.top + V) / 16 - 1; // the last row fully in view
    // Each step starts where the one before it ended, so their order matters. With V at 100: row 6
    // goes to the top at 96; row 39 stops at the frame's height less 100; row 30 then lies above
    // and ends the page, 16 * 31 - 100 = 396. Row 24, from 384 to 400, is cut by that top and
    // moves it to 300, and asking for it again changes nothing.
    struct Step {
        const char* what;
        int32_t row;
        bool changes;
        int32_t topAfter; // the visible top afterwards
    } steps[] = {
        {"the first row, in view", 0, false, 0},
        {"the last row fully in view", lastShown, false, 0},
        {"the next one, cut off below: it starts the page", lastShown + 1, true, 16 * (lastShown + 1)},
        {"the last row: the page stops at the content's end", 39, true, folder->getFrame().getHeight() - V},
        {"a row above ends the page", 30, true, 16 * 31 - V},
        {"the row just above the page", 30 - V / 16, true, 16 * (31 - V / 16) - V},
        {"a row in view again", 30 - V / 16, false, 16 * (31 - V / 16) - V},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(folder->scrollRowToPage(step.row), step.changes) << step.what;
        FDependencies::getTable().flushDeferred(nullptr); // the scroll view follows its value
        ASSERT_TRUE(folder->getVisibleRect(visible)) << step.what;
        EXPECT_EQ(visible.top, step.topAfter) << step.what;
        EXPECT_EQ(visible.getHeight(), V) << step.what;
    }
    // The views go before the informer they show.
    explorer->release();
    informer->release();
}

// Counts the busy cursors shown when a folder is opened and when it is sorted. A folder remembers
// the key it was sorted by, so coming back to it costs one cursor and not two.
TEST(GFolderViewerTest, SortingAFolderItSwitchesToShowsTheBusyCursor)
{
    FolderFixture f;
    // shown() is a running total over the whole test, and open() is the number still up.
    dialogs::ScriptedBusyCursor busy;
    // The backend is shared by the whole program and points at a local object, so it has to be
    // taken out again before the test ends. The fixture is destroyed after busy and would
    // otherwise run with a dead backend.
    dialogs::setBusyCursorBackend(&busy);
    auto* columns = new UColumnList;
    columns->addColumn(100, "Name", -1, 0);
    columns->setFlags(uint16_t(8)); // sorted, by column 0 ascending: key 1
    f.folder->setColumnList(columns);
    // Each folder the tree viewer opens shows it once; each sort once more.
    struct Step {
        const char* what;
        GTreeEntry* open;
        int32_t shownAfter;
    } steps[] = {
        {"Songs opened and sorted by the list's key", f.songs, 2},
        {"Loops too", f.loops, 4},
        {"Songs again: opened, but it already carries the key", f.songs, 5},
    };
    for (const Step& step : steps) {
        f.treeViewer->selectEntry(step.open, false, false);
        EXPECT_EQ(f.folder->getShownFolder(), step.open) << step.what;
        EXPECT_EQ(busy.shown(), step.shownAfter) << step.what;
        // No cursor may be left up once the selection call has returned.
        EXPECT_EQ(busy.open(), 0) << step.what;
    }
    // Still carried after the detour to Loops, which is why the third step did not sort again.
    EXPECT_EQ(f.songs->getSortKey(), 1);
    EXPECT_EQ(f.rows(), "Verse|Chorus|Bridge") << "the base informer keeps the order";
    // The list's sort turned around: the shown folder reverses under the cursor.
    columns->setFlags(uint16_t(8 | 32));
    // The change is only queued by this; the viewer sees it when the deferred notices are flushed
    // on the next line.
    columns->announce(64 | 128);
    FDependencies::getTable().flushDeferred(nullptr);
    // One more than 5: the folder was sorted again but not opened again.
    EXPECT_EQ(busy.shown(), 6);
    EXPECT_EQ(busy.open(), 0);
    dialogs::setBusyCursorBackend(nullptr);
    // Held until here because the test changes and announces the list after giving it to the
    // viewer.
    columns->release();
}

// The clicks build on each other; each expected string is the selection left by all the steps so
// far.
TEST(GFolderViewerTest, ShiftAndCommandClicksTrackTheSelection)
{
    FolderFixture f;
    f.treeViewer->selectEntry(f.songs, false, false);
    ASSERT_EQ(f.rows(), "Verse|Chorus|Bridge");
    // One mark for each row, from the top: "x-x" means Verse and Bridge are selected and Chorus is
    // not.
    auto selected = [&] {
        std::string out;
        for (int32_t i = 0; i < f.folder->getRowCount(); ++i)
            out += f.folder->isSelected(f.row(i)) ? "x" : "-";
        return out;
    };
    // Verse stays the fixed end of both shift clicks. The first reaches down to row 2 and selects
    // all three; the last reaches only to row 1, so Bridge is dropped: a shift click replaces the
    // range and does not add to it. Command turns over just the row clicked.
    struct Step {
        const char* what;
        int32_t row;
        uint8_t mods;
        const char* after;
    } steps[] = {
        {"a plain click selects Verse", 0, 0, "x--"},
        {"shift to Bridge: the range from the first selected", 2, UKeyCode::kShift, "xxx"},
        {"command on Chorus takes it out", 1, UKeyCode::kCommand, "x-x"},
        {"command on Chorus puts it back", 1, UKeyCode::kCommand, "xxx"},
        {"shift back to Chorus: Bridge leaves the range", 1, UKeyCode::kShift, "xx-"},
    };
    for (const Step& step : steps) {
        // 4 below the row's top, so row 2 is clicked at y 36.
        f.folder->click(UPoint(200, 16 * step.row + 4), step.mods, false);
        EXPECT_EQ(selected(), step.after) << step.what;
    }
}

// The cursor belongs to opening a folder, not to selecting: a folder that is already open and an
// entry that is no folder leave the total as it was.
TEST(GFolderViewerTest, OpeningAFolderInTheTreeViewerShowsTheBusyCursor)
{
    FolderFixture f;
    dialogs::ScriptedBusyCursor busy;
    dialogs::setBusyCursorBackend(&busy);
    // The totals are cumulative: 1 after Songs, unchanged for Songs again and for Kick, then 2 for
    // Loops. Loops counting as newly opened also shows that selecting Kick did not open its
    // parent.
    struct Step {
        const char* what;
        GTreeEntry* select;
        int32_t shownAfter;
    } steps[] = {
        {"Songs opens", f.songs, 1},
        {"Songs again: already open", f.songs, 1},
        {"Kick is no folder", f.kick, 1},
        {"Loops opens", f.loops, 2},
    };
    for (const Step& step : steps) {
        f.treeViewer->selectEntry(step.select, false, false);
        EXPECT_EQ(busy.shown(), step.shownAfter) << step.what;
        EXPECT_EQ(busy.open(), 0) << step.what;
    }
    // Must come before busy goes out of scope, as the backend is a plain pointer to it.
    dialogs::setBusyCursorBackend(nullptr);
}

}} // namespace
} // namespace lumetra
