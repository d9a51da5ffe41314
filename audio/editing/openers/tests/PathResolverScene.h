#pragma once
// The path-name resolver over four paths of a moved project, two of which no filter
// resolves, with three filters listed (the project folder's, an inactive one and one
// for the paths one level up), shown in a modal session and captured.

#include <functional>

#include "platform/raster/PixelMap.h"

namespace lumetra::testing {

raster::PixelMap showPathResolver(const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
