// The mixdown of eight stereo audio tracks, each through Overdrive on its first insert,
// against the peer: zovhost-test --process running the same plug-in over the same frames
// eight times (one run per track, at the engine's block size). Both are whole program runs
// (start-up included); the dry mixdown of the same tracks shows what the export costs
// without the plug-ins. The ratio of the first two is the figure.
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 8;
constexpr double kSeconds = 10.0;

using lumetra::bench::benchFolder;
using lumetra::bench::runCli;
using lumetra::bench::runProgram;

// lumetra-cli's runs load exactly the plug-ins this benchmark names.
[[maybe_unused]] const bool kInstalled = (lumetra::bench::installBundle(std::string(LUMETRA_BUNDLES) + "/Overdrive.zov"), true);

const std::string& tone() { return lumetra::bench::benchTone(kSeconds); }

// Eight audio tracks holding the tone, with Overdrive on each or none, made by lumetra-cli's
// command lines in one session; "" when a line failed.
std::string project(bool effects)
{
    const std::string name = effects ? "Wet" : "Dry";
    const std::string file = benchFolder() + "/" + name + "/" + name + ".lpr";
    if (fs::exists(file))
        return file;
    std::vector<std::vector<std::string>> lines = {{"new", benchFolder() + "/" + name}};
    for (int t = 1; t <= kTracks; ++t) {
        lines.push_back({"add-track", file, "--kind", "Audio"});
        lines.push_back({"import-audio", file, tone(), "--track", std::to_string(t), "--at", "0"});
        if (effects)
            lines.push_back({"set-effect", file, "insert:" + std::to_string(t) + ":1", "Overdrive", "--param", "0=0.8"});
    }
    return lumetra::bench::runCliLines(LUMETRA_TEST_SESSION, lines) == 0 ? file : std::string();
}

void mixdown(benchmark::State& state, bool effects)
{
    const std::string file = project(effects);
    if (file.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const std::string out = benchFolder() + "/mix.wav";
    for (auto _ : state)
        if (runCli(LUMETRA_CLI, {"export-mixdown", file, out, "--to", std::to_string(kSeconds)}) != 0)
            state.SkipWithError("the mixdown failed");
    state.SetItemsProcessed(state.iterations() * kTracks * int64_t(kSeconds * 44100));
}

void BM_MixdownOfEightTracksThroughOverdrive(benchmark::State& state) { mixdown(state, true); }
void BM_MixdownOfEightDryTracks(benchmark::State& state) { mixdown(state, false); }

void BM_OverdriveAloneOverTheSameFrames(benchmark::State& state)
{
    const std::string in = tone();
    const std::string out = benchFolder() + "/alone.wav";
    const std::string bundle = benchFolder() + "/data/zov/Overdrive.zov";
    for (auto _ : state)
        for (int t = 0; t < kTracks; ++t)
            if (runProgram(LUMETRA_ZOVHOST_TEST, {bundle, "--process", in, out, "--block", "512", "--param", "0=0.8"}) !=
                0)
                state.SkipWithError("zovhost-test failed");
    state.SetItemsProcessed(state.iterations() * kTracks * int64_t(kSeconds * 44100));
}

BENCHMARK(BM_MixdownOfEightTracksThroughOverdrive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_MixdownOfEightDryTracks)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OverdriveAloneOverTheSameFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
