// The zoom tool on the project window's track view list: rubber bands zoom to their span
// and height (at least 5 pixels wide), Command takes one band back and otherwise zooms out
// both ways, clicks zoom in or out by the exact modifier set, and Shift runs the list's
// "Zoom Tracks Full" and "Zoom Full".

#include "editors/tracklist/tools/PZoomTool.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "framework/editors/GManipulator.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint32_t kShift = UKeyCode::kShift;
constexpr uint32_t kOption = UKeyCode::kOption;
constexpr uint32_t kCommand = UKeyCode::kCommand;
// The scale keeps its resolution in single precision.
constexpr double kTolerance = 1e-5;

class ZoomToolTest : public EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        addRowsAndSelection(3);
        useTool<PZoomTool>();
    }
    double width() const { return visible().second - visible().first; }
};

TEST_F(ZoomToolTest, ABandZoomsToItsSpanAndHeightAndCommandTakesItBackOnce)
{
    const auto before = visible();
    ASSERT_DOUBLE_EQ(before.first, 0.0);
    ASSERT_DOUBLE_EQ(before.second, 50.0);
    const double from = timeAt(100), to = timeAt(180);
    gesture(0, UPoint(100, 10), {UPoint(140, 40), UPoint(180, 60)});
    EXPECT_NEAR(visible().first, from, kTolerance);
    EXPECT_NEAR(visible().second, to, kTolerance);
    ASSERT_EQ(tools->zooms.size(), 1u);
    EXPECT_EQ(tools->zooms[0].top, 10);
    EXPECT_EQ(tools->zooms[0].bottom, 60);
    EXPECT_TRUE(editor->isZoomUndoPending());

    // The restore: the range from before the drag and the record the list handed back.
    gesture(kCommand, UPoint(150, 30));
    EXPECT_DOUBLE_EQ(visible().first, 0.0);
    EXPECT_DOUBLE_EQ(visible().second, 50.0);
    ASSERT_EQ(tools->zooms.size(), 2u);
    ASSERT_NE(tools->zooms[1].undo, nullptr);
    EXPECT_EQ(static_cast<ZoomRecord*>(tools->zooms[1].undo)->number, 1);
    EXPECT_FALSE(editor->isZoomUndoPending());

    // A second Command click zooms out: twice the time, a quarter of the height above
    // (moved down to 0) and a quarter of the grown height below.
    URect rect;
    view->getVisibleRect(rect);
    ASSERT_EQ(rect.top, 0);
    const int32_t height = rect.getHeight();
    gesture(kCommand, UPoint(150, 30));
    EXPECT_NEAR(width(), 100.0, kTolerance);
    ASSERT_EQ(tools->zooms.size(), 3u);
    EXPECT_EQ(tools->zooms[2].undo, nullptr);
    EXPECT_EQ(tools->zooms[2].top, 0);
    const int32_t moved = height + height / 4;
    EXPECT_EQ(tools->zooms[2].bottom, moved + moved / 4);
}

TEST_F(ZoomToolTest, APlainClickZoomsInAndClearsTheRestore)
{
    gesture(0, UPoint(100, 10), {UPoint(180, 60)});
    const double banded = width();
    gesture(0, UPoint(150, 30));
    EXPECT_NEAR(width(), banded / 2, kTolerance);
    EXPECT_FALSE(editor->isZoomUndoPending());
    gesture(kCommand, UPoint(150, 30));
    EXPECT_NEAR(width(), banded, kTolerance) << "zoomed out, not restored to 0 .. 50";
    EXPECT_EQ(tools->zooms.back().undo, nullptr);
}

TEST_F(ZoomToolTest, ABandIsAtLeastFivePixelsWide)
{
    // Dragged widths below, at and above the least width.
    for (const int32_t dragged : {4, 5, 6, 80}) {
        editor->setVisibleRange(seconds(0.0), seconds(50.0), true, false);
        const double step = timeAt(1) - timeAt(0);
        const double start = timeAt(100);
        gesture(0, UPoint(100, 10), {UPoint(100 + dragged / 2, 30), UPoint(100 + dragged, 40)});
        const int32_t expected = std::max(dragged, PZoomTool::kMinBandWidth);
        // The new start lies on a whole pixel of the new scale.
        EXPECT_NEAR(visible().first, start, width() / kClientWidth) << dragged;
        EXPECT_NEAR(width(), expected * step, kTolerance) << dragged;
    }
}

TEST_F(ZoomToolTest, ABandPulledPastTheLeftEdgeStartsAtPixelZero)
{
    ASSERT_DOUBLE_EQ(visible().first, 0.0);
    const double to = timeAt(100);
    gesture(0, UPoint(100, 10), {UPoint(40, 30), UPoint(-30, 40)});
    EXPECT_NEAR(visible().first, 0.0, kTolerance);
    EXPECT_NEAR(visible().second, to, kTolerance);
}

TEST_F(ZoomToolTest, ShiftOnAnotherTimeViewZoomsIn)
{
    // A row of the list is a time view of the same editor, but not the list itself.
    PTrackView* row = view->getTrackView(1);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->getTimeEditController(), editor);
    editor->setVisibleRange(seconds(10.0), seconds(30.0), true, false);
    host.keyDown(ui::kKeyShift);
    run();
    PZoomTool tool(row);
    GManipulator* result = tool.mouseDown(row, UPoint(shown(200, 0).x, 5));
    host.keyUp(ui::kKeyShift);
    run();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isA("GNullManipulator"));
    result->release();
    EXPECT_NEAR(width(), 10.0, kTolerance);
    EXPECT_TRUE(commands.names.empty());
}

TEST_F(ZoomToolTest, ClicksZoomByTheExactModifierSet)
{
    struct Case {
        uint32_t modifiers;
        double factor;
    };
    // Only Option alone zooms out; the other sets (Shift's own meaning aside) zoom in.
    const Case cases[] = {
        {0, 0.5}, {kOption, 2.0}, {kCommand | kShift, 0.5}, {kOption | kShift, 0.5}, {kCommand | kOption, 0.5},
    };
    for (const Case& c : cases) {
        editor->setVisibleRange(seconds(10.0), seconds(30.0), true, false);
        const size_t zooms = tools->zooms.size();
        const double clicked = timeAt(200);
        gesture(c.modifiers, UPoint(200, 30));
        EXPECT_NEAR(width(), 20.0 * c.factor, kTolerance) << c.modifiers;
        // The clicked time is put in the middle.
        EXPECT_NEAR((visible().first + visible().second) / 2, clicked, 20.0 * c.factor / 400) << c.modifiers;
        EXPECT_EQ(tools->zooms.size(), zooms) << "no vertical zoom for " << c.modifiers;
    }
    EXPECT_TRUE(commands.names.empty());
}

TEST_F(ZoomToolTest, ShiftOnTheTrackListZoomsTracksAndTimeFull)
{
    editor->setVisibleRange(seconds(10.0), seconds(30.0), true, false);
    gesture(0, UPoint(100, 10), {UPoint(180, 60)});
    gesture(kShift, UPoint(200, 30));
    EXPECT_EQ(commands.names, (std::vector<std::string>{"Zoom/Zoom Tracks Full", "Zoom/Zoom Full"}));
    EXPECT_FALSE(editor->isZoomUndoPending());
}

TEST_F(ZoomToolTest, AViewThatIgnoresVerticalZoomStillZoomsInTime)
{
    tools->answersZoom = false;
    const double from = timeAt(100);
    gesture(0, UPoint(100, 10), {UPoint(180, 60)});
    EXPECT_NEAR(visible().first, from, kTolerance);
    gesture(kCommand, UPoint(150, 30));
    EXPECT_DOUBLE_EQ(visible().first, 0.0);
    EXPECT_DOUBLE_EQ(visible().second, 50.0);
    // No record was handed back, so the restore sent none.
    EXPECT_EQ(tools->zooms.size(), 1u);
}

TEST_F(ZoomToolTest, TheToolIsMadeByNameAndNamesItself)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PZoomTool");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("GTool"));
    auto* tool = static_cast<GTool*>(made);
    EXPECT_STREQ(tool->getIdentifier(), "Zoom Tool");
    EXPECT_STREQ(tool->getTitle(), "Zoom");
    EXPECT_EQ(tool->getSelectionKinds(), 0);
    made->release();
}

}} // namespace
} // namespace lumetra::testing
