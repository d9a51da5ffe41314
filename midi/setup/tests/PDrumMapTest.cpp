// The drum map's stored form: big-endian widths as stored, every value a MIDI thread
// routes by checked on reading, and counts bounded.
#include "midi/setup/PDrumMap.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;

Bytes store(PDrumMap& map)
{
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeSharedObject(&map));
    }
    Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

PDrumMap* load(const Bytes& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        static const FClassAllowList allowed{"PDrumMap", "PDrumMapEntry", "MGridQuantize"};
        archive.setClassFilter(&allowed);
        object = archive.readSharedObject("PDrumMap");
    }
    stream->release();
    auto* map = dynamic_cast<PDrumMap*>(object);
    if (!map && object)
        object->release();
    return map;
}

size_t find(const Bytes& bytes, const Bytes& pattern)
{
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

PortReference port(const std::string& device, const std::string& name)
{
    PortReference reference;
    reference.initDevicePort(device.c_str(), name.c_str());
    return reference;
}

TEST(DrumMapStoredForm, SoundsAreBigEndianRecordsInPitchOrder)
{
    PDrumMap map("Kit");
    PDrumMapEntry snare = *map.getSoundForNote(36, PDrumMap::kModePitch);
    snare.onote = 38;
    snare.channel = -1;
    snare.mute = PDrumMapEntry::kMuted;
    ASSERT_TRUE(map.setSound(36, snare));
    const Bytes bytes = store(map);
    // pitch, I-note, O-note, channel, mute word, then the length 200.0 as a big-endian double.
    const Bytes record{0, 0, 0, 36, 36, 38, 0xFF, 0xFF, 0, 1, 0x40, 0x69, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(find(bytes, record), std::string::npos);
    // The order: a count of 128, then 0, 1, 2 ... as 32-bit values.
    Bytes order{0, 0, 0, 128};
    for (uint8_t row = 0; row < 4; ++row)
        // A false -Wstringop-overflow of GCC 12 where an inlined std::vector grows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        order.insert(order.end(), {0, 0, 0, row});
#pragma GCC diagnostic pop
    EXPECT_NE(find(bytes, order), std::string::npos);
    PDrumMap* back = load(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getSound(36), 36 | PDrumMap::kSoundMuted);
    EXPECT_EQ(back->getSoundForNote(36, 0)->channel, -1);
    EXPECT_EQ(back->getSoundForNote(36, 0)->onote, 38);
    EXPECT_EQ(back->getSoundForNote(37, 0)->channel, 9);
    back->release();
}

TEST(DrumMapStoredForm, ChannelsOutsideMidiAndSoundCountsOtherThan128AreRefused)
{
    PDrumMap map("Kit");
    const Bytes bytes = store(map);
    const size_t at = find(bytes, {0, 0, 0, 36, 36, 36, 0, 9});
    ASSERT_NE(at, std::string::npos);
    struct Case {
        int16_t channel;
        bool accepted;
    };
    for (const Case& c : {Case{-2, false}, Case{-1, true}, Case{0, true}, Case{15, true}, Case{16, false}}) {
        Bytes changed = bytes;
        changed[at + 6] = uint8_t(uint16_t(c.channel) >> 8);
        changed[at + 7] = uint8_t(c.channel);
        PDrumMap* back = load(changed);
        EXPECT_EQ(back != nullptr, c.accepted) << c.channel;
        if (back) {
            EXPECT_EQ(back->getSoundForNote(36, 0)->channel, c.channel);
            back->release();
        }
    }
    // The sound count sits right after the empty quantize list.
    const size_t count = find(bytes, {0, 0, 0, 0, 0, 0, 0, 128});
    ASSERT_NE(count, std::string::npos);
    for (uint8_t sounds : {uint8_t(127), uint8_t(129)}) {
        Bytes changed = bytes;
        changed[count + 7] = sounds;
        EXPECT_EQ(load(changed), nullptr) << int(sounds);
    }
    // Cut anywhere, the map is refused rather than half read.
    for (size_t keep : {size_t(0), bytes.size() / 2, bytes.size() - 1})
        EXPECT_EQ(load(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep))), nullptr) << keep;
}

TEST(DrumMapStoredForm, OutputListIsBoundedAndSoundsNameOnlyEntriesThatExist)
{
    struct Case {
        int32_t outputs;
        bool accepted;
    };
    for (const Case& c : {Case{PDrumMap::kMaxStoredOutputs - 1, true}, Case{PDrumMap::kMaxStoredOutputs, true},
                          Case{PDrumMap::kMaxStoredOutputs + 1, false}}) {
        PDrumMap map("Wide");
        for (int32_t i = 1; i < c.outputs; ++i)
            ASSERT_TRUE(map.addPort(port("Device", std::to_string(i))));
        ASSERT_EQ(map.getPortCount(), c.outputs);
        PDrumMap* back = load(store(map));
        EXPECT_EQ(back != nullptr, c.accepted) << c.outputs;
        if (back) {
            EXPECT_EQ(back->getPortCount(), c.outputs);
            back->release();
        }
    }
    // A stored sound may name only an entry of the stored list: past it, the default output.
    PDrumMap map("Short");
    ASSERT_TRUE(map.addPort(port("Device", "A")));
    const Bytes bytes = store(map);
    const size_t at = find(bytes, {0, 0, 0, 40, 40, 40, 0, 9});
    ASSERT_NE(at, std::string::npos);
    const size_t portIndex = at + 8 + 2 + 8 + 3 + 4; // after mute, length, score bytes, quantize
    struct Stored {
        uint8_t index;
        int32_t routed;
    };
    for (const Stored c : {Stored{1, 1}, Stored{2, 0}}) {
        Bytes changed = bytes;
        changed[portIndex + 3] = c.index;
        PDrumMap* back = load(changed);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getSoundForNote(40, 0)->portIndex, c.routed) << int(c.index);
        EXPECT_STREQ(back->getPortReference(1).portName.text(), "A");
        EXPECT_STREQ(back->getPortReference(2).portName.text(), "Default Port"); // past the list: entry 0
        EXPECT_EQ(back->getPortEntry(2).kind, PortReference::kNone);
        back->release();
    }
}

}} // namespace
} // namespace lumetra
