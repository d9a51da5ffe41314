// Sending through a multi output against calling the same receivers directly over a
// vector, and the cost of connect and disconnect churn while another thread sends.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "devices/DevicesRegistration.h"
#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"

namespace {

using namespace lumetra;

class SinkInput : public PInput {
public:
    using PInput::PInput;
    intptr_t receiveEvent(CmObject* event) override
    {
        sum += reinterpret_cast<intptr_t>(event);
        return 1;
    }
    intptr_t sum = 0;
};

// The device is declared first because the output and the inputs take its address; members are
// destroyed in reverse, so it outlives the output.
struct Fan {
    explicit Fan(int64_t count) : device("D"), out(&device, "out")
    {
        registerDevices();
        for (int64_t i = 0; i < count; ++i) {
            inputs.push_back(new SinkInput(&device, "in"));
            out.connect(inputs.back());
        }
    }
    ~Fan()
    {
        // Links are cut before the release, so the output keeps no receiver that may be gone.
        out.disconnectAll();
        for (PPort* input : inputs)
            input->release();
    }
    PDevice device;
    PMultiOutput out;
    std::vector<PPort*> inputs;
};

void BM_SendThroughMultiOutput(benchmark::State& state)
{
    Fan fan(state.range(0));
    CmObject event;
    for (auto _ : state)
        benchmark::DoNotOptimize(fan.out.sendEvent(&event));
    // One send to 64 receivers counts as 64 items, so the rate is per receiver, as in the direct
    // loop.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SendThroughMultiOutput)->Arg(1)->Arg(8)->Arg(64);

void BM_DirectReceiveOverVector(benchmark::State& state)
{
    Fan fan(state.range(0));
    CmObject event;
    for (auto _ : state) {
        intptr_t answer = 0;
        for (PPort* input : fan.inputs)
            answer = input->receiveEvent(&event);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirectReceiveOverVector)->Arg(1)->Arg(8)->Arg(64);

// One connect and one disconnect per iteration while a second thread sends without pause.
void BM_ChurnWhileSending(benchmark::State& state)
{
    Fan fan(8);
    SinkInput extra(&fan.device, "extra");
    // Relaxed loads are enough: the flag only ends the sender's loop and hands over no data.
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        CmObject event;
        while (!stop.load(std::memory_order_relaxed))
            fan.out.sendEvent(&event);
    });
    for (auto _ : state) {
        // Eight inputs stay connected, so the sender always has receivers, and each pass ends with
        // the ninth removed again.
        fan.out.connect(&extra);
        fan.out.disconnect(&extra);
    }
    stop.store(true);
    // The thread holds fan by reference, so it must end before fan and extra are destroyed.
    sender.join();
}
// Wall time also covers waits that the main thread's CPU time would miss.
BENCHMARK(BM_ChurnWhileSending)->UseRealTime();

// The same churn with no sender, the baseline for what contention adds.
void BM_ChurnAlone(benchmark::State& state)
{
    Fan fan(8);
    SinkInput extra(&fan.device, "extra");
    for (auto _ : state) {
        fan.out.connect(&extra);
        fan.out.disconnect(&extra);
    }
}
BENCHMARK(BM_ChurnAlone);

} // namespace

BENCHMARK_MAIN();
