// A MIDI effect chosen as a user chooses it: F3 opens the mixer, a MIDI strip's edit button
// its channel's settings window, whose slot menus list the "Midi Module Class" components;
// the slot's edit switch opens the effect's own window.
#include "project/app/tests/AppFixture.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/presets/FPresetList.h"
#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "framework/presets/UPresetView.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/ReGroover.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/effects/builtin/AutoPanner.h"
#include "midi/effects/builtin/ChordProcessor.h"
#include "midi/effects/builtin/HmtProcessor.h"
#include "midi/effects/builtin/ui/PArpeggiatorDialog.h"
#include "midi/effects/builtin/ui/PEffectKeyboardView.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "midi/effects/builtin/MidiEcho.h"
#include "foundation/containers/CmBitSet.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/effects/trackcontrol/CtmEffect.h"
#include "mixer/track/CtmEffectWindow.h"
#include "mixer/track/PMidiEffectWindows.h"
#include "ui/controls/UOptionMenu.h"
#include "devices/audio/AOperator.h"
#include "devices/audio/AOperatorContainer.h"
#include "include/zov2/zov2.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "mixer/ui/AOpEditor.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "mixer/ui/AOperatorViews.h"
#include "mixer/ui/AOperatorWindow.h"
#include "zovhost/editors/tests/EditorPlugin.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "model/MTrackEvent.h"
#include "platform/dialogs/TextPrompt.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UPlugInterfaces.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The F3 key of the host keyboard.
constexpr uint8_t kKeyF3 = 0x63;

class AppMidiEffects : public AppTest {
protected:
    AppMidiEffects() { folders.installProgramSkin(); }

    // F3 opens the mixer (unless an earlier test left it open), the MIDI strip's edit button
    // the channel's settings window.
    UView* openChannelSettings(PMidiChannel& channel)
    {
        PTrackMixerDevice* mixer = PTrackMixerDevice::get();
        if (!mixer || !mixer->getMixerWindow()) {
            host.key(kKeyF3);
            EXPECT_TRUE(host.runUntilIdle());
            mixer = PTrackMixerDevice::get();
        }
        if (!mixer || !mixer->getMixerWindow()) {
            ADD_FAILURE() << "F3 opens the mixer";
            return nullptr;
        }
        auto* mixerWindow = dynamic_cast<UView*>(mixer->getMixerWindow()->getWindowObject());
        UView* edit = mixerWindow ? controlOf(mixerWindow, &channel.getEditValue()) : nullptr;
        if (!edit) {
            ADD_FAILURE() << "the MIDI strip's edit button";
            return nullptr;
        }
        host.click(centreOf(edit));
        EXPECT_TRUE(host.runUntilIdle());
        auto* settings = dynamic_cast<UView*>(channel.getSettingsWindow());
        EXPECT_NE(settings, nullptr) << "the edit button opens the channel's settings";
        return settings;
    }

    // Presses insert `slot`'s menu, which opens with the slot's entry under the pointer, and
    // lets go `below` entries further down; answers the menu as it first showed over the
    // settings window.
    std::optional<raster::PixelMap> chooseFromSlotMenu(PMidiChannel& channel, UView& settings, int32_t slot,
                                                       int32_t below)
    {
        UView* menu = controlOf(&settings, &channel.getInsertTypeValue(slot));
        if (!menu) {
            ADD_FAILURE() << "insert slot " << slot << "'s menu";
            return std::nullopt;
        }
        UPoint origin(0, 0);
        menu->localToGlobal(origin);
        UPoint corner(0, 0);
        settings.localToGlobal(corner);
        std::optional<raster::PixelMap> open;
        host.server().setMenusShownHook([&] {
            if (!open)
                open = croppedPicture(host.server().composite(), corner.x, corner.y, settings.getWidth(),
                                      settings.getHeight());
        });
        // The scheme measures the menu's rows (the server's own row height is only its fallback).
        UPoint row(0, ui::kMenuItemHeight);
        if (UScheme* scheme = UScheme::getCurrentScheme()) {
            USchemeMenuItem item;
            item.title = PMidiEffectBase::kNoEffect;
            scheme->measureMenuItem(item, row);
        }
        host.press(raster::pt(origin.x + 2, origin.y + 2))
            .moveTo(raster::pt(origin.x + 20, origin.y + menu->getHeight() + below * row.y + row.y / 2), 100)
            .hold(50)
            .release();
        EXPECT_TRUE(host.runUntilIdle());
        host.server().setMenusShownHook(nullptr);
        EXPECT_TRUE(open.has_value()) << "the slot's menu never opened";
        return open;
    }

    // The entry of that name in insert slot 1's menu; -1 for none.
    static int32_t entryOf(PMidiChannel& channel, const char* name)
    {
        PEffectListValue& menu = channel.getInsertTypeValue(1);
        for (int32_t i = 0; i < menu.countStrings(); ++i)
            if (std::string(menu.getStringAt(i)) == name)
                return i;
        return -1;
    }

    // The first view of the class in the tree below `root` (itself included); none.
    static UView* viewOfClass(UView* root, const char* className)
    {
        if (!root || root->isA(className))
            return root;
        std::vector<UView*> children;
        root->getChildren(children);
        for (UView* child : children)
            if (UView* found = viewOfClass(child, className))
                return found;
        return nullptr;
    }

    // Clicks a key of an effect's keyboard, low on it (a white key's lower half is its own).
    void clickKey(PEffectKeyboardView& keyboard, int32_t key)
    {
        URect rect;
        ASSERT_TRUE(keyboard.getKeyRect(key, rect)) << key;
        UPoint at(rect.left + rect.getWidth() / 2, rect.bottom - 4);
        keyboard.localToGlobal(at);
        host.click(raster::pt(at.x, at.y));
        ASSERT_TRUE(host.runUntilIdle());
    }

    // The window's pixels with the pointer out of the way.
    raster::PixelMap pictureOf(UView& window)
    {
        UPoint corner(0, 0);
        window.localToGlobal(corner);
        host.moveTo(raster::pt(1200, 780));
        EXPECT_TRUE(host.runUntilIdle());
        host.server().flush();
        return croppedPicture(host.server().composite(), corner.x, corner.y, window.getWidth(), window.getHeight());
    }

    // The program over a fresh demo project (in the folder of that name): `steps` with its
    // document and first MIDI channel (neither none); then another process's "info" of the
    // saved project.
    std::string withDemoChannel(const std::function<void(PArrangement* document, PMidiChannel* channel)>& steps,
                                const std::string& folder = "demo")
    {
        const std::string project = makeDemoProject(folders.root() / folder);
        EXPECT_FALSE(project.empty());
        if (project.empty())
            return {};
        auto* application = new PApplication();
        application->setStartupProjects({project});
        stepThroughTheProgramsLoop();
        runApplication(*application, 5, [&] {
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            ASSERT_NE(document, nullptr);
            PMidiChannel* channel = midiChannelOf(document);
            ASSERT_NE(channel, nullptr);
            ASSERT_TRUE(host.runUntilIdle());
            steps(document, channel);
        });
        host.setStep([] {});
        application->release();
        return demoProjectInfo(folders.root() / folder, project);
    }

    // Ctrl+S, and the project no longer asks to be saved.
    void save(PArrangement& document)
    {
        EXPECT_TRUE(document.needsSave()) << "the chosen effect would be lost on closing";
        uint8_t key = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter('s', key, shift));
        host.key(key, ui::kCommand).hold(300);
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_FALSE(document.needsSave()) << "Ctrl+S left the project modified";
    }
};

TEST_F(AppMidiEffects, TheSlotMenuOffersTheBuiltInEffectsAndTheEditSwitchOpensTheQuantizersWindow)
{
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        EXPECT_FALSE(document->needsSave()) << "the project opened modified";
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        // The effects follow "No Effect" by name, "Quantizer" the tenth below it.
        std::optional<raster::PixelMap> open = chooseFromSlotMenu(*channel, *settings, 1, 10);
        ASSERT_TRUE(open.has_value());
        // "No Effect" under the pointer, the built-in effects below it.
        expectGolden(*open, LUMETRA_APP_TEST_DATA, "midi-insert-slot-menu-open");
        ASSERT_NE(channel->getInsert(1), nullptr);
        EXPECT_STREQ(channel->getInsert(1)->getName().text(), "Quantizer");
        EXPECT_STREQ(channel->getInsert(1)->getClassName(), "ReGroover");
        EXPECT_EQ(channel->getInsertOnValue(1).getValue(), 1) << "a chosen effect starts on";
        // The menu lists "No Effect" first, then the effects.
        const PEffectListValue& list = channel->getInsertTypeValue(1);
        const std::vector<std::string> offered = {"No Effect", "AutoPan",     "Chorder",  "Compress",  "Control",
                                                  "Density",   "Dorvik 5",    "Micro Tuner", "MidiEcho", "Note 2 CC",
                                                  "Quantizer", "Track Control", "Track FX"};
        ASSERT_GE(list.countStrings(), int32_t(offered.size()));
        for (size_t i = 0; i < offered.size(); ++i)
            EXPECT_STREQ(list.getStringAt(int32_t(i)), offered[i].c_str());
        EXPECT_STREQ(list.getSelectedName(), "Quantizer");
        // Slot 1 shows the effect and is on, its window open; the next slot offers itself.
        expectGolden(pictureOf(*settings), LUMETRA_APP_TEST_DATA, "midi-settings-after-choosing-an-effect");
        // The chosen effect's window opened with it; the slot's edit switch closes it and
        // opens it again, one window at a time, titled after the slot.
        PMidiEffectBase* quantizer = channel->getInsert(1);
        UDesktop* desktop = UDesktop::getDesktop();
        ASSERT_NE(desktop->findWindowForModel("PMidiEffectWindow", quantizer), nullptr);
        EXPECT_EQ(channel->getInsertEditValue(1).getValue(), 1);
        UView* editSwitch = controlOf(settings, &channel->getInsertEditValue(1));
        ASSERT_NE(editSwitch, nullptr) << "insert slot 1's edit switch";
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(desktop->findWindowForModel("PMidiEffectWindow", quantizer), nullptr) << "the switch closes it";
        EXPECT_EQ(channel->getInsertEditValue(1).getValue(), 0);
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        UWindow* editor = desktop->findWindowForModel("PMidiEffectWindow", quantizer);
        ASSERT_NE(editor, nullptr) << "the edit switch opened no window";
        EXPECT_EQ(channel->getInsertEditValue(1).getValue(), 1);
        // Opening it again brings the one window to the front and builds no second.
        EXPECT_EQ(quantizer->openEditor(1, "again"), nullptr);
        std::vector<UWindow*> editors;
        desktop->collectWindows("PMidiEffectWindow", editors);
        ASSERT_EQ(editors.size(), 1u);
        EXPECT_EQ(editors[0], editor);
        EXPECT_EQ(std::string(editor->getName().text()).rfind("Quantizer ", 0), 0u) << editor->getName().text();
        // Strength, dragged from 100 to 50 on its slider.
        UValue* strength = quantizer->getParameterTag("strength");
        ASSERT_NE(strength, nullptr);
        UControl* slider = controlOf(editor, strength);
        ASSERT_NE(slider, nullptr) << "no control shows the strength";
        const raster::Point from = centreOf(slider);
        UPoint sliderCorner(0, 0);
        slider->localToGlobal(sliderCorner);
        host.press(raster::pt(sliderCorner.x + slider->getWidth() - 1, from.v))
            .moveTo(raster::pt(sliderCorner.x + slider->getWidth() - 1 - 43, from.v), 200)
            .hold(50)
            .release();
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(strength->getValue(), 50);
        EXPECT_EQ(static_cast<ReGroover*>(quantizer)->getRealTimeStrength(), 50) << "the played copy follows";
        expectGolden(pictureOf(*editor), LUMETRA_APP_TEST_DATA, "midi-quantizer-window");
        // The choice is the project's: it asks to be saved, and Ctrl+S writes it.
        save(*document);
    });
    // A new process reads the effect back in its slot.
    EXPECT_NE(info.find("MIDI effects: insert 1 \"Quantizer\""), std::string::npos) << info;
}

// The build tree's module folder holds the in-tree test module, which the program's own
// scanner mode examines: the slot menu lists it among the effects, and choosing it puts the
// module, wrapped, into the slot, where it is stored with the project.
TEST_F(AppMidiEffects, TheSlotMenuOffersTheTestModuleAndChoosingItPutsTheModuleInTheSlot)
{
    FModuleProbe::setProgram(LUMETRA_PROGRAM);
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        const int32_t entry = entryOf(*channel, "Test Module");
        ASSERT_GT(entry, 0) << "the slot menu offers the test module";
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, entry).has_value());
        auto* plugin = dynamic_cast<PMidiEffectPlugin*>(channel->getInsert(1));
        ASSERT_NE(plugin, nullptr) << "slot 1 holds the wrapped module";
        EXPECT_STREQ(plugin->getName().text(), "Test Module");
        EXPECT_TRUE(plugin->isAttached());
        EXPECT_EQ(plugin->getParameterIds(), (std::vector<int32_t>{0, 1}));
        ASSERT_NE(PMidiPlugDevice::getShared(), nullptr);
        // The module's own "editor" opens with it, in the module's window style; the edit
        // switch closes it and opens it again.
        UDesktop* desktop = UDesktop::getDesktop();
        UWindow* editor = desktop->findWindowForModel("PMidiEffectWindow", plugin);
        ASSERT_NE(editor, nullptr) << "choosing the module opens its editor";
        EXPECT_EQ(std::string(editor->getName().text()).rfind("Test Module ", 0), 0u) << editor->getName().text();
        EXPECT_EQ(editor->getStyle(), 0x1D2u);
        UView* editSwitch = controlOf(settings, &channel->getInsertEditValue(1));
        ASSERT_NE(editSwitch, nullptr);
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(desktop->findWindowForModel("PMidiEffectWindow", plugin), nullptr) << "the switch closes it";
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        editor = desktop->findWindowForModel("PMidiEffectWindow", plugin);
        ASSERT_NE(editor, nullptr) << "the edit switch opened no window";
        expectGolden(pictureOf(*editor), LUMETRA_APP_TEST_DATA, "midi-test-module-editor");
        save(*document);
    });
    FModuleProbe::setProgram("");
    EXPECT_NE(info.find("MIDI effects: insert 1 \"Test Module\""), std::string::npos) << info;
}

// Programs one after the other: a program's slot menu offers what its own scan found. The
// first, whose scan program examines the build tree's test module, offers the module; the
// second, over settings of its own (no scan cache) and able to start no scanner, does not,
// as no program without one does.
TEST_F(AppMidiEffects, ASecondProgramsSlotMenuOffersOnlyTheModulesItsOwnScanFound)
{
    int32_t entries[2] = {-1, -1};
    for (int program = 0; program < 2; ++program) {
        SCOPED_TRACE(program);
        FModuleProbe::setProgram(program == 0 ? LUMETRA_PROGRAM : "");
        if (program == 1) {
            const std::filesystem::path settings = folders.root() / "second config";
            std::filesystem::create_directories(settings);
            ::setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        }
        withDemoChannel(
            [&](PArrangement*, PMidiChannel* channel) {
                ASSERT_NE(openChannelSettings(*channel), nullptr);
                entries[program] = entryOf(*channel, "Test Module");
            },
            "demo " + std::to_string(program));
    }
    FModuleProbe::setProgram("");
    EXPECT_GT(entries[0], 0) << "the first program's slot menu offers the test module";
    EXPECT_EQ(entries[1], -1) << "the second's offers a module its own scan never found";
}

// The test module's editor places the program's preset control through its "host." view:
// "Store" keeps the module's state as a file of the module's own preset list, and choosing
// that preset from the menu brings the state back after a change.
TEST_F(AppMidiEffects, TheModulesEditorHoldsTheProgramsPresetControlOverTheModulesState)
{
    FModuleProbe::setProgram(LUMETRA_PROGRAM);
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    withDemoChannel([&](PArrangement*, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        const int32_t entry = entryOf(*channel, "Test Module");
        ASSERT_GT(entry, 0);
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, entry).has_value());
        auto* plugin = dynamic_cast<PMidiEffectPlugin*>(channel->getInsert(1));
        ASSERT_NE(plugin, nullptr);
        auto* window = dynamic_cast<UView*>(UDesktop::getDesktop()->findWindowForModel("PMidiEffectWindow", plugin));
        ASSERT_NE(window, nullptr) << "choosing the module opens its editor";
        auto* presets = dynamic_cast<UPresetView*>(viewOfClass(window, "UPresetView"));
        ASSERT_NE(presets, nullptr) << "the editor's \"host.\" view holds no preset control";
        // Where the module's element puts it, below the two value boxes.
        UPoint at(0, 0);
        presets->localToGlobal(at);
        UPoint origin(0, 0);
        window->localToGlobal(origin);
        EXPECT_EQ(at.y - origin.y, 60);
        auto* menu = presets->getOptionMenu();
        ASSERT_NE(menu, nullptr);
        auto* list = dynamic_cast<UPresetListValue*>(static_cast<UControl*>(menu)->getValue());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list, plugin->findValue("Preset"));
        ASSERT_STREQ(list->getRoot()->getName().text(), "Test Module");

        UPlugValueInterface* transpose = plugin->findModuleValue("Transpose");
        ASSERT_NE(transpose, nullptr);
        transpose->setValue(7);
        prompts.type("Up a fifth");
        host.click(centreOf(presets->getStoreButton()));
        ASSERT_TRUE(host.runUntilIdle());
        ASSERT_EQ(list->getRoot()->getPresetCount(), 1) << "\"Store\" kept no preset";
        const char* data = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / "Lumetra/Presets/Test Module/Up a fifth.xml"));

        transpose->setValue(-3);
        ASSERT_TRUE(scriptOptionMenuChoice(host, menu, list, 1)) << "the menu lists the preset";
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(transpose->getValue(), 7) << "the preset brought the module's state back";
    });
    dialogs::setTextPromptBackend(nullptr);
    FModuleProbe::setProgram("");
    EXPECT_EQ(prompts.unscriptedCount(), 0);
}

// "Track Control" from the slot menu: the bundle's sample scripts, copied to the new user,
// give it its instruments; its window shows the default one's controls, follows a device
// chosen in its menu, and the slot's edit switch closes and opens it.
TEST_F(AppMidiEffects, TrackControlFromTheSlotMenuShowsTheShippedInstrumentInItsWindow)
{
    namespace fs = std::filesystem;
    const fs::path bundled = folders.contents() / "Scripts" / "Trackmixer";
    fs::create_directories(bundled);
    for (const auto& entry : fs::directory_iterator(LUMETRA_SOURCE_DIR "/midi/effects/trackcontrol/scripts"))
        fs::copy_file(entry.path(), bundled / entry.path().filename());
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        const int32_t entry = entryOf(*channel, CtmEffect::kComponent);
        ASSERT_GT(entry, 0) << "the slot menu offers Track Control";
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, entry).has_value());
        auto* effect = dynamic_cast<CtmEffect*>(channel->getInsert(1));
        ASSERT_NE(effect, nullptr) << "slot 1 holds Track Control";
        const CTMDeviceLibrary& library = CTMDeviceLibrary::instance();
        ASSERT_EQ(library.getCount(), 2) << "the two shipped instruments";
        EXPECT_EQ(library.getUniqueId(effect->deviceSelector().getValue()), CTMDeviceLibrary::kDefaultUniqueId);
        UDesktop* desktop = UDesktop::getDesktop();
        auto* window = dynamic_cast<CtmEffectWindow*>(desktop->findWindowForModel("CtmEffectWindow", effect));
        ASSERT_NE(window, nullptr) << "choosing the effect opens its window";
        EXPECT_EQ(window->getStyle(), CtmEffectWindow::kStyle);
        EXPECT_EQ(std::string(window->getName().text()).rfind("Track Control ", 0), 0u) << window->getName().text();
        EXPECT_EQ(window->getWidth(), 190);
        EXPECT_EQ(window->getHeight(), 389);
        ASSERT_NE(controlOf(window, &effect->control(0)), nullptr) << "the volume knob";
        ASSERT_NE(controlOf(window, &effect->control(6)), nullptr) << "the portamento pop-up";
        EXPECT_EQ(controlOf(window, &effect->control(8)), nullptr) << "the synthesizer has eight controls";
        expectGolden(pictureOf(*window), LUMETRA_APP_TEST_DATA, "track-control-window");
        // The drum module, chosen in the window's device menu: its three controls replace
        // the synthesizer's.
        ASSERT_NE(window->getView(), nullptr);
        // The files are read by name: the drum module's comes first, a row above the chosen
        // synthesizer, where the menu opens under the pointer.
        UView* deviceMenu = window->getView()->getDeviceMenu();
        ASSERT_NE(deviceMenu, nullptr);
        UPoint origin(0, 0);
        deviceMenu->localToGlobal(origin);
        UPoint row(0, ui::kMenuItemHeight);
        if (UScheme* scheme = UScheme::getCurrentScheme()) {
            USchemeMenuItem item;
            item.title = "General Synth";
            scheme->measureMenuItem(item, row);
        }
        host.press(raster::pt(origin.x + 2, origin.y + 2))
            .moveTo(raster::pt(origin.x + 20, origin.y + deviceMenu->getHeight() - row.y / 2), 100)
            .hold(50)
            .release();
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(effect->deviceSelector().getValue(), 0);
        EXPECT_EQ(effect->getControlCount(), 3);
        EXPECT_NE(controlOf(window, &effect->control(1)), nullptr) << "the drum volume fader";
        EXPECT_EQ(controlOf(window, &effect->control(3)), nullptr);
        // The edit switch closes the window and opens it again.
        UView* editSwitch = controlOf(settings, &channel->getInsertEditValue(1));
        ASSERT_NE(editSwitch, nullptr);
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(desktop->findWindowForModel("CtmEffectWindow", effect), nullptr) << "the switch closes it";
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_NE(desktop->findWindowForModel("CtmEffectWindow", effect), nullptr) << "the switch opened no window";
        save(*document);
    });
    EXPECT_NE(info.find("MIDI effects: insert 1 \"Track Control\""), std::string::npos) << info;
}

// The Devices menu's "Audio Operators" opens the operator graph's window, its graph beside
// the list of the native operators; the item again closes it.
TEST_F(AppMidiEffects, TheDevicesMenusAudioOperatorsOpensTheOperatorGraphsWindow)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const auto shown = [] {
        std::vector<UWindow*> windows;
        UDesktop::getDesktop()->collectWindows("AOperatorWindow", windows);
        for (UWindow* window : windows)
            if (auto* graph = dynamic_cast<AOperatorWindow*>(window); graph && graph->isShown())
                return graph;
        return static_cast<AOperatorWindow*>(nullptr);
    };
    bool opened = false, hasViews = false, closed = false;
    runSteps(*application, {[&] { return host.scriptMenuChoice({"Devices", AOperatorWindow::kPanelName}); },
                            [&] {
                                AOperatorWindow* window = shown();
                                if (!window || !window->getInvalidArea().isEmpty())
                                    return false;
                                opened = true;
                                hasViews = window->getGraphView() && window->getListView();
                                return true;
                            },
                            [&] { return host.scriptMenuChoice({"Devices", AOperatorWindow::kPanelName}); },
                            [&] {
                                closed = shown() == nullptr;
                                return closed;
                            }});
    application->release();
    EXPECT_TRUE(opened) << "\"Audio Operators\" opened no window";
    EXPECT_TRUE(hasViews);
    EXPECT_TRUE(closed) << "the item again left the window open";
}

// The program's operator graph window ("Audio Operators"); null while none is open.
AOperatorWindow* operatorGraphWindow()
{
    std::vector<UWindow*> windows;
    UDesktop::getDesktop()->collectWindows("AOperatorWindow", windows);
    return windows.empty() ? nullptr : dynamic_cast<AOperatorWindow*>(windows.front());
}

// After a rest of `restMs`, a double click on the operator's box, then the mouse away; false
// while the graph window is not drawn or shows no box of the operator.
bool doubleClickOperatorBox(ui::UiTestHost& host, AOperator* op, int restMs = 0)
{
    AOperatorWindow* window = operatorGraphWindow();
    if (!window || !window->getInvalidArea().isEmpty())
        return false;
    AOperatorView* box = window->getGraphView()->findBox(op);
    if (!box)
        return false;
    if (restMs > 0)
        host.hold(restMs);
    host.doubleClick(centreOf(box)).moveTo(raster::pt(1200, 780), 50);
    return true;
}

// A native operator whose processor has an editor, in the root graph: a double click on its
// box in "Audio Operators" shows the editor in an operator editor window, which gives it idle
// time until Return closes it; the operator going closes an editor it has open.
TEST_F(AppMidiEffects, ADoubleClickOnAnOperatorShowsItsProcessorsEditorUntilReturnClosesIt)
{
    EditorPlugin plugin(160, 90);
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    AOperatorContainer* root = nullptr;
    AOperator* native = nullptr;
    AOperator* op = nullptr;
    AOpEditor* editor = nullptr;
    const auto doubleClickTheBox = [&] { return doubleClickOperatorBox(host, op); };
    std::optional<raster::PixelMap> picture;
    int32_t idled = 0;
    runSteps(*application,
             {[&] {
                  root = rootContainer();
                  if (!root)
                      return false;
                  native = new AOperator("Editor Op", &plugin.record);
                  op = root->addOperator(native, nullptr);
                  if (!op)
                      return false;
                  op->setViewPosition(20, 20);
                  return host.scriptMenuChoice({"Devices", AOperatorWindow::kPanelName});
              },
              doubleClickTheBox,
              // The editor takes idle passes while it is open.
              [&] {
                  editor = dynamic_cast<AOpEditor*>(op->getEditor());
                  return editor && editor->isShown() && plugin.count(effEditIdle) >= 2 &&
                         editor->getInvalidArea().isEmpty();
              },
              [&] {
                  UPoint corner(0, 0);
                  editor->localToGlobal(corner);
                  host.server().flush();
                  picture = croppedPicture(host.server().composite(), corner.x, corner.y, editor->getWidth(),
                                           editor->getHeight());
                  EXPECT_EQ(editor->getProcessor(), &plugin.record);
                  EXPECT_STREQ(editor->getName().text(), "Editor Op");
                  EXPECT_EQ(editor->getStyle(), 0x1D2u);
                  EXPECT_EQ(editor->getWidth(), 160);
                  EXPECT_EQ(editor->getHeight(), 90);
                  EXPECT_EQ(plugin.count(effEditOpen), 1);
                  host.key(ui::kKeyReturn);
                  return true;
              },
              [&] {
                  if (op->getEditor())
                      return false;
                  idled = plugin.count(effEditIdle);
                  return true;
              },
              // Open again; the operator then goes with its editor open.
              [&] {
                  EXPECT_EQ(plugin.count(effEditIdle), idled) << "a closed editor gets no idle time";
                  EXPECT_EQ(plugin.count(effEditClose), 1) << "Return closed the editor once";
                  return doubleClickTheBox();
              },
              [&] {
                  AOperatorWindow* window = operatorGraphWindow();
                  if (!op->getEditor() || !window)
                      return false;
                  // The graph's boxes show the operator: they go before it does.
                  window->requestClose();
                  return true;
              },
              [&] {
                  if (operatorGraphWindow())
                      return false;
                  EXPECT_TRUE(root->removeOperator(op));
                  return true;
              },
              [&] {
                  std::vector<UWindow*> editors;
                  UDesktop::getDesktop()->collectWindows("AOpEditor", editors);
                  return editors.empty();
              }});
    application->release();
    if (native)
        native->release();
    EXPECT_EQ(plugin.count(effEditOpen), 2);
    EXPECT_EQ(plugin.count(effEditClose), 2) << "the operator that went closed its editor once";
    ASSERT_TRUE(picture.has_value()) << "the double click opened no editor window";
    expectGolden(*picture, LUMETRA_APP_TEST_DATA, "operator-editor-window");
}

// The surround panner has no processor's editor: a double click on the box of a channel's
// panner instance in the graph opens that channel's panner window over the channel's own pan
// values, as the channel's small panner does; the registered panner, linked to no channel,
// opens nothing.
TEST_F(AppMidiEffects, ADoubleClickOnASurroundPannersBoxOpensItsChannelsPannerWindow)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    AOperatorContainer* root = nullptr;
    AOpSurround* panner = nullptr;
    AOperator* instance = nullptr;
    AOpSurroundFactory::Channel channel;
    AOpSurroundDisplay* display = nullptr;
    // A second double click waits a moment: it is not the third click of the first.
    const auto doubleClickTheBox = [&](AOperator* op) { return doubleClickOperatorBox(host, op, 1000); };
    std::optional<raster::PixelMap> picture;
    runSteps(*application,
             {[&] {
                  root = rootContainer();
                  const AOpSurroundFactory::ChannelSource source = AOpSurroundFactory::getChannelSource();
                  if (!root || !source)
                      return false;
                  // The demo's first audio channel.
                  for (int32_t index = 0; index < 64 && !channel.channel; ++index)
                      source(index, channel);
                  EXPECT_NE(channel.channel, nullptr) << "the demo has an audio channel";
                  if (!channel.channel)
                      return true;
                  panner = new AOpSurround("Surround");
                  EXPECT_TRUE(panner->initialise());
                  EXPECT_EQ(root->addOperator(panner, nullptr), panner);
                  panner->setViewPosition(20, 20);
                  instance = AOpXYZ::instance().linkChannel(channel.channel, panner, false);
                  EXPECT_NE(instance, nullptr);
                  if (instance)
                      instance->setViewPosition(20, 120);
                  return host.scriptMenuChoice({"Devices", AOperatorWindow::kPanelName});
              },
              [&] { return !instance || doubleClickTheBox(panner); },
              [&] {
                  EXPECT_EQ(panner ? panner->getEditor() : nullptr, nullptr) << "the registered panner";
                  return !instance || doubleClickTheBox(instance);
              },
              [&] {
                  display = instance ? dynamic_cast<AOpSurroundDisplay*>(instance->getEditor()) : nullptr;
                  UWindow* own = display ? display->getOwnWindow() : nullptr;
                  return !instance || (own && own->isShown() && own->getInvalidArea().isEmpty());
              },
              [&] {
                  if (!display)
                      return true;
                  host.server().flush();
                  picture = cropped(host.server().composite(), onDesktop(*display->getOwnWindow()));
                  EXPECT_EQ(display->getChannel(), channel.channel);
                  EXPECT_EQ(std::string(display->getName().text()),
                            std::string("Surround Panner - ") + channel.channel->getChannelName());
                  EXPECT_EQ(display->getView()->getXValue(), channel.x) << "the channel's own pan value";
                  EXPECT_EQ(display->getView()->getYValue(), channel.y);
                  display->closeWindow();
                  return true;
              },
              [&] {
                  if (instance && instance->getEditor())
                      return false;
                  if (AOperatorWindow* window = operatorGraphWindow()) {
                      // The graph's boxes show the operators: they go before the operators do.
                      window->requestClose();
                      return false;
                  }
                  if (channel.channel)
                      AOpXYZ::instance().unlinkChannel(channel.channel);
                  if (panner) {
                      EXPECT_TRUE(root->removeOperator(panner));
                  }
                  return true;
              }});
    application->release();
    if (panner)
        panner->release();
    ASSERT_TRUE(picture.has_value()) << "the double click opened no panner window";
    expectGolden(*picture, LUMETRA_APP_TEST_DATA, "operator-graph-surround-panner");
}

TEST_F(AppMidiEffects, TrackFxChosenInASlotTransposesWhatThatSlotPlaysAndIsKept)
{
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        // "Track FX" is the last of the twelve below "No Effect".
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, entryOf(*channel, "Track FX")).has_value());
        auto* effect = dynamic_cast<TrackParaEffect*>(channel->getInsert(1));
        ASSERT_NE(effect, nullptr) << "slot 1 holds Track FX";
        EXPECT_STREQ(effect->getName().text(), "Track FX");
        EXPECT_NE(effect, channel->getTrackParaEffect()) << "slot 0 keeps the track's own";
        UDesktop* desktop = UDesktop::getDesktop();
        UWindow* editor = desktop->findWindowForModel("PMidiEffectWindow", effect);
        ASSERT_NE(editor, nullptr) << "choosing the effect opens its window";
        EXPECT_EQ(std::string(editor->getName().text()).rfind("Track FX ", 0), 0u) << editor->getName().text();
        // A click on the transposition's box opens it for typing: an octave down.
        UValue* transpose = effect->getParameterTag("transpose");
        ASSERT_NE(transpose, nullptr);
        UControl* box = controlOf(editor, transpose);
        ASSERT_NE(box, nullptr) << "no control shows the transposition";
        host.click(centreOf(box));
        ASSERT_TRUE(host.runUntilIdle());
        uint8_t all = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter('a', all, shift));
        host.key(all, ui::kCommand);
        host.type("-12\r").hold(300);
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(transpose->getValue(), -12);
        EXPECT_EQ(effect->getRealTimeTranspose(), -12) << "the played copy follows";
        EXPECT_EQ(channel->getTrackParaEffect()->getRealTimeTranspose(), 0);
        EXPECT_EQ(channel->getTrackParamsActiveValue().getValue(), 0) << "only slot 0 speaks for the track";
        // An insert has no channel of its own to show.
        EXPECT_EQ(controlOf(editor, effect->getParameterTag("channelizer")), nullptr);
        expectGolden(pictureOf(*editor), LUMETRA_APP_TEST_DATA, "midi-track-fx-window");
        save(*document);
    });
    EXPECT_NE(info.find("MIDI effects: insert 1 \"Track FX\""), std::string::npos) << info;
}

TEST_F(AppMidiEffects, TheEchoChosenInASlotOpensItsWindowAndItsSliderSetsWhatPlays)
{
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, 8).has_value());
        auto* echo = dynamic_cast<PEchoGenerator*>(channel->getInsert(1));
        ASSERT_NE(echo, nullptr) << "\"MidiEcho\" is the eighth below \"No Effect\"";
        EXPECT_STREQ(echo->getName().text(), "MidiEcho");
        UDesktop* desktop = UDesktop::getDesktop();
        UWindow* editor = desktop->findWindowForModel("PMidiEffectWindow", echo);
        ASSERT_NE(editor, nullptr) << "the chosen effect's window opens with it";
        EXPECT_EQ(std::string(editor->getName().text()).rfind("MidiEcho ", 0), 0u) << editor->getName().text();
        // The slot's edit switch closes the window and opens it again.
        UView* editSwitch = controlOf(settings, &channel->getInsertEditValue(1));
        ASSERT_NE(editSwitch, nullptr);
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(desktop->findWindowForModel("PMidiEffectWindow", echo), nullptr);
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        editor = desktop->findWindowForModel("PMidiEffectWindow", echo);
        ASSERT_NE(editor, nullptr) << "the edit switch opened no window";
        // Every value has its control; an insert shows no channel.
        for (const char* name : {"repeatRate", "echo", "echoDecay", "velocityDecay", "pitchDecay", "quantize", "length",
                                 "lengthDecay"})
            EXPECT_NE(controlOf(editor, echo->getParameterTag(name)), nullptr) << name;
        // The repeats' slider dragged from its right end past its left: 12 down to 0 repeats.
        UValue* repeats = echo->getParameterTag("repeatRate");
        repeats->changeValue(12);
        UControl* slider = controlOf(editor, repeats);
        ASSERT_NE(slider, nullptr);
        const raster::Point from = centreOf(slider);
        UPoint sliderCorner(0, 0);
        slider->localToGlobal(sliderCorner);
        host.press(raster::pt(sliderCorner.x + slider->getWidth() - 1, from.v))
            .moveTo(raster::pt(sliderCorner.x - 10, from.v), 200)
            .hold(50)
            .release();
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(repeats->getValue(), 0);
        EXPECT_EQ(echo->playedValue(PEchoGenerator::kRepeatRate), 0) << "the played copy follows";
        repeats->changeValue(3);
        expectGolden(pictureOf(*editor), LUMETRA_APP_TEST_DATA, "midi-echo-window");
        save(*document);
    });
    EXPECT_NE(info.find("MIDI effects: insert 1 \"MidiEcho\""), std::string::npos) << info;
}

TEST_F(AppMidiEffects, TheAutoPansWindowChoosesAWaveformByItsSwitch)
{
    withDemoChannel([&](PArrangement*, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, 1).has_value());
        auto* pan = dynamic_cast<PAutoPanner*>(channel->getInsert(1));
        ASSERT_NE(pan, nullptr) << "\"AutoPan\" is the first below \"No Effect\"";
        UWindow* editor = UDesktop::getDesktop()->findWindowForModel("PMidiEffectWindow", pan);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(std::string(editor->getName().text()).rfind("AutoPan ", 0), 0u) << editor->getName().text();
        UControl* sawtooth = controlOf(editor, pan->getParameterTag("type4"));
        ASSERT_NE(sawtooth, nullptr) << "the \"Sawtooth\" switch";
        host.click(centreOf(sawtooth));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(pan->value(PAutoPanner::kType).getValue(), 3);
        EXPECT_EQ(pan->getParameterTag("type1")->getValue(), 0) << "the other switches go off";
        EXPECT_EQ(pan->getParameterTag("type4")->getValue(), 1);
        expectGolden(pictureOf(*editor), LUMETRA_APP_TEST_DATA, "midi-autopan-window");
    });
}

TEST_F(AppMidiEffects, TheArpeggiatorsWindowChoosesItsModeAndGeneratorBySwitchesAndIsKept)
{
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, 6).has_value());
        auto* arp = dynamic_cast<PMidiArpeggiator*>(channel->getInsert(1));
        ASSERT_NE(arp, nullptr) << "\"Dorvik 5\" is the sixth below \"No Effect\"";
        EXPECT_STREQ(arp->getName().text(), "Dorvik 5");
        UDesktop* desktop = UDesktop::getDesktop();
        UWindow* editor = desktop->findWindowForModel("PArpeggiatorDialog", arp);
        ASSERT_NE(editor, nullptr) << "the chosen effect's window opens with it";
        EXPECT_EQ(std::string(editor->getName().text()).rfind("Dorvik 5 ", 0), 0u) << editor->getName().text();
        // The slot's edit switch closes the window and opens it again.
        UView* editSwitch = controlOf(settings, &channel->getInsertEditValue(1));
        ASSERT_NE(editSwitch, nullptr);
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(desktop->findWindowForModel("PArpeggiatorDialog", arp), nullptr);
        EXPECT_EQ(channel->getInsertEditValue(1).getValue(), 0);
        host.click(centreOf(editSwitch));
        ASSERT_TRUE(host.runUntilIdle());
        editor = desktop->findWindowForModel("PArpeggiatorDialog", arp);
        ASSERT_NE(editor, nullptr) << "the edit switch opened no window";
        auto* window = dynamic_cast<UView*>(editor);
        ASSERT_NE(window, nullptr);
        // Its own floating panel beside the settings window, as large as its layout.
        auto* panel = dynamic_cast<PArpeggiatorDialog*>(editor);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getEffect(), arp);
        EXPECT_EQ(panel->getFrame().left, PArpeggiatorDialog::kLeft);
        EXPECT_EQ(panel->getFrame().top, PArpeggiatorDialog::kTop);
        EXPECT_NE(panel->getStyle() & PArpeggiatorDialog::kStyle, 0u);
        EXPECT_EQ(window->getWidth(), 412) << "the layout's size";
        EXPECT_EQ(window->getHeight(), 292);
        // Every value but the port has its control.
        for (int32_t tag = 0; tag < PMidiArpeggiator::kTagCount; ++tag) {
            if (tag != PMidiArpeggiator::kPort) {
                EXPECT_NE(controlOf(window, arp->value(tag)), nullptr) << tag;
            }
        }
        const auto click = [&](const char* name) {
            UControl* control = controlOf(window, arp->getParameterTag(name));
            ASSERT_NE(control, nullptr) << name;
            host.click(centreOf(control));
            ASSERT_TRUE(host.runUntilIdle());
        };
        // "Up Only" by its switch: the "Down Only" switch goes off, the walk generator serves.
        click("ArpeggiatorMode3");
        EXPECT_EQ(arp->getParameterTag("ArpeggiatorMode")->getValue(), 2);
        EXPECT_EQ(arp->getParameterTag("ArpeggiatorMode4")->getValue(), 0);
        EXPECT_EQ(arp->getModeWord() & 0x427u, 0x22u) << "Up Only, the walk's bit";
        // "Classic" turns the pattern generator on and its steps become editable.
        EXPECT_FALSE(arp->getParameterTag("ArpeggiatorTab1")->isEnabled());
        click("ArpeggiatorUseClassic");
        EXPECT_EQ(arp->getModeWord() & 0x20u, 0u);
        EXPECT_TRUE(arp->getParameterTag("ArpeggiatorTab1")->isEnabled());
        click("ArpeggiatorThru");
        EXPECT_EQ(arp->getParameterTag("ArpeggiatorThru")->getValue(), 1);
        // Rec Mode plays the chord its keyboard marks, shown from the start: a click takes a
        // key out, another puts one in, and the chord stays in rising order.
        click("ArpeggiatorRecMode");
        EXPECT_NE(arp->getModeWord() & uint32_t(ArpSharedState::kRecMode), 0u) << "Rec Mode's bit";
        auto* keyboard = dynamic_cast<PEffectKeyboardView*>(arp->getKeyboard());
        ASSERT_NE(keyboard, nullptr) << "the chord keyboard";
        for (int32_t key : {64, 69, 74, 79})
            EXPECT_TRUE(keyboard->isKeyPressed(key)) << key;
        clickKey(*keyboard, 69);
        clickKey(*keyboard, 60);
        const std::array<int8_t, 4> chord = {60, 64, 74, 79};
        for (size_t i = 0; i < chord.size(); ++i)
            EXPECT_EQ(arp->getChord()[i], chord[i]) << i;
        EXPECT_EQ(arp->getChord()[4], -1);
        EXPECT_FALSE(keyboard->isKeyPressed(69));
        expectGolden(pictureOf(*window), LUMETRA_APP_TEST_DATA, "midi-arpeggiator-window");
        save(*document);
    });
    EXPECT_NE(info.find("MIDI effects: insert 1 \"Dorvik 5\""), std::string::npos) << info;
}

TEST_F(AppMidiEffects, TheChordersKeyboardsPickATriggerKeyAndEditItsChordAndTheChordIsKept)
{
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        const int32_t entry = entryOf(*channel, ChordProcessor::kComponent);
        ASSERT_GT(entry, 0) << "the slot menu offers \"Chorder\"";
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, entry).has_value());
        auto* chorder = dynamic_cast<ChordProcessor*>(channel->getInsert(1));
        ASSERT_NE(chorder, nullptr);
        UWindow* editor = UDesktop::getDesktop()->findWindowForModel("PMidiEffectWindow", chorder);
        ASSERT_NE(editor, nullptr) << "the chosen effect's window opens with it";
        EXPECT_EQ(std::string(editor->getName().text()).rfind("Chorder ", 0), 0u) << editor->getName().text();
        auto* window = dynamic_cast<UView*>(editor);
        ASSERT_NE(window, nullptr);
        const auto click = [&](const char* name) {
            UControl* control = controlOf(window, chorder->getParameterTag(name));
            ASSERT_NE(control, nullptr) << name;
            host.click(centreOf(control));
            ASSERT_TRUE(host.runUntilIdle());
        };
        auto* trigger = dynamic_cast<PEffectKeyboardView*>(chorder->getKeyboard(true));
        auto* chordKeys = dynamic_cast<PEffectKeyboardView*>(chorder->getKeyboard(false));
        ASSERT_NE(trigger, nullptr) << "the trigger keyboard";
        ASSERT_NE(chordKeys, nullptr) << "the chord keyboard";
        // "Global Transpose" has no trigger keys to pick; each key its own chord has.
        EXPECT_FALSE(trigger->isShown());
        click("chordMode1");
        EXPECT_EQ(chorder->getParameterTag("chordmode")->getValue(), ChordProcessor::kAllNotes);
        EXPECT_TRUE(trigger->isShown());
        EXPECT_TRUE(trigger->isKeyPressed(60)) << "the trigger key starts at 60";
        clickKey(*chordKeys, 64);
        clickKey(*trigger, 60);
        EXPECT_EQ(chorder->getDisplayKey(), 60) << "a click on the trigger key keeps it";
        clickKey(*chordKeys, 67);
        CmBitSet zone;
        chorder->getZone(ChordProcessor::zoneIndex(60, 0), zone);
        EXPECT_EQ(zone.countSet(), 2);
        EXPECT_TRUE(zone.test(64));
        EXPECT_TRUE(zone.test(67));
        // Key 62 has no chord yet: the chord keyboard shows none, then its own.
        clickKey(*trigger, 62);
        EXPECT_EQ(chorder->getDisplayKey(), 62);
        EXPECT_FALSE(chordKeys->isKeyPressed(64));
        clickKey(*chordKeys, 50);
        EXPECT_TRUE(chorder->hasNote(ChordProcessor::zoneIndex(62, 0), 50));
        EXPECT_FALSE(chorder->hasNote(ChordProcessor::zoneIndex(60, 0), 50));
        expectGolden(pictureOf(*window), LUMETRA_APP_TEST_DATA, "midi-chorder-window");
        save(*document);
    });
    EXPECT_NE(info.find("MIDI effects: insert 1 \"Chorder\""), std::string::npos) << info;
}

// Hears what the tuner's keyboard auditions beside the channel's own output.
class AuditionEar : public PMidiInput, public PMidiInputHandler {
public:
    AuditionEar() : PMidiInput(nullptr, "AuditionEar") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        if (event->getStatus() == 0x90)
            notes.push_back({event->getData1(), event->getData2(), event->getNoteExtra()});
    }
    struct Note {
        int32_t key;
        int32_t velocity;
        int32_t detune;
    };
    std::vector<Note> notes;
};

TEST_F(AppMidiEffects, TheMicroTunersKeyboardAuditionsAKeyWithItsOffset)
{
    const std::string info = withDemoChannel([&](PArrangement* document, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        const int32_t entry = entryOf(*channel, HmtProcessor::kComponent);
        ASSERT_GT(entry, 0) << "the slot menu offers \"Micro Tuner\"";
        ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, 1, entry).has_value());
        auto* tuner = dynamic_cast<HmtProcessor*>(channel->getInsert(1));
        ASSERT_NE(tuner, nullptr);
        UWindow* editor = UDesktop::getDesktop()->findWindowForModel("PMidiEffectWindow", tuner);
        ASSERT_NE(editor, nullptr) << "the chosen effect's window opens with it";
        EXPECT_EQ(std::string(editor->getName().text()).rfind("Micro Tuner ", 0), 0u) << editor->getName().text();
        auto* window = dynamic_cast<UView*>(editor);
        ASSERT_NE(window, nullptr);
        // Every value has its control.
        for (const char* name : {"tuningmode", "convertmode", "channel", "Reinheit", "HmtTuningOffsetTable1",
                                 "HmtTuningOffsetTable12"})
            EXPECT_NE(controlOf(window, tuner->getParameterTag(name)), nullptr) << name;
        tuner->getParameterTag("HmtTuningOffsetTable5")->changeValue(-14);
        auto* keyboard = dynamic_cast<PEffectKeyboardView*>(tuner->getKeyboard());
        ASSERT_NE(keyboard, nullptr) << "the audition keyboard";
        AuditionEar ear;
        tuner->getEffectOutput()->connect(&ear);
        URect rect;
        ASSERT_TRUE(keyboard->getKeyRect(64, rect));
        UPoint at(rect.right - 4, rect.top + rect.getHeight() / 2);
        keyboard->localToGlobal(at);
        host.click(raster::pt(at.x, at.y));
        ASSERT_TRUE(host.runUntilIdle());
        ear.disconnectAll();
        ASSERT_FALSE(ear.notes.empty()) << "the click auditions no note";
        EXPECT_EQ(ear.notes[0].key, 64) << "the key itself";
        EXPECT_EQ(ear.notes[0].velocity, 127);
        EXPECT_EQ(ear.notes[0].detune, 0xF2) << "with its own pitch class's offset";
        expectGolden(pictureOf(*window), LUMETRA_APP_TEST_DATA, "midi-micro-tuner-window");
        save(*document);
    });
    EXPECT_NE(info.find("MIDI effects: insert 1 \"Micro Tuner\""), std::string::npos) << info;
}

// Each effect's window holds its preset control: "Store" keeps the settings under a typed name
// as a file of the effect's own preset list, and choosing the preset from the control's menu
// brings them back after a change.
TEST_F(AppMidiEffects, EachEffectsWindowStoresAPresetAndItsMenuRecallsIt)
{
    struct Case {
        const char* component;
        const char* window;
        const char* list;
        const char* setting;
        int32_t stored;
        int32_t other;
    };
    const Case cases[] = {
        {PEchoGenerator::kComponent, "PMidiEffectWindow", "MidiEcho", "repeatRate", 3, 11},
        {PAutoPanner::kComponent, "PMidiEffectWindow", "AutoPan", "period", 32, 1},
        {PMidiArpeggiator::kComponent, "PArpeggiatorDialog", "Dorvik 5", "ArpeggiatorThreshhold", 12, 1},
        {ChordProcessor::kComponent, "PMidiEffectWindow", "Chorder", "variationLimiter", 1, 8},
        {HmtProcessor::kComponent, "PMidiEffectWindow", "Micro Tunings", "HmtTuningOffsetTable5", -64, 64},
    };
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    withDemoChannel([&](PArrangement*, PMidiChannel* channel) {
        UView* settings = openChannelSettings(*channel);
        ASSERT_NE(settings, nullptr);
        // One effect to a slot, each window opening over the last.
        for (int32_t slot = 1; slot <= int32_t(std::size(cases)); ++slot) {
            const Case& c = cases[slot - 1];
            SCOPED_TRACE(c.component);
            const int32_t entry = entryOf(*channel, c.component);
            ASSERT_GT(entry, 0);
            ASSERT_TRUE(chooseFromSlotMenu(*channel, *settings, slot, entry).has_value());
            PMidiEffectBase* effect = channel->getInsert(slot);
            ASSERT_NE(effect, nullptr);
            ASSERT_STREQ(effect->getName().text(), c.component);
            auto* window = dynamic_cast<UView*>(UDesktop::getDesktop()->findWindowForModel(c.window, effect));
            ASSERT_NE(window, nullptr) << "the chosen effect's window opens with it";
            auto* presets = dynamic_cast<UPresetView*>(viewOfClass(window, "UPresetView"));
            ASSERT_NE(presets, nullptr) << "the window's preset control";
            auto* menu = presets->getOptionMenu();
            ASSERT_NE(menu, nullptr);
            auto* list = dynamic_cast<UPresetListValue*>(static_cast<UControl*>(menu)->getValue());
            ASSERT_NE(list, nullptr);
            ASSERT_STREQ(list->getRoot()->getName().text(), c.list);

            UValue* setting = effect->getParameterTag(c.setting);
            ASSERT_NE(setting, nullptr);
            setting->changeValue(c.stored);
            prompts.type("Mine");
            host.click(centreOf(presets->getStoreButton()));
            ASSERT_TRUE(host.runUntilIdle());
            ASSERT_EQ(list->getRoot()->getPresetCount(), 1) << "\"Store\" kept no preset";
            EXPECT_STREQ(list->getRoot()->getPresetName(0), "Mine");
            const char* data = std::getenv("XDG_DATA_HOME");
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / "Lumetra/Presets" / c.list / "Mine.xml"));

            setting->changeValue(c.other);
            ASSERT_TRUE(scriptOptionMenuChoice(host, menu, list, 1)) << "the menu lists the preset";
            ASSERT_TRUE(host.runUntilIdle());
            EXPECT_EQ(list->getValue(), 0);
            EXPECT_EQ(setting->getValue(), c.stored) << "the preset brought the setting back";
            // Its slot's edit switch closes the window before the next opens in its place.
            UView* editSwitch = controlOf(settings, &channel->getInsertEditValue(slot));
            ASSERT_NE(editSwitch, nullptr);
            host.click(centreOf(editSwitch));
            ASSERT_TRUE(host.runUntilIdle());
            EXPECT_EQ(UDesktop::getDesktop()->findWindowForModel(c.window, effect), nullptr);
        }
    });
    dialogs::setTextPromptBackend(nullptr);
    EXPECT_EQ(prompts.unscriptedCount(), 0);
}

}} // namespace
} // namespace lumetra::testing
