// The column list's lookups against a prefix-sum table written here, and one cascading
// separator move.
// - With 200 columns of 20 pixels, getColumnAtPosition and getColumnExtent for every x of
//   a 4,000-pixel header, against the same answers from a prefix-sum array of the shown
//   widths (binary search for the column, two reads for its extent). The peer answers the
//   same questions over the same widths; its table is built once, outside the timing.
// - moveBy with cascade on the lowest of ten stacked horizontal separators, down and back.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/windows/UColumnList.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int32_t kColumns = 200;
constexpr int32_t kHeaderWidth = 4000;

UColumnList* makeList()
{
    auto* list = new UColumnList;
    for (int32_t i = 0; i < kColumns; ++i)
        list->addColumn(kHeaderWidth / kColumns, "c", -1, 0);
    return list;
}

void BM_ColumnListLookups(benchmark::State& state)
{
    registerWindows();
    UColumnList* list = makeList();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t x = 0; x < kHeaderWidth; ++x) {
            const int32_t number = list->getColumnAtPosition(x);
            int32_t left = 0, right = 0;
            list->getColumnExtent(number, left, right);
            sum += number + left + right;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kHeaderWidth);
    list->release();
}
BENCHMARK(BM_ColumnListLookups);

void BM_PrefixSumPeer(benchmark::State& state)
{
    registerWindows();
    UColumnList* list = makeList();
    // edges[i] is the left edge of shown column i; numbers[i] its number.
    std::vector<int32_t> edges{0};
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < list->countColumns(); ++i) {
        const UColumn* column = list->getColumnAt(i);
        if (!column->isShown())
            continue;
        numbers.push_back(column->getNumber());
        edges.push_back(edges.back() + column->getWidth());
    }
    std::vector<int32_t> shownIndexOfNumber(size_t(list->countColumns()));
    for (size_t i = 0; i < numbers.size(); ++i)
        shownIndexOfNumber[size_t(numbers[i])] = int32_t(i);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t x = 0; x < kHeaderWidth; ++x) {
            const auto at = std::upper_bound(edges.begin() + 1, edges.end(), x);
            const int32_t number = at == edges.end() ? -1 : numbers[size_t(at - edges.begin() - 1)];
            const int32_t shown = shownIndexOfNumber[size_t(number)];
            sum += number + edges[size_t(shown)] + edges[size_t(shown) + 1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kHeaderWidth);
    list->release();
}
BENCHMARK(BM_PrefixSumPeer);

void BM_CascadeMove(benchmark::State& state)
{
    registerWindows();
    auto* parent = new UView(URect(0, 0, 400, 1100), "parent");
    std::vector<UView*> panes;
    for (int32_t i = 0; i < 11; ++i) {
        panes.push_back(new UView(URect(0, i * 100, 400, (i + 1) * 100), "pane"));
        parent->addChild(panes.back());
    }
    std::vector<USeparatorView*> separators;
    for (int32_t i = 0; i < 10; ++i) {
        separators.push_back(new USeparatorView(panes[size_t(i)], panes[size_t(i) + 1], USeparatorView::kHorizontal));
        parent->addChild(separators.back());
    }
    USeparatorView* lowest = separators.back();
    for (auto _ : state) {
        lowest->moveBy(10, false, true);
        lowest->moveBy(-10, false, true);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    parent->release();
}
BENCHMARK(BM_CascadeMove);

} // namespace

BENCHMARK_MAIN();
