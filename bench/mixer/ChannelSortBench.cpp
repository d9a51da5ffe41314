// Sorting 352 mixer channels given in reverse id order: the device's one-pass insertion
// against the reference walk that starts again from the second channel after every move
// (cubic on reversed lists). Both give the same order; compare their times from one run.

#include <benchmark/benchmark.h>

#include "mixer/MixerRegistration.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/model/tests/RestartWalkSort.h"

namespace {

using namespace lumetra;

constexpr int32_t kChannels = 352;

PMixerDevice* reversedDevice()
{
    auto* device = new PMixerDevice("Mixer");
    for (int32_t i = 0; i < kChannels; ++i) {
        auto* channel = new PMixerChannel("Channel", device, 0);
        channel->setChannelId(uint32_t(kChannels - 1 - i));
        device->addChannel(channel);
    }
    return device;
}

template <bool (*Sort)(PMixerDevice&)>
void sortReversed(benchmark::State& state)
{
    registerMixer();
    for (auto _ : state) {
        state.PauseTiming();
        PMixerDevice* device = reversedDevice();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Sort(*device));
        state.PauseTiming();
        if (test::channelIdOf(device->getChannel(0)) != 0)
            state.SkipWithError("not sorted");
        device->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kChannels);
}

bool deviceSort(PMixerDevice& device) { return device.sortChannels(); }

void BM_SortChannelsReversed(benchmark::State& state) { sortReversed<&deviceSort>(state); }
BENCHMARK(BM_SortChannelsReversed)->Unit(benchmark::kMillisecond);

void BM_RestartWalkReversed(benchmark::State& state) { sortReversed<&test::restartWalkSort>(state); }
BENCHMARK(BM_RestartWalkReversed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
