// The offline render of 16 and 64 channels streaming 60 s (a short run: its share) from memory
// through the whole engine (channel pool, strips, bus engine, the offline output stage) into a
// writer that keeps nothing, as a 16-bit split-stereo export at the engine's rate (44.1 kHz,
// 512 frames a block unless `block` says otherwise). Each runs on one processor (processors:1,
// the peer) and with the render split on as the program runs it on 2, 4 and all of this
// machine's processors, and, with split:1, splitting every block whatever it measures (the
// split's own cost), with its progress marked every `every` units (0: as the split picks it
// from the measured work). The counter
// `realtime` is the rendered audio's duration over the wall time the render took; the CPU
// time is the whole process's, the split worker's included; `split_passes` the split passes
// (of the channels and of the bus strips) a block, `wake_ups` the workers' wake-ups from a
// sleep a block and `spun_waits` the hand-off waits that spun a block. Both also run in
// blocks of 1024, 2048, 4096 and 8192 frames, alone, as the program runs and split on
// every block on 2 and 4 processors: a longer block has more work to share per hand-off,
// which shows whether the split pays once the block is long enough, and the one-processor
// render at each length against 512 shows what a longer block saves of the per-block work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/EngineLifecycle.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/offline/OfflineRender.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"
#include "engine/tests/support/FakeBsioDriver.h"

#include "bench/BenchSeconds.h"

namespace lumetra {
namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;
// A short run (LUMETRA_BENCH_SECONDS, as CI's pass over every benchmark) renders its share.
const int32_t kSeconds = int32_t(bench::benchScaled(60, 1));
const int32_t kFrames = (kSeconds + 1) * kRate;

std::vector<uint8_t>& memory()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(size_t(kFrames) * 2);
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = uint8_t(i * 7);
        return d;
    }();
    return data;
}

int32_t feed(int32_t from, int32_t to, uint32_t channel)
{
    PlayRequest r;
    r.channel = int32_t(channel);
    r.length = kFrames;
    r.kind = 2;
    r.memory = memory().data();
    if (r.start < to && r.end() > from)
        channelPool()->channel(int32_t(channel))->events.append(r);
    return 1;
}

class DiscardingWriter : public RenderWriter {
public:
    bool write(int32_t, const void* data, int32_t bytes) override
    {
        benchmark::DoNotOptimize(data);
        const auto* p = static_cast<const uint8_t*>(data);
        for (int32_t i = 0; i < bytes && !heard; ++i)
            heard = p[i] != 0;
        written += bytes;
        return true;
    }
    void end() override {}
    int64_t written = 0;
    bool heard = false; // the channels reached the output
};

void BM_OfflineRender(benchmark::State& state)
{
    const int32_t kChannels = int32_t(state.range(0));
    const int32_t processors = int32_t(state.range(1)) > 0 ? int32_t(state.range(1))
                                                            : int32_t(std::thread::hardware_concurrency());
    const bool everyBlock = state.range(2) != 0;
    engineThreads().setProcessorCountOverride(processors);
    FakeBsioConfig config;
    config.sampleRate = kRate;
    config.preferredBlock = state.range(3) > 0 ? int32_t(state.range(3)) : kBlock;
    config.maximumBlock = std::max(config.maximumBlock, config.preferredBlock);
    FakeBsioHostSetup fake("Bench", config);
    BsioHost& host = bsioHost();
    if (!host.loadDriver("Bench", "", false) || !engineCreate(kChannels, kChannels * 4, 32768)) {
        state.SkipWithError("the engine could not be built");
        return;
    }
    channelPool()->setFeeder(&feed);
    if (processors > 1) {
        if (!renderSplit().setChannelSplit(true)) {
            state.SkipWithError("the split could not start");
            return;
        }
        if (everyBlock)
            renderSplit().setWorkThreshold(0);
        renderSplit().setPublishEvery(int32_t(state.range(4)));
    }
    DiscardingWriter writer;
    OfflineRenderRequest request;
    request.writer = &writer;
    request.start = 0;
    request.end = kSeconds * kRate;
    request.engineRate = kRate;
    request.outputRate = kRate;
    request.bytesPerSample = 2;
    int64_t frames = 0;
    const uint64_t passes = RenderSplit::splitPasses();
    const uint64_t wakeUps = RenderSplit::workerWakeUps();
    const uint64_t spun = RenderSplit::spunWaits();
    for (auto _ : state) {
        const int32_t produced = renderOffline(request);
        if (produced <= 0) {
            state.SkipWithError("the render failed");
            break;
        }
        frames += produced;
    }
    if (!writer.heard)
        state.SkipWithError("the render was silent");
    state.counters["realtime"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
    state.counters["processors"] = processors;
    // The split passes (channels and bus strips) per block: 0 where no block went split.
    state.counters["split_passes"] =
        frames > 0 ? double(RenderSplit::splitPasses() - passes) / (double(frames) / config.preferredBlock) : 0.0;
    // The workers' wake-ups from a sleep and the waits that spun (any side) a block: where a
    // split block's time goes when a side is not there to take its hand-off at once.
    const double blocks = double(frames) / config.preferredBlock;
    state.counters["wake_ups"] = frames > 0 ? double(RenderSplit::workerWakeUps() - wakeUps) / blocks : 0.0;
    state.counters["spun_waits"] = frames > 0 ? double(RenderSplit::spunWaits() - spun) / blocks : 0.0;
    renderSplit().setChannelSplit(false);
    renderSplit().reset();
    engineDestroy();
    engineThreads().setProcessorCountOverride(0);
    bsioHostReset();
}
BENCHMARK(BM_OfflineRender)
    ->ArgNames({"channels", "processors", "split", "block", "every"})
    ->ArgsProduct({{16, 64}, {1, 2, 4, 0}, {0}, {kBlock}, {0}})
    ->ArgsProduct({{16, 64}, {2, 4, 0}, {1}, {kBlock}, {0, 1, 4, RenderSplit::kMaxPublishEvery}})
    ->ArgsProduct({{16, 64}, {1}, {0}, {1024, 2048, 4096, 8192}, {0}})
    ->ArgsProduct({{16, 64}, {2, 4}, {0, 1}, {1024, 2048, 4096, 8192}, {0}})
    ->ArgsProduct({{64}, {2, 4}, {1}, {4096}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
