#pragma once
// Drum map files ("Drummap", extension "drm"). The drum map setup writes the XML file:
// exactly one "DrumMap" element holding the map's attribute tree. It reads that and the
// older big-endian chunk stream: chunks of a 10-byte header (four-character id compared
// without its low three bits, a signed 16-bit record count, a signed 32-bit record size)
// where "D100" holds the sounds, "D200" the display order and "S000" ends the map; any
// other chunk is skipped.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace lumetra {

class FStream;
class PDrumMap;

// The map of the file (one reference for the caller), or none with `error` saying why.
PDrumMap* readDrumMapFile(const std::string& path, std::string& error);
// The same from a stream: XML when it starts with "<DrumMap>", else the chunk stream of a
// map named `name`. None when it is neither.
PDrumMap* readDrumMap(FStream& stream, const char* name);
// False with `error` when the file cannot be written whole.
bool writeDrumMapFile(PDrumMap& map, const std::string& path, std::string& error);
// One map of the chunk stream from its start, named `name`; none when it holds no sounds
// chunk, does not end with "S000" or a chunk is damaged.
PDrumMap* importOldDrumMap(FStream& stream, const char* name);

// What the drum-map chunks of an old song say, as the reader below fills it from zero.
struct SongDrumMapTable {
    static constexpr int32_t kSlots = 64;
    static constexpr int32_t kSlotBlock = 128;
    static constexpr int32_t kNameRecord = 16;
    static constexpr int32_t kKeptName = 11;
    int32_t used = 0;                        // slots the "D400" chunk marks as used
    std::array<uint8_t, kSlotBlock> block{}; // the last used slot's block
    std::array<uint8_t, kSlots> flags{};
    std::array<uint8_t, kSlots> slotNumbers{}; // the k-th used slot's number
    std::array<std::string, kSlots> names{};   // the k-th used slot's map name
    int32_t made = 0;                          // maps made by the reading
};

// The drum maps of an old song from the chunk header at the stream's place ("D400" slots,
// then "D100" sounds and "D200" orders of each map): maps named by the slots (`named`, songs
// of the third format on) or "Lumetra37", numbered by their order as song slots. When the
// reading completes, `add` takes each new map (and its reference) in order; the answer is
// the last one (lent). A chunk of another kind ends the reading before it, with what was
// read whole; a damaged chunk fails it: none is added and the answer is none.
PDrumMap* importSongDrumMaps(FStream& stream, bool named, SongDrumMapTable& table,
                             const std::function<void(PDrumMap*)>& add);

} // namespace lumetra
