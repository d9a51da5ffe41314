// The playback channels' block work (ChannelPool::processChannels: every channel's strip
// renders its block from memory streams into the output busses) for 64, 256 and 502
// channels in blocks of 256 and 2048 frames (64 and 502 also in 8192, the longest block the
// engine takes): on one processor (processors:1), with the split on as the program runs it
// on 2, 4 and all of this machine's processors (the block in one part a processor, only
// where the measured work pays), and split on every block (split:1, the split's own cost).
// The peer is the one-processor run of the same channels and block; the counter
// `period_share` is the block's wall time over its period at 44.1 kHz (1.0 would use up the
// whole period), `work_ns` every side's busy time a block, `split_share` the share of
// blocks that went split.
// The split's work threshold is where split:1 first beats processors:1.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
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
    const int32_t processors = int32_t(state.range(1)) > 0 ? int32_t(state.range(1))
                                                            : int32_t(std::thread::hardware_concurrency());
    const bool split = processors > 1;
    const bool everyBlock = state.range(2) != 0;
    const int32_t block = int32_t(state.range(3));
    FakeBsioConfig config;
    config.sampleRate = kRate;
    config.preferredBlock = block;
    config.maximumBlock = std::max(config.maximumBlock, block);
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
        // Started with no time to align to: the bus engine, which would take an aligned
        // start, runs no blocks here, and until it took one every channel would render as
        // stopped.
        pool.start(nullptr, all, 0.0);
    };
    restart();
    if (split) {
        engineThreads().setProcessorCountOverride(processors);
        if (!renderSplit().setChannelSplit(true)) {
            state.SkipWithError("the split could not start");
            return;
        }
        if (everyBlock)
            renderSplit().setWorkThreshold(0);
    }
    int64_t blocks = 0;
    const uint64_t passes = RenderSplit::splitPasses();
    for (auto _ : state) {
        pool.processChannels(block);
        pool.advancePosition(block);
        if (++blocks % 17 == 0) { // clear the accumulating outputs and keep memory streams fed
            state.PauseTiming();
            bus.clearOutputSets();
            pool.housekeeping();
            // Every channel keeps playing audio: back to the start before the streams end.
            if (pool.playPosition() > kFrames - 64 * block)
                restart();
            state.ResumeTiming();
        }
    }
    // Channels that render as stopped measure nothing of the work.
    for (int32_t i = 0; i < channels; ++i)
        if (pool.channel(i)->playing == 0) {
            state.SkipWithError("a channel did not play");
            break;
        }
    const double blockSeconds = double(block) / kRate;
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate);
    state.counters["period_share"] = benchmark::Counter(double(state.iterations()) * blockSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["work_ns"] = double(renderSplit().channels.work.estimate());
    state.counters["split_share"] = blocks > 0 ? double(RenderSplit::splitPasses() - passes) / double(blocks) : 0.0;
    renderSplit().setChannelSplit(false);
    renderSplit().reset();
    engineThreads().setProcessorCountOverride(0);
    engineDestroy();
    engineThreads().reset();
    bsioHostReset();
}
BENCHMARK(BM_ProcessChannels)
    ->ArgNames({"channels", "processors", "split", "frames"})
    ->ArgsProduct({{64, 256, 502}, {1, 2, 4, 0}, {0}, {256, 2048}})
    ->ArgsProduct({{64, 256, 502}, {2, 4, 0}, {1}, {256, 2048}})
    ->ArgsProduct({{64, 502}, {1, 2, 4, 0}, {0}, {8192}})
    ->ArgsProduct({{64, 502}, {2, 4, 0}, {1}, {8192}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
