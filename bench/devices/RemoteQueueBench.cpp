// What a MIDI remote's input costs the MIDI thread: retain and push into the locked queue.
// The main thread's drain runs outside the timing.
#include <benchmark/benchmark.h>

#include "devices/core/PMidiEvent.h"
#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/midi/PRemote.h"
#include "foundation/messaging/FMessage.h"

namespace {

using namespace lumetra;

class Surface : public PMidiRemote {
public:
    Surface() : PMidiRemote("Desk") {}
    void processMidiEvent(PMidiEvent*) override { ++processed; }
    int64_t processed = 0;
};

void BM_RemotePushOnTheMidiThread(benchmark::State& state)
{
    registerDevicesMidi();
    auto* remote = new Surface;
    auto* event = new PMidiEvent(0xB0, 7, 100);
    FMessage idle(PMidiRemote::kIdleMessage);
    int32_t queued = 0;
    for (auto _ : state) {
        remote->handleMidiEvent(0, event);
        if (++queued == 1000) {
            state.PauseTiming();
            remote->handleMessage(&idle);
            queued = 0;
            state.ResumeTiming();
        }
    }
    remote->handleMessage(&idle);
    benchmark::DoNotOptimize(remote->processed);
    event->release();
    remote->release();
}
BENCHMARK(BM_RemotePushOnTheMidiThread);

} // namespace

BENCHMARK_MAIN();
