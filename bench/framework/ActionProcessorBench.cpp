// Adds to an action processor that keeps the last 100 actions: once the history is full,
// every add drops the oldest, and the time per add must not grow with the number of adds.
#include "framework/FrameworkRegistration.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

void registerOnce()
{
    static const bool done = (registerFramework(), true);
    (void)done;
}

void BM_AddWithMaxUndo100(benchmark::State& state)
{
    registerOnce();
    GActionProcessorBase::setMaxUndo(100);
    const int64_t adds = state.range(0);
    for (auto _ : state) {
        auto* processor = new GActionProcessor;
        for (int64_t i = 0; i < adds; ++i) {
            auto* action = new GAction("Edit", "Step");
            action->setReversible(true);
            processor->add(action);
            action->release();
        }
        benchmark::DoNotOptimize(processor->getUndoAction());
        processor->release();
    }
    state.SetItemsProcessed(state.iterations() * adds);
    GActionProcessorBase::setMaxUndo(-1);
}
BENCHMARK(BM_AddWithMaxUndo100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
