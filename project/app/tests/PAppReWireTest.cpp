// A device of another application as a user meets it, with the in-tree exchange library
// configured: Devices > "Test Synth" opens its channel window; a click on row 1's switch
// (the right half of a stereo pair) puts the pair into the mixer, both rows on; a name typed
// into the row's edit names the mixer channel, which the track mixer shows among its ReWire
// channels; the device's inputs are offered as MIDI outputs under their channel names, and
// the demo's MIDI track is sent to one of them.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/core/PPanelMaker.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/UValueProxy.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MTrackEvent.h"
#include "project/document/PAddTracks.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "platform/interapp/InterAppLibrary.h"
#include "platform/interapp/InterAppRecords.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "ui/controls/USwitch.h"
#include "ui/windows/UController.h"
#include "platform/dialogs/Alerts.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/UKeyCode.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/rewire/SvRewireWindow.h"
#include "zovhost/rewire/ZOVReWireDevice.h"
#include "zovhost/rewire/ZOVReWireInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using namespace interapp;

class AppReWire : public AppTest {
protected:
    AppReWire() { ::setenv(InterAppLibrary::kEnvironmentVariable, INTERAPP_TEST_LIBRARY, 1); }
    ~AppReWire() override { ::unsetenv(InterAppLibrary::kEnvironmentVariable); }
};

raster::Point onDesktop(const UView& view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// The channel of the demo's MIDI track with notes: the imported file's, the last one.
PMidiChannel* notesChannelOf(PArrangement* document)
{
    PMidiChannel* last = nullptr;
    for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
        if (auto* event = dynamic_cast<MMidiTrackEvent*>(track))
            if (MMidiTrack* midi = event->getMidiTrack())
                last = midi->getChannel();
    return last;
}

SvRewireWindow* openPanel(const char* name)
{
    PStudio* studio = PStudio::getStudio();
    for (int32_t i = 0; studio && i < studio->getPanelMakerCount(); ++i) {
        CmStr text;
        if (studio->getPanelMakerName(i, text) && text.compare(name) == 0)
            return dynamic_cast<SvRewireWindow*>(studio->getPanelMaker(i)->getView());
    }
    return nullptr;
}

TEST_F(AppReWire, TheDevicesWindowPutsAPairIntoTheMixerAndTheDemosMidiTrackSendsToIt)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    SvRewireWindow* window = nullptr;
    ZOVReWireDevice* device = nullptr;
    raster::PixelMap picture;
    std::vector<bool> rowsOn;
    std::vector<std::string> rowNames;
    std::string channelName, shownPort;
    bool inTrackMixer = false, routed = false;
    runSteps(*application,
             {[&] {
                  device = ZOVReWireDevice::findScanned(0);
                  if (!device || !PStudio::getStudio() || !PStudio::getStudio()->isActive())
                      return false;
                  return host.scriptMenuChoice({"Devices", "Test Synth"});
              },
              [&] {
                  window = openPanel("Test Synth");
                  if (!window || !window->isShown() || !window->getRow(1))
                      return false;
                  // Row 1's switch: the right half of the first pair.
                  host.click(onDesktop(*window->getRow(1), 156, 9)).hold(200);
                  return true;
              },
              [&] {
                  if (!device->isChannelActive(1))
                      return false;
                  host.click(centreOf(window->getRow(1)->getNameEdit())).hold(200);
                  host.type("Keys\r").hold(300);
                  return true;
              },
              [&] {
                  ZOVChannel* channel = device->getMixerChannel(1);
                  if (!channel || channel->getName().compare("Keys") != 0 || !window->getInvalidArea().isEmpty())
                      return false;
                  channelName = channel->getName().text();
                  for (int32_t c = 0; c < 4; ++c) {
                      rowsOn.push_back(window->getRow(c)->getSwitch()->getValue()->getValue() != 0);
                      CmStr text;
                      window->getRow(c)->getNameEdit()->getText(text);
                      rowNames.push_back(text.text());
                  }
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
                  // The track mixer lists the channel among its ReWire channels.
                  PTrackMixerDevice* mixer = PTrackMixerDevice::get();
                  for (int32_t i = 0; mixer && i < mixer->getChannelCount(); ++i)
                      if (mixer->getChannel(i) == channel)
                          inTrackMixer = ChannelDisplayFilter::bitOf(channel) == ChannelDisplayFilter::kReWire;
                  // The demo's MIDI track to the device's input of bus 0 channel 1.
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  PMidiChannel* midi = document ? notesChannelOf(document) : nullptr;
                  auto* ports = midi ? dynamic_cast<PPortValue*>(midi->getOutputValue().getTarget()) : nullptr;
                  EXPECT_NE(ports, nullptr);
                  if (ports && choosePort(ports, "Test Synth Voice 1")) {
                      FDependencies::getTable().flushDeferred(nullptr);
                      routed = midi->getChannelOutput()->isConnectedTo(device->findInputPort(0, 1));
                      CmStr shown;
                      midi->getOutputValue().getString(shown);
                      shownPort = shown.text();
                  }
                  return true;
              }});
    application->release();
    EXPECT_EQ(rowsOn, (std::vector<bool>{true, true, false, false})) << "both rows of the pair show on";
    EXPECT_EQ(channelName, "Keys");
    EXPECT_EQ(rowNames, (std::vector<std::string>{"Keys", "Keys", "Out 3", "Out 4"}));
    EXPECT_TRUE(inTrackMixer);
    EXPECT_TRUE(routed) << "the track sends to the device's input";
    EXPECT_EQ(shownPort, "Test Synth Voice 1");
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "rewire-window");
}

// Space plays the demo with its MIDI track sent to the device: the program's audio device
// runs the engine's blocks, each block drives the device, and the device's voice sounds in
// the pair's mixer channel; a second Space stops it and the channel falls silent.
class AppReWirePlaying : public AppReWire {
protected:
    // Moves the audio device's frames on with the program's clock on each pass until the
    // condition holds.
    AppStep stepUntil(std::function<bool()> condition)
    {
        return stepFollowingTheDevice(host, clock, std::move(condition));
    }
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

TEST_F(AppReWirePlaying, TheDemosMidiTrackPlaysTheDevicesVoiceIntoItsMixerChannel)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    ZOVReWireDevice* device = nullptr;
    ZOVChannel* channel = nullptr;
    float before = -1.0f, sounding = 0.0f, afterStop = -1.0f;
    double soundedAt = 0.0;
    int32_t modeWhilePlaying = -1, modeAfterStop = -1;
    // The play mode of the last block the device was driven with.
    auto deviceMode = [] {
        auto* lastInput = reinterpret_cast<int32_t (*)(int32_t, uint8_t*)>(
            ZOVReWireDevice::library().getSymbol("InterAppTestLastInput"));
        std::vector<uint8_t> seen(drive_input::kSize);
        return lastInput && lastInput(0, seen.data()) > 0 ? getI32(seen.data(), drive_input::kPlayMode) : -1;
    };
    auto level = [&] { return channel ? engineGetBusStripLevel(channel->getNumber() - ZOVChannel::kFirstBusStrip) : 0.0f; };
    runSteps(*application,
             {[&] {
                  device = ZOVReWireDevice::findScanned(0);
                  if (!device || !PStudio::getStudio() || !PStudio::getStudio()->isActive())
                      return false;
                  return host.scriptMenuChoice({"Devices", "Test Synth"});
              },
              [&] {
                  SvRewireWindow* window = openPanel("Test Synth");
                  if (!window || !window->isShown() || !window->getRow(0))
                      return false;
                  host.click(onDesktop(*window->getRow(0), 156, 9)).hold(200);
                  return true;
              },
              [&] {
                  if (!device->isChannelActive(0) || !(channel = device->getMixerChannel(0)))
                      return false;
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  PMidiChannel* midi = document ? notesChannelOf(document) : nullptr;
                  auto* ports = midi ? dynamic_cast<PPortValue*>(midi->getOutputValue().getTarget()) : nullptr;
                  EXPECT_TRUE(ports && choosePort(ports, "Test Synth Voice 1"));
                  FDependencies::getTable().flushDeferred(nullptr);
                  engineClearMeters();
                  before = level();
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return TGTransport::instance().getPlayState() == TGTransport::kRunning; }),
              stepUntil([&] {
                  const float now = level();
                  if (now > 0.0f && sounding == 0.0f)
                      soundedAt = audio.seconds();
                  sounding = std::max(sounding, now);
                  // A few blocks on: past the block that started playback.
                  return (sounding > 0.01f && audio.seconds() > soundedAt + 0.2) || audio.seconds() > 8.0;
              }),
              [&] {
                  modeWhilePlaying = deviceMode();
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return TGTransport::instance().getPlayState() < TGTransport::kStarting; }),
              [&] {
                  engineClearMeters();
                  return true;
              },
              stepUntil([&] {
                  afterStop = level();
                  modeAfterStop = deviceMode();
                  return afterStop == 0.0f || audio.seconds() > 12.0;
              })});
    application->release();
    EXPECT_EQ(before, 0.0f) << "silent before the transport runs";
    EXPECT_GT(sounding, 0.01f) << "the voice reaches the pair's channel while the demo plays";
    EXPECT_GT(soundedAt, 0.0);
    EXPECT_EQ(afterStop, 0.0f) << "silent after the stop";
    EXPECT_EQ(modeWhilePlaying, ZOVReWireDevice::kPlayRunning);
    EXPECT_EQ(modeAfterStop, ZOVReWireDevice::kPlayStopped) << "the device is driven while the transport stands";
}

// Ctrl+Q while the device's own program runs: the note once, and the program goes on; once
// that program has ended the quit is allowed.
TEST_F(AppReWire, CtrlQIsRefusedWhileTheDevicesOwnProgramRuns)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    void (*set)(int32_t, int32_t, int32_t) = nullptr;
    bool stillRunning = false, quitsAfter = false;
    std::vector<std::string> alerts;
    runSteps(*application,
             {[&] {
                  if (!ZOVReWireDevice::findScanned(0) || !PStudio::getStudio() || !PStudio::getStudio()->isActive())
                      return false;
                  set = reinterpret_cast<decltype(set)>(ZOVReWireDevice::library().getSymbol("InterAppTestSet"));
                  if (!set)
                      return true;
                  set(0, 0, 1);
                  uint8_t code = 0;
                  bool shift = false;
                  EXPECT_TRUE(ui::keyCodeForCharacter(uint8_t('q'), code, shift));
                  host.key(code, UKeyCode::kCommand).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  stillRunning = true;
                  for (const dialogs::AlertRecord& record : host.alerts().records())
                      alerts.push_back(record.request.message);
                  set(0, 0, 0);
                  quitsAfter = ZOVReWireDevice::canQuitAll();
                  return true;
              }});
    application->release();
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(alerts, (std::vector<std::string>{"Can not quit because Test Synth is still open. Close Test Synth and try again."}));
    EXPECT_TRUE(quitsAfter);
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
