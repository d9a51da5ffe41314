#pragma once
// The key editor's pane as a window shows it: a keyboard column, the note display of a part
// with two notes and two controller 7 events on a musical scale, and under it a Velocity
// lane and a controller 7 lane built by the MIDI edit controller's lane operations.

#include <functional>

#include "platform/raster/PixelMap.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {
class MEditContext;
class MListNode;
class MMidiPartEvent;
class MRoot;
class PMidiViewer;
class PTimeScale;
class TConstantSignatureMap;
class TConstantTempoMap;
class UView;
} // namespace lumetra

namespace lumetra::testing {

class LanePaneUnit;

inline const URect kLanePaneWindowFrame(40, 60, 40 + 520, 60 + 400);

class LanePaneScene {
public:
    LanePaneScene();
    ~LanePaneScene();
    LanePaneScene(const LanePaneScene&) = delete;
    LanePaneScene& operator=(const LanePaneScene&) = delete;

    // Adds the pane, with its two lanes, to the window; the window must close before the
    // scene goes.
    void show(UView* window);
    // The pane's frame (the window holds it).
    UView* frame() const { return frame_; }
    PMidiViewer* display() const;

    LanePaneUnit* unit = nullptr;
    PTimeScale* scale = nullptr;
    MRoot* root = nullptr;
    MListNode* rootNode = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* partContext = nullptr;
    MMidiPartEvent* part = nullptr;
    TConstantTempoMap* tempo = nullptr;
    TConstantSignatureMap* signatures = nullptr;

private:
    UView* frame_ = nullptr;
};

// The map a view's children paint when each is drawn alone at its own rectangle over the
// window without any of them; `capture` redraws the window and takes its content. The
// children are shown again afterwards.
raster::PixelMap paintChildrenAlone(UView* parent, const std::function<raster::PixelMap()>& capture);

} // namespace lumetra::testing
