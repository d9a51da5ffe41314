// The score builder over one staff of sixteenths: a rebuild of 40 quarters in the middle of
// 1,000 bars against the full build of the staff (the ratio is what a partial rebuild saves),
// and the full build of 2,000 bars against that of 1,000 (about double: the passes walk the
// range a fixed number of times). Figures are counters of one run.
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreRegistration.h"
#include "score/model/Voice.h"
#include "score/model/tests/ScoreTestSupport.h"
#include "score/settings/ScMeasureGrid.h"

#include "bench/BenchSeconds.h"
#include "bench/score/BenchStaves.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace lumetra;

using bench::kBar;
using bench::kWhole;

// A project of one MIDI track whose part holds sixteen sixteenths a bar, opened as a score.
struct SixteenthsScore : bench::BenchScore {
    explicit SixteenthsScore(int32_t bars) : BenchScore(bars)
    {
        MMidiPartEvent* part = addTrackWithPart(bars);
        for (int32_t n = 0; n < bars * 16; ++n) {
            auto* note = new MMidiNote(60 + n % 12, 100);
            note->setStart(n * 120.0);
            note->setLength(110.0);
            part->getNode()->addEvent(note);
        }
        open();
        staff = score->firstStaff;
    }
    void buildAll()
    {
        staff->clearElements();
        ScoreBuilder(score, staff, score->shownStart, score->rangeEnd, kWhole).build();
    }
    // What the window does for a changed range: the range's elements go, then it is rebuilt.
    void rebuild(int32_t from, int32_t to)
    {
        ScoreBuilder builder(score, staff, from, to, ScoreBuilder::kCarryIn | ScoreBuilder::kFullRebuild |
                                                         ScoreBuilder::kInsertBarLines);
        // The bar line at the range's start stays; the pass makes the one at its end again.
        for (El* e = builder.startElement->next; e && !e->isListEnd() && e->time <= to;) {
            El* next = e->next;
            const bool bar = e->isKind(kElMeasure);
            if ((e->time < to && !(bar && e->time == from)) || (bar && e->time == to))
                e->unlinkAndDelete();
            e = next;
        }
        builder.build();
    }
    Voice* staff = nullptr;
};

using lumetra::bench::secondsOf;

void BM_PartialRebuildAgainstFullBuild(benchmark::State& state)
{
    SixteenthsScore s(1000);
    s.buildAll();
    const int32_t from = 500 * kBar, to = from + 40 * 480;
    double full = 0.0, partial = 0.0;
    for (auto _ : state) {
        full += secondsOf([&] { s.buildAll(); });
        partial += secondsOf([&] { s.rebuild(from, to); });
    }
    state.counters["full_ms"] = full / double(state.iterations()) * 1e3;
    state.counters["partial_ms"] = partial / double(state.iterations()) * 1e3;
    state.counters["full_over_partial"] = partial > 0 ? full / partial : 0.0;
}
BENCHMARK(BM_PartialRebuildAgainstFullBuild)->Unit(benchmark::kMillisecond);

void BM_TwoThousandBarsAgainstOneThousand(benchmark::State& state)
{
    SixteenthsScore one(1000), two(2000);
    double t1 = 0.0, t2 = 0.0;
    for (auto _ : state) {
        t1 += secondsOf([&] { one.buildAll(); });
        t2 += secondsOf([&] { two.buildAll(); });
    }
    state.counters["bars1000_ms"] = t1 / double(state.iterations()) * 1e3;
    state.counters["bars2000_ms"] = t2 / double(state.iterations()) * 1e3;
    state.counters["bars2000_over_bars1000"] = t1 > 0 ? t2 / t1 : 0.0;
}
BENCHMARK(BM_TwoThousandBarsAgainstOneThousand)->Unit(benchmark::kMillisecond);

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
