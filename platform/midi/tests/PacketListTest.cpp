/*
 * Builds packet lists in memory and walks them, checking that the builder's output reads back
 * unchanged and that a walk stays inside the bytes it was given. Well-formed lists come from
 * PacketListBuilder, while damaged ones are laid out by hand in rawList and counted through
 * readAll. A walk begins with first, and next then moves on from the packet that the previous call
 * filled in.
 */
#include "platform/midi/PacketList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

// Writes count as given, whatever the number of packets, and lengthBias alters only the last
// packet's length field, not its data. A header can therefore claim more or less than the bytes
// hold.
std::vector<uint8_t> rawList(uint32_t count, const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& packets,
                             int32_t lengthBias = 0)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &count, 4);
    for (size_t i = 0; i < packets.size(); ++i) {
        const auto& [stamp, data] = packets[i];
        const uint16_t length = uint16_t(int32_t(data.size()) + (i + 1 == packets.size() ? lengthBias : 0));
        const size_t at = bytes.size();
        // Ten bytes are the 8-byte stamp and the 2-byte length. Packets follow each other without
        // padding, so fields may be unaligned and are copied with memcpy.
        bytes.resize(at + 10);
        std::memcpy(bytes.data() + at, &stamp, 8);
        std::memcpy(bytes.data() + at + 8, &length, 2);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
}

std::vector<std::vector<uint8_t>> readAll(const PacketList& list)
{
    std::vector<std::vector<uint8_t>> out;
    Packet p;
    for (bool more = list.first(p); more; more = list.next(p))
        out.emplace_back(p.data, p.data + p.length);
    return out;
}

TEST(PacketListTest, BuilderAndReaderAgree)
{
    uint8_t buffer[272];
    PacketListBuilder builder(buffer, sizeof buffer);
    const uint8_t a[] = {0x90, 0x3C, 0x64};
    const uint8_t b[] = {0xF8};
    ASSERT_TRUE(builder.add(1000, a, 3));
    ASSERT_TRUE(builder.add(0, b, 1));
    EXPECT_EQ(builder.count(), 2u);
    // The 4-byte count, then 10 + 3 and 10 + 1 bytes: 28 in all.
    EXPECT_EQ(builder.used(), 4u + 13u + 11u);
    const PacketList list = builder.list();
    Packet p;
    ASSERT_TRUE(list.first(p));
    EXPECT_EQ(p.timeStamp, 1000u);
    EXPECT_EQ(p.length, 3);
    EXPECT_EQ(p.data[0], 0x90);
    ASSERT_TRUE(list.next(p));
    EXPECT_EQ(p.timeStamp, 0u);
    EXPECT_EQ(p.data[0], 0xF8);
    EXPECT_FALSE(list.next(p));
    builder.clear();
    EXPECT_FALSE(builder.list().first(p));
}

TEST(PacketListTest, BuilderRefusesWhatDoesNotFit)
{
    // 272 bytes hold the header, one packet header and at most 258 bytes.
    std::vector<uint8_t> data(259, 0x10);
    uint8_t buffer[272];
    PacketListBuilder builder(buffer, sizeof buffer);
    EXPECT_FALSE(builder.add(0, data.data(), 259));
    EXPECT_EQ(builder.count(), 0u);
    EXPECT_TRUE(builder.add(0, data.data(), 258));
    // The list now fills all 272 bytes, and even an empty packet needs its 10-byte header.
    EXPECT_FALSE(builder.add(0, data.data(), 0));
    // Three bytes cannot hold the 4-byte count, so the list must claim zero packets.
    uint8_t tiny[3];
    PacketListBuilder none(tiny, sizeof tiny);
    EXPECT_FALSE(none.add(0, data.data(), 0));
    EXPECT_EQ(none.list().claimedCount(), 0u);
}

TEST(PacketListTest, ReadersStopAtTheListsEnd)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t packets;
    };
    const std::vector<uint8_t> three = {0x90, 0x3C, 0x64};
    // With a bias of 1 the length says 4 where 3 bytes remain, and the packet is dropped whole,
    // not shortened.
    std::vector<Case> cases = {
        {"exact fit", rawList(1, {{0, three}}), 1},
        {"length one past the end", rawList(1, {{0, three}}, 1), 0},
        {"length one short leaves a byte unread", rawList(1, {{0, three}}, -1), 1},
        {"count claims more than is there", rawList(3, {{0, three}, {0, three}}), 2},
        {"count claims fewer", rawList(1, {{0, three}, {0, three}}), 1},
        {"count zero", rawList(0, {{0, three}}), 0},
        {"huge count", rawList(0xFFFFFFFFu, {{0, three}}), 1},
        {"no header", {0x01, 0x00}, 0},
        {"empty", {}, 0},
    };
    // A header cut one byte short of a whole packet header.
    std::vector<uint8_t> cut = rawList(2, {{0, three}});
    // Nine bytes cover the stamp and half of the length field.
    cut.insert(cut.end(), 9, 0);
    cases.push_back({"second header one byte short", cut, 1});
    for (const Case& c : cases) {
        const PacketList list(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(readAll(list).size(), c.packets) << c.what;
    }
}

TEST(PacketListTest, NextOfAForeignPacketEndsTheWalk)
{
    const std::vector<uint8_t> bytes = rawList(2, {{0, {0xF8}}, {0, {0xFA}}});
    const PacketList list(bytes.data(), bytes.size());
    Packet p;
    // p has not been filled by first yet, so there is no position to go on from.
    EXPECT_FALSE(list.next(p));
    ASSERT_TRUE(list.first(p));
    Packet other = p;
    // The copy still points at the same data, but its length no longer matches the list. Changing
    // a copy leaves p fit for the next step.
    other.length = 0;
    EXPECT_FALSE(list.next(other));
    ASSERT_TRUE(list.next(p));
    EXPECT_EQ(p.data[0], 0xFA);
}

}} // namespace
} // namespace lumetra::midi
