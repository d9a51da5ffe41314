#pragma once
// One scene of skin resources in a window's content: the keyed bitmap, a section cut from a
// file, frame 3 of the film strip and a collection's bitmap, all found by name in a skin
// folder's description, and a value bar drawn in the colours a parsed scheme section set.
// The headless test and its SDL2 twin show the same scene; the expected pixels are painted
// from the images' own source pixels.

#include "platform/raster/PixelMap.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>

namespace lumetra {

class UIDescription;
class UView;

namespace testing {

inline constexpr int kSkinSceneWidth = 160;
inline constexpr int kSkinSceneHeight = 70;
inline const UPoint kKeyedAt(10, 10);
inline const UPoint kCutAt(30, 10);
inline const UPoint kFrameAt(56, 10);
inline const UPoint kStateAt(76, 10);
inline const URect kValueBarRect(10, 40, 110, 60);
inline constexpr uint32_t kFieldBackRgb = 0x103050;
inline constexpr uint32_t kSelectRgb = 0xC0A020;
// The scheme section the scene parses before it draws.
extern const char* const kSkinSceneScheme;

// Parses the scheme section into the current scheme and adds the scene's view, which draws
// from the description (retained while the view lives).
void buildSkinScene(UView* window, UIDescription* description);
// What the scene's content must show.
raster::PixelMap expectedSkinScene();

} // namespace testing
} // namespace lumetra
