// The event predicates: member tests, starts and ends against a time at the bound, all of
// several (in order, stopping at the first no, empty passes) and lanes in a range.

#include <gtest/gtest.h>

#include <vector>

#include "editors/eventframework/MEventPredicates.h"
#include "editors/timeview/PRangeSelection.h"
#include "model/MContext.h"
#include "model/tests/TestEvents.h"
#include "ui/controls/UScale.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The lane predicate goes by an event's vertical value, so a fixed key puts the event into a
// chosen lane.
class KeyEvent : public test::TestEvent {
public:
    KeyEvent(double start, double length, int32_t key) : TestEvent(start, length), key_(key) {}
    int32_t getVertical() const override { return key_; }

private:
    int32_t key_;
};

// Counts how often it is asked.
class Counting final : public MEventPredicate {
public:
    explicit Counting(bool answer) : answer_(answer) {}
    bool test(MEvent*) const override
    {
        ++asked;
        return answer_;
    }
    // Mutable because test() is const. The count shows which predicates were reached, and how
    // often.
    mutable int asked = 0;

private:
    bool answer_;
};

TEST(EventPredicates, StartsAndEndsCompareAtTheBound)
{
    MContext context(nullptr, nullptr);
    const MStartsBeforePredicate before(4.0);
    const MStartsAtOrAfterPredicate from(4.0);
    const MEndsAtOrAfterPredicate endsFrom(&context, 6.0);
    // In each row exactly one of before and from holds, and the bound 4.0 itself belongs to from.
    // The end is start plus length: 3.5 + 2.5 = 6.0 meets its bound and passes, 4.0 + 1.5 = 5.5
    // does not.
    struct Case {
        double start, length;
        bool before, from, endsFrom;
    } cases[] = {
        {3.5, 2.5, true, false, true},  // ends exactly at 6
        {4.0, 1.5, false, true, false}, // starts exactly at 4, ends below 6
        {4.5, 1.0, false, true, false},
        {3.999, 3.0, true, false, true},
        {4.001, 1.999, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        test::TestEvent event(c.start, c.length);
        EXPECT_EQ(before.test(&event), c.before);
        EXPECT_EQ(from.test(&event), c.from);
        EXPECT_EQ(endsFrom.test(&event), c.endsFrom);
    }
    EXPECT_FALSE(before.test(nullptr));
    // An ordinary event would reach the bound 0.0, so the false comes from the null event, and it
    // is answered without a context.
    EXPECT_FALSE(MEndsAtOrAfterPredicate(nullptr, 0.0).test(nullptr));
}

TEST(EventPredicates, AMemberTestAnswersWhatTheEventAnswers)
{
    test::TestEvent free(0.0, 1.0);
    test::TestEvent locked(0.0, 1.0);
    locked.setFlag(MEvent::kNotCopyable, true);
    locked.setFlag(MEvent::kNotRemovable, true);
    const MMemberTestPredicate copies(&MEvent::canCopy);
    const MMemberTestPredicate removes(&MEvent::canRemove);
    EXPECT_TRUE(copies.test(&free));
    EXPECT_TRUE(removes.test(&free));
    EXPECT_FALSE(copies.test(&locked));
    EXPECT_FALSE(removes.test(&locked));
}

TEST(EventPredicates, AllOfStopsAtTheFirstNoAndPassesWithNothingToAsk)
{
    test::TestEvent event(1.0, 1.0);
    EXPECT_TRUE(MAllOfPredicate().test(&event));
    Counting yes(true), no(false), after(true);
    // The predicates are passed by address and live on this stack, so they have to outlive the
    // MAllOfPredicate that refers to them.
    MAllOfPredicate all({&yes, &no, &after});
    EXPECT_FALSE(all.test(&event));
    EXPECT_EQ(yes.asked, 1);
    EXPECT_EQ(no.asked, 1);
    // Still 0, so the count of 1 after the second run comes from that run alone.
    EXPECT_EQ(after.asked, 0);
    MAllOfPredicate every({&yes, &after});
    EXPECT_TRUE(every.test(&event));
    EXPECT_EQ(after.asked, 1);
}

TEST(EventPredicates, TheLaneCountsFromTheTopWithALargestKeyAndIsTheKeyWithout)
{
    UScale rows;
    rows.setCount(8);
    PRangeSelection range(nullptr, &rows);
    range.addTrack(2);
    range.addTrack(5);
    // With a largest key the lane is maxKey - key: key 2 of 7 gives lane 5. A largest key of -1
    // stands for none and leaves the key as the lane, while 0 is a real one: 5 of 0 gives -5. Lane
    // 3 lies between the added tracks 2 and 5 and is still out, so tracks count singly and not as
    // a span.
    struct Case {
        int32_t key, maxKey, lane;
        bool inRange;
    } cases[] = {
        {5, -1, 5, true},  {2, -1, 2, true},  {3, -1, 3, false}, {5, 0, -5, false},
        {0, 2, 2, true},   {2, 7, 5, true},   {5, 7, 2, true},   {6, 7, 1, false},
        {7, 7, 0, false},  {1, 6, 5, true},   {-3, -1, -3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " of " << c.maxKey);
        EXPECT_EQ(MLanePredicate::laneOf(c.key, c.maxKey), c.lane);
        KeyEvent event(0.0, 1.0, c.key);
        EXPECT_EQ(MLanePredicate(&range, c.maxKey).test(&event), c.inRange);
    }
    KeyEvent event(0.0, 1.0, 2);
    // Key 2 without a largest key is in the range above; with no range at all the answer is no.
    EXPECT_FALSE(MLanePredicate(nullptr, -1).test(&event));
}

}} // namespace
} // namespace lumetra::testing
