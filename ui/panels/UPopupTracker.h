#pragma once
// Shows a view (a table of cells) in a pop-up window at a screen point and tracks the mouse
// until the user picks a cell or cancels: the cell under the mouse is highlighted, the list
// scrolls while the mouse is held above or below it, and controls inside can be used.

#include <cstdint>

namespace lumetra {

class UView;
class UMatrixView;
class UPoint;

class UPopupTracker {
public:
    explicit UPopupTracker(UView* view) : view_(view) {}
    virtual ~UPopupTracker() = default;

    // The cell under a point in the view's coordinates; false for none.
    virtual bool cellAt(const UPoint& where, int32_t& row, int32_t& column) = 0;
    virtual bool setCellHilite(int32_t row, int32_t column, bool on) = 0;

    // True with row and column set when a cell was picked; false, both untouched, when the
    // user cancelled or released without a cell.
    bool track(const UPoint& position, int32_t& row, int32_t& column);

    // The pause between scroll steps for a mouse that far above or below the view.
    static int32_t scrollDelay(int32_t distance);

protected:
    UView* view_;
};

class UMatrixPopupTracker : public UPopupTracker {
public:
    explicit UMatrixPopupTracker(UMatrixView* view);
    bool cellAt(const UPoint& where, int32_t& row, int32_t& column) override;
    // The row is selected while highlighted.
    bool setCellHilite(int32_t row, int32_t column, bool on) override;
};

} // namespace lumetra
