// The sorted pair array against a sorted vector, and a bitmap scroll bar's drag.
//
// BM_SortedPairAdd / BM_SortedPairFind against BM_VectorAdd / BM_VectorFind: 100,000
// 8-byte (key, value) pairs added in ascending key order (rows as a scale adds them) into
// storage reserved up front, then 100,000 finds of keys from a fixed random sequence, every
// key present. The peer is a std::vector of the same 8-byte pairs: insertion at
// std::upper_bound (equal keys behind), lookup with std::lower_bound; the same keys, the
// same order, only the container's work timed.
//
// BM_ScrollBarDrag: a vertical bitmap scroll bar in a window dragged by its thumb through
// 200 scripted mouse moves (one per tick of the headless server's virtual clock); each
// move changes the value, tells the window, and the window's update pass repaints the bar
// (the thumb's change reaches it as the value's notification); the release redraws it at
// once through an offscreen. The
// counter "pace_share" is the real time per move as a share of the 10 ms pace of the
// mouse loop's update passes; there is no peer: the figure says how much of a pass one
// drag step takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "foundation/containers/CmSortedPairArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UScrollValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int32_t kPairs = 100000;
constexpr int kMoves = 200;
constexpr double kPaceSeconds = 0.010;

std::vector<int32_t> lookupKeys()
{
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int32_t> pick(0, kPairs - 1);
    std::vector<int32_t> keys(kPairs);
    for (int32_t& k : keys)
        k = 3 * pick(random);
    return keys;
}

bool pairLess(const CmPairEntry& a, const CmPairEntry& b) { return a.key < b.key; }

void BM_SortedPairAdd(benchmark::State& state)
{
    for (auto _ : state) {
        CmSortedPairArray array(kPairs, 10);
        for (int32_t i = 0; i < kPairs; ++i)
            array.add({3 * i, i});
        benchmark::DoNotOptimize(array.getCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_SortedPairAdd);

void BM_VectorAdd(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<CmPairEntry> array;
        array.reserve(kPairs);
        for (int32_t i = 0; i < kPairs; ++i) {
            const CmPairEntry entry{3 * i, i};
            array.insert(std::upper_bound(array.begin(), array.end(), entry, pairLess), entry);
        }
        benchmark::DoNotOptimize(array.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_VectorAdd);

void BM_SortedPairFind(benchmark::State& state)
{
    CmSortedPairArray array(kPairs, 10);
    for (int32_t i = 0; i < kPairs; ++i)
        array.add({3 * i, i});
    const std::vector<int32_t> keys = lookupKeys();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t key : keys)
            sum += array.find({key, 0}).value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_SortedPairFind);

void BM_VectorFind(benchmark::State& state)
{
    std::vector<CmPairEntry> array;
    for (int32_t i = 0; i < kPairs; ++i)
        array.push_back({3 * i, i});
    const std::vector<int32_t> keys = lookupKeys();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t key : keys) {
            const auto found = std::lower_bound(array.begin(), array.end(), CmPairEntry{key, 0}, pairLess);
            sum += found != array.end() && found->key == key ? found->value : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_VectorFind);

UBitmap* solid(int w, int h, uint32_t rgb)
{
    auto* b = new UBitmap(UPoint(w, h));
    b->fillColor(UColor(rgb));
    return b;
}

void BM_ScrollBarDrag(benchmark::State& state)
{
    registerControls();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    host.setStep([&] { controller.runOnce(); });
    auto* window = new UDialog(URect(10, 40, 110, 340), UWindow::kStyleCloseBox, "drag");
    window->show();
    auto* bitmaps = new UBitmapCollection();
    const UPoint sizes[6] = {{12, 20}, {12, 20}, {12, 4}, {12, 3}, {12, 2}, {12, 2}};
    for (int i = 0; i < 6; ++i)
        bitmaps->addBitmap(solid(sizes[i].x, sizes[i].y, 0x203040 + 0x101010 * uint32_t(i)));
    UScrollValue value;
    value.setMax(10000);
    value.setViewSize(1000);
    value.setLineStep(1);
    value.setPageStep(100);
    auto* bar = new UBitmapScrollBar(URect(10, 10, 22, 270), bitmaps, 1, &value, false, 3, 4);
    window->addChild(bar);
    host.runUntilIdle();
    double seconds = 0;
    for (auto _ : state) {
        value.setValue(0);
        host.runUntilIdle();
        UPoint from(5, 12);
        bar->localToGlobal(from);
        host.press(raster::pt(from.x, from.y));
        for (int i = 1; i <= kMoves; ++i)
            host.moveTo(raster::pt(from.x, from.y + i), 17);
        host.hold(17).release();
        ui::EventRecord down;
        if (!host.server().waitNextEvent(ui::mDownMask, down, 60))
            std::abort();
        UController::getEventRecord() = down;
        const auto start = std::chrono::steady_clock::now();
        bar->onMouseDown(UPoint(5, 12));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        // The drag moved the thumb down the track, or the figure is void.
        if (value.getValue() < 5000)
            std::abort();
    }
    state.counters["pace_share"] =
        benchmark::Counter(seconds / kPaceSeconds / kMoves, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
    window->removeChild(bar);
    bar->release();
    bitmaps->release();
    window->hide();
    window->release();
}
BENCHMARK(BM_ScrollBarDrag)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
