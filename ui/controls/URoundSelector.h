#pragma once
// The hue wheel and the lightness bar of the colour set editor. On the wheel the angle from
// straight up, counter-clockwise, gives the hue and the distance from the centre the
// saturation; it shows the skin's wheel bitmap or paints itself at lightness 130, with a
// black crosshair at the current pair. The bar shows the lightness gradient of a hue and
// saturation in its left half, 255 at the top to 0 at the bottom, with a red marker in its
// right half. Dragging in either sends "HLS Change" to the window ("Hue", "Sat", from the
// bar also "Lum", and "Sender"). The markers are sprites moved without redrawing the view.
//
// Neither class has an identity of its own: the wheel answers as UImage, the bar as UView.
// A view of width or height 0 paints nothing and sends nothing.

#include <cstdint>

#include "ui/controls/UImage.h"

namespace lumetra {

class UDrawPort;
class USprite;

class URoundSelector : public UImage {
public:
    // The angles as the wheel's mapping states them.
    static constexpr double kQuarter = 1.570796325;
    static constexpr double kHalf = 3.14159265;
    static constexpr double kThreeQuarters = 4.712388975;
    static constexpr double kFull = 6.2831853;
    // The lightness of the painted wheel.
    static constexpr int32_t kWheelLightness = 130;

    // The bitmap (retained; none paints the wheel) and an 11 x 11 crosshair at the centre.
    URoundSelector(const URect& frame, UBitmap* bitmap);
    ~URoundSelector() override;

    int32_t getHue() const { return hue_; }
    int32_t getSat() const { return sat_; }
    USprite* getMarker() const { return marker_; }
    // Moves the marker when the pair changes; the wheel is not redrawn.
    void setHueSat(int32_t hue, int32_t sat);

    // The angle (0 up, counter-clockwise) and distance of the vector from a position to
    // the centre.
    static void polar(int32_t ux, int32_t uy, double& angle, double& distance);
    // Of a local position; false for a view of width 0.
    bool hueSatAt(const UPoint& where, int32_t& hue, int32_t& sat) const;
    // Where the marker of a pair sits.
    UPoint markerPosition(int32_t hue, int32_t sat) const;
    UPoint getCentre() const { return UPoint(getWidth() / 2, getHeight() / 2); }
    double getRadius() const { return getWidth() * 0.5; }

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

private:
    static void drawCrosshair(UDrawPort& port, USprite& sprite);
    void moveMarker(const UPoint& to);

    int32_t hue_ = 0;
    int32_t sat_ = 0;
    USprite* marker_ = nullptr;
};

class ULumSelector : public UView {
public:
    // A 2-pixel red marker in the right half at the bottom.
    explicit ULumSelector(const URect& frame);
    ~ULumSelector() override;

    int32_t getHue() const { return hue_; }
    int32_t getSat() const { return sat_; }
    int32_t getLum() const { return lum_; }
    USprite* getMarker() const { return marker_; }
    // Moves the marker when the lightness changes.
    void setLum(int32_t lum);
    // Redraws the bar at once when the pair changes.
    void setHueSat(int32_t hue, int32_t sat);

    // trunc(255 (1 - y / H)); 0 for a view of height 0.
    int32_t lumAt(int32_t y) const;
    // H - trunc(l / 255 H), raised so that the marker stays on the bar.
    int32_t markerRow(int32_t lum) const;

    void draw(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

private:
    static void drawBar(UDrawPort& port, USprite& sprite);
    void paint(UDrawPort& port, const URect& area);
    void moveMarker(const UPoint& to);

    int32_t hue_ = 0;
    int32_t sat_ = 0;
    int32_t lum_ = 255;
    USprite* marker_ = nullptr;
};

} // namespace lumetra
