// CmBTreeDictionary keyed by CmString against std::multimap keyed by std::string: 100k
// inserts, and 100k finds in a dictionary of 100k keys. The registry and the messenger
// keep their receivers and classes this way.

#include "foundation/containers/CmBTree.h"
#include "foundation/text/CmString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using lumetra::CmBTreeDictionary;
using lumetra::CmContainer;
using lumetra::CmString;

constexpr int kKeys = 100000;

// Distinct texts of the length of class and message names, in random order.
const std::vector<std::string>& keyTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        out.reserve(kKeys);
        char buffer[32];
        for (int i = 0; i < kKeys; ++i) {
            // Zero padding makes each text 14 characters long, from Receiver000000 to
            // Receiver099999. They all share their first nine characters, so a comparison of two
            // different keys is decided only in the last five.
            std::snprintf(buffer, sizeof buffer, "Receiver%06d", i);
            out.emplace_back(buffer);
        }
        // The fixed seed gives both containers the same insertion order, in which the keys do not
        // arrive sorted.
        std::shuffle(out.begin(), out.end(), std::mt19937(7));
        return out;
    }();
    return texts;
}

void BM_BTreeDictionaryInsert(benchmark::State& state)
{
    const auto& texts = keyTexts();
    for (auto _ : state) {
        // Held by pointer so that the teardown of 100000 entries can run while the timer is
        // paused; a plain local would be destroyed inside the timed part.
        auto dictionary = std::make_unique<CmBTreeDictionary>();
        // Nothing here deletes the keys handed to put, so their release rests on this mode.
        dictionary->setOwnershipMode(CmContainer::kModeOwned);
        // The allocation of each key is timed too, as is the string copy that emplace makes in the
        // multimap's loop.
        for (const std::string& text : texts)
            dictionary->put(new CmString(text.c_str()), nullptr);
        benchmark::DoNotOptimize(dictionary->getCount());
        state.PauseTiming();
        dictionary.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_BTreeDictionaryInsert)->Unit(benchmark::kMillisecond);

void BM_MultimapInsert(benchmark::State& state)
{
    const auto& texts = keyTexts();
    for (auto _ : state) {
        auto map = std::make_unique<std::multimap<std::string, void*>>();
        for (const std::string& text : texts)
            map->emplace(text, nullptr);
        benchmark::DoNotOptimize(map->size());
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_MultimapInsert)->Unit(benchmark::kMillisecond);

void BM_BTreeDictionaryFind(benchmark::State& state)
{
    const auto& texts = keyTexts();
    CmBTreeDictionary dictionary;
    dictionary.setOwnershipMode(CmContainer::kModeOwned);
    std::vector<std::unique_ptr<CmString>> probes;
    for (const std::string& text : texts) {
        dictionary.put(new CmString(text.c_str()), nullptr);
        // A probe equals its key in text but is another object, so a find cannot succeed by
        // comparing pointers.
        probes.push_back(std::make_unique<CmString>(text.c_str()));
    }
    std::shuffle(probes.begin(), probes.end(), std::mt19937(11));
    for (auto _ : state) {
        // Every probe has a key, so this ends at 100000 and only successful finds are measured.
        int32_t found = 0;
        for (const auto& probe : probes)
            found += dictionary.findAssociation(probe.get()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_BTreeDictionaryFind)->Unit(benchmark::kMillisecond);

void BM_MultimapFind(benchmark::State& state)
{
    // A copy, because the shared texts are const and the shuffle below reorders them after the map
    // is filled.
    auto probes = keyTexts();
    std::multimap<std::string, void*> map;
    for (const std::string& text : probes)
        map.emplace(text, nullptr);
    // Same seed and same count as for the dictionary's probes, so both benchmarks look up the same
    // texts in the same order.
    std::shuffle(probes.begin(), probes.end(), std::mt19937(11));
    for (auto _ : state) {
        int32_t found = 0;
        for (const std::string& probe : probes)
            found += map.find(probe) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_MultimapFind)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
