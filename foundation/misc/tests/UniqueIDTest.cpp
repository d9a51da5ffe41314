#include "foundation/misc/UniqueID.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

TEST(UniqueID, WordsBytesAndText)
{
    UniqueID id;
    char text[33];
    id.toString(text);
    EXPECT_STREQ(text, "00000000000000000000000000000000");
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

} // namespace
} // namespace lumetra
