// One change announced to three dependents, a million times, with every allocation of
// the process counted: a notification must not allocate.

#include "foundation/messaging/FDependencies.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// The replaced new takes its blocks from malloc, so free is the matching release; GCC
// cannot see through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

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
    benchmark::DoNotOptimize(a.sum + b.sum + c.sum);
    table.removeDependent(&model, nullptr);
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.counters["allocations"] = double(allocated);
    if (allocated != 0)
        state.SkipWithError("a notification allocated");
}
BENCHMARK(BM_NotifyThreeDependents)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
