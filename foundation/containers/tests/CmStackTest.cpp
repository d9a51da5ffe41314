/*
 * Exercises the pointer containers that work at their ends (stack, queue and deque) and a byte
 * ring buffer. The container cases follow the order of elements and, in shared mode, the reference
 * count as an element enters, leaves or is copied. The ring buffer cases pin down partial writes,
 * wrapping, restarting and the full state by example. A randomized run then compares the ring with
 * a simple queue model after each step.
 */
#include "foundation/containers/CmRingBuffer.h"
#include "foundation/containers/CmStack.h"
#include "foundation/containers/tests/ObjectContainerFixtures.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Item;

TEST(CmStack, StackQueueAndDequeEnds)
{
    Item a(1), b(2), c(3);
    CmStack stack;
    EXPECT_EQ(stack.pop(), nullptr);
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_FALSE(stack.push(nullptr));
    stack.push(&a);
    stack.push(&b);
    // The most recent push leaves first, which puts a back on top.
    EXPECT_EQ(stack.pop(), &b);
    EXPECT_EQ(stack.top(), &a);
    EXPECT_EQ(stack.getCount(), 1);

    CmQueue queue;
    EXPECT_EQ(queue.dequeue(), nullptr);
    EXPECT_FALSE(queue.enqueue(nullptr));
    queue.enqueue(&a);
    queue.enqueue(&b);
    EXPECT_EQ(queue.dequeue(), &a);
    EXPECT_EQ(queue.dequeue(), &b);
    EXPECT_TRUE(queue.isEmpty());

    CmDeque deque;
    deque.addFirst(&b);
    deque.addLast(&c);
    // The order is now a, b, c: b went in alone, c behind it and a in front.
    deque.addFirst(&a);
    EXPECT_EQ(deque.removeLast(), &c);
    EXPECT_EQ(deque.removeFirst(), &a);
    EXPECT_EQ(deque.removeFirst(), &b);
    stack.removeAll();
}

TEST(CmStack, PopHandsTheSharedReferenceOver)
{
    auto* item = new Item(1);
    {
        CmStack stack;
        stack.setOwnershipMode(CmContainer::kModeShared);
        stack.push(item);
        // One reference belongs to this function from the creation, the other to the stack.
        EXPECT_EQ(item->getRetainCount(), 2);
        EXPECT_EQ(stack.pop(), item);
        EXPECT_EQ(item->getRetainCount(), 2); // the caller holds the stack's reference
        // Gives up the reference that pop handed over, taking the count from 2 to 1. The next push
        // makes it 2 and the copied stack 3.
        item->release();
        stack.push(item);
        CmStack copy(stack);
        EXPECT_EQ(copy.getOwnershipMode(), CmContainer::kModeShared);
        EXPECT_EQ(item->getRetainCount(), 3);
    }
    // Both stacks have been destroyed, each dropping its own reference, so only the creator's is
    // left.
    EXPECT_EQ(item->getRetainCount(), 1);
    item->release();
}

std::string readAll(CmRingBuffer& ring, uint32_t count)
{
    // The string is sized first to give the ring memory to fill, then cut to the number of bytes
    // delivered, so a short read yields a short string.
    std::string out(count, '\0');
    out.resize(ring.readBytes(out.data(), count));
    return out;
}

TEST(CmRingBuffer, FullFlagRestartAndWrap)
{
    CmRingBuffer ring(8);
    EXPECT_EQ(ring.getCapacity(), 8u);
    EXPECT_EQ(ring.getFreeSpace(), 8u);
    EXPECT_EQ(readAll(ring, 4), "");

    EXPECT_EQ(ring.writeBytes("ABCDEFGH", 8), 8u);
    EXPECT_EQ(ring.getFreeSpace(), 0u);
    EXPECT_TRUE(ring.isFull());
    // After filling up, the position rests at the capacity, not at 0; the wrap comes with the next
    // write.
    EXPECT_EQ(ring.getWritePosition(), 8u);
    EXPECT_EQ(ring.writeBytes("X", 1), 0u);
    EXPECT_EQ(readAll(ring, 3), "ABC");
    EXPECT_FALSE(ring.isFull());
    // Only the free space is taken, wrapping to the start.
    EXPECT_EQ(ring.writeBytes("IJKLM", 5), 3u);
    // Three bytes were free, so I, J and K land in positions 0 to 2 and the write position meets
    // the read position at 3. Equal positions can thus mean full as well as empty, which is why a
    // full state is needed beside them.
    EXPECT_TRUE(ring.isFull());
    EXPECT_EQ(ring.getWritePosition(), 3u);
    // Reading across the wrap answers every byte in write order in one call.
    EXPECT_EQ(readAll(ring, 8), "DEFGHIJK");
    EXPECT_EQ(ring.getFreeSpace(), 8u);

    // An empty ring restarts at position 0 whatever its positions were.
    CmRingBuffer other(8);
    other.writeBytes("abcdef", 6);
    EXPECT_EQ(readAll(other, 6), "abcdef");
    EXPECT_EQ(other.getReadPosition(), 6u);
    EXPECT_EQ(other.writeBytes("wxyz", 4), 4u);
    // Without the restart, four bytes written from position 6 would wrap and end at 2 instead of
    // 4.
    EXPECT_EQ(other.getReadPosition(), 0u);
    EXPECT_EQ(other.getWritePosition(), 4u);
    EXPECT_EQ(readAll(other, 9), "wxyz");

    // reset empties a full ring at once.
    other.writeBytes("12345678", 8);
    other.reset();
    EXPECT_EQ(other.getFreeSpace(), 8u);
    EXPECT_EQ(readAll(other, 8), "");
}

TEST(CmRingBuffer, WithoutAStoreIsFullAfterItsFirstWrite)
{
    CmRingBuffer ring(0);
    EXPECT_EQ(ring.getCapacity(), 0u);
    EXPECT_EQ(ring.writeBytes("a", 1), 0u);
    EXPECT_TRUE(ring.isFull());
    EXPECT_EQ(ring.getFreeSpace(), 0u);
    EXPECT_EQ(readAll(ring, 1), "");
}

// Random writes and reads of random sizes against a byte queue of the same capacity.
TEST(CmRingBuffer, BehavesAsABoundedByteQueue)
{
    for (uint32_t capacity : {1u, 7u, 64u}) {
        SCOPED_TRACE(capacity);
        std::mt19937 random(capacity);
        CmRingBuffer ring(capacity);
        std::deque<uint8_t> model;
        uint8_t next = 0;
        for (int step = 0; step < 20000; ++step) {
            // Sizes run from 0 to twice the capacity, so empty requests and ones larger than the
            // ring both occur.
            const uint32_t n = random() % (capacity * 2 + 1);
            if (random() % 2) {
                std::vector<uint8_t> bytes(n);
                for (auto& b : bytes)
                    b = next++;
                const uint32_t taken = ring.writeBytes(bytes.data(), n);
                const uint32_t room = capacity - uint32_t(model.size());
                ASSERT_EQ(taken, std::min(n, room)) << step;
                model.insert(model.end(), bytes.begin(), bytes.begin() + taken);
                // With n = 5 and 3 bytes taken, next steps back by 2; the cast keeps the
                // arithmetic modulo 256.
                next = uint8_t(next - (n - taken)); // untaken bytes are offered again
            } else {
                std::vector<uint8_t> bytes(n);
                const uint32_t given = ring.readBytes(bytes.data(), n);
                ASSERT_EQ(given, std::min<uint32_t>(n, uint32_t(model.size()))) << step;
                for (uint32_t i = 0; i < given; ++i) {
                    ASSERT_EQ(bytes[i], model.front()) << step;
                    model.pop_front();
                }
            }
            ASSERT_EQ(ring.getFreeSpace(), capacity - model.size()) << step;
            ASSERT_EQ(ring.isFull(), model.size() == capacity) << step;
            // The capacity itself is a legal position, because wrapping is put off until the next
            // access.
            ASSERT_LE(ring.getWritePosition(), capacity);
            ASSERT_LE(ring.getReadPosition(), capacity);
        }
    }
}

}} // namespace
} // namespace lumetra
