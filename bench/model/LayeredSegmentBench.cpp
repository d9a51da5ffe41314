// The layered segment reader over 100,000 seeded segments (about twenty deep at any time)
// against the plainest answer to the same question: the grid walk that paints every
// 1/256 s cell with the best segment covering it. The ratio of the two times is the
// figure, and the reader's time per output segment. The nested case puts every short
// segment inside one long, lower one, so that each hands a remainder on to the next.
#include "model/playback/PlaybackRegistration.h"
#include "model/playback/tests/LayeredSegmentOracle.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

constexpr int32_t kSegments = 100000;

const std::vector<test::Layer>& spread()
{
    static const std::vector<test::Layer> layers = test::seededLayers(7, kSegments, 4, uint32_t(kSegments) * 8);
    return layers;
}

const std::vector<test::Layer>& nested()
{
    static const std::vector<test::Layer> layers = [] {
        std::vector<test::Layer> made{{0.0, kSegments * 4 * test::kStep, 0.0, 0, 0}};
        for (int32_t i = 0; i < kSegments - 1; ++i)
            made.push_back({(1 + 4 * i) * test::kStep, 2 * test::kStep, 0.0, 1, 100 * (i + 1)});
        return made;
    }();
    return layers;
}

void readAll(benchmark::State& state, const std::vector<test::Layer>& layers)
{
    static const bool registered = (registerPlayback(), true);
    (void)registered;
    size_t out = 0;
    for (auto _ : state) {
        test::LayerSource source(layers);
        test::LayerReader reader(&source);
        out = 0;
        while (PEvent* segment = reader.next()) {
            ++out;
            segment->release();
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["segments out"] = double(out);
    state.counters["per segment out"] =
        benchmark::Counter(double(out), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void gridWalk(benchmark::State& state, const std::vector<test::Layer>& layers)
{
    for (auto _ : state) {
        std::vector<int32_t> cells = test::paintGrid(layers);
        benchmark::DoNotOptimize(cells.data());
    }
}

void BM_Reader(benchmark::State& state) { readAll(state, spread()); }
void BM_GridWalk(benchmark::State& state) { gridWalk(state, spread()); }
void BM_ReaderNested(benchmark::State& state) { readAll(state, nested()); }
void BM_GridWalkNested(benchmark::State& state) { gridWalk(state, nested()); }

} // namespace

BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridWalkNested)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
