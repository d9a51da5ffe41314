/*
 * Tests the link's MIDI device from both sides with its surroundings replaced. The fixture
 * installs services that read a World, so a test sets the times, the transport and the link by
 * plain assignment and finds outgoing messages in World::sent. Incoming messages enter through the
 * device's ring and end up in a Recorder connected to one of two output ports. Times on the link
 * side are in samples, with -1 for none, while the device's events use seconds; at 44100 Hz, 2 s
 * is 88200.
 */
#include "transport/link/ZOVSkarnMidiDevice.h"

#include "devices/core/PMidiEvent.h"
#include "midi/data/MMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MidiTrackLocks.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// One call of the sendMidi service. The fourth byte is the port, counted from 0, so a message from
// getInput(1) carries 1.
struct Sent {
    double time;
    std::array<uint8_t, 4> bytes;
    bool flag;
};

struct World {
    double rate = 44100.0;
    double playTime = 0.0;
    double currentTime = 7.0;
    bool running = false;
    bool linkActive = true;
    std::vector<Sent> sent;
};
// The service functions capture nothing and reach the test's World through this pointer, which is
// valid only from SetUp() to TearDown().
World* gWorld = nullptr;

// What a port received.
struct Played {
    uint8_t status, data1, data2, data3;
    double time;
    uint16_t flags;
};

// Copies the fields of each MIDI event on arrival, so the checks do not depend on how long the
// event object lives. Other objects are ignored.
class Recorder : public PInput {
public:
    Recorder() : PInput(nullptr, "recorder") {}
    intptr_t receiveEvent(CmObject* object) override
    {
        auto* e = dynamic_cast<PMidiEvent*>(object);
        if (e)
            played.push_back({e->getRawStatus(), e->getData1(), e->getData2(), e->getData3(), e->getTime(), e->getFlags()});
        return 1;
    }
    bool acceptsEventClass(const char*) const override { return true; }
    std::vector<Played> played;
};

class SkarnMidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gWorld = &world;
        ZOVSkarnMidiDevice::Services s;
        s.sampleRate = [] { return gWorld->rate; };
        s.playTime = [] { return gWorld->playTime; };
        s.currentTime = [] { return gWorld->currentTime; };
        // The offset of 1000 makes a converted time easy to tell from transport time: 3 s turns
        // into 1003.
        s.toClock = [](double seconds) { return seconds + 1000.0; };
        s.running = [] { return gWorld->running; };
        s.linkActive = [] { return gWorld->linkActive; };
        s.sendMidi = [](double time, const uint8_t bytes[4], bool flag) {
            gWorld->sent.push_back({time, {bytes[0], bytes[1], bytes[2], bytes[3]}, flag});
            return true;
        };
        // Installed before the device is made, so that it starts out with these services.
        ZOVSkarnMidiDevice::setServices(s);
        device = new ZOVSkarnMidiDevice();
        device->setVisibleOutputs(2);
        device->setVisibleInputs(2);
        for (int32_t i = 0; i < 2; ++i) {
            recorders[i] = new Recorder();
            device->getOutput(i)->connect(recorders[i]);
        }
    }
    // The recorders leave the ports first, the device goes while its services still answer, and
    // gWorld is cleared last because those services read it.
    void TearDown() override
    {
        for (Recorder* r : recorders) {
            r->disconnectAll();
            r->release();
        }
        device->release();
        ZOVSkarnMidiDevice::resetServices();
        gWorld = nullptr;
    }
    // receiveMidi() only parks the message in the incoming ring; takeIncoming() then plays, holds
    // or drops it. The port counts from 0.
    void receive(double time, uint8_t status, uint8_t d1, uint8_t d2, uint8_t port, bool flag)
    {
        const uint8_t bytes[4] = {status, d1, d2, port};
        device->receiveMidi(time, bytes, flag);
        device->takeIncoming();
    }

    World world;
    ZOVSkarnMidiDevice* device = nullptr;
    Recorder* recorders[2] = {};
};

std::vector<std::string> inputNames(PDevice& d)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < d.getNumInputs(); ++i)
        names.emplace_back(d.getInput(i)->getPortName().text());
    return names;
}

TEST_F(SkarnMidiTest, PortCountsMakeAndRemovePortsNamedByTheirNumber)
{
    // The steps run on one device, so they cover growing as well as shrinking. Counts outside 0 to
    // 16 are clamped: -1 gives 0 and 17 gives 16. An empty name list means that the full list of
    // names is not compared.
    struct Step {
        int32_t count;
        std::vector<std::string> names;
    } steps[] = {
        {3, {"Skarn 1", "Skarn 2", "Skarn 3"}},
        {1, {"Skarn 1"}},
        {0, {}},
        {-1, {}},
        {16, {}},
        {17, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        device->setVisibleInputs(s.count);
        const int32_t expected = std::clamp(s.count, 0, 16);
        EXPECT_EQ(device->getVisibleInputs(), expected);
        EXPECT_EQ(device->getNumInputs(), expected);
        if (!s.names.empty()) {
            EXPECT_EQ(inputNames(*device), s.names);
        }
        if (expected == 16) {
            EXPECT_EQ(inputNames(*device).back(), "Skarn 16");
        }
    }
    device->setVisibleOutputs(20);
    EXPECT_EQ(device->getNumOutputs(), 16);
}

TEST_F(SkarnMidiTest, ATimedNoteOnGoesOutWithItsNoteOff)
{
    // 2 s becomes sample 88200, and the length of 0.5 s puts the note-off 22050 later, at 110250.
    // The note-off keeps channel and key, so 0x91 becomes 0x81, and takes its velocity of 64 from
    // data3.
    PMidiEvent note(0x91, 60, 100);
    note.setData3(64);
    note.setTime(2.0);
    note.setLength(0.5);
    world.running = true;
    EXPECT_EQ(device->getInput(1)->receiveEvent(&note), 1);
    ASSERT_EQ(world.sent.size(), 2u);
    EXPECT_EQ(world.sent[0].time, 88200.0);
    EXPECT_EQ(world.sent[0].bytes, (std::array<uint8_t, 4>{0x91, 60, 100, 1}));
    EXPECT_TRUE(world.sent[0].flag);
    EXPECT_EQ(world.sent[1].time, 88200.0 + 22050.0);
    EXPECT_EQ(world.sent[1].bytes, (std::array<uint8_t, 4>{0x81, 60, 64, 1}));
}

TEST_F(SkarnMidiTest, OnlyChannelMessagesTravelAndAnUntimedOneGoesWithoutTime)
{
    struct Case {
        uint8_t status;
        double time;
        uint16_t flags;
        size_t sent;
        double sentTime;
    } cases[] = {
        {0xC0, 1.0, 0, 1, 44100.0},       // program change
        {0xB3, 1.0, 0, 1, 44100.0},       // controller
        {0xE0, 1.0, 0, 1, 44100.0},       // pitch bend
        {0x90, 0.0, 0, 1, -1.0},          // time 0: at once
        {0x90, 1.0, 0x0800, 1, -1.0},     // marked without time
        {0xF0, 1.0, 0, 0, 0.0},           // system exclusive
        {0xF8, 1.0, 0, 0, 0.0},           // clock
        {0x7F, 1.0, 0, 0, 0.0},           // no status
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.status));
        world.sent.clear();
        PMidiEvent e(k.status, 1, 2);
        e.setTime(k.time);
        e.setFlags(k.flags);
        // The device answers 1 even for a message it does not send; in this test only the link
        // being off, tried below, gives 0.
        EXPECT_EQ(device->getInput(0)->receiveEvent(&e), 1);
        ASSERT_EQ(world.sent.size(), k.sent);
        if (k.sent) {
            EXPECT_EQ(world.sent[0].time, k.sentTime);
        }
    }
    world.linkActive = false;
    PMidiEvent e(0x90, 1, 2);
    EXPECT_EQ(device->getInput(0)->receiveEvent(&e), 0) << "refused while the link is off";
}

TEST_F(SkarnMidiTest, UntimedMessagesPlayAtOnceAndTimedOnesWaitForTheTransport)
{
    receive(-1.0, 0xB0, 7, 100, 1, false);
    ASSERT_EQ(recorders[1]->played.size(), 1u);
    // 7.0 is World::currentTime, the stamp for a message without time.
    EXPECT_EQ(recorders[1]->played[0].time, 7.0);
    EXPECT_TRUE(recorders[1]->played[0].flags & ZOVSkarnMidiDevice::kNoTimeFlag);

    receive(44100.0 * 3, 0x90, 60, 100, 0, false); // stopped, sent while stopped: held
    EXPECT_EQ(device->getPendingCount(), 1);
    EXPECT_TRUE(recorders[0]->played.empty());
    receive(44100.0 * 3, 0x90, 61, 100, 0, true); // the sender played: at once, in transport time
    ASSERT_EQ(recorders[0]->played.size(), 1u);
    EXPECT_EQ(recorders[0]->played[0].time, 3.0);
    EXPECT_TRUE(recorders[0]->played[0].flags & PEvent::kTransportTimeFlag);

    device->start();
    EXPECT_EQ(device->getPendingCount(), 0);
    ASSERT_EQ(recorders[0]->played.size(), 2u);
    EXPECT_EQ(recorders[0]->played[1].data1, 60);
    EXPECT_EQ(recorders[0]->played[1].time, 1003.0); // the clock time of 3 s

    // A message for a port that does not exist is dropped, not held: the total stays at 3 and
    // nothing is pending.
    receive(44100.0, 0x90, 62, 100, 5, true); // no port 6 here
    EXPECT_EQ(recorders[0]->played.size() + recorders[1]->played.size(), 3u);
    EXPECT_EQ(device->getPendingCount(), 0);
}

TEST_F(SkarnMidiTest, WhileRunningAMessageMoreThan075sLateIsHeld)
{
    // With the play time at 10 the limit is 10 - 0.75 = 9.25, which itself still plays; 9.24 is
    // held. Held messages stay in the device, so each case compares the count before and after.
    device->start();
    world.playTime = 10.0;
    struct Case {
        double seconds;
        bool held;
    } cases[] = {{9.26, false}, {9.25, false}, {9.24, true}, {12.0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seconds);
        const int32_t before = device->getPendingCount();
        receive(k.seconds * 44100.0, 0x90, 60, 1, 0, true);
        EXPECT_EQ(device->getPendingCount() - before, k.held ? 1 : 0);
    }
}

TEST_F(SkarnMidiTest, ALocateKeepsTheNextTwoSecondsAndPlaysTheNoteOffsItDrops)
{
    // Everything is held first, as the transport stands and the flag is false. Locating to 10 s
    // keeps 10 to 12 s, both ends included, which leaves three. Dropped note-ons vanish, but the
    // two dropped note-offs are played, since losing one could leave a note sounding.
    struct Held {
        double seconds;
        uint8_t status, velocity;
        bool kept, playedAtOnce;
    } held[] = {
        {9.99, 0x90, 100, false, false}, // before the window: dropped
        {10.0, 0x90, 100, true, false},  // its start
        {12.0, 0x90, 100, true, false},  // its end
        {12.01, 0x90, 100, false, false},
        {12.5, 0x80, 0, false, true},    // a note-off outside: played at once
        {13.0, 0x90, 0, false, true},    // a note-on without velocity is one too
        {11.0, 0x80, 0, true, false},
    };
    for (const Held& h : held)
        receive(h.seconds * 44100.0, h.status, 60, h.velocity, 0, false);
    ASSERT_EQ(device->getPendingCount(), int32_t(std::size(held)));
    device->locate(TTime(gSecondsDomain, 10.0));
    EXPECT_EQ(device->getPendingCount(), 3);
    ASSERT_EQ(recorders[0]->played.size(), 2u);
    for (const Played& p : recorders[0]->played) {
        EXPECT_TRUE(p.flags & ZOVSkarnMidiDevice::kNoTimeFlag);
        EXPECT_EQ(p.time, 7.0);
    }
}

// A track sent to the link whose key is still held through (a pending note): a locate
// while the transport stands ends the note on the other station; while it runs, the
// track's own playback ends its notes and the locate sends nothing.
TEST_F(SkarnMidiTest, ALocateWhileStoppedEndsTheNotesATrackSentToTheLinkHoldsOpen)
{
    for (const bool running : {false, true}) {
        auto* track = new MMidiTrack(nullptr, PortReference());
        ASSERT_TRUE(device->getInput(0)->connect(track->getOutputPort()));
        auto* note = new MMidiNote(62, 100);
        note->setChannel(0);
        {
            // The inner block lets go of the record lock before locate() is called.
            OuterHold hold(&track->getRecordLock());
            track->addPendingNote(note);
        }
        note->release();
        world.running = running;
        world.sent.clear();
        device->locate(TTime(gSecondsDomain, 3.0));
        std::vector<std::array<uint8_t, 4>> sent;
        for (const Sent& s : world.sent)
            sent.push_back(s.bytes);
        using Bytes = std::vector<std::array<uint8_t, 4>>;
        // One note-off for key 62 on channel 0, with velocity 0, from port 0.
        const Bytes expected = running ? Bytes{} : Bytes{{0x80, 62, 0, 0}};
        EXPECT_EQ(sent, expected) << running;
        EXPECT_EQ(track->getRecordState().pendingNotes.size(), 1u) << "the key is still down";
        // Disconnected before the hanging note is released, so the clean-up does not go through
        // the link device.
        device->getInput(0)->disconnectAll();
        track->releaseHangingNotes();
        track->flushQueue();
        track->release();
    }
}

TEST_F(SkarnMidiTest, AFullIncomingRingDropsAndCounts)
{
    const uint8_t bytes[4] = {0x90, 60, 100, 0};
    // Uses receiveMidi() directly, as receive() would empty the ring each time. All slots can be
    // filled; the next message is lost and counted, and those already parked still play.
    for (size_t i = 0; i < ZOVSkarnMidiDevice::kIncomingSlots; ++i)
        device->receiveMidi(-1.0, bytes, false);
    EXPECT_EQ(device->getDroppedCount(), 0u);
    device->receiveMidi(-1.0, bytes, false);
    EXPECT_EQ(device->getDroppedCount(), 1u);
    device->takeIncoming();
    EXPECT_EQ(recorders[0]->played.size(), ZOVSkarnMidiDevice::kIncomingSlots);
}

}} // namespace
} // namespace lumetra
