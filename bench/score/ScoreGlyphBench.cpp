// Score glyphs on a 300-dpi page: 10 000 symbols through fillGlyphPath (the outline filled
// into a coverage mask and composited) against the plainest fill of the same count, one
// fillPolygon of each glyph's box. The ratio of the two times is the cost of drawing the
// shapes themselves; the allocation counter of the glyph run should be 0 in the steady
// state (cairo's own context is malloc'd inside cairo and not counted here).
#include "bench/CountedAllocations.h"
#include "score/draw/ScoreDrawRegistration.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

constexpr int kGlyphs = 10000;
// A4 at 300 dpi.
constexpr int kPageWidth = 2480, kPageHeight = 3508;

struct Page {
    Page()
    {
        registerScoreDraw();
        ScoreSymbols::prepare();
        bitmap = new UBitmap(UPoint(kPageWidth, kPageHeight));
        bitmap->fillColor(UColor(UColor::kWhite));
        device = new UOffscreen(bitmap);
        ScoreTransform::setZoom({125, 576}); // 300 dpi at unit 16
    }
    UBitmap* bitmap;
    UOffscreen* device;
};

Page& page()
{
    static Page p;
    return p;
}

// Glyph i's drawing point in score units: a grid over the page.
UPoint placeOf(int i)
{
    const int column = i % 40, row = i / 40 % 60;
    return UPoint((column * 60 + 20) * 576 / 125, (row * 58 + 40) * 576 / 125);
}

void glyphsThroughFillGlyphPath(benchmark::State& state)
{
    Page& p = page();
    ScoreGraphics ctx(nullptr, p.device);
    for (int i = 0; i < ScoreSymbols::kCount; ++i) // the mask reaches its largest size
        drawSymbol(ctx, int16_t(i), placeOf(i).x, placeOf(i).y);
    const long before = allocations.load();
    for (auto _ : state)
        for (int i = 0; i < kGlyphs; ++i) {
            const UPoint at = placeOf(i);
            benchmark::DoNotOptimize(drawSymbol(ctx, int16_t(i % ScoreSymbols::kCount), at.x, at.y));
        }
    state.counters["allocations"] = double(allocations.load() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(glyphsThroughFillGlyphPath)->Unit(benchmark::kMillisecond);

void boxesThroughFillPolygon(benchmark::State& state)
{
    Page& p = page();
    UBrush brush(UColor::kBlack);
    p.device->setBrush(brush);
    UPolygon box(16);
    for (auto _ : state)
        for (int i = 0; i < kGlyphs; ++i) {
            const ScSymbolEntry& e = ScoreSymbols::entry(int16_t(i % ScoreSymbols::kCount));
            const UPoint at = placeOf(i);
            const int l = ScoreTransform::toDeviceX(at.x + e.left), r = ScoreTransform::toDeviceX(at.x + e.right);
            const int t = ScoreTransform::toDeviceY(at.y + e.top), b = ScoreTransform::toDeviceY(at.y + e.bottom);
            box = UPolygon(16);
            box.moveTo(UPoint(l, t));
            box.lineTo(UPoint(r, t));
            box.lineTo(UPoint(r, b));
            box.lineTo(UPoint(l, b));
            p.device->fillPolygon(box);
        }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(boxesThroughFillPolygon)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
