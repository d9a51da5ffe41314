#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "midi/io/PMidiInterfaceSetupView.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/tests/MidiIoTestSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class MidiInterfaceTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        interface = new PMidiInterface("Test MIDI");
        out = new RecordingOutSocket(interface, "out-1");
        in = new PMidiInSocket(interface, "in-1");
        interface->addInput(out, true);
        interface->addOutput(in, true);
        player = new PMidiOutput(nullptr, "Player");
        ASSERT_TRUE(player->connect(out));
    }
    void TearDown() override
    {
        player->disconnectAll();
        player->release();
        if (!added)
            interface->release();
        MidiIoTest::TearDown();
    }
    void activate()
    {
        studio->addDevice(interface, 0);
        added = true;
        studio->activate();
    }
    void play(uint8_t status, uint8_t data1, uint8_t data2, double time, double length = 0.0, uint16_t flags = 0)
    {
        PMidiEvent* event = makeEvent(status, data1, data2, time, length);
        event->setFlags(flags);
        event->setData3(33);
        player->sendEvent(event);
        event->release();
    }

    PMidiInterface* interface = nullptr;
    RecordingOutSocket* out = nullptr;
    PMidiInSocket* in = nullptr;
    PMidiOutput* player = nullptr;
    bool added = false;
};

TEST_F(MidiInterfaceTest, DueEventsLeaveAtOnceAndTheRestWithinTheLookAhead)
{
    EXPECT_EQ(interface->getLookAhead(), 0.2);
    activate();
    ASSERT_NE(interface->getDispatchCallback(), nullptr);
    EXPECT_EQ(interface->getDispatchCallback()->period.load(), 0.05);
    EXPECT_TRUE(out->isOpen());
    play(0xB0, 1, 0, -1.0);
    play(0xB0, 2, 9, 0.0);
    play(0xB0, 3, 9, 10.0); // not after the current time
    play(0xB0, 4, 9, 10.5);
    play(0xB0, 5, 9, 10.05);
    play(0xB0, 6, 9, 10.05); // equal times keep their order
    ASSERT_EQ(out->sent.size(), 3u);
    EXPECT_EQ(out->afterSends, 3); // once after each immediate send
    EXPECT_EQ(activity.out, (std::vector<int32_t>{64, 9, 9})); // 64 for a data2 of 0
    EXPECT_EQ(activity.value, 64);
    EXPECT_EQ(out->getQueuedCount(), 3);

    tickAt(10.0); // dispatches up to 10.2
    ASSERT_EQ(out->sent.size(), 5u);
    EXPECT_EQ(out->sent[3], (Sent{10.05, 0xB0, 5, 9}));
    EXPECT_EQ(out->sent[4], (Sent{10.05, 0xB0, 6, 9}));
    tickAt(10.29); // up to 10.49
    EXPECT_EQ(out->sent.size(), 5u);
    tickAt(10.35);
    ASSERT_EQ(out->sent.size(), 6u);
    EXPECT_EQ(out->sent[5].time, 10.5);
    EXPECT_EQ(out->getLastSentTime(), 10.5);
    EXPECT_EQ(out->dispatchUntil(100.0), PMidiOutSocket::kNothingPending);
}

TEST_F(MidiInterfaceTest, ANoteWithALengthQueuesItsNoteOff)
{
    activate();
    play(0x91, 60, 100, 11.0, 0.5); // data3 33: the note-off's velocity
    EXPECT_EQ(out->getQueuedCount(), 2);
    play(0x91, 62, 100, 11.2, 0.0); // no length: no note-off
    EXPECT_EQ(out->getQueuedCount(), 3);
    play(0x91, 64, 100, 10.0, 0.25); // sent at once, its note-off queued
    ASSERT_EQ(out->sent.size(), 1u);
    EXPECT_EQ(out->getQueuedCount(), 4);
    EXPECT_EQ(out->dispatchUntil(20.0), PMidiOutSocket::kNothingPending);
    EXPECT_EQ(out->sent, (std::vector<Sent>{{10.0, 0x91, 64, 100},
                                            {10.25, 0x81, 64, 33},
                                            {11.0, 0x91, 60, 100},
                                            {11.2, 0x91, 62, 100},
                                            {11.5, 0x81, 60, 33}}));
}

// A note whose time is before the clock's zero (a negative delay at the play's start) leaves at
// once; its note-off still comes, at its end, or at once when that is due too. (The test's
// clock stands at 10 s.)
TEST_F(MidiInterfaceTest, ANoteDueAtOnceStillGetsItsNoteOff)
{
    activate();
    play(0x91, 60, 100, -0.05, 10.5);
    play(0x91, 62, 100, -1.0, 0.25);
    ASSERT_EQ(out->sent.size(), 3u);
    EXPECT_EQ(out->sent[0], (Sent{-0.05, 0x91, 60, 100}));
    EXPECT_EQ(out->sent[1], (Sent{-1.0, 0x91, 62, 100}));
    EXPECT_EQ(out->sent[2], (Sent{-0.75, 0x81, 62, 33}));
    EXPECT_EQ(out->getQueuedCount(), 1);
    EXPECT_EQ(out->dispatchUntil(20.0), PMidiOutSocket::kNothingPending);
    ASSERT_EQ(out->sent.size(), 4u);
    EXPECT_EQ(out->sent[3], (Sent{10.45, 0x81, 60, 33}));
}

TEST_F(MidiInterfaceTest, APlayTimeIsMappedToTheClock)
{
    activate();
    PMidiEvent* event = makeEvent(0x90, 1, 1, -1.0);
    event->setFlags(PEvent::kTransportTimeFlag);
    EXPECT_EQ(out->receiveEvent(event), 1);
    EXPECT_FALSE(event->hasFlag(PEvent::kTransportTimeFlag));
    event->release();
    EXPECT_EQ(out->sent.size(), 1u);
}

TEST_F(MidiInterfaceTest, EventsNotForOutputAreRefusedAndNotKept)
{
    activate();
    for (uint16_t flags : {uint16_t(0x40), uint16_t(0x200), uint16_t(0x240)}) {
        PMidiEvent* event = makeEvent(0x90, 1, 1, 11.0, 1.0);
        event->setFlags(flags);
        EXPECT_EQ(out->receiveEvent(event), 0);
        event->release();
    }
    EXPECT_TRUE(out->sent.empty());
    EXPECT_EQ(out->getQueuedCount(), 0);
}

// Started notes end; nothing that has not started is sent.
TEST_F(MidiInterfaceTest, StopSendsTheNoteOffsOfSoundingNotesOnly)
{
    activate();
    play(0x90, 60, 100, 10.1, 0.5); // starts at the first dispatch, ends at 10.6
    play(0x90, 62, 100, 10.15, 1.0); // starts at the first dispatch, ends at 11.15
    play(0x90, 64, 100, 10.9, 0.5); // not started when the transport stops
    play(0xB0, 7, 90, 10.8);
    tickAt(10.0);
    ASSERT_EQ(out->sent.size(), 2u);
    EXPECT_EQ(out->getLastSentTime(), 10.15);
    const int32_t passes = out->afterSends;

    ASSERT_TRUE(interface->stop());
    EXPECT_EQ(out->sent, (std::vector<Sent>{{10.1, 0x90, 60, 100},
                                            {10.15, 0x90, 62, 100},
                                            {10.15 + 0.1, 0x80, 60, 33},
                                            {10.15 + 0.1, 0x80, 62, 33}}));
    EXPECT_EQ(out->getQueuedCount(), 0);
    EXPECT_EQ(out->afterSends, passes + 1);
    tickAt(20.0);
    EXPECT_EQ(out->sent.size(), 4u);
}

TEST_F(MidiInterfaceTest, AnImmediateAllNotesOffFlushesFirst)
{
    activate();
    play(0x90, 60, 100, 10.1, 0.5);
    play(0x90, 64, 100, 10.9, 0.5);
    tickAt(10.0);
    play(0xB0, 123, 0, -1.0);
    EXPECT_EQ(out->sent, (std::vector<Sent>{{10.1, 0x90, 60, 100}, {10.1 + 0.1, 0x80, 60, 33}, {-1.0, 0xB0, 123, 0}}));
    EXPECT_EQ(out->getQueuedCount(), 0);
    // A scheduled one is an ordinary event.
    play(0x90, 65, 100, 11.0, 0.5);
    play(0xB0, 123, 0, 11.1);
    EXPECT_EQ(out->getQueuedCount(), 3);
}

TEST_F(MidiInterfaceTest, FlushTrackDropsOnlyThatTracksEvents)
{
    activate();
    auto* trackA = new FShared();
    auto* trackB = new FShared();
    for (FShared* track : {trackA, trackB}) {
        PMidiEvent* event = makeEvent(0x90, track == trackA ? 60 : 70, 100, 11.0, 1.0);
        event->setData3(33);
        event->setSource(track);
        player->sendEvent(event);
        event->release();
    }
    EXPECT_EQ(out->getQueuedCount(), 4);

    FMessage none("Flush Track");
    EXPECT_TRUE(out->handleMessage(&none));
    EXPECT_EQ(out->getQueuedCount(), 4);
    // A track given as a number is no track: only the object names one.
    FMessage number("Flush Track");
    number.setInt("Track", int32_t(reinterpret_cast<intptr_t>(trackA)));
    EXPECT_TRUE(out->handleMessage(&number));
    EXPECT_EQ(out->getQueuedCount(), 4);

    FMessage flush("Flush Track");
    flush.setObject("Track", trackA, 0);
    EXPECT_TRUE(out->handleMessage(&flush));
    // The note-off of the pending note goes out too.
    EXPECT_EQ(out->sent, (std::vector<Sent>{{0.1, 0x80, 60, 33}}));
    EXPECT_EQ(out->getQueuedCount(), 2);
    // The port graph's flush of a source reaches the socket the same way.
    player->flushEvents(trackB);
    EXPECT_EQ(out->getQueuedCount(), 0);
    EXPECT_EQ(out->sent.back(), (Sent{0.1, 0x80, 70, 33}));
    trackA->release();
    trackB->release();
}

TEST_F(MidiInterfaceTest, AnUrgentEventShortensTheDispatchIntervalUntilTheQueueEmpties)
{
    activate();
    TTimedCallback* callback = interface->getDispatchCallback();
    ASSERT_NE(callback, nullptr);
    play(0x90, 60, 100, 10.3, 0.0, PMidiOutSocket::kUrgentFlag);
    EXPECT_EQ(callback->period.load(), PMidiOutSocket::kUrgentInterval);
    tickAt(10.02);
    EXPECT_TRUE(out->sent.empty());
    tickAt(10.12); // up to 10.32: the queue runs empty
    ASSERT_EQ(out->sent.size(), 1u);
    EXPECT_EQ(callback->period.load(), 0.05);
    // An ordinary event leaves the interval alone.
    play(0x90, 61, 100, 10.5);
    EXPECT_EQ(callback->period.load(), 0.05);
}

// An event for a time the last dispatch already looked past (a live echo made a moment
// before it sounds) goes at once, stamped, and so does its note-off when that too is before
// where the dispatch looked; one at that point or past it waits for the next dispatch.
TEST_F(MidiInterfaceTest, AnEventForATimeTheDispatchLookedPastGoesAtOnce)
{
    activate();
    tickAt(10.0); // dispatched up to 10.2
    struct Case {
        double time;
        double length;
        size_t atOnce;
    };
    const Case cases[] = {{10.2 - 1e-6, 0.0, 1},
                          {10.2, 0.0, 0},
                          {10.2 + 1e-6, 0.0, 0},
                          {10.1, 0.1 - 1e-6, 2},  // its note-off before 10.2 too
                          {10.1, 0.1, 1}};        // its note-off at 10.2: queued
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.time - 10.0 << " + " << c.length);
        out->sent.clear();
        play(0x90, 60, 100, c.time, c.length);
        ASSERT_EQ(out->sent.size(), c.atOnce);
        if (c.atOnce > 0) {
            EXPECT_EQ(out->sent[0].time, c.time) << "stamped with its time";
        }
        if (c.atOnce > 1) {
            EXPECT_EQ(out->sent[1], (Sent{c.time + c.length, 0x80, 60, 33}));
        }
        EXPECT_EQ(out->dispatchUntil(100.0), PMidiOutSocket::kNothingPending);
        out->dispatchUntil(10.2); // the dispatch at 10.0 again
    }
}

// With nothing queued the dispatch rests while the transport is stopped (so the timer may
// sleep); whatever is queued later, by a send or as a sent note's note-off, brings it back.
TEST_F(MidiInterfaceTest, AnEmptyDispatchRestsUntilAnEventIsQueued)
{
    activate();
    TTimedCallback* callback = interface->getDispatchCallback();
    ASSERT_NE(callback, nullptr);
    const double parked = std::numeric_limits<double>::infinity();
    tickAt(10.02);
    EXPECT_EQ(callback->nextDue.load(), parked);
    tickAt(10.5);
    EXPECT_EQ(callback->nextDue.load(), parked);

    play(0x90, 60, 100, 10.9); // beyond the look-ahead: queued, the dispatch due at once
    EXPECT_LT(callback->nextDue.load(), 10.5);
    tickAt(10.52); // up to 10.72: kept, and the dispatch goes on
    EXPECT_TRUE(out->sent.empty());
    EXPECT_NEAR(callback->nextDue.load(), 10.57, 1e-9);
    tickAt(10.71); // up to 10.91: sent, then resting again
    ASSERT_EQ(out->sent.size(), 1u);
    EXPECT_EQ(callback->nextDue.load(), parked);

    play(0x90, 62, 100, 10.71, 0.5); // sent at once; its note-off is queued
    ASSERT_EQ(out->sent.size(), 2u);
    EXPECT_LT(callback->nextDue.load(), 10.71);
    tickAt(11.0); // up to 11.2
    EXPECT_EQ(out->sent.size(), 2u);
    tickAt(11.05);
    ASSERT_EQ(out->sent.size(), 3u);
    EXPECT_EQ(out->sent[2], (Sent{11.21, 0x80, 62, 33}));
    EXPECT_EQ(callback->nextDue.load(), parked);

    // A running transport dispatches on its period whatever the queues hold.
    gTransport().start();
    tickAt(11.07);
    tickAt(11.09);
    EXPECT_NE(callback->nextDue.load(), parked);
    EXPECT_GT(callback->nextDue.load(), 11.09);
}

TEST_F(MidiInterfaceTest, NothingIsDispatchedWhileTheTransportIsDrivenFromOutside)
{
    activate();
    play(0x90, 1, 1, 10.1);
    gTransport().setState(TTransport::kDrivenFromOutside);
    interface->onEvent(PMidiInterface::kDispatchCallbackId, 10.0);
    EXPECT_TRUE(out->sent.empty());
    gTransport().setState(0);
    interface->onEvent(PMidiInterface::kDispatchCallbackId, 10.0);
    EXPECT_EQ(out->sent.size(), 1u);
}

TEST_F(MidiInterfaceTest, ASocketOutsideTheDispatchKeepsItsQueue)
{
    player->disconnectAll(); // not connected: not open
    activate();
    EXPECT_FALSE(out->isOpen());
    sendTo(out, makeEvent(0x90, 1, 1, 10.1));
    sendTo(out, makeEvent(0x90, 2, 1, -1.0)); // immediate ones still go out
    tickAt(10.2);
    EXPECT_EQ(out->sent.size(), 1u);
    EXPECT_EQ(out->getQueuedCount(), 1);
    ASSERT_TRUE(player->connect(out));
    EXPECT_TRUE(out->isOpen());
    tickAt(10.25);
    EXPECT_EQ(out->sent.size(), 2u);
}

TEST_F(MidiInterfaceTest, InputSocketsOpenOnlyWhileActiveAndConnected)
{
    PMidiInput track(nullptr, "Track");
    ASSERT_TRUE(in->connect(&track)); // not active yet
    EXPECT_FALSE(in->isOpen());
    activate();
    EXPECT_TRUE(in->isActive());
    EXPECT_TRUE(in->isOpen());
    in->disconnectAll();
    EXPECT_FALSE(in->isOpen());
    ASSERT_TRUE(in->connect(&track));
    EXPECT_TRUE(in->isOpen());
    studio->deactivate();
    EXPECT_FALSE(in->isOpen());
    EXPECT_FALSE(in->isActive());
    EXPECT_EQ(interface->getDispatchCallback(), nullptr);
    in->disconnectAll();
}

TEST_F(MidiInterfaceTest, PortNamesAndHideFlagsLiveInTheSettings)
{
    FDefaultPool::setString("Test MIDI", "In out-1", "Synth Out");
    FDefaultPool::setInt("Test MIDI", "In Flags out-1", 1);
    FDefaultPool::setInt("Test MIDI", "Out Flags in-1", 2); // bit 0 clear: shown
    in->setFlags(in->getFlags() | PPort::kUnlisted);
    activate();
    EXPECT_STREQ(out->getPortName().text(), "Synth Out");
    EXPECT_STREQ(out->getName().text(), "out-1");
    EXPECT_TRUE(out->getFlags() & PPort::kUnlisted);
    EXPECT_FALSE(in->getFlags() & PPort::kUnlisted);
    EXPECT_STREQ(in->getPortName().text(), "in-1"); // no stored name

    in->setPortName("Keys");
    interface->saveSettings();
    EXPECT_STREQ(FDefaultPool::getString("Test MIDI", "Out in-1"), "Keys");
    int32_t flags = -1;
    ASSERT_TRUE(FDefaultPool::lookupInt("Test MIDI", "Out Flags in-1", flags));
    EXPECT_EQ(flags, 0);
    ASSERT_TRUE(FDefaultPool::lookupInt("Test MIDI", "In Flags out-1", flags));
    EXPECT_EQ(flags, 1);
}

TEST_F(MidiInterfaceTest, EveryPortHasANodeWithSixteenChannels)
{
    auto* node = dynamic_cast<PMidiPortNode*>(interface->findPortNode(out, -1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPort(), out);
    EXPECT_STREQ(node->getName().text(), "out-1");
    EXPECT_TRUE(node->isOutputNode());
    ASSERT_EQ(node->getChildCount(), 16);
    for (int8_t c = 0; c < 16; ++c) {
        auto* channel = static_cast<PMidiChannelNode*>(interface->findPortNode(out, c));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel, node->getChild(c));
        EXPECT_EQ(channel->getChannel(), c);
        EXPECT_EQ(std::string(channel->getName().text()), "Channel " + std::to_string(c + 1));
        EXPECT_TRUE(channel->isOutputNode());
    }
    EXPECT_EQ(interface->findPortNode(out, 16), node); // any other channel: the port node
    EXPECT_FALSE(static_cast<PMidiPortNode*>(interface->findPortNode(in, -1))->isOutputNode());
    EXPECT_EQ(interface->findPortNode(nullptr, -1), nullptr);
    PMidiInput stranger(nullptr, "out-1");
    EXPECT_EQ(interface->findPortNode(&stranger, -1), nullptr);

    const int32_t children = interface->getChildCount();
    EXPECT_FALSE(interface->removeInput(nullptr));
    EXPECT_FALSE(interface->removeInput(&stranger)); // no node: left alone
    player->disconnectAll();
    EXPECT_TRUE(interface->removeInput(out));
    EXPECT_EQ(interface->getChildCount(), children - 1);
    EXPECT_EQ(interface->getNumInputs(), 0);
    EXPECT_TRUE(interface->removeOutput(in));
    EXPECT_EQ(interface->getNumOutputs(), 0);
}

TEST_F(MidiInterfaceTest, PortsOfTheSameNameKeepTheirOwnNodes)
{
    auto* twin = new RecordingOutSocket(interface, "out-2");
    twin->setPortName(out->getPortName().text());
    interface->addInput(twin, true);
    EXPECT_EQ(static_cast<PMidiPortNode*>(interface->findPortNode(twin, -1))->getPort(), twin);
    EXPECT_TRUE(interface->removeInput(twin));
    EXPECT_EQ(static_cast<PMidiPortNode*>(interface->findPortNode(out, -1))->getPort(), out);
}

class ThruInSocket : public PMidiInSocket {
public:
    using PMidiInSocket::PMidiInSocket;
    bool connectThru(PMidiOutSocket* output, int32_t from, int32_t to) override
    {
        wired = output;
        channels = from * 100 + to;
        return true;
    }
    PMidiOutSocket* wired = nullptr;
    int32_t channels = 0;
};

TEST_F(MidiInterfaceTest, ThruMessagesGoToTheInputSocket)
{
    auto message = [](const char* name, CmObject* input, CmObject* output) {
        auto* m = new FMessage(name);
        m->setObject("Input", input, 0);
        m->setObject("Output", output, 0);
        m->setInt("SourceChannel", 2);
        m->setInt("DestinationChannel", 5);
        return m;
    };
    FMessage* generic = message("ConnectMidiThru", out, in);
    EXPECT_FALSE(interface->handleMessage(generic)); // the generic socket declines
    generic->release();
    auto* thru = new ThruInSocket(interface, "in-2");
    interface->addOutput(thru, true);
    FMessage* wrong = message("ConnectMidiThru", thru, out); // the roles swapped
    EXPECT_FALSE(interface->handleMessage(wrong));
    wrong->release();
    FMessage* right = message("ConnectMidiThru", out, thru);
    EXPECT_TRUE(interface->handleMessage(right));
    right->release();
    EXPECT_EQ(thru->wired, out);
    EXPECT_EQ(thru->channels, 205);
    FMessage* undo = message("DisconnectMidiThru", out, thru);
    EXPECT_FALSE(interface->handleMessage(undo));
    undo->release();
}

TEST_F(MidiInterfaceTest, TheSetupPageIsKind101)
{
    UView* view = interface->createView(PMidiInterface::kSetupViewKind);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isA("PMidiInterfaceSetupView"));
    view->release();
    EXPECT_EQ(interface->createView(100), nullptr);
}

TEST_F(MidiInterfaceTest, ADestroyedDefaultOutputStopsBeingTheDefault)
{
    auto* other = new RecordingOutSocket(interface, "out-2");
    interface->addInput(other, true);
    studio->setDefaultMidiOutput(other);
    EXPECT_TRUE(interface->removeInput(other));
    EXPECT_EQ(studio->getDefaultMidiOutput(), nullptr);
    studio->setDefaultMidiOutput(out);
    auto* loose = new RecordingOutSocket(interface, "loose");
    studio->setDefaultMidiOutput(loose); // never registered
    loose->release();
    EXPECT_EQ(studio->getDefaultMidiOutput(), nullptr);
}

}} // namespace
} // namespace lumetra::test
