// The range tool in an editor window on the headless server, driven by scripted mouse and
// keys: new ranges, extending and trimming with shift, the edges, toggling tracks, all
// tracks, the double click on an object, the hot zones and their cursors, and the swap.

#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/tests/RangeScene.h"
#include "editors/timeview/tests/TimeEditorFixture.h"
#include "framework/preferences/GEditModifiers.h"
#include "platform/ui/Events.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UCursor.h"

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class RangeToolTest : public TimeEditorTest {
protected:
    void SetUp() override
    {
        TimeEditorTest::SetUp();
        scene.reset();
        range = std::make_unique<RangeScene>();
        window = range->window();
        // The views snap through "Snap Time" alone.
        if (UValue* snap = range->editor()->getSnapValue())
            snap->setValue(0);
        run();
    }
    void TearDown() override
    {
        range.reset();
        TimeEditorTest::TearDown();
    }
    raster::Point global(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        range->view()->localToWindow(p);
        return at(window, p.x, p.y);
    }
    PRangeSelection& selection() { return *range->range(); }
    void set(double start, double end, int32_t first, int32_t last)
    {
        selection().setRange(seconds(start), seconds(end));
        selection().setTracks(first, last);
        selection().show();
    }
    std::vector<int32_t> tracks()
    {
        std::vector<int32_t> out;
        for (int32_t t = 0; t < selection().getTracks().getSize(); ++t)
            if (selection().getTracks().test(t))
                out.push_back(t);
        return out;
    }
    double start() { return selection().getStart().getValue(); }
    double end() { return selection().getEnd().getValue(); }
    // Hovers first, so that the tool has marked its zones when the button goes down.
    void hover(int32_t x, int32_t y)
    {
        // Entering the view only sets the cursor: a second move marks the zones.
        host.moveTo(global(x, y + 1), 20).hold(20).moveTo(global(x, y), 20).hold(20);
        run();
    }

    // The theme cursor the tool shows now.
    static int32_t cursorOf(PRangeSelectTool* tool)
    {
        UCursor* cursor = tool->getCursor(UPoint());
        const int32_t number = cursor ? cursor->getResourceNumber() : -1;
        if (cursor)
            cursor->release();
        return number;
    }

    std::unique_ptr<RangeScene> range;
};

TEST_F(RangeToolTest, TheToolAsks)
{
    PRangeSelectTool* tool = range->tool();
    EXPECT_STREQ(tool->getIdentifier(), "Range Tool");
    EXPECT_STREQ(tool->getTitle(), "Range Selection");
    EXPECT_EQ(tool->getSelectionKinds(), 2);
    EXPECT_EQ(range->view()->getSelection()->getKind(), 2) << "the view made a range for the tool";
    EXPECT_TRUE(selection().hasFlag(PRangeSelection::kCollectObjects));
    EXPECT_EQ(selection().getRowScale(), range->unit()->rows);
    // Another tool that takes object selections gives the view a list again, and back.
    range->view()->setTool(new GSelectTool);
    EXPECT_EQ(range->view()->getSelection()->getKind(), 1);
    range->view()->setTool(new PRangeSelectTool);
    EXPECT_EQ(range->view()->getSelection()->getKind(), 2);
}

TEST_F(RangeToolTest, AClickInEmptySpaceLeavesAPositionAtTheSnappedTime)
{
    range->view()->snapToSeconds = true;
    hover(123, 50);
    host.press(global(123, 50)).hold(30).release();
    run();
    EXPECT_EQ(selection().getState(), 1);
    EXPECT_EQ(start(), 12.0);
    EXPECT_EQ(end(), 12.0);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{2}));
    EXPECT_TRUE(selection().isShown());
    EXPECT_TRUE(selection().hasFlag(PRangeSelection::kNotifyingFlag)) << "notifying again after the drag";
    // At time 0 the range is empty.
    hover(3, 10);
    host.press(global(3, 10)).hold(30).release();
    run();
    EXPECT_EQ(selection().getState(), 0);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{0}));
}

TEST_F(RangeToolTest, ADragDrawsANewRangeOverTheRowsPassed)
{
    hover(50, 30);
    host.press(global(50, 30)).moveTo(global(120, 90), 40).moveTo(global(150, 110), 40).hold(20).release();
    run();
    EXPECT_NEAR(start(), 5.0, 1e-6);
    EXPECT_NEAR(end(), 15.0, 1e-6);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(selection().hasFlag(PRangeSelection::kAnchorTrackTop)) << "the drag went down";
    // Backwards and upwards: the start is the later press, the anchor track the bottom.
    hover(200, 110);
    host.press(global(200, 110)).moveTo(global(100, 30), 40).hold(20).release();
    run();
    EXPECT_NEAR(start(), 10.0, 1e-6);
    EXPECT_NEAR(end(), 20.0, 1e-6);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(selection().hasFlag(PRangeSelection::kAnchorTrackTop));
    EXPECT_FALSE(selection().hasFlag(PRangeSelection::kAnchorAtStart)) << "cleared when the drag is taken over";
}

TEST_F(RangeToolTest, ShiftInsideMovesTheNearerEdgeOnlyPastTwoPixels)
{
    range->view()->snapToSeconds = true;
    const struct {
        int32_t to;
        double start, end;
    } cases[] = {{122, 10, 20}, {118, 10, 20}, {123, 12, 20}, {117, 12, 20}};
    // On row 4, away from the view's object, so that no two presses make a double click.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        set(10, 20, 1, 5);
        hover(120, 90);
        host.keyDown(ui::kKeyShift).press(global(120, 90)).moveTo(global(c.to, 90), 30).hold(20).release();
        host.keyUp(ui::kKeyShift);
        run();
        EXPECT_EQ(start(), c.start);
        EXPECT_EQ(end(), c.end);
        // The tracks span the anchored bottom edge and the clicked row.
        EXPECT_EQ(tracks(), (std::vector<int32_t>{4, 5}));
    }
    // Nearer the end, the end moves; exactly between, the start.
    set(10, 20, 1, 3);
    hover(180, 50);
    host.keyDown(ui::kKeyShift).press(global(180, 50)).moveTo(global(184, 50), 30).hold(20).release();
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(start(), 10.0);
    EXPECT_EQ(end(), 18.0);
    set(10, 20, 1, 3);
    hover(150, 50);
    host.keyDown(ui::kKeyShift).press(global(150, 50)).moveTo(global(154, 50), 30).hold(20).release();
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(start(), 15.0);
    EXPECT_EQ(end(), 20.0);
}

TEST_F(RangeToolTest, ShiftOutsideExtendsAndTheDragGoesOnFromTheFixedEdge)
{
    range->view()->snapToSeconds = true;
    set(10, 20, 1, 3);
    hover(250, 50);
    host.keyDown(ui::kKeyShift).press(global(250, 50)).hold(20).release();
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(start(), 10.0);
    EXPECT_EQ(end(), 25.0);
    set(10, 20, 1, 3);
    hover(250, 50);
    host.keyDown(ui::kKeyShift).press(global(250, 50)).moveTo(global(50, 50), 40).hold(20).release();
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(start(), 5.0) << "past the fixed start, the range turns over";
    EXPECT_EQ(end(), 10.0);
}

TEST_F(RangeToolTest, EdgesChangeOnlyTimesOrOnlyTracks)
{
    range->view()->snapToSeconds = true;
    PRangeSelectTool* tool = range->tool();
    // The right edge and two pixels either side of it are the edge; three are not.
    const struct {
        int32_t x;
        bool edge;
    } xs[] = {{198, true}, {200, true}, {202, true}, {203, false}, {197, false}};
    set(10, 20, 1, 2);
    for (const auto& c : xs) {
        SCOPED_TRACE(c.x);
        hover(c.x, 50);
        EXPECT_EQ((tool->getToolFlags() & PRangeSelectTool::kSideEdge) != 0, c.edge);
    }
    hover(201, 50);
    EXPECT_EQ(cursorOf(tool), 1000 + 6);
    host.press(global(201, 50)).moveTo(global(300, 150), 40).hold(20).release();
    run();
    EXPECT_EQ(start(), 10.0);
    EXPECT_EQ(end(), 30.0);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{1, 2})) << "times only";

    // The bottom edge (row 3's top, y 60): tracks only; the edge farther from the press stays.
    set(10, 20, 1, 2);
    hover(150, 61);
    EXPECT_NE(tool->getToolFlags() & PRangeSelectTool::kTopBottomEdge, 0u);
    EXPECT_EQ(cursorOf(tool), 1000 + 7);
    host.press(global(150, 61)).moveTo(global(300, 110), 40).hold(20).release();
    run();
    EXPECT_EQ(start(), 10.0);
    EXPECT_EQ(end(), 20.0);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{1, 2, 3, 4, 5}));

    // Inside, not near an edge: the inside zone on a selected track, default cursor.
    set(10, 20, 1, 2);
    hover(150, 30);
    EXPECT_EQ(tool->getToolFlags() & PRangeSelectTool::kZones, PRangeSelectTool::kInside);
    EXPECT_EQ(cursorOf(tool), 1000 + 2);
    hover(150, 90);
    EXPECT_EQ(tool->getToolFlags() & PRangeSelectTool::kZones, 0u) << "below the range";
}

TEST_F(RangeToolTest, CommandTogglesTracksAndWithShiftTakesAllTracks)
{
    set(10, 20, 2, 4);
    hover(150, 70);
    host.keyDown(ui::kKeyCommand).press(global(150, 70)).hold(20).release().keyUp(ui::kKeyCommand);
    run();
    EXPECT_EQ(tracks(), (std::vector<int32_t>{2, 4}));
    hover(150, 130);
    host.keyDown(ui::kKeyCommand).press(global(150, 130)).hold(20).release().keyUp(ui::kKeyCommand);
    run();
    EXPECT_EQ(tracks(), (std::vector<int32_t>{2, 4, 6}));
    EXPECT_EQ(start(), 10.0);
    EXPECT_EQ(end(), 20.0);
    EXPECT_FALSE(selection().tracksContiguous());

    // Command outside the span moves the times (mode 5), the tracks stay.
    hover(300, 50);
    host.keyDown(ui::kKeyCommand).press(global(300, 50)).hold(20).release().keyUp(ui::kKeyCommand);
    run();
    EXPECT_NEAR(end(), 30.0, 1e-6);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{2, 4, 6}));

    // A toggle on a range over all tracks turns the flag into the rows less the clicked one.
    selection().setFlag(PRangeSelection::kAllTracks, true);
    hover(150, 70);
    host.keyDown(ui::kKeyCommand).press(global(150, 70)).hold(20).release().keyUp(ui::kKeyCommand);
    run();
    EXPECT_FALSE(selection().hasFlag(PRangeSelection::kAllTracks));
    EXPECT_EQ(tracks(), (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7}));

    hover(50, 30);
    host.keyDown(ui::kKeyCommand).keyDown(ui::kKeyShift).press(global(50, 30)).moveTo(global(100, 30), 30).hold(20);
    host.release().keyUp(ui::kKeyShift).keyUp(ui::kKeyCommand);
    run();
    EXPECT_TRUE(selection().hasFlag(PRangeSelection::kAllTracks));
    EXPECT_NEAR(start(), 5.0, 1e-6);
    EXPECT_NEAR(end(), 10.0, 1e-6);
    URect rect;
    ASSERT_TRUE(selection().getRect(rect));
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.bottom, range->view()->getHeight());
}

TEST_F(RangeToolTest, ADoubleClickSelectsAnObjectThenOpensIt)
{
    PRangeSelectTool* tool = range->tool();
    tool->setToolFlag(PRangeSelectTool::kDragAndDrop, true);
    set(20, 30, 5, 5);
    hover(125, 50);
    host.doubleClick(global(125, 50));
    run();
    EXPECT_NEAR(start(), 10.0, 1e-6);
    EXPECT_NEAR(end(), 15.0, 1e-6);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{2}));
    EXPECT_TRUE(range->view()->actions.empty());
    // Now the range is the object's span: the first click drags nothing, the second opens.
    hover(126, 50);
    EXPECT_EQ(tool->getToolFlags() & PRangeSelectTool::kZones, PRangeSelectTool::kInside);
    EXPECT_EQ(cursorOf(tool), 1000 + 5);
    host.doubleClick(global(126, 50));
    run();
    EXPECT_EQ(range->view()->actions, (std::vector<std::string>{"Edit/Open object"}));
    EXPECT_NEAR(start(), 10.0, 1e-6);
}

TEST_F(RangeToolTest, WithDragAndDropTheInsideDragsTheRange)
{
    PRangeSelectTool* tool = range->tool();
    tool->setToolFlag(PRangeSelectTool::kDragAndDrop, true);
    set(20, 30, 4, 5);
    hover(250, 90);
    ASSERT_EQ(tool->getToolFlags() & PRangeSelectTool::kZones, PRangeSelectTool::kInside);
    host.press(global(250, 90)).moveTo(global(300, 130), 60).hold(30).release();
    run();
    EXPECT_EQ(start(), 20.0) << "the drag leaves the range to the drop";
    EXPECT_EQ(end(), 30.0);
    ASSERT_FALSE(range->view()->actions.empty());
    EXPECT_EQ(range->view()->actions.back(), "Edit/Move") << "dropped on its own view";
}

// With the plain drag of the sample view the inside is taken only with command held, whatever
// else is held with it: a press there drags the range, a press without command draws anew.
TEST_F(RangeToolTest, WithPlainDragOnlyCommandMakesTheInsideADrag)
{
    PRangeSelectTool* tool = range->tool();
    tool->setToolFlag(PRangeSelectTool::kPlainDrag, true);
    const struct {
        std::vector<uint8_t> keys;
        bool inside;
    } cases[] = {
        {{}, false},
        {{ui::kKeyShift}, false},
        {{ui::kKeyOption}, false},
        {{ui::kKeyControl}, false},
        {{ui::kKeyCommand}, true},
        {{ui::kKeyCommand, ui::kKeyShift}, true},
        {{ui::kKeyCommand, ui::kKeyOption}, true},
    };
    set(20, 30, 4, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size() == 0 ? 0 : c.keys.front() * 100 + c.keys.back());
        hover(240, 90);
        for (const uint8_t key : c.keys)
            host.keyDown(key);
        hover(250, 90);
        EXPECT_EQ(tool->getToolFlags() & PRangeSelectTool::kZones, c.inside ? PRangeSelectTool::kInside : 0u);
        EXPECT_EQ(tool->isOverPlainDrag(), c.inside);
        EXPECT_EQ(cursorOf(tool), 1000 + (c.inside ? 5 : 2));
        for (const uint8_t key : c.keys)
            host.keyUp(key);
        run();
    }
    // Command held: the press drags, the range stays as it was.
    hover(240, 90);
    host.keyDown(ui::kKeyCommand);
    hover(250, 90);
    host.press(global(250, 90)).moveTo(global(300, 130), 60).hold(30).release().keyUp(ui::kKeyCommand);
    run();
    EXPECT_EQ(start(), 20.0);
    EXPECT_EQ(end(), 30.0);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{4, 5}));
    // Without it the same press draws a new range from the press.
    hover(240, 90);
    hover(250, 90);
    host.press(global(250, 90)).moveTo(global(300, 90), 60).hold(30).release();
    run();
    EXPECT_GT(start(), 20.0);
    EXPECT_GT(end(), 30.0);
}

TEST_F(RangeToolTest, AShiftDoubleClickAddsTheObjectsRowsAndSpan)
{
    set(20, 30, 5, 5);
    hover(125, 50);
    host.keyDown(ui::kKeyShift).doubleClick(global(125, 50)).keyUp(ui::kKeyShift);
    run();
    EXPECT_NEAR(start(), 10.0, 1e-6);
    EXPECT_NEAR(end(), 30.0, 1e-6);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{2, 5})) << "row 2 added to row 5";
    EXPECT_TRUE(range->view()->actions.empty());
}

TEST_F(RangeToolTest, CommandOnAPositionTogglesTheClickedRowWherever)
{
    set(15, 15, 2, 4);
    hover(300, 70);
    host.keyDown(ui::kKeyCommand).press(global(300, 70)).moveTo(global(320, 150), 30).hold(20).release();
    host.keyUp(ui::kKeyCommand);
    run();
    EXPECT_EQ(tracks(), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(start(), 15.0) << "tracks only: the times stay";
    EXPECT_EQ(end(), 15.0);
}

TEST_F(RangeToolTest, ShiftWithDragAndDropExtendsInsteadOfDragging)
{
    range->view()->snapToSeconds = true;
    PRangeSelectTool* tool = range->tool();
    tool->setToolFlag(PRangeSelectTool::kDragAndDrop, true);
    set(10, 20, 1, 3);
    hover(150, 50);
    EXPECT_EQ(tool->getToolFlags() & PRangeSelectTool::kZones, PRangeSelectTool::kInside);
    host.keyDown(ui::kKeyShift).hold(20);
    hover(151, 50);
    EXPECT_EQ(tool->getToolFlags() & PRangeSelectTool::kZones, 0u);
    EXPECT_EQ(cursorOf(tool), 1000 + 2);
    host.press(global(151, 50)).moveTo(global(120, 50), 30).hold(20).release().keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(start(), 12.0);
    EXPECT_EQ(end(), 20.0);
}

TEST_F(RangeToolTest, SwappingWithTheAlternateRange)
{
    PRangeSelectTool* tool = range->tool();
    set(10, 20, 1, 2);
    EXPECT_TRUE(tool->swapSelection());
    ASSERT_NE(tool->getAlternate(), nullptr);
    EXPECT_NE(tool->getToolFlags() & PRangeSelectTool::kAlternateCurrent, 0u);
    set(25, 30, 4, 5);
    PRangeSelection* own = range->range();
    EXPECT_TRUE(tool->swapSelection());
    EXPECT_EQ(range->range(), own) << "the view keeps its selection object";
    EXPECT_EQ(start(), 10.0);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(tool->getAlternate()->getStart().getValue(), 25.0);
    EXPECT_EQ(tool->getToolFlags() & PRangeSelectTool::kAlternateCurrent, 0u);
}

// Notes the range's times at every change it hears of.
class RangeListener : public CmObject {
public:
    void update(CmObject* sender, int32_t) override
    {
        auto* range = static_cast<PRangeSelection*>(sender);
        starts.push_back(range->getStart().getValue());
        ends.push_back(range->getEnd().getValue());
    }
    std::vector<double> starts, ends;
};

TEST_F(RangeToolTest, ADragRedrawsOnlyWhatChangesAndListenersHearOnlyWholeSteps)
{
    range->view()->snapToSeconds = true;
    RangeListener listener;
    PRangeSelection::link(&selection(), &listener);
    hover(50, 30);
    host.press(global(50, 30)).moveTo(global(200, 70), 40).hold(20).moveTo(global(120, 50), 40).hold(20);
    host.moveTo(global(160, 110), 40).hold(20).release();
    run();
    PRangeSelection::unlink(&selection(), &listener);
    EXPECT_EQ(start(), 5.0);
    EXPECT_EQ(end(), 16.0);
    EXPECT_EQ(tracks(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    ASSERT_FALSE(listener.starts.empty());
    // Every state heard starts at the anchor: the spans redrawn on the way were never heard.
    for (size_t i = 0; i < listener.starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listener.starts[i], 5.0);
        EXPECT_GE(listener.ends[i], 5.0);
    }
    EXPECT_FALSE(selection().hasFlag(PRangeSelection::kQuiet));
    // What the partial redraws left on the screen is the whole range drawn anew.
    const raster::PixelMap left = capture();
    raster::PixelMap kept(left.width(), left.height(), 32);
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            kept.setColor(x, y, left.color(x, y));
    window->invalidateAll();
    run();
    EXPECT_EQ(compareImages(kept, capture(), 0).count, 0);
}

TEST(RangeDragModifiersTest, CopyIsExactConstraintIsAll)
{
    PRangeDragModifierKeys keys(2, 4 | 1);
    EXPECT_TRUE(keys.isCopy(2));
    EXPECT_FALSE(keys.isCopy(2 | 1));
    EXPECT_TRUE(keys.wantsConstraint(4 | 1));
    EXPECT_TRUE(keys.wantsConstraint(4 | 1 | 2));
    EXPECT_FALSE(keys.wantsConstraint(4));
    PRangeDragModifierKeys none(0, 0);
    EXPECT_FALSE(none.isCopy(0));
    EXPECT_FALSE(none.wantsConstraint(0));
}

TEST(RangeDragModifiersTest, TheKeysAreTheDragSettingsAsTheyStandWhenTheDragStarts)
{
    GEditModifierPool::resetForTesting();
    {
        PRangeDragModifierKeys unset; // no drag-and-drop group: never copy, never constrain
        EXPECT_EQ(unset.getCopyState(), 0u);
        EXPECT_EQ(unset.getConstrainMask(), 0u);
        EXPECT_FALSE(unset.isCopy(0));
        EXPECT_FALSE(unset.wantsConstraint(0xFFFF));
    }
    auto* drag = new GEditModifiers(GSelectTool::kDragGroup);
    drag->addEntry("Copy", 2);
    drag->addEntry("Shared Copy", 3);
    drag->addEntry("Constraint Direction", 4 | 1);
    GEditModifierPool::getGlobal().addGroup(drag);
    PRangeDragModifierKeys keys;
    EXPECT_EQ(keys.getCopyState(), 2u);
    EXPECT_EQ(keys.getConstrainMask(), 5u);
    struct Case {
        uint32_t held;
        bool copy;
        bool constrained;
    };
    const Case cases[] = {
        {2, true, false}, {3, false, false}, {0, false, false},   // copy: exactly the copy keys
        {5, false, true}, {4, false, false}, {1, false, false},   // constrain: every key of the mask
        {7, false, true}, {0xFFFF, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys.isCopy(c.held), c.copy) << c.held;
        EXPECT_EQ(keys.wantsConstraint(c.held), c.constrained) << c.held;
        EXPECT_EQ(keys.isConstrained(c.held), c.constrained) << c.held;
    }
    // A later change of the settings reaches the next drag, not this one.
    ASSERT_TRUE(drag->setEntryBits(0, 8));
    EXPECT_TRUE(keys.isCopy(2));
    PRangeDragModifierKeys next;
    EXPECT_EQ(next.getCopyState(), 8u);
    GEditModifierPool::resetForTesting();
}

}} // namespace
} // namespace lumetra::testing
