#include "foundation/object/FBlockPool.h"
#include "foundation/object/FLockedQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(BlockPool, KeepsUpToTheMaximumAndReusesTheLastFreedFirst)
{
    FBlockPool pool(2, 72);
    EXPECT_EQ(pool.getFreeCount(), 0);
    void* a = pool.allocate();
    void* b = pool.allocate();
    void* c = pool.allocate();
    ASSERT_TRUE(a && b && c);
    // Every block is usable for its whole size (AddressSanitizer checks).
    for (void* block : {a, b, c})
        std::memset(block, 0xA5, 72);

    pool.free(a);
    pool.free(b);
    pool.free(c); // beyond the maximum: back to the heap
    EXPECT_EQ(pool.getFreeCount(), 2);

    EXPECT_EQ(pool.allocate(), b);
    EXPECT_EQ(pool.allocate(), a);
    EXPECT_EQ(pool.getFreeCount(), 0);
    void* fresh = pool.allocate();
    pool.free(fresh);
    pool.free(a);
    pool.free(b);
    pool.free(nullptr);
    EXPECT_EQ(pool.getFreeCount(), 2);
    // The pool gives its two kept blocks back when it goes; LeakSanitizer checks.
}

TEST(BlockPool, BlocksSmallerThanALinkStillChain)
{
    FBlockPool pool(4, 1);
    void* blocks[3];
    for (void*& block : blocks) {
        block = pool.allocate();
        *static_cast<char*>(block) = 'x';
    }
    for (void* block : blocks)
        pool.free(block);
    EXPECT_EQ(pool.getFreeCount(), 3);
    EXPECT_EQ(pool.allocate(), blocks[2]);
    EXPECT_EQ(pool.allocate(), blocks[1]);
    pool.free(blocks[1]);
    pool.free(blocks[2]);

    FBlockPool keepsNothing(0, 16);
    void* block = keepsNothing.allocate();
    keepsNothing.free(block);
    EXPECT_EQ(keepsNothing.getFreeCount(), 0);
}

// The reserve made ahead: asked for below, at and past its capacity; taken one below, at
// and one past what it holds, the last refused and counted; freed blocks refill it.
TEST(BlockPool, TheReserveHoldsWhatWasMadeAheadAndCountsWhenItIsEmpty)
{
    constexpr int32_t kCapacity = 8;
    struct Case {
        int32_t asked;  // blocks reserve() is asked for
        int32_t held;   // blocks it then holds
        int32_t taken;  // blocks asked of the reserve
        int32_t given;  // blocks it gives
    };
    for (const Case c : {Case{kCapacity - 1, kCapacity - 1, kCapacity - 2, kCapacity - 2},
                         Case{kCapacity - 1, kCapacity - 1, kCapacity - 1, kCapacity - 1},
                         Case{kCapacity - 1, kCapacity - 1, kCapacity, kCapacity - 1},
                         Case{kCapacity, kCapacity, kCapacity, kCapacity},
                         Case{kCapacity + 1, kCapacity, kCapacity + 1, kCapacity},
                         Case{0, 0, 1, 0}, Case{-1, 0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked << ", taken " << c.taken);
        FBlockPool pool(4, 24, kCapacity);
        EXPECT_EQ(pool.reserve(c.asked), c.held);
        EXPECT_EQ(pool.getReservedCount(), c.held);
        EXPECT_EQ(pool.getFreeCount(), 0) << "reserved blocks are not the pool's kept ones";
        std::vector<void*> blocks;
        for (int32_t k = 0; k < c.taken; ++k) {
            if (void* block = pool.allocateReserved()) {
                std::memset(block, 0x5A, 24);
                blocks.push_back(block);
            }
        }
        EXPECT_EQ(int32_t(blocks.size()), c.given);
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        EXPECT_EQ(pool.getExhaustedCount(), c.taken - c.given);
        EXPECT_EQ(pool.getReservedCount(), c.held - c.given);
        // Freed blocks fill the reserve back to its size first, then the pool keeps them.
        for (void* block : blocks)
            pool.free(block);
        EXPECT_EQ(pool.getReservedCount(), c.held);
        void* extra = pool.allocate();
        pool.free(extra);
        EXPECT_EQ(pool.getReservedCount(), c.held);
        EXPECT_EQ(pool.getFreeCount(), 1);
        // The pool gives its reserve back to the heap when it goes; LeakSanitizer checks.
    }
}

TEST(LockedQueue, PointersComeOutInPushOrder)
{
    FLockedQueue queue;
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.pop(), nullptr);

    int items[3];
    for (int& item : items)
        EXPECT_TRUE(queue.push(&item));
    EXPECT_TRUE(queue.push(nullptr));
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_EQ(queue.pop(), &items[0]);
    EXPECT_EQ(queue.pop(), &items[1]);
    EXPECT_EQ(queue.pop(), &items[2]);
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.pop(), nullptr);

    queue.push(&items[0]); // left in the queue: its node is freed with the queue
}

}} // namespace
} // namespace lumetra
