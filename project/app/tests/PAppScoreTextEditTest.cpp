// Texts typed in place in the score window of the real program: a double-click with the
// arrow tool opens the editor on a free text, a lyric and a staff name; Return (or a click
// beside the field) keeps the typed text as one undo step, Escape keeps the old one, and
// Option+Return goes on to the next chord, where the palette's text is typed next (left
// empty, it goes again). The text tool's click opens the editor on the text it inserts.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/commands/MInsertCommand.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScTextAttrib.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreTextEditSession.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Chord.h"
#include "score/elements/ScTextEl.h"
#include "score/model/ScEventRef.h"
#include "score/elements/SysName.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The same mask goes into the key assignment and into the scripted key press further down. The two
// must stay identical: with different modifiers the press would not reach the assigned tool, and
// the steps that wait for the tool change would get nowhere.
constexpr uint8_t kToolKeys = ui::kShift | ui::kOption | ui::kCommand;

// The texts of the part's events: a score event's text and every note's lyric, in event order.
std::vector<std::string> partTexts(MMidiPartEvent* part)
{
    std::vector<std::string> texts;
    // Events without a text record add nothing, so an index into the result is not an event index.
    // With events text, note without lyric, note with lyric, the result has two entries and the
    // second belongs to the third event.
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i) {
        MEvent* event = part->getNode()->getEvent(i);
        CmAttribCollection* records = scoreAttributesOf(event, false);
        // Both an event with no attribute collection and a record of another type end up as null
        // here and are skipped.
        auto* record = dynamic_cast<ScTextAttrib*>(records ? records->findByKind(-1) : nullptr);
        // A record whose text is null still gives an entry, the empty string. The Option+Return
        // step relies on that when it counts the new, still empty text among the stored ones.
        if (record)
            texts.emplace_back(record->style.text.text() ? record->style.text.text() : "");
    }
    return texts;
}

int32_t countTexts(ScoreFrame* frame)
{
    // Counts what the score's layout holds, not what the part stores: hidden text elements are
    // left out, and a null frame or a frame without a score gives 0. Compare with partTexts, which
    // reads the events themselves.
    int32_t count = 0;
    Score* score = frame ? frame->getScore() : nullptr;
    // An element list can end in null or in an end marker, so both are tested before the element
    // is looked at.
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            count += dynamic_cast<ScTextEl*>(e) && !e->isHidden() ? 1 : 0;
    return count;
}

SysName* shownName(ScoreFrame* frame, int16_t trackIndex)
{
    // Returns the first name with a text on a staff of that track, or null. The track index is
    // compared because the walk passes through the staves of other tracks too, and names with
    // empty text are passed over because there is nothing on them to double-click.
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (auto* name = dynamic_cast<SysName*>(e); name && staff->trackIndex == trackIndex && !name->getText().empty())
                return name;
    return nullptr;
}

class ScoreTextEditInTheProgram : public AppTest {
protected:
    // True once the scripted input has played and the frame has neither a rebuild nor an update
    // outstanding. Steps ask this before they look at elements, since a rebuild replaces them and
    // a pointer taken earlier would dangle. The frame is dereferenced, so it must not be null.
    bool settled(ScoreFrame* frame)
    {
        return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending();
    }
    // The editor is open and its field takes the keys.
    static bool editing(ScoreFrame* frame)
    {
        // The session is null while no text is being edited; the steps below use that to tell that
        // an edit has ended.
        ScoreTextEditSession* session = frame->textEditSession();
        return session && session->field() && session->field()->isEditing();
    }
    static std::string fieldText(ScoreFrame* frame)
    {
        // An empty result can mean an empty field or no session at all. A step that expects an
        // empty field therefore has to check editing() first, as the one after Option+Return does.
        CmStr text;
        if (ScoreTextEditSession* session = frame->textEditSession())
            session->field()->getText(text);
        return text.text() ? text.text() : "";
    }
    static std::string lastStep(ScoreFrame* frame)
    {
        // Gives the description of the step that the next undo would take back, or an empty string
        // when there is none. It compares names, not depth, so it shows a new step just when that
        // step's description differs from the one below it.
        GActionProcessorBase* history = frame->currentRoot()->getActionProcessor();
        GAction* action = history ? history->getUndoAction() : nullptr;
        return action && action->getDescription().text() ? action->getDescription().text() : "";
    }
};

TEST_F(ScoreTextEditInTheProgram, TextsLyricsAndStaffNamesAreTypedInPlaceKeptWithReturnAndDroppedWithEscape)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    // These locals carry state from step to step. The lambdas capture them by reference, so they
    // are declared outside the step list and live until the run is over.
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    std::string stepBefore;
    int32_t textsBefore = 0;
    // A step returns false as long as what it waits for has not happened, and true once it has
    // queued the input for the next one. That is why the expectations stand after the waiting
    // conditions: placed before them, they would fail on a state that is merely not ready yet.
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  if (parts.size() != 3)
                      return false;
                  // The two lyrics go into the part before the score window is opened, so the
                  // first layout already contains them.
                  EXPECT_TRUE(addMelodyTexts(parts[0], {"Hap-", "py"}, 12));
                  return scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] {
                  // The frame is stored for the later steps by the assignment inside the
                  // condition. The text must be shown as well, because its position is what the
                  // double-click is aimed at.
                  if (!(frame = settledScoreFrame(host)) || !shownTextOf(frame, "Allegro"))
                      return false;
                  // The arrow tool's double-click on the free text opens the editor on it.
                  host.doubleClick(centreOnDesktop(frame, shownTextOf(frame, "Allegro"))).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !editing(frame))
                      return false;
                  EXPECT_EQ(fieldText(frame), "Allegro");
                  // The whole text is selected: what is typed replaces it.
                  host.type("Presto").hold(100);
                  return true;
              },
              [&] {
                  // Waiting for the typed text in the field makes sure the picture below is taken
                  // with "Presto" in the open editor and not halfway through the typing.
                  if (!scriptPlayed(host) || fieldText(frame) != "Presto")
                      return false;
                  // The picture is cut from the composed desktop to the frame of the first open
                  // score window. Return is sent after it, because Return closes the editor that
                  // the picture is to show.
                  expectGolden(cropped(host.server().composite(), openScoreWindows().front().window->getFrame()),
                               LUMETRA_APP_TEST_DATA, "score-text-edit-open");
                  host.key(ui::kKeyReturn).hold(300);
                  return true;
              },
              [&] {
                  // Three things have to come together: the layout has settled, the session is
                  // gone, and the new text is drawn. Checking the stored events earlier could
                  // catch the edit before it is kept.
                  if (!settled(frame) || frame->textEditSession() || !shownTextOf(frame, "Presto"))
                      return false;
                  // This reads the events behind the drawing: the typed text has reached the part,
                  // and the lyrics beside it are untouched.
                  EXPECT_EQ(partTexts(parts[0]), (std::vector<std::string>{"Presto", "Hap-", "py"}));
                  EXPECT_EQ(lastStep(frame), "Edit Text");
                  // A single Command+Z has to bring "Allegro" back. If the edit had been recorded
                  // as two steps, the next step could wait for the old text in vain.
                  host.key(keyOf('z'), ui::kCommand).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || !shownTextOf(frame, "Allegro"))
                      return false;
                  EXPECT_EQ(partTexts(parts[0]), (std::vector<std::string>{"Allegro", "Hap-", "py"}));
                  // Escape leaves the lyric as it was, with no step of its own.
                  stepBefore = lastStep(frame);
                  // The element is looked up again at the moment of the click; the undo has
                  // changed the score since the earlier lookups.
                  host.doubleClick(centreOnDesktop(frame, shownTextOf(frame, "py"))).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !editing(frame))
                      return false;
                  EXPECT_EQ(fieldText(frame), "py");
                  // Typing and Escape are queued in one go, so the next step sees the end result:
                  // "pa" has been in the field but must not be in the part.
                  host.type("pa").hold(100).key(ui::kKeyEscape).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || frame->textEditSession())
                      return false;
                  EXPECT_EQ(partTexts(parts[0]), (std::vector<std::string>{"Allegro", "Hap-", "py"}));
                  // The earlier "Edit Text" step has been undone and stepBefore was read after
                  // that, so a step recorded by the cancelled edit would show up here.
                  EXPECT_EQ(lastStep(frame), stepBefore);
                  // Return on the text as it was changes nothing either.
                  host.doubleClick(centreOnDesktop(frame, shownTextOf(frame, "py"))).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !editing(frame))
                      return false;
                  // Nothing is typed before Return, so the field still holds "py". The following
                  // step checks that keeping an equal text records no step, the same result as
                  // with Escape.
                  host.key(ui::kKeyReturn).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || frame->textEditSession())
                      return false;
                  EXPECT_EQ(partTexts(parts[0]), (std::vector<std::string>{"Allegro", "Hap-", "py"}));
                  EXPECT_EQ(lastStep(frame), stepBefore);
                  // A press beside the field keeps what was typed.
                  host.doubleClick(centreOnDesktop(frame, shownTextOf(frame, "py"))).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !editing(frame))
                      return false;
                  host.type("pi").hold(100);
                  const raster::Point allegro = centreOnDesktop(frame, shownTextOf(frame, "Allegro"));
                  // The point lies 200 below the centre of "Allegro" and has to miss the field on
                  // "py". A click inside the field would leave the editor open, and the next step
                  // waits for it to close.
                  host.click(raster::pt(allegro.h, allegro.v + 200)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || frame->textEditSession() || !shownTextOf(frame, "pi"))
                      return false;
                  EXPECT_EQ(partTexts(parts[0]), (std::vector<std::string>{"Allegro", "Hap-", "pi"}));
                  EXPECT_EQ(lastStep(frame), "Edit Text");
                  // This baseline is taken after the layout has settled with "pi" in it. The
                  // continuation must raise the count by one, and dropping the empty text must
                  // bring it back to this value.
                  textsBefore = countTexts(frame);
                  // Option+Return keeps the syllable and goes on to the next chord.
                  host.doubleClick(centreOnDesktop(frame, shownTextOf(frame, "Hap"))).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !editing(frame))
                      return false;
                  EXPECT_EQ(fieldText(frame), "Hap-");
                  host.type("Ha-").hold(100).key(ui::kKeyReturn, ui::kOption).hold(300);
                  return true;
              },
              [&] {
                  // The continuation's text comes on the next idle pass, opened for typing.
                  if (!settled(frame) || !editing(frame) || countTexts(frame) != textsBefore + 1)
                      return false;
                  // Four entries: "Allegro", "Ha-", "pi" and the new text, which counts although
                  // it is still empty.
                  EXPECT_EQ(partTexts(parts[0]).size(), 4u);
                  EXPECT_NE(shownTextOf(frame, "Ha"), nullptr);
                  EXPECT_EQ(fieldText(frame), "");
                  // Left empty, the new text goes again.
                  host.key(ui::kKeyEscape).hold(300);
                  return true;
              },
              [&] {
                    // The count has to return to the baseline, so the empty text must leave the
                    // score as well as lose its editor.
                    if (!settled(frame) || frame->textEditSession() || countTexts(frame) != textsBefore)
                      return false;
                  // Escape concerned the new text alone: "Ha-", kept by the Option+Return before
                  // it, stays, and no empty entry is left among the stored texts.
                  EXPECT_EQ(partTexts(parts[0]), (std::vector<std::string>{"Allegro", "Ha-", "pi"}));
                  // The text tool's click inserts a text and opens the editor on it.
                  EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "GTextDrawTool", UKeyCode('t', 0, kToolKeys)));
                  host.key(keyOf('t'), kToolKeys).hold(100);
                  return true;
              },
              [&] {
                  // The click must wait for the tool change; sent earlier, it would be handled by
                  // the arrow tool and insert nothing.
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                      return false;
                  const raster::Point allegro = centreOnDesktop(frame, shownTextOf(frame, "Allegro"));
                  // The point is taken from the shown "Allegro", 120 to the right of its centre at
                  // the same height, so it follows the layout instead of relying on fixed
                  // coordinates.
                  host.click(raster::pt(allegro.h + 120, allegro.v)).hold(100);
                  return true;
              },
              [&] {
                  if (!settled(frame) || !editing(frame))
                      return false;
                  // The carriage return at the end of the string acts as the Return key, so typing
                  // and keeping the text are one piece of input.
                  host.type("dolce\r").hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || frame->textEditSession() || !shownTextOf(frame, "dolce"))
                      return false;
                  const std::vector<std::string> texts = partTexts(parts[0]);
                  // The text is counted, not looked for at an index, because its place in event
                  // order depends on the tick that the click fell on.
                  EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("dolce")), 1);
                  // Three texts were stored before the click, so four now means that exactly one
                  // was added.
                  EXPECT_EQ(texts.size(), 4u);
                  // The staff names stand in page mode, on the arrow tool.
                  EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "GSelectTool", UKeyCode('a', 0, kToolKeys)));
                  host.key(keyOf('a'), kToolKeys).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                      return false;
                  EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"}));
                  return true;
              },
              [&] {
                  const std::vector<OpenScoreWindow> windows = openScoreWindows();
                  // Page mode comes with a different frame object, so the frame is fetched again
                  // from the open window. As long as the old pointer is still found there, the
                  // change has not taken place.
                  ScoreFrame* paged = windows.empty() ? nullptr : windows.front().unit->getScoreView()->getScoreFrame();
                  // The order matters: null is ruled out before the score is read, and settled()
                  // comes last because it dereferences the frame.
                  if (!scriptPlayed(host) || !paged || paged == frame || !paged->getScore() ||
                      !paged->getScore()->pageMode() || !settled(paged))
                      return false;
                  // From here on the steps work with the new frame; the old pointer is not used
                  // again.
                  frame = paged;
                  // Auto layout names the staves.
                  if (!host.scriptMenuChoice({"MIDI", "Scores", "Auto Layout..."}))
                      return false;
                  // The pause gives the dialog of the menu command time to open before Return
                  // confirms it. Without it the key could arrive too early.
                  host.hold(400).key(ui::kKeyReturn).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || !frame->getScore())
                      return false;
                  Voice* melody = frame->getScore()->firstStaff;
                  SysName* name = melody ? shownName(frame, melody->trackIndex) : nullptr;
                  EXPECT_NE(name, nullptr);
                  // A missing name is reported by the expectation above, and the step then ends
                  // instead of dereferencing null.
                  if (!name)
                      return true;
                  EXPECT_EQ(name->getText(), "Melody");
                  host.doubleClick(centreOnDesktop(frame, name)).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !editing(frame))
                      return false;
                  host.type("Lead\r").hold(300);
                  return true;
              },
              [&] {
                  // The name is looked up afresh, since keeping the new text rebuilds the score
                  // and the element that was double-clicked may be gone. The name's text is read
                  // after settled() has been checked.
                  Voice* melody = frame->getScore() ? frame->getScore()->firstStaff : nullptr;
                  SysName* name = melody ? shownName(frame, melody->trackIndex) : nullptr;
                  if (!settled(frame) || frame->textEditSession() || !name || name->getText() != "Lead")
                      return false;
                  // A staff name is recorded under another description than a free text or a
                  // lyric, which give "Edit Text".
                  EXPECT_EQ(lastStep(frame), "Rename");
                  return true;
              }});
    // The exit code is read before the application is released.
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The text tool's click a third of the way from the melody's first note to its second places
// the text at the tick a third of the way between theirs (linear between the chords' columns),
// not at a chord's: the stored event says that tick, and the text is drawn where the click was.
TEST_F(ScoreTextEditInTheProgram, TheTextToolPlacesTheTextAtTheTickUnderTheClickBetweenChords)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    int32_t ticks[2] = {0, 0}; // the two chords' (the elements go with the next rebuild)
    int32_t clickedX = 0;      // in staff units
    double expected = 0;
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  // No texts are added to the part here, so the "pp" looked up later can come from
                  // the click alone.
                  return parts.size() == 3 && scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] {
                  if (!(frame = settledScoreFrame(host)))
                      return false;
                  EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "GTextDrawTool", UKeyCode('t', 0, kToolKeys)));
                  host.key(keyOf('t'), kToolKeys).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                      return false;
                  Voice* melody = frame->getScore()->firstStaff;
                  Chord* chords[2] = {nullptr, nullptr};
                  int32_t found = 0;
                  // Takes the first two chords of the staff that carry the note flag and stops
                  // there. Other chord elements are passed over, because the interpolation needs
                  // the columns of two real notes.
                  for (El* e = melody->firstElement(); e && !e->isListEnd() && found < 2; e = e->next)
                      if (e->getKind() == kElChord && (static_cast<Chord*>(e)->chordFlags & Chord::kNoteChord))
                          chords[found++] = static_cast<Chord*>(e);
                  EXPECT_EQ(found, 2);
                  if (found < 2)
                      return true;
                  // These two lines guard the test's own meaning. If the chords were just three
                  // ticks apart, a third of the way would be one tick, and the tolerance of one
                  // tick below could not tell the right place from the chord's own.
                  EXPECT_GT(chords[1]->x - chords[0]->x, 30.0f);
                  EXPECT_GT(chords[1]->time - chords[0]->time, 3);
                  // A third of the way, above the staff.
                  const int32_t x0 = int32_t(chords[0]->x), x1 = int32_t(chords[1]->x);
                  // The target is turned into a device coordinate and then back into staff units,
                  // because the click lands on a whole device position. With chords at 100 and 190
                  // the target is 130; if the way back gives 129, the test goes on with 129.
                  const int32_t deviceX = melody->staffToDeviceX(x0 + (x1 - x0) / 3);
                  clickedX = melody->deviceToStaffX(deviceX);
                  // Uses the position really clicked, not the ideal third. With columns 100 and
                  // 190, ticks 0 and 480 and a click at 129, this gives 29 * 480 / 90, about
                  // 154.67.
                  expected = chords[0]->time +
                             double(clickedX - x0) * double(chords[1]->time - chords[0]->time) / double(x1 - x0);
                  ticks[0] = chords[0]->time;
                  ticks[1] = chords[1]->time;
                  // This element supplies the height alone: the click goes 30 above its centre,
                  // while the horizontal position comes from deviceX, converted to desktop
                  // coordinates by the view.
                  const raster::Point head = centreOnDesktop(frame, chords[0]->next);
                  UPoint at(deviceX, 0);
                  frame->getView()->localToGlobal(at);
                  host.click(raster::pt(at.x, head.v - 30)).hold(100);
                  return true;
              },
              [&] {
                  if (!settled(frame) || !editing(frame))
                      return false;
                  host.type("pp\r").hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || frame->textEditSession() || !shownTextOf(frame, "pp"))
                      return false;
                  ScTextEl* text = shownTextOf(frame, "pp");
                  // The event's tick is a whole number and the expected one is not, hence the
                  // tolerance: for 154.67 both 154 and 155 pass.
                  EXPECT_NEAR(double(text->time), expected, 1.0) << "linear between the chords' ticks";
                  EXPECT_GT(text->time, ticks[0]) << "not the chord's tick";
                  EXPECT_LT(text->time, ticks[1]);
                  EXPECT_NE(text->getEventRef(), nullptr);
                  // The expectation above reports a missing event reference without ending the
                  // step, so the pointer is tested again before it is used.
                  if (text->getEventRef()) {
                      EXPECT_EQ(text->getEventRef()->getStartTicks(), text->time) << "the stored event is at that tick";
                  }
                  EXPECT_NEAR(text->x, float(clickedX), float(scoreUnit())) << "drawn where the click was";
                  return true;
              }});
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
