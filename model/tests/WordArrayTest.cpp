/*
 * Exercises the sorted arrays of event pointers and of integers: order on insertion, search,
 * growth, access out of range, iteration and shrinking. The fixture owns most of the events and
 * the arrays get pointers to them, while contents() reads an array back through its iterator to
 * check the order. The two constructor numbers act as the starting capacity and the growth step,
 * so (0, 10) has no room until the first add and (4, 0) can never hold more than four.
 */
#include "model/WordArray.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace lumetra {
namespace {

// An event with the order keys that MIDI and tempo events answer.
class KeyedEvent : public test::TestEvent {
public:
    KeyedEvent(double start, int32_t key, int32_t subKey) : TestEvent(start), key_(key), subKey_(subKey) {}
    int32_t getKey() const override { return key_; }
    int32_t getSubKey() const override { return subKey_; }

private:
    int32_t key_;
    int32_t subKey_;
};

class WordArrayTest : public ::testing::Test {
protected:
    test::TestEvent* event(double start)
    {
        events.emplace_back(start);
        return &events.back();
    }
    std::vector<MEvent*> contents(WordArray& array)
    {
        std::vector<MEvent*> out;
        // There is no step in the loop header because next() both returns the event and moves on.
        for (auto it = array.newIterator(); !it.isDone();)
            out.push_back(it.next());
        return out;
    }
    // A deque leaves its elements in place when it grows at the end, so pointers handed out by
    // event() stay valid; a vector would move them.
    std::deque<test::TestEvent> events;
};

TEST_F(WordArrayTest, EventsAreOrderedByKeySubKeyAndStart)
{
    WordArray array(0, 10);
    MEvent* three = event(3.0);
    MEvent* one = event(1.0);
    MEvent* two = event(2.0);
    for (MEvent* e : {three, one, two})
        ASSERT_TRUE(array.add(e));
    EXPECT_EQ(contents(array), (std::vector<MEvent*>{one, two, three}));

    // Key first (compared unsigned, so a negative key sorts last), then sub-key, then start.
    KeyedEvent lateLowKey(9.0, 1, 0);
    // The start of 0.5 does not bring this event ahead of the one at 9.0, because key 2 against
    // key 1 settles the order first. Key -1 compares as 4294967295 and so comes last.
    KeyedEvent earlyHighKey(0.5, 2, 0);
    KeyedEvent subKeyed(0.0, 1, 3);
    KeyedEvent negative(0.0, -1, 0);
    WordArray keyed(4, 0);
    // The list type is spelled out because the elements are KeyedEvent pointers, which would not
    // deduce to a list of MEvent pointers.
    for (MEvent* e : std::initializer_list<MEvent*>{&negative, &earlyHighKey, &subKeyed, &lateLowKey})
        ASSERT_TRUE(keyed.add(e));
    EXPECT_EQ(contents(keyed), (std::vector<MEvent*>{&lateLowKey, &subKeyed, &earlyHighKey, &negative}));
}

TEST_F(WordArrayTest, EqualsGoAfterTheirRunAndIndexOfAnswersTheFirst)
{
    WordArray array(0, 10);
    MEvent* before = event(1.0);
    MEvent* a = event(2.0);
    MEvent* b = event(2.0);
    MEvent* c = event(2.0);
    MEvent* after = event(3.0);
    for (MEvent* e : {after, a, before, b, c})
        ASSERT_TRUE(array.add(e));
    EXPECT_EQ(contents(array), (std::vector<MEvent*>{before, a, b, c, after}));
    // Search goes by the order keys and not by address: a, b and c all start at 2.0, so asking for
    // c answers the position of a, just after the event at 1.0.
    EXPECT_EQ(array.indexOf(c), 1);
    EXPECT_EQ(array.find(c), a) << "the first of the equal run";
    EXPECT_EQ(array.occurrencesOf(b), 3);
    // This is a new event that was never added; an equal start is enough to be found.
    EXPECT_TRUE(array.contains(event(3.0)));
    EXPECT_FALSE(array.contains(event(2.5)));
    EXPECT_EQ(array.find(event(2.5)), nullptr);

    // remove takes the first equal one from the front.
    EXPECT_TRUE(array.remove(c));
    EXPECT_EQ(contents(array), (std::vector<MEvent*>{before, b, c, after}));
    EXPECT_FALSE(array.remove(event(7.0)));
}

TEST_F(WordArrayTest, GrowsByItsStepAndAStepOfZeroRefusesWhenFull)
{
    WordArray array(100, 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(array.add(event(i)));
    EXPECT_EQ(array.getSize(), 100) << "full at the limit, not yet grown";
    // Growth waits for the add that finds no room: the 100th add leaves the size at 100, and the
    // 101st makes it 100 + 100 = 200.
    ASSERT_TRUE(array.add(event(100)));
    EXPECT_EQ(array.getSize(), 200);
    EXPECT_EQ(array.getCount(), 101);

    WordArray fixed(2, 0);
    EXPECT_TRUE(fixed.add(event(1)));
    EXPECT_TRUE(fixed.add(event(2))) << "one below the capacity";
    EXPECT_FALSE(fixed.add(event(3))) << "at the capacity";
    EXPECT_EQ(fixed.getCount(), 2);
    EXPECT_EQ(fixed.getSize(), 2);

    auto fresh = WordArray::newEmpty();
    EXPECT_EQ(fresh->getSize(), 0);
    EXPECT_TRUE(fresh->isEmpty());
    EXPECT_TRUE(fresh->add(event(1)));
    // An array from newEmpty() starts with no capacity and gains ten places at its first add.
    EXPECT_EQ(fresh->getSize(), 10);
}

TEST_F(WordArrayTest, OutOfRangeIndexesAnswerTheNullDefault)
{
    WordArray array(0, 10);
    MEvent* first = event(1.0);
    MEvent* last = event(2.0);
    array.add(first);
    array.add(last);
    const struct {
        int32_t index;
        MEvent* expected;
    } reads[] = {{-1, nullptr}, {0, first}, {1, last}, {2, nullptr}};
    for (const auto& r : reads)
        EXPECT_EQ(array.at(r.index), r.expected) << r.index;
    array.at(5) = event(9.0); // written through the default: it stays a null event
    EXPECT_EQ(array.at(-1), nullptr);

    // The rows run in order on the same array and depend on each other: index 1 can be removed
    // once, after which one event is left and 1 is out of range. Index 0 then empties the array.
    const struct {
        int32_t index;
        bool removed;
    } removals[] = {{-1, false}, {2, false}, {1, true}, {1, false}, {0, true}, {0, false}};
    for (const auto& r : removals)
        EXPECT_EQ(array.removeAt(r.index), r.removed) << r.index;
    EXPECT_TRUE(array.isEmpty());
}

TEST_F(WordArrayTest, IteratorWalksBothWaysAndReallocateCutsTheCount)
{
    WordArray array(0, 10);
    std::vector<MEvent*> added;
    for (int i = 0; i < 4; ++i) {
        added.push_back(event(i));
        array.add(added.back());
    }
    auto it = array.newIterator();
    // last() stands on the last event, and previous() returns it before stepping back, so the walk
    // is done only after the front one was given.
    it.last();
    std::vector<MEvent*> backwards;
    while (!it.isDone())
        backwards.push_back(it.previous());
    EXPECT_EQ(backwards, (std::vector<MEvent*>{added[3], added[2], added[1], added[0]}));
    it.first();
    EXPECT_EQ(it.current(), added[0]);
    EXPECT_TRUE(array.removeCurrent(it));
    EXPECT_EQ(array.getCount(), 3);

    // Three events are left after the removal, so a capacity of two drops the one at the end,
    // added[3].
    ASSERT_TRUE(array.reallocate(2));
    EXPECT_EQ(array.getCount(), 2);
    EXPECT_EQ(array.getSize(), 2);
    EXPECT_EQ(contents(array), (std::vector<MEvent*>{added[1], added[2]}));
    ASSERT_TRUE(array.reallocate(0));
    EXPECT_EQ(array.getCount(), 0);
    EXPECT_EQ(array.getSize(), 0);
    // Runs on an array that has no storage left, which must be harmless.
    array.removeAll();
    EXPECT_TRUE(array.isEmpty());
}

TEST(IntWordArrayTest, HoldsNumbersInNumericOrder)
{
    IntWordArray frames(10, 10);
    // Sorted as signed numbers, unlike the event keys: -2, 3, 7, 7. The first 7 is therefore at
    // index 2 and the last at 3.
    for (int32_t frame : {7, 3, 7, -2})
        ASSERT_TRUE(frames.add(frame));
    EXPECT_EQ(frames.at(0), -2);
    EXPECT_EQ(frames.at(1), 3);
    EXPECT_EQ(frames.at(frames.getCount() - 1), 7);
    EXPECT_EQ(frames.occurrencesOf(7), 2);
    EXPECT_EQ(frames.indexOf(7), 2);
    // Reading past the end answers 0, which cannot be told apart from a stored 0.
    EXPECT_EQ(frames.at(frames.getCount()), 0);
}

} // namespace
} // namespace lumetra
