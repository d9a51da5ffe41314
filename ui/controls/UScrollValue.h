#pragma once
// One scroll axis: an integer position in 0..maximum that also carries the visible extent
// (the size of a bar's proportional thumb) and the steps of an arrow click and of a page
// click. The scroll view that owns it keeps all three up to date; bars, the wheel, page
// keys and editors change the position, and every change reaches the dependents.

#include "ui/controls/UValue.h"

namespace lumetra {

class UScrollValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UScrollValue, UIntValue)
public:
    // Range 0..0, steps 0 (only the setters raise them to 1), view size -1 (not set).
    UScrollValue();
    CmObject* clone() const override { return clonesAs("UScrollValue") ? new UScrollValue(*this) : nullptr; }

    // Values below 1 are stored as 1.
    void setLineStep(int32_t step);
    int32_t getLineStep() const { return lineStep_; }
    void setPageStep(int32_t step);
    int32_t getPageStep() const { return pageStep_; }
    // Announces hint 1 only when the extent differs from the stored one.
    void setViewSize(int32_t size);
    int32_t getViewSize() const { return viewSize_; }
    int32_t getVisibleSize() const { return viewSize_; }

private:
    int32_t viewSize_ = -1;
    int32_t lineStep_ = 0;
    int32_t pageStep_ = 0;
};

void registerScrollValueClasses();

} // namespace lumetra
