// The resampler of the offline output stage against a plain linear-interpolation loop (one
// position accumulator, no carry-over between blocks) over the same blocks: 48 kHz to
// 44.1 kHz (in place) and 44.1 kHz to 48 kHz (into scratch), stereo, blocks of 512.
// Then the stage at equal rates, a block of 512 stereo frames at unity gain into 16-bit
// and 24-bit split and interleaved targets and a 16-bit mono one, against a loop that copies
// the same two float channels into two others (the least a pass over the block can cost).
// Items are input frames.

#include <benchmark/benchmark.h>

#include <cstring>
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

// Each iteration starts from the same block: the stage may leave its integers in the channels.
void BM_Transfer(benchmark::State& state)
{
    std::vector<float> source(kBlock), l(kBlock), r(kBlock);
    fill(source);
    std::vector<uint8_t> a(size_t(kBlock) * 8), b(size_t(kBlock) * 4);
    TransferTarget t;
    t.bytesPerSample = int32_t(state.range(0));
    t.mono = state.range(1) == 0;
    t.interleaved = state.range(1) == 1;
    t.order = SampleByteOrder::Lsb;
    t.left = a.data();
    t.right = state.range(1) == 2 ? b.data() : nullptr;
    ResampleState rs;
    for (auto _ : state) {
        std::memcpy(l.data(), source.data(), sizeof(float) * kBlock);
        std::memcpy(r.data(), source.data(), sizeof(float) * kBlock);
        benchmark::DoNotOptimize(
            transferSamples(rs, 2147483648.0f, 2147483648.0f, 44100, 44100, l.data(), r.data(), t, nullptr, nullptr,
                            kBlock));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// The peer: the same start, then each channel copied word by word.
void BM_CopyChannels(benchmark::State& state)
{
    std::vector<float> source(kBlock), l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    fill(source);
    for (auto _ : state) {
        std::memcpy(l.data(), source.data(), sizeof(float) * kBlock);
        std::memcpy(r.data(), source.data(), sizeof(float) * kBlock);
        benchmark::ClobberMemory();
        for (int32_t i = 0; i < kBlock; ++i) {
            ol[size_t(i)] = l[size_t(i)];
            orr[size_t(i)] = r[size_t(i)];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Bytes a sample, then the layout: 0 mono, 1 interleaved, 2 split.
BENCHMARK(BM_Transfer)->Args({2, 2})->Args({2, 1})->Args({2, 0})->Args({3, 2})->Args({3, 1});
BENCHMARK(BM_CopyChannels);
BENCHMARK(BM_Resample)->Args({48000, 44100})->Args({44100, 48000});
BENCHMARK(BM_PlainLinear)->Args({48000, 44100})->Args({44100, 48000});

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
