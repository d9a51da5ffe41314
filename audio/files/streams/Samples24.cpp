#include "audio/files/streams/Samples24.h"

#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMETRA_SAMPLES24_AVX2 1
#endif

namespace lumetra::samples24 {

namespace {

constexpr float kFull = 8388608.0f;
constexpr float kScale = 1.0f / 2147483648.0f;

// The three bytes as the top of a 32-bit word, read as a float of that word's scale.
inline float fromTop(uint32_t top) { return float(int32_t(top)) * kScale; }

// In float the product by 2^23, the clipping and the rounding are exact: the largest float
// below one half, added with the value's sign, carries exactly the halves and above into
// the next whole number for every magnitude up to 2^23, and truncation keeps the sign's
// side.
inline int32_t word(float v)
{
    if (v != v)
        return 0;
    float x = v * kFull;
    x = x > -kFull ? x : -kFull;
    x = x < kFull - 1.0f ? x : kFull - 1.0f;
    return int32_t(x + std::copysign(0.49999997f, x));
}

void toFloatsPlain(const uint8_t* in, float* out, size_t samples)
{
    size_t i = 0;
    // One word a sample where a fourth byte follows in the buffer.
    for (; i + 1 < samples; ++i) {
        uint32_t w;
        std::memcpy(&w, in + 3 * i, 4);
        if constexpr (std::endian::native == std::endian::little)
            w = __builtin_bswap32(w);
        out[i] = fromTop(w & 0xFFFFFF00u);
    }
    for (; i < samples; ++i)
        out[i] = toFloat(in + 3 * i);
}

void fromFloatsPlain(const float* in, uint8_t* out, size_t samples)
{
    for (size_t i = 0; i < samples; ++i)
        fromFloat(in[i], out + 3 * i);
}

#ifdef LUMETRA_SAMPLES24_AVX2
// Eight samples are 24 bytes: each 16-byte half of a register takes four of them (from
// bytes 0 and 12), and one byte shuffle within the halves turns them around.
__attribute__((target("avx2"))) void toFloatsAvx2(const uint8_t* in, float* out, size_t samples)
{
    const __m256i order = _mm256_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1,
                                           5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9);
    const __m256 scale = _mm256_set1_ps(kScale);
    size_t i = 0;
    // The second half's load reads four bytes past the eight samples.
    for (; i + 8 + 2 <= samples; i += 8) {
        const uint8_t* p = in + 3 * i;
        const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12),
                                                  reinterpret_cast<const __m128i*>(p));
        const __m256i tops = _mm256_shuffle_epi8(bytes, order);
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(tops), scale));
    }
    toFloatsPlain(in + 3 * i, out + i, samples - i);
}

__attribute__((target("avx2"))) void fromFloatsAvx2(const float* in, uint8_t* out, size_t samples)
{
    const __m256 full = _mm256_set1_ps(kFull), low = _mm256_set1_ps(-kFull), high = _mm256_set1_ps(kFull - 1.0f);
    const __m256 half = _mm256_castsi256_ps(_mm256_set1_epi32(0x3EFFFFFF));
    const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(int32_t(0x80000000u)));
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                           10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t i = 0;
    // Each half stores 16 bytes for its 12: the second overwrites the first's last four, and
    // the next samples (two at least remain) the second's.
    for (; i + 8 + 2 <= samples; i += 8) {
        const __m256 v = _mm256_loadu_ps(in + i);
        const __m256 number = _mm256_cmp_ps(v, v, _CMP_ORD_Q);
        // max and min answer their second operand where the first is NaN; the mask then
        // makes that lane silence.
        __m256 x = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(v, full), low), high);
        x = _mm256_add_ps(x, _mm256_or_ps(half, _mm256_and_ps(x, sign)));
        const __m256i words = _mm256_and_si256(_mm256_cvttps_epi32(x), _mm256_castps_si256(number));
        const __m256i bytes = _mm256_shuffle_epi8(words, order);
        uint8_t* p = out + 3 * i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), _mm256_extracti128_si256(bytes, 1));
    }
    fromFloatsPlain(in + i, out + 3 * i, samples - i);
}

// Asked once, before which the feature table is filled (a library's initialisers may run
// before the one that fills it).
const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

} // namespace

float toFloat(const uint8_t* p) { return fromTop(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8); }

void fromFloat(float v, uint8_t* p)
{
    const auto w = uint32_t(word(v));
    p[0] = uint8_t(w >> 16);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w);
}

void toFloats(const uint8_t* in, float* out, size_t samples)
{
#ifdef LUMETRA_SAMPLES24_AVX2
    if (kHasAvx2)
        return toFloatsAvx2(in, out, samples);
#endif
    toFloatsPlain(in, out, samples);
}

void fromFloats(const float* in, uint8_t* out, size_t samples)
{
#ifdef LUMETRA_SAMPLES24_AVX2
    if (kHasAvx2)
        return fromFloatsAvx2(in, out, samples);
#endif
    fromFloatsPlain(in, out, samples);
}

} // namespace lumetra::samples24
