// Rebuilding the track sheet of a project with 2,000 audio events on 16 tracks, against its
// honest peer: the same pieces' start and end rows, their times and texts worked out once,
// put in order by std::stable_sort on (time, text). The ratio is the sheet's own cost:
// walking the tracks' layered segments, printing the times and placing each piece's rows
// and sounding cells. Measured: 2,628-3,804 us against 333-340 us, a ratio of about 8
// (the walk began at the first row for every piece before: 27,127 us).
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/window/PTrackSheet.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kTracks = 16;
constexpr int32_t kEvents = 2000;
constexpr double kRate = 44100.0;

struct Project {
    Project()
    {
        root = new MRoot(nullptr, "Bench");
        root->setFlag(MRoot::kUnattached, false);
        root->setSampleRate(float(kRate));
        root->setLength(3600.0);
        auto* stream = new AudioMemoryStream;
        stream->setNumChannels(1);
        stream->setBitsPerSample(16);
        stream->setSampleRate(kRate);
        stream->setLength(int64_t(kRate * 3.0)); // each piece plays its first seconds
        clip = new PAudioClip(stream);
        stream->release();
        clip->setName("Take");
        std::vector<MAudioTrackEvent*> tracks;
        for (int32_t t = 0; t < kTracks; ++t) {
            char name[16];
            std::snprintf(name, sizeof name, "Track %d", t + 1);
            tracks.push_back(new MAudioTrackEvent(root, PortReference(), name));
            root->getNode()->addEvent(tracks.back());
        }
        // Pieces of 0.25 to 2 s, one every 0.7 s on a track (some overlapping the next),
        // the tracks a tenth of a second apart so that most rows are a track's own.
        uint32_t seed = 12345;
        for (int32_t i = 0; i < kEvents; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int32_t t = i % kTracks;
            const double start = double(i / kTracks) * 0.7 + double(t) * 0.1;
            const double seconds = 0.25 + double((seed >> 16) % 8) * 0.25;
            auto* event = new MAudioEvent(clip);
            event->setStart(start);
            event->setOffset(0.0);
            event->setLength(seconds * kRate);
            tracks[size_t(t)]->getNode()->addEvent(event);
            pieces.push_back({start, textOf(start), t});
            pieces.push_back({start + seconds, textOf(start + seconds), t});
        }
    }
    ~Project()
    {
        clip->release();
        MProject::resetForTesting();
        root->release();
    }
    static CmStr textOf(double seconds)
    {
        TTimeValue value(TTime(gSecondsDomain, seconds), true);
        CmStr text;
        value.getText(text);
        return text;
    }

    struct Piece {
        double time;
        CmStr text;
        int32_t column;
    };
    MRoot* root = nullptr;
    PAudioClip* clip = nullptr;
    std::vector<Piece> pieces;
};

void BM_TrackSheetRebuild(benchmark::State& state)
{
    Project project;
    PTrackSheet sheet(project.root, nullptr, nullptr);
    for (auto _ : state) {
        sheet.rebuild();
        benchmark::DoNotOptimize(sheet.getRowCount());
    }
    state.counters["rows"] = double(sheet.getRowCount());
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_TrackSheetRebuild)->Unit(benchmark::kMicrosecond);

void BM_StableSortOfThePiecesPeer(benchmark::State& state)
{
    Project project;
    for (auto _ : state) {
        std::vector<Project::Piece> rows = project.pieces;
        std::stable_sort(rows.begin(), rows.end(), [](const Project::Piece& a, const Project::Piece& b) {
            if (a.time != b.time)
                return a.time < b.time;
            return std::strcmp(a.text.text(), b.text.text()) < 0;
        });
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_StableSortOfThePiecesPeer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
