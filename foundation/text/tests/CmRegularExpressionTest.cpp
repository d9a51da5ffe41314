/*
 * Tests a matcher for wildcard patterns, where a star, a question mark and a backslash are special
 * and the pattern must cover the whole text. A hand-written table fixes the rules, and random
 * patterns are then compared with literalMatch, a plain recursive matcher. The remaining tests
 * cover the cost on long texts, the stored form, and creation and cloning through the object
 * system. Case is decided by the matcher's own flag, but also by the process-wide CmStr switch
 * when the pattern is compared as plain text.
 */
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/tests/MemoryByteStream.h"
#include "foundation/text/CmRegularExpression.h"
#include "foundation/text/tests/LiteralNamePattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// One row: whether the pattern, under the given case flag, accepts the text.
struct Case {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool matches;
};

TEST(CmRegularExpression, AnswersTheWildcardTable)
{
    // A question mark takes one character or none, so "a?" accepts "a" and "ab" but not "abc".
    // Right after a star it needs a character: "x*?" refuses "x". Two unescaped stars in a row
    // turn the whole pattern into plain text, so "**" accepts just "**" and not "abc".
    const Case cases[] = {
        {"*drum*", "Kick Drum.wav", false, true},
        {"take?.wav", "take.wav", false, true},
        {"take?.wav", "take1.wav", false, true},
        {"take?.wav", "take12.wav", false, false},
        {"\\*.wav", "*.wav", false, true},
        {"\\*.wav", "a.wav", false, false},
        {"**", "**", false, true},
        {"**", "abc", false, false},
        {"\\**", "*abc", false, true},
        {"x*?", "x", false, false},
        {"x*", "x", false, true},
        {"*?", "", false, false},
        {"", "", true, true},
        {"", "a", true, false},
        {"*", "", true, true},
        {"*", "anything at all", true, true},
        {"a?c", "ac", true, true},
        {"a?c", "abc", true, true},
        {"a?", "a", true, true},
        {"a?", "ab", true, true},
        {"a?", "abc", true, false},
        {"ABC*", "abcdef", false, true},
        {"ABC*", "abcdef", true, false},
        {"\\?", "?", true, true},
        {"\\?", "", true, false},
        {"\\\\", "\\", true, true},
        // Plain text: the whole text against the whole pattern, also by case.
        {"a**b", "A**B", false, true},
        {"a**b", "A**B", true, false},
        {"**x", "**x", true, true},
        // An escaped first star makes the pair no double star; the second is a wildcard.
        {"a\\**", "a*bcd", true, true},
        // A trailing backslash stands for itself and never reads past the text's end.
        {"ab\\", "ab\\", true, true},
        {"ab\\", "ab", true, false},
        {"\\", "", true, false},
        {"*\\", "x\\", true, true},
        // No anchoring: the pattern covers the whole text.
        {"drum", "kick drum", false, false},
        // Characters above 127 compare as they are; only ASCII letters fold.
        {"\xC4*", "\xC4rger", false, true},
        {"\xE4*", "\xC4rger", false, false},
    };
    for (const Case& c : cases) {
        const CmRegularExpression matcher(c.pattern, c.caseSensitive);
        EXPECT_EQ(matcher.match(c.text), c.matches)
            << '"' << c.pattern << "\" against \"" << c.text << "\" case " << c.caseSensitive;
    }
    // A null text counts as the empty text, which both of these patterns accept.
    EXPECT_TRUE(CmRegularExpression("").match(nullptr));
    EXPECT_TRUE(CmRegularExpression("*").match(nullptr));
}

TEST(CmRegularExpression, PlainComparisonFollowsTheCaseSwitch)
{
    // The double star makes this a plain comparison. The matcher's own flag stays true throughout,
    // so the changed answer below comes from the process-wide switch alone.
    const CmRegularExpression matcher("Kick**", true);
    EXPECT_FALSE(matcher.match("kick**"));
    CmStr::setCaseSensitive(false);
    EXPECT_TRUE(matcher.match("kick**"));
    // The switch outlives the test, so it is put back for whatever runs next in the same process.
    CmStr::setCaseSensitive(true);
}

// The memoised matcher must give the recursive definition's answers everywhere.
TEST(CmRegularExpression, AgreesWithTheRecursiveDefinition)
{
    // The fixed seed repeats the same rounds on each run, so a failing step can be reproduced.
    std::mt19937 random(145);
    // A handful of characters makes matches, double stars and escapes frequent. The capital
    // letters bring in pairs that differ by case alone.
    const char patternAlphabet[] = "ab?*\\A";
    const char textAlphabet[] = "abAB*?\\";
    for (int round = 0; round < 40000; ++round) {
        std::string pattern, text;
        // Lengths run from 0 to 7 here and from 0 to 8 for the text, so empty ones occur and the
        // recursive matcher stays quick. The "sizeof - 1" leaves out the array's closing zero.
        for (int i = int(random() % 8); i > 0; --i)
            pattern += patternAlphabet[random() % (sizeof patternAlphabet - 1)];
        for (int i = int(random() % 9); i > 0; --i)
            text += textAlphabet[random() % (sizeof textAlphabet - 1)];
        const bool caseSensitive = random() & 1;
        ASSERT_EQ(CmRegularExpression(pattern.c_str(), caseSensitive).match(text.c_str()),
                  testing::literalMatch(pattern.c_str(), text.c_str(), caseSensitive))
            << '"' << pattern << "\" against \"" << text << "\" case " << caseSensitive;
    }
}

// What backtracking would need 2^n steps for is decided at once.
TEST(CmRegularExpression, ManyStarsOverALongTextStayCheap)
{
    // No b occurs in the text, so the first pattern can fail only after all placements of its
    // stars are ruled out. No time is measured: a matcher that backtracks would show as a test
    // that does not finish.
    const std::string text(100000, 'a');
    EXPECT_FALSE(CmRegularExpression("*a*a*a*a*a*a*a*a*a*a*b").match(text.c_str()));
    EXPECT_TRUE(CmRegularExpression("*a*a*a*a*a*a*a*a*a*a*").match(text.c_str()));
}

// Loads a matcher from raw bytes and reports through ok whether the read succeeded. After a failed
// read the returned matcher's content is not specified here, so callers look at ok first.
CmRegularExpression readBack(const std::vector<unsigned char>& bytes, bool* ok)
{
    testing::MemoryByteStream stream(bytes);
    testing::StreamOnlyArchive archive(&stream, false);
    // The matcher starts with a pattern and a true flag, so that a read which leaves either one
    // unset shows up in the checks.
    CmRegularExpression matcher("before", true);
    *ok = matcher.read(archive);
    return matcher;
}

TEST(CmRegularExpression, StoredFormKeepsPatternAndCaseFlag)
{
    for (bool caseSensitive : {false, true}) {
        CmRegularExpression matcher("*Dr\xFCm?*", caseSensitive);
        testing::MemoryByteStream stream;
        testing::StreamOnlyArchive archive(&stream, true);
        ASSERT_TRUE(matcher.write(archive));
        // Big-endian: length 8 counting the zero, the characters, the zero, then the flag.
        std::vector<unsigned char> expected = {0, 0, 0, 8, '*', 'D', 'r', 0xFC, 'm', '?', '*', 0,
                                               0, uint8_t(caseSensitive)};
        EXPECT_EQ(stream.bytes, expected);
        bool ok = false;
        const CmRegularExpression back = readBack(stream.bytes, &ok);
        ASSERT_TRUE(ok);
        EXPECT_STREQ(back.getPattern().text(), "*Dr\xFCm?*");
        EXPECT_EQ(back.isCaseSensitive(), caseSensitive);
        // The texts differ from the pattern only in the case of the D, so the answer shows the
        // flag that was read back.
        EXPECT_EQ(back.match("dr\xFCmX"), !caseSensitive);
    }

    bool ok = false;
    // Any non-zero flag is true; no text is the empty pattern.
    CmRegularExpression back = readBack({0, 0, 0, 0, 0x12, 0x34}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back.isCaseSensitive());
    EXPECT_TRUE(back.match(""));
    back = readBack({0, 0, 0, 0, 0, 0}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(back.isCaseSensitive());
    // A record cut before its flag is no matcher.
    readBack({0, 0, 0, 2, 'a', 0, 0}, &ok);
    // Length 2 takes the letter and its zero, which leaves one byte where the flag needs two.
    EXPECT_FALSE(ok);
}

TEST(CmRegularExpression, StoredLengthBoundIsTenThousand)
{
    for (int32_t stored : {9999, 10000, 10001}) {
        std::vector<unsigned char> bytes = {uint8_t(stored >> 24), uint8_t(stored >> 16), uint8_t(stored >> 8),
                                            uint8_t(stored)};
        // The stored length counts the closing zero, so it is followed by one character fewer,
        // then the zero and the two flag bytes.
        bytes.insert(bytes.end(), size_t(stored - 1), 'x');
        bytes.push_back(0);
        bytes.push_back(0);
        bytes.push_back(1);
        bool ok = false;
        const CmRegularExpression back = readBack(bytes, &ok);
        // 10000 is the last length taken, which means 9999 characters and the zero; 10001 is
        // refused.
        EXPECT_EQ(ok, stored <= 10000) << stored;
        if (ok) {
            EXPECT_EQ(back.getPattern().length(), stored - 1);
        }
    }
}

TEST(CmRegularExpression, MadeByClassNameAndClonedWithItsFlag)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("CmRegularExpression");
    ASSERT_NE(made, nullptr);
    auto* matcher = static_cast<CmRegularExpression*>(made);
    EXPECT_TRUE(matcher->isCaseSensitive());
    EXPECT_TRUE(matcher->getPattern().isEmpty());
    matcher->setPattern("*X*");
    // The default is true, so a clone that lost the flag would come out case sensitive and refuse
    // "axb" below.
    matcher->setCaseSensitive(false);
    auto* copy = static_cast<CmRegularExpression*>(matcher->clone());
    EXPECT_STREQ(copy->getPattern().text(), "*X*");
    EXPECT_FALSE(copy->isCaseSensitive());
    EXPECT_TRUE(copy->match("axb"));
    // The clone is an object of its own with its own reference, so both have to be released.
    copy->release();
    matcher->release();
}

}} // namespace
} // namespace lumetra
