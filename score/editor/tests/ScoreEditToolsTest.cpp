// The edits of the score window's tools and its command table, on a real frame over a part:
// each edit is one undo step under its name and undoes whole.
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreFrameCommands.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Note.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "model/MRoot.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "transport/TGTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Notes = std::vector<std::tuple<int32_t, int32_t, int32_t>>; // start, length, pitch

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
        if (frame_)
            frame_->release();
        items.removeAll();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    // The frame over the part as it now holds its notes.
    ScoreFrame& shown()
    {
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
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (auto* n = dynamic_cast<MMidiNote*>(node->getEvent(i)))
                out.emplace_back(int32_t(n->getStart()), int32_t(n->getLength()), n->getKey());
        return out;
    }
    // The score note showing the event that starts at the tick (a later part at `shownAt`).
    Note* noteAt(int32_t start, int32_t shownAt = -1)
    {
        for (Voice* staff = shown().getScore()->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && static_cast<Note*>(e)->eventRef &&
                    static_cast<Note*>(e)->eventRef->getStartTicks() == start &&
                    (shownAt < 0 ? !isContinuationNote(e) : e->time == shownAt))
                    return static_cast<Note*>(e);
        return nullptr;
    }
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
        GAction action(category, name);
        FMessage message(id);
        message.setObject("Action", &action, 0);
        return offerMessage(&shown(), &message);
    }
    void locateAt(int32_t ticks)
    {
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
    ASSERT_TRUE(ScoreEditTools::glueNote(shown(), *noteAt(0)));
    EXPECT_EQ(notes(), (Notes{{0, 720, 60}, {240, 240, 64}, {960, 240, 60}}));
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreEditTools::kGlueNote);
    history().undo();
    EXPECT_EQ(notes(), before);
    // The last note of its pitch has no partner: nothing changes.
    shown().runPendingRebuild();
    EXPECT_FALSE(ScoreEditTools::glueNote(shown(), *noteAt(960)));
    EXPECT_EQ(notes(), before);
}

TEST_F(ScoreEditToolsTest, TheScissorsCutALaterPartOfASplitNoteIntoANoteOfItsOwn)
{
    // 960 .. 2880 crosses the bar line at 1920: its later part is shown at 1920.
    addNote(part, 960, 1920, 67);
    auto* original = static_cast<MMidiNote*>(part->getNode()->getEvent(0));
    original->setData2(90);
    Note* later = noteAt(960, 1920);
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(later->isContinuation());
    // The note's own start is no cut.
    EXPECT_FALSE(ScoreEditTools::cutNote(shown(), *noteAt(960)));
    ASSERT_TRUE(ScoreEditTools::cutNote(shown(), *later));
    EXPECT_EQ(notes(), (Notes{{960, 960, 67}, {1920, 960, 67}}));
    EXPECT_EQ(static_cast<MMidiNote*>(part->getNode()->getEvent(1))->getData2(), 90) << "the event's velocity";
    EXPECT_EQ(lastStep(), ScoreEditTools::kScissorNote);
    history().undo();
    EXPECT_EQ(notes(), (Notes{{960, 1920, 67}}));
}

TEST_F(ScoreEditToolsTest, DeletingAndMovingWorkOnTheSelectedNotesOnly)
{
    for (int32_t i = 0; i < 4; ++i)
        addNote(part, i * 480, 480, 60 + i);
    const Notes before = notes();
    const int32_t steps = history().countUndoActions();
    EXPECT_FALSE(ScoreEditTools::deleteSelection(shown())) << "nothing selected";
    EXPECT_FALSE(shown().moveSelection(480, 2));
    EXPECT_EQ(history().countUndoActions(), steps);
    select(noteAt(480));
    select(noteAt(1440));
    ASSERT_TRUE(shown().moveSelection(120, 2));
    EXPECT_EQ(notes(), (Notes{{0, 480, 60}, {600, 480, 63}, {960, 480, 62}, {1560, 480, 65}}));
    EXPECT_EQ(lastStep(), ScoreEditTools::kMoveEvent);
    // A move at the part's start stops there; the pitch at 0 and 127.
    history().undo();
    EXPECT_EQ(notes(), before);
    ASSERT_TRUE(ScoreEditTools::deleteSelection(shown()));
    EXPECT_EQ(notes(), (Notes{{0, 480, 60}, {960, 480, 62}}));
    EXPECT_EQ(lastStep(), ScoreEditTools::kDeleteEvent);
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
    ASSERT_TRUE(shown().moveSelection(-480, -3));
    EXPECT_EQ(notes(), (Notes{{0, 480, 0}, {480, 480, 122}}));
    history().undo();
    shown().runPendingRebuild();
    select(noteAt(240));
    select(noteAt(960));
    ASSERT_TRUE(shown().moveSelection(0, 3));
    EXPECT_EQ(notes(), (Notes{{240, 480, 5}, {960, 480, 127}}));
}

TEST_F(ScoreEditToolsTest, ToolsAreChosenByTheirClassNamesAndAnUnknownNameLeavesTheTool)
{
    const struct {
        const char* name;
        int16_t id;
    } cases[] = {{"GSelectTool", 0}, {"PSpacerTool", 1}, {"PEraseTool", 2}, {"PSplitTool", 3}, {"PSpeakerTool", 4},
                 {"PGlueTool", 5},   {"PNoteTool", 6},   {"PRestTool", 7},  {"PCutTool", 8},   {"PDispQuantTool", 10},
                 {"ScZoomTool", 11}, {"GTextDrawTool", 12}, {"GLineTool", 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScoreEditTools::toolIdForName(c.name), c.id) << c.name;
        EXPECT_STREQ(ScoreEditTools::toolName(c.id), c.name);
        EXPECT_EQ(send(kActionPerform, "Tool", c.name), 1);
        EXPECT_EQ(shown().currentTool(), c.id) << c.name;
    }
    for (const char* name : {"", "PEraseToo", "peraseTool", "PDrawTool"}) {
        EXPECT_FALSE(shown().setToolByName(name)) << name;
        EXPECT_EQ(shown().currentTool(), ScoreEditTools::kLine);
    }
    EXPECT_FALSE(shown().setToolByName(nullptr));
}

TEST_F(ScoreEditToolsTest, TheTextCommandsReadTheirNamesAsSizesAndStyles)
{
    const struct {
        const char* name;
        int16_t size;
    } sizes[] = {{"7.9", 9}, {"200", 72}, {"12.99", 12}, {"8", 9}, {"9", 9}, {"10", 10}, {"71", 71},
                 {"72", 72}, {"73", 72}, {"-5", 9}, {"abc", 9}, {"", 9}, {"nan", 9}, {"1e9", 72}};
    for (const auto& c : sizes)
        EXPECT_EQ(ScoreFrameCommands::textSizeFromName(c.name), c.size) << c.name;
    EXPECT_EQ(ScoreFrameCommands::textSizeFromName(nullptr), 9);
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
    EXPECT_EQ(send(kActionPerform, "Edit", "Move to Cursor"), 1);
    EXPECT_EQ(notes(), (Notes{{3840, 240, 60}, {4320, 240, 62}}));
    locateAt(0);
    // The notices.
    FMessage staffUndo("staff undo");
    EXPECT_TRUE(shown().handleMessage(&staffUndo));
    EXPECT_TRUE(shown().viewFlags & ScoreFrameState::kSuspendedFull);
    FMessage other("something else");
    EXPECT_FALSE(shown().handleMessage(&other));
    FMessage bare(kActionPerform);
    EXPECT_FALSE(shown().handleMessage(&bare)) << "no action";
}

// The forced stem a note's display record holds: 1 up, 0 down, -1 none.
int32_t forcedStem(MEvent* event, MContext* context)
{
    const ScNoteAttribView view(ScEventRef(event, context));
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
    // Nothing selected: nothing changes.
    const int32_t steps = history().countUndoActions();
    EXPECT_FALSE(ScoreVoiceCommands::flipStems(shown()));
    EXPECT_EQ(history().countUndoActions(), steps);
    select(noteAt(0));
    select(noteAt(480));
    ASSERT_TRUE(ScoreVoiceCommands::flipStems(shown()));
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), ScoreVoiceCommands::kFlipStems);
    for (MEvent* e : {low, lowTop})
        EXPECT_EQ(forcedStem(e, context), 0) << "both notes of the chord whose stem was up";
    EXPECT_EQ(forcedStem(high, context), 1);
    EXPECT_EQ(forcedStem(other, context), -1);
    history().undo();
    for (MEvent* e : {low, lowTop, high})
        EXPECT_EQ(forcedStem(e, context), -1);
}

TEST_F(ScoreEditToolsTest, MoveToVoiceGivesTheSelectedNotesTheVoicesChannelWhereTheStaffIsPolyphonic)
{
    MEvent* first = addNote(part, 0, 480, 60);
    MEvent* second = addNote(part, 480, 480, 62);
    auto* firstNote = static_cast<MMidiNote*>(first);
    auto* secondNote = static_cast<MMidiNote*>(second);
    firstNote->setChannel(0);
    secondNote->setChannel(1);
    Score* score = shown().getScore();
    // Single-voice staff: nothing to move.
    select(noteAt(0));
    EXPECT_FALSE(ScoreVoiceCommands::moveToVoice(shown(), 1));
    Polyphonic voices;
    for (auto& v : voices.voices)
        v = {};
    voices.voices[0].channel = 0;
    voices.voices[1].channel = 1;
    voices.on = 1;
    MSetStaffParam* set = ScoreStaffAccess(score->context, 0).setPolyphonic(voices);
    ASSERT_NE(set, nullptr);
    set->execute();
    set->release();
    score->currentStaff = noteAt(0)->getStaff();
    const int32_t steps = history().countUndoActions();
    // A voice without a channel, one out of range and the voice the note is in already
    // change nothing; the query follows.
    for (int16_t v : {2, 7, 8, -1, 0})
        EXPECT_FALSE(ScoreVoiceCommands::moveToVoice(shown(), v)) << v;
    EXPECT_EQ(history().countUndoActions(), steps);
    EXPECT_FALSE(ScoreVoiceCommands::canMoveToVoice(shown(), 2));
    EXPECT_TRUE(ScoreVoiceCommands::canMoveToVoice(shown(), 1));
    EXPECT_EQ(send(kActionQuery, "Score Functions", "2 to voice"), 1) << "a substring of the name";
    EXPECT_EQ(send(kActionQuery, "Score Functions", "3 to voice"), 0);
    EXPECT_EQ(send(kActionPerform, "Score Functions", "2 to voice"), 1);
    EXPECT_EQ(firstNote->getChannel(), 1);
    EXPECT_EQ(secondNote->getChannel(), 1) << "not selected";
    EXPECT_EQ(lastStep(), ScoreVoiceCommands::kMoveToVoice);
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    history().undo();
    EXPECT_EQ(firstNote->getChannel(), 0);
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra
