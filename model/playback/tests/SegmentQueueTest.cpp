// The segment queue: what it holds comes first, then what it queued, then its source's.
#include "model/playback/PEvent.h"
#include "model/playback/PSegmentQueue.h"
#include "model/playback/tests/ScriptedSegmentSource.h"

#include <gtest/gtest.h>

#include <deque>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::ScriptedSource;

// The new event's single reference goes to whoever receives it, the queue or the source's script.
PEvent* timed(double time)
{
    auto* event = new PEvent;
    event->setTime(time);
    return event;
}

// Takes over the reference that `next` returns, so the time is read before the release. -99 stands
// for no event and differs from the times used here.
double timeOf(PEvent* event)
{
    const double time = event ? event->getTime() : -99.0;
    if (event)
        event->release();
    return time;
}

TEST(SegmentQueueTest, TheHeldSegmentComesFirstThenTheQueuedThenTheSources)
{
    // Declared before the queue, which holds a pointer to it, so it is destroyed after it.
    ScriptedSource source;
    source.script = {timed(10.0), timed(11.0)};
    PSegmentQueue queue(&source);
    EXPECT_EQ(queue.getTime(), -1.0);
    queue.enqueue(timed(1.0));
    queue.enqueue(timed(2.0));
    queue.hold(timed(0.5));
    queue.hold(timed(0.0)); // replaces (and releases) the one held before
    const double expected[] = {0.0, 1.0, 2.0, 10.0, 11.0, -99.0};
    for (double time : expected)
        EXPECT_EQ(timeOf(queue.next(nullptr)), time);
    // Asked for 10, for 11, and once more when the script was empty.
    EXPECT_EQ(source.asked, 3) << "the source is asked only when nothing is queued";

    queue.enqueue(timed(3.0));
    queue.hold(timed(4.0));
    queue.setTime(7.0);
    // Drops the queued and the held segment and sets the time back to -1.
    queue.reset();
    EXPECT_EQ(queue.getQueuedCount(), 0);
    EXPECT_EQ(queue.getHeld(), nullptr);
    EXPECT_EQ(queue.getTime(), -1.0);
    PSegmentQueue alone;
    EXPECT_EQ(alone.next(nullptr), nullptr) << "no source: nothing";
}

}} // namespace
} // namespace lumetra
