// lumetra-cli play and record in real time. On a JACK server of the test's own whose only
// "sound card" is a test client (the server has no ports of its own, so the device connects
// its ports to the client's when it starts): what the client hears equals the mixdown export
// of the same range sample for sample, a cycle repeats its range without a gap or a doubled
// block, and a take records the client's frames. On the virtual device: an interrupt stops
// play with 130 and leaves the project as it was, and bad input is refused before anything
// plays.
#include "project/cli/tests/CliFixture.h"

#include "platform/audio/tests/JackTestServer.h"
#include "platform/midi/tests/JackKeyboard.h"
#include "platform/midi/tests/JackMidiListener.h"
#include "project/cli/tests/JsonValue.h"
#include "zovhost/lv2/tests/Lv2TestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "zovhost/deck/ZOVDeck.h"

#include <signal.h>
#include <sys/resource.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using audio::testing::JackTestClient;
using audio::testing::JackTestServer;
using audio::testing::countXruns;
using audio::testing::JackSleeper;
using midi::testing::JackKeyboard;
using midi::testing::JackMidiListener;
using test::CliRun;

constexpr int kRate = 48000;
constexpr uint32_t kPeriod = 256;

class CliPlayTest : public test::CliFixture {
protected:
    void TearDown() override
    {
        CliFixture::TearDown();
        ::unsetenv("LUMETRA_JACK_SERVER");
    }

    // A program that opens its client while another test's server starts or stops can find the
    // machine's registry of servers mid-change and its own (running) server unanswering, and
    // one that opens "Lumetra" at the moment another test's program does loses its socket to it
    // (JackOpenLock): it stops at once with exit 5, before it has touched the project, so the
    // run is made again.
    // Only while this test's server runs, which the test has checked.
    CliRun cli(const std::vector<std::string>& arguments,
               const std::function<bool(pid_t, const std::string&)>& watchOut = nullptr)
    {
        const bool onJack =
            std::adjacent_find(arguments.begin(), arguments.end(), [](const std::string& a, const std::string& b) {
                return a == "--audio" && b == "jack";
            }) != arguments.end();
        constexpr int kTries = 3;
        for (int tries = 1;; ++tries) {
            CliRun run = CliFixture::cli(arguments, watchOut, nullptr, bool(watchOut));
            const bool unanswered = onJack && std::getenv("LUMETRA_JACK_SERVER") && run.code == 5 &&
                                    run.err.find("no JACK server answers") != std::string::npos;
            if (!unanswered || tries == kTries)
                return run;
            std::printf("the server did not answer the program's client (try %d of %d)\n", tries, kTries);
            waitUntilTheServerAnswers(std::getenv("LUMETRA_JACK_SERVER"));
        }
    }
    // The run is made again once a client of the test's own opens on the server: the registry
    // has settled then. Nothing tells of that, so it is polled, within a bound.
    static void waitUntilTheServerAnswers(const char* server)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            jack_status_t answer{};
            const audio::testing::JackOpenLock opening;
            if (jack_client_t* probe = jack_client_open(
                    "lumetra-test-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &answer,
                    server)) {
                jack_client_close(probe); // (under the lock already)
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    void sox(const std::vector<std::string>& arguments)
    {
        const CliRun run = test::runProgram("/usr/bin/sox", arguments);
        ASSERT_EQ(run.code, 0) << run.err;
    }
    // A 48 kHz, 24-bit project with two audio tracks: a tone from 0.5 s and a noise from
    // 1.2 s (a signal that no block of it repeats, so that a misplaced block shows).
    std::string project()
    {
        const std::string dir = folder / "Play";
        const std::string file = dir + "/Play.lpr";
        sox({"-n", "-r", "48000", "-b", "24", "-c", "2", folder / "tone.wav", "synth", "1.5", "sine", "440", "vol",
             "0.4"});
        sox({"-R", "-n", "-r", "48000", "-b", "24", "-c", "2", folder / "noise.wav", "synth", "1.0", "whitenoise",
             "vol", "0.2"});
        const std::vector<std::vector<std::string>> steps = {
            {"new", dir, "--rate", "48000", "--bits", "24"},
            {"add-track", file, "--kind", "Audio"},
            {"add-track", file, "--kind", "Audio"},
            {"import-audio", file, folder / "tone.wav", "--track", "1", "--at", "0.5"},
            {"import-audio", file, folder / "noise.wav", "--track", "2", "--at", "1.2"},
        };
        const CliRun run = made(steps);
        EXPECT_EQ(run.code, 0) << run.err;
        return file;
    }
    // A 48 kHz, 24-bit project `name` of one audio track holding `seconds` of noise from 0
    // (no block of it repeats); empty when a step failed.
    std::string noiseProject(const std::string& name, int seconds)
    {
        const std::string noise = folder / (name + "-noise.wav");
        sox({"-R", "-n", "-r", "48000", "-b", "24", "-c", "2", noise, "synth", std::to_string(seconds), "whitenoise",
             "vol", "0.2"});
        const std::string dir = folder / name;
        const std::string file = dir + "/" + name + ".lpr";
        const CliRun run = made({{"new", dir, "--rate", "48000", "--bits", "24"},
                                 {"add-track", file, "--kind", "Audio"},
                                 {"import-audio", file, noise, "--track", "1", "--at", "0"}});
        if (run.code != 0) {
            ADD_FAILURE() << run.err;
            return {};
        }
        return file;
    }
    // The interleaved stereo floats of a wave file, as sox reads them.
    static std::vector<float> samples(const std::string& path)
    {
        std::vector<float> out;
        FILE* pipe = ::popen(("sox '" + path + "' -t f32 -c 2 - 2>/dev/null").c_str(), "r");
        if (!pipe)
            return out;
        float block[4096];
        size_t got = 0;
        while ((got = std::fread(block, sizeof(float), 4096, pipe)) > 0)
            out.insert(out.end(), block, block + got);
        ::pclose(pipe);
        return out;
    }
    // Plays `file` from 0.25 s to 2.5 s on the server: the card hears the mixdown of that
    // range from the tone's first sound (just after its start at 0.5 s) to the range's end.
    CliRun playRangeAsItsMixdown(const JackTestServer& server, const std::string& file);
    std::vector<float> mixdown(const std::string& file, double from, double to)
    {
        const std::string out = folder / ("mix-" + std::to_string(mixes++) + ".wav");
        const CliRun run =
            cli({"export-mixdown", file, out, "--from", std::to_string(from), "--to", std::to_string(to)});
        EXPECT_EQ(run.code, 0) << run.err;
        return samples(out);
    }
    // The same as 32-bit floats (--float): the mix exactly as the engine makes it.
    std::vector<float> floatMixdown(const std::string& file, double from, double to)
    {
        const std::string out = folder / ("mix-" + std::to_string(mixes++) + ".wav");
        const CliRun run = cli({"export-mixdown", file, out, "--from", std::to_string(from), "--to",
                                std::to_string(to), "--float"});
        EXPECT_EQ(run.code, 0) << run.err;
        return samples(out);
    }
    // A MIDI project of a MIDI track and the eight notes of tempoNotes() imported with their
    // tempo map from a file the test writes.
    // A project of its own under `name` in the test's folder.
    std::string tempoProject(const std::string& name = "Tempo");
    void useServer(const JackTestServer& server) { ::setenv("LUMETRA_JACK_SERVER", server.name().c_str(), 1); }
    // A project's making, line after line in one process of the session tool: each run of the
    // tool on its own would cost a sanitized start, and its wait for the device to take the
    // project's rate. The runs the tests check start the tool itself.
    CliRun made(const std::vector<std::vector<std::string>>& lines)
    {
        return test::runInOneSession(LUMETRA_TEST_SESSION, test::withHomes(folder.path(), {}), lines);
    }
    int mixes = 0;
};

// How the capture of a run holds the mixdown: from the mixdown's first sound on, every
// sample of both sides equals the mixdown's to the rounding of the export's 16 bits (within
// one and a half steps: the float capture is the mix before the writer's conversion). Where
// it does not, the capture goes on at the point of the mixdown that its next 16 samples hold
// (counted as a jump), or the match ends with the fault.
struct CaptureMatch {
    size_t from = 0; // the mixdown's frame the match began at
    size_t matched = 0;
    int64_t jumps = 0;
    std::string fault;
};

// `search`: the capture began anywhere in the mixdown (a cycle), not before its first sound;
// only its first `limit` frames count (those before the run was stopped).
CaptureMatch matchCapture(const JackTestClient& capture, const std::vector<float>& mix, size_t mixFrames,
                          bool search = false, size_t limit = SIZE_MAX)
{
    CaptureMatch result;
    const std::vector<float>& left = capture.recorded(0);
    const std::vector<float>& right = capture.recorded(1);
    const size_t frames = std::min(capture.recordedFrames(), limit);
    constexpr float kTolerance = 1.5f / 32768.0f;
    constexpr float kSound = 1e-4f;
    auto fits = [&](size_t at, size_t n) {
        return std::abs(left[at] - mix[2 * n]) <= kTolerance && std::abs(right[at] - mix[2 * n + 1]) <= kTolerance;
    };
    size_t n = 0;
    while (n < mixFrames && std::abs(mix[2 * n]) < kSound)
        ++n;
    size_t at = 0;
    while (at < frames && std::abs(left[at]) < kSound)
        ++at;
    if (n == mixFrames || at == frames) {
        result.fault = "no sound in the mixdown or the capture";
        return result;
    }
    auto relocate = [&](size_t from) -> int64_t {
        for (size_t k = 0; k + 16 < mixFrames; ++k) {
            bool all = true;
            for (size_t t = 0; t < 16 && all; ++t)
                all = from + t < frames && fits(from + t, k + t);
            if (all)
                return int64_t(k);
        }
        return -1;
    };
    if (search) {
        const int64_t k = relocate(at);
        if (k < 0) {
            result.fault = "the capture's first sound is nowhere in the mixdown";
            return result;
        }
        n = size_t(k);
    }
    result.from = n;
    while (n < mixFrames && at < frames) {
        if (fits(at, n)) {
            ++result.matched;
            ++n;
            ++at;
            continue;
        }
        const int64_t k = relocate(at);
        if (k < 0) {
            result.fault = "capture frame " + std::to_string(at) + " (" + std::to_string(left[at]) +
                           ") is nowhere in the mixdown; expected frame " + std::to_string(n) + " (" +
                           std::to_string(mix[2 * n]) + ")";
            return result;
        }
        ++result.jumps;
        n = size_t(k);
    }
    return result;
}

// The dropouts the run reported at its end ("N dropouts", or "dropouts":N with --json).
int64_t reportedDropouts(const std::string& out)
{
    if (const size_t json = out.rfind("\"dropouts\":"); json != std::string::npos)
        return std::atoll(out.c_str() + json + 11);
    const size_t text = out.rfind(" dropouts");
    if (text == std::string::npos)
        return -1;
    size_t start = text;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(out[start - 1])))
        --start;
    return std::atoll(out.substr(start, text - start).c_str());
}

// A capture that must match, unless a dropout was reported: then only what came before
// the first mismatch is held to the mixdown (the engine plays silence while it catches up).
void expectMatch(const CaptureMatch& match, int64_t dropouts, size_t wanted)
{
    if (dropouts > 0) {
        std::printf("%lld dropouts reported: %zu frames matched before \"%s\"\n", (long long)dropouts,
                    match.matched, match.fault.c_str());
        return;
    }
    EXPECT_EQ(match.fault, "");
    EXPECT_EQ(match.jumps, 0);
    EXPECT_GE(match.matched, wanted);
}

// A Standard MIDI File of type 1 at 480 ticks a quarter: a tempo track (`tempos`, microseconds
// a quarter at ticks; `signatures`, numerator and denominator at ticks) and one track of
// `notes` (tick, length, key) on channel 1.
struct SmfNote {
    uint32_t tick;
    uint32_t length;
    uint8_t key;
};
struct SmfSignature {
    uint32_t tick;
    uint8_t numerator;
    uint8_t denominator;
};
void writeSmf(const std::string& path, const std::vector<std::pair<uint32_t, uint32_t>>& tempos,
              const std::vector<SmfNote>& notes, const std::vector<SmfSignature>& signatures = {})
{
    auto quantity = [](std::string& out, uint32_t value) {
        std::string bytes(1, char(value & 0x7F));
        while (value >>= 7)
            bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
        out += bytes;
    };
    auto chunk = [](const char* tag, const std::string& body) {
        const uint32_t n = uint32_t(body.size());
        return std::string(tag) + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + body;
    };
    std::vector<std::pair<uint32_t, std::string>> metas;
    for (const auto& [tick, micros] : tempos)
        metas.emplace_back(tick, std::string("\xFF\x51\x03", 3) + char(micros >> 16) + char(micros >> 8) + char(micros));
    for (const SmfSignature& signature : signatures) {
        uint8_t power = 0;
        while ((1u << power) < signature.denominator)
            ++power;
        metas.emplace_back(signature.tick, std::string("\xFF\x58\x04", 3) + char(signature.numerator) + char(power) +
                                               char(24) + char(8));
    }
    std::stable_sort(metas.begin(), metas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string tempo;
    uint32_t at = 0;
    for (const auto& [tick, bytes] : metas) {
        quantity(tempo, tick - at);
        at = tick;
        tempo += bytes;
    }
    tempo += std::string("\x00\xFF\x2F\x00", 4);
    std::vector<std::array<uint32_t, 3>> moves; // tick, status, key
    for (const SmfNote& note : notes) {
        moves.push_back({note.tick, 0x90, note.key});
        moves.push_back({note.tick + note.length, 0x80, note.key});
    }
    std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    std::string track;
    at = 0;
    for (const auto& move : moves) {
        quantity(track, move[0] - at);
        at = move[0];
        track += char(move[1]);
        track += char(move[2]);
        track += char(move[1] == 0x90 ? 100 : 64);
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::ofstream(path, std::ios::binary) << chunk("MThd", std::string("\x00\x01\x00\x02\x01\xE0", 6))
                                          << chunk("MTrk", tempo) << chunk("MTrk", track);
}

// Eight quarter notes of an eighth's length at 480 ticks a quarter; 120 BPM, then 90 BPM
// from the fifth on.
std::vector<SmfNote> tempoNotes()
{
    std::vector<SmfNote> notes;
    for (uint32_t i = 0; i < 8; ++i)
        notes.push_back({i * 480, 240, uint8_t(60 + i)});
    return notes;
}

// What the notes send, in order: the tempo map's seconds of each note-on and note-off. A
// note ends earlier by the MIDI setup's length correction (by default -2 ticks of 1/480 s,
// in seconds whatever the tempo).
struct ExpectedMidi {
    double at;
    bool on;
    uint8_t key;
};
std::vector<ExpectedMidi> tempoEvents()
{
    constexpr double kLengthCorrection = -2.0 / 480.0;
    auto seconds = [](uint32_t tick) { return tick <= 1920 ? tick / 960.0 : 2.0 + (tick - 1920) * (0.666667 / 480.0); };
    std::vector<ExpectedMidi> expected;
    for (const SmfNote& note : tempoNotes()) {
        expected.push_back({seconds(note.tick), true, note.key});
        expected.push_back({seconds(note.tick + note.length) + kLengthCorrection, false, note.key});
    }
    return expected;
}

// The note messages a listener heard, in order.
std::vector<JackMidiListener::Event> notesHeard(const JackMidiListener& listener)
{
    std::vector<JackMidiListener::Event> heard;
    for (const JackMidiListener::Event& event : listener.events())
        if (event.bytes[0] == 0x90 || event.bytes[0] == 0x80)
            heard.push_back(event);
    return heard;
}

bool isNoteOn(const JackMidiListener::Event& event) { return event.bytes[0] == 0x90 && event.bytes[2] > 0; }

std::string CliPlayTest::tempoProject(const std::string& name)
{
    const std::string midi = folder / (name + ".mid");
    writeSmf(midi, {{0, 500000}, {4 * 480, 666667}}, tempoNotes());
    const std::string dir = folder / name;
    const std::string file = dir + "/" + name + ".lpr";
    const CliRun run =
        made({{"new", dir, "--rate", "48000"}, {"add-track", file, "--kind", "MIDI"}, {"import-midi", file, midi}});
    EXPECT_EQ(run.code, 0) << run.err;
    return file;
}

// The latency the server reports for a port (`jack_lsp -l`): capture latency, the frames
// since its sound came in; playback latency, the frames until its sound goes out.
jack_nframes_t reportedLatency(jack_client_t* client, const char* port, jack_latency_callback_mode_t mode)
{
    jack_latency_range_t range{0, 0};
    if (jack_port_t* found = jack_port_by_name(client, port))
        jack_port_get_latency_range(found, mode, &range);
    return range.max;
}

// The playback latencies the server reports, while the program plays, for its first audio
// output and for its MIDI port that feeds the listener; -1 for a port not found.
void readPlayLatencies(JackTestClient& tap, const JackMidiListener& synth, int64_t* audio, int64_t* midi)
{
    jack_port_t* out = jack_port_by_name(tap.client(), "Lumetra:out_1");
    *audio = out ? int64_t(reportedLatency(tap.client(), "Lumetra:out_1", JackPlaybackLatency)) : -1;
    // The program connects its MIDI port as the first event goes out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (synth.events().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
    jack_port_t* in = jack_port_by_name(tap.client(), synth.portName().c_str());
    const char** from = in ? jack_port_get_all_connections(tap.client(), in) : nullptr;
    *midi = -1;
    if (from) {
        *midi = int64_t(reportedLatency(tap.client(), from[0], JackPlaybackLatency));
        jack_free(from);
    }
}

// A patch bay: a client that makes its connections (source, destination) again as often as
// ports appear, as a session manager does (or, `once`, each only the first time it can be
// made), and counts how often each of the program's ports was registered.
class JackPatchBay {
public:
    JackPatchBay(const JackTestServer& server, std::vector<std::pair<std::string, std::string>> connections,
                 bool once = false)
        : client_(server.openClient("patchbay")), connections_(std::move(connections)), count_(connections_.size()),
          once_(once)
    {
        if (!client_)
            return;
        jack_set_port_registration_callback(
            client_,
            [](jack_port_id_t id, int registered, void* self) {
                auto* bay = static_cast<JackPatchBay*>(self);
                if (!registered)
                    return;
                const char* name = jack_port_name(jack_port_by_id(bay->client_, id));
                if (name && std::string(name) == "Lumetra:out_1")
                    bay->appeared_.fetch_add(1);
                std::lock_guard<std::mutex> hold(bay->lock_);
                if (name && std::string(name).rfind("Lumetra:", 0) == 0)
                    ++bay->registrations_[name];
                ++bay->changes_;
                bay->changed_.notify_all();
            },
            this);
        jack_activate(client_);
        connector_ = std::thread([this] { connect(); });
    }
    ~JackPatchBay()
    {
        if (!client_)
            return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
            changed_.notify_all();
        }
        connector_.join();
        ::lumetra::audio::testing::closeTestClient(client_);
    }
    JackPatchBay(const JackPatchBay&) = delete;
    JackPatchBay& operator=(const JackPatchBay&) = delete;

    bool ok() const { return client_ != nullptr; }
    jack_client_t* client() const { return client_; }
    // How often the program's first output port was registered.
    int appeared() const { return appeared_.load(); }
    // How often each of the program's ports was registered, by name.
    std::map<std::string, int> registrations()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return registrations_;
    }
    // With `once`: waits until every connection has been made (the bay makes each a moment
    // after its port appears), within `bound`; how many were made.
    size_t waitUntilMade(std::chrono::steady_clock::duration bound)
    {
        std::unique_lock<std::mutex> hold(lock_);
        madeChanged_.wait_for(hold, bound, [&] { return made_ >= count_; });
        return made_;
    }

private:
    // Off the notification thread, which may not connect: after every registration.
    void connect()
    {
        std::unique_lock<std::mutex> hold(lock_);
        uint64_t seen = 0;
        while (!quit_) {
            changed_.wait(hold, [&] { return quit_ || changes_ != seen; });
            seen = changes_;
            hold.unlock();
            size_t made = 0;
            for (auto& [from, to] : connections_)
                if (!from.empty() && jack_connect(client_, from.c_str(), to.c_str()) == 0 && once_) {
                    from.clear(); // made: not again
                    ++made;
                }
            hold.lock();
            if (made > 0) {
                made_ += made;
                madeChanged_.notify_all();
            }
        }
    }

    jack_client_t* client_ = nullptr;
    std::vector<std::pair<std::string, std::string>> connections_;
    const size_t count_;
    const bool once_;
    std::map<std::string, int> registrations_;
    std::atomic<int> appeared_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    std::condition_variable madeChanged_;
    uint64_t changes_ = 0;
    size_t made_ = 0;
    bool quit_ = false;
    std::thread connector_;
};

// Two outside clients that stand in for a cable from the card's output to its input, with a
// constant added (so that a take shows its whole extent in a mixdown): "tap:in" takes what
// the program plays, and "loop:out" plays it back exactly one period later, by the server's
// frame clock. A single client in a cycle with the program would not do: the server orders a
// cycle as it likes, and runs its clients in parallel, so the delay would be none or one
// period from run to run. Here the graph runs loop, program, tap in every period. The ports
// say the card's latencies, so that the program's ports report what they would on the card
// (without them, JACK would feed the program's input latency back into itself).
class JackLoopClient {
public:
    static constexpr float kOffset = 0.125f;

    explicit JackLoopClient(const JackTestServer& server)
        : tap_(server.openClient("tap")), loop_(server.openClient("loop"))
    {
        if (!tap_ || !loop_)
            return;
        capture_ = reportedLatency(loop_, "system:capture_1", JackCaptureLatency);
        playback_ = reportedLatency(loop_, "system:playback_1", JackPlaybackLatency);
        in_ = jack_port_register(tap_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(loop_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(tap_, &JackLoopClient::take, this);
        jack_set_process_callback(loop_, &JackLoopClient::play, this);
        jack_set_latency_callback(
            tap_,
            [](jack_latency_callback_mode_t mode, void* self) {
                auto* loop = static_cast<JackLoopClient*>(self);
                if (mode == JackPlaybackLatency) {
                    jack_latency_range_t range{loop->playback_, loop->playback_};
                    jack_port_set_latency_range(loop->in_, JackPlaybackLatency, &range);
                }
            },
            this);
        jack_set_latency_callback(
            loop_,
            [](jack_latency_callback_mode_t mode, void* self) {
                auto* loop = static_cast<JackLoopClient*>(self);
                if (mode == JackCaptureLatency) {
                    jack_latency_range_t range{loop->capture_, loop->capture_};
                    jack_port_set_latency_range(loop->out_, JackCaptureLatency, &range);
                }
            },
            this);
        countXruns(tap_, xruns_);
        jack_activate(tap_);
        jack_activate(loop_);
    }
    ~JackLoopClient()
    {
        if (loop_)
            ::lumetra::audio::testing::closeTestClient(loop_);
        if (tap_)
            ::lumetra::audio::testing::closeTestClient(tap_);
    }
    JackLoopClient(const JackLoopClient&) = delete;
    JackLoopClient& operator=(const JackLoopClient&) = delete;

    bool ok() const { return tap_ && loop_ && in_ && out_; }
    jack_client_t* client() const { return loop_; }
    // Periods the loop played without the tap's period before it.
    int64_t gaps() const { return gaps_.load(); }
    // Xruns the server has reported since the loop opened.
    uint64_t xruns() const { return xruns_.load(); }

private:
    static constexpr uint32_t kRing = 1u << 16;

    static int take(jack_nframes_t frames, void* self)
    {
        auto* loop = static_cast<JackLoopClient*>(self);
        const jack_nframes_t at = jack_last_frame_time(loop->tap_);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(loop->in_, frames));
        for (jack_nframes_t f = 0; f < frames; ++f)
            loop->ring_[(at + f) % kRing] = in[f];
        loop->end_.store(int64_t(at) + frames, std::memory_order_release);
        int64_t unset = -1;
        loop->first_.compare_exchange_strong(unset, int64_t(at), std::memory_order_release);
        return 0;
    }

    static int play(jack_nframes_t frames, void* self)
    {
        auto* loop = static_cast<JackLoopClient*>(self);
        const int64_t at = int64_t(jack_last_frame_time(loop->loop_)) - int64_t(frames);
        auto* out = static_cast<float*>(jack_port_get_buffer(loop->out_, frames));
        const int64_t first = loop->first_.load(std::memory_order_acquire);
        const bool held = first >= 0 && at >= first && at + frames <= loop->end_.load(std::memory_order_acquire);
        if (first >= 0 && at >= first && !held)
            loop->gaps_.fetch_add(1);
        for (jack_nframes_t f = 0; f < frames; ++f)
            out[f] = (held ? loop->ring_[uint32_t(at + f) % kRing] : 0.0f) + kOffset;
        return 0;
    }

    jack_client_t* tap_ = nullptr;
    jack_client_t* loop_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_nframes_t capture_ = 0;
    jack_nframes_t playback_ = 0;
    std::array<float, kRing> ring_{};
    std::atomic<int64_t> first_{-1};
    std::atomic<int64_t> end_{0};
    std::atomic<int64_t> gaps_{0};
    std::atomic<uint64_t> xruns_{0};
};

// A client of the test's own that hears the program's outputs on its two inputs and notes,
// for every frame it records, the frame JACK's transport reports for it (-1 while stopped),
// and for every period what jack_transport_query answers (rolling, frame, bars); it starts,
// locates and stops the transport as any client may.
class JackTransportTap {
public:
    struct Period {
        bool rolling = false;
        uint64_t graphFrame = 0;
        jack_position_t position{};
    };

    JackTransportTap(const JackTestServer& server, size_t frames, size_t periods)
        : client_(server.openClient("tap"))
    {
        if (!client_)
            return;
        for (const char* name : {"in_1", "in_2"})
            inputs_.push_back(jack_port_register(client_, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        samples_.assign(2, std::vector<float>(frames, 0.0f));
        transport_.assign(frames, -1);
        periods_.assign(periods, Period{});
        jack_set_process_callback(client_, &JackTransportTap::process, this);
        countXruns(client_, xruns_);
        jack_activate(client_);
    }
    ~JackTransportTap()
    {
        if (client_)
            ::lumetra::audio::testing::closeTestClient(client_);
    }
    JackTransportTap(const JackTransportTap&) = delete;
    JackTransportTap& operator=(const JackTransportTap&) = delete;

    bool ok() const { return client_ && inputs_.size() == 2 && inputs_[0] && inputs_[1]; }
    jack_client_t* client() const { return client_; }
    void record() { recording_.store(true, std::memory_order_release); }
    size_t recordedFrames() const { return filled_.load(std::memory_order_acquire); }
    size_t recordedPeriods() const { return periodsFilled_.load(std::memory_order_acquire); }
    const std::vector<float>& samples(int side) const { return samples_[size_t(side)]; }
    // JACK's transport frame of recorded frame n; -1 where it did not roll.
    int64_t transportFrame(size_t n) const { return transport_[n]; }
    const Period& period(size_t n) const { return periods_[n]; }
    // Recorded frames while the transport rolled.
    size_t rollingFrames() const { return rolling_.load(std::memory_order_acquire); }
    // The xruns the server reported to the tap (a client, any of them, missed its period).
    uint64_t xruns() const { return xruns_.load(std::memory_order_acquire); }
    // Waits (a poll, bounded by `seconds`) until `frames` more rolling frames were recorded.
    bool waitRolling(size_t frames, double seconds = 30.0) const
    {
        const size_t until = rollingFrames() + frames;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (rollingFrames() < until && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
        return rollingFrames() >= until;
    }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto* tap = static_cast<JackTransportTap*>(self);
        if (!tap->recording_.load(std::memory_order_acquire))
            return 0;
        jack_position_t position;
        const bool rolling = jack_transport_query(tap->client_, &position) == JackTransportRolling;
        const size_t p = tap->periodsFilled_.load(std::memory_order_relaxed);
        if (p < tap->periods_.size()) {
            tap->periods_[p] = {rolling, jack_last_frame_time(tap->client_), position};
            tap->periodsFilled_.store(p + 1, std::memory_order_release);
        }
        const size_t at = tap->filled_.load(std::memory_order_relaxed);
        const size_t n = std::min<size_t>(frames, tap->transport_.size() - at);
        for (size_t i = 0; i < 2; ++i)
            std::memcpy(tap->samples_[i].data() + at, jack_port_get_buffer(tap->inputs_[i], frames), n * sizeof(float));
        for (size_t f = 0; f < n; ++f)
            tap->transport_[at + f] = rolling ? int64_t(position.frame + f) : -1;
        if (rolling)
            tap->rolling_.fetch_add(n, std::memory_order_release);
        tap->filled_.store(at + n, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> inputs_;
    std::vector<std::vector<float>> samples_;
    std::vector<int64_t> transport_;
    std::vector<Period> periods_;
    std::atomic<bool> recording_{false};
    std::atomic<size_t> filled_{0};
    std::atomic<size_t> periodsFilled_{0};
    std::atomic<size_t> rolling_{0};
    std::atomic<uint64_t> xruns_{0};
};

// The stretches a capture rolled over without a jump of JACK's frame: [first, end) of the
// recorded frames.
std::vector<std::pair<size_t, size_t>> rollingStretches(const JackTransportTap& tap)
{
    std::vector<std::pair<size_t, size_t>> stretches;
    for (size_t n = 0; n < tap.recordedFrames(); ++n) {
        const int64_t t = tap.transportFrame(n);
        if (t < 0)
            continue;
        if (!stretches.empty() && stretches.back().second == n && tap.transportFrame(n - 1) + 1 == t)
            ++stretches.back().second;
        else
            stretches.emplace_back(n, n + 1);
    }
    return stretches;
}

// The first frame of a stretch from which on to its end every frame the program wrote is the
// mixdown's frame at JACK's transport frame (both sides, within the float export's rounding);
// the stretch's end when none is.
size_t lockedFrom(const JackTransportTap& tap, const std::vector<float>& mix, std::pair<size_t, size_t> stretch)
{
    constexpr float kTolerance = 1e-6f;
    size_t from = stretch.second;
    for (size_t n = stretch.second; n-- > stretch.first;) {
        const auto t = size_t(tap.transportFrame(n));
        const float left = 2 * t + 1 < mix.size() ? mix[2 * t] : 0.0f;
        const float right = 2 * t + 1 < mix.size() ? mix[2 * t + 1] : 0.0f;
        if (std::abs(tap.samples(0)[n] - left) > kTolerance || std::abs(tap.samples(1)[n] - right) > kTolerance)
            break;
        from = n;
    }
    return from;
}

// How many frames the program's output at recorded frame n (and the 63 after it) lies
// behind JACK's transport: d where it holds the mixdown's frames from JACK's frame − d; none
// within ±4096 frames (or silence there) gives INT64_MIN.
int64_t lagAt(const JackTransportTap& tap, const std::vector<float>& mix, size_t n)
{
    constexpr size_t kSpan = 64;
    if (n + kSpan > tap.recordedFrames() || tap.transportFrame(n) < 0)
        return INT64_MIN;
    float level = 0.0f;
    for (size_t k = 0; k < kSpan; ++k)
        level = std::max(level, std::abs(tap.samples(0)[n + k]));
    if (level < 1e-4f)
        return INT64_MIN;
    for (int64_t d = 0; d <= 4096; d = d > 0 ? -d : 1 - d) {
        bool all = true;
        for (size_t k = 0; k < kSpan && all; ++k) {
            const int64_t t = tap.transportFrame(n + k) - d;
            all = t >= 0 && size_t(2 * t + 1) < mix.size() && std::abs(tap.samples(0)[n + k] - mix[size_t(2 * t)]) <= 1e-6f;
        }
        if (all)
            return d;
    }
    return INT64_MIN;
}

TEST_F(CliPlayTest, MidiOutNamesAJackPortAsJackShowsItAndEveryNoteReachesIt)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"}, JackMidiListener::senderServerArgs());
    LUMETRA_NEED_JACK(server);
    useServer(server);
    JackTestClient card(server, "card", 2, 0, 16, true);
    JackMidiListener synth(server, "synth");
    ASSERT_TRUE(card.ok());
    ASSERT_TRUE(synth.ok());
    const std::string file = tempoProject();

    const CliRun unknown = cli({"--audio", "jack", "play", file, "--midi-out", "synth:nowhere"});
    EXPECT_EQ(unknown.code, 2) << unknown.err;
    EXPECT_NE(unknown.err.find("no MIDI destination \"synth:nowhere\""), std::string::npos) << unknown.err;
    EXPECT_TRUE(synth.events().empty());

    const CliRun run = cli({"--audio", "jack", "play", file, "--midi-out", synth.portName()});
    ASSERT_EQ(run.code, 0) << run.err;
    // A dropout may cost timing, never a message: the JACK port queues them ahead.
    const std::vector<JackMidiListener::Event> heard = notesHeard(synth);
    const std::vector<ExpectedMidi> expected = tempoEvents();
    ASSERT_EQ(heard.size(), expected.size()) << run.out << run.err;
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(isNoteOn(heard[i]), expected[i].on) << i;
        EXPECT_EQ(heard[i].bytes[1], expected[i].key) << i;
        if (i > 0) {
            EXPECT_GT(int32_t(heard[i].frame - heard[i - 1].frame), 0) << i;
        }
    }
    // The first note-on, due as the transport starts, is out before its time: no more than a
    // period from its frame, measured from the first note's end (a server's xrun in between
    // moves the frames).
    if (synth.breaks().empty()) {
        const double late = double(int32_t(heard[1].frame - heard[0].frame)) - (expected[1].at - expected[0].at) * kRate;
        EXPECT_LE(std::abs(late), double(kPeriod)) << "the first note-on is " << late << " frames late";
    }
}

// A cycle from 0.5 s to 2.5 s plays from its left locator in its first pass as in every
// other: the quarter notes from 0.5 s (61, 62, 63, 64) over and over, never the one at 0.
TEST_F(CliPlayTest, ACycleOfMidiPlaysFromItsLeftLocatorInItsFirstPass)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"}, JackMidiListener::senderServerArgs());
    LUMETRA_NEED_JACK(server);
    useServer(server);
    JackTestClient card(server, "card", 2, 0, 16, true);
    JackMidiListener synth(server, "synth");
    ASSERT_TRUE(card.ok());
    ASSERT_TRUE(synth.ok());
    const std::string file = tempoProject();
    const auto noteOns = [&] {
        std::vector<int> keys;
        for (const JackMidiListener::Event& event : notesHeard(synth))
            if (isNoteOn(event))
                keys.push_back(event.bytes[1]);
        return keys;
    };
    const CliRun run = cli({"--audio", "jack", "play", file, "--from", "0.5", "--to", "2.5", "--cycle", "--midi-out",
                            synth.portName()},
                           [&](pid_t child, const std::string& out) {
                               if (out.find("Playing") == std::string::npos)
                                   return false;
                               // Stdout stays quiet while it plays: the notes are polled.
                               const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                               while (noteOns().size() < 6 && std::chrono::steady_clock::now() < until)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
                               ::kill(child, SIGINT);
                               return true;
                           });
    ASSERT_EQ(run.code, 130) << run.out << run.err;
    const std::vector<int> keys = noteOns();
    ASSERT_GE(keys.size(), 6u) << run.out << run.err;
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 6), (std::vector<int>{61, 62, 63, 64, 61, 62}));
}

// The Quantizer's delay of -50 ms on the track of quarter notes from 0 s: the first note is due
// before the transport rolls and goes out at once, and each cycle's first note 50 ms before the
// jump. Every note-on on the JACK client's port gets its note-off, pitch by pitch.
TEST_F(CliPlayTest, ANoteTheQuantizersNegativeDelaySendsAtOnceGetsItsNoteOff)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"}, JackMidiListener::senderServerArgs());
    LUMETRA_NEED_JACK(server);
    useServer(server);
    JackTestClient card(server, "card", 2, 0, 16, true);
    ASSERT_TRUE(card.ok());
    const std::string midi = folder / "Early.mid";
    writeSmf(midi, {{0, 500000}}, tempoNotes());
    const std::string file = folder / "Early/Early.lpr";
    {
        const CliRun setUp = made({{"new", folder / "Early", "--rate", "48000"},
                                   {"import-midi", file, midi},
                                   {"set-effect", file, "midi-insert:1:1", "Quantizer", "--param", "delay=-50"}});
        ASSERT_EQ(setUp.code, 0) << setUp.err;
    }
    const struct {
        std::vector<std::string> range;
        size_t noteOns; // at least, before the play ends
    } cases[] = {
        {{"--from", "0", "--to", "2.5"}, 5},         // 60 to 64
        {{"--from", "0", "--to", "1", "--cycle"}, 6}, // 60 and 61, three passes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::joined(c.range));
        JackMidiListener synth(server, "synth");
        ASSERT_TRUE(synth.ok());
        std::vector<std::string> arguments = {"--audio", "jack", "play", file, "--midi-out", synth.portName()};
        arguments.insert(arguments.end(), c.range.begin(), c.range.end());
        const bool cycle = c.range.back() == "--cycle";
        const auto noteOns = [&] {
            size_t count = 0;
            for (const JackMidiListener::Event& event : notesHeard(synth))
                count += isNoteOn(event) ? 1 : 0;
            return count;
        };
        const CliRun run = cli(arguments, [&](pid_t child, const std::string& out) {
            if (!cycle || out.find("Playing") == std::string::npos)
                return false;
            // Stdout stays quiet while it plays: the notes are polled.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (noteOns() < c.noteOns && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
            ::kill(child, SIGINT);
            return true;
        });
        ASSERT_EQ(run.code, cycle ? 130 : 0) << run.out << run.err;
        std::map<int, int> sounding;
        for (const JackMidiListener::Event& event : notesHeard(synth))
            sounding[event.bytes[1]] += isNoteOn(event) ? 1 : -1;
        EXPECT_GE(noteOns(), c.noteOns);
        EXPECT_EQ(sounding.count(60), 1u) << "the first note was sent";
        for (const auto& [pitch, left] : sounding)
            EXPECT_EQ(left, 0) << "pitch " << pitch << " hangs";
    }
}

// The MIDI stream reaches the frames of the same server clock that the audio device stamps
// its periods with, and the transport keeps to that clock's rate from its start and to the
// audio's phase from its first reading. On a busy machine the clock's first measures of the
// rate stray by some 20 ppm, and a transport at the nominal rate meanwhile moved the notes
// against the frames by two frames in as many seconds. A dummy server sleeps its periods in
// whole microseconds: one of 240 frames (5 ms) runs at the nominal rate, one of 256 runs
// 62.5 ppm fast, which the transport has to learn from the clock before its first note ends.
// The tempo map's frame 0 on the MIDI port is where the server took the program's audio of
// project time 0 (a click there, seen by a tap), moved by the audio port's playback latency
// less the MIDI port's, as the server reports them: no frame of it comes from the notes.
TEST_F(CliPlayTest, MidiReachesAJackClientAtTheFramesOfItsTempoMap)
{
    // A break of the server's timing or a dropout before the mark moves the mark or the line
    // the notes are timed by: a run out of place with one is made again; out of place without
    // one is a fault.
    constexpr int kAttempts = 4;
    sox({"-n", "-r", "48000", "-b", "24", "-c", "1", folder / "mark.wav", "synth", "0.005", "square", "10", "vol",
         "0.5"});
    for (const uint32_t period : {240u, 256u}) {
        bool clean = false;
        for (int attempt = 0; attempt < kAttempts && !clean; ++attempt) {
            SCOPED_TRACE(::testing::Message() << period << "-frame periods, attempt " << attempt + 1);
            JackTestServer server(period);
            LUMETRA_NEED_JACK(server);
            useServer(server);
            JackTestClient tap(server, "tap", 1, 0, size_t(kRate) * 30);
            JackMidiListener synth(server, "synth");
            JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}});
            ASSERT_TRUE(tap.ok());
            ASSERT_TRUE(synth.ok());
            ASSERT_TRUE(bay.ok());
            const std::string file =
                tempoProject("Tempo" + std::to_string(period) + "-" + std::to_string(attempt));
            {
                const CliRun setUp = made({
                     {"add-track", file, "--kind", "Audio"},
                     {"import-audio", file, folder / "mark.wav", "--track", "3", "--at", "0"}});
                ASSERT_EQ(setUp.code, 0) << setUp.err;
            }

            // The tap records from before the program starts, so the mark at 0 is in it.
            tap.record();
            int64_t audioLatency = -1, midiLatency = -1;
            const CliRun run = cli({"--audio", "jack", "play", file, "--midi-out", synth.portName()},
                                   [&](pid_t, const std::string& out) {
                                       if (out.find("Playing") == std::string::npos)
                                           return false;
                                       readPlayLatencies(tap, synth, &audioLatency, &midiLatency);
                                       return true;
                                   });
            ASSERT_EQ(run.code, 0) << run.err;
            ASSERT_GT(audioLatency, 0) << "the program's output port";
            ASSERT_GE(midiLatency, 0) << "the program's MIDI port";
            ASSERT_LT(tap.recordedFrames(), size_t(kRate) * 30) << "the tap's buffer ran full";
            int64_t mark = -1;
            for (size_t n = 0; n < tap.recordedFrames() && mark < 0; ++n)
                if (std::abs(tap.recorded(0)[n]) > 0.1f)
                    mark = int64_t(tap.frameOf(n));
            ASSERT_GE(mark, 0) << "no mark at project time 0 reached the tap";
            const double origin = double(mark) + double(audioLatency - midiLatency);

            const std::vector<ExpectedMidi> expected = tempoEvents();
            const std::vector<JackMidiListener::Event> heard = notesHeard(synth);
            // Only what came before the first break of the server's timing after the play
            // began is held to its frame (one before it moves no frame of the stream).
            ASSERT_FALSE(heard.empty()) << run.out << run.err;
            const int64_t dropouts = reportedDropouts(run.out);
            const size_t breaks = synth.breaks().size() + size_t(tap.xruns()) + tap.leaps(period);
            const size_t held = JackMidiListener::heldBefore(heard, synth.breaks(), heard[0].frame - period);
            if (held == heard.size()) {
                ASSERT_EQ(heard.size(), expected.size()) << run.out << run.err;
            }
            ASSERT_LE(held, expected.size());
            std::vector<double> lateness;
            bool placed = true;
            for (size_t i = 0; i < held; ++i) {
                EXPECT_EQ(isNoteOn(heard[i]), expected[i].on) << i;
                EXPECT_EQ(heard[i].bytes[1], expected[i].key) << i;
                // Frames on the server's 32-bit clock, from the origin on.
                const double since = double(int32_t(uint32_t(heard[i].frame) - uint32_t(int64_t(origin))));
                lateness.push_back(since - expected[i].at * kRate);
                placed = placed && std::abs(lateness.back()) <= 1.0;
            }
            std::printf("%u-frame periods: audio latency %lld, MIDI latency %lld, the mark at frame %lld, first "
                        "event %+.0f frames; %zu of %zu events held, %lld dropouts, %zu breaks\n",
                        period, (long long)audioLatency, (long long)midiLatency, (long long)mark,
                        lateness.empty() ? 0.0 : lateness[0], held, heard.size(), (long long)dropouts, breaks);
            std::string row = "  frames off:";
            for (const double late : lateness)
                row += " " + std::to_string(int(std::lround(late)));
            std::printf("%s\n", row.c_str());
            clean = placed || (dropouts == 0 && breaks == 0);
            if (clean) {
                for (size_t i = 0; i < lateness.size(); ++i)
                    EXPECT_LE(std::abs(lateness[i]), 1.0) << "event " << i << " is " << lateness[i] << " frames off";
            }
        }
        EXPECT_TRUE(clean) << "the MIDI out of place after breaks of the server's timing in each of " << kAttempts
                           << " runs at " << period << " frames";
    }
}

// MIDI sounds with the audio of the same moment: a note and a click at 1 s and 2 s reach an
// outside client's MIDI and audio ports apart by what the server reports for the two paths:
// the MIDI later by the audio port's playback latency less the MIDI port's (each reaches its
// speaker that much later), read from the program's own ports as it plays.
// MIDI clock and timecode sound with the audio of the same moment, as notes do: the clock of
// 1 s and 2 s (at 120 BPM the 48th and 96th after the first) and the quarter frame 0 of the
// frames there reach their ports after the clicks at 1 s and 2 s by the audio port's playback
// latency less the MIDI port's, to the frame.
TEST_F(CliPlayTest, ClockAndTimecodeReachTheirPortsWithTheAudioOfTheirMoment)
{
    constexpr int kAttempts = 4;
    sox({"-n", "-r", "48000", "-b", "24", "-c", "1", folder / "tick.wav", "synth", "0.005", "square", "10", "vol",
         "0.5"});
    // Leading JACK's transport, and following it (another client rolls it from 0).
    for (const bool follow : {false, true}) {
    bool clean = false;
    for (int attempt = 0; attempt < kAttempts && !clean; ++attempt) {
        SCOPED_TRACE(::testing::Message() << (follow ? "following JACK" : "leading JACK") << ", attempt " << attempt + 1);
        JackTestServer server(kPeriod);
        LUMETRA_NEED_JACK(server);
        useServer(server);
        JackTestClient tap(server, "tap", 1, 0, size_t(kRate) * 8);
        JackMidiListener clock(server, "clock");
        JackMidiListener mtc(server, "mtc");
        JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}});
        ASSERT_TRUE(tap.ok());
        ASSERT_TRUE(clock.ok());
        ASSERT_TRUE(mtc.ok());
        ASSERT_TRUE(bay.ok());
        const std::string name = "Sync" + std::to_string(follow) + std::to_string(attempt);
        const std::string dir = folder / name;
        const std::string file = dir + "/" + name + ".lpr";
        {
            const CliRun run = made({{"new", dir, "--rate", "48000"},
                                     {"add-track", file, "--kind", "Audio"},
                                     {"import-audio", file, folder / "tick.wav", "--track", "1", "--at", "1"},
                                     {"import-audio", file, folder / "tick.wav", "--track", "1", "--at", "2"}});
            ASSERT_EQ(run.code, 0) << run.err;
        }
        int64_t audioLatency = -1, clockLatency = -1, mtcLatency = -1;
        std::vector<std::string> arguments = {"--audio",       "jack",           "play",        file, "--to", "2.5",
                                              "--send-clock",  clock.portName(), "--send-mtc", mtc.portName()};
        if (follow)
            arguments.insert(arguments.end(), {"--sync", "jack"});
        const CliRun run = cli(arguments, [&](pid_t, const std::string& out) {
            if (out.find(follow ? "Waiting for JACK" : "Playing") == std::string::npos)
                return false;
            tap.record();
            if (follow) {
                jack_transport_locate(tap.client(), 0);
                jack_transport_start(tap.client());
            }
            readPlayLatencies(tap, clock, &audioLatency, &clockLatency);
            readPlayLatencies(tap, mtc, &audioLatency, &mtcLatency);
            return true;
        });
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        ASSERT_GT(audioLatency, 0);
        ASSERT_GE(clockLatency, 0);
        ASSERT_GE(mtcLatency, 0);
        std::vector<int64_t> clicks;
        const std::vector<float>& heard = tap.recorded(0);
        for (size_t n = 0; n < tap.recordedFrames() && clicks.size() < 2; ++n)
            if (std::abs(heard[n]) > 0.1f) {
                clicks.push_back(int64_t(tap.frameOf(n)));
                n += 480;
            }
        std::vector<int64_t> clocks;
        for (const JackMidiListener::Event& event : clock.events())
            if (event.bytes[0] == 0xF8)
                clocks.push_back(int64_t(event.frame));
        // Each quarter frame 0 with the timecode it and the seven after it give, in seconds.
        std::vector<std::pair<int64_t, double>> frames;
        {
            std::vector<JackMidiListener::Event> quarters;
            for (const JackMidiListener::Event& event : mtc.events())
                if (event.bytes[0] == 0xF1)
                    quarters.push_back(event);
            static constexpr double kRates[] = {24.0, 25.0, 29.97, 30.0};
            for (size_t i = 0; i + 8 <= quarters.size(); ++i) {
                bool whole = true;
                int nibble[8] = {};
                for (int k = 0; k < 8 && whole; ++k) {
                    whole = (quarters[i + size_t(k)].bytes[1] >> 4) == k;
                    nibble[k] = quarters[i + size_t(k)].bytes[1] & 0x0F;
                }
                if (!whole)
                    continue;
                const int f = nibble[0] | (nibble[1] << 4), sec = nibble[2] | (nibble[3] << 4);
                const int min = nibble[4] | (nibble[5] << 4), hour = nibble[6] | ((nibble[7] & 1) << 4);
                const double fps = kRates[(nibble[7] >> 1) & 3];
                frames.emplace_back(int64_t(quarters[i].frame), hour * 3600.0 + min * 60.0 + sec + f / fps);
            }
        }
        const int64_t dropouts = reportedDropouts(run.out);
        const size_t breaks =
            clock.breaks().size() + mtc.breaks().size() + size_t(tap.xruns()) + tap.leaps(kPeriod);
        if ((clicks.size() != 2 || clocks.size() < 100 || frames.empty()) && (dropouts > 0 || breaks > 0))
            continue;
        ASSERT_EQ(clicks.size(), 2u);
        ASSERT_GE(clocks.size(), 100u);
        ASSERT_FALSE(frames.empty());
        std::vector<int64_t> skews;
        std::string said;
        for (size_t i = 0; i < 2; ++i) {
            const int64_t clockSkew = int64_t(int32_t(uint32_t(clocks[48 * (i + 1)]) - uint32_t(clicks[i])));
            skews.push_back(clockSkew - (audioLatency - clockLatency));
            said += " clock at " + std::to_string(i + 1) + " s: " + std::to_string(clockSkew) + " frames after its audio";
        }
        // The quarter frames 0 nearest 1 s and 2 s, placed by their timecode from the click.
        for (size_t i = 0; i < 2; ++i) {
            const double at = double(i + 1);
            const auto nearest = std::min_element(frames.begin(), frames.end(), [&](const auto& a, const auto& b) {
                return std::abs(a.second - at) < std::abs(b.second - at);
            });
            const int64_t expected = clicks[i] + std::llround((nearest->second - at) * kRate);
            const int64_t mtcSkew = int64_t(int32_t(uint32_t(nearest->first) - uint32_t(expected)));
            skews.push_back(mtcSkew - (audioLatency - mtcLatency));
            said += "; quarter frame 0 of " + std::to_string(nearest->second) + " s: " + std::to_string(mtcSkew) +
                    " frames after its audio";
        }
        std::printf("audio latency %lld, clock port %lld, MTC port %lld;%s; %lld dropouts, %zu breaks\n",
                    (long long)audioLatency, (long long)clockLatency, (long long)mtcLatency, said.c_str(),
                    (long long)dropouts, breaks);
        bool placed = true;
        for (const int64_t skew : skews)
            placed = placed && std::llabs(skew) <= 1;
        clean = placed || (dropouts == 0 && breaks == 0);
        if (clean) {
            for (size_t i = 0; i < skews.size(); ++i) {
                EXPECT_LE(std::llabs(skews[i]), 1) << (i < 2 ? "clock " : "quarter frame ") << i % 2 + 1
                                                    << " off by " << skews[i] << " frames";
            }
        }
    }
    EXPECT_TRUE(clean) << "clock and timecode out of place after breaks of the server's timing in each of "
                       << kAttempts << " runs";
    }
}

TEST_F(CliPlayTest, MidiReachesItsPortAfterTheAudioByTheDifferenceOfTheirLatencies)
{
    // A break of the server's timing (an xrun, a late or skipped period) moves the frames
    // against the host clock the program times MIDI by: a run with a skew out of place and
    // such a break is made again. Out of place without one is a fault.
    constexpr int kAttempts = 4;
    sox({"-n", "-r", "48000", "-b", "24", "-c", "1", folder / "click.wav", "synth", "0.005", "square", "10", "vol",
         "0.5"});
    const std::string midi = folder / "Notes.mid";
    writeSmf(midi, {{0, 500000}}, {{960, 240, 60}, {1920, 240, 62}});
    // A synthesizer without a latency of its own, and one with more than the audio's.
    for (const jack_nframes_t synthLatency : {0u, 3 * kPeriod}) {
        bool clean = false;
        for (int attempt = 0; attempt < kAttempts && !clean; ++attempt) {
            SCOPED_TRACE(::testing::Message() << "a synthesizer of " << synthLatency << " frames' latency, attempt "
                                              << attempt + 1);
            JackTestServer server(kPeriod);
            LUMETRA_NEED_JACK(server);
            useServer(server);
            JackTestClient tap(server, "tap", 1, 0, size_t(kRate) * 8);
            JackMidiListener synth(server, "synth", synthLatency);
            JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}});
            ASSERT_TRUE(tap.ok());
            ASSERT_TRUE(synth.ok());
            ASSERT_TRUE(bay.ok());
            const std::string name = "Skew" + std::to_string(synthLatency) + "-" + std::to_string(attempt);
            const std::string dir = folder / name;
            const std::string file = dir + "/" + name + ".lpr";
            {
                const CliRun run = made({
                     {"new", dir, "--rate", "48000"},
                     {"add-track", file, "--kind", "Audio"},
                     {"add-track", file, "--kind", "MIDI"},
                     {"import-midi", file, midi},
                     {"import-audio", file, folder / "click.wav", "--track", "1", "--at", "1"},
                     {"import-audio", file, folder / "click.wav", "--track", "1", "--at", "2"}});
                ASSERT_EQ(run.code, 0) << run.err;
            }

            int64_t audioLatency = -1, midiLatency = -1;
            const CliRun run =
                cli({"--audio", "jack", "play", file, "--to", "2.5", "--midi-out", synth.portName()},
                    [&](pid_t, const std::string& out) {
                        if (out.find("Playing") == std::string::npos)
                            return false;
                        tap.record();
                        readPlayLatencies(tap, synth, &audioLatency, &midiLatency);
                        return true;
                    });
            ASSERT_EQ(run.code, 0) << run.out << run.err;
            ASSERT_GT(audioLatency, 0) << "the program's output port";
            ASSERT_GE(midiLatency, 0) << "the program's MIDI port";
            // Each click's first frame on the server's clock, and each note-on's.
            std::vector<int64_t> clicks;
            const std::vector<float>& heard = tap.recorded(0);
            for (size_t n = 0; n < tap.recordedFrames() && clicks.size() < 2; ++n)
                if (std::abs(heard[n]) > 0.1f) {
                    clicks.push_back(int64_t(tap.frameOf(n)));
                    n += 480;
                }
            std::vector<int64_t> notes;
            for (const JackMidiListener::Event& event : notesHeard(synth))
                if (isNoteOn(event))
                    notes.push_back(int64_t(event.frame));
            const int64_t expected = audioLatency - midiLatency;
            const int64_t dropouts = reportedDropouts(run.out);
            const size_t breaks = synth.breaks().size() + size_t(tap.xruns()) + tap.leaps(kPeriod);
            // A client that misses a period loses what the server held for it in that period:
            // only then may a click or a note be missing, and the run is made again.
            if ((clicks.size() != 2 || notes.size() != 2) && (dropouts > 0 || breaks > 0)) {
                std::printf("%zu clicks and %zu notes heard, %lld dropouts, %zu breaks: made again\n", clicks.size(),
                            notes.size(), (long long)dropouts, breaks);
                continue;
            }
            ASSERT_EQ(clicks.size(), 2u);
            ASSERT_EQ(notes.size(), 2u);
            std::vector<int64_t> skews;
            bool placed = true;
            for (size_t i = 0; i < 2; ++i) {
                const int64_t skew = int64_t(int32_t(uint32_t(notes[i]) - uint32_t(clicks[i])));
                std::printf("note %zu: MIDI %lld frames after its audio (expected %lld: %+lld), %lld dropouts, "
                            "%zu breaks\n",
                            i, (long long)skew, (long long)expected, (long long)(skew - expected),
                            (long long)dropouts, breaks);
                skews.push_back(skew);
                placed = placed && std::llabs(skew - expected) <= 1;
            }
            clean = placed || (dropouts == 0 && breaks == 0);
            if (clean) {
                for (size_t i = 0; i < 2; ++i)
                    EXPECT_NEAR(double(skews[i]), double(expected), 1.0) << "note " << i;
            }
        }
        EXPECT_TRUE(clean) << "the MIDI out of place after breaks of the server's timing in each of " << kAttempts
                           << " runs";
    }
}

CliRun CliPlayTest::playRangeAsItsMixdown(const JackTestServer& server, const std::string& file)
{
    JackTestClient card(server, "card", 2, 0, size_t(kRate) * 8, true);
    EXPECT_TRUE(card.ok());
    if (!card.ok())
        return {};
    card.record();
    const CliRun run = cli({"--json", "--audio", "jack", "play", file, "--from", "0.25", "--to", "2.5"});
    EXPECT_EQ(run.code, 0) << run.err;
    if (run.code != 0)
        return run;
    const std::vector<float> mix = mixdown(file, 0.25, 2.5);
    const size_t mixFrames = mix.size() / 2;
    EXPECT_EQ(mixFrames, size_t(2.25 * kRate));
    const CaptureMatch match = matchCapture(card, mix, mixFrames);
    EXPECT_LE(match.from, size_t(0.25 * kRate) + 1);
    expectMatch(match, reportedDropouts(run.out) + int64_t(card.xruns()), mixFrames - match.from);
    return run;
}

TEST_F(CliPlayTest, ARangePlayedOnJackIsTheMixdownOfThatRange)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const CliRun run = playRangeAsItsMixdown(server, project());
    ASSERT_EQ(run.code, 0);

    const auto lines = run.out;
    EXPECT_NE(lines.find("{\"play\":{\"state\":\"started\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"device\":\"JACK\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("{\"play\":{\"state\":\"stopped\""), std::string::npos) << lines;
}

// The noise's track through a look-ahead limiter that delays it by the latency it reports
// (240 frames at 48 kHz): played on JACK, that track plays its latency ahead as the mixdown
// has it, so what the card hears is the mixdown of the range, both tracks on their frames.
TEST_F(CliPlayTest, ATrackWithALatentInsertPlaysOnJackAsItsMixdown)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    const test::Lv2Environment lv2(folder);
    SKIP_UNLESS_INSTALLED(lv2.install("fast_lookahead_limiter-swh.lv2"));
    useServer(server);
    const std::string file = project();
    const CliRun set = cli({"set-effect", file, "insert:2:1", "Fast Lookahead limiter"});
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(playRangeAsItsMixdown(server, file).code, 0);
}

// What a master insert delays every output by is the outputs' own latency to the server: with
// the look-ahead limiter on the master (240 frames at 48 kHz) a client reads the program's
// outputs' capture latency 240 frames above the same play without it, and their playback
// latency, by which the program places takes and MIDI, stays the card's.
TEST_F(CliPlayTest, AMasterInsertsLatencyIsReportedOnTheOutputsToJack)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    const test::Lv2Environment lv2(folder);
    SKIP_UNLESS_INSTALLED(lv2.install("fast_lookahead_limiter-swh.lv2"));
    useServer(server);
    struct Reported {
        int64_t inputs = -1;  // the inputs' capture latency, the outputs' without a delay
        int64_t capture = -1;
        int64_t playback = -1;
        int64_t cardPlayback = -1;
    };
    // The server tells its clients a changed latency in their own time: the outputs' capture
    // latency is read once it is the one expected, or after a bound.
    auto play = [&](const std::string& file, int64_t own) {
        Reported reported;
        JackTestClient tap(server, "tap", 1, 0, size_t(kRate));
        EXPECT_TRUE(tap.ok());
        const CliRun run = cli({"--audio", "jack", "play", file, "--to", "1"}, [&](pid_t, const std::string& out) {
            if (out.find("Playing") == std::string::npos)
                return false;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            do {
                reported.inputs = std::max(reportedLatency(tap.client(), "Lumetra:in_1", JackCaptureLatency),
                                           reportedLatency(tap.client(), "Lumetra:in_2", JackCaptureLatency));
                reported.capture = reportedLatency(tap.client(), "Lumetra:out_1", JackCaptureLatency);
                if (reported.capture == reported.inputs + own)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
            } while (std::chrono::steady_clock::now() < until);
            reported.playback = reportedLatency(tap.client(), "Lumetra:out_1", JackPlaybackLatency);
            reported.cardPlayback = reportedLatency(tap.client(), "system:playback_1", JackPlaybackLatency);
            return true;
        });
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        return reported;
    };
    const std::string file = project();
    const Reported plain = play(file, 0);
    const CliRun set = cli({"set-effect", file, "master:1", "Fast Lookahead limiter"});
    ASSERT_EQ(set.code, 0) << set.err;
    const Reported limited = play(file, 240);
    ASSERT_GE(plain.inputs, 0);
    EXPECT_EQ(plain.capture, plain.inputs) << "no delay of the program's own";
    EXPECT_EQ(limited.capture, limited.inputs + 240);
    EXPECT_GT(plain.playback, 0);
    EXPECT_EQ(plain.playback, plain.cardPlayback);
    EXPECT_EQ(limited.playback, plain.playback);
}

// Following JACK's transport: a client of the test's own starts it at 0.75 s, relocates it
// while rolling to 1.3 s and stops it. JACK waits in "Starting" for the program after each
// (the device is a slow-sync client), and from the first frame it rolls with to the end of
// the stretch every frame the program writes is the float mixdown's frame at the frame JACK
// reports for that period; JACK's stop ends the run. A period the server
// skipped (an xrun, which the run reports as a dropout) splits a stretch without a command,
// so such a run is tried again and a run without one is held to its frames.
TEST_F(CliPlayTest, FollowingJackPlaysTheFramesItsTransportReports)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    const std::vector<float> mix = floatMixdown(file, 0.0, 3.0);
    ASSERT_EQ(mix.size(), size_t(2 * 3 * kRate));
    // Both in the tone, the second in the noise too, so that a frame off shows.
    constexpr jack_nframes_t kStart = 36000, kRelocate = 62400;
    constexpr int kAttempts = 4;
    // Driving JACK as well, the program's own stop and cue for the locate stay its own.
    for (const bool drive : {false, true}) {
        SCOPED_TRACE(drive ? "--jack-transport on" : "JACK not driven");
        bool quiet = false;
        for (int attempt = 0; attempt < kAttempts && !quiet; ++attempt) {
            SCOPED_TRACE(::testing::Message() << "attempt " << attempt + 1);
            JackTransportTap tap(server, size_t(kRate) * 20, size_t(kRate) * 20 / kPeriod);
            JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
            ASSERT_TRUE(tap.ok());
            ASSERT_TRUE(bay.ok());
            std::vector<std::string> arguments = {"--json", "--audio", "jack", "play", file, "--sync", "jack"};
            if (drive)
                arguments.insert(arguments.end(), {"--jack-transport", "on"});
            const CliRun run = cli(arguments,
                                   [&](pid_t, const std::string& out) {
                                       if (out.find("\"state\":\"waiting\"") == std::string::npos)
                                           return false;
                                       tap.record();
                                       jack_transport_locate(tap.client(), kStart);
                                       jack_transport_start(tap.client());
                                       EXPECT_TRUE(tap.waitRolling(kRate / 2));
                                       jack_transport_locate(tap.client(), kRelocate);
                                       EXPECT_TRUE(tap.waitRolling(kRate / 2));
                                       jack_transport_stop(tap.client());
                                       return true;
                                   });
            ASSERT_EQ(run.code, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("{\"play\":{\"state\":\"started\""), std::string::npos) << run.out;
            // Said from the frame JACK rolled from, not from where the position was once seen.
            EXPECT_NE(run.out.find("\"from\":0.750,"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("{\"play\":{\"state\":\"stopped\""), std::string::npos) << run.out;
            const auto stretches = rollingStretches(tap);
            const int64_t dropouts = reportedDropouts(run.out);
            const jack_nframes_t starts[] = {kStart, kRelocate};
            for (size_t i = 0; i < stretches.size(); ++i) {
                const auto [first, end] = stretches[i];
                const size_t from = lockedFrom(tap, mix, stretches[i]);
                std::printf("stretch %zu from JACK frame %lld: locked after %zu frames for %zu frames; lag at its end "
                            "%lld\n",
                            i, (long long)tap.transportFrame(first), from - first, end - from,
                            (long long)lagAt(tap, mix, end - 128));
            }
            if (dropouts > 0) {
                std::printf("%lld dropouts reported: the run is tried again\n", (long long)dropouts);
                continue;
            }
            quiet = true;
            ASSERT_EQ(stretches.size(), 2u);
            // The end line says where JACK's stop left the transport (not where it first rolled).
            const size_t stopped = run.out.find("{\"play\":{\"state\":\"stopped\"");
            ASSERT_NE(stopped, std::string::npos) << run.out;
            test::JsonValue ended;
            ASSERT_TRUE(test::JsonReader(run.out.substr(stopped, run.out.find('\n', stopped) - stopped)).read(ended))
                << run.out;
            EXPECT_NEAR(ended["play"]["position"].value,
                        double(tap.transportFrame(stretches[1].second - 1) + 1) / kRate, 0.1)
                << run.out;
            for (size_t i = 0; i < stretches.size(); ++i) {
                const auto [first, end] = stretches[i];
                EXPECT_EQ(tap.transportFrame(first), int64_t(starts[i]));
                // JACK waited in "Starting" until the program was cued: every frame from the first
                // it rolled with is the mixdown's at JACK's frame.
                EXPECT_EQ(lockedFrom(tap, mix, stretches[i]), first) << "stretch " << i;
                EXPECT_GE(end - first, size_t(0.3 * kRate)) << "stretch " << i;
            }
        }
        EXPECT_TRUE(quiet) << "dropouts in each of " << kAttempts << " runs";
    }
}

// Following and driving JACK, the follower's own stop and cue for a locate while rolling go
// no further than the program, and the run's own stop (at --to) still reaches JACK: the
// transport stops there and no client reads JACK rolling after the run.
TEST_F(CliPlayTest, FollowingAndDrivingJackTheRunsOwnStopAfterALocateStopsJack)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    JackTransportTap tap(server, size_t(kRate) * 20, size_t(kRate) * 20 / kPeriod);
    ASSERT_TRUE(tap.ok());
    const CliRun run = cli({"--json", "--audio", "jack", "play", file, "--sync", "jack", "--jack-transport", "on",
                            "--to", "2.2"},
                           [&](pid_t, const std::string& out) {
                               if (out.find("\"state\":\"waiting\"") == std::string::npos)
                                   return false;
                               tap.record();
                               jack_transport_locate(tap.client(), 36000);
                               jack_transport_start(tap.client());
                               EXPECT_TRUE(tap.waitRolling(kRate / 4));
                               jack_transport_locate(tap.client(), 62400);
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("{\"play\":{\"state\":\"stopped\""), std::string::npos) << run.out;
    jack_position_t position{};
    const jack_transport_state_t state = jack_transport_query(tap.client(), &position);
    EXPECT_EQ(state, JackTransportStopped) << "JACK still rolls at frame " << position.frame;
    // Stopped past the locate's frame, near the run's end (2.2 s), not at the follower's stop.
    EXPECT_GE(position.frame, 62400u);
    EXPECT_LE(position.frame, uint32_t(2.2 * kRate) + 4 * kPeriod);
}

// The lock over 30 s: following JACK through 30 s of noise, the program's output every half
// second holds the mixdown's frames at the frames JACK reports (0 frames between them).
TEST_F(CliPlayTest, FollowingJackStaysOnItsFramesForThirtySeconds)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = noiseProject("Long", 32);
    ASSERT_FALSE(file.empty());
    JackTransportTap tap(server, size_t(kRate) * 40, size_t(kRate) * 40 / kPeriod);
    JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
    ASSERT_TRUE(tap.ok());
    ASSERT_TRUE(bay.ok());
    const CliRun run = cli({"--json", "--audio", "jack", "play", file, "--sync", "jack", "--jack-transport", "off"},
                           [&](pid_t, const std::string& out) {
                               if (out.find("\"state\":\"waiting\"") == std::string::npos)
                                   return false;
                               tap.record();
                               jack_transport_locate(tap.client(), 0);
                               jack_transport_start(tap.client());
                               EXPECT_TRUE(tap.waitRolling(30 * kRate, 60.0));
                               jack_transport_stop(tap.client());
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::vector<float> mix = floatMixdown(file, 0.0, 32.0);
    const auto stretches = rollingStretches(tap);
    ASSERT_FALSE(stretches.empty());
    int64_t worst = 0;
    size_t measured = 0, unmatched = 0;
    for (const auto& [first, end] : stretches)
        for (size_t n = first + size_t(0.5 * kRate); n + 256 < end; n += size_t(kRate) / 2) {
            const int64_t lag = lagAt(tap, mix, n);
            if (lag == INT64_MIN) {
                ++unmatched;
                continue;
            }
            worst = std::max(worst, std::abs(lag));
            ++measured;
        }
    const int64_t dropouts = reportedDropouts(run.out);
    size_t skipped = 0;
    for (size_t p = 1; p < tap.recordedPeriods(); ++p)
        skipped += tap.period(p).graphFrame != tap.period(p - 1).graphFrame + kPeriod;
    std::printf("lock over %zu stretches: %zu points measured, %zu unmatched, at most %lld frames off; %lld dropouts; "
                "the tap heard %llu xruns and saw %zu periods skipped, the server failed %zu cycles\n",
                stretches.size(), measured, unmatched, (long long)worst, (long long)dropouts,
                (unsigned long long)tap.xruns(), skipped, server.failedCycles());
    if (worst != 0) {
        // Where the play left JACK's frame, period by period, so that a failure says when.
        int64_t was = 0;
        size_t said = 0;
        for (const auto& [first, end] : stretches)
            for (size_t n = first; n + kPeriod <= end && said < 16; n += kPeriod)
                if (const int64_t lag = lagAt(tap, mix, n); lag != INT64_MIN && lag != was) {
                    std::printf("  from JACK's frame %lld (%.3f s into the roll, graph frame %llu): %lld frames off\n",
                                (long long)tap.transportFrame(n), double(n - stretches.front().first) / kRate,
                                (unsigned long long)tap.period(n / kPeriod).graphFrame, (long long)lag);
                    was = lag;
                    ++said;
                }
    }
    if (dropouts > 0)
        return;
    EXPECT_EQ(stretches.size(), 1u);
    EXPECT_GE(measured, 58u);
    EXPECT_EQ(unmatched, 0u);
    EXPECT_EQ(worst, 0);
}

// A follower stopped past two periods (SIGSTOP, as the machine's load may hold it up) misses
// periods JACK rolls on through: it says so (dropouts) and plays JACK's frames again soon
// after, each time. Before, a second slip of the same size as one already relocked for was
// taken for a fault of the count and left the play that far off JACK for the rest of the roll.
TEST_F(CliPlayTest, AFollowerStalledAgainAndAgainGetsBackOnJacksFramesEachTime)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = noiseProject("Stalls", 10);
    ASSERT_FALSE(file.empty());
    JackTransportTap tap(server, size_t(kRate) * 16, size_t(kRate) * 16 / kPeriod);
    JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
    ASSERT_TRUE(tap.ok());
    ASSERT_TRUE(bay.ok());
    constexpr int kStalls = 4;
    constexpr size_t kApart = size_t(1.2 * kRate); // JACK's frames from one stall to the next
    std::vector<int64_t> stalls; // JACK's frame at each
    const CliRun run = cli({"--json", "--audio", "jack", "play", file, "--sync", "jack", "--jack-transport", "off"},
                           [&](pid_t child, const std::string& out) {
                               if (out.find("\"state\":\"waiting\"") == std::string::npos)
                                   return false;
                               tap.record();
                               jack_transport_locate(tap.client(), 0);
                               jack_transport_start(tap.client());
                               EXPECT_TRUE(tap.waitRolling(kRate, 60.0));
                               for (int i = 0; i < kStalls; ++i) {
                                   jack_position_t position{};
                                   jack_transport_query(tap.client(), &position);
                                   stalls.push_back(position.frame);
                                   ::kill(child, SIGSTOP);
                                   // Past two periods: the program misses at least one.
                                   std::this_thread::sleep_for(std::chrono::microseconds(12000));
                                   ::kill(child, SIGCONT);
                                   EXPECT_TRUE(tap.waitRolling(kApart, 60.0));
                               }
                               jack_transport_stop(tap.client());
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::vector<float> mix = floatMixdown(file, 0.0, 10.0);
    // The lag of every whole period JACK rolled, by JACK's frame.
    std::vector<std::pair<int64_t, int64_t>> lags;
    for (const auto& [first, end] : rollingStretches(tap))
        for (size_t n = first; n + kPeriod <= end; n += kPeriod)
            if (const int64_t lag = lagAt(tap, mix, n); lag != INT64_MIN)
                lags.emplace_back(tap.transportFrame(n), lag);
    ASSERT_FALSE(lags.empty());
    const int64_t dropouts = reportedDropouts(run.out);
    std::printf("%zu stalls; %llu xruns the tap heard, %lld dropouts the program reported\n", stalls.size(),
                (unsigned long long)tap.xruns(), (long long)dropouts);
    ASSERT_EQ(stalls.size(), size_t(kStalls));
    EXPECT_GT(tap.xruns(), 0u) << "the stalls forced no xruns";
    EXPECT_GT(dropouts, 0) << "the program missed periods and said nothing";
    for (size_t i = 0; i < stalls.size(); ++i) {
        // Half a second on from the stall, before the next (or the roll's end), a period plays
        // JACK's frame again.
        const int64_t from = stalls[i], to = stalls[i] + int64_t(kApart);
        int64_t worst = 0;
        bool back = false;
        for (const auto& [frame, lag] : lags)
            if (frame > from && frame < to) {
                worst = std::max(worst, std::abs(lag));
                back = back || (lag == 0 && frame > from + kRate / 2);
            }
        EXPECT_TRUE(back) << "stall " << i << " at JACK's frame " << from << ": off by up to " << worst
                          << " frames until the next";
    }
    EXPECT_EQ(lags.back().second, 0) << "off JACK's frame at the end, at " << lags.back().first;
}

// The program as JACK's master plays on JACK's frames: it rolls JACK from its start, and every
// frame it writes from there to the range's end is the float mixdown's frame at the frame JACK
// reports for that period (the tone from 0.5 s and the noise from 1.2 s included): the start
// goes onto JACK's line and JACK is held in "Starting" until the period that plays it.
TEST_F(CliPlayTest, AsMasterThePlayWritesTheFramesJackReports)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    JackTransportTap tap(server, size_t(kRate) * 12, size_t(kRate) * 12 / kPeriod);
    JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
    ASSERT_TRUE(tap.ok());
    ASSERT_TRUE(bay.ok());
    tap.record();
    const CliRun run = cli({"--json", "--audio", "jack", "play", file, "--from", "0.25", "--to", "2.5"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::vector<float> mix = floatMixdown(file, 0.0, 3.0);
    const auto stretches = rollingStretches(tap);
    ASSERT_FALSE(stretches.empty());
    const auto [first, end] = stretches.front();
    const size_t from = lockedFrom(tap, mix, stretches.front());
    const int64_t dropouts = reportedDropouts(run.out);
    std::printf("JACK rolled from frame %lld for %zu frames; locked after %zu frames; lag in the noise %lld; %lld "
                "dropouts\n",
                (long long)tap.transportFrame(first), end - first, from - first,
                (long long)lagAt(tap, mix, first + size_t(1.25 * kRate)), (long long)dropouts);
    if (dropouts > 0)
        return;
    EXPECT_EQ(stretches.size(), 1u);
    EXPECT_EQ(tap.transportFrame(first), int64_t(0.25 * kRate));
    // Locked before the tone begins, and JACK rolled past the noise's end.
    EXPECT_LE(from - first, size_t(0.25 * kRate));
    EXPECT_GE(tap.transportFrame(end - 1), int64_t(2.2 * kRate));
    EXPECT_EQ(lagAt(tap, mix, first + size_t(1.25 * kRate)), 0);
}

// How far off JACK's frame a master's play was, period by period, where JACK rolled.
struct OffJacksFrame {
    size_t periods = 0;  // whole periods judged
    size_t off = 0;      // of them off JACK's frame
    int64_t worst = 0;   // the largest lag, in frames
    size_t runs = 0;     // runs of periods in a row off it
    size_t longest = 0;  // the longest run
    int64_t last = 0;    // the last period's lag
    size_t skipped = 0;  // periods the graph skipped (its frame time leapt past one)
};

OffJacksFrame offJacksFrame(const JackTransportTap& tap, const std::vector<float>& mix, uint32_t period)
{
    OffJacksFrame result;
    std::vector<std::pair<size_t, int64_t>> lags;
    for (const auto& [first, end] : rollingStretches(tap))
        for (size_t n = first; n + period <= end; n += period)
            if (const int64_t lag = lagAt(tap, mix, n); lag != INT64_MIN)
                lags.emplace_back(n, lag);
    result.periods = lags.size();
    size_t inRow = 0;
    size_t previous = SIZE_MAX;
    for (const auto& [n, lag] : lags) {
        result.off += lag != 0;
        result.worst = std::abs(lag) > std::abs(result.worst) ? lag : result.worst;
        const bool next = previous != SIZE_MAX && n == previous + period;
        previous = n;
        if (lag == 0) {
            inRow = 0;
            continue;
        }
        inRow = next && inRow > 0 ? inRow + 1 : 1;
        result.runs += inRow == 1;
        result.longest = std::max(result.longest, inRow);
    }
    result.last = lags.empty() ? 0 : lags.back().second;
    for (size_t p = 1; p < tap.recordedPeriods(); ++p)
        result.skipped += tap.period(p).graphFrame - tap.period(p - 1).graphFrame > period;
    return result;
}

// As JACK's master the program's frames stay JACK's across xruns: the program itself is
// stopped for six periods of 64 frames, four times (its client sleeps past its periods, as
// one the machine's load holds up does), and plays JACK's frames again in the period after
// each at the latest, also where a late period first showed it a period too far (that stayed
// off up to 11 periods while the idle pass was to mend it; before any mend it played on
// further and further behind: 2,226 of 2,625 periods off, 1,344 frames at the end).
TEST_F(CliPlayTest, AsMasterThePlayStaysOnJacksFramesAcrossXruns)
{
    constexpr uint32_t kShort = 64;
    JackTestServer server(kShort);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = noiseProject("Xruns", 4);
    ASSERT_FALSE(file.empty());
    const std::vector<float> mix = floatMixdown(file, 0.0, 4.0);
    constexpr int kXruns = 4;
    JackTransportTap tap(server, size_t(kRate) * 8, size_t(kRate) * 8 / kShort);
    JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
    ASSERT_TRUE(tap.ok());
    ASSERT_TRUE(bay.ok());
    tap.record();
    const CliRun run = cli({"--audio", "jack", "play", file, "--from", "0", "--to", "3.5"},
                           [&](pid_t child, const std::string& out) {
                               if (out.find("Playing") == std::string::npos)
                                   return false;
                               EXPECT_TRUE(tap.waitRolling(kRate / 2));
                               for (int i = 0; i < kXruns; ++i) {
                                   ::kill(child, SIGSTOP);
                                   // The forced xrun: the program's periods pass without it.
                                   std::this_thread::sleep_for(std::chrono::microseconds(6 * 1000000 * kShort / kRate));
                                   ::kill(child, SIGCONT);
                                   EXPECT_TRUE(tap.waitRolling(kRate / 2));
                               }
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_FALSE(rollingStretches(tap).empty());
    // The lag of each whole period JACK rolled, and how many periods after each forced xrun
    // the program was on JACK's frame again: each xrun may put the one period after it off,
    // no more.
    const OffJacksFrame lags = offJacksFrame(tap, mix, kShort);
    ASSERT_GT(lags.periods, size_t(2 * kRate / kShort));
    std::printf("%zu xruns the tap heard, %zu periods skipped, %zu of %zu periods off JACK's frame (worst %lld "
                "frames) in %zu runs, the longest %zu periods\n",
                (size_t)tap.xruns(), lags.skipped, lags.off, lags.periods, (long long)lags.worst, lags.runs,
                lags.longest);
    EXPECT_GE(tap.xruns(), uint64_t(kXruns)) << "the sleeps forced no xruns";
    // A left-out period is skipped at the next block; a period the program ran late in may
    // look like one, and the block after it puts the song back on JACK's frame.
    EXPECT_LE(lags.longest, 1u) << "off JACK's frame for " << lags.longest << " periods in a row after an xrun";
    EXPECT_EQ(lags.last, 0) << "off JACK's frame at the end";
}

// The same with the server's whole cycle held up instead: a client sleeps in its process
// callback past one and a half, three and a half and six and a half periods, so that every
// client misses periods. The master plays JACK's frames again after each.
TEST_F(CliPlayTest, AsMasterThePlayStaysOnJacksFramesAcrossAnotherClientsXruns)
{
    constexpr uint32_t kShort = 64;
    JackTestServer server(kShort);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = noiseProject("Sleeper", 4);
    ASSERT_FALSE(file.empty());
    const std::vector<float> mix = floatMixdown(file, 0.0, 4.0);
    JackTransportTap tap(server, size_t(kRate) * 8, size_t(kRate) * 8 / kShort);
    JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
    ASSERT_TRUE(tap.ok());
    ASSERT_TRUE(bay.ok());
    const auto periods = [&](double count) {
        return std::chrono::microseconds(int64_t(count * 1e6 * kShort / kRate));
    };
    const std::vector<JackSleeper::Sleep> sleeps = {
        {kRate / 2, periods(1.5)}, {kRate, periods(3.5)}, {kRate * 3 / 2, periods(6.5)}, {2 * kRate, periods(6.5)}};
    JackSleeper sleeper(server, sleeps);
    ASSERT_TRUE(sleeper.ok());
    tap.record();
    const CliRun run = cli({"--audio", "jack", "play", file, "--from", "0", "--to", "3.5"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(sleeper.slept(), sleeps.size());
    ASSERT_FALSE(rollingStretches(tap).empty());
    const OffJacksFrame lags = offJacksFrame(tap, mix, kShort);
    ASSERT_GT(lags.periods, size_t(2 * kRate / kShort));
    std::printf("%zu xruns the tap heard, %zu periods skipped, %zu of %zu periods off JACK's frame (worst %lld "
                "frames) in %zu runs, the longest %zu periods\n",
                (size_t)tap.xruns(), lags.skipped, lags.off, lags.periods, (long long)lags.worst, lags.runs,
                lags.longest);
    EXPECT_GE(tap.xruns(), uint64_t(sleeps.size())) << "the sleeps forced no xruns";
    EXPECT_LE(lags.longest, 1u) << "off JACK's frame for " << lags.longest << " periods in a row after an xrun";
    EXPECT_EQ(lags.last, 0) << "off JACK's frame at the end";
}

// The range's end is the last frame played: noise that goes on past --to reaches the ports up
// to JACK's frame before it and not one frame from it on, nor after JACK stopped.
TEST_F(CliPlayTest, APlayToItsEndLetsNoFramePastItReachThePorts)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = noiseProject("End", 3);
    ASSERT_FALSE(file.empty());
    constexpr int64_t kEnd = kRate; // --to 1
    constexpr int kAttempts = 3;
    bool quiet = false;
    for (int attempt = 0; attempt < kAttempts && !quiet; ++attempt) {
        SCOPED_TRACE(::testing::Message() << "attempt " << attempt + 1);
        JackTransportTap tap(server, size_t(kRate) * 6, size_t(kRate) * 6 / kPeriod);
        JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
        ASSERT_TRUE(tap.ok());
        ASSERT_TRUE(bay.ok());
        tap.record();
        const CliRun run = cli({"--json", "--audio", "jack", "play", file, "--from", "0.5", "--to", "1"});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        const size_t recorded = tap.recordedFrames();
        auto sounds = [&](size_t n) { return tap.samples(0)[n] != 0.0f || tap.samples(1)[n] != 0.0f; };
        // The program's frame of each recorded one: JACK's while it rolls, counted on from
        // JACK's last after it stopped.
        int64_t lastRolled = -1, firstSounding = -1, lastSounding = -1, soundingPast = 0;
        size_t lastRollingFrame = 0;
        for (size_t n = 0; n < recorded; ++n)
            if (tap.transportFrame(n) >= 0) {
                lastRolled = tap.transportFrame(n);
                lastRollingFrame = n;
            }
        for (size_t n = 0; n < recorded; ++n) {
            const int64_t at = n > lastRollingFrame && lastRolled >= 0 ? lastRolled + int64_t(n - lastRollingFrame)
                                                                       : tap.transportFrame(n);
            if (at >= 0 && sounds(n)) {
                if (firstSounding < 0)
                    firstSounding = at;
                lastSounding = at;
                soundingPast += at >= kEnd;
            }
        }
        const int64_t dropouts = reportedDropouts(run.out) + int64_t(tap.xruns());
        std::printf("JACK rolled to frame %lld; frames %lld to %lld sounding, %lld of them from %lld on; %lld "
                    "dropouts\n",
                    (long long)lastRolled, (long long)firstSounding, (long long)lastSounding, (long long)soundingPast, (long long)kEnd,
                    (long long)dropouts);
        if (dropouts > 0)
            continue;
        quiet = true;
        EXPECT_EQ(soundingPast, 0) << "frames from the end on reached the ports";
        // The noise plays from the first frame of the range to its last.
        EXPECT_EQ(firstSounding, kEnd / 2);
        EXPECT_EQ(lastSounding, kEnd - 1);
    }
    EXPECT_TRUE(quiet) << "dropouts in each of " << kAttempts << " runs";
}

// The program as JACK's master: its play locates and starts JACK's transport and stops it at
// the end; as timebase master (--timebase) every rolling period a client of the test's reads
// carries the bar, beat and tick of the frame in the program's tempo and signature maps (120
// BPM in 4/4, then 90 BPM in 3/4 from the second bar). With --jack-transport off JACK never
// rolls.
TEST_F(CliPlayTest, AsMasterThePlayDrivesJackAndAnswersItsBarsFromTheMaps)
{
    const std::string midi = folder / "Bars.mid";
    writeSmf(midi, {{0, 500000}, {1920, 666667}}, {{0, 480, 60}, {2400, 480, 62}}, {{0, 4, 4}, {1920, 3, 4}});
    const std::string dir = folder / "Bars";
    const std::string file = dir + "/Bars.lpr";
    {
        const CliRun run = made({
             {"new", dir, "--rate", "48000"}, {"add-track", file, "--kind", "MIDI"}, {"import-midi", file, midi}});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    // The tick (480 a quarter) of a frame: 120 BPM for the first 2 s, then 90 BPM.
    auto ticksOf = [](uint64_t frame) {
        const double seconds = double(frame) / kRate;
        return seconds < 2.0 ? seconds * 960.0 : 1920.0 + (seconds - 2.0) * 480.0 / 0.666667;
    };
    // Whether a period's bars, beat and tick are those of the frame (its tick the map's, less
    // the fraction).
    auto barsOf = [&](const jack_position_t& at, uint64_t frame) {
        return std::abs(at.bar_start_tick + 480.0 * (at.beat - 1) + at.tick - (ticksOf(frame) - 0.5)) <= 0.5;
    };
    for (const bool drive : {true, false}) {
        SCOPED_TRACE(drive ? "driving JACK" : "--jack-transport off");
        JackTestServer server(kPeriod);
        LUMETRA_NEED_JACK(server);
        useServer(server);
        JackTransportTap tap(server, size_t(kRate) * 12, size_t(kRate) * 12 / kPeriod);
        ASSERT_TRUE(tap.ok());
        tap.record();
        std::vector<std::string> arguments = {"--audio", "jack", "play", file, "--from", "1", "--to", "3.5", "--timebase"};
        if (!drive)
            arguments.insert(arguments.end(), {"--jack-transport", "off"});
        const CliRun run = cli(arguments);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        size_t rolling = 0, checked = 0, bars3 = 0, missed = 0, answeredLate = 0;
        bool first = true;
        const jack_position_t* before = nullptr;
        for (size_t p = 0; p < tap.recordedPeriods(); ++p) {
            const JackTransportTap::Period& period = tap.period(p);
            if (!period.rolling) {
                before = nullptr;
                continue;
            }
            ++rolling;
            const jack_position_t& at = period.position;
            // A period the program's client missed keeps the bars the master wrote for the
            // period before while the server moves the frame on (at these tempos each period
            // answered moves the tick); one it answered late, after the server had moved the
            // frame on, carries the bars of the frame a period before. The server reports
            // either as an xrun.
            const bool kept = before && at.frame != before->frame && at.bar == before->bar &&
                              at.beat == before->beat && at.tick == before->tick;
            const bool late = at.frame >= kPeriod && (at.valid & JackPositionBBT) &&
                              !barsOf(at, at.frame) && barsOf(at, at.frame - kPeriod);
            before = &at;
            if (first) {
                EXPECT_EQ(at.frame, uint32_t(kRate)) << "JACK starts where the play does";
                first = false;
            }
            if (kept || late) {
                ++(kept ? missed : answeredLate);
                continue;
            }
            ASSERT_TRUE(at.valid & JackPositionBBT) << "period " << p << " at frame " << at.frame;
            const bool four = ticksOf(at.frame) < 1920.0;
            EXPECT_EQ(at.beats_per_bar, four ? 4.0f : 3.0f) << at.frame;
            EXPECT_EQ(at.beat_type, 4.0f) << at.frame;
            EXPECT_EQ(at.ticks_per_beat, 480.0) << at.frame;
            EXPECT_NEAR(at.beats_per_minute, four ? 120.0 : 90.0, 1e-3) << at.frame;
            const double barStart = four ? 1920.0 * (at.bar - 1) : 1920.0 + 1440.0 * (at.bar - 2);
            EXPECT_EQ(at.bar_start_tick, barStart) << at.frame;
            EXPECT_LT(at.tick, 480);
            // The bars are the frame's own: its tick is the map's, less the fraction.
            const double ticks = barStart + 480.0 * (at.beat - 1) + at.tick;
            EXPECT_NEAR(ticks, ticksOf(at.frame) - 0.5, 0.5) << "bar " << at.bar << " beat " << at.beat << " tick "
                                                             << at.tick << " at frame " << at.frame;
            bars3 += !four;
            ++checked;
        }
        if (!drive) {
            EXPECT_EQ(rolling, 0u) << "JACK rolled though the play was told not to drive it";
            continue;
        }
        // 2.5 s of rolling periods, less what the server skipped; every one answered with its
        // own frame's bars but those the program's client missed or answered late, which only
        // an xrun leaves.
        const size_t unanswered = missed + answeredLate;
        std::printf("%zu rolling periods, %zu of them missed and %zu answered late; %llu xruns\n", rolling, missed,
                    answeredLate, (unsigned long long)tap.xruns());
        if (tap.xruns() == 0) {
            EXPECT_GE(rolling, size_t(2.4 * kRate / kPeriod));
            EXPECT_EQ(unanswered, 0u);
        }
        // Missed or late answers are the load's, not a master that answers its periods late.
        EXPECT_GT(checked, unanswered);
        EXPECT_LE(rolling, size_t(2.7 * kRate / kPeriod));
        EXPECT_GT(bars3, 0u);
        EXPECT_EQ(checked + unanswered, rolling);
        EXPECT_FALSE(tap.period(tap.recordedPeriods() - 1).rolling) << "the play's stop stops JACK";
    }
}

// The program as JACK's timebase master playing a cycle: at each of its jumps JACK spends one
// period "Starting" (the period holding the pass's last frame) and rolls on from the frame the
// program writes next, the left locator's where the pass is a whole number of periods (two
// bars at 240 BPM), so every frame the program writes while JACK rolls, across the jumps, is
// the float mixdown's frame at the frame JACK reports, and JACK's bars after a jump are the
// left locator's. A pass off the periods (a frame more than 187 periods) rolls on from the
// first whole period after the wrap. A run is judged up to the first period the server
// skipped (an xrun splits a stretch without a period "Starting", and the program's frames
// leave JACK's from there) or the program left silent (a dropout): jumps are gathered over
// runs until two were judged.
TEST_F(CliPlayTest, AsMasterACycleJumpRollsJackOnFromTheLeftLocatorOnTheFramesThePlayWrites)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = noiseProject("Cycle", 6);
    ASSERT_FALSE(file.empty());
    // 240 BPM in 4/4: a bar a second.
    const std::string midi = folder / "Fast.mid";
    writeSmf(midi, {{0, 250000}}, {});
    {
        const CliRun run = made({
             {"add-track", file, "--kind", "MIDI"}, {"import-midi", file, midi}});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    const std::vector<float> mix = floatMixdown(file, 0.0, 6.0);
    ASSERT_EQ(mix.size(), size_t(2 * 6 * kRate));
    struct Case {
        const char* what;
        uint32_t left, right; // frames
    };
    const Case cases[] = {
        {"bars 2 to 4", kRate, 3 * kRate},
        {"a pass a frame off the periods", kRate, kRate + 187 * kPeriod + 1},
    };
    constexpr int kAttempts = 6;
    constexpr size_t kJumps = 2;
    // The periods after a jump that judge it.
    constexpr size_t kAfter = 4 * kPeriod;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t pass = c.right - c.left;
        size_t judged = 0;
        for (int attempt = 0; attempt < kAttempts && judged < kJumps; ++attempt) {
            SCOPED_TRACE(::testing::Message() << "attempt " << attempt + 1);
            const size_t frames = size_t(pass * (kJumps + 1) + kRate);
            JackTransportTap tap(server, frames + size_t(kRate) * 2, (frames + size_t(kRate) * 2) / kPeriod);
            JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
            ASSERT_TRUE(tap.ok());
            ASSERT_TRUE(bay.ok());
            tap.record();
            size_t interrupted = 0;
            const CliRun run = cli({"--audio", "jack", "play", file, "--from", std::to_string(double(c.left) / kRate),
                                    "--to", std::to_string(double(c.right) / kRate), "--cycle", "--timebase"},
                                   [&](pid_t child, const std::string& out) {
                                       if (out.find("Playing") == std::string::npos)
                                           return false;
                                       // Past the jumps and half a pass on.
                                       EXPECT_TRUE(tap.waitRolling(size_t(pass * kJumps + pass / 2), 60.0));
                                       interrupted = tap.recordedFrames();
                                       ::kill(child, SIGINT);
                                       return true;
                                   });
            ASSERT_EQ(run.code, 130) << run.out << run.err;
            const auto stretches = rollingStretches(tap);
            ASSERT_FALSE(stretches.empty());
            // The clean part: up to the interrupt (the run's stop silences the program before
            // it stops JACK), the first skipped period and the first silent one.
            size_t clean = interrupted;
            for (size_t i = 1; i < stretches.size(); ++i)
                if (stretches[i].first == stretches[i - 1].second)
                    clean = std::min(clean, stretches[i].first);
            for (const auto& [first, end] : stretches)
                for (size_t n = first; n + kPeriod <= std::min(end, clean); n += kPeriod) {
                    float level = 0.0f;
                    for (size_t k = n; k < n + kPeriod; ++k)
                        level = std::max(level, std::abs(tap.samples(0)[k]));
                    if (level < 1e-4f)
                        clean = std::min(clean, n);
                }
            // From the play's start: JACK rolled from the left locator.
            EXPECT_EQ(tap.transportFrame(stretches.front().first), int64_t(c.left));
            size_t judgedHere = 0;
            for (size_t i = 0; i < stretches.size() && stretches[i].first < clean; ++i) {
                const size_t first = stretches[i].first;
                // Every frame written while JACK rolled, up to the clean part's end.
                EXPECT_EQ(lockedFrom(tap, mix, {first, std::min(stretches[i].second, clean)}), first)
                    << "stretch " << i;
                if (i == 0 || first + kAfter > clean)
                    continue;
                ++judgedHere;
                // JACK left off with the period holding the pass's last frame, spent that one
                // period "Starting" and rolled on from the frame the program writes in the
                // period after: the left locator's plus what of that period lay past the right
                // locator (none for whole periods).
                const int64_t starting = tap.transportFrame(stretches[i - 1].second - 1) + 1;
                EXPECT_EQ(first - stretches[i - 1].second, size_t(kPeriod)) << "jump " << i;
                EXPECT_LE(starting, int64_t(c.right) - 1) << "jump " << i;
                EXPECT_GT(starting + kPeriod, int64_t(c.right) - 1) << "jump " << i;
                const int64_t rolledOn = tap.transportFrame(first);
                EXPECT_EQ(rolledOn, int64_t(c.left) + starting + kPeriod - int64_t(c.right)) << "jump " << i;
                if (pass % kPeriod == 0) {
                    EXPECT_EQ(rolledOn, int64_t(c.left)) << "jump " << i;
                }
                // The bars JACK carries there are those of its frame in the left locator's bar
                // (bar 2; 1,920 ticks a second).
                bool barsSeen = false;
                for (size_t p = 1; p < tap.recordedPeriods() && !barsSeen; ++p) {
                    const jack_position_t& at = tap.period(p).position;
                    if (!tap.period(p).rolling || tap.period(p - 1).rolling || int64_t(at.frame) != rolledOn)
                        continue;
                    barsSeen = true;
                    ASSERT_TRUE(at.valid & JackPositionBBT);
                    EXPECT_EQ(at.bar, 2);
                    EXPECT_EQ(at.beat, 1);
                    EXPECT_NEAR(at.tick, 1920.0 * double(at.frame - c.left) / kRate - 0.5, 0.5) << at.frame;
                }
                EXPECT_TRUE(barsSeen) << "jump " << i;
            }
            judged += judgedHere;
            std::printf("%zu jumps judged, clean for %.2f of %.2f s; %lld dropouts, %llu xruns\n", judgedHere,
                        double(clean - std::min(clean, stretches.front().first)) / kRate,
                        double(interrupted - std::min(interrupted, stretches.front().first)) / kRate,
                        (long long)reportedDropouts(run.out), (unsigned long long)tap.xruns());
        }
        EXPECT_GE(judged, kJumps) << "skipped periods or dropouts before the jumps of " << kAttempts << " runs";
    }
}

// --send-clock PORT: the MIDI clock generator sends to a JACK MIDI client for the run, 24
// clocks a quarter, each interval within 0.1 ms of 60 / (24 × BPM), at 120 BPM and after the
// change to 90 BPM.
TEST_F(CliPlayTest, SendClockReachesAJackClientTwentyFourTimesAQuarterAtItsTempo)
{
    // A break of the server's timing moves the frames of the clocks after it, so a run with
    // one before the tempo change's clocks are in is made again; an interval off without one
    // is a fault.
    constexpr int kAttempts = 4;
    const std::string file = tempoProject("Clock");
    size_t checked = 0;
    for (int attempt = 0; attempt < kAttempts && checked < 80; ++attempt) {
        SCOPED_TRACE(::testing::Message() << "attempt " << attempt + 1);
        // Asynchronous: this test times the clocks up to the first break of the server's timing,
        // and a synchronous server waits for the tool's slow start, breaking at its first periods.
        JackTestServer server(kPeriod);
        LUMETRA_NEED_JACK(server);
        useServer(server);
        JackMidiListener clock(server, "clock");
        ASSERT_TRUE(clock.ok());
        const CliRun run =
            cli({"--audio", "jack", "play", file, "--from", "1", "--to", "3.5", "--send-clock", clock.portName()});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        std::vector<JackMidiListener::Event> heard;
        std::vector<jack_nframes_t> clocks;
        for (const JackMidiListener::Event& event : clock.events())
            if (event.bytes[0] == 0xF8) {
                heard.push_back(event);
                clocks.push_back(event.frame);
            }
        // 1 s at 120 BPM and 1.5 s at 90 BPM: 48 + 54 clocks, give or take the ends.
        ASSERT_GE(clocks.size(), 90u) << run.out << run.err;
        // In order: the song position of 1 s and Continue before the clocks, Stop after the
        // last, at the play's end.
        // (The locates before the start may each name their position, as a loaded machine lets
        // one leave before the start's: Song Positions in a row are one, the last, which is the
        // play's start, 1 s at 120 BPM: sixteenth 8.)
        std::vector<uint8_t> kinds;
        std::vector<uint8_t> startPosition;
        for (const JackMidiListener::Event& event : clock.events()) {
            if (event.bytes[0] == 0xF2) {
                if (std::find(kinds.begin(), kinds.end(), 0xFB) == kinds.end())
                    startPosition.assign(event.bytes.begin(), event.bytes.begin() + 3);
                if (!kinds.empty() && kinds.back() == 0xF2)
                    continue;
            }
            if (event.bytes[0] != 0xF8 || kinds.empty() || kinds.back() != 0xF8)
                kinds.push_back(event.bytes[0]);
        }
        EXPECT_EQ(startPosition, (std::vector<uint8_t>{0xF2, 0x08, 0x00})) << "the play's start, sixteenth 8";
        ASSERT_GE(kinds.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(kinds.begin(), kinds.begin() + 4), (std::vector<uint8_t>{0xF2, 0xFB, 0xF8, 0xFC}));
        EXPECT_EQ(std::count(kinds.begin() + 3, kinds.end(), 0xF8), 0) << "a clock after the Stop";
        // Only the clocks before a break of the server's timing are held to their intervals.
        const size_t held = JackMidiListener::heldBefore(heard, clock.breaks(), clocks[0]);
        checked = 0;
        for (size_t i = 1; i < clocks.size() && i < held; ++i) {
            const double interval = double(uint32_t(clocks[i] - clocks[i - 1])) / kRate;
            // The first clock is the one at 1 s (beat 3); the 48th after it at 2 s, the change.
            const double expected = i <= 48 ? 60.0 / (24 * 120.0) : 60.0 / (24 * 90.0);
            EXPECT_NEAR(interval, expected, 1e-4) << "clock " << i << ": " << interval * 1e3 << " ms";
            ++checked;
        }
        std::printf("%zu clocks, %zu intervals checked before a break\n", clocks.size(), checked);
    }
    EXPECT_GE(checked, 80u) << "the server's timing broke in every run";
}

// --mmc PORT: the run's locate, start and stop reach a JACK MIDI client as machine control:
// a locate to the start's timecode (1 s and half a second's frames), then a deferred play,
// then a stop, each for all devices (127).
TEST_F(CliPlayTest, MmcSendsTheRunsLocateStartAndStopToAJackClient)
{
    JackTestServer server(kPeriod, 0, {}, JackMidiListener::senderServerArgs());
    LUMETRA_NEED_JACK(server);
    useServer(server);
    JackMidiListener machine(server, "machine");
    ASSERT_TRUE(machine.ok());
    const std::string file = project();
    const CliRun run = cli({"--audio", "jack", "play", file, "--from", "1.5", "--to", "2", "--mmc", machine.portName()});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    constexpr uint8_t kStop = 0x01, kDeferredPlay = 0x03, kLocate = 0x44;
    std::vector<JackMidiListener::Event> commands;
    for (const JackMidiListener::Event& event : machine.events())
        if (event.bytes[0] == 0xF0 && event.bytes[1] == 0x7F && event.bytes[3] == 0x06) {
            EXPECT_EQ(event.bytes[2], 0x7F);
            EXPECT_EQ(event.bytes[event.size - 1], 0xF7);
            commands.push_back(event);
        }
    auto find = [&](uint8_t command, size_t from) {
        for (size_t i = from; i < commands.size(); ++i)
            if (commands[i].bytes[4] == command)
                return i;
        return commands.size();
    };
    const size_t play = find(kDeferredPlay, 0);
    ASSERT_LT(play, commands.size()) << "no play among " << commands.size() << " commands";
    size_t locate = commands.size();
    for (size_t i = 0; i < play; ++i)
        if (commands[i].bytes[4] == kLocate)
            locate = i;
    ASSERT_LT(locate, play) << "no locate before the play";
    EXPECT_LT(find(kStop, play + 1), commands.size()) << "no stop after the play";
    const JackMidiListener::Event& at = commands[locate];
    ASSERT_EQ(at.size, 13u);
    EXPECT_EQ(at.bytes[5], 0x06);
    EXPECT_EQ(at.bytes[6], 0x01);
    static constexpr double kRates[] = {24.0, 25.0, 29.97, 30.0};
    const double fps = kRates[(at.bytes[7] >> 5) & 3];
    EXPECT_EQ(at.bytes[7] & 0x1F, 0) << "hours";
    EXPECT_EQ(at.bytes[8], 0) << "minutes";
    EXPECT_EQ(at.bytes[9], 1) << "seconds";
    EXPECT_EQ(at.bytes[10], uint8_t(0.5 * fps)) << "frames at " << fps << " a second";
}

// --send-mtc PORT across a cycle's jump: a 1-s cycle from 1 s sends its quarter frames to a
// JACK MIDI client without a pause longer than two quarter frames and with each run of eight
// pieces in order, and the timecode they carry goes on counting from the play's start through
// the jumps (a chasing machine rolls on rather than relocating at every pass), each whole
// timecode two frames after the one before.
TEST_F(CliPlayTest, SendMtcKeepsItsQuarterFramesAndItsTimecodeCountingAcrossACycleJump)
{
    JackTestServer server(kPeriod, 0, {}, JackMidiListener::senderServerArgs());
    LUMETRA_NEED_JACK(server);
    useServer(server);
    JackMidiListener mtc(server, "mtc");
    ASSERT_TRUE(mtc.ok());
    const std::string file = project();
    const CliRun run = cli({"--audio", "jack", "play", file, "--from", "1", "--to", "2", "--cycle", "--send-mtc",
                            mtc.portName()},
                           [&](pid_t child, const std::string& out) {
                               if (out.find("Playing") == std::string::npos)
                                   return false;
                               // Two wraps and a half: the quarter frames are polled.
                               const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                               auto quarters = [&] {
                                   size_t n = 0;
                                   for (const JackMidiListener::Event& event : mtc.events())
                                       n += event.bytes[0] == 0xF1;
                                   return n;
                               };
                               while (quarters() < 250 && std::chrono::steady_clock::now() < until)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
                               ::kill(child, SIGINT);
                               return true;
                           });
    ASSERT_EQ(run.code, 130) << run.out << run.err;
    std::vector<JackMidiListener::Event> quarters;
    for (const JackMidiListener::Event& event : mtc.events())
        if (event.bytes[0] == 0xF1)
            quarters.push_back(event);
    ASSERT_GE(quarters.size(), 250u) << run.err;
    int rateBits = -1;
    for (const JackMidiListener::Event& q : quarters)
        if ((q.bytes[1] >> 4) == 7)
            rateBits = (q.bytes[1] >> 1) & 3;
    ASSERT_GE(rateBits, 0);
    static constexpr double kRates[] = {24.0, 25.0, 29.97, 30.0};
    static constexpr int kWholeRates[] = {24, 25, 30, 30};
    const double fps = kRates[rateBits];
    const int wholeFps = kWholeRates[rateBits];
    const double quarter = 1.0 / (4.0 * fps);
    // A break of the server's timing may stretch the interval across it, nothing else.
    const std::vector<jack_nframes_t> breaks = mtc.breaks();
    auto across = [&](jack_nframes_t from, jack_nframes_t to) {
        for (const jack_nframes_t at : breaks)
            if (int32_t(at - from) > 0 && int32_t(to - at) >= 0)
                return true;
        return false;
    };
    // The timecode is not moved by a cycle's jump: a chasing machine keeps rolling on from
    // where the play started, each frame pair two frames after the one before.
    size_t outOfOrder = 0, pauses = 0, excused = 0, timecodes = 0, skips = 0;
    long firstFrame = -1, lastFrame = -1;
    std::array<int, 8> nibbles{};
    for (size_t i = 0; i < quarters.size(); ++i) {
        const int piece = quarters[i].bytes[1] >> 4;
        nibbles[size_t(piece)] = quarters[i].bytes[1] & 0x0F;
        if (i > 0) {
            const int before = quarters[i - 1].bytes[1] >> 4;
            // A new run may begin at piece 0 after a locate; otherwise the next piece.
            if (piece != (before + 1) % 8 && piece != 0) {
                ++outOfOrder;
                std::printf("quarter frame %zu: piece %d after %d, %u frames after it\n", i, piece, before,
                            unsigned(quarters[i].frame - quarters[i - 1].frame));
            }
            const double interval = double(uint32_t(quarters[i].frame - quarters[i - 1].frame)) / kRate;
            if (interval > 2.0 * quarter + 1e-4 && across(quarters[i - 1].frame, quarters[i].frame)) {
                ++excused;
            } else if (interval > 2.0 * quarter + 1e-4) {
                ++pauses;
                std::printf("quarter frame %zu: %.2f ms after the one before\n", i, interval * 1e3);
            }
        }
        if (piece == 7) {
            const long frames = nibbles[0] | (nibbles[1] << 4);
            const long seconds = nibbles[2] | (nibbles[3] << 4);
            const long minutes = nibbles[4] | (nibbles[5] << 4);
            const long hours = nibbles[6] | ((nibbles[7] & 1) << 4);
            const long at = ((hours * 60 + minutes) * 60 + seconds) * wholeFps + frames;
            ++timecodes;
            if (firstFrame < 0) {
                firstFrame = at;
            } else if (at != lastFrame + 2) {
                ++skips;
                std::printf("timecode %zu (quarter frame %zu): frame %ld after %ld\n", timecodes, i, at, lastFrame);
            }
            lastFrame = at;
        }
    }
    std::printf("%zu quarter frames, %zu timecodes from frame %ld to %ld, %zu pauses across a break of the "
                "server's timing\n",
                quarters.size(), timecodes, firstFrame, lastFrame, excused);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(pauses, 0u);
    EXPECT_GE(timecodes, 20u);
    EXPECT_EQ(skips, 0u);
    // From the play's start, past the cycle's end (two seconds in 250 quarter frames).
    EXPECT_GE(firstFrame, long(wholeFps) - 3);
    EXPECT_LE(firstFrame, long(wholeFps) + 3);
    EXPECT_GT(lastFrame, 2L * wholeFps + 2);
}

TEST_F(CliPlayTest, ACycleOnJackRepeatsItsRangeWithoutAGapOrADoubledBlock)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    JackTestClient card(server, "card", 2, 0, size_t(kRate) * 10, true);
    ASSERT_TRUE(card.ok());

    // A 1-s cycle over the noise (and the tone's end), stopped by an interrupt after three
    // passes and a half reached the card (counted from the first sounding frame: the start
    // may wait for the engine's catch-up after the open).
    bool recording = false;
    size_t heard = 0;
    const CliRun run = cli({"--audio", "jack", "play", file, "--from", "1.2", "--to", "2.2", "--cycle"},
                           [&](pid_t child, const std::string& out) {
                               if (!recording && out.find("Playing") != std::string::npos) {
                                   card.record();
                                   recording = true;
                               }
                               if (recording && heard == 0) {
                                   // Stdout stays quiet while it plays: the frames are polled.
                                   size_t first = 0;
                                   auto passesHeard = [&] {
                                       const size_t filled = card.recordedFrames();
                                       while (first < filled && card.recorded(0)[first] == 0.0f &&
                                              card.recorded(1)[first] == 0.0f)
                                           ++first;
                                       return first < filled && filled >= first + size_t(3.5 * kRate);
                                   };
                                   while (!passesHeard() && card.recordedFrames() < size_t(9 * kRate))
                                       std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
                                   heard = card.recordedFrames();
                                   ::kill(child, SIGINT);
                                   return true;
                               }
                               return false;
                           });
    ASSERT_EQ(run.code, 130) << run.err;
    const std::vector<float> pass = mixdown(file, 1.2, 2.2);
    ASSERT_EQ(pass.size(), size_t(2 * kRate));
    // Passes end to end: the capture holds the range over and over, from wherever it began.
    std::vector<float> passes;
    for (int i = 0; i < 5; ++i)
        passes.insert(passes.end(), pass.begin(), pass.end());
    const CaptureMatch match = matchCapture(card, passes, passes.size() / 2, true, heard);
    expectMatch(match, reportedDropouts(run.out) + int64_t(card.xruns()), size_t(2.8 * kRate));
}

TEST_F(CliPlayTest, ATakeOnJackHoldsEveryFrameTheCardPlayedFromTheLeftLocator)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    // The card plays the code of each of its frames into the device's inputs.
    JackTestClient card(server, "card", 0, 2, 16, true);
    ASSERT_TRUE(card.ok());

    const CliRun run = cli({"--json", "--audio", "jack", "record", file, "--track", "1", "--from", "1", "--to", "3"});
    ASSERT_EQ(run.code, 0) << run.err;
    const size_t object = run.out.rfind("{\"take\"");
    ASSERT_NE(object, std::string::npos) << run.out;
    test::JsonValue json;
    ASSERT_TRUE(test::JsonReader(run.out.substr(object, run.out.find('\n', object) - object)).read(json)) << run.out;
    const test::JsonValue& event = json["take"]["event"];
    // Blocks the engine dropped as the take began recorded nothing: the take then starts at
    // its first recorded frame, later than the locator but never before it.
    if (reportedDropouts(run.out) + int64_t(card.xruns()) == 0) {
        EXPECT_DOUBLE_EQ(event["start"].value, 1.0) << run.out;
    } else {
        EXPECT_GE(event["start"].value, 1.0) << run.out;
        EXPECT_LT(event["start"].value, 1.5) << run.out;
    }
    // Printed to the millisecond: the punch range (the frames themselves: the take test above).
    EXPECT_NEAR(event["length"].value, 2.0, 0.0005) << run.out;

    // Saved: the project opened again holds the take beside the tone.
    const CliRun info = cli({"--json", "info", file});
    ASSERT_EQ(info.code, 0) << info.err;
    test::JsonValue project;
    ASSERT_TRUE(test::JsonReader(info.out).read(project)) << info.out;
    EXPECT_EQ(project["project"]["tracks"][0]["events"].items.size(), 2u) << info.out;
    // The take's file: consecutive frame codes, but where the server reported a dropout.
    std::vector<fs::path> takes;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(file).parent_path()))
        if (entry.is_regular_file() && entry.path().stem() == event["name"].text)
            takes.push_back(entry.path());
    ASSERT_EQ(takes.size(), 1u) << event["name"].text;
    const std::vector<float> take = samples(takes[0].string());
    ASSERT_GT(take.size(), size_t(2 * kRate));
    int64_t breaks = 0;
    for (size_t f = 1; f < take.size() / 2; ++f) {
        // One code step on, or the wrap from the last code back to 0.
        const double step = double(take[2 * f]) - double(take[2 * (f - 1)]) - 1.0 / 65536.0;
        breaks += std::abs(step) > 1e-6 && std::abs(step + 1.0) > 1e-5;
    }
    if (reportedDropouts(run.out) + int64_t(card.xruns()) == 0) {
        EXPECT_EQ(breaks, 0) << "frames lost or doubled in the take";
    }
}

// Recording while following JACK: the armed take waits for JACK to roll (a client of the
// test's own locates it to 1 s and starts it), records from the follow lead on, and JACK's
// stop ends it and the run; the take spans what JACK rolled, less the lead.
TEST_F(CliPlayTest, RecordFollowingJackTakesWhatJackRollsAndEndsAtItsStop)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    JackTestClient card(server, "card", 0, 2, 16, true);
    JackTransportTap tap(server, size_t(kRate) * 20, size_t(kRate) * 20 / kPeriod);
    ASSERT_TRUE(card.ok());
    ASSERT_TRUE(tap.ok());
    const CliRun run = cli({"--json", "--audio", "jack", "record", file, "--track", "1", "--sync", "jack"},
                           [&](pid_t, const std::string& out) {
                               if (out.find("\"state\":\"waiting\"") == std::string::npos)
                                   return false;
                               tap.record();
                               jack_transport_locate(tap.client(), jack_nframes_t(kRate));
                               jack_transport_start(tap.client());
                               EXPECT_TRUE(tap.waitRolling(size_t(1.5 * kRate)));
                               jack_transport_stop(tap.client());
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err << "JACK rolled " << tap.rollingFrames() << " frames in "
                           << tap.recordedPeriods() << " periods";
    EXPECT_NE(run.out.find("{\"record\":{\"state\":\"stopped\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"interrupted\":true"), std::string::npos) << run.out;
    const size_t object = run.out.rfind("{\"take\"");
    ASSERT_NE(object, std::string::npos) << run.out;
    test::JsonValue json;
    ASSERT_TRUE(test::JsonReader(run.out.substr(object, run.out.find('\n', object) - object)).read(json)) << run.out;
    const test::JsonValue& event = json["take"]["event"];
    const auto stretches = rollingStretches(tap);
    ASSERT_FALSE(stretches.empty());
    const double rolledFrom = double(tap.transportFrame(stretches.front().first)) / kRate;
    const double rolledTo = double(tap.transportFrame(stretches.back().second - 1) + 1) / kRate;
    const double start = event["start"].value, end = start + event["length"].value;
    std::printf("JACK rolled %.4f..%.4f s; the take spans %.4f..%.4f s\n", rolledFrom, rolledTo, start, end);
    EXPECT_EQ(rolledFrom, 1.0);
    // From Record pressed on the transport that rolls with JACK (an idle pass after it runs);
    // to JACK's stop, within an idle pass and the transport's stop.
    EXPECT_GE(start, rolledFrom);
    EXPECT_LE(start, rolledFrom + 0.25);
    EXPECT_NEAR(end, rolledTo, 0.1);
}

// Recording while following JACK, a locate while JACK rolls ends the take there and the next
// take begins where the program rolls with JACK again: JACK rolls from 1 s, is located to 5 s
// while it rolls, rolls on and stops. Two takes, each from Record pressed on the transport
// that rolls with JACK to where JACK left that place; both hold the card's frames on JACK's
// frames at the same distance (the card plays the code of each of its frames, and the tap
// notes JACK's frame of each); the end line says where the transport stopped, by JACK.
TEST_F(CliPlayTest, ALocateWhileRecordingFollowingJackEndsTheTakeThereAndTheNextBeginsAtTheNewPlace)
{
    constexpr jack_nframes_t kFirst = jack_nframes_t(kRate), kLocated = jack_nframes_t(5 * kRate);
    constexpr int kAttempts = 3;
    bool checked = false;
    for (int attempt = 0; attempt < kAttempts && !checked; ++attempt) {
        SCOPED_TRACE(::testing::Message() << "attempt " << attempt + 1);
        JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
        LUMETRA_NEED_JACK(server);
        useServer(server);
        // A project of one empty track: its mixdown is the takes alone.
        const std::string dir = folder / ("Relocated" + std::to_string(attempt));
        const std::string file = dir + "/Relocated" + std::to_string(attempt) + ".lpr";
        ASSERT_EQ(made({{"new", dir, "--rate", "48000", "--bits", "24"}, {"add-track", file, "--kind", "Audio"}}).code,
                  0);
        JackTestClient card(server, "card", 0, 2, 16, true);
        JackTransportTap tap(server, size_t(kRate) * 20, size_t(kRate) * 20 / kPeriod);
        ASSERT_TRUE(card.ok());
        ASSERT_TRUE(tap.ok());
        const uint64_t xrunsBefore = card.xruns();
        const CliRun run = cli({"--json", "--audio", "jack", "record", file, "--track", "1", "--sync", "jack"},
                               [&](pid_t, const std::string& out) {
                                   if (out.find("\"state\":\"waiting\"") == std::string::npos)
                                       return false;
                                   tap.record();
                                   jack_transport_locate(tap.client(), kFirst);
                                   jack_transport_start(tap.client());
                                   EXPECT_TRUE(tap.waitRolling(size_t(kRate)));
                                   jack_transport_locate(tap.client(), kLocated);
                                   EXPECT_TRUE(tap.waitRolling(size_t(kRate)));
                                   jack_transport_stop(tap.client());
                                   return true;
                               });
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        std::vector<test::JsonValue> takes;
        test::JsonValue stopped;
        for (size_t at = 0, end = 0; at < run.out.size(); at = end + 1) {
            end = std::min(run.out.find('\n', at), run.out.size());
            const std::string line = run.out.substr(at, end - at);
            test::JsonValue json;
            if (line.rfind("{\"take\"", 0) == 0 && test::JsonReader(line).read(json)) {
                takes.push_back(json["take"]["event"]);
            } else if (line.find("\"state\":\"stopped\"") != std::string::npos) {
                ASSERT_TRUE(test::JsonReader(line).read(stopped)) << line;
            }
        }
        const auto stretches = rollingStretches(tap);
        ASSERT_EQ(stretches.size(), 2u) << run.out;
        ASSERT_EQ(takes.size(), 2u) << run.out;
        const jack_nframes_t starts[] = {kFirst, kLocated};
        for (size_t i = 0; i < 2; ++i) {
            const auto [first, end] = stretches[i];
            const double rolledFrom = double(tap.transportFrame(first)) / kRate;
            const double rolledTo = double(tap.transportFrame(end - 1) + 1) / kRate;
            const double start = takes[i]["start"].value, length = takes[i]["length"].value;
            std::printf("JACK rolled %.4f..%.4f s; take %zu spans %.4f..%.4f s\n", rolledFrom, rolledTo, i + 1, start,
                        start + length);
            EXPECT_EQ(tap.transportFrame(first), int64_t(starts[i]));
            // As the take of a roll from rest: from Record pressed once the transport rolls
            // with JACK, to where JACK left (by its locate or its stop).
            EXPECT_GE(start, rolledFrom) << "take " << i + 1;
            EXPECT_LE(start, rolledFrom + 0.25) << "take " << i + 1;
            EXPECT_NEAR(start + length, rolledTo, 0.1) << "take " << i + 1;
        }
        // Where JACK's stop left the transport, not where the first roll began.
        const double stoppedAt = double(tap.transportFrame(stretches[1].second - 1) + 1) / kRate;
        EXPECT_NEAR(stopped["record"]["position"].value, stoppedAt, 0.1) << run.out;
        if (reportedDropouts(run.out) + int64_t(card.xruns() - xrunsBefore) != 0) {
            std::printf("dropouts in the run: the frames are not checked, the run is made again\n");
            continue;
        }
        checked = true;
        // JACK's frame at the server's frame g, from the tap's periods; INT64_MIN where it
        // did not roll.
        auto jackFrameAt = [&](uint64_t g) {
            for (size_t n = 0; n < tap.recordedPeriods(); ++n) {
                const JackTransportTap::Period& period = tap.period(n);
                if (period.rolling && g >= period.graphFrame && g < period.graphFrame + kPeriod)
                    return int64_t(period.position.frame) + int64_t(g - period.graphFrame);
            }
            return INT64_MIN;
        };
        // Of the server's frames with the card's code `code`, the one JACK rolled at nearest to
        // project frame p: how far JACK's frame then lies from p.
        auto distanceAt = [&](int64_t code, int64_t p) {
            int64_t best = INT64_MIN;
            for (size_t n = 0; n < tap.recordedPeriods(); ++n) {
                const uint64_t graph = tap.period(n).graphFrame;
                const uint64_t g = graph + (uint64_t(code) + 65536 - graph % 65536) % 65536;
                const int64_t jack = g < graph + kPeriod ? jackFrameAt(g) : INT64_MIN;
                if (jack != INT64_MIN && (best == INT64_MIN || std::llabs(jack - p) < std::llabs(best)))
                    best = jack - p;
            }
            return best;
        };
        // The takes' files hold the card's codes exactly; the mixdown (the pan law's gain on
        // them) says at which project frame each file's first frame lies.
        const std::vector<float> mix = floatMixdown(file, 0.0, 8.0);
        ASSERT_EQ(mix.size(), size_t(2 * 8 * kRate));
        std::vector<int64_t> distances;
        for (size_t i = 0; i < 2; ++i) {
            const test::JsonValue& take = takes[i];
            std::vector<fs::path> files;
            for (const auto& entry : fs::recursive_directory_iterator(dir))
                if (entry.is_regular_file() && entry.path().stem() == take["name"].text)
                    files.push_back(entry.path());
            ASSERT_EQ(files.size(), 1u) << take["name"].text;
            const std::vector<float> codes = samples(files[0].string());
            const size_t frames = codes.size() / 2;
            ASSERT_GT(frames, size_t(kRate / 2)) << files[0];
            // The take's first frame: within the millisecond it is printed to, where the mix is
            // the file at one gain.
            int64_t placed = -1;
            const int64_t printed = std::llround(take["start"].value * kRate);
            size_t loudest = 0;
            for (size_t f = 0; f < 1000; ++f)
                loudest = codes[2 * f] > codes[2 * loudest] ? f : loudest;
            for (int64_t p = printed - kRate / 500; p <= printed + kRate / 500 && placed < 0; ++p) {
                const double gain = double(mix[size_t(2 * (p + int64_t(loudest)))]) / double(codes[2 * loudest]);
                bool all = std::isfinite(gain) && gain > 0.5;
                for (size_t f = 1; f < 1000 && all; f += 37)
                    all = std::abs(double(mix[size_t(2 * (p + int64_t(f)))]) - gain * double(codes[2 * f])) < 1e-4;
                if (all)
                    placed = p;
            }
            ASSERT_GE(placed, 0) << "take " << i + 1 << " is not in the mixdown near " << take["start"].value << " s";
            int64_t breaks = 0;
            for (size_t f = 1; f < frames; ++f) {
                const double step = (double(codes[2 * f]) - double(codes[2 * (f - 1)])) * 65536.0;
                breaks += step != 1.0 && step != -65535.0;
            }
            EXPECT_EQ(breaks, 0) << "frames lost or doubled in take " << i + 1;
            // Where JACK rolled (the take ends a moment after JACK left, by the follower's stop).
            const int64_t rolled = tap.transportFrame(stretches[i].second - 1) - int64_t(8 * kPeriod);
            for (size_t f = 0; f < frames && placed + int64_t(f) < rolled; f += kRate / 20)
                distances.push_back(distanceAt(std::llround(double(codes[2 * f]) * 65536.0), placed + int64_t(f)));
        }
        ASSERT_FALSE(distances.empty());
        const auto [lowest, highest] = std::minmax_element(distances.begin(), distances.end());
        std::printf("%zu points of both takes: JACK's frame less the take's %lld..%lld frames\n", distances.size(),
                    (long long)*lowest, (long long)*highest);
        EXPECT_NE(*lowest, INT64_MIN) << "a take's frame the card played while JACK did not roll";
        EXPECT_EQ(*lowest, *highest) << "the takes lie at different distances from JACK's frames";
        EXPECT_LE(std::llabs(*highest), int64_t(4 * kPeriod));
    }
    EXPECT_TRUE(checked) << "dropouts in each of " << kAttempts << " runs";
}

// A sixteen-track project (fourteen audio tracks of tones and noise, each starting apart, the
// last of them empty to take a recording; two MIDI tracks of notes) follows JACK's transport
// at 128- and 256-frame periods, once playing and once recording onto the empty track while
// the others play. In both runs every frame the program writes at each point measured is the
// float mixdown's frame at JACK's transport frame less one lag, the same lag everywhere: the
// one the follower keeps to JACK's frames (0).
TEST_F(CliPlayTest, SixteenTracksPlayedAndRecordedOnJackAreTheFloatMixdownAtOneLag)
{
    {
        JackTestServer probe(kPeriod);
        LUMETRA_NEED_JACK(probe);
    }
    constexpr int kAudioTracks = 14;
    const std::string dir = folder / "Sixteen";
    const std::string file = dir + "/Sixteen.lpr";
    sox({"-R", "-n", "-r", "48000", "-b", "24", "-c", "2", folder / "noise.wav", "synth", "3", "whitenoise", "vol",
         "0.04"});
    sox({"-n", "-r", "48000", "-b", "24", "-c", "2", folder / "tone.wav", "synth", "3", "sine", "330", "vol", "0.04"});
    const std::string midi = folder / "Sixteen.mid";
    writeSmf(midi, {{0, 500000}}, tempoNotes());
    std::vector<std::vector<std::string>> steps = {{"new", dir, "--rate", "48000", "--bits", "24"}};
    for (int i = 0; i < kAudioTracks; ++i)
        steps.push_back({"add-track", file, "--kind", "Audio"});
    // Every track but the last holds a file from its own start, so no two blocks of the mix
    // are alike.
    for (int i = 0; i + 1 < kAudioTracks; ++i)
        steps.push_back({"import-audio", file, folder / (i % 2 ? "tone.wav" : "noise.wav"), "--track",
                         std::to_string(i + 1), "--at", std::to_string(0.05 + 0.137 * i)});
    steps.push_back({"import-midi", file, midi});
    steps.push_back({"import-midi", file, midi});
    // In one process: the runs on JACK are what is checked.
    const CliRun setUp = made(steps);
    ASSERT_EQ(setUp.code, 0) << setUp.err;
    const CliRun listed = cli({"--json", "info", file});
    ASSERT_EQ(listed.code, 0) << listed.err;
    test::JsonValue info;
    ASSERT_TRUE(test::JsonReader(listed.out).read(info)) << listed.out;
    ASSERT_EQ(info["project"]["tracks"].items.size(), size_t(kAudioTracks + 2)) << listed.out;
    const std::vector<float> mix = floatMixdown(file, 0.0, 4.0);
    ASSERT_EQ(mix.size(), size_t(2 * 4 * kRate));

    // One run, checked unless it reported dropouts (the engine plays silence while it catches
    // up); whether it was checked.
    auto followed = [&](uint32_t period, bool recording) {
        JackTestServer server(period);
        EXPECT_TRUE(server.running()) << server.why();
        if (!server.running())
            return true;
        useServer(server);
        JackTransportTap tap(server, size_t(kRate) * 20, size_t(kRate) * 20 / period);
        JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in_1"}, {"Lumetra:out_2", "tap:in_2"}});
        EXPECT_TRUE(tap.ok());
        EXPECT_TRUE(bay.ok());
        if (!tap.ok() || !bay.ok())
            return true;
        std::vector<std::string> job = {"--json", "--audio", "jack", recording ? "record" : "play", file};
        if (recording)
            job.insert(job.end(), {"--track", std::to_string(kAudioTracks)});
        job.insert(job.end(), {"--sync", "jack", "--jack-transport", "off"});
        const CliRun run = cli(job, [&](pid_t, const std::string& out) {
            if (out.find("\"state\":\"waiting\"") == std::string::npos)
                return false;
            tap.record();
            jack_transport_locate(tap.client(), 0);
            jack_transport_start(tap.client());
            EXPECT_TRUE(tap.waitRolling(size_t(3.5 * kRate), 60.0));
            jack_transport_stop(tap.client());
            return true;
        });
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        if (recording) {
            EXPECT_NE(run.out.find("{\"take\""), std::string::npos) << run.out;
        }
        const auto stretches = rollingStretches(tap);
        EXPECT_FALSE(stretches.empty());
        std::vector<int64_t> lags;
        size_t unmatched = 0;
        // From the follow lead on (half a second) to the last sound, every tenth of a second.
        for (const auto& [first, end] : stretches)
            for (size_t n = first + size_t(0.5 * kRate); n + 256 < end && tap.transportFrame(n) < 3 * kRate;
                 n += size_t(kRate) / 10) {
                const int64_t lag = lagAt(tap, mix, n);
                if (lag == INT64_MIN)
                    ++unmatched;
                else
                    lags.push_back(lag);
            }
        const int64_t dropouts = reportedDropouts(run.out);
        const int64_t lowest = lags.empty() ? 0 : *std::min_element(lags.begin(), lags.end());
        const int64_t highest = lags.empty() ? 0 : *std::max_element(lags.begin(), lags.end());
        std::printf("%u-frame periods, %s: %zu points, %zu unmatched, lag %lld..%lld frames; %lld dropouts\n", period,
                    recording ? "recording" : "playing", lags.size(), unmatched, (long long)lowest, (long long)highest,
                    (long long)dropouts);
        if (dropouts != 0)
            return false;
        EXPECT_EQ(stretches.size(), 1u);
        EXPECT_GE(lags.size(), 24u);
        EXPECT_EQ(unmatched, 0u);
        EXPECT_EQ(lowest, 0);
        EXPECT_EQ(highest, 0);
        return true;
    };
    constexpr int kAttempts = 3;
    for (const uint32_t period : {128u, 256u})
        for (const bool recording : {false, true}) {
            SCOPED_TRACE(::testing::Message() << period << "-frame periods, " << (recording ? "recording" : "playing"));
            bool checked = false;
            for (int attempt = 0; attempt < kAttempts && !checked; ++attempt)
                checked = followed(period, recording);
            if (!checked)
                std::printf("%u-frame periods, %s: dropouts in each of %d runs, nothing held to the mixdown\n", period,
                            recording ? "recording" : "playing", kAttempts);
        }
}

// A take lands where the server's latencies put it: with the first output looped into the
// first input through an outside client (one period later), a click the project plays at
// frame C is captured by the take at the project's frame C + period − capture latency −
// playback latency, as the system ports report them; the take spans its punch range. The
// same in every run and at two period sizes.
TEST_F(CliPlayTest, ATakeLandsOnTheFrameTheLatenciesGiveAndSpansItsPunchRange)
{
    constexpr int64_t kClick = 72000; // 1.5 s
    // A period dropped on the click's way (by the program or the loop) loses or delays the
    // sound in flight: a run with a click out of place and such a drop shows where its take
    // lies but not where the click falls in it, and is made again. Out of place without a
    // drop is a fault.
    constexpr int kAttempts = 4;
    sox({"-n", "-r", "48000", "-b", "24", "-c", "1", folder / "click.wav", "synth", "0.005", "square", "10", "vol",
         "0.5"});
    // Every run records into a copy of one project file, made once (each run of the tool that
    // makes it costs a sanitized process start; the take alone differs between runs).
    const fs::path pristine = folder / "Take";
    const std::string pristineFile = (pristine / "Take.lpr").string();
    {
        const CliRun run = made({
             {"new", pristine.string(), "--rate", "48000", "--bits", "24"},
             {"add-track", pristineFile, "--kind", "Audio"},
             {"add-track", pristineFile, "--kind", "Audio"},
             {"import-audio", pristineFile, folder / "click.wav", "--track", "2", "--at", "1.5"}});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    for (const uint32_t period : {128u, 256u}) {
        for (int pass = 0; pass < 5; ++pass) {
            bool clean = false;
            for (int attempt = 0; attempt < kAttempts && !clean; ++attempt) {
                SCOPED_TRACE(::testing::Message() << period << "-frame periods, run " << pass + 1 << ", attempt "
                                                  << attempt + 1);
                JackTestServer server(period);
                LUMETRA_NEED_JACK(server);
                useServer(server);
                JackLoopClient loop(server);
                JackPatchBay bay(server, {{"Lumetra:out_1", "tap:in"}, {"loop:out", "Lumetra:in_1"}});
                ASSERT_TRUE(loop.ok());
                ASSERT_TRUE(bay.ok());
                const std::string name =
                    "Take" + std::to_string(period) + "-" + std::to_string(pass) + "-" + std::to_string(attempt);
                // (in the project's own folder, where the project knows it lies)
                const std::string file = (pristine / (name + ".lpr")).string();
                fs::copy_file(pristineFile, file);
                const uint64_t xrunsBefore = loop.xruns();
                const int64_t gapsBefore = loop.gaps();
                const CliRun run =
                    cli({"--audio", "jack", "record", file, "--track", "1", "--from", "0.5", "--to", "3"});
                ASSERT_EQ(run.code, 0) << run.out << run.err;
                const uint64_t xruns = loop.xruns() - xrunsBefore;
                const int64_t gaps = loop.gaps() - gapsBefore;
                const int64_t capture = reportedLatency(loop.client(), "system:capture_1", JackCaptureLatency);
                const int64_t playback = reportedLatency(loop.client(), "system:playback_1", JackPlaybackLatency);
                ASSERT_GT(capture, 0);
                ASSERT_GT(playback, 0);

                const std::vector<float> mix = mixdown(file, 0.0, 3.5);
                ASSERT_EQ(mix.size(), size_t(2 * 3.5 * kRate));
                // The take is the loop's constant from its first frame to its last; the click
                // stands above it.
                int64_t first = -1, last = -1, click = -1;
                float level = 0.0f;
                for (size_t f = 0; f < mix.size() / 2; ++f) {
                    const float left = mix[2 * f];
                    if (std::abs(left) < 1e-4f)
                        continue;
                    if (first < 0) {
                        first = int64_t(f);
                        level = left;
                    }
                    last = int64_t(f);
                    if (click < 0 && left > level * 1.5f)
                        click = int64_t(f);
                }
                const int64_t expected = kClick + int64_t(period) - capture - playback;
                const int64_t dropouts = reportedDropouts(run.out);
                std::printf("period %u: take %lld..%lld, click at %lld (expected %lld: %+lld frames), "
                            "%llu xruns, %lld dropouts, %lld loop gaps\n",
                            period, (long long)first, (long long)last, (long long)click, (long long)expected,
                            (long long)(click - expected), (unsigned long long)xruns, (long long)dropouts,
                            (long long)gaps);
                // The take's place comes from the engine's frame counter, which a dropout
                // does not move.
                EXPECT_NEAR(double(first), 0.5 * kRate, 1.0) << "the take starts at the punch-in; xruns " << xruns;
                EXPECT_NEAR(double(last + 1), 3.0 * kRate, 1.0) << "the take ends at the punch-out; xruns " << xruns;
                const bool placed = std::llabs(click - expected) <= 1;
                clean = placed || (dropouts == 0 && gaps == 0);
                if (clean) {
                    EXPECT_TRUE(placed) << "the click in the take at " << click << ", not " << expected << "; xruns "
                                        << xruns;
                }
            }
            EXPECT_TRUE(clean) << "the click out of place after dropped periods in each of " << kAttempts
                               << " runs at " << period << " frames";
        }
    }
}

TEST_F(CliPlayTest, ATakeEndedByAnInterruptIsKeptAndSaved)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    JackTestClient card(server, "card", 0, 2, 16, true);
    ASSERT_TRUE(card.ok());
    const test::FileState before = test::fileState(file);

    // Interrupted once the server's clock went a second past the start of the take.
    const CliRun run =
        cli({"--audio", "jack", "record", file, "--track", "2", "--from", "1", "--to", "10"},
            [&](pid_t child, const std::string& out) {
                if (out.find("Recording") == std::string::npos)
                    return false;
                const jack_nframes_t start = jack_frame_time(card.client());
                while (jack_frame_time(card.client()) - start < jack_nframes_t(kRate))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
                ::kill(child, SIGINT);
                return true;
            });
    EXPECT_EQ(run.code, 130) << run.err;
    EXPECT_NE(run.out.find("Event 1: \"Audio 02_00\" at 1.000 s"), std::string::npos) << run.out;
    EXPECT_FALSE(test::fileState(file) == before) << "the take was not saved";
    const CliRun info = cli({"--json", "info", file});
    test::JsonValue project;
    ASSERT_TRUE(test::JsonReader(info.out).read(project)) << info.out;
    const test::JsonValue& events = project["project"]["tracks"][1]["events"];
    ASSERT_EQ(events.items.size(), 2u) << info.out;
    double length = 0.0;
    for (const test::JsonValue& event : events.items)
        if (event["start"].value == 1.0)
            length = event["length"].value;
    EXPECT_GT(length, 0.5) << info.out;
    EXPECT_LT(length, 8.0) << info.out;
}

// The program's ports are registered once a run: a patch bay that connects them the first time
// they appear (as a session manager restoring its connections does) finds the connections
// still there once the play or the take has started, and saw each port registered once (a
// take's inputs too). A take's inputs appear only a moment before it starts, so the bay may
// make their connections just after the start line: the check waits until it made them all.
TEST_F(CliPlayTest, PortsAreRegisteredOnceSoThatConnectionsMadeAsTheyAppearHold)
{
    const struct {
        const char* verb;
        std::vector<std::string> arguments;
        const char* started;
        std::vector<std::string> ports;
    } cases[] = {
        {"play", {"--audio", "jack", "play", "", "--to", "1"}, "Playing", {"Lumetra:out_1", "Lumetra:out_2"}},
        {"record",
         {"--audio", "jack", "record", "", "--track", "1", "--to", "1"},
         "Recording",
         {"Lumetra:in_1", "Lumetra:in_2", "Lumetra:out_1", "Lumetra:out_2"}},
    };
    const std::string file = project();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        JackTestServer server(kPeriod);
        LUMETRA_NEED_JACK(server);
        useServer(server);
        JackTestClient tap(server, "tap", 2, 2, size_t(kRate));
        ASSERT_TRUE(tap.ok());
        std::vector<std::pair<std::string, std::string>> connections;
        for (const std::string& port : c.ports)
            if (port.find(":out_") != std::string::npos)
                connections.push_back({port, "tap:in_" + port.substr(port.size() - 1)});
            else
                connections.push_back({"tap:out_" + port.substr(port.size() - 1), port});
        JackPatchBay bay(server, connections, true);
        ASSERT_TRUE(bay.ok());
        std::vector<std::string> arguments = c.arguments;
        arguments[3] = file;
        std::vector<std::string> lost;
        bool seen = false;
        size_t made = 0;
        const CliRun run = cli(arguments, [&](pid_t, const std::string& out) {
            if (out.find(c.started) == std::string::npos)
                return false;
            seen = true;
            made = bay.waitUntilMade(std::chrono::seconds(10));
            for (const auto& [from, to] : connections)
                if (jack_port_t* port = jack_port_by_name(bay.client(), from.c_str());
                    !port || !jack_port_connected_to(port, to.c_str()))
                    lost.push_back(from + " > " + to);
            return true;
        });
        ASSERT_EQ(run.code, 0) << run.err;
        ASSERT_TRUE(seen) << run.out;
        EXPECT_EQ(made, connections.size()) << "the patch bay could not make its connections while the run lasted";
        EXPECT_TRUE(lost.empty()) << lost.front() << " lost when the device started";
        std::map<std::string, int> once;
        for (const std::string& port : c.ports)
            once[port] = 1;
        EXPECT_EQ(bay.registrations(), once);
    }
}

// A take whose file cannot be written to its end (past the file size limit, as on a full
// disk) fails with 6 and leaves nothing behind: its file removed, the project as it was, so
// no event is added. The same take without the limit is kept, in a file larger than it.
TEST_F(CliPlayTest, ATakeThatCannotBeWrittenRemovesItsFileAndAddsNoEvent)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    JackTestClient card(server, "card", 0, 2, 16, true);
    ASSERT_TRUE(card.ok());
    const fs::path audio = fs::path(file).parent_path() / "Audio";
    auto files = [&] {
        std::map<std::string, uintmax_t> sizes;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(file).parent_path()))
            if (entry.is_regular_file() && entry.path() != fs::path(file))
                sizes[entry.path().string()] = entry.file_size();
        return sizes;
    };
    constexpr rlim_t kLimit = 100000; // a third of the two-second take's 24-bit frames
    const struct {
        const char* what;
        rlim_t limit;
        int code;
    } cases[] = {
        {"the take's file past the size limit", kLimit, 6},
        {"no limit", RLIM_INFINITY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::FileState before = test::fileState(file);
        const std::map<std::string, uintmax_t> filesBefore = files();
        // The child inherits the soft limit and the ignored SIGXFSZ: a write past the limit
        // then fails (EFBIG) rather than killing the program.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = std::min(c.limit, saved.rlim_max);
        struct sigaction ignore{}, previous{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previous);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const CliRun run = cli({"--audio", "jack", "record", file, "--track", "1", "--from", "0", "--to", "2"});
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::sigaction(SIGXFSZ, &previous, nullptr);
        ASSERT_EQ(run.code, c.code) << run.out << run.err;
        std::map<std::string, uintmax_t> added = files();
        for (const auto& [path, size] : filesBefore)
            added.erase(path);
        if (c.code != 0) {
            EXPECT_NE(run.err.find("the take could not be written to \"" + (audio / "Audio 01_00.aif").string() +
                                   "\": File too large"),
                      std::string::npos)
                << run.err;
            EXPECT_TRUE(added.empty()) << added.begin()->first << " was left behind";
            EXPECT_TRUE(test::fileState(file) == before) << "the project was saved";
            continue;
        }
        EXPECT_NE(run.out.find("Event 1: \"Audio 01_00\" at 0.000 s, length 2.000 s"), std::string::npos) << run.out;
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added.begin()->first, (audio / "Audio 01_00.aif").string());
        EXPECT_GT(added.begin()->second, uintmax_t(kLimit)) << "the limit would not have cut this take";
        EXPECT_FALSE(test::fileState(file) == before) << "the take was not saved";
    }
}

// The frame count and format an AIFF's COMM chunk gives, the size its SSND chunk gives and
// the sound bytes that follow that chunk's offset and block size to the end of the file (a
// take's file ends with its sound).
struct AiffHeader {
    int32_t channels = 0;
    uint32_t frames = 0;
    int32_t bits = 0;
    int64_t soundSize = -1;
    int64_t soundBytes = -1;
};

AiffHeader aiffHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    AiffHeader header;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + long(at), bytes.begin() + long(at + 4));
        const uint32_t size = be32(at + 4);
        if (id == "COMM" && at + 16 <= bytes.size()) {
            header.channels = int32_t(bytes[at + 8]) << 8 | bytes[at + 9];
            header.frames = be32(at + 10);
            header.bits = int32_t(bytes[at + 14]) << 8 | bytes[at + 15];
        } else if (id == "SSND") {
            header.soundSize = int64_t(size) - 8;
            header.soundBytes = int64_t(bytes.size()) - int64_t(at) - 16;
            break;
        }
        at += 8 + size + (size & 1);
    }
    return header;
}

// A lost server ends the run at once: the server killed a second into a take, the run exits
// with 5 saying so within half a second, keeps the take as a whole file (its header counts
// the frames it holds) and ends cleanly (no crash, no sanitizer report at exit); a play the
// same.
TEST_F(CliPlayTest, ALostServerEndsTheRunWithFiveAndKeepsTheTake)
{
    const std::string file = project();
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "record" : "play");
        JackTestServer server(kPeriod);
        LUMETRA_NEED_JACK(server);
        useServer(server);
        jack_client_t* watch = server.openClient("watch");
        ASSERT_NE(watch, nullptr);
        std::vector<std::string> arguments = {"--audio", "jack", "play", file, "--to", "20"};
        if (recording)
            arguments = {"--audio", "jack", "record", file, "--track", "1", "--from", "1", "--to", "20"};
        const auto began = std::chrono::steady_clock::now();
        double tookAfterKill = 0.0;
        const CliRun run = cli(arguments, [&](pid_t, const std::string& out) {
            if (out.find(recording ? "Recording" : "Playing") == std::string::npos)
                return false;
            const jack_nframes_t start = jack_frame_time(watch);
            while (jack_frame_time(watch) - start < jack_nframes_t(kRate))
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
            ::lumetra::audio::testing::closeTestClient(watch);
            watch = nullptr;
            server.stop();
            tookAfterKill = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            return true;
        });
        if (watch)
            ::lumetra::audio::testing::closeTestClient(watch);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_EQ(run.code, 5) << run.out << run.err;
        EXPECT_NE(run.err.find("the JACK server stopped"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        EXPECT_LT(took - tookAfterKill, 0.5) << "the run went on after the server stopped";
        if (!recording)
            continue;
        EXPECT_NE(run.out.find("Event 2: \"Audio 01_00\" at 1.000 s"), std::string::npos) << run.out << run.err;
        const CliRun info = cli({"--json", "info", file});
        test::JsonValue project;
        ASSERT_TRUE(test::JsonReader(info.out).read(project)) << info.out;
        const test::JsonValue& events = project["project"]["tracks"][0]["events"];
        ASSERT_EQ(events.items.size(), 2u) << "the take was not saved\n" << info.out;
        EXPECT_EQ(info.out.find("\"offline\":true"), std::string::npos) << info.out;
        // The file's header gives the take's true length: as many frames as its sound data
        // holds, about the second recorded before the loss.
        const AiffHeader header = aiffHeader((fs::path(file).parent_path() / "Audio" / "Audio 01_00.aif").string());
        ASSERT_GT(header.channels, 0) << "no COMM chunk";
        EXPECT_EQ(int64_t(header.frames) * header.channels * (header.bits / 8), header.soundBytes);
        EXPECT_EQ(header.soundSize, header.soundBytes);
        EXPECT_GT(header.frames, uint32_t(kRate / 2));
        EXPECT_LT(header.frames, uint32_t(3 * kRate));
    }
}

// The notes of a Standard MIDI File: tick of each note-on (velocity above 0) and its key, in
// file order, with the file's ticks a quarter.
struct SmfNotes {
    uint32_t perQuarter = 0;
    std::vector<std::pair<uint32_t, uint8_t>> ons;
};
SmfNotes readSmfNotes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SmfNotes notes;
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | b[at + size_t(i)];
        return v;
    };
    if (b.size() < 14)
        return notes;
    notes.perQuarter = be(12, 2);
    for (size_t at = 14; at + 8 <= b.size();) {
        const size_t end = std::min(b.size(), at + 8 + be(at + 4, 4));
        size_t p = at + 8;
        uint32_t tick = 0;
        uint8_t status = 0;
        while (p < end) {
            uint32_t delta = 0;
            do
                delta = delta << 7 | (b[p] & 0x7F);
            while (b[p++] & 0x80 && p < end);
            tick += delta;
            if (b[p] & 0x80)
                status = b[p++];
            if (status == 0xFF) {
                p += 1;
                uint32_t length = 0;
                do
                    length = length << 7 | (b[p] & 0x7F);
                while (b[p++] & 0x80 && p < end);
                p += length;
            } else if (status == 0xF0 || status == 0xF7) {
                uint32_t length = 0;
                do
                    length = length << 7 | (b[p] & 0x7F);
                while (b[p++] & 0x80 && p < end);
                p += length;
            } else {
                const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if ((status & 0xF0) == 0x90 && data == 2 && b[p + 1] > 0)
                    notes.ons.emplace_back(tick, b[p]);
                p += size_t(data);
            }
        }
        at = end;
    }
    return notes;
}

// A MIDI track recorded from a keyboard on JACK: the keyboard's MIDI input is connected to
// the program's by itself (the track takes "All MIDI Inputs"), and the notes its client
// sends at known frames of JACK's transport land in the take where they were played as the
// program's audio was heard, as an audio take does: at those frames less the capture latency
// the server reports for the program's MIDI input and the playback latency of its audio
// output, within a tick; the take is saved and printed.
TEST_F(CliPlayTest, ARecordOnAMidiTrackTakesAJackKeyboardsNotesAtTheirFrames)
{
    const std::string file = project();
    ASSERT_EQ(cli({"add-track", file, "--kind", "MIDI"}).code, 0);
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    constexpr jack_nframes_t kLatency = 96;
    // Note-ons at frames off the periods, each let go 0.1 s later.
    const std::vector<jack_nframes_t> frames = {kRate * 5 / 4 + 17, kRate * 3 / 2 + 255, 2 * kRate + 1,
                                                kRate * 5 / 2 + 129};
    std::vector<JackKeyboard::Message> messages;
    for (size_t i = 0; i < frames.size(); ++i) {
        messages.push_back({frames[i], 0x90, uint8_t(60 + i), 100});
        messages.push_back({frames[i] + kRate / 10, 0x80, uint8_t(60 + i), 0});
    }
    JackKeyboard keys(server, messages, kLatency);
    ASSERT_TRUE(keys.ok());

    int64_t capture = -1, playback = -1;
    const CliRun run = cli({"--audio", "jack", "record", file, "--track", "3", "--from", "1", "--to", "3"},
                           [&](pid_t, const std::string& out) {
                               if (out.find("Recording") == std::string::npos)
                                   return false;
                               capture = keys.fedCaptureLatency();
                               playback = int64_t(reportedLatency(keys.client(), "Lumetra:out_1", JackPlaybackLatency));
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(keys.sent(), messages.size());
    EXPECT_EQ(capture, int64_t(kLatency)) << "the keyboard feeds the program's MIDI input";
    ASSERT_GT(playback, 0);
    EXPECT_NE(run.out.find("Track 3: MIDI"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(", 4 events"), std::string::npos) << run.out;

    const std::string exported = folder / "take.mid";
    ASSERT_EQ(cli({"export-midi", file, exported}).code, 0);
    const SmfNotes notes = readSmfNotes(exported);
    ASSERT_EQ(notes.ons.size(), frames.size());
    // 120 BPM: two quarters a second.
    for (size_t i = 0; i < frames.size(); ++i) {
        const double expected = double(int64_t(frames[i]) - capture - playback) / kRate * 2.0 * notes.perQuarter;
        EXPECT_EQ(notes.ons[i].second, 60 + i);
        EXPECT_NEAR(double(notes.ons[i].first), expected, 1.0) << "note " << i;
        std::printf("note %zu: tick %u, the frame less the latencies (%lld, %lld) gives %.2f\n", i, notes.ons[i].first,
                    (long long)capture, (long long)playback, expected);
    }
}

// A MIDI take following JACK across a locate while JACK rolls: JACK rolls from 1 s, is located
// to 5 s and rolls on; the keyboard's notes before the locate are the first take's, those
// after it the next take's, each at its frame less the latencies (within a tick). Before,
// the notes after the locate were not recorded.
TEST_F(CliPlayTest, AMidiTakeFollowingJackGoesOnAsANewTakeAfterALocateWhileJackRolls)
{
    const std::string file = project();
    ASSERT_EQ(cli({"add-track", file, "--kind", "MIDI"}).code, 0);
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    constexpr jack_nframes_t kLatency = 96;
    constexpr jack_nframes_t kFirst = jack_nframes_t(kRate), kLocated = jack_nframes_t(5 * kRate);
    // Note-ons at frames off the periods, half a second into each roll and later (a take
    // begins a moment after JACK rolls), each let go 0.1 s later.
    const std::vector<jack_nframes_t> frames = {kRate * 3 / 2 + 17, kRate * 7 / 4 + 255, kRate * 11 / 2 + 1,
                                                kRate * 23 / 4 + 129};
    std::vector<JackKeyboard::Message> messages;
    for (size_t i = 0; i < frames.size(); ++i) {
        messages.push_back({frames[i], 0x90, uint8_t(60 + i), 100});
        messages.push_back({frames[i] + kRate / 10, 0x80, uint8_t(60 + i), 0});
    }
    JackKeyboard keys(server, messages, kLatency);
    JackTransportTap tap(server, size_t(kRate) * 20, size_t(kRate) * 20 / kPeriod);
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(tap.ok());
    int64_t playback = -1;
    const CliRun run = cli({"--audio", "jack", "record", file, "--track", "3", "--sync", "jack"},
                           [&](pid_t, const std::string& out) {
                               if (out.find("Waiting") == std::string::npos)
                                   return false;
                               tap.record();
                               jack_transport_locate(tap.client(), kFirst);
                               jack_transport_start(tap.client());
                               EXPECT_TRUE(tap.waitRolling(size_t(kRate)));
                               jack_transport_locate(tap.client(), kLocated);
                               EXPECT_TRUE(tap.waitRolling(size_t(kRate)));
                               jack_transport_stop(tap.client());
                               playback = int64_t(reportedLatency(keys.client(), "Lumetra:out_1", JackPlaybackLatency));
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(keys.sent(), messages.size());
    ASSERT_GT(playback, 0);
    EXPECT_EQ(rollingStretches(tap).size(), 2u);
    // A take each side of the locate, each of two notes.
    EXPECT_NE(run.out.find("Track 3: MIDI"), std::string::npos) << run.out;
    size_t takes = 0;
    for (size_t at = run.out.find(", 2 events"); at != std::string::npos; at = run.out.find(", 2 events", at + 1))
        ++takes;
    EXPECT_EQ(takes, 2u) << run.out;

    const std::string exported = folder / "relocated.mid";
    ASSERT_EQ(cli({"export-midi", file, exported}).code, 0);
    const SmfNotes notes = readSmfNotes(exported);
    ASSERT_EQ(notes.ons.size(), frames.size()) << run.out;
    const int64_t capture = int64_t(kLatency);
    for (size_t i = 0; i < frames.size(); ++i) {
        const double expected = double(int64_t(frames[i]) - capture - playback) / kRate * 2.0 * notes.perQuarter;
        EXPECT_EQ(notes.ons[i].second, 60 + i);
        EXPECT_NEAR(double(notes.ons[i].first), expected, 1.0) << "note " << i;
        std::printf("note %zu: tick %u, the frame less the latencies (%lld, %lld) gives %.2f\n", i, notes.ons[i].first,
                    (long long)capture, (long long)playback, expected);
    }
}

// The same take with the program itself stopped twice early in it (SIGSTOP for 20 and for 24
// periods between two notes, as a machine's load holds a process up): every note after the
// stalls, up to the take's end, still lands at its frame less the latencies within a tick.
// The block times had been smoothed through the stalls and bent by up to two periods about
// half a second later: the notes played then came 2.7 to 7.7 ms off.
TEST_F(CliPlayTest, ARecordOnAMidiTrackKeepsItsNotesOnTheirFramesAfterTheProgramItselfStalls)
{
    const std::string file = project();
    ASSERT_EQ(cli({"add-track", file, "--kind", "MIDI"}).code, 0);
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    constexpr jack_nframes_t kLatency = 96;
    // Two notes with a stall after each, then a note every tenth of a second to the take's end,
    // at frames off the periods.
    std::vector<jack_nframes_t> frames = {kRate * 5 / 4 + 17, kRate * 3 / 2 + 255};
    for (int n = 0; n < 12; ++n)
        frames.push_back(jack_nframes_t(kRate * 9 / 5 + n * kRate / 10 + (n * 37) % kPeriod));
    std::vector<JackKeyboard::Message> messages;
    for (size_t i = 0; i < frames.size(); ++i) {
        messages.push_back({frames[i], 0x90, uint8_t(40 + i), 100});
        messages.push_back({frames[i] + kRate / 20, 0x80, uint8_t(40 + i), 0});
    }
    JackKeyboard keys(server, messages, kLatency);
    ASSERT_TRUE(keys.ok());
    // After the note-offs of the first and the second note: each stall ends some 0.1 s before
    // the next note-on (a note sent while the program is stopped would be lost to it).
    struct Stall {
        size_t afterSent;
        int periods;
    };
    const std::vector<Stall> stalls = {{2, 20}, {4, 24}};
    auto waitSent = [&](size_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (keys.sent() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a poll
        return keys.sent() >= count;
    };
    int64_t capture = -1, playback = -1;
    const CliRun run = cli({"--audio", "jack", "record", file, "--track", "3", "--from", "1", "--to", "3"},
                           [&](pid_t child, const std::string& out) {
                               if (out.find("Recording") == std::string::npos)
                                   return false;
                               capture = keys.fedCaptureLatency();
                               playback = int64_t(reportedLatency(keys.client(), "Lumetra:out_1", JackPlaybackLatency));
                               for (const Stall& stall : stalls) {
                                   EXPECT_TRUE(waitSent(stall.afterSent));
                                   ::kill(child, SIGSTOP);
                                   // The forced stall: the program's periods pass without it.
                                   std::this_thread::sleep_for(
                                       std::chrono::microseconds(int64_t(stall.periods) * 1000000 * kPeriod / kRate));
                                   ::kill(child, SIGCONT);
                               }
                               return true;
                           });
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(keys.sent(), messages.size());
    EXPECT_EQ(capture, int64_t(kLatency));
    ASSERT_GT(playback, 0);
    EXPECT_NE(run.out.find(", " + std::to_string(frames.size()) + " events"), std::string::npos) << run.out;

    const std::string exported = folder / "take.mid";
    ASSERT_EQ(cli({"export-midi", file, exported}).code, 0);
    const SmfNotes notes = readSmfNotes(exported);
    ASSERT_EQ(notes.ons.size(), frames.size());
    double worst = 0.0;
    for (size_t i = 0; i < frames.size() && i < notes.ons.size(); ++i) {
        // The frame the note went out at (a period's first past its own where the keyboard's
        // client missed the one holding it).
        const int64_t sent = int64_t(keys.sentFrame(2 * i));
        const double expected = double(sent - capture - playback) / kRate * 2.0 * notes.perQuarter;
        EXPECT_EQ(notes.ons[i].second, 40 + i);
        EXPECT_NEAR(double(notes.ons[i].first), expected, 1.0) << "note " << i << ", sent at frame " << sent;
        const double ms = (double(notes.ons[i].first) - expected) / (2.0 * notes.perQuarter) * 1e3;
        worst = std::abs(ms) > std::abs(worst) ? ms : worst;
    }
    std::printf("%zu notes after two stalls of the program, the farthest %+.2f ms off its frame\n", frames.size(),
                worst);
}

// A cycle record over [1 s, 2 s), ended by an interrupt in its third pass: a take a pass, each
// from the left locator and no longer than the cycle, printed and saved; the passes hold the
// card's frames end to end (no frame lost or doubled at a wrap).
TEST_F(CliPlayTest, ACycleRecordOnJackKeepsATakeAPassAndEveryFrameAcrossTheWraps)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string file = project();
    JackTestClient card(server, "card", 0, 2, 16, true);
    ASSERT_TRUE(card.ok());

    const CliRun run = cli({"--json", "--audio", "jack", "record", file, "--track", "1", "--from", "1", "--to", "2",
                            "--cycle"},
                           [&](pid_t child, const std::string& out) {
                               if (out.find("{\"record\":{\"state\":\"started\"") == std::string::npos)
                                   return false;
                               const jack_nframes_t start = jack_frame_time(card.client());
                               while (jack_frame_time(card.client()) - start < jack_nframes_t(2.5 * kRate))
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
                               ::kill(child, SIGINT);
                               return true;
                           });
    ASSERT_EQ(run.code, 130) << run.err;
    std::vector<test::JsonValue> printed;
    for (size_t at = run.out.find("{\"take\""); at != std::string::npos; at = run.out.find("{\"take\"", at + 1)) {
        test::JsonValue json;
        ASSERT_TRUE(test::JsonReader(run.out.substr(at, run.out.find('\n', at) - at)).read(json)) << run.out;
        printed.push_back(json["take"]["event"]);
    }
    ASSERT_GE(printed.size(), 2u) << run.out;
    for (const test::JsonValue& take : printed) {
        EXPECT_DOUBLE_EQ(take["start"].value, 1.0) << run.out;
        EXPECT_LE(take["length"].value, 1.0) << run.out;
    }
    for (size_t i = 0; i + 1 < printed.size(); ++i)
        EXPECT_DOUBLE_EQ(printed[i]["length"].value, 1.0) << "pass " << i << " is whole\n" << run.out;

    // Saved: the tone and every take.
    const CliRun info = cli({"--json", "info", file});
    ASSERT_EQ(info.code, 0) << info.err;
    test::JsonValue project;
    ASSERT_TRUE(test::JsonReader(info.out).read(project)) << info.out;
    EXPECT_EQ(project["project"]["tracks"][0]["events"].items.size(), printed.size() + 1) << info.out;
    // The recorded file: the card's codes one after the other across every wrap, but where a
    // dropout was reported.
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(file).parent_path() / "Audio"))
        if (entry.is_regular_file() && entry.path().stem().string().rfind("Audio 01", 0) == 0)
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::vector<float> recorded = samples(files[0].string());
    ASSERT_GE(recorded.size(), size_t(2 * 2 * kRate));
    int64_t breaks = 0;
    for (size_t f = 1; f < recorded.size() / 2; ++f) {
        const double step = double(recorded[2 * f]) - double(recorded[2 * (f - 1)]) - 1.0 / 65536.0;
        breaks += std::abs(step) > 1e-6 && std::abs(step + 1.0) > 1e-5;
    }
    if (const int64_t dropouts = reportedDropouts(run.out) + int64_t(card.xruns()); dropouts == 0) {
        EXPECT_EQ(breaks, 0) << "frames lost or doubled across the wraps";
    } else {
        std::printf("%lld dropouts reported: %lld breaks in the recorded frames\n", (long long)dropouts, (long long)breaks);
    }
}

// A device at another rate is said, not played fast and off pitch: a 44.1 kHz project on a
// 48 kHz server exits 5 naming both rates (in text and JSON runs, for play and record) and
// leaves the project as it was, unless --allow-rate, which plays and says so.
TEST_F(CliPlayTest, ARateMismatchIsSaidUnlessAllowed)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string dir = folder / "Rate";
    const std::string file = dir + "/Rate.lpr";
    ASSERT_EQ(cli({"new", dir, "--rate", "44100"}).code, 0);
    ASSERT_EQ(cli({"add-track", file, "--kind", "Audio"}).code, 0);
    const test::FileState before = test::fileState(file);
    const std::string said = "the project runs at 44100 Hz, the JACK server at 48000 Hz";
    const struct {
        std::vector<std::string> arguments;
        int code;
        const char* says;
    } cases[] = {
        {{"--audio", "jack", "play", file, "--to", "0.3"}, 5, ""},
        {{"--json", "--audio", "jack", "play", file, "--to", "0.3"}, 5, ""},
        {{"--audio", "jack", "record", file, "--track", "1", "--to", "0.3"}, 5, ""},
        {{"--audio", "jack", "play", file, "--to", "0.3", "--allow-rate"}, 0, "; playing anyway (--allow-rate)"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << test::joined(c.arguments) << "\n" << run.err;
        EXPECT_NE(run.err.find(said + c.says), std::string::npos) << test::joined(c.arguments) << "\n" << run.err;
        // Only the true reason: no alert about a sample clock before it.
        EXPECT_EQ(run.err.find("Samplerate could not be set"), std::string::npos) << test::joined(c.arguments)
                                                                                   << "\n" << run.err;
        EXPECT_EQ(run.out.find("\"device\":\"JACK\"") != std::string::npos ||
                      run.out.find("on \"JACK\"") != std::string::npos,
                  c.code == 0)
            << test::joined(c.arguments) << "\n" << run.out;
    }
    EXPECT_TRUE(test::fileState(file) == before) << "the project file changed";
}

// The device is the one --audio names, whatever audio driver the window's Device Setup
// stored ("BsioDriver" in the audio deck's settings): a stored virtual device took
// `--audio jack` onto it, and the run said it played there.
TEST_F(CliPlayTest, TheDeviceIsTheOneTheCommandLineNamesWhateverDriverTheSetupStored)
{
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    useServer(server);
    const std::string dir = folder / "Driver";
    const std::string file = dir + "/Driver.lpr";
    ASSERT_EQ(cli({"new", dir, "--rate", "48000"}).code, 0);
    ASSERT_EQ(cli({"add-track", file, "--kind", "Audio"}).code, 0);
    const auto storeDriver = [this](const char* driver) {
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        const std::string before = saved ? saved : "";
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        FDefaultPool::load("Defaults", "Lumetra", 1);
        ASSERT_TRUE(FDefaultPool::applyLoaded());
        ASSERT_TRUE(FDefaultPool::setObject(ZOVDeck::kDeviceName, "BsioDriver", new CmString(driver), 0));
        ASSERT_TRUE(FDefaultPool::save());
        FDefaultPool::resetForTesting();
        if (saved)
            ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    };
    const struct {
        const char* stored;
        std::vector<std::string> arguments;
        const char* device;
    } cases[] = {
        {"Virtual Audio", {"--audio", "jack", "play", file, "--to", "0.3"}, "JACK"},
        {"Virtual Audio", {"--audio", "jack", "record", file, "--track", "1", "--to", "0.3"}, "JACK"},
        {"JACK", {"play", file, "--to", "0.3"}, "Virtual Audio"},
        {"JACK", {"--audio", "jack", "play", file, "--to", "0.3"}, "JACK"},
    };
    for (const auto& c : cases) {
        storeDriver(c.stored);
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.code, 0) << c.stored << ": " << test::joined(c.arguments) << "\n" << run.err;
        EXPECT_NE(run.out.find(std::string("on \"") + c.device + "\" from"), std::string::npos)
            << c.stored << ": " << test::joined(c.arguments) << "\n" << run.out;
    }
}

TEST_F(CliPlayTest, AnInterruptStopsPlayWith130AndLeavesTheProjectAsItWas)
{
    const std::string file = project();
    const test::FileState before = test::fileState(file);
    auto sent = std::chrono::steady_clock::time_point{};
    const CliRun run = cli({"play", file, "--cycle", "--from", "0", "--to", "1"}, [&](pid_t child, const std::string& out) {
        if (out.find("Playing") == std::string::npos)
            return false;
        sent = std::chrono::steady_clock::now();
        ::kill(child, SIGINT);
        return true;
    });
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(run.code, 130) << run.err;
    EXPECT_NE(run.out.find("Stopped at"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("interrupted"), std::string::npos) << run.out;
    EXPECT_TRUE(test::fileState(file) == before) << "the project file changed";
    std::printf("interrupt to exit: %.3f s\n", took);
}

TEST_F(CliPlayTest, BadInputIsRefusedBeforeAnythingPlays)
{
    const std::string file = project();
    ASSERT_EQ(cli({"add-track", file, "--kind", "MIDI"}).code, 0);
    const test::FileState before = test::fileState(file);
    const struct {
        std::vector<std::string> arguments;
        int code;
        const char* says;
    } cases[] = {
        {{"record", file, "--track", "4"}, 1, "there is no track 4; the project has 3 tracks"},
        {{"record", file, "--from", "1"}, 1, "record needs --track"},
        {{"play", file, "--from", "2", "--to", "2"}, 1, "--from must be before --to"},
        {{"play", file, "--from", "3", "--to", "1"}, 1, "--from must be before --to"},
        {{"play", file, "--from", "2.2"}, 2, "nothing to play from 2.200 s: the range ends at 2.200 s"},
        {{"play", file, "--midi-out", "Nowhere:0", "--to", "1"}, 2, "no MIDI destination \"Nowhere:0\""},
        {{"--audio", "alsa:lumetra-no-such-card", "play", file}, 5, "\"lumetra-no-such-card\""},
        {{"--audio", "alsa:lumetra-no-such-card", "record", file, "--track", "1"}, 5, "\"lumetra-no-such-card\""},
        {{"play", file, "--cycle", "--track", "1"}, 1, "play takes no option \"--track\""},
        {{"play", file, "--sync", "jack", "--to", "1"}, 2, "--sync jack needs the JACK audio device"},
        {{"record", file, "--track", "1", "--sync", "jack"}, 2, "--sync jack needs the JACK audio device"},
        {{"play", file, "--send-clock", "Nowhere:0", "--to", "1"}, 2, "no MIDI destination \"Nowhere:0\""},
        {{"play", file, "--send-mtc", "Nowhere:1", "--to", "1"}, 2, "no MIDI destination \"Nowhere:1\""},
        {{"play", file, "--mmc", "Nowhere:2", "--to", "1"}, 2, "no MIDI destination \"Nowhere:2\""},
        {{"record", file, "--track", "1", "--mmc", "Nowhere:3"}, 2, "no MIDI destination \"Nowhere:3\""},
        {{"play", file, "--sync", "mtc"}, 1, "--sync takes \"jack\", not \"mtc\""},
        {{"play", file, "--jack-transport", "maybe"}, 1, "--jack-transport takes \"on\" or \"off\""},
        {{"play", file, "--timebase=1"}, 1, "--timebase takes no value"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << test::joined(c.arguments) << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << test::joined(c.arguments) << "\n" << run.err;
        EXPECT_EQ(run.out.find("Playing"), std::string::npos) << test::joined(c.arguments);
    }
    EXPECT_TRUE(test::fileState(file) == before) << "the project file changed";
}

}} // namespace
} // namespace lumetra
