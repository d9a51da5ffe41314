// Length snap: fixed note values, the snap linked to the quantize, the drum-map variant,
// and the texts the value shows and reads.
#include "midi/setup/PMidiLengthSnap.h"

#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiSetup.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Checks the snapping of note lengths, in ticks where a 4/4 bar has 1920, as this provider
// supplies them. Settings 1 to 24 name fixed note values, while 0 follows a quantize: the sound's
// own for the drum map variant, where it has one, or else the current one in PMidiSetup. The value
// class wraps a snap, limits the setting, passes it on and turns it into text and back. Because
// the current quantize is shared, the fixture resets the setup around each test.
const MFixedBarProvider kFourFour(1920.0);

class LengthSnap : public ::testing::Test {
protected:
    void SetUp() override { PMidiSetup::resetForTesting(); }
    void TearDown() override { PMidiSetup::resetForTesting(); }
};

TEST_F(LengthSnap, SnapLengths)
{
    struct Case {
        int32_t setting;
        // The settings form three rows of eight: straight from 1, triplet from 9, dotted from 17.
        // Setting 5 is 1920 / 16 = 120, 13 is two thirds of that, 80, and 20 is an eighth of 240
        // times 1.5, 360. Linked and out of range settings have no length of their own and give 0.
        double length;
    } cases[] = {{1, 1920}, {5, 120}, {8, 15}, {9, 1280}, {13, 80}, {16, 10}, {17, 2880}, {20, 360}, {24, 22.5},
                 {0, 0},    {25, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PMidiLengthSnap::getSnapLength(c.setting), c.length) << c.setting;
}

TEST_F(LengthSnap, FixedSettings)
{
    struct Case {
        int16_t setting;
        // Lengths go to the nearest multiple, with the exact half going up: 179.9 gives 120 and
        // 180 gives 240. The result is never below one step, so 10 and even -50 become 120.
        double length, expected;
    } cases[] = {{5, 170, 120}, {5, 181, 240}, {5, 10, 120}, {5, 179.9, 120}, {5, 180, 240},
                 {5, -50, 120}, {13, 100, 80}, {20, 500, 360}};
    PMidiLengthSnap snap;
    for (const Case& c : cases) {
        snap.setSetting(c.setting);
        EXPECT_DOUBLE_EQ(snap.apply(0, kFourFour, c.length), c.expected) << c.setting << " " << c.length;
    }
}

TEST_F(LengthSnap, LinkedFollowsTheQuantize)
{
    PMidiLengthSnap snap;
    PMidiSetup::get().makeCurrentQuantize(MGridQuantize(4, MGridQuantize::kStraight));
    // Grid 4 steps by 120 ticks, so 200 becomes two steps. Below, grid 2 steps by 480 and a length
    // of 10 still gets one whole step.
    EXPECT_DOUBLE_EQ(snap.apply(965, kFourFour, 200), 240);
    PMidiSetup::get().makeCurrentQuantize(MGridQuantize(2, MGridQuantize::kStraight));
    EXPECT_DOUBLE_EQ(snap.apply(1000, kFourFour, 10), 480);
}

class SixteenthOnPitch60 : public PDrumMap {
public:
    SixteenthOnPitch60() : PDrumMap("Map") {}
    int32_t getSound(int32_t pitch) const override { return pitch; }
    MMidiQuantize* getSoundQuantize(int32_t pitch) const override
    {
        // The method is const but must return a pointer that can be written through, hence the
        // cast. The pointer leads into this map, so it is valid only as long as the map lives.
        return pitch == 60 ? const_cast<MGridQuantize*>(&quarter) : nullptr;
    }
    MGridQuantize quarter{2, MGridQuantize::kStraight};
};

TEST_F(LengthSnap, DrumMapUsesTheSoundQuantize)
{
    PMidiSetup::get().makeCurrentQuantize(MGridQuantize(4, MGridQuantize::kStraight));
    SixteenthOnPitch60 map;
    PDrumMapLengthSnapValue value;
    value.getDrumMapLengthSnap()->setDrumMap(&map, 60);
    EXPECT_DOUBLE_EQ(value.getLengthSnap()->apply(1000, kFourFour, 10), 480);
    // Pitch 61 has no quantize, so the current one applies. With the quarter grid of pitch 60, a
    // length of 200 would give 480 instead of 240.
    value.getDrumMapLengthSnap()->setDrumMap(&map, 61);
    EXPECT_DOUBLE_EQ(value.getLengthSnap()->apply(965, kFourFour, 200), 240);
    CmStr text;
    value.getString(text);
    EXPECT_STREQ(text.text(), "Linked to Drummap");
}

TEST_F(LengthSnap, ValueKeepsTheSnapInStep)
{
    PLengthSnapValue value;
    value.setMin(3);
    value.setMax(5);
    // The range is fixed at 0 to 24 and the two calls above do not narrow it.
    EXPECT_EQ(value.getMin(), 0);
    EXPECT_EQ(value.getMax(), 24);
    value.setValue(30);
    EXPECT_EQ(value.getValue(), 24);
    EXPECT_EQ(value.getLengthSnap()->getSetting(), 24);
    value.setValue(-1);
    EXPECT_EQ(value.getLengthSnap()->getSetting(), 0);
    // The snap is updated through the notification. With that turned off, the value moves to 5
    // while the snap stays at 0.
    value.setNotifying(false);
    value.setValue(5);
    EXPECT_EQ(value.getValue(), 5);
    EXPECT_EQ(value.getLengthSnap()->getSetting(), 0);
}

TEST_F(LengthSnap, Texts)
{
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {{0, "Linked to Quantize"}, {1, "1/1 Note"}, {5, "1/16 Note"}, {8, "1/128 Note"},
                 {12, "1/8 T"},              {20, "1/8 D"},   {24, "1/128 D"}};
    PLengthSnapValue value;
    for (const Case& c : cases) {
        CmStr text;
        value.getStringForValue(c.value, text);
        EXPECT_STREQ(text.text(), c.text);
    }
}

TEST_F(LengthSnap, TypedTexts)
{
    struct Case {
        int32_t from;
        const char* typed;
        // A number picks the note value within the current row: from 20, dotted, "16" gives 16 + 5
        // = 21. "T" and "." move to the same place in their row, or back to straight if already
        // there, so 9 with "T" gives 1. From 0 they just add 8 or 16. A number not on offer or
        // other text falls to the first entry of the row, as "3" does from 4 and "x" from 20.
        int32_t to;
    } cases[] = {{4, "T", 12},   {12, ".", 20},  {20, "16", 21}, {0, "T", 8},   {0, ".", 16}, {0, "4", 3},
                 {8, "T", 16},   {9, "T", 1},    {20, "T", 12},  {16, ".", 24}, {17, ".", 1}, {12, "128", 16},
                 {4, "3", 1},    {20, "x", 17}};
    for (const Case& c : cases)
        EXPECT_EQ(PLengthSnapValue::parseTyped(c.from, c.typed), c.to) << c.from << " " << c.typed;
    PLengthSnapValue value;
    value.setValue(4);
    value.setString("T");
    EXPECT_EQ(value.getValue(), 12);
    EXPECT_EQ(value.getLengthSnap()->getSetting(), 12);
}

}} // namespace
} // namespace lumetra
