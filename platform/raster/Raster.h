#pragma once
// The raster core: the pixel-exact drawing substitute that the drawing layer and the
// plug-in drawing contexts draw through. Plain C++ without process-wide state beyond
// the font cache, built as position-independent code so that every plug-in bundle can
// link its own copy.
//
// The pieces, each in its own header:
//   Geometry.h   16-bit points and rects in the platform's field order.
//   Color.h      16-bit colour records, colour tables (the standard 8- and 4-bit ones),
//                index to colour and back.
//   PixelMap.h   pixels at 32 (A, R, G, B bytes), 24, 8 and 4 bits, owned or over the
//                caller's memory; rowBytes is width × depth in bytes rounded up to 4.
//   Region.h     canonical rect-list regions for the clip, visible and dirty areas.
//   Pattern.h    8 × 8 patterns (the standard ones of codes 1-4) and pixel patterns.
//   Port.h       a port on a pixel map: colours, pen, patterns, transfer modes, clip;
//                lines, rects, ovals, round rects, polygons, pixels, text, scrolling.
//   CopyBits.h   pixel copies in copy, xor and transparent modes, scaled, masked.
//   Fonts.h      the family registry, metrics, FreeType glyphs, the built-in test font.
//   Theme.h      standard interface elements, the highlight colour, the dialog brush.
//   Graphics.h   offscreen worlds, the graphics-device list, the current-port switch.
//   Png.h        PNG dumps of any pixel map and the reading of PNG artwork.
//
// A typical pass: make a GWorld (or a PixelMap and a Port on it), set the port's clip and
// attributes, draw, copy the result where it shows with copyBits, and tell the window
// system what changed through the port's dirty region. Ports, maps and worlds belong to
// one thread at a time; the font cache may be used from any thread.

#include "platform/raster/Color.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Geometry.h"
#include "platform/raster/Graphics.h"
#include "platform/raster/Pattern.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Png.h"
#include "platform/raster/Port.h"
#include "platform/raster/Region.h"
#include "platform/raster/Theme.h"
