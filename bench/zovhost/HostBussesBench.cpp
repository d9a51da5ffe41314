// The host bus model's two heavy operations, each against one 60 Hz interface frame
// (16.7 ms), during which the transport stands: a forced commit with 128 active outputs, 96
// audio channels and 256 bus strips, and the carry-over of that configuration to a driver
// with half the outputs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "devices/audio/tests/AudioFakes.h"
#include "zovhost/busses/AHostBusses.h"

namespace {

using lumetra::AHostBusses;

constexpr double kFrameSeconds = 0.0167;

// An engine that takes every call at once.
class AcceptingEngine : public lumetra::FakeEngine {
public:
    int32_t inputs = 16;
    // What the engine reports as its output count. The carry-over benchmark lowers it to stand for
    // a change of driver.
    int32_t outputs = 128;
    bool engineSetChannelOutputPair(int32_t, int32_t) override { return true; }
    bool engineSetBusStripOutputPair(int32_t, int32_t) override { return true; }
    bool engineRouteChannelSend(int32_t, int32_t, int32_t) override { return true; }
    bool engineRouteBusStripSend(int32_t, int32_t, int32_t) override { return true; }
    bool engineSetBusOutput(int32_t, int32_t) override { return true; }
    bool engineAddBusStrip(int32_t) override { return true; }
    bool engineRemoveBusStrip(int32_t) override { return true; }
    bool engineLinkBusStripPair(int32_t, bool) override { return true; }
    // Gives each strip its own even index with room for a pair, above the 128 outputs: strip 0
    // gets 256 and strip 255 gets 766.
    int32_t engineGetBusStripBusIndex(int32_t strip) override { return 256 + 2 * strip; }
    int32_t engineCreateExternalBus(const void*) override { return 128; }
    void engineDeleteExternalBus(const void*) override {}
    // Reads the members at the time of the call, so a change to outputs shows at the next query.
    void engineGetChannelCounts(int32_t& in, int32_t& out) override {
        in = inputs;
        out = outputs;
    }
    bool engineGetChannelName(bool, int32_t, char* name, bool*) override {
        std::strcpy(name, "Out");
        return true;
    }
    bool engineSetActiveChannels(const int32_t*, int32_t, int32_t) override { return true; }
    bool engineSetChannelInput(int32_t, int32_t) override { return true; }
    bool engineSetChannelMonitor(int32_t, bool) override { return true; }
    bool engineSetChannelRecordArmed(int32_t, int32_t) override { return true; }
    // The name stays the same when outputs drops to 64, so the two drivers differ here by their
    // channel counts alone.
    bool engineGetCurrentDriverName(char* name) override {
        std::strcpy(name, "Bench Driver");
        return true;
    }
};

// 128 active outputs, 8 active inputs, 96 channels spread over outputs and sends, 256 strips.
AHostBusses& configure(AcceptingEngine& engine) {
    // Drops what an earlier run left behind, so each configuration is built from an empty model.
    // The channel count and the 128 outputs are set before the new instance is created.
    AHostBusses::destroyInstance();
    AHostBusses::setDeckChannelCount(96);
    engine.outputs = 128;
    AHostBusses& busses = *AHostBusses::createInstance();
    // Channels are activated in pairs, hence the step of 2: 64 output pairs here and 4 input pairs
    // below.
    for (int32_t o = 0; o < 128; o += 2)
        busses.activateOutputPair(o);
    for (int32_t i = 0; i < 8; i += 2)
        busses.activateInputPair(i);
    for (int32_t s = 0; s < AHostBusses::kBusStrips; ++s)
        busses.addBusStrip(-1, nullptr, false, 0);
    // Commits the outputs, inputs and strips first. The channel routings below come after it, so
    // they have not been through a commit when this function returns.
    busses.commit(true);
    for (int32_t c = 0; c < AHostBusses::kAudioChannels; ++c) {
        // The modulo wraps 96 channels over 64 output pairs: channel 63 goes to output 126 and
        // channel 64 back to 0, so the first 32 pairs carry two channels each. The sends are
        // shifted against the outputs: channel 0 sends to 6 and channel 63 to 4.
        busses.setChannelOutput(c, (2 * c) % 128);
        busses.setChannelSend(c, 0, 4 + (2 * c + 2) % 128);
        busses.setChannelInput(c, c % 8);
    }
    return busses;
}

void BM_ForcedCommit(benchmark::State& state) {
    AcceptingEngine engine;
    // Built once outside the loop. The first pass also takes in the routings that configure left
    // uncommitted, while later passes repeat the commit on an unchanged model, which the true
    // argument forces.
    AHostBusses& busses = configure(engine);
    double busy = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(busses.commit(true));
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["share_of_frame"] = busy / double(state.iterations()) / kFrameSeconds;
    // The model goes while the engine, a local of this function, still exists.
    AHostBusses::destroyInstance();
}
BENCHMARK(BM_ForcedCommit)->Unit(benchmark::kMillisecond);

void BM_CarryOverToAnotherDriver(benchmark::State& state) {
    AcceptingEngine engine;
    double busy = 0.0;
    for (auto _ : state) {
        // Adapting alters the model, so each pass needs a freshly built one. Building it costs far
        // more calls than the step under test and is kept off the clock.
        state.PauseTiming();
        AHostBusses& busses = configure(engine);
        // Must follow configure, which sets the count back to 128.
        engine.outputs = 64;
        state.ResumeTiming();
        // busy has its own clock around adaptToDriver, so the cost of pausing and resuming the
        // benchmark's timer stays out of share_of_frame.
        const auto begin = std::chrono::steady_clock::now();
        busses.adaptToDriver();
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        benchmark::DoNotOptimize(busses.getActiveOutputCount());
    }
    state.counters["share_of_frame"] = busy / double(state.iterations()) / kFrameSeconds;
    AHostBusses::destroyInstance();
}
BENCHMARK(BM_CarryOverToAnotherDriver)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
