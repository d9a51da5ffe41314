// The reference clock read on other threads while one sets its values: every reading is
// one publication, never the origins of one start with the rate of another.

#include "foundation/threads/FCondition.h"
#include "transport/TRefClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kGenerousMs = 60000;

// Origins publication k holds (k, 2k); the rate is one of three; a torn reading breaks
// the relation or shows a rate nobody set.
bool isOnePublication(const TRefClock::Snapshot& values)
{
    const bool knownRate = values.rate == 1.0 || values.rate == 1.5 || values.rate == 3.0;
    return knownRate && values.timeOrigin == 2.0 * values.clockOrigin;
}

TEST(RefClockThreads, ReadersNeverSeeTwoPublicationsMixed)
{
    constexpr int kReaders = 3;
    constexpr int kPublications = 20000;
    TRefClock clock(0.0, 0.0, 1.0);
    std::atomic<bool> done{false};
    std::atomic<int> readersRunning{0};
    std::atomic<int> torn{0};
    std::atomic<int64_t> readings{0};
    FCondition allRunning;

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            if (readersRunning.fetch_add(1) + 1 == kReaders)
                allRunning.signal();
            double last = 0.0;
            do { // at least one reading each, however the threads are scheduled
                const TRefClock::Snapshot values = clock.getSnapshot();
                if (!isOnePublication(values) || values.clockOrigin < last)
                    torn.fetch_add(1);
                last = values.clockOrigin;
                // The map of one reading uses that reading's values.
                if (values.toClockTime(values.timeOrigin) != values.clockOrigin)
                    torn.fetch_add(1);
                readings.fetch_add(1, std::memory_order_relaxed);
            } while (!done.load(std::memory_order_acquire));
        });
    }
    ASSERT_TRUE(allRunning.waitTimeout(kGenerousMs));

    // Two writers, as on the main thread and the timer thread: the origins of each start
    // move together, the rate follows on its own.
    std::thread rateWriter([&] {
        for (int k = 0; k < kPublications; ++k)
            clock.setRate(k % 2 ? 1.5 : 3.0);
    });
    for (int k = 1; k <= kPublications; ++k)
        clock.setOrigins(k, 2.0 * k);
    rateWriter.join();
    done.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(readings.load(), kReaders);
    // Both writers' last values are there.
    const TRefClock::Snapshot last = clock.getSnapshot();
    EXPECT_EQ(last.clockOrigin, double(kPublications));
    EXPECT_EQ(last.timeOrigin, 2.0 * kPublications);
    EXPECT_EQ(last.rate, 1.5);
}

// A follower rebasing the map on one thread while starts set its origins on another: a
// start is never undone, and every rebase that went through kept the time where it stood.
// Start k puts the transport at k x 1e9 s, far from any other start's times, so that the
// start a map comes from is its time origin rounded to 1e9 however often it was rebased.
TEST(RefClockThreads, ARebaseNeverUndoesAStartMadeSinceItsReading)
{
    constexpr int kStarts = 20000;
    constexpr double kApart = 1e9;
    TRefClock clock(0.0, 0.0, 1.0);
    std::atomic<bool> done{false};
    std::atomic<int> jumped{0};
    std::thread follower([&] {
        double moment = 0.0;
        do {
            const TRefClock::Snapshot seen = clock.getSnapshot();
            moment += 1e-3;
            const double at = seen.toTransportTime(moment);
            if (clock.rebase(moment, seen.rate == 1.0 ? 1.25 : 1.0, seen)) {
                // Nobody wrote between the reading and the rebase: the time at the moment holds.
                const TRefClock::Snapshot now = clock.getSnapshot();
                if (now.clockOrigin == moment && std::abs(now.timeOrigin - at) > 1e-6)
                    jumped.fetch_add(1);
            }
        } while (!done.load(std::memory_order_acquire));
    });
    int undone = 0;
    auto start = [&](const TRefClock& c) { return std::lround(c.getSnapshot().timeOrigin / kApart); };
    for (int k = 1; k <= kStarts; ++k) {
        undone += start(clock) != k - 1;
        clock.setOrigins(1e6 + k, k * kApart);
    }
    done.store(true, std::memory_order_release);
    follower.join();
    undone += start(clock) != kStarts;
    EXPECT_EQ(undone, 0);
    EXPECT_EQ(jumped.load(), 0);
}

}} // namespace
} // namespace lumetra
