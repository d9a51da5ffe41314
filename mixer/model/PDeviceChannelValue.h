#pragma once
// A value that names one channel of a mixer device by its index: its maximum follows the
// device's channel count and its text is the channel's name.

#include "ui/controls/UValue.h"

namespace lumetra {

class PDevice;

class PDeviceChannelValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PDeviceChannelValue, UIntValue)
public:
    // The device is not counted; none when made by class name.
    explicit PDeviceChannelValue(PDevice* device = nullptr);

    CmObject* clone() const override;

    // The channel count - 1; 0 without a device or without channels.
    int32_t getMax() const override;
    // The name of the channel at the index; the text is left as it is when there is none.
    void getString(CmStr& text) const override;

    PDevice* getDevice() const { return device_; }
    void setDevice(PDevice* device) { device_ = device; }

private:
    PDevice* device_ = nullptr;
};

void registerDeviceChannelValueClasses();

} // namespace lumetra
