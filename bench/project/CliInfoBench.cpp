// lumetra-cli's info on the demo project against the same program run without a
// subcommand (it prints its usage and exits before anything starts): the difference is
// what opening a project costs a command-line run (start-up, settings, studio, reading
// and listing the project, shut-down). And info with the LV2 shell installed, its scan kept
// from a first run: over every LV2 plug-in installed against an empty LV2 folder, the ratio
// being what the kept scan still costs (the folders' dates read, no scanner started).
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int run(std::vector<std::string> arguments) { return lumetra::bench::runCli(LUMETRA_CLI, std::move(arguments)); }

const std::string& demoProject() { return lumetra::bench::demoProject(LUMETRA_CLI); }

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

void lv2Info(benchmark::State& state, const std::string& lv2Path)
{
    const std::string folder = lumetra::bench::benchFolder();
    lumetra::bench::installBundle(LV2_BUNDLE);
    std::filesystem::create_directories(folder + "/lv2-empty");
    ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    ::setenv("LV2_PATH", lv2Path.c_str(), 1);
    const std::string& project = demoProject();
    // The first run scans; the timed ones find the scan kept.
    if (run({"info", project}) != 0) {
        state.SkipWithError("info on the demo project failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run({"info", project}));
    ::unsetenv("LV2_PATH");
}

void BM_CliInfoLv2None(benchmark::State& state) { lv2Info(state, lumetra::bench::benchFolder() + "/lv2-empty"); }
BENCHMARK(BM_CliInfoLv2None)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliInfoLv2Installed(benchmark::State& state) { lv2Info(state, "/usr/lib/lv2"); }
BENCHMARK(BM_CliInfoLv2Installed)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
