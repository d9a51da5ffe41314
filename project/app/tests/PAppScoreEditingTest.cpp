// Editing in the score window as a user does it: a drag moves a note, the eraser deletes one,
// the note tool inserts one, Edit > Delete removes the selection, Edit > Select All and
// Move to Cursor, each one undo step that Ctrl+Z takes back.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreToolCommands.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/data/ScNoteAttrib.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Notes = ScoreNotes; // start, length, pitch

Notes notesOf(MMidiPartEvent* part) { return scoreNotesOf(part); }
Note* shownNote(ScoreFrame* frame, MMidiPartEvent* part, int32_t start) { return shownNoteOf(frame, part, start); }

// The centre of a note's head on the screen.
UPoint headOnScreen(UScoreView* view, Note* note)
{
    const URect head = UScoreView::noteRect(note);
    UPoint at(head.left + head.getWidth() / 2, head.top + head.getHeight() / 2);
    EXPECT_EQ(view->noteAt(at), note);
    view->localToGlobal(at);
    return at;
}

// Staff steps in view pixels.
int32_t stepPixels(Note* note)
{
    Voice* staff = note->getStaff();
    return staff->staffToDeviceY(staff->stepHeight) - staff->staffToDeviceY(0);
}

class ScoreEditingInTheProgram : public AppTest {
protected:
    // The tool keys: Shift+Option+Command and a letter choose a tool of the window.
    static constexpr uint8_t kToolKeys = ui::kShift | ui::kOption | ui::kCommand;
    void assignToolKeys()
    {
        GCommandManager& commands = GCommandManager::instance();
        for (auto [tool, letter] : {std::pair{"GSelectTool", 's'}, std::pair{"PEraseTool", 'e'}, std::pair{"PNoteTool", 'n'}})
            EXPECT_FALSE(commands.assignKey("Tool", tool, UKeyCode(letter, 0, kToolKeys))) << tool;
    }
    std::vector<AppStep> afterOpening(PApplication& application, std::vector<MMidiPartEvent*>& parts,
                                      ScoreFrame*& frame, std::vector<AppStep> then)
    {
        std::vector<AppStep> steps = {
            [&] {
                parts = threeTrackParts(activeProjectOf(application));
                return scriptSelectThreeParts(host, activeProjectOf(application));
            },
            [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
            [&] {
                const std::vector<OpenScoreWindow> windows = openScoreWindows();
                if (!scriptPlayed(host) || windows.empty())
                    return false;
                frame = windows.front().unit->getScoreView()->getScoreFrame();
                return frame->getScore() && shownNote(frame, parts.front(), 0);
            },
        };
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
    std::string lastStep(ScoreFrame* frame)
    {
        GActionProcessorBase* history = frame->currentRoot()->getActionProcessor();
        GAction* action = history ? history->getUndoAction() : nullptr;
        return action && action->getDescription().text() ? action->getDescription().text() : "";
    }
};

// The first melody note dragged two steps up is an E; Ctrl+Z makes it a C again. The eraser
// takes a bass note; the note tool adds a G over the melody's third note (the grid's length),
// which Edit > Delete removes and Ctrl+Z brings back.
TEST_F(ScoreEditingInTheProgram, ADragMovesANoteTheEraserDeletesTheNoteToolInsertsAndCtrlZUndoesEach)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    Notes melody, bass;
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            melody = notesOf(parts[0]);
            bass = notesOf(parts[2]);
            EXPECT_EQ(std::get<2>(melody.front()), 72);
            Note* note = shownNote(frame, parts[0], 0);
            const UPoint from = headOnScreen(frame->getView(), note);
            const int32_t up = 2 * stepPixels(note);
            EXPECT_GT(up, 0);
            host.drag(raster::pt(from.x, from.y), raster::pt(from.x, from.y - up), 4, 200).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[0]) == melody)
                return false;
            Notes moved = melody;
            std::get<2>(moved.front()) = 76;
            EXPECT_EQ(notesOf(parts[0]), moved);
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kMoveEvent);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[0]) != melody)
                return false;
            assignToolKeys();
            host.key(keyOf('e'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kErase)
                return false;
            Note* low = shownNote(frame, parts[2], 960);
            EXPECT_NE(low, nullptr);
            if (low) {
                const UPoint at = headOnScreen(frame->getView(), low);
                host.click(raster::pt(at.x, at.y)).hold(300);
            }
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[2]) == bass)
                return false;
            Notes erased = bass;
            erased.erase(erased.begin() + 1);
            EXPECT_EQ(notesOf(parts[2]), erased);
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kDeleteEvent);
            EXPECT_EQ(notesOf(parts[0]), melody) << "only the clicked note";
            host.key(keyOf('z'), ui::kCommand).hold(300);
            host.key(keyOf('n'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[2]) != bass || frame->currentTool() != ScoreEditTools::kNote)
                return false;
            // Two steps over the third note's head: G5 at its tick.
            Note* third = shownNote(frame, parts[0], 960);
            const UPoint head = headOnScreen(frame->getView(), third);
            host.click(raster::pt(head.x, head.y - 2 * stepPixels(third))).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[0]).size() == melody.size())
                return false;
            Notes inserted = melody;
            inserted.insert(inserted.begin() + 3, {960, ScoreFrame::getQuantizeTicks(), 79});
            EXPECT_EQ(notesOf(parts[0]), inserted);
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kInsertNote);
            // Once redrawn, the new G stands selected over the third note.
            if (frame->rebuildPending() || frame->updatePending())
                return false;
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            EXPECT_FALSE(windows.empty());
            if (!windows.empty()) {
                const raster::PixelMap& desktop = host.server().composite();
                expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                             "score-editor-inserted-note");
            }
            return host.scriptMenuChoice({"Edit", "Delete"});
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[0]).size() != melody.size())
                return false;
            EXPECT_EQ(notesOf(parts[0]), melody);
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kDeleteEvent);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] { return scriptPlayed(host) && notesOf(parts[0]).size() == melody.size() + 1; },
    });
    runSteps(*application, steps);
    EXPECT_EQ(notesOf(parts[2]), bass);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Edit > Select > All selects every note of the window; Edit > Move To > Move to Cursor moves
// them so that the first starts at the transport's position (bar 3), the others keeping their
// distance.
TEST_F(ScoreEditingInTheProgram, SelectAllAndMoveToCursorMoveEveryNoteToTheTransportPosition)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    Notes melody;
    double cursor = 0.0;
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            melody = notesOf(parts[0]);
            TTempoMap* tempo = frame->currentRoot()->getTempoMap();
            cursor = tempo->ticksToSeconds(3840.0);
            TGTransport::instance().locate(TTime(gSecondsDomain, cursor));
            TGTransport::instance().processCommands(); // not waiting for the timer's next tick
            return host.scriptMenuChoice({"Edit", "Select", "All"});
        },
        [&] {
            if (!scriptPlayed(host) || !shownNote(frame, parts[0], 0)->isSelected() ||
                std::abs(TGTransport::instance().getPositionSeconds() - cursor) > 1e-9)
                return false;
            return host.scriptMenuChoice({"Edit", "Move To", "Move to Cursor"});
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[0]) == melody)
                return false;
            Notes moved = melody;
            for (auto& n : moved)
                std::get<0>(n) += 3840;
            EXPECT_EQ(notesOf(parts[0]), moved);
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The note's enharmonic shift as its display record keeps it.
int16_t shiftOf(Note* note) { return note ? ScNoteAttribView(*note->eventRef).fields.staffValue : -1; }

// The melody's notes selected, by their starts.
std::vector<int32_t> selectedStarts(ScoreFrame* frame, MMidiPartEvent* part)
{
    std::vector<int32_t> starts;
    for (const auto& [start, length, pitch] : notesOf(part))
        if (Note* note = shownNote(frame, part, start); note && note->isSelected())
            starts.push_back(start);
    return starts;
}

// A click selects the first melody note, its key spells it sharp (a B sharp), Ctrl+Z makes it
// a C again; a band drawn from beside the staff over the first two notes selects them; a
// Shift+double-click on the E at beat 3 adds every later E of the melody.
TEST_F(ScoreEditingInTheProgram, AnEnharmonicShiftKeyABandAndAShiftDoubleClickWorkOnTheMelody)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    constexpr uint8_t kShiftKeys = ui::kShift | ui::kOption | ui::kCommand;
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            // The tool is the program's setting: an earlier window may have left another.
            EXPECT_TRUE(frame->setToolByName("GSelectTool"));
            const UPoint at = headOnScreen(frame->getView(), shownNote(frame, parts[0], 0));
            host.click(raster::pt(at.x, at.y)).hold(600);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || selectedStarts(frame, parts[0]) != std::vector<int32_t>{0})
                return false;
            EXPECT_FALSE(GCommandManager::instance().assignKey("Score Functions", "Enharm Shift #",
                                                               UKeyCode('h', 0, kShiftKeys)));
            host.key(keyOf('h'), kShiftKeys).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || shiftOf(shownNote(frame, parts[0], 0)) != 1)
                return false;
            EXPECT_EQ(lastStep(frame), ScEnharmonicShiftCommand::kSetAccidentals);
            if (frame->rebuildPending() || frame->updatePending())
                return false;
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            EXPECT_FALSE(windows.empty());
            if (!windows.empty())
                expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                             LUMETRA_APP_TEST_DATA, "score-editor-enharmonic-sharp");
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || shiftOf(shownNote(frame, parts[0], 0)) != 0)
                return false;
            // From left of the first head and above both, to past the second's right.
            const URect first = UScoreView::noteRect(shownNote(frame, parts[0], 0));
            const URect second = UScoreView::noteRect(shownNote(frame, parts[0], 480));
            UPoint from(first.left - 6, std::min(first.top, second.top) - 4);
            UPoint to(second.right + 2, std::max(first.bottom, second.bottom) + 2);
            EXPECT_EQ(frame->getView()->noteAt(from), nullptr);
            frame->getView()->localToGlobal(from);
            frame->getView()->localToGlobal(to);
            host.drag(raster::pt(from.x, from.y), raster::pt(to.x, to.y), 4, 300).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            EXPECT_EQ(selectedStarts(frame, parts[0]), (std::vector<int32_t>{0, 480}));
            const UPoint at = headOnScreen(frame->getView(), shownNote(frame, parts[0], 960));
            host.keyDown(ui::kKeyShift).doubleClick(raster::pt(at.x, at.y)).keyUp(ui::kKeyShift).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            EXPECT_EQ(selectedStarts(frame, parts[0]), (std::vector<int32_t>{0, 480, 960, 2880, 5280}));
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
