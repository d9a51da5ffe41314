// Score texts: the font's size in units and its scaling, the measured box with its frames,
// and a text placed in a box by its alignment or its frame.
#include "score/data/ScTextAttrib.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "score/draw/ScoreText.h"
#include "score/model/Score.h"
#include "score/model/tests/ScoreTestSupport.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A text is 100 pixels wide, 30 up, 8 down with 2 of leading.
class TextDevice : public testing::RecordingDevice {
public:
    void getTextBounds(const char*, URect& r) override { r = URect(0, 0, 100, 30); }
    void getFontMetrics(int32_t metrics[4]) override
    {
        metrics[0] = 30;
        metrics[1] = 8;
        metrics[2] = 2;
        metrics[3] = 0;
    }
    void setFont(const UFont& f) override
    {
        font = f;
        RecordingDevice::setFont(f);
    }
    UFont font;
};

struct ScoreTextTest : ::testing::Test {
    ScoreTextTest()
    {
        ScoreTransform::state() = ScoreDrawState();
        SymbolSizeRecord::current().percent = 100;
        style.size = 12;
    }
    ~ScoreTextTest() override
    {
        ScoreTransform::state() = ScoreDrawState();
        SymbolSizeRecord::current().percent = 100;
        device->release();
    }
    TextDevice* device = new TextDevice();
    ScoreGraphics ctx{nullptr, device};
    ScTextStyle style;
};

TEST_F(ScoreTextTest, AFontIsItsSizeInUnitsScaledAsItsFlagsSay)
{
    UFont font;
    makeScoreFont(style, font, nullptr);
    EXPECT_EQ(font.size, 192) << "12 × 16 units; 10 printed points";
    test::RecordingFrame frame;
    Score score(&frame, nullptr);
    score.sizePercent = 50;
    SymbolSizeRecord::current().percent = 75;
    struct Case {
        int16_t flags;
        int32_t size;
    };
    for (const Case& c : {Case{0, 144}, Case{kTextNeverScaled, 192}, Case{kTextSymbolScaled, 144},
                          Case{kTextScoreScaled, 96}, Case{int16_t(kTextNeverScaled | kTextSymbolScaled), 144}}) {
        style.flags = c.flags;
        makeScoreFont(style, font, &score);
        EXPECT_EQ(font.size, c.size) << c.flags;
        EXPECT_EQ(SymbolSizeRecord::current().percent, 75) << "the symbol size is given back";
    }
    // A score at 100 % scales only texts that ask for a size of their own.
    score.sizePercent = 100;
    style.flags = 0;
    makeScoreFont(style, font, &score);
    EXPECT_EQ(font.size, 192);
    // At 5/96 the size is in pixels.
    ScoreTransform::setZoom({5, 96});
    makeScoreFont(style, font, nullptr);
    EXPECT_EQ(font.size, 10);
}

TEST_F(ScoreTextTest, TheBoxIsTheTextsWithItsFrame)
{
    ScoreTransform::state().unit = 4;
    struct Case {
        int16_t style;
        int16_t flags;
        URect box;
    };
    // The ascent of 30 pixels goes back to score units with the shared rounding, which
    // rounds -29.5000001 down: the box reaches the ascent's top.
    const Case cases[] = {
        {0, 0, URect(0, -30, 100, 10)},
        {0, kTextNoDescent, URect(0, -30, 100, 0)},
        {kTextOval, 0, URect(0, -50, 140, 30)},
        {kTextBox, 0, URect(0, -42, 124, 22)},
        {int16_t(kTextOval | kTextBox), kTextNoDescent, URect(0, -50, 140, 20)},
    };
    for (const Case& c : cases) {
        style.style = c.style;
        style.flags = c.flags;
        URect r;
        measureScoreText(ctx, style, "text", r);
        EXPECT_EQ(r, c.box) << c.style << " " << c.flags;
    }
}

TEST_F(ScoreTextTest, ATextIsPlacedByItsAlignmentOrInsideItsFrame)
{
    ScoreTransform::state().unit = 4;
    const URect box(1000, 500, 1300, 560);
    struct Case {
        int16_t style;
        int32_t x;
    };
    // A frame takes the place of the alignment.
    for (const Case& c : {Case{0, 1000}, Case{kTextCentred, 1100}, Case{kTextRight, 1200},
                          Case{int16_t(kTextCentred | kTextBox), 1012}, Case{kTextOval, 1020}}) {
        style.style = c.style;
        device->calls.clear();
        EXPECT_EQ(drawTextBox(ctx, style, "text", box), (c.style & (kTextOval | kTextBox)) ? 100 + 24 + 16 * bool(c.style & kTextOval) : 100);
        const int32_t top = (c.style & kTextOval) ? -50 : (c.style & kTextBox) ? -42 : -30;
        EXPECT_EQ(device->calls.back(), "drawText text " + std::to_string(c.x) + "," + std::to_string(500 - top))
            << c.style;
    }
    style.style = kTextOval;
    device->calls.clear();
    drawTextBox(ctx, style, "text", box);
    EXPECT_NE(std::find(device->calls.begin(), device->calls.end(), "frameOval 1000,500,1301,561"), device->calls.end());
    // A style without text is drawn as the empty string.
    style.style = 0;
    device->calls.clear();
    drawStyleTextBox(ctx, style, box);
    EXPECT_EQ(device->calls.back(), "drawText  1000,530");
}

}} // namespace
} // namespace lumetra
