// FBlockPool against the general heap, for the record sizes the players use.

#include "foundation/object/FBlockPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kBlockSize = 72;
constexpr int32_t kKept = 2000;

// One block made and dropped at a time.
void BM_BlockPoolAllocateFree(benchmark::State& state)
{
    static lumetra::FBlockPool pool(kKept, kBlockSize);
    for (auto _ : state) {
        void* block = pool.allocate();
        benchmark::DoNotOptimize(block);
        pool.free(block);
    }
}
BENCHMARK(BM_BlockPoolAllocateFree)->Threads(1)->Threads(4);

void BM_MallocFree(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = std::malloc(kBlockSize);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFree)->Threads(1)->Threads(4);

// A burst: n records made, then all dropped (events of one block of playback).
void BM_BlockPoolBurst(benchmark::State& state)
{
    static lumetra::FBlockPool pool(kKept, kBlockSize);
    std::vector<void*> blocks(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (void*& block : blocks)
            block = pool.allocate();
        benchmark::ClobberMemory();
        for (void* block : blocks)
            pool.free(block);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlockPoolBurst)->Arg(64)->Arg(1024)->Threads(1)->Threads(4);

void BM_MallocBurst(benchmark::State& state)
{
    std::vector<void*> blocks(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (void*& block : blocks)
            block = std::malloc(kBlockSize);
        benchmark::ClobberMemory();
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MallocBurst)->Arg(64)->Arg(1024)->Threads(1)->Threads(4);

} // namespace

BENCHMARK_MAIN();
