#pragma once
// One scene of choice and display controls in a window's content, shown in test-font mode:
// check boxes and radio buttons off, on, on and disabled, and pressed; a bitmap meter with
// its peak mark; a framed joypad. The headless test and its SDL2 twin show the same scene;
// the geometry the drawing rules give is asserted from the capture.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

namespace testing {

inline constexpr int kChoiceSceneWidth = 240;
inline constexpr int kChoiceSceneHeight = 150;

// Left edges of the four boxes of each row (off, on, on disabled, pressed); rows 20 high.
inline constexpr int kBoxLefts[4] = {10, 40, 70, 100};
inline constexpr int kCheckRowTop = 10;
inline constexpr int kRadioRowTop = 34;
inline const URect kMeterFrame(10, 60, 20, 140);   // bar 10 x 80, 0..100 at 45, step 4, peak 75
inline const URect kJoyPadFrame(40, 58, 124, 142); // framed, 0..64 at 16 and 48
inline constexpr uint32_t kMeterLit = 0x20C040;
inline constexpr uint32_t kMeterBack = 0x303030;

void buildChoiceControlScene(UView* window);

} // namespace testing
} // namespace lumetra
