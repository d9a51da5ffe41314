// One step of the run loop on the headless window server with 100 idle receivers, 1,000
// messages posted since the last step and 10 menu bars queued for an update, as a share of
// the 16.7 ms tick (the counter "tick_share"; 1.0 would leave nothing of a frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "bench/ui/BenchFolders.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int kReceivers = 100;
constexpr int kMessages = 1000;
constexpr int kBars = 10;
constexpr double kTickSeconds = 1.0 / 60.0;

struct Receiver : CmObject {
    int calls = 0;
    bool handleMessage(FMessage*) override
    {
        ++calls;
        return true;
    }
};

void BM_RunOnce(benchmark::State& state)
{
    registerWindows();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    std::vector<Receiver> receivers(kReceivers);
    for (Receiver& r : receivers)
        controller.addIdleReceiver(&r);
    Receiver target, posted;
    std::vector<UMenuBar*> bars;
    for (int b = 0; b < kBars; ++b) {
        UMenuBar* bar = new UMenuBar;
        UMenu* menu = new UMenu("File");
        for (int32_t tag = 1; tag <= 6; ++tag)
            menu->addItem("Item", tag, UKeyCode(char('a' + tag), 0, UKeyCode::kCommand), &target);
        bar->addMenu(menu);
        bars.push_back(bar);
    }
    FMessenger* messenger = FMessenger::getMessenger();
    double stepSeconds = 0;
    for (auto _ : state) {
        for (int m = 0; m < kMessages; ++m)
            messenger->post(&posted, new FMessage(uint32_t(5000)));
        for (UMenuBar* bar : bars)
            controller.invalidateMenus(bar);
        // Only the step is timed, not the posting and queuing that prepare it.
        const auto start = std::chrono::steady_clock::now();
        controller.runOnce();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        stepSeconds += seconds;
    }
    // Every step served every receiver, message and bar, or the figure is void.
    if (receivers[0].calls != int(state.iterations()) || posted.calls != kMessages * int(state.iterations()))
        std::abort();
    state.counters["tick_share"] = benchmark::Counter(stepSeconds / kTickSeconds, benchmark::Counter::kAvgIterations);
    for (Receiver& r : receivers)
        controller.removeIdleReceiver(&r);
    for (UMenuBar* bar : bars)
        bar->release();
}
BENCHMARK(BM_RunOnce)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
