// The "Midi Devices" record of 64 installed devices of sixteen channel nodes each, written
// and read through the device manager, against a plain archive of the same bytes: one
// block written into a memory stream and read back out of it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/io/MidiIoRegistration.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

constexpr int32_t kDevices = 64;

struct Devices {
    Devices()
    {
        registerMidiIo();
        FInitializer::runAll();
        manager = new PMidiDeviceManager;
        for (int32_t i = 0; i < kDevices; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Synth %d", int(i + 1));
            manager->addDevice(testing::sixteenChannels(name));
        }
        bytes = testing::contentsOf(*manager);
    }
    PMidiDeviceManager* manager = nullptr;
    std::vector<uint8_t> bytes;
};

Devices& devices()
{
    static Devices* shared = new Devices;
    return *shared;
}

void BM_SaveDevices(benchmark::State& state)
{
    Devices& d = devices();
    if (d.bytes.empty()) {
        state.SkipWithError("the devices were not written");
        return;
    }
    int64_t written = 0;
    for (auto _ : state)
        written += int64_t(testing::contentsOf(*d.manager).size());
    benchmark::DoNotOptimize(written);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.bytes.size()));
}
BENCHMARK(BM_SaveDevices);

void BM_LoadDevices(benchmark::State& state)
{
    Devices& d = devices();
    int64_t installed = 0;
    for (auto _ : state) {
        auto* stream = new FMemoryStream(d.bytes.data(), int64_t(d.bytes.size()));
        auto* manager = new PMidiDeviceManager;
        {
            FBinaryArchive archive(stream, false);
            if (!manager->read(archive))
                state.SkipWithError("the devices were not read");
        }
        installed += manager->getDeviceCount();
        manager->release();
        stream->release();
    }
    benchmark::DoNotOptimize(installed);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.bytes.size()));
}
BENCHMARK(BM_LoadDevices);

// The plainest archive of the same bytes: one block into a stream and out again.
void BM_PlainArchive(benchmark::State& state)
{
    Devices& d = devices();
    std::vector<uint8_t> back(d.bytes.size());
    int64_t moved = 0;
    for (auto _ : state) {
        auto* stream = new FMemoryStream;
        moved += stream->write(d.bytes.data(), int64_t(d.bytes.size()));
        stream->rewind();
        moved += stream->read(back.data(), int64_t(back.size()));
        stream->release();
    }
    benchmark::DoNotOptimize(moved);
    benchmark::DoNotOptimize(back.data());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.bytes.size()));
}
BENCHMARK(BM_PlainArchive);

} // namespace

BENCHMARK_MAIN();
