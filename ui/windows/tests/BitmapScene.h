#pragma once
// One scene of bitmaps drawn into a window's content through a draw port: keyed copies, a
// tiled row under a visible rect, a device-independent bitmap blended at alpha 128 over
// known pixels and a film-strip frame. paintExpectedScene paints what the drawing rules
// say the content must then show, with plain loops over a pixel map and no drawing code.

#include "platform/raster/PixelMap.h"

namespace lumetra {

class UView;

namespace testing {

inline constexpr int kSceneWidth = 160;
inline constexpr int kSceneHeight = 100;

// Draws the scene onto the window (its content's top-left is 0, 0).
void drawBitmapScene(const UView* window);
// Paints the expected pixels over `map`, the content's top-left at (ox, oy); pixels the
// scene leaves alone keep what `map` held before.
void paintExpectedScene(raster::PixelMap& map, int ox, int oy);

} // namespace testing
} // namespace lumetra
