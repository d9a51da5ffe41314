#pragma once
// A small arrow-button control. Two buttons (stacked, or side by side) make a stepper that
// steps the value once at the press, again after 200 ms and then every 50 ms while the
// mouse is held over a half; one button is a momentary arrow button whose value goes to
// its maximum while pressed and back to its minimum on release, optionally pulsing while
// held. The arrows are filled triangles in the control's arrow colour over the scheme's
// small bevel buttons, or white over the LED brush in the LED look.

#include <cstdint>

#include "ui/controls/UControl.h"
#include "ui/draw/UColor.h"

namespace lumetra {

class UUpDownBox : public UControl {
    LUMETRA_DECLARE_CLASS(UUpDownBox, UControl)
public:
    static constexpr uint32_t kStacked = 0x001;
    static constexpr uint32_t kSideBySide = 0x002;
    static constexpr uint32_t kArrowUp = 0x004;
    static constexpr uint32_t kArrowDown = 0x008;
    static constexpr uint32_t kArrowLeft = 0x010;
    static constexpr uint32_t kArrowRight = 0x020;
    static constexpr uint32_t kInvisible = 0x040;
    static constexpr uint32_t kPulse = 0x080;
    static constexpr uint32_t kLedLook = 0x100;
    // The stepping and pulsing times.
    static constexpr int32_t kFirstRepeatMs = 200;
    static constexpr int32_t kRepeatMs = 50;
    static constexpr int32_t kPulseStartMs = 300;
    static constexpr int32_t kPulseMs = 50;

    enum class Direction : uint8_t { kUp, kDown, kLeft, kRight };

    UUpDownBox();
    // A null value gives the control its own value of 0..100.
    UUpDownBox(const URect& frame, uint32_t style, UValue* value, const char* name);
    ~UUpDownBox() override;

    virtual void stepDown();
    virtual void stepUp();

    void draw(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

    uint32_t getStyle() const { return style_; }
    const UColor& getArrowColor() const { return arrowColor_; }
    void setArrowColor(const UColor& color) { arrowColor_ = color; }
    bool isTwoButtons() const { return (style_ & (kStacked | kSideBySide)) != 0; }
    // The halves of the two-button form (local): A is the upper or left one.
    URect getHalfA() const;
    URect getHalfB() const;
    // The triangle of a direction and size, its bounding box at the origin.
    static void makeTriangle(Direction direction, int32_t size, class UPolygon& out);

private:
    void drawTriangle(class UDrawPort& port, Direction direction, int32_t size, const URect& in, int32_t dx,
                      int32_t dy) const;
    void drawPressedHalf(const URect& half);

    UColor arrowColor_;
    uint32_t style_ = 0;
};

void registerUpDownBoxClasses();

} // namespace lumetra
