#pragma once
// What the sample editor's program tests share: the open sample editors, where the project
// window shows the demo's sine, and the editor a double-click on the sine opens, as the
// screen shows it on either window server backend.

#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {
class MAudioEvent;
class MHitPointEvent;
class PAudioClip;
class MEvent;
class MRoot;
class PApplication;
class PSampleEditController;
class PTrackView;
class UView;
class UWindow;
namespace ui {
class HeadlessBackend;
class WindowServer;
}
}

namespace lumetra::testing {

struct OpenSampleEditor {
    UWindow* window = nullptr;
    PSampleEditController* unit = nullptr;
};
std::vector<OpenSampleEditor> openSampleEditors();

// A view's bounds on the desktop.
URect globalRectOf(const UView* view);
// A point of a view on the desktop.
raster::Point desktopPointOf(const UView* view, int32_t x, int32_t y);
// Whether the editor's waveform has that tool now.
bool viewerToolIs(PSampleEditController* editor, const char* className);

// A quarter second into the sine's event (it starts at 1.0 s), half-way down its row, on the
// desktop; none while the project window does not show the row.
std::optional<raster::Point> sineOnDesktop(PApplication& application);
// The project window's row of the sine's track, and a time on it half-way down, on the desktop.
PTrackView* sineRow(PApplication& application);
std::optional<raster::Point> sineRowOnDesktop(PApplication& application, double seconds);
// The size handle at the end of the sine's event in the project window, on the desktop.
std::optional<raster::Point> sineEndHandleOnDesktop(PApplication& application, MEvent* sine);

// The hitpoints of a clip, in position order.
std::vector<MHitPointEvent*> hitpointsOf(PAudioClip* clip);
// The audio events on the root's tracks, in track order.
std::vector<MAudioEvent*> audioEventsOf(MRoot* root);
// The first event of `now` that `before` lacks; none.
MAudioEvent* addedEvent(const std::vector<MAudioEvent*>& before, const std::vector<MAudioEvent*>& now);

// Runs the program over the project, double-clicks the sine once its row is shown and
// answers the sample editor's window as the screen shows it once its waveform is drawn (a
// 1 x 1 map when it never opened).
raster::PixelMap showSampleEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                               ui::HeadlessBackend* script, const std::string& project);

} // namespace lumetra::testing
