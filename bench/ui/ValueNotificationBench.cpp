// The cost of a program-side value change with ten controls showing the value, when the
// changes between two passes of the run loop coalesce into one delivery per dependent,
// against a plain virtual call.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/messaging/FDependencies.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UValue.h"

namespace {

using namespace lumetra;

constexpr int kCalls = 100000;
constexpr int kDependents = 10;

struct Dependent : CmObject {
    int deliveries = 0;
    void update(CmObject*, int32_t) override { ++deliveries; }
};

void BM_SetValueCoalesced(benchmark::State& state)
{
    registerControls();
    UIntValue value(0, kCalls);
    Dependent dependents[kDependents];
    for (Dependent& d : dependents)
        value.addDependent(&d);
    FDependencies& table = FDependencies::getTable();
    for (auto _ : state) {
        for (int i = 1; i <= kCalls; ++i)
            value.setValue(i & 1 ? i : -i); // every call changes the value
        table.flushDeferred(nullptr);
    }
    for (Dependent& d : dependents) {
        if (d.deliveries != int(state.iterations())) // one delivery per pass, or the figure is void
            std::abort();
        value.removeDependent(&d);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_SetValueCoalesced)->Unit(benchmark::kMillisecond);

struct Base {
    virtual ~Base() = default;
    virtual void set(int32_t value) = 0;
};
struct Plain : Base {
    int32_t value = 0;
    void set(int32_t v) override { value = v; }
};

void BM_PlainVirtualCall(benchmark::State& state)
{
    Plain plain;
    Base* target = &plain;
    for (auto _ : state) {
        for (int i = 1; i <= kCalls; ++i) {
            benchmark::DoNotOptimize(target);
            target->set(i);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PlainVirtualCall)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
