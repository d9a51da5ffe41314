// The component scan over a Components folder of 100 bundles: a rescan that the settings
// cache covers, against walking the same tree with plain stat calls (the least any check
// for changed bundles does), and a first scan that examines every module in a child
// process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "foundation/components/ComponentsRegistration.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"
#include "platform/bundle/Bundle.h"

using namespace lumetra;
namespace fs = std::filesystem;

namespace {

// Four benchmarks time the scan of one temporary tree holding 100 copies of a module, or a plain
// walk over it. The tree is built on first use, shared by all of them and removed at exit. The
// scanner, component manager and settings are process-wide, so restart resets them before a scan,
// and its flag decides whether the settings survive. Keeping them gives the cached rescan,
// dropping them the first scan, and not restarting at all the scan of known modules.
constexpr int kModules = 100;

struct Tree {
    Tree()
    {
        registerComponents();
        root = fs::temp_directory_path() / ("lumetra-component-bench-" + std::to_string(::getpid()));
        // copy_file throws if its target exists, so a folder left by an earlier process with the
        // same id has to go first.
        fs::remove_all(root);
        for (int i = 0; i < kModules; ++i) {
            const std::string name = "Module" + std::to_string(i);
            const fs::path folder = root / "Components" / (name + ".bundle");
            // Module7 ends up as Components/Module7.bundle/Contents, the platform folder, then
            // Module7.so. BM_StatWalk builds the same path by hand, so a change of layout must be
            // made in both.
            const fs::path executables = folder / "Contents" / bundle::platformFolderName();
            fs::create_directories(executables);
            fs::create_directories(folder / "Contents" / "Resources");
            fs::copy_file(BENCH_MODULE, executables / (name + ".so"));
        }
        FModuleProbe::setProgram(BENCH_SCAN_PROGRAM);
    }
    ~Tree() { fs::remove_all(root); }
    FNPath folder() const { return FNPath((root / "Components").c_str(), kPathFolder); }
    fs::path root;
};

Tree& tree()
{
    // Each benchmark first reaches this outside its timed section, so copying the modules is never
    // measured.
    static Tree t;
    return t;
}

void restart(bool dropSettings)
{
    FComponentManager::resetForTesting();
    FComponentScanner::instance().resetForTesting();
    if (dropSettings)
        FDefaultPool::resetForTesting();
    // The folder is set after the scanner's reset, so every restart leaves the scanner pointed at
    // the tree.
    FComponentScanner::instance().setFolder(tree().folder());
}

void BM_RescanCached(benchmark::State& state)
{
    restart(true);
    // This untimed scan fills the settings that the loop relies on. The count is checked because a
    // partial scan would leave modules uncached and change what is measured.
    if (FComponentScanner::instance().scan() != kModules) {
        state.SkipWithError("the first scan did not register every module");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Passing false keeps the settings from the scan above; true would turn each pass into a
        // first scan.
        restart(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FComponentScanner::instance().scan());
    }
    // The rate flag multiplies by the iterations and divides by the time, so the counter reads
    // modules per second: 10 scans in 2 ms give 500,000.
    state.counters["modules"] = benchmark::Counter(kModules, benchmark::Counter::kIsIterationInvariantRate);
}

// Scanning again while every module is registered: each is recognised before any cache
// or bundle access.
void BM_RescanKnown(benchmark::State& state)
{
    restart(true);
    if (FComponentScanner::instance().scan() != kModules) {
        state.SkipWithError("the first scan did not register every module");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FComponentScanner::instance().scan());
    state.counters["modules"] = benchmark::Counter(kModules, benchmark::Counter::kIsIterationInvariantRate);
}

// The peer: list the folder, and stat each bundle folder and its executable.
void BM_StatWalk(benchmark::State& state)
{
    const std::string components = (tree().root / "Components").string();
    for (auto _ : state) {
        int found = 0;
        DIR* dir = ::opendir(components.c_str());
        // If the folder could not be opened the condition is null at once, and found stays 0.
        while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string folder = components + "/" + entry->d_name;
            struct stat s;
            if (::stat(folder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode))
                continue;
            std::string name = entry->d_name;
            // Cuts the name at its last dot, so Module7.bundle becomes Module7. Each folder name
            // must contain a dot, as those made by Tree do.
            name.erase(name.rfind('.'));
            const std::string executable = folder + "/Contents/" + bundle::platformFolderName() + "/" + name + ".so";
            found += ::stat(executable.c_str(), &s) == 0;
        }
        if (dir)
            ::closedir(dir);
        benchmark::DoNotOptimize(found);
    }
    state.counters["modules"] = benchmark::Counter(kModules, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FirstScanUncached(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The settings are dropped before every pass, not just the first, since each scan would
        // otherwise leave results for the next.
        restart(true);
        state.ResumeTiming();
        if (FComponentScanner::instance().scan() != kModules)
            state.SkipWithError("a module was not examined");
    }
    state.counters["modules"] = benchmark::Counter(kModules, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_RescanCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RescanKnown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatWalk)->Unit(benchmark::kMicrosecond);
// The fixed count keeps this slow benchmark short; without it the library repeats until its
// minimum time is reached.
BENCHMARK(BM_FirstScanUncached)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
