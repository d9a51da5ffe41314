// A process run over 10 minutes of 44.1 kHz stereo float audio: the range read, a worker
// that halves every sample, the mix, and the edit file written and spliced in; against sox
// halving the same file into a float Wave file ("vol 0.5"). Each reports "xRealTime":
// seconds of audio per second of work. The wet-only run skips the mix; the mixed run blends
// half and half with 10 ms crossfades at both ends.
//
// The plug-in process's host loop over the same file: a built-in pass-through plug-in (its
// process call copies each input plane to its output) run as an offline process, against
// sox copying the file ("sox in.wav out.wav"): the planes, the plug-in calls, the latency and
// tail bookkeeping and the edit file, against reading and writing the same bytes.

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/ProcessingRegistration.h"
#include "audio/processing/plugin/PAFxProcess.h"
#include "audio/processing/plugin/PluginProcessRegistration.h"
#include "bench/BenchSeconds.h"
#include "zovhost/plugins/AFxManager.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Ten minutes in a full run (LUMETRA_BENCH_SECONDS), ten seconds at least in a short one.
const int64_t kFileSeconds = lumetra::bench::benchScaled(600, 10);
constexpr int64_t kRate = 44100;
const int64_t kFrames = kFileSeconds * kRate;

std::string dataPath(const std::string& name) { return lumetra::bench::benchDataDir() + "/process-run/" + name; }

class HalvingProcess : public PAudioProcess {
public:
    class Worker : public PAudioWorker {
    public:
        using PAudioWorker::PAudioWorker;
        int32_t processBlock(float* samples, int32_t frames) override
        {
            for (int64_t k = 0; k < int64_t(frames) * channels_; ++k)
                samples[k] *= 0.5f;
            return kGoOn;
        }
    };
    PAudioWorker* createWorker() override { return new Worker(this); }
};

// The 10-minute float stereo file, written once into the build tree.
const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string file = dataPath("Audio/Take1.wav");
        std::filesystem::create_directories(dataPath("Audio"));
        if (std::filesystem::exists(file))
            return file;
        FReleasedPtr<FNPath> where(new FNPath(file.c_str(), kPathFile));
        FReleasedPtr<AudioFile> out(new AudioFile(where.get()));
        out->setNumChannels(2);
        out->setSampleRate(double(kRate));
        out->setSampleType(kSampleFloat);
        out->setBitsPerSample(32);
        if (!out->create())
            std::abort();
        const bool big = out->isBigEndian() != 0;
        std::vector<uint8_t> block(size_t(kRate) * 8);
        for (int64_t second = 0; second < kFileSeconds; ++second) {
            for (int64_t f = 0; f < kRate; ++f)
                for (int32_t c = 0; c < 2; ++c) {
                    const float value = 0.5f * std::sin(float(second * kRate + f) * (c ? 0.013f : 0.017f));
                    const uint32_t bits = std::bit_cast<uint32_t>(value);
                    for (int b = 0; b < 4; ++b)
                        block[size_t(f * 8 + c * 4 + b)] = uint8_t(bits >> (big ? 8 * (3 - b) : 8 * b));
                }
            if (out->writeFrames(kRate, block.data()) != kRate)
                std::abort();
        }
        out->close();
        return file;
    }();
    return path;
}

// Times whole-file runs, one new process from `make` per iteration, the clip made afresh and
// the edit files removed outside the timing.
template <class Make>
void timeRuns(benchmark::State& state, Make make)
{
    const std::string& file = inputFile();
    FReleasedPtr<FNPath> project(new FNPath(dataPath("").c_str(), kPathFolder));
    for (auto _ : state) {
        FReleasedPtr<FNPath> where(new FNPath(file.c_str(), kPathFile));
        FReleasedPtr<PAudioClip> clip(new PAudioClip(where.get()));
        FReleasedPtr<PAudioProcess> process(make());
        process->setSource(clip.get());
        process->setStart(0);
        process->setLength(int32_t(kFrames));
        auto* plugIn = dynamic_cast<PAFxProcess*>(process.get());
        if ((plugIn && !plugIn->isReady()) || !process->process(project.get())) {
            state.SkipWithError("the process failed");
            break;
        }
        state.PauseTiming();
        clip.reset();
        std::filesystem::remove_all(dataPath("Edits"));
        state.ResumeTiming();
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ProcessRun(benchmark::State& state)
{
    const bool mixed = state.range(0) == 1;
    state.SetLabel(mixed ? "mixed, crossfades" : "wet only");
    timeRuns(state, [mixed]() -> PAudioProcess* {
        auto* process = new HalvingProcess;
        process->setOptions(PAudioProcess::kOptionMix | PAudioProcess::kOptionCrossfades);
        if (mixed) {
            process->setMix(0.5, 0.5);
            process->setPreCrossfadeEnabled(true);
            process->setPreCrossfadeLength(10);
            process->setPostCrossfadeEnabled(true);
            process->setPostCrossfadeLength(10);
        }
        return process;
    });
}
BENCHMARK(BM_ProcessRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// sox over the same file, as the peer of a run: its output options, then its effects.
void runSox(benchmark::State& state, const std::string& options, const std::string& effects)
{
    const std::string& in = inputFile();
    state.SetLabel("sox in.wav " + options + "out.wav" + effects);
    const std::string command = "sox '" + in + "' " + options + "'" + dataPath("sox-out.wav") + "'" + effects;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(kFileSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Sox(benchmark::State& state) { runSox(state, "-e floating-point -b 32 ", " vol 0.5"); }
BENCHMARK(BM_Sox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A plug-in whose process call copies its inputs to its outputs.
struct PassThrough {
    ZovEffectRecord record{};
    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t, intptr_t, void*, float)
    {
        if (op == effClose)
            delete static_cast<PassThrough*>(r->object);
        return op == effIdentify ? kEffectIdentify : op == effGetZovVersion ? 2 : 0;
    }
    static void copy(ZovEffectRecord*, float** in, float** out, int32_t frames)
    {
        for (int32_t c = 0; c < 2; ++c)
            std::memcpy(out[c], in[c], size_t(frames) * sizeof(float));
    }
    static ZovEffectRecord* create(audioMasterCallback)
    {
        auto* fx = new PassThrough;
        fx->record.magic = kEffectMagic;
        fx->record.dispatcher = &dispatch;
        fx->record.process = &copy;
        fx->record.processReplacing = &copy;
        fx->record.numInputs = 2;
        fx->record.numOutputs = 2;
        fx->record.flags = effFlagsCanReplacing;
        fx->record.uniqueID = 0x50617373;
        fx->record.object = fx;
        return &fx->record;
    }
};

void BM_PluginProcess(benchmark::State& state)
{
    state.SetLabel("pass-through plug-in, offline");
    timeRuns(state, []() -> PAudioProcess* { return new PAFxProcess("Pass Through"); });
}
BENCHMARK(BM_PluginProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxCopy(benchmark::State& state) { runSox(state, "", ""); }
BENCHMARK(BM_SoxCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Only the built-in plug-in is listed: no folder is scanned.
    ::setenv("LUMETRA_ZOV_PATH", "/nonexistent-zov-folder", 1);
    lumetra::AFxManager::registerBuiltIn("Pass Through", &lumetra::PassThrough::create);
    lumetra::registerAudioProcessingPlugin();
    lumetra::FInitializer::runAll();
    if (!lumetra::AFxManager::instance())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
