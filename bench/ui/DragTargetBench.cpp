// The drag's target search on every move, as a share of the 16.7 ms tick in which a move
// is handled: a window holding 1,000 views (10 groups of 9 rows of 10 cells), of which
// only the cells accept a drag, and 10,000 moves across it, each searched from the window
// as the drag does when no target holds it. The peer is the tick itself: the counter
// "tickShare" is the time of one move over 16.7 ms.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "ui/windows/UDragPack.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int32_t kMoves = 10000;
constexpr double kTickSeconds = 1.0 / 60.0;

class Cell : public UView {
public:
    using UView::UView;
    bool onDragEnter(const UPoint&, UDragPack*) override { return true; }
};

UWindow* makeWindow()
{
    auto* window = new UWindow(URect(0, 0, 1000, 900), 0u, "bench");
    window->show();
    for (int32_t g = 0; g < 10; ++g) {
        auto* group = new UView(URect(g * 100, 0, g * 100 + 100, 900), "group");
        for (int32_t r = 0; r < 9; ++r) {
            auto* row = new UView(URect(0, r * 100, 100, r * 100 + 100), "row");
            for (int32_t c = 0; c < 10; ++c)
                row->addChild(new Cell(URect(c * 10, 0, c * 10 + 10, 100), "cell"));
            group->addChild(row);
        }
        window->addChild(group);
    }
    return window;
}

void BM_FindTargetPerMove(benchmark::State& state)
{
    registerWindows();
    UWindow* window = makeWindow();
    auto* pack = new UDragPack(nullptr, nullptr, 0);
    int64_t found = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kMoves; ++i) {
            const UPoint where((i * 37) % 1000, (i * 91) % 900);
            found += pack->findTarget(window, where) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found == 0)
        state.SkipWithError("no move found a target");
    state.SetItemsProcessed(state.iterations() * kMoves);
    state.counters["tickShare"] = benchmark::Counter(double(state.iterations()) * kMoves * kTickSeconds,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    pack->release();
    window->release();
}
BENCHMARK(BM_FindTargetPerMove)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
