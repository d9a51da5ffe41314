// The editor's feedback during a drag, with 1,000 objects in view on the headless window
// server: one GDropFeedback::move (the view beneath and the marks redrawn through one
// offscreen) and one pass of the direct manipulator's tracking loop (the mouse read, the
// snap, the clamp and the viewer moving its object and redrawing where it was and is,
// with the loop's own processUpdates call). Each is reported as a share of the 10-ms pace
// of processUpdates (the counters "pace_share_per_move" and "pace_share_per_pass"; 1.0
// would leave the loop no time at all).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "framework/GSelection.h"
#include "framework/editors/EditorsRegistration.h"
#include "framework/editors/GDropFeedback.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GViewer.h"
#include "platform/ui/Drag.h"
#include "platform/ui/UiTestHost.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UDragPack.h"

namespace {

using namespace lumetra;

constexpr int kObjects = 1000;
constexpr double kPaceSeconds = 0.010;

class Item : public CmObject {
public:
    explicit Item(const URect& r) : rect(r) {}
    URect rect;
};

// 1,000 objects of 40 × 12 in rows; draws the background and every object in the area.
class AlwaysCopy : public UDragPolicy {
public:
    bool isCopy(uint32_t) override { return true; }
};

class ManyViewer : public GViewer {
public:
    explicit ManyViewer(const URect& frame) : GViewer(frame, "many")
    {
        for (int i = 0; i < kObjects; ++i) {
            const int32_t x = (i % 25) * 32, y = (i / 25) * 15;
            items.push_back(new Item(URect(x, y, x + 28, y + 12)));
        }
    }
    // Takes drags, so that the drag reports its copy state here.
    bool onDragEnter(const UPoint&, UDragPack*) override { return true; }
    bool onDragOver(const UPoint&, UDragPack*) override { return true; }
    ~ManyViewer() override
    {
        for (Item* item : items)
            delete item;
    }
    void draw(const URect& area) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(1));
        port.fillRect(area);
        port.setBrush(UBrush(UColor(18)));
        for (Item* item : items)
            if (item->rect.overlaps(area))
                port.fillRect(item->rect);
    }
    bool getSelectionRect(GSelection*, URect& rect) override
    {
        rect = items[0]->rect;
        return true;
    }
    bool getDropText(const UPoint&, CmObject*, CmStr& text) override
    {
        text = "12. 3. 4. 120";
        return true;
    }
    bool snapPoint(UPoint& point, CmObject*) override
    {
        point.x -= point.x % 4;
        return true;
    }
    // The dragged object follows the point; where it was and is is drawn again.
    void manipulate(GManipulator*, const UPoint& point) override
    {
        URect area = items[0]->rect;
        items[0]->rect.moveTo(point);
        area.join(items[0]->rect);
        update(area);
        ++passes;
    }
    std::vector<Item*> items;
    long passes = 0;
};

class DirectHook : public GViewerManipulatorHook {
public:
    GManipulator* createManipulator(GViewer* viewer, const UPoint& where) override
    {
        return new GDirectManipulator(viewer, where, GDirectManipulator::kSnap | GDirectManipulator::kAutoScroll, nullptr);
    }
};

struct Scene {
    Scene()
    {
        registerEditors();
        bench::isolateFolders();
        host = new ui::UiTestHost();
        controller = new UController();
        window = new UDocWindow(URect(20, 40, 820, 640), UWindow::kStyleCloseBox, "bench");
        viewer = new ManyViewer(URect(0, 0, 800, 600));
        window->addChild(viewer);
        window->show();
        host->setStep([this] { controller->runOnce(); });
        host->runUntilIdle();
    }
    ~Scene()
    {
        controller->getDesktop()->removeWindow(window);
        window->release();
        delete controller;
        delete host;
    }
    raster::Point global(int32_t x, int32_t y) const { return raster::pt(20 + x, 40 + y); }
    ui::UiTestHost* host;
    UController* controller;
    UDocWindow* window;
    ManyViewer* viewer;
};

void BM_DropFeedbackMove(benchmark::State& state)
{
    Scene scene;
    ManyViewer* viewer = scene.viewer;
    viewer->getSelection()->add(viewer->items[0]);
    auto* drag = new UDragPack(viewer->getSelection(), viewer, GSelectTool::kDragFlags);
    UPoint start(5, 5);
    viewer->localToGlobal(start);
    drag->setStartPoint(start);
    // A copying drag: the sign is drawn on every move.
    drag->setPolicy(new AlwaysCopy);
    drag->findTarget(viewer, UPoint(5, 5));
    UDragPack::nativeDrawingHandler(ui::DragDrawingMessage::idle, UPoint(), UPoint(), *drag->getDrag());
    GDropFeedback feedback(viewer, drag);
    std::vector<UPoint> path;
    for (int i = 0; i < 400; ++i) {
        UPoint p(100 + i, 200 + (i % 3));
        viewer->localToGlobal(p);
        path.push_back(p);
    }
    long moves = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const UPoint& p : path)
            feedback.move(drag, p);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
        moves += long(path.size());
    }
    if (feedback.getDrawnArea().isEmpty())
        std::abort(); // nothing was drawn: the figure would measure nothing
    state.counters["pace_share_per_move"] = benchmark::Counter(seconds / double(moves) / kPaceSeconds);
    drag->release();
}
BENCHMARK(BM_DropFeedbackMove)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DirectManipulationPass(benchmark::State& state)
{
    Scene scene;
    DirectHook hook;
    scene.viewer->setManipulatorHook(&hook);
    long passes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const long before = scene.viewer->passes;
        scene.host->press(scene.global(100, 100)).drag(scene.global(100, 100), scene.global(700, 500), 300, 3000);
        scene.host->release();
        const auto start = std::chrono::steady_clock::now();
        scene.host->runUntilIdle();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
        passes += scene.viewer->passes - before;
    }
    if (passes == 0)
        std::abort();
    state.counters["pace_share_per_pass"] = benchmark::Counter(seconds / double(passes) / kPaceSeconds);
    scene.viewer->setManipulatorHook(nullptr);
}
BENCHMARK(BM_DirectManipulationPass)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
