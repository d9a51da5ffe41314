// The page layout of a long score, 200 bars of sixteen staves on pages (every bar measured,
// the lines and pages formed, the staves dealt into the lines, each line's bars spaced and
// beamed), against its plainest peer: the same layout of a score of one page's bars (the long
// score's bars shared out over its pages, rounded up) done once for each of the long score's
// pages, so that both lay out as many bars. A ratio near 1 says the layout costs what its
// pages do one by one. The scores are built outside the timing; the figures are counters of
// one run.
#include "midi/tracks/MidiTracksRegistration.h"
#include "score/layout/AutoLayout.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/ScoreRegistration.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/ScoreRespacer.h"

#include "bench/BenchSeconds.h"
#include "bench/score/BenchStaves.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace lumetra;
using lumetra::bench::BenchStaves;
using lumetra::bench::secondsOf;

constexpr int32_t kStaves = 16;
constexpr int32_t kLongBars = 200;
constexpr int32_t kPageBars = 4;

// A score built through the passes in page mode on an A4 page, ready to be laid out.
std::unique_ptr<BenchStaves> builtOnPages(int32_t bars)
{
    auto staves = std::make_unique<BenchStaves>(bars, kStaves);
    staves->frame.viewFlags |= ScoreFrameState::kPageMode;
    Score& score = *staves->score;
    auto units = [](int32_t points) { return int32_t(std::lround(double(points) * 96.0 / 5.0)); };
    score.paperRect = ScRect{0, 0, units(595), units(842)};
    score.pageRect = ScRect{units(10), units(10), units(585), units(832)};
    score.pageContentWidth = int16_t(score.pageRect.right - score.pageRect.left - 14 * 16);
    score.pageContentHeight = int16_t(score.pageRect.bottom - score.pageRect.top);
    staves->buildAll();
    staves->passes();
    return staves;
}

void BM_LayingOutALongScoreAgainstItsPagesOneByOne(benchmark::State& state)
{
    setScoreUnit(16);
    ScSpacingSet::global().initDefaults();
    ScBeamSet::global().initDefaults();
    double longSeconds = 0.0, pageSeconds = 0.0;
    int32_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<BenchStaves> whole = builtOnPages(kLongBars);
        state.ResumeTiming();
        longSeconds += secondsOf([&] { layOutScore(*whole->score); });
        pages = whole->score->layout.pageCount;
        state.PauseTiming();
        const int32_t pageBars = pages > 0 ? (kLongBars + pages - 1) / pages : kPageBars;
        std::vector<std::unique_ptr<BenchStaves>> single;
        for (int32_t i = 0; i < pages; ++i)
            single.push_back(builtOnPages(pageBars));
        state.ResumeTiming();
        pageSeconds += secondsOf([&] {
            for (auto& one : single)
                layOutScore(*one->score);
        });
    }
    state.counters["pages"] = pages;
    state.counters["long_ms"] = longSeconds / double(state.iterations()) * 1e3;
    state.counters["pages_ms"] = pageSeconds / double(state.iterations()) * 1e3;
    state.counters["long_over_pages"] = pageSeconds > 0 ? longSeconds / pageSeconds : 0.0;
    setScoreUnit(4);
}
BENCHMARK(BM_LayingOutALongScoreAgainstItsPagesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(2);

// The layout of twice the bars against its plainest peer, the same score half as long: near
// 2 says the layout grows with the bars and no more (dealing the staves into their lines
// walked every line's headers for each staff and each line once, about 2.5 from 200 bars to
// 400).
void BM_LayingOutTwiceTheBarsAgainstTheBars(benchmark::State& state)
{
    setScoreUnit(16);
    ScSpacingSet::global().initDefaults();
    ScBeamSet::global().initDefaults();
    double twiceSeconds = 0.0, onceSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<BenchStaves> twice = builtOnPages(2 * kLongBars);
        std::unique_ptr<BenchStaves> once = builtOnPages(kLongBars);
        state.ResumeTiming();
        twiceSeconds += secondsOf([&] { layOutScore(*twice->score); });
        onceSeconds += secondsOf([&] { layOutScore(*once->score); });
    }
    state.counters["twice_ms"] = twiceSeconds / double(state.iterations()) * 1e3;
    state.counters["once_ms"] = onceSeconds / double(state.iterations()) * 1e3;
    state.counters["twice_over_once"] = onceSeconds > 0 ? twiceSeconds / onceSeconds : 0.0;
    setScoreUnit(4);
}
BENCHMARK(BM_LayingOutTwiceTheBarsAgainstTheBars)->Unit(benchmark::kMillisecond)->Iterations(2);

// Counts the pages an auto layout reports, and presses Cancel on the first when asked.
class PageCounter : public ScoreEditHelper {
public:
    int32_t autoLayoutHook(int16_t mode, int32_t, int32_t) override
    {
        if (mode == kAutoLayoutOpenProgress || mode == kAutoLayoutProgress) {
            ++pages;
            if (cancel && score)
                score->layoutAbort = 1;
        }
        return 0;
    }
    Score* score = nullptr;
    bool cancel = false;
    int32_t pages = 0;
};

// Auto layout of a score of 50 pages of sixteen staves (a line of four bars fills a page)
// against its plainest peer: the auto layout of a score of one page, done 50 times. A ratio
// near 1 says a page costs the same however long the score. Then a run cancelled on its first
// page: the pages it laid out (at most 1).
void BM_AutoLayoutOfALongScoreAgainstOnePageAtATime(benchmark::State& state)
{
    setScoreUnit(16);
    ScSpacingSet::global().initDefaults();
    ScBeamSet::global().initDefaults();
    constexpr int32_t kPages = 50;
    double longSeconds = 0.0, pageSeconds = 0.0;
    int32_t pages = 0, cancelledPages = 0;
    auto laidOut = [](int32_t bars, PageCounter& counter) {
        std::unique_ptr<BenchStaves> staves = builtOnPages(bars);
        layOutScore(*staves->score);
        counter.score = staves->score;
        staves->score->helper = &counter;
        return staves;
    };
    for (auto _ : state) {
        state.PauseTiming();
        PageCounter longCounter;
        std::unique_ptr<BenchStaves> whole = laidOut(kPages * kPageBars, longCounter);
        state.ResumeTiming();
        longSeconds += secondsOf([&] { autoLayout(*whole->score, AutoLayoutRequest{}); });
        pages = longCounter.pages;
        state.PauseTiming();
        std::vector<PageCounter> counters(kPages);
        std::vector<std::unique_ptr<BenchStaves>> single;
        for (int32_t i = 0; i < kPages; ++i)
            single.push_back(laidOut(kPageBars, counters[size_t(i)]));
        state.ResumeTiming();
        pageSeconds += secondsOf([&] {
            for (auto& one : single)
                autoLayout(*one->score, AutoLayoutRequest{});
        });
        state.PauseTiming();
        PageCounter cancelling;
        cancelling.cancel = true;
        std::unique_ptr<BenchStaves> cancelled = laidOut(kPages * kPageBars, cancelling);
        autoLayout(*cancelled->score, AutoLayoutRequest{});
        cancelledPages = cancelling.pages;
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["pages_before_cancel"] = cancelledPages;
    state.counters["long_ms"] = longSeconds / double(state.iterations()) * 1e3;
    state.counters["pages_ms"] = pageSeconds / double(state.iterations()) * 1e3;
    state.counters["long_over_pages"] = pageSeconds > 0 ? longSeconds / pageSeconds : 0.0;
    setScoreUnit(4);
}
BENCHMARK(BM_AutoLayoutOfALongScoreAgainstOnePageAtATime)->Unit(benchmark::kMillisecond)->Iterations(1);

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
