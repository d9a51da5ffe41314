#include "engine/bsio/SkarnChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Keeps copies of what the channel delivers.
struct Collector final : SkarnReceiver {
    struct Packet {
        std::vector<uint8_t> bytes;
        double start;
    };
    void receivePacket(const uint8_t* packet, double start) override
    {
        const int type = packet[kSkarnTypeOffset] & 7;
        uint32_t length = 0;
        std::memcpy(&length, packet + kSkarnLengthOffset, 4);
        const size_t n = type == kSkarnMidiPacket ? 12 : type == kSkarnDataPacket ? 32 + length : 8;
        packets.push_back({std::vector<uint8_t>(packet, packet + n), start});
    }
    std::vector<Packet> packets;
};

// The bits of a wire image as they go out: byte after byte, least significant bit first.
std::vector<int> bitsOf(const std::vector<uint8_t>& wire)
{
    std::vector<int> bits;
    for (uint8_t byte : wire)
        for (int b = 0; b < 8; ++b)
            bits.push_back((byte >> b) & 1);
    return bits;
}

// Sample words holding the given link bits, 24-bit little-endian words.
std::vector<uint8_t> wordsFromBits(const std::vector<int>& bits)
{
    std::vector<uint8_t> words(bits.size() * 3, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        words[3 * i] = uint8_t(bits[i]);
    return words;
}

uint32_t hostWord(const std::vector<uint8_t>& packet, int32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, packet.data() + offset, 4);
    return value;
}

const std::vector<uint8_t> kSyncWire = {0xB8, 0x3E, 0x09, 0x21, 0xE8, 0x03, 0x00, 0x00};
const std::vector<uint8_t> kMidiWire = {0xB8, 0x3E, 0x0E, 0x21, 0x10, 0x27, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x02};
const std::vector<uint8_t> kDataWire = {0xB8, 0x3E, 0x07, 0x21, 0, 0, 0, 0, 3,    0,    0,    0,    0x01, 0x3D,
                                        0x4E, 0x55, 0,    0,    0, 0, 0x78, 0x56, 0x34, 0x12, 0x02, 0x01, 0,    0,
                                        8,    0,    0,    0,    0xAA, 0xBB, 0xCC};

TEST(SkarnChannel, PacketsGoOutBitByBitAtTheLinkBitOfEveryContainer)
{
    struct Layout {
        int32_t bits, padding;
        bool bigEndian;
        int32_t byte;
        uint8_t mask;
    } layouts[] = {
        {24, 0, false, 0, 0x01}, {24, 0, true, 2, 0x01}, {32, 0, false, 1, 0x01},
        {32, 0, true, 2, 0x01},  {32, 8, false, 0, 0x01}, {32, 8, true, 3, 0x01},
    };
    struct Kind {
        const char* name;
        const std::vector<uint8_t>* wire;
    } kinds[] = {{"sync", &kSyncWire}, {"midi", &kMidiWire}, {"data", &kDataWire}};
    for (const Layout& layout : layouts) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << layout.bits << " bits, padding " << layout.padding
                                            << (layout.bigEndian ? " big" : " little") << ", " << kind.name);
            SkarnChannel channel(0x21);
            channel.setActive(true);
            if (kind.wire == &kSyncWire) {
                ASSERT_TRUE(channel.queueSync(1000.0, kSkarnPacketFlag));
            } else if (kind.wire == &kMidiWire) {
                const uint8_t bytes[4] = {0x90, 0x3C, 0x64, 0x02};
                ASSERT_TRUE(channel.queueMidi(10000.0, bytes, 0, true));
            } else {
                const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
                ASSERT_TRUE(channel.queueData(data, 3, 0x102, 0x12345678, -1));
            }
            const int32_t stride = layout.bits / 8;
            const int32_t frames = int32_t(kind.wire->size() * 8) + 10;
            std::vector<uint8_t> buffer(size_t(frames * stride), 0xFF);
            channel.encode(buffer.data(), frames, layout.bits, layout.padding, layout.bigEndian);
            const std::vector<int> expected = bitsOf(*kind.wire);
            for (int32_t f = 0; f < frames; ++f) {
                const uint8_t* word = buffer.data() + f * stride;
                const int want = f < int32_t(expected.size()) ? expected[size_t(f)] : 0; // idle frames cleared
                ASSERT_EQ((word[layout.byte] & layout.mask) != 0, want != 0) << "frame " << f;
                for (int32_t b = 0; b < stride; ++b)
                    ASSERT_EQ(word[b] | (b == layout.byte ? layout.mask : 0), 0xFF) << "other bits kept, frame " << f;
            }
        }
    }
}

TEST(SkarnChannel, WordsWithoutRoomForTheLinkAreLeftAlone)
{
    struct Layout {
        int32_t bits, padding;
    } layouts[] = {{16, 0}, {32, 9}, {32, 16}, {24, 1}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.bits << "/" << layout.padding);
        SkarnChannel channel(9);
        channel.setActive(true);
        channel.queueSync(5, 0);
        std::vector<uint8_t> buffer(size_t(100 * layout.bits / 8), 0x5A);
        channel.encode(buffer.data(), 100, layout.bits, layout.padding, false);
        EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0x5A));
    }
    // 8 bits of padding in a 32-bit word is the most that still carries the link.
    SkarnChannel channel(9);
    channel.setActive(true);
    std::vector<uint8_t> buffer(400, 0xFF);
    channel.encode(buffer.data(), 100, 32, 8, false);
    EXPECT_EQ(buffer[0], 0xFE);
}

TEST(SkarnChannel, NothingMovesWhileInactive)
{
    SkarnChannel channel(9);
    const uint8_t bytes[4] = {0x90, 1, 2, 0};
    EXPECT_FALSE(channel.queueSync(1, 0));
    EXPECT_FALSE(channel.queueMidi(1, bytes, 0, false));
    EXPECT_FALSE(channel.queueData(bytes, 4, 1, 1, 0));
    std::vector<uint8_t> buffer(300, 0xFF);
    channel.encode(buffer.data(), 100, 24, 0, false);
    EXPECT_EQ(buffer, std::vector<uint8_t>(300, 0xFF));
}

TEST(SkarnChannel, TheMarkerIsFoundAtEveryBitOffsetAndAcrossBlocks)
{
    const std::vector<int> packet = bitsOf(kMidiWire);
    for (int32_t offset = 0; offset < 16; ++offset) {
        for (int32_t block : {1, 7, 16, 64, 500}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", block " << block);
            // Ones ahead of the packet never form the marker.
            std::vector<int> bits(size_t(offset + 3), 1);
            bits.insert(bits.end(), packet.begin(), packet.end());
            bits.resize(bits.size() + 20, 0);
            const std::vector<uint8_t> words = wordsFromBits(bits);
            SkarnChannel channel(3);
            channel.setActive(true);
            Collector collector;
            channel.setReceiver(&collector);
            const auto frames = int32_t(bits.size());
            for (int32_t at = 0; at < frames; at += block)
                channel.decode(words.data() + 3 * at, std::min(block, frames - at), 24, 0, false, 1000.0 + at);
            ASSERT_EQ(collector.packets.size(), 1u);
            const Collector::Packet& p = collector.packets[0];
            EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin(), p.bytes.begin() + 4),
                      std::vector<uint8_t>(kMidiWire.begin(), kMidiWire.begin() + 4));
            EXPECT_EQ(hostWord(p.bytes, kSkarnTimeOffset), 10000u); // converted to host order
            EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin() + 8, p.bytes.end()),
                      std::vector<uint8_t>(kMidiWire.begin() + 8, kMidiWire.end()));
            // The marker's last bit arrives at offset + 3 + 15: the start is 16 before it.
            EXPECT_EQ(p.start, 1000.0 + offset + 3 + 15 - 16);
        }
    }
}

// A data packet of n bytes announced in its header, the data zeros, then a sync packet.
std::vector<int> dataStream(uint32_t n, int32_t dataBytes)
{
    std::vector<uint8_t> wire = kDataWire;
    wire.resize(32);
    wire[8] = uint8_t(n), wire[9] = uint8_t(n >> 8), wire[10] = uint8_t(n >> 16), wire[11] = uint8_t(n >> 24);
    wire.resize(size_t(32 + dataBytes), 0x00);
    wire.insert(wire.end(), kSyncWire.begin(), kSyncWire.end());
    std::vector<int> bits = bitsOf(wire);
    bits.resize(bits.size() + 8, 0);
    return bits;
}

TEST(SkarnChannel, DataLengthsUpTo16320AreDeliveredAndLongerOnesDropped)
{
    struct Case {
        uint32_t announced;
        bool delivered;
    } cases[] = {{0, true}, {16319, true}, {16320, true}, {16321, false}, {0xFFFFFFFF, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.announced);
        const int32_t dataBytes = k.delivered ? int32_t(k.announced) : 0;
        const std::vector<int> bits = dataStream(k.announced, dataBytes);
        const std::vector<uint8_t> words = wordsFromBits(bits);
        SkarnChannel channel(3);
        channel.setActive(true);
        Collector collector;
        channel.setReceiver(&collector);
        channel.decode(words.data(), int32_t(bits.size()), 24, 0, false, 0);
        // The sync packet behind a dropped header is found again.
        ASSERT_EQ(collector.packets.size(), k.delivered ? 2u : 1u);
        if (k.delivered) {
            EXPECT_EQ(collector.packets[0].bytes.size(), 32u + k.announced);
            EXPECT_EQ(hostWord(collector.packets[0].bytes, kSkarnLengthOffset), k.announced);
            EXPECT_EQ(hostWord(collector.packets[0].bytes, kSkarnTagOffset), kSkarnDataTag);
        }
        EXPECT_EQ(collector.packets.back().bytes[kSkarnTypeOffset], 0x09);
    }
}

TEST(SkarnChannel, DataOfEveryAllowedLengthGoesRoundTrip)
{
    for (int32_t n : {0, 1, 16319, 16320, 16321}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> data(static_cast<size_t>(n), uint8_t(0));
        for (int32_t i = 0; i < n; ++i)
            data[size_t(i)] = uint8_t(i * 7 + 1);
        SkarnChannel sender(5), receiver(6);
        sender.setActive(true);
        receiver.setActive(true);
        Collector collector;
        receiver.setReceiver(&collector);
        const bool queued = sender.queueData(data.data(), n, 284, 0xABCDEF05, 3);
        ASSERT_EQ(queued, n <= kSkarnMaxDataBytes);
        if (!queued)
            continue;
        const int32_t frames = (32 + n) * 8 + 64;
        std::vector<uint8_t> words(size_t(frames) * 4, 0);
        for (int32_t at = 0; at < frames; at += 512) {
            const int32_t count = std::min(512, frames - at);
            sender.encode(words.data() + 4 * at, count, 32, 0, true);
            receiver.decode(words.data() + 4 * at, count, 32, 0, true, at);
        }
        ASSERT_EQ(collector.packets.size(), 1u);
        const std::vector<uint8_t>& p = collector.packets[0].bytes;
        EXPECT_EQ(p[kSkarnStationOffset], 5);
        EXPECT_EQ(hostWord(p, kSkarnTargetOffset), 3u);
        EXPECT_EQ(hostWord(p, kSkarnSenderOffset), 0xABCDEF05u);
        EXPECT_EQ(hostWord(p, kSkarnCommandOffset), 284u);
        EXPECT_EQ(hostWord(p, 28), 8u);
        EXPECT_EQ(std::vector<uint8_t>(p.begin() + 32, p.end()), data);
    }
}

TEST(SkarnChannel, ASyncTimeCountsTheSamplesBetweenQueueingAndSending)
{
    SkarnChannel sender(5), receiver(6);
    sender.setActive(true);
    receiver.setActive(true);
    Collector collector;
    receiver.setReceiver(&collector);
    std::vector<uint8_t> block(256 * 3, 0);
    sender.decode(block.data(), 256, 24, 0, false, 4096.0); // stamps the records of this block
    sender.queueSync(1000.0, 0);
    sender.queueSync(2000.0, 0);
    sender.decode(block.data(), 256, 24, 0, false, 4352.0); // a block later
    sender.encode(block.data(), 256, 24, 0, false);
    receiver.decode(block.data(), 256, 24, 0, false, 0);
    ASSERT_EQ(collector.packets.size(), 2u);
    EXPECT_EQ(hostWord(collector.packets[0].bytes, kSkarnTimeOffset), 1000u + 256u);
    EXPECT_EQ(hostWord(collector.packets[1].bytes, kSkarnTimeOffset), 2000u + 256u + 64u); // sent from frame 64
}

TEST(SkarnChannel, LaneOneSendsSyncThenMidiThenData)
{
    SkarnChannel sender(5), receiver(6);
    sender.setActive(true);
    receiver.setActive(true);
    Collector collector;
    receiver.setReceiver(&collector);
    const uint8_t bytes[4] = {0xB0, 7, 100, 0};
    sender.queueData(bytes, 4, 1, 1, 0);
    sender.queueMidi(-1.0, bytes, 0, false);
    sender.queueSync(10, 0);
    std::vector<uint8_t> block(1024 * 3, 0);
    sender.encode(block.data(), 1024, 24, 0, false);
    receiver.decode(block.data(), 1024, 24, 0, false, 0);
    ASSERT_EQ(collector.packets.size(), 3u);
    EXPECT_EQ(collector.packets[0].bytes[kSkarnTypeOffset], kSkarnSyncPacket);
    EXPECT_EQ(collector.packets[1].bytes[kSkarnTypeOffset], kSkarnMidiPacket);
    EXPECT_EQ(hostWord(collector.packets[1].bytes, kSkarnTimeOffset), kSkarnNoTime);
    EXPECT_EQ(collector.packets[2].bytes[kSkarnTypeOffset], kSkarnDataPacket);
    EXPECT_EQ(collector.packets[1].start, 64.0 - 1.0);
}

TEST(SkarnChannel, LaneTwoCarriesMidiInGroupsOfItsWidth)
{
    struct Case {
        int32_t bits, frames;
    } cases[] = {{1, 96}, {22, 5}, {23, 5}, {24, 5} /* limited to 23 */, {8, 12}, {7, 14}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bits);
        SkarnChannel sender(5), receiver(6);
        sender.setActive(true);
        receiver.setActive(true);
        sender.setBandwidthBits(k.bits);
        receiver.setBandwidthBits(k.bits);
        Collector collector;
        receiver.setReceiver(&collector);
        const uint8_t first[4] = {0x90, 60, 100, 0}, second[4] = {0x80, 61, 0, 0xFF};
        sender.queueMidi(1, first, 0, false);  // lane 1
        sender.queueMidi(2, second, 0, false); // lane 2
        std::vector<uint8_t> block(200 * 4, 0xFF);
        sender.encode(block.data(), 200, 32, 0, false);
        // Field bits 1..k of the little-endian word are bits 9..8+k of the container.
        const int32_t k2 = std::min(k.bits, 23);
        const uint32_t laneMask = ((1u << k2) - 1) << 9;
        int32_t lastBusy = -1;
        for (int32_t f = 0; f < 200; ++f) {
            uint32_t word = 0;
            std::memcpy(&word, block.data() + 4 * f, 4);
            EXPECT_EQ(word & 0xFFu, 0xFFu) << "below the link bit is audio";
            if (word & laneMask)
                lastBusy = f;
        }
        EXPECT_EQ(lastBusy, k.frames - 1); // its last bit is a one
        receiver.decode(block.data(), 200, 32, 0, false, 0);
        ASSERT_EQ(collector.packets.size(), 2u);
        // Lane 2's packet is complete after its frames; lane 1's takes 96.
        EXPECT_EQ(collector.packets[0].bytes[8], k.frames < 96 ? 0x80 : 0x90);
        EXPECT_EQ(collector.packets[1].bytes[8], k.frames < 96 ? 0x90 : 0x80);
    }
}

// A link that goes leaves what it queued to the process's channel; the next one's records
// go out without them. A record already on its way is finished, as a cut one would reach
// the other side as noise.
TEST(SkarnChannel, ADiscardGivesTheRecordsQueuedBeforeItBackUnsentAndFinishesTheOneUnderWay)
{
    for (const bool underWay : {false, true}) {
        SCOPED_TRACE(underWay ? "a record under way" : "nothing under way");
        SkarnChannel sender(5), receiver(6);
        sender.setActive(true);
        receiver.setActive(true);
        Collector collector;
        receiver.setReceiver(&collector);
        const uint8_t old[4] = {0x90, 60, 100, 0}, fresh[4] = {0xB0, 7, 1, 0};
        ASSERT_TRUE(sender.queueData(old, 4, 1, 0x11, 0));
        ASSERT_TRUE(sender.queueData(old, 4, 2, 0x11, 0));
        ASSERT_TRUE(sender.queueMidi(1, old, 0, false));
        ASSERT_TRUE(sender.queueSync(10, 0));
        std::vector<uint8_t> block(2048 * 3, 0);
        int32_t at = 0;
        if (underWay) {
            // The sync record goes out first: half of it before the discard.
            sender.encode(block.data(), 32, 24, 0, false);
            receiver.decode(block.data(), 32, 24, 0, false, 0);
            at = 32;
        }
        sender.discardQueued();
        ASSERT_TRUE(sender.queueData(fresh, 4, 3, 0x22, 0));
        sender.encode(block.data() + 3 * at, 2048 - at, 24, 0, false);
        receiver.decode(block.data() + 3 * at, 2048 - at, 24, 0, false, at);
        std::vector<std::pair<int, uint32_t>> heard; // type, data command
        for (const auto& p : collector.packets)
            heard.emplace_back(p.bytes[kSkarnTypeOffset] & 7,
                               (p.bytes[kSkarnTypeOffset] & 7) == kSkarnDataPacket ? hostWord(p.bytes, kSkarnCommandOffset) : 0);
        std::vector<std::pair<int, uint32_t>> expected;
        if (underWay)
            expected.emplace_back(kSkarnSyncPacket, 0);
        expected.emplace_back(kSkarnDataPacket, 3);
        EXPECT_EQ(heard, expected);
        EXPECT_FALSE(sender.dataPending()) << "every slot is given back";
        EXPECT_EQ(sender.droppedRecords(), 0u);
    }
}

TEST(SkarnChannel, FullQueuesDropTheNewRecordAndCountIt)
{
    struct Case {
        const char* name;
        size_t slots;
    } cases[] = {{"sync", SkarnChannel::kSyncSlots}, {"midi", SkarnChannel::kMidiSlots}, {"data", SkarnChannel::kDataSlots}};
    EXPECT_EQ(SkarnChannel::kSyncSlots, 64u);
    EXPECT_EQ(SkarnChannel::kMidiSlots, 1024u);
    EXPECT_EQ(SkarnChannel::kDataSlots, 256u);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SkarnChannel sender(5), receiver(6);
        sender.setActive(true);
        receiver.setActive(true);
        Collector collector;
        receiver.setReceiver(&collector);
        auto queue = [&](uint32_t i) {
            const uint8_t bytes[4] = {0x90, uint8_t(i), 1, 0};
            if (k.slots == SkarnChannel::kSyncSlots)
                return sender.queueSync(double(i), 0);
            if (k.slots == SkarnChannel::kMidiSlots)
                return sender.queueMidi(double(i), bytes, 0, false);
            return sender.queueData(bytes, 4, i, 0, 0);
        };
        for (uint32_t i = 0; i + 1 < k.slots; ++i)
            ASSERT_TRUE(queue(i));
        EXPECT_TRUE(queue(uint32_t(k.slots - 1))); // the last slot
        EXPECT_FALSE(queue(uint32_t(k.slots)));    // one more: dropped
        EXPECT_EQ(sender.droppedRecords(), 1u);
        // What waited is sent whole and in order; then there is room again.
        std::vector<uint8_t> block(4096 * 3, 0);
        while (collector.packets.size() < k.slots) {
            const size_t before = collector.packets.size();
            sender.encode(block.data(), 4096, 24, 0, false);
            receiver.decode(block.data(), 4096, 24, 0, false, 0);
            ASSERT_GT(collector.packets.size(), before);
        }
        ASSERT_EQ(collector.packets.size(), k.slots);
        for (size_t i = 0; i < k.slots; ++i) {
            const std::vector<uint8_t>& p = collector.packets[i].bytes;
            if (k.slots == SkarnChannel::kDataSlots)
                ASSERT_EQ(hostWord(p, kSkarnCommandOffset), uint32_t(i));
            else if (k.slots == SkarnChannel::kMidiSlots)
                ASSERT_EQ(hostWord(p, kSkarnTimeOffset), uint32_t(i));
            else // all in the first block, each sent 64 frames after the one before
                ASSERT_EQ(hostWord(p, kSkarnTimeOffset), uint32_t(65 * i));
        }
        EXPECT_TRUE(queue(0));
    }
}

TEST(SkarnChannel, TheStationIdComesFromTheUpTimesLowByte)
{
    struct Case {
        uint32_t seconds;
        uint8_t id;
    } cases[] = {{0, 2},   {1, 4},   {2, 2},     {3, 3},  {127, 127}, {252, 252},
                 {253, 253}, {254, 2}, {255, 2}, {256, 2}, {257, 4},  {0x12345678, 0x78}};
    for (const Case& k : cases)
        EXPECT_EQ(skarnStationIdFromSeconds(k.seconds), k.id) << k.seconds;
    const uint8_t drawn = SkarnChannel().getStationId();
    EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, 253);
}

}} // namespace
} // namespace lumetra
