#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/containers/CmArray.h"
#include "foundation/text/CmString.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "midi/devices/TMCLGenerator.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "transport/TInterfaceObject.h"
#include "transport/TTempoMap.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// 120 BPM for the first two bars (8 beats, 4 s), then 90 BPM.
class StepTempoMap : public TTempoMap, public FThreadShared {
public:
    static constexpr double kStepTicks = 8 * kTicksPerQuarter;
    using FThreadShared::release;
    float getTempoAtTicks(double ticks) const override { return ticks < kStepTicks ? 120.0f : 90.0f; }
    float getTempoAtSeconds(double seconds) const override { return seconds < 4.0 ? 120.0f : 90.0f; }
    double secondsToTicks(double seconds) const override
    {
        return seconds < 4.0 ? seconds * 2.0 * kTicksPerQuarter : kStepTicks + (seconds - 4.0) * 1.5 * kTicksPerQuarter;
    }
    double ticksToSeconds(double ticks) const override
    {
        return ticks < kStepTicks ? ticks / (2.0 * kTicksPerQuarter) : 4.0 + (ticks - kStepTicks) / (1.5 * kTicksPerQuarter);
    }
    void setRehearsalTempo(float) override {}
    float getRehearsalTempo() const override { return 120.0f; }
    void setRehearsalMode(bool) override {}
    bool getRehearsalMode() const override { return false; }
    bool hasPendingChanges() const override { return false; }
    bool hasTempoChanges() const override { return true; }
    CmObject* getMapObject() override { return this; }

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        return queryObjectFace<TTempoMap>(this, static_cast<FThreadShared&>(*this), iid, object);
    }
    uint32_t faceAddRef() override { return addObjectFaceRef(static_cast<FThreadShared&>(*this)); }
    uint32_t faceRelease() override { return releaseObjectFace(static_cast<FThreadShared&>(*this)); }
};

class MidiClockTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        TMCLGenerator::setStartAlways(false);
        interface = new PMidiInterface("Synths");
        socket = new RecordingOutSocket(interface, "dest-1");
        interface->addInput(socket, true);
        studio->addDevice(interface, 0);
        generator = new TMCLGenerator();
        studio->addDevice(generator, TMCLGenerator::kStudioFlags);
    }
    void TearDown() override
    {
        TMCLGenerator::setStartAlways(false);
        MidiIoTest::TearDown();
    }
    void storeSendPorts(std::initializer_list<const char*> items)
    {
        auto* list = new CmArray();
        list->setOwnershipMode(CmContainer::kModeOwned);
        for (const char* item : items)
            list->add(new CmString(item));
        FDefaultPool::setObject("Transport", "MCLSendPorts", list, 0);
    }
    void enable()
    {
        storeSendPorts({"Synths", "dest-1"});
        studio->activate();
        ASSERT_TRUE(generator->isEnabled());
    }
    static double clockTimeOf(double ticks)
    {
        return gTransport().timeToClockSeconds(TTime(gTransport().getMusicalDomain(), ticks));
    }
    std::vector<uint8_t> statuses() const
    {
        std::vector<uint8_t> out;
        for (const Sent& s : socket->sent)
            out.push_back(s.status);
        return out;
    }
    // Every event the socket has, sent or still queued.
    void flushAll() { socket->dispatchUntil(1e9); }

    PMidiInterface* interface = nullptr;
    RecordingOutSocket* socket = nullptr;
    TMCLGenerator* generator = nullptr;
};

TEST_F(MidiClockTest, WithoutSendPortsTheGeneratorStaysSilent)
{
    const int32_t clients = gTransport().getClientCount();
    studio->activate();
    EXPECT_FALSE(generator->isEnabled());
    EXPECT_FALSE(generator->getClockOutput()->isConnected());
    studio->deactivate();
    storeSendPorts({});
    studio->activate();
    EXPECT_FALSE(generator->isEnabled());
    EXPECT_EQ(gTransport().getClientCount(), clients + 1); // the interface only
}

TEST_F(MidiClockTest, SendPortsAreConnectedAndGoneOnesSkipped)
{
    storeSendPorts({"Gone", "x", "Synths", "nothing", "Synths", "dest-1", "odd"});
    studio->activate();
    EXPECT_TRUE(generator->isEnabled());
    EXPECT_TRUE(generator->getClockOutput()->isConnectedTo(socket));
    EXPECT_EQ(generator->getClockOutput()->isConnected(), 1);
    studio->deactivate();
    EXPECT_FALSE(generator->isEnabled());
    EXPECT_FALSE(generator->getClockOutput()->isConnected());
    // Deactivation sends Stop, at once before any clock.
    EXPECT_EQ(socket->sent, (std::vector<Sent>{{-1.0, 0xFC, 0, 0}}));
}

TEST_F(MidiClockTest, TheStartUpHookRegistersThePreferenceAndTheGenerator)
{
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(startMidiClockGenerator());
    const char* path[] = {"Transport", "Always Use MIDI Clock Start", nullptr};
    auto* preference = dynamic_cast<GPrefBoolValue*>(manager->getPreference(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_STREQ(preference->getSection().text(), "Transport");
    EXPECT_STREQ(preference->getKey().text(), "Use MIDI Clock Start Always");
    // The fixture made one already: the hook's is the second.
    PDevice* second = studio->findDeviceByName("MIDI Clock Generator 2");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isA("TMCLGenerator"));
    EXPECT_EQ(studio->getDeviceFlags(second), TMCLGenerator::kStudioFlags);
    GPreferenceManager::resetForTesting();
    manager->release();
}

TEST_F(MidiClockTest, AStartPassSendsStartAndTheClocksOfTheWindow)
{
    enable();
    // Stop before any clock goes out at once.
    ASSERT_TRUE(generator->stop());
    EXPECT_EQ(socket->sent, (std::vector<Sent>{{-1.0, 0xFC, 0, 0}}));
    socket->sent.clear();
    ASSERT_TRUE(generator->start());
    flushAll();
    // At 120 bpm: a sixteenth (0.125 s) plus 0.25 s of clocks, 20 ticks apart.
    const double now = gTransport().getCurrentTimeSeconds();
    ASSERT_GE(socket->sent.size(), 3u);
    EXPECT_EQ(socket->sent[0], (Sent{clockTimeOf(0.0), 0xFA, 0, 0}));
    int32_t clocks = 0;
    for (size_t i = 1; i < socket->sent.size(); ++i) {
        const double ticks = 20.0 * double(i - 1);
        EXPECT_EQ(socket->sent[i].status, 0xF8);
        EXPECT_DOUBLE_EQ(socket->sent[i].time, clockTimeOf(ticks)) << i;
        EXPECT_LE(clockTimeOf(ticks), now + 0.375 + 1e-9);
        ++clocks;
    }
    EXPECT_GT(clockTimeOf(20.0 * clocks), now + 0.375);
    EXPECT_EQ(generator->getClockPosition(), 20.0 * clocks);
    EXPECT_EQ(generator->getLastClockTime(), socket->sent.back().time);

    // A running pass goes on where the last stopped; its first clock is not moved.
    socket->sent.clear();
    clock.advanceSeconds(0.2);
    gTransport().tick();
    generator->onEvent(TMCLGenerator::kRunningPass, 0.0);
    flushAll();
    ASSERT_FALSE(socket->sent.empty());
    EXPECT_EQ(socket->sent[0], (Sent{clockTimeOf(20.0 * clocks), 0xF8, 0, 0}));

    // Stop goes out at once; the clocks still queued ahead of their time are withdrawn.
    clock.advanceSeconds(0.2);
    gTransport().tick();
    generator->onEvent(TMCLGenerator::kRunningPass, 0.0);
    ASSERT_GT(socket->getQueuedCount(), 0);
    socket->sent.clear();
    ASSERT_TRUE(generator->stop());
    EXPECT_EQ(socket->getQueuedCount(), 0);
    flushAll();
    EXPECT_EQ(socket->sent, (std::vector<Sent>{{-1.0, 0xFC, 0, 0}}));
    EXPECT_EQ(generator->getLastClockTime(), -1.0);
}

TEST_F(MidiClockTest, StartingElsewhereContinuesUnlessStartIsAlwaysUsed)
{
    enable();
    ASSERT_TRUE(generator->locate(TTime(gTransport().getMusicalDomain(), 480.0)));
    ASSERT_TRUE(generator->start());
    flushAll();
    ASSERT_GE(socket->sent.size(), 2u);
    EXPECT_EQ(socket->sent[0], (Sent{-1.0, 0xF2, 4, 0})); // song position, at once
    EXPECT_EQ(socket->sent[1], (Sent{clockTimeOf(480.0), 0xFB, 0, 0}));

    socket->sent.clear();
    TMCLGenerator::setStartAlways(true);
    ASSERT_TRUE(generator->locate(TTime(gTransport().getMusicalDomain(), 480.0)));
    ASSERT_TRUE(generator->start());
    flushAll();
    // The song position is stamped with the last clock now, so the socket sends it later.
    const std::vector<uint8_t> sent = statuses();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xFA), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xFB), 0);
    EXPECT_EQ(generator->getClockPosition() > 0.0, true);
}

TEST_F(MidiClockTest, LocateRoundsUpToASixteenthOrToTheBar)
{
    enable();
    struct Case {
        bool startAlways;
        double ticks;
        double position;
    };
    // 4/4: a bar of 1920 ticks, beats of 480; bar 3 starts at 3840.
    const Case cases[] = {
        {false, 130.0, 240.0}, {false, 240.0, 240.0}, {false, 0.0, 0.0},   {false, 119.0, 120.0},
        {false, 121.0, 240.0}, {true, 4320.0, 3840.0}, {true, 4321.0, 5760.0}, {true, 3840.0, 3840.0},
        {true, 4319.0, 5760.0},
    };
    for (const Case& c : cases) {
        TMCLGenerator::setStartAlways(c.startAlways);
        socket->sent.clear();
        ASSERT_TRUE(generator->locate(TTime(gTransport().getMusicalDomain(), c.ticks)));
        EXPECT_EQ(generator->getClockPosition(), c.position) << c.ticks;
        const int32_t sixteenths = int32_t(c.position / 120.0);
        ASSERT_EQ(socket->sent.size(), 1u);
        EXPECT_EQ(socket->sent[0], (Sent{-1.0, 0xF2, uint8_t(sixteenths & 0x7F), uint8_t(sixteenths >> 7)}))
            << c.ticks;
    }
}

TEST_F(MidiClockTest, NothingHappensWhileTheTransportIsDrivenFromOutside)
{
    enable();
    generator->setState(TTransport::kDrivenFromOutside);
    generator->start();
    generator->locate(TTime(gTransport().getMusicalDomain(), 130.0));
    generator->onEvent(TMCLGenerator::kRunningPass, 0.0);
    generator->stop();
    flushAll();
    EXPECT_TRUE(socket->sent.empty());
    EXPECT_EQ(generator->getClockPosition(), 0.0);
    generator->setState(0);
}

TEST_F(MidiClockTest, ClocksFollowThePlayingTransport)
{
    enable();
    TGTransport& transport = gTransport();
    ASSERT_TRUE(transport.startClock());
    transport.locate(TTime(gSecondsDomain, 0.0));
    transport.tick();
    transport.start();
    transport.tick();
    clock.advanceSeconds(transport.getLeadTime() + 0.001);
    transport.tick();
    ASSERT_EQ(transport.getPlayState(), TGTransport::kRunning);
    for (int32_t i = 0; i < 50; ++i) {
        clock.advanceSeconds(0.02);
        transport.tick();
    }
    flushAll();
    ASSERT_GE(socket->sent.size(), 10u);
    EXPECT_EQ(socket->sent[1].status, 0xFA); // after the song position of the locate
    // One clock per 20 ticks, none twice.
    const double position = generator->getClockPosition();
    int32_t clocks = 0;
    for (const Sent& s : socket->sent)
        clocks += s.status == 0xF8;
    EXPECT_EQ(20.0 * clocks, position);
    transport.stop();
    transport.tick();
    flushAll();
    EXPECT_EQ(socket->sent.back().status, 0xFC);
}

// A relocate while rolling sends Stop, Song Position and Continue in that order, Stop and the
// position at once and no clock of the old place after them; a cycle jump sends none of
// them; the play's end sends Stop, and no clock follows it.
TEST_F(MidiClockTest, ARelocateSendsStopSongPositionContinueInOrderAndTheEndStop)
{
    enable();
    TGTransport& transport = gTransport();
    ASSERT_TRUE(transport.startClock());
    auto run = [&](int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) {
            clock.advanceSeconds(0.02);
            transport.tick();
        }
    };
    transport.locate(TTime(gSecondsDomain, 0.0));
    transport.tick();
    transport.start();
    transport.tick();
    clock.advanceSeconds(transport.getLeadTime() + 0.001);
    transport.tick();
    ASSERT_EQ(transport.getPlayState(), TGTransport::kRunning);
    run(50);
    // As the socket transmits: in the order of the stamps, queued ones when due.
    auto transmitted = [&] {
        socket->dispatchUntil(transport.getCurrentTimeSeconds());
        return socket->sent;
    };
    const size_t beforeRelocate = transmitted().size();
    // As the transport device relocates a rolling transport: stop, locate, start again.
    transport.locate(TTime(gSecondsDomain, 10.0)); // 20 quarters at 120 BPM: 9600 ticks
    transport.start();
    run(50);
    std::vector<Sent> after = transmitted();
    after.erase(after.begin(), after.begin() + long(beforeRelocate));
    // From the Stop on: Stop and the position at once, Continue on the new place's first
    // clock, then only clocks from there.
    const auto stop = std::find_if(after.begin(), after.end(), [](const Sent& s) { return s.status == 0xFC; });
    ASSERT_NE(stop, after.end());
    ASSERT_GE(after.end() - stop, 4);
    EXPECT_EQ(*stop, (Sent{-1.0, 0xFC, 0, 0}));
    EXPECT_EQ(stop[1], (Sent{-1.0, 0xF2, 80, 0})); // 9600 ticks: 80 sixteenths
    EXPECT_EQ(stop[2], (Sent{clockTimeOf(9600.0), 0xFB, 0, 0}));
    for (auto at = stop + 3; at != after.end(); ++at)
        EXPECT_EQ(at->status, 0xF8) << at - after.begin();
    EXPECT_EQ(stop[3].time, clockTimeOf(9600.0));
    for (auto at = after.begin(); at != stop; ++at)
        EXPECT_EQ(at->status, 0xF8) << "before the relocate's Stop";

    // A cycle jump: clocks only (switching the cycle on restarts the transport there).
    const double at = transport.getPositionSeconds();
    transport.setLocators(TTime(gSecondsDomain, at - 0.5), TTime(gSecondsDomain, at + 0.5));
    transport.setCycleOn(true);
    run(10);
    const size_t beforeWrap = transmitted().size();
    const int32_t passes = transport.getCycleCount();
    run(100); // two seconds: past two wraps
    EXPECT_GE(transport.getCycleCount() - passes, 2);
    const std::vector<Sent> wrapped = transmitted();
    ASSERT_GT(wrapped.size(), beforeWrap);
    for (size_t i = beforeWrap; i < wrapped.size(); ++i)
        EXPECT_EQ(wrapped[i].status, 0xF8) << "at a cycle jump, " << i;
    transport.setCycleOn(false);

    // The end: Stop last, at once, and no clock after it.
    transport.stop();
    transport.tick();
    flushAll();
    ASSERT_FALSE(socket->sent.empty());
    EXPECT_EQ(socket->sent.back(), (Sent{-1.0, 0xFC, 0, 0}));
    EXPECT_EQ(socket->getQueuedCount(), 0);
}

// Through a tempo change (120 to 90 BPM at 4 s): every clock within a millisecond of the
// clock time of its tick (20 ticks apart), none missing or twice, the spacing following
// the tempo.
TEST_F(MidiClockTest, ClocksStayOnTheirTicksAcrossATempoChange)
{
    auto* map = new StepTempoMap();
    gTransport().setTempoMap(map);
    enable();
    TGTransport& transport = gTransport();
    ASSERT_TRUE(transport.startClock());
    transport.locate(TTime(gSecondsDomain, 0.0));
    transport.tick();
    transport.start();
    transport.tick();
    for (int32_t i = 0; i < 8 * 50; ++i) {
        clock.advanceSeconds(0.02);
        transport.tick();
    }
    flushAll();
    std::vector<double> stamps;
    for (const Sent& s : socket->sent)
        if (s.status == 0xF8)
            stamps.push_back(s.time);
    // Past the change: 4 s at 120 BPM (192 clocks), then over 3 s at 90 BPM (36 a second).
    ASSERT_GT(stamps.size(), size_t(192 + 3 * 36));
    for (size_t k = 0; k < stamps.size(); ++k)
        EXPECT_NEAR(stamps[k], clockTimeOf(20.0 * double(k)), 1e-9) << k;
    // Every interval is a 24th of its beat (within 0.1 ms), across the passes' edges: no
    // clock of a pass is stamped apart from the others.
    for (size_t k = 1; k < stamps.size(); ++k) {
        const double beat = k <= 192 ? 0.5 : 60.0 / 90.0;
        EXPECT_NEAR(stamps[k] - stamps[k - 1], beat / 24.0, 1e-4) << k;
    }
    transport.stop();
    transport.tick();
    gTransport().setTempoMap(nullptr);
    map->release();
}

}} // namespace
} // namespace lumetra::test
