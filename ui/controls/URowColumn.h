#pragma once
// Stacking containers. URowColumn places its children one after another in a row (style
// 0x01) or a column, with margins before the first child and spacing between neighbours,
// and fits its own frame around them; in its wrapping form (0x10) it fills its own area
// row by row (or column by column) and, with 0x20, hides what does not fit. URackView is
// a column that also lists its expandable views, so that they open and close together
// and their states can be kept. USlotColumn is a column of effect-slot views made by a
// provider: every slot up to the last one in use, plus one empty slot.

#include <cstdint>
#include <vector>

#include "ui/windows/UView.h"

namespace lumetra {

class CmBitSet;
class UExpandableView;

class URowColumn : public UView {
    LUMETRA_DECLARE_CLASS(URowColumn, UView)
public:
    static constexpr int32_t kRow = 0x01;
    static constexpr int32_t kColumn = 0x02;
    static constexpr int32_t kBackground = 0x04;
    static constexpr int32_t kNoAutoSize = 0x08;
    static constexpr int32_t kWordWrap = 0x10;
    static constexpr int32_t kClip = 0x20;

    URowColumn() = default;
    URowColumn(const URect& frame, int32_t style) : UView(frame, nullptr), style_(style) {}
    // Drops the messages posted to it that wait ("Update Slot"): they would reach a freed view.
    ~URowColumn() override;

    int32_t getStyle() const { return style_; }
    // Without laying out.
    void setStyle(int32_t style) { style_ = style; }
    bool isRow() const { return (style_ & kRow) != 0; }
    void setMargins(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY);
    void setGaps(int32_t x, int32_t y) { setMargins(x, y, x, y); }
    int32_t getMarginX() const { return marginX_; }
    int32_t getMarginY() const { return marginY_; }
    int32_t getSpacingX() const { return spacingX_; }
    int32_t getSpacingY() const { return spacingY_; }
    // While suspended, layout does nothing: a caller that adds many children lays out once.
    void setLayoutSuspended(bool on) { layoutSuspended_ = on; }
    bool isLayoutSuspended() const { return layoutSuspended_; }

    // Added at the position (the caller's reference); at or beyond the last position it
    // stays last.
    bool insertChild(UView* child, int32_t index);
    // The parent takes this view's size, keeping its top-left corner.
    void resizeParent();

    bool drawBackground(const URect& area) override;
    bool addChild(UView* child) override;
    bool removeChild(UView* child) override;
    // A wrapping view lays out again when its width or height changed.
    void onResized(const URect& oldBounds) override;
    void setChildFrame(UView* child, const URect& frame, bool invalidate) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    virtual void layout();

private:
    void stack();
    void wrap();

    int32_t marginX_ = 0, marginY_ = 0, spacingX_ = 0, spacingY_ = 0;
    int32_t style_ = 0;
    bool layoutSuspended_ = false;
    bool hadChild_ = false;
    bool laying_ = false;
};

class URackView : public URowColumn {
    LUMETRA_DECLARE_CLASS(URackView, URowColumn)
public:
    URackView() : URowColumn(URect(), kColumn) {}
    explicit URackView(const URect& frame) : URowColumn(frame, kColumn) {}

    // Views of the exact class "UExpandableView" join the list (subclasses do not).
    bool addChild(UView* child) override;
    // A view that leaves the rack leaves its list, so that the rack never reaches it again.
    bool removeChild(UView* child) override;
    // The listed views in the order they were added (not retained).
    const std::vector<UExpandableView*>& getExpandables() const { return expandables_; }

    // Exclusive: the view opens and every other listed view closes; otherwise the view
    // alone closes.
    void expandOnly(UExpandableView* view, bool exclusive);
    void expandAll(bool expand);
    // Bit i opens listed view i.
    void setExpansionStates(const CmBitSet& states);
    void getExpansionStates(CmBitSet& states) const;

private:
    std::vector<UExpandableView*> expandables_;
};

// What a slot column asks of the mixer channel or inspector that owns the slots.
class USlotProvider {
public:
    virtual ~USlotProvider() = default;
    virtual int32_t countSlots(int32_t kind) = 0;
    virtual bool isSlotEmpty(int32_t index, int32_t kind) = 0;
    // A new view (the caller's reference), or null.
    virtual UView* createSlotView(int32_t index, int32_t kind) = 0;
};

class USlotColumn : public URowColumn {
public:
    // The kinds the users pass.
    static constexpr int32_t kSendSlots = 0;
    static constexpr int32_t kInsertSlots = 1;

    // The provider is not owned and must outlive the column.
    USlotColumn(const URect& frame, int32_t slotKind, USlotProvider* provider);

    int32_t getSlotKind() const { return slotKind_; }
    // Follows a slot that was filled or emptied; false for an index outside the slots.
    bool updateSlot(int32_t index);
    // "Update Slot" with the integer "Index".
    bool handleMessage(FMessage* message) override;

private:
    bool append(int32_t index);

    int32_t slotKind_;
    USlotProvider* provider_;
};

void registerRowColumnClasses();

} // namespace lumetra
