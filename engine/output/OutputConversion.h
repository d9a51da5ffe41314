#pragma once
// The last step of a render pass: one stereo pair of float output buffers (1.0 = full
// scale) becomes the driver's words for one driver output pair, with the per-output gains
// and peak meters applied, and the floats are cleared as they are read.

#include "engine/runtime/VectorLevel.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

constexpr int32_t kBusOutputCount = 128;
constexpr float kUnityIntegerGain = 2147483648.0f;
constexpr float kMonoGainScale = 1073741823.0f;

// The bus engine's per-output gains and peaks. Integer-scale gains multiply a float
// sample into a 32-bit value (2147483648 is unity); float gains are plain factors. The
// application thread sets targets and takes peaks; the render thread ramps the current
// gains towards the targets across one block and raises the peaks.
struct BusOutputGains {
    std::atomic<float> targetGains[kBusOutputCount];
    float currentGains[kBusOutputCount];
    float currentFloatGains[kBusOutputCount];
    std::atomic<float> peaks[kBusOutputCount]; // magnitudes: integer scale, float scale on float outputs
    std::atomic<float> monoGains[2];           // 1073741823 x the main gains
    float currentMonoGains[2];                 // where the mono sum's gains stand
    std::atomic<float> targetFloatGains[kBusOutputCount];
    std::atomic<bool> monoOutput{false};       // outputs 0 and 1 carry the mono sum of the main pair

    // All gains at unity, peaks 0.
    BusOutputGains();

    // Targets of outputs 0 and 1.
    void setMainGains(double left, double right);
    // Targets of the pair that holds `index` (rounded down to even); below 2 the main gains.
    void setOutputGains(int32_t index, double left, double right);
    // The output's peak with 1.0 as full scale, then 0.
    float takePeak(int32_t index, bool nativeFloat);
    // Current gains take their targets (no ramp on the next block).
    void snapToTargets();
    // Current gains 0: the next block ramps up from silence.
    void silenceCurrent();
};

// Where and how one driver output pair is written: both outputs in the format of the first.
struct OutputPairTarget {
    uint8_t* buffers[2] = {nullptr, nullptr};
    int32_t containerBits = 0;
    int32_t shift = 0;
    bool littleEndian = false;
    int32_t formatCode = 0; // 4 = native float
};

// The conversion routines, one per driver format and mode.
enum class OutputRoutine : uint8_t {
    Float,
    Int16BE, // clips and rounds; the one 16-bit routine that saturates by clipping
    Int16LE,
    Int24BE,
    Int24LE,
    Int32BE,
    Int32LE,
    Int32ShiftedBE,
    Int32ShiftedLE,
};
OutputRoutine chooseOutputRoutine(const OutputPairTarget& target);

// Converts `frames` frames of `left` and `right` into the pair whose first output is
// `index` (even), mono when `index` is 0 and the mono flag is set, and zeroes both float
// buffers.
void convertOutputs(BusOutputGains& gains, int32_t index, const OutputPairTarget& target, float* left,
                    float* right, int32_t frames);
// convertOutputs built for one vector level (the scalar level converts frame by frame, the
// definition); convertOutputs runs the processor's widest level, chosen once. A level the
// processor cannot run gives that one too.
void convertOutputsAt(VectorLevel level, BusOutputGains& gains, int32_t index, const OutputPairTarget& target,
                      float* left, float* right, int32_t frames);

// Truncates toward zero and saturates at the 32-bit limits; not-a-number gives INT32_MIN.
inline int32_t saturateFloatToInt32(float x)
{
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x >= -2147483648.0f)
        return int32_t(x);
    return INT32_MIN;
}

} // namespace lumetra
