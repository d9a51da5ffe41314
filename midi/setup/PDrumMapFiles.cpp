/*
 * Reads drum maps from XML or from an older chunked binary form, and writes them as XML.
 * readDrumMap() picks the form by the stream's first bytes. Both binary importers loop over
 * ten-byte chunk headers and share readSounds() and readOrder() for the bodies; one builds a
 * single map and insists on an end chunk, the other takes a run of maps out of a longer song
 * stream and leaves the first foreign chunk unread. Malformed input gives null, and the owning
 * pointers free whatever was half built.
 */
#include "midi/setup/PDrumMapFiles.h"

#include "foundation/object/FAutoRelease.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FFileStream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lumetra {

namespace {

constexpr char kXmlStart[] = "<DrumMap>";
// sizeof counts the terminator, so one is taken off: 9 bytes are compared.
constexpr size_t kXmlStartLength = sizeof(kXmlStart) - 1;
constexpr int32_t kRecordBytes = 24;
constexpr int32_t kMaxRecords = 128;
constexpr int32_t kMaxOrderBytes = 128;
constexpr int32_t kMinSlotBytes = 64;
constexpr int32_t kMaxQuantizeIndex = 27;
constexpr int32_t kNameBytes = 12;

// Packs the characters in file order, so "D100" becomes 0x44313030. The array parameter accepts no
// literal longer than four characters.
constexpr uint32_t chunkId(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}
// Clears the low three bits of an id, so "D103" in a header reads as "D100". An id compared with a
// masked one must itself end in three zero bits, as a final '0' (0x30) does.
constexpr uint32_t kIdMask = ~uint32_t(7);

// A short read counts as failure.
bool readBytes(FStream& stream, void* into, int64_t count) { return stream.read(into, count) == count; }

uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Moves past count bytes that the stream must hold.
bool skip(FStream& stream, int64_t count)
{
    // The end is measured first because a seek past it may succeed. At 100 in a 120-byte stream a
    // count of 30 is refused and the position restored. Callers pass no negative count.
    const int64_t here = stream.tell();
    const int64_t end = stream.seek(0, kSeekFromEnd);
    if (here < 0 || end < 0 || count > end - here) {
        stream.seek(here, kSeekFromStart);
        return false;
    }
    return stream.seek(here + count, kSeekFromStart) == here + count;
}

// The old files' quantize numbers 0-27: eight grids from 1/128 down, each straight,
// triplet and dotted (the old table's type 3).
MGridQuantize oldQuantize(int32_t index)
{
    // Indexes 0 to 5 share grid 7, then each three go one grid down, and 24 to 27 give grid 0.
    // Index 10 gives 7 - (3 - 1) = 5 and, as 10 % 3 is 1, straight. The index must already be
    // within 0 to 27.
    const int16_t grid = index >= 24 ? 0 : int16_t(7 - (index < 6 ? 0 : index / 3 - 1));
    static constexpr int16_t kTypes[] = {MGridQuantize::kTriplet, MGridQuantize::kStraight, MGridQuantize::kDotted};
    return MGridQuantize(grid, kTypes[index % 3]);
}

// One sound of a "D100" record (bytes past the record's size are zero).
bool takeRecord(PDrumMap& map, int32_t pitch, const std::array<uint8_t, kRecordBytes>& record)
{
    // Read as signed, so a byte of 0xFF is channel -1.
    const int32_t channel = int8_t(record[1]);
    const int32_t quantize = int8_t(record[4]);
    // A sound routes by its channel on the MIDI threads; the quantize table has 28 rows.
    if (channel < -1 || channel > 15 || quantize < 0 || quantize > kMaxQuantizeIndex)
        return false;
    // Starts from the sound already in the map, so what a record doesn't carry, such as the port,
    // is kept.
    PDrumMapEntry sound = *map.getSoundForNote(pitch, PDrumMap::kModePitch);
    sound.channel = int16_t(channel);
    sound.onote = record[2];
    sound.quantize.set(oldQuantize(quantize));
    sound.inote = record[9];
    sound.displayNote = int8_t(record[10]);
    // One byte holds two values: 0x52 gives head symbol 5 and voice 2.
    sound.headSymbol = int8_t(record[11] >> 4);
    sound.voice = int8_t(record[11] & 0x0F);
    const char* name = reinterpret_cast<const char*>(record.data() + 12);
    // The name fills bytes 12 to 23 and may have no terminator, so its length is bounded.
    sound.name = std::string(name, strnlen(name, kNameBytes)).c_str();
    return map.setSound(pitch, sound);
}

} // namespace

namespace {

// The sounds of a "D100" chunk's records into the map from pitch 0.
bool readSounds(FStream& stream, PDrumMap& map, int32_t count, int32_t size)
{
    // Both values come from the stream; the size limit keeps each read inside the record buffer. A
    // count of 0 is accepted and changes nothing. After a failure the earlier sounds stay set, so
    // callers discard the map.
    if (count < 0 || count > kMaxRecords || size < 0 || size > kRecordBytes)
        return false;
    for (int32_t pitch = 0; pitch < count; ++pitch) {
        // Cleared for every record: a short record leaves no bytes of the one before.
        std::array<uint8_t, kRecordBytes> record{};
        if (!readBytes(stream, record.data(), size) || !takeRecord(map, pitch, record))
            return false;
    }
    return true;
}

// The display order of a "D200" chunk: byte i is the pitch of row i.
bool readOrder(FStream& stream, PDrumMap* map, int32_t size)
{
    if (size < 0 || size > kMaxOrderBytes)
        return false;
    std::array<uint8_t, kMaxOrderBytes> rows{};
    if (!readBytes(stream, rows.data(), size))
        return false;
    std::vector<int32_t> order;
    for (int32_t row = 0; row < size; ++row) {
        // One pitch out of range refuses the whole order before the map is touched.
        if (rows[size_t(row)] >= PDrumMap::kSoundCount)
            return false;
        order.push_back(rows[size_t(row)]);
    }
    // Without a map the bytes are still consumed, which leaves the stream at the next chunk.
    if (map)
        map->setDisplayOrder(order);
    return true;
}

// "D100" has count records of size bytes each. "D200" and "D400" use size alone as the length of
// the body.
struct ChunkHeader {
    uint32_t id = 0;
    int32_t count = 0;
    int32_t size = 0;
};

bool readHeader(FStream& stream, ChunkHeader& header)
{
    // Four bytes of id, two of count and four of size, all big-endian.
    uint8_t bytes[10];
    if (!readBytes(stream, bytes, sizeof(bytes)))
        return false;
    header.id = bigEndian32(bytes) & kIdMask;
    // Signed: 0xFFFF becomes -1, which the checks on count then refuse.
    header.count = int16_t(uint16_t(bytes[4]) << 8 | bytes[5]);
    header.size = int32_t(bigEndian32(bytes + 6));
    return true;
}

} // namespace

PDrumMap* importOldDrumMap(FStream& stream, const char* name)
{
    if (stream.seek(0, kSeekFromStart) != 0)
        return nullptr;
    // Owned here until release() hands it to the caller, so each early return frees it.
    FReleasedPtr<PDrumMap> map(new PDrumMap(name ? name : "Empty Map"));
    // Done before the records are read, so pitches beyond their count still have names.
    map->nameSounds();
    bool sounds = false;
    for (;;) {
        ChunkHeader header;
        // At the end of the stream before "S000" the map is not whole.
        if (!readHeader(stream, header))
            return nullptr;
        if (header.id == chunkId("S000"))
            break;
        if (header.id == chunkId("D100")) {
            if (!readSounds(stream, *map, header.count, header.size))
                return nullptr;
            // A stream that reaches "S000" without any "D100" gives null, not an empty map.
            sounds = true;
        } else if (header.id == chunkId("D200")) {
            if (!readOrder(stream, map.get(), header.size))
                return nullptr;
        } else if (header.id == chunkId("D400")) {
            // A song's map slots: nothing a lone map uses.
            if (header.size < kMinSlotBytes || !skip(stream, header.size))
                return nullptr;
        } else if (header.count < 0 || header.size < 0 ||
                   !skip(stream, int64_t(header.count) * int64_t(header.size))) {
            // Unknown chunks are passed over by count times size, multiplied in 64 bits because
            // the product can exceed 32.
            return nullptr;
        }
    }
    return sounds ? map.release() : nullptr;
}

// With named set, one call gathers a run of maps; otherwise it stops after the first. add receives
// ownership of each map, so the answer is a pointer to something the caller's side already owns.
PDrumMap* importSongDrumMaps(FStream& stream, bool named, SongDrumMapTable& table,
                             const std::function<void(PDrumMap*)>& add)
{
    constexpr int64_t kSlotBuffer = 4096;
    constexpr const char* kUnnamed = "Lumetra37";
    table = SongDrumMapTable();
    // Held back until finish(), so a failure midway hands no map to the caller.
    std::vector<FReleasedPtr<PDrumMap>> maps;
    // The maps read whole go to the caller in order; the last one is the answer.
    auto finish = [&]() -> PDrumMap* {
        PDrumMap* last = nullptr;
        for (FReleasedPtr<PDrumMap>& map : maps) {
            // Taken before release() empties the pointer.
            last = map.get();
            if (add)
                add(map.release());
        }
        // Without add the maps are freed with the vector, so there is nothing to answer.
        return add ? last : nullptr;
    };
    for (;;) {
        // Kept so that a header belonging to somebody else can be unread.
        const int64_t start = stream.tell();
        ChunkHeader header;
        if (start < 0 || !readHeader(stream, header))
            return nullptr;
        if (header.id == chunkId("D400")) {
            if (header.size < kMinSlotBytes)
                return nullptr;
            // The reader keeps 4096 bytes; what the used slots' blocks and names need past
            // them (or past a short body) reads as zeros.
            constexpr size_t kWhole = size_t(SongDrumMapTable::kSlots) *
                                      (1 + SongDrumMapTable::kSlotBlock + SongDrumMapTable::kNameRecord);
            std::vector<uint8_t> body(std::max(size_t(kSlotBuffer), kWhole), 0);
            // A body of 5000 bytes is read up to 4096 and the other 904 are skipped.
            const int64_t kept = std::min<int64_t>(header.size, kSlotBuffer);
            if (!readBytes(stream, body.data(), kept) || !skip(stream, header.size - kept))
                return nullptr;
            std::copy_n(body.begin(), SongDrumMapTable::kSlots, table.flags.begin());
            int32_t used = 0;
            for (int32_t slot = 0; slot < SongDrumMapTable::kSlots; ++slot) {
                if (!table.flags[size_t(slot)])
                    continue;
                // Blocks are packed, one for each used slot, so the offset counts used slots. With
                // flags set for slots 0 and 3, slot 3 has the second block and slotNumbers becomes
                // 0, 3.
                const size_t at = size_t(SongDrumMapTable::kSlots + used * SongDrumMapTable::kSlotBlock);
                std::copy_n(body.begin() + std::ptrdiff_t(at), SongDrumMapTable::kSlotBlock, table.block.begin());
                table.slotNumbers[size_t(used++)] = uint8_t(slot);
            }
            table.used = used;
            // The names follow the last block, so their place is known only after the used slots
            // are counted.
            const size_t names = size_t(SongDrumMapTable::kSlots + used * SongDrumMapTable::kSlotBlock);
            for (int32_t k = 0; k < used; ++k) {
                const char* text = reinterpret_cast<const char*>(body.data() + names + size_t(k) * 16);
                table.names[size_t(k)] = std::string(text, strnlen(text, SongDrumMapTable::kKeptName));
            }
        } else if (header.id == chunkId("D100")) {
            if (table.made >= SongDrumMapTable::kSlots) {
                // The table is full: the next call starts a table of its own here.
                stream.seek(start, kSeekFromStart);
                return finish();
            }
            const std::string& slotName = table.names[size_t(table.made)];
            // Names go by the order of the maps in the stream, not by slot number. An empty one
            // falls back to kUnnamed.
            FReleasedPtr<PDrumMap> map(new PDrumMap(named && !slotName.empty() ? slotName.c_str() : kUnnamed));
            map->nameSounds();
            map->setSongSlot(int16_t(table.made++));
            if (!readSounds(stream, *map, header.count, header.size))
                return nullptr;
            maps.push_back(std::move(map));
            if (!named)
                return finish();
        } else if (header.id == chunkId("D200")) {
            if (!readOrder(stream, maps.empty() ? nullptr : maps.back().get(), header.size))
                return nullptr;
            // The display order closes a map, so the run ends here once as many maps are made as
            // slots are used. Without a "D400" chunk used is 0 and the first order ends it.
            if (named && table.made >= table.used)
                return finish();
        } else {
            // The song's next chunk (or its end) is the song's own to read.
            stream.seek(start, kSeekFromStart);
            return finish();
        }
    }
}

PDrumMap* readDrumMap(FStream& stream, const char* name)
{
    char start[kXmlStartLength + 1] = {};
    const int64_t got = stream.read(start, int64_t(kXmlStartLength));
    // Both readers expect the stream at its start.
    stream.seek(0, kSeekFromStart);
    // The tag must be the very first bytes; anything else, a shorter stream included, is tried as
    // the old form.
    if (got != int64_t(kXmlStartLength) || std::memcmp(start, kXmlStart, kXmlStartLength) != 0)
        return importOldDrumMap(stream, name);
    FReleasedPtr<FAttributes> tree(new FAttributes);
    bool parsed = false;
    {
        FXmlArchive archive(&stream, false);
        parsed = archive.parseElement("DrumMap", *tree);
    }
    FReleasedPtr<PDrumMap> map(new PDrumMap);
    if (!parsed || !map->loadAttributes(*tree))
        return nullptr;
    return map.release();
}

PDrumMap* readDrumMapFile(const std::string& path, std::string& error)
{
    FReleasedPtr<FFileStream> stream(new FFileStream);
    if (!stream->openNative(path.c_str(), "rb")) {
        error = "cannot open " + path;
        return nullptr;
    }
    // Keeps the extension, and serves the old form alone: the XML branch ignores it.
    const std::string name = std::filesystem::path(path).filename().string();
    PDrumMap* map = readDrumMap(*stream, name.c_str());
    if (!map)
        error = path + " is neither a drum map file nor an old drum map";
    return map;
}

bool writeDrumMapFile(PDrumMap& map, const std::string& path, std::string& error)
{
    FReleasedPtr<FFileStream> stream(new FFileStream);
    if (!stream->openNative(path.c_str(), "wb")) {
        error = "cannot write " + path;
        return false;
    }
    FReleasedPtr<FAttributes> tree(new FAttributes);
    bool written = map.saveAttributes(*tree);
    {
        // The inner scope ends the archive while the stream is still open.
        FXmlArchive archive(stream.get(), true);
        written = written && archive.writeElement("DrumMap", *tree);
    }
    // close() stands first so that it runs even after a failed write; its own failure counts too,
    // as buffered bytes may not have reached the file.
    if (!stream->close() || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace lumetra
