// Score symbols on the real program: with the score window open, the symbol tool puts an
// accent on the melody's first note and an "mf" under its third, an arpeggio before the
// chords' second chord and the pedal down and up under the chords, each picked in the palette
// and clicked where it goes; a lyric line of three syllables with a hyphen and a free text are
// made through the model's commands (the window has no text entry). The window shows each of
// them, with the bar numbers its layout makes; the saved project's dump lists them and its
// exported MIDI file holds the pedal's controller events.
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
#include "score/data/ScSymbolPalette.h"
#include "score/data/ScTextAttrib.h"
#include "framework/GCommandManager.h"
#include "platform/ui/KeyCodes.h"
#include "ui/windows/UKeyCode.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/elements/ScTextEl.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/ArpeggioPedal.h"
#include "score/symbols/BarNumbers.h"
#include "score/symbols/GraphicGlyphs.h"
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

class ScoreSymbolsInTheProgram : public AppTest {
protected:
    // The tool keys: Shift+Option+Command and a letter.
    static constexpr uint8_t kToolKeys = ui::kShift | ui::kOption | ui::kCommand;
    // The palette's accent and mezzo-forte (their characters; stored as codes 68 and 58).
    static constexpr int16_t kAccent = 64, kMezzoForte = 54;
    bool settled(ScoreFrame* frame) { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); }
    // The tick of the first shown mark of the character; -1 without one.
    static int32_t markTick(ScoreFrame* frame, int16_t character)
    {
        Score* score = frame->getScore();
        for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElScGrafic && !e->isHidden() &&
                    GraphicGlyphs::character(static_cast<ScGrafic*>(e)->getGraficData()->glyph) == character)
                    return e->time;
        return -1;
    }
    static bool hasMark(ScoreFrame* frame, int16_t character) { return markTick(frame, character) >= 0; }
    static ScArpeggio* shownArpeggio(ScoreFrame* frame)
    {
        Score* score = frame->getScore();
        for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (auto* arpeggio = dynamic_cast<ScArpeggio*>(e); arpeggio && !e->isHidden())
                    return arpeggio;
        return nullptr;
    }
    template <typename Kind>
    static bool hasElement(ScoreFrame* frame)
    {
        Score* score = frame->getScore();
        for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (dynamic_cast<Kind*>(e) && !e->isHidden())
                    return true;
        return false;
    }
};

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

// What the palette window does when a symbol's button is pressed: the first symbol that
// `is` accepts becomes the current one.
template <typename Is>
void pickInThePalette(Is is)
{
    ScSymbolPalette& palette = ScSymbolPalette::instance();
    const ScSymbol* symbol = palette.findSymbol([&](const ScSymbol& s) { return is(s); });
    ASSERT_NE(symbol, nullptr);
    palette.pick(symbol->tag());
}
void pickGraphic(int16_t character)
{
    pickInThePalette([&](const ScSymbol& s) {
        const auto* grafic = dynamic_cast<const ScGraficSymbol*>(&s);
        return grafic && grafic->graphicCode == character;
    });
}

// A point of the screen `steps` staff steps under (negative: over) the centre of the note's
// head, `dx` pixels right of its left edge (the x of its chord's tick), or at its centre.
constexpr int32_t kHeadCentre = 32767;
raster::Point nearHead(ScoreFrame* frame, Note* note, int32_t steps, int32_t dx = kHeadCentre)
{
    EXPECT_NE(note, nullptr);
    if (!note)
        return raster::pt(0, 0);
    const URect head = UScoreView::noteRect(note);
    UPoint at(dx == kHeadCentre ? head.left + head.getWidth() / 2 : head.left + dx, head.top + head.getHeight() / 2);
    frame->getView()->localToGlobal(at);
    Voice* staff = note->getStaff();
    const int32_t step = staff->staffToDeviceY(staff->stepHeight) - staff->staffToDeviceY(0);
    return raster::pt(at.x, at.y + steps * step);
}

// A point of the screen `dx` pixels right of the note's head's left edge (the x of its
// chord's tick), `steps` staff steps under its staff's bottom line, or, for negative steps,
// over its top line.
raster::Point besideStaff(ScoreFrame* frame, Note* note, int32_t steps, int32_t dx)
{
    EXPECT_NE(note, nullptr);
    if (!note)
        return raster::pt(0, 0);
    const raster::Point head = nearHead(frame, note, 0, dx);
    Voice* staff = note->getStaff();
    int32_t bottom = 0;
    const int32_t top = staff->staffTop(bottom);
    UPoint at(0, staff->staffToDeviceY(steps >= 0 ? bottom + steps * staff->stepHeight : top + steps * staff->stepHeight));
    frame->getView()->localToGlobal(at);
    return raster::pt(head.h, at.y);
}

// The pedal's controller events of the part: tick and value.
std::vector<std::pair<int32_t, int32_t>> pedalEvents(MMidiPartEvent* part)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        if (auto* c = dynamic_cast<MMidiController*>(part->getNode()->getEvent(i));
            c && c->getData1() == DamperPedal::kController)
            out.emplace_back(int32_t(c->getStart()), c->getValue());
    return out;
}

TEST_F(ScoreSymbolsInTheProgram, AccentsDynamicsLyricsAndTextsShowInTheScoreWindow)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    int32_t melodyTrack = 0;
    std::vector<std::pair<int32_t, int32_t>> pedals;
    int32_t mfTick = -1;
    int16_t arpeggioHeight = 0;
    ScSymbol* picked = ScSymbolPalette::instance().getCurrentSymbol();
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  if (parts.size() != 3)
                      return false;
                  const std::vector<MEvent*> melody = notesOf(parts[0]);
                  EXPECT_GE(melody.size(), 4u);
                  if (melody.size() < 4)
                      return true;
                  // Three syllables, the first with its hyphen, and a free text over the staff.
                  addRecord(parts[0], melody[1], text("Hap-", 760.0f));
                  addRecord(parts[0], melody[2], text("py", 760.0f));
                  addRecord(parts[0], melody[3], text("day", 760.0f));
                  addScoreEvent(parts[0], MScoreEvent::kText, 0, text("Allegro", -120.0f));
                  PArrangement* document = activeProjectOf(*application);
                  document->setModified();
                  melodyTrack = trackNumberOf(document, parts[0]);
                  return scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] {
                  if (!(frame = settledScoreFrame(host)))
                      return false;
                  // The symbol tool (Shift+Option+Command+T here) with the accent picked.
                  EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "GTextDrawTool", UKeyCode('t', 0, kToolKeys)));
                  pickGraphic(kAccent);
                  host.key(keyOf('t'), kToolKeys).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                      return false;
                  host.click(nearHead(frame, shownNoteOf(frame, parts[0], 0), -3)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || !hasMark(frame, kAccent))
                      return false;
                  pickGraphic(kMezzoForte);
                  const int32_t third = int32_t(notesOf(parts[0])[2]->getStart());
                  host.click(nearHead(frame, shownNoteOf(frame, parts[0], third), 8, 0)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || !hasMark(frame, kMezzoForte))
                      return false;
                  // Free at the tick under the click: at the third note or a little after.
                  mfTick = markTick(frame, kMezzoForte);
                  const int32_t third = int32_t(notesOf(parts[0])[2]->getStart());
                  EXPECT_GE(mfTick, third);
                  EXPECT_LT(mfTick, third + 240);
                  pickInThePalette([](const ScSymbol& s) {
                      const auto* arpeggio = dynamic_cast<const ArpeggioSymbol*>(&s);
                      return arpeggio && arpeggio->subtype == ScArpeggio::kWave;
                  });
                  host.click(besideStaff(frame, shownNoteOf(frame, parts[1], 1920), -1, -3)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || !hasElement<ScArpeggio>(frame))
                      return false;
                  pickInThePalette([](const ScSymbol& s) {
                      const auto* pedal = dynamic_cast<const DamperPedalSymbol*>(&s);
                      return pedal && pedal->down;
                  });
                  host.click(besideStaff(frame, shownNoteOf(frame, parts[1], 0), 6, 0)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || pedalEvents(parts[1]).size() != 1)
                      return false;
                  pickInThePalette([](const ScSymbol& s) {
                      const auto* pedal = dynamic_cast<const DamperPedalSymbol*>(&s);
                      return pedal && !pedal->down;
                  });
                  host.click(besideStaff(frame, shownNoteOf(frame, parts[1], 1920), 6, 0)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || pedalEvents(parts[1]).size() != 2)
                      return false;
                  pedals = pedalEvents(parts[1]);
                  std::sort(pedals.begin(), pedals.end());
                  EXPECT_EQ(pedals[0].second, 127);
                  EXPECT_EQ(pedals[1].second, 0);
                  // At the tick under the click: the chords' first and fifth.
                  EXPECT_GE(pedals[0].first, 0);
                  EXPECT_LT(pedals[0].first, 480);
                  EXPECT_GE(pedals[1].first, 1920);
                  EXPECT_LT(pedals[1].first, 2400);
                  const std::vector<MEvent*> melody = notesOf(parts[0]);
                  const auto tick = [&](size_t i) { return int32_t(melody[i]->getStart()); };
                  const Shown expected = {{"arpeggio", 1920, "0", false},
                                          {"pedal", pedals[0].first, "down", false},
                                          {"pedal", pedals[1].first, "up", false},
                                          {"text", 0, "Allegro", false},
                                          {"mark", 0, "68", true},
                                          {"text", tick(1), "Hap", true},
                                          {"mark", mfTick, "58", false},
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
                  // The arrow tool drags the arpeggio's bottom end down.
                  EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "GSelectTool", UKeyCode('a', 0, kToolKeys)));
                  host.key(keyOf('a'), kToolKeys).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                      return false;
                  ScArpeggio* arpeggio = shownArpeggio(frame);
                  ScRect handles[2];
                  EXPECT_NE(arpeggio, nullptr);
                  if (!arpeggio || arpeggio->getHitRects(handles) != 2)
                      return true;
                  arpeggioHeight = getArpHeight(*arpeggio);
                  const ScRect bottom = arpeggio->getStaff()->rectToDevice(handles[1]);
                  UPoint at((bottom.left + bottom.right) / 2, (bottom.top + bottom.bottom) / 2);
                  frame->getView()->localToGlobal(at);
                  host.drag(raster::pt(at.x, at.y), raster::pt(at.x + 3, at.y + 12), 6, 300).hold(300);
                  return true;
              },
              [&] {
                  ScArpeggio* arpeggio = shownArpeggio(frame);
                  if (!settled(frame) || !arpeggio || getArpHeight(*arpeggio) == arpeggioHeight)
                      return false;
                  EXPECT_GT(getArpHeight(*arpeggio), arpeggioHeight);
                  EXPECT_EQ(arpeggio->time, 1920) << "the sign stays at its chord";
                  return host.scriptMenuChoice({"File", "Save"});
              },
              [&] {
                  PArrangement* document = activeProjectOf(*application);
                  return document && !document->needsSave();
              }});
    ScSymbolPalette::instance().setCurrentSymbol(picked);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    ASSERT_EQ(pedals.size(), 2u);

    // The saved project's score dump lists them too.
    ASSERT_GT(melodyTrack, 0);
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string command = demoCliCommand(folder) + "score " + (folder / "Demo" / "Demo.lpr").string() +
                                " --tracks " + std::to_string(melodyTrack) + " --dump 2>&1";
    const std::string dump = commandOutput(command);
    const std::string mf = "mark: tick " + std::to_string(mfTick) + ", code 58, character 54";
    for (const std::string& line : {std::string("mark: tick 0, code 68, character 64, attached"), mf,
                                    std::string("text: tick 0\n"), std::string("text: tick 480, lyric"),
                                    std::string("text: tick 960, lyric"), std::string("Bar number of staff 1: tick 0 \"1\"")})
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
    EXPECT_TRUE(hasPedal(pedals[0].first, 127)) << listing;
    EXPECT_TRUE(hasPedal(pedals[1].first, 0)) << listing;
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
