// A closed folder's row in the track view list: the row made for the folder, its parts
// drawn as one lane per member track, the split and glue tools on a part, and the row's
// own drags and snapping.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/tracklist/rows/PFolderTrackView.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "editors/tracklist/tools/PGlueTool.h"
#include "editors/tracklist/tools/PSplitTool.h"
#include "foundation/misc/FComponentManager.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GSizeManipulator.h"
#include "model/MEditCandidateList.h"
#include "model/MFolderDataTrack.h"
#include "model/MFolderTrack.h"
#include "platform/ui/Events.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A size drag of a part that ended with its rectangle at `after`.
class EndedSizeDrag : public GSizeManipulator {
public:
    // The base class gets `before` for both of its rectangles and its top left corner as the grab
    // point, so the drag starts from an unmoved part.
    EndedSizeDrag(GViewer* view, MEvent* part, const URect& before, const URect& after)
        : GSizeManipulator(view, UPoint(before.left, before.top), 0, before, before, part)
    {
        // Setting the new size here puts the manipulator in the state it has after a finished
        // drag, so a test can hand it to sizeContents without sending any mouse events.
        setNewSize(after);
    }
};

// The song holds one folder, "Drums", with three member tracks. A test first adds events to the
// members, then calls closeFolder to get the row, and works on that row through part, click and
// the folder image. Times are in seconds; addEvent takes a start and a length, while spansOf gives
// starts and ends, so an event added with 1.0, 8.0 reads back as 1.0, 9.0.
class FolderTrackViewTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the editor, root and context used below belong to
        // it.
        TrackViewListTest::SetUp();
        // The program runs the start-up hooks; the tests run this one themselves.
        static const bool registered = PFolderTrackView::registerFolderTrackComponents();
        // The static is filled on the first SetUp of the process, so the hook runs once however
        // many tests follow, and later set-ups check the stored answer.
        ASSERT_TRUE(registered);
        // With a snap value of 0 the tests expect a click or drag to land on the time of its
        // pixel, which clickTime works out, and not on a grid position.
        editor->getSnapValue()->setValue(0);
        folder = new MFolderTrack(root, "Drums");
        root->getNode()->addEvent(folder);
        for (const char* name : {"Kick", "Snare", "Hats"}) {
            auto* member = new TestTrack(name);
            // The order of adding is the order of the lanes: members[0] is drawn in the top lane,
            // members[1] in the middle one and members[2] in the lowest.
            folder->getMemberList()->addEvent(member);
            members.push_back(member);
        }
        folder->addNodeUser(nullptr);
    }
    // The folder closed with its events in place: its row shows the lane.
    PFolderTrackView* closeFolder()
    {
        // The expanded state is cleared both through the setter and in the track flags before the
        // list is rebuilt, since the rebuild makes the row from the state it finds. Events have to
        // be in the member tracks by then.
        folder->setExpanded(false);
        folder->setTrackFlags(folder->getTrackFlags() & ~MFolderTrack::kExpanded);
        rebuild();
        run();
        // Null comes back when the list has no rows or its first row is not a folder row, so
        // callers check the result with ASSERT_NE before using it.
        return view->countTrackViews() > 0 ? dynamic_cast<PFolderTrackView*>(view->getTrackView(0)) : nullptr;
    }
    MFolderDataTrack* laneOf(PFolderTrackView* row) const { return row->currentLane(); }
    MFolderDataEvent* part(PFolderTrackView* row, int32_t index) const
    {
        // The cast is unchecked and the index goes straight to the node. The row must have a lane
        // and the lane must hold a part at that index.
        return static_cast<MFolderDataEvent*>(laneOf(row)->getNode()->getEvent(index));
    }
    // A time taken to a pixel and back is seldom the same number. Tests compare edited events with
    // this result, since a tool or a drag sees the pixel and not the time the test had in mind.
    double clickTime(double t) const
    {
        TTime time(gSecondsDomain, 0.0);
        scale->pixelToTime(pixelOf(t), time);
        return time.convertInto(gSecondsDomain);
    }
    // A click of the tool on the row at t; true when a manipulator came back.
    bool click(PFolderTrackView* row, GTool* tool, double t, bool* answer = nullptr)
    {
        // Height 10 lies within the top lane of the row, but the tools act on the whole part, so
        // the tests expect events in the other lanes to change as well.
        GManipulator* manipulator = row->getEventImage()->findManipulator(tool, UPoint(pixelOf(t), 10));
        if (!manipulator)
            return false;
        // Split and glue do their work in apply of a null manipulator, so the answer is true when
        // the tool returned that kind and its apply succeeded. When no manipulator came back the
        // answer keeps its old value, which is why tests assert the return value of click first.
        if (answer)
            *answer = manipulator->isA("GNullManipulator") && manipulator->apply();
        // The manipulator returned by findManipulator is the caller's to release, after apply has
        // run.
        manipulator->release();
        return true;
    }
    void undo() { root->getActionProcessor()->undo(); }

    MFolderTrack* folder = nullptr;
    std::vector<TestTrack*> members;
};

TEST_F(FolderTrackViewTest, AClosedFolderGetsAFolderRowAndOtherTracksDoNot)
{
    addEvent(members[0], 1.0, 4.0);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->hasViewerFlag(MTimeView::kOverlapMode));
    EXPECT_TRUE(row->getEventImage()->isA("MFolderDataImage"));
    ASSERT_NE(laneOf(row), nullptr);
    EXPECT_EQ(laneOf(row)->getFolderTrack(), folder);
    // The factory takes folders in edit contexts only.
    EXPECT_EQ(PFolderTrackView::create(members[0], context), nullptr);
    // The folder itself is right here, but a track stands where the edit context should be, so the
    // factory has to check its second argument too.
    EXPECT_EQ(PFolderTrackView::create(folder, members[0]), nullptr);
    EXPECT_EQ(PFolderTrackView::create(nullptr, context), nullptr);
}

TEST_F(FolderTrackViewTest, AFolderRowsCloneDrawsThroughAFolderImageOfItsOwn)
{
    addEvent(members[0], 1.0, 4.0);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    auto* copy = dynamic_cast<PFolderTrackView*>(row->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PFolderTrackView");
    // A count of 1 means that the test holds the sole reference, so the release below ends the
    // copy's life.
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_TRUE(copy->hasViewerFlag(MTimeView::kOverlapMode));
    ASSERT_NE(copy->getEventImage(), nullptr);
    EXPECT_TRUE(copy->getEventImage()->isA("MFolderDataImage"));
    EXPECT_NE(copy->getEventImage(), row->getEventImage());
    // Entry and lane are shared with the original row, while the image is separate. A shared image
    // would tie the drawing of both rows to one object.
    EXPECT_EQ(copy->getEntry(), row->getEntry());
    EXPECT_EQ(copy->currentLane(), row->currentLane());
    copy->release();
    // Asked again after the copy is gone, this shows that the copy did not take the original row's
    // image with it.
    EXPECT_TRUE(row->getEventImage()->isA("MFolderDataImage"));
}

TEST_F(FolderTrackViewTest, ThreeTracksDrawThreeLanesOnePixelIn)
{
    addEvent(members[0], 1.0, 4.0);
    addEvent(members[1], 2.0, 2.0);
    addEvent(members[2], 3.0, 1.0);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    // The events span 1 to 5, 2 to 4 and 3 to 4. They overlap, so the lane holds them as one part
    // that runs from 1 to 5.
    ASSERT_EQ(laneOf(row)->getNode()->getEventCount(), 1);
    MFolderDataEvent* p = part(row, 0);
    auto* image = static_cast<MFolderDataImage*>(row->getEventImage());
    // The recording device keeps each drawing call as text. The lambda keeps the frameRect calls
    // alone, one for each inner event, so other drawing in the part does not affect the counts.
    const auto frames = [&](const URect& rect) {
        RecordingDevice device;
        image->drawContent(p, row->currentContext(), device, rect, rect, rect);
        std::vector<std::string> boxes;
        for (const std::string& call : device.calls)
            if (call.rfind("frameRect", 0) == 0)
                boxes.push_back(call);
        return boxes;
    };
    // 31 pixels: lanes of 10.33; the second lane's box from 11 to 19.
    const std::vector<std::string> drawn = frames(URect(0, 0, 400, 31));
    // The lanes start at 0, 10.33 and 20.67. One pixel further in and cut to whole pixels, the
    // tops are 1, 11 and 21. A lane less two pixels is 8.33 high, cut to 8, which gives the
    // bottoms 9, 19 and 29.
    ASSERT_EQ(drawn.size(), 3u);
    const auto box = [&](double s, double e, int32_t top, int32_t bottom) {
        return "frameRect " + describe(URect(pixelOf(s), top, pixelOf(e), bottom));
    };
    EXPECT_EQ(drawn[0], box(1.0, 5.0, 1, 9));
    EXPECT_EQ(drawn[1], box(2.0, 4.0, 11, 19));
    EXPECT_EQ(drawn[2], box(3.0, 4.0, 21, 29));
    // Wider and taller than 4 only.
    struct Case {
        URect rect;
        size_t boxes;
    } cases[] = {
        {URect(0, 0, 4, 31), 0}, {URect(0, 0, 5, 31), 3}, {URect(0, 0, 3, 31), 0},
        {URect(0, 0, 400, 4), 0}, {URect(0, 0, 400, 5), 3}, {URect(0, 0, 400, 3), 0},
    };
    // The limit is on the whole rectangle and not on a lane. At a height of 5 each of the three
    // lanes has just 1.67 pixels, and three boxes are still expected; at 4 there are none.
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.rect).size(), c.boxes) << describe(c.rect);
    // The first drawing noted the part's start.
    double noted = -1.0;
    // The noted start is 1.0, the start of the earliest inner event. The drawing of a dragged part
    // measures its shift from this value.
    EXPECT_TRUE(p->getAttributes().getDouble(MFolderDataImage::kDrawnStartId, noted));
    EXPECT_EQ(noted, 1.0);
}

TEST_F(FolderTrackViewTest, AMovedPartDrawsItsContentsAtTheMovedPlaceOnlyWhileDragged)
{
    addEvent(members[1], 2.0, 2.0);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    MFolderDataEvent* p = part(row, 0);
    auto* image = static_cast<MFolderDataImage*>(row->getEventImage());
    const URect rect(0, 0, 400, 31);
    // Gives the first box drawn, or an empty string when there is none. One inner event is enough
    // here, as it makes one box.
    const auto frame = [&] {
        RecordingDevice device;
        image->drawContent(p, row->currentContext(), device, rect, rect, rect);
        for (const std::string& call : device.calls)
            if (call.rfind("frameRect", 0) == 0)
                return call;
        return std::string();
    };
    // This call is made for its side effect. Without a drawing before the move there would be no
    // noted start to compare the new one with.
    frame(); // notes 'Strt' = 2
    // Setting the start moves the part alone; the Snare event inside stays at 2 to 4. The box is
    // therefore expected at its old place until the row is marked as being dragged.
    p->setStart(12.0);
    EXPECT_EQ(frame(), "frameRect " + describe(URect(pixelOf(2.0), 11, pixelOf(4.0), 19)));
    row->setViewerFlag(MFolderDataImage::kDraggedDrawing, true);
    // The part started at 2 when first drawn and is now at 12, so the contents are shifted by 10
    // and the box of 2 to 4 appears at 12 to 14. It stays in the middle lane, from 11 to 19,
    // although the other two tracks are empty.
    EXPECT_EQ(frame(), "frameRect " + describe(URect(pixelOf(12.0), 11, pixelOf(14.0), 19)));
    row->setViewerFlag(MFolderDataImage::kDraggedDrawing, false);
}

TEST_F(FolderTrackViewTest, TheSplitToolSplitsOnlyTheInnerEventsAcrossTheClick)
{
    addEvent(members[0], 1.0, 8.0);  // across 5
    addEvent(members[1], 1.0, 3.0);  // ends before 5
    addEvent(members[2], 2.0, 7.0);  // across 5
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    // The expected split point is taken from the pixel, so both halves can be compared exactly.
    const double t = clickTime(5.0);
    PSplitTool tool(row);
    bool answer = false;
    ASSERT_TRUE(click(row, &tool, 5.0, &answer));
    EXPECT_TRUE(answer);
    // The two halves share the time t without a gap: 1 to 9 becomes 1 to t and t to 9. Snare ends
    // at 4, before the click, and keeps its one event.
    EXPECT_EQ(spansOf(members[0]), (Spans{{1.0, t}, {t, 9.0}}));
    EXPECT_EQ(spansOf(members[1]), (Spans{{1.0, 4.0}}));
    EXPECT_EQ(spansOf(members[2]), (Spans{{2.0, t}, {t, 9.0}}));
    // Two tracks were split, yet there is one undo action, so a single undo joins both again.
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 1);
    undo();
    EXPECT_EQ(spansOf(members[0]), (Spans{{1.0, 9.0}}));
    EXPECT_EQ(spansOf(members[2]), (Spans{{2.0, 9.0}}));
}

TEST_F(FolderTrackViewTest, GluingJoinsEachTracksLastEventWithTheNextPartsFirst)
{
    // Part A 1 .. 6 on two tracks; the next part starts at 10.
    addEvent<GlueEvent>(members[0], 1.0, 2.0);
    addEvent<GlueEvent>(members[0], 3.0, 3.0); // A's last on Kick
    addEvent<GlueEvent>(members[1], 1.0, 4.0); // A's last on Snare
    addEvent<GlueEvent>(members[0], 10.0, 2.0); // B's first on Kick
    addEvent<GlueEvent>(members[0], 13.0, 3.0);
    addEvent<GlueEvent>(members[2], 11.0, 5.0); // Hats: nothing of A to join
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    // The events of 1 to 6 form the first part, and those from 10 onwards come after a gap. Gluing
    // needs that following part, so the test stops here if the lane has fewer than two.
    ASSERT_GE(laneOf(row)->getNode()->getEventCount(), 2);
    PGlueTool tool(row);
    bool answer = false;
    // The click at 2 lies in the first part; what is joined to it is the part that follows.
    ASSERT_TRUE(click(row, &tool, 2.0, &answer));
    EXPECT_TRUE(answer);
    // On Kick the last event of the first part, 3 to 6, takes in the first event of the next, 10
    // to 12, and becomes 3 to 12. The gap is covered, and the outer events 1 to 3 and 13 to 16
    // stay as they were.
    EXPECT_EQ(spansOf(members[0]), (Spans{{1.0, 3.0}, {3.0, 12.0}, {13.0, 16.0}}));
    // Snare has an event in the first part but nothing in the next, and Hats has it the other way
    // round. Neither has a pair to join, so both stay unchanged.
    EXPECT_EQ(spansOf(members[1]), (Spans{{1.0, 5.0}}));
    EXPECT_EQ(spansOf(members[2]), (Spans{{11.0, 16.0}}));
    undo();
    EXPECT_EQ(spansOf(members[0]), (Spans{{1.0, 3.0}, {3.0, 6.0}, {10.0, 12.0}, {13.0, 16.0}}));
}

TEST_F(FolderTrackViewTest, ARightEdgeDraggedPastAnInnerEventsEndLimitRemovesIt)
{
    addEvent(members[0], 1.0, 8.0); // 1 .. 9, the part's last end
    addEvent(members[1], 1.0, 2.0); // 1 .. 3
    addEvent(members[2], 2.0, 6.0); // 2 .. 8
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    MFolderDataEvent* p = part(row, 0);
    auto* image = static_cast<MFolderDataImage*>(row->getEventImage());
    const URect before(pixelOf(1.0), 2, pixelOf(9.0), 23);
    URect after = before;
    after.right = pixelOf(2.0); // seven seconds to the left
    // Kick ends at 9 and the edge is moved to 2, so its new end is the very time of the pixel the
    // edge was dragged to.
    const double end = clickTime(2.0);
    EndedSizeDrag drag(row, p, before, after);
    EXPECT_TRUE(image->sizeContents(&drag));
    // Each track's last event moves its end by as much: Kick to 2, Snare and Hats would
    // end before they start and go.
    EXPECT_EQ(spansOf(members[0]), (Spans{{1.0, end}}));
    // The edge moves by 2 - 9 = -7 seconds. Snare would end at 3 - 7 = -4, before its start at 1,
    // and Hats at 8 - 7 = 1, before its start at 2.
    EXPECT_EQ(spansOf(members[1]), Spans{});
    EXPECT_EQ(spansOf(members[2]), Spans{});
    // Sizing one event and removing two others make one action together, so one undo also brings
    // the removed events back.
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 1);
    undo();
    EXPECT_EQ(spansOf(members[1]), (Spans{{1.0, 3.0}}));
}

TEST_F(FolderTrackViewTest, SizingALeftEdgeSkipsSizeLockedEventsAndStretchingSizesNothing)
{
    addEvent(members[0], 1.0, 8.0);
    MEvent* locked = addEvent(members[1], 1.0, 8.0);
    // The lock is set on the inner event and not on the part or the folder, so it holds back that
    // event alone while its neighbour is sized.
    locked->setFlag(MEvent::kSizeLocked, true);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    MFolderDataEvent* p = part(row, 0);
    auto* image = static_cast<MFolderDataImage*>(row->getEventImage());
    const URect before(pixelOf(1.0), 2, pixelOf(9.0), 23);
    URect after = before;
    after.left = pixelOf(3.0);
    const double start = clickTime(3.0);
    // Stretching (option 2) leaves the contents alone; an unmoved edge does nothing.
    view->setSelectToolOption(2);
    EndedSizeDrag stretched(row, p, before, after);
    // True here does not mean that something changed. The count of undo actions shows that the
    // contents were left alone.
    EXPECT_TRUE(image->sizeContents(&stretched));
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
    EndedSizeDrag unmoved(row, p, before, before);
    view->setSelectToolOption(0);
    EXPECT_TRUE(image->sizeContents(&unmoved));
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
    EndedSizeDrag sized(row, p, before, after);
    EXPECT_TRUE(image->sizeContents(&sized));
    // The left edge goes from 1 to 3, so the start of Kick follows it while its end stays at 9.
    // The locked Snare event keeps both of its ends.
    EXPECT_EQ(spansOf(members[0]), (Spans{{start, 9.0}}));
    EXPECT_EQ(spansOf(members[1]), (Spans{{1.0, 9.0}}));
    // Any other drag builds nothing of its own.
    GNullManipulator other(true);
    EXPECT_TRUE(image->sizeContents(&other));
}

TEST_F(FolderTrackViewTest, ALockedFolderEditsNothing)
{
    addEvent(members[0], 1.0, 8.0);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    // The folder is locked after its row was made, so the lock has to be looked up when the tool
    // acts and not when the row is built.
    folder->setFlag(MEvent::kOtherLocked, true);
    PSplitTool tool(row);
    // Starting from true makes the check below mean something: a false can only have come from the
    // click.
    bool answer = true;
    // A locked folder still gives back a manipulator for the click. The refusal shows in the
    // answer.
    ASSERT_TRUE(click(row, &tool, 5.0, &answer));
    EXPECT_FALSE(answer);
    EXPECT_EQ(spansOf(members[0]), (Spans{{1.0, 9.0}}));
}

TEST_F(FolderTrackViewTest, StretchSizingKeepsTheSelectToolsPlainCursorOverParts)
{
    addEvent(members[0], 1.0, 8.0);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    auto* select = new GSelectTool();
    view->setTool(select);
    MEventImage* image = row->getEventImage();
    const UPoint over(pixelOf(4.0), 10);
    struct Case {
        int32_t option;
        int32_t stateBefore;
        bool answer;
        int32_t stateAfter;
    } cases[] = {
        {2, 1, true, 0}, // reset to the plain cursor
        {2, 0, true, 0}, // already plain: still handled
        {0, 1, false, 1}, // normal sizing: the image's own cursor, the state left alone
        {1, 1, false, 1},
    };
    for (const Case& c : cases) {
        // The trace number holds both inputs: option 2 with state 1 reads as 21.
        SCOPED_TRACE(c.option * 10 + c.stateBefore);
        view->setSelectToolOption(c.option);
        // The state is set anew for each case, because the case before may have left a different
        // one in the shared tool.
        select->setCursorState(c.stateBefore);
        EXPECT_EQ(image->updateCursor(over), c.answer);
        EXPECT_EQ(select->getCursorState(), c.stateAfter);
    }
    view->setSelectToolOption(0);
    view->setTool(nullptr);
}

TEST_F(FolderTrackViewTest, OnlyItsOwnDragsAreTakenAndPointsSnapToTheTop)
{
    addEvent(members[0], 1.0, 8.0);
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    // The two packs differ in their source view alone: one names the row itself, the other the
    // list around it.
    auto* own = new UDragPack(nullptr, row, 0);
    auto* foreign = new UDragPack(nullptr, view, 0);
    EXPECT_TRUE(row->canAcceptDrop(UPoint(10, 10), own));
    EXPECT_FALSE(row->canAcceptDrop(UPoint(10, 10), foreign));
    EXPECT_FALSE(row->canAcceptDrop(UPoint(10, 10), nullptr));
    own->release();
    foreign->release();
    UPoint point(pixelOf(3.0), 17);
    row->snapPoint(point, nullptr);
    // The height 17 becomes 0, the top of the row, while the horizontal place is kept, as the snap
    // value is 0.
    EXPECT_EQ(point.y, 0);
    EXPECT_EQ(point.x, pixelOf(3.0));
}

// A folder part dragged in the list from t to another time, dropped through the list.
class FolderPartDropTest : public FolderTrackViewTest {
protected:
    // The keys are let go here and not just in the tests, because a test may end, or stop at a
    // failed assertion, with a modifier still down. The packs are released while the fixture they
    // were made from still exists.
    void TearDown() override
    {
        host.keyUp(ui::kKeyOption);
        host.keyUp(ui::kKeyShift);
        for (UDragPack* pack : packs)
            pack->release();
        FolderTrackViewTest::TearDown();
    }
    PFolderTrackView* closedWithPartSelected()
    {
        PFolderTrackView* row = closeFolder();
        if (!row)
            return nullptr;
        // The selection is made after the folder is closed, since the part to select belongs to
        // the row's lane and is not there earlier.
        selection = new PTrackListSelection(view, root);
        view->setSelection(selection);
        selection->add(part(row, 0));
        return row;
    }
    // Without a source the drag comes from the list, and without a grabbed object it holds the
    // row's first part, which is the case a row accepts. The other arguments let a test break one
    // of these conditions. The pack is kept in `packs` and released in TearDown, so callers do not
    // release it.
    UDragPack* partDrag(PFolderTrackView* row, double from, UView* source = nullptr, CmObject* grabbed = nullptr)
    {
        auto* pack = new UDragPack(view->getSelection(), source ? source : view, 0);
        UPoint global(pixelOf(from), view->rowTop(0) + 5);
        // The pack keeps its start in global coordinates, while pixelOf and rowTop count within
        // the list, so the point is converted before it is stored.
        view->localToGlobal(global);
        pack->setStartPoint(global);
        pack->setGrabbedObject(grabbed ? grabbed : part(row, 0));
        packs.push_back(pack);
        return pack;
    }
    int32_t dropAt(PFolderTrackView* row, UDragPack* pack, double to)
    {
        // dropPart takes a point within the row, hence the row's left edge is subtracted. The
        // tests expect 0 when nothing was dropped, 1 for a move and 2 for a copy.
        return row->dropPart(UPoint(pixelOf(to) - row->getFrame().left, 5), pack);
    }
    std::string lastAction() const
    {
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    std::vector<UDragPack*> packs;
};

TEST_F(FolderPartDropTest, AMovedPartMovesItsContentsAndACopyKeepsThemAbove)
{
    MEvent* kick = addEvent(members[0], 2.0, 2.0);
    MEvent* snare = addEvent(members[1], 2.5, 1.0);
    PFolderTrackView* row = closedWithPartSelected();
    ASSERT_NE(row, nullptr);
    // Through the list: a folder part goes to the row under the point.
    UDragPack* move = partDrag(row, 2.0);
    // The part is taken at 2 and dropped at 5, so each inner event moves by 3: Kick from 2 to 5
    // and Snare from 2.5 to 5.5. Their distance of half a second stays.
    EXPECT_TRUE(view->onDrop(UPoint(pixelOf(5.0), view->rowTop(0) + 5), move));
    EXPECT_EQ(lastAction(), "Move Events");
    EXPECT_EQ(spansOf(members[0]), (Spans{{5.0, 7.0}}));
    EXPECT_EQ(spansOf(members[1]), (Spans{{5.5, 6.5}}));
    root->getActionProcessor()->undo();
    EXPECT_EQ(spansOf(members[0]), (Spans{{2.0, 4.0}}));

    // The copy modifier copies, the copies keep their order and lie above the tracks.
    rebuild();
    run();
    // After the rebuild the row and its part are fetched again and the selection is filled afresh,
    // so that nothing from before the rebuild is used in the second drag.
    row = dynamic_cast<PFolderTrackView*>(view->getTrackView(0));
    ASSERT_NE(row, nullptr);
    selection->removeAll();
    selection->add(part(row, 0));
    host.keyDown(ui::kKeyOption);
    EXPECT_EQ(dropAt(row, partDrag(row, 2.0), 12.0), 2);
    host.keyUp(ui::kKeyOption);
    EXPECT_EQ(lastAction(), "Copy");
    EXPECT_EQ(spansOf(members[0]), (Spans{{2.0, 4.0}, {12.0, 14.0}}));
    EXPECT_EQ(spansOf(members[1]), (Spans{{2.5, 3.5}, {12.5, 13.5}}));
    for (MEvent* copy : eventsOf(members[0])) {
        if (copy != kick) {
            // A higher priority lies further up, so the copy has to come out above the event it
            // was made from.
            EXPECT_GT(copy->getPriority(), kick->getPriority());
        }
    }
    (void)snare;
}

TEST_F(FolderPartDropTest, ContentsDroppedBeforeZeroStartAtZero)
{
    addEvent(members[0], 2.0, 2.0);
    addEvent(members[2], 3.0, 1.0);
    PFolderTrackView* row = closedWithPartSelected();
    ASSERT_NE(row, nullptr);
    struct Case {
        double to;
        Spans kick;
        Spans hats;
    } cases[] = {
        {1.0, {{1.0, 3.0}}, {{2.0, 3.0}}}, // one second left: inside
        {0.0, {{0.0, 2.0}}, {{1.0, 2.0}}}, // exactly to zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(dropAt(row, partDrag(row, 2.0), c.to), 1);
        EXPECT_EQ(spansOf(members[0]), c.kick);
        EXPECT_EQ(spansOf(members[2]), c.hats);
        // Each case starts from the events at 2 and 3 again, so the move has to be undone before
        // the next drop.
        root->getActionProcessor()->undo();
    }
    // A copy dragged from 3 s to the start of the view: the earliest content lands at
    // zero, the rest keeps its distance.
    host.keyDown(ui::kKeyOption);
    // Going from 3 to 0 asks for a shift of -3, which would put Kick at -1. The shift is cut to -2
    // for all contents: Kick's copy starts at 0 and that of Hats at 3 - 2 = 1. The originals stay
    // in place.
    EXPECT_EQ(dropAt(row, partDrag(row, 3.0), 0.0), 2);
    EXPECT_EQ(spansOf(members[0]), (Spans{{0.0, 2.0}, {2.0, 4.0}}));
    EXPECT_EQ(spansOf(members[2]), (Spans{{1.0, 2.0}, {3.0, 4.0}}));
}

TEST_F(FolderPartDropTest, DropsThatAreNotAFolderPartsOwnChangeNothing)
{
    MEvent* kick = addEvent(members[0], 2.0, 2.0);
    PFolderTrackView* row = closedWithPartSelected();
    ASSERT_NE(row, nullptr);
    struct Case {
        const char* name;
        UView* source;
        // A null source or grabbed object stands for the default of partDrag, so each case names
        // just what differs from a drag that would be accepted.
        CmObject* grabbed;
        bool lock;
        double to;
    } cases[] = {
        {"started on the row, not the list", row, nullptr, false, 5.0},
        {"grabbed something else", nullptr, kick, false, 5.0},
        {"locked folder", nullptr, nullptr, true, 5.0},
        {"dropped where it started", nullptr, nullptr, false, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, so the lock of one does not reach the next.
        folder->setFlag(MEvent::kPositionLocked, c.lock);
        EXPECT_EQ(dropAt(row, partDrag(row, 2.0, c.source, c.grabbed), c.to), 0);
        EXPECT_EQ(spansOf(members[0]), (Spans{{2.0, 4.0}}));
    }
    folder->setFlag(MEvent::kPositionLocked, false);
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
    EXPECT_EQ(row->dropPart(UPoint(10, 5), nullptr), 0);
}
// Opens nothing: notes the events of the contexts it was given.
class RecordingEditors : public MEditorConstructor {
public:
    // The vector is borrowed and must outlive this object; the test clears the registry before its
    // vector goes away.
    explicit RecordingEditors(std::vector<MEvent*>* opened) : opened_(opened) {}
    bool acceptsEvent(MEvent* event) override { return event && event->isA("TestEvent"); }
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override
    {
        std::unique_ptr<CmIterator> it(contexts.newIterator());
        while (CmObject* object = it->next())
            opened_->push_back(static_cast<MContext*>(object)->getEvent());
        // One window is added for each call, so the number of windows tells how often openEditor
        // was called.
        windows.add(&window_);
        return true;
    }

private:
    std::vector<MEvent*>* opened_;
    CmObject window_;
};

TEST_F(FolderTrackViewTest, OpeningAPartOpensTheEditorsOfItsInnerEvents)
{
    MEvent* kick = addEvent(members[0], 1.0, 2.0);
    MEvent* hats = addEvent(members[2], 1.5, 1.0);
    addEvent(members[1], 20.0, 1.0); // another part
    PFolderTrackView* row = closeFolder();
    ASSERT_NE(row, nullptr);
    std::vector<MEvent*> opened;
    // The registry is emptied first, so that the recording constructor is the one registered for
    // the inner events.
    MEditorConstructor::resetForTesting();
    MEditorConstructor::addToRegistry(new RecordingEditors(&opened));
    MFolderEditorConstructor folders;
    EXPECT_TRUE(folders.acceptsEvent(part(row, 0)));
    EXPECT_FALSE(folders.acceptsEvent(kick));

    auto* trackContext = new MEditContext(context, members[0]);
    auto* partContext = new MEditContext(row->currentContext(), part(row, 0));
    CmLinkedList contexts;
    contexts.add(trackContext); // not a part: passed over
    contexts.add(partContext);
    CmLinkedList windows;
    EXPECT_TRUE(folders.openEditors(contexts, windows));
    // The order in which the inner events arrive is not part of the check, so both lists are
    // sorted by address before they are compared.
    std::sort(opened.begin(), opened.end());
    std::vector<MEvent*> inner{kick, hats};
    std::sort(inner.begin(), inner.end());
    EXPECT_EQ(opened, inner);
    // Kick and Hats went to the constructor in one call, since one window was added for the two
    // events.
    EXPECT_EQ(windows.getCount(), 1);

    // No part among the contexts: nothing opens.
    opened.clear();
    CmLinkedList noPart;
    noPart.add(trackContext);
    CmLinkedList none;
    EXPECT_FALSE(folders.openEditors(noPart, none));
    EXPECT_TRUE(opened.empty());
    trackContext->release();
    partContext->release();
    MEditorConstructor::resetForTesting();
}

TEST_F(FolderTrackViewTest, FolderControlsComeFromTheSkinOverBrushNine)
{
    // The start-up hook registered them: without the skin's template there are none.
    EXPECT_EQ(FComponentManager::createView(folder, nullptr, "Track Control View", 0), nullptr);
    EXPECT_EQ(PFolderTrackView::createControls(members[0], nullptr), nullptr);
    // Schemes are shared by the process. The test makes its own just when there are none, and
    // notes this so that it resets at the end what it set up itself.
    const bool ownSchemes = !UScheme::getCurrentScheme();
    if (ownSchemes) {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    UIWizard::instance().addDescriptionText(
        "<skin><templates><template name='FolderTrackControls' size='0,0,190,35'>"
        "</template></templates></skin>");
    UIDescription::setCurrent(UIWizard::instance().getDescription());
    CmObject* made = FComponentManager::createView(folder, nullptr, "Track Control View", 0);
    // This is the same call that gave null above. The template added in between makes the
    // difference.
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("PTrackControls"));
    auto* controls = static_cast<PTrackControls*>(made);
    EXPECT_EQ(controls->getChildCount(), 1);
    EXPECT_EQ(controls->getBackgroundBrush().color.getRGB(),
              UScheme::getCurrentScheme()->getBrush(PFolderTrackView::kControlsBrush).color.getRGB());
    controls->release();
    // The current description came from the wizard, so it is cleared before the wizard is reset.
    UIDescription::setCurrent(nullptr);
    UIWizard::resetForTests();
    if (ownSchemes)
        UScheme::resetSchemes();
}
}} // namespace
} // namespace lumetra::testing
