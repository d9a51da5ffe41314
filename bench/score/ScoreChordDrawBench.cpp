// 2,000 chords of three notes each drawn as elements (bounds, the chord's context, the heads
// through the painter) against the plainest loop of the same glyph calls: three drawSymbol
// calls per chord at the heads' points. Both draw on a device that only counts its calls, so
// the ratio is the cost of the element path; the allocation counter of the element run should
// be 0.
#include "bench/CountedAllocations.h"
#include "bench/NullDrawDevice.h"
#include "score/draw/ScoreDrawRegistration.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Voice.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

constexpr int kChords = 2000;
constexpr int8_t kSteps[3] = {6, 4, 2};
constexpr int kSpacing = 15;

using CountingDevice = bench::NullDrawDevice;

// One staff of 2,000 quarter chords, 15 units apart (inside the device's coordinate range).
struct Staff {
    Staff()
    {
        registerScoreDraw();
        ScoreSymbols::prepare();
        setUnit(4);
        device = new CountingDevice;
        header = new Voice(nullptr);
        header->stepHeight = 12;
        // As the score gives its staves their dimensions.
        header->dims = ScDimInfo::forPercent(100);
        El* last = header;
        auto append = [&last](El* e) {
            e->insertAfter(last);
            last = e;
        };
        for (int i = 0; i < kChords; ++i) {
            auto* chord = new Chord;
            chord->x = float(kSpacing * i);
            chord->time = 480 * i;
            chord->duration = 480;
            chord->chordFlags = Chord::kNoteChord;
            chord->staff = header;
            append(chord);
            for (int8_t step : kSteps) {
                auto* note = new Note;
                note->time = chord->time;
                note->step = step;
                note->staff = header;
                append(note);
                chord->attachAnchor = note;
            }
            chords[i] = chord;
        }
        append(new VoiceEnd(nullptr));
    }
    CountingDevice* device;
    Voice* header;
    Chord* chords[kChords];
};

Staff& staff()
{
    static Staff s;
    return s;
}

void chordsAsElements(benchmark::State& state)
{
    Staff& s = staff();
    ScoreGraphics ctx(nullptr, s.device);
    for (Chord* chord : s.chords) // the first pass fills whatever is made once
        drawElement(ctx, chord);
    const long before = allocations.load();
    const long glyphsBefore = s.device->glyphs;
    for (auto _ : state)
        for (Chord* chord : s.chords)
            drawElement(ctx, chord);
    state.counters["allocations"] = double(allocations.load() - before) / double(state.iterations());
    state.counters["glyphs/chord"] = double(s.device->glyphs - glyphsBefore) / double(state.iterations() * kChords);
    state.SetItemsProcessed(state.iterations() * kChords);
}
BENCHMARK(chordsAsElements)->Unit(benchmark::kMicrosecond);

void bareGlyphCalls(benchmark::State& state)
{
    Staff& s = staff();
    ScoreGraphics ctx(nullptr, s.device);
    for (auto _ : state)
        for (int i = 0; i < kChords; ++i)
            for (int8_t step : kSteps)
                benchmark::DoNotOptimize(drawSymbol(ctx, ScoreSymbols::kBlackHead, kSpacing * i, 12 * step));
    state.SetItemsProcessed(state.iterations() * kChords);
}
BENCHMARK(bareGlyphCalls)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
