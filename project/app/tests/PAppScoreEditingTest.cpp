// Editing in the score window as a user does it: a drag moves a note, the eraser deletes one,
// the note tool inserts one, Edit > Delete removes the selection, Edit > Select All and
// Move to Cursor, each one undo step that Ctrl+Z takes back.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreLinesScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/data/ScSymbolPalette.h"
#include "score/data/ScTextAttrib.h"
#include "score/elements/ScTextEl.h"
#include "score/editor/ScoreSymbolPalettes.h"
#include "score/editor/ScToolbar.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "score/editor/ScoreNotePreview.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreToolCommands.h"
#include "score/editor/UScoreView.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffSettings.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/elements/Chord.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/elements/Note.h"
#include "score/data/ScNoteAttrib.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/TickMapping.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/windows/UWindow.h"
#include "midi/setup/PMidiValues.h"
#include "transport/values/TTimeValue.h"
#include "score/model/Voice.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/ScGrafic.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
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
            // Measured in the staff's own units, a sixth of a step below the line: a point belongs
            // to the step at or above it, so a staff placed off the pixel grid would otherwise
            // round the click to the step above.
            ScRect box;
            third->getBounds(box, 1);
            Voice* staff = third->getStaff();
            UPoint above(0, staff->staffToDeviceY((box.top + box.bottom) / 2 - 2 * staff->stepHeight +
                                                  staff->stepHeight / 6));
            frame->getView()->localToGlobal(above);
            // The mouse then leaves the score: the note tool's ghost goes with it.
            host.click(raster::pt(head.x, above.y)).hold(300).moveTo(raster::pt(800, 300)).hold(100);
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
            if (frame->rebuildPending() || frame->updatePending() || frame->notePreview())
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

// A point of the view over the staff's line `steps` above the note's head at the tick's x: a
// sixth of a step below the line (a point belongs to the step at or above it), so that a staff
// placed off the pixel grid does not round the point to the step above.
UPoint overStaffAt(ScoreFrame* frame, Note* note, int32_t tick, int32_t steps)
{
    Voice* staff = note->getStaff();
    ScRect box;
    note->getBounds(box, 1);
    const URect head = UScoreView::noteRect(note);
    const int32_t x = tick == note->time ? head.left + head.getWidth() / 2
                                         : staff->staffToDeviceX(mapTickToX(ScoreRef(frame->getScore()), tick, staff)) +
                                               head.getWidth() / 2;
    return UPoint(x, staff->staffToDeviceY((box.top + box.bottom) / 2 - steps * staff->stepHeight +
                                           staff->stepHeight / 6));
}

raster::Point onDesktop(ScoreFrame* frame, UPoint local)
{
    frame->getView()->localToGlobal(local);
    return raster::pt(local.x, local.y);
}

// With the note tool the ghost of the note a press would insert follows the mouse over the
// staves, at the snapped tick and the pitch under it (here with its name beside it), and the
// tool bar's pitch and position displays follow; the cursor hides meanwhile. Off the staves,
// and with another tool, it goes. A press held past a quarter second moves it along the
// pressed staff, and the release inserts the note where it stood.
TEST_F(ScoreEditingInTheProgram, TheNoteToolsGhostFollowsTheMouseAndAHeldPressInsertsWhereItStood)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreSetup::global().options |= ScoreNotePreview::kPitchNameOption;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    Notes melody;
    const raster::Point away = raster::pt(800, 300);
    // The melody's staff, and G5 (two steps over the third note, an E at 960) at 960 and 1200.
    const auto third = [&] { return shownNote(frame, parts[0], 960); };
    const auto ghostIs = [&](int32_t tick, int32_t pitch, const Voice* staff) {
        const ScoreNotePreview* ghost = frame->notePreview();
        return ghost && ghost->tick() == tick && ghost->pitch() == pitch && ghost->staff() == staff;
    };
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            melody = notesOf(parts[0]);
            assignToolKeys();
            host.key(keyOf('n'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kNote)
                return false;
            EXPECT_EQ(frame->notePreview(), nullptr) << "not before the mouse moves";
            host.moveTo(onDesktop(frame, overStaffAt(frame, third(), 960, 2))).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !frame->notePreview())
                return false;
            EXPECT_TRUE(ghostIs(960, 79, third()->getStaff()));
            EXPECT_FALSE(host.server().cursorShown());
            EXPECT_STREQ(frame->notePreview()->pitchName(), "G4"); // the program names 60 C3
            ScStatusValues* status = frame->getView()->getStatusValues();
            CmStr pitch;
            status->getPitchValue()->getString(pitch);
            EXPECT_STREQ(pitch.text(), "G4");
            EXPECT_NEAR(status->getPositionValue()->getTime().convertInto(gSecondsDomain),
                        frame->timeOfTick(960).convertInto(gSecondsDomain), 1e-9);
            UWindow* window = frame->getView()->getWindow();
            if (!window->getInvalidArea().isEmpty())
                return false;
            expectGolden(cropped(host.server().composite(), window->getFrame()), LUMETRA_APP_TEST_DATA,
                         "score-editor-note-ghost");
            // A pixel aside, the same tick and pitch: nothing is drawn again. The next sixteenth:
            // the old and the new place are.
            UPoint aside = overStaffAt(frame, third(), 960, 2);
            aside.x += 1;
            EXPECT_TRUE(ScoreEditTools::showInsertPosition(*frame, aside));
            EXPECT_TRUE(window->getInvalidArea().isEmpty());
            const URect before = frame->notePreview()->area();
            EXPECT_TRUE(ScoreEditTools::showInsertPosition(*frame, overStaffAt(frame, third(), 1080, 2)));
            EXPECT_TRUE(ghostIs(1080, 79, third()->getStaff()));
            URect expected = before;
            expected.join(frame->notePreview()->area());
            UPoint offset;
            frame->getView()->getWindowOffset(offset);
            expected.offset(offset);
            URect covered = window->getInvalidArea();
            covered.join(expected);
            EXPECT_EQ(covered, window->getInvalidArea()) << "the old and the new ghost's places are drawn again";
            EXPECT_FALSE(expected.isEmpty());
            // The bass's first note: the ghost goes to the bass staff at its tick.
            Note* bass = shownNote(frame, parts[2], 0);
            host.moveTo(onDesktop(frame, overStaffAt(frame, bass, 0, 0))).hold(100);
            return true;
        },
        [&] {
            Note* bass = shownNote(frame, parts[2], 0);
            if (!scriptPlayed(host) || !frame->notePreview() || frame->notePreview()->staff() != bass->getStaff())
                return false;
            EXPECT_EQ(frame->notePreview()->tick(), 0);
            host.moveTo(away).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->notePreview())
                return false;
            EXPECT_TRUE(host.server().cursorShown());
            EXPECT_FALSE(ScoreNotePreview::exists());
            host.moveTo(onDesktop(frame, overStaffAt(frame, third(), 960, 2))).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !ghostIs(960, 79, third()->getStaff()))
                return false;
            // Another tool takes the ghost away where the mouse stands.
            host.key(keyOf('s'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                return false;
            EXPECT_EQ(frame->notePreview(), nullptr);
            EXPECT_TRUE(host.server().cursorShown());
            host.key(keyOf('n'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kNote)
                return false;
            // Held, the ghost goes along the staff to 1200; the release inserts there.
            const raster::Point from = onDesktop(frame, overStaffAt(frame, third(), 960, 2));
            const raster::Point to = onDesktop(frame, overStaffAt(frame, third(), 1200, 2));
            host.moveTo(raster::pt(from.h + 1, from.v)).press(from).hold(400).moveTo(to).hold(200).release().hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[0]).size() == melody.size())
                return false;
            Notes inserted = melody;
            inserted.insert(inserted.begin() + 3, {1200, ScoreFrame::getQuantizeTicks(), 79});
            EXPECT_EQ(notesOf(parts[0]), inserted);
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kInsertNote);
            // The new note's score is made anew: the ghost stands again where the mouse is.
            if (frame->rebuildPending() || frame->updatePending())
                return false;
            EXPECT_TRUE(ghostIs(1200, 79, shownNote(frame, parts[0], 960)->getStaff()));
            host.moveTo(away).hold(100);
            return true;
        },
        [&] { return scriptPlayed(host) && !frame->notePreview(); },
    });
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~ScoreNotePreview::kPitchNameOption;
    EXPECT_TRUE(host.server().cursorShown());
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The Note_on and Note_off lines of a MIDI file as midicsv lists them.
std::multiset<std::string> noteLines(const std::filesystem::path& midi)
{
    std::multiset<std::string> lines;
    std::istringstream listing(commandOutput("/usr/bin/midicsv " + midi.string() + " 2>&1"));
    for (std::string line; std::getline(listing, line);)
        if (line.find(", Note_on_c, ") != std::string::npos || line.find(", Note_off_c, ") != std::string::npos)
            lines.insert(line);
    return lines;
}

std::vector<std::string> minus(const std::multiset<std::string>& a, const std::multiset<std::string>& b)
{
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// The saved project exported to a MIDI file; false when the command fails.
bool exportDemo(const std::filesystem::path& folder, const std::filesystem::path& midi)
{
    return runCommand(demoCliCommand(folder) + "export-midi " + (folder / "Demo" / "Demo.lpr").string() + " " +
                      midi.string() + " >/dev/null 2>&1") == 0;
}

// A user's session on the imported trio: the first melody note dragged two steps up, a bass
// note erased, a quarter put in with the note tool, two bass notes glued, "Flip Stems" on the
// new note's chord, taken back once and redone, and File > Save. The saved project exported
// and listed differs from the listing before in exactly those notes.
TEST_F(ScoreEditingInTheProgram, EditsOfEachToolAndFlipStemsUndoneAndRedoneAreSavedAndExportedAsTheChangedNotes)
{
    const std::filesystem::path folder = folders.root() / "demo";
    PApplication* application = startOnTheDemo([&](const std::filesystem::path& at, const std::string& project) {
        return importThreeTrackFile(at, project) && exportDemo(at, at / "before.mid");
    });
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    Notes melody, bass;
    const auto settled = [&] { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); };
    const auto click = [&](Note* note) {
        const UPoint at = headOnScreen(frame->getView(), note);
        host.click(raster::pt(at.x, at.y)).hold(300);
    };
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            melody = notesOf(parts[0]);
            bass = notesOf(parts[2]);
            assignToolKeys();
            EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "PGlueTool", UKeyCode('g', 0, kToolKeys)));
            Note* note = shownNote(frame, parts[0], 0);
            const UPoint from = headOnScreen(frame->getView(), note);
            const int32_t up = 2 * stepPixels(note);
            host.drag(raster::pt(from.x, from.y), raster::pt(from.x, from.y - up), 4, 200).hold(300);
            return true;
        },
        [&] {
            if (!settled() || notesOf(parts[0]) == melody)
                return false;
            std::get<2>(melody.front()) = 76;
            EXPECT_EQ(notesOf(parts[0]), melody);
            host.key(keyOf('e'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kErase)
                return false;
            click(shownNote(frame, parts[2], 3840));
            return true;
        },
        [&] {
            if (!settled() || notesOf(parts[2]) == bass)
                return false;
            bass.erase(bass.begin() + 3);
            EXPECT_EQ(notesOf(parts[2]), bass);
            // The quarter of the icon bar: the note tool, inserting quarters.
            ScToolbar* bar = openScoreWindows().front().unit->getToolbar();
            ScNoteValueButton* quarter = bar ? noteValueButton(*bar, 4) : nullptr;
            EXPECT_NE(quarter, nullptr);
            if (quarter)
                host.click(centreOf(*quarter)).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kNote)
                return false;
            // A G two steps over the third melody note's head.
            const UPoint above = stepsOverHeadOnDesktop(frame, shownNote(frame, parts[0], 960), 2);
            host.click(raster::pt(above.x, above.y)).hold(300);
            return true;
        },
        [&] {
            if (!settled() || notesOf(parts[0]).size() == melody.size())
                return false;
            EXPECT_EQ(ScoreEditTools::insertLength(*frame), 480) << "a quarter";
            melody.insert(melody.begin() + 3, {960, 480, 79});
            EXPECT_EQ(notesOf(parts[0]), melody);
            host.key(keyOf('g'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kGlue)
                return false;
            // The G at 960 and its repeat at the bar line become one note.
            click(shownNote(frame, parts[2], 960));
            return true;
        },
        [&] {
            if (!settled() || notesOf(parts[2]).size() == bass.size())
                return false;
            bass.erase(bass.begin() + 2);
            std::get<1>(bass[1]) = 2880;
            EXPECT_EQ(notesOf(parts[2]), bass);
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kGlueNote);
            host.key(keyOf('s'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                return false;
            click(shownNote(frame, parts[0], 960));
            return true;
        },
        [&] {
            if (!settled() || !shownNote(frame, parts[0], 960)->isSelected())
                return false;
            EXPECT_EQ(stemUpAt(frame, parts[0], 960), std::optional<bool>(false)) << "E and G over the middle line";
            return host.scriptMenuChoice({"MIDI", "Scores", "Flip Stems"});
        },
        [&] {
            if (!settled() || stemUpAt(frame, parts[0], 960) != std::optional<bool>(true))
                return false;
            EXPECT_EQ(lastStep(frame), "Flip Stems");
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!settled() || stemUpAt(frame, parts[0], 960) != std::optional<bool>(false))
                return false;
            EXPECT_EQ(notesOf(parts[0]), melody) << "the undo took the flip alone";
            EXPECT_EQ(notesOf(parts[2]), bass);
            host.key(keyOf('z'), ui::kCommand | ui::kShift).hold(300);
            return true;
        },
        [&] {
            if (!settled() || stemUpAt(frame, parts[0], 960) != std::optional<bool>(true))
                return false;
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            EXPECT_FALSE(windows.empty());
            if (!windows.empty())
                expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                             LUMETRA_APP_TEST_DATA, "score-editor-session-edited");
            return host.scriptMenuChoice({"File", "Save"});
        },
        [&] {
            PArrangement* document = activeProjectOf(*application);
            return scriptPlayed(host) && document && !document->needsSave();
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    ASSERT_TRUE(exportDemo(folder, folder / "after.mid"));
    const std::multiset<std::string> before = noteLines(folder / "before.mid");
    const std::multiset<std::string> after = noteLines(folder / "after.mid");
    ASSERT_FALSE(before.empty());
    // The line of a note's start or end at the tick: an end is a Note_off or a Note_on of
    // velocity 0, as the exporter writes it.
    const auto line = [](bool start, int32_t tick, int32_t pitch, const std::multiset<std::string>& in) {
        for (const std::string& l : in) {
            std::istringstream fields(l);
            std::string track, at, kind, channel, note, velocity;
            for (std::string* field : {&track, &at, &kind, &channel, &note, &velocity}) {
                std::getline(fields, *field, ',');
                field->erase(0, field->find_first_not_of(' '));
            }
            const bool end = kind == "Note_off_c" || velocity == "0";
            if (at == std::to_string(tick) && note == std::to_string(pitch) && end != start)
                return l;
        }
        return std::string("(none: ") + (start ? "start " : "end ") + std::to_string(tick) + " " + std::to_string(pitch) + ")";
    };
    // Gone: the C moved away, the erased F, the end of the first glued G and its repeat's start.
    std::vector<std::string> removed = {line(true, 0, 72, before),     line(false, 480, 72, before),
                                        line(true, 3840, 41, before),  line(false, 5280, 41, before),
                                        line(false, 1920, 43, before), line(true, 1920, 43, before)};
    // New: the E the C became and the inserted G.
    std::vector<std::string> added = {line(true, 0, 76, after), line(false, 480, 76, after),
                                      line(true, 960, 79, after), line(false, 1440, 79, after)};
    std::sort(removed.begin(), removed.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(minus(before, after), removed);
    EXPECT_EQ(minus(after, before), added);
}

// The MIDI channel of the part's note that starts at the tick; -1 for none.
int32_t channelAt(ScoreFrame* frame, MMidiPartEvent* part, int32_t start)
{
    Note* note = shownNote(frame, part, start);
    auto* event = note && note->eventRef ? dynamic_cast<MMidiNote*>(note->eventRef->getEvent()) : nullptr;
    return event ? event->getChannel() : -1;
}

// Edit > Select > All selects every note of the window; Edit > Move To > Move to Cursor moves
// them so that the first starts at the transport's position (bar 3), the others keeping their
// distance. With the melody's staff in four voices, MIDI > Scores > "Move to Voice 2", "3" and
// "4" put the clicked note on each voice's channel in turn, Edit > Undo takes one back and
// "Move to Voice 1" puts it on the first.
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
            // The melody's staff in two voices on channels 1 and 2 (what its staff settings
            // would store), and its first note clicked: the only selected note.
            Polyphonic voices;
            for (auto& v : voices.voices)
                v = {};
            for (int8_t v = 0; v < 4; ++v)
                voices.voices[v].channel = v;
            voices.on = 1;
            MSetStaffParam* set = ScoreStaffAccess(frame->getScore()->context, 0).setPolyphonic(voices);
            EXPECT_NE(set, nullptr);
            if (set) {
                set->execute();
                set->release();
            }
            // A click above the staff takes the selection away, one on the note selects it.
            const UPoint off = stepsOverHeadOnDesktop(frame, shownNote(frame, parts[0], 3840), 10);
            const UPoint at = headOnScreen(frame->getView(), shownNote(frame, parts[0], 3840));
            host.click(raster::pt(off.x, off.y)).hold(300).click(raster::pt(at.x, at.y)).hold(300);
            return true;
        },
        [&] {
            Note* first = shownNote(frame, parts[0], 3840);
            if (!scriptPlayed(host) || !first || !first->isSelected() || shownNote(frame, parts[0], 4320)->isSelected())
                return false;
            return host.scriptMenuChoice({"MIDI", "Scores", "Move to Voice 2"});
        },
        [&] {
            if (!scriptPlayed(host) || channelAt(frame, parts[0], 3840) != 1)
                return false;
            EXPECT_EQ(channelAt(frame, parts[0], 4320), 0) << "not selected";
            EXPECT_EQ(lastStep(frame), ScoreVoiceCommands::kMoveToVoice);
            return host.scriptMenuChoice({"MIDI", "Scores", "Move to Voice 3"});
        },
        [&] {
            if (!scriptPlayed(host) || channelAt(frame, parts[0], 3840) != 2)
                return false;
            return host.scriptMenuChoice({"MIDI", "Scores", "Move to Voice 4"});
        },
        [&] {
            if (!scriptPlayed(host) || channelAt(frame, parts[0], 3840) != 3)
                return false;
            // Each choice was one step: undo goes back to the third voice's channel.
            return host.scriptMenuChoice({"Edit", "Undo Move to Voice"});
        },
        [&] {
            if (!scriptPlayed(host) || channelAt(frame, parts[0], 3840) != 2)
                return false;
            return host.scriptMenuChoice({"MIDI", "Scores", "Move to Voice 1"});
        },
        [&] { return scriptPlayed(host) && channelAt(frame, parts[0], 3840) == 0; },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The program's audio device is the virtual one whose blocks the test runs: the engine runs on
// it and the transport moves with the program's clock.
class ScoreEditingWhilePlaying : public ScoreEditingInTheProgram {
protected:
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

// The project played a while and stopped, the transport's device located at bar 3 and showing
// it: Edit > Select > All, then Edit > Move To > Move to Cursor moves the notes so that the
// first starts at bar 3, as one undo step that Ctrl+Z takes back.
TEST_F(ScoreEditingWhilePlaying, MoveToCursorTakesThePositionTheTransportShowsAtBar3)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    Notes melody;
    double bar3 = 0.0;
    MTransportDeviceHook* device = nullptr;
    const auto shownSeconds = [&] { return device->getDisplayedPositionTime().convertInto(gSecondsDomain); };
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            melody = notesOf(parts[0]);
            bar3 = frame->currentRoot()->getTempoMap()->ticksToSeconds(3840.0);
            device = MModelServices::instance().transportDevice;
            EXPECT_NE(device, nullptr) << "the program's transport device";
            if (!device)
                return false;
            host.key(ui::kKeySpace);
            return true;
        },
        stepFollowingTheDevice(host, clock, [] { return TGTransport::instance().getPositionSeconds() > 0.5; }),
        [&] {
            host.key(ui::kKeySpace);
            return true;
        },
        stepFollowingTheDevice(host, clock, [] { return TGTransport::instance().getPlayState() < TGTransport::kStarting; }),
        [&] {
            EXPECT_TRUE(device->locate(TTime(gSecondsDomain, bar3)));
            return true;
        },
        stepFollowingTheDevice(host, clock, [&] { return std::abs(shownSeconds() - bar3) < 1e-9; }),
        [&] { return host.scriptMenuChoice({"Edit", "Select", "All"}); },
        [&] {
            if (!scriptPlayed(host) || !shownNote(frame, parts[0], 0)->isSelected())
                return false;
            EXPECT_EQ(frame->getTransportTicks(), 3840);
            return host.scriptMenuChoice({"Edit", "Move To", "Move to Cursor"});
        },
        [&] {
            if (!scriptPlayed(host) || notesOf(parts[0]) == melody)
                return false;
            Notes moved = melody;
            for (auto& n : moved)
                std::get<0>(n) += 3840;
            EXPECT_EQ(notesOf(parts[0]), moved);
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kMoveEvent);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] { return scriptPlayed(host) && notesOf(parts[0]) == melody; },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Return in the score window is "Open/Close Editor": the window closes on the next pass of
// the run loop, and its project stays open.
TEST_F(ScoreEditingInTheProgram, ReturnClosesTheScoreWindow)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            host.key(ui::kKeyReturn).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !openScoreWindows().empty())
                return false;
            EXPECT_NE(activeProjectOf(*application), nullptr);
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The melody's pitches by their starts.
std::vector<std::pair<int32_t, int32_t>> pitchesByStart(MMidiPartEvent* part)
{
    std::vector<std::pair<int32_t, int32_t>> pitches;
    for (const auto& [start, length, pitch] : notesOf(part))
        pitches.emplace_back(start, pitch);
    return pitches;
}

// With the score in front, MIDI > "Transpose..." is there for the note a click selected: 12
// typed into its dialog moves that note an octave up, and Ctrl+Z takes it back.
TEST_F(ScoreEditingInTheProgram, MidiTransposeWithTheScoreInFrontMovesTheSelectedNote)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    std::vector<std::pair<int32_t, int32_t>> before;
    bool chosen = false;
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            before = pitchesByStart(parts[0]);
            const UPoint at = headOnScreen(frame->getView(), shownNote(frame, parts[0], 0));
            host.click(raster::pt(at.x, at.y)).hold(600);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !shownNote(frame, parts[0], 0) || !shownNote(frame, parts[0], 0)->isSelected())
                return false;
            chosen = host.scriptMenuChoice({"MIDI", "Transpose..."});
            EXPECT_TRUE(chosen) << "\"Transpose...\" was not enabled";
            if (chosen)
                host.hold(600).type("12").key(ui::kKeyReturn).hold(300);
            return true;
        },
        [&] {
            if (chosen && (!scriptPlayed(host) || lastStep(frame) != "Transpose"))
                return false;
            std::vector<std::pair<int32_t, int32_t>> expected = before;
            if (!expected.empty())
                expected.front().second += 12;
            EXPECT_EQ(pitchesByStart(parts[0]), expected) << "the selected note only";
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || pitchesByStart(parts[0]) != before)
                return false;
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The free text "Allegro" clicked, MIDI > Scores > Text > Style > "Bold" makes it bold and
// Size > "14" fourteen points, each one "Set Font" step.
TEST_F(ScoreEditingInTheProgram, TheTextMenuSetsTheSelectedTextsStyleAndSize)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    const auto settled = [&] { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); };
    const auto record = [&]() -> ScTextAttrib* {
        ScTextEl* text = shownTextOf(frame, "Allegro");
        return text ? text->textRecord() : nullptr;
    };
    int16_t plainStyle = 0;
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] { return addMelodyTexts(parts[0], {"la"}, 0); },
        [&] {
            ScTextEl* text = shownTextOf(frame, "Allegro");
            if (!settled() || !text || !record())
                return false;
            plainStyle = record()->style.style;
            EXPECT_EQ(plainStyle & 0x1, 0);
            host.click(centreOnDesktop(frame, text)).hold(300);
            return true;
        },
        [&] {
            ScTextEl* text = shownTextOf(frame, "Allegro");
            if (!settled() || !text || !text->isSelected())
                return false;
            return host.scriptMenuChoice({"MIDI", "Scores", "Text", "Style", "Bold"});
        },
        [&] {
            if (!settled() || !record() || !(record()->style.style & 0x1))
                return false;
            EXPECT_EQ(record()->style.style, int16_t(plainStyle | 0x1));
            EXPECT_EQ(lastStep(frame), "Set Font");
            ScTextEl* text = shownTextOf(frame, "Allegro");
            if (text && !text->isSelected())
                host.click(centreOnDesktop(frame, text)).hold(300);
            return true;
        },
        [&] {
            ScTextEl* text = shownTextOf(frame, "Allegro");
            if (!settled() || !text || !text->isSelected())
                return false;
            return host.scriptMenuChoice({"MIDI", "Scores", "Text", "Size", "14"});
        },
        [&] {
            if (!settled() || !record() || record()->style.size != 14)
                return false;
            // The Font submenu lists the score's fonts.
            const ScFontTable* fonts = getScoreFontTable();
            EXPECT_TRUE(fonts && fonts->count() > 0);
            if (fonts && fonts->count() > 0) {
                EXPECT_FALSE(host.menuPoints({"MIDI", "Scores", "Text", "Font", fonts->nameAt(fonts->defaultIndex())}).empty());
            }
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

// The graphic marks the window shows, by their characters.
std::vector<ScGrafic*> marksOf(ScoreFrame* frame, int16_t character)
{
    std::vector<ScGrafic*> out;
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElScGrafic && !e->isHidden() &&
                GraphicGlyphs::character(static_cast<ScGrafic*>(e)->getGraficData()->glyph) == character)
                out.push_back(static_cast<ScGrafic*>(e));
    return out;
}

// The centre of a mark on the screen.
UPoint markOnScreen(UScoreView* view, ScGrafic* mark)
{
    const URect r = UScoreView::noteRect(mark);
    UPoint at(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
    view->localToGlobal(at);
    return at;
}

// The symbol tool puts a staccato dot on the melody's second note where it is clicked and a
// forte under its third; Ctrl+Z takes both back and redo brings them. The select tool drags
// the forte down and the eraser takes it, Ctrl+Z bringing it back; a note dragged with the
// option key leaves a copy, which Ctrl+Z takes. The symbol tool held inserts and drags the
// new symbol at once: two steps; the eraser held from one forte to the other takes both.
TEST_F(ScoreEditingInTheProgram, APaletteSymbolIsInsertedDraggedAndErasedANoteDragCopiedAndCtrlZUndoesEach)
{
    // The characters of the staccato dot and the forte, and their symbols' glyphs.
    constexpr int16_t kStaccato = 73, kForte = 55, kStaccatoGlyph = 8700, kForteGlyph = 8572;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScSymbol* before = ScSymbolPalette::instance().getCurrentSymbol();
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    float forteY = 0.0f;
    int32_t forteTick = 0;
    Notes melody;
    const auto settled = [&] { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); };
    std::vector<AppStep> steps = afterOpening(*application, parts, frame, {
        [&] {
            assignToolKeys();
            EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "GTextDrawTool", UKeyCode('t', 0, kToolKeys)));
            return true;
        },
        pickedByClicks(host, kAccentsPalette, "ScGrafic", kStaccatoGlyph, [] { return true; }),
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                return false;
            // Over the second note's head, where the dot goes.
            Note* second = shownNote(frame, parts[0], 480);
            const UPoint head = headOnScreen(frame->getView(), second);
            host.click(raster::pt(head.x, head.y - 3 * stepPixels(second))).hold(300);
            return true;
        },
        [&] {
            if (!settled() || marksOf(frame, kStaccato).empty())
                return false;
            const std::vector<ScGrafic*> dots = marksOf(frame, kStaccato);
            EXPECT_EQ(dots.size(), 1u);
            EXPECT_EQ(dots.front()->time, 480);
            EXPECT_TRUE(dots.front()->isAttached());
            EXPECT_EQ(lastStep(frame), "Insert Score Event");
            return true;
        },
        // A forte under the third note, free at its tick.
        pickedByClicks(host, kDynamicsPalette, "ScGrafic", kForteGlyph, [&] {
            Note* third = shownNote(frame, parts[0], 960);
            const UPoint head = headOnScreen(frame->getView(), third);
            host.click(raster::pt(head.x, head.y + 8 * stepPixels(third))).hold(300);
            return true;
        }),
        [&] {
            if (!settled() || marksOf(frame, kForte).empty())
                return false;
            EXPECT_GE(marksOf(frame, kForte).front()->time, 960) << "the tick under the click";
            EXPECT_LT(marksOf(frame, kForte).front()->time, 1440);
            EXPECT_FALSE(marksOf(frame, kForte).front()->isAttached());
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            EXPECT_FALSE(windows.empty());
            if (!windows.empty())
                expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                             LUMETRA_APP_TEST_DATA, "score-editor-palette-symbols");
            // Ctrl+Z takes the forte, a second the dot.
            host.key(keyOf('z'), ui::kCommand).hold(300).key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!settled() || !marksOf(frame, kStaccato).empty() || !marksOf(frame, kForte).empty())
                return false;
            // Redone, the forte is there again for the select tool.
            host.key(keyOf('z'), ui::kCommand | ui::kShift).hold(300).key(keyOf('z'), ui::kCommand | ui::kShift).hold(300);
            return true;
        },
        [&] {
            if (!settled() || marksOf(frame, kForte).empty() || marksOf(frame, kStaccato).empty())
                return false;
            host.key(keyOf('s'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                return false;
            ScGrafic* forte = marksOf(frame, kForte).front();
            forteY = forte->y;
            forteTick = forte->time;
            const UPoint at = markOnScreen(frame->getView(), forte);
            EXPECT_EQ(ScoreEditTools::findHit(*frame->getView(), [&] {
                          UPoint local = at;
                          frame->getView()->globalToLocal(local);
                          return local;
                      }()), forte);
            host.drag(raster::pt(at.x, at.y), raster::pt(at.x, at.y + 20), 4, 300).hold(300);
            return true;
        },
        [&] {
            if (!settled() || marksOf(frame, kForte).empty() || marksOf(frame, kForte).front()->y <= forteY)
                return false;
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kMoveEvent);
            EXPECT_EQ(marksOf(frame, kForte).front()->time, forteTick) << "a drag straight down keeps the tick";
            host.key(keyOf('e'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kErase)
                return false;
            const UPoint at = markOnScreen(frame->getView(), marksOf(frame, kForte).front());
            host.click(raster::pt(at.x, at.y)).hold(300);
            return true;
        },
        [&] {
            if (!settled() || !marksOf(frame, kForte).empty())
                return false;
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kDeleteEvent);
            EXPECT_EQ(marksOf(frame, kStaccato).size(), 1u) << "the dot stays";
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!settled() || marksOf(frame, kForte).size() != 1u)
                return false;
            melody = notesOf(parts[0]);
            host.key(keyOf('s'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                return false;
            // The first melody note dragged two steps up with the option key (the program's copy
            // key): a copy E over the C that stays.
            Note* first = shownNote(frame, parts[0], 0);
            const UPoint from = headOnScreen(frame->getView(), first);
            const int32_t up = 2 * stepPixels(first);
            host.keyDown(ui::kKeyOption)
                .drag(raster::pt(from.x, from.y), raster::pt(from.x, from.y - up), 4, 200)
                .keyUp(ui::kKeyOption)
                .hold(300);
            return true;
        },
        [&] {
            if (!settled() || notesOf(parts[0]).size() != melody.size() + 1)
                return false;
            Notes copied = melody;
            copied.push_back({0, std::get<1>(melody.front()), 76});
            Notes now = notesOf(parts[0]);
            std::sort(copied.begin(), copied.end());
            std::sort(now.begin(), now.end());
            EXPECT_EQ(now, copied);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!settled() || notesOf(parts[0]) != melody)
                return false;
            host.key(keyOf('t'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                return false;
            // Held past the quarter second, the new forte follows the mouse down.
            Note* fourth = shownNote(frame, parts[0], 1440);
            const UPoint head = headOnScreen(frame->getView(), fourth);
            const int32_t below = head.y + 8 * stepPixels(fourth);
            host.drag(raster::pt(head.x, below), raster::pt(head.x, below + 16), 4, 600).hold(300);
            return true;
        },
        [&] {
            if (!settled() || marksOf(frame, kForte).size() != 2u || lastStep(frame) != ScoreEditTools::kMoveEvent)
                return false;
            // Ctrl+Z takes the move, a second the insertion.
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!settled() || lastStep(frame) != "Insert Score Event")
                return false;
            EXPECT_EQ(marksOf(frame, kForte).size(), 2u);
            host.key(keyOf('e'), kToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kErase)
                return false;
            // The eraser held from one forte to the other takes both, one step.
            const UPoint from = markOnScreen(frame->getView(), marksOf(frame, kForte).front());
            const UPoint to = markOnScreen(frame->getView(), marksOf(frame, kForte).back());
            host.drag(raster::pt(from.x, from.y), raster::pt(to.x, to.y), 8, 400).hold(300);
            return true;
        },
        [&] {
            if (!settled() || !marksOf(frame, kForte).empty())
                return false;
            EXPECT_EQ(lastStep(frame), ScoreEditTools::kDeleteEvent);
            EXPECT_EQ(marksOf(frame, kStaccato).size(), 1u) << "only what the eraser passed over";
            EXPECT_EQ(notesOf(parts[0]), melody);
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] {
            if (!settled() || marksOf(frame, kForte).size() != 2u)
                return false;
            // Ctrl+Z takes the held insertion.
            EXPECT_EQ(lastStep(frame), "Insert Score Event");
            host.key(keyOf('z'), ui::kCommand).hold(300);
            return true;
        },
        [&] { return settled() && marksOf(frame, kForte).size() == 1u; },
    });
    runSteps(*application, steps);
    ScSymbolPalette::instance().setCurrentSymbol(before);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
