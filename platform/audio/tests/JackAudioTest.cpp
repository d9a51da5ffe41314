// The JACK backend on a JACK server of each test's own (the dummy driver, no sound card):
// the device and its properties as the server has them, a round trip through the device's
// ports to and from test clients on the same server, and what the server does under a
// running device (its period changed, its shut-down).

#include <gtest/gtest.h>

#include <algorithm>

#include <jack/jack.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/JackAudio.h"
#include "platform/audio/PropertyAccess.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/audio/tests/JackTestServer.h"

#if defined(__SANITIZE_THREAD__)
// The server hands port buffers from one client's thread to the next through futexes in
// shared memory, which ThreadSanitizer cannot see: the test clients' reads and writes of
// those buffers would all look like races with the device's.
extern "C" const char* __tsan_default_suppressions() {
    return "race:lumetra::audio::testing::JackTestClient::process\n";
}
#endif

namespace lumetra::audio {
namespace {

using testing::frameCode;
using testing::JackTestServer;
using TestClient = testing::JackTestClient;
constexpr auto kBound = std::chrono::seconds(20);

template <typename Condition>
bool waitFor(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
    return true;
}

// What the device's test procedure saw and wrote.
struct ProcLog {
    static constexpr size_t kRoom = 188 * 256;  // whole periods
    std::atomic<uint64_t> calls{0};
    std::atomic<uint32_t> frames{0};
    std::atomic<uint32_t> inputChannels{0};
    std::atomic<uint32_t> outputChannels{0};
    // The first input channel, kept from the first period or the latest restart on, with
    // each sample's frame; the procedure owns the room until it is full.
    std::vector<float> input = std::vector<float>(kRoom, -1.0f);
    std::atomic<size_t> inputFilled{0};
    std::atomic<bool> restart{false};
    std::atomic<float> lastInput{0.0f};
    std::vector<uint64_t> inputFrames = std::vector<uint64_t>(kRoom, 0);
    std::atomic<uint64_t> lastHostTime{0};
    std::atomic<bool> hostTimeRose{true};
};

// Writes frameCode of its sample time to output channel 0 and its negation to channel 1,
// and keeps the first input channel.
Status codeProc(DeviceID, const TimeStamp* now, const BufferList* input, const TimeStamp*, BufferList* output,
                const TimeStamp*, void* data) {
    auto* log = static_cast<ProcLog*>(data);
    const uint64_t call = log->calls.load(std::memory_order_relaxed);
    const uint64_t last = log->lastHostTime.exchange(now->hostTime, std::memory_order_relaxed);
    if (call > 0 && now->hostTime <= last) log->hostTimeRose.store(false, std::memory_order_relaxed);
    const auto start = static_cast<uint64_t>(now->sampleTime);
    if (output && output->numberBuffers == 1) {
        const Buffer& b = output->buffers[0];
        const uint32_t frames = b.dataByteSize / (4 * b.numberChannels);
        log->frames.store(frames, std::memory_order_relaxed);
        log->outputChannels.store(b.numberChannels, std::memory_order_relaxed);
        auto* out = static_cast<float*>(b.data);
        for (uint32_t f = 0; f < frames; ++f) {
            out[f * b.numberChannels] = frameCode(start + f);
            if (b.numberChannels > 1) out[f * b.numberChannels + 1] = -frameCode(start + f);
        }
    }
    if (input && input->numberBuffers == 1) {
        const Buffer& b = input->buffers[0];
        log->inputChannels.store(b.numberChannels, std::memory_order_relaxed);
        const uint32_t frames = b.dataByteSize / (4 * b.numberChannels);
        if (log->restart.load(std::memory_order_acquire)) {
            log->inputFilled.store(0, std::memory_order_relaxed);
            log->restart.store(false, std::memory_order_release);
        }
        const size_t at = log->inputFilled.load(std::memory_order_relaxed);
        const auto* in = static_cast<const float*>(b.data);
        size_t n = 0;
        for (; n < frames && at + n < ProcLog::kRoom; ++n) {
            log->input[at + n] = in[n * b.numberChannels];
            log->inputFrames[at + n] = start + n;
        }
        log->inputFilled.store(at + n, std::memory_order_release);
        if (frames) log->lastInput.store(in[(frames - 1) * b.numberChannels], std::memory_order_relaxed);
    }
    log->calls.fetch_add(1, std::memory_order_release);
    return kNoError;
}

struct Heard {
    std::atomic<int> alive{0};
    std::atomic<int> size{0};
};

class JackAudioTest : public ::testing::Test {
protected:
    void SetUp() override { LUMETRA_NEED_JACK(server_); }

    std::unique_ptr<JackAudio> open(bool connect = true) {
        JackAudioOptions options;
        options.serverName = server_.name();
        options.connectPorts = connect;
        return std::make_unique<JackAudio>(options);
    }
    // The device, running the test procedure with `log` (which must outlive it); null when
    // it is not there or did not start.
    std::unique_ptr<JackAudio> started(ProcLog& log, bool connect = true) {
        auto jack = open(connect);
        if (!jack->present() || jack->deviceAddIOProc(jack->device(), &codeProc, &log) != kNoError ||
            jack->deviceStart(jack->device(), &codeProc) != kNoError)
            return nullptr;
        return jack;
    }

    JackTestServer server_;
};

TEST(JackAudioAbsent, NoServerMeansNoDeviceAndNothingPrinted) {
    for (bool byVariable : {false, true}) {
        JackAudioOptions options;
        if (byVariable)
            setenv("LUMETRA_JACK_SERVER", "lumetra-no-such-server", 1);
        else
            options.serverName = "lumetra-no-such-server";
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        {
            JackAudio jack(options);
            EXPECT_FALSE(jack.present());
            EXPECT_TRUE(jack.devices().empty());
            EXPECT_EQ(jack.defaultOutputDevice(), 0u);
            EXPECT_FALSE(jack.ownsObject(0x4A410001));
        }
        const std::string said = ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
        unsetenv("LUMETRA_JACK_SERVER");
        EXPECT_EQ(said, "") << (byVariable ? "LUMETRA_JACK_SERVER" : "option");
    }
}

TEST_F(JackAudioTest, TheDeviceIsListedFirstAndNamesTheServersRatePeriodAndLatency) {
    // The variable names the server as the option would.
    setenv("LUMETRA_JACK_SERVER", server_.name().c_str(), 1);
    JackAudio jack;
    unsetenv("LUMETRA_JACK_SERVER");
    ASSERT_TRUE(jack.present());
    EXPECT_EQ(jack.clientName(), "Lumetra");
    installBackends({&jack, &VirtualAudio::instance()});
    DeviceID ids[8] = {};
    uint32_t listed = sizeof ids;
    ASSERT_EQ(hardwareGetProperty(kHardwareDevices, &listed, ids), kNoError);
    const std::vector<DeviceID> list(ids, ids + listed / sizeof(DeviceID));
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front(), jack.device());
    DeviceID defaultOutput = 0;
    ASSERT_EQ(readHardwareProperty(kHardwareDefaultOutput, &defaultOutput, sizeof defaultOutput), kNoError);
    EXPECT_EQ(defaultOutput, jack.device());

    const DeviceID d = jack.device();
    char text[128] = {};
    ASSERT_EQ(readDeviceProperty(d, 0, false, kDeviceName, text, sizeof text), kNoError);
    EXPECT_STREQ(text, "JACK");
    ASSERT_EQ(readDeviceProperty(d, 0, false, kDeviceMaker, text, sizeof text), kNoError);
    EXPECT_STREQ(text, "JACK Audio Connection Kit");
    for (bool in : {false, true}) {
        uint32_t value = 0;
        EXPECT_EQ(readDeviceValue(d, in, kDeviceTransportType, &value), kNoError);
        EXPECT_EQ(value, kTransportOther);
        EXPECT_EQ(readDeviceValue(d, in, kDeviceIsAlive, &value), kNoError);
        EXPECT_EQ(value, 1u);
        EXPECT_EQ(readDeviceValue(d, in, kDeviceBufferFrameSize, &value), kNoError);
        EXPECT_EQ(value, 256u);
        ValueRange range;
        EXPECT_EQ(readDeviceValue(d, in, kDeviceBufferFrameSizeRange, &range), kNoError);
        EXPECT_EQ(range.minimum, 256.0);
        EXPECT_EQ(range.maximum, 256.0);
        uint32_t size = 99;
        EXPECT_EQ(deviceGetProperty(d, 0, in, kDeviceClockSources, &size, text), kNoError);
        EXPECT_EQ(size, 0u) << "no clock sources";
        // The latency is the one the server gives its physical port, less the period it counts
        // (the device's buffer, which its user adds itself).
        TestClient probe(server_, "probe", 0, 0, 0);
        ASSERT_TRUE(probe.ok());
        const char** physical = jack_get_ports(probe.client(), nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | (in ? JackPortIsOutput : JackPortIsInput));
        ASSERT_NE(physical, nullptr);
        jack_latency_range_t expected{};
        jack_port_get_latency_range(jack_port_by_name(probe.client(), physical[0]),
                                    in ? JackCaptureLatency : JackPlaybackLatency, &expected);
        jack_free(physical);
        EXPECT_EQ(readDeviceValue(d, in, kDeviceLatency, &value), kNoError);
        EXPECT_EQ(value, expected.max - 256u) << (in ? "input" : "output");
        EXPECT_GE(expected.max, 256u) << "the server counts its period";
    }
    // Every physical format is the server's rate; another rate is not the device's to give.
    StreamID stream = 0;
    ASSERT_EQ(readDeviceValue(d, false, kDeviceStreams, &stream), kNoError);
    StreamFormat formats[16];
    uint32_t size = sizeof formats;
    ASSERT_EQ(streamGetProperty(stream, 0, kStreamPhysicalFormats, &size, formats), kNoError);
    ASSERT_EQ(size / sizeof(StreamFormat), std::size(JackAudio::kChannelCounts));
    for (size_t i = 0; i < size / sizeof(StreamFormat); ++i) {
        EXPECT_EQ(formats[i].sampleRate, 48000.0);
        EXPECT_EQ(formats[i].channelsPerFrame, JackAudio::kChannelCounts[i]);
        EXPECT_EQ(formats[i].formatFlags & kFormatFlagIsFloat, kFormatFlagIsFloat);
    }
    StreamFormat wanted = formats[4];  // 8 channels
    wanted.sampleRate = 44100.0;
    EXPECT_EQ(writeStreamProperty(stream, 0, kStreamPhysicalFormat, &wanted, sizeof wanted), kUnsupportedFormat);
    StreamFormat match;
    match.sampleRate = 44100.0;
    ASSERT_EQ(readDeviceValue(d, false, kDeviceStreamFormatMatch, &match), kNoError);
    EXPECT_EQ(match.sampleRate, 48000.0);
    wanted.sampleRate = 48000.0;
    EXPECT_EQ(writeStreamProperty(stream, 0, kStreamPhysicalFormat, &wanted, sizeof wanted), kNoError);
    StreamFormat current;
    ASSERT_EQ(readDeviceValue(d, false, kDeviceStreamFormat, &current), kNoError);
    EXPECT_EQ(current.channelsPerFrame, 8u);
    wanted.channelsPerFrame = 3;  // not offered
    EXPECT_EQ(writeStreamProperty(stream, 0, kStreamPhysicalFormat, &wanted, sizeof wanted), kUnsupportedFormat);
    resetBackends();
}

// What the server says of its real time, for a default server (real time at 10), one at 70
// and one without real time; while the device runs, the program's threads follow it.
TEST(JackAudioPriorities, TheServersPrioritiesAreReadAndHeldForTheThreadsWhileTheDeviceRuns) {
    const struct {
        const char* name;
        std::vector<std::string> serverArgs;
        bool realTime;
        int32_t server; // the server's own priority
    } cases[] = {{"default", {}, true, 10}, {"-P 70", {"-P", "70"}, true, 70}, {"-r", {"-r"}, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JackTestServer server(256, 0, {}, c.serverArgs);
        LUMETRA_NEED_JACK(server);
        JackAudioOptions options;
        options.serverName = server.name();
        options.connectPorts = false;
        JackAudio jack(options);
        ASSERT_TRUE(jack.present());
        const posix::AudioServerPriorities said = jack.serverPriorities();
        EXPECT_TRUE(said.present);
        EXPECT_EQ(said.realTime, c.realTime);
        if (c.realTime) {
            // Its clients' threads below its own, the most a client may take below it too.
            EXPECT_GE(said.client, 1);
            EXPECT_LT(said.client, c.server);
            EXPECT_GE(said.clientMax, said.client);
            EXPECT_LT(said.clientMax, c.server);
        }
        EXPECT_EQ(posix::audioServerPriorities(), posix::AudioServerPriorities{}) << "not before the device runs";
        ProcLog log;
        const DeviceID d = jack.device();
        ASSERT_EQ(jack.deviceAddIOProc(d, &codeProc, &log), kNoError);
        ASSERT_EQ(jack.deviceStart(d, &codeProc), kNoError);
        const posix::AudioServerPriorities held = posix::audioServerPriorities();
        EXPECT_TRUE(held.present);
        EXPECT_EQ(held.realTime, said.realTime);
        if (said.realTime) {
            EXPECT_EQ(held.client, said.client);
            EXPECT_EQ(held.clientMax, said.clientMax);
        }
        ASSERT_EQ(jack.deviceStop(d, &codeProc), kNoError);
        EXPECT_EQ(posix::audioServerPriorities(), posix::AudioServerPriorities{}) << "not after it stopped";
        jack.deviceRemoveIOProc(d, &codeProc);
    }
}

TEST_F(JackAudioTest, ThePeriodAndTheLevelsStayTheStudios) {
    auto jack = open();
    ASSERT_TRUE(jack->present());
    const DeviceID d = jack->device();
    struct Case {
        uint32_t frames;
        Status expected;
    };
    for (const Case& c : {Case{255, kIllegalOperation}, Case{256, kNoError}, Case{257, kIllegalOperation},
                          Case{128, kIllegalOperation}, Case{512, kIllegalOperation}})
        EXPECT_EQ(jack->deviceSetProperty(d, 0, false, kDeviceBufferFrameSize, 4, &c.frames), c.expected) << c.frames;
    uint32_t frames = 0;
    uint32_t size = 4;
    ASSERT_EQ(jack->deviceGetProperty(d, 0, false, kDeviceBufferFrameSize, &size, &frames), kNoError);
    EXPECT_EQ(frames, 256u);

    // The driver's "half volume on a device that is not the default" would change the studio.
    const float half = 0.5f;
    bool writable = true;
    ASSERT_EQ(jack->deviceGetPropertyInfo(d, 1, false, kDeviceVolumeScalar, &size, &writable), kNoError);
    EXPECT_FALSE(writable);
    EXPECT_EQ(jack->deviceSetProperty(d, 1, false, kDeviceVolumeScalar, 4, &half), kIllegalOperation);
    float level = 0;
    size = 4;
    ASSERT_EQ(jack->deviceGetProperty(d, 1, false, kDeviceVolumeScalar, &size, &level), kNoError);
    EXPECT_EQ(level, 1.0f);
}

TEST_F(JackAudioTest, ARoundTripThroughThePortsKeepsEverySampleAtItsFrame) {
    ProcLog log;
    auto jack = started(log, false);
    ASSERT_TRUE(jack);
    const DeviceID d = jack->device();
    ASSERT_TRUE(jack->isRunning());
    const std::string self = jack->clientName();

    // player → device → recorder: one chain, so every sample crosses within its period.
    TestClient player(server_, "player", 0, 1, 0);
    TestClient recorder(server_, "recorder", 2, 0, 48000);
    ASSERT_TRUE(player.ok());
    ASSERT_TRUE(recorder.ok());
    ASSERT_EQ(jack_connect(player.client(), player.port(false, 0).c_str(), (self + ":in_1").c_str()), 0);
    ASSERT_EQ(jack_connect(recorder.client(), (self + ":out_1").c_str(), recorder.port(true, 0).c_str()), 0);
    ASSERT_EQ(jack_connect(recorder.client(), (self + ":out_2").c_str(), recorder.port(true, 1).c_str()), 0);
    // The chain is in place once the device's input holds the player's code and the recorder
    // runs after the device in the server's order (until the graph is sorted again after the
    // connections, it may hear the device a period late).
    ASSERT_TRUE(waitFor([&] { return log.lastInput.load() != 0.0f && recorder.hearsItsOwnFrames(); }));
    log.restart = true;
    const uint64_t xrunsBefore[] = {jack->xruns(), recorder.xruns(), player.xruns(), server_.failedCycles()};
    recorder.record();
    ASSERT_TRUE(waitFor([&] {
        return recorder.recordedFrames() >= 48000 && !log.restart.load() && log.inputFilled.load() >= ProcLog::kRoom;
    }));
    uint32_t latency = 99;
    uint32_t size = 4;
    ASSERT_EQ(jack->deviceGetProperty(d, 0, true, kDeviceLatency, &size, &latency), kNoError);
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    EXPECT_FALSE(jack->isRunning());
    // A period that missed its cycle (an xrun under a loaded build) may reach a client late,
    // as zeros, an old buffer or under the next cycle's frame time; every other period holds
    // what was sent, sample for sample. The server reports such a period to every client, but
    // through each one's notification thread, which may not have heard yet when the device
    // stops, and logs it itself at once; a client that ran late also sees the server's frame
    // time leap a period. So the periods allowed wrong are the most the server logged or any
    // client was told of, or the leaps the two recordings show, whichever is more.
    size_t inputLeaps = 0;
    for (size_t at = 256; at + 256 <= ProcLog::kRoom; at += 256)
        inputLeaps += log.inputFrames[at] != log.inputFrames[at - 256] + 256;
    const size_t told = static_cast<size_t>(std::max(
        {jack->xruns() - xrunsBefore[0], recorder.xruns() - xrunsBefore[1], player.xruns() - xrunsBefore[2],
         server_.failedCycles() - xrunsBefore[3]}));
    const size_t seen = recorder.leaps(256) + inputLeaps;
    const size_t xruns = std::max(told, seen);
    RecordProperty("xruns", std::to_string(xruns));
    EXPECT_EQ(log.frames.load(), 256u);
    EXPECT_EQ(log.inputChannels.load(), 2u);
    EXPECT_EQ(log.outputChannels.load(), 2u);
    EXPECT_TRUE(log.hostTimeRose.load()) << "host time rises period by period";

    // Output: the recorder holds the code of its own frame time, both channels, every sample.
    // Recorded periods start at multiples of 256; the device's input holds whole periods too.
    auto wrongPeriods = [](size_t frames, auto sampleIsRight) {
        size_t wrong = 0;
        for (size_t period = 0; period < frames / 256; ++period) {
            bool right = true;
            for (size_t n = period * 256; n < (period + 1) * 256 && right; ++n) right = sampleIsRight(n);
            wrong += !right;
        }
        return wrong;
    };
    EXPECT_LE(wrongPeriods(48000, [&](size_t n) {
                  const float expected = frameCode(recorder.frameOf(n));
                  return recorder.recorded(0)[n] == expected && recorder.recorded(1)[n] == -expected;
              }),
              xruns)
        << "periods of 48000 frames";
    // Input: the device's input holds the player's code at the offset its latency says.
    EXPECT_EQ(latency, 0u) << "a client's port has no latency of its own";
    EXPECT_LE(wrongPeriods(ProcLog::kRoom,
                           [&](size_t n) { return log.input[n] == frameCode(log.inputFrames[n] - latency); }),
              xruns)
        << "periods of " << ProcLog::kRoom << " frames";
    ASSERT_EQ(jack->deviceRemoveIOProc(d, &codeProc), kNoError);
}

// JACK plays an output port's buffer as the client last left it: a period in which the device
// wrote nothing would play its last rendered period again. Across many stops and starts, each
// period the recorder hears after the device is either the code of its own frames (rendered
// in it) or silence; never the code of other frames. The server freewheels, running its
// periods back to back, so that periods fall into every moment of a stop.
TEST(JackAudioStops, EveryPeriodAcrossStopsAndStartsIsRenderedInItOrSilent) {
    constexpr uint32_t kPeriod = 32;
    constexpr int kCycles = 200;
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    JackAudioOptions options;
    options.serverName = server.name();
    options.connectPorts = false;
    JackAudio jack(options);
    ASSERT_TRUE(jack.present());
    const DeviceID d = jack.device();
    ProcLog log;
    ASSERT_EQ(jack.deviceAddIOProc(d, &codeProc, &log), kNoError);
    ASSERT_EQ(jack.deviceStart(d, &codeProc), kNoError);
    constexpr size_t kRoom = size_t(1) << 23;
    TestClient recorder(server, "recorder", 1, 0, kRoom);
    ASSERT_TRUE(recorder.ok());
    ASSERT_EQ(jack_connect(recorder.client(), (jack.clientName() + ":out_1").c_str(), recorder.port(true, 0).c_str()),
              0);
    ASSERT_TRUE(waitFor([&] { return recorder.hearsItsOwnFrames(); }));
    ASSERT_EQ(jack_set_freewheel(recorder.client(), 1), 0);
    recorder.record();
    for (int cycle = 0; cycle < kCycles && recorder.recordedFrames() < kRoom; ++cycle) {
        // A few rendered periods, then the stop: the window in which it takes the ports away.
        const uint64_t calls = log.calls.load();
        ASSERT_TRUE(waitFor([&] { return log.calls.load() >= calls + 2; }));
        ASSERT_EQ(jack.deviceStop(d, &codeProc), kNoError);
        ASSERT_EQ(jack.deviceStart(d, &codeProc), kNoError);
    }
    ASSERT_EQ(jack.deviceStop(d, &codeProc), kNoError);
    jack_set_freewheel(recorder.client(), 0);
    const size_t frames = recorder.recordedFrames() / kPeriod * kPeriod;
    ASSERT_GT(frames, size_t(kCycles) * kPeriod);
    size_t replayed = 0, rendered = 0;
    for (size_t at = 0; at < frames; at += kPeriod) {
        bool own = true, silent = true;
        for (size_t n = at; n < at + kPeriod; ++n) {
            own = own && recorder.recorded(0)[n] == frameCode(recorder.frameOf(n));
            silent = silent && recorder.recorded(0)[n] == 0.0f;
        }
        replayed += !own && !silent;
        rendered += own;
    }
    EXPECT_GT(rendered, size_t(kCycles)) << "the device rendered between its stops";
    EXPECT_EQ(replayed, 0u) << "periods the device did not render in them, of " << frames / kPeriod;
    ASSERT_EQ(jack.deviceRemoveIOProc(d, &codeProc), kNoError);
}

// Started again and again with another number of outputs each time, as a user trying
// channel counts does, with the physical ports and a client connected to the first output:
// every start renders and registers exactly its outputs, and the first one keeps its client.
TEST(JackAudioStops, StartsWithEveryOtherNumberOfOutputsRegisterTheirPortsAndRender) {
    constexpr uint32_t kPeriod = 64;
    constexpr int kStarts = 120;
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    JackAudioOptions options;
    options.serverName = server.name();
    JackAudio jack(options);
    ASSERT_TRUE(jack.present());
    const DeviceID d = jack.device();
    StreamID stream = 0;
    uint32_t size = 4;
    ASSERT_EQ(jack.deviceGetProperty(d, 0, false, kDeviceStreams, &size, &stream), kNoError);
    ProcLog log;
    ASSERT_EQ(jack.deviceAddIOProc(d, &codeProc, &log), kNoError);
    TestClient recorder(server, "recorder", 1, 0, 0);
    ASSERT_TRUE(recorder.ok());
    const std::string self = jack.clientName();
    const std::vector<uint32_t> counts = {1, 2, 4, 8, 2, 16, 1, 6};
    for (int start = 0; start < kStarts; ++start) {
        const uint32_t channels = counts[size_t(start) % counts.size()];
        SCOPED_TRACE("start " + std::to_string(start) + " with " + std::to_string(channels) + " outputs");
        const StreamFormat format{48000.0, kFormatLinearPCM, kFormatFlagIsFloat | kFormatFlagIsPacked,
                                  4 * channels, 1, 4 * channels, channels, 32, 0};
        ASSERT_EQ(jack.streamSetProperty(stream, 0, kStreamPhysicalFormat, sizeof format, &format), kNoError);
        ASSERT_EQ(jack.deviceStart(d, &codeProc), kNoError);
        if (start == 0) {
            ASSERT_EQ(jack_connect(recorder.client(), (self + ":out_1").c_str(), recorder.port(true, 0).c_str()), 0);
        }
        const uint64_t calls = log.calls.load();
        ASSERT_TRUE(waitFor([&] { return log.calls.load() >= calls + 2; }));
        EXPECT_EQ(log.outputChannels.load(), channels);
        const char** outputs = jack_get_ports(recorder.client(), (self + ":out_").c_str(), JACK_DEFAULT_AUDIO_TYPE, 0);
        size_t listed = 0;
        while (outputs && outputs[listed]) ++listed;
        if (outputs) jack_free(outputs);
        EXPECT_EQ(listed, channels);
        ASSERT_EQ(jack.deviceStop(d, &codeProc), kNoError);
    }
    jack_port_t* first = jack_port_by_name(recorder.client(), (self + ":out_1").c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(jack_port_connected_to(first, recorder.port(true, 0).c_str()));
    ASSERT_EQ(jack.deviceRemoveIOProc(d, &codeProc), kNoError);
}

TEST_F(JackAudioTest, PortsFollowTheChannelCountConnectToThePhysicalPortsAndOutlastAStop) {
    auto jack = open();
    const DeviceID d = jack->device();
    StreamID stream = 0;
    uint32_t size = 4;
    ASSERT_EQ(jack->deviceGetProperty(d, 0, false, kDeviceStreams, &size, &stream), kNoError);
    const StreamFormat four{48000.0, kFormatLinearPCM, kFormatFlagIsFloat | kFormatFlagIsPacked, 16, 1, 16, 4, 32, 0};
    ASSERT_EQ(jack->streamSetProperty(stream, 0, kStreamPhysicalFormat, sizeof four, &four), kNoError);
    ProcLog log;
    ASSERT_EQ(jack->deviceAddIOProc(d, &codeProc, &log), kNoError);
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    EXPECT_EQ(jack->streamSetProperty(stream, 0, kStreamPhysicalFormat, sizeof four, &four), kIllegalOperation)
        << "the ports are registered while it runs";
    TestClient probe(server_, "probe", 0, 0, 0);
    const std::string self = jack->clientName();
    const char** own = jack_get_ports(probe.client(), (self + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, 0);
    ASSERT_NE(own, nullptr);
    std::vector<std::string> names;
    for (const char** p = own; *p; ++p) names.emplace_back(*p);
    jack_free(own);
    EXPECT_EQ(names, (std::vector<std::string>{self + ":in_1", self + ":in_2", self + ":out_1", self + ":out_2",
                                               self + ":out_3", self + ":out_4"}));
    // The dummy server has two physical ports a side: the first two of each connect, in order.
    struct Expected {
        const char* port;
        const char* connection;
    };
    const Expected expected[] = {{"out_1", "system:playback_1"}, {"out_2", "system:playback_2"}, {"out_3", nullptr},
                                 {"in_1", "system:capture_1"}, {"in_2", "system:capture_2"}};
    auto expectConnections = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Expected& e : expected) {
            jack_port_t* port = jack_port_by_name(probe.client(), (self + ":" + e.port).c_str());
            ASSERT_NE(port, nullptr) << e.port;
            const char** connections = jack_port_get_all_connections(probe.client(), port);
            if (!e.connection) {
                EXPECT_EQ(connections, nullptr) << e.port;
            } else {
                ASSERT_NE(connections, nullptr) << e.port;
                EXPECT_STREQ(connections[0], e.connection);
                EXPECT_EQ(connections[1], nullptr);
            }
            if (connections) jack_free(connections);
        }
    };
    expectConnections("started");
    // Stopped and started again (as the engine does while it starts), the ports stay with
    // their connections, and none is made again: a port the user took off the card stays off.
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    expectConnections("stopped");
    jack_disconnect(probe.client(), (self + ":out_2").c_str(), "system:playback_2");
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    {
        jack_port_t* port = jack_port_by_name(probe.client(), (self + ":out_2").c_str());
        ASSERT_NE(port, nullptr);
        EXPECT_FALSE(jack_port_connected_to(port, "system:playback_2")) << "made again";
    }
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    // Fewer channels at the next start: the ports past them go.
    const StreamFormat two{48000.0, kFormatLinearPCM, kFormatFlagIsFloat | kFormatFlagIsPacked, 8, 1, 8, 2, 32, 0};
    ASSERT_EQ(jack->streamSetProperty(stream, 0, kStreamPhysicalFormat, sizeof two, &two), kNoError);
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    EXPECT_NE(jack_port_by_name(probe.client(), (self + ":out_2").c_str()), nullptr);
    EXPECT_EQ(jack_port_by_name(probe.client(), (self + ":out_3").c_str()), nullptr);
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    ASSERT_EQ(jack->deviceRemoveIOProc(d, &codeProc), kNoError);
    jack.reset();

    // With "JACK: Connect Ports" turned off, the device leaves every port for the user.
    auto unconnected = open(false);
    const DeviceID d2 = unconnected->device();
    size = 4;
    ASSERT_EQ(unconnected->deviceGetProperty(d2, 0, false, kDeviceStreams, &size, &stream), kNoError);
    ASSERT_EQ(unconnected->streamSetProperty(stream, 0, kStreamPhysicalFormat, sizeof four, &four), kNoError);
    ASSERT_EQ(unconnected->deviceAddIOProc(d2, &codeProc, &log), kNoError);
    ASSERT_EQ(unconnected->deviceStart(d2, &codeProc), kNoError);
    const std::string second = unconnected->clientName();
    for (const char* name : {"out_1", "out_2", "out_3", "out_4", "in_1", "in_2"}) {
        jack_port_t* port = jack_port_by_name(probe.client(), (second + ":" + name).c_str());
        ASSERT_NE(port, nullptr) << name;
        const char** connections = jack_port_get_all_connections(probe.client(), port);
        EXPECT_EQ(connections, nullptr) << name;
        if (connections) jack_free(connections);
    }
    ASSERT_EQ(unconnected->deviceStop(d2, &codeProc), kNoError);
}

// Latency as another client on the server reads it from the device's ports.
jack_latency_range_t portLatency(TestClient& probe, const std::string& port, jack_latency_callback_mode_t mode) {
    jack_latency_range_t range{~0u, ~0u};
    if (jack_port_t* p = jack_port_by_name(probe.client(), port.c_str())) jack_port_get_latency_range(p, mode, &range);
    return range;
}

// A client whose two outputs come with capture latencies of their own (a source behind
// converters of different depth). The server asks a client for its latencies only while the
// client is in the graph the driver feeds: its input takes the card's first capture port.
class LatentSources {
public:
    LatentSources(const JackTestServer& server, uint32_t first, uint32_t second)
        : client_(server.openClient("sources")), latencies_{first, second} {
        if (!client_) return;
        for (const char* name : {"out_1", "out_2"})
            ports_.push_back(jack_port_register(client_, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        fed_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_latency_callback(client_, &LatentSources::latency, this);
        jack_activate(client_);
        fedOk_ = fed_ && jack_connect(client_, "system:capture_1", "sources:in") == 0;
    }
    ~LatentSources() {
        if (client_) ::lumetra::audio::testing::closeTestClient(client_);
    }
    LatentSources(const LatentSources&) = delete;
    LatentSources& operator=(const LatentSources&) = delete;
    jack_client_t* client() const { return client_; }
    bool ok() const { return client_ && ports_.size() == 2 && ports_[0] && ports_[1] && fedOk_; }

private:
    static void latency(jack_latency_callback_mode_t mode, void* self) {
        auto* sources = static_cast<LatentSources*>(self);
        if (mode != JackCaptureLatency) return;
        for (size_t i = 0; i < sources->ports_.size(); ++i) {
            jack_latency_range_t range{sources->latencies_[i], sources->latencies_[i]};
            jack_port_set_latency_range(sources->ports_[i], JackCaptureLatency, &range);
        }
    }
    jack_client_t* client_;
    uint32_t latencies_[2];
    std::vector<jack_port_t*> ports_;
    jack_port_t* fed_ = nullptr;
    bool fedOk_ = false;
};

// Each input channel reports the latency of what is connected to it, not the first one's; the
// device's whole side (channel 0) is its first channel's, and a channel past the last has none.
TEST_F(JackAudioTest, EachInputChannelHasTheLatencyOfItsOwnSource) {
    ProcLog log;
    auto jack = started(log, false);
    ASSERT_TRUE(jack);
    const DeviceID d = jack->device();
    constexpr uint32_t kFirst = 300, kSecond = 700;
    LatentSources sources(server_, kFirst, kSecond);
    ASSERT_TRUE(sources.ok());
    const std::string self = jack->clientName();
    ASSERT_EQ(jack_connect(sources.client(), "sources:out_1", (self + ":in_1").c_str()), 0);
    ASSERT_EQ(jack_connect(sources.client(), "sources:out_2", (self + ":in_2").c_str()), 0);
    jack_recompute_total_latencies(sources.client());
    const uint32_t period = jack_get_buffer_size(sources.client());
    auto latencyOf = [&](uint32_t channel, bool input, uint32_t& value) {
        uint32_t size = 4;
        return jack->deviceGetProperty(d, channel, input, kDeviceLatency, &size, &value);
    };
    // The property counts the latency beside the one period the engine adds itself.
    uint32_t one = 0, two = 0;
    ASSERT_TRUE(waitFor([&] {
        return latencyOf(1, true, one) == kNoError && latencyOf(2, true, two) == kNoError &&
               one == kFirst - period && two == kSecond - period;
    })) << "the inputs' latencies did not become their sources': " << one << " and " << two << " beside a "
        << period << "-frame period";
    const struct {
        uint32_t channel;
        bool input;
        Status status;
        uint32_t latency;
    } cases[] = {
        {0, true, kNoError, kFirst - period},  {1, true, kNoError, kFirst - period},
        {2, true, kNoError, kSecond - period}, {3, true, kUnknownProperty, 0},
        {2, false, kNoError, 0},               {3, false, kUnknownProperty, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.input ? "input " : "output ") << c.channel);
        uint32_t value = 12345;
        EXPECT_EQ(latencyOf(c.channel, c.input, value), c.status);
        if (c.status == kNoError) {
            EXPECT_EQ(value, c.latency);
        }
        uint32_t size = 0;
        bool writable = true;
        EXPECT_EQ(jack->deviceGetPropertyInfo(d, c.channel, c.input, kDeviceLatency, &size, &writable), c.status);
    }
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
}

TEST_F(JackAudioTest, TheProgramsOwnDelayIsTheOutputsCaptureLatencyAndLeavesThePlaybackSideAlone) {
    auto jack = open();
    const DeviceID d = jack->device();
    // Told before the ports exist: the first start reports it.
    jack->setOutputDelay(240);
    ProcLog log;
    ASSERT_EQ(jack->deviceAddIOProc(d, &codeProc, &log), kNoError);
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    TestClient probe(server_, "probe", 0, 0, 0);
    const std::string self = jack->clientName();
    const jack_latency_range_t captured = portLatency(probe, "system:capture_1", JackCaptureLatency);
    const jack_latency_range_t played = portLatency(probe, "system:playback_1", JackPlaybackLatency);
    uint32_t deviceLatency = 0, size = 4;
    ASSERT_EQ(jack->deviceGetProperty(d, 0, false, kDeviceLatency, &size, &deviceLatency), kNoError);
    auto outputsCapture = [&](uint32_t own) {
        return waitFor([&] {
            for (const char* port : {"out_1", "out_2"}) {
                const jack_latency_range_t r = portLatency(probe, self + ":" + port, JackCaptureLatency);
                if (r.min != captured.min + own || r.max != captured.max + own) return false;
            }
            // Downstream of the outputs the card's port carries it on.
            const jack_latency_range_t card = portLatency(probe, "system:playback_1", JackCaptureLatency);
            return card.min == captured.min + own && card.max == captured.max + own;
        });
    };
    auto playbackUnchanged = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const char* port : {"out_1", "out_2", "in_1", "in_2"}) {
            const jack_latency_range_t r = portLatency(probe, self + ":" + port, JackPlaybackLatency);
            EXPECT_EQ(r.min, played.min) << port;
            EXPECT_EQ(r.max, played.max) << port;
        }
        for (const char* port : {"in_1", "in_2"}) {
            const jack_latency_range_t r = portLatency(probe, self + ":" + port, JackCaptureLatency);
            EXPECT_EQ(r.max, captured.max) << port;
        }
        uint32_t now = 0, bytes = 4;
        ASSERT_EQ(jack->deviceGetProperty(d, 0, false, kDeviceLatency, &bytes, &now), kNoError);
        EXPECT_EQ(now, deviceLatency) << "the engine's reading of the output latency";
    };
    EXPECT_TRUE(outputsCapture(240)) << "set before the start";
    playbackUnchanged("240 frames");
    for (const uint32_t own : {239u, 241u, 0u, 220u}) {
        SCOPED_TRACE(own);
        jack->setOutputDelay(own);
        EXPECT_EQ(jack->outputDelay(), own);
        EXPECT_TRUE(outputsCapture(own));
        playbackUnchanged("changed");
    }
    // Kept across a stop and the next start.
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    EXPECT_TRUE(outputsCapture(220)) << "after a restart";
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    ASSERT_EQ(jack->deviceRemoveIOProc(d, &codeProc), kNoError);
}

Status hear(DeviceID, uint32_t, bool isInput, PropertyID property, void* data) {
    auto* heard = static_cast<Heard*>(data);
    if (isInput) return kNoError;
    if (property == kDeviceIsAlive) heard->alive.fetch_add(1);
    if (property == kDeviceBufferFrameSize) heard->size.fetch_add(1);
    return kNoError;
}

TEST_F(JackAudioTest, APeriodChangeFromTheServerIsASizeChangeAndSilenceUntilTheRestart) {
    auto jack = open(false);
    const DeviceID d = jack->device();
    Heard heard;
    ASSERT_EQ(jack->deviceAddPropertyListener(d, 0, false, kPropertyWildcard, &hear, &heard), kNoError);
    ProcLog log;
    ASSERT_EQ(jack->deviceAddIOProc(d, &codeProc, &log), kNoError);
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    ASSERT_TRUE(waitFor([&] { return log.calls.load() > 4; }));
    TestClient other(server_, "other", 0, 0, 0);
    ASSERT_EQ(jack_set_buffer_size(other.client(), 512), 0);
    ASSERT_TRUE(waitFor([&] { return heard.size.load() > 0; })) << "'fsiz' reaches the listener";
    uint32_t frames = 0;
    uint32_t size = 4;
    ASSERT_EQ(jack->deviceGetProperty(d, 0, false, kDeviceBufferFrameSize, &size, &frames), kNoError);
    EXPECT_EQ(frames, 512u);
    ValueRange range;
    size = sizeof range;
    ASSERT_EQ(jack->deviceGetProperty(d, 0, false, kDeviceBufferFrameSizeRange, &size, &range), kNoError);
    EXPECT_EQ(range.minimum, 512.0);
    // The procedures' buffers are for 256 frames: they are not called with 512.
    const uint64_t before = log.calls.load();
    EXPECT_EQ(log.frames.load(), 256u);
    // Started again (as the driver does on the change), the device runs at the new period.
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    EXPECT_LE(log.calls.load(), before + 1);
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    ASSERT_TRUE(waitFor([&] { return log.frames.load() == 512u; }));
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    EXPECT_EQ(heard.alive.load(), 0);
}

TEST_F(JackAudioTest, TheServerStoppingUnderARunningDeviceIsReportedAndNothingHangs) {
    auto jack = open();
    const DeviceID d = jack->device();
    Heard heard;
    ASSERT_EQ(jack->deviceAddPropertyListener(d, 0, false, kDeviceIsAlive, &hear, &heard), kNoError);
    ProcLog log;
    ASSERT_EQ(jack->deviceAddIOProc(d, &codeProc, &log), kNoError);
    ASSERT_EQ(jack->deviceStart(d, &codeProc), kNoError);
    ASSERT_TRUE(waitFor([&] { return log.calls.load() > 4; }));
    server_.stop();
    ASSERT_TRUE(waitFor([&] { return heard.alive.load() > 0; })) << "'livn' reaches the listener";
    uint32_t alive = 1;
    uint32_t size = 4;
    ASSERT_EQ(jack->deviceGetProperty(d, 0, false, kDeviceIsAlive, &size, &alive), kNoError);
    EXPECT_EQ(alive, 0u);
    EXPECT_EQ(jack->deviceStop(d, &codeProc), kNoError);
    EXPECT_FALSE(jack->isRunning());
    EXPECT_EQ(jack->deviceStart(d, &codeProc), kBadDevice) << "a dead device does not start again";
    jack.reset();  // closes the client of a server that is gone, without hanging
}

// The server killed under a running device whose ports a patch bay had rewired: one output
// to another client's input as well, another taken off the card. A backend made on the
// server started again takes the lost one's connections: its ports come back connected as
// they were, not as a first start connects them, and the one to the other client is made
// when that client is back.
TEST_F(JackAudioTest, APortsConnectionsComeBackWithTheServerAndTheOtherClients) {
    ProcLog log;
    auto lost = started(log);
    ASSERT_NE(lost, nullptr);
    const std::string self = lost->clientName();
    {
        auto bay = std::make_unique<TestClient>(server_, "reverb", 2, 0, 0);
        ASSERT_TRUE(bay->ok());
        ASSERT_EQ(0, jack_connect(bay->client(), (self + ":out_1").c_str(), "reverb:in_1"));
        ASSERT_EQ(0, jack_disconnect(bay->client(), (self + ":out_2").c_str(), "system:playback_2"));
        const JackAudio::Connections rewired = {{"in_1", {"system:capture_1"}},
                                                {"in_2", {"system:capture_2"}},
                                                {"out_1", {"reverb:in_1", "system:playback_1"}},
                                                {"out_2", {}}};
        const auto sorted = [](JackAudio::Connections c) {
            for (auto& [own, others] : c) std::sort(others.begin(), others.end());
            return c;
        };
        ASSERT_TRUE(waitFor([&] { return sorted(lost->connections()) == rewired; }))
            << "the device takes note of the patch bay's connections";
    }  // the test's clients leave before the server goes
    server_.kill9();
    ASSERT_TRUE(waitFor([&] {
        uint32_t alive = 1, size = 4;
        return lost->deviceGetProperty(lost->device(), 0, false, kDeviceIsAlive, &size, &alive) == kNoError && alive == 0;
    }));
    lost->releaseLostClient();
    ASSERT_TRUE(server_.restart()) << server_.why();

    ProcLog again;
    auto fresh = open();
    ASSERT_TRUE(fresh->present());
    fresh->adoptConnections(lost->connections());
    ASSERT_EQ(fresh->deviceAddIOProc(fresh->device(), &codeProc, &again), kNoError);
    ASSERT_EQ(fresh->deviceStart(fresh->device(), &codeProc), kNoError);
    TestClient probe(server_, "probe", 0, 0, 0);
    const auto ends = [&](const char* port) {
        std::vector<std::string> found;
        if (const char** names = jack_port_get_all_connections(
                probe.client(), jack_port_by_name(probe.client(), (fresh->clientName() + ":" + port).c_str()))) {
            for (const char** n = names; *n; ++n) found.emplace_back(*n);
            jack_free(names);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    using Names = std::vector<std::string>;
    // The card's as they were, at the start; the other client's is not there yet.
    EXPECT_EQ(ends("out_1"), Names{"system:playback_1"});
    EXPECT_EQ(ends("out_2"), Names{}) << "taken off the card, it stays off";
    EXPECT_EQ(ends("in_1"), Names{"system:capture_1"});
    EXPECT_EQ(ends("in_2"), Names{"system:capture_2"});
    TestClient back(server_, "reverb", 2, 0, 0);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(waitFor([&] { return ends("out_1") == Names{"reverb:in_1", "system:playback_1"}; }))
        << "connected to the other client once it is back";
    EXPECT_EQ(ends("out_2"), Names{});
    // Taken away by a patch bay after that, it stays away.
    ASSERT_EQ(0, jack_disconnect(probe.client(), (fresh->clientName() + ":out_1").c_str(), "reverb:in_1"));
    EXPECT_TRUE(waitFor([&] { return fresh->connections()["out_1"] == Names{"system:playback_1"}; }));
    EXPECT_EQ(ends("out_1"), Names{"system:playback_1"});
    EXPECT_EQ(fresh->deviceStop(fresh->device(), &codeProc), kNoError);
}

// The files of /dev/shm that are the server's, by JACK's names for them.
std::vector<std::string> shmFilesOf(const std::string& server) {
    std::vector<std::string> found;
    if (DIR* folder = opendir(JackTestServer::kShm)) {
        while (const dirent* entry = readdir(folder))
            if (JackTestServer::isServerFile(entry->d_name, server)) found.emplace_back(entry->d_name);
        closedir(folder);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Whether the machine's registry of JACK servers holds a place under the server's name.
bool registryHolds(const std::string& server) {
    std::string bytes;
    if (FILE* file = std::fopen("/dev/shm/jack-shm-registry", "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes.find(":" + server + ":") != std::string::npos;
}

TEST(JackTestServerFiles, OnlyTheServersOwnNamesAreItsFiles) {
    const std::string server = "lumetra-test-42-1";
    const struct {
        const char* file;
        bool its;
    } cases[] = {
        {"jack_sem.0_lumetra-test-42-1_system", true},
        {"jack_sem.1000_lumetra-test-42-1_Lumetra Kiv", true},
        {"jack_lumetra-test-42-1_0_0", true},
        {"jack_lumetra-test-42-1_1000_0", true},
        {"jack_sem.0_lumetra-test-42-10_system", false},  // a server whose name begins as its does
        {"jack_lumetra-test-42-10_0_0", false},
        {"jack_sem.0_lumetra-test-42-1", false},
        {"jack_sem._lumetra-test-42-1_system", false},
        {"jack_sem.0x_lumetra-test-42-1_system", false},
        {"jack_lumetra-test-42-1_", false},
        {"jack_lumetra-test-42-1_0_x", false},
        {"jack-0-3", false},  // the registry's segments are not named after their server
        {"jack-shm-registry", false},
        {"jack_sem.0_other-jack_system", false},
    };
    for (const auto& c : cases) EXPECT_EQ(JackTestServer::isServerFile(c.file, server), c.its) << c.file;
}

// A server killed under its clients (as kill -9 or a crash ends it) once left their
// semaphores and its channel in /dev/shm; with enough of them JACK refused new servers.
TEST(JackTestServerFiles, AServerKilledUnderItsClientLeavesNothingOfItsNameAndTouchesNoOtherServers) {
    JackTestServer other;
    LUMETRA_NEED_JACK(other);
    jack_client_t* beside = other.openClient("beside");
    ASSERT_NE(beside, nullptr);
    const std::vector<std::string> othersFiles = shmFilesOf(other.name());
    std::string name;
    std::atomic<bool> gone{false};
    {
        jack_client_t* client = nullptr;
        JackTestServer server;
        LUMETRA_NEED_JACK(server);
        name = server.name();
        client = server.openClient("left");
        ASSERT_NE(client, nullptr);
        jack_on_shutdown(client, [](void* arg) { static_cast<std::atomic<bool>*>(arg)->store(true); }, &gone);
        ASSERT_EQ(jack_activate(client), 0);
        const std::vector<std::string> running = shmFilesOf(name);
        EXPECT_NE(std::find(running.begin(), running.end(), "jack_sem." + std::to_string(getuid()) + "_" + name + "_left"),
                  running.end())
            << "the client's semaphore is among the server's files: " << ::testing::PrintToString(running);
        server.kill9();
        EXPECT_TRUE(registryHolds(name)) << "a killed server keeps its place in the registry";
        // The client hears of the server's end and is closed, as a program closes a lost one.
        ASSERT_TRUE(waitFor([&] { return gone.load(); }));
        ::lumetra::audio::testing::closeTestClient(client);
    }
    EXPECT_EQ(shmFilesOf(name), std::vector<std::string>{});
    EXPECT_FALSE(registryHolds(name)) << "the server's place in the registry is given up";
    EXPECT_TRUE(registryHolds(other.name()));
    EXPECT_EQ(shmFilesOf(other.name()), othersFiles) << "another server's files stay";
    ::lumetra::audio::testing::closeTestClient(beside);
}

// A held start: JACK stays in "Starting" until the period held for and rolls from it, so a
// master that starts its own play there plays on JACK's frames. A hold whose period has
// passed, or comes before the server could roll anyway, lets the start go as no hold does
// (well inside the server's own 2-s limit for slow clients).
TEST_F(JackAudioTest, AHeldStartRollsFromThePeriodItIsHeldFor) {
    ProcLog log;
    auto jack = started(log, false);
    ASSERT_TRUE(jack);
    const DeviceID d = jack->device();
    ASSERT_TRUE(waitFor([&] { return jack->transportState().valid; }));
    constexpr uint64_t kAt = 4800;
    struct Case {
        const char* name;
        bool hold;
        int64_t periods; // ahead of the last period read when the start is asked for
        bool exact;      // rolls from the held period itself
    } cases[] = {
        {"no hold", false, 0, false},
        {"two periods past", true, -2, false},
        {"the period read", true, 0, false},
        {"ten periods on", true, 10, true},
        {"fifty periods on", true, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A period the server skipped (an xrun) moves its frames past the transport's, so
        // such a try is made again.
        bool measured = false;
        for (int attempt = 0; attempt < 3 && !measured; ++attempt) {
            const JackTransportState before = jack->transportState();
            const int64_t period = before.period;
            const uint64_t held = uint64_t(int64_t(before.graphFrame) + c.periods * period);
            const uint64_t xruns = jack->xruns();
            if (c.hold) jack->holdStart(held);
            ASSERT_TRUE(jack->locateTransport(kAt));
            ASSERT_TRUE(jack->startTransport());
            JackTransportState rolling;
            ASSERT_TRUE(waitFor([&] {
                rolling = jack->transportState();
                return rolling.rolling;
            }));
            // The period JACK rolled from: the transport's frames run with the server's since.
            const uint64_t first = rolling.graphFrame - (rolling.frame - kAt);
            jack->stopTransport();
            ASSERT_TRUE(waitFor([&] { return !jack->transportState().rolling; }));
            if (jack->xruns() != xruns) continue;
            measured = true;
            EXPECT_GT(first, before.graphFrame);
            if (c.exact)
                EXPECT_EQ(first, held);
            else
                EXPECT_LT(first, before.graphFrame + uint64_t(0.5 * before.rate)) << "held though its period passed";
        }
        EXPECT_TRUE(measured) << "the server skipped periods in every try";
    }
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
}

// A follower holds every start, and every locate of a rolling transport, in "Starting" until
// its hold for that start's frame: JACK then rolls from the held period, the relocated frame
// included; a hold for another frame, one whose period passed, or none keeps JACK starting.
TEST_F(JackAudioTest, AFollowerHoldsEachStartAndLocateUntilItsHoldForThatFrame) {
    ProcLog log;
    auto jack = started(log, false);
    ASSERT_TRUE(jack);
    const DeviceID d = jack->device();
    ASSERT_TRUE(waitFor([&] { return jack->transportState().valid; }));
    jack->holdStarts(true);
    constexpr uint64_t kAt = 4800, kRelocate = 96000;
    // Waits `periods` periods and answers whether JACK stayed in "Starting" all along.
    auto staysStarting = [&](uint64_t periods) {
        const uint64_t until = jack->transportState().periods + periods;
        bool starting = true;
        EXPECT_TRUE(waitFor([&] {
            const JackTransportState s = jack->transportState();
            starting = starting && s.starting && !s.rolling;
            return s.periods >= until;
        }));
        return starting;
    };
    // Waits for JACK to roll and answers the period it rolled from (its frame `at` there).
    auto rolledFrom = [&](uint64_t at) {
        JackTransportState rolling;
        EXPECT_TRUE(waitFor([&] {
            rolling = jack->transportState();
            return rolling.rolling;
        }));
        return rolling.graphFrame - (rolling.frame - at);
    };
    struct Case {
        const char* name;
        int64_t periods; // ahead of the last period read; no hold below -100
        uint64_t frame;  // the frame the hold is for
        bool rolls;
    } cases[] = {
        {"no hold", -1000, kAt, false},
        {"another frame's hold", 10, kAt + 1, false},
        {"a hold two periods past", -2, kAt, false},
        {"the frame's hold ten periods on", 10, kAt, true},
        {"the frame's hold fifty periods on", 50, kAt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A period the server skipped (an xrun) moves its frames past the transport's, so
        // such a try is made again.
        bool measured = false;
        for (int attempt = 0; attempt < 3 && !measured; ++attempt) {
            ASSERT_TRUE(jack->locateTransport(kAt));
            ASSERT_TRUE(jack->startTransport());
            ASSERT_TRUE(waitFor([&] { return jack->transportState().starting; }));
            const JackTransportState before = jack->transportState();
            const uint64_t xruns = jack->xruns();
            const uint64_t held = uint64_t(int64_t(before.graphFrame) + c.periods * int64_t(before.period));
            if (c.periods > -100) jack->holdStart(held, c.frame);
            if (!c.rolls) {
                const bool starting = staysStarting(80);
                jack->stopTransport();
                ASSERT_TRUE(waitFor([&] { return !jack->transportState().starting; }));
                if (jack->xruns() != xruns) continue;
                measured = true;
                EXPECT_TRUE(starting) << "rolled without its hold";
                continue;
            }
            const uint64_t first = rolledFrom(kAt);
            // Relocated while rolling: held again until the hold for the new frame.
            ASSERT_TRUE(jack->locateTransport(kRelocate));
            ASSERT_TRUE(waitFor([&] { return jack->transportState().starting; }));
            const JackTransportState relocating = jack->transportState();
            EXPECT_EQ(relocating.frame, kRelocate);
            const bool heldThere = staysStarting(10);
            const uint64_t again = jack->transportState().graphFrame + uint64_t(c.periods) * before.period;
            jack->holdStart(again, kRelocate);
            const uint64_t relocated = rolledFrom(kRelocate);
            jack->stopTransport();
            ASSERT_TRUE(waitFor([&] { return !jack->transportState().rolling; }));
            if (jack->xruns() != xruns) continue;
            measured = true;
            EXPECT_EQ(first, held);
            EXPECT_TRUE(heldThere) << "a locate while rolling rolled on without a hold";
            EXPECT_EQ(relocated, again);
        }
        EXPECT_TRUE(measured) << "the server skipped periods in every try";
    }
    // No longer following: a start rolls at once.
    jack->holdStarts(false);
    const JackTransportState before = jack->transportState();
    ASSERT_TRUE(jack->startTransport());
    EXPECT_LT(rolledFrom(kAt), before.graphFrame + uint64_t(0.5 * before.rate));
    jack->stopTransport();
    ASSERT_EQ(jack->deviceStop(d, &codeProc), kNoError);
}

} // namespace
} // namespace lumetra::audio
