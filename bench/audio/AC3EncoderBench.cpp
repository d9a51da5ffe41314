// Ten minutes of 48 kHz 5.1 float samples encoded to AC-3 at 448 kbit/s through
// AC3Encoder (the codec module beside) from memory, against `ffmpeg -f f32le
// ... -c:a ac3 -b:a 448k -f null -` encoding the same samples from a raw file:
// the same encoder settings, widths and bytes, ffmpeg's start-up and file read
// timed too, which are small beside ten minutes. Both report "xRealTime":
// seconds of audio per second of work.
//
// The export's own path, the same samples as one channel block after another (4096 per
// block, as the render hands them) through AudioFile and AC3FileHandler onto the encoder
// unit and into a file, is timed against `ffmpeg ... -c:a ac3 -b:a 448k OUT.ac3` writing
// its file too.

#include "audio/AudioRegistration.h"
#include "audio/files/codecs/AC3Encoder.h"
#include "audio/files/codecs/AC3EncoderUnit.h"
#include "audio/files/codecs/AC3FileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kChannels = 6;
// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kSeconds = lumetra::bench::benchScaled(600, 10);
const int64_t kFrames = kRate * kSeconds;

const std::vector<std::vector<float>>& planes()
{
    static const std::vector<std::vector<float>> made = [] {
        std::vector<std::vector<float>> p(kChannels, std::vector<float>(static_cast<size_t>(kFrames)));
        for (int32_t c = 0; c < kChannels; ++c)
            for (int64_t i = 0; i < kFrames; ++i)
                p[size_t(c)][size_t(i)] = float(
                    0.3 * std::sin(double(i) * (0.01 + 0.004 * c)) + 0.05 * std::sin(double(i) * (0.31 + 0.07 * c)));
        return p;
    }();
    return made;
}

const std::string& rawFile()
{
    static const std::string path = [] {
        const std::string file = lumetra::bench::benchDataDir() + "/ten-51.f32";
        if (std::filesystem::exists(file)
            && std::filesystem::file_size(file) == uint64_t(kFrames) * kChannels * sizeof(float))
            return file;
        std::ofstream out(file, std::ios::binary);
        std::vector<float> row(static_cast<size_t>(kChannels));
        const auto& p = planes();
        for (int64_t i = 0; i < kFrames; ++i) {
            for (int32_t c = 0; c < kChannels; ++c)
                row[size_t(c)] = p[size_t(c)][size_t(i)];
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size() * sizeof(float)));
        }
        return out ? file : std::string();
    }();
    return path;
}

void BM_AC3EncoderEncode(benchmark::State& state)
{
    if (!AC3Encoder::available()) {
        state.SkipWithError("the ac3encoder module is missing");
        return;
    }
    const auto& p = planes();
    std::vector<uint8_t> out;
    out.reserve(1 << 16);
    for (auto _ : state) {
        auto encoder = AC3Encoder::create({kRate, kChannels, 448000, 0, -31});
        const float* at[kChannels];
        for (int64_t done = 0; done < kFrames; done += AC3Encoder::kFrameSamples) {
            for (int32_t c = 0; c < kChannels; ++c)
                at[c] = p[size_t(c)].data() + done;
            out.clear();
            encoder->encode(at, std::min<int64_t>(AC3Encoder::kFrameSamples, kFrames - done), out);
            benchmark::DoNotOptimize(out.data());
        }
        out.clear();
        encoder->flush(out);
    }
    state.counters["xRealTime"]
        = benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AC3EncoderEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ffmpeg encoding the raw samples to `output` ("-f null -" or a file).
void runFfmpeg(benchmark::State& state, const std::string& output)
{
    const std::string& raw = rawFile();
    if (raw.empty() || std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg or the raw file is missing");
        return;
    }
    state.SetLabel("ffmpeg -f f32le -ar 48000 -ch_layout 5.1(side) -i RAW -c:a ac3 -b:a 448k " + output);
    const std::string command = "ffmpeg -v error -nostdin -y -f f32le -ar 48000 -ch_layout '5.1(side)' -i '" + raw
        + "' -c:a ac3 -b:a 448k " + output + " 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.counters["xRealTime"]
        = benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FfmpegAc3Encode(benchmark::State& state) { runFfmpeg(state, "-f null -"); }
BENCHMARK(BM_FfmpegAc3Encode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AC3FileWrite(benchmark::State& state)
{
    // The handler's type and classes, once.
    static const bool started = (registerAudio(), FInitializer::runAll());
    (void)started;
    if (!AC3Encoder::available()) {
        state.SkipWithError("the ac3encoder module is missing");
        return;
    }
    const auto& p = planes();
    const std::string target = lumetra::bench::benchDataDir() + "/ours-51.ac3";
    constexpr int64_t kBlock = 4096;
    for (auto _ : state) {
        AC3EncoderUnit* unit = AC3EncoderUnit::create();
        auto* path = new FNPath(target.c_str(), kPathFile);
        path->setFileType(*AC3FileHandler::getFileType(0));
        auto* file = new AudioFile(path);
        path->release();
        file->setSampleRate(double(kRate));
        file->setBitsPerSample(32);
        file->setSampleType(kSampleFloat);
        file->setNumChannels(1);
        file->setObjectAttribute(AC3EncoderUnit::kAttribute, unit);
        file->setIntAttribute("MaxChannel", kChannels);
        file->setIntAttribute("AddWaveHeader", 0);
        file->setIntAttribute("PreviewMode", 0);
        bool ok = file->create();
        for (int64_t done = 0; ok && done < kFrames; done += kBlock) {
            const int64_t n = std::min(kBlock, kFrames - done);
            for (int32_t c = 0; ok && c < kChannels; ++c) {
                file->setIntAttribute("Channel", c);
                ok = file->writeFrames(n, p[size_t(c)].data() + done) == n;
            }
        }
        ok = ok && file->getHandler()->updateHeader(true);
        ok = file->close() && ok;
        file->release();
        if (!ok) {
            state.SkipWithError("the handler did not write the file");
            break;
        }
    }
    state.counters["xRealTime"]
        = benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AC3FileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegAc3EncodeToFile(benchmark::State& state)
{
    const std::string target = lumetra::bench::benchDataDir() + "/theirs-51.ac3";
    runFfmpeg(state, "'" + target + "'");
}
BENCHMARK(BM_FfmpegAc3EncodeToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
