/*
 * Stresses the thread-shared reference count, the block pool and the locked queue from several
 * threads at once. Workers mostly wait on a shared flag so that their loops overlap, and they
 * count errors in atomics that the main thread checks after joining them. Pool blocks are filled
 * with a mark of their owner, so a block given to two threads shows up as a foreign byte. The
 * queue test uses addresses in a static array as identities, from which producer and sequence
 * number are worked out.
 */
#include "foundation/object/FBlockPool.h"
#include "foundation/object/FLockedQueue.h"
#include "foundation/object/FShared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Reports through the caller's variables how often it was destroyed and on which thread. Both
// variables must outlive the object.
class CountedThreadShared : public FThreadShared {
public:
    CountedThreadShared(std::atomic<int>* destroyed, std::thread::id* destroyer)
        : destroyed_(destroyed), destroyer_(destroyer)
    {
    }
    ~CountedThreadShared() override
    {
        *destroyer_ = std::this_thread::get_id();
        // The thread id is a plain variable: it is written by the destroying thread and read by
        // the test only after all workers are joined, so it needs no lock.
        destroyed_->fetch_add(1);
    }

private:
    std::atomic<int>* destroyed_;
    std::thread::id* destroyer_;
};

TEST(ThreadShared, ConcurrentRetainAndReleaseDestroyOnceByTheLastRelease)
{
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    for (int trial = 0; trial < 10; ++trial) {
        std::atomic<int> destroyed{0};
        std::thread::id destroyer;
        // The object starts with one reference, and three more retains make four, one for each
        // worker. The main thread keeps none and must not touch the object once the workers run.
        auto* object = new CountedThreadShared(&destroyed, &destroyer);
        // Each worker owns one reference, which it gives back last.
        for (int i = 1; i < threads; ++i)
            object->retain();

        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        std::vector<std::thread::id> ids;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < rounds; ++i) {
                    // The worker's own reference keeps the count above zero here, so no release
                    // inside this loop can be the last one.
                    object->retain();
                    object->release();
                }
                object->release();
            });
            // The id is taken before the join, since a joined std::thread no longer has one.
            ids.push_back(workers.back().get_id());
        }
        go.store(true);
        for (auto& worker : workers)
            worker.join();

        // Fewer would mean a lost release, more a double destruction.
        EXPECT_EQ(destroyed.load(), 1);
        bool byAWorker = false;
        for (auto id : ids)
            byAWorker = byAWorker || id == destroyer;
        // The last release destroys the object on the thread that made it, so the id must be that
        // of a worker.
        EXPECT_TRUE(byAWorker);
    }
}

TEST(BlockPool, ThreadsNeverShareABlock)
{
    constexpr int threads = 4;
    constexpr int rounds = 5000;
    constexpr size_t blockSize = 72;
    // At most 16 free blocks are kept, while four threads can hold up to 32 at a time, so blocks
    // also have to come from and go back to the heap.
    FBlockPool pool(16, blockSize);
    std::atomic<bool> go{false};
    std::atomic<int> clashes{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            void* held[8];
            for (int i = 0; i < rounds; ++i) {
                // Between 1 and 8 blocks, shifted by the thread number so that the threads are out
                // of step: thread 3 in round 6 takes 1 + 9 % 8 = 2.
                const int n = 1 + (i + t) % 8;
                for (int k = 0; k < n; ++k) {
                    held[k] = pool.allocate();
                    // All blocks are marked before any is checked, which leaves time for another
                    // thread to overwrite one it was wrongly given.
                    std::memset(held[k], t, blockSize);
                }
                for (int k = 0; k < n; ++k) {
                    const auto* bytes = static_cast<const unsigned char*>(held[k]);
                    for (size_t b = 0; b < blockSize; ++b) {
                        if (bytes[b] != t) {
                            clashes.fetch_add(1);
                            // One damaged block counts as one clash, however many bytes differ.
                            break;
                        }
                    }
                    pool.free(held[k]);
                }
            }
        });
    }
    go.store(true);
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(clashes.load(), 0);
    // The maximum holds for the whole pool, however the blocks spread over the threads.
    EXPECT_LE(pool.getFreeCount(), 16);
}

TEST(BlockPool, BlocksFreedOnOneThreadServeAnotherAndOutliveTheirThreads)
{
    // Producers allocate and hand blocks to consumers, which free them, so blocks cross
    // from the consumers' caches to the producers' through the shared list; each round's
    // threads end and new ones take over their caches.
    constexpr size_t blockSize = 40;
    constexpr int32_t kept = 100;
    constexpr int perProducer = 3000;
    FBlockPool pool(kept, blockSize);
    for (int round = 0; round < 3; ++round) {
        FLockedQueue handed;
        std::atomic<int> produced{0};
        std::atomic<int> consumed{0};
        std::atomic<int> clashes{0};
        std::vector<std::thread> threads;
        for (int p = 0; p < 2; ++p) {
            threads.emplace_back([&, p] {
                for (int i = 0; i < perProducer; ++i) {
                    auto* block = static_cast<unsigned char*>(pool.allocate());
                    // The mark is written before the push, because from then on the block belongs
                    // to whichever consumer pops it.
                    std::memset(block, 1 + p, blockSize);
                    handed.push(block);
                    produced.fetch_add(1);
                }
            });
        }
        for (int c = 0; c < 2; ++c) {
            threads.emplace_back([&] {
                // An empty queue does not end a consumer, as producers may still be working; only
                // the shared total of 6000 does.
                while (consumed.load() < 2 * perProducer) {
                    auto* block = static_cast<unsigned char*>(handed.pop());
                    if (!block) {
                        std::this_thread::yield();
                        continue;
                    }
                    // The consumer does not know which producer filled the block, so it compares
                    // the bytes with the first one instead of an expected mark.
                    for (size_t b = 1; b < blockSize; ++b) {
                        if (block[b] != block[0]) {
                            clashes.fetch_add(1);
                            break;
                        }
                    }
                    pool.free(block);
                    // Counted after the free, so a full count means that every block has been
                    // given back.
                    consumed.fetch_add(1);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(clashes.load(), 0);
        EXPECT_EQ(consumed.load(), 2 * perProducer);
        EXPECT_LE(pool.getFreeCount(), kept);
    }
    // The blocks kept in the caches of ended threads go back with the pool (LeakSanitizer).
}

// Two threads take from one reserve and free back into it at once: no block is handed to
// both.
TEST(BlockPool, TwoThreadsTakingFromOneReserveNeverShareABlock)
{
    constexpr int32_t kCapacity = 16;
    // With no ordinary free blocks kept, the test rests on the reserve of 16, which is filled
    // before the threads start.
    FBlockPool pool(0, sizeof(uint64_t), kCapacity);
    ASSERT_EQ(pool.reserve(kCapacity), kCapacity);
    std::atomic<int32_t> shared{0};
    std::atomic<bool> go{false};
    auto work = [&](uint64_t mark) {
        while (!go.load(std::memory_order_acquire)) {
        }
        for (int32_t k = 0; k < 20000; ++k) {
            // Null means that the reserve is empty at this moment; the round is skipped rather
            // than falling back to the heap.
            auto* block = static_cast<uint64_t*>(pool.allocateReserved());
            if (!block)
                continue;
            *block = mark;
            // The volatile reads keep the compiler from assuming the value just written, and
            // repeating them widens the window in which the other thread's mark could appear.
            for (int32_t spin = 0; spin < 8; ++spin) {
                if (*static_cast<volatile uint64_t*>(block) != mark)
                    shared.fetch_add(1, std::memory_order_relaxed);
            }
            pool.free(block);
        }
    };
    std::thread one(work, uint64_t(1));
    std::thread two(work, uint64_t(2));
    go.store(true, std::memory_order_release);
    one.join();
    two.join();
    EXPECT_EQ(shared.load(), 0);
    // A block freed just as another thread takes one may go to the heap instead (the next
    // free refills the reserve); the reserve never holds more than it may, and tops up.
    EXPECT_LE(pool.getReservedCount(), kCapacity);
    EXPECT_EQ(pool.reserve(kCapacity), kCapacity);
}

TEST(LockedQueue, EveryPushedPointerIsPoppedOnceAndEachProducersInOrder)
{
    constexpr int producers = 3;
    constexpr int perProducer = 5000;
    // Only the addresses matter; the values are never used.
    static int items[producers][perProducer];
    FLockedQueue queue;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                if (!queue.push(&items[p][i]))
                    refused.fetch_add(1);
            }
        });
    }
    int next[producers] = {};
    int received = 0;
    bool ordered = true;
    // Refused pushes count towards the total, otherwise one refusal would keep this loop waiting
    // forever.
    while (received + refused.load() < producers * perProducer) {
        // isEmpty is read without the lock while the producers push.
        void* pointer = queue.isEmpty() ? nullptr : queue.pop();
        if (!pointer) {
            std::this_thread::yield();
            continue;
        }
        const auto* item = static_cast<int*>(pointer);
        const auto offset = item - &items[0][0];
        // The rows lie one after another, so the distance from the first item gives both numbers:
        // &items[1][2] is 5002 items in, hence producer 1, item 2.
        const int p = static_cast<int>(offset / perProducer);
        const int i = static_cast<int>(offset % perProducer);
        // Pointers of different producers may interleave freely, but each producer's own must
        // arrive as 0, 1, 2 and so on; a lost or repeated one breaks the sequence too.
        ordered = ordered && i == next[p];
        next[p] = i + 1;
        ++received;
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.pop(), nullptr);
}

}} // namespace
} // namespace lumetra
