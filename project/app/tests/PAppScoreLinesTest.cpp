// Slurs and time signatures on the real program: a slur over the melody's first four notes
// made through the model's commands, the imported 4/4 then 3/4, and a 4/4 entered with the
// pencil in the tempo track window; the score window shows each at its bar, and the saved
// project keeps them.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/PSignatureView.h"
#include "framework/editors/GToolButton.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/MTrackEvent.h"
#include "model/commands/MInsertCommand.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/elements/TimeSign.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/Slurs.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ScoreLinesInTheProgram = AppTest;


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

NewSlur* slurOf(Score* score)
{
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (auto* slur = dynamic_cast<NewSlur*>(e))
                return slur;
    return nullptr;
}

void insert(MMidiPartEvent* part, MEvent* event, ScAttrib* record)
{
    setScoreAttributes(event, record);
    record->release();
    auto* command = new MInsertCommand(event, part->getNode());
    command->execute();
    command->release();
}

void addLine(MMidiPartEvent* part, uint8_t kind, int32_t at, int32_t length, int16_t type, int32_t y)
{
    auto* record = new ScLineData();
    record->y1 = record->y2 = y;
    record->style = type;
    auto* event = new MLineEvent();
    event->setKind(kind);
    event->setStart(at);
    event->setLength(length);
    insert(part, event, record);
}

void addMark(MMidiPartEvent* part, int32_t at)
{
    auto* record = new ScRehearsalData();
    record->coord.y = -80.0f;
    auto* event = new MScoreEvent();
    event->setKind(Rehearsal::kEventKind);
    event->setStart(at);
    insert(part, event, record);
}

// The line marks and rehearsal marks the score shows, in staff order.
std::vector<std::string> marksOf(Score* score)
{
    std::vector<std::string> found;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (auto* line = dynamic_cast<ScLine*>(e))
                found.push_back(std::string(line->getClassName()) + " " + std::to_string(e->time) +
                                ((e->flags & ScLine::kContinuation) ? " continued" : ""));
            else if (auto* mark = dynamic_cast<Rehearsal*>(e))
                found.push_back("Rehearsal " + mark->text());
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

TEST_F(ScoreLinesInTheProgram, ASlurAndTheSignaturesShowAtTheirBarsAndAreSaved)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    int32_t melodyTrack = 0;
    std::vector<std::pair<int32_t, std::string>> lastSeen;
    // The fourth bar: the second of 3/4.
    constexpr int32_t kEnteredBar = 5280;
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  if (parts.size() != 3)
                      return false;
                  // A slur from the melody's first note to its fourth, shaped over its chords.
                  auto* record = new SlurData(SlurData::kStyleThin);
                  record->autoShape = NewSlur::kAuto;
                  auto* slur = new MLineEvent();
                  slur->setKind(MScoreEvent::kSlur);
                  slur->setStart(0);
                  slur->setLength(1440);
                  setScoreAttributes(slur, record);
                  record->release();
                  auto* command = new MInsertCommand(slur, parts[0]->getNode());
                  command->execute();
                  command->release();
                  // A crescendo under the second bar, an octave line from the fourth bar over
                  // the line break, rehearsal marks at the first and the third bar.
                  addLine(parts[0], MScoreEvent::kCrescendo, 1920, 1920, 0, 720);
                  addLine(parts[0], MScoreEvent::kOctave, 5280, 2400, 0, -160);
                  addMark(parts[0], 0);
                  addMark(parts[0], 3840);
                  PArrangement* document = activeProjectOf(*application);
                  document->setModified();
                  melodyTrack = trackNumberOf(document, parts[0]);
                  return scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] {
                  if (!(frame = settledScoreFrame(host)))
                      return false;
                  const std::vector<std::pair<int32_t, std::string>> imported = {{0, "4/4"}, {3840, "3/4"}};
                  EXPECT_EQ(signaturesOf(frame->getScore()), imported);
                  NewSlur* slur = slurOf(frame->getScore());
                  EXPECT_NE(slur, nullptr);
                  if (slur) {
                      EXPECT_EQ(slur->time, 0);
                      EXPECT_EQ(slur->endTicks, 1440);
                      EXPECT_EQ(slur->autoShape, NewSlur::kAuto) << "shaped over its four chords";
                      EXPECT_LT(slur->start.x, slur->end.x);
                  }
                  const int32_t secondLine = frame->getScore()->firstStaff->systemLast->nextStaff
                                                 ? frame->getScore()->firstStaff->systemLast->nextStaff->time
                                                 : 0;
                  EXPECT_EQ(secondLine, 6720) << "the octave line crosses the break";
                  EXPECT_EQ(marksOf(frame->getScore()),
                            (std::vector<std::string>{"Rehearsal A", "ScCresc 1920", "Rehearsal B", "OctaveSym 5280",
                                                      "OctaveSym 6720 continued"}));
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
                  if (!scriptPlayed(host) || frame->rebuildPending() || frame->updatePending())
                      return false;
                  const std::vector<std::pair<int32_t, std::string>> entered = {
                      {0, "4/4"}, {3840, "3/4"}, {kEnteredBar, "4/4"}};
                  lastSeen = signaturesOf(frame->getScore());
                  if (lastSeen != entered)
                      return false;
                  const std::vector<OpenScoreWindow> windows = openScoreWindows();
                  if (windows.empty())
                      return false;
                  windows.front().window->bringToFront();
                  return true;
              },
              [&] {
                  if (!host.runUntilIdle())
                      return false;
                  const std::vector<OpenScoreWindow> windows = openScoreWindows();
                  const raster::PixelMap& desktop = host.server().composite();
                  expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                               "score-slur-and-signatures");
                  return host.scriptMenuChoice({"File", "Save"});
              },
              [&] {
                  PArrangement* document = activeProjectOf(*application);
                  return document && !document->needsSave();
              }});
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
                             "slur: tick 0, to 1440, thin, shaped", "line: ScCresc, tick 1920, to 3840, type 0",
                             "line: OctaveSym, tick 5280, to 7680, type 0, goes on",
                             // (The dump's own line breaks after the fourth bar's four beats.)
                             "to 7680, type 0, continued", "rehearsal: tick 0, \"A\"",
                             "rehearsal: tick 3840, \"B\""})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
