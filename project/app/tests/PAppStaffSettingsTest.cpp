// The staff settings panel as a user reaches it: MIDI > Scores > "Staff Settings..." opens it on
// the current staff (the bass, made current by Shift+Option and a click on it), the tablature
// switch and the "Bass" tuning make a four-line tablature staff, and "OK" stores it on
// the track, where the saved project keeps it.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

// The window's declaration of its staff settings seam is read outside the test's guard, so
// that a change to it builds the test again.
#include "score/editor/ScoreFrame.h"

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScStaffSettings.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "platform/dialogs/Alerts.h"
#include "platform/ui/Events.h"
#include "score/model/Score.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScorePanels.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The last track's first staff (the bass of the three-track demo).
Voice* lastTrackStaff(Score& score)
{
    Voice* last = nullptr;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        if (staff->voiceIndex < 4 && (!last || staff->trackIndex > last->trackIndex))
            last = staff;
    return last;
}

raster::Point onScreen(const UPoint& at) { return raster::pt(at.x, at.y); }

ScStaffSettingsHolder* openHolder()
{
    ScorePanel* panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
    return panel ? dynamic_cast<ScStaffSettingsHolder*>(panel->getController()) : nullptr;
}

constexpr int32_t kCloseAfterApply = 0x800;

// What a user's way to a track's Staff Settings finds: the three parts, the score window's
// frame, and the panel open on that track's staff.
struct StaffSettingsOpened {
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    ScorePanel* panel = nullptr;
    ScStaffSettingsHolder* holder = nullptr;
    int16_t track = -1;

    bool settled() const { return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending(); }
};

// The steps of that way: the three parts selected, MIDI > Scores > Open Scores, Shift+Option
// and a click on the first note of part `part` (its staff becomes the current one), then
// MIDI > Scores > Staff Settings...; the last step ends once the panel shows that staff.
std::vector<AppStep> stepsToStaffSettings(ui::UiTestHost& host, PApplication& application, size_t part,
                                          StaffSettingsOpened& at)
{
    return {
        [&host, &application, &at] {
            at.parts = threeTrackParts(activeProjectOf(application));
            return scriptSelectThreeParts(host, activeProjectOf(application));
        },
        [&host] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&host, &at, part] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            at.frame = windows.empty() ? nullptr : windows.front().unit->getScoreView()->getScoreFrame();
            Note* first = at.settled() ? shownNoteOf(at.frame, at.parts[part], 0) : nullptr;
            if (!scriptPlayed(host) || !first)
                return false;
            at.track = first->getStaff()->trackIndex;
            const URect head = UScoreView::noteRect(first);
            UPoint point(head.left + head.getWidth() / 2, head.top + head.getHeight() / 2);
            at.frame->getView()->localToGlobal(point);
            host.keyDown(ui::kKeyShift).keyDown(ui::kKeyOption).click(onScreen(point)).hold(100);
            host.keyUp(ui::kKeyOption).keyUp(ui::kKeyShift).hold(200);
            return true;
        },
        [&host, &at] {
            Voice* current = at.frame->getScore()->currentStaff;
            if (!scriptPlayed(host) || !current || current->trackIndex != at.track)
                return false;
            return host.scriptMenuChoice({"MIDI", "Scores", "Staff Settings..."});
        },
        [&host, &at] {
            at.panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
            at.holder = openHolder();
            return scriptPlayed(host) && at.holder && at.panel->isShown() && at.holder->common()->working().staff &&
                   at.holder->common()->working().staff->trackIndex == at.track;
        },
    };
}

class StaffSettingsInTheProgram : public AppTest {};

TEST_F(StaffSettingsInTheProgram, TheBassStaffBecomesAFourLineTablatureByThePanelAndKeepsItWhenSaved)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    ScorePanel* panel = nullptr;
    ScStaffSettingsHolder* holder = nullptr;
    int16_t bassTrack = -1;
    int32_t bassTrackNumber = 0;
    const auto settled = [&] { return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending(); };
    std::vector<AppStep> steps = {
        [&] {
            parts = threeTrackParts(activeProjectOf(*application));
            return scriptSelectThreeParts(host, activeProjectOf(*application));
        },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            frame = windows.empty() ? nullptr : windows.front().unit->getScoreView()->getScoreFrame();
            if (!scriptPlayed(host) || !settled() || !shownNoteOf(frame, parts.front(), 0))
                return false;
            // Shift+Option and a click on the bass staff make it the current staff.
            Voice* bass = lastTrackStaff(*frame->getScore());
            EXPECT_NE(bass, frame->getScore()->currentStaff);
            bassTrack = bass->trackIndex;
            Note* first = shownNoteOf(frame, parts[2], 0);
            EXPECT_NE(first, nullptr);
            if (!first)
                return true;
            const URect head = UScoreView::noteRect(first);
            UPoint at(head.left + head.getWidth() / 2, head.top + head.getHeight() / 2);
            frame->getView()->localToGlobal(at);
            host.keyDown(ui::kKeyShift).keyDown(ui::kKeyOption).click(onScreen(at)).hold(100);
            host.keyUp(ui::kKeyOption).keyUp(ui::kKeyShift).hold(200);
            return true;
        },
        [&] {
            Voice* current = frame->getScore()->currentStaff;
            if (!scriptPlayed(host) || !current || current->trackIndex != bassTrack)
                return false;
            return host.scriptMenuChoice({"MIDI", "Scores", "Staff Settings..."});
        },
        [&] {
            panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
            holder = openHolder();
            if (!scriptPlayed(host) || !holder || !panel->isShown())
                return false;
            EXPECT_EQ(panel->getStyle() & CreateStaffSettingsPanel::kStyle, CreateStaffSettingsPanel::kStyle);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !holder->common()->working().staff ||
                holder->common()->working().staff->trackIndex != bassTrack)
                return false;
            EXPECT_EQ(holder->common()->panelTitle(), "Staff Settings - Bass");
            EXPECT_NE(panel->getName().text(), nullptr);
            if (panel->getName().text()) {
                EXPECT_EQ(std::string(panel->getName().text()), holder->common()->panelTitle());
            }
            UControl* tabMode = controlOf(panel, holder->tab()->findValue("Tabmode", 0));
            EXPECT_NE(tabMode, nullptr);
            if (!tabMode)
                return true;
            host.click(boxOf(*tabMode)).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !(holder->common()->settings().instrument.flags & 0x1))
                return false;
            UValue* tuning = holder->tab()->findValue("Instr", 0);
            return scriptOptionMenuChoice(host, controlOf(panel, tuning), tuning, 1);
        },
        [&] {
            if (!scriptPlayed(host) || holder->common()->settings().size.numLines != 4)
                return false;
            EXPECT_EQ(holder->common()->settings().instrument.strings[0], 43);
            EXPECT_EQ(holder->common()->settings().instrument.strings[4], 0);
            EXPECT_EQ(ScoreStaffAccess(frame->getScore()->context, bassTrack).size().numLines, 5)
                << "nothing reaches the staff before OK";
            expectGolden(cropped(host.server().composite(), panel->getFrame()), LUMETRA_APP_TEST_DATA,
                         "score-staff-settings-bass-tablature-panel");
            // The score setup's option closes the panel after "OK", so the window shows whole.
            ScoreSetup::global().options |= kCloseAfterApply;
            host.click(centreOf(controlOf(panel, holder->common()->okValue()))).hold(200);
            return true;
        },
        [&] {
            const ScoreStaffAccess stored(frame->getScore()->context, bassTrack);
            if (!scriptPlayed(host) || stored.size().numLines != 4 || !settled() ||
                findOpenScorePanel(CreateStaffSettingsPanel::kNumber))
                return false;
            EXPECT_EQ(stored.instrument().flags & 0x1, 1);
            EXPECT_EQ(stored.instrument().strings[3], 28);
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!windows.empty())
                expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                             LUMETRA_APP_TEST_DATA, "score-staff-settings-bass-tablature-window");
            bassTrackNumber = trackNumberOf(activeProjectOf(*application), parts[2]);
            return host.scriptMenuChoice({"File", "Save"});
        },
        [&] {
            PArrangement* document = activeProjectOf(*application);
            return document && !document->needsSave();
        },
    };
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~kCloseAfterApply;
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    // The saved project's bass track holds the settings.
    ASSERT_GT(bassTrackNumber, 0);
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string dump = commandOutput(demoCliCommand(folder) + "score " + (folder / "Demo" / "Demo.lpr").string() +
                                           " --tracks " + std::to_string(bassTrackNumber) + " --dump 2>&1");
    EXPECT_NE(dump.find("Staff 1 settings: lines 4, line space 3, size 100, tablature on, strings 43 38 33 28 0 0"),
              std::string::npos)
        << dump;
}

// Staff Mode "Split" on the chords' staff (Shift+Option and a click make it current) and "OK":
// the window stays open without an alert, and the chords' B3 stands on a lower staff of its
// own with its own bar lines, clef, chords and rests.
TEST_F(StaffSettingsInTheProgram, StaffModeSplitGivesTheStaffALowerStaffOfItsOwn)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    StaffSettingsOpened at;
    ScoreFrame*& frame = at.frame;
    ScorePanel*& panel = at.panel;
    ScStaffSettingsHolder*& holder = at.holder;
    const int16_t& chordsTrack = at.track;
    const auto settled = [&] { return at.settled(); };
    std::vector<AppStep> steps = stepsToStaffSettings(host, *application, 1, at);
    steps.insert(steps.end(), {
        [&] {
            // The panel shows one Staff Mode, the polyphonic page's.
            UValue* mode = holder->poly()->findValue("staffMode", 0);
            return scriptOptionMenuChoice(host, controlOf(panel, mode), mode, 1);
        },
        [&] {
            if (!scriptPlayed(host) || holder->common()->settings().polyphonic.getMode() != Polyphonic::kSplit)
                return false;
            EXPECT_EQ(holder->common()->settings().polyphonic.splitNote, 60) << "C3, the default split";
            ScoreSetup::global().options |= kCloseAfterApply;
            host.click(centreOf(controlOf(panel, holder->common()->okValue()))).hold(200);
            return true;
        },
        [&] {
            const ScoreStaffAccess stored(frame->getScore()->context, chordsTrack);
            if (!scriptPlayed(host) || stored.polyphonic().getMode() != Polyphonic::kSplit || !settled() ||
                findOpenScorePanel(CreateStaffSettingsPanel::kNumber))
                return false;
            EXPECT_TRUE(alerts.records().empty()) << alerts.records().front().request.message;
            EXPECT_EQ(openScoreWindows().size(), 1u) << "the window stays open";
            // The track's two staves on the first line; the lower's list: its bar lines, clef,
            // chords and rests.
            std::vector<Voice*> halves;
            Voice* firstLine = frame->getScore()->firstStaff;
            for (Voice* staff = firstLine; staff; staff = staff->nextStaff)
                if (staff->trackIndex == chordsTrack && staff->systemFirst == firstLine->systemFirst)
                    halves.push_back(staff);
            EXPECT_EQ(halves.size(), 2u);
            if (halves.size() != 2)
                return true;
            std::vector<std::string> lower;
            for (El* e = halves[1]->next; e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElChord && static_cast<Chord*>(e)->isPlaceholder())
                    continue;
                else if (e->getKind() == kElMeasure || e->getKind() == kElClef || e->getKind() == kElChord)
                    lower.push_back(std::string(e->getKind() == kElMeasure ? "bar " : e->getKind() == kElClef ? "clef " :
                                                static_cast<Chord*>(e)->chordFlags & Chord::kNoteChord ? "chord " :
                                                                                                        "rest ") +
                                    std::to_string(e->time));
                else if (e->getKind() == kElNote)
                    lower.push_back("note " + std::to_string(static_cast<Note*>(e)->pitch()));
            const std::vector<std::string> expected = {"bar 0",       "clef 0",    "rest 0",     "bar 1920",
                                                       "chord 1920",  "note 59",   "bar 3840",   "rest 3840",
                                                       "bar 5280",    "rest 5280", "bar 6720"};
            EXPECT_EQ(lower, expected);
            return true;
        },
    });
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~kCloseAfterApply;
    dialogs::setAlertBackend(nullptr);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The view of the class below `root` (itself included); none.
UView* viewOfClass(UView* root, const char* name)
{
    if (!root || root->isA(name))
        return root;
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        if (UView* found = viewOfClass(child, name))
            return found;
    return nullptr;
}

// The centre of a voice list's cell on the screen.
raster::Point cellCentre(UMatrixView* table, int32_t column, int32_t row)
{
    URect cell;
    EXPECT_TRUE(table->getCellRect(column, row, cell));
    UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    table->getMatrixClient()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// Staff Mode "Split" then "Polyphonic" on the chords' staff, a click on "On" of voices 5 and 6
// in the voice list (the lower staff's) and "OK": the chords' staff shows two voices on its one
// set of lines, parted at middle C, the upper with stems up, the B3 below it stems down.
TEST_F(StaffSettingsInTheProgram, StaffModePolyphonicShowsTheChordsAsTwoVoicesOnOneStaff)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    StaffSettingsOpened at;
    ScoreFrame*& frame = at.frame;
    ScorePanel*& panel = at.panel;
    ScStaffSettingsHolder*& holder = at.holder;
    const int16_t& chordsTrack = at.track;
    const auto settled = [&] { return at.settled(); };
    UMatrixView* voices = nullptr;
    const auto mode = [&] { return holder->common()->settings().polyphonic.getMode(); };
    std::vector<AppStep> steps = stepsToStaffSettings(host, *application, 1, at);
    steps.insert(steps.end(), {
        [&] {
            UValue* staffMode = holder->poly()->findValue("staffMode", 0);
            return scriptOptionMenuChoice(host, controlOf(panel, staffMode), staffMode, 1);
        },
        [&] {
            if (!scriptPlayed(host) || mode() != Polyphonic::kSplit)
                return false;
            UValue* staffMode = holder->poly()->findValue("staffMode", 0);
            return scriptOptionMenuChoice(host, controlOf(panel, staffMode), staffMode, 2);
        },
        [&] {
            if (!scriptPlayed(host) || mode() != Polyphonic::kPolyphonic)
                return false;
            EXPECT_EQ(holder->common()->settings().polyphonic.splitNote, 60) << "the split's key stays";
            auto* list = static_cast<ScVoiceListView*>(viewOfClass(panel, "ScVoiceListView"));
            voices = list ? list->getMatrix() : nullptr;
            EXPECT_NE(voices, nullptr);
            if (!voices)
                return true;
            // Rows 5 and 6: the lower staff's voices, on by default.
            host.click(cellCentre(voices, ScVoiceListDef::kOn, 4)).hold(200);
            host.click(cellCentre(voices, ScVoiceListDef::kOn, 5)).hold(200);
            return true;
        },
        [&] {
            const Polyphonic& working = holder->common()->settings().polyphonic;
            if (!scriptPlayed(host) || working.voices[4].channel >= 0 || working.voices[5].channel >= 0)
                return false;
            EXPECT_EQ(working.countVoices(), 2);
            EXPECT_EQ(working.countStaves(), 1);
            ScoreSetup::global().options |= kCloseAfterApply;
            host.click(centreOf(controlOf(panel, holder->common()->okValue()))).hold(200);
            return true;
        },
        [&] {
            const ScoreStaffAccess stored(frame->getScore()->context, chordsTrack);
            if (!scriptPlayed(host) || !stored.polyphonic().on || !settled() ||
                findOpenScorePanel(CreateStaffSettingsPanel::kNumber))
                return false;
            EXPECT_TRUE(alerts.records().empty()) << alerts.records().front().request.message;
            // The first line's headers of the chords' track: one per voice, the second on the
            // first one's lines.
            std::vector<Voice*> headers;
            Voice* firstLine = frame->getScore()->firstStaff;
            for (Voice* staff = firstLine; staff; staff = staff->nextStaff)
                if (staff->trackIndex == chordsTrack && staff->systemFirst == firstLine->systemFirst)
                    headers.push_back(staff);
            EXPECT_EQ(headers.size(), 2u);
            if (headers.size() != 2)
                return true;
            EXPECT_FALSE(headers[0]->voiceFlags & Voice::kFurtherVoice);
            EXPECT_TRUE(headers[1]->voiceFlags & Voice::kFurtherVoice);
            EXPECT_EQ(headers[1]->y, headers[0]->y);
            // Each voice's chords: their notes and stems ("^" up, "v" down).
            const auto chordsOf = [](Voice* h) {
                std::vector<std::string> shown;
                for (El* e = h->next; e && !e->isListEnd(); e = e->next) {
                    if (e->getKind() != kElChord || static_cast<Chord*>(e)->isPlaceholder())
                        continue;
                    auto* chord = static_cast<Chord*>(e);
                    if (!(chord->chordFlags & Chord::kNoteChord)) {
                        shown.push_back("rest " + std::to_string(chord->time));
                        continue;
                    }
                    std::string text = std::to_string(chord->time) + (chord->chordFlags & Chord::kStemUp ? " ^" : " v");
                    for (El* n = chord->next; n && n->getKind() == kElNote; n = n->next)
                        text += " " + std::to_string(static_cast<Note*>(n)->pitch());
                    shown.push_back(text);
                }
                return shown;
            };
            EXPECT_EQ(chordsOf(headers[0]),
                      (std::vector<std::string>{"0 ^ 60 64 67", "1920 ^ 62 67", "3840 ^ 60 65 69", "5280 ^ 60 64 67"}));
            EXPECT_EQ(chordsOf(headers[1]), (std::vector<std::string>{"rest 0", "1920 v 59", "rest 3840", "rest 5280"}));
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!windows.empty())
                expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                             LUMETRA_APP_TEST_DATA, "score-staff-settings-polyphonic-window");
            return true;
        },
    });
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~kCloseAfterApply;
    dialogs::setAlertBackend(nullptr);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The MIDI channels of a part's notes, in order.
std::vector<int32_t> channelsOf(MMidiPartEvent* part)
{
    std::vector<int32_t> channels;
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(i)))
            channels.push_back(note->getChannel());
    return channels;
}

// Staff Mode "Polyphonic" straight from "Single" takes the voices by their channels: with the
// voice of the chords' channel (2) and the lower staff's switched off, "OK" asks whether the
// notes that no voice takes are to be corrected; "Correct" gives them voice 1's channel, and
// the staff shows them.
TEST_F(StaffSettingsInTheProgram, NotesThatNoVoiceTakesAreCorrectedToTheFirstVoicesChannel)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    StaffSettingsOpened at;
    std::vector<MMidiPartEvent*>& parts = at.parts;
    ScoreFrame*& frame = at.frame;
    ScorePanel*& panel = at.panel;
    ScStaffSettingsHolder*& holder = at.holder;
    const int16_t& chordsTrack = at.track;
    const auto settled = [&] { return at.settled(); };
    UMatrixView* voices = nullptr;
    std::vector<AppStep> steps = stepsToStaffSettings(host, *application, 1, at);
    steps.insert(steps.end(), {
        [&] {
            EXPECT_EQ(channelsOf(parts[1]), std::vector<int32_t>(12, 1));
            UValue* staffMode = holder->poly()->findValue("staffMode", 0);
            return scriptOptionMenuChoice(host, controlOf(panel, staffMode), staffMode, 2);
        },
        [&] {
            if (!scriptPlayed(host) || holder->common()->settings().polyphonic.getMode() != Polyphonic::kPolyphonic)
                return false;
            EXPECT_EQ(holder->common()->settings().polyphonic.splitNote, 0);
            auto* list = static_cast<ScVoiceListView*>(viewOfClass(panel, "ScVoiceListView"));
            voices = list ? list->getMatrix() : nullptr;
            EXPECT_NE(voices, nullptr);
            if (!voices)
                return true;
            // Voice 2 (channel 2, the chords'), voices 5 and 6.
            for (int32_t row : {1, 4, 5})
                host.click(cellCentre(voices, ScVoiceListDef::kOn, row)).hold(200);
            return true;
        },
        [&] {
            const Polyphonic& working = holder->common()->settings().polyphonic;
            if (!scriptPlayed(host) || working.countVoices() != 1)
                return false;
            EXPECT_EQ(working.voices[0].channel, 0);
            alerts.press("Correct");
            ScoreSetup::global().options |= kCloseAfterApply;
            host.click(centreOf(controlOf(panel, holder->common()->okValue()))).hold(200);
            return true;
        },
        [&] {
            const ScoreStaffAccess stored(frame->getScore()->context, chordsTrack);
            if (!scriptPlayed(host) || !stored.polyphonic().on || !settled() ||
                findOpenScorePanel(CreateStaffSettingsPanel::kNumber) || alerts.records().empty())
                return false;
            EXPECT_EQ(alerts.records().size(), 1u);
            EXPECT_EQ(alerts.records().front().request.message,
                      "Some notes will not belong to any voice and may be hidden. Correct these notes?");
            EXPECT_TRUE(alerts.unscripted().empty());
            EXPECT_EQ(channelsOf(parts[1]), std::vector<int32_t>(12, 0)) << "voice 1's channel";
            // The chords' staff: one header a line, voice 1, showing every chord note.
            int32_t headers = 0, notes = 0;
            Voice* firstLine = frame->getScore()->firstStaff;
            for (Voice* staff = firstLine; staff; staff = staff->nextStaff)
                if (staff->trackIndex == chordsTrack) {
                    headers += staff->systemFirst == firstLine->systemFirst ? 1 : 0;
                    EXPECT_EQ(staff->voiceIndex, 0);
                    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                        notes += e->getKind() == kElNote ? 1 : 0;
                }
            EXPECT_EQ(headers, 1);
            EXPECT_EQ(notes, 12);
            return true;
        },
    });
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~kCloseAfterApply;
    dialogs::setAlertBackend(nullptr);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// "Use Drum Map" and "Single Line" on the options page of the bass's staff settings and "OK":
// the bass's notes are drums of the default map (toms, with their slashed heads), on one line,
// the high floor tom above it.
TEST_F(StaffSettingsInTheProgram, UseDrumMapAndSingleLineShowTheBassAsTomsOnOneLine)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    StaffSettingsOpened at;
    ScoreFrame*& frame = at.frame;
    ScorePanel*& panel = at.panel;
    ScStaffSettingsHolder*& holder = at.holder;
    const int16_t& bassTrack = at.track;
    const auto settled = [&] { return at.settled(); };
    const auto drumFlags = [&] { return holder->common()->settings().drum.flags; };
    std::vector<AppStep> steps = stepsToStaffSettings(host, *application, 2, at);
    steps.insert(steps.end(), {
        [&] {
            UControl* single = controlOf(panel, holder->options()->findValue("SingleLineDrumStaff", 0));
            EXPECT_TRUE(single && !single->isEnabled()) << "no single line before the drum map";
            UControl* byMap = controlOf(panel, holder->options()->findValue("UseScoreDrumMap", 0));
            EXPECT_NE(byMap, nullptr);
            if (!byMap)
                return true;
            host.click(boxOf(*byMap)).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !(drumFlags() & 0x1))
                return false;
            UControl* single = controlOf(panel, holder->options()->findValue("SingleLineDrumStaff", 0));
            EXPECT_TRUE(single && single->isEnabled());
            if (!single)
                return true;
            host.click(boxOf(*single)).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !(drumFlags() & 0x2))
                return false;
            EXPECT_EQ(holder->common()->settings().size.numLines, 1);
            ScoreSetup::global().options |= kCloseAfterApply;
            host.click(centreOf(controlOf(panel, holder->common()->okValue()))).hold(200);
            return true;
        },
        [&] {
            const ScoreStaffAccess stored(frame->getScore()->context, bassTrack);
            if (!scriptPlayed(host) || (stored.drum().flags & 0x3) != 0x3 || !settled() ||
                findOpenScorePanel(CreateStaffSettingsPanel::kNumber))
                return false;
            EXPECT_EQ(stored.size().numLines, 1);
            // The bass's notes on the first line: played pitch, shown pitch, head and step.
            std::vector<std::string> shown;
            for (Voice* staff = frame->getScore()->firstStaff; staff; staff = staff->nextStaff)
                if (staff->trackIndex == bassTrack)
                    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                        if (e->getKind() == kElNote) {
                            auto* note = static_cast<Note*>(e);
                            shown.push_back(std::to_string(note->pitch()) + " as " + std::to_string(note->displayPitch) +
                                            ", head " + std::to_string(note->getHeadSymbol()) + ", step " +
                                            std::to_string(note->step));
                        }
            const std::vector<std::string> expected = {"48 as 69, head 14, step 4", "43 as 74, head 14, step 3",
                                                       "43 as 74, head 14, step 3", "41 as 71, head 14, step 4",
                                                       "48 as 69, head 14, step 4"};
            EXPECT_EQ(shown, expected);
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            if (!windows.empty())
                expectGolden(cropped(host.server().composite(), windows.front().window->getFrame()),
                             LUMETRA_APP_TEST_DATA, "score-staff-settings-drum-window");
            return true;
        },
    });
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~kCloseAfterApply;
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A channel-10 kit made a drum staff by its Staff Settings, as a user does it: "Use Drum Map"
// on the options page, the clef "Drum" from the main page's clef menu (the drum map leaves the
// clef as it was), Staff Mode "Polyphonic" with the preset "Optimize Two Voices", "OK", and
// File > Save. The saved project's score, dumped whole and drawn by the command line: the
// cymbals a voice with stems up, the drums one with stems down, each sound at the display note
// and with the head of the default drum map, in the drum clef.
TEST_F(StaffSettingsInTheProgram, AKitMadeADrumStaffByItsSettingsIsSavedAndPrintedAsTheySay)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    PApplication* application = startOnTheDemo(&importDrumTrioFile);
    ASSERT_NE(application, nullptr);
    StaffSettingsOpened at;
    ScoreFrame*& frame = at.frame;
    ScorePanel*& panel = at.panel;
    ScStaffSettingsHolder*& holder = at.holder;
    const int16_t& kitTrack = at.track;
    const auto settled = [&] { return at.settled(); };
    const auto working = [&]() -> VoiceData& { return holder->common()->settings(); };
    int32_t kitTrackNumber = 0;
    std::vector<AppStep> steps = stepsToStaffSettings(host, *application, 2, at);
    steps.insert(steps.end(), {
        [&] {
            EXPECT_EQ(holder->common()->panelTitle(), "Staff Settings - Drums");
            UControl* byMap = controlOf(panel, holder->options()->findValue("UseScoreDrumMap", 0));
            EXPECT_NE(byMap, nullptr);
            if (!byMap)
                return true;
            host.click(boxOf(*byMap)).hold(200);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || !(working().drum.flags & 0x1))
                return false;
            EXPECT_EQ(working().keyClef.upperClef, 0) << "the drum map keeps the treble clef";
            UValue* clef = holder->main()->findValue("sb1", 0);
            // Position 14 of the clef menu: "Drum".
            return scriptOptionMenuChoice(host, controlOf(panel, clef), clef, 14);
        },
        [&] {
            if (!scriptPlayed(host) || working().keyClef.upperClef != 9)
                return false;
            UValue* staffMode = holder->poly()->findValue("staffMode", 0);
            return scriptOptionMenuChoice(host, controlOf(panel, staffMode), staffMode, 2);
        },
        [&] {
            if (!scriptPlayed(host) || working().polyphonic.getMode() != Polyphonic::kPolyphonic)
                return false;
            UValue* presets = holder->poly()->findValue("Presets", 0);
            return scriptOptionMenuChoice(host, controlOf(panel, presets), presets, 1);
        },
        [&] {
            if (!scriptPlayed(host) || working().polyphonic.countVoices() != 2)
                return false;
            EXPECT_EQ(working().polyphonic.countStaves(), 1);
            ScoreSetup::global().options |= kCloseAfterApply;
            host.click(centreOf(controlOf(panel, holder->common()->okValue()))).hold(200);
            return true;
        },
        [&] {
            const ScoreStaffAccess stored(frame->getScore()->context, kitTrack);
            if (!scriptPlayed(host) || !(stored.drum().flags & 0x1) || !stored.polyphonic().on || !settled() ||
                findOpenScorePanel(CreateStaffSettingsPanel::kNumber))
                return false;
            EXPECT_EQ(stored.keyClef().upperClef, 9);
            EXPECT_TRUE(alerts.records().empty()) << alerts.records().front().request.message;
            kitTrackNumber = trackNumberOf(activeProjectOf(*application), at.parts[2]);
            return host.scriptMenuChoice({"File", "Save"});
        },
        [&] {
            PArrangement* document = activeProjectOf(*application);
            return document && !document->needsSave();
        },
    });
    runSteps(*application, steps);
    ScoreSetup::global().options &= ~kCloseAfterApply;
    dialogs::setAlertBackend(nullptr);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    ASSERT_GT(kitTrackNumber, 0);
    const std::filesystem::path folder = folders.root() / "demo";
    const std::filesystem::path project = folder / "Demo" / "Demo.lpr";
    const std::string track = std::to_string(kitTrackNumber);
    const std::string dump =
        commandOutput(demoCliCommand(folder) + "score " + quoted(project) + " --tracks " + track + " --dump");
    // Every line of the dump but where the spacing put things (the layout's lines and the x of
    // each element), which the drum settings do not decide.
    std::vector<std::string> lines;
    for (size_t from = 0; from < dump.size();) {
        const size_t end = dump.find('\n', from);
        std::string line = dump.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? dump.size() : end + 1;
        if (line.rfind("Layout: ", 0) == 0 || line.rfind("System ", 0) == 0 || line.rfind("Bar number of staff ", 0) == 0)
            continue;
        if (const size_t x = line.find(", x "); x != std::string::npos) {
            const size_t after = line.find(',', x + 4);
            line.erase(x, after == std::string::npos ? std::string::npos : after - x);
        }
        lines.push_back(line);
    }
    std::vector<std::string> expected = {
        "Score: tracks 1, parts 1", "Track index 0: track " + track + " \"Drums\"",
        // The import ends the part at the bar line after its last note.
        "Part 1: track index 0, ticks 0 to 5760", "Range: ticks 0 to 5760, shown ticks 0 to 5760",
        "Staff 1: track index 0, rows 1, system 1, voice 1, channel 1",
        "Staff 2: track index 0, rows 1, system 1, voice 2, channel 2, on the staff above",
        "Bar 1: start 0, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
        "Bar 2: start 1920, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
        "Bar 3: start 3840, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920"};
    const auto staff = [&expected](int32_t number, bool upper, const std::vector<std::string>& music) {
        const std::string prefix = "Staff " + std::to_string(number) + " ";
        std::vector<std::string> staffLines = {"quantize: tick 0, notes 120, rests 120, flags 0x400F",
                                               "measure: tick 0, barline 0", "clef: tick 0, kind 9 \"Drum\"",
                                               "key: tick 0, code 0 \"C maj/A min\""};
        staffLines.push_back(upper ? "time: tick 0, 4/4" : "time: tick 0, 4/4, hidden");
        if (upper)
            staffLines.push_back("name: tick 0");
        staffLines.insert(staffLines.end(), music.begin(), music.end());
        staffLines.push_back("measure: tick 5760, barline 2");
        for (const std::string& line : staffLines)
            expected.push_back(prefix + line);
    };
    // The map's first voice, stems up: the crash on G5 with the head of its length, the
    // closed hi-hat's crosses on E5; a half rest above the middle line where the fill is.
    std::vector<std::string> cymbals = {"chord: tick 0, length 240, group head, stem up 76",
                                        "note: tick 0, pitch 49, head 2, length 240, step -1"};
    for (int32_t t = 240; t < 2880; t += 240) {
        const std::string tick = std::to_string(t);
        if (t == 1920)
            cymbals.push_back("measure: tick 1920, barline 0");
        cymbals.push_back("chord: tick " + tick + ", length 240" + (t % 480 == 0 ? ", group head" : "") + ", stem up " +
                          (t == 240 ? "90" : "72"));
        cymbals.push_back("note: tick " + tick + ", pitch 42, head 3, length 240, step 1");
    }
    cymbals.insert(cymbals.end(), {"rest chord: tick 2880, length 960", "rest: tick 2880, position 1",
                                   "measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920",
                                   "rest: tick 3840, whole bar, position 3"});
    staff(1, true, cymbals);
    // The second, stems down: the bass drum on F4, the snare on C5, the high tom on C5 too and
    // the low tom on C4, both with the toms' slashed head; the bar both voices rest drawn once.
    std::vector<std::string> drums;
    const struct {
        int32_t tick, pitch, length, head, step, stem;
    } hits[] = {{0, 36, 480, 2, 7, 68},     {480, 38, 480, 2, 3, 80},     {960, 36, 480, 2, 7, 68},
                {1440, 38, 480, 2, 3, 80},  {1920, 36, 480, 2, 7, 68},    {2400, 38, 480, 2, 3, 80},
                {2880, 38, 240, 2, 3, 84},  {3120, 38, 240, 2, 3, 84},    {3360, 50, 240, 14, 3, 150},
                {3600, 45, 240, 14, 10, 76}};
    for (const auto& [tick, pitch, length, head, step, stem] : hits) {
        if (tick == 1920)
            drums.push_back("measure: tick 1920, barline 0");
        const std::string at = std::to_string(tick), span = std::to_string(length);
        drums.push_back("chord: tick " + at + ", length " + span + (tick % 480 == 0 ? ", group head" : "") +
                        ", stem down " + std::to_string(stem));
        drums.push_back("note: tick " + at + ", pitch " + std::to_string(pitch) + ", head " + std::to_string(head) +
                        ", length " + span + ", step " + std::to_string(step));
    }
    drums.insert(drums.end(), {"measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920",
                               "rest: tick 3840, whole bar, hidden, position 7"});
    staff(2, false, drums);
    expected.insert(expected.end(), {"Staff 1 drums: map \"GM Map\"", "Staff 2 drums: map \"GM Map\""});
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;

    // The page as the command line prints it.
    const std::filesystem::path picture = folder / "kit.png";
    ASSERT_EQ(runCommand("ASAN_OPTIONS=detect_leaks=0 " + quoted(LUMETRA_PROGRAM) + " --cli --config-home " +
                         quoted(folder / "config") + " --data-home " + quoted(folder / "data") + " score " +
                         quoted(project) + " --tracks " + track + " --png " + quoted(picture) +
                         " --resolution 100 >/dev/null 2>&1"),
              0);
    const std::optional<raster::PixelMap> page = raster::readPngFile((folder / "kit-1.png").string());
    ASSERT_TRUE(page.has_value());
    expectGolden(*page, LUMETRA_APP_TEST_DATA, "score-staff-settings-drum-kit-page");
}

// The header left of a staff's lines stands inside the view, and a double-click there opens
// that staff's settings.
TEST_F(StaffSettingsInTheProgram, ADoubleClickOnAStaffsHeaderOpensItsSettings)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    int16_t bassTrack = -1;
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            frame = settledScoreFrame(host);
            if (!scriptPlayed(host) || !frame)
                return false;
            Voice* bass = lastTrackStaff(*frame->getScore());
            EXPECT_NE(bass, nullptr);
            if (!bass)
                return true;
            EXPECT_NE(bass, frame->getScore()->currentStaff);
            bassTrack = bass->trackIndex;
            // The middle of the header: five units left of the lines, on the middle line.
            int32_t bottom = 0;
            const int32_t top = bass->staffTop(bottom);
            UPoint at(bass->staffToDeviceX(-5 * int32_t(scoreUnit())), bass->staffToDeviceY((top + bottom) / 2));
            EXPECT_GT(at.x, 0) << "the header lies inside the view";
            frame->getView()->localToGlobal(at);
            host.doubleClick(onScreen(at)).hold(200);
            return true;
        },
        [&] {
            ScStaffSettingsHolder* holder = openHolder();
            if (!scriptPlayed(host) || !holder || !holder->common()->working().staff)
                return false;
            EXPECT_EQ(holder->common()->working().staff->trackIndex, bassTrack);
            EXPECT_EQ(holder->common()->panelTitle(), "Staff Settings - Bass");
            const Voice* current = frame->getScore()->currentStaff;
            EXPECT_TRUE(current && current->trackIndex == bassTrack) << "the header's staff is current";
            return true;
        },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace
} // namespace lumetra::testing

