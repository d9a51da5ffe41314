// How soon lumetra-cli's play and record sound on a JACK dummy server of the run's own (48 kHz,
// 128 frames): each run's wall time from the command to its first frame, the first sounding
// sample that reaches a port of the bench's own connected to the program's first output,
// against the 0.3 s a user should wait at most. The time to its "started" object (printed once
// the transport is started) is shown beside it. The ratio is printed at the end, with the
// fastest and slowest run. A play lies behind the engine's catch-up after it is switched on
// (about 1.5 s of silent blocks from the open, whose new channels switch the engine off and on):
// pressed at once, its start is put at the catch-up's end, the transport's start lead (at least
// 0.2 s) inside it. A record opens the device's inputs after the open, a driver restart that
// switches the running engine on again, which ends the catch-up: only the lead follows its
// press.
#include "bench/project/DemoProject.h"
#include "project/cli/DemoInputs.h"
#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"
#include "platform/audio/tests/JackTestServer.h"

#include <benchmark/benchmark.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kPeriod = 128;
constexpr double kRate = 48000.0;
constexpr int kRuns = 3;

constexpr double kGoalSeconds = 0.3;

// A project at the server's rate (the engine's catch-up is counted in its own rate's
// frames): an empty audio track to record on and a second one with a tone from 1 s on, which
// plays from the first frame of a run from 1 s.
const std::string& project()
{
    static const std::string file = [] {
        using namespace lumetra;
        const std::string folder = bench::benchFolder();
        registerAudio();
        FInitializer::runAll();
        cli::DemoTone tone;
        tone.rate = kRate;
        std::string error;
        cli::writeDemoWave(folder + "/tone48.wav", tone, error);
        const std::string made = folder + "/Start/Start.lpr";
        bench::runCli(LUMETRA_CLI, {"new", folder + "/Start", "--rate", "48000"});
        bench::runCli(LUMETRA_CLI, {"add-track", made, "--kind", "Audio"});
        bench::runCli(LUMETRA_CLI, {"add-track", made, "--kind", "Audio"});
        bench::runCli(LUMETRA_CLI, {"import-audio", made, folder + "/tone48.wav", "--track", "2", "--at", "1.0"});
        return made;
    }();
    return file;
}

// A client of the bench's own on the server: one input that it keeps connected to the
// program's first output while a run lasts, and the time of the first sounding sample there.
class FirstFrameProbe {
public:
    explicit FirstFrameProbe(const std::string& server)
    {
        jack_status_t status{};
        client_ = jack_client_open("start-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                   &status, server.c_str());
        if (!client_)
            return;
        input_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!input_ || jack_set_process_callback(client_, &process, this) != 0 || jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~FirstFrameProbe()
    {
        endRun();
        if (client_)
            jack_client_close(client_);
    }
    FirstFrameProbe(const FirstFrameProbe&) = delete;
    FirstFrameProbe& operator=(const FirstFrameProbe&) = delete;
    bool ready() const { return client_ != nullptr; }
    // From now on: the program's output is followed as it comes and goes (a driver restart
    // drops its connections), and the first sounding sample is timed.
    void beginRun()
    {
        endRun();
        heard_.store(0, std::memory_order_relaxed);
        listening_.store(true, std::memory_order_release);
        following_ = true;
        follower_ = std::thread([this] {
            const std::string ours = std::string(jack_port_name(input_));
            while (following_.load(std::memory_order_acquire) && heard_.load(std::memory_order_acquire) == 0) {
                if (jack_port_connected(input_) == 0)
                    if (const char** ports = jack_get_ports(client_, "^Lumetra[^:]*:out_1$", nullptr, JackPortIsOutput)) {
                        jack_connect(client_, ports[0], ours.c_str());
                        jack_free(ports);
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void endRun()
    {
        following_ = false;
        if (follower_.joinable())
            follower_.join();
        listening_.store(false, std::memory_order_release);
    }
    // When the first sounding sample came, or the epoch when none did.
    Clock::time_point heard() const { return Clock::time_point(Clock::duration(heard_.load(std::memory_order_acquire))); }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto& probe = *static_cast<FirstFrameProbe*>(self);
        if (!probe.listening_.load(std::memory_order_acquire) || probe.heard_.load(std::memory_order_relaxed) != 0)
            return 0;
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(probe.input_, frames));
        for (jack_nframes_t f = 0; f < frames; ++f)
            if (samples[f] != 0.0f) {
                // The period's start plus the sample's place in it.
                const double ahead = double(f) / kRate;
                probe.heard_.store((Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(ahead)))
                                       .time_since_epoch()
                                       .count(),
                                   std::memory_order_release);
                break;
            }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* input_ = nullptr;
    std::atomic<bool> listening_{false};
    std::atomic<bool> following_{false};
    std::atomic<Clock::rep> heard_{0};
    std::thread follower_;
};

struct Starts {
    std::vector<double> firstFrame, started;
};

Starts& starts(const std::string& verb)
{
    static Starts play, record;
    return verb == "play" ? play : record;
}

// One run of the verb for a short range: the seconds to its first frame and to its "started"
// object; false when it failed or never sounded.
bool timeStart(const std::string& verb, const std::string& project, FirstFrameProbe& probe, double& firstFrame,
               double& started)
{
    const std::string folder = lumetra::bench::benchFolder();
    std::string command = std::string("'") + LUMETRA_CLI + "' --config-home '" + folder + "/config' --data-home '" +
                          folder + "/data' --json --audio jack " + verb + " '" + project + "'" +
                          (verb == "record" ? " --track 1" : "") + " --from 1 --to 1.3 2>/dev/null";
    probe.beginRun();
    const Clock::time_point begun = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        probe.endRun();
        return false;
    }
    started = -1.0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        if (started < 0.0 && std::string(line).find("\"state\":\"started\"") != std::string::npos)
            started = std::chrono::duration<double>(Clock::now() - begun).count();
    const bool ran = ::pclose(pipe) == 0;
    probe.endRun();
    const Clock::time_point heard = probe.heard();
    firstFrame = heard == Clock::time_point() ? -1.0 : std::chrono::duration<double>(heard - begun).count();
    return ran && started >= 0.0 && firstFrame >= 0.0;
}

void startOf(benchmark::State& state, const std::string& verb)
{
    const std::string& file = project();
    lumetra::audio::testing::JackTestServer server(kPeriod);
    if (!server.running()) {
        state.SkipWithError(server.why().c_str());
        return;
    }
    FirstFrameProbe probe(server.name());
    if (!probe.ready()) {
        state.SkipWithError("the bench's own JACK client could not join the server");
        return;
    }
    ::setenv("LUMETRA_JACK_SERVER", server.name().c_str(), 1);
    for (auto _ : state) {
        double firstFrame = 0.0, started = 0.0;
        if (!timeStart(verb, file, probe, firstFrame, started)) {
            state.SkipWithError((verb + " failed or never sounded").c_str());
            break;
        }
        state.SetIterationTime(firstFrame);
        starts(verb).firstFrame.push_back(firstFrame);
        starts(verb).started.push_back(started);
    }
    ::unsetenv("LUMETRA_JACK_SERVER");
}

void BM_PlayStart(benchmark::State& state) { startOf(state, "play"); }
BENCHMARK(BM_PlayStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);

void BM_RecordStart(benchmark::State& state) { startOf(state, "record"); }
BENCHMARK(BM_RecordStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nCommand to the first frame on JACK (wall time) against %.1f s\n", kGoalSeconds);
    auto median = [](std::vector<double> runs) {
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    };
    for (const char* verb : {"play", "record"}) {
        const Starts& runs = starts(verb);
        if (runs.firstFrame.empty()) {
            std::printf("  %-7s did not run\n", verb);
            continue;
        }
        const auto [fastest, slowest] = std::minmax_element(runs.firstFrame.begin(), runs.firstFrame.end());
        const double frame = median(runs.firstFrame);
        std::printf("  %-7s %.3f s (median of %zu, %.3f to %.3f; \"started\" at %.3f)  x %.1f s %.2f\n", verb, frame,
                    runs.firstFrame.size(), *fastest, *slowest, median(runs.started), kGoalSeconds,
                    frame / kGoalSeconds);
    }
    std::fflush(stdout);
    return 0;
}
