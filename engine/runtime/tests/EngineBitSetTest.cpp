/*
 * Pins down the bit set at its edges: the count range of 0 to 1024, the order of bits within
 * 32-bit words, what an intersection does past a shorter set's count, and the exchange with plain
 * masks and byte-swapped words. Each test builds its own data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/runtime/EngineBitSet.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(EngineBitSet, CountIsClampedAndBoundedAt1024)
{
    EngineBitSet set;
    set.init(2000);
    EXPECT_EQ(set.count(), 1024);
    set.init(-3);
    EXPECT_EQ(set.count(), 0);

    // Unlike init(), which clamps, setCount() refuses a count that is too large and keeps the old
    // one.
    EXPECT_TRUE(set.setCount(1023));
    EXPECT_TRUE(set.setCount(1024));
    EXPECT_FALSE(set.setCount(1025));
    EXPECT_EQ(set.count(), 1024);

    // The last bit is usable, the one past it is not.
    set.set(1023);
    set.set(1024);
    EXPECT_TRUE(set.test(1023));
    EXPECT_FALSE(set.test(1024));
    EXPECT_EQ(set.word(31), 0x80000000u);
}

TEST(EngineBitSet, BitsLiveLeastSignificantFirst)
{
    EngineBitSet set(100);
    EXPECT_FALSE(set.any());
    set.set(0);
    set.set(31);
    set.set(32);
    set.set(99);
    EXPECT_EQ(set.word(0), 0x80000001u);
    EXPECT_EQ(set.word(1), 1u);
    // Bit 99 is word 3, bit 3, since 3 * 32 + 3 = 99.
    EXPECT_EQ(set.word(3), 1u << 3);
    EXPECT_TRUE(set.any());
    set.clear(31);
    EXPECT_FALSE(set.test(31));
    // The mask holds word 0 only, so bits 32 and 99 do not show in it.
    EXPECT_EQ(toMask32(set), 1u);
    set.clearAll();
    EXPECT_FALSE(set.any());
    EXPECT_EQ(set.count(), 100);
}

TEST(EngineBitSet, AndWithClearsEverythingBeyondTheSourceCount)
{
    // Counts of 31 and 33 sit beside a word boundary, where clearing whole words alone would give
    // a wrong result.
    struct Case {
        int32_t sourceCount;
        int32_t firstCleared;
    } cases[] = {{32, 32}, {31, 31}, {33, 33}, {0, 0}, {1024, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceCount);
        EngineBitSet all(1024), source(c.sourceCount);
        for (int32_t i = 0; i < 1024; ++i) {
            all.set(i);
            // Setting past the source's count has no effect, so with a count of 31 only bits 0 to
            // 30 are there to survive.
            source.set(i);
        }
        all.andWith(source);
        for (int32_t i = 0; i < 1024; ++i)
            ASSERT_EQ(all.test(i), i < c.firstCleared) << i;
    }
    // Only bits set in both stay.
    EngineBitSet a(64), b(64);
    a.set(3);
    a.set(40);
    b.set(40);
    b.set(41);
    a.andWith(b);
    EXPECT_FALSE(a.test(3));
    EXPECT_TRUE(a.test(40));
    EXPECT_FALSE(a.test(41));
}

TEST(EngineBitSet, CopyEqualsAndMasks)
{
    EngineBitSet a(64), b;
    a.set(5);
    a.set(63);
    b.copy(a);
    EXPECT_TRUE(b.equals(a));
    b.setCount(65);
    EXPECT_FALSE(b.equals(a)); // same words, other count
    b.setCount(64);
    b.clear(63);
    EXPECT_FALSE(b.equals(a));

    EngineBitSet m(64);
    m.set(40);
    fromMask32(0xA0000003u, m);
    EXPECT_EQ(toMask32(m), 0xA0000003u);
    EXPECT_TRUE(m.test(40)); // bits above 31 are left alone
}

TEST(EngineBitSet, SwapWords32ReversesEachWord)
{
    uint32_t words[3] = {0x11223344u, 0xA0B0C0D0u, 0x000000FFu};
    swapWords32(words, 2);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xD0C0B0A0u);
    EXPECT_EQ(words[2], 0x000000FFu); // beyond the count
}

}} // namespace
} // namespace lumetra
