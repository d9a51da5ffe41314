#include "platform/raster/CopyBits.h"

#include <array>
#include <cstring>
#include <vector>

namespace lumetra::raster {

namespace {

// A 32-bit map's stored word, read and written in place: a plain load or store of any
// alignment that may alias the map's bytes. (A four-byte memcpy a pixel does the same in an
// optimised build, but the address-checked build makes each one a call into its checks.)
using PixelWord = uint32_t __attribute__((may_alias, aligned(1)));

// Source pixel values to destination pixel values.
class Converter {
public:
    Converter(const PixelMap& src, const PixelMap& dst) : src_(src), dst_(dst) {
        if (src.isIndexed()) {
            table_.resize(size_t(1) << src.depth());
            for (size_t i = 0; i < table_.size(); ++i) table_[i] = dst.valueOf(src.colorOfValue(uint32_t(i)));
        }
    }
    uint32_t operator()(uint32_t v) {
        if (!table_.empty()) return table_[v];
        if (!dst_.isIndexed()) return v & 0xFFFFFF;
        if (v != lastIn_ || !hasLast_) {
            lastIn_ = v;
            lastOut_ = dst_.valueOf(src_.colorOfValue(v));
            hasLast_ = true;
        }
        return lastOut_;
    }

private:
    const PixelMap& src_;
    const PixelMap& dst_;
    std::vector<uint32_t> table_;
    uint32_t lastIn_ = 0, lastOut_ = 0;
    bool hasLast_ = false;
};

int mapCoordinate(int d, int dStart, int dSize, int sStart, int sSize) {
    if (dSize == sSize) return sStart + (d - dStart);
    return sStart + int(int64_t(d - dStart) * sSize / dSize);
}

void copyCore(const PixelMap& src, PixelMap& dst, const Rect& s, const Rect& d, CopyMode mode, Rgb key,
              const Region& area) {
    if (s.isEmpty() || d.isEmpty()) return;
    if (src.base() == dst.base() && src.base() != nullptr) {
        // A copy within one map reads from a copy of the source, so that it sees only
        // old pixels whatever the overlap.
        const Rect sb = sect(s, src.bounds());
        if (sb.isEmpty()) return;
        PixelMap old(sb.width(), sb.height(), src.depth(), src.sharedColorTable());
        for (int y = 0; y < sb.height(); ++y) {
            if (src.depth() >= 8) {
                const size_t bpp = size_t(src.depth() / 8);
                std::memcpy(old.row(y), src.row(sb.top + y) + size_t(sb.left) * bpp, size_t(sb.width()) * bpp);
            } else {
                for (int x = 0; x < sb.width(); ++x) old.setValue(x, y, src.value(sb.left + x, sb.top + y));
            }
        }
        copyCore(old, dst, offsetRect(s, -sb.left, -sb.top), d, mode, key, area);
        return;
    }
    const Region region = area.intersected(d).intersected(dst.bounds());
    if (region.isEmpty()) return;
    const bool unscaled = s.width() == d.width() && s.height() == d.height();
    // 32-bit maps copy their stored words directly, scaled or not.
    const bool fast32 = mode == CopyMode::SrcCopy && src.depth() == 32 && dst.depth() == 32;
    // So do the overlays' exclusive-or copies, which the compositor makes of every pass.
    const bool xor32 = mode == CopyMode::SrcXor && src.depth() == 32 && dst.depth() == 32;
    const uint32_t keyPacked = key.packed();
    const uint32_t xorMask = dst.isIndexed() ? (dst.depth() == 4 ? 0x0F : 0xFF) : 0xFFFFFF;
    Converter convert(src, dst);
    uint32_t alphaMask;
    {
        const uint8_t bytes[4] = {0xFF, 0, 0, 0};
        std::memcpy(&alphaMask, bytes, 4);
    }

    for (const Rect& c : region.rects()) {
        for (int y = c.top; y < c.bottom; ++y) {
            const int sy = mapCoordinate(y, d.top, d.height(), s.top, s.height());
            if (sy < 0 || sy >= src.height()) continue;
            if (fast32 && !unscaled) {
                // The source column steps by whole and remaining parts of sw / dw, which
                // gives mapCoordinate's column without a division per pixel.
                const uint8_t* from = src.row(sy);
                uint8_t* to = dst.row(y);
                const int sw = s.width(), dw = d.width();
                const int64_t first = int64_t(c.left - d.left) * sw;
                int sx = s.left + int(first / dw);
                int rem = int(first % dw);
                const int stepWhole = sw / dw, stepPart = sw % dw;
                const PixelWord* fromWords = reinterpret_cast<const PixelWord*>(from);
                PixelWord* toWords = reinterpret_cast<PixelWord*>(to);
                for (int x = c.left; x < c.right; ++x) {
                    if (sx >= 0 && sx < src.width()) toWords[x] = fromWords[sx] | alphaMask;
                    sx += stepWhole;
                    rem += stepPart;
                    if (rem >= dw) {
                        rem -= dw;
                        ++sx;
                    }
                }
                continue;
            }
            if ((fast32 || xor32) && unscaled) {
                // Columns whose source lies inside the source map.
                const int shift = s.left - d.left;
                const int x0 = std::max<int>(c.left, -shift), x1 = std::min<int>(c.right, src.width() - shift);
                if (x0 >= x1) continue;
                const uint8_t* from = src.row(sy) + size_t(x0 + shift) * 4;
                uint8_t* to = dst.row(y) + size_t(x0) * 4;
                const size_t n = size_t(x1 - x0);
                if (xor32) {
                    // Each colour byte becomes the complement of old ^ new, as the general
                    // path's ~(old ^ out) & 0xFFFFFF does, and the pixel is opaque.
                    for (size_t i = 0; i < n * 4; i += 4) {
                        to[i] = 0xFF;
                        to[i + 1] = uint8_t(~(to[i + 1] ^ from[i + 1]));
                        to[i + 2] = uint8_t(~(to[i + 2] ^ from[i + 2]));
                        to[i + 3] = uint8_t(~(to[i + 3] ^ from[i + 3]));
                    }
                    continue;
                }
                const PixelWord* fromWords = reinterpret_cast<const PixelWord*>(from);
                PixelWord* toWords = reinterpret_cast<PixelWord*>(to);
                for (size_t i = 0; i < n; ++i) toWords[i] = fromWords[i] | alphaMask;
                continue;
            }
            for (int x = c.left; x < c.right; ++x) {
                const int sx = mapCoordinate(x, d.left, d.width(), s.left, s.width());
                if (sx < 0 || sx >= src.width()) continue;
                const uint32_t v = src.value(sx, sy);
                if (mode == CopyMode::Transparent) {
                    const uint32_t colour = src.isIndexed() ? src.colorOfValue(v).packed() : (v & 0xFFFFFF);
                    if (colour == keyPacked) continue;
                }
                uint32_t out = convert(v);
                if (mode == CopyMode::SrcXor) {
                    const uint32_t old = dst.value(x, y);
                    out = dst.isIndexed() ? (old ^ out) & xorMask : ~(old ^ out) & xorMask;
                }
                dst.setValue(x, y, out);
            }
        }
    }
}

} // namespace

void copyBits(const PixelMap& src, Port& dst, const Rect& srcRect, const Rect& dstRect, CopyMode mode,
              const Rect* mask) {
    const Region& drawable = dst.drawableRegion();
    if (mask) copyCore(src, dst.pixelMap(), srcRect, dstRect, mode, dst.backColor(), drawable.intersected(*mask));
    else copyCore(src, dst.pixelMap(), srcRect, dstRect, mode, dst.backColor(), drawable);
}

void copyBits(const PixelMap& src, PixelMap& dst, const Rect& srcRect, const Rect& dstRect, CopyMode mode, Rgb key,
              const Rect* mask) {
    copyCore(src, dst, srcRect, dstRect, mode, key, Region(mask ? sect(*mask, dst.bounds()) : dst.bounds()));
}

} // namespace lumetra::raster
