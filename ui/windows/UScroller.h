#pragma once
// Scrolls the scroll view around a view while the mouse works near the view's visible
// edge (a drag over a long list): check finds how far the enclosing "UScrollView" must
// move so that a square of the margin around the mouse lies inside the view's visible
// part, apply moves it there, reset forgets both.

#include <cstdint>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

class UScroller {
public:
    explicit UScroller(int32_t margin) : margin_(margin) {}

    // The mouse in the view's local coordinates. True when a scroll is due, that is when
    // the square leaves the visible part on an axis that has a scroll value.
    bool check(UView* view, const UPoint& mouse);
    // Scrolls by what check found; false when nothing moved (the scroll view is at its end).
    bool apply();
    void reset();

    int32_t getMargin() const { return margin_; }
    // The pixels of the last check (negative: towards the start).
    int32_t getDeltaX() const { return dx_; }
    int32_t getDeltaY() const { return dy_; }

private:
    int32_t margin_;
    UView* scrollView_ = nullptr;
    int32_t dx_ = 0;
    int32_t dy_ = 0;
};

} // namespace lumetra
