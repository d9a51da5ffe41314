// Overdrive's editor drawn through the host's surface (the editor view: the plug-in's draw
// call and the copy of its pixels into the view's bitmap) against the plug-in test host
// drawing the same frame on its headless surface and reading it out as zovhost-test
// --editor does. Both run the same bundle in one process, the frames timed alternately;
// "host_over_tool" is the ratio of their mean times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "effects/testhost/HeadlessSurface.h"
#include "effects/testhost/ZovTestHost.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "ui/windows/WindowsRegistration.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/ZovEditorsRegistration.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_OverdriveEditorFrame(benchmark::State& state)
{
    lumetra::ZovTestHost hosted, alone;
    std::string error;
    if (!hosted.load(OVERDRIVE_BUNDLE, &error) || !alone.load(OVERDRIVE_BUNDLE, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto* effect = new lumetra::ANEffect("Overdrive");
    effect->attachEffect(hosted.effect());
    // The effect's own pane holds the view, as in the program; it is not in a window, so
    // the frame ends in the view's bitmap.
    auto* pane = new lumetra::ZOVFXEditor(lumetra::URect(0, 0, 296, 200), "", effect, nullptr, 0);
    effect->setEditorPane(pane);
    lumetra::ZOVFXEditorView* view = pane->getEditorView();
    if (view == nullptr || !view->openEditor()) {
        state.SkipWithError("the host could not open the editor");
        lumetra::closeEffectEditor(effect);
        pane->release();
        effect->attachEffect(nullptr);
        effect->release();
        return;
    }
    const int32_t w = view->getSurface().getWidth(), h = view->getSurface().getHeight();
    lumetra::HeadlessSurface surface(w, h);
    ERect* rect = nullptr;
    alone.dispatch(effEditGetRect, 0, 0, &rect);
    alone.dispatch(effEditOpen, 0, 0, surface.parent());
    lumetra::raster::PixelMap picture(w, h, 32);

    double hostSeconds = 0, toolSeconds = 0;
    const lumetra::URect all(0, 0, w, h);
    for (auto _ : state) {
        const auto a = Clock::now();
        view->draw(all);
        const auto b = Clock::now();
        alone.dispatch(effEditDraw, 0, 0, rect);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.setValue(x, y, 0xFF000000u | surface.pixel(x, y) >> 8);
        const auto c = Clock::now();
        benchmark::DoNotOptimize(picture.value(w / 2, h / 2));
        hostSeconds += std::chrono::duration<double>(b - a).count();
        toolSeconds += std::chrono::duration<double>(c - b).count();
    }
    const double frames = double(state.iterations());
    state.counters["host_us"] = hostSeconds / frames * 1e6;
    state.counters["tool_us"] = toolSeconds / frames * 1e6;
    state.counters["host_over_tool"] = toolSeconds > 0 ? hostSeconds / toolSeconds : 0;

    alone.dispatch(effEditClose);
    lumetra::closeEffectEditor(effect);
    pane->release();
    effect->attachEffect(nullptr);
    effect->release();
}
BENCHMARK(BM_OverdriveEditorFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    lumetra::registerWindows();
    lumetra::registerZovEditors();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
