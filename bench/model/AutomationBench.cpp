// The automation's audio path and its player.
// - One 512-frame block (48 kHz) of MAutomation::process with 64 ramps running, as a
//   share of the block's duration, inside a real-time section: any allocation or lock
//   there fails the benchmark.
// - One production of the automation player over a lane of 10,000 points (the whole
//   lane in one window), as a share of the player's period of one second.
// - The reduction of 100,000 written points (a slow sine, a noisy ramp, on/off steps
//   written as jumps), collected into a macro as one batch removal, against one linear walk of the same list
//   through a read accessor; the passes each shape needs are the counter "passes".
#include "devices/core/PDeviceNode.h"
#include "foundation/object/RealTimeGuard.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/ModelRegistration.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationPlayer.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace lumetra;

constexpr double kBlock = 512.0 / 48000.0;
constexpr int kRamps = 64;

class CountingDevice : public PDeviceNode {
public:
    CountingDevice() : PDeviceNode("Bench", nullptr) {}
    void playAutomation(int32_t, double, double) override { ++sent; }
    int64_t sent = 0;
};

void registerOnce()
{
    static const bool registered = (registerModel(), true);
    (void)registered;
}

// 64 ramps of 10 s from 0 to 1, one per parameter, starting at `start`.
void queueRamps(MAutomation& automation, double start)
{
    for (int32_t tag = 0; tag < kRamps; ++tag) {
        auto* ramp = new PParamEvent(nullptr, tag, start + tag * 0.001, 0.0f);
        ramp->setTarget(1.0f);
        ramp->setLength(10.0);
        automation.pushPlayback(ramp);
        ramp->release();
    }
}

void BM_ProcessBlockWith64Ramps(benchmark::State& state)
{
    registerOnce();
    auto* device = new CountingDevice;
    auto* automation = new MAutomation;
    automation->setDevice(device);
    device->setAutomation(automation);
    automation->setReadEnabled(true);
    double t = 0.0;
    double rampsEnd = 10.0 + kRamps * 0.001;
    queueRamps(*automation, t);
    const uint64_t violations = realTimeViolationCount();
    double busy = 0.0;
    for (auto _ : state) {
        if (t > rampsEnd) {
            state.PauseTiming();
            automation->takeReturns();
            queueRamps(*automation, t);
            rampsEnd = t + 10.0 + kRamps * 0.001;
            state.ResumeTiming();
        }
        const auto begin = std::chrono::steady_clock::now();
        {
            RealTimeSection section;
            automation->process(t, t + kBlock);
        }
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        t += kBlock;
        // What the main thread's idle pass and the player's timer do between blocks.
        if (int64_t(t / kBlock) % 8 == 0) {
            state.PauseTiming();
            automation->takeReturns();
            automation->processIdleQueue(t);
            state.ResumeTiming();
        }
    }
    if (realTimeViolationCount() != violations)
        state.SkipWithError("the audio path allocated or locked");
    state.counters["share_of_block"] = busy / double(state.iterations()) / kBlock;
    state.counters["values_per_block"] = double(device->sent) / double(state.iterations());
    device->setAutomation(nullptr);
    automation->release();
    device->release();
}

void BM_PlayerCollects10000Points(benchmark::State& state)
{
    registerOnce();
    constexpr int kPoints = 10000;
    constexpr double kSpacing = 0.05;
    auto* device = new CountingDevice;
    auto* root = new MRoot(nullptr, "bench");
    root->setLength(kPoints * kSpacing + 10.0);
    auto* connection = new MTrack;
    connection->setDevice(device);
    auto* content = new MListNode("track");
    auto* trackEvent = new MTrackEvent(content, connection);
    content->release();
    connection->release();
    auto* node = new MAutomationNode(root, PortReference());
    trackEvent->setAutomation(node);
    node->release();
    root->getNode()->addEvent(trackEvent);
    auto* context = new MContext(root);
    MProject::instance().setPlayContext(context, root);
    context->release();
    trackEvent->activate();
    MAutomationTrackEvent* lane = node->createTrackEvent(1);
    for (int i = 0; i < kPoints; ++i)
        lane->getNode()->addEvent(new MParamEvent(i * kSpacing, float(i % 100) / 100.0f, false));
    MAutomationTrack* track = node->getTrack();
    MAutomationPlayer& player = MAutomationPlayer::instance();

    double busy = 0.0;
    gTransport().lock();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        player.collectWindow(0.0, kPoints * kSpacing, player.getWindow(), false);
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        if (track->getAutomation().getWaitingCount() + MAutomation::kPlaybackCapacity < kPoints)
            state.SkipWithError("events were lost");
        track->flushQueue();
        {
            // The audio path takes the clear; the returns go back.
            RealTimeSection section;
            track->getAutomation().process(0.0, 0.0);
        }
        track->getAutomation().takeReturns();
        state.ResumeTiming();
    }
    gTransport().unlock();
    state.counters["share_of_period"] = busy / double(state.iterations()) / MAutomationPlayer::kPeriod;
    state.counters["points_per_second"] =
        benchmark::Counter(double(kPoints) * double(state.iterations()) / busy);
    trackEvent->deactivate();
    MProject::instance().setPlayContext(nullptr, nullptr);
    root->release();
    device->release();
}

// Written points at 100 per second, as a write pass leaves them before its reduction.
std::vector<MAutomationTrackEvent::ReductionPoint> writtenPoints(int64_t shape)
{
    constexpr int kPoints = 100000;
    constexpr double kSpacing = 0.01;
    std::vector<MAutomationTrackEvent::ReductionPoint> points;
    points.reserve(kPoints);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (int i = 0; points.size() < kPoints; ++i) {
        const double t = i * kSpacing;
        switch (shape) {
        case 0: // one period every 20 s
            points.push_back({t, float(0.5 + 0.4 * std::sin(t * 2.0 * M_PI / 20.0))});
            break;
        case 1: // 0 to 1 over the whole list, with noise
            points.push_back({t, std::clamp(float(i) / kPoints + noise(random), 0.0f, 1.0f)});
            break;
        default: { // on and off every second: the change is a jump at one time
            const float value = (i / 100) % 2 ? 1.0f : 0.0f;
            if (i % 100 == 0 && i > 0)
                points.push_back({t, 1.0f - value});
            points.push_back({t, value});
            break;
        }
        }
    }
    points.resize(kPoints);
    return points;
}

const char* shapeName(int64_t shape) { return shape == 0 ? "sine" : shape == 1 ? "noisy ramp" : "on/off steps"; }

struct Lane {
    explicit Lane(int64_t shape) : points(writtenPoints(shape))
    {
        registerOnce();
        root = new MRoot(nullptr, "bench");
        lane = new MAutomationTrackEvent(nullptr, 1);
        root->getNode()->addEvent(lane);
        for (const auto& point : points)
            lane->getNode()->addEvent(new MParamEvent(point.time, point.value, false));
    }
    ~Lane() { root->release(); }
    std::vector<MAutomationTrackEvent::ReductionPoint> points;
    MRoot* root;
    MAutomationTrackEvent* lane;
};

void BM_Reduce100000WrittenPoints(benchmark::State& state)
{
    Lane lane(state.range(0));
    state.SetLabel(shapeName(state.range(0)));
    size_t removed = 0;
    for (auto _ : state) {
        auto* macro = new MMacroCommand;
        lane.lane->reduce(macro);
        auto* batch = dynamic_cast<MRemoveEventsCommand*>(macro->getCommands().at(0));
        removed = batch ? batch->getEvents().size() : 0;
        state.PauseTiming();
        macro->release();
        state.ResumeTiming();
    }
    std::vector<size_t> dropped;
    const int32_t passes =
        MAutomationTrackEvent::reduceLinePoints(lane.points, MAutomationTrackEvent::getReductionLevel(), dropped);
    if (dropped.size() != removed)
        state.SkipWithError("the lane and its points reduced differently");
    state.counters["passes"] = passes;
    state.counters["kept"] = double(lane.points.size() - removed);
}

// The peer: one walk over the same list, reading every point's time and value.
void BM_Walk100000WrittenPoints(benchmark::State& state)
{
    Lane lane(state.range(0));
    state.SetLabel(shapeName(state.range(0)));
    for (auto _ : state) {
        MAccessor* accessor = lane.lane->getNode()->createAccessor(MAccessor::kRead);
        double sum = 0.0;
        accessor->first();
        while (MEvent* event = accessor->next())
            if (auto* point = dynamic_cast<MParamEvent*>(event))
                sum += point->getStart() * point->getValue();
        accessor->release();
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ProcessBlockWith64Ramps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayerCollects10000Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce100000WrittenPoints)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk100000WrittenPoints)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
