// One window of the MIDI player over a project of 100 MIDI tracks with 10 000 notes each
// (20 notes a second for 500 s), against the 0.5 s of play time that a chunk must at least
// cover: "realtime" is the window's cost as a share of that chunk. The window is taken in
// the middle of the project, so every part's walk has to seek to it.
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "transport/TGTransport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kTracks = 100;
constexpr int kEvents = 10000;
constexpr double kNoteStep = 0.05; // seconds
constexpr double kTicksPerSecond = 960.0;

struct Project {
    MRoot* root = nullptr;
    std::vector<MMidiTrackEvent*> tracks;

    Project()
    {
        root = new MRoot(nullptr, "Bench");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(kEvents * kNoteStep + 10.0);
        for (int t = 0; t < kTracks; ++t) {
            MMidiTrackEvent* track = MMidiTrackEvent::create(root);
            root->getNode()->addEvent(track);
            track->activate();
            auto* part = new MMidiPartEvent("Part", track->getDomain());
            part->setStart(0.0);
            part->setLength(kEvents * kNoteStep * kTicksPerSecond);
            for (int i = 0; i < kEvents; ++i) {
                auto* note = new MMidiNote(36 + (i + t) % 60, 100);
                note->setStart(i * kNoteStep * kTicksPerSecond);
                note->setLength(kNoteStep * 0.5 * kTicksPerSecond);
                part->getNode()->addEvent(note);
            }
            track->getNode()->addEvent(part);
            tracks.push_back(track);
        }
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
    }
    ~Project()
    {
        for (MMidiTrackEvent* track : tracks) {
            track->getMidiTrack()->flushQueue();
            track->deactivate();
        }
        MProject::resetForTesting();
        root->release();
    }
};

void playerWindow(benchmark::State& state)
{
    static const bool registered = (registerMidiTracks(), MMidiPlayer::createInstance(), true);
    (void)registered;
    Project project;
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
