// The transport device driving the real transport on a manual clock: every pass ticks the
// transport, delivers its notifications and runs the device's idle pass, as the
// application's loop does. Fake metronome, timecode, clock and machine-control devices
// record the messages they get.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/midi/TMetronome.h"
#include "devices/transport/TransportDevice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MControllerHooks.h"
#include "model/PMarkerDevice.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Names = std::vector<std::string>;

// Records the names of the messages it knows; answers "IsPrecountActive" as told.
class FakeDevice : public CmObject {
public:
    // Matches the message by name against the list and records it in arrival order. An unlisted
    // message returns false and leaves no trace, so the exact lists the tests compare against hold
    // listed names alone.
    bool handleMessage(FMessage* message) override
    {
        // A message the device sends under a name missing here goes unnoticed by the expectations.
        // Add the name before testing for a new message, and expect the existing exact lists to
        // grow with it.
        static const char* const kKnown[] = {"CountIn",         "CountInStop",    "IsPrecountActive", "WillRecord",
                                             "Activate",        "Deactivate",     "SyncActivate",     "SyncDeactivate",
                                             "TransportActivate", "TransportDeactivate", "ClockActivate",
                                             "ClockDeactivate", "Locate"};
        for (const char* name : kKnown) {
            if (!message->is(name))
                continue;
            received.emplace_back(name);
            // The answer travels back inside the same message: 1 leads the device to send CountIn
            // next, -1 leads it to send WillRecord, as the count-in test shows.
            if (message->is("IsPrecountActive"))
                message->setInt("Result", precount ? 1 : -1);
            // The time is converted to seconds during the call, so no pointer into the message is
            // kept. A Locate without a TTime still counts as received but adds nothing to located.
            if (message->is("Locate"))
                if (auto* time = dynamic_cast<TTime*>(message->getObject("Time")))
                    located.push_back(time->convertInto(gSecondsDomain));
            return true;
        }
        return false;
    }
    // Swapping with an empty list hands out the names and clears the record in one step, so each
    // expectation covers just the messages since the previous take. The located list is left as it
    // is.
    Names take()
    {
        Names names;
        names.swap(received);
        return names;
    }
    // The answer to give for IsPrecountActive; the test sets it before pressing Record.
    bool precount = false;
    Names received;
    // Positions in seconds, one for each Locate that carried a time. They pile up over the whole
    // test, so tests compare sizes taken before and after a step.
    std::vector<double> located;
};

// Stands in for the keyboard: the present and the last modifiers give the same bits, so it makes
// no difference which of the two is asked for. The test changes bits while the object stays
// installed.
class HeldModifiers : public PModifierSource {
public:
    uint32_t getModifiers() override { return bits; }
    uint32_t getLastModifiers() override { return bits; }
    uint32_t bits = 0;
};

// Counts both setup hooks in one number: the metronome hook adds 1 and the sync hook adds 10, so
// 11 means each opened once. It lives outside the test because the lambdas that count capture
// nothing.
int gSetupsOpened = 0;

// Gives each test a new device on a clock standing at 100 s. Time moves only when a test calls
// pass or a helper built on it, so positions can be worked out exactly from the steps taken.
class TransportScenario : public ::testing::Test {
protected:
    // The clock goes in before the transport is reset and the device made, so what they read is
    // the test's time. The device comes last, on defaults and a transport with nothing left over
    // from an earlier test.
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        FDefaultPool::resetForTesting();
        TGTransport::resetForTesting();
        // In the order the tests use them: return to the start on stop, take punch-in off on stop,
        // stop after the automatic punch-out. The settings are static and outlive the device, so
        // TearDown puts the same three back.
        TransportDevice::setPreferencesForTesting(false, true, false);
        device = new TransportDevice;
        ASSERT_TRUE(device->activatePorts());
        // A pass of zero seconds delivers what activation queued, so that the test body begins
        // with no notice pending.
        pass();
    }
    void TearDown() override
    {
        // A test's held keys are a local of its body and already destroyed here, so the pointer is
        // cleared before the device is touched again.
        PModifierSource::set(nullptr);
        MModelServices::instance().openSyncSetup = nullptr;
        MModelServices::instance().openMetronomeSetup = nullptr;
        // The device lets go of the transport before it is released, and the transport is reset
        // only after that. The clock is a member of the fixture and is uninstalled last, since the
        // steps before it may still read the time.
        device->deactivatePorts(false);
        device->release();
        TransportDevice::setPreferencesForTesting(false, true, false);
        TGTransport::resetForTesting();
        FDefaultPool::resetForTesting();
        TMonotonicClock::install(nullptr);
    }

    static TGTransport& transport() { return gTransport(); }
    static TTime at(double value) { return TTime(gSecondsDomain, value); }
    static double secondsOf(const TTime& time) { return time.convertInto(gSecondsDomain); }
    // What the panel shows, which can differ from the device's own position and from the
    // transport's: during the hold after a typed 30 s this gives 30 while the transport still
    // stands at 0.
    double shown() const { return secondsOf(device->getDisplayedPositionTime()); }
    UValue& value(int32_t tag)
    {
        // The query result is cast without a type or null check, so the tag must be one the device
        // has a value for. Callers that cast on to TTimeValue also need a tag whose value holds a
        // time.
        return *reinterpret_cast<UValue*>(device->queryParameter(PDeviceNode::kQueryValue, tag, nullptr));
    }

    // One pass of the application's loop after `step` seconds.
    void pass(double step = 0.0)
    {
        // The order matters: the clock moves first so that the tick sees the new time, the tick's
        // notices are delivered next, and the device's idle pass then works from an up-to-date
        // transport. Other orders would leave the panel a pass behind.
        clock.advanceSeconds(step);
        transport().tick();
        FDependencies::getTable().flushDeferred(nullptr);
        FMessage idle{uint32_t(1000)};
        // A failed assertion returns from this helper alone; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(device->handleMessage(&idle));
    }
    void run(double duration)
    {
        // The small tolerance absorbs rounding in the repeated sum: 0.1 s is meant to be 5 passes
        // and 1.0 s to be 50, and a sum a hair below the end would otherwise add one more. A
        // duration between steps rounds up to a whole pass.
        for (double done = 0.0; done < duration - 1e-9; done += 0.02)
            pass(0.02);
    }
    // Presses start and runs until the transport plays.
    void play()
    {
        // Starting takes several passes, because the transport goes through kStarting before
        // kRunning.
        device->start();
        // At most 50 passes of 0.02 s, one second of clock time, so a transport that does not
        // start fails the assertions below instead of looping for ever.
        for (int i = 0; i < 50 && transport().getPlayState() != TGTransport::kRunning; ++i)
            pass(0.02);
        ASSERT_TRUE(device->isRunning());
        ASSERT_EQ(transport().getPlayState(), TGTransport::kRunning);
    }
    // Sends a named command as a menu or key would and returns the device's answer: 1 when the
    // command is taken, 0 when it is not.
    int32_t command(uint32_t id, const char* name, int32_t key = 0)
    {
        auto* action = new GAction(TransportDevice::kCommandCategory, name);
        // The attribute is what marks the action as coming from a key. Without it the command
        // counts as chosen from a menu, which matters for the wind commands.
        if (key)
            action->addIntAttribute("KeyCommand", key);
        FMessage message(id);
        // The test does not release the action it made; it is given to the message with 1, while a
        // value that stays the device's own is passed with 0 further down.
        message.setObject("Action", action, 1);
        return offerMessage(device, &message);
    }

    TManualClock clock;
    TransportDevice* device = nullptr;
};

// Follows the three meanings of Stop in turn: while playing it halts on the spot, when halted it
// goes back to the start position, and once there it changes nothing.
TEST_F(TransportScenario, StartPlaysFromThePositionAndStopReturnsToWherePlaybackStarted)
{
    EXPECT_TRUE(device->locate(at(10.0)));
    // A locate reaches the transport with the next tick, so the transport's position can be
    // checked only after a pass.
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 10.0);
    EXPECT_DOUBLE_EQ(shown(), 10.0);
    play();
    EXPECT_EQ(value(TransportDevice::kStartTag).getValue(), 1);
    EXPECT_EQ(value(TransportDevice::kStopTag).getValue(), 0);
    EXPECT_DOUBLE_EQ(secondsOf(device->getStartPosition()), 10.0);
    run(1.0);
    // While playing, the panel copies the transport's position in the idle pass, so after a
    // complete pass the two agree to within rounding.
    EXPECT_NEAR(shown(), transport().getPositionSeconds(), 1e-9);
    EXPECT_GT(shown(), 10.5);

    // Stop while playing stays where playback is.
    device->stop();
    pass();
    const double stoppedAt = transport().getPositionSeconds();
    EXPECT_FALSE(device->isRunning());
    EXPECT_GT(stoppedAt, 10.5);
    // The device's own position may lag the transport by about one pass; 0.03 s leaves room for
    // one step of 0.02 s.
    EXPECT_NEAR(secondsOf(device->getPositionTime()), stoppedAt, 0.03);
    EXPECT_EQ(value(TransportDevice::kStopTag).getValue(), 1);
    EXPECT_EQ(value(TransportDevice::kStartTag).getValue(), 0);

    // Stop again: back to where playback started; once more: nothing.
    device->stop();
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 10.0);
    EXPECT_DOUBLE_EQ(shown(), 10.0);
    device->stop();
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 10.0);
}

// Activates a device that is already active and playing. The position must survive: half a second
// from 10 s gives about 10.5 s, and a restarted clock would show up as a position near 0.
TEST_F(TransportScenario, ActivatedAgainWhilePlayingTheTransportStopsWhereItPlayed)
{
    device->locate(at(10.0));
    pass();
    play();
    run(0.5);
    // Activation switches sync off, which stops playback; the clock is not started again,
    // which would put the transport at 0.
    const double before = transport().getPositionSeconds();
    ASSERT_TRUE(device->activatePorts());
    run(0.1);
    EXPECT_FALSE(device->isRunning());
    EXPECT_NEAR(transport().getPositionSeconds(), before, 0.05);
    EXPECT_GT(transport().getPositionSeconds(), 10.3);
}

// Covers two ways back to the start position: one Stop with the preference on, and the Restart
// command with it off.
TEST_F(TransportScenario, ReturnToStartOnStopAndRestart)
{
    TransportDevice::setPreferencesForTesting(true, true, false);
    device->locate(at(4.0));
    pass();
    play();
    run(0.5);
    device->stop();
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 4.0);

    // "Restart" while playing: stop, back to the start position, play again.
    TransportDevice::setPreferencesForTesting(false, true, false);
    play();
    run(0.6);
    // Being past 4.3 s here is what gives the later check below 4.3 s its meaning: the position
    // can be small again only if Restart really went back.
    ASSERT_GT(transport().getPositionSeconds(), 4.3);
    EXPECT_EQ(command(kActionPerform, "Restart"), 1);
    pass();
    // Stopped and back at the start within the pass, it is starting again from there.
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStarting);
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 4.0);
    for (int i = 0; i < 50 && transport().getPlayState() != TGTransport::kRunning; ++i)
        pass(0.02);
    EXPECT_TRUE(device->isRunning());
    EXPECT_LT(transport().getPositionSeconds(), 4.3);
    EXPECT_GE(transport().getPositionSeconds(), 4.0);
}

// Winding is reckoned from clock time, four seconds for each second passed, and moves the shown
// position first; the transport follows once the wind is released.
TEST_F(TransportScenario, RewindWindsFourTimesTheClockAndStopsItselfAtZero)
{
    device->locate(at(1.0));
    pass();
    value(TransportDevice::kRewindTag).changeValue(1);
    EXPECT_TRUE(device->isRewinding());
    pass(0.1);
    // 0.1 s of clock time winds back 0.4 s, from 1.0 to 0.6.
    EXPECT_NEAR(shown(), 1.0 - 0.4, 1e-9);
    // A negative result is first shown as 0, the next pass releases rewind.
    pass(0.2);
    EXPECT_DOUBLE_EQ(shown(), 0.0);
    EXPECT_TRUE(device->isRewinding());
    // 0.2 s more would wind 0.8 s, from 0.6 to -0.2, which was cut to 0 in the pass before. This
    // pass moves no time; it finds the position at 0 and lets the button go, and the one after it
    // brings the transport there.
    pass();
    EXPECT_FALSE(device->isRewinding());
    EXPECT_EQ(value(TransportDevice::kRewindTag).getValue(), 0);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(secondsOf(device->getPositionTime()), 0.0);
}

TEST_F(TransportScenario, ReleasingAWindWhilePlayingRelocatesThereAndPlaysOn)
{
    device->locate(at(10.0));
    pass();
    play();
    value(TransportDevice::kForwardTag).changeValue(1);
    EXPECT_TRUE(device->isForwarding());
    EXPECT_EQ(value(TransportDevice::kRewindTag).getValue(), 0);
    // Read after the button press with no pass between, so it is the exact place the wind counts
    // from: half a second of clock then gives 2.0 s more.
    const double from = shown();
    pass(0.5);
    EXPECT_NEAR(shown(), from + 2.0, 1e-9);
    value(TransportDevice::kForwardTag).changeValue(0);
    EXPECT_FALSE(device->isForwarding());
    pass();
    // Releasing the wind relocates a playing transport, which therefore has to start again and is
    // seen in kStarting before it runs.
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStarting);
    for (int i = 0; i < 50 && transport().getPlayState() != TGTransport::kRunning; ++i)
        pass(0.02);
    EXPECT_EQ(transport().getPlayState(), TGTransport::kRunning);
    // The wide tolerance covers what plays between the restart and this check; the bound below it
    // rules out a return to where the wind began.
    EXPECT_NEAR(transport().getPositionSeconds(), from + 2.0, 0.5);
    EXPECT_GT(transport().getPositionSeconds(), from + 1.9);
}

// Reaches the project end at 5 s once by winding and once by playing. Either way the movement must
// end there by itself.
TEST_F(TransportScenario, PlayingOrWindingToTheProjectEndStopsThere)
{
    device->setMaxTime(at(5.0));
    device->locate(at(4.0));
    pass();
    value(TransportDevice::kForwardTag).changeValue(1);
    // Four times 0.5 s would reach 6.0 from 4.0, so the position is cut to 5.0. Unlike rewind at
    // zero, forward lets its button go in the same pass.
    pass(0.5);
    EXPECT_DOUBLE_EQ(shown(), 5.0);
    EXPECT_FALSE(device->isForwarding());
    EXPECT_EQ(value(TransportDevice::kForwardTag).getValue(), 0);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 5.0);

    device->locate(at(4.5));
    pass();
    play();
    // Playing from 4.5 s for a full second would end near 5.5 s, so the end at 5.0 s is crossed
    // well within the run.
    run(1.0);
    EXPECT_FALSE(device->isRunning());
    EXPECT_NE(transport().getPlayState(), TGTransport::kRunning);
    EXPECT_NEAR(transport().getPositionSeconds(), 5.0, 0.05);
    // Standing at the end, the stop does not bounce back to where playback started.
    run(0.2);
    EXPECT_NEAR(transport().getPositionSeconds(), 5.0, 0.05);
}

// A typed position is shown at once, but the transport moves only when the hold runs out, so
// someone still typing does not make it jump at every entry.
TEST_F(TransportScenario, ATypedPositionIsFollowedTwoSecondsLaterAndTypingAgainRestartsTheHold)
{
    auto& displayed = static_cast<TTimeValue&>(value(TransportDevice::kDisplayTimeTag));
    displayed.setTimeAndNotify(at(30.0));
    // The clock stands at 100 s, so a hold of two seconds ends at 102.
    EXPECT_DOUBLE_EQ(device->getDisplayHoldUntil(), 102.0);
    run(1.0);
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 0.0);
    displayed.setTimeAndNotify(at(40.0));
    // The second entry came at 101 s and moved the end of the hold to 103. The clock is now at
    // 102.98, past the first end but before the second, so the transport must still be at 0.
    run(1.98);
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(shown(), 40.0);
    run(0.1);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 40.0);
    // Zero means that no hold is pending.
    EXPECT_DOUBLE_EQ(device->getDisplayHoldUntil(), 0.0);

    // setDisplayedPosition holds the same way; Start during a hold plays from there.
    device->setDisplayedPosition(at(7.0));
    play();
    EXPECT_DOUBLE_EQ(secondsOf(device->getStartPosition()), 7.0);
    EXPECT_DOUBLE_EQ(device->getDisplayHoldUntil(), 0.0);
}

// The start position and the place where playback begins are separate: recording is to start at 10
// s, so with a pre-roll of 2 s the transport is sent to 8 s and punches in when it gets to 10.
TEST_F(TransportScenario, RecordingWithPreRollLocatesBeforeTheStartAndPunchesInThere)
{
    value(TransportDevice::kUsePrePostTag).changeValue(1);
    static_cast<TTimeValue&>(value(TransportDevice::kPreRollTag)).setTimeAndNotify(at(2.0));
    EXPECT_TRUE(device->isPrePostRollOn());
    EXPECT_DOUBLE_EQ(secondsOf(device->getPrerollTime()), 2.0);
    device->locate(at(10.0));
    pass();
    value(TransportDevice::kRecordTag).changeValue(1);
    EXPECT_DOUBLE_EQ(secondsOf(device->getStartPosition()), 10.0);
    pass();
    EXPECT_DOUBLE_EQ(transport().getRequestedPosition().getValue(), 8.0);
    for (int i = 0; i < 50 && transport().getPlayState() != TGTransport::kRunning; ++i)
        pass(0.02);
    EXPECT_FALSE(transport().isPunchedIn());
    EXPECT_LT(transport().getPositionSeconds(), 10.0);
    // Playback began near 8 s, so 2.2 s are enough to cross the start position at 10 s.
    run(2.2);
    EXPECT_TRUE(transport().isPunchedIn());
    EXPECT_TRUE(device->isRecording());
    EXPECT_EQ(value(TransportDevice::kRecordTag).getValue(), 1);

    // Record off ends the take; the punch-in switch goes off with it.
    value(TransportDevice::kPunchInTag).changeValue(1);
    value(TransportDevice::kRecordTag).changeValue(0);
    EXPECT_FALSE(device->isRecording());
    EXPECT_EQ(value(TransportDevice::kPunchInTag).getValue(), 0);
    EXPECT_FALSE(transport().isPunchInOn());
}

TEST_F(TransportScenario, WithSyncOnRecordWhileStoppedOnlyArms)
{
    value(TransportDevice::kSyncActiveTag).setValue(1);
    value(TransportDevice::kRecordTag).changeValue(1);
    run(0.5);
    // The comparison relies on the play states being ordered, with the stopped ones below
    // kStarting.
    EXPECT_LT(transport().getPlayState(), TGTransport::kStarting);
    EXPECT_FALSE(device->isRecording());
    EXPECT_FALSE(transport().isPunchedIn());
}

TEST_F(TransportScenario, StopAfterAutomaticPunchOutAndCancellingIt)
{
    struct Case {
        bool prePost;
        double expectedStop;
    };
    for (const Case& c : {Case{false, 20.0}, Case{true, 21.5}}) {
        SCOPED_TRACE(c.prePost);
        TransportDevice::setPreferencesForTesting(false, true, true);
        value(TransportDevice::kUsePrePostTag).changeValue(c.prePost);
        // The post-roll is set in both rounds, so the first one also shows that it is left out
        // while its switch is off.
        static_cast<TTimeValue&>(value(TransportDevice::kPostRollTag)).setTimeAndNotify(at(1.5));
        device->setLocators(at(5.0), at(20.0));
        value(TransportDevice::kPunchOutTag).changeValue(1);
        device->locate(at(10.0));
        pass();
        value(TransportDevice::kRecordTag).changeValue(1);
        EXPECT_DOUBLE_EQ(transport().getAutoStopTime(), c.expectedStop);
        // Switching punch-out off during the recording cancels the stop.
        value(TransportDevice::kPunchOutTag).changeValue(0);
        // A stop time of zero or less means that none is set.
        EXPECT_LE(transport().getAutoStopTime(), 0.0);
        value(TransportDevice::kRecordTag).changeValue(0);
        // The first stop ends playback and the second returns to the start position, which leaves
        // the next round a transport at rest.
        device->stop();
        run(0.1);
        device->stop();
        run(0.1);
    }
    // A start after the right locator sets no stop.
    device->locate(at(25.0));
    // The loop left punch-out off, so it goes on again here. The position of 25 s already lies
    // past the right locator at 20 s, and recording must not be given a stop that is behind it.
    value(TransportDevice::kPunchOutTag).changeValue(1);
    pass();
    value(TransportDevice::kRecordTag).changeValue(1);
    EXPECT_LE(transport().getAutoStopTime(), 0.0);
}

// Runs the same start and stop with the preference on and off. The button and the transport's own
// punch-in must agree in both rounds.
TEST_F(TransportScenario, PunchInGoesOffWhenTheTransportStopsAfterRunningUnlessThePreferenceIsOff)
{
    for (const bool deactivate : {true, false}) {
        SCOPED_TRACE(deactivate);
        TransportDevice::setPreferencesForTesting(false, deactivate, false);
        value(TransportDevice::kPunchInTag).changeValue(1);
        EXPECT_TRUE(transport().isPunchInOn());
        play();
        device->stop();
        run(0.1);
        EXPECT_EQ(value(TransportDevice::kPunchInTag).getValue(), deactivate ? 0 : 1);
        EXPECT_EQ(transport().isPunchInOn(), !deactivate);
        // Clears the switch that the second round leaves on; in the first round it is already off.
        value(TransportDevice::kPunchInTag).changeValue(0);
    }
}

// A Record's lead (the transport starting, before its first step) is part of playing: the
// punch-in's notice comes in it, and the buttons still show recording and playing, and a
// punch-in switch that goes off on a stop stays on.
TEST_F(TransportScenario, ARecordsLeadShowsPlayingAndKeepsThePunchInSwitch)
{
    TransportDevice::setPreferencesForTesting(false, true, false);
    device->locate(at(2.0));
    pass();
    value(TransportDevice::kPunchInTag).changeValue(1);
    value(TransportDevice::kRecordTag).changeValue(1);
    int startingPasses = 0;
    // Steps of 0.005 s instead of 0.02 s, so that the short lead is not stepped over in a single
    // pass. A hundred of them limit the wait to half a second.
    for (int i = 0; i < 100 && transport().getPlayState() != TGTransport::kRunning; ++i) {
        pass(0.005);
        // Passes before the lead, and the one that reaches kRunning, are left out; the checks
        // below hold for the lead itself.
        if (transport().getPlayState() != TGTransport::kStarting)
            continue;
        ++startingPasses;
        EXPECT_TRUE(device->isRunning());
        EXPECT_TRUE(device->isRecording());
        EXPECT_EQ(value(TransportDevice::kStopTag).getValue(), 0);
        EXPECT_EQ(value(TransportDevice::kPunchInTag).getValue(), 1);
    }
    // Without this count the test would pass with none of the checks in the loop ever run.
    EXPECT_GT(startingPasses, 0) << "no pass saw the start's lead";
    ASSERT_EQ(transport().getPlayState(), TGTransport::kRunning);
    EXPECT_TRUE(device->isRunning());
    EXPECT_TRUE(transport().isPunchInOn());
    device->stop();
    run(0.1);
    EXPECT_EQ(value(TransportDevice::kPunchInTag).getValue(), 0) << "the stop itself still takes it off";
}

// Record with a counting metronome does not start the transport: the device moves back to the
// start of the bar, asks for the count-in and shows recording while it is not yet running.
TEST_F(TransportScenario, CountInStartsAtTheBarAndStopEndsIt)
{
    FakeDevice metronome;
    metronome.precount = true;
    value(TransportDevice::kMetronomeOnTag).changeValue(1);
    // The metronome switch is already on, so a metronome attached now is activated at once.
    device->setMetronomeDevice(&metronome);
    EXPECT_EQ(metronome.take(), (Names{"Activate"}));
    struct Case {
        double from;    // seconds at 120 BPM, 4/4: a bar is 2 s
        double barAt;
    };
    // A bar lasts 2 s: 3.0 lies in the bar that begins at 2.0, while 4.0 and 0.0 are already bar
    // lines and stay where they are.
    for (const Case& c : {Case{3.0, 2.0}, Case{4.0, 4.0}, Case{0.0, 0.0}}) {
        SCOPED_TRACE(c.from);
        device->locate(at(c.from));
        pass();
        value(TransportDevice::kRecordTag).changeValue(1);
        // The device asks first and acts on the answer, so the question must come before CountIn,
        // and neither name may appear twice.
        EXPECT_EQ(metronome.take(), (Names{"IsPrecountActive", "CountIn"}));
        EXPECT_TRUE(device->isCountingIn());
        EXPECT_TRUE(device->isRecording());
        EXPECT_FALSE(device->isRunning());
        EXPECT_NEAR(secondsOf(device->getStartPosition()), c.barAt, 1e-9);
        EXPECT_NEAR(secondsOf(device->getPositionTime()), c.barAt, 1e-9);
        EXPECT_EQ(value(TransportDevice::kStopTag).getValue(), 0);
        EXPECT_EQ(value(TransportDevice::kRecordTag).getValue(), 1);
        device->stop();
        // Ending a count-in sends CountInStop alone.
        EXPECT_EQ(metronome.take(), (Names{"CountInStop"}));
        EXPECT_FALSE(device->isCountingIn());
        EXPECT_FALSE(device->isRecording());
        EXPECT_EQ(value(TransportDevice::kStopTag).getValue(), 1);
        pass();
    }
    // Without a precount the recording starts at once, the metronome told first.
    metronome.precount = false;
    value(TransportDevice::kRecordTag).changeValue(1);
    EXPECT_EQ(metronome.take(), (Names{"IsPrecountActive", "WillRecord"}));
    EXPECT_TRUE(device->isRecording());
    // The metronome is a local of this test, so the device must let go of it before it is
    // destroyed and before TearDown deactivates the device.
    device->setMetronomeDevice(nullptr);
}

// With the command key held, a press opens the matching setup and the switch falls back to its old
// value. Neither the metronome nor the sync state may change.
TEST_F(TransportScenario, CommandHeldOpensTheSetupsInsteadOfSwitching)
{
    HeldModifiers modifiers;
    modifiers.bits = UKeyCode::kCommand;
    PModifierSource::set(&modifiers);
    gSetupsOpened = 0;
    MModelServices::instance().openMetronomeSetup = [] { gSetupsOpened += 1; };
    MModelServices::instance().openSyncSetup = [] { gSetupsOpened += 10; };
    FakeDevice metronome;
    device->setMetronomeDevice(&metronome);
    // Throws away whatever attaching the metronome sent, so that the empty list expected below
    // speaks for the press alone.
    metronome.take();
    value(TransportDevice::kMetronomeOnTag).changeValue(1);
    EXPECT_EQ(value(TransportDevice::kMetronomeOnTag).getValue(), 0);
    EXPECT_TRUE(metronome.take().empty());
    value(TransportDevice::kSyncActiveTag).changeValue(1);
    EXPECT_EQ(value(TransportDevice::kSyncActiveTag).getValue(), 0);
    EXPECT_EQ(gSetupsOpened, 11);
    // The master switch opens the master track (a command of the project) instead.
    const bool followed = value(TransportDevice::kMasterOnTag).getValue() != 0;
    value(TransportDevice::kMasterOnTag).changeValue(!followed);
    EXPECT_EQ(value(TransportDevice::kMasterOnTag).getValue() != 0, followed);
    // The setup commands open them too.
    EXPECT_EQ(command(kActionPerform, "Metronome Setup"), 1);
    EXPECT_EQ(command(kActionPerform, "Sync Setup"), 1);
    // Two more setups on top of 11, again 1 for the metronome and 10 for sync.
    EXPECT_EQ(gSetupsOpened, 22);
    gSetupsOpened = 11;
    // Without the key they switch.
    modifiers.bits = UKeyCode::kShift;
    value(TransportDevice::kMetronomeOnTag).changeValue(1);
    EXPECT_EQ(metronome.take(), (Names{"Activate"}));
    EXPECT_EQ(gSetupsOpened, 11);
    device->setMetronomeDevice(nullptr);
}

// Attached devices are told the present state when they come and when they go, not just when a
// switch changes.
TEST_F(TransportScenario, SyncAndClockDevicesGetTheirMessages)
{
    FakeDevice source, control, clockDevice;
    device->setTimecodeSource(&source);
    device->setMachineControl(&control);
    // Sync is off, so a new source is told so straight away. The machine control attached with it
    // gets nothing until sync goes on, as its list below shows.
    EXPECT_EQ(source.take(), (Names{"SyncDeactivate"}));
    value(TransportDevice::kSyncActiveTag).changeValue(1);
    EXPECT_EQ(source.take(), (Names{"SyncActivate"}));
    EXPECT_EQ(control.take(), (Names{"TransportActivate"}));
    // Replacing the source switches sync off for the old one and on for the new one.
    FakeDevice other;
    device->setTimecodeSource(&other);
    EXPECT_EQ(source.take(), (Names{"SyncDeactivate"}));
    EXPECT_EQ(other.take(), (Names{"SyncActivate"}));
    EXPECT_EQ(command(kActionPerform, "Sync Online"), 1);
    EXPECT_EQ(value(TransportDevice::kSyncActiveTag).getValue(), 0);
    // The command flipped the switch from on to off, and the message went to the new source; the
    // old one is no longer attached.
    EXPECT_EQ(other.take(), (Names{"SyncDeactivate"}));

    device->setClockDevice(&clockDevice);
    device->setClockDevice(nullptr);
    // Attaching and detaching are read together, which also checks their order.
    EXPECT_EQ(clockDevice.take(), (Names{"ClockActivate", "ClockDeactivate"}));
    device->setTimecodeSource(nullptr);
    device->setMachineControl(nullptr);
}

// A listener added twice still hears each position once, and a position that does not change is
// not sent again.
TEST_F(TransportScenario, ListenersHearEveryShownPositionOnce)
{
    FakeDevice listener;
    device->addListener(&listener);
    device->addListener(&listener);
    device->locate(at(3.0));
    pass();
    pass();
    // Half a second passes on a stopped transport; the single 3.0 expected below shows that idle
    // passes without movement send nothing.
    pass(0.5);
    EXPECT_EQ(listener.located, (std::vector<double>{3.0}));
    play();
    const size_t before = listener.located.size();
    run(0.2);
    const size_t heard = listener.located.size();
    // 0.2 s are ten passes, and more than four new positions must have come from them; the exact
    // number is left open.
    EXPECT_GT(heard, before + 4);
    for (size_t i = 1; i < heard; ++i)
        EXPECT_NE(listener.located[i], listener.located[i - 1]) << i;
    EXPECT_DOUBLE_EQ(listener.located.back(), shown());
    device->removeListener(&listener);
    run(0.2);
    EXPECT_EQ(listener.located.size(), heard);
}

// Sends the commands by name and checks the transport as well as the buttons. The steps build on
// each other: each one begins from the switches and the position the previous one left.
TEST_F(TransportScenario, CommandsAndTheirQuery)
{
    // StartStop starts while stopped and stops while playing.
    EXPECT_EQ(command(kActionPerform, "StartStop"), 1);
    for (int i = 0; i < 50 && !device->isRunning(); ++i)
        pass(0.02);
    EXPECT_TRUE(device->isRunning());
    EXPECT_EQ(command(kActionPerform, "StartStop"), 1);
    run(0.1);
    EXPECT_FALSE(device->isRunning());

    device->setMaxTime(at(90.0));
    EXPECT_EQ(command(kActionPerform, "Goto End"), 1);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 90.0);
    EXPECT_EQ(command(kActionPerform, "Return to Zero"), 1);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 0.0);

    device->setLocators(at(2.0), at(6.0));
    EXPECT_EQ(command(kActionPerform, "Cycle"), 1);
    EXPECT_TRUE(device->isCycleOn());
    EXPECT_TRUE(transport().isCycleOn());
    EXPECT_EQ(command(kActionPerform, "AutoPunch In"), 1);
    EXPECT_TRUE(transport().isPunchInOn());

    // Nudge moves by one unit of the display domain (a second here).
    transport().setDisplayDomain(kDomainSeconds);
    device->locate(at(5.0));
    pass();
    EXPECT_EQ(command(kActionPerform, "Nudge Up"), 1);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 6.0);
    EXPECT_EQ(command(kActionPerform, "Nudge Down"), 1);
    // Two nudges with no pass between them give 6, 5 and 4. The second counts from the device's
    // own position, because the transport has not yet moved for the first.
    EXPECT_EQ(command(kActionPerform, "Nudge Down"), 1);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 4.0);

    // A wind command from a key toggles without an event loop; from a menu it toggles.
    EXPECT_EQ(command(kActionPerform, "Forward", 0x10203), 1);
    EXPECT_TRUE(device->isForwarding());
    // With no event controller nothing can report the release of the key, so the first press
    // starts the wind and a second one has to end it.
    EXPECT_EQ(command(kActionPerform, "Forward", 0x10203), 1);
    EXPECT_FALSE(device->isForwarding());
    {
        // With an event controller the key winds until its release comes (at once here:
        // no window server holds a key down).
        UController controller;
        EXPECT_EQ(command(kActionPerform, "Rewind", 0x10203), 1);
        EXPECT_FALSE(device->isRewinding());
        EXPECT_EQ(value(TransportDevice::kRewindTag).getValue(), 0);
    }

    // The option switches.
    EXPECT_EQ(command(kActionPerform, "Use Pre/Post-Roll"), 1);
    EXPECT_TRUE(device->isPrePostOn());
    EXPECT_TRUE(device->isPrePostRollOn());
    EXPECT_EQ(command(kActionPerform, "Edit Mode"), 1);
    EXPECT_TRUE(device->isEditModeOn());
    EXPECT_EQ(command(kActionPerform, "Start Record at Left Locator"), 1);
    EXPECT_EQ(value(TransportDevice::kRecordFromLeftLocatorTag).getValue(), 1);
    EXPECT_EQ(command(kActionPerform, "Record"), 1);
    EXPECT_TRUE(device->isRecordOn());
    EXPECT_EQ(command(kActionPerform, "Record"), 1);
    EXPECT_FALSE(device->isRecordOn());
    // Lets the stopped recording settle before the answers to the queries are checked.
    run(0.3);

    struct Query {
        const char* name;
        int32_t answer;
    };
    // A query changes nothing and tells whether the device knows the name. Markers are known one
    // digit deep: 9 is answered and 10 is not.
    const Query queries[] = {{"Cycle", 1},       {"Sync Setup", 1}, {"Metronome Setup", 1}, {"Start", 1},
                             {"To Marker 9", 1}, {"Panel", 0},      {"To Marker 10", 0},    {"Warp", 0}};
    for (const Query& q : queries)
        EXPECT_EQ(command(kActionQuery, q.name), q.answer) << q.name;
    // Names are compared whole: this one begins with the known StartStop and is still refused.
    EXPECT_EQ(command(kActionPerform, "StartStop Preview"), 0);
    EXPECT_EQ(command(kActionPerform, "Panel"), 0);

    // Another category is not the device's.
    auto* action = new GAction("Edit", "Start");
    FMessage message{uint32_t(kActionPerform)};
    message.setObject("Action", action, 1);
    // Start is a command the device knows, so the refusal here comes from the category alone.
    EXPECT_EQ(offerMessage(device, &message), 0);
}

// A query also updates the check marks. An item belongs to the switch by its command or, when it
// has none, by its tag, and submenus are searched too.
TEST_F(TransportScenario, TheQueryChecksTheMenuItemsOfItsSwitch)
{
    UController controller;
    auto* bar = new UMenuBar;
    auto* menu = new UMenu("Transport");
    auto* cycle = new GCommand(TransportDevice::kCommandCategory, "Cycle", UKeyCode());
    auto* other = new GCommand(TransportDevice::kCommandCategory, "Metronome On", UKeyCode());
    UMenuItem* byCommand = menu->addItem("Cycle", TransportDevice::kCycleTag, UKeyCode(), cycle);
    UMenuItem* withoutCommand = menu->addItem("Cycle", TransportDevice::kCycleTag);
    // Has the switch's tag but carries another command. The command outweighs the tag, so this
    // item must stay unchecked.
    UMenuItem* foreign = menu->addItem("Metronome", TransportDevice::kCycleTag, UKeyCode(), other);
    auto* sub = new UMenu("More");
    UMenuItem* nested = sub->addItem("Cycle", TransportDevice::kCycleTag);
    menu->appendSubMenu("More", sub);
    bar->addMenu(menu);
    ASSERT_TRUE(controller.setMenuBar(bar));
    // Gives up the test's own reference; the items are still used below, since the controller has
    // the bar until it is taken out at the end.
    bar->release();

    value(TransportDevice::kCycleTag).setValue(1);
    EXPECT_EQ(command(kActionQuery, "Cycle"), 1);
    EXPECT_TRUE(byCommand->isChecked());
    EXPECT_TRUE(withoutCommand->isChecked());
    EXPECT_TRUE(nested->isChecked());
    EXPECT_FALSE(foreign->isChecked());
    value(TransportDevice::kCycleTag).setValue(0);
    // The answer stays 1 with the switch off: it means that the command is known, and the state
    // shows in the check marks alone.
    EXPECT_EQ(command(kActionQuery, "Cycle"), 1);
    EXPECT_FALSE(byCommand->isChecked());
    EXPECT_FALSE(nested->isChecked());
    controller.setMenuBar(nullptr);
    cycle->release();
    other->release();
}

// Covers the messages other devices send. Locate moves the device's own position without asking
// the transport to go there, unlike a call of locate.
TEST_F(TransportScenario, MessagesLocateShowTextsAndPassValues)
{
    FMessage locate("Locate");
    locate.setObject("Time", new TTime(gSecondsDomain, 12.0), 1);
    EXPECT_TRUE(device->handleMessage(&locate));
    EXPECT_DOUBLE_EQ(secondsOf(device->getPositionTime()), 12.0);
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 0.0); // not relocated

    CmStr text;
    FMessage show("DisplayMessage");
    show.setObject("Text", new CmString("Locked 25 fps"), 1);
    EXPECT_TRUE(device->handleMessage(&show));
    value(TransportDevice::kMessageTag).getString(text);
    EXPECT_STREQ(text.text(), "Locked 25 fps");
    // A message without a text clears the line instead of leaving the old text standing.
    FMessage empty("DisplayMessage");
    EXPECT_TRUE(device->handleMessage(&empty));
    value(TransportDevice::kMessageTag).getString(text);
    EXPECT_STREQ(text.text(), "");
    // A text shown through the messenger (as the audio device shows its sync state): the
    // posted message belongs to the messenger until it is delivered.
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    device->showMessage("Sync off");
    // Both texts are posted before the messenger runs, and the later one must be the one left
    // showing.
    device->showMessage("Locked");
    messenger->dispatch();
    value(TransportDevice::kMessageTag).getString(text);
    EXPECT_STREQ(text.text(), "Locked");

    // Without a value there is nothing to pass on, so the message is reported as not handled.
    FMessage noValue("UpdateValue");
    EXPECT_FALSE(device->handleMessage(&noValue));
    FMessage update("UpdateValue");
    value(TransportDevice::kCycleTag).setValue(1);
    // The value belongs to the device, so the message must not take it over; hence 0 where the
    // objects made for a message have 1.
    update.setObject("Value", &value(TransportDevice::kCycleTag), 0);
    EXPECT_TRUE(device->handleMessage(&update));
    EXPECT_TRUE(transport().isCycleOn());
}

// Locators can be set by a call or by typing into the field. During a recording both are refused,
// and the typed field is put back to the value in force.
TEST_F(TransportScenario, LocatorsAreRefusedWhileRecordingAndFollowTheTransport)
{
    device->setLocators(at(2.0), at(8.0));
    EXPECT_DOUBLE_EQ(secondsOf(transport().getLeftLocator()), 2.0);
    EXPECT_DOUBLE_EQ(secondsOf(transport().getPunchOutTime()), 8.0);
    value(TransportDevice::kRecordTag).changeValue(1);
    ASSERT_TRUE(device->isRecording());
    device->setLocators(at(3.0), at(9.0));
    auto& left = static_cast<TTimeValue&>(value(TransportDevice::kCycleLeftTimeTag));
    left.setTimeAndNotify(at(1.0));
    // The field shows 2.0 again, not the refused 1.0, so the panel does not drift from the
    // transport.
    EXPECT_DOUBLE_EQ(secondsOf(left.getTime()), 2.0);
    EXPECT_DOUBLE_EQ(secondsOf(transport().getLeftLocator()), 2.0);
    value(TransportDevice::kRecordTag).changeValue(0);
    device->stop();
    run(0.1);
    left.setTimeAndNotify(at(1.0));
    EXPECT_DOUBLE_EQ(secondsOf(transport().getLeftLocator()), 1.0);
    EXPECT_DOUBLE_EQ(secondsOf(device->getLocator(TransportDevice::kLeftLocatorTag)), 1.0);
    // Playing the locators: the cycle goes on and playback starts at the left one.
    device->setLocators(at(4.0), at(8.0), true);
    EXPECT_TRUE(transport().isCycleOn());
    for (int i = 0; i < 50 && !device->isRunning(); ++i)
        pass(0.02);
    EXPECT_TRUE(device->isRunning());
    EXPECT_DOUBLE_EQ(secondsOf(device->getStartPosition()), 4.0);
}

// Records who told it that a locator value changed.
class LocatorListener : public CmObject {
public:
    // Keeps the sender's address alone. The notices are deferred, so they arrive when the test
    // flushes the dependency table, not inside setLocator.
    void update(CmObject* sender, int32_t) override { senders.push_back(sender); }
    std::vector<CmObject*> senders;
};

TEST_F(TransportScenario, TheHooksLocatorValuesAndMarkerDevice)
{
    // Works through the interface that the model code has of the device, so these calls go the way
    // the rest of the program takes.
    MTransportDeviceHook& hook = *device;
    LocatorListener listener;
    hook.addLocatorListener(&listener);
    hook.setLocator(MTransportDeviceHook::kRightLocatorTag, at(9.0));
    hook.setLocator(MTransportDeviceHook::kLeftLocatorTag, at(3.0));
    hook.setLocator(MTransportDeviceHook::kLeftLocatorTag, at(3.0));
    FDependencies::getTable().flushDeferred(nullptr);
    // Without this lower limit an empty list would pass the loop below unchecked.
    ASSERT_GE(listener.senders.size(), 3u);
    for (CmObject* sender : listener.senders)
        EXPECT_TRUE(hook.isLocatorValue(sender));
    EXPECT_FALSE(hook.isLocatorValue(&value(TransportDevice::kTimeTag)));
    EXPECT_DOUBLE_EQ(secondsOf(transport().getLeftLocator()), 3.0);
    EXPECT_DOUBLE_EQ(secondsOf(transport().getRightLocator()), 9.0);
    // The punch times follow the locators they belong to.
    EXPECT_DOUBLE_EQ(secondsOf(transport().getPunchInTime()), 3.0);
    EXPECT_DOUBLE_EQ(secondsOf(transport().getPunchOutTime()), 9.0);
    EXPECT_DOUBLE_EQ(secondsOf(hook.getLocator(MTransportDeviceHook::kRightLocatorTag)), 9.0);
    hook.removeLocatorListener(&listener);
    const size_t heard = listener.senders.size();
    hook.setLocator(MTransportDeviceHook::kLeftLocatorTag, at(4.0));
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(listener.senders.size(), heard);

    auto* marker = new PMarkerDevice;
    // Later counts are compared with this one, so the test does not depend on what count a new
    // device begins with.
    const int32_t held = marker->getRetainCount();
    hook.setMarkerDevice(marker);
    EXPECT_EQ(device->getMarkerDevice(), marker);
    EXPECT_EQ(marker->getRetainCount(), held + 1);
    // Setting the same device again must not retain it a second time; one null afterwards has to
    // bring the count back.
    hook.setMarkerDevice(marker);
    EXPECT_EQ(marker->getRetainCount(), held + 1);
    hook.setMarkerDevice(nullptr);
    EXPECT_EQ(marker->getRetainCount(), held);
    marker->release();

    // The project length limits the position at once.
    device->locate(at(50.0));
    hook.setMaxTime(at(30.0));
    // No pass has run since the new length was set: 50 s is cut to 30 s within the call itself.
    EXPECT_DOUBLE_EQ(secondsOf(device->getPositionTime()), 30.0);
    EXPECT_DOUBLE_EQ(shown(), 30.0);
}

// On a resync while stopped the transport takes its place from the device. The panel shows 9 s
// while the transport stands at 6 s, so 9 s is where it must go.
TEST_F(TransportScenario, AResyncWhileStoppedLocatesWhereThePanelShows)
{
    device->locate(at(6.0));
    pass();
    device->setDisplayedPosition(at(9.0));
    transport().resync();
    pass();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 9.0);
    // Deactivated, the device is no longer asked.
    device->deactivatePorts(false);
    device->setDisplayedPosition(at(12.0));
    transport().resync();
    // Ticks the transport alone; a full pass would also run the device's idle work, which could
    // move the transport by another way.
    transport().tick();
    EXPECT_DOUBLE_EQ(transport().getPositionSeconds(), 9.0);
    device->activatePorts();
}

// The command line's play: locate, the cycle switched on once the transport is there, start.
// A notice of an earlier change, delivered while the locate is still queued, showed the old
// place; the cycle's resync then located back there and the play began at the old place.
TEST_F(TransportScenario, ACycleSwitchedOnRightAfterALocatePlaysFromTheLocateNotFromAnOlderNotice)
{
    device->locate(at(0.5));
    transport().tick(); // there, its notice not yet delivered
    device->locate(at(1.0));
    FDependencies::getTable().flushDeferred(nullptr);
    // The notice just delivered belongs to 0.5 s, but the newer request for 1.0 s must keep its
    // place on the panel.
    EXPECT_DOUBLE_EQ(shown(), 1.0);
    transport().tick(); // there as well, this notice not yet delivered
    ASSERT_DOUBLE_EQ(transport().getPositionSeconds(), 1.0);
    device->setLocators(at(1.0), at(2.0));
    device->setCycle(true);
    ASSERT_TRUE(transport().isCycleOn());
    play();
    // A start from the older place would give a position near 0.5, below this range. The upper
    // limit leaves room for the little that plays before play returns.
    EXPECT_GE(transport().getPositionSeconds(), 1.0);
    EXPECT_LT(transport().getPositionSeconds(), 1.2);
    EXPECT_DOUBLE_EQ(secondsOf(device->getStartPosition()), 1.0);
}

// A device that was not activated has no transport to drive. Its requests still answer true, and
// its position stays at 0 even after a locate to 5 s.
TEST_F(TransportScenario, WithoutATargetTheRequestsDoNothing)
{
    device->deactivatePorts(false);
    auto* idle = new TransportDevice;
    EXPECT_TRUE(idle->start());
    EXPECT_TRUE(idle->stop());
    EXPECT_TRUE(idle->locate(at(5.0)));
    EXPECT_DOUBLE_EQ(secondsOf(idle->getPositionTime()), 0.0);
    idle->release();
    device->activatePorts();
}

// When something outside drives the transport, pressing Start must not start it; the buttons fall
// back to what the transport really does.
TEST_F(TransportScenario, AStateDrivenFromOutsideOnlyUpdatesTheButtons)
{
    transport().setState(TTransport::kDrivenFromOutside);
    value(TransportDevice::kStartTag).changeValue(1);
    EXPECT_EQ(value(TransportDevice::kStartTag).getValue(), 0);
    EXPECT_EQ(value(TransportDevice::kStopTag).getValue(), 1);
    EXPECT_LT(transport().getPlayState(), TGTransport::kStarting);
    transport().setState(0);
}

// The copy takes over values, position and transport target, and holds its own reference to the
// marker device.
TEST_F(TransportScenario, ACloneCopiesTheValuesAndTheState)
{
    device->setLocators(at(2.0), at(6.0));
    value(TransportDevice::kUsePrePostTag).changeValue(1);
    device->locate(at(3.0));
    pass();
    auto* marker = new PMarkerDevice;
    const int32_t held = marker->getRetainCount();
    device->setMarkerDevice(marker);
    auto* copy = static_cast<TransportDevice*>(device->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "TransportDevice");
    EXPECT_DOUBLE_EQ(secondsOf(copy->getLeftLocatorTime()), 2.0);
    EXPECT_DOUBLE_EQ(secondsOf(copy->getPositionTime()), 3.0);
    EXPECT_TRUE(copy->isPrePostOn());
    EXPECT_TRUE(copy->isPrePostRollOn());
    EXPECT_EQ(copy->getTransportTarget(), device->getTransportTarget());
    // The marker device is retained once more for the copy, and let go with it.
    EXPECT_EQ(copy->getMarkerDevice(), marker);
    // One reference is the device's and one the copy's, on top of the count before. Releasing the
    // copy brings it down by exactly one.
    EXPECT_EQ(marker->getRetainCount(), held + 2);
    copy->release();
    EXPECT_EQ(marker->getRetainCount(), held + 1);
    device->setMarkerDevice(nullptr);
    marker->release();
    // Neither a device made directly nor its copy becomes the program's transport device; the
    // headless tests below get theirs from startTransportDevice.
    EXPECT_EQ(TransportDevice::getTransportDevice(), nullptr);
}

// One thread reads the pre-roll and its switch without pause while this one writes them, which
// gives a thread checker something to find if the two are not kept apart.
TEST_F(TransportScenario, TheTimerThreadReadsTheRollsWhileTheMainThreadChangesThem)
{
    std::atomic<bool> done{false};
    std::thread reader([&] {
        double sum = 0.0;
        // Summing uses the values read, and the check after the loop holds for any pre-roll that
        // is not negative.
        while (!done.load())
            sum += secondsOf(device->getPrerollTime()) + (device->isPrePostRollOn() ? 1.0 : 0.0);
        EXPECT_GE(sum, 0.0);
    });
    auto& preRoll = static_cast<TTimeValue&>(value(TransportDevice::kPreRollTag));
    // Sixty-one rounds, the last with 60, so the final pre-roll is 60 s; the switch alternates
    // with each round and ends off.
    for (int i = 0; i <= 60; ++i) {
        preRoll.setTimeAndNotify(at(double(i)));
        value(TransportDevice::kUsePrePostTag).changeValue(i % 2);
        pass(0.02);
    }
    // Must be set before the join, since the reader loops until it sees it.
    done = true;
    reader.join();
    EXPECT_DOUBLE_EQ(secondsOf(device->getPrerollTime()), 60.0);
}

// The program's way: the start-up hook makes the device, the studio activates it, keys
// run its commands and the headless idle pass drives it.
class TransportHeadless : public StudioTest {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        clock.setSeconds(50.0);
        StudioTest::SetUp();
        FDefaultPool::resetForTesting();
        GCommandManager::reset();
        TGTransport::resetForTesting();
        // Installs the hooks that the headless pass below relies on; they come after the resets so
        // that they meet a fresh transport and command list.
        registerControllerHooks();
    }
    // The studio is deactivated and emptied while commands, pool and transport still exist, since
    // its devices use them; the clock goes last.
    void TearDown() override
    {
        studio->deactivate();
        studio->clear();
        GCommandManager::reset();
        FDefaultPool::resetForTesting();
        StudioTest::TearDown();
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    void pass(double step)
    {
        clock.advanceSeconds(step);
        gTransport().tick();
        FDependencies::getTable().flushDeferred(nullptr);
        // Idle work reaches the device through the controller's hook, not by a direct message as
        // in the other fixture, so a deactivated device is left out here.
        MControllerIdleHook::instance().serveHeadlessPass();
    }
    static int32_t key(const char* name)
    {
        // Runs a command as its key would. A name that is not registered gives 0, the same as a
        // command nobody takes.
        GCommand* command = GCommandManager::instance().findCommand(TransportDevice::kCommandCategory, name);
        return command ? command->execute(0) : 0;
    }
    TManualClock clock;
};

// Goes the program's whole way, from the start-up hook to deactivation, and checks that the device
// is driven without being called directly for its idle work.
TEST_F(TransportHeadless, TheStudiosTransportPlaysLocatesAndStopsThroughHeadlessPasses)
{
    ASSERT_TRUE(startTransportDevice());
    auto* device = dynamic_cast<TransportDevice*>(studio->findDeviceByName("Transport"));
    ASSERT_NE(device, nullptr);
    // The pointer is cast to the hook type first, because the hook is one of several bases and its
    // address may differ from the device's.
    EXPECT_EQ(MModelServices::instance().transportDevice, static_cast<MTransportDeviceHook*>(device));
    ASSERT_EQ(MModelServices::instance().idle, &MControllerIdleHook::instance());
    studio->activate();
    ASSERT_EQ(device->getTransportTarget(), static_cast<TTransportClient*>(&gTransport()));
    pass(0.02);

    device->locate(TTime(gSecondsDomain, 20.0));
    pass(0.02);
    EXPECT_DOUBLE_EQ(gTransport().getPositionSeconds(), 20.0);
    EXPECT_EQ(key("StartStop"), 1);
    for (int i = 0; i < 100 && !device->isRunning(); ++i)
        pass(0.02);
    ASSERT_TRUE(device->isRunning());
    for (int i = 0; i < 50; ++i)
        pass(0.02);
    const double played = device->getDisplayedPositionTime().convertInto(gSecondsDomain);
    EXPECT_NEAR(played, gTransport().getPositionSeconds(), 1e-9);
    // Fifty passes are one second, so playback from 20 s should be near 21; 20.7 leaves room for a
    // slow start.
    EXPECT_GT(played, 20.7);
    EXPECT_EQ(key("Stop"), 1);
    for (int i = 0; i < 5; ++i)
        pass(0.02);
    EXPECT_FALSE(device->isRunning());
    EXPECT_EQ(gTransport().getPlayState() == TGTransport::kRunning, false);
    EXPECT_EQ(key("Return to Zero"), 1);
    pass(0.02);
    EXPECT_DOUBLE_EQ(gTransport().getPositionSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(device->getDisplayedPositionTime().convertInto(gSecondsDomain), 0.0);

    // Deactivated, the device no longer takes idle passes or commands.
    studio->deactivate();
    EXPECT_NE(key("Start"), 1);
    // TearDown deactivates the studio, so it is handed over in the active state.
    studio->activate();
}

// Uses the real metronome, so the count-in has to run its length and hand over to the transport by
// itself.
TEST_F(TransportHeadless, TheMetronomeFollowsTheSwitchAndCountsInARecording)
{
    ASSERT_TRUE(startTransportDevice());
    ASSERT_TRUE(createMetronome());
    TransportDevice* device = TransportDevice::getTransportDevice();
    TMetronome* metronome = TMetronome::getMetronome();
    ASSERT_NE(metronome, nullptr);
    studio->activate();
    EXPECT_EQ(device->getMetronomeDevice(), metronome);
    EXPECT_FALSE(metronome->isOn());
    EXPECT_EQ(key("Metronome On"), 1);
    EXPECT_TRUE(metronome->isOn());
    EXPECT_TRUE(device->isChangedDeep());

    // Record at 3 s: the count-in starts at the bar (2 s at 120 BPM in 4/4), and two bars
    // later the transport records from there. (The start-up made recording start at the
    // left locator: switched off first.)
    ASSERT_EQ(device->queryParameterKind5(TransportDevice::kRecordFromLeftLocatorTag)->getValue(), 1);
    EXPECT_EQ(key("Start Record at Left Locator"), 1);
    device->locate(TTime(gSecondsDomain, 3.0));
    pass(0.02);
    EXPECT_EQ(key("Record"), 1);
    EXPECT_TRUE(device->isCountingIn());
    EXPECT_DOUBLE_EQ(device->getStartPosition().convertInto(gSecondsDomain), 2.0);
    // Two bars of 2 s make 4 s of count-in; 400 passes allow 8 s, which leaves time for the
    // transport to start after it.
    for (int i = 0; i < 400 && !gTransport().isPunchedIn(); ++i)
        pass(0.02);
    EXPECT_TRUE(gTransport().isPunchedIn());
    pass(0.02);
    EXPECT_TRUE(device->isRunning());
    EXPECT_TRUE(device->isRecording());
    EXPECT_FALSE(device->isCountingIn());
    // Recording began at the bar line, 2 s, not at the 3 s of the locate; little has played since
    // the punch-in.
    EXPECT_NEAR(gTransport().getPositionSeconds(), 2.0, 0.1);
    EXPECT_EQ(key("Stop"), 1);
    for (int i = 0; i < 5; ++i)
        pass(0.02);
    EXPECT_FALSE(device->isRecording());
    EXPECT_FALSE(gTransport().isPunchedIn());
    EXPECT_EQ(key("Metronome On"), 1);
    EXPECT_FALSE(metronome->isOn());
}

// The settings hold device names, and the device looks them up among the studio's devices when it
// is activated and again when told that the setup has changed.
TEST_F(TransportHeadless, TheSyncDevicesAreTheStudiosDevicesNamedInTheSettings)
{
    ASSERT_TRUE(startTransportDevice());
    auto* device = dynamic_cast<TransportDevice*>(studio->findDeviceByName("Transport"));
    ASSERT_NE(device, nullptr);
    auto* source = new TestDevice("MTC In");
    auto* control = new TestDevice("MMC Out");
    studio->addDevice(source, 0);
    studio->addDevice(control, 0);
    studio->setDefaultObject("Transport", "TimecodeSource", new CmString("MTC In"));
    studio->activate();
    EXPECT_EQ(device->getTimecodeSource(), source);
    // No name is set for the machine control yet, so none is attached even though a device called
    // MMC Out is in the studio.
    EXPECT_EQ(device->getMachineControl(), nullptr);
    // The sync setup names another choice and says so.
    studio->setDefaultObject("Transport", "MachineControl", new CmString("MMC Out"));
    // A name that no device bears clears the source; the one found before must not stay attached.
    studio->setDefaultObject("Transport", "TimecodeSource", new CmString("Nobody"));
    FMessage changed("SyncSetupChange");
    EXPECT_TRUE(device->handleMessage(&changed));
    EXPECT_EQ(device->getTimecodeSource(), nullptr);
    EXPECT_EQ(device->getMachineControl(), control);
}

TEST_F(TransportHeadless, ParametersByNameAndTheTimeFormatSetThroughTheDevice)
{
    ASSERT_TRUE(startTransportDevice());
    TransportDevice* device = TransportDevice::getTransportDevice();
    studio->activate();
    EXPECT_EQ(device->getParameterTag("autoQuantize"), PMidiSetup::get().getAutoQuantizeValue());
    // Two null pointers would satisfy the comparison before, so the result is checked on its own
    // as well.
    EXPECT_NE(device->getParameterTag("autoQuantize"), nullptr);
    // One letter short of a known name: the lookup takes whole names and no beginnings.
    EXPECT_EQ(device->getParameterTag("autoQuantiz"), nullptr);
    EXPECT_EQ(device->createView(0), nullptr);
    EXPECT_EQ(device->createView(1), nullptr);
    // Setting "timeFormat" acts at once: the transport shows Seconds, then bars again.
    device->setParameterValue(TransportDevice::kTimeFormatTag, 1);
    EXPECT_EQ(gTransport().getDisplayDomain().getId(), kDomainSeconds);
    MTransportDeviceHook& hook = *device;
    hook.setTimeFormat(kDomainMusical);
    EXPECT_EQ(gTransport().getDisplayDomain().getId(), kDomainMusical);
    EXPECT_EQ(gTransport().getTimeFormatValue(), device->queryParameterKind5(TransportDevice::kTimeFormatTag));
    studio->deactivate();
    // The transport holds a pointer to the device's own value, so deactivation must take it back
    // before the device can go away.
    EXPECT_EQ(gTransport().getTimeFormatValue(), nullptr);
    studio->activate();
}

}} // namespace
} // namespace lumetra::test
