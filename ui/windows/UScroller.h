#pragma once
// Scrolls the scroll view around a view while the mouse works near or beyond the view's
// visible edge (a drag over a long list, a rubber band): check finds how far the
// enclosing "UScrollView" must move so that a square of the margin around the mouse lies
// inside the view's visible part, apply moves it there and delivers the pending change
// notifications, so that the content has moved before the caller draws its feedback.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

class UScroller : public CmObject {
    LUMETRA_DECLARE_CLASS(UScroller, CmObject)
public:
    explicit UScroller(int32_t margin = 20);
    CmObject* clone() const override { return new UScroller(margin_); }

    // With the controller's mouse position in the view.
    bool check(UView* view);
    // With the mouse at a point in the view's local coordinates. True when a scroll is due
    // on an axis that has a scroll value and can still move.
    bool check(UView* view, const UPoint& mouse);
    // Scrolls by what check found; false when nothing moved.
    bool apply();
    void reset();
    // A drag left its target; nothing to undo.
    void cancel() {}

    int32_t getMargin() const { return margin_; }
    // The deltas of the last check, in the axes' scroll units (negative: towards the start).
    int32_t getDeltaX() const { return dx_; }
    int32_t getDeltaY() const { return dy_; }
    // The axes' positions when the first delta was applied; -1 before.
    int32_t getFirstH() const { return firstH_; }
    int32_t getFirstV() const { return firstV_; }

private:
    int32_t margin_;
    UView* scrollView_ = nullptr; // not counted
    int32_t dx_ = 0;
    int32_t dy_ = 0;
    int32_t firstH_ = -1;
    int32_t firstV_ = -1;
};

void registerScrollerClasses();

} // namespace lumetra
