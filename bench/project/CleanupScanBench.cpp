// The project folder clean-up's scan over a tree of 50 projects (copies of one that
// lumetra-cli made, each in its own folder with its "Audio" folder) and 5000 small Wave
// files (100 a project, one of them used), against find(1) listing every file of the same
// tree (`find ROOT -type f`, the peer: the same walk without reading anything). The scan
// also reads each audio file's header, every project with its pool, and walks the work
// folders a second time; both are timed in real time, find as a whole program run.
#include "audio/clips/ClipsRegistration.h"
#include "bench/project/RunProgram.h"
#include "foundation/object/FInitializer.h"
#include "project/cleanup/PCleanupScan.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumetra {
namespace {

namespace fs = std::filesystem;

constexpr int kProjects = 50;
constexpr int kFilesPerProject = 100;

void wave(const fs::path& file)
{
    // 16-bit mono at 44100 Hz, 64 frames of silence.
    const unsigned char header[44] = {'R', 'I', 'F', 'F', 164, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0,
        0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 128, 0, 0, 0};
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out << std::string(128, '\0');
}

const std::string& tree()
{
    static const std::string root = [] {
        const fs::path base = fs::temp_directory_path() / "lumetra-cleanup-bench";
        fs::remove_all(base);
        const fs::path settings = base / "settings", model = base / "model";
        fs::create_directories(model / "Audio");
        wave(model / "Audio" / "used.wav");
        const std::string cli = LUMETRA_CLI;
        const std::vector<std::string> home{
            "--config-home", (settings / "c").string(), "--data-home", (settings / "d").string()};
        auto run = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), home.begin(), home.end());
            return bench::runProgram(cli, arguments);
        };
        const std::string project = (model / "Song.lpr").string();
        if (run({"new", model.string(), "--name", "Song"}) != 0 || run({"add-track", project, "--kind", "Audio"}) != 0
            || run({"import-audio", project, (model / "Audio" / "used.wav").string(), "--track", "1", "--at", "0"})
                != 0)
            return std::string();
        const fs::path search = base / "Search";
        fs::create_directories(search);
        for (int p = 0; p < kProjects; ++p) {
            const fs::path folder = search / (std::string("Project ") + std::to_string(p));
            fs::copy(model, folder, fs::copy_options::recursive);
            for (int i = 1; i < kFilesPerProject; ++i)
                wave(folder / "Audio" / (std::string("take ") + std::to_string(i) + ".wav"));
        }
        return search.string();
    }();
    return root;
}

void BM_CleanupScan(benchmark::State& state)
{
    static const bool started
        = (registerProjectDocument(), registerAudioClips(), registerAudioTracks(), FInitializer::runAll(), true);
    (void)started;
    const std::string& root = tree();
    if (root.empty()) {
        state.SkipWithError("lumetra-cli could not make the project");
        return;
    }
    size_t listed = 0;
    for (auto _ : state) {
        PCleanupScan scan(root);
        if (!scan.run())
            state.SkipWithError("the scan failed");
        listed = scan.getResults().size();
    }
    if (listed != size_t(kProjects * (kFilesPerProject - 1)))
        state.SkipWithError("the scan listed another number of files");
    state.SetItemsProcessed(state.iterations() * kProjects * kFilesPerProject);
}
BENCHMARK(BM_CleanupScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindPeer(benchmark::State& state)
{
    const std::string& root = tree();
    for (auto _ : state)
        if (bench::runProgram("/usr/bin/find", {root, "-type", "f"}) != 0)
            state.SkipWithError("find failed");
    state.SetItemsProcessed(state.iterations() * kProjects * kFilesPerProject);
}
BENCHMARK(BM_FindPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
