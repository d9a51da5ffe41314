// The mixdown of eight stereo audio tracks, each through Overdrive on its first insert,
// against the peer: zovhost-test --process running the same plug-in over the same frames
// eight times (one run per track, at the engine's block size). Both are whole program runs
// (start-up included); the dry mixdown of the same tracks shows what the export costs
// without the plug-ins. Then the whole export of one track of a longer tone (60 s in a full
// run, LUMETRA_BENCH_SECONDS scales it down) through Overdrive, and through Phaser, each
// against `sox -D` writing the same tone through its overdrive or phaser into a Wave file.
// The ratios are printed at the end.
#include "bench/BenchSeconds.h"
#include "bench/engine/PeerRatios.h"
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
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
[[maybe_unused]] const bool kInstalled = [] {
    for (const char* bundle : {"/Overdrive.zov", "/Phaser.zov"})
        lumetra::bench::installBundle(std::string(LUMETRA_BUNDLES) + bundle);
    return true;
}();

const std::string& tone() { return lumetra::bench::benchTone(kSeconds); }

// Eight audio tracks holding the tone, with Overdrive on each or none, made by lumetra-cli's
// command lines in one session; "" when a line failed.
std::string project(bool effects)
{
    const std::string name = effects ? "Wet" : "Dry";
    const std::string file = benchFolder() + "/" + name + "/" + name + ".lpr";
    if (fs::exists(file))
        return file;
    std::vector<std::vector<std::string>> lines = {{"new", benchFolder() + "/" + name}};
    for (int t = 1; t <= kTracks; ++t) {
        lines.push_back({"add-track", file, "--kind", "Audio"});
        lines.push_back({"import-audio", file, tone(), "--track", std::to_string(t), "--at", "0"});
        if (effects)
            lines.push_back({"set-effect", file, "insert:" + std::to_string(t) + ":1", "Overdrive", "--param", "0=0.8"});
    }
    return lumetra::bench::runCliLines(LUMETRA_TEST_SESSION, lines) == 0 ? file : std::string();
}

void mixdown(benchmark::State& state, bool effects)
{
    const std::string file = project(effects);
    if (file.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const std::string out = benchFolder() + "/mix.wav";
    for (auto _ : state)
        if (runCli(LUMETRA_CLI, {"export-mixdown", file, out, "--to", std::to_string(kSeconds)}) != 0)
            state.SkipWithError("the mixdown failed");
    state.SetItemsProcessed(state.iterations() * kTracks * int64_t(kSeconds * 44100));
}

void BM_MixdownOfEightTracksThroughOverdrive(benchmark::State& state) { mixdown(state, true); }
void BM_MixdownOfEightDryTracks(benchmark::State& state) { mixdown(state, false); }

void BM_OverdriveAloneOverTheSameFrames(benchmark::State& state)
{
    const std::string in = tone();
    const std::string out = benchFolder() + "/alone.wav";
    const std::string bundle = benchFolder() + "/data/zov/Overdrive.zov";
    for (auto _ : state)
        for (int t = 0; t < kTracks; ++t)
            if (runProgram(LUMETRA_ZOVHOST_TEST, {bundle, "--process", in, out, "--block", "512", "--param", "0=0.8"}) !=
                0)
                state.SkipWithError("zovhost-test failed");
    state.SetItemsProcessed(state.iterations() * kTracks * int64_t(kSeconds * 44100));
}

const double kLongSeconds = double(lumetra::bench::benchScaled(60, 2));

// The tone of the one-track exports, written once.
const std::string& longTone()
{
    static const std::string path = [] {
        lumetra::cli::DemoTone made;
        made.seconds = kLongSeconds;
        std::string error;
        const std::string file = benchFolder() + "/long-tone.wav";
        tone(); // the set-up the writer needs
        return lumetra::cli::writeDemoWave(file, made, error) ? file : std::string();
    }();
    return path;
}

// One audio track holding the long tone through the named plug-in on its first insert; ""
// when a line failed.
std::string oneTrack(const std::string& plugIn)
{
    const std::string name = "One" + plugIn;
    const std::string file = benchFolder() + "/" + name + "/" + name + ".lpr";
    if (fs::exists(file))
        return file;
    const std::vector<std::vector<std::string>> lines = {
        {"new", benchFolder() + "/" + name},
        {"add-track", file, "--kind", "Audio"},
        {"import-audio", file, longTone(), "--track", "1", "--at", "0"},
        {"set-effect", file, "insert:1:1", plugIn}};
    return lumetra::bench::runCliLines(LUMETRA_TEST_SESSION, lines) == 0 ? file : std::string();
}

void exportOne(benchmark::State& state, const std::string& plugIn)
{
    const std::string file = longTone().empty() ? std::string() : oneTrack(plugIn);
    if (file.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const std::string out = benchFolder() + "/one.wav";
    for (auto _ : state)
        if (runCli(LUMETRA_CLI, {"export-mixdown", file, out, "--to", std::to_string(kLongSeconds)}) != 0)
            state.SkipWithError("the mixdown failed");
    state.SetItemsProcessed(state.iterations() * int64_t(kLongSeconds * 44100));
}

void soxOne(benchmark::State& state, const std::vector<std::string>& effect)
{
    if (std::string(LUMETRA_SOX_PROGRAM).empty()) {
        state.SkipWithError("sox is not installed: no peer to compare with");
        return;
    }
    if (longTone().empty()) {
        state.SkipWithError("the tone could not be written");
        return;
    }
    std::vector<std::string> arguments = {"-D", longTone(), "-b", "16", benchFolder() + "/sox-one.wav"};
    arguments.insert(arguments.end(), effect.begin(), effect.end());
    for (auto _ : state)
        if (runProgram(LUMETRA_SOX_PROGRAM, arguments) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * int64_t(kLongSeconds * 44100));
}

void BM_ExportOneTrackThroughOverdrive(benchmark::State& state) { exportOne(state, "Overdrive"); }
void BM_ExportOneTrackThroughPhaser(benchmark::State& state) { exportOne(state, "Phaser"); }
void BM_SoxOverdriveIntoAFile(benchmark::State& state) { soxOne(state, {"overdrive", "20", "20"}); }
void BM_SoxPhaserIntoAFile(benchmark::State& state)
{
    soxOne(state, {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"});
}

BENCHMARK(BM_MixdownOfEightTracksThroughOverdrive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_MixdownOfEightDryTracks)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OverdriveAloneOverTheSameFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExportOneTrackThroughOverdrive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxOverdriveIntoAFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExportOneTrackThroughPhaser)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxPhaserIntoAFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    using lumetra::PeerRatioReporter;
    return lumetra::runWithPeerRatios(
        argc, argv, PeerRatioReporter::Clock::wall, "Exports through an insert against their peers",
        [](PeerRatioReporter& reporter) {
            const int64_t frames = int64_t(kSeconds * 44100);
            reporter.add({"8 tracks through Overdrive", "BM_MixdownOfEightTracksThroughOverdrive", kTracks * frames,
                          {{"zovhost-test --process", "BM_OverdriveAloneOverTheSameFrames"},
                           {"dry mixdown", "BM_MixdownOfEightDryTracks"}},
                          "frames"});
            const int64_t longFrames = int64_t(kLongSeconds * 44100);
            reporter.add({"1 track through Overdrive", "BM_ExportOneTrackThroughOverdrive", longFrames,
                          {{"sox -D overdrive", "BM_SoxOverdriveIntoAFile"}}, "frames"});
            reporter.add({"1 track through Phaser", "BM_ExportOneTrackThroughPhaser", longFrames,
                          {{"sox -D phaser", "BM_SoxPhaserIntoAFile"}}, "frames"});
        });
}
