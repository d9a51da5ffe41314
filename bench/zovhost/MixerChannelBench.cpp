// Pushing the whole state of every mixer channel to the engine (96 audio channels and 256
// bus strip channels), as the engine start does, against one 60 Hz interface frame
// (16.7 ms). The engine takes every call and does nothing, so the figure is the channels'
// own cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "devices/audio/tests/AudioFakes.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVChannel.h"

namespace {

using lumetra::ZOVChannel;

constexpr double kFrameSeconds = 0.0167;

class NullEngine : public lumetra::FakeEngine {
public:
    void engineSetChannelParameter(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void engineSetBusStripParameter(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    bool engineQueueChannelParameter(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    bool engineQueueBusStripParameter(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    void engineSkipQueuedParameter(int32_t, int32_t, int32_t, int32_t) override {}
    bool engineLinkChannelPair(int32_t, bool) override { return true; }
    bool engineLinkBusStripPair(int32_t, bool) override { return true; }
    bool engineSetChannelMonitor(int32_t, bool) override { return true; }
};

void BM_SyncEveryChannel(benchmark::State& state)
{
    lumetra::registerZovHost();
    NullEngine engine;
    std::vector<std::unique_ptr<ZOVChannel, void (*)(ZOVChannel*)>> channels;
    for (int32_t n = 0; n < 352; ++n) {
        const std::string name = "Channel " + std::to_string(n + 1);
        auto* channel = new ZOVChannel(name.c_str(), nullptr, n, n % 4 == 0);
        channel->setChannelFormat(uint32_t(n));
        channel->resetChannel();
        channels.emplace_back(channel, [](ZOVChannel* c) { c->release(); });
    }
    double busy = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (auto& channel : channels)
            channel->syncEngine();
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        benchmark::ClobberMemory();
    }
    state.counters["share_of_frame"] = busy / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_SyncEveryChannel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
