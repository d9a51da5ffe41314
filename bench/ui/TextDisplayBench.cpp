// Text displays and wrapped text against the drawing calls under them.
// - 1,000 displays whose values change, each redrawn by UTextDisplay::update (text, unit,
//   padding, brush and font), against the same texts drawn with UDrawPort::drawTextInRect
//   into the same views with the same font and brush set once per view.
// - drawTextWrapped of a 2,000-word text into a 400-pixel column, against the
//   measureTextWidth calls its layout makes (the same strings, measured alone).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/raster/Graphics.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextLines.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UWindow.h"

namespace {

using namespace lumetra;

constexpr int kDisplays = 1000;
constexpr int kWords = 2000;

class BenchWindow : public UWindow {
public:
    BenchWindow() : UWindow(URect(0, 0, 800, 600), "bench"), world(800, 600, 32) { setPort(&world.port()); }
    bool isShown() const override { return true; }
    bool isInWindow() const override { return true; }
    raster::GWorld world;
};

URect displayRect(int i) { return URect((i % 10) * 80, (i / 10) * 6, (i % 10) * 80 + 76, (i / 10) * 6 + 16); }

struct Displays {
    Displays()
    {
        registerControls();
        for (int i = 0; i < kDisplays; ++i) {
            auto* value = new UIntValue(0, 1 << 20);
            value->setNotifying(false); // the bench redraws itself
            auto* display = new UTextDisplay(displayRect(i), 0, value, nullptr, -1);
            display->setAlignment(UTextDisplay::kAlignRight);
            window.addChild(display);
            values.push_back(value);
            views.push_back(display);
        }
    }
    ~Displays()
    {
        for (UValue* value : values)
            value->release();
    }
    BenchWindow window;
    std::vector<UValue*> values;
    std::vector<UTextDisplay*> views;
};

void BM_TextDisplayUpdate(benchmark::State& state)
{
    Displays d;
    int32_t n = 0;
    for (auto _ : state) {
        ++n;
        for (int i = 0; i < kDisplays; ++i) {
            d.values[size_t(i)]->setValue((n * 7919 + i * 131) & 0xFFFFF);
            d.views[size_t(i)]->update(URect(0, 0, 76, 16));
        }
    }
    state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_TextDisplayUpdate)->Unit(benchmark::kMillisecond);

// The peer: the same texts, drawn straight with the port's text call.
void BM_TextDisplayPeer_DrawTextInRect(benchmark::State& state)
{
    Displays d;
    int32_t n = 0;
    for (auto _ : state) {
        ++n;
        for (int i = 0; i < kDisplays; ++i) {
            UValue* value = d.values[size_t(i)];
            value->setValue((n * 7919 + i * 131) & 0xFFFFF);
            CmStr text;
            value->getString(text);
            UDrawPort port(d.views[size_t(i)]);
            port.setBrush(d.views[size_t(i)]->getEffectiveBrush());
            port.setFont(d.views[size_t(i)]->getEffectiveFont());
            port.drawTextInRect(text.text(), URect(0, 0, 76, 16), UTextDisplay::kAlignRight, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_TextDisplayPeer_DrawTextInRect)->Unit(benchmark::kMillisecond);

std::string longText()
{
    static const char* const words[] = {"tempo", "track", "a", "measure", "velocity", "of", "controller", "quantize"};
    std::string text;
    for (int i = 0; i < kWords; ++i) {
        if (i)
            text += (i % 97 == 0) ? '\n' : ' ';
        text += words[(i * 5 + i / 7) % 8];
    }
    return text;
}

const UFont kFont(0, 12);
const URect kColumn(0, 0, 400, 600);

void BM_DrawTextWrapped(benchmark::State& state)
{
    registerControls();
    const std::string text = longText();
    auto* bitmap = new UBitmap(UPoint(400, 600));
    auto* device = new UOffscreen(bitmap);
    int32_t height = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(height = drawTextWrapped(*device, text.c_str(), kColumn, kFont, 0x01));
    state.counters["height"] = double(height);
    device->release();
    bitmap->release();
}
BENCHMARK(BM_DrawTextWrapped)->Unit(benchmark::kMillisecond);

// The strings the word-wrap layout measures for this text and column: at every space or
// the end, the line so far; a break character ends a line unmeasured.
std::vector<std::string> measuredStrings(const std::string& text)
{
    std::vector<std::string> out;
    size_t s = 0, b = 0, i = 0;
    const int32_t width = kColumn.getWidth();
    while (i <= text.size()) {
        const char c = i < text.size() ? text[i] : 0;
        if (c == '\n') {
            s = b = ++i;
            continue;
        }
        if (c != ' ' && c != 0) {
            ++i;
            continue;
        }
        out.push_back(text.substr(s, i - s));
        if (measureTextWidth(kFont, out.back().c_str()) <= width) {
            b = i;
            if (c == 0)
                break;
            ++i;
            continue;
        }
        if (b == s)
            b = i;
        i = b;
        while (i < text.size() && text[i] == ' ')
            ++i;
        s = b = i;
        if (i >= text.size())
            break;
    }
    return out;
}

void BM_DrawTextWrappedPeer_MeasuresAlone(benchmark::State& state)
{
    registerControls();
    const std::vector<std::string> strings = measuredStrings(longText());
    for (auto _ : state)
        for (const std::string& s : strings)
            benchmark::DoNotOptimize(measureTextWidth(kFont, s.c_str()));
    state.counters["measures"] = double(strings.size());
}
BENCHMARK(BM_DrawTextWrappedPeer_MeasuresAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
