#pragma once
// What the tests read in a PDF a print job wrote: each page's content stream (inflated), the
// pictures it paints, and how a rendering of a page compares with a raster page's ink.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/raster/PixelMap.h"

namespace lumetra::testing {

struct PdfPage {
    std::string content;        // the page's content streams, inflated and joined
    int32_t pictures = 0;       // image objects the page's resources hold
    int32_t largestPicture = 0; // the widest of them, in pixels
    // How often an operator stands in the content: "re", "m", "l", "c", "f", "S", "Tj", "TJ" …
    int32_t count(const std::string& op) const;
};

// The pages in order; nothing when the file is no PDF that this reader can follow (cairo's
// own: uncompressed objects, flate-compressed streams).
std::optional<std::vector<PdfPage>> readPdfPages(const std::string& path);

// Ink is a pixel darker than mid grey. The pixels of one picture's ink that have no ink of the
// other within `reach` pixels (either way round), and the ink pixels of both; pictures of
// different sizes are all mismatch.
struct InkComparison {
    int64_t unmatched = 0;
    int64_t inkA = 0, inkB = 0;
    // The box of the unmatched pixels (columns left..right, rows top..bottom).
    int32_t left = 0, top = 0, right = -1, bottom = -1;
};
InkComparison compareInk(const raster::PixelMap& a, const raster::PixelMap& b, int reach);

// pdftoppm's rendering of a page's rectangle at the resolution, without anti-aliasing (each
// pixel ink or paper, as a raster page's shapes are): nothing when it could not run.
std::optional<raster::PixelMap> renderPdfArea(const std::string& pdf, int page, int dpi, int x, int y, int width,
                                              int height, const std::string& prefix);

} // namespace lumetra::testing
