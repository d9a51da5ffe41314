// The playback channels' block work (ChannelPool::processChannels: every channel's strip
// renders its 256 frames from memory streams into the output busses) for 64, 256 and 502
// channels, on one processor and split over two. The peer is the block period at
// 44.1 kHz, 5.8 ms: the counter `period_share` is the block's wall time / 5.8 ms (1.0 would
// use up the whole period), `realtime` its inverse.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/EngineLifecycle.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/tests/support/FakeBsioDriver.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"

namespace lumetra {
namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 256;
constexpr int32_t kFrames = 60 * kRate;

std::vector<uint8_t>& memory()
{
    static std::vector<uint8_t> data(size_t(kFrames) * 2, 0x11);
    return data;
}

int32_t feed(int32_t from, int32_t to, uint32_t channel)
{
    PlayRequest r;
    r.channel = int32_t(channel);
    r.length = kFrames;
    r.kind = 2;
    r.memory = memory().data();
    r.gainLeft = r.gainRight = 0.5f;
    if (r.start < to && r.end() > from)
        channelPool()->channel(int32_t(channel))->events.append(r);
    return 1;
}

void BM_ProcessChannels(benchmark::State& state)
{
    const int32_t channels = int32_t(state.range(0));
    const bool split = state.range(1) == 2;
    FakeBsioConfig config;
    config.sampleRate = kRate;
    config.preferredBlock = kBlock;
    FakeBsioHostSetup fake("Bench", config);
    BsioHost& host = bsioHost();
    host.setTimeSmoothing(false);
    engineThreads().setThreadsEnabled(false);
    if (!host.loadDriver("Bench", "", false) || !engineCreate(channels, channels * 4, 32768)) {
        state.SkipWithError("the engine could not be built");
        return;
    }
    ChannelPool& pool = *channelPool();
    pool.setFeeder(&feed);
    BusEngine& bus = *busEngine();
    bus.setOn(false); // the pool's block work alone, called below
    EngineBitSet all(channels);
    for (int32_t i = 0; i < channels; ++i)
        all.set(i);
    auto restart = [&] {
        pool.stop(all, true);
        pool.locate(0, all);
        pool.clusters().service();
        pool.startNow(nullptr, all);
        pool.setAdvancing(true);
    };
    restart();
    if (split) {
        engineThreads().setProcessorCountOverride(2);
        if (!renderSplit().setChannelSplit(true)) {
            state.SkipWithError("the split could not start");
            return;
        }
    }
    int64_t blocks = 0;
    for (auto _ : state) {
        pool.processChannels(kBlock);
        pool.advancePosition(kBlock);
        if (++blocks % 17 == 0) { // clear the accumulating outputs and keep memory streams fed
            state.PauseTiming();
            bus.clearOutputSets();
            pool.housekeeping();
            // Every channel keeps playing audio: back to the start before the streams end.
            if (pool.playPosition() > kFrames - 64 * kBlock)
                restart();
            state.ResumeTiming();
        }
    }
    const double blockSeconds = double(kBlock) / kRate;
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate);
    state.counters["period_share"] = benchmark::Counter(double(state.iterations()) * blockSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    renderSplit().setChannelSplit(false);
    engineThreads().setProcessorCountOverride(0);
    engineDestroy();
    engineThreads().reset();
    bsioHostReset();
}
BENCHMARK(BM_ProcessChannels)
    ->ArgNames({"channels", "processors"})
    ->Args({64, 1})
    ->Args({64, 2})
    ->Args({256, 1})
    ->Args({256, 2})
    ->Args({502, 1})
    ->Args({502, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
