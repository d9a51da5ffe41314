/*
 * Checks that the virtual clock and the server's event queue can be used from several threads at
 * once. The first test has four threads advance one clock and looks for lost ticks. The second has
 * four threads post events while the test's own thread takes them, and checks that none is lost
 * and that each thread's order is kept.
 */
#include "platform/ui/TickClock.h"
#include "platform/ui/UiTestHost.h"

#include <chrono>
#include <set>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lumetra::ui {
namespace { namespace LUMETRA_UNIT {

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
    // The start of 100 plus 4 times 1000 single ticks; a lost update would leave less.
    EXPECT_EQ(clock.ticks(), 4100u);
    clock.sleepUntil(4000); // in the past: no change
    EXPECT_EQ(clock.ticks(), 4100u);
}

TEST(ThreadsTest, EventsPostedFromOtherThreadsAllArriveInTheirThreadsOrder)
{
    UiTestHost host;
    WindowServer& s = host.server();
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing it while the
    // threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&s, t] {
            for (int i = 0; i < kEach; ++i) {
                // The message holds the thread number above the low 16 bits and the event's index
                // in them: event 5 of thread 2 is 0x20005.
                s.postEvent(keyDown, uintptr_t(t) << 16 | uintptr_t(i));
                // True for i of 0, 50, 100, 150 and 200, hence the five high-level events per
                // thread expected below.
                if (i % 50 == 0)
                    s.postAppleEvent(AppleEvent{kCoreEventClass, kAEOpenDocuments, {std::to_string(t)}});
            }
        });
    std::vector<int> next(kThreads, 0);
    int received = 0, highLevel = 0;
    // A real-time limit, so that a lost event fails the counts at the end instead of looping for
    // ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((received < kThreads * kEach || highLevel < kThreads * 5) && std::chrono::steady_clock::now() < deadline) {
        EventRecord e;
        if (!s.waitNextEvent(keyDownMask | highLevelEventMask, e, 2))
            continue;
        if (e.what == kHighLevelEvent) {
            EXPECT_EQ(s.processAppleEvent(e), errAEEventNotHandled);
            ++highLevel;
            continue;
        }
        const int t = int(e.message >> 16), i = int(e.message & 0xFFFF);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(i, next[size_t(t)]); // each thread's events keep their order
        next[size_t(t)] = i + 1;
        ++received;
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(received, kThreads * kEach);
    EXPECT_EQ(highLevel, kThreads * 5);
}

}} // namespace
} // namespace lumetra::ui
