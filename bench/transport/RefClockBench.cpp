// Reading the reference clock's map on one thread while another thread sets the rate,
// against the peer: the same map through a plain struct of three doubles that the other
// thread does not touch (no snapshot, no sharing). The difference is the cost of the
// consistent reading. Figures are ns per read.

#include "transport/TRefClock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace lumetra {
namespace {

struct PlainClock {
    double clockOrigin = 10.0;
    double timeOrigin = 2.0;
    double rate = 1.0;
    double toClockTime(double t) const { return clockOrigin + rate * (t - timeOrigin); }
};

// The other thread, running for the time of one benchmark.
class RateSetter {
public:
    explicit RateSetter(TRefClock* clock) : thread_([this, clock] {
        double rate = 1.0;
        while (!stop_.load(std::memory_order_relaxed)) {
            rate = rate > 1.5 ? 1.0 : rate + 0.001;
            if (clock)
                clock->setRate(rate);
            else
                sink_.store(rate, std::memory_order_relaxed); // the same loop, no clock
        }
    })
    {
    }
    ~RateSetter()
    {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> sink_{0.0};
    std::thread thread_;
};

void BM_PlainStructRead(benchmark::State& state)
{
    PlainClock clock;
    RateSetter setter(nullptr);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&clock);
        benchmark::DoNotOptimize(clock.toClockTime(t));
        t += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStructRead);

void BM_RefClockReadWhileRateIsSet(benchmark::State& state)
{
    TRefClock clock(10.0, 2.0, 1.0);
    RateSetter setter(&clock);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.toClockTime(t));
        t += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefClockReadWhileRateIsSet);

void BM_RefClockReadUncontended(benchmark::State& state)
{
    TRefClock clock(10.0, 2.0, 1.0);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.toClockTime(t));
        t += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefClockReadUncontended);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
