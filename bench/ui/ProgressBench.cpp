// 100,000 progress changes 1 ms apart on the virtual clock, through a shown progress
// dialog (each change keeps the interface alive: a full run-loop step at most every 250 ms,
// a light update pass at most every 30 ms), against the peer: the same number of plain
// UValue::setValue calls on an integer value of the same range, with the same clock moves.
// The counters "full_steps" and "light_steps" say what one round of the dialog did.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "bench/ui/BenchFolders.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UProgressDialog.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int kCalls = 100000;

// One millisecond later: the 60 Hz clock moves to the tick that holds it (never back).
class MillisecondClock {
public:
    explicit MillisecondClock(ui::VirtualTickClock& clock) : clock_(clock), startTicks_(clock.ticks()) {}
    void step()
    {
        ++ms_;
        const uint32_t ticks = startTicks_ + uint32_t(ms_ * 60 / 1000);
        if (clock_.ticks() < ticks)
            clock_.set(ticks);
    }

private:
    ui::VirtualTickClock& clock_;
    uint32_t startTicks_;
    int64_t ms_ = 0;
};

int32_t progressAt(int call) { return (call / 1000) % 100 + 1; }

void BM_ProgressDialogSetProgress(benchmark::State& state)
{
    registerControls();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    auto* dialog = new UProgressDialog("Bouncing", nullptr, UProgressDialog::kTimeEstimate);
    dialog->show();
    uint64_t full = 0, light = 0;
    for (auto _ : state) {
        uint64_t fullBefore = 0, lightBefore = 0;
        UProgressDialog::getStepCounts(fullBefore, lightBefore);
        MillisecondClock clock(host.backend().virtualClock());
        for (int i = 0; i < kCalls; ++i) {
            clock.step();
            dialog->setProgress(progressAt(i));
        }
        uint64_t fullAfter = 0, lightAfter = 0;
        UProgressDialog::getStepCounts(fullAfter, lightAfter);
        full += fullAfter - fullBefore;
        light += lightAfter - lightBefore;
    }
    // A round that kept nothing alive measured nothing.
    if (full == 0 || light == 0)
        std::abort();
    state.counters["full_steps"] = benchmark::Counter(double(full), benchmark::Counter::kAvgIterations);
    state.counters["light_steps"] = benchmark::Counter(double(light), benchmark::Counter::kAvgIterations);
    // Closing runs the close sequence, which releases the dialog.
    dialog->close();
}
BENCHMARK(BM_ProgressDialogSetProgress)->Unit(benchmark::kMillisecond);

void BM_PlainValueSetValue(benchmark::State& state)
{
    registerControls();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    auto* value = new UIntValue(0, 100);
    for (auto _ : state) {
        MillisecondClock clock(host.backend().virtualClock());
        for (int i = 0; i < kCalls; ++i) {
            clock.step();
            value->setValue(progressAt(i));
        }
        benchmark::DoNotOptimize(value->getValue());
    }
    value->release();
}
BENCHMARK(BM_PlainValueSetValue)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
