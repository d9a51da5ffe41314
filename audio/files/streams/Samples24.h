#pragma once
// Big-endian 24-bit samples to floats and back, over whole runs: the ends of a rate
// conversion of a 24-bit stream, which touch every sample it carries. A sample reads as
// its value over 2^23; a float writes as itself times 2^23, rounded half away from zero
// and clipped to -2^23 .. 2^23 - 1, a NaN as silence. Where the processor has AVX2 eight
// samples go at a time, with the same results bit for bit.
#include <cstddef>
#include <cstdint>

namespace lumetra::samples24 {

void toFloats(const uint8_t* in, float* out, size_t samples);
void fromFloats(const float* in, uint8_t* out, size_t samples);

// The one-sample definitions both forms keep.
float toFloat(const uint8_t* p);
void fromFloat(float v, uint8_t* p);

} // namespace lumetra::samples24
