#include "engine/driver/IntFloatConverter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

// This unit depends on nothing but the standard library (and the compiler's own
// intrinsics), so that an optional image can be built from it alone.

// The loops are built twice, for the baseline and for AVX2 (twice the width, and the byte
// shuffles), and the loader picks the one this processor runs.
// (clang clones no templates, so there the lanes keep the baseline build.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define LUMETRA_CONVERTER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMETRA_CONVERTER_CLONES
#endif
// The writers and readers also have AVX2 loops of their own (see steadyAvx2), built by both
// compilers, so that the sanitizer tree checks them too.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define LUMETRA_CONVERTER_AVX2_LOOPS 1
#else
#define LUMETRA_CONVERTER_AVX2_LOOPS 0
#endif
#if LUMETRA_CONVERTER_AVX2_LOOPS
#include "engine/driver/RoundingAvx2.h"

#include <immintrin.h>
#endif

namespace lumetra {

namespace {

// An integer sample of b bits is its float value times 2^(b - 1), rounded half away from
// zero and clipped: read back, every integer sample is exactly the float it was written
// from, and the scales of the readers are exact powers of two.
const float kScale8 = 1.0f / 128.0f;
const float kScale16 = 1.0f / 32768.0f;
const float kScale24 = 1.0f / 8388608.0f;
const float kScale32 = 1.0f / 2147483648.0f;

inline uint32_t load32(const uint8_t* p, bool msb)
{
    return msb ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
               : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}
// Stores go through whole words, which the compiler turns into vector stores.
inline void store32(uint8_t* p, uint32_t v, bool msb)
{
    const uint32_t word = (msb == (std::endian::native == std::endian::big)) ? v : __builtin_bswap32(v);
    std::memcpy(p, &word, 4);
}
// (16-bit formats store their lanes whole on a little-endian host: only a big-endian one uses this)
[[maybe_unused]] inline void store16(uint8_t* p, uint16_t v, bool msb)
{
    const uint16_t word = (msb == (std::endian::native == std::endian::big)) ? v : __builtin_bswap16(v);
    std::memcpy(p, &word, 2);
}

// |x| as ordered bits, NaN as 0: the start of a running peak, in which a NaN never wins.
inline uint32_t magnitudeBits(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu;
    return bits & (0u - uint32_t(bits <= 0x7F800000u));
}

// The writers' conversions run on eight floats at a time through the compiler's vector
// extension (two registers where the processor has only 16-byte ones); each lane does the
// same IEEE operations as one sample alone would. Written so, the clamps become the
// processor's minimum and maximum, where plain loops turned them into compares and masks.
//
// Every function (and lambda) that takes or returns lanes is inlined into the loop that
// calls it: the loops are built for two instruction sets, whose ways of passing such
// vectors differ, so none may be called across that line (hence the silenced ABI note),
// and a lambda left out of line would run in the baseline set.
#pragma GCC diagnostic ignored "-Wpsabi"
#define LUMETRA_LANES inline __attribute__((always_inline))
#define LUMETRA_LANES_LAMBDA __attribute__((always_inline))
using Lanes = float __attribute__((vector_size(32)));
using IntLanes = int32_t __attribute__((vector_size(32)));
using WordLanes = uint32_t __attribute__((vector_size(32)));
constexpr int32_t kLanes = 8;
using LaneBytes = uint8_t __attribute__((vector_size(32)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));

LUMETRA_LANES Lanes loadLanes(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Every lane f itself: a sum with zeros would make -0 +0 (and the products by it +0).
LUMETRA_LANES Lanes splat(float f) { return Lanes{f, f, f, f, f, f, f, f}; }
// max(bound, x) and min(bound, x) as the processor computes them: a NaN x stays NaN. The
// bound goes through an empty statement that hides its value: against a known constant
// the compiler turned the select around into a compare and a blend, where a bound it
// cannot see takes the one maximum or minimum (as `larger` does).
LUMETRA_LANES Lanes opaqueSplat(float bound)
{
    __asm__("" : "+x"(bound));
    return splat(bound);
}
LUMETRA_LANES Lanes atLeast(const Lanes& x, float bound)
{
    const Lanes b = opaqueSplat(bound);
    return b > x ? b : x;
}
LUMETRA_LANES Lanes atMost(const Lanes& x, float bound)
{
    const Lanes b = opaqueSplat(bound);
    return b < x ? b : x;
}
// a > m ? a : m: a NaN never wins.
LUMETRA_LANES Lanes larger(const Lanes& a, const Lanes& m) { return a > m ? a : m; }
LUMETRA_LANES Lanes magnitude(const Lanes& x) { return (Lanes)((WordLanes)x & 0x7FFFFFFFu); }
LUMETRA_LANES IntLanes truncated(const Lanes& x) { return __builtin_convertvector(x, IntLanes); }
// Rounds half away from zero for |x| up to 2^31: the largest float below one half, added
// with the sign of x, carries exactly the halves and above into the next whole number
// (checked for every float in that range; the sum rounds alike on either side of zero),
// and truncation keeps the sign's side. The integer formats clamp in float first and
// convert once; a NaN converts to the processor's integer indefinite (0x80000000).
LUMETRA_LANES IntLanes roundedHalfAway(const Lanes& x)
{
    const WordLanes half = (WordLanes)splat(std::bit_cast<float>(0x3EFFFFFFu)) | ((WordLanes)x & 0x80000000u);
    return truncated(x + (Lanes)half);
}

// One stored format: its size, how a value reads, its full scale for writing, how a
// ramped value is stored and how the running peak turns back into full-scale units.
struct S8 {
    static constexpr int32_t kBytes = 1;
    static float scale(int32_t) { return kScale8; }
    static float value(const uint8_t* p, int32_t) { return float(int8_t(p[0])); }
    // A stereo frame's two samples from one 16-bit word: contiguous words vectorise where
    // every other byte would not.
    static void pair(const uint8_t* p, int32_t& a, int32_t& b)
    {
        const auto w = uint16_t(p[0] | p[1] << 8);
        a = int16_t(uint16_t(w << 8)) >> 8;
        b = int16_t(w) >> 8;
    }
    static float full(int32_t) { return 128.0f; }
    LUMETRA_LANES static IntLanes words(const Lanes& x, int32_t)
    {
        return roundedHalfAway(atMost(atLeast(x, -128.0f), 127.0f));
    }
    static void packWords(uint8_t* __restrict p, const int32_t* __restrict w, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            p[i] = uint8_t(w[i]);
    }
    // Writers store eight samples straight from the lanes: each word's low byte, gathered
    // by one byte shuffle (a saturating pack would turn a NaN's indefinite word into -128,
    // where its low byte is 0). The lanes' bytes are in memory order on a little-endian
    // host only.
    static constexpr bool kStoresLanes = std::endian::native == std::endian::little;
    LUMETRA_LANES static void packLanes(uint8_t* p, const IntLanes& w)
    {
        // Within each 16-byte half first, then the halves' first words together: one
        // shuffle of bytes and one of words, where a shuffle across the halves takes four.
        const auto b = (LaneBytes)w;
        const auto gathered = (IntLanes)__builtin_shufflevector(b, b, 0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                16, 20, 24, 28, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                                                                16, 16);
        const auto low = __builtin_shufflevector(gathered, gathered, 0, 4);
        std::memcpy(p, &low, sizeof low);
    }
    // Sixteen interleaved samples from the two vectors a stereo chunk makes (see
    // storeStereoChunk): each word's low byte in sample order, gathered within each half,
    // and the halves' first eight bytes together.
    LUMETRA_LANES static void packPairs(uint8_t* p, const IntLanes& lo, const IntLanes& hi)
    {
        using Quads = uint64_t __attribute__((vector_size(32)));
        const auto gathered = (Quads)__builtin_shufflevector(
            (LaneBytes)lo, (LaneBytes)hi, 0, 4, 8, 12, 32, 36, 40, 44, 0, 0, 0, 0, 0, 0, 0, 0, 16, 20, 24, 28, 48, 52,
            56, 60, 16, 16, 16, 16, 16, 16, 16, 16);
        const auto low = __builtin_shufflevector(gathered, gathered, 0, 2);
        std::memcpy(p, &low, sizeof low);
    }
    static float peak(float running, int32_t) { return running * kScale8; }
};
struct U8 : S8 {
    static float value(const uint8_t* p, int32_t) { return float(int32_t(p[0]) - 128); }
    static void pair(const uint8_t* p, int32_t& a, int32_t& b)
    {
        const auto w = uint16_t(p[0] | p[1] << 8);
        a = int32_t(w & 0xFFu) - 128;
        b = int32_t(w >> 8) - 128;
    }
    // The signed word moved up by 128; a NaN stores silence, as in the signed form.
    LUMETRA_LANES static IntLanes words(const Lanes& x, int32_t s) { return S8::words(x, s) + 128; }
};
template <bool Msb>
struct S16 {
    static constexpr int32_t kBytes = 2;
    static constexpr bool kMsb = Msb;
    static float scale(int32_t) { return kScale16; }
    static float value(const uint8_t* p, int32_t)
    {
        return float(int16_t(Msb ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0])));
    }
    static float full(int32_t) { return 32768.0f; }
    LUMETRA_LANES static IntLanes words(const Lanes& x, int32_t)
    {
        return roundedHalfAway(atMost(atLeast(x, -32768.0f), 32767.0f));
    }
    static void packWords(uint8_t* __restrict p, const int32_t* __restrict w, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            store16(p + 2 * i, uint16_t(w[i]), Msb);
    }
    // The words' two low bytes in storage order, by one byte shuffle (see S8).
    static constexpr bool kStoresLanes = std::endian::native == std::endian::little;
    LUMETRA_LANES static void packLanes(uint8_t* p, const IntLanes& w)
    {
        using Quads = uint64_t __attribute__((vector_size(32)));
        const auto b = (LaneBytes)w;
        LaneBytes gathered;
        if constexpr (Msb)
            gathered = __builtin_shufflevector(b, b, 1, 0, 5, 4, 9, 8, 13, 12, 0, 0, 0, 0, 0, 0, 0, 0, 17, 16, 21, 20,
                                               25, 24, 29, 28, 16, 16, 16, 16, 16, 16, 16, 16);
        else
            gathered = __builtin_shufflevector(b, b, 0, 1, 4, 5, 8, 9, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0, 16, 17, 20, 21,
                                               24, 25, 28, 29, 16, 16, 16, 16, 16, 16, 16, 16);
        const auto q = (Quads)gathered;
        const auto low = __builtin_shufflevector(q, q, 0, 2);
        std::memcpy(p, &low, sizeof low);
    }
    // Sixteen interleaved samples (see S8::packPairs): the two vectors' halves in order fill
    // one 32-byte store.
    LUMETRA_LANES static void packPairs(uint8_t* p, const IntLanes& lo, const IntLanes& hi)
    {
        const auto a = (LaneBytes)lo, b = (LaneBytes)hi;
        LaneBytes gathered;
        if constexpr (Msb)
            gathered = __builtin_shufflevector(a, b, 1, 0, 5, 4, 9, 8, 13, 12, 33, 32, 37, 36, 41, 40, 45, 44, 17, 16,
                                               21, 20, 25, 24, 29, 28, 49, 48, 53, 52, 57, 56, 61, 60);
        else
            gathered = __builtin_shufflevector(a, b, 0, 1, 4, 5, 8, 9, 12, 13, 32, 33, 36, 37, 40, 41, 44, 45, 16, 17,
                                               20, 21, 24, 25, 28, 29, 48, 49, 52, 53, 56, 57, 60, 61);
        std::memcpy(p, &gathered, sizeof gathered);
    }
    static float peak(float running, int32_t) { return running * kScale16; }
};
template <bool Msb>
struct S24 {
    static constexpr int32_t kBytes = 3;
    static constexpr bool kMsb = Msb;
    static float scale(int32_t) { return kScale24; }
    static float value(const uint8_t* p, int32_t)
    {
        const uint32_t u = Msb ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)
                               : (uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
        return float(int32_t(u) >> 8);
    }
    // Four samples read as three whole words (the stored bytes in order, low byte first):
    // word loads vectorise where a loop of byte loads does not.
    static void loadRun(const uint8_t* p, int32_t* words)
    {
        const uint32_t w0 = load32(p, false), w1 = load32(p + 4, false), w2 = load32(p + 8, false);
        const uint32_t u[4] = {w0 & 0xFFFFFFu, (w0 >> 24 | w1 << 8) & 0xFFFFFFu, (w1 >> 16 | w2 << 16) & 0xFFFFFFu,
                               w2 >> 8};
        for (int32_t k = 0; k < 4; ++k)
            words[k] = (Msb ? int32_t(__builtin_bswap32(u[k])) : int32_t(u[k] << 8)) >> 8;
    }
    static float full(int32_t) { return 8388608.0f; }
    // The sample in the low three bytes of its word; the packing puts them in storage order.
    LUMETRA_LANES static IntLanes words(const Lanes& x, int32_t)
    {
        return roundedHalfAway(atMost(atLeast(x, -8388608.0f), 8388607.0f));
    }
    // Eight samples straight from the lanes, their three bytes each gathered in one byte
    // shuffle per half (a loop of byte stores stays scalar). The lanes' bytes are in
    // memory order, which is the storage order on a little-endian host only.
    static constexpr bool kPacksLanes = std::endian::native == std::endian::little;
    // Eight samples, each sample's bytes moved into the top three of its word (in order of
    // significance) by one byte shuffle, and the word shifted down with its sign.
    LUMETRA_LANES static void loadLanes(const uint8_t* p, IntLanes& w)
    {
        using Half = uint8_t __attribute__((vector_size(16)));
        using Bytes = uint8_t __attribute__((vector_size(32)));
        Half a, b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + 12, sizeof b);
        Bytes bytes;
        if constexpr (Msb)
            bytes = __builtin_shufflevector(a, b, 0, 2, 1, 0, 0, 5, 4, 3, 0, 8, 7, 6, 0, 11, 10, 9, 16, 18, 17, 16, 16,
                                            21, 20, 19, 16, 24, 23, 22, 16, 27, 26, 25);
        else
            bytes = __builtin_shufflevector(a, b, 0, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 16, 16, 17, 18, 16,
                                            19, 20, 21, 16, 22, 23, 24, 16, 25, 26, 27);
        w = (IntLanes)bytes >> 8;
    }
    // Each half's four samples, their three bytes each in storage order, in the first 12
    // bytes of a 16-byte vector.
    using Half = uint8_t __attribute__((vector_size(16)));
    LUMETRA_LANES static void halves(const IntLanes& w, Half& low, Half& high)
    {
        const auto b = (LaneBytes)w;
        if constexpr (Msb) {
            low = __builtin_shufflevector(b, b, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 0, 0, 0, 0);
            high = __builtin_shufflevector(b, b, 18, 17, 16, 22, 21, 20, 26, 25, 24, 30, 29, 28, 16, 16, 16, 16);
        } else {
            low = __builtin_shufflevector(b, b, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
            high = __builtin_shufflevector(b, b, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30, 16, 16, 16, 16);
        }
    }
    // A 12-byte store is two (8 and 4 bytes): every half but the last goes out as a whole
    // vector whose last four bytes the next half overwrites, which the stores' order keeps.
    LUMETRA_LANES static void packLanes(uint8_t* p, const IntLanes& w)
    {
        Half low, high;
        halves(w, low, high);
        std::memcpy(p, &low, sizeof low);
        std::memcpy(p + 12, &high, 12);
    }
    // Sixteen interleaved samples (see S8::packPairs): the halves of the two vectors in
    // sample order.
    LUMETRA_LANES static void packPairs(uint8_t* p, const IntLanes& lo, const IntLanes& hi)
    {
        Half a, b, c, d;
        halves(lo, a, c);
        halves(hi, b, d);
        std::memcpy(p, &a, sizeof a);
        std::memcpy(p + 12, &b, sizeof b);
        std::memcpy(p + 24, &c, sizeof c);
        std::memcpy(p + 36, &d, 12);
    }
    static void packWords(uint8_t* __restrict p, const int32_t* __restrict w, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            p[3 * i] = uint8_t(w[i] >> (Msb ? 16 : 0));
            p[3 * i + 1] = uint8_t(w[i] >> 8);
            p[3 * i + 2] = uint8_t(w[i] >> (Msb ? 0 : 16));
        }
    }
    static float peak(float running, int32_t) { return running * kScale24; }
};
template <bool Msb>
struct S32 {
    static constexpr int32_t kBytes = 4;
    static constexpr bool kMsb = Msb;
    // The value is read shifted to the top of the word, where full scale is 2^31 whatever
    // the shift.
    static float scale(int32_t) { return kScale32; }
    static float value(const uint8_t* p, int32_t s) { return float(int32_t(load32(p, Msb) << s)); }
    static float full(int32_t s) { return float(int64_t(1) << (31 - s)); }
    LUMETRA_LANES static IntLanes words(const Lanes& x, int32_t s)
    {
        // The bounds are not all floats (2^31 - 1): the masks choose them in integers, in
        // place of whatever the lanes beyond them rounded to. A NaN stores 0.
        const Lanes top = splat(full(s));
        const IntLanes above = x >= top, number = x == x;
        const IntLanes r = roundedHalfAway(x);
        if (s == 0) {
            // The bounds are the conversion's own: every lane from 2^31 on and every one
            // below -2^31 converts to the indefinite word, which is the low bound, and
            // flipping its bits makes the high one.
            return (r ^ above) & number;
        }
        // From the half below the top on, a value rounds to the top or past it: it clips.
        const int32_t high = int32_t(0x7FFFFFFFu >> s), low = int32_t(0x80000000u) >> s;
        const IntLanes clipsHigh = x >= top - 0.5f;
        const IntLanes below = x < -top;
        return ((r & ~(clipsHigh | below)) | (high & clipsHigh) | (low & below)) & number;
    }
    static void packWords(uint8_t* __restrict p, const int32_t* __restrict w, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            store32(p + 4 * i, uint32_t(w[i]), Msb);
    }
    // The words as they are, or with each one's bytes reversed by one byte shuffle.
    static constexpr bool kStoresLanes = std::endian::native == std::endian::little;
    LUMETRA_LANES static void packLanes(uint8_t* p, const IntLanes& w)
    {
        auto b = (LaneBytes)w;
        if constexpr (Msb)
            b = __builtin_shufflevector(b, b, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 19, 18, 17, 16, 23,
                                        22, 21, 20, 27, 26, 25, 24, 31, 30, 29, 28);
        std::memcpy(p, &b, sizeof b);
    }
    static float peak(float running, int32_t s) { return running / full(s); }
};
template <bool Msb>
struct F32 {
    static constexpr int32_t kBytes = 4;
    static float scale(int32_t) { return 1.0f; }
    static float value(const uint8_t* p, int32_t) { return std::bit_cast<float>(load32(p, Msb)); }
    static float full(int32_t) { return 1.0f; }
    // Each select in the form of the processor's minimum and maximum, which keep a NaN as
    // the plain comparisons do; a plain loop over these vectorises into those very
    // instructions, where lanes with constant bounds become compares and blends.
    static void store(uint8_t* p, float x, bool clip)
    {
        if (clip) {
            x = 1.0f < x ? 1.0f : x;
            x = -1.0f > x ? -1.0f : x;
        }
        store32(p, std::bit_cast<uint32_t>(x), Msb);
    }
    static float peak(float running, int32_t) { return running; }
    static constexpr bool kFloat = true;
};

using S16Msb = S16<true>;
using S16Lsb = S16<false>;
using S24Msb = S24<true>;
using S24Lsb = S24<false>;
using S32Msb = S32<true>;
using S32Lsb = S32<false>;
using F32Msb = F32<true>;
using F32Lsb = F32<false>;

template <class F>
constexpr bool isFloat()
{
    return requires { F::kFloat; };
}

// Formats that pack and load their bytes straight from the lanes (see S24::packLanes).
template <class F>
constexpr bool packsLanes()
{
    if constexpr (requires { F::kPacksLanes; })
        return F::kPacksLanes;
    return false;
}

// Whether the writers store a format's samples straight from the lanes.
template <class F>
constexpr bool storesLanes()
{
    if constexpr (requires { F::kStoresLanes; })
        return F::kStoresLanes;
    return packsLanes<F>();
}

// Formats that read four samples at a time (see S24::loadRun): that pays for interleaved
// pairs.
template <class F>
constexpr bool loadsRuns()
{
    return requires(const uint8_t* p, int32_t* words) { F::loadRun(p, words); };
}

#if LUMETRA_CONVERTER_AVX2_LOOPS
// The integer readers in AVX2: eight stored samples a step as words, each converted and
// scaled as F::value(p, s) * k does one.
#define LUMETRA_AVX2 __attribute__((target("avx2"), always_inline)) inline
// The samples past a step's eight that its loads reach (packed 24-bit: 28 bytes for 24).
template <class F> constexpr int32_t kReadAhead = F::kBytes == 3 ? 2 : 0;
// Aligned (24-bit only): the samples as they lie in the top three bytes of the words, 256
// times their values (see readScale).
template <class F, bool Aligned = false> LUMETRA_AVX2 __m256i storedWords8(const uint8_t* p, __m128i shift)
{
    if constexpr (F::kBytes == 1) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        if constexpr (std::is_same_v<F, U8>)
            return _mm256_sub_epi32(_mm256_cvtepu8_epi32(b), _mm256_set1_epi32(128));
        else
            return _mm256_cvtepi8_epi32(b);
    } else if constexpr (F::kBytes == 2) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (F::kMsb)
            w = _mm_shuffle_epi8(w, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
        return _mm256_cvtepi16_epi32(w);
    } else if constexpr (F::kBytes == 3) {
        // Each sample's bytes into the top three of its word (in order of significance),
        // then shifted down with the sign.
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        const __m256i top = F::kMsb ? _mm256_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0,
                                                       -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                                    : _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2,
                                                       -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
        const __m256i high = _mm256_shuffle_epi8(v, top);
        if constexpr (Aligned)
            return high;
        return _mm256_srai_epi32(high, 8);
    } else {
        __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if constexpr (F::kMsb)
            w = _mm256_shuffle_epi8(w, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0,
                                                        7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
        return _mm256_sll_epi32(w, shift);
    }
}
// Whether a 24-bit reader may convert its samples as 256 times their values, left in the
// top of their words, and scale them by k / 256: each such value converts exactly (24
// significant bits), k / 256 is exact where it stays a normal number, and the product is
// then the same real number x k, rounded once as x k is. One shift fewer for eight samples.
inline bool readsAligned(float k) { return std::isfinite(k) && (k == 0.0f || std::fabs(k) >= 0x1p-118f); }

// Reads the first samples of the block and answers how many; the rest is the lanes' work.
// The last eight packed 24-bit samples of a block, from loads that start 4 bytes before
// them and so end with their last byte (as storedWords8 gives them).
template <class F, bool Aligned> LUMETRA_AVX2 __m256i lastWords24(const uint8_t* p)
{
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 4))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
    const __m256i top = F::kMsb ? _mm256_setr_epi8(-1, 6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1, 6, 5, 4,
                                                   -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13)
                                : _mm256_setr_epi8(-1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1, 4, 5, 6,
                                                   -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
    const __m256i high = _mm256_shuffle_epi8(v, top);
    if constexpr (Aligned)
        return high;
    return _mm256_srai_epi32(high, 8);
}
template <class F, bool Aligned>
LUMETRA_AVX2 int32_t readMonoSteps(const uint8_t* source, float* destination, int32_t n, float k, int32_t shift)
{
    const __m256 kk = _mm256_set1_ps(Aligned ? k * 0x1p-8f : k);
    const __m128i by = _mm_cvtsi32_si128(shift);
    int32_t i = 0;
    for (; i + 8 + kReadAhead<F> <= n; i += 8) {
        const __m256i w = storedWords8<F, Aligned>(source + size_t(i) * F::kBytes, by);
        _mm256_storeu_ps(destination + i, _mm256_mul_ps(_mm256_cvtepi32_ps(w), kk));
    }
    if constexpr (F::kBytes == 3) {
        // The samples left (at most 9), by steps whose loads end with the block: the last
        // one again over samples already read, which gives their same floats.
        if (i < n && n >= 10) {
            for (; i + 8 <= n; i += 8)
                _mm256_storeu_ps(destination + i,
                                 _mm256_mul_ps(_mm256_cvtepi32_ps(lastWords24<F, Aligned>(source + 3 * size_t(i))), kk));
            if (i < n)
                _mm256_storeu_ps(destination + n - 8, _mm256_mul_ps(_mm256_cvtepi32_ps(lastWords24<F, Aligned>(
                                                                        source + 3 * size_t(n - 8))),
                                                                    kk));
            i = n;
        }
    }
    return i;
}
template <class F>
__attribute__((target("avx2"), noinline)) int32_t readMonoAvx2(const uint8_t* source, float* destination, int32_t n,
                                                               float k, int32_t shift)
{
    if constexpr (F::kBytes == 3)
        if (readsAligned(k))
            return readMonoSteps<F, true>(source, destination, n, k, shift);
    return readMonoSteps<F, false>(source, destination, n, k, shift);
}
// The same for interleaved stereo, eight frames a step: each vector's even samples (the
// left side's) into its low half, the odd ones into its high half, then the halves of two
// vectors together.
template <class F>
__attribute__((target("avx2"), noinline)) int32_t readStereoAvx2(const uint8_t* source, float* left, float* right,
                                                                 int32_t n, float kl, float kr, int32_t shift)
{
    const __m256 ql = _mm256_set1_ps(kl), qr = _mm256_set1_ps(kr);
    const __m128i by = _mm_cvtsi32_si128(shift);
    const __m256i sides = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    int32_t f = 0;
    for (; 2 * (f + 8) + kReadAhead<F> <= 2 * n; f += 8) {
        const uint8_t* p = source + size_t(2 * f) * F::kBytes;
        const __m256 a = _mm256_cvtepi32_ps(_mm256_permutevar8x32_epi32(storedWords8<F>(p, by), sides));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_permutevar8x32_epi32(storedWords8<F>(p + 8 * F::kBytes, by), sides));
        _mm256_storeu_ps(left + f, _mm256_mul_ps(_mm256_permute2f128_ps(a, b, 0x20), ql));
        _mm256_storeu_ps(right + f, _mm256_mul_ps(_mm256_permute2f128_ps(a, b, 0x31), qr));
    }
    return f;
}
#undef LUMETRA_AVX2
#endif

template <class F>
LUMETRA_CONVERTER_CLONES void readMono(const uint8_t* source, float* destination, int32_t n, float gain, int32_t shift)
{
    if constexpr (isFloat<F>()) {
        if (gain == 1.0f) {
            for (int32_t i = 0; i < n; ++i)
                destination[i] = F::value(source + i * 4, 0);
            return;
        }
    }
    const float k = F::scale(shift) * gain;
    int32_t i = 0;
#if LUMETRA_CONVERTER_AVX2_LOOPS
    if constexpr (!isFloat<F>())
        if (__builtin_cpu_supports("avx2"))
            i = readMonoAvx2<F>(source, destination, n, k, shift);
#endif
    if constexpr (packsLanes<F>()) {
        // Eight samples from two 16-byte loads, which reach 28 bytes on.
        const Lanes kk = splat(k);
        for (; i + kLanes + 2 <= n; i += kLanes) {
            IntLanes w;
            F::loadLanes(source + i * F::kBytes, w);
            const Lanes v = __builtin_convertvector(w, Lanes) * kk;
            std::memcpy(destination + i, &v, sizeof v);
        }
    }
    for (; i < n; ++i)
        destination[i] = F::value(source + i * F::kBytes, shift) * k;
}

template <class F>
LUMETRA_CONVERTER_CLONES void readStereo(const uint8_t* source, float* left, float* right, int32_t n, float gainLeft, float gainRight,
                int32_t shift)
{
    if constexpr (isFloat<F>()) {
        if (gainLeft == 1.0f && gainRight == 1.0f) {
            for (int32_t i = 0; i < n; ++i) {
                left[i] = F::value(source + i * 8, 0);
                right[i] = F::value(source + i * 8 + 4, 0);
            }
            return;
        }
    }
    const float scale = F::scale(shift);
    const float kl = scale * gainLeft, kr = scale * gainRight;
    int32_t i = 0;
#if LUMETRA_CONVERTER_AVX2_LOOPS
    // Not for 8-bit pairs, whose loop over 16-bit words was as fast.
    if constexpr (!isFloat<F>() && F::kBytes > 1)
        if (__builtin_cpu_supports("avx2"))
            i = readStereoAvx2<F>(source, left, right, n, kl, kr, shift);
#endif
    if constexpr (requires(const uint8_t* p, int32_t& a) { F::pair(p, a, a); })
        for (; i < n; ++i) {
            int32_t a, b;
            F::pair(source + 2 * i, a, b);
            left[i] = float(a) * kl;
            right[i] = float(b) * kr;
        }
    if constexpr (packsLanes<F>()) {
        // Four frames from two 16-byte loads, which reach 28 bytes on.
        using Quad = float __attribute__((vector_size(16)));
        const Quad ql = {kl, kl, kl, kl}, qr = {kr, kr, kr, kr};
        for (; i + 5 <= n; i += 4) {
            IntLanes w;
            F::loadLanes(source + i * 2 * F::kBytes, w);
            const Lanes v = __builtin_convertvector(w, Lanes);
            const Quad l = __builtin_shufflevector(v, v, 0, 2, 4, 6) * ql;
            const Quad r = __builtin_shufflevector(v, v, 1, 3, 5, 7) * qr;
            std::memcpy(left + i, &l, sizeof l);
            std::memcpy(right + i, &r, sizeof r);
        }
    }
    if constexpr (loadsRuns<F>())
        for (; i + 2 <= n; i += 2) {
            int32_t w[4];
            F::loadRun(source + i * 2 * F::kBytes, w);
            left[i] = float(w[0]) * kl;
            right[i] = float(w[1]) * kr;
            left[i + 1] = float(w[2]) * kl;
            right[i + 1] = float(w[3]) * kr;
        }
    for (; i < n; ++i) {
        left[i] = F::value(source + i * 2 * F::kBytes, shift) * kl;
        right[i] = F::value(source + (i * 2 + 1) * F::kBytes, shift) * kr;
    }
}

// The ramp of one side: the gain before the first frame, and the step added before each.
struct Ramp {
    float gain;
    float step;
    Ramp(float full, float finalGain, float stepPerFrame, int32_t n)
        : gain(full * (finalGain - float(n) * stepPerFrame)), step(full * stepPerFrame)
    {
    }
};

// Writers work in chunks: the chunk's gains, then its scaled samples and their peak, then
// (integer formats) its words, each a loop of one width that vectorises alone.
constexpr int32_t kRampChunk = 256;

// The gains are the serial sums g += d as the ramp defines them, a chain of dependent adds.
// Within a window they are predicted as g + k (g' - g), with g' the first sum, and the
// prediction checked bit for bit against the serial rule in the same pass, whose every
// step is independent: each frame's prediction against its predecessor's plus d. The
// frames up to the first that fails (a power of two crossed, a tie, a NaN) are the serial
// sums and are kept, and the next window starts after them; a window that holds fewer
// than a lane's worth is summed serially. So the gains are the serial sums in any case, and
// a ramp that crosses a power of two sums a few frames there, not a window. The predictions
// go straight into the buffer, which holds a lane more than the frames: those past the
// frames kept are written over by the next window.
constexpr int32_t kRampWindow = 64;
constexpr int32_t kGainSpace = kRampChunk + kLanes;

LUMETRA_LANES void rampGains(Ramp& ramp, float* gains, int32_t n)
{
    const float d = ramp.step;
    float g = ramp.gain;
    for (int32_t base = 0; base < n;) {
        const int32_t m = n - base < kRampWindow ? n - base : kRampWindow;
        const float first = g + d;
        const Lanes start = splat(g), increment = splat(first - g), step = splat(d);
        float* window = gains + base;
        uint32_t misses[kRampWindow];
        WordLanes wrong = {};
        Lanes k = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
        for (int32_t i = 0; i < m; i += kLanes, k += float(kLanes)) {
            const Lanes before = start + k * increment;
            const Lanes predicted = start + (k + 1.0f) * increment;
            const WordLanes miss = (WordLanes)predicted ^ (WordLanes)(before + step);
            wrong |= miss;
            std::memcpy(window + i, &predicted, sizeof predicted);
            std::memcpy(misses + i, &miss, sizeof miss);
        }
        // The first frame's `before` need not be g itself (g = -0): its sum is checked alone.
        int32_t held = m;
        if (std::bit_cast<uint32_t>(window[0]) != std::bit_cast<uint32_t>(first)) {
            held = 0;
        } else {
            uint32_t any = 0;
            for (int32_t lane = 0; lane < kLanes; ++lane)
                any |= wrong[lane];
            if (any != 0)
                for (held = 1; held < m && misses[held] == 0;)
                    ++held;
        }
        if (held < kLanes && held < m) {
            for (int32_t i = 0; i < m; ++i)
                gains[base + i] = g += d;
            base += m;
            continue;
        }
        g = window[held - 1];
        base += held;
    }
    ramp.gain = g;
}

// Whether the next m serial sums of a ramp are exactly g + k D (k = 1..m), with D the
// first sum's increment, so that a chunk can take them as a progression instead of
// summing. It holds when g, the first and the m-th of these lie in one binade of normal
// floats, the first and the m-th above its lowest value, and the first sum's rounding
// error r = (g + d) - fl(g + d) is under half the binade's spacing u: then, by induction,
// each g_k + d lies within |r| < u/2 of g_{k+1} = g_k + D, whose neighbours are u away,
// so it rounds to it. D, k D and g + k D are exact, as every sum stays in the binade. The
// checks run in double, where these few sums are exact.
struct Progression {
    float start;
    float increment;
};

inline bool progression(const Ramp& ramp, int32_t m, Progression& out)
{
    const float g = ramp.gain, d = ramp.step;
    const float first = g + d;
    const float increment = first - g;
    const float last = g + float(m) * increment;
    const uint32_t bg = std::bit_cast<uint32_t>(g), bf = std::bit_cast<uint32_t>(first),
                   bl = std::bit_cast<uint32_t>(last);
    const uint32_t binade = bg >> 23; // sign and exponent
    if (bf >> 23 != binade || bl >> 23 != binade || (binade & 0xFFu) == 0 || (binade & 0xFFu) == 0xFFu)
        return false;
    if ((bf & 0x7FFFFFu) == 0 || (bl & 0x7FFFFFu) == 0)
        return false;
    // 2^(e - 150) from its bits: ldexp is a call, which every chunk of every side made.
    const double spacing = std::bit_cast<double>(uint64_t(int32_t(binade & 0xFFu) - 150 + 1023) << 52);
    const double error = (double(g) + double(d)) - double(first);
    if (!(std::fabs(error) < spacing / 2))
        return false;
    if (double(g) + double(m) * double(increment) != double(last))
        return false;
    out = {g, increment};
    return true;
}

// The gains g + k D of frames from..from + 7 of a progression (k counted from 1).
LUMETRA_LANES Lanes progressionAt(const Progression& p, int32_t from)
{
    const Lanes k = Lanes{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f} + float(from);
    return splat(p.start) + k * p.increment;
}

// The gains of a progression's next m frames into `gains` (m rounded up to whole lanes),
// as progressionAt gives them: k runs as a sum of whole numbers, exact, where converting
// each step's index held every step up behind the one before.
LUMETRA_LANES void progressionGains(const Progression& p, float* gains, int32_t m)
{
    const Lanes start = splat(p.start), increment = splat(p.increment);
    Lanes k = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    for (int32_t i = 0; i < m; i += kLanes, k += float(kLanes)) {
        const Lanes g = start + k * increment;
        std::memcpy(gains + i, &g, sizeof g);
    }
}
// A ramp's gain after a progression's m frames.
inline float gainAfter(const Progression& p, int32_t m) { return p.start + float(m) * p.increment; }

// Runs `loop` (an AVX2 loop, which takes the running peak as plain floats: no lanes may
// cross into it) and answers what it answers.
template <class Loop> LUMETRA_LANES int32_t onPeakLanes(Lanes& running, Loop loop)
{
    float lanes[kLanes];
    std::memcpy(lanes, &running, sizeof lanes);
    const int32_t done = loop(lanes);
    std::memcpy(&running, lanes, sizeof lanes);
    return done;
}

// An empty block may come without its buffer: memset takes no null pointer, even for 0 bytes.
inline void clearSource(float* source, int32_t n)
{
    if (n > 0)
        std::memset(source, 0, size_t(n) * sizeof(float));
}

// The first `count` floats from p in lanes, the rest silence.
LUMETRA_LANES Lanes loadPart(const float* p, int32_t count)
{
    float part[kLanes] = {};
    std::memcpy(part, p, size_t(count) * sizeof(float));
    return loadLanes(part);
}

// A chunk of n samples (at most kRampChunk) of an integer format as its stored bytes, in
// one or two destinations, and the running peak of their magnitudes per lane.
// `sample(i, count, v)` sets v to the scaled samples from i on, `count` of them and
// silence after (which leaves the peak as it is), so that the tail takes the same path as
// every other sample; it answers through a reference, as no lambda may return lanes (see
// LUMETRA_LANES). The words are converted in lanes, then packed by a plain loop, which the
// compiler narrows and swaps well where lane conversions would take them apart one by one.
template <class F, class Sample>
LUMETRA_LANES void storeChunk(uint8_t* __restrict destination, uint8_t* __restrict second, int32_t n,
                              int32_t shift, Lanes& running, Sample sample)
{
    constexpr bool kLanePacks = storesLanes<F>();
    int32_t words[kLanePacks ? 1 : kRampChunk];
    auto put = [&](int32_t at, const Lanes& v, int32_t count, Lanes& peak) LUMETRA_LANES_LAMBDA {
        peak = larger(magnitude(v), peak);
        const IntLanes w = F::words(v, shift);
        if constexpr (kLanePacks) {
            if (count == kLanes) {
                // Packed into each destination straight from the lanes (the compiler shuffles
                // once for both): through a buffer, the 24-bit words' 12-byte stores were read
                // back as wider loads, which wait for the stores to retire, and a mix into
                // two destinations took five times as long as one.
                F::packLanes(destination + at * F::kBytes, w);
                if (second != nullptr)
                    F::packLanes(second + at * F::kBytes, w);
            } else {
                // The tail: packed once for both destinations.
                uint8_t bytes[kLanes * F::kBytes];
                F::packLanes(bytes, w);
                for (uint8_t* out : {destination, second})
                    if (out != nullptr)
                        std::memcpy(out + at * F::kBytes, bytes, size_t(count) * F::kBytes);
            }
        } else {
            std::memcpy(words + at, &w, size_t(count) * sizeof(int32_t));
        }
    };
    // Two running peaks, so that the maximum's latency does not bound the loop.
    Lanes v, u, other = running;
    int32_t i = 0;
    for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
        sample(i, kLanes, v);
        sample(i + kLanes, kLanes, u);
        put(i, v, kLanes, running);
        put(i + kLanes, u, kLanes, other);
    }
    for (; i + kLanes <= n; i += kLanes) {
        sample(i, kLanes, v);
        put(i, v, kLanes, running);
    }
    if (i < n) {
        sample(i, n - i, v);
        put(i, v, n - i, other);
    }
    running = larger(other, running);
    if constexpr (!kLanePacks) {
        F::packWords(destination, words, n);
        if (second != nullptr)
            F::packWords(second, words, n);
    }
}

// `count` floats from p in lanes: whole lanes, or a tail padded with silence.
LUMETRA_LANES Lanes lanesAt(const float* p, int32_t count)
{
    return count == kLanes ? loadLanes(p) : loadPart(p, count);
}

// A chunk of n frames of a stereo integer format as its interleaved stored bytes, and the
// running peak per lane (the even lanes the left side's, the odd ones the right's).
// `sides(f, count, l, r)` sets l and r to the scaled samples of frames f.. of each side,
// `count` of them and silence after (see storeChunk). Eight frames are interleaved within
// each half of the vectors, as the processor does it in one step: into frames 0, 1, 4, 5
// and 2, 3, 6, 7, which the packing puts back in order. Interleaving four frames across
// the halves took three shuffles, and each vector's packing two more.
template <class F, class Sides>
LUMETRA_LANES void storeStereoChunk(uint8_t* __restrict destination, int32_t n, Lanes& running, Sides sides)
{
    Lanes other = running;
    auto put = [&](int32_t f, int32_t count) LUMETRA_LANES_LAMBDA {
        Lanes l, r;
        sides(f, count, l, r);
        const Lanes lo = __builtin_shufflevector(l, r, 0, 8, 1, 9, 4, 12, 5, 13);
        const Lanes hi = __builtin_shufflevector(l, r, 2, 10, 3, 11, 6, 14, 7, 15);
        running = larger(magnitude(lo), running);
        other = larger(magnitude(hi), other);
        const IntLanes wl = F::words(lo, 0), wh = F::words(hi, 0);
        uint8_t* out = destination + 2 * f * F::kBytes;
        if constexpr (storesLanes<F>()) {
            if (count == kLanes) {
                F::packPairs(out, wl, wh);
            } else {
                uint8_t bytes[2 * kLanes * F::kBytes];
                F::packPairs(bytes, wl, wh);
                std::memcpy(out, bytes, size_t(2 * count * F::kBytes));
            }
        } else {
            const IntLanes first = __builtin_shufflevector(wl, wh, 0, 1, 2, 3, 8, 9, 10, 11);
            const IntLanes second = __builtin_shufflevector(wl, wh, 4, 5, 6, 7, 12, 13, 14, 15);
            int32_t words[2 * kLanes];
            std::memcpy(words, &first, sizeof first);
            std::memcpy(words + kLanes, &second, sizeof second);
            F::packWords(out, words, 2 * count);
        }
    };
    int32_t f = 0;
    for (; f + kLanes <= n; f += kLanes)
        put(f, kLanes);
    if (f < n)
        put(f, n - f);
    running = larger(other, running);
}

// The most of every `stride`-th lane from `first` on.
LUMETRA_LANES float largestLane(const Lanes& running, int32_t first, int32_t stride)
{
    float most = running[first];
    for (int32_t k = first + stride; k < kLanes; k += stride)
        most = running[k] > most ? running[k] : most;
    return most;
}

// The float formats store sample by sample: their plain loops vectorise into the
// processor's minimum and maximum (see F32::store), and the peak runs over ordered bits.
inline uint32_t maxBits(uint32_t a, uint32_t b) { return a > b ? a : b; }

template <class F, bool Clip>
LUMETRA_LANES float writeMonoFloat(float* __restrict source, uint8_t* __restrict destination, int32_t n, float gain,
                            float step, float peak, bool clear)
{
    Ramp ramp(1.0f, gain, step, n);
    uint32_t running = magnitudeBits(peak);
    auto one = [&](int32_t i, float x) LUMETRA_LANES_LAMBDA {
        running = maxBits(running, magnitudeBits(x));
        F::store(destination + i * 4, x, Clip);
    };
    if (step == 0.0f) {
        // A steady gain: every frame uses S × G, the same value the ramp would add up to.
        const float k = ramp.gain + ramp.step;
        for (int32_t i = 0; i < n; ++i)
            one(i, source[i] * k);
    } else {
        float gains[kGainSpace];
        for (int32_t base = 0; base < n; base += kRampChunk) {
            const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
            rampGains(ramp, gains, m);
            for (int32_t i = 0; i < m; ++i)
                one(base + i, source[base + i] * gains[i]);
        }
    }
    if (clear)
        clearSource(source, n);
    return F::peak(std::bit_cast<float>(running), 0);
}

template <class F, bool Clip, bool Both>
LUMETRA_LANES float mixFramesFloat(float* __restrict left, float* __restrict right, uint8_t* __restrict destinationA,
                            uint8_t* destinationB, int32_t n, float gainLeft, float gainRight, float stepLeft,
                            float stepRight, float peak, bool clear)
{
    Ramp l(1.0f, gainLeft, stepLeft, n), r(1.0f, gainRight, stepRight, n);
    uint32_t running = magnitudeBits(peak);
    auto one = [&](int32_t k, float x) LUMETRA_LANES_LAMBDA {
        running = maxBits(running, magnitudeBits(x));
        F::store(destinationA + k * 4, x, Clip);
        if constexpr (Both)
            F::store(destinationB + k * 4, x, Clip);
    };
    if (stepLeft == 0.0f && stepRight == 0.0f) {
        // Steady gains: the ramps' sums never move from their first value.
        const float kl = l.gain + l.step, kr = r.gain + r.step;
        for (int32_t k = 0; k < n; ++k)
            one(k, left[k] * kl + right[k] * kr);
    } else {
        float gainsL[kGainSpace], gainsR[kGainSpace];
        for (int32_t base = 0; base < n; base += kRampChunk) {
            const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
            rampGains(l, gainsL, m);
            rampGains(r, gainsR, m);
            for (int32_t i = 0; i < m; ++i)
                one(base + i, left[base + i] * gainsL[i] + right[base + i] * gainsR[i]);
        }
    }
    if (clear) {
        clearSource(left, n);
        clearSource(right, n);
    }
    return F::peak(std::bit_cast<float>(running), 0);
}

template <class F, bool Clip>
LUMETRA_LANES void writeStereoFloat(float* __restrict left, float* __restrict right, uint8_t* __restrict destination,
                             int32_t n, float gainLeft, float gainRight, float stepLeft, float stepRight,
                             float* peakLeft, float* peakRight, bool clear)
{
    Ramp l(1.0f, gainLeft, stepLeft, n), r(1.0f, gainRight, stepRight, n);
    uint32_t runningL = magnitudeBits(peakLeft ? *peakLeft : 0.0f);
    uint32_t runningR = magnitudeBits(peakRight ? *peakRight : 0.0f);
    auto frame = [&](int32_t i, float gl, float gr) LUMETRA_LANES_LAMBDA {
        const float xl = left[i] * gl, xr = right[i] * gr;
        runningL = maxBits(runningL, magnitudeBits(xl));
        runningR = maxBits(runningR, magnitudeBits(xr));
        F::store(destination + i * 8, xl, Clip);
        F::store(destination + i * 8 + 4, xr, Clip);
    };
    if (stepLeft == 0.0f && stepRight == 0.0f) {
        // Steady gains: the ramps' sums never move from their first value.
        const float kl = l.gain + l.step, kr = r.gain + r.step;
        for (int32_t i = 0; i < n; ++i)
            frame(i, kl, kr);
    } else {
        float gainsL[kGainSpace], gainsR[kGainSpace];
        for (int32_t base = 0; base < n; base += kRampChunk) {
            const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
            rampGains(l, gainsL, m);
            rampGains(r, gainsR, m);
            for (int32_t i = 0; i < m; ++i)
                frame(base + i, gainsL[i], gainsR[i]);
        }
    }
    if (peakLeft)
        *peakLeft = F::peak(std::bit_cast<float>(runningL), 0);
    if (peakRight)
        *peakRight = F::peak(std::bit_cast<float>(runningR), 0);
    if (clear) {
        clearSource(left, n);
        clearSource(right, n);
    }
}

#if LUMETRA_CONVERTER_AVX2_LOOPS
// The steady mono writers below 32 bits in AVX2, where the lanes above cannot say what
// they need: the rounding runs on the magnitude, the sign comes back in the integers, and
// packs that saturate narrow the words, so that a sample takes eight operations (scale,
// magnitude, not-a-number to 0, peak, clamp, half, conversion, sign) and a share of a
// pack, where the lanes take twelve.
//
// |x| rounds half away from zero as roundedHalfAway rounds x (the sum is symmetric in the
// sign). Clamped at 2^(b - 1) it rounds into 0..2^(b - 1); with the sign back, a
// saturating pack takes +2^(b - 1) to the top word and keeps the bottom one, which is the
// definition's clamp on both sides. The maximum with 0 (the magnitude its first operand)
// makes a not-a-number 0 before anything else: the definitions store silence for it, and
// the peak, which no not-a-number raises, is the same. The 24-bit words have no such pack:
// their not-a-number converts to 0x80000000 (low bytes 0) and the top clamps in integers.
#define LUMETRA_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define LUMETRA_AVX2_LAMBDA __attribute__((target("avx2"), always_inline))
// One source at its gain, or the sum of two at theirs (each product rounded on its own,
// as the lanes add them): eight scaled samples from index i on.
struct OneSource {
    const float* in;
    __m256 gain;
    LUMETRA_AVX2 __m256 at(int32_t i) const { return _mm256_mul_ps(_mm256_loadu_ps(in + i), gain); }
};
// The same on a ramp: each sample at its own gain.
struct RampedSource {
    const float* in;
    const float* gains;
    LUMETRA_AVX2 __m256 at(int32_t i) const { return _mm256_mul_ps(_mm256_loadu_ps(in + i), _mm256_loadu_ps(gains + i)); }
};
struct RampedSources {
    const float* left;
    const float* right;
    const float* gainsLeft;
    const float* gainsRight;
    LUMETRA_AVX2 __m256 at(int32_t i) const
    {
        return _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(left + i), _mm256_loadu_ps(gainsLeft + i)),
                             _mm256_mul_ps(_mm256_loadu_ps(right + i), _mm256_loadu_ps(gainsRight + i)));
    }
};
// A mix's chunk whose two ramps are progressions (see `progression`): the gains g + k D
// computed in the loop, as progressionAt computes them. Through a buffer the mixes lost
// time (four loads for eight frames, and two stores before); the mono and stereo loops,
// which have more room for loads than for arithmetic, were faster with the buffer.
struct Progressed {
    __m256 start, increment;
    LUMETRA_AVX2 explicit Progressed(const Progression& p)
        : start(_mm256_set1_ps(p.start)), increment(_mm256_set1_ps(p.increment))
    {
    }
    // The gains of frames i..i + 7 (k counted from 1), k from the integers: exact.
    LUMETRA_AVX2 __m256 at(int32_t i) const
    {
        const __m256i frame = _mm256_add_epi32(_mm256_set1_epi32(i), _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8));
        const __m256 k = _mm256_cvtepi32_ps(frame);
        return _mm256_add_ps(start, _mm256_mul_ps(k, increment));
    }
};
struct ProgressedSources {
    const float* left;
    const float* right;
    Progressed gainLeft, gainRight;
    LUMETRA_AVX2 __m256 at(int32_t i) const
    {
        return _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(left + i), gainLeft.at(i)),
                             _mm256_mul_ps(_mm256_loadu_ps(right + i), gainRight.at(i)));
    }
};
struct TwoSources {
    const float* left;
    const float* right;
    __m256 gainLeft, gainRight;
    LUMETRA_AVX2 __m256 at(int32_t i) const
    {
        return _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(left + i), gainLeft),
                             _mm256_mul_ps(_mm256_loadu_ps(right + i), gainRight));
    }
};
// Eight scaled samples' signed, rounded magnitudes in 0..top, not-a-number 0; the peak of
// their magnitudes into `peak`, which a not-a-number leaves as it was (the maximum answers
// its second operand then).
LUMETRA_AVX2 __m256i roundedWords8(__m256 v, __m256 top, __m256& peak)
{
    const __m256 a = rounding::magnitudeOf(v);
    peak = _mm256_max_ps(a, peak);
    return rounding::roundedWithSignNaNSilent(a, top, v);
}
// The same for 24 bits, whose top clamps in integers: a not-a-number comes out of the
// rounding as 0x80000000, whose low three bytes are 0.
LUMETRA_AVX2 __m256i roundedWords24(__m256 v, __m256& peak)
{
    const __m256 a = rounding::magnitudeOf(v);
    peak = _mm256_max_ps(a, peak);
    return _mm256_min_epi32(rounding::roundedWithSign(a, _mm256_set1_ps(8388608.0f), v), _mm256_set1_epi32(8388607));
}
// The same sixteen for 8 bits (magnitudes up to 128), with the sign put back in 16-bit words:
// the rounded magnitudes pack without sign, which takes a not-a-number's 0x80000000 (below
// 0) to silence, the scaled samples' bits pack with theirs, and one sign step serves
// sixteen samples, where the 32-bit words took two steps for eight.
template <class Source>
LUMETRA_AVX2 __m256i signedWordsOfBytes(const Source& src, int32_t i, __m256 top, __m256& peak0, __m256& peak1)
{
    const __m256 v = src.at(i), u = src.at(i + 8);
    const __m256 a = rounding::magnitudeOf(v), b = rounding::magnitudeOf(u);
    peak0 = _mm256_max_ps(a, peak0);
    peak1 = _mm256_max_ps(b, peak1);
    const __m256i m = _mm256_packus_epi32(rounding::roundedMagnitude(a, top), rounding::roundedMagnitude(b, top));
    return _mm256_sign_epi16(m, _mm256_packs_epi32(_mm256_castps_si256(v), _mm256_castps_si256(u)));
}
// The 32-bit words at headroom shift s, whose top clamps in integers. From s = 1 on, the
// magnitude clamps at 2^(31 - s), which rounds onto it, and the minimum takes that to the
// top word; the bottom, -2^(31 - s), is the limit itself. At s = 0 the limit is the
// conversion's own: a magnitude from 2^31 on converts to 0x80000000, the low word, which
// the sign keeps for negative values and the compare flips to the high one for positive
// ones. A not-a-number stores 0, as below 32 bits (at s = 0, where 0x80000000 is also
// the words of the largest magnitudes, the magnitude is 0 before the rounding).
LUMETRA_AVX2 __m256i roundedWords32(__m256 v, __m256 top, __m256i high, int32_t shift, __m256& peak)
{
    if (shift != 0) {
        const __m256 a = rounding::magnitudeOf(v);
        peak = _mm256_max_ps(a, peak);
        return _mm256_min_epi32(rounding::roundedWithSignNaNSilent(a, top, v), high);
    }
    const __m256 a = _mm256_max_ps(rounding::magnitudeOf(v), _mm256_setzero_ps());
    peak = _mm256_max_ps(a, peak);
    const __m256i r = _mm256_cvttps_epi32(_mm256_add_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x3EFFFFFF))));
    const __m256 above = _mm256_cmp_ps(v, top, _CMP_GE_OQ);
    return _mm256_xor_si256(_mm256_sign_epi32(r, _mm256_castps_si256(v)), _mm256_castps_si256(above));
}
// The words in a 32-bit format's byte order.
template <class F> LUMETRA_AVX2 __m256i ordered32(__m256i w)
{
    if constexpr (F::kMsb)
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7,
                                                       6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    return w;
}
// The byte order of a 24-bit format's words.
template <class F> LUMETRA_AVX2 __m256i pick24()
{
    return F::kMsb ? rounding::lowThreeBytesReversed() : rounding::lowThreeBytes();
}
using rounding::gathered24;
// Into the one or two destinations (`second` may be null).
LUMETRA_AVX2 void storeBytes(uint8_t* first, uint8_t* second, size_t at, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + at), v);
    if (second != nullptr)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + at), v);
}
// The first 24 bytes of v, exactly (16 and 8).
LUMETRA_AVX2 void storeBytes24(uint8_t* first, uint8_t* second, size_t at, __m256i v)
{
    for (uint8_t* out : {first, second})
        if (out != nullptr) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm256_castsi256_si128(v));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at + 16), _mm256_extracti128_si256(v, 1));
        }
}

// The samples of one step of the writers' AVX2 loops: 32 for 8-bit words, 16 for 16-bit
// ones, 8 for 24- and 32-bit ones. A steady block of at least one step is written whole
// by them (see steadyAvx2).
template <class F> constexpr int32_t kAvx2Step = F::kBytes == 1 ? 32 : F::kBytes == 2 ? 16 : 8;

// One step from sample i on: its words into the one or two destinations and their peaks
// into the two running ones. A 24-bit step stores 32 bytes, whose last 8 belong to the
// next samples (see steadyAvx2).
template <class F, class Source>
LUMETRA_AVX2 void stepAvx2(const Source& src, uint8_t* out, uint8_t* second, int32_t i, __m256 top, __m256i high,
                           int32_t shift, __m256& peak0, __m256& peak1)
{
    if constexpr (F::kBytes == 1) {
        // Four vectors into 32 bytes: the packs leave the 4-sample quarters in the order
        // 0, 2, 4, 6, 1, 3, 5, 7, which one permutation of words undoes.
        const __m256i a = signedWordsOfBytes(src, i, top, peak0, peak1);
        const __m256i b = signedWordsOfBytes(src, i + 16, top, peak0, peak1);
        __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        if constexpr (std::is_same_v<F, U8>)
            bytes = _mm256_xor_si256(bytes, _mm256_set1_epi8(char(0x80)));
        storeBytes(out, second, size_t(i), bytes);
    } else if constexpr (F::kBytes == 2) {
        __m256i words =
            rounding::packed16(roundedWords8(src.at(i), top, peak0), roundedWords8(src.at(i + 8), top, peak1));
        if constexpr (F::kMsb)
            words = _mm256_shuffle_epi8(words, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                                                0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
        storeBytes(out, second, 2 * size_t(i), words);
    } else if constexpr (F::kBytes == 3) {
        // Each half's 12 bytes in a 16-byte store, the high half's over the low one's last 4.
        const __m256i b = _mm256_shuffle_epi8(roundedWords24(src.at(i), peak0), pick24<F>());
        for (uint8_t* to : {out, second})
            if (to != nullptr) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * size_t(i)), _mm256_castsi256_si128(b));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * size_t(i) + 12), _mm256_extracti128_si256(b, 1));
            }
    } else {
        storeBytes(out, second, 4 * size_t(i), ordered32<F>(roundedWords32(src.at(i), top, high, shift, peak0)));
    }
}

// Writes the first samples of the block in steps into one or two destinations and answers
// how many; the rest is the lanes' work. `peak` holds the running peak per lane, in and
// out; `shift` is the 32-bit formats' headroom. Whole (a block of kAvx2Step or more) takes
// every sample: the last step is taken again over the block's end, which stores the words
// its samples had already given (the 24-bit steps there store their 24 bytes exactly), and
// the peak, a maximum, is the same for samples seen twice. So no sample goes through
// the lanes one vector and a copy at a time.
template <class F, bool Whole, class Source>
LUMETRA_AVX2 int32_t steadyAvx2(const Source& src, uint8_t* out, uint8_t* second, int32_t n, __m256& peak,
                                int32_t shift)
{
    const __m256 top = _mm256_set1_ps(F::full(shift));
    const __m256i high = _mm256_set1_epi32(int32_t(0x7FFFFFFFu >> shift));
    __m256 peak0 = peak, peak1 = peak;
    constexpr int32_t kStep = kAvx2Step<F>;
    int32_t i = 0;
    if constexpr (F::kBytes <= 2) {
        for (; i + kStep <= n; i += kStep)
            stepAvx2<F>(src, out, second, i, top, high, shift, peak0, peak1);
        if (Whole && i < n) {
            stepAvx2<F>(src, out, second, n - kStep, top, high, shift, peak0, peak1);
            i = n;
        }
    } else {
        // Two steps at a time, each on its own running peak. A 24-bit step's last 8 bytes
        // are overwritten by the next step: while 8 more samples follow.
        constexpr int32_t kAhead = F::kBytes == 3 ? 8 : 0;
        for (; i + 2 * kStep + kAhead <= n; i += 2 * kStep) {
            stepAvx2<F>(src, out, second, i, top, high, shift, peak0, peak1);
            stepAvx2<F>(src, out, second, i + kStep, top, high, shift, peak1, peak0);
        }
        if (Whole) {
            if constexpr (F::kBytes == 3) {
                for (; n - i > kStep; i += kStep)
                    storeBytes24(out, second, 3 * size_t(i), gathered24(roundedWords24(src.at(i), peak0), pick24<F>()));
                storeBytes24(out, second, 3 * size_t(n - kStep),
                             gathered24(roundedWords24(src.at(n - kStep), peak1), pick24<F>()));
            } else {
                for (; i + kStep <= n; i += kStep)
                    stepAvx2<F>(src, out, second, i, top, high, shift, peak0, peak1);
                if (i < n)
                    stepAvx2<F>(src, out, second, n - kStep, top, high, shift, peak1, peak0);
            }
            i = n;
        }
    }
    peak = _mm256_max_ps(peak0, peak1);
    return i;
}
// The largest of the eight lanes (none is a not-a-number).
LUMETRA_AVX2 float largestOf(__m256 v)
{
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    return _mm_cvtss_f32(_mm_max_ss(m, _mm_shuffle_ps(m, m, 1)));
}
// A partial loop's entry: the running peak per lane from and back into `peak`.
template <class F, class Source>
LUMETRA_AVX2 int32_t partAvx2(const Source& src, uint8_t* out, uint8_t* second, int32_t n, float* peak, int32_t shift)
{
    __m256 running = _mm256_loadu_ps(peak);
    const int32_t done = steadyAvx2<F, false>(src, out, second, n, running, shift);
    _mm256_storeu_ps(peak, running);
    return done;
}
// A steady block of kAvx2Step samples or more, whole: the mono writers' source, and the
// mixes' two. `start` is the running peak before the block; the peak after it is answered.
template <class F>
__attribute__((target("avx2"), noinline)) float steadyMonoAvx2(const float* in, float gain, uint8_t* out, int32_t n,
                                                               float start, int32_t shift)
{
    __m256 peak = _mm256_set1_ps(start);
    steadyAvx2<F, true>(OneSource{in, _mm256_set1_ps(gain)}, out, nullptr, n, peak, shift);
    return largestOf(peak);
}
template <class F>
__attribute__((target("avx2"), noinline)) float steadyMixAvx2(const float* left, const float* right, float gainLeft,
                                                              float gainRight, uint8_t* out, uint8_t* second,
                                                              int32_t n, float start, int32_t shift)
{
    __m256 peak = _mm256_set1_ps(start);
    steadyAvx2<F, true>(TwoSources{left, right, _mm256_set1_ps(gainLeft), _mm256_set1_ps(gainRight)}, out, second, n,
                        peak, shift);
    return largestOf(peak);
}

template <class F>
__attribute__((target("avx2"), noinline)) int32_t rampMonoAvx2(const float* in, const float* gains, uint8_t* out,
                                                               int32_t n, float* peak, int32_t shift)
{
    return partAvx2<F>(RampedSource{in, gains}, out, nullptr, n, peak, shift);
}
template <class F>
__attribute__((target("avx2"), noinline)) int32_t rampMixAvx2(const float* left, const float* right,
                                                              const float* gainsLeft, const float* gainsRight,
                                                              uint8_t* out, uint8_t* second, int32_t n, float* peak,
                                                              int32_t shift)
{
    return partAvx2<F>(RampedSources{left, right, gainsLeft, gainsRight}, out, second, n, peak, shift);
}
template <class F>
__attribute__((target("avx2"), noinline)) int32_t progressionMixAvx2(const float* left, const float* right,
                                                                     Progression pl, Progression pr, uint8_t* out,
                                                                     uint8_t* second, int32_t n, float* peak,
                                                                     int32_t shift)
{
    return partAvx2<F>(ProgressedSources{left, right, Progressed(pl), Progressed(pr)}, out, second, n, peak, shift);
}

// The frames of one step of the interleaved stereo loops: 16 for 8-bit words, 8 for 16- and
// 24-bit ones (the 24-bit loop steps while 8 more frames follow, see stereoAvx2).
template <class F> constexpr int32_t kStereoStep = F::kBytes == 1 ? 16 : 8;

// The same for interleaved stereo: writes the first frames in steps and answers how many.
// peakL and peakR hold each side's running peak per lane, in and out. Whole (a block of
// kStereoStep frames or more) takes every frame, as steadyAvx2 does: the last step is taken
// again over the block's end, and a 24-bit block ends with exact 24-byte stores.
template <class F, bool Whole, class Source>
LUMETRA_AVX2 int32_t stereoAvx2(const Source& sl, const Source& sr, uint8_t* out, int32_t n, __m256& peakL,
                                __m256& peakR)
{
    const __m256 top = _mm256_set1_ps(F::full(0));
    int32_t f = 0;
    if constexpr (F::kBytes == 1) {
        // The packs leave each half's bytes as four left, four right, four left, four
        // right; one byte shuffle pairs them, one permutation puts the quarters in order.
        const __m256i pair = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                                              7, 8, 12, 9, 13, 10, 14, 11, 15);
        auto step = [&](int32_t at) LUMETRA_AVX2_LAMBDA {
            const __m256i a =
                _mm256_packs_epi32(roundedWords8(sl.at(at), top, peakL), roundedWords8(sr.at(at), top, peakR));
            const __m256i b =
                _mm256_packs_epi32(roundedWords8(sl.at(at + 8), top, peakL), roundedWords8(sr.at(at + 8), top, peakR));
            __m256i bytes = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(_mm256_packs_epi16(a, b), pair), 0xD8);
            if constexpr (std::is_same_v<F, U8>)
                bytes = _mm256_xor_si256(bytes, _mm256_set1_epi8(char(0x80)));
            storeBytes(out, nullptr, 2 * size_t(at), bytes);
        };
        for (; f + 16 <= n; f += 16)
            step(f);
        if (Whole && f < n) {
            step(n - 16);
            f = n;
        }
    } else if constexpr (F::kBytes == 2) {
        // Each half packs four left words, then four right ones: one byte shuffle pairs
        // them (and puts each word's bytes in the storage order).
        const __m256i pair = F::kMsb ? _mm256_setr_epi8(1, 0, 9, 8, 3, 2, 11, 10, 5, 4, 13, 12, 7, 6, 15, 14, 1, 0, 9, 8,
                                                        3, 2, 11, 10, 5, 4, 13, 12, 7, 6, 15, 14)
                                     : _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9,
                                                        2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
        auto step = [&](int32_t at) LUMETRA_AVX2_LAMBDA {
            const __m256i words =
                _mm256_packs_epi32(roundedWords8(sl.at(at), top, peakL), roundedWords8(sr.at(at), top, peakR));
            storeBytes(out, nullptr, 4 * size_t(at), _mm256_shuffle_epi8(words, pair));
        };
        for (; f + 8 <= n; f += 8)
            step(f);
        if (Whole && f < n) {
            step(n - 8);
            f = n;
        }
    } else {
        // Frames 0-3 and 4-7 as words in order, each stored as its 24 bytes in a 32-byte
        // store that the next one overwrites: while 8 more frames follow; the block's last
        // steps store the second half's 24 bytes exactly.
        const __m256i pick = pick24<F>();
        auto step = [&](int32_t at, bool exact) LUMETRA_AVX2_LAMBDA {
            const __m256i l = roundedWords24(sl.at(at), peakL), r = roundedWords24(sr.at(at), peakR);
            const __m256i low = _mm256_unpacklo_epi32(l, r), high = _mm256_unpackhi_epi32(l, r);
            storeBytes(out, nullptr, 6 * size_t(at), gathered24(_mm256_permute2x128_si256(low, high, 0x20), pick));
            const __m256i second = gathered24(_mm256_permute2x128_si256(low, high, 0x31), pick);
            if (exact)
                storeBytes24(out, nullptr, 6 * size_t(at) + 24, second);
            else
                storeBytes(out, nullptr, 6 * size_t(at) + 24, second);
        };
        for (; f + 16 <= n; f += 8)
            step(f, false);
        if (Whole) {
            // 8 to 15 frames are left.
            if (n - f > 8)
                step(f, true);
            step(n - 8, true);
            f = n;
        }
    }
    return f;
}
// A steady stereo block of kStereoStep frames or more, whole; each side's running peak
// from `mostL` and `mostR` and back.
template <class F>
__attribute__((target("avx2"), noinline)) void steadyStereoAvx2(const float* left, const float* right, uint8_t* out,
                                                                int32_t n, float gainLeft, float gainRight,
                                                                float& mostL, float& mostR)
{
    __m256 peakL = _mm256_set1_ps(mostL), peakR = _mm256_set1_ps(mostR);
    stereoAvx2<F, true>(OneSource{left, _mm256_set1_ps(gainLeft)}, OneSource{right, _mm256_set1_ps(gainRight)}, out,
                        n, peakL, peakR);
    mostL = largestOf(peakL);
    mostR = largestOf(peakR);
}
// A ramp's chunk: `peak` holds the running peak per lane as the lanes keep it, the even
// lanes the left side's, the odd ones the right's.
template <class F>
__attribute__((target("avx2"), noinline)) int32_t rampStereoAvx2(const float* left, const float* right,
                                                                 const float* gainsLeft, const float* gainsRight,
                                                                 uint8_t* out, int32_t n, float* peak)
{
    __m256 peakL = _mm256_setzero_ps(), peakR = peakL;
    const int32_t f =
        stereoAvx2<F, false>(RampedSource{left, gainsLeft}, RampedSource{right, gainsRight}, out, n, peakL, peakR);
    // Each side's lanes into the lanes' layout: left maxima in the even lanes, right in the odd.
    const __m256 paired = _mm256_max_ps(_mm256_unpacklo_ps(peakL, peakR), _mm256_unpackhi_ps(peakL, peakR));
    _mm256_storeu_ps(peak, _mm256_max_ps(paired, _mm256_loadu_ps(peak)));
    return f;
}
#undef LUMETRA_AVX2_LAMBDA
#undef LUMETRA_AVX2
#endif

template <class F>
LUMETRA_LANES float writeMonoInteger(float* __restrict source, uint8_t* __restrict destination, int32_t n,
                                     float gain, float step, float peak, bool clear, int32_t shift)
{
    const float full = F::full(shift);
    Ramp ramp(full, gain, step, n);
    const float start = std::bit_cast<float>(magnitudeBits(peak * full));
    [[maybe_unused]] const bool avx2 = LUMETRA_CONVERTER_AVX2_LOOPS && __builtin_cpu_supports("avx2");
#if LUMETRA_CONVERTER_AVX2_LOOPS
    if (step == 0.0f && avx2 && n >= kAvx2Step<F>) {
        const float most = steadyMonoAvx2<F>(source, ramp.gain + ramp.step, destination, n, start, shift);
        if (clear)
            clearSource(source, n);
        return F::peak(most, shift);
    }
#endif
    Lanes running = splat(start);
    // A steady gain: every frame uses S × G, the same value the ramp would add up to.
    const Lanes k = splat(ramp.gain + ramp.step);
    float gains[kGainSpace];
    for (int32_t base = 0; base < n; base += kRampChunk) {
        const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
        const float* in = source + base;
        uint8_t* out = destination + base * F::kBytes;
        // On a ramp, the AVX2 loops take the chunk's first `at` samples and the lanes the rest.
        int32_t at = 0;
        if (step == 0.0f) {
            storeChunk<F>(out, nullptr, m, shift, running,
                          [&](int32_t i, int32_t c, Lanes& v) LUMETRA_LANES_LAMBDA { v = lanesAt(in + i, c) * k; });
        } else if (Progression p; progression(ramp, m, p)) {
#if LUMETRA_CONVERTER_AVX2_LOOPS
            if (avx2) {
                progressionGains(p, gains, m);
                at = onPeakLanes(running, [&](float* lanes) LUMETRA_LANES_LAMBDA {
                    return rampMonoAvx2<F>(in, gains, out, m, lanes, shift);
                });
            }
#endif
            storeChunk<F>(out + at * F::kBytes, nullptr, m - at, shift, running,
                          [&](int32_t i, int32_t c, Lanes& v) LUMETRA_LANES_LAMBDA {
                              v = lanesAt(in + at + i, c) * progressionAt(p, at + i);
                          });
            ramp.gain = gainAfter(p, m);
        } else {
            // The chunk's gains first, then its samples at them.
            rampGains(ramp, gains, m);
#if LUMETRA_CONVERTER_AVX2_LOOPS
            if (avx2)
                at = onPeakLanes(running, [&](float* lanes) LUMETRA_LANES_LAMBDA {
                    return rampMonoAvx2<F>(in, gains, out, m, lanes, shift);
                });
#endif
            storeChunk<F>(out + at * F::kBytes, nullptr, m - at, shift, running,
                          [&](int32_t i, int32_t c, Lanes& v) LUMETRA_LANES_LAMBDA {
                              v = lanesAt(in + at + i, c) * lanesAt(gains + at + i, c);
                          });
        }
    }
    if (clear)
        clearSource(source, n);
    return F::peak(largestLane(running, 0, 1), shift);
}

template <class F, bool Both>
LUMETRA_LANES float mixFramesInteger(float* __restrict left, float* __restrict right,
                                     uint8_t* __restrict destinationA, uint8_t* destinationB, int32_t n,
                                     float gainLeft, float gainRight, float stepLeft, float stepRight, float peak,
                                     bool clear, int32_t shift)
{
    const float full = F::full(shift);
    Ramp l(full, gainLeft, stepLeft, n), r(full, gainRight, stepRight, n);
    const float start = std::bit_cast<float>(magnitudeBits(peak * full));
    const bool steady = stepLeft == 0.0f && stepRight == 0.0f;
    [[maybe_unused]] const bool avx2 = LUMETRA_CONVERTER_AVX2_LOOPS && __builtin_cpu_supports("avx2");
#if LUMETRA_CONVERTER_AVX2_LOOPS
    if (steady && avx2 && n >= kAvx2Step<F>) {
        const float most = steadyMixAvx2<F>(left, right, l.gain + l.step, r.gain + r.step, destinationA,
                                            Both ? destinationB : nullptr, n, start, shift);
        if (clear) {
            clearSource(left, n);
            clearSource(right, n);
        }
        return F::peak(most, shift);
    }
#endif
    Lanes running = splat(start);
    // Steady gains: the ramps' sums never move from their first value.
    const Lanes kl = splat(l.gain + l.step), kr = splat(r.gain + r.step);
    float gainsL[kGainSpace], gainsR[kGainSpace];
    for (int32_t base = 0; base < n; base += kRampChunk) {
        const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
        const float* inL = left + base;
        const float* inR = right + base;
        uint8_t* outA = destinationA + base * F::kBytes;
        uint8_t* outB = Both ? destinationB + base * F::kBytes : nullptr;
        // On a ramp, the AVX2 loops take the chunk's first `at` frames and the lanes the rest.
        int32_t at = 0;
        auto rest = [&](auto gains) LUMETRA_LANES_LAMBDA {
            storeChunk<F>(outA + at * F::kBytes, outB ? outB + at * F::kBytes : nullptr, m - at, shift, running,
                          [&](int32_t i, int32_t c, Lanes& v) LUMETRA_LANES_LAMBDA {
                              Lanes gl, gr;
                              gains(at + i, c, gl, gr);
                              v = lanesAt(inL + at + i, c) * gl + lanesAt(inR + at + i, c) * gr;
                          });
        };
        if (steady) {
            rest([&](int32_t, int32_t, Lanes& gl, Lanes& gr) LUMETRA_LANES_LAMBDA {
                gl = kl;
                gr = kr;
            });
        } else if (Progression pl, pr; progression(l, m, pl) && progression(r, m, pr)) {
#if LUMETRA_CONVERTER_AVX2_LOOPS
            if (avx2)
                at = onPeakLanes(running, [&](float* lanes) LUMETRA_LANES_LAMBDA {
                    return progressionMixAvx2<F>(inL, inR, pl, pr, outA, outB, m, lanes, shift);
                });
#endif
            rest([&](int32_t i, int32_t, Lanes& gl, Lanes& gr) LUMETRA_LANES_LAMBDA {
                gl = progressionAt(pl, i);
                gr = progressionAt(pr, i);
            });
            l.gain = gainAfter(pl, m);
            r.gain = gainAfter(pr, m);
        } else {
            rampGains(l, gainsL, m);
            rampGains(r, gainsR, m);
#if LUMETRA_CONVERTER_AVX2_LOOPS
            if (avx2)
                at = onPeakLanes(running, [&](float* lanes) LUMETRA_LANES_LAMBDA {
                    return rampMixAvx2<F>(inL, inR, gainsL, gainsR, outA, outB, m, lanes, shift);
                });
#endif
            rest([&](int32_t i, int32_t c, Lanes& gl, Lanes& gr) LUMETRA_LANES_LAMBDA {
                gl = lanesAt(gainsL + i, c);
                gr = lanesAt(gainsR + i, c);
            });
        }
    }
    if (clear) {
        clearSource(left, n);
        clearSource(right, n);
    }
    return F::peak(largestLane(running, 0, 1), shift);
}

template <class F>
LUMETRA_LANES void writeStereoInteger(float* __restrict left, float* __restrict right,
                                      uint8_t* __restrict destination, int32_t n, float gainLeft, float gainRight,
                                      float stepLeft, float stepRight, float* peakLeft, float* peakRight, bool clear)
{
    const float full = F::full(0);
    Ramp l(full, gainLeft, stepLeft, n), r(full, gainRight, stepRight, n);
    // Interleaved samples: the even lanes hold the left side's peak, the odd ones the right's.
    const float startL = std::bit_cast<float>(magnitudeBits(peakLeft ? *peakLeft * full : 0.0f));
    const float startR = std::bit_cast<float>(magnitudeBits(peakRight ? *peakRight * full : 0.0f));
    Lanes running = {startL, startR, startL, startR, startL, startR, startL, startR};
    constexpr int32_t kFrames = kRampChunk / 2;
    const Lanes kl = splat(l.gain + l.step), kr = splat(r.gain + r.step);
    const bool steady = stepLeft == 0.0f && stepRight == 0.0f;
    [[maybe_unused]] const bool avx2 = LUMETRA_CONVERTER_AVX2_LOOPS && __builtin_cpu_supports("avx2");
#if LUMETRA_CONVERTER_AVX2_LOOPS
    if (steady && avx2 && n >= kStereoStep<F>) {
        float mostL = startL, mostR = startR;
        steadyStereoAvx2<F>(left, right, destination, n, l.gain + l.step, r.gain + r.step, mostL, mostR);
        if (peakLeft)
            *peakLeft = F::peak(mostL, 0);
        if (peakRight)
            *peakRight = F::peak(mostR, 0);
        if (clear) {
            clearSource(left, n);
            clearSource(right, n);
        }
        return;
    }
#endif
    float gainsL[kGainSpace], gainsR[kGainSpace];
    for (int32_t base = 0; base < n; base += kFrames) {
        const int32_t m = n - base < kFrames ? n - base : kFrames;
        const float* inL = left + base;
        const float* inR = right + base;
        uint8_t* out = destination + 2 * base * F::kBytes;
        // On a ramp, the AVX2 loops take the chunk's first `at` frames and the lanes the rest.
        int32_t at = 0;
        auto rest = [&](auto gains) LUMETRA_LANES_LAMBDA {
            storeStereoChunk<F>(out + 2 * at * F::kBytes, m - at, running,
                                [&](int32_t f, int32_t c, Lanes& vl, Lanes& vr) LUMETRA_LANES_LAMBDA {
                                    Lanes gl, gr;
                                    gains(at + f, c, gl, gr);
                                    vl = lanesAt(inL + at + f, c) * gl;
                                    vr = lanesAt(inR + at + f, c) * gr;
                                });
        };
        if (steady) {
            // Steady gains: the ramps' sums never move from their first value.
            rest([&](int32_t, int32_t, Lanes& gl, Lanes& gr) LUMETRA_LANES_LAMBDA {
                gl = kl;
                gr = kr;
            });
        } else if (Progression pl, pr; progression(l, m, pl) && progression(r, m, pr)) {
#if LUMETRA_CONVERTER_AVX2_LOOPS
            if (avx2) {
                progressionGains(pl, gainsL, m);
                progressionGains(pr, gainsR, m);
                at = onPeakLanes(running, [&](float* lanes) LUMETRA_LANES_LAMBDA {
                    return rampStereoAvx2<F>(inL, inR, gainsL, gainsR, out, m, lanes);
                });
            }
#endif
            rest([&](int32_t f, int32_t, Lanes& gl, Lanes& gr) LUMETRA_LANES_LAMBDA {
                gl = progressionAt(pl, f);
                gr = progressionAt(pr, f);
            });
            l.gain = gainAfter(pl, m);
            r.gain = gainAfter(pr, m);
        } else {
            rampGains(l, gainsL, m);
            rampGains(r, gainsR, m);
#if LUMETRA_CONVERTER_AVX2_LOOPS
            if (avx2)
                at = onPeakLanes(running, [&](float* lanes) LUMETRA_LANES_LAMBDA {
                    return rampStereoAvx2<F>(inL, inR, gainsL, gainsR, out, m, lanes);
                });
#endif
            rest([&](int32_t f, int32_t c, Lanes& gl, Lanes& gr) LUMETRA_LANES_LAMBDA {
                gl = lanesAt(gainsL + f, c);
                gr = lanesAt(gainsR + f, c);
            });
        }
    }
    if (peakLeft)
        *peakLeft = F::peak(largestLane(running, 0, 2), 0);
    if (peakRight)
        *peakRight = F::peak(largestLane(running, 1, 2), 0);
    if (clear) {
        clearSource(left, n);
        clearSource(right, n);
    }
}

// The writers as the operations call them, one set of loops per format and clipping, built
// for each instruction set (the inner loops are inlined into each build).
template <class F, bool Clip>
LUMETRA_CONVERTER_CLONES float writeMono(float* source, uint8_t* destination, int32_t n, float gain, float step,
                                         float peak, bool clear, int32_t shift)
{
    if constexpr (isFloat<F>())
        return writeMonoFloat<F, Clip>(source, destination, n, gain, step, peak, clear);
    else
        return writeMonoInteger<F>(source, destination, n, gain, step, peak, clear, shift);
}

template <class F, bool Clip, bool Both>
LUMETRA_CONVERTER_CLONES float mixFrames(float* left, float* right, uint8_t* destinationA, uint8_t* destinationB,
                                         int32_t n, float gainLeft, float gainRight, float stepLeft, float stepRight,
                                         float peak, bool clear, int32_t shift)
{
    if constexpr (isFloat<F>())
        return mixFramesFloat<F, Clip, Both>(left, right, destinationA, destinationB, n, gainLeft, gainRight,
                                             stepLeft, stepRight, peak, clear);
    else
        return mixFramesInteger<F, Both>(left, right, destinationA, destinationB, n, gainLeft, gainRight, stepLeft,
                                         stepRight, peak, clear, shift);
}

template <class F, bool Clip>
LUMETRA_CONVERTER_CLONES void writeStereo(float* left, float* right, uint8_t* destination, int32_t n, float gainLeft,
                                          float gainRight, float stepLeft, float stepRight, float* peakLeft,
                                          float* peakRight, bool clear)
{
    if constexpr (isFloat<F>())
        writeStereoFloat<F, Clip>(left, right, destination, n, gainLeft, gainRight, stepLeft, stepRight, peakLeft,
                                  peakRight, clear);
    else
        writeStereoInteger<F>(left, right, destination, n, gainLeft, gainRight, stepLeft, stepRight, peakLeft,
                              peakRight, clear);
}

} // namespace

// Each operation forwards to its kind's loop with its format.
#define LUMETRA_BODY_READ(F, C) readMono<F>(source, destination, n, gain, 0)
#define LUMETRA_BODY_READ32(F, C) readMono<F>(source, destination, n, gain, shift)
#define LUMETRA_BODY_READST(F, C) readStereo<F>(source, left, right, n, gainLeft, gainRight, 0)
#define LUMETRA_BODY_READST32(F, C) readStereo<F>(source, left, right, n, gainLeft, gainRight, shift)
#define LUMETRA_BODY_WRITE(F, C) return writeMono<F, C>(source, destination, n, gain, step, peak, clear, 0)
#define LUMETRA_BODY_WRITE32(F, C) return writeMono<F, C>(source, destination, n, gain, step, peak, clear, shift)
#define LUMETRA_BODY_MIX(F, C)                                                                               \
    return mixFrames<F, C, true>(left, right, destinationA, destinationB, n, gainLeft, gainRight, stepLeft, \
                                 stepRight, peak, clear, 0)
#define LUMETRA_BODY_MIX32(F, C)                                                                             \
    return mixFrames<F, C, true>(left, right, destinationA, destinationB, n, gainLeft, gainRight, stepLeft, \
                                 stepRight, peak, clear, shift)
#define LUMETRA_BODY_MIXONE(F, C)                                                                           \
    return mixFrames<F, C, false>(left, right, destination, nullptr, n, gainLeft, gainRight, stepLeft,     \
                                  stepRight, peak, clear, 0)
#define LUMETRA_BODY_WRITEST(F, C)                                                                   \
    writeStereo<F, C>(left, right, destination, n, gainLeft, gainRight, stepLeft, stepRight, peakLeft, \
                      peakRight, clear)

#define LUMETRA_DEFINE(kind, name, format, clip)                                \
    LUMETRA_##kind##_RESULT ScalarIntFloatConverter::name(LUMETRA_##kind##_ARGS) \
    {                                                                           \
        LUMETRA_BODY_##kind(format, clip);                                      \
    }
LUMETRA_CONVERTER_OPERATIONS(LUMETRA_DEFINE)
#undef LUMETRA_DEFINE

} // namespace lumetra
