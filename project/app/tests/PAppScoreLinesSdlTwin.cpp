// Lines, slurs and rehearsal marks on SDL2: on the three-track demo's score window the symbol
// tool draws a slur, a crescendo, an 8va line and rehearsal marks A and B from the palette, the
// select tool drags the slur's and the crescendo's end handles, and the host window shows the
// score as the headless program test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreLinesScenes.h"
#include "project/app/tests/TwinGestures.h"

#include "midi/data/MMidiPartEvent.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreSymbolPalettes.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/Slurs.h"
#include "score/symbols/SymbolPlacement.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }

raster::PixelMap showDrawnMarks(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script,
                                const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    ScSymbol* before = ScSymbolPalette::instance().getCurrentSymbol();
    TwinGestures user(server, script);
    TwinWait wait;
    std::optional<raster::PixelMap> shown;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    int stage = 0;
    const auto scoreWindow = []() -> UWindow* {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        return windows.empty() ? nullptr : windows.front().window;
    };
    // The score built, laid out and drawn.
    const auto settled = [&] {
        UWindow* window = scoreWindow();
        if (!window || !window->getInvalidArea().isEmpty())
            return false;
        frame = openScoreWindows().front().unit->getScoreView()->getScoreFrame();
        return frame->getScore() && !frame->rebuildPending() && !frame->updatePending();
    };
    const auto lineEnd = [&](uint8_t kind) {
        MLineEvent* line = lineEventOf(parts.empty() ? nullptr : parts[0], kind);
        return line ? int32_t(line->getStart() + line->getLength()) : -1;
    };
    const auto marks = [&] { return marksOf(frame->getScore()).size(); };
    // Each stage's input has played once the program shows what it does (a give-up keeps lost
    // input from holding the run).
    const auto ready = [&] {
        bool now = false;
        const char* what = "";
        switch (stage) {
        case 0:
            parts = threeTrackParts(activeProjectOf(*application));
            now = parts.size() == 3 && drawn(projectWindowOf(activeProjectOf(*application)));
            for (MMidiPartEvent* part : parts)
                now = now && !partOnDesktop(activeProjectOf(*application), part).isEmpty();
            what = "the three imported parts";
            break;
        case 1: now = countSelected(application) == 1, what = "the first part's selection"; break;
        case 2: now = countSelected(application) == 3, what = "the parts' selection"; break;
        case 3: now = settled(), what = "the score window"; break;
        case 4: now = settled() && frame->currentTool() == ScoreEditTools::kText, what = "the symbol tool"; break;
        case 5: now = settled() && slurOf(frame->getScore()), what = "the slur"; break;
        case 6: now = settled() && lineOf(frame->getScore(), "ScCresc"), what = "the crescendo"; break;
        case 7: now = settled() && lineOf(frame->getScore(), "OctaveSym"), what = "the octave line"; break;
        case 8: now = settled() && lineOf(frame->getScore(), "OctaveSym", true), what = "the line's continuation"; break;
        case 9: now = settled() && marks() >= 4, what = "rehearsal mark A"; break;
        case 10: now = settled() && marks() >= 5, what = "rehearsal mark B"; break;
        case 11: now = settled() && frame->currentTool() == ScoreEditTools::kSelect, what = "the select tool"; break;
        case 12: now = settled() && lineEnd(MScoreEvent::kSlur) >= 1440, what = "the slur's end dragged"; break;
        default:
            now = settled() && lineEnd(MScoreEvent::kCrescendo) > 1920 + 240, what = "the crescendo's end dragged";
            break;
        }
        return now || wait.gaveUp(what);
    };
    // A click of the symbol tool at a tick of the melody's staff, `above` units over its top
    // line, `right` pixels on (as the program test clicks).
    const auto clickAt = [&](int32_t tick, int32_t above, int16_t right = 0) {
        Voice* staff = frame->getScore()->firstStaff;
        int32_t bottom = 0;
        const int32_t top = staff->staffTop(bottom);
        raster::Point at = onScreen(frame, staff, symbols::tickX(*staff, tick), top - above);
        at.h = int16_t(at.h + right);
        user.click(at);
    };
    const auto click = [&](raster::Point at) { user.click(at); };
    const auto next = [&](const std::function<void()>& step) {
        return [&, step] {
            wait.restart();
            step();
            ++stage;
        };
    };
    runStages(
        *application, ready,
        {next([&] {
             // The melody's part two bars longer, so that a line may go on past its line break.
             parts[0]->setLength(parts[0]->getLength() + 3840);
             user.click(centreOf(partOnDesktop(activeProjectOf(*application), parts[0])));
         }),
         // Shift is let go once its clicks have been taken: SDL2's run delivers a stage's
         // input at once, and a click takes the keys held when the program reads it.
         next([&] {
             user.keyDown(ui::kKeyShift);
             user.click(centreOf(partOnDesktop(activeProjectOf(*application), parts[1])));
             user.click(centreOf(partOnDesktop(activeProjectOf(*application), parts[2])));
         }),
         next([&] {
             user.keyUp(ui::kKeyShift);
             user.key(keyOf('r'), ui::kCommand);
         }),
         next([&] {
             assignScoreToolKeys();
             clickInThePaletteAtOnce(click, kSlursPalette, "NewSlur", 8563);
         }),
         next([&] { clickAt(0, 24); }),
         next([&] {
             clickInThePaletteAtOnce(click, kHairpinsPalette, "ScCresc", 8560);
             clickAt(1920, -160);
         }),
         next([&] {
             clickInThePaletteAtOnce(click, kLinesPalette, "OctaveSym", 8540);
             clickAt(5280, 40);
         }),
         next([&] {
             // The octave line's length past the break, as the program test sets it.
             ScLine* octave = lineOf(frame->getScore(), "OctaveSym");
             EXPECT_TRUE(frame->performCommand(octave->eventRef->makeSizeCommand(2400), "Length"));
             frame->commitCommands();
             ScMask all;
             all.kind = ScMask::kFull;
             all.score = frame->getScore();
             all.setAllStaves();
             frame->postUpdate(all);
         }),
         next([&] {
             clickInThePaletteAtOnce(click, kRehearsalPalette, "Rehearsal", 8503);
             clickAt(0, 80, 1);
         }),
         next([&] { clickAt(3840, 80, 1); }),
         next([&] { user.key(keyOf('s'), kScoreToolKeys); }),
         next([&] {
             NewSlur* slur = slurOf(frame->getScore());
             Voice* on = slur->getStaff();
             user.drag(onScreen(frame, on, slur->end.x, slur->end.y),
                       onScreen(frame, on, symbols::tickX(*on, 1440), slur->end.y), 4, 18);
         }),
         next([&] {
             ScLine* cresc = lineOf(frame->getScore(), "ScCresc");
             ScPoint p1, p2;
             cresc->endPoints(p1, p2);
             Voice* on = cresc->getStaff();
             user.drag(onScreen(frame, on, p2.x, p2.y), onScreen(frame, on, symbols::tickX(*on, 3600), p2.y), 4, 18);
         }),
         [&] {
             EXPECT_EQ(marksOf(frame->getScore()),
                       (std::vector<std::string>{"Rehearsal A", "ScCresc 1920", "Rehearsal B", "OctaveSym 5280",
                                                 "OctaveSym 6720 continued"}));
             shown = cropped(screen(), scoreWindow()->getFrame());
         }});
    ScSymbolPalette::instance().setCurrentSymbol(before);
    application->release();
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppScoreLinesSdlTwin, DrawnAndDraggedLinesSlursAndMarksShowInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showDrawnMarks, "score-slur-and-signatures", &importThreeTrackFile);
}

}} // namespace
} // namespace lumetra::testing
