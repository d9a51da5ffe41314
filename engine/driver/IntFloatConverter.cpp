#include "engine/driver/IntFloatConverter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// This unit depends on nothing but the standard library, so that an optional image can
// be built from it alone.

namespace lumetra {

namespace {

// The loops are built twice, for the baseline and for AVX2 (twice the width, and the
// unsigned compares), and the loader picks the one this processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define LUMETRA_CONVERTER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMETRA_CONVERTER_CLONES
#endif

// Single-precision scales of the readers: 1/32767 and 1/8388607 as the formats define them.
const float kScale8 = 1.0f / 128.0f;
const float kScale16 = std::bit_cast<float>(0x38000100u);
const float kScale24 = std::bit_cast<float>(0x34000001u);
// 2^31 - 256: the largest single-precision value below 2^31.
constexpr float kFull24 = 2147483392.0f;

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
inline void store16(uint8_t* p, uint16_t v, bool msb)
{
    const uint16_t word = (msb == (std::endian::native == std::endian::big)) ? v : __builtin_bswap16(v);
    std::memcpy(p, &word, 2);
}

// Rounds half away from zero; exact for every float within the int32 range, since
// x - trunc(x) is exact. Written with selects so that loops over it vectorise.
//
// The integer stores clamp in float first (a select per bound, the value itself otherwise)
// and convert once: a loop whose every step is a select or a conversion vectorises, where
// choosing between an integer bound and a converted value kept a branch in it. A NaN
// converts to the processor's integer indefinite (0x80000000) as it did before.
inline int32_t roundHalfAway(float x)
{
    const int32_t whole = int32_t(x);
    const float fraction = x - float(whole);
    return whole + int32_t(fraction >= 0.5f) - int32_t(fraction <= -0.5f);
}

// The same for |x| below 2^31 - 128, in fewer steps: the largest float below one half,
// added to |x|, carries exactly the halves and above into the next whole number (checked
// for every float in that range), and truncation keeps the sign's side.
inline int32_t roundHalfAwayBelow31(float x)
{
    const float belowHalf = std::bit_cast<float>(0x3EFFFFFFu);
    return int32_t(std::copysign(std::fabs(x) + belowHalf, x));
}

// |x| as ordered bits, NaN as 0: a running maximum over these vectorises where a float
// comparison would not, and equals the float maximum.
inline uint32_t magnitudeBits(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu;
    return bits & (0u - uint32_t(bits <= 0x7F800000u));
}
inline uint32_t maxBits(uint32_t a, uint32_t b) { return a > b ? a : b; }

// One stored format: its size, how a value reads, its full scale for writing, how a
// ramped value is stored and how the running peak turns back into full-scale units.
struct S8 {
    static constexpr int32_t kBytes = 1;
    static float scale(int32_t) { return kScale8; }
    static float value(const uint8_t* p, int32_t) { return float(int8_t(p[0])); }
    static float full(int32_t) { return 128.0f; }
    static void store(uint8_t* p, float x, int32_t, bool)
    {
        float y = x < -128.0f ? -128.0f : x;
        y = y >= 128.0f ? 127.0f : y;
        p[0] = uint8_t(int32_t(y));
    }
    static float peak(float running, int32_t) { return running * kScale8; }
};
struct U8 : S8 {
    static float value(const uint8_t* p, int32_t) { return float(int32_t(p[0]) - 128); }
    static void store(uint8_t* p, float x, int32_t, bool)
    {
        float y = x + 128.0f;
        y = y < 0.0f ? 0.0f : y;
        y = y >= 256.0f ? 255.0f : y;
        p[0] = uint8_t(int32_t(y));
    }
};
template <bool Msb>
struct S16 {
    static constexpr int32_t kBytes = 2;
    static float scale(int32_t) { return kScale16; }
    static float value(const uint8_t* p, int32_t)
    {
        return float(int16_t(Msb ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0])));
    }
    static float full(int32_t) { return 32767.0f; }
    static void store(uint8_t* p, float x, int32_t, bool)
    {
        float y = x < -32767.0f ? -32768.0f : x;
        y = y >= 32767.0f ? 32767.0f : y;
        store16(p, uint16_t(roundHalfAwayBelow31(y)), Msb);
    }
    static float peak(float running, int32_t) { return running * kScale16; }
};
template <bool Msb>
struct S24 {
    static constexpr int32_t kBytes = 3;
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
    static float full(int32_t) { return kFull24; }
    // The sample's three bytes in storage order, as the low bytes of a little-endian word.
    static uint32_t packed(float x)
    {
        float y = x < -kFull24 ? -2147483648.0f : x;
        y = y >= kFull24 ? kFull24 : y;
        const uint32_t v = uint32_t(roundHalfAway(y));
        return Msb ? (__builtin_bswap32(v) & 0xFFFFFFu) : v >> 8;
    }
    static void store(uint8_t* p, float x, int32_t, bool)
    {
        const uint32_t u = packed(x);
        p[0] = uint8_t(u);
        p[1] = uint8_t(u >> 8);
        p[2] = uint8_t(u >> 16);
    }
    // Four samples make three whole words: stored so, byte stores a loop would make one at
    // a time become word stores that vectorise. Measured, that pays for interleaved pairs
    // and for the swapped byte order; single little-endian samples vectorise as they are.
    static constexpr bool kRunsMono = Msb;
    static void storeRun(uint8_t* p, const float* x, int32_t n)
    {
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const uint32_t u0 = packed(x[i]), u1 = packed(x[i + 1]), u2 = packed(x[i + 2]), u3 = packed(x[i + 3]);
            store32(p + 3 * i, u0 | u1 << 24, false);
            store32(p + 3 * i + 4, u1 >> 8 | u2 << 16, false);
            store32(p + 3 * i + 8, u2 >> 16 | u3 << 8, false);
        }
        for (; i < n; ++i)
            store(p + 3 * i, x[i], 0, true);
    }
    static float peak(float running, int32_t) { return running * kScale24 * (1.0f / 256.0f); }
};
template <bool Msb>
struct S32 {
    static constexpr int32_t kBytes = 4;
    static float scale(int32_t s)
    {
        return 1.0f / float(double((int64_t(1) << (31 - s)) - 1) * double(int64_t(1) << s));
    }
    static float value(const uint8_t* p, int32_t s) { return float(int32_t(load32(p, Msb) << s)); }
    static float full(int32_t s) { return float((int64_t(1) << (31 - s)) - 1); }
    static void store(uint8_t* p, float x, int32_t s, bool)
    {
        // The bounds are not all floats (2^31 - 1): the masks choose them in integers. A NaN
        // stores 0.
        const float top = full(s);
        const int32_t high = int32_t(0x7FFFFFFFu >> s), low = int32_t(0x80000000u) >> s;
        float y = x < -top ? 0.0f : x;
        y = y >= top ? 0.0f : y;
        const int32_t r = roundHalfAway(y);
        const int32_t above = -int32_t(x >= top), below = -int32_t(x < -top), number = -int32_t(x == x);
        store32(p, uint32_t(((r & ~(above | below)) | (high & above) | (low & below)) & number), Msb);
    }
    static float peak(float running, int32_t s) { return running / full(s); }
};
template <bool Msb>
struct F32 {
    static constexpr int32_t kBytes = 4;
    static float scale(int32_t) { return 1.0f; }
    static float value(const uint8_t* p, int32_t) { return std::bit_cast<float>(load32(p, Msb)); }
    static float full(int32_t) { return 1.0f; }
    static void store(uint8_t* p, float x, int32_t, bool clip)
    {
        // Each select in the form of the processor's minimum and maximum, which keep a NaN
        // as the plain comparisons do, so that the loops over it vectorise.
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

// Formats that store a chunk of samples at once (see S24::storeRun), in stereo and, where
// it pays, in mono blocks too.
template <class F, bool Stereo>
constexpr bool storesRuns()
{
    if constexpr (requires(uint8_t* p, const float* x) { F::storeRun(p, x, 0); })
        return Stereo || F::kRunsMono;
    return false;
}

// Formats that read four samples at a time (see S24::loadRun): measured, that pays for
// interleaved pairs; single samples vectorise as they are.
template <class F>
constexpr bool loadsRuns()
{
    return requires(const uint8_t* p, int32_t* words) { F::loadRun(p, words); };
}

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
    for (int32_t i = 0; i < n; ++i)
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

// Ramps are computed in chunks: the gains are summed frame by frame as the ramp defines
// them, and the conversion loop over a chunk's gains then runs as vector code.
constexpr int32_t kRampChunk = 256;

inline void rampGains(Ramp& ramp, float* gains, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        ramp.gain += ramp.step;
        gains[i] = ramp.gain;
    }
}

// A chunk's gains for both sides: the ramps' running sums, or, when neither ramps, the
// constant gains (gain + step, the first sum, which a steady ramp never moves past).
inline void chunkGains(Ramp& l, Ramp& r, bool steady, float* gainsL, float* gainsR, int32_t n)
{
    if (steady) {
        std::fill(gainsL, gainsL + n, l.gain + l.step);
        std::fill(gainsR, gainsR + n, r.gain + r.step);
        return;
    }
    rampGains(l, gainsL, n);
    rampGains(r, gainsR, n);
}

inline void clearSource(float* source, int32_t n) { std::memset(source, 0, size_t(n) * sizeof(float)); }

template <class F, bool Clip>
LUMETRA_CONVERTER_CLONES float writeMono(float* __restrict source, uint8_t* __restrict destination, int32_t n, float gain, float step, float peak, bool clear,
                int32_t shift)
{
    const float full = F::full(shift);
    Ramp ramp(full, gain, step, n);
    uint32_t running = magnitudeBits(peak * full);
    if constexpr (storesRuns<F, false>()) {
        float gains[kRampChunk], x[kRampChunk];
        const float k = ramp.gain + ramp.step;
        for (int32_t base = 0; base < n; base += kRampChunk) {
            const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
            if (step != 0.0f)
                rampGains(ramp, gains, m);
            else
                std::fill(gains, gains + m, k);
            for (int32_t i = 0; i < m; ++i) {
                x[i] = source[base + i] * gains[i];
                running = maxBits(running, magnitudeBits(x[i]));
            }
            F::storeRun(destination + base * F::kBytes, x, m);
        }
    } else if (step == 0.0f) {
        // A steady gain: every frame uses S × G, the same value the ramp would add up to.
        const float k = ramp.gain + ramp.step;
        for (int32_t i = 0; i < n; ++i) {
            const float x = source[i] * k;
            running = maxBits(running, magnitudeBits(x));
            F::store(destination + i * F::kBytes, x, shift, Clip);
        }
    } else {
        float gains[kRampChunk];
        for (int32_t base = 0; base < n; base += kRampChunk) {
            const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
            rampGains(ramp, gains, m);
            const float* in = source + base;
            uint8_t* out = destination + base * F::kBytes;
            for (int32_t i = 0; i < m; ++i) {
                const float x = in[i] * gains[i];
                running = maxBits(running, magnitudeBits(x));
                F::store(out + i * F::kBytes, x, shift, Clip);
            }
        }
    }
    if (clear)
        clearSource(source, n);
    return F::peak(std::bit_cast<float>(running), shift);
}

template <class F, bool Clip, bool Both>
LUMETRA_CONVERTER_CLONES float mixFrames(float* __restrict left, float* __restrict right, uint8_t* __restrict destinationA, uint8_t* destinationB, int32_t n,
                float gainLeft, float gainRight, float stepLeft, float stepRight, float peak, bool clear, int32_t shift)
{
    const float full = F::full(shift);
    Ramp l(full, gainLeft, stepLeft, n), r(full, gainRight, stepRight, n);
    uint32_t running = magnitudeBits(peak * full);
    if constexpr (storesRuns<F, false>()) {
        const bool steady = stepLeft == 0.0f && stepRight == 0.0f;
        float gainsL[kRampChunk], gainsR[kRampChunk], x[kRampChunk];
        for (int32_t base = 0; base < n; base += kRampChunk) {
            const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
            chunkGains(l, r, steady, gainsL, gainsR, m);
            for (int32_t i = 0; i < m; ++i) {
                x[i] = left[base + i] * gainsL[i] + right[base + i] * gainsR[i];
                running = maxBits(running, magnitudeBits(x[i]));
            }
            F::storeRun(destinationA + base * F::kBytes, x, m);
            if constexpr (Both)
                F::storeRun(destinationB + base * F::kBytes, x, m);
        }
        if (clear) {
            clearSource(left, n);
            clearSource(right, n);
        }
        return F::peak(std::bit_cast<float>(running), shift);
    }
    if (stepLeft == 0.0f && stepRight == 0.0f) {
        // Steady gains: the ramp's sums never move from their first value.
        const float kl = l.gain + l.step, kr = r.gain + r.step;
        for (int32_t k = 0; k < n; ++k) {
            const float x = left[k] * kl + right[k] * kr;
            running = maxBits(running, magnitudeBits(x));
            F::store(destinationA + k * F::kBytes, x, shift, Clip);
            if constexpr (Both)
                F::store(destinationB + k * F::kBytes, x, shift, Clip);
        }
        if (clear) {
            clearSource(left, n);
            clearSource(right, n);
        }
        return F::peak(std::bit_cast<float>(running), shift);
    }
    float gainsL[kRampChunk], gainsR[kRampChunk];
    for (int32_t base = 0; base < n; base += kRampChunk) {
        const int32_t m = n - base < kRampChunk ? n - base : kRampChunk;
        rampGains(l, gainsL, m);
        rampGains(r, gainsR, m);
        for (int32_t i = 0; i < m; ++i) {
            const int32_t k = base + i;
            const float x = left[k] * gainsL[i] + right[k] * gainsR[i];
            running = maxBits(running, magnitudeBits(x));
            F::store(destinationA + k * F::kBytes, x, shift, Clip);
            if constexpr (Both)
                F::store(destinationB + k * F::kBytes, x, shift, Clip);
        }
    }
    if (clear) {
        clearSource(left, n);
        clearSource(right, n);
    }
    return F::peak(std::bit_cast<float>(running), shift);
}

template <class F, bool Clip>
LUMETRA_CONVERTER_CLONES void writeStereo(float* left, float* right, uint8_t* destination, int32_t n, float gainLeft,
                 float gainRight, float stepLeft, float stepRight, float* peakLeft, float* peakRight, bool clear)
{
    const float full = F::full(0);
    Ramp l(full, gainLeft, stepLeft, n), r(full, gainRight, stepRight, n);
    uint32_t runningL = magnitudeBits(peakLeft ? *peakLeft * full : 0.0f);
    uint32_t runningR = magnitudeBits(peakRight ? *peakRight * full : 0.0f);
    auto frame = [&](int32_t i, float gl, float gr) {
        const float xl = left[i] * gl, xr = right[i] * gr;
        runningL = maxBits(runningL, magnitudeBits(xl));
        runningR = maxBits(runningR, magnitudeBits(xr));
        F::store(destination + (i * 2) * F::kBytes, xl, 0, Clip);
        F::store(destination + (i * 2 + 1) * F::kBytes, xr, 0, Clip);
    };
    if constexpr (storesRuns<F, true>()) {
        // Frames interleaved into a chunk of samples, then stored as one run.
        constexpr int32_t kFrames = kRampChunk / 2;
        const bool steady = stepLeft == 0.0f && stepRight == 0.0f;
        float gainsL[kFrames], gainsR[kFrames], x[kRampChunk];
        for (int32_t base = 0; base < n; base += kFrames) {
            const int32_t m = n - base < kFrames ? n - base : kFrames;
            chunkGains(l, r, steady, gainsL, gainsR, m);
            for (int32_t i = 0; i < m; ++i) {
                x[2 * i] = left[base + i] * gainsL[i];
                x[2 * i + 1] = right[base + i] * gainsR[i];
                runningL = maxBits(runningL, magnitudeBits(x[2 * i]));
                runningR = maxBits(runningR, magnitudeBits(x[2 * i + 1]));
            }
            F::storeRun(destination + 2 * base * F::kBytes, x, 2 * m);
        }
    } else if (stepLeft == 0.0f && stepRight == 0.0f) {
        // Steady gains: the ramp's sums never move from their first value.
        const float kl = l.gain + l.step, kr = r.gain + r.step;
        for (int32_t i = 0; i < n; ++i)
            frame(i, kl, kr);
    } else {
        float gainsL[kRampChunk], gainsR[kRampChunk];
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
