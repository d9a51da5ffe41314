/*
 * Hands quarter frames, full frames and machine control messages directly to the reader's input
 * and checks its state, the follower transport and what the transport device was asked to do. Time
 * is simulated: the fixture ticks the clock in 20 ms steps up to an event's time, sends the event
 * stamped with its exact time, then dispatches what the reader posted for the main thread.
 * Timecodes are built from frame numbers, two frames further for each timecode, and turned into
 * labels and then into eight pieces. A test has to start sync before the reader reacts to its
 * input, and event times must move forward, since the clock never runs back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/CmString.h"
#include "midi/devices/SyncDefaults.h"
#include "midi/devices/TMtcReader.h"
#include "midi/devices/tests/MtcTestSupport.h"
#include "model/MModelServices.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Writes down what the reader asks of the transport device.
class RecordingTransportDevice final : public StubTransportDevice {
public:
    bool start() override
    {
        calls.push_back("start");
        return true;
    }
    bool stop() override
    {
        calls.push_back("stop");
        return true;
    }
    void setParameterValue(int32_t tag, int32_t value) override
    {
        calls.push_back("param " + std::to_string(tag) + "=" + std::to_string(value));
    }
    void showMessage(const char* text) override { messages.push_back(text); }
    void setDisplayedPosition(const TTime& time) override
    {
        // Kept twice: the value in seconds for comparison within a tolerance, and a plain "show"
        // among the calls so that its order relative to the commands can be checked.
        shown.push_back(time.convertInto(gSecondsDomain));
        calls.push_back("show");
    }
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<double> shown;
};

// Labels of a frame number, from the timecode definition.
Smpte labelsOf(int64_t number, int32_t code)
{
    static constexpr int32_t fps[4] = {24, 25, 30, 30};
    Smpte t;
    t.rate = code;
    if (code == 2) {
        // 17982 frames each ten minutes, 1798 each dropped minute after the first.
        const int64_t tens = number / 17982;
        // Adds back the skipped labels so that the plain division below works. Frame 1799 gets
        // nothing and stays 00:00:59:29; frame 1800 gets 2 * (1798 / 1798) = 2 and becomes 1802,
        // which is 00:01:00:02; frame 17982 gets 18 and becomes 18000, which is 00:10:00:00.
        int64_t rest = number % 17982;
        int64_t add = 18 * tens;
        if (rest >= 2)
            add += 2 * ((rest - 2) / 1798);
        number += add;
    }
    t.frames = int32_t(number % fps[code]);
    number /= fps[code];
    t.seconds = int32_t(number % 60);
    number /= 60;
    t.minutes = int32_t(number % 60);
    // Hours wrap at 24, so a number past midnight starts again at zero.
    t.hours = int32_t((number / 60) % 24);
    return t;
}

// The inverse of labelsOf within one day. For rate code 2 it takes off two labels a minute except
// in each tenth: 00:01:00:02 is nominally 1802, less 2 * (1 - 0), giving 1800.
int64_t numberOf(const Smpte& t)
{
    static constexpr int32_t fps[4] = {24, 25, 30, 30};
    const int64_t minutes = 60 * int64_t(t.hours) + t.minutes;
    const int64_t nominal = (60 * minutes + t.seconds) * fps[t.rate] + t.frames;
    return t.rate == 2 ? nominal - 2 * (minutes - minutes / 10) : nominal;
}

// Builds the data byte of one quarter frame: the piece number in the high nibble, half of a field
// in the low one, even pieces carrying the low half. The rate code shares the last field with the
// hours: hour 1 at code 1 is 0x21, so piece 6 gives 0x61 and piece 7 gives 0x72.
uint8_t quarterFrame(const Smpte& t, int32_t piece)
{
    const int32_t fields[4] = {t.frames, t.seconds, t.minutes, t.hours | (t.rate << 5)};
    const int32_t field = fields[piece >> 1];
    return uint8_t((piece << 4) | ((piece & 1) ? (field >> 4) & 0x0F : field & 0x0F));
}

struct Rate {
    int32_t domain;
    float frameRate;
    int32_t code;
};
// Ordered by rate code, which is why domain 6 stands before 5. Tests that need just one rate take
// index 1, 25 frames a second.
constexpr Rate kRates[] = {{2, 24.0f, 0}, {3, 25.0f, 1}, {6, 29.97f, 2}, {5, 30.0f, 3}};

class MtcReaderTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        // The setting is static and would otherwise carry over from one test to the next, so it is
        // put back on both ends.
        TMtcReader::setMachineLocate(false);
        MModelServices::instance().transportDevice = &device;
        follower = new TGTransport();
        follower->tick();
        reader = new TMtcReader(follower);
        studio->addDevice(reader, TMtcReader::kStudioFlags);
        FDefaultPool::setInt("Transport", "DropOutFrames", 10);
        FDefaultPool::setInt("Transport", "LockFrames", 5);
        FDefaultPool::setInt("Transport", "IgnoreHours", 1);
    }
    void TearDown() override
    {
        // The follower is deleted after the base is torn down, because the reader holds the
        // pointer it was constructed with.
        MidiIoTest::TearDown();
        delete follower;
        MModelServices::instance().transportDevice = nullptr;
        TMtcReader::setMachineLocate(false);
    }
    void setRate(const Rate& rate)
    {
        follower->setFrameRate(rate.frameRate);
        follower->setTimecodeDomain(rate.domain);
        code = rate.code;
        // A float cannot hold 29.97 exactly, so the frame length for code 2 comes from the double;
        // the other rates are whole numbers and convert without loss.
        frame = 1.0 / (code == 2 ? 29.97 : double(rate.frameRate));
    }
    void startSync()
    {
        // The studio is activated before the message is handled. The message is released here, as
        // the test created it.
        studio->activate();
        auto* message = new FMessage("SyncActivate");
        reader->handleMessage(message);
        message->release();
        ASSERT_TRUE(reader->isSyncing());
    }
    void advanceTo(double seconds)
    {
        // Takes whole steps only, so the clock may stay up to 20 ms short of the time asked for:
        // from 10.0 to 10.05 it stops at 10.04. The tiny margin keeps rounding in the summed steps
        // from losing a step that lands on the target. A time already passed does nothing.
        while (now + 0.02 <= seconds + 1e-12) {
            now += 0.02;
            clock.setSeconds(now);
            gTransport().tick();
            follower->tick();
        }
    }
    // And what it posted for the main thread is delivered, unless asked not to.
    void send(PMidiEvent* event, bool deliver = true)
    {
        // Uses up the caller's reference: the event must not be touched after this call.
        reader->getInput()->receiveEvent(event);
        event->release();
        if (deliver)
            FMessenger::getMessenger()->dispatch();
    }
    void sendSysex(const std::vector<uint8_t>& bytes, bool deliver = true)
    {
        send(new PSysexEvent(bytes.data(), int32_t(bytes.size())), deliver);
    }
    // One timecode: eight quarter frames a quarter frame apart from `at`, the clock driven
    // along; `skip` leaves one piece out.
    void sendTimecode(const Smpte& t, double at, int32_t skip = -1, double rate = 1.0)
    {
        for (int32_t piece = 0; piece < 8; ++piece) {
            // At 25 frames a second the pieces are 10 ms apart, finer than the clock's steps, so
            // the event carries its exact time itself. The clock also advances for a skipped
            // piece, which leaves a gap in the data but not in time.
            const double time = at + piece * frame / 4.0 / rate;
            advanceTo(time);
            if (piece != skip)
                send(makeEvent(0xF1, quarterFrame(t, piece), 0, time));
        }
    }
    // `count` moving timecodes from `start`; answers the index at which the reader locked
    // (-1: never) and the piece-0 time and timecode of that one.
    int32_t run(const Smpte& start, int32_t count, double rate = 1.0)
    {
        const int64_t first = numberOf(start);
        int32_t lockedAt = -1;
        for (int32_t k = 0; k < count; ++k) {
            // Worked out from t0 each time rather than summed, so rounding does not build up over
            // a long run. As a run begins at t0, a second one in the same test has to move t0
            // forward first.
            const double at = t0 + 2.0 * k * frame / rate;
            const Smpte t = labelsOf(first + 2 * k, code);
            sendTimecode(t, at, -1, rate);
            // Looked at after all eight pieces, so the index is that of the timecode during which
            // the lock came.
            if (lockedAt < 0 && reader->getState() == TMtcReader::kLocked) {
                lockedAt = k;
                lockTime = at;
                lockTimecode = t;
            }
        }
        return lockedAt;
    }

    RecordingTransportDevice device;
    TGTransport* follower = nullptr;
    TMtcReader* reader = nullptr;
    double now = 10.0;
    double t0 = 10.5;
    double frame = 0.04;
    int32_t code = 1;
    double lockTime = 0.0;
    Smpte lockTimecode;
};

TEST_F(MtcReaderTest, LocksAtTheSeventhMovingTimecodeAtEveryRate)
{
    for (const Rate& rate : kRates) {
        SCOPED_TRACE(rate.domain);
        setRate(rate);
        startSync();
        EXPECT_EQ(device.messages.back(), "Idle");
        // The first is dropped, the second starts locking, five more count down.
        const int32_t locked = run({rate.code, 1, 0, 10, 0}, 10);
        // The index counts from zero: 6 is the seventh timecode.
        EXPECT_EQ(locked, 6);
        EXPECT_EQ(follower->getPendingCommand(), TGTransport::kPendingStart);
        EXPECT_EQ(device.messages.back(), TMtcReader::lockText(rate.domain));
        EXPECT_EQ(follower->getTimecodeDomain(), rate.domain);
        // Where the transport plays at the clock time piece 0 of that timecode arrived:
        // 01:00:10:00 plus six frame pairs, with the hour taken off.
        const double expected = smpteSeconds(lockTimecode, rate.code == 2) - 3600.0;
        EXPECT_NEAR(follower->clockToPlayTime(lockTime), expected, 1e-6);
        // Checks the expected value itself: six timecodes of two frames are 12 frames, 0.48 s at
        // 25 frames a second.
        EXPECT_NEAR(expected, smpteSeconds({rate.code, 1, 0, 10, 0}, rate.code == 2) - 3600.0 + 12 * frame, 1e-9);
        auto* message = new FMessage("SyncDeactivate");
        reader->handleMessage(message);
        message->release();
        EXPECT_EQ(device.messages.back(), "Offline");
        EXPECT_FALSE(reader->isSyncing());
        studio->deactivate();
        // The next rate starts a second after the present clock time, because the clock cannot go
        // back to the old t0.
        t0 = now + 1.0;
    }
}

TEST_F(MtcReaderTest, ATimecodeBeforeTheStartIsNotLockedToUntilItPassesIt)
{
    setRate(kRates[1]);
    startSync();
    // 00:59:59:00 is one second before the start with the hour taken off.
    const int32_t locked = run({1, 0, 59, 59, 0}, 40);
    ASSERT_GE(locked, 6);
    const double p = smpteSeconds(lockTimecode, false) - 3600.0;
    // Timecode k stands at -1 + 0.08 * k seconds: index 6 is at -0.52, just outside the window,
    // and index 7 at -0.44 is the first inside. The upper bound leaves room for six timecodes
    // more, up to -0.02.
    EXPECT_GE(p, -0.5);
    EXPECT_LT(p, -0.5 + 6 * 2 * frame + 1e-9);
}

TEST_F(MtcReaderTest, AMissingPieceDropsThatTimecodeAndTheNext)
{
    setRate(kRates[1]);
    startSync();
    const int64_t first = numberOf({1, 1, 0, 10, 0});
    int32_t k = 0;
    // The count moves on even when a piece is left out, so the timecodes after the gap continue in
    // time and label without a jump.
    auto next = [&](int32_t skip) {
        sendTimecode(labelsOf(first + 2 * k, 1), t0 + 2.0 * k * frame, skip);
        ++k;
    };
    next(-1); // dropped after construction
    next(-1); // locking
    next(-1);
    // Broken: its pieces after the gap complete one more timecode, the one dropped after
    // the sequence error.
    next(4);
    for (int32_t i = 0; i < 3; ++i)
        next(-1);
    EXPECT_EQ(reader->getState(), TMtcReader::kLocking);
    // The eighth timecode locks instead of the seventh: the gap costs one timecode, and the
    // countdown goes on from where it was instead of starting over.
    next(-1);
    EXPECT_EQ(reader->getState(), TMtcReader::kLocked);
}

TEST_F(MtcReaderTest, ADropOutStopsTheTransportHalfASecondAfterTheLastTimecode)
{
    setRate(kRates[1]);
    startSync();
    ASSERT_EQ(run({1, 1, 0, 10, 0}, 12), 6);
    // The time of the last piece of the twelfth timecode: 10.5 + 0.88 + 0.07 = 11.45 s, so the
    // stop is expected between 11.90 and 12.00.
    const double last = t0 + 2.0 * 11 * frame + 7 * frame / 4.0;
    double stoppedAt = -1.0;
    for (double t = now; t < last + 1.0 && stoppedAt < 0.0; t += 0.02) {
        // No event is sent any more, so the drop-out has to be noticed from the passing of time
        // alone.
        advanceTo(t);
        if (reader->getState() != TMtcReader::kLocked)
            stoppedAt = now;
    }
    EXPECT_GE(stoppedAt - last, 0.45);
    EXPECT_LE(stoppedAt - last, 0.55);
    EXPECT_EQ(device.messages.back(), "Idle");
    EXPECT_EQ(follower->getPendingCommand(), TGTransport::kPendingStop);
}

TEST_F(MtcReaderTest, AStandingTimecodeStopsAtOnceAndShowsTwoFramesBackAtTheSixteenth)
{
    setRate(kRates[1]);
    startSync();
    ASSERT_EQ(run({1, 1, 0, 10, 0}, 8), 6);
    // The eighth and last timecode of the run, 14 frames after the first: 01:00:10:14. Sending it
    // again at the regular time looks like a master that has halted.
    const Smpte last = labelsOf(numberOf({1, 1, 0, 10, 0}) + 14, 1);
    double at = t0 + 16 * frame;
    sendTimecode(last, at);
    EXPECT_EQ(reader->getState(), TMtcReader::kIdle);
    EXPECT_EQ(follower->getPendingCommand(), TGTransport::kPendingStop);
    // Forgets what was shown so far, so that the counts below cover the repeats alone.
    device.shown.clear();
    for (int32_t repeat = 2; repeat <= 16; ++repeat) {
        at += 2 * frame;
        sendTimecode(last, at);
        EXPECT_EQ(device.shown.size(), repeat == 16 ? 1u : 0u) << repeat;
    }
    ASSERT_EQ(device.shown.size(), 1u);
    // 10.56 s less two frames is 10.48 s.
    EXPECT_NEAR(device.shown[0], smpteSeconds(last, false) - 3600.0 - 2 * frame, 1e-9);
    // A seventeenth repeat shows nothing new: the position is shown once per halt.
    sendTimecode(last, at + 2 * frame);
    EXPECT_EQ(device.shown.size(), 1u);
}

TEST_F(MtcReaderTest, TheRateCodeSetsTheProjectRateButKeepsWhatItCannotTellApart)
{
    struct Case {
        int32_t projectDomain;
        int32_t code;
        int32_t result;
    };
    // Code 3 leaves a project in domain 4 alone but moves 3 and 7 to 5; code 2 leaves 7 alone but
    // moves 3 to 6. The other two rows change to the one domain listed for their code.
    const Case cases[] = {{4, 3, 4}, {3, 3, 5}, {7, 2, 7}, {3, 2, 6}, {5, 0, 2}, {2, 1, 3}, {7, 3, 5}};
    for (const Case& c : cases) {
        follower->setTimecodeDomain(c.projectDomain);
        startSync();
        sendSysex({0xF0, 0x7F, 0x7F, 0x01, 0x01, uint8_t(c.code << 5), 0, 0, 0, 0xF7});
        EXPECT_EQ(follower->getTimecodeDomain(), c.result) << c.projectDomain << " " << c.code;
        studio->deactivate();
    }
}

TEST_F(MtcReaderTest, FullFramesShowThePositionOnlyWhenTheyMay)
{
    setRate(kRates[1]);
    startSync();
    sendSysex({0xF0, 0x7F, 0x00, 0x01, 0x01, 0x21, 0x00, 0x00, 0x05, 0xF7}); // 01:00:00:05, any device id
    ASSERT_EQ(device.shown.size(), 1u);
    // Five frames of 0.04 s, with the hour taken off.
    EXPECT_NEAR(device.shown[0], 0.2, 1e-9);
    const std::vector<std::vector<uint8_t>> ignored = {
        {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x00, 0x05, 0x00, 0xF7}, // eleven bytes
        {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x00, 0xF7},             // nine
        {0xF0, 0x7E, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x00, 0x05, 0xF7},       // not real time
        {0xF0, 0x7F},
        {0xF0},
    };
    for (const auto& bytes : ignored)
        sendSysex(bytes);
    // With machine locate on, even a well-formed full frame no longer shows a position, so the
    // count stays at one.
    TMtcReader::setMachineLocate(true);
    sendSysex({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x00, 0x05, 0xF7});
    EXPECT_EQ(device.shown.size(), 1u);
    EXPECT_EQ(reader->getState(), TMtcReader::kIdle); // no lock starts from full frames
}

TEST_F(MtcReaderTest, MachineControlCommandsAreWalkedWithinTheMessage)
{
    setRate(kRates[1]);
    startSync();
    // Stop, play, forward, rewind, an unknown one-byte command, a cue-point locate, a
    // target locate to 01:00:02:05 (hours 0x21), then deferred play.
    sendSysex({0xF0, 0x7F, 0x05, 0x06, 0x01, 0x02, 0x04, 0x05, 0x7A, 0x44, 0x06, 0x00, 0x21, 0, 0, 0, 0,
               0x44, 0x06, 0x01, 0x21, 0x00, 0x02, 0x05, 0x00, 0x03, 0xF7},
              false);
    // Nothing reaches the device on the input's thread: it is delivered on the main one.
    EXPECT_TRUE(device.calls.empty());
    FMessenger::getMessenger()->dispatch();
    // The unknown command and the cue-point locate leave no trace, yet what follows them is still
    // carried out: the walk steps over a locate by its count byte, here six.
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"stop", "start", "param 4019=1", "param 4020=1", "show", "start"}));
    ASSERT_EQ(device.shown.size(), 1u);
    // Two seconds and five frames at 25 a second, again without the hour.
    EXPECT_NEAR(device.shown[0], 2.2, 1e-9);
    // Counts that run past the end: the walk stops at the message's end.
    device.calls.clear();
    const std::vector<std::vector<uint8_t>> truncated = {
        {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x21},
        {0xF0, 0x7F, 0x7F, 0x06, 0x44},
        {0xF0, 0x7F, 0x7F, 0x06, 0x40, 0x7F, 0x01},
        {0xF0, 0x7F, 0x7F, 0x06},
    };
    for (const auto& bytes : truncated)
        sendSysex(bytes);
    EXPECT_TRUE(device.calls.empty());
    // Play while locking is not passed on.
    run({1, 1, 0, 10, 0}, 3);
    ASSERT_EQ(reader->getState(), TMtcReader::kLocking);
    // Play comes first and stop second: the refused play does not end the walk, and the stop still
    // gets through.
    sendSysex({0xF0, 0x7F, 0x7F, 0x06, 0x02, 0x01, 0xF7});
    EXPECT_EQ(device.calls, (std::vector<std::string>{"stop"}));
}

TEST_F(MtcReaderTest, WithoutSyncEveryEventIsIgnored)
{
    setRate(kRates[1]);
    // The studio is active but no SyncActivate was sent, which is the one difference from
    // startSync.
    studio->activate();
    sendSysex({0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7});
    EXPECT_EQ(run({1, 1, 0, 10, 0}, 10), -1);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(MtcReaderTest, AMasterRunningApartIsLockedAgainAndFollowedWithinThreeFrames)
{
    setRate(kRates[1]);
    startSync();
    const double rate = 1.0005;
    const int64_t first = numberOf({1, 1, 0, 10, 0});
    double worst = 0.0;
    bool locked = false;
    // Three minutes of timecode: at 500 ppm the master is 0.09 s (over two frames) apart.
    for (int32_t k = 0; k < 3 * 60 * 25 / 2; ++k) {
        const double at = t0 + 2.0 * k * frame / rate;
        const Smpte t = labelsOf(first + 2 * k, 1);
        sendTimecode(t, at, -1, rate);
        if (reader->getState() == TMtcReader::kLocked) {
            locked = true;
            // Compares at the arrival of piece 0, the moment the label stands for, and only while
            // locked. The gap reaches two frames (0.08 s) after 160 s, so the 180 s of this run
            // must bring at least one relock.
            worst = std::max(worst, std::fabs(follower->clockToPlayTime(at) - (smpteSeconds(t, false) - 3600.0)));
        }
    }
    EXPECT_TRUE(locked);
    EXPECT_GE(reader->getRelockCount(), 1);
    EXPECT_LE(worst, 3 * frame);
    EXPECT_EQ(reader->getState(), TMtcReader::kLocked);
}

TEST_F(MtcReaderTest, AFreshSettingsFileGetsTheSyncDefaultsAndAUsedOneKeepsItsOwn)
{
    // SetUp has already stored settings, so the pool is emptied first to stand for a fresh file.
    FDefaultPool::resetForTesting();
    ASSERT_TRUE(installSyncDefaults());
    for (const char* key : {"TimecodeSource", "MachineControl"}) {
        auto* text = dynamic_cast<CmString*>(studio->getDefaultObject("Transport", key));
        ASSERT_NE(text, nullptr) << key;
        EXPECT_STREQ(text->text(), "None");
    }
    int32_t value = 0;
    for (auto [key, expected] : {std::pair{"DropOutFrames", 10}, {"LockFrames", 5}, {"IgnoreHours", 1}}) {
        ASSERT_TRUE(FDefaultPool::lookupInt("Transport", key, value)) << key;
        EXPECT_EQ(value, expected) << key;
    }
    FDefaultPool::resetForTesting();
    // A single stored value is enough to make the settings count as used: nothing is added, so the
    // source stays absent and the 3 is kept.
    FDefaultPool::setInt("Transport", "LockFrames", 3);
    ASSERT_TRUE(installSyncDefaults());
    EXPECT_EQ(studio->getDefaultObject("Transport", "TimecodeSource"), nullptr);
    ASSERT_TRUE(FDefaultPool::lookupInt("Transport", "LockFrames", value));
    EXPECT_EQ(value, 3);
}

}} // namespace
} // namespace lumetra::test
