// The metronome's clock step with a click due at every step (a MIDI note through its
// output into a counting input, and the engine's audio click), as a share of the 20 ms
// clock step it runs in ("step_share"); and the transport's tick with the metronome
// switched on and off, on a playing transport.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/midi/TMetronome.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "model/MModelServices.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"

namespace {

using namespace lumetra;

struct Counter : PDevice, PMidiInputHandler {
    Counter() : PDevice("Sink") { addInput(new PMidiInput(this, "In", this, 0), true); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override { sum += event->getData2(); }
    int64_t sum = 0;
};

struct SwitchedOn : MTransportDeviceHook {
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject* metronome) override
    {
        if (metronome) {
            FMessage message(on ? "Activate" : "Deactivate");
            metronome->handleMessage(&message);
        }
    }
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    bool on = true;
};

// A studio with the metronome wired to a counting input, on a playing transport that
// runs on a manual clock.
struct Rig {
    Rig()
    {
        static char folder[] = "/tmp/lumetra-metronome-bench-XXXXXX";
        static const bool made = ::mkdtemp(folder) != nullptr;
        if (made)
            ::setenv("XDG_CONFIG_HOME", folder, 1);
        registerDevicesMidi();
        FDefaultPool::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        gTransport().startClock();
        gTransport().tick();
        MModelServices::instance().transportDevice = &device;
        studio = new PStudio();
        counter = new Counter;
        studio->addDevice(counter, 0);
        studio->setDefaultObject("Metronome", "OutputDevice", new CmString("Sink"));
        studio->setDefaultObject("Metronome", "OutputPort", new CmString("In"));
        createMetronome();
        metronome = TMetronome::getMetronome();
        studio->activate();
        gTransport().locate(TTime(gSecondsDomain, 0.0));
        gTransport().tick();
        gTransport().start();
        gTransport().tick();
        advance(gTransport().getLeadTime() + 0.02);
    }
    ~Rig()
    {
        studio->deactivate();
        studio->clear();
        delete studio;
        MModelServices::instance().transportDevice = nullptr;
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
        dialogs::setAlertBackend(nullptr);
    }
    void advance(double seconds)
    {
        for (double done = 0.0; done < seconds; done += TGTransport::kStep) {
            clock.advanceSeconds(TGTransport::kStep);
            gTransport().tick();
        }
    }

    dialogs::ScriptedAlerts alerts;
    TManualClock clock;
    SwitchedOn device;
    PStudio* studio = nullptr;
    Counter* counter = nullptr;
    TMetronome* metronome = nullptr;
};

void BM_MetronomeStepWithClick(benchmark::State& state)
{
    Rig rig;
    // A clock time far ahead: every step finds the next click due.
    const double now = 1e9;
    int64_t steps = 0;
    for (auto _ : state) {
        rig.metronome->onEvent(TMetronome::kClockCallbackId, now);
        if (++steps % 100000 == 0) {
            state.PauseTiming();
            rig.metronome->locate(TTime(gSecondsDomain, 0.0));
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(rig.counter->sum);
    state.counters["clicks"] = benchmark::Counter(double(rig.counter->sum > 0 ? steps : 0));
    // Seconds per step divided by the 20 ms step.
    state.counters["step_share"] = benchmark::Counter(TGTransport::kStep, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_MetronomeStepWithClick);

// One 20 ms tick of a playing transport, with the metronome on (range 1) or off (0).
void BM_TransportTick(benchmark::State& state)
{
    Rig rig;
    if (state.range(0) == 0) {
        FMessage off("Deactivate");
        rig.metronome->handleMessage(&off);
    }
    for (auto _ : state) {
        rig.clock.advanceSeconds(TGTransport::kStep);
        gTransport().tick();
    }
    benchmark::DoNotOptimize(rig.counter->sum);
    state.counters["step_share"] = benchmark::Counter(TGTransport::kStep, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransportTick)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
