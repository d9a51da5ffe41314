#include "platform/raster/Port.h"

#include "platform/raster/PortPainter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace lumetra::raster {

// --- painter

namespace {

uint32_t stored32(uint32_t rgb) {
    const uint8_t bytes[4] = {0xFF, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

} // namespace

PortPainter::PortPainter(Port& port, const Pattern& pattern, Rgb fore, Rgb back, PenMode mode)
    : map_(&port.pixelMap()), clip_(&port.drawableRegion()), mode_(mode) {
    uint32_t f = map_->valueOf(fore);
    uint32_t b = map_->valueOf(back);
    if (map_->depth() == 32) {
        f = stored32(f);
        b = stored32(b);
        alphaMask_ = stored32(0); // alpha byte set, colour bytes clear
    }
    solid_ = true;
    for (int y = 0; y < 8; ++y) {
        const uint8_t bits = pattern.rows[size_t(y)];
        for (int x = 0; x < 8; ++x) values_[y][x] = (bits >> (7 - x)) & 1 ? f : b;
        if (bits != pattern.rows[0] || (bits != 0 && bits != 0xFF && f != b)) solid_ = false;
    }
    if (f == b) solid_ = true;
}

void PortPainter::span(int y, int x0, int x1) {
    forClipped(y, x0, x1, [&](int a, int b) { write(y, a, b); });
}

void PortPainter::rect(const Rect& r) {
    // One colour copied into a 32-bit map (every line and fill of the waveforms and most
    // controls): straight stores down the rows, without a call per row.
    const bool plain = solid_ && mode_ == PenMode::PatCopy && map_->depth() == 32;
    const uint32_t value = values_[0][0];
    const int64_t stride = map_->rowBytes();
    for (const Rect& c : clip_->rects()) {
        const Rect s = sect(r, c);
        if (s.isEmpty()) continue;
        if (!plain) {
            for (int y = s.top; y < s.bottom; ++y) write(y, s.left, s.right);
            continue;
        }
        // The first row by doubling what is painted, the others as copies of it: a few block
        // copies instead of a store per pixel, which an unoptimised sanitized build pays dearly.
        uint8_t* first = map_->row(s.top) + size_t(s.left) * 4;
        const size_t bytes = size_t(s.width()) * 4;
        std::memcpy(first, &value, 4);
        for (size_t done = 4; done < bytes; done *= 2) std::memcpy(first + done, first, std::min(done, bytes - done));
        uint8_t* row = first + stride;
        for (int y = s.top + 1; y < s.bottom; ++y, row += stride) std::memcpy(row, first, bytes);
    }
}

void PortPainter::rects(std::span<const Rect> all) {
    // Columns one pixel wide gather into a table of their rows, painted down the rows
    // without a branch per pixel. What the table cannot hold goes rect by rect: wider
    // rects, a second disjoint piece of a column, and columns spread so thinly that the
    // sweep would pass mostly unpainted pixels. That rule keeps the 512 rects a segment
    // batch holds within 4 · 512 columns.
    constexpr int kColumns = 2048;
    const bool plain = solid_ && mode_ == PenMode::PatCopy && map_->depth() == 32;
    int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
    int64_t area = 0;
    for (const Rect& r : all)
        if (r.width() == 1 && !r.isEmpty()) {
            x0 = std::min<int>(x0, r.left);
            x1 = std::max<int>(x1, r.right);
            y0 = std::min<int>(y0, r.top);
            y1 = std::max<int>(y1, r.bottom);
            area += r.height();
        }
    if (!plain || area == 0 || x1 - x0 > kColumns || int64_t(x1 - x0) * (y1 - y0) > 4 * area) {
        for (const Rect& r : all) rect(r);
        return;
    }
    std::array<int32_t, kColumns> top, bottom;
    std::fill_n(top.begin(), x1 - x0, INT32_MAX);
    std::fill_n(bottom.begin(), x1 - x0, INT32_MIN);
    for (const Rect& r : all) {
        if (r.isEmpty()) continue;
        const size_t i = size_t(r.left - x0);
        if (r.width() != 1) {
            rect(r);
        } else if (top[i] > bottom[i]) {
            top[i] = r.top;
            bottom[i] = r.bottom;
        } else if (r.top <= bottom[i] && r.bottom >= top[i]) {
            top[i] = std::min<int32_t>(top[i], r.top);
            bottom[i] = std::max<int32_t>(bottom[i], r.bottom);
        } else {
            rect(r);
        }
    }
    const uint32_t value = values_[0][0];
    for (const Rect& c : clip_->rects()) {
        const int left = std::max<int>(x0, c.left), right = std::min<int>(x1, c.right);
        const int first = std::max<int>(y0, c.top), last = std::min<int>(y1, c.bottom);
        if (left >= right || first >= last) continue;
        const int32_t* t = top.data() + (left - x0);
        const int32_t* b = bottom.data() + (left - x0);
        const int n = right - left;
        for (int y = first; y < last; ++y) {
            uint8_t* row = map_->row(y) + size_t(left) * 4;
            for (int x = 0; x < n; ++x) {
                uint32_t d;
                std::memcpy(&d, row + size_t(x) * 4, 4);
                // & rather than &&: without a branch the compiler does many pixels at once.
                const uint32_t m = 0u - uint32_t((t[x] <= y) & (y < b[x]));
                d = (d & ~m) | (value & m);
                std::memcpy(row + size_t(x) * 4, &d, 4);
            }
        }
    }
}

void PortPainter::write(int y, int x0, int x1) {
    // A local copy of the row's words: the byte stores into the map could alias the members,
    // which would make the compiler read them again for every pixel.
    uint32_t v[8];
    std::memcpy(v, values_[y & 7], sizeof v);
    const uint32_t alphaMask = alphaMask_;
    uint8_t* row = map_->row(y);
    switch (map_->depth()) {
    case 32: {
        uint8_t* p = row + size_t(x0) * 4;
        if (mode_ == PenMode::PatCopy) {
            if (solid_) {
                const uint32_t s = v[0];
                for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, &s, 4);
            } else {
                for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, &v[x & 7], 4);
            }
        } else {
            const bool isOr = mode_ == PenMode::PatOr;
            for (int x = x0; x < x1; ++x, p += 4) {
                uint32_t d;
                std::memcpy(&d, p, 4);
                const uint32_t s = v[x & 7];
                d = (isOr ? (d & s) : ~(d ^ s)) | alphaMask;
                std::memcpy(p, &d, 4);
            }
        }
        break;
    }
    case 24: {
        uint8_t* p = row + size_t(x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
            const uint32_t s = v[x & 7];
            const uint8_t c[3] = {uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)};
            for (int k = 0; k < 3; ++k) {
                switch (mode_) {
                case PenMode::PatCopy: p[k] = c[k]; break;
                case PenMode::PatOr: p[k] = uint8_t(p[k] & c[k]); break;
                case PenMode::PatXor: p[k] = uint8_t(~(p[k] ^ c[k])); break;
                }
            }
        }
        break;
    }
    case 8:
        for (int x = x0; x < x1; ++x) {
            const uint8_t s = uint8_t(v[x & 7]);
            switch (mode_) {
            case PenMode::PatCopy: row[x] = s; break;
            case PenMode::PatOr: row[x] = uint8_t(row[x] | s); break;
            case PenMode::PatXor: row[x] = uint8_t(row[x] ^ s); break;
            }
        }
        break;
    default:
        for (int x = x0; x < x1; ++x) {
            const uint32_t s = v[x & 7];
            const uint32_t d = map_->value(x, y);
            switch (mode_) {
            case PenMode::PatCopy: map_->setValue(x, y, s); break;
            case PenMode::PatOr: map_->setValue(x, y, d | s); break;
            case PenMode::PatXor: map_->setValue(x, y, (d ^ s) & 0x0F); break;
            }
        }
        break;
    }
}

// --- port state

Port::Port(PixelMap& map) : map_(&map) {
    clip_ = Region(rect(INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX));
    visible_ = Region(map.bounds());
}

const ColorTable& Port::colorTable() const {
    if (palette_) return *palette_;
    return *ColorTable::standard(8);
}

void Port::setPenSize(int width, int height) {
    state_.penWidth = clamp16(width);
    state_.penHeight = clamp16(height);
}

void Port::penNormal() {
    state_.penWidth = state_.penHeight = 1;
    state_.penMode = PenMode::PatCopy;
    state_.penPattern = Pattern::black();
}

void Port::setClip(const Region& r) {
    clip_ = r;
    drawableValid_ = false;
}

void Port::setVisibleRegion(const Region& r) {
    visible_ = r;
    drawableValid_ = false;
}

const Region& Port::drawableRegion() const {
    if (!drawableValid_) {
        drawable_ = Region(map_->bounds()).intersected(visible_).intersected(clip_);
        drawableValid_ = true;
    }
    return drawable_;
}

Region Port::takeDirty() { return std::exchange(dirty_, Region()); }

// --- lines and rects

void Port::lineTo(int h, int v) {
    const Point from = state_.penPosition;
    moveTo(h, v);
    const int w = state_.penWidth, ph = state_.penHeight;
    if (w <= 0 || ph <= 0) return;

    int x0 = from.h, y0 = from.v, x1 = state_.penPosition.h, y1 = state_.penPosition.v;
    if (x0 > x1 || (x0 == x1 && y0 > y1)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int ymin = std::min(y0, y1), ymax = std::max(y0, y1);
    if (x0 == x1 || y0 == y1) {
        // A straight line covers the rect its pen sweeps: the same pixels as the row walk
        // below, written without a row table or a clip walk per row.
        PortPainter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode)
            .rect(rect(x0, ymin, x1 + w, ymax + ph));
        return;
    }
    const int rows = ymax - ymin + 1;
    std::vector<int> minX(size_t(rows), INT_MAX), maxX(size_t(rows), INT_MIN);
    const int dx = x1 - x0, dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, x = x0, y = y0;
    for (;;) {
        const size_t r = size_t(y - ymin);
        minX[r] = std::min(minX[r], x);
        maxX[r] = std::max(maxX[r], x);
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += 1;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }

    // Row r is covered by the pen at the line's points of rows r-ph+1..r. The line's x
    // grows with its rows when it runs downwards and shrinks when it runs upwards, so
    // the extremes of that window are at its ends.
    const bool downwards = sy > 0;
    PortPainter painter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode);
    for (int row = ymin; row <= ymax + ph - 1; ++row) {
        const size_t lo = size_t(std::max(ymin, row - ph + 1) - ymin), hi = size_t(std::min(ymax, row) - ymin);
        const int a = downwards ? minX[lo] : minX[hi];
        const int b = downwards ? maxX[hi] : maxX[lo];
        painter.span(row, a, b + w);
    }
}

void Port::drawSegments(std::span<const int> points) {
    const size_t count = points.size() / 4;
    const int w = state_.penWidth, ph = state_.penHeight;
    // Xor undoes itself where lines overlap: those lines go one by one, in their order. Copy
    // and Or give a pixel the same value however often and in whatever order it is drawn.
    if (state_.penMode == PenMode::PatXor || w <= 0 || ph <= 0) {
        for (size_t i = 0; i < count; ++i) {
            moveTo(points[4 * i], points[4 * i + 1]);
            lineTo(points[4 * i + 2], points[4 * i + 3]);
        }
        return;
    }
    constexpr size_t kHeld = 512;
    std::array<Rect, kHeld> straight;
    size_t held = 0;
    PortPainter painter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode);
    for (size_t i = 0; i < count; ++i) {
        moveTo(points[4 * i], points[4 * i + 1]);
        const Point from = state_.penPosition;
        const Point to = pt(points[4 * i + 2], points[4 * i + 3]);
        if (from.h != to.h && from.v != to.v) {
            lineTo(to.h, to.v);
            continue;
        }
        // The rect the pen sweeps, as lineTo paints it.
        straight[held++] = rect(std::min(from.h, to.h), std::min(from.v, to.v), std::max(from.h, to.h) + w,
                                std::max(from.v, to.v) + ph);
        state_.penPosition = to;
        if (held == kHeld) {
            painter.rects(std::span(straight.data(), held));
            held = 0;
        }
    }
    painter.rects(std::span(straight.data(), held));
}

void Port::frameRect(const Rect& r) {
    const int w = state_.penWidth, h = state_.penHeight;
    if (r.isEmpty() || w <= 0 || h <= 0) return;
    PortPainter painter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode);
    if (r.width() <= 2 * w || r.height() <= 2 * h) {
        painter.rect(r);
        return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        if (y < r.top + h || y >= r.bottom - h) {
            painter.span(y, r.left, r.right);
        } else {
            painter.span(y, r.left, r.left + w);
            painter.span(y, r.right - w, r.right);
        }
    }
}

void Port::paintRect(const Rect& r) {
    if (r.isEmpty()) return;
    PortPainter(*this, state_.penPattern, state_.foreColor, state_.backColor, state_.penMode).rect(r);
}

void Port::eraseRect(const Rect& r) {
    if (r.isEmpty()) return;
    PortPainter(*this, state_.backPattern, state_.foreColor, state_.backColor, PenMode::PatCopy).rect(r);
}

void Port::fillRect(const Rect& r, const Pattern& p) {
    if (r.isEmpty()) return;
    PortPainter(*this, p, state_.foreColor, state_.backColor, PenMode::PatCopy).rect(r);
}

void Port::paintCoverage(int left, int top, int width, int height, const uint8_t* coverage, int stride) {
    if (width <= 0 || height <= 0 || !coverage) return;
    const Rgb fore = state_.foreColor;
    const bool invert = state_.penMode == PenMode::PatXor;
    const Region& drawable = drawableRegion();
    auto mix = [](uint16_t over, uint16_t under, unsigned a) {
        return uint16_t((uint32_t(over) * a + uint32_t(under) * (255 - a) + 127) / 255);
    };
    for (const Rect& c : drawable.rects()) {
        const int fromY = std::max<int>(c.top, top), toY = std::min<int>(c.bottom, top + height);
        const int fromX = std::max<int>(c.left, left), toX = std::min<int>(c.right, left + width);
        for (int y = fromY; y < toY; ++y) {
            const uint8_t* row = coverage + size_t(y - top) * size_t(stride);
            for (int x = fromX; x < toX; ++x) {
                const unsigned a = row[x - left];
                if (a == 0) continue;
                const Rgb under = map_->color(x, y);
                if (invert) {
                    if (a >= 128)
                        map_->setColor(x, y, Rgb{uint16_t(0xFFFF - under.red), uint16_t(0xFFFF - under.green),
                                                 uint16_t(0xFFFF - under.blue)});
                    continue;
                }
                map_->setColor(x, y, a == 255 ? fore
                                              : Rgb{mix(fore.red, under.red, a), mix(fore.green, under.green, a),
                                                    mix(fore.blue, under.blue, a)});
            }
        }
    }
}

void Port::setCPixel(int h, int v, Rgb c) {
    if (drawableRegion().contains(h, v)) map_->setColor(h, v, c);
}

// --- scrolling

namespace {

// Moves the pixels that land in `destination` by (dh, dv) within one map, through a copy
// of the source rows, so that overlapping moves read only old pixels (alpha included).
void movePixels(PixelMap& map, const Region& destination, int dh, int dv) {
    if (destination.isEmpty()) return;
    const Rect src = offsetRect(destination.bounds(), -dh, -dv);
    const int w = src.width(), h = src.height();
    if (map.depth() >= 8) {
        const size_t bpp = size_t(map.depth() / 8), rowLength = size_t(w) * bpp;
        std::vector<uint8_t> saved(rowLength * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(&saved[size_t(y) * rowLength], map.row(src.top + y) + size_t(src.left) * bpp, rowLength);
        for (const Rect& r : destination.rects())
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(map.row(y) + size_t(r.left) * bpp,
                            &saved[size_t(y - dv - src.top) * rowLength + size_t(r.left - dh - src.left) * bpp],
                            size_t(r.width()) * bpp);
        return;
    }
    std::vector<uint8_t> saved(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            saved[size_t(y) * size_t(w) + size_t(x)] = uint8_t(map.value(src.left + x, src.top + y));
    for (const Rect& r : destination.rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                map.setValue(x, y, saved[size_t(y - dv - src.top) * size_t(w) + size_t(x - dh - src.left)]);
}

} // namespace

Region Port::scrollRect(const Rect& r, int dh, int dv) {
    const Region area = drawableRegion().intersected(r);
    if (area.isEmpty()) return Region();
    const Region moved = area.offset(dh, dv).intersected(area);
    movePixels(*map_, moved, dh, dv);
    const Region vacated = area.subtracted(moved);
    PortPainter painter(*this, state_.backPattern, state_.foreColor, state_.backColor, PenMode::PatCopy);
    for (const Rect& v : vacated.rects()) painter.rect(v);
    return vacated;
}

} // namespace lumetra::raster
