// Dragging in the score window as a user sees it: the dragged note's inverted copy follows the
// mouse while the position and pitch displays tell where it would go and each new pitch
// sounds, the view scrolls when the mouse leaves it, a held note tool follows the mouse until
// it is let go, and the spacer tool's drag of a note moves no event.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "editors/midi/PMidiEditInput.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/tests/AppMenuScenes.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreDragTracking.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScMarkRecords.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// What a track sends to its output: the status and key of every note.
class TrackOutput : public PMidiInputHandler {
public:
    TrackOutput() : port(new PMidiInput(nullptr, "Heard", this)) {}
    TrackOutput(const TrackOutput&) = delete;
    ~TrackOutput() override
    {
        port->disconnectAll();
        port->release();
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        if ((event->getRawStatus() & 0xF0) == 0x90 && event->getData2() > 0)
            keys.push_back(event->getData1());
    }
    PMidiInput* port;
    std::vector<int32_t> keys;
};

raster::Point pt(const UPoint& p) { return raster::pt(p.x, p.y); }

class ScoreDragInTheProgram : public AppTest {
protected:
    static constexpr uint8_t kToolKeys = ui::kShift | ui::kOption | ui::kCommand;
    void SetUp() override { setFeedback(true); }
    void TearDown() override
    {
        host.server().setButtonReadHook(nullptr);
        setFeedback(false);
    }
    // The window's "Feedback" switch, as the status set keeps it.
    static void setFeedback(bool on)
    {
        ScStatusSet& status = ScStatusSet::global();
        status.layer = int8_t(on ? (status.layer | ScoreFrame::kFeedbackLayerBit)
                                 : (status.layer & ~ScoreFrame::kFeedbackLayerBit));
    }
    // The tools by keys of their own: Shift+Option+Command and a letter.
    void assignToolKeys()
    {
        GCommandManager& commands = GCommandManager::instance();
        for (auto [tool, letter] :
             {std::pair{"GSelectTool", 's'}, std::pair{"PNoteTool", 'n'}, std::pair{"PSpacerTool", 'p'},
              std::pair{"ScZoomTool", 'o'}, std::pair{"GLineTool", 'l'}})
            EXPECT_FALSE(commands.assignKey("Tool", tool, UKeyCode(letter, 0, kToolKeys))) << tool;
    }
    std::vector<AppStep> afterOpening(PApplication& application, std::vector<AppStep> then)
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
                status = windows.front().unit->getStatusValues();
                if (!frame->getScore() || !shownNoteOf(frame, parts.front(), 0))
                    return false;
                assignToolKeys();
                return true;
            },
        };
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
    // The desktop's colour at a point.
    // The desktop's colours over a rectangle, row by row.
    std::vector<uint32_t> colours(const URect& r)
    {
        const raster::PixelMap& desktop = host.server().composite();
        std::vector<uint32_t> out;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                out.push_back(desktop.color(x, y).packed());
        return out;
    }
    std::string lastStep() const
    {
        GActionProcessorBase* history = frame->currentRoot()->getActionProcessor();
        GAction* action = history ? history->getUndoAction() : nullptr;
        return action && action->getDescription().text() ? action->getDescription().text() : "";
    }

    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    ScStatusValues* status = nullptr;
};

// The melody's first C held and taken up two steps and a beat on: while the button is down
// its copy stands inverted there (the pixel under the copy's head is the inverse of what was
// there), the pitch display says E and the position display the beat's tick, and the E
// sounded on the melody's output; the drop moves it there, Ctrl+Z takes it back. Then the
// same note held below the view's bottom edge scrolls the view, and the drop lands on a line
// of staves the scrolling brought in.
TEST_F(ScoreDragInTheProgram, ADraggedNoteShowsItsInvertedCopyWherePitchAndPositionSayAndSoundsTheNewPitch)
{
    PApplication* application = startOnTheDemo(&importLongThreeTrackFile);
    ASSERT_NE(application, nullptr);
    TrackOutput heard;
    ScoreNotes melody;
    UPoint from, to;
    URect head;
    std::vector<uint32_t> before;
    std::optional<std::vector<uint32_t>> during;
    int32_t pitchDuring = -1;
    double positionDuring = -1.0;
    int32_t beat = 0;
    int32_t scrollBefore = 0;
    int32_t edgeTick = 0;
    std::vector<ScoreNotes> everyNote;
    std::vector<AppStep> steps = afterOpening(*application, {
        [&] {
            melody = scoreNotesOf(parts[0]);
            EXPECT_EQ(std::get<2>(melody.front()), 72);
            Note* first = shownNoteOf(frame, parts[0], 0);
            Note* second = melody.size() > 1 ? shownNoteOf(frame, parts[0], std::get<0>(melody[1])) : nullptr;
            EXPECT_NE(second, nullptr);
            if (!first || !second)
                return true;
            beat = std::get<0>(melody[1]);
            EXPECT_GT(beat, 0);
            if (MMidiTrack* track = midiTrackOf(static_cast<MEditContext*>(first->getEventRef()->getContext())))
                heard.port->connect(track->getOutputPort());
            from = noteHeadOnDesktop(frame, first);
            to = stepsOverHeadOnDesktop(frame, first, 2);
            to.x = noteHeadOnDesktop(frame, second).x;
            // Where the copy's head will stand: the head's box moved by the way the mouse goes.
            head = UScoreView::noteRect(first);
            UPoint corner(head.left, head.top);
            frame->getView()->localToGlobal(corner);
            head.offset(corner.x - head.left + to.x - from.x, corner.y - head.top + to.y - from.y);
            before = colours(head);
            // While the button is held at the end of the way: what the window shows.
            // While the button is held at the end of the way, once the window has followed the
            // mouse there (the displays tell): what the window shows.
            const double beatSeconds = frame->timeOfTick(beat).convertInto(gSecondsDomain);
            host.server().setButtonReadHook([&, beatSeconds] {
                if (during || status->getPitchValue()->getValue() != 76 ||
                    status->getPositionValue()->getTime().convertInto(gSecondsDomain) != beatSeconds)
                    return;
                during = colours(head);
                pitchDuring = status->getPitchValue()->getValue();
                positionDuring = status->getPositionValue()->getTime().convertInto(gSecondsDomain);
            });
            host.press(pt(from)).hold(100).moveTo(pt(UPoint(from.x, (from.y + to.y) / 2))).hold(100);
            host.moveTo(pt(to)).hold(400).release().hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || scoreNotesOf(parts[0]) == melody)
                return false;
            host.server().setButtonReadHook(nullptr);
            EXPECT_TRUE(during.has_value()) << "the button was read with the mouse at the end of the way";
            if (!during)
                return true;
            // The copy is xor-ed over the window: where it is black the pixel is inverted, where
            // its edges are grey the change is grey too; its head inverts a good part of its box.
            int32_t inverted = 0;
            for (size_t i = 0; i < before.size() && i < during->size(); ++i) {
                const uint32_t change = (*during)[i] ^ before[i];
                EXPECT_TRUE((change & 0xFF) == ((change >> 8) & 0xFF) && (change & 0xFF) == (change >> 16))
                    << "pixel " << i << ": " << std::hex << before[i] << " became " << (*during)[i];
                inverted += change == 0xFFFFFFu ? 1 : 0;
            }
            EXPECT_GE(inverted, int32_t(before.size()) / 4) << "the copy's head stands there";
            EXPECT_EQ(pitchDuring, 76);
            EXPECT_DOUBLE_EQ(positionDuring, frame->timeOfTick(beat).convertInto(gSecondsDomain))
                << "the position display shows the beat the copy stands on";
            EXPECT_NE(std::find(heard.keys.begin(), heard.keys.end(), 76), heard.keys.end()) << "the E sounded";
            EXPECT_EQ(heard.keys.back(), 76) << "the last pitch sounded is where the note went";
            ScoreNotes moved = scoreNotesOf(parts[0]);
            EXPECT_NE(std::find(moved.begin(), moved.end(), std::tuple{beat, std::get<1>(melody.front()), 76}),
                      moved.end());
            EXPECT_EQ(lastStep(), ScoreEditTools::kMoveEvent);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || scoreNotesOf(parts[0]) != melody)
                return false;
            URect visible;
            frame->getView()->getVisibleRect(visible);
            scrollBefore = visible.top;
            // The line of staves lowest in the window starts at this tick.
            Voice* lowest = frame->getScore()->staffAtY(visible.bottom - 1);
            EXPECT_NE(lowest, nullptr);
            edgeTick = lowest ? lowest->time : 0;
            everyNote = {scoreNotesOf(parts[0]), scoreNotesOf(parts[1]), scoreNotesOf(parts[2])};
            UPoint edge(0, visible.bottom + 12);
            frame->getView()->localToGlobal(edge);
            from = noteHeadOnDesktop(frame, shownNoteOf(frame, parts[0], 0));
            host.press(pt(from)).hold(100).moveTo(pt(UPoint(from.x, edge.y))).hold(600);
            host.moveTo(pt(UPoint(from.x, edge.y - 40))).hold(200).release().hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || scoreNotesOf(parts[0]) == melody)
                return false;
            URect visible;
            frame->getView()->getVisibleRect(visible);
            EXPECT_GT(visible.top, scrollBefore) << "the view scrolled while the mouse was past its edge";
            // The note went to a line of staves the window did not show before the drag.
            std::vector<int32_t> added;
            for (size_t i = 0; i < 3; ++i)
                for (const auto& note : scoreNotesOf(parts[i]))
                    if (std::find(everyNote[i].begin(), everyNote[i].end(), note) == everyNote[i].end())
                        added.push_back(std::get<0>(note));
            EXPECT_EQ(added.size(), 1u);
            if (!added.empty()) {
                EXPECT_GT(added.front(), edgeTick) << "the drop lies in what the scrolling brought in";
            }
            EXPECT_EQ(lastStep(), ScoreEditTools::kMoveEvent);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] { return scriptPlayed(host) && scoreNotesOf(parts[0]) == melody; },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The note tool held on the melody's staff and moved two beats on before it is let go: while
// it is held the position display follows the mouse, and the note goes in where the button
// came up, not where it went down. With the spacer tool a note dragged sideways keeps its
// event where it was.
TEST_F(ScoreDragInTheProgram, AHeldNoteToolPlacesTheNoteWhereItIsLetGoAndTheSpacerToolMovesNoEvent)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreNotes melody;
    UPoint pressAt, releaseAt;
    int32_t pressTick = 0, releaseTick = 0;
    std::vector<double> shown;
    std::vector<AppStep> steps = afterOpening(*application, {
        [&] {
            host.key(keyOf('n'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kNote)
                return false;
            melody = scoreNotesOf(parts[0]);
            Note* first = shownNoteOf(frame, parts[0], 0);
            Note* third = melody.size() > 2 ? shownNoteOf(frame, parts[0], std::get<0>(melody[2])) : nullptr;
            EXPECT_NE(third, nullptr);
            if (!first || !third)
                return true;
            // Over the first note's column, and over the third's, four steps above the heads.
            pressAt = stepsOverHeadOnDesktop(frame, first, 4);
            releaseAt = stepsOverHeadOnDesktop(frame, third, 4);
            Voice* staff = nullptr;
            UPoint local = pressAt;
            frame->getView()->globalToLocal(local);
            pressTick = frame->getScore()->snapTick(frame->tickAtPoint(local, staff));
            local = releaseAt;
            frame->getView()->globalToLocal(local);
            releaseTick = frame->getScore()->snapTick(frame->tickAtPoint(local, staff));
            EXPECT_NE(pressTick, releaseTick);
            host.server().setButtonReadHook([&] {
                const double at = status->getPositionValue()->getTime().convertInto(gSecondsDomain);
                if (shown.empty() || shown.back() != at)
                    shown.push_back(at);
            });
            host.press(pt(pressAt)).hold(400).moveTo(pt(releaseAt)).hold(300).release().hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || scoreNotesOf(parts[0]).size() == melody.size())
                return false;
            host.server().setButtonReadHook(nullptr);
            const ScoreNotes after = scoreNotesOf(parts[0]);
            std::vector<int32_t> added;
            for (const auto& note : after)
                if (std::find(melody.begin(), melody.end(), note) == melody.end())
                    added.push_back(std::get<0>(note));
            EXPECT_EQ(added, std::vector<int32_t>{releaseTick}) << "one note, where the button came up";
            const double pressSeconds = frame->timeOfTick(pressTick).convertInto(gSecondsDomain);
            const double releaseSeconds = frame->timeOfTick(releaseTick).convertInto(gSecondsDomain);
            EXPECT_NE(std::find(shown.begin(), shown.end(), pressSeconds), shown.end()) << "the press's tick shown";
            EXPECT_NE(std::find(shown.begin(), shown.end(), releaseSeconds), shown.end()) << "the release's tick shown";
            EXPECT_STREQ(lastStep().c_str(), ScoreEditTools::kInsertNote);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || scoreNotesOf(parts[0]) != melody)
                return false;
            host.key(keyOf('p'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSpacer)
                return false;
            Note* first = shownNoteOf(frame, parts[0], 0);
            Note* third = shownNoteOf(frame, parts[0], std::get<0>(melody[2]));
            const UPoint at = noteHeadOnDesktop(frame, first);
            const UPoint away(noteHeadOnDesktop(frame, third).x, at.y - 20);
            host.press(pt(at)).hold(100).moveTo(pt(away)).hold(200).release().hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            EXPECT_EQ(scoreNotesOf(parts[0]), melody) << "a spacing drag moves no event in time or pitch";
            EXPECT_STRNE(lastStep().c_str(), ScoreEditTools::kMoveEvent);
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// On the page the spacer tool's drag of a note moves the note's chord: one spacer event at the
// chord's tick holds the offset (the chord kind, no target event), the score made anew shows
// the chord that far right with its note events where they were, and undo takes the event
// out and the chord back.
TEST_F(ScoreDragInTheProgram, TheSpacerToolOnThePageMovesTheNotesChordThroughASpacerEvent)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreNotes melody;
    ScoreFrame* editFrame = nullptr;
    int32_t tick = 0;
    float chordX = 0.0f;
    int32_t undoSteps = 0;
    const auto spacerEvents = [&] {
        std::vector<const ScSpacerData*> found;
        MDataNode* node = parts[0]->getNode();
        for (int32_t i = 0; node && i < node->getEventCount(); ++i)
            if (auto* event = dynamic_cast<MScoreEvent*>(node->getEvent(i)); event && event->getKind() == MScoreEvent::kLayout)
                found.push_back(dynamic_cast<const ScSpacerData*>(getScoreAttributes(event, ScSpacerData::kKind)));
        return found;
    };
    const auto shownChordX = [&]() -> std::optional<float> {
        Note* note = shownNoteOf(frame, parts[0], tick);
        Chord* chord = note ? note->getChord() : nullptr;
        return chord ? std::optional<float>(chord->x) : std::nullopt;
    };
    std::vector<AppStep> steps = afterOpening(*application, {
        [&] {
            editFrame = frame;
            melody = scoreNotesOf(parts[0]);
            return host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"});
        },
        [&] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!scriptPlayed(host) || windows.empty())
                return false;
            frame = windows.front().unit->getScoreView()->getScoreFrame();
            if (frame == editFrame || !frame->getScore() || !frame->getScore()->pageMode())
                return false;
            host.key(keyOf('p'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSpacer)
                return false;
            EXPECT_GT(melody.size(), 2u);
            tick = std::get<0>(melody.at(1));
            Note* second = shownNoteOf(frame, parts[0], tick);
            const std::optional<float> x = shownChordX();
            EXPECT_TRUE(second && x);
            if (!second || !x)
                return true;
            chordX = *x;
            undoSteps = frame->currentRoot()->getActionProcessor()->countUndoActions();
            const UPoint at = noteHeadOnDesktop(frame, second);
            host.press(pt(at)).hold(100).moveTo(raster::pt(at.x + 12, at.y)).hold(200).release().hold(300);
            return true;
        },
        [&] {
            const std::optional<float> x = shownChordX();
            if (!scriptPlayed(host) || spacerEvents().empty() || !x || *x == chordX)
                return false;
            const std::vector<const ScSpacerData*> spacers = spacerEvents();
            EXPECT_EQ(spacers.size(), 1u);
            const ScSpacerData* record = spacers.front();
            EXPECT_NE(record, nullptr);
            if (record) {
                EXPECT_GT(record->values[0], 0) << "to the right";
                EXPECT_EQ(record->values[1], 0) << "a note's drag keeps its height";
                EXPECT_EQ(record->values[2], kElChord);
                EXPECT_EQ(record->getShared(), nullptr);
                EXPECT_FLOAT_EQ(*x, chordX + float(record->values[0])) << "the chord stands where it was dragged";
            }
            EXPECT_EQ(scoreNotesOf(parts[0]), melody) << "no note event moves";
            EXPECT_EQ(frame->currentRoot()->getActionProcessor()->countUndoActions(), undoSteps + 1) << "one step";
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            const std::optional<float> x = shownChordX();
            if (!scriptPlayed(host) || !spacerEvents().empty() || !x)
                return false;
            EXPECT_FLOAT_EQ(*x, chordX) << "undone, the chord goes back";
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The score's Ruler and Show items, chosen by clicks in page mode: the Ruler item of the unit
// the status set holds is checked, and only it; a unit rebuilds the page, Off keeps it. Show
// > Layout Tool puts the label of a spacer the spacer tool left on its staff and checks the
// item; chosen again, the label goes and the item is unchecked; a third time, the label is
// back as it was.
TEST_F(ScoreDragInTheProgram, TheRulerAndShowItemsCheckWhatTheyChoseAndLayoutToolShowsTheSpacersLabel)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* editFrame = nullptr;
    UScoreView* pageView = nullptr;
    UWindow* window = nullptr;
    raster::PixelMap labelled, after, again;
    const std::vector<std::pair<const char*, int16_t>> units = {{"Off", 6}, {"Points", 4}, {"Inches", 0}, {"Centimeters", 1}};
    // What the Ruler items check: the titles of the checked ones.
    const auto rulerMarks = [&] {
        std::vector<std::string> checked;
        for (const auto& [title, unit] : units)
            if (UMenuItem* item = findMenuItem({"MIDI", "Scores", "Ruler", title}); item && item->isChecked())
                checked.emplace_back(title);
        return checked;
    };
    const auto layoutToolChecked = [] {
        UMenuItem* item = findMenuItem({"MIDI", "Scores", "Show", "Layout Tool"});
        return item && item->isChecked();
    };
    const auto spacers = [&] {
        int count = 0;
        MDataNode* node = parts[0]->getNode();
        for (int32_t i = 0; node && i < node->getEventCount(); ++i)
            if (auto* event = dynamic_cast<MScoreEvent*>(node->getEvent(i)); event && event->getKind() == MScoreEvent::kLayout)
                ++count;
        return count;
    };
    const auto picture = [&] {
        const URect shown = window->getFrame();
        return cropped(host.server().composite(), shown);
    };
    // The pointer off the score while it is looked at.
    const auto rest = [&] {
        host.moveTo(raster::pt(2, 2)).hold(300);
        return true;
    };
    const auto same = [](const raster::PixelMap& a, const raster::PixelMap& b) {
        if (a.width() != b.width() || a.height() != b.height())
            return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.color(x, y).packed() != b.color(x, y).packed())
                    return false;
        return true;
    };
    const auto frameOfPage = [&]() -> ScoreFrame* {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        ScoreFrame* shown = windows.empty() ? nullptr : windows.front().unit->getScoreView()->getScoreFrame();
        return shown && shown->getScore() && shown->getScore()->pageMode() ? shown : nullptr;
    };
    std::vector<AppStep> steps = afterOpening(*application, {
        [&] {
            editFrame = frame;
            window = openScoreWindows().front().window;
            return clickMenuItem(host, {"MIDI", "Scores", "Page Mode"});
        },
        [&] {
            ScoreFrame* page = frameOfPage();
            if (!scriptPlayed(host) || !page || page == editFrame)
                return false;
            frame = page;
            pageView = openScoreWindows().front().unit->getScoreView();
            // The unit the status set holds is the one checked item.
            for (const auto& [title, unit] : units)
                if (ScStatusSet::global().ruler == unit) {
                    EXPECT_EQ(rulerMarks(), std::vector<std::string>{title});
                }
            return clickMenuItem(host, {"MIDI", "Scores", "Ruler", "Inches"});
        },
        [&] {
            if (!scriptPlayed(host) || ScStatusSet::global().ruler != 0)
                return false;
            EXPECT_EQ(rulerMarks(), std::vector<std::string>{"Inches"});
            EXPECT_NE(openScoreWindows().front().unit->getScoreView(), pageView) << "a unit makes the page anew";
            pageView = openScoreWindows().front().unit->getScoreView();
            return clickMenuItem(host, {"MIDI", "Scores", "Ruler", "Off"});
        },
        [&] {
            if (!scriptPlayed(host) || ScStatusSet::global().ruler != 6)
                return false;
            EXPECT_EQ(rulerMarks(), std::vector<std::string>{"Off"});
            EXPECT_EQ(openScoreWindows().front().unit->getScoreView(), pageView) << "Off keeps the page";
            return clickMenuItem(host, {"MIDI", "Scores", "Ruler", "Points"});
        },
        [&] {
            ScoreFrame* page = frameOfPage();
            if (!scriptPlayed(host) || ScStatusSet::global().ruler != 4 || !page)
                return false;
            EXPECT_EQ(rulerMarks(), std::vector<std::string>{"Points"});
            frame = page;
            EXPECT_FALSE(layoutToolChecked());
            host.key(keyOf('p'), kToolKeys).hold(100);
            return true;
        },
        // The spacer tool's drag of the melody's second note leaves a spacer event.
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSpacer)
                return false;
            const ScoreNotes melody = scoreNotesOf(parts[0]);
            Note* second = melody.size() > 1 ? shownNoteOf(frame, parts[0], std::get<0>(melody.at(1))) : nullptr;
            EXPECT_NE(second, nullptr);
            if (!second)
                return true;
            const UPoint at = noteHeadOnDesktop(frame, second);
            host.press(pt(at)).hold(100).moveTo(raster::pt(at.x + 12, at.y)).hold(200).release().hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || spacers() != 1 || !window->getInvalidArea().isEmpty())
                return false;
            // The arrow again, so that the pointer's tool shows as it did.
            host.key(keyOf('s'), kToolKeys).hold(300);
            return true;
        },
        [&] { return scriptPlayed(host) && rest(); },
        [&] {
            if (!scriptPlayed(host) || !window->getInvalidArea().isEmpty())
                return false;
            return clickMenuItem(host, {"MIDI", "Scores", "Show", "Layout Tool"});
        },
        [&] { return scriptPlayed(host) && layoutToolChecked() && rest(); },
        [&] {
            if (!scriptPlayed(host) || !window->getInvalidArea().isEmpty())
                return false;
            labelled = picture();
            return clickMenuItem(host, {"MIDI", "Scores", "Show", "Layout Tool"});
        },
        [&] { return scriptPlayed(host) && !layoutToolChecked() && rest(); },
        [&] {
            if (!scriptPlayed(host) || !window->getInvalidArea().isEmpty())
                return false;
            after = picture();
            return clickMenuItem(host, {"MIDI", "Scores", "Show", "Layout Tool"});
        },
        [&] { return scriptPlayed(host) && layoutToolChecked() && rest(); },
        [&] {
            if (!scriptPlayed(host) || !window->getInvalidArea().isEmpty())
                return false;
            again = picture();
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    ASSERT_GT(labelled.width(), 1);
    EXPECT_FALSE(same(after, labelled)) << "Show > Layout Tool took nothing off the page";
    EXPECT_TRUE(same(again, labelled)) << "Show > Layout Tool a third time did not show the label as the first";
    expectGolden(labelled, LUMETRA_APP_TEST_DATA, "score-page-layout-tool-label");
    expectGolden(after, LUMETRA_APP_TEST_DATA, "score-page-layout-tool-hidden");
}

// The speaker tool (no button and no key command: chosen by its class name) clicked on the
// melody's second note sounds it with the feedback switch off and leaves the first note
// selected; the zoom and line tools, chosen by their keys, clicked on it sound nothing, select
// nothing and change nothing, and a click beside the notes clears the selection.
TEST_F(ScoreDragInTheProgram, TheSpeakerToolPlaysTheClickedNoteAndTheZoomAndLineToolsLeaveTheScoreAsItIs)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    TrackOutput heard;
    ScoreNotes melody;
    Note* first = nullptr;
    Note* second = nullptr;
    int32_t steps = 0;
    std::string stepBefore;
    const auto clickSecond = [&] { host.click(pt(noteHeadOnDesktop(frame, second))).hold(300); };
    const auto unchanged = [&] {
        EXPECT_TRUE(first->isSelected()) << "the selection stays";
        EXPECT_FALSE(second->isSelected());
        EXPECT_EQ(scoreNotesOf(parts[0]), melody);
        EXPECT_EQ(frame->currentRoot()->getActionProcessor()->countUndoActions(), steps);
    };
    std::vector<AppStep> script = afterOpening(*application, {
        [&] {
            setFeedback(false);
            melody = scoreNotesOf(parts[0]);
            first = shownNoteOf(frame, parts[0], 0);
            second = melody.size() > 1 ? shownNoteOf(frame, parts[0], std::get<0>(melody[1])) : nullptr;
            EXPECT_NE(second, nullptr);
            if (!first || !second)
                return true;
            if (MMidiTrack* track = midiTrackOf(static_cast<MEditContext*>(first->getEventRef()->getContext())))
                heard.port->connect(track->getOutputPort());
            host.click(pt(noteHeadOnDesktop(frame, first))).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !first->isSelected())
                return false;
            steps = frame->currentRoot()->getActionProcessor()->countUndoActions();
            EXPECT_TRUE(heard.keys.empty()) << "the arrow's click sounds nothing with the feedback off";
            EXPECT_TRUE(frame->setToolByName("PSpeakerTool"));
            clickSecond();
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || heard.keys.empty())
                return false;
            EXPECT_EQ(heard.keys, std::vector<int32_t>{std::get<2>(melody[1])}) << "the second note sounded";
            unchanged();
            heard.keys.clear();
            host.key(keyOf('o'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kZoom)
                return false;
            clickSecond();
            return true;
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            unchanged();
            host.key(keyOf('l'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kLine)
                return false;
            clickSecond();
            return true;
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            unchanged();
            EXPECT_TRUE(heard.keys.empty()) << "neither the zoom nor the line tool sounds a note";
            // Beside the notes: over the melody's staff, where nothing stands.
            host.click(pt(stepsOverHeadOnDesktop(frame, second, 8))).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || first->isSelected())
                return false;
            EXPECT_EQ(scoreNotesOf(parts[0]), melody);
            return true;
        },
    });
    runSteps(*application, script);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::testing
