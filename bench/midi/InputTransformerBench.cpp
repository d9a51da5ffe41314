// The input transformer with its four modules active over 10^6 live MIDI events, against
// the transformer without modules that passes every event on as it came (what a track had
// before the logical editor supplied the modules).
#include <benchmark/benchmark.h>

#include "devices/core/PMidiEvent.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/LogicalRegistration.h"
#include "midi/setup/InputTransformer.h"
#include "ui/controls/UValue.h"

#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 1000000;
constexpr int32_t kDistinct = 4096;

struct Bytes {
    uint8_t status, data1, data2;
};

std::vector<Bytes> makeBytes()
{
    static constexpr uint8_t kStatuses[4] = {0x90, 0x80, 0xB0, 0xE0};
    std::vector<Bytes> bytes;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < kDistinct; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes.push_back({uint8_t(kStatuses[(seed >> 16) % 4] | ((seed >> 8) & 0x0F)), uint8_t((seed >> 20) % 128),
                         uint8_t(1 + (seed >> 4) % 127)});
    }
    return bytes;
}

// Each event is filled from the same bytes before it goes in (the modules change what they
// match); both runs do that alike.
void run(benchmark::State& state, InputTransformer& transformer)
{
    const std::vector<Bytes> bytes = makeBytes();
    PMidiEvent event;
    int64_t dropped = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kEvents; ++i) {
            const Bytes& b = bytes[size_t(i & (kDistinct - 1))];
            PEventStore::setRawStatus(event, b.status);
            event.setData1(b.data1);
            event.setData2(b.data2);
            dropped += transformer.processEvent(event) == 2 ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(dropped);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}

void BM_FourActiveModules(benchmark::State& state)
{
    registerLogical();
    InputTransformer transformer;
    auto* modules = dynamic_cast<LeInputTransformer*>(transformer.getEngine());
    if (!modules) {
        state.SkipWithError("no modules");
        return;
    }
    const char* const conditions[4] = {"Type = 144", "Type = 176 AND Value1 = 7", "Channel = 9", "Value2 < 10"};
    const char* const actions[4] = {"Value1 add 12", "Value2 mult 50", "Channel is 0", "Value2 add 10"};
    for (int32_t i = 0; i < LeInputTransformer::kModules; ++i) {
        modules->getValue(LeInputTransformer::kSelectedTag + i)->changeValue(1);
        logicalPreset* module = modules->getModule(i);
        module->parseConditions(conditions[i]);
        module->parseActions(actions[i]);
        module->updateKindHint();
        module->normalizeBrackets();
        modules->getValue(LeInputTransformer::kModeTag)->changeValue(i == 1 ? 0 : 1);
        modules->getValue(LeInputTransformer::kActiveTag + i)->changeValue(1);
    }
    run(state, transformer);
}
BENCHMARK(BM_FourActiveModules)->Unit(benchmark::kMillisecond);

// The peer: no maker installed, so the transformer has no engine and passes each event.
void BM_PassThroughStandIn(benchmark::State& state)
{
    InputTransformer::setMaker(nullptr);
    InputTransformer transformer;
    run(state, transformer);
    LeInputTransformer::install();
}
BENCHMARK(BM_PassThroughStandIn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
