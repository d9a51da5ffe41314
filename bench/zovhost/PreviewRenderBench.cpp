// The previewer's offline render of a 60-second 16-bit mono clip at half volume, written as
// 16-bit stereo to files, against its peer: sox trimming the same 60 s from the clip's WAV
// file and scaling it by 0.5 into a 16-bit stereo WAV file (undithered, as the render is).
// Both read 44100 x 60 frames and write them on two sides; the clip is in memory for the
// render and in the page cache for sox, whose process start is timed with it. Wall-clock
// time per run (sox works in a child process); compare the two.
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "DeckBenchWorld.h"
#include "engine/offline/OfflineRender.h"
#include "zovhost/deck/ZOVPreviewer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kFrames = 44100 * 60;

class NoChannels : public ZOVDeckMixer {
public:
    int32_t getChannelCount() const override { return 0; }
    ZOVChannel* getChannel(int32_t) const override { return nullptr; }
    ZOVChannel* createChannel(uint32_t, bool, bool) override { return nullptr; }
    void deleteChannel(ZOVChannel*) override {}
};

// Writes the two sides to one file each, as they come.
class FileWriter final : public RenderWriter {
public:
    explicit FileWriter(const std::string& base)
        : files_{std::fopen((base + ".l").c_str(), "wb"), std::fopen((base + ".r").c_str(), "wb")}
    {
    }
    ~FileWriter()
    {
        for (FILE* f : files_)
            if (f)
                std::fclose(f);
    }
    bool write(int32_t channel, const void* data, int32_t bytes) override
    {
        FILE* f = files_[channel & 1];
        return f && std::fwrite(data, 1, size_t(bytes), f) == size_t(bytes);
    }
    void end() override {}

private:
    FILE* files_[2];
};

std::vector<int16_t> tone()
{
    std::vector<int16_t> samples(kFrames);
    for (int32_t n = 0; n < kFrames; ++n)
        samples[size_t(n)] = int16_t(std::lround(20000.0 * std::sin(2 * M_PI * 441.0 * n / 44100.0)));
    return samples;
}

std::string folder()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()) ? pattern : std::string());
    }();
    return path;
}

void BM_PreviewerRenders60Seconds(benchmark::State& state)
{
    bench::DeckBenchWorld world;
    ZOVDeck* deck = world.deck;
    NoChannels mixer;
    deck->setMixer(&mixer);
    if (!deck->activatePorts()) {
        state.SkipWithError("the engine did not open on the virtual device");
        return;
    }
    const std::vector<int16_t> samples = tone();
    std::vector<uint8_t> bytes;
    for (int16_t v : samples) {
        bytes.push_back(uint8_t(uint16_t(v) >> 8));
        bytes.push_back(uint8_t(v));
    }
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(44100.0);
    stream->writeFrames(kFrames, bytes.data());
    auto* clip = new PAudioClip(stream);
    stream->release();

    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    previewer.setVolume(0.5);
    for (auto _ : state) {
        FileWriter writer(folder() + "/render");
        OfflineRenderRequest format;
        format.writer = &writer;
        format.bytesPerSample = 2;
        previewer.setRenderFormat(format);
        if (!previewer.renderClip(clip, 0, kFrames, 0)) {
            state.SkipWithError("the render did not start");
            break;
        }
        while (previewer.isPlaying() && previewer.getPosition() < kFrames)
            previewer.renderStep(kFrames);
        previewer.stop();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    clip->release();
}
BENCHMARK(BM_PreviewerRenders60Seconds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxTrimsAndScales60Seconds(benchmark::State& state)
{
    const std::string dir = folder();
    {
        const std::vector<int16_t> samples = tone();
        FILE* raw = std::fopen((dir + "/clip.raw").c_str(), "wb");
        if (!raw) {
            state.SkipWithError("no temporary folder");
            return;
        }
        for (int16_t v : samples) {
            const uint8_t b[2] = {uint8_t(uint16_t(v) & 0xff), uint8_t(uint16_t(v) >> 8)};
            std::fwrite(b, 1, 2, raw);
        }
        std::fclose(raw);
    }
    const std::string make =
        "sox -t raw -r 44100 -e signed -b 16 -c 1 -L '" + dir + "/clip.raw' '" + dir + "/CLIP.wav' 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("sox is not installed");
        return;
    }
    const std::string command = "sox -D '" + dir + "/CLIP.wav' '" + dir + "/OUT.wav' trim 0 60 vol 0.5 channels 2";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SoxTrimsAndScales60Seconds)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
