// Automation points, their list, the curve's value lookup and the value command.

#include "model/automation/tests/AutomationTestSupport.h"

#include "foundation/containers/CmLinkedList.h"
#include "model/MPartEvent.h"
#include "foundation/messaging/FDependencies.h"
#include "persistence/attributes/FAttributes.h"

#include <cmath>
#include <limits>
#include <string>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Checks automation points, the list that holds them, the lane that reads the list as a curve, and
// the command that changes a point's value. A point stores a start and a value; its length and
// range come from its neighbours in the list. The lane looks values up between points and takes
// its initial value from the first point when a list change is announced. The command swaps its
// value with the point's and announces the change on the list, so the lane follows both execute
// and undo. Both stored forms, the binary record and the attributes, are covered too.
constexpr uint16_t kPointFlags = 0x80 | 0x100 | 0x2000;

TEST(AutomationPoint, FlagsLengthAndNeighbours)
{
    MParamEvent touched(1.0, 0.5f, true);
    // The constructor's third argument adds 0x8000 to the flags every point here has.
    EXPECT_EQ(touched.getFlags(), kPointFlags | 0x8000);
    EXPECT_TRUE(touched.isPointEvent());
    MParamEvent plain(1.0, 0.5f, false);
    EXPECT_EQ(plain.getFlags(), kPointFlags);
    MParamEvent made;
    EXPECT_EQ(made.getFlags(), kPointFlags);
    EXPECT_EQ(made.getStart(), 0.0);
    EXPECT_EQ(made.getValue(), 0.0f);

    auto* list = new MAutoListNode;
    EXPECT_FALSE(list->getStateFlags() & MDataNode::kKeepsIndex) << "a point list keeps no index";
    addPoints(list, {{1.0, 0.2f}});
    MParamEvent* only = pointAt(list, 0);
    // A point with no successor has no end of its own, so its length is the largest float, widened
    // to double.
    EXPECT_EQ(only->getLength(), 3.4028234663852886e38);
    double start, end;
    // The range covers what the point influences, not just its own start. A lone point shapes the
    // curve on both sides, so its range opens at 0.0 and closes at a fixed far end.
    ASSERT_TRUE(only->getRange(start, end, false));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 31536000.0);
    double nextStart = -1.0;
    float nextValue = -1.0f;
    // The outputs start at -1 to show that they are written even when the result is false: without
    // a next point they receive this point's own start and value. A caller has to test the result,
    // not the outputs.
    EXPECT_FALSE(only->getNextPoint(nextStart, nextValue));
    EXPECT_EQ(nextStart, 1.0);
    EXPECT_EQ(nextValue, 0.2f);
    only->setLength(5.0);
    EXPECT_EQ(only->getLength(), 3.4028234663852886e38) << "the length is never stored";

    // The later point is added first, and the list still sorts by start. The point at 2.5 then
    // gets the length 4.0 - 2.5 = 1.5, and its range runs from the previous start 1.0 to the next
    // start 4.0.
    addPoints(list, {{4.0, 0.9f}, {2.5, 0.4f}});
    MParamEvent* middle = pointAt(list, 1);
    EXPECT_EQ(middle->getStart(), 2.5);
    EXPECT_EQ(middle->getLength(), 1.5);
    ASSERT_TRUE(middle->getRange(start, end, false));
    EXPECT_EQ(start, 1.0);
    EXPECT_EQ(end, 4.0);
    EXPECT_TRUE(middle->getNextPoint(nextStart, nextValue));
    EXPECT_EQ(nextStart, 4.0);
    EXPECT_EQ(nextValue, 0.9f);
    EXPECT_EQ(middle->getPrevious(), only);
    EXPECT_EQ(only->getNext(), middle);
    EXPECT_EQ(only->getPrevious(), nullptr);

    // A copy is a fresh event with the point's data and touch flag, nothing else.
    touched.setSelected(true);
    touched.getAttributes().setInt64(MParamEvent::kTagId, 4);
    auto* copy = static_cast<MParamEvent*>(touched.clone());
    EXPECT_EQ(copy->getFlags(), kPointFlags | 0x8000);
    EXPECT_EQ(copy->getAttributes().getCount(), 0);
    EXPECT_EQ(copy->getStart(), 1.0);
    EXPECT_EQ(copy->getValue(), 0.5f);
    // Equality means the same object, so a copy with identical data is not equal to its source.
    EXPECT_FALSE(copy->isEqual(&touched));
    EXPECT_TRUE(copy->isEqual(copy));
    copy->release();
    list->release();
}

TEST(AutomationPoint, ObjectArchiveOfBothVersions)
{
    auto* point = new MParamEvent(2.25, 0.75f, true);
    point->setSelected(true);
    const Bytes stored = store(point);
    Bytes body = recordBody(stored, "MParamEvent");
    Bytes expected;
    appendDouble(expected, 2.25);
    appendFloat(expected, 0.75f);
    // The body is 12 bytes: an 8-byte double and a 4-byte float. The touch flag and the selection
    // set above are not in it, which is why they are gone after loading.
    EXPECT_EQ(body, expected) << "start and value only, big-endian";

    auto* read = static_cast<MParamEvent*>(load(stored, "MParamEvent"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getStart(), 2.25);
    EXPECT_EQ(read->getValue(), 0.75f);
    EXPECT_EQ(read->getFlags(), kPointFlags) << "no touch flag, no selection after loading";
    EXPECT_EQ(read->getAttributes().getCount(), 0);
    read->release();

    // Version 0 kept the parameter's tag first; it comes back sign-extended as 'ATag'.
    for (const int32_t tag : {7, -2}) {
        SCOPED_TRACE(tag);
        Bytes old;
        appendInt32(old, tag);
        // The old body is the 4-byte tag followed by the same 12 bytes as today, and the version
        // number passed with it tells the reader which layout to expect.
        old.insert(old.end(), expected.begin(), expected.end());
        auto* converted = static_cast<MParamEvent*>(load(withBody(stored, "MParamEvent", 0, old), "MParamEvent"));
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(converted->getStart(), 2.25);
        EXPECT_EQ(converted->getValue(), 0.75f);
        // The negative tag covers the widening from 32 to 64 bits: -2 has to stay -2 and not
        // become 4294967294.
        EXPECT_EQ(converted->getAttributes().getInt64Value(MParamEvent::kTagId), int64_t(tag));
        converted->release();
    }
    // A version 1 record cut short does not read.
    Bytes cut(expected.begin(), expected.end() - 1);
    // One byte short leaves 11 of the 12 bytes, and the load then yields no object instead of a
    // half-filled point.
    EXPECT_EQ(load(withBody(stored, "MParamEvent", 1, cut), "MParamEvent"), nullptr);
    point->release();
}

// NaN and infinities are refused by the archive and the attribute reader alike, while the largest
// finite numbers pass. The limit is finiteness, not size.
TEST(AutomationPoint, APointAtNoFiniteTimeOrValueIsRefused)
{
    auto* point = new MParamEvent(2.25, 0.75f, false);
    const Bytes stored = store(point);
    point->release();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        double start;
        float value;
        bool reads;
    };
    const Case cases[] = {
        {nan, 0.5f, false},       {inf, 0.5f, false},          {-inf, 0.5f, false},
        {1.0, float(nan), false}, {1.0, float(inf), false},    {largest, 0.5f, true},
        {-largest, 0.5f, true},   {1.0, std::numeric_limits<float>::max(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.value));
        Bytes body;
        appendDouble(body, c.start);
        appendFloat(body, c.value);
        CmObject* read = load(withBody(stored, "MParamEvent", 1, body), "MParamEvent");
        EXPECT_EQ(read != nullptr, c.reads);
        if (read)
            read->release();
        auto* tree = new FAttributes;
        tree->setFloat("Start", c.start);
        tree->setFloat("Value", c.value);
        // The point starts with values of its own, so a partial load would show. With a NaN start
        // and the value 0.5, the value must stay 0.25: both are checked before either is stored.
        MParamEvent loaded(1.0, 0.25f, false);
        EXPECT_EQ(loaded.loadAttributes(*tree), c.reads);
        if (!c.reads) {
            EXPECT_EQ(loaded.getStart(), 1.0) << "a refused point keeps what it had";
            EXPECT_EQ(loaded.getValue(), 0.25f);
        }
        tree->release();
    }
}

TEST(AutomationPoint, ALaneHoldsNothingButPoints)
{
    // A stored lane whose list names another kind of event among its points.
    for (bool withPart : {true, false}) {
        SCOPED_TRACE(withPart);
        auto* first = new MParamEvent(1.0, 0.5f, false);
        auto* part = new MPartEvent;
        part->setStart(2.0);
        auto* last = new MParamEvent(3.0, 0.25f, false);
        auto* tree = new FAttributes;
        tree->appendObject("Events", first);
        if (withPart)
            tree->appendObject("Events", part);
        tree->appendObject("Events", last);
        auto* lane = new MAutoListNode;
        EXPECT_EQ(lane->loadAttributes(*tree), !withPart) << "the curve would take the part for a point";
        // One foreign event rejects the whole list: the valid point in front of it is not kept
        // either.
        EXPECT_EQ(lane->getEventCount(), withPart ? 0 : 2);
        lane->release();
        tree->release();
        first->release();
        part->release();
        last->release();
    }
}

TEST(AutomationPoint, AttributeForm)
{
    MParamEvent point(3.5, 0.125f, true);
    FAttributes attributes;
    ASSERT_TRUE(point.saveAttributes(attributes));
    double start = 0.0;
    float value = 0.0f;
    ASSERT_TRUE(attributes.getDouble("Start", start));
    ASSERT_TRUE(attributes.getFloat("Value", value));
    EXPECT_EQ(start, 3.5);
    EXPECT_EQ(value, 0.125f);

    MParamEvent back;
    EXPECT_TRUE(back.loadAttributes(attributes));
    EXPECT_EQ(back.getStart(), 3.5);
    EXPECT_EQ(back.getValue(), 0.125f);
    // The point was saved with 0x8000 set and comes back without it, just as from the archive.
    EXPECT_EQ(back.getFlags(), kPointFlags);

    // Missing keys leave the fields; integers and texts are converted.
    FAttributes partial;
    // The start is given as an integer and arrives as 6.0. The value has no key, so the 0.3 from
    // the constructor stays.
    partial.setInt("Start", 6);
    MParamEvent kept(1.0, 0.3f, false);
    EXPECT_TRUE(kept.loadAttributes(partial));
    EXPECT_EQ(kept.getStart(), 6.0);
    EXPECT_EQ(kept.getValue(), 0.3f);
}

// A lane over a point list, no track.
class CurveTest : public ::testing::Test {
protected:
    void SetUp() override { lane = new MAutomationTrackEvent(nullptr, 5); }
    void TearDown() override { lane->release(); }
    // The list belongs to the lane, so tests use it without releasing it.
    MDataNode* list() const { return lane->getNode(); }
    MAutomationTrackEvent* lane = nullptr;
};

TEST_F(CurveTest, ValueLookup)
{
    lane->setInitialValue(0.65f);
    for (const double t : {-1.0, 0.0, 2.0, 1e6})
        EXPECT_EQ(lane->getValueAt(t), 0.65f) << "no points: the initial value at " << t;

    addPoints(list(), {{2.0, 0.3f}});
    for (const double t : {0.0, 2.0, 7.0})
        EXPECT_EQ(lane->getValueAt(t), 0.3f) << "one point holds everywhere, at " << t;

    MAccessor* writer = list()->createAccessor(MAccessor::kWrite);
    writer->removeAll();
    writer->release();
    addPoints(list(), {{1.0, 0.2f}, {3.0, 0.6f}});
    struct Case {
        double time;
        float value;
    };
    // Outside the points the nearest one holds: 0.2 before 1.0 and 0.6 after 3.0. Between them the
    // value follows the line, so at 2.5 it is 0.2 + 1.5 * 0.4 / 2 = 0.5.
    for (const Case& c : {Case{0.5, 0.2f}, Case{1.0, 0.2f}, Case{2.0, 0.4f}, Case{2.5, 0.5f}, Case{3.0, 0.6f},
                          Case{4.0, 0.6f}}) {
        SCOPED_TRACE(c.time);
        const double value = lane->getValueAt(c.time);
        EXPECT_EQ(value, double(float(value))) << "a single-precision result";
        EXPECT_FLOAT_EQ(float(value), c.value);
    }
    // The difference is taken in single precision and the result rounded to it.
    const float difference = 0.6f - 0.2f;
    // This repeats the lookup's arithmetic, about 0.2 + 0.3 * 0.4 / 2 = 0.26, and compares
    // exactly. Taking the difference in double precision could change the last bit.
    EXPECT_EQ(lane->getValueAt(1.3), double(float(0.2f + 0.3 * double(difference) / 2.0)));

    // Two points on one start: a jump. Right at it the seek back from the last point
    // lands on the later one, which also leads on.
    addPoints(list(), {{3.0, 0.9f}, {5.0, 1.0f}});
    EXPECT_EQ(lane->getValueAt(3.0), double(0.9f));
    // The line starts from the later point at 3.0: 0.9 + 1 * 0.1 / 2 = 0.95. Starting from the
    // earlier one, with 0.6, would give 0.8.
    EXPECT_FLOAT_EQ(float(lane->getValueAt(4.0)), 0.95f);
    EXPECT_EQ(lane->getValueAt(6.0), double(1.0f)) << "the last point holds after it";
}

// The curve kind is worked out from the tag and the track flags: a negative tag gives lines,
// otherwise 0x80 gives steps, 0x100 gives kind 2 and anything else gives lines. The stored flags
// are a separate small set of bits that has to lead back to the same track flags.
TEST_F(CurveTest, CurveKindsAndFlags)
{
    struct Case {
        int32_t tag;
        uint32_t flags;
        int32_t kind;
        int16_t stored;
    };
    const Case cases[] = {
        {-1, 0x80, 1, 1},         // no parameter: lines whatever the type
        {5, 0x80, 0, 1},          // on/off: steps
        {5, 0x100, 2, 2},         // type 4
        {5, 0, 1, 0},             // a number: lines
        {5, 0x20, 1, 4},          // a visible lane
        {5, 0x20 | 0x2000, 1, 8}, // shown in the device track: not a visible lane
        {5, 0x2000, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.flags);
        lane->setTag(c.tag);
        // The low bits 0x3 are set in each case and lie outside the mask 0x21A0 used below, so the
        // comparison covers the four flags the cases vary.
        lane->setTrackFlags(0x3 | c.flags);
        EXPECT_EQ(lane->getCurveKind(), c.kind);
        EXPECT_EQ(lane->getStoredFlags(), c.stored);
        MAutomationTrackEvent back;
        back.setStoredFlags(c.stored);
        // With 0x20 and 0x2000 both set, 8 is stored and not 4 + 8, so 0x20 cannot be restored and
        // 0x2000 is expected alone.
        EXPECT_EQ(back.getTrackFlags() & 0x21A0, c.flags == (0x20 | 0x2000) ? 0x2000u : c.flags)
            << "a lane shown in the device track comes back as not shown";
    }
    // The last case left 0x2000 set, which keeps a lane from counting as visible, so the flags are
    // put back before showing and hiding it.
    lane->setTrackFlags(0x3);
    lane->setLaneShown(true);
    EXPECT_TRUE(lane->isVisibleLane());
    lane->setLaneShown(false);
    EXPECT_FALSE(lane->isVisibleLane());
}

TEST_F(CurveTest, InitialValueFollowsTheFirstPointOnContentChange)
{
    lane->setInitialValue(0.1f);
    addPoints(list(), {{2.0, 0.7f}, {4.0, 0.2f}});
    // Adding points leaves a change pending on the list, and didChange() announces it. The lane
    // takes its initial value from the first point at that moment.
    list()->didChange();
    EXPECT_EQ(lane->getInitialValue(), 0.7f);

    // Without a pending change nothing is taken over.
    pointAt(list(), 0)->setValue(0.4f);
    // Setting a value on the point itself marks nothing on the list, so this call has no change to
    // announce. Code that edits a point has to mark the change too, as the value command does.
    list()->didChange();
    EXPECT_EQ(lane->getInitialValue(), 0.7f);

    // Every point removed: the last initial value stays.
    MAccessor* writer = list()->createAccessor(MAccessor::kWrite);
    writer->removeAll();
    writer->release();
    list()->didChange();
    EXPECT_EQ(lane->getInitialValue(), 0.7f);
    addPoints(list(), {{0.0, 0.35f}});
    list()->didChange();
    EXPECT_EQ(lane->getInitialValue(), 0.35f);
}

// Execute and undo are the same swap between command and point, so the command holds whichever
// value the point does not. This is also what lets a later change of the same point be united with
// it.
TEST_F(CurveTest, ValueCommandSwapsAndUnitesOnTheSamePointAndNode)
{
    addPoints(list(), {{1.0, 0.2f}, {2.0, 0.5f}, {3.0, 0.8f}});
    MParamEvent* point = pointAt(list(), 1);

    // The change of the first point is announced: the lane's initial value follows it.
    auto* first = new MParamValueCommand(pointAt(list(), 0), list(), 0.3f);
    // The point goes from 0.2 to 0.3 and the command keeps 0.2 for the undo. No dependent is
    // attached to the list yet, so the change is announced at once and the lane already shows it.
    first->execute();
    EXPECT_EQ(lane->getInitialValue(), 0.3f);
    first->undo();
    EXPECT_EQ(lane->getInitialValue(), 0.2f);
    first->release();

    // With a dependent the change waits for delivery, and its range is the point's.
    auto* dependent = new CmObject;
    list()->addDependent(dependent);
    auto* command = new MParamValueCommand(point, list(), 0.9f);
    command->execute();
    EXPECT_EQ(point->getValue(), 0.9f);
    EXPECT_EQ(command->getValue(), 0.5f) << "keeps the value the point does not hold";
    double from, to;
    // The point at 2.0 bends the line on both sides, so the changed range reaches to both
    // neighbours and not just to the point itself.
    ASSERT_TRUE(list()->getChangedRange(from, to));
    EXPECT_EQ(from, 1.0) << "from the previous point";
    EXPECT_EQ(to, 3.0) << "to the next one";
    EXPECT_TRUE(list()->getChangeFlags() & MDataNode::kChangedRange);
    // The dependent is taken off the list and waiting deliveries are flushed before it is deleted,
    // so none of them can reach a dead object.
    list()->removeDependent(dependent);
    FDependencies::getTable().flushDeferred(nullptr);
    delete dependent;
    command->undo();
    EXPECT_EQ(point->getValue(), 0.5f);
    EXPECT_EQ(command->getValue(), 0.9f) << "back as constructed";

    CmLinkedList nodes, events;
    command->collectObjects(&nodes, &events);
    EXPECT_EQ(nodes.getCount(), 1);
    EXPECT_EQ(events.getCount(), 1);
    EXPECT_EQ(events.at(0), point);
    // Either list may be null when the caller does not want those objects.
    command->collectObjects(nullptr, nullptr);

    auto* again = new MParamValueCommand(point, list(), 0.1f);
    auto* otherPoint = new MParamValueCommand(pointAt(list(), 0), list(), 0.1f);
    auto* otherList = new MAutoListNode;
    auto* otherNode = new MParamValueCommand(point, otherList, 0.1f);
    // Uniting needs the same point and the same node; a difference in one of them is enough to
    // refuse.
    EXPECT_TRUE(command->unite(again));
    EXPECT_FALSE(command->unite(otherPoint));
    EXPECT_FALSE(command->unite(otherNode));
    // The earlier command already has the value to go back to. If 0.5 became 0.9 and then 0.1, the
    // first command would still hold 0.5, and one swap would restore it.
    EXPECT_EQ(command->getValue(), 0.9f) << "nothing is taken from the united command";

    auto* copy = static_cast<MParamValueCommand*>(command->clone());
    // The clone refers to the same point and does not copy it.
    EXPECT_EQ(copy->getPoint(), point);
    EXPECT_EQ(copy->getValue(), 0.9f);
    for (MCommand* c : {static_cast<MCommand*>(copy), static_cast<MCommand*>(again),
                        static_cast<MCommand*>(otherPoint), static_cast<MCommand*>(otherNode),
                        static_cast<MCommand*>(command)})
        c->release();
    // One of the commands was made for this list, so the list is released after the commands.
    otherList->release();
}

}} // namespace
} // namespace lumetra::test
