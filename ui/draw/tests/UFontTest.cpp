/*
 * Checks how font ids map to names and platform font numbers, how a language changes that mapping,
 * and how bitmap fonts share glyphs. The language override and the font table are static state of
 * UFont, so tests can influence one another: the fixture resets the language after each test, and
 * the notation lookup has to come after the check of the table's initial entry.
 */
#include "ui/draw/UFont.h"

#include "platform/raster/Fonts.h"
#include "ui/draw/UBitmap.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class Fonts : public ::testing::Test {
protected:
    // Without this reset a test that selects "jp" would change the names later tests see in the
    // same process.
    void TearDown() override { UFont::setLanguageForTests(nullptr); }
};

TEST_F(Fonts, DefaultsAndConstructors)
{
    const UFont plain;
    EXPECT_EQ(plain.size, 12);
    EXPECT_EQ(plain.style, 0);
    EXPECT_EQ(plain.mode, 0);
    EXPECT_EQ(plain.factor, 1.0f);
    EXPECT_EQ(plain.fontNumber, 0);
    EXPECT_STREQ(plain.getName(), "");
    UFont mono(UFont::kMonospacedFont, 9, UFont::kBold);
    EXPECT_EQ(mono.size, 9);
    EXPECT_EQ(mono.style, UFont::kBold);
    EXPECT_STREQ(mono.getName(), "Courier");
    EXPECT_EQ(mono.fontNumber, raster::fontNumber("Courier"));
    // Black until a colour is set.
    EXPECT_EQ(mono.getColor(), UColor(UColor::kBlack));
    mono.setColor(UColor(UColor::kRed));
    EXPECT_EQ(mono.getColor(), UColor(UColor::kRed));
    mono.addStyle(UFont::kItalic);
    EXPECT_EQ(mono.style, UFont::kBold | UFont::kItalic);
}

TEST_F(Fonts, IdsOutsideTheTableSelectTheSystemFont)
{
    UFont::setLanguageForTests("us");
    // Valid ids run from 0 to 7, so -1 and 8 are the nearest values outside the table.
    for (int32_t id : {-1, 8, 9}) {
        UFont font(id, 12);
        EXPECT_EQ(font.fontNumber, 0) << id;
        EXPECT_STREQ(font.getName(), "Chicago") << id;
    }
}

TEST_F(Fonts, TheJapaneseTableReplacesTheTextFonts)
{
    const char* standard[] = {"Chicago", "Geneva", "Helvetica", "Courier", "Times", "Symbol", "Brevant Notation",
                              "Brevant Chord Symbols"};
    UFont::setLanguageForTests("jp");
    for (int32_t id = 0; id < UFont::kStandardFontCount; ++id) {
        UFont font(id, 12);
        // Ids 0 to 4 share one Japanese font with number 0; 5 to 7 keep their standard names and
        // table numbers.
        EXPECT_STREQ(font.getName(), id <= 4 ? "Osaka" : standard[id]) << id;
        if (id <= 4)
            EXPECT_EQ(font.fontNumber, 0) << id;
        else
            EXPECT_EQ(font.fontNumber, UFont::getTableNumber(id, false)) << id;
    }
    UFont::setLanguageForTests("us");
    for (int32_t id = 0; id < UFont::kStandardFontCount; ++id)
        EXPECT_STREQ(UFont(id, 12).getName(), standard[id]) << id;
}

TEST_F(Fonts, FindFontIdIsExact)
{
    EXPECT_EQ(UFont::findFontId("Courier"), 3);
    // Matching is case-sensitive. "System" below is an extra name for id 0, whose table name is
    // "Chicago".
    EXPECT_EQ(UFont::findFontId("courier"), -1);
    EXPECT_EQ(UFont::findFontId("System"), 0);
    EXPECT_EQ(UFont::findFontId("Brevant Chord Symbols"), 7);
    EXPECT_EQ(UFont::findFontId(nullptr), -1);
}

TEST_F(Fonts, NotationFontsAreLookedUpAtStartUp)
{
    // The symbol font stands in until then; a font that is not installed gets the system font.
    EXPECT_EQ(UFont::getTableNumber(UFont::kNotationFont, false), UFont::getTableNumber(UFont::kSymbolFont, false));
    UFont::lookupNotationFonts();
    EXPECT_EQ(UFont::getTableNumber(UFont::kNotationFont, false), raster::fontNumber("Brevant Notation"));
    EXPECT_EQ(UFont::getTableNumber(UFont::kChordSymbolFont, true), raster::fontNumber("Brevant Chord Symbols"));
}

TEST_F(Fonts, BitmapFontsShareTheirGlyphs)
{
    auto* font = new UBitmapFont;
    auto* glyphs = new UBitmap(UPoint(8, 8));
    font->setGlyphBitmap(glyphs);
    font->values[2] = 7;
    font->glyphTable[1023] = 9;
    auto* copy = static_cast<UBitmapFont*>(font->clone());
    EXPECT_EQ(copy->getGlyphBitmap(), glyphs);
    EXPECT_EQ(copy->values[2], 7);
    EXPECT_EQ(copy->glyphTable[1023], 9);
    // The clone copies the value tables but shares the bitmap: the test, font and copy hold one
    // reference each.
    EXPECT_EQ(glyphs->getRetainCount(), 3);
    copy->release();
    font->release();
    EXPECT_EQ(glyphs->getRetainCount(), 1);
    glyphs->release();
}

}} // namespace
} // namespace lumetra
