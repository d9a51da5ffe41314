// The drum map's stored form: big-endian widths as stored, every value a MIDI thread
// routes by checked on reading, and counts bounded.
#include "midi/setup/PDrumMap.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;

// A map is turned into archive bytes here and back by load, and the tests between the two search
// those bytes for known records or patch single fields to see what reading refuses. Later tests do
// the same with attribute trees, and the last ones edit a map in memory. The archive lives in an
// inner block so that it is gone before the buffer is copied and the stream released.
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

// Returns a map the caller must release, or null when the bytes are refused. The class filter
// names the three classes a stored map is made of.
PDrumMap* load(const Bytes& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so the archive would find nothing to read without
    // this.
    stream->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        // Static, so the list outlives the archive that is given its address.
        static const FClassAllowList allowed{"PDrumMap", "PDrumMapEntry", "MGridQuantize"};
        archive.setClassFilter(&allowed);
        object = archive.readSharedObject("PDrumMap");
    }
    stream->release();
    auto* map = dynamic_cast<PDrumMap*>(object);
    // An object of another class would otherwise be dropped without its reference being released.
    if (!map && object)
        object->release();
    return map;
}

// Offset of the first match, or npos when there is none. Callers that patch bytes rely on getting
// the first match, so a pattern must be long enough, or stand early enough, to hit the field they
// mean.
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
    // In the record below, channel -1 is the 16-bit FF FF, and 200.0 is 1.5625 times 2 to the 7th,
    // which as a double starts 40 69 and goes on with zeros.
    const Bytes bytes = store(map);
    // pitch, I-note, O-note, channel, mute word, then the length 200.0 as a big-endian double.
    const Bytes record{0, 0, 0, 36, 36, 38, 0xFF, 0xFF, 0, 1, 0x40, 0x69, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(find(bytes, record), std::string::npos);
    // The order: a count of 128, then 0, 1, 2 ... as 32-bit values.
    Bytes order{0, 0, 0, 128};
    // Four rows after the count are enough to tell the order list from other fields in the bytes.
    for (uint8_t row = 0; row < 4; ++row)
        // A false -Wstringop-overflow of GCC 12 where an inlined std::vector grows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        order.insert(order.end(), {0, 0, 0, row});
#pragma GCC diagnostic pop
    EXPECT_NE(find(bytes, order), std::string::npos);
    PDrumMap* back = load(bytes);
    ASSERT_NE(back, nullptr);
    // The lookup returns one number, the pitch with the muted flag set in it.
    EXPECT_EQ(back->getSound(36), 36 | PDrumMap::kSoundMuted);
    EXPECT_EQ(back->getSoundForNote(36, 0)->channel, -1);
    EXPECT_EQ(back->getSoundForNote(36, 0)->onote, 38);
    // The neighbour keeps the default channel 9, so the edit touched one record only.
    EXPECT_EQ(back->getSoundForNote(37, 0)->channel, 9);
    back->release();
}

TEST(DrumMapStoredForm, ChannelsOutsideMidiAndSoundCountsOtherThan128AreRefused)
{
    PDrumMap map("Kit");
    const Bytes bytes = store(map);
    // The untouched record of pitch 36: four bytes of pitch, I-note, O-note, then the channel in
    // bytes 6 and 7. The loop below patches those two, so that -2 becomes FF FE.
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
    // The sound count follows the one shared quantize: the first 128 of the map.
    const size_t count = find(bytes, {0, 0, 0, 128});
    ASSERT_NE(count, std::string::npos);
    for (uint8_t sounds : {uint8_t(127), uint8_t(129)}) {
        Bytes changed = bytes;
        // Only the low byte of the 32-bit count changes. The same four bytes occur again as the
        // count of the order list, but find returns the earlier one.
        changed[count + 3] = sounds;
        EXPECT_EQ(load(changed), nullptr) << int(sounds);
    }
    // Cut anywhere, the map is refused rather than half read.
    for (size_t keep : {size_t(0), bytes.size() / 2, bytes.size() - 1})
        EXPECT_EQ(load(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep))), nullptr) << keep;
}

// The stored form of strings as the archive writes them.
Bytes storedStrings(const std::vector<std::string>& texts)
{
    // The archive itself writes the texts, so tests can search for strings or measure them without
    // spelling out how strings are encoded.
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        for (const std::string& text : texts)
            EXPECT_TRUE(archive.writeString(CmStr(text.c_str())));
    }
    Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

// Overwrites four bytes in place, high byte first; the caller must make sure that at + 4 lies
// within the bytes.
void putInt32(Bytes& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// The reverse of putInt32, with the same demand on the offset.
uint32_t int32At(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// A stored map with only the default output, its output list made `outputs` long: the
// record's size is patched to the longer body.
Bytes withOutputs(int32_t outputs)
{
    PDrumMap map("Wide");
    Bytes bytes = store(map);
    const Bytes defaultPair = storedStrings({"Default Device", "Default Port"});
    const Bytes extra = storedStrings({"Device", "Port"});
    // The output list is the last thing stored: a 32-bit count, then a device and a port name for
    // each entry. With one entry, the count sits four bytes before that pair.
    const size_t countAt = bytes.size() - defaultPair.size() - 4;
    // Confirms the computed place before it is patched; a map whose form gained a field at the end
    // would fail here.
    EXPECT_EQ(int32At(bytes, countAt), 1u);
    putInt32(bytes, countAt, uint32_t(outputs));
    size_t sizeAt = 0;
    // Looks for the record's size field as the first 32-bit number equal to the count of bytes
    // behind it. In a stream of 100 bytes, a size at offset 20 would hold 76. This has to run
    // before the list grows, while that equation still holds.
    while (sizeAt + 4 < bytes.size() && int32At(bytes, sizeAt) != bytes.size() - sizeAt - 4)
        ++sizeAt;
    // Starts at 1 because the default pair is already stored; three outputs need two more pairs.
    for (int32_t i = 1; i < outputs; ++i)
        bytes.insert(bytes.end(), extra.begin(), extra.end());
    // The size must cover the added pairs, so it is computed again from the new length.
    putInt32(bytes, sizeAt, uint32_t(bytes.size() - sizeAt - 4));
    return bytes;
}

TEST(DrumMapStoredForm, OutputListIsBoundedAndSoundsNameOnlyEntriesThatExist)
{
    struct Case {
        int32_t outputs;
        bool accepted;
    };
    for (const Case& c : {Case{PDrumMap::kMaxStoredOutputs - 1, true}, Case{PDrumMap::kMaxStoredOutputs, true},
                          Case{PDrumMap::kMaxStoredOutputs + 1, false}}) {
        PDrumMap* back = load(withOutputs(c.outputs));
        EXPECT_EQ(back != nullptr, c.accepted) << c.outputs;
        if (back) {
            // The added outputs are equal to each other, yet the count stays as stored: reading
            // does not merge them.
            EXPECT_EQ(back->getPortCount(), c.outputs);
            back->release();
        }
    }
    // A stored sound may name only an entry of the stored list: past it, the default output.
    PDrumMap map("Short");
    ASSERT_TRUE(map.addPort(port("Device", "A")));
    PDrumMapEntry routed = *map.getSoundForNote(41, PDrumMap::kModePitch);
    routed.portIndex = 1;
    // Sound 41 uses entry 1 so that "A" is stored at all, since outputs without a sound are left
    // out. The patched record is that of sound 40, which starts on the default output.
    ASSERT_TRUE(map.setSound(41, routed));
    const Bytes bytes = store(map);
    const size_t at = find(bytes, {0, 0, 0, 40, 40, 40, 0, 9});
    ASSERT_NE(at, std::string::npos);
    // Eight bytes run from pitch to channel, so the 32-bit port index starts 25 bytes into the
    // record, and its low byte, patched below, is at 28.
    const size_t portIndex = at + 8 + 2 + 8 + 3 + 4; // after mute, length, score bytes, quantize
    struct Stored {
        uint8_t index;
        int32_t routed;
    };
    // The stored list has entries 0 and 1, so index 1 is kept and index 2 falls back to 0, without
    // the map being refused.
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

TEST(DrumMapStoredForm, OutputsNoSoundUsesAreLeftOutAndEqualQuantizesStoredOnce)
{
    PDrumMap map("Kit");
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(map.addPort(port("Device", name)));
    // Only "B" (entry 2) is used: "A" and "C" go, the sound moves to entry 1.
    PDrumMapEntry sound = *map.getSoundForNote(42, PDrumMap::kModePitch);
    // Entries count from the default at 0, so "A" is 1, "B" is 2 and "C" is 3.
    sound.portIndex = 2;
    MGridQuantize triplets(3, MGridQuantize::kTriplet);
    sound.quantize.set(triplets);
    ASSERT_TRUE(map.setSound(42, sound));
    sound = *map.getSoundForNote(46, PDrumMap::kModePitch);
    sound.quantize.set(triplets);
    ASSERT_TRUE(map.setSound(46, sound));
    const Bytes bytes = store(map);
    // Two distinct quantizes: the default one of sound 0 first, then the triplets.
    const Bytes name = storedStrings({"Kit"});
    ASSERT_NE(find(bytes, name), std::string::npos);
    // The quantize count directly follows the map's name. Sounds 42 and 46 share equal triplets
    // and the other sounds the default, which makes two.
    EXPECT_EQ(int32At(bytes, find(bytes, name) + name.size()), 2u);
    PDrumMap* back = load(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPortCount(), 2);
    EXPECT_STREQ(back->getPortReference(1).portName.text(), "B");
    EXPECT_EQ(back->getSoundForNote(42, 0)->portIndex, 1);
    for (int32_t pitch : {42, 46}) {
        auto* quantize = dynamic_cast<MGridQuantize*>(back->getSoundQuantize(pitch));
        ASSERT_NE(quantize, nullptr);
        EXPECT_TRUE(quantize->isEqual(&triplets)) << pitch;
    }
    const MGridQuantize sixteenths;
    EXPECT_TRUE(back->getSoundQuantize(0)->isEqual(&sixteenths));
    // 128 is one past the last pitch and yields null instead of a neighbour's quantize.
    EXPECT_EQ(back->getSoundQuantize(128), nullptr);
    // Each sound has a quantize of its own: changing one changes no other.
    dynamic_cast<MGridQuantize*>(back->getSoundQuantize(42))->setGrid(1);
    EXPECT_TRUE(back->getSoundQuantize(46)->isEqual(&triplets));
    back->release();
}

// A tree of `sounds` "Map" members that give only their notes, with optional extras.
FAttributes* soundsTree(int32_t sounds)
{
    // The caller releases the tree. Sounds carry their notes and nothing else, so what a loaded
    // map shows beyond these comes from defaults.
    auto* tree = new FAttributes;
    tree->setCString("Name", "Built");
    for (int32_t pitch = 0; pitch < sounds; ++pitch) {
        auto* sound = new FAttributes;
        sound->setInt("INote", pitch);
        sound->setInt("ONote", pitch);
        tree->appendAttributes("Map", sound);
    }
    return tree;
}

TEST(DrumMapAttributes, AMapComesBackWholeWithItsSharedQuantizes)
{
    PDrumMap* gm = PDrumMap::makeGMMap();
    PDrumMapEntry snare = *gm->getSoundForNote(38, PDrumMap::kModePitch);
    snare.onote = 40;
    // The value is a set of bits: 1 is the mute in force and 2 remembers a mute from before a
    // solo, and both must survive the round trip.
    snare.mute = 3; // muted, and muted before a solo
    snare.length = 90.5;
    snare.channel = -1;
    snare.quantize.set(MGridQuantize(3, MGridQuantize::kDotted));
    ASSERT_TRUE(gm->setSound(38, snare));
    FAttributes tree;
    ASSERT_TRUE(gm->saveAttributes(tree));
    // The default quantize and the dotted one, each once.
    int32_t members = 0;
    // Each call moves on to the next member and hands out a reference to be released; null ends
    // the walk.
    while (FAttributes* quantize = tree.getNextAttributes("Quantize")) {
        ++members;
        quantize->release();
    }
    EXPECT_EQ(members, 2);

    PDrumMap back;
    ASSERT_TRUE(back.loadAttributes(tree));
    EXPECT_STREQ(back.getName(), "GM Map");
    const PDrumMapEntry* read = back.getSoundForNote(38, PDrumMap::kModePitch);
    EXPECT_STREQ(read->name.text(), "Acoustic Snare");
    EXPECT_EQ(read->onote, 40);
    EXPECT_EQ(read->mute, 3);
    EXPECT_EQ(read->length, 90.5);
    EXPECT_EQ(read->channel, -1);
    EXPECT_EQ(read->displayNote, 72);
    EXPECT_EQ(read->voice, 1);
    const MGridQuantize dotted(3, MGridQuantize::kDotted);
    EXPECT_TRUE(back.getSoundQuantize(38)->isEqual(&dotted));
    // A sound that was not edited must not pick up the dotted quantize through a wrong index.
    EXPECT_FALSE(back.getSoundQuantize(36)->isEqual(&dotted));
    EXPECT_EQ(back.getPitchAtRow(0), 36);
    EXPECT_EQ(back.getPitchAtRow(48), 29);
    EXPECT_EQ(back.getPortCount(), 1);
    gm->release();
}

TEST(DrumMapAttributes, MissingValuesTakeTheirDefaultsAndTheOrderIsMadeWhole)
{
    FAttributes* tree = soundsTree(PDrumMap::kSoundCount);
    // Two rows only, one repeated: the rest follow in pitch order.
    for (int64_t pitch : {5, 7, 5})
        tree->appendInt("Order", pitch);
    PDrumMap map;
    ASSERT_TRUE(map.loadAttributes(*tree));
    tree->release();
    const PDrumMapEntry* sound = map.getSoundForNote(9, PDrumMap::kModePitch);
    EXPECT_EQ(sound->mute, 0);
    EXPECT_EQ(sound->length, 200.0);
    // The tree has no quantize member, yet index 0 is valid: the map supplies the default one, as
    // it does the default output.
    EXPECT_EQ(sound->quantizeIndex, 0);
    EXPECT_EQ(map.getPitchAtRow(0), 5);
    EXPECT_EQ(map.getPitchAtRow(1), 7);
    EXPECT_EQ(map.getPitchAtRow(2), 0);
    EXPECT_EQ(map.getPitchAtRow(6), 4);
    EXPECT_EQ(map.getPitchAtRow(7), 6);
    EXPECT_EQ(map.getPitchAtRow(127), 127);
    EXPECT_EQ(map.getPortCount(), 1);
    EXPECT_STREQ(map.getPortReference(0).deviceName.text(), "Default Device");
}

TEST(DrumMapAttributes, DamagedTreesAreRefusedAndLeaveTheMap)
{
    // Changes one value in the first sound of an otherwise good tree, so that this value alone
    // decides the outcome. The caller releases the tree.
    const auto withSound = [](const char* key, int64_t value) {
        FAttributes* tree = soundsTree(PDrumMap::kSoundCount);
        auto* sound = tree->getNextAttributes("Map");
        sound->setInt(key, value);
        sound->release();
        // Fetching the sound moved the tree's read position past it; without the rewind, a load
        // would not start from the first sound.
        tree->rewindAll();
        return tree;
    };
    struct Case {
        const char* what;
        FAttributes* tree;
    } cases[] = {
        {"3 sounds", soundsTree(3)},
        {"127 sounds", soundsTree(127)},
        {"129 sounds", soundsTree(129)},
        {"I-note 256", withSound("INote", 256)},
        {"O-note -1", withSound("ONote", -1)},
        {"channel 16", withSound("Channel", 16)},
        {"channel -2", withSound("Channel", -2)},
        {"mute 32768", withSound("Mute", 32768)},
    };
    FAttributes* order300 = soundsTree(PDrumMap::kSoundCount);
    order300->appendInt("Order", 300);
    FAttributes* index99 = soundsTree(PDrumMap::kSoundCount);
    MGridQuantize only;
    // One quantize makes 0 the only valid index, so 99 in the first sound points past the list.
    index99->appendMember("Quantize", &only);
    auto* sound = index99->getNextAttributes("Map");
    sound->setInt("QuantizeIndex", 99);
    sound->release();
    index99->rewindAll();
    for (const Case& c : cases) {
        PDrumMap map("Kept");
        EXPECT_FALSE(map.loadAttributes(*c.tree)) << c.what;
        // The tree is named "Built", so the old name shows that a refused load had not begun to
        // change the map.
        EXPECT_STREQ(map.getName(), "Kept") << c.what;
        c.tree->release();
    }
    for (FAttributes* tree : {order300, index99}) {
        PDrumMap map("Kept");
        EXPECT_FALSE(map.loadAttributes(*tree));
        EXPECT_STREQ(map.getName(), "Kept");
        tree->release();
    }
    // The bounds themselves are taken.
    for (const auto& [key, value] : std::vector<std::pair<const char*, int64_t>>{
             {"INote", 255}, {"ONote", 0}, {"Channel", 15}, {"Channel", -1}, {"Mute", 32767}}) {
        FAttributes* tree = withSound(key, value);
        PDrumMap map;
        EXPECT_TRUE(map.loadAttributes(*tree)) << key << value;
        tree->release();
    }
}

TEST(DrumMapEditing, MovingARowShiftsTheRowsBetweenAndNothingElse)
{
    // Moving row 0 to row 3 shifts rows 1 to 3 up by one and puts pitch 0 behind them: 1, 2, 3, 0,
    // 4. A move onto itself, or with either end outside 0 to 127, leaves the order alone.
    const struct {
        int32_t from, to;
        std::vector<int32_t> firstRows;
    } cases[] = {
        {0, 3, {1, 2, 3, 0, 4}},   {3, 0, {3, 0, 1, 2, 4}},     {2, 2, {0, 1, 2, 3, 4}},
        {0, 127, {1, 2, 3, 4, 5}}, {127, 0, {127, 0, 1, 2, 3}}, {0, 128, {0, 1, 2, 3, 4}},
        {-1, 2, {0, 1, 2, 3, 4}},  {128, 0, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        PDrumMap map("Kit");
        map.moveRow(c.from, c.to);
        std::vector<int32_t> rows;
        for (int32_t row = 0; row < 5; ++row)
            rows.push_back(map.getPitchAtRow(row));
        EXPECT_EQ(rows, c.firstRows) << c.from << " to " << c.to;
        if (c.from == 0 && c.to == 127) {
            // The five rows compared above don't reach the target of this move, so its far end is
            // checked here.
            EXPECT_EQ(map.getPitchAtRow(127), 0);
        }
    }
}

// A sound's output reuses an equal entry or appends one; the default takes none, and an entry
// no sound uses any more goes: the sounds behind it renumbered, sounds that kept it forget it.
TEST(DrumMapEditing, ASoundsOutputReusesAnEntryAppendsOneAndDropsOneNoSoundUses)
{
    PDrumMap map("Kit");
    const PortReference a = port("Synth", "In A"), b = port("Synth", "In B");
    auto indexOf = [&](int32_t pitch) { return map.getSoundForNote(pitch, PDrumMap::kModePitch)->portIndex; };
    // The first use of A appends entry 1, the second sound finds it again, and B becomes entry 2.
    map.setSoundOutput(36, &a, PDrumMap::kModePitch);
    map.setSoundOutput(38, &a, PDrumMap::kModePitch);
    map.setSoundOutput(40, &b, PDrumMap::kModePitch);
    EXPECT_EQ(map.getPortCount(), 3) << "the default, A once, B";
    EXPECT_EQ(indexOf(36), 1);
    EXPECT_EQ(indexOf(38), 1);
    EXPECT_EQ(indexOf(40), 2);
    EXPECT_TRUE(map.getPortReference(2).isSameDevicePort(b));
    // By display row: the sound of the row's pitch.
    map.setSoundOutput(0, &b, PDrumMap::kModeRow);
    EXPECT_EQ(indexOf(map.getPitchAtRow(0)), 2);
    // A null output means the default. B stays in the list because sound 40 still uses it.
    map.setSoundOutput(0, nullptr, PDrumMap::kModeRow);
    map.setSoundOutput(36, nullptr, PDrumMap::kModePitch);
    EXPECT_EQ(indexOf(36), 0);
    EXPECT_EQ(map.getPortCount(), 3) << "pitch 38 still uses A";
    PDrumMapEntry keeping = *map.getSoundForNote(50, PDrumMap::kModePitch);
    // The sound remembers A without being routed to it. Such a memory does not count as a use, so
    // it won't keep the entry alive.
    keeping.keptReference = a;
    map.setSound(50, keeping);
    map.setSoundOutput(38, nullptr, PDrumMap::kModePitch);
    EXPECT_EQ(map.getPortCount(), 2) << "A went with its last sound";
    // Sound 40 was not edited, but its index must drop from 2 to 1 with the list, or it would
    // point past the end.
    EXPECT_EQ(indexOf(40), 1) << "B moved down into A's place";
    EXPECT_TRUE(map.getPortReference(1).isSameDevicePort(b));
    EXPECT_FALSE(map.getSoundForNote(50, PDrumMap::kModePitch)->keptReference.isSameDevicePort(a))
        << "the sound that kept A forgot it";
    map.setSoundOutput(128, &a, PDrumMap::kModePitch);
    // The refused call must not leave A behind as a new entry that no sound uses.
    EXPECT_EQ(map.getPortCount(), 2) << "no sound at 128";
}

TEST(DrumMapEditing, SoloingARowMutesTheRestAndUnsoloPutsBackEveryEarlierMute)
{
    PDrumMap* gm = PDrumMap::makeGMMap();
    PDrumMapEntry muted = *gm->getSoundForNote(38, PDrumMap::kModePitch);
    // One sound is muted beforehand, to tell a mute made by the solo from one that was there
    // already.
    muted.mute = PDrumMapEntry::kMuted;
    ASSERT_TRUE(gm->setSound(38, muted));
    // Row 0 of the GM map shows pitch 36.
    gm->soloSound(0, PDrumMap::kModeRow);
    for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch)
        EXPECT_EQ(gm->getSoundForNote(pitch, PDrumMap::kModePitch)->isMuted(), pitch != 36) << pitch;
    // Sound 38 was muted before, so the solo leaves 1 + 2 = 3; sound 37 was not and has just 1.
    // Unsolo can therefore bring back the mute of 38 and clear that of 37.
    EXPECT_EQ(gm->getSoundForNote(38, PDrumMap::kModePitch)->mute, 3);
    EXPECT_EQ(gm->getSoundForNote(37, PDrumMap::kModePitch)->mute, 1);
    gm->unsoloSounds();
    for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch)
        EXPECT_EQ(gm->getSoundForNote(pitch, PDrumMap::kModePitch)->isMuted(), pitch == 38) << pitch;
    // A row or pitch that names no sound solos nothing.
    for (int32_t outside : {-1, 128}) {
        gm->soloSound(outside, PDrumMap::kModeRow);
        // Had the call muted the sounds without finding one to solo, pitch 36 would be muted now.
        EXPECT_FALSE(gm->getSoundForNote(36, PDrumMap::kModePitch)->isMuted()) << outside;
    }
    gm->release();
}

TEST(DrumMapEditing, InputNotesStayUniqueWhenOneIsGivenAway)
{
    PDrumMap map("Kit");
    // Note 38 belonged to sound 38, so the two sounds swap: 36 takes 38 and 38 takes 36. Each
    // input note still leads to one sound.
    map.setSoundINote(36, 38, PDrumMap::kModePitch);
    EXPECT_EQ(map.getSoundForNote(36, PDrumMap::kModePitch)->inote, 38);
    EXPECT_EQ(map.getSoundForNote(38, PDrumMap::kModePitch)->inote, 36);
    EXPECT_EQ(map.findPitchForInputNote(38), 36);
    // By row, and at the note's bounds.
    map.setSoundINote(0, 255, PDrumMap::kModeRow);
    EXPECT_EQ(map.getSoundForNote(0, PDrumMap::kModePitch)->inote, 255);
    // 256 and -1 lie just outside the range, so sound 1 keeps its note.
    map.setSoundINote(1, 256, PDrumMap::kModePitch);
    map.setSoundINote(1, -1, PDrumMap::kModePitch);
    EXPECT_EQ(map.getSoundForNote(1, PDrumMap::kModePitch)->inote, 1);
    map.setSoundINote(128, 5, PDrumMap::kModePitch);
    // There is no sound 128 to receive note 5, so its present owner must not lose it to half a
    // swap.
    EXPECT_EQ(map.getSoundForNote(5, PDrumMap::kModePitch)->inote, 5);
}

}} // namespace
} // namespace lumetra
