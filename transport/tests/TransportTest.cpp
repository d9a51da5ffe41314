#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "transport/TClock.h"
#include "transport/TGTransport.h"
#include "transport/TRefClock.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <sstream>
#include <vector>
#include "transport/TTempoMap.h"
#include "transport/tests/TestMaps.h"
#include "transport/TTimer.h"
#include "transport/tests/TransportTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Calls = std::vector<std::string>;

class PunchRecorder : public TPunchListener {
public:
    void punchIn(double seconds) override { calls.push_back("in " + std::to_string(seconds)); }
    void punchOut(double seconds) override { calls.push_back("out " + std::to_string(seconds)); }
    Calls calls;
};

// A client that leaves the transport from inside the call that reaches it.
class LeavingClient : public RecordingClient {
public:
    explicit LeavingClient(TTransport& transport) : transport_(transport) {}
    bool stop() override
    {
        RecordingClient::stop();
        transport_.removeClient(this);
        return true;
    }

private:
    TTransport& transport_;
};

TEST(TransportBroadcast, AClientLeavingDuringABroadcastSkipsNoOther)
{
    TTransport transport;
    RecordingClient before;
    LeavingClient leaving(transport);
    RecordingClient after;
    for (TTransportClient* client : {static_cast<TTransportClient*>(&before), static_cast<TTransportClient*>(&leaving),
                                     static_cast<TTransportClient*>(&after)})
        transport.addClient(client);
    transport.stop();
    EXPECT_EQ(before.calls, (Calls{"stop"}));
    EXPECT_EQ(leaving.calls, (Calls{"stop"}));
    EXPECT_EQ(after.calls, (Calls{"stop"}));
    EXPECT_EQ(transport.getClientCount(), 2);
    transport.stop();
    EXPECT_EQ(leaving.calls, (Calls{"stop"}));
    EXPECT_EQ(after.calls, (Calls{"stop", "stop"}));
    transport.removeClient(&before);
    transport.removeClient(&after);
}

TEST(TransportInstance, AReplacedTransportTakesItsDependentsAlong)
{
    struct Hearer : CmObject {
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
        std::vector<int32_t> hints;
    };
    Hearer hearer;
    TGTransport* old = &TGTransport::instance();
    old->addDependent(&hearer);
    TGTransport::resetForTesting();
    EXPECT_EQ(hearer.hints, std::vector<int32_t>{2}) << "told that the transport goes";
    // The pairs went with it, whatever the next object at its address is.
    EXPECT_EQ(FDependencies::getTable().countDependents(old), 0);
    EXPECT_EQ(FDependencies::getTable().countDependents(&TGTransport::instance()), 0);
    TGTransport::resetForTesting();
    EXPECT_EQ(hearer.hints.size(), 1u);
}

TEST_F(TransportFixture, LeadTimeFollowsTheLargestLatency)
{
    struct Case {
        double latency;
        double lead;
    };
    const Case cases[] = {{0.3, 0.4}, {0.05, 0.2}, {0.1, 0.2}, {0.11, 0.21}};
    for (const Case& c : cases) {
        RecordingClient slow(c.latency);
        transport().addClient(&slow);
        transport().start();
        EXPECT_DOUBLE_EQ(transport().getLeadTime(), c.lead) << c.latency;
        transport().removeClient(&slow);
    }
    transport().stop();
    EXPECT_DOUBLE_EQ(transport().getLeadTime(), 0.2); // no client but the recorder
    // Starting the clock takes the latency alone.
    RecordingClient slow(0.3);
    transport().addClient(&slow);
    transport().stopClock();
    ASSERT_TRUE(transport().startClock());
    EXPECT_DOUBLE_EQ(transport().getLeadTime(), 0.3);
    transport().removeClient(&slow);
}

TEST_F(TransportFixture, StartWhileStoppedLocatesFirst)
{
    // Stopped at 12.5 s: a stop while starting leaves the position.
    transport().locate(seconds(12.5));
    transport().tick();
    transport().start();
    transport().tick();
    transport().stop();
    transport().tick();
    ASSERT_EQ(transport().getPlayState(), TGTransport::kStopped);
    client.calls.clear();

    RecordingClient slow(0.3);
    transport().addClient(&slow);
    transport().start();
    double clockAtStart = transport().getClockTime();
    transport().tick();
    EXPECT_EQ(client.calls, (Calls{"prepareLocate 12.5", "locate 12.5", "locateDone", "start"}));
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStarting);
    EXPECT_DOUBLE_EQ(transport().getRefClock()->getClockOrigin(), clockAtStart + 0.4);
    EXPECT_EQ(transport().getRefClock()->getTimeOrigin(), 12.5);

    // Playback begins one lead time later.
    clock.advanceSeconds(0.38);
    transport().tick();
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStarting);
    clock.advanceSeconds(0.03);
    transport().tick();
    EXPECT_EQ(transport().getPlayState(), TGTransport::kRunning);
    EXPECT_NEAR(transport().getPositionSeconds(), 12.52, 1e-9);
    transport().removeClient(&slow);
}

// A record's start and punch-in asked together of a stopped transport that is not located:
// the punch-in comes after the locate and the start, so the take is not punched out at once.
TEST_F(TransportFixture, APunchInAskedWithTheStartOfAStoppedTransportFollowsItsLocate)
{
    startAt(3.0);
    transport().stop();
    transport().tick();
    ASSERT_EQ(transport().getPlayState(), TGTransport::kStopped);
    PunchRecorder punches;
    transport().addPunchListener(&punches);
    transport().start();
    transport().recordStart();
    transport().tick();
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStarting);
    EXPECT_TRUE(transport().isPunchedIn());
    ASSERT_EQ(punches.calls.size(), 1u);
    EXPECT_EQ(punches.calls[0].rfind("in ", 0), 0u);
    transport().removePunchListener(&punches);
}

// A client that moves a start by `shift` seconds (onto a line of its own).
class AligningClient : public RecordingClient {
public:
    explicit AligningClient(double shift) : shift_(shift) {}
    double alignStart(double clockSeconds) override { return clockSeconds + shift_; }

private:
    double shift_;
};

// A start from rest is heard where the latest client's line puts it, never earlier than the
// lead asks for, and playback begins there.
TEST_F(TransportFixture, AStartGoesWhereTheLatestClientAlignsItButNeverEarlier)
{
    struct Case {
        const char* name;
        std::vector<double> shifts;
        double expected; // past the lead
    } cases[] = {
        {"no client moves it", {0.0}, 0.0},
        {"one moves it later", {0.05}, 0.05},
        {"one would move it earlier", {-0.1}, 0.0},
        {"the latest of two", {0.02, 0.07}, 0.07},
        {"the latest of two, in the other order", {0.07, 0.02}, 0.07},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::unique_ptr<AligningClient>> aligning;
        for (double shift : k.shifts) {
            aligning.push_back(std::make_unique<AligningClient>(shift));
            transport().addClient(aligning.back().get());
        }
        transport().locate(seconds(2.0));
        transport().tick();
        transport().start();
        const double lead = transport().getLeadTime();
        const double clockAtStart = transport().getClockTime();
        transport().tick();
        EXPECT_NEAR(transport().getRefClock()->getClockOrigin(), clockAtStart + lead + k.expected, 1e-9);
        EXPECT_EQ(transport().getRefClock()->getTimeOrigin(), 2.0);
        clock.advanceSeconds(lead + k.expected - 0.01);
        transport().tick();
        EXPECT_EQ(transport().getPlayState(), TGTransport::kStarting);
        clock.advanceSeconds(0.02);
        transport().tick();
        EXPECT_EQ(transport().getPlayState(), TGTransport::kRunning);
        transport().stop();
        transport().tick();
        for (const auto& each : aligning)
            transport().removeClient(each.get());
    }
}

TEST_F(TransportFixture, OnlyTheLastQueuedLocateRuns)
{
    transport().locate(seconds(1.0));
    transport().locate(seconds(2.0));
    transport().locate(seconds(3.0));
    EXPECT_TRUE(transport().isBusy());
    transport().tick();
    EXPECT_FALSE(transport().isBusy());
    EXPECT_EQ(client.calls, (Calls{"prepareLocate 3", "locate 3", "locateDone"}));
    EXPECT_EQ(transport().getPositionSeconds(), 3.0);
    EXPECT_EQ(transport().getRequestedPosition().getValue(), 3.0);
    EXPECT_EQ(transport().getPendingCommand(), TGTransport::kPendingLocate);

    // Located there already: no client hears of it; relocate goes through.
    client.calls.clear();
    transport().locate(seconds(3.0));
    transport().tick();
    EXPECT_TRUE(client.calls.empty());
    transport().relocate(seconds(3.0));
    transport().tick();
    EXPECT_EQ(client.calls, (Calls{"prepareLocate 3", "locate 3", "locateDone"}));
}

// What re-cues the clients in place (the audio deck after its channels changed) while a locate
// is still queued, while a start waits or its lead runs, and while the transport stands or
// rolls: the transport ends where it was to be, and a start pressed still starts from there.
TEST_F(TransportFixture, ARelocateInPlaceGoesWhereTheTransportIsToBeAndKeepsAStartPressed)
{
    struct Case {
        const char* name;
        std::function<void()> before; // from located at 0 s, nothing queued
        double at;                    // where the transport ends
        int32_t state;                // once the lead has run out
    } cases[] = {
        {"a locate queued", [&] { transport().locate(seconds(1.0)); }, 1.0, TGTransport::kLocated},
        {"two locates queued", [&] { transport().locate(seconds(1.0)), transport().locate(seconds(2.5)); }, 2.5,
         TGTransport::kLocated},
        {"standing", [] {}, 0.0, TGTransport::kLocated},
        {"a locate, then a start queued", [&] { transport().locate(seconds(1.0)), transport().start(); }, 1.0,
         TGTransport::kRunning},
        {"a start queued", [&] { transport().start(); }, 0.0, TGTransport::kRunning},
        {"in a start's lead",
         [&] {
             transport().start();
             transport().tick();
             ASSERT_EQ(transport().getPlayState(), TGTransport::kStarting);
         },
         0.0, TGTransport::kRunning},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        transport().stop();
        transport().relocate(seconds(0.0));
        transport().tick();
        ASSERT_EQ(transport().getPlayState(), TGTransport::kLocated);
        client.calls.clear();
        k.before();
        EXPECT_EQ(transport().getTargetSeconds(), k.at);
        transport().relocateInPlace();
        transport().tick();
        // Cued there afresh, even where it stood located already.
        std::ostringstream located;
        located << "locate " << k.at;
        EXPECT_NE(std::find(client.calls.begin(), client.calls.end(), located.str()), client.calls.end());
        EXPECT_EQ(transport().getPositionSeconds(), k.at);
        clock.advanceSeconds(transport().getLeadTime() + 0.001);
        transport().tick();
        EXPECT_EQ(transport().getPlayState(), k.state);
        if (k.state == TGTransport::kRunning)
            EXPECT_NEAR(transport().getPositionSeconds(), k.at + TGTransport::kStep, 1e-9);
    }

    // Rolling, it stops where it stands: whoever re-cues a rolling transport starts it again.
    transport().relocate(seconds(3.0));
    transport().tick();
    transport().start();
    transport().tick();
    run(transport().getLeadTime() + 0.2);
    ASSERT_EQ(transport().getPlayState(), TGTransport::kRunning);
    const double rolled = transport().getPositionSeconds();
    transport().relocateInPlace();
    transport().tick();
    EXPECT_EQ(transport().getPlayState(), TGTransport::kLocated);
    EXPECT_EQ(transport().getPositionSeconds(), rolled);
}

TEST_F(TransportFixture, CycleWrapsAndThePlayTimeGoesOn)
{
    transport().setLocators(seconds(4.0), seconds(8.0));
    ASSERT_TRUE(transport().setCycleOn(true));
    transport().tick();
    startAt(7.99);
    client.calls.clear();
    // The first step passes the right locator.
    EXPECT_NEAR(transport().getPositionSeconds(), 4.01, 1e-9);
    EXPECT_NEAR(transport().getPlayTimeSeconds(), 8.01, 1e-9);
    EXPECT_EQ(transport().getCycleCount(), 1);
    run(8.0);
    EXPECT_EQ(std::count(client.calls.begin(), client.calls.end(), "cycleWrapped"), 2);
    EXPECT_EQ(transport().getCycleCount(), 3);
    EXPECT_GE(transport().getPositionSeconds(), 4.0);
    EXPECT_LT(transport().getPositionSeconds(), 8.0);
    EXPECT_NEAR(transport().getPlayTimeSeconds(), 16.01, 0.021);
    EXPECT_TRUE(transport().isInsideCycle());
    EXPECT_DOUBLE_EQ(transport().playTimeToCyclePosition(16.5), 4.5);
    // The musical position wraps with the position (120 bpm: 960 ticks a second).
    EXPECT_NEAR(transport().getPositionTicks(), transport().getPositionSeconds() * 960.0, 1e-6);
}

TEST_F(TransportFixture, SwitchingTheCycleOffEndsTheWrapping)
{
    transport().setLocators(seconds(4.0), seconds(8.0));
    transport().setCycleOn(true);
    transport().tick();
    startAt(7.0);
    transport().setCycleOn(false);
    EXPECT_FALSE(transport().isInsideCycle());
    run(2.0);
    EXPECT_GT(transport().getPositionSeconds(), 8.5);
    EXPECT_EQ(transport().getCycleCount(), 0);
}

TEST_F(TransportFixture, LocatorsKeepTheShortestCycle)
{
    struct Case {
        double left, right, storedLeft;
    };
    const Case cases[] = {
        {10.0, 10.1, 9.9}, {10.0, 10.2, 10.0}, {10.0, 10.199, 9.999}, {10.0, 10.0, 10.0}, {11.0, 10.0, 11.0},
    };
    for (const Case& c : cases) {
        transport().setLocators(seconds(c.left), seconds(c.right));
        EXPECT_NEAR(transport().getLeftLocator().getValue(), c.storedLeft, 1e-12) << c.left << " " << c.right;
        EXPECT_EQ(transport().getRightLocator().getValue(), c.right);
    }
    // Clients hear the locators as the caller gave them.
    EXPECT_EQ(client.calls.back(), "setLocators 11 10");
    // Switching the cycle on with the left locator after the right is refused.
    EXPECT_FALSE(transport().setCycleOn(true));
}

TEST_F(TransportFixture, InvertedLocatorsInsideTheCycleStop)
{
    transport().setLocators(seconds(4.0), seconds(8.0));
    transport().setCycleOn(true);
    transport().tick();
    startAt(5.0);
    client.calls.clear();
    transport().setLocators(seconds(9.0), seconds(6.0));
    EXPECT_FALSE(transport().isCycleOn());
    EXPECT_FALSE(transport().isInsideCycle());
    EXPECT_NE(transport().getPlayState(), TGTransport::kRunning);
    EXPECT_EQ(client.calls.front(), "stop");
}

TEST_F(TransportFixture, OneShotAutoStopThenLocate)
{
    startAt(15.0);
    transport().setAutoStopTime(20.0, true);
    client.calls.clear();
    run(4.9);
    EXPECT_EQ(transport().getPlayState(), TGTransport::kRunning);
    for (int i = 0; i < 20 && transport().getPlayState() == TGTransport::kRunning; ++i)
        run(0.02);
    ASSERT_EQ(transport().getPlayState(), TGTransport::kStopped);
    EXPECT_EQ(client.calls, (Calls{"stop"}));
    double stoppedAt = transport().getPositionSeconds();
    EXPECT_GT(stoppedAt, 20.0);
    EXPECT_LT(stoppedAt, 20.03);
    EXPECT_EQ(transport().getAutoStopTime(), -1.0);
    run(0.02);
    EXPECT_EQ(transport().getPlayState(), TGTransport::kLocated);
    EXPECT_EQ(client.calls.size(), 4u);
    EXPECT_EQ(client.calls[1].rfind("prepareLocate 20.0", 0), 0u);
    EXPECT_EQ(client.calls[3], "locateDone");
}

TEST_F(TransportFixture, PersistentAutoStopStopsEveryRun)
{
    transport().setAutoStopTime(20.0, false);
    startAt(19.5);
    run(0.6);
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStopped);
    run(0.1);
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStopped);
    EXPECT_EQ(transport().getAutoStopTime(), 20.0);
    startAt(19.0);
    run(1.1);
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStopped);
}

TEST_F(TransportFixture, TimedCallbackCadence)
{
    RecordingReceiver receiver;
    transport().locate(seconds(1.23));
    transport().tick();
    TTimedCallback* handle = transport().addTimedCallback(&receiver, 7, 0.5, true, false);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->nextDue.load(), 1.23);
    transport().relocate(seconds(1.23));
    transport().tick();
    EXPECT_EQ(handle->nextDue.load(), 1.0); // aligned: due at the next firing
    startAt(1.23);
    ASSERT_EQ(receiver.calls.size(), 1u); // the first step after the locate
    EXPECT_NEAR(receiver.calls[0].seconds, 1.25, 1e-9);
    run(3.0);
    ASSERT_GE(receiver.calls.size(), 6u);
    for (size_t i = 1; i < receiver.calls.size(); ++i) {
        double gap = receiver.calls[i].seconds - receiver.calls[i - 1].seconds;
        EXPECT_GE(gap, 0.5 - 1e-9);
        EXPECT_LT(gap, 0.52 + 1e-9);
        EXPECT_EQ(receiver.calls[i].id, 7);
    }
    // A restart makes it due at the next firing.
    size_t before = receiver.calls.size();
    transport().restartTimedCallback(handle, 10.0);
    run(0.02);
    EXPECT_EQ(receiver.calls.size(), before + 1);
    run(1.0);
    EXPECT_EQ(receiver.calls.size(), before + 1);
    EXPECT_TRUE(transport().removeTimedCallback(handle));
    EXPECT_FALSE(transport().removeTimedCallback(handle));
}

TEST_F(TransportFixture, ClockAndMusicalCallbacks)
{
    RecordingReceiver clockReceiver, musicalReceiver;
    ASSERT_NE(transport().addTimedCallback(&clockReceiver, 1, 0.1, true, true), nullptr);
    ASSERT_NE(transport().addTimedCallback(&musicalReceiver, 2, 480.0, false, false), nullptr);
    // Clock-based callbacks fire in every play state, with the clock time.
    run(0.5);
    EXPECT_GE(clockReceiver.calls.size(), 4u);
    EXPECT_NEAR(clockReceiver.calls.back().seconds, 100.5, 0.1);
    EXPECT_TRUE(musicalReceiver.calls.empty());
    startAt(0.0);
    run(1.0);
    // A quarter note (480 ticks) lasts 0.5 s at 120 bpm.
    ASSERT_GE(musicalReceiver.calls.size(), 2u);
    EXPECT_GE(musicalReceiver.calls[1].seconds - musicalReceiver.calls[0].seconds, 480.0 - 1e-6);
}

TEST_F(TransportFixture, PeriodsOfZeroOrBelowAreRefused)
{
    RecordingReceiver receiver;
    for (double period : {0.0, -0.5, std::nan(""), std::numeric_limits<double>::infinity()})
        for (bool clockBased : {false, true})
            EXPECT_EQ(transport().addTimedCallback(&receiver, 1, period, true, clockBased), nullptr) << period;
    EXPECT_NE(transport().addTimedCallback(&receiver, 1, 1e-9, true, false), nullptr);
    EXPECT_EQ(transport().addTimedCallback(nullptr, 1, 1.0, true, false), nullptr);
}

TEST_F(TransportFixture, ScheduledEventsFireOnceAndInOrder)
{
    RecordingReceiver receiver;
    transport().scheduleEvent(&receiver, 2, 1.1, true);
    transport().scheduleEvent(&receiver, 1, 1.1, false); // equal time: order of scheduling
    TScheduledEvent* cancelled = transport().scheduleEvent(&receiver, 3, 1.05, true);
    transport().scheduleEvent(&receiver, 4, 0.5, true); // before the start position
    EXPECT_TRUE(transport().cancelEvent(cancelled));
    EXPECT_FALSE(transport().cancelEvent(cancelled));
    startAt(1.0);
    run(0.5);
    ASSERT_EQ(receiver.calls.size(), 2u);
    EXPECT_EQ(receiver.calls[0].id, 2);
    EXPECT_EQ(receiver.calls[1].id, 1);
    EXPECT_EQ(receiver.calls[0].seconds, 1.1);
    // Stopping drops the one-shot events; the persistent one fires again after a locate.
    transport().stop();
    transport().tick();
    receiver.calls.clear();
    startAt(1.0);
    run(0.5);
    ASSERT_EQ(receiver.calls.size(), 1u);
    EXPECT_EQ(receiver.calls[0].id, 1);
}

TEST_F(TransportFixture, PunchEventsAndTheCycle)
{
    PunchRecorder punches;
    transport().addPunchListener(&punches);
    transport().setLocators(seconds(4.0), seconds(8.0));
    transport().setCycleOn(true);
    transport().setPunchInTime(seconds(5.0));
    transport().setPunchOutTime(seconds(6.0));
    transport().setPunchInOn(true);
    transport().setPunchOutOn(true);
    transport().tick();
    startAt(4.5);
    run(2.0);
    // Punched in at the event time; the punch-out event is ignored while cycling.
    EXPECT_EQ(punches.calls, (Calls{"in " + std::to_string(5.0)}));
    EXPECT_TRUE(transport().isPunchedIn());
    // Switching the cycle on or off is refused while punched in.
    EXPECT_FALSE(transport().setCycleOn(false));
    // A stop punches out at the play time.
    transport().stop();
    transport().tick();
    ASSERT_EQ(punches.calls.size(), 2u);
    EXPECT_EQ(punches.calls[1].rfind("out ", 0), 0u);
    EXPECT_FALSE(transport().isPunchedIn());

    // Outside the cycle the punch-out event punches out.
    punches.calls.clear();
    ASSERT_TRUE(transport().setCycleOn(false));
    transport().tick();
    startAt(4.5);
    run(2.0);
    EXPECT_EQ(punches.calls, (Calls{"in " + std::to_string(5.0), "out " + std::to_string(6.0)}));
    transport().removePunchListener(&punches);
}

TEST_F(TransportFixture, RecordCommandsPunchAtThePlayTime)
{
    PunchRecorder punches;
    transport().addPunchListener(&punches);
    startAt(2.0);
    transport().recordStart();
    transport().tick();
    EXPECT_TRUE(transport().isPunchedIn());
    transport().recordStop();
    transport().tick();
    EXPECT_FALSE(transport().isPunchedIn());
    EXPECT_EQ(punches.calls.size(), 2u);
    transport().removePunchListener(&punches);
}

TEST_F(TransportFixture, FrameRatesAndTimecodeDomains)
{
    transport().setTimecodeDomain(kDomain2997dfps);
    transport().setFrameRate(29.97f);
    EXPECT_EQ(transport().getTimecodeDomain(), kDomain2997dfps);
    transport().setFrameRate(24.0f);
    EXPECT_EQ(transport().getTimecodeDomain(), kDomain24fps);
    transport().setFrameRate(30.0f);
    EXPECT_EQ(transport().getTimecodeDomain(), kDomain24fps);
    struct Case {
        int32_t id;
        int32_t stored;
        float rate;
    };
    const Case cases[] = {{2, 2, 24.0f}, {3, 3, 25.0f}, {4, 4, 29.97f}, {5, 5, 30.0f}, {6, 6, 29.97f},
                          {7, 7, 30.0f}, {1, 5, 30.0f}, {8, 5, 30.0f}, {9, 5, 30.0f}, {-3, 5, 30.0f}};
    for (const Case& c : cases) {
        transport().setTimecodeDomain(c.id);
        EXPECT_EQ(transport().getTimecodeDomain(), c.stored) << c.id;
        EXPECT_EQ(transport().getFrameRate(), c.rate) << c.id;
    }
}

// An event that comes between two ticks belongs where the clock is, not where the last tick
// left the position (a live key stamped there would sound its echoes before itself).
TEST_F(TransportFixture, ThePresentPositionMovesOnWithTheClockBetweenTicks)
{
    transport().locate(seconds(2.0));
    transport().tick();
    clock.advanceSeconds(0.5);
    EXPECT_DOUBLE_EQ(transport().getPresentPositionTicks(), 1920.0) << "stopped: the last tick's";
    startAt(2.0);
    run(0.1);
    const double last = transport().getPositionTicks();
    // 120 bpm: 960 ticks a second; the tick steps its position up to a step (0.02 s) ahead.
    const double tickedAt = double(clock.nanoseconds()) / 1e9;
    for (double since : {0.0, 0.019, 0.021, 0.1}) {
        SCOPED_TRACE(since);
        clock.setSeconds(tickedAt + since);
        const double present = transport().getPresentPositionTicks();
        EXPECT_GE(present, last);
        EXPECT_GE(present, last + since * 960.0 - TGTransport::kStep * 960.0 - 1e-6);
        EXPECT_LE(present, last + since * 960.0 + 1e-6);
    }
    EXPECT_DOUBLE_EQ(transport().getPositionTicks(), last) << "no tick came";
}

TEST_F(TransportFixture, DisplayDomainMapsAndOffsets)
{
    transport().setDisplayDomain(kDomainMusical);
    EXPECT_TRUE(transport().getDisplayDomain().isMusical());
    EXPECT_TRUE(transport().isFollowMusical());
    transport().setSampleRate(48000.0f);
    transport().setDisplayDomain(kDomainSamples);
    EXPECT_EQ(transport().getDisplayDomain().getPeriod(), 1.0 / 48000.0);
    EXPECT_FALSE(transport().isFollowMusical());
    transport().setSampleRate(96000.0f);
    EXPECT_EQ(transport().getDisplayDomain().getPeriod(), 1.0 / 96000.0);

    // A new tempo map keeps the instants of the musical positions.
    transport().locate(seconds(2.0));
    transport().tick();
    EXPECT_DOUBLE_EQ(transport().getPositionTicks(), 1920.0);
    auto* slow = new test::TestTempoMap(60.0);
    transport().setTempoMap(slow);
    slow->release();
    EXPECT_DOUBLE_EQ(transport().getPositionTicks(), 960.0);
    EXPECT_EQ(transport().getMusicalDomain().getTempoMap(), slow);
    transport().setTempoMap(nullptr); // the default map again
    EXPECT_NE(transport().getTempoMap(), slow);
    EXPECT_DOUBLE_EQ(transport().secondsToTicks(1.0), 960.0);

    transport().setStartTime(seconds(3600.0));
    transport().setDisplayOffset(seconds(600.0));
    EXPECT_EQ(transport().getTimeOffset().getValue(), 3000.0);
}

TEST_F(TransportFixture, FollowingATempoChangeKeepsBarPositions)
{
    transport().setDisplayDomain(kDomainMusical);
    transport().setLocators(seconds(2.0), seconds(4.0)); // bars 2 and 3 at 120 bpm
    transport().setPunchInOn(true);
    transport().getTempoMap()->setRehearsalTempo(60.0f);
    transport().getTempoMap()->setRehearsalMode(true);
    transport().followTempoChange();
    EXPECT_DOUBLE_EQ(transport().getLeftLocator().getValue(), 4.0);
    EXPECT_DOUBLE_EQ(transport().getRightLocator().getValue(), 8.0);
    EXPECT_DOUBLE_EQ(transport().getPunchInTime().getValue(), 4.0);
    EXPECT_DOUBLE_EQ(transport().getPunchOutTime().getValue(), 8.0);
}

TEST_F(TransportFixture, DrivenFromOutside)
{
    RecordingReceiver receiver;
    transport().setState(TTransport::kDrivenFromOutside);
    // Requests run at once in the caller's thread; the tick does nothing.
    transport().locate(seconds(1.0));
    EXPECT_EQ(transport().getPlayState(), TGTransport::kLocated);
    EXPECT_FALSE(transport().isBusy());
    // The play time after ten steps, added up as the transport does.
    double tenSteps = 1.0;
    for (int i = 0; i < 10; ++i)
        tenSteps += 0.02;
    transport().scheduleEvent(&receiver, 5, 1.1, true);
    transport().scheduleEvent(&receiver, 6, tenSteps, true);
    transport().advanceTo(tenSteps);
    // Only events strictly before the play time fire.
    EXPECT_EQ(transport().getPlayTimeSeconds(), tenSteps);
    ASSERT_EQ(receiver.calls.size(), 1u);
    EXPECT_EQ(receiver.calls[0].id, 5);
    clock.advanceSeconds(1.0);
    transport().tick();
    EXPECT_NEAR(transport().getPlayTimeSeconds(), 1.2, 1e-9);
    EXPECT_EQ(transport().getCurrentTimeSeconds(), transport().getPlayTimeSeconds());
    EXPECT_EQ(transport().toClockSeconds(3.0), 3.0);
    // A synchronised locate does nothing in this state.
    EXPECT_TRUE(transport().syncLocate(5.0, seconds(2.0)));
    EXPECT_FALSE(transport().isBusy());
}

TEST_F(TransportFixture, SyncLocateMovesANegativeTimeToZero)
{
    transport().syncLocate(200.0, seconds(-1.5));
    EXPECT_EQ(transport().getRefClock()->getClockOrigin(), 201.5);
    EXPECT_EQ(transport().getRefClock()->getTimeOrigin(), 0.0);
    transport().tick();
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStarting);
    EXPECT_EQ(client.calls, (Calls{"prepareLocate 0", "locate 0", "locateDone", "start"}));
}

// A client that passes stops, locates and starts on to an outside master, as the JACK
// transport does: it marks the ones the follower asked for itself.
class MasterClient : public TTransportClient {
public:
    bool start() override { return note("start"); }
    bool stop() override { return note("stop"); }
    bool locate(const TTime& position) override
    {
        return note("locate " + std::to_string(int(position.convertInto(gSecondsDomain))));
    }
    void setLocators(const TTime&, const TTime&) override {}
    Calls calls;

private:
    bool note(const std::string& what)
    {
        calls.push_back(what + (gTransport().isFollowerRequest() ? " (follower)" : ""));
        return true;
    }
};

TEST_F(TransportFixture, AFollowersOwnStopsLocatesAndStartsAreMarkedAndTheProgramsAreNot)
{
    MasterClient master;
    transport().addClient(&master);
    // The follower cues and starts synced; before the tick runs that start it cues again
    // elsewhere (its master moved): the stop that now ends the start is its own too.
    transport().followerLocate(seconds(3.0));
    transport().tick();
    transport().syncLocate(200.0, seconds(3.0), true);
    transport().tick();
    ASSERT_EQ(transport().getPlayState(), TGTransport::kStarting);
    transport().followerLocate(seconds(1.0));
    transport().tick();
    EXPECT_EQ(transport().getPlayState(), TGTransport::kLocated);
    transport().followerStop(); // at rest: reaches no client
    transport().tick();
    EXPECT_EQ(master.calls, (Calls{"locate 3 (follower)", "start (follower)", "stop (follower)", "locate 1 (follower)"}));
    EXPECT_EQ(transport().stopRequests(), 0u) << "a follower's stop is no stop request";
    // The program's own: a start, a stop asked while it runs, a locate. A locate of the
    // program's queued after the follower's is the one that runs, and it is the program's.
    master.calls.clear();
    transport().start();
    transport().tick();
    transport().stop();
    transport().tick();
    transport().followerLocate(seconds(5.0));
    transport().locate(seconds(2.0));
    transport().tick();
    EXPECT_FALSE(transport().isFollowerRequest());
    EXPECT_EQ(master.calls, (Calls{"start", "stop", "locate 2"}));
    EXPECT_EQ(transport().stopRequests(), 1u);
    transport().removeClient(&master);
}

TEST_F(TransportFixture, UpdatePriorityReachesTheTimerAndChangesNothing)
{
    FMessage message("UpdatePriority");
    TTimer* timer = transport().getClock()->getTimer();
    ASSERT_NE(timer, nullptr);
    double interval = timer->getInterval();
    EXPECT_FALSE(transport().handleMessage(&message));
    EXPECT_TRUE(transport().getClock()->handleMessage(&message));
    EXPECT_EQ(timer->getInterval(), interval);
    EXPECT_TRUE(timer->isRunning());
}

TEST(RefClock, MapsBothWaysThroughItsOrigins)
{
    // (clock origin, time origin, rate, transport time, clock time)
    struct Case { double clockOrigin, timeOrigin, rate, transport, clock; };
    for (const Case& c : {Case{10.0, 2.0, 1.0, 5.0, 13.0}, Case{10.0, 2.0, 2.0, 3.0, 12.0},
                          Case{0.0, 0.0, 0.5, 4.0, 2.0}, Case{-3.0, 7.0, 4.0, 6.0, -7.0}}) {
        TRefClock clock(c.clockOrigin, c.timeOrigin, c.rate);
        EXPECT_EQ(clock.toClockTime(c.transport), c.clock) << c.rate;
        EXPECT_EQ(clock.toTransportTime(c.clock), c.transport) << c.rate;
    }
    // One transport second spans two clock seconds at rate 2.
    TRefClock doubled(10.0, 2.0, 2.0);
    EXPECT_EQ(doubled.toClockTime(2.0 + 1.0), 10.0 + 2.0);
}

// A clock line that moved this many seconds in all (the line's place, as a device's held
// frame line reports it).
std::atomic<double> gLineMoved{0.0};
double lineMoved() { return gLineMoved.load(); }

// Following a line, the map moves with it: a clock time taken on the line after it moved
// gives the transport time the same frame had before, and each write (a start, a rebase)
// is taken as it stands with the line where it is then. Taking up or leaving the line
// moves nothing.
TEST(RefClock, FollowingALineItsClockOriginMovesAsTheLineDoes)
{
    gLineMoved = 0.25;
    TRefClock clock(10.0, 2.0, 1.0);
    clock.followLine(&lineMoved);
    EXPECT_EQ(clock.getClockOrigin(), 10.0);
    // The frame heard at transport time 3 was at clock 11; the line now puts it 3 ms earlier.
    gLineMoved = 0.25 - 0.003;
    EXPECT_DOUBLE_EQ(clock.toTransportTime(11.0 - 0.003), 3.0);
    EXPECT_DOUBLE_EQ(clock.toClockTime(3.0), 11.0 - 0.003);
    // A start written now is where it is said to be, and moves on from there.
    clock.setOrigins(20.0, 5.0);
    EXPECT_EQ(clock.getClockOrigin(), 20.0);
    gLineMoved = 0.25 + 0.002;
    EXPECT_DOUBLE_EQ(clock.getClockOrigin(), 20.005);
    // A rebase from a reading before the line moved is refused (the map moved meanwhile); one
    // from a reading since keeps the time at its moment.
    const TRefClock::Snapshot seen = clock.getSnapshot();
    gLineMoved = 0.25 + 0.004;
    EXPECT_FALSE(clock.rebase(21.0, 1.5, seen));
    const TRefClock::Snapshot now = clock.getSnapshot();
    const double at = now.toTransportTime(21.0);
    ASSERT_TRUE(clock.rebase(21.0, 1.5, now));
    EXPECT_DOUBLE_EQ(clock.toTransportTime(21.0), at);
    // Left, the line moves it no more; the map stays where it stood.
    const double before = clock.toTransportTime(30.0);
    clock.followLine(nullptr);
    gLineMoved = -1.0;
    EXPECT_DOUBLE_EQ(clock.toTransportTime(30.0), before);
    // A copy is the map as it stands, on no line.
    clock.followLine(&lineMoved);
    const TRefClock copy(clock);
    gLineMoved = 2.0;
    EXPECT_DOUBLE_EQ(copy.toTransportTime(30.0), before);
    EXPECT_DOUBLE_EQ(clock.toTransportTime(30.0 + 3.0), before);
}

TEST(RefClock, RefusesARateThatCannotBeInvertedAndKeepsTheOldOne)
{
    TRefClock clock(10.0, 2.0, 2.0);
    for (double bad : {0.0, -0.0, -1.0, std::nan(""), double(INFINITY), -double(INFINITY)}) {
        EXPECT_FALSE(clock.setRate(bad)) << bad;
        EXPECT_EQ(clock.getRate(), 2.0) << bad;
    }
    EXPECT_TRUE(clock.setRate(1e-300));
    EXPECT_EQ(clock.getRate(), 1e-300);
    EXPECT_TRUE(std::isfinite(clock.toTransportTime(11.0)));
    // A construction with such a rate starts at 1.
    EXPECT_EQ(TRefClock(1.0, 2.0, 0.0).getRate(), 1.0);
    EXPECT_EQ(TRefClock(1.0, 2.0, double(INFINITY)).getRate(), 1.0);
}

TEST(RefClock, ARebaseKeepsTheTimeAtItsMomentAndYieldsToAnotherWriter)
{
    TRefClock clock(10.0, 2.0, 1.0);
    const TRefClock::Snapshot seen = clock.getSnapshot();
    ASSERT_TRUE(clock.rebase(14.0, 2.0, seen));
    const TRefClock::Snapshot moved = clock.getSnapshot();
    EXPECT_EQ(moved.clockOrigin, 14.0);
    EXPECT_EQ(moved.timeOrigin, 6.0);  // where the old map stood at 14
    EXPECT_EQ(moved.rate, 2.0);
    EXPECT_EQ(clock.toClockTime(7.0), 16.0);

    // Each value that another writer changed since the reading refuses it; so do a rate
    // that cannot be inverted and a moment that is no number.
    const std::vector<std::function<void(TRefClock&)>> writers = {
        [](TRefClock& c) { c.setClockOrigin(20.0); }, [](TRefClock& c) { c.setTimeOrigin(1.0); },
        [](TRefClock& c) { c.setRate(3.0); }};
    for (size_t i = 0; i < writers.size(); ++i) {
        TRefClock other(10.0, 2.0, 1.0);
        const TRefClock::Snapshot before = other.getSnapshot();
        writers[i](other);
        const TRefClock::Snapshot written = other.getSnapshot();
        EXPECT_FALSE(other.rebase(14.0, 2.0, before)) << i;
        const TRefClock::Snapshot after = other.getSnapshot();
        EXPECT_EQ(after.clockOrigin, written.clockOrigin) << i;
        EXPECT_EQ(after.timeOrigin, written.timeOrigin) << i;
        EXPECT_EQ(after.rate, written.rate) << i;
    }
    for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)})
        EXPECT_FALSE(clock.rebase(15.0, bad, moved)) << bad;
    EXPECT_FALSE(clock.rebase(std::nan(""), 1.0, moved));
    EXPECT_EQ(clock.getSnapshot().rate, 2.0);
}

TEST(RefClock, RoundTripsOverRandomRatesAndOrigins)
{
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    auto next = [&seed] { // xorshift: the same sequence on every run
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return double(seed >> 11) / double(1ull << 53);
    };
    for (int i = 0; i < 10000; ++i) {
        const double rate = std::exp((next() - 0.5) * 20.0); // 4.5e-5 .. 2.2e4
        TRefClock clock((next() - 0.5) * 1e5, (next() - 0.5) * 1e5, rate);
        const double t = (next() - 0.5) * 1e5;
        const double back = clock.toTransportTime(clock.toClockTime(t));
        const double scale = std::max({1.0, std::abs(t), std::abs(clock.getTimeOrigin()),
                                       std::abs(clock.getClockOrigin()) / rate});
        EXPECT_NEAR(back, t, scale * 1e-12) << "rate " << rate;
    }
}

TEST(RefClock, ClonesItsThreeValuesAndIsMadeByName)
{
    TRefClock clock(10.0, 2.0, 3.0);
    clock.setOrigins(4.0, 5.0);
    auto* copy = static_cast<TRefClock*>(clock.clone());
    EXPECT_EQ(copy->getClockOrigin(), 4.0);
    EXPECT_EQ(copy->getTimeOrigin(), 5.0);
    EXPECT_EQ(copy->getRate(), 3.0);
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->setClockOrigin(9.0); // its own values
    EXPECT_EQ(clock.getClockOrigin(), 4.0);
    copy->release();

    CmObject* made = FClassRegistry::getRegistry().createObject("TRefClock");
    ASSERT_NE(made, nullptr);
    auto* byName = static_cast<TRefClock*>(made);
    EXPECT_STREQ(made->getClassName(), "TRefClock");
    EXPECT_EQ(byName->getClockOrigin(), 0.0);
    EXPECT_EQ(byName->getTimeOrigin(), 0.0);
    EXPECT_EQ(byName->getRate(), 1.0);
    made->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class Dependent : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override { hints.push_back({sender, hint}); }
    std::vector<std::pair<CmObject*, int32_t>> hints;
};

TEST_F(TransportFixture, DependentsHearTickChangesDeferredAndSettingsAtOnce)
{
    Dependent dependent;
    transport().addDependent(&dependent);
    transport().locate(seconds(2.0));
    transport().tick();
    EXPECT_TRUE(dependent.hints.empty()); // deferred to the main thread's idle pass
    FDependencies::getTable().flushDeferred(&transport());
    ASSERT_EQ(dependent.hints.size(), 1u);
    EXPECT_EQ(dependent.hints[0].second, 1);
    transport().setDisplayDomain(kDomain25fps);
    EXPECT_EQ(dependent.hints.size(), 2u);
    transport().removeDependent(&dependent);
}

}} // namespace
} // namespace lumetra
