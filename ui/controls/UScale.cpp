#include "ui/controls/UScale.h"

#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

UScale::UScale(double factor, double offset, double third) : factor_(factor), offset_(offset), third_(third) {}

void UScale::report()
{
    if (notifying_)
        changed(1);
}

void UScale::setUnitSize(int32_t size)
{
    unitSize_ = size;
    report();
}

int32_t UScale::getUnitSize() const
{
    return flags_ & kScaledUnit ? int32_t(std::lround(unitSize_ * factor_)) : unitSize_;
}

void UScale::setRowSize(int32_t row, int32_t size, int32_t flag)
{
    (void)flag;
    if (row < 1)
        return;
    if (size_t(row) > rows_.size())
        rows_.resize(size_t(row), unitSize_);
    rows_[size_t(row - 1)] = size;
    report();
}

int32_t UScale::getRowSize(int32_t row) const
{
    return row >= 1 && size_t(row) <= rows_.size() ? rows_[size_t(row - 1)] : 0;
}

void UScale::clearRows()
{
    rows_.clear();
    report();
}

void registerScaleClasses() { registerClass<UScale>(FShared::classRecord(), &createDefaultInstance<UScale>); }

} // namespace lumetra
