// One EQ curve of 277 points (a 300 x 150 display, four bands on) against the plain band
// filter evaluated at the same 277 points for each band (the same filter designs, the
// same double arithmetic, one response evaluation per point instead of two tables of 277
// evenly spaced points interpolated). Compare the two times from one run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "midi/numeric/FilterResponse.h"
#include "transport/TGTransport.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVChannelViewMakers.h"
#include "zovhost/mixer/ZOVEqDisplay.h"

namespace {

using namespace lumetra;

// One band's settings, kept once so that both benchmarks start from the same figures. gain and q
// are raw control values, which the sweep scales against 32767.
struct BandSetting {
    int32_t type;
    double hz;
    int32_t gain;
    int32_t q;
};
constexpr BandSetting kBands[4] = {{3, 120.0, 22000, 9000}, {1, 900.0, 12000, 16000}, {1, 4000.0, 24000, 4000},
                                   {2, 11000.0, 20000, 9000}};

ZOVChannel* makeChannel()
{
    auto* channel = new ZOVChannel("Bench", nullptr, 0, false);
    // Band b of the channel takes entry b of kBands, and all four are switched on, since the sweep
    // multiplies four responses per point as well.
    for (int32_t b = 0; b < 4; ++b) {
        ZOVChannel::Band& band = channel->bands_[size_t(b)];
        band.type.setValue(kBands[b].type);
        band.frequency.setFrequency(float(kBands[b].hz));
        band.gain.setValue(kBands[b].gain);
        band.q.setValue(kBands[b].q);
        band.on.setValue(1);
    }
    return channel;
}

void BM_EqDisplayCurve(benchmark::State& state)
{
    registerZovMixerViews();
    // The same rate as sr in the sweep, so both curves are worked out for 44100 Hz.
    gTransport().setSampleRate(44100.0f);
    ZOVChannel* channel = makeChannel();
    auto* display = new ZOVEqDisplay(URect(0, 0, 300, 150), nullptr, UPoint(0, 0), 4, channel);
    for (auto _ : state) {
        display->computeCurve();
        benchmark::DoNotOptimize(display->getCurve().data());
    }
    // Counting points as items gives a rate per point, which can be set beside the sweep's rate
    // directly.
    state.SetItemsProcessed(state.iterations() * display->getPointCount());
    // The display was built on the channel, so it goes first.
    display->release();
    channel->release();
}
BENCHMARK(BM_EqDisplayCurve);

void BM_FilterResponseSweep(benchmark::State& state)
{
    const double sr = 44100.0;
    const int32_t n = 277;
    // Scales a cubic spacing that starts at 20 Hz and ends at 20000 Hz, closer together at the low
    // end. Point 0 is 20 Hz, point 138 is 20 + 19980 / 8 = 2517.5 Hz, and point 276 is 20000 Hz.
    const double k = 19980.0 / std::pow(double(n - 1), 3.0);
    std::vector<FilterResponse> bands;
    for (const BandSetting& b : kBands) {
        FilterResponse filter(2, 2);
        filter.sampleRate = sr;
        // Raw gain 0 to 32767 becomes -4 to 4, so 22000 gives about 1.37 and 12000 about -1.07.
        // Raw q 9000 becomes about 10.13 / 36 = 0.28.
        filter.configure(b.type, float(b.hz), float(8.0 * (b.gain / 32767.0 - 0.5)),
                         float((0.33 + 35.67 * b.q / 32767.0) / 36.0));
        bands.push_back(filter);
    }
    std::vector<double> curve(static_cast<size_t>(n), 0.0);
    for (auto _ : state) {
        for (int32_t i = 0; i < n; ++i) {
            // Divided by the rate, so the filter gets the frequency as a fraction of it.
            const double f = (20.0 + k * double(i) * i * i) / sr;
            double product = 1.0;
            for (const FilterResponse& filter : bands) {
                Complex at[2];
                double lo = 0, hi = 0;
                // The range begins and ends at f, so the two points requested share one frequency
                // and reading the first is enough.
                filter.computeCurve(at, f, f, 2, lo, hi);
                // The bands act in series, so their magnitudes multiply. 1.0 is the neutral start.
                product *= at[0].magnitude();
            }
            curve[size_t(i)] = product;
        }
        benchmark::DoNotOptimize(curve.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FilterResponseSweep);

} // namespace

BENCHMARK_MAIN();
