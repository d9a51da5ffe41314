// The generic remote's bank table rebuilt for a surface of 512 controls, each driving a
// channel's volume of a 16-channel device: the remote's change reaches the table, which
// follows the bank at the bank number and sets its 512 rows, and every cell's text is
// made as a redraw asks for it (device name, channel label, parameter, flags). Its peer
// builds the same UMatrixView rows over a definition of nothing, with the same 2,560 texts
// taken from a list made beforehand: their ratio is what the bank table's lookups cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/views/PUniBankEntryListView.h"
#include "devices/remote/views/RemoteViewsRegistration.h"
#include "foundation/text/CmStr.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int32_t kControls = 512;
constexpr int32_t kColumns = PUniBankEntryListDef::kColumnCount;

class VolumeChannel : public PChannel {
public:
    UValue* queryParameterKind5(int32_t tag) override { return tag == 1025 ? &volume : nullptr; }
    UIntValue volume{0, 127};
};

struct Desk {
    std::unique_ptr<ui::UiTestHost> host = std::make_unique<ui::UiTestHost>();
    std::unique_ptr<UController> controller = std::make_unique<UController>();
};

// A map of 512 faders and one bank whose every row drives channel (row mod 16)'s volume.
std::string description()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r"
                      "<ctrltable name=\"Big\">\r";
    for (int32_t i = 0; i < kControls; ++i)
        xml += "<ctrl><name>Fader " + std::to_string(i + 1) + "</name><stat>176</stat><chan>" + std::to_string(i % 16) +
               "</chan><addr>" + std::to_string(i / 16) + "</addr><max>127</max><flags>1</flags></ctrl>\r";
    xml += "</ctrltable>\r<bank name=\"All\">\r";
    for (int32_t i = 0; i < kControls; ++i)
        xml += "<entry ctrl=\"Fader " + std::to_string(i + 1) + "\">\r<value><device>Desk</device><chan>" +
               std::to_string(i % 16) + "</chan><tag>1025</tag><flags>0</flags></value>\r</entry>\r";
    return xml + "</bank>\r</remotedescription>\r";
}

void BM_BankTableRebuilt(benchmark::State& state)
{
    static bool registered = (registerDevicesRemoteViews(), true);
    (void)registered;
    Desk desk;
    auto* studio = new PStudio();
    auto* device = new PDevice("Desk");
    for (int32_t i = 0; i < 16; ++i)
        device->addChannel(new VolumeChannel);
    studio->addDevice(device, 0);
    auto* remote = new PUniRemote(PUniRemote::kDeviceClass);
    if (!remote->readDescriptionText(description())) {
        state.SkipWithError("the description was refused");
        return;
    }
    auto* view = new PUniBankEntryListView(remote);
    // The rows measured are the real ones: every control, its entry bound to the device.
    if (view->getTable()->getRowCount() != kControls ||
        std::string(view->getDefinition()->getCellText(PUniBankEntryListDef::kDevice, kControls - 1).text()) != "Desk") {
        state.SkipWithError("the bank table does not show the bank");
        return;
    }
    size_t characters = 0;
    for (auto _ : state) {
        view->getTable()->setRowCount(0);
        view->update(remote, UValue::kHintChanged);
        for (int32_t row = 0; row < view->getTable()->getRowCount(); ++row)
            for (int32_t column = 0; column < kColumns; ++column)
                characters += view->getDefinition()->getCellText(column, row).length();
    }
    benchmark::DoNotOptimize(characters);
    state.SetItemsProcessed(state.iterations() * kControls);
    view->release();
    remote->release();
    studio->clear();
    delete studio;
}
BENCHMARK(BM_BankTableRebuilt)->Unit(benchmark::kMicrosecond);

class PlainDef : public UMatrixDef {};

void BM_PlainTableRows(benchmark::State& state)
{
    Desk desk;
    std::vector<std::string> texts;
    for (int32_t row = 0; row < kControls; ++row) {
        texts.push_back("Fader " + std::to_string(row + 1));
        texts.push_back("Desk");
        texts.push_back(std::to_string(row % 16));
        texts.push_back("1025");
        texts.push_back(" , , ");
    }
    auto* columns = new UColumnList();
    for (int32_t i = 0; i < kColumns; ++i)
        columns->addColumn(PUniBankEntryListDef::kColumnWidths[i], "", PUniBankEntryListDef::kColumnWidths[i], 0);
    auto* definition = new PlainDef;
    auto* table = new UMatrixView(URect(0, 0, 500, 200), 0, definition, columns, 16);
    size_t characters = 0;
    for (auto _ : state) {
        table->setRowCount(0);
        table->setRowCount(kControls);
        for (int32_t row = 0; row < table->getRowCount(); ++row)
            for (int32_t column = 0; column < kColumns; ++column)
                characters += CmStr(texts[size_t(row * kColumns + column)].c_str()).length();
    }
    benchmark::DoNotOptimize(characters);
    state.SetItemsProcessed(state.iterations() * kControls);
    table->release(); // with its definition
}
BENCHMARK(BM_PlainTableRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
