// The writers' conversion written the plainest way: scale, clamp, round half away from
// zero, narrow, store, one sample at a time, for the compiler to vectorise. It keeps no
// peak, makes nothing of a NaN and takes no ramp, so it bounds from below what a writer
// of the same width can cost; a writer's ratio to it is what its own work adds. This file
// alone is built for AVX2 and without trapping float compares (which kept the clamps from
// becoming the processor's minimum and maximum); the benchmark calls it only on a
// processor that has AVX2.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumetra {

template <int32_t Bytes>
__attribute__((noinline)) void convertPlainly(const float* __restrict from, uint8_t* __restrict to, int32_t n,
                                              float gain)
{
    constexpr float kFull = float(int64_t(1) << (8 * Bytes - 1));
    const float k = gain * kFull;
    for (int32_t i = 0; i < n; ++i) {
        float v = from[i] * k;
        v = v > -kFull ? v : -kFull;
        v = v < kFull - 1.0f ? v : kFull - 1.0f;
        const auto w = int32_t(v + std::copysign(0.49999997f, v));
        if constexpr (Bytes == 1) {
            to[i] = uint8_t(w);
        } else if constexpr (Bytes == 2) {
            const auto h = int16_t(w);
            std::memcpy(to + 2 * i, &h, 2);
        } else {
            to[3 * i] = uint8_t(w);
            to[3 * i + 1] = uint8_t(w >> 8);
            to[3 * i + 2] = uint8_t(w >> 16);
        }
    }
}

template void convertPlainly<1>(const float*, uint8_t*, int32_t, float);
template void convertPlainly<2>(const float*, uint8_t*, int32_t, float);
template void convertPlainly<3>(const float*, uint8_t*, int32_t, float);

} // namespace lumetra
