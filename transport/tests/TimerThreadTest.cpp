#include "foundation/threads/FCondition.h"
#include "transport/TClock.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kGenerousMs = 20000;

// Counts calls from any thread and signals when the count reaches the goal.
class GoalCounter {
public:
    explicit GoalCounter(int goal) : goal_(goal) {}
    void count()
    {
        if (calls.fetch_add(1) + 1 == goal_)
            reached.signal();
    }
    std::atomic<int> calls{0};
    FCondition reached;

private:
    int goal_;
};

class CountingClock : public TClock, public GoalCounter {
public:
    CountingClock(double interval, int goal) : TClock(interval, false), GoalCounter(goal) {}
    void tick() override { count(); }
};

TEST(TimerThread, TicksUntilTheCountAndStopsCleanly)
{
    TMonotonicClock::install(nullptr);
    CountingClock clock(0.002, 5);
    ASSERT_TRUE(clock.start());
    ASSERT_NE(clock.getTimer(), nullptr);
    EXPECT_TRUE(clock.getTimer()->hasThread());
    ASSERT_TRUE(clock.reached.waitTimeout(kGenerousMs));

    // A new interval stops the thread and starts another, which ticks on.
    int before = clock.calls.load();
    clock.setInterval(0.001);
    EXPECT_TRUE(clock.getTimer()->hasThread());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (clock.calls.load() <= before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GT(clock.calls.load(), before);

    EXPECT_TRUE(clock.stop());
    EXPECT_FALSE(clock.getTimer()->hasThread());
    EXPECT_FALSE(clock.getTimer()->isRunning());
}

class SignallingReceiver : public TEventReceiver, public GoalCounter {
public:
    using GoalCounter::GoalCounter;
    void onEvent(int32_t, double) override { count(); }
};

TEST(TimerThread, TransportRunsOnTheTimerThread)
{
    TMonotonicClock::install(nullptr);
    TGTransport::resetForTesting();
    TGTransport& transport = gTransport();
    ASSERT_TRUE(transport.startClock());
    SignallingReceiver playing(3);
    ASSERT_NE(transport.addTimedCallback(&playing, 1, 0.02, true, false), nullptr);
    // Requests from this thread while the tick runs on the "Timer" thread.
    transport.locate(TTime(gSecondsDomain, 1.0));
    transport.start();
    ASSERT_TRUE(playing.reached.waitTimeout(kGenerousMs));
    EXPECT_GE(transport.getPlayTimeSeconds(), 1.0);
    transport.stop();
    transport.stopClock();
    EXPECT_EQ(transport.getClock(), nullptr);
    TGTransport::resetForTesting();
}

}} // namespace
} // namespace lumetra
