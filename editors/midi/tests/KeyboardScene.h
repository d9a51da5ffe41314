#pragma once
// The scene of the keyboard's window tests: a vertical keyboard with octave labels and
// pressed white and black keys beside a framed horizontal one with pressed keys and a
// painted key, and a vertical one from note 0 on grey white keys.
#include "ui/draw/UGeometry.h"

namespace lumetra {
class PKeyboardView;
class UView;
} // namespace lumetra

namespace lumetra::testing {

inline const URect kKeyboardWindowFrame(40, 60, 40 + 360, 60 + 270);
inline const URect kVerticalKeyboardFrame(10, 10, 10 + 52, 10 + 242);
inline const URect kHorizontalKeyboardFrame(80, 10, 80 + 254, 10 + 54);
inline const URect kGreyKeyboardFrame(80, 80, 80 + 52, 80 + 182);

class KeyboardScene {
public:
    // Adds both keyboards to the window.
    void show(UView* window);

    PKeyboardView* vertical = nullptr;
    PKeyboardView* horizontal = nullptr;
    PKeyboardView* grey = nullptr;
};

} // namespace lumetra::testing
