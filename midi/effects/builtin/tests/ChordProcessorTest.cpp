// "Chorder": the chords each mode and switch makes, the keys it counts as held, the variation
// a note-off remembers, filling of empty variations, the radio values, the keyboards' edits,
// its stored block and presets.
#include "midi/effects/builtin/ChordProcessor.h"

#include "foundation/containers/CmBitSet.h"
#include "midi/effects/builtin/PEffectKeyboard.h"
#include "midi/effects/builtin/tests/BuiltinEffectFixture.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UView.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Chorder = ChordProcessor;

// One input event. The defaults suit tests where time plays no part; live marks it as coming from
// a keyboard, whose keys stay held until their note-off, while a played-back note is held for its
// length.
struct Played {
    uint8_t status;
    uint8_t key;
    uint8_t velocity;
    double time = 1.0;
    double length = 0.5;
    bool live = false;
};

// What the comparisons look at in an output message. Time, length and flags are left out, so a
// test that needs them reads the listener itself.
struct Sent {
    uint8_t status;
    uint8_t key;
    uint8_t velocity;
    bool operator==(const Sent&) const = default;
};

// Lets a failed comparison print readable messages, such as "90 60 100" for a note-on. The casts
// keep the bytes from being printed as characters, and std::dec undoes the hex for the numbers
// after it.
std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << std::hex << int(s.status) << std::dec << " " << int(s.key) << " " << int(s.velocity);
}

// A fixture of its own beside the shared one: these effects are given no clock, and events go
// straight into processEvent().
class ChordProcessorTest : public ::testing::Test {
protected:
    // Switches every slot of the host on, so that no test depends on the host's own defaults.
    ChordProcessorTest()
    {
        for (bool& on : host.inserts)
            on = true;
        for (bool& on : host.sends)
            on = true;
    }
    ~ChordProcessorTest() override
    {
        // The destructor's body runs before the members go, so each effect lets go of the listener
        // while that still exists.
        for (Chorder* effect : effects) {
            effect->getEffectOutput()->disconnectAll();
            effect->release();
        }
    }
    // Binds to slot 1 as an insert or as a send. The fixture keeps the reference and releases it,
    // so tests must not release what they get here.
    Chorder* make(bool isInsert = true)
    {
        auto* effect = new Chorder;
        effect->bind(&host, 1, isInsert, !isInsert);
        effect->getEffectOutput()->connect(&ear);
        effects.push_back(effect);
        return effect;
    }
    // Goes through changeValue(), so the effect reacts as to a control. That reaction also fills
    // empty variations, which is why most tests set their values before they enter chords.
    static void set(Chorder& effect, const char* name, int32_t value)
    {
        UValue* shown = effect.getParameterTag(name);
        // A failed ASSERT returns from this helper alone; the calling test runs on.
        ASSERT_NE(shown, nullptr) << name;
        shown->changeValue(value);
    }
    // Adds the notes to the zone and removes none, so calling it twice for one zone gathers both
    // sets.
    static void chord(Chorder& effect, int32_t key, int32_t variation, std::initializer_list<int32_t> notes)
    {
        for (int32_t note : notes)
            effect.setNote(Chorder::zoneIndex(key, variation), note, true);
    }
    // Sends the events in order and returns what this call brought out. The effect keeps its state
    // between calls, so held keys and remembered variations carry over, which several tests rely
    // on.
    std::vector<Sent> play(Chorder& effect, const std::vector<Played>& events)
    {
        ear.heard.clear();
        for (const Played& p : events) {
            auto* event = new PMidiEvent(p.status, p.key, p.velocity);
            event->setTime(p.time);
            event->setLength(p.length);
            event->setFlag(PMidiEvent::kLiveInputFlag, p.live);
            // The effect has to report each event as taken, even one it doesn't pass on.
            EXPECT_TRUE(effect.processEvent(event));
            event->release();
        }
        std::vector<Sent> sent;
        for (const Listener::Heard& h : ear.heard)
            sent.push_back({h.status, h.note, h.velocity});
        return sent;
    }
    // Expected output in which all messages share a velocity and status, in sounding order: the
    // chord's notes, then the played key.
    static std::vector<Sent> on(std::initializer_list<int32_t> keys, uint8_t velocity = 100, uint8_t status = 0x90)
    {
        std::vector<Sent> sent;
        for (int32_t key : keys)
            sent.push_back({status, uint8_t(key), velocity});
        return sent;
    }

    SwitchHost host;
    Listener ear;
    std::vector<Chorder*> effects;
};

// Global transpose uses the zone of key 60 and moves it so that its lowest note meets the played
// key: {55, 64} played at 60 moves by 5 to {60, 69}. One octave uses the zone of the same key
// within the octave and moves it by whole octaves. All notes takes the played key's own zone and
// moves nothing.
TEST_F(ChordProcessorTest, EachChordModeFindsItsZoneAndMovesTheChordToThePlayedKey)
{
    struct Case {
        const char* what;
        int32_t chordMode;
        int32_t zoneKey;
        std::vector<int32_t> notes;
        int32_t played;
        std::vector<int32_t> heard; // chord notes, then the played key
    };
    // At the top, {40, 60} played at 107 moves by 67 to {107, 127}; played at 108 it moves by 68,
    // and 128 drops out while 108 stays. The played key comes last in each list, even where the
    // chord already holds the same pitch.
    const std::vector<Case> cases = {
        {"one octave: an octave below", Chorder::kOneOctave, 60, {60, 64, 67}, 48, {48, 52, 55, 48}},
        {"one octave: the zone's own octave", Chorder::kOneOctave, 60, {60, 64, 67}, 60, {60, 64, 67, 60}},
        {"one octave: two octaves up", Chorder::kOneOctave, 60, {60, 64, 67}, 84, {84, 88, 91, 84}},
        {"one octave: an empty zone key adds nothing", Chorder::kOneOctave, 60, {60, 64, 67}, 62, {62}},
        {"one octave: a chord an octave below its zone key moves up", Chorder::kOneOctave, 62, {50, 53}, 62, {62, 65, 62}},
        {"global transpose", Chorder::kGlobalTranspose, 60, {60, 64, 67}, 65, {65, 69, 72, 65}},
        {"global transpose: from the zone's lowest note", Chorder::kGlobalTranspose, 60, {55, 64}, 60, {60, 69, 60}},
        {"all notes: the key's own chord", Chorder::kAllNotes, 61, {40, 70}, 61, {40, 70, 61}},
        {"all notes: another key has none", Chorder::kAllNotes, 61, {40, 70}, 60, {60}},
        // Pitches moved past either end of the keyboard are left out, the rest sound.
        {"at the top: 127 sounds", Chorder::kGlobalTranspose, 60, {40, 60}, 107, {107, 127, 107}},
        {"above the top: 128 left out", Chorder::kGlobalTranspose, 60, {40, 60}, 108, {108, 108}},
        {"at the bottom: 0 sounds", Chorder::kGlobalTranspose, 60, {40, 60}, 0, {0, 20, 0}},
        {"below the bottom: -1 left out", Chorder::kOneOctave, 61, {61, 73}, 1, {1, 13, 1}},
    };
    // A fresh effect for each case, as chords and modes would otherwise carry over into the next
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chorder* effect = make();
        set(*effect, "chordmode", c.chordMode);
        for (int32_t note : c.notes)
            effect->setNote(Chorder::zoneIndex(c.zoneKey, 0), note, true);
        // The chord notes take the velocity of the played note, so one value serves for all of
        // them.
        std::vector<Sent> expected;
        for (int32_t key : c.heard)
            expected.push_back({0x90, uint8_t(key), 100});
        EXPECT_EQ(play(*effect, {{0x90, uint8_t(c.played), 100}}), expected);
    }
}

// The chord's notes are new events, so anything not carried over from the played one would fall
// back to a default. The values here differ from those play() uses by default.
TEST_F(ChordProcessorTest, AChordNoteCarriesThePlayedNotesTimeLengthChannelAndFlags)
{
    Chorder* effect = make();
    // No mode is set, so global transpose applies: the lowest note 60 moves to the played 62, and
    // 67 goes by the same 2 to 69.
    chord(*effect, 60, 0, {60, 67});
    auto* played = new PMidiEvent(0x93, 62, 90);
    played->setTime(2.5);
    played->setLength(0.75);
    played->setFlag(PEvent::kTransportTimeFlag, true);
    EXPECT_TRUE(effect->processEvent(played));
    played->release();
    // Two chord notes and the played one; the indexed checks below need at least two.
    ASSERT_EQ(ear.heard.size(), 3u);
    for (const Listener::Heard& h : ear.heard) {
        EXPECT_EQ(h.status, 0x93);
        EXPECT_EQ(h.velocity, 90);
        EXPECT_DOUBLE_EQ(h.time, 2.5);
        EXPECT_DOUBLE_EQ(h.length, 0.75);
        EXPECT_TRUE(h.flags & PEvent::kTransportTimeFlag);
    }
    EXPECT_EQ(ear.heard[0].note, 62);
    EXPECT_EQ(ear.heard[1].note, 69);
}

// With thru off, note-ons and note-offs are held back while controller and pitch bend messages
// pass. Chords still sound, so the notes are replaced by their chords.
TEST_F(ChordProcessorTest, ThruPassesOrReplacesTheNotesAndOtherMessagesAlwaysPass)
{
    const std::vector<Played> input = {{0x90, 60, 100}, {0xB0, 7, 90}, {0x80, 60, 0}, {0xE0, 0, 64}};
    // With no chord entered the effect is transparent: the output equals the input, message by
    // message.
    Chorder* fresh = make();
    EXPECT_EQ(play(*fresh, input), (std::vector<Sent>{{0x90, 60, 100}, {0xB0, 7, 90}, {0x80, 60, 0}, {0xE0, 0, 64}}));
    Chorder* noThru = make();
    set(*noThru, "thruButton", 0);
    EXPECT_EQ(play(*noThru, input), (std::vector<Sent>{{0xB0, 7, 90}, {0xE0, 0, 64}}));
    // {60, 64} played at 62 gives 62 and 66. This 62 is the chord's own lowest note; with thru on,
    // the played key would add a second one.
    chord(*noThru, 60, 0, {60, 64});
    EXPECT_EQ(play(*noThru, {{0x90, 62, 100}}), on({62, 66}));
}

// The false result tells the caller that the event went nowhere; the reference stays with the
// caller either way.
TEST_F(ChordProcessorTest, AnUnconnectedOutputTakesNothing)
{
    Chorder* effect = make();
    effect->getEffectOutput()->disconnectAll();
    auto* event = new PMidiEvent(0x90, 60, 100);
    EXPECT_FALSE(effect->processEvent(event));
    event->release();
}

// The 128 velocities are shared out by whole division: variation = velocity / (128 / limit), held
// to limit - 1. At limit 3 a velocity of 83 gives 83 / 42 = 1 and 84 gives 2; 127 / 42 = 3 is held
// to 2.
TEST_F(ChordProcessorTest, TheVelocityChoosesAVariationUpToTheLimit)
{
    struct Case {
        int32_t limit;
        uint8_t velocity;
        int32_t variation;
    };
    const Case cases[] = {
        {1, 1, 0},   {1, 127, 0},                                      // one variation
        {2, 63, 0},  {2, 64, 1},  {2, 127, 1},                         // 128 / 2 = 64
        {3, 41, 0},  {3, 42, 1},  {3, 83, 1}, {3, 84, 2}, {3, 127, 2}, // 128 / 3 = 42; 126..127 kept at 2
        {8, 15, 0},  {8, 16, 1},  {8, 127, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " velocity " + std::to_string(c.velocity));
        Chorder* effect = make();
        set(*effect, "chordmode", Chorder::kAllNotes);
        set(*effect, "switchMode", Chorder::kVelocitySwitch);
        set(*effect, "variationLimiter", c.limit);
        // Variation v holds the note 20 + v alone.
        for (int32_t v = 0; v < Chorder::kVariations; ++v)
            chord(*effect, 60, v, {20 + v});
        EXPECT_EQ(play(*effect, {{0x90, 60, c.velocity}}),
                  (std::vector<Sent>{{0x90, uint8_t(20 + c.variation), c.velocity}, {0x90, 60, c.velocity}}));
        // The choice is remembered for each key, so that the note-off can end the same chord
        // later.
        EXPECT_EQ(effect->getRememberedVariation(60), c.variation);
    }
}

// The variation is the interval in semitones minus one, held to limit - 1, and the chord is that
// of the lower key. 60 and 64 are 4 apart, which gives variation 3 and its note 33. Any other
// number of held keys gives no chord.
TEST_F(ChordProcessorTest, TwoHeldKeysChooseByTheirIntervalForTheLowerKey)
{
    struct Case {
        const char* what;
        int32_t limit;
        std::vector<Played> input;
        std::vector<Sent> chordNotes; // what the last event adds before it passes
    };
    // Live events carry no length here, so the key counts as held until its note-off comes.
    auto live = [](uint8_t status, uint8_t key, uint8_t velocity = 100) {
        return Played{status, key, velocity, 0.0, 0.0, true};
    };
    // In the case with one key released, 67 is struck again while it is still held. A repeated key
    // counts once, so 60 and 67 make an interval of 7, variation 6 and the note 36. With the limit
    // at 2, the interval of 4 is held to variation 1, the note 31.
    const std::vector<Case> cases = {
        {"one key held: no chord", 8, {live(0x90, 60)}, {}},
        {"60 and 64: variation 3 of key 60", 8, {live(0x90, 60), live(0x90, 64)}, on({33})},
        {"the limit caps it", 2, {live(0x90, 60), live(0x90, 64)}, on({31})},
        {"a second apart: variation 0", 8, {live(0x90, 60), live(0x90, 61)}, on({30})},
        {"three held: none", 8, {live(0x90, 60), live(0x90, 64), live(0x90, 67)}, {}},
        {"one released of three: 60 and 67", 8,
         {live(0x90, 60), live(0x90, 64), live(0x90, 67), live(0x80, 64, 0), live(0x90, 67)}, on({36})},
        // Played-back notes sound from their start to their end; one ending at the next
        // note's start is no longer held.
        {"played back: 60 still sounds at 64", 8, {{0x90, 60, 100, 0.0, 2.0}, {0x90, 64, 100, 1.0, 2.0}}, on({33})},
        {"played back: 60 ended at 64's start", 8, {{0x90, 60, 100, 0.0, 1.0}, {0x90, 64, 100, 1.0, 2.0}}, {}},
        {"played back: 60 ends just after", 8, {{0x90, 60, 100, 0.0, 1.001}, {0x90, 64, 100, 1.0, 2.0}}, on({33})},
        {"played back: a locate back forgets the later ends", 8,
         {{0x90, 60, 100, 5.0, 9.0}, {0x90, 64, 100, 1.0, 2.0}}, {}},
    };
    // A new effect starts with no held keys, which matters here more than the chords do.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chorder* effect = make();
        set(*effect, "chordmode", Chorder::kAllNotes);
        set(*effect, "switchMode", Chorder::kNoteRangeSwitch);
        set(*effect, "variationLimiter", c.limit);
        // Variation v of key 60 holds the note 30 + v alone, so the note heard tells which
        // variation was chosen. The other keys stay empty, so a chord taken from the upper key
        // would be silent.
        for (int32_t v = 0; v < Chorder::kVariations; ++v)
            chord(*effect, 60, v, {30 + v});
        // The earlier events go in through a call of their own, so the comparison sees only what
        // the last event caused.
        std::vector<Played> before(c.input.begin(), c.input.end() - 1);
        play(*effect, before);
        const Played& last = c.input.back();
        std::vector<Sent> expected = c.chordNotes;
        expected.push_back({last.status, last.key, last.velocity});
        EXPECT_EQ(play(*effect, {last}), expected);
    }
}

// A chord note goes on sounding until its own note-off, so the end has to use the variation of the
// start. At limit 2 a velocity of 100 chooses variation 1 (100 / 64), while a release velocity of
// 10 would choose 0 and leave the note 50 sounding.
TEST_F(ChordProcessorTest, ANoteOffEndsTheChordItsNoteOnChose)
{
    struct Case {
        const char* what;
        Played off;
    };
    const Case cases[] = {
        {"a note-on of velocity 0", {0x90, 60, 0}},
        {"a live note-off", {0x80, 60, 0, 1.0, 0.0, true}},
        // A release velocity would choose another variation: its chord's notes would hang.
        {"a played-back note-off with a release velocity", {0x80, 60, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chorder* effect = make();
        set(*effect, "chordmode", Chorder::kAllNotes);
        set(*effect, "switchMode", Chorder::kVelocitySwitch);
        set(*effect, "variationLimiter", 2);
        chord(*effect, 60, 0, {40});
        chord(*effect, 60, 1, {50});
        EXPECT_EQ(play(*effect, {{0x90, 60, 100}}), on({50, 60}));
        // The chord's note-off takes the form of the one received: a note-on of velocity 0 stays
        // one, and a release velocity is passed on.
        EXPECT_EQ(play(*effect, {c.off}), (std::vector<Sent>{{c.off.status, 50, c.off.velocity},
                                                             {c.off.status, 60, c.off.velocity}}));
    }
    // A key never played has no chord to end.
    Chorder* effect = make();
    set(*effect, "switchMode", Chorder::kVelocitySwitch);
    chord(*effect, 60, 0, {40});
    // In global transpose the chord {40} would move to 62 and be heard as a second 62. A single
    // one shows that the remembered choice decides and not the velocity.
    EXPECT_EQ(play(*effect, {{0x90, 62, 0}}), on({62}, 0));
}

// Filling copies from below in order, so variations 5 to 7 of key 60 all repeat variation 4 (note
// 44). Key 61 has its first chord in variation 2: 0 and 1 have nothing below them to copy.
TEST_F(ChordProcessorTest, AnEmptyVariationRepeatsTheNearestLowerOneAfterAnyValueChange)
{
    Chorder* effect = make();
    for (int32_t v = 0; v <= 4; ++v)
        chord(*effect, 60, v, {40 + v});
    chord(*effect, 61, 2, {70});
    // Entering notes doesn't fill anything by itself; it takes the value change that follows, even
    // one that has nothing to do with chords.
    EXPECT_TRUE(effect->isZoneEmpty(Chorder::zoneIndex(60, 5)));
    set(*effect, "thruButton", 1);
    for (int32_t v = 5; v < Chorder::kVariations; ++v) {
        EXPECT_TRUE(effect->hasNote(Chorder::zoneIndex(60, v), 44)) << v;
        EXPECT_FALSE(effect->hasNote(Chorder::zoneIndex(60, v), 40)) << v;
    }
    // An empty variation 0 stays empty; the variations above the first chord repeat it.
    EXPECT_TRUE(effect->isZoneEmpty(Chorder::zoneIndex(61, 0)));
    EXPECT_TRUE(effect->isZoneEmpty(Chorder::zoneIndex(61, 1)));
    EXPECT_TRUE(effect->hasNote(Chorder::zoneIndex(61, 7), 70));
    EXPECT_TRUE(effect->isZoneEmpty(Chorder::zoneIndex(62, 7)));
}

// Each group of radios stands for one list value: a click on a radio sets the value and turns the
// others of its group off. The names are told apart by case and number: "chordmode" is the list
// value, "chordMode1" to "chordMode3" are its radios.
TEST_F(ChordProcessorTest, RadioValuesFollowTheModesAndSetThem)
{
    Chorder* effect = make();
    // Three chord modes, four switch modes and eight variations in one string. The expected
    // strings are written in the same three parts, which the compiler joins.
    auto radios = [&] {
        std::string shown;
        for (const char* name : {"chordMode1", "chordMode2", "chordMode3", "switchMode1", "switchMode2", "switchMode3",
                                 "switchMode4", "variation1", "variation2", "variation3", "variation4", "variation5",
                                 "variation6", "variation7", "variation8"})
            shown += effect->getParameterTag(name)->getValue() ? '1' : '0';
        return shown;
    };
    // Shows which variations can be chosen for editing, "variation1" leftmost.
    auto enabled = [&] {
        std::string shown;
        for (int32_t k = 1; k <= Chorder::kVariations; ++k)
            shown += effect->getParameterTag(("variation" + std::to_string(k)).c_str())->isEnabled() ? '1' : '0';
        return shown;
    };
    // Defaults: global transpose, no switch, variation 1, one variation.
    EXPECT_EQ(radios(), "001" "0010" "10000000");
    EXPECT_EQ(enabled(), "10000000");
    set(*effect, "chordMode1", 1);
    set(*effect, "switchMode1", 1);
    // The radios don't follow the order of the modes' numbers: the first stands for all notes,
    // although the stored block holds 1 for one octave, the second radio.
    EXPECT_EQ(effect->getParameterTag("chordmode")->getValue(), Chorder::kAllNotes);
    EXPECT_EQ(effect->getParameterTag("switchMode")->getValue(), Chorder::kVelocitySwitch);
    EXPECT_EQ(radios(), "100" "1000" "10000000");
    // The limit enables variations 2..limit: at 7 the eighth stays off, at 8 it is on.
    set(*effect, "variationLimiter", 7);
    EXPECT_EQ(enabled(), "11111110");
    set(*effect, "variationLimiter", 8);
    EXPECT_EQ(enabled(), "11111111");
    set(*effect, "variationLimiter", 9);
    // The limit is held to 8, the number of variations, so 9 leaves it where it was.
    EXPECT_EQ(effect->getParameterTag("variationLimiter")->getValue(), 8);
    set(*effect, "variation6", 1);
    // "chordZones" counts from 0, so the sixth radio gives 5.
    EXPECT_EQ(effect->getParameterTag("chordZones")->getValue(), 5);
    EXPECT_EQ(radios(), "100" "1000" "00000100");
    // A click on the radio already on leaves it on.
    set(*effect, "chordMode1", 0);
    EXPECT_EQ(radios(), "100" "1000" "00000100");
    // The fourth switch mode lies past the modes' range: it stays "No Switch", and no
    // switch edits variation 0 alone.
    set(*effect, "switchMode4", 1);
    EXPECT_EQ(effect->getParameterTag("switchMode")->getValue(), Chorder::kNoSwitch);
    // With no switch there is nothing to choose a variation by, so the editing falls back from the
    // sixth to the first, whatever the limit is.
    EXPECT_EQ(enabled(), "10000000");
    EXPECT_EQ(effect->getZoneKey(), 60);
    EXPECT_EQ(effect->getParameterTag("chordZones")->getValue(), 0);
    // The list values themselves leave the radios as they are.
    set(*effect, "chordmode", Chorder::kOneOctave);
    EXPECT_EQ(radios().substr(0, 3), "100");
    // A name the effect doesn't know goes on to the base class, so both lookups give the same
    // result for unknown names.
    EXPECT_EQ(effect->getParameterTag("nothing of the chorder's"), effect->PMidiEffectBase::getParameterTag("x"));
}

// The reset has to clear two things, the stored chords and the record of held keys, and the test
// checks them apart.
TEST_F(ChordProcessorTest, ResetClearsEveryChordAndTheHeldKeys)
{
    Chorder* effect = make();
    set(*effect, "chordmode", Chorder::kAllNotes);
    set(*effect, "switchMode", Chorder::kNoteRangeSwitch);
    set(*effect, "variationLimiter", 8);
    chord(*effect, 60, 3, {33});
    // The last key and last variation, so that a loop ending one zone too early would be noticed.
    chord(*effect, 127, 7, {1});
    play(*effect, {{0x90, 60, 100, 0.0, 0.0, true}});
    set(*effect, "resetButton", 1);
    for (int32_t zone = 0; zone < Chorder::kZones; ++zone)
        ASSERT_TRUE(effect->isZoneEmpty(zone)) << zone;
    // The chord is put back after the reset. 60 and 64 together would choose variation 3 and sound
    // 33, so the silence comes from the forgotten key and not from an empty zone.
    chord(*effect, 60, 3, {33});
    // 60 is no longer held: 64 alone chooses nothing.
    EXPECT_EQ(play(*effect, {{0x90, 64, 100, 0.0, 0.0, true}}), on({64}));
}

// The host's channel 5 for slot 1 replaces the channel of all that leaves a send, controller
// messages included: 0x92 becomes 0x95 and 0xB2 becomes 0xB5.
TEST_F(ChordProcessorTest, ASendGivesItsChannelToTheChordAndThePlayedNote)
{
    host.channels[1] = 5;
    Chorder* effect = make(false);
    chord(*effect, 60, 0, {60, 64});
    EXPECT_EQ(play(*effect, {{0x92, 60, 100}, {0xB2, 7, 1}}),
              (std::vector<Sent>{{0x95, 60, 100}, {0x95, 64, 100}, {0x95, 60, 100}, {0xB5, 7, 1}}));
    // The editor can ask whether the effect sits in a send; the insert made beside it answers no.
    EXPECT_TRUE(effect->testCondition("isSend"));
    EXPECT_FALSE(make()->testCondition("isSend"));
}

// The first keyboard chooses the key whose chord is shown, the second edits that chord. A click
// flips the mark first and then tells the effect, which works out the change from the marks and
// puts its own marks right.
TEST_F(ChordProcessorTest, TheKeyboardsPickTheTriggerKeyAndEditItsChord)
{
    Chorder* effect = make();
    // As the UI library's maker does for the skin's elements.
    PEffectKeyboard::Look look;
    // An unknown element name gets no look, so nothing is made for it.
    EXPECT_FALSE(effect->getKeyboardLook("KeyboardView3", look));
    EXPECT_EQ(effect->createCustomView(nullptr, nullptr), nullptr);
    ASSERT_TRUE(effect->getKeyboardLook("KeyboardView1", look));
    FakeKeyboard trigger(look.listener);
    trigger.look = look;
    // The same look is filled a second time, which is why each keyboard has copied its own before
    // this.
    ASSERT_TRUE(effect->getKeyboardLook("KeyboardView2", look));
    FakeKeyboard chordKeys(look.listener);
    chordKeys.look = look;
    EXPECT_EQ(trigger.look.listener, effect);
    EXPECT_EQ(trigger.look.options, 5);
    EXPECT_EQ(trigger.look.markColour, 13);
    EXPECT_EQ(trigger.look.lowestKey, 12);
    EXPECT_EQ(chordKeys.look.markColour, 19);
    EXPECT_EQ(chordKeys.look.lowestKey, 24);
    // Adopting hands the effect the keyboard under its element's name; from here on it sets marks,
    // width and visibility itself.
    effect->adoptKeyboard("KeyboardView1", &trigger);
    effect->adoptKeyboard("KeyboardView2", &chordKeys);
    // Global transpose hides the trigger keyboard; the other modes size its keys.
    EXPECT_FALSE(trigger.shown);
    set(*effect, "chordMode1", 1);
    EXPECT_TRUE(trigger.shown);
    EXPECT_DOUBLE_EQ(trigger.whiteKeyWidth, 10.0) << "630 pixels over 63 white keys";
    // Showing or sizing the keyboard has to be announced; how often doesn't matter here.
    EXPECT_GT(trigger.announced, 0);
    set(*effect, "chordMode2", 1);
    // One octave needs 7 white keys: 630 / 7 = 90 pixels each.
    EXPECT_DOUBLE_EQ(trigger.whiteKeyWidth, 90.0);
    set(*effect, "chordMode1", 1);

    // Starts from a state with a mark on the old key, so the click on 64 leaves two marks for a
    // moment. The effect has to find the new one and clear the other.
    trigger.setMarked(60, true);
    trigger.click(64);
    EXPECT_EQ(effect->getDisplayKey(), 64);
    EXPECT_EQ(trigger.marked(), std::vector<int32_t>({64}));
    chordKeys.click(64);
    chordKeys.click(67);
    chordKeys.click(71);
    // The second click on 67 takes the note out again, so 64 and 71 remain.
    chordKeys.click(67);
    CmBitSet zone;
    effect->getZone(Chorder::zoneIndex(64, 0), zone);
    EXPECT_EQ(zone.firstSet(), 64);
    EXPECT_EQ(zone.lastSet(), 71);
    EXPECT_EQ(zone.countSet(), 2);
    // Another trigger key shows its own (empty) chord; back on 64 the chord is shown again.
    trigger.click(48);
    EXPECT_EQ(effect->getDisplayKey(), 48);
    EXPECT_TRUE(chordKeys.marked().empty());
    // 48 and 64 have separate zones, so changing the trigger key must redraw the chord's marks
    // from the stored zone rather than keep them.
    trigger.click(64);
    EXPECT_EQ(chordKeys.marked(), std::vector<int32_t>({64, 71}));
    // A click on the trigger key itself keeps it.
    trigger.click(64);
    // The click had just removed the mark of 64, leaving none. The effect puts it back, so there
    // is always a trigger key.
    EXPECT_EQ(effect->getDisplayKey(), 64);
    EXPECT_EQ(trigger.marked(), std::vector<int32_t>({64}));
    EXPECT_EQ(play(*effect, {{0x90, 64, 100}}), on({64, 71, 64}));

    // The two keyboards are locals and go before the fixture releases the effect, so the effect
    // must no longer hold them after this.
    effect->closeEditors();
    EXPECT_EQ(effect->getKeyboard(true), nullptr);
    EXPECT_EQ(effect->getKeyboard(false), nullptr);
}

// Each zone takes 4 + 16 = 20 bytes, and 1024 zones with five words make 20500. The words are
// channel, chord mode, switch mode, thru and limit. The variation being edited is not among them.
TEST_F(ChordProcessorTest, TheStoredBlockIsTheZonesThenFiveWordsAndACutBlockReadsAsZeros)
{
    Chorder* effect = make();
    // 0, 31 and 32 lie at the edges of the first two 32-bit words: bits 0 and 31 give the bytes 01
    // 00 00 80, and 32 is bit 0 of the next word, 01 00 00 00.
    chord(*effect, 0, 0, {0, 31, 32});
    chord(*effect, 127, 7, {127});
    set(*effect, "channel", 9);
    set(*effect, "chordmode", Chorder::kOneOctave);
    set(*effect, "switchMode", Chorder::kVelocitySwitch);
    set(*effect, "thruButton", 0);
    set(*effect, "variationLimiter", 4);
    set(*effect, "variation3", 1);
    FMemoryStream stream;
    // The order is set before anything is written, as the bit counts and the five words follow it.
    stream.byteOrder = 1;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(effect->writeBlock(archive));
    }
    const std::vector<uint8_t> bytes = bytesOf(stream);
    ASSERT_EQ(bytes.size(), size_t(1024 * 20 + 5 * 4));
    // Each zone: its bit count in the stream's order, then four words, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20),
              (std::vector<uint8_t>{0, 0, 0, 128, 0x01, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Zone 1023 belongs to key 127, variation 7. Its note 127 is the top bit of the fourth word,
    // so 0x80 stands in the zone's last byte.
    const size_t last = size_t(1023 * 20);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(last) + 16, bytes.begin() + long(last) + 20),
              (std::vector<uint8_t>{0, 0, 0, 0x80}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 20, bytes.end()), words({9, 1, 0, 0, 4}));

    // Read back: the values and zones; the display key 60 again, "chordZones" as it was.
    Chorder* back = make();
    set(*back, "switchMode", Chorder::kVelocitySwitch);
    set(*back, "variation2", 1);
    stream.rewind();
    {
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(back->readBlock(archive));
    }
    for (const char* name : {"channel", "chordmode", "switchMode", "thruButton", "variationLimiter"})
        EXPECT_EQ(back->getParameterTag(name)->getValue(), effect->getParameterTag(name)->getValue()) << name;
    // Still the second variation chosen above, though the writer was on its third: reading leaves
    // this value alone.
    EXPECT_EQ(back->getParameterTag("chordZones")->getValue(), 1);
    EXPECT_EQ(back->getDisplayKey(), 60);
    // The radios aren't stored; they have to be set again from the modes just read.
    EXPECT_EQ(back->getParameterTag("chordMode2")->getValue(), 1);
    EXPECT_EQ(back->getParameterTag("switchMode1")->getValue(), 1);
    for (int32_t zone = 0; zone < Chorder::kZones; ++zone)
        for (int32_t note = 0; note < 128; ++note)
            ASSERT_EQ(back->hasNote(zone, note), effect->hasNote(zone, note)) << zone << " " << note;

    // Values out of range are clamped; a block cut in its zones leaves the rest empty and
    // the words zero (clamped).
    struct Cut {
        // keep is how many bytes of the full block remain, and tail holds words put after them in
        // big-endian order.
        const char* what;
        size_t keep;
        std::vector<int32_t> tail;
        std::vector<int32_t> expected; // channel, chord mode, switch mode, thru, limit
        bool firstZone;
    };
    // Dropping 8 bytes removes the words for thru and limit. They read as 0, and the limit is
    // raised to its minimum of 1. Keeping 30 bytes leaves the first zone whole and the second cut
    // in the middle, so note 31 of zone 0 survives.
    const std::vector<Cut> cuts = {
        {"over the range", bytes.size() - 20, {99, 5, -3, 7, 12}, {15, 2, 0, 1, 8}, true},
        {"cut in the words", bytes.size() - 8, {}, {9, 1, 0, 0, 1}, true},
        {"cut in the zones", 30, {}, {0, 0, 0, 0, 1}, true},
        {"empty", 0, {}, {0, 0, 0, 0, 1}, false},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(c.keep));
        for (int32_t word : c.tail)
            for (int i = 0; i < 4; ++i)
                cut.push_back(uint8_t(uint32_t(word) >> (24 - 8 * i)));
        Chorder* read = make();
        // A chord entered beforehand must be gone after reading, even where the block ends before
        // its zone.
        chord(*read, 127, 7, {5});
        FMemoryStream in;
        fill(in, cut);
        {
            FBinaryArchive archive(&in, false);
            // A short block still counts as read; the caller sees no failure.
            EXPECT_TRUE(read->readBlock(archive));
        }
        const char* names[] = {"channel", "chordmode", "switchMode", "thruButton", "variationLimiter"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(read->getParameterTag(names[i])->getValue(), c.expected[size_t(i)]) << names[i];
        EXPECT_EQ(read->hasNote(0, 31), c.firstZone);
        EXPECT_FALSE(read->hasNote(Chorder::zoneIndex(127, 7), 5));
    }
}

// Covers three ways to copy an effect: by preset, through an archive and by cloning.
TEST_F(ChordProcessorTest, APresetIsTheLittleEndianBlockAndTheEffectInAnArchiveReadsBack)
{
    Chorder* effect = make();
    chord(*effect, 60, 0, {60, 63, 67});
    set(*effect, "switchMode", Chorder::kVelocitySwitch);
    set(*effect, "variationLimiter", 3);
    FMemoryStream* preset = effect->createPresetData();
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->getSize(), 1024 * 20 + 5 * 4);
    // The first word is the zone's bit count, 128, now with its low byte first.
    EXPECT_EQ(std::vector<uint8_t>(preset->getBuffer(), preset->getBuffer() + 4), (std::vector<uint8_t>{128, 0, 0, 0}));
    Chorder* other = make();
    // Marks the stream big-endian although its bytes are little-endian. The preset reads correctly
    // all the same, so applyPresetData() has to set the order itself.
    preset->byteOrder = 1;
    EXPECT_TRUE(other->applyPresetData(preset));
    EXPECT_EQ(other->getParameterTag("variationLimiter")->getValue(), 3);
    EXPECT_TRUE(other->hasNote(Chorder::zoneIndex(60, 0), 63));
    // An object that isn't a stream and a null are both refused with false.
    EXPECT_FALSE(other->applyPresetData(other));
    EXPECT_FALSE(other->applyPresetData(nullptr));
    preset->release();

    // The whole effect: base record, then the block; the component makes a chorder.
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(effect, false));
    }
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    // The archive makes the object from its class name, "ChordProcessor", while the component
    // further down goes by the effect's name, "Chorder".
    CmObject* read = archive.readObject("ChordProcessor", false);
    auto* back = dynamic_cast<Chorder*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getParameterTag("switchMode")->getValue(), Chorder::kVelocitySwitch);
    EXPECT_TRUE(back->hasNote(Chorder::zoneIndex(60, 0), 67));
    // The object read belongs to the caller, like the made one and the clone below.
    read->release();
    PMidiEffectBase* made = PMidiEffectBase::create("Chorder");
    ASSERT_NE(dynamic_cast<Chorder*>(made), nullptr);
    EXPECT_STREQ(made->getName().text(), "Chorder");
    made->release();

    // A clone owns a copy of every chord and value.
    auto* copy = static_cast<Chorder*>(effect->clone());
    // Takes a note out of the original after cloning; had the two shared their zones, it would
    // vanish from the copy as well.
    effect->setNote(Chorder::zoneIndex(60, 0), 63, false);
    EXPECT_TRUE(copy->hasNote(Chorder::zoneIndex(60, 0), 63));
    EXPECT_EQ(copy->getParameterTag("variationLimiter")->getValue(), 3);
    copy->release();
}

}} // namespace
} // namespace lumetra::test
