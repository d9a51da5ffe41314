// ns per stereo frame of the three effects' algorithms at 44.1 kHz in 512-frame blocks, and of
// their double-precision references. The input is 60 s of a test signal, or the raw
// interleaved 32-bit float stereo file named by LUMETRA_BENCH_INPUT (sox_compare.sh gives the
// one it hands to sox).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "effects/overdrive/OverdriveAlgo.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "bench/effects/OverdriveSettings.h"
#include "effects/overdrive/tests/OverdriveReference.h"
#include "effects/phaser/PhaserCore.h"
#include "effects/phaser/SorvaneDelayOpcodes.h"
#include "effects/phaser/WideSpacePhaseAlgo.h"
#include "effects/phaser/tests/PhaserReference.h"
#include "effects/twindelay/SorvaneDelayOpcodes.h"
#include "effects/twindelay/TwindelayAlgo.h"
#include "effects/twindelay/tests/TwindelayReference.h"

namespace {

// Used both to generate the signal and to set up the algorithms. A file named in the environment
// is taken to be at this rate, since nothing resamples it.
constexpr int kRate = 44100;
constexpr int kBlock = 512;

struct Input {
    std::vector<float> left, right;
};

const Input& input() {
    // Built on the first call and shared by the benchmarks that follow. blocks() calls input()
    // before its timed loop, so loading or synthesis stays off the clock.
    static const Input signal = [] {
        Input in;
        if (const char* path = std::getenv("LUMETRA_BENCH_INPUT")) {
            if (FILE* f = std::fopen(path, "rb")) {
                float frame[2];
                // Counts whole 8-byte frames, so a cut-off frame at the end of the file is dropped
                // and both channels keep the same length.
                while (std::fread(frame, sizeof frame, 1, f) == 1) {
                    in.left.push_back(frame[0]);
                    in.right.push_back(frame[1]);
                }
                std::fclose(f);
            }
        }
        // Covers an unset variable, a file that did not open and one shorter than a block. Samples
        // already read are overwritten, and blocks() can rely on at least one full block.
        if (in.left.size() < size_t(kBlock)) {
            const int n = 60 * kRate;
            in.left.resize(n);
            in.right.resize(n);
            for (int i = 0; i < n; ++i) {
                // The two sines peak at no more than 0.5 + 0.2 = 0.7, inside full scale, and the
                // channels carry different frequencies.
                in.left[i] = float(0.5 * std::sin(2 * M_PI * 220.0 * i / kRate) + 0.2 * std::sin(2 * M_PI * 3100.0 * i / kRate));
                in.right[i] = float(0.5 * std::sin(2 * M_PI * 330.0 * i / kRate) + 0.2 * std::sin(2 * M_PI * 1500.0 * i / kRate));
            }
        }
        return in;
    }();
    return signal;
}

// Runs process on consecutive 512-frame blocks of the input and reports time per frame.
template <class Process>
void blocks(benchmark::State& state, Process&& process) {
    const Input& in = input();
    // Rounded down to whole blocks: the generated 2,646,000 frames give 5167 blocks, or 2,645,504
    // frames, and the last 496 go unused.
    const size_t frames = in.left.size() - in.left.size() % kBlock;
    std::vector<float> outL(kBlock), outR(kBlock);
    size_t at = 0;
    for (auto _ : state) {
        // Starts over when no full block is left. The effect is not reset here, so its state runs
        // on across the jump in the signal.
        if (at + kBlock > frames) at = 0;
        // The cast only fits the float** signature. process must leave its inputs unchanged,
        // because later passes and benchmarks read the same samples.
        float* inputs[2] = {const_cast<float*>(in.left.data() + at), const_cast<float*>(in.right.data() + at)};
        float* outputs[2] = {outL.data(), outR.data()};
        process(inputs, outputs);
        // Nothing reads the output, so these calls and the clobber below keep the compiler from
        // dropping the work that writes it.
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        at += kBlock;
    }
    // Rate and invert together give seconds per frame: 1000 iterations taking 5.12 ms cover
    // 512,000 frames, which shows as 10 ns.
    state.counters["frame"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Overdrive(benchmark::State& state) {
    overdrive::OverdriveOpcodes table;
    lumetra::bench::setHeaviestOverdrive(table);
    overdrive::OverdriveAlgo algo(2, kRate, 2, kBlock);
    // The settings go into the table before its address is handed over, and the table, declared
    // first, outlives algo.
    algo.setParameter(&table);
    blocks(state, [&](float** in, float** out) { algo.processSamples(in, out, kBlock, 0); });
}

void BM_OverdriveReference(benchmark::State& state) {
    // One core per channel, kept outside the lambda so that they live across blocks.
    overdrivetest::ReferenceCore left, right;
    blocks(state, [&](float** in, float** out) {
        for (int i = 0; i < kBlock; ++i) {
            out[0][i] = float(left.run(in[0][i]));
            out[1][i] = float(right.run(in[1][i]));
        }
    });
}

void BM_Phaser(benchmark::State& state) {
    phaser::SorvaneDelayOpcodes table;
    phaser::WideSpacePhaseAlgo algo(2, kRate, 2, kBlock);
    algo.SetParameter(&table);
    blocks(state, [&](float** in, float** out) { algo.ProcessSamples(in, out, kBlock, 0); });
}

// The two cores of a stereo phaser, one sample per call as the engine drives them, against
// their double reference.
void BM_PhaserCores(benchmark::State& state) {
    phaser::PhaserCore left, right;
    phaser::InitPhaser(left, kRate);
    phaser::InitPhaser(right, kRate);
    blocks(state, [&](float** in, float** out) {
        for (int i = 0; i < kBlock; ++i) {
            // A count of 1 makes 1024 calls per block, so call overhead is part of the figure. The
            // reference below is called the same way.
            phaser::Phaser_ProcessMono(left, &in[0][i], &out[0][i], 1);
            phaser::Phaser_ProcessMono(right, &in[1][i], &out[1][i], 1);
        }
    });
}

void BM_PhaserCoresReference(benchmark::State& state) {
    phasertest::ReferenceCore left, right;
    left.setRate(0.23);
    right.setRate(0.23);
    blocks(state, [&](float** in, float** out) {
        for (int i = 0; i < kBlock; ++i) {
            left.run(&in[0][i], &out[0][i], 1);
            right.run(&in[1][i], &out[1][i], 1);
        }
    });
}

void BM_Twindelay(benchmark::State& state) {
    twindelay::SorvaneDelayOpcodes table;
    twindelay::TwindelayAlgo algo(2, kRate, 2, kBlock);
    algo.SetParameter(&table);
    blocks(state, [&](float** in, float** out) { algo.ProcessSamples(in, out, kBlock, 0); });
}

void BM_TwindelayReference(benchmark::State& state) {
    // A single engine takes both channels in one call, unlike the per-channel cores of the other
    // references.
    twindelaytest::ReferenceEngine ref(kRate, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f);
    blocks(state, [&](float** in, float** out) {
        for (int i = 0; i < kBlock; ++i) {
            double l, r;
            ref.run(in[0][i], in[1][i], l, r);
            // The reference works in double, and narrowing to float is inside the timed work.
            out[0][i] = float(l);
            out[1][i] = float(r);
        }
    });
}

}  // namespace

BENCHMARK(BM_Overdrive);
BENCHMARK(BM_OverdriveReference);
BENCHMARK(BM_Phaser);
BENCHMARK(BM_PhaserCores);
BENCHMARK(BM_PhaserCoresReference);
BENCHMARK(BM_Twindelay);
BENCHMARK(BM_TwindelayReference);

BENCHMARK_MAIN();
