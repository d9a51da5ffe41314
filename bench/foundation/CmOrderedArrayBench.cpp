// The ordered array that the project's event arrays derive from, against a std::vector
// kept sorted with upper_bound: 100k appends, 100k inserts at random places, and lookups.

#include "foundation/containers/CmArray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// Both containers are filled with the same events, either in ascending time or in a repeatable
// random order, and are timed for filling and for finding. makeEvents owns the events through
// unique_ptr and the containers are handed raw pointers, so the events are declared ahead of the
// container in each benchmark and outlive it. The two lookup benchmarks step through the events
// with the same stride and so search for the same sequence of times.
class Event : public lumetra::CmObject {
public:
    explicit Event(int32_t time = 0) : time(time) {}
    // The cast is unchecked, so an Event may only be compared with another Event. Comparing
    // instead of subtracting cannot overflow: times 3 and 5 give -1.
    int32_t compare(const CmObject* other) const override
    {
        const int32_t t = static_cast<const Event*>(other)->time;
        return time < t ? -1 : time > t ? 1 : 0;
    }
    bool isEqual(const CmObject* other) const override
    {
        return static_cast<const Event*>(other)->time == time;
    }
    int32_t time;
};

constexpr int kEvents = 100000;

std::vector<std::unique_ptr<Event>> makeEvents(bool ascending)
{
    // The fixed seed gives every call the same times, so both containers get identical input.
    std::mt19937 random(42);
    std::vector<std::unique_ptr<Event>> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i)
        events.push_back(std::make_unique<Event>(ascending ? i : int32_t(random() % 1000000)));
    return events;
}

struct ByTime {
    bool operator()(const Event* a, const Event* b) const { return a->time < b->time; }
};

void BM_OrderedArrayAdd(benchmark::State& state)
{
    const auto events = makeEvents(state.range(0) == 0);
    for (auto _ : state) {
        lumetra::CmOrderedArray array;
        for (const auto& event : events)
            array.add(event.get());
        benchmark::DoNotOptimize(array.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetLabel(state.range(0) == 0 ? "appends" : "random inserts");
}
BENCHMARK(BM_OrderedArrayAdd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_VectorUpperBoundInsert(benchmark::State& state)
{
    const auto events = makeEvents(state.range(0) == 0);
    for (auto _ : state) {
        std::vector<Event*> vector;
        // upper_bound returns the place after any equal times, so equal events keep their order of
        // insertion. With ascending times that place is the end, and no element moves.
        for (const auto& event : events)
            vector.insert(std::upper_bound(vector.begin(), vector.end(), event.get(), ByTime{}), event.get());
        benchmark::DoNotOptimize(vector.size());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetLabel(state.range(0) == 0 ? "appends" : "random inserts");
}
BENCHMARK(BM_VectorUpperBoundInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OrderedArrayIndexOf(benchmark::State& state)
{
    const auto events = makeEvents(false);
    lumetra::CmOrderedArray array;
    for (const auto& event : events)
        array.add(event.get());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(array.indexOf(events[i].get()));
        // 7919 shares no factor with 100000, so every event is looked up once before any repeats:
        // 0, 7919, and so on to 95028, then 2947.
        i = (i + 7919) % events.size();
    }
}
BENCHMARK(BM_OrderedArrayIndexOf);

void BM_VectorLowerBoundFind(benchmark::State& state)
{
    const auto events = makeEvents(false);
    std::vector<Event*> vector;
    for (const auto& event : events)
        vector.push_back(event.get());
    std::stable_sort(vector.begin(), vector.end(), ByTime{});
    size_t i = 0;
    for (auto _ : state) {
        // Random times can repeat, so this finds the first event with the time sought, not
        // necessarily the same object.
        benchmark::DoNotOptimize(std::lower_bound(vector.begin(), vector.end(), events[i].get(), ByTime{}));
        i = (i + 7919) % events.size();
    }
}
BENCHMARK(BM_VectorLowerBoundFind);

} // namespace

BENCHMARK_MAIN();
