// 1,000 preferences read from the settings file by the manager's load hook and then applied
// by name through the record of all preferences, against the bare load of the same file by
// the settings store. The ratio shows what the preferences add on top of reading the file.
#include "foundation/settings/FDefaultPool.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace lumetra;

constexpr int kPreferences = 1000;

struct Fixture {
    Fixture()
    {
        registerPreferences();
        folder = std::filesystem::temp_directory_path() / ("lumetra-pref-bench-" + std::to_string(::getpid()));
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // The store is reset after the folder variable is set and before the first load.
        FDefaultPool::resetForTesting();
        manager = GPreferenceManager::createInstance();
        FDefaultPool::load("Defaults", "Bench", 1);
        for (int i = 0; i < kPreferences; ++i) {
            // For i = 21 this gives "Setting 21" on "Page 1", stored under "Section 1" with the
            // value 21. The setting names are unique, while pages and sections repeat every 20, so
            // each holds 50 preferences.
            const std::string name = "Setting " + std::to_string(i);
            const std::string folderName = "Page " + std::to_string(i % 20);
            auto* preference = new GPreferenceValue(3, name.c_str(), nullptr);
            preference->getValue()->setValue(i % 1000);
            preference->setKey(("Section " + std::to_string(i % 20)).c_str(), name.c_str());
            // The array ends with a null pointer and points into folderName, which lives until the
            // end of this pass.
            const char* path[] = {folderName.c_str(), nullptr};
            manager->addPreference(preference, path, nullptr);
        }
        FDefaultPool::applyLoaded();
        FDefaultPool::save();
    }
    ~Fixture()
    {
        manager->release();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    // Held as a raw pointer from createInstance until the destructor's single release; the
    // benchmarks only borrow it.
    GPreferenceManager* manager;
};

Fixture& fixture()
{
    // Built on the first call and destroyed at normal exit, which also removes the temporary
    // folder.
    static Fixture f;
    return f;
}

void BM_StoreLoad(benchmark::State& state)
{
    // Called for its side effect: the settings file has to be written before timing starts.
    fixture();
    for (auto _ : state) {
        // The hooks are not added again after this reset, unlike in the two benchmarks below, so
        // this is the baseline for both. The reset is timed in all three.
        FDefaultPool::resetForTesting();
        benchmark::DoNotOptimize(FDefaultPool::load("Defaults", "Bench", 1));
        benchmark::DoNotOptimize(FDefaultPool::applyLoaded());
    }
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond);

// The load hook alone: every preference reads its entry.
void BM_PreferencesLoad(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        FDefaultPool::resetForTesting();
        // The order matters: the hooks go in after the reset and before the load they are meant to
        // take part in.
        GPreferenceManager::addStoreHooks();
        benchmark::DoNotOptimize(FDefaultPool::load("Defaults", "Bench", 1));
        benchmark::DoNotOptimize(FDefaultPool::applyLoaded());
    }
}
BENCHMARK(BM_PreferencesLoad)->Unit(benchmark::kMillisecond);

void BM_PreferencesLoadAndApply(benchmark::State& state)
{
    GPreferenceManager* manager = fixture().manager;
    for (auto _ : state) {
        FDefaultPool::resetForTesting();
        GPreferenceManager::addStoreHooks();
        benchmark::DoNotOptimize(FDefaultPool::load("Defaults", "Bench", 1));
        benchmark::DoNotOptimize(FDefaultPool::applyLoaded());
        auto* record = new FAttributes();
        // The record is filled from the current values and then applied back, so a pass leaves the
        // settings as they were. The time covers both directions, plus creating and releasing the
        // record. A new record per pass keeps entries from piling up.
        manager->saveAttributes(*record);
        manager->loadAttributes(*record);
        record->release();
    }
}
BENCHMARK(BM_PreferencesLoadAndApply)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
