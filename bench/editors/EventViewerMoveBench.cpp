// The event viewer's moves as ratios measured in the same run: a drop moving 500 selected
// events, and a Repeat x100 of 50 selected events (5000 copies), each through the viewer
// (candidates, copies, commands, the undo entry) against the same change made by one write
// accessor walk without commands.
#include "bench/editors/BenchEvents.h"
#include "editors/eventframework/MEventSelection.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace lumetra;
using bench::registerOnce;
using Clock = std::chrono::steady_clock;

// The copies of a repeat are pasted only where the operations take them.
class TakesEvents : public MEventOperations {
public:
    // A null object fails the cast as well, so it is refused like any object that is no MEvent.
    bool accepts(CmObject* object) override { return dynamic_cast<MEvent*>(object) != nullptr; }
};

class BenchRoot : public MRoot {
public:
    using MRoot::MRoot;
    MEventOperations* getOperations() const override
    {
        // One instance serves every BenchRoot and lives until the process ends, so callers get a
        // pointer they must not delete.
        static TakesEvents operations;
        return &operations;
    }
};

// Events half a second apart at 100 px a second, all selected.
struct Project {
    // The order matters: the scale's end is read from the root's length, and selectAll needs the
    // events, the scale and the selection object in place.
    explicit Project(int32_t events)
    {
        node = new MListNode("root");
        root = new BenchRoot(nullptr, "root");
        root->setNode(node);
        // The node is still used after this release, so from setNode on it is the root's hold that
        // keeps it alive.
        node->release();
        node->setRoot(root);
        // Leaves room for the repeats. With 50 events the length is 2760 s, while the hundredth
        // copy of the last event starts at 24.5 + 100 * 24.9 = 2514.5 s.
        root->setLength(events * 0.5 * 110 + 10.0);
        for (int32_t i = 0; i < events; ++i)
            node->addEvent(new bench::BenchEvent(i * 0.5, 0.4));
        context = new MEditContext(root, node);
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, root->getLength()));
        // Seconds per pixel: the 100 px drop of the move benchmark is therefore 1 s, the amount
        // walkMove is given.
        scale->setResolution(0.01);
        view = new MEventViewer(URect(0, 0, 1600, 512), context, nullptr);
        view->setTimeScale(scale);
        view->setOptions(MEventViewer::kNoLanes);
        view->setSelection(new MEventSelection(view, view));
        view->selectAll(true);
        original = events;
    }
    ~Project()
    {
        // The selection was built on the view, so it is taken off while the view still exists;
        // likewise the node's pointer to the root is cleared before the root is released.
        view->setSelection(nullptr);
        view->release();
        scale->release();
        context->release();
        node->setRoot(nullptr);
        root->release();
    }
    // The raw pointers are released in the destructor, so a copied Project would release them
    // twice.
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Every event's start moved by the amount in one walk.
    void walkMove(double delta)
    {
        MAccessor* accessor = node->createAccessor(MAccessor::kWrite);
        // The events are gathered first because the second loop removes and inserts; doing that
        // during the walk could skip an event or meet a moved one again.
        std::vector<MEvent*> events;
        while (MEvent* event = accessor->next())
            events.push_back(event);
        for (MEvent* event : events) {
            // Taken out before its start changes and inserted afterwards, so the list never holds
            // an event whose position is changing.
            accessor->remove(event);
            event->setStart(event->getStart() + delta);
            accessor->insert(event);
        }
        accessor->release();
    }
    // `count` copies of every event laid block after block, in one walk.
    void walkRepeat(int32_t count, double block)
    {
        MAccessor* accessor = node->createAccessor(MAccessor::kWrite);
        std::vector<MEvent*> events;
        while (MEvent* event = accessor->next())
            events.push_back(event);
        // Counts from 1 because the originals stand as block 0. With a block of 24.9 s, the second
        // copy of the event at 0.5 s starts at 0.5 + 2 * 24.9 = 50.3 s.
        for (int32_t i = 1; i <= count; ++i)
            for (MEvent* event : events) {
                MEvent* copy = event->copy(0);
                copy->setStart(event->getStart() + i * block);
                accessor->insert(copy);
            }
        accessor->release();
    }
    // Back to the events it started with (not timed).
    void dropCopies()
    {
        // Takes events off the end until the first count is left, which relies on the copies lying
        // behind the originals: of 50 events the last starts at 24.5 s, the first copy at 24.9 s.
        while (node->getEventCount() > original) {
            MEvent* last = node->getEvent(node->getEventCount() - 1);
            node->removeEvent(last);
            last->release();
        }
        // A repeat works on the selection, so the originals are selected again before the next
        // one.
        view->selectAll(true);
    }

    MListNode* node;
    BenchRoot* root;
    MEditContext* context;
    PTimeScale* scale;
    MEventViewer* view;
    int32_t original = 0;
};

// Both times are totals in seconds over all iterations: 0.5 s over 100 iterations is reported as 5
// ms. A walk time of zero gives the ratio 0 instead of a division by zero.
void report(benchmark::State& state, double viewerTime, double walkTime)
{
    state.counters["viewer_ms"] = viewerTime / double(state.iterations()) * 1e3;
    state.counters["walk_ms"] = walkTime / double(state.iterations()) * 1e3;
    state.counters["ratio"] = walkTime > 0.0 ? viewerTime / walkTime : 0.0;
}

void BM_Move500EventsAgainstAccessorWalk(benchmark::State& state)
{
    registerOnce();
    Project project(500);
    // The same object is read throughout, so the check below needs both moves to shift the events
    // themselves and not replace them.
    MEvent* probe = project.node->getEvent(0);
    double viewerTime = 0.0, walkTime = 0.0;
    bool right = true;
    for (auto _ : state) {
        // A drop 100 px (1 s) right, then back.
        auto* action = new GAction("Edit", "Move");
        action->addAttribute("Origin", new UPoint(right ? 100 : 200, 5), true);
        action->addAttribute("Destination", new UPoint(right ? 200 : 100, 5), true);
        const double before = probe->getStart();
        const auto begin = Clock::now();
        const int32_t answer = project.view->moveOrCopyEvents(action, false);
        const auto middle = Clock::now();
        // The walk goes the same way as the drop, so one iteration shifts the events by 2 s and
        // the next brings them back: the probe goes 0, 1, 2, then 1, 0, and never falls below 0.
        project.walkMove(right ? 1.0 : -1.0);
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        action->release();
        // An exact comparison works here because the probe starts at 0 and moves by whole seconds.
        if (answer != 1 || probe->getStart() != before + (right ? 2.0 : -2.0))
            state.SkipWithError("the drop moved nothing");
        right = !right;
        viewerTime += std::chrono::duration<double>(middle - begin).count();
        walkTime += std::chrono::duration<double>(end - middle).count();
    }
    report(state, viewerTime, walkTime);
}
BENCHMARK(BM_Move500EventsAgainstAccessorWalk)->Unit(benchmark::kMillisecond);

void BM_Repeat100Of50EventsAgainstAccessorWalk(benchmark::State& state)
{
    registerOnce();
    Project project(50);
    // From the first event's start to the last one's end, 24.9 s, so that each block begins where
    // the one before it ends.
    const double block = 49 * 0.5 + 0.4;
    double viewerTime = 0.0, walkTime = 0.0;
    for (auto _ : state) {
        auto* action = new GAction("Edit", "Repeat");
        const auto begin = Clock::now();
        const int32_t answer = project.view->repeatSelection(action, 100);
        const auto middle = Clock::now();
        state.PauseTiming();
        const int32_t made = project.node->getEventCount();
        project.dropCopies();
        state.ResumeTiming();
        // Read anew instead of reusing `middle`, which would charge the walk for dropping the
        // viewer's copies.
        const auto walkBegin = Clock::now();
        project.walkRepeat(100, block);
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        state.PauseTiming();
        const int32_t walked = project.node->getEventCount();
        project.dropCopies();
        action->release();
        state.ResumeTiming();
        // 50 originals and 100 copies of each make 5050. The walk reaches the same number only
        // because the viewer's copies were dropped first; otherwise it would count 10050.
        if (answer != 1 || made != 50 * 101 || walked != made)
            state.SkipWithError("the repeat made other copies than the walk");
        viewerTime += std::chrono::duration<double>(middle - begin).count();
        walkTime += std::chrono::duration<double>(end - walkBegin).count();
    }
    report(state, viewerTime, walkTime);
}
BENCHMARK(BM_Repeat100Of50EventsAgainstAccessorWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
