#pragma once
// One scene of layout views in a window's content, shown in test-font mode: a multi-pane
// with its tabs at the top (three panes, the second shown), one with its tabs at the
// bottom (two panes), and expansion boxes opaque at the minimum (plus), opaque above it
// (minus) and transparent. The headless test and its SDL2 twin show the same scene.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

namespace testing {

inline constexpr int kLayoutSceneWidth = 420;
inline constexpr int kLayoutSceneHeight = 200;

inline const URect kTopPanesFrame(10, 10, 210, 150);
inline const URect kBottomPanesFrame(220, 10, 410, 150);
inline constexpr const char* kTopPaneNames[3] = {"Audio", "MIDI", "Sync"};
inline constexpr const char* kBottomPaneNames[2] = {"In", "Out"};
inline constexpr int kTopShownPane = 1;
// A label in each pane, at this rect of the pane's client area.
inline const URect kPaneLabel(4, 4, 80, 20);
// The boxes: opaque plus, opaque minus, transparent minus; 13 square.
inline const URect kBoxFrames[3] = {URect(10, 165, 23, 178), URect(30, 165, 43, 178), URect(50, 165, 63, 178)};
inline constexpr uint32_t kBoxBack = 0xFFE0A0;
inline constexpr uint32_t kBoxPen = 0x2040A0;

void buildLayoutViewScene(UView* window);

} // namespace testing
} // namespace lumetra
