#include "engine/bsio/SyncPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Every record written keeps devicePosition == 2 * time and songPosition == 3 * time, so a
// reader that mixed two updates, or a writer that changed a record it had not claimed,
// breaks the relation.
TEST(SyncPointTest, ReadersAndBothWritersSeeOnlyWholeRecords)
{
    SharedSyncPoint shared;
    std::atomic<bool> done{false};
    std::atomic<int64_t> realTimeUpdates{0};

    std::thread application([&] {
        for (int32_t k = 1; k <= 20000; ++k)
            shared.update([k](SyncPoint& p) {
                p.time = k;
                p.devicePosition = 2.0 * k;
                p.songPosition = 3.0 * k;
            });
        done.store(true);
    });
    // The real-time side corrects one word from the others, as a position jump does.
    std::thread realTime([&] {
        while (!done.load())
            if (shared.tryUpdate([](SyncPoint& p) { p.devicePosition = 2.0 * p.time; }))
                realTimeUpdates.fetch_add(1);
    });

    int64_t reads = 0;
    while (!done.load() || reads < 1000) {
        const SyncPoint p = shared.read();
        ASSERT_EQ(p.devicePosition, 2.0 * p.time);
        ASSERT_EQ(p.songPosition, 3.0 * p.time);
        ++reads;
    }
    application.join();
    realTime.join();
    const SyncPoint last = shared.read();
    EXPECT_EQ(last.time, 20000.0);
    EXPECT_EQ(last.devicePosition, 40000.0);
    EXPECT_EQ(last.songPosition, 60000.0);
}

TEST(SyncPointTest, AClaimedRecordRefusesASecondWriter)
{
    SharedSyncPoint shared;
    bool inner = true;
    EXPECT_TRUE(shared.tryUpdate([&](SyncPoint& p) {
        p.time = 1;
        inner = shared.tryUpdate([](SyncPoint& q) { q.time = 2; });
    }));
    EXPECT_FALSE(inner);
    EXPECT_EQ(shared.read().time, 1.0);
}

}} // namespace
} // namespace lumetra
