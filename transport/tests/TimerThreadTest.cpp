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

// A clock callback that parks itself at each firing while the transport is stopped (unless
// told not to, when it keeps the timer ticking).
class ParkingReceiver : public TEventReceiver {
public:
    void onEvent(int32_t, double) override
    {
        firings.fetch_add(1);
        if (parking && gTransport().parkTimedCallback(handle.load()))
            parks.fetch_add(1);
        fired.signal();
    }
    bool parking = true;
    std::atomic<TTimedCallback*> handle{nullptr};
    std::atomic<int> firings{0};
    std::atomic<int> parks{0};
    FCondition fired;
};

double secondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Whether `done` held once within the bound: the state it reads may move on at once (a
// ticking timer's busy flag), so the answer is the look that ended the wait, not a second one.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Stopped with nothing due, the timer thread sleeps (up to a second between ticks) and the
// clock time reads the clock; a woken callback and a request end that sleep, well before
// the second is over; a start brings a parked callback back.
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

// Sees on the timer thread the start and the punch-in, and the clock time each found: what
// one tick takes finds the clock time of that tick's beginning.
class StartAndPunch : public TTransportClient, public TPunchListener {
public:
    bool start() override
    {
        startClock.store(gTransport().getClockTime());
        starts.fetch_add(1);
        return true;
    }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}
    void punchIn(double seconds) override
    {
        punchClock.store(gTransport().getClockTime());
        punchAt.store(seconds);
        punches.fetch_add(1);
    }
    void punchOut(double) override {}
    std::atomic<int> starts{0};
    std::atomic<int> punches{0};
    std::atomic<double> startClock{-1.0};
    std::atomic<double> punchClock{-2.0};
    std::atomic<double> punchAt{-1.0};
};

// Waits until the timer thread ticked `ticks` times: each tick leaves its own clock time.
bool waitForTicks(TGTransport& transport, int ticks)
{
    double last = transport.isResting() ? -1.0 : transport.getClockTime();
    int seen = 0;
    return waitFor([&] {
        if (!transport.isResting() && transport.getClockTime() != last) {
            last = transport.getClockTime();
            ++seen;
        }
        return seen >= ticks;
    });
}

// The requests of one action, queued in a request group, wait for the group's close however
// many ticks come meanwhile, and then one tick takes them all: a record's start and its
// punch-in find the same tick, the punch at the located position, whether the start woke a
// resting timer (which ticks at once) or the timer was ticking anyway.
TEST(TimerThread, TheRequestsOfOneGroupRunInOneTick)
{
    const struct {
        const char* what;
        bool rests;
    } cases[] = {{"a resting timer", true}, {"a ticking timer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMonotonicClock::install(nullptr);
        TGTransport::resetForTesting();
        TGTransport& transport = gTransport();
        ASSERT_TRUE(transport.startClock());
        ParkingReceiver receiver;
        receiver.parking = c.rests;
        TTimedCallback* handle = transport.addTimedCallback(&receiver, 1, 0.02, true, true);
        ASSERT_NE(handle, nullptr);
        receiver.handle.store(handle);
        transport.locate(TTime(gSecondsDomain, 2.0));
        ASSERT_TRUE(waitFor([&] {
            return transport.getPlayState() == TGTransport::kLocated && !transport.isBusy() &&
                   transport.isResting() == c.rests;
        }));
        StartAndPunch seen;
        transport.addClient(&seen);
        transport.addPunchListener(&seen);
        {
            const TGTransport::RequestGroup oneAction(transport);
            transport.start();
            // Held between the two requests for ticks enough to take the start alone.
            ASSERT_TRUE(waitForTicks(transport, 3));
            EXPECT_EQ(transport.getPlayState(), TGTransport::kLocated) << "a tick took the start out of its group";
            EXPECT_EQ(seen.starts.load(), 0);
            transport.recordStart();
        }
        ASSERT_TRUE(waitFor([&] { return seen.punches.load() == 1; }));
        EXPECT_EQ(seen.starts.load(), 1);
        EXPECT_EQ(seen.startClock.load(), seen.punchClock.load()) << "the start and the punch-in ran in two ticks";
        EXPECT_EQ(seen.punchAt.load(), 2.0);

        transport.stop();
        ASSERT_TRUE(waitFor([&] { return transport.getPlayState() == TGTransport::kStopped; }));
        EXPECT_TRUE(transport.removePunchListener(&seen));
        EXPECT_TRUE(transport.removeClient(&seen));
        EXPECT_TRUE(transport.removeTimedCallback(handle));
        transport.stopClock();
        TGTransport::resetForTesting();
    }
}

}} // namespace
} // namespace lumetra
