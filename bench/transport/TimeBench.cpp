// Time conversions, display fields and drop-frame labels against a plain double
// multiply-add over the same values, and one transport tick with 50 clients and 100
// timed callbacks, whose time is measured against the 20 ms period of the tick.

#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TConstantMaps.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/TransportRegistration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace lumetra {
namespace {

// Length of the arrays that values() makes, and the item count per pass reported by the benchmarks
// that run over them. Sharing it keeps their items per second comparable with the peer's.
constexpr int32_t kValues = 1024;

// Element i is scale * (i + 1) + 0.37, so a scale of 1.7 gives 2.07 up to 1741.17. With the scales
// used here the 0.37 keeps each value off zero and off whole numbers, so the conversions have
// fractions to carry.
std::vector<double> values(double scale)
{
    std::vector<double> v(kValues);
    for (int32_t i = 0; i < kValues; ++i)
        v[i] = scale * (i + 1) + 0.37;
    return v;
}

// The peer: one multiply and one add per value.
void BM_PlainMultiplyAdd(benchmark::State& state)
{
    std::vector<double> v = values(1.7);
    // Volatile forces both numbers to be read at run time, so the compiler can't fold 25 and 0.5
    // into the loop. The copies f and o keep those reads to one per pass instead of one per value.
    volatile double factor = 25.0, offset = 0.5;
    for (auto _ : state) {
        double f = factor, o = offset, sum = 0.0;
        for (double x : v)
            sum += x * f + o;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PlainMultiplyAdd);

void BM_ConvertLinear(benchmark::State& state)
{
    std::vector<double> v = values(1.7);
    TTimeDomain seconds(kDomainSeconds), frames(kDomain25fps);
    // Lets the address of the target domain escape, so the compiler can't treat its contents as
    // known constants inside the loop.
    benchmark::DoNotOptimize(&frames);
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : v)
            sum += seconds.convertValue(x, frames);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ConvertLinear);

void BM_ConvertMusical(benchmark::State& state)
{
    // Both maps come from new and are given up with release() after the loop. The domain needs
    // them for its conversions, so the releases must not move ahead of the timing.
    auto* tempo = new TConstantTempoMap(120.0f);
    auto* signature = new TConstantSignatureMap;
    TTimeDomain musical(tempo, signature);
    std::vector<double> v = values(1920.0);
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : v)
            sum += musical.convertValue(x, gSecondsDomain);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    tempo->release();
    signature->release();
}
BENCHMARK(BM_ConvertMusical);

// Splits each value into display fields and joins them again.
void splitAndJoin(benchmark::State& state, TTime& time, const std::vector<double>& v)
{
    // split() works on what setValue() stored just before, so the three calls must keep this
    // order. One TTime serves all values and keeps the domain its caller chose, while the fields
    // start afresh for each value.
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : v) {
            time.setValue(x);
            TTimeFields fields;
            time.split(fields);
            sum += time.join(fields);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_SplitJoinSeconds(benchmark::State& state)
{
    TTime time(gSecondsDomain, 0.0);
    // The values run from 3.67 to 3379.57 seconds, which stays just under an hour.
    splitAndJoin(state, time, values(3.3));
}
BENCHMARK(BM_SplitJoinSeconds);

void BM_SplitJoinMusical(benchmark::State& state)
{
    auto* tempo = new TConstantTempoMap(120.0f);
    // Seven-eight, where BM_ConvertMusical takes the map's default signature.
    auto* signature = new TConstantSignatureMap(7, 8);
    TTime time(tempo, signature, 0.0);
    splitAndJoin(state, time, values(1001.0));
    tempo->release();
    signature->release();
}
BENCHMARK(BM_SplitJoinMusical);

void BM_DropFrameUnits(benchmark::State& state)
{
    std::vector<double> v = values(2500.0); // up to about 24 minutes of real frames
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : v)
            sum += dropFrameFromUnits(dropFrameToUnits(x));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DropFrameUnits);

// Accepts each request and does nothing, so the clients add little more than the virtual call to
// the measured tick.
class NullClient : public TTransportClient {
public:
    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}
};

// Counts the callbacks that arrive, so the "callbacks" counter can show that the timed ticks
// really delivered them.
class CountingReceiver : public TEventReceiver {
public:
    void onEvent(int32_t, double) override { ++calls; }
    int64_t calls = 0;
};

// A running transport whose 100 callbacks are due at every step; the cycle wraps every
// ten ticks, so the 50 clients hear of it.
void BM_TransportTick(benchmark::State& state)
{
    // With this clock installed before the transport is reset and started, time moves only through
    // advanceSeconds(). Each tick then sees the same step, however fast the machine runs.
    TManualClock clock;
    TMonotonicClock::install(&clock);
    TGTransport::resetForTesting();
    TGTransport& transport = gTransport();
    transport.startClock();
    // Sized once and never grown, because addClient() is given the addresses of the elements and a
    // reallocation would move them.
    std::vector<NullClient> clients(50);
    for (NullClient& client : clients)
        transport.addClient(&client);
    CountingReceiver receiver;
    // The 0.02 equals the step by which the loop advances the clock, and this is what makes the
    // callbacks due at each tick. Change both together.
    for (int32_t i = 0; i < 100; ++i)
        transport.addTimedCallback(&receiver, i, 0.02, true, false);
    // The cycle is 0.2 seconds long, and 0.2 / 0.02 gives the ten ticks between wraps.
    transport.setLocators(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 1.2));
    transport.setCycleOn(true);
    // Start-up is finished outside the timing. The position goes to the left locator, and after
    // start() the clock is carried 1 ms beyond the lead time before the last of these ticks, so
    // the loop meets a transport that is already running.
    transport.locate(TTime(gSecondsDomain, 1.0));
    transport.tick();
    transport.start();
    transport.tick();
    clock.advanceSeconds(transport.getLeadTime() + 0.001);
    transport.tick();
    // A stopwatch of its own, because the share of the period is worked out inside this function
    // and needs the elapsed seconds here.
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        clock.advanceSeconds(0.02);
        transport.tick();
    }
    // For example, 1000 ticks in 0.2 seconds are 0.2 ms each, and the formula below gives 1 per
    // cent of the period.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.counters["callbacks"] = benchmark::Counter(double(receiver.calls), benchmark::Counter::kAvgIterations);
    // The tick's share of its 20 ms period, in per cent.
    state.counters["period_share_pct"] = 100.0 * elapsed / double(state.iterations()) / 0.020;
    // The clock, the clients and the receiver are locals whose addresses were handed out, so the
    // shared state is reset before they go out of scope. The transport goes first, while its clock
    // is still installed.
    TGTransport::resetForTesting();
    TMonotonicClock::install(nullptr);
}
BENCHMARK(BM_TransportTick);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Registration has to come before any benchmark runs, hence a written main instead of
    // BENCHMARK_MAIN.
    lumetra::registerTransport();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
