#include "engine/bsio/BsioSampleConverters.h"

#include <bit>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
// Each converter is built for the baseline processor and for one with AVX2; the loader
// picks one at start-up. ThreadSanitizer cannot run the loader's choosers (they run
// before it has started), so its builds keep the baseline only.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define LUMETRA_CONVERTER __attribute__((target_clones("avx2", "default")))
#define LUMETRA_BASELINE __attribute__((target("default")))
#define LUMETRA_AVX2_VERSIONS 1
#else
#define LUMETRA_CONVERTER
#define LUMETRA_BASELINE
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
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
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
                const Lanes4 lanes = Lanes4(__builtin_shuffle(b, Bytes16{0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11})) >> 8;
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
                const Bytes16 packed = __builtin_shuffle(b, Bytes16{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15});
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

// trunc(x * scale) into [lo, hi]; not-a-number gives lo.
inline int32_t scaleToInt(float x, double scale, double lo, double hi) { return int32_t(clamp(double(x) * scale, lo, hi)); }

// The float conversions of one chunk, written out for each processor kind: the compiler's
// own vector code for the clamps and the mixed widths is slow. The lanes do what the
// scalar tails do, operation for operation (max, min, truncation; exact int-to-double).
LUMETRA_BASELINE void floatsToInts(const float* in, int32_t* out, int32_t n, double scale,
                                                     double lo, double hi)
{
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128d s = _mm_set1_pd(scale), l = _mm_set1_pd(lo), h = _mm_set1_pd(hi);
    for (; k + 4 <= n; k += 4) {
        const __m128 x = _mm_loadu_ps(in + k);
        const __m128d a = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_cvtps_pd(x), s), l), h);
        const __m128d b = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), s), l), h);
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

#if LUMETRA_AVX2_VERSIONS
__attribute__((target("avx2"))) void floatsToInts(const float* in, int32_t* out, int32_t n, double scale,
                                                  double lo, double hi)
{
    const __m256d s = _mm256_set1_pd(scale), l = _mm256_set1_pd(lo), h = _mm256_set1_pd(hi);
    int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256d a = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(in + k)), s), l), h);
        const __m256d b =
            _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(in + k + 4)), s), l), h);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_cvttpd_epi32(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), _mm256_cvttpd_epi32(b));
    }
    // The tail by copies: `in` and `out` may be one buffer.
    for (; k < n; ++k) {
        float x;
        std::memcpy(&x, in + k, 4);
        const int32_t v = scaleToInt(x, scale, lo, hi);
        std::memcpy(out + k, &v, 4);
    }
}
#endif

LUMETRA_BASELINE void intsToFloats(const int32_t* in, float* out, int32_t n, double scale)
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

#if LUMETRA_AVX2_VERSIONS
__attribute__((target("avx2"))) void intsToFloats(const int32_t* in, float* out, int32_t n, double scale)
{
    const __m256d s = _mm256_set1_pd(scale);
    int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256d a = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k))), s);
        const __m256d b =
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 4))), s);
        _mm256_storeu_ps(out + k, _mm256_set_m128(_mm256_cvtpd_ps(b), _mm256_cvtpd_ps(a)));
    }
    for (; k < n; ++k) {
        int32_t v;
        std::memcpy(&v, in + k, 4);
        const float x = float(double(v) * scale);
        std::memcpy(out + k, &x, 4);
    }
}
#endif

// 16-bit samples to floats in one pass, in place: eight samples a step from the end of the
// block (each step reads its samples before writing them, and writes only above what is
// still unread), then the rest one by one, downwards. A single-precision division by 32767
// gives float(double(v) * kInt16ToFloatScale) for every one of the 65536 values (checked
// exhaustively by the tests), at a fraction of the double-precision cost.
LUMETRA_BASELINE void int16sToFloatsInPlace(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    int32_t i = count;
#if defined(__SSE2__)
    if constexpr (kLittle) {
        const __m128 d = _mm_set1_ps(32767.0f);
        for (; i >= 8; i -= 8) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * size_t(i - 8)));
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(w, w), 16);
            _mm_storeu_ps(reinterpret_cast<float*>(p + 4 * size_t(i - 8)), _mm_div_ps(_mm_cvtepi32_ps(lo), d));
            _mm_storeu_ps(reinterpret_cast<float*>(p + 4 * size_t(i - 4)), _mm_div_ps(_mm_cvtepi32_ps(hi), d));
        }
    }
#endif
    for (; i > 0; --i) {
        const float x = float(load<int16_t>(p + 2 * size_t(i - 1))) / 32767.0f;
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
                w = __m128i(__builtin_shuffle(Bytes16(w), Bytes16{3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12}));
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
LUMETRA_BASELINE void int16sToInt32sInPlace(void* buffer, int32_t count)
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
LUMETRA_BASELINE void floatsToInt16sInPlace(void* buffer, int32_t count)
{
    uint8_t* p = bytes(buffer);
    int32_t i = 0;
#if defined(__SSE2__)
    if constexpr (kLittle) {
        const __m128d s = _mm_set1_pd(kFloatToInt16Scale), l = _mm_set1_pd(-32768.0), h = _mm_set1_pd(32767.0);
        auto lanes = [&](__m128 x) __attribute__((always_inline)) {
            const __m128d a = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_cvtps_pd(x), s), l), h);
            const __m128d b = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), s), l), h);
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

namespace {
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
} // namespace

LUMETRA_CONVERTER void alignContainer(void* buffer, int32_t shift, int32_t bytesPerSample, bool foreign,
                                      int32_t count)
{
    const uint32_t s = uint32_t(shift) & 31;
    if (foreign)
        alignWords<true>(buffer, s, bytesPerSample, count);
    else
        alignWords<false>(buffer, s, bytesPerSample, count);
}

LUMETRA_CONVERTER void swapSampleBytes(void* buffer, int32_t bytesPerSample, int32_t count)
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
            b = __builtin_shuffle(b, Bytes16{2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15});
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

LUMETRA_CONVERTER void int32ToInt16(void* buffer, int32_t count)
{
    int32sToInt16sInPlace<false>(buffer, 0, count);
}

LUMETRA_CONVERTER void int24ToInt16(void* buffer, int32_t count)
{
    convertBlock<Int24Words, Int16Words>(buffer, count, [](int32_t v) { return v >> 8; });
}

LUMETRA_CONVERTER void int32ToInt24(void* buffer, int32_t count)
{
    convertBlock<Int32Words, Int24Words>(buffer, count, [](int32_t v) { return v >> 8; });
}

LUMETRA_CONVERTER void int16ToInt24(void* buffer, int32_t count)
{
    convertBlock<Int16Words, Int24Words>(buffer, count, [](int32_t v) { return int32_t(uint32_t(v) << 8); });
}

LUMETRA_CONVERTER void int24ToInt32(void* buffer, int32_t count)
{
    convertBlock<Int24Words, Int32Words>(buffer, count, [](int32_t v) { return int32_t(uint32_t(v) << 8); });
}

LUMETRA_CONVERTER void int16ToInt32(void* buffer, int32_t count)
{
    int16sToInt32sInPlace(buffer, count);
}

// Beyond full scale the 16- and 24-bit results saturate instead of keeping only the low
// bits of the 32-bit product (which would wrap a loud input to the opposite sign).
LUMETRA_CONVERTER void floatToInt16(void* buffer, int32_t count)
{
    floatsToInt16sInPlace(buffer, count);
}

LUMETRA_CONVERTER void floatToInt24(void* buffer, int32_t count)
{
    convertBlock<FloatWords, Int24Words>(buffer, count, [](const float* in, int32_t* out, int32_t n) {
        floatsToInts(in, out, n, kFloatToInt24Scale, -8388608.0, 8388607.0);
    });
}

LUMETRA_CONVERTER void floatToInt32(void* buffer, int32_t count)
{
    // Same width: each vector is read before it is written, so no chunk is needed.
    floatsToInts(static_cast<const float*>(buffer), static_cast<int32_t*>(buffer), count, kFloatToInt32Scale,
                 -2147483648.0, 2147483647.0);
}

LUMETRA_CONVERTER void int16ToFloat(void* buffer, int32_t count)
{
    int16sToFloatsInPlace(buffer, count);
}

LUMETRA_CONVERTER void int24ToFloat(void* buffer, int32_t count)
{
    convertBlock<Int24Words, FloatWords>(buffer, count, [](const int32_t* in, float* out, int32_t n) {
        intsToFloats(in, out, n, kInt24ToFloatScale);
    });
}

LUMETRA_CONVERTER void int32ToFloat(void* buffer, int32_t count)
{
    intsToFloats(static_cast<const int32_t*>(buffer), static_cast<float*>(buffer), count, kInt32ToFloatScale);
}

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
