// The tree viewer's editing side: editor tags and their reset message, renaming, the
// Edit actions, deleting through undoable commands, new folders, and drag and drop.
#include "framework/treeviewers/GTreeViewer.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/UClipboard.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GModel.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDragPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// An informer that can refuse renames and whose remove answer is set.
class EditInformer : public GTreeInformer {
public:
    EditInformer(GTree* tree, int32_t options) : GTreeInformer(tree, options) {}
    // Answers only for a GModel, whose name it copies out. For any other object it returns false
    // and leaves title untouched.
    bool getTitle(CmObject* object, CmStr& title) override
    {
        if (!object->isA("GModel"))
            return false;
        title = static_cast<GModel*>(object)->getName();
        return true;
    }
    // A refusal returns before the model is touched, so the old name survives. The cast is
    // unchecked: object has to be a GModel.
    bool setTitle(CmObject* object, const char* title) override
    {
        if (refuseRename)
            return false;
        static_cast<GModel*>(object)->setName(title);
        return true;
    }
    // Agrees to every move without moving anything, so a changed parent seen by a test is not this
    // informer's work.
    bool moveObjects(CmContainer&, CmObject*, CmObject*) override { return true; }
    // Records how many entries were offered and returns the preset answer. It removes nothing
    // itself, whatever the answer claims.
    int32_t removeSelection(CmContainer& entries) override
    {
        offered = entries.getCount();
        return removeAnswer;
    }
    bool canInsert(CmObject* object, CmObject* target) override
    {
        // Only folders named "drop" (or the root) take drops; every object is welcome.
        (void)object;
        if (!target->isA("GTreeEntry"))
            return false;
        auto* entry = static_cast<GTreeEntry*>(target);
        // rfind with position 0 can match only at the start, so this is a prefix test: "drop A"
        // and "drop here" accept, "B" and "A1" do not. An entry without a parent is the root.
        return !entry->getParent() || std::string(entry->getOwnName()).rfind("drop", 0) == 0;
    }
    bool refuseRename = false;
    int32_t removeAnswer = 0;
    // -1 means that the informer was never asked, which keeps that apart from an offer of 0
    // entries.
    int32_t offered = -1;
};

// Root
//   drop A   (folder)
//     A1     (folder)
//     a      (data)
//   B        (folder)
//   c..      (data leaves, as many as asked)
struct EditFixture {
    explicit EditFixture(int32_t options = 0, int32_t leaves = 1)
    {
        tree = new GTree("Root");
        informer = new EditInformer(tree, options);
        // The fixture gives up its own reference at once and goes on using the tree, which the
        // informer keeps alive. The entry pointers below depend on that too.
        tree->release();
        root = tree->getRoot();
        A = tree->addEntry(root, "drop A");
        A1 = tree->addEntry(A, "A1");
        // The order of the leaf() calls fixes the indices in models: a is 0, c0 is 1, c1 is 2.
        // Tests look entries up by these numbers.
        a = leaf(A, "a");
        B = tree->addEntry(root, "B");
        for (int32_t i = 0; i < leaves; ++i)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            leaf(root, ("c" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
        // With everything expanded each entry has a row. By default these are Root 0, drop A 1, A1
        // 2, a 3, B 4 and c0 5; further leaves follow from 6 on.
        tree->setAllExpanded(true);
        viewer = new GTreeViewer(URect(0, 0, 200, 600), informer, 0x10);
    }
    ~EditFixture()
    {
        // The viewer goes before the informer it was built on, and the models' own references are
        // dropped last.
        viewer->release();
        informer->release();
        for (GModel* model : models)
            model->release();
    }
    // Keeps the model's first reference in models, for the destructor to release, and clears
    // kFolder so that the new entry counts as a leaf.
    GTreeEntry* leaf(GTreeEntry* parent, const char* name)
    {
        models.push_back(new GModel(name));
        GTreeEntry* entry = tree->insertEntry(parent, models.back(), name);
        entry->clearFlags(GTreeEntry::kFolder);
        return entry;
    }
    // Fills in only the index and lets locateRow() find the entry; null if there is no such row.
    // Row numbers shift when entries are moved or deleted, so tests fetch the entries they need
    // beforehand.
    GTreeEntry* row(int32_t index)
    {
        RowPosition position;
        position.index = index;
        return viewer->locateRow(position) ? position.entry : nullptr;
    }
    // The other way round from row(): the entry is given, and locateRow() has to complete the
    // position before getRowRect() can use it. The entry must have a row in the fixture's viewer.
    URect rowRect(GTreeEntry* entry)
    {
        RowPosition position;
        position.entry = entry;
        URect rect;
        viewer->locateRow(position);
        viewer->getRowRect(position, rect);
        return rect;
    }
    // Asks the tree for the name, so the same call serves plain folders and entries that show a
    // data object.
    std::string name(GTreeEntry* entry)
    {
        CmStr text;
        tree->getEntryName(entry, text);
        return text.text();
    }
    // Joins the names of the rows from top to bottom with "|", so one string comparison checks
    // both which rows exist and their order.
    std::string rows()
    {
        std::string out;
        for (int32_t i = 0; i < viewer->getRowCount(); ++i)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            out += (out.empty() ? "" : "|") + name(row(i));
#pragma GCC diagnostic pop
        return out;
    }
    // Walks getEntries() rather than the selection itself, so every element is a tree entry, with
    // or without a data object. The names come in the order of selection.
    std::string selected()
    {
        std::string out;
        CmIterator* it = viewer->getTreeViewerSelection()->getEntries().newIterator();
        while (CmObject* e = it->next())
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            out += (out.empty() ? "" : "|") + name(static_cast<GTreeEntry*>(e));
#pragma GCC diagnostic pop
        delete it;
        return out;
    }
    // Replaces the selection. The order of the arguments becomes the order of selection, on which
    // the tests with mixed parents depend.
    void select(std::initializer_list<GTreeEntry*> entries)
    {
        GSelection* selection = viewer->getSelection();
        selection->removeAll();
        for (GTreeEntry* entry : entries)
            selection->add(entry);
    }
    GTree* tree;
    EditInformer* informer;
    GTreeEntry* root;
    GTreeEntry *A, *A1, *a, *B;
    GTreeViewer* viewer;
    std::vector<GModel*> models;
};

// Offers one action to the receiver, as a query or to be performed, and passes its answer on
// unchanged. In the query table below that is 1 for possible, 0 for not possible now and -1 for an
// unknown action.
int32_t action(CmObject* receiver, bool perform, const char* name, const char* category = "Edit")
{
    FMessage message{uint32_t(perform ? kActionPerform : kActionQuery)};
    message.setObject("Action", new GAction(category, name), 1);
    return offerMessage(receiver, &message);
}

// Posts the message and dispatches at once, so its effect can be checked right after the call.
void resetMessage(GTreeViewer* viewer, int32_t tag)
{
    auto* message = new FMessage("ResetEditControl");
    message->setInt("Tag", tag);
    FMessenger::getMessenger()->post(viewer, message);
    FMessenger::getMessenger()->dispatch();
}

// The typed text arrives as the edit's value, then the edit tells that it ended.
void typeAndEnd(GTreeViewer* viewer, const char* text)
{
    UControl* edit = viewer->getEditControl();
    // A failed assertion leaves only this helper, not the calling test, which then goes on to its
    // own checks.
    ASSERT_NE(edit, nullptr);
    edit->getValue()->setString(text);
    edit->changed(UValue::kHintChanged);
    // Runs what is waiting in the message queue, so that callers can check the new name and the
    // closed editor straight away.
    FMessenger::getMessenger()->dispatch();
}

TEST(GTreeViewerEditingTest, EditorTagsRunFromMinus1000ToMinus9999AndWrap)
{
    EditFixture f;
    // Wind the shared counter to its start, whatever other tests used.
    while (GTreeViewerBase::peekEditTag() != GTreeViewerBase::kFirstEditTag)
        f.viewer->startEditControl(new UControl(URect(0, 0, 10, 10), nullptr, nullptr), URect(), -1);
    int32_t first = 0;
    int32_t last = 0;
    // Each start replaces the editor before it and takes the next tag, -1000 - (i - 1): round 8999
    // gives -9998, round 9000 gives -9999, and round 9001 begins again at -1000.
    for (int32_t i = 1; i <= 9001; ++i) {
        f.viewer->startEditControl(new UControl(URect(0, 0, 10, 10), nullptr, nullptr), URect(), -1);
        const int32_t tag = f.viewer->getEditControl()->getValue()->getTag();
        if (i == 1)
            first = tag;
        if (i == 8999) {
            EXPECT_EQ(tag, -9998);
        } else if (i == 9000) {
            last = tag;
        } else if (i == 9001) {
            EXPECT_EQ(tag, -1000) << "the counter is set back when it stands at -10000";
        }
    }
    EXPECT_EQ(first, -1000);
    EXPECT_EQ(last, -9999);
    f.viewer->setEditControl(nullptr);
    EXPECT_EQ(f.viewer->getEditControl(), nullptr);
}

TEST(GTreeViewerEditingTest, AStaleResetMessageLeavesTheNewEditorOpen)
{
    EditFixture f;
    f.viewer->startEditControl(new UControl(URect(0, 0, 10, 10), nullptr, nullptr), URect(), -1);
    const int32_t oldTag = f.viewer->getEditControl()->getValue()->getTag();
    f.viewer->startEditControl(new UControl(URect(0, 0, 10, 10), nullptr, nullptr), URect(), -1);
    UControl* current = f.viewer->getEditControl();
    const int32_t newTag = current->getValue()->getTag();
    // If both editors had the same tag, the first reset below would rightly close the new one and
    // the test would prove nothing.
    ASSERT_NE(oldTag, newTag);
    resetMessage(f.viewer, oldTag);
    EXPECT_EQ(f.viewer->getEditControl(), current) << "answered and ignored";
    resetMessage(f.viewer, newTag);
    EXPECT_EQ(f.viewer->getEditControl(), nullptr);
    EXPECT_TRUE(f.viewer->wantsFocus()) << "the viewer wants the focus back";
}

TEST(GTreeViewerEditingTest, RenamesCommitThroughTheInformerOnlyForANewNonEmptyTitle)
{
    // The last field is the name expected once the editor has closed. dataEntry chooses between a,
    // whose title belongs to a model, and the plain folder A1.
    struct Case {
        const char* what;
        bool dataEntry;
        const char* typed;
        bool refuse;
        const char* name;
    } cases[] = {
        {"same title", true, "a", false, "a"},
        {"empty text", true, "", false, "a"},
        {"new title", true, "ä renamed", false, "ä renamed"},
        {"informer refuses", true, "other", true, "a"},
        {"entry without data object", false, "Ordner", false, "Ordner"},
        {"folder to the same", false, "A1", false, "A1"},
    };
    for (const Case& c : cases) {
        EditFixture f;
        f.informer->refuseRename = c.refuse;
        GTreeEntry* entry = c.dataEntry ? f.a : f.A1;
        // Starting a rename succeeds even with the refusing informer: the refusal comes only when
        // the text is committed.
        ASSERT_TRUE(f.viewer->beginRename(entry, f.rowRect(entry))) << c.what;
        EXPECT_EQ(f.viewer->getEditMode(), GTreeViewerBase::kEditRename);
        EXPECT_EQ(f.viewer->getEditedEntry(), entry);
        typeAndEnd(f.viewer, c.typed);
        EXPECT_EQ(f.name(entry), c.name) << c.what;
        EXPECT_EQ(f.viewer->getEditControl(), nullptr) << c.what << ": the editor closes";
    }
}

TEST(GTreeViewerEditingTest, RenamesAreRefusedWithoutTheEditableFlagOrATitle)
{
    EditFixture f;
    // A1 can be renamed in the test above, so the cleared flag alone makes the difference here.
    f.A1->clearFlags(GTreeEntry::kEditable);
    EXPECT_FALSE(f.viewer->beginRename(f.A1, f.rowRect(f.A1)));
    EXPECT_FALSE(f.viewer->beginRename(nullptr, URect()));
    EXPECT_EQ(f.viewer->getEditControl(), nullptr);
}

TEST(GTreeViewerEditingTest, ARenameInASortingTreePlacesTheEntryAnew)
{
    EditFixture f(0, 2); // Root|drop A|A1|a|B|c0|c1
    // Two flags work together: the tree's kSortNewEntries and kSorted on the parent. Renamed to
    // "zz", c0 moves behind c1.
    f.tree->setFlags(f.tree->getFlags() | GTree::kSortNewEntries);
    f.root->setFlags(GTreeEntry::kSorted);
    GTreeEntry* c0 = f.row(5);
    ASSERT_EQ(f.name(c0), "c0");
    ASSERT_TRUE(f.viewer->beginRename(c0, f.rowRect(c0)));
    typeAndEnd(f.viewer, "zz");
    EXPECT_EQ(f.rows(), "Root|drop A|A1|a|B|c1|zz");
    // Without tree flag 4 the entry keeps its place.
    f.tree->setFlags(f.tree->getFlags() & ~GTree::kSortNewEntries);
    ASSERT_TRUE(f.viewer->beginRename(c0, f.rowRect(c0)));
    // Sorted, "b" would have to stand before "c1"; that it stays last shows that the entry was not
    // placed again.
    typeAndEnd(f.viewer, "b");
    EXPECT_EQ(f.rows(), "Root|drop A|A1|a|B|c1|b");
}

TEST(GTreeViewerEditingTest, TheRenameRectFollowsTheIconAndTheColumns)
{
    EditFixture f;
    const URect row = f.rowRect(f.a);
    const int32_t icon = f.viewer->getIconWidth(f.a);
    // No column list: the row's right edge + 5 at least, 2 px up and down, 60 wide at least.
    ASSERT_TRUE(f.viewer->beginRename(f.a, row));
    URect edit = f.viewer->getEditRect();
    EXPECT_EQ(edit.left, row.left + icon + 3);
    EXPECT_EQ(edit.top, row.top - 2);
    EXPECT_EQ(edit.bottom, row.bottom + 2);
    // The larger of two limits wins. With a row starting at 20 and an icon 16 wide, left is 39, so
    // right is at least 99 even if the row's right edge plus 5 falls short of that.
    EXPECT_EQ(edit.right, std::max(row.right + 5, edit.left + 60));
    EXPECT_GE(edit.getWidth(), 60);
    f.viewer->setEditControl(nullptr);
    // Two shown columns: column 0's right edge (when beyond the row's right + 5).
    auto* columns = new UColumnList;
    columns->addColumn(300, "Name", 50, UColumn::kShown);
    columns->addColumn(100, "Kind", 50, UColumn::kShown);
    f.viewer->setColumnList(columns);
    // The viewer holds the column list from here on, which is why columns can still be asked for
    // its extents below.
    columns->release();
    ASSERT_TRUE(f.viewer->beginRename(f.a, row));
    int32_t left = 0;
    int32_t right = 0;
    columns->getColumnExtentAt(0, left, right);
    EXPECT_EQ(f.viewer->getEditRect().right, std::max(right, row.right + 5));
    f.viewer->setEditControl(nullptr);
    // A narrow column 0 gives way to the row's right + 5.
    auto* narrow = new UColumnList;
    narrow->addColumn(20, "Name", 10, UColumn::kShown);
    narrow->addColumn(100, "Kind", 50, UColumn::kShown);
    f.viewer->setColumnList(narrow);
    narrow->release();
    ASSERT_TRUE(f.viewer->beginRename(f.a, row));
    EXPECT_EQ(f.viewer->getEditRect().right, std::max(row.right + 5, row.left + icon + 3 + 60));
    f.viewer->setEditControl(nullptr);
}

TEST(GTreeViewerEditingTest, EachViewerKeepsItsOwnRenameRect)
{
    EditFixture f;
    auto* second = new GTreeViewer(URect(0, 0, 200, 600), f.informer, 0);
    ASSERT_TRUE(f.viewer->beginRename(f.a, f.rowRect(f.a)));
    const URect first = f.viewer->getEditRect();
    RowPosition position;
    position.entry = f.A1;
    URect other;
    // The fixture's rowRect() asks the first viewer, so the row is located by hand in the second
    // one.
    second->locateRow(position);
    second->getRowRect(position, other);
    ASSERT_TRUE(second->beginRename(f.A1, other));
    // The second rename must leave the first viewer's rect alone; a rect shared between viewers
    // would fail here.
    EXPECT_EQ(f.viewer->getEditRect(), first);
    EXPECT_NE(second->getEditRect(), first);
    second->release();
}

TEST(GTreeViewerEditingTest, EditQueriesAndTheirRefusals)
{
    // options go to the informer, flags to the viewer and select decides whether a is selected
    // before the query; answer is what the viewer has to return.
    struct Case {
        const char* what;
        int32_t options;
        int32_t flags;
        bool select;
        const char* name;
        int32_t answer;
    } cases[] = {
        {"delete, nothing selected", 0, 0x10, false, "Delete", 0},
        {"delete", 0, 0x10, true, "Delete", 1},
        {"select all, multiple", 0, 0x10, false, "Select All", 1},
        {"select all, single: left to others", 0, 0, false, "Select All", 0},
        {"select none, nothing", 0, 0x10, false, "Select None", 0},
        {"select none", 0, 0x10, true, "Select None", 1},
        {"copy without permission", 0, 0x10, true, "Copy", -1},
        {"copy, empty", GTreeInformer::kCopyingAllowed, 0x10, false, "Copy", 0},
        {"copy of a shared object", GTreeInformer::kCopyingAllowed, 0x10, true, "Copy", 1},
        {"open", 0, 0x10, true, "Open", 1},
        {"open, editing forbidden", GTreeInformer::kNoCellEditing, 0x10, true, "Open", 0},
        {"unknown edit action", 0, 0x10, true, "Frobnicate", -1},
    };
    for (const Case& c : cases) {
        EditFixture f(c.options);
        // The fixture's own viewer has fixed flags, so each case builds another one on the same
        // informer.
        GTreeViewer* viewer = new GTreeViewer(URect(0, 0, 200, 600), f.informer, c.flags);
        if (c.select)
            viewer->selectEntry(f.a, false, false);
        EXPECT_EQ(action(viewer, false, c.name), c.answer) << c.what;
        viewer->release();
    }
}

TEST(GTreeViewerEditingTest, PerformingSelectAllCopyAndSelectNone)
{
    EditFixture f(GTreeInformer::kCopyingAllowed, 2);
    // Select All takes the siblings of the selected entry: drop A, B, c0, c1.
    f.select({f.row(5)});
    // Performing answers 2, where the query in the table above answers 1. A1 and a stay out of the
    // selection because they are children of drop A, not siblings of c0.
    EXPECT_EQ(action(f.viewer, true, "Select All"), 2);
    EXPECT_EQ(f.selected(), "drop A|B|c0|c1");
    UClipboard& clipboard = UClipboard::getClipboard();
    EXPECT_EQ(action(f.viewer, true, "Copy"), 1);
    // The data objects c0 and c1 are shared; the plain folder entries are not copied.
    EXPECT_EQ(clipboard.getItemCount(), 2);
    // The clipboard is shared by the whole process, so it is emptied before other tests can find
    // these items.
    clipboard.removeAllItems();
    EXPECT_EQ(action(f.viewer, true, "Select None"), 1);
    EXPECT_EQ(f.viewer->getSelection()->getSize(), 0);
    GTreeViewer* single = new GTreeViewer(URect(0, 0, 200, 600), f.informer, 0);
    EXPECT_EQ(action(single, true, "Select All"), 0);
    single->release();
}

TEST(GTreeViewerEditingTest, DeletingSelectsTheRowThatTookThePlaceAndUndoes)
{
    EditFixture f(0, 3); // rows: Root|drop A|A1|a|B|c0|c1|c2
    ASSERT_EQ(f.rows(), "Root|drop A|A1|a|B|c0|c1|c2");
    // Rows 6 and 7 are c1 and c2. Once they are gone the rows end at 5, so the position 6 of the
    // first deleted row is clamped to 5, which is c0.
    f.select({f.row(6), f.row(7)});
    EXPECT_EQ(action(f.viewer, true, "Delete"), 1);
    EXPECT_EQ(f.rows(), "Root|drop A|A1|a|B|c0");
    EXPECT_EQ(f.selected(), "c0") << "the clamped row, now the last";
    EXPECT_EQ(f.viewer->getCurrentEntry(), f.row(5));
    // Undoable: the global processor kept the step.
    GActionProcessorBase* processor = GApplicationHooks::get().getGlobalActionProcessor();
    processor->undo();
    // Undo changes the tree; the viewer's rows are compared only after the deferred notifications
    // have been delivered.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(f.viewer->getRowCount(), 8);
    EXPECT_EQ(f.tree->findEntry(f.models[2])->getParent(), f.root) << "c1 back";
    EXPECT_EQ(f.tree->findEntry(f.models[3])->getParent(), f.root) << "c2 back";
    // Everything but the root: only the root row is left, and it is selected.
    f.viewer->selectAll(true);
    EXPECT_EQ(action(f.viewer, true, "Delete"), 1);
    EXPECT_EQ(f.rows(), "Root");
    EXPECT_EQ(f.selected(), "Root");
    processor->undo();
    FDependencies::getTable().flushDeferred(nullptr);
}

TEST(GTreeViewerEditingTest, DeletingEverythingOfAHiddenRootLeavesNoSelection)
{
    EditFixture f;
    GTreeViewer* viewer = new GTreeViewer(URect(0, 0, 200, 600), f.informer, 0x10 | 0x2);
    viewer->getSelection()->add(f.A);
    viewer->getSelection()->add(f.B);
    // models[1] is c0. With A and B these are all the children of the root; A1 and a are not
    // selected and disappear along with A.
    viewer->getSelection()->add(f.tree->findEntry(f.models[1]));
    EXPECT_TRUE(viewer->deleteSelection(nullptr));
    EXPECT_EQ(viewer->getRowCount(), 0);
    EXPECT_EQ(viewer->getSelection()->getSize(), 0);
    EXPECT_EQ(viewer->getCurrentEntry(), nullptr);
    viewer->release();
}

TEST(GTreeViewerEditingTest, TheInformerIsOfferedTheDeletionFirst)
{
    struct Case {
        int32_t answer;
        bool removed;
    } cases[] = {{1, true}, {0, true}, {-1, false}, {2, false}};
    // With 0 the informer leaves the work to the viewer, which removes a. With 1 it claims to have
    // done it, so the call succeeds although a stays. With -1 or 2 nothing is removed and the call
    // fails.
    for (const Case& c : cases) {
        EditFixture f;
        f.informer->removeAnswer = c.answer;
        f.select({f.a});
        const bool done = f.viewer->deleteSelection(nullptr);
        EXPECT_EQ(f.informer->offered, 1);
        EXPECT_EQ(done, c.removed) << c.answer;
        // Answer 1: the informer removed them itself (here it did not): the tree keeps a.
        EXPECT_EQ(f.a->getParent() == f.A, c.answer != 0) << c.answer;
    }
}

TEST(GTreeViewerEditingTest, AnInconsistentSelectionUnderAManagedParentStopsAtTheBreak)
{
    EditFixture f(0, 2);
    // c0 and c1 under the root, a under A whose children the informer manages.
    f.A->setFlags(GTreeEntry::kFetched);
    GTreeEntry* c0 = f.row(5);
    GTreeEntry* c1 = f.row(6);
    // The order matters: c0 has an unmanaged parent and a has a managed one, so collecting stops
    // at a, the second entry, and never reaches c1.
    f.select({c0, f.a, c1});
    // Answer 0 would otherwise let the viewer delete the entries itself, so the failure below
    // comes from the mixed parents and not from the informer.
    f.informer->removeAnswer = 0;
    EXPECT_FALSE(f.viewer->deleteSelection(nullptr)) << "an inconsistent collection removes nothing";
    EXPECT_EQ(f.informer->offered, 2) << "collected up to and with the breaking entry";
    EXPECT_EQ(c0->getParent(), f.root);
    EXPECT_EQ(f.a->getParent(), f.A);
    EXPECT_EQ(c1->getParent(), f.root);
}

TEST(GTreeViewerEditingTest, CreatingAFolderSelectsAndRenamesIt)
{
    EditFixture f;
    // Without a parent entry nothing is created and no editor opens.
    f.viewer->createFolder(nullptr);
    EXPECT_EQ(f.viewer->getEditControl(), nullptr);
    f.viewer->createFolder(f.B);
    f.tree->setExpanded(f.B, true);
    // B had no children before, so its first child has to be the new folder.
    GTreeEntry* made = f.B->getFirstChild();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getOwnName(), "New Folder");
    EXPECT_EQ(f.selected(), "New Folder");
    EXPECT_EQ(f.viewer->getEditedEntry(), made);
    EXPECT_EQ(f.viewer->getEditMode(), GTreeViewerBase::kEditRename);
    // The folder has no data object, so the typed text becomes the entry's own name.
    typeAndEnd(f.viewer, "Takes");
    EXPECT_STREQ(made->getOwnName(), "Takes");
}

// A drag from outside carrying plain objects.
struct ForeignDrag {
    // The pack is built without a source selection or a source viewer, unlike the packs made from
    // the viewer's own selection further down.
    ForeignDrag() : pack(new UDragPack(nullptr, nullptr, 0)), model(new GModel("dropped"))
    {
        pack->addItem(model);
    }
    ~ForeignDrag()
    {
        pack->release();
        model->release();
    }
    UDragPack* pack;
    GModel* model;
};

TEST(GTreeViewerEditingTest, TheDropTargetClimbsToAnAcceptingRowAndTheRootBelowTheLastRow)
{
    EditFixture f(0, 2); // Root|drop A|A1|a|B|c0|c1
    ForeignDrag drag;
    // A point 4 px below the top of a row lies inside that row.
    const auto at = [&](int32_t row) { return UPoint(30, f.viewer->getRowTop(row) + 4); };
    struct Case {
        const char* what;
        UPoint where;
        GTreeEntry* target;
    } cases[] = {
        {"on the accepting folder", at(1), f.A},
        {"on its child: climbs to it", at(2), f.A},
        {"on a leaf: climbs up the rows past B to drop A", at(5), f.A},
        {"on the root row", at(0), f.root},
        {"below the last row", UPoint(30, f.viewer->getRowTop(7) + 40), f.root},
        {"above the first row", UPoint(30, 2), f.root},
    };
    // All cases use the same viewer, so each call also has to replace the drop target left by the
    // one before. Row 5 is c0, whose parent is the accepting root: reaching drop A shows that the
    // search goes up row by row, not from parent to parent.
    for (const Case& c : cases) {
        EXPECT_TRUE(f.viewer->trackDropTarget(c.where, drag.pack)) << c.what;
        EXPECT_EQ(f.informer->getDropTarget(), c.target) << c.what;
    }
    f.viewer->onDragLeave(UPoint(), drag.pack);
    EXPECT_EQ(f.informer->getDropTarget(), nullptr);
}

TEST(GTreeViewerEditingTest, AForeignDropInsertsUndoably)
{
    EditFixture f;
    ForeignDrag drag;
    // Row 1 is drop A. A foreign drop answers 2, whereas moving the viewer's own entries answers 1
    // in the test below.
    EXPECT_EQ(f.viewer->dropAt(UPoint(30, f.viewer->getRowTop(1) + 4), drag.pack), 2);
    EXPECT_EQ(f.informer->getDropTarget(), nullptr);
    GTreeEntry* inserted = f.tree->findEntry(drag.model);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->getParent(), f.A);
    GApplicationHooks::get().getGlobalActionProcessor()->undo();
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(f.tree->findEntry(drag.model), nullptr);
}

TEST(GTreeViewerEditingTest, MovingTheOwnDragAndRefusingMixedParents)
{
    {
        EditFixture f(0, 1);
        GTreeEntry* c0 = f.row(5);
        f.select({c0});
        // Built from the viewer's own selection and the viewer itself, so the drop moves the
        // existing entry c0 instead of inserting a new one.
        auto* pack = new UDragPack(f.viewer->getTreeViewerSelection(), f.viewer, 0);
        EXPECT_EQ(f.viewer->dropAt(UPoint(30, f.viewer->getRowTop(1) + 4), pack), 1);
        EXPECT_EQ(c0->getParent(), f.A);
        pack->release();
    }
    {
        // a under a managed parent, then c0 under the root (not managed): refused whole.
        EditFixture f(0, 1);
        f.A->setFlags(GTreeEntry::kFetched);
        GTreeEntry* c0 = f.row(5);
        GTreeEntry* target = f.tree->addEntry(f.root, "drop here");
        f.select({f.a, c0});
        auto* pack = new UDragPack(f.viewer->getTreeViewerSelection(), f.viewer, 0);
        // The target is set directly, so the empty point passed to dropAt() does not matter.
        f.informer->setDropTarget(target);
        EXPECT_EQ(f.viewer->dropAt(UPoint(), pack), 0);
        EXPECT_EQ(f.a->getParent(), f.A);
        EXPECT_EQ(c0->getParent(), f.root);
        // Only managed parents: the tree moves the entry itself.
        f.select({f.a});
        // A drop clears the target, so it is set again. The same pack is reused and now carries
        // only a, because it follows the viewer's current selection.
        f.informer->setDropTarget(target);
        EXPECT_EQ(f.viewer->dropAt(UPoint(), pack), 1);
        EXPECT_EQ(f.a->getParent(), target);
        pack->release();
    }
}

}} // namespace
} // namespace lumetra
