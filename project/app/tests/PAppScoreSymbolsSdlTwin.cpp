// Score symbols on SDL2: on the three-track demo's score window the symbol tool puts an accent,
// an "mf", a wavy arpeggio and the pedal down and up where the program test clicks them, beside
// its lyrics and free text, and the host window shows the score as that test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreLinesScenes.h"
#include "project/app/tests/ScoreSymbolsScenes.h"
#include "project/app/tests/ScoreTwinRun.h"
#include "project/app/tests/TwinGestures.h"

#include "midi/data/MMidiPartEvent.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreSymbolPalettes.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Drives the demo's score window through a ScoreTwinRun as an ordered list of steps, where a step
// makes its gestures and then hands run.expect a condition and a name for it. The order matters:
// the parts must be selected before the scores open, the score must be open before a palette pick,
// and the drawn window comes last, for the picture. The steps share the run's document, parts and
// frame by reference. The texts, palette picks and click offsets match those of the headless test
// that compares with the same golden, "score-symbols", so a change to one needs the same change in
// the other.
raster::PixelMap showInsertedMarks(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                   ui::HeadlessBackend* script, const std::string& project)
{
    ScoreTwinRun run(server, script, project);
    TwinGestures user(server, script);
    ScSymbol* before = ScSymbolPalette::instance().getCurrentSymbol();
    const auto click = [&](raster::Point at) { user.click(at); };
    // The index counts from zero, so [2] is the melody's third note. The start is read when the
    // lambda is called, at the click, and not when it is defined.
    const auto third = [&] { return int32_t(noteEventsOf(run.parts[0])[2]->getStart()); };
    raster::PixelMap shown = run.run(
        {[&] {
             EXPECT_TRUE(addMelodyTexts(run.parts[0], {"Hap-", "py", "day"}, 0));
             user.click(centreOf(partOnDesktop(run.document, run.parts[0])));
             user.keyDown(ui::kKeyShift);
             user.click(centreOf(partOnDesktop(run.document, run.parts[1])));
             user.click(centreOf(partOnDesktop(run.document, run.parts[2])));
             run.expect([&] { return run.parts[2]->isSelected() && run.parts[1]->isSelected(); },
                        "the three parts to be selected");
         },
         [&] {
             // Shift stays down across the step before, so that the second and third clicks extend
             // the selection instead of replacing it. It is released before the scores open.
             user.keyUp(ui::kKeyShift);
             run.openScores(0);
         },
         [&] {
             clickInThePaletteAtOnce(click, kAccentsPalette, "ScGrafic", kAccentGlyph);
             run.expect([&] { return run.settled() && run.frame->currentTool() == ScoreEditTools::kText; },
                        "the symbol tool");
         },
         [&] {
             user.click(nearHead(run.frame, shownNoteOf(run.frame, run.parts[0], 0), -3));
             // markTick gives a negative number while the score has no such mark, so a mark at
             // tick 0 already counts as found.
             run.expect([&] { return run.settled() && markTick(run.frame, kAccentCharacter) >= 0; }, "the accent");
         },
         [&] {
             clickInThePaletteAtOnce(click, kDynamicsPalette, "ScGrafic", kMezzoForteGlyph);
             user.click(nearHead(run.frame, shownNoteOf(run.frame, run.parts[0], third()), 8, 0));
             run.expect([&] { return run.settled() && markTick(run.frame, kMezzoForteCharacter) >= 0; }, "the mf");
         },
         [&] {
             clickInThePaletteAtOnce(click, kArpeggiosPalette, "ScArpeggio", kWavyArpeggioGlyph);
             user.click(besideStaff(run.frame, shownNoteOf(run.frame, run.parts[1], 1920), -1, -3));
             run.expect([&] { return run.settled() && shownArpeggio(run.frame); }, "the arpeggio");
         },
         [&] {
             clickInThePaletteAtOnce(click, kPedalsPalette, "DamperPedal", kPedalDownGlyph);
             user.click(besideStaff(run.frame, shownNoteOf(run.frame, run.parts[1], 0), 6, 0));
             // The count in the part's data tells the two pedal steps apart: one event after the
             // down, two after the up.
             run.expect([&] { return run.settled() && pedalEvents(run.parts[1]).size() == 1; }, "the pedal down");
         },
         [&] {
             clickInThePaletteAtOnce(click, kPedalsPalette, "DamperPedal", kPedalUpGlyph);
             user.click(besideStaff(run.frame, shownNoteOf(run.frame, run.parts[1], 1920), 6, 0));
             run.expect([&] { return run.settled() && pedalEvents(run.parts[1]).size() == 2; }, "the pedal up");
         },
         [&] {
             const std::vector<OpenScoreWindow> windows = openScoreWindows();
             // The window is copied into the lambda because the vector is local to this step and
             // would be gone if the condition were evaluated after it.
             run.expect([window = windows.front().window] { return window->getInvalidArea().isEmpty(); },
                        "the window drawn");
         },
         [&] { run.take(screen, openScoreWindows().front().window->getFrame()); }});
    // The picks changed the palette's shared instance, so the symbol current before the run is put
    // back for whatever runs later in this process.
    ScSymbolPalette::instance().setCurrentSymbol(before);
    return shown;
}

TEST(PAppScoreSymbolsSdlTwin, TheInsertedMarksShowInTheHostWindowAsTheProgramTestsGolden)
{
    expectDemoTwinShowsGolden(&showInsertedMarks, "score-symbols", &importThreeTrackFile);
}

}} // namespace
} // namespace lumetra::testing
