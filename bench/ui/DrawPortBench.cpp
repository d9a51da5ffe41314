// The draw devices against the raster core they draw with.
// - 10,000 fillRect calls with one brush on a physical device: each setting reaches the
//   platform port once (counted), and the time per call.
// - 100,000 small rects through a view's draw port on its window's screen device, against
//   the same rects painted straight onto the raster port of the same pixels.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/raster/Graphics.h"
#include "platform/raster/Port.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int kSameBrushCalls = 10'000;
constexpr int kSmallRects = 100'000;

class Counter : public UPortStateObserver {
public:
    std::array<int64_t, 9> counts{};
    void pushed(UPortAttribute a) override { ++counts[size_t(a)]; }
};

void BM_SameBrushFillRect(benchmark::State& state)
{
    registerWindows();
    auto* bitmap = new UBitmap(UPoint(256, 256));
    auto* device = new UOffscreen(bitmap);
    Counter counter;
    device->getStateCache()->observer = &counter;
    device->setBrush(UBrush(UColor::kBlue));
    for (auto _ : state) {
        device->clearStateCache();
        counter.counts = {};
        for (int i = 0; i < kSameBrushCalls; ++i)
            device->fillRect(URect(i & 127, (i >> 7) & 127, (i & 127) + 8, ((i >> 7) & 127) + 8));
        benchmark::ClobberMemory();
    }
    // Per run of 10,000 calls: every colour, mode and pattern once (the bitmap pattern
    // is looked at on every fill, by design).
    state.counters["foreColorPushes"] = double(counter.counts[size_t(UPortAttribute::ForeColor)]);
    state.counters["backColorPushes"] = double(counter.counts[size_t(UPortAttribute::BackColor)]);
    state.counters["penModePushes"] = double(counter.counts[size_t(UPortAttribute::PenMode)]);
    state.counters["penPatternPushes"] = double(counter.counts[size_t(UPortAttribute::PenPattern)]);
    state.counters["backPatternPushes"] = double(counter.counts[size_t(UPortAttribute::BackPattern)]);
    state.counters["clipPushes"] = double(counter.counts[size_t(UPortAttribute::Clip)]);
    state.SetItemsProcessed(state.iterations() * kSameBrushCalls);
    device->release();
    bitmap->release();
}
BENCHMARK(BM_SameBrushFillRect)->Unit(benchmark::kMicrosecond);

class BenchWindow : public UWindow {
public:
    BenchWindow() : UWindow(URect(0, 0, 640, 480), "bench"), world(640, 480, 32) { setPort(&world.port()); }
    bool isShown() const override { return true; }
    bool isInWindow() const override { return true; }
    raster::GWorld world;
};

URect smallRect(int i) { return URect((i * 7) & 511, (i * 13) & 383, ((i * 7) & 511) + 6, ((i * 13) & 383) + 5); }

void BM_DrawPortSmallRects(benchmark::State& state)
{
    registerWindows();
    BenchWindow window;
    auto* view = new UView(URect(20, 20, 620, 460), "view");
    window.addChild(view);
    for (auto _ : state) {
        UDrawPort port(view);
        for (int i = 0; i < kSmallRects; ++i) {
            port.setBrushColor(i & 1 ? UColor::kBlue : UColor::kRed);
            port.fillRect(smallRect(i));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSmallRects);
}
BENCHMARK(BM_DrawPortSmallRects)->Unit(benchmark::kMillisecond);

void BM_RasterPortSmallRects(benchmark::State& state)
{
    BenchWindow window;
    raster::Port& port = window.world.port();
    const raster::Rgb colours[2] = {raster::Rgb::fromPacked(UColor::getNamedRGB(UColor::kRed)),
                                    raster::Rgb::fromPacked(UColor::getNamedRGB(UColor::kBlue))};
    for (auto _ : state) {
        port.setClip(raster::rect(20, 20, 620, 460));
        for (int i = 0; i < kSmallRects; ++i) {
            const URect r = smallRect(i);
            port.setForeColor(colours[i & 1]);
            port.setBackColor(colours[i & 1]);
            port.paintRect(raster::rect(r.left + 20, r.top + 20, r.right + 20, r.bottom + 20));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSmallRects);
}
BENCHMARK(BM_RasterPortSmallRects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
