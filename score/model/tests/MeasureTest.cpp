// The measure element: its twelve bar line kinds, their split at a line break and merge, the
// stroke widths, the bar numbers and what it supports.

#include "score/elements/Measure.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {
namespace {

TEST(Measures, TheTwelveKindsAndAStoredKindOutsideThemDrawAsASingleLine)
{
    struct Case {
        int16_t kind;
        ScBarlineKind row;
    } cases[] = {
        {0, {0, 0, {2, 0, 0}, 0, 0}},  {1, {0, 0, {3, 2, 0}, 0, 1}},  {2, {0, 0, {2, 0, 3}, 0, 2}},
        {3, {0, 0, {2, 0, 2}, 0, 0}},  {4, {0, 1, {3, 2, 0}, 0, 1}},  {5, {1, 0, {0, 2, 3}, 0, 2}},
        {6, {1, 1, {2, 3, 2}, 0, 3}},  {7, {0, 0, {2, 3, 2}, 0, 3}},  {8, {0, 1, {2, 3, 2}, 0, 3}},
        {9, {1, 0, {2, 3, 2}, 0, 3}},  {10, {0, 0, {1, 0, 0}, 1, 0}}, {11, {0, 0, {0, 0, 0}, 2, 0}},
        {12, {0, 0, {2, 0, 0}, 0, 0}}, {-1, {0, 0, {2, 0, 0}, 0, 0}}, {32767, {0, 0, {2, 0, 0}, 0, 0}},
    };
    for (const Case& c : cases) {
        Measure m;
        m.barline = c.kind;
        const ScBarlineKind& r = m.row();
        EXPECT_EQ(r.dotsLeft, c.row.dotsLeft) << c.kind;
        EXPECT_EQ(r.dotsRight, c.row.dotsRight) << c.kind;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.strokes[i], c.row.strokes[i]) << c.kind << " stroke " << i;
        EXPECT_EQ(r.style, c.row.style) << c.kind;
        EXPECT_EQ(r.wings, c.row.wings) << c.kind;
        EXPECT_EQ(m.barline, c.kind) << "the stored kind is kept";
    }
}

TEST(Measures, RepeatKindsSplitAtALineBreakAndMergeBack)
{
    struct Case {
        int16_t kind;
        bool splits;
        int16_t endPart, startPart;
    } cases[] = {
        {4, true, 0, 4}, {1, true, 0, 1}, {6, true, 5, 4}, {7, true, 3, 1}, {8, true, 3, 4}, {9, true, 5, 3},
        {0, false, 0, 0}, {2, false, 0, 0}, {3, false, 0, 0}, {5, false, 0, 0}, {10, false, 0, 0}, {11, false, 0, 0},
        {-1, false, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t endPart = 0, startPart = 0;
        EXPECT_EQ(Measure::splitKind(c.kind, endPart, startPart), c.splits) << c.kind;
        if (!c.splits)
            continue;
        EXPECT_EQ(endPart, c.endPart) << c.kind;
        EXPECT_EQ(startPart, c.startPart) << c.kind;
        int16_t merged = -1;
        ASSERT_TRUE(Measure::mergedKind(endPart, startPart, merged)) << c.kind;
        EXPECT_EQ(merged, c.kind);
    }
    int16_t merged = -1;
    EXPECT_FALSE(Measure::mergedKind(0, 0, merged)) << "two single lines are no split";
    EXPECT_FALSE(Measure::mergedKind(2, 4, merged));
}

TEST(Measures, StrokesAreThinOrThickOutsidePageModeAndTheSettingsInIt)
{
    struct Case {
        uint8_t stroke;
        bool page;
        double points;
    } cases[] = {{0, false, 0.0}, {1, false, 0.4}, {2, false, 0.4}, {3, false, 0.6},
                 {0, true, 0.0},  {1, true, 1.5},  {2, true, 1.5},  {3, true, 4.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Measure::strokePoints(c.stroke, c.page, 1.5, 4.0), c.points) << int(c.stroke) << c.page;
}

TEST(Measures, PrintBarnumsNumbersEveryPthBarOrOnlyAStaffsFirst)
{
    auto numbered = [](int32_t p, bool atStart) {
        std::vector<int32_t> bars;
        for (int32_t n = 1; n <= 10; ++n)
            if (Measure::numbersBar(n, p, atStart && (n == 1 || n == 6)))
                bars.push_back(n);
        return bars;
    };
    EXPECT_EQ(numbered(4, true), (std::vector<int32_t>{1, 5, 9}));
    EXPECT_EQ(numbered(1, false), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(numbered(-1, true), (std::vector<int32_t>{1, 6})) << "staff lines start at bars 1 and 6";
    EXPECT_EQ(numbered(-1, false), std::vector<int32_t>{});
    EXPECT_EQ(numbered(0, true), std::vector<int32_t>{});
    EXPECT_TRUE(Measure::numbersBar(3, 0, false, true, 4)) << "a multi-bar rest when asked for";
    EXPECT_FALSE(Measure::numbersBar(3, 0, false, true, 0));
    EXPECT_FALSE(Measure::numbersBar(3, 0, false, false, 4));
}

TEST(Measures, ExtentsAndSupport)
{
    EXPECT_EQ(Measure::lineCountReach(0), 18);
    EXPECT_EQ(Measure::lineCountReach(1), 6);
    EXPECT_EQ(Measure::lineCountReach(3), 6);
    EXPECT_EQ(Measure::lineCountReach(4), 0);
    EXPECT_EQ(Measure::lineCountReach(5), 0);
    EXPECT_EQ(Measure::clampedBottom(-1), 32000);
    EXPECT_EQ(Measure::clampedBottom(0), 0);
    Measure m;
    std::vector<int16_t> supported;
    for (int16_t op = -1; op <= 17; ++op)
        if (m.supports(op))
            supported.push_back(op);
    EXPECT_EQ(supported, (std::vector<int16_t>{0, 3, 5, 7, 10, 13, 14, 16}));
    EXPECT_EQ(m.getOrder(), 3);
    EXPECT_TRUE(m.isMeasureSymbol());
}

} // namespace
} // namespace lumetra::test
