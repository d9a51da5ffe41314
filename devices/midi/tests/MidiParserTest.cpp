/*
 * Feeds raw packet lists to a MIDI input socket and compares the events that reach a connected
 * track, as text, with the expected lines. No backend thread is started: feed calls receivePackets
 * directly, and the log is read right after it. The socket keeps parse state between calls, which
 * is what lets a system-exclusive message span lists, so the table test builds a new socket for
 * each case. The size tests build messages around the cap and check that the parser recovers after
 * a drop.
 */
#include "devices/midi/tests/MidiDriverTestSupport.h"

#include <cstring>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Packets = std::vector<std::pair<uint64_t, std::vector<uint8_t>>>;

class MidiParserTest : public MidiDriverTest {
protected:
    void SetUp() override
    {
        MidiDriverTest::SetUp();
        driver = new POSXMidi();
        socket = new POSXMidiInSocket(driver, "1", 0, "Keys");
        track = new PMidiInput(nullptr, "Track", &log, 0);
        // The track hands its events to the log, so lines stays empty unless this connection
        // holds.
        ASSERT_TRUE(socket->connect(track));
    }
    void TearDown() override
    {
        // The connection is undone before either end is released, and the driver goes after its
        // socket.
        socket->disconnectAll();
        socket->release();
        track->release();
        driver->release();
        MidiDriverTest::TearDown();
    }
    // The temporary ListBytes lives until the end of the full expression, so the bytes that list()
    // points to stay valid throughout receivePackets.
    void feed(const Packets& packets) { socket->receivePackets(makeList(packets).list()); }

    POSXMidi* driver = nullptr;
    POSXMidiInSocket* socket = nullptr;
    PMidiInput* track = nullptr;
    EventLog log;
};

// Stamps count nanoseconds while events carry seconds, hence "@1.5" in the expected text.
constexpr uint64_t kT1 = 1'500'000'000; // 1.5 s
constexpr uint64_t kT2 = 2'000'000'000;

TEST_F(MidiParserTest, PacketsBecomeEvents)
{
    struct Case {
        const char* what;
        // Each entry is one receivePackets call. A short message cut off by the end of its list is
        // completed with zeros, whereas a pending sysex continues in the next list.
        std::vector<Packets> lists;
        std::vector<std::string> events;
    };
    // Example: in B0 F8 07 64 the F8 stands where the first data byte belongs, so B0 goes out with
    // two zeros, F8 becomes its own event, and 07 64 are skipped because no status precedes them.
    const std::vector<Case> cases = {
        {"two messages in one packet", {{{kT1, {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}}}}, {"90 3C 64 @1.5", "80 3C 00 @1.5"}},
        {"running status is not supported", {{{kT1, {0x3C, 0x64}}}}, {}},
        {"stamp 0 is time 0", {{{0, {0xC2, 0x05}}}}, {"C2 05 00 @0"}},
        {"one data byte", {{{kT1, {0xD3, 0x40, 0xF1, 0x12, 0xF3, 0x02, 0xF5, 0x07}}}},
         {"D3 40 00 @1.5", "F1 12 00 @1.5", "F3 02 00 @1.5", "F5 07 00 @1.5"}},
        {"two data bytes", {{{kT1, {0xA0, 1, 2, 0xB1, 7, 100, 0xE2, 0, 64, 0xF2, 5, 6}}}},
         {"A0 01 02 @1.5", "B1 07 64 @1.5", "E2 00 40 @1.5", "F2 05 06 @1.5"}},
        {"no data byte", {{{kT1, {0xF8, 0xFA, 0xFB, 0xFC, 0xFE}}}},
         {"F8 00 00 @1.5", "FA 00 00 @1.5", "FB 00 00 @1.5", "FC 00 00 @1.5", "FE 00 00 @1.5"}},
        {"statuses that make nothing", {{{kT1, {0xF4, 0xF6, 0xF7, 0xF9, 0xFD, 0xFF}}}}, {}},
        {"missing data bytes are 0", {{{kT1, {0x90, 0x3C}}}, {{kT2, {0x64}}}}, {"90 3C 00 @1.5"}},
        {"a status is never taken as data", {{{kT1, {0x90, 0x3C, 0x80, 0x3C, 0x00}}}}, {"90 3C 00 @1.5", "80 3C 00 @1.5"}},
        {"a status in place of the first data byte", {{{kT1, {0xB0, 0xF8, 0x07, 0x64}}}}, {"B0 00 00 @1.5", "F8 00 00 @1.5"}},
        {"sysex across packets keeps the first time",
         {{{kT1, {0xF0, 0x43, 0x10}}, {kT2, {0x4C, 0x00, 0xF7}}}},
         {"SX F0 43 10 4C 00 F7 @1.5"}},
        {"sysex across lists", {{{kT1, {0xF0, 0x43}}}, {{kT2, {0x10}}}, {{kT2, {0xF7, 0xF8}}}},
         {"SX F0 43 10 F7 @1.5", "F8 00 00 @2"}},
        {"a clock inside a sysex goes out on its own", {{{kT1, {0xF0, 0x43, 0xF8, 0x10, 0xF7}}}},
         {"F8 00 00 @1.5", "SX F0 43 10 F7 @1.5"}},
        {"real-time bytes that make nothing leave the sysex alone", {{{kT1, {0xF0, 0x43, 0xF9, 0xFD, 0xFF, 0x10, 0xF7}}}},
         {"SX F0 43 10 F7 @1.5"}},
        {"another status closes the sysex, then starts its own message", {{{kT1, {0xF0, 0x41, 0x90, 0x3C, 0x64}}}},
         {"SX F0 41 F7 @1.5", "90 3C 64 @1.5"}},
        {"a new F0 drops the pending sysex", {{{kT1, {0xF0, 0x41, 0x01}}, {kT2, {0xF0, 0x42, 0xF7}}}}, {"SX F0 42 F7 @2"}},
        {"an empty sysex", {{{kT1, {0xF0, 0xF7}}}}, {"SX F0 F7 @1.5"}},
        {"a lone F7", {{{kT1, {0xF7, 0x10}}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh socket: a fresh parse state.
        auto* fresh = new POSXMidiInSocket(driver, "1", 0, "Keys");
        socket->disconnectAll();
        socket->release();
        socket = fresh;
        ASSERT_TRUE(socket->connect(track));
        log.lines.clear();
        for (const Packets& list : c.lists)
            feed(list);
        EXPECT_EQ(log.lines, c.events);
        // The counter is not cleared between cases, so one event without the live-input flag also
        // fails the cases after it.
        EXPECT_EQ(log.notLive, 0);
    }
}

TEST_F(MidiParserTest, ActivityComesFromChannelMessagesOnly)
{
    feed({{kT1, {0x90, 0x3C, 0x64, 0xF8, 0xF2, 0x7F, 0x7F, 0xF0, 0x01, 0xF7, 0xB0, 0x40, 0x01}}});
    // The level is both data bytes ORed: 3C with 64 gives 7C (124), and 40 with 01 gives 41 (65).
    // The clock, the song position and the sysex in the same packet add no entry.
    EXPECT_EQ(activity.in, (std::vector<int32_t>{(0x3C | 0x64) & 0x7F, (0x40 | 0x01) & 0x7F}));
}

TEST_F(MidiParserTest, SysexIsCappedAtOneMebibyte)
{
    const int32_t cap = POSXMidiInSocket::kMaximumSysexLength;
    // The total includes the F0 and the F7, so the cap is tested against the whole message and not
    // just its payload.
    auto message = [](int32_t total) {
        std::vector<uint8_t> bytes(size_t(total), 0x11);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return bytes;
    };
    // In packets of at most 65535 bytes, as a backend hands them over.
    auto feedInPackets = [&](const std::vector<uint8_t>& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 60000) {
            const size_t n = std::min<size_t>(60000, bytes.size() - at);
            feed({{kT1, std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n))}});
        }
    };
    // Both the length just below the cap and the cap itself must arrive whole, which makes the
    // limit inclusive.
    for (int32_t total : {cap - 1, cap}) {
        log.lines.clear();
        feedInPackets(message(total));
        ASSERT_EQ(log.lines.size(), 1u) << total;
        EXPECT_EQ(log.lines[0].size(), size_t(total) * 3 + 2 + 5) << total; // "SX" + " XX" each + " @1.5"
    }
    log.lines.clear();
    std::vector<uint8_t> over = message(cap + 1);
    // Bytes after the drop are ignored up to the next status byte, which parses again.
    over.insert(over.end() - 1, {0x20, 0x30});
    // The F7 of the dropped message and the stray 21 produce nothing; 90 is the first status that
    // starts a message again.
    over.insert(over.end(), {0x21, 0x90, 0x3C, 0x64});
    feedInPackets(over);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"90 3C 64 @1.5"}));
    // A drop that another status ends.
    log.lines.clear();
    std::vector<uint8_t> cut = message(cap + 2);
    // Overwrites the closing F7, so the oversized message is still open when C1 arrives. C1 must
    // not flush a shortened sysex, yet must itself be parsed.
    cut.back() = 0x10;
    cut.push_back(0xC1);
    cut.push_back(0x05);
    feedInPackets(cut);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"C1 05 00 @1.5"}));
}

TEST_F(MidiParserTest, ListsThatClaimMoreThanTheyHoldEndCleanly)
{
    ListBytes bytes = makeList({{kT1, {0x90, 0x3C, 0x64}}});
    const uint32_t many = 1000;
    // Overwrites the packet count at the start of the list. The eleven bytes added below cannot
    // hold 999 further packets, so parsing has to stop at the end of the buffer and not at the
    // count.
    std::memcpy(bytes.bytes.data(), &many, 4);
    bytes.bytes.insert(bytes.bytes.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x80});
    socket->receivePackets(bytes.list());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"90 3C 64 @1.5"}));
    // A null list of length zero must add nothing, so the log still holds the one note from
    // before.
    socket->receivePackets(midi::PacketList(nullptr, 0));
    EXPECT_EQ(log.lines.size(), 1u);
}

}} // namespace
} // namespace lumetra::test
