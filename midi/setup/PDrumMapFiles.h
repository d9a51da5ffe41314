#pragma once
// Drum map files ("Drummap", extension "drm"). The drum map setup writes the XML file:
// exactly one "DrumMap" element holding the map's attribute tree. It reads that and the
// older big-endian chunk stream: chunks of a 10-byte header (four-character id compared
// without its low three bits, a signed 16-bit record count, a signed 32-bit record size)
// where "D100" holds the sounds, "D200" the display order and "S000" ends the map; any
// other chunk is skipped.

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

} // namespace lumetra
