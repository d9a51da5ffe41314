// 10^6 note-ons through one built-in MIDI effect against the same notes through "No Effect"
// (the peer: the plain pass-on of the same events to the same port), each effect in an
// insert slot feeding a port that counts.
#include "bench/midi/EffectBenchHost.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "midi/effects/MidiCompressor.h"
#include "midi/effects/MidiEffectsRegistration.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/ReGroover.h"
#include "midi/effects/TrackParaEffect.h"
#include "ui/controls/UValue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

// Measures what a MIDI effect costs per note by pushing one prepared list of events through it
// into a summing input. Each benchmark function creates and configures its effect, then hands it
// to a shared routine that binds it to a host, connects the output, times the passes and releases
// everything. As the events and the receiver are the same for all of them, differences in time
// come from the effect and what it sends.
constexpr int kEvents = 1000000;


class Counter : public PMidiInput, public PMidiInputHandler {
public:
    // The object is its own handler, so whatever reaches this input ends up in handleMidiEvent
    // below.
    Counter() : PMidiInput(nullptr, "Counter") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override { sum += event->getData2() + int64_t(event->getTime()); }
    int64_t sum = 0;
};

// Takes over the caller's reference to the effect and releases it at the end, so callers must not
// use the effect afterwards.
void run(benchmark::State& state, PMidiEffectBase* effect)
{
    // The static initializer registers once per process, however many benchmarks call this
    // function; the comma expression merely supplies a value to store.
    static const bool registered = (registerMidiEffects(), true);
    (void)registered;
    bench::EffectBenchHost host;
    effect->bind(&host, 1, true, false);
    Counter out;
    effect->getEffectOutput()->connect(&out);
    std::vector<PMidiEvent*> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        // Channels cycle through 16, keys through 0..127 and velocities through 1..127. Velocity 0
        // is left out because a note-on with it means note-off in MIDI. Event 126 has velocity
        // 127, event 127 has 1 again.
        auto* event = new PMidiEvent(uint8_t(0x90 | (i & 15)), uint8_t(i & 127), uint8_t(1 + i % 127));
        // Starts lie 0.001 apart and each note lasts 0.1, so about 100 notes overlap at a time.
        event->setTime(i * 0.001);
        event->setLength(0.1);
        events.push_back(event);
    }
    for (auto _ : state) {
        // The same event objects go in on every pass, which keeps their allocation out of the
        // measured loop.
        for (PMidiEvent* event : events)
            effect->processEvent(event);
        benchmark::DoNotOptimize(out.sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
    for (PMidiEvent* event : events)
        event->release();
    // The counter is a local object, so its connection is cut before it goes out of scope.
    out.disconnectAll();
    effect->release();
}

void noEffect(benchmark::State& state) { run(state, new PMidiEffectBase(PMidiEffectBase::kNoEffect, nullptr, 0, true, false)); }
BENCHMARK(noEffect)->Unit(benchmark::kMillisecond);

void quantizer(benchmark::State& state)
{
    auto* effect = new ReGroover();
    effect->getParameterTag("swing")->changeValue(50);
    effect->getParameterTag("strength")->changeValue(75);
    effect->getParameterTag("delay")->changeValue(10);
    run(state, effect);
}
BENCHMARK(quantizer)->Unit(benchmark::kMillisecond);

void compress(benchmark::State& state)
{
    auto* effect = new MidiCompressor();
    effect->getParameterTag("ratio")->changeValue(5);
    effect->getParameterTag("gain")->changeValue(10);
    run(state, effect);
}
BENCHMARK(compress)->Unit(benchmark::kMillisecond);

// Every modifier on: delay, transposition, velocity shift, both compressions, a random
// position and velocity, a velocity and a note limit and a scale.
void trackFx(benchmark::State& state)
{
    auto* effect = new TrackParaEffect();
    // The enumerators are cast to int because a braced list in a range-for needs one element type,
    // here a pair of const char* and int.
    for (const auto& [name, value] :
         {std::pair{"transpose", 5}, std::pair{"velocityShift", 10}, std::pair{"delay", 10},
          std::pair{"random1Target", int(TrackParaEffect::kRandomPosition)}, std::pair{"random1Max", 5},
          std::pair{"random1Min", -5}, std::pair{"random2Target", int(TrackParaEffect::kRandomVelocity)},
          std::pair{"random2Max", 5}, std::pair{"random2Min", -5},
          std::pair{"range1Target", int(TrackParaEffect::kVelocityLimit)}, std::pair{"range1Max", 120},
          std::pair{"range1Min", 20}, std::pair{"range2Target", int(TrackParaEffect::kNoteLimit)},
          std::pair{"range2Max", 110}, std::pair{"range2Min", 20}, std::pair{"scale", 0}, std::pair{"scaleNote", 2}})
        effect->getParameterTag(name)->changeValue(value);
    // These two are set as a fraction, 3 and 4, which needs the rational type. The cast is
    // unchecked, so a name added here must belong to a URationalValue.
    for (const char* name : {"lengthCompression", "velocityCompression"})
        static_cast<URationalValue*>(effect->getParameterTag(name))->changeFraction(3, 4);
    run(state, effect);
}
BENCHMARK(trackFx)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
