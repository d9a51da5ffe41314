// The transport device's idle pass as a share of the application's 10 ms idle pace
// ("pace_share"): with nothing changed (a stopped transport), and with the shown position
// changing at every pass (fast forward on a manual clock) while 50 listeners hear "Locate";
// the transport's tick between those passes is not timed.
#include <benchmark/benchmark.h>

#include "devices/transport/DevicesTransportRegistration.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"

#include <vector>

namespace {

using namespace lumetra;

constexpr double kIdlePace = 0.010;

struct Listener : CmObject {
    bool handleMessage(FMessage* message) override
    {
        located += message->getObject("Time") != nullptr;
        return true;
    }
    int64_t located = 0;
};

struct Rig {
    Rig()
    {
        registerDevicesTransport();
        FDefaultPool::resetForTesting();
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        device = new TransportDevice;
        device->activatePorts();
        gTransport().tick();
    }
    ~Rig()
    {
        device->deactivatePorts(false);
        device->release();
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    TManualClock clock;
    TransportDevice* device = nullptr;
};

void sharePerPass(benchmark::State& state)
{
    state.counters["pace_share"] =
        benchmark::Counter(kIdlePace, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IdlePassWithoutChange(benchmark::State& state)
{
    Rig rig;
    FMessage idle{uint32_t(1000)};
    rig.device->handleMessage(&idle);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.device->handleMessage(&idle));
    sharePerPass(state);
}
BENCHMARK(BM_IdlePassWithoutChange);

void BM_IdlePassWithChangeAnd50Listeners(benchmark::State& state)
{
    Rig rig;
    std::vector<Listener> listeners(50);
    for (Listener& listener : listeners)
        rig.device->addListener(&listener);
    rig.device->queryParameterKind5(TransportDevice::kForwardTag)->changeValue(1);
    FMessage idle{uint32_t(1000)};
    int64_t passes = 0;
    for (auto _ : state) {
        // The transport's clock moves on between passes (its tick reads it): the shown
        // position moves every time, staying far below the 1800 s limit.
        state.PauseTiming();
        rig.clock.advanceSeconds(1e-6);
        gTransport().tick();
        state.ResumeTiming();
        rig.device->handleMessage(&idle);
        ++passes;
    }
    for (Listener& listener : listeners)
        rig.device->removeListener(&listener);
    state.counters["locates_per_pass"] = benchmark::Counter(double(listeners[0].located) / double(passes ? passes : 1));
    sharePerPass(state);
}
BENCHMARK(BM_IdlePassWithChangeAnd50Listeners);

} // namespace

BENCHMARK_MAIN();
