// The backend on the machine's ALSA sequencer. Without one (no /dev/snd/seq, or a
// sequencer that will not open) every test skips; CI need not have one.
#include "platform/midi/AlsaMidi.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

// Upper limit for each wait here: a passing run goes on as soon as its condition holds, and only a
// failing one takes the full ten seconds.
constexpr auto kBound = std::chrono::seconds(10);

// Collects what the read procedure is handed. The backend calls read on its own thread while the
// test waits, so both vectors are touched under the lock. Bytes are run together without packet
// boundaries, so a sysex may arrive cut differently from how it was sent; stamps gets one entry
// per packet.
struct Received {
    static void read(const PacketList& list, void* refCon, void*)
    {
        auto& self = *static_cast<Received*>(refCon);
        std::lock_guard guard(self.lock);
        Packet packet;
        for (bool more = list.first(packet); more; more = list.next(packet)) {
            self.bytes.insert(self.bytes.end(), packet.data, packet.data + packet.length);
            self.stamps.push_back(packet.timeStamp);
        }
        self.arrived.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock guard(lock);
        // The predicate is tested before sleeping, so bytes that arrived before the call count.
        // More than count also passes; surplus bytes are left for the caller's comparison to
        // catch.
        return arrived.wait_for(guard, kBound, [&] { return bytes.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> stamps;
};

// The counter has no lock, so it relies on notify running on the thread that reads it, inside
// deliverNotifications.
struct Notified {
    static void notify(const Notification& notification, void* refCon)
    {
        if (notification.messageID == kNotifySetupChanged)
            ++static_cast<Notified*>(refCon)->setupChanges;
    }
    int setupChanges = 0;
};

class AlsaMidiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AlsaMidi::isAvailable()) {
            GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq): device tests skipped";
        }
        ASSERT_EQ(backend.clientCreate("Lumetra Test", &Notified::notify, &notified, &client), kStatusOk);
        ASSERT_EQ(backend.inputPortCreate(client, "Input", &Received::read, &received, &input), kStatusOk);
        ASSERT_EQ(backend.outputPortCreate(client, "Output", &output), kStatusOk);
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too, and client is then still 0.
        if (client) {
            EXPECT_EQ(backend.clientDispose(client), kStatusOk);
        }
    }
    std::string nameOf(EndpointRef endpoint)
    {
        std::string name;
        backend.getStringProperty(endpoint, Property::name, &name);
        return name;
    }
    EndpointRef findSource(const std::string& prefix)
    {
        // rfind with position 0 matches only at the start of the name, so "Midi Through" also
        // finds "Midi Through Port-0". The first match wins, and 0 means none.
        for (int32_t i = 0, n = backend.getNumberOfSources(); i < n; ++i)
            if (nameOf(backend.getSource(i)).rfind(prefix, 0) == 0)
                return backend.getSource(i);
        return 0;
    }
    EndpointRef findDestination(const std::string& prefix)
    {
        for (int32_t i = 0, n = backend.getNumberOfDestinations(); i < n; ++i)
            if (nameOf(backend.getDestination(i)).rfind(prefix, 0) == 0)
                return backend.getDestination(i);
        return 0;
    }

    // The backend is given raw pointers to notified and received, which are destroyed before it;
    // TearDown disposes of the client while both still exist.
    AlsaMidi backend;
    Notified notified;
    Received received;
    ClientRef client = 0;
    PortRef input = 0;
    PortRef output = 0;
};

TEST_F(AlsaMidiDeviceTest, EnumerationFindsMidiThroughAndNotOurselves)
{
    const EndpointRef source = findSource("Midi Through");
    const EndpointRef destination = findDestination("Midi Through");
    if (!source || !destination) {
        GTEST_SKIP() << "no \"Midi Through\" port (snd-seq-dummy not loaded)";
    }
    int32_t id = 0;
    ASSERT_EQ(backend.getIntegerProperty(source, Property::uniqueID, &id), kStatusOk);
    EXPECT_GT(id, 0);
    int32_t ourClient = -1, ourPort = -1;
    ASSERT_TRUE(backend.addressOf(input, ourClient, ourPort));
    int32_t previous = -1;
    for (int32_t i = 0, n = backend.getNumberOfSources(); i < n; ++i) {
        int32_t c = 0, p = 0;
        ASSERT_TRUE(backend.addressOf(backend.getSource(i), c, p));
        EXPECT_NE(c, ourClient);
        // Client 0 is the sequencer's own System client, with its timer and announce ports.
        EXPECT_NE(c, 0);
        // Client and port fold into one number that sorts by client first: 14:0 gives 3584, 14:1
        // gives 3585 and 20:0 gives 5120.
        EXPECT_LE(previous, c * 256 + p); // client, then port order
        previous = c * 256 + p;
    }
}

TEST_F(AlsaMidiDeviceTest, ARoundTripThroughMidiThroughKeepsEveryByte)
{
    const EndpointRef source = findSource("Midi Through");
    const EndpointRef destination = findDestination("Midi Through");
    if (!source || !destination) {
        GTEST_SKIP() << "no \"Midi Through\" port (snd-seq-dummy not loaded)";
    }
    int token = 0;
    ASSERT_EQ(backend.portConnectSource(input, source, &token), kStatusOk);

    // Seven messages in 18 bytes, each with its own status byte, since the loop below finds
    // lengths from it.
    std::vector<uint8_t> expected = {0x90, 0x3C, 0x64, 0xB3, 0x07, 0x50, 0xC1, 0x05, 0xE0, 0x00, 0x40,
                                     0xF2, 0x10, 0x20, 0xF8, 0x80, 0x3C, 0x00};
    std::vector<uint8_t> dump(1000, 0x2A);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    std::vector<uint8_t> buffer(4096);
    // The later messages share this one stamp, so they must also keep their sending order among
    // themselves.
    const uint64_t soon = currentHostTime() + 20'000'000;
    for (size_t at = 0; at < expected.size();) {
        // Lengths for the kinds in expected: 0xF8 is 1 byte, 0xC1 is 2, and 0x90, 0xB3, 0xE0 and
        // 0xF2 are 3.
        const size_t n = expected[at] >= 0xF8 ? 1 : expected[at] >= 0xC0 && expected[at] < 0xE0 ? 2 : 3;
        PacketListBuilder builder(buffer.data(), buffer.size());
        builder.add(at == 0 ? 0 : soon, expected.data() + at, uint16_t(n)); // direct, then on the queue
        ASSERT_EQ(backend.send(output, destination, builder.list()), kStatusOk);
        at += n;
    }
    // The sysex goes out in five sends, four of 230 bytes and one of 80; those after the first
    // begin with plain data bytes.
    for (size_t at = 0; at < dump.size(); at += 230) {
        PacketListBuilder builder(buffer.data(), buffer.size());
        builder.add(0, dump.data() + at, uint16_t(std::min<size_t>(230, dump.size() - at)));
        ASSERT_EQ(backend.send(output, destination, builder.list()), kStatusOk);
    }
    expected.insert(expected.end(), dump.begin(), dump.end());
    ASSERT_TRUE(received.waitFor(expected.size()));
    // Disconnects before taking the lock: read needs that lock, so a disconnect waiting for a
    // delivery in progress could otherwise deadlock.
    ASSERT_EQ(backend.portDisconnectSource(input, source), kStatusOk);
    std::lock_guard guard(received.lock);
    // The scheduled messages came after the direct sysex, in their own time.
    // Sized once and filled in place: GCC 12 misreads inserts that grow it (-Warray-bounds).
    const std::vector<uint8_t> later(expected.begin() + 3, expected.end() - long(dump.size()));
    std::vector<uint8_t> direct(3 + dump.size() + later.size());
    direct[0] = 0x90, direct[1] = 0x3C, direct[2] = 0x64;
    // The inner copy runs first and returns the position after the dump, index 1003, where the 15
    // later bytes go.
    std::copy(later.begin(), later.end(), std::copy(dump.begin(), dump.end(), direct.begin() + 3));
    EXPECT_EQ(received.bytes, direct);
    for (uint64_t stamp : received.stamps)
        EXPECT_GT(stamp, 0u);
}

TEST_F(AlsaMidiDeviceTest, APortThatAppearsIsOneSetupChange)
{
    const int32_t before = backend.getNumberOfSources();
    snd_seq_t* other = nullptr;
    ASSERT_GE(snd_seq_open(&other, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_set_client_name(other, "Lumetra Test Peer");
    // The read capabilities make the port a source and the write ones a destination, so it adds
    // just one to the source count.
    const int port = snd_seq_create_simple_port(other, "Peer Port",
                                                SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                                    SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    // The announcement comes on the receive thread; the idle pass hands it on.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (notified.setupChanges == 0 && std::chrono::steady_clock::now() < deadline) {
        backend.deliverNotifications();
        std::this_thread::yield();
    }
    // The loop ends after the first pass that reports anything, so 1 means that pass made a single
    // call.
    EXPECT_EQ(notified.setupChanges, 1);
    EXPECT_EQ(backend.getNumberOfSources(), before + 1);
    EXPECT_NE(findSource("Peer Port"), 0u);
    // Closing takes the port away, so it follows the checks that look for it.
    snd_seq_close(other);
}

}} // namespace
} // namespace lumetra::midi
