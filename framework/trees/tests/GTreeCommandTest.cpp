// Tree commands through a real action processor: undo and redo move the same entry
// object, every entry is freed exactly once (the sanitizer tree checks leaks and double
// frees), changes under fetched folders are not kept for undo, and macros undo in reverse.
#include "framework/trees/tests/TreeTestSupport.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/trees/GTreeCommand.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::childNames;
using test::CountingInformer;
using test::Models;

// An entry that counts its destruction.
class CountedEntry : public GTreeEntry {
public:
    explicit CountedEntry(int* destroyed) : destroyed(destroyed) {}
    ~CountedEntry() override { ++*destroyed; }
    int* destroyed;
};

// Counts the tree's change notices.
class Dependent : public CmObject {
public:
    // Only notices with hint 1 count, so other hints the tree may send don't disturb the expected
    // numbers.
    void update(CmObject*, int32_t hint) override
    {
        if (hint == 1)
            ++changes;
    }
    int changes = 0;
};

// Commands run through a processor of the fixture's own, so history counts start at zero and
// clear() decides when commands die. Ownership is checked through retain counts and CountedEntry,
// notices through the dependent.
class GTreeCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree = new GTree("root");
        processor = new GActionProcessor;
        tree->addDependent(&dependent);
    }
    void TearDown() override
    {
        // Pending notices are delivered while the tree and the dependent are still registered. The
        // processor goes before the tree because the commands in its history refer to that tree.
        FDependencies::getTable().flushDeferred(nullptr);
        tree->removeDependent(&dependent);
        processor->release();
        tree->release();
    }
    // The tree's deferred notices arrive in the idle pass.
    int flushChanges()
    {
        // Reading and resetting the count after the flush makes each call report only the changes
        // since the previous one.
        FDependencies::getTable().flushDeferred(nullptr);
        const int n = dependent.changes;
        dependent.changes = 0;
        return n;
    }
    GTree* tree = nullptr;
    GActionProcessor* processor = nullptr;
    Dependent dependent;
};

TEST_F(GTreeCommandTest, InsertUndoRedoUseTheSameEntry)
{
    Models models;
    GModel* object = models.make("object");
    GTreeEntry* folder = tree->addEntry(tree->getRoot(), "folder");
    auto* insert = new GTreeInsertCommand(tree, folder, object, nullptr);
    EXPECT_TRUE(insert->perform("Insert", processor));
    EXPECT_EQ(insert->getState(), GTreeCommand::kStateDone);
    // The history now has its own reference to the command, next to the one the test got from new.
    EXPECT_EQ(processor->countUndoActions(), 1);
    GTreeEntry* entry = insert->getInserted();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(folder->getFirstChild(), entry);
    EXPECT_TRUE(folder->hasFlag(GTreeEntry::kExpanded));
    // Inserting the entry and expanding its folder reach the dependent as one counted change, not
    // two.
    EXPECT_EQ(flushChanges(), 1);
    processor->undo();
    EXPECT_EQ(insert->getState(), GTreeCommand::kStateUndone);
    EXPECT_FALSE(folder->hasChildren());
    EXPECT_EQ(entry->getRetainCount(), 1); // the command holds it now
    EXPECT_EQ(flushChanges(), 1);
    processor->redo();
    EXPECT_EQ(folder->getFirstChild(), entry); // the very same object
    EXPECT_TRUE(folder->hasFlag(GTreeEntry::kExpanded));
    EXPECT_EQ(flushChanges(), 1);
    // "TestAffected" with the inserted entry's data object; an unrelated object is not.
    FMessage test("TestAffected");
    test.setObject("Object", object, 0);
    EXPECT_TRUE(insert->handleMessage(&test));
    FMessage unrelated("TestAffected");
    unrelated.setObject("Object", models.make("other"), 0);
    EXPECT_FALSE(insert->handleMessage(&unrelated));
    FMessage other("Something");
    EXPECT_FALSE(insert->handleMessage(&other));
    // Only the test's reference ends here. The history still holds the command, so the undo below
    // works.
    insert->release();
    // Undone and then destroyed with the history: the command frees the entry it held.
    processor->undo();
    processor->clear();
}

TEST_F(GTreeCommandTest, InsertWithANameAndOfAnExistingEntry)
{
    GTreeEntry* folder = tree->addEntry(tree->getRoot(), "folder");
    // Without an object the command makes a plain entry from the name.
    auto* named = new GTreeInsertCommand(tree, folder, nullptr, "new folder");
    named->perform("Insert", processor);
    EXPECT_EQ(childNames(tree, folder), "new folder");
    named->release();
    int destroyed = 0;
    auto* existing = new CountedEntry(&destroyed);
    existing->setOwnName("put back");
    // An object that is itself a tree entry is put in as it is, not wrapped as the data of a new
    // entry, and it keeps its own name.
    auto* putBack = new GTreeInsertCommand(tree, folder, existing, nullptr);
    putBack->perform("Insert", processor);
    EXPECT_EQ(putBack->getInserted(), existing);
    EXPECT_EQ(childNames(tree, folder), "new folder put back");
    putBack->release();
    // This undoes only the second insert. The entry leaves the tree but survives in the undone
    // command, so the counter stays at 0 until the history is cleared.
    processor->undo();
    EXPECT_EQ(destroyed, 0);
    processor->clear(); // undone: the command held it
    EXPECT_EQ(destroyed, 1);
}

// The entry belongs to one side at a time: to the command while the removal is done, to the tree
// once it is undone. Clearing the history therefore frees the entry in the first half and must not
// touch it in the second.
TEST_F(GTreeCommandTest, RemoveFreesTheEntryExactlyOnce)
{
    int destroyed = 0;
    GTreeEntry* folder = tree->addEntry(tree->getRoot(), "folder");
    auto* entry = new CountedEntry(&destroyed);
    // The tree takes over the reference made by new, so the test never releases the entry itself.
    tree->attachEntry(folder, entry);
    // Done, then the history goes: freed once.
    auto* remove = new GTreeRemoveCommand(tree, entry);
    remove->perform("Delete", processor);
    EXPECT_FALSE(folder->hasChildren());
    EXPECT_EQ(flushChanges(), 1);
    remove->release();
    // The history still holds the command, and the command the entry, so dropping the test's
    // reference frees nothing yet.
    EXPECT_EQ(destroyed, 0);
    processor->clear();
    EXPECT_EQ(destroyed, 1);

    // Removed, undone, then destroyed: the entry stays in the tree.
    auto* kept = new CountedEntry(&destroyed);
    tree->attachEntry(folder, kept);
    remove = new GTreeRemoveCommand(tree, kept);
    remove->perform("Delete", processor);
    remove->release();
    processor->undo();
    EXPECT_EQ(folder->getFirstChild(), kept);
    processor->redo();
    EXPECT_FALSE(folder->hasChildren());
    processor->undo();
    processor->clear();
    // Still 1, from the first entry; 2 would mean that the undone command had freed an entry the
    // tree is using.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(folder->getFirstChild(), kept);
    // The one reference is the tree's. A command that kept its own after the undo would leave 2
    // here.
    EXPECT_EQ(kept->getRetainCount(), 1);
}

TEST_F(GTreeCommandTest, ARefusedRemoveChangesNothing)
{
    Models models;
    auto* informer = new CountingInformer(tree);
    GTreeEntry* parent = tree->insertEntry(tree->getRoot(), models.make("parent"), nullptr);
    GTreeEntry* child = tree->insertEntry(parent, models.make("child"), nullptr);
    // Set only after both entries are in place; from here on the informer vetoes removals.
    informer->allowRemove = false;
    auto* remove = new GTreeRemoveCommand(tree, child);
    EXPECT_FALSE(remove->perform("Delete", processor));
    EXPECT_EQ(processor->countUndoActions(), 0);
    EXPECT_EQ(parent->getFirstChild(), child);
    // A count of 1 shows that the refused command took no reference to the child.
    EXPECT_EQ(child->getRetainCount(), 1);
    // The 0 also covers the two direct insertEntry calls above: they send no counted notice.
    EXPECT_EQ(flushChanges(), 0);
    remove->release();
    informer->release();
}

// The children of a fetched folder come from the informer, so commands that touch such a folder
// take effect in the tree but leave nothing in the history. Insert, move and remove are each
// checked.
TEST_F(GTreeCommandTest, NothingIsReversibleUnderAFetchedParent)
{
    Models models;
    auto* informer = new CountingInformer(tree);
    GModel* top = models.make("top");
    GModel* dst = models.make("dst");
    informer->children[top] = {models.make("a"), dst};
    informer->children[dst] = {};
    GTreeEntry* topEntry = tree->insertEntry(tree->getRoot(), top, nullptr);
    // Expanding makes the tree ask the informer for children, which gives topEntry "a" and "dst"
    // and marks it as fetched.
    ASSERT_TRUE(tree->setExpanded(topEntry, true));
    GTreeEntry* a = topEntry->getFirstChild();
    auto* insert = new GTreeInsertCommand(tree, topEntry, models.make("dropped"), nullptr);
    insert->perform("Insert", processor);
    EXPECT_EQ(childNames(tree, topEntry), "a dst dropped"); // shown
    EXPECT_FALSE(insert->isReversible());
    insert->release();
    // Only the old parent is fetched here, the root is not: one fetched side is enough to make a
    // move irreversible.
    auto* move = new GTreeMoveCommand(tree, a, tree->getRoot());
    move->perform("Move", processor);
    EXPECT_EQ(a->getParent(), tree->getRoot());
    EXPECT_FALSE(move->isReversible());
    move->release();
    // After the move the folder holds "dst" and "dropped", so the last child is the entry inserted
    // above.
    GTreeEntry* dropped = topEntry->getLastChild();
    auto* remove = new GTreeRemoveCommand(tree, dropped);
    remove->perform("Delete", processor);
    EXPECT_FALSE(remove->isReversible());
    remove->release();
    EXPECT_EQ(processor->countUndoActions(), 0);
    informer->release();
}

TEST_F(GTreeCommandTest, MoveOfTheOnlyChildClosesTheOldFolder)
{
    GTreeEntry* from = tree->addEntry(tree->getRoot(), "from");
    GTreeEntry* to = tree->addEntry(tree->getRoot(), "to");
    GTreeEntry* only = tree->addEntry(from, "only");
    // Both flags are set first so that the test can see the move clear them once the folder is
    // empty.
    tree->setExpanded(from, true);
    tree->setOpen(from, true);
    auto* move = new GTreeMoveCommand(tree, only, to);
    move->perform("Move", processor);
    EXPECT_EQ(only->getParent(), to);
    // The target is always the place the next undo or redo would move to, so it swaps at each
    // step: "to" before the move, "from" after it, "to" again after the undo.
    EXPECT_EQ(move->getTarget(), from);
    EXPECT_FALSE(from->hasFlag(GTreeEntry::kExpanded));
    EXPECT_FALSE(from->hasFlag(GTreeEntry::kOpen));
    processor->undo();
    EXPECT_EQ(only->getParent(), from);
    EXPECT_EQ(move->getTarget(), to);
    processor->redo();
    EXPECT_EQ(only->getParent(), to);
    FMessage test("TestAffected");
    // After the redo the target is "from" again, and the message names that folder's entry itself,
    // not a data object.
    test.setObject("Object", from, 0);
    EXPECT_TRUE(move->handleMessage(&test));
    move->release();
    // The history still holds the command, yet the count is 1: a move takes no lasting reference,
    // since the entry stays in the tree either way.
    EXPECT_EQ(only->getRetainCount(), 1);
}

TEST_F(GTreeCommandTest, MacroUndoesInReverse)
{
    Models models;
    GTreeEntry* folder = tree->addEntry(tree->getRoot(), "folder");
    GTreeEntry* first = tree->addEntry(folder, "first");
    GTreeEntry* second = tree->addEntry(folder, "second");
    tree->addEntry(folder, "third");
    // The folder is not sorted: undone removals go back behind the remaining siblings,
    // the second removed first.
    auto* macro = new GTreeMacroCommand(tree);
    // The macro takes over the commands given to it; the test releases only the macro.
    macro->add(new GTreeRemoveCommand(tree, first));
    macro->add(new GTreeRemoveCommand(tree, second));
    macro->perform("Delete", processor);
    EXPECT_EQ(childNames(tree, folder), "third");
    // Both removals are one step in the history, so a single undo brings back both entries. From
    // "third" the list grows to "third second" and then to "third second first".
    processor->undo();
    EXPECT_EQ(childNames(tree, folder), "third second first");
    // The loop body runs once: its step expression deletes the iterator and sets it to null, which
    // ends the loop.
    for (CmIterator* it = macro->getMembers().newIterator(); it; delete it, it = nullptr)
        while (CmObject* member = it->next())
            EXPECT_EQ(static_cast<GTreeCommand*>(member)->getState(), GTreeCommand::kStateUndone);
    processor->redo();
    EXPECT_EQ(childNames(tree, folder), "third");
    FMessage test("TestAffected");
    test.setObject("Object", second, 0);
    // A macro answers for its members: "second" is known only to the second removal.
    EXPECT_TRUE(macro->handleMessage(&test));
    macro->release();

    // In a sorted folder an undone removal returns to its sorted place.
    GTreeEntry* sorted = tree->addEntry(tree->getRoot(), "sorted");
    sorted->setFlags(GTreeEntry::kSorted);
    for (const char* name : {"a", "b", "c"})
        tree->addEntry(sorted, name);
    // Removes "a". Put back behind its siblings it would give "b c a", so the expected order
    // proves that it was sorted in.
    auto* remove = new GTreeRemoveCommand(tree, sorted->getFirstChild());
    remove->perform("Delete", processor);
    processor->undo();
    EXPECT_EQ(childNames(tree, sorted), "a b c");
    remove->release();

    // A macro whose members all became irreversible is not kept.
    auto* informer = new CountingInformer(tree);
    GModel* top = models.make("top");
    informer->children[top] = {models.make("x")};
    GTreeEntry* topEntry = tree->insertEntry(tree->getRoot(), top, nullptr);
    tree->setExpanded(topEntry, true);
    auto* lost = new GTreeMacroCommand(tree);
    // The only member removes a fetched child and so becomes irreversible when performed. The
    // macro drops it, ends up empty and is irreversible itself.
    lost->add(new GTreeRemoveCommand(tree, topEntry->getFirstChild()));
    // The history already holds the steps from above, so the test compares with this count and not
    // with zero.
    const int32_t before = processor->countUndoActions();
    lost->perform("Delete", processor);
    EXPECT_FALSE(lost->isReversible());
    EXPECT_TRUE(lost->getMembers().isEmpty());
    EXPECT_EQ(processor->countUndoActions(), before);
    lost->release();
    informer->release();
}

TEST_F(GTreeCommandTest, ActionsCarryTheCommand)
{
    GTreeEntry* folder = tree->addEntry(tree->getRoot(), "folder");
    auto* insert = new GTreeInsertCommand(tree, folder, nullptr, "x");
    // The action names the command both as an attribute and as its target. It is only inspected
    // and released here, never performed.
    GAction* action = insert->makeAction("Add Folder");
    EXPECT_TRUE(action->is("Edit", "Command"));
    EXPECT_EQ(action->getAttribute("TreeCommand"), insert);
    EXPECT_EQ(action->getTarget(), insert);
    EXPECT_STREQ(action->getDescription().text(), "Add Folder");
    action->release();
    auto* own = new GAction("Edit", "Paste");
    // The caller can supply the action: this one becomes reversible and is the very object the
    // history offers for undo.
    EXPECT_TRUE(insert->performAs(own, "Paste", processor));
    EXPECT_TRUE(own->isReversible());
    EXPECT_EQ(processor->getUndoAction(), own);
    own->release();
    insert->release();
    // Without a processor the application's global one.
    GTreeMoveCommand move;
    EXPECT_NE(move.getProcessor(), nullptr);
}

}} // namespace
} // namespace lumetra
