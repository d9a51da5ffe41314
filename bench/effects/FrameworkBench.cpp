// The plug-in framework's per-block work: the second-order section and the limiter with a ramp.

#include <benchmark/benchmark.h>

#include <vector>

#include "effects/framework/dsp/Iir2nd.h"
#include "effects/framework/vdr_std/CProcessSamplesBasis.h"
#include "effects/framework/vdr_std/SmoothParameter.h"

namespace {

// Times the section in place, with the same arrays as input and output.
void Iir2ndStereoBlock(benchmark::State& state)
{
    const int32_t frames = int32_t(state.range(0));
    const double b[3] = {0.2, 0.4, 0.2}, a[2] = {-0.6, 0.2};
    Iir2nd filter(2, b, a);
    std::vector<float> left(size_t(frames), 0.25f), right(size_t(frames), -0.25f);
    float* io[2] = {left.data(), right.data()};
    for (auto _ : state) {
        filter.ProcessSamples(io, io, frames);
        benchmark::DoNotOptimize(left.data());
    }
    // Counts samples of both channels, so 512 frames are 1024 items, whereas LimitedRampBlock
    // counts a frame once.
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(Iir2ndStereoBlock)->Arg(64)->Arg(512);

struct Gain : vdr_std::CLimitSamples<float> {
    vdr_std::SmoothParameter<float> gain{0.001f};
    Gain() : vdr_std::CLimitSamples<float>(2, 256, 2) {}
    void processAlgorithm(float** in, float** out, int frames) override
    {
        for (int n = 0; n < frames; ++n) {
            // Read once per frame for both channels, so they get equal gain and a moving value is
            // not stepped twice.
            float g = gain.getValue();
            // Each output depends only on the input at the same index, which lets LimitedRampBlock
            // pass the same arrays for both.
            out[0][n] = in[0][n] * g;
            out[1][n] = in[1][n] * g;
        }
    }
};

void LimitedRampBlock(benchmark::State& state)
{
    const int frames = int(state.range(0));
    Gain algo;
    std::vector<float> left(size_t(frames), 0.5f), right(size_t(frames), 0.5f);
    float* io[2] = {left.data(), right.data()};
    float target = 1.0f;
    for (auto _ : state) {
        // The target alternates 1, 0, 1, so every iteration sets a new one and the smoother has a
        // change to follow.
        algo.gain = target;
        target = 1.0f - target;
        algo.processSamples(io, io, frames);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
// Longer than the 256 given to the base constructor and no multiple of it: 3 x 256 leaves 232.
BENCHMARK(LimitedRampBlock)->Arg(1000);

}

BENCHMARK_MAIN();
