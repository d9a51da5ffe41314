// The score editor as a user reaches it in the program: the imported parts selected in the
// project window, MIDI > Scores > "Open Scores" opens the score window on their staves, Ctrl+R
// brings the same window to front, and Shift+Up moves a clicked note up an octave while the
// project plays.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "editors/midi/PMidiEditInput.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midi/MKeyEditController.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "platform/midi/MidiServices.h"
#include "platform/midi/VirtualMidi.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "ui/windows/UKeyCode.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/editor/ScoreStepCursor.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScToolbar.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "score/editor/ScoreFrame.h"
#include "score/data/StaffSettings.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/data/ScAttribCommands.h"
#include "platform/dialogs/Alerts.h"
#include "score/editor/UScoreView.h"
#include "score/editor/tests/ScorePlacement.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScMarkRecords.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/TimeSign.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/MScoreWindowFactory.h"
#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/FAttributes.h"
#include "foundation/containers/CmArray.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/messaging/FMessage.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

Note* firstMelodyNote(ScoreFrame* frame, MMidiPartEvent* melody);
void clickNote(ui::UiTestHost& host, UScoreView* view, Note* note);

class ScoreEditorInTheProgram : public AppTest {
protected:
    // The steps that select the three imported parts and open the score window on them from
    // the Scores menu, then `then`.
    std::vector<AppStep> afterOpening(PApplication& application, PArrangement*& document,
                                      std::vector<MMidiPartEvent*>& parts, std::vector<AppStep> then)
    {
        std::vector<AppStep> steps = {
            [&] {
                document = activeProjectOf(application);
                parts = threeTrackParts(document);
                return scriptSelectThreeParts(host, document);
            },
            [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        };
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
    // A start-up step: the MIDI file that csvmidi makes of `csv` imported into the project.
    static bool importCsv(const std::filesystem::path& folder, const std::string& project, const std::string& name,
                          const std::string& csv)
    {
        const std::filesystem::path text = folder / (name + ".csv");
        const std::filesystem::path midi = folder / (name + ".mid");
        std::ofstream(text) << csv;
        const std::string quiet = " >/dev/null 2>&1";
        return runCommand("/usr/bin/csvmidi " + quoted(text) + " " + quoted(midi) + quiet) == 0 &&
               runCommand(demoCliCommand(folder) + "import-midi " + quoted(std::filesystem::path(project)) + " " +
                          quoted(midi) + quiet) == 0;
    }
    // The steps that click the last imported part (once `prepare` has had it) and open the
    // score window on it from the Scores menu, then `then`.
    std::vector<AppStep> afterOpeningLastPart(PApplication& application, MMidiPartEvent*& part,
                                              std::function<void(MMidiPartEvent*)> prepare, std::vector<AppStep> then)
    {
        std::vector<AppStep> steps = {
            [&, prepare, prepared = std::make_shared<bool>(false)] {
                PArrangement* document = activeProjectOf(application);
                const std::vector<MMidiPartEvent*> parts = threeTrackParts(document);
                if (parts.empty())
                    return false;
                part = parts.back();
                // Once, though the step may run again until the part is shown.
                if (prepare && !*prepared)
                    prepare(part);
                *prepared = true;
                const URect shown = partOnDesktop(document, part);
                if (shown.isEmpty())
                    return false;
                host.hold(300).click(raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2)).hold(300);
                return true;
            },
            [&] { return scriptPlayed(host) && part->isSelected() && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        };
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
    // The score of the first score window once it is drawn (false before; `score` may then be
    // null, which the caller reports).
    bool drawnScore(Score*& score, OpenScoreWindow* shown = nullptr)
    {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        if (!scriptPlayed(host) || windows.empty() || !windows.front().window->getInvalidArea().isEmpty())
            return false;
        if (shown)
            *shown = windows.front();
        ScoreFrame* frame = windows.front().unit->getScoreView()->getScoreFrame();
        score = frame ? frame->getScore() : nullptr;
        EXPECT_NE(score, nullptr);
        return true;
    }
};

// A keyboard on the virtual MIDI backend: what it plays reaches the program's MIDI input.
struct VirtualKeyboard {
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback port = midi.addLoopback();
    void play(std::initializer_list<std::vector<uint8_t>> messages)
    {
        for (const std::vector<uint8_t>& bytes : messages)
            midi.inject(port.source, midi::currentHostTime(), bytes.data(), bytes.size());
        midi.pump();
    }
};

// What a staff shows: its notes' pitches in order, and its chords.
struct StaffShown {
    std::vector<int32_t> pitches;
    int32_t chords = 0;
};

// The scroll view that holds the view and has a vertical value; none.
const UScrollView* scrollViewOf(const UView* view)
{
    const UScrollView* scroll = nullptr;
    for (const UView* v = view ? view->getParent() : nullptr; v && !scroll; v = v->getParent())
        scroll = dynamic_cast<const UScrollView*>(v);
    return scroll && scroll->getVScrollValue() ? scroll : nullptr;
}

// The info line of the score window's tool bar; none.
PSelectionInfoView* infoLineOf(const UWindow& window)
{
    for (const OpenScoreWindow& open : openScoreWindows())
        if (open.window == &window && open.unit->getToolbar())
            return open.unit->getToolbar()->getInfoLine();
    return nullptr;
}

// The first shown note of the pitch in the score; none.
Note* firstNoteOfPitch(Score* score, int32_t pitch)
{
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && static_cast<Note*>(e)->pitch() == pitch)
                return static_cast<Note*>(e);
    return nullptr;
}

// Scripts a Shift+Option click on the note's head and answers the view's point clicked.
UPoint shiftOptionClick(ui::UiTestHost& host, UScoreView* view, Note* note)
{
    const URect head = UScoreView::noteRect(note);
    const UPoint at(head.left + head.getWidth() / 2, head.top + head.getHeight() / 2);
    UPoint global = at;
    view->localToGlobal(global);
    host.keyDown(ui::kKeyShift).keyDown(ui::kKeyOption).click(raster::pt(global.x, global.y));
    host.keyUp(ui::kKeyOption).keyUp(ui::kKeyShift).hold(300);
    return at;
}

// Per track, what its staves show in every system, one after the other.
std::vector<StaffShown> stavesOf(Score* score)
{
    std::vector<StaffShown> staves;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff) {
        if (size_t(staff->trackIndex) >= staves.size())
            staves.resize(size_t(staff->trackIndex) + 1);
        StaffShown& shown = staves[size_t(staff->trackIndex)];
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() == kElNote && !static_cast<Note*>(e)->isContinuation())
                shown.pitches.push_back(static_cast<Note*>(e)->pitch());
            if (e->getKind() == kElChord && (static_cast<Chord*>(e)->chordFlags & Chord::kNoteChord))
                ++shown.chords;
        }
    }
    return staves;
}

// The systems of the score, counted at their first staves.
int32_t systemsOf(Score* score)
{
    int32_t systems = 0;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        systems += staff == staff->systemFirst ? 1 : 0;
    return systems;
}

std::vector<int32_t> pitchesIn(MMidiPartEvent* part)
{
    std::vector<int32_t> pitches;
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)))
            pitches.push_back(note->getKey());
    return pitches;
}

// The notes the score shows selected, by pitch.
std::vector<int32_t> selectedPitches(ScoreFrame* frame)
{
    std::vector<int32_t> selected;
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->isSelected())
                selected.push_back(static_cast<Note*>(e)->pitch());
    return selected;
}

// Whether the Window menu has an item for the window of this title (indented by its marks).
bool windowMenuLists(const std::string& title)
{
    UController* controller = UController::getController();
    UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
    for (int32_t i = 0; bar && i < bar->countMenus(); ++i)
        if (bar->getMenu(i)->getTitle() == "Window")
            for (int32_t k = 0; k < bar->getMenu(i)->countItems(); ++k) {
                const std::string item = bar->getMenu(i)->getItem(k)->getTitle();
                const size_t start = item.find_first_not_of(' ');
                if (start != std::string::npos && item.substr(start) == title)
                    return true;
            }
    return false;
}

TEST_F(ScoreEditorInTheProgram, TheMenuOpensTheScoreOfTheSelectedPartsAndCtrlRBringsItToFront)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    UWindow* opened = nullptr;
    runSteps(*application,
             {
                 [&] {
                     document = activeProjectOf(*application);
                     parts = threeTrackParts(document);
                     return scriptSelectThreeParts(host, document);
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     // The MIDI editors in their order: the key editor first, the score right after
                     // the list editor (the drum editor stands between the key and list editors).
                     MMidiEditorContructor* editors = MMidiEditorContructor::get();
                     EXPECT_NE(editors, nullptr);
                     if (editors) {
                         MEditorConstructor* scores = editors->findByName("Open Scores");
                         EXPECT_NE(dynamic_cast<MScoreEditorConstructor*>(scores), nullptr);
                         EXPECT_EQ(editors->getMembers().indexOf(editors->findByName("Open Key Editor")), 0);
                         EXPECT_EQ(editors->getMembers().indexOf(scores),
                                   editors->getMembers().indexOf(editors->findByName("Open List Editor")) + 1);
                         EXPECT_EQ(editors->getMembers().indexOf(scores), editors->getMembers().getCount() - 1);
                     }
                     for (MMidiPartEvent* part : parts)
                         EXPECT_TRUE(part->isSelected());
                     EXPECT_TRUE(openScoreWindows().empty());
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (windows.empty())
                         return false;
                     EXPECT_EQ(windows.size(), 1u);
                     opened = windows.front().window;
                     EXPECT_EQ(std::string(opened->getContentTitle().text()), "scoreeditor");
                     EXPECT_EQ(opened->getFrame().getWidth(), ScoreWindow::kRight - ScoreWindow::kLeft);
                     UScoreView* view = windows.front().unit->getScoreView();
                     ScoreFrame* frame = view ? view->getScoreFrame() : nullptr;
                     EXPECT_NE(frame, nullptr);
                     if (!frame)
                         return true;
                     EXPECT_EQ(frame->getParts().getCount(), 3);
                     // The score broken into lines that fit the window, each holding a staff
                     // a track; the tracks' notes in order over the lines.
                     EXPECT_GE(systemsOf(frame->getScore()), 2);
                     Score* shown = frame->getScore();
                     for (Voice* staff = shown ? shown->firstStaff : nullptr; staff; staff = staff->nextStaff)
                         EXPECT_LE(int32_t(staff->x) + staff->length,
                                   shown->pageLeftMargin + shown->pageContentWidth)
                             << staff->time;
                     const std::vector<StaffShown> staves = stavesOf(frame->getScore());
                     EXPECT_EQ(staves.size(), 3u);
                     if (staves.size() == 3) {
                         EXPECT_EQ(staves[0].pitches, melodyPitches());
                         EXPECT_EQ(staves[0].chords, 10);
                         EXPECT_EQ(staves[1].pitches.size(), 12u);
                         EXPECT_EQ(staves[1].chords, 4);
                         EXPECT_EQ(staves[2].chords, 5);
                     }
                     // The title bar names the current staff's track and its part's range, and
                     // the Window menu lists the window by it.
                     std::string shownTitle;
                     for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
                         if (info.window == static_cast<ui::Window*>(opened->getWindowRef()))
                             shownTitle = info.title;
                     EXPECT_EQ(shownTitle, "Scores: Melody, 0001.01.01.000 - 0006.01.01.000");
                     EXPECT_TRUE(windowMenuLists(shownTitle)) << shownTitle;
                     const raster::PixelMap& desktop = host.server().composite();
                     expectGolden(cropped(desktop, opened->getFrame()), LUMETRA_APP_TEST_DATA, "score-editor-three-parts");
                     // A window layout stores the window: the status set first, then the parts.
                     MScoreWindowFactory* factory = MScoreWindowFactory::instance();
                     EXPECT_NE(factory, nullptr);
                     if (!factory)
                         return true;
                     EXPECT_TRUE(factory->isFactoryOf(opened));
                     EXPECT_FALSE(factory->isFactoryOf(projectWindowOf(document)));
                     EXPECT_EQ(factory->getWindowRoot(opened), frame->currentRoot());
                     FAttributes stored;
                     EXPECT_TRUE(factory->saveWindowAttributes(opened, stored, frame->currentRoot()));
                     std::vector<std::string> members;
                     const CmArray* cells = stored.getMembers().array;
                     for (int32_t i = 0; cells && i < cells->getCount(); ++i)
                         members.push_back(static_cast<FStringIDAttribute*>(cells->at(i))->getName().text());
                     EXPECT_GE(members.size(), 2u);
                     if (members.size() >= 2) {
                         EXPECT_EQ(members[0], MScoreWindowFactory::kStatusBarMember);
                         EXPECT_EQ(members[1], "ContextList");
                     }
                     int32_t records = 0;
                     while (FAttributes* record = stored.getNextAttributes("ContextList")) {
                         ++records;
                         record->release();
                     }
                     EXPECT_EQ(records, 3);
                     // Restoring takes the stored status set and fronts the window of its parts.
                     ScStatusSet::global().ruler = 1;
                     stored.rewindAll();
                     EXPECT_EQ(factory->restoreWindowFromAttributes(stored, frame->currentRoot()), opened);
                     EXPECT_EQ(ScStatusSet::global().ruler, 4);
                     return true;
                 },
                 [&] {
                     // A click on the bass staff's header (five units left of its lines, on its
                     // middle line) makes it the current staff: the title names its track.
                     ScoreFrame* frame = settledScoreFrame(host);
                     Voice* bass = nullptr;
                     for (Voice* staff = frame ? frame->getScore()->firstStaff : nullptr; staff; staff = staff->nextStaff)
                         if (staff->voiceIndex < 4 && (!bass || staff->trackIndex > bass->trackIndex))
                             bass = staff;
                     EXPECT_NE(bass, nullptr);
                     if (!bass)
                         return true;
                     int32_t bottom = 0;
                     const int32_t top = bass->staffTop(bottom);
                     UPoint at(bass->staffToDeviceX(-5 * int32_t(scoreUnit())), bass->staffToDeviceY((top + bottom) / 2));
                     frame->getView()->localToGlobal(at);
                     host.click(raster::pt(at.x, at.y)).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     std::string shownTitle;
                     for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
                         if (info.window == static_cast<ui::Window*>(opened->getWindowRef()))
                             shownTitle = info.title;
                     EXPECT_EQ(shownTitle, "Scores: Bass, 0001.01.01.000 - 0006.01.01.000");
                     EXPECT_TRUE(windowMenuLists(shownTitle)) << shownTitle;
                     return true;
                 },
                 [&] {
                     // The project window in front again, the parts still selected: Ctrl+R finds
                     // the open window of this project and brings it to front.
                     projectWindowOf(document)->bringToFront();
                     EXPECT_NE(UDesktop::getDesktop()->getFrontDocumentWindow(), opened);
                     uint8_t code = 0;
                     bool shift = false;
                     EXPECT_TRUE(ui::keyCodeForCharacter('r', code, shift));
                     host.hold(300).key(code, ui::kCommand).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     EXPECT_EQ(windows.size(), 1u);
                     EXPECT_EQ(UDesktop::getDesktop()->getFrontDocumentWindow(), opened);
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}


// The titles of the MIDI menu's "Scores" submenu.
std::vector<std::string> scoresItems()
{
    std::vector<std::string> titles;
    UController* controller = UController::getController();
    UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
    UMenu* midi = nullptr;
    for (int32_t i = 0; bar && i < bar->countMenus(); ++i)
        if (bar->getMenu(i)->getTitle() == "MIDI")
            midi = bar->getMenu(i);
    for (int32_t i = 0; midi && i < midi->countItems(); ++i)
        if (midi->getItem(i)->getTitle() == "Scores" && midi->getItem(i)->getSubMenu()) {
            UMenu* scores = midi->getItem(i)->getSubMenu();
            for (int32_t k = 0; k < scores->countItems(); ++k)
                titles.push_back(scores->getItem(k)->getTitle());
        }
    return titles;
}

TEST_F(ScoreEditorInTheProgram, PageModeRulersAndFiltersComeFromTheScoresMenuWhileTheWindowIsInFront)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    UWindow* opened = nullptr;
    ScoreEditController* unit = nullptr;
    UScoreView* editView = nullptr;
    UScoreView* pageView = nullptr;
    const std::vector<std::string> landed = {"Open Scores",     "Staff Settings...", "Font Settings...",
                                             "Flip Stems",      "Move to Voice 1",   "Move to Voice 2",
                                             "Move to Voice 3", "Move to Voice 4"};
    runSteps(*application,
             {
                 [&] {
                     document = activeProjectOf(*application);
                     // Without a score window in front only the landed items are there.
                     EXPECT_EQ(scoresItems(), landed);
                     return scriptSelectThreeParts(host, document);
                 },
                 [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     opened = windows.front().window;
                     unit = windows.front().unit;
                     editView = unit->getScoreView();
                     std::vector<std::string> shown = landed;
                     for (const char* title :
                          {"~-~", "Page Mode", "Ruler", "Show", "Symbol Palette...", "Text", "Auto Layout...", "Braces and Brackets..."})
                         shown.push_back(title);
                     EXPECT_EQ(scoresItems(), shown);
                     EXPECT_FALSE(ScStatusSet::global().printMode);
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"}));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || unit->getScoreView() == editView)
                         return false;
                     // A new pane in page mode: its frame lays the score out on pages.
                     EXPECT_TRUE(ScStatusSet::global().printMode);
                     pageView = unit->getScoreView();
                     ScoreFrame* frame = pageView->getScoreFrame();
                     EXPECT_TRUE(frame && frame->getScore() && frame->getScore()->pageMode());
                     EXPECT_EQ(frame ? frame->getParts().getCount() : 0, 3) << "the new frame edits the same parts";
                     EXPECT_EQ(frame ? frame->getShownPage() : -1, 0);
                     ScStatusValues* status = unit->getStatusValues();
                     EXPECT_EQ(status->getPageValue()->getValue(), 1);
                     EXPECT_EQ(status->getPageValue()->getOwner(), frame);
                     const std::vector<StaffShown> staves = stavesOf(frame ? frame->getScore() : nullptr);
                     EXPECT_EQ(staves.size(), 3u);
                     if (!staves.empty()) {
                         EXPECT_EQ(staves[0].pitches, melodyPitches());
                     }
                     const raster::PixelMap& desktop = host.server().composite();
                     expectGolden(cropped(desktop, opened->getFrame()), LUMETRA_APP_TEST_DATA, "score-editor-page-mode");
                     return true;
                 },
                 // Rulers off: the unit only, the pane stays. The ruler items are enabled in
                 // page mode once the menu bar's next update pass ran.
                 [&] { return host.scriptMenuChoice({"MIDI", "Scores", "Ruler", "Off"}); },
                 [&] {
                     if (!scriptPlayed(host) || ScStatusSet::global().ruler != 6)
                         return false;
                     EXPECT_EQ(unit->getScoreView(), pageView);
                     return true;
                 },
                 // Points: the unit, and the pane made anew.
                 [&] { return host.scriptMenuChoice({"MIDI", "Scores", "Ruler", "Points"}); },
                 [&] {
                     if (!scriptPlayed(host) || ScStatusSet::global().ruler != 4)
                         return false;
                     EXPECT_NE(unit->getScoreView(), pageView);
                     EXPECT_TRUE(unit->getScoreView()->getScoreFrame()->getScore()->pageMode());
                     // A display filter: its bit of "Unvisible" goes on.
                     EXPECT_EQ(ScStatusSet::global().unvisible, 512);
                     return true;
                 },
                 [&] { return host.scriptMenuChoice({"MIDI", "Scores", "Show", "Hidden Notes"}); },
                 [&] {
                     if (!scriptPlayed(host) || ScStatusSet::global().unvisible != (512 | 2048))
                         return false;
                     return true;
                 },
                 // Back to edit mode.
                 [&] { return host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"}); },
                 [&] {
                     if (!scriptPlayed(host) || ScStatusSet::global().printMode)
                         return false;
                     ScoreFrame* frame = unit->getScoreView()->getScoreFrame();
                     EXPECT_FALSE(frame->getScore()->pageMode());
                     // The project window in front: the score window's items go.
                     projectWindowOf(document)->bringToFront();
                     return true;
                 },
                 [&] {
                     if (scoresItems() != landed)
                         return false;
                     opened->bringToFront();
                     return true;
                 },
                 // Closed while in front (Ctrl+W), the window takes its items with it.
                 [&] {
                     if (scoresItems() == landed)
                         return false;
                     host.key(keyOf('w'), ui::kCommand).hold(300);
                     return true;
                 },
                 [&] { return scriptPlayed(host) && openScoreWindows().empty() && scoresItems() == landed; },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The demo's own MIDI part: a click selects it and the Scores menu opens its staff, which the
// SDL2 twin shows in the host window the same.
TEST_F(ScoreEditorInTheProgram, TheDemosPartOpensInTheScoreWindowFromTheMenu)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProjectOf(*application);
                     part = importedMidiPart(document);
                     const URect shown = part ? partOnDesktop(document, part) : URect();
                     if (shown.isEmpty())
                         return false;
                     host.hold(300).click(raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2)).hold(300);
                     return true;
                 },
                 [&] { return scriptPlayed(host) && part->isSelected() && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty() || !windows.front().window->getInvalidArea().isEmpty())
                         return false;
                     ScoreFrame* frame = windows.front().unit->getScoreView()->getScoreFrame();
                     EXPECT_EQ(frame->getParts().getCount(), 1);
                     EXPECT_FALSE(stavesOf(frame->getScore()).empty());
                     const raster::PixelMap& desktop = host.server().composite();
                     expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "score-editor-demo-part");
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A part holding a bass clef event inside a bar, before a quarter rest: opened from the menu,
// the score shows the clef change small in the room it takes left of the rest, after the
// quarter before it.
TEST_F(ScoreEditorInTheProgram, AClefChangeInsideABarStandsInTheRoomLeftOfTheRestItActsAt)
{
    PApplication* application = startOnTheDemo([](const std::filesystem::path& folder, const std::string& project) {
        return importCsv(folder, project, "clef",
                         "0, 0, Header, 1, 2, 480\n"
                         "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
                         "1, 3840, End_track\n"
                         "2, 0, Start_track\n2, 0, Title_t, \"Cello\"\n"
                         "2, 0, Note_on_c, 0, 60, 90\n2, 480, Note_off_c, 0, 60, 0\n"
                         "2, 960, Note_on_c, 0, 48, 90\n2, 1440, Note_off_c, 0, 48, 0\n"
                         "2, 1440, Note_on_c, 0, 50, 90\n2, 1920, Note_off_c, 0, 50, 0\n"
                         "2, 1920, Note_on_c, 0, 52, 90\n2, 3840, Note_off_c, 0, 52, 0\n2, 3840, End_track\n"
                         "0, 0, End_of_file\n");
    });
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    // The clef event as a saved score holds it: kind 34, the clef in its record.
    auto addClef = [](MMidiPartEvent* into) {
        auto* clef = new MScoreEvent();
        clef->setKind(MScoreEvent::kClef);
        clef->setStart(480 - into->getStart());
        auto* record = new ScLongValue(kClefBass, 0);
        setScoreAttributes(clef, record);
        record->release();
        into->getNode()->addEvent(clef);
    };
    runSteps(*application,
             afterOpeningLastPart(*application, part, addClef, {
                 [&] {
                     Score* score = nullptr;
                     OpenScoreWindow window;
                     if (!drawnScore(score, &window))
                         return false;
                     if (!score)
                         return true;
                     Clef* change = nullptr;
                     Chord* before = nullptr;
                     for (Voice* staff = score->firstStaff; staff && !change; staff = staff->nextStaff)
                         for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
                             if (e->getKind() == kElChord && e->time < 480)
                                 before = static_cast<Chord*>(e);
                             if (e->getKind() == kElChangeClef) {
                                 change = static_cast<Clef*>(e);
                                 break;
                             }
                         }
                     EXPECT_NE(change, nullptr);
                     if (!change)
                         return true;
                     EXPECT_EQ(change->time, 480);
                     EXPECT_EQ(change->kind, kClefBass);
                     EXPECT_TRUE(change->isSmall()) << "the settings' switches draw clef changes small";
                     EXPECT_NE(change->anchor, nullptr);
                     if (!change->anchor)
                         return true;
                     EXPECT_EQ(change->anchor->time, 480);
                     EXPECT_FALSE(change->anchor->chordFlags & Chord::kNoteChord) << "the rest";
                     ScRect box;
                     EXPECT_EQ(change->getBounds(box, 1), 1);
                     EXPECT_NE(before, nullptr);
                     if (before) {
                         EXPECT_GT(float(box.left), before->x);
                     }
                     EXPECT_LT(float(box.right), change->anchor->x);
                     EXPECT_GE(change->anchor->leftExtent, box.right - box.left);
                     const raster::PixelMap& desktop = host.server().composite();
                     expectGolden(cropped(desktop, window.window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "score-editor-clef-change-in-a-bar");
                     return true;
                 },
             }));
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Bars of 4/4 and 3/4 by turns, so a line break comes before a change: the line ends with the
// next line's signature after its closing bar line, inside the line. The score's last bar
// keeps the signature before it, and the line before that bar ends without one.
TEST_F(ScoreEditorInTheProgram, ALineBeforeASignatureChangeEndsWithTheNewSignature)
{
    PApplication* application = startOnTheDemo([](const std::filesystem::path& folder, const std::string& project) {
        std::ostringstream csv;
        csv << "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n";
        int32_t t = 0;
        for (int32_t bar = 0; bar < 12; ++bar) {
            csv << "1, " << t << ", Time_signature, " << (bar % 2 ? 3 : 4) << ", 2, 24, 8\n";
            t += bar % 2 ? 1440 : 1920;
        }
        csv << "1, " << t << ", End_track\n2, 0, Start_track\n2, 0, Title_t, \"Violin\"\n";
        for (int32_t n = 0; n * 480 < t; ++n)
            csv << "2, " << n * 480 << ", Note_on_c, 0, " << 67 + n % 5 << ", 90\n2, " << n * 480 + 480
                << ", Note_off_c, 0, " << 67 + n % 5 << ", 0\n";
        csv << "2, " << t << ", End_track\n0, 0, End_of_file\n";
        return importCsv(folder, project, "meters", csv.str());
    });
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    runSteps(*application,
             afterOpeningLastPart(*application, part, nullptr, {
                 [&] {
                     Score* score = nullptr;
                     OpenScoreWindow window;
                     if (!drawnScore(score, &window))
                         return false;
                     if (!score)
                         return true;
                     int32_t announced = 0;
                     for (Voice* line = score->firstStaff; line; line = line->nextStaff) {
                         SCOPED_TRACE("line at " + std::to_string(line->time));
                         TimeSign* copy = nullptr;
                         for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                             if (e->getKind() == kElTimeSign && e->time == line->end)
                                 copy = static_cast<TimeSign*>(e);
                         // The signature the next line opens with, where it changes there.
                         const TimeSign* opening = nullptr;
                         for (El* e = line->nextStaff ? line->nextStaff->next : nullptr;
                              e && !e->isListEnd() && e->time == line->end; e = e->next)
                             if (e->getKind() == kElTimeSign)
                                 opening = static_cast<TimeSign*>(e);
                         if (!opening) {
                             EXPECT_EQ(copy, nullptr) << "nothing changes after this line";
                             continue;
                         }
                         EXPECT_NE(copy, nullptr);
                         if (!copy)
                             continue;
                         ++announced;
                         EXPECT_EQ(copy->numerators[0], opening->numerators[0]);
                         EXPECT_EQ(copy->denominator, 4);
                         // After the closing bar line (which takes no room of its own) and
                         // inside the line.
                         EXPECT_TRUE(copy->prev && copy->prev->getKind() == kElMeasure) << "after the bar line";
                         if (!copy->prev)
                             continue;
                         ScRect box;
                         EXPECT_EQ(copy->getBounds(box, 1), 2);
                         EXPECT_GE(box.left, int32_t(copy->prev->x));
                         EXPECT_LE(box.right, line->length);
                     }
                     EXPECT_GE(announced, 2) << "the score must break before changes";
                     const raster::PixelMap& desktop = host.server().composite();
                     expectGolden(cropped(desktop, window.window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "score-editor-signature-at-line-end");
                     return true;
                 },
             }));
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A keyboard on the virtual MIDI backend plays into the score window: with "Toggle Step
// Input" (the command a key is given to) a chord goes into the current staff's part at the
// step position, one undo step, and the position moves on; "Toggle MIDI Input" then switches
// step input off.
TEST_F(ScoreEditorInTheProgram, AKeyboardEntersAChordAtTheStepPositionOfTheScore)
{
    VirtualKeyboard keyboard;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScStatusValues* status = nullptr;
    int32_t entries = 0;
    size_t notesBefore = 0;
    ScoreFrame* frame = nullptr;
    Voice* bassStaff = nullptr;
    UPoint clicked;
    int32_t transportTicks = 0;
    int32_t stepBefore = 0;
    const auto command = [](const char* name) {
        GCommand* found = GCommandManager::instance().getCommand("MIDI", name);
        return found && found->execute(0) > 0;
    };
    const auto stepSeconds = [&] {
        TTime at;
        return status && status->getStepPosition(at) ? at.convertInto(gSecondsDomain) : -1.0;
    };
    runSteps(*application, afterOpening(*application, document, parts,
             {
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     status = windows.front().unit->getStatusValues();
                     EXPECT_EQ(status->getScoreFrame(), windows.front().unit->getScoreView()->getScoreFrame());
                     // Step input goes into the melody's part, under the step position at its start.
                     MEditContext* context = status->getStepContext();
                     EXPECT_TRUE(context && context->getEvent() == parts.front());
                     EXPECT_FALSE(status->getStepInput()->isActive());
                     EXPECT_TRUE(command("Toggle Step Input"));
                     return true;
                 },
                 [&] {
                     if (!status->getStepInput()->isActive())
                         return false;
                     PMidiStepInput* step = status->getStepInput();
                     EXPECT_TRUE(step->getInputPort() && step->getInputPort()->isConnected());
                     // The step cursor stands at the step position, the start.
                     EXPECT_EQ(status->getScoreFrame()->stepCursor().shownTicks(), std::vector<int32_t>{status->stepTick()});
                     EXPECT_FALSE(ScoreStepCursor::rectAt(*status->getScoreFrame()->getScore(), status->stepTick()).isEmpty());
                     entries = document->getRoot()->getActionProcessor()->countUndoActions();
                     notesBefore = pitchesIn(parts.front()).size();
                     EXPECT_EQ(stepSeconds(), 0.0);
                     keyboard.play({{0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}, {0x80, 60, 64}, {0x80, 64, 64},
                           {0x80, 67, 64}});
                     return true;
                 },
                 [&] {
                     if (pitchesIn(parts.front()).size() < notesBefore + 3)
                         return false;
                     const std::vector<int32_t> after = pitchesIn(parts.front());
                     for (int32_t pitch : {60, 64, 67})
                         EXPECT_NE(std::find(after.begin(), after.end(), pitch), after.end()) << pitch;
                     GActionProcessorBase* history = document->getRoot()->getActionProcessor();
                     EXPECT_EQ(history->countUndoActions(), entries + 1);
                     EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Step Input");
                     EXPECT_GT(stepSeconds(), 0.0) << "the position moved on";
                     EXPECT_EQ(status->getPositionValue()->getTime().convertInto(gSecondsDomain), stepSeconds())
                         << "the position display shows the step position";
                     // The cursor moved on with it: drawn after the chord, gone from the start.
                     EXPECT_GT(status->stepTick(), 0);
                     EXPECT_EQ(status->getScoreFrame()->stepCursor().shownTicks(), std::vector<int32_t>{status->stepTick()});
                     return true;
                 },
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (windows.empty() || !windows.front().window->getInvalidArea().isEmpty())
                         return false;
                     const raster::PixelMap& desktop = host.server().composite();
                     expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "score-editor-step-cursor");
                     // Shift+Option on the bass's second note while step input is on: the step
                     // position goes to the grid tick there and the transport stays.
                     frame = windows.front().unit->getScoreView()->getScoreFrame();
                     transportTicks = frame->getTransportTicks();
                     stepBefore = status->stepTick();
                     Note* bass = firstNoteOfPitch(frame->getScore(), 48);
                     EXPECT_NE(bass, nullptr);
                     if (bass) {
                         bassStaff = bass->getStaff();
                         clicked = shiftOptionClick(host, frame->getView(), bass);
                     }
                     return true;
                 },
                 [&] {
                     if (bassStaff && (!scriptPlayed(host) || status->stepTick() == stepBefore))
                         return false;
                     Voice* staff = nullptr;
                     const int32_t tick = frame->tickAtPoint(clicked, staff);
                     EXPECT_EQ(staff, bassStaff);
                     EXPECT_EQ(frame->getScore()->currentStaff, bassStaff);
                     // On the grid: the bass note's head lies a little after its own tick.
                     const int32_t onGrid = frame->getScore()->snapTick(tick);
                     EXPECT_NE(onGrid, tick);
                     EXPECT_EQ(status->stepTick(), onGrid);
                     EXPECT_EQ(frame->stepCursor().shownTicks(), std::vector<int32_t>{onGrid});
                     EXPECT_EQ(frame->getTransportTicks(), transportTicks);
                     // The selection changer instead: step input goes off and takes the cursor away.
                     EXPECT_TRUE(command("Toggle MIDI Input"));
                     return true;
                 },
                 [&] { return status->getSelectionChanger()->isActive() && !status->getStepInput()->isActive(); },
                 [&] {
                     EXPECT_TRUE(status->getScoreFrame()->stepCursor().shownTicks().empty());
                     return true;
                 },
             }));
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// "Toggle MIDI Input" on a clicked score note: the key played gives the note its pitch, the
// next note of the melody is selected for the next key, and the keys held make one undo step.
TEST_F(ScoreEditorInTheProgram, TheSelectionChangersKeyGivesTheClickedNoteItsPitchAndSelectsTheNext)
{
    VirtualKeyboard keyboard;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScStatusValues* status = nullptr;
    ScoreFrame* frame = nullptr;
    int32_t entries = 0;
    std::vector<int32_t> expected = melodyPitches();
    const uint8_t key = uint8_t(expected.front() + 2);
    expected.front() = key;
    runSteps(*application, afterOpening(*application, document, parts,
             {
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     status = windows.front().unit->getStatusValues();
                     frame = windows.front().unit->getScoreView()->getScoreFrame();
                     Note* note = firstMelodyNote(frame, parts.front());
                     EXPECT_NE(note, nullptr);
                     if (!note)
                         return true;
                     clickNote(host, frame->getView(), note);
                     return true;
                 },
                 [&] {
                     Note* note = firstMelodyNote(frame, parts.front());
                     if (!scriptPlayed(host) || !note || !note->isSelected())
                         return false;
                     GCommand* toggle = GCommandManager::instance().getCommand("MIDI", "Toggle MIDI Input");
                     EXPECT_TRUE(toggle && toggle->execute(0) > 0);
                     return true;
                 },
                 [&] {
                     PMidiSelectionChanger* changer = status->getSelectionChanger();
                     if (!changer->isActive() || !changer->isConnected())
                         return false;
                     entries = document->getRoot()->getActionProcessor()->countUndoActions();
                     keyboard.play({{0x90, key, 100}, {0x80, key, 64}});
                     return true;
                 },
                 [&] {
                     if (pitchesIn(parts.front()) != expected)
                         return false;
                     GActionProcessorBase* history = document->getRoot()->getActionProcessor();
                     EXPECT_EQ(history->countUndoActions(), entries + 1);
                     EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "MIDI Step Input");
                     return true;
                 },
                 // The score is made anew: the changed note shows its pitch, unselected, and the
                 // melody's second note is the selected one.
                 [&] {
                     Score* score = frame->getScore();
                     std::vector<int32_t> selected;
                     int32_t first = -1;
                     for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
                         for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                             if (e->getKind() == kElNote && e->getEventRef() &&
                                 e->getEventRef()->getContext()->getEvent() == parts.front()) {
                                 if (first < 0)
                                     first = static_cast<Note*>(e)->pitch();
                                 if (e->isSelected())
                                     selected.push_back(static_cast<Note*>(e)->pitch());
                             }
                     return first == key && selected == std::vector<int32_t>{expected[1]};
                 },
             }));
    EXPECT_EQ(pitchesIn(parts[1]).size(), 12u) << "the other parts keep their notes";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The first note element of the staff of the melody's track; none.
Note* firstMelodyNote(ScoreFrame* frame, MMidiPartEvent* melody)
{
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->getEventRef() && e->getEventRef()->getContext() &&
                e->getEventRef()->getContext()->getEvent() == melody)
                return static_cast<Note*>(e);
    return nullptr;
}

// Scripts a click on the note's head.
void clickNote(ui::UiTestHost& host, UScoreView* view, Note* note)
{
    const URect head = UScoreView::noteRect(note);
    UPoint at(head.left + head.getWidth() / 2, head.top + head.getHeight() / 2);
    EXPECT_EQ(view->noteAt(at), note);
    view->localToGlobal(at);
    host.click(raster::pt(at.x, at.y)).hold(200);
}

// The start of the melody's first note in the part, in ticks.
double firstMelodyStart(MMidiPartEvent* melody)
{
    MDataNode* node = melody ? melody->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)))
            return note->getStart();
    return -1.0;
}

// The commands a user gives keys to in the key commands (Alt+Shift and an arrow here):
// "Nudge" "Right" and "Left" move a clicked note by the grid quantize, "Set Insert Length"
// "T" makes the quantize a triplet (so the next nudge is a triplet's); then the plain Right
// arrow selects the next note.
TEST_F(ScoreEditorInTheProgram, NudgeKeysMoveAClickedNoteByTheGridTheInsertLengthKeyMakesItATripletAndRightSelectsTheNext)
{
    constexpr uint8_t kKeys = ui::kOption | ui::kShift;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    double start = 0.0;
    int32_t grid = 0;
    std::vector<AppStep> steps = afterOpening(*application, document, parts, {
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     frame = windows.front().unit->getScoreView()->getScoreFrame();
                     Note* note = firstMelodyNote(frame, parts.front());
                     EXPECT_NE(note, nullptr);
                     if (!note)
                         return true;
                     // The program's key commands have none of these keys yet.
                     GCommandManager& commands = GCommandManager::instance();
                     EXPECT_FALSE(commands.assignKey("Nudge", "Right", UKeyCode(0, UKeyCode::kRight, kKeys)));
                     EXPECT_FALSE(commands.assignKey("Nudge", "Left", UKeyCode(0, UKeyCode::kLeft, kKeys)));
                     EXPECT_FALSE(commands.assignKey("Set Insert Length", "T", UKeyCode(0, UKeyCode::kUp, kKeys)));
                     start = firstMelodyStart(parts.front());
                     grid = ScoreFrame::getQuantizeTicks();
                     clickNote(host, frame->getView(), note);
                     host.key(ui::kKeyRight, kKeys).hold(300);
                     return true;
                 },
                 [&] { return scriptPlayed(host) && firstMelodyStart(parts.front()) == start + grid; },
                 [&] {
                     // The moved note is shown selected at its new place; the quantize turns
                     // to the triplet of its value.
                     Note* note = firstMelodyNote(frame, parts.front());
                     if (!note || !note->isSelected())
                         return false;
                     host.key(ui::kKeyUp, kKeys).hold(300);
                     return true;
                 },
                 [&] {
                     auto* quantize = dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize());
                     if (!scriptPlayed(host) || !quantize || quantize->getType() != MGridQuantize::kTriplet)
                         return false;
                     EXPECT_EQ(ScoreFrame::getQuantizeTicks(), grid * 2 / 3);
                     host.key(ui::kKeyLeft, kKeys).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || firstMelodyStart(parts.front()) != start + grid / 3)
                         return false;
                     // The plain arrow steps the selection on to the melody's next note.
                     host.key(ui::kKeyRight).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     return selectedPitches(frame) == std::vector<int32_t>{melodyPitches()[1]};
                 },
             });
    runSteps(*application, steps);
    EXPECT_EQ(firstMelodyStart(parts.front()), start + grid / 3);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Down steps the selection from a clicked note to the next, Up back to it; and a selection
// another editor of the same parts announces is shown in the score.
TEST_F(ScoreEditorInTheProgram, DownAndUpStepFromTheClickedNoteAndAnotherEditorsSelectionIsShown)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    const std::vector<int32_t> melody = melodyPitches();
    ASSERT_GE(melody.size(), 3u);
    std::vector<AppStep> steps = afterOpening(*application, document, parts, {
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     frame = windows.front().unit->getScoreView()->getScoreFrame();
                     Note* note = firstMelodyNote(frame, parts.front());
                     EXPECT_NE(note, nullptr);
                     if (!note)
                         return true;
                     clickNote(host, frame->getView(), note);
                     host.key(ui::kKeyDown).hold(300);
                     return true;
                 },
                 [&] { return scriptPlayed(host) && selectedPitches(frame) == std::vector<int32_t>{melody[1]}; },
                 [&] {
                     host.key(ui::kKeyUp).hold(300);
                     return true;
                 },
                 [&] { return scriptPlayed(host) && selectedPitches(frame) == std::vector<int32_t>{melody[0]}; },
                 [&] {
                     // Another editor of the melody's part selects its third note alone and
                     // says so to the windows.
                     MDataNode* node = parts.front()->getNode();
                     int32_t index = 0;
                     for (int32_t e = 0; e < node->getEventCount(); ++e)
                         if (auto* n = dynamic_cast<MMidiNote*>(node->getEvent(e)))
                             n->setSelected(index++ == 2);
                     auto* model = new CmArray(0, 1);
                     model->setOwnershipMode(CmContainer::kModeShared);
                     model->add(frame->getParts().at(0));
                     auto* message = new FMessage("Selection Changed");
                     CmArray initiator(0, 1);
                     message->setObject("Initiator", &initiator, 0);
                     message->setObject("Model", model, 1);
                     UDesktop::getDesktop()->handleMessage(message);
                     message->release();
                     return true;
                 },
                 [&] { return selectedPitches(frame) == std::vector<int32_t>{melody[2]}; },
             });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// What a track sends to its output: the status and key of every event.
class HeardNotes : public PMidiInputHandler {
public:
    HeardNotes() : port(new PMidiInput(nullptr, "Heard", this)) {}
    HeardNotes(const HeardNotes&) = delete;
    ~HeardNotes() override
    {
        port->disconnectAll();
        port->release();
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override { notes.emplace_back(event->getRawStatus() & 0xF0, event->getData1()); }
    PMidiInput* port;
    std::vector<std::pair<int32_t, int32_t>> notes;
};

// With the score window's "Feedback" switch on, a clicked note plays once on its track's
// output, as in the other MIDI editors; with it off (as it starts) a click is silent; a
// Shift+click that takes a note out of the selection never sounds.
TEST_F(ScoreEditorInTheProgram, AClickedNoteSoundsWhileTheWindowsFeedbackSwitchIsOn)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    HeardNotes heard;
    const std::vector<int32_t> melody = melodyPitches();
    ASSERT_GE(melody.size(), 2u);
    auto melodyNote = [&](size_t index) {
        size_t seen = 0;
        Score* score = frame->getScore();
        for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNote && e->getEventRef() && !static_cast<Note*>(e)->isContinuation()
                    && dynamic_cast<MEditContext*>(e->getEventRef()->getContext())
                    && static_cast<MEditContext*>(e->getEventRef()->getContext())->getEvent() == parts.front()
                    && seen++ == index)
                    return static_cast<Note*>(e);
        return static_cast<Note*>(nullptr);
    };
    // The window's "Feedback" switch, as the status set keeps it; the project's MIDI editor
    // feedback stays on throughout and does not decide.
    auto setFeedback = [&](int32_t on) {
        ScStatusSet& status = ScStatusSet::global();
        status.layer = int8_t(on ? (status.layer | ScoreFrame::kFeedbackLayerBit) : (status.layer & ~ScoreFrame::kFeedbackLayerBit));
    };
    using Heard = std::vector<std::pair<int32_t, int32_t>>;
    std::vector<AppStep> steps = afterOpening(*application, document, parts, {
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     frame = windows.front().unit->getScoreView()->getScoreFrame();
                     Note* first = melodyNote(0);
                     EXPECT_NE(first, nullptr);
                     if (!first)
                         return true;
                     MMidiTrack* track = midiTrackOf(static_cast<MEditContext*>(first->getEventRef()->getContext()));
                     EXPECT_NE(track, nullptr);
                     if (track)
                         heard.port->connect(track->getOutputPort());
                     setFeedback(1);
                     clickNote(host, frame->getView(), first);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_EQ(heard.notes, (Heard{{0x90, melody[0]}})) << "the clicked note once";
                     heard.notes.clear();
                     // Shift+click takes it out of the selection: no sound.
                     host.keyDown(ui::kKeyShift);
                     clickNote(host, frame->getView(), melodyNote(0));
                     host.keyUp(ui::kKeyShift);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_TRUE(selectedPitches(frame).empty());
                     EXPECT_EQ(heard.notes, Heard{}) << "a note taken out of the selection";
                     setFeedback(0);
                     clickNote(host, frame->getView(), melodyNote(1));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_EQ(selectedPitches(frame), std::vector<int32_t>{melody[1]});
                     EXPECT_EQ(heard.notes, Heard{}) << "feedback off";
                     return true;
                 },
             });
    runSteps(*application, steps);
    setFeedback(0);
    heard.port->disconnectAll();
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A secondary click beside the notes opens the score's context menu with the window's tools;
// the box over the vertical bar pops the zoom menu up, whose "50%" draws the score at half its
// size.
TEST_F(ScoreEditorInTheProgram, TheContextMenuOfASecondaryClickOffersTheToolsAndTheBoxZoomsTheScore)
{
    dialogs::ScriptedAlerts alerts;
    std::vector<int32_t> melody;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    UWindow* window = nullptr;
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    // Holds the box over the vertical bar and chooses the menu's entry at the index.
    const auto pressMenuBox = [&](int32_t entry) {
        UView* box = nullptr;
        CmArray boxes(0, 4);
        window->collectViews("UUpDownBox", boxes);
        for (int32_t i = 0; i < boxes.getCount(); ++i)
            if (static_cast<UView*>(boxes.at(i))->getName().compare(ScoreEditController::kMenuBoxName) == 0)
                box = static_cast<UView*>(boxes.at(i));
        boxes.removeAll();
        EXPECT_NE(box, nullptr);
        if (!box)
            return true;
        EXPECT_EQ(box->getFrame().getHeight(), ScoreEditController::kMenuBoxHeight);
        UPoint at(box->getWidth() / 2, box->getHeight() / 2);
        box->localToGlobal(at);
        host.press(raster::pt(at.x, at.y))
            .moveTo(raster::pt(at.x + 20, at.y + entry * ui::kMenuItemHeight + ui::kMenuItemHeight / 2), 100)
            .hold(50)
            .release();
        return true;
    };
    std::vector<AppStep> steps = afterOpening(*application, document, parts, {
                 [&] {
                     // Scrolled down first: the zoom must bring the view back into its range.
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     UScoreView* view = windows.front().unit->getScoreView();
                     const UScrollView* scroll = scrollViewOf(view);
                     if (!scroll) {
                         ADD_FAILURE() << "the score view lies in no scroll view with a vertical bar";
                         return true;
                     }
                     if (scroll->getVScrollValue()->getValue() > 0)
                         return true;
                     URect visible;
                     view->getVisibleRect(visible);
                     UPoint middle((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
                     view->localToGlobal(middle);
                     host.wheel(raster::pt(middle.x, middle.y), -1).hold(200);
                     return false;
                 },
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     window = windows.front().window;
                     UScoreView* view = windows.front().unit->getScoreView();
                     frame = view->getScoreFrame();
                     EXPECT_EQ(frame->getScore()->zoomDen, 4);
                     fullWidth = view->getWidth();
                     fullHeight = view->getHeight();
                     EXPECT_GT(fullHeight, view->getParent()->getHeight()) << "the full-size score scrolls";
                     // Below the staves, where no note is: the menu lists the tool bar's tools,
                     // the third "Insert Note" ("Select", "Erase", "Insert Note", ...); the menu
                     // opens with its first entry a row above the press.
                     EXPECT_EQ(frame->currentTool(), ScoreFrame::toolRowByClass("GSelectTool")->code);
                     URect visible;
                     view->getVisibleRect(visible);
                     UPoint at(visible.left + 60, visible.top + visible.getHeight() * 3 / 4);
                     EXPECT_EQ(view->noteAt(at), nullptr);
                     view->localToGlobal(at);
                     host.press(raster::pt(at.x, at.y), 2)
                         .moveTo(raster::pt(at.x + 20, at.y + 3 * ui::kMenuItemHeight + ui::kMenuItemHeight / 2), 100)
                         .hold(50)
                         .release(2);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || frame->currentTool() != ScoreFrame::toolRowByClass("PNoteTool")->code)
                         return false;
                     EXPECT_EQ(frame->getScore()->zoomDen, 4) << "the tools' menu zooms nothing";
                     // The box's menu: "50%" is its third entry ("100%", "80%", "50%", then
                     // "Hide Unused").
                     return pressMenuBox(2);
                 },
                 [&] {
                     if (!scriptPlayed(host) || !frame->getScore() || frame->getScore()->zoomDen != 8)
                         return false;
                     return window->getInvalidArea().isEmpty();
                 },
                 [&] {
                     // The staves at half size, all three tracks still shown.
                     EXPECT_EQ(stavesOf(frame->getScore()).size(), 3u);
                     EXPECT_LE(frame->getView()->getWidth(), fullWidth);
                     // The view shrinks with the score: the scroll range ends where the
                     // half-size staves do, and the view still fills what the window shows.
                     const UView* view = frame->getView();
                     EXPECT_LT(view->getHeight(), fullHeight);
                     EXPECT_GE(view->getHeight(), view->getParent()->getHeight());
                     EXPECT_GE(view->getWidth(), view->getParent()->getWidth());
                     if (const UScrollView* scroll = scrollViewOf(view)) {
                         EXPECT_EQ(scroll->getVScrollValue()->getMax(), 0) << "the half-size score fits the window";
                         EXPECT_EQ(scroll->getVScrollValue()->getValue(), 0);
                         EXPECT_EQ(view->getFrame().top, 0) << "the view scrolled back to its top";
                     }
                     UMenu menu("Score");
                     frame->buildContextMenu(menu);
                     EXPECT_TRUE(menu.getItem(2)->isChecked());
                     EXPECT_FALSE(menu.getItem(0)->isChecked());
                     expectGolden(cropped(host.server().composite(), window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "score-editor-zoom-50");
                     // The box again: "100%" (its first entry) brings the score to full size.
                     return pressMenuBox(0);
                 },
                 [&] {
                     if (!scriptPlayed(host) || !frame->getScore() || frame->getScore()->zoomDen != 4)
                         return false;
                     if (!window->getInvalidArea().isEmpty())
                         return false;
                     // A score error: a one-tick note on a staff quantized to one tick, which
                     // no subdivision of the beat reaches (code 0).
                     dialogs::setAlertBackend(&alerts);
                     StaffQuantizeAttrib quantize;
                     quantize.quantize.notes = quantize.quantize.rests = 0;
                     if (MSetStaffParam* command = ScoreStaffAccess(frame->getScore()->context, 0).setQuantize(quantize)) {
                         command->execute();
                         command->release();
                     }
                     auto* odd = new MMidiNote(60, 100);
                     odd->setStart(3 * 1920 + 7);
                     odd->setLength(1);
                     parts[0]->getNode()->addEvent(odd);
                     melody = pitchesIn(parts[0]);
                     frame->retain();
                     frame->rebuild();
                     return true;
                 },
                 [&] {
                     // The alert first, then the window closes on the idle pass; the part keeps
                     // its notes, the odd one too, and the project stays open.
                     if (!openScoreWindows().empty())
                         return false;
                     EXPECT_EQ(alerts.records().size(), 1u);
                     if (!alerts.records().empty()) {
                         EXPECT_EQ(alerts.records()[0].request.message, "Score Error 0");
                     }
                     EXPECT_TRUE(frame->isDetached());
                     frame->release();
                     frame = nullptr;
                     EXPECT_EQ(pitchesIn(parts[0]), melody);
                     EXPECT_EQ(threeTrackParts(document).size(), 3u);
                     return true;
                 },
             });
    runSteps(*application, steps);
    dialogs::setAlertBackend(nullptr);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The melody's notes in the part: start, length and pitch.
std::vector<std::array<int32_t, 3>> melodyNotesIn(MMidiPartEvent* part)
{
    std::vector<std::array<int32_t, 3>> notes;
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)))
            notes.push_back({int32_t(note->getStart()), int32_t(note->getLength()), note->getKey()});
    std::sort(notes.begin(), notes.end());
    return notes;
}

// With the transport at bar 3 the window opens there: the first line starts at the bar with
// its clef, and every line holds notes of the bars from there on, none left empty for the bars
// before it. Ctrl+C copies a clicked note, Ctrl+V pastes it at the transport's position into
// the current staff's part and Ctrl+X cuts it, each paste and cut one undo step.
TEST_F(ScoreEditorInTheProgram, TheScoreOpensAtTheTransportsBarAndCutCopyPasteGoThroughTheClipboard)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    UScoreView* view = nullptr;
    UWindow* window = nullptr;
    GActionProcessor* history = nullptr;
    int32_t entries = 0;
    std::vector<std::array<int32_t, 3>> melody;
    // The second beat of bar 3 (the first 3/4 bar).
    raster::PixelMap shown;
    const URect smudge(100, 40, 300, 140); // over the first staff
    const auto changedPixels = [&] {
        const raster::PixelMap now = cropped(host.server().composite(), window->getFrame());
        int32_t changed = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                changed += now.value(x, y) != shown.value(x, y);
        return changed;
    };
    constexpr int32_t kTransport = 3840 + 480;
    PSelectionInfoView* info = nullptr;
    const CmObject* clickedEvent = nullptr;
    Note* bassNote = nullptr;
    UPoint clicked;
    const auto key = [&](char character) {
        uint8_t code = 0;
        bool shift = false;
        EXPECT_TRUE(ui::keyCodeForCharacter(character, code, shift));
        host.key(code, ui::kCommand).hold(300);
    };
    const auto withNote = [](std::vector<std::array<int32_t, 3>> notes, std::array<int32_t, 3> note) {
        notes.push_back(note);
        std::sort(notes.begin(), notes.end());
        return notes;
    };
    std::vector<AppStep> steps = afterOpening(*application, document, parts, {
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     window = windows.front().window;
                     view = windows.front().unit->getScoreView();
                     frame = view->getScoreFrame();
                     return window->getInvalidArea().isEmpty();
                 },
                 // A partial redraw goes through an offscreen and puts back the picture as it
                 // was; the offscreen is gone with it.
                 [&] {
                     shown = cropped(host.server().composite(), window->getFrame());
                     UDrawPort port(view);
                     port.setBrushColor(UColor::kBlack);
                     port.fillRect(smudge);
                     return true;
                 },
                 [&] {
                     EXPECT_GT(changedPixels(), 0) << "the smudge shows";
                     EXPECT_TRUE(view->update(smudge));
                     EXPECT_EQ(UOffscreen::getLiveViewOffscreenCount(), 0);
                     return true;
                 },
                 [&] {
                     EXPECT_EQ(changedPixels(), 0) << "the redraw put the score back";
                     // The window's scroll bars are the score's scroll view's.
                     const UScrollView* scroll = scrollViewOf(view);
                     EXPECT_NE(scroll, nullptr);
                     if (scroll) {
                         EXPECT_NE(frame->getVerticalScrollBar(), nullptr);
                         EXPECT_EQ(static_cast<UControl*>(frame->getVerticalScrollBar()), scroll->getVScrollBar());
                         EXPECT_NE(frame->getHorizontalScrollBar(), nullptr);
                         EXPECT_EQ(static_cast<UControl*>(frame->getHorizontalScrollBar()), scroll->getHScrollBar());
                     }
                     return true;
                 },
                 [&] {
                     Score* score = frame->getScore();
                     EXPECT_EQ(frame->getTransportTicks(), kTransport);
                     EXPECT_EQ(score->shownStart, 3840);
                     EXPECT_EQ(score->firstStaff->time, 3840);
                     EXPECT_TRUE(view->hearsTransport());
                     const std::vector<StaffShown> staves = stavesOf(score);
                     EXPECT_EQ(staves.size(), 3u);
                     if (staves.size() == 3) {
                         EXPECT_EQ(staves[0].pitches, (std::vector<int32_t>{81, 79, 77, 76}));
                         EXPECT_EQ(staves[1].pitches.size(), 6u);
                         EXPECT_EQ(staves[2].pitches, (std::vector<int32_t>{41, 48}));
                     }
                     // Each line's first staff starts at or after the shown start and holds a chord.
                     int32_t lines = 0;
                     for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
                         if (staff != staff->systemFirst)
                             continue;
                         ++lines;
                         EXPECT_GE(staff->time, 3840);
                         bool chord = false;
                         for (El* e = staff->firstElement(); e && !e->isListEnd() && !chord; e = e->next)
                             chord = e->getKind() == kElChord && (static_cast<Chord*>(e)->chordFlags & Chord::kNoteChord);
                         EXPECT_TRUE(chord) << "the line at " << staff->time << " is empty";
                     }
                     EXPECT_GE(lines, 1);
                     // Each staff of the first line opens with its clef and key at the bar.
                     for (Voice* staff = score->firstStaff; staff && staff->systemFirst == score->firstStaff;
                          staff = staff->nextStaff) {
                         bool clef = false, key = false;
                         for (El* e = staff->firstElement(); e && !e->isListEnd() && e->time == 3840; e = e->next) {
                             clef = clef || e->getKind() == kElClef;
                             key = key || e->getKind() == kElKey;
                         }
                         EXPECT_TRUE(clef && key) << "track " << staff->trackIndex;
                     }
                     // Nothing selected: nothing to copy, and the clipboard is as it was.
                     UClipboard::getClipboard().removeAllItems();
                     history = document->getRoot()->getActionProcessor();
                     entries = history->countUndoActions();
                     melody = melodyNotesIn(parts[0]);
                     key('c');
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_EQ(UClipboard::getClipboard().getItemCount(), 0);
                     info = infoLineOf(*window);
                     EXPECT_NE(info, nullptr);
                     if (info) {
                         EXPECT_EQ(info->getShownCount(), 0) << "nothing selected yet";
                     }
                     Note* first = firstMelodyNote(frame, parts[0]);
                     EXPECT_NE(first, nullptr);
                     if (first) {
                         clickedEvent = first->getEventRef() ? first->getEventRef()->getEvent() : nullptr;
                         clickNote(host, view, first);
                     }
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_EQ(selectedPitches(frame), (std::vector<int32_t>{81}));
                     // The tool bar's info line follows the click: it shows the note's event.
                     if (info) {
                         EXPECT_EQ(info->getShownCount(), 1);
                         EXPECT_NE(clickedEvent, nullptr);
                         EXPECT_EQ(info->getFirstElement(), clickedEvent);
                     }
                     key('c');
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || UClipboard::getClipboard().getItemCount() != 1)
                         return false;
                     EXPECT_EQ(history->countUndoActions(), entries) << "a copy changes nothing";
                     EXPECT_EQ(melodyNotesIn(parts[0]), melody);
                     key('v');
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || melodyNotesIn(parts[0]) == melody)
                         return false;
                     EXPECT_EQ(melodyNotesIn(parts[0]), withNote(melody, {kTransport, 480, 81}));
                     EXPECT_EQ(history->countUndoActions(), entries + 1);
                     for (MMidiPartEvent* other : {parts[1], parts[2]})
                         EXPECT_EQ(pitchesIn(other).size(), other == parts[1] ? 12u : 5u) << "only the melody's part";
                     return window->getInvalidArea().isEmpty();
                 },
                 [&] {
                     // The pasted note over the second beat's.
                     EXPECT_EQ(stavesOf(frame->getScore())[0].pitches.size(), 5u);
                     expectGolden(cropped(host.server().composite(), window->getFrame()), LUMETRA_APP_TEST_DATA,
                                  "score-editor-opened-at-bar-3");
                     // The copied note is still selected: Ctrl+X takes it out and onto the clipboard.
                     UClipboard::getClipboard().removeAllItems();
                     key('x');
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || history->countUndoActions() != entries + 2)
                         return false;
                     std::vector<std::array<int32_t, 3>> cut = withNote(melody, {kTransport, 480, 81});
                     cut.erase(std::find(cut.begin(), cut.end(), std::array<int32_t, 3>{3840, 480, 81}));
                     EXPECT_EQ(melodyNotesIn(parts[0]), cut);
                     EXPECT_EQ(UClipboard::getClipboard().getItemCount(), 1);
                     key('z');
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || history->countUndoActions() != entries + 1)
                         return false;
                     EXPECT_EQ(melodyNotesIn(parts[0]), withNote(melody, {kTransport, 480, 81}));
                     key('z');
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || history->countUndoActions() != entries)
                         return false;
                     EXPECT_EQ(melodyNotesIn(parts[0]), melody);
                     // Shift+Option on the bass's second note: its staff becomes current and
                     // the transport goes to the tick under the click.
                     bassNote = firstNoteOfPitch(frame->getScore(), 48);
                     EXPECT_NE(bassNote, nullptr);
                     if (!bassNote)
                         return true;
                     EXPECT_NE(frame->getScore()->currentStaff, bassNote->getStaff());
                     clicked = shiftOptionClick(host, view, bassNote);
                     return true;
                 },
                 [&] {
                     if (!bassNote)
                         return true;
                     if (!scriptPlayed(host) || frame->getTransportTicks() == kTransport)
                         return false;
                     Voice* staff = nullptr;
                     const int32_t tick = frame->tickAtPoint(clicked, staff);
                     EXPECT_EQ(staff, bassNote->getStaff());
                     EXPECT_EQ(frame->getScore()->currentStaff, bassNote->getStaff());
                     EXPECT_EQ(frame->getTransportTicks(), tick);
                     EXPECT_GE(tick, bassNote->time - 240);
                     EXPECT_LT(tick, bassNote->time + 480);
                     EXPECT_EQ(melodyNotesIn(parts[0]), melody) << "the click edits nothing";
                     EXPECT_EQ(history->countUndoActions(), entries);
                     return true;
                 },
             });
    // The transport stands there before the window opens.
    steps.insert(steps.begin(), [&] {
        PArrangement* active = activeProjectOf(*application);
        MRoot* root = active ? active->getRoot() : nullptr;
        if (!root || !root->getTempoMap())
            return false;
        TGTransport::instance().locate(TTime(gSecondsDomain, root->getTempoMap()->ticksToSeconds(double(kTransport))));
        TGTransport::instance().processCommands();
        return true;
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The program's audio device is the virtual one whose blocks the test runs, so that the
// transport moves with the program's clock.
class ScoreEditorWhilePlaying : public ScoreEditorInTheProgram {
protected:
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

// The project plays while the note is moved: the edit goes into the part the engine reads.
TEST_F(ScoreEditorWhilePlaying, ShiftUpWhileTheProjectPlaysMovesAClickedMelodyNoteUpAnOctaveAndCtrlZTakesItBack)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    std::vector<int32_t> expected = melodyPitches();
    expected.front() += 12;
    std::vector<AppStep> steps = afterOpening(*application, document, parts, {
                 [&] {
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!scriptPlayed(host) || windows.empty())
                         return false;
                     UScoreView* view = windows.front().unit->getScoreView();
                     frame = view ? view->getScoreFrame() : nullptr;
                     host.key(ui::kKeySpace);
                     return true;
                 },
                 stepFollowingTheDevice(host, clock, [] { return TGTransport::instance().getPlayState() == TGTransport::kRunning; }),
                 [&] {
                     Note* note = firstMelodyNote(frame, parts.front());
                     EXPECT_NE(note, nullptr);
                     if (!note)
                         return true;
                     clickNote(host, frame->getView(), note);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_EQ(TGTransport::instance().getPlayState(), TGTransport::kRunning);
                     // The click selected the note and its event, and nothing else.
                     Note* note = firstMelodyNote(frame, parts.front());
                     EXPECT_TRUE(note && note->isSelected());
                     EXPECT_TRUE(note && note->getEventRef() && note->getEventRef()->getEvent()->isSelected());
                     host.key(ui::kKeyUp, ui::kShift).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || pitchesIn(parts.front()) != expected)
                         return false;
                     EXPECT_EQ(TGTransport::instance().getPlayState(), TGTransport::kRunning)
                         << "the project still plays";
                     return true;
                 },
                 // The score shows the edited part, the moved note still selected.
                 [&] {
                     Note* note = firstMelodyNote(frame, parts.front());
                     if (!note || note->pitch() != expected.front() || !note->isSelected())
                         return false;
                     // The one note's bar was built again in place, as the whole build
                     // would have made it.
                     EXPECT_GE(frame->updateEngine().statistics().inPlace, 1);
                     EXPECT_EQ(frame->updateEngine().statistics().full, 0);
                     const std::vector<std::string> inPlace = test::placed(*frame->getScore());
                     frame->rebuild();
                     EXPECT_EQ(test::firstDifference(inPlace, test::placed(*frame->getScore())), "");
                     // Right steps the selection on while the view follows the transport: the
                     // step may scroll, so the view stops following.
                     frame->getView()->getStatusValues()->getAutoscrollValue()->setValue(1);
                     host.key(ui::kKeyRight).hold(300);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     ScStatusValues* status = frame->getView()->getStatusValues();
                     EXPECT_EQ(status->getAutoscrollValue()->getValue(), 0);
                     EXPECT_TRUE(status->getFlags() & ScStatusValues::kAutoscrollStopped);
                     // The move is one step of the window's history: Ctrl+Z takes it back.
                     host.key(keyOf('z'), ui::kCommand).hold(300);
                     return true;
                 },
                 [&] { return scriptPlayed(host) && pitchesIn(parts.front()) == melodyPitches(); },
                 [&] {
                     Note* note = firstMelodyNote(frame, parts.front());
                     if (!note || note->pitch() != melodyPitches().front())
                         return false;
                     host.key(ui::kKeySpace);
                     return true;
                 },
                 stepFollowingTheDevice(host, clock, [] { return TGTransport::instance().getPlayState() < TGTransport::kStarting; }),
             });
    runSteps(*application, steps);
    EXPECT_EQ(pitchesIn(parts.front()), melodyPitches());
    EXPECT_EQ(pitchesIn(parts[1]).size(), 12u) << "the other parts keep their notes";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Beamed sixteenths, 32nds, eighths and dotted pairs in the window switched to page mode by
// its Scores menu: the beams are drawn in whole pixels with the gaps between stacked beams
// clear.
TEST_F(ScoreEditorInTheProgram, PageModeDrawsTheBeamsOfTheOpenedPartsInWholePixels)
{
    PApplication* application = startOnTheDemo(&importBeamedThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    UWindow* opened = nullptr;
    ScoreEditController* unit = nullptr;
    UScoreView* editView = nullptr;
    runSteps(*application,
             afterOpening(*application, document, parts,
                          {
                              [&] {
                                  const std::vector<OpenScoreWindow> windows = openScoreWindows();
                                  if (!scriptPlayed(host) || windows.empty())
                                      return false;
                                  opened = windows.front().window;
                                  unit = windows.front().unit;
                                  editView = unit->getScoreView();
                                  return host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"});
                              },
                              [&] {
                                  if (!scriptPlayed(host) || unit->getScoreView() == editView)
                                      return false;
                                  ScoreFrame* frame = unit->getScoreView()->getScoreFrame();
                                  Score* score = frame ? frame->getScore() : nullptr;
                                  EXPECT_TRUE(score && score->pageMode());
                                  int32_t groups = 0;
                                  for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
                                      for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                                          if (e->isKindOf(kElChord) && static_cast<Chord*>(e)->inDrawnBeam &&
                                              (static_cast<Chord*>(e)->chordFlags & Chord::kBeamGroupHead))
                                              ++groups;
                                  EXPECT_GT(groups, 10) << "the parts' notes are beamed";
                                  const raster::PixelMap& desktop = host.server().composite();
                                  expectGolden(cropped(desktop, opened->getFrame()), LUMETRA_APP_TEST_DATA,
                                               "score-editor-page-mode-beams");
                                  return true;
                              },
                          }));
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The pitches the score shows of a part's notes, and the part's own, each from low to high.
std::pair<std::vector<int32_t>, std::vector<int32_t>> shownAndOwnPitches(ScoreFrame* frame, MMidiPartEvent* part)
{
    std::vector<int32_t> shown, own = pitchesIn(part);
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (ScEventRef* ref = e->getKind() == kElNote ? e->getEventRef() : nullptr;
                ref && ref->getContext() && ref->getContext()->getEvent() == part)
                shown.push_back(static_cast<Note*>(e)->pitch());
    std::sort(shown.begin(), shown.end());
    std::sort(own.begin(), own.end());
    return {shown, own};
}

// A note of the melody dragged up in the key editor while the score window shows the part
// is shown at its new pitch, as the whole build of the score shows it; deleted there (the
// Delete key) it leaves the score.
TEST_F(ScoreEditorInTheProgram, ANoteDraggedOrDeletedInTheKeyEditorIsShownSoInTheOpenScore)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    OpenKeyEditor keys;
    MMidiNote* dragged = nullptr;
    int32_t pitchBefore = 0;
    int32_t inPlaceBefore = 0;
    size_t notesBefore = 0;
    auto played = [&] { return scriptPlayed(host); };
    std::vector<AppStep> steps = afterOpening(*application, document, parts, {
        [&] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!played() || windows.empty() || !windows.front().window->getInvalidArea().isEmpty())
                return false;
            frame = windows.front().unit->getScoreView()->getScoreFrame();
            // The project window to the front, and its melody part double-clicked alone.
            projectWindowOf(document)->bringToFront();
            return true;
        },
        [&] {
            const URect shown = partOnDesktop(document, parts.front());
            if (!played() || shown.isEmpty())
                return false;
            const raster::Point centre = raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2);
            host.hold(300).click(centre).hold(600).doubleClick(centre).hold(600);
            return true;
        },
        [&] {
            std::vector<OpenKeyEditor> opened = openKeyEditors();
            if (!played() || opened.empty() || !opened.front().window->getInvalidArea().isEmpty())
                return false;
            keys = opened.front();
            MDataNode* node = parts.front()->getNode();
            for (int32_t e = 0; node && e < node->getEventCount() && !dragged; ++e)
                dragged = dynamic_cast<MMidiNote*>(node->getEvent(e));
            EXPECT_NE(dragged, nullptr);
            if (!dragged)
                return true;
            PKeyEditViewer* viewer = keys.unit->getKeyViewer();
            URect bar;
            EXPECT_TRUE(viewer->getEventRect(dragged, viewer->currentContext(), bar));
            viewer->scrollRectIntoView(bar);
            return true;
        },
        [&] {
            if (!dragged)
                return true;
            if (!played() || !keys.window->getInvalidArea().isEmpty())
                return false;
            PKeyEditViewer* viewer = keys.unit->getKeyViewer();
            pitchBefore = dragged->getKey();
            inPlaceBefore = frame->updateEngine().statistics().inPlace;
            notesBefore = pitchesIn(parts.front()).size();
            const raster::Point from = noteOnDesktop(viewer, dragged, viewer->currentContext());
            // Two keys up, straight up.
            int32_t fromY = 0, toY = 0;
            EXPECT_TRUE(viewer->valueToY(pitchBefore, fromY) && viewer->valueToY(pitchBefore + 2, toY));
            host.drag(from, raster::pt(from.h, from.v + (toY - fromY)), 8, 400).hold(600);
            return true;
        },
        [&] {
            if (!dragged)
                return true;
            if (!played() || dragged->getKey() == pitchBefore)
                return false;
            EXPECT_EQ(dragged->getKey(), pitchBefore + 2);
            // The score follows on its next idle pass.
            const auto [shown, own] = shownAndOwnPitches(frame, parts.front());
            if (shown != own)
                return false;
            EXPECT_NE(std::find(shown.begin(), shown.end(), pitchBefore + 2), shown.end()) << "the new pitch shown";
            EXPECT_EQ(frame->updateEngine().statistics().inPlace, inPlaceBefore + 1) << "the bar built again in place";
            const std::vector<std::string> updated = test::placed(*frame->getScore());
            frame->rebuild();
            EXPECT_EQ(test::firstDifference(updated, test::placed(*frame->getScore())), "")
                << "as the whole build shows it";
            return true;
        },
        [&] {
            if (!dragged)
                return true;
            // The note, selected by the drag, deleted by the key editor's Delete key.
            EXPECT_TRUE(dragged->isSelected());
            host.key(ui::kKeyDelete).hold(400);
            return true;
        },
        [&] {
            if (!dragged)
                return true;
            if (!played() || pitchesIn(parts.front()).size() != notesBefore - 1)
                return false;
            const auto [shown, own] = shownAndOwnPitches(frame, parts.front());
            if (shown != own)
                return false;
            EXPECT_EQ(shown.size(), notesBefore - 1) << "the deleted note left the score";
            keys.window->close();
            return true;
        },
    });
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace
} // namespace lumetra::testing
