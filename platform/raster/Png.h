#pragma once
// PNG files: dumps of pixel maps for tests and people to look at what was drawn, and the
// reading of PNG artwork (the plug-ins' bitmaps) into 32-bit pixel maps.

#include "platform/raster/PixelMap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumetra::raster {

// Writes the map as an 8-bit RGB PNG (RGBA with `withAlpha`, 32-bit maps only), through
// a temporary file renamed over `path` when the write succeeded. On failure answers
// false, leaves any old file in place and puts the reason in `error` when given.
bool writePng(const PixelMap& map, const std::string& path, bool withAlpha = false, std::string* error = nullptr);

// The largest image readPng accepts, in pixels; larger ones are refused, not guessed at.
inline constexpr int64_t kMaxPngPixels = int64_t(8192) * 8192;

// Decodes a PNG of any colour type and bit depth into a 32-bit map (alpha from the
// file, 255 where it has none). Answers nothing, with the reason in `error`, for bytes
// that are not a whole PNG, or an image wider or higher than PixelMap::kMaxExtent or
// larger than kMaxPngPixels.
std::optional<PixelMap> readPng(const uint8_t* data, size_t size, std::string* error = nullptr);
std::optional<PixelMap> readPngFile(const std::string& path, std::string* error = nullptr);

} // namespace lumetra::raster
