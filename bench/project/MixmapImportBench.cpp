// A ".mix" file of 500 controls imported into a MIDI device manager (chunks read, messages
// built and registered, the tree made, tidied and installed as devices), against building
// the same 500 controls' message filters directly from their records' fields. The ratio is
// what the file, the tree and the devices cost on top of the messages.
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/io/PMidiDeviceManager.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/mixmap/MixmapControlTemplate.h"
#include "project/oldimport/mixmap/OldImportMixmapRegistration.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "project/oldimport/mixmap/PLumetraMixmapFilter.h"
#include "project/oldimport/mixmap/tests/MixmapFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace lumetra;
using namespace lumetra::oldtest;

constexpr int32_t kControls = 500;

std::vector<ControlRecord> benchRecords()
{
    std::vector<ControlRecord> records;
    for (int32_t i = 0; i < kControls; ++i) {
        ControlRecord r;
        r.port = i % 4;
        r.channel = (i / 4) % 4;
        r.left = (i % 25) * 30;
        r.top = (i / 25) * 40;
        r.width = 20;
        r.height = 30;
        r.number = i;
        if (i % 10 == 9) {
            // Every tenth a Roland exclusive that grows to hold its value.
            r.message = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, uint8_t(i % 128), 0x7F, 0xF7, 0xFF};
            r.valuePosition = 8;
            r.valueFlags = 2;
        } else {
            r.message = {uint8_t(0xB0), uint8_t(i % 120), 0x00, 0xFF};
        }
        records.push_back(r);
    }
    return records;
}

void prepare()
{
    static const bool ready = [] {
        ::setenv("XDG_CONFIG_HOME", "/tmp/lumetra-mixmap-bench", 1);
        registerOldImportMixmap();
        FInitializer::runAll();
        return true;
    }();
    (void)ready;
    MidiFilterRegistry::shutDown();
    MidiFilterRegistry::startUp();
}

void mixmapFileImport(benchmark::State& state)
{
    prepare();
    std::vector<uint8_t> bytes = mixerMapFile({controlChunk(benchRecords()), nameChunk({"Desk"})}).data;
    for (auto _ : state) {
        auto* manager = new PMidiDeviceManager;
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        auto* filter = new PLumetraMixmapFilter;
        filter->setManager(manager);
        filter->setStream(stream);
        benchmark::DoNotOptimize(filter->importTo(nullptr));
        filter->setStream(nullptr);
        filter->release();
        stream->release();
        manager->release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kControls);
}
BENCHMARK(mixmapFileImport)->Unit(benchmark::kMillisecond);

// The peer: the same 500 controls' messages built, registered and wrapped as controls
// straight from the records' fields, without the file, the tree or the devices.
void mixmapFiltersDirect(benchmark::State& state)
{
    prepare();
    const std::vector<ControlRecord> records = benchRecords();
    std::vector<std::vector<uint8_t>> templates;
    for (const ControlRecord& r : records) {
        std::vector<uint8_t> bytes(16, 0xFF);
        std::copy(r.message.begin(), r.message.end(), bytes.begin());
        templates.push_back(bytes);
    }
    for (auto _ : state) {
        auto* manager = new PMidiDeviceManager;
        for (size_t i = 0; i < records.size(); ++i) {
            uint8_t bytes[MixmapControlTemplate::kTemplateBytes];
            std::copy(templates[i].begin(), templates[i].end(), bytes);
            const MixmapControlTemplate message(bytes, records[i].valuePosition, uint8_t(records[i].valueFlags));
            MidiMessageFilter* joined = message.createFilter();
            MidiStandardMessageFilter* known = manager->registerMessage(joined);
            joined->release();
            auto* control = new MixmapMessageFilter(known, "Control", 4096 + records[i].number, 2,
                                                    0x000000, MixmapFrame(0, 0, 20, 30), "", "", 0, 0,
                                                    nullptr);
            known->release();
            benchmark::DoNotOptimize(control);
            control->release();
        }
        manager->release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kControls);
}
BENCHMARK(mixmapFiltersDirect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
