/*
 * Drives the MIDI client functions against the VirtualMidi backend, under a manual clock set to 10
 * s. The fixture installs both, and openClient makes a client with an input and an output port
 * whose callbacks write into a Recorder. Packets that are sent or injected wait until pump is
 * called, and notices of changes wait until deliverNotifications, so a test decides when each step
 * happens. The last test does without the fixture and checks how an environment variable chooses
 * the backend.
 */
#include "platform/midi/VirtualMidi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/TMonotonicClock.h"

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

struct Received {
    uint64_t stamp;
    std::vector<uint8_t> bytes;
    void* connection;
};

struct Recorder {
    std::vector<Received> packets;
    // The size in bytes of each list received, readable or not.
    std::vector<size_t> listSizes;
    int32_t notifications = 0;
    int32_t latencyNotifications = 0;
};

void recordRead(const PacketList& list, void* refCon, void* connection)
{
    auto* r = static_cast<Recorder*>(refCon);
    // Noted before the packets are read, so a list without one readable packet still leaves its
    // size.
    r->listSizes.push_back(list.size());
    Packet p;
    for (bool more = list.first(p); more; more = list.next(p))
        r->packets.push_back(Received{p.timeStamp, std::vector<uint8_t>(p.data, p.data + p.length), connection});
}

void recordNotify(const Notification& n, void* refCon)
{
    // Setup and latency changes are counted apart, so one cannot pass for the other.
    if (n.messageID == kNotifySetupChanged)
        ++static_cast<Recorder*>(refCon)->notifications;
    if (n.messageID == kNotifyLatencyChanged)
        ++static_cast<Recorder*>(refCon)->latencyNotifications;
}

class VirtualMidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        clock.setSeconds(10.0);
        midi.reset();
        installBackend(&midi);
    }
    void TearDown() override
    {
        // The backend and the clock are installed as pointers to members of this fixture; both
        // must be taken out before the fixture is destroyed.
        midi.reset();
        installBackend(nullptr);
        TMonotonicClock::install(nullptr);
    }
    // A failed ASSERT ends only this helper, not the test that called it; the test would go on
    // with refs still 0.
    void openClient()
    {
        ASSERT_EQ(clientCreate("Test", &recordNotify, &recorder, &client), kStatusOk);
        ASSERT_EQ(inputPortCreate(client, "Input", &recordRead, &recorder, &in), kStatusOk);
        ASSERT_EQ(outputPortCreate(client, "Output", &out), kStatusOk);
    }
    // The list lives in this function's buffer, while pump runs after it has returned, so send has
    // to copy the packets it keeps. The buffer is small: it suits the short messages used here.
    Status sendOne(EndpointRef destination, uint64_t stamp, std::vector<uint8_t> bytes)
    {
        uint8_t buffer[272];
        PacketListBuilder builder(buffer, sizeof buffer);
        builder.add(stamp, bytes.data(), uint16_t(bytes.size()));
        return send(out, destination, builder.list());
    }

    TManualClock clock;
    VirtualMidi midi;
    Recorder recorder;
    // 0 stands for no object, as getSource also answers for an index out of range.
    ClientRef client = 0;
    PortRef in = 0;
    PortRef out = 0;
};

TEST_F(VirtualMidiTest, EndpointsKeepTheirOrderAndProperties)
{
    // The braces give a name, whether it is reported, a unique ID and whether that is reported. So
    // c has an ID but no name property, and b has a name but no ID.
    const EndpointRef a = midi.addSource({"A", true, 12345, true});
    const EndpointRef c = midi.addSource({"", false, -7, true});
    // Inserted at index 1, so b stands between a and c although it was added last.
    const EndpointRef b = midi.addSource({"B", true, 0, false}, 1);
    const EndpointRef d = midi.addDestination({"D", true, 1, true});
    ASSERT_EQ(getNumberOfSources(), 3);
    EXPECT_EQ(getSource(0), a);
    EXPECT_EQ(getSource(1), b);
    EXPECT_EQ(getSource(2), c);
    EXPECT_EQ(getSource(3), 0u);
    EXPECT_EQ(getSource(-1), 0u);
    EXPECT_EQ(getNumberOfDestinations(), 1);
    EXPECT_EQ(getDestination(0), d);

    std::string name;
    int32_t id = 0;
    EXPECT_EQ(getStringProperty(a, Property::name, &name), kStatusOk);
    EXPECT_EQ(name, "A");
    EXPECT_EQ(getIntegerProperty(a, Property::uniqueID, &id), kStatusOk);
    EXPECT_EQ(id, 12345);
    EXPECT_EQ(getStringProperty(c, Property::name, &name), kStatusNoProperty);
    EXPECT_EQ(getIntegerProperty(c, Property::uniqueID, &id), kStatusOk);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(getIntegerProperty(b, Property::uniqueID, &id), kStatusNoProperty);
    // The name exists, but as a string; asking for it as an integer finds no property.
    EXPECT_EQ(getIntegerProperty(a, Property::name, &id), kStatusNoProperty);
    EXPECT_EQ(getStringProperty(999999, Property::name, &name), kStatusInvalidObject);

    EXPECT_TRUE(midi.removeEndpoint(b));
    EXPECT_FALSE(midi.removeEndpoint(b));
    // With b gone, c moves down from index 2 to 1.
    EXPECT_EQ(getSource(1), c);
}

TEST_F(VirtualMidiTest, SetupChangesReachEachClientOncePerPass)
{
    openClient();
    Recorder other;
    ClientRef second = 0;
    ASSERT_EQ(clientCreate("Other", &recordNotify, &other, &second), kStatusOk);
    deliverNotifications();
    // Creating clients is no setup change.
    EXPECT_EQ(recorder.notifications, 0);
    const EndpointRef a = midi.addSource({"A"});
    midi.addDestination({"B"});
    midi.removeEndpoint(a);
    // Three changes wait here. The first pass tells each client once, and the second pass has
    // nothing left to tell.
    deliverNotifications();
    deliverNotifications();
    EXPECT_EQ(recorder.notifications, 1);
    EXPECT_EQ(other.notifications, 1);
    midi.addLoopback();
    // Disposed after the change but before the pass: the second client must not hear of it, so its
    // count stays at 1.
    EXPECT_EQ(clientDispose(second), kStatusOk);
    deliverNotifications();
    EXPECT_EQ(recorder.notifications, 2);
    EXPECT_EQ(other.notifications, 1);
}

TEST_F(VirtualMidiTest, InjectedPacketsArriveAtTheirTimeOnlyWhileConnected)
{
    openClient();
    const EndpointRef source = midi.addSource({"Keys"});
    int connection = 0;
    const uint8_t note[] = {0x90, 0x3C, 0x64};
    midi.inject(source, 0, note, 3);
    midi.pump();
    EXPECT_TRUE(recorder.packets.empty()); // not connected: dropped
    ASSERT_EQ(portConnectSource(in, source, &connection), kStatusOk);
    // Injected first but due later. The next packet has only two bytes, so its length shows which
    // of them arrived first.
    midi.inject(source, 10'500'000'000, note, 3); // 10.5 s
    midi.inject(source, 0, note, 2);               // now, 10 s
    // 10.4 s lies between the two due times, so only the packet for now comes out.
    midi.pump(10'400'000'000);
    ASSERT_EQ(recorder.packets.size(), 1u);
    // A stamp of 0 means now, and the reader gets the clock's 10 s in its place.
    EXPECT_EQ(recorder.packets[0].stamp, 10'000'000'000u);
    EXPECT_EQ(recorder.packets[0].bytes.size(), 2u);
    EXPECT_EQ(recorder.packets[0].connection, &connection);
    midi.pump(10'500'000'000);
    ASSERT_EQ(recorder.packets.size(), 2u);
    EXPECT_EQ(recorder.packets[1].stamp, 10'500'000'000u);
    EXPECT_EQ(portDisconnectSource(in, source), kStatusOk);
    EXPECT_EQ(portDisconnectSource(in, source), kStatusNoConnection);
    midi.inject(source, 0, note, 3);
    midi.pump(11'000'000'000);
    EXPECT_EQ(recorder.packets.size(), 2u);
}

TEST_F(VirtualMidiTest, DestinationsCaptureAndLoopbacksFeedTheirSource)
{
    openClient();
    const VirtualMidi::Loopback loop = midi.addLoopback();
    const VirtualMidi::Loopback loop2 = midi.addLoopback();
    std::string name;
    // One end of each pair is asked for its name: loopbacks are numbered from 1 in the order they
    // were added.
    getStringProperty(loop2.source, Property::name, &name);
    EXPECT_EQ(name, "Loop 2");
    getStringProperty(loop.destination, Property::name, &name);
    EXPECT_EQ(name, "Loop 1");
    int32_t id = 0;
    EXPECT_EQ(getIntegerProperty(loop.source, Property::uniqueID, &id), kStatusNoProperty);
    ASSERT_EQ(portConnectSource(in, loop.source, nullptr), kStatusOk);

    // The later packet is sent first, so the captures below also show that delivery goes by time
    // and not by order of sending.
    EXPECT_EQ(sendOne(loop.destination, 12'000'000'000, {0xB0, 7, 100}), kStatusOk);
    EXPECT_EQ(sendOne(loop.destination, 0, {0xF8}), kStatusOk);
    EXPECT_EQ(midi.pendingCount(), 2u);
    midi.pump(11'000'000'000);
    auto captures = midi.captured(loop.destination);
    ASSERT_EQ(captures.size(), 1u);
    // A capture keeps the stamp as it was sent, here 0, and holds the time of delivery beside it.
    // That time is 10 s, when the packet was due, not the 11 s given to pump.
    EXPECT_EQ(captures[0].timeStamp, 0u);
    EXPECT_EQ(captures[0].deliveryTime, 10'000'000'000u);
    midi.pump(12'000'000'000);
    // captures is a copy and has to be fetched again after each pump.
    captures = midi.captured(loop.destination);
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[1].timeStamp, 12'000'000'000u);
    EXPECT_EQ(captures[1].deliveryTime, 12'000'000'000u);
    EXPECT_EQ(captures[1].bytes, (std::vector<uint8_t>{0xB0, 7, 100}));
    ASSERT_EQ(recorder.packets.size(), 2u);
    EXPECT_EQ(recorder.packets[0].stamp, 10'000'000'000u);
    EXPECT_EQ(recorder.packets[1].stamp, 12'000'000'000u);
    EXPECT_TRUE(midi.captured(loop2.destination).empty());
}

// With an output latency a packet is heard at its stamp when it went at least that long
// before it, else that long after it went; the ports report it and a change is told once a
// pass, apart from setup changes.
TEST_F(VirtualMidiTest, AnOutputLatencyDelaysWhatGoesTooLateForItsStamp)
{
    openClient();
    const VirtualMidi::Loopback loop = midi.addLoopback();
    // Delivers the loopback's setup change now, so the notices counted below are one of each kind.
    deliverNotifications();
    // Not 0, so the check below proves that the call wrote its answer.
    uint64_t nanos = 1;
    EXPECT_EQ(getOutputLatency(out, &nanos), kStatusOk);
    EXPECT_EQ(nanos, 0u);
    // Latency belongs to output ports; an input port is refused.
    EXPECT_EQ(getOutputLatency(in, &nanos), kStatusInvalidObject);
    EXPECT_EQ(getOutputLatency(out, nullptr), kStatusInvalidObject);
    midi.setOutputLatency(5'000'000);
    // Set twice to the same value before a pass: the client still hears of it once.
    midi.setOutputLatency(5'000'000);
    deliverNotifications();
    deliverNotifications();
    EXPECT_EQ(recorder.latencyNotifications, 1);
    EXPECT_EQ(recorder.notifications, 1) << "the loopback only";
    EXPECT_EQ(getOutputLatency(out, &nanos), kStatusOk);
    EXPECT_EQ(nanos, 5'000'000u);

    // Sent at 10 s with 5 ms of latency: "now", a stamp one nanosecond short of the latency,
    // at it and one past it.
    const uint64_t heardAt[][2] = {{0, 10'005'000'000},
                                   {10'004'999'999, 10'005'000'000},
                                   {10'005'000'000, 10'005'000'000},
                                   {10'005'000'001, 10'005'000'001}};
    // The time heard is the later of the stamp and 10.005 s, the time of sending plus the latency.
    // Only the last stamp lies beyond that and is kept as it is.
    for (const auto& [stamp, heard] : heardAt)
        EXPECT_EQ(sendOne(loop.destination, stamp, {0xF8}), kStatusOk);
    midi.pump(10'004'999'999);
    EXPECT_TRUE(midi.captured(loop.destination).empty()) << "nothing heard before the latency";
    midi.pump(10'006'000'000);
    const auto captures = midi.captured(loop.destination);
    ASSERT_EQ(captures.size(), std::size(heardAt));
    for (size_t i = 0; i < captures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(captures[i].timeStamp, heardAt[i][0]);
        EXPECT_EQ(captures[i].dueTime, heardAt[i][1]);
    }
    midi.reset();
    // Asked of the backend itself: reset has dropped the client's ports, so the old ref names
    // nothing.
    EXPECT_EQ(midi.getOutputLatency(out, &nanos), kStatusInvalidObject);
}

TEST_F(VirtualMidiTest, SendsAreCheckedBeforeAnyPacketGoes)
{
    openClient();
    const EndpointRef dest = midi.addDestination({"Synth"});
    const EndpointRef source = midi.addSource({"Keys"});
    EXPECT_EQ(sendOne(source, 0, {0xF8}), kStatusInvalidObject);
    // An input port cannot send, even to a valid destination.
    EXPECT_EQ(send(in, dest, PacketList(nullptr, 0)), kStatusInvalidObject);
    // A list that claims two packets and holds one.
    uint8_t buffer[64];
    PacketListBuilder builder(buffer, sizeof buffer);
    const uint8_t clock[] = {0xF8};
    builder.add(0, clock, 1);
    const uint32_t two = 2;
    // The list begins with its packet count in four bytes. Only the count is changed; used() still
    // covers the single packet.
    std::memcpy(buffer, &two, 4);
    EXPECT_EQ(send(out, dest, PacketList(buffer, builder.used())), kStatusBadList);
    std::vector<uint8_t> huge(VirtualMidi::kMaximumListSize + 1, 0);
    EXPECT_EQ(send(out, dest, PacketList(huge.data(), huge.size())), kStatusBadList);
    midi.pump();
    // The list with the false count held one good packet, and even that one must not have gone
    // out.
    EXPECT_TRUE(midi.captured(dest).empty());
}

TEST_F(VirtualMidiTest, FaultsFailCreationConnectionsAndSends)
{
    Faults faults;
    faults.failClientCreate = true;
    midi.setFaults(faults);
    // Some value other than 0, to show that a failed creation clears the ref.
    ClientRef failed = 77;
    EXPECT_EQ(clientCreate("Test", &recordNotify, &recorder, &failed), kStatusServerFailed);
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(inputPortCreate(failed, "Input", &recordRead, &recorder, &in), kStatusInvalidObject);

    // Starts from no faults again; with failClientCreate still set, openClient would fail.
    faults = Faults{};
    faults.failConnect = true;
    faults.dropSends = 2;
    midi.setFaults(faults);
    openClient();
    const EndpointRef source = midi.addSource({"Keys"});
    const EndpointRef dest = midi.addDestination({"Synth"});
    EXPECT_EQ(portConnectSource(in, source, nullptr), kStatusServerFailed);
    // The first two sends are dropped but still answer kStatusOk, so a sender cannot tell. Only
    // the third, 0xFC, is captured.
    EXPECT_EQ(sendOne(dest, 0, {0xF8}), kStatusOk);
    EXPECT_EQ(sendOne(dest, 0, {0xFA}), kStatusOk);
    EXPECT_EQ(sendOne(dest, 0, {0xFC}), kStatusOk);
    midi.pump();
    ASSERT_EQ(midi.captured(dest).size(), 1u);
    EXPECT_EQ(midi.captured(dest)[0].bytes[0], 0xFC);
    EXPECT_EQ(midi.droppedSends(), 2);
}

TEST_F(VirtualMidiTest, OversizedListsClaimMoreThanTheyHold)
{
    openClient();
    const EndpointRef source = midi.addSource({"Keys"});
    portConnectSource(in, source, nullptr);
    Faults faults;
    faults.oversizedLists = true;
    midi.setFaults(faults);
    const uint8_t note[] = {0x90, 0x3C, 0x64};
    midi.inject(source, 0, note, 3);
    midi.pump();
    // The bounded reader finds the one real packet and stops at the false one.
    ASSERT_EQ(recorder.packets.size(), 1u);
    // 27 bytes were handed over, though only one packet can be read from them.
    EXPECT_EQ(recorder.listSizes[0], 4u + 13u + 10u);
    // The count claims over four thousand million packets, and two bytes follow. The list is still
    // delivered, as its size shows, but no packet is read from it.
    const uint8_t raw[] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
    midi.injectList(source, raw, sizeof raw);
    midi.pump();
    EXPECT_EQ(recorder.packets.size(), 1u);
    EXPECT_EQ(recorder.listSizes.back(), sizeof raw);
}

TEST_F(VirtualMidiTest, ThreadsNeedTheSystemClock)
{
    // The fixture has installed a manual clock, so the threads refuse to start.
    EXPECT_FALSE(midi.startThreads());
    EXPECT_FALSE(midi.isThreaded());
}

TEST(MidiBackendChoiceTest, TheVariableNamesTheBackend)
{
    // An installed backend would stand in the way of the choice, so it is taken out first.
    // resetBackendChoice then follows each change of the variable, so that the next call chooses
    // anew.
    installBackend(nullptr);
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    resetBackendChoice();
    EXPECT_EQ(chosenBackendName(), "virtual");
    ASSERT_NE(currentBackend(), nullptr);
    EXPECT_STREQ(currentBackend()->backendName(), "virtual");
    ::setenv("LUMETRA_MIDI_BACKEND", "alsa", 1);
    resetBackendChoice();
    ASSERT_NE(currentBackend(), nullptr);
    EXPECT_STREQ(currentBackend()->backendName(), "alsa");
    ::setenv("LUMETRA_MIDI_BACKEND", "jack", 1);
    resetBackendChoice();
    ASSERT_NE(currentBackend(), nullptr);
    EXPECT_STREQ(currentBackend()->backendName(), "jack");
    // A name no backend answers makes every call fail.
    ::setenv("LUMETRA_MIDI_BACKEND", "nonesuch", 1);
    resetBackendChoice();
    EXPECT_EQ(currentBackend(), nullptr);
    // Not 0, to show that the ref is cleared even when there is no backend.
    ClientRef client = 5;
    EXPECT_EQ(clientCreate("Test", nullptr, nullptr, &client), kStatusNoBackend);
    EXPECT_EQ(client, 0u);
    EXPECT_EQ(getNumberOfSources(), 0);
    // Nothing to check afterwards: it only has to return without a backend.
    deliverNotifications();
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    // Later tests in the same process must not inherit the choice of a missing backend.
    resetBackendChoice();
}

}} // namespace
} // namespace lumetra::midi
