/*
 * Drives the Quantizer, Compress, Density, Note 2 CC and Control effects with hand-made events and
 * checks what leaves them and what they store. In most tests an effect is bound to a slot of a
 * SwitchHost, its values are edited by name, an event goes into processEvent, and a Catcher
 * connected to the output has recorded the results by the time the call returns. The ear is
 * disconnected before the effect is released, and both go before the host they use. Storage tests
 * compare big-endian words following the base record, then read them into a fresh effect.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/effects/DensityProcessor.h"
#include "midi/effects/GenericCCPlug.h"
#include "midi/effects/MidiCompressor.h"
#include "midi/effects/MidiEnveloper.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/ReGroover.h"
#include "midi/effects/tests/BuiltinEffectSupport.h"
#include "midi/effects/tests/TimedEffectSupport.h"
#include "model/playback/PParamEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using namespace builtin;

// ---- Quantizer

TEST(BuiltinMidiEffectsTest, QuantizerPlacesPositionsOnTheGridWithStrengthAndSwing)
{
    // Grid, pos and expected are in ticks; strength and swing are percentages.
    struct Case {
        int32_t grid, strength, swing, pos, expected;
    };
    // The position goes to the nearest grid step, halves upward, and strength moves it that share
    // of the way, fractions dropped: 130 on grid 120 at strength 99 moves by -9.9, taken as -9, to
    // 121. Swing delays the odd steps by up to a third of the grid: at grid 240, step 240 moves by
    // 80 to 320 at swing 100 and by 1.6, taken as 1, at swing 2, while step 480 stays.
    const Case cases[] = {
        {120, 100, 1, 130, 120}, {120, 100, 1, 179, 120}, {120, 100, 1, 180, 240}, {120, 100, 1, 0, 0},
        {120, 50, 1, 130, 125},  {120, 1, 1, 130, 130},   {120, 99, 1, 130, 121},  {120, 50, 1, 110, 115},
        {240, 100, 100, 240, 320}, {240, 100, 100, 480, 480}, {240, 100, 1, 240, 240}, {240, 100, 2, 240, 241},
        {240, 100, 99, 240, 319},  {1, 100, 100, 37, 37},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReGroover::quantizePosition(c.pos, c.grid, c.strength, c.swing), c.expected)
            << c.grid << " " << c.strength << " " << c.swing << " " << c.pos;
}

// The quantize value is an index into the list of texts and into kGridTicks alike, so the two must
// keep the same order. Index 0 has a text and a tick count but lies below the value's range.
TEST(BuiltinMidiEffectsTest, QuantizerGridChoicesListThirteenButChooseOneToTwelve)
{
    ReGroover effect;
    UValue* quantize = effect.getParameterTag("quantize");
    ASSERT_NE(quantize, nullptr);
    auto* list = dynamic_cast<UStringListValue*>(quantize);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->countStrings(), 13);
    const char* texts[] = {"32T", "32", "32.", "16T", "16", "16.", "8T", "8", "8.", "4T", "4", "4.", "Off"};
    // A quarter is 480 ticks; a triplet step is two thirds of the plain one and a dotted step one
    // and a half times it, so 16 is 120, 16T is 80 and 16. is 180. Off is a step of one tick,
    // which leaves a whole tick position where it is.
    const int32_t ticks[] = {40, 60, 90, 80, 120, 180, 160, 240, 360, 320, 480, 720, 1};
    for (int32_t i = 0; i < 13; ++i) {
        EXPECT_STREQ(list->getStringAt(i), texts[i]);
        EXPECT_EQ(ReGroover::kGridTicks[i], ticks[i]);
    }
    struct Case {
        int32_t set, stored;
    };
    // Both ends are clamped rather than refused: 0 becomes 1, and 13, one past the last index,
    // becomes 12.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{11, 11}, Case{12, 12}, Case{13, 12}}) {
        setValue(effect, "quantize", c.set);
        EXPECT_EQ(quantize->getValue(), c.stored) << c.set;
        EXPECT_EQ(effect.getRealTimeQuantize(), c.stored) << "the copy follows the edit";
    }
}

TEST(BuiltinMidiEffectsTest, QuantizerMovesNotesInsideTheirBarsAndKeepsTheirLength)
{
    FakeClock clock; // 960 ticks a second, bars of 1920
    SwitchHost host;
    host.inserts[1] = true;
    struct Case {
        const char* name;
        int32_t grid, strength, swing, delay;
        double ticks;    // into the song
        double expected; // ticks into the song, before the delay
    };
    // Bar 2 starts at 3840, so 3840 + 179 is 179 ticks into it and goes back to 120, while 180 is
    // halfway and goes on to 240. The delay is in milliseconds and is added after the grid: tick
    // 77 with the grid off and a delay of 50 plays at 77 / 960 + 0.05, about 0.130 s.
    const Case cases[] = {
        {"16 in bar 0", 4, 100, 1, 0, 130, 120},
        {"16 in bar 2", 4, 100, 1, 0, 3840 + 179, 3840 + 120},
        {"16 halves up", 4, 100, 1, 0, 1920 + 180, 1920 + 240},
        {"strength 50", 4, 50, 1, 0, 130, 125},
        {"8 swing", 7, 100, 100, 0, 240, 320},
        {"off late", 12, 100, 1, 50, 77, 77},
        {"off early", 12, 100, 1, -50, 77, 77},
    };
    for (const Case& c : cases) {
        Catcher ear;
        auto* effect = bound<ReGroover>(host, ear);
        // The clock relates seconds to ticks and bars, so it is set before the first note is
        // processed.
        effect->setClock(&clock);
        setValue(*effect, "quantize", c.grid);
        setValue(*effect, "strength", c.strength);
        setValue(*effect, "swing", c.swing);
        setValue(*effect, "delay", c.delay);
        // Channel 1 in the status and a length of half a second are there to be found again at the
        // output: the end has to move together with the start.
        PMidiEvent* played = note(0x91, 60, 90, c.ticks / 960.0, 0.5);
        EXPECT_TRUE(effect->processEvent(played)) << c.name;
        // An ASSERT, because the next lines index the first event and an empty vector would make
        // that undefined.
        ASSERT_EQ(ear.seen.size(), 1u) << c.name;
        EXPECT_NEAR(ear.seen[0].time, c.expected / 960.0 + c.delay / 1000.0, 1e-9) << c.name;
        EXPECT_NEAR(ear.seen[0].end - ear.seen[0].time, 0.5, 1e-9) << c.name;
        EXPECT_EQ(ear.seen[0].status, 0x91) << c.name;
        EXPECT_DOUBLE_EQ(played->getTime(), c.ticks / 960.0) << "the lent event stays as it came";
        // The test made this event and still owns it after processEvent; the effect only borrows
        // it, which is why the moved time must appear on what the ear hears and not here.
        played->release();
        dispose(effect, ear);
    }
}

// During a cycle the player's time keeps growing while the song position jumps back, so the effect
// has to take the finished passes off before it looks for the grid and put them back on
// afterwards.
TEST(BuiltinMidiEffectsTest, QuantizerTreatsEveryCyclePassAlikeAndLeavesOtherEventsAlone)
{
    FakeClock clock;
    clock.left = 0;
    // 3840 ticks are 4 seconds at the clock's rate, which has to agree with the cycleLength given
    // in the player state below.
    clock.right = 3840; // bars 1 to 3
    SwitchHost host;
    host.inserts[1] = true;
    Catcher ear;
    auto* effect = bound<ReGroover>(host, ear);
    effect->setClock(&clock);
    PMidiPlayerState state;
    state.active = true;
    state.cycleOn = true;
    state.cycleLength = 4.0;
    for (int32_t pass = 0; pass < 3; ++pass) {
        // The pass count has to reach the effect through advance before the note of that pass. In
        // pass 2 the note comes at 8 s + 2050 / 960, the same place in the song as in pass 0.
        state.passes = pass;
        effect->advance(state);
        PMidiEvent* played = note(0x90, 64, 80, pass * 4.0 + 2050 / 960.0, 0.25);
        effect->processEvent(played);
        played->release();
    }
    ASSERT_EQ(ear.seen.size(), 3u);
    // Tick 2050 is 130 into the bar that starts at 1920. The default grid of 120 at full strength
    // takes it to 120 in that bar, 2040 in the song, and the same result is expected once the pass
    // time is subtracted.
    for (int32_t pass = 0; pass < 3; ++pass)
        EXPECT_NEAR(ear.seen[size_t(pass)].time - pass * 4.0, 2040 / 960.0, 1e-9) << pass;
    // Not note-ons, or played live: unchanged.
    ear.seen.clear();
    // The three events share a position that lies off the grid, so moving one of them by mistake
    // would change its time.
    PMidiEvent* off = note(0x80, 64, 0, 2050 / 960.0);
    PMidiEvent* controller = note(0xB0, 7, 100, 2050 / 960.0);
    PMidiEvent* live = note(0x90, 64, 80, 2050 / 960.0);
    live->setFlag(PMidiEvent::kLiveInputFlag, true);
    for (PMidiEvent* event : {off, controller, live}) {
        EXPECT_TRUE(effect->processEvent(event));
        event->release();
    }
    ASSERT_EQ(ear.seen.size(), 3u);
    for (const Catcher::Seen& seen : ear.seen)
        EXPECT_DOUBLE_EQ(seen.time, 2050 / 960.0) << int(seen.status);
    dispose(effect, ear);
}

// A parameter event changes the copy the effect plays with and leaves the value shown to the user
// alone. An edit by the user goes the other way, from the shown value into the copy, as the grid
// choices test checks.
TEST(BuiltinMidiEffectsTest, QuantizerAutomationPlaysIntoTheCopiesAndNotTheShownValues)
{
    SwitchHost host;
    Catcher ear;
    auto* effect = bound<ReGroover>(host, ear, 2);
    struct Case {
        int32_t position;
        float value;
        int32_t expected;
    };
    // Quantize 1..12, swing 1..100, strength 1..100, delay -50..50, by position.
    const Case cases[] = {{0, 0.0F, 1}, {0, 1.0F, 12}, {1, 0.5F, 51}, {2, 0.5F, 51}, {2, 1.0F, 100}, {3, 0.0F, -50}};
    // The event's value from 0 to 1 is spread over the parameter's range and rounded: 0.5 on
    // swing, 1 to 100, gives 1 + 0.5 * 99 = 50.5 and so 51.
    for (const Case& c : cases) {
        PParamEvent event;
        event.setTag(PMidiEffectBase::makeTag(false, 2, c.position));
        event.setValue(c.value);
        EXPECT_TRUE(effect->applyParamEvent(event));
        // The order must match the positions in the tag, since the position of the case picks the
        // copy to compare.
        const int32_t copies[] = {effect->getRealTimeQuantize(), effect->getRealTimeSwing(),
                                  effect->getRealTimeStrength(), effect->getRealTimeDelay()};
        EXPECT_EQ(copies[c.position], c.expected) << c.position << " " << c.value;
    }
    EXPECT_EQ(effect->getParameterTag("strength")->getValue(), 100) << "shown value unchanged";
    EXPECT_EQ(effect->getParameterTag("quantize")->getValue(), 4);
    // Another slot, or the channel (not registered): nothing.
    const int32_t strength = effect->getRealTimeStrength();
    // Strength stands at 100 after the cases above, and a value of 0.0 taken by mistake would
    // bring it down to 1, so an unchanged strength shows that the tag was not matched.
    for (int32_t tag : {PMidiEffectBase::makeTag(false, 1, 2), PMidiEffectBase::makeTag(false, 3, 2),
                        PMidiEffectBase::makeTag(false, 2, 4), PMidiEffectBase::makeTag(false, 2, 127)}) {
        PParamEvent event;
        event.setTag(tag);
        event.setValue(0.0F);
        effect->applyParamEvent(event);
        EXPECT_EQ(effect->getRealTimeStrength(), strength) << tag;
    }
    CmStr name;
    EXPECT_TRUE(effect->getParameterName(PMidiEffectBase::makeTag(false, 2, 3), name));
    // The name of an insert carries the slot index as it is, 2 here, whereas the Density test
    // shows a send at index 0 named with 1.
    EXPECT_STREQ(name.text(), "Delay in ms Ins 2");
    EXPECT_FALSE(effect->getParameterName(ReGroover::kChannelId, name)) << "the channel has no name";
    dispose(effect, ear);
}

// The stored order is channel, quantize, swing, strength, delay and three zero words. Reading has
// to fill the playing copies as well as the shown values, otherwise notes would play with the
// defaults until the first edit.
TEST(BuiltinMidiEffectsTest, QuantizerStoresFiveValuesAndThreeZeroWordsAndReadsTheCopies)
{
    SwitchHost host;
    Catcher ear;
    auto* effect = bound<ReGroover>(host, ear);
    setValue(*effect, "channel", 9);
    setValue(*effect, "quantize", 7);
    setValue(*effect, "swing", 33);
    setValue(*effect, "strength", 66);
    setValue(*effect, "delay", 20);
    // Five different values in a row, so that two swapped words would be noticed.
    EXPECT_EQ(ownBytes(*effect), bigEndian({9, 7, 33, 66, 20, 0, 0, 0}));
    auto* copy = reread<ReGroover>(*effect);
    EXPECT_EQ(copy->getParameterTag("channel")->getValue(), 9);
    EXPECT_EQ(copy->getRealTimeQuantize(), 7);
    EXPECT_EQ(copy->getRealTimeSwing(), 33);
    EXPECT_EQ(copy->getRealTimeStrength(), 66);
    EXPECT_EQ(copy->getRealTimeDelay(), 20) << "the first note after reading is already late";
    copy->release();
    // Stored numbers past the ranges are clamped.
    setValue(*effect, "quantize", 12);
    std::vector<uint8_t> bytes = bytesOf(*effect);
    // The effect's own part is eight words of four bytes, 32 in all, and stands at the end of the
    // stored bytes; everything before it is the base record and must stay intact for the read to
    // succeed.
    const size_t tail = bytes.size() - 32;
    // Each word is one past its range: 16 for a channel up to 15, 0 for two values starting at 1,
    // 101 for strength and 51 for delay. They replace the first five words and leave the three
    // zero words in place.
    const std::vector<uint8_t> wild = bigEndian({16, 0, 0, 101, 51});
    std::copy(wild.begin(), wild.end(), bytes.begin() + std::ptrdiff_t(tail));
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the stream at its end, so it goes back to the start before the archive reads
    // from it.
    stream.rewind();
    auto* clamped = new ReGroover();
    {
        FBinaryArchive archive(&stream, false);
        EXPECT_TRUE(clamped->read(archive));
    }
    EXPECT_EQ(clamped->getParameterTag("channel")->getValue(), 15);
    EXPECT_EQ(clamped->getRealTimeQuantize(), 1);
    EXPECT_EQ(clamped->getRealTimeSwing(), 1);
    EXPECT_EQ(clamped->getRealTimeStrength(), 100);
    EXPECT_EQ(clamped->getRealTimeDelay(), 50);
    clamped->release();
    dispose(effect, ear);
    FArchive::releaseKeptObjects();
}

// ---- Compress

TEST(BuiltinMidiEffectsTest, CompressScalesVelocitiesAboveTheThresholdThenAddsTheGain)
{
    // The ratio is the index into the list of choices and not the factor: 5 stands for 2:1.
    struct Case {
        int32_t velocity, threshold, ratio, gain, expected;
    };
    // Above the threshold the excess is divided by the factor, then the gain is added and the
    // fraction dropped: 127 over threshold 1 at 4:1 gives 1 + 126 / 4 = 32.5, so 32. Factors below
    // one expand instead: 100 over 80 at 1:2 gives 80 + 20 / 0.5 = 120. The result is held to 1 to
    // 127, so 127 at 1:4 stops at 127 instead of reaching 268.
    const Case cases[] = {
        {120, 80, 5, 0, 100}, {80, 80, 5, 0, 80},  {81, 80, 5, 0, 80},   {79, 80, 5, 0, 79},
        {100, 80, 1, 0, 120}, {127, 80, 0, 0, 127}, {100, 80, 2, 0, 106}, {127, 80, 9, 0, 85},
        {100, 80, 3, -100, 1}, {100, 80, 3, 100, 127}, {27, 80, 3, 100, 127}, {26, 80, 3, 100, 126},
        {127, 127, 5, 0, 127}, {127, 1, 7, 0, 32},
    };
    SwitchHost host;
    for (const Case& c : cases) {
        Catcher ear;
        auto* effect = bound<MidiCompressor>(host, ear);
        setValue(*effect, "threshold", c.threshold);
        setValue(*effect, "ratio", c.ratio);
        setValue(*effect, "gain", c.gain);
        PMidiEvent* played = note(0x92, 60, uint8_t(c.velocity));
        EXPECT_TRUE(effect->processEvent(played));
        ASSERT_EQ(ear.seen.size(), 1u);
        EXPECT_EQ(ear.seen[0].data2, c.expected) << c.velocity << " " << c.threshold << " " << c.ratio << " " << c.gain;
        EXPECT_EQ(played->getData2(), c.velocity) << "the lent event stays as it came";
        played->release();
        dispose(effect, ear);
    }
}

// In a send with a channel of its own, each of the three events leaves on that channel, whether or
// not its velocity is processed.
TEST(BuiltinMidiEffectsTest, CompressLeavesSilentNotesAndOtherEventsAndRechannelsSends)
{
    SwitchHost host;
    host.sends[2] = true;
    host.channels[2] = 9;
    Catcher ear;
    auto* effect = bound<MidiCompressor>(host, ear, 2, true);
    setValue(*effect, "gain", -100);
    // The events come in on channels 0 and 3 and must leave on 9. With the gain at -100 a
    // processed velocity lands at the lower bound, which tells it apart from one that was left
    // alone.
    for (PMidiEvent* event : {note(0x90, 60, 0), note(0xB3, 7, 100), note(0x93, 60, 90)}) {
        EXPECT_TRUE(effect->processEvent(event));
        event->release();
    }
    ASSERT_EQ(ear.seen.size(), 3u);
    EXPECT_EQ(ear.seen[0].status, 0x99);
    // In MIDI a note-on of velocity 0 ends a note, so raising it to the lower bound of 1 would
    // start a note instead.
    EXPECT_EQ(ear.seen[0].data2, 0) << "velocity 0 untouched";
    EXPECT_EQ(ear.seen[1].status, 0xB9);
    EXPECT_EQ(ear.seen[1].data2, 100);
    EXPECT_EQ(ear.seen[2].status, 0x99);
    // 90 less 100 would fall below zero. The result stops at 1, because 0 would turn the note-on
    // into a note-off.
    EXPECT_EQ(ear.seen[2].data2, 1);
    dispose(effect, ear);
}

// The index picks both the text and the factor by which the excess is divided, so the two tables
// have to stay in step. Index 3, 1:1, is the neutral choice.
TEST(BuiltinMidiEffectsTest, CompressRatioChoicesAndTheirStoredForm)
{
    MidiCompressor effect;
    auto* ratio = dynamic_cast<UStringListValue*>(effect.getParameterTag("ratio"));
    ASSERT_NE(ratio, nullptr);
    const char* texts[] = {"1:4", "1:2", "2:3", "1:1", "3:2", "2:1", "3:1", "4:1", "6:1", "8:1"};
    const double factors[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
    EXPECT_EQ(ratio->countStrings(), 10);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_STREQ(ratio->getStringAt(i), texts[i]);
        setValue(effect, "ratio", i);
        EXPECT_DOUBLE_EQ(effect.getRatioFactor(), factors[i]);
    }
    struct Case {
        const char* name;
        int32_t set, min, max;
    };
    for (const Case& c : {Case{"threshold", 0, 1, 127}, Case{"threshold", 128, 1, 127}, Case{"gain", -101, -100, 100},
                          Case{"gain", 101, -100, 100}, Case{"ratio", -1, 0, 9}, Case{"ratio", 10, 0, 9}}) {
        UValue* value = effect.getParameterTag(c.name);
        value->setValue(c.set);
        // Each number set lies outside its range on one side, so comparing with the minimum is
        // enough to know which bound is expected. The values one step inside each bound then have
        // to be kept as they are.
        EXPECT_EQ(value->getValue(), c.set < c.min ? c.min : c.max) << c.name << " " << c.set;
        value->setValue(c.min + 1);
        EXPECT_EQ(value->getValue(), c.min + 1);
        value->setValue(c.max - 1);
        EXPECT_EQ(value->getValue(), c.max - 1);
    }
    SwitchHost host;
    Catcher ear;
    auto* stored = bound<MidiCompressor>(host, ear);
    setValue(*stored, "channel", -1);
    setValue(*stored, "threshold", 64);
    setValue(*stored, "ratio", 7);
    setValue(*stored, "gain", -12);
    // The index 7 is stored, not the factor 4.0, and negative numbers are stored in two's
    // complement, so channel -1 is four bytes of 0xFF.
    EXPECT_EQ(ownBytes(*stored), bigEndian({-1, 64, 7, -12}));
    auto* copy = reread<MidiCompressor>(*stored);
    // The factor is not among the stored words, so it has to follow from the index when the effect
    // is read, without an edit.
    EXPECT_DOUBLE_EQ(copy->getRatioFactor(), 4.0) << "the first note after reading is compressed by 4";
    copy->release();
    dispose(stored, ear);
    FArchive::releaseKeptObjects();
}

// ---- Density

TEST(BuiltinMidiEffectsTest, DensityThinsByTheDrawAndPassesEverythingAtOneHundred)
{
    SwitchHost host;
    struct Case {
        int32_t density;
        uint32_t seed;
    };
    // Densities below 100 thin the notes; 100 is the border, where nothing is dropped and nothing
    // added yet.
    for (const Case& c : {Case{0, 7}, Case{1, 7}, Case{50, 3}, Case{99, 11}, Case{100, 5}}) {
        Catcher ear;
        auto* effect = bound<DensityProcessor>(host, ear);
        setValue(*effect, "density", c.density);
        effect->getRandom().seed(c.seed);
        // A second generator with the same seed foretells each decision. This holds only while the
        // effect makes exactly one draw per note below 100; one more or one less would shift the
        // two sequences against each other.
        PEffectRandom expected(c.seed);
        int32_t passed = 0;
        for (int32_t i = 0; i < 2000; ++i) {
            PMidiEvent* played = note(0x90, uint8_t(40 + i % 40), 90);
            // A draw over 100 gives 0 to 100 with both ends included, and a draw equal to the
            // density still keeps the note. So density 0 passes the notes that draw 0, and density
            // 99 drops those that draw 100.
            const bool kept = c.density >= 100 ? true : expected.draw(100) <= c.density;
            if (c.density >= 100)
                expected.draw(c.density); // the thickening draw
            EXPECT_EQ(effect->processEvent(played), kept) << c.density << " note " << i;
            passed += kept ? 1 : 0;
            played->release();
        }
        EXPECT_EQ(int32_t(ear.seen.size()), passed) << c.density << ": nothing added";
        if (c.density == 100) {
            EXPECT_EQ(passed, 2000);
        }
        if (c.density == 0) {
            // 328 of the 32768 generator values draw 0, so about 20 of 2000 notes get through; 60
            // leaves ample room around that.
            EXPECT_LT(passed, 60) << "about one in a hundred";
        }
        dispose(effect, ear);
    }
    // Note-offs as their own events always pass, also a note-on of velocity 0, at either end
    // of the density; nothing is added beside one, but its pitch is in the history.
    for (int32_t density : {0, 400}) {
        Catcher ear;
        auto* effect = bound<DensityProcessor>(host, ear);
        setValue(*effect, "density", density);
        effect->getRandom().seed(3);
        PMidiEvent* off = note(0x80, 60, 0);
        PMidiEvent* silent = note(0x90, 61, 0);
        for (int32_t i = 0; i < 50; ++i) {
            EXPECT_TRUE(effect->processEvent(off)) << density;
            EXPECT_TRUE(effect->processEvent(silent)) << density;
        }
        // Fifty rounds of two events give exactly 100, so nothing was dropped at 0 and nothing
        // added at 400.
        EXPECT_EQ(ear.seen.size(), 100u) << density;
        off->release();
        silent->release();
        if (density == 400) {
            PMidiEvent* played = note(0x90, 72, 90);
            for (int32_t i = 0; i < 20; ++i)
                effect->processEvent(played);
            played->release();
            size_t added = 0;
            // The velocity tells an added note from the silent one itself: both have pitch 61, but
            // the added note takes 90 from the note it accompanies, while the silent one was heard
            // with 0.
            for (const Catcher::Seen& seen : ear.seen)
                added += seen.data1 == 61 && seen.data2 == 90 ? 1 : 0;
            EXPECT_GT(added, 0u) << "the silent note's pitch was recorded";
        }
        dispose(effect, ear);
    }
}

// Added notes take their pitch from notes that came earlier, skipping the pitch being played and
// those already added beside it. The number of other pitches in the history therefore also limits
// how many can be added.
TEST(BuiltinMidiEffectsTest, DensityAddsNotesFromTheHistoryNeverTwiceAndAtMostThreeAtFourHundred)
{
    SwitchHost host;
    // A single note at 400: its own pitch is the whole history, so nothing is added.
    {
        Catcher ear;
        auto* effect = bound<DensityProcessor>(host, ear);
        setValue(*effect, "density", 400);
        PMidiEvent* played = note(0x90, 60, 90);
        for (int32_t i = 0; i < 50; ++i)
            effect->processEvent(played);
        played->release();
        EXPECT_EQ(ear.seen.size(), 50u);
        dispose(effect, ear);
    }
    // The limit grows by one with each hundred begun above 100: one note at 101 and at 200, two at
    // 201, three at 400. leastOfTheMost is what the best of 300 tries has to reach, and it is 0
    // for 101 because the single draw that adds a note may not come up.
    struct Case {
        int32_t density;
        size_t leastOfTheMost;
        size_t mostAdded;
    };
    // At 101 only the top draw (32767) adds a note.
    for (const Case& c : {Case{101, 0, 1}, Case{200, 1, 1}, Case{201, 1, 2}, Case{400, 2, 3}}) {
        Catcher ear;
        auto* effect = bound<DensityProcessor>(host, ear);
        // The history is filled at 100, where notes pass and none are added, so it holds 60, 64
        // and 67 before the density under test is set. Three pitches other than 72 are just enough
        // for the three additions possible at 400.
        setValue(*effect, "density", 100);
        for (uint8_t pitch : {60, 64, 67}) {
            PMidiEvent* played = note(0x90, pitch, 90);
            effect->processEvent(played);
            played->release();
        }
        setValue(*effect, "density", c.density);
        size_t most = 0;
        for (int32_t i = 0; i < 300; ++i) {
            ear.seen.clear();
            PMidiEvent* played = note(0x94, 72, 77, 2.0, 0.25);
            EXPECT_TRUE(effect->processEvent(played));
            played->release();
            // Checked with ASSERT because back() on an empty vector is undefined, and because the
            // size less one below would wrap around.
            ASSERT_GE(ear.seen.size(), 1u);
            EXPECT_EQ(ear.seen.back().data1, 72) << "the note itself goes last";
            std::vector<uint8_t> pitches;
            // The last event is the played note, so the loop stops before it. The others must
            // match it in channel, velocity, start and end and differ in pitch.
            for (size_t k = 0; k + 1 < ear.seen.size(); ++k) {
                const Catcher::Seen& added = ear.seen[k];
                EXPECT_EQ(added.status, 0x94);
                EXPECT_EQ(added.data2, 77);
                EXPECT_DOUBLE_EQ(added.time, 2.0);
                EXPECT_DOUBLE_EQ(added.end, 2.25);
                EXPECT_TRUE(added.relative);
                EXPECT_NE(added.data1, 72);
                EXPECT_EQ(std::count(pitches.begin(), pitches.end(), added.data1), 0) << "never twice";
                pitches.push_back(added.data1);
            }
            // The largest number of additions is kept over all tries, since a single try may add
            // fewer or none.
            most = std::max(most, ear.seen.size() - 1);
        }
        EXPECT_LE(most, c.mostAdded) << c.density;
        EXPECT_GE(most, c.leastOfTheMost) << c.density;
        dispose(effect, ear);
    }
}

// A draw is r * n / 32767 with the fraction dropped, so n itself is reached only at the top value:
// 327 * 100 / 32767 is 0.998 and gives 0, 328 gives 1, 32766 gives 99 and 32767 gives 100.
TEST(BuiltinMidiEffectsTest, DensityDrawsLieInsideTheirRangeAtTheGeneratorsEnds)
{
    struct Case {
        int32_t r, n, expected;
    };
    for (const Case& c : {Case{0, 100, 0}, Case{327, 100, 0}, Case{328, 100, 1}, Case{32766, 100, 99},
                          Case{32767, 100, 100}, Case{32767, 400, 400}, Case{32767, 64, 64}, Case{16384, 63, 31}})
        EXPECT_EQ(PEffectRandom::drawOver(c.r, c.n), c.expected) << c.r << " " << c.n;
    PEffectRandom random(42);
    for (int32_t i = 0; i < 100000; ++i) {
        const int32_t r = random.next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, PEffectRandom::kMaximum);
    }
}

TEST(BuiltinMidiEffectsTest, DensityAutomationStoredFormAndName)
{
    SwitchHost host;
    Catcher insertEar;
    auto* insert = bound<DensityProcessor>(host, insertEar, 0);
    setValue(*insert, "channel", 3);
    setValue(*insert, "density", 250);
    // Density stores two words, the channel and the density.
    EXPECT_EQ(ownBytes(*insert), bigEndian({3, 250}));
    EXPECT_FALSE(insert->testCondition("isSend"));
    dispose(insert, insertEar);
    Catcher ear;
    auto* effect = bound<DensityProcessor>(host, ear, 0, true);
    CmStr name;
    EXPECT_TRUE(effect->getParameterName(PMidiEffectBase::makeTag(true, 0, 0), name));
    // The send at index 0 is shown as 1. The first argument of makeTag says that the tag belongs
    // to a send, and it has to agree with how the effect was bound.
    EXPECT_STREQ(name.text(), "Density Snd 1");
    UValue* density = effect->getParameterTag("density");
    // One step outside, on and inside each end of 0 to 400; the outer two are clamped.
    for (int32_t set : {-1, 0, 1, 399, 400, 401}) {
        density->setValue(set);
        EXPECT_EQ(density->getValue(), set < 0 ? 0 : set > 400 ? 400 : set);
    }
    EXPECT_TRUE(effect->testCondition("isSend"));
    dispose(effect, ear);
    FArchive::releaseKeptObjects();
}

// ---- Note 2 CC

TEST(BuiltinMidiEffectsTest, NoteToControllerSendsTheVelocityAtTheStartAndZeroAtTheEnd)
{
    SwitchHost host;
    host.sends[1] = true;
    struct Case {
        const char* name;
        bool isSend;
        int32_t sendChannel;
        int32_t controller;
        uint8_t velocity;
        std::vector<uint8_t> statuses;
        std::vector<uint8_t> data1;
        std::vector<uint8_t> data2;
        std::vector<double> times;
    };
    // The vectors are in order of sending, not of time: the insert hands on the controller for 1.5
    // before the note at 1.0. A send channel of -1 keeps the channel of the note, so 0x92 gives
    // 0xB2, and 9 gives 0xB9.
    const Case cases[] = {
        {"insert", false, -1, 7, 100, {0xB2, 0xB2, 0x92}, {7, 7, 60}, {100, 0, 100}, {1.0, 1.5, 1.0}},
        {"insert cc 10", false, -1, 10, 100, {0xB2, 0xB2, 0x92}, {10, 10, 60}, {100, 0, 100}, {1.0, 1.5, 1.0}},
        {"silent note", false, -1, 7, 0, {0xB2, 0xB2, 0x92}, {7, 7, 60}, {0, 0, 0}, {1.0, 1.5, 1.0}},
        {"send keeps", true, -1, 7, 100, {0xB2, 0xB2}, {7, 7}, {100, 0}, {1.0, 1.5}},
        {"send on 9", true, 9, 127, 100, {0xB9, 0xB9}, {127, 127}, {100, 0}, {1.0, 1.5}},
        {"send cc 0", true, 0, 0, 127, {0xB0, 0xB0}, {0, 0}, {127, 0}, {1.0, 1.5}},
    };
    for (const Case& c : cases) {
        // The host is asked for the channel of the send slot, so this is set before the note is
        // processed.
        host.channels[1] = c.sendChannel;
        Catcher ear;
        auto* effect = bound<MidiEnveloper>(host, ear, 1, c.isSend);
        setValue(*effect, "controller", c.controller);
        PMidiEvent* played = note(0x92, 60, c.velocity, 1.0, 0.5);
        EXPECT_TRUE(effect->processEvent(played)) << c.name;
        played->release();
        std::vector<uint8_t> statuses, data1, data2;
        std::vector<double> times;
        for (const Catcher::Seen& seen : ear.seen) {
            statuses.push_back(seen.status);
            data1.push_back(seen.data1);
            data2.push_back(seen.data2);
            times.push_back(seen.time);
        }
        EXPECT_EQ(statuses, c.statuses) << c.name;
        EXPECT_EQ(data1, c.data1) << c.name;
        EXPECT_EQ(data2, c.data2) << c.name;
        EXPECT_EQ(times, c.times) << c.name;
        // A controller arriving: an insert passes it, a send does not; a live note passes bare.
        ear.seen.clear();
        // processEvent answers true for the controller even in a send, where nothing of it is
        // heard; the return value does not tell whether something was sent on.
        PMidiEvent* controller = note(0xB2, 1, 64);
        PMidiEvent* live = note(0x92, 61, 90);
        live->setFlag(PMidiEvent::kLiveInputFlag, true);
        EXPECT_TRUE(effect->processEvent(controller));
        EXPECT_TRUE(effect->processEvent(live));
        controller->release();
        live->release();
        EXPECT_EQ(ear.seen.size(), c.isSend ? 1u : 2u) << c.name;
        EXPECT_EQ(ear.seen.back().data1, 61) << c.name;
        dispose(effect, ear);
    }
}

// The list of names gives the stored order, the order of the tags and that of the two value
// tables, so adding or moving a value touches all of them.
TEST(BuiltinMidiEffectsTest, NoteToControllerStoresItsTenValuesInOrder)
{
    MidiEnveloper defaults;
    const char* names[] = {"channel", "attack", "decay", "sustain", "release", "attackX", "decayX", "sustainX",
                           "releaseX", "controller"};
    const int32_t initial[] = {0, 127, 127, 127, 127, 0, 25, 50, 75, 7};
    for (int32_t i = 0; i < 10; ++i) {
        ASSERT_NE(defaults.getParameterTag(names[i]), nullptr) << names[i];
        EXPECT_EQ(defaults.getParameterTag(names[i])->getValue(), initial[i]) << names[i];
        // The tag of a value is 8192 plus its place in the list, and the lookup must return the
        // very same object as the one by name.
        EXPECT_EQ(defaults.queryParameterKind5(8192 + i), defaults.getParameterTag(names[i])) << "the tag as it is";
    }
    SwitchHost host;
    Catcher ear;
    auto* effect = bound<MidiEnveloper>(host, ear);
    // Values at or near the ends of the ranges, none equal to its neighbour, so two adjacent words
    // stored in the wrong order would show.
    const int32_t changed[] = {15, 0, 1, 126, 127, 100, 99, 1, 0, 74};
    for (int32_t i = 0; i < 10; ++i)
        setValue(*effect, names[i], changed[i]);
    EXPECT_EQ(ownBytes(*effect), bigEndian({15, 0, 1, 126, 127, 100, 99, 1, 0, 74}));
    auto* copy = reread<MidiEnveloper>(*effect);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(copy->getParameterTag(names[i])->getValue(), changed[i]) << names[i];
    copy->release();
    dispose(effect, ear);
    FArchive::releaseKeptObjects();
}

// ---- Control

// Status, controller and value of what the ear heard.
std::vector<std::array<int32_t, 3>> controllers(const Catcher& ear)
{
    std::vector<std::array<int32_t, 3>> heard;
    for (const Catcher::Seen& seen : ear.seen)
        heard.push_back({seen.status, seen.data1, seen.data2});
    return heard;
}

// A row is a value, generic, and a controller number. A value of -1 switches the row off, and
// until it is edited the number is that of the row, which is why row 2 first sends controller 2.
TEST(BuiltinMidiEffectsTest, ControlSendsARowWhenItChangesAndEveryRowOnSendSettings)
{
    SwitchHost host;
    host.inserts[1] = true;
    Catcher ear;
    auto* effect = bound<GenericCCPlug>(host, ear);
    effect->sendSettings(0.0);
    EXPECT_TRUE(ear.seen.empty()) << "a fresh panel has every row off";
    setValue(*effect, "generic2", 64);
    // Changing the number of a row that is on sends its current value, 64, again under the new
    // number.
    setValue(*effect, "number2", 74);
    setValue(*effect, "generic5", 0);
    // 0 is a real controller value and was sent; -1 switches the row off and sends nothing, so row
    // 5 appears once in the list below.
    setValue(*effect, "generic5", -1);
    setValue(*effect, "number5", 10); // off: sends nothing
    using Heard = std::vector<std::array<int32_t, 3>>;
    EXPECT_EQ(controllers(ear), (Heard{{0xB7, 2, 64}, {0xB7, 74, 64}, {0xB7, 5, 0}})) << "on the track's channel (7)";
    for (const Catcher::Seen& seen : ear.seen) {
        EXPECT_DOUBLE_EQ(seen.time, -1.0);
        EXPECT_TRUE(seen.relative);
    }
    ear.seen.clear();
    // The edit sends the row by itself, so the ear is emptied again before the message is tried.
    setValue(*effect, "generic0", 127);
    ear.seen.clear();
    FMessage settings("Send Settings");
    effect->handleMessage(&settings);
    // Row 0 was edited last but goes first. Row 5 is off and is left out.
    EXPECT_EQ(controllers(ear), (Heard{{0xB7, 0, 127}, {0xB7, 74, 64}})) << "row order";
    ear.seen.clear();
    host.active = false; // a channel that is off bypasses its inserts
    effect->handleMessage(&settings);
    EXPECT_TRUE(ear.seen.empty()) << "bypassed";
    host.active = true;
    EXPECT_TRUE(effect->onLocate());
    // The two rows that are on, 0 and 2, go out again.
    EXPECT_EQ(ear.seen.size(), 2u) << "a locate sends the rows";
    dispose(effect, ear);
    // In a send with a channel of its own, the rows go out on it.
    host.sends[0] = true;
    host.channels[0] = 3;
    Catcher sendEar;
    auto* send = bound<GenericCCPlug>(host, sendEar, 0, true);
    setValue(*send, "generic1", 99);
    EXPECT_EQ(controllers(sendEar), (Heard{{0xB3, 1, 99}}));
    EXPECT_FALSE(send->testCondition("isSend")) << "Control keeps the default";
    dispose(send, sendEar);
}

// A parameter event sends the row's controller with the event's value and at the event's time,
// while the row keeps the value shown. The name of the parameter is the text of the row's current
// controller number followed by the slot.
TEST(BuiltinMidiEffectsTest, ControlAutomationPlaysRowsWithoutChangingThemAndNamesFollowNumbers)
{
    SwitchHost host;
    host.inserts[3] = true;
    Catcher ear;
    auto* effect = bound<GenericCCPlug>(host, ear, 3);
    setValue(*effect, "number3", 7);
    struct Case {
        int32_t position;
        float value;
        size_t sent;
    };
    // Rows go -1 (off) to 127; 0.0 is off and sends nothing; positions past the rows nothing.
    const Case cases[] = {{3, 0.0F, 0}, {3, 1.0F, 1}, {3, 0.5F, 1}, {7, 1.0F, 1}, {8, 1.0F, 0}};
    for (const Case& c : cases) {
        ear.seen.clear();
        PParamEvent event;
        event.setTag(PMidiEffectBase::makeTag(false, 3, c.position));
        event.setValue(c.value);
        event.setTime(2.5);
        effect->applyParamEvent(event);
        EXPECT_EQ(ear.seen.size(), c.sent) << c.position << " " << c.value;
        if (c.sent) {
            EXPECT_DOUBLE_EQ(ear.seen[0].time, 2.5);
        }
    }
    EXPECT_EQ(effect->getParameterTag("generic3")->getValue(), -1) << "shown value unchanged";
    PParamEvent other;
    other.setTag(PMidiEffectBase::makeTag(false, 2, 3));
    other.setValue(1.0F);
    ear.seen.clear();
    effect->applyParamEvent(other);
    EXPECT_TRUE(ear.seen.empty()) << "another slot's";
    CmStr name;
    EXPECT_TRUE(effect->getParameterName(PMidiEffectBase::makeTag(false, 3, 3), name));
    CmStr expected;
    PControllerValue::textFor(7, expected);
    expected += " Ins 3";
    EXPECT_STREQ(name.text(), expected.text());
    EXPECT_FALSE(effect->getParameterName(PMidiEffectBase::makeTag(false, 3, 8), name));
    // The names past the eight rows.
    struct Name {
        const char* name;
        UValue* value;
    };
    // Numbers past the rows are not refused at once: generic8 answers the value of number0,
    // generic11 that of number3 and number8 the channel. The lookup ends in null for generic12 and
    // number9, and for a name without a number.
    const Name names[] = {{"generic8", effect->getParameterTag("number0")},  {"generic11", effect->getParameterTag("number3")},
                          {"number8", effect->getParameterTag("channel")},   {"number9", nullptr},
                          {"number11", nullptr},                             {"generic12", nullptr},
                          {"generic", nullptr}};
    for (const Name& n : names)
        EXPECT_EQ(effect->getParameterTag(n.name), n.value) << n.name;
    dispose(effect, ear);
}

// The stored form is a row count followed by a value and a number for each row. The channel is not
// among these words.
TEST(BuiltinMidiEffectsTest, ControlStoresEightRowsAndReadsRowsPastThemIntoTheLast)
{
    SwitchHost host;
    Catcher ear;
    auto* effect = bound<GenericCCPlug>(host, ear);
    setValue(*effect, "generic0", 0);
    setValue(*effect, "generic7", 127);
    setValue(*effect, "number7", 11);
    EXPECT_EQ(ownBytes(*effect), bigEndian({8, 0, 0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, 127, 11}));
    // Twelve stored rows: 8 to 11 land in row 7 in turn; values past the range are clamped.
    std::vector<uint8_t> bytes = bytesOf(*effect);
    // The count and eight rows of two words make 17 words; cutting them off leaves the base
    // record, to which other rows are then added.
    bytes.resize(bytes.size() - 17 * 4);
    // Rows 0 to 6 get values of their own so that they can be checked one by one. Rows 7 to 11
    // overwrite each other in the last row, so what remains is row 11 with 200 and 128, both
    // clamped to 127.
    std::vector<int32_t> rows = {12};
    for (int32_t row = 0; row < 12; ++row) {
        rows.push_back(row == 11 ? 200 : row);
        rows.push_back(row == 11 ? 128 : 20 + row);
    }
    for (int32_t word : rows) {
        const std::vector<uint8_t> w = bigEndian({word});
        bytes.insert(bytes.end(), w.begin(), w.end());
    }
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    stream.rewind();
    auto* copy = new GenericCCPlug();
    {
        FBinaryArchive archive(&stream, false);
        EXPECT_TRUE(copy->read(archive));
    }
    for (int32_t row = 0; row < 7; ++row) {
        EXPECT_EQ(copy->getParameterTag(("generic" + std::to_string(row)).c_str())->getValue(), row);
        EXPECT_EQ(copy->getParameterTag(("number" + std::to_string(row)).c_str())->getValue(), 20 + row);
    }
    EXPECT_EQ(copy->getParameterTag("generic7")->getValue(), 127) << "row 11's 200, clamped";
    EXPECT_EQ(copy->getParameterTag("number7")->getValue(), 127);
    copy->release();
    // A count past what any panel stores, or negative, is refused.
    for (int32_t count : {-1, GenericCCPlug::kMaximumStoredRows + 1}) {
        std::vector<uint8_t> bad = bytesOf(*effect);
        bad.resize(bad.size() - 17 * 4);
        const std::vector<uint8_t> w = bigEndian({count});
        bad.insert(bad.end(), w.begin(), w.end());
        FMemoryStream badStream;
        badStream.write(bad.data(), int64_t(bad.size()));
        badStream.rewind();
        auto* refused = new GenericCCPlug();
        FBinaryArchive archive(&badStream, false);
        EXPECT_FALSE(refused->read(archive)) << count;
        refused->release();
    }
    dispose(effect, ear);
    FArchive::releaseKeptObjects();
}

// ---- What they share

TEST(BuiltinMidiEffectsTest, EachEffectIsAComponentClassAndAnswersNothingUnconnected)
{
    struct Case {
        const char* className;
        const char* component;
        int16_t version;
    };
    const Case cases[] = {{"ReGroover", "Quantizer", 0},
                          {"DensityProcessor", "Density", 0},
                          {"MidiEnveloper", "Note 2 CC", 0},
                          {"MidiCompressor", "Compress", 0},
                          {"GenericCCPlug", "Control", 0}};
    for (const Case& c : cases) {
        const FClass* record = FClassRegistry::getRegistry().findClass(c.className);
        ASSERT_NE(record, nullptr) << c.className;
        EXPECT_EQ(record->getVersion(), c.version);
        FComponent* component = FComponentManager::findComponent(PMidiEffectBase::kModuleCategory, c.component);
        ASSERT_NE(component, nullptr) << c.component;
        // The caller owns the created effect and releases it at the end of the round, while the
        // host it was bound to still exists.
        PMidiEffectBase* effect = PMidiEffectBase::create(c.component);
        ASSERT_NE(effect, nullptr) << c.component;
        EXPECT_TRUE(effect->isA(c.className));
        EXPECT_STREQ(effect->getName().text(), c.component);
        EXPECT_TRUE(effect->hasEditor());
        EXPECT_TRUE(effect->hasInspector());
        SwitchHost host;
        effect->bind(&host, 1, true, false);
        EXPECT_FALSE(effect->testCondition("isSend"));
        // False although the effect was bound as an insert.
        EXPECT_FALSE(effect->testCondition("isInsert"));
        PMidiEvent* played = note(0x90, 60, 100);
        EXPECT_FALSE(effect->processEvent(played)) << c.component << ": no connection";
        played->release();
        EXPECT_EQ(effect->openEditor(1, "Track 1 Insert 1"), nullptr) << "no editor builder installed";
        effect->release();
    }
    // The list is filled by rebuild, so names can be selected only after that call.
    PEffectListValue list;
    list.rebuild();
    for (const Case& c : cases)
        EXPECT_TRUE(list.selectName(c.component)) << c.component;
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test
