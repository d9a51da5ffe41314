// Typing 200 characters into the middle of a 100 KB text in the text editor window
// through the event path: each key posted to the headless window server as a key-down
// event and dispatched by one step of the controller's run loop to the editor, which
// inserts it, lays the text out again and redraws. The counter "tick_share" is the time
// per key as a share of one 16.7 ms tick. The peer is the bare text object given the same
// keys at the same place: TextObject::typeCharacter alone, without the event queue, the
// dispatch or the drawing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/ui/BenchFolders.h"
#include "platform/raster/Fonts.h"
#include "platform/textobject/TextObject.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/UiTestHost.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/texteditor/TextEditorRegistration.h"
#include "ui/texteditor/UTextEditorWindow.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int kKeys = 200;
constexpr double kTickSeconds = 1.0 / 60.0;

std::string hundredKilobytes()
{
    std::string text;
    while (text.size() < 100 * 1024)
        text += "A line of the notepad with some words in it that wraps at the edge. ";
    return text;
}

uint8_t characterAt(int i) { return uint8_t("abcdefghijklmnopqrstuvwxyz "[i % 27]); }

void BM_TypeIntoEditorThroughEvents(benchmark::State& state)
{
    registerTextEditor();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    const std::string text = hundredKilobytes();
    auto* buffer = new UTextEditorBuffer();
    buffer->retain();
    auto* window = new UTextEditorWindow(URect(100, 100, 500, 500), "Notepad", buffer);
    window->show();
    UTextEditorView* view = window->getEditorView();
    controller.setFocusView(view);
    for (int i = 0; i < 10; ++i)
        controller.runOnce();
    double seconds = 0;
    for (auto _ : state) {
        view->setText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
        view->setSelection(int32_t(text.size() / 2));
        controller.runOnce();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeys; ++i) {
            const uint8_t c = characterAt(i);
            uint8_t code = 0;
            bool shift = false;
            ui::keyCodeForCharacter(c, code, shift);
            host.server().postEvent(ui::keyDown, uintptr_t(c) | uintptr_t(code) << 8);
            controller.runOnce();
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (view->getDataSize() != int32_t(text.size()) + kKeys)
            std::abort();
    }
    state.counters["tick_share"] =
        benchmark::Counter(seconds / kTickSeconds / kKeys, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
    window->hide();
    window->release();
    buffer->release();
}
BENCHMARK(BM_TypeIntoEditorThroughEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TypeIntoBareTextObject(benchmark::State& state)
{
    registerTextEditor();
    const bool saved = raster::testFontMode();
    raster::setTestFontMode(true);
    const std::string text = hundredKilobytes();
    textobject::TextObject object;
    const UFont font(1, 12, 0, 0, 1.0f);
    object.setAdvance(
        [&font](uint8_t byte) {
            const char one[2] = {char(byte < 32 ? ' ' : byte), 0};
            return measureTextWidth(font, one);
        },
        14);
    object.setFrameSize(400 - 15, 400);
    double seconds = 0;
    for (auto _ : state) {
        object.setText(text);
        object.setSelection(int32_t(text.size() / 2), int32_t(text.size() / 2));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeys; ++i)
            object.typeCharacter(characterAt(i));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (object.size() != int32_t(text.size()) + kKeys)
            std::abort();
    }
    state.counters["tick_share"] =
        benchmark::Counter(seconds / kTickSeconds / kKeys, benchmark::Counter::kAvgIterations);
    raster::setTestFontMode(saved);
}
BENCHMARK(BM_TypeIntoBareTextObject)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
