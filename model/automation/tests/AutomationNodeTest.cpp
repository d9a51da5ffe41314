// Automation track events and the automation node: lanes for parameters, stored forms,
// expanding and collapsing, and the conversion of older automation lists.

#include "model/automation/tests/AutomationTestSupport.h"

#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/PAutomation.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// These tests drive an automation node on its own, without a project around it. The fixture makes
// a node, sets a fake device on the node's track and gives back its two references after each
// test. A test asks the node for lanes by parameter tag, and the node turns to the device for a
// lane's type, its value and the default parameter. Results are read from the live objects or
// after a round trip through attributes or stored bytes, where the links between node, track and
// lanes have to come back along with the points.
class AutomationNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = new FakeDevice;
        node = new MAutomationNode(nullptr, PortReference());
        // The qualified name calls MTrack's own setter without virtual dispatch, so an override
        // further down does not run.
        node->getTrack()->MTrack::setDevice(device);
    }
    void TearDown() override
    {
        // The node goes first, while the device that its track points to is still held by the
        // fixture.
        node->release();
        device->release();
    }
    MAutomationTrack* track() const { return node->getTrack(); }

    FakeDevice* device = nullptr;
    MAutomationNode* node = nullptr;
};

TEST_F(AutomationNodeTest, ALaneTakesItsParametersTypeAndValue)
{
    // Set before the lane exists, because createTrackEvent takes the parameter's current value as
    // the lane's initial value.
    device->number.setNormalized(0.25f);
    MAutomationTrackEvent* number = node->createTrackEvent(1);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getTrackFlags(), 0x3u);
    EXPECT_EQ(number->getCurveKind(), 1);
    EXPECT_FLOAT_EQ(number->getInitialValue(), 0.25f);
    EXPECT_FALSE(number->canCopy()) << "lanes are not copied with the clipboard";
    EXPECT_EQ(number->getAttributes().getInt64Value(MAutomationTrackEvent::kMinimumRowsId), 1);
    EXPECT_EQ(number->getAutomationTrack(), track());
    EXPECT_EQ(number->getAutomationNode(), node);
    EXPECT_EQ(number->getNode()->getFirstUserEvent(), number);
    EXPECT_TRUE(number->isAutomationTrack());
    EXPECT_STREQ(number->getName(), "Fake");

    // Tag 2 is an on/off parameter. Its lane carries 0x80 on top of 0x3, which goes with curve
    // kind 0 (steps) instead of 1 and is stored as the value 1 in "Flags".
    MAutomationTrackEvent* onOff = node->createTrackEvent(2);
    EXPECT_EQ(onOff->getTrackFlags(), 0x3u | 0x80);
    EXPECT_EQ(onOff->getCurveKind(), 0);
    FAttributes attributes;
    ASSERT_TRUE(onOff->saveAttributes(attributes));
    EXPECT_EQ(attributes.getInt("Flags"), 1);
    EXPECT_EQ(attributes.getInt("Tag"), 2);
    EXPECT_EQ(device->lanesCreated, (std::vector<int32_t>{1, 2}));

    EXPECT_EQ(node->findTrackEvent(2), onOff);
    EXPECT_EQ(node->findTrackEvent(3), nullptr);
    // A lane is made even for tag 9, with the plain flags 0x3. The device's list of created lanes
    // stays at two, so it is not told about this one.
    MAutomationTrackEvent* unknown = node->createTrackEvent(9);
    EXPECT_EQ(unknown->getTrackFlags(), 0x3u) << "a tag the device does not know";
    EXPECT_EQ(device->lanesCreated.size(), 2u);

    // A lane built outside a node must still answer its getters: tag -1, no point list and a fixed
    // name in place of the parameter's.
    MAutomationTrackEvent lone;
    EXPECT_EQ(lone.getTag(), -1);
    EXPECT_EQ(lone.getNode(), nullptr);
    EXPECT_EQ(lone.getTrackFlags(), 0x3u);
    EXPECT_STREQ(lone.getName(), "Automation");
}

TEST_F(AutomationNodeTest, CopiesOfALane)
{
    MAutomationTrackEvent* lane = node->createTrackEvent(1);
    addPoints(lane->getNode(), {{1.0, 0.5f}});
    // The argument decides what copying gives: 1 makes a lane with the same tag and track but a
    // point list of its own, which starts empty, and 2 is refused with null. The caller releases
    // the result.
    MEvent* empty = lane->copy(1);
    ASSERT_NE(empty, nullptr);
    auto* copied = dynamic_cast<MAutomationTrackEvent*>(empty);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getTag(), 1);
    EXPECT_EQ(copied->getTrack(), track());
    EXPECT_EQ(copied->getNode()->getEventCount(), 0) << "without points";
    empty->release();
    EXPECT_EQ(lane->copy(2), nullptr);

    lane->setInitialValue(0.6f);
    lane->setTrackFlags(lane->getTrackFlags() | 0x20);
    lane->getDifference()->setFloatValue(-0.5f);
    // A clone shares the point list with its source, so an edit to the points through either lane
    // shows in both. Initial value, flags and difference are carried over.
    auto* clone = static_cast<MAutomationTrackEvent*>(lane->clone());
    EXPECT_EQ(clone->getNode(), lane->getNode()) << "the same points";
    EXPECT_EQ(clone->getTrack(), track());
    EXPECT_EQ(clone->getInitialValue(), 0.6f);
    EXPECT_EQ(clone->getTrackFlags(), lane->getTrackFlags());
    EXPECT_EQ(clone->getDifference()->getFloatValue(), -0.5f);
    EXPECT_EQ(clone->getChaseEvent(), nullptr);
    MEvent* first = nullptr;
    MEvent* second = nullptr;
    EXPECT_FALSE(clone->duplicate(first, second));
    clone->release();
}

TEST_F(AutomationNodeTest, StoredFormsOfALane)
{
    MAutomationTrackEvent* lane = node->createTrackEvent(1);
    addPoints(lane->getNode(), {{1.0, 0.5f}, {2.0, 0.25f}});
    lane->setInitialValue(0.375f);
    // The live flags are now 0x3 | 0x20 | 0x100 | 0x2000 = 0x2123. The stored word is a separate,
    // smaller set of bits, here 2 | 8 = 10, so live flags must not be compared with stored ones
    // directly.
    lane->setTrackFlags(lane->getTrackFlags() | 0x100 | 0x20 | 0x2000);

    FAttributes attributes;
    ASSERT_TRUE(lane->saveAttributes(attributes));
    EXPECT_EQ(attributes.getInt("Flags"), 2 | 8) << "shown in the device track: not a visible lane";
    MAutomationTrackEvent loaded;
    ASSERT_TRUE(loaded.loadAttributes(attributes));
    EXPECT_EQ(loaded.getTag(), 1);
    EXPECT_EQ(loaded.getInitialValue(), 0.375f);
    // The mask 0x21A0 covers 0x2000, 0x100, 0x80 and 0x20. The first two return from the stored
    // 10, while 0x20 is lost because a lane in the device track is not stored as visible.
    EXPECT_EQ(loaded.getTrackFlags() & 0x21A0, 0x100u | 0x2000);
    EXPECT_FALSE(loaded.isVisibleLane());

    // Without "Flags" the flags stay as they are.
    FAttributes noFlags;
    noFlags.setInt("Tag", 4);
    MAutomationTrackEvent kept;
    kept.setTrackFlags(kept.getTrackFlags() | 0x80);
    ASSERT_TRUE(kept.loadAttributes(noFlags));
    EXPECT_EQ(kept.getTag(), 4);
    EXPECT_TRUE(kept.getTrackFlags() & 0x80);

    const Bytes stored = store(lane);
    auto* read = static_cast<MAutomationTrackEvent*>(load(stored, "MAutomationTrackEvent"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getTag(), 1);
    EXPECT_EQ(read->getInitialValue(), 0.375f);
    EXPECT_EQ(read->getStoredFlags(), 2 | 8);
    EXPECT_EQ(read->getNode()->getEventCount(), 2);
    EXPECT_NE(dynamic_cast<MAutoListNode*>(read->getNode()), nullptr);
    EXPECT_EQ(read->getAttributes().getInt64Value(MAutomationTrackEvent::kMinimumRowsId), 1)
        << "made again, never stored";
    read->release();

    // Class version 0 stored none of the three fields: the record ends with the track event.
    Bytes body = recordBody(stored, "MAutomationTrackEvent");
    // The cut ten bytes hold the tag, the initial value and the stored flags at the end of the
    // body. A lane read without them keeps its defaults, tag -1 and value 0.
    body.resize(body.size() - 10);
    auto* old = static_cast<MAutomationTrackEvent*>(
        load(withBody(stored, "MAutomationTrackEvent", 0, body), "MAutomationTrackEvent"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getTag(), -1);
    EXPECT_EQ(old->getInitialValue(), 0.0f);
    old->release();
}

TEST_F(AutomationNodeTest, ExpandingShowsOneLaneAndAnEmptyExpandedNodeCollapses)
{
    // Makes tag 2 the default, so that the lane made by expanding can be told from tag 1, the
    // first automatable parameter.
    device->defaultTag = 2;
    EXPECT_FALSE(node->isExpanded());
    // The result says whether the state changed: true here, but false when the node is expanded a
    // second time or collapsed while already collapsed.
    EXPECT_TRUE(node->setExpanded(true));
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(node->getEventCount(), 1);
    EXPECT_EQ(node->countLanes(false), 1);
    MAutomationTrackEvent* shown = node->findTrackEvent(2);
    ASSERT_NE(shown, nullptr) << "the device's default parameter";
    EXPECT_TRUE(shown->isVisibleLane());
    EXPECT_FALSE(node->setExpanded(true)) << "already expanded";
    EXPECT_EQ(node->getEventCount(), 1);

    // Hiding the last visible lane does not delete it. The node looks for visible lanes in
    // didChange and collapses when it finds none; the lane stays in the list for the next
    // expansion.
    shown->setLaneShown(false);
    node->didChange();
    EXPECT_FALSE(node->isExpanded()) << "no visible lane left";
    EXPECT_FALSE(node->setExpanded(false));

    // Expanding again reuses the free lane; a lane in the device track does not count.
    EXPECT_TRUE(node->setExpanded(true));
    EXPECT_EQ(node->getEventCount(), 1);
    shown->setTrackFlags(shown->getTrackFlags() | 0x2000);
    // The argument tells whether lanes with 0x2000 are included, so the same lane counts as 0 and
    // then as 1.
    EXPECT_EQ(node->countLanes(false), 0);
    EXPECT_EQ(node->countLanes(true), 1);
}

TEST_F(AutomationNodeTest, LanesForTheDeviceTrackAndFreeLanes)
{
    // No default: the first automatable parameter.
    MAutomationTrackEvent* inDevice = node->findOrCreateDeviceTrackLane();
    ASSERT_NE(inDevice, nullptr);
    EXPECT_EQ(inDevice->getTag(), 1);
    EXPECT_TRUE(inDevice->getTrackFlags() & 0x2000);
    EXPECT_EQ(node->findOrCreateDeviceTrackLane(), inDevice) << "found again";

    // Tag 1 is in use by the device track, so the next parameter without a lane is tag 2. The new
    // lane stays hidden until it is shown, which is why a second call finds it again.
    MAutomationTrackEvent* free = node->findOrCreateFreeLane();
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->getTag(), 2);
    EXPECT_FALSE(free->getTrackFlags() & 0x20);
    EXPECT_EQ(node->findOrCreateFreeLane(), free);
    free->setLaneShown(true);
    EXPECT_EQ(node->findOrCreateFreeLane(), nullptr) << "every parameter has its lane";

    // A visible lane is passed over for the device track; a hidden one is taken.
    inDevice->setTrackFlags(inDevice->getTrackFlags() & ~0x2000u);
    inDevice->setLaneShown(true);
    // Both parameters now have visible lanes: nothing can be taken and nothing is left to create,
    // so callers must be ready for null.
    EXPECT_EQ(node->findOrCreateDeviceTrackLane(), nullptr);
    free->setLaneShown(false);
    EXPECT_EQ(node->findOrCreateDeviceTrackLane(), free);
}

TEST_F(AutomationNodeTest, OldAutomationMovesIntoLanesByTag)
{
    // An older track kept every parameter's points in one list, each tagged with 'ATag'.
    auto* oldTrack = new MAutomationTrack;
    oldTrack->getAutomation().setReadEnabled(true);
    auto* oldList = new MListNode("old");
    auto* old = new MTrackEvent(oldList, oldTrack);
    // The track event keeps both the list and the track alive from here on, so oldList stays
    // usable until the final release of old.
    oldList->release();
    oldTrack->release();
    struct Tagged {
        double start;
        float value;
        int64_t tag;
    };
    MAccessor* writer = oldList->createAccessor(MAccessor::kWrite);
    // The tags sort the points into 3 (0.3 and 0.4), 5 (0.5) and 0 (0.6), so the import has two
    // lanes to make and one point to leave behind.
    for (const Tagged& t : {Tagged{1.0, 0.3f, 3}, Tagged{2.0, 0.4f, 3}, Tagged{3.0, 0.5f, 5}, Tagged{4.0, 0.6f, 0}}) {
        auto* point = new MParamEvent(t.start, t.value, false);
        point->getAttributes().setInt64(MParamEvent::kTagId, t.tag);
        writer->insert(point);
    }
    // The write accessor is given back before the import, which itself takes points out of this
    // list.
    writer->release();
    // Expanding makes a lane for tag 1 first. This shows that the import adds to existing lanes,
    // giving 1 + 2 = 3, and that it collapses an expanded node.
    node->setExpanded(true);
    MAutomationTrackEvent* existing = node->findTrackEvent(1);

    EXPECT_TRUE(node->importOldAutomation(old));
    EXPECT_FALSE(node->isExpanded()) << "collapsed";
    EXPECT_TRUE(track()->getAutomation().isReadOn()) << "the old track's switches";
    MAutomationTrackEvent* three = node->findTrackEvent(3);
    MAutomationTrackEvent* five = node->findTrackEvent(5);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(node->getEventCount(), 3) << "the existing lane and one for each tag";
    EXPECT_NE(existing, nullptr);
    EXPECT_EQ(three->getNode()->getEventCount(), 2);
    EXPECT_EQ(five->getNode()->getEventCount(), 1);
    EXPECT_EQ(three->getInitialValue(), 0.3f) << "from the first point of the tag";
    EXPECT_EQ(five->getInitialValue(), 0.5f);
    EXPECT_EQ(pointAt(three->getNode(), 1)->getAttributes().getCount(), 0) << "'ATag' is taken off";
    ASSERT_EQ(oldList->getEventCount(), 1) << "a tag of 0 stays";
    EXPECT_EQ(pointAt(oldList, 0)->getStart(), 4.0);

    MTrackEvent nothing;
    EXPECT_FALSE(node->importOldAutomation(&nothing)) << "no points to walk";
    old->release();
}

TEST_F(AutomationNodeTest, StoredFormsOfTheNode)
{
    MAutomationTrackEvent* lane = node->createTrackEvent(1);
    addPoints(lane->getNode(), {{0.5, 0.1f}});
    // The lane made above is still free, so expanding shows it instead of adding another. That is
    // why one event is expected after reading.
    node->setExpanded(true);
    const Bytes stored = store(node);
    auto* read = static_cast<MAutomationNode*>(load(stored, "MAutomationNode"));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getTrack(), nullptr);
    EXPECT_EQ(read->getTrack()->getNode(), read);
    EXPECT_TRUE(read->isExpanded());
    ASSERT_EQ(read->getEventCount(), 1);
    auto* readLane = static_cast<MAutomationTrackEvent*>(read->getEvent(0));
    EXPECT_EQ(readLane->getTrack(), read->getTrack()) << "the lanes share the node's track";
    EXPECT_EQ(readLane->getNode()->getEventCount(), 1);
    read->release();

    node->setExpanded(false);
    FAttributes attributes;
    ASSERT_TRUE(node->saveAttributes(attributes));
    EXPECT_EQ(attributes.getInt("Expanded"), 0);
    // The attributes hold the track object itself and not a copy, so the node loaded below shares
    // its track with the fixture's node.
    EXPECT_EQ(attributes.getObject("Track Device", "MAutomationTrack"), track());
    auto* loaded = new MAutomationNode;
    attributes.setInt("Expanded", 1);
    ASSERT_TRUE(loaded->loadAttributes(attributes));
    EXPECT_EQ(loaded->getTrack(), track());
    EXPECT_TRUE(loaded->isExpanded());
    // Loading pointed the shared track at the second node. Letting go clears that link, and it has
    // to be set back to the fixture's node before the second node is released.
    loaded->setTrack(nullptr);
    EXPECT_EQ(track()->getNode(), nullptr) << "let go, the track forgets the node";
    track()->setNode(node);
    loaded->release();
}

}} // namespace
} // namespace lumetra::test
