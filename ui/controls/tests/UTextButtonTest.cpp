// Text buttons, steppers and text switches in a window of the headless window server:
// clicks and keys scripted on the virtual clock, the fitting rules by size mode, the
// caption font, the rename editor and the step and pulse times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A text of exactly `width` pixels in the font (the test font's characters are all alike).
std::string textOfWidth(const UFont& font, int32_t width)
{
    // Works because the test font gives each character the same width, so one measurement stands
    // for all of them.
    const int32_t one = measureTextWidth(font, "x");
    // A width that is no multiple of the character width is reported, but the function goes on and
    // returns a text rounded down to whole characters.
    EXPECT_EQ(width % one, 0) << "the test font cannot make " << width;
    return std::string(size_t(width / one), 'x');
}

// Fixture for controls in a real window. Tests script the mouse on the host, hand the press to the
// control themselves and read the outcome from the journal or the value. Values are mostly locals
// of the test and the controls stay in the window, so they are detached with setValue(nullptr) at
// the end.
class Buttons : public WindowTest {
protected:
    Buttons()
    {
        window = open<UDocWindow>(URect(40, 60, 440, 360), "buttons");
        run();
    }
    // Returns the pointer with its own type, so a test can create, place and keep a control in one
    // line.
    template <class T>
    T* place(T* control)
    {
        window->addChild(control);
        return control;
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // The user presses at (x, y), holds, moves to (toX, toY) and lets go; the control takes
    // the press as the controller hands it.
    void pressAndHold(UView* control, int32_t x, int32_t y, int32_t holdMs, int32_t toX, int32_t toY, int32_t moveAtMs = 0)
    {
        // The pause before the press keeps it well apart from the click before it, so two calls in
        // a row stay two single clicks.
        host.hold(500).press(global(control, x, y));
        // holdMs is the whole time from press to release, with the move taken out of it. With 600
        // and a move at 300, the pointer rests 300 ms at the first place and 300 ms at the second.
        // With 0 the move follows the press directly.
        if (moveAtMs > 0)
            host.hold(moveAtMs).moveTo(global(control, toX, toY));
        else
            host.moveTo(global(control, toX, toY));
        host.hold(holdMs - moveAtMs).release();
        ui::EventRecord down;
        // A failed ASSERT leaves this helper, not the test that called it, so the test goes on to
        // its own checks.
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 60));
        // The controller keeps the current event in a shared record. It has to hold this press
        // before onMouseDown is called, as it would when the controller hands the press on.
        UController::getEventRecord() = down;
        EXPECT_TRUE(control->onMouseDown(UPoint(x, y)));
        run();
    }
    UDocWindow* window = nullptr;
    Journal journal;
};

TEST_F(Buttons, AClickReleasedInsideSendsTheMaximumEveryTimeAndOutsideNothing)
{
    JournalValue value(0, 1, &journal);
    auto* button = place(new UTextButton(URect(10, 10, 90, 34), 0, &value, "OK"));
    pressAndHold(button, 5, 5, 100, 40, 10);
    pressAndHold(button, 5, 5, 100, 40, 10);
    // The second click reports 1 again although the first one already did. The button sends its
    // maximum for each click and reports no way back, unlike a push switch.
    EXPECT_EQ(journal, (Journal{"change 1", "change 1"}));
    journal.clear();
    // The button is 80 wide, so x = 200 is outside and the click is dropped, pressed look
    // included.
    pressAndHold(button, 5, 5, 100, 200, 10);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(button->getFlags() & UView::kHilited);
    // Return changes at once without the pressed look; the wheel is not the button's.
    EXPECT_TRUE(button->onKeyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
    EXPECT_EQ(journal, (Journal{"change 1"}));
    // False means the key was not used. Return is answered with true even when the value is
    // disabled, as the end of this test shows.
    EXPECT_FALSE(button->onKeyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
    FMessage wheel("Wheel");
    wheel.setInt("Distance", 1);
    EXPECT_FALSE(button->handleMessage(&wheel));
    // A disabled value swallows clicks and the Return key alike.
    journal.clear();
    value.setEnabled(false);
    EXPECT_EQ(button->getThemeState(), UTextButton::kInactive);
    pressAndHold(button, 5, 5, 100, 40, 10);
    EXPECT_TRUE(button->onKeyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
    EXPECT_TRUE(journal.empty());
    button->setValue(nullptr);
}

TEST_F(Buttons, TheCaptionFontAndTheRectsFollowTheButtonsHeight)
{
    UScheme& scheme = controlScheme(*window);
    const int32_t size0 = scheme.getFont(SchemeFont::kMessageFont).size;
    // An ASSERT, because the cases below are chosen around 24: heights 20 and 23 lie under it and
    // 24 and 25 reach it.
    ASSERT_EQ(scheme.getMetric(SchemeMetric::kButtonHeight), 24);
    struct Case {
        int32_t height, size;
    } cases[] = {{20, size0 - 2}, {23, size0 - 2}, {24, size0}, {25, size0}};
    for (const Case& c : cases) {
        UTextButton button(URect(0, 0, 80, c.height), 0, nullptr, "Apply");
        EXPECT_EQ(button.getCaptionFont().size, c.size) << c.height;
        // The face is inset by 1 at the sides and 2 at top and bottom, and the caption starts one
        // row lower. For height 24 that is (1, 2, 79, 22) and (1, 3, 79, 22).
        EXPECT_EQ(button.getButtonRect(), URect(1, 2, 79, c.height - 2));
        EXPECT_EQ(button.getCaptionRect(), URect(1, 3, 79, c.height - 2));
    }
    // The scheme's push buttons are text buttons.
    UView* made = scheme.createControl(0, URect(0, 0, 80, 24), 0, nullptr, "Store");
    ASSERT_NE(made, nullptr);
    // The scheme hands back a plain UView, so the class is checked by name. The view was not put
    // in a window, so the test releases it itself.
    EXPECT_TRUE(made->isA("UTextButton"));
    made->release();
}

TEST_F(Buttons, FittingWidensToTheCaptionBySizeModeAndNeverNarrows)
{
    const UFont font0 = controlScheme(*window).getFont(SchemeFont::kMessageFont);
    const std::string caption = textOfWidth(font0, 60); // needs 60 + 25 + 2 = 87
    // Mode 0 widens about the middle, and the left edge agrees with (left + right − 87) / 2 cut to
    // a whole number: (250 − 87) / 2 = 81. An attached edge stays put and the other takes all 37
    // pixels. The last three cases sit one below, at and one above the needed width.
    struct Case {
        int16_t mode;
        URect frame, fitted;
    } cases[] = {
        {0, URect(100, 0, 150, 20), URect(81, 0, 168, 20)},
        {int16_t(UView::kAttachLeft), URect(100, 0, 150, 20), URect(100, 0, 187, 20)},
        {int16_t(UView::kAttachRight), URect(100, 0, 150, 20), URect(63, 0, 150, 20)},
        {0, URect(0, 0, 86, 20), URect(0, 0, 87, 20)},
        {0, URect(0, 0, 87, 20), URect(0, 0, 87, 20)},
        {0, URect(0, 0, 88, 20), URect(0, 0, 88, 20)},
    };
    for (const Case& c : cases) {
        UTextButton button(c.frame, 0, nullptr, caption.c_str());
        // The size mode has to be set before fitting, since it decides which edge moves.
        button.setSizeMode(c.mode);
        button.sizeToChildren(0, 0);
        EXPECT_EQ(button.getFrame(), c.fitted) << c.mode << " " << c.frame.getWidth();
    }
    // With no caption there is nothing to fit, so even a frame of 10 pixels stays as it is. The
    // margins alone do not widen it.
    UTextButton unnamed(URect(0, 0, 10, 20), 0, nullptr, nullptr);
    unnamed.sizeToChildren(0, 0);
    EXPECT_EQ(unnamed.getFrame(), URect(0, 0, 10, 20));
}

TEST_F(Buttons, MovingAFocusedButtonInvalidatesItsOldFocusRingFirst)
{
    UValue value;
    auto* button = place(new UTextButton(URect(20, 30, 100, 54), 0, &value, "Move"));
    auto* other = place(new UTextButton(URect(20, 80, 100, 104), 0, &value, "Still"));
    // Just one of the two buttons gets the focus, so the second serves as the comparison without a
    // ring.
    controller->setFocusView(button);
    run();
    ASSERT_TRUE(button->isFocus());
    // Opening the window and setting the focus leave invalid areas behind. They are cleared so
    // that the next check sees the move alone.
    window->validate(URect(0, 0, 400, 300));
    button->setFrame(URect(150, 30, 230, 54), false);
    // The ring reaches 3 pixels beyond the frame: (20, 30, 100, 54) grown by 3 on each side is
    // (17, 27, 103, 57). If the old place were invalidated without it, traces of the ring would
    // stay on screen.
    EXPECT_EQ(window->getInvalidArea(), URect(17, 27, 103, 57));
    window->validate(URect(0, 0, 400, 300));
    other->setFrame(URect(150, 80, 230, 104), false);
    // Without the focus the area is exactly the old frame.
    EXPECT_EQ(window->getInvalidArea(), URect(20, 80, 100, 104));
    button->setValue(nullptr);
    other->setValue(nullptr);
}

// Notes each step with its time from the press.
class TimedBox : public UUpDownBox {
public:
    TimedBox(const URect& frame, uint32_t style, UValue* value) : UUpDownBox(frame, style, value, nullptr) {}
    // The step is noted before the base class acts, so it is recorded even when the value is at
    // its limit and does not move.
    void stepUp() override { note("up"); UUpDownBox::stepUp(); }
    void stepDown() override { note("down"); UUpDownBox::stepDown(); }
    void note(const char* what)
    {
        const int32_t now = UController::getMilliseconds();
        // Times count from the first step, which therefore reads 0. A negative start means no step
        // yet, and a test sets it back to -1 to time a new press.
        if (start < 0)
            start = now;
        steps.push_back(std::string(what) + " " + std::to_string(now - start));
    }
    int32_t start = -1;
    std::vector<std::string> steps;
};

TEST_F(Buttons, AHeldStepperStepsAtThePressAfter200MsAndThenEvery50)
{
    UIntValue value(0, 100);
    value.setValue(100);
    auto* box = place(new TimedBox(URect(10, 10, 26, 42), UUpDownBox::kStacked, &value));
    // Stacked halves split the height: 32 rows give two squares of 16. A press at y = 4 is in the
    // upper one and at y = 20 in the lower one.
    EXPECT_EQ(box->getHalfA(), URect(0, 0, 16, 16));
    EXPECT_EQ(box->getHalfB(), URect(0, 16, 16, 32));
    // The upper half at the maximum: steps taken, nothing changes.
    pressAndHold(box, 4, 4, 100, 4, 4);
    EXPECT_EQ(value.getValue(), 100);
    // The steps of the first press are dropped and the clock is started anew, or the times below
    // would count from that press.
    box->steps.clear();
    box->start = -1;
    pressAndHold(box, 4, 20, 1000, 4, 20);
    ASSERT_GE(box->steps.size(), 3u);
    EXPECT_EQ(box->steps[0], "down 0");
    EXPECT_EQ(box->steps[1], "down 200");
    // From the third step on the distance is 50 ms: index 2 is due at 250, index 3 at 300.
    for (size_t i = 2; i < box->steps.size(); ++i)
        EXPECT_EQ(box->steps[i], "down " + std::to_string(200 + 50 * int32_t(i - 1)));
    // Held one second: the last step falls within the last 50 ms of the hold.
    const int32_t last = 200 + 50 * int32_t(box->steps.size() - 2);
    EXPECT_GE(last, 950);
    EXPECT_LE(last, 1000);
    // Each step takes one off the value. A last step at 950 means 17 steps and leaves 83.
    EXPECT_EQ(value.getValue(), 100 - int32_t(box->steps.size()));
    box->setValue(nullptr);
}

TEST_F(Buttons, ADragFromTheUpperToTheLowerHalfTurnsTheSteppingAround)
{
    UIntValue value(0, 100);
    // Started in the middle, so neither direction meets a limit.
    value.setValue(50);
    auto* box = place(new TimedBox(URect(10, 10, 26, 42), UUpDownBox::kStacked, &value));
    // The press starts in the upper half and crosses to y = 20 after 300 ms, with another 300 ms
    // to go before the release.
    pressAndHold(box, 4, 4, 600, 4, 20, 300);
    ASSERT_FALSE(box->steps.empty());
    EXPECT_EQ(box->steps.front(), "up 0");
    // rfind with position 0 can match only at the very start, so this asks whether the entry
    // begins with "down".
    EXPECT_EQ(box->steps.back().rfind("down", 0), 0u);
    // No new first-step delay at the switch: the steps stay 50 ms apart.
    bool down = false;
    for (const std::string& step : box->steps) {
        if (step.rfind("down", 0) == 0)
            down = true;
        else
            EXPECT_FALSE(down) << "an up step after the first down step";
    }
    // Side by side, the right half steps up.
    auto* across = place(new TimedBox(URect(40, 10, 72, 26), UUpDownBox::kSideBySide, &value));
    // The box is 32 wide, so x = 20 is in the right half. A hold of 50 ms ends before the first
    // repeat at 200 ms, which leaves a single step.
    pressAndHold(across, 20, 4, 50, 20, 4);
    EXPECT_EQ(across->steps, (std::vector<std::string>{"up 0"}));
    pressAndHold(across, 4, 4, 50, 4, 4);
    // The list still holds the "up 0" of the press before, so the last entry is the one to look
    // at.
    EXPECT_EQ(across->steps.back().rfind("down", 0), 0u);
    box->setValue(nullptr);
    across->setValue(nullptr);
}

TEST_F(Buttons, AOneButtonBoxIsMomentaryAndPulsesWhenAsked)
{
    JournalValue value(0, 1, &journal);
    auto* plain = place(new UUpDownBox(URect(10, 10, 30, 30), UUpDownBox::kArrowUp, &value, nullptr));
    pressAndHold(plain, 5, 5, 1000, 5, 5);
    // Held for a full second, the plain box still reports just two changes: on at the press and
    // off at the release.
    EXPECT_EQ(journal, (Journal{"change 1", "change 0"}));
    journal.clear();
    auto* pulsing =
        place(new UUpDownBox(URect(40, 10, 60, 30), UUpDownBox::kArrowUp | UUpDownBox::kPulse, &value, nullptr));
    pressAndHold(pulsing, 5, 5, 1000, 5, 5);
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal.front(), "change 1");
    EXPECT_EQ(journal.back(), "change 0");
    // The first "change 1" and the last "change 0" frame the sequence. What lies between must be
    // whole pairs of off and on, and an odd number of entries fails the check below. Sixteen
    // entries, for example, make 7 pairs.
    const size_t pairs = (journal.size() - 2) / 2;
    EXPECT_EQ(journal.size(), 2 + 2 * pairs);
    for (size_t i = 0; i < pairs; ++i) {
        EXPECT_EQ(journal[1 + 2 * i], "change 0");
        EXPECT_EQ(journal[2 + 2 * i], "change 1");
    }
    // From 300 ms to the release after one second, every 50 ms.
    EXPECT_GE(pairs, 14u);
    EXPECT_LE(pairs, 15u);
    plain->setValue(nullptr);
    pulsing->setValue(nullptr);
}

TEST_F(Buttons, AnInvisibleBoxDrawsNothingButStillSteps)
{
    UIntValue value(0, 10);
    auto* box = place(new UUpDownBox(URect(10, 10, 26, 42), UUpDownBox::kStacked | UUpDownBox::kInvisible, &value,
                                     nullptr));
    // The window is painted up to date and flushed before the first picture, so no leftover
    // painting can turn up as a difference in the second.
    window->invalidateAll();
    run();
    host.server().flush();
    const raster::PixelMap before = host.server().captureWindow(window->server());
    box->draw(URect(0, 0, 16, 32));
    // The box also declines the update, in contrast to drawing nothing and reporting it as done.
    EXPECT_FALSE(box->update(URect(0, 0, 16, 32)));
    host.server().flush();
    const raster::PixelMap after = host.server().captureWindow(window->server());
    ASSERT_EQ(before.width(), after.width());
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            ASSERT_EQ(before.color(x, y).packed(), after.color(x, y).packed()) << x << "," << y;
    // The press goes through the same path as for a visible box: one step at the press takes the
    // value from 0 to 1.
    pressAndHold(box, 4, 4, 50, 4, 4);
    EXPECT_EQ(value.getValue(), 1);
    box->setValue(nullptr);
}

// Takes over the window, the journal and the mouse helpers of Buttons, and groups the tests under
// a name of their own.
class TextSwitches : public Buttons {};

TEST_F(TextSwitches, FittingWidensAboutTheSizeModeAndNeverNarrows)
{
    const UFont font(0, 10);
    const std::string caption = textOfWidth(font, 80); // needs 80 + 25 = 105
    // The same rule as for text buttons, with a needed width of 105. Mode 0 gives a left edge of
    // (10 + 70 − 105) / 2 = −12, cut toward zero, so a fitted frame may begin left of 0.
    struct Case {
        int16_t mode;
        URect frame, fitted;
    } cases[] = {
        {0, URect(10, 0, 70, 20), URect(-12, 0, 93, 20)},
        {int16_t(UView::kAttachLeft), URect(10, 0, 70, 20), URect(10, 0, 115, 20)},
        {int16_t(UView::kAttachRight), URect(10, 0, 70, 20), URect(-35, 0, 70, 20)},
        {0, URect(0, 0, 104, 20), URect(0, 0, 105, 20)},
        {0, URect(0, 0, 105, 20), URect(0, 0, 105, 20)},
        {0, URect(0, 0, 106, 20), URect(0, 0, 106, 20)},
    };
    for (const Case& c : cases) {
        UTextSwitch s(c.frame, nullptr, caption.c_str(), USwitchBase::kPush, nullptr);
        // The caption was measured in this font, so it must be set before fitting or the needed
        // width would not be 105.
        s.setFont(font);
        s.setSizeMode(c.mode);
        s.sizeToChildren(0, 0);
        EXPECT_EQ(s.getFrame(), c.fitted) << c.mode << " " << c.frame.getWidth();
    }
    UTextSwitch empty(URect(0, 0, 10, 20), nullptr, "", USwitchBase::kPush, nullptr);
    empty.sizeToChildren(0, 0);
    EXPECT_EQ(empty.getFrame(), URect(0, 0, 10, 20));
}

TEST_F(TextSwitches, TheCaptionMovesWithItsOffsetAndWhenAPushIsPressed)
{
    UTextSwitch push(URect(0, 0, 60, 20), nullptr, "Go", USwitchBase::kPush, nullptr);
    EXPECT_EQ(push.getCaptionFlags(), 0);
    EXPECT_EQ(push.getCaptionRect(), URect(0, 0, 60, 20));
    push.setTextOffset(UPoint(4, 0));
    // The flags follow the direction of the offset: 1 for one along x, 16 for one along y, 0 for
    // none.
    EXPECT_EQ(push.getCaptionFlags(), 1);
    // The rectangle is moved as a whole and keeps its width of 60, so it reaches past the right
    // edge of the control.
    EXPECT_EQ(push.getCaptionRect(), URect(4, 0, 64, 20));
    push.setTextOffset(UPoint(0, 3));
    EXPECT_EQ(push.getCaptionFlags(), 16);
    push.setTextOffset(UPoint(0, 0));
    push.getValue()->setValue(push.getValue()->getMax());
    EXPECT_TRUE(push.isPressedLook());
    // The pressed look moves the caption by one pixel to the right and down. The offset was set
    // back to (0, 0) first, so nothing else adds to it.
    EXPECT_EQ(push.getCaptionRect(), URect(1, 1, 61, 21));
    // A toggle that is on and hilited looks released: the pressed look is an exclusive or.
    UTextSwitch toggle(URect(0, 0, 60, 20), nullptr, "On", USwitchBase::kToggle, nullptr);
    toggle.getValue()->setValue(toggle.getValue()->getMax());
    EXPECT_TRUE(toggle.isPressedLook());
    toggle.setHilite(true);
    EXPECT_FALSE(toggle.isPressedLook());
    // The caption follows the look, not the value: the toggle is still on, yet its caption is back
    // in place.
    EXPECT_EQ(toggle.getCaptionRect(), URect(0, 0, 60, 20));
}

TEST_F(TextSwitches, ADoubleClickRenamesInPlaceWithTheEditBit)
{
    auto* s = place(new UTextSwitch(URect(10, 10, 110, 30), nullptr, "Old",
                                    int16_t(USwitchBase::kToggle | USwitchBase::kEditInPlace), nullptr));
    // Here the double click travels through the window and the controller in run(), instead of
    // being handed to the control as in pressAndHold.
    host.hold(500).doubleClick(global(s, 10, 5));
    run();
    UTextEdit* editor = s->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getParent(), s);
    EXPECT_EQ(controller->getFocusView(), editor);
    EXPECT_TRUE(editor->isEditing());
    // The editor works on the text value of the switch itself, not on a copy, so what is typed
    // becomes the name with no step to carry it over.
    EXPECT_EQ(editor->getValue(), s->getTextValue());
    host.type("New");
    host.key(ui::kKeyReturn);
    run();
    // Return ends the renaming. The editor must be gone both as a pointer and as a child, or the
    // switch would stay covered by it.
    EXPECT_EQ(s->getEditor(), nullptr);
    EXPECT_EQ(s->getChildCount(), 0);
    EXPECT_STREQ(s->getName().text(), "New");
    // Without the bit a double click is two clicks of the toggle.
    auto* plain = place(new UTextSwitch(URect(10, 40, 110, 60), nullptr, "Plain", USwitchBase::kToggle, nullptr));
    host.hold(500).doubleClick(global(plain, 10, 5));
    run();
    EXPECT_EQ(plain->getEditor(), nullptr);
    // The first click takes the toggle to its maximum and the second back to its minimum.
    EXPECT_EQ(plain->getValue()->getValue(), plain->getValue()->getMin());
}

TEST_F(TextSwitches, AStateTextSwitchShowsItsOnTextWhileOnOrPressed)
{
    auto* value = new UIntValue(0, 1);
    UStateTextSwitch toggle(URect(0, 0, 60, 20), nullptr, "Off", "On", value,
                            int16_t(USwitchBase::kToggle | USwitchBase::kActOnPress));
    // The switch keeps its own reference, and the test reaches the value through getValue() from
    // here on.
    value->release();
    EXPECT_FALSE(toggle.showsOnText());
    toggle.setHilite(true); // an off switch being pressed
    EXPECT_TRUE(toggle.showsOnText());
    toggle.setHilite(false);
    toggle.getValue()->setValue(1);
    EXPECT_TRUE(toggle.showsOnText());
    toggle.setHilite(true);
    // On and hilited cancel each other out, so pressing a switch that is on already shows the text
    // it will have after the click.
    EXPECT_FALSE(toggle.showsOnText());
    EXPECT_EQ(toggle.getTextRect(), URect(0, 0, 60, 20));
    UStateTextSwitch push(URect(0, 0, 60, 20), nullptr, "Up", "Down", nullptr, USwitchBase::kPush);
    EXPECT_FALSE(push.showsOnText());
    push.setHilite(true);
    EXPECT_TRUE(push.showsOnText());
    // A pop-up shows neither of its two texts, whatever its state.
    UStateTextSwitch popUp(URect(0, 0, 60, 20), nullptr, "a", "b", nullptr, USwitchBase::kPopUp);
    EXPECT_FALSE(popUp.showsText());
}

}} // namespace
} // namespace lumetra::testing
