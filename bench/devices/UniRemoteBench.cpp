// What the generic remote costs the main thread per incoming controller message: decoded,
// matched to its control in the map, looked up in the bank and applied to the bound value,
// against the plainest loop that does the same work through a table indexed by controller
// and channel (a 128 x 16 table of values, no map, no banks).
#include <benchmark/benchmark.h>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/remote/DevicesRemoteRegistration.h"
#include "devices/remote/PUniRemote.h"
#include "ui/controls/UValue.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kMessages = 100000;

class FaderChannel : public PChannel {
public:
    UValue* queryParameterKind5(int32_t tag) override { return tag == 1025 ? &fader : nullptr; }
    UIntValue fader{0, 127};
};

// The messages: controller 7 on the sixteen channels, values walking the scale.
std::vector<PMidiEvent> messages()
{
    std::vector<PMidiEvent> list;
    list.reserve(kMessages);
    for (int32_t i = 0; i < kMessages; ++i)
        list.emplace_back(uint8_t(0xB0 | (i & 15)), uint8_t(7), uint8_t((i >> 4) & 0x7F));
    return list;
}

void BM_RemoteDecodesMatchesAndApplies(benchmark::State& state)
{
    registerDevicesRemote();
    auto* studio = new PStudio();
    auto* mixer = new PDevice("ZOV Mixer");
    for (int32_t i = 0; i < 16; ++i)
        mixer->addChannel(new FaderChannel);
    studio->addDevice(mixer, 0);
    auto* remote = new PUniRemote(PUniRemote::kDeviceClass);
    remote->activatePorts();
    remote->resetBanks();
    const std::vector<PMidiEvent> list = messages();
    for (auto _ : state) {
        for (const PMidiEvent& event : list) {
            int32_t index;
            uint32_t value;
            if (remote->parseEvent(event, index, value))
                remote->handleControl(index, value);
        }
        remote->endEdits();
    }
    benchmark::DoNotOptimize(static_cast<FaderChannel*>(mixer->getChannel(3))->fader.getValue());
    state.SetItemsProcessed(state.iterations() * kMessages);
    remote->deactivatePorts(false);
    remote->release();
    studio->deactivate();
    studio->clear();
    delete studio;
}
BENCHMARK(BM_RemoteDecodesMatchesAndApplies)->Unit(benchmark::kMillisecond);

void BM_PlainTableLookup(benchmark::State& state)
{
    std::array<UIntValue, 16> faders;
    for (UIntValue& fader : faders)
        fader.setMax(127);
    std::array<std::array<UIntValue*, 16>, 128> table{};
    for (int32_t channel = 0; channel < 16; ++channel)
        table[7][size_t(channel)] = &faders[size_t(channel)];
    const std::vector<PMidiEvent> list = messages();
    for (auto _ : state) {
        for (const PMidiEvent& event : list)
            if (event.getStatus() == 0xB0)
                if (UIntValue* value = table[event.getData1() & 0x7F][event.getChannel()])
                    value->changeValue(value->limit(event.getData2()));
    }
    benchmark::DoNotOptimize(faders[3].getValue());
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PlainTableLookup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
