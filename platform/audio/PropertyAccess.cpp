/*
 * Runs property reads and writes for devices, streams and the hardware through two shared
 * templates, so the checks exist once. Each public function wraps its info call and its transfer
 * call in lambdas, and the template calls info first, then the transfer only if the checks pass.
 * Nothing is cached, so every access queries the property again.
 */
#include "platform/audio/PropertyAccess.h"

namespace lumetra::audio {

namespace {

// A smaller property is accepted: 4 bytes read into an 8-byte buffer succeed with *size = 4 and
// only that size is requested, so callers that need an exact length must compare it. On any
// failure *size keeps its old value.
template <typename Info, typename Get>
Status checkedRead(Info info, Get get, void* data, uint32_t capacity, uint32_t* size) {
    uint32_t available = 0;
    // Filled because the info call reports it; reads ignore it.
    bool writable = false;
    if (Status status = info(&available, &writable); status != kNoError) return status;
    if (available == 0 || available > capacity) return kBadPropertySize;
    uint32_t ioSize = available;
    if (Status status = get(&ioSize, data); status != kNoError) return status;
    if (size) *size = ioSize;
    return kNoError;
}

// Writability is tested before size, so a read-only property given a wrong size yields
// kIllegalOperation.
template <typename Info, typename Set>
Status checkedWrite(Info info, Set set, uint32_t size) {
    uint32_t expected = 0;
    bool writable = false;
    if (Status status = info(&expected, &writable); status != kNoError) return status;
    if (!writable) return kIllegalOperation;
    // Sizes must match exactly, unlike in a read: 8 bytes offered to a 4-byte property are
    // refused, not truncated.
    if (expected == 0 || expected != size) return kBadPropertySize;
    return set();
}

} // namespace

Status readDeviceProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, void* data,
                          uint32_t capacity, uint32_t* size) {
    return checkedRead(
        [&](uint32_t* s, bool* w) { return deviceGetPropertyInfo(device, channel, isInput, property, s, w); },
        [&](uint32_t* s, void* d) { return deviceGetProperty(device, channel, isInput, property, s, d); }, data,
        capacity, size);
}

Status writeDeviceProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                           const void* data, uint32_t size) {
    // Capturing by reference is sound because checkedWrite calls both lambdas before it returns.
    return checkedWrite(
        [&](uint32_t* s, bool* w) { return deviceGetPropertyInfo(device, channel, isInput, property, s, w); },
        [&] { return deviceSetProperty(device, channel, isInput, property, size, data); }, size);
}

Status readStreamProperty(StreamID stream, uint32_t channel, PropertyID property, void* data, uint32_t capacity,
                          uint32_t* size) {
    return checkedRead([&](uint32_t* s, bool* w) { return streamGetPropertyInfo(stream, channel, property, s, w); },
                       [&](uint32_t* s, void* d) { return streamGetProperty(stream, channel, property, s, d); },
                       data, capacity, size);
}

Status writeStreamProperty(StreamID stream, uint32_t channel, PropertyID property, const void* data,
                           uint32_t size) {
    return checkedWrite([&](uint32_t* s, bool* w) { return streamGetPropertyInfo(stream, channel, property, s, w); },
                        [&] { return streamSetProperty(stream, channel, property, size, data); }, size);
}

Status readHardwareProperty(PropertyID property, void* data, uint32_t capacity, uint32_t* size) {
    return checkedRead([&](uint32_t* s, bool* w) { return hardwareGetPropertyInfo(property, s, w); },
                       [&](uint32_t* s, void* d) { return hardwareGetProperty(property, s, d); }, data, capacity,
                       size);
}

} // namespace lumetra::audio
