// The colour set editor's hue wheel painted without a skin bitmap: a 256 x 256 wheel drawn
// whole by URoundSelector::draw into a window of the same depth, one setHLS and one
// one-pixel fill per pixel inside the circle, then the crosshair. The peer runs the same
// loop (the same angle and distance arithmetic and setHLS per pixel) and stores each
// colour straight into a bare 32-bit pixel map of the same size, so the ratio is what the
// port, the brush and the device add per pixel.

#include <benchmark/benchmark.h>

#include "platform/raster/Graphics.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/URoundSelector.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"

namespace {

using namespace lumetra;

constexpr int kSize = 256;

class BenchWindow : public UWindow {
public:
    BenchWindow() : UWindow(URect(0, 0, kSize, kSize), "wheel"), world(kSize, kSize, 32) { setPort(&world.port()); }
    bool isShown() const override { return true; }
    bool isInWindow() const override { return true; }
    bool isUpdateDeferred() const override { return false; }
    raster::GWorld world;
};

void BM_WheelPaint(benchmark::State& state)
{
    registerControls();
    BenchWindow window;
    auto* wheel = new URoundSelector(URect(0, 0, kSize, kSize), nullptr);
    window.addChild(wheel);
    const URect all(0, 0, kSize - 1, kSize - 1);
    for (auto _ : state) {
        wheel->draw(all);
        benchmark::DoNotOptimize(window.world.pixelMap().row(kSize / 2));
    }
    // The wheel really reached the pixels: straight up, inside the circle, hue 0.
    int32_t hue = 0, sat = 0;
    wheel->hueSatAt(UPoint(kSize / 2, 10), hue, sat);
    UColor expected;
    expected.setHLS(hue, URoundSelector::kWheelLightness, sat);
    if ((window.world.pixelMap().value(kSize / 2, 10) & 0xFFFFFF) != expected.getRGB())
        state.SkipWithError("the wheel was not painted");
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_WheelPaint)->Unit(benchmark::kMillisecond);

void BM_WheelIntoPixelMap(benchmark::State& state)
{
    raster::PixelMap map(kSize, kSize, 32);
    const int32_t cx = kSize / 2, cy = kSize / 2;
    const double radius = kSize * 0.5;
    for (auto _ : state) {
        UColor color;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                double angle = 0.0, distance = 0.0;
                URoundSelector::polar(cx - x, cy - y, angle, distance);
                if (distance > radius)
                    continue;
                color.setHLS(int32_t(angle / URoundSelector::kFull * 255.0), URoundSelector::kWheelLightness,
                             int32_t(distance / radius * 255.0));
                map.setValue(x, y, 0xFF000000u | color.getRGB());
            }
        benchmark::DoNotOptimize(map.row(kSize / 2));
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_WheelIntoPixelMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
