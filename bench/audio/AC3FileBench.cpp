// A 10-minute 48 kHz 5.1 448 kbit/s AC-3 file (made once by ffmpeg's encoder)
// decoded through AudioFile and AC3FileHandler with the liba52 module beside,
// against ffmpeg decoding the same file at full dynamic range to interleaved
// 16-bit samples thrown away
// (`ffmpeg -drc_scale 0 -i F -f s16le /dev/null`: the same width and bytes; its
// start-up is timed too, which is small beside ten minutes). Both report
// "xRealTime": seconds of audio per second of work. The seek benchmark reports
// the median time of setPosition over spread targets.
#include "audio/AudioRegistration.h"
#include "audio/files/codecs/AC3FileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "bench/BenchSeconds.h"
#include "bench/audio/HandlerBenchSupport.h"
#include "foundation/object/FInitializer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kBlockFrames = 4096;
constexpr int32_t kChannels = 6;

const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string p = lumetra::bench::benchDataDir() + "/ten51.ac3";
        std::error_code e;
        if (!std::filesystem::exists(p, e)) {
            const std::string command = "ffmpeg -v error -y -f lavfi -i "
                                        "'aevalsrc=0.4*sin(2*PI*330*t)|0.4*sin(2*PI*"
                                        "440*t)|0.4*sin(2*PI*550*t)|"
                                        "0.4*sin(2*PI*60*t)|0.4*sin(2*PI*770*t)|0.4*"
                                        "sin(2*PI*880*t):s=48000:c=5.1:d=" +
                                        std::to_string(kFileSeconds) + "' -c:a ac3 -b:a 448k -f ac3 '" + p + "'";
            if (std::system(command.c_str()) != 0)
                return std::string();
        }
        return p;
    }();
    return path;
}

using bench::fileAt;

void BM_HandlerDecode(benchmark::State& state)
{
    const std::string& path = inputFile();
    if (path.empty()) {
        state.SkipWithError("ffmpeg is missing");
        return;
    }
    std::vector<int16_t> block(size_t(kBlockFrames) * kChannels);
    int64_t total = 0;
    for (auto _ : state) {
        AudioFile* file = fileAt(path);
        total = 0;
        if (file->openInMode(kAudioOpenRead)) {
            int64_t got = 0;
            while ((got = file->getHandler()->readFrames(kBlockFrames, block.data())) > 0)
                total += got;
            file->close();
        }
        file->release();
    }
    if (total < (kFileSeconds - 1) * 48000)
        state.SkipWithError("the file did not decode as ten minutes (is the "
                            "decoder module beside?)");
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandlerDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegDecode(benchmark::State& state)
{
    const std::string& path = inputFile();
    if (path.empty()) {
        state.SkipWithError("ffmpeg is missing");
        return;
    }
    state.SetLabel("ffmpeg -drc_scale 0 -i F -f s16le /dev/null");
    const std::string command = "ffmpeg -v error -y -drc_scale 0 -i '" + path + "' -f s16le /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SetPosition(benchmark::State& state)
{
    const std::string& path = inputFile();
    if (path.empty()) {
        state.SkipWithError("ffmpeg is missing");
        return;
    }
    bench::measureSeeks(state, path, 1);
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
