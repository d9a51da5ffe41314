#pragma once
// One scene of text controls in a window's content, shown in test-font mode: a text field
// at rest and one being edited (its whole text selected), text buttons active, inactive
// and pressed, and steppers stacked, side by side, as one button and in the LED look. The
// headless test and its SDL2 twin show the same scene; the geometry the drawing rules give
// is asserted from the capture.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

namespace testing {

inline constexpr int kTextSceneWidth = 300;
inline constexpr int kTextSceneHeight = 140;

inline const URect kIdleFieldFrame(10, 10, 110, 30);
inline const URect kEditFieldFrame(120, 10, 220, 30);
inline const URect kButtonFrames[3] = {URect(10, 44, 90, 68), URect(100, 44, 180, 68), URect(190, 44, 270, 68)};
inline const URect kStackedFrame(10, 84, 26, 116);
inline const URect kSideFrame(40, 84, 72, 100);
inline const URect kOneButtonFrame(90, 84, 110, 104);
inline const URect kLedStackedFrame(130, 84, 146, 116);

// Adds the scene's views to the window and gives the editing field the focus.
void buildTextControlScene(UView* window);

} // namespace testing
} // namespace lumetra
