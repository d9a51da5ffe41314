// The bar grid's cache: lookups that go forward through a 500-bar score (most land in the
// beat found last) against cold lookups of the same ticks (the grid reset before each, so
// every one finds its bar and builds its groups). The ratio cold / ascending is in the
// counters of one run; a hit allocates nothing.
#include "bench/CountedAllocations.h"
#include "score/model/Score.h"
#include "score/model/ScoreRegistration.h"
#include "score/model/tests/ScoreTestSupport.h"
#include "score/settings/ScMeasureGrid.h"

#include "bench/BenchSeconds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kBars = 500;
constexpr int32_t kStep = 60; // eight lookups to the quarter, as the builder asks per event

// 4/4, 6/8, 7/8 and 17/8 in turn, so that bars differ.
struct GridScore {
    GridScore()
    {
        int32_t at = 0;
        const int16_t meters[4][2] = {{4, 4}, {6, 8}, {7, 8}, {17, 8}};
        for (int32_t bar = 0; bar < kBars; ++bar) {
            const int16_t* m = meters[bar % 4];
            changes.push_back({at, m[0], m[1]});
            at += scoreBarLength(m[0], m[1]);
        }
        end = at;
        signatures = std::make_unique<test::FakeSignatures>(changes);
        score->barMap.init(score);
        ScTimeMapSource source;
        source.signatures = signatures.get();
        source.endTick = end;
        score->barMap.rebuild(source);
        score->rangeEnd = end;
    }
    ~GridScore() { score->release(); }
    std::vector<test::FakeSignatures::Change> changes;
    std::unique_ptr<test::FakeSignatures> signatures;
    Score* score = new Score(nullptr, nullptr);
    int32_t end = 0;
};

using lumetra::bench::secondsOf;

void BM_GridAscendingAgainstCold(benchmark::State& state)
{
    GridScore s;
    ScMeasureGrid& grid = ScMeasureGrid::instance();
    int64_t sum = 0;
    double ascending = 0.0, cold = 0.0;
    long hitAllocations = 0;
    for (auto _ : state) {
        grid.reset();
        const long before = allocations.load();
        ascending += secondsOf([&] {
            for (int32_t t = 0; t < s.end; t += kStep)
                sum += s.score->barGrid(t, true).beatStart;
        });
        hitAllocations += allocations.load() - before;
        cold += secondsOf([&] {
            for (int32_t t = 0; t < s.end; t += kStep) {
                grid.reset();
                sum += s.score->barGrid(t, true).beatStart;
            }
        });
        benchmark::DoNotOptimize(sum);
    }
    if (hitAllocations != 0)
        state.SkipWithError("a lookup allocated");
    const double lookups = double(state.iterations()) * (s.end / kStep);
    state.counters["ascending_ns"] = ascending / lookups * 1e9;
    state.counters["cold_ns"] = cold / lookups * 1e9;
    state.counters["cold_over_ascending"] = ascending > 0 ? cold / ascending : 0.0;
}
BENCHMARK(BM_GridAscendingAgainstCold)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    lumetra::registerScore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
