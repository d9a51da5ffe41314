#include "foundation/object/FBlockPool.h"
#include "foundation/object/FLockedQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// What the reserve makes anew is one slab, its blocks side by side; a slab block the pool does
// not keep is never given to the heap alone (AddressSanitizer would stop a free of one) but
// waits as a spare for the next reserve(). Filled below, at and past its capacity.
TEST(BlockPool, TheReserveIsMadeAsOneSlabAndItsBlocksComeBackAsSpares)
{
    constexpr int32_t kCapacity = 8;
    constexpr uintptr_t kStride = 32; // 24 bytes, aligned as the heap aligns a block
    for (const int32_t asked : {kCapacity - 1, kCapacity, kCapacity + 1}) {
        SCOPED_TRACE(testing::Message() << "asked " << asked);
        const int32_t held = std::min(asked, kCapacity);
        FBlockPool pool(0, 24, kCapacity);
        ASSERT_EQ(pool.reserve(asked), held);
        EXPECT_EQ(pool.getSlabCount(), 1);
        std::vector<void*> blocks;
        while (void* block = pool.allocateReserved()) {
            std::memset(block, 0x5A, 24);
            blocks.push_back(block);
        }
        ASSERT_EQ(int32_t(blocks.size()), held);
        std::vector<void*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        for (size_t k = 1; k < sorted.size(); ++k)
            EXPECT_EQ(uintptr_t(sorted[k]) - uintptr_t(sorted[k - 1]), kStride);

        // Refilled at its size, one below it and past it: what it lacks is made, once.
        for (void* block : std::vector<void*>(blocks.begin() + 1, blocks.end()))
            pool.free(block); // back into the reserve, one short
        EXPECT_EQ(pool.getReservedCount(), held - 1);
        EXPECT_EQ(pool.reserve(held), held);
        EXPECT_EQ(pool.reserve(held + 1), std::min(held + 1, kCapacity));
        EXPECT_EQ(pool.getSlabCount(), held + 1 <= kCapacity ? 3 : 2);
        // A full reserve and a pool that keeps nothing: the slab block becomes a spare, and
        // the next fill takes it before it makes anything.
        const int32_t size = pool.getReservedCount();
        pool.free(blocks.front());
        EXPECT_EQ(pool.getFreeCount(), 0);
        void* taken = pool.allocateReserved();
        ASSERT_NE(taken, nullptr);
        const int32_t slabs = pool.getSlabCount();
        EXPECT_EQ(pool.reserve(size), size);
        EXPECT_EQ(pool.getSlabCount(), slabs);
        void* again = pool.allocateReserved();
        ASSERT_NE(again, nullptr);
        pool.free(again);
        pool.free(taken);
        EXPECT_EQ(pool.getReservedCount(), size);
        // The rest go with the pool; LeakSanitizer checks.
    }
}

// Slabs are listed in a fixed number of slots: past them the reserve is made a block at a
// time from the heap, and those blocks go back to the heap.
TEST(BlockPool, PastItsSlabSlotsTheReserveIsMadeBlockByBlock)
{
    FBlockPool pool(0, 24, 1);
    std::vector<void*> out;
    for (int32_t k = 0; k < 18; ++k) {
        SCOPED_TRACE(testing::Message() << "fill " << k + 1);
        ASSERT_EQ(pool.reserve(1), 1);
        EXPECT_EQ(pool.getSlabCount(), std::min(k + 1, 16));
        out.push_back(pool.allocateReserved());
        ASSERT_NE(out.back(), nullptr);
    }
    EXPECT_EQ(std::set<void*>(out.begin(), out.end()).size(), out.size());
    for (void* block : out)
        pool.free(block);
    EXPECT_EQ(pool.getReservedCount(), 1);
    EXPECT_EQ(pool.getFreeCount(), 0);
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
