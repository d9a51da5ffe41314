#pragma once
// One scene of value controls in a window's content, shown in test-font mode: a
// horizontal slider, vertical sliders with and without end zones, a plain knob at its
// minimum, middle and maximum, and value boxes with a value bar in the plain and the LED
// look. The headless test and its SDL2 twin show the same scene; the geometry the drawing
// rules give is asserted from the capture.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

namespace testing {

inline constexpr int kValueSceneWidth = 360;
inline constexpr int kValueSceneHeight = 190;

inline const URect kAcrossSliderFrame(10, 10, 110, 30);   // 0..100 at 25
inline const URect kZonedSliderFrame(130, 10, 150, 110);  // end zones, at 50
inline const URect kUpSliderFrame(160, 10, 180, 110);     // at 75
inline const URect kKnobFrames[3] = {URect(200, 10, 240, 50), URect(250, 10, 290, 50), URect(300, 10, 340, 50)};
inline const int kKnobValues[3] = {0, 135, 270}; // of 0..270
inline const URect kPlainBoxFrame(10, 130, 69, 155);  // bar, 0..100 at 50
inline const URect kLedBoxFrame(100, 130, 159, 155);  // LED look, bipolar bar, at 75

void buildValueControlScene(UView* window);

} // namespace testing
} // namespace lumetra
