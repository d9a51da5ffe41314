// Bitmap meters as a mixer shows them: 64 vertical meters with peak marks, their levels
// changing at 30 Hz for 10 s of virtual time (300 frames), each frame redrawn by
// UBitmapScale::update straight into the window. The peer copies the same parts with
// raster::copyBits from the same bitmaps into the same window pixels: the lit rows and the
// peak mark from the bar, the rest from the background, worked out once per update with the
// same arithmetic (the bitmaps converted to the window's depth once, as the control's keep
// their platform image), so the ratio is what the control, its port and its value cost on
// top of the copies.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/raster/CopyBits.h"
#include "platform/raster/Graphics.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/windows/UWindow.h"

namespace {

using namespace lumetra;

constexpr int kMeters = 64;
constexpr int kFrames = 30 * 10;
constexpr int kBarWidth = 10;
constexpr int kBarHeight = 100;

class BenchWindow : public UWindow {
public:
    BenchWindow() : UWindow(URect(0, 0, 800, 300), "meters"), world(800, 300, 32) { setPort(&world.port()); }
    bool isShown() const override { return true; }
    bool isInWindow() const override { return true; }
    bool isUpdateDeferred() const override { return false; }
    raster::GWorld world;
};

URect meterRect(int i)
{
    const int x = 4 + (i % 32) * 24, y = 4 + (i / 32) * 140;
    return URect(x, y, x + kBarWidth, y + kBarHeight);
}

// A level that moves like music: a different walk per meter.
int32_t levelAt(int frame, int meter) { return (frame * 37 + meter * 53 + (frame * meter) % 29) % 101; }

struct Meters {
    Meters() : bar(new UDIBitmap(UPoint(kBarWidth, kBarHeight), 24)), back(new UDIBitmap(UPoint(800, 300), 24))
    {
        registerControls();
        bar->fillColor(UColor(uint32_t(0x20C040)));
        back->fillColor(UColor(uint32_t(0x303030)));
        for (int i = 0; i < kMeters; ++i) {
            auto* level = new UIntValue(0, 100);
            auto* peak = new UIntValue(0, 100);
            level->setNotifying(false); // the bench redraws itself
            peak->setNotifying(false);
            const URect r = meterRect(i);
            auto* meter = new UBitmapScale(r, level, peak, UBitmapScale::kVertical, bar, back, UPoint(r.left, r.top));
            meter->setStep(2);
            window.addChild(meter);
            levels.push_back(level);
            peaks.push_back(peak);
            views.push_back(meter);
            level->release();
        }
    }
    ~Meters()
    {
        for (UValue* peak : peaks)
            peak->release();
        bar->release();
        back->release();
    }
    void set(int frame, int i)
    {
        const int32_t v = levelAt(frame, i);
        levels[size_t(i)]->setValue(v);
        peaks[size_t(i)]->setValue(std::max(v, levelAt(frame > 0 ? frame - 1 : 0, i)));
    }
    BenchWindow window;
    UDIBitmap* bar;
    UDIBitmap* back;
    std::vector<UValue*> levels, peaks;
    std::vector<UBitmapScale*> views;
};

void BM_BitmapMeterUpdate(benchmark::State& state)
{
    Meters m;
    const URect local(0, 0, kBarWidth, kBarHeight);
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame)
            for (int i = 0; i < kMeters; ++i) {
                m.set(frame, i);
                m.views[size_t(i)]->update(local);
            }
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kMeters);
}
BENCHMARK(BM_BitmapMeterUpdate)->Unit(benchmark::kMillisecond);

raster::Rect toRaster(const URect& r, int dx, int dy) { return raster::rect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy); }

// The peer: the same parts with the same values, copied straight.
void BM_BitmapMeterPeer_CopyBits(benchmark::State& state)
{
    Meters m;
    raster::Port& port = m.window.world.port();
    // The window's depth, converted once, as the control's bitmaps keep their platform
    // image between draws: the timed copies move the same bytes as the control's.
    auto windowDepth = [](const raster::PixelMap& from) {
        raster::PixelMap to(from.width(), from.height(), 32);
        raster::copyBits(from, to, from.bounds(), to.bounds(), raster::CopyMode::SrcCopy);
        return to;
    };
    const raster::PixelMap barPixels = windowDepth(*m.bar->getPixels());
    const raster::PixelMap backPixels = windowDepth(*m.back->getPixels());
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame)
            for (int i = 0; i < kMeters; ++i) {
                m.set(frame, i);
                URect lit, rest, peak;
                m.views[size_t(i)]->getParts(lit, rest, peak);
                const URect at = meterRect(i);
                if (!lit.isEmpty())
                    raster::copyBits(barPixels, port, toRaster(lit, 0, 0), toRaster(lit, at.left, at.top),
                                     raster::CopyMode::SrcCopy);
                if (!rest.isEmpty())
                    raster::copyBits(backPixels, port, toRaster(rest, at.left, at.top), toRaster(rest, at.left, at.top),
                                     raster::CopyMode::SrcCopy);
                if (!peak.isEmpty())
                    raster::copyBits(barPixels, port, toRaster(peak, 0, 0), toRaster(peak, at.left, at.top),
                                     raster::CopyMode::SrcCopy);
            }
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kMeters);
}
BENCHMARK(BM_BitmapMeterPeer_CopyBits)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
