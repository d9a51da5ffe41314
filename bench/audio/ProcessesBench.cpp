// Gain and normalize over ten minutes of 44.1 kHz stereo 32-bit float audio, each run
// writing its edit file of the same format, against sox doing the same to the same file
// ("sox in.wav out.wav gain -6" and "gain -n", float in, float out). Each reports
// "xRealTime": seconds of audio per second of work; the ratio of one run's figures is the
// comparison.

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/processes/PNormalize.h"
#include "audio/processing/processes/ProcessesRegistration.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kRate = 44100;
const int64_t kFrames = kFileSeconds * kRate;
constexpr int64_t kBlockFrames = 16384;

std::string dataPath(const std::string& name) { return lumetra::bench::benchDataDir() + "/" + name; }

// Ten minutes of two sines as float stereo Wave; made once and kept in the build tree.
const std::string& inputFile()
{
    static const std::string path = dataPath("ten-minutes-float.wav");
    std::error_code e;
    if (std::filesystem::exists(path, e) && int64_t(std::filesystem::file_size(path, e)) >= kFrames * 8)
        return path;
    auto* where = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(where);
    where->release();
    file->setSampleRate(double(kRate));
    file->setNumChannels(2);
    file->setSampleType(kSampleFloat);
    file->setBitsPerSample(32);
    if (file->create()) {
        std::vector<uint8_t> block(size_t(kBlockFrames) * 8);
        const bool big = file->isBigEndian() != 0;
        for (int64_t done = 0; done < kFrames; done += kBlockFrames) {
            const int64_t count = std::min(kBlockFrames, kFrames - done);
            for (int64_t n = 0; n < count; ++n)
                for (int c = 0; c < 2; ++c) {
                    const double t = double(done + n) / double(kRate);
                    const float v = float(0.4 * std::sin(2 * M_PI * (c ? 660.0 : 440.0) * t));
                    const uint32_t bits = std::bit_cast<uint32_t>(v);
                    for (int b = 0; b < 4; ++b)
                        block[size_t(n * 8 + c * 4 + b)] = uint8_t(bits >> (big ? 8 * (3 - b) : 8 * b));
                }
            file->writeFrames(count, block.data());
        }
        file->close();
    }
    file->release();
    return path;
}

// One run of the process over the whole file; the edit file it made is removed untimed.
void runProcess(benchmark::State& state, PAudioProcess* (*make)())
{
    const std::string& in = inputFile();
    const std::string project = dataPath("process-bench");
    std::filesystem::create_directories(project);
    auto* folder = new FNPath(project.c_str(), kPathFolder);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(project + "/Edits");
        auto* where = new FNPath(in.c_str(), kPathFile);
        auto* clip = new PAudioClip(where);
        where->release();
        PAudioProcess* process = make();
        process->setSource(clip);
        process->setStart(0);
        process->setLength(int32_t(kFrames));
        state.ResumeTiming();
        const bool ok = process->process(folder);
        state.PauseTiming();
        process->release();
        clip->release();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the process failed");
            break;
        }
    }
    folder->release();
    std::filesystem::remove_all(project);
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Gain(benchmark::State& state)
{
    runProcess(state, [] {
        auto* gain = new PGain;
        gain->setFactor(std::pow(10.0, -6.0 / 20.0));
        return static_cast<PAudioProcess*>(gain);
    });
}
BENCHMARK(BM_Gain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Normalize(benchmark::State& state)
{
    runProcess(state, [] {
        auto* normalize = new PNormalize;
        normalize->setMaximumLevel(1.0);
        return static_cast<PAudioProcess*>(normalize);
    });
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Sox(benchmark::State& state)
{
    const bool normalize = state.range(0) != 0;
    state.SetLabel(normalize ? "sox in.wav out.wav gain -n" : "sox in.wav out.wav gain -6");
    const std::string command = "sox '" + inputFile() + "' '" + dataPath("sox-process-out.wav") + "' " +
                                (normalize ? "gain -n" : "gain -6");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    std::filesystem::remove(dataPath("sox-process-out.wav"));
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAudioProcesses();
    lumetra::FInitializer::runAll();
    lumetra::PAudioRunState::resetForTesting();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
