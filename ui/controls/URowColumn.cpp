#include "ui/controls/URowColumn.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

void URowColumn::setMargins(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY)
{
    marginX_ = marginX;
    marginY_ = marginY;
    spacingX_ = spacingX;
    spacingY_ = spacingY;
    layout();
}

bool URowColumn::addChild(UView* child)
{
    if (!UView::addChild(child))
        return false;
    hadChild_ = true;
    layout();
    return true;
}

bool URowColumn::removeChild(UView* child)
{
    if (!UView::removeChild(child))
        return false;
    layout();
    return true;
}

void URowColumn::setChildFrame(UView* child, const URect& frame, bool invalidate)
{
    UView::setChildFrame(child, frame, invalidate);
    if (!laying_)
        layout();
}

void URowColumn::sizeToChildren(int32_t marginX, int32_t marginY)
{
    UView::sizeToChildren(marginX < 0 ? marginX : marginX + marginX_, marginY < 0 ? marginY : marginY + marginY_);
}

bool URowColumn::drawBackground(const URect& area)
{
    if (style_ & kBackground) {
        UDrawPort port(this);
        if (UScheme* scheme = getScheme())
            scheme->drawElement(&port, URect(0, 0, getFrame().getWidth(), getFrame().getHeight()), 3, nullptr);
        return true;
    }
    return UView::drawBackground(area);
}

void URowColumn::layout()
{
    if (layoutSuspended_ || !hadChild_ || laying_)
        return;
    laying_ = true;
    const bool row = isRow();
    // Positions add up over many children: summed wide, held to a range whose moves and
    // sizes cannot overflow.
    static constexpr int64_t kLimit = 1 << 24;
    auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -kLimit, kLimit)); };
    int64_t pos = row ? marginX_ : marginY_;
    int32_t maxRight = 0, maxBottom = 0;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        URect f = child->getFrame();
        if (row)
            f.moveTo(UPoint(held(pos), marginY_));
        else
            f.moveTo(UPoint(marginX_, held(pos)));
        pos = row ? int64_t(f.right) + spacingX_ : int64_t(f.bottom) + spacingY_;
        maxRight = std::max(maxRight, f.right);
        maxBottom = std::max(maxBottom, f.bottom);
        if (f != child->getFrame())
            child->setFrame(f, true);
    }
    URect own = getFrame();
    own.right = held(int64_t(own.left) + maxRight + marginX_);
    own.bottom = held(int64_t(own.top) + maxBottom + marginY_);
    if (own != getFrame()) {
        const bool keep = (getFlags() & kNoChildResize) != 0;
        if (style_ & kNoAutoSize)
            setNoChildResize(true);
        if (UView* parent = getParent())
            parent->setChildFrame(this, own, true);
        else
            setFrame(own, false);
        setNoChildResize(keep);
    }
    laying_ = false;
}

bool URackView::addChild(UView* child)
{
    if (!URowColumn::addChild(child))
        return false;
    if (child->isTypeOf("UExpandableView") &&
        std::find(expandables_.begin(), expandables_.end(), child) == expandables_.end())
        expandables_.push_back(child);
    return true;
}

bool URackView::removeChild(UView* child)
{
    if (!URowColumn::removeChild(child))
        return false;
    expandables_.erase(std::remove(expandables_.begin(), expandables_.end(), child), expandables_.end());
    return true;
}

void registerRowColumnClasses()
{
    registerClass<URowColumn>(UView::classRecord(), &createDefaultInstance<URowColumn>);
    registerClass<URackView>(URowColumn::classRecord(), &createDefaultInstance<URackView>);
}

} // namespace lumetra
