// Writing automation: the write pass and its hold and return points, the write modes,
// cycle folding and the undo step of a pass.

#include "model/automation/tests/AutomationTestSupport.h"

#include "devices/core/tests/SoloMuteTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MControllerHooks.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationPlayer.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationWritePass.h"
#include "model/automation/PAutomation.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/ui/TickClock.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"

#include <climits>
#include <sstream>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Wraps plain seconds for the transport calls that take a TTime.
TTime seconds(double value) { return TTime(gSecondsDomain, value); }

// The automated project with the lane of parameter 1 there from the start, its transport
// standing at 12 s.
class AutomationWriteTest : public ::testing::Test, protected AutomatedProject {
protected:
    void SetUp() override
    {
        // The transport, the mode and the idle hook are shared by the whole process, so they are
        // put into a known state before build() creates anything that may use them.
        TGTransport::resetForTesting();
        MAutomation::getModeValue()->setValue(MAutomation::kTouchFader);
        MModelServices::instance().idle = &idleHook;
        build();
        device->number.setWantsEditBrackets(true);
        lane = node->createTrackEvent(1);
        // A failure here is fatal, and gtest then skips the test body but still runs TearDown().
        ASSERT_TRUE(trackEvent->activate());
        locate(12.0);
        ui::setTickClock(&ticks);
    }
    void TearDown() override
    {
        // The project goes first, while the idle hook and the clock are still in place. Both are
        // members of the fixture, so the global pointers to them must be cleared before it dies.
        destroy();
        TGTransport::resetForTesting();
        MModelServices::resetForTesting();
        ui::setTickClock(nullptr);
        MAutomation::getModeValue()->setValue(MAutomation::kTouchFader);
        // A latching pass disables the shared mode value, so a test that fails halfway could leave
        // it disabled for the next one.
        MAutomation::getModeValue()->setEnabled(true);
    }
    MDataNode* list() const { return lane->getNode(); }
    GActionProcessor* undo() const { return root->getActionProcessor(); }
    static void locate(double time)
    {
        // The locate is only asked for here; processing the commands carries it out, so the
        // transport stands at the new time when this returns.
        gTransport().locate(seconds(time));
        gTransport().processCommands();
    }
    // The transport runs (a start asked for) without moving on.
    static void run() { gTransport().start(); }
    // The play time moves on without any command (a locate would stop the transport).
    static void playTo(double time) { gTransport().advanceTo(time); }
    static void stop() { gTransport().stop(); }
    bool idle()
    {
        // Delivers one idle message by hand, so a test decides exactly when the automation does
        // its periodic work.
        auto* message = new FMessage(PAutomation::kIdleMessage);
        const bool handled = automation().handleMessage(message);
        message->release();
        return handled;
    }
    std::string points() const { return describePoints(list()); }
    // A change of the device's number control, held or not.
    bool change(double time, float value, bool held)
    {
        // recordValue() gets the control and not a value, so the held state and the new value must
        // be set on it first. The time is free: it need not match the transport's position.
        device->number.setEditing(held);
        device->number.setNormalized(value);
        return automation().recordValue(time, device, &device->number);
    }
    std::string lastUndo() const
    {
        // With nothing to undo there is no action, and the text is empty.
        GAction* action = undo()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }

    FakeIdle idleHook;
    // Ten seconds into the interface clock.
    ui::VirtualTickClock ticks{600};
    MAutomationTrackEvent* lane = nullptr;
};

TEST_F(AutomationWriteTest, ATouchedValueOverALineKeepsTheLineAroundIt)
{
    addPoints(list(), {{5.0, 0.2f}, {20.0, 0.8f}});
    // The old line climbs 0.6 in 15 s, or 0.04 a second. That makes 0.2 + 4.9 * 0.04 = 0.396 at
    // 9.9 s and 0.404 at 10.1 s, the points 0.1 s either side of the written one.
    automation().writePoint(10.0, 0.9f, 1, true);
    EXPECT_EQ(points(), "(5.000, 0.200) (9.900, 0.396) (10.000, 0.900) (10.100, 0.404) (20.000, 0.800)")
        << "the line before and a return point after";
    EXPECT_TRUE(track()->isWriting());
    EXPECT_TRUE(undo()->isLocked()) << "no undo while the pass runs";

    // The return point moves to 12.0 s, 0.1 s ahead of the play position, and takes the old line's
    // value there: 0.2 + 7 * 0.04 = 0.48.
    automation().advancePass(11.9, lane, MAutomation::kTouchFader);
    EXPECT_EQ(points(), "(5.000, 0.200) (9.900, 0.396) (10.000, 0.900) (11.900, 0.900) (12.000, 0.480) "
                        "(20.000, 0.800)")
        << "the hold point carries the value to the play position, the return point runs ahead";

    // Activating the track may already have chased, so only the difference counts.
    const int chased = device->chased;
    automation().writePoint(12.0, 0.9f, 1, false);
    EXPECT_FALSE(track()->isWriting()) << "an untouched value ends the pass";
    EXPECT_EQ(device->chased, chased + 1) << "playback starts again from the new points";
    EXPECT_FALSE(undo()->isLocked());
    // Before the reduction the pass left (11.999, 0.9) too; it lies on the flat stretch.
    EXPECT_EQ(points(), "(5.000, 0.200) (9.900, 0.396) (10.000, 0.900) (12.000, 0.900) (12.100, 0.484) "
                        "(20.000, 0.800)");
    EXPECT_EQ(undo()->countUndoActions(), 1);
    EXPECT_EQ(lastUndo(), "Write Automation");
    undo()->undo();
    EXPECT_EQ(points(), "(5.000, 0.200) (20.000, 0.800)") << "one undo takes back the pass and its reduction";
    undo()->redo();
    EXPECT_EQ(list()->getEventCount(), 6);
}

TEST_F(AutomationWriteTest, OldPointsThePlayPositionPassesGo)
{
    // The points at 10.5 and 10.8 s lie between the start of the pass and its play position and
    // are removed. The return value still depends on them: from 0.1 at 10.8 s towards 0.2 at 30 s
    // the old line is at 0.102 at 11.1 s, so it must come from the automation as it was before the
    // pass.
    addPoints(list(), {{0.0, 0.2f}, {10.5, 0.3f}, {10.8, 0.1f}, {30.0, 0.2f}});
    automation().writePoint(10.0, 0.9f, 1, true);
    automation().advancePass(11.0, lane, MAutomation::kTouchFader);
    EXPECT_EQ(points(), "(0.000, 0.200) (9.900, 0.294) (10.000, 0.900) (11.000, 0.900) (11.100, 0.102) "
                        "(30.000, 0.200)");
    automation().writePoint(11.2, 0.9f, 1, false);
}

TEST_F(AutomationWriteTest, PointsNearTheWrittenOnesDecideWhatThePassAdds)
{
    struct Case {
        const char* name;
        double existing;
        const char* written;
    };
    // The pass writes 0.9 at 10 s over a list at 0.1 whose only other point lies near
    // 9.9 s (the point before the pass) or near 10 s (the point the value replaces).
    const Case cases[] = {
        {"a point just within 0.001 of the point before", 9.9009, "(9.901, 0.100) (10.000, 0.900)"},
        {"a point just outside it", 9.9011, "(9.900, 0.100) (9.901, 0.100) (10.000, 0.900)"},
        {"a point just within 0.0001 of the written one", 10.00009, "(9.900, 0.100) (10.000, 0.900)"},
        {"a point just outside it", 10.00011, "(9.900, 0.100) (10.000, 0.900) (10.000, 0.100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied through an accessor of its own, released before addPoints() opens the next one.
        MAccessor* writer = list()->createAccessor(MAccessor::kWrite);
        writer->removeAll();
        writer->release();
        addPoints(list(), {{c.existing, 0.1f}});
        automation().writePoint(10.0, 0.9f, 1, true);
        EXPECT_EQ(points(), c.written);
        // Fetched while the pass runs and only compared with null afterwards, never followed.
        // Ending the pass lets the next row open a new one with its own point before.
        MAutomationWritePass* pass = lane->getWritePass();
        automation().endPass(lane);
        EXPECT_NE(pass, nullptr);
    }
}

TEST_F(AutomationWriteTest, ALongListIsReducedUnderTheBusyCursor)
{
    dialogs::ScriptedBusyCursor cursor;
    dialogs::setBusyCursorBackend(&cursor);
    // With the one point the pass adds, the reduction sees 249, 250 and 251 points.
    for (int32_t before : {248, 249, 250}) {
        MAccessor* writer = list()->createAccessor(MAccessor::kWrite);
        writer->removeAll();
        // The values alternate between 1 and 0, so no point lies on the line between its
        // neighbours.
        for (int32_t i = 0; i < before; ++i)
            writer->insert(new MParamEvent(double(i), i % 2 ? 0.0f : 1.0f, false));
        writer->release();
        // The cursor counts over all rows, so each row looks at its own difference.
        const int32_t shown = cursor.shown();
        // The same value as the list's last: the pass adds its one point only.
        automation().writePoint(1000.0, before % 2 ? 1.0f : 0.0f, 1, true);
        automation().endPass(lane);
        EXPECT_EQ(cursor.shown() - shown, before + 1 > MAutomation::kBusyReduction ? 1 : 0) << before + 1;
        // A cursor that was shown must have been closed again by the time endPass() returns.
        EXPECT_EQ(cursor.open(), 0);
    }
    // The backend is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    dialogs::setBusyCursorBackend(nullptr);
}

TEST_F(AutomationWriteTest, IdleAdvancesRunningPassesAtMostEvery50Milliseconds)
{
    addPoints(list(), {{0.0, 0.5f}, {60.0, 0.5f}});
    automation().setWriteEnabled(true);
    locate(10.0);
    run();
    change(10.0, 0.5f, true);
    playTo(10.5);
    // The first idle message advances the pass, which creates the hold point and starts the 50 ms
    // count.
    idle();
    MAutomationWritePass* pass = lane->getWritePass();
    ASSERT_NE(pass, nullptr);
    ASSERT_NE(pass->hold, nullptr);
    EXPECT_EQ(pass->anchor->getStart(), 10.0);
    // At 60 ticks a second two ticks are 33 ms and move nothing; one more makes 50 ms and the hold
    // point moves. The refused message must not restart the count, or the single tick after it
    // would not be enough.
    for (const auto& [advance, moved] : {std::pair{2u, false}, std::pair{1u, true}}) {
        // The play time moves before every message, so a hold point that stays put can only be due
        // to the throttle.
        playTo(gTransport().getPlayTimeSeconds() + 0.5);
        const double before = pass->hold->getStart();
        ticks.advance(advance);
        idle();
        EXPECT_EQ(pass->hold->getStart() != before, moved) << ui::ticksToMilliseconds(advance) << " ms";
    }
    stop();
    change(12.0, 0.5f, false);
}

TEST_F(AutomationWriteTest, TheIdleThrottleHoldsAcrossTheWrapOfTheMillisecondClock)
{
    // Tick 128,849,019 is the first whose int32 milliseconds would pass 2^31 - 1.
    constexpr uint32_t kBeforeWrap = 128'849'010;
    // 128,849,019 * 1000 / 60 is 2,147,483,650, three over the limit; one tick earlier it is
    // 2,147,483,633. The two assertions pin the wrap to step 9 of the loop.
    static_assert(int64_t(kBeforeWrap + 9) * 1000 / 60 > INT32_MAX);
    static_assert(int64_t(kBeforeWrap + 8) * 1000 / 60 <= INT32_MAX);
    addPoints(list(), {{0.0, 0.5f}, {600.0, 0.5f}});
    automation().setWriteEnabled(true);
    // Set before the first idle message, so the count starts just below the wrap.
    ticks.set(kBeforeWrap);
    locate(10.0);
    run();
    change(10.0, 0.5f, true);
    playTo(10.5);
    idle();
    MAutomationWritePass* pass = lane->getWritePass();
    ASSERT_NE(pass, nullptr);
    ASSERT_NE(pass->hold, nullptr);
    // The tick at which an advance was last due, by the test's own reckoning: steps 3, 6, 9 and so
    // on up to 24. Step 9 is the first one beyond the wrap, so the difference taken there spans
    // it.
    uint32_t advanced = kBeforeWrap;
    // One tick at a time from nine before the wrap to well past it: 50 ms are three ticks.
    for (uint32_t step = 1; step <= 24; ++step) {
        ticks.set(kBeforeWrap + step);
        // Every step moves the play time, so an advance that is due must show in the hold point.
        playTo(gTransport().getPlayTimeSeconds() + 0.05);
        const double before = pass->hold->getStart();
        idle();
        const bool due = ticks.ticks() - advanced >= 3;
        EXPECT_EQ(pass->hold->getStart() != before, due) << "tick " << ticks.ticks();
        if (due)
            advanced = ticks.ticks();
    }
    // Guards the loop itself: it must run far enough to expect advances beyond the wrap.
    EXPECT_GT(advanced, kBeforeWrap + 9) << "passes advanced after the wrap too";
    stop();
    change(20.0, 0.5f, false);
}

TEST_F(AutomationWriteTest, TheSameValueAsBeforeNeedsNoPointBeforeThePass)
{
    addPoints(list(), {{0.0, 0.5f}, {60.0, 0.5f}});
    // The old automation at 9.9 s is already 0.5, so a point there would change nothing. The
    // return point at 10.1 s is added all the same.
    automation().writePoint(10.0, 0.5f, 1, true);
    EXPECT_EQ(points(), "(0.000, 0.500) (10.000, 0.500) (10.100, 0.500) (60.000, 0.500)");
    automation().endPass(lane);
}

TEST_F(AutomationWriteTest, HeldValuesBecomeHoldPointsOnlyAfterAWhile)
{
    automation().writePoint(10.0, 0.3f, 1, true);
    EXPECT_EQ(points(), "(10.000, 0.300)") << "no automation after it: no return point";
    // This sets a hold point at 10.1 s. It is gone again once the value at 10.2 s is written,
    // because the gap is short enough for a line.
    automation().advancePass(10.1, lane, MAutomation::kTouchFader);
    automation().writePoint(10.2, 0.4f, 1, true);
    EXPECT_EQ(points(), "(10.000, 0.300) (10.200, 0.400)") << "0.2 s apart: a line joins them";
    automation().advancePass(10.45, lane, MAutomation::kTouchFader);
    automation().writePoint(10.5, 0.5f, 1, true);
    EXPECT_EQ(points(), "(10.000, 0.300) (10.200, 0.400) (10.500, 0.500)") << "exactly 0.3 s: still a line";
    automation().advancePass(10.8, lane, MAutomation::kTouchFader);
    // 0.3001 s after the last value, so 0.5 is held until 0.001 s before the new one: 10.7991,
    // printed as 10.799. The new point at 10.8001 prints as 10.800.
    automation().writePoint(10.8001, 0.6f, 1, true);
    EXPECT_EQ(points(), "(10.000, 0.300) (10.200, 0.400) (10.500, 0.500) (10.799, 0.500) (10.800, 0.600)")
        << "just over 0.3 s: the value held until just before the new one";
    automation().endPass(lane);
}

TEST_F(AutomationWriteTest, TheReturnPointGoesOnceThePreviousAutomationHasEnded)
{
    addPoints(list(), {{0.0, 0.2f}, {10.5, 0.2f}});
    automation().writePoint(10.0, 0.6f, 1, true);
    ASSERT_NE(lane->getWritePass()->returnPoint, nullptr);
    // The return point would lie at 10.49 s, still before the old automation's end at 10.5 s. The
    // next advance would put it at 10.51 s, so it goes, and the hold point stays at 10.39 s.
    automation().advancePass(10.39, lane, MAutomation::kTouchFader);
    EXPECT_NE(lane->getWritePass()->returnPoint, nullptr) << "the old automation goes on 0.1 s ahead";
    automation().advancePass(10.41, lane, MAutomation::kTouchFader);
    EXPECT_EQ(lane->getWritePass()->returnPoint, nullptr);
    EXPECT_EQ(points(), "(0.000, 0.200) (9.900, 0.200) (10.000, 0.600) (10.390, 0.600) (10.500, 0.200)")
        << "the hold point stays at the last advance";
    automation().endPass(lane);
}

TEST_F(AutomationWriteTest, AValueOutsideAPassIsOneUndoStepAndAtZeroTheInitialValue)
{
    // No pass is running and the value is not held, so the write is complete at once: one point,
    // one undo step, and no lock left on the undo list.
    automation().writePoint(0.0, 0.7f, 1, false);
    EXPECT_EQ(points(), "(0.000, 0.700)");
    EXPECT_EQ(lane->getInitialValue(), 0.7f);
    EXPECT_FALSE(track()->isWriting());
    EXPECT_EQ(undo()->countUndoActions(), 1);
    EXPECT_EQ(lastUndo(), "Write Automation");
    // The device has only parameters 1 and 2, so the lane is made for the tag alone, without a
    // parameter behind it.
    automation().writePoint(3.0, 0.1f, 7, false);
    ASSERT_NE(node->findTrackEvent(7), nullptr) << "a tag without a lane gets one";
    EXPECT_EQ(node->findTrackEvent(7)->getNode()->getEventCount(), 1);
}

TEST_F(AutomationWriteTest, APassEndedFromOutsideKeepsWhatItHeld)
{
    automation().writePoint(10.0, 0.3f, 1, true);
    automation().advancePass(11.0, lane, MAutomation::kTouchFader);
    // Deactivating the track has to end the pass as well, or the undo list would stay locked with
    // nothing left to release it.
    trackEvent->deactivate();
    EXPECT_FALSE(lane->hasWritePass());
    EXPECT_FALSE(undo()->isLocked());
    EXPECT_EQ(undo()->countUndoActions(), 1);
    // Undo must empty the list: a hold point added outside the undo step would remain at 11 s.
    undo()->undo();
    EXPECT_EQ(list()->getEventCount(), 0) << "the hold point was part of the undo step";
}

TEST_F(AutomationWriteTest, CycleLapsCloseThePassAtTheRightLocatorAndOpenItAtTheLeft)
{
    // One lap is 4 s long, so a time beyond the right locator is folded back by 4 s: 9.0 becomes
    // 5.0 and 9.5 becomes 5.5.
    gTransport().setLocators(seconds(4.0), seconds(8.0));
    gTransport().setCycleOn(true);
    locate(5.0);
    ASSERT_TRUE(gTransport().isInsideCycle());
    EXPECT_EQ(automation().foldCycle(8.0), 8.0) << "the right locator itself is not folded";
    EXPECT_EQ(automation().foldCycle(7.0), 7.0);
    run();
    // The pass has to be open before the fold, because it is the fold past 8 s that closes it
    // there and opens the next at 4 s.
    automation().writePoint(7.0, 0.6f, 1, true);
    EXPECT_EQ(automation().foldCycle(9.0), 5.0);
    EXPECT_EQ(automation().getCyclePass(), 1);
    EXPECT_EQ(automation().getEndTime(), 8.0);
    ASSERT_TRUE(lane->hasWritePass());
    EXPECT_EQ(lane->getWritePass()->anchor->getStart(), 4.0) << "a new pass at the left locator";
    EXPECT_EQ(points(), "(4.000, 0.600) (4.100, 0.600) (7.000, 0.600) (8.000, 0.600)")
        << "the last lap's points come after the new one: a return point carries them";
    EXPECT_EQ(undo()->countUndoActions(), 1) << "the first lap's pass is one undo step";
    // A second fold within a lap must leave the open pass alone; closing it again would add an
    // undo step.
    EXPECT_EQ(automation().foldCycle(9.5), 5.5);
    EXPECT_EQ(undo()->countUndoActions(), 1) << "the same lap";
    automation().endPass(lane);
}

// --- Write modes ---------------------------------------------------------------------------

TEST_F(AutomationWriteTest, TheModeValueHoldsThreeModes)
{
    UStringListValue* mode = MAutomation::getModeValue();
    EXPECT_EQ(mode->getMin(), 0);
    EXPECT_EQ(mode->getMax(), 2);
    EXPECT_STREQ(mode->getStringAt(2), "X-Over");
    // 1 and 2 are taken as they are, while 3 is held at the maximum of 2.
    for (int32_t set : {1, 2, 3}) {
        mode->setValue(set);
        EXPECT_EQ(automation().updateMode(), std::min(set, 2)) << set;
    }
}

TEST_F(AutomationWriteTest, TouchFaderWritesWhileRunningOrWithShiftAndOption)
{
    SettableModifiers keys;
    automation().setWriteEnabled(true);
    // The change counts as taken although no point is written, since it becomes the lane's initial
    // value.
    EXPECT_TRUE(change(12.0, 0.4f, false));
    EXPECT_EQ(list()->getEventCount(), 0) << "stopped: nothing is written";
    EXPECT_EQ(lane->getInitialValue(), 0.4f) << "an empty lane takes the value";
    // The match is exact: either key alone writes nothing, and neither do both together with a
    // third one (0x7).
    for (uint32_t bits : {0x1u, 0x2u, 0x1u | 0x2u | 0x4u}) {
        keys.last = bits;
        change(12.0, 0.4f, false);
        EXPECT_EQ(list()->getEventCount(), 0) << bits;
    }
    keys.last = 0x1 | 0x2;
    change(12.0, 0.45f, false);
    EXPECT_EQ(points(), "(12.000, 0.450)");
    EXPECT_EQ(undo()->countUndoActions(), 1);
    // The keys are let go, so from here on the running transport is the only reason to write.
    keys.last = 0;

    run();
    change(13.0, 0.5f, true);
    EXPECT_TRUE(track()->isWriting()) << "held: a pass";
    change(13.5, 0.6f, true);
    // The pass began at 13 s and closes here as a single undo step, next to the one from the
    // stopped write.
    change(14.0, 0.7f, false);
    EXPECT_FALSE(track()->isWriting()) << "the first change after the release ends it";
    EXPECT_EQ(undo()->countUndoActions(), 2);
}

TEST_F(AutomationWriteTest, TheEventControllerServesIdleMessagesAndModifiers)
{
    // As at start-up: the controller's hooks.
    MModelServices::instance().idle = nullptr;
    // The modifier source is shared by the process, so the one found here is put back at the end.
    // It is cleared first so that the assertions below can only pass through the registration.
    PModifierSource* before = PModifierSource::get();
    PModifierSource::set(nullptr);
    registerControllerHooks();
    ASSERT_EQ(MModelServices::instance().idle, &MControllerIdleHook::instance());
    ASSERT_EQ(PModifierSource::get(), &MControllerModifiers::instance());
    {
        // The controller lives in this block only, which lets the check after it see the modifiers
        // without one.
        UController controller;
        automation().setWriteEnabled(true);
        // Read is off, so write alone is what registers the automation for idle messages, and
        // switching write off removes it again.
        EXPECT_EQ(controller.countIdleReceivers(), 1);
        controller.setModifierBits(0x1 | 0x2, true);
        change(12.0, 0.45f, false);
        EXPECT_EQ(points(), "(12.000, 0.450)") << "Shift and Option held at the controller";
        automation().setWriteEnabled(false);
        EXPECT_EQ(controller.countIdleReceivers(), 0);
    }
    EXPECT_EQ(PModifierSource::last(), 0u) << "no controller: nothing held";
    PModifierSource::set(before);
}

TEST_F(AutomationWriteTest, WriteOffWritesNothingAndReadChasesAgain)
{
    const int chased = device->chased;
    // Read is switched on and write stays off: the change below is held and the transport runs,
    // and still nothing may reach the list.
    automation().setReadEnabled(true);
    EXPECT_EQ(device->chased, chased + 1);
    run();
    change(13.0, 0.5f, true);
    EXPECT_EQ(list()->getEventCount(), 0);
    EXPECT_FALSE(track()->isWriting());
}

TEST_F(AutomationWriteTest, AutolatchWritesUntilTheTransportStops)
{
    MAutomation::getModeValue()->setValue(MAutomation::kAutolatch);
    automation().setWriteEnabled(true);
    // Without a running transport autolatch takes nothing, so the list is still empty when the run
    // starts.
    change(10.0, 0.5f, false);
    EXPECT_EQ(list()->getEventCount(), 0) << "stopped: not written";
    run();
    change(10.0, 0.5f, true);
    change(10.5, 0.6f, false);
    EXPECT_TRUE(automation().isWriting());
    EXPECT_TRUE(track()->isWriting()) << "released: the pass goes on";
    // The mode value is disabled by an idle message and not by the write, so one has to come
    // before the check.
    idle();
    EXPECT_FALSE(MAutomation::getModeValue()->isEnabled()) << "no mode change while latching";
    // The stop only asks for the end; the next idle message closes the pass. The transport has
    // stood at 12 s since SetUp(), as run() moves no time, which is why the last point lies at 12
    // s.
    stop();
    idle();
    EXPECT_FALSE(automation().isWriting());
    EXPECT_FALSE(track()->isWriting());
    idle();
    EXPECT_TRUE(MAutomation::getModeValue()->isEnabled()) << "free again at the next idle message";
    EXPECT_EQ(points(), "(10.000, 0.500) (10.500, 0.600) (12.000, 0.600)")
        << "closed at the stop time with the last written value";
}

TEST_F(AutomationWriteTest, SwitchingWriteOffEndsALatchingPass)
{
    MAutomation::getModeValue()->setValue(MAutomation::kAutolatch);
    automation().setWriteEnabled(true);
    // Read keeps the automation registered for idle messages, so switching write off may leave the
    // end pending for the next one.
    automation().setReadEnabled(true);
    run();
    change(10.0, 0.5f, true);
    automation().setWriteEnabled(false);
    EXPECT_TRUE(automation().isEndPending());
    EXPECT_TRUE(track()->isWriting()) << "read keeps the idle messages coming: the next one ends it";
    idle();
    EXPECT_FALSE(track()->isWriting());

    // With read off as well, nothing would deliver that message, so the second pass has to end
    // inside setWriteEnabled().
    automation().setReadEnabled(false);
    automation().setWriteEnabled(true);
    change(13.0, 0.5f, true);
    automation().setWriteEnabled(false);
    EXPECT_FALSE(track()->isWriting()) << "no idle message would come: ended at once";
    EXPECT_FALSE(undo()->isLocked());
}

TEST_F(AutomationWriteTest, XOverEndsWhereTheNewValueCrossesTheOldAutomation)
{
    // The old automation is flat at 0.5, so the distance is easy to follow: 0.0099 at 10.2 s, 0.2
    // at 10.5 s, which arms the crossing from above, and -0.05 at 11 s, which is the crossing.
    addPoints(list(), {{0.0, 0.5f}, {60.0, 0.5f}});
    MAutomation::getModeValue()->setValue(MAutomation::kXOver);
    automation().setWriteEnabled(true);
    run();
    change(10.0, 0.5f, true);
    EXPECT_FALSE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverArmed);
    change(10.2, 0.5099f, true);
    EXPECT_FALSE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverArmed) << "below 0.01: not armed";
    change(10.5, 0.7f, true);
    EXPECT_TRUE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverArmed);
    EXPECT_TRUE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverAbove);
    change(11.0, 0.45f, true);
    EXPECT_FALSE(track()->isWriting()) << "crossed: the pass ended";
    EXPECT_TRUE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverHoldOff);
    EXPECT_FLOAT_EQ(device->number.getNormalized(), float(lane->getValueAt(11.0)))
        << "the control follows the automation";
    // Kept to show that neither the value still held after the crossing nor its release adds or
    // moves a point.
    const std::string written = points();
    // The hold-off flag blocks this one. Without it a control still in the hand would open a new
    // pass right after the crossing.
    change(11.5, 0.3f, true);
    EXPECT_EQ(points(), written) << "still held: nothing written";
    change(11.6, 0.3f, false);
    EXPECT_FALSE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverHoldOff) << "let go";
    EXPECT_EQ(points(), written);
    EXPECT_EQ(undo()->countUndoActions(), 1);
}

TEST_F(AutomationWriteTest, XOverFindsACrossingWhileTheValueStandsStill)
{
    // The old line climbs 0.03 a second: 0.506 at 10.2 s, where 0.6 lies well over it and arms the
    // crossing, and 0.6 at about 13.33 s, where it meets the held value.
    addPoints(list(), {{0.0, 0.2f}, {20.0, 0.8f}});
    MAutomation::getModeValue()->setValue(MAutomation::kXOver);
    automation().setWriteEnabled(true);
    locate(10.0);
    run();
    change(10.0, 0.5f, true);
    change(10.2, 0.6f, true);
    ASSERT_TRUE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverAbove);
    playTo(12.0);
    // Six ticks are 100 ms, enough to get past the 50 ms throttle.
    ticks.advance(6);
    idle();
    EXPECT_TRUE(track()->isWriting()) << "the old automation is still below";
    // 0.563 is the old line at 12.1 s, 0.1 s ahead of the play position. At 12.0 s it would be
    // 0.56, which the tolerance of 0.001 tells apart.
    EXPECT_NEAR(lane->getDifference()->getFloatValue(), 0.6 - 0.563, 1e-3);
    // At 14 s the old line is at 0.62, above the held 0.6, so the crossing is found by the idle
    // message without any new value.
    playTo(14.0);
    ticks.advance(6);
    idle();
    EXPECT_FALSE(track()->isWriting()) << "the old automation rose above the held value";
    EXPECT_FALSE(automation().isWriting());
    EXPECT_TRUE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverHoldOff) << "still held";
    EXPECT_FALSE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverArmed);
    // Closed at the play time with the held value; reduction thinned the rest.
    std::ostringstream closed;
    closed.setf(std::ios::fixed);
    closed.precision(3);
    // The time is read back from the transport, so the expected text follows the position it
    // really stands at.
    closed << gTransport().getPlayTimeSeconds();
    EXPECT_EQ(points(), "(0.000, 0.200) (10.000, 0.500) (10.200, 0.600) (" + closed.str() + ", 0.600) (20.000, 0.800)");
    EXPECT_FLOAT_EQ(device->number.getNormalized(), 0.6f) << "the control shows the automation there";
}

TEST_F(AutomationWriteTest, XOverArmsFromJustOverTheStep)
{
    MAutomation::getModeValue()->setValue(MAutomation::kXOver);
    automation().setWriteEnabled(true);
    run();
    change(10.0, 0.5f, true);
    // 0.0101 away from the 0.5 before it, just over the step of 0.01; a change of 0.0099 does not
    // arm.
    change(10.1, 0.5101f, true);
    EXPECT_TRUE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverArmed);
    EXPECT_TRUE(lane->getTrackFlags() & MAutomationTrackEvent::kXOverAbove);
    automation().endPass(lane);
    // With the pass ended and the transport stopped, the released change only has to clear the
    // flags. The mask below fails if either of the two is left.
    stop();
    change(10.2, 0.2f, false);
    EXPECT_FALSE(lane->getTrackFlags() & (MAutomationTrackEvent::kXOverArmed | MAutomationTrackEvent::kXOverHoldOff))
        << "stopped: the flags clear";
}

TEST_F(AutomationWriteTest, XOverWithoutALaneTakesNothing)
{
    MAutomation::getModeValue()->setValue(MAutomation::kXOver);
    automation().setWriteEnabled(true);
    run();
    // SetUp() makes a lane for parameter 1 only. In this mode a value for parameter 2 is refused
    // and no lane is created for it, whereas writePoint() makes one for a tag that has none.
    device->onOff.setWantsEditBrackets(true);
    EXPECT_FALSE(automation().recordValue(12.0, device, &device->onOff));
    EXPECT_EQ(node->findTrackEvent(2), nullptr);
}

}} // namespace
} // namespace lumetra::test
