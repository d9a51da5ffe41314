/*
 * Hands hand-built ALSA events to a SequencerReceiver and checks which connection, time stamp and
 * bytes reach the read procedure. The fixture sets up one client, queue and input port, and
 * measures the time map so that host time is queue time plus 4 s. The second argument of handle is
 * the arrival time, which stands in when an event has no usable stamp. Announcements take another
 * path: they raise a flag that takeSetupChanged reads and clears.
 */
#include "platform/midi/SequencerReceiver.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

// Client, port and queue numbers must fit in the 8-bit fields of an ALSA event, to which the
// helpers below cast them.
constexpr int32_t kOurClient = 130;
constexpr int32_t kQueue = 3;
constexpr int32_t kInputPort = 0;

// What read procedures were handed.
struct Reads {
    struct Read {
        void* connection;
        uint64_t stamp;
        std::vector<uint8_t> bytes;
    };
    std::vector<Read> reads;
    // readRefCon is the pointer given to addInputPort, here the Reads itself; connectionRefCon is
    // the one given to connect. The bytes are copied, so a test can compare them after handle has
    // returned.
    static void read(const PacketList& list, void* readRefCon, void* connectionRefCon)
    {
        auto& self = *static_cast<Reads*>(readRefCon);
        Packet packet;
        for (bool more = list.first(packet); more; more = list.next(packet))
            self.reads.push_back(Read{connectionRefCon, packet.timeStamp,
                                      std::vector<uint8_t>(packet.data, packet.data + packet.length)});
    }
};

// The fake event source: events as the sequencer would hand them to the receive thread.
snd_seq_event_t announcement(snd_seq_event_type_t type, int32_t client, int32_t port = 0)
{
    snd_seq_event_t event;
    // The local event starts with indeterminate fields. Clearing must come first, as it would wipe
    // anything set before it.
    snd_seq_ev_clear(&event);
    event.type = type;
    // An announcement comes from the system's announce port; the client and port it is about are
    // in data.addr, not in source.
    event.source = {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
    event.dest = {uint8_t(kOurClient), uint8_t(kInputPort)};
    event.data.addr = {uint8_t(client), uint8_t(port)};
    return event;
}

snd_seq_event_t noteFrom(int32_t client, int32_t port, uint8_t note)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // The velocity is 100 because a note on with velocity 0 would mean a note off.
    snd_seq_ev_set_noteon(&event, 0, note, 100);
    event.source = {uint8_t(client), uint8_t(port)};
    event.dest = {uint8_t(kOurClient), uint8_t(kInputPort)};
    return event;
}

void stampReal(snd_seq_event_t& event, int32_t queue, uint64_t nanos)
{
    // Only the bit for the kind of stamp is replaced; flags set earlier, such as the one for the
    // data length, stay.
    event.flags = (event.flags & ~SND_SEQ_TIME_STAMP_MASK) | SND_SEQ_TIME_STAMP_REAL;
    event.queue = uint8_t(queue);
    // 1'500'000'000 becomes 1 s and 500'000'000 ns.
    event.time.time.tv_sec = unsigned(nanos / 1000000000u);
    event.time.time.tv_nsec = unsigned(nanos % 1000000000u);
}

class SequencerReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        own.add(kOurClient);
        receiver.setClient(kOurClient, kQueue);
        receiver.addInputPort(kInputPort, &Reads::read, &reads);
        timeMap.measure(5'000'000'000, 1'000'000'000); // host = queue + 4 s
    }
    // own and timeMap come before receiver because members are built in this order and the
    // receiver is given both. SetUp fills them afterwards, and the receiver must see those later
    // changes.
    OwnClients own;
    SequencerTimeMap timeMap;
    SequencerReceiver receiver{timeMap, own};
    Reads reads;
};

TEST_F(SequencerReceiverTest, AStormOfAnnouncementsIsOneSetupChange)
{
    const snd_seq_event_type_t kinds[] = {SND_SEQ_EVENT_CLIENT_START, SND_SEQ_EVENT_CLIENT_EXIT,
                                          SND_SEQ_EVENT_CLIENT_CHANGE, SND_SEQ_EVENT_PORT_START,
                                          SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_EVENT_PORT_CHANGE};
    // Goes through the six kinds over clients 20 to 22 and ports 0 to 3, all foreign to the
    // program.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(receiver.handle(announcement(kinds[i % 6], 20 + i % 3, i % 4), 0),
                  SequencerReceiver::Outcome::setupChanged);
    EXPECT_TRUE(receiver.takeSetupChanged());
    EXPECT_FALSE(receiver.takeSetupChanged()); // one per idle pass, not one per announcement
    EXPECT_TRUE(reads.reads.empty());
}

TEST_F(SequencerReceiverTest, OurOwnClientsAnnouncementsChangeNothing)
{
    // The driver's rebuild makes ports of its own; hearing them would rebuild again.
    own.add(kOurClient + 1); // another client of the program
    for (int i = 0; i < 50; ++i) {
        // The results of handle are not looked at here; the flag checked once below covers all 102
        // events, since it stays up until it is taken.
        receiver.handle(announcement(i % 2 ? SND_SEQ_EVENT_PORT_START : SND_SEQ_EVENT_PORT_EXIT, kOurClient, i % 2), 0);
        receiver.handle(announcement(SND_SEQ_EVENT_CLIENT_CHANGE, kOurClient + 1), 0);
    }
    // Subscriptions announce no endpoint.
    receiver.handle(announcement(SND_SEQ_EVENT_PORT_SUBSCRIBED, 20), 0);
    receiver.handle(announcement(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, 20), 0);
    EXPECT_FALSE(receiver.takeSetupChanged());
    // Once our client has gone, another program may come with its number.
    own.remove(kOurClient + 1);
    receiver.handle(announcement(SND_SEQ_EVENT_CLIENT_START, kOurClient + 1), 0);
    EXPECT_TRUE(receiver.takeSetupChanged());
}

TEST_F(SequencerReceiverTest, EachSourceReachesItsOwnConnectionWithItsStamp)
{
    // Only the addresses of these two matter: they mark which connection a packet came through.
    int keys = 0;
    int drums = 0;
    ASSERT_TRUE(receiver.connect(kInputPort, 20, 0, &keys));
    ASSERT_TRUE(receiver.connect(kInputPort, 24, 1, &drums));
    EXPECT_FALSE(receiver.connect(7, 20, 0, &keys)); // no such input port

    snd_seq_event_t onQueue = noteFrom(20, 0, 60);
    stampReal(onQueue, kQueue, 1'500'000'000);
    // A real-time stamp, but on queue 4, whose time the map does not measure, so it cannot be
    // converted.
    snd_seq_event_t otherQueue = noteFrom(24, 1, 62);
    stampReal(otherQueue, kQueue + 1, 1'500'000'000);
    snd_seq_event_t tickStamp = noteFrom(24, 1, 64); // cleared: tick-stamped on queue 0
    snd_seq_event_t stranger = noteFrom(24, 0, 66);  // a port we never connected
    // The arrivals lie far from the converted 5.5 s, so the recorded stamp tells which of the two
    // times was used.
    EXPECT_EQ(receiver.handle(onQueue, 9'000'000'000), SequencerReceiver::Outcome::delivered);
    EXPECT_EQ(receiver.handle(otherQueue, 9'100'000'000), SequencerReceiver::Outcome::delivered);
    EXPECT_EQ(receiver.handle(tickStamp, 9'200'000'000), SequencerReceiver::Outcome::delivered);
    // Client 24 is connected, but through port 1 only: a connection matches on client and port
    // together.
    EXPECT_EQ(receiver.handle(stranger, 9'300'000'000), SequencerReceiver::Outcome::ignored);

    ASSERT_EQ(reads.reads.size(), 3u);
    EXPECT_EQ(reads.reads[0].connection, &keys);
    EXPECT_EQ(reads.reads[0].stamp, 5'500'000'000u); // queue time + offset
    EXPECT_EQ(reads.reads[0].bytes, (std::vector<uint8_t>{0x90, 60, 100}));
    EXPECT_EQ(reads.reads[1].connection, &drums);
    EXPECT_EQ(reads.reads[1].stamp, 9'100'000'000u); // no usable stamp: the arrival
    EXPECT_EQ(reads.reads[2].stamp, 9'200'000'000u);
    // Each source has its own decoder, so no status is ever left out.
    EXPECT_EQ(reads.reads[2].bytes, (std::vector<uint8_t>{0x90, 64, 100}));

    EXPECT_TRUE(receiver.disconnect(kInputPort, 20, 0));
    EXPECT_FALSE(receiver.disconnect(kInputPort, 20, 0));
    EXPECT_EQ(receiver.handle(onQueue, 0), SequencerReceiver::Outcome::ignored);
    // The connection from 24:1 was not disconnected by itself; it must go with its port.
    receiver.removeInputPort(kInputPort);
    EXPECT_FALSE(receiver.isConnected(kInputPort, 24, 1));
    EXPECT_EQ(receiver.handle(otherQueue, 0), SequencerReceiver::Outcome::ignored);
}

TEST_F(SequencerReceiverTest, AStampBeforeAnyMeasurementTakesTheArrival)
{
    SequencerTimeMap unmeasured;
    SequencerReceiver fresh(unmeasured, own);
    fresh.setClient(kOurClient, kQueue);
    fresh.addInputPort(kInputPort, &Reads::read, &reads);
    int source = 0;
    ASSERT_TRUE(fresh.connect(kInputPort, 20, 0, &source));
    snd_seq_event_t event = noteFrom(20, 0, 60);
    // The queue is the right one and the stamp is real, yet without a measurement there is no
    // offset to add.
    stampReal(event, kQueue, 1'000);
    fresh.handle(event, 777);
    ASSERT_EQ(reads.reads.size(), 1u);
    EXPECT_EQ(reads.reads[0].stamp, 777u);
}

TEST_F(SequencerReceiverTest, ASystemExclusiveEventLongerThanAPacketComesInPieces)
{
    int source = 0;
    ASSERT_TRUE(receiver.connect(kInputPort, 20, 0, &source));
    // Tests both sides of the limit: a dump of exactly kMaximumPacket bytes stays whole, and one
    // byte more makes two reads.
    for (const size_t total : {SequencerReceiver::kMaximumPacket, SequencerReceiver::kMaximumPacket + 1}) {
        reads.reads.clear();
        std::vector<uint8_t> dump(total, 0x33);
        dump.front() = 0xF0;
        dump.back() = 0xF7;
        snd_seq_event_t event = noteFrom(20, 0, 0);
        // Replaces the note's type and data but keeps its addresses. The event only points to
        // dump, which must outlive the call to handle.
        snd_seq_ev_set_sysex(&event, unsigned(dump.size()), dump.data());
        receiver.handle(event, 42);
        std::vector<uint8_t> joined;
        for (const auto& read : reads.reads) {
            EXPECT_LE(read.bytes.size(), SequencerReceiver::kMaximumPacket);
            joined.insert(joined.end(), read.bytes.begin(), read.bytes.end());
        }
        EXPECT_EQ(reads.reads.size(), total > SequencerReceiver::kMaximumPacket ? 2u : 1u);
        EXPECT_EQ(joined, dump);
    }
}

}} // namespace
} // namespace lumetra::midi
