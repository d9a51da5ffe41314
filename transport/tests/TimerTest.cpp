/*
 * Checks the timer, the clocks it ticks, and their creation by class name. A timer passes its
 * ticks to one client clock while it runs, and a clock either makes its own timer on start or
 * borrows one that is attached. The ManualTime tests install a hand-set clock first, so time moves
 * when the test says so and no thread is started. The current timer is shared state: a new timer
 * takes that place and clears it when destroyed.
 */
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "transport/TClock.h"
#include "transport/TMonotonicClock.h"
#include "transport/TTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class CountingClock : public TClock {
public:
    using TClock::TClock;
    // Counts instead of working, so a test can tell exactly how many ticks got through.
    void tick() override { ++ticks; }
    int ticks = 0;
};

class ManualTime : public ::testing::Test {
protected:
    void SetUp() override { TMonotonicClock::install(&clock); }
    // The manual clock is a member of the fixture and dies with it, so its installed pointer has
    // to be taken out first.
    void TearDown() override { TMonotonicClock::install(nullptr); }
    TManualClock clock;
};

TEST(Timer, SleepIsTheIntegerPartOfTheInterval)
{
    // Milliseconds are cut off, not rounded: 0.0155 s is 15.5 ms and gives 15.
    EXPECT_EQ(TTimer::intervalMilliseconds(0.02), 20);
    EXPECT_EQ(TTimer::intervalMilliseconds(0.0155), 15);
    EXPECT_EQ(TTimer::intervalMilliseconds(0.0019), 1);
    // A zero or negative interval must not spin at real-time priority.
    EXPECT_EQ(TTimer::intervalMilliseconds(0.0), 1);
    EXPECT_EQ(TTimer::intervalMilliseconds(-1.0), 1);
}

TEST_F(ManualTime, StartStopAndTicks)
{
    CountingClock client(0.02, false);
    TTimer timer(&client, 0.02);
    // Constructing a timer is enough to make it the current one; it need not be started.
    EXPECT_EQ(TTimer::getCurrentTimer(), &timer);
    timer.tick();
    EXPECT_EQ(client.ticks, 0); // not running
    EXPECT_TRUE(timer.stop());  // stopping a stopped timer does nothing
    EXPECT_TRUE(timer.start());
    // Starting a running timer succeeds and changes nothing, just as stopping a stopped one does.
    EXPECT_TRUE(timer.start());
    EXPECT_FALSE(timer.hasThread()); // the test ticks on a manual clock
    timer.tick();
    EXPECT_EQ(client.ticks, 1);
    // The idle message ticks the current timer at once.
    FMessage idle(TTimer::kIdleMessage);
    EXPECT_TRUE(timer.handleMessage(&idle));
    EXPECT_EQ(client.ticks, 2);
    FMessage other("Other");
    // A message of another kind is also answered with true, so the return value does not tell
    // whether a tick took place; the unchanged count does.
    EXPECT_TRUE(timer.handleMessage(&other));
    EXPECT_EQ(client.ticks, 2);
    EXPECT_TRUE(timer.setIntervalSeconds(0.0155));
    // A new interval can be set while the timer runs and does not stop it.
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.getInterval(), 0.0155);
    EXPECT_FALSE(timer.setStamp(1.0));
    EXPECT_EQ(timer.getReserved(), 0.0);
    clock.setSeconds(12.5);
    EXPECT_EQ(timer.getSystemSeconds(), 12.5);
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.isRunning());
}

TEST_F(ManualTime, CurrentTimerIsClearedWhenDestroyed)
{
    {
        TTimer timer;
        EXPECT_EQ(TTimer::getCurrentTimer(), &timer);
    }
    EXPECT_EQ(TTimer::getCurrentTimer(), nullptr);
}

TEST_F(ManualTime, ClocksOwnOnlyTheTimersTheyMake)
{
    {
        CountingClock clock(0.05, false);
        // No timer is attached, so start makes one with the clock's interval and the clock as its
        // client.
        ASSERT_TRUE(clock.start());
        ASSERT_NE(clock.getTimer(), nullptr);
        EXPECT_TRUE(clock.ownsTimer());
        EXPECT_TRUE(clock.isRunning());
        EXPECT_EQ(clock.getTimer()->getInterval(), 0.05);
        EXPECT_EQ(clock.getTimer()->getClient(), &clock);
        clock.setInterval(0.03);
        // The clock passes a later interval on to its timer, so the two stay equal.
        EXPECT_EQ(clock.getTimer()->getInterval(), 0.03);
        clock.getTimer()->tick();
        EXPECT_EQ(clock.ticks, 1);
        EXPECT_TRUE(clock.stop());
        EXPECT_FALSE(clock.isRunning());
    } // the clock's own timer goes with it (the sanitizer sees a leak otherwise)
    // Declared outside the block so that it outlives the clock that borrows it.
    TTimer shared(nullptr, 0.02);
    {
        CountingClock clock(0.04, false);
        // Attaching makes the clock the timer's client and puts the clock's 0.04 over the timer's
        // own 0.02.
        ASSERT_TRUE(clock.attachTimer(&clock, &shared));
        EXPECT_FALSE(clock.ownsTimer());
        EXPECT_EQ(shared.getClient(), &clock);
        EXPECT_EQ(shared.getInterval(), 0.04);
        // Stopping the clock stops the borrowed timer too. This has to come before the clock goes,
        // since the timer lives on.
        clock.stop();
    }
    EXPECT_FALSE(shared.isRunning());
    EXPECT_EQ(TClock().getSystemSeconds(), 0.0);
}

TEST(Clock, IntervalTimeIsConvertedIntoSeconds)
{
    TClock clock;
    clock.setIntervalTime(TTime(kDomain25fps, 1.0, 1.0));
    EXPECT_DOUBLE_EQ(clock.getInterval(), 0.04);
    TTime out(kDomain25fps, 1.0, 0.0);
    // The domain of the argument decides the unit of the answer: 0.04 s is written back as 1 frame
    // at 25 fps.
    clock.getIntervalTime(out);
    EXPECT_DOUBLE_EQ(out.getValue(), 1.0);
    EXPECT_EQ(clock.getTickHandler(), &TClock::tick);
    EXPECT_FALSE(clock.query());
}

TEST(Clock, ChainIsOrderedByDescendingPriority)
{
    TClock head, first5, nine, second5, one;
    first5.setPriority(5);
    nine.setPriority(9);
    second5.setPriority(5);
    one.setPriority(1);
    for (TClock* clock : {&first5, &nine, &second5, &one})
        EXPECT_TRUE(head.insertByPriority(clock));
    std::vector<TClock*> order;
    for (TClock* member = head.getNext(); member; member = member->getNext())
        order.push_back(member);
    // A member goes behind those of equal priority, so first5 stays ahead of second5. The head
    // itself is not sorted.
    EXPECT_EQ(order, (std::vector<TClock*>{&nine, &first5, &second5, &one}));
    // The links run both ways, the first member's back to the head.
    EXPECT_EQ(nine.getPrevious(), &head);
    EXPECT_EQ(first5.getPrevious(), &nine);
    EXPECT_EQ(one.getPrevious(), &second5);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(TimerClasses, MadeByName)
{
    FClassRegistry& registry = FClassRegistry::getRegistry();
    CmObject* timer = registry.createObject("TTimer");
    ASSERT_NE(timer, nullptr);
    // The cast is unchecked and relies on the name given to the registry. A timer made this way
    // has the default interval of 0.02 s and no client.
    EXPECT_EQ(static_cast<TTimer*>(timer)->getInterval(), 0.02);
    EXPECT_EQ(static_cast<TTimer*>(timer)->getClient(), nullptr);
    delete timer;
    for (const char* name : {"TClock", "TGTransportClock", "TTime", "TRefClock",
                             "TTransport", "TGTransport"}) {
        CmObject* made = registry.createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isA(name));
        made->release();
    }
    // The result of findClass can be used directly because the loop has just made an object of
    // this class.
    EXPECT_TRUE(registry.findClass("TGTransportClock")->inheritsFrom("TClock"));
}

}} // namespace
} // namespace lumetra
