// The time view in an editor window, as the headless server shows it: the grid behind the
// content at the pixels the scale's rules give, the inverted position cursor in every width,
// the mouse-position line, wheel scrolling and the vertical zoom actions.

#include "editors/timeview/tests/TimeEditorFixture.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "editors/timeview/PRangeSelection.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UColor.h"

#include <limits>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class TimeViewTest : public TimeEditorTest {
protected:
    void TearDown() override
    {
        PTimeView::setCursorWidth(PTimeView::kDefaultCursorWidth);
        PTimeScale::resetLevelColorsForTesting();
        TimeEditorTest::TearDown();
    }
    // The grid ticks of the visible 400 pixels as 15.102 places them: index i at
    // floor((2 i - 0) / 0.1 + 0.5) = 20 i, level 3 every fifth (major 5), the rest level 1;
    // the view's minimum level 2 leaves the major ones.
    static bool isMajorTick(int32_t x) { return x % 100 == 0; }
    static constexpr int32_t kRow = 60;
};

TEST_F(TimeViewTest, GridCursorAndMouseLineAsSeen)
{
    scene.reset();
    scene = std::make_unique<TimeViewScene>(true);
    editor = scene->editor();
    unit = scene->unit();
    window = scene->window();
    run();
    const raster::PixelMap shot = capture();
    const uint32_t background = viewPixel(shot, 50, kRow);
    const uint32_t major = UColor::getNamedRGB(7);
    for (int32_t x = 0; x < 400; ++x) {
        SCOPED_TRACE(x);
        const uint32_t seen = viewPixel(shot, x, kRow);
        if (x == kSceneCursorX - 1 || x == kSceneCursorX)
            EXPECT_EQ(seen, ~background & 0xFFFFFF) << "the cursor inverts its strip";
        else if (x == kSceneMouseLineX - 1 || x == kSceneMouseLineX)
            EXPECT_EQ(seen, UColor::getNamedRGB(18)) << "the mouse line";
        else if (isMajorTick(x))
            EXPECT_EQ(seen, major);
        else
            EXPECT_EQ(seen, background);
    }
    expectGolden(shot, LUMETRA_TIMEVIEW_TEST_DATA, "timeview-seen", 0);

    // Moving the line redraws both strips at once, through the view's offscreen update: over
    // the major tick at 300, then off it again.
    unit->view->setMouseLinePosition(300, true);
    EXPECT_EQ(viewPixel(capture(), 300, kRow), UColor::getNamedRGB(18));
    unit->view->setMouseLinePosition(330, true);
    const raster::PixelMap moved = capture();
    for (int32_t x : {329, 330})
        EXPECT_EQ(viewPixel(moved, x, kRow), UColor::getNamedRGB(18)) << x;
    for (int32_t x : {kSceneMouseLineX - 1, kSceneMouseLineX})
        EXPECT_EQ(viewPixel(moved, x, kRow), background) << x;
    EXPECT_EQ(viewPixel(moved, kSceneCursorX, kRow), ~background & 0xFFFFFF) << "the cursor is drawn again";
    EXPECT_EQ(viewPixel(moved, 300, kRow), major) << "the grid under the old strip";
}

TEST_F(TimeViewTest, CursorStripsInEveryWidthAndADoubleDrawKeepsThem)
{
    PTimeView* view = unit->view;
    view->setCursorVisible(true);
    run();
    const raster::PixelMap before = capture();
    const uint32_t background = viewPixel(before, 150, kRow);
    const struct {
        int32_t width, first, last; // the inverted columns
    } cases[] = {{1, 150, 150}, {2, 149, 150}, {3, 149, 151}, {4, 148, 151}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        PTimeView::setCursorWidth(c.width);
        run(); // the width change redraws every time view
        view->setCursorPosition(150, true);
        for (int pass = 0; pass < 2; ++pass) {
            const raster::PixelMap shot = capture();
            for (int32_t x = 145; x <= 155; ++x) {
                const bool inside = x >= c.first && x <= c.last;
                EXPECT_EQ(viewPixel(shot, x, kRow), inside ? (~background & 0xFFFFFF) : background)
                    << "pass " << pass << " x " << x;
            }
            // The same place again draws it twice: the cursor stays as it was.
            view->setCursorPosition(150, true);
        }
        view->setCursorPosition(PTimeView::kNoPosition, true);
        EXPECT_EQ(viewPixel(capture(), 150, kRow), background) << "moving away erases it";
    }
    // A column at either end of the range (a time far off the scale) draws nothing and
    // leaves the view as it was; the strip stops at the end instead of wrapping round.
    PTimeView::setCursorWidth(4);
    run();
    const int32_t maxColumn = std::numeric_limits<int32_t>::max(), minColumn = std::numeric_limits<int32_t>::min();
    for (const int32_t x : {maxColumn, maxColumn - 1, minColumn, minColumn + 1}) {
        SCOPED_TRACE(x);
        const URect strip = view->cursorStrip(x);
        EXPECT_LE(strip.left, strip.right);
        EXPECT_EQ(strip.left, x >= 0 ? x - 2 : minColumn);
        EXPECT_EQ(strip.right, x >= 0 ? maxColumn : x + 2);
        view->setCursorPosition(x, true);
        EXPECT_EQ(viewPixel(capture(), 150, kRow), background);
        view->setCursorPosition(PTimeView::kNoPosition, true);
    }
    // The width is bounded to 1 .. 4.
    for (const auto& [asked, kept] : {std::pair{0, 1}, {1, 1}, {4, 4}, {5, 4}}) {
        PTimeView::setCursorWidth(asked);
        EXPECT_EQ(PTimeView::getCursorWidth(), kept) << asked;
    }
}

TEST_F(TimeViewTest, WheelScrollsTheScrollViewByAFifthOfItsWidth)
{
    UController* application = UController::getController();
    ASSERT_NE(application, nullptr);
    const struct {
        bool shift;
        int32_t distance;
        int32_t scroll;
    } cases[] = {{true, 1, 80}, {true, 0, 80}, {true, 2, 240}, {true, -1, 160}, {false, 3, 160}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shift << " " << c.distance);
        application->setModifierBits(1, c.shift);
        FMessage wheel("Wheel");
        wheel.setInt("Distance", c.distance);
        EXPECT_EQ(offerMessage(unit->view, &wheel), 1);
        EXPECT_EQ(scrollPosition(), c.scroll);
    }
    application->setModifierBits(1, false);
}

TEST_F(TimeViewTest, VerticalZoomStepsTheObservedModelsValue)
{
    struct Owner : CmObject {
        int32_t told = 0;
        void update(CmObject*, int32_t) override { ++told; }
    } owner;
    auto perform = [&](const char* name, bool query) {
        FMessage message(query ? kActionQuery : kActionPerform);
        message.setObject("Action", new GAction("Zoom", name), 1);
        return offerMessage(unit->view, &message);
    };
    EXPECT_EQ(perform("Zoom In Vertical", true), -1) << "no observed model";
    auto* zoom = new UIntValue(0, 100);
    zoom->setOwner(&owner, 0);
    zoom->setValue(50);
    unit->view->setObserved(zoom);
    EXPECT_EQ(perform("Zoom In Vertical", true), 1);
    EXPECT_EQ(zoom->getValue(), 50);
    EXPECT_EQ(perform("Zoom In Vertical", false), 1);
    EXPECT_EQ(zoom->getValue(), 55);
    EXPECT_EQ(perform("Zoom Out Vertical", false), 1);
    perform("Zoom Out Vertical", false);
    EXPECT_EQ(zoom->getValue(), 45);
    EXPECT_EQ(owner.told, 3);
    unit->view->setObserved(nullptr);
    zoom->setOwner(nullptr, 0);
    zoom->release();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A view whose selection is a range over 20-pixel rows, 1 s to 2 s, over rows 1 and 2.
class RangeView : public PTimeView {
public:
    RangeView() : range(this, &rows)
    {
        rows.setCount(6);
        range.setRange(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 2.0));
        range.setTracks(1, 2);
    }
    ~RangeView() override { setSelection(nullptr); }
    GSelection* getSelection() override { return &range; }
    UScale rows;
    PRangeSelection range;
};

int32_t navigate(PTimeView& view, const char* name, bool query = false)
{
    FMessage message(query ? kActionQuery : kActionPerform);
    message.setObject("Action", new GAction("Navigate", name), 1);
    return offerMessage(&view, &message);
}

TEST(TimeViewRangeTest, NavigationMovesRowsOfANonEmptyRangeTiedToRows)
{
    RangeView view;
    EXPECT_EQ(navigate(view, "Up", true), 1);
    EXPECT_EQ(navigate(view, "Down"), 1);
    EXPECT_EQ(view.range.firstTrack(), 2);
    EXPECT_EQ(navigate(view, "Up"), 1);
    EXPECT_EQ(navigate(view, "Up"), 1);
    EXPECT_EQ(view.range.firstTrack(), 0);
    EXPECT_EQ(view.range.lastTrack(), 1);
    EXPECT_EQ(navigate(view, "Up"), 1);
    EXPECT_EQ(view.range.firstTrack(), 0) << "row 0 stays the top";
    EXPECT_TRUE(view.range.isShown()) << "shown again after the move";

    struct LooseView : PTimeView {
        GSelection* getSelection() override { return range; }
        PRangeSelection* range = nullptr;
    } other;
    PRangeSelection looseRange(&other, nullptr);
    other.range = &looseRange;
    looseRange.setRange(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 2.0));
    EXPECT_EQ(navigate(other, "Down"), 0) << "a range without rows";
    looseRange.removeAll();
    EXPECT_EQ(navigate(other, "Up", true), 0);
    EXPECT_EQ(navigate(other, "Down"), 0);

    // The selection rectangle is at least one pixel wide (the view has no scale: every
    // time is at pixel 0); without rows the range covers the view's height.
    URect rect;
    ASSERT_TRUE(view.getSelectionRect(&view.range, rect));
    EXPECT_EQ(rect.getWidth(), 1);
    view.setFrame(URect(0, 0, 100, 80), false);
    view.setRangeSelectionRect(URect(5, 7, 50, 9));
    looseRange.setRange(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 2.0));
    looseRange.setShown(true);
    other.setRangeSelectionRect(URect(5, 7, 50, 9));
    other.setFrame(URect(0, 0, 100, 80), false);
    EXPECT_TRUE(other.getRangeSelectionRect(rect));
    EXPECT_EQ(rect.bottom, 7 + 80);
    other.hideSelection(nullptr);
    EXPECT_FALSE(looseRange.isShown());
    EXPECT_FALSE(other.getRangeSelectionRect(rect)) << "answers whether the range is shown";
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Two objects side by side: 0 .. 50 and 50 .. 100.
class ObjectView : public PTimeView {
public:
    ObjectView() : selection(this)
    {
        setFrame(URect(0, 0, 100, 40), false);
    }
    GSelection* getSelection() override { return &selection; }
    bool collectObjectsInRect(const URect& rect, CmContainer& list) override
    {
        list.add(rect.left < 50 ? &left : &right);
        return true;
    }
    GSelectionList selection;
    CmObject left, right;
};

TEST(TimeViewIdleTest, AMarkedRefreshRunsOnceAtIdle)
{
    struct Refreshing : PTimeView {
        int refreshes = 0;
        void onDeferredRefresh() override { ++refreshes; }
    } view;
    view.onIdle();
    EXPECT_EQ(view.refreshes, 0);
    view.setViewerFlag(PTimeView::kRefreshPending, true);
    view.onIdle();
    view.onIdle();
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_FALSE(view.hasViewerFlag(PTimeView::kRefreshPending));
}

TEST(TimeViewAutoSelectTest, TheObjectUnderTheCursorReplacesTheSelection)
{
    ObjectView view;
    view.selection.add(&view.left);
    const struct {
        bool flag, setting, force;
        int32_t x;
        bool selectsRight;
    } cases[] = {
        {false, true, false, 70, false}, {true, false, false, 70, false}, {true, true, false, 70, true},
        {false, false, true, 70, true},  {true, true, false, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flag << c.setting << c.force << " " << c.x);
        view.selection.removeAll();
        view.selection.add(&view.left);
        view.setViewerFlag(PTimeView::kAutoSelect, c.flag);
        PTimeView::setAutoSelectOn(c.setting);
        view.autoSelectAt(c.x, c.force);
        ASSERT_EQ(view.selection.getCount(), 1);
        EXPECT_EQ(view.selection.at(0), c.selectsRight ? &view.right : &view.left);
    }
    PTimeView::setAutoSelectOn(false);
    view.selection.removeAll();
}

}} // namespace
} // namespace lumetra::testing
