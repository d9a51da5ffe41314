#pragma once
// Golden images of the UI tests: a capture (a window, the desktop composite, a bitmap a
// test drew into) compared pixel by pixel with a checked-in PNG or with a map the test
// painted itself. Each colour byte may differ by at most the tolerance the test states.
//
// A mismatch writes NAME-capture.png, NAME-golden.png and NAME-difference.png (differing
// pixels red over a dimmed capture) into UiTestHost::artifactsFolder() and fails with the
// number of differing pixels and the first of them. LUMETRA_UPDATE_GOLDEN=1 writes the
// capture over a checked-in golden instead of comparing.

#include "platform/raster/PixelMap.h"

#include <string>

namespace lumetra::testing {

// Against `folder`/`name`.png.
void expectGolden(const raster::PixelMap& capture, const std::string& folder, const std::string& name,
                  int tolerance = 0);
// Against a map the test painted.
void expectGolden(const raster::PixelMap& capture, const raster::PixelMap& expected, const std::string& name,
                  int tolerance = 0);

struct ImageDifference {
    int64_t count = 0; // pixels outside the tolerance (all of them when the sizes differ)
    int firstX = -1;
    int firstY = -1;
    bool sizesDiffer = false;
};
// The comparison behind expectGolden, without reporting.
ImageDifference compareImages(const raster::PixelMap& capture, const raster::PixelMap& expected, int tolerance);

} // namespace lumetra::testing
