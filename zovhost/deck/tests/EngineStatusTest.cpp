// The engine's error word with its alerts and transport actions, the
// disk result texts, time-code and link synchronisation, and the reference clock following
// the audio clock.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/text/CmStr.h"
#include "transport/TRefClock.h"
#include "zovhost/deck/ZOVEngineStatus.h"
#include "zovhost/deck/tests/ScriptedNotes.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ScriptedAlertsScope;

class FakeStatusHost : public ZOVStatusHost {
public:
    std::vector<std::string> log;
    uint32_t flags = 0;
    int32_t diskCode = 0;
    int32_t timeCode = 0;
    double driverRate = 48000.0;
    double rate = 48000.0;
    double samplesAtNow = 0.0;
    double speed = 0.0;  // the device's measured rate; 0: none
    double now = 0.0;
    bool running = false;
    bool linkActive = false;
    bool firstInputActive = true;
    bool recording = false;
    bool preview = false;
    int32_t locatePosition = -1;
    bool hasClock = true;
    TRefClock* clock = new TRefClock(0.0, 0.0, 1.0);
    int32_t callbacks = 0;

    ~FakeStatusHost() { clock->release(); }

    uint32_t takeErrorFlags(int32_t& code) override
    {
        log.push_back("take");
        code = diskCode;
        const uint32_t taken = flags;
        flags = 0;
        return taken;
    }
    int32_t getTimeCodePosition() override { return timeCode; }
    double getDriverSampleRate() override { return driverRate; }
    double getSampleRate() override { return rate; }
    double hostTimeToSamples(double ns) override
    {
        EXPECT_DOUBLE_EQ(ns, now * 1e9);
        return samplesAtNow;
    }
    double getAudioClockSpeed() override { return speed; }
    void setTimeCodeRead(bool on) override { log.push_back(on ? "tc read on" : "tc read off"); }
    bool isTransportRunning() override { return running; }
    void startTransport() override
    {
        running = true;
        log.push_back("start");
    }
    void stopTransport() override
    {
        running = false;
        log.push_back("stop");
    }
    void locateTransport(double samples) override { log.push_back("locate " + std::to_string(int64_t(samples))); }
    void resyncTransport() override { log.push_back("resync"); }
    void showTransportText(const char* text) override { log.push_back(std::string("show ") + text); }
    double getTransportTime() override { return now; }
    TRefClock* getRefClock() override { return hasClock ? clock : nullptr; }
    void* addClockCallback() override
    {
        ++callbacks;
        log.push_back("add callback");
        return this;
    }
    void removeClockCallback(void* handle) override
    {
        EXPECT_EQ(handle, this);
        --callbacks;
        log.push_back("remove callback");
    }
    bool isLinkActive() override { return linkActive; }
    bool changeSampleRate(double r) override
    {
        log.push_back("rate " + std::to_string(int32_t(r)));
        return true;
    }
    bool reloadDriver() override
    {
        log.push_back("reload");
        return true;
    }
    bool isFirstDriverInputActive() override { return firstInputActive; }
    void deactivateFirstInputPair() override { log.push_back("deactivate input 0"); }
    bool isRecording() override { return recording; }
    bool isPreviewRunning() override { return preview; }
    void endPreview() override { log.push_back("end preview"); }
    void stopDeck() override { log.push_back("stop deck"); }
    int32_t getLocatePosition() override { return locatePosition; }

    std::vector<std::string> actions() const
    {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line != "take")
                out.push_back(line);
        return out;
    }
};

class EngineStatusTest : public ::testing::Test {
protected:
    std::vector<std::string> run(uint32_t word, int32_t code = 0)
    {
        host.log.clear();
        alerts.alerts.clear();
        status.handleErrorWord(word, code);
        return alerts.texts();
    }

    ScriptedAlertsScope alerts;
    FakeStatusHost host;
    ZOVEngineStatus status{host};
};

using Texts = std::vector<std::string>;
const std::string kDiskSlow = "Audio Engine Record Error: Either the disk is too slow or the disk's buffer size is "
                              "too small. Please check the device setup.";

TEST_F(EngineStatusTest, TheIdlePassTakesTheWordOnce)
{
    host.flags = ZOVEngineStatus::kNoOutput;
    status.idle();
    EXPECT_EQ(host.log, (Texts{"take"}));
    EXPECT_EQ(alerts.texts(), (Texts{"Audio Engine Error: No sound output"}));
    alerts.alerts.clear();
    status.idle();
    EXPECT_TRUE(alerts.texts().empty());
}

// A failed record write is kept, with the system's error number, until cleared: the first of
// several, and -1 where the engine gave no number; other disk errors keep none.
TEST_F(EngineStatusTest, AFailedRecordWriteIsKeptUntilCleared)
{
    const struct {
        std::vector<std::pair<uint32_t, int32_t>> words;
        int32_t kept;
    } cases[] = {
        {{{ZOVEngineStatus::kDiskError | ZOVEngineStatus::kRecordWriteFailed, 27}}, 27},
        {{{ZOVEngineStatus::kDiskError | ZOVEngineStatus::kRecordWriteFailed, 0}}, -1},
        {{{ZOVEngineStatus::kDiskError | ZOVEngineStatus::kRecordWriteFailed, 28},
          {ZOVEngineStatus::kDiskError | ZOVEngineStatus::kRecordWriteFailed, 27}},
         28},
        {{{ZOVEngineStatus::kDiskError, 5}}, 0},
    };
    for (const auto& c : cases) {
        status.clearRecordWriteError();
        for (const auto& [word, code] : c.words) {
            host.flags = word;
            host.diskCode = code;
            status.idle();
        }
        EXPECT_EQ(status.recordWriteError(), c.kept);
    }
    status.clearRecordWriteError();
    EXPECT_EQ(status.recordWriteError(), 0);
}

TEST_F(EngineStatusTest, ErrorBitsShowTheirAlerts)
{
    const struct {
        uint32_t word;
        int32_t code;
        Texts texts;
    } cases[] = {
        {0x2000, 0, {"Audio Engine Error: Not enough memory"}},
        {0x20, 0, {"The recorded file has become too long."}},
        {0x20 | 0x400, 0, {"The recorded file has become too long."}},
        {0x400 | 0x100, 0, {kDiskSlow}},
        {0x400 | 0x10, -51, {"Audio Engine Record Error: (File not found)"}},
        {0x400 | 0x10, -33, {kDiskSlow}},
        {0x400 | 0x10 | 0x200, -34, {"Audio Engine Record Error: (Disk Full)"}},
        {0x100, 0, {"Audio Engine Error: No sound input"}},
        {0x200, 0, {"Audio Engine Error: No sound output"}},
        {0x10, -120, {"Audio Engine System Error: (Directory not found)"}},
        // The engine's disk layer answers system error numbers: a take on a full disk.
        {0x10, EIO, {"Audio Engine System Error: A reading/writing error occurred. This disk is not working normaly."}},
        {0x400 | 0x10, ENOSPC, {"Audio Engine Record Error: This disk is full."}},
        {0x10, EFBIG, {"Audio Engine System Error: An unexpected error occurred. The system's description is: File too large"}},
        {0x2000 | 0x20 | 0x100 | 0x200 | 0x10,
         -43,
         {"Audio Engine Error: Not enough memory", "The recorded file has become too long.",
          "Audio Engine Error: No sound input", "Audio Engine Error: No sound output",
          "Audio Engine System Error: (File not found)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(run(c.word, c.code), c.texts);
    }
}

TEST_F(EngineStatusTest, ADiskShortageStopsTheTransport)
{
    host.running = true;
    run(0x400);
    EXPECT_EQ(host.actions(), (Texts{"stop"}));
    host.running = true;
    run(0x400 | 0x20);
    EXPECT_EQ(host.actions(), Texts{});
}

TEST_F(EngineStatusTest, TooManySegmentsEndsAPreviewElseStopsTheDeck)
{
    EXPECT_EQ(run(0x8), (Texts{"Audio Engine Error: Too many audio segments"}));
    EXPECT_EQ(host.actions(), (Texts{"stop deck"}));
    host.preview = true;
    run(0x8);
    EXPECT_EQ(host.actions(), (Texts{"end preview"}));
}

TEST_F(EngineStatusTest, ARateChangeIsReportedOnlyWhenTheRateDiffers)
{
    EXPECT_TRUE(run(0x8000).empty());
    EXPECT_EQ(host.actions(), Texts{});
    host.driverRate = 44100.0;
    EXPECT_EQ(run(0x8000), (Texts{"The samplerate has changed to 44100 Hz."}));
    EXPECT_EQ(host.actions(), (Texts{"rate 44100"}));
}

TEST_F(EngineStatusTest, ADriverResetKeepsTheFirstInputPairAsItWas)
{
    run(0x800);
    EXPECT_EQ(host.actions(), (Texts{"reload"}));
    host.firstInputActive = false;
    run(0x800);
    EXPECT_EQ(host.actions(), (Texts{"reload", "deactivate input 0"}));
}

TEST_F(EngineStatusTest, OutOfSyncResyncsARunningTransport)
{
    EXPECT_TRUE(run(0x1000).empty());
    EXPECT_EQ(host.actions(), Texts{});
    host.running = true;
    EXPECT_TRUE(run(0x1000).empty());
    EXPECT_EQ(host.actions(), (Texts{"resync"}));
    host.recording = true;
    EXPECT_EQ(run(0x1000), (Texts{"Audio Engine Record Error: Audio Engine Error: BSIO went out of Sync"}));
}

TEST_F(EngineStatusTest, TimeCodeStartsAndStopsTheTransport)
{
    // Without a sync source the time-code bits do nothing.
    run(0x2 | 0x4 | 0x80);
    EXPECT_EQ(host.actions(), Texts{});

    status.handleSyncMessage("SyncActivate");
    EXPECT_EQ(host.log, (Texts{"tc read on", "show Idle"}));
    host.timeCode = 96000;
    run(0x2);
    EXPECT_EQ(host.actions(), (Texts{"locate 98000", "start", "show Lock"}));
    run(0x4);
    EXPECT_EQ(host.actions(), (Texts{"stop", "show Idle"}));
    run(0x4); // not running: nothing
    EXPECT_EQ(host.actions(), Texts{});
    run(0x80);
    EXPECT_EQ(host.actions(), (Texts{"locate 96000", "show Idle"}));
    host.running = true;
    run(0x80);
    EXPECT_EQ(host.actions(), Texts{});

    host.log.clear();
    status.handleSyncMessage("SyncDeactivate");
    EXPECT_EQ(host.log, (Texts{"tc read off", "show Offline"}));
    EXPECT_FALSE(status.isTimecodeSyncOn());
}

TEST_F(EngineStatusTest, LinkSyncComesBeforeTimeCode)
{
    status.timecodeSyncOn();
    host.linkActive = true;
    host.timeCode = 500;
    run(0x2);
    EXPECT_EQ(host.actions(), (Texts{"start", "show Lock"}));
    status.timecodeSyncOff();
    run(0x4);
    EXPECT_EQ(host.actions(), (Texts{"stop", "show Idle"}));
}

TEST(DiskErrorText, NamesTheListedCodesAndKeepsTheTextOtherwise)
{
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {-34, "(Disk Full)"},
        {-35, "(Volume not found)"},
        {-37, "Open error (Bad File Name)"},
        {-38, "Close error (File not Opened)"},
        {-39, "Read error (End of File)"},
        {-40, "(File Position Error)"},
        {-41, "before"},
        {-42, "(Too many Files open)"},
        {-43, "(File not found)"},
        {-44, "Write error (Disk (?\?!!) write Protected)"},
        {-46, "Write error (Volume locked)"},
        {-49, "Open error (Write File already opened)"},
        {-51, "(File not found)"},
        {-54, "(Write File locked)"},
        {-58, "(External File System)"},
        {-61, "Write error (No Write Permission)"},
        {-120, "(Directory not found)"},
        {-121, "before"},
        {0, "before"},
        {ENOSPC, "This disk is full."},
        {EACCES, "This operation is not allowed."},
    };
    for (const auto& c : cases) {
        CmStr text("before");
        ZOVEngineStatus::diskErrorText(c.code, text);
        EXPECT_STREQ(text.text(), c.text) << c.code;
    }
}

class ClockFollowTest : public EngineStatusTest {
protected:
    void SetUp() override { ASSERT_TRUE(status.handleSyncMessage("ClockActivate")); }
    double follow(double now, double samples)
    {
        host.now = now;
        host.samplesAtNow = samples;
        status.followAudioClock();
        return host.clock->getRate();
    }
};

TEST_F(ClockFollowTest, WaitsForOneSecondOfAudioAndSkipsItsFirstReadingAndWhereNoAudioPassed)
{
    EXPECT_TRUE(status.isClockFollowOn());
    EXPECT_DOUBLE_EQ(follow(0.9, 47999.0), 1.0);
    // The first reading is the reference: the audio began 7 ms after the clock's origin,
    // which is no rate.
    EXPECT_DOUBLE_EQ(follow(1.007, 48000.0), 1.0);
    EXPECT_DOUBLE_EQ(follow(1.5, 48000.0), 1.0);
    EXPECT_DOUBLE_EQ(follow(3.007, 144000.0), 1.0);
    host.hasClock = false;
    follow(5.0, 240000.0);
    host.rate = 0.0;
    host.hasClock = true;
    EXPECT_DOUBLE_EQ(follow(5.0, 240000.0), 1.0);
}

TEST_F(ClockFollowTest, AfterALocateTheSecondCountsFromThere)
{
    host.locatePosition = 1000;
    EXPECT_DOUBLE_EQ(follow(2.0, 48999.0), 1.0);
    EXPECT_DOUBLE_EQ(follow(2.0, 49000.0), 1.0);
    // 1.1 clock seconds an audio second, and the 0.2 s the transport ran ahead meanwhile made
    // up over the next interval.
    EXPECT_NEAR(follow(4.2, 145000.0), 2.0 / (2.0 / 1.1 - 0.2), 1e-12);
}

// The transport against an audio clock of its own rate that starts `offset` after the
// transport and moves by `shift` at 9 s: each follow leaves the map where it stood (no jump),
// and from two intervals after the first reading, three after the shift, the transport keeps to the audio, in
// its first reading's phase, within a microsecond; a rate out of range is clamped.
TEST_F(ClockFollowTest, TheTransportKeepsToTheAudioInRateAndPhaseWithoutAJump)
{
    struct Case {
        double audioRate;  // audio seconds a clock second
        double offset;
        double shift;
    };
    for (const Case c : {Case{1.0, 0.007, 0}, Case{1.0001, 0.007, 0}, Case{0.99995, 0, 0}, Case{1.0, 0.007, 0.005},
                         Case{1.0, 0.003, -0.002}, Case{2.0, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << "rate " << c.audioRate << ", offset " << c.offset << ", shift " << c.shift);
        host.clock->setClockOrigin(0.0);
        host.clock->setTimeOrigin(0.0);
        host.clock->setRate(1.0);
        auto audioAt = [&](double now) {
            return std::max(0.0, (now - c.offset) * c.audioRate + (now >= 9.0 ? c.shift : 0.0));
        };
        // The transport ahead at the first reading (the first with a second of audio, at 2.5 s,
        // the map still the clock itself).
        const double phase = 2.5 - audioAt(2.5);
        double worst = 0;
        for (double now = 0.5; now < 20.0; now += ZOVEngineStatus::kFollowInterval) {
            const double before = host.clock->toTransportTime(now);
            follow(now, audioAt(now) * host.rate);
            EXPECT_NEAR(host.clock->toTransportTime(now), before, 1e-12) << now;
            // Between this follow and the next.
            const double between = now + ZOVEngineStatus::kFollowInterval / 2;
            if ((between > 6.0 && between < 9.0) || between > 15.0)
                worst = std::max(worst, std::abs(host.clock->toTransportTime(between) - audioAt(between) - phase));
        }
        if (1 / c.audioRate < ZOVEngineStatus::kMinClockRatio) {
            EXPECT_DOUBLE_EQ(host.clock->getRate(), ZOVEngineStatus::kMinClockRatio);
        } else {
            EXPECT_LT(worst, 1e-6);
        }
    }
}

// A device that measures its rate (a dummy JACK server of 256-frame periods runs 62.5 ppm
// fast): the transport keeps to it from its first follow after the start's moment, not only
// from its second reading, and to the first reading's phase after it; before the start's
// moment (the transport's lead) the map is left alone. A move of the device's line (100 us
// at 5 s) is made up within two seconds.
TEST_F(ClockFollowTest, AMeasuredRateIsKeptFromTheStartAndThePhaseFromTheFirstReading)
{
    constexpr double kStart = 0.1;  // the clock moment at which the transport starts
    for (const double speed : {1.0000625, 0.99995, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "speed " << speed);
        host.speed = speed;
        host.clock->setOrigins(kStart, 0.0);
        host.clock->setRate(1.0);
        // The audio begins 7 ms after the transport.
        auto audioAt = [&](double now) {
            return std::max(0.0, (now - kStart - 0.007) * speed + (now >= 5.0 ? 100e-6 : 0.0));
        };
        follow(kStart - 0.05, 0.0);
        EXPECT_EQ(host.clock->getClockOrigin(), kStart);
        EXPECT_EQ(host.clock->getRate(), 1.0);

        // The transport ahead of the audio: the audio's 7 ms, the first millisecond at the
        // nominal rate and the rest at the device's.
        const double ahead = 0.001 + 0.006 * speed;
        double worst = 0;
        for (double now = kStart + 0.001; now < 10.0; now += ZOVEngineStatus::kFollowCallInterval) {
            const double before = host.clock->toTransportTime(now);
            const double rate = follow(now, audioAt(now) * host.rate);
            EXPECT_NEAR(host.clock->toTransportTime(now), before, 1e-12) << now;
            if (now < 5.0) {
                EXPECT_NEAR(rate, 1.0 / speed, 1e-9) << now;
            }
            const double between = now + ZOVEngineStatus::kFollowCallInterval / 2;
            const double off = host.clock->toTransportTime(between) - audioAt(between) - ahead;
            if (between < 5.0 || between > 7.0)
                worst = std::max(worst, std::abs(off));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

// The device's clock learns its rate during a play (a JACK server's frame clock measures it
// over its first seconds) and its line takes it at once. Notes go out 0.1 s ahead of the
// transport every 25 ms, stamped by the transport's map, and land where the device's line
// puts their stamps: none moves against the audio of its moment by half a frame, before
// the transport has taken the new rate or after.
TEST_F(ClockFollowTest, ARateLearntDuringAPlayMovesNoNoteSentAheadByHalfAFrame)
{
    constexpr double kStart = 0.1;        // the clock moment at which the transport starts
    constexpr double kAudioLead = 0.007;  // the audio begins this much after it
    constexpr double kSendAhead = 0.1, kSendEvery = 0.025, kNoteEvery = 0.005;
    for (const double speed : {1.0000625, 0.99995}) {
        // Learnt just after a call, the worst moment for the transport to see it.
        for (const double learnt : {0.6, 0.6 + ZOVEngineStatus::kFollowCallInterval * 0.01, 1.3}) {
            SCOPED_TRACE(::testing::Message() << "speed " << speed << ", learnt at " << learnt);
            host.speed = 1.0;
            host.clock->setOrigins(kStart, 0.0);
            host.clock->setRate(1.0);
            status.handleSyncMessage("ClockDeactivate");
            status.handleSyncMessage("ClockActivate");
            // Seconds of the device's frames at a clock moment: the nominal rate until the
            // rate is learnt, the device's from its place then.
            auto audioAt = [&](double now) {
                const double nominal = now - kStart - kAudioLead;
                return now <= learnt ? nominal : (learnt - kStart - kAudioLead) + (now - learnt) * speed;
            };
            double nextFollow = kStart + 0.001, nextSend = kStart, note = 0;
            double first = NAN, worst = 0;
            for (int step = 0; step < 4000; ++step) {
                const double now = kStart + step * 0.001;
                if (now > learnt)
                    host.speed = speed;
                if (now >= nextFollow) {
                    follow(now, std::max(0.0, audioAt(now)) * host.rate);
                    nextFollow += ZOVEngineStatus::kFollowCallInterval;
                }
                if (now >= nextSend) {
                    for (const double until = host.clock->toTransportTime(now + kSendAhead); note <= until;
                         note += kNoteEvery) {
                        // Where the note lands against the audio of its project time.
                        const double off = audioAt(host.clock->toClockTime(note)) - note;
                        if (std::isnan(first))
                            first = off;
                        worst = std::max(worst, std::abs(off - first));
                    }
                    nextSend += kSendEvery;
                }
            }
            EXPECT_GT(note, 3.5);
            EXPECT_LT(worst * host.rate, 0.5) << "frames";
        }
    }
}

TEST_F(ClockFollowTest, DeactivationRemovesTheCallbackAndResetsTheRate)
{
    status.handleSyncMessage("ClockActivate");
    EXPECT_EQ(host.callbacks, 1);
    follow(2.0, 48000.0);
    ASSERT_TRUE(status.handleSyncMessage("ClockDeactivate"));
    EXPECT_EQ(host.callbacks, 0);
    EXPECT_DOUBLE_EQ(host.clock->getRate(), 1.0);
    EXPECT_FALSE(status.isClockFollowOn());
    EXPECT_FALSE(status.handleSyncMessage("SetRecTimes"));
    EXPECT_FALSE(status.handleSyncMessage(nullptr));
}

}} // namespace
} // namespace lumetra
