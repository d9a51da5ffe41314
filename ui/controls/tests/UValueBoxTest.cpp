// Value boxes under scripted keys, wheel and mouse on the virtual clock: the key table,
// the wheel's steps by range, the three mouse modes, the arrows, the value bar's geometry,
// the reset with its brackets, the popup slider and the rational and segmented boxes.
#include <gtest/gtest.h>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/URationalValueBox.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts the owner calls of the values it owns, with the editing flag at each.
class CountingOwner : public CmObject {
public:
    // The sender is cast without a check, so only a UValue may have this object as its owner. Text
    // and time are appended in the same call, so entry i of calls and entry i of times describe
    // the same notification.
    void update(CmObject* sender, int32_t) override
    {
        auto* value = static_cast<UValue*>(sender);
        // A call inside an edit bracket at 70 is recorded as "editing 70", one outside it as plain
        // "70". That prefix is how the tests tell a begin or an inner change from the closing
        // call.
        calls.push_back(std::string(value->isEditing() ? "editing " : "") + std::to_string(value->getValue()));
        times.push_back(UController::getMilliseconds());
    }
    std::vector<std::string> calls;
    std::vector<int32_t> times;
};

class ValueBoxes : public GestureTest {
protected:
    // The mouse mode is static and shared by all boxes, so a test that sets mode 1 or 2 would
    // otherwise leave it on for the next one. TheFirstBoxBeforeThePreferenceTypesOnAClick expects
    // to start at 0.
    ~ValueBoxes() override { UValueBox::setMouseMode(0); }
    // The value lives on the test's stack while the box stays in the window, so a test using this
    // must call setValue(nullptr) on the box before it returns.
    UValueBox* box(UValue* value, uint32_t style = UTextDisplay::kFramed | UTextDisplay::kFixedFrame)
    {
        return place(new UValueBox(URect(20, 20, 100, 40), style, value, nullptr, 0));
    }
    // The virtual key comes first here, but UKeyCode takes the character first. A character key
    // such as Command-plus is therefore written key(0, '+', UKeyCode::kCommand).
    static UKeyCode key(uint8_t virtualKey, int8_t character = 0, uint8_t modifiers = 0)
    {
        return UKeyCode(character, virtualKey, modifiers);
    }
    // The message goes straight to the view, not through the scripted host, so no run() is needed
    // before the value is read. The result tells whether the view handled it.
    static bool wheel(UView* view, int32_t distance)
    {
        FMessage message("Wheel");
        message.setInt("Distance", distance);
        return view->handleMessage(&message);
    }
};

TEST_F(ValueBoxes, TheKeysStepSetTheEndsAndBracketEachChange)
{
    TimedValue value(0, 100);
    UValueBox* b = box(&value);
    // On this range a page key moves by 10 and stops at the ends: 95 goes to 100, not 105, and 5
    // goes to 0. Home is the maximum and End the minimum.
    struct Case {
        int32_t from;
        UKeyCode key;
        int32_t to;
    } cases[] = {
        {50, key(UKeyCode::kPageUp), 60},   {95, key(UKeyCode::kPageUp), 100}, {5, key(UKeyCode::kPageDown), 0},
        {50, key(UKeyCode::kPageDown), 40}, {50, key(UKeyCode::kHome), 100},   {50, key(UKeyCode::kEnd), 0},
        {50, key(UKeyCode::kUp), 51},       {50, key(UKeyCode::kDown), 49},    {100, key(UKeyCode::kUp), 100},
        {50, key(0, '+', UKeyCode::kCommand), 51}, {50, key(0, '-', UKeyCode::kCommand), 49},
    };
    for (const Case& c : cases) {
        value.setValue(c.from);
        EXPECT_TRUE(b->onKeyDown(c.key));
        EXPECT_EQ(value.getValue(), c.to) << c.from << " " << int(c.key.virtualKey) << " " << int(c.key.character);
    }
    // With brackets wanted, one key is one bracketed change.
    value.setWantsEditBrackets(true);
    value.setValue(50);
    // Cleared after setValue, so that the journal holds nothing but what the key causes.
    value.clear();
    b->onKeyDown(key(UKeyCode::kPageUp));
    // The 14 entries are begin, the old value 50, ten more at indices 2 to 11 that are counted but
    // not read, end, and a last change with the final 60 after the bracket has closed.
    ASSERT_EQ(value.journal.size(), 14u);
    EXPECT_EQ(value.journal.front(), "begin");
    EXPECT_EQ(value.journal[1], "change 50");
    EXPECT_EQ(value.journal[12], "end");
    EXPECT_EQ(value.journal[13], "change 60");
    // Left and Right belong to the edit cell: not handled outside an edit.
    value.clear();
    b->onKeyDown(key(UKeyCode::kLeft));
    EXPECT_TRUE(value.journal.empty());
    b->setValue(nullptr);
}

TEST_F(ValueBoxes, TheWheelStepsAHundredthOfALargeRangeAndOneOfASmallOne)
{
    // The step is the range over 100, rounded to nearest and at least 1 in these rows: 1000 gives
    // 10, 149 gives 1, 150 gives 2. Distance gives only the direction, as 1 and 5 both move by 10.
    // Type 4 turns the direction round, wheelSteps forces single steps, and the maximum holds at
    // 1000.
    struct Case {
        int32_t max, distance, type, from, to;
        bool wheelSteps;
    } cases[] = {
        {1000, 1, 2, 0, 10, false},   {1000, 5, 2, 0, 10, false},   {1000, -1, 2, 500, 490, false},
        {1000, 1, 2, 0, 1, true},     {100, 1, 2, 0, 1, false},     {149, 1, 2, 0, 1, false},
        {150, 1, 2, 0, 2, false},     {100, 1, 4, 50, 49, false},   {1000, 1, 2, 1000, 1000, false},
    };
    for (const Case& c : cases) {
        UIntValue value(0, c.max);
        value.setType(c.type);
        value.setWheelSteps(c.wheelSteps);
        value.setValue(c.from);
        UValueBox* b = box(&value);
        EXPECT_TRUE(wheel(b, c.distance));
        EXPECT_EQ(value.getValue(), c.to) << c.max << " " << c.distance << " " << c.type;
        b->setValue(nullptr);
    }
    // A disabled value takes the wheel and stays.
    UIntValue off(0, 100);
    off.setEnabled(false);
    UValueBox* b = box(&off);
    // The message still counts as handled, although the disabled value does not move.
    EXPECT_TRUE(wheel(b, 1));
    EXPECT_EQ(off.getValue(), 0);
    b->setValue(nullptr);
}

TEST_F(ValueBoxes, ModeOneStepsDownWhileHeldAt0_300_400AndEvery30AndAControlClickStepsUp)
{
    UValueBox::setMouseMode(1);
    CountingOwner owner;
    UIntValue value(0, 100);
    value.setOwner(&owner, 3);
    value.setValue(50);
    UValueBox* b = box(&value);
    host.hold(100).press(global(b, 10, 5)).hold(600).release();
    take(b, 10, 5);
    ASSERT_GE(owner.times.size(), 6u);
    // Milliseconds after the first step: a wait of 300, then 100, then 30 each time. Every step
    // may come up to 16 ms late against its own planned time, so lateness must not add up from
    // step to step.
    const int32_t planned[] = {0, 300, 400, 430, 460, 490};
    for (size_t i = 0; i < 6; ++i) {
        const int32_t at = owner.times[i] - owner.times[0];
        EXPECT_GE(at, planned[i]) << i;
        EXPECT_LT(at, planned[i] + 17) << i;
    }
    // The number of steps in a 600 ms hold is not fixed here; the owner hears one call per step,
    // so nine calls, for example, mean 50 - 9 = 41.
    EXPECT_EQ(value.getValue(), 50 - int32_t(owner.times.size()));
    const int32_t before = value.getValue();
    // Control has to be down before the click and stay down until it is over. The 50 ms hold ends
    // well before the 300 ms repeat, so exactly one step up is expected.
    host.keyDown(ui::kKeyControl);
    click(b, 10, 5, 50);
    host.keyUp(ui::kKeyControl);
    run();
    EXPECT_EQ(value.getValue(), before + 1);
    b->setValue(nullptr);
}

TEST_F(ValueBoxes, ModeTwoStepsOnceAtTheFirstMoveThenAStepPerThreePixels)
{
    UValueBox::setMouseMode(2);
    TimedValue value(0, 100);
    value.setValue(50);
    UValueBox* b = box(&value);
    // The press is at y = 5. The first move, to -5, gives one step whatever its length. At -15 the
    // pointer is 20 pixels above the press, and 20 / 3 = 6 more steps bring 51 to 57. Going back
    // one pixel to -14 is too little for a step.
    host.hold(100).press(global(b, 10, 5)).hold(50).moveTo(global(b, 10, -5)).hold(50);
    host.moveTo(global(b, 10, -15)).hold(50).moveTo(global(b, 10, -14)).hold(50).release();
    take(b, 10, 5);
    // Each value in between has to appear, so the six steps are made one at a time and not as a
    // single jump from 51 to 57.
    EXPECT_EQ(value.distinct(), (std::vector<int32_t>{51, 52, 53, 54, 55, 56, 57}));
    EXPECT_EQ(value.getValue(), 57); // 1, then 6, then none
    b->setValue(nullptr);
}

TEST_F(ValueBoxes, TheFirstBoxBeforeThePreferenceTypesOnAClick)
{
    EXPECT_EQ(UValueBox::getMouseMode(), 0);
    UIntValue value(0, 100);
    UValueBox* b = box(&value);
    EXPECT_TRUE(b->wantsFocus());
    click(b, 10, 5);
    EXPECT_TRUE(b->isEditing());
    EXPECT_EQ(controller->getFocusView(), b);
    // The return character ends the edit and commits the typed number, which is why isEditing() is
    // false after run().
    host.type("42\r");
    run();
    EXPECT_FALSE(b->isEditing());
    EXPECT_EQ(value.getValue(), 42);
    // In the other modes the box does not take the focus on a click.
    UValueBox::setMouseMode(1);
    // The same box now answers differently, because wantsFocus() follows the shared mode and not
    // something stored when the box was made.
    EXPECT_FALSE(b->wantsFocus());
    b->setValue(nullptr);
}

TEST_F(ValueBoxes, TheArrowsStepAtOnceAfter200MsThenEvery50AndACommandClickResets)
{
    CountingOwner owner;
    UIntValue value(0, 100);
    value.setOwner(&owner, 3);
    value.setValue(50);
    UValueBox* b = box(&value);
    const URect& bounds = b->getBounds();
    // The upper arrow, frame coordinates.
    const UPoint up(bounds.right + 5, 3);
    // The arrows lie outside the bounds, so the point is in frame coordinates and is converted
    // with frameToGlobal. Since onBorderMouseDown is called directly, the mouse-down is first
    // taken from the queue and stored as the controller's current event; the release stays queued
    // for the tracking. The local point named global hides the helper of that name inside the
    // lambda.
    auto pressArrow = [&](const UPoint& at, int32_t holdMs) {
        UPoint global = at;
        b->frameToGlobal(global);
        host.hold(100).press(raster::pt(global.x, global.y)).hold(holdMs).release();
        ui::EventRecord down;
        EXPECT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
        UController::getEventRecord() = down;
        const bool handled = b->onBorderMouseDown(at);
        run();
        return handled;
    };
    // A 330 ms hold covers the steps at 0, 200, 250 and 300; the next would fall at 350, after the
    // release. Four steps take 50 to 54.
    EXPECT_TRUE(pressArrow(up, 330));
    ASSERT_EQ(owner.times.size(), 4u); // 0, 200, 250, 300
    EXPECT_GE(owner.times[1] - owner.times[0], 200);
    EXPECT_LT(owner.times[1] - owner.times[0], 217);
    EXPECT_EQ(value.getValue(), 54);
    EXPECT_TRUE(pressArrow(UPoint(bounds.right + 5, b->getFrame().getHeight() - 3), 30));
    EXPECT_EQ(value.getValue(), 53);
    // Command-click: the default with begin, change and end when brackets are wanted.
    owner.calls.clear();
    host.keyDown(ui::kKeyCommand);
    // setValue does not call the owner: the list checked below holds only the "50" of the reset.
    // Command stays down for all three clicks that follow, and each returns false even when it
    // resets the value.
    value.setValue(70);
    EXPECT_FALSE(pressArrow(up, 30));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"50"}));
    value.setWantsEditBrackets(true);
    value.setValue(70);
    owner.calls.clear();
    EXPECT_FALSE(pressArrow(up, 30));
    // The begin call still carries the old 70, the change comes while the bracket is open, and the
    // end call reports 50 with editing already off.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"editing 70", "editing 50", "50"}));
    // At the default, nothing.
    owner.calls.clear();
    EXPECT_FALSE(pressArrow(up, 30));
    EXPECT_TRUE(owner.calls.empty());
    host.keyUp(ui::kKeyCommand);
    run();
    b->setValue(nullptr);
}

TEST_F(ValueBoxes, TheValueBarFillsToItsPositionAndMarksIt)
{
    UScheme& scheme = controlScheme(*window);
    // Keeps the high byte of each colour component and packs them as 0xRRGGBB, the form shownAt
    // returns.
    auto pack = [](const UColor& c) {
        return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
    };
    const uint32_t lit = pack(UColor(int(UColor::kGreen)));
    // Unframed: the strip spans the bounds (46 wide), its inside 43, so w = 40.
    for (bool bipolar : {false, true}) {
        UIntValue value(0, 100);
        value.setValue(50);
        const uint32_t style = UValueBox::kValueBar | UTextDisplay::kFixedFrame | (bipolar ? UValueBox::kBipolarBar : 0);
        auto* b = place(new UValueBox(URect(20, 20, 20 + 46 + 13, 45), style, &value, nullptr, 0));
        ASSERT_EQ(b->getBounds(), URect(0, 0, 46, 20));
        ASSERT_EQ(b->getValueBarStrip(), URect(0, 20, 46, 25));
        b->invalidateAll();
        run();
        const int32_t y = 22; // inside the strip
        // Offsets count from the first pixel inside the outline, so offset 0 is x = 1 in the view.
        auto offset = [&](int32_t o) { return shownAt(b, 1 + o, y); };
        EXPECT_EQ(shownAt(b, 0, y), pack(scheme.getColor(9))) << "the outline";
        // The marker starts at p = 1 + 40 * 50 / 100 = 21 and is three pixels wide, 21 to 23, with
        // background from 24 on. The plain fill runs from 0 to 20. The bipolar fill starts at the
        // middle, 20, so at 50 just that one pixel is lit and 19 is background.
        EXPECT_EQ(offset(21), UValueBox::kBarMarker);
        EXPECT_EQ(offset(23), UValueBox::kBarMarker);
        EXPECT_EQ(offset(24), UValueBox::kBarBack);
        EXPECT_EQ(offset(42), UValueBox::kBarBack);
        EXPECT_EQ(offset(20), lit);
        EXPECT_EQ(offset(0), bipolar ? UValueBox::kBarBack : lit);
        EXPECT_EQ(offset(19), bipolar ? UValueBox::kBarBack : lit);
        // A change redraws the bar at once: at 0, p = 1 and the bipolar fill runs from 4 to 20.
        value.setValue(0);
        deliver();
        EXPECT_EQ(offset(1), UValueBox::kBarMarker);
        EXPECT_EQ(offset(4), bipolar ? lit : UValueBox::kBarBack);
        EXPECT_EQ(offset(19), bipolar ? lit : UValueBox::kBarBack);
        EXPECT_EQ(offset(20), UValueBox::kBarBack);
        // The next pass places its box on the same rectangle with a new value, so this one is
        // detached, taken out of the window and released first.
        b->setValue(nullptr);
        window->removeChild(b);
        b->release();
    }
}

TEST_F(ValueBoxes, OptionAndTheBarOpenThePopupSliderBesideTheBox)
{
    TimedValue value(0, 100);
    value.setValue(25);
    auto* b = place(new UValueBox(URect(20, 20, 100, 45), UValueBox::kValueBar | UTextDisplay::kFixedFrame, &value,
                                  "Level", 0));
    // Taken before the click, so the check below counts one hide for this popup. Shows must equal
    // hides afterwards, or the cursor would stay hidden.
    const int hides = host.backend().cursorHides();
    // A click in the bar's zone: horizontal, at (bounds left - 20, bounds bottom + 5).
    host.hold(100).press(global(b, 10, b->getHeight() - 2)).hold(50).moveBy(30, 0).hold(50).release();
    take(b, 10, b->getHeight() - 2);
    EXPECT_EQ(host.backend().cursorHides(), hides + 1);
    EXPECT_EQ(host.backend().cursorShows(), host.backend().cursorHides());
    EXPECT_GT(value.getValue(), 25);
    EXPECT_EQ(desktop->findWindowForModel("UPopupSlider", nullptr), nullptr);
    // The warp went to the horizontal popup's thumb: 150 wide at the anchor.
    UPoint anchor(b->getBounds().left - 20, b->getBounds().bottom + 5);
    b->frameToGlobal(anchor);
    // The last warp but one is the one to the thumb. At 25 of 100 the thumb has moved int(128 *
    // 0.25) = 32 along its track, so its centre is 3 + 8 - 1 + 32 = 42 to the right of the anchor
    // and 3 + 10 = 13 below it.
    const raster::Point thumb = host.backend().warps()[host.backend().warps().size() - 2];
    EXPECT_EQ(thumb.v, anchor.y + 3 + 20 / 2); // the slider's top plus half the window
    EXPECT_EQ(thumb.h, anchor.x + 3 + 16 / 2 - 1 + int32_t(float(144 - 16) * 0.25f));
    b->setValue(nullptr);
}

TEST_F(ValueBoxes, ANamedBoxFitsItsLabelAndTheBar)
{
    UIntValue value(0, 100);
    UValueBox plain(URect(0, 0, 60, 20), 0, &value, nullptr, 0);
    EXPECT_EQ(plain.getBounds(), URect(0, 0, 47, 20));
    UValueBox led(URect(0, 0, 60, 20), UTextDisplay::kLedLook | UValueBox::kValueBar | UTextDisplay::kFixedFrame,
                  &value, nullptr, 0);
    // With the LED look the arrow column is 6 wide instead of 13, so 60 - 6 = 54. The frame is
    // fixed, so the value bar takes its 5 pixels from the bounds, 20 - 5 = 15, while the arrow
    // column keeps the full height.
    EXPECT_EQ(led.getBounds(), URect(0, 0, 54, 15));
    EXPECT_EQ(led.getArrowColumn(), URect(54, 0, 60, 20));
    UValueBox bare(URect(0, 0, 60, 20), UValueBox::kNoArrows | UTextDisplay::kFixedFrame, &value, nullptr, 0);
    EXPECT_EQ(bare.getBounds(), URect(0, 0, 60, 20));
    EXPECT_EQ(plain.getDefaultValue(), 50);
    EXPECT_TRUE(plain.getFlags() & 0x08);
    // Named and free to fit: the text box (its inset less the arrows), the name in font 1
    // plus 4, the frame and the arrows.
    UScheme& scheme = controlScheme(plain);
    UValueBox named(URect(0, 0, 60, 20), UValueBox::kValueBar, &value, "Gain", 30);
    const int32_t m = scheme.getMetric(SchemeMetric::kDataFieldBorder);
    const int32_t nameWidth = measureTextWidth(scheme.getFont(SchemeFont::kLabelFont), "Gain");
    // The width comes from the last argument, 30, and not from the 60 of the rectangle. With a
    // name 24 wide and a border of 2, the frame would be 17 + 24 + 4 + 4 + 13 = 62. As the frame
    // is free, the bar is added below, 20 + 5 = 25.
    EXPECT_EQ(named.getBounds().getWidth(), 30 - 13);
    EXPECT_EQ(named.getFrame().getWidth(), 30 - 13 + nameWidth + 4 + 2 * m + 13);
    EXPECT_EQ(named.getFrame().getHeight(), 25);
    for (UValueBox* b : {&plain, &led, &bare, &named})
        b->setValue(nullptr);
}

class RationalBoxes : public GestureTest {};

TEST_F(RationalBoxes, TheSteppersStepTheFractionThroughTheOwnerWithoutReducingIt)
{
    // A new box shows 1/1 once the notifications are out.
    auto* fresh = place(new URationalValueBox(URect(20, 20, 80, 36), 0, nullptr, nullptr));
    // Given no value, the box makes a URationalValue of its own.
    ASSERT_TRUE(fresh->getValue()->isA("URationalValue"));
    deliver();
    EXPECT_EQ(fresh->getNumeratorValue()->getValue(), 1);
    EXPECT_EQ(fresh->getDenominatorValue()->getValue(), 1);
    // The parts do not tile the 60 by 16 frame exactly: the steppers are 17 high, the right one
    // ends at 61, and the edit field starts at 9, one pixel inside the left stepper.
    EXPECT_EQ(fresh->getNumeratorBox()->getFrame(), URect(0, 0, 10, 17));
    EXPECT_EQ(fresh->getDenominatorBox()->getFrame(), URect(51, 0, 61, 17));
    EXPECT_EQ(fresh->getEdit()->getFrame(), URect(9, 0, 51, 16));
    EXPECT_EQ(fresh->getLastChild(), fresh->getEdit());
    // The box owns both stepper values and so hears their changes; tags 6 and 7 tell numerator
    // from denominator.
    EXPECT_EQ(fresh->getNumeratorValue()->getOwner(), fresh);
    EXPECT_EQ(fresh->getNumeratorValue()->getTag(), 6);
    EXPECT_EQ(fresh->getDenominatorValue()->getTag(), 7);
    EXPECT_EQ(fresh->getNumeratorValue()->getMax(), 10000);
    EXPECT_EQ(fresh->getNumeratorValue()->getMin(), 0);
    EXPECT_EQ(fresh->getDenominatorValue()->getMin(), 1);

    CountingOwner owner;
    URationalValue fraction;
    fraction.setOwner(&owner, 9);
    fraction.setFraction(3, 4);
    auto* b = place(new URationalValueBox(URect(20, 60, 80, 76), 0, nullptr, &fraction));
    // The steppers start from the bound fraction, not from 0.
    EXPECT_EQ(b->getNumeratorValue()->getValue(), 3);
    EXPECT_EQ(b->getDenominatorValue()->getValue(), 4);
    deliver();
    UUpDownBox* left = b->getNumeratorBox();
    UUpDownBox* right = b->getDenominatorBox();
    host.hold(100).press(global(left, 4, 3)).hold(30).release();
    take(left, 4, 3);
    deliver();
    EXPECT_EQ(fraction.getNumerator(), 4);
    EXPECT_EQ(fraction.getDenominator(), 4);
    // One click is one owner call. The list was not cleared after setFraction(3, 4), so setting
    // the fraction directly makes no call.
    EXPECT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(b->getNumeratorValue()->getValue(), 4);
    EXPECT_EQ(b->getDenominatorValue()->getValue(), 4);
    // The denominator stops at 1.
    fraction.setFraction(3, 1);
    // Brings 3/1 into the steppers. Without it the right one would still hold 4, and the click
    // down would give 3 instead of testing the limit.
    deliver();
    owner.calls.clear();
    host.hold(100).press(global(right, 4, 14)).hold(30).release();
    take(right, 4, 14);
    deliver();
    EXPECT_EQ(fraction.getDenominator(), 1);
    EXPECT_TRUE(owner.calls.empty());
    // Typed text is taken as it stands.
    fraction.setString("6/8");
    deliver();
    EXPECT_EQ(fraction.getNumerator(), 6);
    EXPECT_EQ(fraction.getDenominator(), 8);
    EXPECT_EQ(b->getNumeratorValue()->getValue(), 6);
    EXPECT_EQ(b->getDenominatorValue()->getValue(), 8);
    // Disabled: the box follows, the steppers keep their numbers.
    fraction.setEnabled(false);
    // Set after disabling, so the steppers must keep the 6 of 6/8 and not take the 1 of 1/2.
    fraction.setFraction(1, 2);
    deliver();
    EXPECT_TRUE(b->getFlags() & UView::kDisabled);
    EXPECT_EQ(b->getNumeratorValue()->getValue(), 6);
    // Bound to a plain number, the steppers change nothing.
    UIntValue plain(0, 100);
    b->setValue(&plain);
    // changeValue reaches the box as owner, which must leave a bound value that is no fraction
    // alone.
    b->getNumeratorValue()->changeValue(9);
    EXPECT_EQ(plain.getValue(), 0);
    b->setValue(nullptr);
    fresh->setValue(nullptr);
}

TEST_F(RationalBoxes, ANamedSegmentedBoxFitsItsInsetToTheFrame)
{
    UStringValue text("Verse");
    // A named box gets its frame width as inset, up to 100: 99 stays 99 and 101 becomes 100. An
    // empty name gives 0 whatever the width.
    struct Case {
        int32_t width;
        const char* name;
        int32_t inset;
    } cases[] = {{60, "Part", 60}, {99, "Part", 99}, {100, "Part", 100}, {101, "Part", 100}, {60, "", 0}};
    for (const Case& c : cases) {
        auto* made = static_cast<USegmentedValueBox*>(FClassRegistry::getRegistry().createObject("USegmentedValueBox"));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isA("UTextDisplay"));
        made->setFrame(URect(0, 0, c.width, 20), false);
        made->setName(c.name);
        made->setValue(&text);
        // Comes after the frame and the name, because the inset checked next depends on both.
        made->initDefaults();
        EXPECT_EQ(made->getInset(), c.inset) << c.width << " " << c.name;
        EXPECT_STREQ(made->getShownText().text(), "Verse");
        EXPECT_TRUE(made->onKeyDown(UKeyCode('a', 0, 0)));
        // The text value is shared by all passes and outlives each box, so the box lets go of it
        // before its release.
        made->setValue(nullptr);
        made->release();
    }
}

}} // namespace
} // namespace lumetra::testing
