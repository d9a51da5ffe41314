#pragma once
// Rotary knobs over an integer value, sweeping 270 degrees clockwise from the lower left.
// UKnob draws a plain disc with a pointer line and carries the whole mouse behaviour: the
// process-wide knob mode (circular, relative circular, linear) read at the start of each
// drag, Shift for the fine step (and to swap the circular modes), Option for the other of
// linear and circular, Command to reset, and an optional popup slider. UBitmapKnob draws
// from a background and a handle bitmap (optionally rotated with the value),
// UAnimatedKnob one frame of a film strip.

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UBitmap;
class UDIBitmap;
class UDrawPort;
class UFilmStrip;

class UKnob : public UControl {
    LUMETRA_DECLARE_CLASS(UKnob, UControl)
public:
    static constexpr uint16_t kPopupSlider = 0x200;
    static constexpr uint16_t kRotateHandle = 0x1000;
    static constexpr float kPixelStep = 0.005f;           // 1/200
    static constexpr float kFinePixelStep = 0.0028571428f; // 1/350

    UKnob();
    // A null value gives the control its own value of 0..100.
    UKnob(const URect& frame, uint16_t style, UValue* value);
    ~UKnob() override;

    void draw(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

    virtual void drawBodyForUpdate(UDrawPort& port, bool updating);
    virtual void drawBody(UDrawPort& port, bool updating);
    virtual void drawPointer(UDrawPort& port, const UPoint& p, bool updating);

    // The pointer point for the current value; unchanged for an empty range.
    void valueToPoint(UPoint& p) const;
    int32_t pointToValue(const UPoint& p) const;
    float getPixelStep(bool fine) const;
    // The angle of the value (radians, single precision) as the pointer shows it.
    float valueAngle() const;

    int32_t getRadius() const { return radius_; }
    int32_t getDefaultValue() const { return defaultValue_; }
    void setDefaultValue(int32_t value) { defaultValue_ = value; }
    uint16_t getStyle() const { return style_; }
    const UPoint& getLastPointer() const { return lastPointer_; }

protected:
    int32_t radius_ = 0;
    UPoint lastPointer_{-1, -1};
    int32_t defaultValue_ = 0;
    uint16_t style_ = 0;
};

class UBitmapKnob : public UKnob {
    LUMETRA_DECLARE_CLASS(UBitmapKnob, UKnob)
public:
    UBitmapKnob() = default;
    // Both bitmaps are retained; the offset is the knob's top-left in the background.
    UBitmapKnob(const URect& frame, uint16_t style, UValue* value, UBitmap* handle, UBitmap* background,
                const UPoint& offset);
    ~UBitmapKnob() override;

    void drawBodyForUpdate(UDrawPort& port, bool updating) override;
    void drawBody(UDrawPort& port, bool updating) override;
    void drawPointer(UDrawPort& port, const UPoint& p, bool updating) override;

private:
    UBitmap* handle_ = nullptr;
    UBitmap* background_ = nullptr;
    // The handle at 24 bits and the buffer it is turned into, with the rotating style.
    UDIBitmap* rotationSource_ = nullptr;
    UDIBitmap* rotation_ = nullptr;
    UPoint offset_;
};

class UAnimatedKnob : public UKnob {
    LUMETRA_DECLARE_CLASS(UAnimatedKnob, UKnob)
public:
    UAnimatedKnob() = default;
    // The film strip is retained.
    UAnimatedKnob(const URect& frame, uint16_t style, UValue* value, UFilmStrip* strip);
    ~UAnimatedKnob() override;

    void drawBodyForUpdate(UDrawPort&, bool) override {}
    void drawBody(UDrawPort&, bool) override {}
    void drawPointer(UDrawPort& port, const UPoint& p, bool updating) override;

private:
    UFilmStrip* strip_ = nullptr;
};

void registerKnobClasses();

} // namespace lumetra
