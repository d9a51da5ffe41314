/*
 * Checks how a tempo track converts between ticks, seconds and tempo, and how its map is stored
 * and read back. The tests fill a track through a write accessor, let the accessor go so that the
 * event times are recalculated, and then compare the track's answers with worked figures and with
 * the ThroughNode calls, which find the same answers from the events themselves. The archive tests
 * write bodies by hand under a chosen class name and version. The last tests reach the maps
 * through the host classes, through TTime and through a project root. References are counted by
 * hand, so a track that was made has to be released.
 */
#include "model/MArchiveClasses.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/tests/TempoTestSupport.h"
#include "model/tests/TestEvents.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TMapStreamers.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <type_traits>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::makeTempoTrack;

// Releases a track when the test ends.
template <class T>
struct Held {
    // Takes over the reference the caller got from new or from reading; it adds none of its own.
    explicit Held(T* made) : track(made) {}
    ~Held()
    {
        // readTrack may give null, and the test then still has to leave cleanly after its ASSERT.
        if (track)
            track->release();
    }
    // A copy would release the same reference a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return track; }
    T* track;
};

// Reads the node's list directly, without an accessor. The event stays the node's and is not
// retained for the caller.
MTempoEvent* eventAt(MTempoTrackEvent* track, int32_t index)
{
    return static_cast<MTempoEvent*>(track->getTempoNode()->getEvents().eventAt(index));
}

TEST(TempoEvent, SecondsPerBeatAndKeysInSinglePrecision)
{
    MTempoEvent ninety(0.0, 90.0f, MTempoEvent::kJump);
    // Seconds per beat are kept as a float: 60 / 90 is rounded to the nearest one, which widens to
    // 0.6666666865348816 and not to the double nearest 2/3.
    EXPECT_EQ(double(ninety.getSecondsPerBeat()), 0.6666666865348816);
    EXPECT_EQ(ninety.getTempo(), 90.0f);
    MTempoEvent standard;
    EXPECT_EQ(standard.getSecondsPerBeat(), 0.5f);
    // A key is the tempo in hundredths of a BPM, so 120 gives 12000, and the 50 set below would
    // mean 0.5 BPM.
    EXPECT_EQ(standard.getKey(), 12000);
    standard.setKey(50);
    EXPECT_EQ(standard.getTempo(), 1.0f) << "at least 1 BPM";
    standard.setKey(9999);
    // The tempo is kept as seconds per beat, and 60 / x turns either one into the other. Doing it
    // twice in single precision gives the expected value its roundings, which a plain 99.99f might
    // miss.
    EXPECT_EQ(standard.getTempo(), MTempoEvent::bpmToSecondsPerBeat(MTempoEvent::bpmToSecondsPerBeat(99.99f)));
    EXPECT_EQ(standard.getLength(), 0.0);
    EXPECT_TRUE(standard.isPointEvent());
}

TEST(TempoTrack, ConversionTable)
{
    // A tolerance of 0.0 asks for the exact double. Rows with a ramp get 1e-12 because a logarithm
    // is involved.
    struct Case {
        const char* name;
        std::initializer_list<test::TempoRow> rows;
        double ticks;
        double seconds;
        float tempo;        // at `ticks`
        double tolerance;   // for ramps: 4 ln 2 and 4 ln 1.5 in the formulas' own rounding
    };
    // A ramp from tempo a to b over n beats lasts 60 n / (b - a) * ln(b / a) seconds. From 60 to
    // 120 over 1920 ticks, four beats, that is 4 ln 2 = 2.7726, and 4 ln 1.5 = 1.6219 up to the
    // middle, where the tempo is 90. Before 0 the first tempo simply continues: -480 ticks at 60
    // BPM is -1.0, even when a ramp follows.
    const Case cases[] = {
        {"120", {{0, 120, 0}}, 960.0, 1.0, 120.0f, 0.0},
        {"jump, after", {{0, 120, 0}, {1920, 60, 0}}, 2400.0, 3.0, 60.0f, 0.0},
        {"jump, on it", {{0, 120, 0}, {1920, 60, 0}}, 1920.0, 2.0, 60.0f, 0.0},
        {"jump, before", {{0, 120, 0}, {1920, 60, 0}}, 1919.0, 1919.0 / 960.0, 120.0f, 1e-15},
        {"ramp, middle", {{0, 60, 0}, {1920, 120, 1}}, 960.0, 1.6218604324326584, 90.0f, 1e-12},
        {"ramp, end", {{0, 60, 0}, {1920, 120, 1}}, 1920.0, 2.7725887222397816, 120.0f, 1e-12},
        {"jump then ramp", {{0, 120, 0}, {1920, 60, 0}, {3840, 120, 1}}, 3840.0, 4.772588722239782, 120.0f, 1e-12},
        {"after the ramp", {{0, 120, 0}, {1920, 60, 0}, {3840, 120, 1}}, 4320.0, 5.272588722239782, 120.0f, 1e-12},
        {"negative", {{0, 120, 0}, {1920, 60, 0}}, -480.0, -0.5, 120.0f, 0.0},
        {"negative before a ramp", {{0, 60, 0}, {1920, 120, 1}}, -480.0, -0.5 * 2, 60.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<MTempoTrackEvent> track(makeTempoTrack(c.rows));
        EXPECT_NEAR(track->ticksToSeconds(c.ticks), c.seconds, c.tolerance);
        EXPECT_NEAR(track->secondsToTicks(c.seconds), c.ticks, 1e-9);
        EXPECT_EQ(track->getTempoAtTicks(c.ticks), c.tempo);
        // The quick answer and the one worked out from the events must be the same double, not
        // merely close, so these three compare without a tolerance.
        EXPECT_EQ(track->ticksToSeconds(c.ticks), track->ticksToSecondsThroughNode(c.ticks));
        EXPECT_EQ(track->secondsToTicks(c.seconds), track->secondsToTicksThroughNode(c.seconds));
        EXPECT_EQ(track->getTempoAtTicks(c.ticks), track->getTempoAtTicksThroughNode(c.ticks));
        EXPECT_EQ(track->hasTempoChanges(), c.rows.size() > 1);
        // The stored time of every event is the conversion of its position.
        for (int32_t i = 0; i < track->getTempoNode()->getEventCount(); ++i)
            EXPECT_EQ(eventAt(track.track, i)->getTime(), track->ticksToSeconds(eventAt(track.track, i)->getStart()));
    }
    // The ramp's own values: the second event's time is exact, 1e-12 from 4 ln 2.
    Held<MTempoTrackEvent> ramp(makeTempoTrack({{0, 60, 0}, {1920, 120, 1}}));
    EXPECT_NEAR(eventAt(ramp.track, 1)->getTime(), 4.0 * std::log(2.0), 1e-12);
    EXPECT_EQ(ramp->getTempoAtSeconds(ramp->ticksToSeconds(960.0)), 90.0f);
}

TEST(TempoTrack, AMapOfOneTempoOrInRehearsalAnswersBitForBitAsItsEventsDo)
{
    // Such maps are answered from one word; every answer must be the node walk's, bit for
    // bit, signed zeros and NaN included, and a map that stops being one leaves the word.
    const double inf = std::numeric_limits<double>::infinity();
    // Values where a shortcut could round or sign differently: both zeros, the smallest positive
    // double, negative and fractional ticks, the infinities and NaN.
    const double xs[] = {-0.0, 0.0, -1e-300, 4.9e-324, -960.0, 1.0, 959.5, 480.0, 1e12, inf, -inf,
                         std::numeric_limits<double>::quiet_NaN()};
    // Compares representations, because == calls -0.0 and 0.0 equal and NaN unequal to itself. The
    // integer type follows the size of the value: 64 bits for a double, 32 for a float.
    const auto bits = [](auto value) {
        return std::bit_cast<std::conditional_t<sizeof value == 8, uint64_t, uint32_t>>(value);
    };
    const auto expectSameAnswers = [&](MTempoTrackEvent* track, const char* what) {
        SCOPED_TRACE(what);
        for (double x : xs) {
            EXPECT_EQ(bits(track->ticksToSeconds(x)), bits(track->ticksToSecondsThroughNode(x))) << x;
            EXPECT_EQ(bits(track->secondsToTicks(x)), bits(track->secondsToTicksThroughNode(x))) << x;
            EXPECT_EQ(bits(track->getTempoAtTicks(x)), bits(track->getTempoAtTicksThroughNode(x))) << x;
            // In rehearsal the tempo does not depend on the time. Otherwise the expected value
            // goes the long way: seconds to ticks, then the tempo at those ticks, both through the
            // node.
            const float atSeconds = track->getRehearsalMode() ? track->getRehearsalTempo()
                                                              : track->getTempoAtTicksThroughNode(track->secondsToTicksThroughNode(x));
            EXPECT_EQ(bits(track->getTempoAtSeconds(x)), bits(atSeconds)) << x;
        }
    };
    for (float bpm : {120.0f, 133.7f, 1.0f, 999.99f}) {
        SCOPED_TRACE(bpm);
        Held<MTempoTrackEvent> track(new MTempoTrackEvent(bpm));
        expectSameAnswers(track.track, "one tempo");
        track->setRehearsalTempo(77.3f);
        track->setRehearsalMode(true);
        expectSameAnswers(track.track, "rehearsal");
        track->setRehearsalMode(false);
        auto* second = new MTempoEvent(1920.0, 60.0f, MTempoEvent::kRamp);
        {
            // The inner block ends the accessor, which recalculates the times; the answers are
            // compared only after that.
            MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
            ASSERT_TRUE(writer.insert(second));
        }
        expectSameAnswers(track.track, "two tempos");
        EXPECT_NE(track->ticksToSeconds(3840.0), double(track->ticksToSecondsThroughNode(0.0)));
        {
            MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
            ASSERT_TRUE(writer.remove(second));
        }
        // Insertion took over the reference from new, and removal gave it back to the test.
        second->release();
        expectSameAnswers(track.track, "one tempo again");
        // 960 ticks are two beats, so the answer is twice the rounded seconds per beat, 1.0 at 120
        // BPM.
        EXPECT_EQ(track->ticksToSeconds(960.0), 2.0 * double(MTempoEvent::bpmToSecondsPerBeat(bpm)));
    }
    // One event away from 0 ticks is not such a map.
    Held<MTempoTrackEvent> late(new MTempoTrackEvent);
    {
        MTempoTrackAccessor writer(late->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
        ASSERT_TRUE(writer.insert(new MTempoEvent(480.0, 90.0f, MTempoEvent::kJump)));
    }
    expectSameAnswers(late.track, "one tempo at 480 ticks");
    // The first event has time 0.0 wherever it stands, so here second 0 falls on tick 480. A
    // constant tempo alone is therefore not enough for the short form, which has no room for such
    // an offset.
    EXPECT_EQ(late->ticksToSeconds(480.0), 0.0);
}

TEST(TempoTrack, WithoutEventsTheMapIs120Bpm)
{
    // Made without a tempo the track has no event at all, unlike the one made with a BPM value,
    // which gets its start event at once.
    Held<MTempoTrackEvent> empty(new MTempoTrackEvent);
    EXPECT_EQ(empty->ticksToSeconds(960.0), 1.0);
    EXPECT_EQ(empty->secondsToTicks(-1.0), -960.0);
    EXPECT_EQ(empty->getTempoAtTicks(5.0), 120.0f);
    EXPECT_EQ(empty->getTempoAtSeconds(5.0), 120.0f);
    EXPECT_FALSE(empty->hasTempoChanges());
    EXPECT_EQ(empty->ticksToSecondsThroughNode(960.0), 1.0);
}

TEST(TempoTrack, RampsOverNoDistanceAndUnknownTypesConvertAsJumps)
{
    // Two events at 1920, the later a ramp; and a segment of type 5.
    Held<MTempoTrackEvent> track(makeTempoTrack({{0, 120, 0}, {1920, 60, 0}, {1920, 90, 1}, {3840, 30, 5}}));
    // A ramp over zero ticks would divide by its own distance. It takes no time, so both events at
    // 1920 carry 2.0, the four beats at 120 BPM before them.
    EXPECT_EQ(eventAt(track.track, 2)->getTime(), 2.0) << "no duration over no distance";
    EXPECT_EQ(eventAt(track.track, 3)->getTime(), 2.0) << "an unknown type has no duration";
    // Of two events at one position the later one rules what follows, so 90 and not 60 is in
    // effect at 2000.
    EXPECT_EQ(track->getTempoAtTicks(2000.0), 90.0f);
    // The segment leading to the event of type 5 is read as a jump: one beat past 1920 at 90 BPM
    // adds about 0.667 to 2.0. The 30 BPM at its far end has no part in it.
    EXPECT_DOUBLE_EQ(track->ticksToSeconds(1920.0 + 480.0), 2.0 + double(MTempoEvent::bpmToSecondsPerBeat(90.0f)));
    EXPECT_TRUE(std::isfinite(track->secondsToTicks(2.5)));
    EXPECT_TRUE(std::isnan(track->ticksToSeconds(std::nan(""))));
    EXPECT_TRUE(std::isnan(track->secondsToTicks(std::nan(""))));
}

TEST(TempoTrack, RehearsalModeIsOneConstantTempo)
{
    Held<MTempoTrackEvent> track(makeTempoTrack({{0, 120, 0}, {1920, 60, 0}}));
    // A dependent keeps the node's deferred changes waiting for delivery.
    CmObject watcher;
    // Without a dependent there would be nobody to deliver to, and the change flags looked at
    // below could not be seen waiting.
    track->getTempoNode()->addDependent(&watcher);
    track->getTempoNode()->didChange();
    track->setRehearsalTempo(120.0f);
    EXPECT_FALSE(track->hasPendingChanges()) << "an equal value changes nothing";
    track->setRehearsalTempo(100.0f);
    EXPECT_TRUE(track->getTempoNode()->getChangeFlags() & MTempoTrackEvent::kChangedRehearsal);
    // Delivers the change of tempo, so that what is pending after the next call can only come from
    // the mode.
    track->getTempoNode()->didChange();
    track->setRehearsalMode(true);
    EXPECT_TRUE(track->hasPendingChanges());
    // One beat at 100 BPM is 0.6 in single precision, which widens to this double. The jump to 60
    // at 1920 has no effect either, as the tempo at 5000 shows.
    EXPECT_EQ(track->ticksToSeconds(480.0), 0.6000000238418579);
    EXPECT_EQ(track->secondsToTicks(0.6000000238418579), 480.0);
    EXPECT_EQ(track->getTempoAtTicks(5000.0), 100.0f);
    EXPECT_EQ(track->getTempoAtSeconds(1.0), 100.0f);
    EXPECT_EQ(track->ticksToSecondsThroughNode(480.0), 0.6000000238418579);
    // Tempos the conversions cannot divide by are refused.
    track->setRehearsalTempo(0.0f);
    track->setRehearsalTempo(-3.0f);
    track->setRehearsalTempo(std::numeric_limits<float>::infinity());
    EXPECT_EQ(track->getRehearsalTempo(), 100.0f);
    track->setRehearsalMode(false);
    EXPECT_EQ(track->ticksToSeconds(2400.0), 3.0) << "the curve is back";
    EXPECT_EQ(eventAt(track.track, 1)->getTime(), 2.0) << "no event changed";
    // The watcher is destroyed before the track, being declared after it, so it must leave the
    // node's dependents first. The change still waiting from the last call is then dropped as
    // well.
    track->getTempoNode()->removeDependent(&watcher);
    FDependencies::getTable().cancelDeferred(track->getTempoNode());
}

// Random maps of up to 50 events between 20 and 300 BPM (on a half-BPM grid, so that a
// ramp between two tempos has a slope the inverse can resolve to a millionth of a tick).
TEST(TempoTrack, RandomMapsInvertAndAgreeWithTheNodeWalk)
{
    // The seed is fixed, so a failing map comes up again on the next run.
    std::mt19937 random(20261217);
    for (int map = 0; map < 150; ++map) {
        const int events = 1 + int(random() % 50);
        auto* track = new MTempoTrackEvent;
        {
            MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
            double position = 0.0;
            for (int i = 0; i < events; ++i) {
                // 561 steps of a half, 0 to 560, give 20 to 300 BPM.
                const float bpm = 20.0f + 0.5f * float(random() % 561);
                const int32_t type = i == 0 ? 0 : int32_t(random() % 2);
                writer.insert(new MTempoEvent(position, bpm, type));
                // Steps of at least one tick keep the positions distinct, so time can be required
                // to rise strictly from one event to the next.
                position += 1.0 + double(random() % 200000);
            }
        }
        SCOPED_TRACE(::testing::Message() << "map " << map << " of " << events);
        // The last event lies at 9.8 million ticks at most, so the points cover the stretch before
        // 0, the map itself and a long way beyond its end.
        std::uniform_real_distribution<double> spread(-1e4, 1e8);
        std::vector<double> xs;
        for (int i = 0; i < 400; ++i)
            xs.push_back(spread(random));
        for (int32_t i = 0; i < track->getTempoNode()->getEventCount(); ++i)
            xs.push_back(eventAt(track, i)->getStart());
        // Sorting mixes the event positions in among the random points, which lets each answer be
        // compared with the one before it.
        std::sort(xs.begin(), xs.end());
        double previous = -std::numeric_limits<double>::infinity();
        double previousX = previous;
        int failures = 0;
        for (double x : xs) {
            const double seconds = track->ticksToSeconds(x);
            // The counter stands last in the condition, so it rises only on a real failure. The
            // first two are reported in detail, and the check for 0 after the loops catches the
            // rest.
            if (x > previousX && !(seconds > previous) && ++failures < 3)
                ADD_FAILURE() << "not increasing at " << x;
            // Ticks go to seconds and back, and may be off by a millionth of a tick at most.
            if (std::fabs(track->secondsToTicks(seconds) - x) > 1e-6 && ++failures < 3)
                ADD_FAILURE() << "round trip at " << x << ": " << track->secondsToTicks(seconds);
            if ((seconds != track->ticksToSecondsThroughNode(x) ||
                 track->secondsToTicks(seconds) != track->secondsToTicksThroughNode(seconds) ||
                 track->getTempoAtTicks(x) != track->getTempoAtTicksThroughNode(x)) &&
                ++failures < 3)
                ADD_FAILURE() << "snapshot and node differ at " << x;
            previous = seconds;
            previousX = x;
        }
        // Recalculated times are the conversions of the positions, and continue the curve.
        for (int32_t i = 1; i < track->getTempoNode()->getEventCount(); ++i) {
            MTempoEvent* e = eventAt(track, i);
            EXPECT_EQ(e->getTime(), track->ticksToSeconds(e->getStart()));
            // The largest position below the event is converted by the segment in front of it, and
            // the stored time belongs to the event itself. If the two did not meet, the curve
            // would have a step there.
            EXPECT_NEAR(track->ticksToSeconds(std::nextafter(e->getStart(), 0.0)), e->getTime(), 1e-9);
        }
        EXPECT_EQ(failures, 0);
        // The checks above do not return early, so this release is always reached.
        track->release();
    }
}

// Large maps are searched through a tree of their positions: at its bound, one below and
// one above, with events sharing a position (the first of them holds at it, the last after
// it), every answer is the node walk's, bit for bit, also once an edit crosses the bound.
TEST(TempoTrack, LargeMapsAnswerBitForBitAsTheirEventsDoAroundTheSearchTreesBound)
{
    const double inf = std::numeric_limits<double>::infinity();
    const auto bits = [](auto value) {
        return std::bit_cast<std::conditional_t<sizeof value == 8, uint64_t, uint32_t>>(value);
    };
    const auto expectSameAnswers = [&](MTempoTrackEvent* track) {
        const int32_t count = track->getTempoNode()->getEventCount();
        // NaN is left out here; the points that matter are the ends of the number line and those
        // around the events.
        std::vector<double> xs = {-0.0, 0.0, -960.0, 1e300, inf, -inf};
        for (int32_t i = 0; i < count; ++i) {
            const double at = eventAt(track, i)->getStart();
            // For each event its own position, the nearest doubles on both sides and a point a
            // little further on. An error of one place in the search shows up at one of these.
            xs.insert(xs.end(), {at, std::nextafter(at, -inf), std::nextafter(at, inf), at + 240.5});
        }
        int failures = 0;
        for (double x : xs)
            if ((bits(track->ticksToSeconds(x)) != bits(track->ticksToSecondsThroughNode(x)) ||
                 bits(track->getTempoAtTicks(x)) != bits(track->getTempoAtTicksThroughNode(x))) &&
                ++failures < 4)
                ADD_FAILURE() << "snapshot and node differ at " << x << " of " << count << " events";
    };
    std::mt19937 random(1219);
    // The bound is 1024 events. Taking one out and putting it back leads the 1025 map over it in
    // both directions, and the 1024 map to just below it and back.
    for (const int events : {1023, 1024, 1025}) {
        SCOPED_TRACE(events);
        Held<MTempoTrackEvent> track(new MTempoTrackEvent);
        std::vector<MTempoEvent*> made;
        {
            MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
            double position = 0.0;
            for (int i = 0; i < events; ++i) {
                // Every seventh event shares its predecessor's position.
                if (i > 0 && i % 7 != 0)
                    position += double(1 + random() % 1920);
                // The first event has nothing in front of it to ramp from, so it is a jump.
                const int32_t type = i == 0 ? MTempoEvent::kJump : int32_t(random() % 2);
                made.push_back(new MTempoEvent(position, 30.0f + float(random() % 200), type));
                ASSERT_TRUE(writer.insert(made.back()));
            }
        }
        ASSERT_EQ(track->getTempoNode()->getEventCount(), events);
        expectSameAnswers(track.track);
        // One event fewer and back again.
        MTempoEvent* middle = made[size_t(events / 2)];
        {
            MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
            // Removal leaves the test holding the event's reference, and inserting it again below
            // gives that back, so no release is needed in between.
            ASSERT_TRUE(writer.remove(middle));
        }
        expectSameAnswers(track.track);
        {
            MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
            ASSERT_TRUE(writer.insert(middle));
        }
        expectSameAnswers(track.track);
    }
}

TEST(TempoTrack, TheFirstEventIsFixedAndTheTrackIsAMasterTrack)
{
    Held<MTempoTrackEvent> track(new MTempoTrackEvent(133.0f));
    // Making a track with a tempo also makes its start event, which can be neither moved nor
    // removed.
    MTempoEvent* first = eventAt(track.track, 0);
    EXPECT_EQ(first->getStart(), 0.0);
    EXPECT_EQ(first->getTime(), 0.0);
    EXPECT_FALSE(first->canRemove());
    EXPECT_TRUE(first->hasFlag(MEvent::kPositionLocked));
    EXPECT_EQ(track->getTrackFlags() & MTempoTrackEvent::kMasterTrack, MTempoTrackEvent::kMasterTrack);
    EXPECT_TRUE(track->hasFlag(MEvent::kNotCopyable));
    EXPECT_EQ(track->copy(0), nullptr);
    EXPECT_EQ(track->getTempoAtTicks(0.0), 133.0f);
    // The node takes tempo events only through an accessor.
    auto* stray = new MTempoEvent(10.0, 60.0f, 0);
    // The plain node calls refuse both ways, so the times cannot be left stale by an edit that no
    // accessor finishes.
    EXPECT_FALSE(track->getTempoNode()->addEvent(stray));
    EXPECT_FALSE(track->getTempoNode()->removeEvent(first));
    {
        MTempoTrackAccessor writer(track->getTempoNode(), MAccessor::kWrite);
        auto* other = new test::TestEvent(5.0);
        EXPECT_FALSE(writer.insert(other)) << "only tempo events";
        // A refused insertion does not take the reference; the test still owns the event and has
        // to release it.
        other->release();
    }
    stray->release();
}

TEST(TempoTrack, OneCountForTheObjectAndItsInterface)
{
    auto* track = new MTempoTrackEvent(120.0f);
    TTempoMap* map = track->getTempoMap();
    // The count starts at 1 with new. addRef makes it 2, retain 3 and the successful
    // queryInterface 4; the two releases answer 3 and 2, the track's own release leaves 1 and the
    // last one 0.
    EXPECT_EQ(map->addRef(), 2u);
    track->retain();
    EXPECT_EQ(track->getRetainCount(), 3);
    void* face = nullptr;
    // The refused interface must neither count nor leave a pointer behind. Otherwise the figures
    // below would be one too high.
    EXPECT_EQ(map->queryInterface(TSignatureMap::iidBytes, &face), kCmResultNoInterface);
    EXPECT_EQ(face, nullptr);
    ASSERT_EQ(map->queryInterface(TTempoMap::iidBytes, &face), kCmResultOk);
    EXPECT_EQ(TTempoMap::fromFace<TTempoMap>(face), map);
    EXPECT_EQ(map->release(), 3u);
    EXPECT_EQ(map->release(), 2u);
    track->release();
    EXPECT_EQ(map->release(), 0u) << "the last release destroys the track";
}

// --- The binary form ----------------------------------------------------------------------

// A tempo track written under an older class record: its own name and version, and the
// body the test gives.
class StoredTempoTrack : public MTempoTrackEvent {
public:
    StoredTempoTrack(const char* name, int16_t version, std::function<bool(FByteStream&)> body)
        : record_(name, nullptr, nullptr, 0, version), body_(std::move(body))
    {
    }
    // The archive takes the class name and version from this record, so the object is stored as
    // whatever the test asked for although it is an MTempoTrackEvent.
    const FClass* getClassInfo() const override { return &record_; }
    // Replaces the track's own writing, so the body may be old, out of order or cut short.
    bool write(FArchive& archive) override { return body_(*archive.getStream()); }

private:
    FClass record_;
    std::function<bool(FByteStream&)> body_;
};

// The stored order of one event: seconds per beat as a float, then time, position and type. The &&
// stops at the first failed write and passes the failure on.
bool writeEvent(FByteStream& out, float bpm, double time, double position, int16_t type)
{
    return out.writeFloat(MTempoEvent::bpmToSecondsPerBeat(bpm)) && out.writeDouble(time) &&
           out.writeDouble(position) && out.writeInt16(type);
}

// Reads the one object in the stream from its start. The class filter lets older class names be
// found, and the result is null if what comes back is no tempo track. The caller owns the
// reference.
MTempoTrackEvent* readTrack(FMemoryStream& stream)
{
    stream.rewind();
    FBinaryArchive in(&stream, false);
    in.setClassFilter(&modelArchiveClasses());
    return dynamic_cast<MTempoTrackEvent*>(in.readObject("MTempoTrackEvent", true));
}

TEST(TempoTrackArchive, RoundTripRecalculatesTimes)
{
    Held<MTempoTrackEvent> track(makeTempoTrack({{0, 120, 0}, {1920, 60, 0}, {3840, 120, 1}}));
    track->setRehearsalTempo(77.0f);
    track->setRehearsalMode(true);
    // Read back as stored, this time would be 99.0 below; worked out from the positions it is 2.0
    // plus 4 ln 2.
    eventAt(track.track, 2)->setTime(99.0); // a stale time is not what is read back
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(track.track, true));
    }
    Held<MTempoTrackEvent> back(readTrack(stream));
    ASSERT_NE(back.track, nullptr);
    ASSERT_EQ(back->getTempoNode()->getEventCount(), 3);
    EXPECT_EQ(eventAt(back.track, 1)->getTime(), 2.0);
    EXPECT_NEAR(eventAt(back.track, 2)->getTime(), 4.772588722239782, 1e-12);
    EXPECT_EQ(eventAt(back.track, 2)->getType(), MTempoEvent::kRamp);
    EXPECT_EQ(back->getRehearsalTempo(), 77.0f);
    EXPECT_TRUE(back->getRehearsalMode());
    EXPECT_FALSE(eventAt(back.track, 0)->canRemove());
    EXPECT_TRUE(eventAt(back.track, 1)->canRemove());
}

TEST(TempoTrackArchive, OlderFilesUnderEitherNameAndVersionZero)
{
    for (const char* name : {"TTempoTrack", "MTempoTrackEvent"}) {
        SCOPED_TRACE(name);
        // Version 0: no rehearsal fields. Stored out of order, the first not at 0.
        auto* stored = new StoredTempoTrack(name, 0, [](FByteStream& out) {
            // The rows come back sorted by position: 90 from 960, 120 as a ramp at 1920, and 60 at
            // 3840. The first then moves to 0 and becomes the locked start.
            return out.writeInt32(3) && writeEvent(out, 60, 0.0, 3840.0, 0) && writeEvent(out, 90, 7.0, 960.0, 0) &&
                   writeEvent(out, 120, 0.0, 1920.0, 1);
        });
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            ASSERT_TRUE(out.writeObject(stored, true));
        }
        stored->release();
        Held<MTempoTrackEvent> back(readTrack(stream));
        ASSERT_NE(back.track, nullptr);
        ASSERT_EQ(back->getTempoNode()->getEventCount(), 3);
        EXPECT_EQ(eventAt(back.track, 0)->getStart(), 0.0) << "the first event moves to 0";
        EXPECT_EQ(eventAt(back.track, 0)->getTempo(), 90.0f);
        EXPECT_FALSE(eventAt(back.track, 0)->canRemove());
        EXPECT_TRUE(eventAt(back.track, 0)->hasFlag(MEvent::kPositionLocked));
        EXPECT_EQ(eventAt(back.track, 1)->getStart(), 1920.0);
        EXPECT_EQ(eventAt(back.track, 2)->getStart(), 3840.0);
        EXPECT_EQ(back->getRehearsalTempo(), 120.0f) << "version 0 leaves the rehearsal settings";
        EXPECT_FALSE(back->getRehearsalMode());
        EXPECT_EQ(eventAt(back.track, 0)->getTime(), 0.0) << "the stored time of the first event is replaced";
        // With the start moved from 960 to 0 the ramp from 90 to 120 covers four beats, not two:
        // 60 * 4 / 30 * ln(120 / 90), about 2.30 seconds. Its length is thus taken after the move.
        EXPECT_NEAR(back->ticksToSeconds(1920.0), 8.0 * std::log(120.0 / 90.0), 1e-12);
    }
}

TEST(TempoTrackArchive, EventsStoredBeforeZeroLeaveTheOneInEffectThereAsTheLockedStart)
{
    struct Stored {
        float bpm;
        double time;
        double position;
    };
    struct Case {
        const char* name;
        std::vector<Stored> stored;
        std::vector<std::pair<double, float>> expected; // position, bpm
    };
    // Many of the stored times are NaN, which would spread into every conversion if one of them
    // were used.
    const double nan = std::nan("");
    // The last event at or before 0 becomes the start and the earlier ones go: of -100 and -50 the
    // tempo at -50 stays. An event 2^-40 ticks above 0 is not drawn to 0 but remains a second
    // event.
    const Case cases[] = {
        {"two before 0, the nearer holds", {{60, nan, -100}, {90, nan, -50}, {120, 3, 960}}, {{0, 90}, {960, 120}}},
        {"one at 0 after one before", {{90, 1, -50}, {70, nan, 0}, {120, 5, 960}}, {{0, 70}, {960, 120}}},
        {"just below 0", {{90, 1, -0x1p-40}, {70, 2, 960}}, {{0, 90}, {960, 70}}},
        {"just above 0 stays where it is", {{90, nan, -1}, {70, 2, 0x1p-40}}, {{0, 90}, {0x1p-40, 70}}},
        {"one alone before 0", {{75, nan, -5}}, {{0, 75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* stored = new StoredTempoTrack("MTempoTrackEvent", 0, [&c](FByteStream& out) {
            bool ok = out.writeInt32(int32_t(c.stored.size()));
            for (const Stored& e : c.stored)
                ok = ok && writeEvent(out, e.bpm, e.time, e.position, 0);
            return ok;
        });
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            ASSERT_TRUE(out.writeObject(stored, true));
        }
        stored->release();
        Held<MTempoTrackEvent> back(readTrack(stream));
        ASSERT_NE(back.track, nullptr);
        ASSERT_EQ(back->getTempoNode()->getEventCount(), int32_t(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            MTempoEvent* event = eventAt(back.track, int32_t(i));
            EXPECT_EQ(event->getStart(), c.expected[i].first) << i;
            EXPECT_FLOAT_EQ(event->getTempo(), c.expected[i].second) << i;
            EXPECT_EQ(event->canRemove(), i > 0) << i;
            EXPECT_EQ(event->hasFlag(MEvent::kPositionLocked), i == 0) << i;
        }
        EXPECT_EQ(eventAt(back.track, 0)->getTime(), 0.0) << "every stored time is worked out again";
        // One beat of 480 ticks at the tempo in effect just after 0.
        float early = 0.0f;
        for (const auto& [position, bpm] : c.expected)
            if (position < 480.0)
                early = bpm;
        EXPECT_NEAR(back->ticksToSeconds(480.0), 60.0 / early, 1e-7) << "seconds per beat are single precision";
    }
}

TEST(TempoTrackArchive, DamagedMapsAreRefusedAndChangeNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<bool(FByteStream&)> body;
        // Whether read() must accept the body. The one good row, count 1, shows that the refusals
        // come from the damage and not from the way the bodies are written.
        bool ok;
    };
    const Case cases[] = {
        {"count 0", [](FByteStream& out) { return out.writeInt32(0); }, false},
        {"count -1", [](FByteStream& out) { return out.writeInt32(-1); }, false},
        {"count 1", [](FByteStream& out) { return out.writeInt32(1) && writeEvent(out, 80, 0, 0, 0); }, true},
        {"count beyond the bytes",
         [](FByteStream& out) { return out.writeInt32(1 << 30) && writeEvent(out, 80, 0, 0, 0); }, false},
        {"short", [](FByteStream& out) { return out.writeInt32(2) && writeEvent(out, 80, 0, 0, 0); }, false},
        {"seconds per beat 0",
         [](FByteStream& out) { return out.writeInt32(1) && out.writeFloat(0.0) && out.writeDouble(0) && out.writeDouble(0) && out.writeInt16(0); },
         false},
        {"negative seconds per beat",
         [](FByteStream& out) { return out.writeInt32(1) && out.writeFloat(-0.5) && out.writeDouble(0) && out.writeDouble(0) && out.writeInt16(0); },
         false},
        {"seconds per beat NaN",
         [](FByteStream& out) { return out.writeInt32(1) && out.writeFloat(std::nan("")) && out.writeDouble(0) && out.writeDouble(0) && out.writeInt16(0); },
         false},
        {"infinite position",
         [inf](FByteStream& out) { return out.writeInt32(2) && writeEvent(out, 80, 0, 0, 0) && writeEvent(out, 80, 0, inf, 0); },
         false},
        {"NaN position",
         [](FByteStream& out) { return out.writeInt32(2) && writeEvent(out, 80, 0, 0, 0) && writeEvent(out, 80, 0, std::nan(""), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredTempoTrack stored("MTempoTrackEvent", 0, c.body);
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            // Writes the body alone, without the object's class record, to match the direct read()
            // below, which fills a track that already exists.
            out.writeContents(&stored);
        }
        stream.rewind();
        // The track starts at 150 BPM and the stored events say 80, so the tempo afterwards tells
        // a refused body from one that was taken over. The count is 1 in both cases and could not.
        Held<MTempoTrackEvent> track(new MTempoTrackEvent(150.0f));
        FBinaryArchive in(&stream, false);
        EXPECT_EQ(track->read(in), c.ok);
        ASSERT_EQ(track->getTempoNode()->getEventCount(), 1);
        EXPECT_EQ(track->getTempoAtTicks(0.0), c.ok ? 80.0f : 150.0f);
    }
}

TEST(TempoTrackAttributes, RoundTripAndRefusals)
{
    Held<MTempoTrackEvent> track(makeTempoTrack({{0, 120, 0}, {1920, 60, 0}, {3840, 120, 1}}));
    track->setRehearsalTempo(88.0f);
    auto* tree = new FAttributes;
    ASSERT_TRUE(track->saveAttributes(*tree));
    // The target has a tempo of its own, 100 BPM at 0, which loading must replace and not add to:
    // three events are expected, not four.
    Held<MTempoTrackEvent> back(new MTempoTrackEvent(100.0f));
    ASSERT_TRUE(back->loadAttributes(*tree));
    ASSERT_EQ(back->getTempoNode()->getEventCount(), 3);
    EXPECT_NEAR(eventAt(back.track, 2)->getTime(), 4.772588722239782, 1e-12);
    EXPECT_EQ(back->getRehearsalTempo(), 88.0f);
    EXPECT_FALSE(back->getRehearsalMode());
    EXPECT_FALSE(eventAt(back.track, 0)->canRemove());
    tree->release();

    // Keys of one tempo event.
    auto* keys = new FAttributes;
    MTempoEvent event(960.0, 90.0f, 1);
    event.setTime(1.5);
    ASSERT_TRUE(event.saveAttributes(*keys));
    double value = 0.0;
    EXPECT_TRUE(keys->getDouble("TempoSPB", value));
    // The float was stored as a double and comes back without loss, so plain equality holds.
    EXPECT_EQ(float(value), event.getSecondsPerBeat());
    EXPECT_TRUE(keys->getDouble("Time", value));
    EXPECT_EQ(value, 1.5);
    EXPECT_TRUE(keys->getDouble("PPQ", value));
    EXPECT_EQ(value, 960.0);
    EXPECT_EQ(keys->getInt("Func"), 1);
    keys->release();

    // No tempo event, or a damaged one: refused, nothing changes.
    auto* empty = new FAttributes;
    EXPECT_FALSE(back->loadAttributes(*empty));
    empty->release();
    auto* damaged = new FAttributes;
    auto* zero = new MTempoEvent(0.0, 60.0f, 0);
    // Set directly, because no tempo in BPM gives zero seconds per beat; a map with such a value
    // would have an infinite tempo.
    zero->setSecondsPerBeat(0.0f);
    damaged->appendObject("TempoEvent", zero);
    EXPECT_FALSE(back->loadAttributes(*damaged));
    damaged->release();
    zero->release();
    // Still the three events loaded above, after both refusals.
    EXPECT_EQ(back->getTempoNode()->getEventCount(), 3);
}

// --- The host classes and musical times --------------------------------------------------

TEST(MusicalTime, DefaultMapsAndArchiversComeFromTheHostClasses)
{
    TTempoMap* tempo = createDefaultTempoMap();
    ASSERT_NE(tempo, nullptr);
    auto* tempoTrack = dynamic_cast<MTempoTrackEvent*>(tempo->getMapObject());
    ASSERT_NE(tempoTrack, nullptr);
    // The caller holds the only reference, so the release of the interface below ends the track as
    // well.
    EXPECT_EQ(tempoTrack->getRetainCount(), 1);
    EXPECT_EQ(tempo->getTempoAtTicks(0.0), 120.0f);
    EXPECT_EQ(tempoTrack->getTempoNode()->getEventCount(), 1);
    tempo->release();
    TSignatureMap* signature = createDefaultSignatureMap();
    ASSERT_NE(signature, nullptr);
    TBarPosition bar;
    ASSERT_TRUE(signature->getBarPosition(0, bar));
    EXPECT_EQ(bar.numerator, 4);
    EXPECT_EQ(bar.denominator, 4);
    signature->release();
    EXPECT_TRUE(createMapStreamer(tempoMapClassId()));
    EXPECT_TRUE(createMapStreamer(signatureMapClassId()));
}

TEST(MusicalTime, TimesStoreTheirTracksThroughTheArchivers)
{
    auto* tempo = makeTempoTrack({{0, 90, 0}, {960, 180, 0}});
    auto* signature = test::makeSignatureTrack({{0, 3, 4}});
    TTime first(tempo, signature, 1921.0);
    TTime second(tempo, signature, 480.0);
    // Both times hold the tracks through their domain, so the test can give up its own references
    // before anything is written.
    tempo->release();
    signature->release();
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        // Both times go into one archive, and this is what lets the second refer to the tracks
        // stored with the first.
        ASSERT_TRUE(first.write(out));
        ASSERT_TRUE(second.write(out));
    }
    stream.rewind();
    TTime a, b;
    {
        FBinaryArchive in(&stream, false);
        ASSERT_TRUE(a.read(in));
        ASSERT_TRUE(b.read(in));
    }
    ASSERT_TRUE(a.getDomain().isMusical());
    EXPECT_EQ(a.getValue(), 1921.0);
    EXPECT_TRUE(a.getDomain().isSameDomain(b.getDomain())) << "times over one map share it again";
    // 1921 ticks reach past the jump at 960, so both tempos enter: two beats at 90 and a little
    // over two at 180, about 2.0007 seconds. Equal results mean the map came back whole.
    EXPECT_EQ(a.convertInto(gSecondsDomain), first.convertInto(gSecondsDomain));
    TBarPosition bar;
    ASSERT_TRUE(a.getDomain().getSignatureMap()->getBarPosition(1921, bar));
    EXPECT_EQ(bar.numerator, 3);

    auto* tree = new FAttributes;
    ASSERT_TRUE(first.saveAttributes(*tree));
    FAttributes* domain = tree->getAttributes("Domain");
    ASSERT_NE(domain, nullptr);
    // The attributes hold the track object itself and no copy, which is why the time loaded from
    // them below shares the first one's domain.
    EXPECT_EQ(domain->getObject("Tempo Track", "MTempoTrackEvent"), first.getDomain().getTempoMap()->getMapObject());
    TTime loaded;
    ASSERT_TRUE(loaded.loadAttributes(*tree));
    EXPECT_TRUE(loaded.getDomain().isSameDomain(first.getDomain()));
    // A map of the wrong class under "Tempo Track" is refused.
    domain->setObject("Tempo Track", first.getDomain().getSignatureMap()->getMapObject());
    TTime wrong;
    // The signature track is a valid object under the right key, so only a check of its class can
    // refuse it.
    EXPECT_FALSE(wrong.loadAttributes(*tree));
    tree->release();
}

TEST(MusicalTime, AProjectRootsMasterTracksServeItsNodes)
{
    MRoot root(nullptr, "root");
    // The default 120 BPM start is already there. With the jump at 1920, 2400 ticks are 2.0
    // seconds plus one beat at 60.
    ASSERT_TRUE(test::addTempo(root.getTempoTrack(), 1920.0, 60.0f));
    EXPECT_EQ(root.getTempoMap()->ticksToSeconds(2400.0), 3.0);
    EXPECT_TRUE(root.getTempoMap()->hasTempoChanges());
    EXPECT_EQ(root.getTempoTrack()->getNode()->getRoot(), &root);
    // The signature track's node has no maps of its own here: its domain leads to the very map the
    // root gives out.
    EXPECT_EQ(root.getSignatureTrack()->getNode()->getDomain().getSignatureMap(), root.getSignatureMap());
}

}} // namespace
} // namespace lumetra
