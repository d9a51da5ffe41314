// The plug-in information table's rows for 2,000 listed plug-ins (built-in
// fixtures, their cached categories spread over 0 to 11 and their names in
// random order), built from the plug-in manager and sorted as they are
// inserted, against std::sort of the same 2,000 rows by the same ordering
// (case-insensitive names) — the peer does only the sorting, the rows already
// made.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"
#include "zovhost/windows/info/PZOVPluginView.h"
#include "zovhost/windows/info/PluginInfoRegistration.h"

namespace {

using lumetra::AFxManager;

constexpr int32_t kPlugIns = 2000;

ZovEffectRecord* plainMain(audioMasterCallback host) { return fixture::create(0, host); }

// The manager over the built-ins, made once.
AFxManager& manager()
{
    static AFxManager* made = [] {
        lumetra::registerPluginInfo();
        lumetra::FDefaultPool::resetForTesting();
        ::setenv("LUMETRA_ZOV_PATH", "/nonexistent-zov-folder", 1);
        std::mt19937 random(7);
        std::vector<std::string> names;
        for (int32_t i = 0; i < kPlugIns; ++i)
            names.push_back((i % 2 ? "plug " : "Plug ") + std::to_string(i));
        std::shuffle(names.begin(), names.end(), random);
        static std::vector<std::string> kept = names;
        for (const std::string& name : kept)
            AFxManager::registerBuiltIn(name.c_str(), &plainMain);
        AFxManager::instance();
        AFxManager* m = AFxManager::get();
        for (int32_t i = 0; i < m->getListedCount(); ++i)
            if (lumetra::AFxEntry* entry = m->getPlugInEntry(i))
                AFxManager::getPlugInSettings(entry->name, entry->folder)->setInt("Category", int32_t(random() % 12));
        return m;
    }();
    return *made;
}

void BM_BuildRows(benchmark::State& state)
{
    manager();
    auto* view = new lumetra::PZOVPluginView(lumetra::URect(0, 0, 400, 400), "bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(view->rebuildList()->getCount());
    state.counters["rows"] = view->getRows()->getCount();
    view->release();
}

void BM_SortRowsPeer(benchmark::State& state)
{
    manager();
    auto* view = new lumetra::PZOVPluginView(lumetra::URect(0, 0, 400, 400), "bench");
    lumetra::CmLinkedList* rows = view->rebuildList();
    std::vector<lumetra::PInfoPlug*> shuffled;
    for (int32_t i = 0; i < rows->getCount(); ++i)
        shuffled.push_back(dynamic_cast<lumetra::PInfoPlug*>(rows->at(i)));
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    const bool caseSensitive = lumetra::CmStr::isCaseSensitive();
    lumetra::CmStr::setCaseSensitive(false);
    std::vector<lumetra::PInfoPlug*> work;
    for (auto _ : state) {
        work = shuffled;
        std::sort(work.begin(), work.end(),
                  [](const lumetra::PInfoPlug* a, const lumetra::PInfoPlug* b) { return a->compare(b) < 0; });
        benchmark::DoNotOptimize(work.data());
    }
    lumetra::CmStr::setCaseSensitive(caseSensitive);
    state.counters["rows"] = double(work.size());
    view->release();
}

BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRowsPeer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
