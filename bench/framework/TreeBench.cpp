// Sorting and expanding 10,000 entries against std::stable_sort of the same keys in a plain
// vector. The target is under 50 ms for each tree operation; the ratio to the plain sort
// shows what the tree's walk and informer calls cost on top.
#include "framework/GModel.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/trees/TreesRegistration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kEntries = 10000;

// Titles with many repeats, in a scrambled order.
std::vector<std::string> makeTitles()
{
    std::vector<std::string> titles;
    uint32_t x = 12345;
    for (int i = 0; i < kEntries; ++i) {
        x = x * 1103515245u + 12345u;
        titles.push_back("Entry " + std::to_string((x >> 8) % 2000));
    }
    return titles;
}

struct Model {
    Model()
    {
        registerTrees();
        for (const std::string& t : makeTitles())
            objects.push_back(new GModel(t.c_str()));
    }
    ~Model()
    {
        for (GModel* m : objects)
            m->release();
    }
    std::vector<GModel*> objects;
};

Model& model()
{
    static Model m;
    return m;
}

// An informer whose one folder object has all the objects as children.
class BenchInformer : public GTreeInformer {
public:
    BenchInformer(GTree* tree, CmObject* folder) : GTreeInformer(tree), folder(folder) {}
    bool hasChildren(CmObject* object) override { return object == folder; }
    bool getChildren(CmObject* object, CmContainer& list, int32_t& flags) override
    {
        if (object != folder)
            return false;
        for (GModel* m : model().objects)
            list.add(m);
        flags = 0;
        return true;
    }
    CmObject* folder;
};

void BM_PlainStableSort(benchmark::State& state)
{
    const std::vector<std::string> titles = makeTitles();
    for (auto _ : state) {
        std::vector<std::string> keys = titles;
        std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_PlainStableSort)->Unit(benchmark::kMillisecond);

// Expanding a folder of 10,000 children: fetching them and placing each in sorted order
// as it comes (the tree sorts new entries).
void BM_TreeExpandSorted(benchmark::State& state)
{
    model();
    GModel folder("folder");
    for (auto _ : state) {
        auto* tree = new GTree("root", nullptr, GTree::kSortNewEntries);
        auto* informer = new BenchInformer(tree, &folder);
        GTreeEntry* entry = tree->insertEntry(tree->getRoot(), &folder, nullptr);
        tree->setExpanded(entry, true);
        benchmark::DoNotOptimize(entry->getLastChild());
        state.PauseTiming();
        informer->release();
        tree->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeExpandSorted)->Unit(benchmark::kMillisecond);

// Re-sorting 10,000 children that were fetched in the informer's order.
void BM_TreeSortChildren(benchmark::State& state)
{
    model();
    GModel folder("folder");
    for (auto _ : state) {
        state.PauseTiming();
        auto* tree = new GTree("root");
        auto* informer = new BenchInformer(tree, &folder);
        GTreeEntry* entry = tree->insertEntry(tree->getRoot(), &folder, nullptr);
        tree->setExpanded(entry, true);
        entry->setFlags(GTreeEntry::kSorted);
        entry->setSortKey(1);
        state.ResumeTiming();
        entry->sortChildren(tree);
        benchmark::DoNotOptimize(entry->getFirstChild());
        state.PauseTiming();
        informer->release();
        tree->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeSortChildren)->Unit(benchmark::kMillisecond);

// Expanding the same folder unsorted: fetching alone.
void BM_TreeExpandUnsorted(benchmark::State& state)
{
    model();
    GModel folder("folder");
    for (auto _ : state) {
        auto* tree = new GTree("root");
        auto* informer = new BenchInformer(tree, &folder);
        GTreeEntry* entry = tree->insertEntry(tree->getRoot(), &folder, nullptr);
        tree->setExpanded(entry, true);
        benchmark::DoNotOptimize(entry->getLastChild());
        state.PauseTiming();
        informer->release();
        tree->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeExpandUnsorted)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
