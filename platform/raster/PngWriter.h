#pragma once
// PNG dumps of pixel maps, for tests and people to look at what was drawn.

#include "platform/raster/PixelMap.h"

#include <string>

namespace lumetra::raster {

// Writes the map as an 8-bit RGB PNG (RGBA with `withAlpha`, 32-bit maps only), through
// a temporary file renamed over `path` when the write succeeded. On failure answers
// false, leaves any old file in place and puts the reason in `error` when given.
bool writePng(const PixelMap& map, const std::string& path, bool withAlpha = false, std::string* error = nullptr);

} // namespace lumetra::raster
