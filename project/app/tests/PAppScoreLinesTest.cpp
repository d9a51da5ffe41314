// Lines, slurs, rehearsal marks and time signatures on the real program: marks drawn from the
// palette with the symbol tool, their handles dragged with the select tool, a line's later part
// erased, the imported 4/4 then 3/4 and a 4/4 entered with the pencil in the tempo track
// window; the score window shows each at its bar, and the saved project keeps them.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreLinesScenes.h"

#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/PSignatureView.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GToolButton.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/MTrackEvent.h"
#include "model/commands/MInsertCommand.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreSymbolPalettes.h"
#include "score/editor/ScoreTextEditSession.h"
#include "score/editor/UScoreView.h"
#include "score/elements/TimeSign.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/GlobalTexts.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/Slurs.h"
#include "score/symbols/SymbolPlacement.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ScoreLinesInTheProgram : public AppTest {
protected:
    // The score window's in-place editor is open and takes the keys.
    static bool editing(ScoreFrame* frame)
    {
        ScoreTextEditSession* session = frame->textEditSession();
        return session && session->field() && session->field()->isEditing();
    }
    static std::string fieldText(ScoreFrame* frame)
    {
        CmStr text;
        if (ScoreTextEditSession* session = frame->textEditSession())
            session->field()->getText(text);
        return text.text() ? text.text() : "";
    }
    // The trio's parts clicked in the project window and opened in the score window, whose
    // frame is set once it settled; the tool keys given.
    std::vector<Step> openTheScore(PApplication& application, std::vector<MMidiPartEvent*>& parts, ScoreFrame*& frame)
    {
        return {[&] {
                    parts = threeTrackParts(activeProjectOf(application));
                    return parts.size() == 3 && scriptSelectThreeParts(host, activeProjectOf(application));
                },
                [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
                [&] {
                    if (!(frame = settledScoreFrame(host)))
                        return false;
                    assignScoreToolKeys();
                    return true;
                }};
    }
};


// The time signatures the score's first staff shows (made copies at a line's end left out):
// tick and numerator/denominator.
std::vector<std::pair<int32_t, std::string>> signaturesOf(Score* score)
{
    std::vector<std::pair<int32_t, std::string>> found;
    Voice* staff = score ? score->firstStaff : nullptr;
    for (El* e = staff ? staff->firstElement() : nullptr; e && !e->isListEnd(); e = e->next)
        if (auto* sign = dynamic_cast<TimeSign*>(e); sign && !(e->flags & El::kPurge) && !e->isHidden()) {
            int16_t groups[4];
            sign->shownGroups(groups);
            found.emplace_back(e->time, std::to_string(groups[0]) + "/" + std::to_string(sign->denominator));
        }
    return found;
}

PSignatureView* signatureView(UWindow** in = nullptr)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return nullptr;
    std::vector<UWindow*> windows;
    desktop->collectWindows(nullptr, windows);
    for (UWindow* window : windows) {
        if (!window->isShown() || !isMasterTrackEditorWindow(window))
            continue;
        CmLinkedList views;
        window->collectViews("PSignatureView", views);
        auto* view = views.isEmpty() ? nullptr : dynamic_cast<PSignatureView*>(static_cast<CmObject*>(views.at(0)));
        views.removeAll();
        if (view && in)
            *in = window;
        if (view)
            return view;
    }
    return nullptr;
}

std::string lastStepOf(ScoreFrame* frame)
{
    GActionProcessorBase* history = frame->currentRoot()->getActionProcessor();
    GAction* action = history ? history->getUndoAction() : nullptr;
    return action && action->getDescription().text() ? action->getDescription().text() : "";
}

// On the three-track demo opened in the score window, the symbol tool puts a slur over the
// melody's start, a crescendo under its second bar, an 8va line over its fourth and rehearsal
// marks A and B from the palette; the select tool drags the slur's end handle to the fourth
// note and the crescendo's to the end of its bar. The octave line's length set past the line
// break shows it on the next line too; the eraser on that part shortens the line ("Shorten
// Line"), which Ctrl+Z takes back. The window shows the imported 4/4 and 3/4 and the golden;
// a 4/4 entered with the pencil in Project > "Tempo Track" shows at bar 4, and the saved
// project keeps it all: started again on it, the program shows the score window with the same
// marks (behind the tempo track window, in front when it was saved), whose marks take the
// select tool's clicks, and the project window's parts take theirs.
TEST_F(ScoreLinesInTheProgram, PaletteLinesSlursAndMarksAreDrawnDraggedShortenedAndSaved)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScSymbol* before = ScSymbolPalette::instance().getCurrentSymbol();
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    int32_t melodyTrack = 0;
    std::vector<std::pair<int32_t, std::string>> lastSeen;
    // The fourth bar: the second of 3/4.
    constexpr int32_t kEnteredBar = 5280;
    constexpr int32_t kSecondLine = 6720;
    int32_t crescEnd = 0;
    std::vector<int32_t> markTicks;
    std::vector<std::string> savedMarks;
    const auto settled = [&] { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); };
    Voice* staff = nullptr;
    // A click of the symbol tool at a tick of the melody's staff, `above` units over its top line.
    // (A pixel spans several ticks: `right` pixels more keep the tick under the click from
    // falling before the note's.)
    const auto clickAt = [&](int32_t tick, int32_t above, int16_t right = 0) {
        staff = frame->getScore()->firstStaff;
        int32_t bottom = 0;
        const int32_t top = staff->staffTop(bottom);
        raster::Point at = onScreen(frame, staff, symbols::tickX(*staff, tick), top - above);
        at.h = int16_t(at.h + right);
        host.click(at).hold(300);
        return true;
    };
    const auto dragHandle = [&](ScLine* line, bool end, int32_t toTick) {
        ScPoint p1, p2;
        line->endPoints(p1, p2);
        const ScPoint from = end ? p2 : p1;
        Voice* on = line->getStaff();
        host.drag(onScreen(frame, on, from.x, from.y), onScreen(frame, on, symbols::tickX(*on, toTick), from.y), 4, 300)
            .hold(300);
    };
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  if (parts.size() != 3)
                      return false;
                  melodyTrack = trackNumberOf(activeProjectOf(*application), parts[0]);
                  // The melody's part two bars longer (as a user sizes it in the project
                  // window), so that a line may go on past the line break at its end.
                  parts[0]->setLength(parts[0]->getLength() + 3840);
                  return scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] {
                  if (!(frame = settledScoreFrame(host)))
                      return false;
                  const std::vector<std::pair<int32_t, std::string>> imported = {{0, "4/4"}, {3840, "3/4"}};
                  EXPECT_EQ(signaturesOf(frame->getScore()), imported);
                  assignScoreToolKeys();
                  return true;
              },
              // The thin slur bending upward.
              pickedByClicks(host, kSlursPalette, "NewSlur", 8563, [] { return true; }),
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                      return false;
                  return clickAt(0, 24);
              },
              [&] {
                  if (!settled() || !slurOf(frame->getScore()))
                      return false;
                  EXPECT_EQ(lastStepOf(frame), "Insert Score Event");
                  EXPECT_EQ(slurOf(frame->getScore())->autoShape, 0) << "clicked in: shaped by hand";
                  return true;
              },
              pickedByClicks(host, kHairpinsPalette, "ScCresc", 8560, [&] { return clickAt(1920, -160); }),
              [&] { return settled() && lineOf(frame->getScore(), "ScCresc"); },
              pickedByClicks(host, kLinesPalette, "OctaveSym", 8540, [&] { return clickAt(kEnteredBar, 40); }),
              [&] {
                  if (!settled() || !lineOf(frame->getScore(), "OctaveSym"))
                      return false;
                  // The score holds a line to its line's end: the octave line's length is set
                  // past the break where the event's length is edited.
                  ScLine* octave = lineOf(frame->getScore(), "OctaveSym");
                  EXPECT_TRUE(frame->performCommand(octave->eventRef->makeSizeCommand(2400), "Length"));
                  frame->commitCommands();
                  ScMask all;
                  all.kind = ScMask::kFull;
                  all.score = frame->getScore();
                  all.setAllStaves();
                  frame->postUpdate(all);
                  return true;
              },
              [&] {
                  if (!settled() || !lineOf(frame->getScore(), "OctaveSym", true))
                      return false;
                  EXPECT_EQ(lineOf(frame->getScore(), "OctaveSym", true)->time, kSecondLine) << "the next line's start";
                  return true;
              },
              pickedByClicks(host, kRehearsalPalette, "Rehearsal", 8503, [&] { return clickAt(0, 80, 1); }),
              [&] {
                  if (!settled() || marksOf(frame->getScore()).size() < 4)
                      return false;
                  return clickAt(3840, 80, 1);
              },
              [&] {
                  if (!settled() || marksOf(frame->getScore()).size() < 5)
                      return false;
                  EXPECT_EQ(marksOf(frame->getScore()),
                            (std::vector<std::string>{"Rehearsal A", "ScCresc 1920", "Rehearsal B", "OctaveSym 5280",
                                                      "OctaveSym 6720 continued"}));
                  for (Voice* s = frame->getScore()->firstStaff; s; s = s->nextStaff)
                      for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
                          if (auto* mark = dynamic_cast<Rehearsal*>(e))
                              markTicks.push_back(mark->time);
                  EXPECT_EQ(markTicks.size(), 2u);
                  if (markTicks.size() == 2) {
                      EXPECT_GE(markTicks[0], 0) << "at the first note: the tick under the click";
                      EXPECT_LT(markTicks[0], 120);
                      EXPECT_GE(markTicks[1], 3840) << "at bar 3's first note";
                      EXPECT_LT(markTicks[1], 3960);
                  }
                  host.key(keyOf('s'), kScoreToolKeys).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                      return false;
                  // The slur's end handle to the fourth note.
                  NewSlur* slur = slurOf(frame->getScore());
                  Voice* on = slur->getStaff();
                  host.drag(onScreen(frame, on, slur->end.x, slur->end.y),
                            onScreen(frame, on, symbols::tickX(*on, 1440), slur->end.y), 4, 300)
                      .hold(300);
                  return true;
              },
              [&] {
                  MLineEvent* slur = lineEventOf(parts[0], MScoreEvent::kSlur);
                  if (!settled() || !slur || int32_t(slur->getStart() + slur->getLength()) < 1440)
                      return false;
                  EXPECT_EQ(int32_t(slur->getStart()), 0);
                  EXPECT_EQ(int32_t(slur->getStart() + slur->getLength()), 1440) << "ends at the fourth note";
                  EXPECT_EQ(lastStepOf(frame), "Set Slur Data");
                  // The crescendo's end handle to the last eighth of its bar.
                  dragHandle(lineOf(frame->getScore(), "ScCresc"), true, 3600);
                  return true;
              },
              [&] {
                  MLineEvent* cresc = lineEventOf(parts[0], MScoreEvent::kCrescendo);
                  if (!settled() || !cresc || int32_t(cresc->getLength()) <= 240)
                      return false;
                  EXPECT_EQ(int32_t(cresc->getStart()), 1920);
                  // A line's end is the tick under the handle (no grid), its offset the rest.
                  crescEnd = int32_t(cresc->getStart() + cresc->getLength());
                  EXPECT_NEAR(crescEnd, 3600, 8);
                  EXPECT_EQ(lastStepOf(frame), "Move Event");
                  return true;
              },
              [&] {
                  if (!settled())
                      return false;
                  EXPECT_EQ(marksOf(frame->getScore()),
                            (std::vector<std::string>{"Rehearsal A", "ScCresc 1920", "Rehearsal B", "OctaveSym 5280",
                                                      "OctaveSym 6720 continued"}));
                  const std::vector<OpenScoreWindow> windows = openScoreWindows();
                  EXPECT_FALSE(windows.empty());
                  if (!windows.empty())
                      expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                                   LUMETRA_APP_TEST_DATA, "score-slur-and-signatures");
                  host.key(keyOf('e'), kScoreToolKeys).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kErase)
                      return false;
                  // The eraser on the continuation: the line now ends where that line begins.
                  ScLine* continued = lineOf(frame->getScore(), "OctaveSym", true);
                  ScPoint p1, p2;
                  continued->endPoints(p1, p2);
                  host.click(onScreen(frame, continued->getStaff(), (p1.x + p2.x) / 2, p1.y)).hold(300);
                  return true;
              },
              [&] {
                  MLineEvent* octave = lineEventOf(parts[0], MScoreEvent::kOctave);
                  if (!settled() || !octave || int32_t(octave->getStart() + octave->getLength()) != kSecondLine)
                      return false;
                  EXPECT_EQ(lastStepOf(frame), "Shorten Line");
                  EXPECT_EQ(lineOf(frame->getScore(), "OctaveSym", true), nullptr);
                  host.key(keyOf('z'), ui::kCommand).hold(300);
                  return true;
              },
              [&] {
                  MLineEvent* octave = lineEventOf(parts[0], MScoreEvent::kOctave);
                  if (!settled() || !octave || int32_t(octave->getLength()) != 2400 ||
                      !lineOf(frame->getScore(), "OctaveSym", true))
                      return false;
                  return host.scriptMenuChoice({"Project", "Tempo Track"});
              },
              [&] {
                  UWindow* tempoWindow = nullptr;
                  PSignatureView* view = signatureView(&tempoWindow);
                  if (!scriptPlayed(host) || !view)
                      return false;
                  // The pencil enters a 4/4 at the bar nearest the click.
                  GToolButton* draw = toolButtonOf(tempoWindow, "GDrawTool");
                  EXPECT_NE(draw, nullptr);
                  if (!draw)
                      return true;
                  host.click(centreOf(*draw)).hold(300);
                  UPoint at(view->tickToPixel(kEnteredBar) - PSignatureView::kColumnOffset, view->getHeight() / 2);
                  view->localToGlobal(at);
                  host.click(raster::pt(at.x, at.y)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled())
                      return false;
                  const std::vector<std::pair<int32_t, std::string>> entered = {
                      {0, "4/4"}, {3840, "3/4"}, {kEnteredBar, "4/4"}};
                  lastSeen = signaturesOf(frame->getScore());
                  savedMarks = marksOf(frame->getScore());
                  return lastSeen == entered && host.scriptMenuChoice({"File", "Save"});
              },
              [&] {
                  PArrangement* document = activeProjectOf(*application);
                  return document && !document->needsSave();
              }});
    ScSymbolPalette::instance().setCurrentSymbol(before);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    const std::vector<std::pair<int32_t, std::string>> entered = {{0, "4/4"}, {3840, "3/4"}, {kEnteredBar, "4/4"}};
    EXPECT_EQ(lastSeen, entered) << "the score after the pencil's click in the tempo track";

    // The saved project, read again by the command line, shows the same.
    ASSERT_GT(melodyTrack, 0);
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string dump = commandOutput(demoCliCommand(folder) + "score " + (folder / "Demo" / "Demo.lpr").string() +
                                      " --tracks " + std::to_string(melodyTrack) + " --dump 2>&1");
    for (const char* line : {"time: tick 0, 4/4", "time: tick 3840, 3/4", "time: tick 5280, 4/4",
                             "slur: tick 0, to 1440, thin", "line: OctaveSym, tick 5280, to 7680, type 0, goes on",
                             // (The dump's own line breaks after the fourth bar's four beats.)
                             "to 7680, type 0, continued"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    std::vector<std::string> shown = {"line: ScCresc, tick 1920, to " + std::to_string(crescEnd) + ", type 0"};
    if (markTicks.size() == 2)
        for (const auto& [at, text] : {std::pair{markTicks[0], "A"}, std::pair{markTicks[1], "B"}})
            shown.push_back("rehearsal: tick " + std::to_string(at) + ", \"" + text + "\"");
    for (const std::string& line : shown)
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;

    // As a new start of the program on the saved project: the score window the project kept
    // opens again with the same marks, and the select tool's click on the crescendo selects it.
    endProgramState();
    startProgramState();
    application = new PApplication();
    application->setStartupProjects({(folder / "Demo" / "Demo.lpr").string()});
    frame = nullptr;
    bool reopened = false;
    runSteps(*application,
             {[&] {
                  if (!(frame = settledScoreFrame(host)))
                      return false;
                  reopened = true;
                  EXPECT_EQ(marksOf(frame->getScore()), savedMarks);
                  EXPECT_EQ(signaturesOf(frame->getScore()), entered);
                  // The tempo track window, in front when the project was saved, is in front
                  // again: a click on the score window's title bar brings the score forward.
                  const std::vector<OpenScoreWindow> windows = openScoreWindows();
                  const URect shown = windows.front().window->getFrame();
                  host.click(raster::pt(int16_t(shown.left + shown.getWidth() / 2), int16_t(shown.top - 6))).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  assignScoreToolKeys();
                  host.key(keyOf('s'), kScoreToolKeys).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                      return false;
                  ScLine* cresc = lineOf(frame->getScore(), "ScCresc");
                  ScPoint p1, p2;
                  cresc->endPoints(p1, p2);
                  host.click(onScreen(frame, cresc->getStaff(), (p1.x + p2.x) / 2, p1.y)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled())
                      return false;
                  ScLine* cresc = lineOf(frame->getScore(), "ScCresc");
                  EXPECT_TRUE(cresc && cresc->isSelected()) << "the reopened score's crescendo takes a click";
                  const std::vector<OpenScoreWindow> windows = openScoreWindows();
                  EXPECT_FALSE(windows.empty());
                  if (!windows.empty())
                      expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                                   LUMETRA_APP_TEST_DATA, "score-lines-reopened");
                  // A click on the octave line's first part selects its part on the next line too.
                  ScLine* octave = lineOf(frame->getScore(), "OctaveSym");
                  ScPoint p1, p2;
                  octave->endPoints(p1, p2);
                  host.click(onScreen(frame, octave->getStaff(), (p1.x + p2.x) / 2, p1.y)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled())
                      return false;
                  ScLine* octave = lineOf(frame->getScore(), "OctaveSym");
                  ScLine* continued = lineOf(frame->getScore(), "OctaveSym", true);
                  EXPECT_TRUE(octave && octave->isSelected());
                  EXPECT_TRUE(continued && continued->isSelected()) << "the line's part on the next line";
                  EXPECT_FALSE(lineOf(frame->getScore(), "ScCresc")->isSelected());
                  // The project window forward by its title bar: its parts take clicks.
                  UWindow* project = projectWindowOf(activeProjectOf(*application));
                  EXPECT_NE(project, nullptr);
                  if (!project)
                      return true;
                  const URect shown = project->getFrame();
                  host.click(raster::pt(int16_t(shown.right - 120), int16_t(shown.top - 6))).hold(300);
                  return true;
              },
              [&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  return scriptPlayed(host) && parts.size() == 3 &&
                         scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  for (MMidiPartEvent* part : parts)
                      EXPECT_TRUE(part->isSelected()) << "a click on a part of the reopened project selects it";
                  return true;
              }});
    EXPECT_TRUE(reopened) << "the reopened project's parts opened the score";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A slur clicked in from the palette and drawn out to the fourth note with the select tool is
// shaped over its chords; an accent then put on the first note with the symbol tool stands
// on the slur's side of the heads, and the slur's start moves out past it.
TEST_F(ScoreLinesInTheProgram, AnAutomaticSlurClearsAnAccentOnItsFirstNote)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScSymbol* before = ScSymbolPalette::instance().getCurrentSymbol();
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    int32_t plainStart = 0;
    const auto settled = [&] { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); };
    std::vector<Step> steps = openTheScore(*application, parts, frame);
    const std::vector<Step> rest = {
        pickedByClicks(host, kSlursPalette, "NewSlur", 8563, [] { return true; }),
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                return false;
            Voice* staff = frame->getScore()->firstStaff;
            int32_t bottom = 0;
            const int32_t top = staff->staffTop(bottom);
            host.click(onScreen(frame, staff, symbols::tickX(*staff, 0), top - 24)).hold(300);
            return true;
        },
        [&] {
            if (!settled() || !slurOf(frame->getScore()))
                return false;
            host.key(keyOf('s'), kScoreToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                return false;
            NewSlur* slur = slurOf(frame->getScore());
            Voice* on = slur->getStaff();
            host.drag(onScreen(frame, on, slur->end.x, slur->end.y),
                      onScreen(frame, on, symbols::tickX(*on, 1440), slur->end.y), 4, 300)
                .hold(300);
            return true;
        },
        [&] {
            MLineEvent* event = lineEventOf(parts[0], MScoreEvent::kSlur);
            if (!settled() || !event || int32_t(event->getStart() + event->getLength()) < 1440)
                return false;
            NewSlur* slur = slurOf(frame->getScore());
            EXPECT_NE(slur->autoShape, 0) << "an end moved: shaped over its chords";
            plainStart = slur->start.y;
            return true;
        },
        // An accent from the palette on the first note, with the symbol tool.
        pickedByClicks(host, kAccentsPalette, "ScGrafic", 8724, [] { return true; }),
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                return false;
            const UPoint head = noteHeadOnDesktop(frame, shownNoteOf(frame, parts[0], 0));
            host.click(raster::pt(head.x, head.y)).hold(300);
            return true;
        },
        [&] {
            if (!settled())
                return false;
            NewSlur* slur = slurOf(frame->getScore());
            ScGrafic* mark = nullptr;
            for (El* e = slur ? slur->getStaff()->firstElement() : nullptr; e && !e->isListEnd() && !mark; e = e->next)
                if (e->getKind() == kElScGrafic && static_cast<ScGrafic*>(e)->isAttached())
                    mark = static_cast<ScGrafic*>(e);
            Chord* first = mark ? symbols::chordBefore(mark) : nullptr;
            if (!first)
                return false;
            EXPECT_EQ(first->time, 0);
            EXPECT_EQ(lastStepOf(frame), "Insert Score Event");
            ScRect box;
            EXPECT_TRUE(mark->getBounds(box, 1));
            const bool above = slur->start.y < int32_t(first->attachY(false, 1));
            const int32_t edge = above ? box.top : box.bottom;
            // The slur's end lift, as the plain slur took it off the head.
            const int32_t lift = std::abs(int32_t(first->attachY(above, 1)) - plainStart);
            EXPECT_EQ(slur->start.y, above ? edge - lift : edge + lift) << "the start past the accent";
            EXPECT_TRUE(above ? slur->start.y < plainStart : slur->start.y > plainStart);
            return true;
        },
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    runSteps(*application, steps);
    ScSymbolPalette::instance().setCurrentSymbol(before);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The labels of an ending and a tuplet bracket drawn from the palette are typed in place: the
// select tool's double-click opens the editor on the label, Return keeps what was typed as one
// step, an emptied ending label too. A tuplet number is held to 2 ... 127 with its hooks'
// direction kept, and a text without a number keeps the number.
TEST_F(ScoreLinesInTheProgram, EndingAndTupletLabelsAreTypedInPlace)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScSymbol* before = ScSymbolPalette::instance().getCurrentSymbol();
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    const auto settled = [&] { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); };
    const auto clickAt = [&](int32_t tick, int32_t above) {
        Voice* staff = frame->getScore()->firstStaff;
        int32_t bottom = 0;
        const int32_t top = staff->staffTop(bottom);
        host.click(onScreen(frame, staff, symbols::tickX(*staff, tick), top - above)).hold(300);
        return true;
    };
    const auto recordOf = [&](uint8_t kind) -> const ScLineData* {
        MLineEvent* event = lineEventOf(parts[0], kind);
        return event ? dynamic_cast<const ScLineData*>(getScoreAttributes(event, -1)) : nullptr;
    };
    const auto endingText = [&] {
        const auto* record = dynamic_cast<const ScEndingData*>(recordOf(MScoreEvent::kEnding));
        return std::string(record && record->text.text() ? record->text.text() : "");
    };
    const auto tupletType = [&] {
        const ScLineData* record = recordOf(MScoreEvent::kTupletLine);
        return record ? int32_t(uint16_t(record->style)) : -1;
    };
    // A double-click on the tuplet bracket's middle.
    const auto openTuplet = [&] {
        ScLine* tuplet = lineOf(frame->getScore(), "ScTupletLine");
        ScPoint p1, p2;
        tuplet->endPoints(p1, p2);
        host.doubleClick(onScreen(frame, tuplet->getStaff(), (p1.x + p2.x) / 2, p1.y)).hold(300);
        return true;
    };
    // A double-click on the ending's label.
    const auto openEndingLabel = [&] {
        auto* ending = static_cast<Ending*>(lineOf(frame->getScore(), "Ending"));
        ScPoint p1, p2;
        ending->endPoints(p1, p2);
        const ScRect label = ending->labelRect(p1);
        host.doubleClick(
                onScreen(frame, ending->getStaff(), (label.left + label.right) / 2, (label.top + label.bottom) / 2))
            .hold(300);
        return true;
    };
    // The number typed into the open editor, then Return.
    std::vector<Step> typed;
    for (const auto& [text, stored] : std::vector<std::pair<std::string, int32_t>>{
             {"1", 0x8002}, {"300", 0x807F}, {"126", 0x807E}, {"x", 0x807E}}) {
        typed.push_back([&, text = text] {
            if (!scriptPlayed(host) || !editing(frame))
                return false;
            host.type(text).hold(100);
            return true;
        });
        typed.push_back([&, text = text] {
            if (!scriptPlayed(host) || fieldText(frame) != text)
                return false;
            host.key(ui::kKeyReturn).hold(300);
            return true;
        });
        typed.push_back([&, text = text, stored = stored] {
            if (!settled() || frame->textEditSession())
                return false;
            EXPECT_EQ(tupletType(), stored) << "typed \"" << text << "\"";
            EXPECT_EQ(static_cast<ScTupletLine*>(lineOf(frame->getScore(), "ScTupletLine"))->lineType, int16_t(stored));
            return openTuplet();
        });
    }
    std::vector<Step> steps = openTheScore(*application, parts, frame);
    const std::vector<Step> labels = {
        // The first ending, both hooks.
        pickedByClicks(host, kLinesPalette, "Ending", 8508, [] { return true; }),
        [&] { return scriptPlayed(host) && frame->currentTool() == ScoreEditTools::kText && clickAt(1920, 40); },
        [&] {
            if (!settled() || !lineOf(frame->getScore(), "Ending"))
                return false;
            EXPECT_EQ(endingText(), "1.");
            return true;
        },
        // Five, hooks down.
        pickedByClicks(host, kLinesPalette, "ScTupletLine", 8544, [&] { return clickAt(0, 60); }),
        [&] {
            if (!settled() || !lineOf(frame->getScore(), "ScTupletLine"))
                return false;
            EXPECT_EQ(tupletType(), 0x8005);
            host.key(keyOf('s'), kScoreToolKeys).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                return false;
            return openEndingLabel();
        },
        [&] {
            if (!scriptPlayed(host) || !editing(frame))
                return false;
            EXPECT_EQ(fieldText(frame), "1.");
            host.type("3.").hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || fieldText(frame) != "3.")
                return false;
            expectGolden(cropped(host.server().composite(), openScoreWindows().front().window->getFrame()),
                         LUMETRA_APP_TEST_DATA, "score-ending-label-open");
            host.key(ui::kKeyReturn).hold(300);
            return true;
        },
        [&] {
            if (!settled() || frame->textEditSession())
                return false;
            EXPECT_EQ(endingText(), "3.");
            EXPECT_STREQ(static_cast<Ending*>(lineOf(frame->getScore(), "Ending"))->label(), "3.");
            EXPECT_EQ(lastStepOf(frame), "Edit Text");
            return openEndingLabel();
        },
        [&] {
            // The label emptied: Return keeps the ending without one.
            if (!scriptPlayed(host) || !editing(frame))
                return false;
            EXPECT_EQ(fieldText(frame), "3.");
            host.key(ui::kKeyDelete).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !fieldText(frame).empty())
                return false;
            host.key(ui::kKeyReturn).hold(300);
            return true;
        },
        [&] {
            if (!settled() || frame->textEditSession() || endingText() != "")
                return false;
            auto* ending = static_cast<Ending*>(lineOf(frame->getScore(), "Ending"));
            EXPECT_NE(ending, nullptr) << "the ending stays";
            if (ending) {
                EXPECT_STREQ(ending->label(), "");
            }
            EXPECT_EQ(lastStepOf(frame), "Edit Text");
            return openTuplet();
        },
        [&] {
            if (!scriptPlayed(host) || !editing(frame))
                return false;
            EXPECT_EQ(fieldText(frame), "5") << "the number the bracket shows";
            return true;
        },
    };
    steps.insert(steps.end(), labels.begin(), labels.end());
    steps.insert(steps.end(), typed.begin(), typed.end());
    steps.push_back([&] {
        // The last double-click opened the editor again: Escape leaves the number.
        if (!scriptPlayed(host) || !editing(frame))
            return false;
        host.key(ui::kKeyEscape).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!settled() || frame->textEditSession())
            return false;
        EXPECT_EQ(tupletType(), 0x807E);
        // Ctrl+Z takes back the last number typed.
        host.key(keyOf('z'), ui::kCommand).hold(300);
        return true;
    });
    bool undone = false;
    steps.push_back([&] {
        if (!settled() || tupletType() != 0x807F)
            return false;
        undone = true;
        return true;
    });
    runSteps(*application, steps);
    ScSymbolPalette::instance().setCurrentSymbol(before);
    EXPECT_TRUE(undone) << "Ctrl+Z gives the number before";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A global text drawn from the palette is typed in place at once, and a double-click with the
// select tool types it again; its record keeps the staves' placement.
TEST_F(ScoreLinesInTheProgram, AGlobalTextIsTypedInPlace)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScSymbol* before = ScSymbolPalette::instance().getCurrentSymbol();
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    const auto settled = [&] { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); };
    const auto globalText = [&]() -> ScGlobalText* {
        for (Voice* s = frame->getScore()->firstStaff; s; s = s->nextStaff)
            for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
                if (auto* text = dynamic_cast<ScGlobalText*>(e); text && !e->isHidden())
                    return text;
        return nullptr;
    };
    const auto storedText = [&] {
        ScGlobalText* text = globalText();
        const ScGlobalTextAttrib* record = text ? text->globalRecord() : nullptr;
        return std::string(record && record->style.text.text() ? record->style.text.text() : "");
    };
    const auto typeAndReturn = [&](const std::string& text) {
        return std::vector<Step>{[&, text] {
                                     if (!scriptPlayed(host) || !editing(frame))
                                         return false;
                                     host.type(text).hold(100);
                                     return true;
                                 },
                                 [&, text] {
                                     if (!scriptPlayed(host) || fieldText(frame) != text)
                                         return false;
                                     host.key(ui::kKeyReturn).hold(300);
                                     return true;
                                 }};
    };
    std::vector<Step> steps = openTheScore(*application, parts, frame);
    steps.push_back(pickedByClicks(host, kOtherPalette, "ScGlobalText", 8521, [] { return true; }));
    steps.push_back([&] {
            if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                return false;
            Voice* staff = frame->getScore()->firstStaff;
            int32_t bottom = 0;
            const int32_t top = staff->staffTop(bottom);
            host.click(onScreen(frame, staff, symbols::tickX(*staff, 3840), top - 60)).hold(300);
            return true;
    });
    for (Step& step : typeAndReturn("Tutti"))
        steps.push_back(step);
    steps.push_back([&] {
        if (!settled() || frame->textEditSession() || storedText() != "Tutti")
            return false;
        EXPECT_EQ(lastStepOf(frame), "Edit Text");
        host.key(keyOf('s'), kScoreToolKeys).hold(100);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
            return false;
        ScRect box;
        ScGlobalText* text = globalText();
        EXPECT_TRUE(text && text->getBounds(box, 1));
        if (!text)
            return true;
        host.doubleClick(onScreen(frame, text->getStaff(), (box.left + box.right) / 2, (box.top + box.bottom) / 2))
            .hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || !editing(frame))
            return false;
        EXPECT_EQ(fieldText(frame), "Tutti");
        return true;
    });
    for (Step& step : typeAndReturn("Solo"))
        steps.push_back(step);
    bool retyped = false;
    steps.push_back([&] {
        if (!settled() || frame->textEditSession() || storedText() != "Solo")
            return false;
        retyped = true;
        EXPECT_NE(globalText()->globalRecord(), nullptr) << "still a global text's record";
        return true;
    });
    runSteps(*application, steps);
    ScSymbolPalette::instance().setCurrentSymbol(before);
    EXPECT_TRUE(retyped);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing

