// The glyph table as a sheet: every symbol in its cell through a drawing device, its number
// under it, against the checked-in picture.
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UOffscreen.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(ScoreGlyphSheet, EverySymbolSitsInItsCellWithItsNumber)
{
    ScoreTransform::state() = ScoreDrawState();
    ScoreSymbols::prepare();
    constexpr int kColumns = 18, kCellWidth = 120, kCellHeight = 170;
    constexpr int kRows = (ScoreSymbols::kCount + kColumns - 1) / kColumns;
    auto* bitmap = new UBitmap(UPoint(kColumns * kCellWidth, kRows * kCellHeight));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* device = new UOffscreen(bitmap);
    {
        ScoreGraphics ctx(nullptr, device);
        ScoreTransform::setZoom({1, 6});
        for (int16_t symbol = 0; symbol < ScoreSymbols::kCount; ++symbol) {
            const int cellX = symbol % kColumns * kCellWidth, cellY = symbol / kColumns * kCellHeight;
            // The drawing point in score units at 1/6, where the highest and the lowest
            // boxes stay clear of the number.
            const UPoint origin((cellX + 8) * 6, (cellY + 76) * 6);
            drawSymbol(ctx, symbol, origin.x, origin.y);
            // The cell's frame and number, in pixels.
            ScoreTransformSaver plain(&ScoreTransform::kIdentityZoom);
            device->setPenColor(UColor::kGray20);
            device->moveTo(UPoint(cellX, cellY));
            device->lineTo(UPoint(cellX + kCellWidth - 1, cellY));
            device->moveTo(UPoint(cellX, cellY));
            device->lineTo(UPoint(cellX, cellY + kCellHeight - 1));
            device->setPenColor(UColor::kBlack);
            device->drawText(std::to_string(symbol).c_str(), UPoint(cellX + 4, cellY + kCellHeight - 4));
        }
    }
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-glyph-sheet");
    device->release();
    bitmap->release();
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
