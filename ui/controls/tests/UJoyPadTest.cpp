// Joypads: presses and drags scripted on the headless window server (the handle centred on
// the mouse, the pad's edges at the limit, one below and one above), the handle and bounds
// geometry, the Command-click reset, the wheel and the bitmap pad's pictures.
#include <gtest/gtest.h>

#include "foundation/messaging/FMessage.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "ui/controls/UJoyPad.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UDIBitmap.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class JoyPads : public GestureTest {
protected:
    // A pad 100 x 100 at (10, 10) over the two values.
    UJoyPad* pad(UValue& x, UValue& y, uint32_t style = 0)
    {
        return place(new UJoyPad(URect(10, 10, 110, 110), &x, &y, style));
    }
    bool wheel(UJoyPad* p, int32_t distance)
    {
        FMessage message("Wheel");
        message.setInt("Distance", distance);
        return p->handleMessage(&message);
    }
};

TEST_F(JoyPads, APressCentresTheHandleOnTheMouseAndADragFollowsToTheEdges)
{
    TimedValue x(0, 84), y(0, 84);
    UJoyPad* p = pad(x, y);
    click(p, 50, 50);
    EXPECT_EQ(x.getValue(), 42);
    EXPECT_EQ(y.getValue(), 42);
    EXPECT_EQ(x.journal.front(), "begin");
    EXPECT_EQ(x.journal[x.journal.size() - 2], "end");
    // One unit a pixel: the right limit at x = 92, one pixel before and one after it (the
    // value object limits, the pad does not).
    struct Drag {
        int32_t x, expected;
    } drags[] = {{92, 84}, {91, 83}, {93, 84}, {8, 0}, {9, 1}, {7, 0}};
    for (const Drag& d : drags) {
        host.hold(100).press(global(p, 50, 50)).hold(50).moveTo(global(p, d.x, 50)).hold(50).release();
        take(p, 50, 50);
        EXPECT_EQ(x.getValue(), d.expected) << d.x;
        EXPECT_EQ(y.getValue(), 42) << d.x;
    }
    // Command-click: both to the middle of their ranges.
    TimedValue wide(10, 110);
    UJoyPad* offset = place(new UJoyPad(URect(120, 10, 220, 110), &wide, &y, 0));
    EXPECT_EQ(offset->getResetX(), 60);
    host.keyDown(ui::kKeyCommand);
    click(offset, 5, 5);
    host.keyUp(ui::kKeyCommand);
    run();
    EXPECT_EQ(wide.getValue(), 60);
    EXPECT_EQ(y.getValue(), 42); // already there: untouched
    EXPECT_EQ(wide.journal, (std::vector<std::string>{"begin", "change 10", "change 60", "end"}));
}

TEST_F(JoyPads, HandlesAndBoundsFollowTheGeometry)
{
    UIntValue x(0, 84), y(0, 84);
    UJoyPad plain(URect(0, 0, 100, 100), &x, &y, 0);
    URect r;
    plain.getHandleRect(r, 0.0f, 0.0f);
    EXPECT_EQ(r, URect(0, 0, 17, 17));
    plain.getHandleRect(r, 1.0f, 1.0f);
    EXPECT_EQ(r, URect(84, 84, 101, 101));
    plain.getHandleRect(r, 0.5f, 0.25f);
    EXPECT_EQ(r, URect(42, 21, 59, 38));
    UJoyPad framed(URect(0, 0, 104, 104), &x, &y, UJoyPad::kFramed);
    EXPECT_EQ(framed.getBounds(), URect(2, 2, 102, 102));
    EXPECT_EQ(framed.getWidth(), 100);
    EXPECT_TRUE(framed.wantsFocus());
    // A pad no wider than its handle moves nothing along that axis.
    TimedValue a(0, 50), b(0, 50);
    UJoyPad* narrow = place(new UJoyPad(URect(10, 10, 26, 100), &a, &b, 0));
    click(narrow, 8, 60);
    EXPECT_EQ(a.getValue(), 0);
    EXPECT_GT(b.getValue(), 0);
    UJoyPad byName;
    EXPECT_EQ(byName.getHandleSize(), 16);
    EXPECT_EQ(byName.getXValue(), nullptr);
    EXPECT_TRUE(byName.onMouseDown(UPoint(3, 3)));
}

TEST_F(JoyPads, TheWheelMovesXOrWithCommandYAndStaysInRange)
{
    UIntValue x(0, 1000), y(0, 1000);
    x.setValue(500);
    y.setValue(500);
    UJoyPad* p = pad(x, y);
    EXPECT_TRUE(wheel(p, 1));
    EXPECT_EQ(x.getValue(), 490);
    host.keyDown(ui::kKeyShift);
    run();
    EXPECT_TRUE(wheel(p, 1));
    EXPECT_EQ(x.getValue(), 488);
    host.keyUp(ui::kKeyShift).keyDown(ui::kKeyCommand);
    run();
    EXPECT_TRUE(wheel(p, -3));
    EXPECT_EQ(y.getValue(), 530);
    host.keyUp(ui::kKeyCommand);
    run();
    x.setValue(5);
    EXPECT_TRUE(wheel(p, 1));
    EXPECT_EQ(x.getValue(), 0); // at the limit
    EXPECT_TRUE(wheel(p, 1));
    EXPECT_EQ(x.getValue(), 0);
    x.setValue(995);
    EXPECT_TRUE(wheel(p, -1));
    EXPECT_EQ(x.getValue(), 1000);
    EXPECT_TRUE(wheel(p, -1));
    EXPECT_EQ(x.getValue(), 1000);
    FMessage other("Something");
    EXPECT_FALSE(p->handleMessage(&other));
}

TEST_F(JoyPads, ThePadFollowsItsValuesAndDropsOneThatGoes)
{
    UIntValue x(0, 84);
    auto* y = new UIntValue(0, 84);
    UJoyPad* p = pad(x, *y);
    run();
    const uint32_t handle = shownAt(p, 2, 2), pad = shownAt(p, 60, 60);
    EXPECT_NE(handle, pad);
    x.setValue(84);
    deliver();
    EXPECT_EQ(shownAt(p, 2, 2), pad);       // the old place is pad again
    EXPECT_EQ(shownAt(p, 86, 2), handle);   // the handle moved right
    y->release();
    EXPECT_EQ(p->getYValue(), nullptr);
    EXPECT_EQ(p->getXValue(), &x);
}

TEST_F(JoyPads, ABitmapPadDrawsItsBackgroundPartAndItsHandle)
{
    auto* handle = new UDIBitmap(UPoint(10, 10), 24);
    handle->fillColor(UColor(uint32_t(0xFF0000)));
    auto* back = new UDIBitmap(UPoint(200, 200), 24);
    for (int32_t yy = 0; yy < 200; ++yy)
        for (int32_t xx = 0; xx < 200; ++xx)
            back->getPixels()->setColor(xx, yy, raster::Rgb::fromPacked(uint32_t(xx << 16 | yy << 8)));
    UIntValue x(0, 90), y(0, 90);
    auto* p = place(new UBitmapJoyPad(URect(10, 10, 110, 110), &x, &y, handle, back, UPoint(20, 30)));
    EXPECT_EQ(p->getHandleSize(), 10);
    run();
    EXPECT_EQ(shownAt(p, 5, 5), 0xFF0000u);
    EXPECT_EQ(shownAt(p, 50, 60), uint32_t(70 << 16 | 90 << 8));
    handle->release();
    back->release();
}

}} // namespace
} // namespace lumetra::testing
