/*
 * Turns a mouse position near a view's visible edge into scroll steps. check finds the enclosing
 * scroll view and stores one delta per axis, apply hands those to it, and reset forgets everything
 * including the starting positions. The scroll view is kept as a plain pointer between the calls,
 * so it must still exist when apply runs.
 */
#include "ui/windows/UScroller.h"

#include <algorithm>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {

// The scroll view among the view's parent and grandparent; when neither is one, the
// grandparent takes the view's place and the search goes on from there.
UView* enclosingScrollView(UView* view)
{
    while (view) {
        UView* parent = view->getParent();
        if (!parent)
            return nullptr;
        if (parent->isA("UScrollView"))
            return parent;
        UView* grand = parent->getParent();
        if (grand && grand->isA("UScrollView"))
            return grand;
        view = grand;
    }
    return nullptr;
}

// The units' delta that brings the edge into view: the pixel target rounded to the
// nearest unit and limited by the axis's value.
int32_t axisDelta(UScrollViewAccess& access, int32_t axis, int64_t pixels)
{
    int32_t position = 0, unit = 0;
    if (!access.getScrollPosition(axis, position, unit))
        return 0;
    // With unit 16 and position 3, 20 pixels give 68, which rounds to position 4 and a delta of 1;
    // 5 pixels give 53, which rounds back to 3 and a delta of 0. The 64-bit sum cannot overflow
    // before the clamp.
    int64_t target = (unit > 0 ? int64_t(position) * unit : position) + pixels;
    if (unit > 0)
        target = (target + unit / 2) / unit;
    target = std::clamp<int64_t>(target, INT32_MIN, INT32_MAX);
    return access.limitScrollPosition(axis, int32_t(target)) - position;
}

} // namespace

UScroller::UScroller(int32_t margin) : margin_(margin) {}

bool UScroller::check(UView* view)
{
    UPoint mouse;
    if (view)
        view->getMousePosition(mouse);
    return check(view, mouse);
}

bool UScroller::check(UView* view, const UPoint& mouse)
{
    dx_ = dy_ = 0;
    scrollView_ = view ? enclosingScrollView(view) : nullptr;
    // An object that matches by class name but lacks the access interface counts as no scroll
    // view.
    auto* access = dynamic_cast<UScrollViewAccess*>(scrollView_);
    if (!access) {
        scrollView_ = nullptr;
        return false;
    }
    URect visible;
    view->getVisibleRect(visible);
    const URect m(mouse.x - margin_, mouse.y - margin_, mouse.x + margin_, mouse.y + margin_);
    // The start edge wins when the square sticks out on both sides. With margin 20, mouse y 195
    // and a visible bottom of 200, the square ends at 215 and 15 pixels are asked for.
    if (visible.top > m.top)
        dy_ = axisDelta(*access, UScrollViewAccess::kVertical, -(int64_t(visible.top) - m.top));
    else if (visible.bottom < m.bottom)
        dy_ = axisDelta(*access, UScrollViewAccess::kVertical, int64_t(m.bottom) - visible.bottom);
    if (visible.left > m.left)
        dx_ = axisDelta(*access, UScrollViewAccess::kHorizontal, -(int64_t(visible.left) - m.left));
    else if (visible.right < m.right)
        dx_ = axisDelta(*access, UScrollViewAccess::kHorizontal, int64_t(m.right) - visible.right);
    return dx_ != 0 || dy_ != 0;
}

bool UScroller::apply()
{
    auto* access = dynamic_cast<UScrollViewAccess*>(scrollView_);
    if (!access)
        return false;
    bool moved = false;
    const auto step = [&](int32_t axis, int32_t delta, int32_t& first) {
        int32_t position = 0, unit = 0;
        if (!delta || !access->getScrollPosition(axis, position, unit))
            return;
        // Only the first applied delta records the position; later ones leave it alone until
        // reset.
        if (first == -1)
            first = position;
        if (access->changeScrollPosition(axis, position + delta) != position)
            moved = true;
    };
    step(UScrollViewAccess::kHorizontal, dx_, firstH_);
    step(UScrollViewAccess::kVertical, dy_, firstV_);
    // Flushed once, after both axes have taken their new positions.
    FDependencies::getTable().flushDeferred(nullptr);
    return moved;
}

void UScroller::reset()
{
    scrollView_ = nullptr;
    dx_ = dy_ = 0;
    firstH_ = firstV_ = -1;
}

void registerScrollerClasses() { registerClass<UScroller>(CmObject::classRecord(), &createDefaultInstance<UScroller>); }

} // namespace lumetra
