// The mixing kernels against their peers: the scalar reference loop (their definition,
// written out sample by sample), the plainest loop over the same bytes (read the source,
// add it into every send and both outputs) in the kernels' own vector width, which the
// compiler vectorises for the instruction set the output names, and memcpy of the bytes
// those destinations hold. All run over the same cache-resident buffers. Items are samples
// of one strip (one channel); EQ kernels also report the time per band-sample. Last, the
// budget: 502 strips with 4 bands and 4 sends at 48 kHz in blocks of 256, as a share of
// one core. The report ends with each band-less kernel's steady block as a ratio of the
// plain loop's time and of the definition's, measured in the same run (CPU time).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/FloatVector.h"
#include "engine/mixing/StripGroup.h"
#include "engine/mixing/tests/FakeBus.h"
#include "engine/mixing/tests/ReferenceKernel.h"
#include "engine/runtime/VectorLevel.h"

#include "PeerRatios.h"
#include "PlacedBuffer.h"

namespace lumetra {
namespace {

enum Mode { kSteady, kRamp, kEqRamp };

struct KernelSpec {
    const char* name;
    MixKernel kernel;
    int bands;
    int sends;
};

const KernelSpec kSpecs[] = {
    {"E0S0", &ChannelStrip::mixFloatE0S0, 0, 0},   {"E0S4", &ChannelStrip::mixFloatE0S4, 0, 4},
    {"E4S0", &ChannelStrip::mixFloatE4S0, 4, 0},   {"E4S4", &ChannelStrip::mixFloatE4S4, 4, 4},
    {"EqAny", &ChannelStrip::mixFloatEqAny, 4, 8}, {"NoEqAny", &ChannelStrip::mixFloatNoEqAny, 0, 8},
};

// One strip with its source, output and send blocks.
struct Bench {
    FakeBus bus;
    ChannelStrip strip{bus};
    // Each block at its own page offset (see Placed): blocks of 1024 samples that the
    // allocator put a page (and a few bytes) apart let a store to one hold up the next
    // load of another, and the kernel or the plain loop took 1.8 times as long by where
    // its blocks happened to lie.
    Placed<float> source, left, right;
    std::vector<Placed<float>> sends;

    Bench(const KernelSpec& spec, int count)
        : source(size_t(count), 0), left(size_t(count), 1), right(size_t(count), 2)
    {
        sends.reserve(8);
        for (int j = 0; j < 8; ++j)
            sends.emplace_back(size_t(count), 3 + j);
        uint32_t s = 12345;
        for (float& x : source) {
            s = s * 1664525u + 1013904223u;
            x = (float(s >> 8) / float(1 << 24)) * 1.6f - 0.8f;
        }
        strip.index = 1;
        strip.targetGainL = strip.currentGainL = 0.7f;
        strip.targetGainR = strip.currentGainR = 0.3f;
        const int types[4] = {EqBand::kPeak, EqBand::kLowShelf, EqBand::kHighShelf, EqBand::kLowPass};
        for (int b = 0; b < spec.bands; ++b) {
            EqBand band;
            band.setType(types[b]);
            band.setGain(1.0f);
            band.setFrequency(300.0f * float(b + 1));
            band.design(strip.bandFilters[b].coefTarget);
            band.design(strip.bandFilters[b].coefPrevious);
            strip.bandList[b] = &strip.bandFilters[b];
        }
        strip.bandCount = spec.bands;
        strip.sendCount = spec.sends;
        for (int j = 0; j < 8; ++j) {
            strip.activeSendBlock[j] = sends[j].data();
            strip.activeSendTarget[j] = strip.activeSendCurrent[j] = 0.1f * float(j + 1);
        }
    }

    // Makes the next block a ramp block of the given kind.
    void prepare(Mode mode, int64_t iteration)
    {
        if (mode == kRamp) {
            strip.targetGainL = (iteration & 1) ? 0.7f : 0.6f;
            if (strip.sendCount > 0)
                strip.activeSendTarget[0] = (iteration & 1) ? 0.1f : 0.2f;
        } else if (mode == kEqRamp) {
            strip.eqChanged = 1;
        }
    }
};

void setCounters(benchmark::State& state, const KernelSpec& spec, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    if (spec.bands > 0)
        state.counters["per_band_sample"] = benchmark::Counter(
            double(count * spec.bands), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void kernelBench(benchmark::State& state, const KernelSpec& spec, Mode mode)
{
    const int count = int(state.range(0));
    Bench b(spec, count);
    int64_t i = 0;
    for (auto _ : state) {
        b.prepare(mode, i++);
        (b.strip.*spec.kernel)(b.left.data(), b.source.data(), count, b.right.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, spec, count);
}

void referenceBench(benchmark::State& state, const KernelSpec& spec, Mode mode)
{
    const int count = int(state.range(0));
    Bench b(spec, count);
    const ReferenceKernel oracle = referenceFor(spec.kernel);
    int64_t i = 0;
    for (auto _ : state) {
        b.prepare(mode, i++);
        referenceMix(b.strip, oracle, b.left.data(), b.source.data(), count, b.right.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, spec, count);
}

// The plainest loop over the kernel's bytes: one pass, each sample read once and added
// into every destination. Every pointer is its own restrict parameter, so the compiler
// vectorises the loop as it stands; built for the baseline and for AVX2, as the kernels.
template <int NS>
__attribute__((always_inline)) inline void plainPass(const float* __restrict src, float* __restrict l,
                                                     float* __restrict r, float* __restrict s0, float* __restrict s1,
                                                     float* __restrict s2, float* __restrict s3, float* __restrict s4,
                                                     float* __restrict s5, float* __restrict s6, float* __restrict s7,
                                                     int count)
{
    for (int i = 0; i < count; ++i) {
        const float x = src[i];
        l[i] += x;
        r[i] += x;
        if constexpr (NS >= 4) {
            s0[i] += x;
            s1[i] += x;
            s2[i] += x;
            s3[i] += x;
        }
        if constexpr (NS >= 8) {
            s4[i] += x;
            s5[i] += x;
            s6[i] += x;
            s7[i] += x;
        }
    }
}

using PlainLoop = void (*)(Bench& b, int count);

template <int NS> void plainBaseline(Bench& b, int count)
{
    plainPass<NS>(b.source.data(), b.left.data(), b.right.data(), b.sends[0].data(), b.sends[1].data(),
                  b.sends[2].data(), b.sends[3].data(), b.sends[4].data(), b.sends[5].data(), b.sends[6].data(),
                  b.sends[7].data(), count);
}
#if defined(__x86_64__)
template <int NS> __attribute__((target("avx2"))) void plainAvx2(Bench& b, int count)
{
    plainPass<NS>(b.source.data(), b.left.data(), b.right.data(), b.sends[0].data(), b.sends[1].data(),
                  b.sends[2].data(), b.sends[3].data(), b.sends[4].data(), b.sends[5].data(), b.sends[6].data(),
                  b.sends[7].data(), count);
}
#endif

bool hostHasAvx2() { return hostVectorLevel() == VectorLevel::Avx2; }

// The instruction set the plain loop runs in on this host, for the output.
const char* plainLoopSet(bool wide) { return wide ? "AVX2 (8 floats a vector)" : "SSE2 (4 floats a vector)"; }

PlainLoop plainLoopFor(int sends, bool wide)
{
#if defined(__x86_64__)
    if (wide)
        return sends == 0 ? &plainAvx2<0> : sends == 4 ? &plainAvx2<4> : &plainAvx2<8>;
#endif
    (void)wide;
    return sends == 0 ? &plainBaseline<0> : sends == 4 ? &plainBaseline<4> : &plainBaseline<8>;
}

void plainLoopBench(benchmark::State& state, const KernelSpec& spec, bool wide)
{
    const int count = int(state.range(0));
    Bench b(spec, count);
    const PlainLoop loop = plainLoopFor(spec.sends, wide);
    for (auto _ : state) {
        loop(b, count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(plainLoopSet(wide));
}

// memcpy of the bytes the destinations hold: each output and send block written once from
// a block of the same size.
void memcpyBench(benchmark::State& state, const KernelSpec& spec)
{
    const int count = int(state.range(0));
    Bench b(spec, count);
    for (auto _ : state) {
        std::memcpy(b.left.data(), b.source.data(), size_t(count) * sizeof(float));
        std::memcpy(b.right.data(), b.source.data(), size_t(count) * sizeof(float));
        for (int j = 0; j < spec.sends; ++j)
            std::memcpy(b.sends[j].data(), b.source.data(), size_t(count) * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// 502 strips, each with 4 active bands and 4 active sends, into one output pair and four
// send busses, one block of 256 samples per iteration, through the renderer's strip group; "core_share" is the time per block
// over the block's 5.33 ms at 48 kHz.
void budgetBench(benchmark::State& state)
{
    constexpr int kStrips = 502;
    constexpr int kCount = 256;
    FakeBus bus;
    std::vector<std::unique_ptr<ChannelStrip>> strips;
    std::vector<std::vector<float>> sources(kStrips, std::vector<float>(kCount));
    std::vector<float> left(kCount), right(kCount), sends[4];
    for (auto& s : sends)
        s.assign(kCount, 0.0f);
    uint32_t seed = 99;
    for (int n = 0; n < kStrips; ++n) {
        for (float& x : sources[size_t(n)]) {
            seed = seed * 1664525u + 1013904223u;
            x = (float(seed >> 8) / float(1 << 24)) * 0.2f - 0.1f;
        }
        auto strip = std::make_unique<ChannelStrip>(bus);
        strip->index = n;
        for (int b = 0; b < 4; ++b) {
            strip->setParameter(3, 1.0f, 0, b);
            strip->setParameter(5, 0.5f, 0, b);
        }
        for (int k = 0; k < 4; ++k) {
            bus.levels[k] = 1.0f;
            bus.slotOn[k] = true;
            strip->setParameter(9, 0.5f, 0, k);
            strip->setParameter(10, 1.0f, 0, k);
        }
        strip->adoptSetup();
        for (int k = 0; k < 4; ++k)
            strip->activeSendBlock[k] = sends[k].data();
        strips.push_back(std::move(strip));
    }
    if (strips[0]->kernelFloat != &ChannelStrip::mixFloatE4S4) {
        state.SkipWithError("the strips did not choose mixFloatE4S4");
        return;
    }
    // Settle the first blocks' ramps.
    for (int warm = 0; warm < 3; ++warm)
        for (int n = 0; n < kStrips; ++n) {
            ChannelStrip& s = *strips[size_t(n)];
            (s.*s.kernelFloat)(left.data(), sources[size_t(n)].data(), kCount, right.data());
        }
    // Through the strip group, as the renderer hands them over.
    auto group = std::make_unique<StripGroup>();
    for (auto _ : state) {
        for (int n = 0; n < kStrips; ++n) {
            ChannelStrip& s = *strips[size_t(n)];
            s.adoptSetup();
            group->mix(s, left.data(), sources[size_t(n)].data(), kCount, right.data());
        }
        group->flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStrips * kCount);
    state.counters["core_share"] = benchmark::Counter(double(kCount) / 48000.0,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void registerAll()
{
    const char* modeNames[] = {"steady", "ramp", "eqramp"};
    for (const KernelSpec& spec : kSpecs) {
        for (Mode mode : {kSteady, kRamp, kEqRamp}) {
            if (mode == kEqRamp && spec.bands == 0)
                continue;
            const std::string suffix = std::string(spec.name) + "/" + modeNames[mode];
            benchmark::RegisterBenchmark(("Kernel/" + suffix).c_str(),
                                         [&spec, mode](benchmark::State& s) { kernelBench(s, spec, mode); })
                ->Arg(64)->Arg(256)->Arg(1024);
            benchmark::RegisterBenchmark(("Reference/" + suffix).c_str(),
                                         [&spec, mode](benchmark::State& s) { referenceBench(s, spec, mode); })
                ->Arg(64)->Arg(256)->Arg(1024);
        }
        // The peer in the kernels' own width; the baseline one beside it shows what the
        // width alone is worth.
        const bool wide = hostHasAvx2();
        benchmark::RegisterBenchmark((std::string("PlainLoop/") + spec.name).c_str(),
                                     [&spec, wide](benchmark::State& s) { plainLoopBench(s, spec, wide); })
            ->Arg(64)->Arg(256)->Arg(1024);
        if (wide)
            benchmark::RegisterBenchmark((std::string("PlainLoopBaseline/") + spec.name).c_str(),
                                         [&spec](benchmark::State& s) { plainLoopBench(s, spec, false); })
                ->Arg(64)->Arg(256)->Arg(1024);
        benchmark::RegisterBenchmark((std::string("Memcpy/") + spec.name).c_str(),
                                     [&spec](benchmark::State& s) { memcpyBench(s, spec); })
            ->Arg(64)->Arg(256)->Arg(1024);
    }
    benchmark::RegisterBenchmark("Budget/502strips_E4S4_256", budgetBench)->Unit(benchmark::kMicrosecond);
}

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    using namespace lumetra;
    registerAll();
    // Each band-less kernel's steady block against the plain loop in the kernels' width (the
    // figure its goal names) and against its definition; kernels with bands filter, which
    // the plain loop does not, so they have no row.
    return runWithPeerRatios(
        argc, argv, PeerRatioReporter::Clock::cpu,
        joined({"The steady kernels without bands against the plain loop in ", plainLoopSet(hostHasAvx2())}),
        [](PeerRatioReporter& reporter) {
            for (const KernelSpec& spec : kSpecs)
                for (const int count : {64, 256, 1024}) {
                    if (spec.bands > 0)
                        continue;
                    const std::string n = std::to_string(count);
                    reporter.add({joined({spec.name, ", ", n, " samples"}),
                                  joined({"Kernel/", spec.name, "/steady/", n}),
                                  count,
                                  {{"plain loop", joined({"PlainLoop/", spec.name, "/", n})},
                                   {"definition", joined({"Reference/", spec.name, "/steady/", n})}}});
                }
        });
}
