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
    constexpr int kColumns = 18, kCellWidth = 80, kCellHeight = 120;
    constexpr int kRows = (ScoreSymbols::kCount + kColumns - 1) / kColumns;
    auto* bitmap = new UBitmap(UPoint(kColumns * kCellWidth, kRows * kCellHeight));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* device = new UOffscreen(bitmap);
    {
        ScoreGraphics ctx(nullptr, device);
        ScoreTransform::setZoom({1, 10});
        for (int16_t symbol = 0; symbol < ScoreSymbols::kCount; ++symbol) {
            const int cellX = symbol % kColumns * kCellWidth, cellY = symbol / kColumns * kCellHeight;
            // The drawing point in score units at 1/10, where the highest and the lowest
            // boxes stay clear of the number.
            const UPoint origin((cellX + 8) * 10, (cellY + 52) * 10);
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

}} // namespace
} // namespace lumetra
