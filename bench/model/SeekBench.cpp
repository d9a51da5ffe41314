// seekTime in a list node of 100,000 events, with the position index against the same
// search without it (a node made not to keep one). Each seek starts from the first event,
// as a player's chase after a locate does.
#include "model/MListNode.h"
#include "model/ModelRegistration.h"
#include "model/tests/TestEvents.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace lumetra;

MListNode* makeNode(bool keepIndex)
{
    static const bool registered = (registerModel(), test::registerTestEvents(), true);
    (void)registered;
    auto* node = new MListNode("bench", keepIndex);
    for (int i = 0; i < 100000; ++i)
        node->addEvent(new test::TestEvent(i * 0.01, 0.01));
    return node;
}

void seek(benchmark::State& state, bool keepIndex)
{
    MListNode* node = makeNode(keepIndex);
    MAccessor* a = node->createAccessor(MAccessor::kRead);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> time(0.0, 1000.0);
    for (auto _ : state) {
        a->first();
        a->seekTime(time(random));
        benchmark::DoNotOptimize(a->current());
    }
    a->release();
    node->release();
}

void BM_SeekWithIndex(benchmark::State& state) { seek(state, true); }
void BM_SeekWithoutIndex(benchmark::State& state) { seek(state, false); }

BENCHMARK(BM_SeekWithIndex);
BENCHMARK(BM_SeekWithoutIndex);

} // namespace

BENCHMARK_MAIN();
