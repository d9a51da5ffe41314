// Editing through folder parts: removals and mutes carried to the member parts, the
// range operations carried to the member tracks, and range copies and pastes between
// closed folders.

#include "editors/timeframework/MTransferFolder.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GActionProcessor.h"
#include "model/MEditTransaction.h"
#include "model/commands/MCommand.h"
#include "model/MEventOperations.h"
#include "model/MFolderDataOperations.h"
#include "model/MRangeOperationVisitor.h"
#include "model/tests/FolderTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The operations of a track kind that takes parts and pastes them.
class PartTrackOperations : public MEventOperations {
public:
    // The null test comes first, so a null object is refused without a call on it. Whatever else
    // is offered must be an MPartEvent or derived from it.
    bool accepts(CmObject* object) override { return object && object->isA("MPartEvent"); }
};

// A member track class of its own, so a paste can tell it from the tracks that addTrack makes. Its
// operations take parts, which the paste tests need on both the source and the target folder.
class PartTrack : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(PartTrack, MTrackEvent)
public:
    using MTrackEvent::MTrackEvent;
    MEventOperations* getOperations() const override
    {
        // One operations object serves every PartTrack. It is made on the first call and never
        // deleted, so callers may keep the pointer but must not free it.
        static auto* operations = new PartTrackOperations;
        return operations;
    }
    static void registerClass()
    {
        // SetUp calls this before each test, while the class record outlives a single test. The
        // check skips the registration once a record is there.
        if (!typeNames.record)
            lumetra::registerClass<PartTrack>(MTrackEvent::classRecord(), &createDefaultInstance<PartTrack>);
    }
};

// Builds the folders, lanes and contexts the tests work on. A typical test makes a closed folder,
// asks laneOf for its lane, wraps that in a laneContext and hands both to the shared
// MFolderDataOperations. Results are then read from the member tracks with spans, or from the lane
// with parts.
class FolderOperationsTest : public FolderFixture {
protected:
    void SetUp() override
    {
        FolderFixture::SetUp();
        PartTrack::registerClass();
    }

    // A closed folder of member tracks, each with parts (start, length) of its own.
    MFolderTrack* closedFolder(const char* name, const std::vector<std::vector<std::pair<double, double>>>& content,
                               bool partTracks = false)
    {
        MFolderTrack* folder = addFolderTrack(name);
        // A new folder is open, and an open folder answers the range operations differently, so it
        // is closed here explicitly.
        folder->setExpanded(false);
        // Members are added in the order of `content`, so memberAt(folder, i) is the track for
        // content[i]. An empty entry still makes a member, only without parts: {{}, {}} gives two
        // empty tracks to paste on.
        for (const auto& spans : content) {
            MTrackList* list = folder->getMemberList();
            MTrackEvent* member = partTracks ? addPartTrack(list) : addTrack("M", list);
            for (const auto& [start, length] : spans)
                addPart(member, "p", start, length);
        }
        return folder;
    }
    MTrackEvent* addPartTrack(MTrackList* list)
    {
        auto* node = new MListNode("P");
        auto* track = new MTrack(root, PortReference());
        auto* event = new PartTrack(node, track);
        // The references from `new` are given up once the event is built on the node and the
        // track. From here on the event is what holds them.
        node->release();
        track->release();
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function with a
        // result cannot do.
        EXPECT_TRUE(list->addEvent(event));
        return event;
    }
    static MTrackEvent* memberAt(MFolderTrack* folder, int32_t index)
    {
        // The cast is unchecked, so the index must lie within the member list.
        return static_cast<MTrackEvent*>(folder->getMemberList()->getEvent(index));
    }
    // This hides the base fixture's version, which takes a node, so the call has to name
    // EditFixture.
    static std::string spans(MTrackEvent* track) { return EditFixture::spans(track->getNode()); }
    // Makes a context for the lane on top of the root context. The fixture keeps the reference, so
    // a test can pass the result straight on and never releases it.
    MContext* laneContext(MFolderDataTrack* lane)
    {
        auto* context = new MContext(*rootContext, lane);
        laneContexts.emplace_back(context);
        return context;
    }
    void TearDown() override
    {
        // The contexts go first, because they were built on the root context and the lanes, which
        // the base fixture releases next.
        laneContexts.clear();
        FolderFixture::TearDown();
    }

    // Contexts are reference counted, so the smart pointer gives its reference back with release()
    // and does not delete the object.
    struct Releaser {
        void operator()(MContext* context) const { context->release(); }
    };
    std::vector<std::unique_ptr<MContext, Releaser>> laneContexts;
};

TEST_F(FolderOperationsTest, TheLaneAnswersTheFolderOperations)
{
    MFolderTrack* folder = closedFolder("F", {{{0, 10}}});
    MFolderDataTrack* lane = laneOf(folder);
    MContext* context = laneContext(lane);
    EXPECT_EQ(context->getEventOperations(), &MFolderDataOperations::instance());
    MEventOperations& operations = MFolderDataOperations::instance();
    EXPECT_TRUE(operations.canOpen(partAt(lane, 0)));
    // The part on the member track itself, not the folder part that stands for it on the lane. The
    // folder operations must turn it down, just as they do null.
    MEvent* member = memberAt(folder, 0)->getNode()->getEvent(0);
    EXPECT_FALSE(operations.canOpen(member));
    EXPECT_FALSE(operations.canOpen(nullptr));
    MEditTransaction transaction(root);
    // Cropping is refused with either value of the flag, and with or without an accessor.
    EXPECT_FALSE(operations.cropRange(transaction, *context, 0.0, 5.0, false, lane->getNode()->createAccessor(0)));
    EXPECT_FALSE(operations.cropRange(transaction, *context, 0.0, 5.0, true, nullptr));
    EXPECT_FALSE(operations.removeEvent(transaction, *context, member)) << "not a folder part";
    EXPECT_FALSE(operations.setMuted(*context, member, true));
    // The refused crops and the refused removal have collected no command.
    EXPECT_TRUE(transaction.isEmpty());
    CmLinkedList source;
    source.addLast(partAt(lane, 0));
    CmLinkedList target;
    // A folder part cannot be copied as an ordinary event, and the target list stays empty after
    // the refusal.
    EXPECT_FALSE(operations.copyEvents(root, source, target, 0));
    EXPECT_TRUE(target.isEmpty());
}

// One folder part for three member parts on three members: three removals, the parts
// deselected, and after the commit the lane has nothing there.
TEST_F(FolderOperationsTest, RemovingAFolderPartRemovesEachMemberPartBehindIt)
{
    MFolderTrack* folder = closedFolder("F", {{{0, 10}, {40, 5}}, {{1, 10}}, {{2, 10}}});
    MFolderDataTrack* lane = laneOf(folder);
    // The parts 0-10, 1-11 and 2-12 overlap and share one folder part from 0 to 12. The part at 40
    // stands alone, although it lies on the first member too.
    ASSERT_EQ(parts(lane), "0-12[3] 40-45[1]");
    // Selected beforehand, so that the deselection by the removal can be seen.
    for (int32_t i = 0; i < 3; ++i)
        memberAt(folder, i)->getNode()->getEvent(0)->setSelected(true);
    MContext* context = laneContext(lane);
    MEditTransaction transaction(root);
    ASSERT_TRUE(MFolderDataOperations::instance().removeEvent(transaction, *context, partAt(lane, 0)));
    ASSERT_NE(transaction.getMacro(), nullptr);
    // One command per member part. The folder part adds none of its own, since the lane only
    // follows its members.
    EXPECT_EQ(transaction.getMacro()->getCommandCount(), 3);
    // The member parts are still in their nodes before the commit, but removeEvent has already
    // deselected them.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(memberAt(folder, i)->getNode()->getEvent(0)->isSelected());
    ASSERT_TRUE(transaction.commit("Delete"));
    // The lane learns of member changes through the queued node updates, so its text is compared
    // only after a delivery. The same holds after the undo below.
    deliver();
    EXPECT_EQ(spans(memberAt(folder, 0)), "40-45");
    EXPECT_EQ(spans(memberAt(folder, 1)), "");
    EXPECT_EQ(parts(lane), "40-45[1]");
    history().undo();
    deliver();
    EXPECT_EQ(parts(lane), "0-12[3] 40-45[1]");
}

TEST_F(FolderOperationsTest, MutingAFolderPartMutesItsMembersAtOnceWithoutAnUndoEntry)
{
    MFolderTrack* folder = closedFolder("F", {{{0, 10}}, {{1, 10}}, {{30, 5}}});
    MFolderDataTrack* lane = laneOf(folder);
    // Delivers what building the folder has queued, so that the change flags read further down
    // come from the mute.
    deliver();
    MFolderDataEvent* part = partAt(lane, 0);
    MFolderDataEvent* other = partAt(lane, 1);
    const int32_t undoBefore = history().countUndoActions();
    // setMuted takes no transaction: it changes the member parts directly, which is why the undo
    // count stays the same.
    ASSERT_TRUE(MFolderDataOperations::instance().setMuted(*laneContext(lane), part, true));
    EXPECT_EQ(history().countUndoActions(), undoBefore);
    EXPECT_TRUE(memberAt(folder, 0)->getNode()->getEvent(0)->isMuted());
    EXPECT_TRUE(memberAt(folder, 1)->getNode()->getEvent(0)->isMuted());
    // The third member's part is behind the other folder part, so it keeps its state.
    EXPECT_FALSE(memberAt(folder, 2)->getNode()->getEvent(0)->isMuted());
    EXPECT_TRUE(part->isSelected());
    // All bits of the mute-only mark must be set on the lane's node; other bits are masked out.
    // The delivery that follows keeps the existing folder parts, so pointers to them remain
    // usable.
    EXPECT_EQ(lane->getNode()->getChangeFlags() & MFolderDataTrack::kMuteOnlyChange,
              MFolderDataTrack::kMuteOnlyChange);
    deliver();
    // The same part objects, their mute states refreshed.
    EXPECT_EQ(partAt(lane, 0), part);
    EXPECT_EQ(partAt(lane, 1), other);
    EXPECT_TRUE(part->isMuted());
    EXPECT_TRUE(part->isSelected());
    EXPECT_EQ(parts(lane), "0-11m[2] 30-35[1]");
    ASSERT_TRUE(MFolderDataOperations::instance().setMuted(*laneContext(lane), part, false));
    deliver();
    EXPECT_EQ(parts(lane), "0-11[2] 30-35[1]");
}

TEST_F(FolderOperationsTest, InsertTimeReachesEveryMemberOfAClosedFolderOnly)
{
    MFolderTrack* folder = closedFolder("F", {{{10, 5}}, {{20, 5}}});
    // The inner folder stays open, as it was made. Its member is still reached below, once the
    // outer folder is closed.
    MFolderTrack* inner = addFolderTrack("Inner", folder->getMemberList());
    MTrackEvent* deep = addTrack("Deep", inner->getMemberList());
    addPart(deep, "d", 30.0, 5.0);
    MFolderDataTrack* lane = laneOf(folder);
    MContext* context = laneContext(lane);
    MEventOperations& operations = MFolderDataOperations::instance();

    // While the folder is open its lane refuses, both when asked with the check flag (true) and
    // when told to act (false).
    folder->setExpanded(true);
    {
        MEditTransaction transaction(root);
        EXPECT_FALSE(operations.insertTime(transaction, *context, 0.0, 4.0, true, false, nullptr));
        EXPECT_FALSE(operations.insertTime(transaction, *context, 0.0, 4.0, false, false, nullptr));
        EXPECT_TRUE(transaction.isEmpty());
    }
    folder->setExpanded(false);
    MEditTransaction transaction(root);
    // With the check flag the call only answers whether the insertion is possible. The same
    // transaction can therefore be used for the real call next.
    EXPECT_TRUE(operations.insertTime(transaction, *context, 0.0, 4.0, true, false, nullptr));
    EXPECT_TRUE(transaction.isEmpty()) << "a check collects nothing";
    ASSERT_TRUE(operations.insertTime(transaction, *context, 0.0, 4.0, false, false, nullptr));
    ASSERT_TRUE(transaction.commit("Insert Time"));
    // Four units inserted at 0 move each part by 4: 10-15 becomes 14-19, 20-25 becomes 24-29, and
    // the nested 30-35 becomes 34-39.
    EXPECT_EQ(spans(memberAt(folder, 0)), "14-19");
    EXPECT_EQ(spans(memberAt(folder, 1)), "24-29");
    EXPECT_EQ(spans(deep), "34-39");
}

// The project's own range edit walks into folders at any depth, one undoable step.
TEST_F(FolderOperationsTest, AProjectWideInsertTimeReachesTheMembersOfNestedFolders)
{
    MFolderTrack* folder = closedFolder("F", {{{10, 5}}});
    MFolderTrack* inner = addFolderTrack("Inner", folder->getMemberList());
    MTrackEvent* deep = addTrack("Deep", inner->getMemberList());
    addPart(deep, "d", 30.0, 5.0);
    MTrackEvent* top = addTrack("Top");
    addPart(top, "t", 2.0, 1.0);
    const int32_t before = history().countUndoActions();
    // The edit starts from the root, so no lane or context is needed. Ten units go in at 5: the
    // parts at 10 and 30 move to 20 and 40, while 2-3 ends before the insertion and stays.
    ASSERT_TRUE(performRangeOperation(root, MRangeOperationVisitor::Kind::InsertTime, 5.0, 10.0, false, "Insert Time"));
    EXPECT_EQ(history().countUndoActions(), before + 1);
    EXPECT_EQ(spans(memberAt(folder, 0)), "20-25");
    EXPECT_EQ(spans(deep), "40-45");
    EXPECT_EQ(spans(top), "2-3");
    history().undo();
    EXPECT_EQ(spans(deep), "30-35");
}

TEST_F(FolderOperationsTest, DeleteTimeOnAnOpenFolderIsTheLanesOnlyWhenTheEditCoversItAlone)
{
    MFolderTrack* folder = closedFolder("F", {{{10, 5}}, {{20, 5}}});
    folder->setExpanded(true);
    MFolderDataTrack* lane = laneOf(folder);
    MContext* context = laneContext(lane);
    MEventOperations& operations = MFolderDataOperations::instance();
    // laneOf has filed the folder's edit context as the first entry, and the member's context is
    // built on that one.
    auto* memberContext = new MContext(*folderContexts[0], memberAt(folder, 0));
    {
        MEditTransaction transaction(root);
        // The edit now names the lane and also a member of the same folder, so it does not cover
        // the lane alone. The lane then declines to act for its members and collects nothing.
        transaction.addTrackContext(context);
        transaction.addTrackContext(memberContext);
        EXPECT_TRUE(operations.deleteTime(transaction, *context, 0.0, 5.0, true, false, nullptr))
            << "a check is answered";
        EXPECT_FALSE(operations.deleteTime(transaction, *context, 0.0, 5.0, false, false, nullptr));
        EXPECT_FALSE(operations.deleteRange(transaction, *context, 10.0, 5.0, false, nullptr, false));
        EXPECT_FALSE(operations.splitRange(transaction, *context, 12.0, 0.0, false, false, nullptr));
        EXPECT_TRUE(transaction.isEmpty());
    }
    // Released only after the transaction that was given this context has gone out of scope.
    memberContext->release();
    MEditTransaction transaction(root);
    // This time the lane's context is the only one in the edit, so the open folder's lane carries
    // the deletion to its members.
    transaction.addTrackContext(context);
    ASSERT_TRUE(operations.deleteTime(transaction, *context, 0.0, 5.0, false, false, nullptr));
    ASSERT_TRUE(transaction.commit("Delete Time"));
    // Removing 0 to 5 pulls later parts back by 5: 10-15 becomes 5-10, and 20-25 becomes 15-20.
    EXPECT_EQ(spans(memberAt(folder, 0)), "5-10");
    EXPECT_EQ(spans(memberAt(folder, 1)), "15-20");
}

TEST_F(FolderOperationsTest, ALockedMemberStopsARangeOperation)
{
    MFolderTrack* folder = closedFolder("F", {{{10, 5}}, {{20, 5}}});
    memberAt(folder, 1)->setLocked(true);
    MFolderDataTrack* lane = laneOf(folder);
    MEditTransaction transaction(root);
    MEventOperations& operations = MFolderDataOperations::instance();
    // One locked member is enough to refuse the whole operation, even though the first member is
    // free to change.
    EXPECT_FALSE(operations.deleteRange(transaction, *laneContext(lane), 0.0, 30.0, false, nullptr, false));
    memberAt(folder, 1)->setLocked(false);
    // The second attempt gets a transaction of its own, so nothing from the refused one can affect
    // it.
    MEditTransaction unlocked(root);
    EXPECT_TRUE(operations.deleteRange(unlocked, *laneContext(lane), 0.0, 30.0, false, nullptr, false));
}

TEST_F(FolderOperationsTest, ARangeCopyHasOneTransferTrackPerMemberInMemberOrder)
{
    MFolderTrack* folder = closedFolder("F", {{{3, 3}}, {{5, 1}}, {{9, 2}}, {{20, 1}}});
    MFolderDataTrack* lane = laneOf(folder);
    // The range is given as start and length, here 4 to 10. The caller owns the returned copy.
    std::unique_ptr<MTransferTrack> copy(
        MFolderDataOperations::instance().copyRange(*laneContext(lane), 4.0, 6.0, 7, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isFolder());
    EXPECT_EQ(copy->getIndex(), 7);
    const auto& children = static_cast<MTransferFolder*>(copy.get())->getChildren();
    std::vector<int32_t> owners;
    std::vector<std::string> events;
    for (CmILink* link = children.getFirst(); link; link = link->getNext()) {
        auto* track = static_cast<MTransferTrack*>(link);
        // On a child the index is the member's position in the folder, while on the transfer
        // folder it is the number passed to copyRange, here 7.
        owners.push_back(track->getIndex());
        auto* event = static_cast<MEvent*>(track->getEvents().getFirst());
        // to_string gives six decimals, so "2.000000" is cut to "2.0". This works because the
        // numbers here have a single digit before the point.
        events.push_back(std::to_string(event->getStart()).substr(0, 3) + "+" +
                         std::to_string(event->getLength()).substr(0, 3));
    }
    // The fourth member's part at 20 lies outside the range, so that member gets no transfer
    // track.
    EXPECT_EQ(owners, (std::vector<int32_t>{0, 1, 2}));
    // Starts count from the beginning of the range. 3-6 is cut to 4-6 and gives 0+2, 5-6 gives
    // 1+1, and 9-11 is cut to 9-10 and gives 5+1.
    EXPECT_EQ(events, (std::vector<std::string>{"0.0+2.0", "1.0+1.0", "5.0+1.0"})) << "trimmed to 4 to 10";
    // A range without parts, 30 to 34, gives null and not an empty transfer folder.
    EXPECT_EQ(MFolderDataOperations::instance().copyRange(*laneContext(lane), 30.0, 4.0, 0, false), nullptr);
}

// Pasting lands each transfer track on the member at its position; a copy of three
// members does not fit a folder of two, and a member of another class refuses.
TEST_F(FolderOperationsTest, APasteNeedsAMemberOfTheSameClassAtEachPosition)
{
    MFolderTrack* source = closedFolder("Source", {{{4, 2}}, {{5, 2}}, {{6, 2}}}, true);
    MFolderTrack* pair = closedFolder("Pair", {{}, {}}, true);
    MFolderTrack* triple = closedFolder("Triple", {{}, {}, {}}, true);
    MFolderTrack* plain = closedFolder("Plain", {{}, {}, {}});
    MFolderDataTrack* from = laneOf(source);
    std::unique_ptr<MTransferTrack> copy(
        MFolderDataOperations::instance().copyRange(*laneContext(from), 4.0, 4.0, 0, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(static_cast<MTransferFolder*>(copy.get())->countChildren(), 3);
    const int32_t undoBefore = history().countUndoActions();

    // Each target fails for one reason: the pair has the right class but too few members, the
    // plain folder has three members of the wrong class.
    for (MFolderTrack* target : {pair, plain}) {
        SCOPED_TRACE(target->getName());
        MFolderDataTrack* into = laneOf(target);
        {
            MEditTransaction transaction(root);
            EXPECT_FALSE(MFolderDataTrack::pasteTransferFolder(into, transaction, *copy, 10.0, 14.0, false));
            // The caller drops a refused paste: nothing is committed.
        }
        EXPECT_EQ(history().countUndoActions(), undoBefore);
        for (int32_t i = 0; i < target->getMemberList()->getEventCount(); ++i)
            EXPECT_EQ(spans(memberAt(target, i)), "");
    }

    MFolderDataTrack* into = laneOf(triple);
    MEditTransaction transaction(root);
    // The copied parts sit at offsets 0, 1 and 2, so they land at 10, 11 and 12. The paste leaves
    // the copy as it was, and it is used again below.
    ASSERT_TRUE(MFolderDataTrack::pasteTransferFolder(into, transaction, *copy, 10.0, 14.0, false));
    ASSERT_TRUE(transaction.commit("Paste"));
    EXPECT_EQ(spans(memberAt(triple, 0)), "10-12");
    EXPECT_EQ(spans(memberAt(triple, 1)), "11-13");
    EXPECT_EQ(spans(memberAt(triple, 2)), "12-14");
    // A shorter target range cuts what runs past it.
    MEditTransaction shorter(root);
    // The range is now only 1.5 long. The first part, 20-22, is cut at 21.5; the third would start
    // at 22 and is dropped.
    ASSERT_TRUE(MFolderDataTrack::pasteTransferFolder(into, shorter, *copy, 20.0, 21.5, false));
    ASSERT_TRUE(shorter.commit("Paste"));
    EXPECT_EQ(spans(memberAt(triple, 0)), "10-12 20-21.5");
    EXPECT_EQ(spans(memberAt(triple, 2)), "12-14") << "starting past the range: left out";
}

// A track whose flag 0x1 is set has the range cleared before the paste lands on it.
TEST_F(FolderOperationsTest, APasteClearsTheRangeFirstOnATrackThatAsksForIt)
{
    MFolderTrack* source = closedFolder("Source", {{{4, 2}}}, true);
    // The part 9-12 reaches into the paste range 10 to 14, and 20-22 lies beyond it. One shows the
    // cut, the other that nothing outside is touched.
    MFolderTrack* target = closedFolder("Target", {{{9, 3}, {20, 2}}}, true);
    std::unique_ptr<MTransferTrack> copy(
        MFolderDataOperations::instance().copyRange(*laneContext(laneOf(source)), 4.0, 4.0, 0, false));
    ASSERT_NE(copy, nullptr);
    MFolderDataTrack* into = laneOf(target);
    {
        MEditTransaction transaction(root);
        ASSERT_TRUE(MFolderDataTrack::pasteTransferFolder(into, transaction, *copy, 10.0, 14.0, false));
        ASSERT_TRUE(transaction.commit("Paste"));
    }
    EXPECT_EQ(spans(memberAt(target, 0)), "9-12 10-12 20-22") << "a plain track keeps what was there";
    // Takes the first paste back, so that the second one meets the same content with only the flag
    // changed.
    history().undo();
    // The bit is added to the flags already there, so the track's other settings stay.
    memberAt(target, 0)->setTrackFlags(memberAt(target, 0)->getTrackFlags() | 0x1);
    MEditTransaction transaction(root);
    ASSERT_TRUE(MFolderDataTrack::pasteTransferFolder(into, transaction, *copy, 10.0, 14.0, false));
    ASSERT_TRUE(transaction.commit("Paste"));
    // Clearing 10 to 14 shortens 9-12 to 9-10 before the copied part lands at 10. The part at 20
    // is outside the cleared range.
    EXPECT_EQ(spans(memberAt(target, 0)), "9-10 10-12 20-22");
}

TEST_F(FolderOperationsTest, ATransferFolderFromFolderPartsGroupsByMember)
{
    MFolderTrack* folder = closedFolder("F", {{{0, 10}, {11, 2}}, {{2, 10}}, {{40, 5}}});
    MFolderDataTrack* lane = laneOf(folder);
    ASSERT_EQ(parts(lane), "0-12[2] 11-13[1] 40-45[1]");
    // Picks the first and third folder parts. The one at 11 overlaps the first in time but is a
    // folder part of its own, so it stays out of the copy.
    CmLinkedList chosen;
    chosen.addLast(partAt(lane, 0));
    chosen.addLast(partAt(lane, 2));
    std::unique_ptr<MTransferFolder> copy(
        MFolderDataTrack::makeTransferFolder(lane, *laneContext(lane), chosen, 5.0, 42.0));
    ASSERT_NE(copy, nullptr);
    std::vector<int32_t> owners;
    for (CmILink* link = copy->getChildren().getFirst(); link; link = link->getNext())
        owners.push_back(static_cast<MTransferTrack*>(link)->getIndex());
    // Two folder parts give three transfer tracks: the first stands for parts on members 0 and 1,
    // the second for one on member 2.
    EXPECT_EQ(owners, (std::vector<int32_t>{0, 1, 2}));
    auto* first = static_cast<MTransferTrack*>(copy->getChildren().getFirst());
    auto* event = static_cast<MEvent*>(first->getEvents().getFirst());
    EXPECT_DOUBLE_EQ(event->getStart(), 0.0);
    EXPECT_DOUBLE_EQ(event->getLength(), 5.0) << "0 to 10 trimmed to 5 to 10";
}

}} // namespace
} // namespace lumetra::test
