// What the maker's controller sends for a bank switch with a full display and ring refresh:
// "Normal" and "Groups" in turn, each with its strips, its display lines and the eight rings,
// against the plainest refresh of the same width (both 40-character lines and every ring sent
// whole). Reported as messages and bytes per switch (the strips' positions and lights among
// them), the display's and rings' bytes per changed cell, and their ratio to the whole
// refresh's.
#include <benchmark/benchmark.h>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/SurfacesRegistration.h"
#include "foundation/messaging/FDependencies.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <string>

namespace {

using namespace lumetra;

class Count : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        ++messages;
        auto* sysex = dynamic_cast<PSysexEvent*>(event);
        const int64_t length = sysex ? sysex->getDataLength() : ((event->getRawStatus() & 0xF0) == 0xD0 ? 2 : 3);
        bytes += length;
        // The display's and the rings' messages, apart from the strips' positions and lights.
        if (sysex && sysex->getDataLength() > 3 && (sysex->getData()[3] == 0x01 || sysex->getData()[3] == 0x05))
            displayBytes += length;
    }
    int64_t messages = 0;
    int64_t bytes = 0;
    int64_t displayBytes = 0;
};

// Cells that differ between two rows of eight cells of five characters.
int32_t changedCells(const std::string& before, const std::string& after)
{
    int32_t cells = 0;
    for (size_t c = 0; c < 8; ++c)
        if (before.compare(c * 5, 5, after, c * 5, 5) != 0)
            ++cells;
    return cells;
}

std::string shown(PKestraneRemote* remote, int32_t line) { return remote->getRow(remote->getLineRow(line)); }

void BM_KestraneBankSwitch(benchmark::State& state)
{
    registerDevicesRemoteSurfaces();
    auto* studio = new PStudio();
    auto* mixer = new PDevice("Mixer");
    // Sixteen audio channels and eight groups, named apart.
    for (int32_t i = 0; i < 24; ++i) {
        auto* channel = new ZOVChannel(("Ch " + std::to_string(i + 1)).c_str(), nullptr, i, false);
        channel->setKind(i < 16 ? ZOVChannel::kDisk : ZOVChannel::kSubmixer);
        mixer->addChannel(channel);
    }
    studio->addDevice(mixer, 0);
    auto* remote = new PKestraneRemote;
    remote->activatePorts();
    remote->resetBanks();
    Count count;
    PMidiInput input(nullptr, "Count", &count);
    remote->getOutputPort()->connect(&input);
    int64_t cells = 0;
    int64_t switches = 0;
    bool groups = false;
    for (auto _ : state) {
        const std::string before0 = shown(remote, 0), before1 = shown(remote, 1);
        groups = !groups;
        remote->selectBankByName(groups ? "Groups" : "Normal");
        FDependencies::getTable().flushDeferred(nullptr);
        remote->flushDisplay();
        cells += changedCells(before0, shown(remote, 0)) + changedCells(before1, shown(remote, 1));
        ++switches;
    }
    // The plainest refresh: two whole lines (F0 39 48 01, position, length, 40 characters,
    // checksum, F7) and eight rings of 12 bytes.
    const double plain = 2.0 * (6 + 40 + 2) + 8 * 12;
    const double displayPerSwitch = double(count.displayBytes) / double(switches);
    state.counters["messages_per_switch"] = double(count.messages) / double(switches);
    state.counters["bytes_per_switch"] = double(count.bytes) / double(switches);
    state.counters["display_and_ring_bytes_per_switch"] = displayPerSwitch;
    state.counters["changed_cells_per_switch"] = double(cells) / double(switches);
    state.counters["display_bytes_per_changed_cell"] = cells ? double(count.displayBytes) / double(cells) : 0.0;
    state.counters["ratio_to_whole_refresh"] = displayPerSwitch / plain;
    remote->getOutputPort()->disconnectAll();
    remote->deactivatePorts(false);
    remote->release();
    studio->deactivate();
    studio->clear();
    delete studio;
}
BENCHMARK(BM_KestraneBankSwitch)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
