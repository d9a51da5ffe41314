#pragma once
// The AVX2 steps that the block converters and the strip writers share to turn scaled
// floats into integer words: rounding half away from zero on the magnitude, the sign put
// back in the integers, and the packing of 16- and 24-bit words. What a not-a-number
// becomes is each caller's own rule, settled before or after these steps.
//
// Standard headers and the compiler's intrinsics only: the writers' unit, which includes
// this, is built alone into an optional image. Every function is inlined into its caller,
// whose instruction set it must share.

#include <cstdint>
#include <immintrin.h>

namespace lumetra::rounding {

#define LUMETRA_ROUNDING_AVX2 __attribute__((target("avx2"), always_inline)) inline

// |v|: the sign bit cleared (a not-a-number stays one).
LUMETRA_ROUNDING_AVX2 __m256 magnitudeOf(__m256 v)
{
    return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
}

// Magnitudes a (not negative) clamped at `top` and rounded half away from zero into
// 0..top (roundedMagnitude), then given the sign of v (roundedWithSign). The largest float below one half, added, carries
// exactly the halves and above into the next whole number (round to nearest: a sum that
// ties goes to the even, upper, one), and truncation drops the rest; the sum is symmetric
// in the sign, so this is the signed value's rounding. A not-a-number a stays one through
// the minimum (its operand second), converts to 0x80000000 and keeps it through the sign.
LUMETRA_ROUNDING_AVX2 __m256i roundedMagnitude(__m256 a, __m256 top)
{
    const __m256 m = _mm256_min_ps(top, a);
    return _mm256_cvttps_epi32(_mm256_add_ps(m, _mm256_castsi256_ps(_mm256_set1_epi32(0x3EFFFFFF))));
}
LUMETRA_ROUNDING_AVX2 __m256i roundedWithSign(__m256 a, __m256 top, __m256 v)
{
    return _mm256_sign_epi32(roundedMagnitude(a, top), _mm256_castps_si256(v));
}
// The same with a not-a-number a made silence: its 0x80000000 is the only word below 0
// that the rounding gives, and a maximum of integers (which any vector unit runs, where
// one of floats waits for the few that add) takes it to 0 before the sign.
LUMETRA_ROUNDING_AVX2 __m256i roundedWithSignNaNSilent(__m256 a, __m256 top, __m256 v)
{
    return _mm256_sign_epi32(_mm256_max_epi32(roundedMagnitude(a, top), _mm256_setzero_si256()),
                             _mm256_castps_si256(v));
}

// Sixteen words (at most 16 bits each, or saturated: +32768 to 32767, 0x80000000 to
// -32768) as 16-bit words in order: the pack works in 128-bit halves, the permutation puts
// the quarters back.
LUMETRA_ROUNDING_AVX2 __m256i packed16(__m256i first, __m256i second)
{
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
}

// Three bytes of each of eight words, chosen by `pick` (12 byte indices per 128-bit half,
// then -1), packed into the first 24 bytes.
LUMETRA_ROUNDING_AVX2 __m256i gathered24(__m256i words, __m256i pick)
{
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pick), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

// The low three bytes of each word, in memory order (little-endian 24-bit words).
LUMETRA_ROUNDING_AVX2 __m256i lowThreeBytes()
{
    return _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13,
                            14, -1, -1, -1, -1);
}
// The same bytes in reverse order within each word (big-endian 24-bit words).
LUMETRA_ROUNDING_AVX2 __m256i lowThreeBytesReversed()
{
    return _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13,
                            12, -1, -1, -1, -1);
}

#undef LUMETRA_ROUNDING_AVX2

} // namespace lumetra::rounding
