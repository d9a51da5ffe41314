#include "foundation/object/FBlockPool.h"
#include "foundation/object/FLockedQueue.h"

#include <gtest/gtest.h>

#include <cstring>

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
