// The mixdown of eight stereo audio tracks, each through Overdrive on its first insert,
// against the peer: zovhost-test --process running the same plug-in over the same frames
// eight times (one run per track, at the engine's block size). Both are whole program runs
// (start-up included); the dry mixdown of the same tracks shows what the export costs
// without the plug-ins. The ratio of the first two is the figure.
#include "project/cli/DemoInputs.h"

#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"

#include "bench/project/RunProgram.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 8;
constexpr double kSeconds = 10.0;

const std::string& benchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "lumetra-effect-bench-XXXXXX").string();
        std::string made = ::mkdtemp(pattern.data());
        for (const char* sub : {"/config", "/data", "/data/zov"})
            fs::create_directories(made + sub);
        fs::copy(std::string(LUMETRA_BUNDLES) + "/Overdrive.zov", made + "/data/zov/Overdrive.zov",
                 fs::copy_options::recursive);
        ::setenv("LUMETRA_ZOV_PATH", (made + "/data/zov").c_str(), 1);
        return made;
    }();
    return folder;
}

// The program's exit code; lumetra-cli runs with this run's own settings and data.
int run(const char* program, std::vector<std::string> arguments, bool cli = true)
{
    const std::string& folder = benchFolder();
    if (cli)
        arguments.insert(arguments.begin(), {"--config-home", folder + "/config", "--data-home", folder + "/data"});
    return lumetra::bench::runProgram(program, std::move(arguments));
}

const std::string& tone()
{
    static const std::string path = [] {
        lumetra::registerAudio();
        lumetra::FInitializer::runAll();
        lumetra::cli::DemoTone tone;
        tone.seconds = kSeconds;
        std::string error;
        const std::string file = benchFolder() + "/tone.wav";
        lumetra::cli::writeDemoWave(file, tone, error);
        return file;
    }();
    return path;
}

// Eight audio tracks holding the tone, with Overdrive on each or none.
std::string project(bool effects)
{
    const std::string name = effects ? "Wet" : "Dry";
    const std::string file = benchFolder() + "/" + name + "/" + name + ".lpr";
    if (fs::exists(file))
        return file;
    run(LUMETRA_CLI, {"new", benchFolder() + "/" + name});
    for (int t = 1; t <= kTracks; ++t) {
        run(LUMETRA_CLI, {"add-track", file, "--kind", "Audio"});
        run(LUMETRA_CLI, {"import-audio", file, tone(), "--track", std::to_string(t), "--at", "0"});
        if (effects)
            run(LUMETRA_CLI, {"set-effect", file, "insert:" + std::to_string(t) + ":1", "Overdrive", "--param", "0=0.8"});
    }
    return file;
}

void mixdown(benchmark::State& state, bool effects)
{
    const std::string file = project(effects);
    const std::string out = benchFolder() + "/mix.wav";
    for (auto _ : state)
        if (run(LUMETRA_CLI, {"export-mixdown", file, out, "--to", std::to_string(kSeconds)}) != 0)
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
            if (run(LUMETRA_ZOVHOST_TEST, {bundle, "--process", in, out, "--block", "512", "--param", "0=0.8"}, false) !=
                0)
                state.SkipWithError("zovhost-test failed");
    state.SetItemsProcessed(state.iterations() * kTracks * int64_t(kSeconds * 44100));
}

BENCHMARK(BM_MixdownOfEightTracksThroughOverdrive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_MixdownOfEightDryTracks)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OverdriveAloneOverTheSameFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
