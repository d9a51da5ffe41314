#pragma once
// The preset panel scene of the seen test and its SDL2 twin: an inspector window down the
// whole desktop with a preset box near its bottom, the box's panel opened upward with its
// filter header (a plain-coloured header bitmap) over a bank of 40 presets.

#include <memory>

#include "ui/draw/UGeometry.h"

namespace lumetra {
class MTrack;
class MTrackEvent;
class PDeviceNode;
class PPresetBank;
class UBitmap;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

inline constexpr uint32_t kPanelHeaderRgb = 0x3366CC;

class PresetPanelScene {
public:
    PresetPanelScene();
    ~PresetPanelScene();
    PresetPanelScene(const PresetPanelScene&) = delete;
    PresetPanelScene& operator=(const PresetPanelScene&) = delete;

    // The panel.
    UWindow* window() const { return panel_; }
    UWindow* inspector() const { return inspector_; }
    // The box's bottom-left corner, global.
    UPoint anchor() const { return anchor_; }

private:
    PPresetBank* bank_;
    PDeviceNode* device_;
    MTrack* track_;
    MTrackEvent* event_;
    UBitmap* header_;
    UWindow* inspector_ = nullptr;
    UWindow* panel_ = nullptr;
    UPoint anchor_;
};

} // namespace lumetra::testing
