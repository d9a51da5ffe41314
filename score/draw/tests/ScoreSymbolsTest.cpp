// The symbol table after start-up, its boxes through the symbol size and the unit switch, the
// head widths, and the glyphs: each symbol drawn with one device call, inside its box.
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "score/model/Score.h"
#include "score/symbols/GraphicGlyphs.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UGlyphOutline.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct ScoreSymbolsTest : ::testing::Test {
    ScoreSymbolsTest()
    {
        ScoreTransform::state() = ScoreDrawState();
        SymbolSizeRecord::makeCurrent(nullptr);
        SymbolSizeRecord::current().percent = 100;
        ScoreSymbols::prepare();
    }
    ~ScoreSymbolsTest() override
    {
        setUnit(16);
        ScoreTransform::state() = ScoreDrawState();
        SymbolSizeRecord::makeCurrent(nullptr);
        SymbolSizeRecord::current().percent = 100;
    }
};

URect boxOf(int16_t symbol)
{
    const ScSymbolEntry& e = ScoreSymbols::entry(symbol);
    return URect(e.left, e.top, e.right, e.bottom);
}

TEST_F(ScoreSymbolsTest, TheTableHoldsItsBoxesWithRightEdgesOnTheUnit)
{
    // Codes, tops and bottoms as built in, but the heads of a staff space one line distance
    // (96) tall about their line; right edges rounded to multiples of 16.
    int64_t sum = 0, rights = 0;
    for (int16_t i = 0; i < ScoreSymbols::kCount; ++i) {
        const ScSymbolEntry& e = ScoreSymbols::entry(i);
        EXPECT_EQ(e.left, 0) << i;
        EXPECT_EQ(e.right % 16, 0) << i;
        sum += int64_t(i + 1) * (e.code * 7 + e.top * 3 + e.bottom);
        if (i != ScoreSymbols::kInvisibleHead)
            rights += int64_t(i + 1) * e.right;
    }
    EXPECT_EQ(sum, 22216765);
    EXPECT_EQ(rights, 3606640);
    EXPECT_EQ(boxOf(9), URect(0, -48, 112, 48));
    EXPECT_EQ(boxOf(7), URect(0, -48, 160, 48)) << "160 stays";
    EXPECT_EQ(boxOf(128), URect(0, 0, 112, 0)) << "the invisible head takes the black head's width";
    EXPECT_EQ(boxOf(8), URect(0, -48, 112, 48)) << "the half head, 104 tall as built in";
    EXPECT_EQ(boxOf(75), URect(0, -48, 112, 48)) << "the cross head, 120 tall as built in";
    EXPECT_EQ(boxOf(93), URect(0, -96, 112, 94)) << "a slash stands over two spaces";
    EXPECT_EQ(boxOf(106), URect(0, -34, 80, 34)) << "the small head keeps its size";
    EXPECT_EQ(symbolCode(0), 133);
    EXPECT_EQ(symbolCode(215), 249);
    EXPECT_EQ(symbolIndex(41), 9);
    EXPECT_EQ(symbolIndex(0), -1);
    EXPECT_EQ(symbolIndex(32), 128);
}

TEST_F(ScoreSymbolsTest, HeadWidthsAreInUnitsAgainstTheBlackHead)
{
    EXPECT_EQ(ScoreSymbols::blackHeadWidth, 7);
    EXPECT_EQ(ScoreSymbols::smallHeadWidth, 5);
    for (int16_t shape = 0; shape < ScoreSymbols::kHeadShapes; ++shape) {
        int16_t expected = 0;
        switch (shape) {
        case 9: expected = 1; break;
        case 14: expected = 5; break;
        case 20:
        case 21: expected = -2; break;
        case 24:
        case 25:
        case 26:
        case 27: expected = 2; break;
        case 28: expected = 7; break;
        case 29: expected = 5; break;
        case 30: expected = 3; break;
        default: break;
        }
        EXPECT_EQ(ScoreSymbols::headWidthDelta[shape], expected) << shape;
    }
}

TEST_F(ScoreSymbolsTest, BoundsFollowTheSymbolSizeAndRefuseNumbersOutsideTheTable)
{
    URect r(1, 2, 3, 4);
    EXPECT_EQ(symbolBounds(216, r), 0);
    EXPECT_EQ(symbolBounds(-1, r), 0);
    EXPECT_EQ(r, URect(1, 2, 3, 4)) << "untouched";
    EXPECT_EQ(symbolBounds(215, r), 256);
    SymbolSizeRecord::current().percent = 50;
    EXPECT_EQ(symbolBounds(9, r), 56);
    EXPECT_EQ(r, URect(0, -24, 56, 24));
    SymbolSizeRecord::current().percent = 150;
    EXPECT_EQ(symbolBounds(9, r), 168);
    EXPECT_EQ(r, URect(0, -72, 168, 72));
}

TEST_F(ScoreSymbolsTest, SwitchingTheUnitRescalesFromTheStartUpTable)
{
    EXPECT_FALSE(setUnit(16)) << "already in force";
    ASSERT_TRUE(setUnit(4));
    EXPECT_EQ(boxOf(9), URect(0, -12, 28, 12));
    EXPECT_EQ(ScoreTransform::state().pageScale, (ScoreZoom{1, 4}));
    EXPECT_EQ(scoreUnit(), 4);
    // Back and forth loses nothing to truncation: symbol 0's right edge 240 is 60 at 4.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(setUnit(16));
        EXPECT_EQ(boxOf(0), URect(0, -75, 240, 78)) << round;
        ASSERT_TRUE(setUnit(4));
        EXPECT_EQ(boxOf(0), URect(0, -18, 60, 19)) << round;
    }
    EXPECT_FALSE(setUnit(0));
}

// The symbol size record: its percent scales values toward zero, its notation size follows
// the unit from the start-up value (never below 1), and the unit switch makes the base current.
TEST_F(ScoreSymbolsTest, TheSymbolSizeRecordScalesAndFollowsTheUnit)
{
    struct Scaled {
        int16_t percent;
        int32_t v;
        int16_t expected;
    } scaled[] = {{100, 7, 7}, {50, 7, 3}, {50, -7, -3}, {150, 5, 7}, {99, 100, 99}, {101, 100, 101}};
    SymbolSizeRecord record;
    for (const Scaled& c : scaled) {
        record.percent = c.percent;
        EXPECT_EQ(record.scale(c.v), c.expected) << c.percent << " " << c.v;
    }
    record.percent = 50;
    URect r(-9, -48, 113, 47);
    record.scale(r);
    EXPECT_EQ(r, URect(-4, -24, 56, 23));

    struct Unit {
        int16_t unit, size;
    } units[] = {{16, 384}, {4, 96}, {1, 24}, {0, 1}};
    for (const Unit& c : units) {
        record.rescaleFromBase(c.unit);
        EXPECT_EQ(record.notationSize, c.size) << c.unit;
    }
    EXPECT_EQ(SymbolSizeRecord::base().notationSize, 384) << "the start-up unit is 16";

    // A record of its own draws its glyphs at its notation size and percent, until the unit
    // switch gives the base back.
    struct ScaleDevice : testing::RecordingDevice {
        void fillGlyphPath(const UGlyphOutline&, const UPoint&, float s) override { scale = s; }
        float scale = 0.0f;
    };
    auto* device = new ScaleDevice;
    {
        ScoreGraphics ctx(nullptr, device);
        SymbolSizeRecord small;
        small.notationSize = 192;
        small.percent = 75;
        SymbolSizeRecord::makeCurrent(&small);
        drawSymbol(ctx, ScoreSymbols::kBlackHead, 0, 0);
        EXPECT_FLOAT_EQ(device->scale, 0.375f);
        EXPECT_EQ(drawSymbol(ctx, ScoreSymbols::kBlackHead, 0, 0), 84) << "112 at 75 %";
        ASSERT_TRUE(setUnit(4));
        EXPECT_EQ(&SymbolSizeRecord::current(), &SymbolSizeRecord::base());
        EXPECT_EQ(SymbolSizeRecord::base().notationSize, 96);
        drawSymbol(ctx, ScoreSymbols::kBlackHead, 0, 0);
        EXPECT_FLOAT_EQ(device->scale, 0.25f);
    }
    device->release();
}

// Fills a glyph the way a device without its own glyph path does: one polygon.
class PolygonDevice : public testing::RecordingDevice {
public:
    void fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale) override
    {
        RecordingDevice::fillGlyphPath(outline, at, scale);
        UDrawDevice::fillGlyphPath(outline, at, scale);
    }
    void fillPolygon(const UPolygon& p) override
    {
        points.clear();
        for (int32_t i = 0; i < p.getPointCount(); ++i)
            points.push_back(p.getPoint(i));
    }
    std::vector<UPoint> points;
};

TEST_F(ScoreSymbolsTest, EveryGlyphIsOneCallAndStaysInsideItsBox)
{
    auto* device = new PolygonDevice();
    {
        ScoreGraphics ctx(nullptr, device);
        ScoreTransform::setZoom({5, 96});
        for (int16_t symbol = 0; symbol < ScoreSymbols::kCount; ++symbol) {
            device->calls.clear();
            device->points.clear();
            const int16_t advance = drawSymbol(ctx, symbol, 1920, 960);
            const ScSymbolEntry& e = ScoreSymbols::entry(symbol);
            EXPECT_EQ(advance, e.right - e.left) << symbol;
            // The pen, the brush of the current colour, then the glyph in one call.
            EXPECT_EQ(device->calls, (std::vector<std::string>{"setPen", "setBrush", "setBrush",
                                                               "fillGlyphPath 100,50"}))
                << symbol;
            // The box mapped the way the glyph is: 5/96 of a unit-16 unit per pixel.
            const float scale = 5.0f / 96.0f;
            const URect box(100 + int32_t(std::lround(e.left * scale)), 50 + int32_t(std::lround(e.top * scale)),
                            100 + int32_t(std::lround(e.right * scale)), 50 + int32_t(std::lround(e.bottom * scale)));
            for (const UPoint& p : device->points) {
                EXPECT_GE(p.x, box.left) << symbol;
                EXPECT_LE(p.x, box.right) << symbol;
                EXPECT_GE(p.y, box.top) << symbol;
                EXPECT_LE(p.y, box.bottom) << symbol;
            }
            if (symbol != ScoreSymbols::kInvisibleHead && e.bottom > e.top) {
                EXPECT_FALSE(device->points.empty()) << symbol;
            }
        }
        // Numbers from stored data outside the table draw nothing.
        device->calls.clear();
        EXPECT_EQ(drawSymbol(ctx, 216, 0, 0), 0);
        EXPECT_EQ(drawSymbol(ctx, -1, 0, 0), 0);
        EXPECT_TRUE(device->calls.empty());
    }
    device->release();
}

// Each glyph on a real page at one pixel per unit: every symbol but the invisible head inks
// its box, holes stay open, and strokes that cross stay filled where they overlap.
TEST_F(ScoreSymbolsTest, GlyphsInkTheirBoxesKeepTheirHolesAndFillTheirCrossings)
{
    constexpr int kSize = 720, kOrigin = 440;
    auto* bitmap = new UBitmap(UPoint(kSize, kSize));
    auto* device = new UOffscreen(bitmap);
    const auto inkAt = [&](int gx, int gy) { return bitmap->getPixels()->color(kOrigin + gx, kOrigin + gy).packed() != 0xFFFFFF; };
    {
        ScoreGraphics ctx(nullptr, device);
        ScoreTransform::setZoom({1, 1});
        for (int16_t symbol = 0; symbol < ScoreSymbols::kCount; ++symbol) {
            bitmap->fillColor(UColor(UColor::kWhite));
            drawSymbol(ctx, symbol, kOrigin, kOrigin);
            const ScSymbolEntry& e = ScoreSymbols::entry(symbol);
            int inked = 0;
            for (int y = e.top; y <= e.bottom; ++y)
                for (int x = e.left; x <= e.right; ++x)
                    inked += inkAt(x, y);
            const int area = (e.right - e.left + 1) * (e.bottom - e.top + 1);
            if (symbol == ScoreSymbols::kInvisibleHead) {
                EXPECT_EQ(inked, 0);
                continue;
            }
            // Something of the symbol, never its whole box filled.
            EXPECT_GT(inked, area / 20) << symbol;
            EXPECT_LT(inked, area) << symbol;
        }
        struct Probe {
            int16_t symbol;
            int x, y;
            bool inked;
            const char* what;
        };
        const Probe probes[] = {
            {ScoreSymbols::kBlackHead, 56, 0, true, "the black head is filled"},
            {ScoreSymbols::kWholeHead, 80, 0, false, "the whole head is open"},
            {ScoreSymbols::kHalfHead, 56, 0, false, "the half head is open"},
            {42, 40, -38, false, "the harmonic circle is open"},
            {4, 32, -41, true, "the sharp's upright crosses its upper bar"},
            {4, 64, -53, true, "and its right upright too"},
            {62, 48, -45, true, "the two strokes of the plus meet in its middle"},
            {75, 56, 0, true, "the crossed head's strokes cross"},
        };
        for (const Probe& p : probes) {
            bitmap->fillColor(UColor(UColor::kWhite));
            drawSymbol(ctx, p.symbol, kOrigin, kOrigin);
            EXPECT_EQ(inkAt(p.x, p.y), p.inked) << p.what;
        }
    }
    device->release();
    bitmap->release();
}

// The marks' glyph codes lead through the glyph table to the font: each must show its sign.
TEST_F(ScoreSymbolsTest, TheLettersOfTheMarksGlyphsAreTheSignsTheyStandFor)
{
    // The dynamics ladder rises from its first step to its last.
    const char* const ladder[GraphicGlyphs::kLadderSteps] = {"pppp", "ppp", "pp", "p", "mp",
                                                             "mf",   "f",   "ff", "fff", "ffff"};
    for (int32_t step = 0; step < GraphicGlyphs::kLadderSteps; ++step) {
        const char* text = scoreGlyphText(GraphicGlyphs::ladderCharacter(step));
        ASSERT_NE(text, nullptr) << step;
        EXPECT_STREQ(text, ladder[step]) << "ladder step " << step;
    }
    struct Mark {
        int32_t code;
        const char* text; // null: a drawn sign, no letters
        const char* what;
    };
    const Mark marks[] = {
        {41, "Ped.", "pedal down"},  {42, nullptr, "pedal up: the star"},   {76, "tr", "trill sign"},
        {58, "mf", "ladder code 58"}, {61, "fff", "ladder code 61"},        {135, "ffff", "the loudest"},
        {136, "pppp", "the softest"}, {28, nullptr, "the black head"},
    };
    for (const Mark& m : marks) {
        const char* text = scoreGlyphText(GraphicGlyphs::character(m.code));
        if (m.text)
            EXPECT_STREQ(text ? text : "(none)", m.text) << m.what;
        else
            EXPECT_EQ(text, nullptr) << m.what;
    }
    // The octave lines draw their signs by the font's own numbers (not through the codes): the
    // octave and two octaves, above and below the staff.
    const std::pair<int16_t, const char*> octaves[] = {{95, "8va"}, {97, "8vb"}, {96, "15ma"}, {98, "15mb"}};
    for (const auto& [symbol, sign] : octaves) {
        const char* text = scoreGlyphText(symbol);
        EXPECT_STREQ(text ? text : "(none)", sign) << "octave sign " << symbol;
    }
}

// The drawn signs of the arpeggio, the pedal release and the time signatures, by where they
// ink at one pixel a unit.
TEST_F(ScoreSymbolsTest, DrawnSignsJoinWhereTheirCopiesMeet)
{
    constexpr int kSize = 1200, kOrigin = 600;
    auto* bitmap = new UBitmap(UPoint(kSize, kSize));
    auto* device = new UOffscreen(bitmap);
    // Covered at least half: the edges' antialiasing does not count.
    const auto ink = [&](int gx, int gy) {
        return (bitmap->getPixels()->color(kOrigin + gx, kOrigin + gy).packed() & 0xFF) < 0x80;
    };
    // The inked columns of a glyph row: their leftmost and rightmost, -1 when none.
    const auto span = [&](int gy, int from, int to) {
        int lo = -1, hi = -1;
        for (int x = from; x <= to; ++x)
            if (ink(x, gy)) {
                if (lo < 0)
                    lo = x;
                hi = x;
            }
        return std::pair<int, int>(lo, hi);
    };
    {
        ScoreGraphics ctx(nullptr, device);
        ScoreTransform::setZoom({1, 1});
        const auto draw = [&](int16_t symbol) {
            bitmap->fillColor(UColor(UColor::kWhite));
            drawSymbol(ctx, symbol, kOrigin, kOrigin);
            return ScoreSymbols::entry(symbol);
        };
        // The wave swings right, then left, and ends where it started: copies one height apart
        // join into one line with no row left blank.
        const ScSymbolEntry wave = draw(69);
        const int centre = (wave.left + wave.right) / 2, h = wave.bottom - wave.top;
        EXPECT_GT(span(wave.top + h * 3 / 10, wave.left, wave.right).first, centre) << "swings right first";
        EXPECT_LT(span(wave.top + h * 7 / 10, wave.left, wave.right).second, centre) << "then left";
        drawSymbol(ctx, 69, kOrigin, kOrigin + h);
        for (int y = wave.top; y < wave.bottom + h; ++y) {
            const auto [lo, hi] = span(y, wave.left, wave.right);
            ASSERT_GE(lo, 0) << "a gap at row " << y;
            EXPECT_LT(hi - lo, (wave.right - wave.left) * 3 / 4) << "a stroke, not the whole width, at row " << y;
        }
        for (const int row : {wave.top + 4, wave.bottom - 4}) {
            const auto [lo, hi] = span(row, wave.left, wave.right);
            EXPECT_LE(lo, centre + 8) << "on the middle at row " << row;
            EXPECT_GE(hi, centre - 8) << "on the middle at row " << row;
        }

        // The arrow ends: the tip on the wave's middle at their outer end, a stem on it at
        // the end that meets the wave.
        for (const bool top : {true, false}) {
            const ScSymbolEntry end = draw(top ? 142 : 143);
            const int tipRow = top ? end.top + 6 : end.bottom - 6, stemRow = top ? end.bottom - 1 : end.top + 1;
            for (const int row : {tipRow, stemRow}) {
                const auto [lo, hi] = span(row, end.left, end.right);
                EXPECT_LE(lo, centre) << (top ? "top" : "bottom") << " end, row " << row;
                EXPECT_GE(hi, centre) << (top ? "top" : "bottom") << " end, row " << row;
                EXPECT_LT(hi - lo, 20) << (top ? "top" : "bottom") << " end, row " << row;
            }
            const int headRow = top ? end.top + 45 : end.bottom - 45;
            const auto [lo, hi] = span(headRow, end.left, end.right);
            EXPECT_GT(hi - lo, (wave.right - wave.left) / 2) << "the head is as wide as the wave";
        }

        // The thick form's glyph repeats itself a step down (its height less 17 × 16), so
        // copies a step apart lie on one another.
        const ScSymbolEntry thick = draw(123);
        const int step = thick.bottom - thick.top - 17 * 16;
        ASSERT_GT(step, 0);
        int inked = 0, differing = 0;
        // Away from its ends, which the box cuts.
        for (int y = thick.top + 60; y < thick.bottom - step - 20; ++y)
            for (int x = thick.left; x <= thick.right; ++x) {
                inked += ink(x, y);
                differing += ink(x, y) != ink(x, y + step);
            }
        EXPECT_GT(inked, 0);
        EXPECT_LT(differing, inked / 20) << differing << " of " << inked;

        // Pedal up: a star, open in its middle, the same both sides of it.
        const ScSymbolEntry star = draw(41);
        const int cx = (star.left + star.right) / 2, cy = (star.top + star.bottom) / 2;
        EXPECT_FALSE(ink(cx, cy));
        const int sw = star.right - star.left, sh = star.bottom - star.top;
        EXPECT_TRUE(ink(star.left + sw * 3 / 4, star.top + sh * 3 / 4)) << "a slanting ray";
        EXPECT_TRUE(ink(star.left + sw / 4, star.top + sh / 4)) << "and its opposite";
        int asymmetric = 0, starInk = 0;
        for (int y = star.top; y <= star.bottom; ++y)
            for (int x = star.left; x <= star.right; ++x) {
                starInk += ink(x, y);
                asymmetric += ink(x, y) != ink(star.left + star.right - 1 - x, y); // pixel x mirrors to right - 1 - x
            }
        EXPECT_LT(asymmetric, starInk / 10);

        // Common time is a C, open at its right middle; cut time the same C with a stroke
        // through it from top to bottom.
        const ScSymbolEntry common = draw(122);
        const int middle = (common.top + common.bottom) / 2;
        EXPECT_TRUE(ink(common.left + 30, middle)) << "the C's back";
        EXPECT_FALSE(ink(common.right - 20, middle)) << "the C's opening";
        EXPECT_FALSE(ink((common.left + common.right) / 2, common.top + 1));
        const ScSymbolEntry cut = draw(124);
        const int cutX = (cut.left + cut.right) / 2;
        EXPECT_TRUE(ink(cutX, cut.top + 2));
        EXPECT_TRUE(ink(cutX, cut.bottom - 2));
        EXPECT_TRUE(ink(cut.left + 30, (cut.top + cut.bottom) / 2));
    }
    device->release();
    bitmap->release();
}

}} // namespace
} // namespace lumetra
