#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiSocket.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"

namespace lumetra {
namespace {

// An output socket that records what it transmits.
class RecordingOutSocket : public PMidiOutSocket {
public:
    using PMidiOutSocket::PMidiOutSocket;
    bool open() override
    {
        setOpen(true);
        return true;
    }
    bool close() override
    {
        setOpen(false);
        return true;
    }
    void sendNow(PMidiEvent* event) override
    {
        sent.push_back({event->getTime(), event->getRawStatus(), event->getData1()});
        EXPECT_LE(getInterface()->getLock().getCount(), 0); // held
    }
    struct Sent {
        double time;
        uint8_t status;
        uint8_t data1;
    };
    std::vector<Sent> sent;
};

class MidiInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        TGTransport::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        PStudio::resetGlobal();
        studio = new PStudio();
        clock.setSeconds(10.0);
        gTransport().tick();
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
        studio->deactivate();
        studio->clear();
        delete studio;
        FDefaultPool::removeSection("Test MIDI", 0);
        dialogs::setAlertBackend(nullptr);
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    void activate()
    {
        studio->addDevice(interface, 0);
        studio->activate();
    }
    void sendAt(double time, uint8_t data1, uint16_t flags = 0)
    {
        auto* event = new PMidiEvent(0x90, data1, 100);
        event->setTime(time);
        event->setFlags(flags);
        player->sendEvent(event);
        event->release();
    }
    void tickAt(double seconds)
    {
        clock.setSeconds(seconds);
        gTransport().tick();
    }

    TManualClock clock;
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    PMidiInterface* interface = nullptr;
    RecordingOutSocket* out = nullptr;
    PMidiInSocket* in = nullptr;
    PMidiOutput* player = nullptr;
};

TEST_F(MidiInterfaceTest, DueEventsLeaveAtOnceAndTheRestWithinTheLookAhead)
{
    EXPECT_EQ(interface->getLookAhead(), 0.2);
    activate();
    ASSERT_NE(interface->getDispatchCallback(), nullptr);
    EXPECT_TRUE(out->isOpen());
    sendAt(-1.0, 1);
    sendAt(0.0, 2);
    sendAt(10.0, 3); // not after the current time
    sendAt(10.5, 4);
    sendAt(10.05, 5);
    sendAt(10.05, 6); // equal times keep their order
    ASSERT_EQ(out->sent.size(), 3u);
    EXPECT_EQ(out->getQueuedCount(), 3);

    tickAt(10.0); // dispatches up to 10.2
    ASSERT_EQ(out->sent.size(), 5u);
    EXPECT_EQ(out->sent[3].data1, 5);
    EXPECT_EQ(out->sent[4].data1, 6);
    EXPECT_EQ(out->sent[3].time, 10.05);
    tickAt(10.29); // up to 10.49
    EXPECT_EQ(out->sent.size(), 5u);
    tickAt(10.35);
    ASSERT_EQ(out->sent.size(), 6u);
    EXPECT_EQ(out->sent[5].time, 10.5);
    EXPECT_EQ(out->getLastSentTime(), 10.5);
    EXPECT_EQ(out->dispatchUntil(100.0), PMidiOutSocket::kNothingPending);
}

TEST_F(MidiInterfaceTest, NothingIsDispatchedWhileTheTransportIsDrivenFromOutside)
{
    activate();
    sendAt(10.1, 1);
    gTransport().setState(TTransport::kDrivenFromOutside);
    interface->onEvent(PMidiInterface::kDispatchCallbackId, 10.0);
    EXPECT_TRUE(out->sent.empty());
    gTransport().setState(0);
    interface->onEvent(PMidiInterface::kDispatchCallbackId, 10.0);
    EXPECT_EQ(out->sent.size(), 1u);
}

TEST_F(MidiInterfaceTest, EventsNotForOutputAreRefused)
{
    activate();
    for (uint16_t flags : {uint16_t(0x40), uint16_t(0x200)}) {
        auto* event = new PMidiEvent(0x90, 1, 1);
        event->setTime(-1.0);
        event->setFlags(flags);
        EXPECT_EQ(out->receiveEvent(event), 0);
        event->release();
    }
    EXPECT_TRUE(out->sent.empty());
    // A play time is mapped to the clock first.
    auto* event = new PMidiEvent(0x90, 1, 1);
    event->setTime(-1.0);
    event->setFlags(PEvent::kTransportTimeFlag);
    EXPECT_EQ(out->receiveEvent(event), 1);
    EXPECT_FALSE(event->hasFlag(PEvent::kTransportTimeFlag));
    event->release();
    EXPECT_EQ(out->sent.size(), 1u);
}

TEST_F(MidiInterfaceTest, ASocketOutsideTheDispatchKeepsItsQueue)
{
    player->disconnectAll(); // not connected: not open
    activate();
    EXPECT_FALSE(out->isOpen());
    auto* event = new PMidiEvent(0x90, 1, 1);
    event->setTime(10.1);
    out->receiveEvent(event);
    event->release();
    tickAt(10.2);
    EXPECT_TRUE(out->sent.empty());
    EXPECT_EQ(out->getQueuedCount(), 1);
    ASSERT_TRUE(player->connect(out));
    EXPECT_TRUE(out->isOpen());
    tickAt(10.25);
    EXPECT_EQ(out->sent.size(), 1u);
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

} // namespace
} // namespace lumetra
