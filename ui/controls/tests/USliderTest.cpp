// Sliders under scripted mouse gestures and keys on the virtual clock: the thumb geometry,
// the three mouse modes, the ramp's steps and times, the fine drag, the end zones, the
// reversed value, the reset and the redraw of the uncovered strip.
#include <gtest/gtest.h>

#include <climits>

#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Adds nothing to GestureTest. The helpers used below without a declaration here, such as host,
// place, click, take, run and deliver, come in through the gesture support header.
class Sliders : public GestureTest {};

TEST_F(Sliders, TheThumbSitsByTheTravelFloorAndTheReversedValue)
{
    // Declared ahead of the sliders that point at it, so C++ destroys it after them. The tests
    // that hand sliders to the window lack this order and have to detach the value by hand.
    UIntValue value(0, 100);
    USlider across(URect(0, 0, 100, 20), USlider::kHorizontal, &value);
    USlider small(URect(0, 0, 100, 20), USlider::kHorizontalSmall, &value);
    USlider up(URect(0, 0, 20, 100), USlider::kVertical, &value);
    USlider down(URect(0, 0, 20, 100), USlider::kVerticalDown, &value);
    USlider zoned(URect(0, 0, 20, 100), USlider::kVertical | USlider::kAlwaysRamp, &value);
    // The frame takes 2 pixels from each side, which leaves 100 by 20. The thumb is measured
    // inside that area, so at 1.0 it sits at 84..100 exactly as for the unframed slider.
    USlider framed(URect(0, 0, 104, 24), USlider::kHorizontal | USlider::kListBoxFrame, &value);
    EXPECT_EQ(across.getThumbSize(), 16);
    EXPECT_EQ(small.getThumbSize(), 10);
    EXPECT_EQ(up.getThumbSize(), 10);
    EXPECT_EQ(framed.getBounds(), URect(2, 2, 102, 22));
    EXPECT_TRUE(zoned.hasEndZones());
    // End zones need both the ramp style and a vertical slider; the same style on a horizontal one
    // gives none.
    EXPECT_FALSE(USlider(URect(0, 0, 100, 20), USlider::kHorizontal | USlider::kAlwaysRamp, &value).hasEndZones());
    // Travel is the length less the thumb, and less two zones of 12 where there are end zones: 100
    // - 16 = 84, 100 - 10 = 90, 100 - 24 - 10 = 66. The floor is taken after a vertical slider is
    // flipped: at 0.01 the top is 0.99 * 90 = 89.1, so 89, whereas flooring 0.9 first would leave
    // it at 90.
    struct Case {
        USlider* slider;
        float n;
        URect thumb;
        int32_t travel;
    } cases[] = {
        {&across, 0.0f, URect(0, 0, 16, 20), 84},   {&across, 0.5f, URect(42, 0, 58, 20), 84},
        {&across, 1.0f, URect(84, 0, 100, 20), 84}, {&across, 0.99f, URect(83, 0, 99, 20), 84},
        {&up, 0.0f, URect(0, 90, 20, 100), 90},     {&up, 1.0f, URect(0, 0, 20, 10), 90},
        {&up, 0.01f, URect(0, 89, 20, 99), 90},     {&down, 0.0f, URect(0, 0, 20, 10), 90},
        {&down, 1.0f, URect(0, 90, 20, 100), 90},   {&zoned, 0.0f, URect(0, 78, 20, 88), 66},
        {&zoned, 1.0f, URect(0, 12, 20, 22), 66},   {&framed, 1.0f, URect(84, 0, 100, 20), 84},
    };
    for (const Case& c : cases) {
        URect thumb;
        // Starts at a number that no case expects, so a call that left the travel unwritten would
        // show up.
        int32_t travel = -1;
        c.slider->getThumbRect(thumb, c.n, &travel);
        EXPECT_EQ(thumb, c.thumb) << c.n;
        EXPECT_EQ(travel, c.travel);
    }
    // A reversed value puts the maximum at the left (and at the bottom) unless the style
    // ignores it.
    UIntValue reversed(0, 100);
    reversed.setType(UValue::kTypeReversedNumber);
    USlider backwards(URect(0, 0, 100, 20), USlider::kHorizontal, &reversed);
    USlider ignoring(URect(0, 0, 100, 20), USlider::kHorizontal | USlider::kIgnoreReversed, &reversed);
    USlider falling(URect(0, 0, 20, 100), USlider::kVertical, &reversed);
    URect thumb;
    backwards.getThumbRect(thumb, 1.0f);
    EXPECT_EQ(thumb.left, 0);
    ignoring.getThumbRect(thumb, 1.0f);
    EXPECT_EQ(thumb.left, 84);
    falling.getThumbRect(thumb, 1.0f);
    EXPECT_EQ(thumb.top, 90);
}

// No slider mode is set here, so the test leans on jump being the mode in force once the fixture
// is up. Under touch these clicks beside the thumb would be ignored.
TEST_F(Sliders, AJumpClickBesideTheThumbSetsTheNearestValueWithinOneBracket)
{
    TimedValue value(0, 100);
    auto* across = place(new USlider(URect(10, 10, 110, 30), USlider::kHorizontal, &value));
    EXPECT_TRUE(click(across, 50, 10));
    // A horizontal thumb of 16 is taken 7 pixels from its left edge, so a click at 50 puts that
    // edge at 43, and 43 / 84 * 100 = 51.19 rounds to 51.
    EXPECT_EQ(value.getValue(), 51);
    // The first change reports the value as it was when the bracket opened, the second is the
    // jump, and the last comes after the bracket has closed and repeats the final value.
    EXPECT_EQ(value.journal, (Journal{"begin", "change 0", "change 51", "end", "change 51"}));
    value.setValue(0);
    auto* up = place(new USlider(URect(150, 10, 170, 110), USlider::kVertical, &value));
    click(up, 10, 50);
    // The vertical thumb of 10 is taken 5 from its top: the top goes to 45, and 1 - 45 / 90 = 0.5
    // gives 50.
    EXPECT_EQ(value.getValue(), 50);
    // On the thumb the grab keeps the offset: a press there and no move changes nothing.
    value.setValue(50);
    value.clear();
    // Had the press jumped, the top would have gone to 42 and the value to 53, so an unchanged 50
    // shows that the thumb was grabbed where it was hit.
    click(up, 10, 47); // the thumb spans 45..55
    EXPECT_EQ(value.getValue(), 50);
    // The ends: past either end the value stops at the limit.
    click(up, 10, 0);
    EXPECT_EQ(value.getValue(), 100);
    // The wanted top of 94 lies beyond the travel of 90 and is held there, which is the minimum.
    // At y = 0 the wanted top is -5 and is held at 0 in the same way.
    click(up, 10, 99);
    EXPECT_EQ(value.getValue(), 0);
    click(across, 99, 10);
    EXPECT_EQ(value.getValue(), 100);
    click(across, 0, 10);
    EXPECT_EQ(value.getValue(), 0);
    // The reversed value: the same click from the other end.
    value.setType(UValue::kTypeReversedNumber);
    click(across, 50, 10);
    // The position is still 43 / 84, but now counted from the right: 1 - 0.512 = 0.488, so 48.8
    // rounds to 49.
    EXPECT_EQ(value.getValue(), 49);
    // The placed sliders stay in the window, which outlives this local value. Detaching them keeps
    // them from reaching a destroyed object when the window goes.
    across->setValue(nullptr);
    up->setValue(nullptr);
}

TEST_F(Sliders, TouchIgnoresAClickBesideTheThumbUnlessOptionOrASmallThumb)
{
    UControlModes::setSliderMode(UControlModes::kTouch);
    TimedValue value(0, 100);
    auto* slider = place(new USlider(URect(10, 10, 110, 30), USlider::kHorizontal, &value));
    click(slider, 50, 10);
    EXPECT_EQ(value.getValue(), 0);
    EXPECT_TRUE(value.journal.empty());
    // Option turns this one press into a jump even though the mode is touch, so the result is the
    // same 51 as in jump mode.
    host.keyDown(ui::kKeyOption);
    click(slider, 50, 10);
    host.keyUp(ui::kKeyOption);
    run();
    EXPECT_EQ(value.getValue(), 51);
    // A thumb of 4 pixels is too small to aim at; one of 5 is not.
    value.setValue(0);
    slider->setThumbSize(5);
    click(slider, 50, 10);
    EXPECT_EQ(value.getValue(), 0);
    slider->setThumbSize(4);
    click(slider, 50, 10);
    // Only a move is asked for, not 51: the smaller thumb lengthens the travel to 96 and shifts
    // the grab point, so the earlier arithmetic no longer applies.
    EXPECT_NE(value.getValue(), 0);
    // The style's mode wins over the user's.
    value.setValue(0);
    auto* jumping = place(new USlider(URect(10, 40, 110, 60), USlider::kHorizontal | USlider::kAlwaysJump, &value));
    click(jumping, 50, 10);
    EXPECT_EQ(value.getValue(), 51);
    slider->setValue(nullptr);
    jumping->setValue(nullptr);
}

TEST_F(Sliders, TheRampStepsByTheRangeAtOnceAfter500MsThenEvery50UntilTheThumbReachesTheMouse)
{
    UControlModes::setSliderMode(UControlModes::kRamp);
    // The step depends on the range: 29 still goes by 1 and 30 already by 3. Shift cuts it to a
    // third but not below 1, as 9 to 3, 3 to 1 and 1 to 1 show. The last column is the first
    // multiple of the step that carries the grab point above y = 30. For range 100 at 72 the top
    // is floor(0.28 * 90) = 25 and the grab point 30, not yet above; at 73 it is 29. Steps of 1
    // therefore end at 73 and steps of 3 at 75.
    struct Case {
        int32_t range;
        bool shift;
        int32_t step, last;
    } cases[] = {
        {20, false, 1, 15}, {20, true, 1, 15}, {29, false, 1, 21}, {30, false, 3, 24},
        {100, false, 3, 75}, {100, true, 1, 73}, {1000, false, 9, 729}, {1000, true, 3, 723},
    };
    for (const Case& c : cases) {
        TimedValue value(0, c.range);
        auto* slider = place(new USlider(URect(10, 10, 30, 110), USlider::kVertical, &value));
        if (c.shift)
            host.keyDown(ui::kKeyShift);
        // A click at y = 30, above the thumb at the bottom: up until the thumb's grab point
        // (its bottom less 5) lies above the mouse.
        host.hold(100).press(global(slider, 10, 30)).hold(30000).release();
        // The script is written in global coordinates and take() gets the same point in the
        // slider's own. The gesture is scripted first so that it is there for the slider to
        // follow.
        take(slider, 10, 30);
        // Shift must be up before the next case. Left down, range 1000 without Shift would step by
        // 3 and not by 9.
        if (c.shift) {
            host.keyUp(ui::kKeyShift);
            run();
        }
        const std::vector<int32_t> values = value.distinct();
        // Three distinct values mean a start and at least two steps. This keeps the loop below
        // from passing on nothing and makes ch[0] to ch[2] safe to index.
        ASSERT_GE(values.size(), 3u) << c.range;
        EXPECT_EQ(value.getValue(), c.last) << c.range << " " << c.shift;
        for (size_t i = 1; i < values.size(); ++i)
            EXPECT_EQ(values[i] - values[i - 1], c.step) << c.range << " " << i;
        // changes[0] is the bracket's report of the unchanged value, then the steps.
        const auto& ch = value.changes;
        const int32_t pressed = ch[0].first;
        EXPECT_EQ(ch[1].first, pressed) << "the first step comes at once";
        EXPECT_GT(ch[2].first - ch[1].first, 500);
        // The upper limits, here and for the repeats, allow 17 ms of lateness, because a step
        // comes at the first chance after its time and not exactly on it.
        EXPECT_LE(ch[2].first - ch[1].first, 517);
        // Stops one short of the end: the last entry is the report after the bracket closes, timed
        // by the release of the button and not by the ramp.
        for (size_t i = 3; i + 1 < ch.size(); ++i) {
            EXPECT_GT(ch[i].first - ch[i - 1].first, 50) << i;
            EXPECT_LE(ch[i].first - ch[i - 1].first, 67) << i;
        }
        // The value dies with this pass of the loop and the next slider takes the same place, so
        // this one is detached, taken out of the window and released here.
        slider->setValue(nullptr);
        window->removeChild(slider);
        slider->release();
    }
}

TEST_F(Sliders, TheRampOfAFlippedSliderRunsTowardTheMouse)
{
    UControlModes::setSliderMode(UControlModes::kRamp);
    TimedValue value(0, 100);
    // Minimum at the top, value 0: the thumb is at the top and a click low down ramps the
    // value up, moving the thumb down to the mouse.
    auto* slider = place(new USlider(URect(10, 10, 30, 110), USlider::kVerticalDown, &value));
    host.hold(100).press(global(slider, 10, 70)).hold(30000).release();
    take(slider, 10, 70);
    // The thumb's middle reaches y = 70 at about (70 - 5) / 90, or 72. Above 50 shows that the
    // ramp ran the right way, and below 100 that it stopped at the mouse and not at the limit.
    EXPECT_GT(value.getValue(), 50);
    EXPECT_LT(value.getValue(), 100);
    slider->setValue(nullptr);
}

TEST_F(Sliders, ShiftInMidDragMovesATenthAsFarFromWhereItWasPressed)
{
    TimedValue value(0, 840); // ten units a pixel on a travel of 84
    auto* slider = place(new USlider(URect(10, 10, 110, 30), USlider::kHorizontal, &value));
    host.hold(100).press(global(slider, 27, 10)).hold(50).moveTo(global(slider, 37, 10)).hold(50);
    host.keyDown(ui::kKeyShift).hold(50).moveTo(global(slider, 57, 10)).hold(50);
    host.keyUp(ui::kKeyShift).hold(50).moveTo(global(slider, 67, 10)).hold(50).release();
    take(slider, 27, 10);
    // Let go of Shift and the value follows the mouse again at once.
    EXPECT_EQ(value.distinct(), (std::vector<int32_t>{0, 200, 300, 320, 500, 600}));
    slider->setValue(nullptr);
}

TEST_F(Sliders, EndZonesRampAtTheEndsAndJumpBetween)
{
    // Touch would ignore the click between the zones, so the 50 below can only come from the style
    // overriding the mode.
    UControlModes::setSliderMode(UControlModes::kTouch); // the style decides
    TimedValue value(0, 100);
    auto* slider = place(new USlider(URect(10, 10, 30, 110), USlider::kVertical | USlider::kAlwaysRamp, &value));
    // The top goes to 50 - 17 = 33, and 1 - 33 / 66 is one half.
    click(slider, 10, 50);
    EXPECT_EQ(value.getValue(), 50); // travel 66, grab 5 + 12
    value.setValue(0);
    value.clear();
    // Holding for 600 ms covers the step at the press and the repeat that falls due after 500 to
    // 517 ms, which are the two steps checked below.
    host.hold(100).press(global(slider, 10, 5)).hold(600).release();
    take(slider, 10, 5);
    ASSERT_GE(value.changes.size(), 3u);
    EXPECT_EQ(value.changes[1].second, 3);
    EXPECT_EQ(value.changes[2].second, 6);
    EXPECT_EQ(value.changes[1].first, value.changes[0].first);
    // The boundary of the top zone: y = 11 ramps, y = 12 jumps.
    value.setValue(0);
    value.clear();
    click(slider, 10, 11);
    EXPECT_EQ(value.distinct(), (std::vector<int32_t>{0, 3}));
    value.setValue(0);
    // One pixel below the zone the click asks for a top of 12 - 17 = -5, which is held at 0, so
    // the jump goes straight to the maximum instead of one step of 3.
    click(slider, 10, 12);
    EXPECT_EQ(value.getValue(), 100);
    slider->setValue(nullptr);
}

TEST_F(Sliders, CommandRestoresTheDefaultInOneBracketAndNothingAtTheDefault)
{
    TimedValue value(0, 100);
    auto* slider = place(new USlider(URect(10, 10, 110, 30), USlider::kHorizontal, &value));
    value.setValue(50);
    host.keyDown(ui::kKeyCommand);
    // The click at 90 is beside the thumb and would jump to 99 without Command, so neither a jump
    // nor a grab could be taken for the reset. The default is the middle of the range, 50.
    click(slider, 90, 10);
    EXPECT_TRUE(value.journal.empty());
    value.setValue(70);
    click(slider, 90, 10);
    host.keyUp(ui::kKeyCommand);
    run();
    // The old value is reported as the bracket opens and the restored one only after it closes,
    // with nothing in between.
    EXPECT_EQ(value.journal, (Journal{"begin", "change 70", "end", "change 50"}));
    EXPECT_EQ(value.getValue(), 50);
    slider->setValue(nullptr);
}

TEST_F(Sliders, ASliderWithoutTravelTakesTheClickAndChangesNothing)
{
    TimedValue value(0, 100);
    value.setValue(30);
    // No longer than its thumb, and end zones longer than the slider.
    auto* bare = place(new USlider(URect(10, 10, 26, 30), USlider::kHorizontal, &value));
    // The travel comes out at 30 - 24 - 10 = -4 here and at 16 - 16 = 0 for the other slider.
    // Neither may be used as a divisor or turned into a step.
    auto* zoned = place(new USlider(URect(40, 10, 60, 40), USlider::kVertical | USlider::kAlwaysRamp, &value));
    for (UView* slider : {static_cast<UView*>(bare), static_cast<UView*>(zoned)})
        for (int32_t y : {2, 8}) {
            value.clear();
            EXPECT_TRUE(click(slider, 8, y, 700));
            EXPECT_EQ(value.getValue(), 30);
            // A press that can't move anything still opens and closes its bracket, so listeners
            // see a matched pair around the unchanged 30.
            EXPECT_EQ(value.journal, (Journal{"begin", "change 30", "end", "change 30"}));
        }
    bare->setValue(nullptr);
    zoned->setValue(nullptr);
}

TEST_F(Sliders, AFullIntegerRangeDragsWithoutOverflow)
{
    UIntValue value(INT32_MIN, INT32_MAX);
    value.setValue(INT32_MIN);
    auto* slider = place(new USlider(URect(10, 10, 110, 30), USlider::kHorizontal, &value));
    // The width of this range, 4294967295, doesn't fit in a signed 32-bit integer. Half of it,
    // rounded down, is 2147483647, which added to INT32_MIN gives -1.
    EXPECT_EQ(slider->getDefaultValue(), -1);
    click(slider, 99, 10);
    EXPECT_EQ(value.getValue(), INT32_MAX);
    click(slider, 50, 10);
    // The same click gave 51 on a range of 0 to 100. The tolerance is one pixel's worth of the
    // range, as 43 / 84 is not exactly 0.51, and the sums are done in double because they would
    // overflow an int32_t.
    EXPECT_NEAR(double(value.getValue()), double(INT32_MIN) + 51.0 / 100.0 * 4294967295.0, 4294967295.0 / 84);
    slider->setValue(nullptr);
}

TEST_F(Sliders, KeysStepOnlyWithWantFocusAndStopAtTheLimits)
{
    UIntValue value(0, 100);
    USlider slider(URect(0, 0, 100, 20), USlider::kHorizontal, &value);
    EXPECT_FALSE(slider.onKeyDown(UKeyCode(0, UKeyCode::kPageUp, 0)));
    slider.setWantsFocus(true);
    // A page is 10 units on this range and is cut at the limits: 89 goes to 99, but 97 only to
    // 100. Home goes to the maximum and End to the minimum, and Space restores the default of 50.
    // A key that can't move the value any further still counts as handled.
    struct Case {
        int32_t from;
        uint8_t key;
        int32_t to;
    } cases[] = {
        {97, UKeyCode::kPageUp, 100}, {90, UKeyCode::kPageUp, 100}, {89, UKeyCode::kPageUp, 99},
        {3, UKeyCode::kPageDown, 0},  {20, UKeyCode::kPageDown, 10}, {10, UKeyCode::kUp, 11},
        {10, UKeyCode::kRight, 11},   {10, UKeyCode::kDown, 9},      {10, UKeyCode::kLeft, 9},
        {100, UKeyCode::kUp, 100},    {0, UKeyCode::kDown, 0},       {10, UKeyCode::kHome, 100},
        {10, UKeyCode::kEnd, 0},      {10, UKeyCode::kSpace, 50},
    };
    for (const Case& c : cases) {
        value.setValue(c.from);
        EXPECT_TRUE(slider.onKeyDown(UKeyCode(0, c.key, 0))) << int(c.key);
        EXPECT_EQ(value.getValue(), c.to) << c.from << " key " << int(c.key);
    }
    EXPECT_FALSE(slider.onKeyDown(UKeyCode('a', 0, 0)));
    // A disabled value swallows every key.
    value.setEnabled(false);
    EXPECT_TRUE(slider.onKeyDown(UKeyCode('a', 0, 0)));
    slider.setValue(nullptr);
}

// Notes what the update path repaints.
class NotingSlider : public USlider {
public:
    using USlider::USlider;
    // The logging overrides hand on to the base class, so the slider draws as usual and its own
    // update logic decides which areas turn up here.
    void drawTrack(UDrawPort& port, const URect& area, bool updating) override
    {
        tracks.push_back(area);
        USlider::drawTrack(port, area, updating);
    }
    void drawThumb(UDrawPort& port, URect& thumb, bool updating) override
    {
        // The rectangle comes in by a non-const reference, so it is noted before the base class
        // has a chance to alter it.
        thumbs.push_back(thumb);
        USlider::drawThumb(port, thumb, updating);
    }
    std::vector<URect> tracks, thumbs;
};

TEST_F(Sliders, AnUpdateRepaintsOnlyTheStripTheMovedThumbUncovers)
{
    // The range equals the travel of 84, so one unit moves the thumb by exactly one pixel.
    UIntValue value(0, 84);
    auto* across = place(new NotingSlider(URect(10, 10, 110, 30), USlider::kHorizontal, &value));
    // Lets the first full drawing happen before the logs are emptied, so that only the updates
    // below are noted.
    deliver();
    across->tracks.clear();
    across->thumbs.clear();
    value.setValue(4); // to the right by 4: only (0..4) of the old thumb
    deliver();
    ASSERT_EQ(across->tracks.size(), 1u);
    EXPECT_EQ(across->tracks[0], URect(0, 0, 4, 20));
    EXPECT_EQ(across->thumbs[0], URect(4, 0, 20, 20));
    across->tracks.clear();
    value.setValue(0); // back to the left: the whole old thumb
    deliver();
    ASSERT_EQ(across->tracks.size(), 1u);
    // The strip at 16..20 is all that is really uncovered, but a move to the left repaints the old
    // thumb's full area. Only a short move to the right is trimmed.
    EXPECT_EQ(across->tracks[0], URect(4, 0, 20, 20));
    across->tracks.clear();
    value.setValue(40); // far away: the whole old thumb
    deliver();
    ASSERT_EQ(across->tracks.size(), 1u);
    EXPECT_EQ(across->tracks[0], URect(0, 0, 16, 20));
    // Disabled: the track over the whole slider and no thumb until it comes back.
    across->tracks.clear();
    across->thumbs.clear();
    value.setEnabled(false);
    deliver();
    // Positions run from 0 to 1, so -1 marks that no thumb is on screen and the next enabled
    // update has to draw one.
    EXPECT_EQ(across->getShownPosition(), -1.0f);
    EXPECT_TRUE(across->thumbs.empty());
    value.setEnabled(true);
    deliver();
    EXPECT_FALSE(across->thumbs.empty());
    across->setValue(nullptr);
}

TEST_F(Sliders, TheSchemeMakesSlidersAndTheBitmapSliderTakesItsThumbSizeAndLight)
{
    UScheme scheme;
    UView* made = scheme.createControl(5, URect(0, 0, 100, 20), 0x08, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("USlider"));
    made->release();
    auto* thumb = new UDIBitmap(UPoint(12, 8), 24);
    auto* track = new UDIBitmap(UPoint(200, 200), 24);
    UIntValue value(0, 100);
    UBitmapSlider across(URect(0, 0, 100, 20), USlider::kHorizontal | UBitmapSlider::kLightFromStart, &value, thumb,
                         track, UPoint(5, 5));
    UBitmapSlider centred(URect(0, 0, 100, 20), USlider::kHorizontal | UBitmapSlider::kLightFromCentre, &value,
                          thumb, track, UPoint(5, 5));
    UBitmapSlider up(URect(0, 0, 20, 100), USlider::kVertical | UBitmapSlider::kLightFromStart, &value, thumb, track,
                     UPoint(0, 0));
    // The thumb bitmap is 12 by 8, and the size along the slider counts: its width for a
    // horizontal slider, its height for a vertical one.
    EXPECT_EQ(across.getThumbSize(), 12);
    EXPECT_EQ(up.getThumbSize(), 8);
    URect light;
    // Light from the start fills from the slider's start to the near edge of the thumb, 0..30, and
    // is drawn in by 2 on the long sides.
    across.getLightRect(URect(30, 0, 42, 20), light);
    EXPECT_EQ(light, URect(0, 2, 30, 18));
    // From the centre at 50 the light reaches to whichever thumb edge faces it: the right edge at
    // 42 when the thumb lies before the centre, the left edge at 60 when it lies beyond.
    centred.getLightRect(URect(30, 0, 42, 20), light);
    EXPECT_EQ(light, URect(42, 2, 50, 18));
    centred.getLightRect(URect(60, 0, 72, 20), light);
    EXPECT_EQ(light, URect(50, 2, 60, 18));
    // A vertical slider starts at the bottom, so the light runs from the thumb's lower edge at 48
    // down to 100.
    up.getLightRect(URect(0, 40, 20, 48), light);
    EXPECT_EQ(light, URect(2, 48, 18, 100));
    EXPECT_EQ(across.getLightColour(), UColor(int(UColor::kGreen)));
    thumb->release();
    track->release();
    across.setValue(nullptr);
    centred.setValue(nullptr);
    up.setValue(nullptr);
}

}} // namespace
} // namespace lumetra::testing
