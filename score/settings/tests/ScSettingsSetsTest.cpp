// The score settings sets: their defaults, their binary forms against hand-written
// fixtures, attribute loads that merge, the rescaling of the spacing distances to the score
// unit, and the text set's fill-up to ten fonts.
#include "persistence/attributes/FAttributes.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/tests/ScoreDataTestSupport.h"
#include "score/data/VoiceData.h"
#include "score/model/AccidentalPass.h"
#include "score/model/Score.h"
#include "score/settings/ScSettingsSets.h"
#include "score/settings/ScoreSettingsRegistration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// Every case runs at the fine unit and gives the unit back.
struct ScSettingsTest : ::testing::Test {
    // The score unit is shared by the whole process. The member initialiser reads the old unit
    // before the body sets 16; with the two swapped the destructor would give back 16 instead.
    ScSettingsTest() : unit_(scoreUnit()) { setScoreUnit(16); }
    ~ScSettingsTest() override { setScoreUnit(unit_); }
    uint16_t unit_;
};

void putFloat(Bytes& b, float f)
{
    // The float's bits are copied as they are and then written by put32, so the fixture has the
    // same byte order for floats as for integers.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(b, bits);
}

// Each fixture is the binary form of a freshly made set. A case checks the write, the read into a
// second object, the clone, and a read that lacks the last byte.
TEST_F(ScSettingsTest, EverySetHasItsDefaultsAndWritesTheFixture)
{
    // make builds a new object on each call, because one case needs up to three that share
    // nothing.
    struct Case {
        const char* name;
        std::function<CmObject*()> make;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b;
        put32(b, 0x3401);
        put32(b, 0xFFFFFFFF);
        put16(b, 4);
        cases.push_back({"setup", [] { return new ScoreSetup(); }, b});
    }
    // This set and the next write no bytes at all, so for them the test shows that an empty read
    // succeeds.
    cases.push_back({"features", [] { return new ScFeatures(); }, Bytes()});
    cases.push_back({"set", [] { return new ScSet(); }, Bytes()});
    {
        Bytes b;
        for (uint16_t v : {512, 4, 0, 0, 4})
            put16(b, v);
        put16(b, 0); // page mode off
        put8(b, 7);
        cases.push_back({"status", [] { return new ScStatusSet(); }, b});
    }
    {
        Bytes b;
        put32(b, 0x01000001);
        put16(b, 140);
        cases.push_back({"switches", [] { return new ScSetSwitches(); }, b});
    }
    cases.push_back({"style", [] { return new ScHWHStyleSet(); }, Bytes{0, 0}});
    cases.push_back({"chords", [] { return new ScChordSet(); }, Bytes{0, 0, 'J', 'K', 'L', 'M'}});
    {
        Bytes b;
        putText(b, "Brevant Chord Symbols");
        for (uint16_t v : {14, 10, 9, 12, 0})
            put16(b, v);
        cases.push_back({"chord font", [] { return new ScChordFontSet(); }, b});
    }
    cases.push_back({"accidentals", [] { return new ScAccSet(); }, Bytes{1, 0, 1, 1, 0, 2, 0, 1}});
    // Seven bytes of fields: int16, a reserved int16 0, int8, int16.
    cases.push_back({"beams", [] { return new ScBeamSet(); }, Bytes{0, 4, 0, 0, 3, 0, 0x38}});
    {
        Bytes b;
        // There are 37 distances of two bytes followed by eight floats, 106 bytes in all. The
        // numbers hold at unit 16, which the fixture sets before any set is made; at unit 32 a new
        // set has 1280 where 640 stands here.
        for (int16_t v : {64, 64, 64, 64, 64, 32, 32, 0, 0, 384, 128, 144, 96, 96, 16, 32, 48, 16, 0,
                          0, 0, 0, 32, -128, -192, 0, 0, 640, 0, 0, 48, 64, 64, 512, 64, 640, 16})
            put16(b, uint16_t(v));
        for (float f : {0.46f, 0.46f, 0.46f, 0.46f, 0.46f, 0.46f, 1.6f, 2.7f})
            putFloat(b, f);
        cases.push_back({"spacing", [] { return new ScSpacingSet(); }, b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The objects are given up through release(), so the pointer carries its own deleter
        // instead of calling delete.
        std::unique_ptr<CmObject, void (*)(CmObject*)> set(c.make(), [](CmObject* o) { o->release(); });
        EXPECT_EQ(contentsOf(*set), c.bytes);
        std::unique_ptr<CmObject, void (*)(CmObject*)> back(c.make(), [](CmObject* o) { o->release(); });
        ASSERT_TRUE(readContents(*back, c.bytes));
        EXPECT_EQ(contentsOf(*back), c.bytes);
        std::unique_ptr<CmObject, void (*)(CmObject*)> copy(set->clone(), [](CmObject* o) { o->release(); });
        EXPECT_EQ(contentsOf(*copy), c.bytes);
        // An empty fixture has no byte to cut off, and end() - 1 on an empty vector would be
        // undefined.
        if (!c.bytes.empty()) {
            std::unique_ptr<CmObject, void (*)(CmObject*)> cut(c.make(), [](CmObject* o) { o->release(); });
            EXPECT_FALSE(readContents(*cut, Bytes(c.bytes.begin(), c.bytes.end() - 1)));
            EXPECT_EQ(contentsOf(*cut), c.bytes) << "a set cut short has its defaults";
        }
    }
}

// Each block first puts a value into a field that differs from both the stored one and the
// default, where that matters, so that the check can tell a kept field from a reset one.
TEST_F(ScSettingsTest, StoredValuesThatDoNotHoldAreSetBack)
{
    ScoreSetup setup;
    Bytes b;
    put32(b, 7);
    // The stored 42 is read past but not kept: spareIndex is -1 afterwards, while the values on
    // both sides of it arrive as written.
    put32(b, 42);
    put16(b, 9);
    ASSERT_TRUE(readContents(setup, b));
    EXPECT_EQ(setup.options, 7);
    EXPECT_EQ(setup.spareIndex, -1);
    EXPECT_EQ(setup.layoutCount, 9);

    ScFeatures features;
    ASSERT_TRUE(readContents(features, Bytes()));
    EXPECT_EQ(features.mask, -9);

    ScStatusSet status;
    // A scale of 3 to 7 is neither the default nor in the bytes. It outlives both the read and
    // initDefaults, so only a new object shows the denominator 16.
    status.scaleNum = 3;
    status.scaleDenom = 7;
    Bytes s;
    for (uint16_t v : {1, 6, 2, 24, 3})
        put16(s, v);
    put16(s, 1); // page mode stored on
    put8(s, 0x51);
    ASSERT_TRUE(readContents(status, s));
    EXPECT_FALSE(status.printMode);
    EXPECT_EQ(status.ruler, 6);
    EXPECT_EQ(status.layer, 0x51);
    EXPECT_EQ(status.scaleNum, 3) << "the scale is not stored";
    status.initDefaults();
    EXPECT_EQ(status.scaleDenom, 7) << "nor reset";
    EXPECT_EQ(ScStatusSet().scaleDenom, 16);

    // The expected ruler of 4 comes from the initDefaults call above, which replaced the 6 that
    // was read. The tree has no entry for it.
    FAttributes tree;
    tree.setInt("Printmode", 1);
    tree.setInt("Unvisible", 0x12345); // cut to 16 bits
    ASSERT_TRUE(status.loadAttributes(tree));
    EXPECT_FALSE(status.printMode);
    EXPECT_EQ(status.unvisible, 0x2345);
    EXPECT_EQ(status.ruler, 4) << "missing attributes keep their fields";

    // A set cut short goes back to its defaults rather than keep half of what it read.
    ScBeamSet cut;
    // The five bytes would give 7 and 5 before the data runs out in the last field. Finding 4 and
    // 3 shows that neither those values nor the earlier 9 survive a failed read.
    cut.printBarnums = 9;
    EXPECT_FALSE(readContents(cut, Bytes{0, 7, 0, 0, 5}));
    EXPECT_EQ(cut.printBarnums, 4);
    EXPECT_EQ(cut.thickBeams, 3);
    ScSpacingSet spacingCut;
    spacingCut.distances[0] = 1;
    EXPECT_FALSE(readContents(spacingCut, Bytes{0, 9}));
    EXPECT_EQ(spacingCut.distances[0], 64);
    // A new text set has an empty list, so the ten fonts found here were put in by the failing
    // read itself.
    ScTextSet textCut;
    EXPECT_FALSE(readContents(textCut, Bytes{0, 0, 0}));
    EXPECT_EQ(textCut.getList().getCount(), 10);
    EXPECT_EQ(textCut.getFontDesc(0)->flags, 0x21);

    ScAccSet acc;
    // initDefaults keeps flag bits that are already set and adds its own: 6 becomes 7 here, and
    // below 0x41 with 0x38 added becomes 0x79.
    acc.flags = 6;
    acc.initDefaults();
    EXPECT_EQ(acc.flags, 7);
    ScBeamSet beams;
    beams.flags = 0x41;
    beams.initDefaults();
    EXPECT_EQ(beams.flags, 0x79);
}

// Reading the program's accidental settings spells the five chromatic degrees by their
// choices (set: sharp); a working copy read leaves the spelling alone; a read cut short
// brings the defaults' spelling back.
TEST_F(ScSettingsTest, ReadingTheAccidentalSettingsRenamesTheChromaticDegrees)
{
    // This is the program's own set, and its reads change the shared naming table. Both have to be
    // put back at the end, or later tests would see the altered spelling.
    ScAccSet& global = ScAccSet::global();
    const int16_t cMajor = toKeyCode(0);
    // In C: C sharp or D flat (the first choice), F sharp or G flat (the third).
    auto spelling = [&](int32_t pitchClass) { return namingEntry(cMajor, pitchClass) & 0x7F; };
    // The first five bytes are the choices for the five degrees, and 0 stands for flat. The
    // defaults have 1 in the first and third place, so both spellings checked here differ from the
    // default.
    ASSERT_TRUE(readContents(global, Bytes{0, 0, 0, 0, 0, 2, 0, 1}));
    EXPECT_EQ(spelling(1), kAccFlat);
    EXPECT_EQ(spelling(6), kAccFlat);
    ScAccSet copy;
    // All five choices are sharp in these bytes, so a copy that did touch the naming table would
    // turn the flat at pitch class 1 into a sharp.
    ASSERT_TRUE(readContents(copy, Bytes{1, 1, 1, 1, 1, 2, 0, 1}));
    EXPECT_EQ(spelling(1), kAccFlat) << "a copy's read renames nothing";
    FAttributes tree;
    tree.setInt("Acc b9", 1);
    ASSERT_TRUE(global.loadAttributes(tree));
    EXPECT_EQ(spelling(1), kAccSharp);
    EXPECT_EQ(spelling(6), kAccFlat) << "a missing attribute keeps its choice";
    // Everything is set to flat again before the short read. The three zero bytes that follow
    // would also mean flat, so the sharps seen afterwards can come only from the defaults.
    ASSERT_TRUE(readContents(global, Bytes{0, 0, 0, 0, 0, 2, 0, 1}));
    EXPECT_FALSE(readContents(global, Bytes{0, 0, 0}));
    EXPECT_EQ(global.tensions[0], 1);
    EXPECT_EQ(spelling(1), kAccSharp) << "the defaults' spelling";
    EXPECT_EQ(spelling(6), kAccSharp);
    global.initDefaults();
    resetNamingTable();
}

TEST_F(ScSettingsTest, SpacingFollowsTheScoreUnit)
{
    ScSpacingSet spacing;
    EXPECT_EQ(spacing.distances[ScSpacingSet::kBetweenStaves], 640);
    EXPECT_EQ(spacing.distances[ScSpacingSet::kVirtfact], 16);
    // At unit 24 this is -5 * 24 / 16 = -7.5, which tells truncation toward zero (-7) from
    // rounding down (-8).
    spacing.distances[0] = -5;
    setScoreUnit(24);
    spacing.adaptToUnit();
    EXPECT_EQ(spacing.distances[ScSpacingSet::kBetweenStaves], 960);
    EXPECT_EQ(spacing.distances[ScSpacingSet::kSyssepX], -192);
    EXPECT_EQ(spacing.distances[0], -7) << "truncated toward zero";
    EXPECT_EQ(spacing.distances[ScSpacingSet::kVirtfact], 24);
    const Bytes once = contentsOf(spacing);
    // The Virtfact distance records the unit that the other distances are measured in. After the
    // first call it is 24, equal to the unit in force, so there is nothing left to scale.
    spacing.adaptToUnit();
    EXPECT_EQ(contentsOf(spacing), once) << "a second call changes nothing";

    // Written under unit 32, read under 24.
    setScoreUnit(32);
    // The new set takes the unit in force when it is made, 32, and so holds 1280 between staves.
    // Reading it under 24 gives 1280 * 24 / 32 = 960.
    ScSpacingSet under32;
    setScoreUnit(24);
    ScSpacingSet read;
    ASSERT_TRUE(readContents(read, contentsOf(under32)));
    EXPECT_EQ(read.distances[ScSpacingSet::kBetweenStaves], 960);
    EXPECT_EQ(read.distances[ScSpacingSet::kVirtfact], 24);

    // A stored unit of 0 counts as the unit in force: nothing is divided by it.
    Bytes zero = contentsOf(under32);
    // The distances come first in the binary form at two bytes each, so the one with index i
    // starts at byte 2 * i.
    zero[2 * ScSpacingSet::kVirtfact] = 0;
    zero[2 * ScSpacingSet::kVirtfact + 1] = 0;
    ASSERT_TRUE(readContents(read, zero));
    EXPECT_EQ(read.distances[ScSpacingSet::kBetweenStaves], 1280);
    EXPECT_EQ(read.distances[ScSpacingSet::kVirtfact], 24);
}

// The program's spacing set follows every change of the unit, whoever makes it (the window,
// the printer, the command line): a page at unit 16 is spaced in unit 16.
TEST_F(ScSettingsTest, TheProgramsSpacingFollowsEveryChangeOfTheUnit)
{
    ScSpacingSet& global = ScSpacingSet::global();
    // No adaptToUnit call appears in this test: setScoreUnit alone has to bring the global set
    // along.
    setScoreUnit(4);
    const Bytes atFour = contentsOf(global);
    EXPECT_EQ(global.distances[ScSpacingSet::kBetweenStaves], 160);
    // The default between staves is 640 at unit 16, or 40 units, hence 40 * unit. All default
    // distances are multiples of 16, thus whole numbers of units, and come through these changes
    // without a remainder.
    for (const uint16_t unit : {16, 4, 24, 16}) {
        setScoreUnit(unit);
        EXPECT_EQ(global.distances[ScSpacingSet::kVirtfact], unit);
        EXPECT_EQ(global.distances[ScSpacingSet::kBetweenStaves], 40 * unit) << unit;
    }
    setScoreUnit(4);
    EXPECT_EQ(contentsOf(global), atFour) << "back and forth between multiples loses nothing";
}

// A new score takes its slurs' thicknesses and lifts from the program's spacing settings: "Slur
// Thick" for the thick style, "Tie Thick" for the thin one, "Slur Start" and "Slur Mid" for the
// lifts of the ends and the middle.
TEST_F(ScSettingsTest, ANewScoreTakesItsSlurThicknessesAndLiftsFromTheSpacing)
{
    // Registration installs the source through which the score model reaches the program's
    // spacing. It has to come before the first Score is made here.
    registerScoreSettings();
    int16_t* distances = ScSpacingSet::global().distances;
    int16_t saved[ScSpacingSet::kDistances];
    // The distances belong to the program's set, so the whole array is saved here and copied back
    // before the closing checks.
    std::memcpy(saved, distances, sizeof saved);
    {
        // The defaults: 2, 1, 3 and 4 units (the program's set is at the unit in force).
        const int16_t u = distances[ScSpacingSet::kVirtfact];
        Score defaults(nullptr, nullptr, nullptr);
        EXPECT_EQ(defaults.slurThickness[0], 2 * u);
        EXPECT_EQ(defaults.slurThickness[1], u);
        EXPECT_EQ(defaults.slurEndLift, 3 * u);
        EXPECT_EQ(defaults.slurMiddleLift, 4 * u);
    }
    // The four values differ from each other and from the defaults, so a mix-up between two fields
    // would show. Zero and a negative value are included because a lift may be either.
    distances[kSlurThickDistance] = 40;
    distances[kTieThickDistance] = 8;
    distances[kSlurStartDistance] = 0;
    distances[kSlurMidDistance] = -16;
    {
        Score changed(nullptr, nullptr, nullptr);
        EXPECT_EQ(changed.slurThickness[0], 40);
        EXPECT_EQ(changed.slurThickness[1], 8);
        EXPECT_EQ(changed.slurEndLift, 0);
        EXPECT_EQ(changed.slurMiddleLift, -16);
    }
    std::memcpy(distances, saved, sizeof saved);
    // Both indexes just outside the array answer 0, and the last valid index still gives the
    // stored value.
    EXPECT_EQ(programSpacingDistance(-1), 0);
    EXPECT_EQ(programSpacingDistance(ScSpacingSet::kDistances), 0);
    EXPECT_EQ(programSpacingDistance(ScSpacingSet::kDistances - 1), distances[ScSpacingSet::kDistances - 1]);
}

TEST_F(ScSettingsTest, SpacingAttributesMergeAndKeepTheFourNumberOffsetsApart)
{
    ScSpacingSet spacing;
    // Each of the four offsets gets its own index as value, so two attribute names that shared a
    // field or were swapped would break the round trip.
    for (int i = 18; i <= 21; ++i)
        spacing.distances[i] = int16_t(i);
    spacing.widths[7] = 3.5f;
    FAttributes saved;
    ASSERT_TRUE(spacing.saveAttributes(saved));
    ScSpacingSet back;
    ASSERT_TRUE(back.loadAttributes(saved));
    EXPECT_EQ(contentsOf(back), contentsOf(spacing));

    FAttributes partial;
    partial.setInt("Xoff 1num", 1);
    partial.setInt("Yoff 1num", 2);
    partial.setInt("Xoff 2num", 3);
    // A Virtfact of 16 equals the unit in force, so the loaded offsets stay at 1, 2 and 3 without
    // rescaling.
    partial.setInt("Virtfact", 16);
    ScSpacingSet merged;
    merged.distances[21] = 99;
    ASSERT_TRUE(merged.loadAttributes(partial));
    EXPECT_EQ(merged.distances[18], 1);
    EXPECT_EQ(merged.distances[19], 2);
    EXPECT_EQ(merged.distances[20], 3);
    EXPECT_EQ(merged.distances[21], 99) << "without \"Yoff 2num\" the field stays";
    EXPECT_EQ(merged.distances[ScSpacingSet::kBetweenStaves], 640);
}

TEST_F(ScSettingsTest, TheTextSetHoldsTenFontsWhateverWasStored)
{
    // Construction alone leaves the list empty. The ten entries come from initDefaults or from a
    // read.
    ScTextSet empty;
    EXPECT_EQ(empty.getList().getCount(), 0);
    ScTextSet set;
    set.initDefaults();
    ASSERT_EQ(set.getList().getCount(), 10);
    struct Expected {
        int16_t size, style, flags;
    };
    const Expected defaults[10] = {{10, 2, 0x21}, {10, 2, 0x20}, {10, 0, 1}, {10, 2, 3}, {10, -32768, 3},
                                   {10, 0, 3},    {14, 1, 0},    {10, 0, 0}, {12, 4, 0}, {10, 0, 0}};
    for (int16_t i = 0; i < 10; ++i) {
        const ScFontDesc* desc = set.getFontDesc(i);
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->size, defaults[i].size) << i;
        EXPECT_EQ(desc->style, defaults[i].style) << i;
        EXPECT_EQ(desc->flags, defaults[i].flags) << i;
    }
    EXPECT_EQ(set.getFontDesc(10), nullptr);
    EXPECT_EQ(set.getFontDesc(-1), nullptr);

    // Three stored entries: the last seven are the plain default.
    ScTextSet three;
    three.initDefaults();
    ScTextSet source;
    source.initDefaults();
    const Bytes full = contentsOf(source);
    // small skips initDefaults, so that exactly three entries are written. The target already
    // holds ten fonts, which shows that the read replaces them instead of adding to them.
    ScTextSet small;
    for (int i = 0; i < 3; ++i)
        const_cast<CmArray&>(small.getList()).add(new ScFontDesc(nullptr, 20, 1, 1));
    ASSERT_TRUE(readContents(three, contentsOf(small)));
    ASSERT_EQ(three.getList().getCount(), 10);
    EXPECT_EQ(three.getFontDesc(2)->size, 20);
    for (int16_t i = 3; i < 10; ++i) {
        EXPECT_EQ(three.getFontDesc(i)->size, 10) << i;
        EXPECT_EQ(three.getFontDesc(i)->style, 0) << i;
        EXPECT_EQ(three.getFontDesc(i)->flags, 0) << i;
    }
    ScTextSet again;
    ASSERT_TRUE(readContents(again, full));
    EXPECT_EQ(contentsOf(again), full);

    // Attributes: "Count" 0 keeps the entries; members that all fail give the defaults.
    FAttributes none;
    none.setInt("Count", 0);
    ASSERT_TRUE(three.loadAttributes(none));
    EXPECT_EQ(three.getFontDesc(0)->size, 20);
    FAttributes broken;
    // Two members are announced but none is there. The set then takes its full defaults, with
    // flags 0x21 in the first entry, and not the plain entries of flags 0 that fill up a short
    // list.
    broken.setInt("Count", 2);
    ASSERT_TRUE(three.loadAttributes(broken));
    ASSERT_EQ(three.getList().getCount(), 10);
    EXPECT_EQ(three.getFontDesc(0)->flags, 0x21);
    FAttributes saved;
    ASSERT_TRUE(source.saveAttributes(saved));
    EXPECT_EQ(saved.getInt("Count"), 10);
    ScTextSet fromTree;
    ASSERT_TRUE(fromTree.loadAttributes(saved));
    EXPECT_EQ(contentsOf(fromTree), full);
}

TEST_F(ScSettingsTest, ANamedFontSetOverridesATextKindOnlyWhenItCarriesItsNumber)
{
    ScTextSet set;
    set.initDefaults();
    // Entry 8 has size 12 by default. Giving it number 3 before any named set with that number
    // exists tests the fallback first and the override after.
    set.getFontDesc(8)->set = 3;
    ScFontRecord record;
    getEffectiveFont(set, record, 8);
    EXPECT_EQ(record.size, 12) << "no named set carries number 3";
    auto* named = new ScNamedFontDesc();
    named->size = 30;
    named->set = 3;
    namedFontSets().add(named);
    getEffectiveFont(set, record, 8);
    EXPECT_EQ(record.size, 30);
    // getFont reports the entry itself, size 12 and number 3, even while the named set is in
    // force; getEffectiveFont is the one that follows the number.
    getFont(set, record, 8);
    EXPECT_EQ(record.size, 12);
    EXPECT_EQ(record.set, 3);
    getEffectiveFont(set, record, 0);
    EXPECT_EQ(record.size, 10) << "set number 0 keeps the entry's own";
    // The list of named sets is shared by the whole process and has to be empty again for the next
    // test.
    namedFontSets().removeAll();
}

}} // namespace
} // namespace lumetra
