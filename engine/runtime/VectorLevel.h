#pragma once
// The instruction sets the engine's hot loops are built for, and the widest one this
// processor runs (found once, on first use).

#include <cstdint>

namespace lumetra {

enum class VectorLevel : uint8_t {
    Scalar,   // one sample at a time: the definitions every other level must equal
    Baseline, // what every processor of the build's architecture has (SSE2 on x86-64)
    Avx2,     // x86-64 with AVX2
};

VectorLevel hostVectorLevel();
// Whether this processor can run code built for `level`.
bool runsVectorLevel(VectorLevel level);

} // namespace lumetra
