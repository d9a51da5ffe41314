/*
 * Drives the list from a single thread and checks its order, its marks, its popping rule and what
 * happens when nodes or memory run out. The memory tests set a limit on allocation size before
 * create() and lift it afterwards, so that later allocations are not refused as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineMemory.h"
#include "engine/runtime/TimedEventList.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The (time, a) pairs in list order, popping them all.
std::vector<std::pair<int32_t, int32_t>> drain(TimedEventList& list)
{
    // Reads the integer member of each event, so it suits lists filled by addInt(). The values are
    // copied out before the pop, which gives the node back.
    std::vector<std::pair<int32_t, int32_t>> out;
    for (TimedEvent* e = list.first(); e;) {
        out.emplace_back(e->time, e->a.i);
        TimedEvent* next = list.popHead(e);
        // Getting the same node back means it was not the head; going on would loop forever.
        if (next == e)
            break;
        e = next;
    }
    return out;
}

TEST(TimedEventList, SortsByTimeWithSameTimeInArrivalOrderAndHeadTiesInFront)
{
    TimedEventList list;
    ASSERT_TRUE(list.create());
    EXPECT_EQ(list.capacity(), 30000);
    // The first 20 enters an empty list, 10 goes in front, and the second 20 ties with the tail
    // and is appended.
    list.addInt(1, 20, 0, 0, 1, 0);
    list.addInt(1, 10, 0, 0, 2, 0);
    list.addInt(1, 20, 0, 0, 3, 0);
    EXPECT_TRUE(list.changed());
    using P = std::pair<int32_t, int32_t>;
    EXPECT_EQ(drain(list), (std::vector<P>{{10, 2}, {20, 1}, {20, 3}}));

    // A tie with the head goes in front of it; a tie in the middle after its equals.
    list.addInt(1, 10, 0, 0, 1, 0);
    list.addInt(1, 30, 0, 0, 2, 0);
    list.addInt(1, 10, 0, 0, 3, 0);
    list.addInt(1, 20, 0, 0, 4, 0);
    // Event 5 walks past event 4, its equal, and stops before 30.
    list.addInt(1, 20, 0, 0, 5, 0);
    EXPECT_EQ(drain(list), (std::vector<P>{{10, 3}, {10, 1}, {20, 4}, {20, 5}, {30, 2}}));
    EXPECT_EQ(list.freeCount(), 30000);
}

TEST(TimedEventList, FloatEventsSkipMarksAndPopOfANonHead)
{
    TimedEventList list;
    ASSERT_TRUE(list.create());
    list.addFloat(2, 5, 3, 1, 0.25f, -1.5f);
    list.addInt(2, 6, 3, 2, 7, 8);
    list.addInt(4, 7, 3, 1, 7, 8);
    list.markSkip(2, 0, 3, 1); // a zero flag does nothing
    TimedEvent* head = list.first();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->skip, 0);
    list.markSkip(2, 1, 3, 1);
    EXPECT_EQ(head->skip, 1);
    EXPECT_EQ(head->isFloat, 1);
    EXPECT_FLOAT_EQ(head->a.f, 0.25f);
    EXPECT_FLOAT_EQ(head->b.f, -1.5f);
    EXPECT_EQ(head->next->skip, 0); // other slot
    EXPECT_EQ(head->next->next->skip, 0); // other kind
    // Only the head can be popped.
    EXPECT_EQ(list.popHead(head->next), head->next);
    list.reset();
    EXPECT_EQ(list.first(), nullptr);
}

TEST(TimedEventList, AFullPoolDropsEvents)
{
    // Room for exactly 1875 nodes makes the four larger attempts fail, which gives a small pool
    // that is quick to fill.
    engineFailAllocationsLargerThan(sizeof(TimedEvent) * 1875);
    TimedEventList list;
    ASSERT_TRUE(list.create());
    engineFailAllocationsLargerThan(0);
    ASSERT_EQ(list.capacity(), 1875);
    for (int32_t i = 0; i < 1875; ++i)
        ASSERT_TRUE(list.addInt(1, i, 0, 0, i, 0));
    EXPECT_FALSE(list.addInt(1, 5000, 0, 0, 0, 0));
    EXPECT_EQ(drain(list).size(), 1875u);
}

TEST(TimedEventList, PoolHalvesWhileMemoryIsShortAndGivesUpBelow1024)
{
    struct Case {
        size_t limitNodes;
        int32_t expected;
    } cases[] = {{30000, 30000}, {29999, 15000}, {15000, 15000}, {8000, 7500}, {1900, 1875}, {1875, 1875},
                 {1874, 0}, {1024, 0}, {0, 0}};
    // The halving goes 30000, 15000, 7500, 3750, 1875, and 937 is below the floor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitNodes);
        // A case of 0 nodes becomes a limit of one byte, because 0 is the value that lifts the
        // limit.
        engineFailAllocationsLargerThan(c.limitNodes ? sizeof(TimedEvent) * c.limitNodes : 1);
        TimedEventList list;
        const bool made = list.create();
        engineFailAllocationsLargerThan(0);
        EXPECT_EQ(made, c.expected != 0);
        EXPECT_EQ(list.capacity(), c.expected);
        // create() clears the shortage mark only when it succeeds, so the failing cases need this
        // before the next one.
        engineClearOutOfMemory();
    }
}

}} // namespace
} // namespace lumetra
