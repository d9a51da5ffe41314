/*
 * Several threads retain and release one object at once, to show that the count loses no update
 * and that the destructor runs once, on a thread that gave up a reference. The destructor reports
 * to variables of the test, which are read after all workers have joined. Repeated trials give a
 * race more chances to appear.
 */
#include "foundation/object/FShared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra {
namespace {

class CountedThreadShared : public FThreadShared {
public:
    CountedThreadShared(std::atomic<int>* destroyed, std::thread::id* destroyer)
        : destroyed_(destroyed), destroyer_(destroyer)
    {
    }
    ~CountedThreadShared() override
    {
        *destroyer_ = std::this_thread::get_id();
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
        // Needs no atomic: the destructor writes it, and the test reads it only after joining the
        // workers.
        std::thread::id destroyer;
        // One reference from creation and three retained make four, one for each worker.
        auto* object = new CountedThreadShared(&destroyed, &destroyer);
        // Each worker owns one reference, which it gives back last.
        for (int i = 1; i < threads; ++i)
            object->retain();

        // Holds the workers back until all have been started, so that their loops overlap.
        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        std::vector<std::thread::id> ids;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                // The worker's own reference keeps the object alive throughout the loop. After the
                // final release below, it must not touch the object again.
                for (int i = 0; i < rounds; ++i) {
                    object->retain();
                    object->release();
                }
                object->release();
            });
            // Taken before the join, since a joined thread no longer reports its id.
            ids.push_back(workers.back().get_id());
        }
        go.store(true);
        for (auto& worker : workers)
            worker.join();

        EXPECT_EQ(destroyed.load(), 1);
        bool byAWorker = false;
        for (auto id : ids)
            byAWorker = byAWorker || id == destroyer;
        EXPECT_TRUE(byAWorker);
    }
}

} // namespace
} // namespace lumetra
