// The chorder over 10^5 played notes, each key's eight variations chords of eight notes chosen
// by velocity, against "No Effect" handing on the same output: the played notes and as many
// chord notes as the chorder sends (the peer: the same events to the same port, without the
// held keys, the variation and the zone that make them).
#include "bench/midi/EffectBenchHost.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/builtin/BuiltinEffectsRegistration.h"
#include "midi/effects/builtin/ChordProcessor.h"
#include "ui/controls/UValue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kNotes = 100000;
constexpr int kChordNotes = 8;

class Counter : public PMidiInput, public PMidiInputHandler {
public:
    Counter() : PMidiInput(nullptr, "Counter") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        sum += event->getData1() + event->getData2();
        ++count;
    }
    int64_t sum = 0;
    int64_t count = 0;
};

// Keys 30..97 over and over, velocities 1..127, a note every 10 ms lasting 25 ms.
std::vector<PMidiEvent*> played()
{
    std::vector<PMidiEvent*> notes;
    for (int n = 0; n < kNotes; ++n) {
        auto* note = new PMidiEvent(0x90, uint8_t(30 + n % 68), uint8_t(1 + n % 127));
        note->setTime(n * 0.01);
        note->setLength(0.025);
        notes.push_back(note);
    }
    return notes;
}

void chorder(benchmark::State& state)
{
    registerMidiEffectsBuiltin();
    bench::EffectBenchHost host;
    auto* effect = new ChordProcessor;
    effect->bind(&host, 1, true, false);
    effect->getParameterTag("chordmode")->changeValue(ChordProcessor::kAllNotes);
    effect->getParameterTag("switchMode")->changeValue(ChordProcessor::kVelocitySwitch);
    effect->getParameterTag("variationLimiter")->changeValue(ChordProcessor::kVariations);
    // Every key's variation v: eight notes from key - 16 + v up in steps of 4, all on the keyboard.
    for (int key = 0; key < ChordProcessor::kKeys; ++key)
        for (int v = 0; v < ChordProcessor::kVariations; ++v)
            for (int i = 0; i < kChordNotes; ++i)
                effect->setNote(ChordProcessor::zoneIndex(key, v), (key + 112 + v + 4 * i) % 128, true);
    Counter out;
    effect->getEffectOutput()->connect(&out);
    const std::vector<PMidiEvent*> notes = played();
    for (auto _ : state) {
        for (PMidiEvent* note : notes)
            effect->processEvent(note);
        benchmark::DoNotOptimize(out.sum);
    }
    state.counters["events per pass"] = double(out.count) / double(state.iterations());
    for (PMidiEvent* note : notes)
        note->release();
    out.disconnectAll();
    effect->release();
}
BENCHMARK(chorder)->Unit(benchmark::kMillisecond);

void noEffect(benchmark::State& state)
{
    bench::EffectBenchHost host;
    auto* effect = new PMidiEffectBase(PMidiEffectBase::kNoEffect, nullptr, 0, true, false);
    effect->bind(&host, 1, true, false);
    Counter out;
    effect->getEffectOutput()->connect(&out);
    const std::vector<PMidiEvent*> notes = played();
    for (auto _ : state) {
        for (PMidiEvent* note : notes)
            for (int i = 0; i <= kChordNotes; ++i)
                effect->processEvent(note);
        benchmark::DoNotOptimize(out.sum);
    }
    state.counters["events per pass"] = double(out.count) / double(state.iterations());
    for (PMidiEvent* note : notes)
        note->release();
    out.disconnectAll();
    effect->release();
}
BENCHMARK(noEffect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
