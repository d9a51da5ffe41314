// The tree selection: membership by entry and by data object, the order it yields,
// duplicates only while quiet, and the announcements of its owner.
#include "framework/treeviewers/GTreeSelection.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/GModel.h"
#include "framework/trees/GTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Receives what a selection announces to its owner. It counts only updates with hint 1, but notes
// the sender of every update, so last can change while changes stays the same.
class CountingOwner : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        if (hint == 1)
            ++changes;
        last = sender;
    }
    int32_t changes = 0;
    CmObject* last = nullptr;
};

struct Fixture {
    Fixture()
    {
        // Under the root the order is withA, folder, withB. The folder entry gets no data object,
        // which makes it the case where a selection has only the entry itself to hand out.
        tree = new GTree("root");
        a = new GModel("a");
        b = new GModel("b");
        withA = tree->insertEntry(tree->getRoot(), a, "a");
        folder = tree->addEntry(tree->getRoot(), "folder");
        withB = tree->insertEntry(tree->getRoot(), b, "b");
    }
    // Drops the tree first, then the test's own references to the models. Each test declares its
    // selection after the fixture, so the selection is destroyed before the entries it lists.
    ~Fixture()
    {
        tree->release();
        a->release();
        b->release();
    }
    GTree* tree;
    GModel* a;
    GModel* b;
    GTreeEntry* withA;
    GTreeEntry* folder;
    GTreeEntry* withB;
};

// Walks the selection with a new iterator, which the caller has to delete, and notes for each
// element whether a model or a bare entry came out. Anything that is not a GModel is cast to
// GTreeEntry unchecked.
std::vector<std::string> yielded(GTreeSelection& selection)
{
    std::vector<std::string> names;
    CmIterator* it = selection.newIterator();
    while (CmObject* object = it->next())
        names.push_back(object->isA("GModel") ? std::string("model ") + static_cast<GModel*>(object)->getName().text()
                                              : std::string("entry ") + static_cast<GTreeEntry*>(object)->getOwnName());
    delete it;
    return names;
}

TEST(GTreeSelectionTest, ContainsAnEntryAndTheObjectItShows)
{
    Fixture f;
    GTreeSelection selection;
    EXPECT_EQ(selection.getKind(), GSelection::kKindList);
    EXPECT_FALSE(selection.add(nullptr));
    ASSERT_TRUE(selection.add(f.withA));
    EXPECT_TRUE(selection.contains(f.withA));
    EXPECT_TRUE(selection.contains(f.a));
    EXPECT_FALSE(selection.contains(f.b));
    EXPECT_FALSE(selection.contains(f.folder));
    EXPECT_FALSE(selection.contains(nullptr));
    EXPECT_FALSE(selection.remove(f.a)) << "only the entry itself is listed";
    EXPECT_FALSE(selection.remove(f.withB));
    EXPECT_EQ(selection.getCount(), 1);
}

TEST(GTreeSelectionTest, YieldsDataObjectsElseEntriesInSelectionOrder)
{
    Fixture f;
    GTreeSelection selection;
    // Selected as b, folder, a, the reverse of the tree order, so the expected list can only come
    // from the order of selection.
    selection.add(f.withB);
    selection.add(f.folder);
    selection.add(f.withA);
    EXPECT_EQ(yielded(selection), (std::vector<std::string>{"model b", "entry folder", "model a"}));
    EXPECT_EQ(selection.getFirstEntry(), f.withB);
    EXPECT_EQ(selection.getLastEntry(), f.withA);
    // Backwards, and removal through the iterator takes out the entry it stands on.
    CmIterator* it = selection.newIterator();
    // previous() returns the element the iterator stands on and then steps back: after last() it
    // yields a, and current() is then the folder, which removeCurrent() takes out.
    it->last();
    EXPECT_EQ(it->previous(), f.a);
    EXPECT_EQ(it->current(), f.folder);
    EXPECT_TRUE(selection.removeCurrent(*it));
    delete it;
    EXPECT_EQ(yielded(selection), (std::vector<std::string>{"model b", "model a"}));
    EXPECT_EQ(selection.getCount(), 2);
    // An iterator of another container is refused.
    GTreeSelection other;
    other.add(f.withB);
    CmIterator* foreign = other.newIterator();
    EXPECT_FALSE(selection.removeCurrent(*foreign));
    delete foreign;
    EXPECT_EQ(selection.getCount(), 2);
}

TEST(GTreeSelectionTest, DuplicatesOnlyWhileQuietEachRemovalTakesOne)
{
    Fixture f;
    GTreeSelection selection;
    ASSERT_TRUE(selection.add(f.folder));
    EXPECT_FALSE(selection.add(f.folder)) << "while notifying an entry is held once";
    selection.setNotifying(false);
    EXPECT_TRUE(selection.add(f.folder));
    EXPECT_EQ(selection.getCount(), 2);
    // With the folder held twice, the first removal leaves one and contains() stays true, the
    // second empties the list, and the third finds nothing.
    EXPECT_TRUE(selection.remove(f.folder));
    EXPECT_EQ(selection.getCount(), 1);
    EXPECT_TRUE(selection.contains(f.folder));
    EXPECT_TRUE(selection.remove(f.folder));
    EXPECT_FALSE(selection.remove(f.folder));
    EXPECT_TRUE(selection.isEmpty());
}

TEST(GTreeSelectionTest, AnnouncesChangesToItsOwner)
{
    Fixture f;
    CountingOwner owner;
    GTreeSelection selection(&owner);
    selection.removeAll();
    // Announcements may be deferred, so a count of 0 proves something only after the pending ones
    // were delivered.
    FDependencies::getTable().flushDeferred(&selection);
    EXPECT_EQ(owner.changes, 0) << "clearing an empty selection announces nothing";
    selection.add(f.withA);
    selection.add(f.withB);
    FDependencies::getTable().flushDeferred(&selection);
    // Two adds may arrive as one announcement or as several, so only a lower bound is checked.
    EXPECT_GE(owner.changes, 1);
    EXPECT_EQ(owner.last, &selection);
    // A batch with notifying off announces once, when it is switched on.
    owner.changes = 0;
    selection.setNotifying(false);
    selection.removeAll();
    selection.add(f.folder);
    FDependencies::getTable().flushDeferred(&selection);
    EXPECT_EQ(owner.changes, 0);
    // No flush follows here: switching notifying on must reach the owner within the call itself.
    selection.setNotifying(true);
    EXPECT_EQ(owner.changes, 1);
    // A failed add or remove announces nothing.
    owner.changes = 0;
    // The folder is already listed and notifying is on again, so this is a refused duplicate;
    // withA went with the earlier removeAll().
    EXPECT_FALSE(selection.add(f.folder));
    EXPECT_FALSE(selection.remove(f.withA));
    FDependencies::getTable().flushDeferred(&selection);
    EXPECT_EQ(owner.changes, 0);
}

TEST(GTreeSelectionTest, CloneSharesTheEntriesAndKeepsOwnerAndFlags)
{
    Fixture f;
    CountingOwner owner;
    GTreeSelection selection(&owner);
    selection.add(f.withA);
    selection.add(f.folder);
    // A new selection starts out notifying, so the flag is changed before cloning to show that the
    // copy takes it over.
    selection.setNotifying(false);
    auto* copy = static_cast<GTreeSelection*>(selection.clone());
    EXPECT_TRUE(copy->isA("GTreeSelection"));
    EXPECT_EQ(copy->getCount(), 2);
    EXPECT_EQ(copy->getOwner(), &owner);
    EXPECT_FALSE(copy->isNotifying());
    EXPECT_EQ(copy->getFirstEntry(), f.withA);
    copy->removeAll();
    EXPECT_EQ(selection.getCount(), 2) << "the copy has its own list";
    copy->release();
    // Created by class name alone, the selection has no owner; the caller holds the reference and
    // releases it.
    CmObject* made = FClassRegistry::getRegistry().createObject("GTreeSelection");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<GTreeSelection*>(made)->getOwner(), nullptr);
    made->release();
}

}} // namespace
} // namespace lumetra
