// A 60-second stereo 48 kHz fade render (a 16-bit Wave source into a fade file of its
// format, the curve evaluated per frame) against a plain read-multiply-write loop through
// the same float accessors in the same 8192-frame blocks, in one run. The "realtime"
// counter is seconds of audio rendered per second; compare the pair's times.

#include "audio/fades/FadeModelsRegistration.h"
#include "audio/fades/MFade.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kChannels = 2;
constexpr int64_t kFrames = int64_t(60 * kRate);
constexpr int64_t kBlock = 8192;

std::string dataPath(const std::string& name) { return std::string(LUMETRA_BENCH_DATA_DIR) + "/" + name; }

AudioFile* fileAt(const std::string& name)
{
    auto* path = new FNPath(dataPath(name).c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    return file;
}

void asFloats(AudioAccessor& accessor)
{
    accessor.setBitsPerSample(32);
    accessor.setSampleType(kSampleFloat);
    accessor.setFormatTag(0);
    accessor.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
}

// The source, written once into the build tree.
AudioFile* sourceFile()
{
    const std::string name = "fade-source-60s.wav";
    std::error_code e;
    if (!std::filesystem::exists(dataPath(name), e)) {
        AudioFile* file = fileAt(name);
        file->setNumChannels(kChannels);
        file->setSampleRate(kRate);
        file->setBitsPerSample(16);
        if (file->create()) {
            std::vector<int16_t> block(size_t(kBlock * kChannels));
            for (int64_t done = 0; done < kFrames; done += kBlock) {
                const int64_t n = std::min(kBlock, kFrames - done);
                for (int64_t i = 0; i < n * kChannels; ++i)
                    block[size_t(i)] = int16_t(((done * kChannels + i) * 97) % 20000 - 10000);
                file->writeFrames(n, block.data());
            }
            file->close();
        }
        file->release();
    }
    return fileAt(name);
}

void BM_FadeRender60sStereo(benchmark::State& state)
{
    AudioFile* source = sourceFile();
    for (auto _ : state) {
        AudioStream* rendered = MFadeIn::render(nullptr, source, 0, kFrames, false);
        if (!rendered || rendered->getLength() != kFrames) {
            state.SkipWithError("the render failed");
            break;
        }
        rendered->release(); // the preview's file goes with it
    }
    source->release();
    state.counters["realtime"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The peer: the same reads and writes with a straight ramp computed in the loop.
void BM_PlainReadMultiplyWrite60sStereo(benchmark::State& state)
{
    AudioFile* source = sourceFile();
    std::vector<float> buffer(size_t(kBlock * kChannels));
    for (auto _ : state) {
        // Beside the render's files, in the private temporary folder.
        auto* where = new FNPath("fade-plain-out.wav", FNPath::kTemporaryFolder, kPathFile, nullptr, true);
        auto* out = new AudioFile(where);
        where->release();
        out->copyFormat(*source);
        if (!out->create()) {
            state.SkipWithError("no output file");
            out->release();
            break;
        }
        auto* reader = new AudioAccessor(source, 0, 0);
        auto* writer = new AudioAccessor(out, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
        asFloats(*reader);
        asFloats(*writer);
        int64_t index = 0;
        for (int64_t remaining = kFrames; remaining > 0;) {
            const int64_t n = std::min(remaining, kBlock);
            const int64_t got = reader->readFrames(n, buffer.data());
            if (got <= 0)
                break;
            float* sample = buffer.data();
            for (int64_t f = 0; f < got; ++f, ++index) {
                const auto gain = float(double(index) / double(kFrames));
                for (int32_t c = 0; c < kChannels; ++c)
                    *sample++ *= gain;
            }
            remaining -= got;
            writer->writeFrames(got, buffer.data(), remaining == 0);
        }
        reader->release();
        writer->release();
        out->markForDeletion();
        out->release();
    }
    source->release();
    state.counters["realtime"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FadeRender60sStereo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadMultiplyWrite60sStereo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerFadeModels();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
