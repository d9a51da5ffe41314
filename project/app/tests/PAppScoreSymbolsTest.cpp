// Score symbols on the real program: an accent on the melody's first note, an "mf" under its
// third, a lyric line of three syllables with a hyphen and a free text, made through the
// model's commands; the score window opened from the MIDI menu shows each of them, with the
// bar numbers its layout makes.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/commands/MInsertCommand.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "model/MTrackEvent.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScTextAttrib.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/elements/ScTextEl.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/ArpeggioPedal.h"
#include "score/symbols/BarNumbers.h"
#include "score/symbols/ScGrafic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ScoreSymbolsInTheProgram = AppTest;

// What a command writes.

// The melody's notes in order.
std::vector<MEvent*> notesOf(MMidiPartEvent* part)
{
    std::vector<MEvent*> notes;
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        if (auto* note = dynamic_cast<MMidiNote*>(part->getNode()->getEvent(i)))
            notes.push_back(note);
    return notes;
}

void addRecord(MMidiPartEvent* part, MEvent* event, ScAttrib* record)
{
    auto* command = new MAddData(event, part->getNode(), record);
    record->release();
    command->execute();
    command->release();
}

ScTextAttrib* text(const char* content, float y)
{
    auto* record = new ScTextAttrib();
    record->style.text = content;
    record->style.position.y = y;
    return record;
}

void addScoreEvent(MMidiPartEvent* part, uint8_t kind, double at, ScAttrib* record)
{
    auto* event = new MScoreEvent();
    event->setKind(kind);
    event->setStart(at);
    setScoreAttributes(event, record);
    record->release();
    auto* command = new MInsertCommand(event, part->getNode());
    command->execute();
    command->release();
}

// The marks and texts of the score's staves: kind, tick, glyph code or text, attached.
using Shown = std::vector<std::tuple<std::string, int32_t, std::string, bool>>;
Shown shownSymbols(Score* score)
{
    Shown shown;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (auto* mark = dynamic_cast<ScGrafic*>(e); mark && !e->isKind(kElSysName))
                shown.emplace_back("mark", e->time, std::to_string(mark->getGraficData()->glyph), mark->isAttached());
            else if (auto* t = dynamic_cast<ScTextEl*>(e))
                shown.emplace_back("text", e->time, t->shownText(), t->isLyric());
            else if (auto* a = dynamic_cast<ScArpeggio*>(e))
                shown.emplace_back("arpeggio", e->time, std::to_string(a->type()), false);
            else if (auto* p = dynamic_cast<DamperPedal*>(e))
                shown.emplace_back("pedal", e->time, p->isDown() ? "down" : "up", false);
        }
    return shown;
}

TEST_F(ScoreSymbolsInTheProgram, AccentsDynamicsLyricsAndTextsShowInTheScoreWindow)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    int32_t melodyTrack = 0;
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  if (parts.size() != 3)
                      return false;
                  const std::vector<MEvent*> melody = notesOf(parts[0]);
                  EXPECT_GE(melody.size(), 4u);
                  if (melody.size() < 4)
                      return true;
                  // An accent (placed by its note), "mf" below the staff, three syllables.
                  addRecord(parts[0], melody[0], new ScCoordAttrib(0.0f, ScCoord::kAutoVertical, 0, 68, 0.0f));
                  addScoreEvent(parts[0], MScoreEvent::kGraphic, melody[2]->getStart(),
                                new ScCoordAttrib(0.0f, 0, 0, 58, 440.0f));
                  addRecord(parts[0], melody[1], text("Hap-", 760.0f));
                  addRecord(parts[0], melody[2], text("py", 760.0f));
                  addRecord(parts[0], melody[3], text("day", 760.0f));
                  addScoreEvent(parts[0], MScoreEvent::kText, 0, text("Allegro", -120.0f));
                  // An arpeggio before the chords' second chord, the pedal down at bar 1 and up
                  // at bar 2 (controller events of the chords' part).
                  auto* arpeggio = new ScArpAttrib();
                  arpeggio->coord.set(0.0f, 0, -40.0f);
                  arpeggio->value1 = 400;
                  arpeggio->value2 = ScArpeggio::kWave;
                  addScoreEvent(parts[1], MScoreEvent::kArpeggio, 1920, arpeggio);
                  for (const auto& [at, value] : {std::pair{0.0, 127}, std::pair{1920.0, 0}}) {
                      auto* pedal = new MMidiController(DamperPedal::kController, value);
                      pedal->setStart(at);
                      auto* command = new MInsertCommand(pedal, parts[1]->getNode());
                      command->execute();
                      command->release();
                  }
                  PArrangement* document = activeProjectOf(*application);
                  document->setModified();
                  melodyTrack = trackNumberOf(document, parts[0]);
                  return scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] {
                  if (!(frame = settledScoreFrame(host)))
                      return false;
                  const std::vector<MEvent*> melody = notesOf(parts[0]);
                  const auto tick = [&](size_t i) { return int32_t(melody[i]->getStart()); };
                  const Shown expected = {{"arpeggio", 1920, "0", false},
                                          {"pedal", 0, "down", false},
                                          {"pedal", 1920, "up", false},
                                          {"text", 0, "Allegro", false},
                                          {"mark", 0, "68", true},
                                          {"text", tick(1), "Hap", true},
                                          {"mark", tick(2), "58", false},
                                          {"text", tick(2), "py", true},
                                          {"text", tick(3), "day", true}};
                  Shown shown = shownSymbols(frame->getScore());
                  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
                      return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
                  });
                  Shown sorted = expected;
                  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
                      return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
                  });
                  EXPECT_EQ(shown, sorted);
                  // The layout numbers the first bar over the system's first staff.
                  Voice* first = frame->getScore()->firstStaff;
                  std::vector<std::pair<int32_t, int16_t>> numbers;
                  for (El* e = first ? first->firstElement() : nullptr; e && !e->isListEnd(); e = e->next)
                      if (auto* number = dynamic_cast<Barnum*>(e))
                          numbers.emplace_back(number->time, number->number);
                  EXPECT_FALSE(numbers.empty());
                  if (!numbers.empty()) {
                      EXPECT_EQ(numbers.front(), std::make_pair(0, int16_t(1)));
                  }
                  const raster::PixelMap& desktop = host.server().composite();
                  expectGolden(cropped(desktop, openScoreWindows().front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                               "score-symbols");
                  return host.scriptMenuChoice({"File", "Save"});
              },
              [&] {
                  PArrangement* document = activeProjectOf(*application);
                  return document && !document->needsSave();
              }});
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    // The saved project's score dump lists them too.
    ASSERT_GT(melodyTrack, 0);
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string command = demoCliCommand(folder) + "score " + (folder / "Demo" / "Demo.lpr").string() +
                                " --tracks " + std::to_string(melodyTrack) + " --dump 2>&1";
    const std::string dump = commandOutput(command);
    for (const char* line : {"mark: tick 0, code 68, character 64, attached", "mark: tick 960, code 58, character 54",
                             "text: tick 0\n", "text: tick 480, lyric", "text: tick 960, lyric",
                             "Bar number of staff 1: tick 0 \"1\""})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;

    // The pedal is a real controller: the exported file holds it.
    const std::filesystem::path midi = folder / "symbols.mid";
    ASSERT_EQ(runCommand(demoCliCommand(folder) + "export-midi " + (folder / "Demo" / "Demo.lpr").string() + " " +
                         midi.string() + " >/dev/null 2>&1"),
              0);
    const std::string listing = commandOutput("/usr/bin/midicsv " + midi.string() + " 2>&1");
    // "track, tick, Control_c, channel, 64, value" at the two ticks, whatever the channel.
    auto hasPedal = [&listing](int32_t tick, int32_t value) {
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            const std::string at = ", " + std::to_string(tick) + ", Control_c, ";
            const std::string end = ", 64, " + std::to_string(value);
            if (line.find(at) != std::string::npos && line.size() >= end.size() &&
                line.compare(line.size() - end.size(), end.size(), end) == 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(hasPedal(0, 127)) << listing;
    EXPECT_TRUE(hasPedal(1920, 0)) << listing;
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
