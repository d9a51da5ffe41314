// Transfers in the track view list: selections and ranges captured as matrices, matrices
// placed back onto rows and new tracks, repeated, and the object commands built on them
// (Delete, Cut, Copy, Duplicate, Repeat, To Real Copy), each one undoable action.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include <utility>

#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/misc/UClipboard.h"
#include "framework/GActionProcessor.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MCommand.h"
#include "platform/ui/Events.h"
#include "ui/draw/UGeometry.h"
#include "transport/TGTransport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Spans = std::vector<std::pair<double, double>>;

// The clone override returns a PointEvent, so a cloned copy still answers as a point event when it
// is placed.
class PointEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new PointEvent(*this); }
    bool isPointEvent() const override { return true; }
};

// New tracks for test events, named "Made".
class MadeTrackClass : public MTrackClassEntry {
public:
    // Context and object are ignored. The counter lets a test tell how many tracks a placement
    // asked for, even after an undo has taken them out again.
    MEvent* create(const MContext&, CmObject*) override
    {
        ++made;
        return new TestTrack("Made");
    }
    // Clearing the enabled flag makes this kind refuse everything, which is how the tests reach
    // the paths where no new track can be made for an object.
    bool accepts(const MContext&, CmObject* object) override { return enabled && object && object->isA("TestEvent"); }
    bool enabled = true;
    int32_t made = 0;
};

// The repeat dialog answers what the test set.
class TransferList : public RecordingList {
public:
    using RecordingList::RecordingList;
    // A count of 0 answers false, the same as cancelling the dialog. The counter shows how often
    // the command asked.
    bool askRepeat(int32_t& count, bool& shared) override
    {
        ++asked;
        count = repeatCount;
        shared = repeatShared;
        return repeatCount > 0;
    }
    // Records the arguments as "title/label/initial/min/max" and returns the set answer without
    // clamping it. A value outside the limits therefore reaches the caller, which has to keep the
    // limits itself.
    int32_t askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max) override
    {
        numberAsked.push_back(std::string(title) + "/" + label + "/" + std::to_string(initial) + "/" +
                              std::to_string(min) + "/" + std::to_string(max));
        return numberAnswer;
    }
    int32_t repeatCount = 1;
    bool repeatShared = false;
    int32_t asked = 0;
    std::vector<std::string> numberAsked;
    // The default of 0 lies below the dialog's minimum of 1 and stands for a cancelled dialog.
    int32_t numberAnswer = 0;
};

// Makes the fixture build a TransferList as its view. The static cast in transferList() depends on
// this.
class TransferUnit : public RecordingUnit {
public:
    using RecordingUnit::RecordingUnit;
    PTrackViewList* makeList() override { return new TransferList(list_, context_); }
};

class TransferTest : public TrackViewListTest {
protected:
    // The base comes first because the rows are added to what it sets up. The clipboard is emptied
    // here as well as in TearDown, so a test does not depend on what ran before it.
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        // The class entry is registered by address and is a member of the fixture, so TearDown has
        // to reset the track classes before the fixture goes away.
        MTrackEvent::registerInstance(&madeKind);
        addRowsAndSelection(5);
        editor->getSnapValue()->setValue(0);
        UClipboard::getClipboard().removeAllItems();
    }
    void TearDown() override
    {
        // Clipboard contents and track classes outlive a single test, so both are cleared before
        // the base takes down the project they were used with.
        UClipboard::getClipboard().removeAllItems();
        MTrackEvent::resetTrackClasses();
        TrackViewListTest::TearDown();
    }
    RecordingUnit* makeUnit() override { return new TransferUnit(list, context); }
    TransferList* transferList() const { return static_cast<TransferList*>(view); }

    // Sets extent and rows before the view gets the range. This replaces the object selection, so
    // a test that wants objects again has to set a new PTrackListSelection.
    PRangeSelection* selectRange(double a, double b, int32_t first, int32_t last)
    {
        auto* range = new PRangeSelection(view, list->getScale());
        range->setRange(seconds(a), seconds(b));
        range->setTracks(first, last);
        view->setSelection(range);
        return range;
    }
    // Returns the events in the node's own order, as plain pointers that hold no reference. They
    // are good only while something else keeps the events alive.
    static std::vector<MEvent*> eventsOf(MTrackEvent* track)
    {
        std::vector<MEvent*> out;
        MAccessor* accessor = track->getNode()->createAccessor(MAccessor::kRead);
        while (MEvent* e = accessor->next())
            out.push_back(e);
        accessor->release();
        return out;
    }
    // The times are in the units the events are stored in, which are seconds only while the
    // track's node is in the seconds domain. Sorting is by start, then by end.
    static Spans spansOf(MTrackEvent* track)
    {
        Spans out;
        for (MEvent* e : eventsOf(track))
            out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Goes through the view's rows instead of the tracks array, so it also reaches tracks that a
    // placement has just made.
    Spans rowSpans(int32_t row) const { return spansOf(view->getTrackView(row)->getTrackEvent()); }
    // Not sorted, unlike spansOf, so a comparison also checks the order of the copies inside the
    // entry. The times count from the matrix's origin.
    static Spans relativeSpans(const MTransferTrack* track)
    {
        Spans out;
        for (CmIDLink* link = track->getEvents().getFirst(); link; link = link->getNext()) {
            auto* e = static_cast<MEvent*>(link);
            out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        }
        return out;
    }
    // The pointers lead into the matrix and are good only until it is released.
    static std::vector<const MTransferTrack*> entriesOf(const MTransferMatrix* matrix)
    {
        std::vector<const MTransferTrack*> out;
        for (CmILink* link = matrix->getTracks().getFirst(); link; link = link->getNext())
            out.push_back(static_cast<const MTransferTrack*>(link));
        return out;
    }
    // Places the matrix into a fresh macro and performs it when that worked.
    bool place(MTransferMatrix* matrix, double time, int32_t offset, int32_t flags, double* outStart = nullptr)
    {
        // applyTransfer only collects commands in the macro; the project changes when the macro is
        // performed. Keeping the two apart lets a failed placement be dropped whole.
        auto* macro = new MMacroCommand();
        const bool placed = view->applyTransfer(matrix, time, macro, offset, flags, outStart);
        // A placement that fails part way may already have put commands in the macro, so they must
        // not be performed. An empty macro is skipped to keep it out of the undo history.
        if (placed && !macro->isEmpty())
            macro->perform("Place", root);
        macro->release();
        // The rows are rebuilt even after a failure, so later checks by row index see the current
        // tracks.
        rebuild();
        return placed;
    }
    // Takes over the caller's reference: the action is released here and must not be used after
    // the call. A caller that needs it afterwards uses act() instead.
    int32_t perform(const char* name, GAction* action = nullptr)
    {
        if (!action)
            action = new GAction("Edit", name);
        const int32_t answer = act(action);
        // Copied into a string because the action, and its text with it, may be gone after the
        // release.
        description = action->getDescription().text();
        action->release();
        rebuild();
        return answer;
    }
    GActionProcessorBase* history() const { return root->getActionProcessor(); }
    // Rebuilds afterwards, because an undo can take tracks away that the view still has rows for.
    void undo()
    {
        history()->undo();
        rebuild();
    }
    // The class name of an existing row's track, for comparing with an entry's kind and for
    // building entries by hand.
    const char* trackKind() const { return tracks[0]->getClassName(); }

    MadeTrackClass madeKind;
    std::string description;
};

// --- Capturing -------------------------------------------------------------------------

TEST_F(TransferTest, AnObjectTransferSpansTheSelectionAndKeepsEachRowsCopiesRelative)
{
    // The selected events start at 1, 2, 3 and 7 on three rows, so the extent is set by the
    // uncopyable one at the front and the point event at the back.
    auto* a = addEvent(tracks[0], 2.0, 2.0);
    auto* b = addEvent(tracks[2], 3.0, 1.0);
    auto* point = addEvent<PointEvent>(tracks[2], 7.0, 0.5); // ends at its start
    auto* fixed = addEvent(tracks[1], 1.0, 1.0);
    fixed->setCopyable(false);
    addEvent(tracks[3], 0.0, 9.0); // not selected
    for (MEvent* e : std::initializer_list<MEvent*>{a, b, point, fixed})
        selection->add(e);
    MTransferMatrix* matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    // The uncopyable event still counts for the extent.
    EXPECT_EQ(matrix->getOrigin(), 1.0);
    // From 1 to the point event's start at 7. Its stored length of 0.5 would have made this 6.5.
    EXPECT_EQ(matrix->getLength(), 6.0);
    const auto entries = entriesOf(matrix);
    // Row 1 held just the uncopyable event and gets no entry. The entries keep their row numbers 0
    // and 2, so the gap survives when they are placed.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->getIndex(), 0);
    EXPECT_EQ(entries[1]->getIndex(), 2);
    EXPECT_EQ(relativeSpans(entries[0]), (Spans{{1.0, 3.0}}));
    // Times are taken from the origin at 1: 3 .. 4 becomes 2 .. 3. The point event keeps its
    // stored length and becomes 6 .. 6.5.
    EXPECT_EQ(relativeSpans(entries[1]), (Spans{{2.0, 3.0}, {6.0, 6.5}}));
    EXPECT_STREQ(entries[0]->getKindName().text(), trackKind());
    matrix->release();

    // Only the uncopyable event: no entries, the extent still its own.
    selection->removeAll();
    // The matrix is still made here, so a caller cannot take a non-null result to mean that there
    // is something to place.
    selection->add(fixed);
    matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->countTracks(), 0);
    EXPECT_EQ(matrix->getOrigin(), 1.0);
    EXPECT_EQ(matrix->getLength(), 1.0);
    matrix->release();
}

TEST_F(TransferTest, AnObjectTransferRecordsTheGroupsOfItsCopies)
{
    // Two events on different rows share a group and a third is outside it, so the record has to
    // span entries without taking in a whole row.
    auto* a = addEvent(tracks[0], 1.0, 1.0);
    auto* b = addEvent(tracks[1], 2.0, 1.0);
    auto* loose = addEvent(tracks[1], 4.0, 1.0);
    MVirtualGroupEvent* group = root->createVirtualGroup("Drums");
    group->getNode()->addEvent(a);
    group->getNode()->addEvent(b);
    root->addVirtualGroup(group);
    selection->add(a);
    selection->add(b);
    selection->add(loose);
    MTransferMatrix* matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->getVirtualGroups().getCount(), 1);
    auto* record = static_cast<MVirtualGroupEvent*>(matrix->getVirtualGroups().getFirst());
    EXPECT_STREQ(record->getName(), "Drums");
    const auto entries = entriesOf(matrix);
    ASSERT_EQ(entries.size(), 2u);
    auto* copyA = static_cast<MEvent*>(entries[0]->getEvents().getFirst());
    auto* copyB = static_cast<MEvent*>(entries[1]->getEvents().getFirst());
    // The entry keeps the order of its row, so the copy after b's is the one of the ungrouped
    // event.
    auto* copyLoose = static_cast<MEvent*>(copyB->getNext());
    // The matrix is asked with the copies, not with the originals, and both copies lead to the
    // same record.
    EXPECT_EQ(matrix->findVirtualGroup(copyA), record);
    EXPECT_EQ(matrix->findVirtualGroup(copyB), record);
    EXPECT_EQ(matrix->findVirtualGroup(copyLoose), nullptr);
    matrix->release();
}

// An object transfer leaves out rows without copies, but a range has to keep them: when room is
// inserted, the empty entry is what makes that row shift too.
TEST_F(TransferTest, ARangeTransferHasOneEntryForEveryRowEvenAnEmptyOne)
{
    addEvent(tracks[1], 0.0, 4.0); // crosses the range start
    addEvent(tracks[3], 3.0, 1.0);
    addEvent(tracks[4], 3.0, 1.0); // below the range
    selectRange(2.0, 5.0, 1, 3);
    MTransferMatrix* matrix = view->createRangeTransfer(view->getSelection(), false);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->getOrigin(), 2.0);
    EXPECT_EQ(matrix->getLength(), 3.0);
    const auto entries = entriesOf(matrix);
    ASSERT_EQ(entries.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(entries[size_t(i)]->getIndex(), i + 1);
    // 0 .. 4 is cut at the range start 2, leaving 2 .. 4, which is 0 .. 2 from the origin.
    EXPECT_EQ(relativeSpans(entries[0]), (Spans{{0.0, 2.0}}));
    EXPECT_EQ(entries[1]->countEvents(), 0);
    EXPECT_EQ(relativeSpans(entries[2]), (Spans{{1.0, 2.0}}));
    matrix->release();

    // No extent, or no range at all: no matrix.
    selectRange(2.0, 2.0, 1, 3);
    EXPECT_EQ(view->createRangeTransfer(view->getSelection(), false), nullptr);
    EXPECT_EQ(view->createRangeTransfer(nullptr, false), nullptr);
    // An object selection is not a range, so it must give no matrix instead of being read as one.
    view->setSelection(new PTrackListSelection(view, root));
    EXPECT_EQ(view->createRangeTransfer(view->getSelection(), false), nullptr);
}

// --- Placing ---------------------------------------------------------------------------

TEST_F(TransferTest, RowsPastTheLastGoToNewTracksBelowItAndLeaveWithTheUndo)
{
    addEvent(tracks[2], 2.0, 1.0);
    addEvent(tracks[3], 3.0, 1.0);
    selectRange(1.0, 5.0, 2, 3);
    MTransferMatrix* matrix = view->createRangeTransfer(view->getSelection(), false);
    ASSERT_NE(matrix, nullptr);
    // Offset 4 in five rows: rows 6 and 7 do not exist.
    ASSERT_TRUE(place(matrix, 20.0, 4, 0));
    // The entries recorded on rows 2 and 3 aim at rows 6 and 7 with offset 4. Neither exists, so
    // two tracks are made, and they follow directly as rows 5 and 6 without a gap.
    EXPECT_EQ(madeKind.made, 2);
    ASSERT_EQ(view->countTrackViews(), 7);
    // rfind from position 0 is a prefix test, so whatever follows "Made" in the row's name does
    // not matter.
    EXPECT_EQ(rowNames()[5].rfind("Made", 0), 0u);
    // The range starts at 1, so the event at 2 lies 1 after the origin and lands at 20 + 1.
    EXPECT_EQ(rowSpans(5), (Spans{{21.0, 22.0}}));
    EXPECT_EQ(rowSpans(6), (Spans{{22.0, 23.0}}));
    undo();
    EXPECT_EQ(view->countTrackViews(), 5);
    // Without a track kind for the copies the placement fails and nothing is performed.
    madeKind.enabled = false;
    // Calls applyTransfer directly to see its own answer. The macro is released without being
    // performed, so the rows must stay at five.
    auto* macro = new MMacroCommand();
    EXPECT_FALSE(view->applyTransfer(matrix, 20.0, macro, 4, 0, nullptr));
    macro->release();
    rebuild();
    EXPECT_EQ(view->countTrackViews(), 5);
    matrix->release();
}

TEST_F(TransferTest, InsertRoomShiftsLaterEventsEvenOfAnEmptyEntry)
{
    addEvent(tracks[0], 1.0, 1.0);
    addEvent(tracks[0], 10.0, 1.0);
    addEvent(tracks[1], 10.0, 1.0); // row 1 is empty inside the range
    addEvent(tracks[2], 10.0, 1.0); // not in the range
    selectRange(0.5, 2.5, 0, 1);
    MTransferMatrix* matrix = view->createRangeTransfer(view->getSelection(), false);
    ASSERT_NE(matrix, nullptr);
    ASSERT_TRUE(place(matrix, 5.0, 0, PTrackViewList::kInsertRoom));
    // The copy lies 0.5 after the origin and lands at 5.5. The event at 10 lies behind the insert
    // time and moves by 2 to 12, while the one at 1 lies before it and stays.
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}, {5.5, 6.5}, {12.0, 13.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{12.0, 13.0}}));
    // Row 2 has no entry in the matrix, so no room is made there.
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{10.0, 11.0}}));
    matrix->release();
}

TEST_F(TransferTest, CopiesAreCutAtTheEndAndOnlyPointEventsStartingThereStay)
{
    // Built by hand, because a captured range would already have cut its events at the end and
    // left nothing for the placement to cut.
    auto* matrix = new MTransferMatrix();
    matrix->setOrigin(0.0);
    matrix->setLength(2.0);
    // The entry has index 0, so the offset of 1 used below puts it on row 1.
    auto* entry = new MTransferTrack(trackKind(), nullptr, TTimeDomain(), 0);
    // Just inside, crossing the end, exactly at the end (plain and point), just past it.
    entry->addEvent(new TestEvent(0.0, 1.0));
    entry->addEvent(new TestEvent(1.5, 1.0));
    entry->addEvent(new TestEvent(2.0, 1.0));
    entry->addEvent(new PointEvent(2.0, 0.0));
    entry->addEvent(new PointEvent(2.25, 0.0));
    matrix->addTrack(entry);
    ASSERT_TRUE(place(matrix, 10.0, 1, 0));
    // 1.5 .. 2.5 is cut at the end to 11.5 .. 12. Of the two events at exactly 2 only the point
    // event stays, as 12 .. 12, and the point event at 2.25 is past the end and dropped.
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{10.0, 11.0}, {11.5, 12.0}, {12.0, 12.0}}));
    matrix->release();
}

TEST_F(TransferTest, GroupedCopiesLandInANewGroupEachTime)
{
    auto* a = addEvent(tracks[0], 1.0, 1.0);
    auto* b = addEvent(tracks[1], 2.0, 1.0);
    MVirtualGroupEvent* group = root->createVirtualGroup("Drums");
    group->getNode()->addEvent(a);
    group->getNode()->addEvent(b);
    root->addVirtualGroup(group);
    selection->add(a);
    selection->add(b);
    MTransferMatrix* matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    // The same matrix is placed twice, at 10 and at 20. The second pass must make a group of its
    // own and not add to the one from the first.
    for (int32_t pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(place(matrix, 10.0 * pass, 0, 0));
        ASSERT_EQ(root->getVirtualGroups().getCount(), 1 + pass);
        // Index 0 is the original group, so the group made in each pass stands at the index of
        // that pass.
        auto* made = static_cast<MVirtualGroupEvent*>(root->getVirtualGroups().at(pass));
        EXPECT_STREQ(made->getName(), "Drums");
        EXPECT_EQ(static_cast<MVirtualGroup*>(made->getNode())->getMembers().getCount(), 2);
        for (TestTrack* track : {tracks[0], tracks[1]})
            for (MEvent* e : eventsOf(track)) {
                // Picks out the copies of this pass: they start at 10 and 11 in the first and at
                // 20 and 21 in the second. The originals at 1 and 2 lie outside both windows.
                if (e->getStart() >= 10.0 * pass && e->getStart() < 10.0 * pass + 5.0) {
                    EXPECT_EQ(root->findVirtualGroup(e), made);
                }
            }
    }
    matrix->release();
}

TEST_F(TransferTest, SnapPlacementPutsTheFirstSnapPointOnTheTime)
{
    auto* event = addEvent<SnapEvent>(tracks[0], 3.0, 2.0);
    event->snap = 0.5;
    selection->add(event);
    MTransferMatrix* matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    // Starts at a value no placement here can give, so an output that was not written shows up in
    // the check.
    double start = -1.0;
    ASSERT_TRUE(place(matrix, 10.0, 0, PTrackViewList::kSnapPlacement, &start));
    // The snap point lies 0.5 after the event's start. Putting it on 10 moves the start back to
    // 9.5.
    EXPECT_EQ(start, 9.5);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{3.0, 5.0}, {9.5, 11.5}}));
    // Without the flag the start is the time itself.
    ASSERT_TRUE(place(matrix, 20.0, 0, 0, &start));
    EXPECT_EQ(start, 20.0);
    matrix->release();

    // A loose object is shifted the same way.
    auto* loose = new MTransferMatrix();
    auto* object = new SnapEvent(0.0, 1.0);
    object->snap = 0.5;
    loose->addEntry(0.0, object);
    // The matrix holds the object from here on, so the test gives up its own reference.
    object->release();
    ASSERT_TRUE(place(loose, 30.0, 1, PTrackViewList::kSnapPlacement, &start));
    EXPECT_EQ(start, 29.5);
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{29.5, 30.5}}));
    loose->release();
}

TEST_F(TransferTest, LooseObjectsGoToSuccessiveRowsOrOneTrackAndNewTracksBelow)
{
    // The two objects lie 1 second apart, and rows names the row expected for each in turn.
    struct Case {
        int32_t offset, flags;
        std::vector<int32_t> rows; // where the two objects land
        int32_t newTracks;
    };
    // Without a flag, object k goes to row offset + k. With offset 4 the first takes the last row
    // and the second needs a new track, while the one-track flag keeps both on row 2.
    const Case cases[] = {
        {1, 0, {1, 2}, 0},
        {3, 0, {3, 4}, 0},
        {4, 0, {4, 5}, 1},                       // the second one below the last row
        {2, PTrackViewList::kOneTrack, {2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset * 100 + c.flags);
        auto* loose = new MTransferMatrix();
        for (double offset : {0.0, 1.0}) {
            auto* object = new TestEvent(offset, 0.5);
            loose->addEntry(offset, object);
            object->release();
        }
        ASSERT_TRUE(place(loose, 40.0, c.offset, c.flags));
        ASSERT_EQ(view->countTrackViews(), 5 + c.newTracks);
        for (size_t k = 0; k < c.rows.size(); ++k) {
            const Spans spans = rowSpans(c.rows[k]);
            // The objects start at offsets 0 and 1, so object k is expected at 40 + k for half a
            // second.
            EXPECT_NE(std::find(spans.begin(), spans.end(), std::make_pair(40.0 + k, 40.5 + k)), spans.end())
                << k;
        }
        loose->release();
        // Takes back the copies and a track that was made, so the next case starts with five rows
        // again.
        undo();
    }
    // A row that refuses the object with no track kind for it: the first accepting row.
    tracks[0]->operations.refusing = true;
    madeKind.enabled = false;
    auto* loose = new MTransferMatrix();
    auto* refused = new RefusedEvent(0.0, 1.0);
    loose->addEntry(0.0, refused);
    refused->release();
    // Row 1 refuses as well, so the search has to go on to row 2 and cannot succeed by just trying
    // the next row.
    tracks[1]->operations.refusing = true;
    ASSERT_TRUE(place(loose, 50.0, 0, 0));
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{50.0, 51.0}}));
    loose->release();
}

TEST_F(TransferTest, CopiesIntoAnotherTimeDomainKeepTheirGlobalPlaces)
{
    // Row 1 keeps its events in bars and beats.
    const TTimeDomain bars(root->getTempoMap(), root->getSignatureMap());
    // The node's domain decides how events are stored and the edit context converts them, so both
    // are set to the same one.
    tracks[1]->getNode()->setDomain(bars);
    MEditContext* musical = view->getTrackView(1)->currentContext();
    musical->setDomain(bars);
    MEditContext* plain = view->getTrackView(0)->currentContext();
    auto* event = addEvent(tracks[0], 3.0, 1.5);
    selection->add(event);
    MTransferMatrix* matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    ASSERT_TRUE(place(matrix, 10.0, 1, 0));
    std::vector<MEvent*> placed = eventsOf(tracks[1]);
    ASSERT_EQ(placed.size(), 1u);
    // Checked through the row's context, because the stored start is in bars and beats. The
    // conversion goes through floating point, hence the tolerance.
    EXPECT_NEAR(musical->eventStartToGlobal(placed[0]), 10.0, 1e-9);
    EXPECT_NEAR(musical->eventLengthToGlobal(placed[0]), 1.5, 1e-9);
    EXPECT_NE(placed[0]->getStart(), 10.0) << "stored in the row's own units";
    matrix->release();

    // And back from the musical row onto the seconds row.
    selection->removeAll();
    selection->add(placed[0]);
    matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    // The origin is in global seconds although the event was captured from the musical row, so a
    // matrix does not depend on the domain it came from.
    EXPECT_NEAR(matrix->getOrigin(), 10.0, 1e-9);
    // An offset of -1 takes the entry recorded on row 1 up to row 0.
    ASSERT_TRUE(place(matrix, 20.0, -1, 0));
    Spans back = spansOf(tracks[0]);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_NEAR(plain->eventStartToGlobal(eventsOf(tracks[0]).back()), 20.0, 1e-9);
    EXPECT_NEAR(back[1].first, 20.0, 1e-9);
    EXPECT_NEAR(back[1].second, 21.5, 1e-9);
    matrix->release();
}

TEST_F(TransferTest, ARefusingFirstRowSendsEveryLooseObjectBelowTheLastRow)
{
    tracks[0]->operations.refusing = true;
    auto* loose = new MTransferMatrix();
    for (double offset : {0.0, 1.0}) {
        auto* object = new RefusedEvent(offset, 0.5);
        loose->addEntry(offset, object);
        object->release();
    }
    // The first goes to a new track and the offset becomes the row count, so the second
    // lands below that one rather than on row 1.
    ASSERT_TRUE(place(loose, 10.0, 0, 0));
    // Row 1 does not refuse, so without the changed offset one track would have been enough and
    // the second object would sit on row 1. The last check makes sure that row stays empty.
    EXPECT_EQ(madeKind.made, 2);
    ASSERT_EQ(view->countTrackViews(), 7);
    EXPECT_EQ(rowSpans(5), (Spans{{10.0, 10.5}}));
    EXPECT_EQ(rowSpans(6), (Spans{{11.0, 11.5}}));
    EXPECT_EQ(spansOf(tracks[1]), Spans{});
    loose->release();
}

TEST_F(TransferTest, PlacedCopiesRemoveWhatTheyOverlapOnRowsThatAskForIt)
{
    auto* source = addEvent(tracks[0], 1.0, 2.0);
    addEvent(tracks[1], 10.5, 1.0); // under the copy
    addEvent(tracks[2], 10.5, 1.0);
    // Only row 1 asks for overlaps to be removed. Row 2 has the same event and serves as the
    // counterpart.
    tracks[1]->operations.overlaps = true;
    selection->add(source);
    MTransferMatrix* matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    ASSERT_TRUE(place(matrix, 10.0, 1, 0));
    // 10.5 .. 11.5 lies wholly under the copy at 10 .. 12, so nothing of it is left.
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{10.0, 12.0}}));
    ASSERT_TRUE(place(matrix, 10.0, 2, 0));
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{10.0, 12.0}, {10.5, 11.5}})) << "this row keeps overlaps";
    matrix->release();
}

TEST_F(TransferTest, ALockedDestinationFailsTheWholePlacement)
{
    addEvent(tracks[0], 1.0, 1.0);
    addEvent(tracks[1], 1.0, 1.0);
    selectRange(0.0, 3.0, 0, 1);
    MTransferMatrix* matrix = view->createRangeTransfer(view->getSelection(), false);
    ASSERT_NE(matrix, nullptr);
    // With offset 2 the range's rows 0 and 1 go to rows 2 and 3. Only the second target is locked,
    // so a placement that went ahead row by row would leave a copy on row 2.
    tracks[3]->setFlag(MEvent::kPositionLocked, true);
    EXPECT_FALSE(place(matrix, 10.0, 2, 0));
    EXPECT_EQ(spansOf(tracks[2]), Spans{});
    EXPECT_EQ(history()->countUndoActions(), 0);
    matrix->release();
}

TEST_F(TransferTest, CopiesGetNewTopPrioritiesUnlessKept)
{
    auto* event = addEvent(tracks[0], 1.0, 1.0);
    event->setPriority(3);
    // This row already has a priority of 40, well above the copy's 3, so a kept priority and a new
    // one cannot be mistaken for each other.
    addEvent(tracks[1], 5.0, 1.0)->setPriority(40);
    selection->add(event);
    MTransferMatrix* matrix = view->createObjectTransfer(selection, false);
    ASSERT_NE(matrix, nullptr);
    ASSERT_TRUE(place(matrix, 10.0, 1, PTrackViewList::kKeepPriorities));
    ASSERT_TRUE(place(matrix, 20.0, 1, 0));
    // The -1 stays when no event is found at the expected start, which makes the checks below
    // fail.
    int32_t kept = -1, fresh = -1;
    for (MEvent* e : eventsOf(tracks[1])) {
        if (e->getStart() == 10.0)
            kept = e->getPriority();
        if (e->getStart() == 20.0)
            fresh = e->getPriority();
    }
    EXPECT_EQ(kept, 3);
    // The destination node's next priority came after the one the copy got.
    EXPECT_EQ(fresh + 1, tracks[1]->getNode()->nextPriority());
    matrix->release();
}

TEST_F(TransferTest, RepeatPlacesEachCopyAfterThePreviousAsOneAction)
{
    addEvent(tracks[0], 1.0, 1.0);
    addEvent(tracks[1], 2.0, 1.0);
    selectRange(1.0, 3.0, 0, 1);
    MTransferMatrix* matrix = view->createRangeTransfer(view->getSelection(), false);
    ASSERT_NE(matrix, nullptr);
    // Unlike applyTransfer, this performs its own action, so the test needs no macro and just
    // rebuilds the rows. The range is 2 seconds long, so the copies go to 3, 5 and 7.
    ASSERT_TRUE(view->repeatTransfer(matrix, 3, false));
    rebuild();
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}, {7.0, 8.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 3.0}, {4.0, 5.0}, {6.0, 7.0}, {8.0, 9.0}}));
    ASSERT_EQ(history()->countUndoActions(), 1);
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Repeat");
    undo();
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}}));
    // Nothing to place: no action.
    EXPECT_FALSE(view->repeatTransfer(matrix, 0, false));
    matrix->release();
}

// --- Object commands -------------------------------------------------------------------

TEST_F(TransferTest, ObjectCommandsNeedASelectionAndEachIsOneUndoableAction)
{
    struct Case {
        const char* name;
        // The answers to a query, first with nothing selected and then with both events selected.
        int32_t emptyQuery, query;
        const char* description;
        Spans row0, row1; // after the command
    };
    const Spans before0{{1.0, 2.0}, {2.0, 4.0}}, before1{{5.0, 6.0}};
    // Cut is listed with the description "Delete" because that is the name of its undoable action.
    // The selection 1 .. 4 is 3 seconds long, so the duplicate starts at 4 and the second repeat
    // at 7.
    const Case cases[] = {
        {"Delete", -1, 1, "Delete", {}, before1},
        {"Cut", -1, 1, "Delete", {}, before1},
        {"Duplicate", -1, 1, "Duplicate", {{1.0, 2.0}, {2.0, 4.0}, {4.0, 5.0}, {5.0, 7.0}}, before1},
        {"Repeat", -1, 1, "Repeat", {{1.0, 2.0}, {2.0, 4.0}, {4.0, 5.0}, {5.0, 7.0}, {7.0, 8.0}, {8.0, 10.0}}, before1},
    };
    auto* a = addEvent(tracks[0], 1.0, 1.0);
    auto* b = addEvent(tracks[0], 2.0, 2.0);
    addEvent(tracks[1], 5.0, 1.0);
    transferList()->repeatCount = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection->removeAll();
        EXPECT_EQ(act("Edit", c.name, true), c.emptyQuery);
        // (A performed Delete without a selection removes the track instead.)
        if (std::string(c.name) != "Delete") {
            EXPECT_EQ(act("Edit", c.name), -1);
        }
        // The pointers are used again in each round, which relies on the undo putting these same
        // event objects back on the track.
        selection->add(a);
        selection->add(b);
        EXPECT_EQ(act("Edit", c.name, true), c.query);
        ASSERT_EQ(perform(c.name), 1);
        EXPECT_EQ(spansOf(tracks[0]), c.row0);
        EXPECT_EQ(spansOf(tracks[1]), c.row1);
        ASSERT_EQ(history()->countUndoActions(), 1);
        EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), c.description);
        undo();
        EXPECT_EQ(spansOf(tracks[0]), before0);
        // The history must be empty again after one undo; otherwise the command had left more than
        // one action.
        EXPECT_EQ(history()->countUndoActions(), 0);
    }
}

TEST_F(TransferTest, CutAndCopyLeaveOneMatrixAndCutRemovesOnlyWhatMayGo)
{
    auto* keep = addEvent(tracks[0], 1.0, 1.0);
    auto* gone = addEvent(tracks[1], 2.0, 1.0);
    keep->setRemovable(false);
    UClipboard& clipboard = UClipboard::getClipboard();
    // The clipboard keeps the matrix alive after the release, so the pointer can be added a second
    // time. Copy then has to replace what is there and not add to it.
    auto* earlier = new MTransferMatrix();
    clipboard.addItem(earlier);
    earlier->release();
    clipboard.addItem(earlier);
    selection->add(keep);
    selection->add(gone);
    ASSERT_EQ(perform("Copy"), 1);
    ASSERT_EQ(clipboard.getItemCount(), 1);
    auto* copied = dynamic_cast<MTransferMatrix*>(clipboard.getItemAs(0, "MTransferMatrix"));
    ASSERT_NE(copied, nullptr);
    // The old pointer is compared as an address only and not followed, since Copy may have let the
    // last reference go.
    EXPECT_NE(copied, earlier);
    EXPECT_EQ(copied->countTracks(), 2);
    EXPECT_EQ(history()->countUndoActions(), 0) << "Copy changes nothing";
    // Copy left the selection as it was, so Cut works on the same two events.
    ASSERT_EQ(perform("Cut"), 1);
    ASSERT_EQ(clipboard.getItemCount(), 1);
    auto* cut = dynamic_cast<MTransferMatrix*>(clipboard.getItemAs(0, "MTransferMatrix"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->countTracks(), 2) << "both copied";
    // The event that may not be removed is copied but stays on its track. The other one is taken
    // out.
    EXPECT_EQ(eventsOf(tracks[0]), std::vector<MEvent*>{keep});
    EXPECT_TRUE(eventsOf(tracks[1]).empty());
}

TEST_F(TransferTest, DeleteOfANamedObjectGoesWithTheSendersAction)
{
    auto* a = addEvent(tracks[0], 1.0, 1.0);
    auto* b = addEvent(tracks[0], 3.0, 1.0);
    selection->add(a);
    selection->add(b);
    auto* asked = new GAction("Edit", "Delete");
    asked->addAttribute("Object", a, false);
    // A query for a named object is refused, even though the same request succeeds when it is
    // performed.
    EXPECT_EQ(act(asked, true), -1);
    asked->release();
    auto* action = new GAction("Edit", "Delete");
    action->addAttribute("Object", a, false);
    // The list does not delete the event here. It takes it out of the selection and hangs a
    // command on the action, which the sender performs later.
    ASSERT_EQ(act(action), 1);
    EXPECT_FALSE(selection->contains(a));
    EXPECT_TRUE(selection->contains(b));
    EXPECT_EQ(eventsOf(tracks[0]).size(), 2u) << "the sender performs";
    ASSERT_NE(action->getAttribute("Command"), nullptr);
    action->removeAttribute("Object");
    // Performing the action through the history is what removes the event, by way of the attached
    // command.
    ASSERT_TRUE(history()->perform(action));
    EXPECT_EQ(eventsOf(tracks[0]), std::vector<MEvent*>{b});
    action->release();
    // On a locked track: refused.
    tracks[0]->setFlag(MEvent::kPositionLocked, true);
    auto* locked = new GAction("Edit", "Delete");
    locked->addAttribute("Object", b, false);
    EXPECT_EQ(act(locked), -1);
    locked->release();
    EXPECT_EQ(eventsOf(tracks[0]), std::vector<MEvent*>{b});
}

TEST_F(TransferTest, DuplicateSelectsTheCopyAndRepeatScrollsPastTheLast)
{
    auto* a = addEvent(tracks[0], 1.0, 2.0);
    auto* b = addEvent(tracks[2], 2.0, 2.0);
    selection->add(a);
    selection->add(b);
    ASSERT_EQ(perform("Duplicate"), 1);
    // The selection reaches from 1 to 4 over both rows, so each copy moves by 3, not by the length
    // of its own event.
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 3.0}, {4.0, 6.0}}));
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{2.0, 4.0}, {5.0, 7.0}}));
    EXPECT_FALSE(a->isSelected());
    // Row 0 holds the original and its copy by now, and the selected one has to be the copy.
    for (MEvent* e : eventsOf(tracks[0]))
        EXPECT_EQ(e->isSelected(), e != a);
    EXPECT_FALSE(selection->contains(a));

    // Repeat 3 of the copies (4 .. 7): at 7, 10, 13, in view up to 20 px past 16.
    editor->setVisibleRange(seconds(0.0), seconds(10.0), true, false);
    transferList()->repeatCount = 3;
    // The copies are still selected, so they are what gets repeated. The third copy ends at 16,
    // outside the 0 .. 10 in view, so the view has to scroll.
    ASSERT_EQ(perform("Repeat"), 1);
    EXPECT_EQ(transferList()->asked, 1);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 3.0}, {4.0, 6.0}, {7.0, 9.0}, {10.0, 12.0}, {13.0, 15.0}}));
    URect visible;
    ASSERT_TRUE(view->getVisibleRect(visible));
    EXPECT_GE(visible.right, pixelOf(16.0) + 20);
    // A cancelled dialog changes nothing.
    transferList()->repeatCount = 0;
    // A count of 0 makes askRepeat answer false, and the command passes that on as -1.
    EXPECT_EQ(perform("Repeat"), -1);
    EXPECT_EQ(spansOf(tracks[0]).size(), 5u);
}

TEST_F(TransferTest, ToRealCopyGivesSharedEventsTheirOwnNode)
{
    auto* original = addEvent<PartEvent>(tracks[0], 1.0, 1.0);
    original->setNode(new MListNode("Part"));
    // The event holds its node by now, so the reference from creating it is given up.
    original->getNode()->release();
    auto* alone = addEvent<PartEvent>(tracks[1], 1.0, 1.0);
    alone->setNode(new MListNode("Alone"));
    alone->getNode()->release();
    // Each event shows its node once, as inside the project.
    original->addNodeUser(nullptr);
    alone->addNodeUser(nullptr);
    selection->add(alone);
    // A node with one user has nothing to be separated from, so the query says 0. Performing it
    // still answers 1 but leaves no action in the history.
    EXPECT_EQ(act("Edit", "To Real Copy", true), 0);
    EXPECT_EQ(perform("To Real Copy"), 1);
    EXPECT_EQ(history()->countUndoActions(), 0);

    // Copied so that both events show the same node, as the checks below confirm. The node then
    // counts two users.
    MEvent* shared = original->copy(2);
    tracks[0]->getNode()->addEvent(shared);
    shared->addNodeUser(nullptr);
    ASSERT_EQ(original->getNode(), shared->getNode());
    EXPECT_EQ(original->getNode()->getUserCount(), 2);
    MDataNode* node = original->getNode();
    selection->add(shared);
    EXPECT_EQ(act("Edit", "To Real Copy", true), 1);
    ASSERT_EQ(perform("To Real Copy"), 1);
    EXPECT_EQ(description, "Convert to Real Copies");
    // The event that was converted gets the new node. The original keeps the old one, although
    // both shared it.
    EXPECT_NE(shared->getNode(), node);
    EXPECT_EQ(original->getNode(), node);
    undo();
    EXPECT_EQ(shared->getNode(), node);
}

// --- Range commands --------------------------------------------------------------------

class RangeTransferTest : public TransferTest {
protected:
    // Looks for the move of the range selection inside the newest undo action. False also when
    // there is no action or its command is not an MCommand.
    bool undoHoldsRangeMove()
    {
        GAction* last = history()->getUndoAction();
        auto* command = last ? dynamic_cast<MCommand*>(last->getAttribute("Command")) : nullptr;
        return command && command->containsClass("PRangeSelectionMoveCommand");
    }
    // Covers the five tracks of the fixture by their own pointers, so tracks made by a command are
    // not part of the result.
    std::vector<Spans> allSpans() const
    {
        std::vector<Spans> out;
        for (TestTrack* track : tracks)
            out.push_back(spansOf(track));
        return out;
    }
    // The ASSERT leaves only this helper and not the calling test. It keeps the next line from
    // asking an empty history for its action.
    void expectOneUndo(const char* text)
    {
        ASSERT_EQ(history()->countUndoActions(), 1);
        EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), text);
    }
};

TEST_F(RangeTransferTest, RangeCommandsAreEachOneActionThatUndoesWhole)
{
    struct Case {
        const char* name;
        const char* description; // none: nothing to undo
        std::vector<Spans> after;
        int32_t clipboardItems;
    };
    const Spans row{{1.0, 3.0}, {5.0, 6.0}};
    // The range 2 .. 4 on rows 1 and 2 cuts 1 .. 3 to 1 .. 2. Cut Time also closes the gap of 2,
    // so 5 .. 6 moves to 3 .. 4, and Duplicate puts the piece 2 .. 3 at 4 .. 5.
    const Case cases[] = {
        {"Copy", nullptr, {row, row, row, row, row}, 1},
        {"Cut", "Delete", {row, {{1.0, 2.0}, {5.0, 6.0}}, {{1.0, 2.0}, {5.0, 6.0}}, row, row}, 1},
        {"Cut Time", "Delete Time", {row, {{1.0, 2.0}, {3.0, 4.0}}, {{1.0, 2.0}, {3.0, 4.0}}, row, row}, 1},
        {"Duplicate", "Duplicate", {row, {{1.0, 3.0}, {4.0, 5.0}, {5.0, 6.0}}, {{1.0, 3.0}, {4.0, 5.0}, {5.0, 6.0}}, row, row}, 0},
    };
    for (TestTrack* track : tracks) {
        addEvent(track, 1.0, 2.0);
        addEvent(track, 5.0, 1.0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in each round, so the item count tells what this command put there and not what
        // an earlier one left.
        UClipboard::getClipboard().removeAllItems();
        selectRange(2.0, 4.0, 1, 2);
        EXPECT_EQ(act("Edit", c.name, true), 1);
        ASSERT_EQ(perform(c.name), 1);
        EXPECT_EQ(allSpans(), c.after);
        EXPECT_EQ(UClipboard::getClipboard().getItemCount(), c.clipboardItems);
        if (!c.description) {
            EXPECT_EQ(history()->countUndoActions(), 0);
            // Copy changes nothing in the project, so an undo here would have nothing to take
            // back.
            continue;
        }
        expectOneUndo(c.description);
        undo();
        EXPECT_EQ(allSpans(), (std::vector<Spans>(5, row)));
    }
    // Without an extent or with objects selected, none of them applies.
    for (const char* name : {"Copy", "Cut", "Cut Time", "Duplicate", "Repeat"}) {
        view->setSelection(new PRangeSelection(view, list->getScale()));
        EXPECT_EQ(act("Edit", name, true), -1) << name;
    }
}

TEST_F(RangeTransferTest, PasteOntoTracksThreeAndFourMovesTheRangeAndUndoes)
{
    addEvent(tracks[0], 1.0, 1.0);
    addEvent(tracks[1], 2.0, 1.0);
    selectRange(0.0, 4.0, 0, 1);
    ASSERT_EQ(perform("Copy"), 1);
    // Shorter than the copied 4 seconds on purpose: the range gives the start and the top row, but
    // does not cut the material.
    selectRange(10.0, 12.0, 3, 4);
    EXPECT_EQ(act("Edit", "Paste", true), 1);
    ASSERT_EQ(perform("Paste"), 1);
    EXPECT_EQ(spansOf(tracks[3]), (Spans{{11.0, 12.0}}));
    // 2 .. 3 lands at 12 .. 13, behind the end of the range at 12, and is kept.
    EXPECT_EQ(spansOf(tracks[4]), (Spans{{12.0, 13.0}}));
    EXPECT_EQ(spansOf(tracks[2]), Spans{});
    expectOneUndo("Paste");
    // The range follows the pasted material in the same action, so one undo takes back both.
    EXPECT_TRUE(undoHoldsRangeMove());
    undo();
    EXPECT_EQ(spansOf(tracks[3]), Spans{});
    EXPECT_EQ(spansOf(tracks[4]), Spans{});
    EXPECT_EQ(history()->countUndoActions(), 0);

    // At the origin the material goes back to its own start and rows, whatever the range.
    ASSERT_EQ(perform("Paste at Origin"), 1);
    // The copy lands exactly on its source at 1 .. 2. Rows that keep overlaps then hold the event
    // twice.
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}, {1.0, 2.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 3.0}, {2.0, 3.0}}));
    EXPECT_EQ(spansOf(tracks[3]), Spans{});
    undo();
    // Without a range: at the editor's transport position, on the recorded rows.
    view->setSelection(new PTrackListSelection(view, root));
    // The copied range began at 0, so material at 1 and 2 goes to 31 and 32.
    editor->setTransportPosition(TTime(gSecondsDomain, 30.0));
    ASSERT_EQ(perform("Paste"), 1);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}, {31.0, 32.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{2.0, 3.0}, {32.0, 33.0}}));
}

TEST_F(RangeTransferTest, PasteTimeOfAnEmptyRowStillMakesRoom)
{
    addEvent(tracks[0], 1.0, 1.0);
    addEvent(tracks[1], 20.0, 1.0);
    selectRange(0.0, 4.0, 0, 1); // row 1 holds nothing there
    ASSERT_EQ(perform("Copy"), 1);
    // An empty range is enough for Paste Time, since it only has to give the place and the rows.
    selectRange(10.0, 10.0, 0, 1);
    ASSERT_EQ(perform("Paste Time"), 1);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{1.0, 2.0}, {11.0, 12.0}}));
    // Nothing was copied from row 1, but its event still moves by the 4 seconds of the copied
    // range, from 20 to 24.
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{24.0, 25.0}}));
    expectOneUndo("Paste");
    undo();
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{20.0, 21.0}}));
}

TEST_F(RangeTransferTest, AnObjectInTheClipboardEnablesPasteButNotPasteAtOrigin)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    EXPECT_EQ(act("Edit", "Paste", true), -1) << "empty clipboard";
    auto* object = new TestEvent(0.0, 2.0);
    clipboard.addItem(object);
    object->release();
    EXPECT_EQ(act("Edit", "Paste", true), 1);
    EXPECT_EQ(act("Edit", "Paste at Origin", true), -1);
    selectRange(6.0, 8.0, 2, 3);
    ASSERT_EQ(perform("Paste"), 1);
    // The loose event starts at the range's start, 6, on its top row, 2.
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{6.0, 8.0}}));
    expectOneUndo("Paste");
    EXPECT_TRUE(undoHoldsRangeMove());
    // Two objects land on successive rows.
    undo();
    auto* second = new TestEvent(0.0, 1.0);
    clipboard.addItem(second);
    second->release();
    // The undo has put the range back as well, so this paste starts at 6 on row 2 again. The
    // second object goes one row down, with the same start.
    ASSERT_EQ(perform("Paste"), 1);
    EXPECT_EQ(spansOf(tracks[2]), (Spans{{6.0, 8.0}}));
    EXPECT_EQ(spansOf(tracks[3]), (Spans{{6.0, 7.0}}));
}

TEST_F(RangeTransferTest, InsertPlacesTheTransferWhereItsAttributesSay)
{
    addEvent(tracks[1], 3.0, 1.0);
    // The event lies 1 after the range start, so it lands at 21 from the transport position 20 and
    // at 41 from a time of 40.
    selectRange(2.0, 6.0, 1, 1);
    MTransferMatrix* matrix = view->createRangeTransfer(view->getSelection(), false);
    ASSERT_NE(matrix, nullptr);
    // The range is replaced, as it would otherwise set the place of the insert itself. The ranged
    // case at the end checks that.
    view->setSelection(new PTrackListSelection(view, root));
    editor->setTransportPosition(TTime(gSecondsDomain, 20.0));
    struct Case {
        const char* attribute;
        int32_t value;
        bool time; // a "Time" attribute of 40 s
        int32_t row;
        double start;
        int32_t rows;
    };
    const Case cases[] = {
        {"NewTracks", 1, false, 5, 21.0, 6},   // below the five rows
        {"DestTrack", 3, false, 4, 21.0, 5},   // recorded row 1 + 3
        {"DestTrack", 2, true, 3, 41.0, 5},
        {"OneTrack", 1, false, 0, 21.0, 5},    // everything on the offset's row, 0
        {"SelectedTrack", 1, false, 2, 21.0, 5}, // the first selected track's row + 1
    };
    // Selected through all the cases, so it also shows that the other attributes do not take the
    // selected track into account.
    tracks[1]->setSelected(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + std::to_string(c.value));
        auto* action = new GAction("Edit", "Insert");
        action->addAttribute("Transfer", matrix, false);
        action->addIntAttribute(c.attribute, c.value);
        if (c.time)
            action->addAttribute("Time", new TTime(gSecondsDomain, 40.0), true);
        EXPECT_EQ(act(action, true), 1);
        // The query before it left the action usable. This call releases it, so each case builds a
        // new one.
        ASSERT_EQ(perform("Insert", action), 1);
        ASSERT_EQ(view->countTrackViews(), c.rows);
        const Spans spans = rowSpans(c.row);
        EXPECT_NE(std::find(spans.begin(), spans.end(), std::make_pair(c.start, c.start + 1.0)), spans.end());
        expectOneUndo("Insert");
        undo();
        EXPECT_EQ(view->countTrackViews(), 5);
    }
    // With a range, "SelectedTrack" puts the transfer's top row on the range's top row,
    // at the range start.
    selectRange(30.0, 32.0, 3, 4);
    auto* ranged = new GAction("Edit", "Insert");
    ranged->addAttribute("Transfer", matrix, false);
    ranged->addIntAttribute("SelectedTrack", 1);
    // The event recorded on row 1 goes to the range's top row 3, so the recorded row is not added
    // here. It starts at 30 + 1.
    ASSERT_EQ(perform("Insert", ranged), 1);
    EXPECT_EQ(spansOf(tracks[3]), (Spans{{31.0, 32.0}}));
    undo();
    view->setSelection(new PTrackListSelection(view, root));
    // No transfer: 0.
    EXPECT_EQ(act("Edit", "Insert"), 0);
    // A locked destination: 0, nothing performed.
    tracks[4]->setFlag(MEvent::kPositionLocked, true);
    auto* locked = new GAction("Edit", "Insert");
    locked->addAttribute("Transfer", matrix, false);
    // Recorded row 1 plus 3 is row 4, the locked one.
    locked->addIntAttribute("DestTrack", 3);
    EXPECT_EQ(act(locked), 0);
    locked->release();
    EXPECT_EQ(history()->countUndoActions(), 0);
    matrix->release();
}

TEST_F(RangeTransferTest, DragOfARangeMovesOrCopiesItAndTheRangeFollows)
{
    addEvent(tracks[0], 2.0, 1.0);
    addEvent(tracks[2], 2.5, 1.0); // where the material lands: trimmed unless Shift
    // Row 2 removes what a placement covers, which is what Shift has to hold back at the end.
    tracks[2]->operations.overlaps = true;
    struct Case {
        const char* name;
        Spans row0, row2;
        const char* description;
    };
    const Case cases[] = {
        {"Move", {}, {{3.0, 4.0}}, "Move Range"},
        {"Duplicate", {{2.0, 3.0}}, {{3.0, 4.0}}, "Duplicate Range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectRange(1.0, 4.0, 0, 0);
        auto* action = new GAction("Edit", c.name);
        // Both points are in pixels, 3 below the top of their rows. From 1 s on row 0 to 2 s on
        // row 2 is a shift of 1 s and two rows, so 2 .. 3 lands at 3 .. 4.
        action->addAttribute("Origin", new UPoint(pixelOf(1.0), rowTop(0) + 3), true);
        action->addAttribute("Destination", new UPoint(pixelOf(2.0), rowTop(2) + 3), true);
        ASSERT_EQ(perform(c.name, action), 1);
        // The empty check comes first because front() of an empty vector is undefined. An empty
        // row is then caught by the size check below.
        const double shift = spansOf(tracks[2]).empty() ? 0.0 : spansOf(tracks[2]).front().first - 3.0;
        // A drop falls on whole pixels, so the time it stands for can be slightly off. For the
        // same reason row 2 is compared by its count and not by exact spans.
        EXPECT_NEAR(shift, 0.0, 0.05); // the drop's pixel
        EXPECT_EQ(spansOf(tracks[0]), c.row0);
        EXPECT_EQ(spansOf(tracks[2]).size(), c.row2.size()) << "the covered event is cleared";
        expectOneUndo(c.description);
        EXPECT_TRUE(undoHoldsRangeMove());
        undo();
        EXPECT_EQ(spansOf(tracks[0]), (Spans{{2.0, 3.0}}));
        EXPECT_EQ(spansOf(tracks[2]), (Spans{{2.5, 3.5}}));
    }
    // A query or a drop without its points is refused.
    EXPECT_EQ(act("Edit", "Move", true), -1);
    EXPECT_EQ(act("Edit", "Move"), -1);
    // With Shift held the covered event stays.
    selectRange(1.0, 4.0, 0, 0);
    // The key is held while the command is performed and let go before the checks.
    host.keyDown(ui::kKeyShift);
    auto* action = new GAction("Edit", "Move");
    action->addAttribute("Origin", new UPoint(pixelOf(1.0), rowTop(0) + 3), true);
    action->addAttribute("Destination", new UPoint(pixelOf(2.0), rowTop(2) + 3), true);
    ASSERT_EQ(perform("Move", action), 1);
    host.keyUp(ui::kKeyShift);
    EXPECT_EQ(spansOf(tracks[2]).size(), 2u);
}

TEST_F(RangeTransferTest, RepeatRangeAsksForOneToAHundredCopies)
{
    addEvent(tracks[0], 0.0, 1.0);
    struct Case {
        int32_t answer;
        int32_t result;
        size_t events; // on the row afterwards
    };
    // Cancel, the bounds, and one past the top (the dialog's limit, kept here too).
    const Case cases[] = {{0, -1, 1}, {1, 1, 2}, {3, 1, 4}, {99, 1, 100}, {100, 1, 101}, {101, 1, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        selectRange(0.0, 2.0, 0, 0);
        transferList()->numberAnswer = c.answer;
        transferList()->numberAsked.clear();
        ASSERT_EQ(perform("Repeat"), c.result);
        EXPECT_EQ(transferList()->numberAsked, std::vector<std::string>{"Repeat Range/Count/1/1/100"});
        EXPECT_EQ(eventsOf(tracks[0]).size(), c.events);
        if (c.result == 1) {
            expectOneUndo("Repeat");
            EXPECT_EQ(spansOf(tracks[0])[1], std::make_pair(2.0, 3.0));
            // The range is 2 seconds long, so copy n starts at 2n. With an answer of 3 there are 4
            // events, and the last is at 6 .. 7.
            EXPECT_EQ(spansOf(tracks[0]).back(), std::make_pair(2.0 * (c.events - 1), 2.0 * (c.events - 1) + 1.0));
            undo();
        }
        EXPECT_EQ(eventsOf(tracks[0]).size(), 1u);
    }
}

TEST_F(RangeTransferTest, FillLoopRepeatsFromTheLeftLocatorAndCutsTheLastCopy)
{
    addEvent(tracks[0], 20.0, 3.0);
    addEvent(tracks[0], 5.0, 1.0); // under the loop: cleared
    addEvent(tracks[1], 5.0, 1.0); // no material for this row: kept
    TGTransport::instance().setLocators(seconds(0.0), seconds(10.0));
    for (bool objects : {false, true}) {
        SCOPED_TRACE(objects);
        if (objects) {
            view->setSelection(new PTrackListSelection(view, root));
            addEvent(tracks[3], 20.0, 4.0);
            // The fixture's pointer still means the selection it was set up with, so it is taken
            // anew from the view before something is added.
            selection = static_cast<PTrackListSelection*>(view->getSelection());
            selection->add(eventsOf(tracks[3]).front());
        } else {
            // The range is longer than its 3-second event, so the copies step by 4 and leave a gap
            // of 1 between them.
            selectRange(20.0, 24.0, 0, 0);
        }
        EXPECT_EQ(act("Edit", "Fill Loop", true), 1);
        ASSERT_EQ(perform("Fill Loop"), 1);
        expectOneUndo("Fill Loop");
        if (objects) {
            // The one selected object is 4 long, so the copies follow each other without gaps. The
            // third starts at 8 and is cut at the right locator, 10.
            EXPECT_EQ(spansOf(tracks[3]), (Spans{{0.0, 4.0}, {4.0, 8.0}, {8.0, 10.0}, {20.0, 24.0}}));
        } else {
            // The copies start at 0, 4 and 8, and the last is cut from 8 .. 11 to 8 .. 10. The
            // event at 5 .. 6 lay under the loop and is gone.
            EXPECT_EQ(spansOf(tracks[0]), (Spans{{0.0, 3.0}, {4.0, 7.0}, {8.0, 10.0}, {20.0, 23.0}}));
            EXPECT_EQ(spansOf(tracks[1]), (Spans{{5.0, 6.0}}));
        }
        undo();
        // The undo also brings back the cleared event at 5, so the second round starts from the
        // same row.
        EXPECT_EQ(spansOf(tracks[0]), (Spans{{5.0, 6.0}, {20.0, 23.0}}));
    }
    // Locators at, and one step either side of, an empty loop.
    struct Case {
        double right;
        int32_t answer;
    };
    // A right locator before or at the left one gives no loop to fill. Half a second is enough for
    // the command to apply.
    for (const Case& c : {Case{-0.5, -1}, Case{0.0, -1}, Case{0.5, 1}}) {
        TGTransport::instance().setLocators(seconds(0.0), seconds(c.right));
        EXPECT_EQ(act("Edit", "Fill Loop", true), c.answer) << c.right;
    }
}

// Point events alone have an extent of 0, so stepping by it would not get any nearer to the right
// locator. One copy is placed at the left locator and that is all.
TEST_F(RangeTransferTest, FillLoopOfPointEventsOnlyPlacesThemOnce)
{
    addEvent<PointEvent>(tracks[0], 20.0, 0.0);
    selection->add(eventsOf(tracks[0]).front());
    TGTransport::instance().setLocators(seconds(0.0), seconds(10.0));
    ASSERT_EQ(perform("Fill Loop"), 1);
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{0.0, 0.0}, {20.0, 20.0}}));
}

}} // namespace
} // namespace lumetra::testing
