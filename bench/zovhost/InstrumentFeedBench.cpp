// The instrument feeder's delivery of a full block (1024 messages into ZOV 2 MIDI event
// records and one plug-in call) against a plain copy of 1024 records into a block, as a
// ratio measured in the same run, with the messages arriving interleaved (argument 0: 64
// runs through the block, so they must be sorted) and in time order (argument 1); the delivery runs inside a real-time section, so any
// allocation or lock on its path fails the benchmark.
#include "foundation/object/RealTimeGuard.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/instruments/ZovEventFeeder.h"
#include "zovhost/plugins/ANEffect.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

using namespace lumetra;

constexpr int32_t kMessages = 1024;

struct SilentInstrument {
    ZovEffectRecord record{};
    int64_t events = 0;
    SilentInstrument()
    {
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.object = this;
    }
    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t, intptr_t, void* ptr, float)
    {
        if (op == effProcessEvents)
            static_cast<SilentInstrument*>(r->object)->events += static_cast<ZovEvents*>(ptr)->numEvents;
        return 0;
    }
};

void BM_DeliverAgainstPlainCopy(benchmark::State& state)
{
    static const bool registered = (registerZovHost(), true);
    (void)registered;
    SilentInstrument plugIn;
    auto* effect = new ANEffect("Bench");
    effect->attachEffect(&plugIn.record);
    effect->setKind(kInstrumentKind);
    effect->setActive(true);
    auto* feeder = new ZovEventFeeder;
    feeder->setInstance(effect);

    struct Plain {
        int32_t time;
        uint8_t bytes[4];
    };
    static Plain source[kMessages];
    static ZovMidiEvent target[kMessages];
    for (int32_t i = 0; i < kMessages; ++i)
        source[i] = {i % 64, {0x90, uint8_t(i & 127), 100, 0}};

    const uint64_t violations = realTimeViolationCount();
    double deliverTime = 0.0;
    double copyTime = 0.0;
    int32_t blockStart = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < kMessages; ++i)
            feeder->add({0x90, uint8_t(i & 127), 100, uint8_t(i & 3)},
                        blockStart + (state.range(0) == 0 ? i % 64 : i / 16), 0);
        state.ResumeTiming();
        auto begin = std::chrono::steady_clock::now();
        {
            RealTimeSection section;
            feeder->deliver(blockStart, 64);
        }
        auto middle = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kMessages; ++i) {
            target[i].deltaFrames = source[i].time;
            std::memcpy(target[i].midiData, source[i].bytes, 4);
        }
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        deliverTime += std::chrono::duration<double>(middle - begin).count();
        copyTime += std::chrono::duration<double>(end - middle).count();
        blockStart += 64;
    }
    if (realTimeViolationCount() != violations)
        state.SkipWithError("the delivery allocated or locked");
    if (plugIn.events != int64_t(state.iterations()) * kMessages)
        state.SkipWithError("not every message was delivered");
    state.counters["deliver_us"] = deliverTime / double(state.iterations()) * 1e6;
    state.counters["copy_us"] = copyTime / double(state.iterations()) * 1e6;
    state.counters["ratio"] = copyTime > 0.0 ? deliverTime / copyTime : 0.0;
    delete feeder;
    delete effect;
}
BENCHMARK(BM_DeliverAgainstPlainCopy)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
