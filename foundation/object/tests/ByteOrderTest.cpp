/*
 * Checks fourcc and the big- and little-endian load and store helpers by writing a known value
 * into a byte buffer, looking at single bytes and reading it back.
 */
#include "foundation/object/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>

namespace lumetra {

TEST(ByteOrder, FourCharacterCodeHasFirstCharacterHighest)
{
    static_assert(fourcc("RIFF") == 0x52494646u);
    EXPECT_EQ(fourcc("ROOT"), 0x524F4F54u);
    // A zero byte must not end the code early, and bytes from 0x80 up must not sign-extend into
    // their neighbours.
    EXPECT_EQ(fourcc("\xFF\x00\x01\x80"), 0xFF000180u);
}

TEST(ByteOrder, RoundTripsAndStoredLayout)
{
    uint8_t b[8];
    storeBE32(b, 0x01020304u);
    EXPECT_EQ((std::array<int, 4>{b[0], b[1], b[2], b[3]}), (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(loadBE32(b), 0x01020304u);
    EXPECT_EQ(loadLE32(b), 0x04030201u);
    storeLE16(b, 0xBEEF);
    EXPECT_EQ(b[0], 0xEF);
    EXPECT_EQ(loadLE16(b), 0xBEEF);
    storeBE64(b, 0x0102030405060708ull);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[7], 8);
    EXPECT_EQ(loadBE64(b), 0x0102030405060708ull);
    storeLE64(b, 0x0102030405060708ull);
    EXPECT_EQ(b[0], 8);
    EXPECT_EQ(loadLE64(b), 0x0102030405060708ull);
    storeBEFloat(b, -1.5f);
    EXPECT_EQ(loadBE32(b), 0xBFC00000u);
    EXPECT_EQ(loadBEFloat(b), -1.5f);
    storeLEDouble(b, 0.25);
    EXPECT_EQ(loadLEDouble(b), 0.25);
    // 0.25 is 0x3FD0000000000000, so its highest byte lands last.
    EXPECT_EQ(b[7], 0x3F);
}

} // namespace lumetra
