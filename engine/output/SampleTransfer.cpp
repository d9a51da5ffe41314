/*
 * Turns blocks of float stereo into packed export samples. Control enters at transferSamples,
 * which first changes the rate if needed, in place going down and into scratch going up, while
 * ResampleState carries the fractional position and last input samples from block to block. Float
 * exports are then scaled and packed. For 16- and 24-bit exports a vector loop may take the whole
 * steps from the start of the block; the remaining frames, and 8-bit exports, are rounded into the
 * float channels' own words and packed from there. Both routes use the same gains and layouts, so
 * they join within one block.
 */
#include "engine/output/SampleTransfer.h"

#include <bit>
#include <cmath>
#include <cstring>

// The integer exports round and pack in one AVX2 pass where the processor has it (picked at
// run time, as the converters do); elsewhere, and for the last frames, the loops below.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define LUMETRA_TRANSFER_AVX2 1
#include "engine/driver/RoundingAvx2.h"

#include <immintrin.h>
#else
#define LUMETRA_TRANSFER_AVX2 0
#endif

namespace lumetra {

namespace {

// The order matters: the packer tables have their columns in this order and are indexed with 0, 1
// and 2.
enum Layout { kMono, kInterleaved, kSplit };

// Writes the top `Bytes` bytes of v at p, in the given order.
template <int Bytes, SampleByteOrder Order>
inline void put(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < Bytes; ++k) {
        // Takes bytes from the top down, so narrower formats drop the low bits without rounding
        // again. 0x12345678 in three bytes is 12 34 56 with Msb and 56 34 12 with Lsb.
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
    // The word holds integer bits in float storage; copying the bytes avoids reading it through a
    // pointer of the wrong type.
    std::memcpy(&v, channel + i, sizeof v);
    return v;
}

// Integer packers: the samples are 32-bit integers stored in the float channels' words.
template <int Bytes, Layout L, SampleByteOrder Order, bool Unsigned = false>
void packInt(const float* left, const float* right, void* outL, void* outR, int32_t count)
{
    // Flipping the sign bit moves signed samples to the unsigned range: 0 becomes byte 128,
    // INT32_MIN byte 0 and INT32_MAX byte 255.
    constexpr uint32_t flip = Unsigned ? 0x80000000u : 0;
    uint8_t* a = static_cast<uint8_t*>(outL);
    uint8_t* b = static_cast<uint8_t*>(outR);
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (L == kMono) {
            put<Bytes, Order>(a + i * Bytes, wordAt(left, i) ^ flip);
        } else if constexpr (L == kInterleaved) {
            // A frame takes two samples here, so frame i starts at 2 * i * Bytes; for 24-bit,
            // frame 5 has its left sample at byte 30 and its right at 33. The second buffer is not
            // touched.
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
    // The float's bit pattern is stored as it is, without clipping, so values beyond 1.0 survive
    // in a float export.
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

// Picks by size, then byte order (signedness for 8-bit, where order means nothing), then layout.
// The mono flag wins over interleaved. Sizes other than 1 to 3 give null, so the caller must rule
// them out before calling the result.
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

// Has an entry for every combination of order and layout, so the result is never null.
FloatPacker chooseFloatPacker(const TransferTarget& t)
{
    static constexpr FloatPacker k[2][3] = {{packFloatMonoMsb, packFloatInterleavedMsb, packFloatSplitMsb},
                                            {packFloatMonoLsb, packFloatInterleavedLsb, packFloatSplitLsb}};
    return k[t.order == kLsb ? 1 : 0][t.mono ? 0 : t.interleaved ? 1 : 2];
}

#if LUMETRA_TRANSFER_AVX2
#define LUMETRA_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Eight samples rounded as roundToInt32 rounds them, in the bits that the packers keep (the
// top three bytes): beyond the 32-bit range the words stop at +-2147483520, whose top bytes
// are the saturated words' own. A not-a-number becomes 0, as there.
LUMETRA_AVX2 __m256i roundedWords(__m256 x)
{
    const __m256i r = rounding::roundedWithSign(rounding::magnitudeOf(x), _mm256_set1_ps(2147483520.0f), x);
    // A not-a-number is the one value that compares unordered with itself; its lane becomes all
    // ones, and the and-not clears that word to 0.
    return _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(x, x, _CMP_UNORD_Q)), r);
}

// The frames' words: one channel times its gain, or the mono sum of both.
template <bool Mono>
LUMETRA_AVX2 __m256i leftWords(const float* left, const float* right, __m256 gl, __m256 gr, int32_t i)
{
    // In mono the two products are added before rounding, so the sum is rounded and saturated
    // once, as in the scalar loop. Two channels that would each pass full scale with opposite
    // signs can still cancel.
    const __m256 l = _mm256_mul_ps(_mm256_loadu_ps(left + i), gl);
    if constexpr (Mono)
        return roundedWords(_mm256_add_ps(l, _mm256_mul_ps(_mm256_loadu_ps(right + i), gr)));
    else
        return roundedWords(l);
}
LUMETRA_AVX2 __m256i rightWords(const float* right, __m256 gr, int32_t i)
{
    return roundedWords(_mm256_mul_ps(_mm256_loadu_ps(right + i), gr));
}

LUMETRA_AVX2 void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// The first 24 bytes of v, nothing past them.
LUMETRA_AVX2 void store24(uint8_t* p, __m256i v)
{
    // Sixteen bytes and then eight: a plain 32-byte store would write 8 bytes past the end of the
    // output when the last step ends exactly there.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
}

// The bytes of each 16-bit half swapped, for the most significant first.
template <SampleByteOrder Order>
LUMETRA_AVX2 __m256i ordered16(__m256i v)
{
    // The processor is little-endian, so words already lie in memory least significant byte first.
    if constexpr (Order == SampleByteOrder::Lsb)
        return v;
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5,
                                                   4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
}
// Sixteen words' top halves, in order.
LUMETRA_AVX2 __m256i topHalves(__m256i first, __m256i second)
{
    // The arithmetic shift keeps the sign, so each value already fits a signed 16-bit word:
    // 0x80000000 becomes -32768.
    return rounding::packed16(_mm256_srai_epi32(first, 16), _mm256_srai_epi32(second, 16));
}
// Eight words' top three bytes, packed into the first 24 bytes.
template <SampleByteOrder Order>
LUMETRA_AVX2 __m256i topThrees(__m256i w)
{
    const __m256i pick =
        Order == SampleByteOrder::Msb ? rounding::lowThreeBytesReversed() : rounding::lowThreeBytes();
    // The shift drops the lowest byte, which leaves the wanted three in the low end of each word,
    // where the pick patterns expect them.
    return rounding::gathered24(_mm256_srli_epi32(w, 8), pick);
}

// 16-bit words, sixteen frames a step: the top halves of the rounded words.
template <Layout L, SampleByteOrder Order>
__attribute__((target("avx2"), noinline)) int32_t pack16Avx2(const float* left, const float* right, float gainL,
                                                             float gainR, uint8_t* a, uint8_t* b, int32_t count)
{
    const __m256 gl = _mm256_set1_ps(gainL), gr = _mm256_set1_ps(gainR);
    int32_t i = 0;
    // Whole steps only. The return value is the number of frames done: for 37 frames it is 32, and
    // the caller must convert the other 5.
    for (; i + 16 <= count; i += 16) {
        const __m256i l0 = leftWords<L == kMono>(left, right, gl, gr, i);
        const __m256i l1 = leftWords<L == kMono>(left, right, gl, gr, i + 8);
        if constexpr (L == kMono) {
            store32(a + 2 * i, ordered16<Order>(topHalves(l0, l1)));
        } else {
            const __m256i r0 = rightWords(right, gr, i), r1 = rightWords(right, gr, i + 8);
            if constexpr (L == kSplit) {
                store32(a + 2 * i, ordered16<Order>(topHalves(l0, l1)));
                store32(b + 2 * i, ordered16<Order>(topHalves(r0, r1)));
            } else {
                // One 32-bit word a frame: the left half first in memory.
                const __m256i high = _mm256_set1_epi32(int32_t(0xFFFF0000u));
                // With left 0x1234.... and right 0x5678.... the joined word is 0x56781234, stored
                // as 34 12 78 56: left first, each sample least significant byte first. For Msb
                // the swap within each half gives 12 34 56 78 and keeps left first.
                store32(a + 4 * i, ordered16<Order>(_mm256_or_si256(_mm256_srli_epi32(l0, 16), _mm256_and_si256(r0, high))));
                store32(a + 4 * i + 32, ordered16<Order>(_mm256_or_si256(_mm256_srli_epi32(l1, 16), _mm256_and_si256(r1, high))));
            }
        }
    }
    return i;
}

// 24-bit words, eight frames a step: the top three bytes of each rounded word.
template <Layout L, SampleByteOrder Order>
__attribute__((target("avx2"), noinline)) int32_t pack24Avx2(const float* left, const float* right, float gainL,
                                                             float gainR, uint8_t* a, uint8_t* b, int32_t count)
{
    const __m256 gl = _mm256_set1_ps(gainL), gr = _mm256_set1_ps(gainR);
    int32_t i = 0;
    // As in the 16-bit loop, up to one step less a frame, here 7 frames, is left for the caller.
    for (; i + 8 <= count; i += 8) {
        const __m256i l = leftWords<L == kMono>(left, right, gl, gr, i);
        if constexpr (L == kMono) {
            store24(a + 3 * i, topThrees<Order>(l));
        } else {
            const __m256i r = rightWords(right, gr, i);
            if constexpr (L == kSplit) {
                store24(a + 3 * i, topThrees<Order>(l));
                store24(b + 3 * i, topThrees<Order>(r));
            } else {
                // Frames 0-1 and 4-5 in the low pairs, 2-3 and 6-7 in the high ones.
                const __m256i low = _mm256_unpacklo_epi32(l, r), high = _mm256_unpackhi_epi32(l, r);
                // The unpacks work inside each 128-bit half, so frames come out of order. Joining
                // the two lower halves (0x20) gives frames 0 to 3, and the two upper halves (0x31)
                // frames 4 to 7; four frames of 6 bytes fill one 24-byte store.
                store24(a + 6 * i, topThrees<Order>(_mm256_permute2x128_si256(low, high, 0x20)));
                store24(a + 6 * i + 24, topThrees<Order>(_mm256_permute2x128_si256(low, high, 0x31)));
            }
        }
    }
    return i;
}

using FusedPacker = int32_t (*)(const float*, const float*, float, float, uint8_t*, uint8_t*, int32_t);

// The one-pass loop for the target, null where the two passes below serve.
FusedPacker chooseFusedPacker(const TransferTarget& t)
{
    static constexpr FusedPacker k16[2][3] = {
        {&pack16Avx2<kMono, kMsb>, &pack16Avx2<kInterleaved, kMsb>, &pack16Avx2<kSplit, kMsb>},
        {&pack16Avx2<kMono, kLsb>, &pack16Avx2<kInterleaved, kLsb>, &pack16Avx2<kSplit, kLsb>}};
    static constexpr FusedPacker k24[2][3] = {
        {&pack24Avx2<kMono, kMsb>, &pack24Avx2<kInterleaved, kMsb>, &pack24Avx2<kSplit, kMsb>},
        {&pack24Avx2<kMono, kLsb>, &pack24Avx2<kInterleaved, kLsb>, &pack24Avx2<kSplit, kLsb>}};
    // The AVX2 loops are compiled for that instruction set alone, so they must not be called
    // before this check. Null here, or for 8-bit samples, leaves the whole block to the scalar
    // loops.
    if (!__builtin_cpu_supports("avx2"))
        return nullptr;
    const int layout = t.mono ? 0 : t.interleaved ? 1 : 2;
    const int lsb = t.order == kLsb ? 1 : 0;
    switch (t.bytesPerSample) {
    case 2:
        return k16[lsb][layout];
    case 3:
        return k24[lsb][layout];
    default:
        return nullptr;
    }
}
#undef LUMETRA_AVX2
#endif

// Computed in double and narrowed once at the end; f = 0 gives a and f = 1 gives b.
inline float lerp(float a, float b, double f) { return float((1.0 - f) * a + f * b); }

} // namespace

// Adds a half away from zero and lets the cast truncate: 2.5 becomes 3 and -2.5 becomes -3.
int32_t roundToInt32(float x)
{
    // The sum must be in double: 0.49999997f + 0.5 would round up to 1.0 in float and give 1
    // instead of 0.
    const double v = x >= 0 ? double(x) + 0.5 : double(x) - 0.5;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    // A not-a-number fails both limit tests and gets this far; it has to be caught before the
    // cast, whose result would be undefined.
    if (v != v)
        return 0;
    return int32_t(v);
}

// Handles any positive step. With step 1.5, phase 1 and 4 input frames it writes source positions
// 0 and 1.5, then stops at 3 and saves phase 0, so the next block opens with the saved last
// sample. A null inR counts as silence and a null outR is skipped.
int32_t resampleAny(ResampleState& s, const float* inL, const float* inR, float* outL, float* outR, int32_t count)
{
    if (count <= 0)
        return 0;
    // Read before the loops, because an in-place call may overwrite the end of the input.
    const float lastInL = inL[count - 1], lastInR = inR ? inR[count - 1] : 0.0f;
    int32_t n = 0;
    // Outputs are written one step late: an in-place call never overwrites a sample that
    // a later output still reads (each output reads at or beyond its own index).
    float heldL = 0, heldR = 0;
    bool held = false;
    // The arguments are interpolated before the previous output is stored. In place with phase 0.2
    // and step 1, the second output still needs inL[0], which the first output will replace.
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
    // Positions between the previous block's last sample and this block's first. The step must be
    // above zero, or this loop would not end.
    while (phase < 1.0) {
        emit(lerp(s.lastL, inL[0], phase), inR ? lerp(s.lastR, inR[0], phase) : 0.0f);
        phase += s.step;
    }
    // From here the position counts from inL[0], so its whole part is the index of the left
    // neighbour.
    double x = phase - 1.0;
    // Strictly below the last index, so that i + 1 stays inside the block. An output exactly on
    // the last sample waits for the next block.
    while (x < double(count - 1)) {
        const int32_t i = int32_t(x);
        const double f = x - double(i);
        emit(lerp(inL[i], inL[i + 1], f), inR ? lerp(inR[i], inR[i + 1], f) : 0.0f);
        x += s.step;
    }
    // The final output is still held back; without this store each block would lose one frame.
    if (held) {
        outL[n] = heldL;
        if (outR)
            outR[n] = heldR;
        ++n;
    }
    s.lastL = lastInL;
    s.lastR = lastInR;
    // Measured from this block's last sample, which the next block knows as lastL. It may pass 1:
    // with step 5 and 4 frames from phase 1, x ends at 5 and the phase is 2, so the next block
    // starts at its index 1.
    s.phase = x - double(count - 1);
    s.pending = s.phase < 1.0 ? 1 : 0;
    return n;
}

// Writes each output at once, so the destination must not be the source: below step 1 the outputs
// overtake the inputs. From phase 1, step 0.75 and 3 frames give positions 0, 0.75 and 1.5 and
// leave phase 0.25.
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
    // One pass for each pair of neighbours. A step below 1 leaves the phase between 1 and 2 after
    // the inner loop, so a single subtraction moves it into the next pair.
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

// Sets the state up on first use or when either rate changes, then picks a loop. Otherwise phase
// and last samples carry on, so one state must serve one continuous stream.
int32_t resample(ResampleState& s, const float* inL, const float* inR, float* outL, float* outR, double sourceRate,
                 double destinationRate, int32_t count)
{
    if (s.step == 0 || sourceRate != s.inRate || destinationRate != s.outRate) {
        s.inRate = sourceRate;
        s.outRate = destinationRate;
        // Cleared before the checks, so a refused ratio leaves the state unset and the next call
        // checks again.
        s.step = 0;
        // Written as negated comparisons so that a not-a-number rate is refused too.
        if (!(sourceRate > 0) || !(destinationRate > 0))
            return 0;
        const double step = sourceRate / destinationRate;
        if (step < 0.01 || step > 100)
            return 0;
        s.step = step;
        // Phase 1 puts the first output exactly on the first input sample, so the zeroed last
        // samples are not blended in.
        s.phase = 1.0;
        s.lastL = s.lastR = 0;
        s.pending = 0;
    }
    // 44100 to 48000 is a step of about 0.919 and comes here. Exactly 0.5, as in 48000 to 96000,
    // takes the general loop.
    if (s.step > 0.5 && s.step < 1.0)
        return resampleUp(s, inL, inR, outL, outR, count);
    if (s.step >= 1.0 && s.step < 2.0)
        return resampleDown(s, inL, inR, outL, outR, count);
    return resampleAny(s, inL, inR, outL, outR, count);
}

// Both input channels are needed even for mono, which sums them, and their contents are used up as
// working space. Each scratch channel must have room for count / step frames, rounded up: 480
// frames from 48000 to 96000 can make 960.
int32_t transferSamples(ResampleState& state, float gainL, float gainR, double sourceRate, double destinationRate,
                        float* left, float* right, const TransferTarget& target, float* scratchL, float* scratchR,
                        int32_t count)
{
    if (count <= 0)
        return 0;
    const int32_t bytes = target.bytesPerSample;
    if (bytes < 1 || bytes > 4)
        return 0;
    // Equal rates bypass the resampler and leave its state as it was.
    if (sourceRate != destinationRate) {
        // Going down makes no more frames than it reads, so the input buffers can take the result;
        // going up needs separate room.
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
        // Brings the integer-scale gains back to plain factors: 2147483648 becomes 1.0.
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
    int32_t done = 0;
    uint8_t* outL = static_cast<uint8_t*>(target.left);
    uint8_t* outR = static_cast<uint8_t*>(target.right);
#if LUMETRA_TRANSFER_AVX2
    if (FusedPacker fused = chooseFusedPacker(target))
        done = fused(left, right, gainL, gainR, outL, outR, count);
#endif
    if (done == count)
        return count;
    // The rest in two passes: the integers take the floats' place in the channels.
    auto store = [](float* channel, int32_t i, int32_t v) { std::memcpy(channel + i, &v, sizeof v); };
    // Each sample is read and rounded before its word is overwritten. Afterwards the words from
    // `done` on hold integers and must not be read as floats.
    if (target.mono) {
        for (int32_t i = done; i < count; ++i)
            store(left, i, roundToInt32(left[i] * gainL + right[i] * gainR));
    } else {
        for (int32_t i = done; i < count; ++i) {
            store(left, i, roundToInt32(left[i] * gainL));
            store(right, i, roundToInt32(right[i] * gainR));
        }
    }
    // The first buffer advances by a whole frame, the second by one sample, since only split
    // stereo uses it. After 32 interleaved 24-bit frames the scalar part starts at byte 192.
    const int32_t frameBytes = target.interleaved && !target.mono ? 2 * bytes : bytes;
    // The size is 1, 2 or 3 here, so a packer is always found. A null second buffer is passed on
    // as null, with no offset added.
    chooseIntPacker(target)(left + done, right + done, outL + done * frameBytes,
                            outR ? outR + done * bytes : nullptr, count - done);
    return count;
}

} // namespace lumetra
