/*
 * Checks who may be inside the read-write lock together and who goes first when threads compete.
 * Readers share, a writer may take further write or read levels, and a queued writer holds back
 * new readers but not a thread that already reads. The tests set up an order by polling
 * getWaitingWriterCount() before they go on, then release levels one by one and look at atomics
 * set by the other threads. The last test runs both sides freely and looks for half-made changes.
 */
#include "foundation/threads/FRwLock.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::eventually;

TEST(FRwLock, ReadersShareTheLock)
{
    FRwLock lock;
    std::atomic<int> inside{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            lock.lockRead();
            // Never counted down, so a reader that polls after another one has left still sees 3.
            ++inside;
            // Only returns when all three hold the read side together.
            EXPECT_TRUE(eventually([&] { return inside.load() == 3; }));
            lock.unlockRead();
        });
    }
    for (auto& t : readers)
        t.join();
}

TEST(FRwLock, TheWriterReentersAndOthersWaitForItsLastLevel)
{
    FRwLock lock;
    lock.lockWrite();
    lock.lockWrite();
    // The thread now holds two write levels and a read level inside them. This call would block
    // for good if the lock did not know its own writer.
    lock.lockRead();

    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.lockRead();
        readerIn = true;
        lock.unlockRead();
    });
    lock.unlockRead();
    lock.unlockWrite();
    // Gives the reader many chances to get in too early. If it has not run yet the check below
    // still holds, so a correct lock cannot fail here by timing.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(readerIn.load()); // one write level is still held
    lock.unlockWrite();
    reader.join();
    EXPECT_TRUE(readerIn.load());
}

TEST(FRwLock, NestedReadPassesAWaitingWriter)
{
    FRwLock lock;
    lock.lockRead();
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.lockWrite();
        writerIn = true;
        lock.unlockWrite();
    });
    // The writer must be queued before the nested read, or that read would meet no waiting writer
    // and prove nothing.
    ASSERT_TRUE(eventually([&] { return lock.getWaitingWriterCount() == 1; }));
    lock.lockRead(); // would wait for the writer, which waits for this thread
    lock.unlockRead();
    EXPECT_FALSE(writerIn.load());
    lock.unlockRead();
    writer.join();
    EXPECT_TRUE(writerIn.load());
}

TEST(FRwLock, AWaitingWriterGoesBeforeNewReaders)
{
    FRwLock lock;
    lock.lockRead();
    std::atomic<bool> writerDone{false};
    std::atomic<bool> readerStarted{false};
    std::atomic<bool> readerSawWriterDone{false};
    std::thread writer([&] {
        lock.lockWrite();
        writerDone = true;
        lock.unlockWrite();
    });
    ASSERT_TRUE(eventually([&] { return lock.getWaitingWriterCount() == 1; }));
    std::thread reader([&] {
        readerStarted = true;
        lock.lockRead(); // waits behind the writer, whenever it gets here
        // The writer sets writerDone before its unlockWrite(), so a reader let in after it must
        // read true.
        readerSawWriterDone = writerDone.load();
        lock.unlockRead();
    });
    ASSERT_TRUE(eventually([&] { return readerStarted.load(); }));
    lock.unlockRead();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerSawWriterDone.load());
}

TEST(FRwLock, WritersExcludeReadersAndEachOther)
{
    FRwLock lock;
    // Two halves that writers change together; guarded by the lock, so ThreadSanitizer
    // reports any access the lock does not order.
    int64_t first = 0, second = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                lock.lockWrite();
                ++first;
                // A read level inside the write, taken while first is one ahead of second. If it
                // let other readers in, they would see the halves differ.
                lock.lockRead();
                ++second;
                lock.unlockRead();
                lock.unlockWrite();
            }
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                lock.lockRead();
                // A writer may queue between the two read levels; the second must pass it, or both
                // threads would wait for each other.
                lock.lockRead();
                if (first != second)
                    torn = true;
                lock.unlockRead();
                lock.unlockRead();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(torn.load());
    // Two writers of 3000 rounds each give 6000; a lost update would leave less.
    EXPECT_EQ(first, 6000);
    EXPECT_EQ(second, 6000);
}

}} // namespace
} // namespace lumetra
