// The tree model: entry flags and ownership, lazy fetching through the informer, removal
// and moving with the informer's consent, and the modified bit.
#include "framework/trees/tests/TreeTestSupport.h"

#include "framework/trees/GTreeIterator.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::childNames;
using test::CountingInformer;
using test::Models;

// Runs one data object through several tree flags, balancing its reference count by hand, then
// checks how names behave on entries with and without a data object.
TEST(GTreeEntryTest, NewEntriesTakeTheirFlagsAndOwnershipFromTheTree)
{
    Models models;
    GModel* object = models.make("object");
    struct Case {
        int32_t treeFlags;
        int16_t entryFlags;
        // References that insertEntry() itself adds: one under kRetainData, none under
        // kReleaseData, which takes over a reference the caller already has.
        int32_t retainsAdded;
    } cases[] = {
        {0, 0x260, 0},
        {GTree::kReleaseData, 0x261, 0},
        {GTree::kRetainData, 0x261, 1},
        {GTree::kSortNewEntries, 0x262, 0},
    };
    for (const Case& c : cases) {
        GTree tree("root", nullptr, c.treeFlags);
        object->retain(); // what a releasing tree gives back
        // Read after the extra retain, so it includes the reference a releasing tree will consume.
        // With kRetainData the count runs before, before + 1, before; with kReleaseData it runs
        // before, before, before - 1.
        const int32_t before = object->getRetainCount();
        GTreeEntry* entry = tree.insertEntry(tree.getRoot(), object, nullptr);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getFlags(), c.entryFlags) << c.treeFlags;
        EXPECT_EQ(object->getRetainCount(), before + c.retainsAdded) << c.treeFlags;
        EXPECT_EQ(entry->getRowCache(), -1);
        EXPECT_EQ(entry->getSortKey(), 0);
        // The tree's reference is the sole one, so after removeEntry() the loop reads just the
        // object and the case row, not entry.
        EXPECT_EQ(entry->getRetainCount(), 1);
        tree.removeEntry(entry);
        // Released once by an entry that holds it, so the count is back where it began.
        const int32_t expected = before + c.retainsAdded - ((c.entryFlags & GTreeEntry::kHoldsData) ? 1 : 0);
        EXPECT_EQ(object->getRetainCount(), expected) << c.treeFlags;
        if (c.treeFlags != GTree::kReleaseData) // only a releasing tree took over the extra one
            object->release();
    }
    // Named entries: own names, and no renaming of an entry with a data object.
    GTree tree("root");
    GTreeEntry* named = tree.addEntry(tree.getRoot(), "folder");
    EXPECT_STREQ(named->getOwnName(), "folder");
    EXPECT_TRUE(named->setOwnName("renamed"));
    // The data object wins over the name argument: "ignored" is not stored, getOwnName() gives
    // nullptr and setOwnName() refuses.
    GTreeEntry* data = tree.insertEntry(tree.getRoot(), object, "ignored");
    EXPECT_EQ(data->getOwnName(), nullptr);
    EXPECT_FALSE(data->setOwnName("x"));
    CmStr name;
    EXPECT_FALSE(tree.getEntryName(data, name)); // no informer, no title
    EXPECT_TRUE(tree.getEntryName(named, name));
    EXPECT_STREQ(name.text(), "renamed");
}

// Object a gets two entries and b one, so equality can be tried between entries sharing an object,
// entries with different objects, and entries that have none.
TEST(GTreeEntryTest, EqualityFollowsDataObjectsAndChildCounts)
{
    Models models;
    GModel* a = models.make("a");
    GModel* b = models.make("b");
    GTree tree("root");
    GTreeEntry* ea = tree.insertEntry(tree.getRoot(), a, nullptr);
    GTreeEntry* ea2 = tree.insertEntry(tree.getRoot(), a, nullptr);
    GTreeEntry* eb = tree.insertEntry(tree.getRoot(), b, nullptr);
    GTreeEntry* f1 = tree.addEntry(tree.getRoot(), "f");
    GTreeEntry* f2 = tree.addEntry(tree.getRoot(), "f");
    EXPECT_TRUE(ea->isEqual(ea));
    EXPECT_TRUE(ea->isEqual(ea2));
    EXPECT_FALSE(ea->isEqual(eb));
    EXPECT_FALSE(f1->isEqual(f2)); // entries without data objects never are
    EXPECT_FALSE(ea->isEqual(f1));
    EXPECT_TRUE(ea->isEqual(a)); // any other object: against the data object
    EXPECT_FALSE(f1->isEqual(a));
    // Gives ea one child while ea2 still has none, which makes the result of isEqual() depend on
    // the side that is asked.
    tree.insertEntry(ea, b, nullptr);
    EXPECT_FALSE(ea->isEqual(ea2)); // this one has children, the other a different count
    EXPECT_TRUE(ea2->isEqual(ea));  // the other way the count is not asked
    // Both ea and ea2 stand for a; the search returns the one inserted first.
    EXPECT_EQ(tree.findEntryEqual(a), ea);
    EXPECT_EQ(tree.findParentOfEqual(b), ea); // the walk reaches ea's child before eb
}

// Builds the chain root, folder, inner, data, so depths run from 0 to 3 and a recursive count
// below root gives three entries where a direct one gives folder alone.
TEST(GTreeTest, StructureQueries)
{
    Models models;
    GTree tree("root");
    GTreeEntry* root = tree.getRoot();
    GTreeEntry* folder = tree.addEntry(root, "folder");
    GTreeEntry* inner = tree.addEntry(folder, "inner");
    GModel* object = models.make("object");
    GTreeEntry* data = tree.insertEntry(inner, object, nullptr);
    EXPECT_EQ(root->getDepth(), 0);
    EXPECT_EQ(data->getDepth(), 3);
    EXPECT_EQ(root->countChildren(false), 1);
    EXPECT_EQ(root->countChildren(true), 3);
    EXPECT_EQ(root->countDataEntries(true), 1);
    EXPECT_EQ(root->countFolders(true), 3); // bit 0x200 stays set without an informer
    EXPECT_TRUE(root->contains(data, true));
    EXPECT_FALSE(root->contains(data, false));
    EXPECT_TRUE(root->containsEqual(object, true));
    EXPECT_EQ(inner->findChildFor(object), data);
    EXPECT_TRUE(data->isLastChild());
    EXPECT_TRUE(data->isFolder()); // bit 0x200
    // Takes the bit from data alone; inner keeps its own, so the two answers below differ.
    data->clearFlags(GTreeEntry::kFolder);
    EXPECT_FALSE(data->isFolder());
    EXPECT_TRUE(inner->isFolder());
    EXPECT_EQ(tree.findEntry(object), data);
    // The row cache of an entry and its ancestors resets on a change below.
    root->setRowCache(5);
    // New entries start at -1, so 5 and 4 are stored first to make a reset visible. The new entry
    // goes below inner, and the reset has to climb past folder up to root.
    folder->setRowCache(4);
    tree.addEntry(inner, "more");
    EXPECT_EQ(root->getRowCache(), -1);
    EXPECT_EQ(folder->getRowCache(), -1);
}

// Each clearModified() gives the next step a fresh start, so the check after it speaks for the
// calls in between and not for earlier ones.
TEST(GTreeTest, ModifiedBitRules)
{
    Models models;
    GModel* object = models.make("object");
    GTree tree("root");
    EXPECT_FALSE(tree.isModified());
    GTreeEntry* folder = tree.addEntry(tree.getRoot(), "folder");
    EXPECT_TRUE(tree.isModified()); // created under a parent
    tree.clearModified();
    tree.setExpanded(folder, true);
    folder->setSortKey(1);
    folder->setFlags(GTreeEntry::kSorted);
    tree.insertEntry(folder, object, "x");
    // Wipes whatever preparing the folder has set. The check below therefore covers sortChildren()
    // and the collapse, the two calls made after this point.
    tree.clearModified();
    folder->sortChildren(&tree);
    tree.setExpanded(folder, false);
    EXPECT_FALSE(tree.isModified()); // expansion and sorting do not count
    GTreeEntry* child = folder->getFirstChild();
    // Keeps child alive past its removal, when the tree gives up its own reference; attachEntry()
    // below needs the same entry again.
    child->retain();
    ASSERT_TRUE(tree.removeEntry(child));
    EXPECT_TRUE(tree.isModified()); // removed without the informer
    tree.clearModified();
    ASSERT_TRUE(tree.attachEntry(folder, child));
    EXPECT_FALSE(tree.isModified()); // re-attaching does not count
    GTreeEntry* other = tree.addEntry(tree.getRoot(), "other");
    tree.clearModified();
    ASSERT_TRUE(tree.moveEntry(child, other));
    EXPECT_TRUE(tree.isModified());
    tree.clearModified();
    tree.dropRootChildren();
    EXPECT_TRUE(tree.isModified());
    tree.clearModified();
    // Taking the root away counts as a change by itself, even though its children were dropped
    // before.
    tree.setRoot(nullptr);
    EXPECT_TRUE(tree.isModified());
}

// Follows the informer's call counter through inserting, counting, fetching, expanding and
// detaching, to show which of these steps ask for children.
TEST(GTreeTest, FetchingIsLazyAndCountedOnce)
{
    Models models;
    GModel* top = models.make("top");
    GModel* a = models.make("a");
    GModel* b = models.make("b");
    GModel* leaf = models.make("leaf");
    GModel* empty = models.make("empty");
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    informer->children[top] = {a, b};
    informer->children[a] = {leaf};
    // An empty list still makes b a folder, because CountingInformer::hasChildren() looks for the
    // key. The object leaf has no key, so its entry comes without kFolder and can be neither
    // fetched nor expanded.
    informer->children[b] = {};
    informer->children[empty] = {};
    GTreeEntry* topEntry = tree->insertEntry(tree->getRoot(), top, nullptr);
    GTreeEntry* leafOnly = tree->insertEntry(tree->getRoot(), leaf, nullptr);
    EXPECT_EQ(informer->getChildrenCalls, 0); // nothing is fetched in advance
    EXPECT_FALSE(leafOnly->hasFlag(GTreeEntry::kFolder));
    EXPECT_FALSE(tree->fetchChildren(leafOnly));
    EXPECT_FALSE(tree->setExpanded(leafOnly, true));
    EXPECT_EQ(informer->getChildrenCalls, 0);

    // Counting fetches when the informer cannot tell.
    EXPECT_TRUE(tree->hasChildren(topEntry, false));
    // While countKnown is false, countChildren() answers -1 and the tree has to fetch to find out,
    // which makes this the first getChildren() call.
    EXPECT_EQ(informer->getChildrenCalls, 1);
    EXPECT_TRUE(topEntry->hasFlag(GTreeEntry::kFetched));
    EXPECT_EQ(childNames(tree, topEntry), "a b");
    // ... and not when it can.
    informer->countKnown = true;
    GTreeEntry* aEntry = topEntry->getFirstChild();
    // With countKnown set, countChildren() finds one object in the list of a and answers 1. That
    // is enough for a true result, so the counter stays at 1 and aEntry has no child entries yet.
    EXPECT_TRUE(tree->hasChildren(aEntry, false));
    EXPECT_EQ(informer->getChildrenCalls, 1);
    EXPECT_FALSE(aEntry->hasChildren());
    informer->countKnown = false;

    // An empty list marks the entry fetched; a second fetch does not ask again.
    GTreeEntry* emptyEntry = tree->insertEntry(tree->getRoot(), empty, nullptr);
    // False here means that no child came back, not that asking failed: the entry is marked
    // fetched all the same, and the next call returns true without reaching the informer.
    EXPECT_FALSE(tree->fetchChildren(emptyEntry));
    EXPECT_TRUE(emptyEntry->hasFlag(GTreeEntry::kFetched));
    const int32_t calls = informer->getChildrenCalls;
    EXPECT_TRUE(tree->fetchChildren(emptyEntry));
    EXPECT_EQ(informer->getChildrenCalls, calls);

    // Expanding fetches; expanding twice changes nothing, not even the row cache.
    EXPECT_TRUE(tree->setExpanded(aEntry, true));
    EXPECT_EQ(childNames(tree, aEntry), "leaf");
    // A marker value: a change that resets the row cache would turn it back to -1.
    aEntry->setRowCache(7);
    EXPECT_TRUE(tree->setExpanded(aEntry, true));
    EXPECT_EQ(aEntry->getRowCache(), 7);
    tree->setOpen(aEntry, true);
    EXPECT_TRUE(aEntry->hasFlag(GTreeEntry::kOpen));

    // A named folder with children of its own survives the informer.
    GTreeEntry* named = tree->addEntry(tree->getRoot(), "named");
    tree->addEntry(named, "kept");
    tree->setExpanded(named, true);
    tree->setExpanded(topEntry, true);
    // Takes back what the informer supplied: topEntry loses its fetched children, kFetched and
    // kExpanded. Since aEntry was one of those children, it must not be used from here on. The
    // entry named has no data object and keeps both its child and its expansion.
    informer->release(); // detaches
    EXPECT_EQ(tree->getInformer(), nullptr);
    EXPECT_FALSE(topEntry->hasChildren());
    EXPECT_FALSE(topEntry->hasFlag(GTreeEntry::kExpanded));
    EXPECT_FALSE(topEntry->hasFlag(GTreeEntry::kFetched));
    EXPECT_EQ(childNames(tree, named), "kept");
    EXPECT_TRUE(named->hasFlag(GTreeEntry::kExpanded));

    // A new informer fetches afresh.
    auto* again = new CountingInformer(tree);
    // This model lists b alone, so the names below show that the children come from the new
    // informer and not from the earlier fetch. Its counter starts at zero, and the cleared
    // kFetched lets expanding ask it.
    again->children[top] = {b};
    EXPECT_TRUE(tree->setExpanded(topEntry, true));
    EXPECT_EQ(again->getChildrenCalls, 1);
    EXPECT_EQ(childNames(tree, topEntry), "b");
    // The informer goes before the tree, because its release detaches it from a tree that must
    // still exist.
    again->release();
    tree->release();
}

// The model lists z before a, against name order, so the result shows whether the tree sorted. Bit
// 0x1 flips the tree's own setting: with kSortNewEntries it gives "z a", without it "a z".
TEST(GTreeTest, OutFlagsOfTheInformerSetTheSortedBit)
{
    Models models;
    GModel* top = models.make("top");
    GModel* z = models.make("z");
    GModel* a = models.make("a");
    struct Case {
        int32_t treeFlags;
        int32_t outFlags;
        const char* order;
        bool sorted;
    } cases[] = {
        {0, 0, "z a", false},
        {GTree::kSortNewEntries, 0, "a z", true},
        {GTree::kSortNewEntries, 0x1, "z a", false}, // inverted
        {0, 0x1, "a z", true},
        {GTree::kSortNewEntries, 0x2, "z a", true}, // already ordered: kept, sorted later
    };
    for (const Case& c : cases) {
        auto* tree = new GTree("root", nullptr, c.treeFlags);
        auto* informer = new CountingInformer(tree);
        informer->children[top] = {z, a};
        // CountingInformer::getChildren() hands this value out with the list, so it must be set
        // before the fetch.
        informer->outFlags = c.outFlags;
        GTreeEntry* entry = tree->insertEntry(tree->getRoot(), top, nullptr);
        ASSERT_TRUE(tree->fetchChildren(entry));
        EXPECT_EQ(childNames(tree, entry), c.order) << c.treeFlags << " " << c.outFlags;
        // Checked apart from the order because the two part ways with 0x2: the list stays "z a",
        // yet kSorted is set.
        EXPECT_EQ(entry->hasFlag(GTreeEntry::kSorted), c.sorted) << c.treeFlags << " " << c.outFlags;
        informer->release();
        tree->release();
    }
}

// The root is refused outright. For other entries the outcome depends on the flags of the subtree,
// on whether the parent has a data object, and on the informer's answer.
TEST(GTreeTest, RemovalRules)
{
    Models models;
    GModel* parentObject = models.make("parent");
    GModel* child = models.make("child");
    GModel* grandchild = models.make("grandchild");
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    GTreeEntry* root = tree->getRoot();
    EXPECT_FALSE(tree->canRemove(root, false));
    EXPECT_FALSE(tree->removeEntry(root));
    GTreeEntry* p = tree->insertEntry(root, parentObject, nullptr);
    GTreeEntry* c = tree->insertEntry(p, child, nullptr);
    GTreeEntry* g = tree->insertEntry(c, grandchild, nullptr);
    EXPECT_TRUE(tree->canRemove(c, false));
    g->clearFlags(GTreeEntry::kEditable);
    EXPECT_FALSE(tree->canRemove(c, false)); // every child must pass too
    g->setFlags(GTreeEntry::kEditable);

    // Under a parent without a data object the informer is not asked.
    GTreeEntry* named = tree->addEntry(root, "named");
    // The object child now has two entries, one below p and one below named; removing this one
    // leaves c where it is.
    GTreeEntry* inNamed = tree->insertEntry(named, child, nullptr);
    tree->clearModified();
    EXPECT_TRUE(tree->removeEntry(inNamed));
    EXPECT_EQ(informer->removeCalls, 0);
    EXPECT_TRUE(tree->isModified());

    // A veto leaves the tree unchanged.
    informer->allowRemove = false;
    tree->clearModified();
    EXPECT_FALSE(tree->removeEntry(c));
    // The parent p has a data object, unlike named, so the informer is asked. removeObjects()
    // counts before it answers, which is why the vetoed call shows up too.
    EXPECT_EQ(informer->removeCalls, 1);
    EXPECT_EQ(p->getFirstChild(), c);
    EXPECT_FALSE(tree->isModified());
    CmLinkedList both;
    // A second child of p, because entries removed in one call must share a parent.
    GTreeEntry* c2 = tree->insertEntry(p, grandchild, nullptr);
    both.add(c);
    both.add(c2);
    EXPECT_FALSE(tree->removeEntries(both));
    EXPECT_EQ(p->countChildren(false), 2);
    informer->allowRemove = true;
    EXPECT_TRUE(tree->removeEntries(both));
    EXPECT_FALSE(p->hasChildren());
    EXPECT_EQ(p->getChildren(), nullptr); // the list goes with the last child
    // One call covers the whole list: two entries are logged as "remove 2", not as "remove 1"
    // twice.
    EXPECT_EQ(informer->log.back(), "remove 2");

    // Entries of different parents, or the root, make the whole call fail.
    GTreeEntry* x = tree->addEntry(root, "x");
    GTreeEntry* y = tree->addEntry(named, "y");
    CmLinkedList mixed;
    mixed.add(x);
    mixed.add(y);
    // The parents differ: x hangs from root and y from named.
    EXPECT_FALSE(tree->removeEntries(mixed));
    CmLinkedList withRoot;
    withRoot.add(root);
    EXPECT_FALSE(tree->removeEntries(withRoot));
    CmLinkedList none;
    EXPECT_FALSE(tree->removeEntries(none));
    // Looks the entry up by its object. The second call fails because p, the one entry for
    // parentObject, is gone.
    EXPECT_TRUE(tree->removeEntryFor(parentObject));
    EXPECT_FALSE(tree->removeEntryFor(parentObject));
    informer->release();
    tree->release();
}

// The first half uses named entries, where position and flags settle the matter; the second uses
// data objects, so that the informer has a say.
TEST(GTreeTest, MoveRules)
{
    Models models;
    GModel* src = models.make("src");
    GModel* dst = models.make("dst");
    GModel* item = models.make("item");
    GModel* item2 = models.make("item2");
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    GTreeEntry* root = tree->getRoot();
    GTreeEntry* a = tree->addEntry(root, "a");
    GTreeEntry* b = tree->addEntry(a, "b");
    GTreeEntry* c = tree->addEntry(b, "c");
    EXPECT_FALSE(tree->canMove(root, a));    // no parent
    EXPECT_FALSE(tree->canMove(b, nullptr)); // no target
    EXPECT_FALSE(tree->canMove(b, b));       // itself
    EXPECT_FALSE(tree->canMove(b, a));       // already there
    EXPECT_FALSE(tree->canMove(a, c));       // into its own subtree
    EXPECT_TRUE(tree->canMove(c, root));
    // The moved entry needs kEditable and the target kAcceptsChildren. Each bit is cleared alone
    // and put back before the next step, so neither refusal can hide the other.
    c->clearFlags(GTreeEntry::kEditable);
    EXPECT_FALSE(tree->canMove(c, root));
    c->setFlags(GTreeEntry::kEditable);
    root->clearFlags(GTreeEntry::kAcceptsChildren);
    EXPECT_FALSE(tree->canMove(c, root));
    root->setFlags(GTreeEntry::kAcceptsChildren);
    EXPECT_FALSE(tree->moveEntry(a, c)); // refused even without canMove asked first
    EXPECT_EQ(c->getParent(), b);

    // moveEntries with an ancestor of the target fails without changing anything.
    CmLinkedList ancestors;
    ancestors.add(a);
    tree->clearModified();
    EXPECT_FALSE(tree->moveEntries(ancestors, c));
    EXPECT_EQ(a->getParent(), root);
    EXPECT_FALSE(tree->isModified());
    CmLinkedList mixed;
    // As b is the parent of c, the two have different parents, and one call cannot move both.
    mixed.add(b);
    mixed.add(c);
    GTreeEntry* d = tree->addEntry(root, "d");
    EXPECT_FALSE(tree->moveEntries(mixed, d));
    EXPECT_EQ(c->getParent(), b);

    // With data objects the informer decides; its veto leaves the tree unchanged.
    GTreeEntry* s = tree->insertEntry(root, src, nullptr);
    GTreeEntry* t = tree->insertEntry(root, dst, nullptr);
    GTreeEntry* i1 = tree->insertEntry(s, item, nullptr);
    GTreeEntry* i2 = tree->insertEntry(s, item2, nullptr);
    // The informer did not list dst when t was inserted, so t came without kFolder. The key is
    // added now and the bit set by hand, as an entry without it is not fetched.
    informer->children[dst] = {};
    t->setFlags(GTreeEntry::kFolder);
    informer->allowMove = false;
    EXPECT_FALSE(tree->moveEntry(i1, t));
    EXPECT_EQ(i1->getParent(), s);
    EXPECT_TRUE(t->hasFlag(GTreeEntry::kFetched)); // the unfetched target was fetched first
    informer->allowMove = true;
    CmLinkedList items;
    items.add(i1);
    items.add(i2);
    EXPECT_TRUE(tree->moveEntries(items, t));
    // The informer's list for dst is empty, so these names come from the moved entries themselves
    // and not from another fetch.
    EXPECT_EQ(childNames(tree, t), "item item2");
    EXPECT_FALSE(s->hasChildren());
    EXPECT_EQ(informer->log.back(), "move 2");
    informer->release();

    // Option 0x2 refuses every move.
    auto* noDrag = new CountingInformer(tree, GTreeInformer::kNoDragging);
    // The same move was allowed earlier, with the same flags and an informer without this option,
    // so the option alone accounts for the refusal.
    EXPECT_FALSE(tree->canMove(c, root));
    noDrag->release();
    tree->release();
}

// Here the informer supplied the children of both folders, so after the move its model, and not
// the moved entry, determines what each folder shows.
TEST(GTreeTest, MovingBetweenFetchedFoldersRereadsBoth)
{
    Models models;
    GModel* top = models.make("top");
    GModel* left = models.make("left");
    GModel* right = models.make("right");
    GModel* item = models.make("item");
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    informer->children[top] = {left, right};
    informer->children[left] = {item};
    informer->children[right] = {};
    GTreeEntry* topEntry = tree->insertEntry(tree->getRoot(), top, nullptr);
    tree->setExpanded(topEntry, true);
    GTreeEntry* l = topEntry->getFirstChild();
    GTreeEntry* r = l->getNextSibling();
    tree->setExpanded(l, true);
    // The list for right is empty, so the result says nothing useful; the call is there to mark r
    // as fetched before the move.
    tree->fetchChildren(r);
    CmLinkedList items;
    items.add(l->getFirstChild());
    // The informer's model moves the item; the tree only reads both folders again.
    informer->children[left] = {};
    // CountingInformer::moveObjects() just counts, logs and agrees, so the test moves the item in
    // the map itself. With the map left as it was, rereading would put item back below left.
    informer->children[right] = {item};
    EXPECT_TRUE(tree->moveEntries(items, r));
    EXPECT_EQ(childNames(tree, r), "item");
    EXPECT_FALSE(l->hasChildren());
    informer->release();
    tree->release();
}

// Takes away one requirement at a time: an informer, a data object on the target, something to
// insert, and the informer's consent.
TEST(GTreeTest, InsertObjectsAsksTheInformer)
{
    Models models;
    GModel* target = models.make("target");
    GModel* one = models.make("one");
    GTree* tree = new GTree("root");
    GTreeEntry* t = tree->insertEntry(tree->getRoot(), target, nullptr);
    CmLinkedList objects;
    objects.add(one);
    EXPECT_FALSE(tree->insertObjects(t, objects)); // no informer
    auto* informer = new CountingInformer(tree);
    EXPECT_FALSE(tree->insertObjects(tree->getRoot(), objects)); // no data object
    CmLinkedList none;
    EXPECT_FALSE(tree->insertObjects(t, none));
    informer->allowInsert = false;
    EXPECT_FALSE(tree->insertObjects(t, objects));
    informer->allowInsert = true;
    // CountingInformer::insertObjects() just agrees and leaves its map as it is, so the entry for
    // one is made by the tree.
    EXPECT_TRUE(tree->insertObjects(t, objects));
    EXPECT_EQ(childNames(tree, t), "one");
    EXPECT_TRUE(tree->canInsert(t, one));
    // A target without this bit is refused even while allowInsert is true.
    t->clearFlags(GTreeEntry::kAcceptsChildren);
    EXPECT_FALSE(tree->canInsert(t, one));
    informer->release();
    tree->release();
}

TEST(GTreeTest, CloneSharesTheRootAndCopySharesChildren)
{
    // The flag makes the tree's flags nonzero, so comparing them with those of the copy shows that
    // they were carried over.
    auto* tree = new GTree("root", nullptr, GTree::kSortNewEntries);
    tree->addEntry(tree->getRoot(), "a");
    auto* copy = static_cast<GTree*>(tree->clone());
    EXPECT_EQ(copy->getRoot(), tree->getRoot());
    EXPECT_EQ(copy->getFlags(), tree->getFlags());
    // One reference from each tree.
    EXPECT_EQ(tree->getRoot()->getRetainCount(), 2);
    // Cloning an entry, unlike cloning a tree, makes a separate entry with its own count of 1;
    // what it shares is the child list.
    auto* entryCopy = static_cast<GTreeEntry*>(tree->getRoot()->clone());
    EXPECT_EQ(entryCopy->getChildren(), tree->getRoot()->getChildren());
    EXPECT_EQ(entryCopy->getRetainCount(), 1);
    // The owners go one at a time: copy keeps the root usable after tree is gone, and entryCopy
    // keeps the child list after both trees are.
    tree->release();
    EXPECT_EQ(childNames(copy, copy->getRoot()), "a");
    copy->release();
    EXPECT_STREQ(entryCopy->getFirstChild()->getOwnName(), "a");
    entryCopy->release();
}

}} // namespace
} // namespace lumetra
