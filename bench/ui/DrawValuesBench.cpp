// The drawing layer's hot value operations against the same arithmetic written inline:
// 10M rectangle intersections, 10M line clips and 1M hue-lightness-saturation round trips.
// Each pair runs over the same pseudo-random inputs.

#include "ui/draw/UColor.h"
#include "ui/draw/UGeometry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using lumetra::UColor;
using lumetra::UPoint;
using lumetra::URect;

constexpr int kRectCalls = 10'000'000;
constexpr int kColorCalls = 1'000'000;
constexpr int kInputs = 4096; // a power of two, so inputs cycle with a mask

struct Box {
    int32_t left, top, right, bottom;
};

// The boxes are built once, on the first call, from a fixed seed, so both halves of a pair read
// identical inputs. Extents start at 0, so right is never below left nor bottom below top, but a
// box can be empty.
const std::vector<Box>& boxes()
{
    static const std::vector<Box> out = [] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int32_t> coordinate(-500, 1500);
        std::uniform_int_distribution<int32_t> extent(0, 800);
        std::vector<Box> v;
        for (int i = 0; i < kInputs; ++i) {
            const int32_t l = coordinate(random), t = coordinate(random);
            // Braced initialisers are evaluated left to right, so the horizontal extent is drawn
            // before the vertical one. Moving these draws into function arguments would leave
            // their order open.
            v.push_back({l, t, l + extent(random), t + extent(random)});
        }
        return v;
    }();
    return out;
}

// Built once from its own seed. The mask clears the top byte of the 32-bit random number, which
// leaves 24 bits of colour.
const std::vector<UColor>& colours()
{
    static const std::vector<UColor> out = [] {
        std::mt19937 random(5);
        std::vector<UColor> v;
        for (int i = 0; i < kInputs; ++i)
            v.emplace_back(uint32_t(random() & 0xFFFFFF));
        return v;
    }();
    return out;
}

void BM_RectIntersect(benchmark::State& state)
{
    // The conversion from Box happens here, ahead of the timed loop, so it is not part of the
    // measured time.
    std::vector<URect> rects;
    for (const Box& b : boxes())
        rects.emplace_back(b.left, b.top, b.right, b.bottom);
    const URect clip(0, 0, 1000, 1000);
    for (auto _ : state) {
        int32_t hits = 0;
        for (int i = 0; i < kRectCalls; ++i) {
            // A fresh copy is taken per call because r is the object being intersected and the
            // stored inputs must stay the same for later cycles. The mask wraps the index: call
            // 4096 reads entry 0 again.
            URect r = rects[size_t(i) & (kInputs - 1)];
            hits += r.intersect(clip);
            benchmark::DoNotOptimize(r);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRectCalls);
}
BENCHMARK(BM_RectIntersect)->Unit(benchmark::kMillisecond);

void BM_InlineIntersect(benchmark::State& state)
{
    const std::vector<Box>& input = boxes();
    const Box clip{0, 0, 1000, 1000};
    for (auto _ : state) {
        int32_t hits = 0;
        for (int i = 0; i < kRectCalls; ++i) {
            Box r = input[size_t(i) & (kInputs - 1)];
            r.left = std::max(r.left, clip.left);
            r.top = std::max(r.top, clip.top);
            r.right = std::min(r.right, clip.right);
            r.bottom = std::min(r.bottom, clip.bottom);
            // A box wholly outside the clip comes out of the clamping with its edges crossed, and
            // is collapsed to zero size. Horizontally, 1200 to 1500 becomes left 1200 and right
            // 1000, then right 1200.
            if (r.bottom < r.top)
                r.bottom = r.top;
            if (r.right < r.left)
                r.right = r.left;
            // An empty result is no hit, so a box that only touches the clip, such as one starting
            // at x = 1000, adds 0.
            hits += !(r.right <= r.left || r.bottom <= r.top);
            benchmark::DoNotOptimize(r);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRectCalls);
}
BENCHMARK(BM_InlineIntersect)->Unit(benchmark::kMillisecond);

void BM_RectClipLine(benchmark::State& state)
{
    const std::vector<Box>& input = boxes();
    const URect clip(0, 0, 1000, 1000);
    for (auto _ : state) {
        int32_t visible = 0;
        for (int i = 0; i < kRectCalls; ++i) {
            const Box& b = input[size_t(i) & (kInputs - 1)];
            // The added 1 keeps p2.x at least one above p1.x even for a box of zero width, so no
            // input line is vertical. Subtracting 300 from a height of 0 to 800 gives lines that
            // rise, fall or lie flat.
            UPoint p1(b.left, b.top), p2(b.right + 1, b.bottom - 300);
            visible += clip.clipLine(p1, p2);
            benchmark::DoNotOptimize(p1);
            benchmark::DoNotOptimize(p2);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kRectCalls);
}
BENCHMARK(BM_RectClipLine)->Unit(benchmark::kMillisecond);

struct Pt {
    int32_t x, y;
};

// One bit per side on which the point lies outside; a point on an edge counts as inside. Against 0
// to 1000, the point (1200, -50) gives 4 | 2 = 6.
inline int32_t code(const Box& r, const Pt& p)
{
    return (p.y > r.bottom ? 1 : 0) | (p.y < r.top ? 2 : 0) | (p.x > r.right ? 4 : 0) | (p.x < r.left ? 8 : 0);
}

// The same clipping written out, without the guards the class adds for vertical lines
// and values out of range.
inline bool clipInline(const Box& r, Pt& p1, Pt& p2)
{
    int32_t c1 = code(r, p1), c2 = code(r, p2);
    if ((c1 | c2) == 0)
        return true;
    // A shared bit means both ends lie beyond the same side, so no part of the line can be
    // visible.
    if (c1 & c2)
        return false;
    // The divisor must not be zero; the caller's ends always differ in x. A flat line gives m = 0,
    // but the divisions by m below are not reached then: both ends share the same y, so one above
    // or below the box was already rejected.
    const double m = double(p2.y - p1.y) / double(p2.x - p1.x);
    const double b = double(p1.y) - m * double(p1.x);
    // Slides p along the line to one crossed edge per pass until its code is clear. For (-200,
    // -100) to (300, 400), m is 1 and b is 100: the top edge moves the first end to (-100, 0),
    // then the left edge moves it to (0, 100). If the moved point shares a side with the other
    // end, the line misses the box.
    auto move = [&](Pt& p, int32_t& c, int32_t other) {
        while (c != 0) {
            if (c & 1) {
                p.x = int32_t((double(r.bottom) - b) / m);
                p.y = r.bottom;
            } else if (c & 2) {
                p.x = int32_t((double(r.top) - b) / m);
                p.y = r.top;
            } else if (c & 4) {
                p.y = int32_t(m * double(r.right) + b);
                p.x = r.right;
            } else {
                p.y = int32_t(m * double(r.left) + b);
                p.x = r.left;
            }
            c = code(r, p);
            if (c & other)
                return false;
        }
        return true;
    };
    // The first move leaves c1 at 0 when it succeeds, so the second compares against an end
    // already inside. On rejection p1 may already have been changed.
    return move(p1, c1, c2) && move(p2, c2, c1);
}

void BM_InlineClipLine(benchmark::State& state)
{
    const std::vector<Box>& input = boxes();
    const Box clip{0, 0, 1000, 1000};
    for (auto _ : state) {
        int32_t visible = 0;
        for (int i = 0; i < kRectCalls; ++i) {
            const Box& b = input[size_t(i) & (kInputs - 1)];
            // The ends are built as in BM_RectClipLine, and anew for each call because clipping
            // moves them.
            Pt p1{b.left, b.top}, p2{b.right + 1, b.bottom - 300};
            visible += clipInline(clip, p1, p2);
            benchmark::DoNotOptimize(p1);
            benchmark::DoNotOptimize(p2);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kRectCalls);
}
BENCHMARK(BM_InlineClipLine)->Unit(benchmark::kMillisecond);

void BM_ColorHlsRoundTrip(benchmark::State& state)
{
    const std::vector<UColor>& input = colours();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kColorCalls; ++i) {
            int32_t h, l, s;
            input[size_t(i) & (kInputs - 1)].getHLS(h, l, s);
            UColor back;
            back.setHLS(h, l, s);
            // The sum may wrap, which is well defined for unsigned values; it only keeps the
            // results in use.
            sum += back.getRGB();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColorCalls);
}
BENCHMARK(BM_ColorHlsRoundTrip)->Unit(benchmark::kMillisecond);

// Gives one channel for a hue in degrees: it climbs from p to q up to 60, stays at q until 180,
// falls back to p by 240 and stays there. One wrap in each direction is enough, since callers pass
// -120 to 480. A hue of 390 wraps to 30 and gives the midpoint of p and q.
inline double hlsValue(double p, double q, double hue)
{
    if (hue < 0)
        hue += 360;
    if (hue > 360)
        hue -= 360;
    if (hue < 60)
        return p + (q - p) * hue / 60;
    if (hue < 180)
        return q;
    if (hue < 240)
        return p + (q - p) * (240 - hue) / 60;
    return p;
}

void BM_InlineHlsRoundTrip(benchmark::State& state)
{
    // The colours are unpacked to plain integers before timing starts, so the loop makes no UColor
    // calls.
    std::vector<uint32_t> input;
    for (const UColor& c : colours())
        input.push_back(c.getRGB());
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kColorCalls; ++i) {
            const uint32_t rgb = input[size_t(i) & (kInputs - 1)];
            const double r = double((rgb >> 16) & 0xFF) / 255.0;
            const double g = double((rgb >> 8) & 0xFF) / 255.0;
            const double b = double(rgb & 0xFF) / 255.0;
            const double max = std::max({r, g, b}), min = std::min({r, g, b});
            const double light = (max + min) / 2;
            double hue = 0, sat = 0;
            // A grey has no spread between channels, so it keeps hue and saturation 0 and skips
            // the divisions by delta.
            if (max != min) {
                const double delta = max - min;
                sat = light <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
                // The hue is counted in sixths of the circle from the largest channel: around 0
                // for red, 2 for green and 4 for blue. Red 1, green 0, blue 0.5 gives -0.5, which
                // becomes -0.083 after the division and 0.917 after the wrap.
                hue = r == max ? (g - b) / delta : g == max ? 2 + (b - r) / delta : 4 + (r - g) / delta;
                hue /= 6;
                if (hue < 0)
                    hue += 1;
            }
            // The casts truncate, so the round trip loses precision: pure red has lightness 127.5,
            // stored as 127, and comes back slightly darker.
            const int32_t h = int32_t(255 * hue), l = int32_t(255 * light), s = int32_t(255 * sat);

            const double H = 360.0 * (double(h) / 255.0), L = double(l) / 255.0, S = double(s) / 255.0;
            // m2 is the highest channel value and m1 the lowest, placed so that their mean is L.
            // With S = 0 they coincide, and the channels simply keep L.
            const double m2 = L < 0.5 ? L * (1 + S) : L + S - L * S;
            const double m1 = 2 * L - m2;
            double cr = L, cg = L, cb = L;
            if (S != 0) {
                cr = hlsValue(m1, m2, H + 120);
                cg = hlsValue(m1, m2, H);
                cb = hlsValue(m1, m2, H - 120);
            }
            sum += (uint32_t(int32_t(255 * cr)) & 0xFF) << 16 | (uint32_t(int32_t(255 * cg)) & 0xFF) << 8 |
                   (uint32_t(int32_t(255 * cb)) & 0xFF);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColorCalls);
}
BENCHMARK(BM_InlineHlsRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
