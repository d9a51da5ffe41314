// Ten minutes of 44.1 kHz 16-bit stereo exported through OggEngine at quality 0.5 and 1.0,
// against oggenc at -q 5 and -q 10 on the same samples (a raw file in the page cache); and
// the file decoded through AudioFile against oggdec decoding it to /dev/null.
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/streams/AudioFile.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "project/export/OggEngine.h"
#include "project/export/ProjectExportRegistration.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Synthesises one signal, holds it in memory for OggEngine and in a raw file for oggenc, then
// times both encoders and both decoders. material() builds the two copies on first use. The
// decoders read oggenc.ogg, which each oggenc run overwrites, so they depend on the order of
// registration at the end and on oggenc having run. Every rate is given in bytes of the
// uncompressed source, which makes encoders and decoders comparable.
constexpr int32_t kRate = 44100;
// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFrames = lumetra::bench::benchScaled(int64_t(kRate) * 600, int64_t(kRate) * 10);
constexpr int32_t kBlockFrames = 4096;

struct Material {
    std::filesystem::path folder;
    std::vector<uint8_t> samples; // little-endian 16-bit stereo
    std::string raw;
};

Material& material()
{
    static Material m = [] {
        Material made;
        // The process id keeps two runs at the same time from writing to, or deleting, each
        // other's folder.
        made.folder = std::filesystem::temp_directory_path() / ("lumetra-ogg-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made.folder);
        // Four bytes a frame: the full ten minutes are 26,460,000 frames, or 105,840,000 bytes.
        made.samples.resize(size_t(kFrames) * 4);
        // A fixed seed gives the same signal in every run, so timings can be compared between
        // runs.
        uint32_t noise = 1;
        for (int64_t f = 0; f < kFrames; ++f)
            for (int c = 0; c < 2; ++c) {
                // Tones and a little noise, so that the encoder has work in every band.
                noise = noise * 1664525u + 1013904223u;
                // The top 12 bits of `noise`, less 2048, lie between -2048 and 2047, so the peak
                // stays within 12000 + 4000 + 2048 = 18,048 and fits 16 bits. The sides differ in
                // their first tone and, as the noise advances per sample, in their noise.
                const double v = 12000.0 * std::sin(double(f) * (0.01 + 0.003 * c)) +
                                 4000.0 * std::sin(double(f) * 0.37) + double(int32_t(noise >> 20) - 2048);
                const auto s = uint16_t(int16_t(std::lround(v)));
                uint8_t* at = made.samples.data() + (f * 2 + c) * 2;
                // Written low byte first on any machine, as `--raw-endianness 0` tells oggenc:
                // 0x1234 becomes 34, 12.
                at[0] = uint8_t(s);
                at[1] = uint8_t(s >> 8);
            }
        made.raw = (made.folder / "source.raw").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any command reads the file.
        std::ofstream(made.raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(made.samples.data()), std::streamsize(made.samples.size()));
        return made;
    }();
    return m;
}

// A new engine is made for each pass, so its set-up, prepare() and finish() are all part of the
// time, as the whole program's run is for oggenc. The settings are made before prepare().
void BM_OggEngine(benchmark::State& state, float quality)
{
    Material& m = material();
    std::vector<uint8_t> block;
    for (auto _ : state) {
        OggEngine engine;
        engine.setNumChannels(2);
        engine.setSampleRate(kRate);
        engine.setSplit(false);
        engine.setQuality(quality);
        engine.getTag()->insert = false;
        const std::string target = (m.folder / "ours.ogg").string();
        if (!engine.prepare(FNPath(target.c_str(), kPathFile))) {
            state.SkipWithError("prepare failed");
            break;
        }
        for (int64_t f = 0; f < kFrames; f += kBlockFrames) {
            // The last block is shorter: 26,460,000 frames are 6459 full blocks and one of 3936.
            const int64_t n = std::min<int64_t>(kBlockFrames, kFrames - f);
            // The encoder gets a copy, so the shared samples stay the same for later passes
            // whatever it does with its buffer. The copying is included in the time.
            block.assign(m.samples.begin() + f * 4, m.samples.begin() + (f + n) * 4);
            // Success means that the whole block was taken; a smaller count is treated as a
            // failure just like an error code.
            if (engine.encode(0, int32_t(block.size()), block.data()) != int32_t(block.size())) {
                state.SkipWithError("encode failed");
                break;
            }
        }
        if (!engine.finish())
            state.SkipWithError("finish failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 4);
}

void BM_Oggenc(benchmark::State& state, const char* quality)
{
    Material& m = material();
    // A raw file has no header, so its format is spelled out here and must be changed together
    // with material().
    const std::string command = std::string("oggenc -Q -r -B 16 -C 2 -R 44100 --raw-endianness 0 -q ") + quality +
                                " -o '" + (m.folder / "oggenc.ogg").string() + "' '" + m.raw + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("oggenc failed or is not installed");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 4);
}

// Decodes in blocks of 4096 frames into one reused buffer, which is sized for 16-bit stereo.
void BM_Decode(benchmark::State& state)
{
    Material& m = material();
    const std::string file = (m.folder / "oggenc.ogg").string();
    std::vector<uint8_t> block(size_t(kBlockFrames) * 4);
    int64_t frames = 0;
    for (auto _ : state) {
        auto* path = new FNPath(file.c_str(), kPathFile);
        auto* audio = new AudioFile(path);
        path->release();
        if (!audio->openInMode(kAudioOpenRead)) {
            audio->release();
            state.SkipWithError("no file to decode");
            break;
        }
        // Reset on every pass, so the counter shows the frames of one decode and can be held
        // against kFrames. The byte rate below assumes the full kFrames, so a short decode would
        // show only in this counter.
        frames = 0;
        for (int64_t got; (got = audio->readFrames(kBlockFrames, block.data())) > 0;)
            frames += got;
        audio->close();
        audio->release();
    }
    state.counters["frames"] = double(frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 4);
}

void BM_Oggdec(benchmark::State& state)
{
    Material& m = material();
    // Raw signed 16-bit little-endian output, the form of the source samples, so no header is
    // written.
    const std::string command =
        "oggdec -Q -R -b 16 -e 0 -s 1 -o /dev/null '" + (m.folder / "oggenc.ogg").string() + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("oggdec failed or is not installed");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 4);
}

// Quality 0.5 is paired with -q 5 and 1.0 with -q 10, as oggenc's scale is ten times the
// library's. Wall time is used because the peers work in child processes, whose processor time is
// not counted in this one.
BENCHMARK_CAPTURE(BM_OggEngine, quality_0_5, 0.5f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Oggenc, q5, "5")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_OggEngine, quality_1_0, 1.0f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// Last, so that the decoders read the -q 10 file.
BENCHMARK_CAPTURE(BM_Oggenc, q10, "10")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Oggdec)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerProjectExport();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleted only after all runs, since the decoders need the file an earlier benchmark left
    // there.
    std::filesystem::remove_all(lumetra::material().folder);
    return 0;
}
