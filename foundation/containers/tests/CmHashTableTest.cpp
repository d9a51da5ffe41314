/*
 * Exercises the hash containers and the dictionaries with elements whose value fixes their bucket,
 * so the expected order of a walk can be worked out by hand. The fixture sets the count of live
 * objects to zero before a test and wants zero again after it, so a leaked or doubly released
 * element fails even where the body checks no count. Elements made with new are handed to
 * containers in owned or shared mode, while stack objects serve as equal probes or as elements of
 * containers in the default mode. One template runs the same steps over both dictionary classes.
 */
#include "foundation/containers/CmAssociation.h"
#include "foundation/containers/CmHashTable.h"
#include "foundation/containers/tests/ObjectContainerFixtures.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Item;
using testing::LiveCount;
using testing::valueOf;
using testing::values;

// An item hashed by its value, so that equal items meet in one bucket.
class Keyed : public Item {
public:
    explicit Keyed(int value) : Item(value) {}
    Keyed(const Keyed& other) : Item(other) {}
    CmObject* clone() const override { return new Keyed(*this); }
    // A size below 1 answers 0 instead of dividing by zero. Values here are never negative, so the
    // remainder is a valid bucket index: 9 in 4 buckets goes to 1.
    int32_t hash(int32_t size) const override { return size < 1 ? 0 : value % size; }
};

// Lets unique_ptr give up its reference through release() instead of deleting a reference-counted
// object directly.
struct Released {
    void operator()(CmObject* object) const { object->release(); }
};
using Held = std::unique_ptr<CmObject, Released>;

class HashTables : public ::testing::Test {
protected:
    void SetUp() override { LiveCount::alive = 0; }
    // Runs after the locals of the test body are destroyed, so stack items and container contents
    // must be gone by now.
    void TearDown() override { EXPECT_EQ(LiveCount::alive, 0); }
};

TEST_F(HashTables, MadeByNameWithTenEmptyBuckets)
{
    for (const char* name : {"CmHashTable", "CmBag", "CmHashSet", "CmHashDictionary", "CmDictionary"}) {
        Held made(FClassRegistry::getRegistry().createObject(name));
        // Must stop the test on null, because the next lines use the pointer.
        ASSERT_TRUE(made) << name;
        auto* container = static_cast<CmContainer*>(made.get());
        if (std::string(name) != "CmDictionary") {
            EXPECT_EQ(container->getSize(), 10) << name;
        }
        EXPECT_EQ(container->getCount(), 0) << name;
        EXPECT_TRUE(container->isEmpty()) << name;
    }
}

TEST_F(HashTables, IterationRunsBucketByBucketInInsertionOrder)
{
    CmHashTable table(4);
    table.setOwnershipMode(CmContainer::kModeOwned);
    for (int n : {5, 2, 1, 8, 6, 9, 4})
        table.add(new Keyed(n));
    // Buckets 0: 8 4; 1: 5 1 9; 2: 2 6.
    EXPECT_EQ(values(table), (std::vector<int>{8, 4, 5, 1, 9, 2, 6}));
    std::unique_ptr<CmIterator> it(table.newIterator());
    it->last();
    std::vector<int> backwards;
    // previous() answers the current element and then steps back, so the loop also collects the
    // first element before the iterator is done.
    while (!it->isDone())
        backwards.push_back(valueOf(it->previous()));
    EXPECT_EQ(backwards, (std::vector<int>{6, 2, 9, 1, 5, 4, 8}));

    // Removing a later element of a chain, then its first, keeps later buckets reachable.
    Keyed one(1), five(5);
    // The probe is equal to the stored element but is another object, so removal here goes by
    // equality. Bucket 1 shrinks from 5 1 9 to 5 9, then to 9.
    EXPECT_TRUE(table.remove(&one));
    EXPECT_TRUE(table.remove(&five));
    EXPECT_EQ(values(table), (std::vector<int>{8, 4, 9, 2, 6}));
    EXPECT_EQ(table.getBucket(1)->length, 1);
    EXPECT_EQ(table.getCount(), 5);

    // Elements move in the old iteration order 8 4 9 2 6. Modulo 3 that gives bucket 0: 9 6; 1: 4;
    // 2: 8 2.
    EXPECT_TRUE(table.rehash(3));
    EXPECT_EQ(table.getSize(), 3);
    EXPECT_EQ(values(table), (std::vector<int>{9, 6, 4, 8, 2}));
    EXPECT_EQ(table.getCount(), 5);
}

TEST_F(HashTables, TableAcceptsEqualElementsAgainASetDoesNot)
{
    Keyed a(3), b(3);
    CmHashTable table;
    EXPECT_TRUE(table.add(&a));
    EXPECT_TRUE(table.add(&a));
    EXPECT_TRUE(table.add(&b));
    EXPECT_EQ(table.getCount(), 3);
    EXPECT_EQ(table.occurrencesOf(&b), 3);
    EXPECT_TRUE(table.containsIdentical(&b));
    EXPECT_EQ(table.find(&b), &a); // the first equal one
    EXPECT_FALSE(table.add(nullptr));

    CmHashSet set;
    EXPECT_TRUE(set.add(&a));
    EXPECT_FALSE(set.add(&b));
    EXPECT_EQ(set.getCount(), 1);

    CmBag bag;
    EXPECT_TRUE(bag.add(&a));
    EXPECT_TRUE(bag.add(&b));
    EXPECT_TRUE(bag.isA("CmHashTable"));
}

TEST_F(HashTables, RemovalByIteratorAndIndex)
{
    // Two buckets give 0: 2 4 and 1: 1 3, so the walk is 2 4 1 3. After 2 and 4 are gone, index 1
    // is the 3, and a second removeAt(1) equals the count and is refused.
    CmHashTable table(2);
    table.setOwnershipMode(CmContainer::kModeOwned);
    for (int n : {1, 2, 3, 4})
        table.add(new Keyed(n));
    std::unique_ptr<CmIterator> it(table.newIterator());
    // The iterator survives the removal of what it answered last.
    CmObject* answered = it->next();
    EXPECT_EQ(valueOf(answered), 2);
    EXPECT_TRUE(table.remove(answered));
    EXPECT_EQ(valueOf(it->current()), 4);
    EXPECT_TRUE(table.removeCurrent(*it));
    EXPECT_TRUE(table.removeAt(1));
    EXPECT_FALSE(table.removeAt(1));
    EXPECT_EQ(values(table), std::vector<int>{1});
    table.removeAll();
    EXPECT_EQ(table.getSize(), 2);
}

TEST_F(HashTables, SharedModeRetainsAndReleases)
{
    auto* item = new Keyed(1);
    {
        CmHashTable table;
        table.setOwnershipMode(CmContainer::kModeShared);
        table.add(item);
        EXPECT_EQ(item->getRetainCount(), 2);
        // The copy retains the same item instead of cloning it, which is why the count rises to 3.
        CmHashTable copy(table);
        EXPECT_EQ(item->getRetainCount(), 3);
    }
    EXPECT_EQ(item->getRetainCount(), 1);
    item->release();
}

TEST_F(HashTables, StoredFormReadsBackElementsAndCount)
{
    CmHashTable table(5);
    table.setOwnershipMode(CmContainer::kModeOwned);
    for (int n : {7, 3, 11})
        table.add(new Keyed(n));
    testing::MemoryByteStream stream;
    {
        testing::ItemArchive out(&stream, true);
        ASSERT_TRUE(table.write(out));
    }
    stream.bytes.push_back(0x5a); // whatever follows the table
    CmHashTable back(5);
    testing::ItemArchive in(&stream, false);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getCount(), 3);
    // The mode was never set on this table, so it came from the stream.
    EXPECT_EQ(back.getOwnershipMode(), CmContainer::kModeOwned);
    // The stream stands right behind the table.
    EXPECT_EQ(stream.position, int64_t(stream.bytes.size()) - 1);
}

template <class Dictionary>
void exerciseDictionary()
{
    auto* k1 = new Keyed(1);
    auto* k2 = new Keyed(2);
    auto* v1 = new Item(10);
    auto* v2 = new Item(20);
    Dictionary dictionary;
    dictionary.setOwnershipMode(CmContainer::kModeOwned);
    EXPECT_TRUE(dictionary.put(k1, v1));
    EXPECT_TRUE(dictionary.put(k2, v2));
    Keyed one(1), three(3);
    Item other(99);
    // A refused put must not take its arguments: both are stack objects, which an owning
    // dictionary would later release.
    EXPECT_FALSE(dictionary.put(&one, &other)); // the old value stays
    EXPECT_EQ(dictionary.get(&one), v1);
    EXPECT_EQ(dictionary.findKey(&one), k1);
    EXPECT_TRUE(dictionary.containsKey(&one));
    EXPECT_TRUE(dictionary.contains(&one));
    EXPECT_EQ(dictionary.occurrencesOf(&one), 1);
    EXPECT_EQ(dictionary.get(&three), nullptr);
    EXPECT_FALSE(dictionary.add(&other)); // not an association
    EXPECT_FALSE(dictionary.removeKey(&three));
    // Later counts are relative to this one. Removing key 1 takes two objects away, the copy's
    // clones of k2 and v2 bring the count back to this value, and removeAll finally takes k2 and
    // v2.
    const int all = LiveCount::alive;
    EXPECT_TRUE(dictionary.removeKey(&one)); // key and value released
    EXPECT_EQ(LiveCount::alive, all - 2);

    // A copy has associations of its own (clones in mode 1).
    {
        Dictionary copy(dictionary);
        EXPECT_EQ(copy.getCount(), 1);
        EXPECT_NE(copy.findKey(k2), k2);
        EXPECT_EQ(LiveCount::alive, all);
    }
    EXPECT_EQ(LiveCount::alive, all - 2);
    dictionary.removeAll();
    EXPECT_EQ(LiveCount::alive, all - 4);
    EXPECT_EQ(dictionary.getOwnershipMode(), CmContainer::kModeOwned);

    // Mode 0: nothing of key or value is released, every association is deleted, also
    // one that leaves by iterator.
    Keyed a(5), b(6);
    Item va(50), vb(60);
    // Keys and values live on the stack here, so this part relies on the default mode leaving them
    // alone.
    Dictionary plain;
    plain.put(&a, &va);
    plain.put(&b, &vb);
    Dictionary plainCopy(plain);
    EXPECT_EQ(plainCopy.findKey(&a), &a);
    std::unique_ptr<CmIterator> it(plain.newIterator());
    EXPECT_TRUE(plain.removeCurrent(*it));
    EXPECT_TRUE(plain.removeAt(0));
    EXPECT_TRUE(plain.isEmpty());
    // The copy still holds both of its associations although the source is already empty.
    plainCopy.removeAll();
}

TEST_F(HashTables, DictionariesKeepKeysUniqueAndOwnTheirAssociations)
{
    {
        // Names the dictionary class in failures reported from the shared template.
        SCOPED_TRACE("CmHashDictionary");
        exerciseDictionary<CmHashDictionary>();
    }
    {
        SCOPED_TRACE("CmDictionary");
        exerciseDictionary<CmDictionary>();
    }
}

}} // namespace
} // namespace lumetra
