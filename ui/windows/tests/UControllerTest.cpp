// The controller on its own over the headless window server: the idle pass, deferred
// releases, timers, the input and timing services, modifier-key events, the key chain
// with focus navigation, the wheel, and the folders found at start-up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClassRegistry.h"
#include "platform/ui/KeyCodes.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/ui/Toolbox.h"
#include "ui/draw/UResLoader.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ui::HostInput;

// Records the keys and messages that reach it.
class KeyView : public UView {
public:
    KeyView(const URect& frame, const char* name, bool focusable = true) : UView(frame, name)
    {
        setWantsFocus(focusable);
    }
    bool onKeyDown(const UKeyCode& key) override
    {
        downs.push_back(key);
        return takeKeys;
    }
    bool onKeyUp(const UKeyCode& key) override
    {
        ups.push_back(key);
        return takeKeys;
    }
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("Wheel")) {
            wheel.push_back(message->getInt("Distance"));
            return takeWheel;
        }
        return false;
    }
    std::vector<UKeyCode> downs, ups;
    std::vector<int32_t> wheel;
    bool takeKeys = false;
    bool takeWheel = false;
};

class Released : public FShared {
public:
    explicit Released(int& count) : count_(count) {}
    ~Released() override { ++count_; }

private:
    int& count_;
};

class ControllerTest : public AppTest {
protected:
    ControllerTest() : controller(std::make_unique<UController>()) {}
    ~ControllerTest() override { controller.reset(); }

    // Takes the next event of the mask into the controller's record and dispatches it.
    bool dispatchNext(uint16_t mask, uint32_t maxTicks = 600)
    {
        const uint32_t end = host.backend().virtualClock().ticks() + maxTicks;
        ui::EventRecord& e = UController::getEventRecord();
        while (int32_t(host.backend().virtualClock().ticks() - end) < 0) {
            if (ui::WaitNextEvent(mask, &e, 1)) {
                controller->dispatchEvent();
                return true;
            }
        }
        return false;
    }
    uint32_t ticks() { return host.backend().virtualClock().ticks(); }

    std::unique_ptr<UController> controller;
};

TEST_F(ControllerTest, AnIdleReceiverThatRemovesItselfSkipsNothingThatRemains)
{
    std::vector<std::string> calls;
    PassReceiver* self = nullptr;
    PassReceiver first([&](int) { calls.push_back("first"); });
    PassReceiver last([&](int) { calls.push_back("last"); });
    PassReceiver added([&](int) { calls.push_back("added"); });
    PassReceiver remover([&](int n) {
        calls.push_back("remover");
        if (n == 1) {
            controller->removeIdleReceiver(self);
            controller->addIdleReceiver(&added);
        }
    });
    self = &remover;
    controller->addIdleReceiver(&first);
    controller->addIdleReceiver(&remover);
    controller->addIdleReceiver(&last);
    controller->idle();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "remover", "last", "added"}));
    calls.clear();
    controller->idle();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last", "added"}));
    EXPECT_EQ(controller->countIdleReceivers(), 3);

    // While blocked every pass returns at once.
    EXPECT_FALSE(controller->blockIdle(true));
    calls.clear();
    controller->idle();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(controller->blockIdle(false));
    for (PassReceiver* r : {&first, &last, &added})
        controller->removeIdleReceiver(r);
    EXPECT_EQ(controller->countIdleReceivers(), 0);
}

TEST_F(ControllerTest, DeferredReleasesHappenInTheNextPassAndAfterTheLoop)
{
    int released = 0;
    controller->releaseLater(new Released(released));
    EXPECT_EQ(released, 0);
    controller->idle();
    EXPECT_EQ(released, 1);
    // A release that queues another is drained in the same pass.
    class Chain : public FShared {
    public:
        Chain(UController& c, int& count) : c_(c), count_(count) {}
        ~Chain() override { c_.releaseLater(new Released(count_)); }

    private:
        UController& c_;
        int& count_;
    };
    controller->releaseLater(new Chain(*controller, released));
    controller->idle();
    EXPECT_EQ(released, 2);
    EXPECT_EQ(controller->countReleasesWaiting(), 0);
}

TEST_F(ControllerTest, FlushingDoesNothingWhileBlocked)
{
    ui::server().postEvent(ui::keyDown, uintptr_t(0x31) << 8 | ' ');
    UController::setFlushEventsBlocked(true);
    controller->flushEvents();
    EXPECT_TRUE(controller->hasPendingEvents());
    UController::setFlushEventsBlocked(false);
    controller->flushEvents();
    EXPECT_FALSE(controller->hasPendingEvents());
}

TEST_F(ControllerTest, ATimerSendsItsMessageOnceItsIntervalHasPassed)
{
    class TimerTarget : public CmObject {
    public:
        bool handleMessage(FMessage* m) override
        {
            if (m->isID(UController::kTimerMessage))
                timers.push_back(static_cast<UTimer*>(m->getObject("Timer")));
            return true;
        }
        std::vector<UTimer*> timers;
    } target;
    UTimer* timer = controller->createTimer(&target, 7, 100);
    controller->idle();
    EXPECT_TRUE(target.timers.empty());
    host.backend().virtualClock().advance(ui::millisecondsToTicks(100) + 1);
    controller->idle();
    controller->idle(); // the interval starts again
    ASSERT_EQ(target.timers.size(), 1u);
    EXPECT_EQ(target.timers[0], timer);
    EXPECT_EQ(timer->getValue(), 7);
    controller->releaseTimer(timer);
    host.backend().virtualClock().advance(60);
    controller->idle();
    EXPECT_EQ(target.timers.size(), 1u);
}

TEST_F(ControllerTest, ATimerFiresAtMostOncePerPassAPeriodAfterItsLastFiring)
{
    // Notes the millisecond of each firing; the second firing stops the timer from inside
    // its own message.
    class Target : public CmObject {
    public:
        bool handleMessage(FMessage* m) override
        {
            if (!m->isID(UController::kTimerMessage))
                return false;
            fired.push_back(UController::getMilliseconds());
            if (stopAt && int32_t(fired.size()) == stopAt)
                static_cast<UTimer*>(m->getObject("Timer"))->stop();
            return true;
        }
        std::vector<int32_t> fired;
        int32_t stopAt = 0;
    } target;
    target.stopAt = 3;
    const int32_t receivers = controller->countIdleReceivers();
    const int32_t start = UController::getMilliseconds();
    UTimer* timer = controller->createTimer(&target, 0, 50);
    EXPECT_EQ(timer->getPeriod(), 50u);
    EXPECT_EQ(controller->countIdleReceivers(), receivers + 1);
    // One idle pass per tick (16 or 17 ms) for a second of the virtual clock.
    for (int32_t i = 0; i < 60; ++i) {
        host.backend().virtualClock().advance(1);
        controller->idle();
    }
    // Three ticks are exactly 50 ms and two are 33 or 34: the pass at 50 ms fires, the one
    // before does not.
    ASSERT_EQ(target.fired.size(), 3u);
    EXPECT_EQ(target.fired[0] - start, 50);
    for (size_t i = 1; i < target.fired.size(); ++i)
        EXPECT_EQ(target.fired[i] - target.fired[i - 1], 50);
    // Stopped inside its message: gone, and no longer an idle receiver.
    EXPECT_EQ(controller->countIdleReceivers(), receivers);

    // Without a receiver it keeps its timing and sends nothing; made by name it has no
    // receiver and a period of 50 ms, and release destroys it at once.
    CmObject* made = FClassRegistry::getRegistry().createObject("UTimer");
    ASSERT_NE(made, nullptr);
    auto* silent = static_cast<UTimer*>(made);
    EXPECT_EQ(silent->getReceiver(), nullptr);
    EXPECT_EQ(silent->getPeriod(), 50u);
    EXPECT_EQ(silent->clone(), nullptr);
    const uint32_t before = silent->getLastFiring();
    host.backend().virtualClock().advance(ui::millisecondsToTicks(50) + 1);
    controller->idle();
    EXPECT_GE(silent->getLastFiring() - before, 50u);
    made->release();
    EXPECT_EQ(controller->countIdleReceivers(), receivers);
}

// The loop's sleep: long while nothing is due, short for a second after input, while the
// busy hook answers true, and never past the next timer's time or a pass an idle receiver
// asked for (rounded up to whole ticks).
TEST_F(ControllerTest, TheLoopSleepsLongWhileNothingIsDueAndNoLongerThanTheNextTimer)
{
    constexpr uint32_t kShort = UController::kBusySleepTicks, kLong = UController::kQuietSleepTicks;
    EXPECT_EQ(controller->nextSleepTicks(ticks()), kLong) << "no input yet";

    // Input: short until kQuietAfterTicks have passed since the event.
    host.key(0x00);
    ASSERT_TRUE(dispatchNext(ui::keyDownMask));
    const uint32_t input = controller->getLastEventTime();
    const struct {
        uint32_t after;
        uint32_t sleep;
    } sinceInput[] = {{0, kShort},
                      {UController::kQuietAfterTicks - 1, kShort},
                      {UController::kQuietAfterTicks, kLong},
                      {UController::kQuietAfterTicks + 1, kLong}};
    for (const auto& row : sinceInput)
        EXPECT_EQ(controller->nextSleepTicks(input + row.after), row.sleep) << row.after << " ticks after input";
    const uint32_t quiet = input + UController::kQuietAfterTicks;

    // A static, as the hook takes no capture: set again, since a repeated run keeps the last value.
    static bool busy;
    busy = false;
    UController::setBusyHook([] { return busy; });
    EXPECT_EQ(controller->nextSleepTicks(quiet), kLong);
    busy = true;
    EXPECT_EQ(controller->nextSleepTicks(quiet), kShort);
    UController::setBusyHook(nullptr);
    EXPECT_EQ(controller->nextSleepTicks(quiet), kLong);

    // A timer made now with that period: the sleep ends at the first tick at or after it.
    // 500 ms are 30 ticks, the long sleep.
    class Idle : public CmObject {
    } target;
    const struct {
        int32_t periodMs;
        uint32_t sleep;
    } timers[] = {{0, kShort}, {16, kShort}, {50, 3}, {100, 6}, {483, 29}, {500, kLong}, {517, kLong}};
    host.backend().virtualClock().advance(UController::kQuietAfterTicks);
    for (const auto& row : timers) {
        UTimer* timer = controller->createTimer(&target, 0, row.periodMs);
        EXPECT_EQ(controller->nextSleepTicks(ticks()), row.sleep) << row.periodMs << " ms";
        controller->releaseTimer(timer);
    }
    EXPECT_EQ(controller->nextSleepTicks(ticks()), kLong);

    // A pass an idle receiver asks for: the earliest wish holds until its time has come.
    controller->wantPassWithin(100);
    controller->wantPassWithin(200);
    EXPECT_EQ(controller->nextSleepTicks(ticks()), 6u);
    EXPECT_EQ(controller->nextSleepTicks(ticks() + 5), kShort) << "one tick left, the short sleep at the least";
    EXPECT_EQ(controller->nextSleepTicks(ticks() + 6), kShort) << "due now";
    EXPECT_EQ(controller->nextSleepTicks(ticks() + 6), kLong) << "served";
}

// A pass with nothing due sleeps the long sleep; a message posted from another thread
// ends the wait at once and makes the next sleep the short one; a moved mouse ends the
// wait when it moves.
TEST_F(ControllerTest, WorkFromAnotherThreadAndAMovedMouseEndTheLongSleep)
{
    // The mouse's first place is known, and a second gone since.
    controller->idle();
    host.backend().virtualClock().advance(UController::kQuietAfterTicks);
    uint32_t before = ticks();
    controller->waitAndDispatch();
    EXPECT_EQ(ticks() - before, UController::kQuietSleepTicks);

    class Receiver : public CmObject {
    public:
        bool handleMessage(FMessage* m) override
        {
            got += m && m->is("Work");
            return true;
        }
        int got = 0;
    } receiver;
    std::thread([&] { FMessenger::getMessenger()->post(&receiver, new FMessage("Work")); }).join();
    before = ticks();
    controller->waitAndDispatch();
    EXPECT_EQ(ticks() - before, 0u) << "woken at once";
    EXPECT_EQ(receiver.got, 1);
    before = ticks();
    controller->waitAndDispatch();
    EXPECT_EQ(ticks() - before, UController::kBusySleepTicks);
    before = ticks();
    controller->waitAndDispatch();
    EXPECT_EQ(ticks() - before, UController::kQuietSleepTicks);

    // The move plays 100 ms (6 ticks) from now.
    host.moveTo(raster::pt(41, 37), 100);
    before = ticks();
    controller->waitAndDispatch();
    EXPECT_EQ(ticks() - before, 6u);
}

TEST_F(ControllerTest, TheClockStepsByTicksAndShortDelaysDoNotWait)
{
    int32_t previous = UController::getMilliseconds();
    for (int i = 0; i < 6; ++i) {
        host.backend().virtualClock().advance(1);
        const int32_t now = UController::getMilliseconds();
        EXPECT_TRUE(now - previous == 16 || now - previous == 17) << now - previous;
        previous = now;
    }
    const uint32_t before = ticks();
    UController::delayMilliseconds(10);
    UController::delayMilliseconds(16);
    EXPECT_EQ(ticks(), before);
    UController::delayMilliseconds(17);
    EXPECT_EQ(ticks(), before + 1);
    UController::waitUntil(UController::getMilliseconds()); // not ahead: no wait
    EXPECT_EQ(ticks(), before + 1);
    UController::waitUntil(UController::getMilliseconds() + 100);
    EXPECT_EQ(ticks(), before + 1 + 6);
}

TEST_F(ControllerTest, ADoubleClickNeedsTheSecondClickInTheSquareAndInTime)
{
    struct Case {
        const char* what;
        int dx;      // second click's offset
        int gapMs;   // from the first release to the second press
        bool expect;
    } cases[] = {
        {"same spot, quick", 0, 100, true},
        {"one pixel off", 1, 100, true},
        {"two to the left is inside", -2, 100, true},
        {"two to the right is outside", 2, 100, false},
        {"three pixels away", 3, 100, false},
        {"too late", 0, 600, false},
    };
    for (const Case& c : cases) {
        const raster::Point p = raster::pt(400, 300);
        host.click(p);
        host.moveTo(raster::pt(p.h + c.dx, p.v), c.gapMs);
        host.click(raster::pt(p.h + c.dx, p.v));
        ASSERT_TRUE(dispatchNext(ui::mDownMask)) << c.what;
        EXPECT_EQ(controller->isDoubleClick(), c.expect) << c.what;
        // The answer stands for this mouse down, without waiting again.
        const uint32_t before = ticks();
        EXPECT_EQ(controller->isDoubleClick(), c.expect) << c.what;
        EXPECT_EQ(ticks(), before) << c.what;
        host.runTicks(120);
        ui::FlushEvents(ui::everyEvent, 0);
    }
}

TEST_F(ControllerTest, ASecondPressThatArrivedWhileTheProgramWasBusyCountsByWhenItWasMade)
{
    // Both clicks arrive while the program is busy elsewhere; it asks only once the time
    // for a double-click has long gone by, which must not undo one made in time.
    const uint32_t limit = ui::GetDblTime();
    const struct {
        uint32_t gap; // ticks from the first press to the second
        int dx;
        bool expect;
    } cases[] = {{limit - 1, 0, true}, {limit, 0, false}, {limit + 1, 0, false}, {10, 1, true}, {10, 2, false}};
    for (const auto& c : cases) {
        const raster::Point p = raster::pt(400, 300);
        const uint32_t start = ticks();
        const struct {
            ui::HostInput::Kind kind;
            uint32_t at;
            int dx;
        } inputs[] = {{ui::HostInput::Kind::buttonDown, 1, 0},
                      {ui::HostInput::Kind::buttonUp, 2, 0},
                      {ui::HostInput::Kind::mouseMove, 1 + c.gap, c.dx},
                      {ui::HostInput::Kind::buttonDown, 1 + c.gap, c.dx},
                      {ui::HostInput::Kind::buttonUp, 2 + c.gap, c.dx}};
        for (const auto& in : inputs) {
            ui::HostInput input;
            input.kind = in.kind;
            input.where = raster::pt(p.h + in.dx, p.v);
            input.when = start + in.at;
            input.value = in.kind == ui::HostInput::Kind::mouseMove ? 0 : 1;
            host.backend().script(input);
        }
        ASSERT_TRUE(dispatchNext(ui::mDownMask)) << c.gap;
        // Busy: the input keeps arriving, stamped as it comes, and nobody looks.
        while (int32_t(ticks() - (start + c.gap + 2 * limit)) < 0) {
            host.backend().virtualClock().advance(1);
            host.backend().pump(host.server());
        }
        EXPECT_EQ(controller->isDoubleClick(), c.expect) << c.gap << " ticks apart, " << c.dx << " pixels";
        host.runTicks(120);
        ui::FlushEvents(ui::everyEvent, 0);
    }
}

TEST_F(ControllerTest, AClickInAWindowKnowsItsButtonUntilReleased)
{
    ui::Window* native =
        host.server().newWindow(ui::WindowClass::document, 0, raster::rect(100, 100, 300, 300), "Clicks", true);
    auto* content = new UWindow(URect(100, 100, 300, 300), "content", native);
    controller->getDesktop()->addWindow(content, UDesktop::kDocumentPlane);
    struct Case {
        int button;
        int32_t click;
    } cases[] = {{1, 1}, {2, 4}};
    for (const Case& c : cases) {
        host.press(raster::pt(150, 150), c.button).hold(100).release(c.button);
        ASSERT_TRUE(dispatchNext(ui::mDownMask));
        EXPECT_EQ(controller->getClickButton(), c.click) << c.button;
        EXPECT_EQ(controller->getMouseButtons(), c.click) << c.button;
        UPoint down;
        controller->getMouseDownPosition(down);
        EXPECT_EQ(down, UPoint(150, 150));
        ASSERT_TRUE(dispatchNext(ui::mUpMask));
        EXPECT_EQ(controller->getClickButton(), 0);
        EXPECT_EQ(controller->getMouseButtons(), 0);
    }
    // A click on the desktop is used up before any window sees it.
    controller->setClickButton(0);
    host.click(raster::pt(700, 700));
    ASSERT_TRUE(dispatchNext(ui::mDownMask));
    EXPECT_EQ(controller->getClickButton(), 0);
    content->release();
    host.server().disposeWindow(native);
}

TEST_F(ControllerTest, WaitingForADragHonoursTheDragDelay)
{
    struct Case {
        const char* what;
        int32_t delay;
        int moveAtMs;   // -1: no move
        int releaseAtMs;
        bool expect;
        int32_t atLeastMs;
    } cases[] = {
        {"no delay: as soon as it leaves the square", 0, 100, 2000, true, 100},
        {"delay 300: only after 300 ms from the call", 300, 100, 2000, true, 301},
        {"delay 300: a late move answers at once", 300, 500, 2000, true, 500},
        {"released first", 0, -1, 200, false, 200},
    };
    for (const Case& c : cases) {
        controller->setDragDelay(c.delay);
        const raster::Point p = raster::pt(200, 200);
        host.press(p);
        if (c.moveAtMs >= 0)
            host.moveTo(raster::pt(240, 200), c.moveAtMs);
        host.hold(c.moveAtMs >= 0 ? c.releaseAtMs - c.moveAtMs : c.releaseAtMs);
        host.release();
        ASSERT_TRUE(dispatchNext(ui::mDownMask)) << c.what;
        const int32_t start = UController::getMilliseconds();
        EXPECT_EQ(controller->waitForDrag(), c.expect) << c.what;
        const int32_t took = UController::getMilliseconds() - start;
        EXPECT_GE(took, c.atLeastMs - 17) << c.what;
        EXPECT_LT(took, c.atLeastMs + 50) << c.what;
        host.runTicks(200);
        ui::FlushEvents(ui::everyEvent, 0);
    }
}

TEST_F(ControllerTest, ModifierKeysAloneBecomePseudoKeysOnNullEvents)
{
    KeyView view(URect(0, 0, 10, 10), "keys");
    controller->setFocusView(&view);
    host.keyDown(ui::kKeyShift).hold(50).keyUp(ui::kKeyShift).hold(50);
    host.keyDown(ui::kKeyControl).hold(50).keyUp(ui::kKeyControl).hold(50);
    host.keyDown(ui::kKeyOption).keyDown(ui::kKeyCommand).hold(50);
    host.keyUp(ui::kKeyCommand).keyUp(ui::kKeyOption).hold(50);
    host.setStep([this] { controller->runOnce(); });
    host.runUntilIdle();
    auto keys = [](const std::vector<UKeyCode>& list) {
        std::vector<int> out;
        for (const UKeyCode& k : list) {
            EXPECT_EQ(k.character, 0);
            EXPECT_EQ(k.modifiers, 0);
            out.push_back(k.virtualKey);
        }
        return out;
    };
    // Shift, then option and command pressed together (option is followed first);
    // control is not followed.
    EXPECT_EQ(keys(view.downs), (std::vector<int>{54, 56, 55}));
    EXPECT_EQ(keys(view.ups), (std::vector<int>{54, 56, 55}));
    controller->forgetView(&view);
}

TEST_F(ControllerTest, TabWrapsAroundTheWindowAndArrowsStayAmongSiblings)
{
    auto* window = new TestWindow(URect(0, 40, 400, 240));
    window->show();
    auto* group = new UView(URect(0, 0, 400, 100), "group");
    group->show();
    auto* a = new KeyView(URect(0, 0, 50, 20), "a");
    auto* b = new KeyView(URect(60, 0, 110, 20), "b");
    auto* c = new KeyView(URect(0, 120, 50, 140), "c");
    for (UView* v : std::initializer_list<UView*>{a, b, c})
        v->show();
    group->addChild(a);
    group->addChild(b);
    window->addChild(group);
    window->addChild(c);
    controller->getDesktop()->addWindow(window, UDesktop::kDocumentPlane);

    const UKeyCode tab(0, UKeyCode::kTab, 0), shiftTab(0, UKeyCode::kTab, UKeyCode::kShift);
    const UKeyCode left(0, UKeyCode::kLeft, 0), commandTab(0, UKeyCode::kTab, UKeyCode::kCommand);
    // Without a focus view the first focusable view of the front window takes it.
    EXPECT_TRUE(controller->keyDown(tab));
    EXPECT_EQ(controller->getFocusView(), a);
    EXPECT_TRUE(controller->keyDown(tab));
    EXPECT_EQ(controller->getFocusView(), b);
    EXPECT_TRUE(controller->keyDown(tab)); // out of the group, one level up
    EXPECT_EQ(controller->getFocusView(), c);
    EXPECT_TRUE(controller->keyDown(tab)); // wraps to the first
    EXPECT_EQ(controller->getFocusView(), a);
    EXPECT_TRUE(controller->keyDown(shiftTab)); // backwards from the first wraps to the last
    EXPECT_EQ(controller->getFocusView(), c);
    // Arrows move only a control's focus; these views are not controls.
    EXPECT_FALSE(controller->handleNavigationKey(left));
    EXPECT_EQ(controller->getFocusView(), c);
    // A key with command is no navigation: it reaches the focus view, then nothing takes it.
    c->downs.clear();
    EXPECT_FALSE(controller->keyDown(commandTab));
    EXPECT_EQ(c->downs.size(), 1u);
    EXPECT_EQ(controller->getFocusView(), c);

    // Inside a modal loop a key nothing takes ends as handled.
    controller->setModalLoopRunning(true);
    EXPECT_TRUE(controller->keyDown(UKeyCode('q', 0, UKeyCode::kCommand)));
    controller->setModalLoopRunning(false);
    // The focus view that takes a key ends the chain; the key-up goes to it too.
    c->takeKeys = true;
    EXPECT_TRUE(controller->keyDown(tab));
    EXPECT_EQ(controller->getFocusView(), c);
    EXPECT_TRUE(controller->keyUp(tab));
    window->release();
}

TEST_F(ControllerTest, TheWheelClimbsTheParentChainAndIsAlwaysAnswered)
{
    auto* window = new TestWindow(URect(100, 100, 500, 400));
    window->show();
    auto* outer = new KeyView(URect(10, 10, 300, 200), "outer", false);
    auto* inner = new KeyView(URect(10, 10, 100, 100), "inner", false);
    outer->show();
    inner->show();
    outer->addChild(inner);
    window->addChild(outer);
    controller->getDesktop()->addWindow(window, UDesktop::kDocumentPlane);
    ui::WheelEvent e;
    e.where = raster::pt(100 + 10 + 10 + 5, 100 + 10 + 10 + 5);
    e.delta = -3;
    const uint32_t mouse = ui::fourCharCode("mous");
    outer->takeWheel = true;
    EXPECT_EQ(controller->handleCarbonEvent(mouse, 10, e), 0);
    EXPECT_EQ(inner->wheel, (std::vector<int32_t>{-3}));
    EXPECT_EQ(outer->wheel, (std::vector<int32_t>{-3}));
    outer->takeWheel = false;
    EXPECT_EQ(controller->handleCarbonEvent(mouse, 10, e), 0); // declined all the way up
    EXPECT_EQ(outer->wheel.size(), 2u);
    EXPECT_EQ(controller->handleCarbonEvent(mouse, 11, e), UController::kEventNotHandled);
    EXPECT_EQ(controller->handleCarbonEvent(ui::fourCharCode("keyb"), 10, e), UController::kEventNotHandled);
    EXPECT_EQ(inner->wheel.size(), 2u);
    // Through the server: a turn over the window reaches the views inside the wait.
    host.wheel(e.where, 2);
    host.setStep([this] { controller->runOnce(); });
    host.runUntilIdle();
    EXPECT_EQ(inner->wheel.back(), 2);
    window->release();
}

std::string findNothing(int32_t, uint32_t) { return std::string(); }

TEST_F(ControllerTest, TheDefaultResourceLoaderReadsTheBundlesStore)
{
    testing::writeFile((folders.root() / "bundle/lumetra/Contents/Resources/rsrc/TEXT/128.txt").string(), "hello");
    UResourceRef text(UResLoader::kText, 128);
    UResHandle* loaded = text.load();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.lock(loaded)), 5), "hello");
    text.release(loaded);
    EXPECT_EQ(UResourceRef(UResLoader::kText, 129).load(), nullptr);
}

TEST_F(ControllerTest, TheFoldersComeFromTheUsersFoldersAndTheBundle)
{
    UController::setAppName("Lumetra");
    controller->findFolders();
    const std::filesystem::path root = folders.root();
    EXPECT_EQ(controller->getUserSupportFolder().nativePath(), (root / "data/Lumetra").string());
    EXPECT_FALSE(std::filesystem::exists(root / "data/Lumetra")); // not made here
    EXPECT_EQ(controller->getPreferencesFolder().nativePath(), (root / "config/Lumetra").string());
    EXPECT_TRUE(std::filesystem::is_directory(root / "config/Lumetra"));
    EXPECT_EQ(controller->getTemporaryFolder().nativePath().rfind((root / "tmp").string(), 0), 0u);
    EXPECT_TRUE(controller->getUnsetFolder().nativePath().empty());
    // The bundle's "Contents" is LUMETRA_CONTENTS; the bundle is the folder around it.
    EXPECT_EQ(controller->getBundleContentsFolder().nativePath(), (root / "bundle/lumetra/Contents").string());
    EXPECT_STREQ(controller->getBundleName().text(), "lumetra");

    // Without a support folder the library's "Application Support" gets one, made here.
    UController::setFolderFinder([](int32_t domain, uint32_t code) {
        if (code == ui::fourCharCode("asup"))
            return std::string();
        if (code == ui::fourCharCode("dlib"))
            return std::string(std::getenv("XDG_DATA_HOME")) + "/library";
        return std::string(domain == UController::kUserDomain ? "" : "/tmp");
    });
    controller->findFolders();
    EXPECT_EQ(controller->getUserSupportFolder().nativePath(),
              (root / "data/library/Application Support/Lumetra").string());
    EXPECT_TRUE(std::filesystem::is_directory(root / "data/library/Application Support/Lumetra"));
    EXPECT_EQ(controller->getTemporaryFolder().nativePath(), "/tmp"); // the local domain's
    EXPECT_TRUE(controller->getPreferencesFolder().nativePath().empty());

    UController::setFolderFinder(&findNothing);
    controller->findFolders();
    EXPECT_TRUE(controller->getUserSupportFolder().nativePath().empty());
    EXPECT_TRUE(controller->getTemporaryFolder().nativePath().empty());
    EXPECT_TRUE(controller->getPreferencesFolder().nativePath().empty());
    UController::setFolderFinder(nullptr);
}

TEST_F(ControllerTest, TheLanguageIsTheSystemsAndTheDoubleClickTimeIsHalfASecond)
{
    EXPECT_EQ(ui::server().doubleClickTicks(), 30u);
    const char* saved = std::getenv("LANG");
    const std::string keep = saved ? saved : "";
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    struct Case {
        const char* lang;
        int32_t language;
    } cases[] = {{"de_DE.UTF-8", 1}, {"fr_FR", 2}, {"ja_JP", 3}, {"es_ES", 4}, {"it_IT", 5}, {"C", 0}};
    for (const Case& c : cases) {
        ::setenv("LANG", c.lang, 1);
        controller.reset();
        controller = std::make_unique<UController>();
        EXPECT_EQ(controller->getLanguage(), c.language) << c.lang;
        EXPECT_EQ(controller->isLocalized(), c.language != 0) << c.lang;
    }
    if (saved)
        ::setenv("LANG", keep.c_str(), 1);
    else
        ::unsetenv("LANG");
}

}} // namespace
} // namespace lumetra::testing
