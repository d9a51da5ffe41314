#pragma once
// Pixel copies between pixel maps.
//
// copyBits copies the source rect of one map into the destination rect of another (or
// the same) map. When the two rects differ in size the copy scales by nearest
// neighbour: destination column x takes source column
//   srcRect.left + (x - dstRect.left) × srcRect.width / dstRect.width   (rounded down),
// and the same for rows. The source is clipped to its own bounds (destination pixels
// whose source pixel lies outside the source map are left alone); the destination to
// its bounds, the port's drawable region and the mask rect when one is given. Colours
// are converted between depths (nearest table entry into an indexed map); the fore and
// back colours do not tint the copy. Pixels written into a 32-bit map get alpha 255.
//
// Modes:
//   SrcCopy      the source colour;
//   SrcXor       the Boolean Xor of Port.h (black inverts, white leaves alone);
//   Transparent  the source colour, except that source pixels whose colour equals the
//                key colour (the destination port's back colour) are left out.
// A copy within one map reads only the old pixels, whatever the overlap.

#include "platform/raster/Port.h"

namespace lumetra::raster {

enum class CopyMode : uint8_t { SrcCopy, SrcXor, Transparent };

void copyBits(const PixelMap& src, Port& dst, const Rect& srcRect, const Rect& dstRect, CopyMode mode,
              const Rect* mask = nullptr);

// Into a whole pixel map, with the key colour of the transparent mode given.
void copyBits(const PixelMap& src, PixelMap& dst, const Rect& srcRect, const Rect& dstRect, CopyMode mode,
              Rgb key = kWhite, const Rect* mask = nullptr);

} // namespace lumetra::raster
