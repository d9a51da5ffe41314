// The program's own music glyphs, one outline per symbol, drawn to fit the symbol's box at
// unit 16. The note heads are designed; every other symbol is drawn, until it is, as a framed
// box with a diagonal, so that it shows where it stands and how much room it takes.
#include "score/draw/ScoreSymbols.h"
#include "ui/draw/UGlyphOutline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumetra {

namespace {

std::array<UGlyphOutline, ScoreSymbols::kCount>& glyphs()
{
    static std::array<UGlyphOutline, ScoreSymbols::kCount> table;
    return table;
}

std::array<bool, ScoreSymbols::kCount>& designed()
{
    static std::array<bool, ScoreSymbols::kCount> marks{};
    return marks;
}

// An ellipse about (cx, cy) turned by `angle` radians, as four cubic arcs.
void ellipse(UGlyphOutline& g, float cx, float cy, float rx, float ry, float angle)
{
    constexpr float k = 0.5522847f;
    const float c = std::cos(angle), s = std::sin(angle);
    auto at = [&](float u, float v) { return std::array<float, 2>{cx + u * c - v * s, cy + u * s + v * c}; };
    const std::array<float, 2> p0 = at(rx, 0), p1 = at(0, ry), p2 = at(-rx, 0), p3 = at(0, -ry);
    g.moveTo(p0[0], p0[1]);
    const std::array<float, 2> arcs[4][3] = {
        {at(rx, k * ry), at(k * rx, ry), p1},
        {at(-k * rx, ry), at(-rx, k * ry), p2},
        {at(-rx, -k * ry), at(-k * rx, -ry), p3},
        {at(k * rx, -ry), at(rx, -k * ry), p0},
    };
    for (const auto& arc : arcs)
        g.cubicTo(arc[0][0], arc[0][1], arc[1][0], arc[1][1], arc[2][0], arc[2][1]);
    g.close();
}

// A framed box with a diagonal from its lower left to its upper right.
void placeholder(UGlyphOutline& g, const ScSymbolEntry& e)
{
    const float l = e.left, t = e.top, r = e.right, b = e.bottom;
    if (r <= l || b <= t)
        return;
    const float w = std::max(2.0f, std::min(r - l, b - t) / 10.0f);
    g.moveTo(l, t);
    g.lineTo(r, t);
    g.lineTo(r, b);
    g.lineTo(l, b);
    g.close();
    g.moveTo(l + w, t + w);
    g.lineTo(l + w, b - w);
    g.lineTo(r - w, b - w);
    g.lineTo(r - w, t + w);
    g.close();
    g.moveTo(l + w, b - w);
    g.lineTo(l + 2 * w, b - w);
    g.lineTo(r - w, t + 2 * w);
    g.lineTo(r - w, t + w);
    g.close();
}

// A head filling its box's width, tilted up to the right; `hole` leaves it open.
void head(UGlyphOutline& g, const ScSymbolEntry& e, float tilt, float holeRx, float holeRy, float holeTilt)
{
    const float cx = (e.left + e.right) / 2.0f, cy = (e.top + e.bottom) / 2.0f;
    const float w = float(e.right - e.left), h = float(e.bottom - e.top);
    // The turned ellipse's extents are kept a little inside the box.
    const float rx = w * 0.47f, ry = h * 0.36f;
    ellipse(g, cx, cy, rx, ry, tilt);
    if (holeRx > 0.0f)
        ellipse(g, cx, cy, rx * holeRx, ry * holeRy, holeTilt);
}

} // namespace

void buildScoreGlyphs(const ScSymbolEntry* table)
{
    designed().fill(false);
    for (int16_t i = 0; i < ScoreSymbols::kCount; ++i) {
        UGlyphOutline& g = glyphs()[size_t(i)];
        g = UGlyphOutline();
        const ScSymbolEntry& e = table[i];
        switch (i) {
        case ScoreSymbols::kBlackHead:
        case ScoreSymbols::kSmallHead: head(g, e, -0.35f, 0.0f, 0.0f, 0.0f); break;
        case ScoreSymbols::kHalfHead: head(g, e, -0.35f, 0.85f, 0.42f, -0.55f); break;
        case ScoreSymbols::kWholeHead: head(g, e, 0.0f, 0.45f, 0.75f, 0.9f); break;
        case ScoreSymbols::kInvisibleHead: break; // a space: nothing to draw
        default: placeholder(g, e); continue;
        }
        designed()[size_t(i)] = true;
    }
}

const UGlyphOutline& scoreGlyph(int16_t symbol)
{
    (void)ScoreSymbols::entry(symbol); // builds the glyphs on first use
    return glyphs()[size_t(std::clamp<int16_t>(symbol, 0, ScoreSymbols::kCount - 1))];
}

bool isDesignedGlyph(int16_t symbol)
{
    (void)ScoreSymbols::entry(symbol);
    return symbol >= 0 && symbol < ScoreSymbols::kCount && designed()[size_t(symbol)];
}

} // namespace lumetra
