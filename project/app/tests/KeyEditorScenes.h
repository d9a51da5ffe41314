#pragma once
// What the key editor's program tests share: the demo's imported MIDI part and where the
// project window shows it, the open key editors, and the editor a double-click on the part
// opens, as the screen shows it on either window server backend.

#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UGeometry.h"

#include <optional>
#include <string>
#include <vector>

namespace lumetra {
class GEditUnitController;
class GToolButton;
class MEvent;
class MEditContext;
class MKeyEditController;
class PKeyEditViewer;
class MMidiNote;
class PApplication;
class MMidiPartEvent;
class PArrangement;
class UView;
class UWindow;
namespace ui {
class HeadlessBackend;
class WindowServer;
}
}

namespace lumetra::testing {

// The first MIDI part with events on the last track that has one (the imported file's).
MMidiPartEvent* importedMidiPart(PArrangement* document);
// The event's rectangle in the document's event area, on the desktop; empty when not shown.
URect partOnDesktop(PArrangement* document, MMidiPartEvent* part);

// The notes of the part that start at the local time.
std::vector<MMidiNote*> notesAt(MEvent* part, double local);
// The middle of a note's bar in the key editor, on the desktop.
raster::Point noteOnDesktop(PKeyEditViewer* viewer, MMidiNote* note, MEditContext* context);

// The open editor windows with a unit of the class, each with that unit.
struct OpenEditorUnit {
    UWindow* window = nullptr;
    GEditUnitController* unit = nullptr;
};
std::vector<OpenEditorUnit> openEditorUnits(const char* unitClass);
// The tool bar's button of the tool class below the view; none.
GToolButton* toolButtonOf(UView* root, const char* toolClass);
// The imported MIDI part's centre on the desktop, once the project window shows it.
std::optional<raster::Point> importedPartCentre(PApplication& application);

struct OpenKeyEditor {
    UWindow* window = nullptr;
    MKeyEditController* unit = nullptr;
};
std::vector<OpenKeyEditor> openKeyEditors();

// Runs the program over the project, double-clicks the imported MIDI part once the window is
// up and answers the key editor's window as the screen shows it (a 1 × 1 map when it never
// opened).
raster::PixelMap showKeyEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                            ui::HeadlessBackend* script, const std::string& project);

} // namespace lumetra::testing
