/*
 * Exercises CmArray and CmOrderedArray through their public calls: growth, insertion and removal,
 * searching, sorting, copying and the stored form. The tests share the Arrays fixture, which sets
 * the live object count to zero before a test and expects zero again afterwards, so each test also
 * checks that owned elements are released. Arrays that receive new items are switched to owned
 * mode first; arrays over stack items keep the default mode. Expected contents are compared as
 * plain integers through values and valueOf.
 */
#include "foundation/containers/CmArray.h"
#include "foundation/containers/tests/ObjectContainerFixtures.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Item;
using testing::LiveCount;
using testing::valueOf;
using testing::values;

// Drops one reference instead of deleting, so an object that someone else still holds would
// survive its Held pointer.
struct Released {
    void operator()(CmObject* object) const { object->release(); }
};
template <class T>
using Held = std::unique_ptr<T, Released>;

// The cast is unchecked, so name must be the registered name of a class derived from T. The caller
// tests the result for null.
template <class T>
Held<T> made(const char* name)
{
    return Held<T>(static_cast<T*>(FClassRegistry::getRegistry().createObject(name)));
}

// An owned array of items with these values.
template <class Array>
void fill(Array& array, std::initializer_list<int> numbers)
{
    // The array must already be in owned mode, as nothing here keeps the new items for a later
    // release. A failed ASSERT leaves only this helper; the calling test goes on.
    for (int n : numbers)
        ASSERT_TRUE(array.add(new Item(n)));
}

class Arrays : public ::testing::Test {
protected:
    void SetUp() override { LiveCount::alive = 0; }
    // Runs after the test body has returned, when its arrays and stack items are already gone; any
    // count left is a leaked or doubly released object.
    void TearDown() override { EXPECT_EQ(LiveCount::alive, 0); }
};

TEST_F(Arrays, GrowByTheirStepAndAFixedArrayRefusesWhenFull)
{
    for (const char* name : {"CmArray", "CmOrderedArray"}) {
        SCOPED_TRACE(name);
        auto array = made<CmContainer>(name);
        ASSERT_TRUE(array);
        array->setOwnershipMode(CmContainer::kModeOwned);
        EXPECT_EQ(array->getSize(), 0);
        array->add(new Item(1));
        EXPECT_EQ(array->getSize(), 10);
        // The first add took the size from 0 to 10. Items 2 to 10 fill that block, and the
        // eleventh forces one more step, to 20.
        for (int i = 2; i <= 11; ++i)
            array->add(new Item(i));
        EXPECT_EQ(array->getSize(), 20);
        EXPECT_EQ(array->getCount(), 11);
    }
    // Capacity 2 with step 0 cannot grow. The items are declared after the array and so die before
    // it, which is fine only because the default mode leaves elements alone.
    CmArray fixed(2, 0);
    Item a(1), b(2), c(3);
    EXPECT_TRUE(fixed.add(&a));
    EXPECT_TRUE(fixed.add(&b));
    EXPECT_FALSE(fixed.add(&c));
    EXPECT_EQ(fixed.getCount(), 2);
    EXPECT_FALSE(fixed.add(nullptr));
    // A negative capacity counts as none.
    CmArray none(-3, 10);
    EXPECT_EQ(none.getSize(), 0);
}

TEST_F(Arrays, InsertReplaceAndRemoveAtShiftTheSlots)
{
    CmArray array;
    array.setOwnershipMode(CmContainer::kModeOwned);
    fill(array, {1, 2, 3});
    EXPECT_TRUE(array.insertAt(3, new Item(4))); // count appends
    EXPECT_TRUE(array.insertAt(0, new Item(0)));
    Item spare(9);
    // The count is 5 here, so 5 would append and 6 lies beyond that. A refused insert must not
    // take the element over, as spare is on the stack and the array is in owned mode.
    EXPECT_FALSE(array.insertAt(6, &spare));
    EXPECT_FALSE(array.insertAt(-1, &spare));
    EXPECT_FALSE(array.insertAt(0, nullptr));
    EXPECT_EQ(values(array), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(array.replaceAt(2, new Item(7))); // the old one is released
    // Unlike insertAt, replaceAt does not accept the count itself as an index: there is no element
    // 5 to replace.
    EXPECT_FALSE(array.replaceAt(5, &spare));
    EXPECT_TRUE(array.removeAt(0));
    EXPECT_FALSE(array.removeAt(4));
    EXPECT_EQ(values(array), (std::vector<int>{1, 7, 3, 4}));
    EXPECT_EQ(array.at(4), nullptr);
    EXPECT_EQ(array.at(-1), nullptr);
    array.removeAll();
    EXPECT_EQ(array.getCount(), 0);
    EXPECT_EQ(array.getSize(), 10); // the block stays
}

TEST_F(Arrays, ArrayRemovesByIdentityOrderedArrayByEquality)
{
    Item one(1), two(2), otherTwo(2);
    CmArray array;
    array.add(&one);
    array.add(&two);
    // otherTwo equals two but is a different object, and CmArray::remove looks for the object
    // itself.
    EXPECT_FALSE(array.remove(&otherTwo));
    EXPECT_TRUE(array.contains(&otherTwo)); // equality for searches
    EXPECT_FALSE(array.containsIdentical(&otherTwo));
    EXPECT_EQ(array.indexOf(&otherTwo), 1);
    EXPECT_EQ(array.indexOfIdentical(&otherTwo), -1);
    EXPECT_TRUE(array.remove(&two));
    EXPECT_EQ(array.getCount(), 1);

    CmOrderedArray ordered;
    ordered.add(&one);
    ordered.add(&two);
    EXPECT_TRUE(ordered.remove(&otherTwo));
    EXPECT_EQ(values(ordered), std::vector<int>{1});
    EXPECT_FALSE(ordered.remove(&otherTwo));
}

TEST_F(Arrays, ResizeBelowTheCountDestroysTheElementsBeyond)
{
    CmArray array;
    array.setOwnershipMode(CmContainer::kModeOwned);
    fill(array, {1, 2, 3});
    // Cuts both the block and the count to 1, and the two owned elements beyond are released.
    EXPECT_TRUE(array.resize(1));
    EXPECT_EQ(array.getCount(), 1);
    EXPECT_EQ(array.getSize(), 1);
    EXPECT_EQ(LiveCount::alive, 1);
    EXPECT_TRUE(array.resize(0));
    EXPECT_EQ(LiveCount::alive, 0);
    EXPECT_EQ(array.getSize(), 0);
    EXPECT_TRUE(array.add(new Item(5))); // grows again by its step
    EXPECT_EQ(array.getSize(), 10);
}

TEST_F(Arrays, RemovalLoopsOverAnIterator)
{
    CmArray array;
    array.setOwnershipMode(CmContainer::kModeOwned);
    fill(array, {1, 2, 3, 4, 5});
    {
        // Removing the current element each time empties the array.
        std::unique_ptr<CmIterator> it(array.newIterator());
        // Each removal shifts the rest down by one, so the iterator's unchanged index already
        // stands on the next element.
        while (!it->isDone())
            EXPECT_TRUE(array.removeCurrent(*it));
        EXPECT_EQ(array.getCount(), 0);
        EXPECT_FALSE(array.removeCurrent(*it));
    }
    fill(array, {1, 2, 3, 4, 5});
    {
        // Removing what next just answered skips every second element.
        std::unique_ptr<CmIterator> it(array.newIterator());
        // next answers 1 and moves to index 1; removing 1 shifts 2 into slot 0, so the following
        // call answers 3. The same happens to 4, and after 5 is removed the index lies past the
        // two elements left.
        while (!it->isDone())
            array.remove(it->next());
        EXPECT_EQ(values(array), (std::vector<int>{2, 4}));
    }
    std::unique_ptr<CmIterator> it(array.newIterator());
    EXPECT_EQ(testing::valueOf(it->previous()), 2); // from index 0 back to -1
    EXPECT_TRUE(it->isDone());
    EXPECT_EQ(it->next(), nullptr);
    it->last();
    EXPECT_EQ(testing::valueOf(it->current()), 4);
}

TEST_F(Arrays, SortOrdersByCompare)
{
    CmArray array;
    array.setOwnershipMode(CmContainer::kModeOwned);
    fill(array, {5, 3, 9, 1, 3, 7, 2, 8, 0, 6, 4, 3});
    array.sort();
    EXPECT_EQ(values(array), (std::vector<int>{0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Arrays, OrderedInsertionGoesBehindEqualElements)
{
    CmOrderedArray ordered;
    ordered.setOwnershipMode(CmContainer::kModeOwned);
    fill(ordered, {5, 1, 3, 3});
    EXPECT_EQ(values(ordered), (std::vector<int>{1, 3, 3, 5}));
    struct Case {
        int value;
        int32_t position;
    };
    // Against 1, 3, 3, 5 the position is the one behind all smaller or equal elements: 3 goes to
    // slot 3, not 1, and 5 goes to the end, slot 4.
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{5, 4}, Case{4, 3}, Case{1, 1}, Case{9, 4}}) {
        Item probe(c.value);
        EXPECT_EQ(ordered.findInsertPosition(&probe), c.position) << c.value;
    }
    EXPECT_EQ(ordered.findInsertPosition(nullptr), -1);

    // The one added last among equals stands behind them.
    auto* third = new Item(3);
    ordered.add(third);
    EXPECT_EQ(ordered.at(3), third);
    Item three(3);
    EXPECT_EQ(ordered.indexOf(&three), 1); // the first of the run

    // A full array with step 0 has no slot to offer, so the position is -1 even for an element
    // that would sort last.
    CmOrderedArray full(2, 0);
    Item a(1), b(2), c(3);
    full.add(&b);
    full.add(&a);
    EXPECT_EQ(full.findInsertPosition(&c), -1);
    EXPECT_FALSE(full.add(&c));
}

// Below three elements the search asks isEqual, from three compare; an element whose two
// answers differ shows which was asked.
class Odd : public Item {
public:
    explicit Odd(int value) : Item(value) {}
    // Identity only, while the inherited compare still goes by value; the two therefore disagree
    // about a second Item with the same number.
    bool isEqual(const CmObject* other) const override { return other == this; }
};

TEST_F(Arrays, OrderedSearchIsLinearByEqualityBelowThreeAndBinaryByCompareFromThree)
{
    Odd one(1), two(2), three(3);
    Item twoAgain(2);
    CmOrderedArray ordered;
    ordered.add(&two);
    ordered.add(&one);
    // The probe is a plain Item, which would call itself equal to another 2. The miss shows that
    // the stored Odd is the one asked.
    EXPECT_EQ(ordered.indexOf(&twoAgain), -1); // isEqual: identity only
    EXPECT_EQ(ordered.indexOf(&two), 1);
    ordered.add(&three);
    EXPECT_EQ(ordered.indexOf(&twoAgain), 1); // compare: by value
    Item missing(7);
    EXPECT_EQ(ordered.indexOf(&missing), -1);
    EXPECT_EQ(ordered.indexOf(nullptr), -1);
}

TEST_F(Arrays, CopiesTakeTheModeAndCloneOwnedElements)
{
    CmArray array(3, 4);
    array.setOwnershipMode(CmContainer::kModeOwned);
    fill(array, {3, 1, 2});
    CmArray copy(array);
    EXPECT_EQ(copy.getOwnershipMode(), CmContainer::kModeOwned);
    EXPECT_EQ(copy.getGrowthStep(), 4);
    EXPECT_EQ(values(copy), (std::vector<int>{3, 1, 2}));
    EXPECT_NE(copy.at(0), array.at(0));
    // Three originals and three clones; a copy that shared its elements would leave the count at
    // 3.
    EXPECT_EQ(LiveCount::alive, 6);

    CmOrderedArray ordered;
    ordered.setOwnershipMode(CmContainer::kModeOwned);
    fill(ordered, {3, 1, 2});
    Held<CmOrderedArray> clone(static_cast<CmOrderedArray*>(ordered.clone()));
    EXPECT_EQ(values(*clone), (std::vector<int>{1, 2, 3}));
    CmArray assigned;
    assigned = array;
    EXPECT_EQ(values(assigned), (std::vector<int>{3, 1, 2}));
}

TEST_F(Arrays, StoredFormKeepsTheStepAndOrderAndAnOrderedArraySortsAgain)
{
    testing::MemoryByteStream stream;
    CmArray array(0, 7);
    array.setOwnershipMode(CmContainer::kModeOwned);
    fill(array, {4, 2, 9});
    {
        testing::ItemArchive out(&stream, true);
        ASSERT_TRUE(array.write(out));
    }
    // Growth step 7 in four bytes, ownership mode 1 in two, element count 3 in four, each with the
    // high byte first. The elements follow.
    const std::vector<unsigned char> header = {0, 0, 0, 7, 0, 1, 0, 0, 0, 3};
    EXPECT_EQ(std::vector<unsigned char>(stream.bytes.begin(), stream.bytes.begin() + 10), header);
    CmArray back;
    testing::ItemArchive in(&stream, false);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getGrowthStep(), 7);
    EXPECT_EQ(back.getOwnershipMode(), CmContainer::kModeOwned);
    EXPECT_EQ(values(back), (std::vector<int>{4, 2, 9}));

    // An ordered array stores no step; what it reads it sorts again.
    testing::MemoryByteStream unordered;
    {
        testing::ItemArchive out(&unordered, true);
        // writeElements leaves the growth step out, which gives the form an ordered array reads,
        // but with the elements still in the order 4, 2, 9.
        ASSERT_TRUE(array.writeElements(out));
    }
    CmOrderedArray ordered;
    testing::ItemArchive in2(&unordered, false);
    ASSERT_TRUE(ordered.read(in2));
    EXPECT_EQ(values(ordered), (std::vector<int>{2, 4, 9}));
}

// A fixed array (step 0) comes back whole, whatever capacity the reading array had, and
// keeps no more slots than it had or holds.
TEST_F(Arrays, AFixedArrayRoundTrips)
{
    for (int count : {2, 63, 64, 65, 130}) {
        testing::MemoryByteStream stream;
        {
            CmArray fixed(count, 0);
            fixed.setOwnershipMode(CmContainer::kModeOwned);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(fixed.add(new Item(i)));
            Item extra(-1);
            EXPECT_FALSE(fixed.add(&extra));
            testing::ItemArchive out(&stream, true);
            ASSERT_TRUE(fixed.write(out));
        }
        for (int32_t capacity : {0, 1, count, count + 5}) {
            testing::MemoryByteStream copy(stream.bytes);
            // The step of 10 must give way to the stored 0, although the elements have to fit
            // first: with capacity 1 and 130 elements the array still has to reach 130 slots.
            CmArray back(capacity, 10);
            testing::ItemArchive in(&copy, false);
            ASSERT_TRUE(back.read(in)) << count << " into " << capacity;
            EXPECT_EQ(back.getCount(), count);
            EXPECT_EQ(back.getGrowthStep(), 0);
            // For a count of 2, capacities 0 and 1 end at 2 slots, 2 stays 2, and 7 stays 7.
            EXPECT_EQ(back.getSize(), std::max(capacity, count));
            EXPECT_EQ(back.getOwnershipMode(), CmContainer::kModeOwned);
            EXPECT_EQ(valueOf(back.at(count - 1)), count - 1);
        }
    }
}

// The stored step decides the next allocation: beyond the bound the read is refused
// before a slot is added.
TEST_F(Arrays, AStoredGrowthStepIsBounded)
{
    struct Case {
        int32_t step;
        bool read;
    } cases[] = {
        {0, true}, {1, true}, {CmArray::kMaxStoredGrowthStep - 1, true}, {CmArray::kMaxStoredGrowthStep, true},
        {CmArray::kMaxStoredGrowthStep + 1, false}, {0x1100000A, false}, {0x2000000A, false},
        {INT32_MAX, false}, {-1, false}, {INT32_MIN, false},
    };
    for (const Case& c : cases) {
        // Unsigned, so that the shifts below also split negative steps into their four bytes.
        const auto step = uint32_t(c.step);
        // A complete stored array: the step, owned mode, a count of 1 and one item with value 7.
        // Only the step differs between cases, so it alone decides the result.
        testing::MemoryByteStream stream({uint8_t(step >> 24), uint8_t(step >> 16), uint8_t(step >> 8), uint8_t(step),
                                          0, 1, 0, 0, 0, 1, 0, 0, 0, 7});
        CmArray back;
        testing::ItemArchive in(&stream, false);
        EXPECT_EQ(back.read(in), c.read) << c.step;
        EXPECT_EQ(back.getCount(), c.read ? 1 : 0) << c.step;
        EXPECT_EQ(in.read, c.read ? 1 : 0) << c.step; // refused before any element
        if (c.read) {
            EXPECT_EQ(back.getGrowthStep(), c.step);
            // With a positive step the first element brings in one whole step of slots; with step
            // 0 there is room for just the one element read.
            EXPECT_EQ(back.getSize(), c.step > 0 ? c.step : 1);
        }
    }
}

}} // namespace
} // namespace lumetra
