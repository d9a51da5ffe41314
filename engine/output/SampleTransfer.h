#pragma once
// The offline output stage's last step: the engine's float output pair becomes the sample
// format of an export. The rate changes by linear interpolation when the export's rate
// differs from the engine's, the two output gains apply, samples round to integers and
// pack as 8-, 16- or 24-bit integers or 32-bit floats, mono, split or interleaved, most
// or least significant byte first.

#include <cstdint>

namespace lumetra {

enum class SampleByteOrder : uint8_t { Msb, Lsb };

// Kept by the caller across blocks.
struct ResampleState {
    double inRate = 0;
    double outRate = 0;
    double step = 0;  // source samples per output sample; 0: not yet set
    double phase = 0; // next output relative to the carry-over: 0 the last block's last sample, 1 this block's first
    float lastL = 0, lastR = 0;
    uint8_t pending = 0; // the next block begins between lastL/lastR and its first sample
};

struct TransferTarget {
    void* left = nullptr;  // mono, interleaved, or the left channel of split stereo
    void* right = nullptr; // split stereo only
    int32_t bytesPerSample = 2; // 1, 2, 3 or 4 (float)
    bool mono = false;
    bool interleaved = false;
    SampleByteOrder order = SampleByteOrder::Msb;
    bool unsigned8 = false;
};

// Converts `count` frames of `left` and `right` (changed in place) into `target`. Gains are
// on the 32-bit integer scale (2^31 maps 1.0 to full scale). Scratch channels hold the
// resampled frames when the destination rate is above the source rate. Answers the frames
// written, 0 on failure (no scratch for upsampling, a bad rate ratio, an unknown size).
int32_t transferSamples(ResampleState& state, float gainL, float gainR, double sourceRate, double destinationRate,
                        float* left, float* right, const TransferTarget& target, float* scratchL, float* scratchR,
                        int32_t count);

// Linear interpolation from `sourceRate` to `destinationRate`; the destination may be the
// source when the rate goes down. Answers the frames produced (0 for a bad ratio).
int32_t resample(ResampleState& state, const float* sourceL, const float* sourceR, float* destinationL,
                 float* destinationR, double sourceRate, double destinationRate, int32_t count);
// The loops for steps between 0.5 and 1, and between 1 and 2 (in place allowed).
int32_t resampleUp(ResampleState& state, const float* sourceL, const float* sourceR, float* destinationL,
                   float* destinationR, int32_t count);
int32_t resampleDown(ResampleState& state, const float* sourceL, const float* sourceR, float* destinationL,
                     float* destinationR, int32_t count);
// The general loop, for every step.
int32_t resampleAny(ResampleState& state, const float* sourceL, const float* sourceR, float* destinationL,
                    float* destinationR, int32_t count);

// x rounded half away from zero and saturated at the 32-bit limits.
int32_t roundToInt32(float x);

} // namespace lumetra
