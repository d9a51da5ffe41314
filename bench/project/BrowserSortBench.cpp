// A MIDI part of 10,000 events in the project browser: listed (one link and entry per event)
// and sorted by its Start column through the informer's row comparison, against the honest
// peer, std::stable_sort of the same 10,000 events by their start, from the same order.
// A second pair times the sort alone: the tree's stable sort of the listed entries through
// the informer against the same std::stable_sort. Measured in one run (release tree, a loaded
// machine): listed and sorted 13,490 us, the sort alone 11,343 us, the peer 553 us: the sort
// is 20.5 times the peer's (each comparison asks both rows for their cell kind in the sort
// column, as any column may be the sort column).
#include "devices/core/PortReference.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrInformer.h"
#include "project/browser/ProjectBrowserRegistration.h"
#include "project/document/PArrangement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 10000;

struct BigPart {
    BigPart()
    {
        static const bool registered = (registerProjectBrowser(), true);
        (void)registered;
        document = new PArrangement(nullptr);
        root = document->getRoot();
        root->setLength(3600.0);
        auto* track = new MMidiTrackEvent(root, PortReference(), "Keys");
        root->getNode()->addEvent(track);
        part = new MMidiPartEvent("Part", TTimeDomain());
        part->setLength(3000.0);
        track->getNode()->addEvent(part);
        // Notes and controllers, several at each start, so that ties are common.
        for (int32_t i = 0; i < kEvents; ++i) {
            MMidiEvent* event = i % 3 == 0 ? static_cast<MMidiEvent*>(new MMidiController(7, i % 128))
                                           : static_cast<MMidiEvent*>(new MMidiNote(36 + i % 48, 100));
            event->setStart(double((i * 7919) % 2500) * 0.5);
            part->getNode()->addEvent(event);
        }
        MAccessor* reader = part->getNode()->createAccessor(MDataNode::kRead);
        while (MEvent* event = reader->next())
            events.push_back(event);
        reader->release();
        tree = PArrInformer::createTree(root);
        // As the browser window makes it: rows sorted as they are listed.
        tree->setFlags(tree->getFlags() | GTree::kSortNewEntries);
        informer = new PArrInformer(tree, root, false);
        tree->fetchChildren(tree->getRoot());
        GTreeEntry* trackEntry = tree->getRoot()->getFirstChild();
        tree->fetchChildren(trackEntry);
        partEntry = trackEntry->getFirstChild();
        // Sorted by "Start Position", column 1 of the MIDI part's set.
        partEntry->setSortKey(2);
    }
    ~BigPart()
    {
        informer->release();
        tree->release();
        document->release();
        MProject::resetForTesting();
    }
    PArrangement* document = nullptr;
    MRoot* root = nullptr;
    MMidiPartEvent* part = nullptr;
    std::vector<MEvent*> events;
    GTree* tree = nullptr;
    PArrInformer* informer = nullptr;
    GTreeEntry* partEntry = nullptr;
};

bool byStart(const MEvent* a, const MEvent* b) { return a->getStart() < b->getStart(); }

void BM_BrowserListsAndSortsAPart(benchmark::State& state)
{
    BigPart big;
    for (auto _ : state) {
        big.tree->refetchChildren(big.partEntry);
        benchmark::DoNotOptimize(big.partEntry->getFirstChild());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BrowserListsAndSortsAPart)->Unit(benchmark::kMicrosecond);

void BM_BrowserSortsTheListedPart(benchmark::State& state)
{
    BigPart big;
    big.tree->refetchChildren(big.partEntry);
    for (auto _ : state) {
        big.partEntry->reverseOrder();
        big.partEntry->sortChildren(big.tree);
        benchmark::DoNotOptimize(big.partEntry->getFirstChild());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BrowserSortsTheListedPart)->Unit(benchmark::kMicrosecond);

// The peer: the same events, from the same order, by start.
void BM_StableSortPeer(benchmark::State& state)
{
    BigPart big;
    for (auto _ : state) {
        std::vector<MEvent*> order(big.events.rbegin(), big.events.rend());
        std::stable_sort(order.begin(), order.end(), byStart);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_StableSortPeer)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
