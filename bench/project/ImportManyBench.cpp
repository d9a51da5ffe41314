// A folder of short stereo tones (200 in a full run, LUMETRA_BENCH_SECONDS scales it down)
// put onto one audio track one after another: by one lumetra-cli import-audio run that takes
// every file, against one run per file as a script did before (each opens and saves the
// whole project again, so that its cost grows with what is already in). Both start from the
// same new project; the ratio of the two times is printed.
#include "bench/BenchSeconds.h"
#include "bench/engine/PeerRatios.h"
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

const int64_t kFiles = bench::benchScaled(200, 10);
constexpr double kToneSeconds = 0.25;

const std::vector<std::string>& files()
{
    static const std::vector<std::string> made = [] {
        registerAudio();
        FInitializer::runAll();
        std::vector<std::string> paths;
        for (int64_t i = 0; i < kFiles; ++i) {
            cli::DemoTone tone;
            tone.seconds = kToneSeconds;
            tone.frequency = 220.0 + double(i);
            const std::string path = bench::benchFolder() + "/tone" + std::to_string(i) + ".wav";
            std::string error;
            if (!cli::writeDemoWave(path, tone, error))
                return std::vector<std::string>();
            paths.push_back(path);
        }
        return paths;
    }();
    return made;
}

// A new project with one audio track; empty when it could not be made.
std::string freshProject(const std::string& name)
{
    const std::string folder = bench::benchFolder() + "/" + name;
    std::filesystem::remove_all(folder);
    const std::string file = folder + "/" + name + ".lpr";
    if (bench::runCli(LUMETRA_CLI, {"new", folder}) != 0 ||
        bench::runCli(LUMETRA_CLI, {"add-track", file, "--kind", "Audio"}) != 0)
        return std::string();
    return file;
}

std::string at(size_t i) { return std::to_string(double(i) * kToneSeconds); }

void BM_ImportInOneRun(benchmark::State& state)
{
    if (files().empty()) {
        state.SkipWithError("the tones could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string project = freshProject("OneRun");
        std::vector<std::string> line = {"import-audio", project};
        line.insert(line.end(), files().begin(), files().end());
        line.insert(line.end(), {"--track", "1"});
        for (size_t i = 0; i < files().size(); ++i)
            line.insert(line.end(), {"--at", at(i)});
        state.ResumeTiming();
        if (project.empty() || bench::runCli(LUMETRA_CLI, line) != 0) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    state.counters["files"] = double(kFiles);
}
BENCHMARK(BM_ImportInOneRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportARunPerFile(benchmark::State& state)
{
    if (files().empty()) {
        state.SkipWithError("the tones could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string project = freshProject("PerFile");
        state.ResumeTiming();
        for (size_t i = 0; i < files().size(); ++i)
            if (project.empty() ||
                bench::runCli(LUMETRA_CLI, {"import-audio", project, files()[i], "--track", "1", "--at", at(i)}) != 0) {
                state.SkipWithError("the import failed");
                return;
            }
    }
    state.counters["files"] = double(kFiles);
}
BENCHMARK(BM_ImportARunPerFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runWithPeerRatios(argc, argv, PeerRatioReporter::Clock::wall,
                             "A folder imported in one run against a run per file", [](PeerRatioReporter& reporter) {
                                 reporter.add({"import-audio, one run", "BM_ImportInOneRun", kFiles,
                                               {{"a run per file", "BM_ImportARunPerFile"}}});
                             });
}
