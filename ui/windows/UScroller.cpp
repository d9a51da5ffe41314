#include "ui/windows/UScroller.h"

#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {

// How far [low, high) must move to lie inside [vLow, vHigh); 0 when it does or cannot.
int32_t shortfall(int32_t low, int32_t high, int32_t vLow, int32_t vHigh)
{
    if (high - low > vHigh - vLow)
        return 0;
    if (low < vLow)
        return low - vLow;
    if (high > vHigh)
        return high - vHigh;
    return 0;
}

} // namespace

bool UScroller::check(UView* view, const UPoint& mouse)
{
    reset();
    if (!view)
        return false;
    UView* scroller = view->getParent();
    while (scroller && !scroller->isA("UScrollView"))
        scroller = scroller->getParent();
    auto* access = dynamic_cast<UScrollViewAccess*>(scroller);
    URect visible;
    if (!access || !view->getVisibleRect(visible))
        return false;
    scrollView_ = scroller;
    dx_ = shortfall(mouse.x - margin_, mouse.x + margin_, visible.left, visible.right);
    dy_ = shortfall(mouse.y - margin_, mouse.y + margin_, visible.top, visible.bottom);
    // An axis without a scroll value does not count (one at its end shows in apply).
    int32_t position = 0, unit = 0;
    if (dx_ && !access->getScrollPosition(UScrollViewAccess::kHorizontal, position, unit))
        dx_ = 0;
    if (dy_ && !access->getScrollPosition(UScrollViewAccess::kVertical, position, unit))
        dy_ = 0;
    return dx_ != 0 || dy_ != 0;
}

bool UScroller::apply()
{
    auto* access = dynamic_cast<UScrollViewAccess*>(scrollView_);
    if (!access)
        return false;
    bool moved = false;
    for (int32_t axis : {UScrollViewAccess::kHorizontal, UScrollViewAccess::kVertical}) {
        const int32_t delta = axis == UScrollViewAccess::kHorizontal ? dx_ : dy_;
        int32_t position = 0, unit = 0;
        if (!delta || !access->getScrollPosition(axis, position, unit))
            continue;
        int32_t step = unit > 0 ? delta / unit : delta;
        if (step == 0)
            step = delta < 0 ? -1 : 1;
        if (access->changeScrollPosition(axis, position + step) != position)
            moved = true;
    }
    return moved;
}

void UScroller::reset()
{
    scrollView_ = nullptr;
    dx_ = dy_ = 0;
}

} // namespace lumetra
