// Copy and paste of events between edit contexts through transfer matrices: what a copy
// keeps of a range or a set of events, where a paste puts each track's copies and rows,
// the clipboard paste with its range move and undo, and the loose objects.

#include <memory>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/eventframework/tests/EditContextFixture.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MCommand.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The editor window answers for the events its view's contexts edit, as the event editors
// do, so that the range move command finds the view.
class ShowingEditor : public PTimeEditController {
public:
    // Compares by pointer: an event counts as shown when a context of the shown view edits that
    // very object. For any other model the base class gives the answer.
    int32_t handleOwnerMessage(FMessage* message) override
    {
        // The base SetUp runs before shown is set, so a query in that phase must get past a null
        // holder.
        if (message->is("ModelCompare") && shown)
            if (CmObject* model = message->getObject("Model"))
                for (int32_t i = 0; i < shown->countContexts(); ++i)
                    if (shown->contextAt(i)->getEvent() == model)
                        return 1;
        return PTimeEditController::handleOwnerMessage(message);
    }
    // The same query can also arrive as a plain message. It goes through handleOwnerMessage so
    // both routes agree, and an answer other than 1 counts as not handled.
    bool handleMessage(FMessage* message) override
    {
        if (message->is("ModelCompare"))
            return handleOwnerMessage(message) == 1;
        return PTimeEditController::handleMessage(message);
    }
    // A plain pointer, set in SetUp once the view exists. A test that takes contexts off the view
    // has to point it at the view that still shows the track.
    MEditContextHolder* shown = nullptr;
};

class TransferMatrixTest : public EditContextTest {
protected:
    // SetUp and the last test cast editor to ShowingEditor without a check, so this override must
    // keep returning that type.
    PTimeEditController* makeEditor() override { return new ShowingEditor(); }
    void SetUp() override
    {
        EditContextTest::SetUp();
        static_cast<ShowingEditor*>(editor)->shown = view;
        // The clipboard is one object shared by all tests, so it is emptied before and after each.
        // Leftovers would turn the "empty" check and the paste results wrong.
        UClipboard::getClipboard().removeAllItems();
    }
    void TearDown() override
    {
        UClipboard::getClipboard().removeAllItems();
        EditContextTest::TearDown();
    }
    // Each track's copies as (relative start, length), the track's source and kind.
    static std::vector<std::vector<std::pair<double, double>>> contents(const MTransferMatrix& matrix)
    {
        // One inner list per matrix track, in the matrix's own track order, which need not be the
        // order of the project's tracks. The source and the kind are not part of the result. A
        // matrix without tracks gives an empty vector.
        std::vector<std::vector<std::pair<double, double>>> all;
        for (CmILink* link = matrix.getTracks().getFirst(); link; link = link->getNext()) {
            auto& list = all.emplace_back();
            // The casts are unchecked: the track list must hold MTransferTrack objects and each
            // event list MEvent objects.
            for (CmIDLink* e = static_cast<MTransferTrack*>(link)->getEvents().getFirst(); e; e = e->getNext())
                list.emplace_back(static_cast<MEvent*>(e)->getStart(), static_cast<MEvent*>(e)->getLength());
        }
        return all;
    }
    // The caller owns the matrix and must release it. The answer is null when none of the events
    // could be copied.
    MTransferMatrix* copyOf(std::initializer_list<MEvent*> events)
    {
        CmLinkedList list;
        for (MEvent* event : events)
            list.add(event);
        return view->copyObjects(list);
    }
    // pasteMatrix gathers its changes in the macro, and performing the macro under root carries
    // them out as one step named "Paste". A macro left empty is not performed, yet the answer is
    // still what pasteMatrix said.
    bool paste(MTransferMatrix* matrix, double time, int32_t row, uint32_t flags, MEditContext* target = nullptr,
               double* start = nullptr)
    {
        auto* macro = new MMacroCommand();
        const bool pasted = view->pasteMatrix(time, matrix, macro, row, flags, start, target);
        if (pasted && !macro->isEmpty())
            macro->perform("Paste", root);
        // Gives up the reference from new, whether or not the macro was performed.
        macro->release();
        return pasted;
    }
    using Times = std::vector<std::pair<double, double>>;
};

TEST_F(TransferMatrixTest, ARangeCopyKeepsWhatLiesInsideTheRangeRelativeToItsStart)
{
    TestEvent* across = addTo(0, "across", 2.0, 4.0); // 2 .. 6 s over 4 .. 8 s
    TestEvent* late = addTo(0, "late", 7.0, 3.0);     // 7 .. 10 s
    TestEvent* inside = addTo(1, "inside", 5.0, 1.0);
    TestRange range(view);
    // The sides are given in reverse, 8 before 4. The origin of 4 and the length of 4 checked
    // below show that the copy works with ordered sides.
    range.setRange(TTime(gSecondsDomain, 8.0), TTime(gSecondsDomain, 4.0));
    for (MEvent* event : {static_cast<MEvent*>(across), static_cast<MEvent*>(late), static_cast<MEvent*>(inside)})
        range.objects.add(event);

    MTransferMatrix* matrix = view->copyToMatrix(range, false);
    ASSERT_NE(matrix, nullptr);
    EXPECT_DOUBLE_EQ(matrix->getOrigin(), 4.0);
    EXPECT_DOUBLE_EQ(matrix->getLength(), 4.0);
    // Traced from the origin at 4 s: "across" is cut to 4 .. 6 and gives (0, 2), "late" is cut to
    // 7 .. 8 and gives (3, 1), "inside" lies wholly within and gives (1, 1). Events of one source
    // share a track.
    EXPECT_EQ(contents(*matrix), (std::vector<Times>{{{0.0, 2.0}, {3.0, 1.0}}, {{1.0, 1.0}}}));
    auto* first = static_cast<MTransferTrack*>(matrix->getTracks().getFirst());
    EXPECT_EQ(first->getSource(), tracks[0]);
    EXPECT_STREQ(first->getKindName().text(), tracks[0]->getClassName());
    EXPECT_EQ(matrix->firstTrackIndex(), 0);
    EXPECT_EQ(matrix->findTrack(tracks[0]->getClassName()), first);
    EXPECT_EQ(timesOf(0), (Times{{2.0, 4.0}, {7.0, 3.0}})) << "the originals stay";
    matrix->release();

    // An event that cannot be split is trimmed instead: its start moves, then its end.
    class Whole : public RowEvent {
    public:
        using RowEvent::RowEvent;
        // Without its own clone a copy would not be a Whole, and its split would be the inherited
        // one instead of the refusal below.
        CmObject* clone() const override { return new Whole(*this); }
        bool split(const MContext&, double, MEvent*&, MEvent*&) override { return false; }
    };
    // The event sticks out on both sides of 4 .. 8, so both trims are needed. Moving the start to
    // 4 and the end to 8 leaves (0, 4) relative to the range.
    auto* whole = new Whole(3.0, 7.0, 0); // 3 .. 10 s
    nodeOf(2)->addEvent(whole);
    TestRange over(view);
    over.setRange(TTime(gSecondsDomain, 4.0), TTime(gSecondsDomain, 8.0));
    over.objects.add(whole);
    MTransferMatrix* trimmed = view->copyToMatrix(over, false);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(contents(*trimmed), (std::vector<Times>{{{0.0, 4.0}}}));
    trimmed->release();

    // A range over nothing copyable answers none.
    TestRange empty(view);
    // No event is added to this range's objects, so there is nothing to copy. The result is null,
    // which also means there is no matrix to release.
    empty.setRange(TTime(gSecondsDomain, 100.0), TTime(gSecondsDomain, 101.0));
    EXPECT_EQ(view->copyToMatrix(empty, false), nullptr);
}

TEST_F(TransferMatrixTest, ObjectCopiesStartAtTheEarliestAndFollowTheLockRuleOrTheCopyTest)
{
    TestEvent* a = addTo(0, "a", 3.0, 2.0);
    TestEvent* b = addTo(2, "b", 6.0, 2.0);
    TestEvent* locked = addTo(1, "locked", 1.0, 1.0);
    // The two special events separate the two rules: "locked" is barred by the lock rule alone,
    // "sealed" by the copy test alone. Each copy below must therefore leave out exactly one of
    // them.
    locked->setFlag(MEvent::kPositionLocked, true);
    TestEvent* sealed = addTo(1, "sealed", 9.0, 1.0);
    sealed->setCopyable(false);

    MTransferMatrix* plain = copyOf({a, b, locked, sealed});
    ASSERT_NE(plain, nullptr);
    EXPECT_DOUBLE_EQ(plain->getOrigin(), 1.0) << "the copy test lets the position-locked one in";
    EXPECT_DOUBLE_EQ(plain->getLength(), 7.0);
    // With "sealed" left out, the earliest start is 1 and the last end 8, hence the length of 7.
    // The tracks follow the order in which the list first meets them, 0, 2, 1, and not the track
    // numbers.
    EXPECT_EQ(contents(*plain), (std::vector<Times>{{{2.0, 2.0}}, {{5.0, 2.0}}, {{0.0, 1.0}}}));
    plain->release();

    CmLinkedList list;
    for (MEvent* event : {static_cast<MEvent*>(a), static_cast<MEvent*>(b), static_cast<MEvent*>(locked),
                          static_cast<MEvent*>(sealed)})
        list.add(event);
    // True selects the lock rule in place of the copy test: "locked" drops out and "sealed" comes
    // in. The origin moves to 3 and the last end to 10, so the length is 7 again by coincidence.
    MTransferMatrix* locking = view->copyToMatrix(list, true);
    ASSERT_NE(locking, nullptr);
    EXPECT_DOUBLE_EQ(locking->getOrigin(), 3.0);
    EXPECT_DOUBLE_EQ(locking->getLength(), 7.0);
    EXPECT_EQ(contents(*locking), (std::vector<Times>{{{0.0, 2.0}}, {{3.0, 2.0}}, {{6.0, 1.0}}}));
    locking->release();

    EXPECT_EQ(copyOf({sealed}), nullptr) << "nothing may be copied";
    auto* elsewhere = new MListNode("elsewhere");
    auto* stranger = new TestEvent(1.0, 1.0);
    elsewhere->addEvent(stranger);
    // The event sits in a node that no context of the view edits, so the copy has no source to
    // file it under.
    EXPECT_EQ(copyOf({stranger}), nullptr) << "no context";
    elsewhere->release();
}

TEST_F(TransferMatrixTest, EachTrackGoesToTheContextOfItsSourceElseToTheFirstThatAccepts)
{
    TestEvent* a = addTo(1, "a", 2.0, 1.0);
    TestEvent* b = addTo(2, "b", 3.0, 2.0);
    MTransferMatrix* matrix = copyOf({a, b});
    ASSERT_NE(matrix, nullptr);
    // The origin is 2, so a lies at offset 0 and b at offset 1. Pasted at 20 they start at 20 and
    // 21, each on its own source track.
    EXPECT_TRUE(paste(matrix, 20.0, -1, 0, trackContexts[0]));
    EXPECT_EQ(timesOf(0), Times{}) << "with two tracks the target is not used";
    EXPECT_EQ(timesOf(1), (Times{{2.0, 1.0}, {20.0, 1.0}}));
    EXPECT_EQ(timesOf(2), (Times{{3.0, 2.0}, {21.0, 2.0}}));

    // With the second source's context closed its copies go to the first accepting one.
    view->removeContext(trackContexts[2]);
    // Context 0 is now the first that accepts, so b lands there at 40 + 1 = 41, while a still
    // finds the context of its source on track 1.
    EXPECT_TRUE(paste(matrix, 40.0, -1, 0));
    EXPECT_EQ(timesOf(0), (Times{{41.0, 2.0}}));
    EXPECT_EQ(timesOf(1), (Times{{2.0, 1.0}, {20.0, 1.0}, {40.0, 1.0}}));
    matrix->release();

    // One track goes to the target when one is given.
    MTransferMatrix* single = copyOf({a});
    // The same event copied alone has offset 0 and starts exactly at 50. The target wins over its
    // source, which is track 1.
    EXPECT_TRUE(paste(single, 50.0, -1, 0, trackContexts[0]));
    EXPECT_EQ(timesOf(0), (Times{{41.0, 2.0}, {50.0, 1.0}}));
    single->release();
}

TEST_F(TransferMatrixTest, RowsFitBelowTheGivenRowUnlessKeptAndNeverGoBelowZero)
{
    TestEvent* low = addTo(0, "low", 1.0, 1.0, 2);
    TestEvent* high = addTo(0, "high", 2.0, 1.0, 5);
    MTransferMatrix* matrix = copyOf({low, high});
    ASSERT_NE(matrix, nullptr);
    struct Case {
        int32_t row;
        uint32_t flags;
        std::vector<int32_t> rows;
    };
    // The copied rows are 2 and 5, a spread of 3 that each case keeps. Row 10 shifts both by 5.
    // Row 3 shifts by -2, which puts the lowest exactly on 0. Row 2 would need -3 and is held at
    // -2. With kPasteKeepRows the lowest row lands on the given one, so 2 becomes 10 and 5 becomes
    // 13.
    const Case cases[] = {
        {10, 0, {7, 10}}, // the highest lands on the row, the spacing kept
        {3, 0, {0, 3}},   // the lowest would fall below 0
        {2, 0, {0, 3}},   // one below that
        {10, MEditContextHolder::kPasteKeepRows, {10, 13}},
        {-1, 0, {2, 5}}, // no row: as they were
    };
    for (const Case& c : cases) {
        // The index is the distance from the start of the array, which works because c is a
        // reference into it. A loop over copies would make this meaningless.
        const int32_t index = int32_t(&c - cases);
        // Alternates between tracks 1 and 2, so track 0 keeps just the two originals. The matrix
        // has a single track, which is why the target is honoured.
        const int32_t track = 1 + index % 2;
        auto* macro = new MMacroCommand();
        ASSERT_TRUE(view->pasteMatrix(100.0 + 10.0 * index, matrix, macro, c.row, c.flags, nullptr,
                                      trackContexts[size_t(track)]));
        macro->perform("Paste", root);
        macro->release();
        const std::vector<int32_t> rows = rowsOf(track);
        // Each paste starts 10 s after the one before, so its two events are the last on the
        // track, the low one first because it starts 1 s earlier. The check relies on rowsOf
        // listing rows in time order.
        EXPECT_EQ(std::vector<int32_t>(rows.end() - 2, rows.end()), c.rows) << "row " << c.row;
    }
    matrix->release();
}

TEST_F(TransferMatrixTest, PasteFlagsClearSelectAlignAndShare)
{
    TestEvent* a = addTo(0, "a", 2.0, 2.0);
    auto* snapping = static_cast<LaneEvent*>(a);
    // The snap point is an offset from the event's start. For the point to fall on 30 the event
    // has to start at 30 - 0.5 = 29.5, which is also the start reported back.
    snapping->setSnapPoint(0.5);
    MTransferMatrix* matrix = copyOf({a});
    ASSERT_NE(matrix, nullptr);
    // Starts at 31, inside the 29.5 .. 31.5 that the pasted event covers, so kPasteClearSpan has
    // to remove it.
    addTo(1, "in the way", 31.0, 1.0);
    double start = 0.0;
    EXPECT_TRUE(paste(matrix, 30.0, -1,
                      MEditContextHolder::kPasteClearSpan | MEditContextHolder::kPasteSelect |
                          MEditContextHolder::kPasteAlignSnap,
                      trackContexts[1], &start));
    EXPECT_EQ(timesOf(1), (Times{{29.5, 2.0}})) << "the span cleared, the snap point on the time";
    EXPECT_DOUBLE_EQ(start, 29.5);
    MAccessor* accessor = nodeOf(1)->createAccessor(MAccessor::kRead);
    // The track holds a single event by now, so the first one read is the pasted one. It belongs
    // to the node and stays valid after the accessor is released.
    MEvent* pasted = accessor->next();
    accessor->release();
    EXPECT_TRUE(pasted->isSelected());
    matrix->release();

    // Shared copies keep the matrix copy's contents; plain ones get their own.
    class Part : public RowEvent {
    public:
        using RowEvent::RowEvent;
        CmObject* clone() const override { return new Part(*this); }
        MEvent* copy(int32_t mode) const override
        {
            // Mode 1 answers a copy stripped of its node, and every other mode takes the MEvent
            // route. A pasted event that ends up without contents would therefore show up in the
            // null check at the end.
            if (mode != 1)
                return MEvent::copy(mode);
            auto* empty = new Part(*this);
            empty->setNode(nullptr);
            return empty;
        }
    };
    auto* part = new Part(50.0, 4.0, 0);
    nodeOf(2)->addEvent(part);
    // From here on this local hides the fixture's contents() helper, so the helper cannot be
    // called by its short name in the rest of the test.
    auto* contents = new MListNode("contents");
    part->setNode(contents);
    contents->release();
    MTransferMatrix* parts = copyOf({part});
    ASSERT_NE(parts, nullptr);
    // One event was copied, so the first event of the first track is the matrix's copy of part.
    // The later comparisons are made against this copy's node, not against the node of the
    // original.
    auto* heldTrack = static_cast<MTransferTrack*>(parts->getTracks().getFirst());
    auto* held = static_cast<MEvent*>(heldTrack->getEvents().getFirst());
    EXPECT_NE(held->getNode(), contents) << "the matrix holds an independent copy";
    EXPECT_TRUE(paste(parts, 60.0, -1, MEditContextHolder::kPasteSharedCopies, trackContexts[2]));
    EXPECT_TRUE(paste(parts, 70.0, -1, 0, trackContexts[2]));
    std::vector<MDataNode*> nodes;
    MAccessor* walk = nodeOf(2)->createAccessor(MAccessor::kRead);
    // Collects the nodes in track order: the original at 50, the shared paste at 60, the plain
    // paste at 70. Indices 1 and 2 below depend on those paste times.
    while (MEvent* event = walk->next())
        nodes.push_back(event->getNode());
    walk->release();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1], held->getNode()) << "shared";
    EXPECT_NE(nodes[2], held->getNode());
    EXPECT_NE(nodes[2], nullptr);
    parts->release();
}

TEST_F(TransferMatrixTest, AClipboardPasteMovesTheRangeOverThePastedSpanAndUndoesWithTheEvents)
{
    TestEvent* a = addTo(0, "a", 2.0, 1.0);
    TestEvent* b = addTo(0, "b", 4.0, 2.0);
    MTransferMatrix* matrix = copyOf({a, b});
    ASSERT_NE(matrix, nullptr);
    // The clipboard keeps its own reference, so the test can release the matrix at once and paste
    // from it later.
    UClipboard::getClipboard().addItem(matrix);
    matrix->release();
    auto* range = new TestRange(view);
    range->setRange(TTime(gSecondsDomain, 30.0), TTime(gSecondsDomain, 31.0));
    range->setTracks(0, 0);
    view->setSelection(range);
    // The fixture's pointer stood for the selection that was just replaced, so it is cleared to
    // keep it from being used again.
    selection = nullptr;

    // A check-only call: it answers 1 and pastes nothing. The list of times after the real paste
    // would otherwise hold two more events.
    EXPECT_EQ(view->pasteFromClipboard(range, 0.0, nullptr, -1, true, false, nullptr), 1);
    auto* action = new GAction("Edit", "Paste");
    EXPECT_EQ(view->pasteFromClipboard(range, 0.0, action, -1, false, false, nullptr), 1);
    // The time argument was 0, but the given range decides: the copies go to its start, 30. With
    // the matrix origin at 2, a lands on 30 and b on 30 + 2 = 32.
    EXPECT_EQ(timesOf(0), (Times{{2.0, 1.0}, {4.0, 2.0}, {30.0, 1.0}, {32.0, 2.0}}));
    EXPECT_DOUBLE_EQ(range->startSeconds(), 30.0);
    // The matrix spans 2 .. 6, a length of 4, so the range grows from 30 .. 31 to 30 .. 34.
    EXPECT_DOUBLE_EQ(range->endSeconds(), 34.0) << "the range covers the pasted span";
    EXPECT_STREQ(action->getDescription().text(), "Paste");
    action->release();

    // A single undo must take back both the events and the range. Two separate steps would leave
    // one of them in place and fail the checks below.
    root->getActionProcessor()->undo();
    EXPECT_EQ(timesOf(0), (Times{{2.0, 1.0}, {4.0, 2.0}}));
    EXPECT_DOUBLE_EQ(range->startSeconds(), 30.0);
    EXPECT_DOUBLE_EQ(range->endSeconds(), 31.0) << "the old range comes back with the events";
    root->getActionProcessor()->redo();
    EXPECT_DOUBLE_EQ(range->endSeconds(), 34.0);
    EXPECT_EQ(timesOf(0).size(), 4u);

    // At the origin each matrix keeps its own start, whatever the range.
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 50.0, nullptr, -1, false, true, nullptr), 1);
    // The copies start at 2 and 4 again, beside the originals. The 50 passed as the time has no
    // effect when pasting at the origin.
    EXPECT_EQ(timesOf(0), (Times{{2.0, 1.0}, {2.0, 1.0}, {4.0, 2.0}, {4.0, 2.0}, {30.0, 1.0}, {32.0, 2.0}}));
}

TEST_F(TransferMatrixTest, CheckOnlyPasteNeedsAMatrixOrAnObjectAContextAccepts)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 0.0, nullptr, -1, true, false, nullptr), -1) << "empty";
    auto* text = new CmString("words");
    // The string stays on the clipboard for the rest of the test, so the later pastes also show
    // that an item no context accepts is passed over.
    clipboard.addItem(text);
    text->release();
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 0.0, nullptr, -1, true, false, nullptr), -1) << "nothing pasteable";

    // A loose event is accepted (not at the origin) and pasted as a copy each time.
    auto* loose = new TestEvent(0.0, 3.0);
    clipboard.addItem(loose);
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 0.0, nullptr, -1, true, false, nullptr), 1);
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 0.0, nullptr, -1, true, true, nullptr), -1);
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 12.0, nullptr, -1, false, false, nullptr), 1);
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 15.0, nullptr, -1, false, false, nullptr), 1);
    // No range, row or target is given, so both copies go to the first track. Each starts at its
    // own paste time and keeps the length of 3.
    EXPECT_EQ(timesOf(0), (Times{{12.0, 3.0}, {15.0, 3.0}}));
    EXPECT_EQ(loose->getParentNode(), nullptr) << "the clipboard's own event stays out of the project";
    EXPECT_DOUBLE_EQ(loose->getStart(), 0.0);
    // The test holds on to its reference until here because it reads the event after the pastes.
    loose->release();

    // The matrix is empty, yet its presence is enough for a check at the origin. The same call
    // answered -1 while the string and the loose event were the only items.
    auto* matrix = new MTransferMatrix();
    clipboard.addItem(matrix);
    matrix->release();
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 0.0, nullptr, -1, true, true, nullptr), 1);
}

TEST_F(TransferMatrixTest, PasteTimeOfALooseEventMovesLaterEventsByItsLength)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    auto* loose = new TestEvent(0.0, 3.0);
    clipboard.addItem(loose);
    loose->release();
    ASSERT_EQ(view->pasteFromClipboard(nullptr, 12.0, nullptr, -1, false, false, nullptr), 1);
    // Forgets the first paste, so that the undo below can reach nothing but the second one.
    root->getActionProcessor()->clear();
    // The last argument asks for time to be inserted: the new event takes 10 .. 13 and the one at
    // 12 moves by its length of 3 to 15. Both changes come back with one undo.
    EXPECT_EQ(view->pasteFromClipboard(nullptr, 10.0, nullptr, -1, false, false, nullptr, true), 1);
    EXPECT_EQ(timesOf(0), (Times{{10.0, 3.0}, {15.0, 3.0}}));
    root->getActionProcessor()->undo();
    EXPECT_EQ(timesOf(0), (Times{{12.0, 3.0}}));
    root->getActionProcessor()->redo();
    EXPECT_EQ(timesOf(0), (Times{{10.0, 3.0}, {15.0, 3.0}}));
}

TEST_F(TransferMatrixTest, TheMatrixKeepsLooseEntriesAndTheVirtualGroupsOfItsCopies)
{
    auto* matrix = new MTransferMatrix();
    EXPECT_EQ(matrix->firstTrackIndex(), -1);
    EXPECT_EQ(matrix->findTrack(), nullptr);
    auto* text = new CmString("x");
    EXPECT_TRUE(matrix->addEntry(1.5, text));
    EXPECT_FALSE(matrix->addEntry(2.0, nullptr));
    // One reference is the test's own from new, the other is the matrix's. The refused null entry
    // has added nothing.
    EXPECT_EQ(text->getRetainCount(), 2);
    auto* group = new MVirtualGroup("group");
    auto* member = new TestEvent(1.0, 1.0);
    group->addEvent(member);
    MVirtualGroupEvent* kept = matrix->addVirtualGroup(group);
    ASSERT_NE(kept, nullptr);
    // The lookup goes by membership: an event of the group leads to the kept group event, while
    // another event with the same times finds nothing.
    EXPECT_EQ(matrix->findVirtualGroup(member), kept);
    auto* other = new TestEvent(1.0, 1.0);
    EXPECT_EQ(matrix->findVirtualGroup(other), nullptr);
    group->release();
    matrix->release();
    EXPECT_EQ(text->getRetainCount(), 1) << "the entries' objects are released with the matrix";
    text->release();
    member->release();
    other->release();
}

TEST_F(TransferMatrixTest, TheRangeMoveCommandSwapsBetweenItsRangesWithOrWithoutAWindow)
{
    auto* shown = new TestRange(view);
    shown->setRange(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 2.0));
    view->setSelection(shown);
    selection = nullptr;
    auto makeRange = [&](double a, double b) {
        auto* range = new TestRange(view);
        range->setRange(TTime(gSecondsDomain, a), TTime(gSecondsDomain, b));
        return range;
    };
    // The old range comes first, then the new one. The test does not release either of them and
    // leaves them to the command.
    auto* command = new PRangeSelectionMoveCommand(tracks[0], makeRange(1.0, 2.0), makeRange(5.0, 9.0));
    CmLinkedList nodes, events;
    command->collectObjects(&nodes, &events);
    EXPECT_TRUE(nodes.isEmpty() && events.isEmpty()) << "it touches no project data";
    std::vector<std::pair<double, double>> seen;
    // Runs execute, undo, execute, undo. Each call applies one range and swaps the pair, so the
    // next call finds the opposite range ready.
    for (int step = 0; step < 4; ++step) {
        if (step % 2 == 0)
            command->execute();
        else
            command->undo();
        // Reads the same object every time, so this also shows that the command changes the times
        // of the selected range and does not replace the selection.
        seen.emplace_back(shown->startSeconds(), shown->endSeconds());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{5.0, 9.0}, {1.0, 2.0}, {5.0, 9.0}, {1.0, 2.0}}));

    // An event no window shows: the ranges still swap, so a later undo stays in step.
    auto* elsewhere = new PRangeSelectionMoveCommand(root, makeRange(1.0, 2.0), makeRange(7.0, 8.0));
    // No context edits root, so the window does not answer for it and the range on screen stays at
    // 1 .. 2. Inside the command the range to apply changes from 7 .. 8 to 1 .. 2.
    elsewhere->execute();
    EXPECT_DOUBLE_EQ(shown->startSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<TestRange*>(elsewhere->getRangeToApply())->startSeconds(), 1.0);
    auto* copy = static_cast<PRangeSelectionMoveCommand*>(elsewhere->clone());
    EXPECT_EQ(copy->getRangeToApply(), elsewhere->getRangeToApply()) << "the copy shares the ranges";
    // Both commands point at the same two ranges, so releasing the copy must leave them usable for
    // the one that remains.
    copy->release();
    elsewhere->release();
    command->release();
}

TEST_F(TransferMatrixTest, TheRangeMoveCommandGoesToTheFirstViewWithAContextOnTheEventOnly)
{
    auto rangeOf = [&](LaneView* on, double a, double b) {
        auto* range = new TestRange(on);
        range->setRange(TTime(gSecondsDomain, a), TTime(gSecondsDomain, b));
        return range;
    };
    // A second view in the same unit and one in a later unit, both on the first track.
    auto* second = new LaneView(URect(0, 0, 100, 100), nullptr, nullptr);
    unit->addSubController(second);
    auto* laterUnit = new LaneUnit();
    editor->addUnit(laterUnit);
    auto* later = new LaneView(URect(0, 0, 100, 100), nullptr, nullptr);
    laterUnit->addSubController(later);
    // Both views get the very context that the first view uses, so three views edit track 0 and
    // only the search order tells them apart.
    for (LaneView* each : {second, later})
        each->addContext(trackContexts[0]);
    TestRange* secondRange = rangeOf(second, 1.0, 2.0);
    TestRange* laterRange = rangeOf(later, 1.0, 2.0);
    second->setSelection(secondRange);
    later->setSelection(laterRange);
    auto* command = new PRangeSelectionMoveCommand(tracks[0], rangeOf(nullptr, 1.0, 2.0), rangeOf(nullptr, 5.0, 9.0));

    // The first view with a context on the event has a plain selection: the search stops
    // there all the same, and no later view gets the range.
    command->execute();
    EXPECT_DOUBLE_EQ(secondRange->startSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(laterRange->startSeconds(), 1.0);
    // Swaps the ranges back even though no view took them. Without this call the next execute
    // would apply 1 .. 2 instead of 5 .. 9.
    command->undo();

    // Without the first view's context the second view of the unit is first; the later
    // unit still gets nothing.
    view->removeContext(trackContexts[0]);
    // The editor answers from the contexts of this view. Left on the first view, which has just
    // lost its context for track 0, it would deny the event and the command would find no window.
    static_cast<ShowingEditor*>(editor)->shown = second; // the window still shows the track
    command->execute();
    EXPECT_EQ(std::make_pair(secondRange->startSeconds(), secondRange->endSeconds()), std::make_pair(5.0, 9.0));
    EXPECT_DOUBLE_EQ(laterRange->startSeconds(), 1.0);
    command->undo();
    EXPECT_EQ(std::make_pair(secondRange->startSeconds(), secondRange->endSeconds()), std::make_pair(1.0, 2.0));

    // With the editor closed between the action and its undo, the undo swaps silently, so
    // that the redo that follows still applies the new range.
    command->execute();
    // Only the window goes away here. The cleanup at the end still uses the editor and the unit,
    // and the second view keeps its 5 .. 9.
    UController::getController()->removeWindow(window);
    command->undo();
    EXPECT_DOUBLE_EQ(secondRange->startSeconds(), 5.0) << "no window shows the event: nothing on screen changes";
    // The undo swapped the pair although nothing was shown: 5 .. 9 is the next to apply and 1 .. 2
    // the other. Without the swap a redo would apply the old range.
    EXPECT_DOUBLE_EQ(static_cast<TestRange*>(command->getRangeToApply())->startSeconds(), 5.0);
    EXPECT_DOUBLE_EQ(static_cast<TestRange*>(command->getOtherRange())->startSeconds(), 1.0);

    command->release();
    // The selections and the borrowed contexts come off before the views are removed and released,
    // since the contexts belong to the fixture's setup and not to these views.
    for (LaneView* each : {second, later}) {
        each->setSelection(nullptr);
        each->removeAllContexts();
    }
    unit->removeSubController(second);
    laterUnit->removeSubController(later);
    editor->removeUnit(laterUnit);
    laterUnit->release();
    second->release();
    later->release();
}

}} // namespace
} // namespace lumetra::testing
