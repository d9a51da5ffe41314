// Ten minutes of 24-bit stereo written through encode as Wave, AIFF and Sound Designer II,
// against sox writing the same samples (from a raw file in the page cache) as Wave, AIFF
// and raw big-endian, the data fork of a Sound Designer II file. And an MP3 frame walk
// over sixty minutes against reading the file with cat.
#include "audio/files/codecs/MPEGAudioFrameHeader.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "persistence/streams/FFileStream.h"
#include "project/export/ProjectExportRegistration.h"
#include "project/export/WaveEngine.h"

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

constexpr int32_t kRate = 44100;
// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFrames = lumetra::bench::benchScaled(int64_t(kRate) * 600, int64_t(kRate) * 10);
// A full run of 26,460,000 frames makes 6,460 blocks, the last one only 3,936 frames long, so the
// encode loop has to cope with a short final block.
constexpr int32_t kBlockFrames = 4096;

struct Material {
    std::filesystem::path folder;
    // Index 0 is little-endian and index 1 big-endian; BM_Encode picks by the engine's
    // isLittleEndian(), so the order must not change. A frame takes 6 bytes, two channels of
    // three.
    std::vector<uint8_t> samples[2]; // little- and big-endian 24-bit stereo
    std::string raw;                 // the little-endian samples as a file, for sox
    std::string mp3;                 // sixty minutes of MPEG-1 Layer III frames
};

Material& material()
{
    // Built once, on the first call, and shared by the benchmarks after that. Each benchmark calls
    // material() ahead of its loop, so this costly set-up stays out of the measured time.
    static Material m = [] {
        Material made;
        made.folder = std::filesystem::temp_directory_path() / ("lumetra-pcm-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made.folder);
        for (auto& bytes : made.samples)
            bytes.resize(size_t(kFrames) * 6);
        for (int64_t f = 0; f < kFrames; ++f)
            for (int c = 0; c < 2; ++c) {
                // The peak of 4,000,000 stays below the 24-bit limit of 8,388,607, so dropping the
                // top byte loses nothing. Going through int32_t keeps the two's complement pattern
                // of negative values: -2 becomes 0xFFFFFFFE and is stored as FE FF FF
                // little-endian, FF FF FE big-endian. The channels differ in frequency, 0.01 and
                // 0.013 radians a frame.
                const auto v = uint32_t(int32_t(std::lround(4000000.0 * std::sin(double(f) * (0.01 + 0.003 * c)))));
                uint8_t* le = made.samples[0].data() + (f * 2 + c) * 3;
                uint8_t* be = made.samples[1].data() + (f * 2 + c) * 3;
                le[0] = be[2] = uint8_t(v);
                le[1] = be[1] = uint8_t(v >> 8);
                le[2] = be[0] = uint8_t(v >> 16);
            }
        made.raw = (made.folder / "source.raw").string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before sox reads it.
        std::ofstream(made.raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(made.samples[0].data()), std::streamsize(made.samples[0].size()));
        // Ten seconds from lame, repeated: the walk sees a real encoder's frames.
        const std::string wave = (made.folder / "ten.wav").string(), ten = (made.folder / "ten.mp3").string();
        made.mp3 = (made.folder / "sixty.mp3").string();
        // lame's -t leaves out the info tag frame, so the repeated copies join as plain audio
        // frames. If either program fails, no MP3 is written here, but the path stays set and
        // BM_FrameWalk reports the failed open.
        if (std::system(("sox -n -r 44100 -c 2 -b 16 '" + wave + "' synth 10 whitenoise vol 0.3 2>/dev/null && lame "
                         "--quiet -t -b 192 '" + wave + "' '" + ten + "'")
                            .c_str()) == 0) {
            std::ifstream in(ten, std::ios::binary);
            const std::string frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream out(made.mp3, std::ios::binary);
            // 360 copies of ten seconds make the 3,600 seconds of the sixty-minute file.
            for (int i = 0; i < 360; ++i)
                out << frames;
        }
        return made;
    }();
    return m;
}

// Times the whole life of an engine, from construction and prepare through the blocks to finish,
// since sox too opens, writes and closes its file in each pass. The format is set before prepare
// opens the target.
template <class Engine>
void BM_Encode(benchmark::State& state, const char* extension)
{
    Material& m = material();
    std::vector<uint8_t> block;
    for (auto _ : state) {
        Engine engine;
        engine.setNumChannels(2);
        engine.setSampleSize(3);
        engine.setSampleRate(kRate);
        engine.setSplit(false);
        const std::string target = (m.folder / (std::string("ours.") + extension)).string();
        if (!engine.prepare(FNPath(target.c_str(), kPathFile))) {
            state.SkipWithError("prepare failed");
            break;
        }
        const std::vector<uint8_t>& source = m.samples[engine.isLittleEndian() ? 0 : 1];
        // The render hands over blocks it may reorder: a copy of each, as the render's.
        for (int64_t f = 0; f < kFrames; f += kBlockFrames) {
            const int64_t n = std::min<int64_t>(kBlockFrames, kFrames - f);
            // assign reuses the vector's storage, so after the first full block this costs a copy
            // but no allocation. The engine may change the block without harming the shared
            // samples, which later passes read again.
            block.assign(source.begin() + f * 6, source.begin() + (f + n) * 6);
            if (engine.encode(0, int32_t(block.size()), block.data()) != int32_t(block.size())) {
                state.SkipWithError("encode failed");
                break;
            }
        }
        if (!engine.finish())
            state.SkipWithError("finish failed");
    }
    // Counts sample bytes only, without file headers, exactly as BM_Sox does, so that the two
    // rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 6);
}

void BM_Sox(benchmark::State& state, const char* type, const char* extra)
{
    Material& m = material();
    // The options before the input name describe the headerless raw file; `extra` stands after it
    // and so applies to the output. That is how "-B" turns the raw output big-endian while the
    // input stays little-endian.
    const std::string command = "sox -t raw -r 44100 -e signed -b 24 -c 2 -L '" + m.raw + "' " + extra + " -t " + type +
                                " '" + (m.folder / (std::string("sox.") + type)).string() + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed or is not installed");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 6);
}

void BM_EncodeWave(benchmark::State& state) { BM_Encode<WaveEngine>(state, "wav"); }
void BM_EncodeAiff(benchmark::State& state) { BM_Encode<AiffEngine>(state, "aif"); }
void BM_EncodeSdii(benchmark::State& state) { BM_Encode<SDIIEngine>(state, "sd2"); }

// Real time is needed for a fair comparison: sox works in a child process, whose CPU time is not
// charged to this one.
BENCHMARK(BM_EncodeWave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Sox, wave, "wav", "")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodeAiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Sox, aiff, "aiff", "")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodeSdii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Sox, raw_big_endian, "raw", "-B")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FrameWalk(benchmark::State& state)
{
    Material& m = material();
    int64_t frames = 0;
    for (auto _ : state) {
        auto* stream = new FFileStream();
        if (!stream->openNative(m.mp3.c_str(), "rb")) {
            stream->release();
            state.SkipWithError("no MP3 file (lame missing?)");
            break;
        }
        MPEGAudioFrameHeader header;
        // Reset in each pass, so that the counter shows the frames of one walk and not a sum over
        // the iterations.
        frames = 0;
        bool search = true;
        // Only the first sync may search for a frame; after that each header must stand exactly
        // where the previous frame ended, and the walk stops at the first one that does not.
        while (header.sync(*stream, search)) {
            search = false;
            ++frames;
            // The frame length includes the four header bytes already read. At 192 kbit/s and 44.1
            // kHz an unpadded frame has 626 bytes, which leaves 622 to skip.
            stream->seek(header.getFrameLength() - 4, kSeekFromCurrent);
        }
        stream->release();
    }
    state.counters["frames"] = double(frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(m.mp3)));
}
BENCHMARK(BM_FrameWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Cat(benchmark::State& state)
{
    Material& m = material();
    const std::string command = "cat '" + m.mp3 + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cat failed");
            break;
        }
    // The rate is based on the same file size as the frame walk's, though the walk seeks past the
    // frame bodies that cat reads in full.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(m.mp3)));
}
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Registration and the initializers come before the benchmarks run, as those construct engines
    // straight away.
    lumetra::registerProjectExport();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(lumetra::material().folder);
    return 0;
}
