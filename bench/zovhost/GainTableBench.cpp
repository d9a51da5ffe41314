// The gain pairs of all 352 engine channels, as a share of one 64-frame block at 48 kHz
// (the shortest block a mixer reset or a snapshot recall has to fit in).
#include "zovhost/gains/ChannelGainTable.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace lumetra;

constexpr double kBlock = 64.0 / 48000.0;

void BM_GainsOfEveryChannel(benchmark::State& state)
{
    ChannelGainTable& table = ChannelGainTable::instance();
    const int32_t law = int32_t(state.range(0));
    double busy = 0.0;
    int64_t sum = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (int32_t channel = 0; channel < ChannelGainTable::kChannels; ++channel) {
            // Spread over every pan zone and much of the fader.
            const ChannelGains gains = table.computeGains(0x4000 + channel * 64, (channel * 93) & 0x7FFF, law);
            sum += gains.left + gains.right;
        }
        benchmark::DoNotOptimize(sum);
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["share_of_block"] = busy / double(state.iterations()) / kBlock;
}
BENCHMARK(BM_GainsOfEveryChannel)->Arg(0)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
