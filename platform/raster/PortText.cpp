// Text drawing of the port.

#include "platform/raster/Port.h"

#include "platform/raster/PortPainter.h"

#include <vector>

namespace lumetra::raster {

namespace {

// Mixes two packed colours one 8-bit channel at a time, for shifts 0, 8 and 16, and leaves the top
// byte zero. Adding 127 before the division rounds to nearest: channels 200 over 100 at coverage
// 128 give (25600 + 12700 + 127) / 255 = 150. Coverage 0 returns back and 255 returns fore
// exactly.
uint32_t blend(uint32_t fore, uint32_t back, uint32_t coverage) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t f = fore >> shift & 0xFF, b = back >> shift & 0xFF;
        out |= ((f * coverage + b * (255 - coverage) + 127) / 255) << shift;
    }
    return out;
}

} // namespace

void Port::drawString(std::string_view text) {
    std::vector<PlacedGlyph>& glyphs = glyphScratch_;
    FontInfo info;
    const int32_t width = layoutText(state_.font, text, glyphs, &info);
    const int h0 = state_.penPosition.h, v0 = state_.penPosition.v;

    // The background must go down before the glyphs, or it would erase them. It spans the laid-out
    // width only, so glyph pixels overhanging that box fall on what was there before.
    if (state_.textMode == TextMode::Copy && width > 0)
        PortPainter(*this, state_.backColor).rect(rect(h0, v0 - info.ascent, h0 + width, v0 + info.descent));

    PortPainter painter(*this, state_.foreColor);
    const uint32_t fore = map_->valueOf(state_.foreColor);
    const bool indexed = map_->isIndexed();
    const bool direct32 = map_->depth() == 32;
    const uint32_t foreBytes[3] = {fore >> 16 & 0xFF, fore >> 8 & 0xFF, fore & 0xFF};
    for (const PlacedGlyph& placed : glyphs) {
        const Glyph& g = *placed.glyph;
        const int x0 = h0 + placed.x + g.left, y0 = v0 - g.top;
        for (int gy = 0; gy < g.height; ++gy) {
            const int y = y0 + gy;
            // Coverage is indexed by x - x0, not from the clipped start a, so a glyph cut at its
            // left edge still shows the right columns.
            const uint8_t* cov = &g.coverage[size_t(gy) * size_t(g.width)];
            painter.forClipped(y, x0, x0 + g.width, [&](int a, int b) {
                if (direct32) {
                    uint8_t* p = map_->row(y) + size_t(a) * 4;
                    for (int x = a; x < b; ++x, p += 4) {
                        const uint32_t c = cov[x - x0];
                        if (c == 0) continue;
                        // A touched pixel becomes opaque, while pixels of zero coverage keep their
                        // alpha byte.
                        p[0] = 0xFF;
                        if (c == 255) {
                            p[1] = foreBytes[0], p[2] = foreBytes[1], p[3] = foreBytes[2];
                        } else {
                            for (int k = 0; k < 3; ++k)
                                p[k + 1] = uint8_t((foreBytes[k] * c + p[k + 1] * (255 - c) + 127) / 255);
                        }
                    }
                    return;
                }
                for (int x = a; x < b; ++x) {
                    const uint32_t c = cov[x - x0];
                    if (c == 0) continue;
                    // Indices cannot be mixed like colour channels, so indexed maps paint the
                    // pixel at coverage 128 or more and skip it below that.
                    if (c == 255 || indexed) {
                        if (c >= 128) map_->setValue(x, y, fore);
                    } else {
                        map_->setValue(x, y, blend(fore, map_->value(x, y), c));
                    }
                }
            });
        }
    }
    if ((state_.font.face & kFaceUnderline) && width > 0) painter.span(v0 + 1, h0, h0 + width);
    moveTo(h0 + width, v0);
}

int16_t Port::stringWidth(std::string_view text) const { return textWidth(state_.font, text); }

FontInfo Port::fontInfo() const { return raster::fontInfo(state_.font); }

} // namespace lumetra::raster
