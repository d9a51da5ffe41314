// One window of the MIDI player over a project of 100 MIDI tracks with 10 000 notes each
// (20 notes a second for 500 s), against the 0.5 s of play time that a chunk must at least
// cover: "realtime" is the window's cost as a share of that chunk. The window is taken in
// the middle of the project, so every part's walk has to seek to it.
#include "bench/midi/MidiBenchProject.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "transport/TGTransport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kTracks = 100;
constexpr int kEvents = 10000;
constexpr double kNoteStep = 0.05; // seconds

void playerWindow(benchmark::State& state)
{
    static const bool registered = (registerMidiTracks(), MMidiPlayer::createInstance(), true);
    (void)registered;
    bench::MidiBenchProject project(kTracks, kEvents, kNoteStep);
    MMidiPlayer* player = MMidiPlayer::get();
    const double from = kEvents * kNoteStep / 2.0;
    const double chunk = player->getMinimumChunk();
    double spent = 0.0;
    for (auto _ : state) {
        MPlayWindow window;
        const auto begin = std::chrono::steady_clock::now();
        player->collectWindow(from, from + chunk, window, false);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        for (MMidiTrackEvent* track : project.tracks)
            track->getMidiTrack()->flushQueue();
        state.ResumeTiming();
    }
    const double perWindow = spent / double(state.iterations());
    state.counters["window_ms"] = perWindow * 1000.0;
    state.counters["realtime"] = perWindow / chunk;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTracks * int64_t(chunk / kNoteStep));
}
BENCHMARK(playerWindow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
