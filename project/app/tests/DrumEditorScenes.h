#pragma once
// What the drum editor's program tests share: the demo with a drum map on its imported MIDI
// track (put there by lumetra-cli, as a user without the program would), the open drum
// editors, and the editor a double-click on the part opens, as the screen shows it on
// either window server backend.

#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UGeometry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
class MDrumEditController;
class UWindow;
namespace ui {
class HeadlessBackend;
class WindowServer;
}
}

namespace lumetra::testing {

// The demo's third track (the imported MIDI file's) gets the GM drum map from a drum map
// file in the folder through `lumetra-cli drummap`; false when a step failed.
bool assignDemoDrumMap(const std::filesystem::path& folder, const std::string& project);

struct OpenDrumEditor {
    UWindow* window = nullptr;
    MDrumEditController* unit = nullptr;
};
std::vector<OpenDrumEditor> openDrumEditors();
// What the goldens show of an open editor on the desktop: from the list's column titles
// down (the tool bar's read-outs follow the pointer, which lies over the window as it opens).
URect shownPartOf(const OpenDrumEditor& editor);

// Runs the program over the project, double-clicks the imported MIDI part once the window is
// up and answers the drum editor's window as the screen shows it (a 1 × 1 map when it never
// opened).
raster::PixelMap showDrumEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                             ui::HeadlessBackend* script, const std::string& project);

} // namespace lumetra::testing
