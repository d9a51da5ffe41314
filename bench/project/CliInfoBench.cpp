// lumetra-cli's info on the demo project against the same program run without a
// subcommand (it prints its usage and exits before anything starts): the difference is
// what opening a project costs a command-line run (start-up, settings, studio, reading
// and listing the project, shut-down).
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
