// One refresh of the threads panel with 64 running threads on the headless window server:
// the loads measured on the system clocks under the registry's lock and the panel redrawn
// at once (64 meters with their names), as a share of the 16.7 ms tick (the counter
// "tick_share"; 1.0 would leave nothing of a frame). The refresh runs once per 100 ms, so
// a sixth of the figure is what the panel costs a frame on average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FCondition.h"
#include "foundation/threads/FThread.h"
#include "foundation/threads/FThreadRegistry.h"
#include "platform/ui/UiTestHost.h"
#include "ui/draw/UScheme.h"
#include "ui/panels/PanelsRegistration.h"
#include "ui/panels/UThreadsPanel.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int kThreads = 64;
constexpr double kTickSeconds = 1.0 / 60.0;

// Sleeps until told to stop.
class Idler : public FThread {
public:
    ~Idler() override
    {
        kill();
        waitForExit();
    }
    int32_t run() override
    {
        while (!isStopRequested())
            FThread::sleep(1000);
        return 0;
    }
};

void BM_ThreadsPanelRefresh(benchmark::State& state)
{
    registerPanels();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    std::vector<std::unique_ptr<Idler>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(std::make_unique<Idler>());
        if (!threads.back()->start())
            std::abort();
    }
    if (FThreadRegistry::instance().getCount() < kThreads)
        std::abort();
    auto* panel = new UThreadsPanel;
    panel->show();
    FMessage idle(UController::kIdleMessage);
    ui::VirtualTickClock& clock = host.backend().virtualClock();
    double seconds = 0;
    for (auto _ : state) {
        clock.advance(6); // 100 ms: every pass refreshes
        const auto start = std::chrono::steady_clock::now();
        panel->handleMessage(&idle);
        const double step = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(step);
        seconds += step;
    }
    state.counters["tick_share"] = benchmark::Counter(seconds / kTickSeconds, benchmark::Counter::kAvgIterations);
    panel->release();
    threads.clear();
    UScheme::resetSchemes();
}
BENCHMARK(BM_ThreadsPanelRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
