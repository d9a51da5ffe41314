// Tempo changes: setTempo and its commands, and what inserting and deleting time does to
// the tempo map.

#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MTempoOperations.h"
#include "model/commands/MTempoCommand.h"
#include "model/tests/ProjectFixture.h"
#include "model/tests/TempoTestSupport.h"

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// One row of a map. Type 0 is a jump and type 1 a ramp, and a ramp belongs to the event it arrives
// at: {1440, 60, 1} after {0, 120, 0} slides from 120 down to 60 between 0 and 1440.
struct Tempo {
    double position;
    float bpm;
    int32_t type;
};

// The tests start from a project whose tempo track holds one event, 120 BPM at 0, and compare the
// whole event list with a table after an edit. A beat has 480 ticks, so 960 ticks last one second
// at 120 BPM.
class TempoEditTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        // The base goes first because root must exist before the track and the context can be
        // taken from it.
        ProjectFixture::SetUp();
        tempo = root->getTempoTrack();
        context = new MContext(root, tempo->getNode());
    }
    void TearDown() override
    {
        // The history and the context refer to events and nodes of the project, so both are let go
        // before the base takes the project down.
        history().clear();
        context->release();
        ProjectFixture::TearDown();
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    // The map of the test tables: 0 (120), 1440 (jump, 60), 3840 (jump, 90) when asked.
    void table(bool withLast = true)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then runs
        // on with a shorter map.
        ASSERT_TRUE(addTempo(tempo, 1440.0, 60.0f));
        if (withLast) {
            ASSERT_TRUE(addTempo(tempo, 3840.0, 90.0f));
        }
    }
    // The global times of a tick span on the tempo track.
    double seconds(double ticks) const { return tempo->ticksToSeconds(ticks); }
    std::vector<Tempo> events() const
    {
        std::vector<Tempo> out;
        MAccessor* accessor = tempo->getNode()->createAccessor(MAccessor::kRead);
        accessor->first();
        // A null from next() ends the loop. The static_cast relies on the tempo node holding
        // nothing but tempo events.
        while (auto* e = static_cast<MTempoEvent*>(accessor->next()))
            out.push_back({e->getStart(), e->getTempo(), e->getType()});
        accessor->release();
        return out;
    }
    void expectEvents(const std::vector<Tempo>& expected) const
    {
        const std::vector<Tempo> actual = events();
        // The sizes must agree before the loop indexes both lists by the expected count.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            // The tolerance is finer than the gaps the edits leave around a boundary: 2879.99999
            // lies 1e-5 from 2880, so an event at 2880 itself would not pass for it.
            EXPECT_NEAR(actual[i].position, expected[i].position, 1e-6);
            EXPECT_NEAR(actual[i].bpm, expected[i].bpm, 1e-3);
            EXPECT_EQ(actual[i].type, expected[i].type);
        }
    }
    bool insertTime(MEditTransaction& transaction, double from, double to, bool check)
    {
        // The operation wants a start and a length in seconds, both taken from the map as it
        // stands before the edit. With the table, 960 to 2880 becomes start 1.0 and length 3.5:
        // half a second at 120 BPM up to 1440, then three seconds at 60.
        return MTempoOperations::instance().insertTime(transaction, *context, seconds(from),
                                                       seconds(to) - seconds(from), check, false, nullptr);
    }
    bool deleteTime(MEditTransaction& transaction, double from, double to, bool check)
    {
        return MTempoOperations::instance().deleteTime(transaction, *context, seconds(from),
                                                       seconds(to) - seconds(from), check, false, nullptr);
    }

    MTempoTrackEvent* tempo = nullptr;
    MContext* context = nullptr;
};

TEST_F(TempoEditTest, TheTrackAnswersTheTempoOperations)
{
    EXPECT_EQ(tempo->getOperations(), &MTempoOperations::instance());
    EXPECT_FALSE(MTempoOperations::instance().deletesOverlaps());
}

TEST_F(TempoEditTest, InsertTimeRepeatsTheCurveOverTheSpan)
{
    table();
    {
        // In check mode the call only answers whether it would change the map, so the transaction
        // has to stay empty.
        MEditTransaction check(root);
        EXPECT_TRUE(insertTime(check, 960, 2880, true));
        EXPECT_TRUE(check.isEmpty());
    }
    MEditTransaction transaction(root);
    ASSERT_TRUE(insertTime(transaction, 960, 2880, false));
    ASSERT_TRUE(transaction.commit("Insert Time"));
    // The span is 1920 ticks long. The events at 1440 and 3840 move to 3360 and 5760, and a copy
    // of the first stays at 1440. At 2880 the repeated curve ends at 60 while the moved one
    // resumes with the 120 that held at 960, hence the pair of events around that point.
    expectEvents({{0, 120, 0},
                  {1440, 60, 0},
                  {2879.99999, 60, 0},
                  {2880.00001, 120, 0},
                  {3360, 60, 0},
                  {5760, 90, 0}});
    history().undo();
    expectEvents({{0, 120, 0}, {1440, 60, 0}, {3840, 90, 0}});
}

TEST_F(TempoEditTest, InsertTimeWithNothingAfterTheSpanOnlyCopiesAndMoves)
{
    table(false);
    MEditTransaction transaction(root);
    ASSERT_TRUE(insertTime(transaction, 960, 2880, false));
    ASSERT_TRUE(transaction.commit("Insert Time"));
    // The moved event is the last one, and no pair is set around 2880: the copy's 60 BPM simply
    // runs on to 3360.
    expectEvents({{0, 120, 0}, {1440, 60, 0}, {3360, 60, 0}});
}

TEST_F(TempoEditTest, DeleteTimeTakesTheTempoAtTheEnd)
{
    table();
    {
        MEditTransaction check(root);
        EXPECT_TRUE(deleteTime(check, 960, 2880, true));
        EXPECT_TRUE(check.isEmpty());
    }
    MEditTransaction transaction(root);
    ASSERT_TRUE(deleteTime(transaction, 960, 2880, false));
    ASSERT_TRUE(transaction.commit("Delete Time"));
    // The event at 1440 lies inside the span and goes. The 60 BPM in effect at 2880 now starts at
    // 960, and 3840 moves back by 1920 ticks.
    expectEvents({{0, 120, 0}, {960, 60, 0}, {1920, 90, 0}});
}

TEST_F(TempoEditTest, DeleteTimeEndsARampAtTheStart)
{
    ASSERT_TRUE(addTempo(tempo, 1440.0, 60.0f, MTempoEvent::kRamp));
    ASSERT_TRUE(addTempo(tempo, 3840.0, 90.0f));
    // Both tempos are read before the edit, since the ramp they come from is cut by it. Two thirds
    // of the way from 120 to 60 the ramp stands at 80; at 2880 the tempo is 60.
    const float atStart = tempo->getTempoAtTicks(960.0);
    const float atEnd = tempo->getTempoAtTicks(2880.0);
    MEditTransaction transaction(root);
    ASSERT_TRUE(deleteTime(transaction, 960, 2880, false));
    ASSERT_TRUE(transaction.commit("Delete Time"));
    // The shortened ramp needs an event of its own to arrive at, just before the cut, and the
    // tempo after the cut needs a jump just behind it. One event at 960 could not hold both 80 and
    // 60.
    expectEvents({{0, 120, 0}, {959.9999, atStart, 1}, {960.0001, atEnd, 0}, {1920, 90, 0}});
}

TEST_F(TempoEditTest, DeleteTimeFromTheStartChangesTheFirstEventInPlace)
{
    // The event at 1440 is inside the deleted span either way, so a jump and a ramp must leave the
    // same map: 60 BPM at 0, and 3840 moved to 960.
    for (int32_t type : {MTempoEvent::kJump, MTempoEvent::kRamp}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(addTempo(tempo, 1440.0, 60.0f, type));
        ASSERT_TRUE(addTempo(tempo, 3840.0, 90.0f));
        const std::vector<Tempo> before = events();
        const double at960 = tempo->ticksToSeconds(960.0);
        const double at5000 = tempo->ticksToSeconds(5000.0);
        const float atEnd = tempo->getTempoAtTicks(2880.0);
        MEditTransaction transaction(root);
        ASSERT_TRUE(deleteTime(transaction, 0, 2880, false));
        ASSERT_TRUE(transaction.commit("Delete Time"));
        expectEvents({{0, atEnd, 0}, {960, 90, 0}});
        MAccessor* reader = tempo->getNode()->createAccessor(MAccessor::kRead);
        reader->first();
        MEvent* first = reader->next();
        reader->release();
        EXPECT_FALSE(first->canRemove()) << "the map's start stays locked";
        EXPECT_EQ(static_cast<MTempoEvent*>(first)->getTime(), 0.0);
        history().undo();
        ASSERT_EQ(events().size(), before.size());
        expectEvents(before);
        EXPECT_EQ(tempo->ticksToSeconds(960.0), at960) << "undo restores every conversion exactly";
        EXPECT_EQ(tempo->ticksToSeconds(5000.0), at5000);
        history().redo();
        expectEvents({{0, atEnd, 0}, {960, 90, 0}});
        history().undo();
        // Clearing drops the undone step, so no redo is left that could run against the map
        // emptied by hand below.
        history().clear();
        {
            // Back to the one event at 0 for the next kind.
            MTempoTrackAccessor writer(tempo->getTempoNode(), MAccessor::kWrite);
            while (writer.count() > 1) {
                MEvent* later = tempo->getNode()->getEvent(1);
                // Removal hands the node's reference back, so the event has to be released here.
                writer.remove(later);
                later->release();
            }
        }
        expectEvents({{0, 120, 0}});
    }
}

TEST_F(TempoEditTest, TestModeAndRefusedLengths)
{
    MEditTransaction transaction(root);
    EXPECT_FALSE(insertTime(transaction, 960, 2880, true)) << "only the first event, which never moves";
    EXPECT_FALSE(deleteTime(transaction, 960, 2880, true));
    ASSERT_TRUE(addTempo(tempo, 960.0, 100.0f));
    EXPECT_FALSE(insertTime(transaction, 960, 2880, true)) << "an event at the start does not move";
    EXPECT_TRUE(deleteTime(transaction, 960, 2880, true)) << "an event at the start goes";
    MTempoOperations& ops = MTempoOperations::instance();
    // For deleteTime the refusal must come from the length alone: second 1.0 is tick 960, and the
    // event there would go with a real span.
    for (double length : {0.0, -1.0}) {
        EXPECT_FALSE(ops.insertTime(transaction, *context, 1.0, length, true, false, nullptr));
        EXPECT_FALSE(ops.deleteTime(transaction, *context, 1.0, length, true, false, nullptr));
    }
    EXPECT_TRUE(transaction.isEmpty());
    // Doing calls with nothing to do still answer true, and add nothing.
    EXPECT_TRUE(insertTime(transaction, 1000, 2000, false));
    EXPECT_TRUE(transaction.isEmpty());
}

TEST_F(TempoEditTest, SetTempoMatchesWithinTheTolerance)
{
    ASSERT_TRUE(addTempo(tempo, 960.0, 120.0f));
    // A position 0.00005 ticks off still finds the event at 960, which changes its tempo but keeps
    // its place. Half a tick off, as below, makes a new event.
    EXPECT_TRUE(tempo->setTempo(960.00005, 100.0f, MTempoEvent::kJump));
    expectEvents({{0, 120, 0}, {960, 100, 0}});
    EXPECT_EQ(history().countUndoActions(), 1);
    EXPECT_STREQ(history().getUndoAction()->getDescription().text(), "Set Tempo");
    EXPECT_TRUE(tempo->setTempo(960.5, 100.0f, MTempoEvent::kJump));
    expectEvents({{0, 120, 0}, {960, 100, 0}, {960.5, 100, 0}});
    // 100.00005f is a different float from 100.0f, so the refusal shows that tempos too are
    // compared with a tolerance. A refused call leaves no undo step.
    EXPECT_FALSE(tempo->setTempo(960.0, 100.00005f, MTempoEvent::kJump)) << "the same tempo and type";
    EXPECT_EQ(history().countUndoActions(), 2);
}

TEST_F(TempoEditTest, SetTempoWithTempoAndTypeIsOneUndoStep)
{
    ASSERT_TRUE(addTempo(tempo, 960.0, 120.0f));
    EXPECT_TRUE(tempo->setTempo(960.0, 120.0f, MTempoEvent::kRamp));
    // With the tempo unchanged only the type needs a command, and it is stored bare, without a
    // macro around it.
    auto* only = dynamic_cast<MCommand*>(history().getUndoAction()->getAttribute("Command"));
    ASSERT_NE(only, nullptr);
    EXPECT_TRUE(only->isA("MTempoTypeCommand"));
    history().undo();

    EXPECT_TRUE(tempo->setTempo(960.0, 80.0f, MTempoEvent::kRamp));
    auto* macro = dynamic_cast<MMacroCommand*>(history().getUndoAction()->getAttribute("Command"));
    ASSERT_NE(macro, nullptr);
    ASSERT_EQ(macro->getCommandCount(), 2);
    EXPECT_TRUE(macro->getCommands().at(0)->isA("MSetTempoCommand")) << "tempo first";
    expectEvents({{0, 120, 0}, {960, 80, 1}});
    // The ramp from 120 to 80 over two beats takes 3 ln 1.5 seconds and the two beats at 80 take
    // 1.5, about 2.716 in all. Redo has to arrive at this figure again.
    const double after = tempo->ticksToSeconds(1920.0);
    history().undo();
    expectEvents({{0, 120, 0}, {960, 120, 0}});
    EXPECT_DOUBLE_EQ(tempo->ticksToSeconds(1920.0), 2.0) << "the times were recalculated";
    history().redo();
    EXPECT_DOUBLE_EQ(tempo->ticksToSeconds(1920.0), after);
}

TEST_F(TempoEditTest, WithoutAProjectOrUnderTheOtherLockTheMapChangesAtOnce)
{
    // A track made on its own has no project and so no history to record in; setTempo still
    // answers true and changes the events directly.
    MTempoTrackEvent* loose = makeTempoTrack({{0, 120, 0}});
    EXPECT_TRUE(loose->setTempo(960.0, 60.0f, MTempoEvent::kJump));
    EXPECT_TRUE(loose->setTempo(960.0, 90.0f, MTempoEvent::kRamp));
    EXPECT_FLOAT_EQ(loose->getTempoAtTicks(1000.0), 90.0f);
    loose->release();

    // The flag on the root makes setTempo bypass the history as well, which the undo count of 0
    // below shows.
    root->setFlag(MEvent::kOtherLocked, true);
    EXPECT_TRUE(tempo->setTempo(480.0, 60.0f, MTempoEvent::kJump));
    root->setFlag(MEvent::kOtherLocked, false);
    EXPECT_EQ(history().countUndoActions(), 0);
    expectEvents({{0, 120, 0}, {480, 60, 0}});
}

TEST_F(TempoEditTest, TheCommandsSwapOnEveryRun)
{
    ASSERT_TRUE(addTempo(tempo, 960.0, 120.0f));
    auto* event = static_cast<MTempoEvent*>(tempo->getTempoNode()->getEvents().eventAt(1));
    // The command is run by hand, outside any history. It holds the other tempo: execute puts 60
    // into the event and keeps 120, and undo swaps them back, so one stored value serves both
    // directions.
    auto* setTempo = new MSetTempoCommand(event, tempo->getNode(), 60.0f);
    setTempo->execute();
    EXPECT_FLOAT_EQ(event->getTempo(), 60.0f);
    EXPECT_FLOAT_EQ(setTempo->getTempo(), 120.0f);
    EXPECT_FLOAT_EQ(event->getSecondsPerBeat(), 1.0f);
    setTempo->undo();
    EXPECT_FLOAT_EQ(event->getTempo(), 120.0f);
    EXPECT_DOUBLE_EQ(tempo->ticksToSeconds(1920.0), 2.0);
    // The command names the node and the event it touches, the node in the first list and the
    // event in the second.
    CmLinkedList nodes, objects;
    setTempo->collectObjects(&nodes, &objects);
    EXPECT_EQ(nodes.at(0), tempo->getNode());
    EXPECT_EQ(objects.at(0), event);
    setTempo->release();

    auto* type = new MTempoTypeCommand(event, tempo->getNode(), MTempoEvent::kRamp);
    type->execute();
    EXPECT_EQ(event->getType(), MTempoEvent::kRamp);
    type->undo();
    EXPECT_EQ(event->getType(), MTempoEvent::kJump);
    type->release();
}

}} // namespace
} // namespace lumetra::test
