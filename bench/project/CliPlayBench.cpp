// lumetra-cli play of a 32-track stereo audio arrangement with a 16-track MIDI arrangement
// for 60 s on a JACK dummy server of the run's own at 48 kHz and 128 frames (a short run,
// LUMETRA_BENCH_SECONDS, plays fewer tracks for fewer seconds): the engine's
// load as a share of the period (mean and peak of the run's polls; the period itself is the
// peer) and the dropouts over the run (the target is 0). Each audio track plays its own
// tone through its channel, whose EQ is on with all four bands cut or boosted (switched in
// the project's set-up through the channels' own values, as a user turns them, and saved);
// the MIDI tracks send a note every sixteenth to the driver's output. The figures are
// counters; the time is the whole run's.
#include "project/cli/CliOptions.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"
#include "project/cli/DemoInputs.h"

#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "platform/audio/tests/JackTestServer.h"
#include "project/document/PAddTracks.h"
#include "mixer/ui/ZOVGainValue.h"
#include "zovhost/mixer/ZOVChannel.h"

#include "bench/BenchSeconds.h"
#include "bench/project/RunProgram.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each track costs two command lines to add.
const int kAudioTracks = int(lumetra::bench::benchScaled(32, 4));
constexpr int kMidiTracks = 16;
const double kSeconds = lumetra::bench::benchSeconds();
constexpr uint32_t kPeriod = 128;

const std::string& benchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "lumetra-play-bench-XXXXXX").string();
        std::string made = ::mkdtemp(pattern.data());
        for (const char* sub : {"/config", "/data", "/data/zov"})
            fs::create_directories(made + sub);
        ::setenv("LUMETRA_ZOV_PATH", (made + "/data/zov").c_str(), 1);
        return made;
    }();
    return folder;
}

std::vector<std::string> withHomes(std::vector<std::string> arguments)
{
    const std::string& folder = benchFolder();
    arguments.insert(arguments.begin(), {"--config-home", folder + "/config", "--data-home", folder + "/data"});
    return arguments;
}

// A type-1 file at 480 ticks a quarter and 120 BPM: a tempo track and `kMidiTracks` tracks,
// each a sixteenth note every sixteenth on a channel of its own, for the whole run.
std::string midiFile()
{
    auto quantity = [](std::string& out, uint32_t value) {
        std::string bytes(1, char(value & 0x7F));
        while (value >>= 7)
            bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
        out += bytes;
    };
    auto chunk = [](const char* tag, const std::string& body) {
        const auto n = uint32_t(body.size());
        return std::string(tag) + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + body;
    };
    const std::string end("\x00\xFF\x2F\x00", 4);
    std::string file = chunk("MThd", std::string("\x00\x01", 2) + char(0) + char(kMidiTracks + 1) + "\x01\xE0");
    file += chunk("MTrk", std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + end);
    const uint32_t notes = uint32_t(kSeconds * 8);
    for (int t = 0; t < kMidiTracks; ++t) {
        std::string track;
        for (uint32_t n = 0; n < notes; ++n) {
            quantity(track, n == 0 ? 0 : 60);
            track += char(0x90 | t);
            track += char(48 + t);
            track += char(100);
            quantity(track, 60);
            track += char(0x80 | t);
            track += char(48 + t);
            track += char(64);
        }
        file += chunk("MTrk", track + end);
    }
    const std::string path = benchFolder() + "/arrangement.mid";
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

// Runs `step` in a child of its own (the program's registrations and studio stay out of the
// measuring process); whether it answered true.
template <typename Step> bool inChild(Step step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool ok = step();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every audio track's channel EQ on: its four bands on at a cut or boost of 3 dB each, the
// EQ not bypassed.
bool equalise(const std::string& file)
{
    using namespace lumetra;
    cli::CliOptions options;
    const std::string& folder = benchFolder();
    options.configHome = folder + "/config";
    options.dataHome = folder + "/data";
    options.command = "equalise";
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
    int equalised = 0;
    for (MTrackEvent* track : PAddTracks::listTracks(project.root())) {
        MTrack* model = track->getTrack();
        auto* channel = model ? dynamic_cast<ZOVChannel*>(model->getDevice()) : nullptr;
        if (!channel)
            continue;
        constexpr int32_t kThreeDb = 30 * ZOVGainValue::kStep;
        for (size_t b = 0; b < ZOVChannel::kBands; ++b) {
            channel->bands_[b].on.setValue(1);
            channel->bands_[b].gain.setValue(16383 + (b % 2 ? kThreeDb : -kThreeDb));
        }
        // The EQ is on where a band is; not bypassed, it runs in the engine.
        channel->eqBypass_.setValue(0);
        ++equalised;
    }
    if (equalised != kAudioTracks) {
        std::fprintf(stderr, "%d audio channels found, %d expected\n", equalised, kAudioTracks);
        return false;
    }
    return cli::saveProject(project) == cli::kExitDone;
}

std::string project()
{
    const std::string dir = benchFolder() + "/Play";
    const std::string file = dir + "/Play.lpr";
    const bool tones = inChild([] {
        lumetra::registerAudio();
        lumetra::FInitializer::runAll();
        for (int t = 1; t <= kAudioTracks; ++t) {
            lumetra::cli::DemoTone tone;
            tone.seconds = kSeconds;
            tone.rate = 48000.0;
            tone.frequency = 110.0 * (1.0 + 0.05 * t);
            std::string error;
            if (!lumetra::cli::writeDemoWave(benchFolder() + "/tone-" + std::to_string(t) + ".wav", tone, error))
                return false;
        }
        return true;
    });
    if (!tones)
        return {};
    // The tool's command lines in one session of one process, not a program run each.
    std::vector<std::string> session = withHomes({});
    const auto line = [&session](std::vector<std::string> words) {
        session.push_back("--then");
        session.insert(session.end(), words.begin(), words.end());
    };
    line({"new", dir, "--rate", "48000"});
    for (int t = 1; t <= kAudioTracks; ++t) {
        line({"add-track", file, "--kind", "Audio"});
        line({"import-audio", file, benchFolder() + "/tone-" + std::to_string(t) + ".wav", "--track",
              std::to_string(t), "--at", "0"});
    }
    line({"import-midi", file, midiFile()});
    if (lumetra::bench::runProgram(LUMETRA_TEST_SESSION, session) != 0 || !inChild([&] { return equalise(file); }))
        return {};
    return file;
}

// The number after `key` in the run's last stopped object; -1 when there is none.
double figure(const std::string& out, const std::string& key)
{
    const size_t stopped = out.rfind("\"state\":\"stopped\"");
    const size_t at = stopped == std::string::npos ? std::string::npos : out.find(key, stopped);
    return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + key.size());
}

void BM_PlayOnJackDummy(benchmark::State& state)
{
    const std::string file = project();
    if (file.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    for (auto _ : state) {
        lumetra::audio::testing::JackTestServer server(kPeriod);
        if (!server.running()) {
            state.SkipWithError(server.why().c_str());
            return;
        }
        ::setenv("LUMETRA_JACK_SERVER", server.name().c_str(), 1);
        std::string command = std::string("'") + LUMETRA_CLI + "'";
        for (const std::string& argument :
             withHomes({"--json", "--audio", "jack", "play", file, "--to", std::to_string(kSeconds)}))
            command += " '" + argument + "'";
        FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
        std::string out;
        char block[4096];
        for (size_t got = 0; pipe && (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
            out.append(block, got);
        const int status = pipe ? ::pclose(pipe) : -1;
        if (status != 0) {
            state.SkipWithError("play failed");
            return;
        }
        state.counters["dropouts"] = figure(out, "\"dropouts\":");
        state.counters["load_mean"] = figure(out, "\"mean\":");
        state.counters["load_peak"] = figure(out, "\"peak\":");
    }
}

BENCHMARK(BM_PlayOnJackDummy)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(benchFolder());
    return 0;
}
