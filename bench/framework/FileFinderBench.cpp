// The file finder's walk against find(1) over the same temporary tree of 50,000 entries
// (500 folders of 99 files), both looking for names that contain an "x": ours walks,
// matches "*x*" and copies each match; find is started by the benchmark with its output
// thrown away, and waited for.

#include "framework/finder/UFileFinder.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace lumetra;

const fs::path& tree()
{
    static const fs::path root = [] {
        fs::path folder = fs::temp_directory_path() / ("lumetra-finder-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The settings the search folder is remembered in stay out of the user's home.
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        char name[32];
        for (int f = 0; f < 500; ++f) {
            std::snprintf(name, sizeof name, "folder %03d", f);
            const fs::path sub = folder / "tree" / name;
            fs::create_directories(sub);
            for (int i = 0; i < 99; ++i) {
                std::snprintf(name, sizeof name, "%s %04d.wav", i % 7 ? "take" : "mix", i);
                std::ofstream(sub / name);
            }
        }
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("lumetra-finder-bench-" + std::to_string(::getpid()))); });
        return folder / "tree";
    }();
    return root;
}

void BM_FileFinderWalk(benchmark::State& state)
{
    const fs::path& root = tree();
    int64_t found = 0;
    for (auto _ : state) {
        auto* filter = new CmFileNameFilter("x");
        filter->setSearchFolder(new FNPath(root.c_str(), kPathFolder));
        filter->applyOptions(nullptr, false);
        auto* finder = new UFileFinder(filter);
        finder->search(filter);
        found = finder->countResults();
        finder->release();
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FileFinderWalk)->Unit(benchmark::kMillisecond);

void BM_FindCommand(benchmark::State& state)
{
    const std::string root = tree().string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        char program[] = "find";
        std::string folder = root;
        char name[] = "-name";
        char pattern[] = "*x*";
        char* argv[] = {program, folder.data(), name, pattern, nullptr};
        pid_t child = 0;
        if (::posix_spawnp(&child, program, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("find could not be started");
            break;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_FindCommand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
