// Routing 10,000 mouse moves over 50 overlapping windows whose content holds views that
// claim the mouse, through the controller's mouse-over tracking on the headless window
// server; reported per move as a share of the 16.7 ms tick (the counter
// "tick_share_per_move"; 1.0 would leave nothing of a frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int kWindows = 50;
constexpr int kMoves = 10000;
constexpr double kTickSeconds = 1.0 / 60.0;

class BenchWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UDocWindow, UWindow)
public:
    explicit BenchWindow(const URect& frame) : UWindow(frame, kStyleCloseBox, "bench")
    {
        setWindowRef(ui::WindowServer::instance().newWindow(
            ui::WindowClass::document, ui::kWindowCloseBox, raster::rect(frame.left, frame.top, frame.right, frame.bottom),
            "bench"));
    }
    ~BenchWindow() override { ui::WindowServer::instance().disposeWindow(static_cast<ui::Window*>(getWindowRef())); }
};

// Claims the mouse in its lower half, so that the descent goes on past it elsewhere.
class HoverView : public UView {
public:
    using UView::UView;
    bool onMouseEnter(const UPoint& where) override { return where.y >= getHeight() / 2; }
    bool onMouseMove(const UPoint&) override
    {
        ++moves;
        return true;
    }
    static inline long moves = 0;
};

void BM_MouseRouting(benchmark::State& state)
{
    registerWindows();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    std::vector<UWindow*> windows;
    for (int w = 0; w < kWindows; ++w) {
        const int32_t left = 20 + (w % 10) * 90;
        const int32_t top = 40 + (w / 10) * 110;
        auto* window = new BenchWindow(URect(left, top, left + 360, top + 280));
        // A toolbar of 8 views and a content group of 4 × 4 views, each with a child.
        auto* toolbar = new UView(URect(0, 0, 360, 40), "toolbar");
        for (int i = 0; i < 8; ++i)
            toolbar->addChild(new HoverView(URect(i * 45, 0, i * 45 + 40, 40), "tool"));
        auto* content = new UView(URect(0, 40, 360, 280), "content");
        for (int i = 0; i < 16; ++i) {
            auto* cell = new HoverView(URect((i % 4) * 90, (i / 4) * 60, (i % 4) * 90 + 85, (i / 4) * 60 + 55), "cell");
            cell->addChild(new HoverView(URect(5, 5, 40, 25), "inner"));
            content->addChild(cell);
        }
        window->addChild(toolbar);
        window->addChild(content);
        controller.addDocumentWindow(window);
        window->show();
        windows.push_back(window);
    }
    // A path over the stack: diagonals through every window's content and their edges.
    std::vector<UPoint> path;
    for (int m = 0; m < kMoves; ++m)
        path.emplace_back(10 + (m * 7) % 1260, 30 + (m * 13) % 760);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const UPoint& where : path)
            controller.updateMouseOver(where);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
    }
    if (HoverView::moves == 0)
        std::abort(); // no view ever claimed the mouse: the figure would measure nothing
    state.counters["tick_share_per_move"] =
        benchmark::Counter(seconds / kMoves / kTickSeconds, benchmark::Counter::kAvgIterations);
    for (UWindow* window : windows) {
        controller.getDesktop()->removeWindow(window);
        window->release();
    }
}
BENCHMARK(BM_MouseRouting)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
