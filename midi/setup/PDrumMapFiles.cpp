#include "midi/setup/PDrumMapFiles.h"

#include "foundation/object/FAutoRelease.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FFileStream.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lumetra {

namespace {

constexpr char kXmlStart[] = "<DrumMap>";
constexpr size_t kXmlStartLength = sizeof(kXmlStart) - 1;
constexpr int32_t kRecordBytes = 24;
constexpr int32_t kMaxRecords = 128;
constexpr int32_t kMaxOrderBytes = 128;
constexpr int32_t kMinSlotBytes = 64;
constexpr int32_t kMaxQuantizeIndex = 27;
constexpr int32_t kNameBytes = 12;

constexpr uint32_t chunkId(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}
constexpr uint32_t kIdMask = ~uint32_t(7);

bool readBytes(FStream& stream, void* into, int64_t count) { return stream.read(into, count) == count; }

uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Moves past count bytes that the stream must hold.
bool skip(FStream& stream, int64_t count)
{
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
    const int16_t grid = index >= 24 ? 0 : int16_t(7 - (index < 6 ? 0 : index / 3 - 1));
    static constexpr int16_t kTypes[] = {MGridQuantize::kTriplet, MGridQuantize::kStraight, MGridQuantize::kDotted};
    return MGridQuantize(grid, kTypes[index % 3]);
}

// One sound of a "D100" record (bytes past the record's size are zero).
bool takeRecord(PDrumMap& map, int32_t pitch, const std::array<uint8_t, kRecordBytes>& record)
{
    const int32_t channel = int8_t(record[1]);
    const int32_t quantize = int8_t(record[4]);
    // A sound routes by its channel on the MIDI threads; the quantize table has 28 rows.
    if (channel < -1 || channel > 15 || quantize < 0 || quantize > kMaxQuantizeIndex)
        return false;
    PDrumMapEntry sound = *map.getSoundForNote(pitch, PDrumMap::kModePitch);
    sound.channel = int16_t(channel);
    sound.onote = record[2];
    sound.quantize.set(oldQuantize(quantize));
    sound.inote = record[9];
    sound.displayNote = int8_t(record[10]);
    sound.headSymbol = int8_t(record[11] >> 4);
    sound.voice = int8_t(record[11] & 0x0F);
    const char* name = reinterpret_cast<const char*>(record.data() + 12);
    sound.name = std::string(name, strnlen(name, kNameBytes)).c_str();
    return map.setSound(pitch, sound);
}

} // namespace

PDrumMap* importOldDrumMap(FStream& stream, const char* name)
{
    if (stream.seek(0, kSeekFromStart) != 0)
        return nullptr;
    FReleasedPtr<PDrumMap> map(new PDrumMap(name ? name : "Empty Map"));
    map->nameSounds();
    bool sounds = false;
    for (;;) {
        uint8_t header[10];
        // At the end of the stream before "S000" the map is not whole.
        if (!readBytes(stream, header, sizeof(header)))
            return nullptr;
        const uint32_t id = bigEndian32(header) & kIdMask;
        const int32_t count = int16_t(uint16_t(header[4]) << 8 | header[5]);
        const int32_t size = int32_t(bigEndian32(header + 6));
        if (id == chunkId("S000"))
            break;
        if (id == chunkId("D100")) {
            if (count < 0 || count > kMaxRecords || size < 0 || size > kRecordBytes)
                return nullptr;
            for (int32_t pitch = 0; pitch < count; ++pitch) {
                // Cleared for every record: a short record leaves no bytes of the one before.
                std::array<uint8_t, kRecordBytes> record{};
                if (!readBytes(stream, record.data(), size) || !takeRecord(*map, pitch, record))
                    return nullptr;
            }
            sounds = true;
        } else if (id == chunkId("D200")) {
            if (size < 0 || size > kMaxOrderBytes)
                return nullptr;
            std::array<uint8_t, kMaxOrderBytes> rows{};
            if (!readBytes(stream, rows.data(), size))
                return nullptr;
            std::vector<int32_t> order;
            for (int32_t row = 0; row < size; ++row) {
                if (rows[size_t(row)] >= PDrumMap::kSoundCount)
                    return nullptr;
                order.push_back(rows[size_t(row)]);
            }
            map->setDisplayOrder(order);
        } else if (id == chunkId("D400")) {
            // A song's map slots: nothing a lone map uses.
            if (size < kMinSlotBytes || !skip(stream, size))
                return nullptr;
        } else if (count < 0 || size < 0 || !skip(stream, int64_t(count) * int64_t(size))) {
            return nullptr;
        }
    }
    return sounds ? map.release() : nullptr;
}

PDrumMap* readDrumMap(FStream& stream, const char* name)
{
    char start[kXmlStartLength + 1] = {};
    const int64_t got = stream.read(start, int64_t(kXmlStartLength));
    stream.seek(0, kSeekFromStart);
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
        FXmlArchive archive(stream.get(), true);
        written = written && archive.writeElement("DrumMap", *tree);
    }
    if (!stream->close() || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace lumetra
