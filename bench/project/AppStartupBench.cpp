// The program's headless start-up to its first drawn project window (`lumetra PROJECT
// --screenshot FILE` on the headless server: start-up, settings, studio, reading the
// project, its window drawn and the desktop written as PNG, shut-down) against its peer,
// lumetra-cli's info on the same project (start-up, settings, studio, reading and listing
// the project, shut-down). The difference is what the window server, the application
// object, the menu bar, the window and the PNG add.
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

const std::string& project() { return lumetra::bench::demoProject(LUMETRA_CLI); }

int runApp()
{
    const std::string folder = lumetra::bench::benchFolder();
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("LUMETRA_UI_BACKEND", "headless", 1);
    return lumetra::bench::runProgram(LUMETRA_PROGRAM, {project(), "--screenshot", folder + "/shot.png"});
}

void BM_CliInfo(benchmark::State& state)
{
    if (lumetra::bench::runCli(LUMETRA_CLI, {"info", project()}) != 0) {
        state.SkipWithError("info on the demo project failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(lumetra::bench::runCli(LUMETRA_CLI, {"info", project()}));
}
BENCHMARK(BM_CliInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppFirstProjectWindow(benchmark::State& state)
{
    if (runApp() != 0) {
        state.SkipWithError("the program did not draw the demo project's window");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runApp());
}
BENCHMARK(BM_AppFirstProjectWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
