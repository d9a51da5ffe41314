// A twelve-condition logical list evaluated for 10^6 live MIDI events, against the plainest
// loop over the same terms (what the browser's filter matched by before it became a
// condition list): six prototypes, each "( Type is S AND Value1 = n )", joined by OR.
#include <benchmark/benchmark.h>

#include "devices/core/PMidiEvent.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/LogicalRegistration.h"

#include <memory>
#include <vector>

namespace {

using namespace lumetra;

// Counts matches of six status-and-number terms over a repeating set of pseudo-random events, once
// through the logical condition list and once through a hand-written loop. Both runs build their
// events with the same generator and take their numbers from the same term table, so they do the
// same matching on the same input. The list is assembled token by token before timing starts.
constexpr int32_t kEvents = 1000000;
// Has to stay a power of two, because the loops wrap their index with a mask: event 4096 & 4095 is
// 0 again.
constexpr int32_t kDistinct = 4096;

struct Term {
    int32_t status;
    int32_t number;
};
constexpr Term kTerms[6] = {{0x90, 60}, {0xB0, 7}, {0xB0, 10}, {0x90, 64}, {0xC0, 5}, {0xE0, 0}};
// Parallel to kTerms: the type index that stands for each term's status in the condition list, so
// 0xB0 is 2 both times. Change the two tables together.
constexpr int32_t kTypeIndex[6] = {0, 2, 2, 0, 3, 5};

std::vector<std::unique_ptr<PMidiEvent>> makeEvents()
{
    static constexpr uint8_t kStatuses[5] = {0x90, 0x80, 0xB0, 0xC0, 0xE0};
    std::vector<std::unique_ptr<PMidiEvent>> events;
    // The fixed seed makes every call return the same sequence; the unsigned arithmetic wraps by
    // definition.
    uint32_t seed = 12345;
    for (int32_t i = 0; i < kDistinct; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t status = uint8_t(kStatuses[(seed >> 16) % 5] | ((seed >> 8) & 0x0F));
        events.push_back(std::make_unique<PMidiEvent>(status, uint8_t((seed >> 20) % 128), uint8_t(1 + (seed >> 4) % 127)));
    }
    return events;
}

// The caller owns the returned preset and releases it.
logicalPreset* makePreset()
{
    registerLogical();
    auto* preset = new logicalPreset;
    preset->context.liveInput = 1;
    // Each round adds one bracketed group of two conditions, with an OR before all but the first.
    // Round 0 gives "( Type is 0x90 AND Value1 = 60 )".
    for (int32_t i = 0; i < 6; ++i) {
        if (i > 0)
            preset->addCondition(new leToken(kLeOr));
        preset->addCondition(new leToken(kLeOpen));
        preset->addCondition(new leTypesTarget(kLeEqual, kTypeIndex[i]));
        preset->addCondition(new leToken(kLeAnd));
        auto* number = new leValue1Target(kLeEqual);
        number->getOperand1()->setValue(kTerms[i].number);
        preset->addCondition(number);
        preset->addCondition(new leToken(kLeClose));
    }
    // Called once the list is complete and the live-input flag is set.
    preset->refreshContext();
    return preset;
}

void BM_LogicalConditionsOverLiveEvents(benchmark::State& state)
{
    const auto events = makeEvents();
    logicalPreset* preset = makePreset();
    int64_t matched = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kEvents; ++i) {
            // The reference and the result start fresh for each event, so nothing carries over
            // from the one before.
            leEventRef ref;
            ref.liveEvent = events[size_t(i & (kDistinct - 1))].get();
            int32_t result = 0;
            leEvaluateConditions(*preset, ref, 0, result);
            matched += result;
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
    preset->release();
}
BENCHMARK(BM_LogicalConditionsOverLiveEvents)->Unit(benchmark::kMillisecond);

// The prototype matcher's loop: any term whose status and number are the event's.
void BM_PrototypeTermsOverLiveEvents(benchmark::State& state)
{
    const auto events = makeEvents();
    int64_t matched = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kEvents; ++i) {
            const PMidiEvent& event = *events[size_t(i & (kDistinct - 1))];
            int32_t status = event.getStatus();
            // Note-offs count as notes, so a 0x80 event with number 60 matches the first term.
            if (status == 0x80)
                status = 0x90;
            bool hit = false;
            for (const Term& term : kTerms)
                if (status == term.status && event.getData1() == term.number) {
                    hit = true;
                    // Stops at the first matching term, as the terms are alternatives and an event
                    // counts once.
                    break;
                }
            matched += hit ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(BM_PrototypeTermsOverLiveEvents)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
