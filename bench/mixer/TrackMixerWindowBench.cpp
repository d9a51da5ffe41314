// The track mixer window over 352 audio and 500 MIDI channels on the headless window
// server, rebuilt from nothing (every strip removed, then every channel's strip made and
// added again: the menu strip and the channel's own narrow or wide strip), against the
// peer: as many plain channel strips (each the channel's mixer-window strip, made from the
// same skin) built over the same channels into a row of the same window and removed again.
// Both build one strip per channel from the program's skin; compare their times from one
// run (items are channels).
#include <benchmark/benchmark.h>

#include <vector>

#include "devices/core/PStudio.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/track/MixerTrackRegistration.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "mixer/ui/PChannelView.h"
#include "persistence/files/FPath.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/URowColumn.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/WindowsRegistration.h"
#include "zovhost/mixer/ZOVChannel.h"

namespace {

using namespace lumetra;

constexpr int32_t kAudio = 352;
constexpr int32_t kMidi = 500;

class Nothing : public PMixerChannelFilter {
public:
    bool accepts(PMixerChannel*) override { return false; }
};

struct Desk {
    Desk()
    {
        registerWindows();
        registerMixerTrack();
        controller = new UController();
        UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
        studio = new PStudio();
        audio = new PMixerDevice("ZOV Mixer");
        for (int32_t i = 0; i < kAudio; ++i) {
            auto* channel = new ZOVChannel("Audio", audio, i, (i & 1) != 0);
            channel->setChannelId((1u << 24) + uint32_t(i));
            audio->insertChannelSorted(channel);
            channels.push_back(channel);
        }
        for (int32_t i = 0; i < kMidi; ++i) {
            auto* channel = new PMidiChannel();
            channel->setChannelId((1u << 24) + uint32_t(kAudio + i));
            PMidiMixerDevice::instance().addMidiChannel(channel);
            channel->release();
            channels.push_back(channel);
        }
        device = new PTrackMixerDevice();
        audio->retain();
        studio->addDevice(audio, 7);
        device->retain();
        studio->addDevice(device, 7);
        device->addMember(audio);
        device->activatePorts();
        window = new PTrackMixerWindow(device, device->getAttributesSet(0));
        window->show();
    }
    ui::UiTestHost host;
    UController* controller = nullptr;
    PStudio* studio = nullptr;
    PMixerDevice* audio = nullptr;
    PTrackMixerDevice* device = nullptr;
    PTrackMixerWindow* window = nullptr;
    std::vector<PMixerChannel*> channels;
    Nothing nothing;
};

Desk& desk()
{
    static Desk* d = new Desk();
    return *d;
}

void BM_TrackMixerWindowRebuilt(benchmark::State& state)
{
    Desk& d = desk();
    for (auto _ : state) {
        // Every strip goes, then every channel's strip is made again.
        d.window->setFilter(&d.nothing);
        d.window->update(d.device, 1);
        d.window->setFilter(const_cast<ChannelDisplayFilter*>(&d.window->getDisplayFilter()));
        d.window->update(d.device, 1);
    }
    if (d.window->getStripRow()->getChildCount() != kAudio + kMidi)
        state.SkipWithError("strips missing");
    state.SetItemsProcessed(state.iterations() * (kAudio + kMidi));
}
BENCHMARK(BM_TrackMixerWindowRebuilt)->Unit(benchmark::kMillisecond);

void BM_PlainChannelStripsBuilt(benchmark::State& state)
{
    Desk& d = desk();
    // The peer's row sits in the same window beside the track mixer's (emptied first).
    d.window->setFilter(&d.nothing);
    d.window->update(d.device, 1);
    auto* row = new URowColumn(URect(0, 0, 100, 300), URowColumn::kRow);
    d.window->addChild(row);
    for (auto _ : state) {
        row->setLayoutSuspended(true);
        for (PMixerChannel* channel : d.channels) {
            UView* strip = channel->createView(PChannelView::kStripType);
            if (auto* view = dynamic_cast<PChannelView*>(strip))
                view->setChannel(channel);
            if (strip)
                row->addChild(strip);
        }
        row->setLayoutSuspended(false);
        row->layout();
        if (row->getChildCount() != kAudio + kMidi)
            state.SkipWithError("strips missing");
        std::vector<UView*> strips;
        row->getChildren(strips);
        for (UView* strip : strips) {
            row->removeChild(strip);
            if (auto* view = dynamic_cast<PChannelView*>(strip))
                view->setChannel(nullptr);
            strip->release();
        }
    }
    d.window->removeChild(row);
    row->release();
    d.window->setFilter(const_cast<ChannelDisplayFilter*>(&d.window->getDisplayFilter()));
    d.window->update(d.device, 1);
    state.SetItemsProcessed(state.iterations() * (kAudio + kMidi));
}
BENCHMARK(BM_PlainChannelStripsBuilt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
