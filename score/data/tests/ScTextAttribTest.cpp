// Score fonts and the text record: the stored forms against hand-written fixtures, the
// size floor, the font number written twice, names and numbers the font table does not
// have, and the named font sets.
#include "foundation/containers/CmArray.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// Three fonts, the second the default.
class ThreeFonts : public ScFontTable {
public:
    int32_t count() const override { return 3; }
    // An index outside 0 to 2 gives null, which is how this table reports a font number it does
    // not have.
    const char* nameAt(int32_t index) const override { return index >= 0 && index < 3 ? names[index] : nullptr; }
    int32_t indexOf(const char* name) const override
    {
        // The null check is part of the loop condition, so a null name skips strcmp and ends at -1
        // like an unknown one.
        for (int32_t i = 0; name && i < 3; ++i)
            if (std::strcmp(names[i], name) == 0)
                return i;
        return -1;
    }
    // The default is 1 and not 0, so a font number that was merely left at zero cannot pass for
    // the default.
    int32_t defaultIndex() const override { return 1; }
    const char* names[3] = {"Serif", "Sans", "Notation"};
};

// Installs the table for one test. The table has to be set before the default font is initialised,
// because that font is taken from it.
struct ScoreFonts : ::testing::Test {
    ThreeFonts table;
    ScoreFonts()
    {
        setScoreFontTable(&table);
        initDefaultScoreFont();
    }
    // The table is a member and is destroyed after this body, so the global pointer to it must be
    // cleared here. The default font is then set up again without the table, and the named sets
    // are emptied because they too are shared between tests.
    ~ScoreFonts() override
    {
        namedFontSets().removeAll();
        setScoreFontTable(nullptr);
        initDefaultScoreFont();
    }
};

// The whole record is 40 bytes: ten before the text, ten for the text with its length and closing
// zero, and twenty after it. The font number stands on both sides of the text, and separate
// parameters let a test make the two differ.
Bytes textFixture(uint16_t size, uint16_t firstFont, uint16_t secondFont)
{
    Bytes b;
    put16(b, size);
    put16(b, 0x0001); // style: bold
    put16(b, 0x0004); // flags
    put16(b, 0x0000); // set
    put16(b, firstFont);
    putText(b, "dolce");
    put16(b, secondFont);
    put32(b, 0x40800000); // x 4.0
    put32(b, 0xBF800000); // y -1.0
    put16(b, 0x0002);     // colour
    put32(b, 0x000001E0); // melisma 480
    put16(b, 0x0009);     // page flags
    put16(b, 0x0002);     // verse
    return b;
}

TEST_F(ScoreFonts, ANewTextTakesTheDefaultScoreFont)
{
    ScTextAttrib text;
    EXPECT_EQ(text.getKind(), 3);
    EXPECT_EQ(text.style.size, 10);
    EXPECT_EQ(text.style.font, 1);
    EXPECT_EQ(text.style.pageFlags, 9);
    EXPECT_EQ(text.style.position.flags, 1);
    EXPECT_TRUE(text.style.text.isEmpty());
    EXPECT_STREQ(defaultScoreFont().getFontName(), "Sans");
}

TEST_F(ScoreFonts, TheTextRecordMatchesItsFixtureAndWritesTheFontTwice)
{
    ScTextAttrib text;
    ASSERT_TRUE(readContents(text, textFixture(12, 2, 2)));
    EXPECT_EQ(text.style.size, 12);
    EXPECT_EQ(text.style.style, 1);
    EXPECT_EQ(text.style.font, 2);
    EXPECT_STREQ(text.style.text.text(), "dolce");
    EXPECT_FLOAT_EQ(text.style.position.x, 4.0f);
    EXPECT_FLOAT_EQ(text.style.position.y, -1.0f);
    EXPECT_EQ(text.style.position.flags, 1); // not stored
    EXPECT_EQ(text.style.melisma, 480);
    EXPECT_EQ(text.style.verse, 2);
    // One font number is kept in memory, and writing puts it in both places.
    EXPECT_EQ(contentsOf(text), textFixture(12, 2, 2));

    // The second number is the one kept.
    ScTextAttrib second;
    // The numbers differ here, 0 before the text and 2 after it, and the later one wins.
    ASSERT_TRUE(readContents(second, textFixture(12, 0, 2)));
    EXPECT_EQ(second.style.font, 2);
}

TEST_F(ScoreFonts, SizesBelowTwoAndUnknownFontNumbersAreMendedOnReading)
{
    struct Case {
        uint16_t size;
        uint16_t font;
        int16_t readSize;
        int16_t readFont;
    };
    // Size: 1 and below read as 2, 2 and 3 stay; font: 0 ... 2 are the table's, 3 and -1
    // are not and leave the font (1, the default) as it was.
    const Case cases[] = {{1, 0, 2, 0}, {0, 2, 2, 2}, {0xFFFF, 1, 2, 1}, {2, 3, 2, 1}, {3, 0xFFFF, 3, 1}};
    // The size is read as signed, so 0xFFFF is -1 and is raised to 2 like 0 and 1. Neither a bad
    // size nor a bad font makes the read fail; the record is accepted with the mended value.
    for (const Case& c : cases) {
        ScTextAttrib text;
        ASSERT_TRUE(readContents(text, textFixture(c.size, c.font, c.font))) << c.size << "/" << c.font;
        EXPECT_EQ(text.style.size, c.readSize) << c.size;
        EXPECT_EQ(text.style.font, c.readFont) << c.font;
    }
}

TEST_F(ScoreFonts, ATruncatedOrOverlongTextIsRefused)
{
    const Bytes whole = textFixture(12, 2, 2);
    // The cuts fall in different fields: nothing at all, half of the first font number, inside the
    // text length, and one byte short of the end. In the last case the whole text was readable,
    // yet it must not reach the object.
    for (size_t length : {size_t(0), size_t(9), size_t(12), whole.size() - 1}) {
        ScTextAttrib text;
        EXPECT_FALSE(readContents(text, Bytes(whole.begin(), whole.begin() + long(length)))) << length;
        EXPECT_TRUE(text.style.text.isEmpty());
    }
    // A text length that claims more than the record holds.
    Bytes claim(whole.begin(), whole.begin() + 10);
    put32(claim, 5000);
    ScTextAttrib text;
    EXPECT_FALSE(readContents(text, claim));
}

// The tree holds the font number once, as "ID", unlike the binary record with its two copies.
// Comparing the binary forms at the end shows that both ways of storing carry the same fields.
TEST_F(ScoreFonts, TheTextTreeMatchesItsFixture)
{
    ScTextAttrib text;
    ASSERT_TRUE(readContents(text, textFixture(12, 2, 2)));
    const std::string tree = "<t>\n"
                             "   <rootObjects>\n"
                             "      <root name=\"r\">\n"
                             "         <int name=\"Size\" value=\"12\"/>\n"
                             "         <int name=\"Style\" value=\"1\"/>\n"
                             "         <int name=\"Flags\" value=\"4\"/>\n"
                             "         <int name=\"Set\" value=\"0\"/>\n"
                             "         <int name=\"ID\" value=\"2\"/>\n"
                             "         <string name=\"String\" value=\"dolce\"/>\n"
                             "         <float name=\"x\" value=\"4\"/>\n"
                             "         <float name=\"y\" value=\"-1\"/>\n"
                             "         <int name=\"color\" value=\"2\"/>\n"
                             "         <int name=\"Melisma\" value=\"480\"/>\n"
                             "         <int name=\"Page Flags\" value=\"9\"/>\n"
                             "         <int name=\"Verse\" value=\"2\"/>\n"
                             "      </root>\n"
                             "   </rootObjects>\n"
                             "\n"
                             "</t>\n";
    EXPECT_EQ(treeOf(text), tree);
    ScTextAttrib back;
    ASSERT_TRUE(readTree(back, tree));
    EXPECT_EQ(contentsOf(back), contentsOf(text));

    ScTextAttrib small;
    // The tree reader mends values as the binary one does: size 1 becomes 2, and font 7, which the
    // table lacks, leaves the default 1. The members that are absent do not make the read fail.
    ASSERT_TRUE(readTree(small, "<t><rootObjects><root name=\"r\"><int name=\"Size\" value=\"1\"/>"
                                "<int name=\"ID\" value=\"7\"/></root></rootObjects></t>"));
    EXPECT_EQ(small.style.size, 2);
    EXPECT_EQ(small.style.font, 1);
}

// The set number stands at both ends of the record. The first is a parameter so that a test can
// make it disagree with the fixed 3 at the end.
Bytes fontFixture(const char* name, uint16_t size, uint16_t firstSet)
{
    Bytes b;
    put16(b, firstSet);
    putText(b, name);
    put16(b, size);
    put16(b, 0x0002); // italic
    put16(b, 0x0000);
    put16(b, 0x0003); // set, second: the one kept
    return b;
}

TEST_F(ScoreFonts, AFontDescriptionKeepsItsFontWhenTheNameIsUnknown)
{
    ScFontDesc known;
    ASSERT_TRUE(readContents(known, fontFixture("Notation", 14, 5)));
    EXPECT_STREQ(known.getFontName(), "Notation");
    EXPECT_EQ(known.set, 3);
    EXPECT_EQ(known.size, 14);
    // The record was read with 5 in front and 3 at the end. Only the 3 was kept, so writing gives
    // 3 in both places.
    EXPECT_EQ(contentsOf(known), fontFixture("Notation", 14, 3));

    ScFontDesc unknown;
    // An unknown name is no error: the description keeps the default "Sans" and still takes the
    // other fields, with size 1 raised to 2.
    ASSERT_TRUE(readContents(unknown, fontFixture("Missing", 1, 3)));
    EXPECT_STREQ(unknown.getFontName(), "Sans");
    EXPECT_EQ(unknown.size, 2);
    EXPECT_EQ(unknown.style, 2);

    ScNamedFontDesc named;
    named.userName = CmStr("Lyrics");
    named.takeFontName("Serif");
    Bytes fixture;
    putText(fixture, "Lyrics");
    const Bytes rest = [&] {
        // Copying into the base type leaves out the user name. The named form is thus checked as
        // the user name followed by exactly what a plain description writes.
        ScFontDesc plain(named);
        return contentsOf(plain);
    }();
    fixture.insert(fixture.end(), rest.begin(), rest.end());
    EXPECT_EQ(contentsOf(named), fixture);
    ScNamedFontDesc back;
    ASSERT_TRUE(readContents(back, fixture));
    EXPECT_STREQ(back.userName.text(), "Lyrics");
    EXPECT_STREQ(back.getFontName(), "Serif");

    const std::string tree = treeOf(named);
    ScNamedFontDesc fromTree;
    ASSERT_TRUE(readTree(fromTree, tree));
    EXPECT_EQ(treeOf(fromTree), tree);
}

// The set is found by its number and not by its position: it is the first entry in the list but
// carries number 3. An unknown number returns false and leaves the style alone.
TEST_F(ScoreFonts, ATextFollowsItsNamedFontSet)
{
    auto* set = new ScNamedFontDesc();
    set->set = 3;
    set->size = 14;
    set->takeFontName("Notation");
    namedFontSets().add(set);
    ScTextStyle style;
    initScoreTextStyle(style);
    style.set = 3;
    EXPECT_TRUE(applyFontSet(style));
    EXPECT_EQ(style.size, 14);
    EXPECT_EQ(style.font, 2);
    style.set = 4;
    style.size = 9;
    EXPECT_FALSE(applyFontSet(style));
    EXPECT_EQ(style.size, 9);

    style.verse = 2;
    style.text = CmStr("la");
    style.melisma = 240;
    // The reset returns the style to the defaults, size 10 included, and drops text and melisma,
    // but the verse is carried over.
    EXPECT_TRUE(resetScoreTextStyle(style));
    EXPECT_EQ(style.verse, 2);
    EXPECT_TRUE(style.text.isEmpty());
    EXPECT_EQ(style.melisma, 0);
    EXPECT_EQ(style.size, 10);
}

TEST_F(ScoreFonts, ACloneOwnsItsText)
{
    ScTextAttrib text;
    text.style.text = CmStr("pp");
    auto* copy = static_cast<ScTextAttrib*>(text.clone());
    copy->style.text = CmStr("ff");
    EXPECT_STREQ(text.style.text.text(), "pp");
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->release();
}

}} // namespace
} // namespace lumetra
