/*
 * Drives a bucketed hash collection and its keyed map variant with hash functions simple enough
 * that each element's bucket can be worked out by hand. The expected orders follow from that:
 * buckets are walked from 0 upwards, and inside one bucket elements stand as they were added. A
 * hash function has to be set before anything can be added, and a miss answers a placeholder
 * reference instead of failing.
 */
#include "foundation/containers/ValueHashTable.h"

#include "foundation/containers/tests/CollectionContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The unsigned remainder stays within 0 to buckets - 1 even for a negative element. It cannot be
// taken with zero buckets, so the zero-sized table below has to refuse before hashing.
int32_t byValue(const int32_t& element, int32_t buckets)
{
    return static_cast<int32_t>(static_cast<uint32_t>(element) % static_cast<uint32_t>(buckets));
}

TEST(ValueHashTable, RefusesEverythingWithoutAHashFunction)
{
    ValueHashTable<int32_t> table(10);
    EXPECT_FALSE(table.add(1));
    EXPECT_FALSE(table.remove(1));
    EXPECT_TRUE(table.isPlaceholder(table.find(1)));
    EXPECT_FALSE(table.contains(1));
    table.setHashFunction(&byValue);
    EXPECT_TRUE(table.add(1));
    EXPECT_TRUE(table.contains(1));

    // A hash answering no bucket is refused rather than indexing outside the table.
    table.setHashFunction([](const int32_t&, int32_t buckets) { return buckets; });
    // Valid buckets are 0 to 9 and this hash answers 10; the count stays at the one element added
    // above.
    EXPECT_FALSE(table.add(2));
    EXPECT_EQ(table.getCount(), 1);

    ValueHashTable<int32_t> none(0);
    none.setHashFunction(&byValue);
    EXPECT_EQ(none.getSize(), 0);
    EXPECT_FALSE(none.add(1));
    EXPECT_TRUE(none.newIterator()->isDone());
}

TEST(ValueHashTable, IteratesBucketsInOrderAndEachInInsertionOrder)
{
    ValueHashTable<int32_t> table(10);
    table.setHashFunction(&byValue);
    for (int32_t v : {13, 3, 7, 23, 40, 0, 17})
        ASSERT_TRUE(table.add(v));
    // 40 and 0 fall in bucket 0; 13, 3 and 23 in bucket 3; 7 and 17 in bucket 7.
    EXPECT_EQ(contents(table), (std::vector<int32_t>{40, 0, 13, 3, 23, 7, 17}));
    EXPECT_EQ(table.getSize(), 10);
    EXPECT_EQ(table.getCount(), 7);

    auto it = table.newIterator();
    it->last();
    // previous() answers the element it stands on and then steps back, so the first call after
    // last() gives the tail itself.
    EXPECT_EQ(it->previous(), 17);
    EXPECT_EQ(it->previous(), 7);
    EXPECT_EQ(it->previous(), 23); // back into bucket 3, at its tail
    EXPECT_EQ(it->current(), 3);
    it->first();
    EXPECT_EQ(it->next(), 40);
    EXPECT_EQ(it->previous(), 0);
    EXPECT_EQ(it->previous(), 40); // from the first bucket's head: done
    EXPECT_TRUE(it->isDone());
    EXPECT_TRUE(table.isPlaceholder(it->next()));

    EXPECT_TRUE(table.add(3)); // equal elements may be held twice
    EXPECT_EQ(table.occurrencesOf(3), 2);
    // Bucket 3 holds 13, 3, 23, 3 here; the first 3 goes and the later one stays at the tail.
    EXPECT_TRUE(table.remove(3));
    EXPECT_EQ(table.occurrencesOf(3), 1);
    EXPECT_EQ(contents(table), (std::vector<int32_t>{40, 0, 13, 23, 3, 7, 17}));
}

TEST(ValueHashTable, IndexedAccessCountsElementsNotBuckets)
{
    ValueHashTable<int32_t> table(10);
    table.setHashFunction(&byValue);
    for (int32_t v = 0; v < 15; ++v)
        table.add(v * 3);
    const std::vector<int32_t> order = contents(table);
    ASSERT_EQ(order.size(), 15u);
    // The multiples of 3 come out as 0, 30, 21, 12, 42, 3 and so on, so index 3 is 12, although
    // bucket 3 starts with 3.
    EXPECT_EQ(table.at(3), order[3]);
    EXPECT_EQ(table.at(12), order[12]); // beyond the bucket count, within the elements
    EXPECT_TRUE(table.isPlaceholder(table.at(15)));
    EXPECT_TRUE(table.isPlaceholder(table.at(-1)));
    EXPECT_FALSE(table.removeAt(15));
    EXPECT_FALSE(table.removeAt(-1));

    // Remove the tail of a bucket, then its head, then a middle one; adding to the
    // bucket afterwards appends behind the remaining tail.
    std::vector<int32_t> expected = order;
    // Each index counts in the already shortened table: 39 goes first, then 0, then 24, which was
    // alone in bucket 4.
    for (int32_t index : {14, 0, 6}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(table.removeAt(index));
        expected.erase(expected.begin() + index);
        EXPECT_EQ(contents(table), expected);
    }
    table.add(50);
    EXPECT_EQ(table.occurrencesOf(50), 1);
    EXPECT_EQ(table.getCount(), 13);
    table.removeAll();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_TRUE(table.newIterator()->isDone());
    // Succeeds without setting the hash function again, so removeAll must keep it.
    EXPECT_TRUE(table.add(4));
}

// Hashes the key alone, so a value never affects the bucket. "Open", "Save" and "Quit" all have
// length 4 and share bucket 4, which forces lookups to compare keys.
int32_t byTextLength(const ValueMapEntry<std::string, std::string>& entry, int32_t buckets)
{
    return static_cast<int32_t>(entry.key.size() % static_cast<size_t>(buckets));
}

TEST(ValueHashMap, AddUniqueKeepsTheFirstValueAndLookupMissesAnswerThePlaceholder)
{
    ValueHashMap<std::string, std::string> map(2048);
    map.setHashFunction(&byTextLength);
    EXPECT_TRUE(map.addUnique("Open", "Ouvrir"));
    EXPECT_TRUE(map.addUnique("Save", "Enregistrer"));
    EXPECT_FALSE(map.addUnique("Open", "Autre"));
    EXPECT_EQ(map.lookup("Open"), "Ouvrir");
    EXPECT_EQ(map.lookup("Save"), "Enregistrer");
    std::string& missing = map.lookup("Quit");
    EXPECT_EQ(&missing, &map.placeholder().value);
    EXPECT_EQ(map.getCount(), 2);

    auto empty = map.newEmpty();
    EXPECT_EQ(empty->getSize(), 10);
    EXPECT_FALSE(empty->add({"k", "v"})); // a plain table: no hash function yet
}

}} // namespace
} // namespace lumetra
