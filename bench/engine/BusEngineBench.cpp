// One driver block through the whole engine (driver host, bus engine, channel pool, the
// channels' block work and the output conversion) for 16, 64 and 256 channels streaming
// from memory at 256 frames and 48 kHz, rendered in the callback or handed to the render
// worker and waited for. The peer is the block's own duration: the
// counter `realtime` is block duration / block time (how many times faster than real time
// the block path runs).

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/EngineLifecycle.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/threads/EngineThreads.h"
#include "engine/tests/support/FakeBsioDriver.h"

namespace lumetra {
namespace {

constexpr int32_t kRate = 48000;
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
    if (r.start < to && r.end() > from)
        channelPool()->channel(int32_t(channel))->events.append(r);
    return 1;
}

// Range 1: 0 renders each pass in the callback; 1 hands it to the render worker through
// its futex words and waits for it there (the hand-off a waiting callback would make).
void BM_EngineBlock(benchmark::State& state)
{
    const int32_t channels = int32_t(state.range(0));
    const bool handOff = state.range(1) != 0;
    FakeBsioConfig config;
    config.sampleRate = kRate;
    config.preferredBlock = kBlock;
    config.directProcess = !handOff;
    FakeBsioHostSetup fake("Bench", config);
    FakeBsioDriver& driver = fake.driver;
    BsioHost& host = bsioHost();
    host.setTimeSmoothing(false);
    // The housekeeping and disk passes run below, off the clock, not on threads; the
    // hand-off needs the render worker.
    engineThreads().setThreadsEnabled(handOff);
    if (!host.loadDriver("Bench", "", false) || !engineCreate(channels, channels * 4, 32768)) {
        state.SkipWithError("the engine could not be built");
        return;
    }
    ChannelPool& pool = *channelPool();
    pool.setFeeder(&feed);
    if (handOff)
        engineThreads().pauseHousekeeping();
    else
        busEngine()->setRenderMode(-1);
    driver.runBlocks(1000); // past the switch-on catch-up
    EngineBitSet all(channels);
    for (int32_t i = 0; i < channels; ++i)
        all.set(i);
    const auto block = [&] {
        driver.runBlocks(1);
        if (handOff)
            engineThreads().waitRenderOnWorker();
    };
    const auto housekeeping = [&] {
        pool.housekeeping();
        pool.clusters().service();
    };
    // Channels that render as stopped measure nothing of the work: the housekeeping installs
    // them and the blocks take them up before the clock runs, however short the run.
    const auto allPlay = [&] {
        for (int32_t i = 0; i < channels; ++i)
            if (pool.channel(i)->playing == 0)
                return false;
        return true;
    };
    // Started with no time to align to, in both modes alike: with the hand-off the aligned
    // start never came in a short run, and every channel rendered as stopped.
    const auto restart = [&] {
        pool.stop(all, true);
        pool.locate(0, all);
        pool.clusters().service();
        pool.start(nullptr, all, 0.0);
        for (int32_t k = 0; k < 200 && !allPlay(); ++k) {
            block();
            housekeeping();
        }
        return allPlay();
    };
    if (!restart()) {
        state.SkipWithError("a channel did not play");
        return;
    }
    int64_t blocks = 0;
    for (auto _ : state) {
        block();
        if (++blocks % 19 == 0) { // the housekeeping step every 100 ms, off the clock
            state.PauseTiming();
            housekeeping();
            // Every channel keeps playing audio: back to the start before the streams end.
            if (pool.playPosition() > kFrames - 64 * kBlock && !restart()) {
                state.SkipWithError("a channel did not play again");
                break;
            }
            state.ResumeTiming();
        }
    }
    if (!allPlay())
        state.SkipWithError("a channel stopped playing");
    const double blockSeconds = double(kBlock) / kRate;
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate);
    engineDestroy();
    engineThreads().reset();
    bsioHostReset();
}
BENCHMARK(BM_EngineBlock)
    ->ArgNames({"channels", "handOff"})
    ->ArgsProduct({{16, 64, 256}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
