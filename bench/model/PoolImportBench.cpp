// The pool's media conversion and import copy on a 10-minute 44.1 kHz 16-bit stereo Wave
// file: the conversion core to 48 kHz 24 bits against sox converting the same file, and
// the file copy an import makes (with its progress forwarding) against cp. Each reports
// "xRealTime": seconds of audio per second of work; the ratio of a pair is ours over the
// peer's.

#include "audio/files/streams/AudioFile.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "model/ConversionCore.h"
#include "model/ModelRegistration.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kFileRate = 44100;
// 600 s make 26,460,000 frames and 10 s make 441,000. This must stay below kFileSeconds, because
// such constants are initialised in the order in which they are defined.
const int64_t kFrames = kFileSeconds * kFileRate;

std::string dataPath(const char* name) { return lumetra::bench::benchDataDir() + "/" + name; }

// The caller owns the returned path and has to release it.
FNPath* pathOf(const std::string& text) { return new FNPath(text.c_str(), kPathFile); }

// The caller releases the returned file. The path is let go at once, so the file has to keep what
// it needs of it.
AudioFile* fileAt(const std::string& text)
{
    FNPath* path = pathOf(text);
    auto* file = new AudioFile(path);
    path->release();
    return file;
}

// The source, written once: two sines, 16-bit little-endian stereo.
const std::string& sourceFile()
{
    // The lambda runs once per process, and a file from an earlier run is used again if it is
    // large enough.
    static const std::string path = [] {
        const std::string name = dataPath("pool-import-in.wav");
        std::error_code e;
        // A frame takes 4 bytes, two channels of 2 bytes each. A file left by a ten-second run,
        // about 1.76 MB, is too small for the 105.84 MB of a full run and is written anew.
        if (std::filesystem::exists(name, e) && int64_t(std::filesystem::file_size(name, e)) >= kFrames * 4)
            return name;
        AudioFile* file = fileAt(name);
        // The format has to be complete before create(), and the frame size is fixed last because
        // it depends on channels and bits.
        file->setSampleRate(double(kFileRate));
        file->setNumChannels(2);
        file->setBitsPerSample(16);
        file->setSampleType(kSampleSigned);
        file->fixFrameSize();
        if (file->create()) {
            std::vector<int16_t> block(2 * 4096);
            // Written in blocks of 4096 frames, the last one shorter: a full run has 6,459 whole
            // blocks and a rest of 3,936 frames.
            for (int64_t first = 0; first < kFrames; first += 4096) {
                const int64_t n = std::min<int64_t>(4096, kFrames - first);
                for (int64_t i = 0; i < n; ++i) {
                    // Time is counted from the start of the file and not of the block, so the
                    // sines run on without a jump at block borders.
                    const double t = double(first + i) / double(kFileRate);
                    // Left samples go to even places and right ones to odd places. The amplitude
                    // of 12000 stays well inside the 16-bit range, so the conversion to int16_t
                    // cannot overflow.
                    block[size_t(2 * i)] = int16_t(12000 * std::sin(2 * M_PI * 440 * t));
                    block[size_t(2 * i + 1)] = int16_t(12000 * std::sin(2 * M_PI * 1250 * t));
                }
                // The file takes frames in its own byte order (little-endian for Wave).
                file->writeFrames(n, block.data());
            }
            file->close();
        }
        file->release();
        return name;
    }();
    return path;
}

void report(benchmark::State& state)
{
    // kIsRate divides the total by the elapsed time. Three iterations over a 600 s file that take
    // 6 s together give 1800 / 6 = 300.
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ConversionCore(benchmark::State& state)
{
    const std::string out = dataPath("pool-import-core.wav");
    // sourceFile() may have to write the file first, so it is called ahead of the loop. The one
    // source object then serves all iterations, while each makes its own target.
    AudioFile* source = fileAt(sourceFile());
    for (auto _ : state) {
        AudioTargetFormat format;
        format.sampleRate = 48000;
        format.bits = 24;
        FNPath* path = pathOf(out);
        AudioFile* target = ConversionCore::makeTarget(*source, path, format);
        path->release();
        const auto result = ConversionCore::convert(*source, *target, source->getLength(), {});
        // Released before the result is looked at, so that the failure path gives it up too, and
        // before the output file is removed.
        target->release();
        if (result != ConversionCore::Result::done) {
            state.SkipWithError("the conversion failed");
            break;
        }
        // Removing the output is timed, here as in the sox benchmark, so both carry the same extra
        // cost and begin each iteration without an old output.
        std::filesystem::remove(out);
    }
    source->release();
    report(state);
}
// Wall time is used for both sides of a pair, because the processor time of sox and cp accrues in
// child processes and would not be counted here.
BENCHMARK(BM_ConversionCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxConvert(benchmark::State& state)
{
    const std::string out = dataPath("pool-import-sox.wav");
    // The single quotes keep paths with spaces together in the shell.
    const std::string command = "sox '" + sourceFile() + "' -b 24 '" + out + "' rate 48000";
    state.SetLabel("sox in.wav -b 24 out.wav rate 48000");
    for (auto _ : state) {
        // Non-zero covers both a failing conversion and a shell that cannot find sox. The loop
        // must be left after SkipWithError.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed (scripts/bootstrap installs it)");
            break;
        }
        std::filesystem::remove(out);
    }
    report(state);
}
BENCHMARK(BM_SoxConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportCopy(benchmark::State& state)
{
    const std::string out = dataPath("pool-import-copy.wav");
    FNPath* source = pathOf(sourceFile());
    for (auto _ : state) {
        FNPath* target = pathOf(out);
        // A fresh forwarder for each copy; passing it makes the progress reporting part of the
        // measured cost, which cp does not have.
        ProgressForwarder progress;
        FPath* copied = FNFileSystem::getNativeFileSystem().copyFile(source, target, &progress);
        target->release();
        // A null result means that the copy failed.
        if (!copied) {
            state.SkipWithError("the copy failed");
            break;
        }
        std::filesystem::remove(out);
    }
    source->release();
    report(state);
}
BENCHMARK(BM_ImportCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Cp(benchmark::State& state)
{
    const std::string out = dataPath("pool-import-cp.wav");
    // Building the command also creates the source file if needed, before the timing starts.
    const std::string command = "cp '" + sourceFile() + "' '" + out + "'";
    state.SetLabel("cp in.wav out.wav");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        std::filesystem::remove(out);
    }
    report(state);
}
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace lumetra

// Written out instead of BENCHMARK_MAIN because the model's registration and the initializers have
// to run before any benchmark makes files or paths.
int main(int argc, char** argv)
{
    lumetra::registerModel();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
