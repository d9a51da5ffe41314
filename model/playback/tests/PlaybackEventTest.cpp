/*
 * Exercises playback events, the time-ordered queue that shares them, and parameter events, mostly
 * through exact reference counts and times. Where a test keeps its own reference beside the
 * queue's, a count of 2 means queued and 1 means let go. Events released right after insertion
 * live on through the queue alone, and a destruction counter shows when they go. The clock test
 * runs the transport on a manual clock, so the converted times are fixed numbers.
 */
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "model/playback/PEvent.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TRefClock.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts the references it is given, so a test sees what an event does with its source.
class CountedSource : public FShared {
};

// An event that says where it was destroyed and prints its time.
class NamedEvent : public PEvent {
public:
    // The counter is borrowed and must outlive the event, since the destructor writes to it; with
    // none given, destruction goes uncounted.
    NamedEvent(double time, int* destroyed = nullptr) : destroyed_(destroyed) { setTime(time); }
    ~NamedEvent() override
    {
        if (destroyed_)
            ++*destroyed_;
    }
    // The printing test compares this output literally, newline included.
    std::ostream& printOn(std::ostream& out) const override { return out << getTime() << "\n"; }

private:
    int* destroyed_;
};

TEST(PlaybackEvent, NewEventAndCopy)
{
    // The test keeps its own reference to both objects until the end, so their counts stay
    // readable after the events have let go.
    auto* source = new CountedSource;
    auto* origin = new CountedSource;
    PEvent* event = new PEvent;
    EXPECT_EQ(event->getTime(), -1.0);
    EXPECT_EQ(event->getLength(), 0.0);
    EXPECT_EQ(event->getOffset(), 0.0);
    EXPECT_EQ(event->getFlags(), 0);
    EXPECT_EQ(event->getCounter(), 0);
    EXPECT_EQ(event->getChase(), 0);
    EXPECT_EQ(event->getRetainCount(), 1);
    EXPECT_EQ(event->getSource(), nullptr);
    EXPECT_EQ(event->getOrigin(), nullptr);

    event->setTime(2.0);
    event->setLength(0.5);
    event->setOffset(0.25);
    event->setFlags(PEvent::kFollowedFlag | PEvent::kTransportTimeFlag);
    event->setCounter(7);
    event->setChase(1);
    event->setOrigin(origin);
    event->setSource(source);
    EXPECT_EQ(source->getRetainCount(), 2);
    EXPECT_EQ(origin->getRetainCount(), 1) << "the origin is not counted";
    // Raises the event to two references, so that the copy's count of 1 below shows that clone
    // does not carry the count over.
    event->retain();

    auto* copy = static_cast<PEvent*>(event->clone());
    EXPECT_STREQ(copy->getClassName(), "PEvent");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getCounter(), 0);
    EXPECT_EQ(copy->getChase(), 0);
    EXPECT_EQ(copy->getTime(), 2.0);
    EXPECT_EQ(copy->getLength(), 0.5);
    EXPECT_EQ(copy->getOffset(), 0.25);
    EXPECT_EQ(copy->getFlags(), PEvent::kFollowedFlag | PEvent::kTransportTimeFlag);
    EXPECT_EQ(copy->getOrigin(), origin);
    EXPECT_EQ(copy->getSource(), source);
    // Three holders now: the test, the event and the copy.
    EXPECT_EQ(source->getRetainCount(), 3);
    EXPECT_EQ(copy->getNext(), nullptr);

    copy->release();
    EXPECT_EQ(source->getRetainCount(), 2);
    // Gives back only the extra reference taken before cloning; the event lives on with a count of
    // 1.
    event->release();
    EXPECT_EQ(event->getRetainCount(), 1);
    event->setSource(source); // the same source again changes nothing
    EXPECT_EQ(source->getRetainCount(), 2);
    event->setSource(nullptr);
    EXPECT_EQ(source->getRetainCount(), 1);
    // Set again so that the event's last release has a source to drop, taking its count from 2 to
    // 1.
    event->setSource(source);
    event->release();
    EXPECT_EQ(source->getRetainCount(), 1) << "the destructor lets the source go";
    source->release();
    origin->release();
}

TEST(PlaybackEvent, EndAndTrims)
{
    PEvent event;
    event.setTime(10.0);
    event.setLength(2.0);
    event.setOffset(1.0);
    EXPECT_EQ(event.getEnd(), 12.0);

    // Moving the end keeps the start and changes the length: 11.5 - 10.0 = 1.5.
    event.setEnd(11.5);
    EXPECT_EQ(event.getLength(), 1.5);
    event.setEnd(10.0);
    EXPECT_EQ(event.getLength(), 0.0);
    event.setEnd(9.0);
    EXPECT_EQ(event.getLength(), 0.0) << "an end before the start gives length 0";

    event.setLength(2.0);
    // Cutting 0.5 off the front moves time and offset on together and shortens the length by as
    // much, so the end stays at 12.0 and the material still lines up.
    event.trimStart(0.5);
    EXPECT_EQ(event.getTime(), 10.5);
    EXPECT_EQ(event.getLength(), 1.5);
    EXPECT_EQ(event.getOffset(), 1.5);

    event.trimEnd(0.5);
    EXPECT_EQ(event.getLength(), 1.0);
    // Trimming exactly the length that is left is the boundary case, 1.0 - 1.0 = 0; the trim by
    // 3.0 below goes past it and must not turn negative.
    event.trimEnd(1.0);
    EXPECT_EQ(event.getLength(), 0.0);
    event.setLength(1.0);
    event.trimEnd(3.0);
    EXPECT_EQ(event.getLength(), 0.0) << "trimming more than the length gives length 0";
}

class PlaybackClockTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock is installed and set to 100 s before the transport is reset and
        // started, so that the transport starts from a known time.
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        ASSERT_TRUE(gTransport().startClock());
        gTransport().tick();
    }
    void TearDown() override
    {
        TGTransport::resetForTesting();
        // The clock is a member of the fixture and ends with it, so its pointer must not stay
        // installed after the test.
        TMonotonicClock::install(nullptr);
    }
    TManualClock clock;
};

TEST_F(PlaybackClockTime, ConvertsOnlyFlaggedEventsWithATime)
{
    // Transport time 0 is clock time 100.
    gTransport().getRefClock()->setClockOrigin(100.0);
    PEvent event;
    event.setTime(3.0);
    event.toClockTime();
    EXPECT_EQ(event.getTime(), 3.0) << "without the flag nothing happens";

    event.setFlag(PEvent::kTransportTimeFlag, true);
    event.setFlag(PEvent::kFollowedFlag, true);
    event.toClockTime();
    // 3.0 of transport time plus the origin of 100.0. The conversion also clears the transport
    // flag, so a second call would not add the origin again, while the other flag is kept.
    EXPECT_DOUBLE_EQ(event.getTime(), 103.0);
    EXPECT_EQ(event.getFlags(), PEvent::kFollowedFlag);

    // A new event's time is -1.0, which marks it as untimed; adding the origin would turn it into
    // a plausible but wrong 99.0.
    PEvent untimed;
    untimed.setFlags(PEvent::kTransportTimeFlag);
    untimed.toClockTime();
    EXPECT_EQ(untimed.getTime(), -1.0) << "an event without a time only loses the flag";
    EXPECT_EQ(untimed.getFlags(), 0);
}

// Reads the times by following the links from the head, without taking references, so the queue
// must not change meanwhile.
std::vector<double> timesOf(const PEventQueue& queue)
{
    std::vector<double> times;
    for (PEvent* event = queue.getFirstEvent(); event; event = event->getNextEvent())
        times.push_back(event->getTime());
    return times;
}

TEST(PlaybackQueue, InsertsInTimeOrderKeepingEqualTimesInArrivalOrder)
{
    PEventQueue queue;
    EXPECT_EQ(queue.getOwnershipMode(), CmContainer::kModeShared);
    std::vector<PEvent*> events;
    // The third insertion has to go before the tail, giving 1, 2, 3; the fourth goes after its
    // equal, giving 1, 2, 2, 3.
    for (double time : {1.0, 3.0, 2.0, 2.0}) {
        events.push_back(new NamedEvent(time));
        EXPECT_TRUE(queue.insertSorted(events.back()));
        EXPECT_EQ(events.back()->getRetainCount(), 2) << "the queue retains what it holds";
    }
    EXPECT_EQ(timesOf(queue), (std::vector<double>{1.0, 2.0, 2.0, 3.0}));
    EXPECT_EQ(queue.at(1), events[2]) << "the first 2.0 inserted comes first";
    EXPECT_EQ(queue.at(2), events[3]);
    EXPECT_EQ(queue.getLastEvent(), events[1]);
    EXPECT_EQ(queue.getCount(), 4);

    int destroyed = 0;
    auto* untimed = new NamedEvent(-1.0, &destroyed);
    queue.insertSorted(untimed);
    // Dropping the test's reference leaves the queue as sole owner; the pointer stays valid for
    // the comparison below only because the queue holds the event.
    untimed->release();
    EXPECT_EQ(queue.getFirstEvent(), untimed) << "an event without a time goes to the head";
    auto* last = new NamedEvent(3.0, &destroyed);
    queue.insertSorted(last);
    last->release();
    EXPECT_EQ(queue.getLastEvent(), last) << "equal to the tail: after it";
    EXPECT_EQ(queue.getCount(), 6);
    EXPECT_FALSE(queue.insertSorted(nullptr));

    // The unlinked event is now held by the test alone, so removeAll must not release it again;
    // the final loop expects 1 for all four events alike.
    EXPECT_TRUE(queue.unlink(events[0]));
    EXPECT_EQ(events[0]->getRetainCount(), 1) << "leaving the queue releases";
    queue.removeAll();
    EXPECT_EQ(queue.getCount(), 0);
    // The two are the untimed event and the last one; the four in the vector survive on the test's
    // references.
    EXPECT_EQ(destroyed, 2) << "events only the queue held go with it";
    for (PEvent* event : events) {
        EXPECT_EQ(event->getRetainCount(), 1);
        event->release();
    }
}

TEST(PlaybackQueue, RefusesTheGenericContainerOperations)
{
    PEventQueue queue;
    auto* held = new NamedEvent(1.0);
    queue.insertSorted(held);
    auto* other = new NamedEvent(0.5);

    // A refused add must not retain, as the count of 1 below confirms, or the event would leak.
    EXPECT_FALSE(queue.add(other));
    EXPECT_FALSE(queue.remove(held));
    EXPECT_EQ(queue.find(held), nullptr);
    EXPECT_FALSE(queue.contains(held));
    EXPECT_EQ(queue.getCount(), 1);
    EXPECT_EQ(queue.getFirstEvent(), held);
    EXPECT_EQ(other->getRetainCount(), 1);
    EXPECT_EQ(held->getRetainCount(), 2);

    PEvent* first = static_cast<PEvent*>(queue.removeFirst());
    EXPECT_EQ(first, held);
    // One reference came with the event's creation and one from the queue, hence the two releases
    // that follow.
    EXPECT_EQ(first->getRetainCount(), 2) << "removeFirst hands the queue's reference over";
    first->release();
    first->release();
    other->release();
}

TEST(PlaybackQueue, PrintsItsEventsFromHeadToTail)
{
    PEventQueue queue;
    for (double time : {2.0, 1.0}) {
        auto* event = new NamedEvent(time);
        queue.insertSorted(event);
        event->release();
    }
    // Inserted as 2 then 1, the events print in time order after the class name line; the stream's
    // default format writes 1.0 as 1.
    std::ostringstream text;
    queue.printOn(text);
    EXPECT_EQ(text.str(), "PEventQueue \n1\n2\n");

    // Copying yields an empty queue that still shares its events, so it can be filled like a new
    // one.
    PEventQueue copy(queue);
    EXPECT_EQ(copy.getCount(), 0) << "events stay in their one queue";
    EXPECT_EQ(copy.getOwnershipMode(), CmContainer::kModeShared);
}

TEST(PlaybackQueue, DestroyingTheQueueDropsItsEvents)
{
    int destroyed = 0;
    {
        // The inner scope ends the queue before the counter is checked; no removeAll is called, so
        // the release must come from its destructor.
        PEventQueue queue;
        for (double time : {1.0, 2.0}) {
            auto* event = new NamedEvent(time, &destroyed);
            queue.insertSorted(event);
            event->release();
        }
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

// A parameter event is a straight segment from its value to its target; advancing and
// shortening cut it along the line.
TEST(ParamEvent, AdvanceAndShortenEndCutTheSegmentAlongItsLine)
{
    // The arguments are device, tag, time and value.
    PParamEvent event(nullptr, 3, 1.0, 0.2f);
    EXPECT_EQ(event.getTarget(), 0.2f) << "a new event is constant";
    EXPECT_EQ(event.getLength(), 0.0);
    event.setTarget(0.8f);
    event.setLength(2.0);
    // 0.5 is a quarter of the length 2.0, so the value moves a quarter of the way: 0.2 + 0.25 *
    // 0.6 = 0.35. Target and end time stay put.
    event.advance(0.5);
    EXPECT_FLOAT_EQ(event.getValue(), 0.35f);
    EXPECT_EQ(event.getTime(), 1.5);
    EXPECT_EQ(event.getLength(), 1.5);
    EXPECT_EQ(event.getTarget(), 0.8f);

    PParamEvent shortened(nullptr, 3, 0.0, 0.2f);
    shortened.setTarget(0.8f);
    shortened.setLength(2.0);
    // Half of the length goes, so the new target is the line's middle: 0.2 + 0.5 * 0.6 = 0.5.
    shortened.shortenEnd(1.0);
    EXPECT_FLOAT_EQ(shortened.getTarget(), 0.5f);
    EXPECT_EQ(shortened.getLength(), 1.0);
    // Only 1.0 is left, so cutting 3.0 leaves no line to interpolate along; the target falls back
    // to the value.
    shortened.shortenEnd(3.0);
    EXPECT_EQ(shortened.getLength(), 0.0);
    EXPECT_EQ(shortened.getTarget(), shortened.getValue()) << "past its start: a single value";

    // A player's trims at the cycle's locators cut the segment the same way.
    PParamEvent trimmed(nullptr, 3, 4.0, 0.2f);
    trimmed.setTarget(0.6f);
    trimmed.setLength(2.0);
    // The front cut covers half of the line, 0.2 + 0.5 * 0.4 = 0.4, and leaves a length of 1.0.
    // The end cut then takes half of that remainder: 0.4 + 0.5 * 0.2 = 0.5.
    trimmed.trimStart(1.0);
    trimmed.trimEnd(0.5);
    EXPECT_FLOAT_EQ(trimmed.getValue(), 0.4f);
    EXPECT_FLOAT_EQ(trimmed.getTarget(), 0.5f);
    EXPECT_EQ(trimmed.getTime(), 5.0);
    EXPECT_EQ(trimmed.getLength(), 0.5);

    // With value and target equal, the cuts must return the very same float; the comparisons are
    // exact, so rounding drift would fail here.
    PParamEvent flat(nullptr, 3, 0.0, 0.4f);
    flat.setLength(2.0);
    flat.advance(0.5);
    flat.shortenEnd(0.5);
    EXPECT_EQ(flat.getValue(), 0.4f);
    EXPECT_EQ(flat.getTarget(), 0.4f);
    EXPECT_EQ(flat.getTime(), 0.5);
    EXPECT_EQ(flat.getLength(), 1.0);
}

TEST(ParamEvent, EqualByTagDeviceAndTimeAndCopiedWhole)
{
    // No device exists at this address; it serves only as an identity to compare and must not be
    // dereferenced.
    auto* device = reinterpret_cast<PDeviceNode*>(uintptr_t(0x1000));
    PParamEvent a(device, 5, 2.0, 0.1f);
    PParamEvent b(device, 5, 2.0, 0.9f);
    EXPECT_TRUE(a.isEqual(&b)) << "values do not count";
    PParamEvent otherTag(device, 6, 2.0, 0.1f);
    PParamEvent otherDevice(nullptr, 5, 2.0, 0.1f);
    PParamEvent otherTime(device, 5, 2.5, 0.1f);
    EXPECT_FALSE(a.isEqual(&otherTag));
    EXPECT_FALSE(a.isEqual(&otherDevice));
    EXPECT_FALSE(a.isEqual(&otherTime));

    a.setTarget(0.7f);
    a.setLength(3.0);
    a.setFlag(PParamEvent::kTouchFlag, true);
    PParamEvent into;
    into.copyFrom(a);
    // Equality ignores value, target and length, so each of these is checked on its own below.
    EXPECT_TRUE(into.isEqual(&a));
    EXPECT_EQ(into.getValue(), 0.1f);
    EXPECT_EQ(into.getTarget(), 0.7f);
    EXPECT_EQ(into.getLength(), 3.0);
    EXPECT_TRUE(into.isTouched());
    auto* clone = static_cast<PParamEvent*>(a.clone());
    EXPECT_TRUE(clone->isEqual(&a));
    EXPECT_EQ(clone->getTarget(), 0.7f);
    EXPECT_TRUE(clone->isTouched());
    EXPECT_EQ(clone->getRetainCount(), 1);
    clone->release();
}

TEST(ParamEvent, PoolKeepsAtMostTwoThousandFreeBlocks)
{
    std::vector<PParamEvent*> events;
    // All events are alive at once before the first release, so more blocks come back than the
    // pool may keep and the cap is really reached.
    for (int32_t i = 0; i < PParamEvent::kPoolKept + 10; ++i)
        events.push_back(new PParamEvent);
    for (PParamEvent* event : events)
        event->release();
    EXPECT_EQ(PParamEvent::getPoolFreeCount(), PParamEvent::kPoolKept);
}

TEST(PlaybackQueue, ClassesAreRegistered)
{
    // The lookup goes by name, so each string must match the registered class name exactly.
    for (const char* name : {"PEvent", "PEventQueue", "PParamEvent", "PRampQueue"}) {
        SCOPED_TRACE(name);
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr);
    }
    EXPECT_TRUE(PEventQueue().isA("CmIDLinkedList"));
    EXPECT_TRUE(PEvent().isA("CmIDLink"));
}

}} // namespace
} // namespace lumetra
