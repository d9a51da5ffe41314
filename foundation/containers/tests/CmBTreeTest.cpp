/*
 * Tests the ordered trees and what is built on them: CmBTree, CmBTreeSet, CmBTreeDictionary with
 * its CmAssociation entries, and CmBinaryTree. Small hand-built trees pin down exact node shapes,
 * and long random runs compare the trees with a std::multiset after every step. checkTree walks
 * the B-tree's nodes directly, so damage that iteration alone would not show is caught as well.
 * Ownership is checked through LiveCount and retain counts, usually by closing a block so that the
 * containers die before the final comparison.
 */
#include "foundation/containers/CmBTree.h"
#include "foundation/containers/CmBinaryTree.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/containers/tests/ObjectContainerFixtures.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Item;
using testing::LiveCount;
using testing::PlainItem;
using testing::valueOf;
using testing::values;
using Values = std::vector<int>;

// The keys of one node, as values.
Values keysOf(const CmBTreeNode* node)
{
    Values out;
    for (int32_t i = 0; i < node->keyCount; ++i)
        out.push_back(valueOf(node->keys[i]));
    return out;
}

// Every structural invariant of a B-tree; answers the number of keys below `node`.
int32_t checkNode(const CmBTree& tree, const CmBTreeNode* node, const CmBTreeNode* parent,
                  const CmObject* low, const CmObject* high, int depth, int& leafDepth)
{
    EXPECT_EQ(node->parent, parent);
    // A node of order n holds at most n - 1 keys. The root alone may fall below the minimum, down
    // to one key.
    EXPECT_LE(node->keyCount, tree.getOrder() - 1);
    EXPECT_GE(node->keyCount, parent ? tree.getMinimumKeys() : 1);
    for (int32_t i = 0; i < node->keyCount; ++i) {
        const CmObject* key = node->keys[i];
        EXPECT_NE(key, nullptr);
        if (i > 0) {
            EXPECT_LE(node->keys[i - 1]->compare(key), 0);
        }
        // The bounds are inclusive because equal elements may stand on both sides of a separating
        // key: three equal items at order 3 give a root and two leaves that all compare equal.
        if (low) {
            EXPECT_GE(key->compare(low), 0);
        }
        if (high) {
            EXPECT_LE(key->compare(high), 0);
        }
    }
    // Checks the unused slots too, up to keys[order - 1] and children[order], which is one more of
    // each than a valid node fills. A stale pointer left by a split or a merge shows up here.
    for (int32_t i = node->keyCount; i < tree.getOrder(); ++i)
        EXPECT_EQ(node->keys[i], nullptr);
    for (int32_t i = node->keyCount + 1; i <= tree.getOrder(); ++i)
        EXPECT_EQ(node->children[i], nullptr);
    int32_t count = node->keyCount;
    if (node->isLeaf()) {
        for (int32_t i = 0; i <= node->keyCount; ++i)
            EXPECT_EQ(node->children[i], nullptr);
        // leafDepth is shared by the whole recursion and stays -1 until the first leaf sets it;
        // every later leaf must match.
        if (leafDepth < 0)
            leafDepth = depth;
        EXPECT_EQ(depth, leafDepth) << "leaves at different depths";
        return count;
    }
    for (int32_t i = 0; i <= node->keyCount; ++i) {
        const CmBTreeNode* child = node->children[i];
        EXPECT_NE(child, nullptr);
        // EXPECT_NE records the failure but does not stop, so a null child has to be skipped
        // before the recursion reads it.
        if (!child)
            continue;
        // Child i lies between keys i - 1 and i. For a node with keys 4 and 8, child 1 gets the
        // bounds 4 and 8, while child 0 keeps the low bound passed in from above and child 2 the
        // high one.
        count += checkNode(tree, child, node, i > 0 ? node->keys[i - 1] : low,
                           i < node->keyCount ? node->keys[i] : high, depth + 1, leafDepth);
    }
    return count;
}

void checkTree(const CmBTree& tree)
{
    int leafDepth = -1;
    // An empty tree has no root node at all, and its count must then be 0.
    const int32_t count =
        tree.getRoot() ? checkNode(tree, tree.getRoot(), nullptr, nullptr, nullptr, 0, leafDepth)
                       : 0;
    EXPECT_EQ(count, tree.getCount());
}

Values valuesOf(const std::multiset<int>& model) { return Values(model.begin(), model.end()); }

// Walking back from the end meets the same elements in reverse.
Values backwards(const CmContainer& container)
{
    Values out;
    std::unique_ptr<CmIterator> it(container.newIterator());
    // Each element is put in front of the earlier ones, so the result comes out in ascending order
    // and can be compared directly with values().
    it->last();
    while (!it->isDone())
        out.insert(out.begin(), valueOf(it->previous()));
    return out;
}

TEST(CmBTree, OrderIsAtLeastThree)
{
    // Smaller and negative orders are raised to 3, the least order at which a node may hold two
    // keys.
    EXPECT_EQ(CmBTree(2).getOrder(), 3);
    EXPECT_EQ(CmBTree(-5).getOrder(), 3);
    std::unique_ptr<CmObject> made(CmBTree::classRecord()->createInstance());
    EXPECT_EQ(static_cast<CmBTree&>(*made).getOrder(), 3);
    std::unique_ptr<CmObject> set(CmBTreeSet::classRecord()->createInstance());
    EXPECT_EQ(static_cast<CmBTree&>(*set).getOrder(), 3);
    EXPECT_TRUE(set->isA("CmBTree"));
    std::unique_ptr<CmObject> dictionary(CmBTreeDictionary::classRecord()->createInstance());
    EXPECT_EQ(static_cast<CmBTree&>(*dictionary).getOrder(), 3);

    // The minimum is half of order - 1, rounded down: order 6 gives 5 / 2 = 2.
    const struct {
        int32_t order, minimum;
    } minimums[] = {{3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 3}};
    for (const auto& m : minimums)
        EXPECT_EQ(CmBTree(m.order).getMinimumKeys(), m.minimum) << m.order;
}

TEST(CmBTree, AscendingInsertsBuildTheBalancedShape)
{
    CmBTree tree;
    tree.setOwnershipMode(CmContainer::kModeOwned);
    // At order 3 a third key splits a node and sends the middle one up. Adding 3 makes 2 the root,
    // adding 5 gives the root 2 and 4, and adding 7 sends 6 up as well, so the root splits in turn
    // and leaves 4 on top.
    for (int i = 1; i <= 7; ++i)
        tree.add(new Item(i));
    const CmBTreeNode* root = tree.getRoot();
    EXPECT_EQ(keysOf(root), (Values{4}));
    EXPECT_EQ(keysOf(root->children[0]), (Values{2}));
    EXPECT_EQ(keysOf(root->children[1]), (Values{6}));
    EXPECT_EQ(keysOf(root->children[0]->children[0]), (Values{1}));
    EXPECT_EQ(keysOf(root->children[0]->children[1]), (Values{3}));
    EXPECT_EQ(keysOf(root->children[1]->children[0]), (Values{5}));
    EXPECT_EQ(keysOf(root->children[1]->children[1]), (Values{7}));
    EXPECT_EQ(values(tree), (Values{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(backwards(tree), (Values{1, 2, 3, 4, 5, 6, 7}));
    checkTree(tree);
}

TEST(CmBTree, DeletionBorrowsFromTheRightBeforeMerging)
{
    // Root [2], leaves [1] and [3, 4]: deleting 1 borrows through the parent.
    CmBTree tree;
    tree.setOwnershipMode(CmContainer::kModeOwned);
    for (int i = 1; i <= 4; ++i)
        tree.add(new Item(i));
    ASSERT_EQ(keysOf(tree.getRoot()), (Values{2}));
    ASSERT_EQ(keysOf(tree.getRoot()->children[1]), (Values{3, 4}));
    const Item one(1);
    // The leaf with 1 would become empty, so 2 comes down from the root into it and 3 goes up from
    // the right leaf. The probe only has to compare equal; the stored item is the one released.
    EXPECT_TRUE(tree.remove(&one));
    EXPECT_EQ(keysOf(tree.getRoot()), (Values{3}));
    EXPECT_EQ(keysOf(tree.getRoot()->children[0]), (Values{2}));
    EXPECT_EQ(keysOf(tree.getRoot()->children[1]), (Values{4}));

    // Both leaves at the minimum now: deleting 2 merges, and the root goes.
    const Item two(2);
    // Neither leaf can spare a key, so the separator 3 joins 4 in one leaf. That empties the old
    // root, and the merged leaf takes its place.
    EXPECT_TRUE(tree.remove(&two));
    EXPECT_EQ(keysOf(tree.getRoot()), (Values{3, 4}));
    EXPECT_TRUE(tree.getRoot()->isLeaf());

    // The last child borrows from its left sibling.
    tree.add(new Item(5));
    tree.add(new Item(1)); // root [4], leaves [1, 3] and [5]
    ASSERT_EQ(keysOf(tree.getRoot()), (Values{4}));
    const Item five(5);
    // The emptied leaf has no right sibling. 4 comes down from the root and 3 goes up from the
    // left leaf, which leaves 1, 3 and 4 in three nodes.
    EXPECT_TRUE(tree.remove(&five));
    EXPECT_EQ(keysOf(tree.getRoot()), (Values{3}));
    EXPECT_EQ(values(tree), (Values{1, 3, 4}));
    checkTree(tree);

    // An inner key is replaced by its successor from the right subtree.
    const Item three(3);
    // 4 moves up into the root in place of 3. Its leaf is then empty and the left one holds only
    // 1, so the nodes merge.
    EXPECT_TRUE(tree.remove(&three));
    EXPECT_EQ(values(tree), (Values{1, 4}));
    checkTree(tree);
    for (int v : {4, 1}) {
        const Item key(v);
        EXPECT_TRUE(tree.remove(&key));
    }
    EXPECT_EQ(tree.getRoot(), nullptr);
    EXPECT_EQ(tree.getCount(), 0);
    EXPECT_FALSE(tree.remove(&three));
}

TEST(CmBTree, EqualElementsInTreeAndSet)
{
    const int before = LiveCount::alive;
    {
        CmBTree tree;
        CmBTreeSet set;
        tree.setOwnershipMode(CmContainer::kModeOwned);
        set.setOwnershipMode(CmContainer::kModeOwned);
        std::vector<Item*> threes;
        for (int i = 0; i < 3; ++i) {
            threes.push_back(new Item(3));
            tree.add(threes.back());
            auto* again = new Item(3);
            // The set accepts only the first 3. A refused item still belongs to the caller, hence
            // the release below.
            EXPECT_EQ(set.add(again), i == 0);
            if (i > 0)
                again->release();
        }
        EXPECT_EQ(tree.getCount(), 3);
        EXPECT_EQ(set.getCount(), 1);
        // Equal elements go behind the equal ones.
        std::unique_ptr<CmIterator> it(tree.newIterator());
        for (Item* three : threes)
            EXPECT_EQ(it->next(), three);
        const Item probe(3);
        EXPECT_EQ(tree.occurrencesOf(&probe), 3);
        EXPECT_EQ(set.occurrencesOf(&probe), 1);
        // The third 3 split the root and sent the middle item up, so find meets threes[1] first,
        // although threes[0] comes first in iteration.
        EXPECT_EQ(tree.find(&probe), threes[1]); // the first on the search path: the root
        EXPECT_TRUE(tree.containsIdentical(threes[2]));
        EXPECT_FALSE(tree.add(nullptr));
        EXPECT_EQ(tree.find(nullptr), nullptr);
    }
    EXPECT_EQ(LiveCount::alive, before);
}

// Random inserts and deletes of values with many duplicates, against std::multiset, with
// every invariant checked after each step.
TEST(CmBTree, RandomInsertsAndDeletesMatchAMultiset)
{
    for (int32_t order : {3, 4, 5, 8}) {
        for (bool unique : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "order " << order << (unique ? " set" : " tree"));
            // A fixed seed for each combination makes a failing run repeatable, and the seeds
            // differ: order 3 gives 6 for the tree and 7 for the set.
            std::mt19937 random(uint32_t(order * 2 + unique));
            std::unique_ptr<CmBTree> tree(unique ? new CmBTreeSet(order) : new CmBTree(order));
            tree->setOwnershipMode(CmContainer::kModeOwned);
            std::multiset<int> model;
            const int before = LiveCount::alive;
            for (int step = 0; step < 1500; ++step) {
                // Only 60 different values over 1500 steps, so duplicates are frequent in the tree
                // and refusals in the set.
                const int value = int(random() % 60);
                const Item probe(value);
                switch (random() % 4) {
                case 0:
                case 1: {
                    auto* item = new Item(value);
                    // Worked out before the add, while the model still shows the state that the
                    // tree will decide on.
                    const bool refused = unique && model.count(value) > 0;
                    EXPECT_EQ(tree->add(item), !refused);
                    if (refused)
                        item->release();
                    else
                        model.insert(value);
                    break;
                }
                case 2: {
                    // Erasing through the iterator takes out one element, as the tree does;
                    // erasing by value would drop every equal one from the model.
                    const auto found = model.find(value);
                    EXPECT_EQ(tree->remove(&probe), found != model.end());
                    if (found != model.end())
                        model.erase(found);
                    break;
                }
                default: {
                    // By position: removeAt, or removeCurrent after walking there.
                    if (model.empty()) {
                        EXPECT_FALSE(tree->removeAt(0));
                        break;
                    }
                    const int32_t index = int32_t(random() % model.size());
                    // Tree and model are both in ascending order, so the same index names the same
                    // value in each. Which of several equal items goes does not matter, as only
                    // values are compared.
                    auto at = std::next(model.begin(), index);
                    if (random() % 2) {
                        EXPECT_TRUE(tree->removeAt(index));
                    } else {
                        std::unique_ptr<CmIterator> it(tree->newIterator());
                        // After index calls of next the iterator stands on element index without
                        // having passed it, which is what removeCurrent needs.
                        for (int32_t i = 0; i < index; ++i)
                            it->next();
                        EXPECT_EQ(valueOf(it->current()), *at);
                        EXPECT_TRUE(tree->removeCurrent(*it));
                    }
                    model.erase(at);
                    break;
                }
                }
                checkTree(*tree);
                ASSERT_EQ(values(*tree), valuesOf(model)) << "step " << step;
                ASSERT_EQ(tree->getCount(), int32_t(model.size()));
                // The extra one is the probe, itself a live Item for the length of the step.
                ASSERT_EQ(LiveCount::alive - before, int(model.size()) + 1); // and the probe
                EXPECT_EQ(tree->contains(&probe), model.count(value) > 0);
                EXPECT_EQ(tree->occurrencesOf(&probe), int32_t(model.count(value)));
                // Stops at the first bad step, since a damaged tree would make every later step
                // fail as well and bury the cause.
                if (::testing::Test::HasFailure())
                    return;
            }
            EXPECT_EQ(backwards(*tree), valuesOf(model));
            // Deleting everything in any order leaves an empty tree.
            while (!tree->isEmpty())
                EXPECT_TRUE(tree->removeAt(int32_t(random() % uint32_t(tree->getCount()))));
            // Removing the last key must also drop the root node, not leave an empty one behind.
            EXPECT_EQ(tree->getRoot(), nullptr);
            EXPECT_EQ(LiveCount::alive, before);
        }
    }
}

TEST(CmBTree, ClearingReleasesPerMode)
{
    // Mode 1 releases: an owned element that someone else still holds survives.
    auto* kept = new Item(1);
    auto* plain = new PlainItem(2);
    // Taken with kept and plain already alive, so an equal count later means that both still
    // exist.
    const int before = LiveCount::alive;
    {
        CmBTree owned;
        owned.setOwnershipMode(CmContainer::kModeOwned);
        // This extra reference is the one handed to the tree. removeAll gives it back, so the
        // test's own reference is left and the count is 1; the item 3 had no other holder and is
        // destroyed.
        kept->retain();
        owned.add(kept);
        owned.add(new Item(3));
        owned.removeAll();
        EXPECT_EQ(LiveCount::alive, before);
        EXPECT_EQ(kept->getRetainCount(), 1);

        // Mode 2 releases the shared ones and leaves plain objects alone.
        CmBTree shared;
        shared.setOwnershipMode(CmContainer::kModeShared);
        // Shared mode takes a reference of its own on add, so no retain is needed here.
        shared.add(kept);
        EXPECT_EQ(kept->getRetainCount(), 2);
        shared.add(plain);
        shared.removeAll();
        EXPECT_EQ(kept->getRetainCount(), 1);
        EXPECT_EQ(LiveCount::alive, before); // the plain object is still there
        CmBinaryTree sharedPlain;
        sharedPlain.setOwnershipMode(CmContainer::kModeShared);
        sharedPlain.add(kept);
        sharedPlain.removeAll();
        EXPECT_EQ(kept->getRetainCount(), 1);
    }
    // The trees are gone by now, so this drops the last reference. The plain item was never
    // counted by a container and is deleted directly.
    kept->release();
    delete plain;
}

// --- Dictionaries ------------------------------------------------------------------------

CmString* text(const char* s) { return new CmString(s); }

TEST(CmBTreeDictionary, PutGetAndRemoveByKey)
{
    const int before = LiveCount::alive;
    CmBTreeDictionary dictionary;
    dictionary.setOwnershipMode(CmContainer::kModeOwned);
    // When put succeeds, an owning dictionary takes over both new objects, so the test does not
    // release them.
    EXPECT_TRUE(dictionary.put(text("b"), new Item(2)));
    EXPECT_TRUE(dictionary.put(text("a"), new Item(1)));
    EXPECT_TRUE(dictionary.put(text("c"), nullptr));
    CmString* again = text("b");
    auto* other = new Item(9);
    // A refused put takes over neither the key nor the value, so the caller still has to release
    // both.
    EXPECT_FALSE(dictionary.put(again, other)); // the stored value stays
    again->release();
    other->release();
    EXPECT_FALSE(dictionary.put(nullptr, nullptr));

    CmString a("a"), b("b"), missing("zz");
    EXPECT_EQ(valueOf(dictionary.get(&b)), 2);
    EXPECT_EQ(dictionary.get(&missing), nullptr);
    EXPECT_TRUE(dictionary.containsKey(&a));
    EXPECT_TRUE(dictionary.contains(&a));
    EXPECT_STREQ(static_cast<CmString*>(dictionary.findKey(&a))->text(), "a");
    // The search calls take a key rather than an association, and find answers the stored key.
    EXPECT_EQ(dictionary.find(&a), dictionary.findKey(&a));
    EXPECT_EQ(dictionary.occurrencesOf(&a), 1);
    EXPECT_EQ(dictionary.occurrencesOf(&missing), 0);
    EXPECT_EQ(dictionary.findAssociation(&missing), nullptr);

    // Ordered by key.
    std::vector<std::string> keys;
    std::unique_ptr<CmIterator> it(dictionary.newIterator());
    while (!it->isDone())
        keys.push_back(static_cast<CmString*>(static_cast<CmAssociation*>(it->next())->getKey())->text());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));

    // Only associations with a new key go in through the protocol.
    CmObject notAnAssociation;
    EXPECT_FALSE(dictionary.add(&notAnAssociation));
    // Refused because its key equals a stored one. The association is on the stack, so an owning
    // dictionary must not keep it.
    CmAssociation duplicate(&a, nullptr);
    EXPECT_FALSE(dictionary.add(&duplicate));

    // Owned: removeKey destroys the key, the value and the association.
    EXPECT_FALSE(dictionary.removeKey(&missing));
    EXPECT_TRUE(dictionary.removeKey(&b));
    // The item with value 1 is the only one left: value 2 went with its key, c has no value, and
    // the refused 9 was released earlier. The strings still stored do not enter this count.
    EXPECT_EQ(LiveCount::alive - before, 1);
    EXPECT_FALSE(dictionary.remove(&b));
    EXPECT_EQ(dictionary.getCount(), 2);
    dictionary.removeAll();
    EXPECT_EQ(LiveCount::alive, before);
    // Clearing removes the contents but keeps the mode.
    EXPECT_EQ(dictionary.getOwnershipMode(), CmContainer::kModeOwned);
}

TEST(CmBTreeDictionary, ModesDecideWhatHappensToKeysAndValues)
{
    auto* key = new CmString("k");
    auto* value = new Item(1);
    const int before = LiveCount::alive;
    const CmString probe("k");
    {
        // Mode 0 destroys the association but touches neither key nor value.
        CmBTreeDictionary plain;
        // The same key and value are put in twice, to show that neither removeKey nor removeAll
        // releases them in this mode.
        plain.put(key, value);
        EXPECT_TRUE(plain.removeKey(&probe));
        plain.put(key, value);
        plain.removeAll();
        EXPECT_EQ(key->getRetainCount(), 1);
        EXPECT_EQ(value->getRetainCount(), 1);

        // Mode 2 holds a reference to each while the association is stored.
        CmBTreeDictionary shared;
        shared.setOwnershipMode(CmContainer::kModeShared);
        shared.put(key, value);
        EXPECT_EQ(key->getRetainCount(), 2);
        EXPECT_EQ(value->getRetainCount(), 2);
        {
            // A copy has associations of its own over the same key and value.
            CmBTreeDictionary copy(shared);
            EXPECT_NE(copy.findAssociation(&probe), shared.findAssociation(&probe));
            EXPECT_EQ(copy.get(&probe), value);
            // One reference each for the test, shared and copy.
            EXPECT_EQ(value->getRetainCount(), 3);
            EXPECT_TRUE(copy.removeKey(&probe));
            EXPECT_EQ(value->getRetainCount(), 2);
            // Put back so that the copy's destructor has something to release; the counts return
            // to 2 when the block closes.
            copy.put(key, value);
        }
        EXPECT_EQ(key->getRetainCount(), 2);
        shared.removeAll();
        EXPECT_EQ(key->getRetainCount(), 1);
        EXPECT_EQ(value->getRetainCount(), 1);

        // A mode 0 copy shares keys and values but not associations.
        plain.put(key, value);
        CmBTreeDictionary plainCopy(plain);
        // Destroys the association in plain. The lookup in the copy would fail or read a dead
        // object if the two shared it.
        EXPECT_TRUE(plain.removeKey(&probe));
        EXPECT_EQ(plainCopy.get(&probe), value);

        // Owned copies clone the keys and the values.
        CmBTreeDictionary owned;
        owned.setOwnershipMode(CmContainer::kModeOwned);
        owned.put(new CmString("x"), new Item(7));
        CmBTreeDictionary ownedCopy(owned);
        const CmString x("x");
        EXPECT_NE(ownedCopy.get(&x), owned.get(&x));
        EXPECT_EQ(valueOf(ownedCopy.get(&x)), 7);
        // Copying into a dictionary that has the key already adds nothing of it.
        ownedCopy.copyFrom(owned);
        EXPECT_EQ(ownedCopy.getCount(), 1);
    }
    EXPECT_EQ(LiveCount::alive, before);
    key->release();
    value->release();
}

TEST(CmAssociation, ComparesThroughTheKey)
{
    CmString a("a"), b("b");
    CmAssociation first(&a, nullptr), second(&b, nullptr), empty;
    Item notAnAssociation(1);
    EXPECT_EQ(first.compare(&notAnAssociation), -1);
    EXPECT_EQ(first.compare(nullptr), -1);
    // An association without a key answers -1 whatever it is compared with here, and does not even
    // equal itself.
    EXPECT_EQ(empty.compare(&first), -1);
    EXPECT_LT(first.compare(&second), 0);
    EXPECT_GT(second.compare(&first), 0);
    EXPECT_FALSE(first.isEqual(&notAnAssociation));
    EXPECT_FALSE(empty.isEqual(&empty));
    CmString alsoA("a");
    CmAssociation third(&alsoA, &b);
    // first has no value and third has one, yet they are equal, because only the keys count.
    EXPECT_TRUE(first.isEqual(&third));
    // The hash is the key's own, so associations with equal keys hash alike. Without a key the
    // plain object hash takes over.
    EXPECT_EQ(first.hash(97), a.hash(97));
    EXPECT_EQ(empty.hash(97), empty.CmObject::hash(97));

    // A copy clones both.
    CmAssociation copy(third);
    EXPECT_NE(copy.getKey(), third.getKey());
    EXPECT_TRUE(copy.getKey()->isEqual(&alsoA));
    EXPECT_TRUE(copy.getValue()->isEqual(&b));
    // The association does not release what it points to when it dies, so the clones must be
    // released by hand.
    copy.getKey()->release();
    copy.getValue()->release();
}

TEST(CmAssociation, StoresKeyThenValue)
{
    testing::MemoryByteStream stream;
    testing::ItemArchive out(&stream, true);
    Item key(1), value(2);
    CmAssociation association(&key, &value);
    EXPECT_TRUE(association.write(out));
    // Four bytes for the key and four for the value, with no count or mode in front of them.
    EXPECT_EQ(stream.bytes, (std::vector<unsigned char>{0, 0, 0, 1, 0, 0, 0, 2}));
    testing::ItemArchive in(&stream, false);
    CmAssociation back;
    EXPECT_TRUE(back.read(in));
    EXPECT_EQ(valueOf(back.getKey()), 1);
    EXPECT_EQ(valueOf(back.getValue()), 2);
    // The objects created by the read belong to the caller, as the association leaves them alone.
    back.getKey()->release();
    back.getValue()->release();
}

// --- Binary tree -------------------------------------------------------------------------

TEST(CmBinaryTree, CopyFromAListIsBalanced)
{
    CmLinkedList list;
    list.setOwnershipMode(CmContainer::kModeShared);
    std::vector<Item*> items;
    for (int i = 1; i <= 7; ++i) {
        items.push_back(new Item(i));
        list.add(items.back());
        // Gives up the test's own reference, so that the list alone keeps the item alive. With the
        // tree holding one too, each count is 2.
        items.back()->release();
    }
    // The middle of 1 to 7 becomes the root and each half is divided the same way, giving 4 above
    // 2 and 6. Adding the sorted items one by one would give a chain to the right.
    CmBinaryTree tree(list);
    const CmBinaryTreeNode* root = tree.getRoot();
    EXPECT_EQ(valueOf(root->getElement()), 4);
    EXPECT_EQ(valueOf(root->getLeft()->getElement()), 2);
    EXPECT_EQ(valueOf(root->getRight()->getElement()), 6);
    EXPECT_EQ(valueOf(root->getLeft()->getLeft()->getElement()), 1);
    EXPECT_EQ(valueOf(root->getRight()->getRight()->getElement()), 7);
    EXPECT_EQ(values(tree), (Values{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(backwards(tree), (Values{1, 2, 3, 4, 5, 6, 7}));
    // Mode 2 was taken over; the rebuild kept every count.
    for (Item* item : items)
        EXPECT_EQ(item->getRetainCount(), 2);
    // Rearranging the nodes must neither take nor drop a reference.
    tree.rebuild();
    for (Item* item : items)
        EXPECT_EQ(item->getRetainCount(), 2);
    EXPECT_EQ(values(tree), (Values{1, 2, 3, 4, 5, 6, 7}));

    std::unique_ptr<CmObject> node(CmBinaryTreeNode::classRecord()->createInstance());
    const auto& empty = static_cast<CmBinaryTreeNode&>(*node);
    EXPECT_EQ(empty.getLeft(), nullptr);
    EXPECT_EQ(empty.getElement(), nullptr);
}

TEST(CmBinaryTree, ReadingRebuildsBalanced)
{
    // Two bytes for owned mode, four for the count of 5, then the values 1 to 5 in four bytes
    // each.
    testing::MemoryByteStream stream({0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0,
                                      0, 0, 4, 0, 0, 0, 5});
    testing::ItemArchive in(&stream, false);
    CmBinaryTree tree;
    ASSERT_TRUE(tree.read(in));
    EXPECT_EQ(valueOf(tree.getRoot()->getElement()), 3); // not the degenerate chain from 1
    EXPECT_EQ(values(tree), (Values{1, 2, 3, 4, 5}));
}

// Random inserts and deletes against std::multiset; equal elements go right.
TEST(CmBinaryTree, RandomInsertsAndDeletesMatchAMultiset)
{
    std::mt19937 random(11);
    const int before = LiveCount::alive;
    CmBinaryTree tree;
    tree.setOwnershipMode(CmContainer::kModeOwned);
    std::multiset<int> model;
    for (int step = 0; step < 1500; ++step) {
        const int value = int(random() % 40);
        const Item probe(value);
        // 0 and 1 add, 2 removes by equality, 3 removes by index and 4 through an iterator. With
        // an empty model 3 and 4 do nothing, and having two adding actions lets the tree grow to
        // begin with.
        const uint32_t action = random() % 5;
        if (action < 2) {
            tree.add(new Item(value));
            model.insert(value);
        } else if (action == 2) {
            const auto found = model.find(value);
            EXPECT_EQ(tree.remove(&probe), found != model.end());
            if (found != model.end())
                model.erase(found);
        } else if (action == 3 && !model.empty()) {
            const int32_t index = int32_t(random() % model.size());
            EXPECT_TRUE(tree.removeAt(index));
            model.erase(std::next(model.begin(), index));
        } else if (!model.empty()) {
            std::unique_ptr<CmIterator> it(tree.newIterator());
            const int32_t index = int32_t(random() % model.size());
            for (int32_t i = 0; i < index; ++i)
                it->next();
            EXPECT_TRUE(tree.removeCurrent(*it));
            model.erase(std::next(model.begin(), index));
        }
        // Rebuilds now and then, first at step 199, so that later inserts and removals also run on
        // a freshly balanced tree and not just on the shape that random order gives.
        if (step % 200 == 199)
            tree.rebuild();
        ASSERT_EQ(values(tree), valuesOf(model)) << "step " << step;
        ASSERT_EQ(tree.getCount(), int32_t(model.size()));
        EXPECT_EQ(tree.contains(&probe), model.count(value) > 0);
        EXPECT_EQ(tree.occurrencesOf(&probe), int32_t(model.count(value)));
    }
    tree.removeAll();
    EXPECT_EQ(tree.getRoot(), nullptr);
    // The probes died with their steps, so any difference here would be an item the tree failed to
    // release or released too often.
    EXPECT_EQ(LiveCount::alive, before);
}

}} // namespace
} // namespace lumetra
