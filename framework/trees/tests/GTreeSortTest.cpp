// Order of siblings: the comparison rules, sorted insertion, and re-sorting by insertion up
// to 40 children and by a stable sort from 41 on.
#include "framework/trees/tests/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::childNames;
using test::CountingInformer;
using test::Models;

// A sibling of a given kind under a parent of the tree.
GTreeEntry* makeEntry(GTree& tree, GTreeEntry* parent, Models& models, const char* name, bool folder, bool editable)
{
    GTreeEntry* e = folder ? tree.addEntry(parent, name) : tree.insertEntry(parent, models.make(name), name);
    if (!folder)
        e->clearFlags(GTreeEntry::kFolder);
    e->setFlag(GTreeEntry::kEditable, editable);
    return e;
}

TEST(GTreeSortTest, CompareWithoutAnInformer)
{
    Models models;
    struct Side {
        const char* name;
        bool folder;
        bool editable;
    };
    struct Case {
        Side a, b;
        int16_t key;
        int32_t expected;
    } cases[] = {
        // non-folders first; the sign does not apply
        {{"z", false, true}, {"a", true, true}, 1, -1},
        {{"z", false, true}, {"a", true, true}, -1, -1},
        {{"a", true, true}, {"z", false, true}, -1, 1},
        // then entries without bit 0x20 first; the sign does not apply
        {{"z", true, false}, {"a", true, true}, 1, -1},
        {{"z", true, false}, {"a", true, true}, -1, -1},
        {{"a", true, true}, {"z", true, false}, 1, 1},
        // then own names, case-sensitively, negated by a negative key
        {{"A", true, true}, {"B", true, true}, 1, -1},
        {{"A", true, true}, {"B", true, true}, -1, 1},
        {{"b", true, true}, {"B", true, true}, 1, 1},
        {{"same", true, true}, {"same", true, true}, -1, 0},
    };
    for (const Case& c : cases) {
        GTree tree("root");
        GTreeEntry* parent = tree.getRoot();
        parent->setSortKey(c.key);
        GTreeEntry* a = makeEntry(tree, parent, models, c.a.name, c.a.folder, c.a.editable);
        GTreeEntry* b = makeEntry(tree, parent, models, c.b.name, c.b.folder, c.b.editable);
        const int32_t r = parent->compare(&tree, a, b);
        EXPECT_EQ(r < 0 ? -1 : (r > 0 ? 1 : 0), c.expected) << c.a.name << " " << c.b.name << " " << c.key;
    }
}

TEST(GTreeSortTest, TheInformerDecidesForDataEntriesAndTheKeyNegatesIt)
{
    Models models;
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    GTreeEntry* parent = tree->getRoot();
    GTreeEntry* lowerB = tree->insertEntry(parent, models.make("b"), nullptr);
    GTreeEntry* upperA = tree->insertEntry(parent, models.make("A"), nullptr);
    GTreeEntry* upperB = tree->insertEntry(parent, models.make("B"), nullptr);
    // The base informer compares titles ignoring case.
    EXPECT_EQ(informer->compareEntries(lowerB, upperB), 0);
    EXPECT_GT(informer->compareEntries(lowerB, upperA), 0);
    EXPECT_GT(parent->compare(tree, lowerB, upperA), 0);
    parent->setSortKey(-1);
    EXPECT_LT(parent->compare(tree, lowerB, upperA), 0);
    // Even a folder against a non-folder: both have data objects, the informer decides.
    upperA->clearFlags(GTreeEntry::kFolder);
    EXPECT_LT(parent->compare(tree, lowerB, upperA), 0);
    informer->release();
    tree->release();
}

TEST(GTreeSortTest, SortedInsertionPlacesEqualEntriesBehind)
{
    GTree tree("root", nullptr, GTree::kSortNewEntries);
    GTreeEntry* root = tree.getRoot();
    for (const char* name : {"m", "c", "x", "m", "a", "c"})
        tree.addEntry(root, name);
    EXPECT_EQ(childNames(&tree, root), "a c c m m x");
    // Which "m" is which: the one inserted later is behind (equal to the last or not).
    GTreeEntry* first = root->getFirstChild();
    GTreeEntry* secondM = tree.addEntry(root, "x");
    EXPECT_EQ(root->getLastChild(), secondM); // equal to the last child: behind it
    GTreeEntry* frontA = tree.addEntry(root, "a");
    EXPECT_EQ(root->getFirstChild(), frontA); // equal to the first (and before the last): in front
    EXPECT_EQ(frontA->getNextSibling(), first);
    // Without an informer, a data entry with no name cannot be placed: it is appended.
    Models models;
    GTreeEntry* unnamed = tree.insertEntry(root, models.make("data"), nullptr);
    EXPECT_EQ(root->getLastChild(), unnamed);
}

// Children whose titles repeat: the order must be by title and, among equal titles, the
// order the insertion rule gives (up to 40) or the order they had before (from 41 on).
class ResortTest : public ::testing::TestWithParam<int> {};

TEST_P(ResortTest, EqualKeysKeepTheirOrder)
{
    const int n = GetParam();
    Models models;
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    GTreeEntry* root = tree->getRoot();
    std::vector<GTreeEntry*> inserted;
    for (int i = 0; i < n; ++i) {
        const std::string title(1, char('a' + (i * 7) % 5));
        inserted.push_back(tree->insertEntry(root, models.make(title.c_str()), nullptr));
    }
    root->setFlags(GTreeEntry::kSorted);
    root->setSortKey(1);
    root->setRowCache(3);
    root->sortChildren(tree);
    EXPECT_EQ(root->getRowCache(), -1);
    ASSERT_EQ(root->countChildren(false), n);
    auto title = [](GTreeEntry* e) { return std::string(static_cast<GModel*>(e->getDataObject())->getName().text()); };
    std::vector<GTreeEntry*> expected;
    if (n <= GTreeEntry::kInsertionSortLimit) {
        // One by one in the previous order: behind the last child that does not sort
        // after the entry, and in front of a first child it equals.
        for (GTreeEntry* e : inserted) {
            if (expected.empty() || title(expected.back()) <= title(e)) {
                expected.push_back(e);
            } else if (title(e) <= title(expected.front())) {
                expected.insert(expected.begin(), e);
            } else {
                auto at = expected.end() - 1;
                while (title(*at) > title(e))
                    --at;
                expected.insert(at + 1, e);
            }
        }
    } else {
        // Stable: equal titles keep their previous order.
        expected = inserted;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](GTreeEntry* a, GTreeEntry* b) { return title(a) < title(b); });
    }
    int i = 0;
    for (GTreeEntry* c = root->getFirstChild(); c; c = c->getNextSibling(), ++i)
        ASSERT_EQ(c, expected[size_t(i)]) << "position " << i << " of " << n;
    // Sorting again changes nothing.
    root->sortChildren(tree);
    i = 0;
    for (GTreeEntry* c = root->getFirstChild(); c; c = c->getNextSibling(), ++i)
        ASSERT_EQ(c, expected[size_t(i)]) << "again, position " << i;
    // Reversing: the key's sign flips and the list turns round.
    root->reverseOrder();
    EXPECT_EQ(root->getSortKey(), -1);
    EXPECT_EQ(root->getFirstChild(), expected.back());
    EXPECT_EQ(root->getLastChild(), expected.front());
    // Every entry still counted once by the list.
    for (GTreeEntry* e : inserted)
        EXPECT_EQ(e->getRetainCount(), 1);
    informer->release();
    tree->release();
}

// 40 children are re-sorted by insertion, 41 by the stable sort; 1 and 2 are the trivial ends.
INSTANTIATE_TEST_SUITE_P(Sizes, ResortTest, ::testing::Values(1, 2, 39, 40, 41, 42, 200));

TEST(GTreeSortTest, UnsortedEntriesAreNotResorted)
{
    GTree tree("root");
    GTreeEntry* root = tree.getRoot();
    for (const char* name : {"c", "a", "b"})
        tree.addEntry(root, name);
    root->sortChildren(&tree);
    root->reverseOrder();
    EXPECT_EQ(childNames(&tree, root), "c a b");
}

TEST(GTreeSortTest, ResortChildAndSortAll)
{
    Models models;
    auto* tree = new GTree("root", nullptr, GTree::kSortNewEntries);
    auto* informer = new CountingInformer(tree);
    GTreeEntry* root = tree->getRoot();
    GModel* b = models.make("b");
    tree->insertEntry(root, models.make("a"), nullptr);
    GTreeEntry* be = tree->insertEntry(root, b, nullptr);
    tree->insertEntry(root, models.make("c"), nullptr);
    EXPECT_EQ(childNames(tree, root), "a b c");
    b->setName("d");
    root->resortChild(tree, be);
    EXPECT_EQ(childNames(tree, root), "a c d");
    GTreeEntry* folder = tree->addEntry(root, "folder");
    for (const char* name : {"y", "x"})
        tree->insertEntry(folder, models.make(name), nullptr);
    EXPECT_EQ(childNames(tree, folder), "x y");
    root->setSortKey(-1);
    tree->sortAll();
    EXPECT_EQ(folder->getSortKey(), -1);
    EXPECT_EQ(childNames(tree, folder), "y x");
    EXPECT_EQ(childNames(tree, root).substr(0, 5), "d c a");
    informer->release();
    tree->release();
}

}} // namespace
} // namespace lumetra
