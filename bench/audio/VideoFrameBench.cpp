// Every 25th frame of a 60 s H.264 movie (sync frame every 12 frames) as a 64 x 48 picture
// through QuickTimeVideoStream::getFrameBitmap, against `ffmpeg -vf select,scale` decoding
// and scaling the same frames of the same file to RGBA. Both sides read the movie from
// disk and decode from a sync frame; ffmpeg's side also pays its start-up once a run.
// The ratio of the two times is the figure.
#include "audio/files/video/QuickTimeFileHandler.h"
#include "audio/files/video/VideoFile.h"
#include "audio/files/video/pictures/VideoPictures.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "ui/draw/UBitmap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumetra {
namespace {

const std::string& moviePath()
{
    static const std::string path = [] {
        const int64_t seconds = bench::benchScaled(60, 2);
        const std::string file = bench::benchDataDir() + "/h264-" + std::to_string(seconds) + "s.mov";
        if (!std::filesystem::exists(file)) {
            const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=" +
                                        std::to_string(seconds) +
                                        " -c:v libx264 -g 12 -sc_threshold 0 -pix_fmt yuv420p '" + file + "'";
            if (std::system(command.c_str()) != 0)
                return std::string();
        }
        return file;
    }();
    return path;
}

void BM_VideoFrameBitmap(benchmark::State& state)
{
    static const bool started = [] {
        registerVideoPictures();
        return FInitializer::runAll();
    }();
    (void)started;
    if (moviePath().empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        auto* path = new FNPath(moviePath().c_str(), kPathFile);
        auto* file = new VideoFile(path);
        path->release();
        if (!file->open()) {
            state.SkipWithError("the movie does not open");
            file->release();
            return;
        }
        VideoStream* stream = file->createStream(0);
        const int32_t count = file->getFrameCount();
        for (int32_t frame = 0; frame < count; frame += 25) {
            UBitmap* picture = stream->getFrameBitmap(frame, 64, 48);
            benchmark::DoNotOptimize(picture);
            if (picture)
                picture->release();
            ++frames;
        }
        stream->release();
        file->close();
        file->release();
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoFrameBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegSelectScale(benchmark::State& state)
{
    if (moviePath().empty() || std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg or the movie is missing");
        return;
    }
    const std::string command = "ffmpeg -v error -nostdin -i '" + moviePath() +
                                "' -vf 'select=not(mod(n\\,25)),scale=64:48' -vsync 0 -f rawvideo -pix_fmt rgba - "
                                ">/dev/null";
    state.SetLabel("ffmpeg -vf select=not(mod(n,25)),scale=64:48 -f rawvideo -pix_fmt rgba");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}
BENCHMARK(BM_FfmpegSelectScale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
