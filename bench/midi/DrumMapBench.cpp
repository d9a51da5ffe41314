// Routing one note through a drum map device (snapshot load, O-note, channel, port choice)
// against sending the same event through the same output directly.
#include <benchmark/benchmark.h>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"

namespace {

using namespace lumetra;

// Compares a note's way through a drum map device with a direct send, both ending in a handler
// that sums the note numbers. A shared fixture builds the map, the device and the connected input,
// so the two loops differ just in where the event enters: the device's main input or its default
// output.
class Sink : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override { sum += event->getData1(); }
    int64_t sum = 0;
};

struct Routing {
    Routing() : map("Kit")
    {
        registerMidiSetup();
        // Works on a copy of the entry and writes it back. With O-note 38 for note 36, the mapping
        // has a real change to make.
        PDrumMapEntry sound = *map.getSoundForNote(36, PDrumMap::kModePitch);
        sound.onote = 38;
        map.setSound(36, sound);
        device = new PDrumMapSetupDevice(&map);
        input = new PMidiInput(nullptr, "Sink", &sink);
        device->getDefaultOutput()->connect(input);
        note = new PMidiEvent(0x90, 36, 100);
    }
    ~Routing()
    {
        // The output is disconnected before its input is released. The map and the sink are
        // members, so they outlive this body and the device that points to the map.
        note->release();
        device->getDefaultOutput()->disconnectAll();
        input->release();
        device->release();
    }
    PDrumMap map;
    Sink sink;
    PDrumMapSetupDevice* device = nullptr;
    PMidiInput* input = nullptr;
    PMidiEvent* note = nullptr;
};

void BM_NoteThroughDrumMapDevice(benchmark::State& state)
{
    Routing routing;
    for (auto _ : state) {
        routing.note->setData1(36); // the device maps it in place
        routing.device->getMainInput()->receiveEvent(routing.note);
    }
    benchmark::DoNotOptimize(routing.sink.sum);
}
BENCHMARK(BM_NoteThroughDrumMapDevice);

void BM_NoteSentDirectly(benchmark::State& state)
{
    Routing routing;
    for (auto _ : state) {
        // Not needed for the result here, but it gives this loop the same reset as the mapped one.
        routing.note->setData1(36);
        routing.device->getDefaultOutput()->sendEvent(routing.note);
    }
    benchmark::DoNotOptimize(routing.sink.sum);
}
BENCHMARK(BM_NoteSentDirectly);

} // namespace

BENCHMARK_MAIN();
