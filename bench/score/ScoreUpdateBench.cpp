// The score window's update of one bar against making the whole score anew, in a score of
// 100 bars and 8 staves (bars without tuplets, which are not built in place): an unchanged bar built again in place (its widths stay, so its line
// keeps its fill) and a note moved up a step (its bar measures otherwise, so the line is
// filled anew by the whole build). Counters: the times, their ratio, how many passes stayed
// in place and the rectangles one pass invalidates.
#include "bench/BenchSeconds.h"
#include "bench/score/BenchFrame.h"

#include "midi/tracks/MidiTracksRegistration.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "score/editor/ScoreFrame.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;
using lumetra::bench::kBar;
using lumetra::bench::secondsOf;

constexpr int32_t kBars = 100;
constexpr int32_t kStaves = 8;

struct ShownScore : bench::FramedScore {
    ShownScore() : FramedScore(kBars, kStaves, 3) {}
    // Bar 50 of the fourth staff.
    ScMask barMask() const
    {
        ScMask mask;
        mask.score = frame->getScore();
        mask.setStaff(3);
        mask.from = 50 * kBar;
        mask.to = 51 * kBar;
        return mask;
    }
    // The first note of bar 50 of the fourth staff.
    MMidiEvent* noteOfBar() const
    {
        MDataNode* node = edited->getNode();
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (int32_t(node->getEvent(i)->getStart()) == 50 * kBar)
                return dynamic_cast<MMidiEvent*>(node->getEvent(i));
        return nullptr;
    }
};

void run(benchmark::State& state, int32_t step)
{
    ShownScore s;
    MMidiEvent* note = s.noteOfBar();
    double full = 0.0, update = 0.0;
    int64_t inPlace = 0, passes = 0, rectangles = 0;
    for (auto _ : state) {
        full += secondsOf([&] { s.frame->rebuild(); });
        if (note && step != 0)
            note->setKey(note->getKey() + step);
        const int32_t rectanglesBefore = s.frame->updateEngine().statistics().rectangles;
        update += secondsOf([&] {
            s.frame->applyUpdate(s.barMask(), true);
            // The whole build the pass fell back to is part of its cost.
            if (s.frame->rebuildPending())
                s.frame->runPendingRebuild();
            else
                ++inPlace;
        });
        rectangles += s.frame->updateEngine().statistics().rectangles - rectanglesBefore;
        ++passes;
        if (note && step != 0)
            note->setKey(note->getKey() - step);
    }
    state.counters["full_ms"] = full / double(passes) * 1e3;
    state.counters["update_ms"] = update / double(passes) * 1e3;
    state.counters["full_over_update"] = update > 0 ? full / update : 0.0;
    state.counters["in_place_share"] = double(inPlace) / double(passes);
    state.counters["rectangles_per_pass"] = double(rectangles) / double(passes);
}

void BM_UnchangedBarAgainstWholeScore(benchmark::State& state) { run(state, 0); }
BENCHMARK(BM_UnchangedBarAgainstWholeScore)->Unit(benchmark::kMillisecond);

void BM_NoteStepAgainstWholeScore(benchmark::State& state) { run(state, 1); }
BENCHMARK(BM_NoteStepAgainstWholeScore)->Unit(benchmark::kMillisecond);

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
