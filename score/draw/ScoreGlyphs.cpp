// The program's own music glyphs: one outline per symbol, built from ellipses, cubic strokes
// and polygons and fitted to the symbol's box at unit 16. Contours combine by the non-zero
// rule: every filled part runs one way, every hole the other, so strokes that cross or meet
// stay filled where they overlap.
#include "score/draw/ScoreSymbols.h"
#include "ui/draw/UGlyphOutline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace lumetra {

namespace {

std::array<UGlyphOutline, ScoreSymbols::kCount>& glyphs()
{
    static std::array<UGlyphOutline, ScoreSymbols::kCount> table;
    return table;
}

struct Pt {
    float x, y;
};

Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, float k) { return {a.x * k, a.y * k}; }

// Design space to glyph units: x' = a·x + b·y + e, y' = d·y + f (b slants letters).
struct Affine {
    float a = 1.0f, b = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;
    Pt operator()(Pt p) const { return {a * p.x + b * p.y + e, d * p.y + f}; }
};

// One glyph under construction. Every point is kept inside the symbol's box, and a cubic stays
// inside its control points, so no glyph ever inks outside the box the layout reserved.
class Canvas {
public:
    Canvas(UGlyphOutline& g, float left, float top, float right, float bottom)
        : g_(g), l(left), t(top), r(right), b(bottom)
    {
    }
    // A part of the box, drawing into the same glyph.
    Canvas sub(float left, float top, float right, float bottom) const { return Canvas(g_, left, top, right, bottom); }

    float width() const { return r - l; }
    float height() const { return b - t; }

    // The unit square onto the box, `inset` glyph units inside it; widths in glyph units.
    Canvas& square(float inset = 0.0f)
    {
        return fit(0, 0, 1, 1, l + inset, t + inset, r - inset, b - inset, 0.0f, 1.0f);
    }
    // Glyph units of a reference box onto this box, widths scaled with the height.
    Canvas& reference(float x0, float y0, float x1, float y1)
    {
        return fit(x0, y0, x1, y1, l, t, r, b, 0.0f, height() / (y1 - y0));
    }
    // The design rectangle (x0, y0)-(x1, y1) onto the glyph rectangle, slanted by `slant`
    // (x moves right by slant·height going up); widths are design units × `widthScale`.
    Canvas& fit(float x0, float y0, float x1, float y1, float X0, float Y0, float X1, float Y1, float slant,
                float widthScale)
    {
        // The slant widens the design's x extent; fit the slanted extent.
        const float sx0 = x0 - slant * y1, sx1 = x1 - slant * y0;
        m_.a = (X1 - X0) / std::max(1e-3f, sx1 - sx0);
        m_.b = -slant * m_.a;
        m_.e = X0 - m_.a * sx0;
        m_.d = (Y1 - Y0) / std::max(1e-3f, y1 - y0);
        m_.f = Y0 - m_.d * y0;
        w_ = widthScale;
        return *this;
    }
    const Affine& transform() const { return m_; }
    void setTransform(const Affine& m, float widthScale)
    {
        m_ = m;
        w_ = widthScale;
    }

    void ellipse(Pt c, float rx, float ry, bool hole = false, float angle = 0.0f)
    {
        constexpr float k = 0.5522847f;
        const float co = std::cos(angle), si = std::sin(angle);
        auto at = [&](float u, float v) { return m_({c.x + u * co - v * si, c.y + u * si + v * co}); };
        begin(at(rx, 0));
        cubic(at(rx, k * ry), at(k * rx, ry), at(0, ry));
        cubic(at(-k * rx, ry), at(-rx, k * ry), at(-rx, 0));
        cubic(at(-rx, -k * ry), at(-k * rx, -ry), at(0, -ry));
        cubic(at(k * rx, -ry), at(rx, -k * ry), at(rx, 0));
        end(hole);
    }
    // A filled ellipse turned by `angle`, drawn as cubics between its four extreme points (the
    // leftmost, topmost, rightmost and lowest), each arc the affine image of a circle's.
    void extremeEllipse(Pt c, float rx, float ry, float angle)
    {
        const float co = std::cos(angle), si = std::sin(angle);
        auto at = [&](float t) {
            const float u = rx * std::cos(t), v = ry * std::sin(t);
            return m_({c.x + u * co - v * si, c.y + u * si + v * co});
        };
        auto slope = [&](float t) {
            const float u = -rx * std::sin(t), v = ry * std::cos(t);
            return Pt{u * co - v * si, u * si + v * co};
        };
        constexpr float kTwoPi = 6.28318531f;
        const float tx = std::atan2(-ry * si, rx * co), ty = std::atan2(ry * co, rx * si);
        std::array<float, 4> ts = {tx, tx + kTwoPi / 2.0f, ty, ty + kTwoPi / 2.0f};
        for (float& t : ts)
            t = std::fmod(std::fmod(t, kTwoPi) + kTwoPi, kTwoPi);
        std::sort(ts.begin(), ts.end());
        begin(at(ts[0]));
        for (size_t i = 0; i < ts.size(); ++i) {
            const float t0 = ts[i], t1 = i + 1 < ts.size() ? ts[i + 1] : ts[0] + kTwoPi;
            const float alpha = 4.0f / 3.0f * std::tan((t1 - t0) / 4.0f);
            const Pt p0 = at(t0), p1 = at(t1);
            cubic(p0 + slope(t0) * alpha, p1 - slope(t1) * alpha, p1);
        }
        end(false);
    }
    // An elliptic band: the outer ellipse less the inner one.
    void ring(Pt c, float rx, float ry, float tx, float ty, float angle = 0.0f)
    {
        ellipse(c, rx, ry, false, angle);
        ellipse(c, rx - tx, ry - ty, true, angle);
    }
    // A round dot of radius `radius` glyph units, whatever the design scale.
    void dot(Pt c, float radius)
    {
        const Affine keep = m_;
        const Pt at = m_(c);
        m_ = Affine();
        ellipse(at, radius, radius);
        m_ = keep;
    }
    void polygon(std::initializer_list<Pt> points, bool hole = false)
    {
        bool first = true;
        for (Pt p : points) {
            if (first)
                begin(m_(p));
            else
                line(m_(p));
            first = false;
        }
        end(hole);
    }
    void rect(float x0, float y0, float x1, float y1, bool hole = false)
    {
        polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, hole);
    }
    // A straight stroke of width `w` with square ends.
    void stroke(Pt p, Pt q, float w) { curve(p, p + (q - p) * (1.0f / 3.0f), p + (q - p) * (2.0f / 3.0f), q, w, w, w, 1); }
    // Strokes through the points, their joints rounded.
    void strokes(std::initializer_list<Pt> points, float w)
    {
        const Pt* prev = nullptr;
        size_t i = 0;
        for (const Pt& p : points) {
            if (prev) {
                stroke(*prev, p, w);
                if (i + 1 < points.size())
                    dot(p, w * w_ / 2.0f);
            }
            prev = &p;
            ++i;
        }
    }
    // A cubic stroke whose width runs from w0 through wm (at its middle) to w1.
    void curve(Pt p0, Pt p1, Pt p2, Pt p3, float w0, float wm, float w1, int steps = 20)
    {
        const Pt q0 = m_(p0), q1 = m_(p1), q2 = m_(p2), q3 = m_(p3);
        // The width as a quadratic through w0, wm and w1.
        const float c = 2.0f * wm - (w0 + w1) / 2.0f;
        std::vector<Pt> left, right;
        for (int i = 0; i <= steps; ++i) {
            const float s = float(i) / float(steps), u = 1.0f - s;
            const Pt p = q0 * (u * u * u) + q1 * (3 * u * u * s) + q2 * (3 * u * s * s) + q3 * (s * s * s);
            Pt d = (q1 - q0) * (3 * u * u) + (q2 - q1) * (6 * u * s) + (q3 - q2) * (3 * s * s);
            float len = std::hypot(d.x, d.y);
            if (len < 1e-4f) {
                d = q3 - q0;
                len = std::max(1e-4f, std::hypot(d.x, d.y));
            }
            const float half = (u * u * w0 + 2 * u * s * c + s * s * w1) * w_ / 2.0f;
            const Pt n{-d.y / len * half, d.x / len * half};
            left.push_back(p + n);
            right.push_back(p - n);
        }
        begin(left.front());
        for (size_t i = 1; i < left.size(); ++i)
            line(left[i]);
        for (size_t i = right.size(); i-- > 0;)
            line(right[i]);
        end(false);
    }

private:
    struct Segment {
        bool cubic;
        Pt c1, c2, to;
    };

    Pt clamp(Pt p) const { return {std::clamp(p.x, l, r), std::clamp(p.y, t, b)}; }
    void begin(Pt p)
    {
        start_ = clamp(p);
        segments_.clear();
    }
    void line(Pt p) { segments_.push_back({false, {}, {}, clamp(p)}); }
    void cubic(Pt c1, Pt c2, Pt p) { segments_.push_back({true, clamp(c1), clamp(c2), clamp(p)}); }
    // Writes the contour running the way its kind asks: filled parts with a positive area over
    // their control points (y down), holes with a negative one.
    void end(bool hole)
    {
        float area = 0.0f;
        Pt last = start_;
        auto edge = [&](Pt p) {
            area += last.x * p.y - p.x * last.y;
            last = p;
        };
        for (const Segment& s : segments_) {
            if (s.cubic) {
                edge(s.c1);
                edge(s.c2);
            }
            edge(s.to);
        }
        edge(start_);
        if (segments_.empty() || std::abs(area) < 1e-3f)
            return;
        if ((area > 0.0f) == hole) {
            // Reversed: from the last point back, each cubic with its control points swapped.
            std::vector<Segment> reversed;
            for (size_t i = segments_.size(); i-- > 0;) {
                const Pt from = i == 0 ? start_ : segments_[i - 1].to;
                reversed.push_back({segments_[i].cubic, segments_[i].c2, segments_[i].c1, from});
            }
            start_ = segments_.back().to;
            segments_.swap(reversed);
        }
        g_.moveTo(start_.x, start_.y);
        for (const Segment& s : segments_) {
            if (s.cubic)
                g_.cubicTo(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.to.x, s.to.y);
            else
                g_.lineTo(s.to.x, s.to.y);
        }
        g_.close();
    }

    UGlyphOutline& g_;
    Affine m_;
    float w_ = 1.0f;
    Pt start_{};
    std::vector<Segment> segments_;

public:
    const float l, t, r, b;
};

// ---- Letters and figures ------------------------------------------------------------------
// Designed on a baseline at y 0, x-height 1 (up is negative), capitals and figures 1.4 high,
// descenders to 0.7; widths are in the same units. `w` is the main stroke width.

float letterAdvance(char c)
{
    switch (c) {
    case 'm': return 1.3f;
    case 'f': return 0.75f;
    case 'r': return 0.8f;
    case 's': return 0.8f;
    case 'z': return 0.9f;
    case 't': return 0.7f;
    case '.': return 0.35f;
    case '1': return 0.75f;
    case ' ': return 0.35f;
    default: return 1.0f;
    }
}

void letter(Canvas& k, char c, float x, float w)
{
    const float h = w * 0.45f; // hairline
    auto P = [&](float u, float v) { return Pt{x + u, v}; };
    switch (c) {
    case 'p':
        k.stroke(P(0.2f, -1.0f), P(0.2f, 0.7f), w);
        k.ring(P(0.58f, -0.5f), 0.4f, 0.5f, w * 0.9f, h);
        k.stroke(P(0.0f, 0.68f), P(0.5f, 0.68f), h);
        break;
    case 'm':
        k.stroke(P(0.15f, -1.0f), P(0.15f, 0.0f), w);
        k.curve(P(0.15f, -0.65f), P(0.3f, -1.1f), P(0.65f, -1.1f), P(0.65f, -0.6f), h, w * 0.8f, w);
        k.stroke(P(0.65f, -0.6f), P(0.65f, 0.0f), w);
        k.curve(P(0.65f, -0.65f), P(0.8f, -1.1f), P(1.15f, -1.1f), P(1.15f, -0.6f), h, w * 0.8f, w);
        k.stroke(P(1.15f, -0.6f), P(1.15f, 0.0f), w);
        break;
    case 'f':
        k.curve(P(0.95f, -1.45f), P(0.75f, -1.75f), P(0.45f, -1.6f), P(0.45f, -1.1f), h, w * 0.7f, w);
        k.stroke(P(0.45f, -1.1f), P(0.33f, 0.42f), w);
        k.curve(P(0.33f, 0.42f), P(0.3f, 0.75f), P(0.05f, 0.75f), P(-0.1f, 0.55f), w, w * 0.7f, h);
        k.stroke(P(0.1f, -1.0f), P(0.8f, -1.0f), h);
        break;
    case 's':
        k.curve(P(0.72f, -0.88f), P(0.55f, -1.08f), P(0.1f, -1.02f), P(0.2f, -0.72f), h, w * 0.6f, w * 0.8f);
        k.curve(P(0.2f, -0.72f), P(0.3f, -0.45f), P(0.8f, -0.5f), P(0.72f, -0.22f), w * 0.8f, w, w * 0.8f);
        k.curve(P(0.72f, -0.22f), P(0.62f, 0.08f), P(0.15f, 0.05f), P(0.05f, -0.15f), w * 0.8f, w * 0.6f, h);
        break;
    case 'z':
        k.stroke(P(0.1f, -0.96f), P(0.82f, -0.96f), h);
        k.stroke(P(0.82f, -0.96f), P(0.08f, -0.04f), w);
        k.stroke(P(0.08f, -0.04f), P(0.8f, -0.04f), h);
        break;
    case 'r':
        k.stroke(P(0.18f, -1.0f), P(0.18f, 0.0f), w);
        k.curve(P(0.18f, -0.6f), P(0.35f, -1.05f), P(0.6f, -1.05f), P(0.78f, -0.88f), h, w * 0.8f, w * 0.6f);
        break;
    case 'e':
        k.stroke(P(0.12f, -0.52f), P(0.86f, -0.52f), h);
        k.curve(P(0.86f, -0.52f), P(0.9f, -1.08f), P(0.1f, -1.12f), P(0.1f, -0.5f), h, w, w);
        k.curve(P(0.1f, -0.5f), P(0.1f, 0.05f), P(0.7f, 0.05f), P(0.88f, -0.2f), w, w * 0.7f, h);
        break;
    case 'd':
        k.ring(P(0.42f, -0.5f), 0.36f, 0.5f, w * 0.9f, h);
        k.stroke(P(0.8f, -1.5f), P(0.8f, 0.0f), w);
        break;
    case 'a':
        k.ring(P(0.42f, -0.5f), 0.36f, 0.5f, w * 0.9f, h);
        k.stroke(P(0.8f, -1.0f), P(0.8f, 0.0f), w);
        break;
    case 'b':
        k.stroke(P(0.2f, -1.5f), P(0.2f, 0.0f), w);
        k.ring(P(0.58f, -0.5f), 0.38f, 0.5f, w * 0.9f, h);
        break;
    case 'v':
        k.stroke(P(0.05f, -1.0f), P(0.45f, 0.0f), w);
        k.stroke(P(0.45f, 0.0f), P(0.88f, -1.0f), h);
        break;
    case 't':
        k.stroke(P(0.3f, -1.4f), P(0.3f, -0.2f), w);
        k.curve(P(0.3f, -0.2f), P(0.3f, 0.05f), P(0.55f, 0.05f), P(0.68f, -0.12f), w, w * 0.7f, h);
        k.stroke(P(0.02f, -1.0f), P(0.65f, -1.0f), h);
        break;
    case 'T':
        k.stroke(P(0.02f, -1.35f), P(0.98f, -1.35f), w);
        k.stroke(P(0.5f, -1.35f), P(0.5f, 0.0f), w);
        break;
    case 'A':
        k.stroke(P(0.04f, 0.0f), P(0.5f, -1.38f), w);
        k.stroke(P(0.5f, -1.38f), P(0.96f, 0.0f), w);
        k.stroke(P(0.24f, -0.45f), P(0.76f, -0.45f), w * 0.8f);
        break;
    case 'B':
        k.stroke(P(0.12f, -1.38f), P(0.12f, 0.0f), w);
        k.stroke(P(0.12f, -1.35f), P(0.55f, -1.35f), w * 0.8f);
        k.curve(P(0.55f, -1.35f), P(0.95f, -1.35f), P(0.95f, -0.72f), P(0.55f, -0.72f), w * 0.8f, w, w * 0.8f);
        k.stroke(P(0.12f, -0.72f), P(0.55f, -0.72f), w * 0.8f);
        k.curve(P(0.55f, -0.72f), P(1.02f, -0.72f), P(1.02f, -0.04f), P(0.55f, -0.04f), w * 0.8f, w, w * 0.8f);
        k.stroke(P(0.55f, -0.04f), P(0.12f, -0.04f), w * 0.8f);
        break;
    case 'P':
        k.stroke(P(0.12f, -1.38f), P(0.12f, 0.0f), w);
        k.stroke(P(0.12f, -1.35f), P(0.5f, -1.35f), w * 0.8f);
        k.curve(P(0.5f, -1.35f), P(1.0f, -1.35f), P(1.0f, -0.6f), P(0.5f, -0.6f), w * 0.8f, w, w * 0.8f);
        k.stroke(P(0.5f, -0.6f), P(0.12f, -0.6f), w * 0.8f);
        break;
    case '.': k.ellipse(P(0.15f, -0.12f), 0.12f, 0.12f); break;
    case '0': k.ring(P(0.45f, -0.7f), 0.42f, 0.7f, w * 1.1f, h); break;
    case '1':
        k.stroke(P(0.42f, -1.4f), P(0.42f, 0.0f), w * 1.1f);
        k.stroke(P(0.42f, -1.38f), P(0.05f, -1.05f), h * 1.3f);
        k.stroke(P(0.1f, -0.04f), P(0.72f, -0.04f), h);
        break;
    case '2':
        k.curve(P(0.08f, -1.0f), P(0.1f, -1.5f), P(0.88f, -1.5f), P(0.82f, -0.98f), h, w, w);
        k.curve(P(0.82f, -0.98f), P(0.76f, -0.6f), P(0.2f, -0.38f), P(0.06f, -0.04f), w, w * 0.8f, h);
        k.stroke(P(0.06f, -0.04f), P(0.9f, -0.04f), w);
        break;
    case '3':
        k.curve(P(0.1f, -1.15f), P(0.25f, -1.5f), P(0.85f, -1.45f), P(0.8f, -1.1f), h, w * 0.8f, w);
        k.curve(P(0.8f, -1.1f), P(0.76f, -0.82f), P(0.5f, -0.76f), P(0.38f, -0.76f), w, w * 0.7f, h);
        k.curve(P(0.38f, -0.76f), P(1.0f, -0.76f), P(1.0f, 0.02f), P(0.45f, -0.01f), h, w * 1.1f, w * 0.8f);
        k.curve(P(0.45f, -0.01f), P(0.3f, -0.01f), P(0.12f, -0.05f), P(0.05f, -0.22f), w * 0.8f, w * 0.6f, h);
        break;
    case '4':
        k.stroke(P(0.66f, -1.4f), P(0.05f, -0.42f), h * 1.3f);
        k.stroke(P(0.05f, -0.42f), P(0.95f, -0.42f), h * 1.3f);
        k.stroke(P(0.66f, -1.4f), P(0.66f, 0.0f), w * 1.1f);
        break;
    case '5':
        k.stroke(P(0.26f, -1.36f), P(0.86f, -1.36f), w);
        k.stroke(P(0.26f, -1.38f), P(0.18f, -0.78f), h * 1.3f);
        k.curve(P(0.18f, -0.78f), P(0.55f, -0.98f), P(0.96f, -0.8f), P(0.92f, -0.45f), h, w, w * 1.1f);
        k.curve(P(0.92f, -0.45f), P(0.88f, 0.05f), P(0.3f, 0.06f), P(0.06f, -0.16f), w * 1.1f, w * 0.8f, h);
        break;
    case '6':
        k.ring(P(0.48f, -0.45f), 0.42f, 0.45f, w, h);
        k.curve(P(0.82f, -1.25f), P(0.6f, -1.5f), P(0.1f, -1.45f), P(0.07f, -0.5f), h, w * 0.8f, w);
        break;
    case '7':
        k.stroke(P(0.08f, -1.36f), P(0.92f, -1.36f), w);
        k.curve(P(0.92f, -1.36f), P(0.6f, -0.95f), P(0.42f, -0.5f), P(0.4f, 0.0f), h, w, w * 1.1f);
        break;
    case '8':
        k.ring(P(0.48f, -1.05f), 0.34f, 0.33f, w * 0.8f, h);
        k.ring(P(0.48f, -0.38f), 0.42f, 0.38f, w, h);
        break;
    case '9':
        k.ring(P(0.48f, -0.95f), 0.42f, 0.45f, w, h);
        k.curve(P(0.9f, -0.9f), P(0.93f, -0.05f), P(0.4f, 0.08f), P(0.12f, -0.14f), w, w * 0.8f, h);
        break;
    default: break;
    }
}

// A text of letters and figures fitted to the box: its design extent (`top` to `bottom`, x 0
// to the sum of advances) onto the box, slanted for the dynamics' italic.
// The letters fill the box's height; `keepShape` keeps their proportions where the box is wider
// than they are (they start at its left edge) and only narrows them where it is not.
void text(Canvas& k, std::string_view s, float top, float bottom, float weight, float slant, bool keepShape = false)
{
    float width = 0.0f;
    for (char c : s)
        width += letterAdvance(c);
    const float pad = weight / 2.0f;
    float right = k.r;
    if (keepShape) {
        const float scale = k.height() / (bottom - top + 2.0f * pad);
        right = std::min(k.r, k.l + (width + 2.0f * pad + slant * (bottom - top + 2.0f * pad)) * scale);
    }
    k.fit(-pad, top - pad, width + pad, bottom + pad, k.l, k.t, right, k.b, slant, 1.0f);
    // Widths in design units: scale with the letters' height.
    k.setTransform(k.transform(), k.transform().d);
    float x = 0.0f;
    for (char c : s) {
        letter(k, c, x, weight);
        x += letterAdvance(c);
    }
}

// A dynamic mark: italic letters; those with an f reach up to the ascender.
void dynamic(Canvas& k, std::string_view s)
{
    const bool tall = s.find('f') != std::string_view::npos;
    text(k, s, tall ? -1.75f : -1.12f, 0.75f, 0.24f, 0.22f, true);
}

// Glyphs that are letters: dynamics in their italic, the others upright or leaning by their
// slant (top, bottom, weight and slant as `text` takes them).
struct TextGlyph {
    int16_t symbol;
    const char* text;
    bool dynamic;
    float top, bottom, weight, slant;
};
constexpr TextGlyph kTextGlyphs[] = {
    {50, "ppp", true, 0, 0, 0, 0},
    {51, "pp", true, 0, 0, 0, 0},
    {52, "p", true, 0, 0, 0, 0},
    {53, "mp", true, 0, 0, 0, 0},
    {54, "mf", true, 0, 0, 0, 0},
    {55, "f", true, 0, 0, 0, 0},
    {56, "ff", true, 0, 0, 0, 0},
    {57, "fff", true, 0, 0, 0, 0},
    {58, "sf", true, 0, 0, 0, 0},
    {133, "sffz", true, 0, 0, 0, 0},
    {134, "sfff", true, 0, 0, 0, 0},
    {136, "rf", true, 0, 0, 0, 0},
    {137, "fp", true, 0, 0, 0, 0},
    {177, "sff", true, 0, 0, 0, 0},
    {204, "ffff", true, 0, 0, 0, 0},
    {205, "pppp", true, 0, 0, 0, 0},
    {206, "sfz", true, 0, 0, 0, 0},
    {207, "sfp", true, 0, 0, 0, 0},
    {215, "fz", true, 0, 0, 0, 0},
    {40, "Ped.", false, -1.45f, 0.05f, 0.24f, 0.15f},
    {121, "Ped.", false, -1.45f, 0.05f, 0.24f, 0.15f},
    {70, "tr", false, -1.45f, 0.05f, 0.26f, 0.2f},
    {145, "8va", false, -1.5f, 0.05f, 0.2f, 0.1f},
    // The octave lines' signs: the octave above and below, two octaves above and below.
    {95, "8va", false, -1.5f, 0.05f, 0.2f, 0.1f},
    {97, "8vb", false, -1.5f, 0.05f, 0.2f, 0.1f},
    {96, "15ma", false, -1.5f, 0.05f, 0.2f, 0.1f},
    {98, "15mb", false, -1.5f, 0.05f, 0.2f, 0.1f},
    {146, "8vb", false, -1.5f, 0.05f, 0.2f, 0.1f},
    {147, "15", false, -1.42f, 0.02f, 0.26f, 0.0f},
};

const TextGlyph* textGlyph(int16_t symbol)
{
    for (const TextGlyph& g : kTextGlyphs)
        if (g.symbol == symbol)
            return &g;
    return nullptr;
}

// ---- Note heads ---------------------------------------------------------------------------

// The oval of a head tilted up to the right, its ink filling its box's height (the box of a
// head is one staff space: the head touches the lines on both sides) and most of its width; a
// hole leaves it open. The axes are those whose tilted oval has exactly that extent, and the
// oval is cut at its four extreme points, where its tangent runs along the box, so that no
// control point has to be clamped and the ink reaches the box's edges.
void tiltedHead(Canvas& k, float tilt, float holeRx, float holeRy, float holeTilt)
{
    // In glyph units, so that the tilt turns a true ellipse.
    k.setTransform(Affine(), 1.0f);
    const Pt at{(k.l + k.r) / 2.0f, (k.t + k.b) / 2.0f};
    const float w = k.width() * 0.49f, h = k.height() / 2.0f;
    const float c2 = std::cos(tilt) * std::cos(tilt), s2 = std::sin(tilt) * std::sin(tilt);
    // The extents of an oval of axes rx, ry turned by the tilt: w² = rx²c² + ry²s², h² = rx²s² + ry²c².
    const float rx = std::sqrt(std::max(1.0f, (w * w * c2 - h * h * s2) / (c2 - s2)));
    const float ry = std::sqrt(std::max(1.0f, (h * h * c2 - w * w * s2) / (c2 - s2)));
    k.extremeEllipse(at, rx, ry, tilt);
    if (holeRx > 0.0f)
        k.ellipse(at, rx * holeRx, ry * holeRy, true, holeTilt);
}

enum class Fill { kSolid, kOpen };

void diamond(Canvas& k, Fill fill)
{
    k.square();
    k.polygon({{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.5f}});
    if (fill == Fill::kOpen)
        k.polygon({{0.5f, 0.26f}, {0.74f, 0.5f}, {0.5f, 0.74f}, {0.26f, 0.5f}}, true);
}

void triangle(Canvas& k, bool up, Fill fill)
{
    k.square();
    const float a = up ? 0.0f : 1.0f, z = 1.0f - a;
    k.polygon({{0.5f, a}, {1.0f, z}, {0.0f, z}});
    if (fill == Fill::kOpen) {
        const float ia = up ? 0.34f : 0.66f, iz = up ? 0.84f : 0.16f;
        k.polygon({{0.5f, ia}, {0.8f, iz}, {0.2f, iz}}, true);
    }
}

void squareHead(Canvas& k, Fill fill)
{
    k.square();
    k.rect(0.04f, 0.0f, 0.96f, 1.0f);
    if (fill == Fill::kOpen)
        k.rect(0.2f, 0.24f, 0.8f, 0.76f, true);
}

void slashHead(Canvas& k, Fill fill)
{
    k.square();
    k.polygon({{0.62f, 0.0f}, {1.0f, 0.0f}, {0.38f, 1.0f}, {0.0f, 1.0f}});
    if (fill == Fill::kOpen)
        k.polygon({{0.7f, 0.12f}, {0.8f, 0.12f}, {0.3f, 0.88f}, {0.2f, 0.88f}}, true);
}

// `inset` 0: the strokes run into the box's corners, cut along its edges (a head that fills its
// space); else they end inside it.
void crossHead(Canvas& k, float w, float inset)
{
    k.square(inset);
    k.stroke({0.0f, 0.0f}, {1.0f, 1.0f}, w);
    k.stroke({0.0f, 1.0f}, {1.0f, 0.0f}, w);
}

// A ring; a head's (`ry` 0.5) fills its box's height.
void roundRing(Canvas& k, float w, float ry = 0.46f)
{
    k.square();
    k.ring({0.5f, 0.5f}, 0.46f, ry, w / k.width(), w / k.height());
}

// The double whole note: an open oval between two pairs of bars.
void breve(Canvas& k, bool square)
{
    k.square();
    const float bw = 0.035f;
    for (float x : {0.0f, 0.09f, 1.0f - 0.09f - bw, 1.0f - bw})
        k.rect(x, 0.0f, x + bw, 1.0f);
    if (square) {
        k.rect(0.0f, 0.22f, 1.0f, 0.36f);
        k.rect(0.0f, 0.64f, 1.0f, 0.78f);
    } else {
        k.ellipse({0.5f, 0.5f}, 0.33f, 0.34f);
        k.ellipse({0.5f, 0.5f}, 0.17f, 0.22f, true);
    }
}

// ---- Accidentals --------------------------------------------------------------------------
// `s` scales the strokes with the glyph's size (1 for the full size).

void flatShape(Canvas& k, float x0, float x1, float s, bool mirrored = false)
{
    auto X = [&](float u) { return mirrored ? x1 - (u - x0) : u; };
    const float w = x1 - x0;
    k.stroke({X(x0 + 0.1f * w), 0.0f}, {X(x0 + 0.1f * w), 1.0f}, 12.0f * s);
    k.curve({X(x0 + 0.1f * w), 0.66f}, {X(x0 + 0.55f * w), 0.44f}, {X(x0 + 1.15f * w), 0.62f},
            {X(x0 + 0.1f * w), 0.99f}, 8.0f * s, 26.0f * s, 8.0f * s);
}

void flat(Canvas& k, float s)
{
    k.square(6.0f * s);
    flatShape(k, 0.0f, 1.0f, s);
}

void doubleFlat(Canvas& k, float s)
{
    k.square(6.0f * s);
    flatShape(k, 0.0f, 0.5f, s);
    flatShape(k, 0.5f, 1.0f, s);
}

void sharp(Canvas& k, float s)
{
    k.square(8.0f * s);
    k.stroke({0.3f, 0.06f}, {0.3f, 1.0f}, 11.0f * s);
    k.stroke({0.7f, 0.0f}, {0.7f, 0.94f}, 11.0f * s);
    k.stroke({0.0f, 0.38f}, {1.0f, 0.27f}, 28.0f * s);
    k.stroke({0.0f, 0.73f}, {1.0f, 0.62f}, 28.0f * s);
}

void natural(Canvas& k, float s)
{
    k.square(7.0f * s);
    k.stroke({0.12f, 0.0f}, {0.12f, 0.74f}, 11.0f * s);
    k.stroke({0.88f, 0.26f}, {0.88f, 1.0f}, 11.0f * s);
    k.stroke({0.12f, 0.38f}, {0.88f, 0.28f}, 26.0f * s);
    k.stroke({0.12f, 0.72f}, {0.88f, 0.62f}, 26.0f * s);
}

void doubleSharp(Canvas& k, float s)
{
    k.square(7.0f * s);
    k.stroke({0.15f, 0.15f}, {0.85f, 0.85f}, 13.0f * s);
    k.stroke({0.15f, 0.85f}, {0.85f, 0.15f}, 13.0f * s);
    for (float x : {0.0f, 0.68f})
        for (float y : {0.0f, 0.68f})
            k.rect(x, y, x + 0.32f, y + 0.32f);
}

// The quarter-tone forms: a flat drawn backwards, beside a flat, or a sharp with one or three
// upright strokes.
void quarterFlat(Canvas& k, bool withFlat)
{
    k.square(6.0f);
    if (withFlat) {
        flatShape(k, 0.0f, 0.5f, 1.0f, true);
        flatShape(k, 0.5f, 1.0f, 1.0f);
    } else {
        flatShape(k, 0.0f, 1.0f, 1.0f, true);
    }
}

void quarterSharp(Canvas& k, int uprights)
{
    k.square(8.0f);
    for (int i = 0; i < uprights; ++i) {
        const float x = uprights == 1 ? 0.5f : 0.15f + 0.35f * float(i);
        k.stroke({x, 0.0f}, {x, 1.0f}, 10.0f);
    }
    k.stroke({0.0f, 0.38f}, {1.0f, 0.28f}, 26.0f);
    k.stroke({0.0f, 0.72f}, {1.0f, 0.62f}, 26.0f);
}

void slashedFlat(Canvas& k)
{
    flat(k, 1.0f);
    k.stroke({0.0f, 0.45f}, {0.6f, 0.3f}, 10.0f);
}

// ---- Rests and flags ----------------------------------------------------------------------

void blockRest(Canvas& k, bool hanging)
{
    k.square();
    k.rect(0.15f, 0.0f, 0.85f, 1.0f);
    k.rect(0.0f, hanging ? 0.0f : 0.86f, 1.0f, hanging ? 0.14f : 1.0f);
}

void quarterRest(Canvas& k, float s)
{
    k.square(8.0f * s);
    k.stroke({0.32f, 0.0f}, {0.78f, 0.3f}, 12.0f * s);
    k.stroke({0.78f, 0.3f}, {0.3f, 0.53f}, 34.0f * s);
    k.stroke({0.3f, 0.53f}, {0.8f, 0.76f}, 12.0f * s);
    k.curve({0.8f, 0.76f}, {0.25f, 0.6f}, {0.05f, 0.92f}, {0.5f, 1.0f}, 12.0f * s, 26.0f * s, 8.0f * s);
    k.dot({0.3f, 0.53f}, 6.0f * s);
}

// An eighth rest and its shorter kin: `n` hooks on a slanted stem, from the top down.
void hookedRest(Canvas& k, int n, float s)
{
    k.setTransform(Affine(), 1.0f);
    const float r = 21.0f * s, w = 11.0f * s;
    const float top = k.t + r, bottom = k.b - w, right = k.r - w, left = k.l + k.width() * 0.35f;
    const float gap = (k.height() - 2.0f * r) / (float(n) + 0.85f);
    auto stemX = [&](float y) { return right + (left - right) * (y - k.t) / (bottom - k.t); };
    k.stroke({right, k.t + w}, {left, bottom}, w);
    for (int i = 0; i < n; ++i) {
        const float y = top + float(i) * gap;
        const float bx = std::max(k.l + r, stemX(y) - 2.6f * r);
        k.dot({bx, y}, r);
        k.curve({bx, y + r * 0.4f}, {bx + r, y + r * 1.4f}, {stemX(y) - r, y + r}, {stemX(y - r * 0.5f), y - r * 0.5f},
                w * 0.8f, w, w);
    }
}

// Flags hang from the stem end of an up stem (`up`) or rise from that of a down stem.
void flags(Canvas& k, int n, bool up, float s)
{
    k.setTransform(Affine(), 1.0f);
    const float h1 = k.height() / (1.0f + 0.27f * float(n - 1)), gap = 0.27f * h1;
    const float w0 = 28.0f * s, x0 = k.l + w0 / 2.0f, W = k.width();
    for (int i = 0; i < n; ++i) {
        const float y0 = up ? k.t + float(i) * gap : k.b - float(i) * gap;
        const float dir = up ? 1.0f : -1.0f;
        auto P = [&](float u, float v) { return Pt{x0 + u * (W - w0 / 2.0f), y0 + dir * v * h1}; };
        k.curve(P(0.0f, 0.0f), P(0.05f, 0.38f), P(1.05f, 0.42f), P(0.78f, i + 1 == n ? 0.98f : 0.86f), w0, 20.0f * s,
                5.0f * s);
    }
}

// ---- Clefs --------------------------------------------------------------------------------

void gClef(Canvas& k)
{
    k.reference(0, -425, 240, 251);
    k.curve({150, 22}, {142, 58}, {92, 45}, {93, 2}, 9, 11, 14);
    k.curve({93, 2}, {95, -45}, {122, -76}, {145, -76}, 14, 14, 12);
    k.curve({145, -76}, {195, -76}, {226, -38}, {222, 8}, 12, 22, 30);
    k.curve({222, 8}, {218, 68}, {170, 100}, {118, 100}, 30, 30, 26);
    k.curve({118, 100}, {55, 100}, {18, 52}, {22, -14}, 26, 34, 24);
    k.curve({22, -14}, {28, -110}, {145, -165}, {152, -262}, 24, 18, 12);
    k.curve({152, -262}, {160, -350}, {168, -412}, {136, -414}, 12, 12, 10);
    k.curve({136, -414}, {92, -412}, {82, -345}, {96, -292}, 10, 12, 14);
    k.curve({96, -292}, {118, -150}, {152, 30}, {154, 180}, 14, 16, 14);
    k.curve({154, 180}, {155, 238}, {100, 250}, {75, 222}, 14, 13, 10);
    k.dot({92, 205}, 30 * k.height() / 676.0f);
}

void fClef(Canvas& k)
{
    k.reference(0, -284, 272, 22);
    const float s = k.height() / 306.0f;
    k.dot({48, -206}, 38 * s);
    k.curve({22, -212}, {26, -268}, {90, -282}, {140, -282}, 10, 12, 16);
    k.curve({140, -282}, {200, -282}, {214, -232}, {208, -185}, 16, 34, 36);
    k.curve({208, -185}, {196, -90}, {110, -20}, {8, 18}, 36, 24, 6);
    k.dot({250, -246}, 18 * s);
    k.dot({250, -162}, 18 * s);
}

void cClef(Canvas& k)
{
    k.reference(0, -196, 256, 196);
    const float s = k.height() / 392.0f;
    k.rect(4, -196, 52, 196);
    k.rect(70, -196, 84, 196);
    for (float side : {-1.0f, 1.0f}) {
        auto P = [&](float x, float y) { return Pt{x, side * y}; };
        k.curve(P(86, -4), P(120, -30), P(132, -70), P(140, -112), 10, 16, 18);
        k.curve(P(140, -112), P(150, -150), P(210, -200), P(240, -150), 14, 20, 28);
        k.curve(P(240, -150), P(256, -110), P(230, -70), P(196, -78), 28, 24, 12);
        k.dot(P(186, -128), 26 * s);
    }
}

void percussionClef(Canvas& k)
{
    k.square();
    k.rect(0.08f, 0.0f, 0.36f, 1.0f);
    k.rect(0.64f, 0.0f, 0.92f, 1.0f);
}

void tablatureClef(Canvas& k)
{
    // T, A and B one above the other, each a third of the box.
    const float third = k.height() / 3.0f;
    for (int i = 0; i < 3; ++i) {
        Canvas part = k.sub(k.l, k.t + third * float(i), k.r, k.t + third * float(i + 1) - third * 0.08f);
        text(part, std::string_view("TAB").substr(size_t(i), 1), -1.4f, 0.0f, 0.26f, 0.0f);
    }
}

// ---- Articulations, ornaments and other marks ---------------------------------------------

// A fermata over its dot: a round arch, a pointed one or a square one; `below` turns it over.
enum class Arch { kRound, kPointed, kSquare };

void fermata(Canvas& k, Arch arch, bool below)
{
    k.square(6.0f);
    auto P = [&](float u, float v) { return Pt{u, below ? 1.0f - v : v}; };
    switch (arch) {
    case Arch::kRound: k.curve(P(0.0f, 1.0f), P(0.02f, -0.28f), P(0.98f, -0.28f), P(1.0f, 1.0f), 5, 26, 5); break;
    case Arch::kPointed: k.strokes({P(0.0f, 1.0f), P(0.5f, 0.0f), P(1.0f, 1.0f)}, 14); break;
    case Arch::kSquare:
        k.strokes({P(0.02f, 1.0f), P(0.02f, 0.05f), P(0.98f, 0.05f), P(0.98f, 1.0f)}, 14);
        break;
    }
    k.dot(P(0.5f, 0.82f), 18.0f);
}

// An S lying on its side with curled ends; `inverted` turns it upside down.
void turn(Canvas& k, bool inverted, bool withLine)
{
    k.square(10.0f);
    auto P = [&](float u, float v) { return Pt{u, inverted ? 1.0f - v : v}; };
    const float top = withLine ? 0.22f : 0.0f, h = withLine ? 0.56f : 1.0f;
    auto Q = [&](float u, float v) { return P(u, top + v * h); };
    k.curve(Q(0.14f, 0.64f), Q(-0.02f, 0.25f), Q(0.3f, -0.05f), Q(0.5f, 0.5f), 8, 20, 26);
    k.curve(Q(0.5f, 0.5f), Q(0.7f, 1.05f), Q(1.02f, 0.75f), Q(0.86f, 0.36f), 26, 20, 8);
    k.dot(Q(0.2f, 0.7f), 16.0f);
    k.dot(Q(0.8f, 0.3f), 16.0f);
    if (withLine)
        k.stroke(P(0.5f, 0.0f), P(0.5f, 1.0f), 10);
}

// A zigzag of `peaks` teeth, thin going up and thick coming down, with a vertical line through
// its middle when `withLine`.
void mordent(Canvas& k, int peaks, bool withLine)
{
    k.square(12.0f);
    const float top = withLine ? 0.25f : 0.0f, bottom = withLine ? 0.75f : 1.0f;
    const int n = 2 * peaks;
    for (int i = 0; i < n; ++i) {
        const float u0 = float(i) / float(n), u1 = float(i + 1) / float(n);
        const bool rising = i % 2 == 0;
        k.stroke({u0, rising ? bottom : top}, {u1, rising ? top : bottom}, rising ? 10 : 24);
    }
    if (withLine)
        k.stroke({0.5f, 0.0f}, {0.5f, 1.0f}, 10);
}

// A wavy vertical line (the arpeggio sign) with an arrow head at the top or at the bottom.
void arpeggio(Canvas& k, bool arrowUp)
{
    k.setTransform(Affine(), 1.0f);
    const float cx = (k.l + k.r) / 2.0f, a = k.width() * 0.5f;
    const float from = arrowUp ? k.t + a * 1.4f : k.t, to = arrowUp ? k.b : k.b - a * 1.4f;
    const int waves = std::max(1, int((to - from) / 48.0f));
    const float step = (to - from) / float(waves);
    for (int i = 0; i < waves; ++i) {
        const float y = from + step * float(i);
        k.curve({cx, y}, {cx + a * 0.9f, y + step * 0.25f}, {cx - a * 0.9f, y + step * 0.75f}, {cx, y + step}, 10, 14, 10);
    }
    const float tip = arrowUp ? k.t : k.b, base = arrowUp ? k.t + a * 1.5f : k.b - a * 1.5f;
    k.polygon({{cx, tip}, {k.r, base}, {k.l, base}});
}

// One period of a vertical wave from the top to the bottom of the box, centred in the left
// `across` glyph units: the arpeggio's wave, drawn one under another, joins into one line.
void verticalWave(Canvas& k, float across)
{
    k.setTransform(Affine(), 1.0f);
    const float cx = k.l + across / 2.0f, a = across * 0.42f, h = k.height();
    k.curve({cx, k.t}, {cx + a * 1.6f, k.t + h * 0.3f}, {cx - a * 1.6f, k.t + h * 0.7f}, {cx, k.b}, 12, 20, 12);
}

// The arrow head that ends an arpeggio's wave at its top (or bottom), over the wave's width
// at the box's left, with a stem reaching to the box's other end towards the wave.
void arpeggioEnd(Canvas& k, float across, bool top)
{
    k.setTransform(Affine(), 1.0f);
    const float cx = k.l + across / 2.0f, head = std::min(k.height() * 0.55f, across * 0.9f);
    const float tip = top ? k.t : k.b, base = top ? k.t + head : k.b - head;
    k.polygon({{cx, tip}, {k.l + across, base}, {cx, tip + (base - tip) * 0.75f}, {k.l, base}});
    k.stroke({cx, tip + (base - tip) * 0.5f}, {cx, top ? k.b : k.t}, 14);
}

// A thick zigzag running down the box with a period of `period` glyph units, so that copies
// `period` apart lie on one another.
void repeatedZigzag(Canvas& k, float period)
{
    k.setTransform(Affine(), 1.0f);
    const float w = 34.0f, cx = (k.l + k.r) / 2.0f, a = (k.width() - w) / 2.0f;
    std::vector<Pt> points;
    for (float y = k.t; y < k.b + period / 2.0f; y += period / 2.0f) {
        Pt p{points.size() % 2 ? cx + a : cx - a, y};
        // The last stroke keeps its slope and ends at the box's bottom.
        if (y > k.b)
            p = points.back() + (p - points.back()) * ((k.b - points.back().y) / (y - points.back().y));
        points.push_back(p);
    }
    for (size_t i = 1; i < points.size(); ++i) {
        k.stroke(points[i - 1], points[i], w);
        if (i + 1 < points.size())
            k.dot(points[i], w / 2.0f);
    }
}

// A horizontal wave of one period across the box: the trill line, drawn one after another.
void horizontalWave(Canvas& k)
{
    k.setTransform(Affine(), 1.0f);
    const float cy = (k.t + k.b) / 2.0f, a = k.height() * 0.38f, w = k.width();
    k.curve({k.l, cy}, {k.l + w * 0.3f, cy - a * 1.6f}, {k.l + w * 0.7f, cy + a * 1.6f}, {k.r, cy}, 12, 22, 12);
}

// Tremolo strokes: `n` slanted bars one above the other.
void tremolo(Canvas& k, int n)
{
    k.setTransform(Affine(), 1.0f);
    const float h1 = k.height() / (1.0f + 0.48f * float(n - 1)), gap = 0.48f * h1, th = h1 * 0.3f;
    for (int i = 0; i < n; ++i) {
        const float y = k.t + gap * float(i);
        k.polygon({{k.l, y + h1 - th}, {k.r, y}, {k.r, y + th}, {k.l, y + h1}});
    }
}

void bracketArc(Canvas& k, bool right)
{
    k.square(4.0f);
    const float a = right ? 0.0f : 1.0f, z = 1.0f - a;
    k.curve({a * 0.8f + z * 0.2f, 0.0f}, {z, 0.25f}, {z, 0.75f}, {a * 0.8f + z * 0.2f, 1.0f}, 5, 16, 5);
}

void star(Canvas& k)
{
    k.square(8.0f);
    k.ring({0.5f, 0.5f}, 0.2f, 0.2f, 0.07f, 0.07f);
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 0.7853982f, c = std::cos(a) * 0.5f, s = std::sin(a) * 0.5f;
        k.stroke({0.5f + c * 0.5f, 0.5f + s * 0.5f}, {0.5f + c, 0.5f + s}, 14);
    }
}

void coda(Canvas& k)
{
    k.square(5.0f);
    k.ring({0.5f, 0.5f}, 0.34f, 0.4f, 0.07f, 0.05f);
    k.stroke({0.0f, 0.5f}, {1.0f, 0.5f}, 10);
    k.stroke({0.5f, 0.0f}, {0.5f, 1.0f}, 10);
}

void segno(Canvas& k)
{
    k.square();
    Canvas inner = k.sub(k.l + k.width() * 0.15f, k.t, k.r - k.width() * 0.15f, k.b);
    text(inner, "s", -1.05f, 0.1f, 0.26f, 0.0f);
    k.stroke({0.15f, 0.95f}, {0.85f, 0.05f}, 10);
    k.dot({0.12f, 0.62f}, 16.0f);
    k.dot({0.88f, 0.38f}, 16.0f);
}

// The end of a repeat bar's wing: a hook bending up (`top`) or down from the bar line.
void wing(Canvas& k, bool top, bool curved)
{
    k.square(4.0f);
    auto P = [&](float u, float v) { return Pt{u, top ? v : 1.0f - v}; };
    if (curved)
        k.curve(P(0.0f, 1.0f), P(0.55f, 0.95f), P(0.9f, 0.6f), P(1.0f, 0.0f), 14, 10, 6);
    else
        k.strokes({P(0.0f, 0.9f), P(0.65f, 0.9f), P(1.0f, 0.05f)}, 10);
}

void timeC(Canvas& k, bool cut)
{
    k.square(6.0f);
    Canvas inner = k.sub(k.l + k.width() * 0.1f, k.t + k.height() * (cut ? 0.12f : 0.0f), k.r - k.width() * 0.1f,
                         k.b - k.height() * (cut ? 0.12f : 0.0f));
    inner.square(6.0f);
    inner.curve({0.88f, 0.22f}, {0.6f, -0.1f}, {-0.05f, 0.0f}, {0.0f, 0.5f}, 8, 20, 28);
    inner.curve({0.0f, 0.5f}, {0.05f, 1.0f}, {0.7f, 1.08f}, {0.95f, 0.78f}, 28, 20, 8);
    inner.dot({0.76f, 0.26f}, std::min(inner.width(), inner.height()) * 0.1f);
    if (cut)
        k.stroke({0.5f, 0.0f}, {0.5f, 1.0f}, 10);
}

void repeatMeasure(Canvas& k)
{
    k.square();
    k.polygon({{0.72f, 0.05f}, {0.98f, 0.05f}, {0.28f, 0.95f}, {0.02f, 0.95f}});
    k.dot({0.2f, 0.25f}, k.width() * 0.11f);
    k.dot({0.8f, 0.75f}, k.width() * 0.11f);
}

void buildGlyph(Canvas& k, int16_t i, const ScSymbolEntry* table)
{
    if (const TextGlyph* letters = textGlyph(i)) {
        if (letters->dynamic)
            dynamic(k, letters->text);
        else
            text(k, letters->text, letters->top, letters->bottom, letters->weight, letters->slant);
        return;
    }
    switch (i) {
    // Note heads.
    case ScoreSymbols::kBlackHead:
    case ScoreSymbols::kSmallHead:
    case 105: tiltedHead(k, -0.55f, 0.0f, 0.0f, 0.0f); break;
    case ScoreSymbols::kHalfHead: tiltedHead(k, -0.55f, 0.85f, 0.42f, -0.55f); break;
    case ScoreSymbols::kWholeHead:
    case 164: tiltedHead(k, 0.0f, 0.45f, 0.75f, 0.9f); break;
    case 165:
    case 104: tiltedHead(k, 0.0f, 0.0f, 0.0f, 0.0f); break;
    case 186: tiltedHead(k, 0.0f, 0.75f, 0.5f, 0.0f); break;
    case 0: breve(k, false); break;
    case 168:
    case 185: breve(k, true); break;
    case 75: crossHead(k, 18.0f, 0.0f); break;
    case 94: crossHead(k, 14.0f, 0.0f); break;
    case 203: crossHead(k, 14.0f, 7.0f); break;
    case 77:
        roundRing(k, 12.0f, 0.5f);
        k.square(18.0f);
        k.stroke({0.0f, 0.0f}, {1.0f, 1.0f}, 10);
        k.stroke({0.0f, 1.0f}, {1.0f, 0.0f}, 10);
        break;
    case 10:
        roundRing(k, 12.0f);
        k.square(4.0f);
        k.stroke({0.0f, 0.5f}, {1.0f, 0.5f}, 10);
        k.stroke({0.5f, 0.0f}, {0.5f, 1.0f}, 10);
        break;
    case 163:
    case 167:
    case 151: diamond(k, Fill::kSolid); break;
    case 76:
    case 166: diamond(k, Fill::kOpen); break;
    case 79: triangle(k, true, Fill::kSolid); break;
    case 86: triangle(k, false, Fill::kSolid); break;
    case 81: triangle(k, true, Fill::kOpen); break;
    case 85:
    case 144: triangle(k, false, Fill::kOpen); break;
    case 82: squareHead(k, Fill::kSolid); break;
    case 83: squareHead(k, Fill::kOpen); break;
    case 93: slashHead(k, Fill::kSolid); break;
    case 135:
    case 162: slashHead(k, Fill::kOpen); break;
    case 84: roundRing(k, 14.0f, 0.5f); break;
    case 80:
        k.square();
        k.ellipse({0.5f, 0.5f}, 0.46f, 0.5f);
        break;
    case 87:
        roundRing(k, 10.0f, 0.5f);
        k.square();
        k.rect(0.04f, 0.5f, 0.96f, 0.62f);
        k.curve({0.08f, 0.56f}, {0.12f, 1.02f}, {0.88f, 1.02f}, {0.92f, 0.56f}, 20, 40, 20);
        break;
    case 65:
        roundRing(k, 14.0f);
        k.dot({0.5f, 0.5f}, 16.0f);
        break;
    case 78:
        roundRing(k, 12.0f);
        k.stroke({0.1f, 0.9f}, {0.9f, 0.1f}, 12);
        break;
    case 67:
        k.square();
        k.ring({0.5f, 0.62f}, 0.4f, 0.36f, 0.1f, 0.1f);
        k.stroke({0.5f, 0.0f}, {0.5f, 0.6f}, 10);
        break;
    // Dots.
    case 1:
    case 73:
    case 149:
        k.square();
        k.ellipse({0.5f, 0.5f}, 0.46f, 0.46f);
        break;
    case 74:
        k.square();
        k.ellipse({0.5f, 0.2f}, 0.44f, 0.15f);
        k.ellipse({0.5f, 0.8f}, 0.44f, 0.15f);
        break;
    // Accidentals, full and cue size.
    case 2: doubleFlat(k, 1.0f); break;
    case 3: flat(k, 1.0f); break;
    case 4: sharp(k, 1.0f); break;
    case 5: doubleSharp(k, 1.0f); break;
    case 6: natural(k, 1.0f); break;
    case 99: doubleFlat(k, 0.7f); break;
    case 100: flat(k, 0.7f); break;
    case 101: sharp(k, 0.7f); break;
    case 102: doubleSharp(k, 0.7f); break;
    case 103: natural(k, 0.7f); break;
    case 180: quarterFlat(k, false); break;
    case 181: quarterFlat(k, true); break;
    case 182: quarterSharp(k, 1); break;
    case 183: quarterSharp(k, 3); break;
    case 184: slashedFlat(k); break;
    // Rests: whole, half, quarter, eighth to 128th, and the cue sizes.
    case 11: blockRest(k, true); break;
    case 12: blockRest(k, false); break;
    case 13: quarterRest(k, 1.0f); break;
    case 171: quarterRest(k, 0.7f); break;
    case 14:
    case 15:
    case 16:
    case 17:
    case 18: hookedRest(k, i - 13, 1.0f); break;
    case 172:
    case 173:
    case 174:
    case 175:
    case 176: hookedRest(k, i - 171, 0.7f); break;
    // Flags: up and down stems, full and small.
    case 20:
    case 21:
    case 22:
    case 23:
    case 24: flags(k, i - 19, true, 1.0f); break;
    case 25:
    case 26:
    case 27:
    case 28:
    case 29: flags(k, i - 24, false, 1.0f); break;
    case 107:
    case 108:
    case 109:
    case 110:
    case 111: flags(k, i - 106, true, 0.7f); break;
    case 112:
    case 113:
    case 114:
    case 115:
    case 116: flags(k, i - 111, false, 0.7f); break;
    // Clefs.
    case 187:
    case 117:
    case 192: gClef(k); break;
    case 188:
    case 118:
    case 193: fClef(k); break;
    case 189:
    case 119:
    case 194: cClef(k); break;
    case 19: percussionClef(k); break;
    case 209: tablatureClef(k); break;
    // Time signature figures 0 to 9, common and cut time.
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39: text(k, std::string_view("0123456789").substr(size_t(i - 30), 1), -1.42f, 0.02f, 0.3f, 0.0f); break;
    case 178: timeC(k, false); break;
    case 179: timeC(k, true); break;
    // Small figures 1 to 9 and 0 (fingering).
    case 152:
    case 153:
    case 154:
    case 155:
    case 156:
    case 157:
    case 158:
    case 159:
    case 160:
    case 161: text(k, std::string_view("1234567890").substr(size_t(i - 152), 1), -1.42f, 0.02f, 0.28f, 0.0f); break;
    // Dynamics.
    // Articulations.
    case 43:
        k.square();
        k.rect(0.0f, 0.15f, 1.0f, 0.85f);
        break;
    case 60:
        k.square(8.0f);
        k.strokes({{0.0f, 0.0f}, {1.0f, 0.5f}, {0.0f, 1.0f}}, 16);
        break;
    case 49:
    case 127:
        k.square(8.0f);
        k.stroke({0.0f, 1.0f}, {0.5f, 0.0f}, 12);
        k.stroke({0.5f, 0.0f}, {1.0f, 1.0f}, 26);
        k.dot({0.5f, 0.0f}, 8.0f);
        break;
    case 125:
        k.square(8.0f);
        k.stroke({0.0f, 0.0f}, {0.5f, 1.0f}, 26);
        k.stroke({0.5f, 1.0f}, {1.0f, 0.0f}, 12);
        k.dot({0.5f, 1.0f}, 8.0f);
        break;
    case 126:
        k.square();
        k.polygon({{0.15f, 0.0f}, {0.85f, 0.0f}, {0.5f, 1.0f}});
        break;
    case 61:
        k.square(6.0f);
        k.ring({0.5f, 0.3f}, 0.45f, 0.28f, 0.14f, 0.08f);
        k.stroke({0.5f, 0.58f}, {0.5f, 1.0f}, 12);
        break;
    case 62:
    case 132:
        k.square(6.0f);
        k.stroke({0.0f, 0.5f}, {1.0f, 0.5f}, i == 62 ? 14 : 10);
        k.stroke({0.5f, 0.0f}, {0.5f, 1.0f}, i == 62 ? 14 : 10);
        break;
    case 42:
    case 131:
    case 150: roundRing(k, i == 42 ? 11.0f : 8.0f); break;
    // Bowings.
    case 214:
        k.square();
        k.rect(0.0f, 0.0f, 1.0f, 0.26f);
        k.rect(0.0f, 0.0f, 0.12f, 1.0f);
        k.rect(0.88f, 0.0f, 1.0f, 1.0f);
        break;
    case 48:
    case 213:
        k.square(6.0f);
        k.strokes({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 12);
        break;
    // Fermatas above and below.
    case 64: fermata(k, Arch::kRound, false); break;
    case 71: fermata(k, Arch::kPointed, false); break;
    case 72: fermata(k, Arch::kSquare, false); break;
    case 45: fermata(k, Arch::kRound, true); break;
    case 46: fermata(k, Arch::kPointed, true); break;
    case 47: fermata(k, Arch::kSquare, true); break;
    // Ornaments.
    case 44: turn(k, false, false); break;
    case 68: mordent(k, 2, false); break;
    // Caesura.
    case 66:
        k.square(8.0f);
        k.stroke({0.0f, 1.0f}, {0.4f, 0.0f}, 16);
        k.stroke({0.6f, 1.0f}, {1.0f, 0.0f}, 16);
        break;
    // The trill line's wave, a tie and a short wave.
    case 120: horizontalWave(k); break;
    case 138:
        k.square(4.0f);
        k.curve({0.0f, 0.0f}, {0.2f, 1.25f}, {0.8f, 1.25f}, {1.0f, 0.0f}, 4, 20, 4);
        break;
    case 139:
        k.square(6.0f);
        k.curve({0.0f, 0.6f}, {0.2f, -0.2f}, {0.3f, 1.2f}, {0.5f, 0.5f}, 8, 16, 10);
        k.curve({0.5f, 0.5f}, {0.7f, -0.2f}, {0.8f, 1.2f}, {1.0f, 0.4f}, 10, 16, 8);
        break;
    // Pedal down and up.
    case 41: star(k); break;
    // Common and cut time: the cut C keeps the common one's proportions, its stroke reaching
    // past it.
    case 122: timeC(k, false); break;
    case 124: {
        const float h = std::min(k.height(), k.width() * 215.0f / 177.0f), top = k.t + (k.height() - h) / 2.0f;
        Canvas c = k.sub(k.l, top, k.r, top + h);
        timeC(c, false);
        k.setTransform(Affine(), 1.0f);
        k.stroke({(k.l + k.r) / 2.0f, k.t}, {(k.l + k.r) / 2.0f, k.b}, 14);
        break;
    }
    // Navigation.
    case 59: segno(k); break;
    case 63: coda(k); break;
    // Tremolo strokes and buzz roll.
    case 90:
    case 91:
    case 92: tremolo(k, i - 89); break;
    case 210:
    case 211:
    case 212: tremolo(k, i - 209); break;
    case 89:
        k.square(10.0f);
        k.strokes({{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}, 20);
        break;
    // Slashes: across a grace stem, and a small one.
    case 208:
        k.square(7.0f);
        k.stroke({0.0f, 1.0f}, {1.0f, 0.0f}, 14);
        break;
    case 88:
        k.square(6.0f);
        k.stroke({0.1f, 1.0f}, {0.9f, 0.0f}, 12);
        break;
    // Brackets, braces, wings and lines.
    case 140: bracketArc(k, false); break;
    case 141: bracketArc(k, true); break;
    case 129: wing(k, true, true); break;
    case 130: wing(k, false, true); break;
    case 190: wing(k, true, false); break;
    case 191: wing(k, false, false); break;
    case 170:
        k.square();
        k.rect(0.25f, 0.0f, 0.75f, 1.0f);
        break;
    case 169:
        k.square(7.0f);
        k.curve({0.5f, 0.0f}, {1.2f, 0.25f}, {-0.2f, 0.75f}, {0.5f, 1.0f}, 10, 14, 10);
        break;
    // Arpeggio signs with an arrow up or down.
    case 195:
    case 196:
    case 197:
    case 198: arpeggio(k, true); break;
    case 199:
    case 200:
    case 201:
    case 202: arpeggio(k, false); break;
    // The arpeggio's wave, its two ends, and the repeated glyph of its thick form (copies stand
    // the glyph's height less 17 staff units of 16 apart).
    case 69: verticalWave(k, k.width()); break;
    case 142:
    case 143: arpeggioEnd(k, float(table[69].right - table[69].left), i == 142); break;
    case 123: repeatedZigzag(k, k.height() - 17.0f * 16.0f); break;
    // Octave marks and the repeat-bar sign.
    case 148: repeatMeasure(k); break;
    case ScoreSymbols::kInvisibleHead: break; // a space: nothing to draw
    default: break;
    }
}

} // namespace

void buildScoreGlyphs(const ScSymbolEntry* table)
{
    for (int16_t i = 0; i < ScoreSymbols::kCount; ++i) {
        UGlyphOutline& g = glyphs()[size_t(i)];
        g = UGlyphOutline();
        const ScSymbolEntry& e = table[i];
        if (e.right <= e.left || e.bottom < e.top)
            continue;
        Canvas k(g, e.left, e.top, e.right, e.bottom);
        buildGlyph(k, i, table);
    }
}

const char* scoreGlyphText(int16_t symbol)
{
    const TextGlyph* letters = textGlyph(symbol);
    return letters ? letters->text : nullptr;
}

const UGlyphOutline& scoreGlyph(int16_t symbol)
{
    (void)ScoreSymbols::entry(symbol); // builds the glyphs on first use
    return glyphs()[size_t(std::clamp<int16_t>(symbol, 0, ScoreSymbols::kCount - 1))];
}

} // namespace lumetra
