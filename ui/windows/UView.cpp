#include "ui/windows/UView.h"

#include "foundation/containers/CmArray.h"

namespace lumetra {

UView::UView() : flags_(kDefaultFlags) {}

UView::UView(const URect& frame, const char* name) : frame_(frame), name_(name), flags_(kDefaultFlags | kVisible) {}

UView::~UView()
{
    if (!children_)
        return;
    for (int32_t i = 0; i < children_->getCount(); ++i) {
        auto* child = static_cast<UView*>(children_->at(i));
        child->parent_ = nullptr;
        child->release();
    }
    delete children_;
}

bool UView::addChild(UView* child)
{
    if (!child)
        return false;
    if (!children_)
        children_ = new CmArray(0, 10);
    child->parent_ = this;
    return children_->add(child);
}

int32_t UView::getChildCount() const { return children_ ? children_->getCount() : 0; }

CmIterator* UView::getChildIterator() const
{
    return children_ && children_->getCount() > 0 ? children_->newIterator() : nullptr;
}

void UView::getFrameExtent(URect& out) const { out = URect(0, 0, frame_.getWidth(), frame_.getHeight()); }

void UView::setFrame(const URect& frame, bool invalidate)
{
    const URect old = frame_;
    frame_ = frame;
    if (invalidate && parent_) {
        parent_->invalidate(old);
        parent_->invalidate(frame);
    }
    const int32_t dx = frame.getWidth() - old.getWidth();
    const int32_t dy = frame.getHeight() - old.getHeight();
    if (dx != 0 || dy != 0)
        onResized(dx, dy);
}

void UView::setSizeMode(int16_t mode) { flags_ = (flags_ & 0xFF) | int32_t(mode); }

void UView::invalidate(const URect& area)
{
    if (!parent_ || area.isEmpty())
        return;
    URect inParent = area;
    parent_->invalidate(inParent.offset(frame_.left, frame_.top));
}

void UView::onResized(int32_t dx, int32_t dy)
{
    if ((flags_ & kNoChildLayout) || !children_)
        return;
    for (int32_t i = 0; i < children_->getCount(); ++i) {
        auto* child = static_cast<UView*>(children_->at(i));
        const int32_t modes = child->flags_;
        URect r = child->frame_;
        if (modes & kFollowRight) {
            if (!(modes & kKeepLeft))
                r.left += dx;
            r.right += dx;
        }
        if (modes & kFollowBottom) {
            if (!(modes & kKeepTop))
                r.top += dy;
            r.bottom += dy;
        }
        if (!(r == child->frame_))
            child->setFrame(r, true);
    }
}

} // namespace lumetra
