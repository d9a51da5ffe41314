/*
 * Drives the MMC master by direct calls and by transport messages, and compares the command bytes
 * that reach a recording socket. The fixture registers a recording transport device, and adds an
 * interface with the socket and the master to the studio; activate() must run before a test
 * expects output, since it makes the master active and connects it. Commands wait in the socket's
 * queue until sent() dispatches them and hands over the bytes. The last test swaps the socket for
 * a timecode reader, so that the commands come back as calls on the device.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "midi/devices/PMmcMaster.h"
#include "midi/devices/TMtcReader.h"
#include "midi/devices/tests/MtcTestSupport.h"
#include "model/MModelServices.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Logs the calls made on it as words in one list, so a test can compare their order as well as
// their number. The target is kept apart, as a plain pointer that is null again after the master
// is deactivated.
class TargetDevice final : public StubTransportDevice {
public:
    void addListener(CmObject* listener) override { calls.push_back(listener ? "listen" : "?"); }
    void removeListener(CmObject*) override { calls.push_back("unlisten"); }
    void setTransportTarget(TTransportClient* client) override
    {
        target = client;
        calls.push_back(client ? "target" : "no target");
    }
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
    void setDisplayedPosition(const TTime& time) override
    {
        // Rounded to whole milliseconds so that the text compares exactly: 2.0 s gives "show
        // 2000".
        calls.push_back("show " + std::to_string(int(std::lround(time.convertInto(gSecondsDomain) * 1000))));
    }
    std::vector<std::string> calls;
    TTransportClient* target = nullptr;
};

using Bytes = std::vector<uint8_t>;

class MmcMasterTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        // The flag is static and outlives a test, so it is cleared both here and in TearDown().
        TMtcReader::setMachineLocate(false);
        MModelServices::instance().transportDevice = &device;
        interface = new PMidiInterface("Deck");
        socket = new SysexRecordingSocket(interface, "machine");
        interface->addInput(socket, true);
        studio->addDevice(interface, 0);
        master = new PMmcMaster();
        studio->addDevice(master, PMmcMaster::kStudioFlags);
    }
    void TearDown() override
    {
        // The base tears down first, while the services still point to the device; the pointer is
        // cleared only after that, before the fixture and its device member go away.
        MidiIoTest::TearDown();
        MModelServices::instance().transportDevice = nullptr;
        TMtcReader::setMachineLocate(false);
    }
    // Hands the message straight to the master, not through the messenger. A negative time means
    // no "Time" argument, so 0.0 still counts as a position.
    void tell(const char* name, double seconds = -1.0)
    {
        auto* message = new FMessage(name);
        if (seconds >= 0.0)
            message->setObject("Time", new TTime(gSecondsDomain, seconds), 1);
        master->handleMessage(message);
        message->release();
    }
    void activate()
    {
        studio->activate();
        tell("TransportActivate");
        ASSERT_TRUE(master->isActive());
        master->getCommandOutput()->connect(socket);
    }
    // Dispatches up to a far-off time, so commands stamped ahead are included, then empties the
    // list: a call returns just what came since the one before. The stamped list socket->sent is
    // left as it is.
    std::vector<Bytes> sent()
    {
        socket->dispatchUntil(1e9);
        std::vector<Bytes> out = socket->messages;
        socket->messages.clear();
        return out;
    }

    TargetDevice device;
    PMidiInterface* interface = nullptr;
    SysexRecordingSocket* socket = nullptr;
    PMmcMaster* master = nullptr;
};

TEST_F(MmcMasterTest, CommandBytesCarryTheSevenBitDeviceId)
{
    struct Case {
        int32_t stored; // -1: none
        uint8_t id;
    };
    // The case without a stored id has to come first, because a stored value stays for the rounds
    // after it. 0x85 loses its top bit: 0x85 & 0x7F = 0x05.
    for (const Case& c : {Case{-1, 0x7F}, Case{5, 0x05}, Case{0x85, 0x05}, Case{0, 0x00}}) {
        if (c.stored >= 0)
            studio->setDefaultValue("MMC Master", "DeviceID", c.stored);
        activate();
        EXPECT_EQ(device.target, master);
        master->start();
        master->stop();
        EXPECT_EQ(sent(), (std::vector<Bytes>{{0xF0, 0x7F, c.id, 0x06, 0x03, 0xF7}, {0xF0, 0x7F, c.id, 0x06, 0x01, 0xF7}}))
            << c.stored;
        // The round ends inactive, so the next activate() starts afresh with the id stored just
        // before it.
        tell("TransportDeactivate");
        EXPECT_EQ(device.target, nullptr);
        studio->deactivate();
    }
}

TEST_F(MmcMasterTest, LocateBytesAddTheStartTimeAndRoundDown)
{
    activate();
    struct Case {
        int32_t domain;
        float rate;
        double start;
        double seconds;
        Bytes timecode; // hh mm ss ff
    };
    // The hours byte carries the rate in bits 5 and 6: at 25 fps hour 1 becomes 0x20 | 0x01 =
    // 0x21. A part of a frame is cut off, so 4.6 frames give 4 and 0.999 gives 0. In the
    // drop-frame case frame 1800 is 00:01:00;02, as the frame numbers 0 and 1 are skipped at that
    // minute.
    const Case cases[] = {
        {3, 25.0f, 0.0, 3723.0 + 4.6 / 25.0, {0x21, 0x02, 0x03, 0x04}},
        {3, 25.0f, 3600.0, 1.0, {0x21, 0x00, 0x01, 0x00}},
        {3, 25.0f, 0.0, 0.999 / 25.0, {0x20, 0x00, 0x00, 0x00}},
        {2, 24.0f, 0.0, 1.0 + 23.9 / 24.0, {0x00, 0x00, 0x01, 0x17}},
        {5, 30.0f, 0.0, 61.0, {0x60, 0x01, 0x01, 0x00}},
        {6, 29.97f, 0.0, 1800 / kSlowFrameRate, {0x40, 0x01, 0x00, 0x02}},
        {4, 29.97f, 0.0, 2.0 / kSlowFrameRate, {0x60, 0x00, 0x00, 0x02}},
    };
    for (const Case& c : cases) {
        gTransport().setFrameRate(c.rate);
        gTransport().setTimecodeDomain(c.domain);
        gTransport().setStartTime(TTime(gSecondsDomain, c.start));
        master->locate(TTime(gSecondsDomain, c.seconds));
        // The 0x06 after 0x44 counts the bytes up to the end mark: 0x01, the four timecode bytes
        // and a zero.
        const Bytes expected = {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, c.timecode[0], c.timecode[1],
                                c.timecode[2], c.timecode[3], 0x00, 0xF7};
        EXPECT_EQ(sent(), (std::vector<Bytes>{expected})) << c.seconds;
        EXPECT_TRUE(TMtcReader::isMachineLocate());
    }
    // Play clears the flag; a locate while the machine plays is not sent.
    master->start();
    EXPECT_FALSE(TMtcReader::isMachineLocate());
    master->locate(TTime(gSecondsDomain, 5.0));
    EXPECT_EQ(sent().size(), 1u); // the play
}

TEST_F(MmcMasterTest, PositionsMovedWhileStoppedFollowTheMachineOnce)
{
    activate();
    tell("Locate", 2.0);
    tell("Locate", 2.0);
    EXPECT_EQ(sent().size(), 1u);
    tell("Locate", 3.0);
    EXPECT_EQ(sent().size(), 1u);
    // While told to run, or with "MachineScrub" 0: nothing.
    ASSERT_TRUE(gTransport().start());
    tell("Locate", 4.0);
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(gTransport().stop());
    tell("TransportDeactivate");
    studio->setDefaultValue("MMC Master", "MachineScrub", 0);
    tell("TransportActivate");
    // Connected again, so that the silence below comes from the setting and not from a missing
    // connection.
    master->getCommandOutput()->connect(socket);
    tell("Locate", 5.0);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MmcMasterTest, ACycleReturnStopsLocatesAndPlaysTenMillisecondsApart)
{
    activate();
    gTransport().setLocators(TTime(gSecondsDomain, 4.0), TTime(gSecondsDomain, 8.0));
    tell("CycleReturn"); // the machine is not playing: nothing
    EXPECT_TRUE(sent().empty());
    master->start();
    sent();
    // sent() empties only the byte messages; the stamped events of the play must go too, or the
    // three stamps compared below would not start at index 0.
    socket->sent.clear();
    tell("CycleReturn");
    const std::vector<Bytes> commands = sent();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], (Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}));
    EXPECT_EQ(commands[1], (Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x20, 0x00, 0x04, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(commands[2], (Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x03, 0xF7}));
    ASSERT_EQ(socket->sent.size(), 3u);
    EXPECT_NEAR(socket->sent[1].time - socket->sent[0].time, 0.01, 1e-9);
    EXPECT_NEAR(socket->sent[2].time - socket->sent[1].time, 0.01, 1e-9);
    EXPECT_EQ(master->getMode(), 1);

    // The cycle client stops the transport and puts it to the left locator.
    ASSERT_TRUE(gTransport().start());
    // No tick runs after this call, so the locate can still be seen as a pending request, with the
    // left locator as its position.
    EXPECT_TRUE(master->getCycleClient()->cycleWrapped());
    EXPECT_EQ(gTransport().getPendingCommand(), TGTransport::kPendingLocate);
    EXPECT_EQ(gTransport().getRequestedPosition().getValue(), 4.0);
}

TEST_F(MmcMasterTest, CommandsReachTheReaderThroughTheLoopInOrder)
{
    auto* reader = new TMtcReader();
    studio->addDevice(reader, TMtcReader::kStudioFlags);
    activate();
    auto* on = new FMessage("SyncActivate");
    reader->handleMessage(on);
    on->release();
    master->getCommandOutput()->disconnectAll();
    ASSERT_TRUE(master->getCommandOutput()->connect(reader->getInput()));
    // Drops the calls logged during activation, so the list holds only what the commands cause.
    device.calls.clear();
    master->locate(TTime(gSecondsDomain, 2.0));
    // A full frame between locate and play is not shown.
    const uint8_t full[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, 0x09, 0x00, 0xF7};
    // The frame reads 00:00:09:00 at 25 fps, so showing it would add "show 9000" to the list.
    auto* frame = new PSysexEvent(full, 10);
    reader->getInput()->receiveEvent(frame);
    frame->release();
    master->start();
    master->stop();
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(device.calls, (std::vector<std::string>{"show 2000", "start", "stop"}));
    master->getCommandOutput()->disconnectAll();
}

}} // namespace
} // namespace lumetra::test
