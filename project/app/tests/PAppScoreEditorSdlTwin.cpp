// The score window on SDL2: with it chosen as the default MIDI editor, a double-click on the
// demo's MIDI part opens it, and the host window shows the pixels of the headless golden; and
// the window the headless program test's editing session leaves on the imported trio.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreTwinRun.h"

#include "editors/midi/MMidiEditorContructor.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MRoot.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScToolbar.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "score/editor/ScoreNotePreview.h"
#include "score/settings/ScSettingsSets.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "score/editor/ScoreTextSettings.h"
#include "score/ui/ScorePanels.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Once the program has filed its editors, the score editor becomes the default; then the
// demo's MIDI part is where to double-click.
std::optional<raster::Point> partWithScoresAsDefault(PApplication& application)
{
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    MEditorConstructor* scores = midi ? midi->findByName(MScoreEditorConstructor::kEditorName) : nullptr;
    if (!scores)
        return std::nullopt;
    const CmContainer& members = midi->getMembers();
    for (int32_t i = 0; i < members.getCount(); ++i)
        if (members.at(i) == scores)
            midi->setDefaultIndex(i);
    return importedPartCentre(application);
}

raster::PixelMap showScoreOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                        ui::HeadlessBackend* script, const std::string& project)
{
    auto opened = []() -> UWindow* {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        return windows.empty() || !windows.front().window->getInvalidArea().isEmpty() ? nullptr
                                                                                        : windows.front().window;
    };
    return showWindowOnDoubleClick(server, screen, script, project, &partWithScoresAsDefault, opened);
}

TEST(PAppScoreEditorSdlTwin, TheScoreWindowADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showScoreOnDoubleClick, "score-editor-demo-part");
}

// The stages that select the trio's three parts as the program tests select them and open the
// score window on them, then `then`.
std::vector<std::function<void()>> withTrioOpened(ScoreTwinRun& run, std::vector<std::function<void()>> then)
{
    const auto selected = [&run](size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (!run.parts[i]->isSelected())
                return false;
        return true;
    };
    std::vector<std::function<void()>> stages = {
        [&run, selected] {
            run.click(centreOf(partOnDesktop(run.document, run.parts[0])));
            run.expect([selected] { return selected(1); }, "the first part to be selected");
        },
        [&run, selected] {
            run.click(centreOf(partOnDesktop(run.document, run.parts[1])), true);
            run.expect([selected] { return selected(2); }, "the second part to be selected");
        },
        [&run, selected] {
            run.click(centreOf(partOnDesktop(run.document, run.parts[2])));
            run.expect([selected] { return selected(3); }, "the three parts to be selected");
        },
        [&run] {
            // Shift, held over both clicks, is let go once they have played.
            run.shiftKey(ui::HostInput::Kind::keyUp, run.ticks() + 2);
            run.openScores(0);
        },
    };
    stages.insert(stages.end(), then.begin(), then.end());
    return stages;
}

// The session of the program test "EditsOfEachTool...": the same notes changed, the same
// note clicked last and the flip undone and redone, so that the window is that test's golden.
// The clicks are real input on both backends; the drag (a press, moves and a release that
// SDL2's run delivers at once) is the frame's move of the selected note by the same steps,
// and tools and commands are chosen as their keys and menu items choose them.
raster::PixelMap showEditedTrio(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script,
                                const std::string& project)
{
    ScoreTwinRun run(server, script, project);
    const auto clickNote = [&](MMidiPartEvent* part, int32_t start) {
        Note* note = shownNoteOf(run.frame, part, start);
        EXPECT_NE(note, nullptr) << start;
        if (note)
            run.click(noteHeadOnDesktop(run.frame, note));
    };
    const auto settled = [&] { return run.settled(); };
    std::vector<MMidiPartEvent*>& parts = run.parts;
    ScoreFrame*& frame = run.frame;
    ScoreNotes melody, bass;
    return run.run(withTrioOpened(run,
        {[&] {
             melody = scoreNotesOf(parts[0]);
             bass = scoreNotesOf(parts[2]);
             Score* score = frame->getScore();
             Note* first = shownNoteOf(frame, parts[0], 0);
             score->deselectAll(false);
             score->setSelected(first, first->getStaff(), true);
             EXPECT_TRUE(frame->moveSelection(0, 4));
             run.expect([&] { return settled() && scoreNotesOf(parts[0]) != melody; }, "the C to become an E");
         },
         [&] {
             frame->setTool(ScoreEditTools::kErase);
             clickNote(parts[2], 3840);
             run.expect([&] { return settled() && scoreNotesOf(parts[2]).size() + 1 == bass.size(); },
                        "the eraser to take the F");
         },
         [&] {
             // The icon bar's quarter chooses the note tool.
             ScToolbar* bar = openScoreWindows().front().unit->getToolbar();
             ScNoteValueButton* quarter = bar ? noteValueButton(*bar, 4) : nullptr;
             ASSERT_NE(quarter, nullptr);
             UPoint at(quarter->getFrame().getWidth() / 2, quarter->getFrame().getHeight() / 2);
             quarter->localToGlobal(at);
             run.click(at);
             run.expect([&] { return frame->currentTool() == ScoreEditTools::kNote; }, "the note tool");
         },
         [&] {
             run.click(stepsOverHeadOnDesktop(frame, shownNoteOf(frame, parts[0], 960), 2));
             run.expect([&] { return settled() && scoreNotesOf(parts[0]).size() == melody.size() + 1; },
                        "the note tool to insert the G");
         },
         [&] {
             frame->setTool(ScoreEditTools::kGlue);
             clickNote(parts[2], 960);
             run.expect([&] { return settled() && scoreNotesOf(parts[2]).size() + 2 == bass.size(); },
                        "the glue tool to join the two Gs");
         },
         [&] {
             frame->setTool(ScoreEditTools::kSelect);
             clickNote(parts[0], 960);
             run.expect([&] { return settled() && shownNoteOf(frame, parts[0], 960)->isSelected(); },
                        "the click to select the note");
         },
         [&] {
             ScoreTwinRun::perform("Score Functions", "flip");
             run.expect([&] { return settled() && stemUpAt(frame, parts[0], 960) == std::optional<bool>(true); },
                        "the stem to flip");
         },
         [&] {
             frame->currentRoot()->getActionProcessor()->undo();
             run.expect([&] { return settled() && stemUpAt(frame, parts[0], 960) == std::optional<bool>(false); },
                        "the undo to take the flip back");
         },
         [&] {
             frame->currentRoot()->getActionProcessor()->redo();
             run.expect([&] { return settled() && stemUpAt(frame, parts[0], 960) == std::optional<bool>(true); },
                        "the redo to flip it again");
         },
         [&] { run.take(screen, openScoreWindows().front().window->getFrame()); }}));
}

TEST(PAppScoreEditorSdlTwin, TheEditedTriosWindowShowsInTheHostWindowAsTheProgramTestsGolden)
{
    expectDemoTwinShowsGolden(&showEditedTrio, "score-editor-session-edited", &importThreeTrackFile);
}

// The note tool's ghost over the trio's melody, G4 over the third note with its name beside it,
// as the program test "TheNoteToolsGhost..." shows it: the mouse's move is real input on both
// backends, the tool chosen as its key chooses it.
raster::PixelMap showNoteGhost(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script,
                               const std::string& project)
{
    ScoreTwinRun run(server, script, project);
    std::vector<MMidiPartEvent*>& parts = run.parts;
    ScoreFrame*& frame = run.frame;
    ScoreSetup::global().options |= ScoreNotePreview::kPitchNameOption;
    raster::PixelMap shown = run.run(withTrioOpened(run,
        {[&] {
             frame->setToolByName("PNoteTool");
             run.moveTo(stepsOverHeadOnDesktop(frame, shownNoteOf(frame, parts[0], 960), 2));
             run.expect(
                 [&] {
                     const ScoreNotePreview* ghost = frame->notePreview();
                     return run.settled() && ghost && ghost->tick() == 960 && ghost->pitch() == 79 &&
                            frame->getView()->getWindow()->getInvalidArea().isEmpty();
                 },
                 "the ghost over the third note");
         },
         [&] { run.take(screen, openScoreWindows().front().window->getFrame()); }}));
    ScoreSetup::global().options &= ~ScoreNotePreview::kPitchNameOption;
    return shown;
}

TEST(PAppScoreEditorSdlTwin, TheNoteToolsGhostShowsInTheHostWindowAsTheProgramTestsGolden)
{
    expectDemoTwinShowsGolden(&showNoteGhost, "score-editor-note-ghost", &importThreeTrackFile);
}

// The text settings panel over the score window a double-click opened, as the score's default
// text font shows it.
raster::PixelMap showTextSettingsPanel(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                       ui::HeadlessBackend* script, const std::string& project)
{
    auto panel = []() -> UWindow* {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        if (windows.empty() || !windows.front().window->getInvalidArea().isEmpty())
            return nullptr;
        ScoreFrame* frame = windows.front().unit->getScoreView()->getScoreFrame();
        if (!frame)
            return nullptr;
        ScorePanel* open = findOpenScorePanel(ScTextSettingsController::kPanelNumber);
        if (!open)
            open = openTextSettingsPanel(*frame);
        return open && open->getInvalidArea().isEmpty() ? open : nullptr;
    };
    return showWindowOnDoubleClick(server, screen, script, project, &partWithScoresAsDefault, panel);
}

TEST(PAppScorePanelSdlTwin, TheTextSettingsPanelShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTextSettingsPanel, "score-text-settings-panel-demo");
}

}} // namespace
} // namespace lumetra::testing
