// Sorting 10,000 pool rows by the "Info" column (length, then title) through the pool
// informer, against std::stable_sort of the same lengths and titles in plain records with
// the same comparison. Each pass reverses the direction, so that both sort real work.
#include "foundation/text/CmStr.h"
#include "framework/trees/GTree.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "project/pool/PPoolInformer.h"
#include "project/pool/ProjectPoolRegistration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kRows = 10000;

class LengthItem : public PMediaDescriptor {
public:
    explicit LengthItem(int64_t frames) : frames_(frames) {}
    int64_t getLength() const override { return frames_; }

private:
    int64_t frames_;
};

// Lengths repeat every 97 rows, so that the title decides between many.
int64_t lengthOf(int32_t i) { return int64_t((i * 7919) % 97) * 1000; }
std::string titleOf(int32_t i)
{
    char text[32];
    std::snprintf(text, sizeof text, "Take %05d", (i * 6007) % kRows);
    return text;
}

void BM_PoolInformerSort(benchmark::State& state)
{
    registerProjectPool();
    auto* pool = new PPool(nullptr);
    auto* informer = new PPoolInformer(pool);
    GTreeEntry* folder = pool->getAudioFolder();
    for (int32_t i = 0; i < kRows; ++i) {
        auto* item = new LengthItem(lengthOf(i));
        item->setName(titleOf(i).c_str());
        pool->addMedia(item, folder);
        item->release();
    }
    folder->setFlags(GTreeEntry::kSorted);
    int16_t key = PPoolInformer::kInfo + 1;
    for (auto _ : state) {
        folder->setSortKey(key);
        folder->sortChildren(pool->getTree());
        key = int16_t(-key);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    informer->release();
    pool->release();
}
BENCHMARK(BM_PoolInformerSort)->Unit(benchmark::kMillisecond);

struct Row {
    int64_t length;
    std::string title;
};

void BM_PlainRecordSort(benchmark::State& state)
{
    std::vector<Row> storage;
    for (int32_t i = 0; i < kRows; ++i)
        storage.push_back({lengthOf(i), titleOf(i)});
    std::vector<const Row*> rows;
    for (const Row& row : storage)
        rows.push_back(&row);
    bool descending = false;
    for (auto _ : state) {
        std::stable_sort(rows.begin(), rows.end(), [descending](const Row* a, const Row* b) {
            int32_t order = a->length < b->length ? -1 : (b->length < a->length ? 1 : 0);
            if (order == 0)
                order = compareIgnoreCase(a->title.c_str(), b->title.c_str());
            return descending ? order > 0 : order < 0;
        });
        descending = !descending;
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainRecordSort)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
