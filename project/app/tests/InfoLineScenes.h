#pragma once
// What the info line's program tests share: the project window's info line, and the line a
// click on the demo's MIDI part fills, as the screen shows it on either window server backend.

#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UGeometry.h"

#include <optional>
#include <string>

namespace lumetra {
class MEvent;
class PArrangement;
class PSelectionInfoView;
namespace ui {
class HeadlessBackend;
class WindowServer;
}
}

namespace lumetra::testing {

// The info line of the document's project window; none without one.
PSelectionInfoView* projectInfoLine(PArrangement* document);
// The info line on the desktop while it shows the fields of exactly the event; none otherwise.
std::optional<URect> infoLineShowing(PArrangement* document, const MEvent* event);

// Runs the program over the project, clicks the demo's MIDI part once it is shown and
// answers the info line as the screen shows it once it shows the part's fields (a 1 x 1 map
// when it never did).
raster::PixelMap showMidiPartInfoLineOnClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                             ui::HeadlessBackend* script, const std::string& project);

} // namespace lumetra::testing
