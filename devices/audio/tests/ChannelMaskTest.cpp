/*
 * Checks the count and storage rules of ChannelMask: at most 2048 channels, and operations that
 * look no further than the words the count uses. Several tests shrink or grow the count around
 * bits set earlier, which shows which of them survive and which are still seen. What happens to a
 * channel outside the storage depends on NDEBUG, and the expectations follow it.
 */
#include "devices/audio/ChannelMask.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(ChannelMask, CountIsLimitedToTheCapacity) {
    EXPECT_EQ(ChannelMask(5000).count(), 2048);
    EXPECT_EQ(ChannelMask(2049).count(), 2048);
    EXPECT_EQ(ChannelMask(2048).count(), 2048);
    EXPECT_EQ(ChannelMask(2047).count(), 2047);
    ChannelMask big(5000);
    for (int32_t i = 0; i < 2048; ++i)
        ASSERT_FALSE(big.test(i));

    ChannelMask mask(2048);
    EXPECT_FALSE(mask.setCount(2049));
    EXPECT_EQ(mask.count(), 2048);
    EXPECT_TRUE(mask.setCount(2047));
    EXPECT_EQ(mask.count(), 2047);
    EXPECT_TRUE(mask.setCount(2048));
    EXPECT_FALSE(mask.setCount(-1));
}

TEST(ChannelMask, ClearAllVisitsOnlyTheUsedWords) {
    ChannelMask mask(2048);
    mask.set(95);
    mask.set(96);
    mask.set(2047);
    // 96 falls on a word boundary, so bit 95 lies in the last word cleared and bit 96 in the first
    // one left alone. test() still reads beyond the count, while any() does not.
    ASSERT_TRUE(mask.setCount(96));
    mask.clearAll();
    EXPECT_FALSE(mask.test(95));
    EXPECT_TRUE(mask.test(96));
    EXPECT_TRUE(mask.test(2047));
    EXPECT_FALSE(mask.any()); // the bits beyond the count are not looked at
}

TEST(ChannelMask, AnyFollowsTheBitsOfTheUsedWords) {
    ChannelMask mask(40);
    mask.set(35);
    EXPECT_TRUE(mask.any());
    mask.clear(35);
    EXPECT_FALSE(mask.any());
    mask.assign(39, true);
    EXPECT_TRUE(mask.test(39));
    mask.assign(39, false);
    EXPECT_FALSE(mask.test(39));
}

TEST(ChannelMask, EqualityNeedsEqualCounts) {
    ChannelMask a(64);
    ChannelMask b(65);
    a.set(3);
    b.set(3);
    EXPECT_FALSE(a == b);
    // The bits were equal all along; only the count kept the two apart.
    ASSERT_TRUE(b.setCount(64));
    EXPECT_TRUE(a == b);
    b.set(63);
    EXPECT_FALSE(a == b);
}

TEST(ChannelMask, IntersectKeepsTheCountAndClearsBeyondTheOther) {
    ChannelMask a(64);
    ChannelMask b(40);
    for (int32_t i = 0; i < 64; ++i)
        a.set(i);
    b.set(0);
    b.set(39);
    b.set(20);
    EXPECT_TRUE(a.intersect(b));
    EXPECT_EQ(a.count(), 64);
    // b has no channels from 40 up, yet the bits of a from 40 to 63 must go too.
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(a.test(i), i == 0 || i == 20 || i == 39) << i;
}

// A copy zeroes the words it does not copy, so that growing its count shows no garbage;
// assignment copies by the new count.
TEST(ChannelMask, CopiesHoldNoBitsBeyondTheUsedWords) {
    ChannelMask source(2048);
    source.set(1000);
    source.set(5);
    ASSERT_TRUE(source.setCount(96));
    ChannelMask copy(source);
    EXPECT_TRUE(copy.test(5));
    // Growing the copy uncovers the words beyond 96, where the source still holds bit 1000.
    ASSERT_TRUE(copy.setCount(2048));
    EXPECT_FALSE(copy.test(1000));

    ChannelMask assigned(2048);
    assigned.set(1000);
    assigned = source;
    EXPECT_EQ(assigned.count(), 96);
    EXPECT_TRUE(assigned.test(5));
}

TEST(ChannelMask, ChannelsOutsideTheStorageAreIgnored) {
    ChannelMask mask(2048);
    // In a debug build the statement dies in a child process; with NDEBUG it simply runs here, so
    // the mask must still be empty afterwards.
    EXPECT_DEBUG_DEATH(mask.set(2048), "channel outside the mask");
    EXPECT_DEBUG_DEATH(mask.set(-1), "channel outside the mask");
#ifdef NDEBUG
    EXPECT_FALSE(mask.any());
    EXPECT_FALSE(mask.test(2048));
#endif
    mask.set(2047);
    EXPECT_TRUE(mask.test(2047));
}

}} // namespace
} // namespace lumetra
