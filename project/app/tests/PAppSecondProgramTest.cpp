// Programs one after the other in one process, as a test program makes them: the second is as
// whole as the first. What the first made (its studio's devices, the transport device, the
// deck, the mixers, the players) went with it, and the second's start made its own: the
// transport panel plays on its deck, F3 opens its mixer, a double-click opens an editor. A
// second start over the settings the first saved lists the same devices, and Devices > Video
// opens the video player's window. A second program over a window manager of its own keeps
// the insert effect's editor, the panel strip and the quantize panel in its saved layout.

#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/TransportPanelScenes.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/midieditors/dialogs/PMidiQuantizePanel.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "editors/eventframework/MEventController.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "platform/ui/Menu.h"
#include "project/document/PProjectFiles.h"
#include "project/trackpanels/PTrackControllers.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"
#include "zovhost/editors/ZOVFXEditorFactory.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "mixer/ui/ZOVEffectTypeValue.h"
#include "mixer/model/PMixerChannel.h"
#include "persistence/streams/FFileStream.h"
#include "framework/GModel.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "framework/trees/GTree.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "editors/midi/PKeyEditViewer.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/tracks/video/QTVideoPlayer.h"
#include "project/tracks/video/QTVideoWindow.h"
#include "transport/TGTransport.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"
#include "zovhost/deck/ZOVDeck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t kKeyF2 = 0x78;
constexpr uint8_t kKeyF3 = 0x63;

// What a program's studio lists, in order.
std::vector<std::string> listedDevices()
{
    std::vector<std::string> names;
    PStudio* studio = PStudio::getStudio();
    for (int32_t i = 0; studio && i < studio->getDeviceCount(); ++i)
        if (PDevice* device = studio->getDevice(i);
            device && !(studio->getDeviceFlags(device) & PDeviceDescription::kNotListed))
            names.emplace_back(device->getName().text());
    return names;
}

// The pages and preferences the shown preferences dialog lists, by name, in its order.
std::vector<std::string> shownPreferencePages()
{
    std::vector<std::string> names;
    auto* dialog = dynamic_cast<GPreferenceEditor*>(UDesktop::getDesktop()->getModalDialog());
    if (!dialog || !dialog->isShown())
        return names;
    for (const GTreeEntry* entry : dialog->pageEntries()) {
        const auto* model = dynamic_cast<const GModel*>(entry->getDataObject());
        const char* own = entry->getOwnName();
        names.emplace_back(own ? own : model && model->getName().text() ? model->getName().text() : "");
    }
    return names;
}

class SecondProgram : public AppTest {
protected:
    SecondProgram()
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
    }
    PApplication* startProgram()
    {
        auto* application = new PApplication();
        application->setStartupProjects({project});
        return application;
    }
    static bool projectShown(PApplication& application)
    {
        return projectWindowOf(dynamic_cast<PArrangement*>(application.getActiveDocument())) != nullptr;
    }
    AppStep stepUntil(std::function<bool()> condition)
    {
        return stepFollowingTheDevice(host, clock, std::move(condition));
    }
    // A first program on the demo that plays a moment on its own panel and quits with the
    // project open, as the user leaves it.
    void runFirstProgram()
    {
        PApplication* first = startProgram();
        runSteps(*first, {[&] { return projectShown(*first); },
                          [&] {
                              host.key(kKeyF2);
                              return true;
                          },
                          [] { return findTransportWindow() && findTransportWindow()->isShown(); },
                          [] {
                              TransportDevice::getTransportDevice()->start();
                              return true;
                          },
                          stepUntil([] { return gTransport().getPositionSeconds() > 0.2; })});
        first->release();
    }

    std::string project;
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

// The second program's own transport device, deck and mixer, each in its studio: the panel's
// Play runs the transport on its deck and Stop stops it, a double-click on the MIDI part opens
// the key editor on it, and F3 opens its mixer's window.
TEST_F(SecondProgram, TheTransportPanelTheMixerAndAnEditorWorkInTheSecond)
{
    ASSERT_FALSE(project.empty());
    runFirstProgram();
    ASSERT_EQ(PStudio::getStudio(), nullptr) << "the first program's studio went with it";
    ASSERT_EQ(TransportDevice::getTransportDevice(), nullptr);
    ASSERT_EQ(ZOVDeck::get(), nullptr);
    ASSERT_EQ(PTrackMixerDevice::get(), nullptr);

    PApplication* second = startProgram();
    bool ownDevices = false, mixerShown = false, editorOnThePart = false;
    double playedTo = -1.0, stoppedAt = -1.0;
    auto click = [this](const char* value) -> AppStep {
        return [this, value] {
            UView* control = panelControl(findTransportWindow(), value);
            EXPECT_NE(control, nullptr) << value;
            if (control) {
                const UPoint at = centreOnDesktop(control);
                host.click(raster::pt(at.x, at.y));
            }
            return true;
        };
    };
    runSteps(*second,
             {[&] { return projectShown(*second); },
              [&] {
                  PStudio* studio = PStudio::getStudio();
                  ownDevices = studio && TransportDevice::getTransportDevice() && ZOVDeck::get() &&
                               PTrackMixerDevice::get() && studio->findDeviceByName(ZOVDeck::get()->getName().text()) &&
                               studio->findDeviceOfClass("PAudioDevice") == ZOVDeck::get();
                  host.key(kKeyF2);
                  return true;
              },
              [] { return findTransportWindow() && findTransportWindow()->isShown(); }, click("start"),
              stepUntil([] { return gTransport().getPlayState() == TGTransport::kRunning; }),
              stepUntil([] { return gTransport().getPositionSeconds() >= 0.5; }),
              [&] {
                  playedTo = gTransport().getPositionSeconds();
                  return true;
              },
              click("stop"), stepUntil([] { return !TransportDevice::getTransportDevice()->isRunning(); }),
              [&] {
                  stoppedAt = gTransport().getPositionSeconds();
                  return true;
              },
              [&] {
                  const std::optional<raster::Point> part = importedPartCentre(*second);
                  if (!part)
                      return false;
                  host.doubleClick(*part);
                  return true;
              },
              [&] {
                  const std::vector<OpenKeyEditor> editors = openKeyEditors();
                  if (editors.empty())
                      return false;
                  auto* document = dynamic_cast<PArrangement*>(second->getActiveDocument());
                  PKeyEditViewer* viewer = editors.front().unit ? editors.front().unit->getKeyViewer() : nullptr;
                  MContext* context = viewer ? viewer->currentContext() : nullptr;
                  editorOnThePart = editors.front().window->isShown() && context &&
                                    context->getEvent() == importedMidiPart(document);
                  return true;
              },
              [&] {
                  host.key(kKeyF3);
                  return true;
              },
              [&] {
                  PTrackMixerDevice* mixer = PTrackMixerDevice::get();
                  auto* window = mixer && mixer->getMixerWindow()
                                     ? dynamic_cast<UWindow*>(mixer->getMixerWindow()->getWindowObject())
                                     : nullptr;
                  mixerShown = window && window->isShown();
                  return mixerShown;
              }});
    second->release();
    EXPECT_TRUE(ownDevices) << "the second program's studio has its own transport device, deck and mixer";
    EXPECT_GE(playedTo, 0.5) << "Play on the panel ran the transport";
    EXPECT_GE(stoppedAt, playedTo);
    EXPECT_LT(stoppedAt, playedTo + 0.5) << "Stop on the panel stopped it";
    EXPECT_TRUE(editorOnThePart) << "the double-click opens the key editor on the part";
    EXPECT_TRUE(mixerShown) << "F3 opens the mixer";
}

// The first program saves its device list with its settings; the second, over the same
// settings, lists the same devices (the start-up's own among them: the video player, the
// default MIDI ports, the merged MIDI inputs), and its Devices > Video opens the player's
// window.
TEST_F(SecondProgram, ASecondStartOverTheSavedSettingsListsTheSameDevicesAndDevicesVideoOpens)
{
    ASSERT_FALSE(project.empty());
    std::vector<std::string> first, second;
    PApplication* application = startProgram();
    runSteps(*application, {[&] { return projectShown(*application); },
                            [&] {
                                first = listedDevices();
                                return true;
                            }});
    application->release();
    for (const char* own : {"Video Player", "Default MIDI Ports", "All MIDI Inputs"})
        EXPECT_NE(std::find(first.begin(), first.end(), own), first.end()) << own;

    bool loadedList = false, menuOffered = false;
    application = startProgram();
    runSteps(*application, {[&] { return projectShown(*application); },
                            [&] {
                                loadedList = application->loadedDeviceList();
                                second = listedDevices();
                                menuOffered = !host.menuPoints({"Devices", "Video"}).empty();
                                return host.scriptMenuChoice({"Devices", "Video"});
                            },
                            [] {
                                QTVideoPlayer* player = QTVideoPlayer::getInstance();
                                return player && player->getWindow() && player->getWindow()->isShown();
                            }});
    application->release();
    EXPECT_TRUE(loadedList) << "the second start read the saved device list";
    EXPECT_EQ(second, first);
    EXPECT_TRUE(menuOffered) << "Devices offers \"Video\"";
}

// What a program's start files into the program's own preferences and instrument list, the
// second's start files again: Ctrl+, shows the second the same pages and preferences as the
// first (the editors', the audio's, the video thumbnails', the MIDI setup's among them), and
// Track Control offers the same shipped instruments.
TEST_F(SecondProgram, TheSecondsPreferencesAndInstrumentsAreTheFirsts)
{
    ASSERT_FALSE(project.empty());
    namespace fs = std::filesystem;
    const fs::path bundled = folders.contents() / "Scripts" / "Trackmixer";
    fs::create_directories(bundled);
    for (const auto& entry : fs::directory_iterator(LUMETRA_SOURCE_DIR "/midi/effects/trackcontrol/scripts"))
        fs::copy_file(entry.path(), bundled / entry.path().filename());
    std::vector<std::string> pages[2];
    int32_t instruments[2] = {-1, -1};
    for (int program = 0; program < 2; ++program) {
        SCOPED_TRACE(program);
        PApplication* application = startProgram();
        runSteps(*application, {[&] { return projectShown(*application); },
                                [&] {
                                    instruments[program] = CTMDeviceLibrary::instance().getCount();
                                    host.key(keyOf(','), UKeyCode::kCommand).hold(100);
                                    return true;
                                },
                                [&] {
                                    pages[program] = shownPreferencePages();
                                    if (pages[program].empty())
                                        return false;
                                    host.key(ui::kKeyEscape).hold(100);
                                    return true;
                                },
                                [] { return UDesktop::getDesktop()->getModalDialog() == nullptr; }});
        application->release();
    }
    for (const char* page : {"Default Edit Action", "Stationary Cursors", "Delete Overlaps", "Show Video Thumbnails",
                             "Wave Image Style", "Part Data Mode", "Snap to Zero Crossing"})
        EXPECT_NE(std::find(pages[0].begin(), pages[0].end(), page), pages[0].end()) << page;
    std::string missing;
    for (const std::string& page : pages[0])
        if (std::count(pages[1].begin(), pages[1].end(), page) < std::count(pages[0].begin(), pages[0].end(), page))
            missing += " \"" + page + "\"";
    EXPECT_EQ(missing, "") << "the second program's preferences lack these";
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(instruments[0], 2) << "the shipped instruments";
    EXPECT_EQ(instruments[1], instruments[0]);
}


// The window a view lies in, as the desktop holds it; none.
UWindow* windowOf(UView* view) { return view ? view->getWindow() : nullptr; }

// The factory ids of the project file's stored layout, in its order.
std::vector<std::string> storedLayoutIds(const std::string& path)
{
    std::vector<std::string> ids;
    auto* file = new FFileStream(1);
    PArrangement* document = nullptr;
    if (file->openNative(path.c_str(), "rb")) {
        bool tooNew = false;
        std::string version;
        document = PProjectFiles::readContainer(*file, tooNew, version);
        file->close();
    }
    file->release();
    if (auto* layout = document ? dynamic_cast<UWindowLayout*>(document->getStoredLayout()) : nullptr)
        for (int32_t i = 0; i < layout->countStates(); ++i)
            ids.emplace_back(layout->getState(i)->getFactoryId().text());
    if (document)
        document->release();
    return ids;
}

// The build's effect bundles, examined by the program as its scanner, for the case's life.
class ShippedEffects {
public:
    ShippedEffects()
    {
        if (const char* value = std::getenv("LUMETRA_ZOV_PATH"))
            saved_ = value;
        ::setenv("LUMETRA_ZOV_PATH", LUMETRA_BUILD_BUNDLES, 1);
        AFxManager::setScanProgram(LUMETRA_PROGRAM);
    }
    ~ShippedEffects()
    {
        AFxManager::setScanProgram("");
        if (saved_)
            ::setenv("LUMETRA_ZOV_PATH", saved_->c_str(), 1);
        else
            ::unsetenv("LUMETRA_ZOV_PATH");
    }
    ShippedEffects(const ShippedEffects&) = delete;
    ShippedEffects& operator=(const ShippedEffects&) = delete;

private:
    std::optional<std::string> saved_;
};

// A second program whose window manager is a new one (as a case that makes the window layouts
// anew leaves it) opens, by the user's way to each, the panel strip (Devices > Show Panels),
// the quantize panel (MIDI > Quantize Setup...) and an insert effect's editor (the audio
// inspector's "Edit", then "Overdrive" from the settings window's first insert menu); Ctrl+S
// keeps each in the project's layout, which only a factory its window manager lists can.
TEST_F(SecondProgram, ASecondProgramsLayoutKeepsTheEffectEditorThePanelStripAndTheQuantizePanel)
{
    ASSERT_FALSE(project.empty());
    ShippedEffects effects;
    runFirstProgram();
    UWindowManager::destroyInstance();

    PApplication* second = startProgram();
    UWindow* strip = nullptr;
    UWindow* quantize = nullptr;
    UWindow* editor = nullptr;
    UView* settings = nullptr;
    ZOVChannel* channel = nullptr;
    bool chosen = false, saved = false;
    auto document = [&] { return dynamic_cast<PArrangement*>(second->getActiveDocument()); };
    runSteps(*second,
             {[&] { return projectShown(*second); },
              [&] {
                  // The audio track's name clicked, then Alt+I: its inspector.
                  PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document()));
                  PTrackControlList* rows = unit ? unit->getControlList() : nullptr;
                  for (int32_t row = 0; rows && row < rows->countRows(); ++row)
                      if (PTrackControls* controls = rows->getControls(row);
                          controls && dynamic_cast<MAudioTrackEvent*>(controls->getTrackEvent())) {
                          MTrackEvent* track = controls->getTrackEvent();
                          channel = dynamic_cast<ZOVChannel*>(track->getTrack()->getDevice());
                          host.click(centreOf(controlOf(controls, MEventController::of(track)->findValue("name"))));
                          host.key(keyOf('i'), ui::kOption).hold(200);
                          return true;
                      }
                  ADD_FAILURE() << "the demo's audio track has no row";
                  return true;
              },
              [&] {
                  PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document()));
                  PInspectorInfoView* inspector = unit ? unit->getInspector() : nullptr;
                  auto* shown = inspector ? dynamic_cast<MTrackEvent*>(inspector->getObject()) : nullptr;
                  auto* controller = shown ? dynamic_cast<PAudioTrackController*>(MEventController::of(shown)) : nullptr;
                  UControl* edit = controller ? controlOf(inspector, controller->getValue("panels")) : nullptr;
                  if (!edit || !scriptPlayed(host))
                      return false;
                  host.click(centreOf(edit)).hold(200);
                  return true;
              },
              [&] {
                  auto* mixerChannel = dynamic_cast<PMixerChannel*>(static_cast<PDeviceNode*>(channel));
                  settings = mixerChannel ? dynamic_cast<UView*>(mixerChannel->getSettingsWindow()) : nullptr;
                  UControl* menu = settings && channel
                                       ? controlOf(settings, channel->queryParameterKind5(ZOVChannel::kTagInsertType0))
                                       : nullptr;
                  if (!menu || !scriptPlayed(host) || !windowOf(settings)->isShown())
                      return false;
                  // Once the slot's menu shows, the pointer goes to "Overdrive" and lets go.
                  host.server().setMenusShownHook([this, &chosen] {
                      for (const auto& shown : host.server().shownMenuPanes()) {
                          const ui::MenuPane& pane = shown.first;
                          const ui::Menu* open = host.server().menu(pane.menuId);
                          for (int item = 1; open && !chosen && item <= open->countItems(); ++item)
                              if (open->item(item)->text == "Overdrive") {
                                  chosen = true;
                                  const ui::Rect& at = pane.items[size_t(item - 1)];
                                  host.moveTo(raster::pt((at.left + at.right) / 2, (at.top + at.bottom) / 2), 100)
                                      .hold(50)
                                      .release()
                                      .hold(300);
                              }
                      }
                  });
                  host.press(centreOf(menu));
                  return true;
              },
              [&] {
                  AFxManager* manager = AFxManager::get();
                  ANEffect* effect = manager && channel ? manager->getEffect(ZOVEffectTypeValue::kInsertSlot,
                                                                             channel->getNumber(), 0)
                                                        : nullptr;
                  editor = effect ? windowOf(effect->getEditorPane()) : nullptr;
                  if (!scriptPlayed(host) || !editor || !editor->isShown())
                      return false;
                  host.server().setMenusShownHook(nullptr);
                  return host.scriptMenuChoice({"Devices", "Show Panels"});
              },
              [&] {
                  strip = PStudio::getStudio() ? PStudio::getStudio()->getPanelStrip() : nullptr;
                  return strip && strip->isShown() && host.scriptMenuChoice({"MIDI", "Quantize Setup..."});
              },
              [&] {
                  quantize = PMidiQuantizePanel::findOpen();
                  if (!quantize || !quantize->isShown())
                      return false;
                  uint8_t key = 0;
                  bool shift = false;
                  EXPECT_TRUE(ui::keyCodeForCharacter('s', key, shift));
                  host.key(key, ui::kCommand).hold(300);
                  return true;
              },
              [&] {
                  saved = scriptPlayed(host) && document() && !document()->needsSave();
                  return saved;
              }});
    host.server().setMenusShownHook(nullptr);
    second->release();
    EXPECT_TRUE(chosen) << "the insert slot's menu offers \"Overdrive\"";
    ASSERT_TRUE(saved) << "Ctrl+S saved the project";
    const std::vector<std::string> ids = storedLayoutIds(project);
    for (const char* id : {ZOVFXEditorFactory::kFactoryId, "PPanelStrip", PMidiQuantizePanelFactory::kFactoryId})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id << " in " << ::testing::PrintToString(ids);
}

}} // namespace
} // namespace lumetra::testing
