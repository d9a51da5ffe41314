// The mixing kernels against two peers: the scalar reference loop (their definition,
// written out sample by sample) and a bandwidth limit that moves the same bytes per
// sample (read the source, read-modify-write both outputs and every send) over the same
// cache-resident buffers, in the kernels' own vector width. Items are samples of one
// strip (one channel); EQ kernels also report the time per band-sample. Last, the budget: 502 strips with 4 bands and 4 sends
// at 48 kHz in blocks of 256, as a share of one core.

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
    std::vector<float> source, left, right;
    std::vector<float> sends[8];

    Bench(const KernelSpec& spec, int count) : source(size_t(count)), left(size_t(count)), right(size_t(count))
    {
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
            sends[j].assign(size_t(count), 0.0f);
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

using fv::load4;
using fv::store4;
using fv::v4;

// The same bytes per sample as the kernel it is compared with, and nothing else: read
// the source, add it into every send and both outputs, eight samples at a time, in
// vectors of V (the kernels' width on this host: AVX2 when present, as they choose it).
// Inlined into each caller, so that it is built for the caller's instruction set.
template <class V>
__attribute__((always_inline)) inline void bandwidthPass(Bench& b, int count, int ns)
{
    constexpr int kWidth = int(sizeof(V) / sizeof(float));
    float* sends[8];
    for (int j = 0; j < 8; ++j)
        sends[j] = b.sends[j].data();
    float* outputs[2] = {b.left.data(), b.right.data()};
    const float* src = b.source.data();
    V x, a;
    for (int k = 0; k < count; k += 8)
        for (int o = k; o < k + 8; o += kWidth) {
            std::memcpy(&x, src + o, sizeof x);
            for (int j = 0; j < ns + 2; ++j) {
                float* to = (j < ns ? sends[j] : outputs[j - ns]) + o;
                std::memcpy(&a, to, sizeof a);
                a = a + x;
                std::memcpy(to, &a, sizeof a);
            }
        }
}

void bandwidthBaseline(Bench& b, int count, int ns) { bandwidthPass<v4>(b, count, ns); }

#if defined(__x86_64__)
using v8 = float __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void bandwidthAvx2(Bench& b, int count, int ns) { bandwidthPass<v8>(b, count, ns); }
#endif

bool hostHasAvx2() { return hostVectorLevel() == VectorLevel::Avx2; }

void bandwidthBench(benchmark::State& state, const KernelSpec& spec, bool wide)
{
    const int count = int(state.range(0));
    Bench b(spec, count);
    const int ns = spec.sends;
    for (auto _ : state) {
#if defined(__x86_64__)
        if (wide)
            bandwidthAvx2(b, count, ns);
        else
#endif
            bandwidthBaseline(b, count, ns);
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
        // The peer in the kernels' own width; the four-wide one beside it shows what the
        // width alone is worth.
        const bool wide = hostHasAvx2();
        benchmark::RegisterBenchmark((std::string("Bandwidth/") + spec.name).c_str(),
                                     [&spec, wide](benchmark::State& s) { bandwidthBench(s, spec, wide); })
            ->Arg(64)->Arg(256)->Arg(1024);
        if (wide)
            benchmark::RegisterBenchmark((std::string("Bandwidth4/") + spec.name).c_str(),
                                         [&spec](benchmark::State& s) { bandwidthBench(s, spec, false); })
                ->Arg(64)->Arg(256)->Arg(1024);
    }
    benchmark::RegisterBenchmark("Budget/502strips_E4S4_256", budgetBench)->Unit(benchmark::kMicrosecond);
}

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
