/*
 * Drives a bounded ring that several threads push to and one thread pops from. The first case
 * stays on one thread and checks capacity, order and refusal when full. The second has four
 * producers compete for a ring much smaller than their output while the test thread consumes. In
 * both, pushed values follow running counters, so a lost, repeated or reordered value shows up as
 * a mismatch.
 */
#include "foundation/containers/CmMpscRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(MpscRing, HoldsItsCapacityInOrderAndRefusesOneMoreRoundAfterRound)
{
    for (const int32_t asked : {1, 2, 3, 7, 8, 9}) {
        SCOPED_TRACE(asked);
        CmMpscRing<int32_t> ring(asked);
        const int32_t capacity = ring.getCapacity();
        EXPECT_GE(capacity, asked);
        // Leaves room for rounding up: 9 may become 16, and 1 may become 2.
        EXPECT_LT(capacity, 2 * std::max(asked, 2));
        int32_t next = 0;
        int32_t expected = 0;
        // Three rounds, so that every slot is reused past its first sequence.
        for (int32_t round = 0; round < 3; ++round) {
            EXPECT_TRUE(ring.isEmpty());
            for (int32_t i = 0; i < capacity; ++i)
                ASSERT_TRUE(ring.push(next++)) << i;
            EXPECT_FALSE(ring.push(-1)) << "full at its capacity";
            EXPECT_EQ(ring.getCount(), capacity);
            int32_t value = -1;
            ASSERT_TRUE(ring.pop(value));
            EXPECT_EQ(value, expected++);
            EXPECT_TRUE(ring.push(next++)) << "one taken, one fits";
            EXPECT_FALSE(ring.push(-1));
            while (ring.pop(value))
                ASSERT_EQ(value, expected++);
            // The drain stops at the first failed pop, so equal counters show that nothing stayed
            // behind.
            EXPECT_EQ(expected, next);
        }
    }
}

TEST(MpscRing, PassesEveryValueOfSeveralProducersOnceAndEachInItsOrder)
{
    CmMpscRing<int64_t> ring(64);
    constexpr int32_t kProducers = 4;
    constexpr int64_t kEach = 50000;
    std::vector<std::thread> producers;
    for (int32_t p = 0; p < kProducers; ++p)
        producers.emplace_back([&ring, p] {
            // The index advances only after a successful push, so a refused value is offered
            // again.
            for (int64_t i = 0; i < kEach;)
                if (ring.push(int64_t(p) << 32 | i))
                    ++i;
                else
                    std::this_thread::yield();
        });
    std::vector<int64_t> nextOf(kProducers, 0);
    for (int64_t taken = 0; taken < kProducers * kEach;) {
        int64_t value;
        if (!ring.pop(value)) {
            std::this_thread::yield();
            continue;
        }
        const auto producer = size_t(value >> 32);
        ASSERT_LT(producer, size_t(kProducers));
        // Order holds per producer only; how producers interleave is left open.
        ASSERT_EQ(value & 0xFFFFFFFF, nextOf[producer]) << "producer " << producer;
        ++nextOf[producer];
        ++taken;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_TRUE(ring.isEmpty());
}

}} // namespace
} // namespace lumetra
