#pragma once
// The mixing kernels' call shape, their constant table and the engine's peak table.

#include <atomic>
#include <cstdint>

namespace lumetra {

class ChannelStrip;

// A kernel mixes `count` samples of a mono source block through the strip's active EQ
// bands into its active sends and adds them, at the strip's output gains, into a left and
// a right output block. Output and send blocks are added into, never cleared.
using MixKernel = void (ChannelStrip::*)(float* left, const float* source, int32_t count, float* right);

struct KernelTable {
    static constexpr int32_t kGridBands = 5; // 0-4 bands
    static constexpr int32_t kGridSends = 5; // 0-4 sends
    MixKernel silent;
    MixKernel eqAny;
    MixKernel noEqAny;
    MixKernel grid[kGridBands][kGridSends]; // [bands][sends]
};

extern const KernelTable kKernelTable;
// A new strip starts with the kernel for no band and no send.
extern const MixKernel kDefaultKernel;

// One peak per strip number (playback channels 0-501, bus strips 502 and up). Kernels
// raise their strip's entry with the largest sample magnitude they mixed; the meters
// read and clear entries from other threads, each entry whole.
inline constexpr int32_t kPeakTableSize = 758;
extern std::atomic<float> peakTable[kPeakTableSize];

} // namespace lumetra
