// Standard MIDI File import into a fresh project and export of that project, on a
// generated file of a million events, against Debian's midicsv and csvmidi doing the
// same round on the same file (listing it, then writing it again from the listing), and the
// import from the file on disk, as the program reads it, against midicsv listing it. Run
// from the release tree; the peers' figures include starting their processes and their
// text, which is what their users pay.
#include "bench/midi/BenchMidiFile.h"
#include "midi/files/MMidiFilter.h"
#include "midi/files/MidiFilesRegistration.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int64_t kNotes = 400000; // each a note-on and a note-off
constexpr int64_t kOthers = 200000;
constexpr int64_t kFileEvents = 2 * kNotes + kOthers;

// Notes on four channels with controllers between them, in one track.
const std::vector<uint8_t>& benchFile()
{
    static const std::vector<uint8_t> bytes = bench::benchMidiFile(kNotes);
    return bytes;
}

void setEventRate(benchmark::State& state)
{
    state.counters["events/s"] =
        benchmark::Counter(double(kFileEvents) * double(state.iterations()), benchmark::Counter::kIsRate);
}

MRoot* newRoot()
{
    auto* root = new MRoot(nullptr, "Bench");
    root->setFlag(MRoot::kUnattached, false);
    return root;
}

// Imports the stream (taking its reference) into a fresh project.
bool importFrom(MRoot* root, FStream* stream)
{
    MMidiFilter filter;
    filter.setStream(stream);
    const bool ok = filter.import(root);
    stream->release();
    return ok;
}

// Each round imports a stream that `open` makes (null: it could not) into a fresh project.
template <class Open>
void importRounds(benchmark::State& state, Open open)
{
    registerMidiFiles();
    for (auto _ : state) {
        MRoot* root = newRoot();
        FStream* stream = open();
        if (!stream || !importFrom(root, stream))
            state.SkipWithError("the import failed");
        state.PauseTiming();
        root->release();
        MProject::resetForTesting();
        state.ResumeTiming();
    }
    setEventRate(state);
}

void BM_SmfImport(benchmark::State& state)
{
    std::vector<uint8_t> bytes = benchFile();
    importRounds(state, [&]() -> FStream* { return new FMemoryStream(bytes.data(), int64_t(bytes.size())); });
}
BENCHMARK(BM_SmfImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SmfExport(benchmark::State& state)
{
    registerMidiFiles();
    std::vector<uint8_t> bytes = benchFile();
    MRoot* root = newRoot();
    if (!importFrom(root, new FMemoryStream(bytes.data(), int64_t(bytes.size())))) {
        state.SkipWithError("the import failed");
        return;
    }
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    for (auto _ : state) {
        alerts.press("Type 1");
        FMemoryStream stream;
        MMidiFilter filter;
        filter.setStream(&stream);
        if (!filter.exportTo(root))
            state.SkipWithError("the export failed");
        benchmark::DoNotOptimize(stream.getSize());
    }
    dialogs::setAlertBackend(nullptr);
    root->release();
    MProject::resetForTesting();
    setEventRate(state);
}
BENCHMARK(BM_SmfExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The bench file on disk, for the import that reads it as the program does and for the peers.
struct BenchFolder {
    BenchFolder()
        : path(std::filesystem::temp_directory_path() / ("lumetra-smf-import-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
        const std::vector<uint8_t>& bytes = benchFile();
        std::ofstream(mid(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~BenchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path mid() const { return path / "bench.mid"; }
    std::filesystem::path path;
};

void BM_SmfImportFromFile(benchmark::State& state)
{
    const BenchFolder folder;
    importRounds(state, [&]() -> FStream* {
        auto* stream = new FFileStream;
        if (stream->openNative(folder.mid().c_str(), "rb"))
            return stream;
        stream->release();
        return nullptr;
    });
}
BENCHMARK(BM_SmfImportFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer of the import: midicsv reads the same file and lists every event.
void BM_Midicsv(benchmark::State& state)
{
    if (std::system("command -v midicsv >/dev/null 2>&1") != 0) {
        state.SkipWithError("midicsv is not installed");
        return;
    }
    const BenchFolder folder;
    const std::string command = "midicsv '" + folder.mid().string() + "' '" + (folder.path / "bench.csv").string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("midicsv failed");
    setEventRate(state);
}
BENCHMARK(BM_Midicsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peers' round on the same file: midicsv lists it, csvmidi writes it again.
void BM_MidicsvCsvmidiRound(benchmark::State& state)
{
    if (std::system("command -v midicsv >/dev/null 2>&1 && command -v csvmidi >/dev/null 2>&1") != 0) {
        state.SkipWithError("midicsv and csvmidi are not installed");
        return;
    }
    const BenchFolder folder;
    const std::filesystem::path mid = folder.mid(), csv = folder.path / "bench.csv", out = folder.path / "out.mid";
    const std::string command = "midicsv '" + mid.string() + "' '" + csv.string() + "' && csvmidi '" + csv.string() +
                                "' '" + out.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the peers failed");
    setEventRate(state);
}
BENCHMARK(BM_MidicsvCsvmidiRound)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
