#pragma once
// The controller menu setup as the window server shows it: controllers 1, 7 and 64 in the
// menu, the rest hidden, shown in a modal session of the program's scheme.

#include <functional>

#include "foundation/containers/CmBitSet.h"
#include "platform/raster/PixelMap.h"

namespace lumetra::testing {

// The menu set the scene's dialog edits.
CmBitSet sceneControllerSet();

// Shows the dialog (the controller must exist), takes its content from `screen` once it
// has drawn, and closes it.
raster::PixelMap showCtrlSetupDialog(const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
