// Scroll values, scroll bars, scroll views and the auto-scroller in a window of the
// headless window server: the ranges and steps from the content and client sizes, the bar
// rects, arrow, page and thumb clicks on the drawn bars on the virtual clock, the wheel,
// pixel moves against repaints, and the auto-scroller's margin test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UScroller.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ScrollView = lumetra::UScrollView;

class Counter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// Content whose pixel at (x, y) tells where it is: stripes of 10 pixels in two colours
// each way, so that a moved pixel can be traced back.
class Striped : public UView {
public:
    Striped(const URect& frame) : UView(frame, "content") {}
    void draw(const URect& area) override
    {
        ++draws;
        UDrawPort port(this);
        for (int32_t y = area.top / 10 * 10; y < area.bottom; y += 10)
            for (int32_t x = area.left / 10 * 10; x < area.right; x += 10) {
                port.setBrush(UBrush(UColor(colourAt(x, y))));
                port.fillRect(URect(x, y, x + 10, y + 10));
            }
    }
    static uint32_t colourAt(int32_t x, int32_t y) { return 0x100000u * uint32_t(x / 10 % 8) + 0x1000u * uint32_t(y / 10 % 8) + 0x40; }
    int draws = 0;
};

UScrollValue* sv(UValue* v) { return static_cast<UScrollValue*>(v); }

TEST(ScrollValue, StartsWithoutStepsAndTheSettersRaiseToOne)
{
    auto* value = new UScrollValue;
    EXPECT_EQ(value->getLineStep(), 0);
    EXPECT_EQ(value->getPageStep(), 0);
    EXPECT_EQ(value->getViewSize(), -1);
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 0);
    const struct {
        int32_t asked, stored;
    } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        value->setLineStep(c.asked);
        value->setPageStep(c.asked);
        EXPECT_EQ(value->getLineStep(), c.stored) << c.asked;
        EXPECT_EQ(value->getPageStep(), c.stored) << c.asked;
    }
    Counter counter;
    value->addDependent(&counter);
    value->setImmediateNotify(true);
    value->setViewSize(-1);
    EXPECT_TRUE(counter.hints.empty()) << "the stored extent again is no change";
    value->setViewSize(30);
    EXPECT_EQ(counter.hints, std::vector<int32_t>{1});
    value->removeDependent(&counter);
    value->release();
}

class ScrollWindow : public WindowTest {
protected:
    ScrollWindow()
    {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        window = open<UDocWindow>(URect(40, 60, 640, 460), "scroll");
    }
    ~ScrollWindow() override { UScheme::resetSchemes(); }
    // A 1000 x 500 content in a client of 200 x 100.
    ScrollView* makeView(int32_t style = ScrollView::kHorizontalBar | ScrollView::kVerticalBar, int32_t x = 10,
                         int32_t y = 10)
    {
        content = new Striped(URect(0, 0, 1000, 500));
        const int32_t m = 16;
        auto* view = new ScrollView(URect(x, y, x + 200 + ((style & 2) ? m : 0), y + 100 + ((style & 1) ? m : 0)),
                                    style, content, 16);
        window->addChild(view);
        run();
        return view;
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    raster::PixelMap capture()
    {
        host.server().flush();
        return host.server().captureWindow(window->server());
    }
    uint32_t pixel(const raster::PixelMap& map, const UView* view, int32_t x, int32_t y)
    {
        ui::Window* shown = window->server();
        const raster::Rect s = shown->structureRect(), c = shown->contentRect();
        UPoint p(x, y);
        view->localToWindow(p);
        return map.color(c.left - s.left + p.x, c.top - s.top + p.y).packed();
    }
    UDocWindow* window = nullptr;
    Striped* content = nullptr;
};

TEST_F(ScrollWindow, RangesViewSizesAndStepsFollowTheContentWithAndWithoutUnits)
{
    ScrollView* view = makeView();
    EXPECT_EQ(view->getClientRect(), URect(0, 0, 200, 100));
    UScrollValue* h = sv(view->getHScrollValue());
    UScrollValue* v = sv(view->getVScrollValue());
    struct Expect {
        int32_t max, viewSize, line, page;
    };
    const auto check = [](UScrollValue* value, Expect e, const char* what) {
        EXPECT_EQ(value->getMax(), e.max) << what;
        EXPECT_EQ(value->getViewSize(), e.viewSize) << what;
        EXPECT_EQ(value->getLineStep(), e.line) << what;
        EXPECT_EQ(value->getPageStep(), e.page) << what;
        EXPECT_EQ(value->getMin(), 0) << what;
    };
    check(h, {800, 200, 40, 180}, "pixels, horizontal");
    check(v, {400, 100, 20, 90}, "pixels, vertical");
    view->setScrollUnits(16, 16);
    check(h, {51, 12, 1, 11}, "units, horizontal"); // visible 12, total 63
    check(v, {26, 6, 1, 6}, "units, vertical");     // visible 6, total 32
    view->setScrollUnits(-1, -1);

    // Content smaller than the client: nothing to scroll, the position forced back.
    v->setValue(300);
    view->getClient()->setChildFrame(content, URect(0, 0, 50, 60), false);
    check(v, {0, 60, 20, 90}, "small content"); // the steps come from the client
    EXPECT_EQ(v->getValue(), 0);
    // An empty content counts as one pixel.
    view->getClient()->setChildFrame(content, URect(0, 0, 0, 0), false);
    check(v, {0, 1, 20, 90}, "empty content");
    EXPECT_EQ(h->getMax(), 0);
}

TEST_F(ScrollWindow, TheContentSitsAtMinusThePixelPositionAndUnitsMoveByWholeUnits)
{
    ScrollView* view = makeView();
    UValue* v = view->getVScrollValue();
    UValue* h = view->getHScrollValue();
    v->setValue(30);
    h->setValue(7);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(content->getFrame(), URect(-7, -30, 993, 470));
    view->setScrollUnits(16, 16);
    v->setValue(2);
    h->setValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(content->getFrame().left, -16);
    EXPECT_EQ(content->getFrame().top, -32);
    v->setValue(3);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(content->getFrame().top, -48) << "one unit of 16 is 16 pixels";
    // The view base's page keys page the vertical axis.
    v->setValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(content->onKeyDown(UKeyCode(0, UKeyCode::kPageDown, 0)));
    EXPECT_EQ(v->getValue(), 6);
    EXPECT_TRUE(view->scrollPage(1));
    EXPECT_EQ(h->getValue(), 12); // 1 + page 11
    EXPECT_TRUE(view->scrollPage(-1));
    EXPECT_EQ(h->getValue(), 1);
    // Scrolling a rect into view goes through the value.
    view->setScrollUnits(-1, -1);
    v->setValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(content->scrollRectIntoView(URect(0, 150, 10, 160)));
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(v->getValue(), 60);
    EXPECT_EQ(content->getFrame().top, -60);
}

TEST_F(ScrollWindow, ScrollingMovesThePixelsThatStayAndRedrawsOnlyWhatIsUncovered)
{
    ScrollView* view = makeView();
    run();
    const int drawsBefore = content->draws;
    view->getVScrollValue()->setValue(20);
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    const raster::PixelMap map = capture();
    // What was at content y = 20 + k is now at client y = k: moved, then the strip at the
    // bottom drawn anew.
    for (int32_t y : {0, 5, 45, 79, 80, 99})
        for (int32_t x : {0, 55, 199})
            EXPECT_EQ(pixel(map, view->getClient(), x, y), Striped::colourAt(x, y + 20)) << x << "," << y;
    EXPECT_GT(content->draws, drawsBefore);

    // A jump past the client's height is redrawn whole.
    view->getVScrollValue()->setValue(300);
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    const raster::PixelMap jumped = capture();
    for (int32_t y : {0, 50, 99})
        EXPECT_EQ(pixel(jumped, view->getClient(), 30, y), Striped::colourAt(30, y + 300)) << y;
}

TEST_F(ScrollWindow, InvalidateOnlyAndNoBackgroundStylesRepaintInsteadOfMovingPixels)
{
    for (int32_t style : {ScrollView::kInvalidateOnly | 3, ScrollView::kNoBackground | 3}) {
        ScrollView* view = makeView(style);
        const int drawsBefore = content->draws;
        view->getVScrollValue()->setValue(20);
        FDependencies::getTable().flushDeferred(nullptr);
        run();
        EXPECT_GT(content->draws, drawsBefore) << style;
        const raster::PixelMap map = capture();
        for (int32_t y : {0, 50, 99})
            EXPECT_EQ(pixel(map, view->getClient(), 30, y), Striped::colourAt(30, y + 20)) << style << " " << y;
        window->removeChild(view);
        view->release();
        run();
    }
}

TEST_F(ScrollWindow, TheBarsSitInsideTheMarginsAndTheSizeBoxCornerShortensAVerticalBar)
{
    ScrollView* view = makeView();
    EXPECT_EQ(view->getVScrollBar()->getFrame(), URect(200, 0, 216, 100));
    EXPECT_EQ(view->getHScrollBar()->getFrame(), URect(0, 100, 200, 116));
    view->setHScrollLimits(20, 30);
    view->setVScrollLimits(5, -2);
    EXPECT_EQ(view->getHScrollBar()->getFrame(), URect(20, 100, 170, 116));
    EXPECT_EQ(view->getVScrollBar()->getFrame(), URect(200, 5, 216, 100));
    view->setVScrollLimits(-2, 7);
    EXPECT_EQ(view->getVScrollBar()->getFrame(), URect(200, 5, 216, 93));

    // In a resizable window a view whose corner lies under the size box keeps the corner
    // free even with one bar.
    auto* resizable = open<UDocWindow>(URect(100, 100, 400, 300), "sized", UWindow::kStyleResizable | UWindow::kStyleCloseBox);
    ASSERT_TRUE(resizable->getStyle() & UWindow::kStyleGrowBox);
    struct Case {
        URect frame;
        bool corner;
    };
    const Case cases[] = {
        {URect(84, 84, 300, 200), true},   // the corner on the window's
        {URect(84, 84, 285, 185), true},   // one pixel right of and below the edge - M
        {URect(84, 84, 284, 185), false},  // on the edge - M: strict
        {URect(84, 84, 285, 184), false},
    };
    for (const Case& c : cases) {
        auto* single = new ScrollView(c.frame, ScrollView::kVerticalBar, new UView(URect(0, 0, 100, 500), "c"), 16);
        resizable->addChild(single);
        const int32_t h = c.frame.getHeight();
        EXPECT_EQ(single->getVScrollBarRect().bottom, c.corner ? h - 16 : h) << c.frame.right << "," << c.frame.bottom;
        EXPECT_EQ(single->hasSizeBoxCorner(), c.corner);
        resizable->removeChild(single);
        single->release();
    }
}

TEST_F(ScrollWindow, FramesHeadersAndOtherValueKinds)
{
    // The list-box frame insets the bounds by 2 on every side; the client leaves the bar.
    auto* framed = new ScrollView(URect(10, 10, 230, 130), ScrollView::kListBoxFrame | ScrollView::kVerticalBar,
                                  new UView(URect(0, 0, 100, 400), "c"), 16);
    window->addChild(framed);
    EXPECT_EQ(framed->getBounds(), URect(2, 2, 218, 118));
    EXPECT_EQ(framed->getClientRect(), URect(0, 0, 200, 116));
    // A header needs its style; with it the client and the bar start below it.
    auto* header = new UView(URect(0, 0, 10, 10), "h");
    EXPECT_FALSE(framed->setHeaderView(header));
    header->release();
    auto* headed = new ScrollView(URect(10, 140, 226, 256), ScrollView::kHeader | 3, new UView(URect(0, 0, 300, 300), "c"), 16);
    window->addChild(headed);
    EXPECT_EQ(headed->getClientRect(), URect(0, 16, 200, 100));
    EXPECT_EQ(headed->getVScrollBarRect(), URect(200, 16, 216, 100));
    EXPECT_TRUE(headed->setHeaderView(new UView(URect(0, 0, 216, 16), "header")));
    // Another kind of value: only its maximum follows, and it pages nothing.
    auto* plain = new UIntValue(0, 5);
    headed->setVScrollValue(plain);
    EXPECT_EQ(plain->getMax(), 300 - 84);
    EXPECT_EQ(headed->getVScrollBar()->getValue(), plain) << "bound to the bar";
    EXPECT_FALSE(headed->scrollPage(2));
    EXPECT_TRUE(headed->scrollPage(1)) << "the horizontal axis still has a scroll value";
    plain->release();
    // Frozen bars keep their ranges.
    auto* frozen = new ScrollView(URect(250, 10, 350, 110), ScrollView::kFrozenBars | 2, new UView(URect(0, 0, 100, 900), "c"), 16);
    window->addChild(frozen);
    EXPECT_EQ(frozen->getVScrollValue()->getMax(), 10) << "the value the bar started with";
}

TEST_F(ScrollWindow, ArrowPageAndThumbClicksOnTheDrawnBarMoveTheValue)
{
    ScrollView* view = makeView();
    auto* bar = static_cast<UScrollBar*>(view->getVScrollBar());
    ASSERT_NE(bar->getControl(), nullptr) << "the bar has its control once shown";
    UValue* v = view->getVScrollValue();
    Journal notices;
    // A short click on the down arrow: one line step.
    host.hold(100).click(global(bar, 8, 95));
    run();
    EXPECT_EQ(v->getValue(), 20);
    host.hold(100).click(global(bar, 8, 3));
    run();
    EXPECT_EQ(v->getValue(), 0);
    host.hold(100).click(global(bar, 8, 3));
    run();
    EXPECT_EQ(v->getValue(), 0) << "at the limit";

    // The track is 16 .. 84 (68 pixels); the thumb is to it as the view size to the whole,
    // 68 * 100 / 500 = 13, but never shorter than the bar is thick (16).
    UScrollBarControl* control = bar->getControl();
    EXPECT_EQ(control->getThumbRect().getHeight(), 16);
    UPoint origin;
    bar->localToWindow(origin);
    EXPECT_EQ(control->getThumbRect().top, origin.y + 16);
    // A page click below the thumb: one page step of 90.
    host.hold(100).click(global(bar, 8, 60));
    run();
    EXPECT_EQ(v->getValue(), 90);
    // The thumb travels the 52 free pixels over the range of 400.
    const int32_t top = 16 + 52 * 90 / 400;
    EXPECT_EQ(control->getThumbRect().top - origin.y, top);
    // Dragging the thumb 11 pixels down puts its top at 38: the nearest value is
    // (22 * 400 + 26) / 52.
    host.hold(100).drag(global(bar, 8, top + 3), global(bar, 8, top + 14), 5, 200);
    run();
    EXPECT_EQ(v->getValue(), ((top + 11 - 16) * 400 + 26) / 52);
    // To the end of the track and beyond: the maximum.
    const int32_t thumbTop = control->getThumbRect().top - origin.y;
    host.hold(100).drag(global(bar, 8, thumbTop + 2), global(bar, 8, 99), 5, 200);
    run();
    EXPECT_EQ(v->getValue(), 400);

    // A held arrow acts at once, again after 300 ms, then every 50 ms.
    v->setValue(0);
    run();
    host.hold(100).press(global(bar, 8, 95)).hold(250).release();
    run();
    EXPECT_EQ(v->getValue(), 20) << "no repeat before 300 ms";
    v->setValue(0);
    run();
    host.hold(100).press(global(bar, 8, 95)).hold(520).release();
    run();
    // 0, 300, then 350 .. 500 in steps of 50: six steps, give or take the last tick.
    EXPECT_GE(v->getValue(), 5 * 20);
    EXPECT_LE(v->getValue(), 6 * 20);
}

TEST_F(ScrollWindow, AClickSendsTheScrollNoticeFirstAndAnotherControlsClickIsRefused)
{
    ScrollView* view = makeView();
    auto* bar = static_cast<UScrollBar*>(view->getVScrollBar());
    // A bar whose control is hidden by nothing but the click lies outside it.
    UPoint outside(-5, 10);
    EXPECT_FALSE(bar->onMouseDown(outside));
    // Steps of a value that is not a scroll value: 1 and 5.
    auto* plain = new UIntValue(0, 100);
    auto* other = new UScrollBar(URect(300, 10, 300, 210), UScrollBar::kVertical, plain);
    EXPECT_EQ(other->getFrame(), URect(300, 10, 316, 210)) << "the thickness is metric 6";
    window->addChild(other);
    run();
    host.hold(100).click(global(other, 8, 195));
    run();
    EXPECT_EQ(plain->getValue(), 1);
    host.hold(100).click(global(other, 8, 150));
    run();
    EXPECT_EQ(plain->getValue(), 6);
    plain->release();
    // A fresh scroll value's steps are 0: its bar does not move.
    auto* fresh = new UScrollBar(URect(340, 10, 340, 210), UScrollBar::kVertical, nullptr);
    fresh->getValue()->setMax(50);
    window->addChild(fresh);
    run();
    host.hold(100).click(global(fresh, 8, 195));
    run();
    EXPECT_EQ(fresh->getValue()->getValue(), 0);
    // Inactive: hilite 255, and the part finder answers none.
    fresh->activate(false);
    UPoint p(8, 195);
    fresh->localToWindow(p);
    EXPECT_EQ(fresh->getControl()->getHilite(), UScrollBar::kInactive);
    EXPECT_EQ(fresh->getControl()->findPart(p), 0);
    fresh->activate(true);
    EXPECT_EQ(fresh->getControl()->findPart(p), UScrollBar::kDownArrow);
}

TEST_F(ScrollWindow, TheWheelOnTheViewMovesAFifthOfTheClientPerNotch)
{
    ScrollView* view = makeView();
    UValue* v = view->getVScrollValue();
    v->setValue(100);
    FMessage wheel("Wheel");
    wheel.setInt("Distance", 2);
    EXPECT_TRUE(view->handleMessage(&wheel));
    EXPECT_EQ(v->getValue(), 60);
    view->setScrollUnits(-1, 16);
    v->setValue(10);
    EXPECT_TRUE(view->handleMessage(&wheel));
    EXPECT_EQ(v->getValue(), 8) << "6 units visible, a step of 1";
    // Scripted wheel over the content reaches the view through the parents.
    view->setScrollUnits(-1, -1);
    v->setValue(100);
    run();
    host.wheel(global(content, 50, 50), -1);
    run();
    EXPECT_NE(v->getValue(), 100);
}

TEST_F(ScrollWindow, TheWheelOnABarStepsBelow150AndMovesAHundredthOfTheRangeFrom150)
{
    auto* value = new UIntValue(0, 149);
    auto* bar = new UScrollBar(URect(0, 0, 100, 0), UScrollBar::kHorizontal, value);
    window->addChild(bar);
    FMessage wheel("Wheel");
    struct Case {
        int32_t max;
        int16_t orientation;
        int32_t type;
        int32_t distance;
        int32_t from, to;
    };
    const Case cases[] = {
        {149, UScrollBar::kHorizontal, UValue::kTypeNumber, 3, 10, 11},
        {149, UScrollBar::kHorizontal, UValue::kTypeNumber, 0, 10, 11},
        {149, UScrollBar::kHorizontal, UValue::kTypeNumber, -3, 10, 9},
        {150, UScrollBar::kHorizontal, UValue::kTypeNumber, 3, 30, 35},   // 0.2 + 0.03 of 150 = 34.5 → 35
        {151, UScrollBar::kHorizontal, UValue::kTypeNumber, 3, 30, 35},
        {150, UScrollBar::kHorizontal, UValue::kTypeNumber, 3, 148, 150}, // limited
        {150, UScrollBar::kVertical, UValue::kTypeNumber, 3, 30, 26},     // vertical reverses
        {150, UScrollBar::kVertical, UValue::kTypeReversedNumber, 3, 30, 35},
        {149, UScrollBar::kHorizontal, UValue::kTypeReversedNumber, 3, 10, 9},
    };
    for (const Case& c : cases) {
        auto* probe = new UScrollBar(URect(0, 0, 100, 100), c.orientation, value);
        value->setMax(c.max);
        value->setType(c.type);
        value->setValue(c.from);
        wheel.setInt("Distance", c.distance);
        EXPECT_TRUE(probe->handleMessage(&wheel));
        EXPECT_EQ(value->getValue(), c.to) << c.max << " " << c.orientation << " " << c.type << " " << c.distance;
        probe->release();
    }
    value->setType(UValue::kTypeNumber);
    value->setValue(10);
    value->setEnabled(false);
    EXPECT_TRUE(bar->handleMessage(&wheel));
    EXPECT_EQ(value->getValue(), 10) << "disabled: swallowed";
    value->setEnabled(true);
    value->setType(UValue::kTypeOnOff);
    EXPECT_TRUE(bar->handleMessage(&wheel));
    EXPECT_EQ(value->getValue(), 10) << "on/off: swallowed";
    value->release();
}

TEST_F(ScrollWindow, TheAutoScrollerAsksForTheMarginAroundTheMouseInWholeUnits)
{
    ScrollView* view = makeView();
    UScroller scroller(20);
    view->getVScrollValue()->setValue(100);
    FDependencies::getTable().flushDeferred(nullptr);
    URect visible;
    ASSERT_TRUE(content->getVisibleRect(visible));
    ASSERT_EQ(visible, URect(0, 100, 200, 200));
    struct Case {
        int32_t unit;
        int32_t y;
        int32_t dy;
    };
    const Case cases[] = {
        {-1, 195, 15},      // 5 inside the bottom: 15 pixels
        {-1, 175, 0},       // 25 inside: nothing
        {-1, 180, 0},       // the square ends on the edge
        {-1, 181, 1},
        {-1, 105, -15},
        {16, 195, 1},       // (100 + 15 = 115 + 8) / 16 = 7, from 6: one unit
        {16, 140, 0},
    };
    for (const Case& c : cases) {
        view->setScrollUnits(-1, c.unit);
        view->getVScrollValue()->setValue(c.unit > 0 ? 100 / c.unit : 100);
        FDependencies::getTable().flushDeferred(nullptr);
        ASSERT_TRUE(content->getVisibleRect(visible));
        const int32_t top = visible.top;
        EXPECT_EQ(scroller.check(content, UPoint(50, top + c.y - 100)), c.dy != 0) << c.unit << " " << c.y;
        EXPECT_EQ(scroller.getDeltaY(), c.dy) << c.unit << " " << c.y;
        EXPECT_EQ(scroller.getDeltaX(), 0);
    }
    // Apply moves and delivers at once; the first position is kept.
    view->setScrollUnits(-1, -1);
    view->getVScrollValue()->setValue(100);
    FDependencies::getTable().flushDeferred(nullptr);
    scroller.reset();
    ASSERT_TRUE(scroller.check(content, UPoint(50, 195)));
    EXPECT_TRUE(scroller.apply());
    EXPECT_EQ(view->getVScrollValue()->getValue(), 115);
    EXPECT_EQ(content->getFrame().top, -115) << "delivered before apply returns";
    EXPECT_EQ(scroller.getFirstV(), 100);
    ASSERT_TRUE(scroller.check(content, UPoint(50, 115 + 95)));
    scroller.apply();
    EXPECT_EQ(scroller.getFirstV(), 100);
    // Limited at the end, and nothing without a scroll view.
    view->getVScrollValue()->setValue(400);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_FALSE(scroller.check(content, UPoint(50, 400 + 99)));
    auto* loose = new UView(URect(0, 0, 10, 10), "loose");
    window->addChild(loose);
    EXPECT_FALSE(scroller.check(loose, UPoint(5, 5)));
    EXPECT_FALSE(scroller.apply());
}

}} // namespace
} // namespace lumetra::testing
