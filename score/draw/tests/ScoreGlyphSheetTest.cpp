// The glyph table as a sheet: every symbol in its cell through a drawing device, its number
// under it, against the checked-in picture.
#include "platform/print/PrintSession.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScorePrinting.h"
#include "score/draw/ScoreSymbols.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UOffscreen.h"
#include "ui/print/UPrinter.h"
#include "ui/print/tests/PrintTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int kColumns = 18;
constexpr int kRows = (ScoreSymbols::kCount + kColumns - 1) / kColumns;

// The sheet at the zoom in force: every symbol in a cell of `cell` pixels, its drawing point
// `origin` pixels into the cell (where the highest and the lowest boxes stay clear of the
// number), the cell's frame and its number under it in a font `textSize` pixels high.
void drawSheet(UDrawDevice* device, const UPoint& cell, const UPoint& origin, int16_t textSize)
{
    ScoreGraphics ctx(nullptr, device);
    for (int16_t symbol = 0; symbol < ScoreSymbols::kCount; ++symbol) {
        const int cellX = symbol % kColumns * cell.x, cellY = symbol / kColumns * cell.y;
        drawSymbol(ctx, symbol, ScoreTransform::scaleInverse(cellX + origin.x),
                   ScoreTransform::scaleInverse(cellY + origin.y));
        ScoreTransformSaver plain(&ScoreTransform::kIdentityZoom);
        device->setPenColor(UColor::kGray20);
        device->moveTo(UPoint(cellX, cellY));
        device->lineTo(UPoint(cellX + cell.x - 1, cellY));
        device->moveTo(UPoint(cellX, cellY));
        device->lineTo(UPoint(cellX, cellY + cell.y - 1));
        device->setPenColor(UColor::kBlack);
        device->setFont(UFont(0, textSize));
        device->drawText(std::to_string(symbol).c_str(), UPoint(cellX + textSize / 3, cellY + cell.y - textSize / 3));
    }
}

TEST(ScoreGlyphSheet, EverySymbolSitsInItsCellWithItsNumber)
{
    ScoreTransform::state() = ScoreDrawState();
    ScoreSymbols::prepare();
    const UPoint cell(120, 170);
    auto* bitmap = new UBitmap(UPoint(kColumns * cell.x, kRows * cell.y));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* device = new UOffscreen(bitmap);
    ScoreTransform::setZoom({1, 6});
    drawSheet(device, cell, UPoint(8, 76), 12);
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-glyph-sheet");
    device->release();
    bitmap->release();
    ScoreTransform::state() = ScoreDrawState();
}

// The same sheet printed at 300 dpi into a PDF, as a reader renders it at 72 dpi.
class ScorePrintedSheet : public testing::PrintTest {};

TEST_F(ScorePrintedSheet, TheSheetPrintedAt300DotsPerInch)
{
    if (!testing::havePoppler()) {
        if (std::getenv("LUMETRA_REQUIRE_SMOKE"))
            FAIL() << "pdfinfo and pdftoppm (poppler-utils) are not installed";
        GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) are not installed";
    }
    ScoreTransform::state() = ScoreDrawState();
    ScoreSymbols::prepare();
    // Cells of 150 × 200 dots: half an inch by two thirds, the whole sheet on one page.
    const UPoint cell(150, 200);
    print::PageFormat format;
    format.paperWidth = kColumns * cell.x * 72 / 300 + 4;
    format.paperHeight = kRows * cell.y * 72 / 300 + 4;
    format.border = {0, 0, 0, 0};
    format.resolution = {300, 300};
    UPrinter::setPageFormat(&format);
    const std::string pdf = path("glyphs.pdf");
    printDialogs.confirm(testing::toPdf(pdf));
    {
        UPrinter printer;
        UPageRange range{1, 1};
        ASSERT_TRUE(printer.beginDocument(&range));
        ASSERT_TRUE(printer.beginPage());
        ScoreZoom zoom;
        printZoom(zoom, 300);
        ScoreTransform::setZoom(zoom);
        drawSheet(&printer, cell, UPoint(10, 90), 36);
        ASSERT_TRUE(printer.endPage());
        ASSERT_TRUE(printer.endDocument());
    }
    const auto page = testing::renderPdfPage(pdf, 1, 72, path("glyphs"));
    ASSERT_TRUE(page);
    testing::expectGolden(*page, LUMETRA_SCORE_DRAW_TEST_DATA, "score-glyph-sheet-300dpi");
    ScoreTransform::state() = ScoreDrawState();
}

// A glyph through a real device: blended in the brush colour inside the clip only, and
// inverted by an xor brush, so that drawing it twice leaves the page as it was.
TEST(ScoreGlyphSheet, AGlyphIsCoverageInsideTheClipAndXorInvertsIt)
{
    ScoreTransform::state() = ScoreDrawState();
    ScoreSymbols::prepare();
    auto* bitmap = new UBitmap(UPoint(40, 20));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* device = new UOffscreen(bitmap);
    const auto inked = [&](int fromX, int toX) {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = fromX; x < toX; ++x)
                n += bitmap->getPixels()->color(x, y).packed() != 0xFFFFFF;
        return n;
    };
    {
        ScoreGraphics ctx(nullptr, device);
        ScoreTransform::setZoom({1, 4}); // the black head is 28 × 24 pixels
        device->setClipRect(URect(0, 0, 14, 20));
        drawSymbol(ctx, ScoreSymbols::kBlackHead, 8, 40);
        EXPECT_GT(inked(0, 14), 40);
        EXPECT_EQ(inked(14, 40), 0) << "nothing outside the clip";
        // The head's middle is covered whole: the fore colour itself.
        EXPECT_EQ(bitmap->getPixels()->color(9, 10).packed(), 0x000000u);

        bitmap->fillColor(UColor(UColor::kWhite));
        device->setClipRect(URect(0, 0, 40, 20));
        UBrush xorBrush(UColor::kBlack);
        xorBrush.mode = kDrawModeXor;
        device->setBrush(xorBrush);
        device->fillGlyphPath(scoreGlyph(ScoreSymbols::kBlackHead), UPoint(2, 10), 0.25f);
        EXPECT_GT(inked(0, 40), 40);
        device->fillGlyphPath(scoreGlyph(ScoreSymbols::kBlackHead), UPoint(2, 10), 0.25f);
        EXPECT_EQ(inked(0, 40), 0) << "twice inverted is as before";
    }
    device->release();
    bitmap->release();
    ScoreTransform::state() = ScoreDrawState();
}

}} // namespace
} // namespace lumetra
