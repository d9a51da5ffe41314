/*
 * Checks that null and empty stay distinct, that length counts UTF-16 units, and that a conversion
 * either completes or leaves its output alone.
 */
#include "platform/textcodec/PlatformString.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(PlatformString, NullEmptyAndLength)
{
    EXPECT_TRUE(PlatformString().isNull());
    EXPECT_FALSE(PlatformString::fromUtf8("").isNull());
    EXPECT_TRUE(PlatformString::fromUtf8("\xFF").isNull());
    // e acute is one unit, a character beyond the BMP two.
    EXPECT_EQ(PlatformString::fromUtf8("a\xC3\xA9\xF0\xA0\x80\x8B").utf16Length(), 4);
}

TEST(PlatformString, ConvertsThroughAnEncoding)
{
    const PlatformString s = PlatformString::fromBytes("caf\x8E", textcodec::kMacRoman);
    EXPECT_EQ(s.utf8(), "caf\xC3\xA9");
    std::string bytes;
    ASSERT_TRUE(s.toBytes(textcodec::kMacRoman, bytes));
    EXPECT_EQ(bytes, "caf\x8E");

    std::string kept = "kept";
    // The kanji fails in the encoder and the null string before reaching it; `kept` must survive
    // both.
    EXPECT_FALSE(PlatformString::fromUtf8("\xE6\x97\xA5").toBytes(textcodec::kMacRoman, kept));
    EXPECT_FALSE(PlatformString().toBytes(textcodec::kMacRoman, kept));
    EXPECT_EQ(kept, "kept");
    // 0x81 is a lead byte, so without its trail byte the text is incomplete.
    EXPECT_TRUE(PlatformString::fromBytes("\x81", textcodec::kShiftJisX0213).isNull());
}

}} // namespace
} // namespace lumetra
