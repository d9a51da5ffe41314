// The mixdown export of 16 stereo 16-bit tracks of 60 s through the engine (offline render
// over the fake driver, the master's tap, the converters and the Wave encoder) into a
// 16-bit stereo Wave file, against `sox -m` mixing the same 16 files into one file, both
// in this run. The export runs with the engine's threads and the two-processor split on,
// and its file must equal, byte for byte, the export of a one-thread engine made before
// the timing. Counters: `realtime`, the exported audio's duration over the time the export
// took; `tap_allocs_per_block`, allocations inside the tap after its first block (target
// 0, counted by the real-time guard). The tracks play from memory holding the files'
// samples; sox reads the files.

#include <benchmark/benchmark.h>

#include "engine/EngineCalls.h"
#include "engine/EngineLifecycle.h"
#include "engine/bsio/BsioHost.h"
#include "engine/channels/ChannelPool.h"
#include "engine/tests/support/FakeBsioDriver.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/threads/EngineThreads.h"
#include "foundation/object/FInitializer.h"
#include "project/export/PAudioExport.h"
#include "project/export/ProjectExportRegistration.h"
#include "project/export/WaveEngine.h"
#include "project/export/tests/EngineTapDeck.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"

#include <fstream>
#include <iterator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Makes one set of sine tracks, keeps it both as Wave files for sox and as per-side buffers for
// the engine, and times each side mixing it. material() builds the set on first use, feed() turns
// its buffers into play requests for the channel pool, and MixdownEngine sets up the process-wide
// engine, host and deck that exportTo() renders through. Those are globals, so one MixdownEngine
// may live at a time: the reference engine is closed before the threaded one opens. main() does
// the registration before the benchmarks run and deletes the folder after them.
constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;
constexpr int32_t kTracks = 16;
constexpr int32_t kSeconds = 60;
// 60 * 44100 = 2,646,000 frames, or 10,584,000 bytes of 16-bit stereo a track, which fits the
// int32_t byte count that encode() takes.
constexpr int32_t kFrames = kSeconds * kRate;

// files[t] and sides[2 * t], sides[2 * t + 1] hold the same track. Play requests point straight
// into `sides`, so the buffers must not be resized or freed once an engine may be playing them.
struct Material {
    std::filesystem::path folder;
    std::vector<std::string> files;
    // Per engine channel (two a track): the side's 16-bit samples, most significant first.
    std::vector<std::vector<uint8_t>> sides;
};

// The first call writes 16 files, so each benchmark calls this ahead of its timed loop; later
// calls, including those from feed(), only return the reference.
Material& material()
{
    static Material m = [] {
        Material made;
        made.folder = std::filesystem::temp_directory_path() / "lumetra-mixdown-bench";
        std::filesystem::create_directories(made.folder);
        made.sides.resize(size_t(2 * kTracks));
        for (int32_t t = 0; t < kTracks; ++t) {
            std::vector<int16_t> frames(size_t(kFrames) * 2);
            for (int32_t c = 0; c < 2; ++c) {
                std::vector<uint8_t>& side = made.sides[size_t(2 * t + c)];
                side.resize(size_t(kFrames) * 2);
                for (int32_t f = 0; f < kFrames; ++f) {
                    // The peak of 1500 keeps the sum in range: 16 tracks * 1500 = 24,000, below
                    // 32,767, so a unity-gain mix never clips. Each side has a step of its own,
                    // from 0.002 radians a frame (track 0 left) to 0.0128 (track 15 right), so no
                    // two sides carry the same wave.
                    const auto v = int16_t(std::lround(1500.0 * std::sin(f * (0.002 + 0.0007 * t + 0.0003 * c))));
                    frames[size_t(f) * 2 + size_t(c)] = v;
                    // The cast to unsigned comes before the shift so that no sign bits are
                    // involved: -2 is 0xFFFE and is stored as FF, FE. `frames` keeps the same
                    // value in the machine's own order for the encoder.
                    side[size_t(f) * 2] = uint8_t(uint16_t(v) >> 8);
                    side[size_t(f) * 2 + 1] = uint8_t(v);
                }
            }
            const std::string path = (made.folder / ("track" + std::to_string(t) + ".wav")).string();
            WaveEngine engine;
            engine.setNumChannels(2);
            engine.setSampleSize(2);
            engine.setSampleRate(kRate);
            engine.setSplit(false);
            // The chain stops at the first failure, so finish() is reached only after a successful
            // prepare() and encode(). The length passed is in bytes: two for each int16_t of the
            // interleaved stereo.
            if (!engine.prepare(FNPath(path.c_str(), kPathFile)) ||
                engine.encode(0, int32_t(frames.size() * 2), frames.data()) < 0 || !engine.finish())
                std::fprintf(stderr, "could not write %s\n", path.c_str());
            made.files.push_back(path);
        }
        return made;
    }();
    return m;
}

// The feeder set on the channel pool: queues a side's whole 60 s as one request if it overlaps the
// window from `from` up to, not including, `to`. It returns 1 whether or not something was queued.
int32_t feed(int32_t from, int32_t to, uint32_t channel)
{
    Material& m = material();
    // The pool may hold more channels than the 32 asked for, since the constructor checks only for
    // too few; the extra ones have no material and stay silent.
    if (channel >= m.sides.size())
        return 1;
    PlayRequest r;
    r.channel = int32_t(channel);
    r.length = kFrames;
    r.kind = 2;
    r.memory = m.sides[channel].data();
    // Even channels go hard left and odd ones hard right, which rebuilds the stereo track from its
    // two sides: channel 5 is the right side of track 2.
    r.gainLeft = channel % 2 == 0 ? 1.0f : 0.0f;
    r.gainRight = channel % 2 == 1 ? 1.0f : 0.0f;
    if (r.start < to && r.end() > from)
        channelPool()->channel(int32_t(channel))->events.append(r);
    return 1;
}

// A file that cannot be opened comes back as an empty vector, not as an error.
std::vector<char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An engine over the fake driver with a channel per track side, with or without its threads
// and the two-processor split; closes on destruction.
class MixdownEngine {
public:
    // Failure is reported through `error`, not thrown, so a caller must find it empty before
    // calling exportTo(). The thread setting is made before the engine opens, and the feeder is
    // set only once the pool is known to exist.
    explicit MixdownEngine(bool threaded) : fake_("Bench", fakeConfig())
    {
        engineThreads().setThreadsEnabled(threaded);
        engineCallsReset();
        EngineSettings settings;
        settings.channels = 2 * kTracks;
        // Four buffers a channel: 4 * 32 = 128.
        settings.bufferCount = 4 * 2 * kTracks;
        settings.bufferSize = 32768;
        uint8_t record[EngineSettings::kSize];
        writeEngineSettings(settings, record);
        if (!bsioHost().loadDriver("Bench", "", false) || engineOpen(record) != 1 || !channelPool() ||
            channelPool()->channelCount() < 2 * kTracks) {
            error = "the engine could not be opened with 32 channels";
            return;
        }
        if (threaded && engineSetMultiProcessing(1) != 1) {
            error = "the two-processor split could not be switched on";
            return;
        }
        channelPool()->setFeeder(&feed);
        TGTransport::instance().setSampleRate(float(kRate));
        deck.keep = false;
        // The global pointer refers to a member of this object, so the object must stay where it
        // is until the destructor clears the pointer.
        test::EngineTapDeck::current = &deck;
        deck.allocationCount = [] { return realTimeCounts().allocations; };
        setAudioExportDeck(&deck);
    }
    // The deck is withdrawn first, so that no global points at a member about to die. The engine
    // is reset before its host, and the fake driver goes last, as a member destroyed after this
    // body. Threads are switched back on because the one-thread engine turned them off for the
    // whole process.
    ~MixdownEngine()
    {
        setAudioExportDeck(nullptr);
        test::EngineTapDeck::current = nullptr;
        engineCallsReset();
        bsioHostReset();
        engineThreads().setThreadsEnabled(true);
    }
    // Exports the whole range to `path`: the frames written, or the failure.
    MixdownExportResult exportTo(const std::string& path)
    {
        // Positions count samples, so the range runs from 0 to 2,646,000 exactly, with no rounding
        // from seconds.
        const TTimeDomain samples(kDomainSamples, double(kRate));
        auto* job = new PAudioExport();
        job->setPath(FNPath(path.c_str(), kPathFile));
        job->setSelectedEngine(job->addEngine(new WaveEngine()));
        job->renderRange(TTime(samples, 0.0), TTime(samples, double(kFrames)));
        // Copied out before release(), which may destroy the job that holds it.
        MixdownExportResult result = job->getLastResult();
        job->release();
        return result;
    }

    std::string error;
    test::EngineTapDeck deck;

private:
    static FakeBsioConfig fakeConfig()
    {
        FakeBsioConfig config;
        config.sampleRate = kRate;
        config.preferredBlock = kBlock;
        return config;
    }
    FakeBsioHostSetup fake_;
};

// The first byte where two exports differ, or -1.
ptrdiff_t firstDifference(const std::vector<char>& a, const std::vector<char>& b)
{
    // The four-iterator form also handles unequal lengths: if `a` has 44 bytes and `b` has the
    // same 44 and more, the answer is 44.
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at.first == a.end() && at.second == b.end() ? -1 : at.first - a.begin();
}

void BM_MixdownExport(benchmark::State& state)
{
    Material& m = material();
    const std::string reference = (m.folder / "one-thread.wav").string();
    {
        // The braces end this engine's life before the threaded one is constructed; its destructor
        // would otherwise reset the globals under the second engine.
        MixdownEngine engine(false);
        const MixdownExportResult result = engine.error.empty() ? engine.exportTo(reference) : MixdownExportResult{};
        if (!engine.error.empty() || !result.ok()) {
            state.SkipWithError(engine.error.empty() ? result.message.c_str() : engine.error.c_str());
            return;
        }
    }
    MixdownEngine engine(true);
    if (!engine.error.empty()) {
        state.SkipWithError(engine.error.c_str());
        return;
    }
    const std::string target = (m.folder / "mixdown.wav").string();
    int64_t frames = 0;
    for (auto _ : state) {
        const MixdownExportResult result = engine.exportTo(target);
        if (!result.ok()) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        frames += result.frames;
        // Reading and comparing two whole files is kept out of the measured time, yet every export
        // is checked.
        state.PauseTiming();
        const ptrdiff_t differs = firstDifference(readFile(target), readFile(reference));
        state.ResumeTiming();
        if (differs >= 0) {
            const std::string message =
                "the threaded export differs from the one-thread export at byte " + std::to_string(differs);
            state.SkipWithError(message.c_str());
            break;
        }
    }
    const std::vector<char> bytes = readFile(target);
    // The first 4096 bytes are passed over so that non-zero header bytes cannot hide a silent mix.
    // The min() keeps the iterator inside a shorter file; for an empty one both counts are 0 and
    // it is reported as silent.
    const auto body = bytes.begin() + std::min<ptrdiff_t>(4096, ptrdiff_t(bytes.size()));
    if (std::count(body, bytes.end(), 0) == std::distance(body, bytes.end()))
        state.SkipWithError("the mixdown was silent");
    // kIsRate divides by the elapsed time: three exports make 180 s of audio, so 2 s of work would
    // show as 90.
    state.counters["realtime"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
    // The first block is left out of the divisor: 50 allocations over 101 blocks give 0.5. With
    // one block or none the result is 0, which avoids dividing by zero.
    state.counters["tap_allocs_per_block"] =
        engine.deck.blocks > 1 ? double(engine.deck.tapAllocations) / double(engine.deck.blocks - 1) : 0.0;
}
// Wall time is needed because the work is spread over the engine's threads, and in the peer over a
// child process.
BENCHMARK(BM_MixdownExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxMix(benchmark::State& state)
{
#ifdef LUMETRA_SOX_PROGRAM
    Material& m = material();
    // LUMETRA_SOX_PROGRAM must be a string literal, as it is joined to its neighbours at compile
    // time. The quotes keep a path with spaces in one piece.
    std::string command = "'" LUMETRA_SOX_PROGRAM "' -m";
    for (const std::string& file : m.files)
        command += " '" + file + "'";
    // sox applies options to the file that follows them, so `-b 16` has to stand right before the
    // output name.
    command += " -b 16 '" + (m.folder / "sox.wav").string() + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    state.counters["realtime"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
#else
    state.SkipWithError("sox is not installed: no peer to compare with");
#endif
}
BENCHMARK(BM_SoxMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // The guard goes in before anything else, and registration comes before runAll(), so the
    // initialisers run with the export already registered.
    lumetra::installRealTimeGuard();
    if (!lumetra::realTimeGuardCounts())
        std::fprintf(stderr, "the allocation guard does not count: tap_allocs_per_block means nothing\n");
    lumetra::registerProjectExport();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(lumetra::material().folder);
    return 0;
}
