// Data nodes, list nodes and their accessors: change collection and user counts, the
// position index, the time searches, filters, and the deferred change of write accessors.
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/tests/TestEvents.h"

#include "foundation/messaging/FDependencies.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "model/MEventOperations.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;
using test::TestTrackEvent;

// The tests share one fixture; googletest builds a fresh one per test, so SetUp runs again before
// each body. A list takes over the creator's reference to an event put into it, so bodies release
// an event only after taking it back out, and release nodes and accessors made on the heap.
class ListNodeTest : public ::testing::Test {
protected:
    void SetUp() override { test::registerTestEvents(); }

    // A node with events at the given starts.
    static MListNode* nodeWith(const std::vector<double>& starts, bool keepIndex = true)
    {
        // The caller receives the node with its first reference and must release it; the events
        // need no release here because the node now holds them.
        auto* node = new MListNode("list", keepIndex);
        for (double s : starts)
            node->addEvent(new TestEvent(s, 1.0));
        return node;
    }
};

// A dependent that records how often it was notified and with which hint. It overwrites the hint
// on each call, so a test that cares about one notification checks calls as well.
class Counter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override
    {
        ++calls;
        lastHint = hint;
    }
    int calls = 0;
    int32_t lastHint = 0;
};

// An untouched range reads as start 9e15 and end 0.0, values that any ordinary start lies below
// and any positive end lies above, so a merge by minimum and maximum takes over the first real
// range.
TEST_F(ListNodeTest, ChangedRangeStartsEmptyAndMerges)
{
    MDataNode node("n");
    double a, b;
    EXPECT_FALSE(node.isModified());
    EXPECT_FALSE(node.getChangedRange(a, b));
    EXPECT_EQ(a, 9e15);
    EXPECT_EQ(b, 0.0);
    // With false as the last argument the range still counts as a modification, but no change flag
    // is raised; the later calls with true raise kChangedRange.
    node.extendChangedRange(3.0, 3.0, false);
    EXPECT_TRUE(node.isModified());
    EXPECT_FALSE(node.hasChangeFlags());
    node.extendChangedRange(5.0, 8.0, true);
    node.extendChangedRange(1.0, 2.0, true);
    // The three ranges merge to their outer bounds: the start is the least of 3, 5 and 1, the end
    // the greatest of 3, 8 and 2, whatever order they came in.
    EXPECT_TRUE(node.getChangedRange(a, b));
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 8.0);
    EXPECT_EQ(node.getChangeFlags(), MDataNode::kChangedRange);
    // didChange closes the collection: the range and the flags are both cleared, so the next edit
    // starts from nothing.
    node.didChange();
    EXPECT_FALSE(node.isModified());
    EXPECT_EQ(node.getChangeFlags(), 0u);
}

TEST_F(ListNodeTest, NameChangesOnlyWhenDifferent)
{
    MRoot root(nullptr, "root");
    // A new root is unattached and takes no changes. Clearing the flag by hand lets the updater
    // accept them; without it the pending count below would stay 0 for the second name too.
    root.setFlag(MRoot::kUnattached, false);
    MDataNode node("same");
    node.setRoot(&root);
    // Setting the name the node already has must neither raise a flag nor queue an update; the
    // same call with a new name does both.
    node.setName("same");
    EXPECT_EQ(node.getChangeFlags(), 0u);
    EXPECT_EQ(root.getUpdater()->getPendingCount(), 0);
    node.setName("other");
    EXPECT_EQ(node.getChangeFlags(), MDataNode::kChangedName);
    EXPECT_EQ(root.getUpdater()->getPendingCount(), 1);
    // The node is taken off the root while both stack objects still exist.
    node.setRoot(nullptr);
}

TEST_F(ListNodeTest, UserCountsDescendThroughTheTree)
{
    // part shows inner twice; part itself is placed three times.
    MRoot root(nullptr, "root");
    root.setFlag(MRoot::kUnattached, false);
    // The tree is part with two events, both showing inner. One placement of part therefore counts
    // twice for inner.
    auto* inner = new MListNode("inner");
    auto* part = new MListNode("part");
    for (double s : {0.0, 4.0}) {
        auto* e = new TestEvent(s);
        e->setNode(inner);
        part->addEvent(e);
    }
    // The two events keep inner alive from here on; the pointer stays usable as long as part holds
    // those events.
    inner->release();
    part->setRoot(&root);
    // A null user stands for a single placement, so three calls give part 3 and inner 3 times 2,
    // which is 6.
    for (int i = 0; i < 3; ++i)
        part->addUser(nullptr);
    EXPECT_EQ(part->getUserCount(), 3);
    EXPECT_EQ(inner->getUserCount(), 6);
    EXPECT_NE(inner->getChangeFlags() & MDataNode::kChangedUsers, 0u);

    // A node whose count is 3 adds 3, and so does every node below.
    MListNode outer("outer");
    for (int i = 0; i < 3; ++i)
        outer.addUser(nullptr);
    // outer counts 3 itself, so part goes from 3 to 6 and inner, shown twice, from 6 to 12.
    // removeUser takes the same 3 off again, and does so while outer still has that count.
    part->addUser(&outer);
    EXPECT_EQ(part->getUserCount(), 6);
    EXPECT_EQ(inner->getUserCount(), 12);
    part->removeUser(&outer);
    EXPECT_EQ(inner->getUserCount(), 6);
    part->setRoot(nullptr);
    part->release();
}

// Setting a root walks down through the events to the nodes they show. A node in musical time
// gives up its own tempo and signature maps for the root's, while a node in samples keeps its
// rate.
TEST_F(ListNodeTest, RootsPropagateAndMusicalNodesTakeTheRootsMaps)
{
    MRoot root(nullptr, "root");
    auto* part = new MListNode("part");
    auto* musical = new MListNode("musical");
    auto* ownTempo = new MTempoTrackEvent(60.0f);
    auto* ownSignature = new MSignatureTrackEvent(3, 4);
    // The domain keeps the two maps alive, so the creator's references can be dropped straight
    // after. They differ from the root's maps as objects, which is what the pointer comparisons
    // further down rely on.
    musical->setDomain(TTimeDomain(ownTempo, ownSignature));
    ownTempo->release();
    ownSignature->release();
    auto* child = new TestEvent(1.0);
    child->setNode(musical);
    musical->release();
    part->addEvent(child);
    auto* samples = new MListNode("samples");
    samples->setDomain(TTimeDomain(kDomainSamples, 48000.0));
    auto* second = new TestEvent(2.0);
    second->setNode(samples);
    samples->release();
    part->addEvent(second);

    // A change is left pending on purpose, to show that moving to a new root discards it.
    part->extendChangedRange(0.0, 1.0, true);
    part->setRoot(&root);
    EXPECT_FALSE(part->isModified()) << "a new root starts with no pending change";
    EXPECT_EQ(musical->getRoot(), &root);
    EXPECT_EQ(musical->getDomain().getTempoMap(), root.getTempoMap());
    EXPECT_EQ(musical->getDomain().getSignatureMap(), root.getSignatureMap());
    EXPECT_EQ(samples->getDomain().getPeriod(), 1.0 / 48000.0);
    // The same root again changes nothing, not even the pending change.
    part->extendChangedRange(0.0, 1.0, true);
    // Setting the root the node already has returns without the reset that a new root brings, so
    // the change made just before survives.
    part->setRoot(&root);
    EXPECT_TRUE(part->isModified());
    part->setRoot(nullptr);
    part->release();
}

TEST_F(ListNodeTest, PositionIndexAtTheLimit)
{
    // Builds the expected index: the positions 0, 16, 32 and so on below the count. For 201 events
    // that is 0 to 192, 13 entries; for 401 it is 0 to 400, 26 entries.
    const auto everySixteenth = [](int below) {
        std::vector<int> entries;
        for (int i = 0; i < below; i += MListNode::kIndexSpacing)
            entries.push_back(i);
        return entries;
    };
    // An index is made only for more than 200 events, and only if the node was created to keep
    // one. The cases stand on both sides of that limit.
    struct Case {
        int count;
        bool keep;
        std::vector<int> entries;
    } cases[] = {
        {199, true, {}}, {200, true, {}}, {201, true, everySixteenth(201)}, {401, true, everySixteenth(401)},
        {201, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> starts;
        // Start and position are the same number here, so an index entry can be checked by its
        // start alone.
        for (int i = 0; i < c.count; ++i)
            starts.push_back(i);
        MListNode* node = nodeWith(starts, c.keep);
        // Inserts keep an index current by themselves, so the flag is raised by hand to make
        // rebuildIndex lay it out afresh. The flag must clear even where the list is too short to
        // get an index.
        node->setStateFlags(MDataNode::kIndexStale, true);
        node->rebuildIndex();
        EXPECT_EQ(node->getStateFlags() & MDataNode::kIndexStale, 0u);
        std::vector<int> entries;
        for (MEvent* e : node->getIndex())
            entries.push_back(int(e->getStart()));
        EXPECT_EQ(entries, c.entries) << c.count;
        node->release();
    }
}

// A batch goes in as the same events added one by one would: ascending runs appended, an
// earlier start placed by its start, equal starts in their order, and the index (around its
// threshold and past it) as a node kept event by event has it. An event already in a list
// stays out.
TEST_F(ListNodeTest, ABatchGoesInAsItsEventsAddedOneByOne)
{
    for (int count : {199, 200, 201, 3000}) {
        SCOPED_TRACE(count);
        // Seeding with the count gives each size its own sequence and the same one on every run,
        // so a failure can be repeated.
        std::mt19937 random{uint32_t(count)};
        auto* batched = new MListNode("batched");
        auto* single = new MListNode("single");
        // Two events in place already, one of them later than most of the batch.
        for (MListNode* node : {batched, single})
            for (double start : {5.0, 50.0}) {
                auto* event = new TestEvent(start, 1.0);
                // Priority -1 marks the two events that were there first; batch events carry their
                // position from 0 up, so the mark cannot be confused with one of them.
                event->setPriority(-1);
                node->addEvent(event);
            }
        std::vector<MEvent*> batch;
        double start = 0.0;
        for (int i = 0; i < count; ++i) {
            // Mostly ascending, some equal, a few earlier.
            const uint32_t pick = random() % 10;
            // Out of ten picks, one repeats the start, one steps back 7.5 but not below 0, and
            // eight step on by 0.25. From 10.0 that gives 10.0, 2.5 or 10.25, so ascending runs
            // are broken often enough to test the placing by start.
            start = pick == 0 ? start : pick == 1 ? std::max(0.0, start - 7.5) : start + 0.25;
            // Two separate events with the same start and priority are made, one per node, since
            // an event belongs to one list at a time.
            for (MListNode* node : {batched, single}) {
                auto* event = new TestEvent(start, 1.0);
                event->setPriority(i);
                if (node == single)
                    node->addEvent(event);
                else
                    batch.push_back(event);
            }
        }
        // This event already sits in the other node's list. It is offered with the batch, and
        // addEvents must return count, not count + 1, and leave it where it is.
        MEvent* taken = single->getEventList().firstEvent();
        batch.push_back(taken);
        EXPECT_EQ(batched->addEvents(batch), count) << "the event of another list stays out";
        ASSERT_EQ(batched->getEventCount(), single->getEventCount());
        // The two lists hold different objects, so they are compared by start and priority. The
        // priority tells events of equal start apart, which a comparison of starts alone would
        // miss.
        std::vector<std::pair<double, int32_t>> got, wanted;
        for (MEvent* e = batched->getEventList().firstEvent(); e; e = e->nextEvent()) {
            got.emplace_back(e->getStart(), e->getPriority());
            EXPECT_EQ(e->getParentNode(), batched);
        }
        for (MEvent* e = single->getEventList().firstEvent(); e; e = e->nextEvent())
            wanted.emplace_back(e->getStart(), e->getPriority());
        EXPECT_EQ(got, wanted);
        MAccessor* reader = batched->createAccessor(MAccessor::kRead);
        // The times cover the very beginning, an event placed beforehand, both sides of 50.0, and
        // the last batch start with a time beyond it.
        for (double t : {0.0, 5.0, 49.9, 50.0, start, start + 1.0}) {
            reader->seekTime(t);
            // The expected answer comes from a plain walk: the last event not later than t, or the
            // first event if all are later. Only starts are compared, because a seek may stop on
            // another event with the same start.
            MEvent* lastNotLater = nullptr;
            for (MEvent* e = batched->getEventList().firstEvent(); e && !(e->getStart() > t); e = e->nextEvent())
                lastNotLater = e;
            ASSERT_TRUE(reader->current());
            EXPECT_EQ(reader->current()->getStart(),
                      (lastNotLater ? lastNotLater : batched->getEventList().firstEvent())->getStart())
                << t;
        }
        // The seeks made the index again, as the kept one.
        single->rebuildIndex();
        // Both indexes are turned into start and priority pairs, so equal lists must also have
        // their index entries at the same places.
        std::vector<std::pair<double, int32_t>> batchedIndex, singleIndex;
        for (MEvent* e : batched->getIndex())
            batchedIndex.emplace_back(e->getStart(), e->getPriority());
        for (MEvent* e : single->getIndex())
            singleIndex.emplace_back(e->getStart(), e->getPriority());
        EXPECT_EQ(batchedIndex, singleIndex);
        reader->release();
        batched->release();
        single->release();
    }
}

TEST_F(ListNodeTest, InsertsThroughTheIndexKeepStartOrderAndArrivalOrderOfEqualStarts)
{
    // Around the index's threshold and well past it; a quarter of the starts repeat, and
    // removals take out index entries between the inserts.
    for (int count : {199, 200, 201, 3000}) {
        SCOPED_TRACE(count);
        std::mt19937 random{uint32_t(count)};
        auto* node = new MListNode("list");
        std::vector<TestEvent*> events;
        for (int i = 0; i < count; ++i) {
            // About one start in four is copied from an event still in the list; the others are
            // tenths from 0.0 to 9999.9. The emptiness test comes before the second modulo, which
            // would otherwise divide by zero.
            const double start = random() % 4 == 0 && !events.empty() ? events[random() % events.size()]->getStart()
                                                                      : double(random() % 100000) / 10.0;
            auto* event = new TestEvent(start, 1.0);
            event->setPriority(i); // the arrival order
            events.push_back(event);
            ASSERT_TRUE(node->addEvent(event));
            // Every 97th insert is followed by a removal, first after i = 96. With 3000 inserts
            // that makes 30 removals.
            if (i % 97 == 96) {
                // The list's own index entries are among what goes.
                const std::vector<MEvent*> index = node->getIndex();
                // Below the threshold there is no index to choose from, so the first event goes
                // instead.
                MEvent* gone = !index.empty() ? index[random() % index.size()] : node->getEvent(0);
                MAccessor* writer = node->createAccessor(MAccessor::kWrite);
                ASSERT_TRUE(writer->remove(gone));
                writer->release();
                // The event leaves the vector before it is released: later inserts read the start
                // of a randomly chosen entry and must not reach one that is gone.
                events.erase(std::find(events.begin(), events.end(), gone));
                gone->release();
            }
        }
        ASSERT_EQ(node->getEventCount(), int32_t(events.size()));
        // The kept index still names members in list order, the first event first, and
        // seeks through it land where a walk from the start lands.
        const std::vector<MEvent*> index = node->getIndex();
        if (!index.empty()) {
            ASSERT_EQ(index.front(), node->getEventList().firstEvent());
            size_t entry = 0;
            // Walks list and index side by side, stepping to the next entry only when the current
            // member is that entry. All entries are used up only if each is a member and they
            // stand in list order; a foreign or misplaced entry stops the count short.
            for (MEvent* e = node->getEventList().firstEvent(); e && entry < index.size(); e = e->nextEvent())
                entry += e == index[entry] ? 1 : 0;
            EXPECT_EQ(entry, index.size()) << "an entry is not a member, or out of order";
        }
        MAccessor* reader = node->createAccessor(MAccessor::kRead);
        for (int probe = 0; probe < 50; ++probe) {
            // Probe times are drawn from the same span as the starts, so some fall before the
            // first event or after the last one, where the seek stays on the end event.
            const double t = double(random() % 100000) / 10.0;
            reader->seekTime(t);
            MEvent* lastNotLater = nullptr;
            for (MEvent* e = node->getEventList().firstEvent(); e && !(e->getStart() > t); e = e->nextEvent())
                lastNotLater = e;
            ASSERT_TRUE(reader->current());
            EXPECT_EQ(reader->current()->getStart(), lastNotLater ? lastNotLater->getStart()
                                                                  : node->getEventList().firstEvent()->getStart())
                << t;
        }
        reader->release();
        const MEvent* previous = nullptr;
        // previous is updated in the loop header, so it also moves on when the first event is
        // skipped by continue.
        for (MEvent* e = node->getEventList().firstEvent(); e; previous = e, e = e->nextEvent()) {
            if (!previous)
                continue;
            ASSERT_LE(previous->getStart(), e->getStart());
            // Priorities were given in arrival order, so among equal starts they must rise
            // strictly from one event to the next.
            if (previous->getStart() == e->getStart()) {
                ASSERT_LT(previous->getPriority(), e->getPriority()) << "equal starts keep their arrival order";
            }
        }
        node->release();
    }
}

// setStart on a member does not move it in the list and does not tell the index. The test shows
// that inserts, seeks and removals still come out right while the list order holds, and then that
// a single member out of order does not mislead its neighbours.
TEST_F(ListNodeTest, StartsChangedInPlaceInOrderLeaveInsertsAndSeeksRight)
{
    // 600 events one apart; the back half then moves 1,000 later where it lies (as a run
    // moves), so the starts the index last saw are wrong for its back entries.
    auto* node = new MListNode("list");
    std::vector<TestEvent*> events;
    for (int i = 0; i < 600; ++i) {
        events.push_back(new TestEvent(double(i), 0.5));
        ASSERT_TRUE(node->addEvent(events.back()));
    }
    // The index must exist already, made by the inserts alone, or the moves below would have
    // nothing outdated to test.
    ASSERT_FALSE(node->getIndex().empty());
    // Starts 300 to 599 become 1300 to 1599. All move by the same amount, so the list is still
    // ascending, now with a gap between 299 and 1300.
    for (size_t i = 300; i < events.size(); ++i)
        events[i]->setStart(events[i]->getStart() + 1000.0);
    // Into the gap, before and after a moved index entry, and equal to a moved start.
    for (double start : {650.0, 1299.5, 1300.0, 1899.0, 1900.0, 299.0, 0.0}) {
        SCOPED_TRACE(start);
        auto* event = new TestEvent(start, 0.5);
        ASSERT_TRUE(node->addEvent(event));
        MEvent* before = event->previousEvent();
        MEvent* after = event->nextEvent();
        // The place is right if the event before is not later and the event after is strictly
        // later, which also puts the new event behind those of equal start, as with 1300.0 and
        // 299.0.
        EXPECT_TRUE(!before || before->getStart() <= start);
        EXPECT_TRUE(!after || after->getStart() > start);
    }
    MAccessor* reader = node->createAccessor(MAccessor::kRead);
    // 10.5 lands on 10, 500.0 on 299 at the edge of the gap, 1599.5 on 1599, and 5000.0 on the
    // 1900 inserted above. An event at 0.0 exists, so the walk finds one for every time and needs
    // no fallback.
    for (double t : {10.5, 299.0, 500.0, 1300.0, 1599.5, 5000.0}) {
        reader->seekTime(t);
        MEvent* lastNotLater = nullptr;
        for (MEvent* e = node->getEventList().firstEvent(); e && !(e->getStart() > t); e = e->nextEvent())
            lastNotLater = e;
        ASSERT_TRUE(reader->current());
        EXPECT_EQ(reader->current()->getStart(), lastNotLater->getStart()) << t;
    }
    reader->release();
    // Moved members are still found and taken out through the index, which stays current.
    for (size_t i : {300u, 450u, 599u}) {
        EXPECT_TRUE(node->removeEvent(events[i])) << i;
        events[i]->release();
    }
    EXPECT_EQ(node->getStateFlags() & MDataNode::kIndexStale, 0u);
    // 600 events, 7 inserted in the loop and 3 removed make 604.
    EXPECT_EQ(node->getEventCount(), 604);
    // The start 1450.0 is the one events[450] had before its removal. Members are found by
    // identity, so an event that merely has a fitting start must not be taken for one.
    TestEvent stranger(1450.0, 1.0);
    EXPECT_FALSE(node->removeEvent(&stranger));
    // A start changed against the order beside the place: the kept starts mislead, the
    // members around the place they name tell, and the place is found with fresh starts.
    events[10]->setStart(5000.0);
    auto* beside = new TestEvent(10.5, 0.5);
    ASSERT_TRUE(node->addEvent(beside));
    EXPECT_LE(beside->previousEvent()->getStart(), 10.5);
    EXPECT_GT(beside->nextEvent()->getStart(), 10.5);
    // Far behind the misplaced member the order is intact, so 200.25 must land exactly between 200
    // and 201.
    auto* later = new TestEvent(200.25, 0.5);
    ASSERT_TRUE(node->addEvent(later));
    EXPECT_EQ(later->previousEvent()->getStart(), 200.0);
    EXPECT_EQ(later->nextEvent()->getStart(), 201.0);
    EXPECT_EQ(node->getEventCount(), 606);
    node->release();
}

// An index entry stands for the run of events from it up to the next entry. Counting the entries
// after a known number of inserts or removals shows when a run is split and when an entry goes.
TEST_F(ListNodeTest, IndexRunsSplitAtTwiceTheirSpacingAndJoinWhenShort)
{
    // 208 events in 13 runs of 16; inserts land in the first run, removals in the second.
    std::vector<double> starts;
    for (int i = 0; i < 208; ++i)
        starts.push_back(i);
    struct Case {
        int inserts;
        int removals;
        size_t entries;
    } cases[] = {
        {15, 0, 13}, // a run of 31
        {16, 0, 14}, // 32: split
        {17, 0, 14}, // 33 after the split: 16 and 17
        {0, 15, 13}, // 16 and 1 stay apart
        {0, 16, 12}, // the second run is gone
        {0, 0, 13},
    };
    for (const Case& c : cases) {
        MListNode* node = nodeWith(starts);
        // The forced rebuild gives 13 even runs of 16, a known starting point whatever runs the
        // inserts in nodeWith left behind.
        node->setStateFlags(MDataNode::kIndexStale, true);
        node->rebuildIndex();
        ASSERT_EQ(node->getIndex().size(), 13u);
        // The starts run from 0.5 to at most 0.66, all between the events at 0 and 1, so they
        // lengthen only the first run.
        for (int i = 0; i < c.inserts; ++i)
            ASSERT_TRUE(node->addEvent(new TestEvent(0.5 + i / 100.0, 1.0)));
        for (int i = 0; i < c.removals; ++i) {
            // Takes the first remaining event at 16 or later. The second run holds 16 to 31, so 15
            // removals leave only 31 in it and the 16th empties it; the event at 32 remains and
            // ends the search.
            MEvent* gone = node->getEventList().firstEvent();
            while (gone->getStart() < 16.0)
                gone = gone->nextEvent();
            ASSERT_TRUE(node->removeEvent(gone));
            gone->release();
        }
        EXPECT_EQ(node->getIndex().size(), c.entries) << c.inserts << " inserts, " << c.removals << " removals";
        // A removal that finds nothing changes nothing.
        TestEvent stranger(3.0, 1.0);
        EXPECT_FALSE(node->removeEvent(&stranger));
        EXPECT_EQ(node->getEventCount(), 208 + c.inserts - c.removals);
        node->release();
    }
}

TEST_F(ListNodeTest, IndexIsNotRebuiltWhileTheNodeIsRecorded)
{
    std::vector<double> starts;
    for (int i = 0; i < 300; ++i)
        starts.push_back(i);
    MListNode* node = nodeWith(starts);
    // As after a change made to the list itself.
    node->setStateFlags(MDataNode::kIndexStale, true);
    // The node counts as recorded through an event that shows it and has recording switched on.
    TestEvent user;
    user.setNode(node);
    user.setRecording(true);
    MAccessor* a = node->createAccessor(MAccessor::kRead);
    // The seek must find the right event without an index: it neither builds one nor clears the
    // stale flag while recording lasts.
    a->seekTime(250.0);
    EXPECT_EQ(a->current()->getStart(), 250.0);
    EXPECT_TRUE(node->getIndex().empty());
    EXPECT_NE(node->getStateFlags() & MDataNode::kIndexStale, 0u);
    // With recording off, the next seek builds the index: 300 events at a spacing of 16 give
    // entries 0 to 288, which is 19.
    user.setRecording(false);
    a->seekTime(120.0);
    EXPECT_EQ(node->getIndex().size(), 19u);
    a->release();
    // The event lets go of the node before the node's own reference is released.
    user.setNode(nullptr);
    node->release();
}

TEST_F(ListNodeTest, SeekAndNearest)
{
    // Small lists use the generic walk; the large one also the index.
    std::vector<double> large;
    for (int i = 0; i < 1000; ++i)
        large.push_back(i * 10.0);
    // seek is the last event not later than t, or the first event if there is none; nearest is the
    // one with the smaller distance, the earlier on a tie. So 16 between 10 and 20 seeks to 10 but
    // is nearest to 20, while 15 gives 10 for both.
    struct Case {
        std::vector<double> starts;
        double t;
        double seek;
        double nearest;
    } cases[] = {
        {{0, 10, 20}, 15, 10, 10},  {{0, 10, 20}, 25, 20, 20}, {{0, 10, 20}, -5, 0, 0},
        {{10, 20}, 16, 10, 20},     {{10, 20}, 5, 10, 10},     {{10, 20}, 15, 10, 10},
        {{10, 20}, 20, 20, 20},     {large, 4005, 4000, 4000}, {large, 4006, 4000, 4010},
        {large, 99999, 9990, 9990}, {large, 0.0, 0, 0},        {large, 1995, 1990, 1990},
        {large, 2000, 2000, 2000},
    };
    for (const Case& c : cases) {
        MListNode* node = nodeWith(c.starts);
        MAccessor* a = node->createAccessor(MAccessor::kRead);
        // Seek from both sides of the target.
        for (bool fromEnd : {false, true}) {
            // The accessor may search from where it stands, so each time is sought once moving
            // forward and once moving back; the answer must not depend on the direction.
            fromEnd ? a->last() : a->first();
            a->seekTime(c.t);
            ASSERT_NE(a->current(), nullptr);
            EXPECT_EQ(a->current()->getStart(), c.seek) << c.t << " from end " << fromEnd;
        }
        MEvent* nearest = a->findNearest(c.t);
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(nearest->getStart(), c.nearest) << c.t;
        a->release();
        node->release();
    }
    // Among equal starts a forward walk stops on the first of them.
    MListNode* node = nodeWith({0, 5, 5, 5, 9});
    MAccessor* a = node->createAccessor(MAccessor::kRead);
    // The new accessor stands on the first event. Three events share start 5 at positions 1 to 3,
    // and the forward walk stops at 1.
    a->seekTime(5.0);
    EXPECT_EQ(a->indexOf(a->current()), 1);
    a->release();
    node->release();
}

// Rejects the starts from limit up to but not including limit + 100 and accepts everything on
// either side, which leaves a hole in the middle of a list.
class StartsBelow : public MEventFilter {
public:
    explicit StartsBelow(double limit) : limit_(limit) {}
    bool accept(MEvent* event) override { return event->getStart() < limit_ || event->getStart() >= limit_ + 100; }

private:
    double limit_;
};

class EvenStarts : public MEventFilter {
public:
    // The start is cut to a whole number before the test, so 2.5 would count as even; the test
    // uses whole starts.
    bool accept(MEvent* event) override { return int(event->getStart()) % 2 == 0; }
};

TEST_F(ListNodeTest, FiltersSkipRejectedEvents)
{
    MListNode* node = nodeWith({1, 2, 3, 4, 5});
    MAccessor* a = node->createAccessor(MAccessor::kRead);
    EvenStarts even;
    a->setFilter(&even);
    EXPECT_EQ(a->current()->getStart(), 2.0) << "setting a filter rewinds to the first accepted";
    std::vector<double> seen;
    // next returns the current event and then moves on, so the first call yields 2, the event the
    // filter rewound to, and none is skipped.
    while (MEvent* e = a->next())
        seen.push_back(e->getStart());
    EXPECT_EQ(seen, (std::vector<double>{2, 4}));
    EXPECT_EQ(a->count(), 2);
    // Positions count accepted events only: 4.0 is fourth in the list but second for this
    // accessor, and position 2 is past the end.
    EXPECT_EQ(a->at(1)->getStart(), 4.0);
    EXPECT_EQ(a->at(2), nullptr);
    MEvent* first = node->getEvent(0);
    MEvent* third = node->getEvent(2);
    EXPECT_EQ(a->indexOf(first), -1) << "rejected with nothing accepted before it";
    EXPECT_EQ(a->indexOf(third), 0) << "rejected: the last accepted before it";
    // Its start equals that of an accepted member, yet it is not in the list, so it has no
    // position.
    TestEvent absent(2.0);
    EXPECT_EQ(a->indexOf(&absent), -1);
    a->last();
    EXPECT_EQ(a->current()->getStart(), 4.0);
    // The filter is a local object handed over by pointer, so the accessor goes first.
    a->release();
    node->release();

    // An index entry the filter rejects starts the walk one accepted event earlier.
    std::vector<double> starts;
    for (int i = 0; i < 600; ++i)
        starts.push_back(i);
    node = nodeWith(starts);
    StartsBelow skip(200.0); // rejects 200 .. 299
    a = node->createAccessor(MAccessor::kRead);
    a->setFilter(&skip);
    // 250 lies in the rejected stretch from 200 to 299. The seek must not stop there or jump ahead
    // to 300, but go back to the last accepted event.
    a->seekTime(250.0);
    EXPECT_EQ(a->current()->getStart(), 199.0);
    a->release();
    node->release();
}

// An accessor made without a node holds nothing and changes nothing. Callers must not read success
// from its insert and remove, which report true here; removeAll reports false.
TEST_F(ListNodeTest, PlainAccessorIsAlwaysEmpty)
{
    MAccessor a;
    TestEvent e;
    EXPECT_TRUE(a.isDone());
    EXPECT_EQ(a.next(), nullptr);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.indexOf(&e), -1);
    EXPECT_TRUE(a.insert(&e));
    EXPECT_TRUE(a.remove(&e));
    EXPECT_TRUE(a.removeCurrent());
    EXPECT_FALSE(a.removeAll());
    EXPECT_EQ(a.findNearest(1.0), nullptr);
}

TEST_F(ListNodeTest, AccessorEditsKeepTheBookkeeping)
{
    MListNode* node = nodeWith({});
    // Clears what creating the node may have collected, so the exact flags checked below come from
    // the insert alone.
    node->didChange();
    MAccessor* w = node->createAccessor(MAccessor::kWrite);
    auto* e = new TestEvent(2.0, 3.0);
    e->setPriority(4);
    EXPECT_TRUE(w->insert(e));
    EXPECT_EQ(e->getParentNode(), node);
    EXPECT_EQ(node->getHighestPriority(), 4);
    // The next priority is one above the highest inserted so far, 4 + 1.
    EXPECT_EQ(node->nextPriority(), 5);
    double a, b;
    EXPECT_TRUE(node->getChangedRange(a, b));
    // The range covers the event's whole extent: start 2.0 and length 3.0 give an end of 5.0.
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 5.0);
    EXPECT_EQ(node->getChangeFlags(), MDataNode::kChangedRange | MDataNode::kChangedEvents);
    // A recorded event widens no range.
    node->didChange();
    auto* recorded = new TestEvent(10.0, 1.0);
    // While recording, the event would reach from 10 to 11, but its insert leaves the node
    // unmodified. It is a member all the same and can be found and removed.
    recorded->setRecording(true);
    w->insert(recorded);
    EXPECT_FALSE(node->isModified());
    EXPECT_TRUE(w->contains(recorded));
    EXPECT_TRUE(w->remove(recorded));
    EXPECT_EQ(recorded->getParentNode(), nullptr);
    // The first removal cleared the parent node, so a second one finds nothing and says so.
    EXPECT_FALSE(w->remove(recorded));
    recorded->release();
    // The recorded event is gone, so the first event is the one at 2.0, and removing the current
    // one empties the list.
    w->first();
    EXPECT_TRUE(w->removeCurrent());
    EXPECT_EQ(node->getEventCount(), 0);
    e->release();
    w->release();
    node->release();
}

TEST_F(ListNodeTest, ReadingRecomputesTheHighestPriority)
{
    MListNode* node = nodeWith({});
    // Reading goes by size without sign: of 3, -7 and 5 the result is 7, and the next priority 8.
    // A plain maximum would give 5.
    int32_t priorities[] = {3, -7, 5};
    for (int i = 0; i < 3; ++i) {
        auto* e = new TestEvent(i);
        e->setPriority(priorities[i]);
        node->addEvent(e);
    }
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(archive.writeSharedObject(node));
    }
    // The original is released before the reading starts, so the checks below can only be met by
    // what the stream holds.
    node->release();
    stream->rewind();
    FBinaryArchive archive(stream, false);
    auto* read = static_cast<MListNode*>(archive.readSharedObject("MListNode"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getHighestPriority(), 7);
    EXPECT_EQ(read->nextPriority(), 8);
    EXPECT_EQ(read->getEvent(1)->getParentNode(), read);
    // The read list has no current index; the flag makes a later seek build one if the list is
    // long enough.
    EXPECT_NE(read->getStateFlags() & MDataNode::kIndexStale, 0u);
    read->release();
    stream->release();
}

// Stored data from elsewhere may name one event twice or make a node its own content.
TEST_F(ListNodeTest, ReadingRefusesEventsTwiceAndNodesInsideThemselves)
{
    auto* twice = new FMemoryStream;
    auto* event = new TestEvent(1.0);
    {
        FBinaryArchive archive(twice, true);
        // The data is laid out by hand as MEventList reads it: the count, then that many shared
        // events. Both entries name the same event.
        twice->writeInt32(2);
        ASSERT_TRUE(archive.writeSharedObject(event));
        ASSERT_TRUE(archive.writeSharedObject(event));
    }
    event->release();
    twice->rewind();
    {
        FBinaryArchive archive(twice, false);
        MEventList list;
        list.setOwnershipMode(CmContainer::kModeOwned);
        // A repeated event is not an error: the read succeeds, keeps it once and drops the second
        // mention, so the count ends below the one stored.
        EXPECT_TRUE(list.read(archive));
        EXPECT_EQ(list.getCount(), 1);
    }
    twice->release();

    // A node whose event shows the node itself, one level down.
    auto* loop = new MListNode("loop");
    auto* inner = new MListNode("inner");
    // The loop made here runs from loop through outerEvent to inner, and from there through back
    // to loop again. It is two nodes long, so a check of direct content alone would not see it.
    auto* outerEvent = new TestEvent(0.0);
    outerEvent->setNode(inner);
    inner->release();
    loop->addEvent(outerEvent);
    auto* back = new TestEvent(1.0);
    back->setNode(loop);
    inner->addEvent(back);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        // Writing such a loop succeeds; it is the reading that refuses it, by returning null for
        // the whole node.
        ASSERT_TRUE(archive.writeSharedObject(loop));
    }
    back->setNode(nullptr); // breaks the loop made here
    loop->release();
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        EXPECT_EQ(archive.readSharedObject("MListNode"), nullptr);
    }
    stream->release();
}

TEST_F(ListNodeTest, AFailedListReadKeepsNoneOfTheEventsItRead)
{
    // Two events, then a third the stream does not hold.
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        // The stored count promises 3 events while only 2 follow, so the read fails after it has
        // already made two.
        stream->writeInt32(3);
        for (double start : {1.0, 2.0}) {
            auto* event = new TestEvent(start);
            ASSERT_TRUE(archive.writeSharedObject(event));
            event->release();
        }
    }
    // Both modes must end alike: the events read are given up whether or not the list owns its
    // members.
    for (CmContainer::Mode mode : {CmContainer::kModeNone, CmContainer::kModeOwned}) {
        stream->rewind();
        FBinaryArchive archive(stream, false);
        auto* list = new MEventList;
        list->setOwnershipMode(mode);
        auto* kept = new TestEvent(0.5);
        list->append(kept);
        // Under the sanitizer tree's leak check, an event the read kept would show.
        EXPECT_FALSE(list->read(archive));
        EXPECT_EQ(list->getCount(), 1);
        EXPECT_EQ(list->firstEvent(), kept) << "what was there before stays";
        // Switched to owned so that releasing the list also frees the event put in above; in the
        // other mode it would be left over.
        list->setOwnershipMode(CmContainer::kModeOwned);
        list->release();
    }
    stream->release();
}

TEST_F(ListNodeTest, CopyWithoutCopierClonesEvents)
{
    MListNode* node = nodeWith({1, 2});
    // The copy has events of its own whose parent is the copy, while the original's events keep
    // theirs. Sharing them would leave one of the nodes with members that name another parent.
    auto* copy = static_cast<MListNode*>(node->clone());
    ASSERT_EQ(copy->getEventCount(), 2);
    EXPECT_NE(copy->getEvent(0), node->getEvent(0));
    EXPECT_EQ(copy->getEvent(0)->getParentNode(), copy);
    EXPECT_EQ(node->getEvent(0)->getParentNode(), node);
    // The same copy made through an explicit copier must also set the parent node, here to an
    // object on the stack.
    MListNode copied(*node, &MEventOperations::getDefault());
    EXPECT_EQ(copied.getEventCount(), 2);
    EXPECT_EQ(copied.getEvent(1)->getParentNode(), &copied);
    copy->release();
    node->release();
}

TEST_F(ListNodeTest, WriteAccessorPostsExactlyOneDeferredChange)
{
    MRoot root(nullptr, "root");
    // The root must take changes, or the node would drop them and nothing would be pending.
    root.setFlag(MRoot::kUnattached, false);
    MListNode* node = nodeWith({});
    node->setRoot(&root);
    Counter counter;
    node->addDependent(&counter);
    {
        MAccessor* read = node->createAccessor(MAccessor::kRead);
        read->release();
    }
    EXPECT_EQ(root.getUpdater()->getPendingCount(), 0) << "a read accessor posts nothing";
    MAccessor* w = node->createAccessor(MAccessor::kWrite);
    // Five inserts through one accessor and one through another still leave a single pending
    // change, as the second finds one already posted.
    for (int i = 0; i < 5; ++i)
        w->insert(new TestEvent(i));
    w->release();
    MAccessor* again = node->createAccessor(MAccessor::kWrite);
    again->insert(new TestEvent(9));
    again->release();
    EXPECT_EQ(root.getUpdater()->getPendingCount(), 1);
    // Only now does the change go out: the dependent hears of all six inserts in one call, and the
    // node's collected change is cleared.
    root.getUpdater()->processUpdates(&root, 1);
    EXPECT_EQ(root.getUpdater()->getPendingCount(), 0);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.lastHint, 1);
    EXPECT_FALSE(node->isModified());
    // The counter lives on the stack, so the node must forget it before the test ends.
    node->removeDependent(&counter);
    node->setRoot(nullptr);
    node->release();
}

TEST_F(ListNodeTest, RootThatTakesNoChangesMakesTheNodeDropThem)
{
    // A root takes no changes until it is attached by its first activation.
    MRoot root(nullptr, "root");
    // Unlike the tests above, the unattached flag stays set. The write accessor then has nowhere
    // to post, and the node must not keep a change that would never be delivered.
    MListNode* node = nodeWith({});
    node->setRoot(&root);
    MAccessor* w = node->createAccessor(MAccessor::kWrite);
    w->insert(new TestEvent(1));
    w->release();
    EXPECT_EQ(root.getUpdater()->getPendingCount(), 0);
    EXPECT_FALSE(node->isModified());
    node->setRoot(nullptr);
    node->release();
}

TEST_F(ListNodeTest, AttachmentFollowsTheFirstUserEventsToTheRoot)
{
    auto* rootNode = new MListNode("root");
    MRoot root;
    // Giving the root its node is only half of the link. The root counts as attached once the node
    // also names the root, which setRoot does.
    root.setNode(rootNode);
    rootNode->release();
    EXPECT_FALSE(root.isAttached()) << "the node does not belong to the root yet";
    rootNode->setRoot(&root);
    EXPECT_TRUE(root.isAttached());
    auto* part = new TestEvent(1.0);
    auto* partNode = new MListNode("part");
    part->setNode(partNode);
    partNode->release();
    auto* note = new TestEvent(0.5);
    partNode->addEvent(note);
    // The note's node is shown by an event that is in no list yet, so there is no path up to the
    // root.
    EXPECT_FALSE(note->isAttached());
    // Adding the part completes the path from note through partNode and part to rootNode, so the
    // note becomes attached without being touched itself.
    rootNode->addEvent(part);
    EXPECT_TRUE(note->isAttached());
    EXPECT_EQ(note->getRoot(), nullptr) << "a note has no node of its own";
    EXPECT_EQ(part->getRoot(), &root);
    rootNode->setRoot(nullptr);
}

TEST_F(ListNodeTest, InMemoryCopyModeWritesTheDomainForThisProgram)
{
    MListNode node("samples");
    node.setDomain(TTimeDomain(kDomainSamples, 44100.0));
    // The mode is static and holds for every node in the process, so it is switched off again at
    // the end of the test.
    MDataNode::setInMemoryCopyMode(true);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        // write and read are called directly instead of through a shared object, so the stream
        // starts with the node's own data.
        ASSERT_TRUE(node.write(archive));
    }
    // The name, then id 10 and 44100.0 units per second.
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        MListNode read;
        ASSERT_TRUE(read.read(archive));
        EXPECT_EQ(read.getDomain().getId(), kDomainSamples);
        EXPECT_EQ(read.getDomain().getPeriod(), 1.0 / 44100.0);
    }
    const int64_t size = stream->getSize();
    // The domain takes 12 bytes, 4 for the id and 8 for the rate, and 4 more bytes follow it. The
    // id therefore starts 16 bytes before the end.
    stream->seek(size - 12 - 4, kSeekFromStart);
    int32_t id = 0;
    double rate = 0.0;
    stream->readInt32(id);
    stream->readDouble(rate);
    EXPECT_EQ(id, kDomainSamples);
    // The stream holds units per second, while the domain in memory gives the period, its
    // reciprocal.
    EXPECT_EQ(rate, 44100.0);
    stream->release();

    // Musical domains go by reference, and only references this program wrote come back.
    MRoot root(nullptr, "root");
    MListNode musical("musical");
    musical.setDomain(TTimeDomain(root.getTempoMap(), root.getSignatureMap()));
    auto* refs = new FMemoryStream;
    {
        FBinaryArchive archive(refs, true);
        ASSERT_TRUE(musical.write(archive));
    }
    refs->rewind();
    {
        FBinaryArchive archive(refs, false);
        MListNode read;
        ASSERT_TRUE(read.read(archive));
        // The same map object comes back, not an equal copy.
        EXPECT_EQ(read.getDomain().getTempoMap(), root.getTempoMap());
    }
    // Switching the mode off and on ends the validity of references written before. The bytes in
    // the stream are unchanged, yet the second read must fail instead of using them.
    MDataNode::setInMemoryCopyMode(false);
    MDataNode::setInMemoryCopyMode(true);
    refs->rewind();
    {
        FBinaryArchive archive(refs, false);
        MListNode read;
        EXPECT_FALSE(read.read(archive)) << "a reference from an earlier copy is refused";
    }
    MDataNode::setInMemoryCopyMode(false);
    refs->release();
}

}} // namespace
} // namespace lumetra
