#include "platform/ui/TickClock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lumetra::ui {
namespace {

TEST(ThreadsTest, VirtualClockIsReadAndAdvancedFromManyThreads)
{
    VirtualTickClock clock(100);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                clock.advance(1);
                (void)clock.ticks();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(clock.ticks(), 4100u);
    clock.sleepUntil(4000); // in the past: no change
    EXPECT_EQ(clock.ticks(), 4100u);
}

} // namespace
} // namespace lumetra::ui
