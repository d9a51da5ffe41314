// The MIDI file reader and writer on a generated file of a million events, against
// Debian's midicsv (parsing the same file) and csvmidi (writing it from its listing);
// and the compact stored form of a 100 000-event MIDI part against the plain part node
// form of the same events. Run from the release tree; the peers' figures include
// starting their process and their text output, which is what their users pay.
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "midi/data/MidiDataRegistration.h"
#include "midi/data/SmfReader.h"
#include "midi/data/SmfWriter.h"
#include "model/MPartEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// The write loop, the read-back check and the rates all use this count, so the generated file and
// the checks on it change together.
constexpr int64_t kFileEvents = 1000000;
constexpr int32_t kPartEvents = 100000;

// Notes, controllers and pitch bends on a few channels, so that running status applies
// to some events and not others.
bool writeEvents(SmfWriter& writer)
{
    // The || stops at the first failure, so no track is begun after a failed header.
    if (!writer.writeHeader(0, 1, false, 480, 0) || !writer.beginTrack("Bench"))
        return false;
    int64_t tick = 0;
    for (int64_t i = 0; i < kFileEvents; ++i) {
        // The channel changes every seven events and the kind at nearly every one, so the two
        // cycles drift apart. Events 0 to 2 share status 0x90, 3 is 0xB0, 4 is 0xE0, 5 and 6 are
        // 0x90 again, and 7 moves to channel index 1 as 0x91.
        const uint8_t channel = uint8_t(i / 7 % 3);
        const uint8_t kind = uint8_t(i % 5);
        bool ok;
        // Kind 0 is a note-on with velocity 0, which MIDI takes as a note-off. Its status byte
        // stays that of a note-on, so it doesn't break a run of equal statuses.
        if (kind < 3)
            ok = writer.writeChannelEvent(tick, uint8_t(0x90 | channel), uint8_t(36 + i % 60), kind ? 100 : 0);
        else if (kind == 3)
            ok = writer.writeChannelEvent(tick, uint8_t(0xB0 | channel), 7, uint8_t(i % 128));
        else
            ok = writer.writeChannelEvent(tick, uint8_t(0xE0 | channel), uint8_t(i % 128), 64);
        if (!ok)
            return false;
        // Time moves on after events 0, 4, 8 and so on: event 0 is at tick 0, events 1 to 4 at 30,
        // events 5 to 8 at 60. Most events therefore have a delta time of zero, and the last ones
        // are at tick 7,500,000.
        tick += i % 4 ? 0 : 30;
    }
    return writer.endTrack();
}

// Built on the first call and kept until exit, so callers that fetch it before their timing loop
// leave the generation out of their figures.
const std::vector<uint8_t>& benchFile()
{
    static const std::vector<uint8_t> bytes = [] {
        FMemoryStream stream;
        {
            // The writer's scope ends before the buffer is copied, so anything its destructor
            // still does to the stream is in the bytes.
            SmfWriter writer(&stream);
            writeEvents(writer);
        }
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }();
    return bytes;
}

// Does the least work per event, so that the figure is the parser's own. The reader itself is the
// handle of each track, since no state is kept per track. Names and track ends aren't counted: the
// total has to come out as the number of channel events written.
class CountingReader : public SmfReader {
public:
    using SmfReader::SmfReader;
    int64_t events = 0;
    TrackHandle beginTrack(int32_t) override { return this; }
    void setTrackName(TrackHandle, const char*) override {}
    void endTrack(TrackHandle, int64_t) override {}
    void abortTrack(TrackHandle) override {}
    void channelEvent(TrackHandle, int64_t, uint8_t, uint8_t, uint8_t) override { ++events; }
    void sysexEvent(TrackHandle, int64_t, const uint8_t*, int32_t) override { ++events; }
    void metaEvent(TrackHandle, int64_t, uint8_t, int32_t, const uint8_t*) override { ++events; }
    void textEvent(TrackHandle, int64_t, uint8_t, int32_t, const uint8_t*) override { ++events; }
    void tempoEvent(int64_t, float) override { ++events; }
    void timeSignatureEvent(int64_t, int32_t, int32_t) override { ++events; }
};

// Call it after the timing loop, when state.iterations() is final. The library divides the product
// by the elapsed time, which is wall time under UseRealTime.
void setEventRate(benchmark::State& state, int64_t events)
{
    state.counters["events/s"] =
        benchmark::Counter(double(events) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SmfRead(benchmark::State& state)
{
    std::vector<uint8_t> bytes = benchFile();
    for (auto _ : state) {
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        CountingReader reader(stream);
        // SkipWithError doesn't leave the function: the rest of this pass still runs, so the
        // stream is released on failure too.
        if (!reader.read() || reader.events != kFileEvents)
            state.SkipWithError("the file did not read back");
        stream->release();
    }
    setEventRate(state, kFileEvents);
}
BENCHMARK(BM_SmfRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmfWrite(benchmark::State& state)
{
    // Each pass starts with an empty stream, so the time covers making the events and growing the
    // buffer as well as encoding.
    for (auto _ : state) {
        FMemoryStream stream;
        SmfWriter writer(&stream);
        if (!writeEvents(writer))
            state.SkipWithError("the write failed");
        benchmark::DoNotOptimize(stream.getSize());
    }
    setEventRate(state, kFileEvents);
}
BENCHMARK(BM_SmfWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file and its listing on disk, for the peers.
struct PeerFiles {
    std::filesystem::path folder, mid, csv, out;
    bool ok = false;
    PeerFiles()
    {
        // The process id keeps runs at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("lumetra-smf-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        mid = folder / "bench.mid";
        csv = folder / "bench.csv";
        out = folder / "out.mid";
        const std::vector<uint8_t>& bytes = benchFile();
        // The temporary ofstream is closed at the end of this statement, so the file is complete
        // before midicsv opens it below.
        std::ofstream(mid, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
        // Stays false if either tool is missing or the listing fails. The listing is the input of
        // BM_CsvmidiWrite, made here outside its timing.
        ok = std::system("command -v midicsv >/dev/null 2>&1 && command -v csvmidi >/dev/null 2>&1") == 0 &&
             std::system(("midicsv '" + mid.string() + "' '" + csv.string() + "'").c_str()) == 0;
    }
    ~PeerFiles() { std::filesystem::remove_all(folder); }
};

// Both peer benchmarks share one set of files, made on first use and removed by the destructor at
// normal exit.
PeerFiles& peerFiles()
{
    static PeerFiles files;
    return files;
}

void BM_MidicsvParse(benchmark::State& state)
{
    PeerFiles& files = peerFiles();
    if (!files.ok) {
        state.SkipWithError("midicsv and csvmidi are not installed");
        return;
    }
    // The text is still formatted but goes to /dev/null, so no disk write is counted.
    const std::string command = "midicsv '" + files.mid.string() + "' /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("midicsv failed");
    setEventRate(state, kFileEvents);
}
// Wall time matters here: the work is done in a child process, whose CPU time isn't in this
// process's own.
BENCHMARK(BM_MidicsvParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CsvmidiWrite(benchmark::State& state)
{
    PeerFiles& files = peerFiles();
    if (!files.ok) {
        state.SkipWithError("midicsv and csvmidi are not installed");
        return;
    }
    const std::string command = "csvmidi '" + files.csv.string() + "' '" + files.out.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("csvmidi failed");
    setEventRate(state, kFileEvents);
}
BENCHMARK(BM_CsvmidiWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- stored parts

template <class Node>
Node* benchPart()
{
    // The static belongs to the instantiation, so registration runs once for each Node type used,
    // not once per program.
    static const bool registered = (registerMidiData(), true);
    (void)registered;
    auto* part = new Node("Bench");
    for (int32_t i = 0; i < kPartEvents; ++i) {
        // Every fourth event is a controller, which gives 25,000 controllers and 75,000 notes. The
        // casts give both branches of the conditional one type.
        MMidiEvent* event = i % 4 ? static_cast<MMidiEvent*>(new MMidiNote(36 + i % 60, 100))
                                  : static_cast<MMidiEvent*>(new MMidiController(7, i % 128));
        // Starts rise steadily, so appending leaves the list in time order.
        event->setStart(double(i) * 30.0);
        part->getEventList().append(event);
    }
    return part;
}

template <class Node>
std::vector<uint8_t> storedPart(Node* part)
{
    // Both calls come before every archive, not just the first, and so are part of what
    // BM_PartWrite times.
    FArchive::runResetHooks();
    MMidiPart::beginArchiveRun();
    FMemoryStream stream;
    {
        // The archive is destroyed before the stream's buffer is copied out.
        FBinaryArchive archive(&stream, true);
        archive.writeObject(part, true);
    }
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// Arg 0: the compact form of a MIDI part; 1: the part node form, each event a full object.
void BM_PartWrite(benchmark::State& state)
{
    // Both branches end as MPartNode*, so storedPart is instantiated for that type alone, and the
    // stored form depends on the object's own class.
    MPartNode* part = state.range(0) ? benchPart<MPartNode>() : benchPart<MMidiPart>();
    size_t size = 0;
    for (auto _ : state)
        size = storedPart(part).size();
    state.counters["bytes"] = double(size);
    setEventRate(state, kPartEvents);
    part->release();
}
BENCHMARK(BM_PartWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartRead(benchmark::State& state)
{
    MPartNode* part = state.range(0) ? benchPart<MPartNode>() : benchPart<MMidiPart>();
    std::vector<uint8_t> bytes = storedPart(part);
    // The reads need just the bytes, so the source part is gone before timing starts.
    part->release();
    for (auto _ : state) {
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&stream, false);
        // Both forms are asked for as MPartNode, and both must come back with the full event
        // count. Releasing the result is inside the timed loop.
        CmObject* back = archive.readObject("MPartNode", true);
        if (!back || static_cast<MPartNode*>(back)->getEventCount() != kPartEvents)
            state.SkipWithError("the part did not read back");
        if (back)
            back->release();
    }
    setEventRate(state, kPartEvents);
}
BENCHMARK(BM_PartRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
