// The tree viewer's rows, geometry, selection rules, keys and clicks over a small tree,
// and the rebuild protocol shared by the viewers of one informer.
#include "framework/treeviewers/GTreeViewer.h"

#include "framework/GModel.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Root
//   A          (folder)
//     A1       (folder)
//     a        (data, no folder)
//   B          (folder)
//     B1       (folder)
//   c          (data, no folder)
struct TreeFixture {
    // The informer takes a hold on the tree before the creator's reference is released, so the
    // tree survives line by line through the rest of the constructor. The order in which entries
    // are added is the row order that the tests count on.
    explicit TreeFixture(int32_t options = 0)
    {
        tree = new GTree("Root");
        informer = new GTreeInformer(tree, options);
        tree->release(); // the informer keeps it
        root = tree->getRoot();
        A = tree->addEntry(root, "A");
        A1 = tree->addEntry(A, "A1");
        a = leaf(A, "a");
        B = tree->addEntry(root, "B");
        B1 = tree->addEntry(B, "B1");
        c = leaf(root, "c");
    }
    ~TreeFixture()
    {
        // The informer goes first, while the models that the data entries refer to still have the
        // fixture's reference. Tests release their viewers before the fixture leaves scope.
        informer->release();
        for (GModel* model : models)
            model->release();
    }
    // Differs from addEntry() in that the entry carries a data object. New entries start as
    // folders, so the flag has to be cleared here, or the folders-only rows would include these
    // entries.
    GTreeEntry* leaf(GTreeEntry* parent, const char* name)
    {
        models.push_back(new GModel(name));
        GTreeEntry* entry = tree->insertEntry(parent, models.back(), name);
        entry->clearFlags(GTreeEntry::kFolder);
        return entry;
    }
    // The caller owns the viewer and releases it. The expansion state belongs to the tree, not to
    // the viewer, so a second call opens again whatever a test has collapsed in between.
    GTreeViewer* viewer(int32_t flags)
    {
        auto* made = new GTreeViewer(URect(0, 0, 200, 600), informer, flags);
        tree->setAllExpanded(true);
        return made;
    }
    // The titles of the rows in order, with their depth.
    static std::string rows(GTreeViewer* viewer)
    {
        // Name and depth are joined without a separator: "A1" is the entry A at depth 1, while
        // "A12" is the entry A1 at depth 2.
        std::string out;
        GTreeIterator* it = viewer->newRowIterator();
        while (!it->isDone()) {
            CmStr name;
            viewer->getTree()->getEntryName(it->current(), name);
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            out += (out.empty() ? "" : " ") + std::string(name.text()) + std::to_string(it->getDepth());
#pragma GCC diagnostic pop
            it->next();
        }
        delete it;
        return out;
    }
    // Lists the titles in the order the selection holds them, which is not row order: adding A1
    // after a gives "a A1". An entry with a data object is named by that object, which is cast to
    // GModel unchecked, so the data objects of selected entries must be GModels, as leaf() makes
    // them.
    static std::string selected(GTreeViewer* viewer)
    {
        std::string out;
        auto* selection = viewer->getTreeViewerSelection();
        CmIterator* it = selection->getEntries().newIterator();
        while (CmObject* e = it->next())
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            out += (out.empty() ? "" : " ") + std::string(static_cast<GTreeEntry*>(e)->getDataObject()
                                                              ? static_cast<GModel*>(static_cast<GTreeEntry*>(e)->getDataObject())->getName().text()
                                                              : static_cast<GTreeEntry*>(e)->getOwnName());
#pragma GCC diagnostic pop
        delete it;
        return out;
    }
    // Not owned: the constructor gave up its reference, so the pointer is good for as long as the
    // informer lives.
    GTree* tree;
    GTreeInformer* informer;
    GTreeEntry* root;
    // These belong to the tree. Once a test has passed one of them to removeEntry(), it no longer
    // uses that pointer.
    GTreeEntry *A, *A1, *a, *B, *B1, *c;
    // Holds one reference per data entry, released in the destructor.
    std::vector<GModel*> models;
};

// Builds a key without a character; the first argument is 0 because the named code identifies the
// key. Typed characters are made the other way round, as UKeyCode('b', 0, 0).
UKeyCode key(uint8_t named, uint8_t mods = 0) { return UKeyCode(0, named, mods); }

// Bits 0 and 1 are flipped and the others pass unchanged: 0x12 is stored as 0x11. A caller's 0x2
// hides the root, so a set bit 1 in getTreeFlags() means that the root is shown; likewise a set
// bit 0 means that data entries are shown. Code that compares flags must know which of the two
// forms it has.
TEST(GTreeViewerTest, FlagsAreStoredWithTheFirstTwoBitsInverted)
{
    TreeFixture f;
    struct Case {
        int32_t given;
        int32_t stored;
    } cases[] = {{0, 0x3}, {0x1, 0x2}, {0x2, 0x1}, {0x3, 0x0}, {0x10 | 0x2, 0x11}, {0x8, 0xB}};
    for (const Case& c : cases) {
        GTreeViewer* viewer = f.viewer(c.given);
        EXPECT_EQ(viewer->getTreeFlags(), c.stored) << c.given;
        viewer->release();
    }
}

// Rows are 16 pixels high below a margin of 6. The results match (y - 6) / 16 rounded towards
// zero, so the strip above the first row still counts as row 0: y = -9 gives -15 / 16 = 0, and -1
// first appears at y = -10, where -16 / 16 = -1.
TEST(GTreeViewerTest, RowGeometryAtItsBounds)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    struct Case {
        int32_t y;
        int32_t row;
    } cases[] = {{5, 0}, {6, 0}, {21, 0}, {22, 1}, {37, 1}, {38, 2}, {-9, 0}, {-10, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(viewer->getRowAt(c.y), c.row) << "y " << c.y;
    EXPECT_EQ(viewer->getRowTop(0), 6);
    // 6 + 3 * 16 = 54.
    EXPECT_EQ(viewer->getRowTop(3), 54);
    // The arguments are the depth and the top of the row. The box is 9 pixels square and starts 3
    // below the row's top; one level deeper moves it 25 pixels to the right, from 12 to 37.
    const URect box = GTreeViewer::expandBoxRect(1, 22);
    EXPECT_EQ(box, URect(12, 25, 21, 34));
    EXPECT_EQ(GTreeViewer::expandBoxRect(2, 6), URect(37, 9, 46, 18));
    viewer->release();
}

TEST(GTreeViewerTest, RowsFollowTheRootAndFolderFlags)
{
    TreeFixture f;
    struct Case {
        int32_t flags;
        const char* rows;
        int32_t count;
    } cases[] = {
        {0, "Root0 A1 A12 a2 B1 B12 c1", 7},
        {0x2, "A1 A12 a2 B1 B12 c1", 6},  // root hidden: not a row, not counted
        {0x1, "Root0 A1 A12 B1 B12", 5},  // folders only
        {0x3, "A1 A12 B1 B12", 4},
    };
    // Hiding the root does not renumber the depths: A is still at depth 1 when it is the first
    // row.
    for (const Case& c : cases) {
        GTreeViewer* viewer = f.viewer(c.flags);
        EXPECT_EQ(TreeFixture::rows(viewer), c.rows) << c.flags;
        EXPECT_EQ(viewer->getRowCount(), c.count) << c.flags;
        URect content;
        ASSERT_TRUE(viewer->getContentSize(content));
        // The margin of 6 is counted above and below the rows: 7 rows need 16 * 7 + 12 = 124
        // pixels.
        EXPECT_EQ(content.getHeight(), 16 * c.count + 12);
        viewer->release();
    }
}

// The count tells how many rows lie between an entry and its last child, which is the length of
// the line drawn down to that child. Subtrees of earlier children count in full, so a is counted
// for the root although it is left out for A itself.
TEST(GTreeViewerTest, VisibleDescendantsLeaveOutTheLastChildRowAndAreCached)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    // Root's line: A, A1, a, B, B1 (c, the last child row, is left out).
    EXPECT_EQ(viewer->countVisibleDescendants(f.root), 5);
    EXPECT_EQ(viewer->countVisibleDescendants(f.A), 1) << "A1; a is the last child row";
    // B1 is the one child and so also the last, which leaves no row in between.
    EXPECT_EQ(viewer->countVisibleDescendants(f.B), 0);
    EXPECT_EQ(f.root->getRowCache(), 5);
    f.tree->setExpanded(f.A, false);
    // The count is stored in the entry, and -1 marks it as unknown. Without this the 5 stored
    // above could be returned again instead of the new count A, B, B1.
    f.root->setRowCache(-1);
    EXPECT_EQ(viewer->countVisibleDescendants(f.root), 3);
    EXPECT_EQ(viewer->countVisibleDescendants(f.A), 0) << "collapsed";
    viewer->release();
    // Folders only: the last folder child ends the line.
    GTreeViewer* folders = f.viewer(0x1);
    // Making the second viewer has expanded A again. The stored counts were made with data entries
    // shown, and the entries share them between viewers with different flags, so they are reset
    // before this viewer counts.
    f.root->setRowCache(-1);
    f.A->setRowCache(-1);
    EXPECT_EQ(folders->countVisibleDescendants(f.root), 2) << "A, A1; B is the last folder";
    EXPECT_EQ(folders->countVisibleDescendants(f.A), 0);
    folders->release();
}

// The informer has no options here, so entries of different parents cannot be selected together.
// The steps build on one another: the selection and the open entry left by one are the starting
// point of the next.
TEST(GTreeViewerTest, SelectionRules)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0x10); // multiple selection
    RowPosition position;
    // The caller fills in the entry and locateRow() works out the rest: A1 is the third row, hence
    // index 2, and lies two levels below the root.
    position.entry = f.A1;
    ASSERT_TRUE(viewer->locateRow(position));
    EXPECT_EQ(position.index, 2);
    EXPECT_EQ(position.depth, 2);
    viewer->selectRow(position, false);
    EXPECT_EQ(TreeFixture::selected(viewer), "A1");
    EXPECT_EQ(viewer->getCurrentEntry(), f.A1);
    EXPECT_EQ(viewer->getOpenEntry(), f.A1) << "a folder becomes the open entry";
    EXPECT_TRUE(f.A1->hasFlag(GTreeEntry::kOpen));
    // A sibling is added; an entry of another parent makes the add exclusive.
    RowPosition sibling;
    sibling.entry = f.a;
    viewer->locateRow(sibling);
    viewer->addRow(sibling, URect(), false);
    EXPECT_EQ(TreeFixture::selected(viewer), "A1 a");
    RowPosition other;
    // B1 hangs under B while the selected A1 and a hang under A, so this add drops both instead of
    // making a third selected row.
    other.entry = f.B1;
    viewer->locateRow(other);
    viewer->addRow(other, URect(), false);
    EXPECT_EQ(TreeFixture::selected(viewer), "B1");
    EXPECT_EQ(viewer->getOpenEntry(), f.B1);
    EXPECT_FALSE(f.A1->hasFlag(GTreeEntry::kOpen)) << "the old open entry is closed";
    // Exclusive on the current, selected entry reduces a larger selection to it.
    viewer->selectAll(true);
    EXPECT_EQ(TreeFixture::selected(viewer), "B1") << "the sibling-only variant: B1 has no siblings";
    viewer->removeRow(other, URect());
    EXPECT_EQ(TreeFixture::selected(viewer), "");
    viewer->release();
}

// The current entry is the anchor that decides which children are taken. It stays current if it is
// among them, as c is; A is not among its own children, so the first child, A1, becomes current
// instead.
TEST(GTreeViewerTest, SelectAllTakesTheAnchorsSiblingsOrChildren)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0x10);
    viewer->selectEntry(f.c, false, false); // data entry: its parent's children
    viewer->selectAll(true);
    // c was selected before the call and yet comes last, so the selection is put in child order
    // rather than added to.
    EXPECT_EQ(TreeFixture::selected(viewer), "A B c") << "the children in order, each once";
    EXPECT_EQ(viewer->getCurrentEntry(), f.c);
    viewer->selectEntry(f.A, false, false); // folder without data: its own children
    viewer->selectAll(true);
    EXPECT_EQ(TreeFixture::selected(viewer), "A1 a");
    EXPECT_EQ(viewer->getCurrentEntry(), f.A1);
    viewer->selectAll(false);
    EXPECT_EQ(TreeFixture::selected(viewer), "");
    viewer->release();
}

// The rows are Root 0, A 1, A1 2, a 3, B 4, B1 5 and c 6. A page is 600 / 16 = 37 rows, more than
// the tree has, so a page move from a middle row is cut off at the end: from A, 1 + 37 = 38
// becomes 6.
TEST(GTreeViewerTest, KeyEdges)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0); // 7 rows, visible height 600: a page is 37 rows
    struct Case {
        const char* name;
        GTreeEntry* start;
        uint8_t key;
        GTreeEntry* ends;
    } cases[] = {
        {"Page Down on the last row", f.c, UKeyCode::kPageDown, f.c},
        {"Page Down stops at the last row", f.A, UKeyCode::kPageDown, f.c},
        {"Page Up on the first row", f.root, UKeyCode::kPageUp, f.root},
        {"Page Up stops at the first row", f.B1, UKeyCode::kPageUp, f.root},
        {"Down on the last row", f.c, UKeyCode::kDown, f.c},
        {"Down", f.A1, UKeyCode::kDown, f.a},
        {"Up on the first row", f.root, UKeyCode::kUp, f.root},
        {"Up", f.a, UKeyCode::kUp, f.A1},
        {"Home", f.B, UKeyCode::kHome, f.root},
        {"End", f.B, UKeyCode::kEnd, f.c},
        {"Left on a leaf selects its parent", f.a, UKeyCode::kLeft, f.A},
        {"Right on a leaf acts as Down", f.a, UKeyCode::kRight, f.B},
    };
    for (const Case& c : cases) {
        // Setting the start anew keeps the cases independent. The keys in the table move the
        // current entry without collapsing anything, so the row numbers hold for the whole loop.
        viewer->selectEntry(c.start, false, false);
        ASSERT_EQ(viewer->getCurrentEntry(), c.start) << c.name;
        EXPECT_TRUE(viewer->onKeyDown(key(c.key))) << c.name;
        EXPECT_EQ(viewer->getCurrentEntry(), c.ends) << c.name;
    }
    // Left on a collapsed top-level entry selects the root; on an expanded one it collapses.
    viewer->selectEntry(f.B, false, false);
    // The same key does two things in turn: B is expanded, so the first press closes it and leaves
    // it current; the second finds it closed and moves to its parent.
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kLeft)));
    EXPECT_FALSE(f.B->hasFlag(GTreeEntry::kExpanded));
    EXPECT_EQ(viewer->getCurrentEntry(), f.B);
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kLeft)));
    EXPECT_EQ(viewer->getCurrentEntry(), f.root);
    // Right expands a collapsed entry with children.
    viewer->selectEntry(f.B, false, false);
    // Relies on B having been left collapsed by the two presses above. On an expanded entry this
    // check would prove nothing.
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kRight)));
    EXPECT_TRUE(f.B->hasFlag(GTreeEntry::kExpanded));
    // Modified arrows without multiple selection, Escape outside a pop-up and other keys
    // travel on.
    EXPECT_FALSE(viewer->onKeyDown(key(UKeyCode::kDown, UKeyCode::kShift)));
    EXPECT_FALSE(viewer->onKeyDown(key(UKeyCode::kEscape)));
    EXPECT_FALSE(viewer->onKeyDown(key(UKeyCode::kF1)));
    // Without a current entry an arrow selects the first row.
    viewer->selectEntry(nullptr, false, false);
    // Down goes to row 0 here, not to row 1: with nothing current there is no row to step from.
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kDown)));
    EXPECT_EQ(viewer->getCurrentEntry(), f.root);
    viewer->release();
}

// The range runs from the anchor, where the selection began, to the lead, which the arrows move.
// With the anchor at row 2 the lead goes 3, 4, then back 3, 2, and on to 1, where A joins. The
// option is needed because B has another parent than A1 and a.
TEST(GTreeViewerTest, ShiftArrowsGrowAndShrinkFromTheLead)
{
    TreeFixture f(GTreeInformer::kSelectAcrossLevels);
    GTreeViewer* viewer = f.viewer(0x10);
    viewer->selectEntry(f.A1, false, false);
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kDown, UKeyCode::kShift)));
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kDown, UKeyCode::kShift)));
    EXPECT_EQ(TreeFixture::selected(viewer), "A1 a B");
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kUp, UKeyCode::kShift)));
    EXPECT_EQ(TreeFixture::selected(viewer), "A1 a") << "Up takes the lead back while the anchor is above";
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kUp, UKeyCode::kShift)));
    EXPECT_TRUE(viewer->onKeyDown(key(UKeyCode::kUp, UKeyCode::kShift)));
    EXPECT_EQ(TreeFixture::selected(viewer), "A1 A") << "then grows upwards";
    viewer->release();
}

// A click at 6 + 16 * row + 4 lands 4 pixels below the top of that row. x = 60 is clear of the
// expand boxes, so these clicks select instead of toggling.
TEST(GTreeViewerTest, ClicksOnRowsBoxesAndBelowTheLastRow)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0x10);
    // Row 3 is "a" (depth 2), row 1 is "A" (depth 1, box 12..21 × 25..34).
    viewer->click(UPoint(60, 6 + 16 * 3 + 4), 0, false);
    EXPECT_EQ(viewer->getCurrentEntry(), f.a);
    EXPECT_EQ(TreeFixture::selected(viewer), "a");
    // Command-click toggles in a multiple-selection viewer.
    viewer->click(UPoint(60, 6 + 16 * 2 + 4), UKeyCode::kCommand, false);
    EXPECT_EQ(TreeFixture::selected(viewer), "a A1");
    viewer->click(UPoint(60, 6 + 16 * 2 + 4), UKeyCode::kCommand, false);
    EXPECT_EQ(TreeFixture::selected(viewer), "a");
    // The expand box takes clicks up to 2 pixels outside its square, not 3.
    struct Case {
        int32_t x;
        bool toggles;
    } boxCases[] = {{12, true}, {10, true}, {9, false}, {22, true}, {23, false}};
    // The box covers the pixels 12 to 20 across, its right edge 21 being exclusive. Two more on
    // either side make 10 to 22, so 9 and 23 are the first misses. y = 29 is inside the box's
    // height.
    for (const Case& c : boxCases) {
        const bool before = f.A->hasFlag(GTreeEntry::kExpanded);
        viewer->click(UPoint(c.x, 29), 0, false);
        EXPECT_EQ(f.A->hasFlag(GTreeEntry::kExpanded) != before, c.toggles) << "x " << c.x;
        // Opens A again so that the next case also starts from an expanded entry, and so that a
        // has a row when it is selected after the loop.
        if (!f.A->hasFlag(GTreeEntry::kExpanded))
            f.tree->setExpanded(f.A, true);
    }
    // Collapsing an entry that holds the current entry makes it the only selected one.
    viewer->selectEntry(f.a, false, false);
    // Closing A takes away the row of a, so the current entry cannot stay where it is.
    viewer->click(UPoint(15, 29), 0, false);
    EXPECT_EQ(viewer->getCurrentEntry(), f.A);
    EXPECT_EQ(TreeFixture::selected(viewer), "A");
    // Below the last row: nothing current, nothing selected.
    viewer->click(UPoint(60, 6 + 16 * 20), 0, false);
    EXPECT_EQ(viewer->getCurrentEntry(), nullptr);
    EXPECT_EQ(TreeFixture::selected(viewer), "");
    viewer->release();
}

// Row 4 is B. Without the multiple-selection flag the first click cannot add B to A1, so it takes
// its place; the toggling off works as it does in the other mode.
TEST(GTreeViewerTest, CommandClickInSingleSelectionReplaces)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    viewer->selectEntry(f.A1, false, false);
    viewer->click(UPoint(60, 6 + 16 * 4 + 4), UKeyCode::kCommand, false); // B
    EXPECT_EQ(TreeFixture::selected(viewer), "B");
    viewer->click(UPoint(60, 6 + 16 * 4 + 4), UKeyCode::kCommand, false);
    EXPECT_EQ(TreeFixture::selected(viewer), "") << "command-click on a selected row removes it";
    viewer->release();
}

// The range covers rows 1 to 6, but just those at the clicked row's depth of 1 are taken.
TEST(GTreeViewerTest, ShiftClickKeepsToTheClickedDepth)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0x10);
    viewer->selectEntry(f.A, false, false);
    viewer->click(UPoint(60, 6 + 16 * 6 + 4), UKeyCode::kShift, false); // c, depth 1
    EXPECT_EQ(TreeFixture::selected(viewer), "A B c") << "A1, a and B1 lie deeper";
    viewer->release();
}

// Records the hint of each notice in order of arrival and ignores the sender. It lives on the
// stack, so a test has to remove it from the viewer before it goes out of scope.
class CountingDependent : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// B is a folder and so becomes the open entry, which the dependent hears of. c then replaces B in
// the selection, and the informer, asked for the selection, delivers c's data object and not the
// tree entry.
TEST(GTreeViewerTest, TheInformerCollectsTheViewersSelection)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0x10);
    CountingDependent dependent;
    viewer->addDependent(&dependent);
    viewer->selectEntry(f.B, false, false);
    EXPECT_FALSE(dependent.hints.empty()) << "a new open entry is announced";
    viewer->selectEntry(f.c, false, false);
    CmLinkedList objects;
    EXPECT_TRUE(f.informer->getSelection(objects, true, nullptr));
    ASSERT_EQ(objects.getCount(), 1);
    EXPECT_EQ(objects.at(0), f.c->getDataObject());
    viewer->removeDependent(&dependent);
    viewer->release();
}

// The test plays the informer's part and sends the notices itself. Both viewers get the first
// notice before either gets the second, so both have an entry to remember at the same time; a
// memory shared between them would serve one viewer and leave the other with nothing open.
TEST(GTreeViewerTest, ARebuildReestablishesTheOpenEntryInTwoViewers)
{
    TreeFixture f;
    GTreeViewer* first = f.viewer(0);
    GTreeViewer* second = f.viewer(0);
    first->setCurrentEntry(f.A1, false);
    second->setCurrentEntry(f.A1, false);
    // The informer's refetch protocol: flag 0x800 while the children are rebuilt.
    f.A->setFlags(GTreeEntry::kAboutToRefresh);
    first->update(f.A, 0);
    second->update(f.A, 0);
    EXPECT_EQ(first->getOpenEntry(), nullptr);
    EXPECT_EQ(second->getOpenEntry(), nullptr);
    EXPECT_EQ(first->getCurrentEntry(), nullptr);
    // Cleared before the second notice, since a set flag tells the viewers that the rebuild is
    // still under way.
    f.A->clearFlags(GTreeEntry::kAboutToRefresh);
    first->update(f.A, GTreeInformer::kHintRefetched);
    second->update(f.A, GTreeInformer::kHintRefetched);
    EXPECT_EQ(first->getOpenEntry(), f.A);
    EXPECT_EQ(first->getCurrentEntry(), f.A);
    EXPECT_EQ(TreeFixture::selected(first), "A");
    EXPECT_EQ(second->getOpenEntry(), f.A) << "each viewer gets its open entry back";
    EXPECT_EQ(second->getCurrentEntry(), f.A);
    second->release();
    first->release();
}

// The first notice makes the viewer remember A for the time after the rebuild, but A is gone
// before that time comes. The second notice must therefore not bring anything back.
TEST(GTreeViewerTest, ARememberedEntryThatLeavesTheTreeIsForgotten)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    viewer->setCurrentEntry(f.A1, false);
    f.A->setFlags(GTreeEntry::kAboutToRefresh);
    viewer->update(f.A, 0);
    f.A->clearFlags(GTreeEntry::kAboutToRefresh);
    // A is removed before the next entry notice: the tree's notice drops it (ASan would
    // see a dangling slot read at the next notice).
    f.tree->removeEntry(f.A);
    viewer->update(f.tree, 1);
    // B is still in the tree, so this is an ordinary entry notice, the kind at which a remembered
    // entry would be looked at again.
    viewer->update(f.B, 0);
    EXPECT_EQ(viewer->getOpenEntry(), nullptr);
    EXPECT_EQ(viewer->getCurrentEntry(), nullptr);
    viewer->release();
}

// One removed entry is selected, current and open at once. All three references have to be dropped
// at the tree's notice, or the viewer would keep a pointer to an entry that is no longer in the
// tree.
TEST(GTreeViewerTest, AnEntryThatLeavesTheTreeLeavesTheSelection)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0x10);
    viewer->selectEntry(f.B1, false, false);
    f.tree->removeEntry(f.B1);
    viewer->update(f.tree, 1);
    EXPECT_EQ(TreeFixture::selected(viewer), "");
    EXPECT_EQ(viewer->getCurrentEntry(), nullptr);
    EXPECT_EQ(viewer->getOpenEntry(), nullptr);
    viewer->release();
}

TEST(GTreeViewerTest, SetCurrentEntryExpandsItsAncestorsAndExpandAllFallsBack)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    // Has to come after the viewer is made, because the fixture's viewer() expands the whole tree.
    f.tree->setAllExpanded(false);
    viewer->setCurrentEntry(f.B1, false);
    EXPECT_TRUE(f.B->hasFlag(GTreeEntry::kExpanded));
    EXPECT_EQ(viewer->getOpenEntry(), f.B1);
    EXPECT_EQ(TreeFixture::selected(viewer), "B1");
    // Closing B hides B1, which was current. B itself still has a row under the root, so it takes
    // over.
    viewer->expandAll(false);
    EXPECT_EQ(viewer->getCurrentEntry(), f.B) << "the nearest ancestor whose parent is expanded";
    viewer->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Notes the cell clicks it is offered; opens an editor when told to.
class ClickInformer : public GTreeInformer {
public:
    ClickInformer(GTree* tree, int32_t options) : GTreeInformer(tree, options) {}
    // Notes the offer as name:column:kind, for example "A:1:0". The kind is 0 for Return and for a
    // single click and 1 for a double click. The result tells the viewer whether an editor was
    // opened; on false it goes on to its next choice.
    bool onCellClick(GTreeEntry* entry, const URect&, int32_t column, UView*, int32_t kind) override
    {
        clicks.push_back(std::string(entry->getOwnName()) + ":" + std::to_string(column) + ":" + std::to_string(kind));
        return opens;
    }
    std::vector<std::string> clicks;
    bool opens = false;
};

// Return tries three things in order and stops at the first that works: the cell click, renaming,
// toggling. With kNoCellEditing the informer is not asked at all, so its willingness to open an
// editor has no effect and the entry is toggled.
TEST(GTreeViewerTest, ReturnOffersTheCellElseRenamesElseTogglesTheEntry)
{
    struct Case {
        int32_t options;
        bool opens;
        const char* clicks;
        bool toggled;
        bool renaming;
    } cases[] = {
        {0, true, "A:0:0", false, false},
        {0, false, "A:0:0", false, true}, // nothing opened: the title is renamed
        {GTreeInformer::kNoRenaming, false, "A:0:0", true, false},
        {GTreeInformer::kNoCellEditing, true, "", true, false},
    };
    // Tree, informer and viewer are made anew for each case, since an expanded entry or a started
    // renaming would carry over into the next one.
    for (const Case& c : cases) {
        auto* tree = new GTree("Root");
        auto* informer = new ClickInformer(tree, c.options);
        tree->release();
        GTreeEntry* a = tree->addEntry(tree->getRoot(), "A");
        // Gives A something to expand. A starts collapsed, so the expanded flag afterwards shows
        // whether Return toggled it.
        tree->addEntry(a, "A1");
        informer->opens = c.opens;
        auto* viewer = new GTreeViewer(URect(0, 0, 200, 200), informer, 0);
        viewer->selectEntry(a, false, false);
        EXPECT_TRUE(viewer->onKeyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
        std::string clicks;
        for (const std::string& click : informer->clicks)
            clicks += click;
        EXPECT_EQ(clicks, c.clicks) << c.options << " " << c.opens;
        EXPECT_EQ(a->hasFlag(GTreeEntry::kExpanded), c.toggled) << c.options << " " << c.opens;
        EXPECT_EQ(viewer->getEditMode() == GTreeViewerBase::kEditRename, c.renaming) << c.options << " " << c.opens;
        viewer->release();
        informer->release();
    }
}

TEST(GTreeViewerTest, ClicksOfferOtherColumnsAlwaysAndTheTitleOnADoubleClick)
{
    auto* tree = new GTree("Root");
    auto* informer = new ClickInformer(tree, 0);
    tree->release();
    GTreeEntry* a = tree->addEntry(tree->getRoot(), "A");
    auto* viewer = new GTreeViewer(URect(0, 0, 200, 200), informer, 0);
    auto* columns = new UColumnList();
    columns->addColumn(100, "Name", -1, 0);
    columns->addColumn(60, "Size", -1, 0);
    viewer->setColumnList(columns);
    // The viewer keeps the list, so the creator's reference can go.
    columns->release();
    viewer->selectEntry(a, false, false);
    // Row 1, where A is: (26 - 6) / 16 = 1. Row 0 is the root.
    const int32_t y = 16 + 6 + 4;
    struct Case {
        int32_t x;
        bool doubleClick;
        const char* clicks;
    } cases[] = {
        {40, false, ""},          // the title column, once: nothing
        {40, true, "A:0:1"},      // the title column, twice
        {120, false, "A:1:0"},    // another column always
        {159, false, "A:1:0"},    // its last pixel
        {160, false, ""},         // beyond the columns counts as column 0
        {160, true, "A:0:1"},
    };
    // The first column covers x from 0 to 99 and the second from 100 to 159. At 160 the column
    // falls back to 0, so the title's rule applies: a single click offers nothing and a double
    // click offers column 0.
    for (const Case& c : cases) {
        informer->clicks.clear();
        viewer->click(UPoint(c.x, y), 0, c.doubleClick);
        std::string clicks;
        for (const std::string& click : informer->clicks)
            clicks += click;
        EXPECT_EQ(clicks, c.clicks) << c.x << (c.doubleClick ? " double" : "");
    }
    viewer->release();
    informer->release();
}

// The key is the column number plus one, negative when descending: column 1 descending gives -2.
// The added one is what lets column 0 have a sign, as 0 and -0 would be the same.
TEST(GTreeViewerTest, ASortedColumnSetsTheRootsKey)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    auto* columns = new UColumnList(UColumnList::kSortable);
    columns->addColumn(80, "Name", -1, 0);
    columns->addColumn(60, "Size", -1, 0);
    EXPECT_TRUE(viewer->setColumnList(columns));
    EXPECT_FALSE(viewer->setColumnList(columns)) << "unchanged";
    struct Case {
        int32_t column;
        bool descending;
        int16_t key;
    } cases[] = {{0, false, 1}, {1, false, 2}, {1, true, -2}, {0, true, -1}};
    for (const Case& c : cases) {
        // Column and flags are both set before the notice, because the viewer reads them from the
        // list when update() is called. kOrderChanged is what makes it take over a new key.
        columns->setSortingColumn(c.column);
        columns->setFlags(uint16_t(UColumnList::kSortable | UColumnList::kOrderChanged |
                                   (c.descending ? UColumnList::kDescending : 0)));
        viewer->update(columns, UColumnList::kChangedHint);
        EXPECT_EQ(f.root->getSortKey(), c.key) << c.column << c.descending;
    }
    // Without a sort change the key stays.
    columns->setFlags(UColumnList::kSortable);
    columns->setSortingColumn(1);
    // The sorting column is now 1, but without kOrderChanged the -1 from the last case is kept and
    // does not become 2.
    viewer->update(columns, UColumnList::kChangedHint);
    EXPECT_EQ(f.root->getSortKey(), -1);
    viewer->release();
    columns->release();
}

class CountingReceiver : public CmObject {
public:
    // Counts the delivery and returns true, as the count is above 0 after the increment.
    bool handleMessage(FMessage*) override { return ++delivered > 0; }
    int32_t delivered = 0;
};

// The queue refers to receivers that may go away before dispatch() runs. Releasing the viewer
// destroys it, so its waiting messages must leave the queue then; otherwise dispatch() would call
// a dead object. The second receiver shows that the queue is not simply emptied.
TEST(GTreeViewerTest, MessagesQueuedForADestroyedViewerAreCancelled)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    CountingReceiver other;
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    messenger->post(viewer, new FMessage("ResetEditControl"));
    messenger->post(&other, new FMessage("Other"));
    // A selection change and an open-entry change are queued too.
    viewer->setCurrentEntry(f.B1, false);
    viewer->getSelection()->add(f.A);
    viewer->release();
    EXPECT_FALSE(messenger->isPosted(viewer));
    messenger->dispatch();
    EXPECT_EQ(other.delivered, 1) << "other receivers keep theirs";
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Flag 0x200 turns type-ahead on. Case is ignored, so "b" finds B. The characters add up to a
// prefix: "1" typed after "b" looks for "b1" and finds B1, and "z" makes a prefix that no title
// has, so the key is refused and the current entry stays.
TEST(GTreeViewerTest, TypedCharactersSelectTheNextRowWhoseTitleBeginsWithThem)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0x200);
    ASSERT_NE(viewer->getTypeAhead(), nullptr);
    viewer->selectEntry(f.root, false, false);
    EXPECT_TRUE(viewer->onKeyDown(UKeyCode('b', 0, 0)));
    EXPECT_EQ(viewer->getCurrentEntry(), f.B);
    EXPECT_TRUE(viewer->onKeyDown(UKeyCode('1', 0, 0)));
    EXPECT_EQ(viewer->getCurrentEntry(), f.B1) << "the prefix grows: \"b1\"";
    EXPECT_FALSE(viewer->onKeyDown(UKeyCode('z', 0, 0)));
    EXPECT_EQ(viewer->getCurrentEntry(), f.B1);
    viewer->setTypeAhead(false);
    EXPECT_EQ(viewer->getTypeAhead(), nullptr);
    EXPECT_FALSE(viewer->hasTreeFlag(GTreeViewerBase::kTypeAhead));
    // A, A1 and a would all match this character, so the refusal shows that type-ahead is really
    // off.
    EXPECT_FALSE(viewer->onKeyDown(UKeyCode('a', 0, 0)));
    EXPECT_EQ(viewer->getCurrentEntry(), f.B1);
    viewer->release();
}

// Accepts a name that starts with the given character and has at least one more: 'B' takes B1 but
// not B. An entry without a name is refused before its characters are read.
class NamedLike : public GTreeEntryPredicate {
public:
    explicit NamedLike(char first) : first_(first) {}
    bool accept(GTreeEntry* entry) override
    {
        const char* name = entry->getOwnName();
        return name && name[0] == first_ && name[1] != 0;
    }

private:
    char first_;
};

// The fixture starts fully expanded, so A ending up closed shows that the tree is collapsed before
// the way to B1 is opened. When nothing matches, the result is false and the earlier selection
// stays.
TEST(GTreeViewerTest, SelectMatchingCollapsesThenOpensTheWayToEachMatch)
{
    TreeFixture f;
    GTreeViewer* viewer = f.viewer(0);
    NamedLike b1('B');
    ASSERT_TRUE(viewer->selectMatching(b1));
    EXPECT_EQ(TreeFixture::selected(viewer), "B1");
    EXPECT_EQ(viewer->getCurrentEntry(), f.B1);
    EXPECT_TRUE(f.B->hasFlag(GTreeEntry::kExpanded));
    EXPECT_FALSE(f.A->hasFlag(GTreeEntry::kExpanded)) << "the rest is collapsed";
    NamedLike none('Z');
    EXPECT_FALSE(viewer->selectMatching(none));
    EXPECT_EQ(TreeFixture::selected(viewer), "B1");
    // Several entries replace the selection; the first is current.
    CmLinkedList entries;
    // The list order is kept: c comes before A although its row is further down, and so c is the
    // one that becomes current.
    entries.add(f.c);
    entries.add(f.A);
    viewer->selectEntries(entries, false);
    EXPECT_EQ(TreeFixture::selected(viewer), "c A");
    EXPECT_EQ(viewer->getCurrentEntry(), f.c);
    viewer->release();
}

}} // namespace
} // namespace lumetra
