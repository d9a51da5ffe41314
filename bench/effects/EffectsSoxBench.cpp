// Overdrive and Phaser against sox's overdrive and phaser, CPU time per stereo frame of each,
// in one run: the same generated stereo 16-bit signal at 44.1 kHz (60 s in a full run,
// LUMETRA_BENCH_SECONDS scales it down), made by sox, is run through our algorithms in
// 512-frame blocks here and through sox's effect in a sox process that writes nowhere; sox's
// cost is its run with the effect less its run that only reads the file. Every time is CPU
// time (ours this thread's, sox's its process's), so a loaded machine skews neither side.
// The same settings as bench/effects/sox_compare.sh.

#include "bench/BenchSeconds.h"
#include "bench/engine/PeerRatios.h"
#include "bench/project/RunProgram.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/overdrive/OverdriveAlgo.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "bench/effects/OverdriveSettings.h"
#include "effects/phaser/SorvaneDelayOpcodes.h"
#include "effects/phaser/WideSpacePhaseAlgo.h"

namespace {

using namespace lumetra;

constexpr int kRate = 44100;
constexpr int kBlock = 512;
const int64_t kSeconds = bench::benchScaled(60, 2);

struct Signal {
    std::string wav; // empty when sox could not make it
    std::vector<float> left, right;
};

// The signal as sox_compare.sh makes it, as a Wave file for sox and as floats for ours.
const Signal& signal()
{
    static const Signal made = [] {
        Signal s;
        if (std::string(LUMETRA_SOX_PROGRAM).empty())
            return s;
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-effects-sox-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return s;
        // Never destroyed, so that the exit handler can still read it.
        static const std::string* const folderMade = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folderMade, ignored);
        });
        const std::string& folder = *folderMade;
        const std::string wav = folder + "/in.wav", raw = folder + "/in.f32";
        if (bench::runProgram(LUMETRA_SOX_PROGRAM, {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                                                    std::to_string(kSeconds), "sine", "220", "sine", "330", "remix",
                                                    "1v0.5,2v0.2", "2v0.5,1v0.2"}) != 0 ||
            bench::runProgram(LUMETRA_SOX_PROGRAM, {wav, "-t", "f32", "-e", "floating-point", raw}) != 0)
            return s;
        if (FILE* f = std::fopen(raw.c_str(), "rb")) {
            float frame[2];
            while (std::fread(frame, sizeof frame, 1, f) == 1) {
                s.left.push_back(frame[0]);
                s.right.push_back(frame[1]);
            }
            std::fclose(f);
        }
        if (s.left.size() >= size_t(kBlock))
            s.wav = wav;
        return s;
    }();
    return made;
}

double threadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Our algorithm over the whole signal in 512-frame blocks, a pass per iteration.
template <class Process>
void ours(benchmark::State& state, Process&& process)
{
    const Signal& in = signal();
    if (in.wav.empty()) {
        state.SkipWithError("no signal: sox is not installed or could not make it");
        return;
    }
    const size_t frames = in.left.size() - in.left.size() % kBlock;
    std::vector<float> outL(kBlock), outR(kBlock);
    for (auto _ : state) {
        const double start = threadSeconds();
        for (size_t at = 0; at < frames; at += kBlock) {
            float* inputs[2] = {const_cast<float*>(in.left.data() + at), const_cast<float*>(in.right.data() + at)};
            float* outputs[2] = {outL.data(), outR.data()};
            process(inputs, outputs);
            benchmark::DoNotOptimize(outL.data());
            benchmark::DoNotOptimize(outR.data());
            benchmark::ClobberMemory();
        }
        state.SetIterationTime(threadSeconds() - start);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(frames));
}

// The CPU seconds (user and system) of one sox run over the signal that writes nowhere, with
// the effect given; negative when sox failed.
double soxSeconds(const std::vector<std::string>& effect)
{
    std::vector<std::string> arguments = {signal().wav, "-t", "null", "-"};
    arguments.insert(arguments.end(), effect.begin(), effect.end());
    const pid_t child = bench::startProgram(LUMETRA_SOX_PROGRAM, arguments);
    if (child < 0)
        return -1.0;
    int status = 0;
    rusage used{};
    if (::wait4(child, &status, 0, &used) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return seconds(used.ru_utime) + seconds(used.ru_stime);
}

// sox's effect over the same frames: its run less a run that only reads, a pair per iteration.
void sox(benchmark::State& state, const std::vector<std::string>& effect)
{
    const Signal& in = signal();
    if (in.wav.empty()) {
        state.SkipWithError("no signal: sox is not installed or could not make it");
        return;
    }
    for (auto _ : state) {
        const double reading = soxSeconds({});
        const double with = soxSeconds(effect);
        if (reading < 0.0 || with < 0.0) {
            state.SkipWithError("sox failed");
            break;
        }
        state.SetIterationTime(with > reading ? with - reading : 0.0);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.left.size() - in.left.size() % kBlock));
}

void BM_Overdrive(benchmark::State& state)
{
    overdrive::OverdriveOpcodes table;
    bench::setHeaviestOverdrive(table);
    overdrive::OverdriveAlgo algo(2, kRate, 2, kBlock);
    algo.setParameter(&table);
    ours(state, [&](float** in, float** out) { algo.processSamples(in, out, kBlock, 0); });
}

void BM_Phaser(benchmark::State& state)
{
    phaser::SorvaneDelayOpcodes table;
    phaser::WideSpacePhaseAlgo algo(2, kRate, 2, kBlock);
    algo.SetParameter(&table);
    ours(state, [&](float** in, float** out) { algo.ProcessSamples(in, out, kBlock, 0); });
}

void BM_SoxOverdrive(benchmark::State& state) { sox(state, {"overdrive", "20", "20"}); }
void BM_SoxPhaser(benchmark::State& state) { sox(state, {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"}); }

BENCHMARK(BM_Overdrive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SoxOverdrive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Phaser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SoxPhaser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Manual time is CPU time on both sides; the reporter reads it as the run's time.
    return runWithPeerRatios(argc, argv, PeerRatioReporter::Clock::wall,
                             "The effects against sox's, CPU time per stereo frame (manual time)",
                             [](PeerRatioReporter& reporter) {
                                 const int64_t frames = kSeconds * kRate / kBlock * kBlock;
                                 reporter.add({"Overdrive", "BM_Overdrive", frames,
                                               {{"sox overdrive", "BM_SoxOverdrive"}}, "frames"});
                                 reporter.add({"Phaser", "BM_Phaser", frames, {{"sox phaser", "BM_SoxPhaser"}},
                                               "frames"});
                             });
}
