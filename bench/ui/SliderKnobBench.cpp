// Dragging a slider and reading knob points.
//
// BM_SliderDrag: a horizontal slider dragged through 1,000 scripted mouse moves (one per
// tick of the headless server's virtual clock) over a value that nine more sliders in the
// same window follow, so that each move changes the value, reaches ten dependents and
// redraws them. The counter "tick_share" is the real time per move as a share of one
// 16.7 ms tick; there is no peer: the figure says how much of a frame a drag takes.
//
// BM_KnobPointToValue against BM_BareAtan: one million UKnob::pointToValue calls over a
// ring of points, against the same angle arithmetic written out bare (atan, the quadrant
// fix, the dead zone and the scaling) on the same points, without the knob or its value.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "platform/ui/Events.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UControlModes.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int kMoves = 1000;
constexpr int kDependents = 10;
constexpr double kTickSeconds = 1.0 / 60.0;
constexpr int kPoints = 1000000;

void BM_SliderDrag(benchmark::State& state)
{
    registerControls();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    host.setStep([&] { controller.runOnce(); });
    UControlModes::setSliderMode(UControlModes::kJump);
    auto* window = new UDialog(URect(10, 40, 1110, 40 + 30 * kDependents + 20), UWindow::kStyleCloseBox, "drag");
    window->show();
    UIntValue value(0, 1000);
    std::vector<USlider*> sliders;
    for (int i = 0; i < kDependents; ++i) {
        auto* slider = new USlider(URect(10, 10 + 30 * i, 1060, 30 + 30 * i), USlider::kHorizontal, &value);
        window->addChild(slider);
        sliders.push_back(slider);
    }
    USlider* dragged = sliders.front();
    host.runUntilIdle();
    double seconds = 0;
    for (auto _ : state) {
        value.setValue(0);
        host.runUntilIdle();
        UPoint from(18, 10);
        dragged->localToGlobal(from);
        host.press(raster::pt(from.x, from.y));
        for (int i = 1; i <= kMoves; ++i)
            host.moveTo(raster::pt(from.x + i, from.y), 17);
        host.hold(17).release();
        ui::EventRecord down;
        if (!host.server().waitNextEvent(ui::mDownMask, down, 60))
            std::abort();
        UController::getEventRecord() = down;
        const auto start = std::chrono::steady_clock::now();
        dragged->onMouseDown(UPoint(18, 10));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        // The drag reached the end of its moves, or the figure is void.
        if (value.getValue() < 900)
            std::abort();
    }
    state.counters["tick_share"] =
        benchmark::Counter(seconds / kTickSeconds / kMoves, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
    for (USlider* slider : sliders) {
        window->removeChild(slider);
        slider->setValue(nullptr);
        slider->release();
    }
    window->hide();
    window->release();
}
BENCHMARK(BM_SliderDrag)->UseManualTime()->Unit(benchmark::kMillisecond);

// Points on rings around a knob of radius 20, the bottom dead zone included.
std::vector<UPoint> ringPoints()
{
    std::vector<UPoint> points;
    points.reserve(4096);
    for (int i = 0; i < 4096; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / 4096.0;
        const double r = 5 + i % 16;
        points.emplace_back(int32_t(20 + r * std::cos(a)), int32_t(20 - r * std::sin(a)));
    }
    return points;
}

void BM_KnobPointToValue(benchmark::State& state)
{
    registerControls();
    UIntValue value(0, 1000);
    UKnob knob(URect(0, 0, 40, 40), 0, &value);
    const std::vector<UPoint> points = ringPoints();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i)
            sum += knob.pointToValue(points[size_t(i) & 4095]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    knob.setValue(nullptr);
}
BENCHMARK(BM_KnobPointToValue)->Unit(benchmark::kMillisecond);

void BM_BareAtan(benchmark::State& state)
{
    constexpr double kPi = 3.14159265358979323846;
    const std::vector<UPoint> points = ringPoints();
    const int32_t r = 20, min = 0, max = 1000;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            const UPoint& p = points[size_t(i) & 4095];
            const double dx = p.x - r, dy = r - p.y;
            double a = dy == 0.0 ? (dx > 0 ? -kPi / 2 : kPi / 2) : -std::atan(dx / dy);
            a += kPi / 2;
            if (dy < 0)
                a += kPi;
            double t = a / (2 * kPi);
            int32_t v;
            if (t > 0.625 && t < 0.875) {
                v = t < 0.75 ? min : max;
            } else {
                t = (t >= 0.875 ? t - 0.875 : t + 0.125) * (4.0 / 3.0);
                v = min + int32_t(double(max - min) - t * double(max - min));
            }
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_BareAtan)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
