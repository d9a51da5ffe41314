// The mixdown of eight MIDI tracks playing TestSine (four on each instrument slot, a chord of
// eighth notes for ten seconds) and eight stereo audio tracks each through Overdrive, against
// the peer: zovhost-test --process running Overdrive and TestSine over the same frames, once
// per track (sixteen runs, at the engine's block size; TestSine alone hears no notes, so the
// peer's instrument runs render silence). Both are whole program runs, start-up included. The
// ratio of the two is the figure.
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 8;
constexpr double kSeconds = 10.0;

using lumetra::bench::benchFolder;
using lumetra::bench::runCli;
using lumetra::bench::runProgram;

// lumetra-cli's runs load exactly the plug-ins this benchmark names.
[[maybe_unused]] const bool kInstalled =
    (lumetra::bench::installBundle(std::string(LUMETRA_BUNDLES) + "/Overdrive.zov"),
     lumetra::bench::installBundle(std::string(LUMETRA_TEST_BUNDLES) + "/TestSine.zov"), true);

const std::string& tone() { return lumetra::bench::benchTone(kSeconds); }

// Eight tracks of eighth notes at 120 BPM (a tick is 1/960 s), each on a key of its own.
std::string notes()
{
    const std::string csv = benchFolder() + "/notes.csv";
    std::ofstream out(csv);
    out << "0, 0, Header, 1, " << kTracks + 1 << ", 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n";
    const int eighths = int(kSeconds * 4);
    for (int t = 0; t < kTracks; ++t) {
        const int track = t + 2;
        out << track << ", 0, Start_track\n";
        for (int n = 0; n < eighths; ++n) {
            out << track << ", " << n * 240 << ", Note_on_c, 0, " << 60 + 2 * t << ", 90\n";
            out << track << ", " << n * 240 + 200 << ", Note_off_c, 0, " << 60 + 2 * t << ", 0\n";
        }
        out << track << ", " << eighths * 240 << ", End_track\n";
    }
    out << "0, 0, End_of_file\n";
    out.close();
    const std::string made = benchFolder() + "/notes.mid";
    runProgram("/usr/bin/csvmidi", {csv, made});
    return made;
}

// The project, made by lumetra-cli's command lines in one session; "" when a line failed.
std::string project()
{
    const std::string file = benchFolder() + "/Both/Both.lpr";
    if (fs::exists(file))
        return file;
    std::vector<std::vector<std::string>> lines = {
        {"new", benchFolder() + "/Both"},
        {"import-midi", file, notes()},
        {"set-effect", file, "instrument:1", "TestSine"},
        {"set-effect", file, "instrument:2", "TestSine"},
    };
    // The imported tracks come first; the file's tempo track holds no notes and makes none.
    const int first = 1;
    for (int t = 0; t < kTracks; ++t)
        lines.push_back({"route-midi", file, "--track", std::to_string(first + t), "--instrument",
                         std::to_string(1 + t % 2)});
    for (int t = 0; t < kTracks; ++t) {
        const int number = first + kTracks + t;
        lines.push_back({"add-track", file, "--kind", "Audio"});
        lines.push_back({"import-audio", file, tone(), "--track", std::to_string(number), "--at", "0"});
        lines.push_back({"set-effect", file, "insert:" + std::to_string(number) + ":1", "Overdrive", "--param", "0=0.8"});
    }
    return lumetra::bench::runCliLines(LUMETRA_TEST_SESSION, lines) == 0 ? file : std::string();
}

void BM_MixdownOfEightInstrumentAndEightOverdriveTracks(benchmark::State& state)
{
    const std::string file = project();
    if (file.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const std::string out = benchFolder() + "/mix.wav";
    for (auto _ : state)
        if (runCli(LUMETRA_CLI, {"export-mixdown", file, out, "--to", std::to_string(kSeconds)}) != 0)
            state.SkipWithError("the mixdown failed");
    state.SetItemsProcessed(state.iterations() * 2 * kTracks * int64_t(kSeconds * 44100));
}

// The same frames in one channel, for the instrument, which has no inputs.
const std::string& monoTone()
{
    static const std::string path = [] {
        const std::string file = benchFolder() + "/mono.wav";
        runProgram("/usr/bin/sox", {tone(), file, "remix", "1"});
        return file;
    }();
    return path;
}

void BM_OverdriveAndTestSineAloneOverTheSameFrames(benchmark::State& state)
{
    const std::string in = tone();
    const std::string mono = monoTone();
    const std::string out = benchFolder() + "/alone.wav";
    for (auto _ : state)
        for (int t = 0; t < kTracks; ++t)
            for (const bool overdrive : {true, false}) {
                std::vector<std::string> line = {benchFolder() + (overdrive ? "/data/zov/Overdrive.zov"
                                                                            : "/data/zov/TestSine.zov"),
                                                 "--process", overdrive ? in : mono, out, "--block", "512"};
                if (overdrive)
                    line.insert(line.end(), {"--param", "0=0.8"});
                if (runProgram(LUMETRA_ZOVHOST_TEST, line) != 0)
                    state.SkipWithError("zovhost-test failed");
            }
    state.SetItemsProcessed(state.iterations() * 2 * kTracks * int64_t(kSeconds * 44100));
}

BENCHMARK(BM_MixdownOfEightInstrumentAndEightOverdriveTracks)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OverdriveAndTestSineAloneOverTheSameFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
