// The audio functions' value collections at their edges: full arrays with and without a
// growth step, pairs found by key alone, and three-word records that are never equal.
#include "foundation/containers/ValueRecords.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(ValueRecordsTest, ArraysGrowByTheirStepAndRefuseWhenFullWithoutOne)
{
    struct Case {
        int32_t capacity, growth, adds;
        int32_t added, capacityAfter;
    };
    const Case cases[] = {
        {3, 0, 2, 2, 3},   // one below full
        {3, 0, 3, 3, 3},   // full at the limit
        {3, 0, 4, 3, 3},   // one above: refused
        {3, 10, 4, 4, 13}, // grows by exactly the step
        {0, 10, 1, 1, 10}, // the default step from nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.capacity << "/" << c.growth << " +" << c.adds);
        Float64Array array(c.capacity, c.growth);
        int32_t added = 0;
        for (int32_t i = 0; i < c.adds; ++i)
            added += array.add(double(i) + 0.5) ? 1 : 0;
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(array.getCount(), c.added);
        EXPECT_EQ(array.getSize(), c.capacityAfter);
        // Past the end: the default element, all zero.
        EXPECT_TRUE(array.isPlaceholder(array.at(c.added)));
        EXPECT_EQ(array.at(c.added), 0.0);
        EXPECT_TRUE(array.isPlaceholder(array.at(-1)));
    }
    auto empty = Float64Array().newEmpty();
    EXPECT_EQ(empty->getSize(), 0);
    ASSERT_TRUE(empty->add(1.0));
    EXPECT_EQ(empty->getSize(), 10);
}

TEST(ValueRecordsTest, KeyedPairsAreFoundAndRemovedByKeyWhateverTheirValue)
{
    KeyedFloat64Array array;
    ASSERT_TRUE(array.add({7, 1.5}));
    ASSERT_TRUE(array.add({9, 2.5}));
    const KeyedFloat64 probe{9, -100.0};
    EXPECT_TRUE(array.contains(probe));
    EXPECT_EQ(array.find(probe).value, 2.5);
    EXPECT_EQ(array.occurrencesOf(probe), 1);
    EXPECT_TRUE(array.remove(probe));
    EXPECT_EQ(array.getCount(), 1);
    EXPECT_FALSE(array.contains(probe));
    const KeyedFloat64& missing = array.find({8, 1.5});
    EXPECT_TRUE(array.isPlaceholder(missing));
    EXPECT_EQ(missing.key, 0);
    EXPECT_EQ(missing.value, 0.0);
}

TEST(ValueRecordsTest, TripleRecordsAreReachedByPositionOnly)
{
    TripleList list;
    const Triple a{{1, 2, 3}};
    ASSERT_TRUE(list.add(a));
    // An identical record is still not equal: nothing is found or removed by value.
    EXPECT_TRUE(list.isPlaceholder(list.find(a)));
    EXPECT_FALSE(list.contains(a));
    EXPECT_EQ(list.occurrencesOf(a), 0);
    EXPECT_FALSE(list.remove(a));
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.at(0).words[2], 3);
    EXPECT_TRUE(list.isPlaceholder(list.at(1)));

    // The last one out leaves the list empty; one more answers zero words.
    EXPECT_FALSE(list.removeAt(1));
    EXPECT_TRUE(list.removeAt(0));
    EXPECT_EQ(list.getCount(), 0);
    const Triple none = list.removeFirst();
    EXPECT_EQ(none.words[0] | none.words[1] | none.words[2], 0);
    EXPECT_EQ(list.getCount(), 0);
    ASSERT_TRUE(list.add(Triple{{4, 5, 6}}));
    ASSERT_TRUE(list.add(Triple{{7, 8, 9}}));
    EXPECT_EQ(list.removeLast().words[0], 7);
    EXPECT_EQ(list.at(0).words[0], 4);
    EXPECT_EQ(list.getCount(), 1);
}

}} // namespace
} // namespace lumetra
