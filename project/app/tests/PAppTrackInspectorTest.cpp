// The MIDI track's inspector as a user reaches it: a click selects the demo's MIDI track,
// Alt+I shows the inspector beside the rows, and its controls route the track, give it a
// channel and a program, switch its monitor on and put an effect into its second insert slot.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/MidiDeviceScenes.h"

#include "devices/ui/PPortValue.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/UValueProxy.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/PTransformEffect.h"
#include "midi/logical/ui/PInputTransformerWindow.h"
#include "midi/logical/ui/PLogicalEditDialog.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "model/MDataNode.h"
#include "model/automation/MAutomationNode.h"
#include "mixer/model/PMixerChannel.h"
#include "model/MRoot.h"
#include "model/MMarkerTrackEvent.h"
#include "project/trackpanels/PMarkerTrackController.h"
#include "project/trackpanels/PMidiPresetChoice.h"
#include "project/trackpanels/PMidiTrackController.h"
#include "project/trackpanels/PTrackControllers.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "devices/core/PDeviceNode.h"
#include "model/MTrack.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UControl.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The entry of the port menu whose text names the port.
int32_t portEntry(PPortValue* rows, const char* port)
{
    for (int32_t v = rows ? rows->getMin() : 0; rows && v <= rows->getMax(); ++v) {
        CmStr shown;
        rows->getStringForValue(v, shown);
        if (std::string(shown.text()).find(port) != std::string::npos)
            return v - rows->getMin();
    }
    return -1;
}

template <class T> T* findView(UView* root)
{
    if (auto* found = dynamic_cast<T*>(root))
        return found;
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        if (T* found = findView<T>(child))
            return found;
    return nullptr;
}

class AppTrackInspector : public AppTest {
protected:
    AppTrackInspector() { folders.installProgramSkin(); }

    // Types into the box bound to the value: a click opens it, Ctrl+A takes its text.
    void typeInto(UView* panel, UValue* value, const char* text)
    {
        UControl* box = controlOf(panel, value);
        ASSERT_NE(box, nullptr);
        host.click(centreOf(box));
        ASSERT_TRUE(host.runUntilIdle());
        host.key(keyOf('a'), ui::kCommand);
        host.type(text).hold(300);
        ASSERT_TRUE(host.runUntilIdle());
    }

    // The document's MIDI track whose channel is the first MIDI channel; none.
    static MMidiTrackEvent* midiTrackOf(PArrangement* document, PMidiChannel* channel)
    {
        MMidiTrackEvent* track = nullptr;
        for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
            if (auto* candidate = dynamic_cast<MMidiTrackEvent*>(each);
                candidate && candidate->getMidiTrack() && candidate->getMidiTrack()->getChannel() == channel)
                track = candidate;
        return track;
    }

    // A click on the track's name in its row selects it; Alt+I shows its inspector.
    PInspectorInfoView* inspect(PArrangeController& unit, MTrackEvent* track)
    {
        PTrackControlList* rows = unit.getControlList();
        if (!rows)
            return nullptr;
        for (int32_t row = 0; row < rows->countRows(); ++row)
            if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == track)
                host.click(centreOf(controlOf(controls, MEventController::of(track)->findValue("name"))));
        EXPECT_TRUE(host.runUntilIdle());
        EXPECT_TRUE(track->isSelected());
        host.key(keyOf('i'), ui::kOption).hold(200);
        EXPECT_TRUE(host.runUntilIdle());
        return unit.getInspector();
    }

    // The track's output menu chooses the port named.
    void chooseOutput(UView* panel, PMidiChannel& channel, PMidiTrackController& controller, const char* port)
    {
        choosePort(panel, channel.getOutputValue(), controller, "output", port);
    }
    // The input menu's entry of the port.
    void chooseInput(UView* panel, PMidiChannel& channel, PMidiTrackController& controller, const char* port)
    {
        choosePort(panel, channel.getInputValue(), controller, "input", port);
    }
    void choosePort(UView* panel, UValueProxy& proxy, PMidiTrackController& controller, const char* name,
                    const char* port)
    {
        auto* ports = dynamic_cast<PPortValue*>(proxy.getTarget());
        ASSERT_NE(ports, nullptr);
        UControl* menu = controlOf(panel, controller.getValue(name));
        ASSERT_NE(menu, nullptr) << "the inspector's " << name << " menu";
        const int32_t entry = portEntry(ports, port);
        ASSERT_GE(entry, 0) << port;
        ASSERT_TRUE(scriptOptionMenuChoice(host, menu, controller.getValue(name), entry));
        ASSERT_TRUE(host.runUntilIdle());
    }
    // A click on the track's monitor switch.
    void clickMonitor(UView* panel, PMidiTrackController& controller)
    {
        UControl* monitor = controlOf(panel, controller.getValue("monitor"));
        ASSERT_NE(monitor, nullptr);
        host.click(centreOf(monitor));
        ASSERT_TRUE(host.runUntilIdle());
    }
};

TEST_F(AppTrackInspector, AltIShowsTheSelectedMidiTracksInspectorWhoseControlsRouteItAndChooseAnEffect)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    const midi::VirtualMidi::Loopback keyboard = midi.addLoopback();

    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    std::vector<std::vector<uint8_t>> programSent, notesHeard;
    std::optional<raster::PixelMap> shown, audioShown;
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        PMidiChannel* channel = midiChannelOf(document);
        ASSERT_NE(channel, nullptr);
        MMidiTrackEvent* track = midiTrackOf(document, channel);
        ASSERT_NE(track, nullptr);
        ASSERT_TRUE(host.runUntilIdle());

        // A click on the track's name in its row selects it; Alt+I shows its inspector.
        PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
        ASSERT_NE(unit, nullptr);
        PTrackControlList* rows = unit->getControlList();
        ASSERT_NE(rows, nullptr);
        PInspectorInfoView* inspector = inspect(*unit, track);
        ASSERT_NE(inspector, nullptr) << "Alt+I shows the inspector";
        EXPECT_EQ(inspector->getObject(), track);
        auto* controller = dynamic_cast<PMidiTrackController*>(MEventController::of(track));
        ASSERT_NE(controller, nullptr);
        UView* panel = inspector;

        // The output menu sends the track to the hardware's port, the channel menu on channel 3;
        // the input menu takes the keyboard's port alone.
        ASSERT_NO_FATAL_FAILURE(chooseOutput(panel, *channel, *controller, "Loop 1"));
        ASSERT_NO_FATAL_FAILURE(chooseInput(panel, *channel, *controller, "Loop 2"));
        PPort* input = track->getMidiTrack()->getInputPort();
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->isConnected());
        UValue* channels = controller->getValue("channel");
        UControl* channelMenu = controlOf(panel, channels);
        ASSERT_NE(channelMenu, nullptr) << "the inspector's channel menu";
        ASSERT_TRUE(scriptOptionMenuChoice(host, channelMenu, channels, 2 - channels->getMin()));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(track->getMidiTrack()->getMidiChannel(), 2);

        // Program 5 typed into the program box goes out at once on channel 3.
        auto* choice = findView<PMidiPresetChoice>(panel);
        ASSERT_NE(choice, nullptr);
        midi.clearCaptures();
        typeInto(panel, choice->getValue("program"), "5\r");
        midi.pump();
        EXPECT_EQ(track->getMidiTrack()->getPatch(), 4) << "programs are shown from 1";
        for (const auto& capture : midi.captured(hardware.destination))
            programSent.push_back(capture.bytes);

        // With the monitor on, a key played goes through the track on its channel.
        ASSERT_NO_FATAL_FAILURE(clickMonitor(panel, *controller));
        // What the switch itself sent (the track's program for the monitored instrument).
        midi.pump();
        midi.clearCaptures();
        const uint8_t key[] = {0x90, 60, 100};
        // A key of the other port is not the track's input.
        const uint8_t other[] = {0x90, 61, 100};
        midi.inject(hardware.source, midi::currentHostTime(), other, sizeof other);
        midi.inject(keyboard.source, midi::currentHostTime(), key, sizeof key);
        midi.pump();
        ASSERT_TRUE(host.runUntilIdle());
        midi.pump();
        // (The track's program goes before the first monitored event as well.)
        for (const auto& capture : midi.captured(hardware.destination))
            if (!capture.bytes.empty() && (capture.bytes[0] & 0xE0) == 0x80)
                notesHeard.push_back(capture.bytes);

        // The Quantizer chosen in the second insert slot's menu: made once, switched on, its
        // editor shown under the slot.
        URowColumn* inserts = controller->getRow(0);
        ASSERT_NE(inserts, nullptr);
        std::vector<UView*> slots;
        inserts->getChildren(slots);
        ASSERT_EQ(slots.size(), 5u);
        PEffectListValue* slot2 = controller->getChoice(0, 2);
        UControl* slotMenu = controlOf(slots[1], slot2);
        ASSERT_NE(slotMenu, nullptr);
        const int32_t quantizer = entryShowing(slot2, "Quantizer");
        ASSERT_GT(quantizer, 0);
        const int32_t slotHeight = slots[1]->getHeight();
        ASSERT_TRUE(scriptOptionMenuChoice(host, slotMenu, slot2, quantizer));
        ASSERT_TRUE(host.runUntilIdle());
        PMidiEffectBase* effect = channel->getInsert(2);
        ASSERT_NE(effect, nullptr);
        EXPECT_STREQ(effect->getName().text(), "Quantizer");
        FDependencies::getTable().flushDeferred(nullptr);
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(channel->getInsert(2), effect) << "the channel's echo made no second one";
        EXPECT_EQ(channel->getValue("insertOn2")->getValue(), 1);
        EXPECT_EQ(controller->getEditSwitch(0, 2)->getValue(), 1);
        EXPECT_GT(slots[1]->getHeight(), slotHeight) << "the editor opens under its slot";

        host.moveTo(raster::pt(1200, 780));
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        UPoint corner(0, 0);
        inspector->localToGlobal(corner);
        shown = croppedPicture(host.server().composite(), corner.x, corner.y, inspector->getWidth(),
                               std::min<int32_t>(inspector->getHeight(), 660));

        // A click on the audio track's name shows its inspector: a meter bar over its
        // channel's level for each side.
        MAudioTrackEvent* audio = nullptr;
        for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
            if (!audio)
                audio = dynamic_cast<MAudioTrackEvent*>(each);
        ASSERT_NE(audio, nullptr);
        for (int32_t row = 0; row < rows->countRows(); ++row)
            if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == audio)
                host.click(centreOf(controlOf(controls, MEventController::of(audio)->findValue("name"))));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(inspector->getObject(), audio);
        EXPECT_EQ(controller->getRow(0), nullptr) << "the MIDI panel went: its controller forgot its rows";
        EXPECT_EQ(controller->getRow(1), nullptr);
        // A notice of the MIDI track now reaches no view of the panel that went.
        track->getMidiTrack()->changed(1);
        FDependencies::getTable().flushDeferred(nullptr);
        auto* audioController = dynamic_cast<PAudioTrackController*>(MEventController::of(audio));
        ASSERT_NE(audioController, nullptr);
        UView* meter = audioController->getMeterView();
        ASSERT_NE(meter, nullptr) << "the audio inspector's meter";
        const bool stereo = audio->getAudioTrack()->isStereo();
        ASSERT_EQ(meter->getChildCount(), stereo ? 2 : 1);
        if (stereo) {
            EXPECT_EQ(static_cast<UControl*>(meter->getLastChild())->getValue(),
                      audio->getTrack()->getDevice()->queryParameterKind5(PAudioTrackController::kRightMeterTag));
        }
        PDeviceNode* audioChannel = audio->getTrack()->getDevice();
        ASSERT_NE(audioChannel, nullptr);
        EXPECT_EQ(static_cast<UControl*>(meter->getFirstChild())->getValue(),
                  audioChannel->queryParameterKind5(PAudioTrackController::kLeftMeterTag));
        EXPECT_TRUE(inspector->isAncestorOf(meter));
        host.moveTo(raster::pt(1200, 780));
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        audioShown = croppedPicture(host.server().composite(), corner.x, corner.y, inspector->getWidth(), 172);

        // The time base shows the track's; "Fades" is off (the track follows the project's
        // automatic fades; AppOpeners opens them by it); "Auto" shows the track's lanes;
        // "Edit" opens the channel's settings window and springs back.
        EXPECT_EQ(audioController->getValue("timeType")->getValue(),
                  audio->getNode()->getDomain().getId() == kDomainMusical ? 1 : 0);
        UValue* fades = audioController->getValue("autofades");
        UControl* fadesBox = controlOf(panel, fades);
        ASSERT_NE(fadesBox, nullptr) << "the audio inspector's fades switch";
        EXPECT_EQ(fades->getValue(), 0);
        if (MAutomationNode* lanes = audio->getAutomation()) {
            const bool before = lanes->isExpanded();
            UControl* autoBox = controlOf(panel, audioController->getValue("showAutomation"));
            ASSERT_NE(autoBox, nullptr) << "the audio inspector's automation switch";
            host.click(centreOf(autoBox));
            ASSERT_TRUE(host.runUntilIdle());
            EXPECT_NE(lanes->isExpanded(), before) << "the switch did not show or hide the lanes";
        }
        auto* mixerChannel = dynamic_cast<PMixerChannel*>(audioChannel);
        ASSERT_NE(mixerChannel, nullptr);
        EXPECT_EQ(mixerChannel->getSettingsWindow(), nullptr);
        UValue* edit = audioController->getValue("panels");
        UControl* editButton = controlOf(panel, edit);
        ASSERT_NE(editButton, nullptr) << "the audio inspector's settings button";
        host.click(centreOf(editButton));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_NE(mixerChannel->getSettingsWindow(), nullptr) << "\"Edit\" opened no settings window";
        EXPECT_EQ(edit->getValue(), 0) << "the button springs back";
    });
    application->release();
    ASSERT_FALSE(programSent.empty());
    EXPECT_EQ(programSent.back(), (std::vector<uint8_t>{0xC2, 0x04}));
    EXPECT_EQ(notesHeard, (std::vector<std::vector<uint8_t>>{{0x92, 60, 100}}));
    ASSERT_TRUE(shown.has_value());
    expectGolden(*shown, LUMETRA_APP_TEST_DATA, "midi-track-inspector");
    ASSERT_TRUE(audioShown.has_value());
    expectGolden(*audioShown, LUMETRA_APP_TEST_DATA, "audio-track-inspector");
}

// The inspector's input transformer button opens the track's transformer; "Transformer"
// chosen in an insert slot's menu opens the logical editor over the effect's own preset,
// where "Add Line" and "Delete" make it drop the notes the track monitors; the slot's edit
// switch closes and opens that window, and the project's layout keeps that switch.
TEST_F(AppTrackInspector, TheInspectorOpensTheTransformerWindowAndATransformerInASlotDropsWhatItsEditorSays)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback hardware = midi.addLoopback();
    const midi::VirtualMidi::Loopback keyboard = midi.addLoopback();

    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    std::vector<std::vector<uint8_t>> heardBefore, heardAfter;
    std::optional<raster::PixelMap> shown;
    // A key played on the keyboard, and the notes the track's port then sent.
    const auto playKey = [&](std::vector<std::vector<uint8_t>>& heard) {
        midi.pump();
        midi.clearCaptures();
        const uint8_t key[] = {0x90, 60, 100};
        midi.inject(keyboard.source, midi::currentHostTime(), key, sizeof key);
        midi.pump();
        ASSERT_TRUE(host.runUntilIdle());
        midi.pump();
        for (const auto& capture : midi.captured(hardware.destination))
            if (!capture.bytes.empty() && (capture.bytes[0] & 0xE0) == 0x80)
                heard.push_back(capture.bytes);
    };
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        PMidiChannel* channel = midiChannelOf(document);
        ASSERT_NE(channel, nullptr);
        MMidiTrackEvent* track = midiTrackOf(document, channel);
        ASSERT_NE(track, nullptr);
        ASSERT_TRUE(host.runUntilIdle());
        PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
        ASSERT_NE(unit, nullptr);
        PInspectorInfoView* inspector = inspect(*unit, track);
        ASSERT_NE(inspector, nullptr) << "Alt+I shows the inspector";
        auto* controller = dynamic_cast<PMidiTrackController*>(MEventController::of(track));
        ASSERT_NE(controller, nullptr);
        UView* panel = inspector;

        // The input transformer's button: its window, titled after the channel; the button
        // shows that no module acts.
        UValue* transformerButton = controller->getValue("inputTransformer");
        UControl* button = controlOf(panel, transformerButton);
        ASSERT_NE(button, nullptr) << "the inspector's input transformer button";
        host.click(centreOf(button));
        ASSERT_TRUE(host.runUntilIdle());
        PInputTransformerWindow* transformerWindow =
            PInputTransformerWindow::findFor(channel->getInputTransformer());
        ASSERT_NE(transformerWindow, nullptr) << "the button opened no transformer window";
        EXPECT_EQ(std::string(transformerWindow->getName().text()),
                  std::string("Input Transformer: ") + channel->getName().text());
        EXPECT_EQ(transformerButton->getValue(), 0);
        transformerWindow->close();
        ASSERT_TRUE(host.runUntilIdle());

        // "Edit" opens the panel of the track's sound source: its output reaches no
        // instrument, so the channel's own settings window; the button springs back.
        EXPECT_EQ(channel->getSettingsWindow(), nullptr);
        UValue* panels = controller->getValue("panels");
        UControl* source = controlOf(panel, panels);
        ASSERT_NE(source, nullptr) << "the inspector's sound source button";
        host.click(centreOf(source));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_NE(channel->getSettingsWindow(), nullptr) << "\"Edit\" opened no settings window";
        EXPECT_EQ(panels->getValue(), 0);
        if (auto* settings = dynamic_cast<UWindow*>(channel->getSettingsWindow()))
            settings->close();
        ASSERT_TRUE(host.runUntilIdle());

        // The track on "Loop 1", monitored: a key goes through.
        ASSERT_NO_FATAL_FAILURE(chooseOutput(panel, *channel, *controller, "Loop 1"));
        ASSERT_NO_FATAL_FAILURE(clickMonitor(panel, *controller));

        // "Transformer" in the second insert slot: made by its class, switched on, its
        // editor a window of its own over the effect's preset.
        URowColumn* inserts = controller->getRow(0);
        ASSERT_NE(inserts, nullptr);
        std::vector<UView*> slots;
        inserts->getChildren(slots);
        ASSERT_EQ(slots.size(), 5u);
        PEffectListValue* slot2 = controller->getChoice(0, 2);
        UControl* slotMenu = controlOf(slots[1], slot2);
        ASSERT_NE(slotMenu, nullptr);
        const int32_t entry = entryShowing(slot2, PTransformEffect::kMenuName);
        ASSERT_GT(entry, 0) << "the slot menu offers the transformer";
        ASSERT_TRUE(scriptOptionMenuChoice(host, slotMenu, slot2, entry));
        ASSERT_TRUE(host.runUntilIdle());
        FDependencies::getTable().flushDeferred(nullptr);
        ASSERT_TRUE(host.runUntilIdle());
        auto* effect = dynamic_cast<PTransformEffect*>(channel->getInsert(2));
        ASSERT_NE(effect, nullptr) << "the slot holds no transformer";
        EXPECT_EQ(channel->getValue("insertOn2")->getValue(), 1);
        PLogicalEditDialog* editor = PLogicalEditDialog::findForModel(effect);
        ASSERT_NE(editor, nullptr) << "choosing the transformer opened no editor";
        EXPECT_EQ(editor->getPreset(), effect->getPreset());
        EXPECT_EQ(std::string(editor->getName().text()),
                  std::string("Transformer ") + channel->getName().text() + " Insert 2");
        EXPECT_EQ(editor->getDoItButton(), nullptr) << "an effect's editor runs nothing on the project";
        UValue* edit = controller->getEditSwitch(0, 2);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->getValue(), 1);
        ASSERT_NO_FATAL_FAILURE(playKey(heardBefore));

        // "Add Line" gives the filter "Type = Note", the function menu "Delete": the played
        // key no longer leaves the track.
        host.click(centreOf(editor->getFilterList()->getAddButton())).hold(300);
        ASSERT_TRUE(host.runUntilIdle());
        UOptionMenu* function = editor->getFunctionMenu();
        ASSERT_TRUE(scriptOptionMenuChoice(host, function, function->getValue(), 0));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(effect->getPreset()->function->getValue(), 0);
        EXPECT_TRUE(effect->isPublished());
        ASSERT_NO_FATAL_FAILURE(playKey(heardAfter));
        host.moveTo(raster::pt(1200, 780));
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        UPoint corner(0, 0);
        editor->localToGlobal(corner);
        shown = croppedPicture(host.server().composite(), corner.x, corner.y, editor->getWidth(), editor->getHeight());

        // The slot's edit switch closes the window and opens it again.
        UControl* editButton = controlOf(slots[1], edit);
        ASSERT_NE(editButton, nullptr) << "the slot's edit switch";
        host.click(centreOf(editButton));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(PLogicalEditDialog::findForModel(effect), nullptr) << "the edit switch left the editor open";
        EXPECT_EQ(edit->getValue(), 0);
        host.click(centreOf(editButton));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_NE(PLogicalEditDialog::findForModel(effect), nullptr) << "the edit switch opened no editor";
        EXPECT_EQ(edit->getValue(), 1);
        // Closed by its own close box, the window turns the switch off.
        if (PLogicalEditDialog* again = PLogicalEditDialog::findForModel(effect))
            again->close();
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(edit->getValue(), 0);

        // The project's window layout keeps the shown track's edit switches: captured with
        // the switch on and applied after it went off, the switch is on again; restoring
        // opens no editor.
        host.click(centreOf(editButton));
        ASSERT_TRUE(host.runUntilIdle());
        ASSERT_EQ(edit->getValue(), 1);
        UWindowManager* layouts = UWindowManager::getInstance();
        ASSERT_NE(layouts, nullptr);
        CmObject* layout = layouts->captureCurrentLayout(document->getRoot());
        ASSERT_NE(layout, nullptr);
        host.click(centreOf(editButton));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(edit->getValue(), 0);
        EXPECT_TRUE(layouts->applyStoredLayout(document->getRoot(), layout));
        ASSERT_TRUE(host.runUntilIdle());
        layout->release();
        EXPECT_EQ(edit->getValue(), 1) << "the layout did not bring the edit switch back";
        EXPECT_EQ(PLogicalEditDialog::findForModel(effect), nullptr) << "restoring opened the editor";
    });
    application->release();
    EXPECT_EQ(heardBefore, (std::vector<std::vector<uint8_t>>{{0x90, 60, 100}}));
    EXPECT_TRUE(heardAfter.empty()) << "the transformer let the note through";
    ASSERT_TRUE(shown.has_value());
    expectGolden(*shown, LUMETRA_APP_TEST_DATA, "transformer-effect-window");
}

TEST_F(AppTrackInspector, AMarkerTrackAddedFromTheProjectMenuShowsItsInspectorWhoseButtonInsertsAMarker)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    std::optional<raster::PixelMap> shown;
    int32_t before = -1, after = -1;
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(host.runUntilIdle());
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Add Track", "Marker"}));
        ASSERT_TRUE(host.runUntilIdle());
        MMarkerTrackEvent* track = nullptr;
        for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
            if (!track)
                track = dynamic_cast<MMarkerTrackEvent*>(each);
        ASSERT_NE(track, nullptr) << "Project > Add Track > Marker";

        // A click on its row (its label "Markers") selects it; Alt+I shows its inspector.
        PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
        ASSERT_NE(unit, nullptr);
        PTrackControlList* rows = unit->getControlList();
        for (int32_t row = 0; row < rows->countRows(); ++row)
            if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == track)
                host.click(centreOf(*controls));
        ASSERT_TRUE(host.runUntilIdle());
        ASSERT_TRUE(track->isSelected());
        host.key(keyOf('i'), ui::kOption).hold(200);
        ASSERT_TRUE(host.runUntilIdle());
        PInspectorInfoView* inspector = unit->getInspector();
        ASSERT_NE(inspector, nullptr) << "Alt+I shows the inspector";
        EXPECT_EQ(inspector->getObject(), track);
        auto* controller = dynamic_cast<PMarkerTrackController*>(MEventController::of(track));
        ASSERT_NE(controller, nullptr);

        // "Insert Marker" adds one marker at the song position.
        UControl* insert = controlOf(inspector, controller->getValue("newMarker"));
        ASSERT_NE(insert, nullptr) << "the inspector's \"Insert Marker\"";
        before = track->getNode()->getEventCount();
        host.click(centreOf(insert)).hold(200);
        ASSERT_TRUE(host.runUntilIdle());
        after = track->getNode()->getEventCount();

        host.moveTo(raster::pt(1200, 780));
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        UPoint corner(0, 0);
        inspector->localToGlobal(corner);
        shown = croppedPicture(host.server().composite(), corner.x, corner.y, inspector->getWidth(),
                               std::min<int32_t>(inspector->getHeight(), 300));
    });
    application->release();
    EXPECT_EQ(after, before + 1);
    ASSERT_TRUE(shown.has_value());
    expectGolden(*shown, LUMETRA_APP_TEST_DATA, "marker-track-inspector-shown");
}

}} // namespace
} // namespace lumetra::testing
