/*
 * Feeds hand-made parameter changes to a PRampQueue and checks what comes out. `change` builds an
 * event, `queueRamp` hands it over, `addRamp` rewrites it in place into equal steps, and
 * `dispatchUntil` sends the steps that are due to a RecordingReceiver, whose list is then
 * compared. Tests check the event's own fields after queueing, which show how the ramp was cut,
 * the recorded times and values, or both. A test that looks at an event after `queueRamp` must
 * retain it first, since the queue otherwise holds the sole reference.
 */
#include "model/playback/PParamEvent.h"
#include "model/playback/PRampQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct Sent {
    double time;
    float value;
    int32_t parameter;
};

// Keeps the calls in the order they arrive, so that order, times and values can all be checked.
// The list grows over several dispatches until a test clears it.
class RecordingReceiver : public PParamReceiver {
public:
    void setParameter(double time, float value, int32_t parameter) override
    {
        sent.push_back({time, value, parameter});
    }
    std::vector<Sent> sent;
};

// A change of `parameter` from `from` to `to` over `length` seconds starting at `time`.
PParamEvent* change(double time, double length, float from, float to, int32_t parameter = 7)
{
    // The target holds the end value until the event is queued as a ramp: `addRamp` then replaces
    // it with the increment of one step, and the length with that of one step. `getEndValue` still
    // gives `to` afterwards.
    auto* event = new PParamEvent(nullptr, parameter, time, from);
    event->setTarget(to);
    event->setLength(length);
    return event;
}

// Passes the event on for good: the queue takes its own reference in `addRamp`, and the one from
// `new` is dropped here.
void queueRamp(PRampQueue& queue, PParamEvent* event)
{
    queue.addRamp(event);
    event->release();
}

TEST(RampQueue, DefaultsAndSettings)
{
    PRampQueue queue;
    EXPECT_FLOAT_EQ(queue.getResolution(), 0.001f);
    EXPECT_DOUBLE_EQ(queue.getMinimumInterval(), 0.02);
    EXPECT_EQ(queue.getOwnershipMode(), CmContainer::kModeShared);

    EXPECT_TRUE(queue.setResolution(PRampQueue::kMidiResolution, PRampQueue::kMidiMinimumInterval));
    EXPECT_FLOAT_EQ(queue.getResolution(), 0.0078125f);
    EXPECT_DOUBLE_EQ(queue.getMinimumInterval(), 0.05);
    EXPECT_TRUE(queue.setResolution(0.0f, 0.001)) << "a resolution of 0 sends every step";
    EXPECT_FALSE(queue.setResolution(-0.001f, 0.05));
    EXPECT_FALSE(queue.setResolution(0.01f, 0.0)) << "steps need an interval";
    EXPECT_FALSE(queue.setResolution(0.01f, -1.0));
    EXPECT_FLOAT_EQ(queue.getResolution(), 0.0f) << "refused settings change nothing";
}

TEST(RampQueue, RiseOverOneSecondInFiftyOneStepsEndsOnTheEndValue)
{
    PRampQueue queue;
    PParamEvent* event = change(0.0, 1.0, 0.0f, 0.5f);
    // Keeps the event alive for the field checks, because `queueRamp` gives up the test's
    // reference.
    event->retain();
    queueRamp(queue, event);
    // The interval 1 × 0.001 / 0.5 = 0.002 is raised to 0.02: 1 + 1/0.02 = 51 steps.
    EXPECT_EQ(event->getCounter(), 51);
    // The steps fill the second evenly, so one lasts 1/51 ≈ 0.0196 s, slightly less than the
    // minimum interval of 0.02 s.
    EXPECT_DOUBLE_EQ(event->getLength(), 1.0 / 51);
    EXPECT_FLOAT_EQ(event->getTarget(), 0.5f / 51);
    EXPECT_EQ(event->getOffset(), -1.0) << "nothing sent yet";
    event->release();

    RecordingReceiver receiver;
    queue.dispatchUntil(receiver, 0.5);
    // Step k is due at k/51 s: step 25 at about 0.490 s goes out, step 26 at about 0.510 s does
    // not, which makes 26 calls.
    const size_t firstHalf = receiver.sent.size();
    EXPECT_EQ(firstHalf, 26u) << "steps 0 to 25 lie before 0.5 s";
    // The whole ramp is one queue entry that moves on from step to step, so the count stays 1
    // until the end value is out.
    EXPECT_EQ(queue.getCount(), 1);

    queue.dispatchUntil(receiver, 2.0);
    ASSERT_EQ(receiver.sent.size(), 52u) << "51 steps and the end value";
    for (size_t k = 0; k < 51; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(receiver.sent[k].time, double(k) / 51, 1e-9);
        EXPECT_NEAR(receiver.sent[k].value, float(k) * 0.5f / 51, 1e-6);
        EXPECT_EQ(receiver.sent[k].parameter, 7);
    }
    EXPECT_NEAR(receiver.sent[51].time, 1.0, 1e-9);
    EXPECT_EQ(receiver.sent[51].value, 0.5f) << "the end value exactly, not the sum of the steps";
    EXPECT_EQ(queue.getCount(), 0);
}

TEST(RampQueue, MidiSettingsMakeTwentyOneSteps)
{
    PRampQueue queue;
    queue.setResolution(PRampQueue::kMidiResolution, PRampQueue::kMidiMinimumInterval);
    PParamEvent* event = change(3.0, 1.0, 0.0f, 1.0f);
    event->retain();
    queueRamp(queue, event);
    EXPECT_EQ(event->getCounter(), 21) << "1/128 is raised to 0.05: 1 + 1/0.05 steps, not 128";
    EXPECT_DOUBLE_EQ(event->getLength(), 1.0 / 21);
    event->release();

    RecordingReceiver receiver;
    queue.dispatchUntil(receiver, 10.0);
    // 21 steps and the end value. Step 20 reaches 20/21 ≈ 0.952, so the end value still adds 1/21,
    // at 3 + 21/21 = 4 s.
    ASSERT_EQ(receiver.sent.size(), 22u);
    EXPECT_EQ(receiver.sent.front().time, 3.0);
    EXPECT_EQ(receiver.sent.front().value, 0.0f);
    EXPECT_NEAR(receiver.sent[20].value, 20.0f / 21, 1e-6);
    EXPECT_NEAR(receiver.sent.back().time, 4.0, 1e-9);
    EXPECT_EQ(receiver.sent.back().value, 1.0f);
}

TEST(RampQueue, FallingRampStepsAtTheMinimumInterval)
{
    PRampQueue queue;
    // A fall is cut by the size of the change, not its sign: 1 × 0.001 / 1 = 0.001 is raised to
    // 0.02 as for a rise, and just the increment turns negative.
    PParamEvent* event = change(0.0, 1.0, 1.0f, 0.0f);
    event->retain();
    queueRamp(queue, event);
    EXPECT_EQ(event->getCounter(), 51);
    EXPECT_FLOAT_EQ(event->getTarget(), -1.0f / 51);
    event->release();

    RecordingReceiver receiver;
    queue.dispatchUntil(receiver, 2.0);
    ASSERT_EQ(receiver.sent.size(), 52u);
    EXPECT_EQ(receiver.sent.front().value, 1.0f);
    EXPECT_EQ(receiver.sent.back().value, 0.0f);
}

TEST(RampQueue, StepsBelowTheResolutionAreSkippedButStillAdvance)
{
    PRampQueue queue;
    ASSERT_TRUE(queue.setResolution(0.25f, 0.01));
    // 0 to 1 in 1 s: interval 1 × 0.25 / 1 = 0.25, 1 + 4 = 5 steps of 0.2 each, which is
    // less than the resolution: every other step goes out, then the end value.
    queueRamp(queue, change(0.0, 1.0, 0.0f, 1.0f));
    RecordingReceiver receiver;
    queue.dispatchUntil(receiver, 2.0);
    // 0.2 differs from the sent 0 by less than 0.25 and is skipped, 0.4 goes out, 0.6 is skipped,
    // 0.8 goes out. The end value follows although it is just 0.2 above 0.8: the resolution does
    // not hold it back.
    const double times[] = {0.0, 0.4, 0.8, 1.0};
    const float values[] = {0.0f, 0.4f, 0.8f, 1.0f};
    ASSERT_EQ(receiver.sent.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(receiver.sent[i].time, times[i], 1e-9);
        EXPECT_NEAR(receiver.sent[i].value, values[i], 1e-6);
    }
}

TEST(RampQueue, ResolutionBound)
{
    // A crafted ramp of increment `step` starting at 0 with resolution 0.25: its second step
    // goes out only when it differs from the first by more than the resolution.
    struct Case {
        float step;
        bool secondSent;
    };
    // The three increments and the resolution are exact in binary, so the middle case sits right
    // on the bound: a difference equal to the resolution is not sent.
    const Case cases[] = {
        {0.25f - 1.0f / 1024, false},
        {0.25f, false},
        {0.25f + 1.0f / 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        PRampQueue queue;
        ASSERT_TRUE(queue.setResolution(0.25f, 0.02));
        // `insertSorted` bypasses `addRamp`, so the fields must be set here as `addRamp` would
        // leave them: length and target for one step, the end value apart, the number of steps,
        // and the offset of -1 for a ramp that has sent nothing.
        auto* event = new PParamEvent(nullptr, 1, 0.0, 0.0f);
        event->setLength(0.125);
        event->setTarget(c.step);
        event->setEndValue(1.0f);
        event->setCounter(2);
        event->setOffset(-1.0);
        queue.insertSorted(event);
        event->release();
        RecordingReceiver receiver;
        queue.dispatchUntil(receiver, 10.0);
        ASSERT_EQ(receiver.sent.size(), c.secondSent ? 3u : 2u);
        EXPECT_EQ(receiver.sent.front().value, 0.0f);
        EXPECT_EQ(receiver.sent.back().value, 1.0f);
        // Two steps of 0.125 s put the end at 0.25 s, exact in doubles, so no tolerance is needed.
        EXPECT_EQ(receiver.sent.back().time, 0.25);
    }
}

TEST(RampQueue, ValuesWithoutChangeOrLengthArePlain)
{
    PRampQueue queue;
    // Equal start and target leave no slope to cut, and the interval formula would divide by a
    // change of zero.
    PParamEvent* same = change(1.0, 2.0, 0.3f, 0.3f, 1);
    same->retain();
    queueRamp(queue, same);
    EXPECT_EQ(same->getLength(), 0.0) << "no change: a plain value";
    same->release();
    // Without a length the start value counts: 0.8 is sent and the target 0.1 is ignored. Queued
    // second but due first, it also shows that the queue orders by time.
    queueRamp(queue, change(0.5, 0.0, 0.8f, 0.1f, 2));

    RecordingReceiver receiver;
    queue.dispatchUntil(receiver, 1.0);
    ASSERT_EQ(receiver.sent.size(), 1u) << "an event at the limit time is not yet due";
    EXPECT_EQ(receiver.sent[0].time, 0.5);
    EXPECT_EQ(receiver.sent[0].value, 0.8f);
    EXPECT_EQ(receiver.sent[0].parameter, 2);
    queue.dispatchUntil(receiver, 1.0 + 1e-9);
    ASSERT_EQ(receiver.sent.size(), 2u);
    EXPECT_EQ(receiver.sent[1].value, 0.3f);
    EXPECT_EQ(queue.getCount(), 0);
}

TEST(RampQueue, RampsInterleaveAndParametersCanBeTakenOut)
{
    PRampQueue queue;
    // Two overlapping ramps, from 0 to 0.1 s and from 0.01 to 0.11 s, and a plain value at 0.5 s.
    // The steps must come out merged by time, not one ramp after the other.
    queueRamp(queue, change(0.0, 0.1, 0.0f, 1.0f, 1));
    queueRamp(queue, change(0.01, 0.1, 1.0f, 0.0f, 2));
    queueRamp(queue, change(0.5, 0.0, 0.5f, 0.0f, 1));
    RecordingReceiver receiver;
    queue.dispatchUntil(receiver, 0.05);
    for (size_t i = 1; i < receiver.sent.size(); ++i)
        EXPECT_LE(receiver.sent[i - 1].time, receiver.sent[i].time);
    // At 0.05 s both ramps are still under way and the plain value waits, so no entry has left.
    EXPECT_EQ(queue.getCount(), 3);

    // Takes out the running ramp of parameter 1 and its waiting value together; the ramp of
    // parameter 2 carries on to its end value.
    queue.removeParameter(1);
    EXPECT_EQ(queue.getCount(), 1);
    receiver.sent.clear();
    queue.dispatchUntil(receiver, 1.0);
    ASSERT_FALSE(receiver.sent.empty());
    for (const Sent& sent : receiver.sent)
        EXPECT_EQ(sent.parameter, 2);
    EXPECT_EQ(receiver.sent.back().value, 0.0f);

    queueRamp(queue, change(2.0, 1.0, 0.0f, 1.0f));
    queue.clear();
    EXPECT_EQ(queue.getCount(), 0);
}

TEST(RampQueue, AbsurdLengthsStayBounded)
{
    PRampQueue queue;
    PParamEvent* event = change(0.0, 1e300, 0.0f, 1.0f);
    event->retain();
    queueRamp(queue, event);
    EXPECT_GT(event->getCounter(), 1);
    EXPECT_GT(event->getLength(), 0.0);
    event->release();
    RecordingReceiver receiver;
    // The interval is about 1e300 × 0.001 / 1 = 1e297 s, so the first step, at time 0, is the one
    // call due within a second.
    queue.dispatchUntil(receiver, 1.0);
    EXPECT_EQ(receiver.sent.size(), 1u);
}

// How addRamp cuts a change: steps, step length and increment, for rising, falling,
// gentle, short and flat ramps.
TEST(RampQueue, CutsRampsByTheirSlopeWhicheverWayTheyRun)
{
    struct Case {
        const char* what;
        double length;
        float from, to;
        // Expected counter, step length in seconds and increment per step, as `addRamp` leaves
        // them in the event.
        int32_t steps;
        double step;
        float increment;
    };
    const Case cases[] = {
        {"0.2 to 0.7: the interval 0.002 is raised to 0.02", 1.0, 0.2f, 0.7f, 51, 1.0 / 51,
         float(0.009803921915590763)},
        {"0.7 to 0.2 is cut like the rising one", 1.0, 0.7f, 0.2f, 51, 1.0 / 51, (0.2f - 0.7f) / 51.0f},
        {"0 to 0.0125: interval 0.08, 13 steps", 1.0, 0.0f, 0.0125f, 13, 1.0 / 13, 0.0125f / 13.0f},
        {"0.0125 to 0: a gentle fall is no finer than a gentle rise", 1.0, 0.0125f, 0.0f, 13, 1.0 / 13,
         -0.0125f / 13.0f},
        // 1 + 0.053 / 0.02 = 3.65: n = 3, and 3 × (0.053 / 3) lies above 0.053 in doubles.
        {"0 to 1 over 0.053 s: three steps, counted as two", 0.053, 0.0f, 1.0f, 2, 0.053 / 3, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PRampQueue queue;
        PParamEvent* event = change(0.0, c.length, c.from, c.to);
        event->retain();
        queueRamp(queue, event);
        EXPECT_EQ(event->getCounter(), c.steps);
        EXPECT_DOUBLE_EQ(event->getLength(), c.step);
        // Compared without tolerance, so rising and falling ramps must give the increment to the
        // last bit of a float.
        EXPECT_EQ(event->getTarget(), c.increment);
        EXPECT_EQ(event->getEndValue(), c.to);
        EXPECT_EQ(event->getOffset(), -1.0);
        event->release();
    }
    // The interval of the gentle rise, in the single precision of the resolution.
    EXPECT_NEAR(1.0 * double(0.001f) / double(0.0125f - 0.0f), 0.0800000026, 1e-9);
    EXPECT_GT(3 * (0.053 / 3), 0.053);
}

// A retirer takes the events the queue is done with, with the queue's reference, so that
// nothing is freed where the queue runs; clearing hands them over too.
TEST(RampQueue, DoneEventsGoToTheRetirer)
{
    // Just collects: the reference that comes with an event stays open until the releases at the
    // end of the test.
    struct Retirer : PEventRetirer {
        void retire(PEvent* event) override { retired.push_back(event); }
        std::vector<PEvent*> retired;
    } retirer;
    PRampQueue queue;
    // `plain` is done after its single value, `ramp` after its end value at 0.1 s, and `later` is
    // not due before 1.0, which gives the order of retirement checked below.
    PParamEvent* plain = change(0.0, 0.0, 0.5f, 0.5f);
    PParamEvent* ramp = change(0.0, 0.1, 0.0f, 1.0f);
    PParamEvent* later = change(5.0, 0.0, 0.1f, 0.1f);
    for (PParamEvent* event : {plain, ramp, later}) {
        // The count goes from 1 to 2 here, to 3 in `addRamp` and back to 2 when `queueRamp`
        // releases: one reference for the test, one for the queue.
        event->retain();
        queueRamp(queue, event);
    }
    RecordingReceiver receiver;
    queue.dispatchUntil(receiver, 1.0, &retirer);
    ASSERT_EQ(retirer.retired.size(), 2u);
    EXPECT_EQ(retirer.retired[0], plain);
    EXPECT_EQ(retirer.retired[1], ramp);
    EXPECT_EQ(plain->getRetainCount(), 2) << "the queue's reference came along";
    EXPECT_EQ(ramp->getRetainCount(), 2) << "stepping kept the count as it was";
    queue.clear(&retirer);
    ASSERT_EQ(retirer.retired.size(), 3u);
    EXPECT_EQ(retirer.retired[2], later);
    EXPECT_EQ(queue.getCount(), 0);
    for (PEvent* event : retirer.retired) {
        // One release for the test's own reference and one for the queue's, which the retirer took
        // over.
        event->release();
        event->release();
    }
}

}} // namespace
} // namespace lumetra
