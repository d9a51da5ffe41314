// The score window's selection band over a score of 200 bars and 8 staves, and the move of
// what it selected by one step, against the plain walk over the same elements (every
// element looked at, each note's head asked for). Counters: the times and their ratios to
// the walk.
#include "bench/BenchSeconds.h"
#include "bench/score/BenchFrame.h"

#include "midi/tracks/MidiTracksRegistration.h"
#include "model/MRoot.h"
#include "framework/GActionProcessor.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;
using lumetra::bench::secondsOf;

constexpr int32_t kBars = 200;
constexpr int32_t kStaves = 8;

// The peer: every element of every staff looked at, each note's head measured.
int32_t walk(Score& score, const URect& band)
{
    int32_t met = 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && !e->isHidden() && UScoreView::noteRect(e).overlaps(band))
                ++met;
    return met;
}

void BM_BandSelectionAndItsMoveAgainstTheWalk(benchmark::State& state)
{
    bench::FramedScore s(kBars, kStaves);
    Score& score = *s.frame->getScore();
    const URect everything(-(1 << 28), -(1 << 28), 1 << 28, 1 << 28);
    double walked = 0.0, band = 0.0, moved = 0.0;
    int64_t runs = 0, notes = 0;
    for (auto _ : state) {
        walked += secondsOf([&] { notes = walk(score, everything); });
        band += secondsOf([&] { ScoreEditTools::toggleInRect(score, everything); });
        moved += secondsOf([&] { s.frame->moveSelection(0, 1); });
        // Back as it was: the move undone, the band's selection toggled off again.
        state.PauseTiming();
        if (GActionProcessorBase* history = s.frame->currentRoot()->getActionProcessor())
            history->undo();
        s.frame->runPendingRebuild();
        score.deselectAll(false);
        state.ResumeTiming();
        ++runs;
    }
    state.counters["walk_ms"] = walked / double(runs) * 1e3;
    state.counters["band_ms"] = band / double(runs) * 1e3;
    state.counters["move_ms"] = moved / double(runs) * 1e3;
    state.counters["band_over_walk"] = walked > 0 ? band / walked : 0.0;
    state.counters["move_over_walk"] = walked > 0 ? moved / walked : 0.0;
    state.counters["notes"] = double(notes);
}
BENCHMARK(BM_BandSelectionAndItsMoveAgainstTheWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    lumetra::registerMidiTracks();
    lumetra::registerScoreEditor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
