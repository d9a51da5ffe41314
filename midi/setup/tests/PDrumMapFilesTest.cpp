// Drum map files: the XML file the setup writes and reads, and the old chunk stream built
// here byte by byte: the sounds chunk, the order chunk, skipped chunks, and every damage.
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;

// Old drum map streams are built byte by byte from the chunk helpers, written to a real file, and
// read back through readDrumMapFile; the XML form takes the same path from a map that was written
// first. Each test works in a temporary folder of its own, named after the test, which SetUp
// creates and TearDown deletes with its contents. A map that comes back belongs to the test, which
// must release it.
class DrumMapFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("drum-map-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (folder / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a reader opens the returned path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    PDrumMap* read(const Bytes& bytes, const std::string& name = "Rock.drm")
    {
        std::string error;
        PDrumMap* map = readDrumMapFile(write(name, bytes), error);
        // Checked on each read: a null map must come with an error text, and a map must come
        // without one. The refusal cases below thus also prove that a reason was given.
        EXPECT_EQ(map == nullptr, !error.empty()) << error;
        return map;
    }
    std::filesystem::path folder;
};

// High byte first. Negative values keep their two's complement bits, so a count of -1 becomes FF
// FF.
void put16(Bytes& out, int32_t value)
{
    out.push_back(uint8_t(uint32_t(value) >> 8));
    out.push_back(uint8_t(value));
}

// Takes 64 bits but stores the low 32, high byte first; a size of -1 becomes FF FF FF FF.
void put32(Bytes& out, int64_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(uint64_t(value) >> shift));
}

// A chunk is a ten-byte header (four id characters, a 16-bit count, a 32-bit size per record) and
// then the body. The body is not checked against count times size, which lets the tests build
// headers that disagree with their data.
Bytes chunk(const char* id, int32_t count, int32_t size, const Bytes& body = {})
{
    Bytes out(id, id + 4);
    put16(out, count);
    put32(out, size);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A sound record: channel, O-note, quantize index, I-note, display note, byte 11, name.
Bytes record(int8_t channel, uint8_t onote, int8_t quantize, uint8_t inote, uint8_t display, uint8_t notation,
             const std::string& name)
{
    // Bytes not set below stay zero. The name fills bytes 12 to 23, so a name of twelve characters
    // leaves no room for a terminating zero and the reader must stop by length.
    Bytes out(24, 0);
    out[1] = uint8_t(channel);
    out[2] = onote;
    out[4] = uint8_t(quantize);
    out[9] = inote;
    out[10] = display;
    out[11] = notation;
    for (size_t i = 0; i < name.size() && i < 12; ++i)
        out[12 + i] = uint8_t(name[i]);
    return out;
}

// count records of `size` bytes: record i plays pitch 40 + i as note 60 + i.
Bytes sounds(const char* id, int32_t count, int32_t size = 24)
{
    Bytes body;
    for (int32_t i = 0; i < count; ++i) {
        // The remainders keep the channel within 0 to 15 and the quantize index within 0 to 27, so
        // that with 128 or 129 records the count alone decides whether the file is read.
        Bytes one = record(int8_t(i % 16), uint8_t(40 + i), int8_t(i % 28), uint8_t(60 + i), uint8_t(70 + i), 0x52,
                           "Drum " + std::to_string(i));
        // Makes the body agree with the size in the header: 25 pads a record with one zero byte, 0
        // leaves it empty.
        one.resize(size_t(size), 0);
        body.insert(body.end(), one.begin(), one.end());
    }
    return chunk(id, count, size, body);
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The closing chunk, a bare header. A stream without it is refused, as the case "no S000" shows,
// so streams that should be read end with it.
const Bytes kEnd = chunk("S000", 0, 0);

Bytes cutBy(Bytes bytes, size_t count)
{
    bytes.resize(bytes.size() - count);
    return bytes;
}

TEST_F(DrumMapFiles, AnOldFileOfTwentySoundsKeepsTheRestAsAFilledMap)
{
    Bytes twenty = sounds("D100", 20);
    // Sound 3: quantize 13, a name of twelve characters; sound 4: quantize 27.
    const Bytes third = record(-1, 38, 13, 36, 72, 0x52, "Twelve Chars");
    // Records follow the ten-byte header, so sound 3 starts at 10 + 3 * 24 = 82 and its 24 bytes
    // are replaced whole.
    std::copy(third.begin(), third.end(), twenty.begin() + 10 + 3 * 24);
    // Byte 4 of a record is the quantize index; for sound 4 that is offset 10 + 96 + 4 = 110.
    twenty[10 + 4 * 24 + 4] = 27;
    PDrumMap* map = read(join({twenty, kEnd}));
    ASSERT_NE(map, nullptr);
    // The old stream holds no map name, so the map takes the file's name, extension included.
    EXPECT_STREQ(map->getName(), "Rock.drm");
    const PDrumMapEntry* sound = map->getSoundForNote(3, PDrumMap::kModePitch);
    EXPECT_STREQ(sound->name.text(), "Twelve Chars");
    EXPECT_EQ(sound->channel, -1);
    EXPECT_EQ(sound->onote, 38);
    EXPECT_EQ(sound->inote, 36);
    EXPECT_EQ(sound->displayNote, 72);
    // Byte 11 carries two values: 0x52 gives head symbol 5 from its high half and voice 2 from its
    // low half.
    EXPECT_EQ(sound->headSymbol, 5);
    EXPECT_EQ(sound->voice, 2);
    // The old record has no field for a length or a mute, so both come from the defaults.
    EXPECT_EQ(sound->length, 200.0);
    EXPECT_FALSE(sound->isMuted());
    // Index 13 must come back as grid 4 straight and index 27, the last one accepted, as grid 0
    // triplet.
    const MGridQuantize sixteenths(4, MGridQuantize::kStraight), wholeTriplets(0, MGridQuantize::kTriplet);
    EXPECT_TRUE(map->getSoundQuantize(3)->isEqual(&sixteenths));
    EXPECT_TRUE(map->getSoundQuantize(4)->isEqual(&wholeTriplets));
    EXPECT_STREQ(map->getSoundForNote(19, PDrumMap::kModePitch)->name.text(), "Drum 19");
    // 20 is the first pitch without a record and 127 the last of the map; their names count from
    // one, so pitch 20 is "Sound 21".
    for (int32_t pitch : {20, 127}) {
        const PDrumMapEntry* untouched = map->getSoundForNote(pitch, PDrumMap::kModePitch);
        EXPECT_EQ(std::string(untouched->name.text()), "Sound " + std::to_string(pitch + 1));
        EXPECT_EQ(untouched->inote, pitch);
        EXPECT_EQ(untouched->onote, pitch);
        EXPECT_EQ(untouched->displayNote, pitch);
        EXPECT_EQ(untouched->channel, 9);
    }
    // Without an order chunk each row shows the pitch of its own number.
    for (int32_t row : {0, 20, 127})
        EXPECT_EQ(map->getPitchAtRow(row), row);
    map->release();
}

// The digit '3' (0x33) differs from '0' (0x30) only in its two lowest bits, so D103 matches D100.
// '8' (0x38) differs in a higher bit and names another chunk.
TEST_F(DrumMapFiles, ChunkIdsAreComparedWithoutTheirLowBitsAndTheOrderChunkSetsRows)
{
    // D103 is the sounds chunk; D108 is another chunk, skipped by its count and size.
    const Bytes skipped = chunk("D108", 3, 5, Bytes(15, 0xEE));
    // One record of four bytes, a pitch per byte: the order chunk gives its length by the size,
    // not by the count.
    const Bytes order{64, 63, 64, 1};
    PDrumMap* map = read(join({skipped, sounds("D103", 2), chunk("D200", 1, 4, order), kEnd}));
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->getSoundForNote(1, PDrumMap::kModePitch)->name.text(), "Drum 1");
    // The repeated 64 goes; the rows not given follow in pitch order.
    const std::pair<int32_t, int32_t> rows[] = {{0, 64}, {1, 63}, {2, 1}, {3, 0}, {4, 2}, {127, 127}};
    // After 64, 63 and 1 come the pitches left over: 0 in row 3, 2 in row 4, and so on. From pitch
    // 65 up, row and pitch agree again, which is why row 127 is 127.
    for (const auto& [row, pitch] : rows)
        EXPECT_EQ(map->getPitchAtRow(row), pitch) << row;
    map->release();
}

TEST_F(DrumMapFiles, EachBoundOfTheChunksIsTakenAtItsLimitAndRefusedPastIt)
{
    // Most cases come in pairs, one at a limit and one just past it, with the rest of the stream
    // valid so that a single bound decides. Mind the two ways to write a body: {127} is one byte
    // of value 127, while Bytes(128, 5) is 128 bytes of value 5.
    const struct {
        const char* what;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"128 records", join({sounds("D100", 128), kEnd}), true},
        {"129 records", join({sounds("D100", 129), kEnd}), false},
        {"records of 24 bytes", join({sounds("D100", 2, 24), kEnd}), true},
        {"records of 25 bytes", join({sounds("D100", 2, 25), kEnd}), false},
        {"records of 0 bytes", join({sounds("D100", 2, 0), kEnd}), true},
        {"records of -1 bytes", join({chunk("D100", 1, -1), kEnd}), false},
        {"-1 records", join({chunk("D100", -1, 24), kEnd}), false},
        {"quantize 27", join({chunk("D100", 1, 24, record(9, 1, 27, 1, 1, 0, "a")), kEnd}), true},
        {"quantize 28", join({chunk("D100", 1, 24, record(9, 1, 28, 1, 1, 0, "a")), kEnd}), false},
        {"quantize 99", join({chunk("D100", 1, 24, record(9, 1, 99, 1, 1, 0, "a")), kEnd}), false},
        {"quantize -1", join({chunk("D100", 1, 24, record(9, 1, -1, 1, 1, 0, "a")), kEnd}), false},
        {"channel 15", join({chunk("D100", 1, 24, record(15, 1, 0, 1, 1, 0, "a")), kEnd}), true},
        {"channel 16", join({chunk("D100", 1, 24, record(16, 1, 0, 1, 1, 0, "a")), kEnd}), false},
        {"channel -2", join({chunk("D100", 1, 24, record(-2, 1, 0, 1, 1, 0, "a")), kEnd}), false},
        {"order of 128", join({sounds("D100", 1), chunk("D200", 1, 128, Bytes(128, 5)), kEnd}), true},
        {"order of 129", join({sounds("D100", 1), chunk("D200", 1, 129, Bytes(129, 5)), kEnd}), false},
        {"order row 127", join({sounds("D100", 1), chunk("D200", 1, 1, {127}), kEnd}), true},
        {"order row 200", join({sounds("D100", 1), chunk("D200", 1, 1, {200}), kEnd}), false},
        {"slots of 64", join({chunk("D400", 1, 64, Bytes(64, 0)), sounds("D100", 1), kEnd}), true},
        {"slots of 63", join({chunk("D400", 1, 63, Bytes(63, 0)), sounds("D100", 1), kEnd}), false},
        {"slots short of their bytes", join({chunk("D400", 1, 200, Bytes(64, 0))}), false},
        {"a skipped chunk of negative count", join({chunk("X000", -1, 4), sounds("D100", 1), kEnd}), false},
        {"a skipped chunk past the end", join({sounds("D100", 1), chunk("X000", 1000, 1000)}), false},
        {"no S000", sounds("D100", 1), false},
        {"no sounds chunk", kEnd, false},
        {"cut inside a record", cutBy(sounds("D100", 2), 5), false},
        {"cut inside a header", Bytes{'D', '1', '0', '0', 0}, false},
        {"empty", Bytes{}, false},
    };
    for (const auto& c : cases) {
        PDrumMap* map = read(c.bytes);
        EXPECT_EQ(map != nullptr, c.read) << c.what;
        if (map)
            map->release();
    }
}

TEST_F(DrumMapFiles, TheXmlFileHoldsTheWholeMapAndNothingBeforeItsElement)
{
    PDrumMap* gm = PDrumMap::makeGMMap();
    // A copy of the entry: edits to it reach the map only through setSound below.
    PDrumMapEntry hat = *gm->getSoundForNote(42, PDrumMap::kModePitch);
    hat.onote = 44;
    hat.mute = 1;
    hat.length = 60.0;
    hat.quantize.set(MGridQuantize(5, MGridQuantize::kTriplet));
    ASSERT_TRUE(gm->setSound(42, hat));
    const std::string path = (folder / "Kit.drm").string();
    std::string error;
    ASSERT_TRUE(writeDrumMapFile(*gm, path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The element must be the first nine bytes, so neither an XML declaration nor a byte order
    // mark may come before it.
    EXPECT_EQ(text.substr(0, 9), "<DrumMap>");

    PDrumMap* back = readDrumMapFile(path, error);
    ASSERT_NE(back, nullptr) << error;
    // Unlike the old stream, the XML holds the map's name, and it wins over the file name
    // "Kit.drm".
    EXPECT_STREQ(back->getName(), "GM Map");
    for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch) {
        const PDrumMapEntry* a = gm->getSoundForNote(pitch, PDrumMap::kModePitch);
        const PDrumMapEntry* b = back->getSoundForNote(pitch, PDrumMap::kModePitch);
        EXPECT_STREQ(a->name.text(), b->name.text()) << pitch;
        EXPECT_EQ(a->inote, b->inote) << pitch;
        EXPECT_EQ(a->onote, b->onote) << pitch;
        EXPECT_EQ(a->channel, b->channel) << pitch;
        EXPECT_EQ(a->mute, b->mute) << pitch;
        EXPECT_EQ(a->length, b->length) << pitch;
        EXPECT_EQ(a->displayNote, b->displayNote) << pitch;
        EXPECT_EQ(a->headSymbol, b->headSymbol) << pitch;
        EXPECT_EQ(a->voice, b->voice) << pitch;
        EXPECT_TRUE(a->quantize.get()->isEqual(b->quantize.get())) << pitch;
        // Here the loop number serves as a row, so the display order is compared along with the
        // sounds.
        EXPECT_EQ(gm->getPitchAtRow(pitch), back->getPitchAtRow(pitch)) << pitch;
    }
    back->release();
    gm->release();

    // An XML file of three sounds is no map; nor is a damaged element.
    const size_t list = text.find("<list name=\"Map\"");
    ASSERT_NE(list, std::string::npos);
    size_t fourth = list;
    // Each search starts one character past the last hit, so four rounds end on the fourth item.
    // Cutting there keeps three sounds, and the closing tags added below leave the sound count as
    // the only thing wrong.
    for (int i = 0; i < 4; ++i)
        fourth = text.find("<item>", fourth + 1);
    ASSERT_NE(fourth, std::string::npos);
    const std::string few = text.substr(0, fourth) + "</list>\n</DrumMap>\n";
    EXPECT_EQ(read(Bytes(few.begin(), few.end()), "Few.drm"), nullptr);
    // Half the text ends inside the document, without its closing tags.
    const std::string cut = text.substr(0, text.size() / 2);
    EXPECT_EQ(read(Bytes(cut.begin(), cut.end()), "Cut.drm"), nullptr);
    EXPECT_EQ(readDrumMapFile((folder / "missing.drm").string(), error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}} // namespace
} // namespace lumetra
