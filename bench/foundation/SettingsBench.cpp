// Saving the settings store with 10 000 entries (integers, doubles and texts over 100
// sections): the body assembled in memory, the temporary file written and renamed over
// the old one. The target is under 50 ms.

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/SettingsRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_SaveTenThousandEntries(benchmark::State& state)
{
    using lumetra::FDefaultPool;
    lumetra::registerSettings();
    char pattern[] = "/tmp/lumetra-settings-bench-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (!folder) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    FDefaultPool::resetForTesting();
    FDefaultPool::load("Defaults", "Bench", 1);
    FDefaultPool::applyLoaded();
    char section[32];
    char name[32];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(section, sizeof section, "Section %d", i / 100);
        std::snprintf(name, sizeof name, "Entry %d", i);
        switch (i % 3) {
        case 0: FDefaultPool::setInt(section, name, i); break;
        case 1: FDefaultPool::setDouble(section, name, i * 0.5); break;
        default: FDefaultPool::setString(section, name, "a remembered text"); break;
        }
    }
    for (auto _ : state) {
        if (!FDefaultPool::save())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    FDefaultPool::resetForTesting();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveTenThousandEntries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
