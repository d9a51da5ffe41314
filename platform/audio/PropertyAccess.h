#pragma once
// The checked property calls that the driver uses everywhere. A read asks the size first
// and fails with '!siz' when the property has no size or is larger than the caller's
// buffer; a write asks the size and writability first and fails with 'nope' when the
// property is not writable and with '!siz' when its size is 0 or differs from the value's.
// The platform's own errors pass through unchanged.

#include <cstdint>

#include "platform/audio/AudioHardware.h"

namespace lumetra::audio {

// On success *size (when given) holds the number of bytes read.
Status readDeviceProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, void* data,
                          uint32_t capacity, uint32_t* size = nullptr);
Status writeDeviceProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                           const void* data, uint32_t size);
Status readStreamProperty(StreamID stream, uint32_t channel, PropertyID property, void* data, uint32_t capacity,
                          uint32_t* size = nullptr);
Status writeStreamProperty(StreamID stream, uint32_t channel, PropertyID property, const void* data,
                           uint32_t size);
Status readHardwareProperty(PropertyID property, void* data, uint32_t capacity, uint32_t* size = nullptr);

template <typename T>
Status readDeviceValue(DeviceID device, bool isInput, PropertyID property, T* value, uint32_t channel = 0) {
    return readDeviceProperty(device, channel, isInput, property, value, sizeof(T));
}
template <typename T>
Status writeDeviceValue(DeviceID device, bool isInput, PropertyID property, const T& value, uint32_t channel = 0) {
    return writeDeviceProperty(device, channel, isInput, property, &value, sizeof(T));
}

} // namespace lumetra::audio
