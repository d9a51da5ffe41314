#pragma once
// The scene of the audio icon view's window tests: a plain icon view and, beside it, the
// audio device's icon view made by class name, both of one size.

#include "ui/draw/UGeometry.h"

namespace lumetra {
class UView;
}

namespace lumetra::testing {

inline const UPoint kAudioIconSize(48, 32);
inline const URect kAudioIconWindowFrame(40, 60, 40 + 140, 60 + 60);

struct AudioIconScene {
    UView* plain = nullptr;
    UView* audio = nullptr; // null when the class registry cannot make it
};

// Adds both views to the window's content.
AudioIconScene buildAudioIconScene(UView* window);

} // namespace lumetra::testing
