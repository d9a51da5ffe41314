// Value displays and meters: the strip frame a value shows, the meter's lit rows, its
// background at the offset and its peak mark read back from the window, the drag formulas
// at the edges with and without Shift, and the bar scale's callback parts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UDIBitmap.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A bitmap whose pixel (x, y) has the colour the function gives.
UDIBitmap* painted(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour)
{
    auto* bitmap = new UDIBitmap(UPoint(w, h), 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bitmap->getPixels()->setColor(x, y, raster::Rgb::fromPacked(colour(x, y)));
    return bitmap;
}

uint32_t barAt(int32_t, int32_t y) { return 0xFF0000u | uint32_t(y); }
uint32_t backAt(int32_t x, int32_t y) { return uint32_t(x) << 8 | uint32_t(y) << 0 | 0x800000u; }

class Meters : public GestureTest {
protected:
    Meters() : bar(painted(10, 100, barAt)), back(painted(60, 200, backAt)) {}
    ~Meters() override
    {
        bar->release();
        back->release();
    }
    UDIBitmap* bar;
    UDIBitmap* back;
};

struct Part {
    int32_t code;
    URect rect;
    int32_t frameHeight;
    bool operator==(const Part&) const = default;
};
std::vector<Part>* parts = nullptr;
void note(int32_t code, UBarScale*, UDrawPort&, const URect& rect, int32_t frameHeight)
{
    parts->push_back({code, rect, frameHeight});
}

TEST_F(Meters, ADisplayShowsOneStripFramePerValueStep)
{
    UDIBitmap* strip = painted(20, 80, [](int32_t, int32_t y) { return 0x00FF00u | uint32_t(y) << 16; });
    UIntValue value(0, 3);
    auto* display = place(new UBitmapDisplay(URect(10, 10, 30, 30), &value, strip));
    run();
    EXPECT_EQ(shownAt(display, 0, 0), 0x00FF00u);
    EXPECT_EQ(shownAt(display, 5, 19), 0x13FF00u);
    value.setValue(3);
    deliver();
    EXPECT_EQ(display->getSourceRect(), URect(0, 60, 20, 80));
    EXPECT_EQ(shownAt(display, 0, 0), 0x3CFF00u);
    EXPECT_EQ(shownAt(display, 19, 19), 0x4FFF00u);
    value.setValue(1);
    EXPECT_EQ(display->getSourceRect(), URect(0, 20, 20, 40));
    UBitmapDisplay none(URect(0, 0, 20, 20), nullptr, nullptr);
    EXPECT_EQ(none.getSourceRect(), URect());
    display->setValue(nullptr);
    strip->release();
}

TEST_F(Meters, AVerticalScaleLightsWholeStepsAndTakesTheRestFromTheBackground)
{
    UIntValue value(0, 100), peak(0, 100);
    value.setValue(50);
    auto* scale = place(new UBitmapScale(URect(10, 10, 20, 110), &value, &peak, UBitmapScale::kVertical, bar, back,
                                         UPoint(5, 20)));
    scale->setStep(4);
    run();
    URect lit, rest, mark;
    scale->getParts(lit, rest, mark);
    EXPECT_EQ(lit, URect(0, 52, 10, 100)); // 50 rows cut down to 48
    EXPECT_EQ(rest, URect(0, 0, 10, 52));
    EXPECT_TRUE(mark.isEmpty()); // a peak of 0 has no mark
    scale->invalidateAll();
    run();
    for (int32_t y : {52, 53, 99})
        EXPECT_EQ(shownAt(scale, 3, y), barAt(3, y)) << y;
    for (int32_t y : {0, 51})
        EXPECT_EQ(shownAt(scale, 3, y), backAt(3 + 5, y + 20)) << y;
    // The peak mark: one step thick at the peak's cut length, from the bar.
    peak.setValue(75);
    deliver();
    scale->getParts(lit, rest, mark);
    EXPECT_EQ(mark, URect(0, 28, 10, 32));
    EXPECT_EQ(shownAt(scale, 0, 28), barAt(0, 28));
    EXPECT_EQ(shownAt(scale, 0, 31), barAt(0, 31));
    EXPECT_EQ(shownAt(scale, 0, 32), backAt(5, 52));
    // Full: the mark stops at the bar's edge; a horizontal scale grows from the left.
    peak.setValue(100);
    scale->getParts(lit, rest, mark);
    EXPECT_EQ(mark, URect(0, 0, 10, 4));
    UBitmapScale across(URect(0, 0, 10, 100), &value, &peak, 0, bar, back, UPoint());
    across.setStep(3);
    across.getParts(lit, rest, mark);
    EXPECT_EQ(lit, URect(0, 0, 3, 100)); // 10 × 0.5 = 5, cut to 3
    EXPECT_EQ(rest, URect(3, 0, 10, 100));
    EXPECT_EQ(mark, URect(9, 0, 10, 100));
    // A bar with a key colour redraws through the window's update, so what lies below
    // shows through: the result is the same lit rows.
    bar->setTransparentColor(UColor(uint32_t(0x123456)));
    value.setValue(25);
    deliver();
    EXPECT_EQ(shownAt(scale, 3, 76), barAt(3, 76));
    EXPECT_EQ(shownAt(scale, 3, 75), backAt(8, 95));
    bar->clearTransparentColor();
    scale->setValue(nullptr);
    across.setValue(nullptr);
}

TEST_F(Meters, DraggingAScaleSetsTheValueByTheFormulasAndShiftMovesATenth)
{
    TimedValue value(0, 100);
    auto* scale = place(new UBitmapScale(URect(10, 10, 20, 110), &value,
                                         UBitmapScale::kVertical | UBitmapScale::kMouseSets, bar, back, UPoint()));
    struct Point {
        int32_t y, plain, reversed;
    } points[] = {{0, 100, 1}, {99, 1, 100}, {50, 50, 51}, {-1, 101, 0}, {100, 0, 101}};
    for (const Point& p : points) {
        value.setType(UValue::kTypeNumber);
        EXPECT_EQ(scale->valueAt(UPoint(0, p.y)), p.plain) << p.y;
        value.setType(UValue::kTypeReversedNumber);
        EXPECT_EQ(scale->valueAt(UPoint(0, p.y)), p.reversed) << p.y;
    }
    value.setType(UValue::kTypeNumber);
    // The drag: to the top edge, one above it (limited) and one below it.
    host.hold(100).press(global(scale, 3, 50)).hold(50).moveTo(global(scale, 3, 0)).hold(50);
    host.moveTo(global(scale, 3, -1)).hold(50).moveTo(global(scale, 3, 1)).hold(50).release();
    take(scale, 3, 50);
    EXPECT_EQ(value.distinct(), (std::vector<int32_t>{0, 50, 100, 99}));
    EXPECT_EQ(value.journal.front(), "begin");
    // Shift from the anchor: 50 units of mouse are 5 of value.
    value.clear();
    host.hold(100).press(global(scale, 3, 50)).hold(50).keyDown(ui::kKeyShift).hold(50);
    host.moveTo(global(scale, 3, 0)).hold(50).release().keyUp(ui::kKeyShift);
    take(scale, 3, 50);
    EXPECT_EQ(value.getValue(), 55);
    // Horizontal: to the nearest whole value; reversed from the far end.
    UIntValue three(0, 3);
    UBitmapScale across(URect(0, 0, 100, 10), &three, UBitmapScale::kMouseSets, bar, back, UPoint());
    EXPECT_EQ(across.valueAt(UPoint(50, 0)), 2);
    EXPECT_EQ(across.valueAt(UPoint(16, 0)), 0);
    EXPECT_EQ(across.valueAt(UPoint(17, 0)), 1);
    three.setType(UValue::kTypeReversedNumber);
    EXPECT_EQ(across.valueAt(UPoint(17, 0)), 2);
    // Without the mouse bit a press changes nothing.
    across.setValue(nullptr);
    value.clear();
    UBitmapScale still(URect(0, 0, 10, 100), &value, UBitmapScale::kVertical, bar, back, UPoint());
    EXPECT_TRUE(still.onMouseDown(UPoint(3, 3)));
    EXPECT_TRUE(value.journal.empty());
    still.setValue(nullptr);
    scale->setValue(nullptr);
}

TEST_F(Meters, ABarScaleHandsItsPartsToTheCallback)
{
    std::vector<Part> seen;
    parts = &seen;
    UIntValue value(0, 100), peak(0, 100);
    auto* across = place(new UBarScale(URect(10, 10, 110, 20), 0, &note, &value, &peak));
    across->draw(URect(0, 0, 100, 10));
    EXPECT_EQ(seen, (std::vector<Part>{{3, URect(0, 0, 100, 10), 0}}));
    seen.clear();
    value.setValue(40);
    peak.setValue(90);
    across->draw(URect(0, 0, 100, 10));
    EXPECT_EQ(seen, (std::vector<Part>{{4, URect(0, 0, 40, 10), 0},
                                       {3, URect(40, 0, 100, 10), 0},
                                       {4, URect(88, 0, 90, 10), 0}}));
    seen.clear();
    UBarScale up(URect(0, 0, 8, 100), UBarScale::kVertical, &note, &value, nullptr);
    value.setValue(25);
    up.draw(URect(0, 0, 8, 100));
    up.drawBackground(URect(0, 0, 8, 100));
    EXPECT_EQ(seen, (std::vector<Part>{{4, URect(0, 75, 8, 100), 0}, {3, URect(0, 0, 8, 75), 0},
                                       {5, URect(0, 0, 8, 100), 100}}));
    // A peak that changes redraws; one that goes is forgotten.
    auto* gone = new UIntValue(0, 10);
    up.setPeakValue(gone);
    gone->release();
    EXPECT_EQ(up.getPeakValue(), nullptr);
    up.setValue(nullptr);
    across->setValue(nullptr);
    parts = nullptr;
}

}} // namespace
} // namespace lumetra::testing
