/*
 * Checks the MIDI timecode generator on two levels. The static functions are fed timecodes
 * directly, to test the rate bits, the bytes and the stepping from one quarter frame to the next.
 * The other tests run the generator in a studio: a stored list of send ports makes it active, a
 * message or the ticking transport makes it send, and a recording socket collects full frames and
 * quarter frames once its queue is dispatched. The list has to be stored before the studio is
 * activated, and the simulated clock moves only when a test ticks it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "midi/devices/TMTCGenerator.h"
#include "midi/devices/tests/MtcTestSupport.h"
#include "model/MModelServices.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// One timecode rate as the transport and the decoder see it: the code is the number expected in a
// decoded timecode, and slow marks a rate whose real speed is kSlowFrameRate and not the rounded
// frameRate.
struct Rate {
    int32_t domain;
    float frameRate;
    int32_t code;
    bool slow;
};
// 24, 25, 29.97 drop-frame and 30 fps.
constexpr Rate kRates[] = {{2, 24.0f, 0, false}, {3, 25.0f, 1, false}, {6, 29.97f, 2, true}, {5, 30.0f, 3, false}};

// Keeps the listeners that are registered at the moment, so an empty list after deactivation shows
// that the generator has removed itself.
class ListeningDevice final : public StubTransportDevice {
public:
    void addListener(CmObject* listener) override { listeners.push_back(listener); }
    void removeListener(CmObject* listener) override { std::erase(listeners, listener); }
    std::vector<CmObject*> listeners;
};

class MtcGeneratorTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        MModelServices::instance().transportDevice = &device;
        interface = new PMidiInterface("Synths");
        socket = new SysexRecordingSocket(interface, "dest-1");
        interface->addInput(socket, true);
        studio->addDevice(interface, 0);
        generator = new TMTCGenerator();
        studio->addDevice(generator, TMTCGenerator::kStudioFlags);
    }
    void TearDown() override
    {
        // The services keep pointing to the device until the base has torn down; the pointer is
        // cleared before the device member goes away.
        MidiIoTest::TearDown();
        MModelServices::instance().transportDevice = nullptr;
    }
    // The names are read in pairs, interface then port, as in "Synths", "dest-1". The list owns
    // its strings. It takes effect at the next activation.
    void storeSendPorts(std::initializer_list<const char*> items)
    {
        auto* list = new CmArray();
        list->setOwnershipMode(CmContainer::kModeOwned);
        for (const char* item : items)
            list->add(new CmString(item));
        FDefaultPool::setObject("Transport", "MTCSendPorts", list, 0);
    }
    void enable()
    {
        storeSendPorts({"Synths", "dest-1"});
        studio->activate();
        ASSERT_TRUE(generator->isActive());
    }
    static void setRate(const Rate& rate)
    {
        gTransport().setFrameRate(rate.frameRate);
        gTransport().setTimecodeDomain(rate.domain);
    }
    // Events stamped ahead stay queued until dispatched; the far-off time lets all of them
    // through.
    void flushAll() { socket->dispatchUntil(1e9); }
    // Gives the generator the message directly, so no transport needs to move: the position is
    // just the "Time" argument, in seconds.
    void sendLocate(double seconds)
    {
        auto* message = new FMessage("Locate");
        message->setObject("Time", new TTime(gSecondsDomain, seconds), 1);
        generator->handleMessage(message);
        message->release();
    }

    ListeningDevice device;
    PMidiInterface* interface = nullptr;
    SysexRecordingSocket* socket = nullptr;
    TMTCGenerator* generator = nullptr;
};

TEST_F(MtcGeneratorTest, RateBitsOfEveryDomain)
{
    // Both tables hold the same rate code at different places: bits 5 and 6 of the full frame's
    // hours byte, and bits 1 and 2 of the last quarter frame's data. Domain 3 has code 1, so 1 <<
    // 5 = 0x20 and 1 << 1 = 0x02.
    const uint8_t full[8] = {0x00, 0x00, 0x00, 0x20, 0x60, 0x60, 0x40, 0x40};
    const uint8_t quarter[8] = {0x00, 0x00, 0x00, 0x02, 0x06, 0x06, 0x04, 0x04};
    for (int32_t domain = 0; domain < 8; ++domain) {
        TMTCGenerator::Timecode t;
        t.domain = domain;
        uint8_t bytes[10];
        TMTCGenerator::fullFrameBytes(t, bytes);
        EXPECT_EQ(bytes[5], full[domain]) << domain;
        t.piece = 7;
        EXPECT_EQ(TMTCGenerator::quarterFrameData(t), 0x70 | quarter[domain]) << domain;
    }
    TMTCGenerator::Timecode t;
    t.domain = 3;
    t.hours = 1;
    t.piece = 7;
    // Piece 7 also carries the upper bit of the hours, hours >> 4. For hour 1 that is 0, so only
    // the piece number 0x70 and the rate 0x02 remain.
    EXPECT_EQ(TMTCGenerator::quarterFrameData(t), 0x72);
}

TEST_F(MtcGeneratorTest, FramePairsStepAndFollowTheTimecodeOverElevenMinutes)
{
    // At 25 fps the pairs run 22, 24, then 1, 3 of the next second.
    TMTCGenerator::Timecode t;
    t.frames = 22;
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < 4; ++i) {
        frames.push_back(t.frames);
        // Eight quarter frames carry one whole timecode and last two frames, which is why the
        // frame number moves by two in a round.
        for (int32_t piece = 0; piece < 8; ++piece)
            TMTCGenerator::advanceQuarterFrame(t);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{22, 24, 1, 3}));
    EXPECT_EQ(t.seconds, 1);

    struct Step {
        int32_t minutes, seconds, frames;
        int32_t nextMinutes, nextSeconds, nextFrames;
    };
    // Drop-frame skips the frame numbers 0 and 1 at the start of a minute, except in every tenth:
    // 00:59;28 plus two frames is 01:00;02, but 09:59;28 plus two is 10:00;00.
    const Step dropFrame[] = {{0, 59, 28, 1, 0, 2}, {9, 59, 28, 10, 0, 0}, {1, 0, 2, 1, 0, 4}, {10, 0, 0, 10, 0, 2}};
    for (const Step& s : dropFrame) {
        TMTCGenerator::Timecode d;
        d.domain = 6;
        d.framesPerSecond = 30;
        d.dropFrame = true;
        d.minutes = s.minutes;
        d.seconds = s.seconds;
        d.frames = s.frames;
        for (int32_t piece = 0; piece < 8; ++piece)
            TMTCGenerator::advanceQuarterFrame(d);
        EXPECT_EQ((std::vector<int32_t>{d.minutes, d.seconds, d.frames}),
                  (std::vector<int32_t>{s.nextMinutes, s.nextSeconds, s.nextFrames}))
            << s.minutes << ":" << s.seconds << ":" << s.frames;
    }

    for (const Rate& rate : kRates) {
        setRate(rate);
        TMTCGenerator::Timecode c = TMTCGenerator::timecodeAt(TTime(gSecondsDomain, 0.0), gTransport());
        // Eleven minutes take in the minutes 1 to 9, which drop numbers, and minute 10, which does
        // not. At 25 fps that is 16500 frames, or 8250 pairs.
        const double pairs = 11 * 60 * rate.frameRate / 2;
        for (int32_t pair = 0; pair < int32_t(pairs); ++pair) {
            TTimeFields fields;
            // The transport's own split of the frame position is the reference, so stepping and
            // direct conversion must agree at the start of each pair.
            TTime(TTimeDomain(rate.domain), c.position).split(fields);
            ASSERT_EQ((std::vector<int32_t>{c.hours, c.minutes, c.seconds, c.frames}),
                      (std::vector<int32_t>{fields.field[0], fields.field[1], fields.field[2], fields.field[3]}))
                << rate.domain << " pair " << pair;
            for (int32_t piece = 0; piece < 8; ++piece) {
                TMTCGenerator::advanceQuarterFrame(c);
                // The position counts frames and is moved along here, a quarter for each piece, to
                // stay level with the stepped fields.
                c.position += 0.25;
            }
        }
    }
}

// No list and an empty list have the same result: the generator stays inactive and registers
// neither as a transport client nor as a listener.
TEST_F(MtcGeneratorTest, WithoutSendPortsNothingIsWiredOrSent)
{
    const int32_t clients = gTransport().getClientCount();
    studio->activate();
    EXPECT_FALSE(generator->isActive());
    studio->deactivate();
    storeSendPorts({});
    studio->activate();
    EXPECT_FALSE(generator->isActive());
    EXPECT_FALSE(generator->getTimecodeOutput()->isConnected());
    EXPECT_EQ(gTransport().getClientCount(), clients + 1); // the interface only
    EXPECT_TRUE(device.listeners.empty());
}

TEST_F(MtcGeneratorTest, LocateSendsOneFullFrameRoundedUp)
{
    // "Gone" names an interface that does not exist and "odd" has no partner; neither keeps the
    // valid pair between them from being used.
    storeSendPorts({"Gone", "x", "Synths", "dest-1", "odd"});
    studio->activate();
    ASSERT_TRUE(generator->isActive());
    EXPECT_EQ(device.listeners, (std::vector<CmObject*>{generator}));
    struct Case {
        Rate rate;
        double seconds;
        Smpte expected;
    };
    // A time between two frames goes to the later one: 1.01 frames give frame 2, and 59.99 s at 24
    // fps is frame 1439.76, sent as 00:01:00:00. A time on a frame stays there. The last case must
    // remain last, as the check for a repeated time after the loop uses it again.
    const Case cases[] = {
        {kRates[1], 1.01 / 25.0, {1, 0, 0, 0, 2}},
        {kRates[1], 1.0, {1, 0, 0, 1, 0}},
        {kRates[1], 3723.0 + 4.0 / 25.0, {1, 1, 2, 3, 4}},
        {kRates[0], 59.99, {0, 0, 1, 0, 0}},
        {kRates[3], 0.0, {3, 0, 0, 0, 0}},
        {kRates[2], 60.0, {2, 0, 0, 59, 29}}, // frame 1798.2 rounds up to 1799
        {kRates[2], 1800 / kSlowFrameRate, {2, 0, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        setRate(c.rate);
        socket->messages.clear();
        sendLocate(c.seconds);
        flushAll();
        ASSERT_EQ(socket->messages.size(), 1u) << c.seconds;
        const std::vector<uint8_t>& b = socket->messages[0];
        ASSERT_EQ(b.size(), 10u);
        // Only the fixed bytes are compared here; bytes 5 to 8 hold the rate and the time and are
        // decoded below.
        EXPECT_EQ((std::vector<uint8_t>{b[0], b[1], b[2], b[3], b[4], b[9]}),
                  (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0xF7}));
        EXPECT_EQ(decodeFullFrame(b), c.expected) << c.seconds;
    }
    // The same time again sends nothing; a new one does.
    socket->messages.clear();
    sendLocate(1800 / kSlowFrameRate);
    EXPECT_TRUE(socket->messages.empty());
    sendLocate(61.0);
    flushAll();
    EXPECT_EQ(socket->messages.size(), 1u);
    studio->deactivate();
    EXPECT_TRUE(device.listeners.empty());
}

TEST_F(MtcGeneratorTest, QuarterFramesArePlacedAtTheirClockTimesFromTheStartTime)
{
    for (const Rate& rate : kRates) {
        SCOPED_TRACE(rate.domain);
        setRate(rate);
        gTransport().setStartTime(TTime(gSecondsDomain, 3600.0));
        enable();
        // Each rate starts with an empty record and a fresh decoder, so that pieces of the
        // previous round cannot be joined to the new ones.
        socket->sent.clear();
        socket->quarterFrames = {};
        ASSERT_TRUE(gTransport().locate(TTime(gSecondsDomain, 0.0)));
        double now = double(clock.nanoseconds()) * 1e-9;
        tickAt(now + 0.02);
        ASSERT_TRUE(gTransport().start());
        for (int32_t i = 0; i < 400; ++i) { // 8 s
            now += 0.02;
            tickAt(now);
            // Dispatching only 0.1 s ahead of the clock keeps later events in the queue, as in
            // normal running, instead of flushing them early.
            socket->dispatchUntil(now + 0.1);
        }
        const auto& frames = socket->quarterFrames.frames;
        // Half a second of the eight is left for the transport's start: at 25 fps at least 93
        // pairs are asked for.
        ASSERT_GE(frames.size(), size_t(7.5 * rate.frameRate / 2));
        EXPECT_EQ(frames[0].timecode, (Smpte{rate.code, 1, 0, 0, 0}));
        const double frame = 1.0 / (rate.slow ? kSlowFrameRate : double(rate.frameRate));
        for (const auto& f : frames)
            for (size_t piece = 0; piece < f.stamps.size(); ++piece) {
                // The start time of one hour is in the timecode but not in the play time, so it is
                // taken off. At 25 fps piece 3 of 01:00:00:02 is due at 0.08 + 0.03 = 0.11 s.
                const double expected = smpteSeconds(f.timecode, rate.slow) + double(piece) * frame / 4.0 - 3600.0;
                ASSERT_NEAR(gTransport().clockToPlayTime(f.stamps[piece]), expected, 0.001)
                    << f.timecode.minutes << ":" << f.timecode.seconds << ":" << f.timecode.frames;
            }
        // Never more than 0.3 s ahead of the clock.
        EXPECT_LE(socket->sent.back().time, now + 0.3 + 1e-9);
        ASSERT_TRUE(gTransport().stop());
        tickAt(now + 0.02);
        studio->deactivate();
    }
}

// A chasing machine rolls on through a cycle: the jump back sends no full frame and the
// frame pairs keep counting from the start, two frames apart, past the right locator.
TEST_F(MtcGeneratorTest, ACycleJumpLeavesTheTimecodeCountingOn)
{
    setRate(kRates[1]);
    enable();
    gTransport().setLocators(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 2.0));
    ASSERT_TRUE(gTransport().setCycleOn(true));
    ASSERT_TRUE(gTransport().locate(TTime(gSecondsDomain, 1.0)));
    double now = double(clock.nanoseconds()) * 1e-9;
    tickAt(now + 0.02);
    // The locate before the start may send a full frame of its own; it is flushed and cleared here
    // so that the empty list below speaks for the jumps alone.
    flushAll();
    socket->messages.clear();
    socket->quarterFrames = {};
    ASSERT_TRUE(gTransport().start());
    for (int32_t i = 0; i < 125; ++i) { // 2.5 s: two jumps back
        now += 0.02;
        tickAt(now);
        socket->dispatchUntil(now + 0.1);
    }
    EXPECT_GE(gTransport().getCycleCount(), 2);
    EXPECT_TRUE(socket->messages.empty()) << "a full frame at a jump";
    const auto& frames = socket->quarterFrames.frames;
    ASSERT_GE(frames.size(), 25u);
    EXPECT_EQ(frames.front().timecode, (Smpte{1, 0, 0, 1, 0}));
    // Plain counting at 25 frames a second is enough, as this rate drops no numbers and the hours
    // stay 0.
    auto frameOf = [](const Smpte& t) { return (t.seconds + 60 * t.minutes) * 25 + t.frames; };
    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ(frameOf(frames[i].timecode), frameOf(frames[i - 1].timecode) + 2) << i;
    // The right locator at 2 s is frame 50. Timecode that followed the jump would fall back to
    // frame 25 and not get past 52.
    EXPECT_GT(frameOf(frames.back().timecode), 2 * 25 + 2);
    ASSERT_TRUE(gTransport().stop());
    tickAt(now + 0.02);
    gTransport().setCycleOn(false);
    studio->deactivate();
}

TEST_F(MtcGeneratorTest, ALocateWhileToldToRunIsIgnored)
{
    enable();
    // No tick follows: being told to run is enough for the generator to ignore the locate, before
    // the transport really moves.
    ASSERT_TRUE(gTransport().start());
    sendLocate(5.0);
    flushAll();
    EXPECT_TRUE(socket->messages.empty());
}

}} // namespace
} // namespace lumetra::test
