#include "effects/overdrive/FilterPipeline.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <utility>

#include "effects/framework/dsp/Iir2nd.h"
#include "effects/overdrive/DC_Compensate.h"
#include "effects/overdrive/EqSections.h"

namespace overdrive {

namespace {

using Pair = Iir2nd::Pair;
using FloatPair = float __attribute__((vector_size(8)));

// Stage k works on chunk c - k while the first works on chunk c: within one chunk no stage
// waits on another, and each takes what the stage before it left in the buffer one chunk
// earlier, long since done. The first chunks fill the pipeline and the last ones empty it.
constexpr int kChunk = 8;

#if defined(__x86_64__)
using Quad = double __attribute__((vector_size(32)));

// The full chunks with AVX2: sections 2i and 2i + 1 in the two halves of one register (their
// chunks one apart), an odd last one and the blocker in halves of their own. Every lane does
// the operations of the two-lane loop, so the samples are the same. c runs over [from, to).
template <bool Blocker, int N>
__attribute__((target("avx2"))) void fullChunksWide(DC_Compensate::PairState& blockerState, Iir2nd::PairState* s,
                                                    float* x, int from, int to) {
    constexpr int B = Blocker ? 1 : 0, Q = N / 2;
    // Locals, not the states behind the pointers: a store to the frames could alias those,
    // which would keep them in memory.
    DC_Compensate::PairState blocker = blockerState;
    Iir2nd::PairState odd = s[N - 1];
    Iir2nd::Lanes<Quad> q[Q > 0 ? Q : 1];
    for (int i = 0; i < Q; ++i) {
        const Iir2nd::PairState& a = s[2 * i];
        const Iir2nd::PairState& b = s[2 * i + 1];
#define LUMETRA_JOIN(m) Quad(_mm256_insertf128_pd(_mm256_castpd128_pd256(a.m), b.m, 1))
        q[i] = {LUMETRA_JOIN(b0), LUMETRA_JOIN(b1), LUMETRA_JOIN(b2), LUMETRA_JOIN(a1), LUMETRA_JOIN(a2),
                LUMETRA_JOIN(x1), LUMETRA_JOIN(x2), LUMETRA_JOIN(y1), LUMETRA_JOIN(y2)};
#undef LUMETRA_JOIN
    }
    for (int c = from; c < to; ++c) {
        for (int t = 0; t < kChunk; ++t) {
            if constexpr (Blocker) {
                float* p = x + 2 * (c * kChunk + t);
                Pair v = Pair(_mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)))));
                blocker.step(v);
                _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(v));
            }
#pragma GCC unroll 4
            for (int i = 0; i < Q; ++i) {
                float* p0 = x + 2 * ((c - B - 2 * i) * kChunk + t);
                float* p1 = p0 - 2 * kChunk;
                const __m128 f = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p0))),
                                              reinterpret_cast<const __m64*>(p1));
                Quad v = Quad(_mm256_cvtps_pd(f));
                q[i].step(v);
                const __m128 g = _mm256_cvtpd_ps(v);
                _mm_storel_pi(reinterpret_cast<__m64*>(p0), g);
                _mm_storeh_pi(reinterpret_cast<__m64*>(p1), g);
            }
            if constexpr (N % 2 == 1) {
                float* p = x + 2 * ((c - B - (N - 1)) * kChunk + t);
                Pair v = Pair(_mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)))));
                odd.step(v);
                _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(v));
            }
        }
    }
    blockerState = blocker;
    if constexpr (N % 2 == 1) s[N - 1] = odd;
    for (int i = 0; i < Q; ++i) {
        Iir2nd::PairState& a = s[2 * i];
        Iir2nd::PairState& b = s[2 * i + 1];
#define LUMETRA_SPLIT(m) a.m = Pair(_mm256_castpd256_pd128(q[i].m)), b.m = Pair(_mm256_extractf128_pd(q[i].m, 1))
        LUMETRA_SPLIT(x1), LUMETRA_SPLIT(x2), LUMETRA_SPLIT(y1), LUMETRA_SPLIT(y2);
#undef LUMETRA_SPLIT
    }
}

#endif

template <bool Blocker, int N>
void pipeline(DC_Compensate* dc, Iir2nd* const* sections, float* x, int frames, bool wide) {
    constexpr int K = N + (Blocker ? 1 : 0);
    if constexpr (K > 0) {
        DC_Compensate::PairState blocker{};
        if constexpr (Blocker) blocker = dc->loadPair();
        Iir2nd::PairState s[N > 0 ? N : 1];
        for (int k = 0; k < N; ++k) s[k] = sections[k]->loadPair();
        // Stage k on frame at, in place: the float pair in, the float pair out.
        auto process = [&]<int Stage>(std::integral_constant<int, Stage>, int at) {
            FloatPair f;
            __builtin_memcpy(&f, x + 2 * at, sizeof f);
            Pair v = __builtin_convertvector(f, Pair);
            if constexpr (Blocker && Stage == 0)
                blocker.step(v);
            else
                s[Stage - (Blocker ? 1 : 0)].step(v);
            f = __builtin_convertvector(v, FloatPair);
            __builtin_memcpy(x + 2 * at, &f, sizeof f);
        };
        const int whole = frames / kChunk, chunks = (frames + kChunk - 1) / kChunk;
        // Stage k on chunk c - k: stage by stage for each frame of the chunks, so that
        // the stages' recursions overlap; at the ends of the block, only where a frame is.
        auto chunk = [&]<int... k>(int c, std::integer_sequence<int, k...>) {
            if (c >= K - 1 && c < whole) {
                for (int t = 0; t < kChunk; ++t) (process(std::integral_constant<int, k>(), (c - k) * kChunk + t), ...);
                return;
            }
            auto part = [&]<int Stage>(std::integral_constant<int, Stage> stage, int t) {
                const int at = (c - Stage) * kChunk + t;
                if (c >= Stage && at < frames) process(stage, at);
            };
            for (int t = 0; t < kChunk; ++t) (part(std::integral_constant<int, k>(), t), ...);
        };
        const auto stages = std::make_integer_sequence<int, K>();
        int c = 0;
        if (wide && N >= 2)
            for (; c < K - 1 && c < chunks + K - 1; ++c) chunk(c, stages);
#if defined(__x86_64__)
        if (wide && N >= 2 && c < whole) {
            fullChunksWide<Blocker, N>(blocker, s, x, c, whole);
            c = whole;
        }
#endif
        for (; c < chunks + K - 1; ++c) chunk(c, stages);
        if constexpr (Blocker) dc->storePair(blocker);
        for (int k = 0; k < N; ++k) sections[k]->storePair(s[k]);
    }
}

template <bool Blocker, int... N>
constexpr auto pipelines(std::integer_sequence<int, N...>) {
    using Run = void (*)(DC_Compensate*, Iir2nd* const*, float*, int, bool);
    return std::array<Run, sizeof...(N)>{pipeline<Blocker, N>...};
}

}  // namespace

void runPipeline(DC_Compensate* blocker, Iir2nd* const* sections, int count, float* frames2, int frames, bool wide) {
    static constexpr auto plain = pipelines<false>(std::make_integer_sequence<int, kPipelineSections + 1>());
    static constexpr auto blocked = pipelines<true>(std::make_integer_sequence<int, kPipelineSections + 1>());
    if (count < 0 || count > kPipelineSections || frames <= 0) return;
    (blocker ? blocked : plain)[size_t(count)](blocker, sections, frames2, frames, wide);
}

bool pipelineRunsWide() {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

void LinearRun::add(DC_Compensate& blocker) {
    if (!pair_) {
        blocker.Process(io_, io_, frames_);
        return;
    }
    run();
    blocker_ = &blocker;
}

void LinearRun::add(EqSection& section) {
    if (!pair_ || section.isBypassed()) {
        run();
        section.ProcessSamples(io_, io_, frames_);
        return;
    }
    if (count_ == kPipelineSections) run();
    sections_[count_++] = &section.section();
}

void LinearRun::run() {
    if (blocker_ || count_ > 0) {
        // The pipeline takes the frames interleaved: a stage reads and writes both channels of
        // a frame at once.
        constexpr int kPiece = 512;
        float frames2[2 * kPiece];
        for (int start = 0; start < frames_; start += kPiece) {
            const int n = std::min(kPiece, frames_ - start);
            float* l = io_[0] + start;
            float* r = io_[1] + start;
            for (int i = 0; i < n; ++i) {
                frames2[2 * i] = l[i];
                frames2[2 * i + 1] = r[i];
            }
            runPipeline(blocker_, sections_, count_, frames2, n, wide_);
            for (int i = 0; i < n; ++i) {
                l[i] = frames2[2 * i];
                r[i] = frames2[2 * i + 1];
            }
        }
    }
    blocker_ = nullptr;
    count_ = 0;
}

}  // namespace overdrive
