// The measure element: its twelve bar line kinds, their split at a line break and merge, the
// stroke widths, the bar numbers and what it supports.

#include "model/MProject.h"
#include "model/MRoot.h"
#include "score/data/ScMeasureKind.h"
#include "score/elements/Measure.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace lumetra::test {
namespace {

TEST(Measures, TheTwelveKindsAndAStoredKindOutsideThemDrawAsASingleLine)
{
    // The rows give the dots, three strokes from left to right, the style and the wings. Kinds 12,
    // -1 and 32767 lie outside 0 to 11 and get the values of row 0.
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
        // The lookup replaces an unknown kind for drawing only; the last check of the loop finds
        // the stored number unchanged.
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
    // Kind 6 has dots on both sides and splits into 5, with the left dots at the end of the line,
    // and 4, with the right dots at the start of the next. Kinds 1 and 4 leave a single line
    // behind and go whole to the next line.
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
        // For a kind that does not split, the two parts carry no meaning and are not checked.
        if (!c.splits)
            continue;
        EXPECT_EQ(endPart, c.endPart) << c.kind;
        EXPECT_EQ(startPart, c.startPart) << c.kind;
        int16_t merged = -1;
        // Merging has to invert the split, so the pair 5 and 4 gives 6 again. This works only
        // while no two kinds share a pair.
        ASSERT_TRUE(Measure::mergedKind(endPart, startPart, merged)) << c.kind;
        EXPECT_EQ(merged, c.kind);
    }
    int16_t merged = -1;
    EXPECT_FALSE(Measure::mergedKind(0, 0, merged)) << "two single lines are no split";
    // A final bar followed by a repeat start is not a pair that any split produces.
    EXPECT_FALSE(Measure::mergedKind(2, 4, merged));
}

TEST(Measures, StrokesAreThinOrThickOutsidePageModeAndTheSettingsInIt)
{
    // Strokes 1 and 2 share the thin width and 3 is thick; 0 draws nothing in either mode. The
    // page widths 1.5 and 4.0 are passed in by the call below and have no effect outside page
    // mode.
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
    // Collects the numbered bars among 1 to 10 for an interval p, with staff lines that start at
    // bars 1 and 6 when atStart is set.
    auto numbered = [](int32_t p, bool atStart) {
        std::vector<int32_t> bars;
        for (int32_t n = 1; n <= 10; ++n)
            if (Measure::numbersBar(n, p, atStart && (n == 1 || n == 6)))
                bars.push_back(n);
        return bars;
    };
    // Bar 1 counts as the first, so a bar is numbered when n - 1 is a multiple of 4. Bar 6 starts
    // a staff line but gets no number, as the start matters only for -1.
    EXPECT_EQ(numbered(4, true), (std::vector<int32_t>{1, 5, 9}));
    EXPECT_EQ(numbered(1, false), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(numbered(-1, true), (std::vector<int32_t>{1, 6})) << "staff lines start at bars 1 and 6";
    EXPECT_EQ(numbered(-1, false), std::vector<int32_t>{});
    EXPECT_EQ(numbered(0, true), std::vector<int32_t>{});
    // Numbering is off with p = 0, so the multi-bar rest alone brings the number. It needs both
    // the flag and a last argument above 0, as the next two lines show.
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
    // A negative bottom stands for no limit and becomes 32000, while 0 is a real value and is
    // kept.
    EXPECT_EQ(Measure::clampedBottom(-1), 32000);
    EXPECT_EQ(Measure::clampedBottom(0), 0);
    Measure m;
    std::vector<int16_t> supported;
    // Runs past both ends of the supported codes, so an unexpected yes outside them would show up
    // in the list.
    for (int16_t op = -1; op <= 17; ++op)
        if (m.supports(op))
            supported.push_back(op);
    EXPECT_EQ(supported, (std::vector<int16_t>{0, 3, 5, 7, 10, 13, 14, 16}));
    EXPECT_EQ(m.getOrder(), 3);
    EXPECT_TRUE(m.isMeasureSymbol());
}

TEST(Measures, AMeasureTakesTheStoredKindOfItsBarOrAFinalBarAtTheEnd)
{
    auto* root = new MRoot(nullptr, "Bars");
    root->setFlag(MRoot::kUnattached, false);
    // The second edit lies five ticks after the bar line, yet the measure at 3 * 1920 finds it
    // below: the record belongs to the bar and not to the exact tick.
    for (const auto& [time, kind, wings] : {std::tuple{2 * 1920, int16_t(6), uint8_t(1)},
                                            std::tuple{3 * 1920 + 5, int16_t(300), uint8_t(0)},
                                            std::tuple{5 * 1920, int16_t(3), uint8_t(0)}}) {
        auto* edit = new EditMeasure(root, time, kind, wings);
        edit->execute();
        edit->release();
    }
    struct Case {
        int32_t time;
        int16_t barline;
        bool wings;
        int16_t drawnStrokes0;
    } cases[] = {
        // Without a record the wings flag is left as it was (set before each case).
        {1920, 0, true, 2},
        {2 * 1920, 6, true, 2},
        {3 * 1920, 300, false, 2}, // kept as stored, drawn as a single line
        {4 * 1920, 2, true, 2},    // the score's end: a final bar
        {5 * 1920, 3, false, 2},   // a stored kind wins at the end too
    };
    for (const Case& c : cases) {
        Measure m;
        m.time = c.time;
        // Set beforehand, so a record without wings has to clear it and a bar without a record has
        // to leave it alone.
        m.flags = Measure::kDrawWings;
        // The last case moves the score's end onto its own bar, so that the stored kind 3 competes
        // with the final bar 2.
        const int32_t scoreEnd = c.time == 5 * 1920 ? 5 * 1920 : 4 * 1920;
        EXPECT_EQ(m.applyStoredKind(root, scoreEnd), c.barline) << c.time;
        EXPECT_EQ(m.barline, c.barline);
        EXPECT_EQ((m.flags & Measure::kDrawWings) != 0, c.wings) << c.time;
        EXPECT_EQ(m.row().strokes[0], c.drawnStrokes0) << c.time;
    }
    Measure none;
    none.time = 1920;
    EXPECT_EQ(none.applyStoredKind(nullptr, 1920), 2) << "without a project only the end is known";
    // The root is released before the shared project state is reset.
    root->release();
    MProject::resetForTesting();
}

} // namespace
} // namespace lumetra::test
