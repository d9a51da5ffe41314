#pragma once
// The linear fader: a thumb that moves along a groove, horizontal or vertical, over one
// value. A click beside the thumb jumps to the mouse (Jump), is ignored unless it hits the
// thumb (Touch) or moves the value toward the mouse in timed steps (Ramp); the mode is the
// user's process-wide slider mode unless the style forces one. Shift drags at a tenth of
// the speed, Command restores the default value. UBitmapSlider draws the same slider from
// a track and a thumb bitmap with an optional light strip.

#include <cstdint>

#include "ui/controls/UControl.h"
#include "ui/draw/UColor.h"

namespace lumetra {

class UBitmap;
class UDrawPort;

class USlider : public UControl {
    LUMETRA_DECLARE_CLASS(USlider, UControl)
public:
    static constexpr uint32_t kVertical = 0x001;       // maximum at the top
    static constexpr uint32_t kVerticalDown = 0x004;   // minimum at the top
    static constexpr uint32_t kHorizontal = 0x008;
    static constexpr uint32_t kHorizontalSmall = 0x010; // horizontal with the small thumb
    static constexpr uint32_t kIgnoreReversed = 0x020;
    static constexpr uint32_t kAlwaysJump = 0x040;
    static constexpr uint32_t kAlwaysTouch = 0x080;
    static constexpr uint32_t kAlwaysRamp = 0x100; // with 0x01, 0x04 or 0x10: end zones
    static constexpr uint32_t kListBoxFrame = 0x200;

    static constexpr int32_t kEndZone = 12;
    static constexpr int32_t kSmallThumb = 10;
    static constexpr int32_t kLargeThumb = 16;
    static constexpr int32_t kRampFirstDelayMs = 500;
    static constexpr int32_t kRampRepeatMs = 50;

    USlider();
    // A null value gives the control its own value of 0..100.
    USlider(const URect& frame, uint32_t style, UValue* value);
    USlider(const URect& frame, uint32_t style, int32_t initial, int32_t min, int32_t max);
    ~USlider() override;

    bool initDefaults() override;
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    void drawFocusFrame(bool) override {}
    void updateBounds() override;
    void onAttached(UView* parent) override;

    virtual int32_t getThumbSize() const { return thumbSize_; }
    virtual void setThumbSize(int32_t size) { thumbSize_ = size; }
    // Local coordinates; the travel (which may be 0 or less) when asked for.
    virtual void getThumbRect(URect& out, float position, int32_t* travel = nullptr) const;
    virtual void drawTrack(UDrawPort& port, const URect& area, bool updating);
    // Leaves the rect shrunk to the thumb's inner face.
    virtual void drawThumb(UDrawPort& port, URect& thumb, bool updating);

    void setDefaultValue(int32_t value) { defaultValue_ = value; }
    int32_t getDefaultValue() const { return defaultValue_; }
    uint32_t getStyle() const { return style_; }
    float getShownPosition() const { return shownPosition_; }
    bool isVertical() const { return (style_ & (kVertical | kVerticalDown)) != 0; }
    bool hasEndZones() const { return (style_ & kAlwaysRamp) && (style_ & (kVertical | kVerticalDown | kHorizontalSmall)); }
    // The value's type asks for the reversed direction and the style does not ignore it.
    bool isReversed() const;

protected:
    uint32_t style_ = 0;

private:
    struct Gesture;
    void dragLoop(Gesture& gesture, UPoint p);
    void rampLoop(Gesture& gesture, UPoint p, const URect& thumb);
    // The offset from the minimum that a mouse point stands for, unlimited.
    int64_t offsetAt(const Gesture& gesture, const UPoint& p) const;

    int32_t thumbSize_ = kLargeThumb;
    int32_t defaultValue_ = 0;
    float shownPosition_ = 0.0f;
};

class UBitmapSlider : public USlider {
    LUMETRA_DECLARE_CLASS(UBitmapSlider, USlider)
public:
    static constexpr uint32_t kLightFromStart = 0x800;
    static constexpr uint32_t kLightFromCentre = 0x1000;

    UBitmapSlider();
    // Both bitmaps are retained; the thumb's size is the thumb bitmap's length along the axis.
    UBitmapSlider(const URect& frame, uint32_t style, UValue* value, UBitmap* thumb, UBitmap* track,
                  const UPoint& sourceOffset);
    ~UBitmapSlider() override;

    using USlider::update;
    bool update(const URect& area) override;
    void drawTrack(UDrawPort& port, const URect& area, bool updating) override;
    void drawThumb(UDrawPort& port, URect& thumb, bool updating) override;
    void getLightRect(const URect& thumb, URect& out) const;
    const UColor& getLightColour() const { return lightColour_; }

private:
    UBitmap* track_ = nullptr;
    UBitmap* thumb_ = nullptr;
    UPoint sourceOffset_;
    UColor lightColour_;
};

void registerSliderClasses();

} // namespace lumetra
