// The time scale's two hot paths. timeToPixel against a bare multiply-add over the same
// seconds (its peer does the scale's rounding without the time objects and the domain
// conversion). The grid of a 2000-pixel area against the same lines, in the same colours,
// drawn straight to the same offscreen (its peer knows the columns beforehand, so it
// times only the drawing the grid adds nothing to).
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/TimeViewRegistration.h"
#include "transport/TGTransport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace lumetra;

void registerOnce()
{
    static const bool done = (registerTimeView(), true);
    (void)done;
}

constexpr int32_t kTimes = 4096;
constexpr int32_t kWidth = 2000, kHeight = 64;

PTimeScale* makeScale(double resolution)
{
    auto* scale = new PTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    scale->setResolution(resolution);
    return scale;
}

std::vector<double> someSeconds()
{
    std::vector<double> seconds(kTimes);
    for (int32_t i = 0; i < kTimes; ++i)
        seconds[i] = 0.37 * i + 0.013 * (i % 7);
    return seconds;
}

void BM_TimeToPixel(benchmark::State& state)
{
    registerOnce();
    PTimeScale* scale = makeScale(0.01);
    std::vector<TTime> times;
    for (double s : someSeconds())
        times.emplace_back(gSecondsDomain, s);
    for (auto _ : state)
        for (const TTime& t : times) {
            int32_t x = 0;
            scale->timeToPixel(t, x);
            benchmark::DoNotOptimize(x);
        }
    state.SetItemsProcessed(state.iterations() * kTimes);
    scale->release();
}
BENCHMARK(BM_TimeToPixel);

void BM_TimeToPixelPeerMultiplyAdd(benchmark::State& state)
{
    const std::vector<double> seconds = someSeconds();
    const double start = 0.0, resolution = 0.01;
    benchmark::DoNotOptimize(resolution);
    for (auto _ : state)
        for (double u : seconds) {
            const int32_t x = int32_t(std::floor((u - start) / resolution + 0.5));
            benchmark::DoNotOptimize(x);
        }
    state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_TimeToPixelPeerMultiplyAdd);

struct Canvas {
    Canvas() : bitmap(new UBitmap(UPoint(kWidth, kHeight))), device(new UOffscreen(bitmap)) {}
    ~Canvas()
    {
        device->release();
        bitmap->release();
    }
    UBitmap* bitmap;
    UOffscreen* device;
};

// 0.01 s a pixel: a tick every 0.2 s (20 px), 100 of them over the area.
void BM_GridDraw2000(benchmark::State& state)
{
    registerOnce();
    PTimeScale* scale = makeScale(0.01);
    Canvas canvas;
    const URect area(0, 0, kWidth, kHeight);
    for (auto _ : state)
        scale->drawGrid(*canvas.device, area, 1);
    state.SetItemsProcessed(state.iterations() * kWidth);
    scale->release();
}
BENCHMARK(BM_GridDraw2000);

void BM_GridDraw2000PeerStraightLines(benchmark::State& state)
{
    registerOnce();
    PTimeScale* scale = makeScale(0.01);
    // The columns and levels the grid draws, found once outside the timing.
    std::vector<std::pair<int32_t, int32_t>> ticks;
    for (int32_t i = 0;; ++i) {
        int32_t x = 0, level = 0;
        scale->getGridPoint(i, x, level);
        if (x >= kWidth)
            break;
        ticks.emplace_back(x, level);
    }
    scale->release();
    Canvas canvas;
    for (auto _ : state) {
        int32_t pen = -1;
        for (const auto& [x, level] : ticks) {
            if (level != pen) {
                canvas.device->setPenColor(PTimeScale::getLevelColor(level));
                pen = level;
            }
            canvas.device->moveTo(UPoint(x, 0));
            canvas.device->lineTo(UPoint(x, kHeight - 1));
        }
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_GridDraw2000PeerStraightLines);

} // namespace

BENCHMARK_MAIN();
