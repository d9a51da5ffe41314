/*
 * Ties an integer value to a device's channel list, asking the device afresh for the limit and the
 * name.
 */
#include "mixer/model/PDeviceChannelValue.h"

#include <algorithm>

#include "devices/core/PDevice.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PDeviceChannelValue::PDeviceChannelValue(PDevice* device) : UIntValue(0, 1), device_(device) {}

CmObject* PDeviceChannelValue::clone() const
{
    // The copy points at the same device and does not duplicate it.
    auto* copy = new PDeviceChannelValue(device_);
    copy->flags_ = flags_;
    copy->setOwner(getOwner(), getTag());
    copy->min_ = min_;
    copy->max_ = max_;
    copy->value_ = value_;
    return copy;
}

int32_t PDeviceChannelValue::getMax() const
{
    // Eight channels give 7, the last index; zero channels give 0 instead of -1, not below the
    // constructor's minimum.
    const int32_t count = device_ ? device_->getChannelCount() : 0;
    return count > 0 ? count - 1 : 0;
}

void PDeviceChannelValue::getString(CmStr& text) const
{
    if (!device_)
        return;
    if (PDeviceNode* channel = device_->getChannel(value_))
        text = channel->getName();
}

void registerDeviceChannelValueClasses()
{
    registerClass<PDeviceChannelValue>(UIntValue::classRecord(), &createDefaultInstance<PDeviceChannelValue>);
}

} // namespace lumetra
