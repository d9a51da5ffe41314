// Making 1,000 clips from small Wave files against opening the same files as plain audio
// files; and a worst-case zero-crossing search against a plain 16-bit read of the frames
// it scans. Compare the pairs' times from one run.

#include "audio/clips/ClipsRegistration.h"
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Times two pairs of loops over generated Wave files, and each pair works on the same data so that
// its two times can be set against each other. The inputs are written on first use under the bench
// data directory and found again by name on later runs. Each benchmark prepares its files before
// the timed loop and afterwards checks a frame count or position, so a run that did not do the
// work reports an error instead of a time. The formats must be registered before any of this,
// which main does first.
constexpr int32_t kClips = 1000;
constexpr int64_t kSmallFrames = 256;
constexpr int64_t kBlockFrames = 4096;
// The search's worst case: loud samples without a crossing on both sides, so each scan
// runs to the crossing at the far end.
constexpr int64_t kSearchFrames = 1 << 20;
// The middle of the file, frame 524288, which leaves about half a million frames to scan on either
// side.
constexpr int64_t kSearchStart = kSearchFrames / 2;

std::string dataPath(const std::string& name) { return std::string(LUMETRA_BENCH_DATA_DIR) + "/" + name; }

// The caller owns the returned path and must release it.
FNPath* pathOf(const std::string& name) { return new FNPath(dataPath(name).c_str(), kPathFile); }

// A 16-bit mono Wave file whose samples the function gives, written unless it exists.
template <class Sample>
void ensureFile(const std::string& name, int64_t frames, Sample sample)
{
    // With the error code overload a failed lookup does not throw but counts as absent, and the
    // file is written. A file is matched by name alone, so after changing a length or a sample
    // function the old files must be deleted.
    std::error_code e;
    if (std::filesystem::exists(dataPath(name), e))
        return;
    FNPath* p = pathOf(name);
    auto* file = new AudioFile(p);
    p->release();
    file->setNumChannels(1);
    file->setBitsPerSample(16);
    file->setSampleRate(44100.0);
    if (file->create()) {
        std::vector<int16_t> block(static_cast<size_t>(kBlockFrames));
        for (int64_t done = 0; done < frames; done += kBlockFrames) {
            // The last block may be short: 256 frames make one write of 256, while 1 << 20 frames
            // make exactly 256 full blocks.
            const int64_t n = std::min(kBlockFrames, frames - done);
            for (int64_t i = 0; i < n; ++i)
                block[size_t(i)] = sample(done + i);
            file->writeFrames(n, block.data());
        }
        file->close();
    }
    file->release();
}

std::vector<FNPath*> smallFiles()
{
    std::vector<FNPath*> paths;
    for (int32_t k = 0; k < kClips; ++k) {
        const std::string name = "clip-small-" + std::to_string(k) + ".wav";
        // k shifts the pattern so that neighbouring files differ. Values stay within -1000 to 999:
        // i = 255 with k = 999 gives 10434 % 2000 - 1000 = -566.
        ensureFile(name, kSmallFrames, [k](int64_t i) { return int16_t((i * 37 + k) % 2000 - 1000); });
        paths.push_back(pathOf(name));
    }
    return paths;
}

void BM_ThousandClipsFromSmallWaveFiles(benchmark::State& state)
{
    std::vector<FNPath*> paths = smallFiles();
    int64_t frames = 0;
    for (auto _ : state) {
        // Reset for each pass, so the check below compares one pass with 1000 x 256 = 256000
        // frames, however many passes ran.
        frames = 0;
        for (FNPath* path : paths) {
            // Construction, the length query and the release are all inside the timing.
            auto* clip = new PAudioClip(path);
            frames += clip->getLength();
            clip->release();
        }
    }
    if (frames != kClips * kSmallFrames)
        state.SkipWithError("the clips did not see their files");
    state.SetItemsProcessed(state.iterations() * kClips);
    for (FNPath* path : paths)
        path->release();
}
BENCHMARK(BM_ThousandClipsFromSmallWaveFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThousandAudioFilesOfTheSameFiles(benchmark::State& state)
{
    std::vector<FNPath*> paths = smallFiles();
    int64_t frames = 0;
    for (auto _ : state) {
        frames = 0;
        for (FNPath* path : paths) {
            auto* file = new AudioFile(path);
            frames += file->getLength();
            file->release();
        }
    }
    if (frames != kClips * kSmallFrames)
        state.SkipWithError("the files were not read");
    state.SetItemsProcessed(state.iterations() * kClips);
    for (FNPath* path : paths)
        path->release();
}
BENCHMARK(BM_ThousandAudioFilesOfTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

FNPath* searchFile()
{
    // The samples run from 1000 to 2200 and never change sign; the single zero sits at frame
    // 1048574, the second to last.
    ensureFile("clip-search.wav", kSearchFrames,
               [](int64_t i) { return i == kSearchFrames - 2 ? int16_t(0) : int16_t(1000 + i % 7 * 200); });
    return pathOf("clip-search.wav");
}

void BM_WorstCaseZeroCrossing(benchmark::State& state)
{
    FNPath* path = searchFile();
    auto* clip = new PAudioClip(path);
    path->release();
    int64_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = clip->findZeroCrossing(kSearchStart));
    if (found != kSearchFrames - 2)
        state.SkipWithError("the search did not reach the far crossing");
    // Forward to the crossing, backward to the beginning.
    state.SetItemsProcessed(state.iterations() * (kSearchFrames - 2 - kSearchStart + kSearchStart + 1));
    clip->release();
}
BENCHMARK(BM_WorstCaseZeroCrossing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadOfTheScannedFrames(benchmark::State& state)
{
    FNPath* path = searchFile();
    auto* cluster = new AudioCluster(path);
    path->release();
    std::vector<int16_t> block(static_cast<size_t>(kBlockFrames));
    // Matches the item count of the search: 1048574 - 524288 frames forward plus 524289 backward
    // make 1048575.
    const int64_t scanned = kSearchFrames - 2 - kSearchStart + kSearchStart + 1;
    int64_t total = 0;
    for (auto _ : state) {
        // The accessor is set up anew in each pass, so its small cost is part of the time.
        AudioAccessor accessor(cluster, 0, 0);
        accessor.setBitsPerSample(16);
        accessor.setSampleType(kSampleSigned);
        accessor.setBigEndian(0);
        total = 0;
        // 255 full blocks and a last one of 4095 frames.
        for (int64_t at = 0; at < scanned; at += kBlockFrames) {
            accessor.setPosition(at);
            total += accessor.readFrames(std::min(kBlockFrames, scanned - at), block.data());
        }
        benchmark::DoNotOptimize(block.data());
    }
    if (total != scanned)
        state.SkipWithError("the read fell short");
    state.SetItemsProcessed(state.iterations() * scanned);
    cluster->release();
}
BENCHMARK(BM_PlainReadOfTheScannedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Registration and the initializers come before the benchmarks, which already need the Wave
    // format to write their inputs.
    lumetra::registerAudioClips();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
