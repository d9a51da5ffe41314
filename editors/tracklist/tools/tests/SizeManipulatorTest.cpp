// Sizing events by an edge with the mouse in the project window: the live preview of the
// dragged edges (all of them up to the live limit, only the dragged one above it), the
// state put back on release, and the one undoable "Size Events" that the release sends.

#include <algorithm>
#include <memory>

#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GTool.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Lengths = std::vector<double>;

// Notes the lengths of the watched events at every drag step.
class LengthHook : public GManipulationHook {
public:
    LengthHook(std::shared_ptr<std::vector<Lengths>> seen, std::vector<MEvent*> events)
        : seen_(std::move(seen)), events_(std::move(events))
    {
    }
    CmObject* clone() const override { return new LengthHook(*this); }
    void onStep(GManipulator* manipulator, const UPoint&) override
    {
        if (manipulator->getState() != GManipulator::kDragging)
            return;
        Lengths now;
        for (MEvent* e : events_)
            now.push_back(e->getLength());
        seen_->push_back(now);
        if (!events_.empty())
            priorities.push_back(events_.front()->getPriority());
    }

    static inline std::vector<int32_t> priorities;

private:
    std::shared_ptr<std::vector<Lengths>> seen_;
    std::vector<MEvent*> events_;
};

// A press on an event drags its end edge and those of the selection.
class SizeTool : public GTool {
public:
    CmObject* clone() const override { return new SizeTool(*this); }
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override
    {
        auto* event = dynamic_cast<MEvent*>(viewer->getObjectAt(where));
        URect rect;
        if (!event || !viewer->getObjectRect(event, rect))
            return nullptr;
        auto* made = new PSizeEventManipulator(viewer, where, flags, rect, URect(), event, true);
        made->addHook(new LengthHook(seen, watched));
        made->setOffset(UPoint(rect.right - where.x, 0));
        last = made;
        return made;
    }
    uint32_t flags = GSizeManipulator::kRightEdge | GSizeManipulator::kSizeSelection;
    std::shared_ptr<std::vector<Lengths>> seen = std::make_shared<std::vector<Lengths>>();
    std::vector<MEvent*> watched;
    PSizeEventManipulator* last = nullptr; // not retained
};

class SizeManipulatorTest : public EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        addRowsAndSelection(3);
        editor->getSnapValue()->setValue(3); // whole seconds
        tool = useTool<SizeTool>();
        pps = pixelOf(1.0) - pixelOf(0.0);
    }
    // count selected events of 1 s, the first at 1 s on row 0, the rest 2 s apart in turn.
    std::vector<MEvent*> selectEvents(int32_t count)
    {
        std::vector<MEvent*> events;
        for (int32_t i = 0; i < count; ++i) {
            MEvent* e = addEvent(tracks[size_t(i % 3)], 1.0 + 2.0 * (i / 3), 1.0);
            selection->add(e);
            events.push_back(e);
        }
        tool->watched = events;
        rebuild();
        run();
        return events;
    }
    int32_t shownX(double seconds) const
    {
        URect visible;
        view->getVisibleRect(visible);
        return pixelOf(seconds) - visible.left;
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }
    SizeTool* tool = nullptr;
    int32_t pps = 0;
};

TEST_F(SizeManipulatorTest, TwentyEventsPreviewAllAndTwentyOneOnlyTheDraggedOne)
{
    ASSERT_GT(pps, 4);
    struct Case {
        int32_t count;
        bool all;
    };
    for (const Case& c : {Case{19, true}, Case{20, true}, Case{21, false}}) {
        SCOPED_TRACE(c.count);
        selection->removeAll();
        tool->seen->clear();
        std::vector<MEvent*> events = selectEvents(c.count);
        const int32_t x = shownX(1.5);
        // The end of the first event dragged from 2 s to 4 s.
        gesture(0, inRow(0, x), {inRow(0, x + pps), inRow(0, x + 2 * pps)});
        ASSERT_FALSE(tool->seen->empty());
        const Lengths& seen = tool->seen->back();
        EXPECT_DOUBLE_EQ(seen[0], 3.0);
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_DOUBLE_EQ(seen[i], c.all ? 3.0 : 1.0) << i;
        // The release sized every one of them as one edit, from the state before.
        for (MEvent* e : events)
            EXPECT_DOUBLE_EQ(e->getLength(), 3.0);
        ASSERT_EQ(undoCount(), 1);
        root->getActionProcessor()->undo();
        for (MEvent* e : events)
            EXPECT_DOUBLE_EQ(e->getLength(), 1.0);
        root->getActionProcessor()->undo(); // nothing left
        for (MEvent* e : events) {
            selection->remove(e);
            e->getParentNode()->removeEvent(e);
            e->release();
        }
    }
}

TEST_F(SizeManipulatorTest, WhileOverlapsAreDeletedThePreviewStaysOnTopAndShiftLowersIt)
{
    tracks[0]->operations.overlaps = true;
    std::vector<MEvent*> events = selectEvents(1);
    events[0]->setPriority(7);
    LengthHook::priorities.clear();
    const int32_t x = shownX(1.5);
    gesture(0, inRow(0, x), {inRow(0, x + pps), inRow(0, x + 2 * pps)});
    ASSERT_FALSE(LengthHook::priorities.empty());
    for (int32_t p : LengthHook::priorities)
        EXPECT_EQ(p, PSizeEventManipulator::kTopPriority);
    EXPECT_EQ(events[0]->getPriority(), 7); // back on release (the edit gives no new one)
    // Shift pressed during the drag lowers it to its own; released, it goes up again.
    root->getActionProcessor()->undo();
    LengthHook::priorities.clear();
    host.press(global(inRow(0, x)));
    host.moveTo(global(inRow(0, x + pps)), 40);
    host.keyDown(ui::kKeyShift);
    host.moveTo(global(inRow(0, x + 2 * pps)), 80);
    host.keyUp(ui::kKeyShift);
    host.moveTo(global(inRow(0, x + 3 * pps)), 120);
    host.hold(20).release();
    run();
    // The keys reach the loop ahead of the moves: some step saw shift held, the last not.
    const std::vector<int32_t>& seen = LengthHook::priorities;
    EXPECT_NE(std::find(seen.begin(), seen.end(), 7), seen.end());
    EXPECT_EQ(seen.back(), PSizeEventManipulator::kTopPriority);
    EXPECT_EQ(events[0]->getPriority(), 7);
}

TEST_F(SizeManipulatorTest, APressWithoutAMovePerformsNothingAndTheContainerKeepsItsState)
{
    std::vector<MEvent*> events = selectEvents(2);
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed);
        tracks[0]->setResizable(!fixed);
        const int32_t x = shownX(1.5);
        gesture(0, inRow(0, x));
        EXPECT_EQ(undoCount(), 0);
        EXPECT_EQ(tracks[0]->hasFlag(MEvent::kNotResizable), fixed);
        gesture(0, inRow(0, x), {inRow(0, x + pps)});
        EXPECT_EQ(tracks[0]->hasFlag(MEvent::kNotResizable), fixed);
        root->getActionProcessor()->undo();
    }
    EXPECT_EQ(events[0]->getLength(), 1.0);
}

TEST_F(SizeManipulatorTest, AnEdgeDraggedPastTheViewScrollsIt)
{
    selectEvents(1);
    URect before;
    view->getVisibleRect(before);
    const int32_t x = shownX(1.5);
    gesture(0, inRow(0, x), {inRow(0, before.getWidth() + 30), inRow(0, before.getWidth() + 40)});
    URect after;
    view->getVisibleRect(after);
    EXPECT_GT(after.left, before.left);
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(SizeManipulatorTest, TheTextShowsTheEdgeAndTheLength)
{
    std::vector<MEvent*> events = selectEvents(1); // 1 .. 2 s
    PSizeTextProvider endText(events[0], false);
    PSizeTextProvider startText(events[0], true);
    CmStr text;
    // Under the mouse at 4 s: the end there, 3 s long; the start there, 2 s before the end.
    ASSERT_TRUE(endText.getText(view, UPoint(pixelOf(4.0), rowTop(0) + 3), text));
    EXPECT_STREQ(text.text(), "4.000 (Length: 3.000)");
    ASSERT_TRUE(startText.getText(view, UPoint(pixelOf(0.0), rowTop(0) + 3), text));
    EXPECT_STREQ(text.text(), "0.000 (Length: 2.000)");
    // While the track is held the event's own edge and length.
    tracks[0]->setResizable(false);
    ASSERT_TRUE(endText.getText(view, UPoint(pixelOf(4.0), rowTop(0) + 3), text));
    EXPECT_STREQ(text.text(), "2.000 (Length: 1.000)");
    tracks[0]->setResizable(true);
    PSizeTextProvider none(nullptr, false);
    EXPECT_FALSE(none.getText(view, UPoint(), text));
}

}} // namespace
} // namespace lumetra::testing
