#pragma once
// Stacking containers: URowColumn places its children one after another in a row (style
// 0x01) or a column, with margins before the first child and spacing between neighbours,
// and fits its own frame around them. URackView is a column that also lists the
// expandable views it holds.
//
// Only the stacking layout so far: the wrapping form (0x10, 0x20), the rack's expanding
// and collapsing and its stored states come later.

#include <cstdint>
#include <vector>

#include "ui/windows/UView.h"

namespace lumetra {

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
    void setLayoutSuspended(bool on) { layoutSuspended_ = on; }

    bool addChild(UView* child) override;
    bool removeChild(UView* child) override;
    void setChildFrame(UView* child, const URect& frame, bool invalidate) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    bool drawBackground(const URect& area) override;
    virtual void layout();

private:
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

    bool addChild(UView* child) override;
    // The expandable views in the order they were added (not retained).
    const std::vector<UView*>& getExpandables() const { return expandables_; }
    bool removeChild(UView* child) override;

private:
    std::vector<UView*> expandables_;
};

void registerRowColumnClasses();

} // namespace lumetra
