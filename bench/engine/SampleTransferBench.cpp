// The resampler of the offline output stage against a plain linear-interpolation loop (one
// position accumulator, no carry-over between blocks) over the same blocks: 48 kHz to
// 44.1 kHz (in place) and 44.1 kHz to 48 kHz (into scratch), stereo, blocks of 512.
// Items are input frames.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/output/SampleTransfer.h"

namespace lumetra {
namespace {

constexpr int32_t kBlock = 512;

void fill(std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(i % 97) * 0.01f - 0.5f;
}

void BM_Resample(benchmark::State& state)
{
    const double from = double(state.range(0)), to = double(state.range(1));
    std::vector<float> l(kBlock), r(kBlock), ol(kBlock * 2), orr(kBlock * 2);
    ResampleState rs;
    for (auto _ : state) {
        fill(l);
        fill(r);
        const bool inPlace = to <= from;
        benchmark::DoNotOptimize(resample(rs, l.data(), r.data(), inPlace ? l.data() : ol.data(),
                                          inPlace ? r.data() : orr.data(), from, to, kBlock));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// The peer: x walks the block in steps, each output interpolating its two neighbours.
void BM_PlainLinear(benchmark::State& state)
{
    const double step = double(state.range(0)) / double(state.range(1));
    std::vector<float> l(kBlock), r(kBlock), ol(kBlock * 2), orr(kBlock * 2);
    for (auto _ : state) {
        fill(l);
        fill(r);
        int32_t n = 0;
        for (double x = 0; x < kBlock - 1; x += step, ++n) {
            const int32_t i = int32_t(x);
            const float f = float(x - i);
            ol[size_t(n)] = l[size_t(i)] + f * (l[size_t(i) + 1] - l[size_t(i)]);
            orr[size_t(n)] = r[size_t(i)] + f * (r[size_t(i) + 1] - r[size_t(i)]);
        }
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK(BM_Resample)->Args({48000, 44100})->Args({44100, 48000});
BENCHMARK(BM_PlainLinear)->Args({48000, 44100})->Args({44100, 48000});

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
