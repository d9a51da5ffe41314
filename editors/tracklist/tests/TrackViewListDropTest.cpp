// Drag and drop on the track view list: the feedback a drag gets, whether a drop can be
// taken (own drags row by row, foreign objects and transfer matrices), and the drop of
// objects from elsewhere as one undoable "Drop into project".

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include <utility>

#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackListDragFeedback.h"
#include "framework/GActionProcessor.h"
#include "platform/ui/Events.h"
#include "ui/windows/UDragPack.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Kind = PTrackListDragFeedback::Kind;

// New tracks for test events, named "Made".
class MadeTrackClass : public MTrackClassEntry {
public:
    MEvent* create(const MContext&, CmObject*) override { return new TestTrack("Made"); }
    bool accepts(const MContext&, CmObject* object) override { return enabled && object && object->isA("TestEvent"); }
    bool enabled = true;
};

class TrackViewListDropTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        MTrackEvent::registerInstance(&madeKind);
        addRowsAndSelection(3);
        editor->getSnapValue()->setValue(0); // exact times
    }
    void TearDown() override
    {
        host.keyUp(ui::kKeyShift);
        for (UDragPack* pack : packs) {
            pack->clearFeedback();
            pack->release();
        }
        MTrackEvent::resetTrackClasses();
        TrackViewListTest::TearDown();
    }
    UPoint at(double t, int32_t row) const { return UPoint(pixelOf(t), rowTop(row) + 5); }
    // A drag of the list's selection that began at the point (list coordinates).
    UDragPack* ownDrag(const UPoint& start)
    {
        auto* pack = new UDragPack(view->getSelection(), view, 0);
        UPoint global = start;
        view->localToGlobal(global);
        pack->setStartPoint(global);
        URect outline;
        if (view->getSelectionRect(view->getSelection(), outline))
            pack->setDragRect(outline);
        packs.push_back(pack);
        return pack;
    }
    // A drag from another window carrying the objects (the pack keeps them).
    UDragPack* foreignDrag(std::initializer_list<CmObject*> objects, UView* source = nullptr)
    {
        auto* pack = new UDragPack(nullptr, source, 0);
        for (CmObject* object : objects) {
            pack->addItem(object);
            object->release();
        }
        packs.push_back(pack);
        return pack;
    }
    PTrackListDragFeedback* listFeedback(UDragPack* pack) const
    {
        return dynamic_cast<PTrackListDragFeedback*>(pack->getFeedback());
    }
    // One transfer track of the kind recorded from the row, with one event at 0..1.
    static MTransferMatrix* matrixFrom(int32_t row, const char* kind, MEvent* event = nullptr)
    {
        auto* matrix = new MTransferMatrix();
        matrix->setLength(1.0);
        auto* entry = new MTransferTrack(kind, nullptr, TTimeDomain(), row);
        entry->addEvent(event ? event : new TestEvent(0.0, 1.0));
        matrix->addTrack(entry);
        return matrix;
    }
    std::string lastAction() const
    {
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    const char* trackKind() const { return tracks[0]->getClassName(); }

    MadeTrackClass madeKind;
    std::vector<UDragPack*> packs;
};

TEST_F(TrackViewListDropTest, OwnDragsOutlineAtMostTwentyObjectsInRoomGrowingByTen)
{
    std::vector<MEvent*> events;
    for (int32_t i = 0; i < 21; ++i)
        events.push_back(addEvent(tracks[size_t(i % 3)], 1.0 + i, 0.5));
    struct Case {
        int32_t selected;
        bool outline;
        size_t room;
    } cases[] = {{10, true, 10}, {11, true, 20}, {19, true, 20}, {20, true, 20}, {21, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        selection->removeAll();
        for (int32_t i = 0; i < c.selected; ++i)
            selection->add(events[size_t(i)]);
        UDragPack* pack = ownDrag(at(1.2, 0));
        EXPECT_TRUE(view->onDragEnter(at(1.2, 0), pack));
        PTrackListDragFeedback* feedback = listFeedback(pack);
        if (!c.outline) {
            EXPECT_EQ(feedback, nullptr);
            EXPECT_NE(pack->getFeedback(), nullptr); // the viewer's own
            continue;
        }
        ASSERT_NE(feedback, nullptr);
        EXPECT_EQ(feedback->getKind(), Kind::Outline);
        // The records are taken on the first drawing, in steps of 10.
        auto* move = dynamic_cast<PTrackViewMoveFeedback*>(feedback);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->getRecords().getCount(), 0);
        URect covered;
        move->drawOutline(pack, covered, false);
        EXPECT_EQ(move->getRecords().getCount(), c.selected);
        EXPECT_EQ(size_t(move->getRecords().getCapacity()), c.room);
        view->onDragLeave(at(1.2, 0), pack);
    }
    // Shuffle mode: the marker over the rows, whatever the count.
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kShuffle);
    UDragPack* shuffled = ownDrag(at(1.2, 0));
    EXPECT_TRUE(view->onDragEnter(at(1.2, 0), shuffled));
    ASSERT_NE(listFeedback(shuffled), nullptr);
    EXPECT_EQ(listFeedback(shuffled)->getKind(), Kind::Shuffle);
    EXPECT_NE(dynamic_cast<PTrackViewRowMarkers*>(listFeedback(shuffled)), nullptr);
}

TEST_F(TrackViewListDropTest, ForeignDragsGetTheInsertionMarkerAndRowSourcesAreRefused)
{
    UDragPack* foreign = foreignDrag({new TestEvent(0.0, 1.0)});
    EXPECT_TRUE(view->onDragEnter(at(2.0, 1), foreign));
    ASSERT_NE(listFeedback(foreign), nullptr);
    EXPECT_EQ(listFeedback(foreign)->getKind(), Kind::Insertion);

    UDragPack* fromRow = foreignDrag({new TestEvent(0.0, 1.0)}, view->getTrackView(1));
    EXPECT_FALSE(view->onDragEnter(at(2.0, 1), fromRow));
    EXPECT_EQ(fromRow->getFeedback(), nullptr);

    // An own range drag is the time view's.
    auto* range = new PRangeSelection(view, list->getScale());
    range->setRange(seconds(1.0), seconds(3.0));
    range->setTracks(0, 1);
    view->setSelection(range);
    UDragPack* ranged = ownDrag(at(2.0, 0));
    view->onDragEnter(at(2.0, 0), ranged);
    EXPECT_EQ(listFeedback(ranged), nullptr);
}

TEST_F(TrackViewListDropTest, OwnDragsCheckEveryTargetRowAndStopAtRowZero)
{
    auto* upper = addEvent<RefusedEvent>(tracks[1], 2.0, 1.0);
    auto* lower = addEvent(tracks[2], 2.0, 1.0);
    selection->add(upper);
    selection->add(lower);
    // Grabbed on row 2 and dropped on row 0: two rows up would lift the upper one above
    // row 0, so both move one row (onto rows 0 and 1).
    UDragPack* pack = ownDrag(at(2.5, 2));
    EXPECT_TRUE(view->canAcceptDrop(at(2.5, 0), pack));
    tracks[1]->setFlag(MEvent::kPositionLocked, true);
    EXPECT_FALSE(view->canAcceptDrop(at(2.5, 0), pack));
    EXPECT_TRUE(view->canAcceptDrop(at(4.0, 2), pack)); // no row change: nothing to check
    tracks[1]->setFlag(MEvent::kPositionLocked, false);
    tracks[0]->operations.refusing = true; // row 0 cannot hold the upper event
    EXPECT_FALSE(view->canAcceptDrop(at(2.5, 0), pack));
    tracks[0]->operations.refusing = false;

    // Past the last row only a kind of track that can hold the object lets it go there.
    selection->remove(upper);
    UDragPack* down = ownDrag(at(2.5, 2));
    EXPECT_TRUE(view->canAcceptDrop(at(2.5, 4), down));
    madeKind.enabled = false;
    EXPECT_FALSE(view->canAcceptDrop(at(2.5, 4), down));
}

TEST_F(TrackViewListDropTest, ARangeDragChecksTheObjectsInsideItsSpanOnItsRowsOnly)
{
    tracks[0]->operations.refusing = true; // row 0 cannot hold a RefusedEvent
    auto* inside = addEvent<RefusedEvent>(tracks[1], 3.0, 1.0);
    addEvent(tracks[2], 3.0, 1.0);
    const auto dragRange = [&](int32_t first, int32_t last) {
        auto* range = new PRangeSelection(view, list->getScale());
        range->setRange(seconds(2.0), seconds(6.0));
        range->setTracks(first, last);
        view->setSelection(range);
        return ownDrag(at(4.0, last));
    };
    // Rows 1 and 2 up by one: the refused event inside the span would land on row 0.
    EXPECT_FALSE(view->canAcceptDrop(at(4.0, 1), dragRange(1, 2)));
    // Outside the range's span it does not move.
    inside->setStart(10.0);
    EXPECT_TRUE(view->canAcceptDrop(at(4.0, 1), dragRange(1, 2)));
    // Nor on a row the range does not cover: only row 2 moves, onto row 1.
    inside->setStart(3.0);
    EXPECT_TRUE(view->canAcceptDrop(at(4.0, 1), dragRange(2, 2)));
}

TEST_F(TrackViewListDropTest, ObjectsAreAcceptedByTheRowUnderThePointOrANewTrack)
{
    auto* plain = new TestEvent(0.0, 1.0);
    auto* refused = new RefusedEvent(0.0, 1.0);
    tracks[1]->operations.refusing = true;
    EXPECT_TRUE(view->acceptObject(at(1.0, 1), plain));
    EXPECT_FALSE(view->acceptObject(at(1.0, 1), refused));
    EXPECT_TRUE(view->acceptObject(at(1.0, 0), refused));
    tracks[0]->setFlag(MEvent::kPositionLocked, true);
    EXPECT_FALSE(view->acceptObject(at(1.0, 0), plain));
    EXPECT_TRUE(view->acceptObject(at(1.0, 5), plain)); // below the rows: a new track
    madeKind.enabled = false;
    EXPECT_FALSE(view->acceptObject(at(1.0, 5), plain));
    EXPECT_FALSE(view->acceptObject(at(1.0, 1), nullptr));
    plain->release();
    refused->release();
}

TEST_F(TrackViewListDropTest, TransferMatricesAreCheckedTrackByTrack)
{
    for (TestTrack* track : tracks)
        track->operations.takesWholeTransfers = false;
    struct Case {
        const char* name;
        int32_t sourceRow;
        int32_t dropRow;
        bool otherKind;
        bool refusedEvent;
        int32_t lockedRow;
        bool accepted;
    } cases[] = {
        {"same kind", 0, 1, false, false, -1, true},
        {"recorded on row 2, dropped on row 1", 2, 1, false, false, -1, true},
        {"another kind of track", 0, 1, true, false, -1, false},
        {"no event fits", 0, 1, false, true, -1, false},
        {"locked target", 0, 1, false, false, 1, false},
        {"lands below the last row", 0, 3, true, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (TestTrack* track : tracks) {
            track->setFlag(MEvent::kPositionLocked, false);
            track->operations.refusing = c.refusedEvent;
        }
        if (c.lockedRow >= 0)
            tracks[size_t(c.lockedRow)]->setFlag(MEvent::kPositionLocked, true);
        MEvent* event = c.refusedEvent ? static_cast<MEvent*>(new RefusedEvent(0.0, 1.0)) : nullptr;
        MTransferMatrix* matrix = matrixFrom(c.sourceRow, c.otherKind ? "MAudioTrack" : trackKind(), event);
        EXPECT_EQ(view->acceptObject(at(1.0, c.dropRow), matrix), c.accepted);
        matrix->release();
    }
    // A track that takes the transfer as a whole decides at once, whatever its kind.
    tracks[1]->operations.takesWholeTransfers = true;
    MTransferMatrix* other = matrixFrom(0, "MAudioTrack");
    EXPECT_TRUE(view->acceptObject(at(1.0, 1), other));
    // Without rows every matrix is taken.
    for (TestTrack* track : tracks)
        removeTrack(track);
    tracks.clear();
    EXPECT_TRUE(view->acceptObject(at(1.0, 0), other));
    other->release();
}

TEST_F(TrackViewListDropTest, ADropFromElsewhereLandsAtTheSnappedTimeAsOneUndoableAction)
{
    auto* selected = addEvent(tracks[0], 1.0, 1.0);
    selection->add(selected);
    editor->getSnapValue()->setValue(1); // snapping on: 10.3 s lands on a grid line
    UDragPack* pack = foreignDrag({new TestEvent(0.0, 2.0), new TestEvent(0.0, 1.0)});
    EXPECT_TRUE(view->onDrop(at(10.3, 1), pack));
    EXPECT_TRUE(selection->isEmpty());
    EXPECT_EQ(lastAction(), "Drop into project");
    const Spans second = spansOf(tracks[1]);
    const Spans third = spansOf(tracks[2]);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    TTime snapped = seconds(10.3);
    view->snapTime(snapped, at(10.3, 1).y, pack, 0);
    ASSERT_NE(snapped.convertInto(gSecondsDomain), 10.3);
    EXPECT_DOUBLE_EQ(second[0].first, snapped.convertInto(gSecondsDomain));
    EXPECT_DOUBLE_EQ(second[0].second - second[0].first, 2.0);
    EXPECT_DOUBLE_EQ(third[0].first, second[0].first); // loose entries all start at 0
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}}));
    root->getActionProcessor()->undo();
    EXPECT_TRUE(spansOf(tracks[1]).empty());
    EXPECT_TRUE(spansOf(tracks[2]).empty());
}

TEST_F(TrackViewListDropTest, AMatrixLandsOnTheRowUnderThePointAndAFailedOneChangesNothing)
{
    // Recorded from row 2, dropped on row 1: its first (only) track goes to row 1.
    MTransferMatrix* matrix = matrixFrom(2, trackKind());
    UDragPack* pack = foreignDrag({matrix});
    EXPECT_TRUE(view->onDrop(at(5.0, 1), pack));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{5.0, 6.0}}));
    EXPECT_TRUE(spansOf(tracks[2]).empty());
    const int32_t actions = root->getActionProcessor()->countUndoActions();
    tracks[0]->setFlag(MEvent::kPositionLocked, true);
    UDragPack* onLocked = foreignDrag({matrixFrom(0, trackKind())});
    EXPECT_FALSE(view->onDrop(at(5.0, 0), onLocked));
    EXPECT_TRUE(spansOf(tracks[0]).empty());
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), actions);
}

TEST_F(TrackViewListDropTest, ShiftDropsOneObjectOntoTheEventUnderThePoint)
{
    auto* target = addEvent(tracks[1], 4.0, 2.0);
    host.keyDown(ui::kKeyShift);
    auto* dropped = new TestEvent(0.0, 1.0);
    dropped->retain();
    UDragPack* one = foreignDrag({dropped});
    EXPECT_EQ(view->dropFromElsewhere(at(5.0, 1), one), 2);
    ASSERT_EQ(tracks[1]->operations.droppedOn.size(), 1u);
    EXPECT_EQ(tracks[1]->operations.droppedOn[0].first, target);
    EXPECT_EQ(tracks[1]->operations.droppedOn[0].second, dropped);
    dropped->release();
    // Two objects, empty space, or a matrix: nothing at all.
    UDragPack* two = foreignDrag({new TestEvent(0.0, 1.0), new TestEvent(0.0, 1.0)});
    EXPECT_EQ(view->dropFromElsewhere(at(5.0, 1), two), 0);
    UDragPack* beside = foreignDrag({new TestEvent(0.0, 1.0)});
    EXPECT_EQ(view->dropFromElsewhere(at(20.0, 1), beside), 0);
    UDragPack* matrix = foreignDrag({matrixFrom(1, trackKind())});
    EXPECT_EQ(view->dropFromElsewhere(at(5.0, 1), matrix), 0);
    EXPECT_EQ(tracks[1]->operations.droppedOn.size(), 1u);
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{4.0, 6.0}}));
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// What each feedback covers, computed with the draw flag clear.
class TrackListFeedbackTest : public TrackViewListDropTest {
protected:
    void TearDown() override
    {
        PTrackViewInsertMarker::setMarkerWidthSetting(PTrackViewInsertMarker::kMinWidth);
        TrackViewListDropTest::TearDown();
    }
    // Moves the drag's feedback to the list point (which draws it) and answers what it covers.
    URect coveredAt(UDragPack* pack, const UPoint& where)
    {
        UPoint global = where;
        view->localToGlobal(global);
        auto* feedback = listFeedback(pack);
        if (!feedback)
            return URect(-1, -1, -1, -1);
        feedback->move(pack, global);
        URect rect;
        feedback->drawOutline(pack, rect, false);
        return rect;
    }
    URect columnsOf(MEvent* event)
    {
        URect r;
        EXPECT_TRUE(view->getObjectRect(event, r));
        return r;
    }
};

TEST_F(TrackListFeedbackTest, TheInsertMarkerIsAtLeastTwoPixelsWideAndOneRowHigh)
{
    struct Case {
        int32_t setting, left, right;
    } cases[] = {{-1, -1, 1}, {0, -1, 1}, {1, -1, 1}, {2, -1, 1}, {3, -1, 2}, {4, -2, 2}, {7, -3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        PTrackViewInsertMarker::setMarkerWidthSetting(c.setting);
        UDragPack* pack = foreignDrag({new TestEvent(0.0, 1.0)});
        const UPoint where = at(3.0, 1);
        ASSERT_TRUE(view->onDragEnter(where, pack));
        ASSERT_NE(dynamic_cast<PTrackViewInsertMarker*>(listFeedback(pack)), nullptr);
        const URect rect = coveredAt(pack, where);
        EXPECT_EQ(rect, URect(where.x + c.left, rowTop(1), where.x + c.right, rowTop(2)));
        view->onDragLeave(where, pack);
    }
}

TEST_F(TrackListFeedbackTest, TheMoveFeedbackKeepsRowsAtZeroAndLeavesTheEventsAsTheyAre)
{
    MEvent* upper = addEvent(tracks[1], 2.0, 1.0);
    MEvent* lower = addEvent(tracks[2], 4.0, 2.0);
    MEvent* other = addEvent(tracks[0], 6.0, 1.0);
    selection->add(upper);
    selection->add(lower);
    const URect a = columnsOf(upper), b = columnsOf(lower);
    struct Case {
        int32_t toRow;     // where the mouse goes from row 2
        int32_t upperRow;  // where the upper event lands
        int32_t dx;
    } cases[] = {
        {2, 1, 40},  // along the rows
        {1, 0, 0},   // one up: the upper event reaches row 0
        {0, 0, 20},  // two up would put it above row 0: held at one up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toRow);
        const UPoint start = at(4.5, 2);
        UDragPack* pack = ownDrag(start);
        ASSERT_TRUE(view->onDragEnter(start, pack));
        auto* move = dynamic_cast<PTrackViewMoveFeedback*>(listFeedback(pack));
        ASSERT_NE(move, nullptr);
        const URect rect = coveredAt(pack, UPoint(start.x + c.dx, rowTop(c.toRow) + 5));
        EXPECT_EQ(move->getRecords().getCount(), 2);
        const URect expected(std::min(a.left, b.left) + c.dx - 10, rowTop(c.upperRow),
                             std::max(a.right, b.right) + c.dx + 2, rowTop(c.upperRow + 2) + 1);
        EXPECT_EQ(rect, expected);
        // Drawing never writes the events: starts, rows and node users stay.
        EXPECT_DOUBLE_EQ(upper->getStart(), 2.0);
        EXPECT_DOUBLE_EQ(lower->getStart(), 4.0);
        EXPECT_DOUBLE_EQ(other->getStart(), 6.0);
        EXPECT_EQ(upper->getNode(), nullptr);
        EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 3.0}}));
        EXPECT_EQ(spansOf(tracks[2]), (Spans{{4.0, 6.0}}));
        EXPECT_EQ(view->getTrackView(1)->getViewerFlags() & 0x600u, 0u);
        view->onDragLeave(start, pack);
    }
}

TEST_F(TrackListFeedbackTest, RowMarkersSkipARowOfAnotherDomainAndGoToZeroWithoutATarget)
{
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kShuffle);
    for (int32_t row = 0; row < 3; ++row)
        selection->add(addEvent(tracks[size_t(row)], 2.0 + row, 1.0));
    struct Case {
        const char* what;
        int32_t samplesRow; // -1: every row in seconds
        int32_t toRow;
        int32_t bottomRow;  // the lowest row that gets a bar
    } cases[] = {
        {"every row", -1, 0, 2},
        {"row 2 counts samples", 2, 0, 1},
        {"one down: row 2 has no target and marks row 3 at 0", -1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.samplesRow >= 0)
            view->getTrackView(c.samplesRow)->currentContext()->setDomain(TTimeDomain(kDomainSamples, 48000.0));
        const UPoint start = at(2.5, 0);
        UDragPack* pack = ownDrag(start);
        ASSERT_TRUE(view->onDragEnter(start, pack));
        ASSERT_NE(dynamic_cast<PTrackViewRowMarkers*>(listFeedback(pack)), nullptr);
        const URect rect = coveredAt(pack, UPoint(start.x, rowTop(c.toRow) + 5));
        EXPECT_EQ(rect.top, rowTop(c.toRow));
        EXPECT_EQ(rect.bottom, rowTop(c.bottomRow + 1));
        if (c.toRow == 1) {
            EXPECT_LE(rect.left, -1); // the row without a view marks column 0
        }
        view->onDragLeave(start, pack);
        if (c.samplesRow >= 0)
            view->getTrackView(c.samplesRow)->currentContext()->setDomain(TTimeDomain());
    }
}

}} // namespace
} // namespace lumetra::testing
