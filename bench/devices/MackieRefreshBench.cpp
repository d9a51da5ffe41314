// What the Mackie Control sends for a bank change: the LCD's two lines and the eight rings
// after the V-pots' page group changes, against the plainest refresh of the same width (both
// 55-character lines and every ring sent whole). Reported as messages and bytes per refresh
// and per changed cell, and as the ratio of the bytes to the whole refresh's.
#include <benchmark/benchmark.h>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/SurfacesRegistration.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "ui/controls/UValue.h"

#include <cstring>
#include <string>

namespace {

using namespace lumetra;

class BenchChannel : public PChannel {
public:
    BenchChannel(int32_t seed)
    {
        for (UIntValue& v : values)
            v.setMax(126);
        values[0].setValue(seed * 13 % 127);
        values[1].setValue(seed * 29 % 127);
    }
    UValue* queryParameterKind5(int32_t tag) override
    {
        return tag == 1026 ? &values[0] : tag == 5027 ? &values[1] : nullptr;
    }
    UIntValue values[2];
};

class Count : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        ++messages;
        auto* sysex = dynamic_cast<PSysexEvent*>(event);
        bytes += sysex ? sysex->getDataLength() : ((event->getRawStatus() & 0xF0) == 0xD0 ? 2 : 3);
    }
    int64_t messages = 0;
    int64_t bytes = 0;
};

void selectGroup(PMackieRemote* remote, const char* name)
{
    auto* action = new GAction("Mackie", name);
    FMessage message(kActionPerform);
    message.setObject("Action", action, 1);
    remote->handleMessage(&message);
    FDependencies::getTable().flushDeferred(nullptr);
}

// Cells that differ between two rows of eight cells of seven characters.
int32_t changedCells(const std::string& before, const std::string& after)
{
    int32_t cells = 0;
    for (size_t c = 0; c < 8; ++c)
        if (before.compare(c * 7, 7, after, c * 7, 7) != 0)
            ++cells;
    return cells;
}

void BM_MackieRefreshAfterABankChange(benchmark::State& state)
{
    registerDevicesRemoteSurfaces();
    auto* studio = new PStudio();
    auto* mixer = new PDevice("Mixer");
    for (int32_t i = 0; i < 8; ++i)
        mixer->addChannel(new BenchChannel(i));
    studio->addDevice(mixer, 0);
    auto* remote = new PMackieRemote;
    remote->activatePorts();
    remote->resetBanks();
    Count count;
    PMidiInput input(nullptr, "Count", &count);
    remote->getOutputPort()->connect(&input);
    int64_t cells = 0;
    int64_t refreshes = 0;
    bool routing = false;
    for (auto _ : state) {
        const std::string before = std::string(remote->getRow(remote->getLineRow(0))) + remote->getRow(remote->getLineRow(1));
        routing = !routing;
        selectGroup(remote, routing ? "Routing " : "Pan");
        remote->flushDisplay();
        const std::string after = std::string(remote->getRow(remote->getLineRow(0))) + remote->getRow(remote->getLineRow(1));
        cells += changedCells(before.substr(0, 55), after.substr(0, 55)) + changedCells(before.substr(55), after.substr(55));
        ++refreshes;
    }
    // The plainest refresh: two whole lines (7 header bytes, 55 characters, F7) and 8 rings.
    const double plain = 2.0 * (7 + 55 + 1) + 8 * 3;
    const double bytesPerRefresh = double(count.bytes) / double(refreshes);
    state.counters["messages_per_refresh"] = double(count.messages) / double(refreshes);
    state.counters["bytes_per_refresh"] = bytesPerRefresh;
    state.counters["changed_cells_per_refresh"] = double(cells) / double(refreshes);
    state.counters["bytes_per_changed_cell"] = cells ? double(count.bytes) / double(cells) : 0.0;
    state.counters["ratio_to_whole_refresh"] = bytesPerRefresh / plain;
    remote->getOutputPort()->disconnectAll();
    remote->deactivatePorts(false);
    remote->release();
    studio->deactivate();
    studio->clear();
    delete studio;
}
BENCHMARK(BM_MackieRefreshAfterABankChange)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
