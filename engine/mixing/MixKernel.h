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

// Grouped mixing: strips whose blocks take the steady four-band kernels run their bands
// side by side, a group at a time, with the results of each strip's own kernel.
inline constexpr int32_t kGroupWidth = 4;

// One strip's block as its kernel would be called, with the strip's send blocks then.
struct GroupedMix {
    ChannelStrip* strip;
    float* left;
    float* right;
    const float* source;
    float* sends[8];
    int32_t sendCount; // as groupableSends answered
};

// The send count of the steady four-band kernel that the strip's kernel would run for a
// block of `count` samples now, or -1 when it would run another (or none).
int32_t groupableSends(const ChannelStrip& s, int32_t count);

// Mixes 1 to kGroupWidth blocks of `count` samples as the strips' kernels would, one
// after the other in order. The strips are distinct, with distinct numbers, and no source
// is another's output or send block.
void mixGrouped(const GroupedMix* mixes, int32_t n, int32_t count);
// A new strip starts with the kernel for no band and no send.
extern const MixKernel kDefaultKernel;

// Whether steady blocks without bands may run in 512-bit vectors where the processor has
// them (they do from the start); the results are the same either way. Tests turn it off to
// check the 256-bit pass on such a processor. Not for use while anything mixes. Answers
// the setting before.
bool allowWideSteadyMixing(bool on);

// One peak per strip number (playback channels 0-501, bus strips 502 and up). Kernels
// raise their strip's entry with the largest sample magnitude they mixed; the meters
// read and clear entries from other threads, each entry whole. Each entry has a cache line
// of its own: a split block renders neighbouring strips on several processors at once, and
// sixteen entries to a line moved that line between them strip by strip.
struct alignas(64) StripPeak : std::atomic<float> {
    using std::atomic<float>::atomic;
    using std::atomic<float>::operator=;
};
inline constexpr int32_t kPeakTableSize = 758;
extern StripPeak peakTable[kPeakTableSize];

} // namespace lumetra
