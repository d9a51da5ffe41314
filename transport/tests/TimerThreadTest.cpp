#include "foundation/threads/FCondition.h"
#include "transport/TClock.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

// A client with nothing due: every tick lets the timer rest an hour. Waking itself, its
// first tick wakes the timer before it asks for that rest.
class RestingClock : public TClock, public GoalCounter {
public:
    RestingClock(int goal, bool wakingItself = false)
        : TClock(0.001, false), GoalCounter(goal), wakingItself_(wakingItself)
    {
    }
    void tick() override
    {
        if (wakingItself_ && calls.load() == 0)
            getTimer()->wake();
        count();
        getTimer()->restFor(3600.0);
    }

private:
    bool wakingItself_;
};

TEST(TimerThread, ARestEndsOnAWakeAndOnTheStop)
{
    TMonotonicClock::install(nullptr);
    RestingClock clock(2);
    ASSERT_TRUE(clock.start());
    // The first tick comes after the interval; the second only after a wake.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (clock.calls.load() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(clock.calls.load(), 1);
    clock.getTimer()->wake();
    ASSERT_TRUE(clock.reached.waitTimeout(kGenerousMs));

    // Resting again: the stop ends the rest instead of waiting out the hour.
    auto stopped = std::async(std::launch::async, [&] { return clock.stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(kGenerousMs)), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    EXPECT_FALSE(clock.getTimer()->hasThread());
}

// A wake that comes while the tick runs, before the tick asks for its rest, still ends
// that rest: the tick after it is not lost.
TEST(TimerThread, AWakeDuringTheTickEndsTheRestAfterIt)
{
    TMonotonicClock::install(nullptr);
    RestingClock clock(2, true);
    ASSERT_TRUE(clock.start());
    ASSERT_TRUE(clock.reached.waitTimeout(kGenerousMs));
    EXPECT_TRUE(clock.stop());
}

TEST(TimerThread, AStoppedTransportStartsFromItsRest)
{
    TMonotonicClock::install(nullptr);
    TGTransport::resetForTesting();
    TGTransport& transport = gTransport();
    ASSERT_TRUE(transport.startClock());
    // Stopped, with only a clock callback of an hour: the timer rests, yet the callback made
    // due at once fires again, and the start plays.
    SignallingReceiver clockPass(2);
    TTimedCallback* slow = transport.addTimedCallback(&clockPass, 2, 3600.0, true, true);
    ASSERT_NE(slow, nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (clockPass.calls.load() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(clockPass.calls.load(), 1);
    transport.restartTimedCallback(slow, 3600.0);
    ASSERT_TRUE(clockPass.reached.waitTimeout(kGenerousMs));
    SignallingReceiver playing(3);
    ASSERT_NE(transport.addTimedCallback(&playing, 1, 0.02, true, false), nullptr);
    transport.start();
    ASSERT_TRUE(playing.reached.waitTimeout(kGenerousMs));
    transport.stop();
    transport.stopClock();
    TGTransport::resetForTesting();
}

}} // namespace
} // namespace lumetra
