// A page of 500 texts and 500 accents drawn as score elements (their records looked up, the
// text cut into runs and measured, the glyph's variant chosen, through the painter) against
// the plainest loop of the same calls: 500 text and 500 glyph calls at the elements' points.
// Each pair follows a chord (not drawn), as on a page.
// Both draw on a device that only counts its calls, so the ratio is the cost of the element
// path.
#include "bench/NullDrawDevice.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScTextAttrib.h"
#include "score/draw/ScoreDrawRegistration.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "score/draw/ScoreText.h"
#include "score/elements/Chord.h"
#include "score/elements/ScTextEl.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScEventRef.h"
#include "score/model/Voice.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/ScGrafic.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

constexpr int kEach = 500;
constexpr int kSpacing = 20;
constexpr uint8_t kAccent = 68;

using CountingDevice = bench::NullDrawDevice;

MEvent* scoreEvent(ScAttrib* record)
{
    auto* event = new MScoreEvent();
    event->setKind(uint8_t(record->getKind()));
    setScoreAttributes(event, record);
    record->release();
    return event;
}

struct Page {
    Page()
    {
        registerScoreDraw();
        ScoreSymbols::prepare();
        setUnit(4);
        device = new CountingDevice;
        header = new Voice(nullptr);
        header->stepHeight = 12;
        header->dims = ScDimInfo::forPercent(100);
        El* last = header;
        for (int i = 0; i < kEach; ++i) {
            // As on a page, the marks follow the chord they stand at.
            auto* chord = new Chord;
            chord->x = float(kSpacing * i);
            chord->time = 480 * i;
            chord->staff = header;
            chord->insertAfter(last);
            last = chord;
            auto* record = new ScTextAttrib();
            record->style.text = "cresc.";
            const ScEventRef textRef(scoreEvent(record), nullptr);
            auto* text = new ScTextEl(&textRef);
            text->x = float(kSpacing * i);
            text->y = 60.0f;
            text->insertAfter(last);
            last = text;
            const ScEventRef markRef(scoreEvent(new ScCoordAttrib(0.0f, 0, 0, kAccent, -20.0f)), nullptr);
            auto* mark = new ScGrafic(&markRef);
            mark->x = float(kSpacing * i);
            mark->y = -20.0f;
            mark->insertAfter(last);
            last = mark;
            elements.push_back(text);
            elements.push_back(mark);
        }
        (new VoiceEnd(nullptr))->insertAfter(last);
    }
    CountingDevice* device;
    Voice* header;
    std::vector<El*> elements;
};

Page& page()
{
    static Page p;
    return p;
}

void symbolsAsElements(benchmark::State& state)
{
    Page& p = page();
    ScoreGraphics ctx(nullptr, p.device);
    for (auto _ : state)
        for (El* e : p.elements)
            drawElement(ctx, e);
    state.SetItemsProcessed(state.iterations() * 2 * kEach);
}
BENCHMARK(symbolsAsElements)->Unit(benchmark::kMicrosecond);

void bareTextAndGlyphCalls(benchmark::State& state)
{
    Page& p = page();
    ScoreGraphics ctx(nullptr, p.device);
    ScTextStyle style;
    initScoreTextStyle(style);
    const int16_t character = GraphicGlyphs::characterAt(kAccent, false);
    for (auto _ : state)
        for (int i = 0; i < kEach; ++i) {
            drawTextAt(ctx, style, "cresc.", kSpacing * i, 60);
            benchmark::DoNotOptimize(drawSymbol(ctx, character, kSpacing * i, -20));
        }
    state.SetItemsProcessed(state.iterations() * 2 * kEach);
}
BENCHMARK(bareTextAndGlyphCalls)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
