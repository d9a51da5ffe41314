#include "ui/controls/UScrollValue.h"

#include "foundation/object/FClass.h"

namespace lumetra {

UScrollValue::UScrollValue(int32_t min, int32_t max, int32_t lineStep, int32_t pageStep)
    : UIntValue(min, max), lineStep_(lineStep), pageStep_(pageStep)
{
}

void UScrollValue::setSteps(int32_t line, int32_t page)
{
    lineStep_ = line;
    pageStep_ = page;
}

void registerScrollValueClasses()
{
    registerClass<UScrollValue>(UIntValue::classRecord(), &createDefaultInstance<UScrollValue>);
}

} // namespace lumetra
