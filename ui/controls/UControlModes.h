#pragma once
// How knobs and sliders follow the mouse: two process-wide settings that the
// application's preferences and a skin write, and that a knob reads at the start of each
// drag and a slider at each click. Main thread only.

#include <cstdint>

namespace lumetra {

class UControlModes {
public:
    enum KnobMode : int16_t { kCircular = 0, kRelativeCircular = 1, kLinear = 2 };
    enum SliderMode : int16_t { kJump = 0, kTouch = 1, kRamp = 2 };

    static int16_t getKnobMode();
    static void setKnobMode(int16_t mode);
    static int16_t getSliderMode();
    static void setSliderMode(int16_t mode);
};

} // namespace lumetra
