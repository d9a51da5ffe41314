// Time stretch at 1.2 and pitch shift by +3 semitones over 60 s of 44.1 kHz stereo float
// audio, through the processes and the time and pitch library beside this program, against
// the rubberband program doing the same to the same file. The processes run the library in
// its real-time mode, the finer engine (R3) for our algorithm "Quoravel" and the faster one
// (R2) with the percussive detector for "Qv - Drum" (the stretch). The program is run three
// ways: as a user runs it (offline, its default R2 engine: `rubberband -t 1.2`), offline with
// the engine the process matches (`rubberband -3 -t 1.2`), and in the real-time mode the
// process uses, each engine against its own (`--realtime -3`, `--realtime --detector-perc`).
// Each reports "xRealTime" (seconds of audio per second of work), the result's frames and
// the peak frequency of the test tone (a 440 Hz sine in the left channel) in the result.

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/processing/timepitch/PQuoravelLibrary.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/timepitch/TimePitchRegistration.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// 60 s in a full run (LUMETRA_BENCH_SECONDS), 2 s at least in a short one.
const int64_t kSeconds = lumetra::bench::benchScaled(60, 2);
constexpr int64_t kRate = 44100;
const int64_t kFrames = kSeconds * kRate;

std::string dataPath(const std::string& name) { return lumetra::bench::benchDataDir() + "/timepitch/" + name; }

// Left: the 440 Hz test tone; right: a 660 Hz sine with a slow tremolo.
const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string file = dataPath("Audio/Take1.wav");
        std::filesystem::create_directories(dataPath("Audio"));
        if (std::filesystem::exists(file))
            return file;
        FReleasedPtr<FNPath> where(new FNPath(file.c_str(), kPathFile));
        FReleasedPtr<AudioFile> out(new AudioFile(where.get()));
        out->setNumChannels(2);
        out->setSampleRate(double(kRate));
        out->setSampleType(kSampleFloat);
        out->setBitsPerSample(32);
        if (!out->create())
            std::abort();
        const bool big = out->isBigEndian() != 0;
        std::vector<uint8_t> block(size_t(kRate) * 8);
        for (int64_t second = 0; second < kSeconds; ++second) {
            for (int64_t f = 0; f < kRate; ++f) {
                const double t = double(second * kRate + f) / double(kRate);
                const float values[2] = {float(0.5 * std::sin(2.0 * M_PI * 440.0 * t)),
                                         float(0.4 * std::sin(2.0 * M_PI * 660.0 * t) * (0.75 + 0.25 * std::sin(t)))};
                for (int32_t c = 0; c < 2; ++c) {
                    const uint32_t bits = std::bit_cast<uint32_t>(values[c]);
                    for (int b = 0; b < 4; ++b)
                        block[size_t(f * 8 + c * 4 + b)] = uint8_t(bits >> (big ? 8 * (3 - b) : 8 * b));
                }
            }
            if (out->writeFrames(kRate, block.data()) != kRate)
                std::abort();
        }
        out->close();
        return file;
    }();
    return path;
}

// The strongest whole frequency between 200 and 1000 Hz in one second from the middle.
double peakOf(const std::vector<float>& left)
{
    if (left.size() < size_t(kRate) * 2)
        return 0.0;
    const size_t from = left.size() / 2;
    double best = 0.0, bestPower = -1.0;
    for (int32_t k = 200; k <= 1000; ++k) {
        const double coefficient = 2.0 * std::cos(2.0 * M_PI * double(k) / double(kRate));
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < size_t(kRate); ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(kRate - 1));
            const double s0 = double(left[from + i]) * hann + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = k;
        }
    }
    return best;
}

std::vector<float> leftOf(PAudioClip* clip)
{
    AudioCluster* audio = clip->getAudio();
    FReleasedPtr<AudioAccessor> reader(new AudioAccessor(audio, 0, 0));
    reader->takeStreamFormat();
    PAudioWork::setFloatFormat(*reader);
    const int64_t length = audio->getLength();
    std::vector<float> frames(static_cast<size_t>(length) * 2), left(static_cast<size_t>(length));
    reader->setPosition(0);
    reader->readFrames(length, frames.data());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = frames[2 * i];
    return left;
}

// Arguments: 0 stretch, 1 pitch; 0 finer engine, 1 faster.
void BM_Ours(benchmark::State& state)
{
    const bool pitch = state.range(0) == 1, faster = state.range(1) == 1;
    state.SetLabel(std::string(pitch ? "Pitch Shift +3" : "Time Stretch 1.2") + (faster ? ", faster" : ", finer"));
    if (!quoravel::isAvailable()) {
        state.SkipWithError("Quoravel.so is not beside the benchmark");
        return;
    }
    const std::string& file = inputFile();
    FReleasedPtr<FNPath> project(new FNPath(dataPath("").c_str(), kPathFolder));
    int64_t frames = 0;
    double peak = 0.0;
    for (auto _ : state) {
        FReleasedPtr<FNPath> where(new FNPath(file.c_str(), kPathFile));
        FReleasedPtr<PAudioClip> clip(new PAudioClip(where.get()));
        FReleasedPtr<PAudioProcess> process;
        if (pitch) {
            auto* shift = new PQuoravelPitchProcess;
            shift->setVoice(0, 3, 0, 100);
            shift->setAlgorithm(faster ? 1 : 0);
            process.reset(shift);
        } else {
            auto* stretch = new PQuoravelTimeProcess;
            stretch->setFactor(1.2f);
            stretch->setAlgorithm(faster ? 1 : 0);
            stretch->setMode(faster ? 6 : 5);
            process.reset(stretch);
        }
        process->setSource(clip.get());
        process->setStart(0);
        process->setLength(int32_t(kFrames));
        if (!process->process(project.get())) {
            state.SkipWithError("the process failed");
            break;
        }
        state.PauseTiming();
        const std::vector<float> left = leftOf(clip.get());
        frames = int64_t(left.size());
        peak = peakOf(left);
        clip.reset();
        std::filesystem::remove_all(dataPath("Edits"));
        state.ResumeTiming();
    }
    state.counters["xRealTime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["frames"] = double(frames);
    state.counters["toneHz"] = peak;
}
BENCHMARK(BM_Ours)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(2);

std::vector<float> leftOfFile(const std::string& path)
{
    std::vector<float> left;
    FILE* pipe = popen(("sox '" + path + "' -t raw -e floating-point -b 32 -L - remix 1 2>/dev/null").c_str(), "r");
    if (!pipe)
        return left;
    std::array<uint8_t, 4> bytes;
    while (std::fread(bytes.data(), 1, 4, pipe) == 4)
        left.push_back(std::bit_cast<float>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                            uint32_t(bytes[3]) << 24));
    pclose(pipe);
    return left;
}

// Arguments: pitch (1) or stretch (0); the engine (0 the finer, 1 the faster, 2 the
// program's default); real-time mode (1) or offline (0).
void BM_RubberbandProgram(benchmark::State& state)
{
    const bool pitch = state.range(0) == 1, realtime = state.range(2) == 1;
    const int64_t engineArg = state.range(1);
    const std::string& in = inputFile();
    const std::string out = dataPath("rubberband-out.wav");
    const std::string what = pitch ? "-p 3" : "-t 1.2";
    const std::string engine = engineArg == 2 ? "" : engineArg == 1 ? (pitch ? "" : " --detector-perc") : " -3";
    const std::string mode = realtime ? "--realtime " : "";
    const std::string command = "rubberband -q " + mode + what + engine + " '" + in + "' '" + out + "' >/dev/null 2>&1";
    state.SetLabel("rubberband " + mode + what + engine);
    int64_t frames = 0;
    double peak = 0.0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("rubberband failed");
            break;
        }
        state.PauseTiming();
        const std::vector<float> left = leftOfFile(out);
        frames = int64_t(left.size());
        peak = peakOf(left);
        state.ResumeTiming();
    }
    state.counters["xRealTime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["frames"] = double(frames);
    state.counters["toneHz"] = peak;
}
BENCHMARK(BM_RubberbandProgram)
    ->Args({0, 2, 0})
    ->Args({0, 0, 0})
    ->Args({1, 2, 0})
    ->Args({1, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAudioTimePitch();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
