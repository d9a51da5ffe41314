// The event-tree walk, the range operation visitors over a project's tracks, and the
// project action interpreters.

#include "foundation/object/FArchive.h"
#include "foundation/object/FInitializer.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "model/automation/MAutomationNode.h"
#include "model/MEditTransaction.h"
#include "model/MEventVisitor.h"
#include "model/MProjectActionInterpreter.h"
#include "model/MRangeOperationVisitor.h"
#include "model/tests/EditFixture.h"

#include <cstring>
#include <utility>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Records the events it meets and answers a fixed code for chosen ones.
class RecordingVisitor : public MEventVisitor {
public:
    // An event is recorded before its code is looked up, so one that stops the walk still appears
    // in the lists. Without an entry in codes the answer is kLookInside, which lets the walk go on
    // into the event.
    int32_t visit(MEvent* event, const MContext* context) override
    {
        // The three lists grow together: index i in met, contexts and frames belongs to the same
        // visit. A null context is stored as it is and gives a null frame.
        met.push_back(event);
        contexts.push_back(context);
        frames.push_back(context ? context->getEvent() : nullptr);
        for (const auto& [target, code] : codes)
            if (target == event)
                return code;
        return kLookInside;
    }
    void depthRefused() override { ++refusals; }
    std::vector<MEvent*> met;
    // The contexts live only during the walk: what they frame is kept.
    std::vector<const MContext*> contexts;
    std::vector<MEvent*> frames;
    std::vector<std::pair<MEvent*, int32_t>> codes;
    int refusals = 0;
};

// An insert-time visitor that counts the tracks it applies the operation to.
class CountingInsertVisitor : public MInsertTimeVisitor {
public:
    using MInsertTimeVisitor::MInsertTimeVisitor;
    // The track is noted before the base class runs, so it is listed even when the operation finds
    // nothing to change there. A track the visitor turns away earlier, such as a locked one, never
    // gets here and stays out of the list.
    bool apply(const MContext& trackContext) override
    {
        applied.push_back(trackContext.getEvent());
        return MInsertTimeVisitor::apply(trackContext);
    }
    std::vector<MEvent*> applied;
};

class EventVisitorTest : public EditFixture {
protected:
    // Three more tracks; the third has a part after 4 s, the others only before it.
    void threeTracks()
    {
        // The fixture's own track comes first in the project, so a walk meets track, T1, T2, T3 in
        // that order.
        for (const char* name : {"T1", "T2", "T3"})
            extra.push_back(addTrack(name));
        addPart(extra[0], "a", 0.0, 1.0);
        addPart(extra[1], "b", 1.0, 1.0);
        addPart(extra[2], "c", 5.0, 1.0);
    }
    std::vector<MTrackEvent*> extra;
};

TEST_F(EventVisitorTest, TheWalkFollowsTheCodes)
{
    MPartEvent* part = addPart(track, "p", 1.0, 1.0);
    auto* automation = new MAutomationNode("automation");
    MTrackEvent* lane = addTrack("lane", automation);
    track->setAutomation(automation);
    // This drops the reference from new. The track holds the automation from here on, and the walk
    // below reaches the lane through it.
    automation->release();

    RecordingVisitor all;
    MContext rootFrame(root);
    EXPECT_TRUE(visitNodeEvents(tracks, &rootFrame, all));
    // The order is depth first: the track, then its part, then the lane in its automation.
    EXPECT_EQ(all.met, (std::vector<MEvent*>{track, part, lane}));
    EXPECT_EQ(all.contexts[0], &rootFrame) << "the frame of the node that holds the event";
    EXPECT_EQ(all.frames[1], track);
    EXPECT_EQ(all.frames[2], track) << "the automation is framed by its track";

    RecordingVisitor skip;
    skip.codes = {{track, MEventVisitor::kSkipInside}};
    // Skipping the inside of an event is not a stop, so the walk still returns true.
    EXPECT_TRUE(visitNodeEvents(tracks, nullptr, skip));
    EXPECT_EQ(skip.met, (std::vector<MEvent*>{track})) << "code 2: neither parts nor automation";
    EXPECT_EQ(skip.contexts[0], nullptr);

    RecordingVisitor automationOnly;
    automationOnly.codes = {{track, MEventVisitor::kAutomationOnly}};
    // This entry point starts at one event and visits that event too, while visitNodeEvents starts
    // with the events a node holds.
    EXPECT_TRUE(visitEventTree(track, &rootFrame, automationOnly));
    EXPECT_EQ(automationOnly.met, (std::vector<MEvent*>{track, lane})) << "code 3: the automation only";

    RecordingVisitor stop;
    stop.codes = {{part, MEventVisitor::kStop}};
    // A stop inside the track ends the whole walk, not just that level: the lane, which would come
    // after the part, is not met and the result is false.
    EXPECT_FALSE(visitNodeEvents(tracks, nullptr, stop));
    EXPECT_EQ(stop.met, (std::vector<MEvent*>{track, part}));
}

// An event that notes each tree message it hears, and the frame it hears it in.
class HearingEvent : public TestEvent {
public:
    // All events of a test append to the one vector passed in, which gives a single list in the
    // order of hearing. It is held by reference and must outlive the last "CheckRebuilds" that can
    // reach them.
    HearingEvent(double start, double length, std::vector<std::pair<HearingEvent*, MEvent*>>& heard)
        : TestEvent(start, length), heard_(heard)
    {
    }
    void broadcastMessage(FMessage* message, const MContext& context) override
    {
        // Other messages leave no entry, so whatever the edits that build the project send cannot
        // disturb the list.
        if (message->is("CheckRebuilds"))
            heard_.emplace_back(this, context.getEvent());
    }

private:
    std::vector<std::pair<HearingEvent*, MEvent*>>& heard_;
};

// The pool's "CheckRebuilds", sent to the root, reaches every event below it in its own
// frame: a track's plain events (the first of them has no node), those after a part, and
// those inside the part.
TEST_F(EventVisitorTest, TheRootPassesATreeMessageToEveryEventBelowIt)
{
    std::vector<std::pair<HearingEvent*, MEvent*>> heard;
    auto* first = new HearingEvent(0.0, 1.0, heard);
    ASSERT_TRUE(node->addEvent(first));
    MPartEvent* part = addPart(track, "p", 2.0, 1.0);
    auto* inside = new HearingEvent(0.0, 0.5, heard);
    ASSERT_TRUE(part->getNode()->addEvent(inside));
    auto* last = new HearingEvent(4.0, 1.0, heard);
    ASSERT_TRUE(node->addEvent(last));
    MTrackEvent* second = addTrack("Audio 2");
    auto* other = new HearingEvent(0.0, 1.0, heard);
    ASSERT_TRUE(second->getNode()->addEvent(other));

    FMessage rebuild("CheckRebuilds");
    EXPECT_TRUE(root->handleMessage(&rebuild));
    // Order counts as well as frame: inside is heard between first and last because the part at 2
    // s lies between them. The part itself is no HearingEvent and so leaves no entry.
    const std::vector<std::pair<HearingEvent*, MEvent*>> expected{
        {first, track}, {inside, part}, {last, track}, {other, second}};
    EXPECT_EQ(heard, expected);
}

TEST_F(EventVisitorTest, NestingIsBoundedByTheLimit)
{
    // A chain of folders: node 0 holds a folder whose node 1 holds the next, and so on.
    auto walkChain = [](int32_t nodes, int& refusals) {
        std::vector<MTrackList*> chain;
        for (int32_t i = 0; i < nodes; ++i)
            chain.push_back(new MTrackList("level"));
        // Links are made from the deepest node upwards, so each folder already has its content
        // when it is placed. A node's index is its depth: n nodes give depths 0 to n - 1.
        for (int32_t i = nodes - 1; i > 0; --i) {
            auto* folder = new MTrackEvent(chain[size_t(i)], nullptr);
            EXPECT_TRUE(chain[size_t(i) - 1]->addEvent(folder));
        }
        RecordingVisitor visitor;
        const bool walked = visitNodeEvents(chain[0], nullptr, visitor);
        refusals = visitor.refusals;
        // The releases wait until the walk is over. No folder holds chain[0], so its reference
        // from new is what keeps it alive until then.
        for (MTrackList* list : chain)
            list->release();
        return walked;
    };
    int refusals = 0;
    EXPECT_TRUE(walkChain(kMaxNestingDepth, refusals));
    EXPECT_TRUE(walkChain(kMaxNestingDepth + 1, refusals)) << "the deepest node at the limit";
    // Each run overwrites refusals, so this reads the run with its deepest node exactly at
    // kMaxNestingDepth.
    EXPECT_EQ(refusals, 0);
    EXPECT_FALSE(walkChain(kMaxNestingDepth + 2, refusals)) << "one deeper is refused";
    // The refused node is empty, so it is entering the node that counts, not meeting an event in
    // it.
    EXPECT_EQ(refusals, 1);
}

// The part at 5 s lies behind the insert point at 4 s and would have to move, so the result 0
// comes from the lock and not from a lack of work. The empty applied list shows that the lock is
// tested before apply.
TEST_F(EventVisitorTest, ACheckWalkStopsAtTheOnlyLockedTrack)
{
    addPart(track, "p", 5.0, 1.0);
    track->setLocked(true);
    MEditTransaction transaction(root);
    CountingInsertVisitor visitor(transaction, 4.0, 2.0, true, false);
    MContext rootFrame(root);
    EXPECT_FALSE(visitNodeEvents(tracks, &rootFrame, visitor));
    EXPECT_EQ(visitor.getResult(), 0);
    EXPECT_TRUE(visitor.applied.empty());
}

TEST_F(EventVisitorTest, ACheckWalkStopsAtTheFirstTrackThatWouldChange)
{
    threeTracks();
    MTrackEvent* fourth = addTrack("T4");
    addPart(fourth, "d", 6.0, 1.0);
    MEditTransaction transaction(root);
    CountingInsertVisitor visitor(transaction, 4.0, 2.0, true, false);
    MContext rootFrame(root);
    visitNodeEvents(tracks, &rootFrame, visitor);
    EXPECT_EQ(visitor.getResult(), 1);
    // The fixture's track is empty, and T1 and T2 end by 2 s, so a gap at 4 s changes none of
    // them. T3 has a part at 5 s and gives the answer; T4 would change too but is not asked.
    EXPECT_EQ(visitor.applied, (std::vector<MEvent*>{track, extra[0], extra[1], extra[2]}));
    // A check gives its answer without putting an edit into the transaction.
    EXPECT_TRUE(transaction.isEmpty());
}

TEST_F(EventVisitorTest, ADoingWalkVisitsEveryUnlockedTrack)
{
    threeTracks();
    MEditTransaction transaction(root);
    std::unique_ptr<MRangeOperationVisitor> visitor(
        MRangeOperationVisitor::create(MRangeOperationVisitor::Kind::DeleteTime, transaction, 0.5, 0.5, false, false));
    MContext rootFrame(root);
    EXPECT_TRUE(visitNodeEvents(tracks, &rootFrame, *visitor));
    EXPECT_EQ(visitor->getResult(), 1);
    ASSERT_TRUE(transaction.commit("Delete Time"));
    // Deleting 0.5 to 1.0 cuts the second half off 0-1, pulls 1-2 back over its first half second
    // to 0.5-1.5, and moves 5-6 to 4.5-5.5. Unlike a check, the walk goes on after the first
    // change.
    EXPECT_EQ(spans(extra[0]->getNode()), "0-0.5");
    EXPECT_EQ(spans(extra[1]->getNode()), "0.5-1.5");
    EXPECT_EQ(spans(extra[2]->getNode()), "4.5-5.5");
}

TEST_F(EventVisitorTest, ARefusedProjectEditIsNeverCommitted)
{
    threeTracks();
    // The second track refuses the gap: its part at 5 s is position-locked.
    MPartEvent* locked = addPart(extra[1], "locked", 5.0, 1.0);
    locked->setFlag(MEvent::kPositionLocked, true);
    // One refusing track fails the edit for the whole project: T3 could move, yet it stays and no
    // undo step appears.
    EXPECT_FALSE(performRangeOperation(root, MRangeOperationVisitor::Kind::InsertTime, 4.0, 2.0, false, "Insert"));
    EXPECT_EQ(history().countUndoActions(), 0);
    EXPECT_EQ(spans(extra[2]->getNode()), "5-6") << "no track moved";

    locked->setFlag(MEvent::kPositionLocked, false);
    EXPECT_TRUE(performRangeOperation(root, MRangeOperationVisitor::Kind::InsertTime, 4.0, 2.0, false, "Insert"));
    // Both T2 and T3 move, but they share one undo step, so a single undo puts the project back.
    EXPECT_EQ(history().countUndoActions(), 1);
    EXPECT_EQ(spans(extra[2]->getNode()), "7-8");
    EXPECT_EQ(spans(extra[1]->getNode()), "1-2 7-8");
    history().undo();
    EXPECT_EQ(spans(extra[2]->getNode()), "5-6");
    // Every part ends before 20 s. False therefore means either refused or nothing to do, and a
    // caller cannot tell which from the result alone.
    EXPECT_FALSE(performRangeOperation(root, MRangeOperationVisitor::Kind::InsertTime, 20.0, 2.0, false, "Insert"))
        << "nothing would change";
}

TEST_F(EventVisitorTest, EachKindCallsItsOperation)
{
    // Each row works at 4 s on this 3-6 part. InsertTime splits it and moves the tail 4-6 to 6-8;
    // DeleteTime removes 4-5 and closes the gap, so 5-6 becomes 4-5; DeleteRange removes the same
    // second but leaves the gap; SplitRange with length 0 only cuts at 4.
    addPart(track, "p", 3.0, 3.0);
    struct Row {
        MRangeOperationVisitor::Kind kind;
        double length;
        const char* after;
    } rows[] = {
        {MRangeOperationVisitor::Kind::InsertTime, 2.0, "3-4 6-8"},
        {MRangeOperationVisitor::Kind::DeleteTime, 1.0, "3-4 4-5"},
        {MRangeOperationVisitor::Kind::DeleteRange, 1.0, "3-4 5-6"},
        {MRangeOperationVisitor::Kind::SplitRange, 0.0, "3-4 4-6"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.after);
        EXPECT_TRUE(performRangeOperation(root, row.kind, 4.0, row.length, false, "Range"));
        EXPECT_EQ(spans(track->getNode()), row.after);
        // The rows share one part, so each must be undone before the next can start from 3-6.
        history().undo();
        EXPECT_EQ(spans(track->getNode()), "3-6");
    }
}

// ---- Project action interpreters

struct InterpreterLog {
    std::vector<int> asked;
    int deleted = 0;
};

class Interpreter : public MProjectActionInterpreter {
public:
    Interpreter(InterpreterLog& log, int tag, int32_t answer) : log_(log), tag_(tag), answer_(answer) {}
    // The count shows that the registry owns what is added and deletes it. The log is written
    // here, so it must outlive every registered interpreter.
    ~Interpreter() override { ++log_.deleted; }
    int32_t interpret(CmObject*, GAction*, bool) override
    {
        log_.asked.push_back(tag_);
        return answer_;
    }

private:
    InterpreterLog& log_;
    int tag_;
    int32_t answer_;
};

TEST(ProjectActionInterpreterTest, TheFirstHandlerAnswers)
{
    // The registry is shared by the whole process; emptying it first makes the later counts and
    // asking order exact.
    projectActionInterpretersDeleteAll();
    GAction action("Edit", "Something");
    EXPECT_EQ(projectActionInterpretersAsk(nullptr, &action, false), 0) << "none registered";
    InterpreterLog log;
    projectActionInterpreterAdd(new Interpreter(log, 1, 0));
    projectActionInterpreterAdd(new Interpreter(log, 2, 0));
    EXPECT_EQ(projectActionInterpretersAsk(nullptr, &action, false), 0) << "no one handles it";
    EXPECT_EQ(log.asked, (std::vector<int>{1, 2}));
    log.asked.clear();
    projectActionInterpreterAdd(new Interpreter(log, 3, -1));
    projectActionInterpreterAdd(new Interpreter(log, 4, 1));
    // Zero means "not mine" and passes the question on. Any other answer ends the search and is
    // returned unchanged, so -1 counts as handled and the 1 of the fourth interpreter is never
    // reached.
    EXPECT_EQ(projectActionInterpretersAsk(nullptr, &action, true), -1);
    EXPECT_EQ(log.asked, (std::vector<int>{1, 2, 3})) << "the second handler is not asked";
    EXPECT_EQ(projectActionInterpreterCount(), 4);

    bool hooked = false;
    for (int32_t i = 0; i < FTerminator::getHookCount(); ++i)
        hooked = hooked || std::strcmp(FTerminator::getHook(i)->getName(), "MProjectActionInterpreter") == 0;
    EXPECT_TRUE(hooked) << "the shut-down hook is registered";
    // This has to run while log is still in scope, since the destructors write to it. The fourth
    // interpreter is deleted like the others although it was never asked.
    projectActionInterpretersDeleteAll();
    EXPECT_EQ(log.deleted, 4);
    EXPECT_EQ(projectActionInterpreterCount(), 0);
}

}} // namespace
} // namespace lumetra::test
