// The window server's costs: compositing the whole 1280 × 800 desktop against one memcpy
// of as many bytes, and the processor time an idle WaitNextEvent(2) loop takes on the
// SDL2 backend (as a fraction of the wall time; it needs a display, e.g. xvfb-run).
#include "platform/raster/Port.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/WindowServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

using namespace lumetra;
using namespace lumetra::ui;

namespace {

// Four bytes a pixel: 1280 × 800 × 4 = 4,096,000 bytes. The cast comes first so that the whole
// product is computed as size_t.
constexpr size_t kDesktopBytes = size_t(1280) * 800 * 4;

// Both window server benchmarks build this same desktop, so their figures describe the same menu
// and three windows.
void scene(WindowServer& s)
{
    Menu* file = s.newMenu(128, "File");
    file->append({"Open", 'o'});
    s.insertMenu(file, 0);
    const uint32_t all = kWindowCloseBox | kWindowZoomBox | kWindowCollapseBox | kWindowResizable;
    Window* a = s.newWindow(WindowClass::document, all, raster::rect(40, 60, 900, 600), "Arrangement", true);
    Window* b = s.newWindow(WindowClass::document, all, raster::rect(500, 300, 1240, 780), "Mixer", true);
    s.newWindow(WindowClass::floating, kWindowCloseBox, raster::rect(1000, 60, 1240, 260), "Transport", true);
    s.selectWindow(b);
    for (Window* w : {a, b}) {
        w->port().setForeColor(raster::Rgb::fromPacked(0x4F81BD));
        w->port().paintRect(w->pixels().bounds());
    }
}

void BM_DesktopComposite(benchmark::State& state)
{
    WindowServer s(std::make_unique<HeadlessBackend>());
    scene(s);
    // One composite before the loop keeps the cost of the first one out of the timing.
    s.composite();
    for (auto _ : state) {
        s.drawMenuBar(); // everything changed
        benchmark::DoNotOptimize(s.composite().base());
    }
    // Credits the same byte count per pass as the memcpy benchmark, so the two bytes-per-second
    // figures compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDesktopBytes));
}
BENCHMARK(BM_DesktopComposite)->Unit(benchmark::kMicrosecond);

void BM_DesktopMemcpy(benchmark::State& state)
{
    // Both buffers are filled here, so the timed copy doesn't pay for the first touch of their
    // pages.
    std::vector<uint8_t> from(kDesktopBytes, 0x5A), to(kDesktopBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kDesktopBytes);
        benchmark::DoNotOptimize(to.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as read, so
        // it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDesktopBytes));
}
BENCHMARK(BM_DesktopMemcpy)->Unit(benchmark::kMicrosecond);

// Counts the processor time of all the process's threads, so work on a backend thread is included,
// while time spent asleep adds nothing.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_IdleWaitNextEventSdl(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<SdlBackend> sdl = SdlBackend::create(1280, 800, &error);
    if (!sdl) {
        state.SkipWithError(("no display for SDL2: " + error).c_str());
        return;
    }
    WindowServer s(std::move(sdl));
    scene(s);
    auto step = [&] {
        EventRecord e;
        // Waits up to 2 ticks of 1/60 s, so 60 idle passes last about two seconds.
        s.waitNextEvent(everyEvent, e, 2);
        if (e.what == updateEvt) {
            Window* win = reinterpret_cast<Window*>(e.message);
            s.beginUpdate(win);
            s.endUpdate(win);
        }
    };
    // The first passes draw the windows and take the host's start-up events.
    for (int i = 0; i < 20; ++i)
        step();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        // Two seconds of an idle run loop.
        for (int i = 0; i < 60; ++i)
            step();
        cpu += cpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    // For example, 0.02 s of processor time over 2 s of wall time gives 0.01. Several busy threads
    // could push it above 1.
    state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
}
// The count is fixed at one because a pass already lasts about two seconds. Left to choose, the
// library would repeat it to build up measurable time.
BENCHMARK(BM_IdleWaitNextEventSdl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
