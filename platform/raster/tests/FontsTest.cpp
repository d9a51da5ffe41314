/*
 * Checks measuring, layout and drawing of text. Most tests use kTestFontFamily, whose metrics are
 * simple fractions of the size and whose letters are filled boxes, so widths and pictures can be
 * worked out by hand; real fonts are held only to ranges and comparisons. Drawing tests set font,
 * size and pen on a port, draw, and then look at the map and the pen position. Text flags and the
 * test font mode are set by free functions rather than on a port, so a value set in one place
 * stays in force until it is changed.
 */
#include "platform/raster/Fonts.h"
#include "platform/raster/Port.h"

#include "Pictures.h"

#include <gtest/gtest.h>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

using test::picture;
using test::Picture;
using test::whiteMap;

class Fonts : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so no test starts with fonts that an earlier one left in
    // the cache.
    void TearDown() override { resetFontCache(); }
};

TEST_F(Fonts, TestFontMetricsAreFixed) {
    struct Case {
        int16_t size;
        uint8_t face;
        FontInfo info;
        int16_t width; // of "Hello"
    };
    // The rows follow simple rules: ascent is three quarters of the size rounded down, descent the
    // rest, character width half the size and leading a twelfth. Size 9 thus gives 6, 3, 4 and 0,
    // and "Hello" 5 * 4 = 20. Size 0 measures as 12, bold adds one pixel to each character, italic
    // adds none, and at size 1 the width stays at 1 instead of falling to 0.
    const Case cases[] = {
        {12, 0, {9, 3, 6, 1}, 30},       {0, 0, {9, 3, 6, 1}, 30},  {10, 0, {7, 3, 5, 0}, 25},
        {9, 0, {6, 3, 4, 0}, 20},        {12, kFaceBold, {9, 3, 7, 1}, 35}, {24, kFaceItalic, {18, 6, 12, 2}, 60},
        {1, 0, {0, 1, 1, 0}, 5},
    };
    for (const Case& c : cases) {
        const FontSpec spec{kTestFontFamily, c.size, c.face};
        const FontInfo info = fontInfo(spec);
        EXPECT_EQ(info.ascent, c.info.ascent) << c.size;
        EXPECT_EQ(info.descent, c.info.descent) << c.size;
        EXPECT_EQ(info.widMax, c.info.widMax) << c.size;
        EXPECT_EQ(info.leading, c.info.leading) << c.size;
        EXPECT_EQ(textWidth(spec, "Hello"), c.width) << c.size;
    }
}

TEST_F(Fonts, WidthsCountAtMost255CharactersAndSaturate) {
    const std::string longText(300, 'x');
    EXPECT_EQ(textWidth({kTestFontFamily, 12, 0}, longText), 255 * 6);
    // 255 × 150 = 38250 does not fit a signed 16-bit width.
    EXPECT_EQ(textWidth({kTestFontFamily, 300, 0}, longText), 32767);
    EXPECT_EQ(textWidth({kTestFontFamily, 12, 0}, ""), 0);
    // Sizes beyond the limit draw at the limit.
    EXPECT_EQ(textWidth({kTestFontFamily, 32000, 0}, "x"), kMaxFontSize / 2);
    EXPECT_EQ(fontInfo({kTestFontFamily, 32000, 0}).ascent, 3 * kMaxFontSize / 4);
}

TEST_F(Fonts, DrawStringPutsTheBaselineAtThePenAndMovesIt) {
    PixelMap map = whiteMap(14, 10);
    Port port(map);
    port.setTextFont(kTestFontFamily);
    port.setTextSize(8); // ascent 6, descent 2, width 4: boxes of 3 × 6
    port.moveTo(1, 7);
    port.drawString("A B");
    // Three advances of 4 take the pen from 1 to 13. The space has no ink, so the second box
    // starts at column 1 + 2 * 4 = 9. Ascent 6 over baseline 7 fills rows 1 to 6 and leaves row 7
    // free.
    EXPECT_EQ(port.penPosition(), pt(13, 7));
    EXPECT_EQ(picture(map), (Picture{"..............", ".###.....###..", ".###.....###..", ".###.....###..",
                                     ".###.....###..", ".###.....###..", ".###.....###..", "..............",
                                     "..............", ".............."}));
}

TEST_F(Fonts, TinySizesHaveNoInkButAdvance) {
    PixelMap map = whiteMap(8, 4);
    Port port(map);
    port.setTextFont(kTestFontFamily);
    port.setTextSize(2); // width 1: a box of no width
    port.moveTo(0, 3);
    port.drawString("AAA");
    // A box is one pixel narrower than its advance, so nothing is left to draw at width 1, yet
    // three advances still move the pen by 3.
    EXPECT_EQ(port.penPosition(), pt(3, 3));
    EXPECT_EQ(picture(map), (Picture{"........", "........", "........", "........"}));
}

TEST_F(Fonts, CopyModePaintsTheCellAndUnderlineDrawsBelowTheBaseline) {
    PixelMap map = whiteMap(10, 10);
    Port port(map);
    port.setTextFont(kTestFontFamily);
    port.setTextSize(8);
    port.setTextMode(TextMode::Copy);
    port.setBackColor(Rgb::fromPacked(0x0000FF));
    port.setTextFace(kFaceUnderline);
    port.moveTo(1, 7);
    port.drawString("A ");
    // The two cells cover columns 1 to 8 and rows 1 to 8, from ascent 6 above the baseline to
    // descent 2 below. All of that takes the back colour except the box and the underline, which
    // lies one row below baseline 7 and runs under the space too.
    EXPECT_EQ(picture(map, {{0x0000FF, 'b'}}),
              (Picture{"..........", ".###bbbbb.", ".###bbbbb.", ".###bbbbb.", ".###bbbbb.", ".###bbbbb.",
                       ".###bbbbb.", ".bbbbbbbb.", ".########.", ".........."}));
}

TEST_F(Fonts, TextIsClippedAndDrawnInTheForeColour) {
    PixelMap map = whiteMap(6, 8);
    Port port(map);
    port.setTextFont(kTestFontFamily);
    port.setTextSize(8);
    port.setForeColor(Rgb::fromPacked(0xFF0000));
    port.setClip(rect(0, 0, 3, 8));
    port.moveTo(0, 6);
    port.drawString("AA");
    // The first box fills columns 0 to 2, just inside the clip. The second would ink columns 4 and
    // 5, which the map has but the clip shuts out.
    EXPECT_EQ(picture(map, {{0xFF0000, 'r'}}),
              (Picture{"rrr...", "rrr...", "rrr...", "rrr...", "rrr...", "rrr...", "......", "......"}));
}

TEST_F(Fonts, TestFontModeMeasuresEveryFamilyWithTheTestFont) {
    setTestFontMode(true);
    EXPECT_TRUE(testFontMode());
    const FontSpec dejaVu{fontNumber("DejaVu Sans"), 12, 0};
    EXPECT_EQ(textWidth(dejaVu, "Hello"), 30);
    EXPECT_EQ(fontInfo(dejaVu).ascent, 9);
    // Switched off before the test ends, because the tests of real families need those fonts' own
    // metrics.
    setTestFontMode(false);
    EXPECT_FALSE(testFontMode());
}

TEST_F(Fonts, FamiliesByNameAndNumber) {
    // An unknown name gives 0, which is also the number of "System", so the number alone does not
    // tell a caller that the lookup failed.
    EXPECT_EQ(fontNumber("no such family"), 0);
    EXPECT_EQ(fontName(0), "System");
    const int16_t monaco = fontNumber("Monaco");
    EXPECT_GT(monaco, 0);
    // Lookup ignores case, while fontName gives back the listed spelling.
    EXPECT_EQ(fontNumber("monaco"), monaco);
    EXPECT_EQ(fontName(monaco), "Monaco");
    EXPECT_EQ(fontName(-1), "");
    EXPECT_EQ(fontName(999), "");
    const auto families = fontFamilies();
    for (const char* name : {"Lucida Grand", "Monaco", "Charcoal", "Osaka", "Andale Mono", "Symbol", "DejaVu Sans",
                             "DejaVu Sans Mono", "DejaVu Serif", "Raster Test"}) {
        ASSERT_NE(std::find(families.begin(), families.end(), name), families.end()) << name;
        // Going from name to number and back must return the same name, so no two of these
        // families may share a number.
        EXPECT_EQ(fontName(fontNumber(name)), name);
    }
    EXPECT_EQ(fontNumber("Raster Test"), kTestFontFamily);
    // Monospaced families measure alike per character.
    EXPECT_EQ(textWidth({monaco, 12, 0}, "iiii"), textWidth({monaco, 12, 0}, "WWWW"));
}

TEST_F(Fonts, TextFlagsSwapAndReadBack) {
    // All bits set only reads the flags and changes nothing: the next call still finds 0, and the
    // one after it finds the 7 set in between. The first line needs the flags to be 0 on entry,
    // and the last puts them back to 0.
    EXPECT_EQ(swapTextFlags(0xFFFFFFFFu), 0u);
    EXPECT_EQ(swapTextFlags(0x7), 0u);
    EXPECT_EQ(swapTextFlags(0xFFFFFFFFu), 0x7u);
    EXPECT_EQ(swapTextFlags(0), 0x7u);
}

TEST_F(Fonts, MacRomanBytesMapToUnicode) {
    EXPECT_EQ(macRomanToUnicode('A'), U'A');
    EXPECT_EQ(macRomanToUnicode(0x80), U'\u00C4');
    EXPECT_EQ(macRomanToUnicode(0xA5), U'\u2022');
    EXPECT_EQ(macRomanToUnicode(0xCA), U'\u00A0');
    // This is the euro sign, not the currency sign U+00A4 that older MacRoman tables have at this
    // byte.
    EXPECT_EQ(macRomanToUnicode(0xDB), U'\u20AC');
    EXPECT_EQ(macRomanToUnicode(0xFF), U'\u02C7');
}

// FreeType draws real fonts; only properties that hold for any version are checked.
TEST_F(Fonts, FreeTypeSmoke) {
    for (uint32_t flags : {0u, kTextFlagAntialias}) {
        swapTextFlags(flags);
        const FontSpec spec{fontNumber("Lucida Grand"), 12, 0};
        const FontInfo info = fontInfo(spec);
        EXPECT_GE(info.ascent, 8);
        EXPECT_LE(info.ascent, 16);
        EXPECT_GE(info.descent, 1);
        EXPECT_LE(info.descent, 6);
        const int16_t hello = textWidth(spec, "Hello");
        EXPECT_GT(hello, 15);
        EXPECT_LT(hello, 60);
        EXPECT_LT(textWidth(spec, "iiii"), textWidth(spec, "WWWW"));
        // Bold may come out no wider once widths are rounded to whole pixels, so equal is allowed.
        EXPECT_GE(textWidth({spec.family, 12, kFaceBold}, "Hello"), hello);
        // A lone byte above 0x7F is a whole character, 0x80 being U+00C4 in MacRoman, and must
        // have a width.
        EXPECT_GT(textWidth(spec, "\x80"), 0);
        EXPECT_GT(textWidth({spec.family, 24, 0}, "Hello"), hello);

        PixelMap map = whiteMap(80, 30);
        Port port(map);
        port.setTextFont(spec.family);
        port.moveTo(10, 20);
        port.drawString("Hello");
        // The port's text size is never set here, so its default has to advance the pen exactly as
        // far as textWidth measured for size 12.
        EXPECT_EQ(port.penPosition(), pt(10 + hello, 20));
        int inked = 0;
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                if (map.color(x, y) != kWhite) {
                    ++inked;
                    // Ink may reach one pixel left of the pen and two past the advance, but
                    // vertically it must stay within ascent and descent.
                    EXPECT_GE(x, 9);
                    EXPECT_LT(x, 10 + hello + 2);
                    EXPECT_GE(y, 20 - info.ascent);
                    EXPECT_LT(y, 20 + info.descent);
                }
        // Without this a blank map would pass, since the bounds above are tested only on inked
        // pixels.
        EXPECT_GT(inked, 30);
        // Italic and bold come from the fonts or are made up; either way they draw.
        port.setTextFace(kFaceBold | kFaceItalic);
        port.moveTo(10, 20);
        port.drawString("Hello");
    }
}

// The editors' smallest labels are one-bit glyphs of 7 and 8 px, bold and plain: no two
// capitals or digits may come out as the same bitmap (the fonts' own hints made bold 7 px
// "S" and "8" alike).
TEST_F(Fonts, SmallOneBitCapitalsAndDigitsAreAllDifferent) {
    swapTextFlags(0);
    const std::string_view shapes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int16_t size : {7, 8})
        for (uint8_t face : {uint8_t(0), uint8_t(kFaceBold)}) {
            const FontSpec spec{fontNumber("Lucida Grand"), size, face};
            std::vector<PlacedGlyph> placed;
            layoutText(spec, shapes, placed);
            // Stops the test on a mismatch, because the messages below use an index into placed to
            // pick the character from shapes.
            ASSERT_EQ(placed.size(), shapes.size());
            for (size_t i = 0; i < placed.size(); ++i)
                for (size_t j = i + 1; j < placed.size(); ++j) {
                    const Glyph& a = *placed[i].glyph;
                    const Glyph& b = *placed[j].glyph;
                    // Compares all 630 pairs of the 36 characters for each size and face. Size and
                    // top count as well as coverage, so equal ink at another height is still a
                    // different glyph.
                    EXPECT_FALSE(a.width == b.width && a.height == b.height && a.top == b.top && a.coverage == b.coverage)
                        << "'" << shapes[i] << "' and '" << shapes[j] << "' at " << size << " px"
                        << (face ? " bold" : "");
                }
        }
}

}} // namespace
} // namespace lumetra::raster
