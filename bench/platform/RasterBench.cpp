// Raster core speed aims: a full-screen PaintRect under 2 ms, a full-screen 32-bit
// CopyBits within 3x of memcpy, 10 000 DrawString calls under 50 ms.

#include "platform/raster/CopyBits.h"
#include "platform/raster/Port.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace lumetra::raster;

constexpr int kWidth = 1280, kHeight = 800;

void PaintRectFullScreen(benchmark::State& state) {
    PixelMap map(kWidth, kHeight, 32);
    Port port(map);
    port.setForeColor(Rgb::fromPacked(0x336699));
    for (auto _ : state) {
        port.paintRect(rect(0, 0, kWidth, kHeight));
        benchmark::DoNotOptimize(map.base());
    }
}
BENCHMARK(PaintRectFullScreen)->Unit(benchmark::kMillisecond);

void CopyBitsFullScreen(benchmark::State& state) {
    PixelMap src(kWidth, kHeight, 32), dst(kWidth, kHeight, 32);
    Port port(dst);
    for (auto _ : state) {
        copyBits(src, port, src.bounds(), dst.bounds(), CopyMode::SrcCopy);
        benchmark::DoNotOptimize(dst.base());
    }
}
BENCHMARK(CopyBitsFullScreen)->Unit(benchmark::kMillisecond);

void MemcpyFullScreen(benchmark::State& state) {
    PixelMap src(kWidth, kHeight, 32), dst(kWidth, kHeight, 32);
    for (auto _ : state) {
        std::memcpy(dst.base(), src.base(), size_t(src.rowBytes()) * kHeight);
        benchmark::DoNotOptimize(dst.base());
    }
}
BENCHMARK(MemcpyFullScreen)->Unit(benchmark::kMillisecond);

void DrawString10000(benchmark::State& state) {
    swapTextFlags(kTextFlagAntialias);
    PixelMap map(kWidth, kHeight, 32);
    Port port(map);
    port.setTextFont(fontNumber("Lucida Grand"));
    port.setTextSize(12);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            port.moveTo(10 + (i % 64) * 16, 20 + (i / 64) % 48 * 16);
            port.drawString("Track 12: Bass");
        }
        benchmark::DoNotOptimize(map.base());
    }
}
BENCHMARK(DrawString10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
