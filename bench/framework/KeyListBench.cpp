// The key list's drawing walk: 1,000 rows drawn through the definition's row iterator
// against the same rows looked up by index in the linked list. The list nodes each way
// visits are counted (counter "nodes"), then the passes are timed; the ratio of the two
// runs is the figure. And one keystroke of the command search over 2,000 commands in 20
// categories, each with a key: the prefix match of every display name and the key lookup
// of every hit.
#include "foundation/containers/CmLinkedList.h"
#include "framework/FrameworkRegistration.h"
#include "framework/GCommandManager.h"
#include "framework/UKeyListDialogs.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumetra;

void registerOnce()
{
    static const bool done = (registerFramework(), true);
    (void)done;
}

void fill(CmLinkedList& records, int32_t count)
{
    records.setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = "Command " + std::to_string(i);
        records.add(new GKeyCommand("Category", name.c_str(), UKeyCode(int8_t('a' + i % 26), 0, UKeyCode::kCommand)));
    }
}

// drawCell without a port finds the row's record and draws nothing: the walk alone, with
// the iterator of a drawing pass or with a lookup by index per row.
void walkRows(benchmark::State& state, bool throughIterator)
{
    registerOnce();
    CmLinkedList records;
    fill(records, int32_t(state.range(0)));
    UKeyListDef def(&records);
    for (auto _ : state) {
        def.resetAccesses();
        if (throughIterator)
            def.beginRows();
        for (int32_t row = 0; row < records.getCount(); ++row) {
            benchmark::DoNotOptimize(def.drawCell(nullptr, URect(0, 0, 100, 14), 2, row));
            if (throughIterator)
                def.nextRow();
        }
        def.endRows();
    }
    state.counters["nodes"] = double(def.countAccesses());
    state.SetItemsProcessed(state.iterations() * records.getCount());
}

void BM_KeyListRowsThroughTheIterator(benchmark::State& state) { walkRows(state, true); }
BENCHMARK(BM_KeyListRowsThroughTheIterator)->Arg(1000);

void BM_KeyListRowsByIndex(benchmark::State& state) { walkRows(state, false); }
BENCHMARK(BM_KeyListRowsByIndex)->Arg(1000);

void BM_SearchKeystrokeOver2000Commands(benchmark::State& state)
{
    registerOnce();
    GCommandManager::reset();
    GCommandManager& manager = GCommandManager::instance();
    for (int32_t c = 0; c < 20; ++c)
        for (int32_t i = 0; i < 100; ++i) {
            const std::string category = "Category " + std::to_string(c);
            const std::string name = (i % 2 ? "Select " : "Move ") + std::to_string(c * 100 + i);
            manager.findOrCreateCommand(category.c_str(), name.c_str(),
                                        UKeyCode(0, uint8_t(UKeyCode::kF1 + (c % 12)), uint8_t(i % 16)));
        }
    int64_t hits = 0;
    for (auto _ : state) {
        CmLinkedList results;
        results.setOwnershipMode(CmContainer::kModeOwned);
        UCommandSearchDialog::collect(manager, "sel", results);
        hits = results.getCount();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    GCommandManager::reset();
}
BENCHMARK(BM_SearchKeystrokeOver2000Commands)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
