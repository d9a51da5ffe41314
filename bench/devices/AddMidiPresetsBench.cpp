// "Add Multiple Presets" at its limit: two rows of 0-127 give 16,384 presets of a program
// change and a controller each, against a plain loop that makes the same 16,384 pairs of
// messages' bytes and names.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/midi/editors/DevicesMidiEditorsRegistration.h"
#include "devices/midi/editors/PAddMidiPresets.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiRomBank.h"

namespace {

using namespace lumetra;

// Times one generate() call filling a bank with presets, then a loop that builds the same number
// of name-and-bytes pairs in a vector. Every iteration of the first benchmark gets a new bank and
// controller, made and released while the clock is stopped, so neither counts in the figure. Both
// benchmarks add up what they made and pass the total to DoNotOptimize.
void BM_Generate16384Presets(benchmark::State& state)
{
    registerDevicesMidiEditors();
    FInitializer::runAll();
    PMidiDeviceManager manager;
    PMidiDeviceManager::install(&manager);
    MidiStandardMessageFilter* filter = manager.getStandardFilter(midi_catalogue::getController(7));
    MidiKnownMessage* volume = filter ? filter->createMessage() : nullptr;
    if (filter)
        filter->release();
    size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* bank = new PMidiRomBank("Bank");
        auto* controller = new PAddMidiPresetsController(bank);
        // Only row 1 is set here; row 0 keeps what the controller starts with.
        controller->setRowMessage(1, volume);
        controller->setRowRange(1, "0-127");
        state.ResumeTiming();
        if (!controller->generate()) {
            state.SkipWithError("nothing was made");
            break;
        }
        made += size_t(bank->getPresetCount());
        state.PauseTiming();
        controller->release();
        bank->release();
        state.ResumeTiming();
    }
    if (volume)
        volume->release();
    // The manager is a local, so the installed pointer must be cleared before it goes out of
    // scope.
    PMidiDeviceManager::install(nullptr);
    benchmark::DoNotOptimize(made);
}
BENCHMARK(BM_Generate16384Presets)->Unit(benchmark::kMillisecond);

// The plainest loop of the same output: each pair's bytes and its name.
void BM_PlainLoopOf16384Presets(benchmark::State& state)
{
    size_t made = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> presets;
        // Room for all 128 x 128 pairs up front keeps regrowth of the outer vector out of the
        // time.
        presets.reserve(16384);
        // Program 5 with level 100 becomes "Preset 5 100" and the bytes C0 05 B0 07 64.
        for (int program = 0; program < 128; ++program)
            for (int level = 0; level < 128; ++level)
                presets.push_back({"Preset " + std::to_string(program) + " " + std::to_string(level),
                                   {0xC0, uint8_t(program), 0xB0, 0x07, uint8_t(level)}});
        made += presets.size();
        benchmark::DoNotOptimize(presets.data());
    }
    benchmark::DoNotOptimize(made);
}
BENCHMARK(BM_PlainLoopOf16384Presets)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
