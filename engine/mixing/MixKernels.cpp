// The mixing kernels: one frame, specialised by band count, send count and ramp kind.
//
// Exactness: every sample is computed with the same IEEE operations, in the same order,
// as the plain per-sample definition (the reference kernel in the tests), so results are
// bit-identical. This file is compiled with -ffp-contract=off: a fused multiply-add would
// round once where the definition rounds twice. The EQ expression is summed as
// c1·x1 + c2·x2 − c4·y2 + c0·x − c3·y1, left to right: the band's previous output enters
// last, which keeps the sample-to-sample recursion (and so the filter's speed) short.
//
// Speed: a block is processed in chunks. The EQ bands run per sample over a chunk into a
// local buffer; then one pass adds the chunk into the sends and outputs. In steady blocks
// (no gain moves) that pass works four samples at a time; a block whose gains ramp adds
// them per sample, since every gain is the running sum of its steps. Send and output
// blocks may be the same channel, so every store is made in the per-sample order.

#include <cmath>
#include <cstring>

#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/FloatVector.h"
#include "engine/runtime/VectorLevel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumetra {

StripPeak peakTable[kPeakTableSize];

namespace {

constexpr int kAny = -1;
// Frame kinds. Gains that move ramp in every kind, and so do changed sends wherever the
// coefficients ramp: a send taken at its target there would jump, and ramp again from its
// old gain in the next block.
constexpr int kTargets = 0;   // coefTarget, sends at their targets
constexpr int kSendRamp = 1;  // coefTarget, changed sends ramped
constexpr int kEqRamp = 2;    // coefficients ramped, changed sends ramped
constexpr int kChunk = 256;

using namespace fv;

struct BandRun {
    double c[5];
    double x1, x2, y1, y2;
};

template <bool Ramp>
inline float filterSample(BandRun& b, const double* step, float x)
{
    const double xd = x;
    const double y = b.c[1] * b.x1 + b.c[2] * b.x2 - b.c[4] * b.y2 + b.c[0] * xd - b.c[3] * b.y1;
    const float out = float(y);
    b.x2 = b.x1;
    b.x1 = xd;
    b.y2 = b.y1;
    b.y1 = out;
    if constexpr (Ramp)
        for (int k = 0; k < 5; ++k)
            b.c[k] += step[k];
    return out;
}

// Four bands in a wavefront: one step runs band b on sample i - b, for every band, so that
// band b takes the output band b - 1 made of the same sample one step before. Each band
// still filters its samples in order with the same operations, so the results are the
// same; but the four bands' steps, which do not depend on one another, run side by side
// in the lanes of one vector of doubles. `step(i, first, last)` runs the bands first..last
// (the last first) one sample at a time: the ramp-up and ramp-down steps, where some
// bands have nothing to filter yet or any more.
using d4 = double __attribute__((vector_size(32)));
using f4 = float __attribute__((vector_size(16)));

template <bool Ramp>
struct Wavefront {
    BandRun* runs;
    const double (*steps)[5];
    const float* in;
    float* out;
    float stage[4]; // stage[b]: band b's output of the step before

    // Steady runs have no steps (steps is null): indexing a null pointer is undefined even
    // when nothing is read through it.
    const double* bandSteps(int b) const { return Ramp ? steps[b] : nullptr; }

    __attribute__((always_inline)) void step(int i, int first, int last)
    {
        for (int b = last; b >= first; --b) {
            const float x = b == 0 ? in[i] : stage[b - 1];
            stage[b] = filterSample<Ramp>(runs[b], bandSteps(b), x);
        }
        if (last == 3)
            out[i - 3] = stage[3];
    }

    // Steps from..to - 1, in which every band runs, four lanes at a time: lane b holds band
    // b, and the lanes move up by one each step, a new sample entering lane 0. `Widen`
    // turns four rounded outputs back into doubles, through a reference (no lambda may
    // return a vector across the instruction sets): GCC 12 splits its own conversion of
    // four floats in two, on the path from one band to the next.
    template <class Widen>
    __attribute__((always_inline)) void lanes(int from, int to, Widen widen)
    {
        d4 c[5], st[5], x1, x2, y1, y2;
        for (int k = 0; k < 5; ++k) {
            c[k] = d4{runs[0].c[k], runs[1].c[k], runs[2].c[k], runs[3].c[k]};
            st[k] = Ramp ? d4{steps[0][k], steps[1][k], steps[2][k], steps[3][k]} : d4{};
        }
        x1 = d4{runs[0].x1, runs[1].x1, runs[2].x1, runs[3].x1};
        x2 = d4{runs[0].x2, runs[1].x2, runs[2].x2, runs[3].x2};
        y1 = d4{runs[0].y1, runs[1].y1, runs[2].y1, runs[3].y1};
        y2 = d4{runs[0].y2, runs[1].y2, runs[2].y2, runs[3].y2};
        // The lanes move up in single precision, where the move is cheap, before widening:
        // it lies on the path from one band's output to the next band's result.
        f4 rounded = f4{stage[0], stage[1], stage[2], stage[3]};
        for (int i = from; i < to; ++i) {
            const f4 entering = f4{in[i], 0, 0, 0};
            d4 x;
            widen(__builtin_shufflevector(rounded, entering, 4, 0, 1, 2), x);
            const d4 y = c[1] * x1 + c[2] * x2 - c[4] * y2 + c[0] * x - c[3] * y1;
            rounded = __builtin_convertvector(y, f4);
            x2 = x1;
            x1 = x;
            y2 = y1;
            widen(rounded, y1);
            out[i - 3] = rounded[3];
            if constexpr (Ramp)
                for (int k = 0; k < 5; ++k)
                    c[k] += st[k];
        }
        for (int b = 0; b < 4; ++b) {
            for (int k = 0; k < 5; ++k)
                runs[b].c[k] = c[k][b];
            runs[b].x1 = x1[b];
            runs[b].x2 = x2[b];
            runs[b].y1 = y1[b];
            runs[b].y2 = y2[b];
            stage[b] = rounded[b];
        }
    }
};

template <bool Ramp>
void wavefrontLanes(Wavefront<Ramp>& w, int from, int to)
{
    w.lanes(from, to, [](const f4& v, d4& out) __attribute__((always_inline)) { out = __builtin_convertvector(v, d4); });
}

#if defined(__x86_64__)
// Flattened: the widening, built for AVX, can only be inlined once the loop is in here.
template <bool Ramp>
__attribute__((target("avx2"), flatten)) void wavefrontLanesAvx2(Wavefront<Ramp>& w, int from, int to)
{
    w.lanes(from, to, [](const f4& v, d4& out) __attribute__((target("avx2"))) { out = d4(_mm256_cvtps_pd(__m128(v))); });
}
// Set once at start-up and read as a plain load: a guarded static's first-use call would
// cost a short block's kernel a save of all its registers. Read before it is set (a kernel
// run by another unit's start-up), it is false, and the baseline path gives the same sums.
const bool kHostAvx2 = hostVectorLevel() == VectorLevel::Avx2;
inline bool useAvx2() { return kHostAvx2; }
// Steady blocks of whole 8-sample steps take 512-bit vectors where the processor has them
// (see mixSteadyBlockAvx512): a plain flag like the one above, which tests turn off to
// check the 256-bit pass as well.
bool gWideSteady = __builtin_cpu_supports("avx512f") != 0;
#endif

// N strips' wavefronts in one loop, each strip's four bands in a vector of its own with
// the operations of Wavefront::lanes: the strips' recursions do not depend on one another,
// so each fills the others' waits. Every strip has samples from..to - 1.
template <int N, class Widen>
__attribute__((always_inline)) inline void groupLanes(Wavefront<false>* const* w, int from, int to, Widen widen)
{
    d4 c[N][5], x1[N], x2[N], y1[N], y2[N];
    f4 rounded[N];
    const float* in[N];
    float* out[N];
    for (int g = 0; g < N; ++g) {
        const BandRun* r = w[g]->runs;
        for (int k = 0; k < 5; ++k)
            c[g][k] = d4{r[0].c[k], r[1].c[k], r[2].c[k], r[3].c[k]};
        x1[g] = d4{r[0].x1, r[1].x1, r[2].x1, r[3].x1};
        x2[g] = d4{r[0].x2, r[1].x2, r[2].x2, r[3].x2};
        y1[g] = d4{r[0].y1, r[1].y1, r[2].y1, r[3].y1};
        y2[g] = d4{r[0].y2, r[1].y2, r[2].y2, r[3].y2};
        rounded[g] = f4{w[g]->stage[0], w[g]->stage[1], w[g]->stage[2], w[g]->stage[3]};
        in[g] = w[g]->in;
        out[g] = w[g]->out;
    }
    for (int i = from; i < to; ++i) {
        for (int g = 0; g < N; ++g) {
            const f4 entering = f4{in[g][i], 0, 0, 0};
            d4 x;
            widen(__builtin_shufflevector(rounded[g], entering, 4, 0, 1, 2), x);
            const d4 y = c[g][1] * x1[g] + c[g][2] * x2[g] - c[g][4] * y2[g] + c[g][0] * x - c[g][3] * y1[g];
            rounded[g] = __builtin_convertvector(y, f4);
            x2[g] = x1[g];
            x1[g] = x;
            y2[g] = y1[g];
            widen(rounded[g], y1[g]);
            out[g][i - 3] = rounded[g][3];
        }
    }
    for (int g = 0; g < N; ++g) {
        BandRun* r = w[g]->runs;
        for (int b = 0; b < 4; ++b) {
            r[b].x1 = x1[g][b];
            r[b].x2 = x2[g][b];
            r[b].y1 = y1[g][b];
            r[b].y2 = y2[g][b];
            w[g]->stage[b] = rounded[g][b];
        }
    }
}

template <int N>
void groupLanesBaseline(Wavefront<false>* const* w, int from, int to)
{
    groupLanes<N>(w, from, to,
                  [](const f4& v, d4& out) __attribute__((always_inline)) { out = __builtin_convertvector(v, d4); });
}

#if defined(__x86_64__)
template <int N>
__attribute__((target("avx2"), flatten)) void groupLanesAvx2(Wavefront<false>* const* w, int from, int to)
{
    groupLanes<N>(w, from, to,
                  [](const f4& v, d4& out) __attribute__((target("avx2"))) { out = d4(_mm256_cvtps_pd(__m128(v))); });
}
#endif

template <int N>
void groupLanesBest(Wavefront<false>* const* w, int from, int to)
{
#if defined(__x86_64__)
    if (useAvx2()) {
        groupLanesAvx2<N>(w, from, to);
        return;
    }
#endif
    groupLanesBaseline<N>(w, from, to);
}

// Runs `bands` bands over n samples; B is the band count when fixed. `steps` is read only
// when Ramp is true, and may be null otherwise.
template <int B, bool Ramp>
inline void filterChunk(BandRun* runs, const double (*steps)[5], int bands, const float* in, float* out,
                        int n)
{
    if constexpr (B == 4) {
        if (n >= 4) {
            Wavefront<Ramp> w{runs, steps, in, out, {}};
            for (int i = 0; i < 3; ++i)
                w.step(i, 0, i);
#if defined(__x86_64__)
            if (useAvx2())
                wavefrontLanesAvx2<Ramp>(w, 3, n);
            else
#endif
                wavefrontLanes<Ramp>(w, 3, n);
            for (int i = n; i < n + 3; ++i)
                w.step(i, i - n + 1, 3);
            return;
        }
    }
    const int nb = B >= 0 ? B : bands;
    for (int i = 0; i < n; ++i) {
        float x = in[i];
        for (int b = 0; b < nb; ++b)
            x = filterSample<Ramp>(runs[b], Ramp ? steps[b] : nullptr, x);
        out[i] = x;
    }
}

struct Mix {
    float* sends[8];
    float sendGain[8];
    float sendStep[8];
    int sendCount;
    float gainL, gainR, stepL, stepR;
    float peak;
    // The strip's own last contribution to each output (the product it added there), from
    // which a fade of the strip starts; the outputs hold every strip's mix.
    float lastL, lastR;
};

// Adds one sample everywhere, in the defined order; ramps the gains when asked.
template <int S, bool RampSends>
inline void mixSample(Mix& m, float x, float* left, float* right, int i, int at = 0)
{
    const int ns = S >= 0 ? S : m.sendCount;
    for (int j = 0; j < ns; ++j) {
        m.sends[j][at + i] = m.sends[j][at + i] + x * m.sendGain[j];
        if constexpr (RampSends)
            m.sendGain[j] += m.sendStep[j];
    }
    const float a = std::fabs(x);
    m.peak = a > m.peak ? a : m.peak; // a select: no branch to mispredict
    m.lastL = x * m.gainL;
    m.lastR = x * m.gainR;
    left[i] = left[i] + m.lastL;
    right[i] = right[i] + m.lastR;
    m.gainL += m.stepL;
    m.gainR += m.stepR;
}

// Steady gains: four samples at a time, the last sample alone (it sets the last products).
// `at` is where x and the outputs start within the send blocks.
template <int S>
inline void mixSteady(Mix& m, const float* x, float* left, float* right, int n, int at)
{
    const int ns = S >= 0 ? S : m.sendCount;
    float* sends[8];
    for (int j = 0; j < ns; ++j)
        sends[j] = m.sends[j] + at;
    const int vectorEnd = (n - 1) & ~3;
    const int pairEnd = (n - 1) & ~7;
    // Two peak accumulators keep the max chain off the critical path.
    v4 peak = splat(m.peak), peak2 = peak;
    const v4 gl = splat(m.gainL), gr = splat(m.gainR);
    v4 sg[8];
    for (int j = 0; j < ns; ++j)
        sg[j] = splat(m.sendGain[j]);
    int i = 0;
    for (; i < pairEnd; i += 8) {
        const v4 xa = load4(x + i), xb = load4(x + i + 4);
        for (int j = 0; j < ns; ++j) {
            store4(sends[j] + i, load4(sends[j] + i) + xa * sg[j]);
            store4(sends[j] + i + 4, load4(sends[j] + i + 4) + xb * sg[j]);
        }
        peak = larger(magnitude(xa), peak);
        peak2 = larger(magnitude(xb), peak2);
        store4(left + i, load4(left + i) + xa * gl);
        store4(left + i + 4, load4(left + i + 4) + xb * gl);
        store4(right + i, load4(right + i) + xa * gr);
        store4(right + i + 4, load4(right + i + 4) + xb * gr);
    }
    for (; i < vectorEnd; i += 4) {
        const v4 xv = load4(x + i);
        for (int j = 0; j < ns; ++j)
            store4(sends[j] + i, load4(sends[j] + i) + xv * sg[j]);
        peak = larger(magnitude(xv), peak);
        store4(left + i, load4(left + i) + xv * gl);
        store4(right + i, load4(right + i) + xv * gr);
    }
    peak = larger(peak2, peak);
    for (int k = 0; k < 4; ++k)
        m.peak = peak[k] > m.peak ? peak[k] : m.peak;
    for (; i < n; ++i)
        mixSample<S, false>(m, x[i], left, right, i, at);
}

// The strip's last products become its last contributions; an output pair that is one
// channel got both there.
inline void keepLast(ChannelStrip& s, float toL, float toR, bool oneChannel)
{
    if (oneChannel)
        toL = toR = toL + toR;
    s.lastOutL = toL;
    s.lastOutR = toR;
}

#if defined(__x86_64__)
// The same pass eight samples at a time, for processors with AVX2 (chosen once, on first
// use). Each lane is the same IEEE multiply and add as in the four-wide pass; no fused
// multiply-add is used, since the definition rounds the product and the sum each on its
// own.
using v8 = float __attribute__((vector_size(32)));
using v8i = int32_t __attribute__((vector_size(32)));

// Lane 7, in two steps: GCC 12 took the last lanes of two vectors with a permutation each,
// of a constant loaded from memory, and a blend, at the end of every short block.
__attribute__((target("avx2"), always_inline)) inline float lastLane(v8 v)
{
    const __m128 high = _mm256_extractf128_ps(__m256(v), 1);
    return _mm_cvtss_f32(_mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The whole vectors of a steady block, [0, end): each lane takes mixSample's operations in
// its order. Answers the largest magnitude of the samples (-inf for none), its lanes folded
// in three steps; toL and toR are the last products added into the outputs.
template <int S>
__attribute__((target("avx2"), always_inline)) inline float mixWholeVectorsAvx2(
    const float* x, float* left, float* right, int end, float* const* sends, int ns, const float* sendGain,
    float gainL, float gainR, v8& toL, v8& toR)
{
    const v8 gl = v8{} + gainL, gr = v8{} + gainR;
    // The lanes start below every magnitude, not at the running peak, so that one block's
    // maxima do not wait for the block before; the caller joins the running peak last, with
    // the same result (no magnitude lies below -inf, and a not-a-number never wins).
    v8 peak = v8{} - __builtin_inff();
    v8 sg[8];
    for (int j = 0; j < ns; ++j)
        sg[j] = v8{} + sendGain[j];
    v8 xv, a;
    for (int i = 0; i < end; i += 8) {
        std::memcpy(&xv, x + i, sizeof xv);
        for (int j = 0; j < ns; ++j) {
            std::memcpy(&a, sends[j] + i, sizeof a);
            a = a + xv * sg[j];
            std::memcpy(sends[j] + i, &a, sizeof a);
        }
        peak = __builtin_ia32_maxps256((v8)((v8i)xv & 0x7fffffff), peak);
        std::memcpy(&a, left + i, sizeof a);
        toL = xv * gl;
        a = a + toL;
        std::memcpy(left + i, &a, sizeof a);
        std::memcpy(&a, right + i, sizeof a);
        toR = xv * gr;
        a = a + toR;
        std::memcpy(right + i, &a, sizeof a);
    }
    // No lane holds not-a-number, so the order of the maxima does not matter.
    __m256 p = __m256(peak);
    p = _mm256_max_ps(p, _mm256_permute2f128_ps(p, p, 1));
    p = _mm256_max_ps(p, _mm256_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 3, 2)));
    p = _mm256_max_ps(p, _mm256_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_cvtss_f32(p);
}

// Per call it costs little: a block of whole steps ends with no sample alone (the last
// products are taken from the last vectors added).
template <int S>
__attribute__((target("avx2"), always_inline)) inline void mixSteadyAvx2Pass(Mix& m, const float* x, float* left,
                                                                             float* right, int n)
{
    const int i = n & ~7;
    v8 toL{}, toR{};
    const float top = mixWholeVectorsAvx2<S>(x, left, right, i, m.sends, S >= 0 ? S : m.sendCount, m.sendGain,
                                             m.gainL, m.gainR, toL, toR);
    m.peak = top > m.peak ? top : m.peak;
    if (i == n) {
        m.lastL = lastLane(toL);
        m.lastR = lastLane(toR);
        return;
    }
    // What is left goes four at a time, the last sample alone.
    mixSteady<S>(m, x + i, left + i, right + i, n - i, i);
}

template <int S>
__attribute__((target("avx2"))) void mixSteadyAvx2(Mix& m, const float* x, float* left, float* right, int n)
{
    mixSteadyAvx2Pass<S>(m, x, left, right, n);
}

// A steady block of a strip without bands, whole and in one function: at short blocks,
// taking the frame's state through memory and in chunks costs as much as the mixing, so
// here it stays in registers. The same steps as beginFrame, the steady pass and endFrame.
template <int S>
__attribute__((target("avx2"), noinline)) void mixSteadyBlockAvx2Any(ChannelStrip& s, float* left, const float* x,
                                                                     int32_t n, float* right)
{
    Mix m;
    m.sendCount = S;
    m.gainL = s.currentGainL < 1e-9f ? 0.0f : s.currentGainL;
    m.gainR = s.currentGainR < 1e-9f ? 0.0f : s.currentGainR;
    m.stepL = m.stepR = 0;
    m.peak = peakTable[s.index].load(std::memory_order_relaxed);
    m.lastL = m.lastR = 0.0f; // set by the pass: n is at least 8
    for (int j = 0; j < S; ++j) {
        m.sends[j] = s.activeSendBlock[j];
        m.sendGain[j] = s.activeSendTarget[j];
        m.sendStep[j] = 0;
    }
    mixSteadyAvx2Pass<S>(m, x, left, right, n);
    // Steady gains are stored again only where a tiny one went to zero: a store would make
    // the next block's first loads wait for this block's last sums.
    if (s.currentGainL < 1e-9f)
        s.currentGainL = 0.0f;
    if (s.currentGainR < 1e-9f)
        s.currentGainR = 0.0f;
    keepLast(s, m.lastL, m.lastR, left == right);
    peakTable[s.index].store(m.peak, std::memory_order_relaxed);
}

// The same block in whole 8-sample steps, in 512-bit vectors: sixteen lanes of the same
// IEEE multiplies and adds per instruction, a last step of eight in 256 bits, the maxima
// folded at the end. Once a block is a few steps long, the 256-bit pass is bound by its
// vector operations (two products, two sums, a magnitude and a maximum a step); here there
// are half as many. The last products are the last sample's, multiplied again one by one:
// the same multiplies, so the same bits.
template <int S>
__attribute__((target("avx512f"), noinline)) void mixSteadyBlockAvx512(ChannelStrip& s, float* left, const float* x,
                                                                       int32_t n, float* right)
{
    using v16 = float __attribute__((vector_size(64)));
    using v16i = int32_t __attribute__((vector_size(64)));
    float* sends[S > 0 ? S : 1];
    v16 sg[S > 0 ? S : 1];
    for (int j = 0; j < S; ++j) {
        float* block = s.activeSendBlock[j];
        __asm__("" : "+r"(block));
        sends[j] = block;
        sg[j] = v16{} + s.activeSendTarget[j];
    }
    const float gainL = s.currentGainL < 1e-9f ? 0.0f : s.currentGainL;
    const float gainR = s.currentGainR < 1e-9f ? 0.0f : s.currentGainR;
    const v16 gl = v16{} + gainL, gr = v16{} + gainR;
    v16 peak = v16{} - __builtin_inff();
    v16 xv, a;
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        std::memcpy(&xv, x + i, sizeof xv);
        for (int j = 0; j < S; ++j) {
            std::memcpy(&a, sends[j] + i, sizeof a);
            a = a + xv * sg[j];
            std::memcpy(sends[j] + i, &a, sizeof a);
        }
        // The masked form names every operand: GCC 12's plain one starts from an undefined
        // vector and warns of it where optimisation is light.
        peak = v16(_mm512_mask_max_ps(__m512(peak), __mmask16(0xffff), __m512(v16((v16i)xv & 0x7fffffff)),
                                      __m512(peak)));
        std::memcpy(&a, left + i, sizeof a);
        a = a + xv * gl;
        std::memcpy(left + i, &a, sizeof a);
        std::memcpy(&a, right + i, sizeof a);
        a = a + xv * gr;
        std::memcpy(right + i, &a, sizeof a);
    }
    // No lane holds not-a-number, so the order of the maxima does not matter; folded by hand,
    // as the library's reduction starts from undefined vectors too.
    float lanes[16];
    std::memcpy(lanes, &peak, sizeof lanes);
    float top = lanes[0];
    for (int k = 1; k < 16; ++k)
        top = lanes[k] > top ? lanes[k] : top;
    if (i < n) {
        float* tailSends[S > 0 ? S : 1];
        for (int j = 0; j < S; ++j)
            tailSends[j] = sends[j] + i;
        v8 toL{}, toR{};
        const float tail = mixWholeVectorsAvx2<S>(x + i, left + i, right + i, 8, tailSends, S, s.activeSendTarget,
                                                  gainL, gainR, toL, toR);
        top = tail > top ? tail : top;
    }
    const float before = peakTable[s.index].load(std::memory_order_relaxed);
    peakTable[s.index].store(top > before ? top : before, std::memory_order_relaxed);
    if (s.currentGainL < 1e-9f)
        s.currentGainL = 0.0f;
    if (s.currentGainR < 1e-9f)
        s.currentGainR = 0.0f;
    keepLast(s, x[n - 1] * gainL, x[n - 1] * gainR, left == right);
}

// The same block when it is whole vectors (as the blocks of every usual period size are):
// the gains, send blocks and peak lanes go straight into registers, with none of the state
// a tail needs, whose setting up cost a 64-sample block a quarter of its time.
template <int S>
__attribute__((target("avx2"))) void mixSteadyBlockAvx2(ChannelStrip& s, float* left, const float* x, int32_t n,
                                                        float* right)
{
    if ((n & 7) != 0) {
        mixSteadyBlockAvx2Any<S>(s, left, x, n, right);
        return;
    }
    if (gWideSteady && n >= 16) {
        mixSteadyBlockAvx512<S>(s, left, x, n, right);
        return;
    }
    float* sends[S > 0 ? S : 1];
    for (int j = 0; j < S; ++j) {
        // Each pointer straight into a register: copied as a pair of vectors, the send
        // blocks went through the stack and held up the first loads.
        float* block = s.activeSendBlock[j];
        __asm__("" : "+r"(block));
        sends[j] = block;
    }
    v8 toL{}, toR{};
    const float top = mixWholeVectorsAvx2<S>(x, left, right, n, sends, S, s.activeSendTarget,
                                             s.currentGainL < 1e-9f ? 0.0f : s.currentGainL,
                                             s.currentGainR < 1e-9f ? 0.0f : s.currentGainR, toL, toR);
    const float before = peakTable[s.index].load(std::memory_order_relaxed);
    peakTable[s.index].store(top > before ? top : before, std::memory_order_relaxed);
    if (s.currentGainL < 1e-9f)
        s.currentGainL = 0.0f;
    if (s.currentGainR < 1e-9f)
        s.currentGainR = 0.0f;
    keepLast(s, lastLane(toL), lastLane(toR), left == right);
}
#endif

template <int S>
inline void mixSteadyBest(Mix& m, const float* x, float* left, float* right, int n)
{
#if defined(__x86_64__)
    if (n >= 8 && useAvx2()) {
        mixSteadyAvx2<S>(m, x, left, right, n);
        return;
    }
#endif
    mixSteady<S>(m, x, left, right, n, 0);
}

// One strip's block in progress: its gains, sends and bands as the kernel runs them.
struct FrameRun {
    Mix m;
    BandRun runs[4];
    double steps[4][5]; // read only by the coefficient ramp, which fills them
    int nb;
    bool steady;
    bool oneChannel; // the output pair is one channel
};

// `sends` are the strip's send blocks at the start of the block.
template <int B, int S, int Mode>
void beginFrame(ChannelStrip& s, FrameRun& f, float* const* sends, int32_t count)
{
    const int nb = B >= 0 ? B : s.bandCount;
    const int ns = S >= 0 ? S : s.sendCount;
    f.nb = nb;
    if constexpr (Mode == kEqRamp)
        s.eqChanged = 0;
    const bool blockHasSamples = count > 0;
    const bool gainsMove = blockHasSamples && (s.targetGainL != s.currentGainL || s.targetGainR != s.currentGainR);
    // The division costs as much as a short steady block's mixing: only ramps need it, and
    // the send and EQ kinds are ramp blocks by their choice.
    const double inv = blockHasSamples && (Mode != kTargets || gainsMove) ? 1.0 / double(count) : 0.0;

    Mix& m = f.m;
    m.sendCount = ns;
    m.stepL = m.stepR = 0;
    if (gainsMove) {
        m.stepL = float(double(s.targetGainL - s.currentGainL) * inv);
        m.stepR = float(double(s.targetGainR - s.currentGainR) * inv);
    }
    m.gainL = s.currentGainL < 1e-9f ? 0.0f : s.currentGainL;
    m.gainR = s.currentGainR < 1e-9f ? 0.0f : s.currentGainR;
    m.peak = peakTable[s.index].load(std::memory_order_relaxed);
    m.lastL = s.lastOutL;
    m.lastR = s.lastOutR;

    bool sendsRamp = false;
    for (int j = 0; j < ns; ++j) {
        m.sends[j] = sends[j];
        m.sendStep[j] = 0;
        if constexpr (Mode != kTargets) {
            const float target = s.activeSendTarget[j];
            const float current = s.activeSendCurrent[j];
            m.sendGain[j] = current;
            if (target != current) {
                m.sendStep[j] = blockHasSamples ? float(double(target - current) * inv) : 0.0f;
                s.activeSendCurrent[j] = target;
                sendsRamp = sendsRamp || m.sendStep[j] != 0.0f;
            }
        } else {
            m.sendGain[j] = s.activeSendTarget[j];
        }
    }

    for (int b = 0; b < nb; ++b) {
        EqBandFilter& e = *s.bandList[b];
        BandRun& r = f.runs[b];
        if constexpr (Mode == kEqRamp) {
            for (int k = 0; k < 5; ++k) {
                e.coefRunning[k] = e.coefPrevious[k];
                e.coefStep[k] = inv * (e.coefTarget[k] - e.coefPrevious[k]);
                e.coefPrevious[k] = e.coefTarget[k];
                r.c[k] = e.coefRunning[k];
                f.steps[b][k] = e.coefStep[k];
            }
        } else {
            std::memcpy(r.c, e.coefTarget, sizeof r.c);
        }
        r.x1 = e.x1;
        r.x2 = e.x2;
        r.y1 = e.y1;
        r.y2 = e.y2;
    }
    f.steady = m.stepL == 0.0f && m.stepR == 0.0f && !sendsRamp;
}

// Adds the chunk at `pos` (x, its n samples after the bands) into the sends and outputs.
template <int S, int Mode>
void mixChunk(FrameRun& f, const float* x, float* left, float* right, int32_t pos, int n)
{
    Mix& m = f.m;
    if (pos > 0)
        for (int j = 0; j < m.sendCount; ++j)
            m.sends[j] += kChunk;
    if (f.steady) {
        mixSteadyBest<S>(m, x, left + pos, right + pos, n);
    } else {
        // On a copy of the state that no store into the blocks can reach, so that the gains'
        // running sums stay in registers; through the frame, every sample's sum waited on
        // the store of the one before.
        Mix r = m;
        for (int i = 0; i < n; ++i)
            mixSample<S, Mode != kTargets>(r, x[i], left + pos, right + pos, i);
        m = r;
    }
}

// Where a gain ramp leaves the strip: its running sum stops within a step of the target
// (0.0999996 for 0.1), and the strip would ramp again on every block without it.
inline float rampEnd(float gain, float target, float step)
{
    return step != 0.0f && std::fabs(target - gain) <= std::fabs(step) ? target : gain;
}

template <int B, int Mode>
void endFrame(ChannelStrip& s, FrameRun& f, int32_t count)
{
    const int nb = B >= 0 ? B : f.nb;
    for (int b = 0; b < nb; ++b) {
        EqBandFilter& e = *s.bandList[b];
        const BandRun& r = f.runs[b];
        e.x1 = r.x1;
        e.x2 = r.x2;
        e.y1 = r.y1;
        e.y2 = r.y2;
        if constexpr (Mode == kEqRamp)
            std::memcpy(e.coefRunning, r.c, sizeof e.coefRunning);
    }
    s.currentGainL = rampEnd(f.m.gainL, s.targetGainL, f.m.stepL);
    s.currentGainR = rampEnd(f.m.gainR, s.targetGainR, f.m.stepR);
    if (count > 0) {
        keepLast(s, f.m.lastL, f.m.lastR, f.oneChannel);
        peakTable[s.index].store(f.m.peak, std::memory_order_relaxed);
    }
}

} // namespace

// Out of line: inlined, its frame would be set up before the steady AVX2 test in
// mixFixed, on the path that does not need it.
template <int B, int S, int Mode>
__attribute__((noinline)) void ChannelStrip::mixFrame(float* left, const float* source, int32_t count, float* right)
{
    FrameRun f;
    beginFrame<B, S, Mode>(*this, f, activeSendBlock, count);
    f.oneChannel = left == right;
    const int nb = B >= 0 ? B : f.nb;
    float filtered[kChunk];
    for (int32_t pos = 0; pos < count; pos += kChunk) {
        const int n = count - pos < kChunk ? int(count - pos) : kChunk;
        const float* x = source + pos;
        if (nb > 0) {
            constexpr bool ramp = Mode == kEqRamp;
            if constexpr (B >= 0) {
                filterChunk<B, ramp>(f.runs, f.steps, nb, x, filtered, n);
            } else {
                // Unrolled band loops for the counts the general kernels meet.
                switch (nb) {
                case 1: filterChunk<1, ramp>(f.runs, f.steps, 1, x, filtered, n); break;
                case 2: filterChunk<2, ramp>(f.runs, f.steps, 2, x, filtered, n); break;
                case 3: filterChunk<3, ramp>(f.runs, f.steps, 3, x, filtered, n); break;
                default: filterChunk<4, ramp>(f.runs, f.steps, 4, x, filtered, n); break;
                }
            }
            x = filtered;
        }
        mixChunk<S, Mode>(f, x, left, right, pos, n);
    }
    endFrame<B, Mode>(*this, f, count);
}

namespace {

// The steady four-band kernel's phases for s sends, chosen by the send count.
struct GroupKind {
    void (*begin)(ChannelStrip&, FrameRun&, float* const*, int32_t);
    void (*chunk)(FrameRun&, const float*, float*, float*, int32_t, int);
};
template <int S>
constexpr GroupKind groupKind()
{
    return {&beginFrame<4, S, kTargets>, &mixChunk<S, kTargets>};
}
constexpr GroupKind kGroupKinds[KernelTable::kGridSends] = {groupKind<0>(), groupKind<1>(), groupKind<2>(),
                                                             groupKind<3>(), groupKind<4>()};

} // namespace

int32_t groupableSends(const ChannelStrip& s, int32_t count)
{
    if (count < 1 || s.eqChanged)
        return -1;
    for (int32_t k = 0; k < KernelTable::kGridSends; ++k) {
        if (s.kernelFloat != kKernelTable.grid[4][k])
            continue;
        for (int32_t j = 0; j < k; ++j)
            if (s.activeSendTarget[j] != s.activeSendCurrent[j])
                return -1;
        return k;
    }
    return -1;
}

void mixGrouped(const GroupedMix* mixes, int32_t n, int32_t count)
{
    FrameRun f[kGroupWidth];
    const GroupKind* kind[kGroupWidth];
    for (int32_t g = 0; g < n; ++g) {
        kind[g] = &kGroupKinds[mixes[g].sendCount];
        kind[g]->begin(*mixes[g].strip, f[g], mixes[g].sends, count);
        f[g].oneChannel = mixes[g].left == mixes[g].right;
    }
    float filtered[kGroupWidth][kChunk];
    for (int32_t pos = 0; pos < count; pos += kChunk) {
        const int m = count - pos < kChunk ? int(count - pos) : kChunk;
        if (m < 4) {
            for (int32_t g = 0; g < n; ++g)
                filterChunk<4, false>(f[g].runs, nullptr, 4, mixes[g].source + pos, filtered[g], m);
        } else {
            Wavefront<false> w[kGroupWidth];
            Wavefront<false>* wp[kGroupWidth];
            for (int32_t g = 0; g < n; ++g) {
                w[g] = Wavefront<false>{f[g].runs, nullptr, mixes[g].source + pos, filtered[g], {}};
                wp[g] = &w[g];
                for (int i = 0; i < 3; ++i)
                    w[g].step(i, 0, i);
            }
            switch (n) {
            case 1: groupLanesBest<1>(wp, 3, m); break;
            case 2: groupLanesBest<2>(wp, 3, m); break;
            case 3: groupLanesBest<3>(wp, 3, m); break;
            default: groupLanesBest<4>(wp, 3, m); break;
            }
            for (int32_t g = 0; g < n; ++g)
                for (int i = m; i < m + 3; ++i)
                    w[g].step(i, i - m + 1, 3);
        }
        for (int32_t g = 0; g < n; ++g)
            kind[g]->chunk(f[g], filtered[g], mixes[g].left, mixes[g].right, pos, m);
    }
    for (int32_t g = 0; g < n; ++g)
        endFrame<4, kTargets>(*mixes[g].strip, f[g], count);
}

// A grid kernel: hands the block over when an EQ or send ramp is due.
template <int B, int S>
void ChannelStrip::mixFixed(float* left, const float* source, int32_t count, float* right)
{
    if (B >= 1 && eqChanged) {
        mixEqRampFloat(left, source, count, right);
        return;
    }
    for (int j = 0; j < S; ++j) {
        if (activeSendTarget[j] != activeSendCurrent[j]) {
            if (B >= 1)
                mixEqSendRampFloat(left, source, count, right);
            else
                mixSendRampFloat(left, source, count, right);
            return;
        }
    }
#if defined(__x86_64__)
    if constexpr (B == 0) {
        if (count >= 8 && targetGainL == currentGainL && targetGainR == currentGainR && useAvx2()) {
            mixSteadyBlockAvx2<S>(*this, left, source, count, right);
            return;
        }
    }
#endif
    mixFrame<B, S, kTargets>(left, source, count, right);
}

// The general kernels' own loop, unrolled for the send count (5-8) they meet.
template <int B>
void ChannelStrip::mixManySends(float* left, const float* source, int32_t count, float* right)
{
    switch (sendCount) {
    case 5: mixFrame<B, 5, kTargets>(left, source, count, right); break;
    case 6: mixFrame<B, 6, kTargets>(left, source, count, right); break;
    case 7: mixFrame<B, 7, kTargets>(left, source, count, right); break;
    case 8: mixFrame<B, 8, kTargets>(left, source, count, right); break;
    default: mixFrame<B, kAny, kTargets>(left, source, count, right); break;
    }
}

void ChannelStrip::mixFloatEqAny(float* left, const float* source, int32_t count, float* right)
{
    if (eqChanged) {
        mixEqRampFloat(left, source, count, right);
        return;
    }
    for (int j = 0; j < sendCount; ++j) {
        if (activeSendTarget[j] != activeSendCurrent[j]) {
            mixEqSendRampFloat(left, source, count, right);
            return;
        }
    }
    mixManySends<kAny>(left, source, count, right);
}

void ChannelStrip::mixFloatNoEqAny(float* left, const float* source, int32_t count, float* right)
{
    for (int j = 0; j < sendCount; ++j) {
        if (activeSendTarget[j] != activeSendCurrent[j]) {
            mixSendRampFloat(left, source, count, right);
            return;
        }
    }
    mixManySends<0>(left, source, count, right);
}

void ChannelStrip::mixFloatSilent(float* left, const float* source, int32_t count, float* right)
{
    // The block that takes the fader down still ramps the outputs and the post-fader sends
    // to silence through the bands: without them the outputs fell from the filtered signal
    // to the bare source, and the sends stopped at once, to come back at their old levels.
    bool moves = currentGainL != targetGainL || currentGainR != targetGainR;
    for (int j = 0; j < sendCount && !moves; ++j)
        moves = activeSendTarget[j] != activeSendCurrent[j];
    if (moves)
        (this->*audibleKernel)(left, source, count, right);
    else
        mixFloatE0S0(left, source, count, right);
}

void ChannelStrip::mixSendRampFloat(float* left, const float* source, int32_t count, float* right)
{
    mixFrame<0, kAny, kSendRamp>(left, source, count, right);
}

void ChannelStrip::mixEqSendRampFloat(float* left, const float* source, int32_t count, float* right)
{
    mixFrame<kAny, kAny, kSendRamp>(left, source, count, right);
}

void ChannelStrip::mixEqRampFloat(float* left, const float* source, int32_t count, float* right)
{
    mixFrame<kAny, kAny, kEqRamp>(left, source, count, right);
}

#define LUMETRA_GRID_KERNEL(b, s)                                                                   \
    void ChannelStrip::mixFloatE##b##S##s(float* left, const float* source, int32_t count, float* right) \
    {                                                                                               \
        mixFixed<b, s>(left, source, count, right);                                                 \
    }
#define LUMETRA_GRID_ROW(b)                                                                         \
    LUMETRA_GRID_KERNEL(b, 0)                                                                       \
    LUMETRA_GRID_KERNEL(b, 1)                                                                       \
    LUMETRA_GRID_KERNEL(b, 2) LUMETRA_GRID_KERNEL(b, 3) LUMETRA_GRID_KERNEL(b, 4)
LUMETRA_GRID_ROW(0)
LUMETRA_GRID_ROW(1)
LUMETRA_GRID_ROW(2)
LUMETRA_GRID_ROW(3)
LUMETRA_GRID_ROW(4)
#undef LUMETRA_GRID_ROW
#undef LUMETRA_GRID_KERNEL

const KernelTable kKernelTable = {
    &ChannelStrip::mixFloatSilent,
    &ChannelStrip::mixFloatEqAny,
    &ChannelStrip::mixFloatNoEqAny,
    {
        {&ChannelStrip::mixFloatE0S0, &ChannelStrip::mixFloatE0S1, &ChannelStrip::mixFloatE0S2,
         &ChannelStrip::mixFloatE0S3, &ChannelStrip::mixFloatE0S4},
        {&ChannelStrip::mixFloatE1S0, &ChannelStrip::mixFloatE1S1, &ChannelStrip::mixFloatE1S2,
         &ChannelStrip::mixFloatE1S3, &ChannelStrip::mixFloatE1S4},
        {&ChannelStrip::mixFloatE2S0, &ChannelStrip::mixFloatE2S1, &ChannelStrip::mixFloatE2S2,
         &ChannelStrip::mixFloatE2S3, &ChannelStrip::mixFloatE2S4},
        {&ChannelStrip::mixFloatE3S0, &ChannelStrip::mixFloatE3S1, &ChannelStrip::mixFloatE3S2,
         &ChannelStrip::mixFloatE3S3, &ChannelStrip::mixFloatE3S4},
        {&ChannelStrip::mixFloatE4S0, &ChannelStrip::mixFloatE4S1, &ChannelStrip::mixFloatE4S2,
         &ChannelStrip::mixFloatE4S3, &ChannelStrip::mixFloatE4S4},
    },
};

const MixKernel kDefaultKernel = &ChannelStrip::mixFloatE0S0;

bool allowWideSteadyMixing(bool on)
{
#if defined(__x86_64__)
    const bool before = gWideSteady;
    gWideSteady = on && __builtin_cpu_supports("avx512f");
    return before;
#else
    (void)on;
    return false;
#endif
}

} // namespace lumetra
