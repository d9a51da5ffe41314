// Drop position feedback over a viewer: the position from the grab offset and the axis
// locks, the outline kept inside the view, the copy sign and the label at their places,
// and a move that redraws only the union of the old and the new marks.
#include <gtest/gtest.h>

#include "framework/GSelection.h"
#include "framework/editors/EditorDrawing.h"
#include "framework/editors/GDropFeedback.h"
#include "framework/editors/GTool.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "ui/draw/UDrawPort.h"
#include "platform/ui/Drag.h"
#include "ui/windows/UDragPack.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Lines = std::vector<std::string>;

class DropFeedback : public EditorTest {
protected:
    DropFeedback()
    {
        dragged = viewer->addObject("dragged", URect(100, 100, 140, 120));
        viewer->getSelection()->add(dragged);
        drag = new UDragPack(viewer->getSelection(), viewer, GSelectTool::kDragFlags);
        drag->setStartPoint(screen(110, 105));
        // The viewer takes the drag, so that the engine's calls below reach it.
        viewer->dragFeedback = [](UDragPack*) { return new UDragFeedback; };
    }
    ~DropFeedback() override
    {
        if (entered)
            UDragPack::nativeTrackingHandler(ui::DragTrackingMessage::leaveWindow, nativeWindow(), *drag->getDrag());
        drag->release();
    }
    ui::Window* nativeWindow() const { return static_cast<ui::Window*>(window->getWindowRef()); }
    // The mouse over the viewer point as the drag engine reports it; the held keys decide
    // the axis lock inside the source.
    void over(int32_t x, int32_t y)
    {
        if (!entered)
            UDragPack::nativeTrackingHandler(ui::DragTrackingMessage::enterWindow, nativeWindow(), *drag->getDrag());
        entered = true;
        drag->trackOver(screen(x, y));
    }
    void hold(uint8_t key, bool down)
    {
        down ? host.keyDown(key) : host.keyUp(key);
        run();
    }
    // The engine's idle look at the keys over the target: Option copies.
    void copying(bool on)
    {
        if (!entered)
            over(110, 105);
        hold(ui::kKeyOption, on);
        UDragPack::nativeDrawingHandler(ui::DragDrawingMessage::idle, UPoint(), UPoint(), *drag->getDrag());
        ASSERT_EQ((drag->getFlags() & UDragPack::kCopyReported) != 0, on);
    }
    uint32_t locks() const { return drag->getFlags() & (UDragPack::kVertical | UDragPack::kHorizontal); }
    UPoint screen(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        viewer->localToGlobal(p);
        return p;
    }
    URect textBox(const char* text) const
    {
        UDrawPort port(viewer);
        port.setFont(feedbackFont(*viewer));
        URect box;
        port.getTextBounds(text, box);
        return box;
    }
    StubObject* dragged;
    UDragPack* drag;
    bool entered = false;
};

TEST_F(DropFeedback, ADragFromTheViewerKeepsItsGrabOffset)
{
    GDropFeedback feedback(viewer, drag);
    EXPECT_EQ(drag->getDragRect(), dragged->rect);
    EXPECT_EQ(describe(feedback.getGrabOffset()), "10,0") << "x from the outline, y through the snapping";
    EXPECT_EQ(describe(feedback.getExtent()), "0,5");
    UPoint at;
    feedback.computePosition(drag, screen(150, 160), at);
    EXPECT_EQ(describe(at), "140,160");
    // A viewer that places objects vertically keeps the grab offset in y as well.
    viewer->setViewerFlags(GView::kPlacesVertically);
    GDropFeedback vertical(viewer, drag);
    EXPECT_EQ(describe(vertical.getGrabOffset()), "10,5");
    vertical.computePosition(drag, screen(150, 160), at);
    EXPECT_EQ(describe(at), "140,155");
}

TEST_F(DropFeedback, TheAxisLocksKeepTheStartRowOrColumn)
{
    GDropFeedback feedback(viewer, drag);
    UPoint at;
    // Command held inside the source, farther across than down: the start row.
    hold(ui::kKeyCommand, true);
    over(110, 105);
    over(200, 106);
    ASSERT_EQ(locks(), UDragPack::kHorizontal);
    for (int32_t y : {0, 104, 105, 106, 280}) {
        feedback.computePosition(drag, screen(200, y), at);
        EXPECT_EQ(describe(at), "190,105") << y;
    }
    // Let go, then held again after moving farther down: the start column.
    hold(ui::kKeyCommand, false);
    over(111, 150);
    hold(ui::kKeyCommand, true);
    over(112, 150);
    ASSERT_EQ(locks(), UDragPack::kVertical);
    feedback.computePosition(drag, screen(260, 150), at);
    EXPECT_EQ(describe(at), "100,150");
}

TEST_F(DropFeedback, AnOutlineAboveTheViewStartsAtItsTop)
{
    GDropFeedback feedback(viewer, drag);
    feedback.move(drag, screen(150, 2));
    URect outline;
    feedback.drawOutline(drag, outline, false);
    EXPECT_EQ(outline, URect(140, 0, 180, 20)) << "the position 2 less the extent 5 is -3";
}

TEST_F(DropFeedback, TheCopySignAndTheLabelSitBesideTheMouse)
{
    viewer->dropText = "at";
    GDropFeedback feedback(viewer, drag);
    feedback.move(drag, screen(200, 150));
    EXPECT_TRUE(feedback.getSignRect().isEmpty()) << "not copying";
    const std::string text = "at " + describe(feedback.getPosition());
    EXPECT_EQ(feedback.getLabelText().text(), text);
    const URect box = textBox(text.c_str());
    EXPECT_EQ(feedback.getLabelRect(), URect(UPoint(205, 147 - box.getHeight()), box.getWidth() + 10, box.getHeight()));
    copying(true);
    feedback.move(drag, screen(200, 150));
    EXPECT_EQ(feedback.getSignRect(), URect(207, 165, 216, 174));
    viewer->dropText.clear();
    feedback.move(drag, screen(200, 150));
    EXPECT_TRUE(feedback.getLabelRect().isEmpty()) << "no text, no label";
}

TEST_F(DropFeedback, AOnePixelMoveRedrawsOnlyTheUnionOfTheOldAndNewMarks)
{
    GDropFeedback feedback(viewer, drag);
    copying(true);
    feedback.move(drag, screen(200, 150));
    const URect before = feedback.getDrawnArea();
    EXPECT_EQ(before, URect(190, 145, 230, 174)) << "the outline (190,145)-(230,165) and the sign below it";
    viewer->logDraws = true;
    log.clear();
    feedback.move(drag, screen(201, 150));
    URect expected = before;
    expected.join(feedback.getDrawnArea());
    EXPECT_EQ(viewer->lines("draw"), (Lines{"draw " + describe(expected)}));
    EXPECT_EQ(feedback.getDrawnArea(), URect(191, 145, 231, 174));
}

TEST_F(DropFeedback, AForeignDragTakesTheSizeTheViewerGives)
{
    auto* foreign = new UDragPack(nullptr, nullptr, GSelectTool::kDragFlags);
    struct Sized : StubViewer {
        using StubViewer::StubViewer;
        bool getObjectRect(CmObject*, URect& rect) override
        {
            rect = URect(0, 0, 64, 12);
            return true;
        }
    };
    Sized target(URect(0, 0, 200, 100), nullptr);
    GDropFeedback feedback(&target, foreign);
    EXPECT_EQ(describe(feedback.getExtent()), "64,12");
    foreign->release();
}

// Notes what the drag asks of it, with the drag's copy and lock state.
class RecordingFeedback : public UDragFeedback {
public:
    explicit RecordingFeedback(Lines* log) : log_(log) {}
    void show(UDragPack* drag, UView*) override { note("show", drag); }
    void hide(UDragPack*, UView*) override { log_->push_back("erase"); }
    void update(UDragPack* drag, UView*, const UPoint&) override { note("move", drag); }

private:
    void note(const char* what, UDragPack* drag)
    {
        const uint32_t f = drag->getFlags();
        std::string line = what;
        if (f & UDragPack::kCopyReported)
            line += " copy";
        if (f & UDragPack::kVertical)
            line += " x";
        if (f & UDragPack::kHorizontal)
            line += " y";
        if (log_->empty() || log_->back() != line)
            log_->push_back(line);
    }
    Lines* log_;
};

TEST_F(DropFeedback, TrackingFollowsTheCopyAndConstraintModifiersAndErasesAtTheEnd)
{
    Lines seen;
    viewer->dragFeedback = [&seen](UDragPack*) { return new RecordingFeedback(&seen); };
    drag->setPolicy(new GDragModifierTest(2, 3, 4));
    host.press(global(110, 105));
    run();
    host.moveTo(global(130, 105), 20).hold(20).keyDown(ui::kKeyOption).hold(30).keyUp(ui::kKeyOption).hold(20);
    host.keyDown(ui::kKeyCommand).hold(20).moveTo(global(180, 120), 20).hold(20);
    host.keyUp(ui::kKeyCommand).hold(20).moveTo(global(185, 190), 20).hold(20);
    host.keyDown(ui::kKeyCommand).hold(20).moveTo(global(190, 200), 20).hold(20);
    host.keyUp(ui::kKeyCommand).hold(20).moveTo(global(191, 200)).hold(20).release();
    EXPECT_EQ(drag->track(), 0) << "the viewer took the drop";
    // Moved farther across than down: the start row; let go, then held again after moving
    // farther down: the start column. The lock lasts while the keys are held.
    EXPECT_EQ(seen, (Lines{"show", "move", "move copy", "move", "move y", "move", "move x", "move", "erase"}));
    EXPECT_EQ(drag->getFlags() & UDragPack::kFeedbackShown, 0u);
}

TEST_F(DropFeedback, ErasingInvalidatesWhenTheButtonIsUp)
{
    GDropFeedback feedback(viewer, drag);
    feedback.move(drag, screen(200, 150));
    ASSERT_FALSE(feedback.getDrawnArea().isEmpty());
    window->validate();
    feedback.erase();
    EXPECT_TRUE(feedback.getDrawnArea().isEmpty());
    EXPECT_FALSE(window->getInvalidArea().isEmpty());
}

}} // namespace
} // namespace lumetra::testing
