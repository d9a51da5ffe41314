// A 60-minute 44.1 kHz stereo 128 kbit/s Layer III file (made once by lame) decoded through
// MP3FileHandler (with the MP3 codec module beside, through its decoder), against mpg123
// decoding the same file to 16-bit samples thrown away (`mpg123 -q -s FILE > /dev/null`: the
// same width and bytes, its start-up timed too, which is small beside an hour). Ten minutes
// of the same signal encoded at 192 kbit/s through the handler from memory, against
// `lame -r -b 192` encoding the same samples from a raw file (the same quality, lame's
// default 3, and the Info frame both). All report "xRealTime": seconds of audio per second
// of work. The seek benchmark reports the median time of setPosition over spread targets.

#include "audio/AudioRegistration.h"
#include "audio/files/codecs/MP3FileHandler.h"
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "bench/BenchSeconds.h"
#include "bench/audio/HandlerBenchSupport.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// An hour in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(3600, 10);
// Ten minutes in a full run, ten seconds at least in a short one.
const int64_t kEncodeSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kBlockFrames = 4096;

const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string p = lumetra::bench::benchDataDir() + "/hour.mp3";
        std::error_code e;
        if (!std::filesystem::exists(p, e)) {
            const std::string command = "sox -n -r 44100 -c 2 -b 16 -e signed -t raw - synth " +
                                        std::to_string(kFileSeconds) +
                                        " sine 440 sine 1250 gain -6 2>/dev/null | lame --quiet -r -s 44.1 "
                                        "--bitwidth 16 --little-endian -b 128 -q 7 - '" +
                                        p + "'";
            if (std::system(command.c_str()) != 0)
                return std::string();
        }
        return p;
    }();
    return path;
}

// Ten minutes of the signal as raw little-endian 16-bit stereo, made once.
const std::string& rawFile()
{
    static const std::string path = [] {
        const std::string p = lumetra::bench::benchDataDir() + "/ten.raw";
        std::error_code e;
        if (!std::filesystem::exists(p, e) &&
            std::system(("sox -n -r 44100 -c 2 -b 16 -e signed -t raw '" + p + "' synth " +
                         std::to_string(kEncodeSeconds) + " sine 440 sine 1250 gain -6 2>/dev/null")
                            .c_str()) != 0)
            return std::string();
        return p;
    }();
    return path;
}

AudioFile* fileAt(const std::string& path)
{
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    p->release();
    return file;
}

void BM_HandlerDecode(benchmark::State& state)
{
    const std::string& path = inputFile();
    if (path.empty()) {
        state.SkipWithError("sox or lame is missing");
        return;
    }
    std::vector<uint8_t> block(size_t(kBlockFrames) * 4);
    int64_t total = 0;
    for (auto _ : state) {
        AudioFile* file = fileAt(path);
        total = 0;
        if (file->openInMode(kAudioOpenRead)) {
            int64_t got = 0;
            while ((got = file->readFrames(kBlockFrames, block.data())) > 0)
                total += got;
            file->close();
        }
        file->release();
    }
    if (total < (kFileSeconds - 1) * 44100)
        state.SkipWithError("the file did not decode as an hour");
    state.SetLabel(MP3ProLibrary::decoderAvailable() ? "MP3ProDecoder" : "MPEGDecoder");
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandlerDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Mpg123(benchmark::State& state)
{
    const std::string& path = inputFile();
    if (path.empty()) {
        state.SkipWithError("sox or lame is missing");
        return;
    }
    state.SetLabel("mpg123 -q -s FILE > /dev/null");
    const std::string command = "mpg123 -q -s '" + path + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mpg123 failed");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mpg123)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HandlerEncode(benchmark::State& state)
{
    const std::string& raw = rawFile();
    if (raw.empty() || !MP3ProLibrary::encoderAvailable()) {
        state.SkipWithError("sox or the MP3 codec module is missing");
        return;
    }
    std::vector<int16_t> samples(size_t(kEncodeSeconds * 44100 * 2));
    if (FILE* in = std::fopen(raw.c_str(), "rb")) {
        samples.resize(std::fread(samples.data(), 4, samples.size() / 2, in) * 2);
        std::fclose(in);
    }
    const std::string out = lumetra::bench::benchDataDir() + "/ten-ours.mp3";
    const int64_t frames = int64_t(samples.size() / 2);
    bool ok = true;
    for (auto _ : state) {
        AudioFile* file = fileAt(out);
        file->setNumChannels(2);
        file->setSampleRate(44100);
        file->setBitsPerSample(16);
        file->setSampleType(kSampleSigned);
        file->setBigEndian(0);
        auto* settings = new MP3EncoderAttribute();
        settings->bitRate = 192000;
        settings->word0 = 3;
        settings->flags = MP3EncoderAttribute::kReservoir | MP3EncoderAttribute::kOriginal |
                          MP3EncoderAttribute::kLowpass | MP3EncoderAttribute::kJointStereo |
                          MP3EncoderAttribute::kInfoTag | MP3EncoderAttribute::kShortBlocks;
        file->setObjectAttribute(MP3EncoderAttribute::kName, settings);
        ok = file->create();
        for (int64_t at = 0; ok && at < frames; at += kBlockFrames) {
            const int64_t n = std::min(kBlockFrames, frames - at);
            ok = file->writeFrames(n, samples.data() + at * 2) == n;
        }
        ok = file->close() && ok;
        file->release();
    }
    if (!ok || frames < kEncodeSeconds * 44100)
        state.SkipWithError("the encode failed");
    state.counters["xRealTime"] =
        benchmark::Counter(double(kEncodeSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandlerEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Lame(benchmark::State& state)
{
    const std::string& raw = rawFile();
    if (raw.empty()) {
        state.SkipWithError("sox is missing");
        return;
    }
    state.SetLabel("lame -r -b 192 RAW OUT");
    const std::string command = "lame --quiet -r -s 44.1 --bitwidth 16 --little-endian -b 192 '" + raw + "' '" +
                                lumetra::bench::benchDataDir() + "/ten-lame.mp3' 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("lame failed");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kEncodeSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SetPosition(benchmark::State& state)
{
    const std::string& path = inputFile();
    if (path.empty()) {
        state.SkipWithError("sox or lame is missing");
        return;
    }
    bench::measureSeeks(state, path, 12345);
}
BENCHMARK(BM_SetPosition)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(101);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAudio();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
