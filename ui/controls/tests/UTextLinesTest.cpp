// Wrapped text layout and shortening, in the test font (every character s/2 wide, text
// height s), so that widths are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/UTextLines.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class TextLines : public TestFontEnvironment {
protected:
    void TearDown() override
    {
        UFont::setLanguageForTests(nullptr);
        TestFontEnvironment::TearDown();
    }
    static std::vector<std::string> lines(const char* text, int32_t width, int32_t size = 10)
    {
        UTextLines layout(text, URect(0, 0, width, 10), UFont(0, size));
        std::vector<std::string> out;
        for (int32_t i = 0; i < layout.getCount(); ++i)
            out.emplace_back(layout.lineAt(i));
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(TextLines, WordWrapBreaksAfterTheLastWordThatFits)
{
    // Size 10: 5 px a character.
    struct Case {
        const char* text;
        int32_t width;
        Lines expected;
    } cases[] = {
        {"aaaa bbbbb cccccc", 60, {"aaaa bbbbb", "cccccc"}}, // 50 fits, 85 does not
        {"aaaa bbbbb cccccc", 85, {"aaaa bbbbb cccccc"}},   // exactly the width fits
        {"aaaa bbbbb cccccc", 84, {"aaaa bbbbb", "cccccc"}},
        {"xxxxxxxxxxxxxxxx yy zz", 60, {"xxxxxxxxxxxxxxxx", "yy zz"}}, // an over-wide word alone
        {"a\n\n\nb", 60, {"a", "b"}},                                  // empty lines vanish
        {"\n\r\ta", 60, {"a"}},
        {"a\tb c", 60, {"a", "b c"}}, // tabs break, never become spaces
        {"one   two", 20, {"one ", "two"}}, // spaces that fit stay on the line
        {"", 60, {}},
        {"   ", 0, {" "}}, // a rect narrower than a space still ends
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(c.text, c.width), c.expected) << '"' << c.text << "\" in " << c.width;
    EXPECT_EQ(lines(nullptr, 60), Lines{});
}

TEST_F(TextLines, CharacterWrapKeepsPairsWholeAndEnds)
{
    UFont::setLanguageForTests("jp");
    struct Case {
        const char* text;
        int32_t width;
        Lines expected;
    } cases[] = {
        {"abcdef", 15, {"abc", "def"}},
        {"a\x82\xa0" "b", 10, {"a", "\x82\xa0", "b"}}, // split bytewise it would be "a\x82"
        {"ab\n\n\ncd", 100, {"ab", "cd"}},
        {"ab\x82", 100, {"ab\x82"}}, // a lead byte before the end is one character
        {"\x82", 0, {"\x82"}},
        {"abc", 2, {"a", "b", "c"}}, // narrower than a character: one a line
        {"\x82\xa0x", 2, {"\x82\xa0", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(c.text, c.width), c.expected) << '"' << c.text << "\" in " << c.width;
    // The slot is the text height + 2 in character wrap.
    EXPECT_EQ(UTextLines("ab", URect(0, 0, 100, 10), UFont(0, 12)).getLineHeight(), 14);
}

TEST_F(TextLines, MeasuresHeightsAndBlocks)
{
    const UFont thirteen(0, 13); // text height 13
    EXPECT_EQ(measureWrappedHeight("a\nb\nc", 100, thirteen), 42);
    EXPECT_EQ(measureWrappedHeight("aaa bbb ccc", 20, thirteen), 42);
    EXPECT_EQ(measureWrappedHeight("", 100, thirteen), 0);
    EXPECT_EQ(measureWrappedHeight(nullptr, 100, thirteen), 0);

    UPoint size;
    EXPECT_TRUE(measureTextBlock("abc", UFont(0, 12), size));
    EXPECT_EQ(size, UPoint(18, 13));
    EXPECT_TRUE(measureTextBlock("abc\nabcde fghij klmno", UFont(0, 12), size));
    EXPECT_EQ(size, UPoint(17 * 6, 26));
    EXPECT_FALSE(measureTextBlock("", UFont(0, 12), size));
}

TEST_F(TextLines, DrawsOneSlotPerLineFromTheTopWithHorizontalBitsOnly)
{
    Canvas canvas(60, 48);
    // Left and bottom: the bottom bit is not used, lines sit from the top down.
    const int32_t height = drawTextWrapped(*canvas.device, "ab cd", URect(0, 0, 12, 48), UFont(0, 12), 0x21);
    EXPECT_EQ(height, 26);
    // Glyph boxes from the ascent line (row 0 of the slot) to the baseline (row 8).
    EXPECT_EQ(canvas.setInColumn(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(canvas.inkBounds(), URect(0, 0, 11, 22));

    Canvas right(60, 20);
    drawTextWrapped(*right.device, "ab", URect(0, 0, 60, 20), UFont(0, 12), 0x02);
    EXPECT_EQ(right.inkBounds().right, 59);
}

TEST_F(TextLines, ShortensTheMiddleWithTwoDots)
{
    Canvas canvas(10, 10);
    canvas.device->setFont(UFont(0, 12)); // 6 px a character
    struct Case {
        const char* text;
        int32_t width;
        bool answer;
        const char* expected;
    } cases[] = {
        {"abcdefg", 10, false, "abcdefg"},          // fewer than 8 characters
        {"abcdefgh", 48, true, "abcdefgh"},         // fits exactly
        {"abcdefghijkl", 72, true, "abcdefghijkl"}, // 72 fits 12 characters
        {"abcdefghijkl", 71, true, "abcdefg..kl"},  // 11 characters are 66 < 71
        {"abcdefghijkl", 66, true, "abcdef..kl"},   // strictly narrower: 66 is not
        {"abcdefghijkl", 43, true, "abc..kl"},      // k = 3 is the last try
        {"abcdefghijkl", 42, true, "abcdefghijkl"}, // below k = 3 the text stays
    };
    for (const Case& c : cases) {
        CmStr text(c.text);
        EXPECT_EQ(shortenTextToWidth(*canvas.device, text, URect(0, 0, c.width, 10)), c.answer) << c.text;
        EXPECT_STREQ(text.text(), c.expected) << c.text << " in " << c.width;
    }
    // The length bound: 250 characters are shortened, 251 stay.
    for (int32_t n : {250, 251}) {
        CmStr text(std::string(size_t(n), 'x').c_str());
        EXPECT_EQ(shortenTextToWidth(*canvas.device, text, URect(0, 0, 100, 10)), n == 250);
        EXPECT_EQ(text.length(), n == 250 ? 16 : 251);
    }
    UFont::setLanguageForTests("jp");
    CmStr japanese("abcdefghijkl");
    EXPECT_FALSE(shortenTextToWidth(*canvas.device, japanese, URect(0, 0, 10, 10)));
    EXPECT_STREQ(japanese.text(), "abcdefghijkl");
}

}} // namespace
} // namespace lumetra::testing
