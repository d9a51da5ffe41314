#pragma once
// What a view asks of the scroll view it lies in. The scroll view of the controls layer
// implements it beside its view base; the view base finds it as the nearest ancestor that
// isA "UScrollView" and never needs the scroll values themselves.

#include <cstdint>

namespace lumetra {

class UScrollViewAccess {
public:
    static constexpr int32_t kHorizontal = 0;
    static constexpr int32_t kVertical = 1;

    // The scroll value's position on the axis and the axis's unit (above 0: pixels per
    // position; otherwise positions are pixels). False when the axis has no scroll value.
    virtual bool getScrollPosition(int32_t axis, int32_t& position, int32_t& unit) const = 0;
    // Moves the axis's scroll value as a user edit; answers the position afterwards.
    virtual int32_t changeScrollPosition(int32_t axis, int32_t position) = 0;
    // The position the axis's scroll value would take for the one asked (its clamping).
    virtual int32_t limitScrollPosition(int32_t axis, int32_t position) const
    {
        (void)axis;
        return position;
    }
    // A page on an axis: -1 / +1 horizontally, -2 / +2 vertically (negative towards the
    // start); false without a scroll value there.
    virtual bool scrollPage(int32_t direction) = 0;
    // Whether the scroll view paints the background of what it holds (its flag 0x200), so
    // that views inside leave theirs unpainted.
    virtual bool paintsBackground() const { return false; }

protected:
    ~UScrollViewAccess() = default;
};

} // namespace lumetra
