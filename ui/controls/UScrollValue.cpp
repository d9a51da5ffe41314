/*
 * Keeps an axis's steps and visible extent; the step setters notify nobody, so a caller sets them
 * before setViewSize, whose notice then lets dependents read all of them up to date.
 */
#include "ui/controls/UScrollValue.h"

#include "foundation/object/FClass.h"

namespace lumetra {

UScrollValue::UScrollValue() : UIntValue(0, 0) {}

void UScrollValue::setLineStep(int32_t step) { lineStep_ = step < 1 ? 1 : step; }

void UScrollValue::setPageStep(int32_t step) { pageStep_ = step < 1 ? 1 : step; }

void UScrollValue::setViewSize(int32_t size)
{
    if (size == viewSize_)
        return;
    viewSize_ = size;
    changed(kHintChanged);
}

void registerScrollValueClasses()
{
    registerClass<UScrollValue>(UIntValue::classRecord(), &createDefaultInstance<UScrollValue>);
}

} // namespace lumetra
