#pragma once
// The integer value of a scroll bar: a position in a range, with the steps of a line and
// of a page.

#include "ui/controls/UValue.h"

namespace lumetra {

class UScrollValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UScrollValue, UIntValue)
public:
    UScrollValue(int32_t min = 0, int32_t max = 0, int32_t lineStep = 1, int32_t pageStep = 10);

    int32_t getLineStep() const { return lineStep_; }
    int32_t getPageStep() const { return pageStep_; }
    void setSteps(int32_t line, int32_t page);

private:
    int32_t lineStep_;
    int32_t pageStep_;
};

void registerScrollValueClasses();

} // namespace lumetra
