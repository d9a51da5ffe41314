// A wrapping row-and-column layout of 1,000 children against the same number of plain
// setFrame calls.
// - The wrapping view (style 0x10 | 0x20, no window) alternates between two widths; each
//   change of width lays its 1,000 children of 30 x 20 out anew (row breaks, hiding what
//   passes the height), each child moved with setFrame.
// - The peer moves the same 1,000 children to the same two sets of frames with setFrame
//   alone, from tables computed outside the timing: the work a layout cannot avoid.
// The ratio of the two is the layout's own cost per child.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/URowColumn.h"

namespace {

using namespace lumetra;

constexpr int32_t kChildren = 1000;
const URect kNarrow(0, 0, 600, 400);
const URect kWide(0, 0, 900, 400);

URowColumn* makeWrap()
{
    registerControls();
    auto* wrap = new URowColumn(kNarrow, URowColumn::kWordWrap | URowColumn::kClip);
    wrap->setLayoutSuspended(true);
    for (int32_t i = 0; i < kChildren; ++i)
        wrap->addChild(new UView(URect(0, 0, 30, 20), nullptr));
    wrap->setMargins(2, 2, 1, 1);
    wrap->setLayoutSuspended(false);
    wrap->layout();
    return wrap;
}

void BM_WrapLayout(benchmark::State& state)
{
    URowColumn* wrap = makeWrap();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        wrap->setFrame(wide ? kWide : kNarrow, false);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
    wrap->release();
}
BENCHMARK(BM_WrapLayout);

void BM_PlainSetFramePeer(benchmark::State& state)
{
    URowColumn* wrap = makeWrap();
    std::vector<UView*> children;
    wrap->getChildren(children);
    // The frames of both widths, as the layout gives them.
    std::vector<URect> frames[2];
    for (int w = 0; w < 2; ++w) {
        wrap->setFrame(w ? kWide : kNarrow, false);
        for (UView* child : children)
            frames[w].push_back(child->getFrame());
    }
    wrap->setLayoutSuspended(true);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        const std::vector<URect>& table = frames[wide ? 1 : 0];
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->setFrame(table[i], true);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
    wrap->release();
}
BENCHMARK(BM_PlainSetFramePeer);

} // namespace

BENCHMARK_MAIN();
