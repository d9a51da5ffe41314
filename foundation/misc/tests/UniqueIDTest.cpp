/*
 * Checks that a sixteen-byte identifier survives the way between words, bytes and hexadecimal
 * text. The first test takes values through each form; the second tries texts of wrong length or
 * with wrong digits, then converts part of the byte array. A refused conversion must leave its
 * target as it was, so the tests compare the target with a value it held before.
 */
#include "foundation/misc/UniqueID.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(UniqueID, WordsBytesAndText)
{
    UniqueID id;
    // Two digits for each of sixteen bytes, and the terminating null.
    char text[33];
    id.toString(text);
    EXPECT_STREQ(text, "00000000000000000000000000000000");
    // The text shows the words in argument order, highest digit first, so this first word supplies
    // the leading 443752F1.
    id.fromWords(0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE);
    id.toString(text);
    EXPECT_STREQ(text, "443752F15680439CAC5CB48A13A8D6DE");
    UniqueID parsed;
    ASSERT_TRUE(parsed.fromString("443752f15680439cac5cb48a13a8d6de"));
    EXPECT_EQ(parsed, id);
    EXPECT_FALSE(parsed.fromString("443752F1"));
    EXPECT_FALSE(parsed.fromString("G43752F15680439CAC5CB48A13A8D6DE"));
    EXPECT_EQ(parsed, id); // unchanged by a refused text
    const uint8_t unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    UniqueID u;
    u.fromBytes(unknown);
    EXPECT_EQ(u, unknownInterfaceID());
}

TEST(UniqueID, TextOfExactlyThirtyTwoDigitsAndByteRanges)
{
    UniqueID id;
    id.fromWords(0x1FBB6C80, 0x9D3211D5, 0xBECC00A0, 0xC9A636BC);
    const UniqueID before = id;
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"1fbb6c809d3211d5becc00a0c9a636bc", true},   // lower case in
        {"1FBB6C809D3211D5BECC00A0C9A636B", false},   // 31
        {"1FBB6C809D3211D5BECC00A0C9A636BC0", false}, // 33
        {"zz0000000000000000000000000000zz", false},  // not hexadecimal: no byte changes
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        UniqueID parsed = before;
        // A value unlike the expected one, so that a taken text visibly changes it and a refused
        // text visibly does not.
        parsed.fromWords(1, 2, 3, 4);
        const UniqueID start = parsed;
        EXPECT_EQ(parsed.fromString(c.text), c.taken) << (c.text ? c.text : "null");
        EXPECT_EQ(parsed, c.taken ? before : start) << (c.text ? c.text : "null");
    }
    id.toString(nullptr); // nothing happens

    // Ranges: the middle eight bytes out and back into another identifier.
    char text[17];
    // The end index is exclusive: bytes 4 to 11 give sixteen digits, which fill the buffer with
    // their null.
    UniqueID::bytesToHex(text, id.getBytes(), 4, 12);
    EXPECT_STREQ(text, "9D3211D5BECC00A0");
    uint8_t bytes[16] = {};
    // The range places the bytes, not the digits: the text is read from its start while its first
    // pair, 9D, lands in byte 4.
    ASSERT_TRUE(UniqueID::hexToBytes(text, bytes, 4, 12));
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 0x9D);
    EXPECT_EQ(bytes[11], 0xA0);
    EXPECT_EQ(bytes[12], 0);
    // A short or damaged text changes nothing; an empty range reads nothing.
    EXPECT_FALSE(UniqueID::hexToBytes("9D3211D5BECC00A", bytes + 0, 0, 8));
    // Only the last digit is bad, so storing pair by pair would already have put 9D in byte 0.
    EXPECT_FALSE(UniqueID::hexToBytes("9D3211D5BECC00AG", bytes + 0, 0, 8));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_FALSE(UniqueID::hexToBytes(text, bytes, 5, 5));
    UniqueID assigned;
    assigned.assignBytes(id.getBytes());
    EXPECT_EQ(assigned, id);
    assigned.assignBytes(nullptr);
    EXPECT_EQ(assigned, id);
}

}} // namespace
} // namespace lumetra
