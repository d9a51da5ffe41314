#pragma once
// A view that makes its window resizable by the view's own edges and corners: near an
// edge the cursor shows the direction, and a drag there resizes the window, the opposite
// edges staying in place and the size within the window's limits. It draws nothing.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class USizingBorder : public UView {
    LUMETRA_DECLARE_CLASS(USizingBorder, UView)
public:
    // The width of the zone along each edge.
    static constexpr int32_t kZone = 5;
    // The standard cursors of the corners and the sides.
    static constexpr int32_t kDiagonalDownCursor = 7; // top-left and bottom-right
    static constexpr int32_t kDiagonalUpCursor = 8;   // top-right and bottom-left
    static constexpr int32_t kHorizontalCursor = 5;   // left and right
    static constexpr int32_t kVerticalCursor = 6;     // top and bottom
    // Zone bits.
    static constexpr uint32_t kLeft = 0x1, kRight = 0x2, kTop = 0x4, kBottom = 0x8;

    USizingBorder() = default;
    USizingBorder(const URect& frame, const char* name) : UView(frame, name) {}
    ~USizingBorder() override;

    // The zones of a local point, left winning over right and top over bottom.
    uint32_t zonesAt(const UPoint& where) const;
    // The standard cursor of the zones; -1 outside them.
    static int32_t cursorFor(uint32_t zones);

    bool onMouseEnter(const UPoint& where) override;
    bool onMouseDown(const UPoint& where) override;
};

void registerSizingBorderClasses();

} // namespace lumetra
