/*
 * Checks how TrackParaEffect changes MIDI events and how its parameters are set, automated, stored
 * and read back. The rules for single notes go through apply, which calls applyToEvent directly;
 * routing, copying and dropped events go through processEvent with a listener connected to the
 * output. Parameters have a shown value and a played copy: setting a value moves both, while
 * automation moves only the copy. The storage tests compare exact words, then look at the played
 * copies to prove that reading refreshed them. Setting a target resets its two bounds, so tests
 * set target and bounds together through setBounds.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/effects/tests/BuiltinEffectSupport.h"
#include "model/playback/PParamEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using namespace builtin;

// A host that hears what insert slot 0 tells it about the track parameters.
class TrackHost : public SwitchHost {
public:
    void setTrackParametersActive(bool on) override
    {
        // Keeps only the latest state but counts each call, so a test can tell "told that it is
        // inactive" from "never told".
        active = on;
        ++told;
    }
    bool active = false;
    int told = 0;
};

// What is left of an event after applyToEvent. When kept is false the effect dropped the event,
// and the tests then don't look at the note data.
struct Played {
    bool kept;
    Catcher::Seen seen;
};

// One event through the effect's own algorithm, as it comes out.
Played apply(TrackParaEffect& effect, uint8_t status, uint8_t data1, uint8_t data2, double time = 1.0,
             double length = 0.5, bool live = false)
{
    // The event belongs to this function, which releases it below. The live flag has to be set
    // before applyToEvent, because limits, filters and random offsets are skipped for live notes.
    PMidiEvent* event = note(status, data1, data2, time, length);
    event->setFlag(PMidiEvent::kLiveInputFlag, live);
    const bool kept = effect.applyToEvent(event);
    // The fields are copied out before the release, after which the event may be gone. The slot
    // named end receives getLength here, so tests that use apply compare end with a length such as
    // 0.5 and not with a time.
    Played played{kept, {event->getRawStatus(), event->getData1(), event->getData2(), event->getTime(), event->getLength(), false}};
    event->release();
    return played;
}

void setBounds(PMidiEffectBase& effect, const char* prefix, int32_t target, int32_t min, int32_t max)
{
    const std::string p = prefix;
    // The target goes first because a switch resets both bounds to their start value, which would
    // wipe out bounds set earlier.
    setValue(effect, (p + "Target").c_str(), target);
    // The bounds limit each other: the upper one first when it rises.
    if (max >= effect.getParameterTag((p + "Min").c_str())->getValue()) {
        // For 60..72 after a switch to a note mode both bounds stand at 0. Raising max to 72 first
        // makes room for min; the other way round min would be held at 0.
        setValue(effect, (p + "Max").c_str(), max);
        setValue(effect, (p + "Min").c_str(), min);
    } else {
        // Here max falls below the current min, as for -500..-500 from a start of 0. Min has to go
        // down first, or max would stop at 0.
        setValue(effect, (p + "Min").c_str(), min);
        setValue(effect, (p + "Max").c_str(), max);
    }
}

TEST(TrackParaEffectTest, TransposeVelocityAndLengthChangeNotesAndNoteOffsKeepTheirVelocity)
{
    // The first six columns set the parameters, the next three are the event that goes in, and the
    // last three are what must come out.
    struct Case {
        int32_t transpose, shift, velNum, velDen, lenNum, lenDen;
        uint8_t status, key, velocity;
        uint8_t key2, velocity2;
        double length2;
    };
    // Notes outside 0..127 move by whole octaves until they fit: 127 + 127 = 254 less eleven
    // octaves is 122. Velocity is held to 127 after the shift and before the compression: 100 + 40
    // = 140 becomes 127, and half of that is 63, where halving 140 would give 70. The result is
    // held to 1..127 again, so 100 * 3 / 2 ends at 127.
    const Case cases[] = {
        {-12, 0, 1, 1, 1, 1, 0x90, 5, 100, 5, 100, 0.5},     // -7 raised by an octave
        {24, 0, 1, 1, 1, 1, 0x90, 120, 100, 120, 100, 0.5},  // 144 folded by two octaves
        {-127, 0, 1, 1, 1, 1, 0x90, 0, 100, 5, 100, 0.5},    // the lowest transpose
        {127, 0, 1, 1, 1, 1, 0x90, 127, 100, 122, 100, 0.5}, // the highest: 254 folded
        {12, 0, 1, 1, 1, 1, 0x90, 115, 100, 127, 100, 0.5},  // 127 stays
        {13, 0, 1, 1, 1, 1, 0x90, 115, 100, 116, 100, 0.5},  // 128 folds once
        {3, 0, 1, 1, 1, 1, 0x90, 60, 0, 63, 0, 0.5},         // a note-off keeps velocity 0
        {3, 40, 1, 2, 1, 2, 0x80, 60, 64, 63, 64, 0.5},      // and its release velocity and length
        {0, 40, 1, 1, 1, 1, 0x90, 60, 100, 60, 127, 0.5},
        {0, 40, 1, 2, 1, 1, 0x90, 60, 100, 60, 63, 0.5},     // shifted, then compressed
        {0, -126, 1, 1, 1, 1, 0x90, 60, 127, 60, 1, 0.5},    // never silenced
        {0, 126, 1, 1, 1, 1, 0x90, 60, 1, 60, 127, 0.5},
        {0, 0, 1, 200, 1, 1, 0x90, 60, 100, 60, 1, 0.5},     // compressed to nothing: 1
        {0, 0, 3, 2, 3, 4, 0x90, 60, 100, 60, 127, 0.375},
        {0, 0, 1, 1, 2, 1, 0x90, 60, 90, 60, 90, 1.0},
    };
    for (const Case& c : cases) {
        TrackParaEffect effect;
        setValue(effect, "transpose", c.transpose);
        setValue(effect, "velocityShift", c.shift);
        // setValue takes one number, so a fraction is set through its own type, numerator and
        // denominator in one call. The cast is unchecked and relies on these two names being
        // URationalValue parameters.
        static_cast<URationalValue*>(effect.getParameterTag("velocityCompression"))->changeFraction(c.velNum, c.velDen);
        static_cast<URationalValue*>(effect.getParameterTag("lengthCompression"))->changeFraction(c.lenNum, c.lenDen);
        const Played out = apply(effect, c.status, c.key, c.velocity);
        const std::string at = "transpose " + std::to_string(c.transpose) + " key " + std::to_string(c.key);
        EXPECT_TRUE(out.kept) << at;
        EXPECT_EQ(out.seen.status, c.status) << at;
        EXPECT_EQ(out.seen.data1, c.key2) << at;
        EXPECT_EQ(out.seen.data2, c.velocity2) << at;
        EXPECT_DOUBLE_EQ(out.seen.end, c.length2) << at;
    }
}

TEST(TrackParaEffectTest, DelayMovesEveryMidiEventAndValuesStayInTheirRanges)
{
    TrackParaEffect effect;
    // The delay is in milliseconds and event times are in seconds, so 20 moves an event from 2.0
    // to 2.020.
    setValue(effect, "delay", 20);
    for (uint8_t status : {0x90, 0x80, 0xB0, 0xE0, 0xC0}) {
        const Played out = apply(effect, status, 7, 64, 2.0);
        EXPECT_TRUE(out.kept);
        EXPECT_NEAR(out.seen.time, 2.020, 1e-12) << int(status);
        EXPECT_EQ(out.seen.data1, 7) << "only notes are transposed";
    }
    struct Bound {
        const char* name;
        int32_t min, max;
    };
    // These are the limits as the parameter itself enforces them. Loading has to respect the same
    // ones, which the test of stored numbers checks separately.
    for (const Bound& b : {Bound{"transpose", -127, 127}, Bound{"velocityShift", -126, 126}, Bound{"delay", -50, 50},
                           Bound{"channelizer", -1, 15}, Bound{"random1Target", 0, 4}, Bound{"range2Target", 0, 4},
                           Bound{"scale", 0, 21}}) {
        UValue* value = effect.getParameterTag(b.name);
        ASSERT_NE(value, nullptr) << b.name;
        // Six probes a row: one below, at and one above the lower limit, then the same around the
        // upper. For transpose, -128 gives -127 and 128 gives 127, so a value past the end is held
        // there and neither refused nor wrapped.
        for (const auto& [set, expected] : {std::pair{b.min - 1, b.min}, std::pair{b.min, b.min},
                                            std::pair{b.min + 1, b.min + 1}, std::pair{b.max - 1, b.max - 1},
                                            std::pair{b.max, b.max}, std::pair{b.max + 1, b.max}}) {
            value->changeValue(set);
            EXPECT_EQ(value->getValue(), expected) << b.name << " set to " << set;
        }
        // Scale rests at 21, since 0 is a real scale that moves notes. The other rows go back to
        // 0.
        value->changeValue(b.name == std::string("scale") ? 21 : 0);
    }
    setValue(effect, "delay", -50);
    EXPECT_NEAR(apply(effect, 0x90, 60, 100, 2.0).seen.time, 1.950, 1e-12);
}

TEST(TrackParaEffectTest, RangesLimitAndFilterNotesAndVelocities)
{
    // Modes 1 and 2 look at the velocity and 3 and 4 at the key; 1 and 3 move a value into the
    // bounds, while 2 and 4 drop the note. Both bounds are inclusive. The last two columns count
    // only when kept is true.
    struct Case {
        int32_t mode, min, max;
        uint8_t key, velocity;
        bool kept;
        uint8_t key2, velocity2;
    };
    // With 60..72 in mode 3, key 40 climbs two octaves to 64 and 73 falls one to 61. Key 85 falls
    // to 73, which is still too high, and takes the middle, (60 + 72) / 2 = 66. Velocities are
    // simply held: 30 becomes 64 and 120 becomes 100.
    const Case cases[] = {
        {4, 60, 72, 59, 100, false, 0, 0}, {4, 60, 72, 60, 100, true, 60, 100}, {4, 60, 72, 72, 100, true, 72, 100},
        {4, 60, 72, 73, 100, false, 0, 0},
        {3, 60, 72, 85, 100, true, 66, 100}, // 73 still above: the middle
        {3, 60, 72, 73, 100, true, 61, 100}, {3, 60, 72, 40, 100, true, 64, 100}, {3, 60, 72, 59, 100, true, 71, 100},
        {3, 60, 72, 60, 100, true, 60, 100}, {3, 60, 72, 72, 100, true, 72, 100},
        {3, 0, 0, 100, 100, true, 0, 100}, // the bounds a switch to a note mode starts with
        {1, 64, 100, 60, 30, true, 60, 64}, {1, 64, 100, 60, 120, true, 60, 100}, {1, 64, 100, 60, 63, true, 60, 64},
        {1, 64, 100, 60, 64, true, 60, 64}, {1, 64, 100, 60, 100, true, 60, 100}, {1, 64, 100, 60, 101, true, 60, 100},
        {2, 64, 100, 60, 63, false, 0, 0},  {2, 64, 100, 60, 64, true, 60, 64},   {2, 64, 100, 60, 100, true, 60, 100},
        {2, 64, 100, 60, 101, false, 0, 0},
        // A note-off (velocity 0) passes the velocity modes as it came.
        {1, 64, 100, 60, 0, true, 60, 0}, {2, 64, 100, 60, 0, true, 60, 0},
    };
    for (const Case& c : cases) {
        TrackParaEffect effect;
        setBounds(effect, "range1", c.mode, c.min, c.max);
        // Stops the test if the bounds did not arrive as asked, for example because they limited
        // each other; the results below would then say nothing about the mode.
        ASSERT_EQ(effect.getParameterTag("range1Min")->getValue(), c.min);
        ASSERT_EQ(effect.getParameterTag("range1Max")->getValue(), c.max);
        const Played out = apply(effect, 0x90, c.key, c.velocity);
        const std::string at = "mode " + std::to_string(c.mode) + " key " + std::to_string(c.key) + " velocity " +
                               std::to_string(c.velocity);
        EXPECT_EQ(out.kept, c.kept) << at;
        if (c.kept) {
            EXPECT_EQ(out.seen.data1, c.key2) << at;
            EXPECT_EQ(out.seen.data2, c.velocity2) << at;
        }
        // Range 2 works alike after range 1.
        TrackParaEffect second;
        setBounds(second, "range2", c.mode, c.min, c.max);
        EXPECT_EQ(apply(second, 0x90, c.key, c.velocity).kept, c.kept) << at;
        // A note from a MIDI input is neither limited nor filtered.
        const Played live = apply(effect, 0x90, c.key, c.velocity, 1.0, 0.5, true);
        EXPECT_TRUE(live.kept) << at;
        EXPECT_EQ(live.seen.data1, c.key) << at;
    }
}

TEST(TrackParaEffectTest, SwitchingATargetGivesItsBoundsTheirRangeAndStartValue)
{
    struct Case {
        const char* prefix;
        int32_t target, min, max, start;
    };
    // The span follows the target. Random targets 1 and 4 work in milliseconds and get -500..500,
    // while 2 and 3 get -100..100. Note modes get 0..127, velocity modes 1..127 with a start of 1,
    // as velocity 0 would mean a note-off. Target 0 has the same span as targets 2 and 3 for a
    // random, and as modes 1 and 2 for a range.
    const Case cases[] = {{"random1", 1, -500, 500, 0}, {"random1", 4, -500, 500, 0}, {"random2", 2, -100, 100, 0},
                          {"random2", 3, -100, 100, 0}, {"random1", 0, -100, 100, 0}, {"range1", 3, 0, 127, 0},
                          {"range2", 4, 0, 127, 0},     {"range1", 1, 1, 127, 1},     {"range2", 2, 1, 127, 1},
                          {"range1", 0, 1, 127, 1}};
    for (const Case& c : cases) {
        TrackParaEffect effect;
        const std::string p = c.prefix;
        // Away from the start first, so that the switch shows.
        setBounds(effect, c.prefix, c.target == 1 ? 2 : 1, 20, 40);
        // The switch throws away 20..40 and puts both bounds on the start value, so for a moment
        // the range is a single point.
        setValue(effect, (p + "Target").c_str(), c.target);
        UValue* min = effect.getParameterTag((p + "Min").c_str());
        UValue* max = effect.getParameterTag((p + "Max").c_str());
        const std::string at = p + " " + std::to_string(c.target);
        EXPECT_EQ(min->getValue(), c.start) << at;
        EXPECT_EQ(max->getValue(), c.start) << at;
        // The cross-limits: the lower bound's top is the upper's value and the other way round.
        EXPECT_EQ(min->getMin(), c.min) << at;
        EXPECT_EQ(min->getMax(), c.start) << at;
        EXPECT_EQ(max->getMin(), c.start) << at;
        EXPECT_EQ(max->getMax(), c.max) << at;
        EXPECT_EQ(std::string(min->getClassName()), "UValueProxy");
        // The bound is a proxy whose inner value is exchanged with the target, so a pointer to the
        // proxy stays usable across a switch. The rfind call asks whether the prefix begins with
        // "range"; only its note modes, 3 and 4, get a PMidiNoteValue.
        EXPECT_EQ(dynamic_cast<PMidiNoteValue*>(static_cast<UValueProxy*>(min)->getTarget()) != nullptr,
                  p.rfind("range", 0) == 0 && c.target >= 3)
            << at << ": notes are shown by name";
        // The bounds reach their range's ends and go no further.
        max->changeValue(c.max + 1);
        EXPECT_EQ(max->getValue(), c.max) << at;
        min->changeValue(c.min - 1);
        EXPECT_EQ(min->getValue(), c.min) << at;
        // This works only because max was raised to c.max just above. Before that, the top of min
        // was still the start value.
        min->changeValue(c.max);
        EXPECT_EQ(min->getValue(), c.max) << at << ": the lower bound reaches the upper";
    }
}

// Draws many offsets and compares the extremes with the bounds, so both a value outside and an end
// that is never reached fail. The closing check works the spread by hand for the five values from
// -2 to 2: r = 32767 gives 163835 / 32768 = 4 in whole numbers, hence 2 and not 3.
TEST(TrackParaEffectTest, RandomOffsetsStayInsideTheirBoundsAndReachBothEnds)
{
    struct Case {
        int32_t target, min, max;
    };
    for (const Case& c : {Case{1, -2, 2}, Case{2, -3, 3}, Case{3, -5, 5}, Case{4, 0, 3}, Case{1, -500, -500},
                          Case{1, 500, 500}}) {
        TrackParaEffect effect;
        // A fixed seed makes the draws repeatable. Without it, reaching both ends within 4000
        // draws would be very likely but not certain.
        effect.seedRandom(7);
        setBounds(effect, "random1", c.target, c.min, c.max);
        // Both start values lie outside the widest bounds, -500..500, so the first draw replaces
        // them.
        int32_t lowest = 1000;
        int32_t highest = -1000;
        for (int i = 0; i < 4000; ++i) {
            const Played out = apply(effect, 0x90, 60, 60, 2.0, 0.5);
            int32_t offset = 0;
            switch (c.target) {
            // Time and length offsets come back as seconds in floating point. Rounding restores
            // the whole millisecond; plain truncation could turn 1.9999 into 1. Key and velocity
            // start at 60, far enough from their limits that nothing is held or folded.
            case 1: offset = int32_t(std::lround((out.seen.time - 2.0) * 1000.0)); break;
            case 2: offset = out.seen.data1 - 60; break;
            case 3: offset = out.seen.data2 - 60; break;
            default: offset = int32_t(std::lround((out.seen.end - 0.5) * 1000.0)); break;
            }
            lowest = std::min(lowest, offset);
            highest = std::max(highest, offset);
        }
        EXPECT_EQ(lowest, c.min) << "target " << c.target;
        EXPECT_EQ(highest, c.max) << "target " << c.target << ": never max + 1";
    }
    // The edges of the generator itself: 0 and 32767 land on min and max.
    for (int32_t r : {0, PEffectRandom::kMaximum})
        EXPECT_EQ(-2 + int32_t((int64_t(r) * 5) / (int64_t(PEffectRandom::kMaximum) + 1)), r == 0 ? -2 : 2);
}

TEST(TrackParaEffectTest, RandomLimitsAndWhatALiveOrEndingNoteKeeps)
{
    TrackParaEffect effect;
    // With both bounds equal the random offset is a constant, here -500 ms, so exact results can
    // be expected: 0.3 - 0.5 is below 0 and becomes 0.2.
    setBounds(effect, "random1", 4, -500, -500);
    EXPECT_DOUBLE_EQ(apply(effect, 0x90, 60, 60, 1.0, 0.3).seen.end, 0.2) << "a length at or below 0 becomes 0.2";
    EXPECT_DOUBLE_EQ(apply(effect, 0x90, 60, 60, 1.0, 0.5).seen.end, 0.2);
    // Only a length at or below 0 is replaced. A remainder of one millisecond is short but
    // positive, and it stays.
    EXPECT_NEAR(apply(effect, 0x90, 60, 60, 1.0, 0.501).seen.end, 0.001, 1e-9);
    // A random offset holds the key at the limit and does not fold it by octaves as transpose
    // does: 60 + 100 = 160 gives 127, where folding would give 124. The lower limit is 1, not 0.
    setBounds(effect, "random1", 2, 100, 100);
    EXPECT_EQ(apply(effect, 0x90, 60, 60).seen.data1, 127);
    setBounds(effect, "random1", 2, -100, -100);
    EXPECT_EQ(apply(effect, 0x90, 60, 60).seen.data1, 1);
    setBounds(effect, "random2", 3, -100, -100);
    EXPECT_EQ(apply(effect, 0x90, 60, 60).seen.data2, 1);
    EXPECT_EQ(apply(effect, 0x90, 60, 0).seen.data2, 0) << "a note-off is not sounded by a random velocity";
    setValue(effect, "transpose", 2);
    // Both random modifiers are still set to -100 here. The live note gets only the transpose, 60
    // + 2 = 62, and keeps its velocity of 60.
    const Played live = apply(effect, 0x90, 60, 60, 1.0, 0.5, true);
    EXPECT_EQ(live.seen.data1, 62) << "transposed but not randomised";
    EXPECT_EQ(live.seen.data2, 60);
}

TEST(TrackParaEffectTest, AScaleMovesNotesOntoItAndKeepsThemInsideTheNoteRange)
{
    struct Case {
        int32_t scale, key;
        uint8_t note, expected;
    };
    // Columns are scale, root, note in and note out. A note off the scale moves to a neighbour on
    // it, as 61 to 62. If that leaves 0..127 it comes back by an octave: -2 + 12 = 10 and 128 - 12
    // = 116. Scale 21 leaves even 61 alone.
    const Case cases[] = {{0, 0, 61, 62},  {0, 0, 60, 60}, {0, 2, 63, 64}, {21, 0, 61, 61},
                          {4, 1, 0, 10},   // Pentatonic on C#: 0 would go to -2
                          {0, 1, 127, 116}, // 128 on the scale, an octave down
                          {0, 0, 127, 127}};
    for (const Case& c : cases) {
        TrackParaEffect effect;
        setValue(effect, "scale", c.scale);
        setValue(effect, "scaleNote", c.key);
        EXPECT_EQ(effect.getRealTimeScale(), c.scale);
        EXPECT_EQ(apply(effect, 0x90, c.note, 90).seen.data1, c.expected) << c.scale << " " << int(c.note);
        EXPECT_EQ(effect.getParameterTag("scale")->getValue(), c.scale) << "the shown scale stays";
    }
}

TEST(TrackParaEffectTest, ASendDropsProgramChangesAndSendsTheRestInItsChannel)
{
    SwitchHost host;
    // The low half of a status byte is the channel, counted from 0. With 9 in place, 0xB0 leaves
    // as 0xB9 and 0x90 as 0x99.
    host.channels[1] = 9;
    Catcher ear;
    auto* send = bound<TrackParaEffect>(host, ear, 1, true);
    setValue(*send, "transpose", 1);
    for (uint8_t status : {0xC0, 0xB0, 0x90}) {
        // processEvent only borrows the event. The caller keeps its reference and releases it
        // whether or not the event was sent on.
        PMidiEvent* event = note(status, 60, 100);
        EXPECT_EQ(send->processEvent(event), status != 0xC0) << int(status);
        event->release();
    }
    ASSERT_EQ(ear.seen.size(), 2u);
    EXPECT_EQ(ear.seen[0].status, 0xB9);
    EXPECT_EQ(ear.seen[1].status, 0x99);
    EXPECT_EQ(ear.seen[1].data1, 61);
    dispose(send, ear);
    ear.seen.clear();
    // An insert passes the program change; a filtered note is not sent.
    auto* insert = bound<TrackParaEffect>(host, ear, 2);
    setBounds(*insert, "range1", 4, 60, 72);
    PMidiEvent* program = note(0xC0, 3, 0);
    EXPECT_TRUE(insert->processEvent(program));
    PMidiEvent* filtered = note(0x90, 80, 100);
    EXPECT_FALSE(insert->processEvent(filtered));
    // Only the program change arrived. Its status is still 0xC0, so the insert did not move it to
    // another channel as the send does.
    ASSERT_EQ(ear.seen.size(), 1u);
    EXPECT_EQ(ear.seen[0].status, 0xC0);
    EXPECT_EQ(filtered->getData1(), 80) << "the lent event is not changed";
    program->release();
    filtered->release();
    ear.disconnectAll();
    // The assignment inside the call keeps the pointer, so that the new event can still be
    // released on the next line.
    EXPECT_FALSE(insert->processEvent(program = note(0x90, 60, 100))) << "nothing is connected";
    program->release();
    insert->release();
}

// What an output hands on, by identity.
class Identity : public PMidiInput, public PMidiInputHandler {
public:
    // The object is both the input and its own handler, so whatever is sent to it lands in
    // handleMidiEvent below.
    Identity() : PMidiInput(nullptr, "Identity") { setHandler(this); }
    // Stores the bare address and takes no reference. A copy may be gone once the call returns, so
    // the entries are good for comparing and not for reading.
    void handleMidiEvent(int32_t, PMidiEvent* event) override { seen.push_back(event); }
    std::vector<const PMidiEvent*> seen;
};

TEST(TrackParaEffectTest, ANeutralSlotLendsTheEventOnAndAChangedOneSendsACopy)
{
    SwitchHost host;
    // Made with new because its life ends through release, not through a destructor call at the
    // end of the scope.
    auto* effect = new TrackParaEffect(TrackParaEffect::kName, &host, 0, true, false);
    Identity ear;
    effect->getEffectOutput()->connect(&ear);
    PMidiEvent* played = note(0x90, 60, 100);
    ASSERT_TRUE(effect->processEvent(played));
    // Automation alone moves the played copies off neutral.
    PParamEvent automated;
    automated.setTag(PMidiEffectBase::makeTag(false, 0, 0));
    automated.setValue(1.0f);
    effect->applyParamEvent(automated);
    // The shown transpose is still 0 at this point. Neutrality is judged by the played copies,
    // which automation has just moved.
    EXPECT_FALSE(effect->playsNeutral());
    ASSERT_TRUE(effect->processEvent(played));
    ASSERT_EQ(ear.seen.size(), 2u);
    // The played event is held until after both comparisons. Had it been released, its address
    // could be used again and the check for a copy could not be relied on.
    EXPECT_EQ(ear.seen[0], played) << "neutral: the event itself";
    EXPECT_NE(ear.seen[1], played) << "changed: a copy";
    EXPECT_EQ(played->getData1(), 60);
    played->release();
    ear.disconnectAll();
    effect->release();
}

TEST(TrackParaEffectTest, SlotZeroRegistersFourteenIdsAndTellsItsChannelWhetherItIsActive)
{
    struct Case {
        bool isSend;
        int32_t index;
        std::vector<int32_t> ids;
        const char* transposeName;
    };
    // The order is the parameter's position in a tag, and it does not follow the ids: position 8
    // is 10012, with its bounds 10010 and 10011 after it. Moving an entry would make automation
    // recorded by position reach another parameter. The ids 10002 and 10003 do not occur.
    const std::vector<int32_t> common = {10000, 10001, 10006, 10004, 10005, 10009, 10007,
                                         10008, 10012, 10010, 10011, 10015, 10013, 10014};
    std::vector<int32_t> insert = common;
    // Slot 0 of the inserts stops after fourteen entries; other slots go on to seventeen, and a
    // send has one more.
    insert.insert(insert.end(), {10016, 10017, 10018});
    std::vector<int32_t> send = insert;
    send.push_back(10019);
    for (const Case& c : {Case{false, 0, common, "Transpose"}, Case{false, 1, insert, "Transpose Ins 1"},
                          Case{true, 0, send, "Transpose Snd 1"}}) {
        TrackHost host;
        TrackParaEffect effect(TrackParaEffect::kName, &host, c.index, !c.isSend, c.isSend);
        effect.bind(&host, c.index, !c.isSend, c.isSend);
        std::vector<int32_t> positions;
        for (int32_t p = 0; p < effect.countEffectParameters(); ++p)
            positions.push_back(effect.localIdForTag(PMidiEffectBase::makeTag(c.isSend, c.index, p)));
        EXPECT_EQ(positions, c.ids) << c.transposeName;
        CmStr name;
        ASSERT_TRUE(effect.getParameterName(PMidiEffectBase::makeTag(c.isSend, c.index, 0), name));
        EXPECT_STREQ(name.text(), c.transposeName);
        EXPECT_FALSE(effect.getParameterName(10002, name)) << "compression has no name";
        EXPECT_EQ(effect.testCondition("isSend"), c.isSend);
        setValue(effect, "transpose", 1);
        // The condition reads as (c.isSend || c.index != 0) ? 0 : 1, so just the insert at index 0
        // tells the host, and exactly once for one change.
        EXPECT_EQ(host.told, c.isSend || c.index != 0 ? 0 : 1) << "only slot 0 speaks for the channel";
    }
    // Each parameter away from neutral makes slot 0 active; the root note and channel don't.
    struct Neutral {
        const char* name;
        int32_t away, neutral;
        bool counts;
    };
    TrackHost host;
    TrackParaEffect effect(TrackParaEffect::kName, &host, 0, true, false);
    // Scale is the odd one, with 21 as neutral. The last two rows only refine something else, so
    // changing them alone leaves the effect inactive.
    for (const Neutral& n : {Neutral{"transpose", -1, 0, true}, Neutral{"velocityShift", 1, 0, true},
                             Neutral{"delay", 1, 0, true}, Neutral{"scale", 20, 21, true},
                             Neutral{"random1Target", 1, 0, true}, Neutral{"random2Target", 4, 0, true},
                             Neutral{"range1Target", 2, 0, true}, Neutral{"range2Target", 3, 0, true},
                             Neutral{"scaleNote", 5, 0, false}, Neutral{"channelizer", 3, 0, false}}) {
        setValue(effect, n.name, n.away);
        EXPECT_EQ(effect.isActive(), n.counts) << n.name;
        EXPECT_EQ(host.active, n.counts) << n.name;
        // Going back to neutral before the next row means that each parameter is judged alone.
        setValue(effect, n.name, n.neutral);
        EXPECT_FALSE(effect.isActive()) << n.name;
    }
    for (const char* name : {"lengthCompression", "velocityCompression"}) {
        auto* fraction = static_cast<URationalValue*>(effect.getParameterTag(name));
        // No call besides changeFraction is made, so the change itself has to reach the host for
        // this to hold.
        fraction->changeFraction(2, 1);
        EXPECT_TRUE(host.active) << name;
        fraction->changeFraction(1, 1);
        EXPECT_FALSE(host.active) << name;
    }
}

TEST(TrackParaEffectTest, AutomationPlaysIntoTheCopiesAndLeavesTheShownValues)
{
    TrackHost host;
    TrackParaEffect effect(TrackParaEffect::kName, &host, 1, true, false);
    // Builds the tag for insert slot 1 and a position in its parameter list. The value runs from 0
    // to 1 over the parameter's range: for transpose 0 is -127, 0.5 is 0 and 1 is 127.
    auto automate = [&](int32_t position, float value) {
        PParamEvent event;
        event.setTag(PMidiEffectBase::makeTag(false, 1, position));
        event.setValue(value);
        return effect.applyParamEvent(event);
    };
    EXPECT_TRUE(automate(0, 1.0f));
    EXPECT_EQ(effect.getRealTimeTranspose(), 127);
    EXPECT_EQ(effect.getParameterTag("transpose")->getValue(), 0);
    EXPECT_TRUE(automate(0, 0.0f));
    EXPECT_EQ(effect.getRealTimeTranspose(), -127);
    EXPECT_TRUE(automate(16, 1.0f));
    EXPECT_EQ(effect.getRealTimeDelay(), 50);
    EXPECT_EQ(apply(effect, 0x90, 60, 100, 1.0).seen.time, 1.05);
    // Range 1 to "Note Filter" 60..72 by automation alone.
    EXPECT_TRUE(automate(8, 1.0f));
    EXPECT_TRUE(automate(10, 72.0f / 127.0f));
    EXPECT_TRUE(automate(9, 60.0f / 127.0f));
    // Transpose was left at -127 by the check above. Half way is 0, so keys 59 and 60 reach the
    // filter unmoved, on either side of its lower bound.
    EXPECT_TRUE(automate(0, 0.5f));
    EXPECT_FALSE(apply(effect, 0x90, 59, 100).kept);
    EXPECT_TRUE(apply(effect, 0x90, 60, 100).kept);
    EXPECT_EQ(effect.getParameterTag("range1Target")->getValue(), 0) << "the shown mode stays";
    // Another slot's tag and a position past the list change nothing.
    PParamEvent other;
    other.setTag(PMidiEffectBase::makeTag(false, 2, 0));
    other.setValue(1.0f);
    effect.applyParamEvent(other);
    EXPECT_EQ(effect.getRealTimeTranspose(), 0);
    // Insert slot 1 lists seventeen parameters, positions 0 to 16, so 17 is the first one past the
    // end.
    automate(17, 1.0f);
    EXPECT_EQ(effect.getRealTimeTranspose(), 0);
}

TEST(TrackParaEffectTest, FractionsPackAsStored)
{
    struct Case {
        int32_t numerator, denominator, packed;
    };
    // The numerator sits above the low 16 bits and the denominator in them, so 3/4 is 196612. One
    // whole is the exception and packs as plain 1.
    for (const Case& c : {Case{1, 1, 1}, Case{3, 4, 3 * 65536 + 4}, Case{1, 2, 65536 + 2}, Case{2, 1, 2 * 65536 + 1}})
        EXPECT_EQ(TrackParaEffect::packFraction(c.numerator, c.denominator), c.packed);
    struct Read {
        int32_t packed, numerator, denominator;
    };
    // A number with nothing above the low 16 bits is read in two ways: up to 4095 it means one
    // part in that many, so 2 is 1/2, and from 4096 on the numerator is 0. Reading accepts more
    // forms than packing writes, as 1/2 packs to 65538.
    for (const Read& r : {Read{1, 1, 1}, Read{2, 1, 2}, Read{4095, 1, 4095}, Read{4096, 0, 4096},
                          Read{4097, 0, 4097}, Read{3 * 65536 + 4, 3, 4}, Read{65536 + 0x7FFF, 1, 0x7FFF}}) {
        int32_t numerator = 0;
        int32_t denominator = 0;
        TrackParaEffect::unpackFraction(r.packed, numerator, denominator);
        EXPECT_EQ(numerator, r.numerator) << r.packed;
        EXPECT_EQ(denominator, r.denominator) << r.packed;
    }
}

// Written and read as an object record, so that the class version travels with it.
TrackParaEffect* rereadRecord(TrackParaEffect& effect, std::vector<uint8_t>* bytes = nullptr)
{
    static FClassAllowList allowed{"TrackParaEffect", "PEventReader", "PDuplicator"};
    FMemoryStream stream;
    {
        // The writer has its own scope and is closed before the buffer is copied or rewound, so
        // all it writes is in the stream by then.
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(&effect, false));
    }
    if (bytes)
        bytes->assign(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    // The archive gets a pointer to the list, which is static and therefore outlives it.
    archive.setClassFilter(&allowed);
    // Null if the record could not be read as this class. Otherwise the caller owns the object and
    // has to release it.
    return dynamic_cast<TrackParaEffect*>(archive.readObject("TrackParaEffect", false));
}

void setStoredValues(TrackParaEffect& effect)
{
    // Two tests spell these numbers out again, one as packed words and one as attributes, so a
    // change here has to be made there too. Velocity compression is left at 1/1 on purpose of the
    // expected word 1.
    setValue(effect, "transpose", -12);
    setValue(effect, "velocityShift", 126);
    setValue(effect, "delay", 20);
    static_cast<URationalValue*>(effect.getParameterTag("lengthCompression"))->changeFraction(3, 4);
    setValue(effect, "channelizer", 15);
    setBounds(effect, "random1", 1, -500, 500);
    setBounds(effect, "random2", 3, -7, 9);
    setBounds(effect, "range1", 1, 64, 100);
    setBounds(effect, "range2", 3, 60, 72);
    setValue(effect, "scale", 4);
    setValue(effect, "scaleNote", 11);
}

TEST(TrackParaEffectTest, StoresTwentyWordsAndReadsThemBackIntoTheCopies)
{
    TrackParaEffect effect;
    setStoredValues(effect);
    // Word order: transpose, velocity shift, delay, length and velocity fractions, channelizer,
    // the four targets, then the min and max pairs of both randoms and both ranges, and last scale
    // and root. The targets come before the bounds whose span they decide.
    EXPECT_EQ(ownBytes(effect), bigEndian({-12, 126, 20, 3 * 65536 + 4, 1, 15, 1, 3, 1, 3, -500, 500, -7, 9, 64, 100,
                                           60, 72, 4, 11}));
    TrackParaEffect* copy = rereadRecord(effect);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ownBytes(*copy), ownBytes(effect));
    EXPECT_EQ(copy->getRealTimeTranspose(), -12);
    EXPECT_EQ(copy->getRealTimeDelay(), 20);
    EXPECT_EQ(copy->getRealTimeScale(), 4);
    // The read values play: 80 shifted to 127, moved by -7..9, limited to 100 by range 1;
    // range 2 holds notes to 60..72.
    const Played out = apply(*copy, 0x90, 97, 80);
    // Exact in spite of the random velocity: 80 + 126 is held to 127, the draw leaves at least 127
    // - 7 = 120, and the range brings anything above 100 down to 100.
    EXPECT_EQ(out.seen.data2, 100);
    EXPECT_GE(out.seen.data1, 60);
    EXPECT_LE(out.seen.data1, 72);
    EXPECT_TRUE(copy->isActive());
    copy->release();
}

TEST(TrackParaEffectTest, AVersionZeroRecordKeepsScaleAndRootAndStoredNumbersAreBounded)
{
    // Read outside an object record the stored version is 0: eighteen words, no scale or root.
    auto readWords = [](TrackParaEffect& effect, std::initializer_list<int32_t> words) {
        // The base class's bytes have to come first, since read takes in the whole object and not
        // just this class's words.
        std::vector<uint8_t> bytes = baseBytes(effect);
        const std::vector<uint8_t> tail = bigEndian(words);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        FMemoryStream stream;
        stream.write(bytes.data(), int64_t(bytes.size()));
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        return effect.read(archive);
    };
    TrackParaEffect old;
    setValue(old, "scale", 3);
    setValue(old, "scaleNote", 2);
    ASSERT_TRUE(readWords(old, {5, 6, 7, 2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    // The fraction stored as plain 2 is written back as 65536 + 2: both mean 1/2, but saving uses
    // the full form. The closing 3 and 2 are the scale and root set before reading.
    EXPECT_EQ(ownBytes(old), bigEndian({5, 6, 7, 65536 + 2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 3, 2}))
        << "the scale and root stay as they were";
    EXPECT_FALSE(readWords(old, {5, 6, 7, 2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1})) << "a word short";
    // Each stored number is held to its value's range: at the limit, one past it either way.
    TrackParaEffect wide;
    // Targets are held first, and their spans then hold the bounds: random 1 has 5, becomes 4 and
    // so allows -500..500, while random 2 has -1, becomes 0 and allows -100..100. The packed
    // fractions 0 and -65536 both end as 1/1.
    ASSERT_TRUE(readWords(wide, {128, -127, 51, 0, -65536, 16, 5, -1, 4, 5, -501, 501, -101, 101, 0, 128, -1, 128}));
    EXPECT_EQ(ownBytes(wide), bigEndian({127, -126, 50, 1, 1, 15, 4, 0, 4, 4, -500, 500, -100, 100, 0, 127, 0, 127,
                                         21, 0}));
    TrackParaEffect inside;
    // Values exactly at a limit have to come through unchanged. The randoms swap spans compared
    // with the case above: target 0 gives -100..100 and target 4 gives -500..500.
    ASSERT_TRUE(readWords(inside, {127, 126, -50, 4095, 4096 * 65536 + 3, -1, 0, 4, 1, 3, -100, 100, -500, 500, 1,
                                   127, 0, 127}));
    EXPECT_EQ(ownBytes(inside), bigEndian({127, 126, -50, 65536 + 4095, 4096 * 65536 + 3, -1, 0, 4, 1, 3, -100, 100,
                                           -500, 500, 1, 127, 0, 127, 21, 0}));
}

TEST(TrackParaEffectTest, TheAttributeFormKeepsEveryValueAndBoundsWhatItReads)
{
    TrackParaEffect effect;
    setStoredValues(effect);
    FAttributes attributes;
    ASSERT_TRUE(effect.saveAttributes(attributes));
    for (const char* member : {"Transpose", "Velocity Shift", "Delay", "Length Compression", "Velocity Compression",
                               "Channelizer", "Scale", "Scale Note"}) {
        // Only the presence of each member is checked here. The values are compared as a whole
        // after loading, through ownBytes.
        UIntValue probe(-1000, 1000);
        EXPECT_TRUE(attributes.restoreMember(member, &probe)) << member;
    }
    int32_t number = 0;
    for (const auto& [name, expected] : {std::pair{"Random1", 1}, std::pair{"Random2", 3}, std::pair{"Range1", 1},
                                         std::pair{"Range2", 3}, std::pair{"Random1Min", -500},
                                         std::pair{"Random1Max", 500}, std::pair{"Random2Min", -7},
                                         std::pair{"Random2Max", 9}, std::pair{"Range1Min", 64},
                                         std::pair{"Range1Max", 100}, std::pair{"Range2Min", 60},
                                         std::pair{"Range2Max", 72}}) {
        ASSERT_TRUE(attributes.getInt32(name, number)) << name;
        EXPECT_EQ(number, expected) << name;
    }
    TrackParaEffect copy;
    ASSERT_TRUE(copy.loadAttributes(attributes));
    EXPECT_EQ(ownBytes(copy), ownBytes(effect));
    EXPECT_EQ(copy.getRealTimeTranspose(), -12) << "loading refreshes the played copies";
    EXPECT_EQ(copy.getRealTimeScale(), 4);
    // Stored numbers past the ranges come back inside them.
    FAttributes wide;
    // Starts from a complete, valid set and spoils three entries, so a failure can only come from
    // those. Random 1 has target 1, hence the limits of -500 and 500.
    ASSERT_TRUE(effect.saveAttributes(wide));
    wide.setInt("Random1Min", -501);
    wide.setInt("Random1Max", 501);
    wide.setInt("Range1", 5);
    TrackParaEffect bounded;
    ASSERT_TRUE(bounded.loadAttributes(wide));
    EXPECT_EQ(bounded.getParameterTag("random1Min")->getValue(), -500);
    EXPECT_EQ(bounded.getParameterTag("random1Max")->getValue(), 500);
    EXPECT_EQ(bounded.getParameterTag("range1Target")->getValue(), 4);
}

TEST(TrackParaEffectTest, AnOldTrackRecordFillsTheParameters)
{
    struct Case {
        int8_t code;
        int32_t numerator, denominator;
    };
    // A code counts quarters but skips 4/4, which code 0 already means: 3 is 3/4, 4 is 5/4 and 7
    // is 8/4. The fraction is not reduced to 2/1, and a negative code counts as 1/1.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 4}, Case{3, 3, 4}, Case{4, 5, 4}, Case{7, 8, 4}, Case{-1, 1, 1}}) {
        std::array<uint8_t, TrackParaEffect::kLegacyRecordSize> record{};
        // The old record holds signed numbers in single bytes, so -12 is stored as 244 and has to
        // be read back with its sign.
        record[51] = uint8_t(-12);
        record[44] = 20;
        record[42] = uint8_t(c.code);
        record[45] = uint8_t(c.code);
        for (size_t at : {176u, 180u, 184u, 188u})
            record[at] = uint8_t(-1);
        TrackHost host;
        TrackParaEffect effect(TrackParaEffect::kName, &host, 0, true, false);
        ASSERT_TRUE(effect.importLegacyTrackParameters(record.data(), record.size()));
        auto* length = static_cast<URationalValue*>(effect.getParameterTag("lengthCompression"));
        EXPECT_EQ(length->getNumerator(), c.numerator) << int(c.code);
        EXPECT_EQ(length->getDenominator(), c.denominator) << int(c.code);
        EXPECT_EQ(effect.getParameterTag("transpose")->getValue(), -12);
        EXPECT_EQ(effect.getParameterTag("random1Target")->getValue(), 0) << "-1 leaves a modifier off";
        // Velocity 100 plus the stored shift of 20 is 120, then the fraction applies in whole
        // numbers: 3/4 gives 90, while 5/4 gives 150 and is held to 127.
        EXPECT_EQ(apply(effect, 0x90, 60, 100).seen.data2,
                  std::clamp(120 * c.numerator / c.denominator, 1, 127)) << int(c.code);
        EXPECT_TRUE(host.active);
    }
    std::array<uint8_t, TrackParaEffect::kLegacyRecordSize> record{};
    // Each row is an offset followed by the three bytes stored there: mode, min and max. The first
    // two rows are the randoms and the last two the ranges.
    const uint8_t modifiers[][4] = {{176, 1, uint8_t(-20), 30}, {180, 3, 5, 6}, {184, 3, 64, 100}, {188, 5, 60, 72}};
    for (const auto& m : modifiers)
        for (size_t i = 1; i < 4; ++i)
            record[m[0] + i - 1] = m[i];
    TrackParaEffect effect;
    ASSERT_TRUE(effect.importLegacyTrackParameters(record.data(), record.size()));
    // Only the ranges are renumbered: 3 becomes 2 and 5 becomes 4, while the 3 of random 2 stays
    // 3. Scale ends at its neutral 21.
    EXPECT_EQ(ownBytes(effect), bigEndian({0, 0, 0, 1, 1, 0, 1, 3, 2, 4, -20, 30, 5, 6, 64, 100, 60, 72, 21, 0}))
        << "range modes above 2 lose one";
    EXPECT_FALSE(effect.importLegacyTrackParameters(record.data(), record.size() - 1)) << "a short record";
    EXPECT_FALSE(effect.importLegacyTrackParameters(nullptr, record.size()));
}

TEST(TrackParaEffectTest, TrackFxIsAComponentOfVersionOne)
{
    const FClass* record = FClassRegistry::getRegistry().findClass("TrackParaEffect");
    ASSERT_NE(record, nullptr);
    // The version decides how many words a stored object has: version 0 ends before the scale and
    // root, version 1 includes them.
    EXPECT_EQ(record->getVersion(), 1);
    // The registry above is searched by class name, but create takes the component's display name,
    // and the object comes back as its base type.
    PMidiEffectBase* effect = PMidiEffectBase::create("Track FX");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isA("TrackParaEffect"));
    EXPECT_STREQ(effect->getName().text(), "Track FX");
    EXPECT_TRUE(effect->hasEditor());
    EXPECT_EQ(effect->openEditor(0, nullptr), nullptr) << "no editor builder installed";
    effect->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test
