// The pending-connections rows over 10,000 pending records (100 tracks each on 100 missing
// targets), against one plain pass that only reads every record's two target names: the
// cost of grouping the records and making a row per target.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "devices/DevicesRegistration.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPendingConnections.h"
#include "ui/controls/UMatrixView.h"

namespace {

using namespace lumetra;

constexpr int32_t kRecords = 10000;
constexpr int32_t kTargets = 100;

// Record i points at target i % 100, so records 7, 107 and so on up to 9907 share "Missing Synth
// 7". The fixture keeps a pointer to each port in order to release it later.
struct Pending {
    Pending()
    {
        registerDevices();
        studio = new PStudio();
        for (int32_t i = 0; i < kRecords; ++i) {
            auto* port = new PMidiOutput(nullptr, "Track");
            ports.push_back(port);
            PortReference target;
            const std::string device = "Missing Synth " + std::to_string(i % kTargets);
            target.initDevicePort(device.c_str(), "In 1");
            studio->addConnection(port, target);
        }
    }
    ~Pending()
    {
        // The studio goes before the ports its records were made with, so no record is left
        // holding a port already released.
        studio->clear();
        delete studio;
        for (PPort* port : ports)
            port->release();
    }
    PStudio* studio = nullptr;
    std::vector<PPort*> ports;
};

Pending& pending()
{
    // Built on the first call, ahead of the timed loop, and shared by both benchmarks. The pointer
    // is never deleted, so this instance's destructor does not run.
    static Pending* shared = new Pending();
    return *shared;
}

void BM_PendingRows(benchmark::State& state)
{
    PStudio* studio = pending().studio;
    for (auto _ : state) {
        auto* def = new PPendingConnectionsDef(studio);
        // Building and releasing the view is timed along with the rows.
        auto* view = new UMatrixView(URect(0, 0, 400, 300), 0, def, nullptr, 16);
        benchmark::DoNotOptimize(def->getRowCount());
        view->release();
    }
    // Counted in records, not in rows made, so the rate compares with the plain pass.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PendingRows);

void BM_PlainPassOverRecords(benchmark::State& state)
{
    PStudio* studio = pending().studio;
    for (auto _ : state) {
        size_t bytes = 0;
        for (int32_t i = 0; i < studio->getConnectionCount(); ++i) {
            const PConnection* record = studio->getConnection(i);
            // Building a string_view from a C string scans it to its terminator, so both names are
            // really read: 15 + 4 = 19 bytes for "Missing Synth 7" and "In 1".
            bytes += std::string_view(record->target.deviceName.text()).size() +
                     std::string_view(record->target.portName.text()).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlainPassOverRecords);

} // namespace

BENCHMARK_MAIN();
