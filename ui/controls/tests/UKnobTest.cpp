// Knobs and the popup slider: the angle and point arithmetic, the three drag modes with
// Shift and Option, the dead zone, the reset, the bitmap and film-strip looks, and the
// popup slider's window, cursor placement and cursor restoring on the headless server.
#include <gtest/gtest.h>

#include <climits>

#include "ui/controls/UKnob.h"
#include "ui/controls/UPopupSlider.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/windows/UDesktop.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class Knobs : public GestureTest {
protected:
    // A knob of radius 20 over 0..max at the given value.
    UKnob* knob(TimedValue& value, int32_t at, uint16_t style = 0)
    {
        value.setValue(at);
        return place(new UKnob(URect(10, 10, 50, 50), style, &value));
    }
};

TEST_F(Knobs, ValuesPointAroundTheSweepAndPointsReadBack)
{
    UIntValue value(0, 270);
    UKnob knob(URect(0, 0, 40, 40), 0, &value);
    ASSERT_EQ(knob.getRadius(), 20);
    EXPECT_EQ(knob.getDefaultValue(), 135);
    struct Case {
        int32_t value;
        UPoint point;
    } cases[] = {{0, UPoint(5, 34)}, {135, UPoint(19, 0)}, {270, UPoint(34, 34)}, {1, UPoint(5, 33)}, {269, UPoint(34, 33)}};
    for (const Case& c : cases) {
        value.setValue(c.value);
        UPoint p(0, 0);
        knob.valueToPoint(p);
        EXPECT_EQ(p, c.point) << c.value;
    }
    // North is the middle, east and west a quarter sweep either side; the bottom is the
    // dead zone: the minimum left of the centre, the maximum right of it.
    struct Read {
        UPoint point;
        int32_t value;
    } reads[] = {{UPoint(20, 0), 135}, {UPoint(40, 20), 225}, {UPoint(0, 20), 45},  {UPoint(15, 38), 0},
                 {UPoint(25, 38), 270}, {UPoint(20, 39), 270}, {UPoint(5, 34), 1},   {UPoint(35, 35), 270}};
    for (const Read& r : reads)
        EXPECT_EQ(knob.pointToValue(r.point), r.value) << r.point.x << "," << r.point.y;
    // An empty range leaves the point alone.
    UIntValue flat(5, 5);
    UKnob still(URect(0, 0, 40, 40), 0, &flat);
    UPoint p(7, 7);
    still.valueToPoint(p);
    EXPECT_EQ(p, UPoint(7, 7));
    // The full integer range neither overflows the angle nor the pixel step.
    UIntValue full(INT32_MIN, INT32_MAX);
    UKnob wide(URect(0, 0, 40, 40), 0, &full);
    full.setValue(INT32_MAX);
    p = UPoint(0, 0);
    wide.valueToPoint(p);
    EXPECT_EQ(p, UPoint(34, 34));
    EXPECT_FLOAT_EQ(wide.getPixelStep(false), float(4294967295.0 * 0.005));
    EXPECT_EQ(wide.getDefaultValue(), -1);
    knob.setValue(nullptr);
    still.setValue(nullptr);
    wide.setValue(nullptr);
}

TEST_F(Knobs, ALinearDragAddsAStepAPixelAndShiftTheFineStepWithoutAJump)
{
    UControlModes::setKnobMode(UControlModes::kLinear);
    TimedValue value(0, 200);
    UKnob* k = knob(value, 100);
    host.hold(100).press(global(k, 20, 20)).hold(50).moveTo(global(k, 20, 10)).hold(50).moveTo(global(k, 25, 10));
    host.hold(50).release();
    take(k, 20, 20);
    EXPECT_EQ(value.distinct(), (std::vector<int32_t>{100, 110, 115}));
    EXPECT_EQ(value.journal.front(), "begin");
    EXPECT_EQ(value.journal[value.journal.size() - 2], "end");
    // Shift held from the press: 200 pixels add 114.
    value.setValue(0);
    host.keyDown(ui::kKeyShift);
    host.hold(100).press(global(k, 20, 220)).hold(50).moveTo(global(k, 20, 20)).hold(50).release();
    take(k, 20, 220);
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(value.getValue(), 114);
    // Shift pressed mid-drag goes on from the value reached, at the fine step.
    value.setValue(100);
    value.clear();
    host.hold(100).press(global(k, 20, 20)).hold(50).moveTo(global(k, 20, 10)).hold(50);
    host.keyDown(ui::kKeyShift).hold(50).moveTo(global(k, 20, 9)).hold(50).moveTo(global(k, 20, -25)).hold(50);
    host.release();
    take(k, 20, 20);
    host.keyUp(ui::kKeyShift);
    run();
    // 35 pixels at 200 × 0.0028571428 (a hair under 4/7) in single precision: 19.
    EXPECT_EQ(value.distinct(), (std::vector<int32_t>{100, 110, 129}));
    k->setValue(nullptr);
}

TEST_F(Knobs, OptionTurnsACircularKnobLinearAndShiftSwapsTheCircularModes)
{
    TimedValue value(0, 270);
    UKnob* k = knob(value, 135);
    // Circular: the press jumps to the point's value.
    click(k, 40, 20);
    EXPECT_EQ(value.getValue(), 225);
    // Option with Shift: linear at the fine step (Option alone opens the popup slider), so
    // the press changes nothing and 10 pixels up add trunc(270 × 0.0028571428 × 10) = 7.
    value.setValue(135);
    host.keyDown(ui::kKeyOption).keyDown(ui::kKeyShift);
    host.hold(100).press(global(k, 40, 20)).hold(50).moveTo(global(k, 40, 10)).hold(50).release();
    take(k, 40, 20);
    host.keyUp(ui::kKeyShift).keyUp(ui::kKeyOption);
    run();
    EXPECT_EQ(value.getValue(), 142);
    // Shift in circular mode: relative, so the press changes nothing either.
    value.setValue(135);
    value.clear();
    host.keyDown(ui::kKeyShift);
    click(k, 40, 20);
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(value.getValue(), 135);
    k->setValue(nullptr);
}

TEST_F(Knobs, RelativeCircularFollowsTheAngleTurnedNotTheAnglePointedAt)
{
    UControlModes::setKnobMode(UControlModes::kRelativeCircular);
    TimedValue value(0, 270);
    UKnob* k = knob(value, 135);
    // From the west a quarter turn clockwise to the north: a quarter sweep more.
    host.hold(100).press(global(k, 1, 20)).hold(50).moveTo(global(k, 6, 6)).hold(50).moveTo(global(k, 20, 1));
    host.hold(50).release();
    take(k, 1, 20);
    // Pointing at the north would mean 135; the pointer's whole-pixel place and the
    // truncated turned point cost a few units of the quarter sweep.
    EXPECT_NEAR(value.getValue(), 225, 5);
    EXPECT_EQ(value.distinct().front(), 135) << "no jump at the press";
    k->setValue(nullptr);
}

TEST_F(Knobs, AbsoluteCircularPinsTheValueAcrossTheDeadZoneUntilTheMouseReturns)
{
    TimedValue value(0, 270);
    UKnob* k = knob(value, 200);
    host.hold(100).press(global(k, 36, 30)).hold(50).moveTo(global(k, 25, 39)).hold(50).moveTo(global(k, 10, 36));
    host.hold(50).moveTo(global(k, 5, 30)).hold(50);
    host.release();
    take(k, 36, 30);
    EXPECT_EQ(value.getValue(), 270);
    EXPECT_EQ(value.distinct(), (std::vector<int32_t>{200, 257, 270}));
    // Back on the maximum's side the value follows again.
    host.hold(100).press(global(k, 25, 39)).hold(50).moveTo(global(k, 10, 36)).hold(50).moveTo(global(k, 36, 30));
    host.hold(50).release();
    take(k, 25, 39);
    EXPECT_EQ(value.getValue(), 257);
    // Dead-zone clicks: the minimum left of the centre, the maximum right of it.
    click(k, 15, 38);
    EXPECT_EQ(value.getValue(), 0);
    click(k, 25, 38);
    EXPECT_EQ(value.getValue(), 270);
    k->setValue(nullptr);
}

TEST_F(Knobs, CommandResetsToTheDefaultInOneBracket)
{
    TimedValue value(0, 270);
    UKnob* k = knob(value, 135);
    host.keyDown(ui::kKeyCommand);
    click(k, 40, 20);
    EXPECT_TRUE(value.journal.empty());
    value.setValue(30);
    click(k, 40, 20);
    host.keyUp(ui::kKeyCommand);
    run();
    EXPECT_EQ(value.journal, (Journal{"begin", "change 30", "change 135", "end"}));
    k->setValue(nullptr);
}

// A 24-bit bitmap filled with one colour.
UDIBitmap* solid(int32_t width, int32_t height, uint32_t rgb)
{
    auto* bitmap = new UDIBitmap(UPoint(width, height), 24);
    bitmap->fillColor(UColor(rgb));
    return bitmap;
}

TEST_F(Knobs, TheFilmStripShowsTheFrameOfTheNormalizedValue)
{
    // 31 frames of 10 × 10 one below the other, frame i in red i × 8.
    auto* source = new UDIBitmap(UPoint(10, 310), 24);
    for (int32_t f = 0; f < 31; ++f)
        for (int32_t y = 0; y < 10; ++y) {
            uint8_t* row = source->getPixelBase() + (f * 10 + y) * source->getRowBytes();
            for (int32_t x = 0; x < 10; ++x)
                row[3 * x] = uint8_t(f * 8), row[3 * x + 1] = 0, row[3 * x + 2] = 0;
        }
    auto* strip = new UFilmStrip(source, 31, UFilmStrip::kVertical, 0, 0);
    source->release();
    TimedValue value(0, 100);
    auto* k = place(new UAnimatedKnob(URect(10, 10, 20, 20), 0, &value, strip));
    strip->release();
    struct Case {
        int32_t value, frame;
    } cases[] = {{0, 0}, {50, 15}, {99, 29}, {100, 30}};
    for (const Case& c : cases) {
        value.setValue(c.value);
        deliver();
        k->invalidateAll();
        run();
        EXPECT_EQ(shownAt(k, 5, 5), uint32_t(c.frame * 8) << 16) << c.value;
    }
    k->setValue(nullptr);
}

TEST_F(Knobs, ABitmapKnobHoldsItsHandleAndRunsItInsideTheKnob)
{
    TimedValue value(0, 270);
    UDIBitmap* handle = solid(10, 10, 0x0000FF);
    UDIBitmap* background = solid(100, 100, 0x00FF00);
    auto* k = place(new UBitmapKnob(URect(10, 10, 50, 50), 0, &value, handle, background, UPoint(20, 20)));
    EXPECT_EQ(k->getRadius(), 15);
    // The skin lets go of its bitmaps; the knob still draws them.
    handle->release();
    background->release();
    value.setValue(135); // the handle's corner at the top: (14, 0)
    deliver();
    k->invalidateAll();
    run();
    EXPECT_EQ(k->getLastPointer(), UPoint(14, 0));
    EXPECT_EQ(shownAt(k, 15, 1), 0x0000FFu);
    EXPECT_EQ(shownAt(k, 2, 35), 0x00FF00u);
    // A move repaints the background under the old handle only.
    value.setValue(0);
    deliver();
    EXPECT_EQ(shownAt(k, 15, 1), 0x00FF00u);
    EXPECT_EQ(k->getLastPointer(), UPoint(4, 25));
    EXPECT_EQ(shownAt(k, 5, 26), 0x0000FFu);
    // Rotating the handle keeps its key colour out.
    handle = solid(10, 10, 0x0000FF);
    background = solid(100, 100, 0x00FF00);
    auto* turning =
        place(new UBitmapKnob(URect(60, 10, 100, 50), UKnob::kRotateHandle, &value, handle, background, UPoint(0, 0)));
    handle->release();
    background->release();
    turning->invalidateAll();
    run();
    EXPECT_EQ(shownAt(turning, 4 + 5, 25 + 5), 0x0000FFu);
    k->setValue(nullptr);
    turning->setValue(nullptr);
}

class PopupSliders : public GestureTest {};

TEST_F(PopupSliders, TheCursorGoesOntoTheThumbAndComesBackShownOnce)
{
    struct Case {
        uint32_t style;
        int32_t value;
        URect window, slider;
        UPoint cursor;
    } cases[] = {
        {1, 25, URect(0, 0, 20, 150), URect(3, 3, 17, 147), UPoint(13, 108)},
        {0x28, 50, URect(0, 0, 150, 20), URect(3, 3, 147, 17), UPoint(74, 13)},
    };
    for (const Case& c : cases) {
        ui::HeadlessBackend& backend = host.backend();
        host.moveTo(raster::pt(600, 500));
        run();
        const int hides = backend.cursorHides(), shows = backend.cursorShows();
        UIntValue value(0, 100);
        value.setValue(c.value);
        auto* popup = new UPopupSlider(UPoint(300, 200), &value, "popup", c.style);
        EXPECT_TRUE(popup->isA("UPopupSlider"));
        EXPECT_TRUE(popup->isA("UPopupWindow"));
        EXPECT_EQ(popup->getFrame(), URect(300, 200, 300 + c.window.right, 200 + c.window.bottom));
        URect limits;
        popup->getSizeLimits(limits);
        EXPECT_EQ(limits.left, 20);
        EXPECT_EQ(limits.top, 20);
        ASSERT_NE(popup->getSlider(), nullptr);
        EXPECT_EQ(popup->getSlider()->getFrame(), c.slider);
        EXPECT_EQ(popup->getSlider()->getValue(), &value);
        EXPECT_EQ(popup->getLastChild()->getClassName(), std::string("UFrame"));
        EXPECT_EQ(backend.cursorHides(), hides + 1);
        EXPECT_FALSE(backend.cursorShown());
        ASSERT_FALSE(backend.warps().empty());
        EXPECT_EQ(backend.warps().back(), raster::pt(300 + c.cursor.x, 200 + c.cursor.y));
        EXPECT_EQ(popup->getSavedMousePosition(), UPoint(600, 500));
        EXPECT_EQ(popup->getValue("popupSlider"), &value);
        EXPECT_EQ(popup->getValue("other"), nullptr);
        popup->show();
        popup->close();
        EXPECT_EQ(backend.cursorShows(), shows + 1);
        EXPECT_TRUE(backend.cursorShown());
        EXPECT_EQ(backend.warps().back(), raster::pt(600, 500));
        EXPECT_EQ(host.server().lastMouse(), raster::pt(600, 500));
    }
}

TEST_F(PopupSliders, ATagOneValueClosesTheWindowAndOtherTagsDoNot)
{
    UIntValue value(0, 100);
    auto* popup = new UPopupSlider(UPoint(300, 200), &value, "popup", 1);
    popup->show();
    ASSERT_EQ(desktop->findWindowForModel("UPopupSlider", nullptr), popup);
    UIntValue other(0, 1);
    popup->update(&other, 1);
    EXPECT_EQ(desktop->findWindowForModel("UPopupSlider", nullptr), popup);
    other.setTag(1);
    popup->update(&other, 7);
    EXPECT_EQ(desktop->findWindowForModel("UPopupSlider", nullptr), nullptr);
}

TEST_F(PopupSliders, AnOptionClickOnAKnobDragsItsValueInThePopupAndPutsTheCursorBack)
{
    for (bool refuse : {false, true}) {
        host.backend().setRefuseWarps(refuse);
        TimedValue value(0, 100);
        value.setValue(25);
        auto* k = place(new UKnob(URect(10, 10, 50, 50), 0, &value));
        const int shows = host.backend().cursorShows();
        host.keyDown(ui::kKeyOption);
        const raster::Point pressed = global(k, 20, 20);
        host.hold(100).press(pressed).hold(50).moveBy(0, -40).hold(50).release();
        take(k, 20, 20);
        host.keyUp(ui::kKeyOption);
        run();
        // Vertical, travel 134: 40 pixels up from the thumb are about 30 units.
        if (!refuse)
            EXPECT_NEAR(value.getValue(), 55, 1);
        else
            EXPECT_GT(value.getValue(), 25) << "the slider works from where the pointer stayed";
        EXPECT_EQ(value.journal.front(), "begin");
        EXPECT_EQ(desktop->findWindowForModel("UPopupSlider", nullptr), nullptr);
        EXPECT_EQ(host.backend().cursorShows(), shows + 1);
        EXPECT_TRUE(host.backend().cursorShown());
        EXPECT_EQ(host.server().lastMouse(), refuse ? raster::pt(pressed.h, pressed.v - 40) : pressed);
        k->setValue(nullptr);
        window->removeChild(k);
        k->release();
    }
    host.backend().setRefuseWarps(false);
    // The popup-slider style opens it on a plain primary click, at the knob's right edge.
    TimedValue value(0, 100);
    value.setValue(50);
    auto* k = place(new UKnob(URect(10, 10, 50, 50), UKnob::kPopupSlider, &value));
    const int hides = host.backend().cursorHides();
    host.hold(100).press(global(k, 20, 20)).hold(50).release();
    take(k, 20, 20);
    EXPECT_EQ(host.backend().cursorHides(), hides + 1);
    EXPECT_EQ(host.backend().cursorShows(), host.backend().cursorHides());
    // The vertical window's thumb for 50: x = 3 + 10, y = 147 - (5 + 1 + 67), from (39, 20).
    const raster::Point anchor = global(k, 39, 20);
    EXPECT_EQ(host.backend().warps()[host.backend().warps().size() - 2], raster::pt(anchor.h + 13, anchor.v + 74));
    EXPECT_EQ(value.getValue(), 50);
    k->setValue(nullptr);
}

}} // namespace
} // namespace lumetra::testing
