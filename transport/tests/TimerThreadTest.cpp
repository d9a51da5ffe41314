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
namespace {

constexpr int32_t kGenerousMs = 20000;

// Signals once its tick count reaches the goal.
class CountingClock : public TClock {
public:
    CountingClock(double interval, int goal) : TClock(interval, false), goal_(goal) {}
    void tick() override
    {
        if (ticks.fetch_add(1) + 1 == goal_)
            reached.signal();
    }
    std::atomic<int> ticks{0};
    FCondition reached;

private:
    int goal_;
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
    int before = clock.ticks.load();
    clock.setInterval(0.001);
    EXPECT_TRUE(clock.getTimer()->hasThread());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (clock.ticks.load() <= before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GT(clock.ticks.load(), before);

    EXPECT_TRUE(clock.stop());
    EXPECT_FALSE(clock.getTimer()->hasThread());
    EXPECT_FALSE(clock.getTimer()->isRunning());
}

class SignallingReceiver : public TEventReceiver {
public:
    explicit SignallingReceiver(int goal) : goal_(goal) {}
    void onEvent(int32_t, double) override
    {
        if (calls.fetch_add(1) + 1 == goal_)
            reached.signal();
    }
    std::atomic<int> calls{0};
    FCondition reached;

private:
    int goal_;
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

} // namespace
} // namespace lumetra
