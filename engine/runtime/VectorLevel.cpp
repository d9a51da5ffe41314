/*
 * Asks the processor for AVX2 support once and compares requested levels with the answer by their
 * enum order.
 */
#include "engine/runtime/VectorLevel.h"

namespace lumetra {

VectorLevel hostVectorLevel()
{
#if defined(__x86_64__)
    static const VectorLevel level = __builtin_cpu_supports("avx2") ? VectorLevel::Avx2 : VectorLevel::Baseline;
    return level;
#else
    return VectorLevel::Baseline;
#endif
}

bool runsVectorLevel(VectorLevel level) { return level <= hostVectorLevel(); }

} // namespace lumetra
