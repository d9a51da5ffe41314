// "MidiEcho": its repeats of played and live notes, what it passes on, its values and
// their names, and its stored block.
#include "midi/effects/builtin/MidiEcho.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/builtin/tests/BuiltinEffectFixture.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Shorthand for the playing state at a given time in seconds, so 1.0 stands for tick 960 at the
// tempo of these tests.
PMidiPlayerState step(double now) { return playerStep(now); }

// One repeat as the tables expect it, with its start and length in ticks. expectRepeats turns both
// into the seconds that the listener records.
struct Repeat {
    double tick;
    int32_t pitch;
    int32_t velocity;
    double length;
};

class MidiEchoTest : public BuiltinEffectTest<PEchoGenerator> {
protected:
    // Plays one note-on at `tick` through the effect and answers what followed it.
    std::vector<Listener::Heard> play(PEchoGenerator& effect, double tick, uint8_t pitch, uint8_t velocity,
                                      double length = 240.0)
    {
        // The effect gets a step at time zero before the note, so the steps that follow carry it
        // forward over a note that is already in.
        effect.advance(step(0.0));
        auto* note = new PMidiEvent(0x90, pitch, velocity);
        // Events carry seconds while the tables count ticks, 960 to the second: a note at tick
        // 1200 is set to 1.25 s and the usual length of 240 ticks to 0.25 s.
        note->setTime(tick / 960.0);
        note->setLength(length / 960.0);
        effect.processEvent(note);
        // Only the test's own reference goes here. The repeats made by the later steps do not
        // depend on it.
        note->release();
        // Sixty steps of 0.1 s reach 6 s, which is tick 5760. The latest repeat in the tables
        // stands at tick 1441, so a surplus repeat soon after the expected ones is heard too and
        // makes the count fail.
        for (int32_t k = 1; k <= 60; ++k)
            effect.advance(step(k * 0.1));
        // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in
        // a function that answers something.
        EXPECT_FALSE(ear.heard.empty());
        return {ear.heard.begin() + 1, ear.heard.end()}; // the note itself comes first
    }
    // Compares in the order of hearing, so the expected list must be sorted by time and not by the
    // number of the repeat.
    static void expectRepeats(const std::vector<Listener::Heard>& heard, const std::vector<Repeat>& expected,
                              double secondsPerTick = 1.0 / 960.0)
    {
        // Both lists are indexed by the same i below, so a differing count has to end the
        // comparison here. It ends this helper only; the calling test goes on to its next checks.
        ASSERT_EQ(heard.size(), expected.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(i);
            // Ticks divided by 960 are rarely exact in binary. The tolerance of 1e-9 s is about a
            // millionth of a tick, so a repeat that is one tick off still fails.
            EXPECT_NEAR(heard[i].time, expected[i].tick * secondsPerTick, 1e-9);
            EXPECT_EQ(heard[i].note, expected[i].pitch);
            EXPECT_EQ(heard[i].velocity, expected[i].velocity);
            EXPECT_NEAR(heard[i].length, expected[i].length * secondsPerTick, 1e-9);
        }
    }

};

TEST_F(MidiEchoTest, PlayedNotesRepeatByTheTableOfTheirValues)
{
    // A row sets only the values it names and leaves the others at their defaults. The tick, pitch
    // and velocity describe the played note, and repeats lists what must follow it.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32_t>> values;
        double tick;
        uint8_t pitch;
        uint8_t velocity;
        std::vector<Repeat> repeats;
    };
    // By default repeat k of a note at 960 has pitch 60 - k, velocity 100 - 4k and tick 961 +
    // 120(k - 1), so the first is already decayed. With an echo decay, the repeat n places after
    // the first stands n x 120 x (decay / 100)^n later: 50 gives 60, 60, 45, 30 and 200 gives 240,
    // 960. A pitch outside 1 to 127 drops the repeat, whereas a velocity is clamped: 100 + 36
    // sounds at 127. The start is the next grid line strictly after the note, so 960 and 1000 both
    // give 1200 on a grid of 240.
    const Case cases[] = {
        {"defaults: one tick later, then every 120",
         {},
         960,
         60,
         100,
         {{961, 59, 96, 120}, {1081, 58, 92, 120}, {1201, 57, 88, 120}, {1321, 56, 84, 120}, {1441, 55, 80, 120}}},
        {"no repeats", {{"repeatRate", 0}}, 960, 60, 100, {}},
        {"the most repeats", {{"repeatRate", 12}, {"pitchDecay", 0}, {"velocityDecay", 0}}, 0, 60, 100,
         {{1, 60, 100, 120},   {121, 60, 100, 120},  {241, 60, 100, 120}, {361, 60, 100, 120},
          {481, 60, 100, 120}, {601, 60, 100, 120},  {721, 60, 100, 120}, {841, 60, 100, 120},
          {961, 60, 100, 120}, {1081, 60, 100, 120}, {1201, 60, 100, 120}, {1321, 60, 100, 120}}},
        {"echo decay 50 bunches the repeats back towards the first",
         {{"echoDecay", 50}},
         960,
         60,
         100,
         // Heard in time order: at T, T + 60, T + 60, T + 45, T + 30.
         {{961, 59, 96, 120}, {991, 55, 80, 120}, {1006, 56, 84, 120}, {1021, 58, 92, 120}, {1021, 57, 88, 120}}},
        {"echo decay 200 spreads them", {{"echoDecay", 200}, {"repeatRate", 3}}, 0, 60, 100,
         {{1, 59, 96, 120}, {241, 58, 92, 120}, {961, 57, 88, 120}}},
        {"pitch decay -24 on 30: only the first sounds", {{"pitchDecay", -24}}, 0, 30, 100, {{1, 6, 96, 120}}},
        {"pitch 127 is the highest a repeat reaches", {{"pitchDecay", 1}, {"repeatRate", 3}}, 0, 126, 100,
         {{1, 127, 96, 120}}},
        {"pitch 1 is the lowest", {{"pitchDecay", -1}, {"repeatRate", 3}}, 0, 2, 100, {{1, 1, 96, 120}}},
        {"velocities clamp at 127 and at 1", {{"velocityDecay", 36}, {"repeatRate", 2}}, 0, 60, 100,
         {{1, 59, 127, 120}, {121, 58, 127, 120}}},
        {"a note-on of velocity 0 echoes at 1 at least", {{"repeatRate", 2}}, 0, 60, 0,
         {{1, 59, 1, 120}, {121, 58, 1, 120}}},
        {"length decay applies once", {{"lengthDecay", 50}, {"repeatRate", 3}}, 0, 60, 100,
         {{1, 59, 96, 60}, {121, 58, 92, 60}, {241, 57, 88, 60}}},
        {"length 0 keeps the played note's length", {{"length", 0}, {"repeatRate", 2}}, 0, 60, 100,
         {{1, 59, 96, 240}, {121, 58, 92, 240}}},
        {"start quantize 240 from a note on the grid: a whole grid later", {{"quantize", 240}, {"repeatRate", 2}},
         960, 60, 100, {{1200, 59, 96, 120}, {1320, 58, 92, 120}}},
        {"start quantize 240 from a note off the grid", {{"quantize", 240}, {"repeatRate", 1}}, 1000, 60, 100,
         {{1200, 59, 96, 120}}},
        {"echo quantize at its least", {{"echo", 12}, {"repeatRate", 2}}, 0, 60, 100,
         {{1, 59, 96, 120}, {13, 58, 92, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listener is shared by all rows, and play takes its first entry for the note itself,
        // so entries of the row before must go.
        ear.heard.clear();
        // A new effect for each row, so that the values set by one row do not leak into the
        // defaults of the next.
        PEchoGenerator* effect = make();
        for (const auto& [name, value] : c.values)
            set(*effect, name, value);
        const std::vector<Listener::Heard> heard = play(*effect, c.tick, c.pitch, c.velocity);
        expectRepeats(heard, c.repeats);
        for (const Listener::Heard& repeat : heard)
            EXPECT_TRUE(repeat.flags & PEvent::kTransportTimeFlag);
        // Even the row with twelve repeats must get through without the effect counting an event
        // as lost.
        EXPECT_EQ(effect->getLostEventCount(), 0);
    }
}

TEST_F(MidiEchoTest, TheStartGridFollowsTheBarOfALocateAndTheLeftLocatorOfACycle)
{
    PEchoGenerator* effect = make();
    set(*effect, "quantize", 240);
    effect->advance(step(0.0));
    // Tick 2020 lies 100 ticks into the bar that starts at 1920, so the origin must be moved back
    // to the bar and not left at the located position.
    effect->onLocate(1920.0 + 100.0);
    EXPECT_EQ(effect->getQuantizeOrigin(), 1920.0) << "the bar's start";
    // Tick 1000 is no multiple of 240, so a grid counted from zero or from the bar at 1920 can be
    // told from one counted from the locator.
    effect->onCycleJump(1000.0, 920.0, clock.getBarPosition(1000.0));
    EXPECT_EQ(effect->getQuantizeOrigin(), 1000.0) << "the left locator itself";
    // From an origin of 1000 a note at 1100 lands on 1240, and one at 1000 a grid later.
    ear.heard.clear();
    set(*effect, "repeatRate", 1);
    std::vector<Listener::Heard> heard;
    auto* note = new PMidiEvent(0x90, 60, 100);
    note->setTime(0.0);
    note->setLength(0.25);
    note->setTime(1100.0 / 960.0);
    // The note is put straight into the held input, past processEvent, so that the test controls
    // exactly which range it is processed in.
    effect->holdInput(note);
    // The range contains the note at 1100 but ends before its repeat at 1240, which therefore
    // stays in the pending output where it can be inspected.
    effect->processRange(1000.0, 1200.0, 0);
    // The same event is reused for the second note. This works because the first range has already
    // been processed and its repeat has a time of its own.
    note->setTime(1000.0 / 960.0);
    effect->holdInput(note);
    effect->processRange(1000.0, 1200.0, 0);
    note->release();
    // One repeat from each of the two calls. A fatal check, as the lines below follow the first
    // event to its successor.
    ASSERT_EQ(effect->getPendingOutput().getCount(), 2);
    // From 1000 the grid lines are 1000, 1240, 1480. The note at 1100 rounds up to 1240, and the
    // one at 1000 sits on a line and so moves a whole grid on, to the same tick. A grid from zero
    // would have given 1200 for both.
    EXPECT_NEAR(effect->getPendingOutput().getFirstEvent()->getTime(), 1240.0 / 960.0, 1e-9);
    EXPECT_NEAR(effect->getPendingOutput().getFirstEvent()->getNextEvent()->getTime(), 1240.0 / 960.0, 1e-9);
}

TEST_F(MidiEchoTest, LiveNotesWhileStoppedEchoFromTheStopTimerUnquantized)
{
    struct Case {
        const char* name;
        int32_t length;
        double expectedLength;
        // How long after the stop timer's last step the key comes, in ticks.
        double sinceStep;
    };
    // The live note is given 0.5 s, or 480 ticks, yet with length 0 its repeats last 30 ticks, the
    // start quantize. This differs from a note played from a track, whose own length is kept. The
    // 9.6 ticks are 10 ms, one full timer step.
    const Case cases[] = {{"length 120", 120, 120, 0.0},
                          {"length 0 is a start quantize long", 0, 30, 0.0},
                          {"between two steps: from the key's own moment, not the step's", 120, 120, 9.6},
                          {"less than a tick after the step: not back on the tick", 120, 120, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ear.heard.clear();
        clock.running = false;
        clock.clockTime = 10.0;
        // The moment of the key is set apart from the time of the last timer step: 9.6 ticks make
        // it 10.01 s while clockTime still says 10.0 s. An echo that started from clockTime would
        // come 9.6 ticks early.
        clock.presentClockTime = 10.0 + c.sinceStep / 960.0;
        PEchoGenerator* effect = make();
        set(*effect, "length", c.length);
        set(*effect, "quantize", 30);
        set(*effect, "repeatRate", 3);
        // In ticks, half of the grid of 30 set above. Two look-aheads are thus 30 ticks, or 31.25
        // ms, which is how far ahead a timer step sends.
        EXPECT_EQ(effect->getLookahead(), 15.0);
        effect->advance(step(0.0));
        // The stopped state must be in force before the key arrives, since it decides that the
        // echo starts from the clock and without the grid.
        ASSERT_TRUE(effect->isStopped());
        auto* note = new PMidiEvent(0x90, 64, 100);
        note->setTime(-1.0); // now
        note->setLength(0.5);
        note->setFlag(PMidiEvent::kLiveInputFlag, true);
        effect->processLiveEvent(note);
        note->release();
        clock.presentClockTime = -1.0;
        // The key must be heard before any timer has fired. The check is fatal because the repeats
        // are taken from the second entry on.
        ASSERT_EQ(ear.heard.size(), 1u) << "the note itself, at once";
        // The timers run on the playing thread: each sends what is due within two look-aheads.
        for (int32_t k = 0; k <= 40; ++k) {
            // Steps of 10 ms up to 10.4 s. The last repeat is due 240 ticks after the key, at
            // 10.26 s at the latest, so all three are sent within the loop.
            clock.clockTime = 10.0 + k * 0.01;
            clock.fire(PMidiEffect::kStopTimer, clock.clockTime);
        }
        const std::vector<Listener::Heard> heard(ear.heard.begin() + 1, ear.heard.end());
        // At the effect's 120 a minute: 9600 ticks are 10 s; no grid while stopped.
        const double at = 9600 + c.sinceStep;
        // The first repeat stands on the key's moment itself, not a tick later as for played
        // notes. For the key 9.6 ticks after the step the starts are 9609.6, 9729.6 and 9849.6,
        // where the grid of 30 would have given 9630 first.
        expectRepeats(heard, {{at, 63, 96, c.expectedLength}, {at + 120, 62, 92, c.expectedLength},
                              {at + 240, 61, 88, c.expectedLength}});
        for (const Listener::Heard& h : heard)
            EXPECT_TRUE(h.flags & PMidiEvent::kLiveInputFlag);
    }
}

// A key passed through is heard one output latency after it was played: its repeats keep
// their distance from the key as heard, running (on the start grid) and stopped (from the
// key's moment), and each leaves at the same timer step as it would with no latency, so that
// the port has it as early.
TEST_F(MidiEchoTest, LiveRepeatsStandOneOutputLatencyLaterAndLeaveAsEarly)
{
    // None, one frame at 48 kHz, within the two look-aheads (31.25 ms) and far past them.
    const double latencies[] = {0.0, 1.0 / 48000.0, 0.02, 0.2};
    // Running, the repeats are timed from the song position and sent by the run timer; stopped,
    // from the clock and by the stop timer. Both must treat the latency alike.
    for (const bool running : {true, false}) {
        // The timer step at which each repeat left, with no latency.
        std::vector<size_t> sentAt;
        // The latency of zero has to stay first in the list: that pass fills sentAt, against which
        // the later ones are compared.
        for (const double latency : latencies) {
            SCOPED_TRACE(std::string(running ? "running" : "stopped") + ", latency " + std::to_string(latency));
            ear.heard.clear();
            clock.running = running;
            // Position and clock describe the same moment: the key comes at 10.01 s, and 10.01 x
            // 960 is 9609.6. So both states start from the same tick.
            clock.position = 9609.6;
            clock.clockTime = 10.0;
            clock.presentClockTime = 10.0 + 9.6 / 960.0;
            clock.liveOutputLatency = latency;
            PEchoGenerator* effect = make();
            set(*effect, "quantize", 30);
            set(*effect, "repeatRate", 3);
            effect->advance(step(0.0));
            // onStart is called only for the running pass; the check below makes sure that the
            // effect is in the state the pass is meant for.
            if (running)
                effect->onStart();
            ASSERT_EQ(effect->isStopped(), !running);
            auto* note = new PMidiEvent(0x90, 64, 100);
            note->setTime(-1.0); // now
            note->setLength(0.5);
            note->setFlag(PMidiEvent::kLiveInputFlag, true);
            effect->processLiveEvent(note);
            note->release();
            ASSERT_EQ(ear.heard.size(), 1u) << "the note itself, at once";
            std::vector<size_t> steps;
            // The loop runs for 0.6 s, as the last repeat on the longest latency is timed at about
            // 10.48 s.
            for (int32_t k = 0; k <= 60; ++k) {
                // Clock and position move together, 0.01 s and 9.6 ticks a step, whichever of the
                // two timers is fired.
                clock.clockTime = 10.0 + k * 0.01;
                clock.position = 9609.6 + k * 9.6;
                clock.fire(running ? PMidiEffect::kRunTimer : PMidiEffect::kStopTimer, clock.clockTime);
                // Notes the step number of each repeat that this firing sent. The added one stands
                // for the key itself, which is the first entry; two repeats sent by one firing
                // both get the same k.
                while (steps.size() + 1 < ear.heard.size())
                    steps.push_back(size_t(k));
            }
            const std::vector<Listener::Heard> heard(ear.heard.begin() + 1, ear.heard.end());
            ASSERT_EQ(heard.size(), 3u);
            // Running: the start grid after the key (tick 9630); stopped: the key's own moment.
            const double first = running ? 9630.0 : 9609.6;
            for (size_t r = 0; r < heard.size(); ++r) {
                SCOPED_TRACE(r);
                // With 0.02 s of latency the first running repeat is at 9630 / 960 + 0.02 =
                // 10.05125 s, while its arrival below stays 10.03125 s.
                EXPECT_NEAR(heard[r].time, (first + 120.0 * double(r)) / 960.0 + latency, 1e-9);
                // An instrument inside the program hears the key without the port's latency.
                EXPECT_NEAR(heard[r].arrival, (first + 120.0 * double(r)) / 960.0, 1e-9);
                EXPECT_NEAR(heard[r].length, 120.0 / 960.0, 1e-9) << "the end moves with the start";
            }
            // Sending must go by the time without latency. If the step were chosen by the delayed
            // time, a latency of 0.2 s would make each repeat leave some 20 steps later.
            if (latency == 0.0)
                sentAt = steps;
            else
                EXPECT_EQ(steps, sentAt) << "a repeat left at another step than with no latency";
        }
    }
}

TEST_F(MidiEchoTest, WhatPassesOnForInsertsAndSends)
{
    // The status byte holds the channel in its low four bits. heardStatus is compared only for
    // rows that pass, so its 0 in the dropped row means nothing.
    struct Case {
        const char* name;
        bool isSend;
        int32_t sendChannel;
        uint8_t status;
        uint16_t flags;
        bool passes;
        uint8_t heardStatus;
        int32_t held;
    };
    // On a send, channel 3 turns 0xB1 into 0xB3 and -1 leaves it alone. The flag 0x40 takes an
    // event out of the channel rules: its program change passes a send, and its note-on status is
    // not held for repeats.
    const Case cases[] = {
        {"an insert passes a program change", false, 3, 0xC1, 0, true, 0xC1, 0},
        {"a send drops a program change", true, 3, 0xC1, 0, false, 0, 0},
        {"a send passes a meta event's program change unchanged", true, 3, 0xC1, 0x40, true, 0xC1, 0},
        {"a send re-channels a controller", true, 3, 0xB1, 0, true, 0xB3, 0},
        {"a send with channel -1 keeps it", true, -1, 0xB1, 0, true, 0xB1, 0},
        {"a send re-channels a note and holds it", true, 3, 0x91, 0, true, 0x93, 1},
        {"an insert holds a note", false, 3, 0x91, 0, true, 0x91, 1},
        {"a note marked as no channel message is not held", false, 3, 0x91, 0x40, true, 0x91, 0},
        {"a note-off is not held", false, 3, 0x81, 0, true, 0x81, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ear.heard.clear();
        // The host answers the send's target channel. It is set for insert rows too, which shows
        // that an insert ignores it: 0x91 stays 0x91.
        host.channels[1] = c.sendChannel;
        // The argument of make says whether the effect is an insert; without one it is an insert.
        PEchoGenerator* effect = make(!c.isSend);
        effect->advance(step(0.0));
        auto* event = new PMidiEvent(c.status, 60, 100);
        event->setTime(0.5);
        event->setFlags(c.flags);
        // The answer of processEvent must agree with what the listener hears: true for an event
        // passed on, false for one dropped.
        EXPECT_EQ(effect->processEvent(event), c.passes);
        event->release();
        ASSERT_EQ(ear.heard.size(), c.passes ? 1u : 0u);
        if (c.passes) {
            EXPECT_EQ(ear.heard[0].status, c.heardStatus);
        }
        // Counted before any further step, as the held input is what later steps make the repeats
        // from. Passing on and holding are separate: a note-off passes but is not held.
        EXPECT_EQ(effect->getHeldInput().getCount(), c.held);
    }
}

TEST_F(MidiEchoTest, SendRepeatsGoInTheSendsChannelAndABypassedSlotHoldsNothing)
{
    host.channels[1] = 5;
    PEchoGenerator* send = make(false);
    set(*send, "repeatRate", 2);
    const std::vector<Listener::Heard> heard = play(*send, 0, 60, 100);
    ASSERT_EQ(heard.size(), 2u);
    // The note was played as 0x90, so each repeat carries the send's channel 5 and not the channel
    // of the note.
    for (const Listener::Heard& h : heard)
        EXPECT_EQ(h.status, 0x95);
    ear.heard.clear();
    // Switching the slot off must keep the note out of the held input, so that no repeats are made
    // from it.
    host.inserts[1] = false;
    PEchoGenerator* insert = make();
    insert->advance(step(0.0));
    auto* note = new PMidiEvent(0x90, 60, 100);
    note->setTime(0.5);
    insert->processEvent(note);
    note->release();
    EXPECT_EQ(insert->getHeldInput().getCount(), 0);
}

TEST_F(MidiEchoTest, ValuesAnswerBySkinNameAndAutomationByParameterName)
{
    PEchoGenerator* insert = make();
    PEchoGenerator* send = make(false);
    // The two name lists run in parallel and in the order of the value indices: entry 3 is
    // quantize for the skin and Start Quantize for automation.
    const char* skinNames[] = {"velocityDecay", "pitchDecay", "repeatRate", "quantize", "length",
                               "echo",          "echoDecay",  "lengthDecay"};
    const char* parameterNames[] = {"Velocity Decay", "Pitch Decay", "Repeat Rate",  "Start Quantize",
                                    "Length",         "Echo Quantize", "Echo Decay", "Length Decay"};
    // The channel, the ninth value, is not counted for an insert.
    ASSERT_EQ(insert->countEffectParameters(), 8);
    for (int32_t position = 0; position < 8; ++position) {
        SCOPED_TRACE(position);
        // The tag is the value object itself, so the pointers are compared and not the numbers.
        EXPECT_EQ(insert->getParameterTag(skinNames[position]), &insert->value(position));
        CmStr text;
        ASSERT_TRUE(insert->getParameterName(insert->getEffectParameterTag(position), text));
        // The name ends with the kind and number of the slot, as in Velocity Decay Ins 1, so that
        // equal effects in different slots can be told apart.
        EXPECT_EQ(std::string(text.text()), std::string(parameterNames[position]) + " Ins 1");
        ASSERT_TRUE(send->getParameterName(send->getEffectParameterTag(position), text));
        EXPECT_EQ(std::string(text.text()), std::string(parameterNames[position]) + " Snd 2");
    }
    EXPECT_EQ(insert->getParameterTag("channel"), nullptr) << "an insert has no channel";
    EXPECT_EQ(send->getParameterTag("channel"), &send->value(PEchoGenerator::kChannel));
    CmStr text;
    // The channel's parameter ID follows the same rule of first ID plus value index, but it is
    // only answered by a send.
    EXPECT_TRUE(send->getParameterName(PEchoGenerator::kFirstId + PEchoGenerator::kChannel, text));
    EXPECT_EQ(std::string(text.text()), "Midi Channel Snd 2");
    EXPECT_FALSE(insert->getParameterName(PEchoGenerator::kFirstId + PEchoGenerator::kChannel, text));
    EXPECT_TRUE(send->testCondition("isSend"));
    EXPECT_FALSE(insert->testCondition("isSend"));
}

TEST_F(MidiEchoTest, RangesClampAtEveryBound)
{
    struct Case {
        const char* name;
        int32_t min;
        int32_t max;
        int32_t initial;
    };
    const Case cases[] = {{"velocityDecay", -36, 36, -4}, {"pitchDecay", -24, 24, -1}, {"repeatRate", 0, 12, 5},
                          {"quantize", 1, 240, 1},        {"length", 0, 1920, 120},     {"echo", 12, 960, 120},
                          {"echoDecay", 25, 200, 100},    {"lengthDecay", 25, 100, 100}, {"channel", -1, 15, 0}};
    // A send, because an insert answers null for the channel, which is one of the rows.
    PEchoGenerator* effect = make(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UValue* value = effect->getParameterTag(c.name);
        ASSERT_NE(value, nullptr);
        // The default is read before the tries overwrite it. Each row touches a value of its own,
        // so one effect serves for all.
        EXPECT_EQ(value->getValue(), c.initial);
        // For a range of 0 to 12 these are -1, 0, 1, 11, 12 and 13, expected as 0, 0, 1, 11, 12
        // and 12: one step outside each bound is pulled back, one step inside is kept.
        const std::pair<int32_t, int32_t> tries[] = {{c.min - 1, c.min}, {c.min, c.min}, {c.min + 1, c.min + 1},
                                                     {c.max - 1, c.max - 1}, {c.max, c.max}, {c.max + 1, c.max}};
        for (const auto& [asked, got] : tries) {
            value->setValue(asked);
            EXPECT_EQ(value->getValue(), got) << asked;
        }
    }
}

TEST_F(MidiEchoTest, TheStoredBlockIsTwelveWordsByteForByte)
{
    PEchoGenerator* effect = make(false);
    set(*effect, "velocityDecay", 36);
    set(*effect, "pitchDecay", -24);
    set(*effect, "repeatRate", 12);
    set(*effect, "quantize", 240);
    set(*effect, "length", 1920);
    set(*effect, "echo", 960);
    set(*effect, "echoDecay", 25);
    set(*effect, "lengthDecay", 25);
    set(*effect, "channel", -1);
    FMemoryStream stream;
    ASSERT_TRUE(effect->writeBlock(stream));
    // Three header words and nine values, 48 bytes. The block's order differs from that of the
    // value indices: length decay, the eighth value, is stored sixth, before echo and echo decay.
    EXPECT_EQ(bytesOf(stream),
              words({0x12349998, 0x6563686F, 0x20010801, 36, -24, 12, 240, 1920, 25, 960, 25, -1}))
        << "length decay is stored before the echo's distance";
    // The caller owns the stream that createPresetData returns, hence the unique_ptr. Applying it
    // below leaves the ownership here.
    std::unique_ptr<FMemoryStream> preset(effect->createPresetData());
    EXPECT_EQ(bytesOf(*preset),
              words({0x12349998, 0x6563686F, 0x20010801, 36, -24, 12, 240, 1920, 25, 960, 25, -1}, false))
        << "a preset is the same block little-endian";
    // A new effect still has its defaults, so values equal to those of the first can only have
    // come from the preset.
    PEchoGenerator* other = make(false);
    EXPECT_TRUE(other->applyPresetData(preset.get()));
    for (int32_t i = 0; i < PEchoGenerator::kValueCount; ++i)
        EXPECT_EQ(other->value(i).getValue(), effect->value(i).getValue()) << i;
    // An object of another type must be refused with false.
    EXPECT_FALSE(other->applyPresetData(&other->value(0))) << "not a memory stream";
}

TEST_F(MidiEchoTest, AStoredValueOutsideItsRangeReadsClampedAtEveryBound)
{
    // storedIndex counts in the block and index in the effect. They differ for the last three
    // values before the channel, so a row needs both.
    struct Case {
        int32_t storedIndex; // in the block's order
        int32_t index;
        int32_t min;
        int32_t max;
    };
    const Case cases[] = {
        {0, PEchoGenerator::kVelocityDecay, -36, 36}, {1, PEchoGenerator::kPitchDecay, -24, 24},
        {2, PEchoGenerator::kRepeatRate, 0, 12},      {3, PEchoGenerator::kQuantize, 1, 240},
        {4, PEchoGenerator::kLength, 0, 1920},        {5, PEchoGenerator::kLengthDecay, 25, 100},
        {6, PEchoGenerator::kEcho, 12, 960},          {7, PEchoGenerator::kEchoDecay, 25, 200},
        {8, PEchoGenerator::kChannel, -1, 15},
    };
    PEchoGenerator* effect = make(false);
    for (const Case& c : cases) {
        const std::pair<int32_t, int32_t> tries[] = {{c.min - 1, c.min}, {c.min, c.min}, {c.min + 1, c.min + 1},
                                                     {c.max - 1, c.max - 1}, {c.max, c.max}, {c.max + 1, c.max}};
        for (const auto& [stored, got] : tries) {
            SCOPED_TRACE(std::to_string(c.index) + " stored " + std::to_string(stored));
            // A valid block of defaults in stored order, in which a single word is replaced for
            // each try.
            int32_t block[12] = {0x12349998, 0x6563686F, 0x20010801, -4, -1, 5, 1, 120, 100, 120, 100, 0};
            // The three header words come first: echo, stored at place 6, is word 9.
            block[3 + c.storedIndex] = stored;
            FMemoryStream stream;
            fill(stream, words({block[0], block[1], block[2], block[3], block[4], block[5],
                                                   block[6], block[7], block[8], block[9], block[10], block[11]}));
            EXPECT_TRUE(effect->readBlock(stream));
            EXPECT_EQ(effect->value(c.index).getValue(), got);
            // The clamped number must also reach playedValue, and not just the value shown to the
            // user.
            EXPECT_EQ(effect->playedValue(c.index), got);
        }
    }
}

TEST_F(MidiEchoTest, BlocksOfTheOtherOrderOtherTagsVersionsAndShortBlocks)
{
    // In the block's order. All are within range, differ from one another and differ from the
    // defaults, so a swapped or skipped word shows up.
    const int32_t values[] = {7, 3, 2, 48, 60, 50, 240, 150, 4};
    // Builds a block with the given header and the first count values, in either byte order.
    const auto block = [&](int32_t magic, int32_t tag, int32_t version, int32_t count, bool big) {
        std::vector<uint8_t> bytes = words({magic, tag, version}, big);
        // A magic of 0 stands for a block without that word: its four bytes are cut off again, so
        // the block starts with its tag.
        if (magic == 0)
            bytes.erase(bytes.begin(), bytes.begin() + 4);
        for (int32_t i = 0; i < count; ++i) {
            const std::vector<uint8_t> word = words({values[i]}, big);
            bytes.insert(bytes.end(), word.begin(), word.end());
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
        int64_t endsAt;
    };
    // A full block ends at 12 x 4 = 48, and at 44 without the magic. A refused one ends at 4, on
    // its tag, so that another reader can start there. Only the high half of the version must
    // match: 0x2001FFFF is read, 0x20020000 is not.
    const Case cases[] = {
        {"big-endian", block(0x12349998, 0x6563686F, 0x20010801, 9, true), true, 48},
        {"written little-endian, read as big-endian", block(0x12349998, 0x6563686F, 0x20010801, 9, false), true, 48},
        {"another minor version", block(0x12349998, 0x6563686F, 0x2001FFFF, 9, true), true, 48},
        {"no magic", block(0, 0x6563686F, 0x20010801, 9, true), true, 44},
        {"another tag steps back to it", block(0x12349998, 0x6170616E, 0x20010801, 9, true), false, 4},
        {"version 0x2002 steps back", block(0x12349998, 0x6563686F, 0x20020000, 9, true), false, 4},
        {"version 0x2000 steps back", block(0x12349998, 0x6563686F, 0x20000801, 9, true), false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PEchoGenerator* effect = make(false);
        FMemoryStream stream;
        fill(stream, c.bytes);
        // True even for a refused block, so the answer does not tell whether values were read; the
        // position and the values do.
        EXPECT_TRUE(effect->readBlock(stream));
        // The little-endian row is read in the other order for a while, and whatever follows in
        // the stream must not be affected by that.
        EXPECT_EQ(stream.byteOrder, 1) << "the stream's order comes back";
        EXPECT_EQ(stream.tell(), c.endsAt);
        const int32_t order[] = {PEchoGenerator::kVelocityDecay, PEchoGenerator::kPitchDecay,
                                 PEchoGenerator::kRepeatRate,    PEchoGenerator::kQuantize,
                                 PEchoGenerator::kLength,        PEchoGenerator::kLengthDecay,
                                 PEchoGenerator::kEcho,          PEchoGenerator::kEchoDecay,
                                 PEchoGenerator::kChannel};
        const int32_t defaults[] = {-4, -1, 5, 1, 120, 100, 120, 100, 0};
        for (int32_t i = 0; i < 9; ++i)
            EXPECT_EQ(effect->value(order[i]).getValue(), c.read ? values[i] : defaults[i]) << i;
    }
    // A block cut after its third value reads the rest as zeros, each within its range.
    PEchoGenerator* effect = make(false);
    // Six words only: the header and three values.
    FMemoryStream cut;
    fill(cut, block(0x12349998, 0x6563686F, 0x20010801, 3, true));
    EXPECT_TRUE(effect->readBlock(cut));
    EXPECT_EQ(cut.tell(), cut.getSize()) << "never past the stream";
    // Zero is below the least value of four of them: quantize becomes 1, length decay 25, echo 12
    // and echo decay 25. Length and channel allow 0 and keep it.
    const int32_t afterCut[] = {7, 3, 2, 1, 0, 25, 12, 25, 0};
    // The block's order as value indices: 7, length decay, comes before 5 and 6.
    const int32_t order[] = {0, 1, 2, 3, 4, 7, 5, 6, 8};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(effect->value(order[i]).getValue(), afterCut[i]) << i;
}

TEST_F(MidiEchoTest, TheEffectStoredInAnArchiveReadsBackAfterItsBaseRecord)
{
    PEchoGenerator* effect = make();
    set(*effect, "repeatRate", 9);
    set(*effect, "echoDecay", 175);
    FMemoryStream stream;
    {
        // True opens the archive for writing and false, below, for reading. Each lives in its own
        // scope, so the writer is gone before the stream is rewound.
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(effect->write(archive));
    }
    stream.rewind();
    // Made with new and counted by reference, so the test lets it go with release at the end.
    auto* copy = new PEchoGenerator;
    {
        FBinaryArchive archive(&stream, false);
        EXPECT_TRUE(copy->read(archive));
    }
    // The reader must take up exactly what the writer stored, the base record included; a word too
    // few would leave the position short of the end.
    EXPECT_EQ(stream.tell(), stream.getSize());
    EXPECT_EQ(copy->value(PEchoGenerator::kRepeatRate).getValue(), 9);
    EXPECT_EQ(copy->value(PEchoGenerator::kEchoDecay).getValue(), 175);
    // A clone carries the values as well as their played copies, and is a separate object with a
    // reference of its own to release.
    auto* cloned = static_cast<PEchoGenerator*>(copy->clone());
    EXPECT_EQ(cloned->value(PEchoGenerator::kEchoDecay).getValue(), 175);
    EXPECT_EQ(cloned->playedValue(PEchoGenerator::kRepeatRate), 9);
    cloned->release();
    copy->release();
}

TEST_F(MidiEchoTest, TheComponentMakesAnEchoNamedAfterIt)
{
    // Goes by the registered name alone, so it also shows that the effect can be found without its
    // class being named.
    PMidiEffectBase* effect = PMidiEffectBase::create("MidiEcho");
    // Fatal, since the lines below call through the pointer.
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(dynamic_cast<PEchoGenerator*>(effect), nullptr);
    EXPECT_STREQ(effect->getName().text(), "MidiEcho");
    effect->release();
}

} } // namespace
} // namespace lumetra::test
