// Reading and writing a 10-minute 48 kHz stereo 24-bit Wave and AIFF file through the
// accessor (big-endian frames, as the accessor gives them by default), against sox
// copying the same Wave file and decoding it to raw data. Each reports "xRealTime":
// seconds of audio per second of work.

#include "audio/AudioRegistration.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Measures the wall-clock rate of whole-file reads and writes, with opening and closing inside the
// timed pass. inputFile() makes a missing or short input through writeTenMinutes(), the same
// routine the write benchmark times, and the read and sox benchmarks then work from the files it
// leaves in the data directory. Samples come from a small set of prebuilt blocks, so the write
// loop copies bytes and computes no sines. main() finishes the library setup before the benchmark
// bodies open files.
constexpr int64_t kBlockFrames = 4096;
// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kFileRate = 48000;
const int64_t kFrames = kFileSeconds * kFileRate;

std::string dataPath(const char* name) { return lumetra::bench::benchDataDir() + "/" + name; }

// The caller owns the returned file and must release it. The local reference to the path is
// dropped as soon as the file has been built from it.
AudioFile* fileAt(const std::string& path)
{
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    p->release();
    return file;
}

// One block of big-endian 24-bit stereo frames of two sines, starting at a frame.
void fillBlock(std::vector<uint8_t>& block, int64_t first)
{
    for (int64_t n = 0; n < kBlockFrames; ++n) {
        const double t = double(first + n) / double(kFileRate);
        // The peak of 6,000,000 stays inside the signed 24-bit limit of 8,388,607, so storing the
        // low three bytes loses nothing. A sample of 6,000,000 is 0x5B8D80 and is stored as 5B,
        // 8D, 80.
        const int32_t values[2] = {int32_t(6e6 * std::sin(2 * M_PI * 440 * t)),
                                   int32_t(6e6 * std::sin(2 * M_PI * 1250 * t))};
        for (int c = 0; c < 2; ++c) {
            uint8_t* p = block.data() + n * 6 + c * 3;
            p[0] = uint8_t(values[c] >> 16);
            p[1] = uint8_t(values[c] >> 8);
            p[2] = uint8_t(values[c]);
        }
    }
}

// Writes ten minutes through an accessor; false when the file cannot be made.
bool writeTenMinutes(const std::string& path, const std::vector<std::vector<uint8_t>>& blocks)
{
    AudioFile* file = fileAt(path);
    file->setSampleRate(double(kFileRate));
    file->setNumChannels(2);
    file->setBitsPerSample(24);
    bool ok = file->create();
    if (ok) {
        // The accessor has its own scope so that it is destroyed before the file is released
        // below.
        AudioAccessor accessor(file, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
        ok = accessor.isOpen();
        for (int64_t done = 0; ok && done < kFrames; done += kBlockFrames) {
            // The last block may be short: 28,800,000 frames are 7031 full blocks and 1024 more.
            // Only that last block passes true as the final argument, and any count other than the
            // one asked for ends the loop with false.
            const int64_t count = std::min(kBlockFrames, kFrames - done);
            const auto& block = blocks[size_t(done / kBlockFrames) % blocks.size()];
            ok = accessor.writeFrames(count, block.data(), done + count == kFrames) == count;
        }
    }
    file->release();
    return ok;
}

// A few seconds of distinct blocks, repeated over the ten minutes.
const std::vector<std::vector<uint8_t>>& blocks()
{
    static const auto made = [] {
        // 64 blocks of 4096 frames are 262,144 frames, about 5.5 s at 48 kHz, and take 1.5 MiB.
        std::vector<std::vector<uint8_t>> all(64, std::vector<uint8_t>(size_t(kBlockFrames) * 6));
        for (size_t i = 0; i < all.size(); ++i)
            fillBlock(all[i], int64_t(i) * kBlockFrames);
        return all;
    }();
    return made;
}

const std::string& inputFile(bool aiff)
{
    static const std::string wave = dataPath("ten-minutes-24.wav");
    static const std::string aif = dataPath("ten-minutes-24.aif");
    const std::string& path = aiff ? aif : wave;
    std::error_code e;
    // A complete file is larger than its samples because of the header, so this tests for a
    // minimum size. If file_size() fails, its result becomes -1 as int64_t, and the file is
    // written again.
    if (!std::filesystem::exists(path, e) || int64_t(std::filesystem::file_size(path, e)) < kFrames * 6)
        writeTenMinutes(path, blocks());
    return path;
}

void BM_AccessorReads(benchmark::State& state)
{
    const bool aiff = state.range(0) != 0;
    state.SetLabel(aiff ? "AIFF" : "Wave");
    const std::string& path = inputFile(aiff);
    std::vector<uint8_t> block(size_t(kBlockFrames) * 6);
    int64_t total = 0;
    for (auto _ : state) {
        AudioFile* file = fileAt(path);
        {
            AudioAccessor accessor(file, 0, 0);
            total = 0;
            int64_t got;
            while (accessor.isOpen() && (got = accessor.readFrames(kBlockFrames, block.data())) > 0)
                total += got;
        }
        file->release();
    }
    if (total != kFrames)
        state.SkipWithError("the file did not read back whole");
    // kIsRate divides by the elapsed time: three passes over 600 s of audio in 1.5 s of work
    // report 1200.
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AccessorReads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AccessorWrites(benchmark::State& state)
{
    const bool aiff = state.range(0) != 0;
    state.SetLabel(aiff ? "AIFF" : "Wave");
    const std::string path = dataPath(aiff ? "written.aif" : "written.wav");
    // Builds the blocks before the clock starts; otherwise the first pass would also pay for the
    // sines.
    blocks();
    for (auto _ : state) {
        if (!writeTenMinutes(path, blocks())) {
            state.SkipWithError("the file cannot be written");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AccessorWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Sox(benchmark::State& state)
{
    const std::string& in = inputFile(false);
    const bool copy = state.range(0) == 0;
    state.SetLabel(copy ? "sox in.wav out.wav" : "sox in.wav -t raw /dev/null");
    // The paths stand in single quotes so that spaces in them survive the shell. The string is
    // built before the loop, but starting the shell and sox is part of each timed pass.
    std::string command = "sox '";
    command.append(in);
    command.append("' ");
    if (copy) {
        command.append("'");
        command.append(dataPath("sox-out.wav"));
        command.append("'");
    } else {
        command.append("-t raw /dev/null");
    }
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// sox runs in a child process, so wall time is what makes its rate comparable with the accessor's.
BENCHMARK(BM_Sox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAudio();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
