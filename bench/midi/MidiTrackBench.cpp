// A MIDI track's playback queue: 10 000 events handed to queuePlaybackEvent and sent by
// prepareStart, against a plain sorted insert into a vector and a walk of the same events.
// The player hands events over nearly in time order (it collects a window at a time), so
// the times come in ascending with a little jitter; the shuffled case shows the worst.
#include "devices/core/PMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MidiTracksRegistration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kEvents = 10000;

std::vector<double> times(bool shuffled)
{
    std::vector<double> out(kEvents);
    uint32_t seed = 2024;
    for (int i = 0; i < kEvents; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[size_t(i)] = i * 0.01 + (seed % 1000u) * 0.00002; // up to 0.02 s of jitter
    }
    if (shuffled)
        for (int i = kEvents - 1; i > 0; --i) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(out[size_t(i)], out[size_t(seed % uint32_t(i + 1))]);
        }
    return out;
}

PMidiEvent* makeEvent(double time)
{
    auto* event = new PMidiEvent(0x90, 60, 100);
    event->setTime(time);
    return event;
}

void trackQueue(benchmark::State& state)
{
    static const bool registered = (registerMidiTracks(), true);
    (void)registered;
    const std::vector<double> in = times(state.range(0) != 0);
    PortReference connection;
    connection.kind = PortReference::kDevicePort;
    auto* track = new MMidiTrack(nullptr, connection);
    for (auto _ : state) {
        for (double t : in)
            track->queuePlaybackEvent(makeEvent(t));
        track->prepareStart();
        benchmark::DoNotOptimize(track->getSentCount());
        track->flushQueue();
    }
    track->release();
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(trackQueue)->Arg(0)->Arg(1);

// The floor: the same events inserted in time order (equal times after the earlier ones)
// into a vector, then walked in order and released.
void sortedVector(benchmark::State& state)
{
    const std::vector<double> in = times(state.range(0) != 0);
    std::vector<PMidiEvent*> queue;
    queue.reserve(kEvents);
    for (auto _ : state) {
        for (double t : in) {
            PMidiEvent* event = makeEvent(t);
            const auto at = std::upper_bound(queue.begin(), queue.end(), t,
                                             [](double time, const PMidiEvent* e) { return time < e->getTime(); });
            queue.insert(at, event);
        }
        int64_t sent = 0;
        for (PMidiEvent* event : queue) {
            event->setFlag(0x20, true);
            sent += event->getData1();
            event->release();
        }
        benchmark::DoNotOptimize(sent);
        queue.clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(sortedVector)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
