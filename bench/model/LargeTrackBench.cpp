// Edits on one long track: 1,000 / 10,000 / 100,000 events.
// - Filling a list node by inserts at random positions, against the same positions put
//   into a std::multiset (a balanced tree: the n log n peer).
// - Insert Time in the middle of the track (half the events move), collected, committed
//   and undone through the root's action processor.
// - A macro of 1,000 inserts at random positions into the track, committed and undone.
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MListNode.h"
#include "model/MRangeOperationVisitor.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/ModelRegistration.h"
#include "model/tests/TestEvents.h"

#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

namespace {

using namespace lumetra;

std::vector<double> randomStarts(int64_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> spread(0.0, double(count));
    std::vector<double> starts(static_cast<size_t>(count));
    for (double& start : starts)
        start = spread(random);
    return starts;
}

void registerOnce()
{
    static const bool registered = (registerModel(), test::registerTestEvents(), true);
    (void)registered;
}

void BM_InsertAtRandomPositions(benchmark::State& state)
{
    registerOnce();
    const std::vector<double> starts = randomStarts(state.range(0), 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto* node = new MListNode("bench");
        std::vector<MEvent*> events;
        events.reserve(starts.size());
        for (double start : starts)
            events.push_back(new test::TestEvent(start, 0.5));
        state.ResumeTiming();
        for (MEvent* event : events)
            node->addEvent(event);
        state.PauseTiming();
        node->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The peer: the same positions into a balanced tree.
void BM_MultisetInsertAtRandomPositions(benchmark::State& state)
{
    const std::vector<double> starts = randomStarts(state.range(0), 1);
    for (auto _ : state) {
        std::multiset<double> set;
        for (double start : starts)
            set.insert(start);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct Track {
    explicit Track(int64_t count)
    {
        registerOnce();
        root = new MRoot(nullptr, "bench");
        root->setFlag(MRoot::kUnattached, false);
        node = new MListNode("track");
        auto* track = new MTrack(root, PortReference());
        auto* event = new MTrackEvent(node, track);
        for (double start : randomStarts(count, 2))
            node->addEvent(new test::TestEvent(start, 0.5));
        track->release();
        root->getTrackList()->addEvent(event);
        context = new MContext(root, node);
    }
    ~Track()
    {
        root->getActionProcessor()->clear();
        context->release();
        node->release();
        root->release();
    }
    MRoot* root;
    MListNode* node;
    MContext* context;
};

// Undoes the edit (timed, as a user's undo is) and lets the history and the updater settle
// outside the timing, so every round starts from the same track.
void undoAndSettle(benchmark::State& state, Track& track)
{
    track.root->getActionProcessor()->undo();
    state.PauseTiming();
    track.root->getActionProcessor()->clear();
    track.root->getUpdater()->processUpdates(track.root, 1);
    state.ResumeTiming();
}

void BM_InsertTimeOverOneTrack(benchmark::State& state)
{
    Track track(state.range(0));
    const double middle = double(state.range(0)) / 2.0;
    for (auto _ : state) {
        if (!performRangeOperation(track.root, MRangeOperationVisitor::Kind::InsertTime, middle, 0.25, false, "Insert"))
            state.SkipWithError("nothing was inserted");
        undoAndSettle(state, track);
    }
    if (track.node->getEventCount() != state.range(0))
        state.SkipWithError("the undo did not bring the track back");
}

void BM_MacroOf1000RandomInserts(benchmark::State& state)
{
    Track track(state.range(0));
    std::vector<double> starts = randomStarts(1000, 3);
    for (double& start : starts)
        start *= double(state.range(0)) / 1000.0;
    for (auto _ : state) {
        MEditTransaction transaction(track.root);
        for (double start : starts)
            transaction.insertEvent(new test::TestEvent(start, 0.5), *track.context, false);
        transaction.commit("Insert");
        undoAndSettle(state, track);
    }
    if (track.node->getEventCount() != state.range(0))
        state.SkipWithError("the undo did not take the inserts back");
}

BENCHMARK(BM_InsertAtRandomPositions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultisetInsertAtRandomPositions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertTimeOverOneTrack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MacroOf1000RandomInserts)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
