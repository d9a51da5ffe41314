#pragma once
// The score's mapping of score units to device pixels, shared by every score drawing
// primitive: one module-wide state (zoom, offset, origin, colour, line width, size percent,
// drawing unit) and the exact rounding every primitive repeats, so that they agree on each
// pixel. One point is 1.2 × unit score units; the unit is 16 (fine) or 4.

#include "ui/draw/UColor.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>

namespace lumetra {

class UPolygon;

struct ScoreZoom {
    int16_t num = 1;
    int16_t den = 1;
    bool operator==(const ScoreZoom&) const = default;
};

// Main thread only: drawing never runs on two threads.
struct ScoreDrawState {
    int16_t zoomNum = 1;
    int16_t zoomDen = 1;
    UPoint offset;
    // Added after scaling while the transform is active; it does not make it active.
    UPoint origin;
    bool transformActive = false;
    UColor currentColor;
    // In points; 0 is a one-pixel hairline.
    float lineWidth = 0.0f;
    int16_t sizePercent = 100;
    int16_t unit = 16;
    ScoreZoom pageScale{1, 16};
    int16_t printerResolution = 72;
    // The score's drag state: 0 while nothing is dragged, copied or tracked.
    int16_t dragState = 0;
};

class ScoreTransform {
public:
    static constexpr ScoreZoom kIdentityZoom{1, 1};

    static ScoreDrawState& state();

    // floor(float(float(v) × num / den + 0.4999999)) at the current zoom; scaleInverse with
    // num and den exchanged.
    static int32_t scale(int32_t v);
    static int32_t scaleInverse(int32_t v);
    static int32_t scaleLength(int32_t v);
    static int32_t toDeviceX(int32_t x, int32_t dx = 0);
    static int32_t toDeviceY(int32_t y);
    static int32_t toScoreLength(int32_t v) { return scaleInverse(v); }
    static void transformPolygon(UPolygon& polygon);

    static void setOffset(const UPoint& point);
    // Adds the scaled distances, whether the transform is active or not.
    static void moveOffset(int32_t dx, int32_t dy);
    static void setZoom(const ScoreZoom& zoom);
    static void updateTransformActive();
};

// Restores the offset and zoom it saw when it goes; a new offset is set before a new zoom.
class ScoreTransformSaver {
public:
    explicit ScoreTransformSaver(const ScoreZoom* newZoom = nullptr, const UPoint* newOffset = nullptr);
    ScoreTransformSaver(const ScoreTransformSaver&) = delete;
    ScoreTransformSaver& operator=(const ScoreTransformSaver&) = delete;
    ~ScoreTransformSaver();

private:
    UPoint savedOffset_;
    int16_t savedZoomNum_;
    int16_t savedZoomDen_;
};

// Measuring units of convertUnits.
enum ScoreMeasure : int16_t {
    kMeasureInch = 0,
    kMeasureCentimetre = 1,
    kMeasureMillimetre = 2,
    kMeasurePoint = 3,
    kMeasureTenPoints = 4,
    kMeasureTenthInch = 5,
};
// Two lengths from a measuring unit to device pixels at the zoom; another kind leaves them.
void convertUnits(const ScoreZoom& zoom, int16_t kind, float& a, float& b);

} // namespace lumetra
