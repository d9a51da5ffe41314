// A Standard MIDI File of a million notes (LUMETRA_BENCH_SECONDS scales it down) put into a
// new project by lumetra-cli (new, then import-midi, which opens and saves the project)
// against Debian's midicsv listing the same file; the round trip (new, import-midi,
// export-midi) against midicsv listing it and csvmidi writing it again; and the peak memory
// of a command that opens and saves that project (add-track) against one that only opens it
// (info). Whole program runs, their start included, as a user waits for them; every ratio
// is printed at the end of the one run.
#include "bench/BenchSeconds.h"
#include "bench/engine/PeerRatios.h"
#include "bench/project/DemoProject.h"
#include "bench/midi/BenchMidiFile.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

const int64_t kNotes = bench::benchScaled(1000000, 20000);

// Notes on four channels in one track, a controller between every other pair; empty when
// the file could not be written.
const std::string& midiFile()
{
    static const std::string path = [] {
        const std::vector<uint8_t> bytes = bench::benchMidiFile(kNotes);
        const std::string file = bench::benchFolder() + "/notes.mid";
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return out.good() ? file : std::string();
    }();
    return path;
}

// A new project with the file imported; empty when a step failed.
std::string importedProject(const std::string& name)
{
    const std::string folder = bench::benchFolder() + "/" + name;
    std::filesystem::remove_all(folder);
    const std::string project = folder + "/" + name + ".lpr";
    if (bench::runCli(LUMETRA_CLI, {"new", folder}) != 0 || bench::runCli(LUMETRA_CLI, {"import-midi", project, midiFile()}) != 0)
        return std::string();
    return project;
}

bool peersInstalled() { return std::system("command -v midicsv >/dev/null 2>&1 && command -v csvmidi >/dev/null 2>&1") == 0; }

void BM_NewAndImportMidi(benchmark::State& state)
{
    if (midiFile().empty()) {
        state.SkipWithError("the MIDI file could not be written");
        return;
    }
    for (auto _ : state)
        if (importedProject("Import").empty()) {
            state.SkipWithError("new or import-midi failed");
            break;
        }
    state.counters["notes"] = double(kNotes);
}
BENCHMARK(BM_NewAndImportMidi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Midicsv(benchmark::State& state)
{
    if (midiFile().empty() || !peersInstalled()) {
        state.SkipWithError("no MIDI file, or midicsv and csvmidi are not installed");
        return;
    }
    const std::string csv = bench::benchFolder() + "/notes.csv";
    for (auto _ : state)
        if (bench::runProgram("midicsv", {midiFile(), csv}) != 0) {
            state.SkipWithError("midicsv failed");
            break;
        }
}
BENCHMARK(BM_Midicsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RoundTrip(benchmark::State& state)
{
    if (midiFile().empty()) {
        state.SkipWithError("the MIDI file could not be written");
        return;
    }
    const std::string out = bench::benchFolder() + "/round.mid";
    for (auto _ : state) {
        const std::string project = importedProject("Round");
        if (project.empty() || bench::runCli(LUMETRA_CLI, {"export-midi", project, out}) != 0) {
            state.SkipWithError("the round trip failed");
            break;
        }
    }
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MidicsvCsvmidi(benchmark::State& state)
{
    if (midiFile().empty() || !peersInstalled()) {
        state.SkipWithError("no MIDI file, or midicsv and csvmidi are not installed");
        return;
    }
    const std::string csv = bench::benchFolder() + "/round.csv", out = bench::benchFolder() + "/round-peer.mid";
    for (auto _ : state)
        if (bench::runProgram("midicsv", {midiFile(), csv}) != 0 || bench::runProgram("csvmidi", {csv, out}) != 0) {
            state.SkipWithError("midicsv or csvmidi failed");
            break;
        }
}
BENCHMARK(BM_MidicsvCsvmidi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peak resident memory of one lumetra-cli run, in KiB; -1 when it failed.
long peakKibOf(std::vector<std::string> arguments)
{
    const std::string folder = bench::benchFolder();
    arguments.insert(arguments.begin(), {"--config-home", folder + "/config", "--data-home", folder + "/data"});
    const pid_t child = bench::startProgram(LUMETRA_CLI, std::move(arguments));
    if (child < 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// Printed after the times: the peak memory of a save of the imported project against its open.
void reportMemory()
{
    const std::string project = midiFile().empty() ? std::string() : importedProject("Memory");
    const long open = project.empty() ? -1 : peakKibOf({"info", project});
    const long save = project.empty() ? -1 : peakKibOf({"add-track", project, "--kind", "MIDI"});
    if (open <= 0 || save <= 0) {
        std::printf("\nPeak memory: the project could not be made, opened or saved\n");
        return;
    }
    std::printf("\nPeak memory of %lld notes (resident)\n  open (info) %.1f MiB, save (add-track) %.1f MiB"
                "  x open %.2f\n",
                static_cast<long long>(kNotes), double(open) / 1024.0, double(save) / 1024.0,
                double(save) / double(open));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PeerRatioReporter reporter(PeerRatioReporter::Clock::wall, "A MIDI file through lumetra-cli against midicsv and csvmidi");
    reporter.add({"new + import-midi", "BM_NewAndImportMidi", kNotes, {{"midicsv", "BM_Midicsv"}}});
    reporter.add({"+ export-midi (round trip)", "BM_RoundTrip", kNotes, {{"midicsv | csvmidi", "BM_MidicsvCsvmidi"}}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reportMemory();
    return 0;
}
