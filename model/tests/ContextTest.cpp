// Contexts: frames down the tree, conversions in linear and musical domains across a
// tempo change, edits, overlaps, splits, and the edit contexts' registry and update.
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/tests/TempoTestSupport.h"
#include "model/tests/TestEvents.h"

#include "foundation/messaging/FDependencies.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// Registered as a dependent, it counts announcements without looking at sender or message.
class Counter : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++calls; }
    int calls = 0;
};

// A root over a Seconds node; the tempo is 120 bpm up to tick 1920 (2 s), then 60.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        rootNode = new MListNode("root");
        root = new MRoot(nullptr, "root");
        root->setNode(rootNode);
        // The root event now holds the node, so the creation reference can go; the member stays
        // usable as long as the root lives.
        rootNode->release();
        rootNode->setRoot(root);
        root->setLength(600.0);
        // The tests calculate with the resulting rates: 1920 ticks in 2 s are 960 ticks per second
        // before the change, and half the tempo gives 480 after it.
        ASSERT_TRUE(test::addTempo(root->getTempoTrack(), 1920.0, 60.0f));
    }
    void TearDown() override
    {
        // The node points back to the root, so that link is cut before the root is released.
        rootNode->setRoot(nullptr);
        root->release();
    }
    // Built on the root's own maps, so that tick conversions go through the tempo change.
    TTimeDomain musical() const { return TTimeDomain(root->getTempoMap(), root->getSignatureMap()); }
    // An event in the root's node, showing a node of its own in the given domain.
    TestEvent* addPart(double start, double length, double offset, const TTimeDomain& domain)
    {
        // Start is in the root node's seconds, while length and offset are in the domain of the
        // part's own node.
        auto* part = new TestEvent(start, length, offset);
        auto* node = new MListNode("part");
        node->setDomain(domain);
        part->setNode(node);
        // The part holds its node from here on, as the root node holds the part; callers release
        // neither.
        node->release();
        rootNode->addEvent(part);
        return part;
    }

    MListNode* rootNode = nullptr;
    MRoot* root = nullptr;
};

TEST_F(ContextTest, RootFrameKeepsSecondsUnlessGivenANode)
{
    // A domain other than seconds, so that the two ways of building a root context give different
    // results.
    rootNode->setDomain(TTimeDomain(kDomain25fps));
    MContext onRoot(root);
    EXPECT_EQ(onRoot.getDomain().getId(), kDomainSeconds);
    EXPECT_EQ(onRoot.getEvent(), root);
    EXPECT_EQ(onRoot.getNode(), rootNode);
    MContext withNode(root, rootNode);
    EXPECT_EQ(withNode.getDomain().getId(), kDomain25fps);
    EXPECT_EQ(root->getRetainCount(), 1 + 2) << "each context holds the root event";
}

TEST_F(ContextTest, MusicalDurationsAreLaidFromTheGlobalStart)
{
    // A musical part at 1.0 s: its content ticks go through the tempo change at 2.0 s.
    TestEvent* part = addPart(1.0, 1920.0, 480.0, musical());
    MContext onRoot(root);
    EXPECT_DOUBLE_EQ(onRoot.eventStartToGlobal(part), 1.0);
    // Tick 960 at 1.0 s, plus 1920: 960 ticks to 2.0 s at 120 bpm, 960 more at 60 bpm.
    EXPECT_DOUBLE_EQ(onRoot.eventLengthToGlobal(part), 3.0);
    // Start 1.0 plus length 3.0, which is tick 960 plus 1920, or tick 2880.
    EXPECT_DOUBLE_EQ(onRoot.eventEndToGlobal(part), 4.0);
    EXPECT_DOUBLE_EQ(onRoot.durationFromGlobal(part, 3.0), 1920.0);
    // The offset counts backwards from the start: 480 ticks before tick 960.
    EXPECT_DOUBLE_EQ(onRoot.eventOffsetToGlobal(part), 0.5);
    EXPECT_DOUBLE_EQ(onRoot.globalToEventOffset(part, 0.5), 480.0);
    EXPECT_DOUBLE_EQ(onRoot.eventContentStartToGlobal(part), 0.5);
    EXPECT_DOUBLE_EQ(onRoot.contentPositionToGlobal(part, 0.0), onRoot.eventContentStartToGlobal(part));
    // The part runs from tick 960 to 2880, and 960 ticks before its end is tick 1920, the tempo
    // change at 2.0 s.
    EXPECT_DOUBLE_EQ(onRoot.eventPositionFromEndToGlobal(part, 960.0), 2.0);
    // Measured from the event's start and not from its content start, which would give 1440.
    EXPECT_DOUBLE_EQ(onRoot.globalToEventPosition(part, 2.0), 960.0);
    EXPECT_DOUBLE_EQ(onRoot.eventEndLocal(part), 4.0);

    // Inside the part: the frame is musical, its origin the content start.
    MContext inside(onRoot, part);
    EXPECT_TRUE(inside.getDomain().isMusical());
    // Start tick 960 less the offset of 480.
    EXPECT_DOUBLE_EQ(inside.getOrigin().getValue(), 480.0);
    // Counted from the origin at tick 480 this is tick 1920, or 2.0 s. The 960 ticks after it run
    // at the slower tempo and take 2 s.
    auto* note = new TestEvent(1440.0, 960.0); // ticks from the content zero
    part->getNode()->addEvent(note);
    EXPECT_DOUBLE_EQ(inside.eventStartToGlobal(note), 2.0);
    EXPECT_DOUBLE_EQ(inside.eventEndToGlobal(note), 4.0) << "960 ticks at 60 bpm";
    // 3.0 s is one second past the change, so tick 1920 + 480 = 2400, and less the origin of 480
    // that is 1920.
    EXPECT_DOUBLE_EQ(inside.globalToLocal(3.0), 1920.0);
    // Zero stays zero in every domain.
    auto* point = new TestEvent(100.0, 0.0, 0.0);
    part->getNode()->addEvent(point);
    EXPECT_EQ(inside.eventLengthToGlobal(point), 0.0);
    EXPECT_EQ(inside.eventOffsetToGlobal(point), 0.0);
    EXPECT_EQ(onRoot.durationToGlobal(part, 0.0), 0.0);
    EXPECT_EQ(onRoot.durationToLocal(part, 0.0), 0.0);

    // Finds the part that shows the node and builds the frame from there. The caller owns the
    // result and releases it.
    MContext* found = MContext::createForNode(part->getNode());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getEvent(), part);
    EXPECT_DOUBLE_EQ(found->getOrigin().getValue(), 480.0);
    found->release();
}

TEST_F(ContextTest, LinearDomainsConvertByPeriods)
{
    // At 25 frames per second, the length of 50 is 2 s and the offset of 25 is 1 s.
    TestEvent* part = addPart(2.0, 50.0, 25.0, TTimeDomain(kDomain25fps));
    MContext onRoot(root);
    EXPECT_DOUBLE_EQ(onRoot.eventLengthToGlobal(part), 2.0);
    EXPECT_DOUBLE_EQ(onRoot.eventOffsetToGlobal(part), 1.0);
    EXPECT_DOUBLE_EQ(onRoot.durationToLocal(part, 50.0), 2.0);
    EXPECT_DOUBLE_EQ(onRoot.contentPositionToGlobal(part, 0.0), onRoot.eventContentStartToGlobal(part));
    TestEvent* plain = addPart(1.0, 3.0, 0.0, gSecondsDomain);
    EXPECT_EQ(onRoot.durationToGlobal(plain, 1.25), 1.25);
}

TEST_F(ContextTest, EditsKeepEndsAndContent)
{
    TestEvent* part = addPart(1.0, 4.0, 0.5, gSecondsDomain);
    MContext onRoot(root);
    // The end stays at 5.0, so the length shrinks by 1.0; the offset grows by the same 1.0 so that
    // the content does not move with the start.
    onRoot.moveEventStartKeepEnd(part, 2.0);
    EXPECT_DOUBLE_EQ(part->getStart(), 2.0);
    EXPECT_DOUBLE_EQ(part->getLength(), 3.0);
    EXPECT_DOUBLE_EQ(part->getOffset(), 1.5);
    // Takes a distance and not a position: -1.0 moves the start back to 1.0 and reverses the edit
    // above.
    onRoot.resizeEventStart(part, -1.0);
    EXPECT_DOUBLE_EQ(part->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(part->getLength(), 4.0);
    EXPECT_DOUBLE_EQ(part->getOffset(), 0.5);
    // More than the whole length of 4.0 is taken off, and the length stops at 0 instead of going
    // negative.
    onRoot.shortenEvent(part, 10.0);
    EXPECT_EQ(part->getLength(), 0.0);
    // A negative trim lengthens the event, here from 0 to 2.0.
    part->trimEnd(onRoot, -2.0);
    EXPECT_DOUBLE_EQ(part->getLength(), 2.0);

    double earliestStart, latestStart, earliestEnd, latestEnd;
    // The event now runs from 1.0 to 3.0. Its start may move right up to the end, but its end must
    // stay 0.0001 behind the start; the latest end is one day in seconds.
    ASSERT_TRUE(part->getSizeLimits(onRoot, 0, earliestStart, latestStart, earliestEnd, latestEnd));
    EXPECT_EQ(earliestStart, 0.0);
    EXPECT_DOUBLE_EQ(latestStart, 3.0);
    EXPECT_DOUBLE_EQ(earliestEnd, 1.0001);
    EXPECT_EQ(latestEnd, 86400.0);
}

TEST_F(ContextTest, OverlapOfTouchingAndSeparateEvents)
{
    TestEvent a(1.0, 1.0), touching(2.0, 1.0), apart(5.0, 1.0), inside(1.25, 0.5), point(1.5, 0.0);
    MContext onRoot(root);
    struct Case {
        const MEvent* x;
        const MEvent* y;
        // Touching ends count as an overlap at 0 but not at 0.0001. The measure is one event's end
        // less the other's start and not the shared length: inside shares 0.5 with a but still
        // passes at 0.75, which is 2.0 - 1.25.
        double minimum;
        bool overlaps;
    } cases[] = {
        {&a, &touching, 0.0, true}, {&a, &touching, 0.0001, false}, {&touching, &a, 0.0, true},
        {&a, &apart, 0.0, false},   {&a, &apart, -1.0, true},       {&a, &apart, -0.9999, false},
        {&a, &inside, 0.5, true},   {&inside, &a, 0.75, true},  {&inside, &a, 0.76, false},      {&a, &point, 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onRoot.eventsOverlap(c.x, c.y, c.minimum), c.overlaps)
            << c.x->getStart() << " " << c.y->getStart() << " " << c.minimum;
}

TEST_F(ContextTest, SplitOnlyStrictlyInside)
{
    MContext onRoot(root);
    TestEvent event(2.0, 2.0, 0.25);
    event.setPriority(3);
    struct Case {
        double position;
        bool splits;
    } cases[] = {{2.0, false}, {4.0, false}, {1.0, false}, {5.0, false}, {2.0001, true}, {3.0, true}};
    // The same event serves all cases, which works because split leaves it as it is and makes two
    // new ones.
    for (const Case& c : cases) {
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        EXPECT_EQ(event.split(onRoot, c.position, left, right), c.splits) << c.position;
        // A refused split leaves both pointers null, so there is nothing to check or release.
        if (!left)
            continue;
        EXPECT_DOUBLE_EQ(left->getStart(), 2.0);
        EXPECT_DOUBLE_EQ(left->getLength(), c.position - 2.0);
        EXPECT_DOUBLE_EQ(right->getStart(), c.position);
        EXPECT_DOUBLE_EQ(right->getStart() + right->getLength(), 4.0);
        // The right half shows the content from the cut onwards: a cut at 3.0 gives 0.25 + 1.0 =
        // 1.25.
        EXPECT_DOUBLE_EQ(right->getOffset(), 0.25 + c.position - 2.0);
        EXPECT_EQ(right->getPriority(), 3);
        left->release();
        right->release();
    }
}

TEST_F(ContextTest, SplitWithContentDistributesTheChildren)
{
    TestEvent* part = addPart(10.0, 10.0, 0.0, gSecondsDomain);
    MDataNode* node = part->getNode();
    // Children in content time: one before, one across, one within the tolerance, one after.
    struct Child {
        // The cut at 15.0 lies at 5.0 in content time. The second child spans it from 4.0 to 6.0,
        // and the third starts just 0.000005 before it.
        double start, length;
    } children[] = {{1.0, 1.0}, {4.0, 2.0}, {5.0 - 0.000005, 1.0}, {7.0, 1.0}};
    for (const Child& c : children)
        node->addEvent(new TestEvent(c.start, c.length));
    MContext onRoot(root);
    // The second round splits the same part again, so the first must not have used up or changed
    // its children.
    for (bool splitChildren : {false, true}) {
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        ASSERT_TRUE(part->splitWithContent(onRoot, 15.0, splitChildren, left, right));
        EXPECT_DOUBLE_EQ(left->getLength(), 5.0);
        EXPECT_DOUBLE_EQ(right->getStart(), 15.0);
        EXPECT_DOUBLE_EQ(right->getLength(), 5.0);
        EXPECT_STREQ(right->getName(), "part");
        std::vector<double> a, b;
        // Each half has a node and an origin of its own, so the children are compared by their
        // global starts.
        MContext leftFrame(onRoot, left), rightFrame(onRoot, right);
        for (int32_t i = 0; i < left->getNode()->getEventCount(); ++i)
            a.push_back(leftFrame.eventStartToGlobal(left->getNode()->getEvent(i)));
        for (int32_t i = 0; i < right->getNode()->getEventCount(); ++i)
            b.push_back(rightFrame.eventStartToGlobal(right->getNode()->getEvent(i)));
        if (splitChildren) {
            // The left half gets the same starts in both rounds, since the child across the cut
            // begins there either way.
            EXPECT_EQ(a, (std::vector<double>{11.0, 14.0}));
            ASSERT_EQ(b.size(), 3u);
            // Within the tolerance the child goes to the right half whole and keeps its own start;
            // it is neither cut nor moved to 15.0. The next entry is the split child's second
            // part.
            EXPECT_DOUBLE_EQ(b[0], 15.0 - 0.000005);
            EXPECT_DOUBLE_EQ(b[1], 15.0);
            EXPECT_DOUBLE_EQ(b[2], 17.0);
        } else {
            EXPECT_EQ(a, (std::vector<double>{11.0, 14.0}));
            // Unsplit, the child across the cut stays on the left only, so the right half holds
            // the third and the last child.
            ASSERT_EQ(b.size(), 2u);
            EXPECT_DOUBLE_EQ(b[1], 17.0);
        }
        EXPECT_EQ(left->getNode()->getRoot(), root);
        left->release();
        right->release();
    }
}

TEST_F(ContextTest, EditContextAnnouncesAnOffsetChangeAlone)
{
    TestEvent* part = addPart(1.0, 4.0, 0.0, gSecondsDomain);
    MEditContext onRoot(root);
    MEditContext edit(&onRoot, part);
    // Building the edit context is enough to register it for the part's node.
    EXPECT_EQ(MEditContext::findForNode(part->getNode()), &edit);
    Counter counter;
    edit.addDependent(&counter);
    edit.update(nullptr, 1);
    EXPECT_EQ(counter.calls, 0);
    // The part stays where it is and only its content moves, yet that must be announced, and just
    // once: the next update finds nothing new.
    part->setOffset(0.5);
    edit.update(nullptr, 1);
    EXPECT_EQ(counter.calls, 1);
    edit.update(nullptr, 1);
    EXPECT_EQ(counter.calls, 1);
    // A tempo change recomputes and announces even when nothing moved.
    edit.update(static_cast<MEvent*>(root->getTempoTrack()), 1);
    EXPECT_EQ(counter.calls, 2);
    // With end changes ignored, a moved end alone announces nothing.
    edit.setOptions(MEditContext::kIgnoreEndChanges);
    part->setLength(6.0);
    part->getNode()->extendChangedRange(0.0, 1.0, true);
    onRoot.getNode()->extendChangedRange(0.0, 1.0, true);
    edit.update(root, 1);
    EXPECT_EQ(counter.calls, 2);
    // The end is still brought up to date, 1.0 + 6.0; the option holds back only the announcement.
    EXPECT_DOUBLE_EQ(edit.getEnd().getValue(), 7.0);
    // The counter is destroyed before the edit context, so it must not stay registered as a
    // dependent.
    edit.removeDependent(&counter);
}

TEST_F(ContextTest, EditContextFollowsItsEventToANewContainer)
{
    TestEvent* first = addPart(0.0, 100.0, 0.0, gSecondsDomain);
    TestEvent* second = addPart(50.0, 100.0, 0.0, gSecondsDomain);
    auto* part = new TestEvent(10.0, 5.0);
    auto* partNode = new MListNode("part");
    part->setNode(partNode);
    partNode->release();
    first->getNode()->addEvent(part);
    first->getNode()->didChange();

    MEditContext onRoot(root);
    MEditContext firstEdit(&onRoot, first);
    // The second container needs an edit context too, as it is the one that the part's context has
    // to find as its new parent.
    MEditContext secondEdit(&onRoot, second);
    MEditContext partEdit(&firstEdit, part);
    EXPECT_DOUBLE_EQ(partEdit.getOrigin().getValue(), 10.0);
    std::vector<MEditContext*> forPart;
    EXPECT_TRUE(MEditContext::collectForEvent(part, forPart));
    EXPECT_EQ(forPart, (std::vector<MEditContext*>{&partEdit}));

    Counter counter;
    partEdit.addDependent(&counter);
    // Move the part into the second container.
    first->getNode()->removeEvent(part);
    second->getNode()->addEvent(part);
    partEdit.update(root, 1);
    EXPECT_EQ(partEdit.getParent(), &secondEdit);
    EXPECT_EQ(counter.calls, 1);
    // The part still starts at 10.0 locally, but its container now begins at 50.0.
    EXPECT_DOUBLE_EQ(partEdit.getOrigin().getValue(), 60.0);
    partEdit.removeDependent(&counter);
    second->getNode()->removeEvent(part);
    part->release();
}

TEST_F(ContextTest, RangesCarryTheNodesChangeIntoTheContainer)
{
    double start, end;
    TestEvent* linear = addPart(1.0, 4.0, 0.0, gSecondsDomain);
    linear->getNode()->extendChangedRange(1.0, 2.0, true);
    // With false the range is the whole event, 1.0 to 5.0. With true it is the node's changed
    // range of 1.0 to 2.0, moved by the event's start to 2.0 and 3.0.
    ASSERT_TRUE(linear->getRange(start, end, false));
    EXPECT_EQ(start, 1.0);
    EXPECT_EQ(end, 5.0);
    ASSERT_TRUE(linear->getRange(start, end, true));
    EXPECT_EQ(start, 2.0);
    EXPECT_EQ(end, 3.0);

    TestEvent* part = addPart(1.0, 1920.0, 0.0, musical());
    ASSERT_TRUE(part->getRange(start, end, false));
    EXPECT_EQ(end, 604800.0) << "no edit context of the container: one week";
    // Merely having an edit context for the container's node gives the range a tempo map to
    // convert with, so the same call now finds the real end.
    MEditContext onRoot(root, rootNode);
    ASSERT_TRUE(part->getRange(start, end, false));
    EXPECT_DOUBLE_EQ(end, 4.0);
    // The part starts at tick 960 without an offset, so these are ticks 1440 to 1920, or 1.5 s to
    // 2.0 s.
    part->getNode()->extendChangedRange(480.0, 960.0, true);
    ASSERT_TRUE(part->getRange(start, end, true));
    EXPECT_DOUBLE_EQ(start, 1.5);
    EXPECT_DOUBLE_EQ(end, 2.0);
}

TEST_F(ContextTest, EventOperationsThroughTheContext)
{
    TestEvent* part = addPart(1.0, 4.0, 0.0, gSecondsDomain);
    MContext onRoot(root);
    MContext inside(onRoot, part);
    EXPECT_EQ(inside.getEventOperations(), &MEventOperations::getDefault());
    EXPECT_FALSE(inside.hasEventOperation(3));
    TestEvent child(0.0);
    // The position is global: 3.0 less the part's start of 1.0 gives the local start of 2.0.
    EXPECT_TRUE(inside.moveEventTo(&child, 3.0));
    EXPECT_DOUBLE_EQ(child.getStart(), 2.0);
    // A context without an event has no operations to pass the call to, so it answers false or
    // null instead of failing.
    MContext none;
    EXPECT_FALSE(none.moveEventTo(&child, 3.0));
    EXPECT_EQ(none.createEventManipulator(nullptr), nullptr);
}

}} // namespace
} // namespace lumetra
