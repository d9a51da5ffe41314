// One change announced to three dependents, a million times, with every allocation of
// the process counted: a notification must not allocate.

#include "foundation/messaging/FDependencies.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/CountedAllocations.h"

namespace {

// Each iteration sends a million notifications from one model to three listeners and compares the
// allocation counter before and after them, so registering the listeners is not counted.
class Listener : public lumetra::CmObject {
public:
    void update(lumetra::CmObject*, int32_t hint) override { sum += hint; }
    long sum = 0;
};

void BM_NotifyThreeDependents(benchmark::State& state)
{
    lumetra::FDependencies& table = lumetra::FDependencies::getTable();
    lumetra::CmObject model;
    Listener a, b, c;
    table.addDependent(&model, &a);
    table.addDependent(&model, &b);
    table.addDependent(&model, &c);
    long allocated = 0;
    for (auto _ : state) {
        const long before = allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < 1000000; ++i)
            table.notify(&model, 1);
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    // Reading the sums keeps the listeners' additions from being optimised away.
    benchmark::DoNotOptimize(a.sum + b.sum + c.sum);
    // The table is reached through a static accessor and is not local, while the model and
    // listeners are, so their entries must be gone before this function returns.
    table.removeDependent(&model, nullptr);
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.counters["allocations"] = double(allocated);
    if (allocated != 0)
        state.SkipWithError("a notification allocated");
}
BENCHMARK(BM_NotifyThreeDependents)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
