// The event viewer's edits of 500 selected events as ratios measured in the same run: a
// nudge by the grid step and a sizing of every end through the viewer (candidates, limits,
// one command per event, the undo entry) against the same change made by one write
// accessor walk without commands.
#include "bench/editors/BenchEvents.h"
#include "editors/eventframework/MEventSelection.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace lumetra;
using bench::registerOnce;
using Clock = std::chrono::steady_clock;

// 500 events at 100 px a second, all selected.
struct Project : bench::BenchProject {
    // 500 events of 0.4 s, 0.5 s apart. The view's 1600 pixels cover 16 s of those 250, so the
    // selection reaches far beyond what fits in the view.
    Project() : BenchProject(500, 0.5)
    {
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 500 * 0.5 + 10.0));
        scale->setResolution(0.01);
        view = new MEventViewer(URect(0, 0, 1600, 512), context, nullptr);
        view->setTimeScale(scale);
        view->setOptions(MEventViewer::kOffersNudge);
        view->setSelection(new MEventSelection(view, view));
        view->selectAll(true);
    }
    ~Project()
    {
        // Taken down from the view outward: selection, view, scale, and then the base's context
        // and root.
        view->setSelection(nullptr);
        view->release();
        scale->release();
    }
    // Every event's start (move) or length (size) changed by the amount in one walk.
    void walk(double delta, bool size)
    {
        // One delta for the whole walk keeps the events in their order, although starts change
        // while the accessor stands among them.
        MAccessor* accessor = node->createAccessor(MAccessor::kWrite);
        while (MEvent* event = accessor->next()) {
            if (size)
                event->setLength(event->getLength() + delta);
            else
                event->setStart(event->getStart() + delta);
        }
        accessor->release();
    }
    PTimeScale* scale;
    MEventViewer* view;
};

void report(benchmark::State& state, double viewerTime, double walkTime)
{
    state.counters["viewer_ms"] = viewerTime / double(state.iterations()) * 1e3;
    state.counters["walk_ms"] = walkTime / double(state.iterations()) * 1e3;
    state.counters["ratio"] = walkTime > 0.0 ? viewerTime / walkTime : 0.0;
}

void BM_Nudge500EventsAgainstAccessorWalk(benchmark::State& state)
{
    registerOnce();
    Project project;
    TTime grid(gSecondsDomain, 0.0);
    // The call fills in the grid step. Without a positive step neither side would move anything,
    // so the run ends before the loop.
    if (!project.view->getGridStep(grid) || grid.getValue() <= 0.0) {
        state.SkipWithError("the scale draws no grid");
        return;
    }
    MAccessor* first = project.node->createAccessor(MAccessor::kRead);
    // The event belongs to the node's list, so the pointer stays good after the accessor is
    // released.
    MEvent* probe = first->next();
    first->release();
    const double before = probe->getStart();
    double viewerTime = 0.0, walkTime = 0.0;
    // The first event starts at 0 and has no room to the left, so right comes first. The turns
    // then alternate, and the events are back in place after two iterations.
    bool right = true;
    for (auto _ : state) {
        auto* action = new GAction("Nudge", right ? "Right" : "Left");
        const auto begin = Clock::now();
        const int32_t answer = project.view->nudgeEvents(action, false);
        const auto middle = Clock::now();
        // The walk adds the same step to events the viewer has already moved, so an iteration
        // shifts them by two steps.
        project.walk(right ? grid.getValue() : -grid.getValue(), false);
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        action->release();
        if (answer != 1)
            state.SkipWithError("the nudge was refused");
        // From a start of 0 with a step of g, viewer and walk give 0 + g + g, which is exact in
        // floating point, so a plain comparison works. A left turn brings the probe back and is
        // not checked.
        if (right && probe->getStart() != before + 2 * grid.getValue())
            state.SkipWithError("the nudge moved nothing");
        right = !right;
        viewerTime += std::chrono::duration<double>(middle - begin).count();
        walkTime += std::chrono::duration<double>(end - middle).count();
    }
    report(state, viewerTime, walkTime);
}
BENCHMARK(BM_Nudge500EventsAgainstAccessorWalk)->Unit(benchmark::kMillisecond);

void BM_Size500EventsAgainstAccessorWalk(benchmark::State& state)
{
    registerOnce();
    Project project;
    MAccessor* first = project.node->createAccessor(MAccessor::kRead);
    MEvent* object = first->next();
    first->release();
    double viewerTime = 0.0, walkTime = 0.0;
    // Shorter first, then longer, so the lengths swing between about 0.4 and 0.38 s.
    bool longer = false;
    for (auto _ : state) {
        // Ends a pixel (0.01 s) shorter, then longer again.
        auto* action = new GAction("Edit", "Size");
        action->setAttribute("OldSize", new URect(0, 0, 40, 4), true);
        // The old width of 40 pixels is the event's 0.4 s; 39 or 41 asks for one pixel, 0.01 s,
        // less or more. The height stays 4, so the key is not touched.
        action->setAttribute("NewSize", new URect(0, 0, longer ? 41 : 39, 4), true);
        action->setAttribute("Object", object, true);
        action->addIntAttribute("SizeSelection", 1);
        // With snapping on, a change this small could be pulled to the grid.
        action->addIntAttribute("No Snapping", 1);
        const auto begin = Clock::now();
        const int32_t answer = project.view->sizeEvents(action, false);
        const auto middle = Clock::now();
        project.walk(longer ? 0.01 : -0.01, true);
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        action->release();
        if (answer != 1)
            state.SkipWithError("the sizing changed nothing");
        // Viewer and walk take 0.01 s each, leaving 0.38. The limit is 0.381, so one change alone
        // (0.39) fails, while rounding errors still pass.
        if (!longer && !(object->getLength() < 0.5 * 0.8 - 0.019))
            state.SkipWithError("the sizing changed nothing");
        longer = !longer;
        viewerTime += std::chrono::duration<double>(middle - begin).count();
        walkTime += std::chrono::duration<double>(end - middle).count();
    }
    report(state, viewerTime, walkTime);
}
BENCHMARK(BM_Size500EventsAgainstAccessorWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
