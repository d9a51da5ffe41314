#include "platform/textcodec/TextCodec.h"

#include <gtest/gtest.h>

namespace lumetra::textcodec {
namespace { namespace LUMETRA_UNIT {

std::string decode(std::string_view bytes, TextEncoding encoding)
{
    std::string out;
    EXPECT_TRUE(decodeToUtf8(bytes, encoding, out));
    return out;
}

TEST(MacRoman, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string utf8;
    ASSERT_TRUE(decodeToUtf8(all, kMacRoman, utf8));
    std::string back;
    ASSERT_TRUE(encodeFromUtf8(utf8, kMacRoman, back));
    EXPECT_EQ(back, all);
}

TEST(MacRoman, HighHalfMapsToThePlatformsCharacters)
{
    const struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x80, "\xC3\x84"},     // A diaeresis
        {0x8E, "\xC3\xA9"},     // e acute
        {0xA5, "\xE2\x80\xA2"}, // bullet
        {0xCA, "\xC2\xA0"},     // no-break space
        {0xDB, "\xE2\x82\xAC"}, // euro sign
        {0xF0, "\xEF\xA3\xBF"}, // private-use logo
        {0xFF, "\xCB\x87"},     // caron
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(std::string(1, char(c.byte)), kMacRoman), c.utf8) << int(c.byte);
        std::string back;
        ASSERT_TRUE(encodeFromUtf8(c.utf8, kMacRoman, back));
        EXPECT_EQ(back, std::string(1, char(c.byte)));
    }
}

TEST(MacRoman, RefusesWhatItCannotHoldAndMalformedUtf8)
{
    const char* refused[] = {
        "\xC2\xA4",         // currency sign: not in Mac Roman
        "\xE6\x97\xA5",     // a kanji
        "\xC0\xAF",         // overlong slash
        "\x80",             // lone continuation byte
        "\xE2\x82",         // truncated sequence
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
    };
    for (const char* text : refused) {
        std::string out = "kept";
        EXPECT_FALSE(encodeFromUtf8(text, kMacRoman, out)) << text;
        EXPECT_EQ(out, "kept");
    }
}

TEST(ShiftJis, ConvertsBothWays)
{
    const struct {
        const char* sjis;
        const char* utf8;
    } cases[] = {
        {"\x93\xFA\x96\x7B\x8C\xEA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}, // nihongo
        {"\xB1", "\xEF\xBD\xB1"},                         // half-width katakana a
        {"\x82\xF5", "\xE3\x81\x8B\xE3\x82\x9A"},         // ka with semi-voiced mark (JIS X 0213)
        {"\x87\xA0", "\xF0\xA0\x80\x8B"},                 // a JIS X 0213 plane-2 character
        {"a\\b~c", "a\\b~c"},                             // ASCII passes unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.sjis, kShiftJisX0213), c.utf8) << c.utf8;
        std::string back;
        ASSERT_TRUE(encodeFromUtf8(c.utf8, kShiftJisX0213, back)) << c.utf8;
        EXPECT_EQ(back, c.sjis);
    }
}

TEST(ShiftJis, RefusesBrokenInput)
{
    std::string out;
    EXPECT_FALSE(decodeToUtf8("\x81", kShiftJisX0213, out)); // lead byte without its trail
    EXPECT_FALSE(encodeFromUtf8("\xC0\xAF", kShiftJisX0213, out));
    EXPECT_TRUE(out.empty());
}

TEST(TextCodec, UnknownEncodingFails)
{
    std::string out;
    EXPECT_FALSE(isSupported(0x0A01));
    EXPECT_FALSE(decodeToUtf8("a", 0x0A01, out));
    EXPECT_FALSE(encodeFromUtf8("a", 0x0A01, out));
}

TEST(Latin1, EveryByteIsItsCodePointAndTranscodesWithReplacement)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = decode(all, kLatin1);
    std::string back;
    ASSERT_TRUE(encodeFromUtf8(utf8, kLatin1, back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(decode("\xE9", kLatin1), "\xC3\xA9");

    std::string refused = "kept";
    EXPECT_FALSE(encodeFromUtf8("\xE2\x82\xAC", kLatin1, refused)); // the euro sign
    EXPECT_EQ(refused, "kept");

    // Mac Roman e-acute (0x8E) and the apple logo (0xF0, no Latin-1 form).
    std::string latin;
    ASSERT_TRUE(transcodeReplacing("Caf\x8E \xF0", kMacRoman, kLatin1, latin));
    EXPECT_EQ(latin, "Caf\xE9 ?");
    // Latin-1 currency sign (0xA4) has no Mac Roman form; the e-acute has.
    std::string roman;
    ASSERT_TRUE(transcodeReplacing("\xE9\xA4", kLatin1, kMacRoman, roman));
    EXPECT_EQ(roman, "\x8E?");
    std::string none;
    EXPECT_FALSE(transcodeReplacing("x", kLatin1, 0x7777, none));
}

TEST(Windows1252, TheHighRowIsItsCharactersAndEveryByteRoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = decode(all, kWindowsLatin1);
    std::string back;
    ASSERT_TRUE(encodeFromUtf8(utf8, kWindowsLatin1, back));
    EXPECT_EQ(back, all);

    // Each side of the 0x80-0x9F row, the row's defined and undefined bytes.
    const struct {
        const char* bytes;
        const char* utf8;
    } rows[] = {
        {"\x7F", "\x7F"},
        {"\x80", "\xE2\x82\xAC"},     // euro sign
        {"\x81", "\xC2\x81"},         // undefined: its control point
        {"\x8A", "\xC5\xA0"},         // S caron
        {"\x9F", "\xC5\xB8"},         // Y diaeresis
        {"\xA0", "\xC2\xA0"},
        {"caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(decode(row.bytes, kWindowsLatin1), row.utf8) << row.bytes;
        std::string encoded;
        ASSERT_TRUE(encodeFromUtf8(row.utf8, kWindowsLatin1, encoded));
        EXPECT_EQ(encoded, row.bytes);
    }
    std::string refused = "kept";
    EXPECT_FALSE(encodeFromUtf8("\xE2\x84\xA6", kWindowsLatin1, refused)); // ohm sign
    EXPECT_EQ(refused, "kept");
    std::string replaced;
    ASSERT_TRUE(transcodeReplacing("\x80\xF0", kWindowsLatin1, kMacRoman, replaced));
    EXPECT_EQ(replaced, "\xDB?"); // the euro sign, then eth, which Mac Roman lacks
}

}} // namespace
} // namespace lumetra::textcodec
