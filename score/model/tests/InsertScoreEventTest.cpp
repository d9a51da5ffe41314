// Inserting a score event through an inserter: the part of the staff's track at the ticks,
// the new event selected with its record and kind as one undoable step, a record added to an
// existing event instead, the staff choices 1 and 2 into the score's global contexts, and the
// choices that have no context.

#include "score/data/MScoreEvent.h"
#include "score/data/ScAttrib.h"
#include "score/model/ScEventRef.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// Supplies what insertScoreEvent asks an inserter for: the staff, the event kind and the record.
// The kind 5 and the glyph 42 are arbitrary marks that the tests look for on the inserted event.
class MarkInserter : public ScEventInserter {
public:
    explicit MarkInserter(Voice* staff) : staff_(staff) {}
    ScAttrib* createData(const ScEventRef& ref) override
    {
        // Kept so that a test can prove the record was requested for the very event that the
        // insert returns.
        seen = ref.getEvent();
        return new ScCoordAttrib(0.0f, 0, 0, 42, 0.0f);
    }
    int16_t getEventKind() const override { return 5; }
    Voice* getStaff() const override { return staff_; }
    MEvent* seen = nullptr;

private:
    // Borrowed, and may be null: one test inserts without a staff.
    Voice* staff_;
};

using InsertScoreEvent = ScoreProject;

TEST_F(InsertScoreEvent, TheNewEventGoesIntoThePartAtTheTicksSelectedWithItsRecordAndKind)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* first = addPart(track, 0, 2 * 1920);
    // Starts in bar 5 while the first part ends after bar 2, so bars 3 and 4 belong to no part.
    MMidiPartEvent* second = addPart(track, 4 * 1920, 1920);
    open({contextOf(track, first), contextOf(track, second)});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 8 * 1920);
    MarkInserter inserter(staff);
    // The local position is the tick less the part's start: 4 * 1920 + 480 gives 480 in the second
    // part. A tick in the gap goes negative, 3840 - 7680 = -3840, and one past the last part's end
    // still lands in that part.
    struct Case {
        int32_t ticks;
        MMidiPartEvent* part;
        double local;
    } cases[] = {
        {960, first, 960.0},
        {2 * 1920 - 1, first, 2 * 1920 - 1.0},
        {2 * 1920, second, -2 * 1920.0}, // between the parts: the track's last part
        {4 * 1920 + 480, second, 480.0},
        {9 * 1920, second, 5 * 1920.0},
    };
    for (const Case& c : cases) {
        frame.commandNames.clear();
        // Counted anew for each case, because the events of earlier cases stay until the undo
        // after the loop.
        const int32_t before = c.part->getNode()->getEventCount();
        const ScEventRef ref = insertScoreEvent(inserter, c.ticks, 0, nullptr);
        ASSERT_NE(ref.getEvent(), nullptr) << c.ticks;
        EXPECT_EQ(inserter.seen, ref.getEvent());
        EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Insert Score Event"});
        EXPECT_EQ(c.part->getNode()->getEventCount(), before + 1) << c.ticks;
        EXPECT_DOUBLE_EQ(ref.getEvent()->getStart(), c.local) << c.ticks;
        // Whatever part took the event, adding the part's start to its local position must give
        // back the requested tick.
        EXPECT_EQ(ref.getStartTicks(), c.ticks);
        EXPECT_TRUE(ref.getEvent()->isSelected());
        auto* event = dynamic_cast<MScoreEvent*>(ref.getEvent());
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->getKind(), 5);
        // Read back from the event itself, which shows that the record was stored and not just
        // created.
        auto* record = dynamic_cast<ScCoordAttrib*>(getScoreAttributes(event, ScCoordAttrib::kKind));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->glyph, 42);
        // The record came with a new event, so nothing counts as attached; compare the next test,
        // where the event existed before.
        EXPECT_EQ(ref.getAttached(), nullptr);
    }
    // Five inserts went into the two parts, and undoing them must leave both empty.
    frame.undoAll();
    EXPECT_EQ(first->getNode()->getEventCount(), 0);
    EXPECT_EQ(second->getNode()->getEventCount(), 0);
}

TEST_F(InsertScoreEvent, AnExistingEventTakesTheRecordAsAnAttachedOne)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 2 * 1920);
    MEvent* note = addNote(part, 480, 240);
    MContext* frameOfPart = contextOf(track, part);
    open({frameOfPart});
    Score score(&frame, context);
    score.init(0);
    MarkInserter inserter(appendStaff(score, 0, 0, 2 * 1920));
    const ScEventRef existing(note, frameOfPart);
    // Passing an existing reference turns the insert into an attachment: the note stays the event,
    // and the new record is returned as the attached one.
    const ScEventRef ref = insertScoreEvent(inserter, 480, 0, &existing);
    EXPECT_EQ(ref.getEvent(), note);
    ASSERT_NE(ref.getAttached(), nullptr);
    EXPECT_EQ(getScoreAttributes(note, ScCoordAttrib::kKind), ref.getAttached());
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Insert Score Event"});
    EXPECT_EQ(part->getNode()->getEventCount(), 1) << "no new event";
    frame.undoAll();
    // The undo takes the record off again, while the note was never part of the command.
    EXPECT_EQ(getScoreAttributes(note, ScCoordAttrib::kKind), nullptr);
}

TEST_F(InsertScoreEvent, NothingIsInsertedWithoutAContextForTheStaff)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiTrackEvent* other = addTrack("B");
    MMidiPartEvent* part = addPart(track, 0, 1920);
    addPart(other, 0, 1920);
    open({contextOf(track, part)});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 1920);
    // The context was opened with a part of the first track only, so this second staff finds no
    // part to insert into.
    Voice* empty = appendStaff(score, 1, 0, 1920); // its track's part is not in the score
    MarkInserter onStaff(staff), onEmpty(empty);
    for (int16_t choice : {1, 2})
        EXPECT_EQ(insertScoreEvent(onStaff, 0, choice, nullptr).getEvent(), nullptr)
            << choice << ": the score has no global contexts yet";
    EXPECT_EQ(insertScoreEvent(onEmpty, 0, 0, nullptr).getEvent(), nullptr);
    MarkInserter noStaff(nullptr);
    EXPECT_EQ(insertScoreEvent(noStaff, 0, 0, nullptr).getEvent(), nullptr);
    // The four refused inserts must not leave an empty command on the undo stack either.
    EXPECT_TRUE(frame.commandNames.empty());
    EXPECT_EQ(part->getNode()->getEventCount(), 0);
}

TEST_F(InsertScoreEvent, StaffChoicesOneAndTwoGoIntoTheScoresGlobalContexts)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 4 * 1920);
    MMidiTrackEvent* layers = addTrack("Layers");
    MMidiPartEvent* text = addPart(layers, 0, 8 * 1920);
    MMidiPartEvent* form = addPart(layers, 1920, 8 * 1920);
    open({contextOf(track, part)});
    Score score(&frame, context);
    score.init(0);
    // The first context serves choice 1 and the second choice 2. The form part starts at 1920, so
    // tick 960 becomes 960 - 1920 = -960 there.
    score.setGlobalContexts(contextOf(layers, text), contextOf(layers, form));
    MarkInserter inserter(appendStaff(score, 0, 0, 4 * 1920));
    // Choice 3 behaves like 0 and uses the part of the staff's own track.
    struct Case {
        int16_t choice;
        MMidiPartEvent* part;
        double local;
    } cases[] = {{1, text, 960.0}, {2, form, 960.0 - 1920.0}, {0, part, 960.0}, {3, part, 960.0}};
    for (const Case& c : cases) {
        const int32_t before = c.part->getNode()->getEventCount();
        const ScEventRef ref = insertScoreEvent(inserter, 960, c.choice, nullptr);
        ASSERT_NE(ref.getEvent(), nullptr) << c.choice;
        EXPECT_EQ(c.part->getNode()->getEventCount(), before + 1) << c.choice;
        EXPECT_DOUBLE_EQ(ref.getEvent()->getStart(), c.local) << c.choice;
        EXPECT_EQ(ref.getStartTicks(), 960) << c.choice;
    }
    score.setGlobalContexts(nullptr, nullptr);
    // With the global contexts cleared, choice 1 yields nothing again; it does not fall back to
    // the staff's track.
    EXPECT_EQ(insertScoreEvent(inserter, 960, 1, nullptr).getEvent(), nullptr) << "taken back";
    frame.undoAll();
}

} // namespace
} // namespace lumetra::test
