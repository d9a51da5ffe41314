// The preset browser's filter and the device browser's opening.
//
// "filtered" lists the children of a top bank and of each of its 100 banks of 100 presets
// under a filter text, as the panel does when the text changes; its peer "plainScan" runs
// the same case-insensitive substring search over the same 10,000 names into a list of
// pointers, with no tree around it: their ratio is the informer's own cost.
//
// "openBrowser" opens the device browser over a studio of 200 devices with the device
// list read, and closes it again; its peer opens an explorer of the same size over a tree
// of 200 named folders with the framework's plain informer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/browser/DevicesBrowserRegistration.h"
#include "devices/browser/PDeviceTreeController.h"
#include "devices/browser/PPresetChoiceInformer.h"
#include "devices/core/PDevice.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/treeviewers/GExplorerView.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"

namespace {

using namespace lumetra;

void registerOnce()
{
    static bool registered = (registerDevicesBrowser(), true);
    (void)registered;
}

class NamedBank : public PPresetBank {
public:
    NamedBank(const char* name, int32_t index) : PPresetBank(name)
    {
        const char* kinds[] = {"Strings", "Brass", "Lead", "Pad", "Bass", "Organ", "Choir", "Bell", "Pluck", "Drum"};
        for (int32_t i = 0; i < 100; ++i)
            names.push_back(std::string(kinds[(index + i) % 10]) + " " + std::to_string(index) + "." +
                            std::to_string(i) + (i == 42 ? " Grand PIANO" : ""));
    }
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return int32_t(names.size()); }
    const char* getPresetName(int32_t index) const override { return names[size_t(index)].c_str(); }
    int32_t findCurrentPreset(PDeviceNode*) override { return 0; }
    std::vector<std::string> names;
};

struct Banks {
    NamedBank top{"Top", 0};
    std::vector<NamedBank*> banks;
    Banks()
    {
        top.names.clear();
        for (int32_t i = 0; i < 100; ++i) {
            auto* bank = new NamedBank(("Bank " + std::to_string(i)).c_str(), i);
            top.addChild(bank); // the top bank takes it over
            banks.push_back(bank);
        }
    }
};

void BM_FilteredChildren(benchmark::State& state)
{
    registerOnce();
    Banks tree;
    PPresetChoiceInformer informer(&tree.top, nullptr);
    PPresetFilter::instance().setText("piano");
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (PPresetBank* bank : std::vector<PPresetBank*>(1, &tree.top)) {
            CmLinkedList list;
            int32_t flags = 0;
            informer.getChildren(bank, list, flags);
            found += size_t(list.getCount());
        }
        for (NamedBank* bank : tree.banks) {
            CmLinkedList list;
            int32_t flags = 0;
            informer.getChildren(bank, list, flags);
            for (int32_t i = 0; i < list.getCount(); ++i)
                list.at(i)->release(); // the presets the tree would take over
            found += size_t(list.getCount());
        }
        benchmark::DoNotOptimize(found);
    }
    PPresetFilter::instance().reset();
    state.counters["entries"] = double(found); // the banks listed at the top and the presets
}
BENCHMARK(BM_FilteredChildren)->Unit(benchmark::kMicrosecond);

void BM_PlainScan(benchmark::State& state)
{
    Banks tree;
    const char* filter = "piano";
    size_t found = 0;
    for (auto _ : state) {
        std::vector<const char*> matches;
        for (NamedBank* bank : tree.banks)
            for (const std::string& name : bank->names)
                if (containsIgnoringCase(name.c_str(), filter))
                    matches.push_back(name.c_str());
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMicrosecond);

struct Desk {
    std::unique_ptr<ui::UiTestHost> host = std::make_unique<ui::UiTestHost>();
    std::unique_ptr<UController> controller = std::make_unique<UController>();
    void closeAll()
    {
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* window : desktop->getWindows(p)) {
                desktop->removeWindow(window);
                window->release();
            }
    }
};

void BM_OpenBrowser(benchmark::State& state)
{
    registerOnce();
    Desk desk;
    auto* studio = new PStudio();
    for (int32_t i = 0; i < 200; ++i)
        studio->addDevice(new PDevice(("Device " + std::to_string(i)).c_str()), 0);
    for (auto _ : state) {
        PDeviceTreeController::openBrowser(studio->getDeviceTree(), 1);
        desk.closeAll();
    }
    studio->clear();
    delete studio;
}
BENCHMARK(BM_OpenBrowser)->Unit(benchmark::kMicrosecond);

void BM_OpenPlainExplorer(benchmark::State& state)
{
    registerOnce();
    Desk desk;
    auto* tree = new GTree("Devices");
    for (int32_t i = 0; i < 200; ++i)
        tree->addEntry(tree->getRoot(), ("Device " + std::to_string(i)).c_str());
    for (auto _ : state) {
        auto* informer = new GTreeInformer(tree);
        auto* window = new UDocWindow(URect(100, 100, 600, 500), 0x800, "Plain");
        window->addChild(new GExplorerView(URect(0, 0, 500, 400), informer, "Devices", true, 0, 16));
        informer->release();
        window->show();
        desk.controller->addDocumentWindow(window);
        desk.closeAll();
    }
    tree->release();
}
BENCHMARK(BM_OpenPlainExplorer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
