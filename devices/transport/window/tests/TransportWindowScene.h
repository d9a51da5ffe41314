#pragma once
// The transport panel over a skin folder on disk: every section and layout a 40 × 30
// template whose background is one of two images of the folder, so that a test can paint
// what the panel must show from the images' pixels.

#include <cstdint>
#include <functional>

#include "platform/raster/PixelMap.h"
#include "ui/skin/tests/SkinFolder.h"

namespace lumetra {
class TransportDevice;
} // namespace lumetra

namespace lumetra::testing {

inline constexpr int32_t kSceneSectionWidth = 40;
inline constexpr int32_t kSceneSectionHeight = 30;

// The image of the table's section i (0 "hBackLeft" … 7 "hBackRight"): alternately the
// folder's "panel" and "other" images; the compact layouts take "other".
const SkinImage& sceneSectionImage(int32_t i);

// "Buttons Only": as wide as a panel's least width.
inline constexpr SkinImage kSceneWideImage{9, 80, 30, "images/wide.png"};

// The skin installed from the folder, a transport device; both taken down after.
class TransportWindowScene {
public:
    TransportWindowScene();
    ~TransportWindowScene();
    TransportWindowScene(const TransportWindowScene&) = delete;
    TransportWindowScene& operator=(const TransportWindowScene&) = delete;

    // Shows a panel with the word (the controller must exist), takes its content from
    // `screen` once drawn, and closes it.
    raster::PixelMap show(int32_t parts, const std::function<raster::PixelMap()>& screen);

    TransportDevice* device = nullptr;
    SkinFolder skin;
};

} // namespace lumetra::testing
