// A splitter bar dragged live across a group view of 20 docked groups on the headless
// window server: each move resizes the group before the bar, takes the space from the
// groups after it and redraws the window at once, as the live drag does per mouse move.
// Reported as a share of the 16.7 ms tick (the counter "tick_share"; 1.0 would take a
// whole frame), the move alone and with the window's redraw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench/ui/BenchFolders.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UGroupView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int kGroups = 20;
constexpr int kGroupWidth = 60;
constexpr double kTickSeconds = 1.0 / 60.0;

class BenchWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UDocWindow, UWindow)
public:
    explicit BenchWindow(const URect& frame) : UWindow(frame, kStyleCloseBox, "groups")
    {
        setWindowRef(ui::WindowServer::instance().newWindow(ui::WindowClass::document, ui::kWindowCloseBox,
                                                            raster::rect(frame.left, frame.top, frame.right,
                                                                         frame.bottom),
                                                            "groups"));
    }
    ~BenchWindow() override { ui::WindowServer::instance().disposeWindow(static_cast<ui::Window*>(getWindowRef())); }
};

class Factory : public UViewFactory {
public:
    UView* createView(const char* name, CmObject*) override { return new UView(URect(0, 0, kGroupWidth, 300), name); }
};

struct Desk {
    Desk()
    {
        registerWindows();
        registerControls();
        bench::isolateFolders();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        const int32_t width = kGroups * kGroupWidth + (kGroups - 1) * UGroupView::kBarWidth;
        window = new BenchWindow(URect(10, 40, 10 + width, 340));
        controller.addDocumentWindow(window);
        window->show();
        view = new UGroupView(URect(0, 0, width, 300), "groups", UGroupView::kHorizontal | UGroupView::kSplitterBars);
        window->addChild(view);
        auto* factory = new Factory;
        const char* names[kGroups] = {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9",
                                      "g10", "g11", "g12", "g13", "g14", "g15", "g16", "g17", "g18", "g19"};
        for (const char* name : names) {
            UGroup* group = view->addGroup(name, factory, false);
            group->setSizeLimits(URect(1, 1, kGroupWidth, 1000));
            group->show();
            group->setSizeLimits(URect(20, 1, 2000, 1000));
        }
        factory->release();
        window->handleUpdateEvent();
    }
    ~Desk()
    {
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : controller.getDesktop()->getWindows(p)) {
                controller.getDesktop()->removeWindow(w);
                w->release();
            }
        UScheme::resetSchemes();
    }
    ui::UiTestHost host;
    UController controller;
    BenchWindow* window = nullptr;
    UGroupView* view = nullptr;
};

// Moves of 1 to 200 px and back: the far moves reach across most of the groups after the bar.
void splitterMoves(benchmark::State& state, bool redraw)
{
    Desk desk;
    UGroup* first = desk.view->getGroup(0);
    double seconds = 0;
    int32_t step = 0;
    for (auto _ : state) {
        int32_t delta = (step % 2 == 0 ? 1 : -1) * (1 + (step / 2) % 200);
        ++step;
        const auto start = std::chrono::steady_clock::now();
        desk.view->resizeGroupBy(first, delta, true);
        if (redraw)
            desk.window->handleUpdateEvent();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
    }
    int32_t total = 0;
    for (int32_t i = 0; i < desk.view->countGroups(); ++i)
        total += desk.view->getGroup(i)->getSize(true);
    if (total + (kGroups - 1) * UGroupView::kBarWidth != desk.view->getWidth())
        std::abort(); // the groups no longer fit the view
    state.counters["tick_share"] = benchmark::Counter(seconds / kTickSeconds, benchmark::Counter::kAvgIterations);
}

void BM_SplitterMove(benchmark::State& state) { splitterMoves(state, false); }
BENCHMARK(BM_SplitterMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SplitterMoveAndRedraw(benchmark::State& state) { splitterMoves(state, true); }
BENCHMARK(BM_SplitterMoveAndRedraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
