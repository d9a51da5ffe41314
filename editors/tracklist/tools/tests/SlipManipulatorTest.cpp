// Slipping the content of events with the mouse in the project window: the offsets follow
// the pointer within each event's own limits, go back on release, and come again as one
// undoable "Slip Event".

#include "editors/eventframework/PSlipEventManipulator.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GTool.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Content of a fixed length: the offset runs from 0 to the clip length less the length.
class ClipEvent : public TestEvent {
public:
    ClipEvent(double start, double length, double clip) : TestEvent(start, length), clip_(clip) {}
    CmObject* clone() const override { return new ClipEvent(*this); }
    bool getValueLimits(const MContext&, double& minimum, double& maximum) override
    {
        minimum = 0.0;
        maximum = clip_ - getLength();
        return true;
    }

private:
    double clip_;
};

// A press on an event slips it.
class SlipTool : public GTool {
public:
    CmObject* clone() const override { return new SlipTool(*this); }
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override
    {
        auto* event = dynamic_cast<MEvent*>(viewer->getObjectAt(where));
        return event ? new PSlipEventManipulator(viewer, where, event) : nullptr;
    }
};

class SlipManipulatorTest : public EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        addRowsAndSelection(3);
        useTool<SlipTool>();
        pps = pixelOf(1.0) - pixelOf(0.0);
    }
    void slip(MEvent* event, int32_t row, int32_t dx)
    {
        const int32_t x = pixelOf(event->getStart() + event->getLength() / 2);
        gesture(0, inRow(row, x - shownLeft()), {inRow(row, x + dx / 2 - shownLeft()), inRow(row, x + dx - shownLeft())});
    }
    int32_t shownLeft() const
    {
        URect visible;
        view->getVisibleRect(visible);
        return visible.left;
    }
    ClipEvent* addClip(MTrackEvent* track, double start, double length, double clip)
    {
        auto* event = new ClipEvent(start, length, clip);
        track->getNode()->addEvent(event);
        return event;
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }
    int32_t pps = 0;
};

TEST_F(SlipManipulatorTest, TheSelectionSlipsEachWithinItsOwnLimitsAsOneUndoStep)
{
    auto* main = addClip(tracks[0], 10.0, 2.0, 10.0); // offset 0 .. 8
    main->setOffset(1.0);
    auto* tight = addClip(tracks[1], 10.0, 2.0, 3.5); // offset 0 .. 1.5
    auto* pinned = addClip(tracks[2], 10.0, 2.0, 10.0);
    pinned->setFlag(MEvent::kPositionLocked, true);
    for (MEvent* e : {static_cast<MEvent*>(main), static_cast<MEvent*>(tight), static_cast<MEvent*>(pinned)})
        selection->add(e);
    main->setPriority(3);
    rebuild();
    run();
    // Dragging 3 s to the left pulls later content in: the offsets grow by 3 s.
    slip(main, 0, -3 * pps);
    EXPECT_DOUBLE_EQ(main->getOffset(), 4.0);
    EXPECT_DOUBLE_EQ(tight->getOffset(), 1.5); // held at its highest
    EXPECT_EQ(pinned->getOffset(), 0.0);
    EXPECT_EQ(main->getPriority(), 3); // raised only during the drag
    ASSERT_EQ(undoCount(), 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Slip Event");
    root->getActionProcessor()->undo();
    EXPECT_DOUBLE_EQ(main->getOffset(), 1.0);
    EXPECT_EQ(tight->getOffset(), 0.0);
    // To the right the offsets stop at 0.
    slip(main, 0, 5 * pps);
    EXPECT_EQ(main->getOffset(), 0.0);
    EXPECT_EQ(tight->getOffset(), 0.0);
}

TEST_F(SlipManipulatorTest, ASlipBackToItsStartPerformsNothing)
{
    auto* event = addClip(tracks[0], 10.0, 2.0, 10.0);
    event->setOffset(2.0);
    rebuild();
    run();
    const int32_t x = pixelOf(11.0) - shownLeft();
    gesture(0, inRow(0, x), {inRow(0, x - 2 * pps), inRow(0, x)});
    EXPECT_EQ(event->getOffset(), 2.0);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(SlipManipulatorTest, NoRoomMeansNoSlipAndTheContainerKeepsItsState)
{
    auto* full = addClip(tracks[0], 10.0, 2.0, 2.0); // offset 0 .. 0
    auto* free = addClip(tracks[1], 10.0, 2.0, 10.0);
    rebuild();
    run();
    slip(full, 0, -2 * pps);
    EXPECT_EQ(full->getOffset(), 0.0);
    EXPECT_EQ(undoCount(), 0);
    // A track that was not resizable before the drag still is not after it; one that was
    // is again.
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed);
        tracks[1]->setResizable(!fixed);
        slip(free, 1, -pps);
        EXPECT_EQ(tracks[1]->hasFlag(MEvent::kNotResizable), fixed);
    }
    EXPECT_DOUBLE_EQ(free->getOffset(), 2.0);
    EXPECT_GE(undoCount(), 1); // slips of one event in a row may merge into one step
}

TEST_F(SlipManipulatorTest, TheTextShowsTheOffset)
{
    auto* event = addClip(tracks[0], 10.0, 2.0, 10.0);
    event->setOffset(2.5);
    rebuild();
    auto* slip = new PSlipEventManipulator(view, UPoint(), event);
    EXPECT_EQ(slip->countHooks(), 1);
    slip->release();
    POffsetTextProvider text(event);
    CmStr shown;
    ASSERT_TRUE(text.getText(view, UPoint(), shown));
    EXPECT_STREQ(shown.text(), "2.500");
    POffsetTextProvider none(nullptr);
    EXPECT_FALSE(none.getText(view, UPoint(), shown));
}

}} // namespace
} // namespace lumetra::testing
