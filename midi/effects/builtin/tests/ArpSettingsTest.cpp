/*
 * Pins down the conversions behind the arpeggio settings: an index to ticks, a choice to bits of
 * the mode word, entered steps to a pattern, and a step's text to its number and back. The tests
 * share no state and mostly run a table of cases through plain functions. Mode bits are written
 * out as numbers, so a changed bit fails here.
 */
#include "midi/effects/builtin/ArpSettings.h"

#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmStr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace {

using namespace arpsettings;

TEST(ArpSettingsTest, EveryNoteValueHasItsTicksAndTheEndsHoldOutside)
{
    struct Case {
        int32_t index;
        const char* name;
        int32_t ticks;
    };
    // Three entries per length: triplet, straight, dotted. The triplet has two thirds of the
    // straight ticks and the dotted one half as many again, so 240 for "8" gives 160 and 360.
    const Case cases[] = {
        {0, "32T", 40},  {1, "32", 60},    {2, "32.", 90},   {3, "16T", 80},   {4, "16", 120},  {5, "16.", 180},
        {6, "8T", 160},  {7, "8", 240},    {8, "8.", 360},   {9, "4T", 320},   {10, "4", 480},  {11, "4.", 720},
        {12, "2T", 640}, {13, "2", 960},   {14, "2.", 1440}, {15, "1T", 1280}, {16, "1", 1920}, {17, "1.", 2880},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(kNoteValueNames[c.index], c.name);
        EXPECT_EQ(noteValueTicks(c.index), c.ticks) << c.name;
    }
    // A null entry after the last name ends the list.
    EXPECT_EQ(kNoteValueNames[kNoteValueCount], nullptr);
    EXPECT_STREQ(kNoteValueNames[kDefaultNoteValue], "16");
    EXPECT_EQ(noteValueTicks(-1), 40);
    EXPECT_EQ(noteValueTicks(18), 2880);
}

// withChoice clears the four choice bits, keeps 0x10, 0x20 and 0x8, and adds 0x80 and 0x100. From
// 0x43F, kInvert gives 0x1B9.
TEST(ArpSettingsTest, AChoiceSetsItsModeBitAloneAndMarksTheSettingsChanged)
{
    struct Case {
        int32_t choice;
        uint32_t bit;
    };
    // Every mode bit set, and the bits a choice keeps (RecMode, the walk, the quantized start).
    constexpr uint32_t kBefore = 0x1 | 0x2 | 0x4 | 0x400 | 0x10 | 0x20 | 0x8;
    for (const Case& c : {Case{kNormal, 0}, Case{kInvert, 0x1}, Case{kUpOnly, 0x2}, Case{kDownOnly, 0x4},
                          Case{kRandom, 0x400}}) {
        const uint32_t word = withChoice(kBefore, c.choice);
        EXPECT_EQ(word, 0x10u | 0x20 | 0x8 | 0x80 | 0x100 | c.bit) << c.choice;
        EXPECT_EQ(choiceOf(word), c.choice);
    }
    // A choice out of range leaves the word untouched, without even adding 0x80 and 0x100.
    EXPECT_EQ(withChoice(kBefore, -1), kBefore);
    EXPECT_EQ(withChoice(kBefore, kChoiceCount), kBefore);
    EXPECT_EQ(choiceOf(kDefaultModeWord), kDownOnly);
    // The first of Invert, Up Only, Down Only, Random names the mode.
    EXPECT_EQ(choiceOf(0x1 | 0x400), kInvert);
    EXPECT_EQ(choiceOf(0x2 | 0x4), kUpOnly);
    EXPECT_EQ(choiceOf(0x4 | 0x400), kDownOnly);
}

TEST(ArpSettingsTest, ASwitchLetsGoOfTheKeyboardChordAndPicksTheGenerator)
{
    struct Case {
        int32_t choice;
        bool useClassic;
        uint32_t word;
    };
    // Unlike withChoice, the switch drops 0x10 and sets 0x20 anew: present without useClassic,
    // absent with it. kRandom goes without 0x20 either way.
    const Case cases[] = {
        {kNormal, false, 0x20 | 0x180},  {kNormal, true, 0x180},       {kInvert, false, 0x21 | 0x180},
        {kDownOnly, true, 0x4 | 0x180},  {kRandom, false, 0x400 | 0x180}, {kRandom, true, 0x400 | 0x180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withSwitch(0x10 | 0x20 | 0x2, c.choice, c.useClassic), c.word) << c.choice << c.useClassic;
    EXPECT_EQ(withSwitch(0x10, kChoiceCount, false), 0x10u);
}

// patternFromSteps also edits the caller's steps: everything after the first zero becomes zero. 4
// 2 0 3 1 8 is kept as 4 2 with length 2.
TEST(ArpSettingsTest, APatternEndsAtItsFirstStepOfZero)
{
    struct Case {
        std::array<int32_t, 12> steps;
        std::array<int32_t, 12> kept;
        int32_t length;
    };
    const Case cases[] = {
        {{4, 2, 0, 3, 1, 8, 0, 0, 0, 0, 0, 0}, {4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {{0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}, 12},
        {{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 0}, 11},
    };
    for (const Case& c : cases) {
        auto steps = c.steps;
        std::array<int16_t, 12> pattern;
        // Filled with -1 so that an entry left unwritten past the pattern's end would show.
        pattern.fill(-1);
        EXPECT_EQ(patternFromSteps(steps, pattern), c.length);
        EXPECT_EQ(steps, c.kept);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_EQ(pattern[i], c.kept[i]) << i;
    }
}

TEST(ArpSettingsTest, AStepValueShowsOffForZeroAndKeepsToItsRange)
{
    ArpTabValue step;
    CmStr text;
    step.getString(text);
    EXPECT_STREQ(text.text(), "Off");
    struct Case {
        const char* entered;
        int32_t value;
        const char* shown;
    };
    // One object takes the entries in turn, so "Off" following 1 must really be parsed to give 0.
    for (const Case& c : {Case{"8", 8, "8"}, Case{"9", 8, "8"}, Case{"1", 1, "1"}, Case{"Off", 0, "Off"},
                          Case{"-1", 0, "Off"}}) {
        step.setString(c.entered);
        EXPECT_EQ(step.getValue(), c.value) << c.entered;
        step.getString(text);
        EXPECT_STREQ(text.text(), c.shown) << c.entered;
    }
    // The copy must keep the derived type, and it comes with a reference to release.
    CmObject* copy = step.clone();
    ASSERT_NE(dynamic_cast<ArpTabValue*>(copy), nullptr);
    copy->release();
    // Made by name, as a stored control or a skin asks for it.
    CmObject* made = FClassRegistry::getRegistry().createObject("ArpTabValue");
    EXPECT_NE(dynamic_cast<ArpTabValue*>(made), nullptr);
    if (made)
        made->release();
}

} // namespace
} // namespace lumetra
