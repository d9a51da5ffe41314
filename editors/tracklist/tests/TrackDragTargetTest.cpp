// Where a dragged row points: rows A (an open folder holding C), C, B (a folder) and D (a
// device folder), dragged up from B or D and down from A.
#include <gtest/gtest.h>

#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/tests/FolderTracks.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MFolderTrack.h"
#include "model/MTrackList.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Image = PTrackControlList::DragImage;

// Builds a small folder tree and a column over its rows, then asks the column where a drag would
// land. No mouse events are sent: drag hands the start, the pointer and the dragged tracks
// straight to dragTargetAt.
class TrackDragTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MDataNode* top = root->getTrackList();
        a = add("A", top);
        b = add("B", top);
        d = add("D", top);
        // This attribute is what makes D a device folder; the cases below show that it may not go
        // into A but may move at the top level.
        d->getAttributes().setInt64(MFolderTrack::kDeviceFolderId, 1);
        c = add("C", a->getMemberList());
        // A has to be open for C to get a row of its own, row 1.
        a->setExpanded(true);
        list = static_cast<PTrackList*>(root->getTrackListModel());
        // The list hears of the tracks as a project's changed node tells it.
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        // The flag is set just around the update, so later updates do not take the tracks for
        // changed again.
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
        column = new PTrackControlList(URect(0, 0, 200, 1000), list);
    }
    void TearDown() override { column->release(); }
    MFolderTrack* add(const char* name, MDataNode* into) const { return song.add(name, into); }
    // Also called with the number of rows, which gives the lower edge of the last one.
    int32_t top(int32_t row) const
    {
        int32_t y = 0;
        list->getScale()->getPosition(row, y);
        return y;
    }
    // Whole pixels, rounded down: edges at 0 and 25 would give 12.
    int32_t mid(int32_t row) const { return (top(row) + top(row + 1)) / 2; }
    // A drag of the row's track from its middle to y.
    PTrackControlList::DragTarget drag(int32_t row, int32_t y) const
    {
        const URect clicked(0, top(row), 200, top(row + 1));
        CmLinkedList dragged;
        MTrackEvent* first = list->getEntry(row)->getTrackEvent();
        PTrackControlList::collectTrack(first, dragged);
        // Both points have x 50 and the drag starts in the row's middle, so the cases differ in
        // the row and the height alone.
        return column->dragTargetAt(UPoint(50, y), UPoint(50, mid(row)), clicked, top(list->getEntryCount()), first,
                                    dragged);
    }

    testing::FolderTracks song;
    MRoot* root = song.root;
    PTrackList* list = nullptr;
    PTrackControlList* column = nullptr;
    MFolderTrack *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(TrackDragTargetTest, TheRowsAreTheTracksInTheirFoldersOrder)
{
    ASSERT_EQ(list->getEntryCount(), 4);
    const MTrackEvent* order[] = {a, c, b, d};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(list->getEntry(i)->getTrackEvent(), order[i]) << i;
    // The cases below aim 2 pixels under a row's top and mean its upper half, which holds while
    // half a row is taller than that.
    EXPECT_GT(mid(0) - top(0), 2);
}

TEST_F(TrackDragTargetTest, ADragPointsBetweenRowsIntoTheNearerHalfOfAFolderOrNowhere)
{
    // Row numbers, in the order checked by the test above. End is 4, one past the last row.
    enum { A, C, B, D, End };
    struct Case {
        const char* what;
        int32_t from, y;
        // -1 where the drag has no target. A row alone does not mean a move: over C, A's own
        // member, the row is set but the image is neutral.
        int32_t row;
        bool beyondLast, intoFolder;
        Image image;
        int32_t shownAt; // -1: the pointer's y
    };
    const Case cases[] = {
        {"over the own row", B, mid(B) - 3, -1, false, false, Image::kNeutral, -1},
        {"up, A's upper half: before A", B, top(A) + 2, A, false, false, Image::kInsertion, top(A)},
        {"up, A's middle: before A", B, mid(A), A, false, false, Image::kInsertion, top(A)},
        {"up, one below A's middle: into A", B, mid(A) + 1, A, false, true, Image::kIntoFolder, mid(A)},
        {"up, A's last line: into A", B, top(C) - 1, A, false, true, Image::kIntoFolder, mid(A)},
        {"down, one above B's middle: into B", A, mid(B) - 1, B, false, true, Image::kIntoFolder, mid(B)},
        {"down, B's middle: after B", A, mid(B), B, false, false, Image::kInsertion, top(D)},
        {"down, B's lower half: after B", A, top(D) - 1, B, false, false, Image::kInsertion, top(D)},
        {"down over its own folder's C: no move", A, mid(C), C, false, false, Image::kNeutral, -1},
        {"below the last row: the end", B, top(End), End, true, false, Image::kInsertion, top(End)},
        {"one above the end: after D", B, top(End) - 1, D, false, false, Image::kInsertion, top(End)},
        {"a device folder into A: refused", D, mid(A) + 1, -1, false, false, Image::kNeutral, -1},
        {"a device folder before A: at the top level", D, top(A) + 2, A, false, false, Image::kInsertion, top(A)},
    };
    // The half of a folder that the pointer reaches first means into it, the far half means past
    // it. Dragging up, the exact middle of A is already before A and one pixel lower is into it;
    // dragging down, one pixel above B's middle is into B and the middle itself is after it.
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const PTrackControlList::DragTarget target = drag(t.from, t.y);
        EXPECT_EQ(target.row, t.row);
        EXPECT_EQ(target.beyondLast, t.beyondLast);
        EXPECT_EQ(target.intoFolder, t.intoFolder);
        EXPECT_EQ(target.image, t.image);
        // Neutral targets stay at the pointer, insertions move to a row edge and drops into a
        // folder to the folder's middle.
        EXPECT_EQ(target.y, t.shownAt < 0 ? t.y : t.shownAt);
    }
}

}} // namespace
} // namespace lumetra
