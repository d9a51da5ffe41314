// The scrub tool: made by name, describes itself, makes no manipulator, and shows the
// system cursor 1022 where the skin has no "curScrub". The speaker tool beside it: a view
// that does not play events treats its press like one without a tool.

#include "editors/tracklist/tools/PScrubTool.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/windows/UCursor.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows that two tools leave the track list untouched when pressed, dragged or clicked in it.
// SetUp puts one event on row 0, from 5 s to 10 s, and the gesture tests compare its start, length
// and selection, and the undo count, with that state. A direct mouseDown() call checks that no
// manipulator comes back, then the same press goes through the window as a real gesture.
class ScrubToolTest : public EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        addRowsAndSelection(2);
        event = addEvent(tracks[0], 5.0, 5.0);
        rebuild();
        run();
    }
    TestEvent* event = nullptr;
};

TEST_F(ScrubToolTest, ItIsMadeByNameAndDescribesItself)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PScrubTool");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("GTool"));
    auto* tool = static_cast<GTool*>(made);
    EXPECT_EQ(tool->getFlags(), PScrubTool::kToolFlag);
    EXPECT_STREQ(tool->getIdentifier(), "Scrub Tool");
    EXPECT_STREQ(tool->getTitle(), "Scrub");
    EXPECT_EQ(tool->getSelectionKinds(), 0);
    EXPECT_EQ(tool->getIcon(), nullptr); // no skin description
    UCursor* cursor = tool->getCursor(UPoint());
    UCursor* expected = UCursor::getCursor(PScrubTool::kFallbackCursor, nullptr);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor, expected);
    EXPECT_EQ(cursor->getResourceNumber(), 1022);
    // Both calls returned the same cursor, yet each gave a reference of its own, so both are
    // released.
    cursor->release();
    expected->release();
    made->release();
}

TEST_F(ScrubToolTest, APressOnAnEventOrEmptySpaceDoesNothing)
{
    auto* tool = useTool<PScrubTool>();
    EXPECT_EQ(tool->mouseDown(view, inRow(0, pixelOf(7.0))), nullptr);
    // Selected beforehand, so the test would notice a press that clears the selection. The speaker
    // test leaves the event unselected to notice the opposite.
    selection->add(event);
    gesture(0, inRow(0, pixelOf(7.0)), {inRow(1, pixelOf(12.0))});
    // Row 1 holds no event, so this click lands on empty space.
    gesture(0, inRow(1, 5));
    EXPECT_EQ(event->getStart(), 5.0);
    EXPECT_EQ(event->getLength(), 5.0);
    EXPECT_TRUE(selection->contains(event));
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
}

TEST_F(ScrubToolTest, ASpeakerPressWhereNothingPlaysChangesNothing)
{
    auto* tool = useTool<PSpeakerTool>();
    EXPECT_EQ(tool->getFlags(), PSpeakerTool::kToolFlag);
    // The flag has to survive cloning; the copy belongs to the test, which releases it.
    auto* copy = static_cast<GTool*>(tool->clone());
    EXPECT_EQ(copy->getFlags(), PSpeakerTool::kToolFlag);
    copy->release();
    EXPECT_EQ(tool->mouseDown(view, inRow(0, pixelOf(7.0))), nullptr);
    gesture(0, inRow(0, pixelOf(7.0)), {inRow(1, pixelOf(12.0))});
    gesture(0, inRow(1, 5));
    EXPECT_EQ(event->getStart(), 5.0);
    EXPECT_EQ(event->getLength(), 5.0);
    EXPECT_FALSE(selection->contains(event));
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
}

}} // namespace
} // namespace lumetra::testing
