// The marker device over a track of 10,000 markers: the next free position number and the
// locate to the next marker, each against a plain walk of the same node that reads every
// marker's start and number (the least any answer needs). The ratio to the walk is the
// figure; locating goes to a transport device that only records the time.
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/ModelRegistration.h"
#include "model/PMarkerDevice.h"
#include "transport/TTime.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

class RecordingTransport final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime& position) override
    {
        located = position.getValue();
        return true;
    }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    double located = 0.0;
};

constexpr int32_t kMarkers = 10000;

struct Project {
    Project()
    {
        static const bool registered = (registerModel(), true);
        (void)registered;
        MModelServices::instance().transportDevice = &transport;
        root = new MRoot(nullptr, "bench");
        node = root->getMarkerDevice()->getTrack()->getNode();
        // Numbered from 3 with every hundredth number left out, so that the free number
        // lies in the middle of the series.
        for (int32_t i = 0; i < kMarkers; ++i) {
            auto* marker = new MMarkerEvent;
            marker->setStart(100.0 + i * 10.0);
            marker->setID(i == kMarkers / 2 ? kMarkers + 5 : 3 + i);
            node->addEvent(marker);
        }
    }
    ~Project()
    {
        root->release();
        MModelServices::resetForTesting();
    }
    RecordingTransport transport;
    MRoot* root = nullptr;
    MDataNode* node = nullptr;
};

void BM_PlainWalk(benchmark::State& state)
{
    Project project;
    for (auto _ : state) {
        MAccessor* accessor = project.node->createAccessor(MAccessor::kRead);
        double starts = 0.0;
        int64_t ids = 0;
        while (MEvent* event = accessor->next()) {
            starts += event->getStart();
            ids += static_cast<MMarkerEvent*>(event)->getID();
        }
        accessor->release();
        benchmark::DoNotOptimize(starts);
        benchmark::DoNotOptimize(ids);
    }
}

void BM_NewPositionId(benchmark::State& state)
{
    Project project;
    PMarkerDevice* device = project.root->getMarkerDevice();
    for (auto _ : state)
        benchmark::DoNotOptimize(device->newPositionId());
}

void BM_LocateNext(benchmark::State& state)
{
    Project project;
    PMarkerDevice* device = project.root->getMarkerDevice();
    const TTime from(project.node->getDomain(), 100.0 + kMarkers * 5.0 + 1.0);
    for (auto _ : state) {
        device->locateNext(from);
        benchmark::DoNotOptimize(project.transport.located);
    }
}

BENCHMARK(BM_PlainWalk);
BENCHMARK(BM_NewPositionId);
BENCHMARK(BM_LocateNext);

} // namespace

BENCHMARK_MAIN();
