// Sweeping a curve the way a fade render does: 10^7 getValueAt calls at ascending x over
// the whole curve, for linear and spline curves of 10 and 1,000 points, against a plain
// binary-search linear interpolation over a std::vector in the same run. The segment hint
// keeps the curves' cost per call flat across point counts, where the search grows with
// log n. Compare the items-per-second figures of one run.

#include "audio/fades/FadesRegistration.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra {
namespace {

constexpr int64_t kCalls = 10'000'000;

std::vector<MPoint> pointsFor(int64_t count)
{
    std::vector<MPoint> points;
    for (int64_t i = 0; i < count; ++i) {
        const double x = double(i) / double(count - 1);
        points.push_back(MPoint(x, 0.5 + 0.5 * std::sin(7.0 * x)));
    }
    return points;
}

template <class Kind>
void BM_CurveSweep(benchmark::State& state)
{
    registerFades();
    auto* curve = new Kind();
    for (const MPoint& p : pointsFor(state.range(0)))
        curve->addPoint(p);
    curve->pointsChanged();
    const double step = 1.0 / double(kCalls);
    for (auto _ : state) {
        double sum = 0.0;
        for (int64_t i = 0; i < kCalls; ++i)
            sum += curve->getValueAt(double(i) * step);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    curve->release();
}

// The peer: the segment found by binary search for every call.
void BM_VectorBinarySearchSweep(benchmark::State& state)
{
    std::vector<double> xs, ys;
    for (const MPoint& p : pointsFor(state.range(0))) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    const double step = 1.0 / double(kCalls);
    for (auto _ : state) {
        double sum = 0.0;
        for (int64_t i = 0; i < kCalls; ++i) {
            const double x = double(i) * step;
            auto upper = std::upper_bound(xs.begin() + 1, xs.end() - 1, x);
            const size_t k = size_t(upper - xs.begin()) - 1;
            const double t = (x - xs[k]) / (xs[k + 1] - xs[k]);
            sum += ys[k] + t * (ys[k + 1] - ys[k]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_VectorBinarySearchSweep)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveSweep<MLinearInterpolator>)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveSweep<MSpline>)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
