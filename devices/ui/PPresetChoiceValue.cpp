#include "devices/ui/PPresetChoiceValue.h"

#include <cstdint>

#include "foundation/object/FClass.h"

namespace lumetra {

PPresetChoiceValue::PPresetChoiceValue(PDeviceNode* node, PPresetBank* bank, int32_t index)
    : UIntValue(-1, INT32_MAX), node_(node), bank_(bank)
{
    setValue(index < -1 ? -1 : index);
}

void registerPresetChoiceClasses()
{
    registerClass<PPresetChoiceValue>(UIntValue::classRecord(), nullptr);
}

} // namespace lumetra
