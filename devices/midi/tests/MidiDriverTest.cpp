/*
 * Runs the "MIDI System" driver on an in-memory MIDI backend whose clock the tests move by hand,
 * so bytes and stamps can be compared exactly. A test sets up endpoints or faults, connects the
 * driver, then sends through its output sockets or injects bytes at a source. pump() moves due
 * packets on to the captures and the event log; it counts in nanoseconds, while events carry
 * seconds. Endpoint and latency changes reach an active driver only when deliverNotifications()
 * runs.
 */
#include "devices/midi/tests/MidiDriverTestSupport.h"

#include <mutex>

#include "devices/midi/PRemote.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FApplicationHost.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using midi::EndpointSpec;

// The caller owns the returned event's reference and must release it after sending.
PMidiEvent* makeEvent(uint8_t status, uint8_t d1, uint8_t d2, double time)
{
    auto* event = new PMidiEvent(status, d1, d2);
    event->setTime(time);
    return event;
}

// Drops the stamps but keeps one entry per captured packet, so comparing the result checks packet
// boundaries as well as bytes.
std::vector<std::vector<uint8_t>> bytesOf(const std::vector<midi::Capture>& captures)
{
    std::vector<std::vector<uint8_t>> out;
    for (const midi::Capture& c : captures)
        out.push_back(c.bytes);
    return out;
}

// A socket's getName() is the endpoint's unique id in decimal, sign included (-7 gives "-7"); an
// endpoint without an id, like the third source, falls back to its own name. getPortName() is the
// name to show, and is empty when the endpoint has none.
TEST_F(MidiDriverTest, SocketsAreNamedByUniqueIdAndShowTheEndpointName)
{
    backend.addSource({"", false, 12345, true});
    backend.addSource({"", false, -7, true});
    backend.addSource({"Keys", true, 0, false});
    backend.addDestination({"Synth", true, 99, true});
    POSXMidi* driver = connectDriver();
    EXPECT_EQ(driver->getLookAhead(), 0.1);
    EXPECT_STREQ(driver->getName().text(), "MIDI System");
    ASSERT_TRUE(driver->isConnected());
    ASSERT_EQ(driver->getNumOutputs(), 3);
    ASSERT_EQ(driver->getNumInputs(), 1);
    const char* models[] = {"12345", "-7", "Keys"};
    const char* names[] = {"", "", "Keys"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(driver->getOutput(i)->getName().text(), models[i]);
        EXPECT_STREQ(driver->getOutput(i)->getPortName().text(), names[i]);
        EXPECT_TRUE(driver->getOutput(i)->getFlags() & PPort::kRegistered);
    }
    EXPECT_STREQ(driver->getInput(0)->getName().text(), "99");
    EXPECT_STREQ(driver->getInput(0)->getPortName().text(), "Synth");
    // The first source and destination fill the studio's empty defaults.
    EXPECT_EQ(studio->getDefaultOutputPort(), driver->getOutput(0));
    EXPECT_EQ(studio->getDefaultInputPort(), driver->getInput(0));
    EXPECT_EQ(studio->getDeviceFlags(driver), PDeviceDescription::kFixed);
    // Passing false counts the driver's outputs: the three sources, without the one destination.
    EXPECT_EQ(studio->countPorts(false, "PMidiEvent", 0), 3);
}

// The application name is read at each activation, not once per driver: the same object registers
// under the built-in name while none is set, and under the application's name the next time.
TEST_F(MidiDriverTest, TheClientIsNamedAfterTheApplication)
{
    struct Named : midi::VirtualMidi {
        midi::Status clientCreate(const char* name, midi::NotifyProc notify, void* refCon, midi::ClientRef* out) override
        {
            // Recorded before the call is passed on, so the backend still creates a working
            // client.
            names.emplace_back(name);
            return VirtualMidi::clientCreate(name, notify, refCon, out);
        }
        std::vector<std::string> names;
    } named;
    midi::installBackend(&named);
    POSXMidi first;
    first.activatePorts();
    first.deactivatePorts(false);
    FApplicationHost::setApplicationName("Lumetra");
    first.activatePorts();
    first.deactivatePorts(false);
    // The application name is process-wide, so it is emptied again for the tests that follow.
    FApplicationHost::setApplicationName("");
    EXPECT_EQ(named.names, (std::vector<std::string>{"Brevant MIDI Client", "Lumetra"}));
    // The local backend is about to go out of scope, so the fixture's is installed again first.
    midi::installBackend(&backend);
}

// Connections are remembered by device name and port name, and the port name is the unique id.
// That is why a source that returns with another position and another display name, but the same
// id 12345, gets its track back.
TEST_F(MidiDriverTest, ASetupChangeRebuildsTheSocketsAndRecordedConnectionsReturn)
{
    const midi::EndpointRef keys = backend.addSource({"Keys", true, 12345, true});
    POSXMidi* driver = connectDriver();
    EventLog log;
    auto* track = new PMidiInput(nullptr, "Track", &log, 0);
    PortReference target;
    target.initDevicePort("MIDI System", "12345");
    ASSERT_TRUE(studio->addConnection(track, target));
    // Good only until the setup change is delivered; afterwards the socket is looked up afresh as
    // `after`.
    PPort* before = driver->getOutput(0);
    ASSERT_TRUE(track->isConnectedTo(before));
    EXPECT_TRUE(static_cast<POSXMidiInSocket*>(before)->isOpen());

    // Another source comes first now, and the keyboard has a new name.
    backend.addSource({"Pads", true, 555, true}, 0);
    backend.removeEndpoint(keys);
    // Same unique id under a new endpoint reference: injecting must use `renamed`, as `keys` is
    // gone from the backend.
    const midi::EndpointRef renamed = backend.addSource({"Keys 2", true, 12345, true});
    midi::deliverNotifications();
    midi::deliverNotifications(); // one rebuild for the three changes
    ASSERT_EQ(driver->getNumOutputs(), 2);
    EXPECT_STREQ(driver->getOutput(0)->getName().text(), "555");
    PPort* after = driver->getOutput(1);
    EXPECT_STREQ(after->getName().text(), "12345");
    EXPECT_STREQ(after->getPortName().text(), "Keys 2");
    ASSERT_TRUE(track->isConnectedTo(after));
    // A source is opened only for a connection, so the unconnected newcomer stays closed although
    // it now has the first place.
    EXPECT_FALSE(static_cast<POSXMidiInSocket*>(driver->getOutput(0))->isOpen());

    const uint8_t note[] = {0x90, 0x3C, 0x64};
    // A stamp of 0 means now, which the log shows as 10, the manual clock's time in seconds.
    backend.inject(renamed, 0, note, 3);
    backend.pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"90 3C 64 @10"}));
    track->disconnectAll();
    // The record goes as well as the live connection, since a rebuild makes connections again from
    // the records.
    studio->removeConnection(track, target);
    track->release();
}

// A failed client creation is reported once and is final for this activation: a later setup change
// neither tries again nor raises a second alert, even with the fault lifted, and scanEndpoints()
// returns false.
TEST_F(MidiDriverTest, WithoutAClientThereIsAnAlertAndNoSockets)
{
    midi::Faults faults;
    faults.failClientCreate = true;
    backend.setFaults(faults);
    backend.addSource({"Keys", true, 1, true});
    // The answer has to be queued beforehand, because the alert comes up inside connectDriver().
    alerts.answer(1);
    POSXMidi* driver = connectDriver();
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    EXPECT_EQ(alerts.records()[0].request.message, "No MIDI sequencer (/dev/snd/seq): MIDI ports are not available.");
    EXPECT_EQ(alerts.records()[0].request.buttons.size(), 1u);
    EXPECT_FALSE(driver->isConnected());
    EXPECT_EQ(driver->getNumOutputs() + driver->getNumInputs(), 0);
    EXPECT_EQ(driver->getDispatchCallback(), nullptr);
    backend.setFaults({});
    backend.addSource({"Pads", true, 2, true});
    midi::deliverNotifications();
    EXPECT_EQ(driver->getNumOutputs(), 0);
    EXPECT_EQ(alerts.records().size(), 1u);
    EXPECT_FALSE(driver->scanEndpoints());
}

// Connecting the ports and opening the source are separate steps. When the backend refuses the
// second, connect() still returns true and no alert appears; the port connection stays, so
// openSource() can succeed later without connecting again.
TEST_F(MidiDriverTest, AFailedConnectLeavesTheSourceClosed)
{
    backend.addSource({"Keys", true, 1, true});
    POSXMidi* driver = connectDriver();
    midi::Faults faults;
    faults.failConnect = true;
    // Set after connectDriver(), so that only opening the source fails and not the driver's own
    // start.
    backend.setFaults(faults);
    PMidiInput track(nullptr, "Track");
    auto* socket = static_cast<POSXMidiInSocket*>(driver->getOutput(0));
    ASSERT_TRUE(socket->connect(&track));
    EXPECT_FALSE(socket->isOpen());
    EXPECT_TRUE(alerts.records().empty());
    backend.setFaults({});
    EXPECT_TRUE(socket->openSource());
    socket->disconnectAll();
    EXPECT_FALSE(socket->isOpen());
}

// A sysex split over two packets is gathered until its F7. Closing the source between the halves
// must discard the first one; otherwise F0 43 from before and 10 F7 from after would be joined
// into a message that was never sent as one.
TEST_F(MidiDriverTest, ClosingASourceDropsItsPendingSysex)
{
    const midi::EndpointRef keys = backend.addSource({"Keys", true, 1, true});
    POSXMidi* driver = connectDriver();
    EventLog log;
    PMidiInput track(nullptr, "Track", &log, 0);
    auto* socket = static_cast<POSXMidiInSocket*>(driver->getOutput(0));
    ASSERT_TRUE(socket->connect(&track));
    const uint8_t start[] = {0xF0, 0x43};
    const uint8_t end[] = {0x10, 0xF7};
    backend.inject(keys, 0, start, 2);
    backend.pump();
    socket->disconnectAll(); // closes
    EXPECT_FALSE(socket->isOpen());
    ASSERT_TRUE(socket->connect(&track));
    backend.inject(keys, 0, end, 2);
    backend.pump();
    // The second half alone has no F0 to start it, so it produces no event either.
    EXPECT_TRUE(log.lines.empty());
    socket->disconnectAll();
}

TEST_F(MidiDriverTest, EventsAreEncodedOnePacketPerSend)
{
    const midi::EndpointRef synth = backend.addDestination({"Synth", true, 7, true});
    POSXMidi* driver = connectDriver();
    auto* socket = static_cast<POSXMidiOutSocket*>(driver->getInput(0));
    // sendNow() is called with the socket's queue lock held. The lambda also uses up the caller's
    // reference, so an event must not be touched after it.
    auto sendNow = [&](PMidiEvent* event) {
        std::lock_guard<FLock> hold(socket->getQueueLock());
        socket->sendNow(event);
        event->release();
    };
    struct Case {
        const char* what;
        uint8_t status, d1, d2;
        double time;
        std::vector<uint8_t> bytes; // empty: nothing sent
        // Expected packet time in nanoseconds: 12.5 s becomes 12'500'000'000, while event times 0
        // and -1 both become 0, meaning now.
        uint64_t stamp;
    };
    // The status decides the length: three bytes for notes, pitch bend and song position, two for
    // program change, channel pressure and quarter frame, one for clock and active sensing. The
    // second data byte 7F of the pressure event is therefore dropped. Masking clears the top bit
    // of data bytes: BC becomes 3C and E4 becomes 64.
    const std::vector<Case> cases = {
        {"note-on", 0x91, 0x3C, 0x64, 12.5, {0x91, 0x3C, 0x64}, 12'500'000'000},
        {"program change on channel 3", 0xC2, 0x05, 0x00, 0.0, {0xC2, 0x05}, 0},
        {"channel pressure", 0xD0, 0x00, 0x7F, 0.0, {0xD0, 0x00}, 0},
        {"data bytes are masked", 0x90, 0xBC, 0xE4, -1.0, {0x90, 0x3C, 0x64}, 0},
        {"time -1 is now", 0xE0, 0x00, 0x40, -1.0, {0xE0, 0x00, 0x40}, 0},
        {"song position", 0xF2, 0x01, 0x02, 11.0, {0xF2, 0x01, 0x02}, 11'000'000'000},
        {"quarter frame", 0xF1, 0x12, 0x00, 0.0, {0xF1, 0x12}, 0},
        {"clock", 0xF8, 0x00, 0x00, 0.0, {0xF8}, 0},
        {"active sensing", 0xFE, 0x00, 0x00, 0.0, {0xFE}, 0},
        {"tune request is not sent", 0xF6, 0x00, 0x00, 0.0, {}, 0},
        {"F4 is not sent", 0xF4, 0x00, 0x00, 0.0, {}, 0},
        {"reset is not sent", 0xFF, 0x00, 0x00, 0.0, {}, 0},
        {"F0 without bytes is not sent", 0xF0, 0x00, 0x00, 0.0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.clearCaptures();
        sendNow(makeEvent(c.status, c.d1, c.d2, c.time));
        // 100 s lies beyond every stamp in the table, so a scheduled packet is delivered too and
        // an empty capture really means that nothing was sent.
        backend.pump(100'000'000'000);
        const auto captures = backend.captured(synth);
        if (c.bytes.empty()) {
            EXPECT_TRUE(captures.empty());
            continue;
        }
        ASSERT_EQ(captures.size(), 1u);
        EXPECT_EQ(captures[0].bytes, c.bytes);
        EXPECT_EQ(captures[0].timeStamp, c.stamp);
    }
}

// A long sysex is cut into full packets of 230 bytes and a remainder, all with the event's own
// stamp: 231 gives 230 + 1, and 500 gives 230 + 230 + 40. The sizes sit on both sides of the limit
// to catch an off-by-one, such as an empty last packet at exactly 230.
TEST_F(MidiDriverTest, SysexLeavesInPacketsOfAtMost230Bytes)
{
    const midi::EndpointRef synth = backend.addDestination({"Synth", true, 7, true});
    POSXMidi* driver = connectDriver();
    auto* socket = static_cast<POSXMidiOutSocket*>(driver->getInput(0));
    auto sendSysex = [&](PSysexEvent* sysex) {
        std::lock_guard<FLock> hold(socket->getQueueLock());
        socket->sendNow(sysex);
        sysex->release();
    };
    for (int32_t total : {229, 230, 231, 500}) {
        SCOPED_TRACE(total);
        backend.clearCaptures();
        std::vector<uint8_t> bytes(static_cast<size_t>(total), 0);
        // The filler stays below 0x80, so no status byte appears inside the message, and it varies
        // with the position, so pieces sent out of order would show in `joined`.
        for (int32_t i = 0; i < total; ++i)
            bytes[size_t(i)] = uint8_t(i & 0x7F);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        auto* sysex = new PSysexEvent(bytes.data(), total);
        sysex->setTime(12.0);
        sendSysex(sysex);
        backend.pump(100'000'000'000);
        const auto captures = backend.captured(synth);
        std::vector<size_t> sizes;
        std::vector<uint8_t> joined;
        for (const midi::Capture& c : captures) {
            sizes.push_back(c.bytes.size());
            EXPECT_EQ(c.timeStamp, 12'000'000'000u);
            joined.insert(joined.end(), c.bytes.begin(), c.bytes.end());
        }
        const std::vector<size_t> expected = total == 229   ? std::vector<size_t>{229}
                                             : total == 230 ? std::vector<size_t>{230}
                                             : total == 231 ? std::vector<size_t>{230, 1}
                                                            : std::vector<size_t>{230, 230, 40};
        EXPECT_EQ(sizes, expected);
        EXPECT_EQ(joined, bytes);
    }
    // A chain of chunks is sent whole.
    backend.clearCaptures();
    // The chunk limits are not packet limits: two chunks of two bytes leave as one packet of four.
    auto* head = new PSysexChunk();
    // Lives on the stack, so the event that reaches it through `head` must be gone before the test
    // returns; sendSysex() drops the test's reference to that event.
    PSysexChunk tail;
    const uint8_t a[] = {0xF0, 0x7E};
    const uint8_t b[] = {0x09, 0xF7};
    head->append(a, 2);
    tail.append(b, 2);
    head->setNextChunk(&tail);
    auto* chained = new PSysexEvent(head);
    // The event keeps the chunk chain alive from here on; only the test's own reference is given
    // up.
    head->release();
    chained->setTime(-1.0);
    sendSysex(chained);
    backend.pump(100'000'000'000);
    EXPECT_EQ(bytesOf(backend.captured(synth)), (std::vector<std::vector<uint8_t>>{{0xF0, 0x7E, 0x09, 0xF7}}));
}

// Follows an event through both waiting places: first the socket's queue, until a tick comes
// within the 0.1 s look-ahead, then the backend, until the stamp is due. A loopback shows up as an
// input and an output socket of the same name.
TEST_F(MidiDriverTest, ALoopbackOnTheManualClockKeepsExactStamps)
{
    const midi::VirtualMidi::Loopback loop = backend.addLoopback();
    POSXMidi* driver = connectDriver();
    auto* out = static_cast<POSXMidiOutSocket*>(driver->findInput("Loop 1"));
    auto* in = static_cast<POSXMidiInSocket*>(driver->findOutput("Loop 1"));
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    PMidiOutput player(nullptr, "Player");
    EventLog log;
    PMidiInput track(nullptr, "Track", &log, 0);
    ASSERT_TRUE(player.connect(out));
    ASSERT_TRUE(in->connect(&track));
    EXPECT_TRUE(out->isOpen());
    EXPECT_TRUE(in->isOpen());

    auto* note = makeEvent(0x90, 0x3C, 0x64, 10.5);
    auto* clock = makeEvent(0xF8, 0, 0, -1.0);
    player.sendEvent(note);
    player.sendEvent(clock);
    // The note is still queued at this point, so the queue must hold a reference of its own.
    note->release();
    clock->release();
    // Only the note waits: 10.5 is further ahead than the look-ahead reaches from 10. The clock,
    // at time -1, passes the queue and is heard first although it was sent second.
    EXPECT_EQ(out->getQueuedCount(), 1);
    backend.pump(10'000'000'000);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"F8 00 00 @10"}));

    tickAt(10.39); // dispatches up to 10.49: nothing yet
    EXPECT_EQ(out->getQueuedCount(), 1);
    tickAt(10.42); // up to 10.52
    EXPECT_EQ(out->getQueuedCount(), 0);
    uint64_t due = 0;
    // The note has left the socket early, but it carries its exact time and the backend holds it
    // until then.
    ASSERT_TRUE(backend.nextDueTime(due));
    EXPECT_EQ(due, 10'500'000'000u);
    // One nanosecond short of the stamp: the log must still hold just the clock.
    backend.pump(10'499'999'999);
    EXPECT_EQ(log.lines.size(), 1u);
    backend.pump(10'500'000'000);
    const auto captures = backend.captured(loop.destination);
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[1].timeStamp, 10'500'000'000u);
    EXPECT_EQ(captures[1].deliveryTime, 10'500'000'000u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"F8 00 00 @10", "90 3C 64 @10.5"}));
    // `player` and `track` are local ports, so they are taken off the driver's sockets before they
    // are destroyed.
    player.disconnectAll();
    in->disconnectAll();
}

// The output's latency is read at connection and again when the server tells of a change,
// and is none once the driver is no longer connected.
TEST_F(MidiDriverTest, TheOutputLatencyFollowsWhatTheServerReports)
{
    backend.addDestination({"Synth", true, 2, true});
    backend.setOutputLatency(3'000'000);
    POSXMidi* driver = connectDriver();
    // 3'000'000 ns is reported in seconds. The value is read through a static call, so it does not
    // belong to one driver object and has to return to 0 on deactivation.
    EXPECT_DOUBLE_EQ(POSXMidi::getOutputLatency(), 0.003);
    backend.setOutputLatency(20'833);
    EXPECT_DOUBLE_EQ(POSXMidi::getOutputLatency(), 0.003) << "not before the main thread hears of it";
    midi::deliverNotifications();
    EXPECT_DOUBLE_EQ(POSXMidi::getOutputLatency(), 20'833e-9);
    EXPECT_EQ(driver->getNumInputs(), 1) << "a latency change is no setup change";
    studio->deactivate();
    EXPECT_EQ(POSXMidi::getOutputLatency(), 0.0);
}

// Deactivation closes the source, unregisters both sockets and ends the track's connection from
// the track's side too, so no port is left pointing at a removed socket.
TEST_F(MidiDriverTest, DeactivationRemovesTheSocketsAndTheClient)
{
    const midi::EndpointRef keys = backend.addSource({"Keys", true, 1, true});
    backend.addDestination({"Synth", true, 2, true});
    POSXMidi* driver = connectDriver();
    PMidiInput track(nullptr, "Track");
    ASSERT_TRUE(driver->getOutput(0)->connect(&track));
    EXPECT_EQ(studio->getRegisteredPortCount(), 2);
    studio->deactivate();
    EXPECT_FALSE(driver->isConnected());
    EXPECT_EQ(driver->getNumInputs() + driver->getNumOutputs(), 0);
    EXPECT_EQ(driver->getClient(), 0u);
    EXPECT_EQ(driver->getInputPort(), 0u);
    EXPECT_EQ(driver->getDispatchCallback(), nullptr);
    EXPECT_EQ(studio->getRegisteredPortCount(), 0);
    EXPECT_EQ(track.isConnected(), 0);
    // Nothing is connected to the source any more, and setup changes are ignored.
    const uint8_t clock[] = {0xF8};
    backend.inject(keys, 0, clock, 1);
    backend.pump();
    // Added while the driver is inactive, so the notification changes nothing; the next activation
    // scans the endpoints anew and finds both Keys and Pads.
    backend.addSource({"Pads", true, 3, true});
    midi::deliverNotifications();
    EXPECT_EQ(driver->getNumOutputs(), 0);
    studio->activate();
    EXPECT_EQ(driver->getNumOutputs(), 2);
}

// The studio is already active when the hook runs, so the device it adds is connected straight
// away, without a further activate().
TEST_F(MidiDriverTest, TheStartUpHookAddsAFixedDevice)
{
    backend.addSource({"Keys", true, 1, true});
    studio->activate();
    ASSERT_TRUE(startOSXMidi());
    POSXMidi* driver = POSXMidi::getGlobal();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(studio->findDeviceByName("MIDI System"), driver);
    EXPECT_EQ(studio->getDeviceFlags(driver), PDeviceDescription::kFixed);
    EXPECT_TRUE(driver->isConnected());
    EXPECT_EQ(driver->getNumOutputs(), 1);
    studio->deactivate();
    studio->clear();
    EXPECT_EQ(POSXMidi::getGlobal(), nullptr); // went with the studio
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Used only for its sending side; incoming events are ignored.
class LoopRemote : public PMidiRemote {
public:
    LoopRemote() : PMidiRemote("Loop Remote") {}
    void processMidiEvent(PMidiEvent*) override {}
};

// Checks the path from a remote's send helpers through its output port to the wire. No tick is
// given, so these messages must leave at once and not wait in the socket's queue.
TEST_F(MidiDriverTest, ARemotesControlChangesReachTheDriverDestinationByteExact)
{
    const midi::VirtualMidi::Loopback loop = backend.addLoopback();
    POSXMidi* driver = connectDriver();
    auto* out = static_cast<POSXMidiOutSocket*>(driver->findInput("Loop 1"));
    ASSERT_NE(out, nullptr);
    auto* remote = new LoopRemote;
    ASSERT_TRUE(remote->getOutputPort()->connect(out));
    // Channel 3 goes into the low half of the status, B0 + 3 = B3, followed by controller 07 and
    // value 99 = 63 in hex.
    remote->sendControlChange(3, 7, 99);
    remote->sendShortMessage(0x90, 60, 1);
    // The byte after F7 lies inside the length passed but outside the message; the send stops at
    // F7, so 42 must not arrive.
    const uint8_t sysex[] = {0xF0, 0x7D, 0x05, 0xF7, 0x42};
    remote->sendSysex(sysex, int32_t(sizeof sysex));
    backend.pump(100'000'000'000);
    EXPECT_EQ(bytesOf(backend.captured(loop.destination)),
              (std::vector<std::vector<uint8_t>>{{0xB3, 0x07, 0x63}, {0x90, 0x3C, 0x01}, {0xF0, 0x7D, 0x05, 0xF7}}));
    remote->getOutputPort()->disconnectAll();
    remote->release();
}

}} // namespace
} // namespace lumetra::test
