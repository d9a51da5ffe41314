// Start-up of the plug-in manager over 200 bundles: from a valid cache (no scanner runs)
// against without one (each bundle examined in a scanner child). And the host callback's
// lookup of the calling effect among 500 in the sorted table against a linear scan.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "foundation/settings/FDefaultPool.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"

namespace {

using lumetra::AFxManager;

// Two pairs of benchmarks share the process-wide AFxManager, and both choose what it lists through
// LUMETRA_ZOV_PATH before calling instance(). The start-up pair points it at a temporary folder of
// copied bundles and destroys the manager in every iteration. The lookup pair points it at a
// folder that should not exist, registers one built-in and keeps the manager and its 500 effects
// until the process ends. Registration order puts the start-up pair first, before effects() makes
// the manager that stays.
constexpr int32_t kBundles = 200;
constexpr int32_t kEffects = 500;

// 200 copies of the fixture bundle, each with a name of its own, removed at the end.
struct BundleFolder {
    std::string path;
    ~BundleFolder()
    {
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor that runs at exit.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& bundleFolder()
{
    static const BundleFolder folder{[] {
        namespace fs = std::filesystem;
        // The process id keeps simultaneous runs apart; remove_all then clears anything left under
        // a reused id.
        const fs::path root = fs::temp_directory_path() / ("lumetra-zov-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::permissions(root, fs::perms(0755));
        for (int32_t i = 0; i < kBundles; ++i) {
            const fs::path bundle = root / ("Plain" + std::to_string(i) + ".zov");
            fs::create_directories(bundle / "Contents" / "Linux-x86_64");
            // The binary is renamed along with its bundle, so Plain7.zov holds Plain7.so, and its
            // Info file says "Bench 7".
            fs::copy_file(fs::path(FIXTURE_BUNDLE) / "Contents" / "Linux-x86_64" / "Plain.so",
                          bundle / "Contents" / "Linux-x86_64" / ("Plain" + std::to_string(i) + ".so"));
            std::ofstream(bundle / "Contents" / "Info") << "name=Bench " << i << "\n";
        }
        return fs::canonical(root).string();
    }()};
    return folder.path;
}

void startUp(benchmark::State& state, bool cached)
{
    lumetra::registerZovHost();
    ::setenv("LUMETRA_ZOV_PATH", bundleFolder().c_str(), 1);
    AFxManager::setScanProgram(SCAN_HELPER);
    lumetra::FDefaultPool::resetForTesting();
    // One untimed start and stop after the pool reset leaves the cache that every timed iteration
    // then starts from.
    if (cached) {
        AFxManager::instance(); // fills the cache
        AFxManager::destroy();
    }
    for (auto _ : state) {
        // The previous iteration has filled the cache again, so it is emptied before each start,
        // with the clock stopped. The destroy() at the end of the loop is timed in both variants.
        if (!cached) {
            state.PauseTiming();
            lumetra::FDefaultPool::resetForTesting();
            state.ResumeTiming();
        }
        AFxManager::instance();
        benchmark::DoNotOptimize(AFxManager::get()->getListedCount());
        AFxManager::destroy();
    }
    state.counters["bundles"] = kBundles;
}

void BM_StartUpCached(benchmark::State& state) { startUp(state, true); }
void BM_StartUpUncached(benchmark::State& state) { startUp(state, false); }
BENCHMARK(BM_StartUpCached)->Unit(benchmark::kMillisecond)->Iterations(10);
// Two iterations already examine 400 bundles, so the count is fixed instead of being left to the
// library.
BENCHMARK(BM_StartUpUncached)->Unit(benchmark::kMillisecond)->Iterations(2);

// The host callback is the only argument a plug-in entry receives, so the kind is fixed at compile
// time, giving a plain function whose address can be registered.
template <int32_t Kind>
ZovEffectRecord* fixtureMain(audioMasterCallback host)
{
    return fixture::create(Kind, host);
}

// 500 effects of a built-in plug-in, and their records in a random order.
struct Effects {
    std::vector<ZovEffectRecord*> records;
    std::vector<std::pair<uintptr_t, lumetra::ANEffect*>> linear;
    Effects()
    {
        lumetra::registerZovHost();
        ::setenv("LUMETRA_ZOV_PATH", "/nonexistent-zov-folder", 1);
        AFxManager::resetBuiltInsForTesting();
        AFxManager::registerBuiltIn("Plain", &fixtureMain<fixture::kPlain>);
        AFxManager::instance();
        AFxManager* manager = AFxManager::get();
        for (int32_t i = 0; i < kEffects; ++i) {
            // The built-in is the one plug-in registered, hence list index 0 for every instance.
            const int32_t id = manager->newInstance(0);
            lumetra::ANEffect* effect = manager->findInstanceEffect(id);
            records.push_back(effect->getRecord());
            linear.emplace_back(reinterpret_cast<uintptr_t>(effect->getRecord()), effect);
        }
        // The fixed seed repeats the same order in every run of one build. Only records is
        // shuffled; linear stays in order of creation, so the scan meets its keys at scattered
        // depths.
        std::shuffle(records.begin(), records.end(), std::mt19937(7));
    }
};

// Built by whichever lookup benchmark runs first, before its timed loop, and shared by the other,
// so both look up the same records in the same order.
Effects& effects()
{
    static auto* made = new Effects; // lives for the run
    return *made;
}

void BM_CallbackLookup(benchmark::State& state)
{
    Effects& e = effects();
    size_t i = 0;
    for (auto _ : state) {
        ZovEffectRecord* record = e.records[i++ % e.records.size()];
        benchmark::DoNotOptimize(
            AFxManager::hostCallback(record, audioMasterGetNumAutomatableParameters, 0, 0, nullptr, 0.0f));
    }
}
BENCHMARK(BM_CallbackLookup);

// The same answer found by walking every pair.
void BM_LinearLookup(benchmark::State& state)
{
    Effects& e = effects();
    size_t i = 0;
    for (auto _ : state) {
        // Wraps after the last record, so 500 iterations look up each effect once. Over such a
        // round the scan compares 1 to 500 pairs, 250.5 on average.
        const uintptr_t key = reinterpret_cast<uintptr_t>(e.records[i++ % e.records.size()]);
        lumetra::ANEffect* found = nullptr;
        for (const auto& [address, effect] : e.linear)
            if (address == key) {
                found = effect;
                break;
            }
        benchmark::DoNotOptimize(found != nullptr ? found->getKind() : -1);
    }
}
BENCHMARK(BM_LinearLookup);

} // namespace

BENCHMARK_MAIN();
