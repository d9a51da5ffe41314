// FBlockPool against the general heap, for the record sizes the players use, at 1, 2, 4
// and 8 threads. Every run has a pool of its own, shared by that run's threads.

#include "foundation/object/FBlockPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBlockSize = 72;
constexpr int32_t kKept = 2000;

std::unique_ptr<lumetra::FBlockPool> gPool;

// Thread 0 makes the run's pool before the threads start and drops it after they all
// stop; the loop's start and end wait for every thread.
void makePool(benchmark::State& state)
{
    if (state.thread_index() == 0)
        gPool = std::make_unique<lumetra::FBlockPool>(kKept, kBlockSize);
}

void dropPool(benchmark::State& state)
{
    if (state.thread_index() != 0)
        return;
    // A run that kept nothing measured the heap, not the pool.
    int32_t kept = gPool->getFreeCount();
    if (kept <= 0 || kept > kKept)
        state.SkipWithError("the pool kept no blocks, or more than its maximum");
    gPool.reset();
}

// One block made and dropped at a time.
void BM_BlockPoolAllocateFree(benchmark::State& state)
{
    makePool(state);
    for (auto _ : state) {
        void* block = gPool->allocate();
        benchmark::DoNotOptimize(block);
        gPool->free(block);
    }
    dropPool(state);
}
BENCHMARK(BM_BlockPoolAllocateFree)->ThreadRange(1, 8);

void BM_MallocFree(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = std::malloc(kBlockSize);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFree)->ThreadRange(1, 8);

// A burst: n records made, then all dropped (events of one block of playback). The
// "in_flight" counter is the blocks all threads hold at once; where it passes the pool's
// maximum of 2,000 the blocks beyond it go back to the heap and come from it again.
void BM_BlockPoolBurst(benchmark::State& state)
{
    makePool(state);
    std::vector<void*> blocks(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (void*& block : blocks)
            block = gPool->allocate();
        benchmark::ClobberMemory();
        for (void* block : blocks)
            gPool->free(block);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["in_flight"] = benchmark::Counter(double(state.range(0) * state.threads()),
                                                     benchmark::Counter::kAvgThreads);
    dropPool(state);
}
BENCHMARK(BM_BlockPoolBurst)->Arg(64)->Arg(1024)->ThreadRange(1, 8);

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
    state.counters["in_flight"] = benchmark::Counter(double(state.range(0) * state.threads()),
                                                     benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_MallocBurst)->Arg(64)->Arg(1024)->ThreadRange(1, 8);

} // namespace

BENCHMARK_MAIN();
