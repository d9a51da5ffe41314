// The processing history list of a clip with 10,000 entries, one full pass over every row as
// the table's client makes it (beginDrawing, each row's cell, nextRow, endDrawing), the cell
// asked for its row's entry: through the pass iterator, against the peer, the same cells
// without a pass, so that each row looks its entry up by index in the linked history. The
// cells get no port, so the figure is the entry lookup alone; both variants call the same
// operations on the same list. The entries' count is checked each run.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/openers/OpenersRegistration.h"
#include "audio/editing/openers/PEditHistoryPanel.h"
#include "bench/ui/BenchFolders.h"
#include "foundation/object/FInitializer.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace lumetra;

constexpr int32_t kEntries = 10000;

struct Scene {
    Scene()
    {
        static const bool registered = [] {
            bench::isolateFolders();
            registerAudioEditingOpeners();
            FInitializer::runAll();
            return true;
        }();
        (void)registered;
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        clip = new PAudioClip;
        for (int32_t i = 0; i < kEntries; ++i) {
            auto* command = new PAudioProcessCommand;
            command->setClip(clip);
            command->setStart(i);
            command->setFrames(100);
            clip->addEditEntry(new PAudioEditData(command));
            command->release();
        }
        panel = new PEditHistoryPanel(clip);
        list = dynamic_cast<PEditHistoryListDef*>(panel->getTable()->getMatrixDef());
        if (!list || clip->getEditHistory().getCount() != kEntries)
            std::abort();
    }
    ~Scene()
    {
        panel->hide();
        panel->release();
        clip->release();
        UScheme::resetSchemes();
    }
    ui::UiTestHost host;
    UController controller;
    PAudioClip* clip = nullptr;
    PEditHistoryPanel* panel = nullptr;
    PEditHistoryListDef* list = nullptr;
};

void BM_HistoryPassThroughIterator(benchmark::State& state)
{
    Scene scene;
    const URect cell(0, 0, 100, 16);
    for (auto _ : state) {
        scene.list->beginDrawing();
        for (int32_t row = 0; row < kEntries; ++row) {
            scene.list->drawCell(nullptr, cell, 1, row);
            scene.list->nextRow();
        }
        scene.list->endDrawing();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_HistoryPassThroughIterator)->Unit(benchmark::kMicrosecond);

void BM_HistoryLookupByIndexPeer(benchmark::State& state)
{
    Scene scene;
    const URect cell(0, 0, 100, 16);
    for (auto _ : state) {
        // No pass held: each cell looks its entry up by the row's index.
        for (int32_t row = 0; row < kEntries; ++row)
            scene.list->drawCell(nullptr, cell, 1, row);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_HistoryLookupByIndexPeer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
