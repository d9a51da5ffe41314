/*
 * Pins down a growable array of values and its sorted variant, which places elements by a key.
 * Failed lookups answer a placeholder element owned by the array, so the cases tell hits from
 * misses by identity, not by value. Growth, refusal when full, copying, iteration and removal are
 * checked with small fixed examples, mostly by comparing the contents in iteration order. The
 * sorted array is also run against a vector model under random insertions and removals, with tags
 * showing which of several equal keys is meant.
 */
#include "foundation/containers/ValueArray.h"
#include "foundation/containers/ValueSortedArray.h"

#include "foundation/containers/tests/CollectionContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(ValueArray, GrowsByTheFixedStep)
{
    struct Case {
        int32_t capacity, step, adds, expectedSize;
    };
    // Capacity 4 with step 3 becomes 7 at the fifth add and 10 at the eighth. Growth happens only
    // when an add finds the array full, so ten adds at step 10 still give 10.
    const Case cases[] = {
        {0, 10, 1, 10}, {0, 10, 10, 10}, {0, 10, 11, 20}, {4, 3, 5, 7},
        {4, 3, 8, 10},  {1, 1, 5, 5},    {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << "+" << c.step << " x" << c.adds);
        ValueArray<int32_t> array(c.capacity, c.step);
        for (int32_t i = 0; i < c.adds; ++i)
            ASSERT_TRUE(array.add(i));
        EXPECT_EQ(array.getSize(), c.expectedSize);
        EXPECT_EQ(array.getCount(), c.adds);
        for (int32_t i = 0; i < c.adds; ++i)
            EXPECT_EQ(array.at(i), i);
    }
}

TEST(ValueArray, FullFixedArrayRefusesInsertions)
{
    // A step of zero or below makes the capacity fixed.
    for (int32_t step : {0, -3}) {
        ValueArray<int32_t> array(2, step);
        ASSERT_TRUE(array.add(1));
        ASSERT_TRUE(array.add(2));
        EXPECT_FALSE(array.add(3));
        EXPECT_FALSE(array.insertAt(0, 3));
        EXPECT_EQ(contents(array), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(array.getSize(), 2);
    }
    ValueArray<int32_t> none(0, 0);
    EXPECT_FALSE(none.add(1));
    EXPECT_TRUE(none.isEmpty());
}

TEST(ValueArray, PlaceholderIsIdentityTestedAndWritable)
{
    ValueArray<int32_t> array;
    array.add(1);
    array.add(2);
    // The count is one past the last valid index, so this binds to the placeholder and the
    // assignment below changes what later misses answer.
    int32_t& miss = array.at(array.getCount());
    EXPECT_TRUE(array.isPlaceholder(miss));
    EXPECT_EQ(miss, 0);
    miss = 7;
    // An index below zero reaches the same placeholder, which now holds the 7 written through
    // miss.
    EXPECT_EQ(array.at(-1), 7);
    EXPECT_TRUE(array.isPlaceholder(array.at(-1)));
    EXPECT_EQ(array.find(99), 7);
    EXPECT_TRUE(array.isPlaceholder(array.find(99)));
    EXPECT_EQ(array.getCount(), 2);
    // The placeholder is not part of the contents.
    EXPECT_FALSE(array.contains(7));
    EXPECT_EQ(array.occurrencesOf(7), 0);
    EXPECT_EQ(contents(array), (std::vector<int32_t>{1, 2}));
    // A hit is a stored element, even when its value equals the placeholder's.
    array.add(7);
    // The stored 7 and the placeholder's 7 are equal, so only the element's identity can tell this
    // hit from a miss.
    EXPECT_FALSE(array.isPlaceholder(array.find(7)));
    array.removeAll();
    // Emptying the array does not reset the placeholder.
    EXPECT_EQ(array.at(0), 7);

    // Copies have their own placeholder.
    ValueArray<int32_t> copy(array);
    // The source's placeholder holds 7 here, yet neither copying nor assigning carries it over.
    EXPECT_EQ(copy.placeholder(), 0);
    copy = array;
    EXPECT_EQ(copy.placeholder(), 0);
}

TEST(ValueArray, InsertReplaceAndRemoveByIndex)
{
    ValueArray<int32_t> array(0, 2);
    for (int32_t v : {10, 20, 30})
        array.add(v);

    EXPECT_TRUE(array.insertAt(3, 40));  // at the count: appends
    EXPECT_FALSE(array.insertAt(5, 50)); // beyond it
    EXPECT_FALSE(array.insertAt(-1, 50));
    EXPECT_TRUE(array.insertAt(0, 5));
    // The contents were 5, 10, 20, 30, 40; inserting at 2 moves 20 and what follows up by one.
    EXPECT_TRUE(array.insertAt(2, 15));
    EXPECT_EQ(contents(array), (std::vector<int32_t>{5, 10, 15, 20, 30, 40}));

    EXPECT_TRUE(array.replaceAt(5, 45));
    EXPECT_FALSE(array.replaceAt(6, 1));
    EXPECT_FALSE(array.replaceAt(-1, 1));

    EXPECT_FALSE(array.removeAt(6));
    EXPECT_TRUE(array.removeAt(0));
    // Indexes have shifted after the first removal: 10, 15, 20, 30, 45 remain, so index 4 is the
    // 45.
    EXPECT_TRUE(array.removeAt(4));
    EXPECT_EQ(contents(array), (std::vector<int32_t>{10, 15, 20, 30}));

    array.add(15);
    EXPECT_EQ(array.indexOf(15), 1);
    EXPECT_EQ(array.indexOf(99), -1);
    EXPECT_EQ(array.occurrencesOf(15), 2);
    EXPECT_TRUE(array.remove(15));
    EXPECT_FALSE(array.remove(99));
    // The 15 at index 1 was removed and the one appended later stays at the end.
    EXPECT_EQ(contents(array), (std::vector<int32_t>{10, 20, 30, 15}));

    // removeAll keeps the capacity.
    const int32_t capacity = array.getSize();
    array.removeAll();
    EXPECT_EQ(array.getCount(), 0);
    EXPECT_EQ(array.getSize(), capacity);
    EXPECT_FALSE(array.remove(10));
}

TEST(ValueArray, ResizeCutsOrFrees)
{
    ValueArray<std::string> array(0, 10);
    for (const char* s : {"a", "b", "c", "d"})
        array.add(s);
    // Shrinking below the count drops the elements at the end, here c and d.
    EXPECT_TRUE(array.resize(2));
    EXPECT_EQ(array.getSize(), 2);
    EXPECT_EQ(contents(array), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(array.resize(50));
    EXPECT_EQ(contents(array), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(array.resize(0));
    EXPECT_EQ(array.getSize(), 0);
    EXPECT_TRUE(array.isEmpty());
    // The growth step outlives the loss of the store, so the capacity goes from 0 to 10.
    EXPECT_TRUE(array.add("e")); // grows again by its step
    EXPECT_EQ(array.getSize(), 10);
}

TEST(ValueArray, CopiesKeepStepCapacityAndOrder)
{
    ValueArray<int32_t> source(5, 3);
    for (int32_t v : {3, 1, 2})
        source.add(v);
    ValueArray<int32_t> copy(source);
    EXPECT_EQ(copy.getSize(), 5);
    EXPECT_EQ(copy.getGrowthStep(), 3);
    EXPECT_EQ(contents(copy), contents(source));

    // The target starts with another capacity, step and content, so anything it wrongly kept would
    // show.
    ValueArray<int32_t> target(100, 1);
    target.add(9);
    target = source;
    EXPECT_EQ(target.getSize(), 5);
    EXPECT_EQ(target.getGrowthStep(), 3);
    EXPECT_EQ(contents(target), contents(source));
    const ValueArray<int32_t>& same = target;
    // Self-assignment must not free the elements before they are copied.
    target = same;
    EXPECT_EQ(contents(target), contents(source));

    auto empty = source.newEmpty();
    EXPECT_EQ(empty->getSize(), 0);
    EXPECT_TRUE(empty->add(1));
    // An array from newEmpty takes neither the capacity 5 nor the step 3 of its source; its first
    // add grows it to 10.
    EXPECT_EQ(empty->getSize(), 10);
}

TEST(ValueArray, IteratorWalksBothWays)
{
    ValueArray<int32_t> array;
    auto onEmpty = array.newIterator();
    EXPECT_TRUE(onEmpty->isDone());
    EXPECT_TRUE(array.isPlaceholder(onEmpty->next()));
    EXPECT_TRUE(array.isPlaceholder(onEmpty->previous()));
    EXPECT_TRUE(array.isPlaceholder(onEmpty->current()));

    for (int32_t v : {1, 2, 3})
        array.add(v);
    auto it = array.newIterator();
    EXPECT_EQ(it->current(), 1);
    EXPECT_EQ(it->next(), 1);
    EXPECT_EQ(it->next(), 2);
    // Both calls answer the element under the cursor and then move. After two next calls the
    // cursor is on 3, so previous gives 3, 2, 1 and leaves the iterator done before the front.
    EXPECT_EQ(it->previous(), 3);
    EXPECT_EQ(it->previous(), 2);
    EXPECT_EQ(it->previous(), 1);
    EXPECT_TRUE(it->isDone());
    // A done iterator can be used again by placing it at either end.
    it->last();
    EXPECT_EQ(it->current(), 3);
    it->first();
    EXPECT_EQ(it->current(), 1);
}

TEST(ValueArray, RemoveCurrentTakesTheFirstEqualElement)
{
    ValueArray<int32_t> array;
    for (int32_t v : {4, 5, 4, 6})
        array.add(v);
    auto it = array.newIterator();
    it->next();
    it->next(); // on the second 4
    // Removal goes by the current value, not the cursor's position: the cursor is at index 2, but
    // the 4 at index 0 goes.
    EXPECT_TRUE(array.removeCurrent(*it));
    EXPECT_EQ(contents(array), (std::vector<int32_t>{5, 4, 6}));

    // A done iterator answers the placeholder; an element equal to it is removed.
    array.add(0);
    auto done = array.newIterator();
    done->last();
    // Stepping past the last element makes the iterator done, so its current value is the
    // placeholder, still 0.
    done->next();
    ASSERT_TRUE(done->isDone());
    EXPECT_TRUE(array.removeCurrent(*done));
    EXPECT_EQ(contents(array), (std::vector<int32_t>{5, 4, 6}));
    // The only stored 0 went with the previous call, so no element equals the placeholder any
    // more.
    EXPECT_FALSE(array.removeCurrent(*done));
}

TEST(CmPairArray, PairsCompareByTheirFirstWord)
{
    CmPairArray pairs(0, 10);
    EXPECT_EQ(pairs.at(3).first, 0u);
    EXPECT_EQ(pairs.at(3).second, 0u);
    pairs.add({1, 2});
    pairs.add({4, 5});
    pairs.add({4, 6});
    const CmPair& found = pairs.find({4, 9});
    EXPECT_FALSE(pairs.isPlaceholder(found));
    // The probe {4, 9} matches on 4 alone and the first such pair, {4, 5}, is answered. Callers
    // can therefore look up by first word and read the second from the result.
    EXPECT_EQ(found.second, 5u);
    EXPECT_EQ(pairs.indexOf({4, 0}), 1);
    EXPECT_EQ(pairs.occurrencesOf({4, 0}), 2);
    EXPECT_TRUE(pairs.isPlaceholder(pairs.find({3, 0})));

    // A word holds a pointer whole.
    int target = 0;
    pairs.add({7, reinterpret_cast<uintptr_t>(&target)});
    EXPECT_EQ(reinterpret_cast<int*>(pairs.find({7, 0}).second), &target);
}

// A record sorted by its first field; tag tells equal keys apart.
struct Keyed {
    int32_t key = 0;
    int32_t tag = 0;
    // Ignores the tag, so a probe such as {5, 0} finds a record with key 5 whatever its tag.
    friend bool operator==(const Keyed& a, const Keyed& b) { return a.key == b.key; }
};
struct KeyedKey {
    static int32_t key(const Keyed& k) { return k.key; }
};
using KeyedArray = ValueSortedArray<Keyed, KeyedKey>;

// Turns records into pairs because the equality of Keyed looks at the key only; comparing the
// records directly would miss a wrong order among equal keys.
std::vector<std::pair<int32_t, int32_t>> pairsOf(KeyedArray& array)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Keyed& k : contents(array))
        out.emplace_back(k.key, k.tag);
    return out;
}

TEST(ValueSortedArray, EqualKeysStayInInsertionOrder)
{
    KeyedArray array;
    int32_t tag = 0;
    for (int32_t key : {5, 3, 5, 1})
        array.add({key, ++tag});
    using P = std::vector<std::pair<int32_t, int32_t>>;
    // Tags count the insertions: the two 5s came first and third, so they stand as tags 1 and 3.
    EXPECT_EQ(pairsOf(array), (P{{1, 4}, {3, 2}, {5, 1}, {5, 3}}));
    EXPECT_EQ(array.indexOf({5, 0}), 2);
    EXPECT_EQ(array.find({5, 0}).tag, 1);
    EXPECT_EQ(array.indexOf({4, 0}), -1);
    EXPECT_TRUE(array.isPlaceholder(array.find({4, 0})));

    struct Case {
        int32_t key;
        int32_t position;
    };
    // The position is behind any equal keys. With keys 1, 3, 5, 5, key 2 goes to 1, while 5 and 9
    // both go to 4.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{5, 4}, Case{9, 4}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(array.insertPosition({c.key, 0}), c.position);
    }
    array.add({0, 10});
    array.add({5, 11});
    EXPECT_EQ(array.at(0).tag, 10);
    EXPECT_EQ(array.at(array.getCount() - 1).tag, 11);

    EXPECT_EQ(array.occurrencesOf({5, 0}), 3);
    EXPECT_TRUE(array.remove({5, 0}));
    // The first of the equal records, tag 1, was removed, so tag 3 now leads.
    EXPECT_EQ(array.find({5, 0}).tag, 3);
    EXPECT_FALSE(array.remove({8, 0}));
}

TEST(ValueSortedArray, MatchesAStableSortOfTheSameInsertions)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int32_t> keys(-20, 20);
    KeyedArray array(0, 7);
    std::vector<Keyed> model;
    for (int32_t i = 0; i < 600; ++i) {
        const Keyed k{keys(random), i};
        // About one step in four removes, once the model has something in it. Both sides must drop
        // the first record with that key, or the tags differ in the final comparison.
        if (random() % 4 == 0 && !model.empty()) {
            const bool removed = array.remove(k);
            auto it = std::find(model.begin(), model.end(), k);
            ASSERT_EQ(removed, it != model.end());
            if (it != model.end())
                model.erase(it);
        } else {
            ASSERT_TRUE(array.add(k));
            // upper_bound inserts behind equal keys, which keeps them in insertion order.
            model.insert(std::upper_bound(model.begin(), model.end(), k,
                                          [](const Keyed& a, const Keyed& b) { return a.key < b.key; }),
                         k);
        }
        ASSERT_EQ(array.getCount(), static_cast<int32_t>(model.size()));
        const int32_t probe = keys(random);
        auto first = std::find(model.begin(), model.end(), Keyed{probe, 0});
        ASSERT_EQ(array.indexOf({probe, 0}),
                  first == model.end() ? -1 : static_cast<int32_t>(first - model.begin()));
    }
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (const Keyed& k : model)
        expected.emplace_back(k.key, k.tag);
    EXPECT_EQ(pairsOf(array), expected);
}

TEST(ValueSortedArray, AddressKeysCompareUnsigned)
{
    // Pointers into one block have a defined order, so the expected sequence follows from the
    // indexes.
    char block[4];
    ValueSortedArray<char*> array;
    for (char* p : {block + 2, block + 0, block + 3, block + 1})
        array.add(p);
    EXPECT_EQ(contents(array), (std::vector<char*>{block, block + 1, block + 2, block + 3}));
    EXPECT_EQ(array.indexOf(block + 3), 3);

    ValueSortedArray<int32_t> full(1, 0);
    EXPECT_TRUE(full.add(1));
    // A smaller key would belong in front, but a full fixed array refuses it and keeps what it
    // has.
    EXPECT_FALSE(full.add(0));
    EXPECT_EQ(full.at(0), 1);

    ValueSortedArray<int32_t> numbers(0, 2);
    numbers.add(3);
    numbers.add(-1);
    ValueSortedArray<int32_t> copy(numbers);
    EXPECT_EQ(contents(copy), (std::vector<int32_t>{-1, 3}));
    EXPECT_EQ(copy.getSize(), 2);
}

}} // namespace
} // namespace lumetra
