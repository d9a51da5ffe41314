#pragma once
// The scene of the note display's window tests: a note display on a musical scale (a
// sixteenth every 3 pixels, so the grid draws every second one) with five notes, snapping
// on, over a velocity lane of the same notes, in one window.

#include <vector>

#include "ui/draw/UGeometry.h"

namespace lumetra {
class MEditContext;
class MListNode;
class MMidiNote;
class MMidiPartEvent;
class MRoot;
class PMidiControllerView;
class PMidiViewer;
class PTimeScale;
class TConstantSignatureMap;
class TConstantTempoMap;
class UView;
} // namespace lumetra

namespace lumetra::testing {

inline const URect kNoteWindowFrame(40, 60, 40 + 420, 60 + 270);
inline const URect kNoteViewerFrame(10, 10, 10 + 400, 10 + 160);
inline const URect kVelocityLaneFrame(10, 176, 10 + 400, 176 + 84);
// Ticks a pixel: a sixteenth (120 ticks) is 3 pixels, a 4/4 bar 48.
constexpr double kTicksPerPixel = 40.0;
// The note display's rows: key 100 at the top, 4 pixels each.
constexpr int32_t kTopKey = 100;
constexpr int32_t kNoteRow = 4;

class MidiViewerScene {
public:
    MidiViewerScene();
    ~MidiViewerScene();
    MidiViewerScene(const MidiViewerScene&) = delete;
    MidiViewerScene& operator=(const MidiViewerScene&) = delete;

    // Adds the note display and its velocity lane to the window.
    void show(UView* window);

    PMidiViewer* viewer = nullptr;
    PMidiControllerView* lane = nullptr;
    PTimeScale* scale = nullptr;
    MRoot* root = nullptr;
    MListNode* rootNode = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* partContext = nullptr;
    MMidiPartEvent* part = nullptr;
    TConstantTempoMap* tempo = nullptr;
    TConstantSignatureMap* signatures = nullptr;
    std::vector<MMidiNote*> notes;
};

// The note display's rectangle of a note: its start to its end along the scale, its row.
URect noteRect(const PMidiViewer& viewer, const MMidiNote& note, const MEditContext& context);

} // namespace lumetra::testing
