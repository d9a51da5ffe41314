// The key editor as a user reaches it in the program: a double-click on the imported MIDI
// part opens it with the part's title and notes, and with the part selected the MIDI menu's
// "Open Key Editor" and Ctrl+E open it too.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/AppMenuScenes.h"
#include "transport/TGTransport.h"

#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/PEventInfoView.h"
#include "editors/timeview/PStdButton.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/editors/GEditUnitController.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "editors/timeview/PTimeScale.h"
#include "transport/TTime.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "foundation/containers/CmLinkedList.h"
#include "platform/midi/MidiServices.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TTime.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Gives one null for two cases, no application yet and an active document of another class,
// because a dynamic_cast that does not match also yields null.
PArrangement* activeProject()
{
    return PApplication::get() ? dynamic_cast<PArrangement*>(PApplication::get()->getActiveDocument()) : nullptr;
}

// A null part or a part without a node counts as 0. Events that are not MMidiNote are passed over,
// so a part that holds three notes and two other events gives 3.
int32_t notesOf(MEvent* part)
{
    int32_t count = 0;
    MDataNode* node = part ? part->getNode() : nullptr;
    // The node stands in the loop's condition, so a null node ends the loop before its event count
    // is asked for.
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        count += dynamic_cast<MMidiNote*>(node->getEvent(e)) ? 1 : 0;
    return count;
}

// The imported MIDI part double-clicked once the project window shows it; none before.
MMidiPartEvent* doubleClickImportedPart(ui::UiTestHost& host)
{
    // Made to be polled from a step: null means the part is not on the desktop yet, and nothing
    // has been sent to the host by then, so the next pass can simply try again. A non-null return
    // ends the calling step, which keeps the double-click from being sent twice.
    PArrangement* document = activeProject();
    MMidiPartEvent* part = importedMidiPart(document);
    const URect shown = partOnDesktop(document, part);
    if (!part || shown.isEmpty())
        return nullptr;
    // Aims at the middle of the part's rectangle: left 100 and width 60 give x 130. The gesture is
    // only queued here and plays while the program's loop runs, so a caller has to wait for
    // scriptPlayed before it looks at the result.
    host.hold(300).doubleClick(raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2)).hold(600);
    return part;
}

using KeyEditorInTheProgram = AppTest;

TEST_F(KeyEditorInTheProgram, ADoubleClickTheMidiMenuAndCtrlEOpenTheKeyEditorOnThePart)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    // The steps test this before they look at a window, since a check made while the gestures are
    // still playing would see the state before them.
    auto played = [&] { return scriptPlayed(host); };
    // The editor the last gesture opened: one window, titled after the part, on its notes.
    auto checkOpened = [&](const char* how) {
        SCOPED_TRACE(how);
        // No editor yet is no failure: false makes the calling step poll again. Once there is one
        // the expectations run and the result is true whether or not they hold, so the step ends
        // and a failure is reported once instead of on each pass.
        std::vector<OpenKeyEditor> editors = openKeyEditors();
        if (editors.empty())
            return false;
        // More than one editor would mean that an earlier one stayed open, and the front one
        // checked below might then not be the one this gesture opened.
        EXPECT_EQ(editors.size(), 1u);
        OpenKeyEditor editor = editors.front();
        CmStr title;
        editor.unit->getTitle(title);
        EXPECT_EQ(std::string(title.text()), std::string("Key Editor: ") + part->getName());
        PKeyEditViewer* viewer = editor.unit->getKeyViewer();
        EXPECT_NE(viewer, nullptr);
        if (viewer) {
            // Compares the event's address, not its name, so an editor opened on another part with
            // the same title fails here.
            EXPECT_EQ(viewer->currentContext() ? viewer->currentContext()->getEvent() : nullptr, part);
            // Every note has its bar on the keyboard's axis.
            MDataNode* node = part->getNode();
            // Goes through the part's own events and asks the viewer about each note, so a note
            // the viewer leaves out fails at getEventRect instead of going unnoticed.
            for (int32_t e = 0; e < node->getEventCount(); ++e)
                if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e))) {
                    URect bar;
                    EXPECT_TRUE(viewer->getEventRect(note, viewer->currentContext(), bar));
                    EXPECT_GT(bar.getHeight(), 0);
                    // Maps the bar back to a key. The start value -1 is no MIDI key, so a
                    // conversion that leaves it untouched fails. The bar's middle is used because
                    // its edge borders on the neighbouring key: top 200 and height 8 ask for y
                    // 204.
                    int32_t pitch = -1;
                    viewer->yToValue(bar.top + bar.getHeight() / 2, pitch);
                    EXPECT_EQ(pitch, note->getKey());
                    // Coloured by the tool bar's colour menu (by velocity): the notes and
                    // their velocity bars, not the plain colour of a display without one.
                    EXPECT_NE(viewer->getEventColor(note, viewer->currentContext(), PMidiViewer::kMaxValue).getRGB(),
                              UColor(1).getRGB())
                        << "the note is drawn without the colour menu's colour";
                }
        }
        return true;
    };
    // Run between two gestures so that the next one has to open a window of its own. With the old
    // window left open, checkOpened would find an editor even if the gesture had done nothing.
    auto closeEditors = [] {
        for (const OpenKeyEditor& editor : openKeyEditors())
            editor.window->close();
    };
    // The steps run in order, each one repeated until it returns true. They share the locals above
    // by reference, and the part found by the first is what the later ones select, open and
    // compare with.
    runSteps(*application,
             {
                 [&] {
                     part = doubleClickImportedPart(host);
                     if (!part)
                         return false;
                     // With no notes in the part the loop in checkOpened would have nothing to
                     // check and would pass.
                     EXPECT_GT(notesOf(part), 0);
                     return true;
                 },
                 [&] {
                     // The order matters: played() comes first and short-circuits, so checkOpened
                     // does not run its expectations while the double-click is still playing.
                     if (!played() || !checkOpened("double-click"))
                         return false;
                     OpenKeyEditor editor = openKeyEditors().front();
                     // The picture has to be taken before closeEditors below. It is cropped to the
                     // window's frame, so the desktop around the editor has no part in the
                     // comparison.
                     const raster::PixelMap& desktop = host.server().composite();
                     const URect frame = editor.window->getFrame();
                     expectGolden(cropped(desktop, frame), LUMETRA_APP_TEST_DATA, "key-editor-demo-part");
                     closeEditors();
                     return true;
                 },
                 [&] {
                     // The double-click left the part selected: the menu opens it.
                     EXPECT_TRUE(part->isSelected());
                     // The choice is queued like the other gestures. The result says only whether
                     // it could be scripted; whether the editor opened is for the next step to
                     // check.
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Open Key Editor"}));
                     return true;
                 },
                 [&] {
                     if (!played() || !checkOpened("the MIDI menu"))
                         return false;
                     closeEditors();
                     // Key code and shift state are filled in by keyCodeForCharacter. The shift
                     // state is not needed for a lower-case letter, and Ctrl is added as kCommand
                     // when the key is pressed.
                     uint8_t code = 0;
                     bool shift = false;
                     EXPECT_TRUE(ui::keyCodeForCharacter('e', code, shift));
                     host.hold(300).key(code, ui::kCommand).hold(300);
                     return true;
                 },
                 [&] { return played() && checkOpened("Ctrl+E"); },
             });
    // Read before release, after which the pointer must not be used any more.
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A keyboard on the virtual MIDI backend plays into the key editor: with the tool bar's "Step
// Input" a chord is entered at the step position, and with "MIDI Input" a key re-pitches the
// note the user clicked.
TEST_F(KeyEditorInTheProgram, AKeyboardEntersAChordByStepInputAndRepitchesAClickedNoteByMidiInput)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    // The keyboard is added before the application is constructed below, so its source is already
    // there when the program starts. The handle is kept because each injected message names its
    // source.
    const midi::VirtualMidi::Loopback keyboard = midi.addLoopback();
    // Injects the messages in the order given, each stamped with the current host time, and pumps
    // once after the last. The messages of one call are thus all queued before that pump, which
    // lets a chord arrive as a whole.
    auto play = [&](std::initializer_list<std::vector<uint8_t>> messages) {
        for (const std::vector<uint8_t>& bytes : messages)
            midi.inject(keyboard.source, midi::currentHostTime(), bytes.data(), bytes.size());
        midi.pump();
    };
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Filled in by the steps and read by later ones. A null stepButton or clicked also tells the
    // later steps that an earlier one could not do its part, and they then return true without
    // touching the editor.
    MMidiPartEvent* part = nullptr;
    OpenKeyEditor editor;
    MEditContext* context = nullptr;
    UControl* stepButton = nullptr;
    UControl* midiInputButton = nullptr;
    double stepStart = 0.0;
    int32_t entries = 0;
    MMidiNote* clicked = nullptr;
    std::vector<MMidiNote*> before; // the part's own notes at the step position
    auto played = [&] { return scriptPlayed(host); };
    // The step position in seconds, or -1.0 when the editor has none. No valid position is
    // negative here, so the check for at least 0.0 further down catches the missing one.
    auto stepPosition = [&] {
        TTime at;
        return editor.unit->getStepPosition(at) ? at.convertInto(gSecondsDomain) : -1.0;
    };
    runSteps(*application,
             {
                 [&] {
                     part = doubleClickImportedPart(host);
                     return part != nullptr;
                 },
                 [&] {
                     std::vector<OpenKeyEditor> editors = openKeyEditors();
                     // Waits for the script, for the editor and for a window with nothing left to
                     // repaint, so that the buttons looked up next are clicked where they finally
                     // stand.
                     if (!played() || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
                         return false;
                     editor = editors.front();
                     context = editor.unit->getCurrentContext();
                     // The buttons are found through the values they are bound to, not through
                     // their captions or places, so the test keeps working when the tool bar is
                     // rearranged.
                     stepButton = controlOf(editor.window, editor.unit->getValue("stepInput"));
                     midiInputButton = controlOf(editor.window, editor.unit->getValue("selChanger"));
                     EXPECT_NE(context, nullptr);
                     EXPECT_NE(stepButton, nullptr) << "the tool bar's \"Step Input\"";
                     EXPECT_NE(midiInputButton, nullptr) << "the tool bar's \"MIDI Input\"";
                     if (!context || !stepButton || !midiInputButton)
                         return true;
                     host.click(centreOf(*stepButton)).hold(200);
                     return true;
                 },
                 [&] {
                     if (!stepButton)
                         return true;
                     if (!played())
                         return false;
                     // The pointer is tested inside each expectation, so a missing step input is
                     // reported as a failure instead of being dereferenced.
                     PMidiStepInput* step = editor.unit->getStepInput();
                     EXPECT_TRUE(step && step->isActive());
                     EXPECT_TRUE(step && step->getInputPort() && step->getInputPort()->isConnected())
                         << "the port takes the track's input";
                     stepStart = stepPosition();
                     // Notes already lying at the step position are remembered, so that the next
                     // step can tell the entered chord from them. The step position is on the
                     // project's time line while the part's notes are placed relative to the part,
                     // hence globalToLocal.
                     before = notesAt(part, context->globalToLocal(stepStart));
                     EXPECT_GE(stepStart, 0.0);
                     // Taken before the first message goes out, otherwise the chord's own undo
                     // entry could already be in the count.
                     entries = context->getRoot()->getActionProcessor()->countUndoActions();
                     // Three note-ons on the first channel (status 0x90: keys 60, 64 and 67 at
                     // velocity 100) come before the first note-off (status 0x80). The keys are
                     // therefore down together, which makes this a chord and not three single
                     // steps.
                     play({{0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}, {0x80, 60, 64}, {0x80, 64, 64},
                           {0x80, 67, 64}});
                     return true;
                 },
                 [&] {
                     if (!stepButton)
                         return true;
                     // Searched afresh on each pass, with the notes known before taken out again.
                     // The position is the one saved before playing, because the step position
                     // itself moves on once the chord is entered.
                     std::vector<MMidiNote*> chord = notesAt(part, context->globalToLocal(stepStart));
                     chord.erase(std::remove_if(chord.begin(), chord.end(),
                                                [&](MMidiNote* note) {
                                                    return std::count(before.begin(), before.end(), note) != 0;
                                                }),
                                 chord.end());
                     // Fewer than three new notes means the chord is still on its way. A fourth is
                     // not filtered out here, but it would make the comparison of the pitches
                     // below fail.
                     if (chord.size() < 3)
                         return false;
                     std::vector<int32_t> pitches;
                     for (MMidiNote* note : chord)
                         pitches.push_back(note->getKey());
                     // Sorted so that the comparison does not depend on the order in which the
                     // part keeps notes that start together.
                     std::sort(pitches.begin(), pitches.end());
                     EXPECT_EQ(pitches, (std::vector<int32_t>{60, 64, 67}));
                     GActionProcessorBase* history = context->getRoot()->getActionProcessor();
                     // The three notes have to share one undo entry: with 5 entries before the
                     // chord there must be 6 now, not 8.
                     EXPECT_EQ(history->countUndoActions(), entries + 1);
                     EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Step Input");
                     EXPECT_GT(stepPosition(), stepStart) << "the position moved on";
                     // MIDI Input instead; then the user clicks the chord's top note with the
                     // select tool, the key editor's first.
                     host.click(centreOf(*midiInputButton)).hold(700);
                     // Picks the highest key, 67 when the pitches are as expected. Setting clicked
                     // also marks that this step got through, which is what the steps after it
                     // test.
                     clicked = *std::max_element(chord.begin(), chord.end(), [](MMidiNote* a, MMidiNote* b) {
                         return a->getKey() < b->getKey();
                     });
                     PKeyEditViewer* viewer = editor.unit->getKeyViewer();
                     // The tool is checked because the click queued below relies on it: with the
                     // draw or the delete tool the same click would edit the part instead of
                     // selecting the note.
                     GTool* tool = viewer->getTool();
                     EXPECT_TRUE(tool && tool->isA("GSelectTool")) << "the window opens with the select tool";
                     // Queued behind the click on the MIDI Input button and its hold, so the input
                     // has changed over before the note is selected.
                     host.click(noteOnDesktop(viewer, clicked, context)).hold(200);
                     return true;
                 },
                 [&] {
                     if (!clicked)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_FALSE(editor.unit->getStepInput()->isActive()) << "one input at a time";
                     PMidiSelectionChanger* changer = editor.unit->getSelectionChanger();
                     EXPECT_TRUE(changer && changer->isActive());
                     GSelection* selection = editor.unit->getKeyViewer()->getSelection();
                     // The count matters as much as the membership: with a second note selected,
                     // the key played next would not show that it acts on the clicked note alone.
                     EXPECT_TRUE(selection && selection->contains(clicked) && selection->getCount() == 1)
                         << "the click selected the note";
                     // Key 72 and velocity 90 differ from the note's 67 and 100, so both changes
                     // can be seen.
                     play({{0x90, 72, 90}, {0x80, 72, 64}});
                     return true;
                 },
                 [&] {
                     if (!clicked)
                         return true;
                     // The polled condition is the pitch alone. The velocity and the name of the
                     // undo entry are checked once it has arrived.
                     if (clicked->getKey() != 72)
                         return false;
                     EXPECT_EQ(clicked->getData2(), 90);
                     GActionProcessorBase* history = context->getRoot()->getActionProcessor();
                     // The chord's entry was called "Step Input", so this name shows that the
                     // newest entry comes from the re-pitching.
                     EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "MIDI Step Input");
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The identifier of the tool the window's tool bar has chosen; empty without one.
std::string chosenTool(UWindow* window)
{
    // A null window leaves the list empty and leads to the empty string. In a window with several
    // tool groups the first one found counts.
    CmLinkedList groups;
    if (window)
        window->collectViews("GToolGroup", groups);
    auto* group = groups.isEmpty() ? nullptr : static_cast<GToolGroup*>(groups.at(0));
    // Empties the list while group is still in use. That works because the views belong to the
    // window and the list merely points at them.
    groups.removeAll();
    // Each link may be missing: the group, the button at the selected index, its tool, or the
    // tool's identifier. They all end in the empty string, since a std::string must not be built
    // from a null pointer.
    GToolButton* button = group ? group->getToolButton(group->getSelectedIndex()) : nullptr;
    const char* identifier = button && button->getTool() ? button->getTool()->getIdentifier() : nullptr;
    return identifier ? identifier : "";
}

// Gives the same empty string for a missing tool or identifier as chosenTool does, so the two can
// be held against the same expected name.
std::string identifierOf(GTool* tool) { return tool && tool->getIdentifier() ? tool->getIdentifier() : ""; }

// The tool keys of the key table, pressed as a user presses them, choose the tools of the
// window in front, the tool bar's and the one its view edits with: a digit the tool of its
// name when the window has it, F10 the next and F9 the previous one, round the ends.
TEST_F(KeyEditorInTheProgram, TheToolKeysChooseTheToolsOfTheProjectWindowAndTheKeyEditor)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const uint8_t F9 = 0x65, F10 = 0x6D; // the classic key codes
    // One row is one key press with the tool each window should have afterwards. A digit is turned
    // into its key code, while digit 0 takes the code in function instead. The character '0' is
    // not the value 0, so the row for that key still counts as a digit.
    struct Press {
        char digit;  // 0: the function key
        uint8_t function;
        const char* projectWindow; // Select Range Split Glue Delete Zoom Mute Draw Scrub/Play
        const char* keyEditor;     // Select Draw Delete Zoom Mute Split Glue
    };
    // Each from the tool the press before it chose, from the select tool the windows open with.
    const Press presses[] = {
        {'8', 0, "Draw Tool", "Draw Tool"},
        {'1', 0, "Select Tool", "Select Tool"},
        {'2', 0, "Range Tool", "Select Tool"}, // the key editor has no range tool
        {'3', 0, "Split Tool", "Split Tool"},
        {'4', 0, "Glue Tool", "Glue Tool"},
        {'5', 0, "Delete Tool", "Delete Tool"},
        {'6', 0, "Zoom Tool", "Zoom Tool"},
        {'7', 0, "Mute Tool", "Mute Tool"},
        {'9', 0, "Play Tool", "Mute Tool"}, // on the project window's scrub button; the key editor has none
        {'0', 0, "Play Tool", "Mute Tool"}, // neither has the stroke tool
        {0, F10, "Select Tool", "Split Tool"}, // the project window from its last button to its first
        {0, F9, "Play Tool", "Mute Tool"},
        {0, F9, "Draw Tool", "Zoom Tool"},
        {'1', 0, "Select Tool", "Select Tool"},
        {0, F9, "Play Tool", "Glue Tool"}, // from the first to the last
        {0, F10, "Select Tool", "Select Tool"}, // and on from the last to the first
    };
    // These four tell pressEach which window it works on and how far it has got. It captures them
    // by reference, so the same lambda serves both windows once a step between the two runs has
    // set them anew.
    UWindow* window = nullptr;
    std::function<GTool*()> viewersTool;
    bool inKeyEditor = false;
    size_t next = 0;
    // One press a step, each checked once it has played.
    auto pressEach = [&]() -> bool {
        if (!scriptPlayed(host))
            return false;
        // A press is checked at the start of the following call, when its script has played. On
        // the first call next is 0 and there is nothing to check yet.
        if (next > 0) {
            const Press& p = presses[next - 1];
            const std::string expected = inKeyEditor ? p.keyEditor : p.projectWindow;
            // Names the window and the press, counted from 1 as in the table, in the message of a
            // failure. The expectations alone would not tell which row was meant.
            SCOPED_TRACE(std::string(inKeyEditor ? "key editor, " : "project window, ") + "press " +
                         std::to_string(next));
            EXPECT_EQ(chosenTool(window), expected);
            EXPECT_EQ(identifierOf(viewersTool()), expected);
        }
        // Stands after the check so that the last press is verified too: the 16 rows take at least
        // 17 calls, the last of which checks and sends nothing.
        if (next == std::size(presses))
            return true;
        // Advances before the key is sent, so that the next call finds this row at next - 1.
        const Press& p = presses[next++];
        uint8_t code = p.function;
        bool shift = false;
        if (p.digit) {
            EXPECT_TRUE(ui::keyCodeForCharacter(uint8_t(p.digit), code, shift));
        }
        // One key a call, and false to be called again. Sending several at once would leave just
        // the last tool to be seen.
        host.key(code).hold(200);
        return false;
    };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProject();
                     // Polled until the project window has its controller, as no tool can be asked
                     // for before that.
                     window = projectWindowOf(document);
                     PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(window);
                     if (!controller)
                         return false;
                     PTrackViewList* list = controller->getTrackViewList();
                     // Keeps the list and asks it for its tool on each call. The tool keys
                     // exchange the tool, so a pointer to the tool itself would go stale.
                     viewersTool = [list] { return list->getTool(); };
                     // The table starts from the select tool, and the F9 and F10 rows depend on
                     // the tool chosen before them.
                     EXPECT_EQ(chosenTool(window), "Select Tool");
                     return true;
                 },
                 pressEach,
                 [&] { return doubleClickImportedPart(host) != nullptr; },
                 [&] {
                     std::vector<OpenKeyEditor> editors = openKeyEditors();
                     if (!scriptPlayed(host) || editors.empty())
                         return false;
                     window = editors.front().window;
                     PKeyEditViewer* viewer = editors.front().unit->getKeyViewer();
                     // From here on the tool comes from the key editor's viewer; the identifiers
                     // are compared with the keyEditor column.
                     viewersTool = [viewer] { return viewer->getTool(); };
                     EXPECT_EQ(chosenTool(window), "Select Tool");
                     inKeyEditor = true;
                     // Starts the table over. Left at 16, next would make the second run of
                     // pressEach check the last row, which expects the select tool the window
                     // opens with, and finish without pressing a key.
                     next = 0;
                     return true;
                 },
                 pressEach,
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The key editor's tool bar shows the editors' standard buttons (Solo Editor, Show Info,
// Autoscroll) on the tool face beside its tools: a click on Show Info shows the info line and a
// second hides it, a click on Solo Editor solos the editor, and a click on the glue tool's button
// between them still chooses that tool.
TEST_F(KeyEditorInTheProgram, TheStandardButtonsShowTheInfoLineAndSoloTheEditorBesideTheToolsButtons)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    UWindow* window = nullptr;
    MTimeEditController* editor = nullptr;
    // The button pointers are used while the program runs. Their names and bindings are copied
    // into the two vectors below, because the expectations on those come after the application is
    // released.
    std::vector<PStdButton*> buttons;
    std::vector<std::string> names;
    std::vector<bool> bound;
    // Looks a button up by its name in what the second step collected. A missing one gives null,
    // which clickOn and the checks below accept.
    const auto button = [&](const char* name) -> PStdButton* {
        for (PStdButton* b : buttons)
            if (b->getName().compare(name) == 0)
                return b;
        return nullptr;
    };
    // A null view is passed over without a click. The value recorded afterwards then stays as it
    // was, and the expectation at the end reports it.
    const auto clickOn = [&](UView* view) {
        if (view)
            host.click(centreOf(*view)).hold(300);
    };
    // The start values are the opposite of what is expected, so a step that was skipped shows as a
    // failure: -1 is no switch position, and the second visibility starts as true because the test
    // ends with the line hidden.
    int32_t infoAfterFirst = -1, infoAfterSecond = -1, soloAfter = -1;
    bool infoShownAfterFirst = false, infoShownAfterSecond = true;
    std::string toolAfter;
    std::optional<raster::PixelMap> bar;
    runSteps(*application,
             {
                 [&] { return doubleClickImportedPart(host) != nullptr; },
                 [&] {
                     std::vector<OpenKeyEditor> editors = openKeyEditors();
                     if (!scriptPlayed(host) || editors.empty())
                         return false;
                     window = editors.front().window;
                     // Null when the unit's controller is of another class. The later steps then
                     // pass through without doing anything, and the assertion after the run
                     // reports it.
                     editor = dynamic_cast<MTimeEditController*>(editors.front().unit->getController());
                     CmLinkedList found;
                     window->collectViews("PStdButton", found);
                     for (int32_t i = 0; i < found.getCount(); ++i)
                         buttons.push_back(static_cast<PStdButton*>(found.at(i)));
                     // The pointers have been copied to buttons by now; the views themselves stay
                     // with the window.
                     found.removeAll();
                     for (PStdButton* b : buttons)
                         names.push_back(b->getName().text());
                     if (!editor)
                         return true;
                     // Compares the addresses of the values. Comparing their contents would prove
                     // nothing, as two separate switches that are both off hold the same number.
                     for (auto [name, value] : {std::pair{"Solo Editor", editor->getSoloValue()},
                                                std::pair{"Show Info", editor->getShowInfoValue()},
                                                std::pair{"Autoscroll", editor->getAutoscrollValue()}})
                         bound.push_back(button(name) && value && button(name)->getValue() == value);
                     // The first click has to switch the line on, so the switch must start at 0.
                     EXPECT_EQ(editor->getShowInfoValue()->getValue(), 0);
                     clickOn(button("Show Info"));
                     return true;
                 },
                 [&] {
                     // Without an editor the step still waits for the script and then returns
                     // true, so the run goes on to its end and the failure is reported after the
                     // release.
                     if (!scriptPlayed(host) || !editor)
                         return scriptPlayed(host);
                     infoAfterFirst = editor->getShowInfoValue()->getValue();
                     // Checks the view as well as the switch: the value could change without the
                     // line appearing. Before its first showing there may be no info view, which
                     // counts as not shown.
                     infoShownAfterFirst = editor->getInfoView() && editor->getInfoView()->isShown();
                     clickOn(button("Solo Editor"));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || !editor)
                         return scriptPlayed(host);
                     soloAfter = editor->getSoloValue()->getValue();
                     clickOn(toolButtonOf(window, "PGlueTool"));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || !editor)
                         return scriptPlayed(host);
                     toolAfter = chosenTool(window);
                     // The tool bar with both buttons on and the glue tool chosen, the pointer away.
                     host.moveTo(raster::pt(1200, 780));
                     // Brings the host's picture up to date after the pointer has moved away, so
                     // that no highlight under it gets into the image taken below.
                     host.server().flush();
                     if (button("Solo Editor") && button("Autoscroll")) {
                         // The strip takes left, top and bottom from the first button and the
                         // right edge from the last. With Solo Editor at 10 to 30 and Autoscroll
                         // at 58 to 78 it runs from 10 to 78 and takes in Show Info between them.
                         URect strip = onDesktop(*button("Solo Editor"));
                         strip.right = onDesktop(*button("Autoscroll")).right;
                         bar = cropped(host.server().composite(), strip);
                     }
                     // Comes after the picture, which has to show this button still switched on.
                     clickOn(button("Show Info"));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || !editor)
                         return scriptPlayed(host);
                     infoAfterSecond = editor->getShowInfoValue()->getValue();
                     infoShownAfterSecond = editor->getInfoView() && editor->getInfoView()->isShown();
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    // The assertions wait until after the release, since a failing one leaves the test at once and
    // would skip it. The editor pointer is compared with null here and no longer followed.
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"Solo Editor", "Show Info", "Autoscroll"}));
    EXPECT_EQ(bound, (std::vector<bool>{true, true, true})) << "a button shows another value than its switch";
    EXPECT_EQ(infoAfterFirst, 1);
    EXPECT_TRUE(infoShownAfterFirst) << "the click on Show Info showed no info line";
    EXPECT_EQ(soloAfter, 1) << "the click on Solo Editor left the editor unsoloed";
    EXPECT_EQ(toolAfter, "Glue Tool");
    EXPECT_EQ(infoAfterSecond, 0);
    EXPECT_FALSE(infoShownAfterSecond) << "the second click on Show Info left the info line";
    ASSERT_TRUE(bar.has_value());
    expectGolden(*bar, LUMETRA_APP_TEST_DATA, "key-editor-standard-buttons");
}

// The tool bar's quantize pop-up takes a user's two clicks: a quick one on it leaves its menu
// open, the next on an entry chooses it.
TEST_F(KeyEditorInTheProgram, TheQuantizePopUpChoosesOnAClickThenAClick)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    UValue* quantize = nullptr;
    int32_t chosen = -1;
    runSteps(*application,
             {
                 [&] { return doubleClickImportedPart(host) != nullptr; },
                 [&] {
                     std::vector<OpenKeyEditor> editors = openKeyEditors();
                     if (!scriptPlayed(host) || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
                         return false;
                     OpenKeyEditor editor = editors.front();
                     quantize = editor.unit->getValue("quantMenu");
                     UView* menu = controlOf(editor.window, quantize);
                     EXPECT_NE(menu, nullptr) << "the quantize pop-up is on the tool bar";
                     if (!menu)
                         return true;
                     // Picks an entry other than the current one, 3 when the value is 2 and
                     // otherwise 2, so a menu that does nothing cannot pass.
                     chosen = quantize->getValue() == 2 ? 3 : 2;
                     // The script wants the entry's place in the menu, counted from 0, while the
                     // value counts from its minimum: with a minimum of 1 the value 3 is entry 2.
                     EXPECT_TRUE(scriptOptionMenuClicks(host, menu, quantize, chosen - quantize->getMin()));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     if (quantize) {
                         EXPECT_EQ(quantize->getValue(), chosen);
                     }
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The view of a class somewhere inside a view; none when there is none.
template <class View>
View* findView(UView* in)
{
    // The view itself is tried first, then its children, each with its whole subtree before the
    // next, and the first match wins. Classes derived from View match as well. A null view gives
    // null, as it matches nothing and adds no children.
    if (auto* found = dynamic_cast<View*>(in))
        return found;
    std::vector<UView*> children;
    if (in)
        in->getChildren(children);
    for (UView* child : children)
        if (View* found = findView<View>(child))
            return found;
    return nullptr;
}

// A note clicked in the key editor shows its seven fields in the info line, and a velocity
// typed into its field is one "Set Note Velocity" step.
TEST_F(KeyEditorInTheProgram, AClickedNoteShowsItsFieldsInTheInfoLineAndATypedVelocityIsOneStepWhoseUndoTheLineShows)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    MMidiNote* clicked = nullptr;
    OpenKeyEditor editor;
    int32_t entries = -1;
    int32_t typed = -1;
    int32_t before = -1;
    auto played = [&] { return scriptPlayed(host); };
    // Searched on each call and not remembered, because the info line may not be there until its
    // switch is on. Without a window yet it gives null.
    auto infoFields = [&]() -> PEventInfoView* { return editor.window ? findView<PEventInfoView>(editor.window) : nullptr; };
    runSteps(*application,
             {
                 [&] { return (part = doubleClickImportedPart(host)) != nullptr; },
                 [&] {
                     if (!played() || openKeyEditors().empty())
                         return false;
                     editor = openKeyEditors().front();
                     // The key editor's tool bar has no Info switch: the stored setting shows
                     // the info line.
                     if (UValue* info = editor.unit->getTimeEditController()->getShowInfoValue(); info && info->getValue() == 0)
                         info->changeValue(1);
                     PKeyEditViewer* viewer = editor.unit->getKeyViewer();
                     MDataNode* node = part->getNode();
                     // The test for clicked in the condition ends the loop at the first note; an
                     // event of another kind leaves it null and the search goes on.
                     for (int32_t e = 0; e < node->getEventCount() && !clicked; ++e)
                         clicked = dynamic_cast<MMidiNote*>(node->getEvent(e));
                     EXPECT_NE(clicked, nullptr);
                     if (!clicked)
                         return true;
                     host.click(noteOnDesktop(viewer, clicked, viewer->currentContext())).hold(400);
                     return true;
                 },
                 [&] {
                     if (!clicked)
                         return true;
                     PEventInfoView* fields = infoFields();
                     // The view alone is not enough: its fields come from the controller, so the
                     // step polls until the click on the note has brought one.
                     if (!played() || !fields || !fields->getController())
                         return false;
                     MEventController* controller = fields->getController();
                     EXPECT_TRUE(controller->isA("MMidiNoteController"));
                     EXPECT_EQ(controller->getInfoCount(), 7);
                     EXPECT_EQ(controller->findValue("pitch")->getValue(), clicked->getKey());
                     EXPECT_EQ(controller->findValue("noteOnVelocity")->getValue(), clicked->getValue());
                     // The field counts channels from 1 and the note from 0, so a note stored with
                     // channel 0 shows 1.
                     EXPECT_EQ(controller->findValue("channel")->getValue(), clicked->getChannel() + 1);
                     UControl* velocity = controlOf(editor.window, controller->findValue("noteOnVelocity"));
                     EXPECT_NE(velocity, nullptr) << "the info line shows the velocity";
                     if (!velocity) {
                         // Clearing clicked makes the remaining steps pass through, as they would
                         // otherwise wait for a value that was never typed.
                         clicked = nullptr;
                         return true;
                     }
                     entries = part->getRoot()->getActionProcessor()->countUndoActions();
                     before = clicked->getValue();
                     // Must differ from the old velocity, or neither the edit nor its undo could
                     // be seen: 99 becomes 98, anything else 99.
                     typed = before == 99 ? 98 : 99;
                     // The click puts the text entry on the field, and the carriage return at the
                     // end confirms the number.
                     host.click(centreOf(*velocity)).hold(300).type(std::to_string(typed) + "\r").hold(400);
                     return true;
                 },
                 [&] {
                     if (!clicked)
                         return true;
                     if (!played())
                         return false;
                     EXPECT_EQ(clicked->getValue(), typed);
                     GActionProcessorBase* history = part->getRoot()->getActionProcessor();
                     // Two digits and the return key together make one entry, not one for each
                     // key.
                     EXPECT_EQ(history->countUndoActions(), entries + 1);
                     if (GAction* last = history->getUndoAction()) {
                         EXPECT_STREQ(last->getDescription().text(), "Set Note Velocity");
                     }
                     // Undone from the menu's key: the line hears the note's part and shows
                     // the old velocity.
                     uint8_t code = 0;
                     bool shift = false;
                     EXPECT_TRUE(ui::keyCodeForCharacter('z', code, shift));
                     host.key(code, ui::kCommand).hold(400);
                     return true;
                 },
                 [&] {
                     if (!clicked)
                         return true;
                     PEventInfoView* fields = infoFields();
                     // Waits for the window to be repainted as well, so the checks see the line
                     // after it has dealt with the undo.
                     if (!played() || !fields || !fields->getController() || !editor.window->getInvalidArea().isEmpty())
                         return false;
                     // The note and the field are checked apart: the undo could restore the note
                     // while the line still showed the typed value.
                     EXPECT_EQ(clicked->getValue(), before);
                     EXPECT_EQ(fields->getController()->findValue("noteOnVelocity")->getValue(), before)
                         << "the info line follows the undo";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// A note's end dragged with the select tool lands on the grid: the demo's first note, its end
// dragged a little past the next sixteenth with the 1/16 grid, ends on a sixteenth.
TEST_F(KeyEditorInTheProgram, ANotesEndDraggedWithTheSelectToolLandsOnTheGrid)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    MMidiNote* note = nullptr;
    MEditContext* context = nullptr;
    double endBefore = -1.0, endAfter = -1.0, grid = 0.0;
    // The note's end in ticks from the project's start, with 120 to a sixteenth. It needs context
    // and note, so it may be called only after the step that finds them.
    const auto ticksOfEnd = [&] { return context->secondsToPPQ(context->eventEndToGlobal(note)); };
    runSteps(*application,
             {[&] { return (part = doubleClickImportedPart(host)) != nullptr; },
              [&] {
                  std::vector<OpenKeyEditor> editors = openKeyEditors();
                  if (!scriptPlayed(host) || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
                      return false;
                  PKeyEditViewer* viewer = editors.front().unit->getKeyViewer();
                  context = viewer ? viewer->currentContext() : nullptr;
                  MDataNode* node = part->getNode();
                  for (int32_t e = 0; node && e < node->getEventCount() && !note; ++e)
                      note = dynamic_cast<MMidiNote*>(node->getEvent(e));
                  URect bar;
                  if (!context || !note || !viewer->getEventRect(note, context, bar))
                      return true;
                  MMidiQuantize* quantize = viewer->getQuantize();
                  auto* gridQuantize = dynamic_cast<MGridQuantize*>(quantize);
                  // Stays 0.0 when the viewer quantizes with something other than a grid, which
                  // the expectation of 120 after the run then reports.
                  grid = gridQuantize ? gridQuantize->getGridLength() : 0.0;
                  endBefore = ticksOfEnd();
                  // From the bar's last column, some 2.3 sixteenths to the right.
                  int32_t sixteenth = 0, origin = 0;
                  PTimeScale* scale = viewer->getTimeScale();
                  // The width of a sixteenth is the distance between the pixels of ticks 0 and
                  // 120. Taking the difference drops the scroll offset, which shifts both alike.
                  scale->timeToPixel(TTime(gSecondsDomain, context->ppqToSeconds(0.0)), origin);
                  scale->timeToPixel(TTime(gSecondsDomain, context->ppqToSeconds(120.0)), sixteenth);
                  // Multiplied before the division to keep the fraction: a sixteenth of 20 pixels
                  // gives 46, one of 7 gives 16. An end at tick 360 would be pulled to about 636,
                  // which is off the grid, so only snapping brings it to a multiple of 120. At
                  // least one pixel is kept so that the pointer moves at all.
                  const int32_t step = std::max(1, (sixteenth - origin) * 23 / 10);
                  // The right edge lies just outside the bar, so one pixel less is its last
                  // column, where the select tool takes hold of the end and not of the whole note.
                  UPoint from(bar.right - 1, (bar.top + bar.bottom) / 2);
                  // Changes the point in place from the viewer's coordinates to the desktop's,
                  // which the host's gestures use.
                  viewer->localToGlobal(from);
                  // Both ends of the drag have the same height, so the pointer never leaves the
                  // note's key.
                  host.drag(raster::pt(from.x, from.y), raster::pt(from.x + step, from.y), 8, 300).hold(100);
                  return true;
              },
              [&] {
                  if (!note)
                      return true;
                  if (!scriptPlayed(host))
                      return false;
                  // Read once the drag has played to its release; during the drag the note need
                  // not have its new length yet.
                  endAfter = ticksOfEnd();
                  return true;
              }});
    application->release();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(grid, 120.0) << "the demo's key editor starts on the 1/16 grid";
    // Needed beside the check of the grid: an end that already lay on a sixteenth and did not move
    // would pass that one.
    EXPECT_GT(endAfter, endBefore) << "the drag left the note's end where it was";
    // The remainder is 0 on a sixteenth: tick 600 passes, while 636 would leave 36.
    EXPECT_DOUBLE_EQ(std::fmod(endAfter, 120.0), 0.0) << "the end, at tick " << endAfter << ", is off the grid";
}


// Transport > Locate Selection with a clicked note puts the song position at the note's start.
TEST_F(KeyEditorInTheProgram, LocateSelectionFromTheTransportMenuMovesToTheClickedNotesStart)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    MMidiNote* clicked = nullptr;
    OpenKeyEditor editor;
    double expected = -1.0;
    double located = -1.0;
    runSteps(*application,
             {[&] { return (part = doubleClickImportedPart(host)) != nullptr; },
              [&] {
                  if (!scriptPlayed(host) || openKeyEditors().empty())
                      return false;
                  editor = openKeyEditors().front();
                  PKeyEditViewer* viewer = editor.unit->getKeyViewer();
                  // The part's last note: it starts after the song position, which is at 0.
                  MDataNode* node = part->getNode();
                  // Runs to the end without a break, so that each note replaces the one before and
                  // the last remains.
                  for (int32_t e = 0; e < node->getEventCount(); ++e)
                      if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)))
                          clicked = note;
                  EXPECT_NE(clicked, nullptr);
                  if (!clicked)
                      return true;
                  expected = viewer->currentContext()->eventStartToGlobal(clicked);
                  // Were the position already at the note, the last step would be satisfied
                  // without any locate.
                  EXPECT_GT(expected, TGTransport::instance().getPositionSeconds());
                  host.click(noteOnDesktop(viewer, clicked, viewer->currentContext())).hold(400);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Chosen only after the click on the note has played, because the command acts
                  // on the selection that click makes.
                  EXPECT_TRUE(clickMenuItem(host, {"Transport", "Locate Selection"}));
                  return true;
              },
              // The transport locates on its own thread: the step waits for the position.
              [&] {
                  // Stored on each pass, so that the last position read is still known after the
                  // run.
                  located = TGTransport::instance().getPositionSeconds();
                  return scriptPlayed(host) && std::abs(located - expected) <= 1e-6;
              }});
    application->release();
    // Compares once more outside the polling, so that a run which ended before the position
    // arrived fails and shows where the transport stood.
    EXPECT_NEAR(located, expected, 1e-6);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
