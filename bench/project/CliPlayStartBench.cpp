// How soon lumetra-cli's play and record sound on a JACK dummy server of the run's own (48 kHz,
// 128 frames): each run's wall time from the command to its "started" object, which it prints
// once the transport runs (its first frame), against the 0.3 s a user should wait at most. The
// ratio is printed at the end, with the fastest and slowest run: the engine's catch-up after it
// is switched on (about 1.5 s of silent blocks) and the transport's start lead (at least 0.2 s)
// lie inside it.
#include "bench/project/DemoProject.h"
#include "project/cli/DemoInputs.h"
#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"
#include "platform/audio/tests/JackTestServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kPeriod = 128;
constexpr double kRate = 48000.0;
constexpr int kRuns = 3;

constexpr double kGoalSeconds = 0.3;

// A project at the server's rate (the engine's catch-up is counted in its own rate's
// frames): one audio track with a tone from 1 s on.
const std::string& project()
{
    static const std::string file = [] {
        using namespace lumetra;
        const std::string folder = bench::benchFolder();
        registerAudio();
        FInitializer::runAll();
        cli::DemoTone tone;
        tone.rate = kRate;
        std::string error;
        cli::writeDemoWave(folder + "/tone48.wav", tone, error);
        const std::string made = folder + "/Start/Start.lpr";
        bench::runCli(LUMETRA_CLI, {"new", folder + "/Start", "--rate", "48000"});
        bench::runCli(LUMETRA_CLI, {"add-track", made, "--kind", "Audio"});
        bench::runCli(LUMETRA_CLI, {"import-audio", made, folder + "/tone48.wav", "--track", "1", "--at", "1.0"});
        return made;
    }();
    return file;
}

std::vector<double>& started(const std::string& verb)
{
    static std::vector<double> play, record;
    return verb == "play" ? play : record;
}

// One run of the verb for a short range; the seconds to its "started" object, or -1.
double timeStart(const std::string& verb, const std::string& project)
{
    const std::string folder = lumetra::bench::benchFolder();
    std::string command = std::string("'") + LUMETRA_CLI + "' --config-home '" + folder + "/config' --data-home '" +
                          folder + "/data' --json --audio jack " + verb + " '" + project + "'" +
                          (verb == "record" ? " --track 1" : "") + " --from 1 --to 1.2 2>/dev/null";
    const Clock::time_point begun = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1.0;
    double seconds = -1.0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        if (seconds < 0.0 && std::string(line).find("\"state\":\"started\"") != std::string::npos)
            seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    return ::pclose(pipe) == 0 ? seconds : -1.0;
}

void startOf(benchmark::State& state, const std::string& verb)
{
    const std::string& file = project();
    lumetra::audio::testing::JackTestServer server(kPeriod);
    if (!server.running()) {
        state.SkipWithError(server.why().c_str());
        return;
    }
    ::setenv("LUMETRA_JACK_SERVER", server.name().c_str(), 1);
    for (auto _ : state) {
        const double seconds = timeStart(verb, file);
        if (seconds < 0.0) {
            state.SkipWithError((verb + " failed or never started").c_str());
            break;
        }
        state.SetIterationTime(seconds);
        started(verb).push_back(seconds);
    }
    ::unsetenv("LUMETRA_JACK_SERVER");
}

void BM_PlayStart(benchmark::State& state) { startOf(state, "play"); }
BENCHMARK(BM_PlayStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);

void BM_RecordStart(benchmark::State& state) { startOf(state, "record"); }
BENCHMARK(BM_RecordStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nCommand to the first frame on JACK (wall time) against %.1f s\n", kGoalSeconds);
    for (const char* verb : {"play", "record"}) {
        std::vector<double> runs = started(verb);
        if (runs.empty()) {
            std::printf("  %-7s did not run\n", verb);
            continue;
        }
        std::sort(runs.begin(), runs.end());
        const double median = runs[runs.size() / 2];
        std::printf("  %-7s %.3f s (median of %zu, %.3f to %.3f)  x %.1f s %.2f\n", verb, median, runs.size(),
                    runs.front(), runs.back(), kGoalSeconds, median / kGoalSeconds);
    }
    std::fflush(stdout);
    return 0;
}
