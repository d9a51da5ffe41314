// The "Device Setup" dialog over a studio of 500 devices: opening and closing it (the list
// filled, the first device shown, the setup saved when it goes) and rebuilding its devices
// list after an add or remove, against the peer: one plain list of the same kind filled
// with the same 500 names in a loop over the studio.
#include <benchmark/benchmark.h>

#include <string>

#include "devices/DevicesRegistration.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "ui/controls/UStringList.h"

namespace {

using namespace lumetra;

constexpr int32_t kDevices = 500;

class PlainDevice : public PDevice {
public:
    explicit PlainDevice(const char* name) : PDevice(name) {}
    CmObject* clone() const override { return nullptr; }
};

PStudio& studio()
{
    static PStudio* shared = [] {
        registerDevices();
        auto* made = new PStudio();
        for (int32_t i = 0; i < kDevices; ++i)
            made->addDevice(new PlainDevice(("Device " + std::to_string(i)).c_str()), 0);
        return made;
    }();
    return *shared;
}

void BM_SetupDialogOpenAndClose(benchmark::State& state)
{
    PStudio& s = studio();
    for (auto _ : state) {
        auto* dialog = new PStudioSetupDialog(&s);
        benchmark::DoNotOptimize(dialog->getDeviceList()->getCount());
        dialog->release();
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_SetupDialogOpenAndClose);

void BM_SetupDialogRebuildList(benchmark::State& state)
{
    PStudio& s = studio();
    auto* dialog = new PStudioSetupDialog(&s);
    for (auto _ : state) {
        dialog->rebuildDeviceList();
        benchmark::DoNotOptimize(dialog->getDeviceList()->getCount());
    }
    dialog->release();
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_SetupDialogRebuildList);

void BM_PlainListOfTheNames(benchmark::State& state)
{
    PStudio& s = studio();
    auto* list = new UStringList(URect(0, 0, 210, 300), 0, "Devices");
    for (auto _ : state) {
        list->removeAll();
        for (int32_t i = 0; i < s.getDeviceCount(); ++i)
            list->addItem(s.getDevice(i)->getName().text());
        benchmark::DoNotOptimize(list->getCount());
    }
    list->release();
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_PlainListOfTheNames);

} // namespace

BENCHMARK_MAIN();
