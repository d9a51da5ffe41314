#pragma once
// The scene of the surround panner's window tests: both forms of the panner's view side by
// side over values of their own, with a test skin's four pictures (checkered fields, solid
// dots) given through the views' bitmap source.
#include "ui/draw/UGeometry.h"

namespace lumetra {
class UBitmap;
class UIntValue;
class UView;
} // namespace lumetra

namespace lumetra::testing {

inline const URect kSurroundWindowFrame(40, 60, 40 + 420, 60 + 300);

class SurroundPannerScene {
public:
    SurroundPannerScene();
    ~SurroundPannerScene();
    SurroundPannerScene(const SurroundPannerScene&) = delete;
    SurroundPannerScene& operator=(const SurroundPannerScene&) = delete;

    // Adds the large view at largeAt and the small one at smallAt.
    void show(UView* window);
    // The test skin's picture of a name; null for any other.
    static UBitmap* art(const char* name);

    UPoint largeAt{4, 8};
    UPoint smallAt{340, 8};
    // Large: x 0.75, y 1; small: x 0.25, y 0.5 (in 0 ... 32767).
    int32_t values[4] = {24575, 32767, 8191, 16383};
    UIntValue* x[2] = {};
    UIntValue* y[2] = {};
};

} // namespace lumetra::testing
