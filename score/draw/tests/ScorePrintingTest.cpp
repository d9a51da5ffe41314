// The score's pages on the printer: the page rectangles without a printer and with the
// program's default printer, the print zoom, the transform's switch to the printer and back,
// and the printer set's stored form.
#include "score/draw/ScorePrinting.h"
#include "score/data/tests/ScoreDataTestSupport.h"
#include "ui/draw/UGeometry.h"
#include "ui/print/UPrinter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

struct ScorePrintingTest : ::testing::Test {
    ScorePrintingTest()
    {
        UPrinter::resetForTesting();
        ScoreTransform::state() = ScoreDrawState();
    }
    ~ScorePrintingTest() override
    {
        UPrinter::resetForTesting();
        ScoreTransform::state() = ScoreDrawState();
    }
};

// Before Page Setup was ever opened the page is the default page format's, the one a job
// prints on: A4 and its printable area, never a page of the layout's own whose margins the
// printer does not share.
TEST_F(ScorePrintingTest, BeforePageSetupThePageIsTheDefaultFormatsA4AndItsPrintableArea)
{
    ASSERT_EQ(UPrinter::getPageFormat(), nullptr);
    URect printable, paper;
    getPageRects(printable, paper, ScoreTransform::state().pageScale);
    EXPECT_EQ(paper, URect(0, 0, 11424, 16166));
    EXPECT_EQ(printable, URect(806, 806, 10598, 15341));
    EXPECT_NE(UPrinter::getPageFormat(), nullptr) << "the format the job will print on";
    // At the coarse unit a point is 4.8 score units.
    getPageRects(printable, paper, {1, 4});
    EXPECT_EQ(paper, URect(0, 0, 2856, 4042));
    EXPECT_EQ(printable, URect(202, 202, 2650, 3835));
}

TEST_F(ScorePrintingTest, ThePrintZoomIsPixelsPerScoreUnitAtTheResolution)
{
    struct Case {
        int16_t unit;
        int32_t dpi;
        ScoreZoom zoom;
    };
    const Case cases[] = {
        {16, 72, {5, 96}}, {16, 300, {125, 576}}, {16, 144, {5, 48}}, {4, 72, {5, 24}},
        // No resolution to find a divisor for counts as the screen's.
        {16, 0, {5, 96}},  {16, -300, {5, 96}},   {16, 1, {5, 6912}},
    };
    for (const Case& c : cases) {
        ScoreTransform::state().unit = c.unit;
        ScoreZoom zoom;
        printZoom(zoom, c.dpi);
        EXPECT_EQ(zoom, c.zoom) << c.dpi << " dpi at unit " << c.unit;
    }
}

TEST_F(ScorePrintingTest, APrinterPageSetsItsMarginsAndTheTransformSwitchesToItsBestResolution)
{
    UPrinter::ensurePageFormat();
    UPrinter before;
    const int32_t resolution = before.getResolution();
    float paperPixels[2];
    ASSERT_TRUE(before.getPageGeometry(2, paperPixels));
    // 15 mm margins: 42.5 points.
    const float margin[2] = {150.0f, 150.0f};
    ASSERT_TRUE(before.setMargins(margin, margin));
    URect printable, paper;
    getPageRects(printable, paper, {1, 16});
    const int32_t widthPoints = int32_t(paperPixels[0]) * 72 / resolution;
    EXPECT_EQ(paper.right, int32_t(float(0.4999999 + double(float(widthPoints) * 96.0f / 5.0f))));
    EXPECT_EQ(printable.left, int32_t(float(0.4999999 + double(42.0f * 96.0f / 5.0f))));
    // The right edge truncates toward the left: the right margin is a point wider.
    const int32_t rightPoints = int32_t(float(widthPoints) - 42.5f);
    EXPECT_EQ(printable.right, int32_t(float(0.4999999 + double(float(rightPoints) * 96.0f / 5.0f))));

    ScoreTransformSaver saver;
    beginPrintTransform();
    const ScoreDrawState& s = ScoreTransform::state();
    EXPECT_TRUE(s.transformActive);
    EXPECT_EQ(s.printerResolution, resolution);
    EXPECT_LE(s.origin.x, 0);
    EXPECT_LE(s.origin.y, 0);
    UPrinter during;
    const int32_t best = during.getMaxResolution();
    EXPECT_EQ(during.getResolution(), best);
    ScoreZoom expected;
    printZoom(expected, best);
    EXPECT_EQ(ScoreZoom({s.zoomNum, s.zoomDen}), expected);
    finishPrintTransform();
    EXPECT_EQ(UPrinter().getResolution(), resolution);
    EXPECT_EQ(s.origin, UPoint(0, 0));

    // A given origin is taken as it is, and the resolution stays.
    const UPoint origin(-7, -9);
    beginPrintTransform(&origin);
    EXPECT_EQ(s.origin, origin);
    EXPECT_EQ(UPrinter().getResolution(), resolution);
    finishPrintTransform();
}

TEST_F(ScorePrintingTest, ThePrinterSetCarriesTheMarginsBitForBit)
{
    const float topLeft[2] = {123.4f, 0.1f}, bottomRight[2] = {-5.5f, 1e-3f};
    ASSERT_TRUE(UPrinter().setMargins(topLeft, bottomRight));
    float stored[2][2];
    UPrinter().getMargins(stored[0], stored[1]);
    ScPrinterSet set;
    set.reserved = -2;
    const Bytes bytes = contentsOf(set);
    Bytes expected;
    auto putFloat = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(expected, bits);
    };
    putFloat(stored[0][0]);
    putFloat(stored[0][1]);
    putFloat(stored[1][0]);
    putFloat(stored[1][1]);
    put32(expected, 0xFFFFFFFE);
    EXPECT_EQ(bytes, expected);

    UPrinter::resetForTesting();
    ScPrinterSet back;
    ASSERT_TRUE(readContents(back, bytes));
    EXPECT_EQ(back.reserved, -2);
    EXPECT_EQ(contentsOf(back), bytes) << "the printer has the margins back";
    auto* copy = static_cast<ScPrinterSet*>(back.clone());
    EXPECT_EQ(std::memcmp(&copy->marginLeft, &back.marginLeft, 4), 0);
    EXPECT_EQ(copy->reserved, -2);
    copy->release();

    // Cut short, the set and the printer keep what they had.
    UPrinter::resetForTesting();
    float defaults[2][2];
    UPrinter().getMargins(defaults[0], defaults[1]);
    ScPrinterSet damaged;
    EXPECT_FALSE(readContents(damaged, Bytes(bytes.begin(), bytes.end() - 1)));
    EXPECT_EQ(damaged.reserved, 0);
    float after[2][2];
    UPrinter().getMargins(after[0], after[1]);
    EXPECT_EQ(std::memcmp(after, defaults, sizeof after), 0);
}

}} // namespace
} // namespace lumetra
