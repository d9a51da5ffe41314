// Grid and groove quantize: the grid points of straight, triplet, dotted and tuplet
// grids, swing, the capture range, bar ends, stored forms and the default presets.
#include "midi/setup/MMidiQuantize.h"

#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Pins down the arithmetic of the grid and pattern quantizers with worked positions in ticks,
// where a quarter note is 480. Bar providers with made-up bars stand in for a song, so an expected
// value follows from the bar length and the quantizer's fields alone. Later tests send the objects
// through the binary and attribute forms and compare them with isEqual, and the last ones use the
// shared preset list, which their fixture resets around each test.
const MFixedBarProvider kFourFour(1920.0);
// Seven eighths of 240 ticks make 3.5 quarters, so a quarter grid does not divide this bar evenly.
const MFixedBarProvider kSevenEight(1680.0);

// A provider whose bar never holds the position.
class ElsewhereBars : public MBarProvider {
public:
    // Succeeds for each index, but with a bar that starts at 100000, so the return value alone
    // does not tell a caller that its position lies in the bar.
    bool getBar(int32_t, double& start, double& end) const override
    {
        start = 100000.0;
        end = 101920.0;
        return true;
    }
};

MGridQuantize grid(int16_t g, int16_t type = MGridQuantize::kStraight)
{
    return MGridQuantize(g, type);
}

// A straight grid is 1920 ticks halved as often as its number says: grid 4 gives 120. A triplet
// takes two thirds of that (480 to 320), a dotted grid one and a half times (240 to 360).
TEST(GridQuantize, GridLengths)
{
    EXPECT_DOUBLE_EQ(grid(4).getGridLength(), 120.0);
    EXPECT_DOUBLE_EQ(grid(2, MGridQuantize::kTriplet).getGridLength(), 320.0);
    EXPECT_DOUBLE_EQ(grid(3, MGridQuantize::kDotted).getGridLength(), 360.0);
    MGridQuantize five = grid(4);
    // In these cases a tuplet of n scales the length by the largest power of two not above n,
    // divided by n: 5 gives 120 * 4 / 5 = 96, 3 gives 120 * 2 / 3 = 80, and 4 changes nothing.
    five.setTuplet(5);
    EXPECT_DOUBLE_EQ(five.getGridLength(), 96.0);
    five.setTuplet(3);
    EXPECT_DOUBLE_EQ(five.getGridLength(), 80.0); // as the 1/16 triplet
    five.setTuplet(4);
    EXPECT_DOUBLE_EQ(five.getGridLength(), 120.0);
    five.setTuplet(7);
    EXPECT_DOUBLE_EQ(five.getGridLength(), 480.0 / 7.0);
}

// Position 1020 is exactly halfway between 960 and 1080, and the tie goes down. Upper means
// strictly later, so 960 moves on to 1080, while lower keeps it. Position 1981 is 61 ticks into
// the second bar, just past the midpoint of 60, and goes to 2040.
TEST(GridQuantize, ModesAndTies)
{
    const MGridQuantize q = grid(4);
    struct Case {
        double position;
        int32_t mode;
        double expected;
    } cases[] = {
        {1000, MMidiQuantize::kNearest, 960},  {1000, MMidiQuantize::kLower, 960},
        {1000, MMidiQuantize::kUpper, 1080},   {1020, MMidiQuantize::kNearest, 960},
        {1021, MMidiQuantize::kNearest, 1080}, {960, MMidiQuantize::kUpper, 1080},
        {960, MMidiQuantize::kLower, 960},     {-5, MMidiQuantize::kNearest, 0},
        {1919, MMidiQuantize::kUpper, 1920},   {1920 + 61, MMidiQuantize::kNearest, 1920 + 120},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(q.quantize(c.position, kFourFour, c.mode), c.expected)
            << c.position << " mode " << c.mode;
}

// The quarter points of the 7/8 bar are 0, 480, 960 and 1440. The next would be 1920, but the bar
// ends at 1680, so the last interval is 240 long and its upper end is the next bar line.
TEST(GridQuantize, LastIntervalEndsAtTheBarEnd)
{
    const MGridQuantize quarter = grid(2);
    EXPECT_DOUBLE_EQ(quarter.quantize(1600, kSevenEight, MMidiQuantize::kLower), 1440);
    EXPECT_DOUBLE_EQ(quarter.quantize(1600, kSevenEight, MMidiQuantize::kUpper), 1680);
    // Nearest of 1440 and 1680 from 1570: 130 vs 110.
    EXPECT_DOUBLE_EQ(quarter.quantize(1570, kSevenEight, MMidiQuantize::kNearest), 1680);
}

// Full swing delays an odd point by a third of the grid: 240 + 240 / 3 = 320. Half swing delays it
// by 40, to 280. Even points such as 480 stay where they are.
TEST(GridQuantize, SwingMovesOddPointsOnly)
{
    MGridQuantize eighth = grid(3);
    eighth.setSwing(1.0);
    EXPECT_DOUBLE_EQ(eighth.quantize(240, kFourFour, MMidiQuantize::kNearest), 320);
    EXPECT_DOUBLE_EQ(eighth.quantize(480, kFourFour, MMidiQuantize::kNearest), 480);
    EXPECT_DOUBLE_EQ(eighth.getGridPosition(1), 320);
    EXPECT_DOUBLE_EQ(eighth.getGridPosition(2), 480);
    eighth.setSwing(0.5);
    EXPECT_DOUBLE_EQ(eighth.quantize(250, kFourFour, MMidiQuantize::kNearest), 280);
    // No swing on triplet grids or tuplets.
    eighth.setType(MGridQuantize::kTriplet);
    EXPECT_DOUBLE_EQ(eighth.getGridPosition(1), 160);
}

// The range is a share of the grid length, 0.25 * 120 = 30, and includes its limit. A position
// farther from its nearest point is returned unmoved; lower mode ignores the range, so 1000 still
// goes to 960.
TEST(GridQuantize, CaptureRangeOnlyWhenNearest)
{
    MGridQuantize q = grid(4);
    q.setMaxDiff(0.25);
    EXPECT_DOUBLE_EQ(q.getCaptureRange(), 30.0);
    EXPECT_DOUBLE_EQ(q.quantize(1000, kFourFour, MMidiQuantize::kNearest), 1000);
    EXPECT_DOUBLE_EQ(q.quantize(990, kFourFour, MMidiQuantize::kNearest), 960);  // 30: at the limit
    EXPECT_DOUBLE_EQ(q.quantize(991, kFourFour, MMidiQuantize::kNearest), 991);  // 31: one beyond
    EXPECT_DOUBLE_EQ(q.quantize(980, kFourFour, MMidiQuantize::kNearest), 960);
    EXPECT_DOUBLE_EQ(q.quantize(1000, kFourFour, MMidiQuantize::kLower), 960);
}

// Setters clamp to the nearest allowed value, and NaN, which has no nearest value, becomes 0.
TEST(GridQuantize, FieldsAreKeptInRange)
{
    MGridQuantize q;
    q.setGrid(100);
    q.setType(-3);
    q.setTuplet(1000);
    q.setSwing(std::numeric_limits<double>::quiet_NaN());
    q.setMaxDiff(7.0);
    EXPECT_EQ(q.getGrid(), 7);
    EXPECT_EQ(q.getType(), 0);
    EXPECT_EQ(q.getTuplet(), 64);
    EXPECT_EQ(q.getSwing(), 0.0);
    EXPECT_EQ(q.getMaxDiff(), 1.0);
    // The smallest grid still finds its interval quickly, at the end of a long bar too.
    const MFixedBarProvider longBar(2147483647.0);
    // With a grid of 15 ticks this position lies about 143 million intervals into the bar, so
    // stepping through them one at a time would be far too slow. The two checks say that the
    // result is the last point not after the position.
    const double far = 2147480000.5;
    const double g = q.getGridLength();
    const double result = q.quantize(far, longBar, MMidiQuantize::kLower);
    EXPECT_LE(result, far);
    EXPECT_GT(result + g, far);
}

// Position 1000 lies before the reported bar, and snapping it to a point of that bar would throw
// it some 99000 ticks ahead.
TEST(GridQuantize, BarNotHoldingThePositionLeavesIt)
{
    const ElsewhereBars elsewhere;
    EXPECT_DOUBLE_EQ(grid(4).quantize(1000, elsewhere, MMidiQuantize::kNearest), 1000);
    MQuantizePattern pattern;
    pattern.addPosition(0);
    pattern.addPosition(240);
    EXPECT_DOUBLE_EQ(pattern.quantize(1000, elsewhere, MMidiQuantize::kNearest), 1000);
}

// A tuplet, swing or capture range takes the place of the word Note, while triplet and dotted add
// a letter after it. Swing and range are shown as percentages.
TEST(GridQuantize, GeneratedNames)
{
    struct Case {
        int16_t grid, type, tuplet;
        double swing, maxDiff;
        const char* name;
    } cases[] = {
        {4, 0, 1, 0, 0, "1/16 Note"},  {3, 1, 1, 0, 0, "1/8 Note T"},  {2, 2, 1, 0, 0, "1/4 Note D"},
        {4, 0, 5, 0, 0, "1/16 5-let"}, {4, 0, 1, 0.6, 0, "1/16 Sw-60%"}, {4, 0, 1, 0, 0.3, "1/16 M-30%"},
        {7, 0, 1, 0, 0, "1/128 Note"},
    };
    for (const Case& c : cases) {
        MGridQuantize q(c.grid, c.type);
        q.setTuplet(c.tuplet);
        q.setSwing(c.swing);
        q.setMaxDiff(c.maxDiff);
        CmStr name;
        q.getName(name);
        EXPECT_STREQ(name.text(), c.name);
    }
}

TEST(GridQuantize, StoredFormsAndEquality)
{
    MGridQuantize q(3, MGridQuantize::kDotted);
    q.setSwing(0.25);
    q.setMaxDiff(0.5);
    q.setTuplet(3);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(q.write(archive));
    }
    // Grid and type take two bytes each, swing and capture range are eight-byte doubles, and the
    // tuplet takes two: 22 bytes with no header.
    EXPECT_EQ(stream->getSize(), 2 + 2 + 8 + 8 + 2);
    stream->seek(0, 0);
    MGridQuantize back;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(back.read(archive));
    }
    stream->release();
    EXPECT_TRUE(back.isEqual(&q));
    // One differing field is enough to make two grids unequal.
    back.setTuplet(1);
    EXPECT_FALSE(back.isEqual(&q));

    auto* tree = new FAttributes;
    ASSERT_TRUE(q.saveAttributes(*tree));
    MGridQuantize loaded;
    loaded.loadAttributes(*tree);
    EXPECT_TRUE(loaded.isEqual(&q));
    tree->release();

    MQuantizePattern pattern;
    // Comparing across the two classes must give false from either side.
    EXPECT_FALSE(q.isEqual(&pattern));
    EXPECT_FALSE(pattern.isEqual(&q));
}

// The values are written in stored order: grid, type, swing, capture range, tuplet. Reading
// succeeds and clamps them rather than refusing the object, so type 9 becomes 2 and tuplet 0
// becomes 1.
TEST(GridQuantize, StoredValuesOutOfRangeAreClamped)
{
    auto* stream = new FMemoryStream;
    stream->writeInt16(100);
    stream->writeInt16(9);
    stream->writeDouble(std::numeric_limits<double>::quiet_NaN());
    stream->writeDouble(-1.0);
    stream->writeInt16(0);
    stream->seek(0, 0);
    MGridQuantize q;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(q.read(archive));
    }
    stream->release();
    EXPECT_EQ(q.getGrid(), 7);
    EXPECT_EQ(q.getType(), 2);
    EXPECT_EQ(q.getSwing(), 0.0);
    EXPECT_EQ(q.getMaxDiff(), 0.0);
    EXPECT_EQ(q.getTuplet(), 1);
}

// Positions are added out of order and kept sorted. Past the last one the pattern starts again 480
// ticks later, so index 4 is 480 + 120 = 600 and index 5 is 480 + 360 = 840.
TEST(QuantizePattern, GridPositionsRepeat)
{
    MQuantizePattern pattern;
    for (double at : {360.0, 0.0, 120.0})
        pattern.addPosition(at);
    EXPECT_EQ(pattern.getPositions(), (std::vector<double>{0, 120, 360}));
    EXPECT_DOUBLE_EQ(pattern.getGridPosition(3), 480);
    EXPECT_DOUBLE_EQ(pattern.getGridPosition(4), 600);
    EXPECT_DOUBLE_EQ(pattern.getGridPosition(5), 840);
    EXPECT_DOUBLE_EQ(pattern.quantize(500, kFourFour, MMidiQuantize::kNearest), 480);
    EXPECT_DOUBLE_EQ(pattern.quantize(200, kFourFour, MMidiQuantize::kUpper), 360);
    double position = 0;
    // Index 0 falls on the bar line, index 3 on the beat at 480, and index 1 at 120 on neither.
    EXPECT_EQ(pattern.getStepKind(0, position), MMidiQuantize::kStepBar);
    EXPECT_EQ(pattern.getStepKind(3, position), MMidiQuantize::kStepBeat);
    EXPECT_EQ(pattern.getStepKind(1, position), MMidiQuantize::kStepPlain);
}

// With no positions there is nothing to snap to, yet a negative position still becomes 0. With the
// single position 100, 1500 is 420 from the bar end and 1400 from 100, so it goes to 1920; 50 lies
// before the first point and stays.
TEST(QuantizePattern, FewPositions)
{
    MQuantizePattern none;
    EXPECT_DOUBLE_EQ(none.quantize(1000, kFourFour, MMidiQuantize::kNearest), 1000);
    EXPECT_DOUBLE_EQ(none.quantize(-1, kFourFour, MMidiQuantize::kNearest), 0);
    MQuantizePattern one;
    one.addPosition(100);
    // Once a bar: between 100 and the bar end.
    EXPECT_DOUBLE_EQ(one.quantize(500, kFourFour, MMidiQuantize::kNearest), 100);
    EXPECT_DOUBLE_EQ(one.quantize(1500, kFourFour, MMidiQuantize::kNearest), 1920);
    EXPECT_DOUBLE_EQ(one.quantize(50, kFourFour, MMidiQuantize::kNearest), 50);
    CmStr name;
    one.getName(name);
    EXPECT_STREQ(name.text(), "Pattern");
}

TEST(QuantizePattern, StoredForms)
{
    MQuantizePattern pattern;
    for (double at : {0.0, 110.0, 250.0})
        pattern.addPosition(at);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(pattern.write(archive));
    }
    stream->seek(0, 0);
    MQuantizePattern back;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(back.read(archive));
    }
    EXPECT_TRUE(back.isEqual(&pattern));
    // Cut short: refused, nothing changed.
    stream->seek(0, 0);
    auto* cut = new FMemoryStream;
    // Twelve bytes are fewer than the 24 that three doubles need, so the data must run out during
    // the read.
    uint8_t bytes[12];
    stream->read(bytes, 12);
    cut->write(bytes, 12);
    cut->seek(0, 0);
    MQuantizePattern partial;
    {
        FBinaryArchive archive(cut, false);
        EXPECT_FALSE(partial.read(archive));
    }
    EXPECT_TRUE(partial.getPositions().empty());
    cut->release();
    stream->release();

    auto* tree = new FAttributes;
    ASSERT_TRUE(pattern.saveAttributes(*tree));
    MQuantizePattern loaded;
    loaded.loadAttributes(*tree);
    EXPECT_TRUE(loaded.isEqual(&pattern));
    tree->release();
}

TEST(QuantizeGridValue, NoteValueTexts)
{
    MQuantizeGridValue value(3);
    ASSERT_EQ(value.countStrings(), 8);
    EXPECT_STREQ(value.getStringAt(0), "1/1");
    EXPECT_STREQ(value.getStringAt(7), "1/128");
    CmStr text;
    value.getString(text);
    EXPECT_STREQ(text.text(), "1/8");
    EXPECT_EQ(MQuantizeGridValue(99).getValue(), 7);
}

// The preset pool is shared by the whole process. Resetting it before and after each test keeps
// renamed presets from reaching the next one.
class QuantizePresets : public ::testing::Test {
protected:
    void SetUp() override { FPresetPool::resetForTesting(); }
    void TearDown() override { FPresetPool::resetForTesting(); }
};

// Seven straight grids from 1/1 to 1/64 come first, then six triplets from 1/2 at index 7 and six
// dotted grids from 1/2 at index 13, which makes 19.
TEST_F(QuantizePresets, NineteenDefaultsInOrder)
{
    FPresetList* list = MMidiQuantize::getPresetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getPresetCount(), 19);
    EXPECT_STREQ(list->getPresetName(0), "1/1 Note");
    EXPECT_STREQ(list->getPresetName(6), "1/64 Note");
    EXPECT_STREQ(list->getPresetName(7), "1/2 Note T");
    EXPECT_STREQ(list->getPresetName(13), "1/2 Note D");
    EXPECT_STREQ(list->getPresetName(18), "1/64 Note D");
    // A second call leaves the filled list alone.
    EXPECT_EQ(MMidiQuantize::getPresetList()->getPresetCount(), 19);
}

TEST_F(QuantizePresets, UneditedNamesAreRegenerated)
{
    FPresetList* list = MMidiQuantize::getPresetList();
    list->renamePreset(0, "Mine");
    ASSERT_TRUE(list->isRenamed(0));
    list->getPreset(1)->rename("Stale");
    // The list's renamed mark, not the text, decides what is regenerated. With the mark cleared,
    // the stale name counts as unedited and is replaced, while preset 0 keeps its own.
    list->clearRenamed(1);
    MMidiQuantize::renameUnedited();
    EXPECT_STREQ(list->getPresetName(0), "Mine");
    EXPECT_STREQ(list->getPresetName(1), "1/2 Note");
    EXPECT_FALSE(list->isRenamed(1));
}

}} // namespace
} // namespace lumetra
