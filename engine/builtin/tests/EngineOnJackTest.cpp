// The whole engine over the built-in driver on the JACK device, on a jackd of each test's own
// (the dummy driver): the engine opens "JACK" by name and plays its sine into a test client
// sample for sample, and what the server does under a running engine (a new period, its
// shut-down) reaches the driver.

#include <gtest/gtest.h>

#include <dirent.h>
#include <jack/jack.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineCalls.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/CADeviceList.h"
#include "engine/builtin/CoreAudioDriver.h"
#include "engine/builtin/tests/TestSine.h"
#include "engine/bus/BusEngine.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/ThreadPolicy.h"
#include "platform/posix/PosixPriorities.h"
#include "platform/posix/PosixScheduler.h"
#include "platform/audio/JackAudio.h"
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

namespace lumetra {
namespace {

using namespace audio;
using audio::testing::JackTestClient;
using audio::testing::JackTestServer;

constexpr int32_t kSineFrames = 2 * 48000;  // two seconds at the server's rate
// After the start's catch-up, as on every device.
constexpr int32_t kSineStart = 2 * 48000;
constexpr auto kBound = std::chrono::seconds(30);
std::vector<uint8_t> gSine;
std::atomic<bool> gSineQueued{false};

int32_t feedSine(int32_t from, int32_t to, uint32_t channel) {
    if (channel != 0 || from >= kSineStart + kSineFrames || to <= kSineStart || gSineQueued.exchange(true)) return 1;
    EnginePlayRequest r = lumetra::testing::sineRequest(gSine, kSineStart);
    r.sampleRate = 48000.0;  // the server's: played as it stands, not converted
    engineQueuePlayRequest(r);
    return 1;
}

template <typename Condition>
bool waitFor(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
    return true;
}

// Waits for the driver's reset request among the engine's error flags.
bool waitForReset() {
    return waitFor([] { return (engineTakeErrorFlags(nullptr) & kEngineErrorResetRequest) != 0; });
}

class EngineOnJack : public ::testing::Test {
protected:
    void SetUp() override {
        LUMETRA_NEED_JACK(server_);
        resetBackends();
        VirtualAudio::instance().reset();
        CADeviceList::instance().reset();
        CoreAudioDriver::instance().reset();
        engineCallsReset();
        bsioHostReset();
        JackAudioOptions options;
        options.serverName = server_.name();
        options.connectPorts = false;  // the test's own client takes the outputs
        {
            const audio::testing::JackOpenLock opening; // the program's client is "Lumetra" too in other tests
            jack_ = std::make_unique<JackAudio>(options);
        }
        ASSERT_TRUE(jack_->present());
        // The program's device order: JACK first, the virtual device last.
        installBackends({jack_.get(), &VirtualAudio::instance()});
    }
    void TearDown() override {
        engineSetChannelFeeder(nullptr);
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        CoreAudioDriver::instance().reset();
        CADeviceList::instance().reset();
        resetBackends();
        const audio::testing::JackOpenLock closing; // its close removes the socket of its name
        jack_.reset();
    }

    static int32_t openJack() {
        setenv("LUMETRA_AUDIO_DEVICE", "JACK", 1);
        const int32_t opened = engineOpen(nullptr);
        unsetenv("LUMETRA_AUDIO_DEVICE");
        return opened;
    }

    JackTestServer server_;
    std::unique_ptr<JackAudio> jack_;
};

TEST_F(EngineOnJack, PlaysTheEnginesSineIntoAJackClientSampleForSample) {
    gSine = lumetra::testing::sineWords(kSineFrames);
    gSineQueued = false;
    ASSERT_EQ(openJack(), 1) << std::hex << engineTakeErrorFlags(nullptr);
    char name[33] = {};
    ASSERT_EQ(engineGetCurrentDriverName(name), 1);
    EXPECT_STREQ(name, "JACK");
    EXPECT_EQ(engineGetSampleRate(), 48000.0) << "the server's rate";
    EXPECT_EQ(engineGetBlockSize(), 256) << "the server's period";
    ASSERT_TRUE(jack_->isRunning());

    // The engine's latency is built on the one the server reports for its playback port.
    constexpr size_t kRoom = size_t(kSineFrames) + 2 * 48000;
    JackTestClient recorder(server_, "recorder", 2, 0, kRoom);
    ASSERT_TRUE(recorder.ok());
    const char** physical =
        jack_get_ports(recorder.client(), nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    ASSERT_NE(physical, nullptr);
    jack_latency_range_t server{};
    jack_port_get_latency_range(jack_port_by_name(recorder.client(), physical[0]), JackPlaybackLatency, &server);
    jack_free(physical);
    const std::string self = jack_->clientName();
    ASSERT_EQ(jack_connect(recorder.client(), (self + ":out_1").c_str(), recorder.port(true, 0).c_str()), 0);
    ASSERT_EQ(jack_connect(recorder.client(), (self + ":out_2").c_str(), recorder.port(true, 1).c_str()), 0);
    ASSERT_EQ(jack_connect(recorder.client(), (self + ":out_1").c_str(), "system:playback_1"), 0);
    uint32_t latency = 0;
    uint32_t size = 4;
    // The server's latency less its period, which the driver adds as its block.
    ASSERT_TRUE(waitFor([&] {
        jack_->deviceGetProperty(jack_->device(), 0, false, kDeviceLatency, &size, &latency);
        return latency == server.max - jack_get_buffer_size(recorder.client());
    })) << "'ltnc' " << latency << ", the server's " << server.max;
    EXPECT_GT(latency, 0u);

    engineSetChannelParameter(0, 1, 16384, 16384, 0);  // unity volume
    engineSetChannelFeeder(&feedSine);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_EQ(engineStart(), 0);
    // The recording starts half a second before the sine.
    ASSERT_TRUE(waitFor([] { return engineGetPlayPosition() >= kSineStart - 24000; }));
    ASSERT_FALSE(busEngine()->catchingUp());
    const uint64_t xrunsBefore = jack_->xruns();
    const uint64_t recorderXrunsBefore = recorder.xruns();
    const uint64_t serverFailedBefore = server_.failedCycles();
    recorder.record();
    ASSERT_TRUE(waitFor([] { return engineGetPlayPosition() >= kSineStart + kSineFrames + 4096; }))
        << "the engine played to " << engineGetPlayPosition();
    ASSERT_TRUE(waitFor([&] { return recorder.recordedFrames() == kRoom; }));
    engineStop();
    engineSetChannelFeeder(nullptr);
    engineClose();
    EXPECT_FALSE(jack_->isRunning());

    // Counted once the engine closed, from the server's own log or whichever client it told the
    // most, or from the recording's leaps of the server's frame time where no report had arrived.
    const auto told = std::max({jack_->xruns() - xrunsBefore, recorder.xruns() - recorderXrunsBefore,
                                uint64_t(server_.failedCycles() - serverFailedBefore)});
    const auto xruns = static_cast<int>(std::max<uint64_t>(told, recorder.leaps(256)));

    const size_t frames = recorder.recordedFrames();
    const std::vector<float>& left = recorder.recorded(0);
    const std::vector<float>& right = recorder.recorded(1);
    size_t first = 0;
    while (first < frames && left[first] == 0.0f) ++first;
    ASSERT_LT(first + 4096, frames) << "the sine reached the client";
    auto sine = [](int64_t n) { return lumetra::testing::sineAt(int32_t(n)) / 32768.0; };
    // Float in, float out: every sample the client got is the engine's sine sample, both
    // sides, to the rounding of one multiplication. Only a dropout the server reported may
    // move the sine on (the engine follows the clock past it).
    constexpr double kTolerance = 1e-6;
    double gain = 0;
    auto fits = [&](size_t at, int64_t n) {
        return std::abs(left[at] - gain * sine(n)) <= kTolerance && std::abs(right[at] - gain * sine(n)) <= kTolerance;
    };
    // The point of the sine that 16 samples from `at` hold; with `takeGain`, the engine's
    // gain at unity comes from the ratio of a loud sample to the sine's.
    auto locate = [&](size_t at, bool takeGain) -> int64_t {
        for (int64_t k = 0; k + 16 < kSineFrames; ++k) {
            if (takeGain) {
                if (std::abs(sine(k)) < 0.1) continue;
                gain = left[at] / sine(k);
                if (std::abs(gain - 1.0) > 1e-3) continue;
            }
            bool all = true;
            for (size_t t = 0; t < 16 && all; ++t) all = at + t < frames && fits(at + t, k + int64_t(t));
            if (all) return k;
        }
        return -1;
    };
    size_t at = first;
    while (at < frames && std::abs(left[at]) < 0.1f) ++at;
    int64_t n = locate(at, true);
    ASSERT_GE(n, 0) << "the recording holds the engine's sine at unity gain";
    // A sine whose start the recording holds began at its first sound.
    int resyncs = n == int64_t(at - first) ? 0 : 1;
    // The recorder's periods start at multiples of the server's period: a period cut up by a
    // dropout may hold pieces too short to place, so the search goes on at the next one.
    constexpr size_t kPeriod = 256;
    int damaged = 0;
    size_t checked = 0;
    while (at < frames && n < kSineFrames) {
        if (fits(at, n)) {
            ++at, ++n, ++checked;
            continue;
        }
        if (left[at] == 0.0f && right[at] == 0.0f) break;  // past the end
        int64_t found = locate(at, false);
        while (found < 0 && at < frames) {
            ++damaged;
            ASSERT_LE(damaged, 2 * xruns) << "frame " << at - first << " of the recording is not the engine's sine, "
                                          << "and the server reported " << xruns << " dropouts";
            at = (at / kPeriod + 1) * kPeriod;
            found = locate(at, false);
        }
        ++resyncs;
        n = found;
    }
    EXPECT_GE(checked, size_t(kSineFrames) / 2) << "the sine played on";
    EXPECT_LE(resyncs, 2 * xruns) << "the sine moved on only at the dropouts the server reported";
    RecordProperty("xruns", xruns);
    RecordProperty("damaged_periods", damaged);
}

TEST_F(EngineOnJack, APeriodChangeFromTheServerReachesTheDriverAsASizeChange) {
    ASSERT_EQ(openJack(), 1);
    EXPECT_EQ(engineGetBlockSize(), 256);
    engineTakeErrorFlags(nullptr);
    JackTestClient other(server_, "other", 0, 0, 0);
    ASSERT_EQ(jack_set_buffer_size(other.client(), 512), 0);
    EXPECT_TRUE(waitForReset()) << "the driver asks the engine to start again";
    engineClose();
    // Opened again, the engine runs on the new period.
    ASSERT_EQ(openJack(), 1);
    EXPECT_EQ(engineGetBlockSize(), 512);
    EXPECT_TRUE(jack_->isRunning());
    engineClose();
}

TEST_F(EngineOnJack, TheServerStoppingUnderARunningEngineIsReportedWithoutACrashOrAHang) {
    ASSERT_EQ(openJack(), 1);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_EQ(engineStart(), 0);
    ASSERT_TRUE(waitFor([] { return engineGetPlayPosition() > 4096; }));
    engineTakeErrorFlags(nullptr);
    server_.stop();
    EXPECT_TRUE(waitForReset()) << "the driver hears 'livn' 0";
    uint32_t alive = 1;
    uint32_t size = 4;
    ASSERT_EQ(jack_->deviceGetProperty(jack_->device(), 0, false, kDeviceIsAlive, &size, &alive), kNoError);
    EXPECT_EQ(alive, 0u);
    engineStop();
    engineClose();
    EXPECT_FALSE(jack_->isRunning());
}

struct TaskScheduling {
    int tid = 0;
    int policy = SCHED_OTHER;
    int priority = 0;
};

// Every thread of this process as the system schedules it.
std::vector<TaskScheduling> tasks() {
    std::vector<TaskScheduling> found;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0) continue;
        sched_param param{};
        const int policy = sched_getscheduler(tid);
        if (policy < 0 || sched_getparam(tid, &param) != 0) continue;  // it ended meanwhile
        found.push_back({tid, policy & ~SCHED_RESET_ON_FORK, param.sched_priority});
    }
    closedir(dir);
    return found;
}

std::string describe(int policy, int priority) {
    const char* name = policy == SCHED_FIFO ? "FIFO" : policy == SCHED_RR ? "RR" : "other";
    return std::string(name) + " " + std::to_string(priority);
}

// Whether this process may run a thread in real time at all.
bool mayUseRealTime() {
    int policy = 0;
    sched_param old{};
    pthread_getschedparam(pthread_self(), &policy, &old);
    sched_param param{};
    param.sched_priority = 1;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0) return false;
    pthread_setschedparam(pthread_self(), policy, &old);
    return true;
}

// The engine on servers at real time 10 (JACK's default), at 70 and without real time: while it
// plays, no thread of ours outranks the server or its clients' process threads, the render
// workers sit just below the client priority, the disk thread below them; after the engine
// closed, the threads' classes are what they are alone on the hardware.
TEST(EngineOnJackPriorities, TheEnginesThreadsRunBelowTheServersClientsAndItsRenderersJustBelowThem) {
    const struct {
        const char* name;
        std::vector<std::string> serverArgs;
        int server; // its own priority; 0 for none
    } cases[] = {{"default", {}, 10}, {"-P 70", {"-P", "70"}, 70}, {"-r", {"-r"}, 0}};
    const bool realTimeAllowed = mayUseRealTime();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JackTestServer server(256, 0, {}, c.serverArgs);
        LUMETRA_NEED_JACK(server);
        resetBackends();
        VirtualAudio::instance().reset();
        CADeviceList::instance().reset();
        CoreAudioDriver::instance().reset();
        engineCallsReset();
        bsioHostReset();
        resetThreadPolicies();
        JackAudioOptions options;
        options.serverName = server.name();
        options.connectPorts = false;
        std::optional<audio::testing::JackOpenLock> opening(std::in_place);
        auto jack = std::make_unique<JackAudio>(options);
        opening.reset();
        ASSERT_TRUE(jack->present());
        installBackends({jack.get(), &VirtualAudio::instance()});
        const posix::AudioServerPriorities said = jack->serverPriorities();
        ASSERT_EQ(said.realTime, c.server != 0);

        setenv("LUMETRA_AUDIO_DEVICE", "JACK", 1);
        ASSERT_EQ(engineOpen(nullptr), 1);
        unsetenv("LUMETRA_AUDIO_DEVICE");
        ASSERT_EQ(engineLocate(0), 1);
        ASSERT_EQ(engineStart(), 0);
        EngineThreads& threads = engineThreads();
        ASSERT_TRUE(waitFor([] { return engineGetPlayPosition() > 4096; })) << "the engine plays";
        ASSERT_EQ(posix::audioServerPriorities().present, true);

        const posix::SchedulingParameters audio = posix::scheduleFor(posix::ThreadRole::audio, {posix::SchedulingPolicy::fifo, 63}, said);
        const posix::SchedulingParameters timing = posix::priorityClassFor(2);
        auto systemOf = [](const posix::SchedulingParameters& p, int& policy, int& priority) {
            policy = p.policy == posix::SchedulingPolicy::fifo        ? SCHED_FIFO
                     : p.policy == posix::SchedulingPolicy::roundRobin ? SCHED_RR
                                                                        : SCHED_OTHER;
            priority = policy == SCHED_OTHER ? 0 : p.priority;
        };
        int audioPolicy = 0, audioPriority = 0, timingPolicy = 0, timingPriority = 0;
        systemOf(audio, audioPolicy, audioPriority);
        systemOf(timing, timingPolicy, timingPriority);
        if (c.server) {
            EXPECT_EQ(audioPolicy, SCHED_FIFO);
            EXPECT_EQ(audioPriority, said.client - 1);
            EXPECT_EQ(timingPolicy, SCHED_RR);
            EXPECT_EQ(timingPriority, std::min(39, said.client - 2));
        } else {
            EXPECT_EQ(audioPolicy, SCHED_OTHER);
            EXPECT_EQ(timingPolicy, SCHED_OTHER);
        }

        const struct {
            const char* name;
            EngineThreads::Thread thread;
            int policy;
            int priority;
        } ours[] = {{"render", EngineThreads::kRender, audioPolicy, audioPriority},
                    {"disk", EngineThreads::kDisk, timingPolicy, timingPriority},
                    {"housekeeping", EngineThreads::kHousekeeping, SCHED_OTHER, 0}};
        // Each takes the server's priorities when the device starts (the render worker again
        // before its next block).
        for (const auto& t : ours) {
            int policy = -1, priority = -1;
            const bool reached = waitFor([&] {
                return posix::readSystemScheduling(threads.threadHandle(t.thread), policy, priority) &&
                       ((policy == t.policy && priority == t.priority) || threadPolicyRefusals() > 0);
            });
            if (!realTimeAllowed && t.policy != SCHED_OTHER) {
                // Asked, and refused by the system: the thread keeps time-sharing.
                EXPECT_EQ(policy, SCHED_OTHER) << t.name;
                continue;
            }
            EXPECT_TRUE(reached) << t.name << " runs " << describe(policy, priority) << ", not "
                                 << describe(t.policy, t.priority);
        }
        // No thread of this process outranks the server or its clients' process threads.
        for (const TaskScheduling& task : tasks()) {
            if (task.policy == SCHED_OTHER) continue;
            EXPECT_NE(c.server, 0) << "thread " << task.tid << " runs " << describe(task.policy, task.priority)
                                   << " beside a server without real time";
            EXPECT_LT(task.priority, c.server) << "thread " << task.tid;
            EXPECT_LE(task.priority, said.client) << "thread " << task.tid;
        }
        engineStop();
        engineClose();
        EXPECT_FALSE(jack->isRunning());
        EXPECT_EQ(posix::audioServerPriorities(), posix::AudioServerPriorities{});
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        CoreAudioDriver::instance().reset();
        CADeviceList::instance().reset();
        resetBackends();
        jack.reset();
    }
    if (!realTimeAllowed)
        GTEST_SKIP() << "this process may not use real-time scheduling: the threads' requests were checked, "
                        "their real-time priorities refused by the system";
}

} // namespace
} // namespace lumetra
