#pragma once
// The audio side's grouping of strip kernels. A renderer that runs strips one after the
// other hands each kernel call to its group instead: a block that takes a steady four-band
// kernel waits (its source copied) until kGroupWidth such blocks of the same length are
// there, and then all of them run their EQ bands side by side; any other call first mixes
// what waits. Every output and send sample so gets the strips' contributions in the order
// of the calls, with each strip's own results. The renderer flushes the group before
// anything else reads or adds into the outputs, and before a strip's kernel state is read.

#include <cstdint>

#include "engine/mixing/MixKernel.h"

namespace lumetra {

class StripGroup {
public:
    // Longer blocks are mixed at once.
    static constexpr int32_t kMaxFrames = 2048;

    StripGroup() = default;
    StripGroup(const StripGroup&) = delete;
    StripGroup& operator=(const StripGroup&) = delete;

    // The strip's kernel call, now or with the group. `source` may be reused once this
    // returns; it is no output or send block of any strip.
    void mix(ChannelStrip& strip, float* left, const float* source, int32_t count, float* right);
    // Mixes every block that waits.
    void flush();
    int32_t waiting() const { return held_; }

private:
    GroupedMix mixes_[kGroupWidth] = {};
    int32_t held_ = 0;
    int32_t frames_ = 0;
    alignas(64) float copies_[kGroupWidth - 1][kMaxFrames];
};

} // namespace lumetra
