#include "engine/output/SampleTransfer.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

enum Layout { kMono, kInterleaved, kSplit };

// Writes the top `Bytes` bytes of v at p, in the given order.
template <int Bytes, SampleByteOrder Order>
inline void put(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < Bytes; ++k) {
        const uint8_t byte = uint8_t(v >> (24 - 8 * k));
        if constexpr (Order == SampleByteOrder::Msb)
            p[k] = byte;
        else
            p[Bytes - 1 - k] = byte;
    }
}

// The 32-bit integer that rounding left in a float channel's word.
inline uint32_t wordAt(const float* channel, int32_t i)
{
    uint32_t v;
    std::memcpy(&v, channel + i, sizeof v);
    return v;
}

// Integer packers: the samples are 32-bit integers stored in the float channels' words.
template <int Bytes, Layout L, SampleByteOrder Order, bool Unsigned = false>
void packInt(const float* left, const float* right, void* outL, void* outR, int32_t count)
{
    constexpr uint32_t flip = Unsigned ? 0x80000000u : 0;
    uint8_t* a = static_cast<uint8_t*>(outL);
    uint8_t* b = static_cast<uint8_t*>(outR);
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (L == kMono) {
            put<Bytes, Order>(a + i * Bytes, wordAt(left, i) ^ flip);
        } else if constexpr (L == kInterleaved) {
            put<Bytes, Order>(a + 2 * i * Bytes, wordAt(left, i) ^ flip);
            put<Bytes, Order>(a + (2 * i + 1) * Bytes, wordAt(right, i) ^ flip);
        } else {
            put<Bytes, Order>(a + i * Bytes, wordAt(left, i) ^ flip);
            put<Bytes, Order>(b + i * Bytes, wordAt(right, i) ^ flip);
        }
    }
}

template <Layout L, SampleByteOrder Order>
void packFloat(const float* left, const float* right, void* outL, void* outR, int32_t count)
{
    uint8_t* a = static_cast<uint8_t*>(outL);
    uint8_t* b = static_cast<uint8_t*>(outR);
    auto word = [](float x) { return std::bit_cast<uint32_t>(x); };
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (L == kMono) {
            put<4, Order>(a + 4 * i, word(left[i]));
        } else if constexpr (L == kInterleaved) {
            put<4, Order>(a + 8 * i, word(left[i]));
            put<4, Order>(a + 8 * i + 4, word(right[i]));
        } else {
            put<4, Order>(a + 4 * i, word(left[i]));
            put<4, Order>(b + 4 * i, word(right[i]));
        }
    }
}

using IntPacker = void (*)(const float*, const float*, void*, void*, int32_t);
using FloatPacker = void (*)(const float*, const float*, void*, void*, int32_t);
constexpr SampleByteOrder kMsb = SampleByteOrder::Msb;
constexpr SampleByteOrder kLsb = SampleByteOrder::Lsb;

// The packers by name.
constexpr IntPacker packU8Mono = &packInt<1, kMono, kMsb, true>;
constexpr IntPacker packS8Mono = &packInt<1, kMono, kMsb>;
constexpr IntPacker pack16MonoMsb = &packInt<2, kMono, kMsb>;
constexpr IntPacker pack16MonoLsb = &packInt<2, kMono, kLsb>;
constexpr IntPacker pack24MonoMsb = &packInt<3, kMono, kMsb>;
constexpr IntPacker pack24MonoLsb = &packInt<3, kMono, kLsb>;
constexpr IntPacker packU8Interleaved = &packInt<1, kInterleaved, kMsb, true>;
constexpr IntPacker packS8Interleaved = &packInt<1, kInterleaved, kMsb>;
constexpr IntPacker pack16InterleavedMsb = &packInt<2, kInterleaved, kMsb>;
constexpr IntPacker pack16InterleavedLsb = &packInt<2, kInterleaved, kLsb>;
constexpr IntPacker pack24InterleavedMsb = &packInt<3, kInterleaved, kMsb>;
constexpr IntPacker pack24InterleavedLsb = &packInt<3, kInterleaved, kLsb>;
constexpr IntPacker packU8Split = &packInt<1, kSplit, kMsb, true>;
constexpr IntPacker packS8Split = &packInt<1, kSplit, kMsb>;
constexpr IntPacker pack16SplitMsb = &packInt<2, kSplit, kMsb>;
constexpr IntPacker pack16SplitLsb = &packInt<2, kSplit, kLsb>;
constexpr IntPacker pack24SplitMsb = &packInt<3, kSplit, kMsb>;
constexpr IntPacker pack24SplitLsb = &packInt<3, kSplit, kLsb>;
constexpr FloatPacker packFloatMonoMsb = &packFloat<kMono, kMsb>;
constexpr FloatPacker packFloatMonoLsb = &packFloat<kMono, kLsb>;
constexpr FloatPacker packFloatInterleavedMsb = &packFloat<kInterleaved, kMsb>;
constexpr FloatPacker packFloatInterleavedLsb = &packFloat<kInterleaved, kLsb>;
constexpr FloatPacker packFloatSplitMsb = &packFloat<kSplit, kMsb>;
constexpr FloatPacker packFloatSplitLsb = &packFloat<kSplit, kLsb>;

IntPacker chooseIntPacker(const TransferTarget& t)
{
    const int layout = t.mono ? 0 : t.interleaved ? 1 : 2;
    const bool lsb = t.order == kLsb;
    static constexpr IntPacker k8[2][3] = {{packS8Mono, packS8Interleaved, packS8Split},
                                           {packU8Mono, packU8Interleaved, packU8Split}};
    static constexpr IntPacker k16[2][3] = {{pack16MonoMsb, pack16InterleavedMsb, pack16SplitMsb},
                                            {pack16MonoLsb, pack16InterleavedLsb, pack16SplitLsb}};
    static constexpr IntPacker k24[2][3] = {{pack24MonoMsb, pack24InterleavedMsb, pack24SplitMsb},
                                            {pack24MonoLsb, pack24InterleavedLsb, pack24SplitLsb}};
    switch (t.bytesPerSample) {
    case 1:
        return k8[t.unsigned8 ? 1 : 0][layout];
    case 2:
        return k16[lsb ? 1 : 0][layout];
    case 3:
        return k24[lsb ? 1 : 0][layout];
    default:
        return nullptr;
    }
}

FloatPacker chooseFloatPacker(const TransferTarget& t)
{
    static constexpr FloatPacker k[2][3] = {{packFloatMonoMsb, packFloatInterleavedMsb, packFloatSplitMsb},
                                            {packFloatMonoLsb, packFloatInterleavedLsb, packFloatSplitLsb}};
    return k[t.order == kLsb ? 1 : 0][t.mono ? 0 : t.interleaved ? 1 : 2];
}

inline float lerp(float a, float b, double f) { return float((1.0 - f) * a + f * b); }

} // namespace

int32_t roundToInt32(float x)
{
    const double v = x >= 0 ? double(x) + 0.5 : double(x) - 0.5;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v != v)
        return 0;
    return int32_t(v);
}

int32_t resampleAny(ResampleState& s, const float* inL, const float* inR, float* outL, float* outR, int32_t count)
{
    if (count <= 0)
        return 0;
    const float lastInL = inL[count - 1], lastInR = inR ? inR[count - 1] : 0.0f;
    int32_t n = 0;
    // Outputs are written one step late: an in-place call never overwrites a sample that
    // a later output still reads (each output reads at or beyond its own index).
    float heldL = 0, heldR = 0;
    bool held = false;
    auto emit = [&](float l, float r) {
        if (held) {
            outL[n] = heldL;
            if (outR)
                outR[n] = heldR;
            ++n;
        }
        heldL = l;
        heldR = r;
        held = true;
    };
    double phase = s.phase;
    while (phase < 1.0) {
        emit(lerp(s.lastL, inL[0], phase), inR ? lerp(s.lastR, inR[0], phase) : 0.0f);
        phase += s.step;
    }
    double x = phase - 1.0;
    while (x < double(count - 1)) {
        const int32_t i = int32_t(x);
        const double f = x - double(i);
        emit(lerp(inL[i], inL[i + 1], f), inR ? lerp(inR[i], inR[i + 1], f) : 0.0f);
        x += s.step;
    }
    if (held) {
        outL[n] = heldL;
        if (outR)
            outR[n] = heldR;
        ++n;
    }
    s.lastL = lastInL;
    s.lastR = lastInR;
    s.phase = x - double(count - 1);
    s.pending = s.phase < 1.0 ? 1 : 0;
    return n;
}

int32_t resampleUp(ResampleState& s, const float* inL, const float* inR, float* outL, float* outR, int32_t count)
{
    if (count <= 0)
        return 0;
    int32_t n = 0;
    auto out = [&](float a, float b, float c, float d, double f) {
        outL[n] = lerp(a, b, f);
        if (outR)
            outR[n] = inR ? lerp(c, d, f) : 0.0f;
        ++n;
    };
    double phase = s.phase;
    while (phase < 1.0) {
        out(s.lastL, inL[0], s.lastR, inR ? inR[0] : 0.0f, phase);
        phase += s.step;
    }
    phase -= 1.0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        while (phase < 1.0) {
            out(inL[i], inL[i + 1], inR ? inR[i] : 0.0f, inR ? inR[i + 1] : 0.0f, phase);
            phase += s.step;
        }
        phase -= 1.0;
    }
    s.lastL = inL[count - 1];
    s.lastR = inR ? inR[count - 1] : 0.0f;
    s.phase = phase;
    s.pending = s.phase < 1.0 ? 1 : 0;
    return n;
}

int32_t resampleDown(ResampleState& s, const float* inL, const float* inR, float* outL, float* outR, int32_t count)
{
    // The general loop writes each output one step late, which is what in place needs.
    return resampleAny(s, inL, inR, outL, outR, count);
}

int32_t resample(ResampleState& s, const float* inL, const float* inR, float* outL, float* outR, double sourceRate,
                 double destinationRate, int32_t count)
{
    if (s.step == 0 || sourceRate != s.inRate || destinationRate != s.outRate) {
        s.inRate = sourceRate;
        s.outRate = destinationRate;
        s.step = 0;
        if (!(sourceRate > 0) || !(destinationRate > 0))
            return 0;
        const double step = sourceRate / destinationRate;
        if (step < 0.01 || step > 100)
            return 0;
        s.step = step;
        s.phase = 1.0;
        s.lastL = s.lastR = 0;
        s.pending = 0;
    }
    if (s.step > 0.5 && s.step < 1.0)
        return resampleUp(s, inL, inR, outL, outR, count);
    if (s.step >= 1.0 && s.step < 2.0)
        return resampleDown(s, inL, inR, outL, outR, count);
    return resampleAny(s, inL, inR, outL, outR, count);
}

int32_t transferSamples(ResampleState& state, float gainL, float gainR, double sourceRate, double destinationRate,
                        float* left, float* right, const TransferTarget& target, float* scratchL, float* scratchR,
                        int32_t count)
{
    if (count <= 0)
        return 0;
    const int32_t bytes = target.bytesPerSample;
    if (bytes < 1 || bytes > 4)
        return 0;
    if (sourceRate != destinationRate) {
        if (destinationRate <= sourceRate) {
            count = resample(state, left, right, left, right, sourceRate, destinationRate, count);
        } else {
            if (!scratchL || !scratchR)
                return 0;
            count = resample(state, left, right, scratchL, scratchR, sourceRate, destinationRate, count);
            left = scratchL;
            right = scratchR;
        }
        if (count <= 0)
            return 0;
    }
    if (bytes == 4) {
        const float gl = gainL / 2147483648.0f, gr = gainR / 2147483648.0f;
        if (target.mono) {
            for (int32_t i = 0; i < count; ++i)
                left[i] = left[i] * gl + right[i] * gr;
        } else {
            for (int32_t i = 0; i < count; ++i) {
                left[i] *= gl;
                right[i] *= gr;
            }
        }
        chooseFloatPacker(target)(left, right, target.left, target.right, count);
        return count;
    }
    // The integers take the floats' place in the channels.
    auto store = [](float* channel, int32_t i, int32_t v) { std::memcpy(channel + i, &v, sizeof v); };
    if (target.mono) {
        for (int32_t i = 0; i < count; ++i)
            store(left, i, roundToInt32(left[i] * gainL + right[i] * gainR));
    } else {
        for (int32_t i = 0; i < count; ++i) {
            store(left, i, roundToInt32(left[i] * gainL));
            store(right, i, roundToInt32(right[i] * gainR));
        }
    }
    chooseIntPacker(target)(left, right, target.left, target.right, count);
    return count;
}

} // namespace lumetra
