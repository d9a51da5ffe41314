/*
 * Checks the numbered message table against a checked-in list, at and beyond both of its ends, and
 * where entries repeat a text or share one with the common words. The list is read into a vector
 * whose positions are the entry numbers, so a missing or doubled line is caught while reading. A
 * list that cannot be used comes back empty and fails the size check before any text is compared.
 */
#include "devices/core/PMessageTexts.h"

#include "foundation/text/UTranslatedString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The checked-in list, one "number<TAB>text" per line, blanks kept.
std::vector<std::string> readFixture()
{
    std::ifstream in(LUMETRA_MESSAGE_TEXTS_FIXTURE);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return {};
        // The number has to equal the count of texts read so far: 0 on the first entry, 1 on the
        // next. A gap or a repeat discards the whole list.
        if (std::stoi(line.substr(0, tab)) != static_cast<int>(texts.size()))
            return {};
        texts.push_back(line.substr(tab + 1));
    }
    return texts;
}

TEST(MessageTextsTest, EveryEntryMatchesTheListByteForByte)
{
    std::vector<std::string> texts = readFixture();
    // Stops the test here, because the loop uses the same numbers as positions in texts and would
    // run past the end of a shorter list.
    ASSERT_EQ(texts.size(), static_cast<size_t>(kMessageTextCount));
    for (int n = 0; n < kMessageTextCount; ++n)
        EXPECT_EQ(getMessageText(static_cast<int16_t>(n)), texts[n]) << "entry " << n;
    // The sentence pieces keep their blanks, which callers join names to.
    EXPECT_STREQ(getMessageText(10), "Which segments from ");
    EXPECT_STREQ(getMessageText(11), " do you want to save?");
    EXPECT_STREQ(getMessageText(39), " is an interleaved stereo file");
}

TEST(MessageTextsTest, NumbersOutsideTheTableGiveEntryZero)
{
    // 101 is the last entry and 102 the first number past it; the two extremes are those of the
    // parameter's type.
    struct Case {
        int16_t number;
        const char* text;
    } cases[] = {
        {-1, "String not found"},     {0, "String not found"},   {1, "That file is in use!"},
        {100, "The current BSIO device differs from the one saved in the project. The bus settings are lost."},
        {101, "OK"},                  {102, "String not found"}, {INT16_MIN, "String not found"},
        {INT16_MAX, "String not found"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(getMessageText(c.number), c.text) << c.number;
}

TEST(MessageTextsTest, RepeatedAndSharedEntries)
{
    EXPECT_STREQ(getMessageText(74), getMessageText(75));
    EXPECT_STREQ(getMessageText(80), getMessageText(81));
    // The neighbours on the outer sides differ, so the repeats are these pairs and no longer runs.
    EXPECT_STRNE(getMessageText(73), getMessageText(74));
    EXPECT_STRNE(getMessageText(81), getMessageText(82));
    // The common words are the program's own records, so they translate once for all.
    EXPECT_EQ(getMessageText(14), standardWords::Cancel.getText());
    EXPECT_EQ(getMessageText(31), standardWords::Apply.getText());
    EXPECT_EQ(getMessageText(101), standardWords::OK.getText());
}

}} // namespace
} // namespace lumetra
