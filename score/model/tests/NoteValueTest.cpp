#include "score/model/ScoreTime.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

TEST(ScoreNoteValues, NormalizeLengthTakesTheRulesInOrder)
{
    struct Case {
        int32_t len;
        int32_t base;
        int16_t kind;
    } cases[] = {
        {720, 480, kNoteDotted},       // a dotted quarter
        {840, 480, kNoteDoubleDotted}, // a double-dotted quarter
        {320, 480, kNoteTriplet},      // a triplet quarter
        {0, 60, kNotePlain},
        {480, 480, kNotePlain},
        {1260, 840, kNoteDotted},      // a multiple of 45 and of 210: the dotted rule comes first
        {30, 30, kNotePlain},          // a multiple of 10 and of 3: no triplet
        {15, 15, kNotePlain},
    };
    for (const Case& c : cases) {
        int16_t kind = -1;
        EXPECT_EQ(normalizeLength(c.len, kind), c.base) << c.len;
        EXPECT_EQ(kind, c.kind) << c.len;
    }
}

TEST(ScoreNoteValues, IndexDenominatorAndTextAtTheirBounds)
{
    struct Case {
        int32_t len;
        int16_t index;
        int16_t denominator;
        const char* text;
    } cases[] = {
        {1921, 0, 1, "0"},   // above a whole note: no index
        {1920, 1, 1, "1"},
        {1919, 2, 1, "2"},   // just short of a whole note halves like a half
        {3839, 0, 1, "0"},
        {3840, 0, 0, "0"},   // a breve and more: no denominator
        {960, 2, 2, "2"},
        {720, 3, 4, "4."},
        {480, 3, 4, "4"},
        {160, 4, 8, "8T"},
        {240, 4, 8, "8"},
        {15, 8, 128, "128"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getNoteValueIndex(c.len), c.index) << c.len;
        EXPECT_EQ(getNoteValueDenominator(c.len), c.denominator) << c.len;
        std::string text;
        formatNoteValue(c.len, text);
        EXPECT_EQ(text, c.text) << c.len;
    }
}

TEST(ScoreNoteValues, TableRowsAndPaletteIndexes)
{
    const ScNoteValueRow* rows = noteValueTable();
    for (int32_t i = 0; i < kNoteValueRows; ++i) {
        int32_t log2 = 0;
        while ((1 << log2) < rows[i].denominator)
            ++log2;
        EXPECT_EQ(rows[i].toolId, 6000 + i);
        EXPECT_EQ(rows[i].paletteIndex, 1 + log2 + 8 * rows[i].kind);
    }
    struct Case {
        int32_t len;
        int16_t palette;
        int16_t tool;
    } cases[] = {
        {1920, 1, 6000}, {1280, 9, 6001}, {2880, 17, 6002}, {480, 3, 6006}, {720, 19, 6008},
        {320, 11, 6007}, {15, 8, 6021}, {481, 0, -1}, {840, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getNoteValuePaletteIndex(c.len), c.palette) << c.len;
        EXPECT_EQ(getNoteValueToolId(c.len), c.tool) << c.len;
    }
}

TEST(ScoreNoteValues, BarLengthsOfSignatures)
{
    struct Case {
        int32_t n, d, length;
    } cases[] = {{4, 4, 1920}, {3, 4, 1440}, {6, 8, 1440}, {5, 0, 1920}, {0, 4, 1920}, {7, 16, 840}, {1, 1, 1920}};
    for (const Case& c : cases)
        EXPECT_EQ(scoreBarLength(c.n, c.d), c.length) << c.n << "/" << c.d;
}

TEST(ScoreNoteValues, GroupBoundaryAndOffBeat)
{
    struct Case {
        int32_t d, len, group;
        bool shortFlag, boundary;
    } cases[] = {
        {720, 240, 960, false, true},    // the eighth that ends the group
        {0, 240, 960, false, false},
        {0, 960, 960, false, false},     // as long as the group
        {720, 240, 1920, false, true},   // the fourth eighth of four inside a longer group
        {720, 240, 1440, false, false},  // ... but not in a dotted group
        {320, 160, 1920, false, true},   // the third triplet eighth
        {480, 160, 1920, false, false},
        {180, 60, 1920, true, true},     // short values group by four
        {120, 60, 1920, true, false},
        {240, 240, 1920, true, true},    // longer ones by two
        {0, 250, 1920, false, false},    // the group is no multiple of the length
    };
    for (const Case& c : cases)
        EXPECT_EQ(isGroupBoundaryAfter(c.d, c.len, c.group, c.shortFlag), c.boundary) << c.d << " " << c.len;
    EXPECT_TRUE(isOffBeat(240, 240));
    EXPECT_FALSE(isOffBeat(480, 240));
    EXPECT_TRUE(isOffBeat(160, 160));
    EXPECT_FALSE(isOffBeat(480, 160));
}

} // namespace
} // namespace lumetra::test
