// The container protocol as every object container answers it: generic searches, the
// ownership modes over a container's whole life, copies, the stored form, and which
// removals an iterator survives.

#include "foundation/containers/CmBTree.h"
#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmBinaryTree.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/containers/CmStack.h"
#include "foundation/containers/tests/ObjectContainerFixtures.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Item;
using testing::ItemArchive;
using testing::LiveCount;
using testing::MemoryByteStream;
using testing::values;
using Values = std::vector<int>;

// Every container that holds any object; all iterate 1, 2, 3 … when filled in that order.
template <class C>
class ObjectContainer : public ::testing::Test {
protected:
    void SetUp() override { alive = LiveCount::alive; }
    void TearDown() override { EXPECT_EQ(LiveCount::alive, alive) << "elements leaked or lost"; }

    // Items 1 .. n; the caller holds one reference to each.
    static std::vector<Item*> makeItems(int n)
    {
        std::vector<Item*> items;
        for (int i = 1; i <= n; ++i)
            items.push_back(new Item(i));
        return items;
    }
    static void releaseAll(const std::vector<Item*>& items)
    {
        for (Item* item : items)
            item->release();
    }
    int alive = 0;
};

using ObjectContainerKinds = ::testing::Types<CmLinkedList, CmDLinkedList, CmStack, CmQueue,
                                              CmDeque, CmBTree, CmBTreeSet, CmBinaryTree>;
TYPED_TEST_SUITE(ObjectContainer, ObjectContainerKinds);

TYPED_TEST(ObjectContainer, RegisteredUnderItsNameBelowTheProtocol)
{
    TypeParam container;
    const FClass* record = container.getClassInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getName(), container.getClassName());
    EXPECT_TRUE(record->inheritsFrom("CmContainer"));
    EXPECT_TRUE(container.isA("FShared"));
    std::unique_ptr<CmObject> made(record->createInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf(container.getClassName()));
    EXPECT_EQ(CmContainer::classRecord()->getFactory(), nullptr); // not made by name
}

TYPED_TEST(ObjectContainer, EmptyContainerAndGenericSearches)
{
    TypeParam container;
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(container.getOwnershipMode(), CmContainer::kModeNone);
    std::unique_ptr<CmIterator> empty(container.newIterator());
    EXPECT_TRUE(empty->isDone());
    EXPECT_EQ(empty->next(), nullptr);
    EXPECT_EQ(empty->previous(), nullptr);
    EXPECT_EQ(empty->current(), nullptr);
    empty->last();
    EXPECT_TRUE(empty->isDone());
    EXPECT_FALSE(container.add(nullptr));
    EXPECT_FALSE(container.removeAt(0));

    auto items = this->makeItems(4);
    for (Item* item : items)
        ASSERT_TRUE(container.add(item));
    EXPECT_EQ(container.getCount(), 4);
    EXPECT_EQ(container.getSize(), 4);

    const Item third(3), absent(9);
    EXPECT_EQ(container.indexOf(nullptr), -1);
    EXPECT_EQ(container.indexOf(&third), 2);
    EXPECT_EQ(container.indexOf(&absent), -1);
    EXPECT_EQ(container.at(container.getSize()), nullptr);
    EXPECT_EQ(container.at(-1), nullptr);
    EXPECT_EQ(container.at(2), items[2]);
    EXPECT_EQ(container.find(&third), items[2]);
    EXPECT_EQ(container.find(nullptr), nullptr);
    EXPECT_TRUE(container.contains(&third));
    EXPECT_FALSE(container.contains(&absent));
    EXPECT_TRUE(container.containsIdentical(items[1]));
    EXPECT_FALSE(container.containsIdentical(&third)); // equal, but not an element
    EXPECT_EQ(container.occurrencesOf(&third), 1);
    EXPECT_EQ(container.occurrencesOf(nullptr), 0);
    EXPECT_EQ(container.detect([](CmObject* e, void* limit) { return testing::valueOf(e) > *static_cast<int*>(limit); },
                               &items[1]->value),
              items[2]);

    // An iterator walks both ways and stands on the element that next answers.
    std::unique_ptr<CmIterator> it(container.newIterator());
    it->last();
    EXPECT_EQ(it->previous(), items[3]);
    EXPECT_EQ(it->current(), items[2]);
    EXPECT_EQ(it->next(), items[2]);
    EXPECT_EQ(it->next(), items[3]);
    EXPECT_TRUE(it->isDone());
    it->first();
    EXPECT_EQ(it->previous(), items[0]);
    EXPECT_TRUE(it->isDone());

    container.removeAll();
    EXPECT_TRUE(container.isEmpty());
    this->releaseAll(items);
}

// Exactly when each mode retains, releases and clones, over a container's whole life.
TYPED_TEST(ObjectContainer, OwnershipModesOverALifetime)
{
    const struct {
        CmContainer::Mode mode;
        int32_t countInside;      // references of an element while it is held
        bool removalDestroys;     // an element the test gave away dies on removal
    } cases[] = {
        {CmContainer::kModeNone, 1, false},
        {CmContainer::kModeOwned, 1, true},
        {CmContainer::kModeShared, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const int before = LiveCount::alive;
        auto items = this->makeItems(4);
        auto* container = new TypeParam;
        container->setOwnershipMode(c.mode);
        for (Item* item : items)
            container->add(item);
        for (Item* item : items)
            EXPECT_EQ(item->getRetainCount(), c.countInside);
        // In mode 1 the container took over the creation references; keep one element
        // alive through a reference of our own to see that clearing releases, not deletes.
        if (c.mode == CmContainer::kModeOwned)
            items[3]->retain();

        EXPECT_TRUE(container->remove(items[0]));
        EXPECT_TRUE(container->removeAt(0)); // items[1]
        EXPECT_EQ(LiveCount::alive - before, c.removalDestroys ? 2 : 4);
        if (!c.removalDestroys) {
            EXPECT_EQ(items[0]->getRetainCount(), 1);
            EXPECT_EQ(items[1]->getRetainCount(), 1);
        }

        container->release(); // destruction goes through removeAll
        if (c.mode == CmContainer::kModeOwned) {
            EXPECT_EQ(LiveCount::alive - before, 1);
            EXPECT_EQ(items[3]->getRetainCount(), 1);
            items[3]->release();
        } else {
            EXPECT_EQ(LiveCount::alive - before, 4);
            for (Item* item : items)
                EXPECT_EQ(item->getRetainCount(), 1);
            this->releaseAll(items);
        }
        EXPECT_EQ(LiveCount::alive, before);
    }
}

TYPED_TEST(ObjectContainer, CopiesTakeTheModeAndCloneOnlyWhenOwned)
{
    auto items = this->makeItems(3);
    {
        TypeParam owned;
        owned.setOwnershipMode(CmContainer::kModeOwned);
        for (Item* item : items) {
            item->retain(); // the test keeps its own
            owned.add(item);
        }
        TypeParam copy;
        copy.copyFrom(owned);
        EXPECT_EQ(copy.getOwnershipMode(), CmContainer::kModeOwned);
        EXPECT_EQ(values(copy), (Values{1, 2, 3}));
        EXPECT_FALSE(copy.containsIdentical(items[0])); // clones
        EXPECT_EQ(LiveCount::alive - this->alive, 6);

        // Copy construction and clone are the same copy.
        TypeParam constructed(owned);
        EXPECT_EQ(values(constructed), (Values{1, 2, 3}));
        std::unique_ptr<CmObject> cloned(owned.clone());
        EXPECT_TRUE(cloned->isTypeOf(owned.getClassName()));
        EXPECT_EQ(values(static_cast<CmContainer&>(*cloned)), (Values{1, 2, 3}));
    }
    for (Item* item : items)
        EXPECT_EQ(item->getRetainCount(), 1);
    {
        TypeParam shared;
        shared.setOwnershipMode(CmContainer::kModeShared);
        for (Item* item : items)
            shared.add(item);
        TypeParam copy;
        copy.copyFrom(shared);
        EXPECT_EQ(copy.getOwnershipMode(), CmContainer::kModeShared);
        EXPECT_TRUE(copy.containsIdentical(items[0]));
        for (Item* item : items)
            EXPECT_EQ(item->getRetainCount(), 3);

        // addAll keeps the target's mode: into a mode 0 container, nothing is retained.
        TypeParam plain;
        plain.addAll(shared);
        EXPECT_EQ(plain.getOwnershipMode(), CmContainer::kModeNone);
        EXPECT_EQ(items[0]->getRetainCount(), 3);
    }
    for (Item* item : items)
        EXPECT_EQ(item->getRetainCount(), 1);
    this->releaseAll(items);
}

TYPED_TEST(ObjectContainer, StoredFormRoundTripsWithoutRetainingTwice)
{
    auto items = this->makeItems(3);
    MemoryByteStream stream;
    {
        TypeParam shared;
        shared.setOwnershipMode(CmContainer::kModeShared);
        for (Item* item : items)
            shared.add(item);
        ItemArchive out(&stream, true);
        ASSERT_TRUE(shared.write(out));
    }
    this->releaseAll(items);
    EXPECT_EQ(stream.bytes, (std::vector<unsigned char>{0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2,
                                                        0, 0, 0, 3}));

    TypeParam back;
    ItemArchive in(&stream, false);
    ASSERT_TRUE(back.read(in));
    EXPECT_STREQ(in.expected, "CmObject");
    EXPECT_EQ(back.getOwnershipMode(), CmContainer::kModeShared);
    EXPECT_EQ(values(back), (Values{1, 2, 3}));
    // The archive's reference is the container's: destroying it destroys them.
    EXPECT_EQ(back.at(0)->getRetainCount(), 1);
}

TYPED_TEST(ObjectContainer, ReadingStopsAtTheFirstMissingRecord)
{
    MemoryByteStream stream({0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0,
                             0, 0, 5});
    TypeParam container;
    ItemArchive in(&stream, false);
    in.failAt = 3;
    EXPECT_FALSE(container.read(in));
    EXPECT_EQ(values(container), (Values{1, 2, 3}));
    EXPECT_EQ(container.getOwnershipMode(), CmContainer::kModeOwned);

    // A stored mode that is none of the three is refused before anything is read.
    MemoryByteStream badMode({0, 7, 0, 0, 0, 1, 0, 0, 0, 1});
    TypeParam other;
    ItemArchive in2(&badMode, false);
    EXPECT_FALSE(other.read(in2));
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(in2.read, 0);
    MemoryByteStream storedBadMode({0, 7});
    EXPECT_FALSE(other.readOwnershipMode(storedBadMode));

    // Writing stops at the first element the archive fails to write.
    MemoryByteStream sink;
    ItemArchive out(&sink, true);
    out.failAt = 1;
    EXPECT_FALSE(container.write(out));
    EXPECT_EQ(out.written, 2);
}

// A container that does not count its elements (mode 0) gives the references it read to
// the archive: released once another holder has the element, kept while none does.
TYPED_TEST(ObjectContainer, ReadingInModeNoneLeavesTheElementsToTheirHolders)
{
    MemoryByteStream stream({0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3});
    std::vector<CmObject*> owned;
    {
        TypeParam container;
        {
            ItemArchive in(&stream, false);
            ASSERT_TRUE(container.read(in));
            EXPECT_EQ(container.getOwnershipMode(), CmContainer::kModeNone);
            EXPECT_EQ(values(container), (Values{1, 2, 3}));
            // Another holder takes the first two while the archive is open.
            std::unique_ptr<CmIterator> it(container.newIterator());
            for (int i = 0; i < 2; ++i) {
                owned.push_back(it->next());
                owned.back()->retain();
            }
        }
        for (CmObject* element : owned)
            EXPECT_EQ(element->getRetainCount(), 1); // the holder's alone
        // The third has no holder but the container: it stays alive for it.
        EXPECT_EQ(values(container), (Values{1, 2, 3}));
    }
    for (CmObject* element : owned)
        element->release();
    FArchive::releaseKeptObjects();
}

TYPED_TEST(ObjectContainer, PrintsItsNameThenEveryElement)
{
    TypeParam container;
    std::ostringstream empty;
    container.printOn(empty);
    EXPECT_EQ(empty.str(), std::string(container.getClassName()) + " contains -\n");

    container.setOwnershipMode(CmContainer::kModeOwned);
    container.add(new Item(1));
    container.add(new Item(2));
    std::ostringstream full;
    container.printOn(full);
    EXPECT_EQ(full.str(), std::string(container.getClassName()) + " contains -\nItem 1\nItem 2\n");
}

// An element the container refuses fails the read and goes back to the archive.
TEST(CmContainer, ARefusedElementFailsTheRead)
{
    const int alive = LiveCount::alive;
    auto check = [](CmContainer& container, const std::vector<unsigned char>& bytes, const Values& kept) {
        MemoryByteStream stream(bytes);
        ItemArchive in(&stream, false);
        EXPECT_FALSE(container.read(in)) << container.getClassName();
        EXPECT_EQ(values(container), kept) << container.getClassName();
        EXPECT_EQ(container.getOwnershipMode(), CmContainer::kModeOwned);
    };
    const std::vector<unsigned char> duplicate = {0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2};
    {
        CmBTreeSet tree;
        check(tree, duplicate, Values{1});
        CmOrderedArray fixed(2, 0);
        check(fixed, {0, 1, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2}, Values{1, 3});
    }
    EXPECT_EQ(LiveCount::alive, alive);
}

TEST(CmContainer, ReadOwnershipModeTakesAStoredMode)
{
    MemoryByteStream stream({0, 2});
    CmLinkedList list;
    EXPECT_TRUE(list.readOwnershipMode(stream));
    EXPECT_EQ(list.getOwnershipMode(), CmContainer::kModeShared);
    EXPECT_FALSE(list.readOwnershipMode(stream)); // nothing left
    EXPECT_EQ(list.getOwnershipMode(), CmContainer::kModeShared);
}

TEST(CmContainer, CopyIntoItselfAddsEachElementOnce)
{
    CmLinkedList list;
    list.setOwnershipMode(CmContainer::kModeOwned);
    list.add(new Item(1));
    list.add(new Item(2));
    list.copyFrom(list);
    EXPECT_EQ(values(list), (Values{1, 2, 1, 2}));
    EXPECT_NE(list.at(0), list.at(2)); // owned: clones

    Item a(1), b(2);
    CmLinkedList plain;
    plain.add(&a);
    plain.add(&b);
    plain.addAll(plain);
    EXPECT_EQ(values(plain), (Values{1, 2, 1, 2}));
}

// --- Iteration with removal --------------------------------------------------------------

// Which removals an iterator survives, for every object container.
//   afterNext: the loop that removes (by remove) each element next has just answered.
//   current:   removeCurrent leaves the iterator done; first starts it again.
TEST(CmContainer, IterationWithRemoval)
{
    struct Kind {
        const char* name;
        std::function<CmContainer*()> make;
        bool survivesRemovalAfterNext;
    };
    const Kind kinds[] = {
        {"CmLinkedList", [] { return new CmLinkedList; }, true},
        {"CmDLinkedList", [] { return new CmDLinkedList; }, true},
        {"CmQueue", [] { return new CmQueue; }, true},
        {"CmBTree", [] { return new CmBTree; }, false},
        {"CmBTreeSet", [] { return new CmBTreeSet(4); }, false},
        {"CmBinaryTree", [] { return new CmBinaryTree; }, false},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int before = LiveCount::alive;
        std::unique_ptr<CmContainer> c(kind.make());
        c->setOwnershipMode(CmContainer::kModeOwned);
        for (int i = 1; i <= 12; ++i)
            c->add(new Item(i));

        if (kind.survivesRemovalAfterNext) {
            // Removing the element just answered: every element is still visited once.
            Values visited;
            std::unique_ptr<CmIterator> it(c->newIterator());
            while (!it->isDone()) {
                CmObject* e = it->next();
                visited.push_back(testing::valueOf(e));
                if (testing::valueOf(e) % 3 == 0) {
                    EXPECT_TRUE(c->remove(e));
                }
            }
            EXPECT_EQ(visited, (Values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
            EXPECT_EQ(values(*c), (Values{1, 2, 4, 5, 7, 8, 10, 11}));
        } else {
            // Trees are changed only through the iterator's own removeCurrent, or after it.
            for (int v : {3, 6, 9, 12}) {
                Item probe(v);
                EXPECT_TRUE(c->remove(&probe));
            }
        }

        // removeCurrent of every even element, starting again after each removal.
        std::unique_ptr<CmIterator> it(c->newIterator());
        while (!it->isDone()) {
            if (testing::valueOf(it->current()) % 2 == 0) {
                EXPECT_TRUE(c->removeCurrent(*it));
                EXPECT_TRUE(it->isDone());
                EXPECT_EQ(it->next(), nullptr);
                EXPECT_FALSE(c->removeCurrent(*it));
                it->first();
            } else {
                it->next();
            }
        }
        EXPECT_EQ(values(*c), (Values{1, 5, 7, 11}));

        // An iterator of another container is refused.
        CmLinkedList other;
        other.add(c->at(0));
        std::unique_ptr<CmIterator> foreign(other.newIterator());
        EXPECT_FALSE(c->removeCurrent(*foreign));
        other.removeAll();
        c.reset();
        EXPECT_EQ(LiveCount::alive, before);
    }
}

TEST(CmContainer, IntrusiveListsSurviveRemovalOfTheLinkJustAnswered)
{
    using testing::DLink;
    using testing::SLink;
    CmIDLinkedList doubly;
    CmILinkedList singly;
    doubly.setOwnershipMode(CmContainer::kModeOwned);
    singly.setOwnershipMode(CmContainer::kModeOwned);
    for (int i = 1; i <= 6; ++i) {
        doubly.add(new DLink(i));
        singly.add(new SLink(i));
    }
    for (CmContainer* list : {static_cast<CmContainer*>(&doubly), static_cast<CmContainer*>(&singly)}) {
        Values visited;
        std::unique_ptr<CmIterator> it(list->newIterator());
        while (!it->isDone()) {
            CmObject* link = it->next();
            visited.push_back(testing::valueOf(link));
            if (testing::valueOf(link) % 2 == 0) {
                EXPECT_TRUE(list->remove(link));
            }
        }
        EXPECT_EQ(visited, (Values{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(values(*list), (Values{1, 3, 5}));

        it->first();
        it->next();
        EXPECT_TRUE(list->removeCurrent(*it)); // the 3
        EXPECT_TRUE(it->isDone());
        it->last();
        EXPECT_EQ(testing::valueOf(it->current()), 5);
        EXPECT_EQ(values(*list), (Values{1, 5}));
    }
}

}} // namespace
} // namespace lumetra
