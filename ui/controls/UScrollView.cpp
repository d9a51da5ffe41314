#include "ui/controls/UScrollView.h"

#include <algorithm>


namespace lumetra {

UScrollView::UScrollView(const URect& frame, UView* content, uint32_t axes) : UView(frame, nullptr)
{
    if (axes & kHorizontal) {
        auto* value = new UScrollValue(0, 0, 1, std::max(1, frame.getWidth()));
        setScrollValue(kHorizontal_, value);
        value->release();
    }
    if (axes & kVertical) {
        auto* value = new UScrollValue(0, 0, 1, std::max(1, frame.getHeight()));
        setScrollValue(kVertical_, value);
        value->release();
    }
    setContentView(content);
}

UScrollView::~UScrollView()
{
    setScrollValue(kHorizontal_, nullptr);
    setScrollValue(kVertical_, nullptr);
}

void UScrollView::setContentView(UView* content)
{
    if (content == content_)
        return;
    if (content_) {
        UView* old = content_;
        content_ = nullptr;
        removeChild(old);
        old->release();
    }
    content_ = content;
    if (content_ && !addChild(content_))
        content_ = nullptr;
    updateRanges();
}

void UScrollView::setScrollValue(int32_t axis, UScrollValue* value)
{
    UScrollValue*& slot = values_[axis];
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot) {
        slot->removeDependent(this);
        slot->release();
    }
    slot = value;
    if (slot)
        slot->addDependent(this);
}

void UScrollView::updateRanges()
{
    if (!content_)
        return;
    const int32_t extent[2] = {std::max(0, content_->getFrame().getWidth() - getWidth()),
                               std::max(0, content_->getFrame().getHeight() - getHeight())};
    for (int32_t axis : {kHorizontal_, kVertical_})
        if (UScrollValue* value = values_[axis]) {
            value->setMax(extent[axis]);
            value->setValue(std::clamp(value->getValue(), 0, extent[axis]));
        }
    placeContent();
}

void UScrollView::placeContent()
{
    if (!content_)
        return;
    const URect& frame = content_->getFrame();
    const int32_t x = values_[kHorizontal_] ? -values_[kHorizontal_]->getValue() : frame.left;
    const int32_t y = values_[kVertical_] ? -values_[kVertical_]->getValue() : frame.top;
    if (x != frame.left || y != frame.top)
        setChildFrame(content_, URect(x, y, x + frame.getWidth(), y + frame.getHeight()), true);
}

bool UScrollView::getScrollPosition(int32_t axis, int32_t& position, int32_t& unit) const
{
    if (axis < 0 || axis > 1 || !values_[axis])
        return false;
    position = values_[axis]->getValue();
    unit = -1;
    return true;
}

int32_t UScrollView::changeScrollPosition(int32_t axis, int32_t position)
{
    if (axis < 0 || axis > 1 || !values_[axis])
        return 0;
    UScrollValue* value = values_[axis];
    const int32_t limited = value->limit(position);
    if (limited != value->getValue())
        value->changeValue(limited);
    placeContent();
    return value->getValue();
}

bool UScrollView::scrollPage(int32_t pages)
{
    UScrollValue* value = values_[kVertical_];
    if (!value)
        return false;
    changeScrollPosition(kVertical_, value->getValue() + pages * value->getPageStep() / 2);
    return true;
}

void UScrollView::update(CmObject* sender, int32_t hint)
{
    if (hint == UValue::kHintChanged && (sender == values_[0] || sender == values_[1]))
        placeContent();
    UView::update(sender, hint);
}

void UScrollView::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    updateRanges();
}

} // namespace lumetra
