#include "foundation/threads/FCondition.h"
#include "transport/TClock.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

// A clock callback that parks itself at each firing while the transport is stopped.
class ParkingReceiver : public TEventReceiver {
public:
    void onEvent(int32_t, double) override
    {
        firings.fetch_add(1);
        if (gTransport().parkTimedCallback(handle.load()))
            parks.fetch_add(1);
        fired.signal();
    }
    std::atomic<TTimedCallback*> handle{nullptr};
    std::atomic<int> firings{0};
    std::atomic<int> parks{0};
    FCondition fired;
};

double secondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Stopped with nothing due, the timer thread sleeps (up to a second between ticks) and the
// clock time reads the clock; a woken callback and a request end that sleep, the tick
// coming one interval later as it would have while ticking, well before the second is
// over; a start brings a parked callback back.
TEST(TimerThread, AStoppedTransportRestsUntilWokenOrAsked)
{
    TMonotonicClock::install(nullptr);
    TGTransport::resetForTesting();
    TGTransport& transport = gTransport();
    ASSERT_TRUE(transport.startClock());
    ParkingReceiver receiver;
    TTimedCallback* handle = transport.addTimedCallback(&receiver, 1, 0.02, true, true);
    ASSERT_NE(handle, nullptr);
    receiver.handle.store(handle);
    ASSERT_TRUE(waitFor([&] { return receiver.parks.load() == 1 && transport.isResting(); }));

    // The clock time of a resting transport is the clock's now, not that of the last tick.
    const double before = static_cast<double>(TMonotonicClock::current().nanoseconds()) / 1e9;
    EXPECT_GE(transport.getClockTime(), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(receiver.firings.load(), 1); // parked: no firing however long it rests

    auto woken = std::chrono::steady_clock::now();
    transport.wakeTimedCallback(handle);
    ASSERT_TRUE(waitFor([&] { return receiver.firings.load() == 2; }));
    EXPECT_LT(secondsSince(woken), TGTransport::kMaximumRest / 2);
    ASSERT_TRUE(waitFor([&] { return receiver.parks.load() == 2 && transport.isResting(); }));

    // A start is a request: it runs at once, and the parked callback fires on the
    // transport's clock again, without parking while the transport runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto asked = std::chrono::steady_clock::now();
    transport.start();
    // Not at once, though: one interval later, so that requests made with it (a record's
    // punch-in) run in the same tick.
    const bool ranAtOnce = transport.getPlayState() >= TGTransport::kStarting;
    if (secondsSince(asked) < TGTransport::kStep / 2) {
        EXPECT_FALSE(ranAtOnce);
    }
    ASSERT_TRUE(waitFor([&] { return transport.getPlayState() >= TGTransport::kStarting; }));
    EXPECT_LT(secondsSince(asked), TGTransport::kMaximumRest / 2);
    EXPECT_FALSE(transport.isResting());
    ASSERT_TRUE(waitFor([&] { return receiver.firings.load() >= 5; }));
    EXPECT_EQ(receiver.parks.load(), 2);

    // Stopped again, it parks and rests again.
    transport.stop();
    ASSERT_TRUE(waitFor([&] { return receiver.parks.load() == 3 && transport.isResting(); }));
    EXPECT_TRUE(transport.removeTimedCallback(handle));
    transport.stopClock();
    EXPECT_FALSE(transport.isResting());
    TGTransport::resetForTesting();
}

}} // namespace
} // namespace lumetra
