/*
 * Checks how the root's updater collects changes of nodes and tells them later, in a pass. The
 * fixture gives a track one part with its own content node; a test adds events to a node, which
 * queues it, then calls pass() and reads what was told. Counters attached as dependents show the
 * notifications, and the track's recorded ranges show which stretch of time reached it. The
 * counters live on the stack, so they must be taken off their nodes before they go out of scope.
 */
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"

#include <functional>
#include "model/MRootUpdater.h"
#include "model/tests/ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::addTo;
using test::TestEvent;

class Counter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override
    {
        ++calls;
        lastHint = hint;
        // The hook runs after the count has gone up, so inside it the first notification already
        // reads calls == 1.
        if (onUpdate)
            onUpdate();
    }
    int calls = 0;
    int32_t lastHint = 0;
    std::function<void()> onUpdate;
};

class AutomationTrackEvent : public MTrackEvent {
public:
    using MTrackEvent::MTrackEvent;
    bool isAutomationTrack() const override { return true; }
};

class UpdaterTest : public test::PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        root->setFlag(MRoot::kUnattached, false);
        // A part from 10 s to 30 s on the track.
        part = test::makePart(10.0, 20.0, &content);
        addTo(trackNode, part);
        // Adding the part is itself a change. It is delivered and its recorded range dropped here,
        // so that a test sees just the changes it makes.
        pass();
        track->ranges.clear();
    }
    // The idle loop delivering the updater's deferred change.
    void pass() { FDependencies::getTable().flushDeferred(nullptr); }

    MPartEvent* part = nullptr;
    MPartNode* content = nullptr;
};

TEST_F(UpdaterTest, ThreeChangesGiveOneNotification)
{
    Counter counter;
    content->addDependent(&counter);
    for (double t : {1.0, 2.0, 3.0})
        addTo(content, new TestEvent(t, 0.5));
    // Three additions to the same node leave one entry: the count is of queued nodes, not of
    // changes.
    EXPECT_EQ(root->getUpdater()->getPendingCount(), 1);
    EXPECT_TRUE(content->getStateFlags() & MDataNode::kQueued);
    pass();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.lastHint, 1);
    EXPECT_FALSE(root->hasPendingUpdates());
    EXPECT_FALSE(content->isModified());
    EXPECT_FALSE(content->getStateFlags() & MDataNode::kQueued);
    content->removeDependent(&counter);
}

TEST_F(UpdaterTest, ANodeQueuedAgainDuringThePassKeepsItsChange)
{
    Counter counter;
    content->addDependent(&counter);
    counter.onUpdate = [&] {
        // The condition lets the hook change the node once. Without it each notification would
        // queue the node again and the updating would feed itself.
        if (counter.calls == 1)
            addTo(content, new TestEvent(8.0, 0.5));
    };
    addTo(content, new TestEvent(1.0, 0.5));
    pass();
    EXPECT_EQ(counter.calls, 2) << "the change made while it was told comes in a pass of its own";
    addTo(content, new TestEvent(9.0, 0.5));
    // The event at 9.0 is queued but not yet told, so its notification will be the third call, and
    // the new hook waits for that number.
    counter.onUpdate = [&] {
        if (counter.calls == 3)
            addTo(content, new TestEvent(8.5, 0.5));
    };
    // With 1 as the last argument a single round is delivered: call 3 happens, and the event at
    // 8.5 that it adds stays queued. In the pass() above, the follow-up change was delivered as
    // well.
    root->getUpdater()->processUpdates(root, 1);
    EXPECT_EQ(counter.calls, 3);
    EXPECT_TRUE(root->hasPendingUpdates());
    EXPECT_TRUE(content->isModified()) << "re-queued during the pass: its range waits for the next";
    pass();
    EXPECT_FALSE(content->isModified());
    content->removeDependent(&counter);
}

TEST_F(UpdaterTest, ChangeInAPartReachesTheTrackAsItsRange)
{
    Counter listWatcher;
    root->getTrackList()->addDependent(&listWatcher);
    addTo(content, new TestEvent(2.0, 1.0)); // 12–13 s of the song
    pass();
    ASSERT_EQ(track->ranges.size(), 1u);
    // The part starts at 10 s, so the event's own 2 to 3 s become 10 + 2 = 12 and 10 + 3 = 13.
    EXPECT_NEAR(track->ranges[0].first, 12.0, 1e-9);
    EXPECT_NEAR(track->ranges[0].second, 13.0, 1e-9) << "the range of the change, not the whole timeline";
    EXPECT_EQ(listWatcher.calls, 1) << "the track list hears of it in the same pass";
    EXPECT_EQ(track->restarts, 0);
    root->getTrackList()->removeDependent(&listWatcher);
}

TEST_F(UpdaterTest, AutomationWidensTheTrackListInsteadOfClimbing)
{
    auto* lane = new MListNode("lane");
    auto* automationTrack = new AutomationTrackEvent(lane, nullptr);
    lane->release();
    root->getNode()->addEvent(automationTrack);
    // Delivers the adding of the automation track first, so that the counters attached below hear
    // just the change in the lane.
    pass();
    Counter trackWatcher;
    trackNode->addDependent(&trackWatcher);
    // What the track list holds when it is told.
    Counter listWatcher;
    // Neither -1 is an expected result, so reading 0 and 1 later proves that the hook ran and
    // filled them.
    double start = -1.0, end = -1.0;
    uint32_t flags = 0;
    // The range is read during the notification because a node's change is cleared once the pass
    // is over.
    listWatcher.onUpdate = [&] {
        root->getNode()->getChangedRange(start, end);
        flags = root->getNode()->getChangeFlags();
    };
    root->getNode()->addDependent(&listWatcher);
    addTo(lane, new TestEvent(5.0, 1.0));
    pass();
    EXPECT_EQ(listWatcher.calls, 1);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 1.0);
    EXPECT_FALSE(flags & MDataNode::kChangedRange) << "widened without the range flag";
    EXPECT_EQ(trackWatcher.calls, 0) << "nothing climbs through the automation's parent";
    EXPECT_TRUE(track->ranges.empty());
    trackNode->removeDependent(&trackWatcher);
    root->getNode()->removeDependent(&listWatcher);
}

TEST_F(UpdaterTest, ARootThatCannotResizeTellsNoTrackButStillNotifies)
{
    for (uint16_t flag : {uint16_t(MEvent::kRecording), uint16_t(MEvent::kSizeLocked), uint16_t(MEvent::kNotResizable)}) {
        SCOPED_TRACE(flag);
        root->setFlag(flag, true);
        Counter listWatcher;
        root->getTrackList()->addDependent(&listWatcher);
        addTo(content, new TestEvent(3.0, 1.0));
        pass();
        EXPECT_TRUE(track->ranges.empty());
        EXPECT_EQ(listWatcher.calls, 1) << "the nodes above are still told";
        root->getTrackList()->removeDependent(&listWatcher);
        // Cleared again so that the next flag is tested on its own.
        root->setFlag(flag, false);
    }
}

TEST_F(UpdaterTest, CancelledNodesLeaveThePass)
{
    Counter counter;
    content->addDependent(&counter);
    addTo(content, new TestEvent(1.0, 0.5));
    // Cancelling has to take the node out of the queue and also clear its own kQueued flag; both
    // are checked before the pass.
    root->cancelUpdate(content);
    EXPECT_FALSE(root->hasPendingUpdates());
    EXPECT_FALSE(content->getStateFlags() & MDataNode::kQueued);
    pass();
    EXPECT_EQ(counter.calls, 0);
    content->removeDependent(&counter);
}

// Answers "TestConstraints" by noting it.
class ConstraintEvent : public MPartEvent {
public:
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("TestConstraints"))
            ++tests;
        // The message still goes to the base class, whose answer is returned, so counting changes
        // nothing in how the part handles it.
        return MPartEvent::handleMessage(message);
    }
    int tests = 0;
};

TEST_F(UpdaterTest, ConstraintTestReachesTheShowingEventsAndFitsTheLength)
{
    auto* checked = new ConstraintEvent;
    checked->setStart(180.0);
    checked->setLength(20.0);
    auto* node = new MPartNode("checked");
    checked->setNode(node);
    node->release();
    // The test keeps a reference of its own, since it reads the count after the track has taken
    // the event; the release at the end matches it.
    checked->retain();
    addTo(trackNode, checked);
    pass();
    // The part ends at 180 + 20 = 200 s, past this length, so the constraint test has to lengthen
    // the root.
    root->setLength(150.0);
    // Queues the part's node after the pass above; no pass runs before testConstraints(), so the
    // change is still pending when the message goes out.
    addTo(node, new TestEvent(1.0, 1.0));
    FMessage test("TestConstraints");
    root->getUpdater()->testConstraints(root, &test);
    EXPECT_EQ(checked->tests, 1);
    EXPECT_DOUBLE_EQ(root->getLength(), 210.0) << "content end 200 s plus 10 s";
    pass();
    checked->release();
}

}} // namespace
} // namespace lumetra
