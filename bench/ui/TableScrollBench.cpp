// A table of 100,000 rows by 5 columns of 40 pixels in a 200 × 140 client, scrolled to the
// middle, in a window of the headless window server.
// - Redrawing the viewport at once: ten rows of five cells drawn, each cell's text in the
//   list font; the peer is one memcpy of the viewport's pixels (200 × 140 × 4 bytes), the
//   least any redraw of those pixels costs. drawCell is counted: a pass that drew any cell
//   outside the viewport voids the figure.
// - Scrolling by one row (a unit of 14 pixels) and updating the window: the pixels that stay
//   are moved and the one row uncovered is drawn (counted as above).
// - UScale::getRowAt over 10,000 row entries for 1,000 pixels spread over the whole extent,
//   against a linear scan of the same sizes written here.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "foundation/messaging/FDependencies.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int32_t kRows = 100000;
constexpr int32_t kColumns = 5;
constexpr int32_t kRowHeight = 14;
constexpr int32_t kVisibleRows = 10;
constexpr int32_t kEntries = 10000;
constexpr int32_t kQueries = 1000;

class CountingDef : public UMatrixDef {
public:
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override
    {
        ++cells;
        char text[24];
        std::snprintf(text, sizeof text, "%d:%d", row, column);
        port->drawTextInRect(text, cell, 1, 2);
        return true;
    }
    int64_t cells = 0;
};

struct Scene {
    Scene()
    {
        registerControls();
        bench::isolateFolders();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        window = new UDialog(URect(40, 60, 300, 260), UWindow::kStyleCloseBox, "table");
        window->show();
        auto* columns = new UColumnList;
        for (int32_t c = 0; c < kColumns; ++c)
            columns->addColumn(40, "c", -1, 0);
        def = new CountingDef;
        table = new UMatrixView(URect(10, 10, 226, 10 + kVisibleRows * kRowHeight), UScrollView::kVerticalBar, def, columns, 16);
        window->addChild(table);
        table->setRowCount(kRows);
        table->setScrollUnits(-1, kRowHeight);
        table->setVScrollPosition(kRows / 2);
        FDependencies::getTable().flushDeferred(nullptr);
        for (int i = 0; i < 10; ++i)
            controller.runOnce();
    }
    ~Scene()
    {
        window->hide();
        window->release();
        UScheme::resetSchemes();
    }
    URect viewport() const
    {
        URect visible;
        table->getMatrixClient()->getVisibleRect(visible);
        return visible;
    }
    ui::UiTestHost host;
    UController controller;
    UDialog* window = nullptr;
    UMatrixView* table = nullptr;
    CountingDef* def = nullptr;
};

void BM_TableViewportRedraw(benchmark::State& state)
{
    Scene scene;
    const URect visible = scene.viewport();
    if (visible.getHeight() != kVisibleRows * kRowHeight)
        std::abort();
    for (auto _ : state) {
        scene.def->cells = 0;
        scene.table->getMatrixClient()->update(visible);
        if (scene.def->cells != kVisibleRows * kColumns)
            std::abort();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVisibleRows * kColumns);
}
BENCHMARK(BM_TableViewportRedraw)->Unit(benchmark::kMicrosecond);

void BM_ViewportMemcpyPeer(benchmark::State& state)
{
    const size_t bytes = size_t(200) * kVisibleRows * kRowHeight * 4;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_ViewportMemcpyPeer)->Unit(benchmark::kMicrosecond);

void BM_TableOneRowScroll(benchmark::State& state)
{
    Scene scene;
    int32_t step = 1;
    for (auto _ : state) {
        scene.def->cells = 0;
        scene.table->setVScrollPosition(scene.table->getVScrollPosition() + step);
        FDependencies::getTable().flushDeferred(nullptr);
        scene.window->handleUpdateEvent();
        if (scene.def->cells != kColumns)
            std::abort();
        step = -step;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TableOneRowScroll)->Unit(benchmark::kMicrosecond);

std::vector<int32_t> entrySizes()
{
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < kEntries; ++i)
        sizes.push_back(10 + i % 7);
    return sizes;
}

void BM_ScaleGetRowAt(benchmark::State& state)
{
    registerControls();
    const std::vector<int32_t> sizes = entrySizes();
    auto* scale = new UScale(1.0, 0.0, 1.0);
    scale->setNotifying(false);
    for (int32_t i = 0; i < kEntries; ++i)
        scale->setRowSize(i + 1, sizes[size_t(i)]);
    int32_t extent = 0;
    scale->getPosition(kEntries, extent);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t q = 0; q < kQueries; ++q) {
            int32_t row = 0;
            scale->getRowAt(int32_t(int64_t(extent) * q / kQueries), row);
            sum += row;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    scale->release();
}
BENCHMARK(BM_ScaleGetRowAt)->Unit(benchmark::kMicrosecond);

void BM_LinearScanPeer(benchmark::State& state)
{
    const std::vector<int32_t> sizes = entrySizes();
    int64_t extent = 0;
    for (int32_t s : sizes)
        extent += s;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t q = 0; q < kQueries; ++q) {
            const int64_t pixel = extent * q / kQueries;
            int64_t pos = 0;
            int32_t row = 0;
            for (int32_t s : sizes) {
                if (pos + s > pixel)
                    break;
                pos += s;
                ++row;
            }
            sum += row;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_LinearScanPeer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
