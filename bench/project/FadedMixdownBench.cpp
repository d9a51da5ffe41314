// The mixdown of 200 faded audio events (20 tracks of 10 consecutive one-second events of a
// stereo 16-bit tone, each faded in over 4410 frames and out over 8820, the fades rendered
// and saved with the project) by lumetra-cli export-mixdown, against `sox -m` mixing 20
// files that hold the same faded audio (a track's ten faded events one after another) into
// one 16-bit stereo file. Both are whole program runs over the same frames in and out; the
// ratio of the two times is the figure. The project is made by lumetra-cli's commands in one
// session (lumetra-test-session), and its fades are set and rendered in this process through
// the project operations. Counters: the largest
// difference of the mixdown from sox's sum of the faded files, in 16-bit steps (each of the
// 20 files is rounded on its own, so up to 20), and the frame where it lies. Every file sox
// makes here is rounded, not dithered, so a run's files and counters are those of any other.
#include "bench/project/DemoProject.h"

#include "audio/fades/MFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FWorkerThread.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/cli/CliOptions.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"
#include "project/cli/tests/FadeRenderSupport.h"
#include "project/document/PAddTracks.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace lumetra;

constexpr int kTracks = 20;
constexpr int kEventsPerTrack = 10;
constexpr int kFadeIn = 4410;
constexpr int kFadeOut = 8820;

int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
bool haveSox() { return std::string(LUMETRA_SOX_PROGRAM) != ""; }

MInterpolator* line(double from, double to) { return test::linearFadeCurve(from, to); }

// Every event of the project faded in and out, the fades rendered, the project saved.
bool fadeAll(const std::string& file)
{
    cli::CliOptions options;
    options.configHome = bench::benchFolder() + "/config";
    options.dataHome = bench::benchFolder() + "/data";
    options.command = "fade";
    cli::CliSession session(options);
    std::string error;
    int code = 0;
    if (!session.start(error, code)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    cli::OpenProject project;
    if (cli::openProject(file, session, project) != cli::kExitDone)
        return false;
    FWorkerThread* worker = FWorkerThread::getDefault();
    FWorkerThread* own = worker ? nullptr : new FWorkerThread("fades");
    if (own)
        worker = own;
    int faded = 0;
    MContext frame(project.root());
    for (MTrackEvent* track : PAddTracks::listTracks(project.root())) {
        MContext context(frame, track);
        for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i) {
            auto* event = dynamic_cast<MAudioEvent*>(track->getNode()->getEvent(i));
            if (!event)
                continue;
            event->setFadeInLength(kFadeIn);
            event->setFadeOutLength(kFadeOut);
            event->getFadeIn()->setCurve(line(0.0, 1.0));
            event->getFadeOut()->setCurve(line(1.0, 0.0));
            event->renderFades(&context);
            ++faded;
        }
    }
    test::RenderBarrier barrier;
    const bool rendered = worker->addJob(&barrier, 0) && barrier.wait(std::chrono::seconds(600));
    // The main thread completes one finished render an idle pass.
    FMessage idle(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
    for (int32_t i = 0; i < 100 * kTracks * kEventsPerTrack && MFadeModifier::instance().getQueuedCount() > 0; ++i)
        MFadeModifier::instance().handleMessage(&idle);
    int withFades = 0;
    for (MTrackEvent* track : PAddTracks::listTracks(project.root()))
        for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i)
            if (auto* event = dynamic_cast<MAudioEvent*>(track->getNode()->getEvent(i)))
                withFades += event->getFadeInClip() && event->getFadeOutClip() ? 1 : 0;
    if (withFades != faded)
        std::fprintf(stderr, "%d of %d events have both fades rendered\n", withFades, faded);
    const bool saved = rendered && withFades == faded && cli::saveProject(project) == cli::kExitDone;
    if (own)
        own->terminate();
    if (faded != kTracks * kEventsPerTrack)
        std::fprintf(stderr, "%d events faded, %d expected\n", faded, kTracks * kEventsPerTrack);
    return saved && faded == kTracks * kEventsPerTrack;
}

// A file's 16-bit samples as sox reads them.
std::vector<int16_t> samples(const std::string& file)
{
    std::vector<int16_t> read;
    FILE* pipe = ::popen(("sox '" + file + "' -t raw -e signed -b 16 -L - 2>/dev/null").c_str(), "r");
    if (!pipe)
        return read;
    int16_t value = 0;
    while (std::fread(&value, sizeof value, 1, pipe) == 1)
        read.push_back(value);
    ::pclose(pipe);
    return read;
}

struct Material {
    std::string project;
    std::vector<std::string> trackFiles; // each track's faded events, for sox
    bool ready = false;
};

const Material& material()
{
    static const Material made = [] {
        Material m;
        const std::string folder = bench::benchFolder();
        const std::string tone = folder + "/tone.wav";
        const std::string faded = folder + "/faded.wav";
        // Rounded, never dithered (-D): sox dithers a faded 16-bit file by default, from a seed
        // of its own each run, which moved each faded sample by up to 1.5 steps the same way in
        // all 20 track files, and the run's difference from the mixdown by up to 40.
        if (shell("sox -D -n -r 44100 -c 2 -b 16 '" + tone + "' synth 1 sine 440 sine 660 gain -40") != 0 ||
            shell("sox -D '" + tone + "' '" + faded + "' fade t " + std::to_string(kFadeIn) + "s 44100s " +
                  std::to_string(kFadeOut) + "s") != 0)
            return m;
        std::string repeated;
        for (int e = 0; e < kEventsPerTrack; ++e)
            repeated += " '" + faded + "'";
        for (int t = 0; t < kTracks; ++t) {
            const std::string file = folder + "/track" + std::to_string(t) + ".wav";
            if (shell("sox" + repeated + " '" + file + "'") != 0)
                return m;
            m.trackFiles.push_back(file);
        }
        const std::string dir = folder + "/Faded";
        m.project = dir + "/Faded.lpr";
        std::vector<std::vector<std::string>> lines = {{"new", dir}};
        for (int t = 1; t <= kTracks; ++t) {
            lines.push_back({"add-track", m.project, "--kind", "Audio"});
            for (int e = 0; e < kEventsPerTrack; ++e)
                lines.push_back({"import-audio", m.project, tone, "--track", std::to_string(t), "--at", std::to_string(e)});
        }
        m.ready = bench::runCliLines(LUMETRA_TEST_SESSION, lines) == 0 && fadeAll(m.project);
        return m;
    }();
    return made;
}

const int64_t kFramesOut = int64_t(kEventsPerTrack) * 44100;

// The material, or none with the run marked skipped.
const Material* materialFor(benchmark::State& state)
{
    if (!haveSox()) {
        state.SkipWithError("sox is not installed");
        return nullptr;
    }
    const Material& m = material();
    if (!m.ready) {
        state.SkipWithError("the project could not be made");
        return nullptr;
    }
    return &m;
}

void BM_MixdownOf200FadedEvents(benchmark::State& state)
{
    const Material* made = materialFor(state);
    if (!made)
        return;
    const Material& m = *made;
    const std::string out = bench::benchFolder() + "/mix.wav";
    for (auto _ : state)
        if (bench::runCli(LUMETRA_CLI, {"export-mixdown", m.project, out, "--to", std::to_string(kEventsPerTrack)}) != 0)
            state.SkipWithError("the mixdown failed");
    state.SetItemsProcessed(state.iterations() * kTracks * kFramesOut);
    // The mixdown against sox's sum of the faded files, in 16-bit steps: a fade that did not
    // play would differ by thousands.
    const std::string expected = bench::benchFolder() + "/expected.wav";
    std::string inputs;
    for (const std::string& file : m.trackFiles)
        inputs += " -v 1 '" + file + "'";
    if (shell("sox -D -m" + inputs + " -b 16 '" + expected + "'") == 0) {
        const std::vector<int16_t> ours = samples(out), theirs = samples(expected);
        int32_t most = ours.size() == theirs.size() ? 0 : 1 << 16;
        size_t worst = 0;
        for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
            const int32_t difference = std::abs(int32_t(ours[i]) - int32_t(theirs[i]));
            if (difference > most) {
                most = difference;
                worst = i / 2;
            }
        }
        state.counters["max_lsb_difference"] = double(most);
        state.counters["at_frame"] = double(worst);
        // The counters are not printed for a run marked so: the message carries them.
        if (most > kTracks)
            state.SkipWithError(("the mixdown differs from sox's sum by " + std::to_string(most) +
                                 " steps at frame " + std::to_string(worst) + ", more than a step a track")
                                    .c_str());
    }
}

void BM_SoxMixOfTheSameFadedAudio(benchmark::State& state)
{
    const Material* made = materialFor(state);
    if (!made)
        return;
    const Material& m = *made;
    // Each input at full volume: the sum, as the mixdown makes it.
    std::vector<std::string> arguments = {"-m"};
    for (const std::string& file : m.trackFiles)
        arguments.insert(arguments.end(), {"-v", "1", file});
    arguments.insert(arguments.end(), {"-b", "16", bench::benchFolder() + "/sox-mix.wav"});
    for (auto _ : state)
        if (bench::runProgram(LUMETRA_SOX_PROGRAM, arguments) != 0)
            state.SkipWithError("sox failed");
    state.SetItemsProcessed(state.iterations() * kTracks * kFramesOut);
}

} // namespace

BENCHMARK(BM_MixdownOf200FadedEvents)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxMixOfTheSameFadedAudio)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_MAIN();
