// Collecting the objects of a range over 100,000 events: the range asks its view for what
// lies in its rectangle and keeps the answer in its object list (grown 200 at a time).
// Its peer walks the same sorted event pixels over the same span and keeps the same
// pointers in a fresh std::vector, without the range's rectangle or its list.
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "editors/timeview/TimeViewRegistration.h"
#include "foundation/containers/CmArray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 100000;
constexpr int32_t kWidth = 200000;

void registerOnce()
{
    static const bool done = (registerTimeView(), true);
    (void)done;
}

struct Events {
    Events()
    {
        objects.reserve(kEvents);
        for (int32_t i = 0; i < kEvents; ++i) {
            objects.push_back(std::make_unique<CmObject>());
            left.push_back(i * 2); // one event every 2 pixels (0.02 s)
        }
    }
    // The events whose left edge lies in [x1, x2).
    template <class Add>
    void walk(int32_t x1, int32_t x2, Add&& add) const
    {
        auto it = std::lower_bound(left.begin(), left.end(), x1);
        for (size_t i = size_t(it - left.begin()); i < left.size() && left[i] < x2; ++i)
            add(objects[i].get());
    }
    std::vector<std::unique_ptr<CmObject>> objects;
    std::vector<int32_t> left;
};

class EventsView : public PTimeView {
public:
    explicit EventsView(const Events& events) : PTimeView(URect(0, 0, kWidth, 200), "events"), events_(events) {}
    bool collectObjectsInRect(const URect& rect, CmContainer& list) override
    {
        events_.walk(rect.left, rect.right, [&](CmObject* o) { list.add(o); });
        return true;
    }

private:
    const Events& events_;
};

struct Scene {
    Scene() : view(events)
    {
        registerOnce();
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setResolution(0.01);
        view.setTimeScale(scale);
        range = new PRangeSelection(&view, nullptr);
        range->setCollectObjects(true);
        view.setSelection(range);
        range->setRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 2000.0));
    }
    ~Scene()
    {
        view.setSelection(nullptr);
        view.setTimeScale(nullptr);
        scale->release();
    }
    Events events;
    EventsView view;
    PTimeScale* scale = nullptr;
    PRangeSelection* range = nullptr;
};

void BM_RangeCollectsItsObjects(benchmark::State& state)
{
    Scene scene;
    int32_t count = 0;
    for (auto _ : state) {
        scene.range->invalidateObjects();
        count = scene.range->getObjects()->getCount();
        benchmark::DoNotOptimize(count);
    }
    if (count != kEvents)
        state.SkipWithError("the range did not collect every event");
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_RangeCollectsItsObjects)->Unit(benchmark::kMillisecond);

void BM_RangeCollectPeerVector(benchmark::State& state)
{
    Events events;
    size_t count = 0;
    for (auto _ : state) {
        std::vector<CmObject*> list;
        events.walk(0, kWidth, [&](CmObject* o) { list.push_back(o); });
        count = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    if (count != size_t(kEvents))
        state.SkipWithError("the peer did not collect every event");
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_RangeCollectPeerVector)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
