#include "engine/output/OutputConversion.h"

#include "engine/mixing/FloatVector.h"
#include "foundation/object/ByteOrder.h"

#include <bit>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#define LUMETRA_AVX2_OUTPUTS 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumetra {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr float kInverseUnity = 1.0f / 2147483648.0f; // exact: a power of two
// The clipping 16-bit encoder: round(32768 x), half away from zero, clipped. From the half
// step below full scale on (1 - 2^-16) every value rounds to 32768 or above, the top.
constexpr float kClip16Top = 1.0f - 0x1p-16f;

float integerGain(double gain) { return gain == 1.0 ? kUnityIntegerGain : float(2147483647.0 * gain); }

void raisePeak(std::atomic<float>& peak, float blockPeak)
{
    if (blockPeak > peak.load(kRelaxed))
        peak.store(blockPeak, kRelaxed);
}

// Encoders: how one scaled value (integer scale, or float scale for floats) is stored as
// frame n of a driver buffer.
constexpr int32_t kChunk = 64;
constexpr bool kHostLittle = std::endian::native == std::endian::little;

// saturateFloatToInt32 as selects, so that a chunk of them becomes vector code.
inline int32_t saturateLane(float v)
{
    const float c = v > -2147483648.0f ? v : -2147483648.0f; // not a number: the low limit
    const int32_t r = int32_t(c < 2147483648.0f ? c : 0.0f);
    return v >= 2147483648.0f ? INT32_MAX : r;
}
template <bool kLE> inline uint32_t wordOrder32(uint32_t v) { return kLE == kHostLittle ? v : __builtin_bswap32(v); }
template <bool kLE> inline uint16_t wordOrder16(uint16_t v) { return kLE == kHostLittle ? v : __builtin_bswap16(v); }

#if defined(__SSE2__)
// Four frames at a time, written out: the compiler's own vector code for the selects and
// the narrowing of the chunked form is far slower, and a separate clear of so short a run
// becomes a string store. Each lane does what the scalar form does, step for step.
constexpr bool kVectorEncoders = kHostLittle;
inline __m128i select(__m128i mask, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
// saturateLane of four lanes: not a number gives the low limit (max returns its second
// operand then), and values from 2^31 up give INT32_MAX in place of the conversion's 2^31.
inline __m128i saturateLanes(__m128 v)
{
    const __m128 c = _mm_max_ps(v, _mm_set1_ps(-2147483648.0f));
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
    return select(high, _mm_set1_epi32(INT32_MAX), _mm_cvttps_epi32(c));
}
inline __m128i swapBytes16(__m128i w) { return _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8)); }
inline __m128i swapBytes32(__m128i w)
{
    return swapBytes16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0xB1), 0xB1));
}
// The clipping 16-bit encoder of four lanes, as EncodeInt16Clip::put.
inline __m128i clip16Lanes(__m128 v)
{
    const __m128 x = _mm_mul_ps(v, _mm_set1_ps(kInverseUnity));
    const __m128 positive = _mm_cmpge_ps(x, _mm_setzero_ps());
    const __m128 half = _mm_or_ps(_mm_and_ps(positive, _mm_set1_ps(0.5f)), _mm_andnot_ps(positive, _mm_set1_ps(-0.5f)));
    const __m128 t = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(32768.0f), x), half);
    const __m128 inside = _mm_and_ps(_mm_cmplt_ps(x, _mm_set1_ps(kClip16Top)), _mm_cmpge_ps(x, _mm_set1_ps(-1.0f)));
    const __m128i r = _mm_cvttps_epi32(_mm_and_ps(inside, t));
    const __m128i above = _mm_castps_si128(_mm_cmpge_ps(x, _mm_set1_ps(kClip16Top)));
    const __m128i below = _mm_castps_si128(_mm_cmplt_ps(x, _mm_set1_ps(-1.0f)));
    return select(below, _mm_set1_epi32(-32768), select(above, _mm_set1_epi32(32767), r));
}
#else
constexpr bool kVectorEncoders = false;
#endif

struct EncodeInt16Clip {
    static constexpr bool kFloatGains = false;
#if defined(__SSE2__)
    // Frames n .. n + 3 at once (host little-endian only, as every putFour).
    static void putFour(uint8_t* p, int32_t n, __m128 v, int32_t)
    {
        const __m128i c = clip16Lanes(v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * size_t(n)), swapBytes16(_mm_packs_epi32(c, c)));
    }
#endif
    // Frames n0 .. n0 + count - 1 at once: the same clipping and rounding, as selects.
    [[gnu::always_inline]] static void putChunk(uint8_t* p, int32_t n0, const float* v, int32_t count, int32_t)
    {
        uint16_t w[kChunk];
        for (int32_t k = 0; k < count; ++k) {
            const float x = v[k] * kInverseUnity;
            const float t = 32768.0f * x + (x >= 0.0f ? 0.5f : -0.5f);
            const bool inside = x < kClip16Top && x >= -1.0f; // false for not a number too
            const int32_t r = int32_t(inside ? t : 0.0f);
            const int32_t c = x >= kClip16Top ? 32767 : (x < -1.0f ? -32768 : r);
            w[k] = wordOrder16<false>(uint16_t(c));
        }
        std::memcpy(p + 2 * size_t(n0), w, size_t(count) * 2);
    }
    static void put(uint8_t* p, int32_t n, float v, int32_t)
    {
        const float x = v * kInverseUnity;
        int32_t w;
        if (x >= kClip16Top)
            w = 32767;
        else if (x < -1.0f)
            w = -32768;
        else if (x >= 0.0f)
            w = int32_t(32768.0f * x + 0.5f);
        else if (x < 0.0f)
            w = int32_t(32768.0f * x - 0.5f);
        else
            w = 0; // not a number
        storeBE16(p + 2 * n, uint16_t(w));
    }
};
template <bool kLE> inline void store16(uint8_t* p, uint32_t v)
{
    if constexpr (kLE)
        storeLE16(p, uint16_t(v));
    else
        storeBE16(p, uint16_t(v));
}
template <bool kLE> inline void store32(uint8_t* p, uint32_t v)
{
    if constexpr (kLE)
        storeLE32(p, v);
    else
        storeBE32(p, v);
}

// 16-bit words: the top half of the 32-bit value.
template <bool kLE> struct EncodeInt16 {
    static constexpr bool kFloatGains = false;
#if defined(__SSE2__)
    static void putFour(uint8_t* p, int32_t n, __m128 v, int32_t)
    {
        const __m128i c = _mm_srai_epi32(saturateLanes(v), 16);
        __m128i w = _mm_packs_epi32(c, c);
        if constexpr (!kLE)
            w = swapBytes16(w);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * size_t(n)), w);
    }
#endif
    [[gnu::always_inline]] static void putChunk(uint8_t* p, int32_t n0, const float* v, int32_t count, int32_t)
    {
        uint16_t w[kChunk];
        for (int32_t k = 0; k < count; ++k)
            w[k] = wordOrder16<kLE>(uint16_t(uint32_t(saturateLane(v[k])) >> 16));
        std::memcpy(p + 2 * size_t(n0), w, size_t(count) * 2);
    }
    static void put(uint8_t* p, int32_t n, float v, int32_t)
    {
        store16<kLE>(p + 2 * n, uint32_t(saturateFloatToInt32(v) >> 16));
    }
};
// 24-bit words: the three most significant bytes of the 32-bit value.
template <bool kLE> struct EncodeInt24 {
    static constexpr bool kFloatGains = false;
#if defined(__SSE2__)
    // The top three bytes of each lane, in the pair's order, packed by one shuffle.
    static void putFour(uint8_t* p, int32_t n, __m128 v, int32_t)
    {
        using fv::Bytes16;
        const Bytes16 b = Bytes16(saturateLanes(v));
        const Bytes16 packed = kLE ? fv::shuffleBytes<1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 0, 0, 0, 0>(b)
                                   : fv::shuffleBytes<3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, 0, 0, 0, 0>(b);
        std::memcpy(p + 3 * size_t(n), &packed, 12);
    }
#endif
    // Four frames are three whole words: the top three bytes of each value, in order.
    [[gnu::always_inline]] static void putChunk(uint8_t* p, int32_t n0, const float* v, int32_t count, int32_t shift)
    {
        uint32_t a[kChunk];
        for (int32_t k = 0; k < count; ++k)
            a[k] = uint32_t(saturateLane(v[k])) >> 8;
        const int32_t groups = count / 4;
        uint32_t w[kChunk / 4 * 3];
        for (int32_t g = 0; g < groups; ++g) {
            uint32_t b[4];
            for (int32_t j = 0; j < 4; ++j) {
                const uint32_t x = a[4 * g + j] & 0xFFFFFF;
                // As bytes in memory order, little-endian first.
                b[j] = kLE ? x : (((x & 0xFF) << 16) | (x & 0xFF00) | (x >> 16));
            }
            const uint32_t w0 = b[0] | (b[1] << 24), w1 = (b[1] >> 8) | (b[2] << 16), w2 = (b[2] >> 16) | (b[3] << 8);
            w[3 * g] = kHostLittle ? w0 : __builtin_bswap32(w0);
            w[3 * g + 1] = kHostLittle ? w1 : __builtin_bswap32(w1);
            w[3 * g + 2] = kHostLittle ? w2 : __builtin_bswap32(w2);
        }
        std::memcpy(p + 3 * size_t(n0), w, size_t(groups) * 12);
        for (int32_t k = groups * 4; k < count; ++k)
            put(p, n0 + k, v[k], shift);
    }
    static void put(uint8_t* p, int32_t n, float v, int32_t)
    {
        const uint32_t a = uint32_t(saturateFloatToInt32(v));
        uint8_t* q = p + 3 * n;
        q[kLE ? 2 : 0] = uint8_t(a >> 24);
        q[1] = uint8_t(a >> 16);
        q[kLE ? 0 : 2] = uint8_t(a >> 8);
    }
};
// 32-bit words, shifted right (arithmetic) for containers that hold fewer bits.
template <bool kLE> struct EncodeInt32 {
    static constexpr bool kFloatGains = false;
#if defined(__SSE2__)
    static void putFour(uint8_t* p, int32_t n, __m128 v, int32_t shift)
    {
        __m128i w = _mm_sra_epi32(saturateLanes(v), _mm_cvtsi32_si128(shift));
        if constexpr (!kLE)
            w = swapBytes32(w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * size_t(n)), w);
    }
#endif
    [[gnu::always_inline]] static void putChunk(uint8_t* p, int32_t n0, const float* v, int32_t count, int32_t shift)
    {
        uint32_t w[kChunk];
        for (int32_t k = 0; k < count; ++k)
            w[k] = wordOrder32<kLE>(uint32_t(saturateLane(v[k]) >> shift));
        std::memcpy(p + 4 * size_t(n0), w, size_t(count) * 4);
    }
    static void put(uint8_t* p, int32_t n, float v, int32_t shift)
    {
        store32<kLE>(p + 4 * n, uint32_t(saturateFloatToInt32(v) >> shift));
    }
};
struct EncodeFloatBE {
    static constexpr bool kFloatGains = true;
#if defined(__SSE2__)
    static void putFour(uint8_t* p, int32_t n, __m128 v, int32_t)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * size_t(n)), swapBytes32(_mm_castps_si128(v)));
    }
#endif
    [[gnu::always_inline]] static void putChunk(uint8_t* p, int32_t n0, const float* v, int32_t count, int32_t)
    {
        uint32_t w[kChunk];
        std::memcpy(w, v, size_t(count) * 4);
        for (int32_t k = 0; k < count; ++k)
            w[k] = wordOrder32<false>(w[k]);
        std::memcpy(p + 4 * size_t(n0), w, size_t(count) * 4);
    }
    static void put(uint8_t* p, int32_t n, float v, int32_t) { storeBEFloat(p + 4 * n, v); }
};

inline float magnitudeMax(float peak, float v)
{
    const float m = std::fabs(v);
    return m > peak ? m : peak; // a not-a-number sample leaves the peak alone
}

#if LUMETRA_AVX2_OUTPUTS
// Eight frames at a time on processors with AVX2: each lane gives what the encoder's put
// gives for its value (the clipping encoder's form is checked against put for every float
// value where it was written; the tests check it at the limits).
// Clang takes the target as an attribute of every function in the stretch, lambdas too.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define LUMETRA_BYTES2(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)
inline void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m256i swap32(__m256i v)
{
    return _mm256_shuffle_epi8(v, LUMETRA_BYTES2(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}
// saturateFloatToInt32: the truncation gives INT32_MIN below the range and for
// not-a-number; from 2^31 up it gives INT32_MIN too, which the mask turns into INT32_MAX.
inline __m256i saturate(__m256 v)
{
    const __m256 high = _mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ);
    return _mm256_xor_si256(_mm256_cvttps_epi32(v), _mm256_castps_si256(high));
}
// Two bytes of each lane (eight indices per half, then -1), stored packed: 16 bytes.
inline void storePairs(uint8_t* q, __m256i v, __m256i pick)
{
    store16(q, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, pick), 0x08)));
}
// Three bytes of each lane (12 indices per half, then -1), stored packed: 24 bytes.
inline void storeTriples(uint8_t* q, __m256i v, __m256i pick)
{
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pick), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    store16(q, _mm256_castsi256_si128(b));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm256_extracti128_si256(b, 1));
}

// The clipping 16-bit encoder on magnitudes: trunc(32768 x + 0.5) of |x| (x = v / 2^31,
// folded into one constant), with not-a-number taken to 0 by the max, one more where
// |x| > 1, and the sign put back; the pack clips what passed 32767 or -32768.
struct Int16Clip {
    static void putEight(uint8_t* p, int32_t n, __m256 v, __m128i)
    {
        const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
        const __m256 m = _mm256_add_ps(_mm256_mul_ps(magnitude, _mm256_set1_ps(0x1p-16f)), _mm256_set1_ps(0.5f));
        const __m256 bounded = _mm256_min_ps(_mm256_max_ps(m, _mm256_setzero_ps()), _mm256_set1_ps(65536.0f));
        const __m256i beyond = _mm256_castps_si256(_mm256_cmp_ps(magnitude, _mm256_set1_ps(2147483648.0f), _CMP_GT_OQ));
        const __m256i r = _mm256_sign_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(bounded), beyond), _mm256_castps_si256(v));
        const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        store16(p + 2 * size_t(n), _mm_shuffle_epi8(w, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)));
    }
};
template <bool kLE> struct Int16 {
    static void putEight(uint8_t* p, int32_t n, __m256 v, __m128i)
    {
        storePairs(p + 2 * size_t(n), saturate(v),
                   kLE ? LUMETRA_BYTES2(2, 3, 6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1)
                       : LUMETRA_BYTES2(3, 2, 7, 6, 11, 10, 15, 14, -1, -1, -1, -1, -1, -1, -1, -1));
    }
};
template <bool kLE> struct Int24 {
    static void putEight(uint8_t* p, int32_t n, __m256 v, __m128i)
    {
        storeTriples(p + 3 * size_t(n), saturate(v),
                     kLE ? LUMETRA_BYTES2(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1)
                         : LUMETRA_BYTES2(3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1));
    }
};
template <bool kLE> struct Int32 {
    static void putEight(uint8_t* p, int32_t n, __m256 v, __m128i shift)
    {
        const __m256i w = _mm256_sra_epi32(saturate(v), shift);
        store32(p + 4 * size_t(n), kLE ? w : swap32(w));
    }
};
struct FloatBE {
    static void putEight(uint8_t* p, int32_t n, __m256 v, __m128i) { store32(p + 4 * size_t(n), swap32(_mm256_castps_si256(v))); }
};
#undef LUMETRA_BYTES2

inline __m256 magnitudes(__m256 v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }
// The larger lane of the peak lanes and `peak` (no lane holds not-a-number: max keeps its
// second operand then).
inline float largest(__m256 lanes, float peak)
{
    alignas(32) float l[8];
    _mm256_store_ps(l, lanes);
    for (float x : l)
        peak = x > peak ? x : peak;
    return peak;
}

// Gains for a run of frames: steady ones the same for every frame; ramping ones each the
// running sum of the steps, as the per-frame form adds them (one add a frame, in order),
// written out first so that the frames can then go eight at a time.
constexpr int32_t kRampRun = 64;
template <bool kRamp> struct Gains {
    float g, step;
    float run[kRamp ? kRampRun : 1];

    [[gnu::always_inline]] __m256 eight(int32_t k) const
    {
        if constexpr (kRamp)
            return _mm256_loadu_ps(run + k);
        else
            return _mm256_set1_ps(g);
    }
    [[gnu::always_inline]] float one(int32_t k) const
    {
        if constexpr (kRamp)
            return run[k];
        else
            return g;
    }
};

// Both gains' next `count` frames; the two chains of adds are interleaved, since each add
// waits for the one before it.
template <bool kRamp> [[gnu::always_inline]] inline void fill(Gains<kRamp>& a, Gains<kRamp>& b, int32_t count)
{
    if constexpr (kRamp) {
        for (int32_t k = 0; k < count; ++k) {
            a.run[k] = a.g;
            b.run[k] = b.g;
            a.g += a.step;
            b.g += b.step;
        }
    }
}

// Stereo: eight frames a step scaled, stored, cleared and taken into the peaks; the rest
// one by one as the per-frame form does. Ramping gains end where the per-frame form ends.
template <class W, class E, bool kSecond, bool kRamp>
void stereo(float& g0, float& g1, float step0, float step1, uint8_t* b0, uint8_t* b1, int32_t s, float* left,
            float* right, int32_t frames, float& p0, float& p1)
{
    Gains<kRamp> m0{g0, step0, {}}, m1{g1, step1, {}};
    const __m256 zero = _mm256_setzero_ps();
    const __m128i by = _mm_cvtsi32_si128(s);
    __m256 q0 = zero, q1 = zero;
    const int32_t run = kRamp ? kRampRun : frames;
    for (int32_t n0 = 0; n0 < frames; n0 += run) {
        const int32_t count = frames - n0 < run ? frames - n0 : run;
        fill(m0, m1, count);
        int32_t k = 0;
        for (; k + 8 <= count; k += 8) {
            const int32_t n = n0 + k;
            const __m256 a = _mm256_mul_ps(_mm256_loadu_ps(left + n), m0.eight(k));
            const __m256 b = _mm256_mul_ps(_mm256_loadu_ps(right + n), m1.eight(k));
            W::putEight(b0, n, a, by);
            if constexpr (kSecond)
                W::putEight(b1, n, b, by);
            _mm256_storeu_ps(left + n, zero);
            _mm256_storeu_ps(right + n, zero);
            q0 = _mm256_max_ps(magnitudes(a), q0);
            q1 = _mm256_max_ps(magnitudes(b), q1);
        }
        for (; k < count; ++k) {
            const int32_t n = n0 + k;
            const float a = left[n] * m0.one(k);
            const float b = right[n] * m1.one(k);
            E::put(b0, n, a, s);
            if constexpr (kSecond)
                E::put(b1, n, b, s);
            left[n] = 0.0f;
            right[n] = 0.0f;
            p0 = magnitudeMax(p0, a);
            p1 = magnitudeMax(p1, b);
        }
    }
    p0 = largest(q0, p0);
    p1 = largest(q1, p1);
    g0 = m0.g;
    g1 = m1.g;
}

// Mono: v = half x (L x g0 + R x g1) on both outputs, eight frames a step.
template <class W, class E, bool kRamp>
void mono(float half, float& g0, float& g1, float step0, float step1, uint8_t* b0, uint8_t* b1, int32_t s,
          float* left, float* right, int32_t frames, float& peak)
{
    Gains<kRamp> m0{g0, step0, {}}, m1{g1, step1, {}};
    const __m256 h = _mm256_set1_ps(half), zero = _mm256_setzero_ps();
    const __m128i by = _mm_cvtsi32_si128(s);
    __m256 q = zero;
    const int32_t run = kRamp ? kRampRun : frames;
    for (int32_t n0 = 0; n0 < frames; n0 += run) {
        const int32_t count = frames - n0 < run ? frames - n0 : run;
        fill(m0, m1, count);
        int32_t k = 0;
        for (; k + 8 <= count; k += 8) {
            const int32_t n = n0 + k;
            const __m256 v = _mm256_mul_ps(h, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(left + n), m0.eight(k)),
                                                            _mm256_mul_ps(_mm256_loadu_ps(right + n), m1.eight(k))));
            W::putEight(b0, n, v, by);
            if (b1)
                W::putEight(b1, n, v, by);
            _mm256_storeu_ps(left + n, zero);
            _mm256_storeu_ps(right + n, zero);
            q = _mm256_max_ps(magnitudes(v), q);
        }
        for (; k < count; ++k) {
            const int32_t n = n0 + k;
            const float v = half * (left[n] * m0.one(k) + right[n] * m1.one(k));
            E::put(b0, n, v, s);
            if (b1)
                E::put(b1, n, v, s);
            left[n] = 0.0f;
            right[n] = 0.0f;
            peak = magnitudeMax(peak, v);
        }
    }
    peak = largest(q, peak);
    g0 = m0.g;
    g1 = m1.g;
}
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Each encoder's eight-frame form.
template <class E> struct Wide;
template <> struct Wide<EncodeInt16Clip> {
    using type = avx2::Int16Clip;
};
template <bool kLE> struct Wide<EncodeInt16<kLE>> {
    using type = avx2::Int16<kLE>;
};
template <bool kLE> struct Wide<EncodeInt24<kLE>> {
    using type = avx2::Int24<kLE>;
};
template <bool kLE> struct Wide<EncodeInt32<kLE>> {
    using type = avx2::Int32<kLE>;
};
template <> struct Wide<EncodeFloatBE> {
    using type = avx2::FloatBE;
};
#endif

// The largest magnitude of a chunk and the peak so far, four lanes at a time: the maximum
// does not depend on the order, and a not-a-number sample never wins in either form.
[[gnu::always_inline]] inline float chunkPeak(float peak, const float* v, int32_t count)
{
    fv::v4 lanes = fv::splat(peak);
    int32_t k = 0;
    for (; k + 4 <= count; k += 4)
        lanes = fv::larger(fv::magnitude(fv::load4(v + k)), lanes);
    for (int32_t j = 0; j < 4; ++j)
        peak = lanes[j] > peak ? lanes[j] : peak;
    for (; k < count; ++k)
        peak = magnitudeMax(peak, v[k]);
    return peak;
}

// Stereo: output i from the left channel, output i+1 from the right. Gains never jump:
// when a target moved, both gains step by (target - current) / frames after every frame.
template <class E, bool kSecond, VectorLevel L>
[[gnu::always_inline]] inline void convertStereo(BusOutputGains& g, int32_t i, const OutputPairTarget& t, float* left, float* right,
                   int32_t frames)
{
    float* current = E::kFloatGains ? g.currentFloatGains : g.currentGains;
    std::atomic<float>* target = E::kFloatGains ? g.targetFloatGains : g.targetGains;
    float g0 = current[i];
    float g1 = current[i + 1];
    const float t0 = target[i].load(kRelaxed);
    const float t1 = target[i + 1].load(kRelaxed);
    uint8_t* b0 = t.buffers[0];
    uint8_t* b1 = t.buffers[1];
    const int32_t s = t.shift;
    float p0 = 0.0f;
    float p1 = 0.0f;
    const bool steady = g0 == t0 && g1 == t1;
    if (L == VectorLevel::Avx2) {
#if LUMETRA_AVX2_OUTPUTS
        using W = typename Wide<E>::type;
        if (steady) {
            avx2::stereo<W, E, kSecond, false>(g0, g1, 0.0f, 0.0f, b0, b1, s, left, right, frames, p0, p1);
        } else {
            avx2::stereo<W, E, kSecond, true>(g0, g1, (t0 - g0) / float(frames), (t1 - g1) / float(frames), b0, b1, s,
                                              left, right, frames, p0, p1);
            current[i] = g0;
            current[i + 1] = g1;
        }
#endif
    } else if (steady && L == VectorLevel::Baseline && kVectorEncoders) {
#if defined(__SSE2__)
        // Steady gains, in one pass: four frames a step are scaled, stored, cleared and
        // taken into the peaks; the rest go one by one as the ramp does.
        const __m128 zero = _mm_setzero_ps(), m0 = _mm_set1_ps(g0), m1 = _mm_set1_ps(g1);
        fv::v4 q0 = fv::splat(0.0f), q1 = fv::splat(0.0f);
        int32_t n = 0;
        for (; n + 4 <= frames; n += 4) {
            const __m128 a = _mm_mul_ps(_mm_loadu_ps(left + n), m0);
            const __m128 b = _mm_mul_ps(_mm_loadu_ps(right + n), m1);
            E::putFour(b0, n, a, s);
            if constexpr (kSecond)
                E::putFour(b1, n, b, s);
            _mm_storeu_ps(left + n, zero);
            _mm_storeu_ps(right + n, zero);
            q0 = fv::larger(fv::magnitude(fv::v4(a)), q0);
            q1 = fv::larger(fv::magnitude(fv::v4(b)), q1);
        }
        for (int32_t j = 0; j < 4; ++j) {
            p0 = q0[j] > p0 ? q0[j] : p0;
            p1 = q1[j] > p1 ? q1[j] : p1;
        }
        for (; n < frames; ++n) {
            const float a = left[n] * g0;
            const float b = right[n] * g1;
            E::put(b0, n, a, s);
            if constexpr (kSecond)
                E::put(b1, n, b, s);
            left[n] = 0.0f;
            right[n] = 0.0f;
            p0 = magnitudeMax(p0, a);
            p1 = magnitudeMax(p1, b);
        }
#endif
    } else if (steady && L == VectorLevel::Baseline) {
        // Steady gains: a chunk at a time, each step over the whole chunk.
        // Whole chunks go with a constant length, so that the copies and clears inline.
        float a[kChunk], b[kChunk];
        auto step = [&](int32_t n0, int32_t count) __attribute__((always_inline)) {
            for (int32_t k = 0; k < count; ++k) {
                a[k] = left[n0 + k] * g0;
                b[k] = right[n0 + k] * g1;
            }
            E::putChunk(b0, n0, a, count, s);
            if constexpr (kSecond)
                E::putChunk(b1, n0, b, count, s);
            std::memset(left + n0, 0, size_t(count) * sizeof(float));
            std::memset(right + n0, 0, size_t(count) * sizeof(float));
            p0 = chunkPeak(p0, a, count);
            p1 = chunkPeak(p1, b, count);
        };
        int32_t n0 = 0;
        for (; n0 + kChunk <= frames; n0 += kChunk)
            step(n0, kChunk);
        if (n0 < frames)
            step(n0, frames - n0);
    } else {
        // Frame by frame: the definition, which ramps moving gains (steady ones step by 0).
        const float step0 = (t0 - g0) / float(frames);
        const float step1 = (t1 - g1) / float(frames);
        for (int32_t n = 0; n < frames; ++n) {
            const float a = left[n] * g0;
            const float b = right[n] * g1;
            E::put(b0, n, a, s);
            if constexpr (kSecond)
                E::put(b1, n, b, s);
            left[n] = 0.0f;
            right[n] = 0.0f;
            p0 = magnitudeMax(p0, a);
            p1 = magnitudeMax(p1, b);
            g0 += step0;
            g1 += step1;
        }
        current[i] = g0;
        current[i + 1] = g1;
    }
    raisePeak(g.peaks[i], p0);
    raisePeak(g.peaks[i + 1], p1);
}

// Mono: outputs 0 and 1 both carry v = L x m_l + R x m_r (integer formats, mono gains) or
// 0.5 x (L x f_l + R x f_r) (float, main float gains); the gains ramp as in stereo.
template <class E, VectorLevel L>
[[gnu::always_inline]] inline void convertMono(BusOutputGains& g, const OutputPairTarget& t, float* left, float* right, int32_t frames)
{
    float* current = E::kFloatGains ? g.currentFloatGains : g.currentMonoGains;
    std::atomic<float>* target = E::kFloatGains ? g.targetFloatGains : g.monoGains;
    const float half = E::kFloatGains ? 0.5f : 1.0f;
    float g0 = current[0];
    float g1 = current[1];
    const float t0 = target[0].load(kRelaxed);
    const float t1 = target[1].load(kRelaxed);
    const bool ramp = !(g0 == t0 && g1 == t1);
    const float step0 = ramp ? (t0 - g0) / float(frames) : 0.0f;
    const float step1 = ramp ? (t1 - g1) / float(frames) : 0.0f;
    uint8_t* b0 = t.buffers[0];
    uint8_t* b1 = t.buffers[1];
    const int32_t s = t.shift;
    float peak = 0.0f;
#if LUMETRA_AVX2_OUTPUTS
    if (L == VectorLevel::Avx2 && ramp)
        avx2::mono<typename Wide<E>::type, E, true>(half, g0, g1, step0, step1, b0, b1, s, left, right, frames, peak);
    else if (L == VectorLevel::Avx2)
        avx2::mono<typename Wide<E>::type, E, false>(half, g0, g1, 0.0f, 0.0f, b0, b1, s, left, right, frames, peak);
    else
#endif
    for (int32_t n = 0; n < frames; ++n) {
        const float v = half * (left[n] * g0 + right[n] * g1);
        E::put(b0, n, v, s);
        if (b1)
            E::put(b1, n, v, s);
        left[n] = 0.0f;
        right[n] = 0.0f;
        peak = magnitudeMax(peak, v);
        g0 += step0;
        g1 += step1;
    }
    if (ramp) {
        current[0] = g0;
        current[1] = g1;
    }
    raisePeak(g.peaks[0], peak);
    const float both = g.peaks[0].load(kRelaxed);
    g.peaks[1].store(both, kRelaxed);
}

template <class E, VectorLevel L>
[[gnu::always_inline]] inline void dispatch(BusOutputGains& g, int32_t i, const OutputPairTarget& t, float* left,
                                            float* right, int32_t frames, bool mono)
{
    if (mono)
        convertMono<E, L>(g, t, left, right, frames);
    else if (t.buffers[1])
        convertStereo<E, true, L>(g, i, t, left, right, frames);
    else
        convertStereo<E, false, L>(g, i, t, left, right, frames);
}

// Every routine at one level; the per-frame loops test nothing.
template <VectorLevel L>
void convertAt(BusOutputGains& g, int32_t index, const OutputPairTarget& t, float* left, float* right, int32_t frames)
{
    if (frames <= 0 || index < 0 || index + 1 >= kBusOutputCount || !t.buffers[0])
        return;
    const bool mono = index == 0 && g.monoOutput.load(kRelaxed);
    switch (chooseOutputRoutine(t)) {
    case OutputRoutine::Float:
        dispatch<EncodeFloatBE, L>(g, index, t, left, right, frames, mono);
        break;
    case OutputRoutine::Int16BE:
        // The clipping routine is the stereo one; the 16-bit big-endian mono sum truncates.
        if (mono)
            dispatch<EncodeInt16<false>, L>(g, index, t, left, right, frames, true);
        else
            dispatch<EncodeInt16Clip, L>(g, index, t, left, right, frames, false);
        break;
    case OutputRoutine::Int16LE:
        dispatch<EncodeInt16<true>, L>(g, index, t, left, right, frames, mono);
        break;
    case OutputRoutine::Int24BE:
        dispatch<EncodeInt24<false>, L>(g, index, t, left, right, frames, mono);
        break;
    case OutputRoutine::Int24LE:
        dispatch<EncodeInt24<true>, L>(g, index, t, left, right, frames, mono);
        break;
    case OutputRoutine::Int32BE:
    case OutputRoutine::Int32ShiftedBE:
        dispatch<EncodeInt32<false>, L>(g, index, t, left, right, frames, mono);
        break;
    case OutputRoutine::Int32LE:
    case OutputRoutine::Int32ShiftedLE:
        dispatch<EncodeInt32<true>, L>(g, index, t, left, right, frames, mono);
        break;
    }
}

} // namespace

BusOutputGains::BusOutputGains()
{
    for (int32_t i = 0; i < kBusOutputCount; ++i) {
        targetGains[i].store(kUnityIntegerGain, kRelaxed);
        currentGains[i] = kUnityIntegerGain;
        currentFloatGains[i] = 1.0f;
        targetFloatGains[i].store(1.0f, kRelaxed);
        peaks[i].store(0.0f, kRelaxed);
    }
    for (int32_t k = 0; k < 2; ++k) {
        monoGains[k].store(kMonoGainScale, kRelaxed);
        currentMonoGains[k] = kMonoGainScale;
    }
}

void BusOutputGains::setMainGains(double left, double right)
{
    targetFloatGains[0].store(float(left), kRelaxed);
    targetFloatGains[1].store(float(right), kRelaxed);
    targetGains[0].store(integerGain(left), kRelaxed);
    targetGains[1].store(integerGain(right), kRelaxed);
    monoGains[0].store(float(1073741823.0 * left), kRelaxed);
    monoGains[1].store(float(1073741823.0 * right), kRelaxed);
}

void BusOutputGains::setOutputGains(int32_t index, double left, double right)
{
    if (index < 2) {
        setMainGains(left, right);
        return;
    }
    const int32_t i = index & ~1;
    if (i + 1 >= kBusOutputCount)
        return;
    targetFloatGains[i].store(float(left), kRelaxed);
    targetFloatGains[i + 1].store(float(right), kRelaxed);
    targetGains[i].store(integerGain(left), kRelaxed);
    targetGains[i + 1].store(integerGain(right), kRelaxed);
}

float BusOutputGains::takePeak(int32_t index, bool nativeFloat)
{
    if (index < 0 || index >= kBusOutputCount)
        return 0.0f;
    const float peak = peaks[index].exchange(0.0f, kRelaxed);
    return nativeFloat ? peak : peak * kInverseUnity;
}

void BusOutputGains::snapToTargets()
{
    for (int32_t i = 0; i < kBusOutputCount; ++i) {
        currentGains[i] = targetGains[i].load(kRelaxed);
        currentFloatGains[i] = targetFloatGains[i].load(kRelaxed);
    }
    for (int32_t k = 0; k < 2; ++k)
        currentMonoGains[k] = monoGains[k].load(kRelaxed);
}

void BusOutputGains::silenceCurrent()
{
    for (int32_t i = 0; i < kBusOutputCount; ++i) {
        currentGains[i] = 0.0f;
        currentFloatGains[i] = 0.0f;
    }
    currentMonoGains[0] = currentMonoGains[1] = 0.0f;
}

OutputRoutine chooseOutputRoutine(const OutputPairTarget& t)
{
    if (t.formatCode == 4)
        return OutputRoutine::Float;
    if (t.containerBits <= 16)
        return t.littleEndian ? OutputRoutine::Int16LE : OutputRoutine::Int16BE;
    if (t.containerBits == 24)
        return t.littleEndian ? OutputRoutine::Int24LE : OutputRoutine::Int24BE;
    if (t.shift == 0)
        return t.littleEndian ? OutputRoutine::Int32LE : OutputRoutine::Int32BE;
    return t.littleEndian ? OutputRoutine::Int32ShiftedLE : OutputRoutine::Int32ShiftedBE;
}

void convertOutputsAt(VectorLevel level, BusOutputGains& g, int32_t index, const OutputPairTarget& t, float* left,
                      float* right, int32_t frames)
{
    if (!runsVectorLevel(level))
        level = hostVectorLevel();
    switch (level) {
    case VectorLevel::Scalar:
        convertAt<VectorLevel::Scalar>(g, index, t, left, right, frames);
        break;
    case VectorLevel::Baseline:
        convertAt<VectorLevel::Baseline>(g, index, t, left, right, frames);
        break;
    case VectorLevel::Avx2:
        convertAt<VectorLevel::Avx2>(g, index, t, left, right, frames);
        break;
    }
}

void convertOutputs(BusOutputGains& g, int32_t index, const OutputPairTarget& t, float* left, float* right,
                    int32_t frames)
{
    static const VectorLevel level = hostVectorLevel();
    convertOutputsAt(level, g, index, t, left, right, frames);
}

} // namespace lumetra
