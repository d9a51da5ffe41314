/*
 * Checks a bounded ring between one pushing and one popping thread. A single-threaded case covers
 * capacity, order and refusal when full, then two threads move 200000 values through a ring asked
 * to hold 64. The values are consecutive integers, so a plain counter exposes a gap, a repeat or a
 * swap.
 */
#include "foundation/containers/CmSpscRing.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(SpscRing, HoldsItsCapacityInOrderAndRefusesOneMore)
{
    for (const int32_t asked : {1, 2, 3, 7, 8, 9}) {
        SCOPED_TRACE(asked);
        CmSpscRing<int32_t> ring(asked);
        const int32_t capacity = ring.getCapacity();
        EXPECT_GE(capacity, asked);
        EXPECT_LT(capacity, 2 * std::max(asked, 2));
        EXPECT_TRUE(ring.isEmpty());
        for (int32_t i = 0; i < capacity; ++i)
            ASSERT_TRUE(ring.push(i)) << i;
        EXPECT_FALSE(ring.push(-1)) << "full at its capacity";
        EXPECT_EQ(ring.getCount(), capacity);
        int32_t value = -1;
        ASSERT_TRUE(ring.pop(value));
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(ring.push(capacity)) << "one taken, one fits";
        EXPECT_FALSE(ring.push(-1));
        // Value 0 left and the value equal to capacity took its place, so 1 to capacity remain,
        // without the refused -1.
        for (int32_t i = 1; i <= capacity; ++i) {
            ASSERT_TRUE(ring.pop(value));
            EXPECT_EQ(value, i);
        }
        EXPECT_FALSE(ring.pop(value));
        EXPECT_TRUE(ring.isEmpty());
    }
}

TEST(SpscRing, PassesEveryValueOnceBetweenTwoThreads)
{
    CmSpscRing<int64_t> ring(64);
    constexpr int64_t kCount = 200000;
    std::thread producer([&] {
        for (int64_t i = 0; i < kCount;)
            if (ring.push(i))
                ++i;
            else
                std::this_thread::yield();
    });
    int64_t expected = 0;
    while (expected < kCount) {
        int64_t value;
        if (ring.pop(value)) {
            ASSERT_EQ(value, expected);
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    // The loop has taken all kCount values, so the producer cannot be waiting on a full ring.
    producer.join();
    EXPECT_TRUE(ring.isEmpty());
}

}} // namespace
} // namespace lumetra
