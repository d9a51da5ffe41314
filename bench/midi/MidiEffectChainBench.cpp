// 100 000 note events through a MIDI channel's effect chain as it stands with empty slots:
// six "No Effect" inserts in a row and two sends taken off before them (one keeping the
// events' channel, one giving its own), each send and the last insert feeding a port that
// counts. Against the plainest loop over the same events: the copies the three ports get,
// one of them rechannelled, counted the same way. The run ends with the chain's time as a
// ratio of the loop's.
#include "bench/engine/PeerRatios.h"
#include "bench/midi/EffectBenchHost.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "midi/effects/MidiEffectsRegistration.h"
#include "midi/effects/PMidiEffectBase.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kEvents = 100000;


class Counter : public PMidiInput, public PMidiInputHandler {
public:
    Counter() : PMidiInput(nullptr, "Counter") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override { sum += event->getRawStatus(); }
    int64_t sum = 0;
};

std::vector<PMidiEvent*> makeEvents()
{
    std::vector<PMidiEvent*> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i)
        events.push_back(new PMidiEvent(uint8_t(0x90 | (i & 15)), uint8_t(i & 127), 100));
    return events;
}

void effectChain(benchmark::State& state)
{
    static const bool registered = (registerMidiEffects(), true);
    (void)registered;
    bench::EffectBenchHost host(9); // the second send gives channel 10
    auto* entry = new PMidiEffectBase("Splitter", &host, 0, false, false);
    std::array<PMidiEffectBase*, 6> inserts{};
    std::array<PMidiEffectBase*, 2> sends{};
    Counter main;
    std::array<Counter, 2> sent;
    PPort* last = entry->getEffectOutput();
    for (int32_t s = 0; s < 6; ++s) {
        inserts[size_t(s)] = new PMidiEffectBase(PMidiEffectBase::kNoEffect, &host, s, true, false);
        last->connect(inserts[size_t(s)]->getEffectInput());
        last = inserts[size_t(s)]->getEffectOutput();
    }
    last->connect(&main);
    for (int32_t i = 0; i < 2; ++i) {
        sends[size_t(i)] = new PMidiEffectBase(PMidiEffectBase::kNoEffect, &host, i, false, true);
        entry->getEffectOutput()->connect(sends[size_t(i)]->getEffectInput());
        sends[size_t(i)]->getEffectOutput()->connect(&sent[size_t(i)]);
    }
    const std::vector<PMidiEvent*> events = makeEvents();
    for (auto _ : state) {
        for (PMidiEvent* event : events)
            entry->handleMidiEvent(0, event);
        benchmark::DoNotOptimize(main.sum + sent[0].sum + sent[1].sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
    for (PMidiEvent* event : events)
        event->release();
    main.disconnectAll();
    for (Counter& counter : sent)
        counter.disconnectAll();
    for (PMidiEffectBase* effect : inserts)
        effect->release();
    for (PMidiEffectBase* effect : sends)
        effect->release();
    entry->release();
}
BENCHMARK(effectChain);

// The floor: each event's three copies from the same pool, the second send's rechannelled,
// counted as the ports count them.
void plainLoop(benchmark::State& state)
{
    const std::vector<PMidiEvent*> events = makeEvents();
    int64_t sum = 0;
    for (auto _ : state) {
        for (PMidiEvent* event : events)
            for (int copy = 0; copy < 3; ++copy) {
                auto* made = new PMidiEvent(*event);
                if (copy == 2)
                    made->setChannel(9);
                sum += made->getRawStatus();
                made->release();
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
    for (PMidiEvent* event : events)
        event->release();
}
BENCHMARK(plainLoop);

} // namespace

int main(int argc, char** argv)
{
    return runWithPeerRatios(argc, argv, PeerRatioReporter::Clock::cpu,
                             "The effect chain's pass-on against the plain loop", [](PeerRatioReporter& reporter) {
                                 reporter.add({"six inserts and two sends", "effectChain", kEvents,
                                               {{"the plain loop", "plainLoop"}}, "events"});
                             });
}
