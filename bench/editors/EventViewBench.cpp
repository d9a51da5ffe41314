// The event view's frame-time paths, each reported as its share of a 16.7 ms frame
// ("frame_share"): a 1600-pixel redraw over 100,000 events through the event image onto a
// device that draws nothing (so only the walk, the layout and the image's decisions count),
// a hit test in the middle of the same list, and an Events-mode snap over 16 child views of
// 10,000 events each.
#include "bench/NullDrawDevice.h"
#include "bench/editors/BenchEvents.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace lumetra;

constexpr double kFrame = 0.0167;

using bench::BenchEvent;
using bench::registerOnce;

using NullDevice = bench::NullDrawDevice;

// Events in one 20-pixel lane.
class LaneView : public MTimeView {
public:
    explicit LaneView(MEditContext* context) : MTimeView(URect(0, 0, 1600, 40), context, nullptr) {}
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay*) override
    {
        int32_t x1 = 0, x2 = 0;
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->eventStartToGlobal(event)), x1);
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->eventEndToGlobal(event)), x2);
        rect = URect(x1, 10, x2, 30);
        return true;
    }
};

using Project = bench::BenchProject;

PTimeScale* makeScale(double resolution, double start)
{
    auto* scale = new PTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 100000.0));
    scale->setResolution(resolution);
    scale->setStart(TTime(gSecondsDomain, start));
    return scale;
}

void frameShare(benchmark::State& state)
{
    state.counters["frame_share"] =
        benchmark::Counter(kFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The 1600 columns show about 160 events half way through the list.
// One lane over 100,000 events 0.1 s apart, showing 16 s from 5000 s.
struct LongLane {
    LongLane() : project(100000, 0.1), scale(makeScale(0.01, 5000.0)), view(new LaneView(project.context))
    {
        view->setTimeScale(scale);
    }
    ~LongLane()
    {
        view->release();
        scale->release();
    }
    Project project;
    PTimeScale* scale;
    LaneView* view;
};

void BM_RedrawOver100kEvents(benchmark::State& state)
{
    registerOnce();
    LongLane lane;
    lane.view->setEventImage(new MEventImage(lane.view));
    NullDevice device;
    for (auto _ : state)
        lane.view->drawEvents(device, URect(0, 0, 1600, 40));
    frameShare(state);
}
BENCHMARK(BM_RedrawOver100kEvents)->Unit(benchmark::kMillisecond);

void BM_FindEventAt(benchmark::State& state)
{
    registerOnce();
    LongLane lane;
    for (auto _ : state) {
        MEvent* event = nullptr;
        MEditContext* context = nullptr;
        benchmark::DoNotOptimize(lane.view->findEventAt(UPoint(805, 20), event, context));
    }
    frameShare(state);
}
BENCHMARK(BM_FindEventAt)->Unit(benchmark::kMillisecond);

// Events mode over 16 child views, each with 10,000 events; the snap lands half way.
void BM_EventsSnapOver16ChildViews(benchmark::State& state)
{
    registerOnce();
    auto* editor = new PTimeEditController();
    auto* unit = new GEditUnitController();
    editor->addUnit(unit);
    editor->getSnapValue()->setValue(1);
    PTimeScale* scale = editor->getTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 100000.0));
    scale->setResolution(0.01);
    std::vector<std::unique_ptr<Project>> projects;
    auto* list = new LaneView(nullptr);
    list->setTimeScale(scale);
    unit->addSubController(list);
    for (int32_t i = 0; i < 16; ++i) {
        projects.push_back(std::make_unique<Project>(10000, 0.1 + 0.001 * i));
        auto* row = new LaneView(projects.back()->context);
        row->setTimeScale(scale);
        list->addChild(row);
    }
    auto* snapper = new PSnapper(unit, true);
    editor->setSnapper(snapper);
    snapper->release();
    snapper->setMode(PSnapper::kEvents);
    for (auto _ : state) {
        TTime t(gSecondsDomain, 500.03);
        benchmark::DoNotOptimize(snapper->snapTime(t, nullptr, 0));
    }
    frameShare(state);
    unit->removeSubController(list);
    list->release();
    unit->release();
    editor->release();
}
BENCHMARK(BM_EventsSnapOver16ChildViews)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
