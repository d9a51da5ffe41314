#pragma once
// One scene of controls in a window's content, shown in test-font mode: frame styles,
// option menus (plain, framed, LED), film-strip switches and the four arrow glyphs. The
// headless test and its SDL2 twin show the same scene; the geometry the drawing rules give
// is asserted from the capture.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;
class UValue;

namespace testing {

inline constexpr int kControlSceneWidth = 320;
inline constexpr int kControlSceneHeight = 170;

// Where the scene puts its parts (content coordinates).
inline const URect kPlainMenuFrame(10, 10, 110, 30);
inline const URect kFramedMenuFrame(120, 10, 220, 30);
inline const URect kLedMenuFrame(230, 10, 310, 26);
inline const URect kTitledFrame(10, 40, 110, 100);
inline const URect kFilledFrame(120, 40, 160, 70);
inline const URect kEditFrame(170, 40, 220, 70);
inline const URect kBevelFrame(230, 40, 280, 70);
inline const URect kGlyphArea(10, 110, 90, 130);
inline constexpr int kSwitchX = 120, kSwitchY = 110, kSwitchStep = 30;
// The switch strip: 20 wide, 4 frames of 12 (toggle without hover), frame i grey 50 × i + 40.
inline constexpr int kStripWidth = 20, kStripFrame = 12;
inline constexpr uint32_t stripGrey(int frame) { return uint32_t(50 * frame + 40) * 0x010101u; }
// The filled frame's colour (named colour 18, blue).
inline constexpr uint32_t kFillRgb = 0x0000FF;

// Adds the scene's views to the window; the values live as long as the views.
void buildControlScene(UView* window);

} // namespace testing
} // namespace lumetra
