// The in-place text editor on SDL2: a double-click on the score's free text opens the field over
// it, and the typed word shows in the host window as the headless program test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreTwinRun.h"
#include "project/app/tests/TwinGestures.h"

#include "midi/data/MMidiPartEvent.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreTextEditSession.h"
#include "score/elements/ScTextEl.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Opens the in-place editor on the score's free text by a double-click, types a word and takes the
// picture while the field is still open. The two helpers read the frame's edit session at each
// call, so the conditions given to run.expect follow the editor's present state; without a frame
// or session they give an empty string and false. The order is fixed: parts selected, score
// opened, text present, editor open, word typed, window drawn.
std::string fieldText(ScoreFrame* frame)
{
    CmStr text;
    if (ScoreTextEditSession* session = frame ? frame->textEditSession() : nullptr)
        session->field()->getText(text);
    // A std::string must not be built from a null pointer, so a CmStr without characters becomes
    // "".
    return text.text() ? text.text() : "";
}

bool editing(ScoreFrame* frame)
{
    ScoreTextEditSession* session = frame ? frame->textEditSession() : nullptr;
    return session && session->field() && session->field()->isEditing();
}

raster::PixelMap showTextBeingTyped(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                    ui::HeadlessBackend* script, const std::string& project)
{
    ScoreTwinRun run(server, script, project);
    TwinGestures user(server, script);
    return run.run(
        {[&] {
             EXPECT_TRUE(addMelodyTexts(run.parts[0], {"Hap-", "py"}, 12));
             // The three parts, as the program test selects them.
             user.click(centreOf(partOnDesktop(run.document, run.parts[0])));
             // Shift is held from the second click on, so that the parts add up to one selection;
             // the next step lets it go before the scores open.
             user.keyDown(ui::kKeyShift);
             user.click(centreOf(partOnDesktop(run.document, run.parts[1])));
             user.click(centreOf(partOnDesktop(run.document, run.parts[2])));
             run.expect([&] { return run.parts[2]->isSelected() && run.parts[1]->isSelected(); },
                        "the three parts to be selected");
         },
         [&] {
             user.keyUp(ui::kKeyShift);
             run.openScores(0);
         },
         [&] {
             run.expect([&] { return run.settled() && shownTextOf(run.frame, "Allegro"); }, "the free text");
         },
         [&] {
             user.doubleClick(centreOnDesktop(run.frame, shownTextOf(run.frame, "Allegro")));
             // Both are needed: the field must be active and already hold the old text, or the
             // typing could start too early.
             run.expect([&] { return editing(run.frame) && fieldText(run.frame) == "Allegro"; },
                        "the editor open on the text");
         },
         [&] {
             user.type("Presto");
             // "Presto" alone is expected, not "AllegroPresto", so the typed letters must replace
             // the text the field opened with.
             run.expect([&] { return fieldText(run.frame) == "Presto"; }, "the typed word");
         },
         [&] {
             const std::vector<OpenScoreWindow> windows = openScoreWindows();
             // The lambda holds its own copy of the window, as the local vector ends with this
             // step. No key closes the editor before the picture, since the golden shows it open.
             run.expect([window = windows.front().window] { return window->getInvalidArea().isEmpty(); },
                        "the window drawn");
         },
         [&] { run.take(screen, openScoreWindows().front().window->getFrame()); }});
}

TEST(PAppScoreTextEditSdlTwin, TheFieldOpenOnAFreeTextShowsInTheHostWindowAsTheProgramTestsGolden)
{
    expectDemoTwinShowsGolden(&showTextBeingTyped, "score-text-edit-open", &importThreeTrackFile);
}

}} // namespace
} // namespace lumetra::testing
