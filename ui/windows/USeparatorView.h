#pragma once
// The draggable bar between two panes: stacked panes (a horizontal bar that moves up and
// down) or panes side by side (a vertical bar that moves sideways). A drag resizes the
// views on both sides and moves the views that go with the bar, within minimum sizes;
// horizontal bars in the same parent push each other. The window hears "Begin
// Manipulation" and "End Manipulation" around every drag.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class CmLinkedList;

class USeparatorView : public UView {
    LUMETRA_DECLARE_CLASS(USeparatorView, UView)
public:
    static constexpr uint32_t kHorizontal = 0x01;
    static constexpr uint32_t kSecondMinFromFirst = 0x02;
    static constexpr uint32_t kFirstMinFromSecond = 0x04;
    static constexpr uint32_t kKeepFirstFrame = 0x08;
    static constexpr uint32_t kKeepSecondFrame = 0x10;
    static constexpr uint32_t kLiveDrag = 0x20;
    static constexpr uint32_t kDragging = 0x100;

    // Empty lists; both minimums the default.
    USeparatorView();
    // Places the separator between the two views, opening a gap of the thickness between
    // them where needed, and sets the size modes of all three.
    USeparatorView(UView* first, UView* second, uint32_t flags);
    ~USeparatorView() override;

    UView* getFirstView(int32_t index) const;
    UView* getSecondView(int32_t index) const;
    UView* getMovingView(int32_t index) const;
    void addFirstView(UView* view);
    void addSecondView(UView* view);
    void addMovingView(UView* view);
    // From the first list, else the second, else the moving list.
    bool removeView(UView* view);
    bool containsView(const UView* view) const;

    // Ignored when the minimum was fixed at construction.
    void setFirstMinimum(int32_t size);
    void setSecondMinimum(int32_t size);
    int32_t getFirstMinimum() const { return firstMinimum_; }
    int32_t getSecondMinimum() const { return secondMinimum_; }
    uint32_t getSeparatorFlags() const { return separatorFlags_; }
    bool isHorizontal() const { return separatorFlags_ & kHorizontal; }

    // Moves the bar, its panes' edges and its moving views; with cascade, the horizontal
    // separators stacked above follow. True when the cascade had to shorten the move.
    bool moveBy(int32_t delta, bool invalidate, bool cascade);

    static int32_t getDefaultMinSize() { return 35; }
    static int32_t getThickness() { return 4; }

    void draw(const URect& update) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    void onResized(const URect& oldBounds) override;
    // A listed view that goes leaves the lists.
    void update(CmObject* sender, int32_t hint) override;

private:
    void track(UView* view, CmLinkedList* list);
    // Moves the separators stacked above with this one; may shorten an upward delta.
    bool moveStacked(int32_t& delta, bool invalidate);
    void placeView(UView* view, const URect& frame, bool invalidate);
    // The extent of a view in the moving direction, in window coordinates.
    void windowExtent(const UView* view, int32_t& start, int32_t& end) const;
    int32_t paneSize(const UView* view) const;

    CmLinkedList* firstViews_;
    CmLinkedList* secondViews_;
    CmLinkedList* movingViews_;
    uint32_t separatorFlags_ = 0;
    int32_t firstMinimum_ = 35;
    int32_t secondMinimum_ = 35;
    bool moving_ = false;
};

void registerSeparatorClasses();

} // namespace lumetra
