// The score window's edits that the tool row, a band, keys and the transport reach: the rest
// tool inserting at the click, a band taking a mark with the notes, the nudge keys moving
// both as one step, and the window following the transport's locates.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreLinesScenes.h"
#include "score/editor/ScoreSymbolPalettes.h"

#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MRoot.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/ScGrafic.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The free marks the window shows.
std::vector<El*> freeMarks(ScoreFrame* frame)
{
    std::vector<El*> found;
    for (Voice* s = frame && frame->getScore() ? frame->getScore()->firstStaff : nullptr; s; s = s->nextStaff)
        for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElScGrafic && !e->isHidden() && !e->hasVoiceBoundFlag())
                found.push_back(e);
    return found;
}

class ScoreEditActionsInTheProgram : public AppTest {
protected:
    static constexpr uint8_t kNudgeKeys = ui::kOption | ui::kShift;
    // The three parts selected and the score opened on them; then the steps given.
    std::vector<AppStep> opened(PApplication& application, std::vector<MMidiPartEvent*>& parts, ScoreFrame*& frame,
                                std::vector<AppStep> then)
    {
        std::vector<AppStep> steps{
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
                return frame->getScore() && shownNoteOf(frame, parts.front(), 0);
            },
        };
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
    // What a key command or a menu item of the "Tool" category hands the window.
    static void chooseTool(ScoreFrame* frame, const char* className)
    {
        GAction action("Tool", className);
        FMessage message(2000);
        message.setObject("Action", &action, 0);
        EXPECT_TRUE(frame->handleMessage(&message)) << className;
    }
    static std::string lastStep(ScoreFrame* frame)
    {
        GActionProcessorBase* history = frame->currentRoot()->getActionProcessor();
        GAction* last = history ? history->getUndoAction() : nullptr;
        return last && last->getDescription().text() ? last->getDescription().text() : "";
    }
    bool settled(ScoreFrame* frame) { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); }
};

// The rest tool (chosen by its command) inserts a note where it is clicked, with the option
// key as well; a forte put under the melody's third note is taken by a band drawn over it and
// the note, and the nudge key moves both by the grid as one step, which Ctrl+Z takes back.
TEST_F(ScoreEditActionsInTheProgram, TheRestToolInsertsABandTakesAMarkAndTheNudgeKeyMovesBothAsOneStep)
{
    // The forte's symbol in the palette.
    constexpr int16_t kForteGlyph = 8572;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScSymbol* picked = ScSymbolPalette::instance().getCurrentSymbol();
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    ScoreNotes melody;
    int32_t forteAt = 0, grid = 0;
    std::vector<AppStep> steps = opened(*application, parts, frame, {
        [&] {
            melody = scoreNotesOf(parts[0]);
            EXPECT_TRUE(frame->setToolByName("PRestTool"));
            EXPECT_EQ(frame->currentTool(), ScoreEditTools::kRest);
            // Over the melody's third note, with the option key held.
            const UPoint at = stepsOverHeadOnDesktop(frame, shownNoteOf(frame, parts[0], 960), 4);
            host.keyDown(ui::kKeyOption).click(raster::pt(at.x, at.y)).keyUp(ui::kKeyOption).hold(400);
            return true;
        },
        [&] {
            if (!settled(frame) || scoreNotesOf(parts[0]).size() != melody.size() + 1)
                return false;
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kInsertNote);
            const ScoreNotes now = scoreNotesOf(parts[0]);
            const auto added = std::find_if(now.begin(), now.end(), [&](const auto& n) {
                return std::find(melody.begin(), melody.end(), n) == melody.end();
            });
            EXPECT_NE(added, now.end());
            if (added != now.end()) {
                EXPECT_EQ(std::get<0>(*added), 960) << "on the grid under the click";
            }
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            return settled(frame) && scoreNotesOf(parts[0]) == melody;
        },
        // A forte under the third note: picked in the palette, which takes the symbol tool.
        pickedByClicks(host, kDynamicsPalette, "ScGrafic", kForteGlyph,
                       [&] {
                           const UPoint at = stepsOverHeadOnDesktop(frame, shownNoteOf(frame, parts[0], 960), -8);
                           host.click(raster::pt(at.x, at.y)).hold(300);
                           return true;
                       }),
        [&] {
            if (!settled(frame) || freeMarks(frame).size() != 1)
                return false;
            forteAt = freeMarks(frame).front()->getEventRef()->getStartTicks();
            chooseTool(frame, "GSelectTool");
            frame->getScore()->deselectAll(false);
            // From left of the third note and above it to past the forte's right and below it.
            UScoreView* view = frame->getView();
            const URect head = UScoreView::noteRect(shownNoteOf(frame, parts[0], 960));
            const URect mark = UScoreView::noteRect(freeMarks(frame).front());
            UPoint from(std::min(head.left, mark.left) - 4, head.top - 2);
            UPoint to(std::max(head.right, mark.right) + 2, mark.bottom + 2);
            EXPECT_EQ(view->noteAt(from), nullptr);
            view->localToGlobal(from);
            view->localToGlobal(to);
            host.drag(raster::pt(from.x, from.y), raster::pt(to.x, to.y), 4, 300).hold(300);
            return true;
        },
        [&] {
            if (!settled(frame) || freeMarks(frame).empty() || !freeMarks(frame).front()->isSelected())
                return false;
            EXPECT_TRUE(shownNoteOf(frame, parts[0], 960)->isSelected());
            EXPECT_FALSE(shownNoteOf(frame, parts[0], 480)->isSelected());
            EXPECT_FALSE(GCommandManager::instance().assignKey("Nudge", "Right",
                                                               UKeyCode(0, UKeyCode::kRight, kNudgeKeys)));
            grid = ScoreFrame::getQuantizeTicks();
            host.key(ui::kKeyRight, kNudgeKeys).hold(300);
            return true;
        },
        [&] {
            if (!settled(frame) || freeMarks(frame).empty() ||
                freeMarks(frame).front()->getEventRef()->getStartTicks() != forteAt + grid)
                return false;
            EXPECT_EQ(lastStep(frame), "Nudge");
            EXPECT_NE(std::find(scoreNotesOf(parts[0]).begin(), scoreNotesOf(parts[0]).end(),
                                std::make_tuple(960 + grid, 480, std::get<2>(melody[2]))),
                      scoreNotesOf(parts[0]).end());
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!settled(frame) || freeMarks(frame).empty() ||
                freeMarks(frame).front()->getEventRef()->getStartTicks() != forteAt)
                return false;
            EXPECT_EQ(scoreNotesOf(parts[0]), melody) << "one step took both back";
            return true;
        },
    });
    runSteps(*application, steps);
    ScSymbolPalette::instance().setCurrentSymbol(picked);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The transport located into a later line brings that line to the top of the view and makes
// it the current line; with the autoscroll off the view stays.
TEST_F(ScoreEditActionsInTheProgram, ALocateBringsItsLineIntoViewWhileTheAutoscrollIsOn)
{
    PApplication* application = startOnTheDemo(&importLongThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    URect before;
    int32_t target = 0;
    // The transport located there, and its shown position told to the window as the
    // transport device tells its listeners on its idle pass (the device starts once a
    // process, so a later application of the test program has none).
    const auto locate = [&](int32_t ticks) {
        const TTime at(gSecondsDomain, frame->currentRoot()->getTempoMap()->ticksToSeconds(double(ticks)));
        TGTransport::instance().locate(at);
        TGTransport::instance().processCommands();
        FMessage shown("Locate");
        shown.setObject("Time", new TTime(at), 1);
        EXPECT_TRUE(frame->handleMessage(&shown));
    };
    const auto lineInView = [&](int32_t ticks) {
        Voice* staff = frame->getScore()->currentStaff;
        URect visible;
        if (!staff || staff->time > ticks || staff->end <= ticks || !frame->getView()->getVisibleRect(visible))
            return false;
        int32_t bottom = 0;
        const int32_t top = staff->staffToDeviceY(staff->staffTop(bottom));
        return top >= visible.top && staff->staffToDeviceY(bottom) <= visible.bottom;
    };
    std::vector<AppStep> steps = opened(*application, parts, frame, {
        [&] {
            UScoreView* view = frame->getView();
            ScStatusValues* status = view->getStatusValues();
            EXPECT_TRUE(view->getVisibleRect(before));
            // The first bar of the score's last line.
            Voice* last = frame->getScore()->firstStaff;
            for (Voice* s = last; s; s = s->nextStaff)
                if (s->time > last->time)
                    last = s;
            target = last->time;
            int32_t bottom = 0;
            EXPECT_GT(last->staffToDeviceY(last->staffTop(bottom)), before.bottom) << "out of view at first";
            // Autoscroll off: the locate leaves the view.
            status->getAutoscrollValue()->setValue(0);
            locate(target);
            return true;
        },
        [&] {
            URect now;
            if (!scriptPlayed(host) || !frame->getView()->getVisibleRect(now))
                return false;
            EXPECT_EQ(now.top, before.top);
            EXPECT_FALSE(lineInView(target));
            frame->getView()->getStatusValues()->getAutoscrollValue()->setValue(1);
            locate(target + 1);
            return true;
        },
        [&] { return scriptPlayed(host) && lineInView(target + 1); },
        [&] {
            // Back at the start: the first line again.
            locate(0);
            return true;
        },
        [&] { return scriptPlayed(host) && lineInView(0); },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Transport > Locate Selection with a note clicked in the score locates the transport to the
// note's start (the melody's third note, after the song position); with no note chosen the item
// is the project window's, which locates to its chosen parts' start.
TEST_F(ScoreEditActionsInTheProgram, LocateSelectionMovesTheTransportToTheClickedNotesStart)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    double expected = -1.0, located = -1.0;
    std::vector<AppStep> steps = opened(*application, parts, frame, {
        [&] {
            if (!settled(frame))
                return false;
            const ScoreNotes notes = scoreNotesOf(parts.front());
            EXPECT_GE(notes.size(), 3u);
            if (notes.size() < 3)
                return true;
            const int32_t start = std::get<0>(notes[2]);
            Note* note = shownNoteOf(frame, parts.front(), start);
            EXPECT_NE(note, nullptr);
            if (!note)
                return true;
            expected = frame->currentRoot()->getTempoMap()->ticksToSeconds(double(start));
            EXPECT_GT(expected, TGTransport::instance().getPositionSeconds());
            const UPoint head = noteHeadOnDesktop(frame, note);
            host.click(raster::pt(head.x, head.y)).hold(400);
            return true;
        },
        [&] { return settled(frame) && clickMenuItem(host, {"Transport", "Locate Selection"}); },
        // The transport locates on its own thread: the step waits for the position.
        [&] {
            located = TGTransport::instance().getPositionSeconds();
            return scriptPlayed(host) && std::abs(located - expected) <= 1e-6;
        },
    });
    runSteps(*application, steps);
    application->release();
    EXPECT_NEAR(located, expected, 1e-6);
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
