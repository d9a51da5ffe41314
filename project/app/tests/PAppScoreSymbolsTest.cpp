// Score symbols on the real program: with the score window open, the symbol tool puts an
// accent on the melody's first note and an "mf" under its third, an arpeggio before the
// chords' second chord and the pedal down and up under the chords, each picked by clicks in the
// symbol palette (MIDI > Scores > "Symbol Palette...", the palette's button, the symbol) and
// clicked where it goes; "Toggle" puts the accent into the custom palette, which its file keeps; a lyric line of three syllables with a hyphen and a free text are
// made through the model's commands (no palette symbol inserts a lyric: a text is attached only
// when a word of the user's list asks for it). The window shows each of
// them, with the bar numbers its layout makes; the saved project's dump lists them and its
// exported MIDI file holds the pedal's controller events.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreLinesScenes.h"
#include "project/app/tests/ScoreSymbolsScenes.h"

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
#include "score/editor/ScoreSymbolPalettes.h"
#include "score/editor/ScoreTextEditSession.h"
#include "score/ui/ScorePanels.h"
#include "ui/controls/UTextButton.h"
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

// Runs the application on a scripted host through lists of steps given to runSteps: a step returns
// false while the state it waits for has not come, and true once it has acted, so its guard must
// stand before its clicks. The steps hand state on through locals captured by reference, such as
// the parts, the score frame and measured ticks. When the steps are done, both tests put the
// shared palette's current symbol back, check the exit code and release the application. Only then
// do they read the settings and project files, so these checks see what was stored and not what
// was in memory.
class ScoreSymbolsInTheProgram : public AppTest {
protected:
    // The tool keys: Shift+Option+Command and a letter.
    static constexpr uint8_t kToolKeys = ui::kShift | ui::kOption | ui::kCommand;
    static constexpr int16_t kAccent = kAccentCharacter, kMezzoForte = kMezzoForteCharacter;
    // Three things must be over: the scripted input, a rebuild and an update of the frame. Testing
    // the script alone could let a step read the score between a click and the layout that follows
    // from it.
    bool settled(ScoreFrame* frame) { return scriptPlayed(host) && !frame->rebuildPending() && !frame->updatePending(); }
    static bool hasMark(ScoreFrame* frame, int16_t character) { return markTick(frame, character) >= 0; }
};

// The marks and texts of the score's staves: kind, tick, glyph code or text, attached.
using Shown = std::vector<std::tuple<std::string, int32_t, std::string, bool>>;
// Walks the staves in order and each staff's element list up to its end element; a null score
// gives an empty list. The third field depends on the kind: a glyph code, the text, the arpeggio's
// type, or "down" and "up". The last one is isAttached() for a mark, isLyric() for a text, and
// false for arpeggios and pedals.
Shown shownSymbols(Score* score)
{
    Shown shown;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            // A ScGrafic of kind kElSysName is kept out of the marks, so it does not upset the
            // exact comparison with the expected list.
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

// The ticks of the mf and the pedals depend on where the clicks land, so the steps measure them,
// check them against a range and keep them. The expected list, the dump and the exported file are
// then compared with those measured values.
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
    // The palette is a shared instance that outlives this test, so its current symbol is
    // remembered here and set again after the steps.
    ScSymbol* picked = ScSymbolPalette::instance().getCurrentSymbol();
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  // The project may not hold its three parts yet when this step first runs;
                  // returning false leaves it for another try, before anything is added.
                  if (parts.size() != 3)
                      return false;
                  EXPECT_TRUE(addMelodyTexts(parts[0], {"Hap-", "py", "day"}, 0));
                  PArrangement* document = activeProjectOf(*application);
                  document->setModified();
                  // The number is taken while the document is open, because the dump command needs
                  // it after the application has been released.
                  melodyTrack = trackNumberOf(document, parts[0]);
                  return scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] { return (frame = settledScoreFrame(host)) != nullptr; },
              // Each symbol as a user picks it: its palette's button, then the symbol; the pick
              // takes the symbol tool, and a click in the score puts the symbol there.
              pickedByClicks(host, kAccentsPalette, "ScGrafic", kAccentGlyph,
                             [&] {
                                 // The pick has to bring in the symbol tool first, since a click
                                 // made with another tool would not insert the accent. This
                                 // callback is the one that checks it; those of the later picks
                                 // click at once.
                                 if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kText)
                                     return false;
                                 host.click(nearHead(frame, shownNoteOf(frame, parts[0], 0), -3)).hold(300);
                                 return true;
                             }),
              [&] { return settled(frame) && hasMark(frame, kAccent); },
              // The accents' palette with the accent picked; then the accent goes into the
              // custom palette, which then shows it.
              [&] {
                  // The picture is compared before "Toggle" is clicked, so it shows the palette as
                  // the pick left it.
                  ScorePanel* panel = findOpenScorePanel(CreatePalettePanel::kNumber);
                  EXPECT_NE(panel, nullptr);
                  if (panel)
                      expectGolden(cropped(host.server().composite(), panel->getFrame()), LUMETRA_APP_TEST_DATA,
                                   "score-symbol-palette-accents");
                  host.click(centreOnScreen(shownPalette()->toggleButton())).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  host.click(centreOnScreen(shownPalette()->paletteButton(kCustomPalette))).hold(100);
                  return true;
              },
              [&] {
                  // Waits for the custom palette to be the one shown; before that, cellOf would
                  // look for the accent among another palette's cells.
                  if (!scriptPlayed(host) || shownPalette()->getPalette() != kCustomPalette)
                      return false;
                  EXPECT_NE(shownPalette()->cellOf(paletteSymbol("ScGrafic", kAccentGlyph)), nullptr);
                  // Exactly one symbol is expected, so the test relies on a custom palette that
                  // was empty when it began.
                  EXPECT_EQ(scorePaletteSymbols(kCustomPalette).size(), 1u);
                  return true;
              },
              pickedByClicks(host, kDynamicsPalette, "ScGrafic", kMezzoForteGlyph,
                             [&] {
                                 const int32_t third = int32_t(noteEventsOf(parts[0])[2]->getStart());
                                 host.click(nearHead(frame, shownNoteOf(frame, parts[0], third), 8, 0)).hold(300);
                                 return true;
                             }),
              [&] {
                  if (!settled(frame) || !hasMark(frame, kMezzoForte))
                      return false;
                  // Free at the tick under the click: at the third note or a little after.
                  mfTick = markTick(frame, kMezzoForte);
                  // The range is half open: with a third note at 960, ticks 960 to 1199 pass and
                  // 1200 fails.
                  const int32_t third = int32_t(noteEventsOf(parts[0])[2]->getStart());
                  EXPECT_GE(mfTick, third);
                  EXPECT_LT(mfTick, third + 240);
                  return true;
              },
              pickedByClicks(host, kArpeggiosPalette, "ScArpeggio", kWavyArpeggioGlyph,
                             [&] {
                                 host.click(besideStaff(frame, shownNoteOf(frame, parts[1], 1920), -1, -3)).hold(300);
                                 return true;
                             }),
              [&] { return settled(frame) && shownArpeggio(frame); },
              pickedByClicks(host, kPedalsPalette, "DamperPedal", kPedalDownGlyph,
                             [&] {
                                 host.click(besideStaff(frame, shownNoteOf(frame, parts[1], 0), 6, 0)).hold(300);
                                 return true;
                             }),
              [&] { return settled(frame) && pedalEvents(parts[1]).size() == 1; },
              pickedByClicks(host, kPedalsPalette, "DamperPedal", kPedalUpGlyph,
                             [&] {
                                 host.click(besideStaff(frame, shownNoteOf(frame, parts[1], 1920), 6, 0)).hold(300);
                                 return true;
                             }),
              [&] {
                  if (!settled(frame) || pedalEvents(parts[1]).size() != 2)
                      return false;
                  pedals = pedalEvents(parts[1]);
                  // Pairs sort by their first member, the tick, so the earlier event comes first
                  // whatever order the part gave: {1920, 0} and {0, 127} become {0, 127} and
                  // {1920, 0}. The checks below rely on the down being at index 0.
                  std::sort(pedals.begin(), pedals.end());
                  EXPECT_EQ(pedals[0].second, 127);
                  EXPECT_EQ(pedals[1].second, 0);
                  // At the tick under the click: the chords' first and fifth.
                  EXPECT_GE(pedals[0].first, 0);
                  EXPECT_LT(pedals[0].first, 480);
                  EXPECT_GE(pedals[1].first, 1920);
                  EXPECT_LT(pedals[1].first, 2400);
                  const std::vector<MEvent*> melody = noteEventsOf(parts[0]);
                  const auto tick = [&](size_t i) { return int32_t(melody[i]->getStart()); };
                  // The syllables sit on the melody's second to fourth notes, as tick(1) to
                  // tick(3) count from zero. "Hap-" is expected as "Hap", because the hyphen is
                  // not part of the shown text. The mf is free, hence false, while the accent is
                  // attached to its note.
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
                  // shownSymbols lists staff by staff, so both lists are ordered by tick and then
                  // by kind before they are compared; at tick 0 a mark comes before a text. The
                  // text itself is not in the key: two entries of one kind at one tick would have
                  // no fixed order, and the comparison could then fail by chance.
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
                      // The bar number belongs to tick 0 and counts from 1. Only the first entry
                      // is checked, so the layout may number further bars.
                      EXPECT_EQ(numbers.front(), std::make_pair(0, int16_t(1)));
                  }
                  // The picture has to be taken before the arrow tool drags the arpeggio, since
                  // the golden shows the sign at the height it was inserted with.
                  const raster::PixelMap& desktop = host.server().composite();
                  expectGolden(cropped(desktop, openScoreWindows().front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                               "score-symbols");
                  // The arrow tool drags the arpeggio's bottom end down.
                  EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "GSelectTool", UKeyCode('a', 0, kToolKeys)));
                  host.key(keyOf('a'), kToolKeys).hold(100);
                  return true;
              },
              [&] {
                  // The key press is played by the script, so the drag waits until the select tool
                  // is really current; with the symbol tool a press in the score would insert
                  // instead.
                  if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSelect)
                      return false;
                  ScArpeggio* arpeggio = shownArpeggio(frame);
                  ScRect handles[2];
                  EXPECT_NE(arpeggio, nullptr);
                  if (!arpeggio || arpeggio->getHitRects(handles) != 2)
                      return true;
                  // The height before the drag is kept, because the next step recognises the
                  // finished drag by a height that differs from it.
                  arpeggioHeight = getArpHeight(*arpeggio);
                  // The handle goes from the staff's coordinates to device coordinates, its centre
                  // is taken there, and the view turns that into the desktop point the mouse
                  // needs. A rectangle from 10 to 14 across and 40 to 44 down gives the centre
                  // (12, 42) before the last conversion.
                  const ScRect bottom = arpeggio->getStaff()->rectToDevice(handles[1]);
                  UPoint at((bottom.left + bottom.right) / 2, (bottom.top + bottom.bottom) / 2);
                  frame->getView()->localToGlobal(at);
                  // The end point lies 12 lower and only 3 to the right: the height should grow,
                  // while the sign must keep its tick, which the next step checks.
                  host.drag(raster::pt(at.x, at.y), raster::pt(at.x + 3, at.y + 12), 6, 300).hold(300);
                  return true;
              },
              [&] {
                  ScArpeggio* arpeggio = shownArpeggio(frame);
                  // An unchanged height means the drag has not taken effect yet, so the step tries
                  // again; whether it grew is checked only after that.
                  if (!settled(frame) || !arpeggio || getArpHeight(*arpeggio) == arpeggioHeight)
                      return false;
                  EXPECT_GT(getArpHeight(*arpeggio), arpeggioHeight);
                  EXPECT_EQ(arpeggio->time, 1920) << "the sign stays at its chord";
                  return host.scriptMenuChoice({"File", "Save"});
              },
              [&] {
                  PArrangement* document = activeProjectOf(*application);
                  // The run may end only when the save is done, because the commands below read
                  // the project file from disk.
                  return document && !document->needsSave();
              }});
    ScSymbolPalette::instance().setCurrentSymbol(picked);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    // The vector stays empty if the steps did not get as far as the pedals, and the checks at the
    // end index both entries.
    ASSERT_EQ(pedals.size(), 2u);

    // The custom palette went into its file with the settings.
    {
        // A new palette object is filled from the file, so what the shared instance still holds in
        // memory cannot satisfy these checks.
        ScSymbolPalette stored;
        ASSERT_TRUE(stored.loadFile());
        // The stored symbol is another object than the palette's own, so a description built from
        // the same tag is compared by value and not by pointer.
        const ScSymbolDesc accent(int32_t(paletteSymbol("ScGrafic", kAccentGlyph)->tag()));
        ASSERT_EQ(stored.userPalette().getCount(), 1);
        EXPECT_TRUE(stored.userPalette().at(0)->isEqual(&accent));
    }

    // The saved project's score dump lists them too.
    ASSERT_GT(melodyTrack, 0);
    const std::filesystem::path folder = folders.root() / "demo";
    // The error output is joined to the dump, so a failing command shows its message in the
    // failure text below.
    const std::string command = demoCliCommand(folder) + "score " + (folder / "Demo" / "Demo.lpr").string() +
                                " --tracks " + std::to_string(melodyTrack) + " --dump 2>&1";
    const std::string dump = commandOutput(command);
    const std::string mf = "mark: tick " + std::to_string(mfTick) + ", code 58, character 54";
    // The free text's line is searched with its line end, so that "text: tick 0, lyric" could not
    // pass for it.
    for (const std::string& line : {std::string("mark: tick 0, code 68, character 64, attached"), mf,
                                    std::string("text: tick 0\n"), std::string("text: tick 480, lyric"),
                                    std::string("text: tick 960, lyric"), std::string("Bar number of staff 1: tick 0 \"1\"")})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;

    // The pedal is a real controller: the exported file holds it.
    const std::filesystem::path midi = folder / "symbols.mid";
    // The export's output is thrown away and its exit status is the check; without a written file
    // the listing below would have nothing to find.
    ASSERT_EQ(runCommand(demoCliCommand(folder) + "export-midi " + (folder / "Demo" / "Demo.lpr").string() + " " +
                         midi.string() + " >/dev/null 2>&1"),
              0);
    const std::string listing = commandOutput("/usr/bin/midicsv " + midi.string() + " 2>&1");
    // "track, tick, Control_c, channel, 64, value" at the two ticks, whatever the channel.
    auto hasPedal = [&listing](int32_t tick, int32_t value) {
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            // The separators on both sides make the tick match as a whole number: 920 is not found
            // in ", 1920, Control_c, ".
            const std::string at = ", " + std::to_string(tick) + ", Control_c, ";
            const std::string end = ", 64, " + std::to_string(value);
            // The size is tested before the subtraction, which would wrap round for a line shorter
            // than the ending. A line such as "2, 1920, Control_c, 0, 64, 0" matches tick 1920 and
            // value 0: the tick part is found in the middle and ", 64, 0" at the end. Controller
            // 64 is the damper pedal in the MIDI standard.
            if (line.find(at) != std::string::npos && line.size() >= end.size() &&
                line.compare(line.size() - end.size(), end.size(), end) == 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(hasPedal(pedals[0].first, 127)) << listing;
    EXPECT_TRUE(hasPedal(pedals[1].first, 0)) << listing;
}

// The word list as a user keeps it: the free text "Allegro" clicked (selected), the palette's
// "Words" shows the list's four untitled words; "Add Text" adds "Allegro", a click on it picks
// it and a click in the score inserts "Allegro" there (Return keeps it); the first untitled
// word picked and "Remove Text" take it out. The list goes into its file with the settings.
TEST_F(ScoreSymbolsInTheProgram, TheWordListsAddAndRemoveTextButtonsKeepTheUsersWords)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    ScSymbol* picked = ScSymbolPalette::instance().getCurrentSymbol();
    std::vector<std::string> shownWords, afterRemove;
    // The cells are asked for at each call, so the number of labels tells a waiting step when a
    // word was added or removed. Without an open palette the list is empty.
    const auto labels = [] {
        std::vector<std::string> texts;
        if (ScSymbolPaletteView* view = shownPalette())
            for (ScWordCell* cell : view->wordCells())
                texts.push_back(cell->label());
        return texts;
    };
    // Counts on the first staff only. The demo's own free text gives one, so two means that the
    // click has inserted another. The frame must be set before this is called.
    const auto allegros = [&] {
        int32_t count = 0;
        for (El* e = frame->getScore()->firstStaff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (auto* text = dynamic_cast<ScTextEl*>(e); text && text->shownText() == "Allegro")
                ++count;
        return count;
    };
    runSteps(*application,
             {[&] {
                  parts = threeTrackParts(activeProjectOf(*application));
                  if (parts.size() != 3)
                      return false;
                  EXPECT_TRUE(addMelodyTexts(parts[0], {"Hap-", "py"}, 0));
                  return scriptSelectThreeParts(host, activeProjectOf(*application));
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
              [&] {
                  if (!(frame = settledScoreFrame(host)) || !shownTextOf(frame, "Allegro"))
                      return false;
                  host.click(centreOnDesktop(frame, shownTextOf(frame, "Allegro"))).hold(300);
                  return true;
              },
              [&] {
                  // The text must be selected before the palette's "Add Text" is used, as that is
                  // where the new word comes from.
                  if (!settled(frame) || !shownTextOf(frame, "Allegro") || !shownTextOf(frame, "Allegro")->isSelected())
                      return false;
                  return host.scriptMenuChoice({"MIDI", "Scores", "Symbol Palette..."});
              },
              [&] {
                  ScSymbolPaletteView* view = shownPalette();
                  if (!scriptPlayed(host) || !view)
                      return false;
                  host.click(centreOnScreen(view->paletteButton(kWordsPalette))).hold(100);
                  return true;
              },
              [&] {
                  ScSymbolPaletteView* view = shownPalette();
                  if (!scriptPlayed(host) || view->getPalette() != kWordsPalette)
                      return false;
                  EXPECT_EQ(labels(), std::vector<std::string>(4, "Untitled"));
                  host.click(centreOnScreen(view->addTextButton())).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || labels().size() != 5)
                      return false;
                  // A copy is kept for the check after the run, since the list is shortened again
                  // by the last steps.
                  shownWords = labels();
                  host.moveTo(raster::pt(1200, 780)).hold(100); // no help tag over the panel
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  host.server().flush();
                  ScorePanel* panel = findOpenScorePanel(CreatePalettePanel::kNumber);
                  EXPECT_NE(panel, nullptr);
                  if (panel)
                      expectGolden(cropped(host.server().composite(), panel->getFrame()), LUMETRA_APP_TEST_DATA,
                                   "score-symbol-palette-words");
                  // The added word stands behind the four untitled ones, so the last cell is the
                  // one to pick.
                  host.click(centreOnScreen(shownPalette()->wordCells().back())).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !ScSymbolPalette::instance().getCurrentWord())
                      return false;
                  EXPECT_EQ(frame->currentTool(), ScoreEditTools::kText) << "the word takes the symbol tool";
                  // Above the melody's first note, right of "Allegro".
                  const raster::Point head = centreOnDesktop(frame, shownNoteOf(frame, parts[0], 0));
                  const raster::Point allegro = centreOnDesktop(frame, shownTextOf(frame, "Allegro"));
                  // The height comes from the note head and the horizontal place from the existing
                  // text: with "Allegro" centred at 300 across and the head at 400 down, the click
                  // lands at (420, 370). This keeps the new text clear of the old one.
                  host.click(raster::pt(allegro.h + 120, head.v - 30)).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || allegros() != 2)
                      return false;
                  // Return is sent only if an edit field is open on the new text; the next step
                  // then waits until no field is left.
                  if (frame->textEditSession())
                      host.key(ui::kKeyReturn).hold(300);
                  return true;
              },
              [&] {
                  if (!settled(frame) || frame->textEditSession())
                      return false;
                  // Counted again after the field has closed, to show that ending the edit kept
                  // the inserted text.
                  EXPECT_EQ(allegros(), 2);
                  host.click(centreOnScreen(shownPalette()->wordCells().front())).hold(100);
                  return true;
              },
              [&] {
                  // "Remove Text" acts on the current word, so the step waits until the first
                  // cell's word has taken over from "Allegro"; an early click would remove the
                  // wrong one.
                  if (!scriptPlayed(host) || ScSymbolPalette::instance().getCurrentWord() !=
                                                 shownPalette()->wordCells().front()->getWord())
                      return false;
                  host.click(centreOnScreen(shownPalette()->removeTextButton())).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || labels().size() != 4)
                      return false;
                  afterRemove = labels();
                  EXPECT_EQ(ScSymbolPalette::instance().getCurrentWord(), nullptr) << "the removed word is no pick";
                  return true;
              }});
    ScSymbolPalette::instance().setCurrentSymbol(picked);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    EXPECT_EQ(shownWords, (std::vector<std::string>{"Untitled", "Untitled", "Untitled", "Untitled", "Allegro"}));
    // One untitled word is gone and "Allegro" has moved up from index 4 to 3, which is where the
    // stored list is read below.
    EXPECT_EQ(afterRemove, (std::vector<std::string>{"Untitled", "Untitled", "Untitled", "Allegro"}));
    ScSymbolPalette stored;
    ASSERT_TRUE(stored.loadFile());
    // The count is asserted before index 3 is read, and the cast result before its fields are
    // used, so a wrong list ends the test here.
    ASSERT_EQ(stored.userText().getCount(), 4);
    const auto* last = dynamic_cast<ScWordPaletteEntry*>(stored.userText().at(3));
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->font.userName.text(), "Allegro");
    EXPECT_EQ(last->wordType, 0) << "a free text";
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
