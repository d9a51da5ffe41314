// Grid quantize against a closed-form floor/round loop over the same positions, and the
// band response curve against a std::complex evaluation of the same coefficients.
#include "midi/numeric/FilterResponse.h"
#include "midi/setup/MMidiQuantize.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using namespace lumetra;

// 1,048,576 positions. Both quantize benchmarks walk the full set in each iteration and report
// items per second from this count, so their rates compare directly.
constexpr int kPositions = 1 << 20;

// The seed is fixed, so both quantize benchmarks get the same positions on each run. Values span
// 64 bars of 1920, from 0.25 to 122879.25. The quarter keeps each position off the grid lines and
// off the midpoints between them, so no result hangs on how a tie is rounded.
std::vector<double> positions()
{
    std::vector<double> out(kPositions);
    uint32_t seed = 12345;
    for (double& p : out) {
        seed = seed * 1664525u + 1013904223u;
        p = double(seed % (1920u * 64u)) + 0.25;
    }
    return out;
}

void gridQuantize(benchmark::State& state)
{
    const std::vector<double> in = positions();
    const MGridQuantize q(4, MGridQuantize::kStraight);
    const MFixedBarProvider bars(1920.0);
    for (auto _ : state) {
        double sum = 0;
        for (double p : in)
            sum += q.quantize(p, bars, MMidiQuantize::kNearest);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
}
BENCHMARK(gridQuantize);

// The floor: bar by division, grid point by rounding, no bar end and no modes.
void closedFormQuantize(benchmark::State& state)
{
    const std::vector<double> in = positions();
    const double g = 120.0, bar = 1920.0;
    for (auto _ : state) {
        double sum = 0;
        for (double p : in) {
            // For p = 2000.25 the bar starts at 1920, the remaining 80.25 is 0.67 of a grid step
            // and rounds to 1, and the result is 2040.
            const double start = std::floor(p / bar) * bar;
            sum += start + std::round((p - start) / g) * g;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
}
BENCHMARK(closedFormQuantize);

// Both curve benchmarks build their filter here, so they evaluate the same coefficients.
FilterResponse peak()
{
    FilterResponse filter(2, 2);
    filter.sampleRate = 44100.0;
    filter.configure(FilterResponse::kPeak, 1000.0f, 2.0f, 0.1f);
    return filter;
}

void responseCurve(benchmark::State& state)
{
    const FilterResponse filter = peak();
    std::vector<Complex> out(512);
    for (auto _ : state) {
        double minimum = 0, maximum = 0;
        filter.computeCurve(out.data(), 0.0, 0.5, 512, minimum, maximum);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(maximum);
    }
}
BENCHMARK(responseCurve);

void stdComplexCurve(benchmark::State& state)
{
    const FilterResponse filter = peak();
    const std::vector<double>& b = filter.numerator();
    const std::vector<double>& a = filter.denominator();
    std::vector<std::complex<double>> out(512);
    for (auto _ : state) {
        double minimum = 1e300, maximum = -1e300;
        for (int i = 0; i < 512; ++i) {
            // Dividing by 511 puts the last of the 512 points exactly on half the sample rate: i =
            // 0 gives angle 0 and i = 511 gives pi.
            const std::complex<double> z = std::polar(1.0, 2.0 * std::numbers::pi * 0.5 * i / 511.0);
            std::complex<double> n = 0, d = 0;
            // Horner's scheme from the highest coefficient down. The test comes before the
            // decrement, so the unsigned index stops after 0 without wrapping.
            for (size_t k = b.size(); k-- > 0;)
                n = n * z + b[k];
            // The denominator coefficients are subtracted, so d is minus their polynomial in z.
            // Adding them as in the numerator would flip the sign of the response.
            for (size_t k = a.size(); k-- > 0;)
                d = d * z - a[k];
            out[size_t(i)] = n / d;
            const double m = std::abs(out[size_t(i)]);
            minimum = std::min(minimum, m);
            maximum = std::max(maximum, m);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(maximum);
    }
}
BENCHMARK(stdComplexCurve);

} // namespace

BENCHMARK_MAIN();
