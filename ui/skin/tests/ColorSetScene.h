#pragma once
// The colour set editor's scenes as a window shows them in test-font mode: a names grid of
// 30 colours, the hue wheel painted without a bitmap and the lightness bar, both with their
// markers placed; and the editor dialog itself, run modally and read from the screen while
// it runs. The headless tests and the SDL2 twin show the same scenes.

#include <functional>
#include <memory>

#include "platform/raster/PixelMap.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UColorSet;
class UColorSetController;
class UView;

namespace testing {

inline constexpr int kGridSceneWidth = 560;
inline constexpr int kGridSceneHeight = 270;
inline const URect kSceneGridRect(10, 10, 400, 260);  // three columns of names, ten rows
inline const URect kSceneWheelRect(410, 10, 511, 111); // 101 x 101
inline const URect kSceneBarRect(520, 10, 540, 110);   // 20 x 100
inline constexpr int kSceneHue = 40;
inline constexpr int kSceneSat = 200;
inline constexpr int kSceneLum = 100;

// The colour the editor shows when it is read.
inline constexpr uint32_t kEditorSceneColor = 0x336699;

// Adds the skin descriptions of the scenes to the process-wide skin.
void addColorSetSkin();

// The grid, wheel and bar in a window's content; the set and its controller live as long
// as the scene.
class ColorGridScene {
public:
    explicit ColorGridScene(UView* window);
    ~ColorGridScene();
    ColorGridScene(const ColorGridScene&) = delete;
    ColorGridScene& operator=(const ColorGridScene&) = delete;
    UColorSet* set = nullptr;
    UColorSetController* grid = nullptr;
};

// Runs the editor on a set of 30 colours; while it is up, `capture` reads the dialog's
// window (its structure rect), then the dialog is cancelled. Answers what was read.
raster::PixelMap showEditor(const std::function<raster::PixelMap(UView* dialog)>& capture);

} // namespace testing
} // namespace lumetra
