// The edit candidate list's references per retain mode, its growth and its reads.

#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MListNode.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Counts the references given and taken instead of holding them.
struct Counts {
    // Both counters begin at 0, so creating the object is not counted; retains minus releases is
    // what a list still holds.
    int retains = 0;
    int releases = 0;
};

// Never deletes itself, as release only counts, so a test can keep it on the stack.
class CountingObject : public CmObject {
public:
    void retain() override { ++counts.retains; }
    void release() override { ++counts.releases; }
    Counts counts;
};

class CountingContext : public MContext {
public:
    void retain() override { ++counts.retains; }
    void release() override { ++counts.releases; }
    Counts counts;
};

// A list whose array refuses to grow.
class FullList : public MEditCandidateList {
public:
    using MEditCandidateList::MEditCandidateList;

protected:
    // Refusing the pair here makes add answer false after the point where the sides are retained.
    bool appendPair(const CmPair&) override { return false; }
};

TEST(CandidateListTest, ModesRetainAndReleaseTheirSides)
{
    // Two pairs (e1, c1), (e2, c1): what add and clear do to each side per mode.
    struct Row {
        int16_t mode;
        // contextRetains covers both adds together because the pairs share c1, while objectRetains
        // is per object. Mode 3 thus expects 2 on c1 and 1 on e1 and on e2.
        int contextRetains, objectRetains;
    } rows[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {3, 2, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        CountingObject e1, e2;
        CountingContext c1;
        {
            MEditCandidateList list(row.mode, 0);
            ASSERT_TRUE(list.add(&e1, &c1));
            ASSERT_TRUE(list.add(&e2, &c1));
            EXPECT_EQ(c1.counts.retains, row.contextRetains);
            EXPECT_EQ(e1.counts.retains, row.objectRetains);
            EXPECT_EQ(e2.counts.retains, row.objectRetains);
            list.clear();
            EXPECT_EQ(list.getCount(), 0);
            EXPECT_EQ(c1.counts.releases, row.contextRetains);
            EXPECT_EQ(e1.counts.releases, row.objectRetains);
            EXPECT_EQ(e2.counts.releases, row.objectRetains);
            // Leaves one pair behind so that the destructor has something to release: in mode 2,
            // e1 then reaches 2 releases, one from clear and one from here.
            ASSERT_TRUE(list.add(&e1, nullptr)) << "a side that is none is left alone";
        }
        EXPECT_EQ(e1.counts.releases, 2 * row.objectRetains) << "the destructor releases like clear";
        EXPECT_EQ(c1.counts.releases, row.contextRetains);
    }
}

TEST(CandidateListTest, ClearReleasesEveryContextBeforeAnyObject)
{
    // Contexts and objects write into one log, since separate counters could not show the order
    // between them.
    std::vector<char> order;
    class Ordered : public CountingObject {
    public:
        Ordered(std::vector<char>& log, char tag) : log_(log), tag_(tag) {}
        void release() override { log_.push_back(tag_); }

    private:
        std::vector<char>& log_;
        char tag_;
    };
    class OrderedContext : public CountingContext {
    public:
        OrderedContext(std::vector<char>& log, char tag) : log_(log), tag_(tag) {}
        void release() override { log_.push_back(tag_); }

    private:
        std::vector<char>& log_;
        char tag_;
    };
    Ordered e1(order, 'a'), e2(order, 'b');
    OrderedContext c1(order, 'X'), c2(order, 'Y');
    MEditCandidateList list(3, 0);
    list.add(&e1, &c1);
    list.add(&e2, &c2);
    list.clear();
    // Releasing pair by pair would give "XaYb" instead.
    EXPECT_EQ(std::string(order.begin(), order.end()), "XYab");
}

TEST(CandidateListTest, RemoveReleasesOnlyThatPair)
{
    CountingObject e1, e2;
    CountingContext c1;
    // Mode 2 holds the objects and not the contexts, so c1 must stay at 0 releases throughout.
    MEditCandidateList list(2, 0);
    list.add(&e1, &c1);
    list.add(&e2, &c1);
    list.removeAt(0);
    EXPECT_EQ(e1.counts.releases, 1);
    EXPECT_EQ(c1.counts.releases, 0);
    // The later pair moves down to index 0, which makes index 1 the first one out of range below.
    EXPECT_EQ(list.getObject(0), &e2);
    list.removeAt(1);
    list.removeAt(-1);
    EXPECT_EQ(list.getCount(), 1) << "out of range removes nothing";
    EXPECT_FALSE(list.remove(&e1));
    EXPECT_TRUE(list.remove(&e2));
    EXPECT_EQ(e2.counts.releases, 1);
    EXPECT_TRUE(list.isEmpty());
}

TEST(CandidateListTest, GrowthSteps)
{
    CountingObject e;
    struct Row {
        int32_t capacity;
        int32_t initial;
        int32_t addsBeforeGrowth;
        // A capacity of 0 or less starts without room and gets 50 on the first add, then 100. A
        // positive one is taken as given and grows by 10, so 5 becomes 15 and 1 becomes 11.
        int32_t afterGrowth;
    } rows[] = {{0, 0, 50, 100}, {-3, 0, 50, 100}, {5, 5, 5, 15}, {1, 1, 1, 11}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.capacity);
        MEditCandidateList list(0, row.capacity);
        EXPECT_EQ(list.getCapacity(), row.initial);
        list.add(&e, nullptr);
        const int32_t first = row.initial > 0 ? row.initial : 50;
        EXPECT_EQ(list.getCapacity(), first);
        // Starts at 1 because one add was already made above; the list is exactly full afterwards.
        for (int32_t i = 1; i < row.addsBeforeGrowth; ++i)
            list.add(&e, nullptr);
        EXPECT_EQ(list.getCapacity(), first) << "full, not grown";
        list.add(&e, nullptr);
        EXPECT_EQ(list.getCapacity(), row.afterGrowth);
    }
}

TEST(CandidateListTest, TakeOverPassesTheReferences)
{
    CountingObject e1, e2;
    CountingContext c1;
    MEditCandidateList from(3, 0);
    from.add(&e1, &c1);
    from.add(&e2, &c1);
    // Mode 0 holds nothing, so the references that the mode 3 list had must be given back during
    // the move, or the differences below would not be 0.
    MEditCandidateList into(0, 0);
    into.takeOver(from);
    EXPECT_TRUE(from.isEmpty());
    ASSERT_EQ(into.getCount(), 2);
    EXPECT_EQ(into.getObject(0), &e1);
    EXPECT_EQ(into.getContext(1), &c1);
    EXPECT_EQ(e1.counts.retains - e1.counts.releases, 0);
    EXPECT_EQ(c1.counts.retains - c1.counts.releases, 0);

    // The other direction: the source held nothing, so the new list has to retain for itself. c1
    // stands in both pairs and is counted twice. The lists are declared after the counted objects
    // and so are destroyed before them.
    MEditCandidateList holding(3, 0);
    holding.takeOver(into);
    EXPECT_EQ(e1.counts.retains - e1.counts.releases, 1) << "the mode 3 list now holds them";
    EXPECT_EQ(c1.counts.retains - c1.counts.releases, 2);
}

TEST(CandidateListTest, CloneHoldsItsOwnReferences)
{
    CountingObject e1;
    CountingContext c1;
    MEditCandidateList list(3, 5);
    list.add(&e1, &c1);
    // The clone is a separate object that the caller releases; it keeps the count and the capacity
    // of 5.
    auto* copy = static_cast<MEditCandidateList*>(list.clone());
    EXPECT_EQ(copy->getCount(), 1);
    EXPECT_EQ(copy->getCapacity(), 5);
    // One retain from the list and one from its copy; releasing the copy gives back just the
    // second.
    EXPECT_EQ(e1.counts.retains, 2);
    copy->release();
    EXPECT_EQ(e1.counts.releases, 1);
}

TEST(CandidateListTest, AFailedAddTakesBackItsRetains)
{
    CountingObject e1;
    CountingContext c1;
    // Mode 3 makes both sides subject to retaining, so a missing release on either one would show
    // as a difference of 1.
    FullList list(3, 0);
    EXPECT_FALSE(list.add(&e1, &c1));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(e1.counts.retains - e1.counts.releases, 0);
    EXPECT_EQ(c1.counts.retains - c1.counts.releases, 0);
}

TEST(CandidateListTest, ReadsOutOfRangeAndNodes)
{
    registerTestEvents();
    auto* node = new MListNode("content");
    auto* other = new MListNode("other");
    TestEvent withNode;
    withNode.setNode(node);
    CountingObject plain;
    MEditCandidateList list(0, 0);
    list.add(&plain, nullptr);
    // The first entry is not an event, so containsNode has to pass over it to find the node at
    // index 1.
    list.add(&withNode, nullptr);
    // The valid indices are 0 and 1, so these are the nearest ones outside on either side.
    for (int32_t index : {-1, 2}) {
        const CmPair pair = list.getPair(index);
        EXPECT_EQ(pair.first, 0u);
        EXPECT_EQ(pair.second, 0u);
    }
    EXPECT_EQ(list.getObject(1), &withNode);
    EXPECT_TRUE(list.containsNode(node));
    EXPECT_FALSE(list.containsNode(other));
    EXPECT_FALSE(list.containsNode(nullptr));
    list.clear();
    // The event lives on the stack until the end of the test, so it lets go of the node before the
    // test gives up its own reference.
    withNode.setNode(nullptr);
    node->release();
    other->release();
}

}} // namespace
} // namespace lumetra::test
