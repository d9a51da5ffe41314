// Ovals, round rects and polygons of the port, as spans of pixels whose centres are
// inside the shape. All arithmetic is exact integer arithmetic.

#include "platform/raster/Port.h"

#include "platform/raster/PortPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra::raster {

namespace {

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// The pixels x0..x1-1 of row y whose centres lie inside (or on) the ellipse inscribed in
// (l, t, r, b); false when the row has none. With W and H the rect's size, the centre of
// pixel (x, y) is inside when (2x+1-l-r)² H² + (2y+1-t-b)² W² <= W² H².
bool ovalSpan(int l, int t, int r, int b, int y, int& x0, int& x1) {
    using Wide = __int128;
    const int64_t W = r - l, H = b - t;
    if (W <= 0 || H <= 0 || y < t || y >= b) return false;
    const int64_t dy = 2 * int64_t(y) + 1 - t - b;
    const Wide k = Wide(W) * W * H * H - Wide(dy) * dy * W * W;
    if (k < 0) return false;
    auto fits = [&](int64_t u) { return Wide(u) * u * H * H <= k; };
    int64_t u = int64_t(std::sqrt(double(k)) / double(H));
    while (u > 0 && !fits(u)) --u;
    while (fits(u + 1)) ++u;
    const int64_t lo = ceilDiv(int64_t(l) + r - 1 - u, 2);
    const int64_t hi = floorDiv(u + l + r - 1, 2);
    if (hi < lo) return false;
    x0 = int(lo);
    x1 = int(hi + 1);
    return true;
}

template <class SpanFn> void ovalSpans(const Rect& r, SpanFn&& fn) {
    for (int y = r.top; y < r.bottom; ++y) {
        int a, b;
        if (ovalSpan(r.left, r.top, r.right, r.bottom, y, a, b)) fn(y, a, b);
    }
}

} // namespace

void Port::paintOval(const Rect& r) {
    if (r.isEmpty()) return;
    PortPainter painter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode);
    ovalSpans(r, [&](int y, int a, int b) { painter.span(y, a, b); });
}

void Port::frameOval(const Rect& r) {
    const int w = state_.penWidth, h = state_.penHeight;
    if (r.isEmpty() || w <= 0 || h <= 0) return;
    PortPainter painter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode);
    const Rect inner = insetRect(r, w, h);
    ovalSpans(r, [&](int y, int a, int b) {
        int c, d;
        if (!inner.isEmpty() && ovalSpan(inner.left, inner.top, inner.right, inner.bottom, y, c, d)) {
            painter.span(y, a, std::max(a, c));
            painter.span(y, std::min(b, d), b);
        } else {
            painter.span(y, a, b);
        }
    });
}

void Port::fillCOval(const Rect& r, const PixelPattern& p) {
    if (r.isEmpty() || !p.tile || p.tile->width() == 0 || p.tile->height() == 0) return;
    const PixelMap& tile = *p.tile;
    const int tw = tile.width(), th = tile.height();
    std::vector<uint32_t> values(size_t(tw) * size_t(th));
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) values[size_t(y) * size_t(tw) + size_t(x)] = map_->valueOf(tile.color(x, y));
    PortPainter clipper(*this, kBlack);
    ovalSpans(r, [&](int y, int a, int b) {
        clipper.forClipped(y, a, b, [&](int x0, int x1) {
            const uint32_t* row = &values[size_t(y % th) * size_t(tw)];
            for (int x = x0; x < x1; ++x) map_->setValue(x, y, row[x % tw]);
        });
    });
}

void Port::paintRoundRect(const Rect& r, int ovalWidth, int ovalHeight) {
    if (r.isEmpty()) return;
    const int ow = std::clamp(ovalWidth, 0, r.width()), oh = std::clamp(ovalHeight, 0, r.height());
    PortPainter painter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode);
    if (ow == 0 || oh == 0) {
        painter.rect(r);
        return;
    }
    // Rows above the middle take the oval's top half, rows below it its bottom half;
    // within a row the oval's left part is put at the left edge and its right part at
    // the right edge.
    const int topRows = oh / 2, bottomRows = oh - oh / 2;
    for (int y = r.top; y < r.bottom; ++y) {
        int oy;
        if (y < r.top + topRows) oy = y - r.top;
        else if (y >= r.bottom - bottomRows) oy = y - (r.bottom - oh);
        else {
            painter.span(y, r.left, r.right);
            continue;
        }
        int a, b;
        if (ovalSpan(0, 0, ow, oh, oy, a, b)) painter.span(y, r.left + a, r.right - (ow - b));
    }
}

void Port::paintPolygon(std::span<const Point> points) {
    const size_t n = points.size();
    if (n < 3) return;
    int ymin = points[0].v, ymax = points[0].v;
    for (const Point& p : points) {
        ymin = std::min<int>(ymin, p.v);
        ymax = std::max<int>(ymax, p.v);
    }
    PortPainter painter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode);
    std::vector<int64_t> crossings;
    for (int y = ymin; y < ymax; ++y) {
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const Point a = points[i], b = points[(i + 1) % n];
            if (a.v == b.v) continue;
            if (y < std::min(a.v, b.v) || y >= std::max(a.v, b.v)) continue;
            // The edge meets the row's centre line at x; the first pixel whose centre is
            // at or right of x is ceil(x - 1/2).
            const int64_t x1 = a.h, y1 = a.v, x2 = b.h, y2 = b.v;
            int64_t num = (2 * int64_t(y) + 1 - 2 * y1) * (x2 - x1) + (2 * x1 - 1) * (y2 - y1);
            int64_t den = 2 * (y2 - y1);
            if (den < 0) {
                num = -num;
                den = -den;
            }
            crossings.push_back(ceilDiv(num, den));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            painter.span(y, int(std::clamp<int64_t>(crossings[i], INT16_MIN, INT16_MAX)),
                         int(std::clamp<int64_t>(crossings[i + 1], INT16_MIN, INT16_MAX)));
    }
}

} // namespace lumetra::raster
