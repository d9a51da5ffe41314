// How fast a command starts: lumetra-cli's info on the demo project against `sox --i` on a
// Wave file, and lumetra-cli --help against `sox --help`, four whole program runs each timed
// in this run and the ratios printed (the figure per 8 samples is the time of one run).
#include "bench/engine/PeerRatios.h"
#include "bench/project/DemoProject.h"
#include "bench/project/RunProgram.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumetra;

constexpr int kRuns = 40;

const std::string& demo() { return bench::demoProject(LUMETRA_CLI); }
// The Wave file the demo project was made from: a small one, as `sox --i` is asked of.
std::string demoWave() { return bench::benchFolder() + "/sine.wav"; }

void timeRuns(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments,
              bool ourTool)
{
    if (program.empty()) {
        state.SkipWithError("sox is not installed: no peer to compare with");
        return;
    }
    const auto once = [&] {
        return ourTool ? bench::runCli(program, arguments) : bench::runProgram(program, arguments);
    };
    if (once() != 0) { // also brings the files into the page cache
        state.SkipWithError("the command failed");
        return;
    }
    for (auto _ : state)
        if (once() != 0) {
            state.SkipWithError("the command failed");
            break;
        }
}

void BM_CliInfo(benchmark::State& state) { timeRuns(state, LUMETRA_CLI, {"info", demo()}, true); }
BENCHMARK(BM_CliInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

void BM_SoxInfo(benchmark::State& state)
{
    demo();
    timeRuns(state, LUMETRA_SOX_PROGRAM, {"--i", demoWave()}, false);
}
BENCHMARK(BM_SoxInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

void BM_CliHelp(benchmark::State& state) { timeRuns(state, LUMETRA_CLI, {"--help"}, true); }
BENCHMARK(BM_CliHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

void BM_SoxHelp(benchmark::State& state) { timeRuns(state, LUMETRA_SOX_PROGRAM, {"--help"}, false); }
BENCHMARK(BM_SoxHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PeerRatioReporter reporter(PeerRatioReporter::Clock::wall, "A command's start against sox's");
    reporter.add({"info on the demo project", "BM_CliInfo", 8, {{"sox --i", "BM_SoxInfo"}}});
    reporter.add({"--help", "BM_CliHelp", 8, {{"sox --help", "BM_SoxHelp"}}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
