// A one-track export by lumetra-cli export-mixdown of a stereo 16-bit tone (ten minutes in a
// full run, LUMETRA_BENCH_SECONDS scales it down) into a 16-bit Wave file, against
// `sox -D` copying the same file into another Wave file: two whole program runs over the
// same frames in and out, each timed in this run, and the ratio of the two printed.
#include "bench/BenchSeconds.h"
#include "bench/engine/PeerRatios.h"
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace lumetra;

const int64_t kSeconds = bench::benchScaled(600, 10);

const std::string& project()
{
    static const std::string file = [] {
        const std::string folder = bench::benchFolder();
        const std::string tone = bench::benchTone(double(kSeconds));
        const std::string made = folder + "/Copy/Copy.lpr";
        if (bench::runCli(LUMETRA_CLI, {"new", folder + "/Copy"}) != 0 ||
            bench::runCli(LUMETRA_CLI, {"add-track", made, "--kind", "Audio"}) != 0 ||
            bench::runCli(LUMETRA_CLI, {"import-audio", made, tone, "--track", "1", "--at", "0"}) != 0)
            return std::string();
        return made;
    }();
    return file;
}

void BM_ExportOneTrack(benchmark::State& state)
{
    const std::string file = project();
    if (file.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const std::string out = bench::benchFolder() + "/mixdown.wav";
    for (auto _ : state)
        if (bench::runCli(LUMETRA_CLI, {"export-mixdown", file, out}) != 0) {
            state.SkipWithError("export-mixdown failed");
            break;
        }
    state.counters["seconds_of_audio"] = double(kSeconds);
}
BENCHMARK(BM_ExportOneTrack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SoxCopy(benchmark::State& state)
{
    if (std::string(LUMETRA_SOX_PROGRAM).empty()) {
        state.SkipWithError("sox is not installed: no peer to compare with");
        return;
    }
    const std::string tone = bench::benchTone(double(kSeconds));
    const std::string out = bench::benchFolder() + "/sox-copy.wav";
    for (auto _ : state)
        if (bench::runProgram(LUMETRA_SOX_PROGRAM, {"-D", tone, "-b", "16", out}) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
}
BENCHMARK(BM_SoxCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runWithPeerRatios(argc, argv, PeerRatioReporter::Clock::wall,
                             "A one-track export against sox copying the file", [](PeerRatioReporter& reporter) {
                                 reporter.add({"export-mixdown", "BM_ExportOneTrack", kSeconds * 44100 * 2,
                                               {{"sox -D copy", "BM_SoxCopy"}}});
                             });
}
