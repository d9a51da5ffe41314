// An older generation's song of 16 MIDI tracks and 50,000 notes imported into a fresh
// project, against the walk alone over the same bytes (the song front and the scan that
// steps over every record and event block, building nothing). The ratio import / walk is
// what building the tracks, parts and events costs on top of reading them.
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/oldimport/tests/OldSongWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;
using namespace lumetra::oldtest;

constexpr int32_t kTracks = 16;
constexpr int32_t kEvents = 50000;

const std::vector<uint8_t>& benchSong()
{
    static const std::vector<uint8_t> bytes = [] {
        ArrangementLayout a;
        a.version = 45;
        for (int32_t t = 0; t < kTracks; ++t) {
            RecordLayout track;
            track.trackNumber = t;
            track.name = "Track";
            track.channel = t % 16;
            a.records.push_back(track);
            RecordLayout part;
            part.track = false;
            part.trackNumber = t;
            part.name = "Part";
            part.length = 384 * 4 * 200;
            for (int32_t e = 0; e < kEvents / kTracks; ++e)
                part.events.push_back(note8(e * 96, 0x90 | (t % 16), 36 + e % 48, 100, 90));
            a.records.push_back(part);
        }
        a.tempoEntries = {{0, 0x01000000u | 120000u}};
        SongLayout song;
        song.slots.push_back(a.build());
        return song.build().data;
    }();
    return bytes;
}

void oldSongImport(benchmark::State& state)
{
    registerOldImport();
    std::vector<uint8_t> bytes = benchSong();
    for (auto _ : state) {
        auto* root = new MRoot(nullptr, "Bench");
        root->setFlag(MRoot::kUnattached, false);
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        auto* filter = new PLumetraSongFilter(PLumetraSongFilter::kSong);
        filter->setStream(stream);
        benchmark::DoNotOptimize(filter->importTo(root));
        filter->release();
        stream->release();
        root->release();
    }
    MProject::resetForTesting();
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(oldSongImport)->Unit(benchmark::kMillisecond);

// The peer: the same bytes walked by the same reader without building anything.
void oldSongWalk(benchmark::State& state)
{
    registerOldImport();
    std::vector<uint8_t> bytes = benchSong();
    for (auto _ : state) {
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        auto* filter = new PLumetraSongFilter(PLumetraSongFilter::kSong);
        filter->setStream(stream);
        bool ok = filter->readSongHeader();
        for (int32_t slot = 0; ok && slot < PLumetraSongFilter::kSlots; ++slot) {
            PLumetraSongFilter::SlotStats stats;
            ok = filter->scanArrangement(slot, 0, stats) >= 0;
        }
        benchmark::DoNotOptimize(ok);
        filter->release();
        stream->release();
    }
    MProject::resetForTesting();
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(oldSongWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
