/*
 * Set operations on regions run through one band sweep, which cuts both operands at every top and
 * bottom edge, decides membership along x within each band, and merges equal neighbouring bands.
 * Its output is canonical, and it relies on its inputs being so, since a band's spans are found by
 * stopping at the first rect that starts lower. Uniting in place goes through the same sweep, as
 * does an offset that would leave the 16-bit range; an offset that fits just shifts the rects.
 */
#include "platform/raster/Region.h"

#include <algorithm>

namespace lumetra::raster {

namespace {

struct Span {
    int left;
    int right;
    friend bool operator==(const Span&, const Span&) = default;
};

// The spans of a canonical region's rects that cover the band [y0, y1). Because the band
// edges include every rect edge, a rect covers a band wholly or not at all.
void bandSpans(const std::vector<Rect>& rects, int y0, std::vector<Span>& out) {
    out.clear();
    for (const Rect& r : rects) {
        if (r.top > y0) break; // sorted by top
        if (r.bottom > y0) out.push_back({r.left, r.right});
    }
    std::sort(out.begin(), out.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
}

} // namespace

// An empty rect is dropped, so it yields the same empty list as a default region and the two
// compare equal.
Region::Region(const Rect& r) {
    if (!r.isEmpty()) rects_.push_back(r);
}

Rect Region::bounds() const {
    if (rects_.empty()) return Rect{};
    // Starting from a real rect matters: a zero rect would pull the origin into the bounds.
    Rect b = rects_.front();
    for (const Rect& r : rects_) {
        b.top = std::min(b.top, r.top);
        b.left = std::min(b.left, r.left);
        b.bottom = std::max(b.bottom, r.bottom);
        b.right = std::max(b.right, r.right);
    }
    return b;
}

bool Region::contains(int h, int v) const {
    for (const Rect& r : rects_)
        if (r.contains(h, v)) return true;
    return false;
}

Region Region::combine(const Region& a, const Region& b, Op op) {
    std::vector<int> ys;
    ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
    for (const Rect& r : a.rects_) ys.insert(ys.end(), {int(r.top), int(r.bottom)});
    for (const Rect& r : b.rects_) ys.insert(ys.end(), {int(r.top), int(r.bottom)});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region out;
    std::vector<Span> sa, sb, result, previous;
    size_t previousStart = 0; // index of the previous band's first rect in out
    // No y edge can equal this value, so the first band is never taken for a continuation.
    int previousBottom = INT32_MIN;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y0 = ys[i], y1 = ys[i + 1];
        bandSpans(a.rects_, y0, sa);
        bandSpans(b.rects_, y0, sb);
        // Sweep the x edges: coverage counts of a and b decide membership.
        std::vector<std::pair<int, int>> edges; // x, +-1 for a (1) or b (2)
        for (const Span& s : sa) edges.insert(edges.end(), {{s.left, 1}, {s.right, -1}});
        for (const Span& s : sb) edges.insert(edges.end(), {{s.left, 2}, {s.right, -2}});
        std::sort(edges.begin(), edges.end(),
                  [](const auto& p, const auto& q) { return p.first < q.first; });
        result.clear();
        int inA = 0, inB = 0;
        bool inside = false;
        int start = 0;
        for (size_t e = 0; e < edges.size();) {
            const int x = edges[e].first;
            // All edges at one x are applied before membership is decided. Uniting 0..5 with 5..10
            // therefore never drops out at 5 and gives one span 0..10, which keeps rects in a band
            // from touching.
            for (; e < edges.size() && edges[e].first == x; ++e) {
                const int k = edges[e].second;
                if (k == 1 || k == -1) inA += k;
                else inB += k / 2;
            }
            bool now = false;
            switch (op) {
            case Op::Union: now = inA > 0 || inB > 0; break;
            case Op::Intersect: now = inA > 0 && inB > 0; break;
            case Op::Subtract: now = inA > 0 && inB <= 0; break;
            }
            if (now && !inside) start = x;
            if (!now && inside && x > start) result.push_back({start, x});
            inside = now;
        }
        // previousBottom stays at the last filled band, so equal spans on both sides of a gap are
        // not merged across it.
        if (result.empty()) continue;
        // Same spans directly below: the earlier rects grow instead of new ones being added. Bands
        // 0..10 and 10..20 with span 3..8 become one rect of rows 0..20.
        if (previousBottom == y0 && result == previous) {
            for (size_t k = previousStart; k < out.rects_.size(); ++k) out.rects_[k].bottom = int16_t(y1);
        } else {
            previousStart = out.rects_.size();
            for (const Span& s : result) out.rects_.push_back(rect(s.left, y0, s.right, y1));
            previous = result;
        }
        previousBottom = y1;
    }
    return out;
}

Region Region::united(const Region& other) const { return combine(*this, other, Op::Union); }
Region Region::intersected(const Region& other) const { return combine(*this, other, Op::Intersect); }
Region Region::subtracted(const Region& other) const { return combine(*this, other, Op::Subtract); }

Region Region::offset(int dh, int dv) const {
    const Rect b = bounds();
    if (int(b.left) + dh >= INT16_MIN && int(b.right) + dh <= INT16_MAX && int(b.top) + dv >= INT16_MIN &&
        int(b.bottom) + dv <= INT16_MAX) {
        Region moved = *this; // a plain move keeps the list canonical
        for (Rect& r : moved.rects_) r = offsetRect(r, dh, dv);
        return moved;
    }
    // Clamping can flatten rects or make them meet, so the list is rebuilt by uniting. A rect of
    // columns 32760..32765 moved right by 10 has both edges clamped to 32767 and vanishes.
    Region clamped;
    for (const Rect& r : rects_) clamped.unite(offsetRect(r, dh, dv));
    return clamped;
}

} // namespace lumetra::raster
