#pragma once
// A view that shows part of a larger content view and scrolls it with one scroll value
// per axis (positions are pixels). Views inside find it by class name and scroll through
// its UScrollViewAccess interface; the scroll bars that edit the values come later.

#include "ui/controls/UScrollValue.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UScrollView : public UView, public UScrollViewAccess {
    LUMETRA_DECLARE_CLASS(UScrollView, UView)
public:
    static constexpr uint32_t kHorizontal = 0x1;
    static constexpr uint32_t kVertical = 0x2;

    // The content view (the scroll view takes over the caller's reference; may be null)
    // at the top-left corner; a scroll value for each axis the flags name.
    UScrollView(const URect& frame, UView* content, uint32_t axes);
    ~UScrollView() override;

    UView* getContentView() const { return content_; }
    // The old content is released.
    void setContentView(UView* content);
    UScrollValue* getHScrollValue() const { return values_[kHorizontal_]; }
    UScrollValue* getVScrollValue() const { return values_[kVertical_]; }
    // Retained; the old one is released; null removes the axis.
    void setHScrollValue(UScrollValue* value) { setScrollValue(kHorizontal_, value); }
    void setVScrollValue(UScrollValue* value) { setScrollValue(kVertical_, value); }
    // The scroll ranges follow the content's size.
    void updateRanges();

    bool getScrollPosition(int32_t axis, int32_t& position, int32_t& unit) const override;
    int32_t changeScrollPosition(int32_t axis, int32_t position) override;
    bool scrollPage(int32_t pages) override;

    using UView::update;
    // A scroll value moved: the content follows.
    void update(CmObject* sender, int32_t hint) override;
    void onResized(const URect& oldBounds) override;

private:
    static constexpr int32_t kHorizontal_ = UScrollViewAccess::kHorizontal;
    static constexpr int32_t kVertical_ = UScrollViewAccess::kVertical;
    void setScrollValue(int32_t axis, UScrollValue* value);
    void placeContent();

    UView* content_ = nullptr;
    UScrollValue* values_[2] = {nullptr, nullptr};
};

} // namespace lumetra
