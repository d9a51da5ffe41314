// Raster core speed aims: a full-screen PaintRect under 2 ms, a full-screen 32-bit
// CopyBits within 3x of memcpy, 10 000 DrawString calls under 50 ms.
//
// Every fill and copy of the core runs beside a peer in the same binary: a plain loop that
// writes the same pixels of the same 32-bit map (memcpy for the plain copy). Before timing,
// each pair runs once on maps of equal contents and must leave equal pixels; a pair that
// differs reports an error instead of a time.

#include "platform/raster/CopyBits.h"
#include "platform/raster/Port.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using namespace lumetra::raster;

constexpr int kWidth = 1280, kHeight = 800;
const Rect kScreen = rect(0, 0, kWidth, kHeight);
const Rgb kFore = Rgb::fromPacked(0x336699);
const Rgb kBack = Rgb::fromPacked(0xF0E0D0);
// The mask of the masked copies: an inset part of the screen, odd edges included.
const Rect kMask = rect(97, 61, 1183, 739);

// A 32-bit map holding varied pixels, so that copies and combining modes see real data.
void scribble(PixelMap& map, uint32_t seed) {
    for (int y = 0; y < map.height(); ++y) {
        uint8_t* p = map.row(y);
        for (int x = 0; x < map.width(); ++x, p += 4) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t bytes[4] = {0xFF, uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
            std::memcpy(p, bytes, 4);
        }
    }
}

bool samePixels(const PixelMap& a, const PixelMap& b) {
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 4) != 0) return false;
    return true;
}

// A 32-bit map's stored word of a colour: alpha, red, green, blue bytes.
uint32_t stored(Rgb c) {
    const uint32_t v = c.packed();
    const uint8_t bytes[4] = {0xFF, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

uint32_t alphaByte() { return stored(Rgb::fromPacked(0)); }

using Draw = std::function<void(PixelMap&)>;

// Times `draw` on a screen map after checking, once, that it leaves the pixels `check`
// leaves on a map of the same contents.
void run(benchmark::State& state, const Draw& draw, const Draw& check) {
    PixelMap map(kWidth, kHeight, 32), expected(kWidth, kHeight, 32);
    scribble(map, 7);
    scribble(expected, 7);
    draw(map);
    check(expected);
    if (!samePixels(map, expected)) {
        state.SkipWithError("the drawing and its peer left different pixels");
        return;
    }
    for (auto _ : state) {
        draw(map);
        benchmark::DoNotOptimize(map.base());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// --- fills: the port against a loop over the pattern's words

// The pattern's 32-bit words, per row and column, as the fill writes them.
struct PatternWords {
    uint32_t w[8][8];
    PatternWords(const Pattern& p, Rgb fore, Rgb back) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) w[y][x] = stored(p.bit(x, y) ? fore : back);
    }
};

Draw portFill(const Pattern& pattern, PenMode mode) {
    return [pattern, mode](PixelMap& map) {
        Port port(map);
        port.setForeColor(kFore);
        port.setBackColor(kBack);
        port.setPenPattern(pattern);
        port.setPenMode(mode);
        port.paintRect(kScreen);
    };
}

Draw loopFill(const Pattern& pattern, PenMode mode) {
    return [words = PatternWords(pattern, kFore, kBack), mode](PixelMap& map) {
        const uint32_t alpha = alphaByte();
        for (int y = 0; y < kHeight; ++y) {
            uint32_t v[8];  // a local copy: stores into the row cannot touch it
            std::memcpy(v, words.w[y & 7], sizeof v);
            uint32_t* p = reinterpret_cast<uint32_t*>(map.row(y));
            switch (mode) {
            case PenMode::PatCopy:
                for (int x = 0; x < kWidth; ++x) p[x] = v[x & 7];
                break;
            case PenMode::PatOr:  // the complemented colour bits of Port.h: an Or is an And
                for (int x = 0; x < kWidth; ++x) p[x] = (p[x] & v[x & 7]) | alpha;
                break;
            case PenMode::PatXor:
                for (int x = 0; x < kWidth; ++x) p[x] = ~(p[x] ^ v[x & 7]) | alpha;
                break;
            }
        }
    };
}

// A solid fill's peer writes its one word.
void loopSolid(PixelMap& map) {
    const uint32_t word = stored(kFore);
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* p = reinterpret_cast<uint32_t*>(map.row(y));
        for (int x = 0; x < kWidth; ++x) p[x] = word;
    }
}

void PaintRectFullScreen(benchmark::State& state) {
    run(state, portFill(Pattern::black(), PenMode::PatCopy), loopSolid);
}
void PaintRectFullScreenPeer(benchmark::State& state) {
    run(state, loopSolid, portFill(Pattern::black(), PenMode::PatCopy));
}

void PatternFillFullScreen(benchmark::State& state) {
    run(state, portFill(Pattern::gray(), PenMode::PatCopy), loopFill(Pattern::gray(), PenMode::PatCopy));
}
void PatternFillFullScreenPeer(benchmark::State& state) {
    run(state, loopFill(Pattern::gray(), PenMode::PatCopy), portFill(Pattern::gray(), PenMode::PatCopy));
}

void PatOrFullScreen(benchmark::State& state) {
    run(state, portFill(Pattern::darkGray(), PenMode::PatOr), loopFill(Pattern::darkGray(), PenMode::PatOr));
}
void PatOrFullScreenPeer(benchmark::State& state) {
    run(state, loopFill(Pattern::darkGray(), PenMode::PatOr), portFill(Pattern::darkGray(), PenMode::PatOr));
}

void PatXorFullScreen(benchmark::State& state) {
    run(state, portFill(Pattern::lightGray(), PenMode::PatXor), loopFill(Pattern::lightGray(), PenMode::PatXor));
}
void PatXorFullScreenPeer(benchmark::State& state) {
    run(state, loopFill(Pattern::lightGray(), PenMode::PatXor), portFill(Pattern::lightGray(), PenMode::PatXor));
}

BENCHMARK(PaintRectFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintRectFullScreenPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(PatternFillFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(PatternFillFullScreenPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(PatOrFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(PatOrFullScreenPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(PatXorFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(PatXorFullScreenPeer)->Unit(benchmark::kMillisecond);

// --- copies: copyBits against memcpy or a loop over the same pixels

const PixelMap& source() {
    static const PixelMap map = [] {
        PixelMap m(kWidth, kHeight, 32);
        scribble(m, 12345);
        return m;
    }();
    return map;
}

// Half the screen's size, for the scaled copies.
const PixelMap& smallSource() {
    static const PixelMap map = [] {
        PixelMap m(kWidth / 2, kHeight / 2, 32);
        scribble(m, 54321);
        return m;
    }();
    return map;
}

void copyFullScreen(PixelMap& dst) {
    Port port(dst);
    copyBits(source(), port, source().bounds(), kScreen, CopyMode::SrcCopy);
}
void memcpyFullScreen(PixelMap& dst) {
    std::memcpy(dst.base(), source().base(), size_t(source().rowBytes()) * kHeight);
}

void copyMasked(PixelMap& dst) {
    Port port(dst);
    copyBits(source(), port, source().bounds(), kScreen, CopyMode::SrcCopy, &kMask);
}
void loopMasked(PixelMap& dst) {
    const PixelMap& src = source();
    const uint32_t alpha = alphaByte();
    const int left = kMask.left, right = kMask.right;  // locals: the stores could alias them
    for (int y = kMask.top; y < kMask.bottom; ++y) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(src.row(y));
        uint32_t* to = reinterpret_cast<uint32_t*>(dst.row(y));
        for (int x = left; x < right; ++x) to[x] = from[x] | alpha;
    }
}

// Nearest neighbour: destination column x takes source column x * sw / dw, rows alike.
void copyScaled(PixelMap& dst) {
    Port port(dst);
    copyBits(smallSource(), port, smallSource().bounds(), kScreen, CopyMode::SrcCopy);
}
void loopScaled(PixelMap& dst) {
    const PixelMap& src = smallSource();
    const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
    const uint32_t alpha = alphaByte();
    for (int y = 0; y < dh; ++y) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(src.row(y * sh / dh));
        uint32_t* to = reinterpret_cast<uint32_t*>(dst.row(y));
        for (int x = 0; x < dw; ++x) to[x] = from[x * sw / dw] | alpha;
    }
}

void CopyBitsFullScreen(benchmark::State& state) { run(state, copyFullScreen, memcpyFullScreen); }
void MemcpyFullScreen(benchmark::State& state) { run(state, memcpyFullScreen, copyFullScreen); }
void CopyBitsMasked(benchmark::State& state) { run(state, copyMasked, loopMasked); }
void CopyBitsMaskedPeer(benchmark::State& state) { run(state, loopMasked, copyMasked); }
void CopyBitsScaled(benchmark::State& state) { run(state, copyScaled, loopScaled); }
void CopyBitsScaledPeer(benchmark::State& state) { run(state, loopScaled, copyScaled); }

BENCHMARK(CopyBitsFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBitsMasked)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBitsMaskedPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBitsScaled)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBitsScaledPeer)->Unit(benchmark::kMillisecond);

// --- text

void DrawString10000(benchmark::State& state) {
    swapTextFlags(kTextFlagAntialias);
    PixelMap map(kWidth, kHeight, 32);
    Port port(map);
    port.eraseRect(kScreen);  // white, so that the black text shows
    port.setTextFont(fontNumber("Lucida Grand"));
    port.setTextSize(12);
    port.moveTo(10, 20);
    port.drawString("Track 12: Bass");
    bool inked = false;  // the string must have drawn something
    for (int y = 0; y < 40 && !inked; ++y)
        for (int x = 0; x < 200 && !inked; ++x) inked = map.value(x, y) != map.value(0, 0);
    if (!inked) {
        state.SkipWithError("the string drew no pixels");
        return;
    }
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
