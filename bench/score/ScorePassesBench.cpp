// The passes that follow a rebuild (accidentals, beam groups with the links of simultaneous
// chords, stem and tie directions, and the heads, accidental columns and stems of every
// chord) over 1,000 bars of four staves, against the build of those staves alone: the ratio
// is what the passes add to a full rebuild. Figures are counters of one run.
#include "midi/tracks/MidiTracksRegistration.h"
#include "score/model/ScoreRegistration.h"

#include "bench/BenchSeconds.h"
#include "bench/score/BenchStaves.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

constexpr int32_t kStaves = 4;

using lumetra::bench::BenchStaves;
using lumetra::bench::secondsOf;

void BM_PassesAgainstTheBuild(benchmark::State& state)
{
    BenchStaves s(1000, kStaves);
    double build = 0.0, passes = 0.0;
    for (auto _ : state) {
        build += secondsOf([&] { s.buildAll(); });
        passes += secondsOf([&] { s.passes(); });
    }
    state.counters["build_ms"] = build / double(state.iterations()) * 1e3;
    state.counters["passes_ms"] = passes / double(state.iterations()) * 1e3;
    state.counters["passes_over_build"] = build > 0 ? passes / build : 0.0;
}
BENCHMARK(BM_PassesAgainstTheBuild)->Unit(benchmark::kMillisecond);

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
