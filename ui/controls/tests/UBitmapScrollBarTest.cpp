// The skinned scroll bar and bitmap frame: the bar's steps and thumb geometry, its mouse
// gestures on the virtual clock (arrow repeats, paging that turns into a drag, the drag
// formula, squeezed and thumbless bars), the wheel, and the frame's client area and
// invalidation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/controls/UBitmapFrame.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

UBitmap* solid(int32_t w, int32_t h, uint32_t rgb)
{
    auto* b = new UBitmap(UPoint(w, h));
    b->fillColor(UColor(rgb));
    return b;
}

// Vertical pieces: arrows 12 x 20 (arrow length 10), track 12 x 4, middle 12 x 3, caps
// 12 x 2; the horizontal ones transposed.
UBitmapCollection* barBitmaps()
{
    auto* c = new UBitmapCollection();
    const uint32_t colours[] = {0x102030, 0x203040, 0x304050, 0x405060, 0x506070, 0x607080};
    const UPoint vertical[] = {{12, 20}, {12, 20}, {12, 4}, {12, 3}, {12, 2}, {12, 2}};
    for (int32_t i = 0; i < 6; ++i)
        c->addBitmap(solid(vertical[i].x, vertical[i].y, colours[i]));
    for (int32_t i = 0; i < 6; ++i)
        c->addBitmap(solid(vertical[i].y, vertical[i].x, colours[i]));
    return c;
}

// Hears the scroll messages the bar hands its window, with the value at that moment.
class ScrollOwner : public UWindowOwner {
public:
    int32_t handleOwnerMessage(FMessage* message) override
    {
        if (message->is("VerticalScroll") || message->is("HorizontalScroll"))
            heard.push_back((message->is("VerticalScroll") ? "V " : "H ") + std::to_string(value->getValue()));
        return 0;
    }
    const UValue* value = nullptr;
    std::vector<std::string> heard;
};

class BitmapScrollBars : public GestureTest {
protected:
    BitmapScrollBars() : bitmaps(barBitmaps()) { window->setOwner(&owner); }
    ~BitmapScrollBars() override
    {
        window->setOwner(nullptr);
        bitmaps->release();
    }
    // A vertical bar at (20, 20), 120 long: arrows 10, track 100.
    UBitmapScrollBar* bar(UValue* value, int32_t length = 120, int16_t orientation = 1)
    {
        owner.value = value;
        const URect frame = orientation == 1 ? URect(20, 20, 60, 20 + length) : URect(20, 20, 20 + length, 60);
        auto* b = place(new UBitmapScrollBar(frame, bitmaps, orientation, value, false, 3, 4));
        run();
        return b;
    }
    UBitmapCollection* bitmaps;
    ScrollOwner owner;
};

TEST_F(BitmapScrollBars, ANewBarTakesItsThicknessFromTheArrowsAndItsStepsFromTheTrack)
{
    struct Row {
        int32_t length, min, max, line, page;
    };
    // Track 100: 100 / 100 = 1 and 5 x 1; track 0 is stored as 1; range 0 gives 0, raised
    // to 1.
    const Row rows[] = {{120, 0, 100, 1, 5}, {120, 0, 1000, 10, 50}, {20, 0, 100, 100, 500}, {120, 0, 0, 1, 5},
                        {120, 0, 99, 1, 5}, {10, 0, 100, 1, 5}};
    for (const Row& row : rows) {
        for (int16_t orientation : {int16_t(1), int16_t(0)}) {
            SCOPED_TRACE(std::to_string(row.length) + " " + std::to_string(row.max) + " " + std::to_string(orientation));
            UIntValue value(row.min, row.max);
            const URect frame = orientation == 1 ? URect(0, 0, 40, row.length) : URect(0, 0, row.length, 40);
            UBitmapScrollBar b(frame, bitmaps, orientation, &value, true, 3, 4);
            EXPECT_EQ(b.getLineStep(), row.line);
            EXPECT_EQ(b.getPageStep(), row.page);
            EXPECT_EQ(b.getThickness(), 12);
            EXPECT_EQ(b.getArrowLength(), 10);
            EXPECT_EQ(orientation == 1 ? b.getWidth() : b.getHeight(), 12);
            EXPECT_EQ(b.getTrackLength(), row.length == 20 ? 1 : row.length - 20);
        }
    }
    // Without a value: a scroll value of its own, range 0..0.
    UBitmapScrollBar own(URect(0, 0, 40, 120), bitmaps, 1, nullptr, true, 3, 4);
    ASSERT_TRUE(own.getValue()->isA("UScrollValue"));
    EXPECT_EQ(own.getRange(), 0);
    EXPECT_EQ(own.getValue()->getRetainCount(), 1);
    // Made by name: no collection; it draws nothing and ignores clicks.
    UBitmapScrollBar bare;
    EXPECT_EQ(bare.getBitmaps(), nullptr);
    EXPECT_TRUE(bare.onMouseDown(UPoint(1, 1)));
}

TEST_F(BitmapScrollBars, TheThumbFollowsValueAndVisibleSizeDownToItsMinimumAndHides)
{
    UScrollValue value;
    value.setMax(100);
    value.setViewSize(100);
    UBitmapScrollBar* b = bar(&value);
    struct Row {
        int32_t max, visible, value;
        int32_t top, length; // -1: hidden
    };
    // Track 100 from 10; the minimum thumb is 2 + 2 + 3 = 7.
    const Row rows[] = {
        {100, 100, 0, 10, 50},  {100, 100, 100, 60, 50}, {100, 100, 50, 35, 50}, {100, 100, 33, 27, 50},
        {1000, 1, 0, 10, 7},    {1000, 1, 1000, 103, 7}, {1000, 1, 500, 57, 7},  {0, 100, 0, -1, 100},
        {1, -1, 0, -1, 100}, // no proportion without a positive sum: the thumb takes the track
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.max) + " " + std::to_string(row.visible) + " " + std::to_string(row.value));
        value.setMax(row.max);
        value.setViewSize(row.visible);
        value.setValue(row.value);
        const URect thumb = b->calcThumbRect();
        EXPECT_EQ(b->isThumbHidden(), row.top < 0);
        EXPECT_EQ(b->getThumbLength(), row.length);
        if (row.top >= 0)
            EXPECT_EQ(thumb, URect(0, row.top, 12, row.top + row.length));
        else
            EXPECT_EQ(thumb, URect(0, 0, 12, 120)); // the whole bar outside a scroll view
    }
    // A track shorter than the minimum thumb hides it.
    window->removeChild(b);
    b->release();
    value.setMax(100);
    value.setViewSize(10);
    UBitmapScrollBar* shortBar = bar(&value, 26); // track 6 < 7
    shortBar->calcThumbRect();
    EXPECT_TRUE(shortBar->isThumbHidden());
    EXPECT_EQ(shortBar->getThumbLength(), 6);
}

TEST_F(BitmapScrollBars, AnArrowStepsAtOnceThenAfterHalfASecondThenEveryTwentyMilliseconds)
{
    TimedValue value(0, 1000); // line step 10
    UBitmapScrollBar* b = bar(&value);
    host.hold(100).press(global(b, 5, 115)).hold(700).release();
    take(b, 5, 115);
    ASSERT_GE(value.changes.size(), 5u);
    EXPECT_EQ(value.changes[0].second, 10);
    const int32_t first = value.changes[1].first - value.changes[0].first;
    EXPECT_GE(first, 500);
    EXPECT_LE(first, 500 + 34); // the wait polls the clock every pass
    for (size_t i = 2; i < value.changes.size(); ++i) {
        const int32_t gap = value.changes[i].first - value.changes[i - 1].first;
        EXPECT_GE(gap, 20) << i;
        EXPECT_LE(gap, 20 + 34) << i;
        EXPECT_EQ(value.changes[i].second, 10 * int32_t(i + 1));
    }
    // One message before each change, with the value as it was.
    ASSERT_EQ(owner.heard.size(), value.changes.size());
    for (size_t i = 0; i < owner.heard.size(); ++i)
        EXPECT_EQ(owner.heard[i], "V " + std::to_string(10 * int32_t(i)));
    EXPECT_EQ(b->getPressedPart(), UBitmapScrollBar::kNone);
    // At the limit a step changes nothing and sends nothing.
    value.setValue(0);
    owner.heard.clear();
    value.clear();
    click(b, 5, 3);
    EXPECT_TRUE(value.changes.empty());
    EXPECT_TRUE(owner.heard.empty());
}

TEST_F(BitmapScrollBars, PagingTowardTheMouseTurnsIntoADragOnceTheThumbPassesIt)
{
    UScrollValue value;
    value.setMax(100);
    value.setViewSize(100); // thumb 50 long at 10 + value / 2
    value.setLineStep(1);
    value.setPageStep(5);
    UBitmapScrollBar* b = bar(&value);
    ASSERT_EQ(b->getPageStep(), 5);
    // Held below the thumb: pages of 5 until its end reaches y = 100 (at value 80, start 50),
    // then the gesture drags with grab 50; at y = 70 the drag formula gives
    // trunc(100 x (70 - 50 - 10) / (100 - 50) + 0.5) = 20.
    host.hold(100).press(global(b, 5, 100)).hold(4000).moveTo(global(b, 5, 70)).hold(200).release();
    take(b, 5, 100);
    EXPECT_EQ(value.getValue(), 20);
    // A drag straight from the thumb: the value follows the formula; past the track it
    // stops at the range.
    host.hold(100).press(global(b, 5, 30)).hold(50).moveTo(global(b, 5, 200)).hold(100).release();
    take(b, 5, 30);
    EXPECT_EQ(value.getValue(), 100);
}

TEST_F(BitmapScrollBars, ASqueezedBarIsTwoArrowsAndAThumblessOneCentresOnAClick)
{
    UIntValue value(0, 100);
    value.setValue(40);
    // 15 long: shorter than two arrows; each arrow takes half, rounded: 8.
    UBitmapScrollBar* squeezed = bar(&value, 15);
    window->invalidateAll();
    run();
    EXPECT_TRUE(squeezed->isSqueezed());
    click(squeezed, 5, 7);
    EXPECT_EQ(value.getValue(), 40 - squeezed->getLineStep());
    click(squeezed, 5, 8);
    EXPECT_EQ(value.getValue(), 40);
    window->removeChild(squeezed);
    squeezed->release();
    // 26 long: track 6, too short for the 7-pixel thumb; outside a scroll view every click
    // on the track drags to the middle of the range.
    UBitmapScrollBar* thumbless = bar(&value, 26);
    window->invalidateAll();
    run();
    EXPECT_FALSE(thumbless->isSqueezed());
    value.setValue(3);
    click(thumbless, 5, 12);
    EXPECT_EQ(value.getValue(), 50);
    // Range 0: nothing to change, nothing sent.
    UIntValue fixed(0, 0);
    UBitmapScrollBar* still = bar(&fixed, 120);
    owner.heard.clear();
    click(still, 5, 60);
    EXPECT_EQ(fixed.getValue(), 0);
    EXPECT_TRUE(owner.heard.empty());
}

TEST_F(BitmapScrollBars, TheWheelStepsSmallRangesAndMovesLargeOnesByAHundredthPerUnit)
{
    struct Row {
        int32_t type, max, initial;
        int16_t orientation;
        int32_t distance, expected;
    };
    const Row rows[] = {
        {UValue::kTypeNumber, 100, 50, 0, 7, 51},           // one step whatever the distance
        {UValue::kTypeNumber, 100, 50, 1, 7, 49},           // vertical: negated
        {UValue::kTypeReversedNumber, 100, 50, 1, 7, 51},   // negated twice
        {UValue::kTypeReversedNumber, 100, 50, 0, -1, 51},  // type 4 alone
        {UValue::kTypeOnOff, 100, 50, 0, 7, 50},            // on/off values are left alone
        {UValue::kTypeNumber, 149, 50, 0, -3, 49},          // 149: still a step
        {UValue::kTypeNumber, 150, 75, 0, 10, 90},          // 0.5 + 0.1 of 150
        {UValue::kTypeNumber, 1000, 500, 1, 3, 470},        // vertical: 0.5 - 0.03
        {UValue::kTypeNumber, 1000, 990, 0, 50, 1000},      // clamped at 1
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.max) + " " + std::to_string(row.distance));
        UIntValue value(0, row.max);
        value.setType(row.type);
        value.setValue(row.initial);
        const URect frame = row.orientation == 1 ? URect(0, 0, 12, 120) : URect(0, 0, 120, 12);
        UBitmapScrollBar b(frame, bitmaps, row.orientation, &value, true, 3, 4);
        FMessage wheel("Wheel");
        wheel.setInt("Distance", row.distance);
        EXPECT_TRUE(b.handleMessage(&wheel));
        EXPECT_EQ(value.getValue(), row.expected);
        value.setEnabled(false);
        EXPECT_TRUE(b.handleMessage(&wheel)); // disabled: answered, nothing moves
        EXPECT_EQ(value.getValue(), row.expected);
    }
}

// --- Bitmap frame ------------------------------------------------------------------------

TEST(BitmapFrame, TheClientAreaIsTheFrameInsetByTheBorderWidths)
{
    UBitmapFrame frame(URect(10, 10, 110, 60));
    frame.setBorderWidths(3, 4, 5, 6);
    EXPECT_EQ(frame.getBounds(), URect(3, 5, 96, 44));
    frame.setFrame(URect(0, 0, 50, 20), false);
    EXPECT_EQ(frame.getBounds(), URect(3, 5, 46, 14));
}

TEST(BitmapFrame, AStretchedFrameInvalidatesItselfOnEveryResizeATiledOneNot)
{
    for (bool stretch : {true, false}) {
        SCOPED_TRACE(stretch);
        TestWindow window(URect(0, 0, 300, 200));
        auto* frame = new UBitmapFrame(URect(10, 10, 110, 60));
        frame->setBorderWidths(3, 4, 5, 6);
        frame->setStretch(stretch);
        window.addChild(frame);
        window.validate();
        // The client area's growth alone is the tiled frame's only invalidation: what the
        // parent invalidates for a child's frame change is not the frame's own.
        URect bounds = frame->getBounds();
        frame->onResized(bounds);
        if (stretch)
            EXPECT_EQ(window.getInvalidArea(), URect(10, 10, 110, 60));
        else
            EXPECT_TRUE(window.getInvalidArea().isEmpty());
    }
}

}} // namespace
} // namespace lumetra::testing
