// The score's units against its view's pixels, the hit rectangles of points, and page mode's
// margins, page rectangles and page size without a printer.
#include "score/draw/ScoreGeometry.h"
#include "score/draw/ScoreTransform.h"
#include "score/model/Score.h"
#include "score/model/tests/ScoreTestSupport.h"
#include "ui/draw/UGeometry.h"
#include "ui/print/UPrinter.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Gives each test a fresh score on a recording frame. The printer and the ScoreTransform state
// outlive a single test, so both are reset before and after it; otherwise a unit or page scale set
// in one test would leak into the next.
struct ScoreGeometryTest : ::testing::Test {
    ScoreGeometryTest()
    {
        UPrinter::resetForTesting();
        ScoreTransform::state() = ScoreDrawState();
    }
    ~ScoreGeometryTest() override
    {
        UPrinter::resetForTesting();
        ScoreTransform::state() = ScoreDrawState();
    }
    // Must stay declared before score, which is built with its address and destroyed first.
    test::RecordingFrame frame;
    Score score{&frame, nullptr};
};

TEST_F(ScoreGeometryTest, RectanglesScaleTheirSizesFromTheirCorners)
{
    score.zoomNum = 1;
    score.zoomDen = 4;
    URect r(0, 0, 6, 6);
    toScreen(score, r);
    EXPECT_EQ(r, URect(0, 0, 1, 1)) << "6 / 4 + 0.4999999 truncates to 1";
    // The corner 5 / 4 = 1.25 becomes 1 and the width 6 becomes 1, so right is 2. Scaling the
    // right edge itself, 11 / 4 = 2.75, would give 3.
    r = URect(5, 5, 11, 11);
    toScreen(score, r);
    EXPECT_EQ(r, URect(1, 1, 2, 2)) << "the width, not the right edge, is scaled";
    r = URect(1, 2, 3, 5);
    toScore(score, r);
    EXPECT_EQ(r, URect(4, 8, 12, 20));
    // The zoom is still 1/4 here but does not enter into it: 16 * 75 / 100 = 12.
    score.sizePercent = 75;
    EXPECT_EQ(percentOf(score, 16), 12);
}

TEST_F(ScoreGeometryTest, HitRectanglesAreThreePixelsInScoreUnits)
{
    struct Case {
        int16_t num, den;
        int32_t grow;
    };
    // At the first three zooms grow is 3 * den / num less one, such as 48 - 1 = 47 at 1/16. At
    // 5/96 the quotient is 57.6, not whole, and 57 is expected.
    for (const Case& c : {Case{1, 16, 47}, Case{1, 4, 11}, Case{1, 1, 2}, Case{5, 96, 57}}) {
        score.zoomNum = c.num;
        score.zoomDen = c.den;
        const UPoint points[2] = {UPoint(100, 200), UPoint(-5, 0)};
        URect out[2];
        EXPECT_EQ(pointsToHitRects(score, points, 2, out), 2);
        EXPECT_EQ(out[0], URect(100 - c.grow, 200 - c.grow, 100 + c.grow, 200 + c.grow)) << c.num << "/" << c.den;
        EXPECT_EQ(out[1], URect(-5 - c.grow, -c.grow, -5 + c.grow, c.grow)) << c.num << "/" << c.den;
    }
}

TEST_F(ScoreGeometryTest, PageModeHasItsMarginsPageAndSize)
{
    int32_t left = 0, right = 0;
    ScoreTransform::state().unit = 4;
    ScoreTransform::state().pageScale = {1, 4};
    pageMargins(score, left, right);
    EXPECT_EQ(left, 48);
    EXPECT_EQ(right, 32);
    loadPageRects(score);
    EXPECT_EQ(score.paperRect, (ScRect{0, 0, 2856, 4042}));
    EXPECT_EQ(score.pageRect, score.paperRect) << "outside page mode the page is the paper";

    // With the unit four times larger the left margin grows from 48 to 192, while the right one
    // stays 32.
    ScoreTransform::state().unit = 16;
    ScoreTransform::state().pageScale = {1, 16};
    frame.viewFlags |= ScoreFrameState::kPageMode;
    pageMargins(score, left, right);
    EXPECT_EQ(left, 192);
    EXPECT_EQ(right, 32);
    updatePageGeometry(score);
    EXPECT_EQ(score.pageRect, (ScRect{806, 806, 10598, 15341}));
    // The width is that of pageRect, 10598 - 806 = 9792, less both margins, 192 + 32. The height
    // loses no margin: 15341 - 806 = 14535.
    EXPECT_EQ(score.pageContentWidth, 9792 - 224);
    EXPECT_EQ(score.pageContentHeight, 14535);
    URect size;
    pageSize(score, size);
    EXPECT_EQ(size, URect(0, 0, 11423, 16165)) << "the paper less one pixel each way";

    // Outside page mode the room is the visible rectangle's, in score units.
    frame.viewFlags = 0;
    ScoreTransform::state().unit = 4;
    score.zoomNum = 1;
    score.zoomDen = 4;
    score.visibleRect = ScRect{0, 0, 400, 300};
    updatePageGeometry(score);
    // At zoom 1/4 the 400 by 300 rectangle becomes 1600 by 1200, and again only the width gives up
    // margins.
    EXPECT_EQ(score.pageContentWidth, 1600 - 48 - 32);
    EXPECT_EQ(score.pageContentHeight, 1200);
}

}} // namespace
} // namespace lumetra
