// Events and event lists: flags, copies, order, sorted insertion, the archive and named
// forms, and the tree searches.
#include <memory>

#include "model/MEvent.h"
#include "model/MEventClassFilter.h"
#include "model/MEventList.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MMarkerEvent.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/tests/TestEvents.h"

#include "foundation/containers/CmLinkedList.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;
using test::TestTrackEvent;

class EventTest : public ::testing::Test {
protected:
    void SetUp() override { test::registerTestEvents(); }

    // Writes one object with its class name and whatever it shares, and answers the stream at its
    // start. The caller owns the stream and releases it.
    static FMemoryStream* store(CmObject* object)
    {
        auto* stream = new FMemoryStream;
        {
            // The scope ends the archive before the stream is rewound and handed out.
            FBinaryArchive archive(stream, true);
            EXPECT_TRUE(archive.writeSharedObject(object));
        }
        stream->rewind();
        return stream;
    }
    // Answers null when the record is refused. The expected name may be a base class: a stored
    // TestEvent is read as "MEvent". The object belongs to the caller, the stream stays with its
    // owner.
    static CmObject* load(FMemoryStream* stream, const char* expected)
    {
        // Names the classes that a record may create; a test that stores another class has to add
        // it here, or its read fails.
        static const FClassAllowList allowed{"TestEvent", "TestTrackEvent", "MListNode", "MEventList"};
        stream->rewind();
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        return archive.readSharedObject(expected);
    }
};

TEST_F(EventTest, AttributeIdsPackTheFirstCharacterLowest)
{
    // 'C', 't', 'r', 'l' are 0x43, 0x74, 0x72, 0x6C, so the id is 0x6C727443. Stored ids depend on
    // this order.
    EXPECT_EQ(MEvent::kControllerId, uint32_t('C') | uint32_t('t') << 8 | uint32_t('r') << 16 | uint32_t('l') << 24);
}

TEST_F(EventTest, AStoredTimeThatIsNotFiniteIsRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double largest = std::numeric_limits<double>::max();
    // One bad value at a time goes into start, length or offset, while the other two stay good, so
    // each field must be checked by itself.
    for (int field = 0; field < 3; ++field) {
        // The largest finite values stand beside the infinities to show that size is no reason to
        // refuse; the rule is finiteness alone.
        for (double value : {nan, inf, -inf, largest, -largest}) {
            SCOPED_TRACE(std::to_string(field) + " " + std::to_string(value));
            double times[3] = {1.0, 2.0, 0.0};
            times[field] = value;
            auto* event = new TestEvent(times[0], times[1], times[2]);
            FMemoryStream* stream = store(event);
            event->release();
            CmObject* read = load(stream, "MEvent");
            stream->release();
            EXPECT_EQ(read != nullptr, std::isfinite(value));
            if (read)
                read->release();

            // The named form has its own reader and must keep the same rule as the archive.
            auto* tree = new FAttributes;
            tree->setFloat("Start", times[0]);
            tree->setFloat("Length", times[1]);
            tree->setFloat("Offset", times[2]);
            // The times 5, 6 and 7 differ from all stored ones, so a start taken over before the
            // refusal would show.
            TestEvent loaded(5.0, 6.0, 7.0);
            EXPECT_EQ(loaded.loadAttributes(*tree), std::isfinite(value));
            if (!std::isfinite(value)) {
                EXPECT_EQ(loaded.getStart(), 5.0) << "a refused event keeps its times";
            }
            tree->release();
        }
    }
}

TEST_F(EventTest, StoredFlagsFollowTheMaskOfTheKindAndAreOredInOnRead)
{
    // All 16 bits are set before storing. A plain event loses 0x8405 and keeps 0x7BFA; a track
    // event loses 0x8404 and keeps 0x7BFB, so the kinds differ in bit 0x0001.
    struct Case {
        bool track;
        uint16_t preset;
        uint16_t expected;
    } cases[] = {
        {false, 0, 0x7BFA},
        {true, 0, 0x7BFB},
        // A stored 0 never clears bits the reader already has.
        {false, MEvent::kNotRemovable | MEvent::kSelected, 0x7BFA},
    };
    for (const Case& c : cases) {
        TestEvent* event = c.track ? new TestTrackEvent(1.0, 2.0) : new TestEvent(1.0, 2.0);
        event->setFlags(0xFFFF);
        FMemoryStream* stream = store(event);
        event->release();
        // Read into a new event, so the flags here are what the stored mask let through.
        auto* read = static_cast<MEvent*>(load(stream, "MEvent"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getFlags(), c.expected & 0xFFFF) << c.track;
        read->release();
        // Reading into an event that has bits set already.
        TestEvent target;
        target.setFlags(c.preset);
        TestEvent zero;
        FMemoryStream* zeroStream = new FMemoryStream;
        {
            FBinaryArchive archive(zeroStream, true);
            // write() is called directly, so only the event's body is stored, without the object
            // record that store() puts before it.
            zero.write(archive);
        }
        zeroStream->rewind();
        {
            FBinaryArchive archive(zeroStream, false);
            // A false answer is accepted when the archive knows no version for "MEvent", as can be
            // with a bare body. What matters is the flags checked next.
            EXPECT_TRUE(target.read(archive) || archive.getStoredClassVersion("MEvent") == 0);
        }
        // Stored zeros are ORed in, so the preset bits must come out exactly as they went in.
        EXPECT_EQ(target.getFlags(), c.preset);
        zeroStream->release();
        stream->release();
    }
}

TEST_F(EventTest, CopiesDropSelectionRecordingAndGroupMembershipAndTransientAttributes)
{
    TestEvent event(3.0, 4.0, 0.5);
    event.setFlags(0xFFFF);
    event.getAttributes().setInt64(eventAttributeId("Keep"), 7);
    // The last argument marks the attribute as transient; a copy keeps "Keep" and drops this one.
    event.getAttributes().setInt64(eventAttributeId("Tran"), 8, true);
    auto* copy = event.copy(0);
    ASSERT_NE(copy, nullptr);
    // From 0xFFFF the copy loses the three bits of 0x0405 and has 0xFBFA left.
    EXPECT_EQ(copy->getFlags(), 0xFFFF & ~0x0405);
    // The caller holds the one reference to a new copy, so a single release frees it.
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getStart(), 3.0);
    EXPECT_EQ(copy->getAttributes().getInt64Value(eventAttributeId("Keep")), 7);
    EXPECT_EQ(copy->getAttributes().find(eventAttributeId("Tran")), nullptr);
    copy->release();
}

TEST_F(EventTest, CopyModes)
{
    TestEvent bare(1.0, 1.0);
    TestEvent withNode(1.0, 1.0);
    auto* node = new MListNode("content");
    withNode.setNode(node);
    // The event holds its own reference from setNode(), so the test can drop the one it got from
    // new.
    node->release();
    // An event without content can be copied in modes 0, 1 and 2. One that shows a node can be
    // copied here in mode 0 alone, and a mode outside 0 to 2 answers null for the bare event too.
    struct Case {
        MEvent* event;
        int32_t mode;
        bool answers;
        bool sharesNode;
    } cases[] = {
        {&bare, 0, true, false},     {&bare, 1, true, false},     {&bare, 2, true, false},
        {&withNode, 0, true, false}, {&withNode, 1, false, false}, {&withNode, 2, false, false},
        {&bare, 3, false, false},    {&bare, -1, false, false},
    };
    for (const Case& c : cases) {
        MEvent* copy = c.event->copy(c.mode);
        EXPECT_EQ(copy != nullptr, c.answers) << c.mode;
        if (copy) {
            // A bare event has no node to compare, so this check is for the one copy that must
            // have content of its own.
            if (c.event->getNode()) {
                EXPECT_NE(copy->getNode(), c.event->getNode()) << "mode 0 duplicates the content";
            }
            copy->release();
        }
    }
}

TEST_F(EventTest, CompareHasNoTieBreakAndSortedInsertionPutsEqualStartsLast)
{
    // compare() looks at the start: 1.0 against 1.0 gives 0 although a and b are different events,
    // so the order among equals comes from the insertion and not from compare().
    TestEvent a(1.0), b(1.0), c(2.0);
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_EQ(a.compare(&c), -1);
    EXPECT_EQ(c.compare(&a), 1);

    // Each row: the starts inserted in order, then the list order as insertion indexes.
    struct Case {
        std::vector<double> starts;
        std::vector<int> order;
    } cases[] = {
        {{5.0}, {0}},
        {{1.0, 1.0, 1.0}, {0, 1, 2}},
        {{2.0, 1.0}, {1, 0}},
        {{1.0, 3.0, 2.0}, {0, 2, 1}},
        {{3.0, 1.0, 3.0, 1.0, 2.0}, {1, 3, 4, 0, 2}},
        {{0.0, -1.0}, {1, 0}},
    };
    for (const Case& c : cases) {
        MEventList list;
        // The list owns the events, so the vector below holds plain pointers that are used for
        // comparing and are not released.
        list.setOwnershipMode(CmContainer::kModeOwned);
        std::vector<MEvent*> events;
        for (double start : c.starts) {
            events.push_back(new TestEvent(start));
            EXPECT_TRUE(list.insertSorted(events.back()));
        }
        // Indexes are compared instead of starts, since events of equal start could change places
        // without the starts showing it.
        std::vector<int> order;
        for (MEvent* e = list.firstEvent(); e; e = e->nextEvent())
            order.push_back(int(std::find(events.begin(), events.end(), e) - events.begin()));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(list.getCount(), int32_t(c.starts.size()));
    }
}

TEST_F(EventTest, AListsCloneHoldsCopiesOfEveryEventInOrder)
{
    // Under the leak checker, a copy holding one reference too many in a shared list is
    // reported at the end.
    for (CmContainer::Mode mode : {CmContainer::kModeOwned, CmContainer::kModeShared}) {
        SCOPED_TRACE(int(mode));
        MEventList list;
        list.setOwnershipMode(mode);
        // Deliberately not in start order: append() keeps 3, 1, 2, and a clone that sorted its
        // events would give 1, 2, 3.
        std::vector<TestEvent*> events{new TestEvent(3.0), new TestEvent(1.0), new TestEvent(2.0)};
        for (TestEvent* e : events) {
            list.append(e);
            // A shared list takes a reference of its own, so the one from new is dropped here. An
            // owned list has taken that reference over, and a release would free an event still in
            // the list.
            if (mode == CmContainer::kModeShared)
                e->release();
        }
        std::unique_ptr<CmObject> made(list.clone());
        auto* copy = dynamic_cast<MEventList*>(made.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getOwnershipMode(), mode);
        ASSERT_EQ(copy->getCount(), 3);
        std::vector<double> starts;
        size_t i = 0;
        for (MEvent* e = copy->firstEvent(); e; e = e->nextEvent(), ++i) {
            // Fatal, because a clone with too many events would read past the end of the vector.
            ASSERT_LT(i, events.size());
            EXPECT_NE(e, events[i]);
            starts.push_back(e->getStart());
            // Moves the copies to 10, 11 and 12 after their starts were noted. The loop below then
            // finds the source events changed if both lists share them.
            e->setStart(10.0 + double(i)); // the source's events stay as they are
        }
        EXPECT_EQ(starts, (std::vector<double>{3.0, 1.0, 2.0}));
        for (size_t k = 0; k < events.size(); ++k)
            EXPECT_DOUBLE_EQ(events[k]->getStart(), starts[k]);
        EXPECT_EQ(list.getCount(), 3);
    }
}

TEST_F(EventTest, AnEventListIsNotSearchedThroughTheContainerProtocol)
{
    MEventList list;
    list.setOwnershipMode(CmContainer::kModeOwned);
    auto* member = new TestEvent(1.0);
    list.append(member);
    list.append(new TestEvent(2.0));
    // Even an event that is in the list: find and contains are not offered on event lists.
    EXPECT_EQ(list.find(member), nullptr);
    EXPECT_FALSE(list.contains(member));
    EXPECT_EQ(list.find(nullptr), nullptr);
    EXPECT_FALSE(list.contains(nullptr));
    EXPECT_EQ(list.getCount(), 2);
    // The event really is in the list, so the null and false above come from the queries and not
    // from an empty list; firstEvent() and nextEvent() are the way to walk it.
    EXPECT_EQ(list.firstEvent(), member);
}

// A system-exclusive message as the MIDI library names it.
class SysexLike : public TestEvent {
public:
    // The null test comes before strcmp, which must not be given null. Other names go to the base,
    // so this is still an event to whoever asks.
    bool isA(const char* name) const override
    {
        return (name && std::strcmp(name, "MMidiSysex") == 0) || TestEvent::isA(name);
    }
};

TEST_F(EventTest, TheNodeFilterPassesTheObjectAndTheEventsOfItsNode)
{
    auto* node = new MListNode("Looked for");
    auto* other = new MListNode("Other");
    // Three situations: an event showing the wanted node, one showing another node, and one
    // showing none.
    TestEvent on, elsewhere, loose;
    on.setNode(node);
    elsewhere.setNode(other);
    MEventNodeFilter byNode(node);
    // The filter's object may be an event instead of a node; then that very event passes and
    // others do not.
    MEventNodeFilter byEvent(&loose);
    // Looking for null passes nothing. The loose event has no node either, so null must not be
    // matched with null.
    MEventNodeFilter nothing(nullptr);
    struct Case {
        MEventFilter* filter;
        MEvent* event;
        bool passes;
    } cases[] = {
        {&byNode, &on, true},        {&byNode, &elsewhere, false}, {&byNode, &loose, false},
        {&byNode, nullptr, false},   {&byEvent, &loose, true},     {&byEvent, &on, false},
        {&nothing, &loose, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter->accept(c.event), c.passes);
    // The events are locals that outlive the releases below, so they let go of their nodes first.
    on.setNode(nullptr);
    elsewhere.setNode(nullptr);
    node->release();
    other->release();
}

TEST_F(EventTest, TheOrdinaryFilterLeavesOutCyclesSysexTempoAndSignatures)
{
    MTempoEvent tempo(0.0, 120.0f, 0);
    MTimeSignatureEvent signature(0, 4, 4);
    MCycleEvent cycle;
    // Differs from the plain event in isA() alone, so the filter must ask for the class by that
    // name to leave it out.
    SysexLike sysex;
    TestEvent plain;
    MOrdinaryEventFilter ordinary;
    EXPECT_TRUE(ordinary.accept(&plain));
    // Each kind has to be refused by itself. The plain event above shows that the filter does pass
    // something.
    for (MEvent* special : std::initializer_list<MEvent*>{&tempo, &signature, &cycle, &sysex}) {
        SCOPED_TRACE(special->getClassName());
        EXPECT_FALSE(ordinary.accept(special));
    }
    EXPECT_FALSE(ordinary.accept(nullptr));
}

TEST_F(EventTest, SharedListsRetainInsertedEvents)
{
    auto* event = new TestEvent(1.0);
    {
        MEventList list;
        list.setOwnershipMode(CmContainer::kModeShared);
        list.insertSorted(event);
        // One reference from new and one from the list. When the list goes out of scope its own is
        // given back and the test's remains.
        EXPECT_EQ(event->getRetainCount(), 2);
    }
    EXPECT_EQ(event->getRetainCount(), 1);
    event->release();
}

TEST_F(EventTest, ArchiveRoundTripKeepsTimesNodeAttributesAndSharing)
{
    // Both events show this one node, so the archive has to store it once and refer back to it the
    // second time.
    auto* node = new MListNode("Shared");
    node->addEvent(new TestEvent(0.25, 0.5));
    auto* first = new TestEvent(1.0, 2.0, 0.5);
    auto* second = new TestEvent(4.0, 1.0);
    first->setNode(node);
    second->setNode(node);
    // The two events keep the node alive from here on.
    node->release();
    first->getAttributes().setInt64(eventAttributeId("Velo"), -3);
    first->getAttributes().setDouble(eventAttributeId("Gain"), 0.75);

    MEventList list;
    list.setOwnershipMode(CmContainer::kModeOwned);
    list.append(first);
    // The list is owned, so it takes over both events, and neither is released by the test.
    list.append(second);
    FMemoryStream* stream = store(&list);
    auto* read = static_cast<MEventList*>(load(stream, "MEventList"));
    stream->release();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getCount(), 2);
    MEvent* a = read->firstEvent();
    MEvent* b = a->nextEvent();
    EXPECT_EQ(a->getStart(), 1.0);
    EXPECT_EQ(a->getLength(), 2.0);
    EXPECT_EQ(a->getOffset(), 0.5);
    // A negative integer and a fraction: both the sign and the type of an attribute have to
    // survive.
    EXPECT_EQ(a->getAttributes().getInt64Value(eventAttributeId("Velo")), -3);
    double gain = 0.0;
    EXPECT_TRUE(a->getAttributes().getDouble(eventAttributeId("Gain"), gain));
    EXPECT_EQ(gain, 0.75);
    ASSERT_NE(a->getNode(), nullptr);
    EXPECT_EQ(a->getNode(), b->getNode()) << "a node written once is read as one node";
    EXPECT_STREQ(a->getName(), "Shared");
    EXPECT_EQ(a->getNode()->getEventCount(), 1);
    // Reading has to register both events as users of the node, not merely set their pointers to
    // it.
    EXPECT_EQ(a->getNode()->getUserEvents().size(), 2u);
    // Makes the read list the owner of its events, so that the release below takes them along.
    read->setOwnershipMode(CmContainer::kModeOwned);
    read->release();
}

TEST_F(EventTest, AnAttributeThatPointsBackAtWhatEnclosesItIsSkippedOnRead)
{
    // An event inside a node that another event shows; the inner event's attributes point
    // at itself, at that node, and at a node outside the enclosing records.
    auto* node = new MListNode("Inner");
    auto* inner = new TestEvent(1.0, 1.0);
    node->addEvent(inner);
    auto* outer = new TestEvent(0.0, 4.0);
    outer->setNode(node);
    auto* elsewhere = new MListNode("Elsewhere");
    // The first two attributes point back at records that are still being read when they are met.
    // "Away" is stored for the first time here, and "Velo" comes last so that a reader that lost
    // its place after a skip would get it wrong.
    FAttributeList& attributes = inner->getAttributes();
    attributes.setObject(eventAttributeId("Self"), inner, 0);
    attributes.setObject(eventAttributeId("Node"), node, 0);
    attributes.setObject(eventAttributeId("Away"), elsewhere, 0);
    attributes.setInt64(eventAttributeId("Velo"), 7);
    FMemoryStream* stream = store(outer);
    // Takes the source's own loops apart, inner to itself and inner to the node that holds it,
    // before the last references go.
    attributes.removeAll();
    outer->release();
    node->release();
    elsewhere->release();

    auto* read = static_cast<MEvent*>(load(stream, "MEvent"));
    stream->release();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getNode(), nullptr);
    ASSERT_EQ(read->getNode()->getEventCount(), 1);
    // The way down mirrors the source: the outer event, its node, the one event in that node.
    FAttributeList& back = read->getNode()->getEvent(0)->getAttributes();
    EXPECT_EQ(back.getObject(eventAttributeId("Self")), nullptr);
    EXPECT_EQ(back.getObject(eventAttributeId("Node")), nullptr);
    EXPECT_NE(back.getObject(eventAttributeId("Away"), "MListNode"), nullptr) << "an outside object is kept";
    EXPECT_EQ(back.getInt64Value(eventAttributeId("Velo")), 7) << "the cells after a skipped one are read";
    read->release(); // the sanitizer tree's leak check sees a cycle left behind
}

// A record written before events had attributes: the stored "MEvent" version is 0, so
// the reader takes no attribute list, whatever follows in the body.
TEST_F(EventTest, VersionZeroArchiveGivesAnEmptyAttributeList)
{
    TestEvent event(2.0, 1.0);
    // An attribute is stored on purpose, so that the empty result below can come from the version
    // alone.
    event.getAttributes().setInt64(eventAttributeId("Velo"), 9);
    event.setPriority(0);
    FMemoryStream* stream = store(&event);
    std::vector<uint8_t> bytes(size_t(stream->getSize()));
    stream->rewind();
    stream->readBytes(bytes.data(), int64_t(bytes.size()));
    // The base class entry: its name, then the int16 version 1.
    const char name[] = "MEvent";
    // Searches six characters without the closing zero. "TestEvent" does not contain "MEvent", so
    // the class name of the object itself gives no false match.
    auto at = std::search(bytes.begin(), bytes.end(), name, name + 6);
    ASSERT_NE(at, bytes.end());
    size_t version = size_t(at - bytes.begin()) + 6;
    // The version is stored high byte first, as 0, 1. After a bare name these two bytes follow at
    // once. After a terminated one the bytes are 0, 0, 1, so the first test meets 0 followed by 0
    // and steps over the terminator.
    if (bytes[version] == 0 && !(bytes[version + 1] == 1))
        ++version; // a terminated name
    // Fatal checks that the two bytes are the expected version before one is changed; with another
    // layout the test would alter some other part of the record.
    ASSERT_EQ(bytes[version], 0);
    ASSERT_EQ(bytes[version + 1], 1);
    // Turns version 1 into 0 and leaves the length and all other bytes as they were.
    bytes[version + 1] = 0;
    auto* fixture = new FMemoryStream;
    fixture->write(bytes.data(), int64_t(bytes.size()));
    stream->release();

    fixture->rewind();
    FBinaryArchive archive(fixture, false);
    auto* read = static_cast<MEvent*>(archive.readSharedObject("MEvent"));
    ASSERT_NE(read, nullptr) << archive.getError();
    EXPECT_EQ(read->getStart(), 2.0);
    // No list at all, although the bytes of "Velo" still follow in the body.
    EXPECT_EQ(read->getAttributes().getArray(), nullptr);
    read->release();
    fixture->release();
}

TEST_F(EventTest, EventListReadSkipsEventsThatFailAndStopsOnOtherErrors)
{
    MEventList list;
    list.setOwnershipMode(CmContainer::kModeOwned);
    list.append(new TestEvent(1.0));
    list.append(new TestEvent(2.0));
    FMemoryStream* stream = store(&list);
    {
        // The event class is not allowed: every record is a wrong class (-100), which is
        // no skip code, so the read fails.
        static const FClassAllowList onlyList{"MEventList"};
        // The list class itself is allowed, so the failure comes from the events inside and the
        // answer is null, not an empty list.
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&onlyList);
        CmObject* read = archive.readSharedObject("MEventList");
        EXPECT_EQ(read, nullptr);
    }
    {
        // A count larger than what is stored ends at the stream's end instead of spinning.
        MEventList target;
        target.setOwnershipMode(CmContainer::kModeOwned);
        auto* raw = new FMemoryStream;
        // A count of 2147483647 with no record behind it. The reader must stop at the first failed
        // read and not go on counting.
        raw->writeInt32(0x7FFFFFFF);
        raw->rewind();
        FBinaryArchive archive(raw, false);
        EXPECT_FALSE(target.read(archive));
        EXPECT_EQ(target.getCount(), 0);
        raw->release();
    }
    stream->release();
}

TEST_F(EventTest, NamedFormRoundTrip)
{
    auto* node = new MListNode("Named");
    TestEvent event(1.5, 2.5, 0.25);
    event.setFlags(MEvent::kMuted | MEvent::kSelected);
    event.setNode(node);
    node->release();
    event.getAttributes().setInt64(eventAttributeId("Velo"), 100);
    FAttributes tree;
    ASSERT_TRUE(event.saveAttributes(tree));
    // The selection is left out of the named form, while the muted flag is stored.
    EXPECT_EQ(tree.getInt("Flags"), MEvent::kMuted);

    TestEvent read;
    // Set before loading and not stored, so it shows that the named form ORs its flags in as well.
    read.setFlags(MEvent::kNotRemovable);
    ASSERT_TRUE(read.loadAttributes(tree));
    EXPECT_EQ(read.getFlags(), MEvent::kMuted | MEvent::kNotRemovable);
    EXPECT_EQ(read.getStart(), 1.5);
    EXPECT_EQ(read.getLength(), 2.5);
    EXPECT_EQ(read.getOffset(), 0.25);
    // The tree is kept in memory and holds the node itself, so the loaded event shows the same
    // node and not a copy.
    EXPECT_EQ(read.getNode(), event.getNode());
    EXPECT_EQ(read.getAttributes().getInt64Value(eventAttributeId("Velo")), 100);

    // A node of the wrong class counts as none.
    FAttributes wrong;
    // An event in the place of the node: it is a valid object but no list node, so it must not be
    // taken for one.
    auto* notANode = new TestEvent;
    wrong.setObject("Node", notANode);
    TestEvent other;
    other.loadAttributes(wrong);
    EXPECT_EQ(other.getNode(), nullptr);
    notANode->release();
}

TEST_F(EventTest, FlagQueries)
{
    TestEvent e;
    EXPECT_TRUE(e.canRemove() && e.canCopy() && e.canResize() && e.canMute() && !e.isLocked());
    // Recording blocks editing, removing, copying and resizing, but muting stays possible.
    e.setRecording(true);
    EXPECT_FALSE(e.isEditable() || e.canRemove() || e.canCopy() || e.canResize());
    EXPECT_TRUE(e.canMute());
    e.setRecording(false);
    // setFlags() replaces all bits at once, so the general lock stands alone here. Unlike
    // recording, it also blocks muting.
    e.setFlags(MEvent::kOtherLocked);
    EXPECT_TRUE(e.isLocked());
    EXPECT_FALSE(e.canRemove() || e.canMute());
    e.setFlags(0);
    // The state is saved while muted, then changed, so a muted event at the end can come from the
    // restored state alone.
    e.setMuted(true);
    e.saveMuteState();
    e.setMuted(false);
    e.restoreMuteState();
    EXPECT_TRUE(e.isMuted());
    e.setRemovable(false);
    e.setCopyable(false);
    e.setResizable(false);
    e.setMutable(false);
    // The saved bit stays set after restoring. The other four bits come from the four calls above,
    // each of which sets a bit when it is given false.
    EXPECT_EQ(e.getFlags(), MEvent::kMuted | MEvent::kSavedMute | 0x0010 | 0x0020 | 0x0080 | 0x0100);
}

TEST_F(EventTest, PrintShowsTheTimesAndTheNode)
{
    TestEvent event(1.5, 2.0, 0.0);
    std::ostringstream out;
    event.printOn(out);
    // rfind with position 0 can match at the start alone, so the text must begin with the class
    // name.
    EXPECT_EQ(out.str().rfind("TestEvent", 0), 0u);
    EXPECT_NE(out.str().find(" S "), std::string::npos);
    EXPECT_NE(out.str().find(" L "), std::string::npos);
}

TEST_F(EventTest, ControllerIsNoneWithoutAComponent)
{
    TestEvent event;
    EXPECT_EQ(event.getController(), nullptr);
    EXPECT_FALSE(event.hasController());
}

// Passes events that start at the bound or later. The event is read without a null test, so it
// must be given one.
class StartsFrom : public MEventFilter {
public:
    explicit StartsFrom(double from) : from_(from) {}
    bool accept(MEvent* event) override { return event->getStart() >= from_; }

private:
    double from_;
};

TEST_F(EventTest, TreeSearchesInLevelAndDepthOrder)
{
    // top shows a node with children c1 (5.0, showing a node with g1 at 7.0) and c2 (6.0).
    TestEvent top(0.0);
    auto* topNode = new MListNode("top");
    top.setNode(topNode);
    topNode->release();
    auto* c1 = new TestEvent(5.0);
    auto* c2 = new TestEvent(6.0);
    auto* inner = new MListNode("inner");
    c1->setNode(inner);
    inner->release();
    // Lies one level below c1, so the two search orders differ in whether it comes before or after
    // c2.
    auto* g1 = new TestEvent(7.0);
    inner->addEvent(g1);
    topNode->addEvent(c1);
    topNode->addEvent(c2);

    // The event at the top starts at 0 and fails this filter, so it is missing from both results,
    // yet the search still goes on below it.
    StartsFrom filter(5.0);
    CmLinkedList level, depth;
    // False searches level by level: c1 and c2, then g1 below them. True finishes each branch
    // first: c1, its g1, then c2.
    EXPECT_TRUE(top.collectMatching(filter, level, false));
    EXPECT_TRUE(top.collectMatching(filter, depth, true));
    std::vector<CmObject*> levelOrder, depthOrder;
    for (int32_t i = 0; i < level.getCount(); ++i)
        levelOrder.push_back(level.at(i));
    for (int32_t i = 0; i < depth.getCount(); ++i)
        depthOrder.push_back(depth.at(i));
    EXPECT_EQ(levelOrder, (std::vector<CmObject*>{c1, c2, g1}));
    EXPECT_EQ(depthOrder, (std::vector<CmObject*>{c1, g1, c2}));

    // c1 at 5 and c2 at 6 fail this bound, so the search has to go down to g1 at 7.
    StartsFrom late(6.5);
    EXPECT_EQ(top.findEvent(late, false), g1);
    StartsFrom early(-1.0);
    EXPECT_EQ(top.findEvent(early, true), &top) << "an accepted event answers itself";
    StartsFrom none(100.0);
    EXPECT_EQ(top.findEvent(none, true), nullptr);
}

TEST_F(EventTest, DefaultOperationsCopyEventsAndEmptyTheResultOnFailure)
{
    MEventOperations& ops = MEventOperations::getDefault();
    // getOperations() answers a pointer, and the index turns it into a reference to compare
    // addresses: an event without operations of its own uses the shared default object.
    EXPECT_EQ(&ops, &MEvent().getOperations()[0]);
    EXPECT_FALSE(ops.hasOperation(1));
    EXPECT_EQ(ops.createManipulator(nullptr, nullptr), nullptr);

    MEventList source;
    source.setOwnershipMode(CmContainer::kModeOwned);
    source.append(new TestEvent(1.0));
    source.append(new TestEvent(2.0));
    MEventList result;
    result.setOwnershipMode(CmContainer::kModeOwned);
    // Mode 0 copies without a context, and the copies arrive in the order of the source.
    ASSERT_TRUE(ops.copyEvents(nullptr, source, result, 0));
    ASSERT_EQ(result.getCount(), 2);
    EXPECT_EQ(result.lastEvent()->getStart(), 2.0);

    // An event with content cannot be copied in mode 1: nothing is kept.
    auto* withNode = new TestEvent(3.0);
    auto* node = new MListNode;
    withNode->setNode(node);
    node->release();
    source.append(withNode);
    MEventList failed;
    // Starts in a mode that owns nothing; if it stayed so, the two finished copies would be left
    // without an owner once the list is emptied.
    failed.setOwnershipMode(CmContainer::kModeNone);
    EXPECT_FALSE(ops.copyEvents(nullptr, source, failed, 1));
    EXPECT_EQ(failed.getCount(), 0);
    // Switched to owned, so that emptying it released the copies made before the failure.
    EXPECT_EQ(failed.getOwnershipMode(), CmContainer::kModeOwned);
}

}} // namespace
} // namespace lumetra
