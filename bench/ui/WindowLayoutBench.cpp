// Capturing and applying a window layout of 100 windows (70 document windows, 30 panels)
// on the headless window server: applying closes the windows and makes them anew from
// their states, restacked. Reported as a share of the 16.7 ms tick (the counter
// "tick_share"; 1.0 would take a whole frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/ui/BenchFolders.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

// Two benchmarks share one fixture, Desk, which builds a host, a controller, two factories and 100
// shown windows, and takes them all down again. The factories make windows of two classes and hand
// them to the controller. One benchmark times reading the desktop into a layout; the other
// captures once, untimed, then times applying that layout repeatedly. Each ends with a count check
// that aborts the run if windows or states were lost or piled up.
constexpr int kDocuments = 70;
constexpr int kPanels = 30;
constexpr double kTickSeconds = 1.0 / 60.0;
constexpr uint32_t kStyle = UWindow::kStyleCloseBox | UWindow::kStyleResizable;

raster::Rect rectOf(const URect& r) { return raster::rect(r.left, r.top, r.right, r.bottom); }

// The class name given to the macro, not the C++ name, is what isFactoryOf asks for, so the two
// strings must stay equal. The window owns its server window: made in the constructor, disposed in
// the destructor, so the window server must outlive it.
class BenchDocument : public UWindow {
    LUMETRA_DECLARE_CLASS(UDocWindow, UWindow)
public:
    explicit BenchDocument(const URect& frame) : UWindow(frame, kStyle, "document")
    {
        setWindowRef(ui::WindowServer::instance().newWindow(ui::WindowClass::document, ui::kWindowCloseBox,
                                                            rectOf(frame), "document"));
    }
    ~BenchDocument() override { ui::WindowServer::instance().disposeWindow(static_cast<ui::Window*>(getWindowRef())); }
};

class BenchPanel : public UWindow {
    LUMETRA_DECLARE_CLASS(UPanel, UWindow)
public:
    explicit BenchPanel(const URect& frame) : UWindow(frame, kStyle, "panel")
    {
        setWindowRef(ui::WindowServer::instance().newWindow(ui::WindowClass::floating, ui::kWindowCloseBox,
                                                            rectOf(frame), "panel"));
    }
    ~BenchPanel() override { ui::WindowServer::instance().disposeWindow(static_cast<ui::Window*>(getWindowRef())); }
};

// The panels flag picks both the class recognised and the class created, and these must agree. The
// id pointer is kept uncopied, so it must outlive the factory; the callers pass literals.
class BenchFactory : public UWindowFactory {
public:
    BenchFactory(const char* id, bool panels, UController& controller) : id_(id), panels_(panels), controller_(controller) {}
    const char* getFactoryId() const override { return id_; }
    bool isFactoryOf(UWindow* window) const override { return window->isA(panels_ ? "UPanel" : "UDocWindow"); }
    bool acceptsWindow(UWindow*, CmObject*) const override { return true; }
    UWindow* createWindow(CmObject*) override
    {
        // Every window starts with this same 200 x 200 frame; Desk spreads them out afterwards.
        const URect frame(10, 40, 210, 240);
        if (panels_) {
            auto* panel = new BenchPanel(frame);
            controller_.addPanel(panel);
            return panel;
        }
        auto* document = new BenchDocument(frame);
        controller_.addDocumentWindow(document);
        return document;
    }

private:
    const char* id_;
    bool panels_;
    UController& controller_;
};

struct Desk {
    Desk()
    {
        registerWindows();
        bench::isolateFolders();
        documents = new BenchFactory("BenchDocument", false, controller);
        panels = new BenchFactory("BenchPanel", true, controller);
        for (int i = 0; i < kDocuments + kPanels; ++i) {
            UWindow* window = (i < kDocuments ? documents : panels)->createWindow(nullptr);
            // Ten windows to a row: i = 73 gives x = 20 + 3 * 90 = 290 and y = 40 + 7 * 60 = 460.
            // Documents fill rows 0 to 6, panels 7 to 9.
            window->setPosition(UPoint(20 + (i % 10) * 90, 40 + (i / 10) * 60));
            window->show();
        }
    }
    ~Desk()
    {
        UWindowManager::getInstance()->removeFactory(documents);
        UWindowManager::getInstance()->removeFactory(panels);
        documents->release();
        panels->release();
        // Windows are looked up on the desktop because applying a layout replaces those the
        // constructor made; pointers kept from there would be stale.
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* window : controller.getDesktop()->getWindows(p)) {
                controller.getDesktop()->removeWindow(window);
                window->release();
            }
        UWindowManager::destroyInstance();
    }
    int32_t count() const
    {
        return int32_t(controller.getDesktop()->getWindows(UDesktop::kDocumentPlane).size()
                       + controller.getDesktop()->getWindows(UDesktop::kFloatingPlane).size());
    }
    // Declared before the controller, so it is built first and destroyed last.
    ui::UiTestHost host;
    UController controller;
    BenchFactory* documents = nullptr;
    BenchFactory* panels = nullptr;
};

void BM_CaptureLayout(benchmark::State& state)
{
    Desk desk;
    double seconds = 0;
    UWindowLayout layout;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        layout.capture(nullptr);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
    }
    // The same layout is captured into on every pass, so states that accumulated would show here
    // as 200 after two passes.
    if (layout.countStates() != kDocuments + kPanels)
        std::abort();
    // The counter is averaged over the passes: 10 passes taking 0.05 s together are 3 ticks, or
    // 0.3 each.
    state.counters["tick_share"] = benchmark::Counter(seconds / kTickSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CaptureLayout)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ApplyLayout(benchmark::State& state)
{
    Desk desk;
    UWindowLayout layout;
    layout.capture(nullptr);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        layout.apply(nullptr);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
    }
    // Old windows left open would raise this count above 100, and failed creations would lower it.
    if (desk.count() != kDocuments + kPanels)
        std::abort(); // every window was made anew and the old ones closed
    state.counters["tick_share"] = benchmark::Counter(seconds / kTickSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ApplyLayout)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
