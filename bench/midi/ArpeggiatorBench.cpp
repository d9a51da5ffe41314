// The arpeggiator over 10^5 ticks of a held chord of twelve keys, a 16th at a time, as the
// MIDI player steps it (every 48 ticks), against "No Effect" handing on the same keys and as
// many notes as the arpeggiator sends (the peer: the same output to the same port, without
// the engine that makes it).
#include "bench/midi/EffectBenchHost.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/builtin/BuiltinEffectsRegistration.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "ui/controls/UValue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

constexpr double kTicks = 100000.0;
constexpr double kTicksPerSecond = 960.0;
constexpr double kStepSeconds = 0.05;
constexpr int kKeys = 12;
// One note a 16th (120 ticks) from tick 0 on.
constexpr int kNotes = int((kTicks - 1.0) / 120.0) + 1;

class Counter : public PMidiInput, public PMidiInputHandler {
public:
    Counter() : PMidiInput(nullptr, "Counter") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        sum += event->getData1() + int64_t(event->getTime());
        ++count;
    }
    int64_t sum = 0;
    int64_t count = 0;
};

std::vector<PMidiEvent*> chord()
{
    std::vector<PMidiEvent*> keys;
    for (int k = 0; k < kKeys; ++k) {
        auto* key = new PMidiEvent(0x90, uint8_t(40 + 3 * k), 100);
        key->setTime(0.0);
        key->setLength(2.0 * kTicks / kTicksPerSecond); // held past the end
        keys.push_back(key);
    }
    return keys;
}

PMidiPlayerState at(double now)
{
    PMidiPlayerState state;
    state.active = true;
    state.now = now;
    return state;
}

void arpeggiator(benchmark::State& state)
{
    registerMidiEffectsBuiltin();
    bench::EffectBenchHost host;
    auto* effect = new PMidiArpeggiator;
    effect->bind(&host, 1, true, false);
    effect->getParameterTag("ArpeggiatorRange")->changeValue(116); // all twelve keep their pitch
    Counter out;
    effect->getEffectOutput()->connect(&out);
    const std::vector<PMidiEvent*> keys = chord();
    const double end = kTicks / kTicksPerSecond;
    for (auto _ : state) {
        effect->onStop();
        effect->onLocate(0.0);
        effect->advance(at(0.0));
        for (PMidiEvent* key : keys)
            effect->processEvent(key);
        for (double now = kStepSeconds; now < end + kStepSeconds; now += kStepSeconds)
            effect->advance(at(now));
        benchmark::DoNotOptimize(out.sum);
    }
    state.counters["notes per pass"] = double(out.count) / double(state.iterations());
    state.counters["lost"] = double(effect->getLostEventCount());
    for (PMidiEvent* key : keys)
        key->release();
    out.disconnectAll();
    effect->release();
}
BENCHMARK(arpeggiator)->Unit(benchmark::kMillisecond);

void noEffect(benchmark::State& state)
{
    bench::EffectBenchHost host;
    auto* effect = new PMidiEffectBase(PMidiEffectBase::kNoEffect, nullptr, 0, true, false);
    effect->bind(&host, 1, true, false);
    Counter out;
    effect->getEffectOutput()->connect(&out);
    const std::vector<PMidiEvent*> keys = chord();
    std::vector<PMidiEvent*> notes;
    for (int n = 0; n < kNotes; ++n) {
        auto* note = new PMidiEvent(0x90, uint8_t(40 + 3 * (n % kKeys)), 100);
        note->setTime(n * 120.0 / kTicksPerSecond);
        note->setLength(0.125);
        notes.push_back(note);
    }
    for (auto _ : state) {
        for (PMidiEvent* key : keys)
            effect->processEvent(key);
        for (PMidiEvent* note : notes)
            effect->processEvent(note);
        benchmark::DoNotOptimize(out.sum);
    }
    state.counters["notes per pass"] = double(out.count) / double(state.iterations());
    for (PMidiEvent* event : keys)
        event->release();
    for (PMidiEvent* event : notes)
        event->release();
    out.disconnectAll();
    effect->release();
}
BENCHMARK(noEffect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
