// Writing and reading 10,000 audio events (one clip, every third with a fade-in, a
// description) through the binary object archive, against as many plain event records
// (the event base's record alone) in the same run: "ratio" is the audio events' time over
// the plain events' time, and should stay within 2.
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kEvents = 10000;

// An event with only the base's fields.
class PlainEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(PlainEvent, MEvent)
public:
    CmObject* clone() const override { return new PlainEvent(*this); }
    void setStart(double v) override { start_ = v; }
    double getStart() const override { return start_; }
    void setLength(double v) override { length_ = v; }
    double getLength() const override { return length_; }
    void setOffset(double v) override { offset_ = v; }
    double getOffset() const override { return offset_; }

private:
    double start_ = 0.0, length_ = 0.0, offset_ = 0.0;
};

// The library may call a benchmark function several times while it settles the iteration count;
// the function-local static makes the registration run on the first call alone.
void registerOnce()
{
    static const bool registered = [] {
        registerAudioTracks();
        registerClass<PlainEvent>(MEvent::classRecord(), &createDefaultInstance<PlainEvent>, 0);
        return true;
    }();
    (void)registered;
}

// Writes every event, reads them all back; seconds taken.
double roundTrip(const std::vector<MEvent*>& events, const char* expected)
{
    // The measured span covers creating the stream, writing, reading, and releasing the objects
    // and the stream.
    const auto begin = std::chrono::steady_clock::now();
    auto* stream = new FMemoryStream;
    {
        // The block destroys the writer before the stream is rewound, so the two archives never
        // use the stream at the same time.
        FBinaryArchive writer(stream, true);
        for (MEvent* event : events)
            writer.writeObject(event, true);
    }
    stream->rewind();
    {
        FBinaryArchive reader(stream, false);
        // Set for plain events too, so both kinds are read under the same filter.
        reader.setClassFilter(&MAudioEvent::archiveClasses());
        // Reads exactly as many objects as were written. The caller owns each returned object and
        // releases it at once; a null result is passed over.
        for (size_t i = 0; i < events.size(); ++i)
            if (CmObject* object = reader.readObject(expected, true))
                object->release();
    }
    stream->release();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_AudioEventArchive(benchmark::State& state)
{
    registerOnce();
    auto* audio = new AudioMemoryStream;
    audio->setNumChannels(1);
    audio->setBitsPerSample(16);
    audio->setSampleRate(44100.0);
    audio->setLength(64);
    auto* clip = new PAudioClip(audio);
    // Drops the local reference once the clip has been given the stream.
    audio->release();
    std::vector<MEvent*> audioEvents, plainEvents;
    for (int i = 0; i < kEvents; ++i) {
        auto* event = new MAudioEvent(clip);
        event->setStart(i * 0.5);
        event->setLength(20000.0);
        event->setOffset(double(i % 7));
        // True for i = 0, 3, ... 9999, which is 3,334 of the 10,000 events; those get both the
        // fade-in and the description.
        if (i % 3 == 0) {
            event->setFadeInLength(100.0);
            event->setDescription("Take");
        }
        audioEvents.push_back(event);
        // Start, length and offset match the audio event's: for i = 8 both start at 4.0 with
        // offset 1. The ratio therefore reflects what an audio event adds to them.
        auto* plain = new PlainEvent;
        plain->setStart(i * 0.5);
        plain->setLength(20000.0);
        plain->setOffset(double(i % 7));
        plainEvents.push_back(plain);
    }
    double audioSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        // Both kinds run in every iteration, so a change in machine load tends to affect both
        // sums. The library's own time for this benchmark is the two together.
        audioSeconds += roundTrip(audioEvents, "MAudioEvent");
        plainSeconds += roundTrip(plainEvents, "MEvent");
    }
    FArchive::releaseKeptObjects();
    state.counters["audio_ms"] = audioSeconds * 1000.0 / double(state.iterations());
    state.counters["plain_ms"] = plainSeconds * 1000.0 / double(state.iterations());
    // Both sums cover the same iterations, so the count cancels out: 0.06 s against 0.04 s gives
    // 1.5.
    state.counters["ratio"] = audioSeconds / plainSeconds;
    // The events go first and the clip they were all built on goes last.
    for (MEvent* event : audioEvents)
        event->release();
    for (MEvent* event : plainEvents)
        event->release();
    clip->release();
}
BENCHMARK(BM_AudioEventArchive)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
