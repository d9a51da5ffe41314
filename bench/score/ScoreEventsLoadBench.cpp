// Loading the parts of a project: three parts holding 10 000 score texts with their records
// against the same parts holding 10 000 notes, read back from their stored bytes (the
// ratio of the two per-event times is what the records cost on top of an event).
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/ScoreDataRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 10000;
constexpr int32_t kParts = 3;

// Builds the parts in memory, writes them one after another into a single stream and returns a
// copy of its bytes, so the result outlives both the stream and the parts.
std::vector<uint8_t> storedParts(bool scoreTexts)
{
    std::vector<MMidiPart*> parts;
    for (int32_t p = 0; p < kParts; ++p)
        parts.push_back(new MMidiPart("Part"));
    // Events are dealt to the parts in turn: event 0 goes to part 0, event 4 to part 1. Part 0
    // ends with 3334 events and the other two with 3333, and starts within a part lie 360 apart.
    for (int32_t i = 0; i < kEvents; ++i) {
        MEvent* event = nullptr;
        if (scoreTexts) {
            auto* text = new MScoreEvent();
            text->setKind(MScoreEvent::kText);
            auto* record = new ScTextAttrib();
            record->style.text = CmStr("cresc.");
            setScoreAttributes(text, record);
            record->release();
            event = text;
        } else {
            auto* note = new MMidiNote(60 + i % 12, 100);
            note->setLength(120.0);
            event = note;
        }
        event->setStart(double(i) * 120.0);
        parts[size_t(i % kParts)]->addEvent(event);
    }
    FMemoryStream stream;
    {
        // The inner scope destroys the archive before the stream's buffer is read below.
        FBinaryArchive archive(&stream, true);
        for (MMidiPart* part : parts)
            archive.writeObject(part, true);
    }
    for (MMidiPart* part : parts)
        part->release();
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

void load(benchmark::State& state, bool scoreTexts)
{
    // Built once, ahead of the timed loop, so only reading back is measured.
    std::vector<uint8_t> bytes = storedParts(scoreTexts);
    for (auto _ : state) {
        // A new stream and archive per pass make each pass read from the first byte.
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&stream, false);
        int32_t events = 0;
        for (int32_t p = 0; p < kParts; ++p)
            if (CmObject* part = archive.readObject("MMidiPart", true)) {
                // The count is taken before the release, which may destroy the part.
                events += static_cast<MMidiPart*>(part)->getEventCount();
                part->release();
            }
        // A part that came back null adds nothing to the sum, so it shows up here as a shortfall
        // from 10000.
        if (events != kEvents)
            state.SkipWithError("the parts did not read back whole");
        benchmark::DoNotOptimize(events);
    }
    // Counted in events, not parts, so both benchmarks report comparable rates.
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_LoadPartsOfScoreTexts(benchmark::State& state) { load(state, true); }
BENCHMARK(BM_LoadPartsOfScoreTexts)->Unit(benchmark::kMillisecond);

// The peer: the same parts, the same count, notes instead.
void BM_LoadPartsOfNotes(benchmark::State& state) { load(state, false); }
BENCHMARK(BM_LoadPartsOfNotes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to run before the benchmarks, whose bodies create, store and read back score objects.
    lumetra::registerScoreData();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
