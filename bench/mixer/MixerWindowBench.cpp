// A mixer window of 64 channel strips on the headless window server after a device change:
// the window's update, which keeps every strip and puts it back in the device's order,
// against the same row built afresh (every strip removed and every channel's strip made
// and added again), which is what a window without kept strips would do. Both end with
// the same 64 strips; compare their times from one run.
#include <benchmark/benchmark.h>

#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/ui/MixerViewsRegistration.h"
#include "mixer/ui/PChannelView.h"
#include "mixer/ui/PMixerWindow.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/URowColumn.h"
#include "ui/windows/UController.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int32_t kChannels = 64;

class BenchStrip : public PChannelStrip {
public:
    BenchStrip() : PChannelStrip(URect(0, 0, 60, 300), "strip") {}

protected:
    UView* makeChannelView(PDeviceNode*) override { return new UView(URect(0, 0, 60, 300), "body"); }
};

class BenchChannel : public PMixerChannel {
public:
    BenchChannel(PMixerDevice* device, uint32_t number) : PMixerChannel("Channel", device, number)
    {
        setChannelId(number);
        device->insertChannelSorted(this);
    }
    UView* createView(int32_t kind) override { return kind == PChannelView::kStripType ? new BenchStrip() : nullptr; }
};

class All : public PMixerChannelFilter {
public:
    bool accepts(PMixerChannel*) override { return true; }
};

struct Desk {
    Desk()
    {
        registerWindows();
        registerMixerViews();
        controller = new UController();
        device = new PMixerDevice("Mixer");
        for (int32_t i = 0; i < kChannels; ++i)
            new BenchChannel(device, uint32_t(i));
        window = new PMixerWindow(URect(20, 40, 1020, 400), 0, device);
        window->setFilter(&all);
        window->update(device, 1);
    }
    ~Desk()
    {
        window->close();
        controller->runOnce();
        device->release();
    }
    ui::UiTestHost host;
    UController* controller = nullptr;
    PMixerDevice* device = nullptr;
    PMixerWindow* window = nullptr;
    All all;
};

Desk& desk()
{
    static Desk* d = new Desk();
    return *d;
}

void BM_DeviceChangeKeepsStrips(benchmark::State& state)
{
    Desk& d = desk();
    for (auto _ : state)
        d.window->update(d.device, 1);
    if (d.window->getStripRow()->getChildCount() != kChannels)
        state.SkipWithError("strips missing");
    state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_DeviceChangeKeepsStrips)->Unit(benchmark::kMicrosecond);

void BM_RowBuiltAfresh(benchmark::State& state)
{
    Desk& d = desk();
    for (auto _ : state) {
        d.window->setFilter(nullptr);
        d.window->update(d.device, 1);
        d.window->setFilter(&d.all);
        d.window->update(d.device, 1);
    }
    if (d.window->getStripRow()->getChildCount() != kChannels)
        state.SkipWithError("strips missing");
    state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_RowBuiltAfresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
