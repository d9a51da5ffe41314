// The media finder's search over a pool of 10,000 clips with 5 named regions each, by the
// name criterion that every region passes (50,000 region results, no clip), against a plain
// depth-first GTreeIterator walk of the same pool that matches the same pattern against the
// same region and clip names and keeps pointers to what passes. The ratio is the finder's
// cost over the bare walk: its result objects, their references and the result list.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "foundation/text/CmRegularExpression.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "model/MEventClassFilter.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/pool/PAudioClipFilter.h"
#include "project/pool/PMediaFinder.h"
#include "project/pool/ProjectPoolRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kClips = 10000;
constexpr int32_t kRegions = 5;

// Clips over files that need not exist: the search reads names and regions only.
PPool* makePool()
{
    registerProjectPool();
    auto* pool = new PPool(nullptr);
    for (int32_t i = 0; i < kClips; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/nonexistent/pool/Take %05d.wav", i);
        auto* path = new FNPath(name, kPathFile);
        auto* clip = new PAudioClip(path);
        path->release();
        MAccessor* writer = clip->createAccessor(MAccessor::kWrite);
        for (int32_t r = 0; r < kRegions; ++r) {
            char region[32];
            std::snprintf(region, sizeof region, "Verse %d", r);
            writer->insert(new MRegionMarker(r * 100.0, 100.0, region));
        }
        writer->release();
        pool->addMedia(clip);
        clip->release();
    }
    return pool;
}

void BM_MediaFinderSearch(benchmark::State& state)
{
    PPool* pool = makePool();
    auto* finder = new PMediaFinder(pool);
    auto* filter = static_cast<PAudioClipFilter*>(finder->getFilter(0));
    filter->getNameValue()->setText("verse");
    filter->getNameValue()->setEnabled(true);
    filter->getSizeValue()->setEnabled(false);
    filter->getBitSizeValue()->setEnabled(false);
    filter->getChannelsValue()->setEnabled(false);
    filter->applyOptions(nullptr, false);
    for (auto _ : state) {
        finder->search(filter);
        benchmark::DoNotOptimize(finder->countResults());
    }
    if (finder->countResults() != kClips * kRegions)
        state.SkipWithError("the search found another number of results");
    state.SetItemsProcessed(state.iterations() * kClips);
    finder->clearResults();
    filter->applyOptions(nullptr, true);
    finder->release();
    pool->release();
}
BENCHMARK(BM_MediaFinderSearch)->Unit(benchmark::kMillisecond);

void BM_PlainTreeWalk(benchmark::State& state)
{
    PPool* pool = makePool();
    CmRegularExpression pattern(PAudioClipFilter::namePattern(CmStr("verse")).text(), false);
    std::vector<CmObject*> found;
    for (auto _ : state) {
        found.clear();
        GTreeIterator walk(pool->getTree(), GTreeIterator::kDataOnly | GTreeIterator::kDescend);
        while (GTreeEntry* entry = walk.next()) {
            auto* clip = dynamic_cast<PAudioClip*>(entry->getDataObject());
            if (!clip)
                continue;
            MEventClassFilter regions("MRegionMarker");
            MAccessor* reader = new MAudioClipAccessor(clip, MAccessor::kRead, &regions);
            reader->first();
            while (MEvent* event = reader->next())
                if (pattern.match(event->getName()))
                    found.push_back(event);
            reader->release();
            if (pattern.match(clip->getName().text()))
                found.push_back(clip);
        }
        benchmark::DoNotOptimize(found.data());
    }
    if (found.size() != size_t(kClips * kRegions))
        state.SkipWithError("the walk found another number of results");
    state.SetItemsProcessed(state.iterations() * kClips);
    pool->release();
}
BENCHMARK(BM_PlainTreeWalk)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
