#pragma once
// An outside transport's frame in one block, as the audio thread reads it.

#include <cstdint>

namespace lumetra {

struct EngineOutsideFrame {
    bool rolling = false;     // the transport rolls in this period
    uint32_t deviceFrame = 0; // the device frame of the period it was read in (low 32 bits)
    int64_t frame = 0;        // the transport's frame of that period
};

// Reads the outside transport's frame of the current period without waiting, allocating or
// locking; false when it cannot be read now (it is being written).
using EngineOutsideFrameSource = bool (*)(void* context, EngineOutsideFrame& frame) noexcept;

} // namespace lumetra
