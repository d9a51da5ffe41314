// The tempo and signature maps as the timer, the players and the engine's clients use
// them: nanoseconds per conversion over maps of 1, 100, 1,000 and 10,000 tempo events, against
// the same points in a plain std::vector halved with std::upper_bound and converted with
// the same arithmetic (the peer) and a linear scan (the reference), with every allocation of the process
// counted (a conversion must not allocate); bar positions over 1 to 1,000 signatures; and
// the recalculation of 10,000 event times when a write accessor with a change goes.

#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/ModelRegistration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "bench/CountedAllocations.h"

namespace {

using namespace lumetra;

// Times tick, second and bar conversions over generated tracks. A benchmark builds its track,
// takes the track's map or copies the events into a plain vector, and hands measure a conversion
// to run over the probe points. The seeds are fixed, so the map, the halved vector and the linear
// scan answer the same questions about the same tempo events. The map comes from the track, so the
// track is released after the timing. The recalculation benchmarks do without measure and time the
// accessor's work itself.
constexpr int kProbes = 4096;

// A map of `events` tempo events 960 ticks apart, jumps and ramps between 60 and 180 BPM.
MTempoTrackEvent* makeMap(int events)
{
    auto* track = new MTempoTrackEvent;
    // The writer goes as the function returns, which calculates the event times and publishes the
    // snapshot, so the caller gets a track that is ready to read.
    MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
    // Seeding with the size gives benchmarks of equal size the same tempo events.
    std::mt19937 random(events);
    // The remainder is 0 to 120, hence 60 to 180 BPM. Type 1 is a ramp from the previous event to
    // this one, so the first event, with nothing before it, is type 0.
    for (int i = 0; i < events; ++i)
        writer.insert(new MTempoEvent(960.0 * i, 60.0f + float(random() % 121), i == 0 ? 0 : int32_t(random() % 2)));
    return track;
}

// The points lie in [0, end) unsorted, so neighbouring lookups have little in common. The tick
// benchmarks pass 960 ticks per event, which takes in the open stretch after the last event.
std::vector<double> probes(double end)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(0.0, end);
    std::vector<double> out(kProbes);
    for (double& x : out)
        x = spread(random);
    return out;
}

// The reference: the event in force found by walking the events from the first, then the
// same arithmetic as the map's.
struct Point {
    double position, time;
    float spb;
    int32_t type;
};
// Needs an index within points. On a ramp the tempo is linear in ticks, k / 480 * x + c BPM, and
// integrating 60 / tempo over the beats gives the logarithm. From 60 BPM at tick 0 to 120 BPM at
// tick 960, k is 30 and c is 60, so tick 480 lies at 2 * ln(90 / 60) = 0.811 seconds.
double segmentSeconds(const std::vector<Point>& points, size_t e, double x)
{
    const Point& p = points[e];
    const Point* n = e + 1 < points.size() ? &points[e + 1] : nullptr;
    // The next point's type decides whether this stretch is a ramp. Two points at one position
    // would make k divide by zero, so they take the constant formula.
    if (n && n->type == 1 && n->position != p.position) {
        const double be = float(60.0 / p.spb), bn = float(60.0 / n->spb);
        const double k = 480.0 * (bn - be) / (n->position - p.position);
        const double c = be - k * p.position / 480.0;
        // Equal tempos at both ends make k zero, and 60 / k could not be used; c is then the
        // constant tempo.
        if (k == 0.0)
            return p.time + (60.0 / c) * (x - p.position) / 480.0;
        return p.time + (60.0 / k) * (std::log(k / 480.0 * x + c) - std::log(k / 480.0 * p.position + c));
    }
    return p.time + double(p.spb) * (x - p.position) / 480.0;
}

// Needs at least one point. A position before the first is converted from point 0, and of several
// points at one position the last counts, as with the halving.
double linearTicksToSeconds(const std::vector<Point>& points, double x)
{
    size_t e = 0;
    while (e + 1 < points.size() && points[e + 1].position <= x)
        ++e;
    return segmentSeconds(points, e, x);
}

// The peer: the point in force found by halving a plain vector, the same arithmetic.
double vectorTicksToSeconds(const std::vector<Point>& points, double x)
{
    // Finds the first point beyond x, so the one before it is in force: with points at 0, 960 and
    // 1920, x = 960 gives index 2 and segment 1.
    auto after = std::upper_bound(points.begin(), points.end(), x,
                                  [](double value, const Point& p) { return value < p.position; });
    // At begin, x lies before the first point, and subtracting 1 would wrap to a huge index.
    return segmentSeconds(points, after == points.begin() ? 0 : size_t(after - points.begin()) - 1, x);
}

double vectorSecondsToTicks(const std::vector<Point>& points, double x)
{
    // Halving by time relies on the times rising with the positions, which positive tempos ensure.
    auto after = std::upper_bound(points.begin(), points.end(), x,
                                  [](double value, const Point& p) { return value < p.time; });
    const size_t e = after == points.begin() ? 0 : size_t(after - points.begin()) - 1;
    const Point& p = points[e];
    const Point* n = e + 1 < points.size() ? &points[e + 1] : nullptr;
    if (n && n->type == 1 && n->position != p.position) {
        const double be = float(60.0 / p.spb), bn = float(60.0 / n->spb);
        const double k = 480.0 * (bn - be) / (n->position - p.position);
        const double c = be - k * p.position / 480.0;
        if (k == 0.0)
            return p.position + 480.0 * c * (x - p.time) / 60.0;
        // Undoes the logarithm to get the tempo at x, then solves the line for the tick. With k =
        // 30 and c = 60, 0.811 seconds gives 90 BPM, and (90 - 60) / (30 / 480) is tick 480.
        return (std::exp(std::log(k / 480.0 * p.position + c) + k * (x - p.time) / 60.0) - c) / (k / 480.0);
    }
    return p.position + 480.0 * (x - p.time) / double(p.spb);
}

// Reads times that must already be calculated, so the writer has to be gone. The cast relies on
// makeMap inserting MTempoEvent objects.
std::vector<Point> pointsOf(MTempoTrackEvent* track)
{
    std::vector<Point> points;
    const MEventArray& events = track->getTempoNode()->getEvents();
    for (int32_t i = 0; i < events.getCount(); ++i) {
        auto* e = static_cast<MTempoEvent*>(events.eventAt(i));
        points.push_back({e->getStart(), e->getTime(), e->getSecondsPerBeat(), e->getType()});
    }
    return points;
}

// Runs the conversion over every probe per iteration, counting allocations.
template <class Convert>
void measure(benchmark::State& state, const std::vector<double>& xs, Convert convert)
{
    long allocated = 0;
    for (auto _ : state) {
        // Read inside the iteration, so that allocations made earlier for the track and the probes
        // are not charged to the conversions.
        const long before = allocations.load(std::memory_order_relaxed);
        double sum = 0.0;
        for (double x : xs)
            sum += convert(x);
        benchmark::DoNotOptimize(sum);
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
    // The inverted rate is in seconds per conversion: 4,096,000 conversions in 0.04096 seconds
    // give 1e-8, which the console shows as 10n.
    state.counters["ns_per_conversion"] = benchmark::Counter(double(state.iterations()) * double(xs.size()),
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = double(allocated);
    if (allocated != 0)
        state.SkipWithError("a conversion allocated");
}

void BM_TicksToSeconds(benchmark::State& state)
{
    MTempoTrackEvent* track = makeMap(int(state.range(0)));
    const TTempoMap* map = track->getTempoMap();
    measure(state, probes(960.0 * double(state.range(0))), [map](double x) { return map->ticksToSeconds(x); });
    track->release();
}
BENCHMARK(BM_TicksToSeconds)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);

void BM_SecondsToTicks(benchmark::State& state)
{
    MTempoTrackEvent* track = makeMap(int(state.range(0)));
    const TTempoMap* map = track->getTempoMap();
    // The end in seconds comes from the map, so these probes cover the same stretch as the tick
    // benchmark's.
    measure(state, probes(map->ticksToSeconds(960.0 * double(state.range(0)))),
            [map](double x) { return map->secondsToTicks(x); });
    track->release();
}
BENCHMARK(BM_SecondsToTicks)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);

void BM_TicksToSecondsVector(benchmark::State& state)
{
    MTempoTrackEvent* track = makeMap(int(state.range(0)));
    const std::vector<Point> points = pointsOf(track);
    measure(state, probes(960.0 * double(state.range(0))),
            [&points](double x) { return vectorTicksToSeconds(points, x); });
    track->release();
}
BENCHMARK(BM_TicksToSecondsVector)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);

void BM_SecondsToTicksVector(benchmark::State& state)
{
    MTempoTrackEvent* track = makeMap(int(state.range(0)));
    const std::vector<Point> points = pointsOf(track);
    measure(state, probes(track->getTempoMap()->ticksToSeconds(960.0 * double(state.range(0)))),
            [&points](double x) { return vectorSecondsToTicks(points, x); });
    track->release();
}
BENCHMARK(BM_SecondsToTicksVector)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);

void BM_TicksToSecondsLinearScan(benchmark::State& state)
{
    MTempoTrackEvent* track = makeMap(int(state.range(0)));
    const std::vector<Point> points = pointsOf(track);
    // With 10,000 points a conversion walks about 5,000 of them, some 20 million steps per
    // iteration.
    measure(state, probes(960.0 * double(state.range(0))),
            [&points](double x) { return linearTicksToSeconds(points, x); });
    track->release();
}
BENCHMARK(BM_TicksToSecondsLinearScan)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);

void BM_GetBarPosition(benchmark::State& state)
{
    auto* track = new MSignatureTrackEvent;
    {
        // The inner block ends the writer before the map is fetched and read.
        MSignatureTrackAccessor writer(track->getSignatureNode(), MSignatureTrackAccessor::kWriteUnlocked);
        for (int i = 0; i < state.range(0); ++i)
            writer.insert(new MTimeSignatureEvent(i * 3840, int16_t(2 + i % 6), int16_t(i % 2 ? 8 : 4)));
    }
    const TSignatureMap* map = track->getSignatureMap();
    measure(state, probes(3840.0 * double(state.range(0))), [map](double x) {
        TBarPosition position;
        map->getBarPosition(int32_t(x), position);
        return double(position.bar);
    });
    track->release();
}
BENCHMARK(BM_GetBarPosition)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// The peer: the same signatures in a plain vector of the snapshot's widths, halved, and
// the same bar arithmetic (positions at or after 0).
struct Signature {
    int32_t position;
    int16_t numerator, denominator;
    // Lengths in ticks: 7/8 has a beat of 1920 / 8 = 240 and a bar of 7 * 240 = 1680.
    int32_t bar, beat;
    int64_t barsBefore;
};
void BM_GetBarPositionVector(benchmark::State& state)
{
    std::vector<Signature> signatures;
    int64_t bars = 0;
    for (int i = 0; i < state.range(0); ++i) {
        const auto numerator = int16_t(2 + i % 6);
        const auto denominator = int16_t(i % 2 ? 8 : 4);
        const int32_t beat = 1920 / denominator;
        signatures.push_back({i * 3840, numerator, denominator, beat * numerator, beat, bars});
        // Rounds up, so a bar cut short by the next signature counts as a whole one: 3/8 has bars
        // of 720 ticks, and 3840 / 720 = 5.33 becomes 6.
        bars += (3840 + beat * numerator - 1) / (beat * numerator);
    }
    measure(state, probes(3840.0 * double(state.range(0))), [&signatures](double x) {
        const auto ticks = int64_t(int32_t(x));
        auto after = std::upper_bound(signatures.begin(), signatures.end(), ticks,
                                      [](int64_t value, const Signature& s) { return value < s.position; });
        // The arguments start at 1, so there is a front to fall back on.
        const Signature& e = after == signatures.begin() ? signatures.front() : *(after - 1);
        TBarPosition position;
        const int64_t d = ticks - e.position;
        // Tick 5000 falls under the 3/8 at 3840, which has 4 bars before it: d is 1160, b is 1 and
        // rem is 440, giving bar 5, beat 1, tick 200 and a bar start of 4560.
        const int64_t b = d / e.bar;
        const int64_t rem = d - b * e.bar;
        position.barStart = int32_t(ticks - rem);
        position.nextChange = after == signatures.end() ? INT32_MAX : after->position;
        position.bar = int32_t(e.barsBefore + b);
        position.beat = int32_t(rem / e.beat);
        position.tick = int32_t(rem % e.beat);
        position.signaturePosition = e.position;
        position.numerator = e.numerator;
        position.denominator = e.denominator;
        // Just the bar is returned, so without this the optimizer could drop the work for the
        // other fields.
        benchmark::DoNotOptimize(position);
        return double(position.bar);
    });
}
BENCHMARK(BM_GetBarPositionVector)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// A change through a write accessor: on its release every time is recalculated and the
// map's readers get a new snapshot.
void BM_RecalculateOnRelease(benchmark::State& state)
{
    MTempoTrackEvent* track = makeMap(int(state.range(0)));
    for (auto _ : state) {
        MTempoTrackAccessor writer(track->getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
        // Needs two events or more. Putting the same event back leaves the map unchanged for the
        // next iteration, and relies on remove leaving the event alive. The writer's release at
        // the end of the loop body is part of the timed work.
        MEvent* second = writer.at(1);
        writer.remove(second);
        writer.insert(second);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    track->release();
}
BENCHMARK(BM_RecalculateOnRelease)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_RecalculateTimes(benchmark::State& state)
{
    MTempoTrackEvent* track = makeMap(int(state.range(0)));
    {
        // The block ends the accessor before the track it works on is released.
        MTempoTrackAccessor accessor(track->getTempoNode(), MTempoTrackAccessor::kReadUnlocked);
        for (auto _ : state)
            accessor.recalculateTimes();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    track->release();
}
BENCHMARK(BM_RecalculateTimes)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the benchmarks run, since they create model objects.
    registerModel();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
