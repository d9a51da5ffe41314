#pragma once
// Places labels and buttons in rows inside a view: each control takes the next slot of the
// current row, from the left edge, from the right edge or around the centre; a row can be
// kept for the bottom, and the space between the rows above and it stays for a larger view.
// Sizes come from the view's scheme (margin, button and field heights, button width).

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class CmIterator;
class ULabel;
class UTextButton;
class UView;

class UFormLayouter : public CmObject {
    LUMETRA_DECLARE_CLASS(UFormLayouter, CmObject)
public:
    enum Alignment : int32_t { kCentred = 0, kLeft = 1, kRight = 2, kCentredLabels = 3 };

    // Without a view (the class factory's): nothing is added.
    UFormLayouter() = default;
    // The area is the view's size; then reset.
    explicit UFormLayouter(UView* view);

    // Metrics from the view's scheme, the insertion point at the area's top left margin,
    // left alignment.
    void reset();
    void newRow();
    void advance(int32_t dy);
    // Keeps the current row position and moves to the bottom row of this height (-1: the
    // row height).
    void toBottom(int32_t height = -1);
    // An unknown mode changes nothing.
    void setAlignment(int32_t mode);
    // The rect for a control of this width in the current row; moves the insertion point.
    void allocate(int32_t width, URect& rect);

    ULabel* addLabel(const char* text, int16_t sizeMode = 0);
    ULabel* addLabelWithWidth(int32_t width, const char* text, int16_t sizeMode = 0);
    UTextButton* addButton(const char* title, int16_t sizeMode = 0, int32_t style = 0);
    UTextButton* addButtonWithWidth(int32_t width, const char* title, int16_t sizeMode = 0, int32_t style = 0);
    // After toBottom the space between the rows above and the bottom row; otherwise what
    // is left below the current row.
    void getRemainingRect(URect& rect) const;

    const URect& getArea() const { return area_; }
    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    int32_t getRowHeight() const { return rowHeight_; }
    int32_t getAlignment() const { return alignment_; }

private:
    int32_t metric(int32_t n) const;
    void placeX();

    UView* view_ = nullptr;
    URect area_;
    int32_t margin_ = 0;
    int32_t rowHeight_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t savedY_ = -1;
    int32_t alignment_ = kLeft;
};

// Gives every view the width of the widest, at least `minimumWidth` (right edges move, no
// redraw), adds each to `parent` when one is given, deletes the iterator and answers the
// largest right edge.
int32_t equalizeWidths(CmIterator* views, UView* parent, int32_t minimumWidth);

void registerFormLayouterClasses();

} // namespace lumetra
