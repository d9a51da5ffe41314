/*
 * Checks MArrayNode, which keeps its events in a sorted array and at the same time in a linked
 * list, and the MArrayAccessor through which events are inserted, sought, filtered and removed.
 * The fixture makes a new node for each test, and its `add` inserts through a short-lived write
 * accessor. The node owns the events it holds, while removing a single one hands its reference
 * back to the caller, so many tests count references. The later tests write nodes to a memory
 * stream or an attribute tree and read them back, including stored data that has to be refused.
 */
#include "model/MArrayNode.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/tests/TestEvents.h"

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// A test event that stores its start, so that a read node can be checked for order.
class StoredStartEvent : public TestEvent {
    LUMETRA_DECLARE_CLASS(StoredStartEvent, TestEvent)
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new StoredStartEvent(*this); }
    bool read(FArchive& archive) override
    {
        // Reads in the order `write` stored: the base part first, then the start as a double. If
        // either fails, the event keeps the start it had.
        double start = 0.0;
        if (!TestEvent::read(archive) || !archive.getStream()->readDouble(start))
            return false;
        setStart(start);
        return true;
    }
    bool write(FArchive& archive) override
    {
        return TestEvent::write(archive) && archive.getStream()->writeDouble(getStart());
    }
    // Does not call the base class, so the priority must be stored here as well. The highest
    // priority checked after loading from attributes depends on it.
    bool saveAttributes(FAttributes& attributes) override
    {
        attributes.setFloat("Start", getStart());
        attributes.setInt("Priority", getPriority());
        return true;
    }
    bool loadAttributes(FAttributes& attributes) override
    {
        double start = 0.0;
        attributes.getDouble("Start", start);
        setStart(start);
        setPriority(static_cast<int32_t>(attributes.getInt("Priority")));
        return true;
    }
    static void registerClass()
    {
        // `SetUp` calls this before each test, and the guard keeps the class from being registered
        // again.
        if (!typeNames.record)
            lumetra::registerClass<StoredStartEvent>(TestEvent::classRecord(), &createDefaultInstance<StoredStartEvent>);
    }
};

class ArrayNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        StoredStartEvent::registerClass();
        // The fixture holds one reference to the node. A test may release it and put a new node in
        // its place, and `TearDown` then releases that one.
        node = new MArrayNode("array");
    }
    void TearDown() override { node->release(); }

    // Returns a borrowed pointer: the reference from `new` now belongs to the node. A test that
    // needs the event after its removal or the node's end must retain it. The accessor goes at the
    // return, so its change is already flushed when the caller goes on.
    StoredStartEvent* add(double start, int32_t priority = 0)
    {
        auto* event = new StoredStartEvent(start);
        event->setPriority(priority);
        MArrayAccessor writer(node, MAccessor::kWrite);
        EXPECT_TRUE(writer.insert(event));
        return event;
    }
    std::vector<double> starts() const
    {
        std::vector<double> out;
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            out.push_back(node->getEvents().eventAt(i)->getStart());
        return out;
    }
    // Array and linked list hold the same events in the same order.
    void expectListMatchesArray() const
    {
        const MEventArray& events = node->getEvents();
        MEvent* linked = events.firstEvent();
        for (int32_t i = 0; i < events.getCount(); ++i, linked = linked->nextEvent()) {
            // Checked before the links are followed: an ASSERT leaves the helper on the first
            // mismatch, so a list that is too short is not followed through a null pointer.
            ASSERT_EQ(linked, events.eventAt(i)) << i;
            EXPECT_EQ(linked->previousEvent(), i > 0 ? events.eventAt(i - 1) : nullptr);
        }
        // The list has to end where the array does; a leftover link would show up here.
        EXPECT_EQ(linked, nullptr);
        EXPECT_EQ(events.lastEvent(), events.eventAt(events.getCount() - 1));
    }

    MArrayNode* node = nullptr;
};

TEST_F(ArrayNodeTest, EqualStartsKeepTheOrderTheyCameInInArrayAndList)
{
    // Inserted as 4, 2, 2, 0 and expected as 0, 2, 2, 4: the second 2 goes behind the first one,
    // not before it.
    StoredStartEvent* four = add(4);
    StoredStartEvent* twoA = add(2);
    StoredStartEvent* twoB = add(2);
    StoredStartEvent* zero = add(0);
    const std::vector<MEvent*> expected{zero, twoA, twoB, four};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(node->getEvents().eventAt(i), expected[size_t(i)]) << i;
    expectListMatchesArray();
    EXPECT_EQ(node->getEvents().getGrowthStep(), 10);
    // The array itself does not count references; releasing the events is the node's task.
    EXPECT_EQ(node->getEvents().getOwnershipMode(), CmContainer::kModeNone);
    EXPECT_EQ(four->getParentNode(), node);
    // An event already held (or linked elsewhere) is refused: linking it twice would break
    // the list.
    MArrayAccessor writer(node, MAccessor::kWrite);
    EXPECT_FALSE(writer.insert(twoA));
    EXPECT_EQ(node->getEventCount(), 4);
    expectListMatchesArray();
}

TEST_F(ArrayNodeTest, GrowsInStepsOfTenAndPrioritiesCountUp)
{
    EXPECT_EQ(node->getHighestPriority(), 0);
    // Every call hands out the highest priority plus one and records it as the new highest. Adding
    // an event with 7 lifts the mark to 7, so the next call gives 8.
    EXPECT_EQ(node->nextPriority(), 1);
    EXPECT_EQ(node->nextPriority(), 2);
    EXPECT_EQ(node->nextPriority(), 3);
    add(1.0, 7);
    EXPECT_EQ(node->nextPriority(), 8);
    EXPECT_EQ(node->getEvents().getSize(), 10);
    // Ten more make eleven events, one more than the first ten places, so the array grows once, to
    // 20.
    for (int i = 0; i < 10; ++i)
        add(i);
    EXPECT_EQ(node->getEvents().getSize(), 20);
    expectListMatchesArray();
}

TEST_F(ArrayNodeTest, AnEmptyNodeIsDoneAtEveryStep)
{
    MArrayAccessor reader(node, MAccessor::kRead);
    EXPECT_TRUE(reader.isDone());
    EXPECT_EQ(reader.getPosition(), -1);
    reader.first();
    EXPECT_TRUE(reader.isDone());
    reader.last();
    // On an empty node `last` lands on 0 and not on -1, so a position of 0 or more does not prove
    // that there is an event; `isDone` or `current` has to be asked.
    EXPECT_EQ(reader.getPosition(), 0);
    EXPECT_TRUE(reader.isDone());
    EXPECT_EQ(reader.next(), nullptr);
    EXPECT_EQ(reader.previous(), nullptr);
    EXPECT_EQ(reader.current(), nullptr);
    reader.seekTime(5.0);
    EXPECT_EQ(reader.current(), nullptr);
    EXPECT_EQ(reader.findNearest(5.0), nullptr);
}

TEST_F(ArrayNodeTest, SeekTimeFindsTheEventInForce)
{
    struct Case {
        std::vector<double> starts;
        double t;
        int32_t expected; // index of the event made current
    };
    // The event in force is the last one that starts at or before t, so 6.5 over 0 to 9 gives
    // index 6. A time before the first event gives index 0. In a run of equal starts an exact hit
    // gives the first of the run, and a later time the last: over 0, 2, 2, 4 the time 2.0 gives 1
    // and 3.0 gives 2.
    const Case cases[] = {
        {{0, 2, 4}, 2.0, 1}, {{0, 2, 4}, 3.0, 1},  {{0, 2, 4}, 5.0, 2},     {{0, 2, 4}, -1.0, 0},
        {{0, 2, 2, 4}, 2.0, 1}, {{0, 2, 2, 4}, 3.0, 2}, {{10}, -100.0, 0}, {{10}, 1e9, 0},
        // Two events: the accessor's stepping rule.
        {{2, 4}, 3.0, 0}, {{2, 4}, 4.0, 1}, {{2, 4}, 9.0, 1}, {{2, 4}, 1.0, 0},
        // Many events, the binary search through the array.
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 6.5, 6}, {{0, 1, 2, 3, 3, 3, 3, 7, 8, 9}, 3.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t " << c.t << " over " << c.starts.size());
        // Starts each case with an empty node. The member is replaced, so `TearDown` releases the
        // node of the last case.
        node->release();
        node = new MArrayNode;
        for (double start : c.starts)
            add(start);
        MArrayAccessor reader(node, MAccessor::kRead);
        reader.seekTime(c.t);
        EXPECT_EQ(reader.getPosition(), c.expected);
        // From another position the answer is the same.
        reader.last();
        reader.seekTime(c.t);
        EXPECT_EQ(reader.getPosition(), c.expected);
    }
}

TEST_F(ArrayNodeTest, NearestTiesGoToTheEarlierEvent)
{
    // The midpoint between 2 and 4 is 3.0, where both are 1 away and the earlier one wins. Times
    // outside the range go to the event at that end.
    StoredStartEvent* two = add(2);
    StoredStartEvent* four = add(4);
    MArrayAccessor reader(node, MAccessor::kRead);
    EXPECT_EQ(reader.findNearest(2.9), two);
    EXPECT_EQ(reader.findNearest(3.0), two);
    EXPECT_EQ(reader.findNearest(3.1), four);
    EXPECT_EQ(reader.findNearest(-7.0), two);
    EXPECT_EQ(reader.findNearest(70.0), four);
}

TEST_F(ArrayNodeTest, ContainsComparesStartsFromThreeEvents)
{
    add(0);
    add(2);
    // Never inserted, it just shares its start with the second event. `contains` therefore changes
    // its answer with the third event, while `indexOf` stays at -1; a caller that needs this very
    // event must use `indexOf`.
    StoredStartEvent outsider(2.0);
    MArrayAccessor reader(node, MAccessor::kRead);
    EXPECT_FALSE(reader.contains(&outsider)) << "two events: only the very event";
    EXPECT_EQ(reader.indexOf(&outsider), -1);
    add(4);
    EXPECT_TRUE(reader.contains(&outsider)) << "three events: equal starts count";
    EXPECT_EQ(reader.indexOf(&outsider), -1) << "indexOf is by identity";
}

TEST_F(ArrayNodeTest, IndexOfFindsTheVeryEventInARunOfEqualStarts)
{
    std::vector<StoredStartEvent*> events;
    // The five events at 3.0 take the indices 2 to 6. A search by start alone can land on any of
    // them, so the pointer must be compared across the run to get the right index.
    for (double start : {0.0, 1.0, 3.0, 3.0, 3.0, 3.0, 3.0, 5.0, 9.0})
        events.push_back(add(start));
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(node->indexOf(events[i]), int32_t(i));
    StoredStartEvent stranger(3.0);
    EXPECT_EQ(node->indexOf(&stranger), -1);
    MArrayAccessor writer(node, MAccessor::kWrite);
    EXPECT_FALSE(writer.remove(&stranger)) << "not held, though another event has its start";
    EXPECT_EQ(node->getEventCount(), 9);
}

TEST_F(ArrayNodeTest, RemovalHandsTheEventBackAndKeepsThePosition)
{
    StoredStartEvent* a = add(0);
    StoredStartEvent* b = add(1);
    StoredStartEvent* c = add(2);
    node->didChange();
    {
        MArrayAccessor writer(node, MAccessor::kWrite);
        writer.setPosition(1);
        ASSERT_TRUE(writer.removeCurrent());
        // The position stays at 1 while the array closes the gap, so `c`, formerly at index 2,
        // moves under it. A loop that removes must not step on after a removal, or it would skip
        // an event.
        EXPECT_EQ(writer.current(), c) << "the event that followed is current";
        EXPECT_EQ(b->getParentNode(), nullptr);
        EXPECT_EQ(b->getRetainCount(), 1) << "not released: the caller has it";
        double start, end;
        // A removal through the accessor records the range of time it touched, which removing
        // through the node itself does not.
        EXPECT_TRUE(node->getChangedRange(start, end));
        EXPECT_TRUE(node->getChangeFlags() & MDataNode::kChangedEvents);
        // Two events are left, at 0 and 1, so position 2 is one past the end and nothing is
        // removed.
        writer.setPosition(2);
        EXPECT_FALSE(writer.removeCurrent()) << "nothing past the last";
    }
    // Ends the reference that the removal handed back.
    b->release();
    expectListMatchesArray();
    EXPECT_EQ(node->getEvents().firstEvent(), a);
}

TEST_F(ArrayNodeTest, NodeInsertAndRemoveRecordNoRange)
{
    auto* event = new StoredStartEvent(3.0);
    // Changes made directly on the node set the flag for changed events but no range. Code that
    // needs to know which time span changed has to go through an accessor.
    ASSERT_TRUE(node->insertEvent(event));
    double start, end;
    EXPECT_FALSE(node->getChangedRange(start, end));
    EXPECT_TRUE(node->getChangeFlags() & MDataNode::kChangedEvents);
    EXPECT_TRUE(node->removeEvent(event));
    // The event is no longer held, so the second removal is refused and must not touch it.
    EXPECT_FALSE(node->removeEvent(event));
    EXPECT_FALSE(node->getChangedRange(start, end));
    // The removal gave the reference back, and it is the last one.
    event->release();
}

TEST_F(ArrayNodeTest, RemoveAllReleasesWhatTheFilterAccepts)
{
    // Accepts the events it was given by pointer, so its answer does not shift when the removal
    // changes the indices.
    class OddIndices : public MEventFilter {
    public:
        explicit OddIndices(std::vector<MEvent*> odd) : odd_(std::move(odd)) {}
        bool accept(MEvent* event) override { return std::find(odd_.begin(), odd_.end(), event) != odd_.end(); }

    private:
        std::vector<MEvent*> odd_;
    };
    std::vector<StoredStartEvent*> events;
    for (int i = 0; i < 5; ++i)
        events.push_back(add(i));
    // Each event now has two references, the node's and the test's. A count of 1 after a removal
    // shows that the node released it exactly once.
    for (StoredStartEvent* event : events)
        event->retain(); // the test watches them go
    {
        // Declared before the accessor, which keeps a pointer to it, so the filter outlives its
        // use.
        OddIndices odd({events[1], events[3]});
        MArrayAccessor writer(node, MAccessor::kWrite);
        writer.setFilter(&odd);
        // With a filter set, the accessor counts and indexes accepted events alone: `at(1)` is the
        // second accepted one, which is the fourth in the array.
        EXPECT_EQ(writer.count(), 2);
        EXPECT_EQ(writer.at(1), events[3]);
        EXPECT_EQ(writer.indexOf(events[3]), 1);
        // One accepted event, `events[1]`, lies up to `events[2]`, and 1 - 1 = 0. That is also the
        // index of `events[1]`, so a result of 0 or more does not show that the filter accepts the
        // event asked for.
        EXPECT_EQ(writer.indexOf(events[2]), 0) << "accepted events up to it, less one";
        EXPECT_TRUE(writer.removeAll());
    }
    EXPECT_EQ(starts(), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(events[1]->getRetainCount(), 1) << "released once";
    EXPECT_EQ(events[3]->getRetainCount(), 1);
    {
        MArrayAccessor writer(node, MAccessor::kWrite);
        // Without a filter all events go, here the three that the filter left.
        EXPECT_TRUE(writer.removeAll());
    }
    EXPECT_EQ(node->getEventCount(), 0);
    for (StoredStartEvent* event : events) {
        EXPECT_EQ(event->getRetainCount(), 1);
        event->release();
    }
}

TEST_F(ArrayNodeTest, DestroyingTheNodeReleasesEveryEventOnce)
{
    StoredStartEvent* event = add(1);
    // Keeps the event readable after the node is gone. The node must also clear the event's
    // parent, or it would point to freed memory.
    event->retain();
    node->release();
    // Gives `TearDown` a node to release.
    node = new MArrayNode;
    EXPECT_EQ(event->getRetainCount(), 1);
    EXPECT_EQ(event->getParentNode(), nullptr);
    event->release();
}

TEST_F(ArrayNodeTest, AWriteAccessorFlushesItsChangeWhenItGoes)
{
    // An unattached root takes no deferred change: the node drops a flushed one at once.
    MRoot root(nullptr, "root");
    node->setRoot(&root);
    {
        MArrayAccessor writer(node, MAccessor::kWrite);
        writer.insert(new StoredStartEvent(1.0));
        writer.insert(new StoredStartEvent(2.0));
        // Both insertions belong to one pending change, which is handed on when the accessor is
        // destroyed at the end of this block.
        EXPECT_TRUE(node->isModified()) << "pending while the accessor lives";
    }
    EXPECT_FALSE(node->isModified()) << "flushed when it went";
    {
        MArrayAccessor reader(node, MAccessor::kRead);
        // The change was dropped, not the events: both are still in the node.
        EXPECT_EQ(reader.count(), 2);
    }
    // The root lives on the stack and goes before `TearDown` releases the node, so the node must
    // let go of it here.
    node->setRoot(nullptr);
}

TEST_F(ArrayNodeTest, ReadNodesHoldTheirEventsSortedAndOwned)
{
    // Stored out of order (a damaged or foreign file): the node sorts them stably.
    const double stored[] = {5.0, 1.0, 3.0, 1.0};
    const int32_t priorities[] = {2, -9, 4, 1};
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        FByteStream* bytes = out.getStream();
        MArrayNode plain("stored");
        // Writes the base part, the count and the events by hand. A filled node would have sorted
        // its events on insertion and could not put them into the stream in this order.
        ASSERT_TRUE(plain.MDataNode::write(out));
        ASSERT_TRUE(bytes->writeLong(4));
        // Alive until the last is written: the archive knows what it wrote by address, and a
        // freed event's address given to the next would make that one a reference to the first.
        std::vector<StoredStartEvent*> written;
        for (int i = 0; i < 4; ++i) {
            auto* event = new StoredStartEvent(stored[i]);
            written.push_back(event);
            event->setPriority(priorities[i]);
            EXPECT_TRUE(out.writeObject(event, true));
        }
        for (StoredStartEvent* event : written)
            event->release();
    }
    stream.rewind();
    auto* read = new MArrayNode;
    {
        FBinaryArchive in(&stream, false);
        ASSERT_TRUE(read->read(in));
    }
    std::vector<double> order;
    std::vector<int32_t> readPriorities;
    for (int32_t i = 0; i < read->getEventCount(); ++i) {
        MEvent* event = read->getEvents().eventAt(i);
        order.push_back(event->getStart());
        readPriorities.push_back(event->getPriority());
        EXPECT_EQ(event->getParentNode(), read);
    }
    // Stored as 5, 1, 3, 1 with the priorities 2, -9, 4, 1. The two events at 1.0 keep their
    // order, so -9 comes before 1.
    EXPECT_EQ(order, (std::vector<double>{1.0, 1.0, 3.0, 5.0}));
    EXPECT_EQ(readPriorities, (std::vector<int32_t>{-9, 1, 4, 2})) << "equal starts keep their stored order";
    // The mark is recomputed from the events read, by absolute value: -9 counts as 9 and beats 4.
    EXPECT_EQ(read->getHighestPriority(), 9) << "the largest magnitude";

    // Written and read again, through the archive and through attributes.
    FMemoryStream again;
    {
        FBinaryArchive out(&again, true);
        ASSERT_TRUE(out.writeObject(read, true));
    }
    again.rewind();
    {
        FBinaryArchive in(&again, false);
        CmObject* back = in.readObject("MArrayNode", true);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(static_cast<MArrayNode*>(back)->getEventCount(), 4);
        back->release();
    }
    auto* tree = new FAttributes;
    ASSERT_TRUE(read->saveAttributes(*tree));
    auto* loaded = new MArrayNode;
    ASSERT_TRUE(loaded->loadAttributes(*tree));
    ASSERT_EQ(loaded->getEventCount(), 4);
    EXPECT_EQ(loaded->getEvents().eventAt(3)->getStart(), 5.0);
    EXPECT_EQ(loaded->getHighestPriority(), 9);
    // A loaded event must point to the node that now holds it, not to the one it was saved from.
    EXPECT_EQ(loaded->getEvents().eventAt(0)->getParentNode(), loaded);
    loaded->release();
    tree->release();
    read->release();
}

TEST_F(ArrayNodeTest, AStoredNodeThatShowsItselfIsRefused)
{
    // The array node's event shows the array node again: directly, through a list node,
    // or through another array node; a node shown twice without a loop is kept.
    const auto makeNode = [](bool array, const char* name) -> MDataNode* {
        if (array)
            return new MArrayNode(name);
        return new MListNode(name);
    };
    struct Case {
        const char* name;
        // Number of nodes in the loop: 1 when the outer node's event shows the outer node, 2 when
        // an inner node lies between.
        int depth; // 0: no loop
        bool innerArray;
    } cases[] = {{"itself", 1, true}, {"through a list node", 2, false}, {"through an array node", 2, true},
                 {"no loop", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* outer = new MArrayNode("outer");
        MDataNode* inner = c.depth == 2 ? makeNode(c.innerArray, "inner") : nullptr;
        auto* shared = new MArrayNode("shared");
        auto* first = new TestEvent(0.0);
        // The first event shows the inner node if there is one, the outer node itself for depth 1,
        // and otherwise `shared`. With depth 0 both events show `shared`, the repeated node
        // without a loop that must be accepted.
        first->setNode(inner ? inner : c.depth == 1 ? static_cast<MDataNode*>(outer) : shared);
        outer->addEvent(first);
        auto* second = new TestEvent(1.0);
        second->setNode(shared);
        outer->addEvent(second);
        TestEvent* back = nullptr;
        if (inner) {
            back = new TestEvent(2.0);
            // Closes the loop of depth 2: outer, `first`, inner, `back` and outer again.
            back->setNode(outer);
            inner->addEvent(back);
            // From here on `first` keeps the inner node alive.
            inner->release();
        }
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            // Writing a loop succeeds, so the refusal has to come from reading.
            ASSERT_TRUE(archive.writeSharedObject(outer));
        }
        // Breaks the loops made here.
        if (back)
            back->setNode(nullptr);
        if (c.depth == 1)
            first->setNode(nullptr);
        outer->release();
        shared->release();
        stream->rewind();
        {
            FBinaryArchive archive(stream, false);
            CmObject* read = archive.readSharedObject("MArrayNode");
            if (c.depth == 0) {
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(static_cast<MArrayNode*>(read)->getEventCount(), 2);
                read->release();
            } else {
                // The whole read fails with null; no partly read node is handed out.
                EXPECT_EQ(read, nullptr);
            }
        }
        stream->release();
    }
}

TEST_F(ArrayNodeTest, AStoredCountBeyondTheBytesIsRefused)
{
    struct Case {
        int32_t count;
        bool ok;
    };
    // No events follow the count in any case. 0 is therefore valid, -1 is not a count, and 1 << 30
    // = 1073741824 asks for far more events than the stream has bytes.
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1 << 30, false}}) {
        SCOPED_TRACE(c.count);
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            MArrayNode plain;
            ASSERT_TRUE(plain.MDataNode::write(out));
            ASSERT_TRUE(out.getStream()->writeLong(c.count));
        }
        stream.rewind();
        MArrayNode read;
        FBinaryArchive in(&stream, false);
        EXPECT_EQ(read.read(in), c.ok);
        EXPECT_EQ(read.getEventCount(), 0);
        // The count must be checked before the array is sized, or a few stored bytes could ask for
        // memory for a billion events.
        EXPECT_EQ(read.getEvents().getSize(), 0) << "the count sized nothing";
    }
}

TEST_F(ArrayNodeTest, CopiesCloneEveryEvent)
{
    add(1, 3);
    add(2);
    auto* copy = static_cast<MArrayNode*>(node->clone());
    ASSERT_EQ(copy->getEventCount(), 2);
    // The copy has events of its own whose parent is the copy, so releasing or changing one node
    // leaves the other as it was. The highest priority, 3 here, is carried over too.
    EXPECT_NE(copy->getEvents().eventAt(0), node->getEvents().eventAt(0));
    EXPECT_EQ(copy->getEvents().eventAt(0)->getParentNode(), copy);
    EXPECT_EQ(copy->getHighestPriority(), 3);
    copy->release();
}

}} // namespace
} // namespace lumetra
