#pragma once
// What every backend of the audio hardware layer needs: a property value copied out to the
// caller's buffer, and host time now (the monotonic clock, which the I/O threads read
// without a system call).

#include <cstdint>
#include <cstring>

#include "platform/audio/AudioHardware.h"
#include "platform/posix/TMonotonicClock.h"

namespace lumetra::audio {

// Copies `size` bytes of `value` to `data` when the caller's *ioSize holds them.
inline Status copyPropertyOut(const void* value, uint32_t size, uint32_t* ioSize, void* data) {
    if (!ioSize || !data || *ioSize < size) return kBadPropertySize;
    std::memcpy(data, value, size);
    *ioSize = size;
    return kNoError;
}

inline uint64_t monotonicHostTime() { return static_cast<uint64_t>(TMonotonicClock::systemNanoseconds()); }

} // namespace lumetra::audio
