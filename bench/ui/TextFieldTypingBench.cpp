// Typing 1,000 characters into a text field through the event path: each key posted to the
// headless window server as a key-down event and dispatched by one step of the controller's
// run loop to the focused field, whose editor inserts it and redraws its line. The counter
// "tick_share" is the time per key as a share of one 16.7 ms tick. The peer is the bare
// line editor given the same 1,000 keys in the same font and box: ULineEditor::key alone,
// without the event queue, the dispatch or the drawing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench/ui/BenchFolders.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/ULineEditor.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/UController.h"

namespace {

using namespace lumetra;

constexpr int kKeys = 1000;
constexpr double kTickSeconds = 1.0 / 60.0;
const URect kFieldFrame(10, 10, 210, 30);

uint8_t characterAt(int i) { return uint8_t("abcdefghijklmnopqrstuvwxyz0123456789 "[i % 37]); }

void BM_TypeIntoFieldThroughEvents(benchmark::State& state)
{
    registerControls();
    bench::isolateFolders();
    ui::UiTestHost host;
    UController controller;
    auto* window = new UDialog(URect(40, 60, 340, 160), UWindow::kStyleCloseBox, "typing");
    window->show();
    auto* field = new UTextEdit(kFieldFrame, UTextDisplay::kFramed | UTextDisplay::kFixedFrame, "", nullptr, 0);
    window->addChild(field);
    controller.setFocusView(field);
    if (!field->isEditing())
        std::abort();
    for (int i = 0; i < 10; ++i)
        controller.runOnce();
    double seconds = 0;
    for (auto _ : state) {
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
        // Every key reached the field, or the figure is void.
        if (field->getCell().getEditor()->getLength() != kKeys)
            std::abort();
        field->setText("");
    }
    state.counters["tick_share"] =
        benchmark::Counter(seconds / kTickSeconds / kKeys, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
    controller.setEditView(nullptr);
    field->onFocusLost();
    window->removeChild(field);
    field->release();
    window->hide();
    window->release();
}
BENCHMARK(BM_TypeIntoFieldThroughEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TypeIntoBareLineEditor(benchmark::State& state)
{
    registerControls();
    // The test font, as the UI test host draws with it above.
    const bool saved = raster::testFontMode();
    raster::setTestFontMode(true);
    ULineEditor editor;
    // The field's font and box as the edit above has them.
    UTextEdit field(kFieldFrame, UTextDisplay::kFramed | UTextDisplay::kFixedFrame, "", nullptr, 0);
    editor.setFont(field.getEffectiveFont());
    editor.setBox(URect(0, 0, field.getWidth(), 14));
    editor.activate(true, 0);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeys; ++i)
            editor.key(characterAt(i), 0, false);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (editor.getLength() != kKeys)
            std::abort();
        editor.setText("");
    }
    state.counters["tick_share"] =
        benchmark::Counter(seconds / kTickSeconds / kKeys, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
    raster::setTestFontMode(saved);
}
BENCHMARK(BM_TypeIntoBareLineEditor)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
