#include "engine/bsio/BsioSampleConverters.h"
#include "engine/mixing/FloatVector.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__)
#include "engine/driver/RoundingAvx2.h"

#include <immintrin.h>
#endif
// Each converter is built three times: one sample at a time (its definition), for the
// baseline processor, and for one with AVX2; the set of the processor's widest level is
// chosen once, on first use.
#if defined(__x86_64__)
#define LUMETRA_AVX2_VERSIONS 1
#endif

namespace lumetra {

// Speed: every conversion works through a small chunk on the stack. Reading a whole chunk
// before writing it keeps the in-place buffer safe (narrowing runs from the start of the
// block, widening from its end) and leaves the compiler plain loops over separate arrays,
// which it turns into vector code: clamps are selects (max and min), 24-bit words are
// read and written as whole 32-bit words, and byte swaps become shuffles.

namespace {

template <typename T> inline T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> inline void store(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

inline uint8_t* bytes(void* buffer) { return static_cast<uint8_t*>(buffer); }

constexpr int32_t kChunk = 64;
// Vectors of the 24-bit packing: the compiler picks the best shuffle each processor has.
using fv::Bytes16;
typedef int32_t Lanes4 __attribute__((vector_size(16)));
constexpr bool kLittle = std::endian::native == std::endian::little;

// Clamps into [lo, hi] with not-a-number giving lo (the max, then the min, as SSE does).
inline double clamp(double v, double lo, double hi)
{
    const double a = v > lo ? v : lo;
    return a < hi ? a : hi;
}

// Samples in memory <-> int32 or float values of one chunk.
struct Int16Words {
    static constexpr int32_t kBytes = 2;
    [[gnu::always_inline]] static void read(const uint8_t* p, int32_t* v, int32_t n)
    {
        int16_t w[kChunk];
        std::memcpy(w, p, size_t(n) * 2);
        for (int32_t k = 0; k < n; ++k)
            v[k] = w[k];
    }
    [[gnu::always_inline]] static void write(uint8_t* p, const int32_t* v, int32_t n)
    {
        int16_t w[kChunk];
        for (int32_t k = 0; k < n; ++k)
            w[k] = int16_t(v[k]);
        std::memcpy(p, w, size_t(n) * 2);
    }
};
struct Int32Words {
    static constexpr int32_t kBytes = 4;
    [[gnu::always_inline]] static void read(const uint8_t* p, int32_t* v, int32_t n) { std::memcpy(v, p, size_t(n) * 4); }
    [[gnu::always_inline]] static void write(uint8_t* p, const int32_t* v, int32_t n) { std::memcpy(p, v, size_t(n) * 4); }
};
// Packed 24-bit: four samples are three 32-bit words.
struct Int24Words {
    static constexpr int32_t kBytes = 3;
    [[gnu::always_inline]] static void read(const uint8_t* p, int32_t* v, int32_t n)
    {
        int32_t k = 0;
        if constexpr (kLittle) {
            // Each sample's three bytes go to the top of its lane (one shuffle); the
            // arithmetic shift then drops the filler byte and extends the sign.
            // Whole 16-byte loads, but the last group's, which may end the buffer.
            const int32_t groups = n / 4;
            auto spread = [&](int32_t g, Bytes16 b) __attribute__((always_inline)) {
                const Lanes4 lanes = Lanes4(fv::shuffleBytes<0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11>(b)) >> 8;
                std::memcpy(v + 4 * g, &lanes, 16);
            };
            for (int32_t g = 0; g + 1 < groups; ++g) {
                Bytes16 b;
                std::memcpy(&b, p + 12 * g, 16);
                spread(g, b);
            }
            if (groups > 0) {
                Bytes16 b{};
                std::memcpy(&b, p + 12 * (groups - 1), 12);
                spread(groups - 1, b);
            }
            k = groups * 4;
        }
        for (; k < n; ++k)
            v[k] = loadInt24(p + 3 * k);
    }
    [[gnu::always_inline]] static void write(uint8_t* p, const int32_t* v, int32_t n)
    {
        int32_t k = 0;
        if constexpr (kLittle) {
            // The low three bytes of each lane, packed by one shuffle.
            const int32_t groups = n / 4;
            for (int32_t g = 0; g < groups; ++g) {
                Bytes16 b;
                std::memcpy(&b, v + 4 * g, 16);
                const Bytes16 packed = fv::shuffleBytes<0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15>(b);
                std::memcpy(p + 12 * g, &packed, 12);
            }
            k = groups * 4;
        }
        for (; k < n; ++k)
            storeInt24(p + 3 * k, v[k]);
    }
};
struct FloatWords {
    static constexpr int32_t kBytes = 4;
    [[gnu::always_inline]] static void read(const uint8_t* p, float* v, int32_t n) { std::memcpy(v, p, size_t(n) * 4); }
    [[gnu::always_inline]] static void write(uint8_t* p, const float* v, int32_t n) { std::memcpy(p, v, size_t(n) * 4); }
};

template <class W> struct ValueOf {
    using type = int32_t;
};
template <> struct ValueOf<FloatWords> {
    using type = float;
};

// Runs `convert` over the block chunk by chunk, in place: from the start when the samples
// get narrower, from the end when they get wider.
template <class In, class Out, class Convert>
[[gnu::always_inline]] inline void convertBlock(void* buffer, int32_t count, Convert convert)
{
    using InValue = typename ValueOf<In>::type;
    using OutValue = typename ValueOf<Out>::type;
    uint8_t* p = bytes(buffer);
    InValue in[kChunk];
    OutValue out[kChunk];
    // Whole chunks go with a constant length, so that the copies inline.
    auto chunk = [&](int32_t i, int32_t n) __attribute__((always_inline)) {
        In::read(p + size_t(i) * In::kBytes, in, n);
        if constexpr (std::is_invocable_v<Convert, const InValue*, OutValue*, int32_t>) {
            convert(in, out, n);
        } else {
            for (int32_t k = 0; k < n; ++k)
                out[k] = convert(in[k]);
        }
        Out::write(p + size_t(i) * Out::kBytes, out, n);
    };
    if constexpr (Out::kBytes <= In::kBytes) {
        int32_t i = 0;
        for (; i + kChunk <= count; i += kChunk)
            chunk(i, kChunk);
        if (i < count)
            chunk(i, count - i);
    } else {
        int32_t i = count;
        for (; i >= kChunk; i -= kChunk)
            chunk(i - kChunk, kChunk);
        if (i > 0)
            chunk(0, i);
    }
}

// x * scale rounded half away from zero into [lo, hi]; not-a-number gives lo. The product
// and the added half are exact in double, so the truncation rounds exactly.
inline double roundedAway(double v) { return v + std::copysign(0.5, v); }
inline int32_t scaleToInt(float x, double scale, double lo, double hi)
{
    return int32_t(clamp(roundedAway(double(x) * scale), lo, hi));
}

#if defined(__SSE2__)
// roundedAway in two lanes: the half takes the value's sign (not-a-number stays one).
inline __m128d roundedAwayLanes(__m128d v)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    return _mm_add_pd(v, _mm_or_pd(_mm_set1_pd(0.5), _mm_and_pd(v, sign)));
}
#endif

// The float conversions of one chunk, written out for each processor kind: the compiler's
// own vector code for the clamps and the mixed widths is slow. The lanes do what the
// scalar tails do, operation for operation (max, min, truncation; exact int-to-double).
void floatsToInts(const float* in, int32_t* out, int32_t n, double scale,
                                                     double lo, double hi)
{
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128d s = _mm_set1_pd(scale), l = _mm_set1_pd(lo), h = _mm_set1_pd(hi);
    for (; k + 4 <= n; k += 4) {
        const __m128 x = _mm_loadu_ps(in + k);
        const __m128d a = _mm_min_pd(_mm_max_pd(roundedAwayLanes(_mm_mul_pd(_mm_cvtps_pd(x), s)), l), h);
        const __m128d b =
            _mm_min_pd(_mm_max_pd(roundedAwayLanes(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), s)), l), h);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b)));
    }
#endif
    // The tail by copies: `in` and `out` may be one buffer.
    for (; k < n; ++k) {
        float x;
        std::memcpy(&x, in + k, 4);
        const int32_t v = scaleToInt(x, scale, lo, hi);
        std::memcpy(out + k, &v, 4);
    }
}


void intsToFloats(const int32_t* in, float* out, int32_t n, double scale)
{
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128d s = _mm_set1_pd(scale);
    for (; k + 4 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        const __m128 a = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), s));
        const __m128 b = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)), s));
        _mm_storeu_ps(out + k, _mm_movelh_ps(a, b));
    }
#endif
    for (; k < n; ++k) {
        int32_t v;
        std::memcpy(&v, in + k, 4);
        const float x = float(double(v) * scale);
        std::memcpy(out + k, &x, 4);
    }
}


// 16-bit samples to floats in one pass, in place: eight samples a step from the end of the
// block (each step reads its samples before writing them, and writes only above what is
// still unread), then the rest one by one, downwards. The scale is a power of two, so the
// single-precision product is float(double(v) * kInt16ToFloatScale) exactly.
void int16sToFloatsInPlace(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    int32_t i = count;
#if defined(__SSE2__)
    if constexpr (kLittle) {
        const __m128 d = _mm_set1_ps(float(kInt16ToFloatScale));
        for (; i >= 8; i -= 8) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * size_t(i - 8)));
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(w, w), 16);
            _mm_storeu_ps(reinterpret_cast<float*>(p + 4 * size_t(i - 8)), _mm_mul_ps(_mm_cvtepi32_ps(lo), d));
            _mm_storeu_ps(reinterpret_cast<float*>(p + 4 * size_t(i - 4)), _mm_mul_ps(_mm_cvtepi32_ps(hi), d));
        }
    }
#endif
    for (; i > 0; --i) {
        const float x = float(load<int16_t>(p + 2 * size_t(i - 1))) * float(kInt16ToFloatScale);
        store(p + 4 * size_t(i - 1), x);
    }
}

// 32-bit to 16-bit words in one pass, forwards: eight samples a step, each word (byte-
// reversed first when foreign) shifted left by `shift`, then its top half (which the
// saturating pack keeps exactly), stored below what is still unread.
template <bool kForeign> [[gnu::always_inline]] inline void int32sToInt16sInPlace(void* buffer, uint32_t shift, int32_t count)
{
    uint8_t* p = bytes(buffer);
    int32_t i = 0;
#if defined(__SSE2__)
    if constexpr (kLittle) {
        const __m128i by = _mm_cvtsi32_si128(int32_t(shift));
        auto word = [&](const uint8_t* q) __attribute__((always_inline)) {
            __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            if constexpr (kForeign)
                w = __m128i(fv::shuffleBytes<3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12>(Bytes16(w)));
            return _mm_srai_epi32(_mm_sll_epi32(w, by), 16);
        };
        for (; i + 8 <= count; i += 8) {
            const __m128i a = word(p + 4 * size_t(i)), b = word(p + 4 * size_t(i) + 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * size_t(i)), _mm_packs_epi32(a, b));
        }
    }
#endif
    for (; i < count; ++i) {
        uint32_t w = load<uint32_t>(p + 4 * size_t(i));
        if constexpr (kForeign)
            w = __builtin_bswap32(w);
        store(p + 2 * size_t(i), int16_t(int32_t(w << shift) >> 16));
    }
}

// 16-bit to 32-bit words in one pass, from the end as int16sToFloatsInPlace.
void int16sToInt32sInPlace(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    int32_t i = count;
#if defined(__SSE2__)
    if constexpr (kLittle) {
        const __m128i zero = _mm_setzero_si128();
        for (; i >= 8; i -= 8) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * size_t(i - 8)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * size_t(i - 8)), _mm_unpacklo_epi16(zero, w));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * size_t(i - 4)), _mm_unpackhi_epi16(zero, w));
        }
    }
#endif
    for (; i > 0; --i)
        store(p + 4 * size_t(i - 1), int32_t(uint32_t(uint16_t(load<int16_t>(p + 2 * size_t(i - 1)))) << 16));
}

// floatToInt16 in one pass, forwards, with floatsToInts' lanes (the clamped values fit
// 16 bits, so the saturating pack keeps them exactly).
void floatsToInt16sInPlace(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    int32_t i = 0;
#if defined(__SSE2__)
    if constexpr (kLittle) {
        const __m128d s = _mm_set1_pd(kFloatToInt16Scale), l = _mm_set1_pd(-32768.0), h = _mm_set1_pd(32767.0);
        auto lanes = [&](__m128 x) __attribute__((always_inline)) {
            const __m128d a = _mm_min_pd(_mm_max_pd(roundedAwayLanes(_mm_mul_pd(_mm_cvtps_pd(x), s)), l), h);
            const __m128d b =
                _mm_min_pd(_mm_max_pd(roundedAwayLanes(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), s)), l), h);
            return _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b));
        };
        for (; i + 8 <= count; i += 8) {
            const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(p + 4 * size_t(i)));
            const __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(p + 4 * size_t(i) + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * size_t(i)), _mm_packs_epi32(lanes(x), lanes(y)));
        }
    }
#endif
    for (; i < count; ++i)
        store(p + 2 * size_t(i), int16_t(scaleToInt(load<float>(p + 4 * size_t(i)), kFloatToInt16Scale, -32768.0, 32767.0)));
}

template <bool kForeign> [[gnu::always_inline]] inline void alignWords(void* buffer, uint32_t s, int32_t bytesPerSample, int32_t count)
{
    auto word = [s](int32_t w) {
        uint32_t u = uint32_t(w);
        if constexpr (kForeign)
            u = __builtin_bswap32(u);
        return int32_t(u << s);
    };
    switch (bytesPerSample) {
    case 2:
        int32sToInt16sInPlace<kForeign>(buffer, s, count);
        break;
    case 3:
        convertBlock<Int32Words, Int24Words>(buffer, count, [&](int32_t w) { return word(w) >> 8; });
        break;
    default:
        convertBlock<Int32Words, Int32Words>(buffer, count, word);
        break;
    }
}

// The baseline set: SSE2 lanes where written out, else chunks the compiler vectorises.
namespace baseline {

void alignContainer(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign,
                                      int32_t count)
{
    const uint32_t s = uint32_t(shift) & 31;
    if (foreign)
        alignWords<true>(buffer, s, bytesPerSample, count);
    else
        alignWords<false>(buffer, s, bytesPerSample, count);
}

void swapSampleBytes(void* buffer, int32_t bytesPerSample, int32_t count)
{
    uint8_t* p = bytes(buffer);
    switch (bytesPerSample) {
    case 2: {
        uint16_t w[kChunk];
        for (int32_t i = 0; i < count; i += kChunk) {
            const int32_t n = count - i < kChunk ? count - i : kChunk;
            std::memcpy(w, p + 2 * size_t(i), size_t(n) * 2);
            for (int32_t k = 0; k < n; ++k)
                w[k] = __builtin_bswap16(w[k]);
            std::memcpy(p + 2 * size_t(i), w, size_t(n) * 2);
        }
        break;
    }
    case 3: {
        // Four samples a step by one shuffle of a 16-byte load, storing back only their
        // 12 bytes (a store over the next load's bytes would stall it). The last steps,
        // whose load could run past the buffer, move only the outer bytes.
        int32_t i = 0;
        for (; i + 6 <= count; i += 4) {
            Bytes16 b;
            std::memcpy(&b, p + 3 * size_t(i), 16);
            b = fv::shuffleBytes<2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15>(b);
            std::memcpy(p + 3 * size_t(i), &b, 12);
        }
        for (; i < count; ++i) {
            uint8_t* q = p + 3 * i;
            const uint8_t t = q[0];
            q[0] = q[2];
            q[2] = t;
        }
        break;
    }
    case 4: {
        // Word by word in place: the compiler makes this one shuffle per vector.
        for (int32_t i = 0; i < count; ++i)
            store(p + 4 * size_t(i), __builtin_bswap32(load<uint32_t>(p + 4 * size_t(i))));
        break;
    }
    default:
        break;
    }
}

void int32ToInt16(void* buffer, int32_t count)
{
    int32sToInt16sInPlace<false>(buffer, 0, count);
}

void int24ToInt16(void* buffer, int32_t count)
{
    convertBlock<Int24Words, Int16Words>(buffer, count, [](int32_t v) { return v >> 8; });
}

void int32ToInt24(void* buffer, int32_t count)
{
    convertBlock<Int32Words, Int24Words>(buffer, count, [](int32_t v) { return v >> 8; });
}

void int16ToInt24(void* buffer, int32_t count)
{
    convertBlock<Int16Words, Int24Words>(buffer, count, [](int32_t v) { return int32_t(uint32_t(v) << 8); });
}

void int24ToInt32(void* buffer, int32_t count)
{
    convertBlock<Int24Words, Int32Words>(buffer, count, [](int32_t v) { return int32_t(uint32_t(v) << 8); });
}

void int16ToInt32(void* buffer, int32_t count)
{
    int16sToInt32sInPlace(buffer, count);
}

// Beyond full scale the 16- and 24-bit results saturate instead of keeping only the low
// bits of the 32-bit product (which would wrap a loud input to the opposite sign).
void floatToInt16(void* buffer, int32_t count)
{
    floatsToInt16sInPlace(buffer, count);
}

void floatToInt24(void* buffer, int32_t count)
{
    convertBlock<FloatWords, Int24Words>(buffer, count, [](const float* in, int32_t* out, int32_t n) {
        floatsToInts(in, out, n, kFloatToInt24Scale, -8388608.0, 8388607.0);
    });
}

void floatToInt32(void* buffer, int32_t count)
{
    // Same width: each vector is read before it is written, so no chunk is needed.
    floatsToInts(static_cast<const float*>(buffer), static_cast<int32_t*>(buffer), count, kFloatToInt32Scale,
                 -2147483648.0, 2147483647.0);
}

void int16ToFloat(void* buffer, int32_t count)
{
    int16sToFloatsInPlace(buffer, count);
}

void int24ToFloat(void* buffer, int32_t count)
{
    convertBlock<Int24Words, FloatWords>(buffer, count, [](const int32_t* in, float* out, int32_t n) {
        intsToFloats(in, out, n, kInt24ToFloatScale);
    });
}

void int32ToFloat(void* buffer, int32_t count)
{
    intsToFloats(static_cast<const int32_t*>(buffer), static_cast<float*>(buffer), count, kInt32ToFloatScale);
}

} // namespace baseline

// The definitions, one sample at a time: the scalar set, and the tails of the AVX2 set.
// Narrowing runs from the start of the block, widening from its end; each sample is read
// whole before it is written.
template <int kIn, int kOut, class One> inline void perSample(uint8_t* p, int32_t from, int32_t to, One one)
{
    if constexpr (kOut <= kIn) {
        for (int32_t k = from; k < to; ++k)
            one(p + size_t(k) * kIn, p + size_t(k) * kOut);
    } else {
        for (int32_t k = to; k-- > from;)
            one(p + size_t(k) * kIn, p + size_t(k) * kOut);
    }
}

namespace def {
inline void floatToInt16(const uint8_t* in, uint8_t* out)
{
    store(out, int16_t(scaleToInt(load<float>(in), kFloatToInt16Scale, -32768.0, 32767.0)));
}
inline void floatToInt24(const uint8_t* in, uint8_t* out)
{
    storeInt24(out, scaleToInt(load<float>(in), kFloatToInt24Scale, -8388608.0, 8388607.0));
}
inline void floatToInt32(const uint8_t* in, uint8_t* out)
{
    store(out, scaleToInt(load<float>(in), kFloatToInt32Scale, -2147483648.0, 2147483647.0));
}
inline void int16ToFloat(const uint8_t* in, uint8_t* out) { store(out, float(double(load<int16_t>(in)) * kInt16ToFloatScale)); }
inline void int24ToFloat(const uint8_t* in, uint8_t* out) { store(out, float(double(loadInt24(in)) * kInt24ToFloatScale)); }
inline void int32ToFloat(const uint8_t* in, uint8_t* out) { store(out, float(double(load<int32_t>(in)) * kInt32ToFloatScale)); }
inline void int32ToInt16(const uint8_t* in, uint8_t* out) { store(out, int16_t(load<int32_t>(in) >> 16)); }
inline void int24ToInt16(const uint8_t* in, uint8_t* out) { store(out, int16_t(loadInt24(in) >> 8)); }
inline void int32ToInt24(const uint8_t* in, uint8_t* out) { storeInt24(out, load<int32_t>(in) >> 8); }
inline void int16ToInt24(const uint8_t* in, uint8_t* out) { storeInt24(out, int32_t(uint32_t(load<int16_t>(in)) << 8)); }
inline void int24ToInt32(const uint8_t* in, uint8_t* out) { store(out, int32_t(uint32_t(loadInt24(in)) << 8)); }
inline void int16ToInt32(const uint8_t* in, uint8_t* out) { store(out, int32_t(uint32_t(load<int16_t>(in)) << 16)); }
inline void swap3(const uint8_t* in, uint8_t* out)
{
    const uint8_t a = in[0], b = in[1], c = in[2];
    out[0] = c;
    out[1] = b;
    out[2] = a;
}
// The container (byte-reversed first when foreign) shifted left by s; its top bytes.
template <int kBytes> inline void align(const uint8_t* in, uint8_t* out, uint32_t s, bool foreign)
{
    uint32_t w = load<uint32_t>(in);
    if (foreign)
        w = __builtin_bswap32(w);
    const int32_t u = int32_t(w << s);
    if constexpr (kBytes == 2)
        store(out, int16_t(u >> 16));
    else if constexpr (kBytes == 3)
        storeInt24(out, u >> 8);
    else
        store(out, u);
}
} // namespace def


namespace scalar {
void alignFrom(uint8_t* p, int32_t from, int32_t to, uint32_t s, int32_t bytesPerSample, bool foreign)
{
    switch (bytesPerSample) {
    case 2: perSample<4, 2>(p, from, to, [=](const uint8_t* i, uint8_t* o) { def::align<2>(i, o, s, foreign); }); break;
    case 3: perSample<4, 3>(p, from, to, [=](const uint8_t* i, uint8_t* o) { def::align<3>(i, o, s, foreign); }); break;
    default: perSample<4, 4>(p, from, to, [=](const uint8_t* i, uint8_t* o) { def::align<4>(i, o, s, foreign); }); break;
    }
}
void swapFrom(uint8_t* p, int32_t from, int32_t to, int32_t bytesPerSample)
{
    switch (bytesPerSample) {
    case 2:
        perSample<2, 2>(p, from, to, [](const uint8_t* i, uint8_t* o) { store(o, __builtin_bswap16(load<uint16_t>(i))); });
        break;
    case 3: perSample<3, 3>(p, from, to, def::swap3); break;
    case 4:
        perSample<4, 4>(p, from, to, [](const uint8_t* i, uint8_t* o) { store(o, __builtin_bswap32(load<uint32_t>(i))); });
        break;
    default: break;
    }
}
void alignContainer(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign, int32_t count)
{
    alignFrom(bytes(buffer), 0, count, uint32_t(shift) & 31, bytesPerSample, foreign);
}
void swapSampleBytes(void* buffer, int32_t bytesPerSample, int32_t count) { swapFrom(bytes(buffer), 0, count, bytesPerSample); }
#define LUMETRA_SCALAR(in, out, name)                                                                              \
    void name(void* buffer, int32_t count)                                                                         \
    {                                                                                                              \
        perSample<in, out>(bytes(buffer), 0, count, def::name);                                                     \
    }
LUMETRA_SCALAR(4, 2, int32ToInt16)
LUMETRA_SCALAR(3, 2, int24ToInt16)
LUMETRA_SCALAR(4, 3, int32ToInt24)
LUMETRA_SCALAR(2, 3, int16ToInt24)
LUMETRA_SCALAR(3, 4, int24ToInt32)
LUMETRA_SCALAR(2, 4, int16ToInt32)
LUMETRA_SCALAR(4, 2, floatToInt16)
LUMETRA_SCALAR(4, 3, floatToInt24)
LUMETRA_SCALAR(4, 4, floatToInt32)
LUMETRA_SCALAR(2, 4, int16ToFloat)
LUMETRA_SCALAR(3, 4, int24ToFloat)
LUMETRA_SCALAR(4, 4, int32ToFloat)
#undef LUMETRA_SCALAR
} // namespace scalar

#if LUMETRA_AVX2_VERSIONS
// Eight samples a step, in 256-bit lanes or two 128-bit halves; the samples that do not
// fill a step go through the definitions. Each step reads its samples before it writes,
// and writes only bytes whose samples it or an earlier step has read. Loads of packed
// 24-bit samples read 28 bytes for 24; blocks that end within reach of them leave their
// last steps to the definitions.
// Clang takes the target as an attribute of every function in the stretch, lambdas too.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// The same byte shuffle in both halves.
#define LUMETRA_BYTES2(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

// Eight packed 24-bit samples, each in the top three bytes of a lane (low byte 0).
inline __m256i load24(const uint8_t* q)
{
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(load16(q)), load16(q + 12), 1);
    return _mm256_shuffle_epi8(v, LUMETRA_BYTES2(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11));
}
// Three bytes of each lane, chosen by `pick` (12 indices per half, then -1), stored packed.
inline void store24(uint8_t* q, __m256i v, __m256i pick)
{
    const __m256i b = rounding::gathered24(v, pick);
    store16(q, _mm256_castsi256_si128(b));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm256_extracti128_si256(b, 1));
}
// Bytes 1-3 of each lane (the top three, in host order).
inline __m256i top3() { return LUMETRA_BYTES2(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1); }
inline __m256i low3() { return rounding::lowThreeBytes(); }
// Bytes 2-3 of each lane, stored packed: 16 bytes.
inline void storeTop16(uint8_t* q, __m256i v)
{
    const __m256i b = _mm256_shuffle_epi8(v, LUMETRA_BYTES2(2, 3, 6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1));
    store16(q, _mm256_castsi256_si128(_mm256_permute4x64_epi64(b, 0x08)));
}
inline __m256i swap32(__m256i v)
{
    return _mm256_shuffle_epi8(v, LUMETRA_BYTES2(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}

// The float writers in single precision, eight samples a step. The scales are powers of
// two, so x * scale is exact in float as in double (or infinite where the double product is
// beyond every limit anyway). The clamp comes before the rounding, which gives the same
// result: a value within half a step beyond a limit rounds onto it or past it and is
// clamped back either way. max(v, lo) gives lo for not-a-number, as the definition's clamp
// does. Rounding half away from zero adds the float just below a half, with the value's
// sign, and truncates: in round-to-nearest the sum reaches the next integer exactly when
// the part cut off is at least a half (a sum that ties rounds to the even, upper, one).
// Each of the three writers gave the definition's result for every one of the 2^32 float
// values when this was written; the tests check the edges and random samples.
inline __m256 roundedAway8(__m256 c)
{
    const __m256 half = _mm256_or_ps(_mm256_set1_ps(0x1.fffffep-2f), _mm256_and_ps(c, _mm256_set1_ps(-0.0f)));
    return _mm256_add_ps(c, half);
}
// scaleToInt of eight floats for 16 and 24 bits, whose limits floats hold exactly.
inline __m256i scaleToInt8(const uint8_t* p, float scale, float lo, float hi)
{
    const __m256 v = _mm256_mul_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(p)), _mm256_set1_ps(scale));
    return _mm256_cvttps_epi32(roundedAway8(_mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(lo)), _mm256_set1_ps(hi))));
}
// For 32 bits the limits are the conversion's own: every magnitude from 2^31 up (and a
// not-a-number) converts to INT32_MIN (0x80000000), which the sign keeps, the low limit;
// the lanes from 2^31 up flip it to INT32_MAX. Below 2^31 the floats lie 128 apart, so the
// added half never carries a magnitude up to 2^31.
inline __m256i scaleToInt32x8(const uint8_t* p)
{
    const __m256 v =
        _mm256_mul_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(p)), _mm256_set1_ps(float(kFloatToInt32Scale)));
    const __m256 over = _mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ);
    const __m256i r = _mm256_cvttps_epi32(_mm256_add_ps(rounding::magnitudeOf(v), _mm256_set1_ps(0x1.fffffep-2f)));
    return _mm256_xor_si256(_mm256_sign_epi32(r, _mm256_castps_si256(v)), _mm256_castps_si256(over));
}

// A narrowing pass: steps of kStep samples (eight unless said) from the start while the
// step's reads stay within the block's input, the rest by `tail`.
template <int kIn, int kOut, int kStep = 8, class Step, class Tail>
[[gnu::always_inline]] inline void forwards(void* buffer, int32_t count, int32_t readAhead, Step step, Tail tail)
{
    uint8_t* p = bytes(buffer);
    int32_t i = 0;
    // A step reads kIn * kStep + readAhead bytes from sample i on.
    for (; (i + kStep) * kIn + readAhead <= count * kIn; i += kStep)
        step(p + size_t(i) * kIn, p + size_t(i) * kOut);
    tail(p, i, count);
}
// A widening pass: steps of eight from the end, the first samples by `tail`. The block's
// buffer holds count * kOut bytes, so a step's read ahead stays inside it.
template <int kIn, int kOut, class Step, class Tail>
[[gnu::always_inline]] inline void backwards(void* buffer, int32_t count, Step step, Tail tail)
{
    uint8_t* p = bytes(buffer);
    int32_t i = count;
    for (; i >= 8; i -= 8)
        step(p + size_t(i - 8) * kIn, p + size_t(i - 8) * kOut);
    tail(p, 0, i);
}
#define LUMETRA_TAIL(in, out, name) [](uint8_t* p, int32_t from, int32_t to) { perSample<in, out>(p, from, to, def::name); }

template <bool kForeign, int kBytes>
void alignPass(void* buffer, uint32_t s, int32_t count)
{
    const __m128i by = _mm_cvtsi32_si128(int32_t(s));
    auto word = [by](const uint8_t* in) __attribute__((always_inline)) {
        __m256i w = load32(in);
        if constexpr (kForeign)
            w = swap32(w);
        return _mm256_sll_epi32(w, by);
    };
    auto tail = [s](uint8_t* p, int32_t from, int32_t to) {
        perSample<4, kBytes>(p, from, to, [s](const uint8_t* i, uint8_t* o) { def::align<kBytes>(i, o, s, kForeign); });
    };
    if constexpr (kBytes == 2)
        forwards<4, 2>(buffer, count, 0, [&](const uint8_t* in, uint8_t* out) { storeTop16(out, word(in)); }, tail);
    else if constexpr (kBytes == 3)
        forwards<4, 3>(buffer, count, 0, [&](const uint8_t* in, uint8_t* out) { store24(out, word(in), top3()); }, tail);
    else
        forwards<4, 4>(buffer, count, 0, [&](const uint8_t* in, uint8_t* out) { store32(out, word(in)); }, tail);
}

void alignContainer(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign, int32_t count)
{
    const uint32_t s = uint32_t(shift) & 31;
    switch (bytesPerSample * 2 + (foreign ? 1 : 0)) {
    case 4: alignPass<false, 2>(buffer, s, count); break;
    case 5: alignPass<true, 2>(buffer, s, count); break;
    case 6: alignPass<false, 3>(buffer, s, count); break;
    case 7: alignPass<true, 3>(buffer, s, count); break;
    default:
        if (foreign)
            alignPass<true, 4>(buffer, s, count);
        else
            alignPass<false, 4>(buffer, s, count);
        break;
    }
}

void swapSampleBytes(void* buffer, int32_t bytesPerSample, int32_t count)
{
    auto tail = [bytesPerSample](uint8_t* p, int32_t from, int32_t to) { scalar::swapFrom(p, from, to, bytesPerSample); };
    switch (bytesPerSample) {
    case 2:
        forwards<2, 2>(buffer, count, 0, [](const uint8_t* in, uint8_t* out) {
            store16(out, _mm_shuffle_epi8(load16(in), _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)));
        }, tail);
        break;
    case 3:
        // Eight samples are read before any is written, and the 24 bytes go back in two
        // stores that no later load overlaps.
        forwards<3, 3>(buffer, count, 4, [](const uint8_t* in, uint8_t* out) {
            const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(load16(in)), load16(in + 12), 1);
            store24(out, v, LUMETRA_BYTES2(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1));
        }, tail);
        break;
    case 4:
        forwards<4, 4>(buffer, count, 0, [](const uint8_t* in, uint8_t* out) { store32(out, swap32(load32(in))); }, tail);
        break;
    default:
        break;
    }
}

void int32ToInt16(void* buffer, int32_t count)
{
    forwards<4, 2>(buffer, count, 0, [](const uint8_t* in, uint8_t* out) { storeTop16(out, load32(in)); },
                   LUMETRA_TAIL(4, 2, int32ToInt16));
}

void int24ToInt16(void* buffer, int32_t count)
{
    forwards<3, 2>(buffer, count, 4, [](const uint8_t* in, uint8_t* out) { storeTop16(out, load24(in)); },
                   LUMETRA_TAIL(3, 2, int24ToInt16));
}

void int32ToInt24(void* buffer, int32_t count)
{
    forwards<4, 3>(buffer, count, 0, [](const uint8_t* in, uint8_t* out) { store24(out, load32(in), top3()); },
                   LUMETRA_TAIL(4, 3, int32ToInt24));
}

void int16ToInt24(void* buffer, int32_t count)
{
    backwards<2, 3>(buffer, count, [](const uint8_t* in, uint8_t* out) {
        const __m256i w = _mm256_cvtepi16_epi32(load16(in));
        store24(out, w, LUMETRA_BYTES2(-1, 0, 1, -1, 4, 5, -1, 8, 9, -1, 12, 13, -1, -1, -1, -1));
    }, LUMETRA_TAIL(2, 3, int16ToInt24));
}

void int24ToInt32(void* buffer, int32_t count)
{
    backwards<3, 4>(buffer, count, [](const uint8_t* in, uint8_t* out) { store32(out, load24(in)); },
                    LUMETRA_TAIL(3, 4, int24ToInt32));
}

void int16ToInt32(void* buffer, int32_t count)
{
    backwards<2, 4>(buffer, count, [](const uint8_t* in, uint8_t* out) {
        store32(out, _mm256_slli_epi32(_mm256_cvtepi16_epi32(load16(in)), 16));
    }, LUMETRA_TAIL(2, 4, int16ToInt32));
}

// The rounding of eight 16-bit samples on their magnitudes, which clamps once: |x| up to
// 32768 rounds into 0..32768, the sign comes back in the integers, and the saturating pack
// takes +32768 to 32767. A not-a-number comes out of the rounding as 0x80000000 and packs
// to -32768: the definition's clamp gives the low limit too. Seven operations for eight
// samples, where the clamp on both sides and the signed half took nine.
inline __m256i magnitudeToInt16x8(const uint8_t* p)
{
    const __m256 v = _mm256_mul_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(p)), _mm256_set1_ps(32768.0f));
    return rounding::roundedWithSign(rounding::magnitudeOf(v), _mm256_set1_ps(32768.0f), v);
}

void floatToInt16(void* buffer, int32_t count)
{
    // Sixteen samples a step: one pack of two vectors and one 32-byte store.
    forwards<4, 2, 16>(buffer, count, 0, [](const uint8_t* in, uint8_t* out) {
        store32(out, rounding::packed16(magnitudeToInt16x8(in), magnitudeToInt16x8(in + 32)));
    }, LUMETRA_TAIL(4, 2, floatToInt16));
}

inline __m256i scaleToInt24x8(const uint8_t* p)
{
    return scaleToInt8(p, float(kFloatToInt24Scale), -8388608.0f, 8388607.0f);
}

void floatToInt24(void* buffer, int32_t count)
{
    // Sixteen samples a step while eight more follow: each half of a vector's words as 12
    // bytes in a 16-byte store, the high half's over the low one's last 4 and the next
    // vector's over the last 4 of that (one shuffle fewer than gathering the 24 bytes into
    // one store). Those bytes lie before the next step's input, and the samples that follow
    // write over them. Then eight a step with exact stores, and the tail.
    uint8_t* p = bytes(buffer);
    int32_t i = 0;
    const auto put = [](uint8_t* out, __m256i v) {
        const __m256i b = _mm256_shuffle_epi8(v, low3());
        store16(out, _mm256_castsi256_si128(b));
        store16(out + 12, _mm256_extracti128_si256(b, 1));
    };
    for (; i + 24 <= count; i += 16) {
        const uint8_t* in = p + size_t(i) * 4;
        uint8_t* out = p + size_t(i) * 3;
        const __m256i a = scaleToInt24x8(in);
        const __m256i b = scaleToInt24x8(in + 32);
        put(out, a);
        put(out + 24, b);
    }
    for (; (i + 8) <= count; i += 8)
        store24(p + size_t(i) * 3, scaleToInt24x8(p + size_t(i) * 4), low3());
    perSample<4, 3>(p, i, count, def::floatToInt24);
}

void floatToInt32(void* buffer, int32_t count)
{
    forwards<4, 4>(buffer, count, 0, [](const uint8_t* in, uint8_t* out) { store32(out, scaleToInt32x8(in)); },
                   LUMETRA_TAIL(4, 4, floatToInt32));
}

// The scale is a power of two: the single-precision product is the definition's
// float(double(v) * kInt16ToFloatScale) exactly.
void int16ToFloat(void* buffer, int32_t count)
{
    const __m256 d = _mm256_set1_ps(float(kInt16ToFloatScale));
    backwards<2, 4>(buffer, count, [&](const uint8_t* in, uint8_t* out) {
        const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(load16(in))), d);
        store32(out, _mm256_castps_si256(x));
    }, LUMETRA_TAIL(2, 4, int16ToFloat));
}

// As for 16 bits: the power-of-two scale makes the product exact.
void int24ToFloat(void* buffer, int32_t count)
{
    const __m256 s = _mm256_set1_ps(float(kInt24ToFloatScale));
    backwards<3, 4>(buffer, count, [&](const uint8_t* in, uint8_t* out) {
        const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(load24(in), 8)), s);
        store32(out, _mm256_castps_si256(x));
    }, LUMETRA_TAIL(3, 4, int24ToFloat));
}

// The definition rounds double(v) 2^-31, which is exact, to a float: the same as rounding v
// to a float and scaling that by 2^-31, since a power of two moves no rounding and no
// product lies below the normal floats. One conversion and one product for eight samples,
// where the doubles took six steps.
void int32ToFloat(void* buffer, int32_t count)
{
    const __m256 s = _mm256_set1_ps(float(kInt32ToFloatScale));
    forwards<4, 4>(buffer, count, 0, [&](const uint8_t* in, uint8_t* out) {
        store32(out, _mm256_castps_si256(_mm256_mul_ps(_mm256_cvtepi32_ps(load32(in)), s)));
    }, LUMETRA_TAIL(4, 4, int32ToFloat));
}

#undef LUMETRA_BYTES2
#undef LUMETRA_TAIL
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

#define LUMETRA_CONVERTER_SET(ns)                                                                                  \
    {                                                                                                              \
        ns::alignContainer, ns::swapSampleBytes, ns::int32ToInt16, ns::int24ToInt16, ns::int32ToInt24,             \
            ns::int16ToInt24, ns::int24ToInt32, ns::int16ToInt32, ns::floatToInt16, ns::floatToInt24,              \
            ns::floatToInt32, ns::int16ToFloat, ns::int24ToFloat, ns::int32ToFloat                                \
    }
constexpr SampleConverterSet kScalarSet = LUMETRA_CONVERTER_SET(scalar);
constexpr SampleConverterSet kBaselineSet = LUMETRA_CONVERTER_SET(baseline);
#if LUMETRA_AVX2_VERSIONS
constexpr SampleConverterSet kAvx2Set = LUMETRA_CONVERTER_SET(avx2);
#endif
#undef LUMETRA_CONVERTER_SET

const SampleConverterSet& hostConverters()
{
    static const SampleConverterSet& set = sampleConverters(hostVectorLevel());
    return set;
}
} // namespace

int32_t engineFormatBytes(int32_t format)
{
    switch (format) {
    case kEngineFormatInt32:
    case kEngineFormatFloat:
        return 4;
    case kEngineFormatInt24:
        return 3;
    case kEngineFormatInt16:
        return 2;
    default:
        return 0;
    }
}

const SampleConverterSet& sampleConverters(VectorLevel level)
{
    if (!runsVectorLevel(level))
        level = hostVectorLevel();
    switch (level) {
    case VectorLevel::Scalar:
        return kScalarSet;
#if LUMETRA_AVX2_VERSIONS
    case VectorLevel::Avx2:
        return kAvx2Set;
#endif
    default:
        return kBaselineSet;
    }
}

void alignContainer(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign, int32_t count)
{
    hostConverters().alignContainer(buffer, shift, bytesPerSample, foreign, count);
}
void swapSampleBytes(void* buffer, int32_t bytesPerSample, int32_t count)
{
    hostConverters().swapSampleBytes(buffer, bytesPerSample, count);
}
#define LUMETRA_HOST_CONVERTER(name)                                                                                   void name(void* buffer, int32_t count) { hostConverters().name(buffer, count); }
LUMETRA_HOST_CONVERTER(int32ToInt16)
LUMETRA_HOST_CONVERTER(int24ToInt16)
LUMETRA_HOST_CONVERTER(int32ToInt24)
LUMETRA_HOST_CONVERTER(int16ToInt24)
LUMETRA_HOST_CONVERTER(int24ToInt32)
LUMETRA_HOST_CONVERTER(int16ToInt32)
LUMETRA_HOST_CONVERTER(floatToInt16)
LUMETRA_HOST_CONVERTER(floatToInt24)
LUMETRA_HOST_CONVERTER(floatToInt32)
LUMETRA_HOST_CONVERTER(int16ToFloat)
LUMETRA_HOST_CONVERTER(int24ToFloat)
LUMETRA_HOST_CONVERTER(int32ToFloat)
#undef LUMETRA_HOST_CONVERTER

void floatToInt32Rounded(const float* source, int32_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const double x = source[i];
        int32_t v = 0;
        if (x > 0)
            v = saturateToInt32(kFloatToInt32Scale * x + 0.5);
        else if (x < 0)
            v = saturateToInt32(kFloatToInt32Scale * x - 0.5);
        destination[i] = v;
    }
}

void int32ToFloatCopy(const int32_t* source, float* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = float(double(source[i]) * kInt32ToFloatScale);
}

bool convertDriverBlock(void* buffer, int32_t containerBits, int32_t sampleBits, int32_t shift, bool foreign,
                        int32_t engineFormat, int32_t count)
{
    if (engineFormatBytes(engineFormat) == 0)
        return false;
    if (shift != 0)
        alignContainer(buffer, shift, sampleBits == 16 ? 2 : (sampleBits == 24 ? 3 : 4), foreign, count);
    else if (foreign)
        swapSampleBytes(buffer, containerBits / 8, count);

    switch (engineFormat) {
    case kEngineFormatInt16:
        switch (sampleBits) {
        case 16: return true;
        case 24: int24ToInt16(buffer, count); return true;
        case 32: int32ToInt16(buffer, count); return true;
        case 33: floatToInt16(buffer, count); return true;
        }
        break;
    case kEngineFormatInt24:
        switch (sampleBits) {
        case 16: int16ToInt24(buffer, count); return true;
        case 24: return true;
        case 32: int32ToInt24(buffer, count); return true;
        case 33: floatToInt24(buffer, count); return true;
        }
        break;
    case kEngineFormatInt32:
        switch (sampleBits) {
        case 16: int16ToInt32(buffer, count); return true;
        case 24: int24ToInt32(buffer, count); return true;
        case 32: return true;
        case 33: floatToInt32(buffer, count); return true;
        }
        break;
    case kEngineFormatFloat:
        switch (sampleBits) {
        case 16: int16ToFloat(buffer, count); return true;
        case 24: int24ToFloat(buffer, count); return true;
        case 32: int32ToFloat(buffer, count); return true;
        case 33: return true;
        }
        break;
    }
    return false;
}

} // namespace lumetra
