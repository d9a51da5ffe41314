#pragma once
// The clean-up dialog after a scan of a small fixed tree (an orphan waveform image and a pool
// file that cannot be read, in a folder of a fixed name so that the shown paths stay the
// same), its first row selected, as the window server shows it.

#include "platform/raster/PixelMap.h"

#include <functional>
#include <string>

namespace lumetra {
class PCleanupDialog;
} // namespace lumetra

namespace lumetra::testing {

// Makes the tree below the folder anew; the folder to search.
std::string makeCleanupTree(const std::string& folder);
// Starts the dialog's scan and delivers its messages until it has finished (a controller
// must exist).
void runScanOf(PCleanupDialog& dialog);
// The dialog over the tree, scanned, row 0 selected, shown in a modal session.
raster::PixelMap showScannedCleanupDialog(const std::string& folder, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
