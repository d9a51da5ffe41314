// "Merge Midi in Loop" over 16 MIDI tracks of 2,000 notes each: the run with the tracks'
// inserts (a transposing "Track FX" in slot 1 of every channel), against the same run with
// the inserts left out, which merges the played events as they are. "ratio" is what the
// inserts cost the merge, measured in one run over the same project.
#include "bench/midi/MidiBenchProject.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiMergeCollector.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "midi/tracks/PMidiChannel.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kTracks = 16;
constexpr int kEvents = 2000;
constexpr double kNoteStep = 0.05; // seconds: 100 s of notes

// Every channel transposes by an octave in insert slot 1.
void addTranspose(MMidiTrackEvent& track)
{
    PMidiChannel* channel = track.getMidiTrack()->getChannel();
    if (!channel->isRunning())
        channel->startEffects();
    channel->setEffect(true, 1, TrackParaEffect::kComponent);
    if (UValue* transpose = channel->getInsert(1)->getParameterTag("transpose"))
        transpose->changeValue(12);
    channel->getInsertOnValue(1).changeValue(1);
}

// One merge into a new part; the seconds it took and the events it made.
double mergeOnce(const bench::MidiBenchProject& project, bool inserts, int32_t& made)
{
    auto* part = new MMidiPartEvent("Merged", project.tracks[0]->getDomain());
    auto* collector = new MidiMergeCollector(inserts, false);
    const auto begin = std::chrono::steady_clock::now();
    collector->run(part->getNode(), project.tracks[0]->getDomain());
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    made = part->getNode()->getEventCount();
    collector->release();
    part->release();
    return spent;
}

void mergeThroughInserts(benchmark::State& state)
{
    static const bool registered = (registerMidiTracks(), MMidiPlayer::createInstance(), true);
    (void)registered;
    gTransport().startClock();
    gTransport().tick();
    bench::MidiBenchProject project(kTracks, kEvents, kNoteStep, &addTranspose);
    gTransport().setLocators(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, kEvents * kNoteStep));
    double withInserts = 0.0;
    double plain = 0.0;
    int32_t made = 0;
    int32_t plainMade = 0;
    for (auto _ : state) {
        withInserts += mergeOnce(project, true, made);
        state.PauseTiming();
        plain += mergeOnce(project, false, plainMade);
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["inserts_ms"] = withInserts / iterations * 1000.0;
    state.counters["plain_ms"] = plain / iterations * 1000.0;
    state.counters["ratio"] = plain > 0.0 ? withInserts / plain : 0.0;
    state.counters["events"] = made;
    state.counters["plain_events"] = plainMade;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTracks * kEvents);
}
BENCHMARK(mergeThroughInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
