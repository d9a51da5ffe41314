// lumetra-cli's info on the demo project against the same program run without a
// subcommand (it prints its usage and exits before anything starts): the difference is
// what opening a project costs a command-line run (start-up, settings, studio, reading
// and listing the project, shut-down).
#include "project/cli/DemoInputs.h"

#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"

#include "bench/project/RunProgram.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string benchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-cli-bench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// lumetra-cli with this run's own settings and data folders.
int run(std::vector<std::string> arguments)
{
    const std::string folder = benchFolder();
    arguments.insert(arguments.begin(), {"--config-home", folder + "/config", "--data-home", folder + "/data"});
    return lumetra::bench::runProgram(LUMETRA_CLI, std::move(arguments));
}

// The demo job's project (its steps that this build can perform).
const std::string& demoProject()
{
    static const std::string project = [] {
        const std::string folder = benchFolder();
        std::filesystem::create_directories(folder + "/config");
        std::filesystem::create_directories(folder + "/data");
        lumetra::registerAudio();
        lumetra::FInitializer::runAll();
        std::string error;
        lumetra::cli::writeDemoWave(folder + "/sine.wav", lumetra::cli::DemoTone{}, error);
        lumetra::cli::writeDemoMidi(folder + "/bar.mid", error);
        const std::string file = folder + "/Demo/Demo.lpr";
        run({"new", folder + "/Demo"});
        if (run({"add-track", file, "--kind", "Audio"}) == 0)
            run({"import-audio", file, folder + "/sine.wav", "--track", "1", "--at", "1.0"});
        run({"add-track", file, "--kind", "MIDI"});
        run({"import-midi", file, folder + "/bar.mid"});
        return file;
    }();
    return project;
}

void BM_CliUsage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(run({}));
}
BENCHMARK(BM_CliUsage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliInfo(benchmark::State& state)
{
    const std::string& project = demoProject();
    if (run({"info", project}) != 0) {
        state.SkipWithError("info on the demo project failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run({"info", project}));
}
BENCHMARK(BM_CliInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
