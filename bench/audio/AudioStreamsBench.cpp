// Sample-format and sample-rate conversion in Mframes/s for the common pairs, and the
// accessor reading a 10-minute 48 kHz stereo 24-bit raw file as 44.1 kHz 16-bit, against
// sox converting the same file with its quick and medium-quality rate recipes. Each of
// those reports "xRealTime": seconds of audio per second of work.

#include "audio/AudioRegistration.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioConverter.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/files/streams/tests/support/RawTestHandler.h"
#include "bench/BenchSeconds.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Measures conversion at two levels: single blocks in memory through AudioConverter, and a whole
// file through AudioAccessor, which converts as it reads. The block benchmark walks the kPairs
// table, one row per argument, and takes its formats and quality from the row. The file benchmark
// and sox both read the headerless file that rawFile() makes once, so each must be told its
// format, and both must agree with how rawFile() lays out its bytes. Rates count source audio, not
// converted output.
constexpr int64_t kBlockFrames = 4096;
// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kFileRate = 48000;

// The frame size follows from the other arguments: 24 bits and 2 channels give 24 / 8 * 2 = 6
// bytes. In the table below, type 1 goes with the integer rows and type 2 with the float rows.
AudioSampleFormat format(int bits, int type, int channels, bool bigEndian, float rate)
{
    AudioSampleFormat f;
    f.sampleRate = rate;
    f.bitsPerSample = int16_t(bits);
    f.bytesPerFrame = int16_t(bits / 8 * channels);
    f.sampleType = type;
    f.byteOrder = bigEndian ? 1 : 0;
    f.numChannels = int16_t(channels);
    return f;
}

struct Pair {
    // More than a label: BM_Convert reads the quality from its ending.
    const char* name;
    AudioSampleFormat from, to;
};

// The first six rows keep the sample rate and change only the layout of samples; the last four
// change the rate. The last two rows have equal formats and differ only in the quality their names
// ask for.
const Pair kPairs[] = {
    {"s16le-stereo to s16be-stereo", format(16, 1, 2, false, 44100), format(16, 1, 2, true, 44100)},
    {"s16le-stereo to f32be-stereo", format(16, 1, 2, false, 44100), format(32, 2, 2, true, 44100)},
    {"f32be-stereo to s16be-stereo", format(32, 2, 2, true, 44100), format(16, 1, 2, true, 44100)},
    {"s24be-stereo to s16be-stereo", format(24, 1, 2, true, 48000), format(16, 1, 2, true, 48000)},
    {"s24le-stereo to f32be-stereo", format(24, 1, 2, false, 48000), format(32, 2, 2, true, 48000)},
    {"s16be-stereo to s16be-mono", format(16, 1, 2, true, 44100), format(16, 1, 1, true, 44100)},
    {"f32 stereo 44.1 to 48 kHz q0", format(32, 2, 2, true, 44100), format(32, 2, 2, true, 48000)},
    {"s16 stereo 48 to 44.1 kHz q0", format(16, 1, 2, true, 48000), format(16, 1, 2, true, 44100)},
    {"s24 stereo 48 to s16 44.1 kHz q0", format(24, 1, 2, true, 48000), format(16, 1, 2, true, 44100)},
    {"s24 stereo 48 to s16 44.1 kHz q1", format(24, 1, 2, true, 48000), format(16, 1, 2, true, 44100)},
};

void BM_Convert(benchmark::State& state)
{
    const Pair& pair = kPairs[state.range(0)];
    state.SetLabel(pair.name);
    // A name ending in "q1" selects quality 1; any other name, with or without "q0", gives 0.
    AudioConverter converter(uint8_t(std::string(pair.name).ends_with("q1") ? 1 : 0));
    converter.setSourceFormat(pair.from);
    converter.setTargetFormat(pair.to);
    std::vector<uint8_t> source(size_t(kBlockFrames * pair.from.bytesPerFrame));
    // A fixed byte pattern, the same in every run: byte 10 is 370 >> 3 = 46.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 37 >> 3);
    std::vector<uint8_t> work(source.size());
    // The bound is asked for after both formats are set, since a rate change can yield more frames
    // than went in: 4096 frames at 44.1 kHz are about 4458 at 48 kHz. The buffer is sized in
    // target frames, not source frames.
    std::vector<uint8_t> out(size_t(converter.outputFrameBound(kBlockFrames) * pair.to.bytesPerFrame));
    for (auto _ : state) {
        // The source is working memory: each block starts from the same bytes.
        work = source;
        // Set anew in each pass, so every call is given a full block.
        int64_t frames = kBlockFrames;
        if (!converter.convert(out.data(), work.data(), frames, false))
            state.SkipWithError("conversion refused");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts source frames, in millions. The copy into the working buffer is inside the timed loop
    // and so part of the figure.
    state.counters["Mframes/s"] =
        benchmark::Counter(double(kBlockFrames) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
// The upper end comes from the table's size, so a new row is benchmarked without a change here.
BENCHMARK(BM_Convert)->DenseRange(0, int(std::size(kPairs)) - 1)->Unit(benchmark::kMicrosecond);

// Ten minutes of 48 kHz stereo 24-bit big-endian frames, made once.
const std::string& rawFile()
{
    static const std::string path = [] {
        const std::string file = lumetra::bench::benchDataDir() + "/ten-minutes.rawh";
        const int64_t frames = kFileSeconds * kFileRate;
        std::error_code e;
        // With no header the size must match exactly: 600 s * 48000 * 6 = 172,800,000 bytes. A
        // file left by a run of another length is made again.
        if (std::filesystem::exists(file, e) && int64_t(std::filesystem::file_size(file, e)) == frames * 6)
            return file;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        // One second of frames at a time, 288,000 bytes.
        std::vector<uint8_t> block(size_t(kFileRate) * 6);
        for (int64_t second = 0; second < kFileSeconds; ++second) {
            for (int64_t n = 0; n < kFileRate; ++n) {
                // Time counts from the start of the file, not of the block, so the sines run on
                // smoothly from one second to the next.
                const double t = double(second * kFileRate + n) / double(kFileRate);
                const auto left = int32_t(6e6 * std::sin(2 * M_PI * 440 * t));
                const auto right = int32_t(6e6 * std::sin(2 * M_PI * 1250 * t));
                for (int c = 0; c < 2; ++c) {
                    const int32_t v = c ? right : left;
                    uint8_t* p = block.data() + n * 6 + c * 3;
                    p[0] = uint8_t(v >> 16);
                    p[1] = uint8_t(v >> 8);
                    p[2] = uint8_t(v);
                }
            }
            std::fwrite(block.data(), 1, block.size(), f);
        }
        std::fclose(f);
        return file;
    }();
    return path;
}

void BM_AccessorReadsTenMinutes(benchmark::State& state)
{
    testing::RawTestHandler::registerTypes();
    // The file carries no description of itself, so its format is given here: 48 kHz, 2 channels,
    // 24 bits, integer samples. It has to agree with rawFile().
    testing::RawTestHandler::headerlessFormat = {48000.0f, 2, 24, 1};
    const std::string& file = rawFile();
    const auto quality = uint8_t(state.range(0));
    state.SetLabel(quality ? "quality 1 (medium)" : "quality 0 (quick)");
    // Room for converted frames: two 16-bit channels are 4 bytes. The accessor must therefore be
    // set to 16 bits before the first read, as 24-bit frames would need 6.
    std::vector<uint8_t> block(size_t(kBlockFrames) * 4);
    int64_t total = 0;
    for (auto _ : state) {
        auto* path = new FNPath(file.c_str(), kPathFile);
        auto* stream = new AudioFile(path);
        path->release();
        {
            // The inner scope ends the accessor before the stream is released.
            AudioAccessor accessor(stream, 0, quality);
            if (!accessor.isOpen()) {
                state.SkipWithError("the accessor cannot open the file");
                break;
            }
            accessor.setSampleRate(44100);
            accessor.setBitsPerSample(16);
            total = 0;
            int64_t got;
            while ((got = accessor.readFrames(kBlockFrames, block.data())) > 0)
                total += got;
        }
        stream->release();
    }
    // The rate change must give the exact length: 28,800,000 frames at 48 kHz become 26,460,000 at
    // 44.1 kHz. The total is from the last pass, as each pass starts it at zero.
    if (total != kFileSeconds * 44100)
        state.SkipWithError(("the converted length is " + std::to_string(total) + " frames, not ten minutes at 44.1 kHz").c_str());
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AccessorReadsTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxConvertsTenMinutes(benchmark::State& state)
{
    const std::string& file = rawFile();
    const char* recipe = state.range(0) ? "-m" : "-q";
    state.SetLabel(std::string("sox rate ") + recipe);
    // The options before each file name describe that file, first the raw input and then the
    // output, in the same formats the accessor benchmark uses. -D turns off sox's automatic
    // dither, and -q or -m picks the quality of its rate effect.
    const std::string command = "sox -D -t raw -r 48000 -e signed -b 24 -c 2 -B '" + file +
                                "' -t raw -r 44100 -e signed -b 16 -c 2 -B /dev/null rate " + recipe;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoxConvertsTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Registration comes before the benchmarks run; the raw file handler is registered by the one
    // benchmark that uses it.
    lumetra::registerAudio();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
