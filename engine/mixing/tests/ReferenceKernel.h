#pragma once
// The mixing kernels' definition, written out sample by sample with no specialisation:
// the oracle the kernels are compared with, bit for bit, and the scalar peer of the
// kernel benchmark. It reads and writes the same strip fields as the kernels.

#include <cstdint>

#include "engine/mixing/MixKernel.h"

namespace lumetra {

struct ReferenceKernel {
    enum Kind { kGrid, kEqAny, kNoEqAny, kSendRamp, kEqSendRamp, kEqRamp, kSilent };
    Kind kind = kGrid;
    int bands = 0; // grid kernels
    int sends = 0;
};

// The oracle for a kernel of the table (or a core kernel).
ReferenceKernel referenceFor(MixKernel kernel);

void referenceMix(ChannelStrip& strip, ReferenceKernel kernel, float* left, const float* source, int32_t count,
                  float* right);

} // namespace lumetra
