// Moves of whole audio events on a project of two audio tracks: "To Origin" across midnight (the
// day's bound at, below and above), "Quantize" of snap points against the 0.1-tick tolerance, a
// part editor with nothing selected, the overlap removal of a nested view, and "Sync Point To
// Cursor" with the cursor at, just inside and just outside each border; every change one undo step
// that restores the bytes.
#include "audio/editing/functions/tests/ArrangeTestSupport.h"
#include "model/MEventOperations.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class EventMovesTest : public ArrangeFixture {
protected:
    void SetUp() override
    {
        ArrangeFixture::SetUp();
        TGTransport::resetForTesting();
        drums = addTrack("Drums");
        perc = addTrack("Perc");
    }
    void TearDown() override
    {
        MEventOperations::setDeleteOverlapsSource(nullptr);
        TGTransport::resetForTesting();
        ArrangeFixture::TearDown();
    }
    static void cursorAt(double seconds)
    {
        gTransport().locate(TTime(gSecondsDomain, seconds));
        gTransport().tick();
        ASSERT_EQ(gTransport().getPositionSeconds(), seconds);
    }

    MAudioTrackEvent* drums = nullptr;
    MAudioTrackEvent* perc = nullptr;
};

TEST_F(EventMovesTest, ToOriginPutsTheContentAtTheRecordingTime)
{
    // The second event's clip was recorded a second later.
    struct Row {
        const char* what;
        double origin, projectStart, offset;
        double expectedStart, expectedOther;
    };
    const Row rows[] = {
        {"recorded at 10:00:00, project from 09:59:50", 36000.0, 35990.0, 0.0, 10.0, 11.0},
        {"recorded at 00:00:05, project from 23:59:55", 5.0, 86395.0, 0.0, 10.0, 11.0},
        {"an offset of 2 s, origin 10 s", 10.0, 0.0, 2.0, 12.0, 13.0},
        {"recorded at the project's start", 3600.0, 3600.0, 0.0, 0.0, 1.0},
        {"a second before the project's start", 3599.0, 3600.0, 0.0, 86399.0, 0.0},
        {"a second after it", 3601.0, 3600.0, 0.0, 1.0, 2.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAudioTrackEvent* drums = addTrack("Drums");
        MAudioTrackEvent* perc = addTrack("Perc");
        gTransport().setStartTime(TTime(gSecondsDomain, row.projectStart));
        PAudioClip* take = clip("Take", 20.0);
        take->setOriginTime(row.origin);
        PAudioClip* other = clip("Other", 20.0);
        other->setOriginTime(row.origin + 1.0);
        MAudioEvent* a = put(drums, take, 300.0, 302.0, row.offset);
        MAudioEvent* b = put(perc, other, 300.0, 302.0, row.offset);
        const TrackState before = stateOf({drums, perc});
        editor->select({a, b});
        const int32_t steps = history()->countUndoActions();
        EXPECT_EQ(send("Audio", "To Origin", true), 1);
        EXPECT_EQ(send("Audio", "To Origin"), 1);
        EXPECT_EQ(history()->countUndoActions(), steps + 1);
        EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Move Events to Origin");
        EXPECT_NEAR(span(drums, a).first, row.expectedStart, 1e-9);
        EXPECT_NEAR(span(perc, b).first, row.expectedOther, 1e-9);
        EXPECT_EQ(send("Audio", "To Origin"), -1) << "in place already: nothing moves";
        EXPECT_EQ(history()->countUndoActions(), steps + 1);
        history()->undo();
        EXPECT_EQ(stateOf({drums, perc}), before);
        history()->redo();
        EXPECT_NEAR(span(drums, a).first, row.expectedStart, 1e-9);
    }
}

// Only directly selected audio events move to their origin: the contents of a selected part, and a
// range selection, do not count.
TEST_F(EventMovesTest, ToOriginNeedsAnEventSelection)
{
    gTransport().setStartTime(TTime(gSecondsDomain, 0.0));
    PAudioClip* take = clip("Take", 20.0);
    take->setOriginTime(5.0);
    MAudioPartEvent* part = putPart(drums, 0.0, 10.0);
    putInPart(part, take, 1.0, 2.0);
    editor->select({part});
    EXPECT_EQ(send("Audio", "To Origin", true), -1);
    EXPECT_EQ(send("Audio", "To Origin"), -1);
}

// The snap point 0.05 tick off the 1/16 grid stays, a hair under 0.1 tick stays, a hair over it
// moves (0.1 itself is no exact binary fraction: its side is the rounding's); an event whose snap
// point lies before its offset quantizes its start. A quantize that moves nothing leaves the
// command to the MIDI functions (0).
TEST_F(EventMovesTest, QuantizeMovesSnapPointsOffTheGridByATenthOfATick)
{
    const double tick = 0.5 / 480.0; // seconds at 120 BPM
    struct Row {
        const char* what;
        double start;      // seconds
        double snapOffset; // seconds after the start (negative: before the offset)
        double expectedStart;
    };
    const Row rows[] = {
        {"0.05 tick late", 1.0 + 0.05 * tick, 0.0, 1.0 + 0.05 * tick},
        {"0.0999 tick late", 1.0 + 0.0999 * tick, 0.0, 1.0 + 0.0999 * tick},
        {"0.1001 tick late", 1.0 + 0.1001 * tick, 0.0, 1.0},
        {"0.1001 tick early", 1.0 - 0.1001 * tick, 0.0, 1.0},
        {"snap 0.5 s in, 30 ticks late", 0.5 + 30 * tick, 0.5, 0.5},
        {"snap before the offset", 2.0 + 40 * tick, -0.5, 2.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAudioTrackEvent* drums = addTrack("Drums");
        MAudioTrackEvent* perc = addTrack("Perc");
        PAudioClip* take = clip("Take", 20.0);
        MAudioEvent* a = put(drums, take, row.start, row.start + 1.0, 1.0);
        a->setSnapPoint(row.snapOffset * kArrangeRate);
        MAudioEvent* b = put(perc, take, row.start, row.start + 1.0, 1.0);
        b->setSnapPoint(row.snapOffset * kArrangeRate);
        const TrackState before = stateOf({drums, perc});
        editor->select({a, b});
        const bool moves = row.expectedStart != row.start;
        const int32_t steps = history()->countUndoActions();
        EXPECT_EQ(send("MIDI", "Quantize"), moves ? 1 : 0);
        EXPECT_NEAR(span(drums, a).first, row.expectedStart, 1e-9);
        EXPECT_NEAR(span(perc, b).first, row.expectedStart, 1e-9);
        EXPECT_EQ(history()->countUndoActions(), steps + (moves ? 1 : 0));
        if (moves) {
            EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Quantize");
            history()->undo();
        }
        EXPECT_EQ(stateOf({drums, perc}), before);
    }
}

// In an audio part editor with nothing selected every audio event of the part moves.
TEST_F(EventMovesTest, QuantizeInAPartEditorTakesThePartsEvents)
{
    const double tick = 0.5 / 480.0;
    PAudioClip* take = clip("Take", 20.0);
    MAudioPartEvent* part = putPart(drums, 0.0, 10.0);
    MAudioEvent* a = putInPart(part, take, 1.0 + 7 * tick, 2.0);
    MAudioEvent* b = putInPart(part, take, 3.0 - 9 * tick, 4.0);
    ArrangeEditor partEditor;
    auto* context = new MEditContext(contextOf(drums), part);
    partEditor.addContext(context);
    context->release();
    MContext inside(*contextOf(drums), part);
    FReleasedPtr<GAction> action(new GAction("MIDI", "Quantize"));
    EXPECT_EQ(MAudioEventOperations::get().handleAction(partEditor, *action, true), 1);
    EXPECT_EQ(MAudioEventOperations::get().handleAction(partEditor, *action, false), 1);
    EXPECT_NEAR(inside.eventStartToGlobal(a), 1.0, 1e-9);
    EXPECT_NEAR(inside.eventStartToGlobal(b), 3.0, 1e-9);
    // The track view with nothing selected has nothing to quantize.
    editor->select({});
    EXPECT_EQ(send("MIDI", "Quantize", true), 0);
}

// With "Delete Overlaps" on in a view nested in another viewer, each moved event clears what it now
// overlaps on its track; outside a nested view, or with the preference off, nothing is cleared.
TEST_F(EventMovesTest, MovesInANestedViewClearTheirOverlaps)
{
    struct Row {
        const char* what;
        bool preference, nested;
        bool cleared;
    };
    const Row rows[] = {
        {"on, nested", true, true, true},
        {"on, not nested", true, false, false},
        {"off, nested", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool preference = row.preference;
        MEventOperations::setDeleteOverlapsSource(&preference);
        MAudioTrackEvent* track = addTrack("Take");
        gTransport().setStartTime(TTime(gSecondsDomain, 0.0));
        PAudioClip* take = clip("Take", 20.0);
        take->setOriginTime(4.0);
        PAudioClip* bed = clip("Bed", 20.0);
        bed->setOriginTime(100.0);
        MAudioEvent* moved = put(track, take, 0.0, 2.0);
        MAudioEvent* under = put(track, bed, 4.5, 8.0);
        FReleasedPtr<GViewer> outer(new GViewer);
        if (row.nested) {
            ASSERT_TRUE(outer->addChild(editor->getView()));
        }
        editor->select({moved});
        const TrackState before = stateOf({track});
        EXPECT_EQ(send("Audio", "To Origin"), 1);
        EXPECT_NEAR(span(track, moved).first, 4.0, 1e-9);
        const bool underWhole = under->getParentNode() == track->getNode() && span(track, under).first == 4.5;
        EXPECT_EQ(!underWhole, row.cleared);
        history()->undo();
        EXPECT_EQ(stateOf({track}), before);
        if (row.nested)
            outer->removeChild(editor->getView());
    }
}

TEST_F(EventMovesTest, SyncPointGoesToTheCursorOverTheSelectedEvents)
{
    const double frame = 1.0 / kArrangeRate;
    struct Row {
        const char* what;
        double cursor;
        bool under;
        bool changes;
    };
    // The event runs from 2 s to 4 s, 1 s into its clip, its sync point at 3.5 s.
    const Row rows[] = {
        {"at the start", 2.0, true, true},
        {"a frame before the start", 2.0 - frame, false, false},
        {"a frame after the start", 2.0 + frame, true, true},
        {"at the sync point", 3.5, true, false},
        {"a frame before the end", 4.0 - frame, true, true},
        {"at the end", 4.0, true, true},
        {"a frame after the end", 4.0 + frame, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAudioTrackEvent* drums = addTrack("Drums");
        MAudioTrackEvent* perc = addTrack("Perc");
        PAudioClip* take = clip("Take", 20.0);
        MAudioEvent* a = put(drums, take, 2.0, 4.0, 1.0);
        MAudioEvent* b = put(perc, take, 2.0, 4.0, 1.0);
        MAudioEvent* away = put(perc, take, 10.0, 12.0);
        for (MAudioEvent* event : {a, b, away})
            event->setSnapPoint(1.5 * kArrangeRate);
        const TrackState before = stateOf({drums, perc});
        editor->select({a, b, away});
        cursorAt(row.cursor);
        const int32_t steps = history()->countUndoActions();
        EXPECT_EQ(send("Audio", "Sync Point To Cursor", true), row.under ? 1 : -1);
        EXPECT_EQ(send("Audio", "Sync Point To Cursor"), 1) << "success, moved or not";
        const double clipPosition = row.under ? (row.cursor - 2.0 + 1.0) * kArrangeRate : 2.5 * kArrangeRate;
        EXPECT_NEAR(a->getSnapPosition(), clipPosition, 1e-6);
        EXPECT_NEAR(b->getSnapPosition(), clipPosition, 1e-6);
        EXPECT_EQ(away->getSnapPosition(), 1.5 * kArrangeRate) << "not under the cursor";
        EXPECT_EQ(history()->countUndoActions(), steps + (row.changes ? 1 : 0));
        if (row.changes) {
            EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Set Sync Point To Cursor");
            // Once there, nothing changes and no step is added, yet it succeeds.
            EXPECT_EQ(send("Audio", "Sync Point To Cursor"), 1);
            EXPECT_EQ(history()->countUndoActions(), steps + 1);
            history()->undo();
        }
        EXPECT_EQ(stateOf({drums, perc}), before);
    }
}

// The events inside a selected audio part are not the command's targets.
TEST_F(EventMovesTest, SyncPointLeavesThePartsEventsAlone)
{
    PAudioClip* take = clip("Take", 20.0);
    MAudioPartEvent* part = putPart(drums, 0.0, 10.0);
    MAudioEvent* inside = putInPart(part, take, 1.0, 5.0);
    const Bytes bytes = write(inside);
    editor->select({part});
    cursorAt(3.0);
    EXPECT_EQ(send("Audio", "Sync Point To Cursor", true), -1);
    EXPECT_EQ(send("Audio", "Sync Point To Cursor"), -1);
    EXPECT_EQ(write(inside), bytes);
}

}} // namespace
} // namespace lumetra::test
