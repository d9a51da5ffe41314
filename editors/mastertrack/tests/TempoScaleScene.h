#pragma once
// The scene of the tempo ruler's window tests: a 25 x 300 ruler in a small window.
#include "ui/draw/UGeometry.h"

namespace lumetra::testing {

inline const URect kRulerWindowFrame(40, 60, 40 + 60, 60 + 320);
inline const URect kRulerFrame(10, 10, 10 + 25, 10 + 300);

} // namespace lumetra::testing
