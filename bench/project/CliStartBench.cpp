// How fast a command starts: lumetra-cli's info on the demo project against `sox --i` on a
// Wave file, and lumetra-cli --help against `sox --help`, whole program runs timed in this
// run, each command's runs taking turns with its peer's, and the ratios printed (the figure
// per 8 samples is the time of one run).
#include "bench/engine/PeerRatios.h"
#include "bench/project/DemoProject.h"
#include "bench/project/RunProgram.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kRuns = 40;

const std::string& demo() { return bench::demoProject(LUMETRA_CLI); }
// The Wave file the demo project was made from: a small one, as `sox --i` is asked of.
std::string demoWave() { return bench::benchFolder() + "/sine.wav"; }

struct Command {
    std::string program;
    std::vector<std::string> arguments;
    bool ourTool;
    int run() const { return ourTool ? bench::runCli(program, arguments) : bench::runProgram(program, arguments); }
};

// The subject's runs, each after an untimed run of its peer: the two take turns, so a load
// that comes and goes on the machine weighs on both alike.
void timeRuns(benchmark::State& state, const Command& subject, const Command& peer)
{
    if (subject.program.empty() || peer.program.empty()) {
        state.SkipWithError("sox is not installed: no peer to compare with");
        return;
    }
    // Also brings the files into the page cache.
    if (subject.run() != 0 || peer.run() != 0) {
        state.SkipWithError("the command failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const int peerCode = peer.run();
        state.ResumeTiming();
        if (subject.run() != 0 || peerCode != 0) {
            state.SkipWithError("the command failed");
            break;
        }
    }
}

Command cliInfo() { return {LUMETRA_CLI, {"info", demo()}, true}; }
Command soxInfo()
{
    demo();
    return {LUMETRA_SOX_PROGRAM, {"--i", demoWave()}, false};
}
Command cliHelp() { return {LUMETRA_CLI, {"--help"}, true}; }
Command soxHelp() { return {LUMETRA_SOX_PROGRAM, {"--help"}, false}; }

void BM_CliInfo(benchmark::State& state) { timeRuns(state, cliInfo(), soxInfo()); }
BENCHMARK(BM_CliInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

void BM_SoxInfo(benchmark::State& state) { timeRuns(state, soxInfo(), cliInfo()); }
BENCHMARK(BM_SoxInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

void BM_CliHelp(benchmark::State& state) { timeRuns(state, cliHelp(), soxHelp()); }
BENCHMARK(BM_CliHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

void BM_SoxHelp(benchmark::State& state) { timeRuns(state, soxHelp(), cliHelp()); }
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
