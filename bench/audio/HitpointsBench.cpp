// Hitpoint detection over ten minutes of 44.1 kHz stereo, a sox-made drum loop (a 100 ms
// 1 kHz tone fading out every quarter second), against aubioonset reading the same file
// (its default onset method, the whole file, onsets printed to /dev/null). Each reports
// "xRealTime": seconds of audio per second of work; the ratio of one run's figures is the
// comparison. Before the runs, the hits on a 20-second loop are matched against
// aubioonset's onsets within 10 ms; the count matched and the mean offset are printed.

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/hitpoints/HitpointsRegistration.h"
#include "audio/processing/hitpoints/PHitpoint.h"
#include "bench/BenchSeconds.h"
#include "foundation/object/FInitializer.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kRate = 44100;

std::string dataPath(const std::string& name) { return lumetra::bench::benchDataDir() + "/" + name; }

// The loop of `beats` quarter-second beats, made once by sox and kept in the build tree.
std::string loopFile(int64_t beats)
{
    const std::string path = dataPath("hitpoint-loop-" + std::to_string(beats) + ".wav");
    std::error_code e;
    if (std::filesystem::exists(path, e))
        return path;
    const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + path +
                                "' synth 0.1 sine 1000 fade q 0 0.1 0.09 pad 0 0.15 repeat " + std::to_string(beats - 1);
    if (std::system(command.c_str()) != 0)
        return {};
    return path;
}

// The hits' clip frames (strength above 0.5: the attacks, not the decays' ripples).
std::vector<int64_t> detect(const std::string& path, int64_t frames)
{
    auto* where = new FNPath(path.c_str(), kPathFile);
    auto* clip = new PAudioClip(where);
    where->release();
    auto* root = new MRoot(nullptr, "Bench");
    clip->setRoot(root);
    auto* work = new PHitpoint;
    work->setSource(clip);
    work->setStart(0);
    work->setLength(int32_t(frames));
    std::vector<int64_t> hits;
    if (work->analyze())
        for (MEvent* event = clip->getEventList().firstEvent(); event; event = event->nextEvent())
            if (event->isA("MHitPointEvent") && static_cast<MHitPointEvent*>(event)->getLevel() > 0.5)
                hits.push_back(int64_t(event->getStart()));
    work->release();
    clip->setRoot(nullptr);
    clip->release();
    root->release();
    return hits;
}

std::vector<int64_t> aubioOnsets(const std::string& path)
{
    std::vector<int64_t> onsets;
    const std::string command = "aubioonset -T samples -i '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return onsets;
    double value = 0.0;
    while (std::fscanf(pipe, "%lf", &value) == 1)
        onsets.push_back(int64_t(std::llround(value)));
    ::pclose(pipe);
    return onsets;
}

void compareWithAubio()
{
    const int64_t beats = 80;
    const std::string path = loopFile(beats);
    const std::vector<int64_t> ours = detect(path, beats * kRate / 4);
    const std::vector<int64_t> theirs = aubioOnsets(path);
    const int64_t window = kRate / 100; // 10 ms
    int64_t matched = 0;
    double offsets = 0.0;
    for (int64_t hit : ours) {
        int64_t best = -1;
        for (int64_t onset : theirs)
            if (std::llabs(onset - hit) <= window && (best < 0 || std::llabs(onset - hit) < std::llabs(best - hit)))
                best = onset;
        if (best >= 0) {
            ++matched;
            offsets += double(hit - best);
        }
    }
    std::printf("hits %zu, aubioonset onsets %zu, matched within 10 ms %lld, mean offset (ours - aubio) %.2f frames\n",
                ours.size(), theirs.size(), static_cast<long long>(matched), matched ? offsets / double(matched) : 0.0);
}

void BM_HitpointDetection(benchmark::State& state)
{
    const std::string path = loopFile(kFileSeconds * 4);
    for (auto _ : state) {
        if (detect(path, kFileSeconds * kRate).empty()) {
            state.SkipWithError("no hits found");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HitpointDetection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_AubioOnset(benchmark::State& state)
{
    state.SetLabel("aubioonset -i loop.wav");
    const std::string command = "aubioonset -i '" + loopFile(kFileSeconds * 4) + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("aubioonset failed");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AubioOnset)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAudioHitpoints();
    lumetra::FInitializer::runAll();
    lumetra::PAudioRunState::resetForTesting();
    lumetra::compareWithAubio();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
