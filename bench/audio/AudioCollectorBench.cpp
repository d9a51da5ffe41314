// Collecting the segments of a track of 500 and of 5000 audio events (one clip, every other
// event with rendered fades spliced in) in the same run: "ratio" is the 5000 events' time
// over the 500 events' time and should stay near 10 (the collection is linear in events).
#include "audio/clips/PAudioClip.h"
#include "audio/editing/EditingRegistration.h"
#include "audio/editing/MAudioPlayer.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace lumetra;

// Builds two tracks that differ only in their number of events and times the collection of both in
// every pass, so their ratio comes from the same conditions. The clip and the fades are memory
// streams that are given a length but no samples, which keeps files out of the measurement. A
// track is built once before the loop and collected repeatedly. Timing is taken inside the
// collection itself, because the benchmark's own time covers both tracks together.
AudioMemoryStream* memory(int64_t frames)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(2);
    stream->setBitsPerSample(16);
    stream->setSampleRate(44100.0);
    stream->setLength(frames);
    return stream;
}

// Holds its own references to the root, track, clip and fade stream, and gives them up in the
// destructor.
struct Track {
    explicit Track(int32_t events)
    {
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        // Leaves room after the last event: 500 events start at 0 to 998 in a length of 1010.
        root->setLength(events * 2.0 + 10.0);
        root->setSampleRate(44100.0f);
        track = new MAudioTrackEvent(root, PortReference(), "Track");
        AudioMemoryStream* audio = memory(441000);
        clip = new PAudioClip(audio);
        audio->release();
        fade = memory(441);
        for (int32_t i = 0; i < events; ++i) {
            auto* event = new MAudioEvent(clip);
            event->setStart(i * 2.0);
            // Offsets cycle through 0 to 600 frames, so an event of 44100 frames stays well inside
            // the clip's 441000.
            event->setOffset(double(i % 7) * 100.0);
            event->setLength(44100.0);
            // Even events get both fades, 250 of 500. All of them share one stream, whose 441
            // frames equal the fade length.
            if (i % 2 == 0) {
                event->setFadeInLength(441.0);
                event->getFadeIn()->setFile(fade);
                event->setFadeOutLength(441.0);
                event->getFadeOut()->setFile(fade);
            }
            track->getNode()->addEvent(event);
        }
    }
    ~Track()
    {
        // The track goes before the clip and the fade its events were given, and the root goes
        // last.
        track->release();
        clip->release();
        fade->release();
        MProject::resetForTesting();
        root->release();
    }
    // Seconds for one collection of the whole track.
    double collect() const
    {
        const auto begin = std::chrono::steady_clock::now();
        // A fresh collector each time, so no segments carry over from an earlier pass. Its
        // construction is timed; its destruction is not, as the clock is read before it goes out
        // of scope.
        MAudioCollector collector;
        collector.collect(MContext(root), track, 0.0, 0.0);
        benchmark::DoNotOptimize(collector.getResult().getCount());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    MRoot* root = nullptr;
    MAudioTrackEvent* track = nullptr;
    PAudioClip* clip = nullptr;
    AudioMemoryStream* fade = nullptr;
};

void BM_AudioCollector(benchmark::State& state)
{
    // The library may call this function several times to find its iteration count; the static
    // keeps registration to one run.
    static const bool registered = [] {
        registerAudioEditing();
        return true;
    }();
    (void)registered;
    Track small(500), large(5000);
    double smallSeconds = 0.0, largeSeconds = 0.0;
    for (auto _ : state) {
        smallSeconds += small.collect();
        largeSeconds += large.collect();
    }
    state.counters["events500_ms"] = smallSeconds * 1000.0 / double(state.iterations());
    state.counters["events5000_ms"] = largeSeconds * 1000.0 / double(state.iterations());
    // Both sums cover the same number of passes, so they divide directly: 2 ms against 20 ms gives
    // 10.
    state.counters["ratio"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_AudioCollector)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
