// The edits of the score window's tools and its command table, on a real frame over a part:
// each edit is one undo step under its name and undoes whole.
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreNotePreview.h"
#include "score/editor/ScoreFrameCommands.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/UScoreView.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "ui/controls/UValue.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/editor/ScoreToolCommands.h"
#include "score/editor/ScoreFontCommands.h"
#include "score/editor/ScoreSymbolHelpers.h"
#include "score/editor/ScoreSymbolInsert.h"
#include "score/editor/ScoreStaffSettingsOpener.h"
#include "score/editor/TextEntryContinuation.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "ui/windows/UController.h"
#include "ui/windows/UView.h"
#include "score/data/ScSymbolPalette.h"
#include "score/elements/Chord.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/ScGrafic.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "score/data/ScoreViews.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/data/ScLayoutForm.h"

#include "model/MContext.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScNoteAttrib.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/ScMarkRecords.h"
#include "score/symbols/GlobalTexts.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PDrumMap.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/elements/SysName.h"
#include "score/model/AccidentalPass.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "transport/TGTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Notes = std::vector<std::tuple<int32_t, int32_t, int32_t>>; // start, length, pitch

// Drives the score window's edits in three ways, by direct calls, by action messages offered to
// the frame and by idle or restore notices, and then checks the part's events, the score's
// elements and the undo history. Notes are added first, the frame is built at its first use, and
// elements are looked up by event start and selected before an edit runs. Undo changes the events,
// so tests rebuild the score before they look elements up again. Several tests change program-wide
// state such as the text defaults, the font table, the print mode or the palette, and put it back
// before they end.
class ScoreEditToolsTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        ScStatusSet::global().initDefaults();
        track = addTrack("Melody");
        part = addPart(track, 0, 1920 * 8);
        items.setOwnershipMode(CmContainer::kModeShared);
    }
    void TearDown() override
    {
        // The frame is released while the contexts it was built over are still in the list; the
        // list is emptied after that.
        if (frame_)
            frame_->release();
        items.removeAll();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    // The frame over the part as it now holds its notes.
    ScoreFrame& shown()
    {
        // A test with a second track has to add that track's context to the list before the first
        // call, because the frame is built from the list as it stands here.
        if (!frame_) {
            items.add(contextOf(track, part));
            frame_ = new ScoreFrame(items, nullptr);
        }
        return *frame_;
    }
    // The part's notes in order.
    Notes notes() const
    {
        Notes out;
        MDataNode* node = part->getNode();
        // The notes are read from the part's events and not from the score, so an edit can be
        // checked without a rebuild. Events that are no notes, such as texts, drop out through the
        // cast.
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (auto* n = dynamic_cast<MMidiNote*>(node->getEvent(i)))
                out.emplace_back(int32_t(n->getStart()), int32_t(n->getLength()), n->getKey());
        return out;
    }
    // The score note showing the event that starts at the tick (a later part at `shownAt`).
    Note* noteAt(int32_t start, int32_t shownAt = -1)
    {
        // A note that crosses a bar line is shown as several elements of one event. Without
        // shownAt the piece that is not a continuation is returned. For a note at 960 lasting
        // 1920, noteAt(960) is the first piece and noteAt(960, 1920) the one at the bar line.
        for (Voice* staff = shown().getScore()->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && static_cast<Note*>(e)->eventRef &&
                    static_cast<Note*>(e)->eventRef->getStartTicks() == start &&
                    (shownAt < 0 ? !isContinuationNote(e) : e->time == shownAt))
                    return static_cast<Note*>(e);
        return nullptr;
    }
    // Selecting adds to what is selected already, so two calls select two notes. A null note fails
    // the test but returns only from this helper, not from the test that called it.
    void select(Note* note)
    {
        ASSERT_NE(note, nullptr);
        shown().getScore()->setSelected(note, note->getStaff(), true);
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    std::string lastStep() { return history().getUndoAction() ? history().getUndoAction()->getDescription().text() : ""; }
    // The frame's answer to an action message.
    int32_t send(uint32_t id, const char* category, const char* name)
    {
        // Action and message live on the stack for this one offer. The answer is 1 when the frame
        // takes the action, or would take it in the case of a query, and 0 when it does not.
        GAction action(category, name);
        FMessage message(id);
        message.setObject("Action", &action, 0);
        return offerMessage(&shown(), &message);
    }
    void locateAt(int32_t ticks)
    {
        // The transport is given seconds, so the tick goes through the project's tempo map. The
        // queued commands are processed right away, before the test reads the position.
        TGTransport::instance().locate(TTime(gSecondsDomain, root->getTempoMap()->ticksToSeconds(ticks)));
        TGTransport::instance().processCommands();
    }

    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    CmArray items{0, 4};
    ScoreFrame* frame_ = nullptr;
};

TEST_F(ScoreEditToolsTest, GluingJoinsTheNextNoteOfThePitchAndUndoesAsOneStep)
{
    addNote(part, 0, 240, 60);
    addNote(part, 240, 240, 64); // another pitch between them is passed over
    addNote(part, 480, 240, 60);
    addNote(part, 960, 240, 60);
    const Notes before = notes();
    const int32_t steps = history().countUndoActions();
    // The first note reaches to the end of its partner: 480 + 240 = 720, with the gap from 240 to
    // 480 filled. One call joins one partner, so the third note of the pitch at 960 stays on its
    // own.
    ASSERT_TRUE(ScoreEditTools::glueNote(shown(), *noteAt(0)));
    EXPECT_EQ(notes(), (Notes{{0, 720, 60}, {240, 240, 64}, {960, 240, 60}}));
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreEditTools::kGlueNote);
    history().undo();
    // The undo has to bring back both the shortened length and the removed partner, which is why
    // the whole list is compared.
    EXPECT_EQ(notes(), before);
    // The last note of its pitch has no partner: nothing changes.
    shown().runPendingRebuild();
    // The note at 960 exists and is shown, so the refusal comes from the lack of a later note with
    // pitch 60 and not from a failed lookup.
    EXPECT_FALSE(ScoreEditTools::glueNote(shown(), *noteAt(960)));
    EXPECT_EQ(notes(), before);
}

// The note tool's ghost writes a pitch as the staff writes the note the builder makes of it
// (its line, accidental and stem direction, at its chord's x), takes only MIDI pitches, names the
// pitch beside it only with the score setup's option, and tells the program that one exists while
// any does.
TEST_F(ScoreEditToolsTest, TheNoteGhostWritesAPitchAsTheStaffWritesItsNote)
{
    // One note a bar, so that no bar's accidental carries over to the next.
    const std::vector<int32_t> pitches = {47, 60, 61, 63, 66, 70, 72, 84};
    // Bar i starts at i * 1920, so the tick of a pitch can be worked out again from its index in
    // the loop below.
    for (size_t i = 0; i < pitches.size(); ++i)
        addNote(part, int32_t(i) * 1920, 480, pitches[i]);
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    UView view(URect(0, 0, 200, 100), nullptr);
    // The ghost gets the length of the built notes, 480, so that the two are compared as notes of
    // equal value.
    ScoreNotePreview ghost(480);
    EXPECT_TRUE(ScoreNotePreview::exists());
    int32_t accidentals = 0;
    for (size_t i = 0; i < pitches.size(); ++i) {
        Note* built = noteAt(int32_t(i) * 1920);
        ASSERT_NE(built, nullptr) << pitches[i];
        // The built note supplies the staff and the tick, and the pitch comes from the list. The
        // step, accidental and stem compared below are therefore the ghost's own working out of
        // that pitch.
        ASSERT_TRUE(ghost.moveTo(*built->getStaff(), built->time, pitches[i], view));
        EXPECT_EQ(ghost.note().step, built->step) << pitches[i];
        EXPECT_EQ(ghost.note().accidental, built->accidental) << pitches[i];
        EXPECT_EQ(ghost.chord().x, built->getChord()->x) << pitches[i];
        // The other chord flags may differ between a ghost and a built chord, so just the stem bit
        // is compared.
        EXPECT_EQ(ghost.chord().chordFlags & Chord::kStemUp, built->getChord()->chordFlags & Chord::kStemUp) << pitches[i];
        EXPECT_FALSE(ghost.area().isEmpty());
        EXPECT_STREQ(ghost.pitchName(), "") << "no name without the option";
        accidentals += ghost.note().accidental != 0 ? 1 : 0;
    }
    // Of the eight pitches, 61, 63, 66 and 70 are black keys and the rest are white. The count
    // guards against a run in which ghost and built note agree merely because both carry no
    // accidental.
    EXPECT_EQ(accidentals, 4) << "the black keys are written with accidentals";

    // The MIDI pitches only: one past either end changes nothing.
    Voice* staff = noteAt(0)->getStaff();
    const struct {
        int32_t pitch;
        bool taken;
    } bounds[] = {{-1, false}, {0, true}, {1, true}, {126, true}, {127, true}, {128, false}};
    for (const auto& c : bounds) {
        // Every case starts from pitch 64 at tick 0. A refused move has to leave both values: 128
        // still reads 64 at 0, while 127 reads 127 at 960.
        ASSERT_TRUE(ghost.moveTo(*staff, 0, 64, view));
        EXPECT_EQ(ghost.moveTo(*staff, 960, c.pitch, view), c.taken) << c.pitch;
        EXPECT_EQ(ghost.pitch(), c.taken ? c.pitch : 64) << c.pitch;
        EXPECT_EQ(ghost.tick(), c.taken ? 960 : 0) << c.pitch;
    }

    // With the option the pitch's name stands beside the ghost, inside what it covers.
    ScoreSetup::global().options |= ScoreNotePreview::kPitchNameOption;
    ASSERT_TRUE(ghost.moveTo(*staff, 0, 60, view));
    ScoreSetup::global().options &= ~ScoreNotePreview::kPitchNameOption;
    EXPECT_STREQ(ghost.pitchName(), "C3");
    {
        // The second ghost ends with this block while the first is still alive. Existence must
        // therefore follow the number of ghosts and not the last one destroyed.
        ScoreNotePreview second(120);
        EXPECT_EQ(second.length(), 120);
    }
    EXPECT_TRUE(ScoreNotePreview::exists()) << "one ghost is still there";
}

TEST(ScoreNotePreview, NoGhostIsLeftOnceTheLastGoesAndALengthBelowATickIsOne)
{
    // The answer covers the whole program, so this check also needs every ghost of the earlier
    // tests to be gone by now.
    EXPECT_FALSE(ScoreNotePreview::exists());
    {
        // A length of 0 is raised to 1 tick. Before any move the ghost has no staff and an empty
        // area.
        ScoreNotePreview ghost(0);
        EXPECT_TRUE(ScoreNotePreview::exists());
        EXPECT_EQ(ghost.length(), 1);
        EXPECT_TRUE(ghost.area().isEmpty()) << "nowhere before its first move";
        EXPECT_EQ(ghost.staff(), nullptr);
    }
    EXPECT_FALSE(ScoreNotePreview::exists());
}

TEST_F(ScoreEditToolsTest, TheScissorsCutALaterPartOfASplitNoteIntoANoteOfItsOwn)
{
    // 960 .. 2880 crosses the bar line at 1920: its later part is shown at 1920.
    addNote(part, 960, 1920, 67);
    auto* original = static_cast<MMidiNote*>(part->getNode()->getEvent(0));
    // A value set by hand makes it visible that the second note made by the cut takes over the
    // first one's data.
    original->setData2(90);
    // The second argument picks the piece drawn from the bar line on. Its event still starts at
    // 960, so the event's start alone would find the first piece.
    Note* later = noteAt(960, 1920);
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(later->isContinuation());
    // The note's own start is no cut.
    EXPECT_FALSE(ScoreEditTools::cutNote(shown(), *noteAt(960)));
    // The cut falls where the clicked piece begins. 960 to 2880 cut at 1920 gives 960 to 1920 and
    // 1920 to 2880, each 960 long.
    ASSERT_TRUE(ScoreEditTools::cutNote(shown(), *later));
    EXPECT_EQ(notes(), (Notes{{960, 960, 67}, {1920, 960, 67}}));
    EXPECT_EQ(static_cast<MMidiNote*>(part->getNode()->getEvent(1))->getData2(), 90) << "the event's velocity";
    EXPECT_EQ(lastStep(), ScoreEditTools::kScissorNote);
    history().undo();
    // The undo must remove the new note and give the first its full length back in the same step.
    EXPECT_EQ(notes(), (Notes{{960, 1920, 67}}));
}

TEST_F(ScoreEditToolsTest, DeletingAndMovingWorkOnTheSelectedNotesOnly)
{
    for (int32_t i = 0; i < 4; ++i)
        addNote(part, i * 480, 480, 60 + i);
    const Notes before = notes();
    const int32_t steps = history().countUndoActions();
    EXPECT_FALSE(ScoreEditTools::deleteSelection(shown())) << "nothing selected";
    // Both calls answer false and leave the step count alone, so an empty selection does not put
    // an empty step into the history.
    EXPECT_FALSE(shown().moveSelection(480, 2));
    EXPECT_EQ(history().countUndoActions(), steps);
    select(noteAt(480));
    select(noteAt(1440));
    // The notes at 480 and 1440 go to 600 and 1560 and from pitches 61 and 63 to 63 and 65. The
    // two unselected notes keep their places, although the first moved note now overlaps its
    // neighbour.
    ASSERT_TRUE(shown().moveSelection(120, 2));
    EXPECT_EQ(notes(), (Notes{{0, 480, 60}, {600, 480, 63}, {960, 480, 62}, {1560, 480, 65}}));
    EXPECT_EQ(lastStep(), ScoreEditTools::kMoveEvent);
    // A move at the part's start stops there; the pitch at 0 and 127.
    history().undo();
    EXPECT_EQ(notes(), before);
    // Nothing is selected anew after the undo: the two notes are still selected, and the deletion
    // works on them.
    ASSERT_TRUE(ScoreEditTools::deleteSelection(shown()));
    EXPECT_EQ(notes(), (Notes{{0, 480, 60}, {960, 480, 62}}));
    EXPECT_EQ(lastStep(), ScoreEditTools::kDeleteEvent);
    // Undoing the move took its step off the count and the deletion added one, which leaves a
    // single step more than at the start.
    EXPECT_EQ(history().countUndoActions(), steps + 1) << "the move was undone";
    history().undo();
    EXPECT_EQ(notes(), before);
}

TEST_F(ScoreEditToolsTest, AMoveIsHeldToThePartsStartAndTheMidiPitchRange)
{
    addNote(part, 240, 480, 2);
    addNote(part, 960, 480, 125);
    select(noteAt(240));
    select(noteAt(960));
    // Each note is held for itself. 240 - 480 stops at 0 and 960 - 480 gives 480, so the distance
    // between them shrinks from 720 to 480. Likewise pitch 2 - 3 stops at 0 and 125 - 3 is 122.
    ASSERT_TRUE(shown().moveSelection(-480, -3));
    EXPECT_EQ(notes(), (Notes{{0, 480, 0}, {480, 480, 122}}));
    history().undo();
    shown().runPendingRebuild();
    select(noteAt(240));
    select(noteAt(960));
    // Here the upper end matters: 125 + 3 would be 128 and is held at 127, while 2 + 3 gives 5.
    ASSERT_TRUE(shown().moveSelection(0, 3));
    EXPECT_EQ(notes(), (Notes{{240, 480, 5}, {960, 480, 127}}));
}

TEST_F(ScoreEditToolsTest, ACopyDragLeavesTheNotesAndSelectsCopiesHeldToThePartsStartAndTheKeys)
{
    addNote(part, 240, 480, 2);
    addNote(part, 960, 480, 124);
    addNote(part, 1440, 480, 125);
    const Notes before = notes();
    const int32_t steps = history().countUndoActions();
    EXPECT_FALSE(ScoreEditTools::copySelection(shown(), 480, 2)) << "nothing selected";
    EXPECT_EQ(history().countUndoActions(), steps);
    // The copies are listed with the values they have after holding. In the first case 240 - 480
    // becomes 0 and pitch 2 - 3 becomes 0, while the other two notes move by the full amounts.
    struct Case {
        int32_t ticks, steps;
        Notes copies;
    };
    // Back past the part's start and below the lowest key; up to the highest key (124 + 3
    // reaches it, 125 + 3 would pass it).
    for (const Case& c : {Case{-480, -3, {{0, 480, 0}, {480, 480, 121}, {960, 480, 122}}},
                          Case{0, 3, {{240, 480, 5}, {960, 480, 127}, {1440, 480, 127}}}}) {
        SCOPED_TRACE(c.ticks);
        shown().runPendingRebuild();
        for (int32_t start : {240, 960, 1440})
            select(noteAt(start));
        ASSERT_TRUE(ScoreEditTools::copySelection(shown(), c.ticks, c.steps));
        EXPECT_EQ(history().countUndoActions(), steps + 1);
        // The originals must still be there beside the copies. Both lists are sorted, because the
        // order in which copies enter the part is not what is tested.
        Notes expected = before;
        expected.insert(expected.end(), c.copies.begin(), c.copies.end());
        std::sort(expected.begin(), expected.end());
        Notes now = notes();
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, expected);
        // The copies are the selection now.
        Notes selected;
        // The selection is read from the events themselves. The originals were selected before the
        // call, so an exact match also shows that they lost their selection.
        for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
            if (auto* n = dynamic_cast<MMidiNote*>(part->getNode()->getEvent(i)); n && n->isSelected())
                selected.emplace_back(int32_t(n->getStart()), int32_t(n->getLength()), n->getKey());
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.copies);
        // Undoing between the cases brings back the three originals, so that the next case again
        // counts from steps and compares with the same notes.
        history().undo();
        EXPECT_EQ(notes(), before);
    }
}

TEST_F(ScoreEditToolsTest, NotesDroppedOnAnotherTracksStaffGoIntoItsPartOrLeaveCopiesThere)
{
    MMidiTrackEvent* bassTrack = addTrack("Bass");
    MMidiPartEvent* bassPart = addPart(bassTrack, 0, 1920 * 8);
    // The bass joins the list before the frame exists; otherwise the score would have no second
    // staff to drop on.
    items.add(contextOf(bassTrack, bassPart));
    addNote(part, 480, 240, 72);
    addNote(part, 960, 240, 74);
    addNote(bassPart, 0, 480, 48);
    const Notes melody = notes();
    // This reads the bass part as notes() reads the melody's, but sorted, since a dropped note's
    // place among the events does not matter here.
    const auto bass = [&] {
        Notes out;
        for (int32_t i = 0; i < bassPart->getNode()->getEventCount(); ++i)
            if (auto* n = dynamic_cast<MMidiNote*>(bassPart->getNode()->getEvent(i)))
                out.emplace_back(int32_t(n->getStart()), int32_t(n->getLength()), n->getKey());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        shown().runPendingRebuild();
        // Just the note at 480 is selected, so the one at 960 shows that unselected notes stay in
        // the melody in both passes.
        select(noteAt(480));
        Voice* from = noteAt(480)->getStaff();
        Voice* to = from->nextStaff;
        ASSERT_NE(to, nullptr);
        // The next header must belong to another track; a drop on a staff of the same track would
        // not test the transfer between parts.
        ASSERT_NE(to->trackIndex, from->trackIndex);
        const int32_t steps = history().countUndoActions();
        // The selected note lands at 480 + 480 = 960 with pitch 72 - 24 = 48. Leaving one part and
        // entering the other has to be a single step.
        ASSERT_TRUE(ScoreEditTools::placeSelectionOn(shown(), *from, *to, 480, -24, keep));
        EXPECT_EQ(history().countUndoActions(), steps + 1);
        // With keep the melody is unchanged and the bass holds a copy. Without it the note has
        // left the melody. The bass looks the same either way.
        EXPECT_EQ(notes(), keep ? melody : (Notes{{960, 240, 74}}));
        EXPECT_EQ(bass(), (Notes{{0, 480, 48}, {960, 240, 48}}));
        if (!keep) {
            EXPECT_EQ(lastStep(), ScoreEditTools::kMoveEvent);
        }
        // One undo has to restore both parts, the one that gave the note and the one that received
        // it.
        history().undo();
        EXPECT_EQ(notes(), melody);
        EXPECT_EQ(bass(), (Notes{{0, 480, 48}}));
    }
}

TEST_F(ScoreEditToolsTest, ToolsAreChosenByTheirClassNamesAndAnUnknownNameLeavesTheTool)
{
    // The ids are no plain count: 9 and 13 do not occur in this table, so a name's position in it
    // cannot serve as its id.
    const struct {
        const char* name;
        int16_t id;
    } cases[] = {{"GSelectTool", 0}, {"PSpacerTool", 1}, {"PEraseTool", 2}, {"PSplitTool", 3}, {"PSpeakerTool", 4},
                 {"PGlueTool", 5},   {"PNoteTool", 6},   {"PRestTool", 7},  {"PCutTool", 8},   {"PDispQuantTool", 10},
                 {"ScZoomTool", 11}, {"GTextDrawTool", 12}, {"GLineTool", 14}};
    for (const auto& c : cases) {
        // The mapping is checked both ways, name to id and id to name, before the frame is asked
        // to switch.
        EXPECT_EQ(ScoreEditTools::toolIdForName(c.name), c.id) << c.name;
        EXPECT_STREQ(ScoreEditTools::toolName(c.id), c.name);
        // The speaker and the rest tool have no key command ("Tool ?").
        const bool byKey = c.id != ScoreEditTools::kSpeaker && c.id != ScoreEditTools::kRest;
        // For the two tools without a key command the message must be refused and the tool left as
        // the previous case set it.
        const int16_t before = shown().currentTool();
        EXPECT_EQ(send(kActionPerform, "Tool", c.name), byKey ? 1 : 0) << c.name;
        EXPECT_EQ(shown().currentTool(), byKey ? c.id : before) << c.name;
    }
    // The table ends with the line tool, so that is the one each of these names has to leave in
    // place. They differ from a real name by a missing letter, by case or altogether.
    for (const char* name : {"", "PEraseToo", "peraseTool", "PDrawTool"}) {
        EXPECT_FALSE(shown().setToolByName(name)) << name;
        EXPECT_EQ(shown().currentTool(), ScoreEditTools::kLine);
    }
    EXPECT_FALSE(shown().setToolByName(nullptr));
}

TEST_F(ScoreEditToolsTest, TheTextCommandsReadTheirNamesAsSizesAndStyles)
{
    // The text is read as a decimal number, its fraction is dropped and the result is held to 9 to
    // 72. "7.9" becomes 7 and then 9, "12.99" becomes 12, and "1e9" counts as a large number and
    // gives 72. What is no number gives 9.
    const struct {
        const char* name;
        int16_t size;
    } sizes[] = {{"7.9", 9}, {"200", 72}, {"12.99", 12}, {"8", 9}, {"9", 9}, {"10", 10}, {"71", 71},
                 {"72", 72}, {"73", 72}, {"-5", 9}, {"abc", 9}, {"", 9}, {"nan", 9}, {"1e9", 72}};
    for (const auto& c : sizes)
        EXPECT_EQ(ScoreFrameCommands::textSizeFromName(c.name), c.size) << c.name;
    EXPECT_EQ(ScoreFrameCommands::textSizeFromName(nullptr), 9);
    // Styles are not held to a range but cut to 16 bits: 32768 turns into -32768 and 65537 into
    // 65537 - 65536 = 1. A name that is no number gives 0.
    const struct {
        const char* name;
        int16_t style;
    } styles[] = {{"0", 0}, {"3", 3}, {"-1", -1}, {"32767", 32767}, {"32768", -32768}, {"65537", 1}, {"x", 0}};
    for (const auto& c : styles)
        EXPECT_EQ(ScoreFrameCommands::textStyleFromName(c.name), c.style) << c.name;
}

TEST_F(ScoreEditToolsTest, TheEditCommandsAnswerBySelectionAndMoveToCursorGoesToTheTransport)
{
    addNote(part, 480, 240, 60);
    addNote(part, 960, 240, 62);
    shown();
    // Nothing selected: Delete and Move to Cursor are disabled; Select All is not.
    EXPECT_EQ(send(kActionQuery, "Edit", "Delete"), 0);
    // The query follows the selection made so far, so the same two questions are asked again after
    // Select All and must then be answered with 1.
    EXPECT_EQ(send(kActionQuery, "Edit", "Move to Cursor"), 0);
    EXPECT_EQ(send(kActionQuery, "Edit", "Select All"), 1);
    EXPECT_EQ(send(kActionQuery, "Edit", "Undo"), 0) << "not the frame's";
    EXPECT_EQ(send(kActionPerform, "Edit", "Select All"), 1);
    EXPECT_TRUE(noteAt(480)->isSelected());
    EXPECT_TRUE(noteAt(960)->isSelected());
    EXPECT_EQ(send(kActionQuery, "Edit", "Delete"), 1);
    EXPECT_EQ(send(kActionQuery, "Edit", "Move to Cursor"), 1);
    // The first selected note goes to the transport's position, the others keep their
    // distance from it.
    locateAt(3840);
    // The first note goes from 480 to 3840, a shift of 3360, and the second by the same amount
    // from 960 to 4320.
    EXPECT_EQ(send(kActionPerform, "Edit", "Move to Cursor"), 1);
    EXPECT_EQ(notes(), (Notes{{3840, 240, 60}, {4320, 240, 62}}));
    // With the program's transport device, the position it shows counts (a typed one it has
    // not located to yet), not the transport's own.
    struct ShownAt : MTransportDeviceHook {
        // Both position getters answer with this one time, and the locate call below refuses, so
        // the device never hands a position on to the transport.
        TTime shown;
        void setMaxTime(const TTime&) override {}
        void setMarkerDevice(PMarkerDevice*) override {}
        bool locate(const TTime&) override { return false; }
        TTime getPositionTime() override { return shown; }
        TTime getDisplayedPositionTime() const override { return shown; }
        void setMetronomeOn(CmObject*) override {}
        bool isPrePostRollOn() override { return false; }
        TTime getPrerollTime() override { return shown; }
        TTime getPostrollTime() override { return shown; }
    } device;
    // The device shows 7680 while the transport itself still stands at 3840. The notes' new place
    // tells which of the two was read.
    device.shown = TTime(gSecondsDomain, root->getTempoMap()->ticksToSeconds(7680));
    // The reference is to the service's own slot, so assigning to it installs the device for the
    // whole program until the slot is set back.
    MTransportDeviceHook*& installed = MModelServices::instance().transportDevice;
    MTransportDeviceHook* before = installed;
    installed = &device;
    shown().runPendingRebuild();
    EXPECT_EQ(send(kActionPerform, "Edit", "Select All"), 1);
    EXPECT_EQ(send(kActionPerform, "Edit", "Move to Cursor"), 1);
    // The device is a local object, so the slot must stop pointing at it before the test ends.
    installed = before;
    // From 3840 to 7680 is a shift of 3840, which takes the second note from 4320 to 8160.
    EXPECT_EQ(notes(), (Notes{{7680, 240, 60}, {8160, 240, 62}}));
    locateAt(0);
    // The notices.
    FMessage staffUndo("staff undo");
    // The notice is handled and marks the view as fully suspended. A message with any other text,
    // as below, is left for others.
    EXPECT_TRUE(shown().handleMessage(&staffUndo));
    EXPECT_TRUE(shown().viewFlags & ScoreFrameState::kSuspendedFull);
    FMessage other("something else");
    EXPECT_FALSE(shown().handleMessage(&other));
    // The id says that an action is to be performed, but no "Action" object is attached, so there
    // is nothing to look up and the frame declines.
    FMessage bare(kActionPerform);
    EXPECT_FALSE(shown().handleMessage(&bare)) << "no action";
}

// Two fonts the "Text Font" names are looked up in.
struct TwoFonts : ScFontTable {
    static constexpr const char* kNames[] = {"Times", "Helvetica"};
    int32_t count() const override { return 2; }
    // An index outside the two entries gives null and does not read past the array.
    const char* nameAt(int32_t index) const override { return index >= 0 && index < 2 ? kNames[index] : nullptr; }
    int32_t indexOf(const char* name) const override
    {
        // Names match exactly and with their case, so "helvetica" and "Helvetic" both give -1, as
        // does a null name.
        for (int32_t i = 0; i < 2; ++i)
            if (name && std::string_view(name) == kNames[i])
                return i;
        return -1;
    }
    int32_t defaultIndex() const override { return 0; }
};

// The table's answers by category and name against what is selected: the names a row takes
// exactly (but "to voice", a part of the name), those no row takes going to the tool
// commands, and a category of no row not the frame's.
TEST_F(ScoreEditToolsTest, TheCommandTableAnswersByItsRowsAndOffersTheRestToTheToolCommands)
{
    // One quarter note in an eight-bar part leaves plenty of rests, which the rows with a selected
    // rest need.
    addNote(part, 0, 480, 60);
    ScoreToolCommands::startup();
    TwoFonts fonts;
    const ScFontTable* installed = getScoreFontTable();
    setScoreFontTable(&fonts);
    // Performing "Text Font" below writes into the global text defaults, so a copy is kept to put
    // back.
    const ScoreTextDefaults defaults = ScoreTextDefaults::global();
    enum Selection { kNothing, kARest, kANote };
    struct Row {
        Selection selected;
        const char* category;
        const char* name;
        int32_t answer;
    };
    // Neighbouring rows differ in one thing, either the selection, a letter or the category.
    // "flip" with a note answers 1, "flip " with a trailing space answers 0, and so does "flip"
    // under "Scores Functions".
    const Row rows[] = {
        {kNothing, "Score Functions", "flip", 0},
        {kARest, "Score Functions", "flip", 1},
        {kANote, "Score Functions", "flip", 1},
        {kNothing, "Score Functions", "flip ", 0},
        {kNothing, "Score Functions", "Enharm Shift ##", 1},
        {kNothing, "Score Functions", "Enharm Shift", 0},
        {kANote, "Score Functions", "1 to voice", 0}, // one voice: the staff is not polyphonic
        {kNothing, "Edit", "Move to Cursor", 0},
        {kARest, "Edit", "Move to Cursor", 0},
        {kANote, "Edit", "Move to Cursor", 1},
        {kNothing, "Edit", "Autoscroll", 0}, // no view: no status values
        {kNothing, "Edit", "Redo", 0},
        {kNothing, "Edit", "Enharm Shift #", 0}, // the tool commands' category only
        {kNothing, "Scores", "set font", 1},
        {kNothing, "Scores", "auto layout", 0}, // outside page mode
        {kNothing, "Scores", "staff", 0},
        {kNothing, "File", "Save", 0},
        {kNothing, "MIDI", "Quantize", 0},
        {kNothing, "Text Font", "Helvetica", 1},
        {kNothing, "Text Font", "helvetica", 0},
        {kNothing, "Text Font", "Helvetic", 0},
        {kNothing, "Text Size", "no number", 1},
        {kNothing, "Text Style", "3", 1},
        {kNothing, "Scores Functions", "flip", 0},
        {kNothing, "", "", 0},
    };
    Score* score = shown().getScore();
    El* rest = nullptr;
    // The search stops at the first rest in staff order; the test on rest in both loop conditions
    // ends the two loops together.
    for (Voice* staff = score->firstStaff; staff && !rest; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd() && !rest; e = e->next)
            if (e->getKind() == kElRest)
                rest = e;
    ASSERT_NE(rest, nullptr);
    for (const Row& row : rows) {
        shown().getScore()->deselectAll(false);
        // The rest is selected by setting its flag directly below, so the flag is also cleared
        // directly here and does not rely on deselectAll to find it.
        rest->flags &= ~El::kSelected;
        if (row.selected == kARest)
            rest->flags |= El::kSelected;
        else if (row.selected == kANote)
            select(noteAt(0));
        // Queries leave the document as it is, so the rows can run one after another on the same
        // score.
        EXPECT_EQ(send(kActionQuery, row.category, row.name), row.answer)
            << row.category << " / " << row.name << " with selection " << row.selected;
    }
    // A font of the table, with nothing selected, is the font of new texts.
    shown().getScore()->deselectAll(false);
    // "Helvetica" is the second entry of the table, which makes the default's font id 1. The
    // unknown "Courier" is refused and leaves that id standing.
    EXPECT_EQ(send(kActionPerform, "Text Font", "Helvetica"), 1);
    EXPECT_EQ(ScoreTextDefaults::global().fontId, 1);
    EXPECT_EQ(send(kActionPerform, "Text Font", "Courier"), 0);
    EXPECT_EQ(ScoreTextDefaults::global().fontId, 1);
    ScoreTextDefaults::global() = defaults;
    // The table in use here is a local object, so the earlier one has to be installed again before
    // it goes.
    setScoreFontTable(installed);
    ScoreToolCommands::shutdown();
}

// In a window (a view with its status values): a "MIDI" action takes the window's length
// snap, the object the MIDI functions read, even when nothing here performs it; "Autoscroll"
// turns the autoscroll over and a query leaves it; "auto layout" is there in page mode only.
TEST_F(ScoreEditToolsTest, InAWindowMidiActionsTakeItsLengthSnapAndAutoscrollTurnsOver)
{
    addNote(part, 0, 480, 60);
    for (const bool pages : {false, true}) {
        // The mode is set before the view is made, so that the frame inside it starts out in that
        // mode.
        ScStatusSet::global().printMode = pages;
        CmArray parts(0, 4);
        parts.setOwnershipMode(CmContainer::kModeShared);
        parts.add(contextOf(track, part));
        auto* status = new ScStatusValues(contextOf(track, part));
        auto* view = new UScoreView(URect(0, 0, 900, 600), parts, status, true);
        ScoreFrame& frame = *view->getScoreFrame();
        // The action is passed by reference because the test looks at it after the offer: handling
        // the message may have attached an attribute to it.
        const auto offer = [&](uint32_t id, GAction& action) {
            FMessage message(id);
            message.setObject("Action", &action, 0);
            return offerMessage(&frame, &message);
        };
        GAction quantize("MIDI", "Fixed Lengths");
        EXPECT_EQ(offer(kActionPerform, quantize), 0) << "no tool command takes it";
        ASSERT_NE(status->getInsertLengthValue()->getLengthSnap(), nullptr);
        // The answer was 0, yet the attribute is there. The frame attaches the length snap before
        // it knows whether a command will take the action.
        EXPECT_EQ(quantize.getAttribute("Length Snap"), status->getInsertLengthValue()->getLengthSnap());
        EXPECT_TRUE(dynamic_cast<PMidiLengthSnap*>(quantize.getAttribute("Length Snap")));

        UValue* autoscroll = status->getAutoscrollValue();
        // A known start value makes the sequence exact: the query leaves 0, the first perform
        // gives 1 and the second gives 0 again.
        autoscroll->setValue(0);
        GAction toggle("Edit", "Autoscroll");
        EXPECT_EQ(offer(kActionQuery, toggle), 1);
        EXPECT_EQ(autoscroll->getValue(), 0) << "the query only asks";
        EXPECT_EQ(offer(kActionPerform, toggle), 1);
        EXPECT_EQ(autoscroll->getValue(), 1);
        EXPECT_EQ(offer(kActionPerform, toggle), 1);
        EXPECT_EQ(autoscroll->getValue(), 0);

        GAction autoLayout("Scores", "auto layout");
        EXPECT_EQ(offer(kActionQuery, autoLayout), pages ? 1 : 0);
        // The view goes first and the status values after it, since the view was built on them.
        view->release();
        status->release();
    }
    // The print mode is a global setting, so it is put back for the tests that follow.
    ScStatusSet::global().printMode = false;
}

// The forced stem a note's display record holds: 1 up, 0 down, -1 none.
int32_t forcedStem(MEvent* event, MContext* context)
{
    const ScNoteAttribView view(ScEventRef(event, context));
    // Up is looked at first, so a record with both flags set would read as up.
    if (view.fields.flags[ScoreVoiceCommands::kStemUpFlag])
        return 1;
    return view.fields.flags[ScoreVoiceCommands::kStemDownFlag] ? 0 : -1;
}

TEST_F(ScoreEditToolsTest, FlipStemsForcesEveryNoteOfASelectedChordTheOtherWayAsOneStep)
{
    // A low chord (stem up) and a high note (stem down); a third chord is left unselected.
    MEvent* low = addNote(part, 0, 480, 60);
    MEvent* lowTop = addNote(part, 0, 480, 64);
    MEvent* high = addNote(part, 480, 480, 84);
    MEvent* other = addNote(part, 960, 480, 62);
    MContext* context = contextOf(track, part);
    // An accent placed by hand on the high note, and one on the unselected note.
    const auto accentOn = [&](MEvent* note) {
        // The accent is attached to the note's own score attributes, which are created here if the
        // note has none yet.
        auto* accent = new ScCoordAttrib(0.0f, 0, 0, 68, -40.0f);
        scoreAttributesOf(note, true)->add(accent);
        accent->release();
        return accent;
    };
    const auto placedByHand = [&](MEvent* note) {
        const auto* accent = dynamic_cast<ScCoordAttrib*>(getScoreAttributes(note, ScCoordAttrib::kKind));
        // A note without such an accent also gives false, so the later check on the high note by
        // itself does not prove that its accent still exists.
        return accent && !(accent->coord.flags & ScCoord::kAutoVertical);
    };
    accentOn(high);
    accentOn(other);
    // Nothing selected: nothing changes.
    const int32_t steps = history().countUndoActions();
    // The accents are in place, but without a selection neither they nor the stems may change, and
    // no step may be recorded.
    EXPECT_FALSE(ScoreVoiceCommands::flipStems(shown()));
    EXPECT_EQ(history().countUndoActions(), steps);
    // Selecting the lower note is enough for its chord; the check below expects the upper note to
    // be flipped with it.
    select(noteAt(0));
    select(noteAt(480));
    // Stems turn by their present direction: the low chord goes from up to forced down, the high
    // note from down to forced up, in one step for both chords.
    ASSERT_TRUE(ScoreVoiceCommands::flipStems(shown()));
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreVoiceCommands::kFlipStems);
    for (MEvent* e : {low, lowTop})
        EXPECT_EQ(forcedStem(e, context), 0) << "both notes of the chord whose stem was up";
    EXPECT_EQ(forcedStem(high, context), 1);
    EXPECT_EQ(forcedStem(other, context), -1);
    EXPECT_FALSE(placedByHand(high)) << "the flipped chord's accent goes back to its automatic place";
    EXPECT_TRUE(placedByHand(other));
    history().undo();
    // -1 means that no direction is forced, which differs from an unforced stem that happens to
    // point the same way. Undo has to remove the force and not set the opposite one.
    for (MEvent* e : {low, lowTop, high})
        EXPECT_EQ(forcedStem(e, context), -1);
    EXPECT_TRUE(placedByHand(high));
    // Only chords in the score's selection range flip: from the tick of the high note on.
    Score* score = shown().getScore();
    // Both chords are still selected, so the range alone decides. A range from 480 still includes
    // the note at 480 and one from 481 does not. The chord at 0 lies before all three.
    for (const int32_t from : {479, 480, 481}) {
        score->selectionFrom = from;
        const bool flipsHigh = from <= 480;
        EXPECT_EQ(ScoreVoiceCommands::flipStems(shown()), flipsHigh) << from;
        EXPECT_EQ(forcedStem(high, context), flipsHigh ? 1 : -1) << from;
        EXPECT_EQ(forcedStem(low, context), -1) << from;
        // An undo without a new step would take back something older, so it runs only where a flip
        // was recorded.
        if (flipsHigh)
            history().undo();
    }
    score->selectionFrom = 0;
}

TEST_F(ScoreEditToolsTest, MoveToVoiceGivesTheSelectedNotesTheVoicesChannelWhereTheStaffIsPolyphonic)
{
    MEvent* first = addNote(part, 0, 480, 60);
    MEvent* second = addNote(part, 480, 480, 62);
    auto* firstNote = static_cast<MMidiNote*>(first);
    auto* secondNote = static_cast<MMidiNote*>(second);
    // The two notes lie on different channels, so a change to the wrong note or to both would
    // show.
    firstNote->setChannel(0);
    secondNote->setChannel(1);
    Score* score = shown().getScore();
    // Single-voice staff: nothing to move.
    select(noteAt(0));
    EXPECT_FALSE(ScoreVoiceCommands::moveToVoice(shown(), 1));
    Polyphonic voices;
    // All voices are emptied first, so that exactly the two set below have channels and voice 2
    // can serve as one without.
    for (auto& v : voices.voices)
        v = {};
    voices.voices[0].channel = 0;
    voices.voices[1].channel = 1;
    voices.on = 1;
    // The setter only prepares a command. It is executed here by hand, and the step count is taken
    // after that, so this setting up does not count as an edit.
    MSetStaffParam* set = ScoreStaffAccess(score->context, 0).setPolyphonic(voices);
    ASSERT_NE(set, nullptr);
    set->execute();
    set->release();
    // The staff's settings have just changed, and the voice commands need to know which staff's
    // voices are meant, so the current staff is set explicitly.
    score->currentStaff = noteAt(0)->getStaff();
    const int32_t steps = history().countUndoActions();
    // A voice without a channel, one out of range and the voice the note is in already
    // change nothing; the query follows.
    for (int16_t v : {2, 7, 8, -1, 0})
        EXPECT_FALSE(ScoreVoiceCommands::moveToVoice(shown(), v)) << v;
    EXPECT_EQ(history().countUndoActions(), steps);
    // The call takes voice numbers from 0, so 1 is the second voice, the one the name "2 to voice"
    // means below.
    EXPECT_FALSE(ScoreVoiceCommands::canMoveToVoice(shown(), 2));
    EXPECT_TRUE(ScoreVoiceCommands::canMoveToVoice(shown(), 1));
    EXPECT_EQ(send(kActionQuery, "Score Functions", "2 to voice"), 1) << "a substring of the name";
    EXPECT_EQ(send(kActionQuery, "Score Functions", "3 to voice"), 0);
    // The digit 2 is voice index 1, whose channel is 1, so the first note goes from channel 0 to
    // 1. The second note was on that channel before.
    EXPECT_EQ(send(kActionPerform, "Score Functions", "2 to voice"), 1);
    EXPECT_EQ(firstNote->getChannel(), 1);
    EXPECT_EQ(secondNote->getChannel(), 1) << "not selected";
    EXPECT_EQ(lastStep(), ScoreVoiceCommands::kMoveToVoice);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    history().undo();
    EXPECT_EQ(firstNote->getChannel(), 0);
    // The voice is the name's first character, "1" the first: with all eight voices on
    // channels, "8" is the last there is and "0" and "9" name none.
    for (int32_t v = 0; v < Polyphonic::kVoiceCount; ++v)
        voices.voices[v].channel = int8_t(v);
    // The new setting needs a fresh command, since the first was released after its execution.
    // This one gives voice v the channel v.
    set = ScoreStaffAccess(score->context, 0).setPolyphonic(voices);
    ASSERT_NE(set, nullptr);
    set->execute();
    set->release();
    // Score, current staff and selection are set up again after the change, so the queries do not
    // depend on what was fetched before it.
    score = shown().getScore();
    score->currentStaff = noteAt(0)->getStaff();
    select(noteAt(0));
    // A name matches when it contains "to voice": "8 to voices" does and "8 to voic" does not. "to
    // voice" matches as well, but its first character is no digit of a voice.
    const struct {
        const char* name;
        int32_t answer;
    } names[] = {{"0 to voice", 0}, {"1 to voice", 1}, {"7 to voice", 1}, {"8 to voice", 1},
                 {"9 to voice", 0}, {"to voice", 0},   {"8 to voices", 1}, {"8 to voic", 0}};
    for (const auto& c : names)
        EXPECT_EQ(send(kActionQuery, "Score Functions", c.name), c.answer) << c.name;
}

TEST_F(ScoreEditToolsTest, MoveToVoiceOnADrumStaffGivesTheVoiceToTheFirstSelectedNotesSoundAsOneUndoableStep)
{
    MEvent* snare = addNote(part, 0, 240, 38);
    MEvent* hat = addNote(part, 480, 240, 42);
    Score* score = shown().getScore();
    ScoreStaffAccess access(score->context, 0);
    Polyphonic voices;
    for (auto& v : voices.voices)
        v = {};
    // Voice 0 has the channel the drum notes lie on and voice 3 another, so a move to voice 3 can
    // be told by either the channel or the map.
    voices.voices[0].channel = 9;
    voices.voices[3].channel = 8;
    voices.on = 1;
    StaffDrumAttrib drum;
    drum.flags = 0x0001;
    // Both commands are made before the first is executed; each is then executed and released in
    // turn.
    for (MSetStaffParam* set : {access.setPolyphonic(voices), access.setDrum(drum)}) {
        ASSERT_NE(set, nullptr);
        set->execute();
        set->release();
    }
    static_cast<MMidiNote*>(snare)->setChannel(9);
    static_cast<MMidiNote*>(hat)->setChannel(9);
    // The map is reached through the shown note's staff, so it is the one the command will also
    // work with.
    PDrumMap* map = ScoreStaffAccess(*noteAt(0)->getStaff()).drumMap();
    ASSERT_NE(map, nullptr);
    const auto voiceOf = [&](int32_t pitch) { return map->getSoundForNote(pitch, PDrumMap::kModePitch)->voice; };
    const int8_t snareVoice = voiceOf(38), hatVoice = voiceOf(42);
    // Neither sound may be in voice 3 beforehand, or the later checks would hold without any
    // change.
    ASSERT_NE(snareVoice, 3);
    ASSERT_NE(hatVoice, 3);
    select(noteAt(0));
    select(noteAt(480));
    const int32_t steps = history().countUndoActions();
    // Without the window's drum mode the notes change channel as on any staff.
    ASSERT_TRUE(ScoreVoiceCommands::moveToVoice(shown(), 3));
    // Channel 8 is that of voice 3, and the map's voice for the sound is untouched.
    EXPECT_EQ(static_cast<MMidiNote*>(snare)->getChannel(), 8);
    EXPECT_EQ(voiceOf(38), snareVoice);
    history().undo();
    ASSERT_EQ(static_cast<MMidiNote*>(snare)->getChannel(), 9);
    // From here on the same call has to change the drum map in place of the notes.
    shown().flags2 |= ScoreFrameState::kDrumVoicesInMap;
    shown().flushPendingUpdate();
    // Both notes are selected, but just the sound of the first, 38, gets voice 3. The sound 42
    // keeps the voice it had.
    ASSERT_TRUE(ScoreVoiceCommands::moveToVoice(shown(), 3));
    EXPECT_EQ(voiceOf(38), 3);
    EXPECT_EQ(voiceOf(42), hatVoice) << "the walk of the staff ends at the first selected note";
    EXPECT_EQ(static_cast<MMidiNote*>(snare)->getChannel(), 9) << "the notes keep their channel";
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreVoiceCommands::kMoveToVoice);
    // The staff is rebuilt over the score's whole range on the next idle pass.
    const auto rebuildsTheStaff = [&] {
        // The pending mask has to name staff 0, which is bit 0 of its first word, and to span at
        // least the score's whole range. Reading it needs an update that has not been flushed yet.
        const ScMask& pending = shown().updateEngine().pending().mask;
        return shown().updatePending() && (pending.staffMask[0] & 1u) && pending.from <= score->rangeStart &&
               pending.to >= score->rangeEnd;
    };
    EXPECT_TRUE(rebuildsTheStaff());
    // The sound in that voice already: nothing changes, no step, and the staff is still
    // rebuilt once.
    shown().flushPendingUpdate();
    // The call answers false and records no step, yet the pending update must be there. The flush
    // just before makes sure that it comes from this call.
    EXPECT_FALSE(ScoreVoiceCommands::moveToVoice(shown(), 3));
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_TRUE(rebuildsTheStaff());
    shown().flushPendingUpdate();
    // The map's change goes through undo, redo and undo again, which ends with the voice the sound
    // had at the start.
    history().undo();
    EXPECT_EQ(voiceOf(38), snareVoice);
    history().redo();
    EXPECT_EQ(voiceOf(38), 3);
    history().undo();
    shown().flags2 &= ~uint32_t(ScoreFrameState::kDrumVoicesInMap);
}

TEST_F(ScoreEditToolsTest, TheMuteCommandsMuteAndUnmuteTheSelectedNotesEventsAndAnswerWhetherOneWouldChange)
{
    MEvent* first = addNote(part, 0, 480, 60);
    MEvent* second = addNote(part, 480, 480, 62);
    // Muting goes through the window's edit contexts.
    auto* top = new MEditContext(root, root->getNode());
    // The contexts form a chain from root to track to part, each made with the one above as its
    // parent, as an opened edit window would have it.
    auto* onTrack = new MEditContext(top, track);
    auto* edited = new MEditContext(onTrack, part);
    CmArray contexts(0, 4);
    contexts.setOwnershipMode(CmContainer::kModeShared);
    contexts.add(edited);
    // This test uses a frame of its own and not the fixture's, because the fixture builds its
    // frame over plain contexts.
    auto* frame = new ScoreFrame(contexts, nullptr);
    const auto sendTo = [&](uint32_t id, const char* name) {
        GAction action("Edit", name);
        FMessage message(id);
        message.setObject("Action", &action, 0);
        return offerMessage(frame, &message);
    };
    // It selects by the time at which an element is shown and adds to the selection, so the second
    // call below leaves the first note selected.
    const auto selectAt = [&](int32_t tick) {
        for (Voice* staff = frame->getScore()->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && e->time == tick)
                    frame->getScore()->setSelected(e, staff, true);
    };
    const auto muted = [&] { return std::pair{first->isMuted(), second->isMuted()}; };
    // Without a selection all three commands are both disabled and refused.
    for (const char* name : {"Mute Objects", "Unmute Objects", "Mute/Unmute Objects"}) {
        EXPECT_EQ(sendTo(kActionQuery, name), 0) << name << ": nothing selected";
        EXPECT_EQ(sendTo(kActionPerform, name), 0) << name;
    }
    selectAt(0);
    // The answer tells whether something would change: an unmuted note can be muted but not
    // unmuted, and after the mute below it is the other way round.
    EXPECT_EQ(sendTo(kActionQuery, "Unmute Objects"), 0) << "it plays already";
    EXPECT_EQ(sendTo(kActionQuery, "Mute Objects"), 1);
    EXPECT_EQ(muted(), std::pair(false, false)) << "a query changes nothing";
    EXPECT_EQ(sendTo(kActionPerform, "Mute Objects"), 1);
    EXPECT_EQ(muted(), std::pair(true, false));
    EXPECT_EQ(sendTo(kActionQuery, "Mute Objects"), 0);
    // With one of two selected notes playing the toggle mutes both, then unmutes both.
    selectAt(480);
    // The first note is muted and the second plays. One playing note is enough to make the toggle
    // mute, so both end muted; the second toggle finds none playing and unmutes both.
    EXPECT_EQ(sendTo(kActionPerform, "Mute/Unmute Objects"), 1);
    EXPECT_EQ(muted(), std::pair(true, true));
    EXPECT_EQ(sendTo(kActionPerform, "Mute/Unmute Objects"), 1);
    EXPECT_EQ(muted(), std::pair(false, false));
    EXPECT_EQ(sendTo(kActionPerform, "Mute Objects"), 1);
    EXPECT_EQ(sendTo(kActionPerform, "Unmute Objects"), 1);
    EXPECT_EQ(muted(), std::pair(false, false));
    // The frame goes first, then the list's entries, then the contexts from the innermost outward,
    // so that no context outlives the parent it was made with.
    frame->release();
    contexts.removeAll();
    for (MEditContext* context : {edited, onTrack, top})
        context->release();
}

// The layout's notices: a replaced form is followed at once, and a restored tree of positions
// becomes the score's in page mode only.
TEST_F(ScoreEditToolsTest, ARestoredLayoutFormIsFollowedAndARestoredTreeIsTakenInPageModeOnly)
{
    addNote(part, 0, 480, 60);
    for (bool pages : {false, true}) {
        SCOPED_TRACE(pages ? "page mode" : "edit mode");
        ScStatusSet::global().printMode = pages;
        // The frame of the first pass was built in the other mode, so it is dropped and the list
        // emptied; shown() then adds the context again and builds anew.
        if (frame_) {
            frame_->release();
            frame_ = nullptr;
            items.removeAll();
        }
        Score* score = shown().getScore();
        ASSERT_EQ(bool(shown().viewFlags & ScoreFrameState::kPageMode), pages);
        ScoreLayout& engine = score->layout;
        // A fresh score may have no layout yet. It is attached here, because the replace command
        // below needs one to work on.
        ASSERT_TRUE(engine.layout || engine.attach());
        auto* replacement = new ScLayoutForm;
        auto* replace = new MReplaceLayoutCommand(engine.layout, replacement);
        replacement->release();
        replace->execute();
        // The flag is cleared so that finding it set afterwards proves that the notice suspended
        // the view.
        shown().viewFlags &= ~ScoreFrameState::kSuspended;
        FMessage restored(LayoutCommand::kFormRestored);
        EXPECT_EQ(offerMessage(&shown(), &restored), 1);
        // Executing the command changed the layout's form; the score's own pointer follows when
        // the frame gets the notice.
        EXPECT_EQ(score->layoutForm, replacement);
        EXPECT_TRUE(shown().viewFlags & ScoreFrameState::kSuspended);
        // Undone, the first form again; the score leaves the replacement before it goes.
        replace->undo();
        // The notice is sent again after the undo, because the score follows the form through the
        // notice and not by the undo itself.
        offerMessage(&shown(), &restored);
        EXPECT_EQ(score->layoutForm, engine.layout->form);
        replace->release();

        // The tree held before is kept for comparison: in edit mode the notice is still answered
        // with 1 and suspends the view, but this tree must stay.
        LayoutMarkerTree* before = engine.tree;
        auto* tree = new LayoutMarkerTree;
        FMessage saved(ScoreViews::kSavedRestored);
        // The restored tree travels as an object attribute of the message, which is how the frame
        // gets at it.
        saved.setObject(LayoutCommand::kTreeAttribute, tree, 0);
        shown().viewFlags &= ~ScoreFrameState::kSuspended;
        EXPECT_EQ(offerMessage(&shown(), &saved), 1);
        EXPECT_EQ(engine.tree, pages ? tree : before);
        EXPECT_TRUE(shown().viewFlags & ScoreFrameState::kSuspended);
        tree->release();
    }
    ScStatusSet::global().printMode = false;
}

// What the staff settings dialog's library would register: it records each call.
struct OpenedStaffSettings {
    // The list is shared by everything that uses this struct and grows with each call, so a test
    // clears it before counting.
    static inline std::vector<std::pair<ScoreFrame*, Voice*>> calls;
    static bool open(ScoreFrame& frame, Voice& staff)
    {
        calls.emplace_back(&frame, &staff);
        return true;
    }
};

TEST_F(ScoreEditToolsTest, TheHeadersDoubleClickAndTheStaffSettingsItemCallTheRegisteredOpenerWithTheTracksFirstHeader)
{
    MMidiTrackEvent* second = addTrack("Bass");
    MMidiPartEvent* low = addPart(second, 0, 1920 * 8);
    addNote(part, 0, 480, 60);
    // Both tracks are in the list before the frame is built, which gives each system a melody
    // header followed by a bass header.
    items.add(contextOf(second, low));
    Score* score = shown().getScore();
    ASSERT_NE(score, nullptr);
    Voice* melody = score->firstStaff;
    ASSERT_TRUE(melody && melody->nextStaff);
    Voice* bass = melody->nextStaff;
    struct Restore {
        // Registering none returns the opener that was set, so this one call both saves it and
        // clears the slot. The destructor puts it back even when an ASSERT leaves the test early.
        StaffSettingsOpener before = setStaffSettingsOpener(nullptr);
        ~Restore() { setStaffSettingsOpener(before); }
    } restore;
    OpenedStaffSettings::calls.clear();
    // No dialog registered: the item is disabled and a double-click opens nothing.
    EXPECT_EQ(send(kActionQuery, "Scores", "staff set"), 0);
    EXPECT_EQ(send(kActionPerform, "Scores", "staff set"), 0);
    EXPECT_FALSE(ScoreEditTools::editElement(shown(), *bass));
    setStaffSettingsOpener(&OpenedStaffSettings::open);
    // With an opener registered, the same double-click on the bass header that failed above now
    // succeeds and is the first recorded call.
    EXPECT_TRUE(ScoreEditTools::editElement(shown(), *bass));
    // The item opens the current staff's settings; without a current staff the first's.
    score->currentStaff = nullptr;
    EXPECT_EQ(send(kActionQuery, "Scores", "staff set"), 1);
    EXPECT_EQ(send(kActionPerform, "Scores", "staff set"), 1);
    score->currentStaff = bass;
    EXPECT_EQ(send(kActionPerform, "Scores", "staff set"), 1);
    using Calls = std::vector<std::pair<ScoreFrame*, Voice*>>;
    // Three calls are recorded in order: the double-click on the bass, the item without a current
    // staff, which goes to the melody, and the item with the bass current. The query adds none.
    EXPECT_EQ(OpenedStaffSettings::calls, (Calls{{&shown(), bass}, {&shown(), melody}, {&shown(), bass}}));
    // A header of a later system hands over its track's first header.
    Voice* later = nullptr;
    // The search starts behind the first system's two headers and ends at the first one flagged as
    // belonging to a later system.
    for (Voice* h = bass->nextStaff; h && !later; h = h->nextStaff)
        if (h->flags & Voice::kLaterSystem)
            later = h;
    ASSERT_NE(later, nullptr) << "eight bars take more than one line";
    // That header is the melody's in the second system, so following its track back leads to the
    // first header of all.
    EXPECT_EQ(firstHeaderOfTrack(later), melody);
    OpenedStaffSettings::calls.clear();
    score->currentStaff = later;
    EXPECT_EQ(send(kActionPerform, "Scores", "staff set"), 1);
    EXPECT_TRUE(ScoreEditTools::editElement(shown(), *later));
    // One entry remains from two actions: the menu item hands over the melody's first header,
    // while the double-click answers true without calling the opener.
    EXPECT_EQ(OpenedStaffSettings::calls, (Calls{{&shown(), melody}}))
        << "a later system's double-click only selects";
}

// The accidental flags as the record stores them, and its shift.
struct Spelling {
    int16_t shift;
    bool first, second, third;
    bool operator==(const Spelling&) const = default;
};
// Options 0 to 2 of the record are the three flags compared here; the shift is its staffValue.
Spelling spellingOf(const ScNoteAttrib& r) { return {r.staffValue, r.options[0], r.options[1], r.options[2]}; }

TEST(ScoreToolCommands, EachShiftCommandSetsTheShiftAndSwitchesTheFlagsOfTheRecord)
{
    ScoreToolCommands::startup();
    ASSERT_EQ(ScoreToolCommands::count(), ScoreToolCommands::kCount);
    // From a note spelled as a flat with the first and third flags set.
    const struct {
        const char* name;
        Spelling after;
    } cases[] = {
        {"Enharm Shift bb", {4, false, false, false}}, {"Enharm Shift b", {2, false, false, false}},
        {"Enharm Shift off", {0, false, false, false}}, {"Enharm Shift no", {2, false, false, true}},
        {"Enharm Shift #", {1, false, false, false}},  {"Enharm Shift ##", {3, false, false, false}},
    };
    // The index ties the command list to the table above, so the list's order is part of what is
    // checked.
    for (int32_t i = 0; i < ScoreToolCommands::kCount; ++i) {
        const ScEnharmonicShiftCommand* entry = ScoreToolCommands::at(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->getName().text(), cases[i].name) << "the list's order";
        // Starting up must also register each command with the program's command manager, under
        // the category that the messages use.
        EXPECT_NE(GCommandManager::instance().findCommand("Score Functions", cases[i].name), nullptr);
        ScNoteAttrib record;
        record.staffValue = 2;
        record.options[0] = record.options[2] = true;
        entry->applyTo(record);
        EXPECT_EQ(spellingOf(record), cases[i].after) << cases[i].name;
        // "no" toggles only the first flag: twice gives the record back.
        if (i == 3) {
            entry->applyTo(record);
            EXPECT_EQ(spellingOf(record), (Spelling{2, true, false, true}));
        }
    }
    // An index just below or just past the list gives null.
    EXPECT_EQ(ScoreToolCommands::at(-1), nullptr);
    EXPECT_EQ(ScoreToolCommands::at(ScoreToolCommands::kCount), nullptr);
    // The search compares the category and the whole name: the right name under "Edit" and a name
    // with one letter too many both find nothing.
    const GAction otherCategory("Edit", "Enharm Shift #"), nearName("Score Functions", "Enharm Shift #x");
    EXPECT_EQ(ScoreToolCommands::find(otherCategory), nullptr);
    EXPECT_EQ(ScoreToolCommands::find(nearName), nullptr);
    // Used after a shut-down (a program started again in one process) the list is there again.
    ScoreToolCommands::shutdown();
    // Asking for the count fills the list again after the shutdown, which is why a second shutdown
    // follows.
    EXPECT_EQ(ScoreToolCommands::count(), ScoreToolCommands::kCount);
    ScoreToolCommands::shutdown();
}

TEST_F(ScoreEditToolsTest, AnEnharmonicShiftRespellsTheSelectedNotesAsOneStepAndUnchangedNotesRecordNothing)
{
    ScoreToolCommands::startup();
    // All three are black keys, so each is written with an accidental and can be spelled another
    // way.
    MEvent* sharp = addNote(part, 0, 480, 61);
    MEvent* other = addNote(part, 480, 480, 63);
    MEvent* untouched = addNote(part, 960, 480, 66);
    MContext* context = contextOf(track, part);
    const auto recordOf = [&](MEvent* e) { return spellingOf(ScNoteAttribView(ScEventRef(e, context)).fields); };
    const int32_t steps = history().countUndoActions();
    // Nothing selected: the command is there (answers 1) but records nothing.
    EXPECT_EQ(send(kActionQuery, "Score Functions", "Enharm Shift b"), 1);
    // The answer 1 means that the command was found, not that it changed anything; the step count
    // shows the latter.
    EXPECT_EQ(send(kActionPerform, "Score Functions", "Enharm Shift b"), 1);
    EXPECT_EQ(history().countUndoActions(), steps);
    EXPECT_EQ(send(kActionPerform, "Score Functions", "Enharm Shift x"), 0) << "no such command";
    // "off" on notes that read so already records nothing either.
    select(noteAt(0));
    select(noteAt(480));
    // The notes start with shift 0 and no flags, which is just what "off" would write, so no
    // record differs and no step is made.
    EXPECT_EQ(send(kActionPerform, "Score Functions", "Enharm Shift off"), 1);
    EXPECT_EQ(history().countUndoActions(), steps);
    // Two notes change and one step is added. The third note is not selected and keeps the shift
    // 0.
    EXPECT_EQ(send(kActionPerform, "Score Functions", "Enharm Shift b"), 1);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScEnharmonicShiftCommand::kSetAccidentals);
    for (MEvent* e : {sharp, other})
        EXPECT_EQ(recordOf(e), (Spelling{2, false, false, false}));
    EXPECT_EQ(recordOf(untouched), (Spelling{0, false, false, false}));
    // The shown notes follow, spelled by the new shift: C sharp is a D flat now.
    shown().runPendingRebuild();
    Note* shown0 = noteAt(0);
    // The rebuilt note has taken the record's shift of 2 and shows a flat, so the command's result
    // reaches the notation and not just the stored record.
    EXPECT_EQ(shown0->enharmonic, 2);
    EXPECT_EQ(shown0->accidental, kAccFlat);
    EXPECT_EQ(noteAt(960)->enharmonic, 0);
    // "no" twice gives the notes back as they were, one step each.
    EXPECT_EQ(send(kActionPerform, "Score Functions", "Enharm Shift no"), 1);
    EXPECT_EQ(recordOf(sharp), (Spelling{2, true, false, false}));
    EXPECT_EQ(send(kActionPerform, "Score Functions", "Enharm Shift no"), 1);
    EXPECT_EQ(recordOf(sharp), (Spelling{2, false, false, false}));
    EXPECT_EQ(history().countUndoActions(), steps + 3);
    // Three undos match the three recorded steps, "b" and twice "no"; the calls that changed
    // nothing left none behind.
    for (int32_t i = 0; i < 3; ++i)
        history().undo();
    for (MEvent* e : {sharp, other})
        EXPECT_EQ(recordOf(e), (Spelling{0, false, false, false}));
    ScoreToolCommands::shutdown();
}

TEST(ScoreFontCommands, AStyleBitToggledClearsTheOtherBitsOfItsGroup)
{
    // Setting a bit clears the others of its group: in 0x0500, bit 9 (0x0200) replaces 0x0100 in
    // the group 0x0300, while 0x0400 lies in another group and stays, which gives 0x0600.
    const struct {
        int16_t style, bit, after;
    } cases[] = {
        {0x0400, 11, 0x0800},                 // bit 11 over bit 10 of the same group
        {0x0800, 11, 0x0000},                 // and again clears it
        {0x0500, 9, 0x0600},                  // the 0x0300 group; bit 10 of another stays
        {0x4000, 15, int16_t(0x8000)},        // the top bit, in the 0xC000 group
        {0x0401, 0, 0x0400},                  // a bit of no group toggles alone
        {0x0400, 0, 0x0401},
        {0x7FFF, -1, 0x0000},                 // -1: no style
        {0x0400, 16, 0x0400},                 // past the word, or below -1: unchanged
        {0x0400, -2, 0x0400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoreFontCommands::toggledStyle(c.style, c.bit), c.after) << c.style << " bit " << c.bit;
    // The values a change leaves: size alone keeps the style; a partial style keeps 0x3F80.
    FontChange sizeOnly;
    // The remaining fields of the change are left unset, which means "keep" for the font and the
    // style.
    sizeOnly.size = 14;
    int16_t font = 2, size = 10, style = 0x2401, extra = 3;
    sizeOnly.applyTo(font, size, style, extra);
    // The size goes from 10 to 14 while font and style stay. The extra value is the exception: it
    // falls from 3 to 0, because the change carries none.
    EXPECT_EQ(std::tuple(font, size, style, extra), std::tuple(int16_t(2), int16_t(14), int16_t(0x2401), int16_t(0)));
    FontChange partial;
    // With replaceStyle off, the bits under 0x3F80 are kept and the new ones added: 0x2401 &
    // 0x3F80 is 0x2400, and with 0x0002 that makes 0x2402.
    partial.style = 0x0002;
    partial.replaceStyle = false;
    partial.applyTo(font, size, style, extra);
    EXPECT_EQ(style, int16_t(0x2402)) << "0x2400 lies in the kept bits, 0x0001 not";
    EXPECT_EQ(ScoreFontCommands::globalFontOfKind(kElBarnum), 0);
    EXPECT_EQ(ScoreFontCommands::globalFontOfKind(kElMarkerEvent), 8);
    // A kind of element that has no global font gives -1, which callers must tell from the valid
    // index 0.
    EXPECT_EQ(ScoreFontCommands::globalFontOfKind(kElNote), -1);
}

TEST_F(ScoreEditToolsTest, FontCommandsChangeTheSelectedTextsAndGlobalFontsAsOneStepOrElseTheDefault)
{
    // Global fonts and text defaults belong to the program, so they are set to known values before
    // the test and again at its end.
    ScTextSet::global().initDefaults();
    ScoreTextDefaults::global() = ScoreTextDefaults();
    auto* text = new MScoreEvent();
    text->setKind(MScoreEvent::kText);
    // The text event is put together by hand: kind and start on the event, font and wording in the
    // attached record.
    text->setStart(480);
    auto* record = new ScTextAttrib();
    record->style.size = 10;
    record->style.style = 0x0400;
    record->style.text = "Allegro";
    scoreAttributesOf(text, true)->add(record);
    record->release();
    part->getNode()->addEvent(text);
    MContext* context = contextOf(track, part);
    const auto textStyle = [&] {
        // The record is fetched anew at each call, since a command may have replaced it. If it is
        // gone, the pair of -1 makes the comparison fail.
        const auto* shown = dynamic_cast<ScTextAttrib*>(ScEventRef(text, context).getScoreData(ScTextAttrib::kKind));
        return shown ? std::pair(shown->style.size, shown->style.style) : std::pair(int16_t(-1), int16_t(-1));
    };
    const int32_t steps = history().countUndoActions();
    // Nothing selected: the size is only the default of new texts.
    EXPECT_EQ(send(kActionPerform, "Text Size", "12.99"), 1);
    EXPECT_EQ(ScoreTextDefaults::global().size, 12);
    EXPECT_EQ(history().countUndoActions(), steps);
    EXPECT_EQ(textStyle(), std::pair(int16_t(10), int16_t(0x0400)));
    // The selected text takes the size, one "Set Font" step, and undo gives it back.
    text->setSelected(true);
    // The 200 is held to 72 and goes to the selected text, while the default keeps its 12.
    EXPECT_EQ(send(kActionPerform, "Text Size", "200"), 1);
    EXPECT_EQ(textStyle(), std::pair(int16_t(72), int16_t(0x0400)));
    EXPECT_EQ(ScoreTextDefaults::global().size, 12);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreFontCommands::kSetFont);
    // A style bit of its group: bit 11 over the default's bit 10 group.
    ScoreTextDefaults::global().style = 0x0400;
    // The toggle starts from the default's style and not from the text's own: 0x0400 with bit 11
    // gives 0x0800, and that is written to the text.
    EXPECT_EQ(send(kActionPerform, "Text Style", "11"), 1);
    EXPECT_EQ(textStyle(), std::pair(int16_t(72), int16_t(0x0800)));
    // The first undo takes back the style and the second the size, which leaves 10 and 0x0400.
    history().undo();
    history().undo();
    EXPECT_EQ(textStyle(), std::pair(int16_t(10), int16_t(0x0400)));
    // Bit 13 sets the text down by its height and taken away up again; the other bits stay.
    const auto textY = [&] {
        const auto* shown = dynamic_cast<ScTextAttrib*>(ScEventRef(text, context).getScoreData(ScTextAttrib::kKind));
        return shown ? shown->style.position.y : -1.0f;
    };
    // The shift for bit 13 comes from the text's height, so the text needs an element with
    // measured bounds before the command runs.
    shown().rebuild();
    El* element = shown().getScore()->elementOfEvent(text);
    ASSERT_NE(element, nullptr);
    ScRect bounds;
    ASSERT_TRUE(element->getBounds(bounds, 1));
    // With a height of 0 the text would not move at all, and the comparisons of y below would say
    // nothing.
    ASSERT_GT(bounds.bottom - bounds.top, 0);
    const float y = textY();
    // Bit 13 is 0x2000, so the default's 0x0400 becomes 0x2400 in the text, and the text moves
    // down in the same step.
    EXPECT_EQ(send(kActionPerform, "Text Style", "13"), 1);
    EXPECT_EQ(textStyle(), std::pair(int16_t(10), int16_t(0x2400)));
    const float down = textY();
    EXPECT_GT(down, y);
    shown().rebuild();
    ScoreTextDefaults::global().style = 0x2400; // the toggle goes from the default's bits
    // Starting from 0x2400 the same command clears the bit and takes the shift back. The rebuild
    // before it lets the height be measured on the text as it now stands.
    EXPECT_EQ(send(kActionPerform, "Text Style", "13"), 1);
    EXPECT_EQ(textStyle(), std::pair(int16_t(10), int16_t(0x0400)));
    EXPECT_FLOAT_EQ(textY(), y) << "the way back up is the same height";
    // A style change that leaves the bit moves nothing.
    shown().rebuild();
    ScoreTextDefaults::global().style = 0x0400;
    // 0x0400 becomes 0x0800 and bit 13 is clear before and after, so the position must not change.
    EXPECT_EQ(send(kActionPerform, "Text Style", "11"), 1);
    EXPECT_EQ(textStyle(), std::pair(int16_t(10), int16_t(0x0800)));
    EXPECT_FLOAT_EQ(textY(), y);
    // Three undos take back the bit 11 change and both bit 13 changes. The y checked afterwards is
    // that of the untouched text.
    history().undo();
    history().undo();
    history().undo();
    EXPECT_FLOAT_EQ(textY(), y);
    // The text is taken out of the selection, or the next commands would change it together with
    // the rests' font.
    text->setSelected(false);

    // A selected rest changes the global font of rests (their bar counts); undo restores it
    // whole.
    Score* score = shown().getScore();
    El* rest = nullptr;
    for (Voice* staff = score->firstStaff; staff && !rest; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd() && !rest; e = e->next)
            if (e->getKind() == kElRest)
                rest = e;
    ASSERT_NE(rest, nullptr);
    // The flag is set directly on the element. A rest has no text record of its own, so the
    // command turns to the global font for its kind.
    rest->flags |= El::kSelected;
    ScFontDesc* restFont = ScTextSet::global().getFontDesc(6);
    ASSERT_NE(restFont, nullptr);
    // A value other than 0 makes it visible that the change clears this field and that undo brings
    // it back.
    restFont->set = 4;
    // This is a copy by value, because the command changes the description that restFont points
    // to.
    const ScFontDesc before = *restFont;
    EXPECT_EQ(send(kActionPerform, "Text Size", "9"), 1);
    EXPECT_EQ(restFont->size, 9);
    EXPECT_EQ(restFont->set, 0) << "a change without an extra value clears it";
    EXPECT_EQ(ScTextSet::global().getFontDesc(0)->size, ScTextSet::global().getFontDesc(7)->size)
        << "bar numbers and endings are not selected";
    EXPECT_EQ(ScoreTextDefaults::global().size, 12);
    // Undo must restore every field, including the cleared one that the command did not set on
    // purpose, and the face name as well.
    history().undo();
    EXPECT_EQ(std::tuple(restFont->size, restFont->style, restFont->flags, restFont->set),
              std::tuple(before.size, before.style, before.flags, before.set));
    EXPECT_STREQ(restFont->getFontName(), before.getFontName());
    // A face from the font table: the global font takes its name, and undo gives back the
    // face with the four values.
    struct TwoFaces : ScFontTable {
        // This table again has two faces, with names unlike those of the test above, so a name
        // found in the global font can only have come from here.
        int32_t count() const override { return 2; }
        const char* nameAt(int32_t i) const override { return i == 0 ? "Sans" : i == 1 ? "Engraved Serif" : nullptr; }
        int32_t indexOf(const char* name) const override
        {
            return std::string(name) == "Sans" ? 0 : std::string(name) == "Engraved Serif" ? 1 : -1;
        }
        int32_t defaultIndex() const override { return 0; }
    } faces;
    const ScFontTable* installed = getScoreFontTable();
    setScoreFontTable(&faces);
    restFont->style = 0x0400;
    restFont->set = 3;
    const ScFontDesc plain = *restFont;
    // Index 1 is "Engraved Serif". The change names a face alone, so size, style and flags stay,
    // while the extra value falls from 3 to 0.
    EXPECT_TRUE(ScoreFontCommands::setFontFace(shown(), 1));
    EXPECT_STREQ(restFont->getFontName(), "Engraved Serif");
    EXPECT_EQ(std::tuple(restFont->size, restFont->style, restFont->flags, restFont->set),
              std::tuple(plain.size, plain.style, plain.flags, int16_t(0)));
    history().undo();
    EXPECT_STREQ(restFont->getFontName(), plain.getFontName());
    EXPECT_EQ(std::tuple(restFont->size, restFont->style, restFont->flags, restFont->set),
              std::tuple(plain.size, plain.style, plain.flags, plain.set));
    // The table is local to this test, so the installed one is put back before it goes out of
    // scope.
    setScoreFontTable(installed);
    rest->flags &= ~El::kSelected;
    ScTextSet::global().initDefaults();
    ScoreTextDefaults::global() = ScoreTextDefaults();
}

TEST_F(ScoreEditToolsTest, ASelectedGlobalTextTakesTheFontChangeInItsOwnRecordAsOneStep)
{
    ScTextSet::global().initDefaults();
    ScoreTextDefaults::global() = ScoreTextDefaults();
    auto* record = new ScGlobalTextAttrib();
    record->style.text = "Tempo";
    record->style.size = 10;
    record->style.style = 0x0401;
    // Size, style and extra value all start different from what the commands write, so each field
    // shows whether it was touched.
    record->style.set = 2;
    auto* global = new MScoreEvent();
    global->setKind(ScGlobalText::kEventKind);
    global->setStart(960);
    scoreAttributesOf(global, true)->add(record);
    record->release();
    part->getNode()->addEvent(global);
    MContext* context = contextOf(track, part);
    const auto styleOf = [&] {
        const auto* now = dynamic_cast<ScTextAttrib*>(ScEventRef(global, context).getScoreData(-1));
        return now ? std::tuple(now->style.size, now->style.style, now->style.set)
                   : std::tuple(int16_t(-1), int16_t(-1), int16_t(-1));
    };
    // The text has to appear as an element of the score, since the font commands look for what is
    // selected there.
    ASSERT_NE(shown().getScore()->elementOfEvent(global), nullptr);
    const int32_t steps = history().countUndoActions();
    // Not selected: the default takes the size.
    EXPECT_FALSE(ScoreFontCommands::setFontSize(shown(), 14));
    EXPECT_EQ(ScoreTextDefaults::global().size, 14);
    EXPECT_EQ(styleOf(), std::tuple(int16_t(10), int16_t(0x0401), int16_t(2)));
    // Selected: its own record takes the size (the extra value cleared), one step, the
    // default and the global fonts untouched.
    const ScFontDesc globalFont = *ScTextSet::global().getFontDesc(0);
    global->setSelected(true);
    // The answer is now true, and the default stays at the 14 set above. The extra value goes from
    // 2 to 0 along with the change.
    EXPECT_TRUE(ScoreFontCommands::setFontSize(shown(), 18));
    EXPECT_EQ(styleOf(), std::tuple(int16_t(18), int16_t(0x0401), int16_t(0)));
    EXPECT_EQ(ScoreTextDefaults::global().size, 14);
    EXPECT_EQ(ScTextSet::global().getFontDesc(0)->size, globalFont.size);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreFontCommands::kSetFont);
    // A style toggled whole replaces the word.
    ScoreTextDefaults::global().style = 0x0400;
    // The new word comes from the default, 0x0400 with bit 11 toggled to 0x0800. Bit 0 of the
    // text's own 0x0401 is not carried over.
    EXPECT_TRUE(ScoreFontCommands::toggleFontStyle(shown(), 11));
    EXPECT_EQ(styleOf(), std::tuple(int16_t(18), int16_t(0x0800), int16_t(0)));
    // Both steps are undone, and the extra value of 2, lost with the first of them, has to return
    // as well.
    history().undo();
    history().undo();
    EXPECT_EQ(styleOf(), std::tuple(int16_t(10), int16_t(0x0401), int16_t(2)));
    EXPECT_EQ(history().countUndoActions(), steps);
    global->setSelected(false);
    ScTextSet::global().initDefaults();
    ScoreTextDefaults::global() = ScoreTextDefaults();
}

TEST_F(ScoreEditToolsTest, TheSymbolFinderTellsNoneOneOrSeveralAndARenameRefreshesOnlyItsTracksNames)
{
    addNote(part, 0, 480, 60);
    addNote(part, 960, 480, 62);
    MMidiTrackEvent* other = addTrack("Bass");
    MMidiPartEvent* otherPart = addPart(other, 0, 1920);
    items.add(contextOf(other, otherPart));
    Score* score = shown().getScore();
    // The rests are collected once and stay valid below, because nothing between here and the last
    // check rebuilds the score.
    std::vector<Rest*> rests;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElRest)
                rests.push_back(static_cast<Rest*>(e));
    ASSERT_GE(rests.size(), 2u);
    const auto find = [&] {
        // The finder adds to this counter on the frame, so it is set to 0 before each run. A new
        // finder is made every time, as its result builds up during the walk.
        shown().selectedWithoutEvents = 0;
        SelectedSymbolFinder finder(score);
        traverse(*score, finder);
        return finder;
    };
    using State = FoundElement::State;
    EXPECT_EQ(find().selected.state(), State::None);
    EXPECT_EQ(find().symbol.element(), nullptr);
    // One plain rest: the element, no symbol; made a multi-bar rest it is the symbol too.
    rests[0]->flags |= El::kSelected;
    // Any selected element counts for selected, but a plain rest is no symbol, so the two results
    // differ here.
    EXPECT_EQ(find().selected.element(), rests[0]);
    EXPECT_EQ(find().symbol.state(), State::None);
    find();
    EXPECT_EQ(shown().selectedWithoutEvents, 1) << "a rest stands for no event";
    // A rest that stands for two bars counts as a symbol, so the same element now appears in both
    // results.
    rests[0]->multiRestCount = 2;
    EXPECT_EQ(find().symbol.element(), rests[0]);
    rests[1]->multiRestCount = 3;
    rests[1]->flags |= El::kSelected;
    // With two hits the finder keeps no element, and a caller has to look at the state to tell
    // several from none.
    EXPECT_EQ(find().selected.state(), State::Several);
    EXPECT_EQ(find().selected.element(), nullptr);
    EXPECT_EQ(find().symbol.state(), State::Several);

    // A staff name on each track's staff: only the renamed track's is posted.
    std::vector<int16_t> tracks;
    // Names are inserted behind the header of every staff, those of later systems included, and
    // the track of each header is noted in the same order.
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        auto* name = new SysName();
        name->time = staff->time;
        name->insertAfter(staff);
        tracks.push_back(staff->trackIndex);
    }
    ASSERT_GE(tracks.size(), 2u);
    StaffNameRefresh refresh(score, tracks.back());
    traverse(*score, refresh);
    // A track has one header per system, so the expected number is how often the last track's
    // index occurs among the headers.
    EXPECT_EQ(refresh.posted, int32_t(std::count(tracks.begin(), tracks.end(), tracks.back())));
    // The last of the bar symbols at a tick: none after it of its kind at that tick.
    // At the first staff's start the clef, key and time signature stand together: only the
    // last of them answers.
    LastMeasureSymbol last;
    std::vector<bool> answers;
    // The walk stays at the staff's own start tick, where the opening symbols stand, and collects
    // an answer for each bar symbol.
    for (El* e = score->firstStaff->firstElement(); e && !e->isListEnd() && e->time == score->firstStaff->time;
         e = e->next)
        if (e->isMeasureSymbol())
            answers.push_back(last(e));
    ASSERT_GE(answers.size(), 2u);
    // Exactly one symbol answers yes, and the next check shows that it is the final one. At least
    // two are needed for this to mean anything.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), true), 1);
    EXPECT_TRUE(answers.back());
    // A rest is no bar symbol and null is no element; both give false.
    EXPECT_FALSE(last(rests[0]));
    EXPECT_FALSE(last(nullptr));
}

TEST_F(ScoreEditToolsTest, AnEditTargetGuardGivesBackWhatItHeldAndAValueRestorerTheValue)
{
    ScoreFrame& frame = shown();
    auto* owner = new FShared();
    auto* target = new FShared();
    auto* other = new FShared();
    // The list holds a second object beside the target, to show that the guard removes just its
    // own.
    frame.editedObjects = {other, target};
    frame.editing = true;
    {
        EditTargetGuard guard(frame, owner, target);
        // The guard takes one reference on each of the two and registers itself as a dependent of
        // the target. The counts go back to 1, 1 and 0 when it ends.
        EXPECT_EQ(owner->getRetainCount(), 2);
        EXPECT_EQ(target->getRetainCount(), 2);
        EXPECT_EQ(FDependencies::getTable().countDependents(target), 1);
    }
    EXPECT_EQ(owner->getRetainCount(), 1);
    EXPECT_EQ(target->getRetainCount(), 1);
    EXPECT_EQ(FDependencies::getTable().countDependents(target), 0);
    EXPECT_EQ(frame.editedObjects, std::vector<CmObject*>{other}) << "only the guarded object leaves the list";
    EXPECT_FALSE(frame.editing);
    // A guard over an object the list does not hold, and one without an owner or a target.
    frame.editing = true;
    { EditTargetGuard guard(frame, nullptr, target); }
    { EditTargetGuard guard(frame, owner, nullptr); }
    // By now the target has left the list, so the guard over it finds nothing to remove. The list
    // keeps the other object, and the editing flag is still cleared.
    EXPECT_EQ(frame.editedObjects, std::vector<CmObject*>{other});
    EXPECT_FALSE(frame.editing);
    EXPECT_EQ(owner->getRetainCount(), 1);
    // The list holds plain pointers, so it is emptied before the test gives up its references.
    frame.editedObjects.clear();
    for (FShared* o : {owner, target, other})
        o->release();

    int32_t value = 7;
    {
        // The restorer keeps the value it finds at construction and writes it back at the end of
        // the block, whatever was assigned in between.
        ValueRestorer restore(value);
        value = -3;
    }
    EXPECT_EQ(value, 7);
}

// Inserting the palette's symbols: the palette is the program's, so the symbol picked before
// is put back.
class ScoreSymbolInsertTest : public ScoreEditToolsTest {
protected:
    void SetUp() override
    {
        // The base comes first here and last in the teardown, so the palette is put back while the
        // fixture is still whole.
        ScoreEditToolsTest::SetUp();
        saved_ = ScSymbolPalette::instance().getCurrentSymbol();
    }
    void TearDown() override
    {
        ScSymbolPalette::instance().setCurrentSymbol(saved_);
        ScoreEditToolsTest::TearDown();
    }
    // The palette's graphic symbol of a character: 73 a staccato dot (on the note), 55 a
    // forte (free at its tick).
    static ScSymbol* pick(int16_t character)
    {
        // If no graphic symbol has this character, the result is null and the palette is left
        // without a current symbol, so callers that depend on it check the result.
        ScSymbol* symbol = ScSymbolPalette::instance().findSymbol([&](const ScSymbol& s) {
            const auto* grafic = dynamic_cast<const ScGraficSymbol*>(&s);
            return grafic && grafic->graphicCode == character;
        });
        ScSymbolPalette::instance().setCurrentSymbol(symbol);
        return symbol;
    }
    // Headers are counted along the whole chain, first system first. An index past the end gives
    // null.
    Voice* staff(int32_t index)
    {
        Voice* s = shown().getScore()->firstStaff;
        for (int32_t i = 0; s && i < index; ++i)
            s = s->nextStaff;
        return s;
    }
    // Marks come out staff by staff and in list order within a staff, not sorted by time across
    // staves. A null staff means all of them.
    std::vector<ScGrafic*> marks(Voice* on = nullptr)
    {
        std::vector<ScGrafic*> out;
        for (Voice* s = shown().getScore()->firstStaff; s; s = s->nextStaff)
            for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElScGrafic && !e->isHidden() && (!on || s == on))
                    out.push_back(static_cast<ScGrafic*>(e));
        return out;
    }
    // The view point over the chord at the tick, `y` staff units from the staff's top.
    UPoint over(Voice* s, int32_t tick, int32_t y)
    {
        // The point is built from the chord's drawn x, so it needs a rebuilt score. A missing
        // chord marks the test as failed but lets it run on with an empty point.
        for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElChord && e->time == tick && !static_cast<Chord*>(e)->isPlaceholder())
                return UPoint(s->staffToDeviceX(int32_t(e->x)), s->staffToDeviceY(y));
        ADD_FAILURE() << "no chord at " << tick;
        return UPoint();
    }
    ScSymbol* saved_ = nullptr;
};

TEST_F(ScoreSymbolInsertTest, TheCurrentSymbolGoesWhereTheClickIsAsOneStepAndComesSelected)
{
    for (int32_t i = 0; i < 4; ++i)
        addNote(part, i * 480, 480, 60 + 2 * i);
    struct Case {
        int16_t character;
        int32_t tick;
        int32_t y;
        bool attached;
    };
    // The two symbols take different ways: the dot at 480 is attached to its note, while the forte
    // at 960 stands free at its tick.
    for (const Case& c : {Case{73, 480, -30, true}, Case{55, 960, 60, false}}) {
        SCOPED_TRACE(c.character);
        shown().runPendingRebuild();
        ASSERT_NE(pick(c.character), nullptr);
        const int32_t steps = history().countUndoActions();
        // The score already shows the new mark when this returns: it is counted below without
        // running a rebuild first.
        ASSERT_TRUE(ScoreSymbolInsert::insertSymbolAt(shown(), *staff(0), over(staff(0), c.tick, c.y), false, false));
        EXPECT_EQ(history().countUndoActions(), steps + 1);
        const std::vector<ScGrafic*> made = marks();
        ASSERT_EQ(made.size(), 1u);
        // Time, attachment, character and selection together show that the right symbol went to
        // the clicked chord and not merely that some mark appeared.
        EXPECT_EQ(made[0]->time, c.tick);
        EXPECT_EQ(made[0]->isAttached(), c.attached);
        EXPECT_EQ(GraphicGlyphs::character(made[0]->getGraficData()->glyph), c.character);
        EXPECT_TRUE(made[0]->isSelected()) << "the new mark is selected";
        // Undone, a score made anew shows no mark.
        history().undo();
        shown().rebuild();
        EXPECT_TRUE(marks().empty());
    }
    // Past the staff's end and without a picked symbol nothing is inserted or recorded.
    pick(55);
    Voice* first = staff(0);
    const int32_t steps = history().countUndoActions();
    // The point lies 4000 staff units past the staff's length, so no position in the staff
    // corresponds to it.
    const UPoint beyond(first->staffToDeviceX(first->length + 4000), first->staffToDeviceY(60));
    EXPECT_FALSE(ScoreSymbolInsert::insertSymbolAt(shown(), *first, beyond, false, false));
    ScSymbolPalette::instance().setCurrentSymbol(nullptr);
    EXPECT_FALSE(ScoreSymbolInsert::insertSymbolAt(shown(), *first, over(first, 0, 60), false, false));
    EXPECT_EQ(history().countUndoActions(), steps);
    // A refused insert must not leave prepared commands waiting either, since they would be
    // carried out with the next edit.
    EXPECT_FALSE(shown().hasPendingCommands());
    EXPECT_TRUE(marks().empty());
}

TEST_F(ScoreSymbolInsertTest, TypingGoesOnAtTheNextChordOnceOnTheNextIdlePass)
{
    for (int32_t i = 0; i < 4; ++i)
        addNote(part, i * 480, 480, 60 + 2 * i);
    shown().runPendingRebuild();
    Voice* first = staff(0);
    std::vector<El*> chords;
    // Placeholder chords and anything after the first bar are left out, so the list holds exactly
    // the chords of the four notes.
    for (El* e = first->firstElement(); e && !e->isListEnd(); e = e->next)
        if (e->getKind() == kElChord && !static_cast<Chord*>(e)->isPlaceholder() && e->time < 1920)
            chords.push_back(e);
    ASSERT_EQ(chords.size(), 4u);
    // The next chord forward and back; none past either end when the search stops there.
    EXPECT_EQ(nextEntryChord(chords[0], true, true), chords[1]);
    // The second argument is the direction. From the third chord back is the second, and back from
    // the first there is none.
    EXPECT_EQ(nextEntryChord(chords[2], false, true), chords[1]);
    EXPECT_EQ(nextEntryChord(chords[0], false, true), nullptr);
    El* afterLast = nextEntryChord(chords[3], true, true);
    EXPECT_TRUE(!afterLast || afterLast->time >= 1920) << "no chord of the notes after the last";

    ASSERT_NE(pick(55), nullptr);
    UController controller;
    // Steps and idle receivers are counted beforehand, so the checks do not depend on what the
    // controller or the history already holds.
    const int32_t steps = history().countUndoActions();
    const int32_t receivers = controller.countIdleReceivers();
    // Going on from the first chord: scheduled at the second chord's x, nothing inserted yet.
    chords[0]->y = 60;
    // The call only schedules: the object waits as an idle receiver of the controller, and the
    // insert happens when that message comes.
    TextEntryContinuation* going = continueTextEntry(controller, shown(), chords[0], *chords[0]);
    ASSERT_NE(going, nullptr);
    // The x is that of the next chord, at 480, and the y is the 60 given to the first one, so the
    // typed texts stay on one height.
    EXPECT_EQ(going->point(), over(first, 480, 60));
    EXPECT_EQ(controller.countIdleReceivers(), receivers + 1);
    EXPECT_TRUE(marks().empty());
    // Any other message id must be declined and leave the waiting insert as it is.
    FMessage other(uint32_t(UController::kIdleMessage + 1));
    EXPECT_FALSE(going->handleMessage(&other));
    EXPECT_TRUE(marks().empty());
    // The idle pass inserts the current symbol there as one step, and it leaves.
    FMessage idle(static_cast<uint32_t>(UController::kIdleMessage));
    const int32_t releases = controller.countReleasesWaiting();
    // The idle message carries out the insert and ends the waiting: the receiver count is back to
    // where it was.
    EXPECT_TRUE(going->handleMessage(&idle));
    EXPECT_TRUE(going->hasActed());
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_EQ(marks()[0]->time, 480);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(controller.countIdleReceivers(), receivers);
    // The object cannot free itself while it handles the message, so its release is put off. That
    // is also why it can still be asked below.
    EXPECT_GT(controller.countReleasesWaiting(), releases) << "it is handed to the deferred release";
    // It acts once: a second idle message inserts nothing more.
    EXPECT_FALSE(going->handleMessage(&idle));
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
}

TEST_F(ScoreSymbolInsertTest, TheOptionInsertGoesIntoTheStavesOfTheSymbolsTargetAsOneStep)
{
    MMidiTrackEvent* bassTrack = addTrack("Bass");
    MMidiPartEvent* bassPart = addPart(bassTrack, 0, 1920 * 8);
    items.add(contextOf(bassTrack, bassPart));
    addNote(part, 0, 480, 72);
    addNote(part, 960, 480, 74);
    addNote(bassPart, 480, 480, 48);
    // The expected marks are given per staff of the first system, which shows where they went and
    // not just how many there are.
    struct Case {
        int16_t target;
        int32_t clicked;
        std::vector<int32_t> perStaff; // marks on the first and second staff
    };
    const std::vector<Case> cases = {
        {ScoreSymbolInsert::kSelectedChords, 0, {2, 1}}, // the selected notes' chords
        {ScoreSymbolInsert::kToGroupEnd, 0, {1, 1}},
        {ScoreSymbolInsert::kToGroupEnd, 1, {0, 1}},     // from the clicked staff down only
        {ScoreSymbolInsert::kGroupMainStaves, 1, {1, 1}},
        {ScoreSymbolInsert::kSystemStarts, 1, {1, 0}},   // the system's first staff
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " from staff " << c.clicked);
        shown().runPendingRebuild();
        ASSERT_NE(staff(1), nullptr);
        // Both staves have to be in one system, or "down to the group's end" would not reach from
        // the first to the second.
        ASSERT_EQ(firstVisibleInSystem(staff(1)), staff(0));
        // Two notes on the first staff and one on the second are selected in every case, so a
        // target that ignores the selection gives other numbers than {2, 1}.
        select(noteAt(0));
        select(noteAt(960));
        select(noteAt(480));
        pick(55);
        const int32_t steps = history().countUndoActions();
        // The bass has its one note at 480 and none at 0, so the click point on the second staff
        // has to be taken there.
        const UPoint at = over(staff(c.clicked), c.clicked == 0 ? 0 : 480, 60);
        ASSERT_TRUE(ScoreSymbolInsert::insertInStaves(shown(), *staff(c.clicked), at, c.target));
        // However many staves receive a mark, the whole insert is one step.
        EXPECT_EQ(history().countUndoActions(), steps + 1);
        EXPECT_EQ((std::vector<int32_t>{int32_t(marks(staff(0)).size()), int32_t(marks(staff(1)).size())}),
                  c.perStaff);
        if (c.target == ScoreSymbolInsert::kSystemStarts) {
            // And the first staff of each later system.
            int32_t systems = 0;
            // A header that is itself the first visible one of its system starts a system, so
            // counting those gives the number of systems.
            for (Voice* h = staff(0); h; h = h->nextStaff)
                systems += firstVisibleInSystem(h) == h ? 1 : 0;
            EXPECT_EQ(int32_t(marks().size()), systems);
            for (ScGrafic* m : marks())
                EXPECT_EQ(firstVisibleInSystem(m->getStaff()), m->getStaff());
        } else {
            EXPECT_EQ(marks().size(), size_t(c.perStaff[0] + c.perStaff[1])) << "nothing in later systems";
        }
        if (c.target == ScoreSymbolInsert::kSelectedChords) {
            std::vector<int32_t> times;
            for (ScGrafic* m : marks())
                times.push_back(m->time);
            // The marks are listed by staff, so the two of the first staff, 0 and 960, come before
            // the 480 of the second.
            EXPECT_EQ(times, (std::vector<int32_t>{0, 960, 480}));
        }
        // The undo and the rebuild clear the marks, so that the counts of the next case start from
        // an empty score.
        history().undo();
        shown().rebuild();
    }
    // A target that inserts nothing answers so and records nothing.
    shown().runPendingRebuild();
    const int32_t steps = history().countUndoActions();
    // Target 0 names no staves: the answer is false and the step count stays.
    EXPECT_FALSE(ScoreSymbolInsert::insertInStaves(shown(), *staff(0), over(staff(0), 0, 60), 0));
    EXPECT_EQ(history().countUndoActions(), steps);
}

TEST_F(ScoreSymbolInsertTest, AMarkIsDraggedWithinItsLimitsAndErasedAsOneStep)
{
    addNote(part, 0, 480, 60);
    addNote(part, 480, 480, 64);
    pick(73);
    ASSERT_TRUE(ScoreSymbolInsert::insertSymbolAt(shown(), *staff(0), over(staff(0), 0, -30), false, false));
    pick(55);
    ASSERT_TRUE(ScoreSymbolInsert::insertSymbolAt(shown(), *staff(0), over(staff(0), 480, 60), true, false));
    const std::vector<ScGrafic*> made = marks();
    ASSERT_EQ(made.size(), 2u);
    // The list's order is not relied on; the attached mark is the dot and the other one the forte.
    ScGrafic* dot = made[0]->isAttached() ? made[0] : made[1];
    ScGrafic* forte = made[0]->isAttached() ? made[1] : made[0];
    Voice* s = staff(0);
    const UPoint from(100, 100);
    struct Case {
        ScGrafic* mark;
        UPoint to;
        bool constrain;
        bool movesX, movesY;
    };
    // From (100, 100) to (140, 80) is 40 across and 20 up, so the constrained drag keeps the
    // horizontal part. To (110, 60) it is 10 across and 40 up, and the vertical part stays.
    for (const Case& c : {Case{dot, UPoint(140, 80), false, false, true}, // stays at its note
                          Case{forte, UPoint(140, 80), false, true, true},
                          Case{forte, UPoint(140, 80), true, true, false}, // the way that moved more
                          Case{forte, UPoint(110, 60), true, false, true}}) {
        // No mark is moved by this: the call works out the permitted distance, so all four cases
        // start from the same position.
        const ScPoint delta = ScoreEditTools::dragDelta(*c.mark, *s, from, c.to, c.constrain);
        EXPECT_EQ(delta.x != 0, c.movesX) << c.to.x << "," << c.to.y << " " << c.constrain;
        EXPECT_EQ(delta.y != 0, c.movesY) << c.to.x << "," << c.to.y << " " << c.constrain;
    }
    // The distance is in staff units and not in pixels: it is the difference of the two points
    // after each has been converted.
    EXPECT_EQ(ScoreEditTools::dragDelta(*forte, *s, from, UPoint(140, 80), false).x,
              s->deviceToStaffX(140) - s->deviceToStaffX(100));
    // Shift+double-click on a mark selects the later marks of its kind on its track.
    shown().getScore()->deselectAll(false);
    // The dot and the forte are of one kind here, both graphic marks. Starting from the forte at
    // 480 leaves out the dot at 0, while starting from the dot takes both.
    EXPECT_TRUE(ScoreEditTools::selectSameKindFrom(shown(), *forte));
    EXPECT_TRUE(forte->isSelected());
    EXPECT_FALSE(dot->isSelected()) << "the dot stands before the forte";
    shown().getScore()->deselectAll(false);
    EXPECT_TRUE(ScoreEditTools::selectSameKindFrom(shown(), *dot));
    EXPECT_TRUE(dot->isSelected() && forte->isSelected());
    // The eraser takes the forte alone; Ctrl+Z brings it back.
    const int32_t steps = history().countUndoActions();
    // The erased mark is named by the call itself. Both marks are selected at this point, and
    // still just the forte goes.
    ASSERT_TRUE(ScoreEditTools::eraseElement(shown(), *forte));
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreEditTools::kDeleteEvent);
    shown().runPendingRebuild();
    ASSERT_EQ(marks().size(), 1u);
    // The one mark left is attached to a note, so it is the dot.
    EXPECT_TRUE(marks()[0]->isAttached());
    history().undo();
    // The undo brings the event back, and the mark is there again once the score has been built
    // from it.
    shown().rebuild();
    EXPECT_EQ(marks().size(), 2u);
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra
