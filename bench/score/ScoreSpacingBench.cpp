// Bar spacing and the relayout (beams, extents, stacking) of 200 bars of eight staves against
// one bar of eight staves done 200 times: the ratio shows whether spacing a long line costs
// more than its bars one by one. Beside it, the allocations of drawing every beam group
// (the state is the score's, reused: none). Figures are counters of one run.
#include "bench/CountedAllocations.h"

#include "midi/tracks/MidiTracksRegistration.h"
#include "score/model/ScoreRegistration.h"
#include "score/elements/Chord.h"
#include "score/spacing/ScoreEngraving.h"
#include "score/spacing/ScoreRespacer.h"

#include "bench/BenchSeconds.h"
#include "bench/score/BenchStaves.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;
using lumetra::bench::BenchStaves;
using lumetra::bench::secondsOf;

constexpr int32_t kStaves = 8;
constexpr int32_t kBars = 200;

// Built, through the passes, measured at natural widths: ready to be spaced again.
struct Spaced {
    explicit Spaced(int32_t bars) : staves(bars, kStaves)
    {
        staves.buildAll();
        staves.passes();
        layOutScore(*staves.score);
    }
    void space()
    {
        ScoreRespacer respacer(*staves.score);
        respacer.spaceAllSystems(*staves.score->layout.tree);
        respacer.relayout();
    }
    BenchStaves staves;
};

// Takes the segments and stems and does nothing with them.
class NoDrawing : public BeamSink {
public:
    void beamSegment(ScPoint, ScPoint, int32_t, int32_t, int32_t, int32_t) override { ++segments; }
    void stem(const Chord&, int32_t, int32_t, int32_t) override { ++stems; }
    long segments = 0, stems = 0;
};

void BM_SpacingALineAgainstItsBarsOneByOne(benchmark::State& state)
{
    Spaced line(kBars), bar(1);
    double lineSeconds = 0.0, barSeconds = 0.0;
    for (auto _ : state) {
        lineSeconds += secondsOf([&] { line.space(); });
        barSeconds += secondsOf([&] {
            for (int32_t i = 0; i < kBars; ++i)
                bar.space();
        });
    }
    state.counters["line_ms"] = lineSeconds / double(state.iterations()) * 1e3;
    state.counters["bars_ms"] = barSeconds / double(state.iterations()) * 1e3;
    state.counters["line_over_bars"] = barSeconds > 0 ? lineSeconds / barSeconds : 0.0;
}
BENCHMARK(BM_SpacingALineAgainstItsBarsOneByOne)->Unit(benchmark::kMillisecond);

void BM_DrawingBeamGroupsAllocatesNothing(benchmark::State& state)
{
    Spaced line(kBars);
    ScoreEngraving& engraving = engravingOf(*line.staves.score);
    std::vector<Chord*> heads;
    for (Voice* staff = line.staves.score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElChord && (static_cast<Chord*>(e)->chordFlags & Chord::kBeamGroupHead) &&
                static_cast<Chord*>(e)->inDrawnBeam)
                heads.push_back(static_cast<Chord*>(e));
    NoDrawing sink;
    long counted = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        for (Chord* head : heads)
            engraving.drawGroup(*head, sink);
        counted += allocations.load() - before;
    }
    state.counters["groups"] = double(heads.size());
    state.counters["segments"] = double(sink.segments) / double(state.iterations());
    state.counters["allocations"] = double(counted) / double(state.iterations());
}
BENCHMARK(BM_DrawingBeamGroupsAllocatesNothing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    lumetra::registerScore();
    lumetra::registerMidiTracks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
