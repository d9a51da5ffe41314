#pragma once
// The pictures of the program's own skin, as functions of their pixels: the build draws them
// into the skin archive, and the tests paint what the skin must show from the same
// functions.

#include <cstdint>
#include <functional>
#include <vector>

namespace lumetra::skinart {

struct Picture {
    const char* file; // inside the skin folder
    int width;
    int height;
    std::function<uint32_t(int x, int y)> pixel; // 0xAARRGGBB
};

// The knob's film strip: frames of kKnobSize × kKnobSize, one below the other.
inline constexpr int kKnobFrames = 9;
inline constexpr int kKnobSize = 32;

const std::vector<Picture>& pictures();
// The picture of that file; null when the skin has none.
const Picture* findPicture(const char* file);

} // namespace lumetra::skinart
