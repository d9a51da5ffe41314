#pragma once
// One scene of the skinned controls in a window's content, shown in test-font mode: the
// theme, scheme and bitmap check boxes in their six states, a bitmap frame with tiled
// edges, a bitmap scroll bar with its thumb half way, a title bar with buttons 1, 4 and 16
// and a menu button. The headless test and its SDL2 twin show the same scene; the test
// asserts the geometry the drawing rules give from the capture.

#include <cstdint>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

namespace testing {

inline constexpr int kSkinnedSceneWidth = 300;
inline constexpr int kSkinnedSceneHeight = 150;

// Boxes 20 x 20, one column per state: off, off pressed, off disabled, on, on pressed,
// on disabled (the bitmap's frame order); one row per kind: theme, scheme, bitmap.
inline constexpr int kStateLeft = 10;
inline constexpr int kStateStep = 24;
inline constexpr int kKindTop[3] = {8, 30, 52};
// The bitmap box's frames: 12 x 10, frame f in kBoxFrameColor[f].
inline constexpr uint32_t kBoxFrameColor[6] = {0x802020, 0x208020, 0x202080, 0x808020, 0x208080, 0x802080};

// The bitmap frame: borders 3, 4, 5, 6 (left, right, top, bottom); corners solid, edges
// tiled from two-pixel pieces whose first pixel is the edge colour and second kEdgeGap.
inline const URect kFrameRect(170, 8, 230, 48);
inline constexpr uint32_t kCornerColor[4] = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000}; // TL TR BL BR
inline constexpr uint32_t kEdgeColor[4] = {0xC000C0, 0x00C0C0, 0x606060, 0xA0A0A0};   // top bottom left right
inline constexpr uint32_t kEdgeGap = 0x101010;

// The scroll bar: vertical, 120 long, arrows 12 x 10 (collection as the bar test's), range
// 0..100 at 50 with 100 visible: thumb 50 long from 35.
inline const URect kBarRect(250, 8, 262, 128);
inline constexpr uint32_t kBarColor[6] = {0x102030, 0x203040, 0x304050, 0x405060, 0x506070, 0x607080};
inline constexpr uint32_t kBarPressed = 0xF0F000;

inline const URect kTitleRect(10, 80, 160, 100);
inline const URect kMenuButtonRect(10, 110, 130, 130);

void buildSkinnedControlScene(UView* window);

} // namespace testing
} // namespace lumetra
