// "Dorvik 5": the arpeggiator's values and their rules over the mode word, the arpeggios of
// played and live notes, what it passes on, how the transport moves its engines, its stored
// block and presets.
#include "midi/effects/builtin/MidiArpeggiator.h"

#include "midi/effects/builtin/tests/BuiltinEffectFixture.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Arp = PMidiArpeggiator;
using Mode = ArpSharedState::Mode;

struct Note {
    double tick;
    int32_t pitch;
};

class MidiArpeggiatorTest : public BuiltinEffectTest<PMidiArpeggiator> {
protected:
    // An unknown name gives -1000, which lies below the ranges listed in these tests, so a
    // misspelt name fails its comparison instead of reading through a null pointer.
    static int32_t valueOf(Arp& effect, const char* name)
    {
        UValue* shown = effect.getParameterTag(name);
        return shown ? shown->getValue() : -1000;
    }
    static bool enabled(Arp& effect, const char* name) { return effect.getParameterTag(name)->isEnabled(); }
    // Returns the event with one reference, which the caller releases after handing it over. Time
    // and length are in seconds, while the expected arpeggios are written in ticks of 1/960 s.
    static PMidiEvent* event(uint8_t status, uint8_t pitch, uint8_t velocity, double seconds, double length,
                             bool live = false)
    {
        auto* made = new PMidiEvent(status, pitch, velocity);
        made->setTime(seconds);
        made->setLength(length);
        made->setFlag(PMidiEvent::kLiveInputFlag, live);
        return made;
    }
    // Plays the keys (pitch, seconds, length in seconds) as the track plays them, then
    // follows the player for `seconds`.
    void playKeys(Arp& effect, const std::vector<std::pair<int32_t, double>>& keys, double length, double seconds)
    {
        // The keys are handed over after this first step and before time moves on, whatever their
        // start. No note-offs are sent: the length given to each key is what ends it.
        effect.advance(playerStep(0.0));
        for (const auto& [pitch, at] : keys) {
            PMidiEvent* key = event(0x90, uint8_t(pitch), 100, at, length);
            effect.processEvent(key);
            key->release();
        }
        // The 1e-9 keeps the rounding of k * 0.05 from losing the last step: 2.0 s takes 40 steps,
        // 0.5 s takes 10.
        for (int32_t k = 1; k * 0.05 <= seconds + 1e-9; ++k)
            effect.advance(playerStep(k * 0.05));
    }
    // What was heard after the first `skip` events: notes at their ticks (960 a second).
    static void expectNotes(const std::vector<Listener::Heard>& heard, const std::vector<Note>& expected,
                            uint16_t flag, double lengthTicks = 120.0)
    {
        // A failed ASSERT leaves this helper, not the test that called it. It has to come before
        // the loop, which would otherwise read expected[i] past its end.
        ASSERT_EQ(heard.size(), expected.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(heard[i].time, expected[i].tick / 960.0, 1e-9);
            EXPECT_EQ(heard[i].note, expected[i].pitch);
            // The keys go in as 0x90, so a 0x97 here also shows that the arpeggio does not simply
            // copy the status of the key.
            EXPECT_EQ(heard[i].status, 0x97) << "the track's channel";
            EXPECT_EQ(heard[i].velocity, 100);
            EXPECT_NEAR(heard[i].length, lengthTicks / 960.0, 1e-9);
            EXPECT_TRUE(heard[i].flags & flag);
        }
    }
};

TEST_F(MidiArpeggiatorTest, EveryValueAnswersByItsNameWithItsDefaultAndRange)
{
    struct Case {
        const char* name;
        int32_t value;
        int32_t min;
        int32_t max;
    };
    // The names are the stored spellings, including Threshhold and the small l of lowerLim; they
    // are matched exactly, as the null answers further down show. The switches ArpeggiatorMode1 to
    // ArpeggiatorMode5 stand beside the ArpeggiatorMode list, whose value 3 is the same mode as
    // the switch ArpeggiatorMode4.
    const Case cases[] = {
        {"ArpeggiatorMute", 0, 0, 1},          {"ArpeggiatorMode", 3, 0, 4},
        {"ArpeggiatorThreshhold", 1, 1, 12},   {"ArpeggiatorQuantize", 4, 0, 17},
        {"ArpeggiatorLength", 4, 0, 17},       {"ArpeggiatorlowerLim", 1, 1, 127},
        {"ArpeggiatorUpperLim", 127, 1, 127},  {"ArpeggiatorNoteMin", 1, 1, 127},
        {"ArpeggiatorNoteMax", 127, 1, 127},   {"ArpeggiatorRecMode", 0, 0, 1},
        {"ArpeggiatorRange", 12, 6, 116},      {"ArpeggiatorImmediateRange", 0, 0, 1},
        {"ArpeggiatorUseClassic", 0, 0, 1},    {"ArpeggiatorTab1", 0, 0, 8},
        {"ArpeggiatorTab12", 0, 0, 8},         {"ArpeggiatorThru", 0, 0, 1},
        {"ArpeggiatorMode1", 0, 0, 1},         {"ArpeggiatorMode4", 1, 0, 1},
        {"ArpeggiatorMode5", 0, 0, 1},         {"ArpeggiatorReset", 0, 0, 1},
    };
    Arp* effect = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UValue* shown = effect->getParameterTag(c.name);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getValue(), c.value);
        EXPECT_EQ(shown->getMin(), c.min);
        EXPECT_EQ(shown->getMax(), c.max);
    }
    EXPECT_EQ(effect->getParameterTag("ArpeggiatorPort"), nullptr) << "the port answers no value";
    EXPECT_EQ(effect->getParameterTag("ArpeggiatorThreshold"), nullptr) << "only the stored spelling";
    EXPECT_EQ(effect->getParameterTag("ArpeggiatorLowerLim"), nullptr);
    EXPECT_NE(effect->getParameterTag("ArpeggiatorChannel"), nullptr);
    // Defaults the values do not show: Down Only with its settings changed, the pattern
    // 4 2 3 1 behind twelve steps that show Off, the chord 64 69 74 79.
    EXPECT_EQ(effect->getModeWord(), 0x84u);
    EXPECT_EQ(effect->getPatternLength(), 4);
    EXPECT_EQ(effect->getPattern()[0], 4);
    EXPECT_EQ(effect->getPattern()[3], 1);
    // The first 0 ends the pattern, so four filled steps make a length of 4. Unused chord places
    // hold -1 instead, because 0 is a valid key.
    EXPECT_EQ(effect->getPattern()[4], 0);
    EXPECT_EQ(effect->getChord()[3], 79);
    EXPECT_EQ(effect->getChord()[4], -1);
    // The step value shows what was entered, not the pattern in use: getPattern()[0] is 4 while
    // ArpeggiatorTab1 still shows Off. The quantize value 4 is a list index and shows as 16.
    CmStr text;
    effect->getParameterTag("ArpeggiatorTab1")->getString(text);
    EXPECT_STREQ(text.text(), "Off");
    effect->getParameterTag("ArpeggiatorQuantize")->getString(text);
    EXPECT_STREQ(text.text(), "16");
    // Only the pattern generator's values wait for UseClassic.
    EXPECT_FALSE(enabled(*effect, "ArpeggiatorTab1"));
    EXPECT_FALSE(enabled(*effect, "ArpeggiatorMode2")) << "the Invert switch";
    EXPECT_TRUE(enabled(*effect, "ArpeggiatorThreshhold"));
    // ArpeggiatorRange starts at 6, so the 0 that NoteMin waits for cannot be set. The value still
    // works while disabled: another test sets it and finds it as the lower key of both engines.
    EXPECT_FALSE(enabled(*effect, "ArpeggiatorNoteMin")) << "the range is never 0";
}

TEST_F(MidiArpeggiatorTest, ModesChosenByTheListOrBySwitchSetTheModeWord)
{
    // Normal has no bit of its own: it is the state in which these four are clear, which is why
    // its cases expect 0.
    constexpr uint32_t kModeBits = Mode::kInvert | Mode::kUpOnly | Mode::kDownOnly | Mode::kRandom;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32_t>> edits;
        uint32_t modeBits;
        uint32_t recAndWalk;
        std::vector<std::pair<const char*, int32_t>> shown;
    };
    // The list and the switches are two ways to the same bits with different side effects. A list
    // choice leaves the ArpeggiatorMode4 switch on, as the first case shows, and leaves the walk
    // clear. A switch turns the previous switch off, clears RecMode's bit and sets the walk,
    // unless UseClassic is on or the mode is Random.
    const Case cases[] = {
        {"the list's Normal", {{"ArpeggiatorMode", 0}}, 0, 0, {{"ArpeggiatorMode1", 1}, {"ArpeggiatorMode4", 1}}},
        {"the list's Invert", {{"ArpeggiatorMode", 1}}, Mode::kInvert, 0, {{"ArpeggiatorMode2", 1}}},
        {"the list's Up Only", {{"ArpeggiatorMode", 2}}, Mode::kUpOnly, 0, {{"ArpeggiatorMode3", 1}}},
        {"the list's Random", {{"ArpeggiatorMode", 4}}, Mode::kRandom, 0, {{"ArpeggiatorMode5", 1}}},
        {"a switch turns the previous one off",
         {{"ArpeggiatorMode3", 1}},
         Mode::kUpOnly,
         Mode::kWalk,
         {{"ArpeggiatorMode", 2}, {"ArpeggiatorMode3", 1}, {"ArpeggiatorMode4", 0}}},
        {"a switch clears RecMode while its value keeps showing on",
         {{"ArpeggiatorRecMode", 1}, {"ArpeggiatorMode1", 1}},
         0,
         Mode::kWalk,
         {{"ArpeggiatorRecMode", 1}, {"ArpeggiatorMode4", 0}}},
        {"with UseClassic on a switch leaves the walk off",
         {{"ArpeggiatorUseClassic", 1}, {"ArpeggiatorMode2", 1}},
         Mode::kInvert,
         0,
         {{"ArpeggiatorMode2", 1}}},
        {"the Random switch clears both", {{"ArpeggiatorRecMode", 1}, {"ArpeggiatorMode5", 1}}, Mode::kRandom, 0, {}},
        {"RecMode sets its bit", {{"ArpeggiatorRecMode", 1}}, Mode::kDownOnly, Mode::kRecMode, {}},
        {"UseClassic off sets the walk's bit", {{"ArpeggiatorUseClassic", 1}, {"ArpeggiatorUseClassic", 0}},
         Mode::kDownOnly, Mode::kWalk, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arp* effect = make();
        for (const auto& [name, value] : c.edits)
            set(*effect, name, value);
        EXPECT_EQ(effect->getModeWord() & kModeBits, c.modeBits);
        // The value of ArpeggiatorRecMode keeps showing 1 after its bit has been cleared, so the
        // bit is tested here and the shown values separately below.
        EXPECT_EQ(effect->getModeWord() & (Mode::kRecMode | Mode::kWalk), c.recAndWalk);
        EXPECT_TRUE(effect->getModeWord() & Mode::kRebuild) << "settings changed";
        for (const auto& [name, value] : c.shown)
            EXPECT_EQ(valueOf(*effect, name), value) << name;
    }
    // Immediate range is bit 0x200.
    Arp* effect = make();
    set(*effect, "ArpeggiatorImmediateRange", 1);
    EXPECT_TRUE(effect->getModeWord() & Mode::kImmediateRange);
    set(*effect, "ArpeggiatorImmediateRange", 0);
    EXPECT_FALSE(effect->getModeWord() & Mode::kImmediateRange);
}

TEST_F(MidiArpeggiatorTest, EnablesFollowTheGeneratorRecModeAndRandom)
{
    Arp* effect = make();
    set(*effect, "ArpeggiatorUseClassic", 1);
    EXPECT_TRUE(enabled(*effect, "ArpeggiatorTab1"));
    EXPECT_TRUE(enabled(*effect, "ArpeggiatorTab12"));
    EXPECT_TRUE(enabled(*effect, "ArpeggiatorMode2"));
    set(*effect, "ArpeggiatorRecMode", 1);
    EXPECT_FALSE(enabled(*effect, "ArpeggiatorThreshhold")) << "the chord starts at one key";
    set(*effect, "ArpeggiatorMode5", 1);
    EXPECT_FALSE(enabled(*effect, "ArpeggiatorUseClassic")) << "Random uses no generator";
    EXPECT_TRUE(enabled(*effect, "ArpeggiatorThreshhold")) << "the switch cleared RecMode's bit";
    set(*effect, "ArpeggiatorMode1", 1);
    EXPECT_TRUE(enabled(*effect, "ArpeggiatorUseClassic"));
}

TEST_F(MidiArpeggiatorTest, AStepOfZeroEndsThePatternAndEveryLaterStep)
{
    struct Case {
        const char* name;
        std::vector<int32_t> steps; // entered from the first
        int32_t zeroAt;             // then this step (1-based) set to 0; 0 for none
        std::vector<int32_t> pattern;
        int32_t length;
    };
    const Case cases[] = {
        {"four steps", {4, 2, 3, 1}, 0, {4, 2, 3, 1, 0}, 4},
        {"a zero in the middle", {4, 2, 3, 1}, 2, {4, 0, 0, 0, 0}, 1},
        {"a zero at the first", {4, 2, 3}, 1, {0, 0, 0, 0}, 0},
        {"a zero at the last", std::vector<int32_t>(12, 8), 12, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0}, 11},
        {"all twelve at the largest", std::vector<int32_t>(12, 8), 0, std::vector<int32_t>(12, 8), 12},
        {"a step entered after an Off stays Off", {4, 0, 3}, 0, {4, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arp* effect = make();
        set(*effect, "ArpeggiatorUseClassic", 1);
        // The steps must be entered in rising order, since a step placed after an Off is not
        // taken: for 4, 0, 3 the 3 is dropped and the length stays 1.
        for (size_t i = 0; i < c.steps.size(); ++i)
            set(*effect, ("ArpeggiatorTab" + std::to_string(i + 1)).c_str(), c.steps[i]);
        // The zero is a later edit of a complete pattern: with 4 2 3 1 and step 2 set to 0, steps
        // 3 and 4 become 0 as well and the length falls from 4 to 1.
        if (c.zeroAt > 0)
            set(*effect, ("ArpeggiatorTab" + std::to_string(c.zeroAt)).c_str(), 0);
        EXPECT_EQ(effect->getPatternLength(), c.length);
        for (size_t i = 0; i < c.pattern.size(); ++i) {
            EXPECT_EQ(effect->getPattern()[i], c.pattern[i]) << i;
            EXPECT_EQ(valueOf(*effect, ("ArpeggiatorTab" + std::to_string(i + 1)).c_str()), c.pattern[i]) << i;
        }
    }
}

TEST_F(MidiArpeggiatorTest, APlayedChordArpeggiatesOnTheGridUntilItsKeysGoUp)
{
    // Three keys of 960 ticks: Down Only by the pattern 4 2 3 1, every 16th, until the keys
    // are released a tick early at 959; a pass that leaves the range folds the lowest note up.
    struct Case {
        const char* name;
        bool thru;
        std::vector<std::pair<const char*, int32_t>> edits;
        std::vector<Note> notes;
        double lengthTicks;
    };
    // The pattern counts the held keys from the lowest and goes on an octave higher past the last:
    // over 60 64 67, step 4 is 60 + 12 = 72, then 2, 3, 1 give 64, 67, 60. The next pass has moved
    // 60 up, so 4 2 3 1 over 64 67 72 gives 76, 67, 72, 64. An upper limit of 71 drops 72, 76 and
    // 72 and leaves their places silent; the other notes keep their ticks.
    const Case cases[] = {
        {"defaults", false, {},
         {{0, 72}, {120, 64}, {240, 67}, {360, 60}, {480, 76}, {600, 67}, {720, 72}, {840, 64}}, 120},
        {"8ths of 8th length", false, {{"ArpeggiatorQuantize", 7}, {"ArpeggiatorLength", 7}},
         {{0, 72}, {240, 64}, {480, 67}, {720, 60}}, 240},
        {"muted: no notes", false, {{"ArpeggiatorMute", 1}}, {}, 120},
        {"the upper limit 71 leaves out what lies above", false, {{"ArpeggiatorUpperLim", 71}},
         {{120, 64}, {240, 67}, {360, 60}, {600, 67}, {840, 64}}, 120},
        {"threshold 4 with three keys: nothing", false, {{"ArpeggiatorThreshhold", 4}}, {}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ear.heard.clear();
        Arp* effect = make();
        for (const auto& [name, value] : c.edits)
            set(*effect, name, value);
        // The keys last 1.0 s and the player is followed for 2.0 s, so a note played after the
        // release at 959 ticks would be heard. With 8ths the steps at 0, 240, 480 and 720 fit; the
        // next, at 960, comes too late.
        playKeys(*effect, {{60, 0.0}, {64, 0.0}, {67, 0.0}}, 1.0, 2.0);
        expectNotes(ear.heard, c.notes, PEvent::kTransportTimeFlag, c.lengthTicks);
        EXPECT_EQ(effect->engine(true).getHeldCount(), 0) << "every key released";
        EXPECT_FALSE(effect->engine(true).isRunning());
        EXPECT_EQ(effect->getLostEventCount(), 0);
    }
}

TEST_F(MidiArpeggiatorTest, ThruPassesThePlayedKeysBesideTheArpeggio)
{
    Arp* effect = make();
    set(*effect, "ArpeggiatorThru", 1);
    playKeys(*effect, {{60, 0.0}}, 0.25, 0.5);
    // The key itself, then the arpeggio of one key: the pattern's 4 three octaves up, its 2
    // one; the key is up at 239, before the third step.
    ASSERT_EQ(ear.heard.size(), 3u);
    EXPECT_EQ(ear.heard[0].note, 60);
    EXPECT_NEAR(ear.heard[0].length, 0.25, 1e-9);
    EXPECT_FALSE(ear.heard[0].flags & PEvent::kTransportTimeFlag) << "the key as it came";
    // With a single key each pattern number above 1 adds an octave: 4 is 60 + 36 = 96, 2 is 60 +
    // 12 = 72. The first event is left out because it lacks the transport flag that expectNotes
    // demands.
    expectNotes({ear.heard.begin() + 1, ear.heard.end()}, {{0, 96}, {120, 72}}, PEvent::kTransportTimeFlag);
}

TEST_F(MidiArpeggiatorTest, LiveKeysArpeggiateFromTheStopTimerAndStopWithTheirKeyUps)
{
    // With the transport stopped the live engine goes by the clock's time: 10.0 s is tick 9600,
    // where the first step is expected.
    clock.running = false;
    clock.clockTime = 10.0;
    Arp* effect = make();
    EXPECT_EQ(effect->getLookahead(), 15.0);
    effect->advance(playerStep(0.0));
    ASSERT_TRUE(effect->isStopped());
    for (uint8_t pitch : {60, 64}) {
        PMidiEvent* key = event(0x90, pitch, 100, -1.0, 0.0, true);
        // The false does not by itself prove that the key was swallowed: the next test expects the
        // same answer for a live note that thru passes on. The silence of the ear below is what
        // shows it.
        EXPECT_FALSE(effect->processLiveEvent(key));
        key->release();
    }
    EXPECT_TRUE(ear.heard.empty()) << "thru off: the keys go no further";
    // Timer calls 0.01 s apart are 9.6 ticks, far finer than the step of 120. At k = 30 the time
    // is 10.3 s, tick 9888: after the steps at 9600, 9720 and 9840, before the one at 9960. The
    // calls after that would show a step that outlived its keys.
    for (int32_t k = 0; k <= 40; ++k) {
        clock.clockTime = 10.0 + k * 0.01;
        if (k == 30)
            for (uint8_t pitch : {60, 64}) {
                PMidiEvent* up = event(0x80, pitch, 0, -1.0, 0.0, true);
                effect->processLiveEvent(up);
                up->release();
            }
        clock.fire(PMidiEffect::kStopTimer, clock.clockTime);
    }
    // From 9600 (10 s): 4 2 3 1 over 60 64, the keys up at 9888 before the fourth step.
    expectNotes(ear.heard, {{9600, 76}, {9720, 64}, {9840, 72}}, PMidiEvent::kLiveInputFlag);
    EXPECT_EQ(effect->engine(false).getHeldCount(), 0);
    EXPECT_EQ(effect->engine(true).getHeldCount(), 0) << "the played engine heard nothing";
}

TEST_F(MidiArpeggiatorTest, WhatPassesOnForInsertsAndSends)
{
    struct Case {
        const char* name;
        bool isSend;
        bool live;
        bool thru;
        uint8_t status;
        uint16_t flags;
        bool answer;
        int32_t heardStatus; // -1: nothing heard
        int32_t held;
    };
    // held counts events, not sounding keys: a played note-off waits in the held input just as a
    // note-on does. Live notes stay out of it, so their count is 0. For played events the answer
    // is true exactly when something was heard; the live rows expect false either way.
    const Case cases[] = {
        {"a played note-on is held and swallowed", false, false, false, 0x91, 0, false, -1, 1},
        {"a played note-off too", false, false, false, 0x81, 0, false, -1, 1},
        {"thru passes the held note", false, false, true, 0x91, 0, true, 0x91, 1},
        {"a controller passes", false, false, false, 0xB1, 0, true, 0xB1, 0},
        {"an insert passes a program change", false, false, false, 0xC1, 0, true, 0xC1, 0},
        {"a send drops a played program change", true, false, false, 0xC1, 0, false, -1, 0},
        {"a send re-channels a controller", true, false, false, 0xB1, 0, true, 0xB3, 0},
        {"a send passes a meta event unchanged", true, false, false, 0xC1, 0x40, true, 0xC1, 0},
        {"a note that is no channel message passes, not held", false, false, false, 0x91, 0x40, true, 0x91, 0},
        {"a live note is swallowed", false, true, false, 0x91, 0, false, -1, 0},
        {"thru passes a live note", false, true, true, 0x91, 0, false, 0x91, 0},
        {"a send keeps a live program change", true, true, false, 0xC1, 0, false, 0xC3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ear.heard.clear();
        // The 3 is the channel that a send gives to channel messages: 0xB1 comes out as 0xB3 and a
        // live 0xC1 as 0xC3. An insert leaves the channel alone, and so does a send for an event
        // flagged 0x40.
        host.channels[1] = 3;
        Arp* effect = make(!c.isSend);
        set(*effect, "ArpeggiatorThru", c.thru ? 1 : 0);
        effect->advance(playerStep(0.0));
        PMidiEvent* made = event(c.status, 60, 100, 0.5, 0.1, c.live);
        made->setFlag(c.flags, c.flags != 0);
        EXPECT_EQ(c.live ? effect->processLiveEvent(made) : effect->processEvent(made), c.answer);
        made->release();
        ASSERT_EQ(ear.heard.size(), c.heardStatus < 0 ? 0u : 1u);
        if (c.heardStatus >= 0) {
            EXPECT_EQ(ear.heard[0].status, c.heardStatus);
        }
        EXPECT_EQ(effect->getHeldInput().getCount(), c.held);
    }
    // A bypassed slot holds nothing.
    host.inserts[1] = false;
    Arp* effect = make();
    effect->advance(playerStep(0.0));
    PMidiEvent* note = event(0x90, 60, 100, 0.5, 0.1);
    effect->processEvent(note);
    note->release();
    EXPECT_EQ(effect->getHeldInput().getCount(), 0);
}

TEST_F(MidiArpeggiatorTest, TheTransportMovesAndResetsTheEngines)
{
    clock.running = false;
    clock.clockTime = 2.0;
    Arp* effect = make();
    effect->advance(playerStep(0.0));
    // Two live keys held.
    for (uint8_t pitch : {60, 64}) {
        PMidiEvent* key = event(0x90, pitch, 100, -1.0, 0.0, true);
        effect->processLiveEvent(key);
        key->release();
    }
    clock.fire(PMidiEffect::kStopTimer, clock.clockTime);
    ASSERT_EQ(effect->engine(false).getHeldCount(), 2);
    EXPECT_TRUE(effect->engine(false).isRunning());
    // A locate while stopped: the played engine to the position, the live one to the time.
    clock.clockTime = 3.0;
    // The two engines follow different clocks: the played one goes to the given 1000 ticks, the
    // live one to the clock's time, 3.0 s * 960 = 2880.
    effect->onLocate(1000.0);
    EXPECT_EQ(effect->getPlayedPosition(), 1000.0);
    EXPECT_EQ(effect->engine(true).clock, 1000.0);
    EXPECT_EQ(effect->engine(true).nextStep, 1000.0);
    EXPECT_EQ(effect->engine(false).clock, 2880.0);
    // A cycle wrap resets the played engine only; the live clock goes to the left locator.
    clock.left = 480.0;
    // A wrap comes in two calls. onCycleJump puts the played engine at the left locator, here 480;
    // onCycleWrapped then brings the live clock to the same place without dropping the keys it
    // holds.
    effect->onCycleJump(480.0, 1440.0, clock.getBarPosition(480.0));
    EXPECT_EQ(effect->engine(true).clock, 480.0);
    EXPECT_EQ(effect->getPlayedPosition(), 480.0);
    effect->onCycleWrapped();
    EXPECT_EQ(effect->engine(false).clock, 480.0);
    EXPECT_EQ(effect->engine(false).getHeldCount(), 2) << "held live keys survive a wrap";
    // A start puts the live clock at the position; a stop resets both engines.
    clock.running = true;
    clock.position = 960.0;
    // While the transport runs, the live clock goes by the position, here 960, and no longer by
    // the clock's time; after the stop it is the time again, 4.0 s * 960 = 3840. The fake clock is
    // changed before each call because the effect reads it there.
    effect->onStart();
    EXPECT_EQ(effect->engine(false).clock, 960.0);
    clock.running = false;
    clock.clockTime = 4.0;
    effect->onStop();
    EXPECT_EQ(effect->engine(false).getHeldCount(), 0);
    EXPECT_FALSE(effect->engine(false).isRunning());
    EXPECT_EQ(effect->engine(false).clock, 3840.0);
}

TEST_F(MidiArpeggiatorTest, SettingsReachTheEnginesOnTheirNextCall)
{
    Arp* effect = make();
    set(*effect, "ArpeggiatorQuantize", 17);
    set(*effect, "ArpeggiatorLength", 0);
    set(*effect, "ArpeggiatorThreshhold", 12);
    set(*effect, "ArpeggiatorMute", 1);
    // The effect keeps its settings and an engine takes them over at its next processRange, so the
    // old 120 ticks still stand right after the edit.
    EXPECT_EQ(effect->engineState(true).quantize, 120.0) << "not before the engine's next call";
    // The last argument picks the engine: 0 is the played one, 1 the live one. Each has its own
    // state, so both calls are needed before both can be checked.
    effect->processRange(0.0, 1.0, 0);
    effect->processRange(0.0, 1.0, 1);
    for (bool played : {true, false}) {
        const ArpSharedState& state = effect->engineState(played);
        EXPECT_EQ(state.quantize, 2880.0) << "1.";
        EXPECT_EQ(state.length, 40.0) << "32T";
        EXPECT_EQ(state.threshold, 12);
        EXPECT_TRUE(state.mute);
    }
    // NoteMin and NoteMax set both engines' range.
    set(*effect, "ArpeggiatorNoteMin", 30);
    set(*effect, "ArpeggiatorNoteMax", 90);
    effect->processRange(1.0, 2.0, 0);
    effect->processRange(1.0, 2.0, 1);
    for (bool played : {true, false}) {
        EXPECT_EQ(effect->engine(played).getLower(), 30);
        EXPECT_EQ(effect->engine(played).getUpper(), 90);
    }
}

// The default block, word by word in big-endian order.
std::vector<uint8_t> defaultBlock(bool big = true)
{
    // The parts add up to the 155 bytes the next test expects: 3 words, 13 chord bytes, 9 words,
    // 13 half words, 5 words and 12 reserved words, or 12 + 13 + 36 + 26 + 20 + 48. The 13 single
    // bytes leave what follows off a four-byte boundary, so the block cannot be treated as an
    // array of words.
    std::vector<uint8_t> bytes = words({0x61727067, 0x20010801, 0}, big);
    for (int8_t note : {64, 69, 74, 79, -1, -1, -1, -1, -1, -1, -1, -1, -1})
        bytes.push_back(uint8_t(note));
    const std::vector<uint8_t> counts = words({0x84, 1, 4, 4, 12, 1, 127, 1, 127}, big);
    bytes.insert(bytes.end(), counts.begin(), counts.end());
    for (int16_t step : {4, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 4}) {
        const auto word = uint16_t(step);
        bytes.push_back(uint8_t(big ? word >> 8 : word));
        bytes.push_back(uint8_t(big ? word : word >> 8));
    }
    const std::vector<uint8_t> rest = words({0, 0, 0, 0, 3}, big);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    for (int i = 0; i < 12; ++i) {
        const std::vector<uint8_t> reserved = words({0x20010801}, big);
        bytes.insert(bytes.end(), reserved.begin(), reserved.end());
    }
    return bytes;
}

TEST_F(MidiArpeggiatorTest, TheStoredBlockIsByteForByteAndAPresetIsItLittleEndian)
{
    Arp* effect = make();
    FMemoryStream stream;
    stream.byteOrder = 1;
    ASSERT_TRUE(effect->writeBlock(stream));
    EXPECT_EQ(bytesOf(stream).size(), 155u);
    EXPECT_EQ(bytesOf(stream), defaultBlock());
    std::unique_ptr<FMemoryStream> preset(effect->createPresetData());
    EXPECT_EQ(bytesOf(*preset), defaultBlock(false));
    EXPECT_FALSE(effect->applyPresetData(effect->getParameterTag("ArpeggiatorMute"))) << "not a memory stream";
}

TEST_F(MidiArpeggiatorTest, BlocksReadInEitherOrderAndOthersLeaveTheSettings)
{
    // A block with every setting changed.
    Arp* source = make();
    set(*source, "ArpeggiatorUseClassic", 1);
    set(*source, "ArpeggiatorTab1", 8);
    set(*source, "ArpeggiatorTab2", 7);
    set(*source, "ArpeggiatorTab3", 5);
    set(*source, "ArpeggiatorMode3", 1);
    set(*source, "ArpeggiatorThreshhold", 12);
    set(*source, "ArpeggiatorQuantize", 0);
    set(*source, "ArpeggiatorLength", 17);
    set(*source, "ArpeggiatorRange", 116);
    set(*source, "ArpeggiatorlowerLim", 20);
    set(*source, "ArpeggiatorUpperLim", 100);
    set(*source, "ArpeggiatorNoteMin", 30);
    set(*source, "ArpeggiatorNoteMax", 90);
    set(*source, "ArpeggiatorMute", 1);
    set(*source, "ArpeggiatorThru", 1);
    set(*source, "ArpeggiatorImmediateRange", 1);
    set(*source, "ArpeggiatorRecMode", 1);
    // source sets RecMode after the ArpeggiatorMode3 switch, because a mode switch clears
    // RecMode's bit, and UseClassic before the switch and the steps. This list compares the shown
    // values; the mode word and the pattern can differ from those and are compared on their own.
    const char* names[] = {"ArpeggiatorMute",     "ArpeggiatorMode",       "ArpeggiatorThreshhold",
                           "ArpeggiatorQuantize", "ArpeggiatorLength",     "ArpeggiatorlowerLim",
                           "ArpeggiatorUpperLim", "ArpeggiatorNoteMin",    "ArpeggiatorNoteMax",
                           "ArpeggiatorRecMode",  "ArpeggiatorRange",      "ArpeggiatorImmediateRange",
                           "ArpeggiatorUseClassic", "ArpeggiatorTab1",     "ArpeggiatorTab3",
                           "ArpeggiatorTab4",     "ArpeggiatorThru",       "ArpeggiatorMode3",
                           "ArpeggiatorMode4"};
    for (int16_t order : {int16_t(1), int16_t(0)}) {
        SCOPED_TRACE(order == 1 ? "big-endian" : "written little-endian, read as big-endian");
        FMemoryStream written;
        written.byteOrder = order;
        ASSERT_TRUE(source->writeBlock(written));
        Arp* effect = make();
        // This stream starts in big-endian order both times. For the little-endian block the read
        // has to find the order itself and then put the stream's order back.
        FMemoryStream stream;
        fill(stream, bytesOf(written));
        EXPECT_TRUE(effect->readBlock(stream));
        EXPECT_EQ(stream.byteOrder, 1) << "the stream's order comes back";
        EXPECT_EQ(stream.tell(), 155);
        for (const char* name : names)
            EXPECT_EQ(valueOf(*effect, name), valueOf(*source, name)) << name;
        EXPECT_EQ(effect->getModeWord() & 0x7FFu, source->getModeWord() & 0x7FFu);
        EXPECT_EQ(effect->getPattern(), source->getPattern());
        EXPECT_EQ(effect->getPatternLength(), 3);
        effect->processRange(0.0, 1.0, 0);
        EXPECT_EQ(effect->engine(true).getLower(), 30) << "NoteMin sets the engines' range";
        EXPECT_EQ(effect->engineState(true).quantize, 40.0) << "the list index's ticks";
    }
    struct Case {
        const char* name;
        int32_t tag;
        int32_t version;
    };
    // The two versions lie on either side of 0x2001, the upper half of the version the block
    // carries. 0x2000FFFF shows that a large lower half does not make up for a smaller upper half.
    const Case others[] = {
        {"another tag", 0x6563686F, 0x20010801},
        {"version 0x2002", 0x61727067, 0x20020801},
        {"version 0x2000", 0x61727067, 0x2000FFFF},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = defaultBlock();
        const std::vector<uint8_t> head = words({c.tag, c.version});
        std::copy(head.begin(), head.end(), bytes.begin());
        // Byte 12 follows the three words at the start and is the first chord byte; its 10 would
        // replace the default 64 if the block were read.
        bytes[12] = 10; // a chord that must not be read
        Arp* effect = make();
        set(*effect, "ArpeggiatorRange", 50);
        FMemoryStream stream;
        fill(stream, bytes);
        // A block that is not taken is no error: the answer is true and the position at 0 is what
        // tells the caller. The range of 50 differs from the default 12, so the check below also
        // shows that the settings were not reset.
        EXPECT_TRUE(effect->readBlock(stream)) << "the read counts as done";
        EXPECT_EQ(stream.tell(), 0) << "back to where the block began";
        EXPECT_EQ(valueOf(*effect, "ArpeggiatorRange"), 50);
        EXPECT_EQ(effect->getChord()[0], 64);
    }
    // Cut after the chord: the rest reads as zeros, each value within its range.
    std::vector<uint8_t> cut = defaultBlock();
    // Keeps 12 bytes of head and 13 of chord. The zeros read after them are raised into range:
    // threshold 0 becomes 1 and range 0 becomes 6, while quantize keeps its 0, a valid index. A
    // pattern of zeros has length 0.
    cut.resize(12 + 13);
    Arp* effect = make();
    FMemoryStream stream;
    fill(stream, cut);
    EXPECT_TRUE(effect->readBlock(stream));
    EXPECT_EQ(stream.tell(), stream.getSize()) << "never past the stream";
    EXPECT_EQ(effect->getChord()[0], 64);
    EXPECT_EQ(valueOf(*effect, "ArpeggiatorThreshhold"), 1);
    EXPECT_EQ(valueOf(*effect, "ArpeggiatorRange"), 6);
    EXPECT_EQ(valueOf(*effect, "ArpeggiatorQuantize"), 0);
    EXPECT_EQ(effect->getPatternLength(), 0);
}

TEST_F(MidiArpeggiatorTest, PresetsArchivesAndCopiesKeepEverySetting)
{
    Arp* effect = make();
    set(*effect, "ArpeggiatorRange", 30);
    set(*effect, "ArpeggiatorMode5", 1);
    set(*effect, "ArpeggiatorLength", 10);
    // The settings travel three ways, by preset into recalled, by archive into read and by clone
    // into copy; one loop then holds the three to the same values.
    std::unique_ptr<FMemoryStream> preset(effect->createPresetData());
    Arp* recalled = make();
    EXPECT_TRUE(recalled->applyPresetData(preset.get()));
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(effect->write(archive));
    }
    stream.rewind();
    auto* read = new PMidiArpeggiator;
    {
        FBinaryArchive archive(&stream, false);
        EXPECT_TRUE(read->read(archive));
    }
    EXPECT_EQ(stream.tell(), stream.getSize());
    auto* copy = static_cast<PMidiArpeggiator*>(effect->clone());
    for (Arp* other : {recalled, read, copy}) {
        EXPECT_EQ(valueOf(*other, "ArpeggiatorRange"), 30);
        EXPECT_EQ(valueOf(*other, "ArpeggiatorMode"), 4);
        EXPECT_EQ(valueOf(*other, "ArpeggiatorMode5"), 1);
        EXPECT_EQ(valueOf(*other, "ArpeggiatorMode4"), 0);
        EXPECT_EQ(valueOf(*other, "ArpeggiatorLength"), 10);
        EXPECT_FALSE(enabled(*other, "ArpeggiatorUseClassic"));
    }
    copy->release();
    read->release();
    PMidiEffectBase* made = PMidiEffectBase::create("Dorvik 5");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<PMidiArpeggiator*>(made), nullptr);
    EXPECT_STREQ(made->getName().text(), "Dorvik 5");
    EXPECT_TRUE(made->hasInspector()) << "it has an editor";
    EXPECT_FALSE(made->hasEditor()) << "not one to embed";
    EXPECT_EQ(made->openEditor(0, "x"), nullptr) << "no view to embed";
    made->release();
}

TEST_F(MidiArpeggiatorTest, TheRecModeChordTakesTheFirstTwelveMarkedKeys)
{
    Arp* effect = make();
    bool marked[ArpEngine::kKeys] = {};
    // Fourteen keys are marked. The chord has thirteen places but takes twelve keys, 0 to 110, so
    // 120 and 127 are dropped and the last place stays -1.
    for (int32_t key : {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 127})
        marked[key] = true;
    effect->setChord(marked);
    const std::array<int8_t, ArpSharedState::kChordBytes> expected{0,  10, 20, 30,  40,  50, 60,
                                                                   70, 80, 90, 100, 110, -1};
    EXPECT_EQ(effect->getChord(), expected);
}

// The keyboard of the window shows the chord and makes it: its clicks give the chord the first
// twelve marked keys, rising, and the keyboard then shows what was kept; a preset's chord
// shows at once.
TEST_F(MidiArpeggiatorTest, TheChordKeyboardShowsAndMakesTheRecModeChord)
{
    Arp* effect = make();
    PEffectKeyboard::Look look;
    EXPECT_FALSE(effect->getKeyboardLook("KeyboardView1", look));
    EXPECT_FALSE(effect->getKeyboardLook(nullptr, look));
    ASSERT_TRUE(effect->getKeyboardLook("KeyboardView", look));
    EXPECT_EQ(look.listener, effect);
    EXPECT_EQ(look.options, 5) << "toggling keys across";
    // The link runs both ways: clicks go from the keyboard to its listener, and adoptKeyboard
    // gives the effect the keyboard on which it marks the chord.
    FakeKeyboard keys(look.listener);
    effect->adoptKeyboard("KeyboardView", &keys);
    EXPECT_EQ(effect->getKeyboard(), &keys);
    EXPECT_EQ(keys.marked(), std::vector<int32_t>({64, 69, 74, 79})) << "the default chord";
    // Clicks toggle: 64 was marked and goes out, 40 comes in. The chord is kept in rising order,
    // so 40 lands in the first place ahead of 69 although it was clicked last.
    keys.click(64);
    keys.click(40);
    EXPECT_EQ(keys.marked(), std::vector<int32_t>({40, 69, 74, 79}));
    EXPECT_EQ(effect->getChord()[0], 40);
    EXPECT_EQ(effect->getChord()[4], -1);

    // Eleven, twelve and thirteen keys: at most twelve are kept, the lowest.
    struct Case {
        int32_t keys;
        int32_t kept;
    };
    for (const Case c : {Case{11, 11}, Case{12, 12}, Case{13, 12}}) {
        SCOPED_TRACE(c.keys);
        // Unmarking first matters: a round of eleven or twelve keys leaves 127 marked, and the
        // click below would then turn it off instead of on.
        for (int32_t key : keys.marked())
            keys.setMarked(key, false);
        // Marks c.keys - 1 multiples of 9; the click then adds 127 as the last key. For 13 that is
        // 9 to 108, twelve keys, so 127 is the thirteenth and is dropped, leaving 108 on top. For
        // 12 it is 9 to 99, and 127 is kept.
        for (int32_t k = 1; k < c.keys; ++k)
            keys.setMarked(k * 9, true);
        keys.click(127);
        std::vector<int32_t> chord;
        for (int8_t key : effect->getChord())
            if (key >= 0)
                chord.push_back(key);
        EXPECT_EQ(int32_t(chord.size()), c.kept);
        EXPECT_TRUE(std::is_sorted(chord.begin(), chord.end()));
        EXPECT_EQ(keys.marked(), chord) << "the keyboard shows the kept chord";
        EXPECT_EQ(chord.back(), c.keys > 12 ? 12 * 9 : 127);
    }

    auto* other = new Arp;
    // The preset holds the default chord of a fresh effect and stands on its own, so that effect
    // can be released before the preset is applied.
    std::unique_ptr<FMemoryStream> preset(other->createPresetData());
    other->release();
    ASSERT_TRUE(effect->applyPresetData(preset.get()));
    EXPECT_EQ(keys.marked(), std::vector<int32_t>({64, 69, 74, 79})) << "the preset's chord shows";
    // keys is a local that ends with the test while the fixture still has the effect, so the
    // effect has to let go of the keyboard first.
    effect->closeEditors();
    EXPECT_EQ(effect->getKeyboard(), nullptr);
}

}} // namespace
} // namespace lumetra::test
