// Writing a 200 MB clip into a new file and minimizing it to the 90 % its events use,
// against cp copying the same file. Compare the times from one run. Minimizing also builds
// the new file's waveform peaks, which cp does not.

#include "audio/clips/ClipsRegistration.h"
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// 200 MB in a full run (LUMETRA_BENCH_SECONDS), 4 MB at least in a short one.
const int64_t kFrames = lumetra::bench::benchScaled(50 * 1000 * 1000, 1000000); // stereo 16-bit: 200 MB
// 16384 stereo 16-bit frames are 64 KiB. A full run of 50,000,000 frames takes 3051 whole blocks
// and a last one of 12,416 frames.
constexpr int64_t kBlockFrames = 16384;

std::string dataPath(const std::string& name) { return lumetra::bench::benchDataDir() + "/" + name; }

// Writes the source clip unless a file of that name is there, so later benchmarks and runs share
// it.
void ensureSource()
{
    const std::string path = dataPath("clip-200mb.wav");
    std::error_code e;
    if (std::filesystem::exists(path, e))
        return;
    auto* where = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(where);
    where->release();
    file->setNumChannels(2);
    file->setBitsPerSample(16);
    file->setSampleRate(44100.0);
    if (file->create()) {
        std::vector<int16_t> block(size_t(2 * kBlockFrames));
        for (int64_t done = 0; done < kFrames; done += kBlockFrames) {
            // Each sample is its index in the file times 31, cut to 16 bits: sample 2000 gives
            // 62000, stored as -3536. Counting on from done keeps the signal running across
            // blocks.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = int16_t((done * 2 + int64_t(i)) * 31);
            file->writeFrames(std::min(kBlockFrames, kFrames - done), block.data());
        }
        file->close();
    }
    file->release();
}

// Every benchmark calls this before its loop. The static makes the work run once per process,
// whichever benchmark is first, and keeps it out of the timing.
void setUp()
{
    static const bool done = [] {
        registerAudioClips();
        FInitializer::runAll();
        ensureSource();
        return true;
    }();
    (void)done;
}

// A minimal event that tells a clip which part of its audio is in use, as a length and an offset
// counted in frames. clone() returns a new object that the caller owns.
class UseEvent : public MEvent {
public:
    UseEvent(double length, double offset) : length_(length), offset_(offset) {}
    CmObject* clone() const override { return new UseEvent(*this); }
    double getLength() const override { return length_; }
    double getOffset() const override { return offset_; }
    void setOffset(double offset) override { offset_ = offset; }
    bool isAttached() const override { return true; }

private:
    double length_, offset_;
};

void BM_WriteClipToFile(benchmark::State& state)
{
    setUp();
    auto* source = new FNPath(dataPath("clip-200mb.wav").c_str(), kPathFile);
    auto* clip = new PAudioClip(source);
    const std::string copy = dataPath("written.wav");
    for (auto _ : state) {
        // Each pass writes to a name that is free. Removing the last copy falls inside the timing;
        // on the first pass there may be nothing to remove, which is not an error.
        std::filesystem::remove(copy);
        auto* target = new FNPath(copy.c_str(), kPathFile);
        // A null result means failure; otherwise the returned cluster is the caller's to release.
        AudioCluster* written = clip->writeToFile(target, false, nullptr);
        target->release();
        if (!written)
            state.SkipWithError("the write failed");
        else
            written->release();
    }
    std::filesystem::remove(copy);
    clip->release();
    source->release();
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

void BM_MinimizeClipFile(benchmark::State& state)
{
    setUp();
    const std::string folder = lumetra::bench::benchDataDir();
    auto* project = new FNPath(folder.c_str(), kPathFolder);
    const std::string target = dataPath("minimized.wav");
    for (auto _ : state) {
        // Minimizing changes the clip, so each pass builds a new root, clip and events with the
        // clock stopped.
        state.PauseTiming();
        std::filesystem::remove(target);
        auto* root = new MRoot(nullptr, "Bench");
        root->setWorkingDirectory(project);
        auto* source = new FNPath(dataPath("clip-200mb.wav").c_str(), kPathFile);
        auto* clip = new PAudioClip(source);
        source->release();
        root->getPool()->addMedia(clip);
        clip->setRoot(root);
        // The two events use the first and last 45 % of the file and leave a gap of 10 % in the
        // middle. With 50,000,000 frames they cover 0 to 22,500,000 and 27,500,000 to 50,000,000.
        UseEvent first(double(kFrames) * 0.45, 0.0);
        UseEvent second(double(kFrames) * 0.45, double(kFrames) * 0.55);
        clip->addUserEvent(&first);
        clip->addUserEvent(&second);
        auto* to = new FNPath(target.c_str(), kPathFile);
        state.ResumeTiming();
        if (!clip->minimizeFile(false, nullptr, to, project))
            state.SkipWithError("minimizing failed");
        state.PauseTiming();
        to->release();
        // The events live on the stack of this pass, so the clip has to let go of them before they
        // are destroyed.
        clip->removeUserEvent(&first);
        clip->removeUserEvent(&second);
        clip->setRoot(nullptr);
        clip->release();
        root->release();
        // The clock must be running again when the pass ends, because the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
    std::filesystem::remove(target);
    project->release();
    // Counts the 90 % that is kept, 180 MB in a full run, while cp counts the whole 200 MB.
    state.SetBytesProcessed(state.iterations() * int64_t(double(kFrames) * 0.9) * 4);
}

// The peer: cp copying the whole file.
void BM_CpCopiesTheFile(benchmark::State& state)
{
    setUp();
    const std::string command = "cp '" + dataPath("clip-200mb.wav") + "' '" + dataPath("cp-copy.wav") + "'";
    // The copy is not removed between passes, so from the second pass on cp overwrites an existing
    // file.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    std::filesystem::remove(dataPath("cp-copy.wav"));
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

// Each benchmark repeats until it has at least two seconds of measured wall time, which steadies
// figures that depend on the disk.
BENCHMARK(BM_WriteClipToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MinimizeClipFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CpCopiesTheFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
} // namespace lumetra

// The generated main() has no place for library setup, which is why each benchmark calls setUp()
// itself.
BENCHMARK_MAIN();
