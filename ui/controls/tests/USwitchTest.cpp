// Switches: clicks scripted on the headless window server, the Return key on the virtual
// clock, film-strip geometry, brackets, UI events and blinking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "platform/raster/Fonts.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UIEventCollection.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Journal = std::vector<std::string>;

// Writes "event N" into the journal when it starts.
class EventNote : public UIEventHandler {
public:
    // The journal is borrowed, not owned. It belongs to the fixture, so a handler must be gone
    // before the fixture is.
    EventNote(int32_t code, Journal* journal) : code_(code), journal_(journal) {}
    void execute() override { journal_->push_back("event " + std::to_string(code_)); }

private:
    int32_t code_;
    Journal* journal_;
};

class Switches : public WindowTest {
protected:
    Switches()
    {
        window = open<UDocWindow>(URect(40, 60, 340, 260), "switches");
        run();
    }
    // The event collection is one instance for the whole process. Without the reset, handlers
    // registered by one test would live on into the next with pointers to a destroyed journal.
    ~Switches() override { UIEventCollection::instance().reset(); }
    USwitch* place(USwitch* control)
    {
        // The window lives in the fixture and so outlasts the locals of a test body. That is why
        // tests that pass a value from the stack call setValue(nullptr) before they end.
        window->addChild(control);
        return control;
    }
    // The user presses inside the control and lets go at (dx, dy) from its origin.
    void click(USwitch* control, int32_t dx = 4, int32_t dy = 4)
    {
        UPoint p(0, 0);
        control->localToGlobal(p);
        // The whole gesture is queued before the control sees anything, because onMouseDown tracks
        // the mouse until the release and returns only then. The press lands at (4, 4) whatever dx
        // and dy are; these set just the place of release.
        host.press(raster::pt(p.x + 4, p.y + 4)).moveTo(raster::pt(p.x + dx, p.y + dy), 60).hold(30).release();
        ui::EventRecord down;
        // The press is taken off the queue first and handed over by the direct call below, so the
        // tracking finds the move and the release still waiting.
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        EXPECT_TRUE(control->onMouseDown(UPoint(4, 4)));
    }
    bool pressReturn(USwitch* control) { return control->onKeyDown(UKeyCode(0, UKeyCode::kReturn, 0)); }
    UDocWindow* window = nullptr;
    Journal journal;
};

TEST_F(Switches, AToggleFlipsAndFiresItsEvents)
{
    JournalValue value(0, 1, &journal);
    USwitch* toggle = place(new USwitch(URect(10, 10, 40, 30), &value, nullptr, USwitchBase::kToggle));
    UIEventCollection::instance().setHandler(toggle, 4, new EventNote(4, &journal));
    UIEventCollection::instance().setHandler(toggle, 5, new EventNote(5, &journal));
    click(toggle);
    click(toggle);
    // The event comes before the change it belongs to. Going on fires code 4, going off fires code
    // 5.
    EXPECT_EQ(journal, (Journal{"event 4", "change 1", "event 5", "change 0"}));
    // Between the limits it goes to the maximum; the Return key fires no event.
    JournalValue wide(0, 4, &journal);
    wide.setValue(2);
    toggle->setValue(&wide);
    journal.clear();
    click(toggle);
    // The click starts from 2, which is neither limit of 0 to 4, and lands on 4. The Return key
    // then takes 4 to 0, and the journal shows that step without an "event 5".
    EXPECT_EQ(wide.getValue(), 4);
    EXPECT_TRUE(pressReturn(toggle));
    EXPECT_EQ(journal, (Journal{"event 4", "change 4", "change 0"}));
    // The events go with the view.
    toggle->setValue(nullptr);
    // The value is detached while the switch still exists, then the window lets go of the view and
    // the test gives up its own reference. With the view gone, its two handlers must be gone from
    // the collection too.
    window->removeChild(toggle);
    toggle->release();
    EXPECT_FALSE(UIEventCollection::instance().hasView(toggle));
}

TEST_F(Switches, APushReleasedOutsideChangesNothing)
{
    JournalValue value(0, 1, &journal);
    USwitch* push = place(new USwitch(URect(10, 10, 40, 30), &value, nullptr, USwitchBase::kPush));
    // The control is 30 wide, so a release at x = 60 is well outside. The drag must leave both the
    // value and the hilite flag as they were before the press.
    click(push, 60, 4);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(push->getFlags() & UView::kHilited);
    click(push);
    // One click on a push is a full round trip: the maximum goes out, then the minimum.
    EXPECT_EQ(journal, (Journal{"change 1", "change 0"}));
    // Kind 3 returns without telling the owner.
    journal.clear();
    push->setMode(USwitchBase::kSilentPush);
    click(push);
    EXPECT_EQ(journal, (Journal{"change 1"}));
    // The value did go back to 0. The missing "change 0" shows that just the notice was left out,
    // not the return itself.
    EXPECT_EQ(value.getValue(), 0);
    push->setValue(nullptr);
}

TEST_F(Switches, ASetSwitchStaysOnAfterAClickButNotAfterReturn)
{
    JournalValue value(0, 1, &journal);
    USwitch* set = place(new USwitch(URect(10, 10, 40, 30), &value, nullptr, USwitchBase::kSet));
    click(set);
    // A click leaves the value at its maximum, where a push would have returned. It is set back by
    // hand, and the journal is emptied after that so that it holds what the Return key does and
    // nothing else.
    EXPECT_EQ(value.getValue(), 1);
    value.setValue(0);
    journal.clear();
    // Taken before the key, since pressReturn itself lets the clock run between switching on and
    // off. The bound below is integer arithmetic: 7 * 1000 / 60 gives 116 ms.
    const int32_t before = UController::getMilliseconds();
    EXPECT_TRUE(pressReturn(set));
    // The virtual clock counts ticks of 1/60 s: 130 ms are 7 of them.
    EXPECT_GE(UController::getMilliseconds() - before, 7 * 1000 / 60);
    EXPECT_EQ(journal, (Journal{"change 1", "change 0"}));
    // A key the switch has no use for is answered with false, in contrast to Return.
    EXPECT_FALSE(set->onKeyDown(UKeyCode(0, UKeyCode::kHome, 0)));
    value.setEnabled(false);
    journal.clear();
    // With the value disabled, Return and the mouse press are still answered with true, so they
    // count as handled although nothing changes. No gesture is scripted for the press, as there is
    // nothing to track.
    EXPECT_TRUE(pressReturn(set));
    EXPECT_TRUE(set->onMouseDown(UPoint(1, 1)));
    EXPECT_TRUE(journal.empty());
    set->setValue(nullptr);
}

TEST_F(Switches, ABracketedToggleAnnouncesStartAndEnd)
{
    JournalValue value(0, 1, &journal);
    USwitch* toggle =
        place(new USwitch(URect(10, 10, 40, 30), &value, nullptr, USwitchBase::kToggle | USwitchBase::kAlwaysBracket));
    click(toggle);
    // One click gives five entries. The bracket opens and reports the old value 0, the new value 1
    // follows inside it, and after the bracket closes the 1 is reported once more.
    EXPECT_EQ(journal, (Journal{"begin", "change 0", "change 1", "end", "change 1"}));
    toggle->setValue(nullptr);
}

TEST(SwitchStrips, FramesLooksAndStates)
{
    auto* strip = new UBitmap(UPoint(20, 60));
    USwitch toggle(URect(5, 5, 100, 100), strip, USwitchBase::kToggle);
    EXPECT_EQ(toggle.getFrameHeight(), 15); // 2 states × 2 looks
    // The strip decides the size, not the rectangle passed in. The origin (5, 5) stays, and 100 by
    // 100 gives way to one frame of 20 by 15.
    EXPECT_EQ(toggle.getFrame(), URect(5, 5, 25, 20));
    USwitch hover(URect(0, 0, 1, 1), strip, USwitchBase::kToggle | USwitchBase::kHoverLook);
    // The hover look makes three looks for each state, so 60 rows are shared by 2 × 3 frames.
    EXPECT_EQ(hover.getFrameHeight(), 10);
    // On: state 1; pressed look; hover look while flagged.
    hover.getValue()->setValue(1);
    // Frames are ordered by state, then by look: state times looks plus look. State 1 with three
    // looks starts at 1 × 3 + 0 = 3, and its pressed and hover frames follow at 4 and 5.
    EXPECT_EQ(hover.getFrameIndex(), 3);
    hover.setFlagged(true);
    EXPECT_EQ(hover.getFrameIndex(), 5);
    hover.setHilite(true);
    // Both hilite and flag are set here, and the pressed look wins over the hover look.
    EXPECT_EQ(hover.getFrameIndex(), 4);
    // Disabled: state 0 whatever the value.
    hover.getValue()->setEnabled(false);
    EXPECT_EQ(hover.getStateIndex(), 0);
    // A push at its maximum shows the pressed look of its one state.
    USwitch push(URect(0, 0, 1, 1), strip, USwitchBase::kPush);
    push.getValue()->setValue(1);
    EXPECT_EQ(push.getFrameIndex(), 1);
    // One state with two looks: 60 / 2 = 30 rows for each frame.
    EXPECT_EQ(push.getFrameHeight(), 30);
    // Multi-state: the maximum's frame would lie past the strip; it is clamped.
    auto* three = new UIntValue(0, 3);
    USwitch multi(URect(0, 0, 1, 1), three, strip, USwitchBase::kMultiState);
    // The switch holds its own reference to the value, so the test can release its one here and
    // still use the pointer while the switch is alive.
    three->release();
    three->setValue(3);
    // The count is maximum less minimum, 3 − 0 = 3, with indices 0 to 2. The value 3 would give
    // index 3 and is held at 2.
    EXPECT_EQ(multi.getStateCount(), 3);
    EXPECT_EQ(multi.getStateIndex(), 2);
    three->setMax(0);
    // An empty range still counts as one state. A count of 0 would leave nothing to divide the
    // strip height by.
    EXPECT_EQ(multi.getStateCount(), 1);
    EXPECT_EQ(multi.getStateIndex(), 0);
    strip->release();
    // A strip of no frames draws nothing (and keeps its size).
    auto* flat = new UBitmap(UPoint(20, 3));
    // Three rows shared by four frames give 0 in integer division. Drawing has to cope with that
    // height.
    USwitch none(URect(0, 0, 1, 1), flat, USwitchBase::kToggle);
    EXPECT_EQ(none.getFrameHeight(), 0);
    none.draw(URect(0, 0, 20, 0));
    flat->release();
}

TEST_F(Switches, BlinksWhileOnAndItsSourceIsOff)
{
    UIntValue value(0, 1), source(0, 1);
    auto* blink = new UBlinkSwitch(URect(10, 10, 40, 30), nullptr, &value, &source);
    window->addChild(blink);
    // The baseline is taken after the switch is in the window and before it blinks, so that later
    // counts show just what blinking adds.
    const int32_t receivers = controller->countIdleReceivers();
    EXPECT_FALSE(blink->isBlinking());
    value.setValue(1);
    value.changed(UValue::kHintChanged);
    // The switch learns of a new value through a deferred notice. Without the flush it would not
    // have heard of the change when isBlinking() is asked.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(blink->isBlinking());
    EXPECT_EQ(controller->countIdleReceivers(), receivers + 1);
    int pressed = 0, normal = 0;
    // Sixty ticks make one second, which is two blink periods of 500 ms. About 30 ticks fall into
    // each look, so the bounds of 20 below leave room for where the clock happens to start.
    for (int i = 0; i < 60; ++i) {
        host.runTicks(1);
        FMessage idle(UController::kIdleMessage);
        EXPECT_TRUE(blink->handleMessage(&idle));
        const bool hilited = blink->getFlags() & UView::kHilited;
        // The look follows from the clock alone: normal for the first 250 ms of each period,
        // pressed for the rest. At 1300 ms the remainder is 300, so it is pressed.
        EXPECT_EQ(hilited, UController::getMilliseconds() % 500 > 250);
        (hilited ? pressed : normal)++;
    }
    EXPECT_GT(pressed, 20);
    EXPECT_GT(normal, 20);
    // The source switched on: the normal look, no longer an idle receiver.
    source.setValue(1);
    source.changed(UValue::kHintChanged);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_FALSE(blink->isBlinking());
    EXPECT_FALSE(blink->getFlags() & UView::kHilited);
    // Back at the baseline, so the switch has signed off and costs no idle time while it is
    // steady.
    EXPECT_EQ(controller->countIdleReceivers(), receivers);
    blink->setValue(nullptr);
}


TEST(SwitchFocus, TheOutlineIsDottedAndMovesWhenOnOrPressed)
{
    raster::setTestFontMode(true);
    PixelWindow window(40, 40);
    auto* push = new USwitch(URect(0, 0, 20, 20), nullptr, USwitchBase::kPush);
    window.addChild(push);
    push->drawFocusFrame(true);
    // (3, 3, w − 4, h − 4), corners included.
    EXPECT_EQ(window.canvas.inkBounds(), URect(3, 3, 17, 17));
    // Row 3 is the top edge. A solid line from 3 to 16 would set 14 pixels, so fewer than that
    // means gaps.
    const std::vector<int> top = window.canvas.setInRow(3);
    EXPECT_LT(top.size(), 14u) << "dotted";
    EXPECT_GE(top.size(), 6u);
    // The canvas is wiped between drawings; otherwise the ink bounds would take in the earlier
    // outline as well.
    window.canvas.bitmap->fillColor(UColor(UColor::kWhite));
    push->getValue()->setValue(1);
    push->drawFocusFrame(true);
    EXPECT_EQ(window.canvas.inkBounds(), URect(4, 4, 18, 18));
    window.canvas.bitmap->fillColor(UColor(UColor::kWhite));
    push->getValue()->setEnabled(false);
    push->drawFocusFrame(true);
    EXPECT_TRUE(window.canvas.inkBounds().isEmpty());
    push->setValue(nullptr);
    raster::setTestFontMode(false);
}


// Counts the update events that switches ask their window for.
class CountingWindow : public PixelWindow {
public:
    CountingWindow() : PixelWindow(40, 40) {}
    // The base class is not called, so a request is counted but nothing is painted in answer to
    // it.
    void handleUpdateEvent() override { ++updates; }
    int updates = 0;
};

TEST(SwitchFocus, AKeyedStripRedrawsThroughTheWindowAnOpaqueOneAtOnce)
{
    CountingWindow window;
    auto* strip = new UBitmap(UPoint(10, 40));
    strip->fillColor(UColor(UColor::kBlack));
    auto* toggle = new USwitch(URect(0, 0, 1, 1), strip, USwitchBase::kToggle);
    window.addChild(toggle);
    URect all;
    toggle->getLocalRect(all);
    EXPECT_TRUE(toggle->update(all));
    EXPECT_EQ(window.updates, 0);
    EXPECT_EQ(window.canvas.inkBounds(), URect(0, 0, 10, 10)); // drawn at once
    // With a transparent colour, what lies behind the switch shows through the strip, so the
    // background has to be painted first. The update therefore goes to the window instead of
    // straight to the canvas.
    strip->setTransparentColor(UColor(UColor::kWhite));
    EXPECT_TRUE(toggle->update(all));
    EXPECT_EQ(window.updates, 1);
    strip->release();
}


// The switch takes a plain function address, which can carry no state, so the results are left in
// these two variables.
bool gPressed = false;
int gCalls = 0;
bool recordCustomDraw(UDrawDevice&, const URect& rect, bool pressed, UValue* value)
{
    ++gCalls;
    gPressed = pressed;
    return rect.getWidth() > 0 && value;
}

TEST(SwitchFocus, OverlaysCallbacksAndTransparentButtons)
{
    raster::setTestFontMode(true);
    // The overlay is centred over the strip frame and greyed while the value is disabled.
    {
        PixelWindow window(40, 40);
        auto* strip = new UBitmap(UPoint(20, 40));
        // The strip is as white as the canvas, so the ink bounds measure the overlay alone.
        // Centred in a 20 by 10 frame, a 4 by 2 overlay starts at (20 − 4) / 2 = 8 and (10 − 2) /
        // 2 = 4.
        strip->fillColor(UColor(UColor::kWhite));
        auto* overlay = new UBitmap(UPoint(4, 2));
        overlay->fillColor(UColor(18));
        auto* icon = new UIconSwitch(URect(0, 0, 1, 1), strip, overlay, USwitchBase::kToggle);
        window.addChild(icon);
        EXPECT_EQ(icon->getFrame(), URect(0, 0, 20, 10));
        URect all;
        icon->getLocalRect(all);
        icon->draw(all);
        EXPECT_EQ(window.canvas.inkBounds(), URect(8, 4, 12, 6));
        const uint32_t enabled = window.canvas.at(9, 5);
        window.canvas.bitmap->fillColor(UColor(UColor::kWhite));
        const uint32_t white = window.canvas.at(9, 5);
        icon->getValue()->setEnabled(false);
        icon->draw(all);
        EXPECT_EQ(window.canvas.inkBounds(), URect(8, 4, 12, 6));
        const uint32_t greyed = window.canvas.at(9, 5);
        EXPECT_NE(greyed, enabled);
        EXPECT_NE(greyed, white);
        // Between the icon and the face: lighter than the one, darker than the other.
        const auto lightness = [](uint32_t c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF); };
        EXPECT_GT(lightness(greyed), lightness(enabled));
        EXPECT_LT(lightness(greyed), lightness(white));
        overlay->release();
        strip->release();
    }
    // The callback hears the pressed look.
    {
        PixelWindow window(40, 40);
        auto* custom = new UCustomSwitch(URect(0, 0, 20, 20), &recordCustomDraw, USwitchBase::kPush, nullptr);
        window.addChild(custom);
        URect all;
        custom->getLocalRect(all);
        custom->draw(all);
        EXPECT_EQ(gCalls, 1);
        EXPECT_FALSE(gPressed);
        // No hilite is set: a push whose value is at its maximum already counts as pressed.
        custom->getValue()->setValue(1);
        custom->draw(all);
        EXPECT_TRUE(gPressed);
    }
    // Released: the raised lines only; pressed: the face filled.
    {
        PixelWindow window(40, 40);
        auto* button = new UTransparentButton(URect(0, 0, 20, 20), "", 0);
        window.addChild(button);
        URect all;
        button->getLocalRect(all);
        button->draw(all);
        // The middle of the button lies away from the frame lines, so it still has the canvas
        // white when released and changes as soon as the face is filled.
        const uint32_t inside = window.canvas.at(10, 10);
        EXPECT_EQ(inside, 0xFFFFFFu);
        EXPECT_EQ(window.canvas.inkBounds(), URect(0, 0, 20, 20)); // the frame lines
        button->getValue()->setValue(1);
        button->draw(all);
        EXPECT_NE(window.canvas.at(10, 10), 0xFFFFFFu);
    }
    raster::setTestFontMode(false);
}

}} // namespace
} // namespace lumetra::testing
