// The timed MIDI effects: their clock over the player's steps and the cycle, their queues,
// their timers, and the test pattern that plays through them.
#include "midi/effects/tests/TimedEffectSupport.h"

#include "foundation/messaging/FMessage.h"
#include "model/playback/PParamEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Writes down the windows it is asked for and the jumps it is told of; works on note-ons.
class Probe : public PMidiEffect {
public:
    struct Range {
        double from;
        double to;
    };
    Probe() : PMidiEffect("Probe", nullptr, 0, false, false) {}
    // Makes no events, so whatever the listener hears from a probe was put there by the test
    // itself.
    int32_t processRange(double from, double to, int32_t) override
    {
        ranges.push_back({from, to});
        return 0;
    }
    void onCycleJump(double left, double length, const TBarPosition&) override { jumps.push_back({left, length}); }
    // Anything that is not a MIDI event, and any MIDI event other than a note-on, is ignored. This
    // is why a note-off given to `holdInput` leaves the held queue unchanged.
    bool ignoresEvent(PEvent* event) override
    {
        auto* midi = dynamic_cast<PMidiEvent*>(event);
        return !midi || midi->getStatus() != 0x90;
    }
    std::vector<Range> ranges;
    // Borrows `Range` with another meaning: `from` is the left locator and `to` is the cycle's
    // length, not its end. The two agree with a start and an end here only because the left
    // locator is at 0.
    std::vector<Range> jumps;
};

// One report of the player. `now` is in seconds, so tests that think in ticks divide by 960:
// `step(1800.0 / 960.0)` is 1.875 s. With the cycle on, `passes` counts the wraps the player has
// reported so far.
PMidiPlayerState step(double now, int32_t passes = 0, bool cycle = false, double cycleLength = 2.0)
{
    PMidiPlayerState state;
    state.active = true;
    state.cycleOn = cycle;
    state.passes = passes;
    state.cycleLength = cycleLength;
    state.now = now;
    return state;
}

// Every insert and send starts switched on, so an effect is heard unless a test turns its slot
// off. A test may make several effects, and all those made by `make` share the one clock, host and
// listener.
class TimedMidiEffectTest : public ::testing::Test {
protected:
    TimedMidiEffectTest()
    {
        for (bool& on : host.inserts)
            on = true;
        for (bool& on : host.sends)
            on = true;
    }
    // An insert in slot 1 on the test's clock, active, its output heard.
    template <class Effect = Probe>
    Effect* make(bool isInsert = true)
    {
        // The clock has to be in place before `activate`, since activation registers with it and
        // takes the transport's position from it. A test that needs another starting point
        // therefore sets `clock.position` before calling this. The fixture owns the effect and
        // releases it at the end.
        auto* effect = new Effect;
        effect->setClock(&clock);
        effect->bind(&host, 1, isInsert, !isInsert);
        effect->getEffectOutput()->connect(&ear);
        effect->activate();
        effects.push_back(effect);
        return effect;
    }
    ~TimedMidiEffectTest() override
    {
        // Outputs are disconnected while the listener still exists: the fixture's members are
        // destroyed only after this body has run.
        for (PMidiEffect* effect : effects) {
            effect->getEffectOutput()->disconnectAll();
            effect->release();
        }
    }

    FakeClock clock;
    SwitchHost host;
    Listener ear;
    std::vector<PMidiEffect*> effects;
};

TEST_F(TimedMidiEffectTest, TheEffectsTempoConvertsSecondsAndTicks)
{
    // The step hands over the tempo and the cycle's length of 2 s. Tick 960 is 1 s into the cycle,
    // so it comes out at 1 s before a wrap and at 1 + 2 = 3 s after one, while the plain
    // conversions stay the same.
    Probe* effect = make();
    effect->advance(step(0.0));
    EXPECT_DOUBLE_EQ(effect->getTempo(), 120.0);
    EXPECT_DOUBLE_EQ(effect->secondsToTicks(1.0), 960.0);
    EXPECT_DOUBLE_EQ(effect->ticksToSeconds(480.0), 0.5);
    EXPECT_DOUBLE_EQ(effect->ticksToOutputSeconds(960.0), 1.0) << "no cycle wrapped yet";
    effect->onCycleWrapped();
    EXPECT_DOUBLE_EQ(effect->ticksToOutputSeconds(960.0), 3.0) << "a wrap moves live output by the cycle";
    // The services' names of the same conversions.
    EXPECT_DOUBLE_EQ(effect->ticksFromSeconds(1.0), 960.0);
    EXPECT_DOUBLE_EQ(effect->secondsFromTicks(480.0), 0.5);
    EXPECT_DOUBLE_EQ(effect->secondsForTick(960.0), 3.0);
}

// The services' names of the tags, the slot name, the channel, the hooks and the step reach
// the operations of the framework's own names.
TEST_F(TimedMidiEffectTest, TheServicesNamesReachTheFrameworksOperations)
{
    Probe* effect = make(false); // send 1
    // The first parameter added takes position 0, which is why the automation id with nothing
    // added for position maps back to tag 8192 below.
    effect->addParameter(8192);
    EXPECT_EQ(effect->getAutomationId(0, -1), 60000 + 768 + 128);
    EXPECT_EQ(effect->getAutomationId(2, -1), 60000 + 768 + 128 + 2) << "a position past the list is itself";
    bool isSend = false;
    int32_t index = -1;
    int32_t position = -1;
    // 60898 is 60000 + 768 + 128 + 2, the id just computed for send 1 at position 2, so encoding
    // and decoding are checked against each other. 59999 lies just below the range and is refused.
    ASSERT_TRUE(PMidiEffect::decodeAutomationId(60898, isSend, index, position));
    EXPECT_TRUE(isSend);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(position, 2);
    EXPECT_FALSE(PMidiEffect::decodeAutomationId(59999, isSend, index, position));
    EXPECT_EQ(effect->tagForAutomationId(60000 + 768 + 128), 8192);
    CmStr name("Density");
    effect->appendSlotSuffix(name);
    // The name shows the slot counted from one, so send index 1 reads as 2.
    EXPECT_STREQ(name.text(), "Density Snd 2");
    EXPECT_EQ(effect->getTrackChannel(), 7);
    auto* note = new PMidiEvent(0x90, 60, 100);
    auto* controller = new PMidiEvent(0xB0, 7, 100);
    // The answer comes from the probe's own `ignoresEvent`, which shows that the service's name
    // reaches the override in a subclass.
    EXPECT_FALSE(effect->skipsQueue(note));
    EXPECT_TRUE(effect->skipsQueue(controller));
    effect->onCycleWrap(960.0, 1920.0, TBarPosition{});
    ASSERT_EQ(effect->jumps.size(), 1u);
    EXPECT_DOUBLE_EQ(effect->jumps[0].to, 1920.0);
    // Works as a call of `advance`: 0.5 s is 480 ticks, where the last window has to end.
    effect->setPlayerState(step(0.5));
    ASSERT_FALSE(effect->ranges.empty());
    EXPECT_DOUBLE_EQ(effect->ranges.back().to, 480.0);
    note->release();
    controller->release();
}

TEST_F(TimedMidiEffectTest, AStepAcrossTheCycleEndProcessesBothSidesOfTheJump)
{
    // The player reports the pass it made, or not yet: either way 1800..1920, the jump, 0..120.
    for (int32_t passes : {1, 0}) {
        SCOPED_TRACE(passes);
        // Set before the effect is made so that its activation starts at 1800, 120 ticks short of
        // the right locator.
        clock.position = 1800.0;
        Probe* effect = make();
        effect->advance(step(1800.0 / 960.0, 0, true));
        // Forgets the window of the first step, so that the two counted below both come from the
        // step across the jump.
        effect->ranges.clear();
        // With one pass reported the time runs on to 2.125 s; with none it falls back to 0.125 s.
        // Both mean tick 120 of the next pass, and the effect has to count the wrap itself in the
        // second case.
        effect->advance(step(passes * 2.0 + 120.0 / 960.0, passes, true));
        ASSERT_EQ(effect->ranges.size(), 2u);
        EXPECT_DOUBLE_EQ(effect->ranges[0].from, 1800.0);
        EXPECT_DOUBLE_EQ(effect->ranges[0].to, 1920.0);
        EXPECT_DOUBLE_EQ(effect->ranges[1].from, 0.0);
        EXPECT_DOUBLE_EQ(effect->ranges[1].to, 120.0);
        ASSERT_EQ(effect->jumps.size(), 1u);
        EXPECT_DOUBLE_EQ(effect->jumps[0].from, 0.0);
        EXPECT_DOUBLE_EQ(effect->jumps[0].to, 1920.0);
        EXPECT_DOUBLE_EQ(effect->getPosition(), 120.0);
        // The pass is counted once, whether the player reported it or the effect worked it out,
        // and the offset is that one pass times the cycle's 2 s.
        EXPECT_EQ(effect->getCyclePass(), 1);
        EXPECT_DOUBLE_EQ(effect->getCycleOffset(), 2.0);
    }
}

TEST_F(TimedMidiEffectTest, AStepRightAfterARestartProcessesAtMostTwoBars)
{
    struct Case {
        double ahead;
        double processed;
    };
    // Two bars are 3840 ticks. The cases stand on both sides of that limit: 3841 ticks ahead is
    // cut by one tick, and 10000 ahead is cut to the same 3840.
    for (const Case c : {Case{3839.0, 3839.0}, Case{3840.0, 3840.0}, Case{3841.0, 3840.0}, Case{10000.0, 3840.0}}) {
        SCOPED_TRACE(c.ahead);
        Probe* effect = make();
        EXPECT_FALSE(effect->isResyncPending()) << "taken up at the next step";
        effect->advance(step(c.ahead / 960.0));
        EXPECT_FALSE(effect->isResyncPending());
        ASSERT_EQ(effect->ranges.size(), 1u);
        EXPECT_DOUBLE_EQ(effect->ranges[0].to - effect->ranges[0].from, c.processed);
        // Later steps are not cut.
        effect->advance(step(20000.0 / 960.0));
        EXPECT_DOUBLE_EQ(effect->ranges.back().to, 20000.0);
    }
}

TEST_F(TimedMidiEffectTest, AStepLandingOnTheRightLocatorJumpsToTheLeftOne)
{
    struct Case {
        double lands;
        double position;
        size_t jumps;
    };
    // The right locator is outside the cycle. Tick 1919 stays, 1920 is already tick 0 of the next
    // pass, and 1921 is tick 1.
    for (const Case c : {Case{1919.0, 1919.0, 0}, Case{1920.0, 0.0, 1}, Case{1921.0, 1.0, 1}}) {
        SCOPED_TRACE(c.lands);
        clock.position = 1800.0;
        Probe* effect = make();
        effect->advance(step(1800.0 / 960.0, 0, true));
        effect->advance(step(c.lands / 960.0, 0, true));
        EXPECT_DOUBLE_EQ(effect->getPosition(), c.position);
        EXPECT_EQ(effect->jumps.size(), c.jumps);
        // Each jump counts one pass, so a case without a jump stays in pass 0.
        EXPECT_EQ(effect->getCyclePass(), int32_t(c.jumps));
    }
}

TEST_F(TimedMidiEffectTest, ACycleOfAlmostNoLengthCannotHoldThePlayersThread)
{
    clock.left = 0.0;
    // A cycle of 0.001 ticks. The step to 100 s is 96000 ticks away, which would take some 96
    // million wraps, so without a bound the loop over the wraps would keep the player's thread
    // busy. The start at 0.0005 lies within the cycle, so the wrapping does take place.
    clock.right = 0.001;
    clock.position = 0.0005;
    Probe* effect = make();
    effect->advance(step(0.0005 / 960.0, 0, true));
    effect->advance(step(100.0, 0, true));
    EXPECT_EQ(effect->jumps.size(), size_t(PMidiEffect::kMaximumWraps));
}

TEST_F(TimedMidiEffectTest, HeldNotesOfTheNextPassSurviveTheDropOfThisOne)
{
    Probe* effect = make();
    // The cycle must be on and the effect started before notes are held, since `holdInput` needs
    // the cycle to tell which pass a note belongs to.
    effect->advance(step(0.0, 0, true));
    auto* early = new PMidiEvent(0x90, 60, 100);
    early->setTime(0.5);
    early->setLength(0.25);
    auto* late = new PMidiEvent(0x90, 62, 100);
    late->setTime(2.1); // past the right locator: the next pass
    auto* off = new PMidiEvent(0x80, 60, 0);
    off->setTime(0.6);
    for (PMidiEvent* event : {early, late, off})
        effect->holdInput(event);
    PEventQueue& held = effect->getHeldInput();
    ASSERT_EQ(held.getCount(), 2) << "the note-off is left alone";
    // Sorting goes by the time within the cycle: 2.1 s is tick 2016, moved back to 96, so the
    // later note stands before the one at 480. The counter, not the place in the queue, tells the
    // passes apart.
    PEvent* next = held.getFirstEvent();
    EXPECT_NEAR(next->getTime(), 2.1 * 960.0 - 1920.0, 1e-9) << "moved back by the cycle";
    EXPECT_EQ(next->getCounter(), 1) << "it belongs to the next pass";
    PEvent* now = held.getLastEvent();
    EXPECT_DOUBLE_EQ(now->getTime(), 480.0);
    EXPECT_DOUBLE_EQ(now->getLength(), 240.0);
    EXPECT_EQ(now->getCounter(), 0);
    // Removes the notes whose counter is 0 and counts the others down by one. The note of the next
    // pass therefore survives once and goes at the second call.
    effect->dropHeld(0);
    ASSERT_EQ(held.getCount(), 1);
    EXPECT_EQ(static_cast<PMidiEvent*>(held.getFirstEvent())->getData1(), 62);
    EXPECT_EQ(held.getFirstEvent()->getCounter(), 0) << "now of this pass";
    effect->dropHeld(0);
    EXPECT_EQ(held.getCount(), 0);
    for (PMidiEvent* event : {early, late, off})
        event->release();
}

// Held input around the locators of the cycle 0..1920 ticks (2 s): a note at the left locator
// or after it is this pass's; one at the right locator or later is the next pass's, moved back
// by the cycle, and survives the drop of this pass.
TEST_F(TimedMidiEffectTest, ANoteAtTheRightLocatorIsTheNextPassesNoteAtTheLeftOne)
{
    struct Case {
        const char* what;
        double seconds;
        double ticks;
        int32_t pass;
    } cases[] = {
        {"at the left locator", 0.0, 0.0, 0},
        {"a tick after the left locator", 1.0 / 960.0, 1.0, 0},
        {"a tick before the right locator", 2.0 - 1.0 / 960.0, 1919.0, 0},
        {"at the right locator", 2.0, 0.0, 1},
        {"a tick after the right locator", 2.0 + 1.0 / 960.0, 1.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new effect for each case starts with an empty held queue, so the counts of one case do
        // not reach into the next.
        Probe* effect = make();
        effect->advance(step(0.0, 0, true));
        auto* note = new PMidiEvent(0x90, 60, 100);
        note->setTime(c.seconds);
        note->setLength(0.25);
        effect->holdInput(note);
        // The test gives up its hold at once; the held queue keeps the note going on its own.
        note->release();
        PEventQueue& held = effect->getHeldInput();
        ASSERT_EQ(held.getCount(), 1);
        // Compared with a margin because times such as 2 - 1/960 s have no exact binary form and
        // pick up rounding on their way to ticks.
        EXPECT_NEAR(held.getFirstEvent()->getTime(), c.ticks, 1e-6);
        EXPECT_EQ(held.getFirstEvent()->getCounter(), c.pass);
        effect->dropHeld(0);
        EXPECT_EQ(held.getCount(), c.pass == 1 ? 1 : 0) << "the drop at the jump keeps only the next pass's";
    }
}

TEST_F(TimedMidiEffectTest, ABypassedInsertDropsItsPendingNotesButStillSwitchesItsSlot)
{
    Probe* effect = make();
    effect->advance(step(0.0));
    PMidiEvent* noteOn = effect->makeMidiEvent(0x90, 60, 100);
    // An effect's own events are timed in ticks, while the parameter event below comes in seconds.
    // Tick 96 is 0.1 s, so both are due in the window that ends at 0.2 s.
    noteOn->setTime(96.0);
    effect->emit(noteOn);
    noteOn->release();
    PParamEvent on(nullptr, PMidiEffectBase::kInsertSwitchTag, 0.1, 1.0F);
    effect->receiveParamEvent(on);
    EXPECT_EQ(effect->getPendingOutput().getCount(), 2);
    // Turned off after both events are waiting, so it is the delivery that has to notice the
    // bypass. The note is discarded, not kept for later, but the switch event must still work, or
    // automation could never turn a bypassed insert on again.
    host.inserts[1] = false;
    effect->advance(step(0.2));
    EXPECT_TRUE(ear.heard.empty()) << "the note went unheard";
    EXPECT_TRUE(host.inserts[1]) << "the switch event still applied";
    EXPECT_EQ(effect->getPendingOutput().getCount(), 0);

    // On again: a note due in the window is heard at its time.
    noteOn = effect->makeMidiEvent(0x90, 64, 90);
    // The last step ended at tick 192 and the next ends at 288, so 240 falls inside the window and
    // is heard at 0.25 s.
    noteOn->setTime(240.0);
    effect->emit(noteOn);
    noteOn->release();
    effect->advance(step(0.3));
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(ear.heard[0].time, 0.25);
    EXPECT_EQ(ear.heard[0].note, 64);
}

TEST_F(TimedMidiEffectTest, AParameterEventForTheEffectWaitsForItsTimeInThePendingOutput)
{
    Probe* effect = make();
    effect->advance(step(0.0));
    auto* off = new PParamEvent(nullptr, PMidiEffectBase::kInsertSwitchTag, 0.25, 0.0F);
    // Naming the effect as the source marks the event as meant for it. It is then queued for the
    // effect and not passed on to the output.
    off->setSource(effect);
    effect->getEffectInput()->receiveEvent(off);
    off->release();
    EXPECT_EQ(effect->getPendingOutput().getCount(), 1);
    // The event is due at 0.25 s. A step to 0.2 s does not reach it and the switch stays on; the
    // step to 0.3 s does.
    effect->advance(step(0.2));
    EXPECT_TRUE(host.inserts[1]) << "not yet";
    effect->advance(step(0.3));
    EXPECT_FALSE(host.inserts[1]);
    EXPECT_EQ(ear.parameters(), 0) << "nothing passed on";
}

TEST_F(TimedMidiEffectTest, TheNextInputEventHonoursTheToleranceAndAppliesParametersOnTheWay)
{
    Probe* effect = make();
    // Starts off so that the parameter event, which switches the slot on, leaves a visible trace.
    host.inserts[1] = false;
    PEventQueue queue;
    // Times here are in ticks and replace any given to the constructor. The queue keeps its own
    // hold on the event, so the test's can be released at once.
    auto add = [&](PEvent* event, double time) {
        event->setTime(time);
        queue.insertSorted(event);
        event->release();
    };
    add(new PMidiEvent(0x90, 1, 100), 100.0 - 0.0001);
    add(new PParamEvent(nullptr, PMidiEffectBase::kInsertSwitchTag, 0.0, 1.0F), 50.0);
    add(new PMidiEvent(0x90, 2, 100), 100.0 - 0.000005);
    add(new PMidiEvent(0x90, 3, 100), 200.0);
    add(new PMidiEvent(0x90, 4, 100), 300.0);
    // In order of time the queue holds the parameter event at 50, note 1 at 99.9999, note 2 at
    // 99.999995, then 200 and 300. The parameter event is applied and removed; note 1 is 0.0001
    // early and passed over; note 2 is 0.000005 early, within the tolerance, and is handed out.
    // The event leaves the queue, and the caller has to release it.
    PEvent* first = effect->nextInputEvent(100.0, 200.0, queue);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<PMidiEvent*>(first)->getData1(), 2);
    first->release();
    EXPECT_TRUE(host.inserts[1]) << "the parameter event before the window applied";
    // A window includes its start and not its end, so a note on the border between two windows is
    // handed out once, by the later one.
    EXPECT_EQ(effect->nextInputEvent(100.0, 200.0, queue), nullptr) << "200 is the window's end";
    ASSERT_EQ(queue.getCount(), 3);
    EXPECT_EQ(static_cast<PMidiEvent*>(queue.getFirstEvent())->getData1(), 1) << "too early, left in the queue";
    PEvent* edge = effect->nextInputEvent(200.0, 300.0, queue);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(static_cast<PMidiEvent*>(edge)->getData1(), 3);
    edge->release();
    // What is taken off the queue brings the queue's hold with it, so each event still left has to
    // be released here.
    while (CmIDLink* link = queue.removeFirst())
        link->release();
}

TEST_F(TimedMidiEffectTest, LiveInputOfThePresentMomentIsStampedWithTheTransportsPosition)
{
    clock.position = 0.0;
    Probe* effect = make();
    effect->advance(step(0.0));
    // Moved after the step, so a stamp of 777 can only have come from the transport and not from
    // the effect's own position, which is still 0.
    clock.position = 777.0;
    auto* now = new PMidiEvent(0x90, 60, 100);
    now->setLength(50.0);
    now->setFlag(PMidiEvent::kLiveInputFlag, true);
    auto* later = new PMidiEvent(0x90, 61, 100);
    later->setTime(1.0);
    later->setLength(0.5);
    effect->takeInput(now);
    effect->takeInput(later);
    // `takeInput` merely hands the events over; the queue belongs to the player's thread and is
    // filled at its next step.
    EXPECT_EQ(effect->getInputQueue().getCount(), 0) << "the player's thread takes it up";
    effect->advance(step(0.1));
    PEventQueue& input = effect->getInputQueue();
    // The step ends at tick 96, before both events, so neither is due yet. The live note keeps its
    // length of 50 as it is, while the timed one goes from seconds to ticks in both time and
    // length: 1 s to 960 and 0.5 s to 480.
    ASSERT_EQ(input.getCount(), 2);
    EXPECT_DOUBLE_EQ(input.getFirstEvent()->getTime(), 777.0);
    EXPECT_DOUBLE_EQ(input.getFirstEvent()->getLength(), 50.0) << "its end is left as it was";
    EXPECT_DOUBLE_EQ(input.getLastEvent()->getTime(), 960.0);
    EXPECT_DOUBLE_EQ(input.getLastEvent()->getLength(), 480.0);
    now->release();
    later->release();
}

TEST_F(TimedMidiEffectTest, OnlyTheLatestActivationCountsHoweverOftenTheMainThreadTogglesBetweenSteps)
{
    clock.position = 100.0;
    Probe* effect = make();
    effect->advance(step(100.0 / 960.0));
    EXPECT_TRUE(effect->isActive());
    // Far more toggles than any ring would hold, with the transport moved meanwhile.
    clock.position = 500.0;
    // Each pair replaces the request before it instead of queuing up, so any number of toggles
    // between two steps leaves one thing to apply and none to be lost.
    for (int32_t i = 0; i < 1000; ++i) {
        effect->deactivate();
        effect->activate();
    }
    // Takes up the latest request without a step, so the position is seen as the activation set
    // it, before any window has moved it.
    effect->applyCommands();
    EXPECT_TRUE(effect->isActive());
    EXPECT_DOUBLE_EQ(effect->getPosition(), 500.0) << "a new activation anchors at the transport";
    // Ends on a deactivation, so the activation in the middle must leave no trace.
    effect->deactivate();
    effect->activate();
    effect->deactivate();
    effect->applyCommands();
    EXPECT_FALSE(effect->isActive());
    EXPECT_EQ(effect->getLostEventCount(), 0);
    // Applied once: later calls change nothing.
    clock.position = 900.0;
    effect->activate();
    effect->applyCommands();
    effect->applyCommands();
    EXPECT_TRUE(effect->isActive());
    EXPECT_DOUBLE_EQ(effect->getPosition(), 900.0);
}

TEST_F(TimedMidiEffectTest, MessagesAndTheDevicesPortActivationReachTheEffectsClock)
{
    // Overrides the hook for settings to note the position it is called with, which shows how the
    // message's value arrives.
    struct Settings : Probe {
        void sendSettings(double position) override { positions.push_back(position); }
        std::vector<double> positions;
    };
    auto* effect = make<Settings>();
    clock.position = 300.0;
    FMessage relocate("Relocate");
    // Changes the request at once; the position follows when `applyCommands` runs, as it does for
    // a plain activation.
    effect->handleMessage(&relocate);
    effect->applyCommands();
    EXPECT_TRUE(effect->isActive());
    EXPECT_DOUBLE_EQ(effect->getPosition(), 300.0) << "activated anew";
    FMessage deactivate("Deactivate");
    effect->handleMessage(&deactivate);
    // The request and the clock's client count change on the calling thread, so both can be read
    // here without `applyCommands`.
    EXPECT_FALSE(effect->isActivationRequested());
    EXPECT_EQ(clock.clients, 0);
    FMessage settings("Send Settings");
    // The message carries the position as an integer, and the hook gets it as a double.
    settings.setInt("SongPosition", 1920);
    effect->handleMessage(&settings);
    ASSERT_EQ(effect->positions.size(), 1u);
    EXPECT_DOUBLE_EQ(effect->positions[0], 1920.0);
    EXPECT_TRUE(effect->activatePorts());
    EXPECT_TRUE(effect->isActivationRequested());
    EXPECT_TRUE(effect->deactivatePorts(false));
    EXPECT_FALSE(effect->isActivationRequested());
    effect->activate();
    clock.position = 700.0;
    // Starts the effect anew at the transport's present 700. The client count of 1 at the end
    // shows that the clock was left and joined in balance, not joined twice.
    EXPECT_TRUE(effect->reset(false));
    effect->applyCommands();
    EXPECT_TRUE(effect->isActivationRequested()) << "active again after the reset";
    EXPECT_DOUBLE_EQ(effect->getPosition(), 700.0);
    EXPECT_EQ(clock.clients, 1);
}

TEST_F(TimedMidiEffectTest, PlayInStopTimersComeWithActivationAndGoWithDeactivation)
{
    clock.running = false;
    // Built without `make`, because `setPlayInStop` has to come before the activation that creates
    // the timers, and `make` activates straight away.
    auto* effect = new Probe;
    effect->setClock(&clock);
    effect->setPlayInStop(true);
    effect->bind(&host, 1, true, false);
    effects.push_back(effect);
    effect->activate();
    EXPECT_EQ(clock.clients, 1);
    EXPECT_EQ(clock.liveTimers(PMidiEffect::kRunTimer), 0) << "an interval of no length makes no timer";

    // Takes this effect off the clock again, so that the client counts of 0 further down speak for
    // the second effect alone.
    effect->deactivate();
    // A subclass's interval: 1920 ticks.
    struct Interval : Probe {
        Interval() { setTimerInterval(1920.0); }
    };
    auto* timed = new Interval;
    timed->setClock(&clock);
    timed->setPlayInStop(true);
    timed->bind(&host, 2, true, false);
    effects.push_back(timed);
    // The second round shows that a deactivation leaves nothing behind that would keep the timers
    // from coming back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        timed->activate();
        // A second activation in a row must not add another pair of timers: one live timer of each
        // id is expected.
        timed->activate();
        EXPECT_EQ(clock.liveTimers(PMidiEffect::kRunTimer), 1);
        EXPECT_EQ(clock.liveTimers(PMidiEffect::kStopTimer), 1);
        timed->applyCommands();
        EXPECT_TRUE(timed->isActive());
        EXPECT_TRUE(timed->isStopped());
        // The newest record is the timer that runs while the transport is stopped, as its
        // `whenStopped` shows. Removed timers stay in the list, so the newest is still the last in
        // the second round.
        EXPECT_DOUBLE_EQ(clock.timers.back().period, 2.0) << "1920 ticks at 120 are two seconds";
        EXPECT_TRUE(clock.timers.back().whenStopped);
        timed->deactivate();
        EXPECT_EQ(clock.liveTimers(PMidiEffect::kRunTimer), 0);
        EXPECT_EQ(clock.liveTimers(PMidiEffect::kStopTimer), 0);
        EXPECT_EQ(clock.clients, 0);
        timed->applyCommands();
        EXPECT_FALSE(timed->isActive());
    }
}

TEST_F(TimedMidiEffectTest, TheStoreHandsOutItsEventsAndCountsWhatItCannot)
{
    PEventStore store(PEventStore::kMidi, 4);
    std::vector<PEvent*> taken;
    for (int32_t i = 0; i < 4; ++i) {
        PEvent* event = store.take();
        ASSERT_NE(event, nullptr) << i;
        taken.push_back(event);
    }
    // With all four events out, the fifth request gets null and is counted as refused; the store
    // does not grow.
    EXPECT_EQ(store.take(), nullptr);
    EXPECT_EQ(store.getRefusedCount(), 1);
    // Leaves a mark on the event so that the clearing can be seen when it is handed out again.
    taken[2]->setTime(5.0);
    taken[2]->release();
    PEvent* again = store.take();
    // Any other answer would mean that an event still in use was handed out, since this is the one
    // event that came back.
    EXPECT_EQ(again, taken[2]) << "the one given back";
    EXPECT_DOUBLE_EQ(again->getTime(), -1.0) << "cleared";
    again->release();
    for (int32_t i : {0, 1, 3})
        taken[size_t(i)]->release();
}

// A system exclusive store's messages hold their bytes, up to its size and no further; one
// comes back only once neither it nor a copy sharing its bytes is held elsewhere, so that a
// message still queued somewhere as a copy is never overwritten.
TEST_F(TimedMidiEffectTest, TheSysexStoreReusesAMessageOnlyOnceNoCopySharesItsBytes)
{
    constexpr int32_t kBytes = 8;
    PEventStore store(PEventStore::kSysex, 2, kBytes);
    const uint8_t bytes[kBytes + 1] = {0xF0, 1, 2, 3, 4, 5, 6, 0xF7, 0xF7};
    struct Case {
        int32_t length;
        bool made;
    };
    // The accepted lengths run from 2 to the store's 8 bytes. Just the length is judged: the cases
    // of 2 and 7 bytes do not end in 0xF7 and are still made.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{kBytes - 1, true}, Case{kBytes, true},
                          Case{kBytes + 1, false}}) {
        const int64_t refused = store.getRefusedCount();
        PSysexEvent* event = store.makeSysex(bytes, c.length);
        EXPECT_EQ(event != nullptr, c.made) << c.length;
        EXPECT_EQ(store.getRefusedCount() - refused, c.made ? 0 : 1) << c.length;
        if (!event)
            continue;
        ASSERT_EQ(event->getDataLength(), c.length);
        EXPECT_TRUE(std::equal(bytes, bytes + c.length, event->getData()));
        // Given back before the next case, so a refusal here comes from the length and not from an
        // empty store.
        event->release();
    }
    PSysexEvent* first = store.makeSysex(bytes, 3);
    ASSERT_NE(first, nullptr);
    // The clone shares the bytes of the first message. Releasing the first alone therefore does
    // not free it: writing a new message into it would change the copy.
    auto* copy = static_cast<PSysexEvent*>(first->clone());
    first->release();
    PSysexEvent* second = store.makeSysex(bytes + 1, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->getChunk(), copy->getChunk()) << "the copy's bytes stay its own";
    // Both messages are taken although the test holds just one of them directly, since the other
    // is kept back by its copy.
    EXPECT_EQ(store.makeSysex(bytes, 2), nullptr) << "one held, one shared by a copy";
    EXPECT_EQ((std::vector<uint8_t>(copy->getData(), copy->getData() + copy->getDataLength())),
              (std::vector<uint8_t>{0xF0, 1, 2}));
    copy->release();
    PSysexEvent* third = store.makeSysex(bytes, 4);
    // The last sharer is gone, so the first message can be written again, this time with four
    // bytes.
    ASSERT_NE(third, nullptr) << "free once the copy went";
    EXPECT_EQ(third->getDataLength(), 4);
    second->release();
    third->release();
}

TEST_F(TimedMidiEffectTest, TheTestPatternPlaysKickSnareAndHatOverTwoPassesOfABar)
{
    auto* effect = make<PTestEffect>();
    ASSERT_EQ(effect->getTimerInterval(), 1920.0);
    // The first voice of each sequence. The bar expected below contains 36, 38 and 42 alone, so
    // the other five sequences have to stay silent.
    const int32_t notes[PTestEffect::kSequences] = {36, 38, 42, 43, 45, 46, 47, 49};
    for (int32_t i = 0; i < PTestEffect::kSequences; ++i)
        EXPECT_EQ(effect->getSequence(i)->voice(0).note, notes[i]) << i;
    // 0.1 s steps while the cycle 0..1920 (2 s) plays twice.
    for (int32_t k = 0; k <= 40; ++k)
        effect->advance(step(k * 0.1, k / 20, true));
    struct Note {
        int32_t tick;
        uint8_t note;
        int32_t length;
    };
    // In time, each step in the order of the sequences.
    const Note bar[] = {{0, 36, 480},    {0, 38, 960},   {0, 42, 240},    {240, 42, 240},  {480, 36, 480},
                        {480, 42, 240},  {720, 42, 240}, {960, 36, 480},  {960, 38, 960},  {960, 42, 240},
                        {1200, 42, 240}, {1440, 36, 480}, {1440, 42, 240}, {1680, 42, 240}};
    constexpr size_t kBar = sizeof bar / sizeof bar[0];
    ASSERT_EQ(ear.heard.size(), 2 * kBar);
    for (size_t i = 0; i < ear.heard.size(); ++i) {
        SCOPED_TRACE(i);
        const Note& expected = bar[i % kBar];
        const Listener::Heard& got = ear.heard[i];
        // The second pass is heard one cycle later in the player's time: tick 960 is at 1 s in the
        // first pass and at 3 s in the second.
        EXPECT_DOUBLE_EQ(got.time, expected.tick / 960.0 + 2.0 * double(i / kBar));
        EXPECT_DOUBLE_EQ(got.length, expected.length / 960.0);
        // 0x90 with the host's channel 7.
        EXPECT_EQ(got.status, 0x97) << "note-on in the track's channel";
        EXPECT_EQ(got.note, expected.note);
        EXPECT_EQ(got.velocity, 100);
        EXPECT_TRUE(got.flags & PEvent::kTransportTimeFlag);
    }
    EXPECT_EQ(effect->getCyclePass(), 2);
    EXPECT_EQ(effect->getLostEventCount(), 0);
}

TEST_F(TimedMidiEffectTest, TheTestPatternHoldsPlayedNoteOnsAndPassesEverythingOn)
{
    auto* effect = make<PTestEffect>();
    // A step to 0 starts the effect with an empty window, so no pattern note has sounded yet and
    // the three events heard below are the played ones.
    effect->advance(step(0.0));
    auto* noteOn = new PMidiEvent(0x90, 70, 100);
    noteOn->setTime(0.05);
    auto* unheld = new PMidiEvent(0x90, 71, 100);
    unheld->setTime(0.05);
    unheld->setFlag(PTestEffect::kNoHoldFlag, true);
    auto* control = new PMidiEvent(0xB0, 7, 100);
    control->setTime(0.05);
    for (PMidiEvent* event : {noteOn, unheld, control})
        effect->processEvent(event);
    // The control change is not a note and the second note carries the flag against holding, so
    // one of the three is held. Holding does not delay anything: all three are passed on at once.
    EXPECT_EQ(effect->getHeldInput().getCount(), 1);
    ASSERT_EQ(ear.heard.size(), 3u) << "passed on unchanged";
    EXPECT_EQ(ear.heard[0].note, 70);
    EXPECT_EQ(ear.heard[2].status, 0xB0);
    // The held note is at 0.05 s, tick 48, inside the window from 0 to 96.
    effect->advance(step(0.1));
    EXPECT_EQ(effect->getHeldInput().getCount(), 0) << "released by the window";
    for (PMidiEvent* event : {noteOn, unheld, control})
        event->release();
}

TEST_F(TimedMidiEffectTest, TheTestPatternFollowsALocateIntoTheMiddleOfABar)
{
    auto* effect = make<PTestEffect>();
    effect->advance(step(0.0));
    // Tick 6260, which is 500 ticks into the bar that starts at 5760.
    effect->onLocate(1920.0 * 3 + 500.0);
    EXPECT_DOUBLE_EQ(effect->getPatternBar(), 1920.0 * 3);
    // A cursor is the index of the next step to play. With steps at 0, 480 and 960, the first one
    // at or after 500 is index 2; with a step every 240 it is 720, index 3; with steps at 0 and
    // 960 it is index 1.
    EXPECT_EQ(effect->getSequence(0)->getCursor(), 2) << "the step at 960 is the first not passed";
    EXPECT_EQ(effect->getSequence(2)->getCursor(), 3) << "the step at 720";
    EXPECT_EQ(effect->getSequence(1)->getCursor(), 1);
}

} } // namespace
} // namespace lumetra::test
